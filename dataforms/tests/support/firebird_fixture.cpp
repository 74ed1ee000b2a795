/*
 * Gives tests a Firebird database to work in, either an embedded file or one on a server process
 * started for the test. TestSettingsDatabase creates the database and its tables, then keeps one
 * autocommitting transaction that its helpers use. TestFirebirdServer builds a root folder, makes
 * the security database with isql, starts the server and waits until it accepts connections. When
 * a checked step fails, the reason goes into m_problem and the constructor stops. The settings
 * from Connection() can be given to TestSettingsDatabase.
 */
#include "dataforms/tests/support/firebird_fixture.h"

#include "dataforms/form_saver.h"
#include "platform/firebird/statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fb = plonix::firebird;

TestSettingsDatabase::TestSettingsDatabase(const fb::ConnectionSettings &given)
{
    fb::ConnectionSettings settings = given;
    // Without a database name the file goes into this object's temporary folder and disappears
    // with it.
    if (settings.database.isEmpty()) {
        m_path = m_dir.filePath(QStringLiteral("systeem.fdb"));
        settings.database = m_path;
    } else {
        m_path = settings.database;
    }
    m_database = fb::Database::Create(settings);
    CreateWindowSettingsTables(*m_database);
    fb::TransactionOptions options;
    // Each statement is committed at once, so a table made by one is there for the next.
    options.autoCommit = true;
    m_transaction = std::make_unique<fb::Transaction>(*m_database, options);
}

TestSettingsDatabase::~TestSettingsDatabase()
{
    // The transaction works on the database, so it has to end before the database is dropped.
    m_transaction.reset();
    // A database on a server is dropped through its connection.
    if (m_database && !m_database->IsEmbedded()) {
        m_database->Drop();
    }
}

// A null becomes empty text, so it leaves two separators side by side and the number of fields per
// row stays the same.
QStringList TestSettingsDatabase::Rows()
{
    QStringList rows;
    for (const QVariantList &row :
         fb::Query(*m_transaction, QStringLiteral("select GBR_CODE, FORMCLASS, COMPONENT, PROPERTY, SETTING, VOLGORDE "
                                                  "from GEBRUIKERS_INSTELLINGEN order by GBR_CODE, COMPONENT, PROPERTY"))) {
        QStringList fields;
        for (const QVariant &value : row) {
            fields.append(value.toString());
        }
        rows.append(fields.join(QLatin1Char('|')));
    }
    return rows;
}

void TestSettingsDatabase::AddUser(const QString &user)
{
    fb::Execute(*m_transaction, QStringLiteral("insert into GEBRUIKERS (GBR_CODE) values (?)"), {user});
}

// ---- The server ---------------------------------------------------------------------

