/*
 * Tests the path from the [SARVIK] section of an INI file to an open Firebird system database.
 * ReadSystemDbSettings parses the file and lets an environment variable override its password,
 * SystemDbConnection turns the settings into a host and path, and TdmSysteem::ConnectFromIni runs
 * the whole chain and reports failures through the interaction, which is scripted here.
 * Connections are made with the embedded engine and with a server that the fixture starts itself.
 * The other tests cover the choice of data directory at start-up and the rewriting of clear
 * passwords in INI files into protected ones. Environment variable, key file and chooser are
 * process-wide, so tests put them back when done.
 */
#include "core/system_database.h"

#include "core/scripted_interaction.h"
#include "core/security/ini_secret.h"
#include "platform/dialup/dialup.h"
#include "platform/firebird/firebird_error.h"
#include "platform/firebird/statement.h"
#include "platform/os/paths.h"
#include "testing/required_tool.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace fb = plonix::firebird;

namespace {

// The file name is fixed, so a second call with the same folder replaces the earlier file. The
// QFile destructor closes it before the caller reads it. When it cannot be opened the result is an
// empty path.
QString WriteIni(const QTemporaryDir &dir, const QString &body)
{
    const QString path = dir.filePath(QStringLiteral("logsys.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return QString();
    }
    file.write(body.toUtf8());
    return path;
}

// Sets or clears the password variable for one scope.
class PasswordVariable {
public:
    // A null pointer removes the variable; other text sets it. The old state is saved first, so
    // the destructor can restore it.
    explicit PasswordVariable(const char *value)
    {
        // Kept apart from the old value because qgetenv returns an empty array both for an unset
        // variable and for an empty one.
        m_had = qEnvironmentVariableIsSet(kSystemDatabasePasswordVariable);
        m_old = qgetenv(kSystemDatabasePasswordVariable);
        if (value == nullptr) {
            qunsetenv(kSystemDatabasePasswordVariable);
        } else {
            qputenv(kSystemDatabasePasswordVariable, value);
        }
    }
    // Also runs when an ASSERT leaves the test early, so the variable does not leak into the next
    // test.
    ~PasswordVariable()
    {
        if (m_had) {
            qputenv(kSystemDatabasePasswordVariable, m_old);
        } else {
            qunsetenv(kSystemDatabasePasswordVariable);
        }
    }

private:
    bool m_had = false;
    QByteArray m_old;
};

}  // namespace

// ---- Settings -----------------------------------------------------------------------

TEST(SystemDbSettingsTest, ProtocolServerAndDatabaseDecideCompleteness)
{
    // The lines below the section header, with the protocol and the completeness they must give.
    struct Case {
        const char *lines;
        TSystemDbProtocol protocol;
        bool complete;
    };
    // The rule behind the table: Protocol and Database must not be blank, and TCP/IP and NetBEUI
    // also need a Server. A blank or absent Protocol reads as Local and yet counts as incomplete,
    // so the protocol alone does not tell whether the settings can be used.
    const Case cases[] = {
        {"Protocol=TCP/IP\nServer=kas\nDatabase=/srv/systeem.fdb\n", TSystemDbProtocol::TcpIp, true},
        {"Protocol=NetBEUI\nServer=kas\nDatabase=/srv/systeem.fdb\n", TSystemDbProtocol::NetBEUI, true},
        // The names are compared exactly: lower case is a local connection.
        {"Protocol=tcp/ip\nServer=kas\nDatabase=systeem.fdb\n", TSystemDbProtocol::Local, true},
        {"Protocol=Local\nDatabase=systeem.fdb\n", TSystemDbProtocol::Local, true},
        {"Protocol=Local\nServer=   \nDatabase=systeem.fdb\n", TSystemDbProtocol::Local, true},
        {"Protocol=TCP/IP\nServer=\nDatabase=/srv/systeem.fdb\n", TSystemDbProtocol::TcpIp, false},
        {"Protocol=NetBEUI\nDatabase=/srv/systeem.fdb\n", TSystemDbProtocol::NetBEUI, false},
        {"Protocol=  \nServer=kas\nDatabase=systeem.fdb\n", TSystemDbProtocol::Local, false},
        {"Server=kas\nDatabase=systeem.fdb\n", TSystemDbProtocol::Local, false},
        {"Protocol=TCP/IP\nServer=kas\nDatabase=\n", TSystemDbProtocol::TcpIp, false},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        // Each turn overwrites the same file, so no keys of the previous case remain.
        const QString ini = WriteIni(dir, QStringLiteral("[SARVIK]\n") + QString::fromUtf8(c.lines));
        const TSystemDbSettings settings = ReadSystemDbSettings(ini);
        EXPECT_EQ(settings.protocol, c.protocol) << c.lines;
        EXPECT_EQ(settings.complete, c.complete) << c.lines;
    }
}

TEST(SystemDbSettingsTest, SectionAndKeysAreFoundWithoutRegardToCase)
{
    QTemporaryDir dir;
    // Mixed case in section and keys, with Windows line ends. The values must come through
    // untouched: the port stays attached to the server name and the backslashes stay in the path.
    const QString ini =
        WriteIni(dir, QStringLiteral("[Sarvik]\r\nprotocol=TCP/IP\r\nSERVER=kas/3051\r\n"
                                     "database=C:\\Plonix\\SYS.FDB\r\n"));
    const TSystemDbSettings settings = ReadSystemDbSettings(ini);
    EXPECT_TRUE(settings.complete);
    EXPECT_EQ(settings.server, QStringLiteral("kas/3051"));
    EXPECT_EQ(settings.database, QStringLiteral("C:\\Plonix\\SYS.FDB"));
}

TEST(SystemDbSettingsTest, UserDefaultsToSysdbaAndThePasswordVariableWinsOverTheFile)
{
    QTemporaryDir dir;
    const QString withPassword = WriteIni(
        dir, QStringLiteral("[SARVIK]\nProtocol=TCP/IP\nServer=kas\nDatabase=s.fdb\nPassword=uitbestand\n"));
    {
        // Set explicitly, because the machine that runs the tests may have the variable. With it
        // out of the way the file's password counts.
        PasswordVariable unset(nullptr);
        const TSystemDbSettings settings = ReadSystemDbSettings(withPassword);
        EXPECT_EQ(settings.user, QStringLiteral("SYSDBA"));
        EXPECT_EQ(settings.password, QStringLiteral("uitbestand"));
    }
    {
        // Lives in its own block, so the variable is gone again before the next part.
        PasswordVariable set("uitomgeving");
        EXPECT_EQ(ReadSystemDbSettings(withPassword).password, QStringLiteral("uitomgeving"));
    }
    // Replaces the first file, password line included. The empty password expected below rests on
    // that.
    const QString withUser =
        WriteIni(dir, QStringLiteral("[SARVIK]\nProtocol=TCP/IP\nServer=kas\nDatabase=s.fdb\nUser=plonix\n"));
    PasswordVariable unset(nullptr);
    const TSystemDbSettings settings = ReadSystemDbSettings(withUser);
    EXPECT_EQ(settings.user, QStringLiteral("plonix"));
    EXPECT_TRUE(settings.password.isEmpty());
}

TEST(SystemDbSettingsTest, ConnectionByProtocol)
{
    TSystemDbSettings settings;
    settings.user = QStringLiteral("SYSDBA");
    settings.password = QStringLiteral("geheim");
    settings.server = QStringLiteral("kas");
    // A relative path with a backslash. Locally it is resolved against the given base folder and
    // comes out with forward slashes.
    settings.database = QStringLiteral("Systeem\\sys.fdb");

    settings.protocol = TSystemDbProtocol::Local;
    fb::ConnectionSettings local = SystemDbConnection(settings, QStringLiteral("/opt/plonix"));
    // The settings do name a server, but a local connection must ignore it; an empty host is what
    // makes it local.
    EXPECT_TRUE(local.host.isEmpty());
    EXPECT_EQ(local.database, QStringLiteral("/opt/plonix/Systeem/sys.fdb"));
    EXPECT_EQ(local.password, QStringLiteral("geheim"));

    // The server's own path stays as written, drive letter and all.
    settings.database = QStringLiteral("C:\\Plonix\\SYS.FDB");
    // Both network protocols lead to the same kind of connection: the host is passed on and the
    // path is left to the server to interpret.
    for (TSystemDbProtocol protocol : {TSystemDbProtocol::TcpIp, TSystemDbProtocol::NetBEUI}) {
        settings.protocol = protocol;
        const fb::ConnectionSettings remote = SystemDbConnection(settings, QStringLiteral("/opt/plonix"));
        EXPECT_EQ(remote.host, QStringLiteral("kas"));
        EXPECT_EQ(remote.database, QStringLiteral("C:\\Plonix\\SYS.FDB"));
    }
    // The same drive-letter path is refused as soon as this machine would have to open it.
    settings.protocol = TSystemDbProtocol::Local;
    EXPECT_THROW(SystemDbConnection(settings, QStringLiteral("/opt/plonix")), plonix::os::WindowsPathError);
}

// ---- Connecting ---------------------------------------------------------------------

class SystemDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Writes the keys under the section header. As the file name is fixed, a test has one such
    // file at a time.
    QString Ini(const QString &keys) { return WriteIni(m_dir, QStringLiteral("[SARVIK]\n") + keys); }

