// PlonixEDI's main window offscreen over a settings database of the test's
// own: cycles from the keys, close refused while one runs, the INI settings
// the window keeps, and the save of the results pane.

#include "apps/plonixedi/dial_up_dialer.h"
#include "apps/plonixedi/tests/plonixedi_test_support.h"
#include "apps/plonixedi/ui/main_window.h"
#include "apps/plonixedi/ui/progress_cyl.h"
#include "platform/ini/ini_file.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace plonix::edimail;
using namespace plonix::edimail::testing;

namespace {

// Drives a real TfrmMain over the fixture's settings database and an INI file in the test's own
// folder, and reads the outcome from the results pane, the bars, the INI file, the folders and the
// log. INI text and accounts are written before Window() makes the form, because the form starts
// from what it finds there. A cycle runs on after the key press that starts it, so the tests wait
// for a text in the pane, mostly the closing line "----- GEREED [", before they check anything.
class MainWindowTest : public SettingsDatabaseFixture {
protected:
    QString Ini() const { return Path(QStringLiteral("PlonixEDI.ini")); }
    // The ASSERT leaves this helper, not the test that calls it: a failed write marks the test as
    // failed, but the test's next lines still run.
    void WriteIni(const QByteArray &text) { ASSERT_TRUE(WriteFile(Ini(), text)); }
    QString IniValue(const QString &section, const QString &key) const
    {
        return plonix::ini::IniFile(Ini()).ReadString(section, key, QStringLiteral("<none>"));
    }
    std::unique_ptr<TfrmMain> Window()
    {
        auto window = std::make_unique<TfrmMain>(Dm(), Ini());
        window->SetBackgroundMode(false);
        window->show();
        // Qt fires a window's shortcuts while that window is the active one, so the helper
        // activates it before a test sends F5, F6 or F7.
        QApplication::setActiveWindow(window.get());
        return window;
    }
    static QString Pane(const TfrmMain &window) { return window.Results()->toPlainText(); }
    // An active account that sends from the outbox to the local SMTP port.
    static TAccount OutboxAccount(const QString &outbox)
    {
        TAccount account;
        account.INST_CODE = QStringLiteral("ACC1");
        account.INST_ORDER = 1;
        account.INST_USE_SETTING = true;
        account.INST_OUT_FOLDER = outbox;
        account.INST_OUT_ENVELOP_EXTENSION = QStringLiteral("ENV");
        // The account names the server but not the port: the port comes from SMTPPort under
        // [PLONIX] in the INI file.
        account.INST_SMTP_SERVER = QStringLiteral("127.0.0.1");
        return account;
    }
};

// F5 starts a cycle that hangs in its dial. While it hangs, closing is tried through the action
// and through the window itself; once the dial is given up, the same action closes the window and
// the totals reach the INI file.
TEST_F(MainWindowTest, CloseDuringACycleDoesNothingAndTheTotalsAreWrittenAfterwards)
{
    // 7 and 3 differ, so totals written under each other's key would show. The time-out of 5000 is
    // lower than the window accepts; it works with 30000 instead.
    WriteIni("[MSG]\r\nTotalIn=7\r\nTotalOut=3\r\n[BEELDBANK]\r\nBeeldbankTimeOut=5000\r\n");
    // A dial-up account whose connect command never ends holds the cycle
    // until the dial is given up.
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("forever.sh")), "#!/bin/sh\nexec sleep 600\n"));
    // The phone book names the script itself as the command, so it needs the execute right. Its
    // "exec" lets sleep take over the shell's process, so ending that one process leaves no sleep
    // behind.
    QFile::setPermissions(Path(QStringLiteral("forever.sh")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The section name is what INST_RAS_NAME of the account refers to; the two must stay equal for
    // the dial to find its command.
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("dialup.ini")),
                          QStringLiteral("[Hangt]\nConnect=%1\n").arg(Path(QStringLiteral("forever.sh"))).toUtf8()));
    TAccount account;
    account.INST_CODE = QStringLiteral("ACC1");
    account.INST_ORDER = 1;
    account.INST_USE_SETTING = true;
    account.INST_RAS_USE = true;
    account.INST_RAS_NAME = QStringLiteral("Hangt");
    StoreAccount(Tx(), account);

    auto window = Window();
    EXPECT_EQ(window->IniSettings().beeldbankTimeOut, 30000);
    // The INI file has no SMTPPort, so this is the value used when the key is missing.
    EXPECT_EQ(window->Work().ProgramSettings().smtpPort, 25);
    auto dialer = std::make_unique<TDialUpDialer>();
    dialer->SetPhoneBook(Path(QStringLiteral("dialup.ini")));
    // The script sleeps for 600 seconds, so it is these limits, not the end of the command, that
    // bring the cycle to its end.
    dialer->SetTimeouts(1500, 2000);
    // The work object takes over the dialer, and the local pointer is empty from here on. It has
    // to be in place before F5 starts the cycle.
    window->Work().SetDialer(std::move(dialer));

    QTest::keyClick(window.get(), Qt::Key_F5);
    // Waiting for this text makes sure that the cycle is inside the dial; without it the close
    // attempts below could come before the cycle has begun.
    ASSERT_TRUE(WaitUntil([&] { return Pane(*window).contains(QStringLiteral("Bezig met verbinden...")); }))
        << Pane(*window).toStdString();
    EXPECT_FALSE(window->aSendReceive->isEnabled());
    EXPECT_TRUE(window->aCancelAccount->isEnabled());
    // Two separate routes are tried: the action, which is disabled during a cycle and then ignores
    // trigger(), and the window's own close event.
    window->aClose->trigger();
    window->close();
    EXPECT_TRUE(window->isVisible());
    // The other keys start nothing while the cycle runs.
    QTest::keyClick(window.get(), Qt::Key_F6);

    ASSERT_TRUE(WaitUntil([&] { return window->aClose->isEnabled(); }));
    EXPECT_TRUE(Pane(*window).contains(QStringLiteral("Inbelpoging afgebroken op "))) << Pane(*window).toStdString();
    // One closing line for the whole pane shows that the F6 pressed during the dial did not run a
    // cycle of its own.
    EXPECT_EQ(Pane(*window).count(QStringLiteral("----- GEREED [")), 1) << Pane(*window).toStdString();
    // What the file says now is overwritten by the window's totals at the end.
    WriteIni("[MSG]\r\nTotalIn=0\r\nTotalOut=0\r\n");
    window->aClose->trigger();
    EXPECT_FALSE(window->isVisible());
    // The window is destroyed before the file is read, so whatever it writes while closing or
    // going away is in the file by then.
    window.reset();
    EXPECT_EQ(IniValue(QStringLiteral("MSG"), QStringLiteral("TotalIn")), QStringLiteral("7"));
    EXPECT_EQ(IniValue(QStringLiteral("MSG"), QStringLiteral("TotalOut")), QStringLiteral("3"));
    // The file was replaced by one without this section while the window was open, so the value
    // can only come from the window: it writes the 30000 it worked with, not the 5000 it once
    // read.
    EXPECT_EQ(IniValue(QStringLiteral("BEELDBANK"), QStringLiteral("BeeldbankTimeOut")), QStringLiteral("30000"));
    // The port 25 that was in use is not written back, so the file keeps no key that nobody had
    // set.
    EXPECT_EQ(IniValue(QStringLiteral("PLONIX"), QStringLiteral("SMTPPort")), QStringLiteral("<none>"));
}

