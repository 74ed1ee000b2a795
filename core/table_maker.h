#pragma once

// TDbfsMkr: brings the dBASE tables on disk in line with the data dictionary
// (DBFS, core/tables/dictionary.h).
//
// For each table of the dictionary it compares the file with the table's
// field records, creates a table that is missing, rebuilds one whose fields
// differ or whose language driver is neither program's (carrying every record
// over), repairs a table whose production index (.MDX) has gone, rebuilds the
// indexes from the index records, removes empty records and keeps the
// dictionary's own definitions.
// The main program uses it at start-up and in its maintenance jobs, the table
// maintenance tool with more operations; one class serves both, and the
// program it works for decides the language driver that new tables get (the
// main program "DBWINWE0", the tool "DBWINUS0"). Both are code page 1252 and
// the index order does not depend on them, so the check takes either as in
// order: otherwise each program would rebuild every table the other made.
//
// A rebuild never puts the only copy of a table at risk: the new table is
// built under a work name ("MTD" + four hex digits) beside the original,
// filled and checked (its record count must equal the records read), and only
// then swapped in: the original's files take backup names (".DBF.OUD",
// ".DBT.OUD", ".MDX.OUD"), the new files take the table's names, and the
// backups are removed when the swap is complete. A run that is killed during
// the swap is mended by the next run over that table (RecoverInterruptedSwap):
// while the new .DBF is not in place the backups are put back; once it is,
// the backups are removed. Every field whose values are not carried over (a
// field that left the dictionary or was renamed) is written to the program
// log, as is every field whose values had to be cut to a shorter width.
//
// Messages and questions go through the interaction service (message_windows.h),
// progress through its progress display, so the maker runs with no display
// (the log-file service answers every question with Esc). The stop request is
// the display's cancel flag or Close() during a run; it is tested between
// tables and between the steps of a table.
//
// The maker needs every table exclusively; its callers make sure no other
// workstation uses the data. It uses the open dictionary TheDictionaryTable
// and DataDirectory (the definitions directory). Window thread only.

#include "core/lists.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class TDbfTb;
class TInteraction;

// The program the maker works for: it decides the language driver of the
// tables it makes and expects.
enum class TMakerProgram { MainProgram, Tool };

// The work record of one table.
struct TTableWork {
    QString name;         // the table name
    QString paddedName;   // padded with blanks to the width of BESTNAAM
    QString directory;    // the table's directory (TableDirectory)
    QString fileName;     // name + ".DBF"
    QString description;  // from the table record, filled by the check
};

class TDbfsMkr {
public:
    explicit TDbfsMkr(TMakerProgram program = TMakerProgram::MainProgram, QObject *owner = nullptr);
    virtual ~TDbfsMkr();
    TDbfsMkr(const TDbfsMkr &) = delete;
    TDbfsMkr &operator=(const TDbfsMkr &) = delete;

    TMakerProgram Program() const { return m_program; }
    // "DBWINWE0" for the main program, "DBWINUS0" for the tool.
    QString LanguageDriverName() const;

    // ---- stop request and job state ----
    // While a run is in progress only the stop request is set; otherwise
    // nothing is running and there is nothing to stop.
    void Close();
    // The stop request or the progress display's cancel flag.
    bool StopRequested();
    bool Busy() const { return m_busy; }

    // ---- the main program's operations ----
    // With `ask`: "Beginnen met Uitvoeren van de Bestands-Update ?" first.
    // Checks and rebuilds every table without questions (changed field names
    // are carried over by name), then reindexes every table. True when the
    // run was not stopped.
    bool UpdateAllTables(bool ask);
    // After "Beginnen met Herindexeren Bestanden ?" (default Nee): repairs a
    // missing index file where needed and rebuilds the indexes of every table.
    // `afterYes` runs once the question is answered Ja, before the first table;
    // when it returns false nothing is reindexed.
    bool ReindexAllTables(const std::function<bool()> &afterYes = {});
    // One table, rebuilt also when in order, with questions.
    void RestructureTable(const QString &tableName);
    // The loop of a run: index repair, check and rebuild, reindex after a
    // rebuild. With `confirm` the user is told when a table is in order and
    // asked before a table is replaced; `askRename` asks whether changed
    // field names are carried over by position.
    void RestructureTables(const QStringList &tableNames, bool force, bool confirm, bool askRename = true);
    // Deletes every index of the table and adds the dictionary's indexes.
    // False for the dictionary itself in the data directory, a table without
    // table record or file, and on failure (the run is stopped then).
    bool ReindexTable(const QString &directory, const QString &tableName);
    // Repairs a table whose production index has gone; false only when the
    // repair failed. With `reindex` the indexes are built over the records.
    bool RepairMissingIndexFile(const QString &directory, const QString &tableName, bool reindex);
    // True when the table was created or rebuilt.
    bool CheckAndRebuildTable(TTableWork &work, bool askRename, bool confirm, bool force);
    // Every table with a table record, as "NAME    - description", sorted.
    // False when stopped.
    bool LoadTableNames(QStringList &list);
    // The work record of a table.
    TTableWork MakeWork(const QString &tableName) const;