    QTemporaryDir m_dir;
    // Declared before m_dm, so it is destroyed after it and still exists while the data module is
    // taken down.
    TInteractionScope<TScriptedInteraction> m_interaction;
    TdmSysteem m_dm;
    int m_terminations = 0;
};

TEST_F(SystemDatabaseTest, MissingOrIncompleteFileEndsTheApplication)
{
    // The hook counts the requests to end, so the test can go on after them.
    m_dm.SetTerminateHook([this] { ++m_terminations; });
    // The same name that Ini() uses further on; at this point nothing has been written yet.
    const QString missing = m_dir.filePath(QStringLiteral("logsys.ini"));
    EXPECT_EQ(m_dm.ConnectFromIni(missing), TdmSysteem::TConnectResult::FileMissing);
    const QString expected = QStringLiteral("Plonix Kweker Firebird configuratiebestand %1 is niet gevonden.");
    EXPECT_EQ(m_interaction->MessageTexts(), QStringList{expected.arg(missing)});
    EXPECT_EQ(m_terminations, 1);
    EXPECT_TRUE(m_dm.TerminateRequested());

    // Forgets the first message, so that the checks below see just the second one.
    m_interaction->Clear();
    // TCP/IP without a server: the file is present but incomplete, which has its own result and
    // message and asks to end the program as well.
    const QString incomplete = Ini(QStringLiteral("Protocol=TCP/IP\nDatabase=/srv/systeem.fdb\n"));
    EXPECT_EQ(m_dm.ConnectFromIni(incomplete), TdmSysteem::TConnectResult::Incomplete);
    ASSERT_EQ(m_interaction->ShownOf(TShownItem::What::OkBox).size(), 1u);
    EXPECT_EQ(m_interaction->ShownOf(TShownItem::What::OkBox)[0].kind, 2);
    EXPECT_EQ(m_interaction->MessageTexts(), QStringList{QStringLiteral("logsys.ini is onvolledig!")});
    EXPECT_EQ(m_terminations, 2);
    EXPECT_FALSE(m_dm.Connected());
}

