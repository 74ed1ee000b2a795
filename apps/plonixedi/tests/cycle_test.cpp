/*
 * Runs the mail cycle, the weekly schedule, the program log, the program runner and the version
 * reader, and checks what they leave behind: result lines, files, counts and exit codes. The cycle
 * tests store accounts in the fixture's settings database, run a work object on it and read its
 * result lines; some add local SMTP and POP3 servers or start a copy of the real program. Result
 * listeners also serve as hooks that hold or cancel a cycle at a known line. Tests that start the
 * program let go of the fixture's database first, because its lock would keep the new process out.
 */
#include "apps/plonixedi/app_exec.h"
#include "apps/plonixedi/dial_up_dialer.h"
#include "apps/plonixedi/log_file.h"
#include "apps/plonixedi/mailbox_work.h"
#include "apps/plonixedi/start_up.h"
#include "apps/plonixedi/tests/plonixedi_test_support.h"
#include "apps/plonixedi/weekly_schedule.h"
#include "platform/ini/ini_file.h"
#include "platform/os/system_info.h"
#include "testing/program_copy.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

using namespace plonix::edimail;
using namespace plonix::edimail::testing;

namespace {

class CycleTest : public SettingsDatabaseFixture {
protected:
    // An account in use with a real out folder on disk. Tests change fields of the returned copy
    // before they store it, so nothing reaches the database here. The folder ends in a slash
    // because the tests put file names straight behind it.
    TAccount Account(const QString &code, int order)
    {
        TAccount a;
        a.INST_CODE = code;
        a.INST_ORDER = order;
        a.INST_USE_SETTING = true;
        a.INST_OUT_FOLDER = Path(code + QStringLiteral("/out/"));
        a.INST_OUT_ENVELOP_EXTENSION = QStringLiteral("ENV");
        a.INST_SENDER_EMAIL = code.toLower() + QStringLiteral("@kweker.nl");
        a.INST_SMTP_SERVER = QStringLiteral("127.0.0.1");
        QDir().mkpath(a.INST_OUT_FOLDER);
        return a;
    }
    // The work object shares the fixture's data module, so it sees the accounts stored through
    // Tx(). Tests that have a message to send pass the port of their own SMTP server; the default
    // serves those that send nothing.
    std::unique_ptr<TMailboxWork> Work(int smtpPort = 25)
    {
        TProgramSettings settings;
        settings.smtpPort = smtpPort;
        auto work = std::make_unique<TMailboxWork>(Dm(), settings, QString());
        work->SetMailTimeout(5);
        return work;
    }
    static QString Pane(TMailboxWork &work) { return work.Results().Lines().join(QLatin1Char('\n')); }
};

// The cycle modes that move mail give two lines without an account, the clean-up mode only the
// closing one. RunFramedCycle does its work before it returns, so the lines can be read at once.
TEST_F(CycleTest, WithNoActiveAccountAStartSaysNothingWasSentAndNothingToCleanAddsOnlyTheClosingLine)
{
    auto work = Work();
    // Without an account in use the waiting messages stay where they are:
    // the pane says so before its closing line.
    const struct {
        TMailboxWork::TCycleMode mode;
        const char *said;
    } cases[] = {{TMailboxWork::kAll, "Er is niets verstuurd"},
                 {TMailboxWork::kSend, "Er is niets verstuurd"},
                 {TMailboxWork::kReceive, "Er is niets opgehaald"}};
    for (const auto &c : cases) {
        // Results pile up over the cycles of one work object; without the clearing the line counts
        // below would include the previous mode.
        work->Results().Clear();
        // True means that the cycle ran, not that anything was sent: it holds here without a
        // single account. False is the answer while another cycle is busy.
        ASSERT_TRUE(work->RunFramedCycle(c.mode));
        ASSERT_EQ(work->Results().Lines().size(), 2) << Pane(*work).toStdString();
        EXPECT_EQ(work->Results().Lines()[0],
                  QString::fromUtf8(c.said)
                      + QStringLiteral(": er is geen account in gebruik. Voer onder Instellingen een account in en "
                                       "zet \"Gebruiken?\" aan."));
        EXPECT_TRUE(work->Results().Lines()[1].startsWith(QStringLiteral("----- GEREED [")));
    }
    work->Results().Clear();
    ASSERT_TRUE(work->RunFramedCycle(TMailboxWork::kCleanup));
    ASSERT_EQ(work->Results().Lines().size(), 1);
    EXPECT_TRUE(work->Results().Lines()[0].startsWith(QStringLiteral("----- GEREED [")));

    // This account leaves both keep periods at their defaults, so the clean-up has no step to
    // announce and the closing line again stands alone.
    StoreAccount(Tx(), Account(QStringLiteral("ACC1"), 1));
    work->Results().Clear();
    ASSERT_TRUE(work->RunFramedCycle(TMailboxWork::kCleanup));
    EXPECT_EQ(work->Results().Lines().size(), 1) << Pane(*work).toStdString();
    // The name of the account at work is gone once the cycle is over.
    EXPECT_EQ(work->ActiveAccountText(), QStringLiteral("Geen"));
}

// The keep period counts whole days back from today's 00:00. With 3 days on the 20th the limit is
// the 17th at 00:00:00: a file of the 16th at 23:59:59 goes, one of exactly the limit stays.
TEST_F(CycleTest, CleanUpDeletesWhatWasWrittenBeforeMidnightOfTheKeepPeriod)
{
    TAccount account = Account(QStringLiteral("ACC1"), 1);
    // Zero switches the clean-up of incoming files off; it does not mean that everything older
    // than today goes.
    account.INST_IN_DELETE_AFTER_DAYS = 0;
    account.INST_OUT_DELETE_AFTER_DAYS = 3;
    StoreAccount(Tx(), account);
    // The rule gives the account an incoming folder, so that the old file in its GOED folder is
    // one that belongs to the account.
    StoreFolderRule(Tx(), QStringLiteral("ACC1"), QStringLiteral("A"), QStringLiteral("X"), QString(), Path(QStringLiteral("in")));
    const QString processed = account.INST_OUT_FOLDER + QStringLiteral("VERWERKT/");
    const QDateTime midnight(QDate::currentDate().addDays(-3), QTime(0, 0));
    struct Stamp {
        const char *name;
        QDateTime written;
        bool kept;
    };
    const Stamp stamps[] = {
        {"oud.att", midnight.addSecs(-1), false},
        {"grens.att", midnight, true},
        {"nieuw.att", QDateTime::currentDateTime(), true},
    };
    for (const Stamp &s : stamps) {
        const QString path = processed + QLatin1String(s.name);
        ASSERT_TRUE(WriteFile(path, "x"));
        // Qt sets a file time only on an open file, and the time has to be set after the content,
        // since writing would set it to now again.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(s.written, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("in/GOED/oud.edi")), "x"));
    QFile goed(Path(QStringLiteral("in/GOED/oud.edi")));
    ASSERT_TRUE(goed.open(QIODevice::ReadWrite));
    // Thirty days before the limit, so 33 days old: far past the outgoing period, which must not
    // be applied to incoming files.
    ASSERT_TRUE(goed.setFileTime(midnight.addDays(-30), QFileDevice::FileModificationTime));
    goed.close();

    auto work = Work();
    work->RunFramedCycle(TMailboxWork::kCleanup);
    for (const Stamp &s : stamps)
        EXPECT_EQ(QFileInfo::exists(processed + QLatin1String(s.name)), s.kept) << s.name;
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("in/GOED/oud.edi")))) << "incoming keep period 0 keeps all";
    // One deletion is oud.att alone. The count would show it if the incoming file or the one on
    // the limit had been taken too.
    EXPECT_TRUE(Pane(*work).contains(QStringLiteral("1 berichten verwijderd."))) << Pane(*work).toStdString();
}

