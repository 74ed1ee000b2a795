/*
 * Reads the settings of the system database, opens its connection with one long-lived transaction,
 * and settles which data directory the program starts in. ConnectFromIni runs the whole path: it
 * drops an existing connection, checks the file, reads it, turns the settings into connection
 * parameters and attaches. A listener gets raw pointers to the connection and the transaction, so
 * it is told of their end before they are destroyed. The choice of directory is separate: a
 * chooser installed beforehand works on a TdlgSelectDatabase, and each outcome without a selected
 * entry falls back to the current directory.
 */
#include "core/system_database.h"

#include "core/interaction.h"
#include "core/security/ini_secret.h"
#include "platform/firebird/firebird_error.h"
#include "platform/ini/ini_file.h"
#include "platform/os/paths.h"
#include "platform/os/system_info.h"

#include <QFileInfo>

#include <utility>

namespace fb = plonix::firebird;

namespace {

const QString kSection = QString::fromLatin1(kSystemDatabaseSection);

bool SystemDatabaseIsBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// The chooser is held in a function-local static, so it exists from the first call on and does not
// depend on the order in which global objects are built.
TDatabaseChooser &Chooser()
{
    static TDatabaseChooser chooser;
    return chooser;
}

}  // namespace

QString SystemDatabaseIniPath()
{
    return plonix::os::ResolvePath(plonix::os::ProgramDirectory(), QString::fromLatin1(kSystemDatabaseIniName));
}

TSystemDbSettings ReadSystemDbSettings(const QString &fileName)
{
    const plonix::ini::IniFile ini(fileName);
    TSystemDbSettings settings;
    bool complete = true;

    const QString protocol = ini.ReadString(kSection, QStringLiteral("Protocol"), QString());
    if (SystemDatabaseIsBlank(protocol)) {
        complete = false;
    } else if (protocol == QLatin1String("TCP/IP")) {
        settings.protocol = TSystemDbProtocol::TcpIp;
    } else if (protocol == QLatin1String("NetBEUI")) {
        settings.protocol = TSystemDbProtocol::NetBEUI;
    } else {
        settings.protocol = TSystemDbProtocol::Local;
    }

    settings.server = ini.ReadString(kSection, QStringLiteral("Server"), QString());
    // The server is tested against the protocol text, not the enum. For a blank protocol or a
    // local file a blank server is accepted here; the blank protocol has already made the settings
    // incomplete.
    if (SystemDatabaseIsBlank(settings.server) &&
        (protocol == QLatin1String("TCP/IP") || protocol == QLatin1String("NetBEUI"))) {
        complete = false;
    }

    settings.database = ini.ReadString(kSection, QStringLiteral("Database"), QString());
    if (SystemDatabaseIsBlank(settings.database)) {
        complete = false;
    }

    settings.user = ini.ReadString(kSection, QStringLiteral("User"), QString());
    if (SystemDatabaseIsBlank(settings.user)) {
        settings.user = QStringLiteral("SYSDBA");
    }
    // The variable only has to be set: one that is set but empty gives an empty password, and the
    // file is then not consulted.
    if (qEnvironmentVariableIsSet(kSystemDatabasePasswordVariable)) {
        settings.password = qEnvironmentVariable(kSystemDatabasePasswordVariable);
    } else {
        // Protected at rest; a value in clear is protected in its place.
        settings.password = plonix::security::ReadIniSecret(fileName, kSection, QStringLiteral("Password"));
    }
    settings.complete = complete;
    return settings;
}

fb::ConnectionSettings SystemDbConnection(const TSystemDbSettings &settings, const QString &baseFolder)
{
    fb::ConnectionSettings connection;
    connection.user = settings.user;
    connection.password = settings.password;
    if (settings.protocol == TSystemDbProtocol::Local) {
        // A relative path is taken from the base folder, which ConnectFromIni sets to the folder
        // of the ini file, so the working directory of the process plays no part.
        connection.database =
            plonix::os::ResolvePath(baseFolder, plonix::os::LinuxPathFromSetting(settings.database));
    } else {
        // The path is the server's business: a Windows server has drive
        // letters, and its own rules for case.
        connection.host = settings.server;
        connection.database = settings.database;
    }
    return connection;
}

// ---- TdmSysteem -----------------------------------------------------------------------

TdmSysteem::TdmSysteem() = default;

TdmSysteem::~TdmSysteem()
{
    Disconnect();
}

void TdmSysteem::SetConnectionListener(TConnectionListener listener)
{
    m_listener = std::move(listener);
    // A listener that comes after the connection is told at once, so it may be set before or after
    // ConnectFromIni.
    if (m_listener && Connected()) {
        m_listener(m_database.get(), m_transaction.get());
    }
}