TEST_F(MainWindowTest, ResetCountsWritesZeroAtOnceAndInterceptReachesTheCycle)
{
    WriteIni("[MSG]\r\nTotalIn=12\r\nTotalOut=5\r\n[LOG]\r\nIntercept=1\r\n");
    auto window = Window();
    EXPECT_TRUE(window->Work().ProgramSettings().intercept);
    // The first two numbers are TotalIn and TotalOut from the INI file; the last two start at 0 in
    // a new window.
    EXPECT_EQ(window->TotalsText(), QStringLiteral("12 5 0 0"));
    window->aResetMsgCount->trigger();
    // The file is read while the window is still open, so the zeros do not wait for the close.
    EXPECT_EQ(IniValue(QStringLiteral("MSG"), QStringLiteral("TotalIn")), QStringLiteral("0"));
    EXPECT_EQ(IniValue(QStringLiteral("MSG"), QStringLiteral("TotalOut")), QStringLiteral("0"));
    EXPECT_EQ(window->TotalsText(), QStringLiteral("0 0 0 0"));
    // F6 without accounts: the cycle's closing line shows in the pane.
    QTest::keyClick(window.get(), Qt::Key_F6);
    EXPECT_TRUE(WaitUntil([&] { return Pane(*window).contains(QStringLiteral("----- GEREED [")); }));
}

