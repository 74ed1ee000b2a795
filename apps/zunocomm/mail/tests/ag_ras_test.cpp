// The dial-up step over a phone book of the test's own, whose commands are
// small shell commands that leave marks in the test's folder.

#include "apps/zunocomm/mail/ag_ras.h"
#include "apps/zunocomm/mail/mail_errors.h"
#include "apps/zunocomm/mail/smtp_client.h"
#include "core/scripted_interaction.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Gives each test a fresh folder, phone book and TagRas. The entries' commands touch files in the
// folder, so Marked shows which command really ran, while m_states keeps the reported states in
// order. m_ras is declared after m_interaction and m_dir and so is destroyed before them, while
// the folder still exists.
class TagRasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString d = m_dir.path();
        // Goed dials and hangs up normally, Fout fails with exit status 3, and Traag sleeps long
        // enough for its wait to be interrupted. Actief has a Status command that succeeds at
        // once, which makes its line count as up before any dialling. The single arg(d) fills in
        // every %1.
        WriteBook(QStringLiteral("[LAN]\nType=LAN\n"
                                 "[Goed]\nConnect=/bin/sh -c \"touch %1/up\"\nHangUp=/bin/sh -c \"touch %1/down\"\n"
                                 "[Fout]\nConnect=/bin/sh -c \"exit 3\"\nHangUp=/bin/sh -c \"touch %1/fout-down\"\n"
                                 "[Traag]\nConnect=/bin/sleep 30\nHangUp=/bin/sh -c \"touch %1/traag-down\"\n"
                                 "[Actief]\nConnect=/bin/sh -c \"touch %1/actief-up\"\nStatus=/bin/true\n"
                                 "HangUp=/bin/sh -c \"touch %1/actief-down\"\n")
                      .arg(d));
        m_ras.SetPhoneBookPath(m_book);
        m_ras.OnStatusChange = [this](const QString &status) { m_states.append(status); };
        m_ras.OnDisconnected = [this] { m_states.append(QStringLiteral("disconnected")); };
    }
    void WriteBook(const QString &text)
    {
        m_book = m_dir.filePath(QStringLiteral("dialup.ini"));
        QFile file(m_book);
        // A failed ASSERT leaves only WriteBook, not the test that called it. WriteOnly empties an
        // existing file, so a second call replaces the whole book; the file is closed when the
        // function returns.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    bool Marked(const char *name) const { return QFileInfo::exists(m_dir.filePath(QLatin1String(name))); }

    TInteractionScope<TScriptedInteraction> m_interaction;
    QTemporaryDir m_dir;
    QString m_book;
    TagRas m_ras;
    QStringList m_states;
};

}  // namespace

TEST_F(TagRasTest, EmptyServiceConnectsWithoutDialling)
{
    EXPECT_EQ(m_ras.Entries(), (QStringList{QStringLiteral("LAN"), QStringLiteral("Goed"), QStringLiteral("Fout"),
                                            QStringLiteral("Traag"), QStringLiteral("Actief")}));
    EXPECT_TRUE(m_ras.RasAvailable());
    m_ras.Connect();
    EXPECT_TRUE(m_ras.Connected());
    // With no service set the component counts as connected but not as dialled, and neither
    // Connect nor HangUp reports a state.
    EXPECT_FALSE(m_ras.Dialled());
    m_ras.HangUp();
    EXPECT_FALSE(m_ras.Connected());
    EXPECT_TRUE(m_states.isEmpty());
}

TEST_F(TagRasTest, ALanEntryReportsItsStates)
{
    m_ras.SetService(QStringLiteral("LAN"));
    m_ras.Connect();
    EXPECT_TRUE(m_ras.Connected());
    // Dialled is true here although the entry has no Connect command; the missing "Dialing..."
    // state is what sets it apart from a line dialled by command.
    EXPECT_TRUE(m_ras.Dialled());
    EXPECT_EQ(m_states, (QStringList{QStringLiteral("Initializing..."), QStringLiteral("Successfully connected")}));
}

TEST_F(TagRasTest, ADialledLineIsHungUpByItsOwnCommand)
{
    m_ras.SetService(QStringLiteral("Goed"));
    m_ras.Connect();
    EXPECT_TRUE(m_ras.Connected());
    EXPECT_TRUE(Marked("up"));
    EXPECT_EQ(m_states, (QStringList{QStringLiteral("Initializing..."), QStringLiteral("Dialing..."),
                                     QStringLiteral("User name and password verified"),
                                     QStringLiteral("Successfully connected")}));
    m_ras.HangUp();
    EXPECT_TRUE(Marked("down"));
    EXPECT_FALSE(m_ras.Connected());
    EXPECT_EQ(m_states.last(), QStringLiteral("disconnected"));
}

TEST_F(TagRasTest, AFailingConnectCommandEndsTheWaitWithERASError)
{
    m_ras.SetService(QStringLiteral("Fout"));
    try {
        m_ras.Connect();
        // Reached only when Connect does not throw. ADD_FAILURE records the failure without
        // leaving the test, so the checks below still run.
        ADD_FAILURE();
    } catch (const ERASError &error) {
        // The command's own exit status, 3, does not come through: the caller sees 651, both in
        // the exception and afterwards in LastError.
        EXPECT_EQ(error.Code(), 651);
        EXPECT_EQ(error.Message(), QStringLiteral("The modem (or other connecting device) has reported an error."));
    }
    EXPECT_FALSE(m_ras.Connected());
    // The test never calls HangUp, so this mark proves that the failed Connect ran the entry's
    // HangUp command itself.
    EXPECT_TRUE(Marked("fout-down"));
    EXPECT_EQ(m_ras.LastError(), 651);
}

