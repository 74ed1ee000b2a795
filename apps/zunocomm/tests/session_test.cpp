/*
 * Exercises the mail session from the dial schedule down to real POP3 and SMTP traffic. The
 * schedule tests drive a scheduler by hand through a fake clock and count the sessions it starts.
 * The other tests save a settings record for company 1, build a handler on a shared semaphore,
 * load the record with InitMailComponents and then call RunSession. Results are read back from the
 * collected log lines, the recorded dialogs, script trace files and the test servers. New settings
 * reach an existing handler only after another InitMailComponents, so the order save, init, run
 * matters throughout.
 */
#include "apps/zunocomm/connection_schedule.h"
#include "apps/zunocomm/ims_handler.h"
#include "apps/zunocomm/session_semaphore.h"
#include "apps/zunocomm/tests/zunocomm_test_support.h"

#include "apps/zunocomm/company_table.h"
#include "apps/zunocomm/receive_mail.h"
#include "apps/zunocomm/mail/tests/servers_support.h"
#include "testing/required_tool.h"

#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "platform/dialup/dialup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace zunocomm;

namespace {

// A Wednesday: the dial days are indexed from Sunday.
const QDate kWednesday(2027, 12, 15);

// Takes times as hours with the minutes in the decimals (6.30 is half past six) and intervals in
// minutes. An interval is stored twice: 30 becomes 0.30 in the notation of the times and 1800 in
// seconds. Band 0 receives and band 1 sends; zeros throughout stand for a band that is not in use.
TConnectionSchedule Bands(double receiveFrom, double receiveUntil, double receiveInterval, double sendFrom,
                          double sendUntil, double sendInterval)
{
    TConnectionSchedule s;
    s.dialDays.fill(true);
    s.bands[0] = {receiveFrom, receiveUntil, receiveInterval / 100, int(receiveInterval * 60), 0};
    s.bands[1] = {sendFrom, sendUntil, sendInterval / 100, int(sendInterval * 60), 0};
    // An early last check, unlike the 999.99 of a program that has just started, which makes the
    // first check load the schedule.
    s.lastCheck = 0.10;
    return s;
}

// Replaces the clock, the schedule loader, the session start and the look in the send folder by
// plain members that a test sets or counts. The lambdas hold this object's address, so a fixture
// must not be copied or moved. The scheduler is declared last, so that the members its lambdas use
// exist before it is constructed.
struct TSchedulerFixture {
    QDateTime now{kWednesday, QTime(12, 0)};
    int sessions = 0;
    int loads = 0;
    bool outboxFiles = false;
    TConnectionSchedule loaded;
    TConnectionScheduler scheduler{[this] { return now; },
                                   [this](TConnectionSchedule &s, const QTime &) {
                                       // Overwrites the whole schedule, countdowns included. A
                                       // test that lets the scheduler load must therefore fill
                                       // `loaded`, because values put straight into Schedule() are
                                       // lost.
                                       ++loads;
                                       s = loaded;
                                       return true;
                                   },
                                   [this] { ++sessions; }, [this] { return outboxFiles; }};
};

}  // namespace

TEST(ZunoCommSchedule, LabelOfTheExample)
{
    TSchedulerFixture f;
    // Qt counts Monday as 1 and Sunday as 7, while dialDays starts with Sunday at 0. Wednesday is
    // 3 in both, so index 3 below is the day of the fake clock.
    ASSERT_EQ(kWednesday.dayOfWeek(), 3);
    // The label spans both bands: the earlier start, 6:30 of the send band, and the later end,
    // 20:00. The send interval of 90 minutes is stored as 0.90 and has to come out as 1:30, so
    // minutes above 59 carry over into the hours.
    f.scheduler.Schedule() = Bands(7.00, 18.00, 30, 6.30, 20.00, 90);
    EXPECT_EQ(f.scheduler.ShowSchedule(),
              QStringLiteral("Van:  6:30 tot: 20:00   (Intv. ontv.:  0:30) (Intv. verz.:  1:30)"));
    f.scheduler.Schedule().dialDays[3] = false;
    EXPECT_EQ(f.scheduler.ShowSchedule(), QStringLiteral("Vandaag wordt er geen verbinding gemaakt"));
    // Wednesday is still switched off here, so this also fixes the precedence: a paused schedule
    // is reported before a day without dialling.
    f.scheduler.PauseCommunication();
    EXPECT_EQ(f.scheduler.ShowSchedule(), QStringLiteral("Automatische verbinding is uitgeschakeld"));
}