// Holds a cycle halfway with two semaphores and tries to start others meanwhile. The first
// semaphore tells the test that the cycle has arrived, the second lets the cycle go on.
TEST_F(CycleTest, TheBusyFlagKeepsASecondCycleOutAndTheStatusFileFollows)
{
    TAccount account = Account(QStringLiteral("ACC1"), 1);
    // A keep period is needed here: without one the clean-up writes no "Opruimen" line, the
    // listener would never fire and the wait below would run out.
    account.INST_IN_DELETE_AFTER_DAYS = 1;
    account.INST_STATUSFILE_CREATE = true;
    account.INST_STATUSFILE_PATH = Path(QStringLiteral("status"));
    StoreAccount(Tx(), account);
    // One waiting envelope, recognised by the account's ENV extension. The clean-up mode does not
    // send it, so the status file must still count it at the end.
    ASSERT_TRUE(WriteFile(account.INST_OUT_FOLDER + QStringLiteral("WACHT.ENV"), "TO            =    a@t.nl\r\n"));
    auto work = Work();
    work->SetNextCheckText(QStringLiteral("Volgende controle om: 10:15:00"));
    QSemaphore entered;
    QSemaphore release;
    // Runs on the thread of the cycle. On the test's own thread the acquire would block for ever,
    // because the release comes from the test further down.
    work->Results().SetListener([&](const QString &line) {
        if (line.startsWith(QStringLiteral("----- Opruimen"))) {
            entered.release();
            release.acquire();
        }
    });
    ASSERT_TRUE(work->StartCycle(TMailboxWork::kCleanup));
    ASSERT_TRUE(entered.tryAcquire(1, 30000));
    EXPECT_TRUE(work->Busy());
    EXPECT_EQ(work->ActiveAccountText(), QStringLiteral("ACC1"));
    // Both ways to start must refuse at once. If either waited for the running cycle, the test
    // would hang, as that cycle goes on only after the release below.
    EXPECT_FALSE(work->StartCycle(TMailboxWork::kAll));
    EXPECT_FALSE(work->RunFramedCycle(TMailboxWork::kAll));
    release.release();
    // The status file is written by the cycle, so it can be read only after the cycle's thread is
    // done.
    work->WaitForCycle();
    EXPECT_FALSE(work->Busy());
    EXPECT_EQ(ReadFile(Path(QStringLiteral("status/STATUS.WQK"))),
              QByteArray("Nog te versturen berichten: 1\r\nVandaag ontvangen berichten: 0\r\n"
                         "Vandaag verstuurde berichten: 0\r\nVolgende controle om: 10:15:00\r\n"));
    // The refused starts leave no trace in the results: there is one closing line for the one
    // cycle that ran.
    EXPECT_EQ(Pane(*work).count(QStringLiteral("----- GEREED [")), 1);
}

