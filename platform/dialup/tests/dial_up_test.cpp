// TDialUp over a phone book of the test's own, with connect and hang-up
// commands that are shell scripts: exit 0, exit 1 and one that never ends.

#include "platform/dialup/dial_up.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace plonix::dialup;

namespace {

// Each test starts with its own scripts, phone book and TDialUp. The handlers turn each event into
// a line of text in m_events, so a test compares order, numbers and texts in one go. The component
// lives on the test's thread, so asynchronous states arrive while WaitFor runs the event loop.
class DialUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The password on the standard input, never in the environment.
        Script(QStringLiteral("up.sh"), "read -r password\n"
                                        "echo \"$PLONIX_DIALUP_USERNAME:$password\" > \"$(dirname \"$0\")/seen\"\n"
                                        "env > \"$(dirname \"$0\")/environment\"\nexit 0");
        Script(QStringLiteral("fail.sh"), "exit 1");
        // exec puts sleep in the place of the shell, so a kill ends it and leaves no child
        // sleeping on.
        Script(QStringLiteral("forever.sh"), "exec sleep 600");
        Script(QStringLiteral("down.sh"), "touch \"$(dirname \"$0\")/hung-up\"");
        Script(QStringLiteral("is-up.sh"), "exit 0");
        QFile book(m_dir.filePath(QStringLiteral("dialup.ini")));
        ASSERT_TRUE(book.open(QIODevice::WriteOnly));
        const QString d = m_dir.path();
        // arg() puts the directory in place of each %1. Ontbreekt names a script that is not
        // written above, and Netwerk has no commands. Commands are split at blanks, so the
        // directory's path must hold none.
        book.write(QStringLiteral("[Werkt]\nConnect=%1/up.sh\nHangUp=%1/down.sh\n"
                                  "[Faalt]\nConnect=%1/fail.sh\n"
                                  "[Hangt]\nConnect=%1/forever.sh\nHangUp=%1/forever.sh\n"
                                  "[Ontbreekt]\nConnect=%1/bestaat-niet.sh\n"
                                  "[AlOp]\nConnect=%1/up.sh\nStatus=%1/is-up.sh\n"
                                  "[Netwerk]\n")
                       .arg(d)
                       .toUtf8());
        book.close();
        // Mode 0644 on purpose: the asynchronous test checks that group and others have lost their
        // rights after a dial.
        book.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        m_dialUp.PhoneBook = book.fileName();
        m_dialUp.OnDialing = [this](TDialUp *) { m_events << QStringLiteral("dialing"); };
        m_dialUp.OnConnect = [this](TDialUp *) { m_events << QStringLiteral("connect"); };
        m_dialUp.OnNotConnected = [this](TDialUp *, int code, const QString &) {
            m_events << QStringLiteral("not connected %1").arg(code);
        };
        m_dialUp.OnError = [this](TDialUp *, int code, const QString &text) {
            m_events << QStringLiteral("error %1 %2").arg(code).arg(text);
        };
        m_dialUp.OnAsyncEvent = [this](TDialUp *, int state, int error, const QString &text) {
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                m_events << QStringLiteral("wrong thread");
            // A slow handler: the next state must wait for it.
            QThread::msleep(20);
            m_events << QStringLiteral("state %1 %2 %3").arg(state).arg(error).arg(text);
        };
    }
    void Script(const QString &name, const char *body)
    {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("#!/bin/sh\n") + body + "\n");
        file.close();
        // Commands run without a shell, so the script needs the execute bit as well as its #!
        // line.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Lets the states arrive until `done` or the time runs out.
    void WaitFor(const std::function<bool()> &done, int ms = 5000)
    {
        // Running out of time is no failure in itself; the expectations after the call show it. A
        // condition that stays false makes this a fixed wait, used to show that nothing more
        // arrives.
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    bool Ended() const
    {
        // Meant for asynchronous dials. The blanks around 651 match "state 2 651 Het modem" but
        // not "not connected 651", which a synchronous dial leaves.
        return !m_events.isEmpty() &&
               (m_events.last().startsWith(QStringLiteral("state 8192")) || m_events.last().contains(QStringLiteral(" 651 ")) ||
                m_events.last().startsWith(QStringLiteral("error")));
    }

    // Declared before m_dialUp and so destroyed after it: the scripts exist as long as the
    // component does.
    QTemporaryDir m_dir;
    TDialUp m_dialUp;
    QStringList m_events;
};