TEST(ZunoCommSchedule, BandEndsAreIncludedAndTheSendBandNeedsFiles)
{
    // Each case gets a fresh fixture, so a countdown or session count cannot carry over from the
    // case before.
    struct Case {
        const char *name;
        TConnectionSchedule schedule;
        QTime time;
        bool outboxFiles;
        int sessions;
    };
    const Case cases[] = {
        {"18:00 with receive end 18.00", Bands(7.00, 18.00, 30, 0, 0, 0), QTime(18, 0), false, 1},
        {"18:01 after the receive band", Bands(7.00, 18.00, 30, 0, 0, 0), QTime(18, 1), false, 0},
        {"only a send band, empty folder", Bands(0, 0, 0, 6.00, 20.00, 10), QTime(12, 0), false, 0},
        {"only a send band, one *.TXT", Bands(0, 0, 0, 6.00, 20.00, 10), QTime(12, 0), true, 1},
    };
    for (const Case &c : cases) {
        TSchedulerFixture f;
        f.now = QDateTime(kWednesday, c.time);
        f.outboxFiles = c.outboxFiles;
        f.scheduler.Schedule() = c.schedule;
        // A single check without ticks. At 18:00 the end of the band still counts and one session
        // starts; at 18:01 none does. The receive band needs no waiting file, whereas the send
        // band at 12:00 starts a session only when outboxFiles is true.
        f.scheduler.CheckSchedule();
        EXPECT_EQ(f.sessions, c.sessions) << c.name;
    }
}

TEST(ZunoCommSchedule, TicksReloadAfterStartUpAndRestartTheSendCountdown)
{
    TSchedulerFixture f;
    f.loaded = Bands(7.00, 18.00, 1, 6.00, 20.00, 10);
    // A countdown of zero makes the receive band due on the first tick, so one tick both loads the
    // schedule and starts a session.
    f.loaded.bands[0].countdown = 0;
    f.scheduler.ClearForStartUp();
    // The first check after start-up loads the schedule (last check 999.99).
    f.scheduler.Tick();
    EXPECT_EQ(f.loads, 1);
    EXPECT_EQ(f.sessions, 1);
    // Both countdowns start again from their own interval in seconds: 1 minute gives 60 and 10
    // minutes give 600.
    EXPECT_EQ(f.scheduler.Schedule().bands[0].countdown, 60);
    EXPECT_EQ(f.scheduler.Schedule().bands[1].countdown, 600);
    // Eleven ticks: the receive countdown is not yet out.
    for (int i = 0; i < 11; ++i)
        f.scheduler.Tick();
    EXPECT_EQ(f.sessions, 1);
    // The twelfth tick brings the receive countdown out, which fits a step of 5 seconds: 60 - 11 *
    // 5 = 5 is still running and 60 - 12 * 5 = 0 is due.
    f.scheduler.Tick();
    EXPECT_EQ(f.sessions, 2);
    // The send countdown is back at 600 although its own band was not due. Had the receive session
    // left it alone, twelve ticks would have brought it down to 540.
    EXPECT_EQ(f.scheduler.Schedule().bands[1].countdown, 600);
    EXPECT_EQ(f.loads, 1);
}

TEST_F(ZunoCommDataTest, SessionDuringAnotherIsRefusedAndAutomaticFailuresOnlyLogged)
{
    // Puts the lock files in the test's own folder, so that a running program or another test
    // cannot hold the same semaphore.
    qputenv("PLONIX_LOCK_DIR", Path(QStringLiteral("locks")).toLocal8Bit());
    // The record exists but its fields are empty. The missing sender address is what makes the
    // later sessions fail once the semaphore is free.
    ASSERT_TRUE(SaveSettingsRecord(nullptr, QStringLiteral("1"), SettingsValues({})));
    TSemaphore semaphore(QStringLiteral("CSEMAPHORE"));
    TIMSHandler handler(semaphore, QStringLiteral("1"));
    QStringList log;
    handler.SetLog([&](const QString &line) { log << line; });
    // An automatic session holds the semaphore; "Verzenden" is refused.
    ASSERT_TRUE(semaphore.Wait(500));
    // The two flags tell who started the session: `true, false` is the user, who gets dialogs, and
    // `false, true` is the schedule, which only logs. The handler uses this very semaphore object,
    // so the refusal also shows that a second wait on the holder's own object does not succeed.
    // The mail components are not loaded yet; the refusal comes before they are needed.
    EXPECT_FALSE(handler.RunSession(TSessionKind::Send, true, false));
    ASSERT_EQ(m_interaction->Shown().size(), 1u);
    EXPECT_EQ(m_interaction->Shown()[0].text,
              QStringLiteral("Communicatie (nogmaals) niet mogelijk, doordat het programma nog bezig is met communicatie."));
    // The schedule's own attempt stays silent.
    EXPECT_FALSE(handler.RunSession(TSessionKind::Send, false, true));
    EXPECT_EQ(m_interaction->Shown().size(), 1u);
    semaphore.Release();
    // No sender address: an automatic session only logs, the user's gets the dialog.
    ASSERT_TRUE(handler.InitMailComponents());
    EXPECT_FALSE(handler.RunSession(TSessionKind::Send, false, true));
    EXPECT_EQ(m_interaction->Shown().size(), 1u);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().contains(QStringLiteral("'E-mail adres' niet opgegeven")));
    EXPECT_FALSE(handler.RunSession(TSessionKind::Send, true, false));
    EXPECT_EQ(m_interaction->Shown().size(), 2u);
    // The semaphore is free again after each session.
    EXPECT_TRUE(semaphore.Wait(0));
    semaphore.Release();
    qunsetenv("PLONIX_LOCK_DIR");
}

