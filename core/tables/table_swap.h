#pragma once

// Putting a table built under a work name in the place of the original, so
// that a program killed at any moment leaves the original or the new table,
// whole, under the table's name.
//
// The swap: the original's files take backup names (".DBF.OUD", ".DBT.OUD",
// ".MDX.OUD"), the new table's memo and index files take the table's names,
// the new .DBF takes its name last, then the backups go. While the .DBF is
// missing the swap is unfinished: RecoverInterruptedTableSwap, before the
// table is opened again, puts the backups back; once the new .DBF is in
// place it removes them. The table maker swaps its rebuilt tables the same
// way (core/table_maker.h), and the dictionary's widening (dictionary_builder.h)
// too; opening the dictionary mends its swap first (table_list.h).

#include <QString>

#include <functional>

// The moments of a swap at which a test may stop the program.
enum class TTableSwapStep {
    OriginalSetAside,  // the original's files carry their backup names
    NewCompanionsInPlace,  // the new memo and index carry the table's names
    NewTableInPlace,  // the new .DBF too; the backups are still there
};

// Swaps the table at `workPath` (its .DBF; memo and index beside it, when it
// has them) in at `path`. A failure puts the original back and throws
// plonix::dbase::DbaseError.
void SwapInTable(const QString &path, const QString &workPath);

// Mends a swap of table `tableName` (without extension) in `directory` that
// did not end: while the new .DBF is not in place the original comes back
// (its index and memo too); once it is, the backups go. Nothing when no
// backup is there. `logLine` gets the line for the log when the original
// came back (or could not). True when the table's files are usable.
bool RecoverInterruptedTableSwap(const QString &directory, const QString &tableName, QString *logLine = nullptr);

// For tests: called at each step of every swap (in the process that swaps).
void SetTableSwapHookForTesting(std::function<void(TTableSwapStep)> hook);