TEST_F(MainWindowTest, F7WithoutAnAccountSaysNothingWasSentBeforeGereed)
{
    // Five envelopes wait in a folder that no account names.
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(WriteFile(Path(QStringLiteral("Uit/%1.ENV").arg(i)), "[envelope]\r\n"));
    auto window = Window();
    QTest::keyClick(window.get(), Qt::Key_F7);
    ASSERT_TRUE(WaitUntil([&] { return Pane(*window).contains(QStringLiteral("----- GEREED [")); }))
        << Pane(*window).toStdString();
    // Both searches below use this one copy, so their positions can be compared even if the pane
    // gets more text.
    const QString pane = Pane(*window);
    const qsizetype said = pane.indexOf(QStringLiteral("Er is niets verstuurd: er is geen account in gebruik."));
    // This has to stop the test: indexOf gives -1 for a missing text, and -1 would pass the
    // comparison with the closing line's position.
    ASSERT_GE(said, 0) << pane.toStdString();
    EXPECT_LT(said, pane.indexOf(QStringLiteral("----- GEREED [")));
    EXPECT_EQ(QDir(Path(QStringLiteral("Uit"))).entryList(QDir::Files).size(), 5);
}

TEST_F(MainWindowTest, F7MailsThroughTheServerShowsTheTrafficMaskedAndDrivesTheBars)
{
    SmtpServer server;
    PLONIX_REQUIRE_TOOL(server.Start(QStringLiteral("gebruiker-7"), QStringLiteral("juist-42")),
                        "python3-aiosmtpd: " + server.StartError());
    // The INI file is written after the server has started, since it needs the port of the running
    // server, and before the window that reads it.
    WriteIni(QStringLiteral("[LOG]\r\nIntercept=1\r\n[PLONIX]\r\nSMTPPort=%1\r\n").arg(server.Port()).toUtf8());
    const QString outbox = Path(QStringLiteral("out/"));
    QDir().mkpath(outbox);
    // Two messages: the overall bar counts two transfers.
    const QByteArray payload = "UNB+UNOA:3+8712345678901:14'\r\n" + QByteArray(40000, 'X') + "\r\n";
    ASSERT_TRUE(WriteFile(outbox + QStringLiteral("A.edi"), "[recipient]a@t.nl\r\n[subject]S1\r\n" + payload));
    // B is as small as A is large: its file is 38 bytes against more than 40000. The checks on the
    // transfer bar rely on B being mailed last.
    ASSERT_TRUE(WriteFile(outbox + QStringLiteral("B.edi"), "[recipient]b@t.nl\r\n[subject]S2\r\nUNB'\r\n"));
    TAccount account = OutboxAccount(outbox);
    account.INST_SENDER_EMAIL = QStringLiteral("kweker@plonix.nl");
    account.INST_SMTP_AUTHENTICATION = true;
    account.INST_SMTP_USERNAME = QStringLiteral("gebruiker-7");
    account.INST_SMTP_PASSWORD = QStringLiteral("juist-42");
    StoreAccount(Tx(), account);

    auto window = Window();
    window->Work().SetMailTimeout(5);
    QTest::keyClick(window.get(), Qt::Key_F7);
    ASSERT_TRUE(WaitUntil([&] { return Pane(*window).contains(QStringLiteral("----- GEREED [")); }))
        << Pane(*window).toStdString();
    // Lets updates that still wait in the event loop reach the pane and the bars before they are
    // read.
    QCoreApplication::processEvents();
    const QString pane = Pane(*window);
    ASSERT_EQ(server.Count(), 2) << pane.toStdString();
    EXPECT_TRUE(pane.contains(QStringLiteral("---> Send intercept    : AUTH LOGIN"))) << pane.toStdString();
    // 235 is the SMTP reply to a successful login, so this line also shows that the right password
    // was sent although the pane hides it.
    EXPECT_TRUE(pane.contains(QStringLiteral("<--- Receive intercept : 235"))) << pane.toStdString();
    // AUTH LOGIN sends the name and the password in base64, so both the encoded and the plain form
    // are looked for.
    for (const QByteArray &secret : {QByteArray("gebruiker-7"), QByteArray("juist-42")}) {
        EXPECT_FALSE(pane.contains(QString::fromLatin1(secret.toBase64()))) << secret.constData();
        EXPECT_FALSE(pane.contains(QString::fromLatin1(secret))) << secret.constData();
    }
    // The transfer bar ends full on the last (small) message; the overall
    // bar counted both transfers.
    EXPECT_EQ(window->TransferBar()->Position(), window->TransferBar()->Max());
    // More than 100 rules out a bar that counts in percent, and is more than B's file of 38 bytes,
    // so the mailed message is measured and not the file. Less than 40000 rules out a maximum left
    // over from A.
    EXPECT_GT(window->TransferBar()->Max(), 100);
    EXPECT_LT(window->TransferBar()->Max(), 40000);
    EXPECT_EQ(window->OverallBar()->Max(), 2);
    EXPECT_EQ(window->OverallBar()->Position(), 2);
    // Without totals in the INI file the window starts at "0 0 0 0"; the two sent messages raise
    // the second and the fourth number to 2.
    EXPECT_EQ(window->TotalsText(), QStringLiteral("0 2 0 2"));
}