TEST_F(ZunoCommDataTest, PasswordNeverInAFailureText)
{
    qputenv("PLONIX_LOCK_DIR", Path(QStringLiteral("locks")).toLocal8Bit());
    ASSERT_TRUE(SaveSettingsRecord(nullptr, QStringLiteral("1"),
                                   SettingsValues({{kInstelPop3Password, QStringLiteral("Tulp2027!")}})));
    TSemaphore semaphore(QStringLiteral("CSEMAPHORE"));
    TIMSHandler handler(semaphore, QStringLiteral("1"));
    QStringList log;
    handler.SetLog([&](const QString &line) { log << line; });
    ASSERT_TRUE(handler.InitMailComponents());
    // The handler must know the password before it can keep it out of a text, so this checks first
    // that it was loaded from the settings.
    EXPECT_EQ(handler.Pop().Password(), QStringLiteral("Tulp2027!"));
    // The server's answer quotes the password back within its own text. The `true` asks for the
    // dialog as well, so both ways out, log and dialog, are checked below.
    handler.ReportFailure(QStringLiteral("De server retourneert een fout. Melding: -ERR PASS Tulp2027! onbekend"), true);
    ASSERT_EQ(log.size(), 1);
    EXPECT_FALSE(log[0].contains(QStringLiteral("Tulp2027!")));
    ASSERT_EQ(m_interaction->Shown().size(), 1u);
    EXPECT_FALSE(m_interaction->Shown()[0].text.contains(QStringLiteral("Tulp2027!")));
    qunsetenv("PLONIX_LOCK_DIR");
}

