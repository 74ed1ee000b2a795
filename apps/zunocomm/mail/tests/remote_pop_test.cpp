// The POP3 client against a dovecot of the test's own.

#include "apps/zunocomm/mail/mail_errors.h"
#include "apps/zunocomm/mail/remote_pop.h"
#include "apps/zunocomm/mail/tests/mime_support.h"
#include "apps/zunocomm/mail/tests/servers_support.h"

#include <gtest/gtest.h>

#include <iostream>

using zunocomm_test::Crlf;
using zunocomm_test::Pop3Server;

namespace {

// The last lines cover the dot cases of POP3. The server sends ".", ".verborgen" and "..twee" with
// one more dot in front, and the client must take off exactly that one, without mistaking the
// first for the end of the message.
const QByteArray kFirst = Crlf("From: edi@veiling.nl\nTo: kweker@roos.nl\nSubject: eerste\n\nregel 1\n.\n.verborgen\n"
                               "..twee\nslot\n");
const QByteArray kSecond = Crlf("From: klant@x.nl\nTo: kweker@roos.nl\nSubject: tweede\nMIME-Version: 1.0\n\nkort\n");

// A file that can't be opened reads as empty, so a comparison with a message fails instead of
// stopping the test.
QByteArray ReadPopFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class RemotePopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PLONIX_REQUIRE_TOOL(!Pop3Server::Program().isEmpty(), "dovecot (dovecot-pop3d)");
        m_port = m_server.Start();
        // A port of 0 or less means the server did not start. A fatal failure in SetUp keeps the
        // test body from running, and the server's own errors go into the report.
        ASSERT_GT(m_port, 0) << m_server.Errors().toStdString();
        m_pop.SetServer(QStringLiteral("127.0.0.1:%1").arg(m_port));
        m_pop.SetUserName(QString::fromLatin1(Pop3Server::kUser));
        m_pop.SetPassword(QString::fromLatin1(Pop3Server::kPassword));
        m_pop.SetTimeOut(20);
        m_pop.SetMessageDirectory(m_folder.path());
    }
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << m_server.Errors().toStdString();
    }

    // Lists the mailbox, then fetches and deletes everything in it. Marks are zero-based positions
    // in Info, so RefreshInfo has to come first. The connection is kept, so that listing and
    // processing share one login.
    void FetchAll()
    {
        m_pop.SetKeepConnection(true);
        m_pop.RefreshInfo();
        for (int i = 0; i < m_pop.Info().Count(); ++i) {
            m_pop.MarkForRetrieval(i);
            m_pop.MarkForDeletion(i);
        }
        m_pop.ProcessMarked();
    }

    // Must follow the client's own naming, which counts from 0: the first message in an empty
    // folder is msg_0.eml.
    QString Stored(int n) const { return m_folder.filePath(QStringLiteral("msg_%1.eml").arg(n)); }

    // Declared before m_pop and so destroyed after it: a client still connected at the end of a
    // test has its server until it is gone.
    Pop3Server m_server;
    int m_port = 0;
    TmsRemotePOP m_pop;
    QTemporaryDir m_folder;
};

}  // namespace