namespace {

constexpr const char *kServerProgram = "/usr/sbin/firebird";
constexpr const char *kEngineRoot = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
constexpr const char *kPassword = "Instellingen-2024";

// Binds to port 0, which lets the system choose a free port, and reads the choice back with
// getsockname. The socket is closed again so that the server can take the port. Gives 0 on
// failure.
int FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

// Tries a real connection, which succeeds only once something listens on the port.
bool Listening(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

TestFirebirdServer::TestFirebirdServer()
{
    if (!QFileInfo(QString::fromLatin1(kServerProgram)).isExecutable()) {
        m_problem = QStringLiteral("%1 is not installed (package firebird3.0-server)")
                        .arg(QString::fromLatin1(kServerProgram));
        return;
    }
    const QDir root(m_root.path());
    const QString engine = QString::fromLatin1(kEngineRoot);
    // Links the installed engine's parts into the test's root, while the configuration, the
    // security database and the locks stay local. Parts that this installation lacks are passed
    // over.
    for (const char *part : {"plugins", "intl", "UDF", "lib", "firebird.msg", "plugins.conf"}) {
        const QString name = QString::fromLatin1(part);
        if (QFileInfo::exists(engine + QLatin1Char('/') + name)) {
            QFile::link(engine + QLatin1Char('/') + name, root.filePath(name));
        }
    }
    root.mkpath(QStringLiteral("lock"));
    // Chosen before the configuration is written, because the port goes into it.
    m_port = FreeLoopbackPort();
    QFile conf(root.filePath(QStringLiteral("firebird.conf")));
    if (m_port == 0 || !conf.open(QIODevice::WriteOnly)) {
        m_problem = QStringLiteral("no free port or no configuration file");
        return;
    }
    conf.write(QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %2\n")
                   .arg(m_port)
                   .arg(root.filePath(QStringLiteral("security3.fdb")))
                   .toUtf8());
    conf.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both isql and the server get this environment, so they use the same root, configuration and
    // security database.
    environment.insert(QStringLiteral("FIREBIRD"), m_root.path());
    environment.insert(QStringLiteral("FIREBIRD_LOCK"), root.filePath(QStringLiteral("lock")));
    environment.insert(QStringLiteral("FIREBIRD_TMP"), m_root.path());

    // The security database and the SYSDBA password, through the embedded
    // engine, before the server runs.
    QProcess isql;
    isql.setProcessEnvironment(environment);
    // Puts error messages in the same output that is searched below.
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA")});
    if (!isql.waitForStarted(10000)) {
        m_problem = QStringLiteral("isql-fb cannot be started");
        return;
    }
    isql.write(QStringLiteral("create database '%1';\ncreate or alter user SYSDBA password '%2' using plugin Srp;\n"
                              "commit;\nquit;\n")
                   .arg(root.filePath(QStringLiteral("security3.fdb")), QString::fromLatin1(kPassword))
                   .toUtf8());
    // Ends the script's input, so isql does not wait for more.
    isql.closeWriteChannel();
    if (!isql.waitForFinished(30000)) {
        isql.kill();
        isql.waitForFinished(2000);
        m_problem = QStringLiteral("isql-fb did not finish");
        return;
    }
    const QByteArray output = isql.readAll();
    // The output is searched too, because isql can go on after a failed statement and the exit
    // code alone need not show it.
    if (isql.exitCode() != 0 || output.contains("Statement failed")) {
        m_problem = QStringLiteral("the security database could not be made: ") + QString::fromUtf8(output);
        return;
    }
    m_server.setProcessEnvironment(environment);
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.start(QString::fromLatin1(kServerProgram), {});
    if (!m_server.waitForStarted(10000)) {
        m_problem = QStringLiteral("the Firebird server cannot be started: ") + m_server.errorString();
        return;
    }
    // At most 100 rounds of 100 ms, so about ten seconds. waitForFinished is both the pause
    // between two tries and the check that the server has not stopped.
    for (int i = 0; i < 100 && !Listening(m_port); ++i) {
        if (m_server.waitForFinished(100)) {
            m_problem = QStringLiteral("the Firebird server stopped at once: ") + QString::fromUtf8(m_server.readAll());
            return;
        }
    }
    // Reached with the server still running, or already listening; only a server that never opened
    // its port is reported.
    if (!Listening(m_port)) {
        m_problem = QStringLiteral("the Firebird server does not listen on port %1").arg(m_port);
    }
}

// Asks the server to stop with SIGTERM and kills it only after five seconds. It has to be gone
// before m_root, which is destroyed after m_server, removes the folder it works in.
TestFirebirdServer::~TestFirebirdServer()
{
    if (m_server.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(m_server.processId()), SIGTERM);
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(2000);
        }
    }
}

// Places the file in the server's root folder and uses the password that isql set for SYSDBA. Of
// use only when Problem() is empty.
fb::ConnectionSettings TestFirebirdServer::Connection(const QString &fileName) const
{
    fb::ConnectionSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = m_port;
    settings.database = QDir(m_root.path()).filePath(fileName);
    settings.password = QString::fromLatin1(kPassword);
    return settings;
}