TEST_F(SystemDatabaseTest, EmbeddedDatabaseIsCreatedThenOpenedAgain)
{
    // Notes for each notification whether both pointers were given: true for a new connection,
    // false for one that has ended.
    std::vector<bool> told;
    m_dm.SetConnectionListener(
        [&](fb::Database *db, fb::Transaction *tr) { told.push_back(db != nullptr && tr != nullptr); });
    // The database name is relative and is expected beside the INI file, not in the working
    // directory.
    const QString ini = Ini(QStringLiteral("Protocol=Local\nDatabase=Systeem.fdb\n"));
    ASSERT_EQ(m_dm.ConnectFromIni(ini), TdmSysteem::TConnectResult::Connected)
        << m_interaction->MessageTexts().join(u'|').toStdString();
    EXPECT_TRUE(m_interaction->MessageTexts().isEmpty());
    EXPECT_TRUE(m_dm.DatabaseCreated());
    EXPECT_TRUE(m_dm.dbSysteem()->IsEmbedded());
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("Systeem.fdb"))));

    // The transaction commits each change as it runs.
    fb::Execute(*m_dm.taSysteem(), QStringLiteral("create table instellingen (naam varchar(30))"));
    fb::Execute(*m_dm.taSysteem(), QStringLiteral("insert into instellingen values (?)"), {QStringLiteral("venster")});

    // Connecting again disconnects first and finds the database made before.
    ASSERT_EQ(m_dm.ConnectFromIni(ini), TdmSysteem::TConnectResult::Connected);
    // The flag describes the latest connection, so it must drop back to false when the existing
    // file is opened.
    EXPECT_FALSE(m_dm.DatabaseCreated());
    EXPECT_EQ(fb::QueryValue(*m_dm.taSysteem(), QStringLiteral("select naam from instellingen")).toString(),
              QStringLiteral("venster"));
    m_dm.Disconnect();
    EXPECT_FALSE(m_dm.Connected());
    // In order: the first connect, the disconnect with which the second connect starts, the second
    // connect itself, and the closing Disconnect.
    EXPECT_EQ(told, (std::vector<bool>{true, false, true, false}));
    EXPECT_FALSE(m_dm.TerminateRequested());
}