TEST_F(TagRasTest, ALineThatIsUpIsAdoptedAndLeftUp)
{
    m_ras.SetService(QStringLiteral("Actief"));
    m_ras.Connect();
    EXPECT_TRUE(m_ras.Connected());
    // Dialled stays false for an adopted line. HangUp below then only lets go of it: Connected
    // turns false, but the HangUp command leaves no mark.
    EXPECT_FALSE(m_ras.Dialled());
    EXPECT_FALSE(Marked("actief-up"));
    m_ras.HangUp();
    EXPECT_FALSE(m_ras.Connected());
    EXPECT_FALSE(Marked("actief-down"));
}

TEST_F(TagRasTest, CancelAndTimeOutEndTheWait)
{
    m_ras.SetService(QStringLiteral("Traag"));
    // The timer fires only if Connect handles events while it waits; a wait that blocked the event
    // loop would sit out the 30 seconds of sleep.
    QTimer::singleShot(300, &m_ras, [this] { m_ras.Cancel(); });
    EXPECT_THROW(m_ras.Connect(), ECanceledError);
    EXPECT_TRUE(Marked("traag-down"));
    EXPECT_FALSE(m_ras.Connected());

    // The traag-down mark is still there from the cancelled attempt, so it could not show a
    // hang-up in this second part and is not checked again.
    m_ras.SetTimeOut(1);
    try {
        m_ras.Connect();
        ADD_FAILURE();
    } catch (const ETimedOutError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Operation timed out"));
    }
    // The owner hangs up after a time-out.
    m_ras.HangUp();
    EXPECT_FALSE(m_ras.Connected());
}

TEST_F(TagRasTest, ServiceSetterBoxes)
{
    // An unknown name is refused with a box and leaves the service empty; a change while connected
    // is refused too and keeps the old name. The boxes are compared as one list, so their order
    // counts as well.
    m_ras.SetService(QStringLiteral("Onbekend"));
    EXPECT_EQ(m_ras.Service(), QString());
    m_ras.SetService(QStringLiteral("LAN"));
    m_ras.Connect();
    m_ras.SetService(QStringLiteral("Goed"));
    EXPECT_EQ(m_ras.Service(), QStringLiteral("LAN"));
    EXPECT_EQ(m_interaction->MessageTexts(),
              (QStringList{QStringLiteral("Invalid service name"),
                           QStringLiteral("This property can be set only before\nestablishing the connection")}));
}

TEST_F(TagRasTest, MoreThanFiftyEntriesLeaveThePhoneBookEmpty)
{
    QString book;
    for (int i = 0; i < 51; ++i)
        book += QStringLiteral("[Lijn %1]\nType=LAN\n").arg(i);
    // The path given in SetUp stays the same and is not set again, so the test relies on m_ras
    // picking up the rewritten file.
    WriteBook(book);
    EXPECT_TRUE(m_ras.Entries().isEmpty());
    EXPECT_FALSE(m_ras.RasAvailable());
    // Drops the boxes that the calls above may have raised, so that first and last below both come
    // from SetService.
    m_interaction->Clear();
    m_ras.SetService(QStringLiteral("Lijn 1"));
    EXPECT_EQ(m_interaction->MessageTexts().last(),
              QStringLiteral("TagRas component was unable to detect\nRAS on your system."));
    EXPECT_TRUE(m_interaction->MessageTexts().first().startsWith(u"Error: 51 Ras Entries detected."));
    EXPECT_EQ(m_ras.Service(), QString());
}

// A socket with a dial-up component brings the line up before it opens and
// hangs it up when it closes; a component that goes away is forgotten.
TEST_F(TagRasTest, TheSocketDialsBeforeOpeningAndHangsUpOnClose)
{
    TmsSMTP smtp;
    // The test starts no server on this port; its checks look only at the phone line, not at a
    // mail exchange.
    smtp.SetServer(QStringLiteral("127.0.0.1:25"));
    m_ras.SetService(QStringLiteral("Goed"));
    smtp.SetRAS(&m_ras);
    smtp.Open();
    EXPECT_TRUE(Marked("up"));
    EXPECT_TRUE(m_ras.Connected());
    smtp.Close();
    EXPECT_TRUE(Marked("down"));
    EXPECT_FALSE(m_ras.Connected());
    {
        // gone replaces m_ras in the socket and is destroyed at the closing brace, after which the
        // socket must hold null and not a dangling pointer.
        TagRas gone;
        smtp.SetRAS(&gone);
    }
    EXPECT_EQ(smtp.RAS(), nullptr);
}

// StatusText is static, so no fixture or phone book is needed. The codes in the loop must give an
// empty text, and the streamed state names the one that fails.
TEST(TagRasStatusTest, StatusTexts)
{
    EXPECT_EQ(TagRas::StatusText(3), QStringLiteral("Dialing..."));
    EXPECT_EQ(TagRas::StatusText(19), QStringLiteral("Verifying user name and password"));
    EXPECT_EQ(TagRas::StatusText(21), QStringLiteral("Logging on to Network"));
    for (int state : {1, 6, 13, 15, 18, 20, 22, 8193})
        EXPECT_EQ(TagRas::StatusText(state), QString()) << state;
}
