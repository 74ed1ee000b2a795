/*
 * Checks how the program starts: how the [DB] section of the INI file becomes a connection, what
 * the data module reports when something is missing, and how the built program ends as a process
 * of its own. Some tests call the start-up code inside the test process; others run a copy of the
 * executable and judge it by exit code, output and log. Both kinds work in the fixture's folder,
 * and a test that has other code open the fixture's database calls Release() before that. The last
 * test reads the raw file of a server database to look for passwords.
 */
#include "apps/plonixedi/data_module.h"
#include "apps/plonixedi/settings_tables.h"
#include "apps/plonixedi/start_up.h"
#include "apps/plonixedi/tests/plonixedi_test_support.h"
#include "core/interaction.h"
#include "core/security/stored_secret.h"
#include "dataforms/tests/support/firebird_fixture.h"
#include "platform/os/locks.h"
#include "platform/os/system_info.h"
#include "testing/program_copy.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <gtest/gtest.h>

using namespace plonix::edimail;
using namespace plonix::edimail::testing;

namespace {

// What a finished child process left behind. The -1 stays when the program did not end in time,
// and is also given for a crash, so a test comparing with a real exit code fails in both cases.
struct ProgramRun {
    int exitCode = -1;
    QString output;
};

class StartUpTest : public SettingsDatabaseFixture {
protected:
    // The copy is made on first use and its path kept, so that each run within one test finds the
    // INI file, database and log lying beside the same executable. An empty path means there is no
    // program to copy, which the tests assert on before they use the folder.
    QString Program()
    {
        if (m_program.isEmpty())
            m_program = plonix::testing::ProgramCopy(QStringLiteral("PlonixEDI"), Path(QStringLiteral("bin")));
        return m_program;
    }
    // Runs the program to its end and blocks for at most 60 seconds. The platform plugin is set to
    // minimal and DISPLAY is taken out, so the run depends on no screen of the machine.
    ProgramRun Run(const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal"));
        environment.remove(QStringLiteral("DISPLAY"));
        process.setProcessEnvironment(environment);
        // Both channels go into one text, so a test can look for a reason without knowing whether
        // it went to stdout or stderr.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(Program(), arguments);
        ProgramRun run;
        // On a timeout the result keeps -1 and an empty output; the QProcess destructor then kills
        // the program that is still running.
        if (!process.waitForFinished(60000))
            return run;
        // exitCode() means something only after a normal exit; a crash is turned into -1.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.output = QString::fromLocal8Bit(process.readAll());
        return run;
    }
    void WriteIni(const QByteArray &text)
    {
        ASSERT_TRUE(WriteFile(Path(QStringLiteral("cfg/PlonixEDI.ini")), text));
    }
    // Reads the file again on each call, so the result belongs to the last WriteIni(). Both paths
    // lie in cfg, the folder in which the cases below place PlonixEDI.gdb.
    TDbConfig Config() { return ReadDbConfig(Path(QStringLiteral("cfg/PlonixEDI.ini")), Path(QStringLiteral("cfg/PlonixEDI"))); }

