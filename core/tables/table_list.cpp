/*
 * Finds, opens and holds dBASE tables by table id. OpenDbfTbls turns ids and names into ids, gets
 * each table's directory through its dictionary record and directory key, checks that the file
 * exists and puts the opened table into a TDbList, which owns it. UseOrOpenTable builds on this
 * for callers that may already have a table open. The dictionary is opened separately, from a
 * directory the caller gives, since the usual route needs it to be readable. Expected failures
 * show a message and come back as false or null.
 */
#include "core/tables/table_list.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_messages.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_swap.h"
#include "platform/os/paths.h"

#include <QFileInfo>

// The fallback directory for tables without a dictionary record and for directory keys without a
// value.
QString DataDirectory;

// ---- TDbList ----

TDbList::~TDbList() { CloseAll(); }

// Null means either an id outside the list or a slot not filled. The list keeps ownership, so the
// pointer ends with CloseAll or when SetTable replaces that id.
TDbfTb *TDbList::GetTable(int tableId) const {
    if (tableId < 0 || tableId >= int(m_tables.size())) {
        return nullptr;
    }
    return m_tables[std::size_t(tableId)].get();
}

void TDbList::SetTable(int tableId, std::unique_ptr<TDbfTb> table) {
    // The table was passed by value, so with a negative id it is destroyed on return.
    if (tableId < 0) {
        return;
    }
    if (tableId >= int(m_tables.size())) {
        // Ids are used directly as positions: storing id 5 in a list of 3 makes it 6 long, with
        // slots 3 and 4 empty.
        m_tables.resize(std::size_t(tableId) + 1);
    }
    m_tables[std::size_t(tableId)] = std::move(table);
}

void TDbList::CloseAll() {
    // Each table is closed and freed by its own destructor, which never
    // throws; so one table that fails to close cannot leave the others open.
    m_tables.clear();
}

// ---- locations ----

QString JoinDirectory(const QString &directory, const QString &name) {
    // An empty directory gives the bare name, not "/name", which would point to the root.
    if (directory.isEmpty() || directory.endsWith(QLatin1Char('/')) || directory.endsWith(QLatin1Char('\\'))) {
        return directory + name;
    }
    return directory + QLatin1Char('/') + name;
}

QString DirectoryOfKey(const QString &key) {
    const QString trimmed = TrimRightSpaces(key);
    QString value;
    if (!trimmed.isEmpty() && DirectoryKeys) {
        value = DirectoryKeys->Values(trimmed);
    }
    // An unknown key, a blank value and a missing key list all end here.
    if (IsBlank(value)) {
        return DataDirectory;
    }
    try {
        QString directory = plonix::os::LinuxPathFromSetting(value);
        // The slash lets callers append a file name directly.
        if (!directory.endsWith(QLatin1Char('/'))) {
            directory += QLatin1Char('/');
        }
        return directory;
    } catch (const plonix::os::WindowsPathError &error) {
        table_messages::ShowMessageWindow(error.Message(), 10);
        // The empty result makes ResolveTableLocation refuse the table, so a path that cannot be
        // translated does not fall back to DataDirectory.
        return QString();
    }
}

bool OpenAccessAlias(const QString &databaseFile, const QString &driver, QString &aliasName) {
    Q_UNUSED(driver);
    // Cleared so that the caller cannot go on with an alias from an earlier call.
    aliasName.clear();
    table_messages::ShowMessageWindow(QStringLiteral("Microsoft Access-database ") + databaseFile +
                                          QStringLiteral(" kan op dit systeem niet worden geopend"),
                                      10);
    return false;
}

bool ResolveTableLocation(const QString &directory, const QString &tableName, TTableLocation &location) {
    // Starts from an empty location, so nothing of an earlier table remains when the function
    // returns early.
    location = TTableLocation{};
    location.driver = QStringLiteral("DBASE");
    if (directory.isEmpty()) {
        return false;
    }
    const bool access = directory.size() > 4 && directory.right(4).toUpper() == QLatin1String(".MDB");
    if (access) {
        location.driver = QStringLiteral("MSACCESS");
        const QString file = plonix::os::ResolvePath(plonix::os::ToSlashes(directory));
        location.description = directory + QStringLiteral(", Tabel: ") + tableName;
        location.tableFile = tableName;
        if (!QFileInfo::exists(file)) {
            table_messages::ShowFileNotFound(directory);
            return false;
        }
        QString alias;
        if (!OpenAccessAlias(file, location.driver, alias)) {
            table_messages::ShowFileNotOpened(directory);
            return false;
        }
        return false;
    }
    location.databaseName = directory;
    location.tableFile = tableName + QStringLiteral(".DBF");
    location.description = JoinDirectory(directory, location.tableFile);
    // A missing file does not make the result false; it is only recorded, and the caller decides
    // what to report. For "/data/" and "ORDER" the description is "/data/ORDER.DBF". A directory
    // of that name does not count as existing.
    location.exists = QFileInfo(plonix::os::ResolvePath(directory, location.tableFile)).isFile();
    return true;
}

// ---- opening ----

