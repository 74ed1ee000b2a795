#pragma once

// Opening tables by table id.
//
// Windows, reports and jobs name the tables they need by table id (their
// position in TableNames, see table_registry.h) and open them into a TDbList,
// which owns them until it is freed. The directory of a table comes from its
// "A   " record in the data dictionary: the directory key there is looked up
// in DirectoryKeys (the settings file's "BestDirs" lines); no key, or a key
// without a folder, means DataDirectory. Every table opens shared on its first
// index and first record.
//
// A directory that is a Microsoft Access database file (ending in ".MDB")
// cannot be opened on this system; such a table is reported as not opened.
//
// Failures are reported through the table messages (table_messages.h) with
// the system's texts and give false; nothing here throws for a missing or
// locked table. Window thread only.

#include "core/tables/dbf_table.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <variant>
#include <vector>

class QObject;

// The data directory, ending in a separator; set by start-up.
extern QString DataDirectory;

class TDbList {
public:
    TDbList() = default;
    ~TDbList();
    TDbList(const TDbList &) = delete;
    TDbList &operator=(const TDbList &) = delete;

    // None beyond the end or for an empty entry.
    TDbfTb *GetTable(int tableId) const;
    // Grows the list, frees a table held under the id, stores the new one.
    void SetTable(int tableId, std::unique_ptr<TDbfTb> table);
    // Closes and frees every table and empties the list.
    void CloseAll();
    int Count() const { return int(m_tables.size()); }

private:
    std::vector<std::unique_ptr<TDbfTb>> m_tables;
};

// One table to open: a table id, a table name, or a list of names.
// std::monostate stands for a table reference of another kind.
using TTableSpec = std::variant<std::monostate, int, QString, QStringList>;

// Opens the tables into the list; true when all of them are open afterwards.
// A name not in TableNames is added to it, which gives it a new id.
bool OpenDbfTbls(QObject *owner, const std::vector<TTableSpec> &specs, bool closeFirst, TDbList &list);

// With an open table from the caller: selects its index 1 and returns the
// previous index number, no list, created false. Otherwise opens the table id
// into a new list that the caller then owns (created true).
bool UseOrOpenTable(QObject *owner, TDbfTb *&table, int tableId, int &previousIndex, bool &created,
                    std::unique_ptr<TDbList> &list);

struct TTableLocation {
    QString databaseName;  // the directory (dBASE)
    bool exists = false;
    QString description;   // for messages: directory + name + ".DBF"
    QString driver;        // "DBASE" or "MSACCESS"
    QString tableFile;     // name + ".DBF"
};

// Works out where a table lives; false when it cannot be opened at all (an
// Access database, a Windows path).
bool ResolveTableLocation(const QString &directory, const QString &tableName, TTableLocation &location);

// Access databases are not available on this system: reports that and gives false.
bool OpenAccessAlias(const QString &databaseFile, const QString &driver, QString &aliasName);

// Opens directory + the table's name + ".DBF" directly on its first index
// and first record (the data dictionary at start-up).
std::unique_ptr<TDbfTb> OpenDictionaryTable(QObject *owner, const QString &directory, int tableId, bool &ok);

// The directory of a directory key; DataDirectory for an empty key or a key
// without a folder. A folder ends in a separator.
QString DirectoryOfKey(const QString &key);

// directory + name, with a separator between them when needed.
QString JoinDirectory(const QString &directory, const QString &name);
