/*
 * Sets up the process for ZunoComm's ten tables and builds a new data directory on disk.
 * Registration fills process-wide state: the name list, the id variables and the edit classes.
 * Creation first checks its input, then writes the dictionary file, registers the tables, lets the
 * table maker create the rest from that dictionary and finally writes the update marker. The
 * registration stays in force afterwards, while the data directory and open dictionary are swapped
 * only for the duration of the call.
 */
#include "apps/zunocomm/zunocomm_tables.h"

#include "apps/zunocomm/start_up.h"
#include "core/data_version_update.h"
#include "core/globals.h"
#include "core/table_maker.h"
#include "core/tables/dictionary.h"
#include "core/tables/dictionary_builder.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "platform/dbase/dbase_error.h"
#include "platform/os/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace zunocomm {

namespace {

// The position is the table id, so the order must agree with the kTable constants; the check after
// creation looks names up here by id.
constexpr const char *kNames[] = {"??????", "DBFS",  "VOLGNR",  "BEDRF",   "INSTEL",
                                  "LOCKS",  "VRAGEN", "BERFLTR", "BERTYPE", "RASSERV"};

// Returns false so that a caller can set the reason and leave in one statement; a null `error`
// just drops the text.
bool Fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// The maker works on DataDirectory and the open dictionary; both belong to
// whoever called us and are put back.
class TDirectoryScope {
public:
    // Moving the dictionary out leaves TheDictionaryTable null until a new one is opened.
    explicit TDirectoryScope(const QString &directory)
        : m_directory(DataDirectory), m_dictionary(std::move(TheDictionaryTable))
    {
        DataDirectory = directory;
    }
    ~TDirectoryScope()
    {
        // This assignment also destroys the dictionary opened within the scope, while
        // DataDirectory still names its folder.
        TheDictionaryTable = std::move(m_dictionary);
        DataDirectory = m_directory;
    }
    TDirectoryScope(const TDirectoryScope &) = delete;
    TDirectoryScope &operator=(const TDirectoryScope &) = delete;

private:
    QString m_directory;
    std::unique_ptr<TDbfTb> m_dictionary;
};

}  // namespace

void RegisterApplicationTables()
{
    if (!TableNames)
        TableNames = std::make_unique<TStrList>();
    // Without clearing, a second call would append the names again at ids 10 to 19.
    TableNames->Clear();
    for (const char *name : kNames)
        TableNames->Add(QString::fromLatin1(name));
    TableIdPlaceholder = kTablePlaceholder;
    TableIdDBFS = kTableDBFS;
    TableIdVOLGNR = kTableVOLGNR;
    TableIdBEDRF = kTableBEDRF;
    TableIdINSTEL = kTableINSTEL;
    TableIdLOCKS = kTableLOCKS;
    TableIdVRAGEN = kTableVRAGEN;
    TableIdBERFLTR = kTableBERFLTR;
    TableIdBERTYPE = kTableBERTYPE;
    TableIdRASSERV = kTableRASSERV;
    EditClassRegistry().Clear();
    EditClassRegistry().SetClass(kTableBEDRF, QStringLiteral("TBdrMut"));
}

QString DefaultDictionaryFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zunocomm-dictionary"));
}

bool CreateDataDirectory(const QString &dataDirectory, const QString &dictionaryFolder, QString *error)
{
    QString directory;
    try {
        directory = plonix::os::LinuxPathFromSetting(dataDirectory);
    } catch (const plonix::os::WindowsPathError &windowsPath) {
        return Fail(error, windowsPath.Message());
    }
    if (directory.trimmed().isEmpty())
        return Fail(error, QStringLiteral("Geen datadirectory opgegeven."));
    // cleanPath drops a trailing slash, "/a/b/" becoming "/a/b", so one is put back: file names
    // are appended to `directory` directly.
    directory = QDir::cleanPath(plonix::os::ResolvePath(directory)) + QLatin1Char('/');
    if (QFileInfo::exists(plonix::os::ResolvePath(directory, QStringLiteral("DBFS.DBF"))))
        return Fail(error, QStringLiteral("De datadirectory ") + directory +
                               QStringLiteral(" bestaat al (DBFS.DBF is aanwezig); er wordt niets overschreven."));
    const QStringList files = DictionaryTextFiles(dictionaryFolder);
    if (files.isEmpty())
        return Fail(error, QStringLiteral("Geen woordenboekbestanden (*.txt) gevonden in ") + dictionaryFolder);
    // Comes after the checks, so a refusal up to here has created nothing.
    if (!QDir().mkpath(directory))
        return Fail(error, QStringLiteral("De map ") + directory + QStringLiteral(" kan niet worden aangemaakt."));
    try {
        BuildDictionaryTable(files, directory + QStringLiteral("DBFS.DBF"));
    } catch (const EDictionaryText &e) {
        return Fail(error, e.Message());
    } catch (const plonix::dbase::DbaseError &e) {
        return Fail(error, QStringLiteral("Het woordenboek ") + e.File() + QStringLiteral(" kan niet worden geschreven."));
    }

    RegisterApplicationTables();
    // Declared before the dictionary is opened, so every return below restores the caller's state.
    TDirectoryScope scope(directory);
    bool opened = false;
    TheDictionaryTable = OpenDictionaryTable(nullptr, directory, kTableDBFS, opened);
    if (!opened || !TheDictionaryTable)
        return Fail(error, QStringLiteral("Het woordenboek ") + directory +
                               QStringLiteral("DBFS.DBF kan niet worden geopend."));
    TDbfsMkr maker(TMakerProgram::MainProgram);
    const bool ran = maker.CreateAllTables(false, false, false);
    QStringList missing;
    // Starts at id 2: id 0 is the placeholder and DBFS was built above.
    for (int id = kTableVOLGNR; id <= kTableRASSERV; ++id) {
        const QString name = QString::fromLatin1(kNames[id]);
        if (!QFileInfo(plonix::os::ResolvePath(TableDirectory(name), name + QStringLiteral(".DBF"))).isFile())
            missing.append(name);
    }
    // The list can be empty when the maker reports failure though every file exists; the message
    // then ends at the directory.
    if (!ran || !missing.isEmpty())
        return Fail(error, QStringLiteral("Niet alle bestanden zijn aangemaakt in ") + directory +
                               (missing.isEmpty() ? QString() : QStringLiteral(": ") + missing.join(QStringLiteral(", "))));
    // New tables are made from this dictionary: there is nothing to update
    // at the first start.
    if (!WriteFileUpdateMarker(FileUpdateMarkerPath(directory, ProgramVersionText())))
        return Fail(error, QStringLiteral("Het bestand ") + FileUpdateMarkerPath(directory, ProgramVersionText()) +
                               QStringLiteral(" kan niet worden geschreven."));
    return true;
}

}  // namespace zunocomm