// A cancel given in the receive step stores no message, yet the send step that follows still sends
// one of the two envelopes before it stops. The cancel therefore takes effect between messages
// there, not before the first.
TEST_F(CycleTest, CancelDuringTheReceiveStepOfModeThreeSendsOneEnvelope)
{
    SmtpServer smtp;
    PLONIX_REQUIRE_TOOL(smtp.Start(), "python3-aiosmtpd: " + smtp.StartError());
    DovecotServer pop;
    PLONIX_REQUIRE_TOOL(pop.Start(21, QStringLiteral("acc1"), QStringLiteral("pop-geheim")),
                        "dovecot-pop3d: " + pop.StartError());
    TAccount account = Account(QStringLiteral("ACC1"), 1);
    account.INST_POP_SERVER = pop.Address();
    account.INST_POP_USERNAME = QStringLiteral("acc1");
    account.INST_POP_PASSWORD = QStringLiteral("pop-geheim");
    StoreAccount(Tx(), account);
    StoreFolderRule(Tx(), QStringLiteral("ACC1"), QStringLiteral("A"), QString(), QStringLiteral("@"), Path(QStringLiteral("in")));
    pop.Deliver("From: a@b.nl\r\nSubject: een\r\n\r\nx\r\n");
    for (const char *name : {"E1.edi", "E2.edi"})
        ASSERT_TRUE(WriteFile(account.INST_OUT_FOLDER + QLatin1String(name), "[recipient]a@t.nl\r\n[subject]S\r\nUNB'\r\n"));
    auto work = Work(smtp.Port());
    TMailboxWork *raw = work.get();
    // The cancel comes from inside the listener, on the cycle's own thread, so CancelAccount must
    // not wait for the cycle to end. The whole line is compared, which fixes the moment: receiving
    // has been announced, nothing is stored yet.
    work->Results().SetListener([raw](const QString &line) {
        if (line == QStringLiteral("Ophalen van alle aanwezige berichten uit de postbus."))
            raw->CancelAccount();  // "Huidige account afbreken"
    });
    ASSERT_TRUE(work->StartCycle(TMailboxWork::kAll));
    work->WaitForCycle();
    const QString pane = Pane(*work);
    EXPECT_TRUE(pane.contains(QStringLiteral("Afgebroken. 0 Berichten opgeslagen."))) << pane.toStdString();
    EXPECT_TRUE(pane.contains(QStringLiteral("Afgebroken. Er zijn 1 berichten verstuurd."))) << pane.toStdString();
    EXPECT_EQ(smtp.Count(), 1);
    // The message is still on the POP server, so the cancelled receive has lost nothing.
    EXPECT_EQ(pop.Count(), 1);

    // The next start handles everything again.
    work->Results().SetListener({});
    work->Results().Clear();
    // The cancel does not stick to the work object: the same one now sends the envelope that was
    // left and closes with "Gereed" instead of "Afgebroken".
    work->RunFramedCycle(TMailboxWork::kSend);
    EXPECT_TRUE(Pane(*work).contains(QStringLiteral("Gereed. Er zijn 1 berichten verstuurd."))) << Pane(*work).toStdString();
}

