/*
 * Finds the settings database of a program and opens it. ReadDbConfig turns the ini file into
 * connection settings and judges whether they are complete; DataModuleCreate stops there if they
 * are not and otherwise goes on to Connect. Connect checks a local file, attaches, protects old
 * passwords and starts the transaction that the module keeps. Callers get a TResult, with the
 * Dutch reason in m_errorText. The transaction depends on the database and is therefore released
 * first everywhere.
 */
#include "apps/plonixedi/data_module.h"
#include "core/interaction.h"

#include "core/security/stored_secret.h"
#include "platform/firebird/firebird_error.h"
#include "platform/ini/ini_file.h"
#include "platform/os/paths.h"
#include "platform/os/system_info.h"

#include <QFile>
#include <QFileInfo>

namespace fb = plonix::firebird;

namespace plonix::edimail {

namespace {

QString WithExtension(const QString &programFile, const QString &extension)
{
    const QFileInfo info(programFile);
    // Only the last extension is replaced: "/opt/a/mail.v2.exe" with ".ini" gives
    // "/opt/a/mail.v2.ini".
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + extension;
}

}  // namespace

QString ProgramIniPath(const QString &programFile)
{
    return plonix::os::ResolvePath(WithExtension(programFile, QStringLiteral(".ini")));
}

QString DefaultDatabasePath(const QString &programFile)
{
    return plonix::os::ResolvePath(WithExtension(programFile, QStringLiteral(".gdb")));
}

TDbConfig ReadDbConfig(const QString &iniFile, const QString &programFile)
{
    TDbConfig config;
    const plonix::ini::IniFile ini(iniFile);
    const QString section = QString::fromLatin1(kDbSection);
    config.protocol = ini.ReadString(section, QStringLiteral("Protocol"), QString());
    config.server = ini.ReadString(section, QStringLiteral("Server"), QString());
    config.database = ini.ReadString(section, QStringLiteral("Database"), QString());
    config.user = ini.ReadString(section, QStringLiteral("User"), QString()).trimmed();
    config.password = plonix::security::DecryptStoredSecret(
        ini.ReadString(section, QStringLiteral("Password"), QString()), SettingsSecretKeyFile());

    // The protocol is compared as written: "tcp/ip" means a local file.
    const bool network = config.protocol == QLatin1String("TCP/IP") || config.protocol == QLatin1String("NetBEUI");
    // Starts from the protocol; the tests that follow can only switch it off. A blank protocol is
    // incomplete, while any other text that is not a network name passes as local.
    bool complete = !config.protocol.trimmed().isEmpty();
    if (network && config.server.trimmed().isEmpty())
        complete = false;
    QString database = config.database.trimmed();
    if (database.isEmpty()) {
        // A setting without a database is still complete when the default file stands beside the
        // program.
        const QString beside = DefaultDatabasePath(programFile);
        if (QFileInfo::exists(beside))
            database = beside;
        else
            complete = false;
    }
    // Only a network connection must name a user; a local one falls back on the login name below.
    if (network && config.user.isEmpty())
        complete = false;

    fb::ConnectionSettings &connection = config.connection;
    connection.password = config.password;
    // The embedded engine trusts the local login; there is no built-in user.
    connection.user = config.user.isEmpty() ? plonix::os::UserName() : config.user;
    if (network) {
        // The host is filled for a network connection only. CheckDatabaseFile and Connect read an
        // empty host as a local file. The database path goes over as written, since it names a
        // file on the server.
        connection.host = config.server.trimmed();
        connection.database = database;
    } else if (!database.isEmpty()) {
        try {
            // The folder of the ini file is passed as the base, not the current directory, so the
            // outcome does not depend on where the program was started.
            connection.database = plonix::os::ResolvePath(QFileInfo(iniFile).absolutePath(),
                                                          plonix::os::LinuxPathFromSetting(database));
        } catch (const plonix::os::WindowsPathError &error) {
            // Kept apart so that DataModuleCreate can show this reason in place of the general
            // text about an incomplete file.
            config.pathError = error.Message();
            complete = false;
        }
    }
    config.complete = complete;
    return config;
}

bool CheckDatabaseFile(const TDbConfig &config, QString *reason)
{
    // A file on a server cannot be examined from here; the attach has to show whether it is there.
    // `reason` stays untouched in this case.
    if (!config.connection.host.isEmpty())
        return true;
    const QFileInfo info(config.connection.database);
    QString why;
    if (!info.exists())
        why = QStringLiteral("Het databasebestand %1 bestaat niet.").arg(config.connection.database);
    else if (!info.isFile() || !info.isReadable() || !info.isWritable())
        why = QStringLiteral("Het databasebestand %1 kan niet gelezen en beschreven worden.")
                  .arg(config.connection.database);
    // Also written on success, then as an empty text, so no older reason is left with the caller.
    if (reason)
        *reason = why;
    return why.isEmpty();
}

TdmMain::~TdmMain()
{
    // An exception that left the destructor would end the program, so a failed commit is caught
    // here.
    try {
        if (m_transaction && m_transaction->IsActive())
            m_transaction->Commit();
    } catch (const fb::FirebirdError &) {
        // The destructor of the transaction rolls back what is left.
    }
    // The transaction must go while its database is still attached.
    m_transaction.reset();
    m_database.reset();
}

TdmMain::TResult TdmMain::DataModuleCreate(const QString &iniFile, const QString &programFile)
{
    m_errorText.clear();
    m_settingsMissing = false;
    // A missing ini file is told apart from an incomplete one through both the result and
    // m_settingsMissing.
    if (!QFileInfo::exists(iniFile)) {
        m_errorText = QFileInfo(iniFile).fileName() + QStringLiteral(" niet gevonden!");
        m_settingsMissing = true;
        return TResult::IniMissing;
    }
    const TDbConfig config = ReadDbConfig(iniFile, programFile);
    if (!config.complete) {
        m_errorText = config.pathError.isEmpty() ? QFileInfo(iniFile).fileName() + QStringLiteral(" is onvolledig!")
                                                 : config.pathError;
        return TResult::Incomplete;
    }
    return Connect(config);
}

TdmMain::TResult TdmMain::Connect(const TDbConfig &config)
{
    m_errorText.clear();
    m_settingsMissing = false;
    QString reason;
    if (!CheckDatabaseFile(config, &reason)) {
        m_errorText = reason;
        // Set only for a local file that is absent; one that exists but cannot be read or written
        // fails with the flag off.
        m_settingsMissing = config.connection.host.isEmpty() && !QFileInfo::exists(config.connection.database);
        return TResult::ConnectFailed;
    }
    try {
        std::unique_ptr<fb::Database> database = fb::Database::Attach(config.connection);
        // Passwords an older installation kept in plain text are stored
        // protected; the old values would still stand in the file's free
        // space, so a local file is built anew from its live rows.
        bool rewritten = false;
        // A failure to protect the passwords is logged and `rewritten` stays false, so the
        // connection is still made. Database errors are not caught here and end the attempt.
        try {
            rewritten = ProtectClearPasswords(*database);
        } catch (const plonix::security::EStoredSecretError &error) {
            WriteMessageToLogFile(error.Message());
        }
        if (rewritten && !config.connection.host.isEmpty()) {
            // The old values stay in the free space of the server's file,
            // which only a backup and restore on the server clears.
            WriteMessageToLogFile(QStringLiteral("De wachtwoorden in de instellingendatabase %1 op %2 zijn beveiligd "
                                                 "opgeslagen; de oude waarden staan nog in de vrije ruimte van het "
                                                 "databasebestand tot het op de server met gbak opnieuw is opgebouwd "
                                                 "(backup en restore).")
                                      .arg(config.connection.database, config.connection.host));
        }
        if (rewritten && config.connection.host.isEmpty()) {
            // The file must have no attachment of this program while it is rebuilt.
            database->Detach();
            database.reset();
            QString why;
            if (RebuildDatabaseFile(config.connection.database, &why))
                WriteMessageToLogFile(QStringLiteral("De wachtwoorden in %1 zijn beveiligd opgeslagen en de database "
                                                     "is opnieuw opgebouwd.")
                                          .arg(config.connection.database));
            else
                WriteMessageToLogFile(why);
            // Attached again whether or not the rebuild succeeded; a failure has only been logged.
            database = fb::Database::Attach(config.connection);
        }
        // The transaction stays open as long as the module. Read committed lets it see what others
        // commit meanwhile, and auto-commit makes each of its own changes final without a separate
        // call.
        fb::TransactionOptions options;
        options.isolation = fb::Isolation::ReadCommitted;
        options.autoCommit = true;
        m_transaction = std::make_unique<fb::Transaction>(*database, options);
        // Moving the pointer leaves the Database object where it is, so the transaction made just
        // before stays bound to it.
        m_database = std::move(database);
        // The data module's queries open after the connection; a database
        // without the tables fails here and not in the first cycle.
        qryInits();
        qrySchedule1();
        qrySchedule2();
    } catch (const fb::FirebirdError &error) {
        // Also reached when one of the queries fails after both members were set, so a failed call
        // leaves no half-open connection behind.
        m_transaction.reset();
        m_database.reset();
        m_errorText = QStringLiteral("Er kan geen verbinding met de instellingendatabase gemaakt worden: %1")
                          .arg(error.Text());
        return TResult::ConnectFailed;
    }
    return TResult::Connected;
}

}  // namespace plonix::edimail