TEST_F(SystemDatabaseTest, FailedConnectionIsReportedAndTheProgramGoesOn)
{
    // The hook is set to prove that it is not called. A missing or incomplete file ends the
    // program, but a database that cannot be reached does not.
    m_dm.SetTerminateHook([this] { ++m_terminations; });
    const QString prefix = QStringLiteral("Er kan geen verbinding met de systeemdatabase gemaakt worden: ");
    struct Case {
        const char *keys;
        const char *reasonPart;
    };
    // Three kinds of failure: a path this system cannot use, a folder that does not exist, and a
    // server that does not answer. The second field must appear in the message, so that the user
    // can see what is wrong.
    const Case cases[] = {
        // A drive-letter path copied from Windows: a clear word, no folder "C:".
        {"Protocol=Local\nDatabase=C:\\Plonix\\SYSTEEM.FDB\n", "Windows-pad"},
        {"Protocol=Local\nDatabase=geen/map/systeem.fdb\n", "geen/map/systeem.fdb"},
        // Nothing listens on port 1 of this machine.
        {"Protocol=TCP/IP\nServer=127.0.0.1/1\nDatabase=/tmp/systeem.fdb\n", "127.0.0.1"},
    };
    for (const Case &c : cases) {
        m_interaction->Clear();
        // A steady clock, because changes to the system time must not disturb the measurement. The
        // limit of 20 seconds catches a connection attempt that hangs.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(m_dm.ConnectFromIni(Ini(QString::fromUtf8(c.keys))), TdmSysteem::TConnectResult::ConnectFailed)
            << c.keys;
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 20.0);
        const QStringList texts = m_interaction->MessageTexts();
        ASSERT_EQ(texts.size(), 1) << c.keys;
        EXPECT_TRUE(texts[0].startsWith(prefix)) << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains(QString::fromUtf8(c.reasonPart))) << texts[0].toStdString();
        EXPECT_FALSE(m_dm.Connected());
        // After a failure no half-open objects may remain: callers see null for both the database
        // and the transaction.
        EXPECT_EQ(m_dm.dbSysteem(), nullptr);
        EXPECT_EQ(m_dm.taSysteem(), nullptr);
    }
    EXPECT_EQ(m_terminations, 0);
}

// ---- A Firebird server of the test's own ----------------------------------------

namespace {

constexpr const char *kServerProgram = "/usr/sbin/firebird";
// The engine's installed parts are linked from here into the private root folder. The path is
// specific to 64-bit x86 and to Firebird 3.0.
constexpr const char *kEngineRoot = "/usr/lib/x86_64-linux-gnu/firebird/3.0";

// Lets the kernel pick a free port by binding to port 0 and then asks which one it became. The
// socket is closed again, so the server can bind to that port itself. Returns 0 when a step fails.
int FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return 0;
    }
    // The braces set the fields to zero, and so the port too; port 0 is the request for a free
    // one.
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

// Tries a real connection and closes it at once. A refused connection or a failed socket both
// count as not listening.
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

// The server runs from a root folder of its own (its firebird.conf, its
// security database, its lock folder, a free port on 127.0.0.1), so the
// machine's Firebird installation is neither used nor changed.
class FirebirdServerTest : public SystemDatabaseTest {
protected:
    // Goes between single quotes in the SQL script of SetUp, so it must not contain a quote. The
    // tests pass it through the password variable.
    static constexpr const char *kPassword = "Kweker-2024";