// A background run with an account code handles that account only.
TEST_F(CycleTest, PlonixEdiBackgroundWithAnAccountCodeDoesOnlyThatAccount)
{
    // A process started while this one has the database open inherits the
    // engine's open file and its lock: the database is let go first.
    Release();
    SmtpServer smtp;
    PLONIX_REQUIRE_TOOL(smtp.Start(), "python3-aiosmtpd: " + smtp.StartError());
    const QString program = plonix::testing::ProgramCopy(QStringLiteral("PlonixEDI"), Path(QStringLiteral("bin")));
    ASSERT_FALSE(program.isEmpty()) << "PlonixEDI is not built";
    // The accounts are written by isql-fb, a process of its own, so that
    // this process never holds the database while the program runs.
    QByteArray sql;
    for (const QString &code : {QStringLiteral("ACC1"), QStringLiteral("ACC2")}) {
        // ACC2 comes first in order and the wanted ACC1 second, so a run that simply took the
        // first account would send the wrong message.
        const TAccount account = Account(code, code == QStringLiteral("ACC1") ? 2 : 1);
        sql += QStringLiteral("INSERT INTO SETTINGS (INST_CODE, INST_ORDER, INST_USE_SETTING, INST_OUT_FOLDER, "
                              "INST_OUT_ENVELOP_EXTENSION, INST_SENDER_EMAIL, INST_SMTP_SERVER, INST_LOGFILE_CREATE, "
                              "INST_LOGFILE_PATH) VALUES ('%1', %2, 1, '%3', 'ENV', '%4', '127.0.0.1', 1, '%5');\n")
                   .arg(code)
                   .arg(account.INST_ORDER)
                   .arg(account.INST_OUT_FOLDER, account.INST_SENDER_EMAIL, Path(code + QStringLiteral("/log")))
                   .toUtf8();
        ASSERT_TRUE(WriteFile(account.INST_OUT_FOLDER + QStringLiteral("M.edi"),
                              "[recipient]a@t.nl\r\n[subject]" + code.toUtf8() + "\r\nUNB'\r\n"));
    }
    // The program is another process and sees only committed rows.
    sql += "COMMIT;\n";
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    // With -bail isql stops at the first failing statement, which makes the exit code checked
    // below tell whether the rows went in.
    isql.start(QStringLiteral("isql-fb"),
               {QStringLiteral("-bail"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), m_settings.database});
    PLONIX_REQUIRE_TOOL(isql.waitForStarted(10000), "isql-fb (firebird3.0-utils)");
    isql.write(sql);
    // The end of its input is what ends isql; with the channel open it would wait for more
    // statements until the time ran out.
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(30000));
    ASSERT_EQ(isql.exitCode(), 0) << isql.readAll().constData();
    // The program looks for its INI file in its own folder, hence beside the copy. The SMTP port
    // has to come from there too, since a separate process knows nothing of this test's settings.
    ASSERT_TRUE(WriteFile(QFileInfo(program).path() + QStringLiteral("/PlonixEDI.ini"),
                          "[DB]\r\nProtocol=Local\r\nDatabase=" + m_settings.database.toUtf8() +
                              "\r\n[PLONIX]\r\nSMTPPort=" + QByteArray::number(smtp.Port()) + "\r\n"));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Takes the display away, as a run from a scheduler has none; a background run must work
    // without it.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal"));
    environment.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The code is given in small letters while the account is stored as ACC1. ParseStartOptions
    // passes it on as typed, so this also checks that the account is found regardless of case.
    process.start(program, {QStringLiteral("/BACKGROUND"), QStringLiteral("acc1")});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(process.readAll());
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    ASSERT_EQ(smtp.Count(), 1) << output.toStdString();
    // Each account's message carries its code as the subject, so the subject tells which account
    // sent it.
    EXPECT_EQ(smtp.Message(1).value(QStringLiteral("subject")).toString(), QStringLiteral("ACC1"));
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("ACC2/out/M.edi")))) << "the other account untouched";
    EXPECT_TRUE(output.contains(QStringLiteral("----- GEREED ["))) << output.toStdString();
    // The background run appends its results to the day's cycle log.
    const QString dayLog = Path(QStringLiteral("ACC1/log/")) + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                           QStringLiteral(".log");
    EXPECT_TRUE(ReadFile(dayLog).contains("Gereed. Er zijn 1 berichten verstuurd.")) << dayLog.toStdString();
}

// A program started while the settings database was open inherited the
// engine's open database file and with it the file's lock: the next run of
// PlonixEDI could not open its database while that program lived.
TEST_F(CycleTest, AStartedProgramDoesNotHoldTheSettingsDatabase)
{
    const QString program = plonix::testing::ProgramCopy(QStringLiteral("PlonixEDI"), Path(QStringLiteral("bin")));
    ASSERT_FALSE(program.isEmpty()) << "PlonixEDI is not built";
    ASSERT_TRUE(WriteFile(QFileInfo(program).path() + QStringLiteral("/PlonixEDI.ini"),
                          "[DB]\r\nProtocol=Local\r\nDatabase=" + m_settings.database.toUtf8() + "\r\n"));
    TAppExec exec;
    exec.ExeName = QStringLiteral("/bin/sleep");
    exec.ExeParams = QStringList{QStringLiteral("6")};
    // Has to come before Release(): only a child started while the database is open could inherit
    // its file. Execute must also return without waiting, or the sleeping child would be gone
    // before the program starts.
    exec.Execute();
    Release();
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(program, {QStringLiteral("/BACKGROUND")});
    ASSERT_TRUE(run.waitForFinished(60000));
    // A database that cannot be opened ends the program with kExitStartFailed (1), so 0 shows that
    // the sleeping child holds no lock.
    EXPECT_EQ(run.exitCode(), 0) << run.readAll().constData();
}