TEST_F(MainWindowTest, ACancelledSaveDialogWritesNothing)
{
    const QByteArray home = qgetenv("HOME");
    // The destructor puts HOME back even when an ASSERT leaves the test early. As it is declared
    // before the window, it runs after the window is gone.
    struct RestoreHome {
        QByteArray value;
        ~RestoreHome() { qputenv("HOME", value); }
    } restore{home};
    qputenv("HOME", Path(QStringLiteral("home")).toLocal8Bit());
    QDir().mkpath(Path(QStringLiteral("home")));
    auto window = Window();
    window->Results()->appendPlainText(QStringLiteral("----- GEREED [01-02-2026 10:00:00]"));
    QString proposed;
    // An empty name is what a cancelled file dialog gives. The function also keeps the proposal,
    // so the proposed name can be checked without a dialog on the screen.
    window->SetSaveFileNameDialog([&proposed](const QString &proposal) {
        proposed = proposal;
        return QString();
    });
    window->aMemoSaveToFile->trigger();
    EXPECT_EQ(proposed, Path(QStringLiteral("home/EdiLog.txt")));
    EXPECT_FALSE(QFileInfo::exists(proposed));
    // The whole folder must be empty, so a file saved under some other name would be noticed too.
    EXPECT_TRUE(QDir(Path(QStringLiteral("home"))).isEmpty());

    const QString chosen = Path(QStringLiteral("log/resultaten.txt"));
    QDir().mkpath(Path(QStringLiteral("log")));
    window->SetSaveFileNameDialog([&chosen](const QString &) { return chosen; });
    window->aMemoSaveToFile->trigger();
    // The pane holds one line without a line end; the file gets it with a closing CR LF.
    EXPECT_EQ(ReadFile(chosen), QByteArray("----- GEREED [01-02-2026 10:00:00]\r\n"));
}