void TdmSysteem::Disconnect()
{
    if (!m_database) {
        return;
    }
    // The listener hears of the end while both objects still exist, so it can let go of its
    // pointers in time.
    if (m_listener) {
        m_listener(nullptr, nullptr);
    }
    try {
        if (m_transaction && m_transaction->IsActive()) {
            // Every change was committed as it ran; what is left is a view.
            m_transaction->Commit();
        }
    } catch (const fb::FirebirdError &error) {
        qWarning("Systeemdatabase: afsluiten van de transactie mislukt: %s", qUtf8Printable(error.Text()));
    }
    // The transaction was built on a reference to the database, so it has to go first. Both are
    // dropped even when the commit above failed.
    m_transaction.reset();
    m_database.reset();
}

void TdmSysteem::RequestTerminate()
{
    // The flag is set before the hook runs, so code called from the hook already sees the request.
    // Nothing here sets it back.
    m_terminateRequested = true;
    if (m_terminate) {
        m_terminate();
    }
}

TdmSysteem::TConnectResult TdmSysteem::ConnectFromIni(const QString &fileName)
{
    Disconnect();
    m_created = false;

    if (!QFileInfo(fileName).isFile()) {
        Interaction().ShowOkBox(
            TOkBoxKind::Error,
            QStringLiteral("Plonix Kweker Firebird configuratiebestand %1 is niet gevonden.").arg(fileName));
        RequestTerminate();
        return TConnectResult::FileMissing;
    }

    const TSystemDbSettings settings = ReadSystemDbSettings(fileName);
    if (!settings.complete) {
        Interaction().ShowOkBox(TOkBoxKind::Error, QStringLiteral("logsys.ini is onvolledig!"));
        RequestTerminate();
        return TConnectResult::Incomplete;
    }

    QString reason;
    try {
        const fb::ConnectionSettings connection =
            SystemDbConnection(settings, QFileInfo(fileName).absolutePath());
        // The new connection stays in a local until its transaction exists. If the transaction
        // cannot be made, m_database is still null, and the test after the handlers treats that as
        // a failed connect.
        std::unique_ptr<fb::Database> database = fb::Database::AttachOrCreate(connection, &m_created);
        fb::TransactionOptions options;
        options.isolation = fb::Isolation::ReadCommitted;
        options.autoCommit = true;
        m_transaction = std::make_unique<fb::Transaction>(*database, options);
        m_database = std::move(database);
    } catch (const fb::FirebirdError &error) {
        reason = error.Text();
    } catch (const plonix::os::WindowsPathError &error) {
        reason = error.Message();
    }
    if (!m_database) {
        m_transaction.reset();
        const QString text = QStringLiteral("Er kan geen verbinding met de systeemdatabase gemaakt worden: ") + reason;
        Interaction().ShowOkBox(TOkBoxKind::Error, text);
        return TConnectResult::ConnectFailed;
    }
    if (m_listener) {
        m_listener(m_database.get(), m_transaction.get());
    }
    return TConnectResult::Connected;
}

// ---- TdlgSelectDatabase -----------------------------------------------------------

void TdlgSelectDatabase::SetDatabases(const QStringList &databases, const QString &currentDataDirectory)
{
    m_items = databases;
    m_itemIndex = -1;
    for (int i = 0; i < m_items.size(); ++i) {
        // The first match wins when the list holds the same directory twice.
        if (m_items.at(i).compare(currentDataDirectory, Qt::CaseInsensitive) == 0) {
            m_itemIndex = i;
            break;
        }
    }
}

void TdlgSelectDatabase::SetItemIndex(int index)
{
    m_itemIndex = index >= 0 && index < m_items.size() ? index : -1;
}

QString TdlgSelectDatabase::Selected() const
{
    return m_itemIndex >= 0 ? m_items.at(m_itemIndex) : QString();
}

TdlgSelectDatabase::TModalResult TdlgSelectDatabase::lbDatabasesDblClick(int index)
{
    // An index outside the list still gives Ok, but leaves nothing selected; ChooseDataDirectory
    // then keeps the current directory.
    SetItemIndex(index);
    return TModalResult::Ok;
}

void SetDatabaseChooser(TDatabaseChooser chooser)
{
    Chooser() = std::move(chooser);
}

QString ChooseDataDirectory(const QStringList &configured, const QString &currentDataDirectory)
{
    // With no entry or a single one there is nothing to choose, so the current directory stays,
    // even if it differs from that single entry.
    if (configured.size() <= 1 || !Chooser() || BackgroundFlag) {
        return currentDataDirectory;
    }
    TdlgSelectDatabase dialog;
    dialog.SetDatabases(configured, currentDataDirectory);
    if (Chooser()(dialog) != TdlgSelectDatabase::TModalResult::Ok || dialog.Selected().isEmpty()) {
        return currentDataDirectory;
    }
    return dialog.Selected();
}