// ---- the weekly schedule ----

struct ScheduleHarness {
    // Stands in for the window around a schedule: the hooks read these fields at each call, so a
    // test changes the situation by assigning to them. Bands are numbered from 1, the array from
    // 0. The hooks keep the address of this object, so it must not be copied or moved.
    TInits inits;
    TScheduleRow bands[2];
    int cycles = 0;
    bool busy = false;
    TWeeklySchedule schedule{TWeeklySchedule::THooks{
        [this] { return inits; }, [this](int band) { return bands[band - 1]; }, [this] { return busy; },
        [this] { ++cycles; }, {}}};
};

// The times are passed in, so no real clock is involved. The start of a band belongs to it, its
// end does not.
TEST(WeeklyScheduleTest, ABandHoldsFromItsStartUntilJustBeforeItsEnd)
{
    ScheduleHarness h;
    h.inits.INIT_AUTO_CHECK = true;
    const QDate monday(2026, 12, 14);
    ASSERT_EQ(TWeeklySchedule::DayNumber(monday), 2);
    // Monday has day number 2 and sits at index 1. This is a reference into the harness, so the
    // later assignments change what the band hook returns at the next tick.
    TScheduleDay &day = h.bands[0].days[1];
    day = TScheduleDay{true, QTime(8, 0), QTime(17, 0), 0};

    h.schedule.tmrTijdTimer(QDateTime(monday, QTime(7, 59, 59)));
    EXPECT_EQ(h.cycles, 0);
    EXPECT_FALSE(h.schedule.IntervalTimerActive());
    // The first tick inside the band starts a cycle at once and sets the interval timer going; it
    // does not wait for one interval first.
    h.schedule.tmrTijdTimer(QDateTime(monday, QTime(16, 59, 59)));
    EXPECT_EQ(h.cycles, 1) << "in force at 16:59:59";
    EXPECT_TRUE(h.schedule.IntervalTimerActive());
    EXPECT_EQ(h.schedule.IntervalMilliseconds(), 5 * 60000) << "interval 0 counts as 5 minutes";
    EXPECT_EQ(h.schedule.Caption(), QStringLiteral("PlonixEDI (Inbelrooster actief)"));
    h.schedule.tmrTijdTimer(QDateTime(monday, QTime(17, 0, 0)));
    EXPECT_FALSE(h.schedule.IntervalTimerActive()) << "not in force at 17:00:00";
    EXPECT_EQ(h.cycles, 1);
    EXPECT_EQ(h.schedule.Caption(), QStringLiteral("PlonixEDI"));

    // A band that ends at 00:00 or before its start never starts a cycle.
    day = TScheduleDay{true, QTime(9, 0), QTime(0, 0), 10};
    h.bands[1].days[1] = TScheduleDay{true, QTime(12, 0), QTime(11, 0), 10};
    h.schedule.tmrTijdTimer(QDateTime(monday, QTime(12, 30)));
    EXPECT_EQ(h.cycles, 1);

    // No cycle while one runs; paused starts nothing.
    day = TScheduleDay{true, QTime(8, 0), QTime(17, 0), 15};
    h.busy = true;
    h.schedule.tmrTijdTimer(QDateTime(monday, QTime(9, 0)));
    EXPECT_EQ(h.cycles, 1);
    h.busy = false;
    h.schedule.aStopExecute(QDateTime(monday, QTime(9, 0)));
    h.schedule.tmrTijdTimer(QDateTime(monday, QTime(9, 0, 1)));
    EXPECT_EQ(h.cycles, 1);
    h.schedule.aStartExecute(QDateTime(monday, QTime(9, 0, 2)));
    // From the restart at 09:00:02 up to and including this check at 09:15:02 just one cycle is
    // started. The next check is counted from this one: 09:15:02 plus 15 minutes gives 09:30:02.
    h.schedule.tmrControleTimer(QDateTime(monday, QTime(9, 15, 2)));
    EXPECT_EQ(h.cycles, 2);
    EXPECT_EQ(h.schedule.NextCheckText(), QStringLiteral("Volgende controle om: 09:30:02"));
}

// ---- the program log ----

