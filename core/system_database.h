#pragma once

// The system database of the main program, and the choice of data directory
// at start-up.
//
// The system database (a Firebird database; the window settings of the
// newer windows live in it) is named by "logsys.ini" beside the program,
// section "SARVIK":
//
//   Protocol   "TCP/IP" or "NetBEUI": a Firebird server; anything else: the
//              file opened by the embedded engine in this process, no server
//              needed. Must not be blank.
//   Server     the server's host name, "host/port" for another port than
//              3050. Must not be blank for "TCP/IP" and "NetBEUI".
//   Database   the database path on the server, or the local file (relative
//              to the folder of logsys.ini). Must not be blank.
//   User       the Firebird user; "SYSDBA" when the key is missing or blank.
//   Password   the user's password. The environment variable
//              PLONIX_SYSDB_PASSWORD, when set, takes its place, so the
//              password need not stand in a file. There is no default: a
//              server then refuses the login with the usual message. The
//              embedded engine asks for no password.
//
// The protocol names are compared exactly, as they always were: "tcp/ip"
// means a local file. There is no NetBEUI on Linux: a "NetBEUI" setting
// copied from a Windows installation still names the server, which is then
// reached over TCP/IP. A local database path with a drive letter is refused
// with a clear message. The database is created when it does not exist yet
// (embedded, or on the server).
//
// The password is never written to a log or a message.
//
// Window thread only. TdmSysteem owns its connection and transaction; the
// window-settings store is told of them through the connection listener.

#include "platform/firebird/database.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The name of the settings file and of its section.
inline constexpr const char *kSystemDatabaseIniName = "logsys.ini";
inline constexpr const char *kSystemDatabaseSection = "SARVIK";
// The environment variable that holds the system database password.
inline constexpr const char *kSystemDatabasePasswordVariable = "PLONIX_SYSDB_PASSWORD";

// "logsys.ini" in the program's folder (found without regard to case).
QString SystemDatabaseIniPath();

enum class TSystemDbProtocol { TcpIp, NetBEUI, Local };

// The settings of logsys.ini as read.
struct TSystemDbSettings {
    TSystemDbProtocol protocol = TSystemDbProtocol::Local;
    QString server;
    QString database;
    QString user;
    QString password;
    // False when a required value is blank ("logsys.ini is onvolledig!").
    bool complete = false;
};

// Reads the settings of an existing file.
TSystemDbSettings ReadSystemDbSettings(const QString &fileName);

// The connection the settings name: the embedded engine for a local
// protocol (the path resolved against `baseFolder`), the server otherwise.
// Throws plonix::os::WindowsPathError for a local path with a drive letter.
plonix::firebird::ConnectionSettings SystemDbConnection(const TSystemDbSettings &settings, const QString &baseFolder);

class TdmSysteem {
public:
    enum class TConnectResult {
        Connected,
        // The settings file does not exist: the application is to end.
        FileMissing,
        // A required setting is blank: the application is to end.
        Incomplete,
        // The connection failed: the program goes on without it.
        ConnectFailed,
    };

    // Told of the connection and its transaction when they come, and with
    // two null pointers before they go (the window-settings store).
    using TConnectionListener =
        std::function<void(plonix::firebird::Database *, plonix::firebird::Transaction *)>;

    TdmSysteem();
    ~TdmSysteem();
    TdmSysteem(const TdmSysteem &) = delete;
    TdmSysteem &operator=(const TdmSysteem &) = delete;

    // Disconnects, reads the file and connects (creating the database when
    // it is missing). Every failure is shown as an error box: "Plonix Kweker
    // Firebird configuratiebestand <file> is niet gevonden.", "logsys.ini is
    // onvolledig!" or "Er kan geen verbinding met de systeemdatabase gemaakt
    // worden: <reason>". The first two request the end of the application
    // (the terminate hook, TerminateRequested).
    TConnectResult ConnectFromIni(const QString &fileName);

    bool Connected() const { return m_database != nullptr; }
    void Disconnect();

    // The connection and its transaction (read committed, committing after
    // each change); null while not connected.
    plonix::firebird::Database *dbSysteem() { return m_database.get(); }
    plonix::firebird::Transaction *taSysteem() { return m_transaction.get(); }
    // Whether the last connect created the database.
    bool DatabaseCreated() const { return m_created; }

    void SetConnectionListener(TConnectionListener listener);
    // Called when the application is to end (the main block's request to stop).
    void SetTerminateHook(std::function<void()> hook) { m_terminate = std::move(hook); }
    bool TerminateRequested() const { return m_terminateRequested; }

private:
    void RequestTerminate();

    std::unique_ptr<plonix::firebird::Database> m_database;
    std::unique_ptr<plonix::firebird::Transaction> m_transaction;
    TConnectionListener m_listener;
    std::function<void()> m_terminate;
    bool m_terminateRequested = false;
    bool m_created = false;
};

// ---- Choice of data directory ("Selecteer een database") ---------------------------

// The state behind the dialog: the list of data directories and the entry
// selected. The window shows it and forwards OK, Cancel and double clicks.
class TdlgSelectDatabase {
public:
    enum class TModalResult { None, Ok, Cancel };

    // Fills the list in order and selects the entry equal to the current data
    // directory (compared without regard to case, as the list box did); none
    // when it is absent.
    void SetDatabases(const QStringList &databases, const QString &currentDataDirectory);

    const QStringList &Items() const { return m_items; }
    int ItemIndex() const { return m_itemIndex; }
    // -1 or an index outside the list selects nothing.
    void SetItemIndex(int index);
    // The selected entry; empty when none is selected.
    QString Selected() const;

    // A double click on an entry selects it and closes like OK.
    TModalResult lbDatabasesDblClick(int index);

private:
    QStringList m_items;
    int m_itemIndex = -1;
};

// Shows the dialog modally (the window's part) and returns its result.
using TDatabaseChooser = std::function<TdlgSelectDatabase::TModalResult(TdlgSelectDatabase &)>;
// Installs the chooser; an empty one removes it. Without a chooser (no
// screen, a background run) the current data directory stays.
void SetDatabaseChooser(TDatabaseChooser chooser);

// Start-up: with more than one configured data directory the dialog is
// shown; OK with an entry selected gives that entry, anything else the
// current data directory.
QString ChooseDataDirectory(const QStringList &configured, const QString &currentDataDirectory);