namespace {

// A phone book of the test's own whose commands are scripts that write
// what they were asked into a trace file.
class ZunoCommDialUpTest : public ZunoCommDataTest {
protected:
    void SetUp() override
    {
        ZunoCommDataTest::SetUp();
        qputenv("PLONIX_LOCK_DIR", Path(QStringLiteral("locks")).toLocal8Bit());
        QDir().mkpath(Path(QStringLiteral("send")));
        // The password comes on the standard input.
        m_up = Script(QStringLiteral("up.sh"), "read -r password\necho \"up $password\" >> \"$0.trace\"\nexit 0\n");
        m_fails = Script(QStringLiteral("fails.sh"), "echo fails >> \"$0.trace\"\nexit 1\n");
        m_down = Script(QStringLiteral("down.sh"), "echo down >> \"$0.trace\"\nexit 0\n");
    }
    void TearDown() override
    {
        qunsetenv("PLONIX_LOCK_DIR");
        ZunoCommDataTest::TearDown();
    }
    // Writes an executable shell script and returns its path. The file has to be closed before it
    // is run, since Linux refuses to execute a file that is still open for writing, and it needs
    // the owner's execute permission to be started as a command.
    QString Script(const QString &name, const QByteArray &body)
    {
        const QString path = Path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // Everything the scripts were asked, in order.
    QString Trace() const
    {
        QString trace;
        // Reads the files script by script, m_up, m_fails, m_down, and joins their lines with a
        // bar: one dial and one hang-up give `up <password>|down`. A script that never ran has no
        // file and adds nothing, so a session without commands gives an empty string.
        for (const QString &script : {m_up, m_fails, m_down}) {
            QFile file(script + QStringLiteral(".trace"));
            if (file.open(QIODevice::ReadOnly))
                trace += QString::fromUtf8(file.readAll());
        }
        return trace.trimmed().replace(QLatin1Char('\n'), QLatin1Char('|'));
    }
    // Three entries that differ in their commands: the first has none, the second can connect and
    // hang up, the third can only connect. The caller chooses the connect script and so whether
    // dialling succeeds; hanging up uses m_down.
    void WritePhoneBook(const QString &connect)
    {
        QFile book(Path(QStringLiteral("dialup.ini")));
        ASSERT_TRUE(book.open(QIODevice::WriteOnly));
        book.write(QStringLiteral("[Thuis LAN]\n[Inbellen KPN]\nConnect=%1\nHangUp=%2\n[Reserve]\nConnect=%1\n")
                       .arg(connect, m_down)
                       .toUtf8());
    }
    // The company's settings: a sender, an empty send folder, the entry.
    void Settings(const QString &entry, const QString &smtp = QString(), const QString &perFile = QStringLiteral("J"))
    {
        // With "J" for sending per file and an empty folder, a session succeeds without any SMTP
        // server. The tests that need the mail step to reach for the server pass "N" and an
        // address where nothing listens.
        ASSERT_TRUE(SaveSettingsRecord(nullptr, QStringLiteral("1"),
                                       SettingsValues({{zunocomm::kInstelSenderAddress, QStringLiteral("kweker@t.nl")},
                                                       {zunocomm::kInstelSendDir, Path(QStringLiteral("send"))},
                                                       {zunocomm::kInstelSmtpServer, smtp},
                                                       {zunocomm::kInstelDialUpName, entry},
                                                       {zunocomm::kInstelDialUpPassword, QStringLiteral("Bel-2027")},
                                                       {zunocomm::kInstelSmtpPerFile, perFile}})));
    }
    // Builds a handler whose output ends up in the fixture's lists. The phone book must be set
    // before InitMailComponents, which looks up the entry of the settings in it. That call is left
    // to the test, because the dialogs it may show are part of what is tested. The handler refers
    // to the fixture's semaphore and lists, so it must not outlive the test.
    std::unique_ptr<TIMSHandler> Handler()
    {
        auto handler = std::make_unique<TIMSHandler>(m_semaphore, QStringLiteral("1"));
        handler->Ras().SetPhoneBookPath(Path(QStringLiteral("dialup.ini")));
        handler->SetLog([this](const QString &line) { m_log << line; });
        handler->SetInfoText([this](const QString &text) { m_info << text; });
        handler->SetStatusText([this](const QString &text) { m_status << text; });
        handler->SetTimeOut(5);
        return handler;
    }

    TSemaphore m_semaphore{QStringLiteral("CSEMAPHORE")};
    QString m_up, m_fails, m_down;
    QStringList m_log, m_info, m_status;
};

TEST_F(ZunoCommDialUpTest, ASessionDialsBeforeTheMailAndHangsUpAfterItAlsoAfterAFailure)
{
    WritePhoneBook(m_up);
    Settings(QStringLiteral("Inbellen KPN"));
    auto handler = Handler();
    ASSERT_TRUE(handler->InitMailComponents());
    // No dialog means that the entry of the settings was found in the phone book.
    EXPECT_TRUE(m_interaction->Shown().empty());
    EXPECT_EQ(handler->Ras().Service(), QStringLiteral("Inbellen KPN"));
    EXPECT_TRUE(handler->RunSession(TSessionKind::Send, true, false)) << m_log.join(u'|').toStdString();
    // The password of the settings reaches the command, not its line.
    EXPECT_EQ(Trace(), QStringLiteral("up Bel-2027|down"));
    EXPECT_TRUE(m_info.contains(QStringLiteral("Bezig met bellen inbelverbinding Inbellen KPN"))) << m_info.join(u'|').toStdString();
    EXPECT_TRUE(m_info.contains(QStringLiteral("Bezig met verbreken inbelverbinding: Inbellen KPN")));
    EXPECT_TRUE(m_status.contains(QStringLiteral("Successfully connected"))) << m_status.join(u'|').toStdString();
    EXPECT_EQ(m_status.last(), QStringLiteral("Verbinding verbroken"));
    EXPECT_FALSE(handler->Ras().Connected());

    // The mail step fails (nothing listens on the SMTP port): the line is
    // hung up all the same, and the failure is the socket's.
    QFile::remove(m_up + QStringLiteral(".trace"));
    // The scripts append to their traces, so the lines of the first session have to go before the
    // second one is judged.
    QFile::remove(m_down + QStringLiteral(".trace"));
    Settings(QStringLiteral("Inbellen KPN"), QStringLiteral("127.0.0.1:1"), QStringLiteral("N"));
    // The same handler takes over the new SMTP server here; without this call it would go on with
    // the settings of the first session.
    ASSERT_TRUE(handler->InitMailComponents());
    EXPECT_FALSE(handler->RunSession(TSessionKind::Send, false, true));
    EXPECT_EQ(Trace(), QStringLiteral("up Bel-2027|down"));
    ASSERT_FALSE(m_log.isEmpty());
    // The failure of the mail step has to stay the last line of the log; hanging up afterwards
    // must not put another message over it.
    EXPECT_TRUE(m_log.last().startsWith(QStringLiteral("Fout opgetreden bij het verbinden met de server."))) << m_log.last().toStdString();
    // The three lists were not cleared between the sessions, so this covers the texts of the
    // successful and the failed one together.
    for (const QString &line : m_log + m_info + m_status)
        EXPECT_FALSE(line.contains(QStringLiteral("Bel-2027"))) << line.toStdString();
}

TEST_F(ZunoCommDialUpTest, AFailingConnectCommandGivesTheDialUpTextAndMovesNoMail)
{
    WritePhoneBook(m_fails);
    Settings(QStringLiteral("Inbellen KPN"), QStringLiteral("127.0.0.1:1"), QStringLiteral("N"));
    // A file that is ready to go. It must still be there at the end, since a session that cannot
    // dial may not touch the send folder.
    QFile waiting(Path(QStringLiteral("send/A.EDI")));
    ASSERT_TRUE(waiting.open(QIODevice::WriteOnly));
    waiting.write("[recipient]a@t.nl\r\n[subject]S\r\nUNB'\r\n");
    waiting.close();
    auto handler = Handler();
    ASSERT_TRUE(handler->InitMailComponents());
    EXPECT_FALSE(handler->RunSession(TSessionKind::SendAndReceive, true, false));
    // A half-made line is hung up at once.
    EXPECT_EQ(Trace(), QStringLiteral("fails|down"));
    const QString expected = QStringLiteral("Er kan geen verbinding tot stand worden gebracht met de externe "
                                            "toegangsserver. Melding: ") +
                             plonix::dialup::ErrorText(plonix::dialup::kErrorDeviceFailed);
    // Exactly one line, and it is the dial-up text. Had the session gone on to the mail step, the
    // SMTP address where nothing listens would have given a connection failure instead or as well.
    ASSERT_EQ(m_log.size(), 1) << m_log.join(u'|').toStdString();
    EXPECT_EQ(m_log[0], expected);
    // The user started it: the dialog says the same.
    ASSERT_EQ(m_interaction->Shown().size(), 1u);
    EXPECT_EQ(m_interaction->Shown()[0].text, expected);
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("send/A.EDI"))));
    // Wait(0) tries once without waiting, so it succeeds only if the failed session gave the
    // semaphore back. The test then holds it itself and has to release it.
    EXPECT_TRUE(m_semaphore.Wait(0)) << "the semaphore is free after the failure";
    m_semaphore.Release();
}