TEST(LogFileTest, KeepsTheNewestLinesAndASecondCopyStaysSilent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PlonixEDI.log"));
    QByteArray old;
    for (int i = 1; i <= 150; ++i)
        old += "[01-12-2026 08:00:00][Info   ] regel " + QByteArray::number(i) + "\r\n";
    ASSERT_TRUE(WriteFile(path, old));
    {
        TLogFile log;
        log.SetDateTimeFormat(QStringLiteral("dd-MM-yyyy hh:mm:ss"));
        // Format and clock must be set before the file name, because SetFileName opens the log and
        // writes "Logging started." with them right away.
        log.SetClock([] { return QDateTime(QDate(2026, 12, 16), QTime(9, 5, 0)); });
        log.SetFileName(path);
        ASSERT_TRUE(log.Ready());
        const QStringList lines = QString::fromUtf8(ReadFile(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 100) << "loaded whole, cut to 100 at the first new line";
        EXPECT_EQ(lines.first(), QStringLiteral("[01-12-2026 08:00:00][Info   ] regel 52"));
        EXPECT_EQ(lines.last(), QStringLiteral("[16-12-2026 09:05:00][Info   ] Logging started."));

        // The file is held by the first log. The second one reports that through Ready() and a
        // line count of -1, and its Add is dropped without an error.
        TLogFile second;
        second.SetFileName(path);
        EXPECT_FALSE(second.Ready());
        EXPECT_EQ(second.Lines(), -1);
        second.Add(QStringLiteral("niet"), ltError);

        log.Add(QStringLiteral("kort"), ltError);
        // The log was full, so the new line pushed the oldest one out. It is in the file at once,
        // while the log is still open.
        EXPECT_EQ(log.Lines(), 100);
        EXPECT_TRUE(ReadFile(path).endsWith("[16-12-2026 09:05:00][Error  ] kort\r\n"));
        EXPECT_FALSE(ReadFile(path).contains("niet"));
        EXPECT_EQ(TLogFile::Tag(7), QStringLiteral("[Except ]"));
    }
    // The closing line and the empty line after it are written when the log object goes, which is
    // why the log lives in a block of its own.
    EXPECT_TRUE(ReadFile(path).endsWith("Logging ended.\r\n\r\n"));
}

// ---- the program runner and the version reader ----

// The runner used to change this program's own folder and to wait for ever.
TEST(AppExecTest, StartsInTheChildsFolderOnlyAndACancelEndsTheWait)
{
    TAppExec exec;
    exec.ExeName = QStringLiteral("prog");
    // One empty parameter still counts as a parameter: the separating space is there with nothing
    // behind it.
    exec.ExeParams = QStringList{QString()};
    EXPECT_EQ(exec.CommandLine(), QStringLiteral("prog "));
    // A closing backslash is cut off, except below, where it belongs to the root of a drive: "C:"
    // alone would mean something else.
    exec.SetExePath(QStringLiteral("/srv/prog\\"));
    EXPECT_EQ(exec.ExePath(), QStringLiteral("/srv/prog"));
    exec.SetExePath(QStringLiteral("C:\\"));
    EXPECT_EQ(exec.ExePath(), QStringLiteral("C:\\"));
    EXPECT_EQ(exec.ErrorText(), QStringLiteral("No execution"));

    exec.Clear();
    exec.ExeName = QStringLiteral("/bestaat/niet/programma");
    try {
        exec.Execute();
        // Reached only when Execute does not throw. The error number 2 checked afterwards is
        // ENOENT, no such file.
        ADD_FAILURE() << "a missing program starts";
    } catch (const EAppExecWinExec &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("File was not found"));
    }
    EXPECT_EQ(exec.ErrNo(), 2);

    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    exec.Clear();
    // The child runs until it finds "stop" (30 s at most) and lets go of the
    // test's output at once: started on its own, it would otherwise hold the
    // output that ctest reads until it ends, and the test with it.
    exec.ExeName = QStringLiteral("/bin/sh");
    // One string with the quotes inside: the runner itself has to split it so that the shell gets
    // -c and the whole script as two arguments.
    exec.ExeParams = QStringList{QStringLiteral(
        "-c \"exec >/dev/null 2>&1 </dev/null; pwd > waar.txt; i=0; "
        "while [ ! -e stop ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done; touch ended\"")};
    // The script uses bare file names, so waar.txt, stop and ended land here only if the child
    // really starts in this folder.
    exec.SetExePath(dir.path());
    exec.Wait = true;
    QElapsedTimer timer;
    timer.start();
    // The function is asked repeatedly during the wait, and true ends the wait, not the child.
    // Half a second leaves the shell time to write waar.txt, which is read below.
    exec.Execute([&timer] { return timer.elapsed() > 500; });
    // Well under the 30 seconds the child can last, so a wait that ignored the cancel would be
    // noticed.
    EXPECT_LT(timer.elapsed(), 10000) << "the cancel ended the wait";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("ended")))) << "the child was still at work";
    EXPECT_EQ(QDir::currentPath(), before) << "this program's folder stays";
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("waar.txt"))).trimmed(), QFile::encodeName(dir.path()));
    EXPECT_EQ(exec.ErrNo(), 0);
    // Lets the child finish. Had the cancel killed it, "ended" would never appear; waiting for
    // that file also keeps the temporary folder in place until the child is done with it.
    ASSERT_TRUE(WriteFile(dir.filePath(QStringLiteral("stop")), "x"));
    QElapsedTimer stopping;
    stopping.start();
    while (!QFileInfo::exists(dir.filePath(QStringLiteral("ended"))) && stopping.elapsed() < 10000)
        QThread::msleep(10);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("ended")))) << "the child ran on after the wait";

    exec.Clear();
    exec.ExeName = QStringLiteral("/bin/true");
    // The program exists but the folder does not; that must be an error of its own kind instead of
    // a start in some other folder.
    exec.SetExePath(dir.filePath(QStringLiteral("weg")));
    EXPECT_THROW(exec.Execute(), EAppExecChDir);
}

