#pragma once

// Firebird databases, reached through the Firebird 3 client library.
//
// A database is named by ConnectionSettings. Without a host the file is
// opened by the embedded engine inside this process (no server needed); with
// a host the client connects to the Firebird server there over TCP/IP
// ("host:path", or "host/port:path" for another port than 3050). Text goes
// over the connection as UTF-8 and comes back as QString.
//
// The embedded engine opens a database file for one process at a time (the
// engine's default "Super" mode locks the file): a second program that opens
// the same file embedded gets an error, never a damaged file. Databases that
// several programs or workstations share belong on a server.
//
// Ownership: a Database owns its attachment and detaches in its destructor.
// A Transaction refers to its Database and must end before it; one still
// active when destroyed is rolled back, so nothing is committed by accident.
// A Statement (statement.h) refers to its Transaction. None of them can be
// copied. One thread at a time per Database and everything made from it.
//
// Failures raise FirebirdError (firebird_error.h).

#include "platform/firebird/firebird_error.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace plonix::firebird {

struct ConnectionSettings {
    // Empty: the embedded engine opens `database` as a local file.
    QString host;
    // 0: the server's standard port (3050). Only with a host.
    int port = 0;
    // The file: a local path for the embedded engine, the path on the server
    // (or an alias the server knows) otherwise.
    QString database;
    QString user = QStringLiteral("SYSDBA");
    // Not used by the embedded engine, which trusts the local user.
    QString password;
    QString role;
    // Seconds to wait for a server to answer; 0 leaves it to the library.
    int connectTimeoutSeconds = 15;
};

// The name the client library is given: the absolute file path without a
// host, "host:path" or "host/port:path" with one. A host that already holds
// a port ("server/3051") is taken as it stands.
QString ConnectionString(const ConnectionSettings &settings);

// The engine's handle types are 32-bit on every platform the client runs on.
using Handle = std::uint32_t;

class Database {
public:
    // Attaches an existing database.
    static std::unique_ptr<Database> Attach(const ConnectionSettings &settings);
    // Creates a new database (SQL dialect 3, default character set UTF8) and
    // stays attached to it. Fails when the file exists.
    static std::unique_ptr<Database> Create(const ConnectionSettings &settings, int pageSize = 8192);
    // Attaches, or creates the database when it does not exist yet; `created`
    // (when given) says which. When the create fails too, the error of the
    // attach is raised.
    static std::unique_ptr<Database> AttachOrCreate(const ConnectionSettings &settings, bool *created = nullptr);

    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const ConnectionSettings &Settings() const { return m_settings; }
    bool IsEmbedded() const { return m_settings.host.isEmpty(); }
    bool IsAttached() const { return m_handle != 0; }
    // Detaches now (a no-op when detached). Raises when the engine refuses,
    // e.g. while a transaction is still active.
    void Detach();
    // Drops the database file (the attachment ends with it).
    void Drop();

    // For Transaction and Statement.
    Handle *NativeHandle() { return &m_handle; }

private:
    explicit Database(const ConnectionSettings &settings);

    ConnectionSettings m_settings;
    Handle m_handle = 0;
};

enum class Isolation {
    // Sees what others committed as soon as they commit.
    ReadCommitted,
    // One consistent view from the transaction's start.
    Snapshot,
};

struct TransactionOptions {
    Isolation isolation = Isolation::ReadCommitted;
    bool readOnly = false;
    // Seconds to wait for a row another transaction holds; then the
    // statement fails (lock conflict). 0 fails at once; never waits forever.
    int lockTimeoutSeconds = 10;
    // Commit (retaining the transaction) after each statement that changes
    // data, as a data module's transaction that commits automatically does.
    bool autoCommit = false;
};

class Transaction {
public:
    // Starts the transaction.
    explicit Transaction(Database &database, const TransactionOptions &options = {});
    // Rolls back when still active; a failure there is written to the
    // program's warnings, never raised.
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    Database &GetDatabase() { return m_database; }
    const TransactionOptions &Options() const { return m_options; }
    bool IsActive() const { return m_handle != 0; }

    void Commit();
    void Rollback();
    // Commits and goes on in a new view; the transaction stays active.
    void CommitRetaining();

    Handle *NativeHandle() { return &m_handle; }

private:
    Database &m_database;
    TransactionOptions m_options;
    Handle m_handle = 0;
};

}  // namespace plonix::firebird