TEST_F(ZunoCommDialUpTest, AnEntryThePhoneBookLacksIsSaidAndTheSessionRunsWithoutDialling)
{
    WritePhoneBook(m_up);
    Settings(QStringLiteral("Oude modem"));
    auto handler = Handler();
    ASSERT_TRUE(handler->InitMailComponents());
    // The dialog comes from InitMailComponents, before any session runs. The automatic session
    // after it still succeeds, with an empty trace because there is no entry to dial.
    ASSERT_EQ(m_interaction->Shown().size(), 1u);
    EXPECT_EQ(m_interaction->Shown()[0].text,
              QStringLiteral("De ingestelde externe toegangsservice 'Oude modem' is niet (meer) beschikbaar. Verbinding via "
                             "externe toegang is niet mogelijk."));
    EXPECT_TRUE(handler->RunSession(TSessionKind::Send, false, true)) << m_log.join(u'|').toStdString();
    EXPECT_EQ(Trace(), QString());
    // The entry without a connect command is the network as it is: a
    // session over it runs no command either.
    m_interaction->Clear();
    Settings(QStringLiteral("Thuis LAN"));
    ASSERT_TRUE(handler->InitMailComponents());
    EXPECT_TRUE(m_interaction->Shown().empty());
    EXPECT_TRUE(handler->RunSession(TSessionKind::Send, false, true)) << m_log.join(u'|').toStdString();
    EXPECT_EQ(Trace(), QString());
}