TEST(ProjInfoTest, ReadsTheSuitesVersionAndLeavesOtherFilesAlone)
{
    TProjInfo info;
    info.SetEXEName(QStringLiteral("/bestaat/niet"));
    EXPECT_TRUE(info.EXEName().isEmpty());
    // A marker: reading a file that carries no version must leave the fields as they were, not
    // empty them.
    info.FileVersion = QStringLiteral("blijft");
    info.SetEXEName(QStringLiteral("/bin/sh"));
    info.ReadVersionInfo();
    EXPECT_EQ(info.FileVersion, QStringLiteral("blijft"));
    EXPECT_TRUE(info.AllItems.isEmpty());

    // The running program carries the suite's version.
    info.SetEXEName(plonix::os::ProgramFilePath());
    info.ReadVersionInfo();
    const auto version = plonix::os::ProgramVersion();
    EXPECT_EQ(info.FileVersion, QStringLiteral("%1.%2.%3.%4").arg(version.major).arg(version.minor).arg(version.release).arg(version.build));
    ASSERT_FALSE(info.AllItems.isEmpty());
    EXPECT_EQ(info.AllItems.last(), QStringLiteral("Nederlands"));
}

}  // namespace

namespace {

TEST_F(CycleTest, AnAccountWithAWindowsPathIsSkippedWithThePathRulesMessage)
{
    TAccount windows = Account(QStringLiteral("WIN"), 1);
    // Set after Account() has made its normal folder, so no folder with this name is created on
    // disk. This account comes first in order, which shows that skipping it does not end the
    // cycle.
    windows.INST_OUT_FOLDER = QStringLiteral("C:\\Plonix\\Edi\\Out\\");
    StoreAccount(Tx(), windows);
    TAccount good = Account(QStringLiteral("GOED"), 2);
    StoreAccount(Tx(), good);
    auto work = Work();
    work->RunFramedCycle(TMailboxWork::kSend);
    const QString pane = Pane(*work);
    EXPECT_TRUE(pane.contains(QStringLiteral("Account WIN wordt overgeslagen: Het pad"))) << pane.toStdString();
    EXPECT_FALSE(pane.contains(QStringLiteral("----- VERSTUREN WIN")));
    EXPECT_TRUE(pane.contains(QStringLiteral("----- VERSTUREN GOED"))) << "the next account follows";
}

}  // namespace

