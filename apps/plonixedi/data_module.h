#pragma once

// The connection of PlonixEDI to its settings database.
//
// Section "DB" of "PlonixEDI.ini" beside the program names it:
//
//   Protocol   exactly "TCP/IP" or "NetBEUI" (compared as written): the
//              Firebird server named by Server; any other non-blank value:
//              the file opened by the embedded engine in this process.
//              Must not be blank.
//   Server     the server ("host" or "host/port"); required for "TCP/IP" and
//              "NetBEUI". NetBEUI does not exist here: such a setting copied
//              from Windows still names the server, reached over TCP/IP.
//   Database   the database path (on the server for a server connection);
//              blank: "PlonixEDI.gdb" beside the program, which must exist.
//   User       the database user. There is no built-in user: blank is
//              incomplete for a server; the embedded engine trusts the
//              local login, whose name is then used.
//   Password   the user's password, in clear or in the protected form of
//              core/security/stored_secret.h. Never logged.
//
// A drive-letter path in "Database" for a local file is refused with the
// path rule's message. The transaction is read committed and commits after
// every statement that changes data, for every query of the program.
//
// One thread at a time: the cycle thread while a cycle runs, the window
// thread otherwise (the busy flag keeps them apart).

#include "apps/plonixedi/settings_database.h"
#include "platform/firebird/database.h"

#include <QString>

#include <memory>

namespace plonix::edimail {

inline constexpr const char *kDbSection = "DB";

struct TDbConfig {
    QString protocol;
    QString server;
    QString database;
    QString user;
    QString password;
    // The connection the settings name (valid when complete).
    plonix::firebird::ConnectionSettings connection;
    bool complete = false;
    // A local database path with a drive letter: the path rule's message.
    QString pathError;
};

// "PlonixEDI.ini" and "PlonixEDI.gdb" beside the program file.
QString ProgramIniPath(const QString &programFile);
QString DefaultDatabasePath(const QString &programFile);

// Reads section "DB" of an existing INI file.
TDbConfig ReadDbConfig(const QString &iniFile, const QString &programFile);

// True when the settings name a database that can be reached: a local file
// that exists and can be read and written, or any server path (the server
// is the judge of those). `reason` says why not, in Dutch.
bool CheckDatabaseFile(const TDbConfig &config, QString *reason);

class TdmMain {
public:
    enum class TResult { Connected, IniMissing, Incomplete, ConnectFailed };

    TdmMain() = default;
    ~TdmMain();
    TdmMain(const TdmMain &) = delete;
    TdmMain &operator=(const TdmMain &) = delete;

    // Reads the INI file and connects. The texts of the failures (for the
    // error box and the log) are in ErrorText: "<ini> niet gevonden!",
    // "<ini> is onvolledig!", the path rule's message, or the database's
    // own error text. The password never appears in them.
    TResult DataModuleCreate(const QString &iniFile, const QString &programFile);
    // Connects to what the settings name.
    TResult Connect(const TDbConfig &config);
    const QString &ErrorText() const { return m_errorText; }
    // True when the last failure was settings that are not there at all:
    // no INI file, or no local database file (what --create-settings makes).
    bool SettingsMissing() const { return m_settingsMissing; }

    bool Connected() const { return m_database != nullptr; }
    plonix::firebird::Database &Database() { return *m_database; }
    plonix::firebird::Transaction &Transaction() { return *m_transaction; }

    // The live queries of the data module, read anew at every call.
    TInits qryInits() { return ReadInits(*m_transaction); }
    TScheduleRow qrySchedule1() { return ReadSchedule(*m_transaction, 1); }
    TScheduleRow qrySchedule2() { return ReadSchedule(*m_transaction, 2); }

private:
    std::unique_ptr<plonix::firebird::Database> m_database;
    std::unique_ptr<plonix::firebird::Transaction> m_transaction;
    QString m_errorText;
    bool m_settingsMissing = false;
};

}  // namespace plonix::edimail