TEST_F(ZunoCommDialUpTest, RefreshDialUpEntriesNumbersThePhoneBookIntoRasserv)
{
    // An older list of five; the phone book now holds three.
    {
        // The inner block destroys this list before the handler refreshes the table, so the old
        // rows are not still held open by the test.
        TDbList list;
        ASSERT_TRUE(OpenDbfTbls(nullptr, {TTableSpec(int(zunocomm::kTableRASSERV))}, false, list));
        TDbfTb *table = list.GetTable(zunocomm::kTableRASSERV);
        for (int i = 1; i <= 5; ++i) {
            TStrList values;
            // Field 1 is three characters wide with the number at the right, so 1 is stored as two
            // spaces and a 1. The expected rows below keep those spaces.
            values.Put(1, QString::number(i).rightJustified(3, QLatin1Char(' ')));
            values.Put(2, QStringLiteral("Oud %1").arg(i));
            table->SaveListByKey(values, 2, TKeyFields{1, 1});
        }
    }
    WritePhoneBook(m_up);
    auto handler = Handler();
    ASSERT_TRUE(handler->RefreshDialUpEntries());
    TDbList list;
    ASSERT_TRUE(OpenDbfTbls(nullptr, {TTableSpec(int(zunocomm::kTableRASSERV))}, false, list));
    TDbfTb *table = list.GetTable(zunocomm::kTableRASSERV);
    // Reads the rows in the order of the records. Sorted on field 1 the two blank rows would come
    // first, as a space sorts before a digit; the expected list has them last.
    table->SetIndexNr(0);
    QStringList rows;
    for (table->First(); !table->Eof(); table->Next())
        rows << table->GetFieldPadded(1) + QLatin1Char('=') + table->GetFieldText(2).trimmed();
    // The blanked records are used again; the two left over stay blank.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("  1=Thuis LAN"), QStringLiteral("  2=Inbellen KPN"),
                                 QStringLiteral("  3=Reserve"), QStringLiteral("   ="), QStringLiteral("   =")}));
}

}  // namespace

namespace {

// A session against a dovecot and an SMTP server of the test's own.
class ZunoCommServersTest : public ZunoCommDataTest {
protected:
    void SetUp() override
    {
        ZunoCommDataTest::SetUp();
        // A failed ASSERT in the base class only leaves that function, so the failure has to be
        // asked for here before the servers are started on a half-made fixture.
        if (HasFatalFailure())
            return;
        qputenv("PLONIX_LOCK_DIR", Path(QStringLiteral("locks")).toLocal8Bit());
        PLONIX_REQUIRE_TOOL(!zunocomm_test::Pop3Server::Program().isEmpty(), "dovecot (dovecot-pop3d)");
        // Start() gives the port the server listens on, and a value of zero or less means that it
        // did not start. Settings() writes both ports into the record, so the servers must run
        // before it is called.
        m_popPort = m_pop3.Start();
        ASSERT_GT(m_popPort, 0) << m_pop3.Errors().toStdString();
        m_smtpPort = m_smtp.Start();
        ASSERT_GT(m_smtpPort, 0) << "the SMTP test server did not start";
        for (const char *folder : {"In", "Ongeldig", "Out"})
            QDir().mkpath(Path(QLatin1String(folder)));
        TDbList list;
        ASSERT_TRUE(OpenDbfTbls(nullptr, {TTableSpec(int(kTableBEDRF))}, false, list));
        TDbfTb *bedrf = list.GetTable(kTableBEDRF);
        bedrf->Append();
        bedrf->SetFieldText(kBedrfNumber, QStringLiteral("1"));
        bedrf->SetFieldText(kBedrfName, QStringLiteral("Kwekerij De Roos"));
        bedrf->Post();
    }
    void TearDown() override
    {
        qunsetenv("PLONIX_LOCK_DIR");
        ZunoCommDataTest::TearDown();
    }
    // Saves a complete record that works against both test servers, with the fields in `more`
    // replacing the standard ones. It has to be called before Handler(), which loads the record at
    // once.
    void Settings(std::initializer_list<std::pair<int, QString>> more = {})
    {
        std::vector<std::pair<int, QString>> fields{
            {kInstelPop3Server, QStringLiteral("127.0.0.1")},
            {kInstelPop3Port, QString::number(m_popPort)},
            {kInstelPop3User, QString::fromLatin1(zunocomm_test::Pop3Server::kUser)},
            {kInstelPop3Password, QString::fromLatin1(zunocomm_test::Pop3Server::kPassword)},
            {kInstelSmtpServer, QStringLiteral("127.0.0.1")},
            {kInstelSmtpPort, QString::number(m_smtpPort)},
            {kInstelSenderAddress, QStringLiteral("kweker@roos.nl")},
            {kInstelReceiveDir, Path(QStringLiteral("In"))},
            {kInstelInvalidDir, Path(QStringLiteral("Ongeldig"))},
            {kInstelSendDir, Path(QStringLiteral("Out"))}};
        // The extra fields go to the end because the loop below lets the last value of a field
        // win. With the SMTP port given as 25, for example, the test server's port is written
        // first and then replaced.
        fields.insert(fields.end(), more.begin(), more.end());
        QStringList values;
        for (int i = 0; i < kInstelFieldCount; ++i)
            values.append(QString());
        // Field numbers count from 1 and the list from 0, hence the `- 1`.
        for (const auto &[field, text] : fields)
            values[field - 1] = text;
        ASSERT_TRUE(SaveSettingsRecord(nullptr, QStringLiteral("1"), values));
    }
    // Unlike the handler of the dial-up tests, this one is already initialised when it is
    // returned. Only a later change of the settings needs another InitMailComponents.
    std::unique_ptr<TIMSHandler> Handler()
    {
        auto handler = std::make_unique<TIMSHandler>(m_semaphore, QStringLiteral("1"));
        handler->SetLog([this](const QString &line) { m_log << line; });
        handler->SetTimeOut(10);
        EXPECT_TRUE(handler->InitMailComponents());
        return handler;
    }
    // Builds a message with a text part and one attachment. The attachment is called order.edi in
    // each message, so a session that stores two of them has to give them different names to keep
    // both.
    static QByteArray Mail(const QString &subject, const QByteArray &attachment)
    {
        return "From: edi@veiling.nl\r\nTo: kweker@roos.nl\r\nSubject: " + subject.toLatin1() +
               "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n--XX\r\n"
               "Content-Type: text/plain\r\n\r\ntekst\r\n--XX\r\nContent-Type: text/plain\r\n"
               "Content-Disposition: attachment; filename=\"order.edi\"\r\n\r\n" +
               attachment + "\r\n--XX--\r\n";
    }
    // Gives the contents of the received files in the order of their names, so a test need not
    // know the names themselves. A file that cannot be opened still gives an empty entry and makes
    // the comparison fail rather than disappearing from it.
    QStringList Stored() const
    {
        QStringList contents;
        const QDir in(Path(QStringLiteral("In")));
        for (const QString &name : in.entryList(QDir::Files, QDir::Name)) {
            QFile file(in.filePath(name));
            contents << (file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString());
        }
        return contents;
    }