TEST(DialUpStateText, ThreeLanguagesErrorsAndUnknownStates)
{
    struct Case {
        int language;
        int state;
        int error;
        QString expected;
    };
    // An error other than 0 decides the text whatever the state and language: 8192 with 676 in
    // Portuguese gives the Dutch text for a busy line. The English table holds Dutch texts too,
    // and the unknown state 22 gives an empty one.
    const Case cases[] = {
        {TDialUp::English, 8192, 0, QStringLiteral("Verbonden")},
        {TDialUp::Czech, 8192, 0, QStringLiteral("Spojeno")},
        {TDialUp::Portuguese, 8192, 0, QStringLiteral("Conectado")},
        {7, 8192, 0, QStringLiteral("Verbonden")},
        {TDialUp::Czech, 2, 0, QStringLiteral("Probíhá spojování")},
        {TDialUp::English, 8193, 0, QStringLiteral("Niet verbonden")},
        {TDialUp::English, 22, 0, QString()},
        {TDialUp::Portuguese, 8192, 676, QStringLiteral("De lijn is bezet.")},
        {TDialUp::English, 8192, 651,
         QStringLiteral("Het modem (of een ander apparaat voor de verbinding) heeft een fout gemeld.")},
    };
    for (const Case &c : cases) {
        TDialUp dialUp;
        dialUp.Language = TDialUp::TLanguage(c.language);
        EXPECT_EQ(dialUp.StateText(c.state, c.error), c.expected) << c.language << " " << c.state << " " << c.error;
    }
}

TEST_F(DialUpTest, AsyncDialDeliversEveryStateInOrderOnTheOwnThread)
{
    // The section is written Werkt: the entry is found although the case differs.
    m_dialUp.Entry = QStringLiteral("werkt");
    EXPECT_EQ(m_dialUp.SetEntryUserName(QStringLiteral("kweker")), 0);
    EXPECT_EQ(m_dialUp.SetEntryPassword(QStringLiteral("geheim")), 0);
    ASSERT_EQ(m_dialUp.Dial(), 0);
    WaitFor([this] { return Ended(); });
    // State 14, which DialupConnection reports, is not among these events; 1 and 3, which it does
    // not report, are.
    EXPECT_EQ(m_events, (QStringList{QStringLiteral("dialing"), QStringLiteral("state 0 0 Openen poort"),
                                     QStringLiteral("state 1 0 Poort geopend"),
                                     QStringLiteral("state 2 0 Bezig met maken verbinding"),
                                     QStringLiteral("state 3 0 Apparaat verbonden"),
                                     QStringLiteral("state 8192 0 Verbonden")}));
    EXPECT_EQ(m_dialUp.LastState, 8192);
    QFile seen(m_dir.filePath(QStringLiteral("seen")));
    ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
    // The phone book gives no password for Werkt, so both halves come from the two Set calls: the
    // name through the environment, the password through standard input.
    EXPECT_EQ(seen.readAll().trimmed(), QByteArray("kweker:geheim"));
    // The environment passes to every program the command starts in turn,
    // and it is where a crash report or a process listing looks.
    QFile environment(m_dir.filePath(QStringLiteral("environment")));
    ASSERT_TRUE(environment.open(QIODevice::ReadOnly));
    EXPECT_FALSE(environment.readAll().contains("geheim"));
    // The phone book, which holds passwords, is closed to other accounts.
    EXPECT_EQ(QFile::permissions(m_dialUp.PhoneBook) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_EQ(m_dialUp.HangUp(), 0);
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("hung-up"))));
    // The handle is gone: a second hang-up has nothing to end.
    EXPECT_NE(m_dialUp.HangUp(), 0);
}

TEST_F(DialUpTest, UnlistedAndCommandlessEntriesAreTheNetwork)
{
    // The first is listed without commands, the second not listed at all. No hang-up comes between
    // them: the second dial is accepted while the first is still connected.
    for (const QString &entry : {QStringLiteral("Netwerk"), QStringLiteral("Kantoor-LAN")}) {
        m_events.clear();
        m_dialUp.Entry = entry;
        ASSERT_EQ(m_dialUp.Dial(), 0);
        WaitFor([this] { return Ended(); });
        EXPECT_EQ(m_events, (QStringList{QStringLiteral("dialing"), QStringLiteral("state 0 0 Openen poort"),
                                         QStringLiteral("state 1 0 Poort geopend"),
                                         QStringLiteral("state 8192 0 Verbonden")}))
            << entry.toStdString();
    }
}