    // The order matters: root folder with links, configuration, security database, and then the
    // server, which finds the others through its environment when it starts.
    void SetUp() override
    {
        SystemDatabaseTest::SetUp();
        PLONIX_REQUIRE_TOOL(QFileInfo(QString::fromLatin1(kServerProgram)).isExecutable(),
                            QString::fromLatin1(kServerProgram) + QStringLiteral(" (package firebird3.0-server)"));
        ASSERT_TRUE(m_root.isValid());
        const QDir root(m_root.path());
        const QString engine = QString::fromLatin1(kEngineRoot);
        // Links rather than copies. The private firebird.conf stands beside them, so the engine
        // can use the installed parts with its own configuration.
        for (const char *part : {"plugins", "intl", "UDF", "lib", "firebird.msg", "plugins.conf"}) {
            const QString name = QString::fromLatin1(part);
            // A part that this installation lacks is skipped, as a link to it would point nowhere.
            if (QFileInfo::exists(engine + QLatin1Char('/') + name)) {
                QFile::link(engine + QLatin1Char('/') + name, root.filePath(name));
            }
        }
        ASSERT_TRUE(root.mkpath(QStringLiteral("lock")));
        m_port = FreeLoopbackPort();
        ASSERT_GT(m_port, 0);
        QFile conf(root.filePath(QStringLiteral("firebird.conf")));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        // Port, address and security database are set here; binding to loopback keeps the server
        // out of reach of other machines.
        conf.write(QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %2\n")
                       .arg(m_port)
                       .arg(root.filePath(QStringLiteral("security3.fdb")))
                       .toUtf8());
        conf.close();

        // isql and the server get the same environment. FIREBIRD points both to the private root,
        // so the user that isql creates is the one the server knows.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("FIREBIRD"), m_root.path());
        environment.insert(QStringLiteral("FIREBIRD_LOCK"), root.filePath(QStringLiteral("lock")));
        environment.insert(QStringLiteral("FIREBIRD_TMP"), m_root.path());

        // The security database and the SYSDBA password, through the embedded
        // engine, before the server runs.
        QProcess isql;
        isql.setProcessEnvironment(environment);
        // Errors then arrive in the same output that is searched further on.
        isql.setProcessChannelMode(QProcess::MergedChannels);
        isql.start(QStringLiteral("isql-fb"),
                   {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA")});
        PLONIX_REQUIRE_TOOL(isql.waitForStarted(10000), "isql-fb (firebird3.0-utils) cannot be started");
        // The statements go in through standard input. The first makes the security database and
        // the second gives SYSDBA its password in the Srp plugin; after the commit the server can
        // find both.
        isql.write(QStringLiteral("create database '%1';\ncreate or alter user SYSDBA password '%2' using plugin Srp;\n"
                                  "commit;\nquit;\n")
                       .arg(root.filePath(QStringLiteral("security3.fdb")), QString::fromLatin1(kPassword))
                       .toUtf8());
        // Marks the end of the input, so isql does not stay waiting for more.
        isql.closeWriteChannel();
        // After 30 seconds the process is killed and waited for, so that it does not outlive the
        // test.
        if (!isql.waitForFinished(30000)) {
            isql.kill();
            isql.waitForFinished(2000);
            PLONIX_REQUIRE_TOOL(false, "isql-fb (firebird3.0-utils) did not finish");
        }
        const QByteArray isqlOutput = isql.readAll();
        // The exit code is not taken as proof on its own: the output must also be free of failed
        // statements.
        PLONIX_REQUIRE_TOOL(isql.exitCode() == 0 && !isqlOutput.contains("Statement failed"),
                            "isql-fb (firebird3.0-utils) could not make the security database: "
                                + isqlOutput.toStdString());

        m_server.setProcessEnvironment(environment);
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(QString::fromLatin1(kServerProgram), {});
        PLONIX_REQUIRE_TOOL(m_server.waitForStarted(10000),
                            QStringLiteral("the Firebird server cannot be started: ") + m_server.errorString());
        // Up to 100 rounds of at most 100 ms of waiting, about ten seconds. waitForFinished serves
        // as the pause and at the same time notices a server that has already stopped, whose
        // output then goes into the report.
        for (int i = 0; i < 100 && !Listening(m_port); ++i) {
            if (m_server.waitForFinished(100)) {
                PLONIX_REQUIRE_TOOL(false, "the Firebird server stopped at once: " + m_server.readAll().toStdString());
            }
        }
        // The loop can also end because its rounds are used up, so the port is tried once more
        // before the tests rely on it.
        PLONIX_REQUIRE_TOOL(Listening(m_port),
                            QStringLiteral("the Firebird server does not listen on port %1").arg(m_port));
    }

    void TearDown() override
    {
        // Closes the connection while the server still runs; stopping the server first would leave
        // the client with a broken one.
        m_dm.Disconnect();
        // Needed because processId() is 0 for a process that is not running, and kill with 0
        // signals the whole process group, the test program included. The stopped-server test
        // arrives here in that state.
        if (m_server.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(m_server.processId()), SIGTERM);
            // SIGTERM gives the server five seconds to shut down in order; after that it is
            // killed.
            if (!m_server.waitForFinished(5000)) {
                m_server.kill();
                m_server.waitForFinished(2000);
            }
        }
    }

    // The server name carries the port, as in "host/port". The database file lies in the private
    // root, and no password is written, so it must come from the variable.
    QString ServerIni(const QString &serverName)
    {
        return Ini(QStringLiteral("Protocol=TCP/IP\nServer=%1\nDatabase=%2\n")
                       .arg(serverName, QDir(m_root.path()).filePath(QStringLiteral("systeem.fdb"))));
    }

    // Declared before m_server, so the process object is destroyed before its folder is removed.
    QTemporaryDir m_root;
    QProcess m_server;
    int m_port = 0;
};

TEST_F(FirebirdServerTest, ServerDatabaseIsCreatedAndOpenedWithThePassword)
{
    // Stays in scope for both connections below, as the INI file holds no password.
    PasswordVariable password(kPassword);
    const QString ini = ServerIni(QStringLiteral("127.0.0.1/%1").arg(m_port));
    ASSERT_EQ(m_dm.ConnectFromIni(ini), TdmSysteem::TConnectResult::Connected)
        << m_interaction->MessageTexts().join(u'|').toStdString();
    EXPECT_TRUE(m_dm.DatabaseCreated());
    EXPECT_FALSE(m_dm.dbSysteem()->IsEmbedded());
    // The row written here must still be there after the second connect, which shows that the
    // existing database was opened and not made anew.
    fb::Execute(*m_dm.taSysteem(), QStringLiteral("create table proef (nr integer)"));
    fb::Execute(*m_dm.taSysteem(), QStringLiteral("insert into proef values (?)"), {5});

    ASSERT_EQ(m_dm.ConnectFromIni(ini), TdmSysteem::TConnectResult::Connected);
    EXPECT_FALSE(m_dm.DatabaseCreated());
    EXPECT_EQ(fb::QueryValue(*m_dm.taSysteem(), QStringLiteral("select nr from proef")).toInt(), 5);
    EXPECT_TRUE(m_interaction->MessageTexts().isEmpty());
}

TEST_F(FirebirdServerTest, WrongPasswordGivesTheMessageAndNoPasswordInIt)
{
    PasswordVariable password("verkeerd-wachtwoord");
    EXPECT_EQ(m_dm.ConnectFromIni(ServerIni(QStringLiteral("127.0.0.1/%1").arg(m_port))),
              TdmSysteem::TConnectResult::ConnectFailed);
    const QStringList texts = m_interaction->MessageTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Er kan geen verbinding met de systeemdatabase gemaakt worden: ")));
    // The reason from Firebird must reach the user, but the password that was tried must not.
    EXPECT_TRUE(texts[0].contains(QLatin1String("password"))) << texts[0].toStdString();
    EXPECT_FALSE(texts[0].contains(QLatin1String("verkeerd-wachtwoord")));
    EXPECT_FALSE(m_dm.Connected());
    // A refused login must not be taken for a missing database, which would lead to an attempt to
    // create one.
    EXPECT_FALSE(QFileInfo::exists(QDir(m_root.path()).filePath(QStringLiteral("systeem.fdb"))));

    // The layer tells a refused login apart from the rest.
    fb::ConnectionSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    // At this level the port is a field of its own and not part of the host name.
    settings.port = m_port;
    settings.database = QDir(m_root.path()).filePath(QStringLiteral("systeem.fdb"));
    settings.password = QStringLiteral("verkeerd-wachtwoord");
    try {
        fb::Database::AttachOrCreate(settings);
        // Reached when no exception came, which would mean that the login was accepted.
        FAIL() << "a wrong password was accepted";
    } catch (const fb::FirebirdError &error) {
        EXPECT_TRUE(error.IsLoginFailure()) << error.Text().toStdString();
        // AttachOrCreate needs this distinction: a missing database is a reason to create one, a
        // refused login is not.
        EXPECT_FALSE(error.IsMissingDatabase());
    }
}

TEST_F(FirebirdServerTest, StoppedServerGivesTheMessage)
{
    // A server that takes its time to shut down on a busy machine is killed:
    // the test is about a server that is gone, not about how it went.
    ::kill(static_cast<pid_t>(m_server.processId()), SIGTERM);
    if (!m_server.waitForFinished(10000)) {
        m_server.kill();
        // The test makes sense only with the server gone, so it stops here if even the kill does
        // not end the process.
        ASSERT_TRUE(m_server.waitForFinished(10000));
    }
    // The right password, so that the failure can be laid to the absent server.
    PasswordVariable password(kPassword);
    EXPECT_EQ(m_dm.ConnectFromIni(ServerIni(QStringLiteral("127.0.0.1/%1").arg(m_port))),
              TdmSysteem::TConnectResult::ConnectFailed);
    const QStringList texts = m_interaction->MessageTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Er kan geen verbinding met de systeemdatabase gemaakt worden: ")));
    EXPECT_TRUE(texts[0].contains(QLatin1String("127.0.0.1"))) << texts[0].toStdString();
}

// ---- Choice of data directory -------------------------------------------------------

TEST(SelectDatabaseTest, ListSelectsTheCurrentDataDirectory)
{
    TdlgSelectDatabase dialog;
    // The current directory differs from the second entry in case and must still be found.
    // Selected() then gives the spelling of the list, not the one passed in.
    dialog.SetDatabases({QStringLiteral("/data/Kas1/"), QStringLiteral("/data/Kas2/")}, QStringLiteral("/DATA/kas2/"));
    EXPECT_EQ(dialog.Items().size(), 2);
    EXPECT_EQ(dialog.ItemIndex(), 1);
    EXPECT_EQ(dialog.Selected(), QStringLiteral("/data/Kas2/"));

    // A current directory outside the list selects nothing: index -1 and an empty choice, rather
    // than the first entry.
    dialog.SetDatabases({QStringLiteral("/data/Kas1/")}, QStringLiteral("/data/Elders/"));
    EXPECT_EQ(dialog.ItemIndex(), -1);
    EXPECT_TRUE(dialog.Selected().isEmpty());
    // The list has one entry, so 5 is out of range and becomes -1 instead of being kept.
    dialog.SetItemIndex(5);
    EXPECT_EQ(dialog.ItemIndex(), -1);
}

TEST(SelectDatabaseTest, ChoiceAtStartUp)
{
    const QStringList two{QStringLiteral("/data/Kas1/"), QStringLiteral("/data/Kas2/")};
    const QString current = QStringLiteral("/data/Kas1/");
    int shown = 0;
    // The chooser plays the user: it receives the dialog, may move the selection and returns how
    // the dialog was closed. The last field is how often the dialog must appear.
    struct Case {
        const char *name;
        QStringList configured;
        std::function<TdlgSelectDatabase::TModalResult(TdlgSelectDatabase &)> chooser;
        QString expected;
        int shows;
    };
    using R = TdlgSelectDatabase::TModalResult;
    // A new directory results from Ok with a selection or from a double click. Cancel discards a
    // moved selection, Ok with nothing selected keeps the current directory, and with one
    // directory or no chooser there is nothing to ask.
    const Case cases[] = {
        {"ok on the second", two, [](TdlgSelectDatabase &d) { d.SetItemIndex(1); return R::Ok; }, two[1], 1},
        {"double click", two, [](TdlgSelectDatabase &d) { return d.lbDatabasesDblClick(1); }, two[1], 1},
        {"cancel", two, [](TdlgSelectDatabase &d) { d.SetItemIndex(1); return R::Cancel; }, current, 1},
        {"ok without a selection", two, [](TdlgSelectDatabase &d) { d.SetItemIndex(-1); return R::Ok; }, current, 1},
        {"one directory: no dialog", {current}, [](TdlgSelectDatabase &) { return R::Ok; }, current, 0},
        {"no chooser", two, nullptr, current, 0},
    };
    for (const Case &c : cases) {
        shown = 0;
        // An empty chooser is passed on as null and not wrapped, because calling an empty
        // std::function inside the lambda would throw.
        if (c.chooser) {
            // The lambda refers to shown and to the current case, so it must not stay installed
            // after them. The next turn replaces it, and the reset after the loop removes the last
            // one.
            SetDatabaseChooser([&](TdlgSelectDatabase &dialog) {
                ++shown;
                EXPECT_EQ(dialog.Items(), c.configured);
                // The current directory is the first of the two, so index 0 is the starting point
                // before the chooser moves it.
                EXPECT_EQ(dialog.ItemIndex(), 0) << "the current one is selected";
                return c.chooser(dialog);
            });
        } else {
            SetDatabaseChooser(nullptr);
        }
        EXPECT_EQ(ChooseDataDirectory(c.configured, current), c.expected) << c.name;
        EXPECT_EQ(shown, c.shows) << c.name;
    }
    SetDatabaseChooser(nullptr);
}

namespace {

// The system database's password stood in clear in its INI file, while the
// mail programs kept theirs protected.
TEST(SystemDbSettingsTest, APasswordInClearIsStoredProtectedInItsPlaceAndStillRead)
{
    QTemporaryDir dir;
    // A key file in the temporary folder keeps the test away from the real one. The empty name at
    // the end lifts this again.
    plonix::security::SetSuiteSecretKeyFile(dir.filePath(QStringLiteral("keys/plonix.key")));
    // A password in the environment would win over the file and hide what happens to the file's
    // own.
    PasswordVariable none(nullptr);
    // The password line stands in the middle, with a comment line above it and Windows line ends,
    // so the checks below can show that the text around it stays byte for byte the same.
    const QString ini = WriteIni(dir, QStringLiteral("; eigen regel\r\n[SARVIK]\r\nProtocol=TCP/IP\r\nServer=kas\r\n"
                                                     "Password=sys-geheim-61\r\nDatabase=/srv/systeem.fdb\r\n"));
    // This read has a side effect: it returns the clear password and replaces it in the file by
    // its protected form.
    EXPECT_EQ(ReadSystemDbSettings(ini).password, QStringLiteral("sys-geheim-61"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Raw bytes, because reading through the settings would give the password back in clear and
    // would not show what is stored.
    const QByteArray bytes = file.readAll();
    file.close();
    EXPECT_FALSE(bytes.contains("sys-geheim-61")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("Password=ENC1:")) << bytes.constData();
    EXPECT_TRUE(bytes.startsWith("; eigen regel\r\n[SARVIK]\r\nProtocol=TCP/IP\r\nServer=kas\r\n")) << "the rest as it was";
    EXPECT_TRUE(bytes.endsWith("\r\nDatabase=/srv/systeem.fdb\r\n"));
    // The second read starts from the protected form and must arrive at the same password.
    EXPECT_EQ(ReadSystemDbSettings(ini).password, QStringLiteral("sys-geheim-61")) << "read back protected";
    plonix::security::SetSuiteSecretKeyFile(QString());
}

// The dial-up phone book held its passwords in clear as well.
TEST(SystemDbSettingsTest, ThePhoneBooksPasswordsAreProtectedInTheirPlaceAndStillRead)
{
    QTemporaryDir dir;
    plonix::security::SetSuiteSecretKeyFile(dir.filePath(QStringLiteral("keys/plonix.key")));
    // Comes before the phone book is read, and even before it exists: it arranges the protection
    // that ReadPhoneBook then applies.
    plonix::security::ProtectPhoneBookPasswords();
    const QString book = dir.filePath(QStringLiteral("dialup.ini"));
    {
        // The block closes the file, so its content is on disk before ReadPhoneBook opens it.
        QFile file(book);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Inbellen]\nConnect=/bin/true\nPassword=bel-geheim-81\n[Netwerk]\n");
    }
    // The first round starts from the clear password and the second from the protected one that
    // the first left behind. Both must give the same password and leave no clear text.
    for (int round = 0; round < 2; ++round) {
        const auto entries = plonix::dialup::ReadPhoneBook(book);
        ASSERT_TRUE(entries.has_value());
        // The second entry has no keys at all and still counts as an entry.
        ASSERT_EQ(entries->size(), 2);
        EXPECT_EQ(entries->at(0).password, QStringLiteral("bel-geheim-81")) << round;
        QFile file(book);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains("bel-geheim-81")) << bytes.constData();
        EXPECT_TRUE(bytes.contains("Password=ENC1:")) << bytes.constData();
        EXPECT_TRUE(bytes.startsWith("[Inbellen]\nConnect=/bin/true\n"));
    }
    // Removes the protection from the phone book code again, so later tests in this process read
    // it without.
    plonix::dialup::SetPhoneBookSecrets({});
    plonix::security::SetSuiteSecretKeyFile(QString());
}

}  // namespace