// A message that could not be sent because "VERWERKT" cannot be made is
// said in red; the lines around it keep the pane's colour.
TEST_F(MainWindowTest, AnOutboxWithoutVerwerktIsSaidInRed)
{
    WriteIni("[PLONIX]\r\nSMTPPort=1\r\n");
    const QString outbox = Path(QStringLiteral("out/"));
    // A plain file takes the name "VERWERKT", so a folder of that name cannot be made beside it.
    ASSERT_TRUE(WriteFile(outbox + QStringLiteral("VERWERKT"), "een bestand"));
    ASSERT_TRUE(WriteFile(outbox + QStringLiteral("A.edi"), "[recipient]a@t.nl\r\n[subject]S\r\nUNB'\r\n"));
    StoreAccount(Tx(), OutboxAccount(outbox));
    auto window = Window();
    QTest::keyClick(window.get(), Qt::Key_F7);
    ASSERT_TRUE(WaitUntil([&] { return Pane(*window).contains(QStringLiteral("----- GEREED [")); }))
        << Pane(*window).toStdString();
    QCoreApplication::processEvents();
    bool found = false;
    for (QTextBlock block = window->Results()->document()->begin(); block.isValid(); block = block.next()) {
        // The colour of the first piece of text stands for the whole line.
        const bool red = block.begin().fragment().charFormat().foreground().color() == QColor(Qt::red);
        const bool reason = block.text().startsWith(QStringLiteral("A.edi NIET verzonden. De map "));
        found = found || reason;
        // Checked both ways: the line with the reason must be red, and a red line without that
        // reason fails as well.
        EXPECT_EQ(red, reason) << block.text().toStdString();
    }
    // Without this the loop would also pass on a pane in which the reason is missing and nothing
    // is red.
    EXPECT_TRUE(found) << Pane(*window).toStdString();
}

// The window's close wrote the day of the last support notice it had read
// at its start over the day the send step had just written.
TEST_F(MainWindowTest, TheCloseLeavesTheNoticeDayTheSendStepWrote)
{
    WriteIni("[PLONIX]\r\nSupportMailDatum=01-01-2000\r\n");
    auto window = Window();
    // Writes the day straight to the file while the window is open and still started from
    // 01-01-2000. Day 16 cannot be a month, so a date with day and month exchanged would not
    // match.
    ASSERT_TRUE(WriteSupportMailDate(Ini(), QDate(2026, 12, 16)));
    window.reset();
    EXPECT_EQ(IniValue(QStringLiteral("PLONIX"), QStringLiteral("SupportMailDatum")), QStringLiteral("16-12-2026"));
}

// The interactive program wrote its errors into the core's general log; the
// program log beside the program was kept only by background runs.
TEST_F(MainWindowTest, TheInteractiveProgramKeepsTheProgramLog)
{
    WriteIni("[MSG]\r\nTotalIn=0\r\n");
    TAccount account;
    account.INST_CODE = QStringLiteral("ACC1");
    account.INST_ORDER = 1;
    account.INST_USE_SETTING = true;
    // Nothing listens there: the receive step fails at once.
    account.INST_POP_SERVER = QStringLiteral("127.0.83.39");
    account.INST_LOGFILE_CREATE = true;
    account.INST_LOGFILE_PATH = Path(QStringLiteral("logs"));
    StoreAccount(Tx(), account);
    const QString log = Path(QStringLiteral("PlonixEDI.log"));
    {
        // The window lives in a block of its own, because the line "Logging ended." is looked for
        // after the window has gone.
        auto window = Window();
        EXPECT_TRUE(window->ProgramLog().Ready());
        QTest::keyClick(window.get(), Qt::Key_F6);
        ASSERT_TRUE(WaitUntil([&] { return Pane(*window).contains(QStringLiteral("----- GEREED [")); }))
            << Pane(*window).toStdString();
    }
    const QStringList lines = QString::fromUtf8(ReadFile(log)).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 3) << ReadFile(log).toStdString();
    const QRegularExpression stamp(QStringLiteral("^\\[\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d\\]"));
    EXPECT_TRUE(lines.first().contains(stamp)) << lines.first().toStdString();
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral("[Info   ] Logging started."))) << lines.first().toStdString();
    bool error = false;
    for (const QString &line : lines)
        error = error || line.contains(QStringLiteral("[Error  ] "));
    EXPECT_TRUE(error) << ReadFile(log).toStdString();
    // The file ends with this line, an empty line and a line end: "ended.\r\n\r\n" splits into
    // "ended.", "" and "", which puts it third from the end. A change in the closing line ends
    // moves this index.
    EXPECT_TRUE(lines.at(lines.size() - 3).endsWith(QStringLiteral("[Info   ] Logging ended."))) << ReadFile(log).toStdString();
}