    zunocomm_test::Pop3Server m_pop3;
    zunocomm_test::SmtpServer m_smtp;
    int m_popPort = 0, m_smtpPort = 0;
    TSemaphore m_semaphore{QStringLiteral("CSEMAPHORE")};
    QStringList m_log;
};

}  // namespace

// Between the listing and the fetch the grower's other mail program removes
// the first message. The session used to log in again and apply its marks
// to the new numbering: the wrong mail was fetched and deleted.
TEST_F(ZunoCommServersTest, TheMarksOfTheListingReachTheirOwnMessagesWhenAnotherClientRemovesOne)
{
    Settings();
    {
        // A receive filter for company 1 on the subject "bestelling": the two orders match it and
        // the advertisement does not.
        TDbList list;
        ASSERT_TRUE(OpenDbfTbls(nullptr, {TTableSpec(int(kTableBERFLTR))}, false, list));
        TDbfTb *table = list.GetTable(kTableBERFLTR);
        table->Append();
        table->SetFieldText(kBerfltrCompany, QStringLiteral("1"));
        table->SetFieldText(kBerfltrSequence, QStringLiteral("  1"));
        table->SetFieldText(kBerfltrSubject, QStringLiteral("bestelling"));
        table->Post();
    }
    m_pop3.Deliver(1, Mail(QStringLiteral("reclame"), "RECLAME"));
    m_pop3.Deliver(2, Mail(QStringLiteral("bestelling 1"), "BESTELLING 1"));
    m_pop3.Deliver(3, Mail(QStringLiteral("bestelling 2"), "BESTELLING 2"));
    auto handler = Handler();
    // POP3 message numbers hold for one login only, so the marks stay valid only while the session
    // keeps the connection on which it made the listing.
    EXPECT_TRUE(handler->Pop().KeepConnection());
    // Runs inside the session, between its listing and its fetch. The second client logs in on its
    // own and deletes index 0, the advertisement. The listing marked messages 2 and 3; after a new
    // login the orders would be 1 and 2, so the same marks would fetch only the second order and
    // miss the first.
    handler->Pop().OnInfoUpdated = [&] {
        TmsRemotePOP other;
        other.SetServer(QStringLiteral("127.0.0.1:%1").arg(m_popPort));
        other.SetUserName(QString::fromLatin1(zunocomm_test::Pop3Server::kUser));
        other.SetPassword(QString::fromLatin1(zunocomm_test::Pop3Server::kPassword));
        other.SetTimeOut(10);
        other.SetKeepConnection(true);
        other.RefreshInfo();
        other.MarkForDeletion(0);
        other.ProcessMarked();
    };
    EXPECT_TRUE(handler->RunSession(TSessionKind::Receive, false, true)) << m_log.join(u'|').toStdString();
    EXPECT_EQ(Stored(), (QStringList{QStringLiteral("BESTELLING 1"), QStringLiteral("BESTELLING 2")}));
    // The other client removed the advertisement and the session deleted the two orders it had
    // fetched, which leaves none of the three.
    EXPECT_EQ(m_pop3.MessagesLeft(), 0);
}