    // ---- the table maintenance tool's operations ----
    // After "Beginnen met Aanmaken ALLE Bestanden ?": every table that
    // differs, with questions.
    bool CreateChangedTables();
    // "Beginnen met [Kontroleren en eventueel ]Her-Aanmaken ALLE Bestanden ?"
    // when `ask`; every table, interactive when `ask`. True when not stopped.
    bool CreateAllTables(bool force, bool ask, bool askRename);
    bool BuildTable(TTableWork &work, bool askRename, bool interactive, bool force)
    {
        return CheckAndRebuildTable(work, askRename, interactive, force);
    }
    bool ListDefinedTables(QStringList &list) { return LoadTableNames(list); }
    // The defined tables of the dictionary of another directory (or the
    // open one); false when it could not be opened.
    bool ListDefinedTablesIn(const QString &directory, QStringList &list);
    // A dictionary file in another directory holding the definition of DBFS
    // itself (an existing one there is rebuilt after the replace question,
    // its records kept, and gets the open dictionary's DBFS records).
    bool CreateDictionaryFile(const QString &directory);
    bool BuildIndexes(const QString &directory, const QString &tableName)
    {
        return ReindexTable(directory, tableName);
    }
    // One table in its own directory: index repair, then its indexes.
    bool ReindexTable(const QString &tableName);
    // After "Beginnen met Herindexeren Bestanden ?": every table; then the
    // callback, when given and the run was not stopped.
    bool ReindexTables(const std::function<bool()> &callback = {}, const std::function<bool()> &afterYes = {});
    bool RepairMissingIndex(const QString &directory, const QString &tableName, bool reindexAfter)
    {
        return RepairMissingIndexFile(directory, tableName, reindexAfter);
    }
    // Deletes the empty records of a table (without an index: no field holds
    // a value; with one: a blank first-index key), then rebuilds it without
    // them.
    bool DeleteEmptyRecords(const QString &tableName);

    // ---- definition maintenance ----
    // The directory keys the dictionary uses, as "KEY=directory": earlier
    // directories kept, new keys with `defaultDirectory`. Sorted.
    bool ReadDirectoryKinds(TStrList &list, const QString &defaultDirectory);
    // Copies every dictionary record of a table between the open dictionary
    // and the one in `otherDirectory`: `intoOpen` from there into the open
    // one, otherwise the other way. Records only in the target stay.
    bool CopyDefinition(const QString &otherDirectory, const QString &tableName, bool intoOpen);
    // Writes table, field and index records for an existing dBASE table
    // (`database` a .DBF file, or a directory holding `tableName`.DBF).
    // Names longer than DIVNAAM are stored cut with their number behind them,
    // after the user agreed to that.
    bool DefinitionFromTable(const QString &database, const QString &tableName);
    // Microsoft Access databases cannot be read on this system: the list is
    // emptied and the answer is false.
    bool ListAccessTables(const QString &databaseFile, QStringList &list, int width);

    // ---- repair of a damaged table ----
    // Copies every record of `source`, field by field by position, into the
    // existing table `target`. The source's .MDX is deleted first; when the
    // source then cannot be opened for its lost index, its header's
    // production-index mark is cleared. True when all records were copied.
    bool RepairTable(const QString &source, const QString &target);

    // Lines written to the log during the maker's life (fields dropped or
    // cut by a rebuild), in order.
    const QStringList &ReportLines() const { return m_report; }

    // Mends what a killed rebuild or index repair left of a table: the
    // original comes back while the new table was not complete. True when the
    // table's files are in a usable state afterwards.
    bool RecoverInterruptedSwap(const QString &directory, const QString &tableName);

protected:
    // The points of a rebuild at which a test may interrupt it.
    enum class TRebuildStep {
        WorkTableFilled,   // the new table is complete under its work name
        OriginalSetAside,  // the original's files carry their backup names
        NewMemoInPlace,    // the new memo file carries the table's name
    };
    virtual void AfterRebuildStep(TRebuildStep step, const QString &tableName);

private:
    struct TStructureCheck;
    class TRun;

    void BeginRun();
    void EndRun();
    bool Stopped();
    void SetStop() { m_stop = true; }
    void Step(const QString &text);
    bool IsOpenDictionary(const QString &directory, const QString &tableName) const;
    bool IndexTable(const QString &directory, const QString &tableName, bool evenWhenStopped);
    bool CompareStructure(const QString &path, TStructureCheck &check);
    void RebuildTable(const TTableWork &work, const QString &path, const TStructureCheck &check, bool byPosition,
                      bool &reading);
    void SwapIn(const QString &path, const QString &workPath);
    void Log(const QString &line);
    bool ListTablesOf(TDbfTb &dictionary, QStringList &list);
    // "Wilt U Toch Doorgaan ?" under the two lines; true for Ja.
    bool AgreeToLongNames(const QString &firstLine, const QString &secondLine);

    TMakerProgram m_program;
    QObject *m_owner = nullptr;
    bool m_stop = false;
    bool m_busy = false;
    // An index repair keeps its table under ".TDB" on purpose.
    bool m_inIndexRepair = false;
    int m_runDepth = 0;
    TInteraction *m_progress = nullptr;
    QStringList m_tableNames;
    QStringList m_reindexedInRun;
    QStringList m_report;
};

// A new data directory from nothing: the folder tree of the installation
// around it (TGlobalsQZT), DBFS.DBF built from the dictionary text files of
// `dictionaryFolder`, then every table of the dictionary made by TDbfsMkr.
// An existing data directory is never overwritten: when DBFS.DBF is there
// the answer is false with the Dutch reason. DataDirectory and
// TheDictionaryTable are set for the run and put back afterwards. The tables
// get the main program's language driver, the program the data is for.
// With `standardLayouts` FORMLR also gets the standard layouts of the
// dictionary folder ("*.lay", core/standard_layouts.h), as an installation
// does; the bare tables are what tests build their own layouts on.
bool CreateDataDirectory(const QString &dataDirectory, const QString &dictionaryFolder, QString *error,
                         TMakerProgram program = TMakerProgram::MainProgram, bool standardLayouts = false);
