/*
 * Derives the folder tree from one data directory and keeps it in a single object that is made on
 * first use. Two steps up from the data directory give the base and root folders, and the rest is
 * built downwards from those. CreateMissingFolders later makes the message folders on disk. The
 * text tables at the end serve the message processor and the mailbox lookup, which reads its
 * addresses from the settings file.
 */
#include "core/globals_qzt.h"

#include "core/general/file_functions.h"
#include "core/tables/table_list.h"
#include "platform/ini/ini_file.h"
#include "platform/os/paths.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

// Returns the pointer itself by reference, so that GetGlobalsQZT can fill it and FreeGlobalsQZT
// can empty it. Being local, it is ready whenever the first call comes.
std::unique_ptr<TGlobalsQZT> &Instance()
{
    static std::unique_ptr<TGlobalsQZT> instance;
    return instance;
}

// Looks the path up in its spelling on disk, then puts the closing "/" back, since callers append
// names directly to the result.
QString Folder(const QString &path)
{
    return IncludeTrailingPathDelimiter(plonix::os::ResolvePath(path));
}

QString Parent(const QString &folder)
{
    return Folder(IncludeTrailingPathDelimiter(ParentDirectory(folder)));
}

}  // namespace

EGlobalsError::EGlobalsError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

// The order matters, as each folder is built on one already resolved. "/srv/app/001/Data" gives
// BaseDir "/srv/app/001/" and RootDir "/srv/app/"; if "EDI" exists there, EdiDir is
// "/srv/app/EDI/" and the folders below it start from that spelling.
TGlobalsQZT::TGlobalsQZT(const QString &dataDirectory)
{
    if (dataDirectory.trimmed().isEmpty())
        throw EGlobalsError(QStringLiteral("Fout: de datadirectory is onbekend tijdens de initialisatie."));
    QString linuxPath;
    try {
        linuxPath = plonix::os::LinuxPathFromSetting(dataDirectory);
    } catch (const plonix::os::WindowsPathError &error) {
        // Turned into EGlobalsError so that callers have one type to catch for an unusable data
        // directory.
        throw EGlobalsError(error.Message());
    }
    DataDir = Folder(IncludeTrailingPathDelimiter(linuxPath));
    BaseDir = Parent(DataDir);
    ExcelDir = Folder(BaseDir + QStringLiteral("Excel/"));
    PhotoDir = Folder(BaseDir + QStringLiteral("Foto/"));
    RootDir = Parent(BaseDir);
    PlonixEdiDir = Folder(RootDir + QStringLiteral("PlonixEdi/"));
    ZunoCommDir = Folder(RootDir + QStringLiteral("ZunoComm/"));
    ZunoCommDataDir = Folder(ZunoCommDir + QStringLiteral("Data/"));
    EdiDir = Folder(RootDir + QStringLiteral("Edi/"));
    EdiDataDir = Folder(EdiDir + QStringLiteral("Data/"));
    EdiInDir = Folder(EdiDataDir + QStringLiteral("In/"));
    EdiInLogDir = Folder(EdiInDir + QStringLiteral("Log/"));
    EdiInInvalidDir = Folder(EdiInDir + QStringLiteral("Ongeldig") + QStringLiteral("/"));
    EdiInProcessedDir = Folder(EdiInDir + QStringLiteral("Verwerkt") + QStringLiteral("/"));
    EdiOutDir = Folder(EdiDataDir + QStringLiteral("Uit/"));
    EdiOutProcessedDir = Folder(EdiOutDir + QStringLiteral("Verwerkt") + QStringLiteral("/"));
    ImportDir = Folder(RootDir + QStringLiteral("Import") + QStringLiteral("/"));
    ExportDir = Folder(RootDir + QStringLiteral("Export") + QStringLiteral("/"));
    ConversionDir = Folder(RootDir + QStringLiteral("Conversie/"));
}

bool TGlobalsQZT::CreateMissingFolders(QString *error) const
{
    // Only the deepest folders are listed: mkpath makes the parents on the way, so the "In/" and
    // "Uit/" folders come with them.
    const QString leaves[] = {EdiInProcessedDir, EdiInInvalidDir, EdiInLogDir, EdiOutProcessedDir};
    for (const QString &leaf : leaves) {
        // Resolved again now: another program may have made part of the tree
        // in its own spelling since the folders were derived.
        const QString folder = plonix::os::ResolvePath(leaf);
        if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
            if (error)
                *error = QStringLiteral("De map %1 kon niet aangemaakt worden.").arg(folder);
            return false;
        }
    }
    return true;
}

TGlobalsQZT &GetGlobalsQZT()
{
    auto &instance = Instance();
    // The data directory is read only here. If the constructor throws, the pointer stays empty.
    if (!instance)
        instance = std::make_unique<TGlobalsQZT>(DataDirectory);
    return *instance;
}

bool GlobalsQZTExists()
{
    return Instance() != nullptr;
}

// References from GetGlobalsQZT dangle afterwards. The two run-mode flags go with the object, so a
// new one starts with both false.
void FreeGlobalsQZT()
{
    Instance().reset();
}

const std::array<QString, 4> MessageProcessorAlertTexts = {
    QStringLiteral("Er is een EAB-foutbevestiging ontvangen"),
    QStringLiteral("Communicatie staat waarschijnlijk uit"),
    QStringLiteral("Geen of ongeldige map opgegeven voor te verzenden berichten"),
    QStringLiteral("Er is een Florecom order ontvangen"),
};

const std::array<QString, 3> FlorecomUpdateKinds = {
    QStringLiteral("Linnaeus"),
    QStringLiteral("Bedrijfscodes"),
    QStringLiteral("Emailadressen"),
};

// These texts double as keys in the settings file: changing one loses the address stored under it,
// and changing the order shifts the indexes.
const std::array<QString, 7> AuctionMailboxLocations = {
    QStringLiteral("FH Naaldwijk"), QStringLiteral("FH Bleiswijk"), QStringLiteral("FH Rijnsburg"),
    QStringLiteral("FH Eelde"),     QStringLiteral("VBA"),          QStringLiteral("Veiling Rhein-Maas"),
    QStringLiteral("VON"),
};

QString AuctionMailboxAddress(int index, const QString &settingsFile)
{
    // Checked before the cast below, which would turn -1 into a huge index.
    if (index < 0 || index >= int(AuctionMailboxLocations.size()))
        return QString();
    const plonix::ini::IniFile ini(settingsFile);
    return ini.ReadString(QStringLiteral("VeilingMailboxen"), AuctionMailboxLocations[std::size_t(index)], QString())
        .trimmed();
}