TEST_F(RemotePopTest, FetchesTwoMessagesWithTheirDotsAndDeletesThem)
{
    m_server.Deliver(1, kFirst);
    m_server.Deliver(2, kSecond);
    QStringList events;
    m_pop.OnRetrieving = [&](int n) { events.append(QStringLiteral("retrieving %1").arg(n)); };
    m_pop.OnRetrieved = [&](int n) { events.append(QStringLiteral("retrieved %1").arg(n)); };
    m_pop.OnDeleting = [&](int n) { events.append(QStringLiteral("deleting %1").arg(n)); };
    QList<int> progress;
    m_pop.OnProgress = [&](int perc, qint64) { progress.append(perc); };
    FetchAll();
    EXPECT_EQ(m_pop.MessageCount(), 2);
    ASSERT_EQ(m_pop.Info().Count(), 2);
    EXPECT_EQ(FieldValue(m_pop.Info().Item(0).Headers, QStringLiteral("Subject")), QStringLiteral("eerste"));
    // The listed size counts each line end as two bytes, so it equals the size of the CR LF text.
    EXPECT_EQ(m_pop.Info().Item(1).Size, kSecond.size());
    EXPECT_EQ(ReadPopFile(Stored(0)), kFirst);
    EXPECT_EQ(ReadPopFile(Stored(1)), kSecond);
    // Each message is deleted right after it is fetched, before the next one is begun, and the
    // callbacks get the zero-based index.
    EXPECT_EQ(events, (QStringList{QStringLiteral("retrieving 0"), QStringLiteral("retrieved 0"),
                                   QStringLiteral("deleting 0"), QStringLiteral("retrieving 1"),
                                   QStringLiteral("retrieved 1"), QStringLiteral("deleting 1")}));
    EXPECT_TRUE(progress.contains(0));
    // Once marked work is done the connection ends even though it was to be kept. POP3 servers
    // carry out deletions only when the session is closed with QUIT, so the empty mailbox checked
    // next depends on it.
    EXPECT_FALSE(m_pop.Connected());
    EXPECT_EQ(m_server.MessagesLeft(), 0);

    // The session's way: the listing keeps its login, and with nothing to
    // do the owner ends it.
    TmsRemotePOP again;
    again.SetServer(m_pop.Server());
    again.SetUserName(m_pop.UserName());
    again.SetPassword(m_pop.Password());
    again.SetKeepConnection(true);
    again.RefreshInfo();
    EXPECT_EQ(again.MessageCount(), 0);
    EXPECT_EQ(again.Info().Count(), 0);
    EXPECT_TRUE(again.Connected());
    again.ProcessMarked();
    EXPECT_TRUE(again.Connected());
    again.Disconnect();
    EXPECT_FALSE(again.Connected());
}

namespace {

const QByteArray kThird = Crlf("From: klant@x.nl\nTo: kweker@roos.nl\nSubject: derde\n\nook kort\n");

// Another mail program on the same mailbox: it removes the first message.
void RemoveFirstMessage(const QString &server)
{
    // A client with a login of its own. Processing the mark also ends its session, so the deletion
    // has taken effect when this returns.
    TmsRemotePOP other;
    other.SetServer(server);
    other.SetUserName(QString::fromLatin1(Pop3Server::kUser));
    other.SetPassword(QString::fromLatin1(Pop3Server::kPassword));
    other.SetTimeOut(20);
    other.SetKeepConnection(true);
    other.RefreshInfo();
    other.MarkForDeletion(0);
    other.ProcessMarked();
}

}  // namespace

// Between the listing and the fetch another client removes the first
// message. The marks of the listing are for the second message; the third
// is not touched.
TEST_F(RemotePopTest, TheMarksReachTheMessagesTheyWereMadeForWhenAnotherClientRemovesOne)
{
    // With the connection kept, the server's numbering stays as listed. With a second login it
    // shifts: after the removal kSecond is number 1 and kThird number 2, so using the old position
    // 1 unchecked would fetch and delete the third message.
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "connection kept" : "second login");
        m_server.Deliver(1, kFirst);
        m_server.Deliver(2, kSecond);
        m_server.Deliver(3, kThird);
        // A new folder per round, so that the count of one stored file below does not include the
        // file of the round before.
        QTemporaryDir folder;
        m_pop.SetMessageDirectory(folder.path());
        m_pop.SetKeepConnection(keep);
        m_pop.RefreshInfo();
        ASSERT_EQ(m_pop.Info().Count(), 3);
        EXPECT_EQ(m_pop.Connected(), keep);
        RemoveFirstMessage(m_pop.Server());
        // Position 1 refers to the listing made before the removal, which still has three entries,
        // so it means kSecond.
        m_pop.MarkForRetrieval(1);
        m_pop.MarkForDeletion(1);
        m_pop.ProcessMarked();
        const QStringList stored = QDir(folder.path()).entryList(QDir::Files);
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(ReadPopFile(folder.filePath(stored[0])), kSecond);
        // Only the third is left, untouched.
        TmsRemotePOP check;
        check.SetServer(m_pop.Server());
        check.SetUserName(m_pop.UserName());
        check.SetPassword(m_pop.Password());
        check.SetKeepConnection(true);
        check.RefreshInfo();
        ASSERT_EQ(check.Info().Count(), 1);
        EXPECT_EQ(FieldValue(check.Info().Item(0).Headers, QStringLiteral("Subject")), QStringLiteral("derde"));
        // Empty the mailbox for the next round.
        check.MarkForDeletion(0);
        // Ends the session as well, so the next round's three deliveries meet an empty mailbox.
        check.ProcessMarked();
    }
}