TEST_F(DialUpTest, FailingCommandsGiveTheirErrors)
{
    // A command that cannot start fails the dial itself: no states at all.
    m_dialUp.Entry = QStringLiteral("Ontbreekt");
    EXPECT_EQ(m_dialUp.Dial(), kErrorPortNotAvailable);
    // Gives stray states 200 ms to arrive before the count, which allows just the dialing and
    // error lines.
    WaitFor([] { return false; }, 200);
    ASSERT_EQ(m_events.size(), 2);
    EXPECT_EQ(m_events[0], QStringLiteral("dialing"));
    EXPECT_TRUE(m_events[1].startsWith(QStringLiteral("error 633 Het modem"))) << m_events[1].toStdString();

    // A command that ends with exit 1: the state with error 651 and its text.
    m_events.clear();
    m_dialUp.Entry = QStringLiteral("Faalt");
    ASSERT_EQ(m_dialUp.Dial(), 0);
    WaitFor([this] { return Ended(); });
    ASSERT_FALSE(m_events.isEmpty());
    // The failure comes with the state reached last, 2, and not with 8193 as DialupConnection
    // reports it.
    EXPECT_EQ(m_events.last(),
              QStringLiteral("state 2 651 Het modem (of een ander apparaat voor de verbinding) heeft een fout gemeld."));
    EXPECT_EQ(m_dialUp.LastError, 651);

    // A line that is already up: 602.
    m_events.clear();
    m_dialUp.Entry = QStringLiteral("AlOp");
    EXPECT_EQ(m_dialUp.Dial(), kErrorPortAlreadyOpen);
    EXPECT_EQ(m_events, (QStringList{QStringLiteral("dialing"), QStringLiteral("error 602 De poort is al geopend.")}));
}

TEST_F(DialUpTest, SyncDialFiresOneOutcomeAndLeavesLastState)
{
    m_dialUp.DialMode = TDialUp::dmSync;
    m_dialUp.Entry = QStringLiteral("Werkt");
    EXPECT_EQ(m_dialUp.Dial(), 0);
    // Dial returns after the outcome, so no WaitFor is needed. OnAsyncEvent would have added a
    // state line, so the list also shows that it stays silent.
    EXPECT_EQ(m_events, (QStringList{QStringLiteral("dialing"), QStringLiteral("connect")}));
    m_events.clear();
    m_dialUp.Entry = QStringLiteral("Faalt");
    EXPECT_EQ(m_dialUp.Dial(), kErrorDeviceFailed);
    EXPECT_EQ(m_events, (QStringList{QStringLiteral("dialing"), QStringLiteral("not connected 651")}));
    // Still the initial 0 after a good and a failed dial: a synchronous dial does not write it.
    EXPECT_EQ(m_dialUp.LastState, 0);
}

TEST_F(DialUpTest, HangUpBeforeADialReturnsAtOnce)
{
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(m_dialUp.HangUp(), kErrorInvalidHandle);
    EXPECT_EQ(m_dialUp.HangUpHandle(4711), kErrorInvalidHandle);
    // Well below the 10 s hang-up time-out, so there was no waiting for a line.
    EXPECT_LT(timer.elapsed(), 100);
}

TEST_F(DialUpTest, HangUpWaitIsBoundedWhenTheLineNeverGoes)
{
    // The connect command never ends and neither does the hang-up command:
    // the hang-up gives up after its time-out instead of hanging the window.
    m_dialUp.SetTimeouts(60000, 700);
    m_dialUp.Entry = QStringLiteral("Hangt");
    ASSERT_EQ(m_dialUp.Dial(), 0);
    // Four events are dialing and the states 0, 1 and 2, so the command is running when the
    // hang-up starts. The dial limit of 60 s is too far off to end it first.
    WaitFor([this] { return m_events.size() >= 4; });
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(m_dialUp.HangUp(), kErrorHangUpTimedOut);
    // Leaves a slow machine room above the 700 ms set here, yet stays below the 10 s default, so a
    // hang-up that ignored SetTimeouts would fail.
    EXPECT_LT(timer.elapsed(), 5000);
    // The dial in progress was stopped: no "connected" follows.
    WaitFor([] { return false; }, 200);
    EXPECT_FALSE(m_events.last().startsWith(QStringLiteral("state 8192")));
}

}  // namespace