    QString m_program;
};

TEST_F(StartUpTest, TheDbSectionChoosesEmbeddedOrServerAndNeverABuiltInUser)
{
    // One INI text with the outcome expected of it; gdbBeside says whether a PlonixEDI.gdb lies in
    // cfg while it is read.
    struct Case {
        const char *label;
        QByteArray ini;
        bool gdbBeside;
        bool complete;
        const char *host;
    };
    // The spelling of the protocol decides: "tcp/ip" with a relative file name is complete with an
    // empty host, while "TCP/IP" needs both a server and a user. The two cases without Database
    // differ only in the file lying beside, which is enough to make the first of them complete.
    const Case cases[] = {
        {"lower-case tcp/ip is a local file, no server needed", "[DB]\r\nProtocol=tcp/ip\r\nDatabase=x.gdb\r\n", false,
         true, ""},
        {"TCP/IP without server", "[DB]\r\nProtocol=TCP/IP\r\nDatabase=/srv/x.gdb\r\nUser=edi\r\n", false, false, ""},
        {"TCP/IP without user", "[DB]\r\nProtocol=TCP/IP\r\nServer=kas\r\nDatabase=/srv/x.gdb\r\n", false, false,
         "kas"},
        {"TCP/IP complete", "[DB]\r\nProtocol=TCP/IP\r\nServer=kas\r\nDatabase=/srv/x.gdb\r\nUser=edi\r\n", false,
         true, "kas"},
        {"no Database, PlonixEDI.gdb beside", "[DB]\r\nProtocol=Local\r\n", true, true, ""},
        {"no Database and no file", "[DB]\r\nProtocol=Local\r\n", false, false, ""},
        {"no Protocol", "[DB]\r\nDatabase=x.gdb\r\n", false, false, ""},
    };
    for (const Case &c : cases) {
        // The file of the previous case has to go: otherwise "no Database and no file" would find
        // the one written for the case before it.
        QFile::remove(Path(QStringLiteral("cfg/PlonixEDI.gdb")));
        if (c.gdbBeside) {
            // One letter is no database, yet the case must be complete: reading the configuration
            // looks for the file and does not open it.
            ASSERT_TRUE(WriteFile(Path(QStringLiteral("cfg/PlonixEDI.gdb")), "x"));
        }
        WriteIni(c.ini);
        const TDbConfig config = Config();
        EXPECT_EQ(config.complete, c.complete) << c.label;
        // The host is checked for incomplete cases too: "TCP/IP without user" still gives "kas".
        EXPECT_EQ(config.connection.host, QString::fromLatin1(c.host)) << c.label;
        // Without a User line the name comes from the operating system. For "TCP/IP without user"
        // that name is filled in as well and the configuration is still incomplete, so a server
        // login needs its user in the INI file.
        if (!c.ini.contains("User=")) {
            EXPECT_EQ(config.connection.user, plonix::os::UserName()) << c.label;
            EXPECT_NE(config.connection.user, QStringLiteral("SYSDBA")) << c.label;
        }
    }
    // A path with a drive letter makes the configuration incomplete, with a text of its own in
    // pathError, instead of passing for a file name to be looked up later.
    WriteIni("[DB]\r\nProtocol=Local\r\nDatabase=C:\\Plonix\\PlonixEDI.gdb\r\n");
    EXPECT_FALSE(Config().complete);
    EXPECT_TRUE(Config().pathError.contains(QStringLiteral("Windows-pad")));
}

TEST_F(StartUpTest, TheDataModuleConnectsAndReportsWhatIsMissing)
{
    // The fixture lets go of the settings database before the data module attaches to the same
    // file.
    Release();
    WriteIni("[DB]\r\nProtocol=Local\r\nDatabase=" + Path(QStringLiteral("PlonixEDI.gdb")).toUtf8() + "\r\n");
    TdmMain dmMain;
    ASSERT_EQ(dmMain.DataModuleCreate(Path(QStringLiteral("cfg/PlonixEDI.ini")), Path(QStringLiteral("cfg/PlonixEDI"))),
              TdmMain::TResult::Connected)
        << dmMain.ErrorText().toStdString();
    // Reading a row shows that the connection serves queries, which the Connected result alone
    // does not.
    EXPECT_EQ(dmMain.qrySchedule2().SCH_CODE, QStringLiteral("SCHEDULE2"));

    // One object goes through three failures in a row, so each call has to replace the result and
    // the text of the call before.
    TdmMain missing;
    EXPECT_EQ(missing.DataModuleCreate(Path(QStringLiteral("elders/PlonixEDI.ini")), Path(QStringLiteral("elders/PlonixEDI"))),
              TdmMain::TResult::IniMissing);
    EXPECT_EQ(missing.ErrorText(), QStringLiteral("PlonixEDI.ini niet gevonden!"));
    WriteIni("[DB]\r\nProtocol=\r\n");
    EXPECT_EQ(missing.DataModuleCreate(Path(QStringLiteral("cfg/PlonixEDI.ini")), Path(QStringLiteral("cfg/PlonixEDI"))),
              TdmMain::TResult::Incomplete);
    EXPECT_EQ(missing.ErrorText(), QStringLiteral("PlonixEDI.ini is onvolledig!"));
    // This INI file is complete, so the check of the settings passes and the failure comes from
    // the connection itself.
    WriteIni("[DB]\r\nProtocol=Local\r\nDatabase=" + Path(QStringLiteral("weg.gdb")).toUtf8() + "\r\n");
    EXPECT_EQ(missing.DataModuleCreate(Path(QStringLiteral("cfg/PlonixEDI.ini")), Path(QStringLiteral("cfg/PlonixEDI"))),
              TdmMain::TResult::ConnectFailed);
    EXPECT_TRUE(missing.ErrorText().contains(QStringLiteral("bestaat niet"))) << missing.ErrorText().toStdString();
}

// The program used to log in as a built-in "SYSDBA"; the user and its
// password now come from the settings, the password in its protected form.
TEST_F(StartUpTest, AServerConnectionTakesTheUserAndTheProtectedPasswordFromTheSettings)
{
    TestFirebirdServer server;
    PLONIX_REQUIRE_TOOL(server.Problem().isEmpty(), "firebird3.0-server: " + server.Problem());
    const plonix::firebird::ConnectionSettings connection = server.Connection(QStringLiteral("plonixedi.fdb"));
    CreateSettingsDatabase(connection);
    // The password is encrypted with the key of SettingsSecretKeyFile(). The data module can log
    // in only if it turns this text back into the server's password, so Connected below proves the
    // whole way.
    const QString stored = plonix::security::EncryptStoredSecret(connection.password, SettingsSecretKeyFile());
    const QByteArray common = "[DB]\r\nProtocol=TCP/IP\r\nServer=127.0.0.1/" + QByteArray::number(connection.port) +
                              "\r\nDatabase=" + connection.database.toUtf8() + "\r\n";
    WriteIni(common + "User=" + connection.user.toUtf8() + "\r\nPassword=" + stored.toUtf8() + "\r\n");
    TdmMain dmMain;
    ASSERT_EQ(dmMain.DataModuleCreate(Path(QStringLiteral("cfg/PlonixEDI.ini")), Path(QStringLiteral("cfg/PlonixEDI"))),
              TdmMain::TResult::Connected)
        << dmMain.ErrorText().toStdString();
    EXPECT_EQ(dmMain.qrySchedule1().SCH_CODE, QStringLiteral("SCHEDULE1"));

    TdmMain refused;
    WriteIni(common + "User=" + connection.user.toUtf8() + "\r\nPassword=fout\r\n");
    EXPECT_EQ(refused.DataModuleCreate(Path(QStringLiteral("cfg/PlonixEDI.ini")), Path(QStringLiteral("cfg/PlonixEDI"))),
              TdmMain::TResult::ConnectFailed);
    // The error text is there to be shown, so it must not repeat the password from the INI file.
    EXPECT_FALSE(refused.ErrorText().contains(QStringLiteral("fout")));
    WriteIni(common);
    EXPECT_EQ(refused.DataModuleCreate(Path(QStringLiteral("cfg/PlonixEDI.ini")), Path(QStringLiteral("cfg/PlonixEDI"))),
              TdmMain::TResult::Incomplete)
        << "no user, no login";
}

TEST_F(StartUpTest, ParametersGiveBackgroundAndTheLastAccountCode)
{
    // Of the plain words the last one counts, so ACC1 replaces acc0. /MEMCHECK comes later still
    // but is not taken for an account code, and /background works in lower case too.
    const TStartOptions options =
        ParseStartOptions({QStringLiteral("acc0"), QStringLiteral("/background"), QStringLiteral("ACC1"),
                           QStringLiteral("/MEMCHECK")});
    EXPECT_TRUE(options.background);
    EXPECT_EQ(options.accountCode, QStringLiteral("ACC1"));
    EXPECT_TRUE(ParseStartOptions({QStringLiteral("--create-settings")}).createSettings);
}

// A second copy used to find out only by failing to open the database file,
// and then ended silently with success; now the mutex decides for every run,
// and the reason is said.
TEST_F(StartUpTest, ASecondCopyEndsWithItsReasonAndANonZeroExit)
{
    ASSERT_FALSE(Program().isEmpty()) << "PlonixEDI is not built";
    Release();
    ASSERT_TRUE(WriteFile(QFileInfo(Program()).path() + QStringLiteral("/PlonixEDI.ini"),
                          "[DB]\r\nProtocol=Local\r\nDatabase=" + m_settings.database.toUtf8() + "\r\n"));
    {
        // The test plays the first copy by holding the semaphore, whose single place is then
        // taken. The name must be the one the program uses, otherwise the run below would start as
        // usual.
        plonix::os::NamedSemaphore running(QStringLiteral("Global\\PlonixEDI"), 1);
        ASSERT_TRUE(running.Acquire(0)) << running.ErrorText().toStdString();
        const ProgramRun second = Run({QStringLiteral("/BACKGROUND")});
        EXPECT_EQ(second.exitCode, kExitAlreadyRunning) << second.output.toStdString();
        EXPECT_TRUE(second.output.contains(QStringLiteral("draait al"))) << second.output.toStdString();
    }
    // The same command succeeds once the block has released the semaphore, so the refusal came
    // from that and not from the settings.
    const ProgramRun alone = Run({QStringLiteral("/BACKGROUND")});
    EXPECT_EQ(alone.exitCode, kExitOk) << alone.output.toStdString();
}

TEST_F(StartUpTest, TheCreateSwitchMakesAnEmptySettingsDatabaseOnceAndAMissingIniFails)
{
    ASSERT_FALSE(Program().isEmpty()) << "PlonixEDI is not built";
    // The fresh copy has no INI file beside it, so this run must come before the one that creates
    // the settings.
    const ProgramRun withoutIni = Run({QStringLiteral("/BACKGROUND")});
    EXPECT_EQ(withoutIni.exitCode, kExitStartFailed);
    EXPECT_TRUE(withoutIni.output.contains(QStringLiteral("PlonixEDI.ini niet gevonden!"))) << withoutIni.output.toStdString();

    const ProgramRun created = Run({QStringLiteral("--create-settings")});
    ASSERT_EQ(created.exitCode, kExitOk) << created.output.toStdString();
    const QString database = QFileInfo(Program()).path() + QStringLiteral("/PlonixEDI.gdb");
    EXPECT_TRUE(QFileInfo::exists(database));
    EXPECT_EQ(Run({QStringLiteral("--create-settings")}).exitCode, kExitStartFailed) << "an existing database stays";
    // No INI file was written by the test itself: a successful run here means that the switch left
    // both a database and an INI file that leads to it.
    const ProgramRun background = Run({QStringLiteral("/BACKGROUND")});
    EXPECT_EQ(background.exitCode, kExitOk) << background.output.toStdString();
}

// Started from a desktop without its settings, the program ended after a
// moment with its reason only on stderr and in the log.
TEST_F(StartUpTest, AnInteractiveStartWithoutSettingsShowsTheReasonAndHowToMakeThem)
{
    QStringList shown;
    TStartHooks hooks;
    hooks.showStartFailure = [&shown](const QString &text) { shown << text; };
    // Should the start wrongly get as far as the window, this hook returns kExitOk at once and the
    // comparison below fails, without a window that waits for a user.
    hooks.runWindow = [](TdmMain &) { return kExitOk; };
    EXPECT_EQ(RunPlonixEDI({}, Path(QStringLiteral("leeg/PlonixEDI")), hooks), kExitStartFailed);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("PlonixEDI.ini niet gevonden!"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("\"PlonixEDI --create-settings\""))) << shown[0].toStdString();

