/*
 * Stores the directory keys of the two print tables in the dictionary, and restructures the tables
 * in the folders of the directory keys once per program version. Both jobs open the dictionary
 * through the same helper and hold it only as long as they need it. The update walks the
 * configured keys, skips folders that already carry this version's marker, looks up the tables of
 * the key in the dictionary, restructures them and writes the marker last.
 */
#include "core/folder_update.h"

#include "core/command_line.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/table_maker.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/general/file_functions.h"
#include "platform/os/system_info.h"

#include <QFileInfo>
#include <QStringList>

#include <exception>

namespace {

const int kDirectoryKeyField = 6;

// The dictionary, opened on its first index; none when it cannot be had.
std::unique_ptr<TDbList> OpenDictionary()
{
    auto list = std::make_unique<TDbList>();
    if (!OpenDbfTbls(nullptr, {TTableSpec(TableIdDBFS)}, false, *list) || !list->GetTable(TableIdDBFS)) {
        return nullptr;
    }
    // The lookup on table name plus "A   " in StoreDirectoryKey relies on this index being the
    // active one.
    list->GetTable(TableIdDBFS)->SetIndexNr(1);
    return list;
}

bool StoreDirectoryKey(TDbfTb &dictionary, const QString &tableName, const QString &key)
{
    // A blank key and a table without a dictionary record both count as success; a failure to
    // write has to arrive as an exception, which SetPrintTableDirectories turns into false.
    if (key.trimmed().isEmpty()) {
        return true;
    }
    const QString keyValues[2] = {tableName, QStringLiteral("A   ")};
    if (!dictionary.FindKeyValues(keyValues)) {
        return true;
    }
    dictionary.EditWithRetry(2000);
    // The key is padded to the full field width; leftJustified does not shorten a longer one.
    dictionary.SetFieldText(kDirectoryKeyField,
                            key.trimmed().leftJustified(dictionary.FieldSize(kDirectoryKeyField), QLatin1Char(' ')));
    dictionary.Post();
    return true;
}

QString VersionDigits()
{
    const plonix::os::FileVersion v = plonix::os::ProgramVersion();
    return QString::number(v.major) + QString::number(v.minor) + QString::number(v.release) +
           QString::number(v.build);
}

// The names of the tables whose dictionary record names the key.
QStringList TablesOfDirectoryKey(TDbfTb &dictionary, const QString &key)
{
    QStringList names;
    for (dictionary.First(); !dictionary.Eof(); dictionary.Next()) {
        // Only records with "A   " in the second field count, the same value StoreDirectoryKey
        // searches for. Keys are compared without regard to case or surrounding blanks.
        if (dictionary.GetFieldPadded(2) == QLatin1String("A   ") &&
            dictionary.GetFieldText(kDirectoryKeyField).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            names.append(dictionary.GetFieldText(1).trimmed());
        }
    }
    return names;
}

}  // namespace

bool SetPrintTableDirectories(const QString &printDefinitionsKey, const QString &printDataKey)
{
    // Nothing to store; most installations leave both keys blank, and the
    // start comes here every time.
    if (printDefinitionsKey.trimmed().isEmpty() && printDataKey.trimmed().isEmpty()) {
        return true;
    }
    try {
        std::unique_ptr<TDbList> list = OpenDictionary();
        if (!list) {
            return false;
        }
        TDbfTb &dictionary = *list->GetTable(TableIdDBFS);
        return StoreDirectoryKey(dictionary, QStringLiteral("DEFDRUK "), printDefinitionsKey) &&
               StoreDirectoryKey(dictionary, QStringLiteral("DRKGEG  "), printDataKey);
    } catch (const std::exception &) {
        return false;
    }
}

QString UserFolderMarkerFile(const QString &folder)
{
    return folder + QStringLiteral("VerSubDir") + VersionDigits();
}

bool RunUserFolderUpdate(bool force, bool askFirst)
{
    const bool updateSwitch = IsFolderUpdateForced();
    enum class Answer { Ask, Yes, No };
    // Kept outside the loop, so one answer holds for all remaining folders.
    Answer answer = askFirst ? Answer::Ask : Answer::Yes;
    bool result = true;
    if (!DirectoryKeys) {
        return result;
    }
    for (int i = 0; i < DirectoryKeys->Count(); ++i) {
        const QString entry = DirectoryKeys->Get(i);
        const QString trimmed = entry.trimmed();
        if (trimmed.isEmpty()) {
            continue;
        }
        const QString key = trimmed.left(1);
        // The first character is the key and the folder starts at the third: "B=/data/jan" gives
        // key "B" and folder "/data/jan".
        QString folder = entry.mid(2).trimmed();
        if (key.compare(QLatin1String("A"), Qt::CaseInsensitive) == 0 || folder.isEmpty()) {
            continue;
        }
        // The marker name is appended directly to the folder, so without the slash it would land
        // beside the folder instead of in it.
        if (!folder.endsWith(QLatin1Char('/'))) {
            folder += QLatin1Char('/');
        }
        const QString marker = UserFolderMarkerFile(folder);
        if (!updateSwitch && !force && QFileInfo::exists(marker)) {
            continue;
        }
        // Set before the question, so that declining leaves false as the result.
        result = false;
        if (answer == Answer::Ask) {
            answer = AskYesNo(nullptr, 1, QString(), QString::fromUtf8(kUserFolderUpdateQuestion), 1) == 1 ? Answer::Yes : Answer::No;
        }
        if (answer != Answer::Yes) {
            continue;
        }
        QStringList tables;
        {
            // Only the names are taken along; the block releases the dictionary before the
            // restructuring starts.
            std::unique_ptr<TDbList> list = OpenDictionary();
            if (list) {
                tables = TablesOfDirectoryKey(*list->GetTable(TableIdDBFS), key);
            }
        }
        TDbfsMkr maker;
        for (const QString &table : tables) {
            // One table per call, so a request to stop is noticed between two tables.
            maker.RestructureTables(QStringList{table}, true, false, false);
            if (maker.StopRequested()) {
                break;
            }
        }
        result = CreateFileWithOwnName(marker);
    }
    return result;
}
