/*
 * Turns connection settings and transaction options into calls of the Firebird client library and
 * owns the handles that come back. Opening a database runs in a fixed order: the process
 * environment is prepared, the name and parameter buffer are built, and then the library is
 * called. A handle of 0 means detached or ended, and the methods and destructors decide by it
 * whether there is anything left to close. A failed call raises through Check, except in the
 * destructors, which write a warning instead.
 */
#include "platform/firebird/database.h"

#include "platform/firebird/client_environment.h"
#include "platform/firebird/status_p.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#include <optional>
#include <utility>

namespace plonix::firebird {

using detail::Check;
using detail::ParameterBuffer;
using detail::Status;

// Port 3051 on host "db" with database "/data/a.fdb" gives "db/3051:/data/a.fdb"; port 0 gives
// "db:/data/a.fdb". With a host the path is passed on unchanged, because it has a meaning on the
// server and not here.
QString ConnectionString(const ConnectionSettings &settings)
{
    if (settings.host.isEmpty()) {
        // The engine resolves a relative name against the working folder of
        // the moment; the settings mean the file as named now.
        return QDir::cleanPath(QFileInfo(settings.database).absoluteFilePath());
    }
    QString server = settings.host;
    if (settings.port > 0 && !server.contains(QLatin1Char('/'))) {
        server += QLatin1Char('/') + QString::number(settings.port);
    }
    return server + QLatin1Char(':') + settings.database;
}

namespace {

// Shared by Attach and Create, so both log in the same way. The user name is sent even when empty,
// while an empty password or role is left out. The connect timeout has a meaning with a host alone
// and is not sent to the embedded engine.
ParameterBuffer AttachmentParameters(const ConnectionSettings &settings)
{
    ParameterBuffer dpb(isc_dpb_version1);
    dpb.AddString(isc_dpb_user_name, settings.user.toUtf8());
    if (!settings.password.isEmpty()) {
        dpb.AddString(isc_dpb_password, settings.password.toUtf8());
    }
    if (!settings.role.isEmpty()) {
        dpb.AddString(isc_dpb_sql_role_name, settings.role.toUtf8());
    }
    dpb.AddString(isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"));
    if (settings.host.isEmpty()) {
        // Only the embedded engine: a failure to open the file is reported as
        // it is, instead of the client trying a server on this machine next.
        dpb.AddString(isc_dpb_config, QByteArrayLiteral("Providers=Engine12"));
    } else if (settings.connectTimeoutSeconds > 0) {
        dpb.AddInt(isc_dpb_connect_timeout, settings.connectTimeoutSeconds);
    }
    return dpb;
}

}  // namespace

Database::Database(const ConnectionSettings &settings) : m_settings(settings) { }

Database::~Database()
{
    // A destructor must not throw, so a refused detach ends up in the warnings. Callers who need
    // to know about it call Detach first, after which the handle is 0 and this block is skipped.
    if (m_handle != 0) {
        Status status;
        isc_detach_database(&status, &m_handle);
        if (status.Failed()) {
            qWarning("Firebird: ontkoppelen mislukt: %s",
                     qUtf8Printable(detail::ErrorFromStatus(status).Text()));
        }
    }
}

std::unique_ptr<Database> Database::Attach(const ConnectionSettings &settings)
{
    PrepareClientEnvironment();
    // The object exists before the call so that the handle has an owner from the moment the
    // library fills it in. When Check raises, the unique_ptr destroys the object, and a handle
    // still at 0 makes its destructor do nothing.
    std::unique_ptr<Database> database(new Database(settings));
    const QByteArray name = ConnectionString(settings).toUtf8();
    const ParameterBuffer dpb = AttachmentParameters(settings);
    Status status;
    isc_attach_database(&status, static_cast<short>(name.size()), name.constData(), &database->m_handle,
                        dpb.Length(), dpb.Data());
    Check(status);
    return database;
}

std::unique_ptr<Database> Database::Create(const ConnectionSettings &settings, int pageSize)
{
    PrepareClientEnvironment();
    std::unique_ptr<Database> database(new Database(settings));
    const QByteArray name = ConnectionString(settings).toUtf8();
    // Starts from the same items as Attach and appends those that matter to a new file: page size,
    // dialect and character set.
    ParameterBuffer dpb = AttachmentParameters(settings);
    dpb.AddInt(isc_dpb_page_size, pageSize);
    dpb.AddInt(isc_dpb_sql_dialect, 3);
    dpb.AddString(isc_dpb_set_db_charset, QByteArrayLiteral("UTF8"));
    Status status;
    isc_create_database(&status, static_cast<short>(name.size()), name.constData(), &database->m_handle,
                        dpb.Length(), dpb.Data(), 0);
    Check(status);
    return database;
}

std::unique_ptr<Database> Database::AttachOrCreate(const ConnectionSettings &settings, bool *created)
{
    if (created != nullptr) {
        *created = false;
    }
    // Kept outside the first try block because the caught exception is gone once its handler ends,
    // and the second block may still have to raise it.
    std::optional<FirebirdError> attachError;
    try {
        return Attach(settings);
    } catch (const FirebirdError &error) {
        // A refused login or an unreachable server must not lead to an attempt to create a
        // database, so every other error passes on unchanged.
        if (!error.IsMissingDatabase()) {
            throw;
        }
        attachError = error;
    }
    try {
        std::unique_ptr<Database> database = Create(settings);
        if (created != nullptr) {
            *created = true;
        }
        return database;
    } catch (const FirebirdError &) {
        // Why the file could not be opened says more than why it could not be
        // made in its place (a folder that is missing, a file that exists).
        throw *attachError;
    }
}

void Database::Detach()
{
    if (m_handle == 0) {
        return;
    }
    Status status;
    isc_detach_database(&status, &m_handle);
    Check(status);
    // Reached after a successful detach; when Check raises, the object still counts as attached
    // and its destructor tries again.
    m_handle = 0;
}

void Database::Drop()
{
    // Unlike Detach this is no silent no-op: a caller that asks for the file to be removed must
    // hear that nothing was done.
    if (m_handle == 0) {
        throw FirebirdError(QStringLiteral("De database is niet geopend."));
    }
    Status status;
    isc_drop_database(&status, &m_handle);
    Check(status);
    m_handle = 0;
}

// ---- Transaction ------------------------------------------------------------

Transaction::Transaction(Database &database, const TransactionOptions &options)
    : m_database(database), m_options(options)
{
    if (!database.IsAttached()) {
        throw FirebirdError(QStringLiteral("De database is niet geopend."));
    }
    ParameterBuffer tpb(isc_tpb_version3);
    tpb.Add(options.readOnly ? isc_tpb_read : isc_tpb_write);
    if (options.isolation == Isolation::ReadCommitted) {
        tpb.Add(isc_tpb_read_committed);
        // Makes a reader get the last committed version of a row that another transaction is
        // changing, instead of running into that change.
        tpb.Add(isc_tpb_rec_version);
    } else {
        tpb.Add(isc_tpb_concurrency);
    }
    // A timeout of 10 becomes "wait" followed by a lock timeout of 10 seconds; 0 or a negative
    // number becomes "nowait". The timeout item goes with waiting, so it is added in this branch
    // alone.
    if (options.lockTimeoutSeconds > 0) {
        tpb.Add(isc_tpb_wait);
        tpb.AddInt(isc_tpb_lock_timeout, options.lockTimeoutSeconds);
    } else {
        tpb.Add(isc_tpb_nowait);
    }
    Status status;
    isc_start_transaction(&status, &m_handle, 1, database.NativeHandle(), static_cast<unsigned short>(tpb.Length()),
                          tpb.Data());
    Check(status);
}

Transaction::~Transaction()
{
    if (m_handle != 0) {
        Status status;
        isc_rollback_transaction(&status, &m_handle);
        if (status.Failed()) {
            qWarning("Firebird: terugdraaien mislukt: %s", qUtf8Printable(detail::ErrorFromStatus(status).Text()));
        }
    }
}

void Transaction::Commit()
{
    if (m_handle == 0) {
        throw FirebirdError(QStringLiteral("De transactie is al beëindigd."));
    }
    Status status;
    isc_commit_transaction(&status, &m_handle);
    // A failed commit raises before the handle is cleared, so the transaction stays active and can
    // still be rolled back, by the caller or by the destructor.
    Check(status);
    m_handle = 0;
}

void Transaction::Rollback()
{
    // Rolling back an ended transaction is accepted, so cleanup code may call this without asking
    // IsActive; Commit raises in the same state.
    if (m_handle == 0) {
        return;
    }
    Status status;
    isc_rollback_transaction(&status, &m_handle);
    Check(status);
    m_handle = 0;
}

void Transaction::CommitRetaining()
{
    if (m_handle == 0) {
        throw FirebirdError(QStringLiteral("De transactie is al beëindigd."));
    }
    Status status;
    isc_commit_retaining(&status, &m_handle);
    // The handle is not cleared: statements prepared in this transaction go on using it.
    // Statement::Execute relies on that for autoCommit.
    Check(status);
}

}  // namespace plonix::firebird