    // An INI file that names a database that is not there: the same advice.
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("leeg/PlonixEDI.ini")), "[DB]\r\nProtocol=Local\r\n"
                                                                      "Database=weg.gdb\r\n"));
    EXPECT_EQ(RunPlonixEDI({}, Path(QStringLiteral("leeg/PlonixEDI")), hooks), kExitStartFailed);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].contains(QStringLiteral("bestaat niet"))) << shown[1].toStdString();
    EXPECT_TRUE(shown[1].contains(QStringLiteral("--create-settings"))) << shown[1].toStdString();
    // A background run shows nothing.
    EXPECT_EQ(RunPlonixEDI({QStringLiteral("/BACKGROUND")}, Path(QStringLiteral("leeg/PlonixEDI")), hooks), kExitStartFailed);
    // The background run took place inside the test process and leaves this global set; it is put
    // back so that later tests do not run as background.
    BackgroundFlag = false;
    EXPECT_EQ(shown.size(), 2);
}

// A service stop or a shutdown (SIGTERM) did not end the program.
TEST_F(StartUpTest, SigtermEndsTheInteractiveProgramAsAfsluitenDoes)
{
    ASSERT_FALSE(Program().isEmpty()) << "PlonixEDI is not built";
    Release();
    const QString folder = QFileInfo(Program()).path();
    // TotalIn=3 is a mark: the program reads it at the start and writes its totals back at the
    // end, so it must still be there after the signal.
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/PlonixEDI.ini"),
                          "[DB]\r\nProtocol=Local\r\nDatabase=" + m_settings.database.toUtf8() + "\r\n[MSG]\r\nTotalIn=3\r\n"));
    const QString log = folder + QStringLiteral("/PlonixEDI.log");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(Program(), {});
    ASSERT_TRUE(process.waitForStarted(10000));
    QDeadlineTimer started(30000);
    // The signal has to wait until the program is up, as an early SIGTERM meets its default action
    // and kills it. The loop ends on the log line, after 30 seconds, or when the program stops by
    // itself; waitForFinished(100) serves as the pause between two looks.
    while (!ReadFile(log).contains("Logging started.") && !started.hasExpired() && process.state() == QProcess::Running)
        process.waitForFinished(100);
    ASSERT_TRUE(ReadFile(log).contains("Logging started.")) << process.readAll().toStdString();
    process.terminate();
    const bool ended = process.waitForFinished(15000);
    // The program is killed before the assertion leaves the test, so that a failure leaves no
    // process behind.
    if (!ended) {
        process.kill();
        process.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << "SIGTERM left the program running";
    // A process that dies of the signal itself is reported as a crash; a normal exit shows that
    // the program handled it.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << process.readAll().toStdString();
    EXPECT_EQ(process.exitCode(), kExitOk);
    EXPECT_TRUE(ReadFile(log).contains("Logging ended.")) << ReadFile(log).toStdString();
    EXPECT_TRUE(ReadFile(folder + QStringLiteral("/PlonixEDI.ini")).contains("TotalIn=3"));
}

}  // namespace