namespace {

// Flattens the three kinds of entry into one list of ids, in the order given. On an unusable entry
// it stops, but the ids collected so far stay in the list.
bool CollectIds(const std::vector<TTableSpec> &specs, std::vector<int> &ids) {
    auto idOfName = [](const QString &name) {
        int id = TableIdOf(name);
        if (id < 0 && TableNames) {
            // An unknown name is added to the table names and its new position becomes its id.
            // Without a name list the id stays negative, and OpenDbfTbls stops there.
            id = TableNames->Add(name.trimmed());
        }
        return id;
    };
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const TTableSpec &entry = specs[i];
        if (const int *id = std::get_if<int>(&entry)) {
            ids.push_back(*id);
        } else if (const QString *name = std::get_if<QString>(&entry)) {
            ids.push_back(idOfName(*name));
        } else if (const QStringList *names = std::get_if<QStringList>(&entry)) {
            for (const QString &n : *names) {
                ids.push_back(idOfName(n));
            }
        } else {
            table_messages::ShowErrorBox(QStringLiteral("OpenDbfTbls: Dbs[") + QString::number(i) +
                                         QStringLiteral("]  ? ? ?"));
            return false;
        }
    }
    return true;
}

// The table's directory from its "A   " record.
QString DirectoryOfTable(const QString &tableName) {
    QString key;
    if (!DictionaryTableRecord(tableName, key)) {
        table_messages::ShowInformationBox(QStringLiteral("Bestands Definitie ") + PaddedDictionaryName(tableName) +
                                           QStringLiteral(" Niet gevonden"));
        // After the message the default directory is still tried, so a table missing from the
        // dictionary can open if its file is there.
        return DataDirectory;
    }
    return DirectoryOfKey(key);
}

// Gives a newly opened table a defined order and puts it on the first record of that order. A
// table without indexes is left as it was opened.
void SelectFirstIndex(TDbfTb &table) {
    if (table.IndexCount() > 0) {
        table.SetIndexName(table.Engine().Index(0).name);
        table.First();
    }
}

}  // namespace

// Opens one table after another and stops at the first failure; tables opened before it stay in
// the list. The result is also false when CollectIds stopped early, even if all the ids it had
// collected opened.
bool OpenDbfTbls(QObject *owner, const std::vector<TTableSpec> &specs, bool closeFirst, TDbList &list) {
    if (closeFirst) {
        list.CloseAll();
    }
    std::vector<int> ids;
    bool ok = CollectIds(specs, ids);
    for (int id : ids) {
        if (id < 0) {
            return false;
        }
        // A table already in the list is kept with its cursor and index, which also makes repeated
        // ids harmless.
        if (list.GetTable(id) != nullptr) {
            continue;
        }
        const QString name = TableNameOf(id);
        TTableLocation location;
        if (!ResolveTableLocation(DirectoryOfTable(name), name, location)) {
            return false;
        }
        if (!location.exists) {
            table_messages::ShowFileNotFound(location.description);
            return false;
        }
        auto table = std::make_unique<TDbfTb>(owner);
        table->SetDatabaseName(location.databaseName);
        table->SetTableName(location.tableFile);
        bool opened = false;
        try {
            // A false result and an engine error are treated alike, including an error while
            // selecting the index. The table enters the list only after both steps succeed;
            // otherwise it is destroyed on return.
            opened = table->TryOpen();
            if (opened) {
                SelectFirstIndex(*table);
            }
        } catch (const plonix::dbase::DbaseError &) {
            opened = false;
        }
        if (!opened) {
            table_messages::ShowFileNotOpened(location.description);
            return false;
        }
        list.SetTable(id, std::move(table));
    }
    return ok;
}

// When created is false, the caller must give the table its previousIndex back. When it is true,
// the table belongs to list and the pointer is valid only while list lives. A table passed in but
// not active is not opened; the pointer is replaced.
bool UseOrOpenTable(QObject *owner, TDbfTb *&table, int tableId, int &previousIndex, bool &created,
                    std::unique_ptr<TDbList> &list) {
    list.reset();
    created = false;
    previousIndex = 0;
    if (table != nullptr && table->Active()) {
        previousIndex = table->SetIndexNr(1);
        return true;
    }
    list = std::make_unique<TDbList>();
    created = true;
    // The result is not needed, because a table that failed to open is absent from the list and
    // GetTable then gives null.
    OpenDbfTbls(owner, {TTableSpec(tableId)}, false, *list);
    table = list->GetTable(tableId);
    return table != nullptr;
}

std::unique_ptr<TDbfTb> OpenDictionaryTable(QObject *owner, const QString &directory, int tableId, bool &ok) {
    ok = false;
    const QString fileName = TableNameOf(tableId) + QStringLiteral(".DBF");
    const QString path = JoinDirectory(directory, fileName);
    // A swap of the dictionary that a stopped program left half done: the
    // old or the new dictionary takes its name again first.
    RecoverInterruptedTableSwap(directory, TableNameOf(tableId));
    // Checked only after the recovery, since a half-done swap can leave the dictionary without its
    // usual name.
    if (!QFileInfo(plonix::os::ResolvePath(directory, fileName)).isFile()) {
        table_messages::ShowFileNotFound(path);
        return nullptr;
    }
    auto table = std::make_unique<TDbfTb>(owner);
    table->SetDatabaseName(directory);
    table->SetTableName(fileName);
    // The engine's reason goes with the message: a damaged or truncated
    // dictionary must not pass for a shortage of file handles.
    QString reason;
    try {
        // Open is used here rather than TryOpen because the exception carries the reason shown
        // below. ok becomes true only once the first index is selected too.
        table->Open();
        SelectFirstIndex(*table);
        ok = true;
        return table;
    } catch (const plonix::dbase::DbaseError &error) {
        reason = table_messages::EngineReasonText(error);
    } catch (const std::exception &error) {
        reason = QString::fromUtf8(error.what());
    }
    table_messages::ShowFileNotOpened(path, reason);
    return nullptr;
}