// "127.0.0.1:2525" with the port field 2525 used to become
// "127.0.0.1:2525:2525" and fail with "Connection refused".
TEST_F(ZunoCommServersTest, AServerWrittenWithItsPortIsAcceptedAndADifferentPortFieldIsSaid)
{
    const QString server = QStringLiteral("127.0.0.1:%1").arg(m_smtpPort);
    QFile outbox(Path(QStringLiteral("Out/A.EDI")));
    ASSERT_TRUE(outbox.open(QIODevice::WriteOnly));
    outbox.write("[RECIPIENT]edi@veiling.nl\n[SUBJECT]a\nA");
    outbox.close();
    // The port stands both in the server field and in the port field. As the two agree, the
    // message goes out and the server counts one.
    Settings({{kInstelSmtpServer, server}, {kInstelSmtpPort, QStringLiteral("%1").arg(m_smtpPort)}});
    auto handler = Handler();
    EXPECT_TRUE(handler->RunSession(TSessionKind::Send, false, true)) << m_log.join(u'|').toStdString();
    EXPECT_EQ(m_smtp.Count(), 1);

    Settings({{kInstelSmtpServer, server}, {kInstelSmtpPort, QStringLiteral("25")}});
    // Loading contradictory ports still succeeds; the difference is reported only when a session
    // runs.
    ASSERT_TRUE(handler->InitMailComponents());
    EXPECT_FALSE(handler->RunSession(TSessionKind::Send, false, true));
    ASSERT_FALSE(m_log.isEmpty());
    EXPECT_EQ(m_log.last(), QStringLiteral("De poort in 'SMTP-server' (") + server +
                                QStringLiteral(") verschilt van 'SMTP-poort' (25)."));
}

// A server that is down and a refused password: the user's session shows a
// warning that stays until it is answered with OK.
TEST_F(ZunoCommServersTest, AFailureOfTheUsersSessionIsAWarningWithAnOkButton)
{
    Settings({{kInstelSmtpServer, QStringLiteral("127.0.0.1")}, {kInstelSmtpPort, QString::number(zunocomm_test::FreePort())}});
    QFile outbox(Path(QStringLiteral("Out/A.EDI")));
    ASSERT_TRUE(outbox.open(QIODevice::WriteOnly));
    outbox.write("[RECIPIENT]edi@veiling.nl\n[SUBJECT]a\nA");
    outbox.close();
    auto handler = Handler();
    EXPECT_FALSE(handler->RunSession(TSessionKind::Send, true, false));
    // Starts from the standard fields again, so the SMTP port is right once more and only the POP3
    // password is wrong. The second failure therefore comes from the login and not from the
    // connection.
    Settings({{kInstelPop3Password, QStringLiteral("Verkeerd-9")}});
    ASSERT_TRUE(handler->InitMailComponents());
    EXPECT_FALSE(handler->RunSession(TSessionKind::Receive, true, false));
    const auto &shown = m_interaction->Shown();
    // One dialog for each failed session, in the order in which they ran: first the connection
    // failure, then the server's -ERR answer.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Fout opgetreden bij het verbinden met de server."))) << shown[0].text.toStdString();
    EXPECT_TRUE(shown[1].text.startsWith(QStringLiteral("De server retourneert een fout. Melding: -ERR"))) << shown[1].text.toStdString();
    for (const TShownItem &item : shown) {
        EXPECT_EQ(item.what, TShownItem::What::OkBox) << item.text.toStdString();
        EXPECT_EQ(item.kind, 3) << item.text.toStdString();
    }
}