namespace {

// A settings database on a Firebird server keeps the bytes of every old
// record version in its pages: a password must never reach it in clear,
// neither when an account is stored nor when the settings window adds or
// changes one; the file's bytes are read back.
TEST_F(StartUpTest, NoPasswordEverReachesAServerDatabaseInClear)
{
    TestFirebirdServer server;
    PLONIX_REQUIRE_TOOL(server.Problem().isEmpty(), "firebird3.0-server: " + server.Problem());
    const plonix::firebird::ConnectionSettings connection = server.Connection(QStringLiteral("plonixedi-server.fdb"));
    CreateSettingsDatabase(connection);
    // Each value is used on one path, so a hit names the leak: the first three go through
    // StoreAccount(), the fourth through an edit in the table, the fifth through an added row.
    const QByteArray secrets[] = {"pop-server-71", "smtp-server-72", "ras-server-73", "venster-pop-74",
                                  "venster-nieuw-75"};
    {
        auto database = plonix::firebird::Database::Attach(connection);
        {
            plonix::firebird::Transaction transaction(*database);
            TAccount account;
            account.INST_CODE = QStringLiteral("ACC1");
            account.INST_POP_PASSWORD = QString::fromLatin1(secrets[0]);
            account.INST_SMTP_PASSWORD = QString::fromLatin1(secrets[1]);
            account.INST_RAS_PASSWORD = QString::fromLatin1(secrets[2]);
            StoreAccount(transaction, account);
            // The first version of the row is committed before the edit, so that the edit puts a
            // new version over one that held secrets[0].
            transaction.Commit();
        }
        plonix::firebird::TransactionOptions options;
        options.isolation = plonix::firebird::Isolation::ReadCommitted;
        options.autoCommit = true;
        plonix::firebird::Transaction window(*database, options);
        auto accounts = MakeAccountsTable(window, nullptr);
        accounts->Open();
        accounts->Edit();
        accounts->SetFieldValue(accounts->FieldIndex(QStringLiteral("INST_POP_PASSWORD")), QString::fromLatin1(secrets[3]));
        accounts->Post();
        accounts->Append();
        accounts->SetFieldValue(accounts->FieldIndex(QStringLiteral("INST_CODE")), QStringLiteral("ACC2"));
        accounts->SetFieldValue(accounts->FieldIndex(QStringLiteral("INST_SMTP_PASSWORD")), QString::fromLatin1(secrets[4]));
        accounts->Post();
        // The table works on this transaction, so it goes before the commit ends it.
        accounts.reset();
        window.Commit();
        plonix::firebird::Transaction reader(*database);
        const std::vector<TAccount> read = AllAccounts(reader);
        ASSERT_EQ(read.size(), 2u);
        // The clear text comes back on reading, so the values were stored in a form that can be
        // undone and not merely left out.
        EXPECT_EQ(read[0].INST_POP_PASSWORD, QString::fromLatin1(secrets[3]));
        EXPECT_EQ(read[1].INST_SMTP_PASSWORD, QString::fromLatin1(secrets[4]));
    }
    QFile file(connection.database);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << connection.database.toStdString();
    const QByteArray bytes = file.readAll();
    // Without this check the search below would also pass on a file in which the rows had not yet
    // been written.
    ASSERT_TRUE(bytes.contains("ENC1:")) << "the rows are on disk";
    // The whole file is searched, so secrets[0], already replaced by secrets[3], must be missing
    // as well.
    for (const QByteArray &secret : secrets) {
        EXPECT_FALSE(bytes.contains(secret)) << secret.constData();
    }
}

}  // namespace