// Mail stored by an earlier run used to be overwritten by the first message
// of the next one.
TEST_F(RemotePopTest, AStoredMessageOfAnEarlierRunIsKept)
{
    {
        // The inner block closes the file, and so writes it out, before the client looks at the
        // folder.
        QFile old(Stored(0));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("nog niet verwerkt");
    }
    m_server.Deliver(1, kFirst);
    m_server.Deliver(2, kSecond);
    FetchAll();
    EXPECT_EQ(ReadPopFile(Stored(0)), QByteArray("nog niet verwerkt"));
    // With msg_0.eml taken, the numbering moves up by one: the first message becomes msg_1.eml and
    // the second msg_2.eml.
    EXPECT_EQ(ReadPopFile(Stored(1)), kFirst);
    EXPECT_EQ(ReadPopFile(Stored(2)), kSecond);
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files).size(), 3);
}

TEST_F(RemotePopTest, AWrongPasswordIsTheServersLineAndLeavesTheConnection)
{
    m_pop.SetPassword(QStringLiteral("fout"));
    try {
        m_pop.Connect();
        // Reached only if the login is accepted. An exception of another type is not caught here
        // and fails the test too.
        ADD_FAILURE();
    } catch (const EServerError &error) {
        EXPECT_TRUE(error.Message().startsWith(u"-ERR")) << error.Message().toStdString();
    }
    // A refused login leaves the connection open, so the caller has to end it, here with Cancel.
    EXPECT_TRUE(m_pop.Connected());
    m_pop.Cancel();
    EXPECT_FALSE(m_pop.Connected());
}

TEST_F(RemotePopTest, OwnerSavesTheMessageItself)
{
    m_server.Deliver(1, kFirst);
    QByteArray received;
    // With this handler set the contents go to the owner, dots already restored, and no file is
    // written. The message was not marked for deletion, so it stays on the server.
    m_pop.OnUserMessageSave = [&](int, const QByteArray &contents) { received = contents; };
    m_pop.SetKeepConnection(true);
    m_pop.RefreshInfo();
    m_pop.MarkForRetrieval(0);
    m_pop.ProcessMarked();
    EXPECT_EQ(received, kFirst);
    EXPECT_FALSE(QFileInfo::exists(Stored(0)));
    EXPECT_EQ(m_server.MessagesLeft(), 1);
}

TEST(UndoDotStuffingTest, Table)
{
    // The closing "." line is dropped and each other line loses one leading dot: ".." becomes "."
    // and "..b" becomes ".b". A text of only the closing line is empty, and "...x" keeps two of
    // its three dots.
    EXPECT_EQ(UndoDotStuffing("a\r\n..\r\n..b\r\n.\r\n"), QByteArray("a\r\n.\r\n.b\r\n"));
    EXPECT_EQ(UndoDotStuffing(".\r\n"), QByteArray());
    EXPECT_EQ(UndoDotStuffing("...x\r\n.\r\n"), QByteArray("..x\r\n"));
}