namespace {

// A dial-up account whose entry is the network, one whose connect command
// fails and one whose command never ends.
TEST_F(CycleTest, ADialUpAccountDoesItsWorkOnceFromTheConnectedEvent)
{
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("fail.sh")), "#!/bin/sh\nexit 1\n"));
    // With exec the sleep takes the place of the shell, so the process that the dialer started is
    // the sleep itself and no second one is left behind.
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("forever.sh")), "#!/bin/sh\nexec sleep 600\n"));
    // A freshly written file cannot be executed; without this the scripts would fail to start
    // instead of failing or hanging as meant.
    for (const char *script : {"fail.sh", "forever.sh"})
        QFile::setPermissions(Path(QLatin1String(script)), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Kantoor-LAN has no section here and so no connect command, yet it must reach "Verbonden...".
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("dialup.ini")),
                          QStringLiteral("[Faalt]\nConnect=%1\n[Hangt]\nConnect=%2\n")
                              .arg(Path(QStringLiteral("fail.sh")), Path(QStringLiteral("forever.sh")))
                              .toUtf8()));
    struct Case {
        const char *entry;
        QStringList expected;
    };
    const QString abort = QStringLiteral("Inbelpoging afgebroken op ");
    const Case cases[] = {
        {"Kantoor-LAN",
         {QStringLiteral("Verbinding maken gestart."), QStringLiteral("Bezig met verbinden..."),
          QStringLiteral("Verbonden..."), QStringLiteral("----- Opruimen oude berichten ACC1 ["),
          QStringLiteral("0 berichten verwijderd."), QStringLiteral("Verbinding verbroken."), QStringLiteral("----- GEREED [")}},
        {"Faalt",
         {QStringLiteral("Verbinding maken gestart."), QStringLiteral("Bezig met verbinden..."),
          QStringLiteral("651: Het modem (of een ander apparaat voor de verbinding) heeft een fout gemeld."), abort,
          QStringLiteral("Verbinding verbroken."), QStringLiteral("----- GEREED [")}},
        {"Hangt",
         {QStringLiteral("Verbinding maken gestart."), QStringLiteral("Bezig met verbinden..."), abort,
          QStringLiteral("Verbinding verbroken."), QStringLiteral("----- GEREED [")}},
    };
    for (const Case &c : cases) {
        TAccount account = Account(QStringLiteral("ACC1"), 1);
        account.INST_RAS_USE = true;
        account.INST_RAS_NAME = QLatin1String(c.entry);
        // Gives the clean-up something to do, so that its lines show whether the account's work
        // was done: once after a connection, not at all after a failed or hanging one.
        account.INST_OUT_DELETE_AFTER_DAYS = 1;
        StoreAccount(Tx(), account);
        auto work = Work();
        auto dialer = std::make_unique<TDialUpDialer>();
        dialer->SetPhoneBook(Path(QStringLiteral("dialup.ini")));
        // Hangt depends on these: its command would sleep for 600 seconds, while the whole cycle
        // has to be over within 15. They are set before the dialer is handed over, as the work
        // object owns it from then on.
        dialer->SetTimeouts(800, 2000);
        work->SetDialer(std::move(dialer));
        QElapsedTimer timer;
        timer.start();
        // On the cycle's own thread, as the window starts it.
        ASSERT_TRUE(work->StartCycle(TMailboxWork::kCleanup));
        work->WaitForCycle();
        EXPECT_LT(timer.elapsed(), 15000) << c.entry;
        const QStringList lines = work->Results().Lines();
        // The equal count makes the index loop below valid and also proves that no step ran twice.
        ASSERT_EQ(lines.size(), c.expected.size()) << c.entry << "\n" << Pane(*work).toStdString();
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].startsWith(c.expected[i])) << c.entry << ": " << lines[i].toStdString();
        if (c.expected.contains(abort)) {
            const QString line = lines[c.expected.indexOf(abort)];
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^Inbelpoging afgebroken op \\d\\d/\\d\\d/\\d\\d om "
                                                          "\\d\\d:\\d\\d:\\d\\d\\.$"))
                            .match(line)
                            .hasMatch())
                << line.toStdString();
        }
        EXPECT_EQ(work->ConnectionText(), QStringLiteral("Niet verbonden"));
    }
}

// A background run's counts never reached the INI file: no window, so no
// close that wrote them.
TEST_F(CycleTest, ABackgroundRunAddsItsCountsToTheTotalsOfTheIniFile)
{
    SmtpServer server;
    PLONIX_REQUIRE_TOOL(server.Start(), "python3-aiosmtpd: " + server.StartError());
    const QString ini = Path(QStringLiteral("bin/PlonixEDI.ini"));
    // Starting values other than zero show that the run adds to them: one message sent makes
    // TotalOut 4 + 1 = 5, and TotalIn stays 7.
    ASSERT_TRUE(WriteFile(ini, QStringLiteral("[MSG]\r\nTotalIn=7\r\nTotalOut=4\r\n[PLONIX]\r\nSMTPPort=%1\r\n")
                                   .arg(server.Port())
                                   .toUtf8()));
    const TAccount account = Account(QStringLiteral("ACC1"), 1);
    StoreAccount(Tx(), account);
    ASSERT_TRUE(WriteFile(account.INST_OUT_FOLDER + QStringLiteral("A.edi"), "[recipient]a@t.nl\r\n[subject]S\r\nUNB'\r\n"));
    // Called in this process on the fixture's open data module. The program path is only used to
    // place the log file beside it, so no program has to exist there.
    RunBackgroundCycleOf(Dm(), ini, Path(QStringLiteral("bin/PlonixEDI")), QString());
    EXPECT_EQ(server.Count(), 1);
    const plonix::ini::IniFile written(ini);
    // The default of -1 sets a missing key apart from a total that was written.
    EXPECT_EQ(written.ReadInteger(QStringLiteral("MSG"), QStringLiteral("TotalOut"), -1), 5);
    EXPECT_EQ(written.ReadInteger(QStringLiteral("MSG"), QStringLiteral("TotalIn"), -1), 7);
}

}  // namespace