// "Pauzeren" and "Starten" showed without the automatic schedule too.
TEST_F(MainWindowTest, PauseAndStartShowOnlyWithTheAutomaticSchedule)
{
    for (const bool autoCheck : {false, true}) {
        // Stored before the window is made in this round, so the window starts with the setting;
        // the window of the round before is already gone.
        plonix::firebird::Execute(Tx(), QStringLiteral("UPDATE INITS SET INIT_AUTO_CHECK = ?"), {autoCheck ? 1 : 0});
        auto window = Window();
        EXPECT_EQ(window->aStop->isVisible(), autoCheck) << autoCheck;
        // Holds in both rounds: with the schedule on, it starts out running, so "Pauzeren" shows
        // first and "Starten" takes its place after the trigger.
        EXPECT_FALSE(window->aStart->isVisible()) << autoCheck;
        if (autoCheck) {
            window->aStop->trigger();
            EXPECT_FALSE(window->aStop->isVisible());
            EXPECT_TRUE(window->aStart->isVisible());
        }
    }
}

// The unzip meter "Voortgang uitpakken zip bestand:" was missing.
TEST_F(MainWindowTest, TheUnzipMeterFollowsTheArchiveOfAReceivedMessage)
{
    DovecotServer pop;
    PLONIX_REQUIRE_TOOL(pop.Start(31, QStringLiteral("acc1"), QStringLiteral("pop-geheim")),
                        "dovecot-pop3d: " + pop.StartError());
    TAccount account;
    account.INST_CODE = QStringLiteral("ACC1");
    account.INST_ORDER = 1;
    account.INST_USE_SETTING = true;
    account.INST_POP_SERVER = pop.Address();
    account.INST_POP_USERNAME = QStringLiteral("acc1");
    account.INST_POP_PASSWORD = QStringLiteral("pop-geheim");
    StoreAccount(Tx(), account);
    // The rule sends what comes in for ACC1 to the folder "in", where the unpacked file is read
    // back below.
    StoreFolderRule(Tx(), QStringLiteral("ACC1"), QStringLiteral("A"), QString(), QStringLiteral("@"), Path(QStringLiteral("in")));
    const QByteArray first(3000, 'a');
    const QByteArray second(1500, 'b');
    // The list gives a name and its contents by turns. The sizes 3000 and 1500 differ, so the
    // bar's maximum tells one file from the sum.
    const QByteArray zip = MakeZip(Path(QStringLiteral("levering.zip")), {QStringLiteral("EEN.TXT"), QString::fromLatin1(first),
                                                                          QStringLiteral("TWEE.TXT"), QString::fromLatin1(second)});
    pop.Deliver(WithAttachments("Subject: Zip\r\n", "THIS MESSAGE HAS ATTACHMENTS.", {{"levering.zip", zip}}));
    auto window = Window();
    QLabel *caption = nullptr;
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->text() == QStringLiteral("Voortgang uitpakken zip bestand:"))
            caption = label;
    EXPECT_NE(caption, nullptr);
    QTest::keyClick(window.get(), Qt::Key_F6);
    ASSERT_TRUE(WaitUntil([&] { return Pane(*window).contains(QStringLiteral("----- GEREED [")); }))
        << Pane(*window).toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(ReadFile(Path(QStringLiteral("in/EEN.TXT"))), first) << Pane(*window).toStdString();
    // The bar counts unpacked bytes over the whole archive: 3000 + 1500 = 4500, and it stays full
    // after the last file.
    EXPECT_EQ(window->UnzipBar()->Max(), 4500);
    EXPECT_EQ(window->UnzipBar()->Position(), 4500);
}

}  // namespace
