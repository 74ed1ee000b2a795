#pragma once

// The import of a set of the sector's VBN code lists: twelve ";" separated
// text files, one per list, named by the folder, the edition letter ("C"
// current, "F" with the expired codes), the list letter, the version and
// ".TXT". They are read in a fixed order into CULTIVAR, GESLACHT, SOORT,
// GEWAS, VBNRGLG, SRTKMG, KEUZE (list "TOEPAS  "), VBNSCD, SRTKM, SRTKMGW,
// VBNPGRP and VBNPROD; after them the fixed values of "P03" are written.
//
// The sort codes (VBNSCD) and the valid values (SRTKMGW) are rebuilt from
// the files alone. They are built in new tables beside the old ones, and
// these replace the old ones only when every file was there and was read to
// its end: a missing file, a cancel or a read or write error leaves the old
// sort codes and values as they were (the other tables, which are updated
// record by record, keep what was written). Progress and the cancel request
// go through the interaction service. Window thread only; other
// workstations must not have VBNSCD or SRTKMGW open.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TDbfTb;

// The list letters in the order of the import.
QStringList VbnCodeListLetters();
// The file of one list: folder + edition + letter + version + ".TXT".
QString VbnCodeListFileName(const QString &folder, const QString &version, bool current, const QString &letter);

// True when all twelve files were present and read without cancel or
// error, and the new sort codes and values took the place of the old ones.
bool ImportVbnCodeLists(const QString &folder, const QString &version, bool current);

// The writer of one record: the table, the widths of its fields (index the
// field number), the record's columns (column 0 the record kind).
using TCodeListWriter =
    std::function<void(TDbfTb &table, const std::vector<int> &widths, const QStringList &columns)>;

// Reads one file and hands every record whose column 0 equals `kind` to the
// writer. Nothing happens when `abort` is set on entry; a cancel, or an
// error while reading or writing, sets it. True when the file was read to
// its end.
bool ImportCodeListFile(TDbfTb &table, const QString &text, const TCodeListWriter &writer, bool &abort,
                        const QString &kind, const QString &fileName);
