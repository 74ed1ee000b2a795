// The socket layer and the clients' replies against a scripted peer: the
// answers no real server gives on demand (multi-line replies, a refused
// HELO, resets, silence, lines that break the rules).

#include "apps/zunocomm/mail/mail_errors.h"
#include "apps/zunocomm/mail/remote_pop.h"
#include "apps/zunocomm/mail/smtp_client.h"
#include "apps/zunocomm/mail/tests/servers_support.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

using zunocomm_test::ScriptedPeer;

namespace {

// Drives TmsSMTP and TmsRemotePOP through the replies and failures of a server, mostly with a peer
// that plays a fixed script. Steps turns pairs of a kind and an argument into the JSON for one
// connection, and the port the peer returns goes to the client as a local address. A script runs
// strictly in order, so it has to match the client's commands one by one; "line" takes a command
// and "send" answers it. The tests then compare the exception, the order of the events and often
// the log of what the peer read.
QByteArray Steps(std::initializer_list<std::pair<const char *, QJsonValue>> steps)
{
    QJsonArray connection;
    for (const auto &[kind, argument] : steps)
        connection.append(QJsonArray{QString::fromLatin1(kind), argument});
    return QJsonDocument(QJsonArray{connection}).toJson(QJsonDocument::Compact);
}

QString Local(int port)
{
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

// The argument of the steps that take none, such as "line", "close" and "reset"; it becomes null
// in the script.
const QJsonValue kNone = QJsonValue::Null;

}  // namespace

TEST(SocketTest, ReplyCodesOfTheBaseAndOfPop3)
{
    TmsSMTP smtp;
    TmsRemotePOP pop;
    struct Case {
        const char *line;
        int base;
        int pop3;
    };
    // The same value means different things in the two clients: for the base -1 is a line without
    // a numeric code, for POP3 it is a refusal, and a line without a POP3 status gives 0. "25x"
    // shows that two digits are not enough for a code.
    const Case cases[] = {{"250 OK", 250, 0}, {"+OK ready", -1, 1}, {"-ERR no", -1, -1}, {"", -1, 0}, {"25x", -1, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(smtp.ReplyCode(QString::fromLatin1(c.line)), c.base) << c.line;
        EXPECT_EQ(pop.ReplyCode(QString::fromLatin1(c.line)), c.pop3) << c.line;
    }
}

TEST(SocketTest, AMultiLineReplyIsOneReply)
{
    ScriptedPeer peer;
    // The two sends may reach the client in one piece, so the reader has to stop after "250 last"
    // and keep the rest for the next call.
    const int port = peer.Start(Steps({{"send", QStringLiteral("250-first\r\n250-second\r\n250 last\r\n")},
                                       {"send", QStringLiteral("220 next\r\n")},
                                       {"sleep", 5}}));
    ASSERT_GT(port, 0);
    TmsSMTP smtp;
    smtp.SetServer(Local(port));
    // Open and ConnectSocket are called separately because Connect would also read the greeting
    // and say EHLO, which this script does not answer.
    smtp.Open();
    smtp.ConnectSocket();
    EXPECT_EQ(smtp.ReadReply(), 250);
    // Only the last line is kept as the reply; the lines with a hyphen after the code are read and
    // passed over.
    EXPECT_EQ(smtp.LastReply(), QStringLiteral("250 last"));
    EXPECT_EQ(smtp.ReadReply(), 220);
    smtp.Cancel();
}

TEST(SocketTest, PortFromServerThenServicesListThenDefault)
{
    struct Case {
        const char *server;
        const char *service;
        int expected;
    };
    // In the first case the port in the address wins from the 110 of pop3. The last service name
    // is in no services list, so the default port is used. The middle case needs a machine whose
    // list knows pop3.
    const Case cases[] = {{"127.0.0.1:2525", "pop3", 2525}, {"127.0.0.1", "pop3", 110},
                          {"127.0.0.1", "zunocomm-onbekend", 2525}};
    for (const Case &c : cases) {
        TmsSMTP socket;
        socket.SetServer(QString::fromLatin1(c.server));
        socket.SetServiceName(QString::fromLatin1(c.service));
        socket.SetDefaultPort(2525);
        // Open settles the port and the local host name without connecting, so no peer is needed
        // here.
        socket.Open();
        EXPECT_EQ(socket.Port(), c.expected) << c.server << " " << c.service;
        EXPECT_FALSE(socket.LocalHostName().isEmpty());
        socket.Close();
    }
}

TEST(SocketTest, MissingSettingsAndNoConnection)
{
    TmsSMTP smtp;
    try {
        // No peer is started in this test: the errors have to come from the check of the settings,
        // the server first and then, for POP3, the user name.
        smtp.Connect();
        ADD_FAILURE();
    } catch (const ESocketError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Server property is required"));
    }
    TmsRemotePOP pop;
    pop.SetServer(QStringLiteral("127.0.0.1"));
    try {
        pop.Connect();
        ADD_FAILURE();
    } catch (const ESocketError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("UserName property is required"));
    }
    try {
        // The failed Connect above left this client without a connection, and sending a line does
        // not make one by itself.
        smtp.SendLine(QStringLiteral("NOOP"));
        ADD_FAILURE();
    } catch (const ESocketError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("You have to connect to the server first"));
    }
    TmsSMTP noMessage;
    // Neither a message nor a connection is set; ESocketError is expected here, not the
    // EMessageError that an incomplete message gives.
    EXPECT_THROW(noMessage.SendMessage(), ESocketError);
}

// A refused connection used to wait the whole time-out and then report
// "Operation timed out".
TEST(SocketTest, ARefusedConnectionFailsAtOnce)
{
    TmsSMTP smtp;
    // The port was free a moment ago and nothing is started on it, so the local machine refuses
    // the connection itself.
    smtp.SetServer(Local(zunocomm_test::FreePort()));
    smtp.SetTimeOut(10);
    QStringList errors;
    // The handler gets the text by reference and runs before the exception reaches the caller; the
    // list also proves that it runs once.
    smtp.OnError = [&](QString &text) { errors.append(text); };
    QElapsedTimer clock;
    clock.start();
    try {
        smtp.Connect();
        ADD_FAILURE();
    } catch (const ESocketError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("[10061] Connection refused"));
        EXPECT_EQ(error.Number(), 10061);
    }
    // Well under the time-out set above, so a client that sits out the time-out fails here even if
    // its message is right.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(errors, QStringList{QStringLiteral("[10061] Connection refused")});
}

TEST(SocketTest, AnUnknownHostIsNotFound)
{
    TmsSMTP smtp;
    // The top-level name "invalid" is reserved and never registered, so no real host can turn up
    // under it.
    smtp.SetServer(QStringLiteral("zunocomm-test.invalid"));
    smtp.SetTimeOut(20);
    try {
        smtp.Connect();
        ADD_FAILURE();
    } catch (const ESocketError &error) {
        // Which of the two errors comes depends on how the machine's resolver answers, for
        // instance when it has no network; the second has no text of its own.
        EXPECT_TRUE(error.Message() == u"[11001] Host not found" || error.Message() == u"Error #11002")
            << error.Message().toStdString();
    }
}

TEST(SocketTest, HeloWithHostRefusedThenBareHeloAccepted)
{
    ScriptedPeer peer;
    // A server of before EHLO.
    const int port = peer.Start(Steps({{"send", QStringLiteral("220 scripted\r\n")}, {"line", kNone},
                                       {"send", QStringLiteral("500 unknown command\r\n")}, {"line", kNone},
                                       {"send", QStringLiteral("501 Syntax: HELO hostname\r\n")}, {"line", kNone},
                                       {"send", QStringLiteral("250 ok\r\n")}, {"line", kNone},
                                       {"send", QStringLiteral("221 bye\r\n")}}));
    ASSERT_GT(port, 0);
    TmsSMTP smtp;
    smtp.SetServer(Local(port));
    smtp.Connect();
    EXPECT_TRUE(smtp.Connected());
    smtp.Disconnect();
    EXPECT_FALSE(smtp.Connected());
    // The host name differs per machine, so the expected log is built from the name the client
    // itself reports.
    EXPECT_EQ(peer.Log(30), "EHLO " + smtp.LocalHostName().toLatin1() + "\r\nHELO " + smtp.LocalHostName().toLatin1() +
                                "\r\nHELO\r\nQUIT\r\n");
}

TEST(SocketTest, StatGivesCountAndSize)
{
    ScriptedPeer peer;
    // A server without TLS, which the test allows in so many words.
    const int port = peer.Start(Steps({{"send", QStringLiteral("+OK scripted\r\n")}, {"line", kNone},
                                       {"send", QStringLiteral("-ERR unknown command\r\n")}, {"line", kNone},
                                       {"send", QStringLiteral("+OK\r\n")}, {"line", kNone},
                                       {"send", QStringLiteral("+OK\r\n")}, {"line", kNone},
                                       {"send", QStringLiteral("+OK 2 320\r\n")}, {"sleep", 5}}));
    ASSERT_GT(port, 0);
    TmsRemotePOP pop;
    // Even with this setting the client asks for STLS first; it only means that the refusal does
    // not stop the login.
    pop.SetTlsRequirement(plonix::tls::TTlsRequirement::Never);
    pop.SetServer(Local(port));
    pop.SetUserName(QStringLiteral("kweker"));
    pop.SetPassword(QStringLiteral("geheim"));
    pop.Connect();
    // Both values come from the one reply "+OK 2 320": two messages of 320 bytes together. The log
    // below holds a single STAT.
    EXPECT_EQ(pop.MessageCount(), 2);
    EXPECT_EQ(pop.MailboxSize(), 320);
    EXPECT_EQ(peer.Log(36), QByteArray("STLS\r\nUSER kweker\r\nPASS geheim\r\nSTAT\r\n"));
    pop.Cancel();
}

// One command, one reply: the listing, then for a message marked for both
// retrieval and deletion the check (UIDL, LIST, TOP) before each, RETR and
// DELE, and QUIT at the end.
TEST(SocketTest, Pop3CommandRhythm)
{
    // Listing and checks share these replies, so the message has the same size, headers and
    // identity each time it is looked at. If one of them differed, the script would no longer
    // describe an unchanged message.
    const QString top = QStringLiteral("+OK\r\nSubject: x\r\n\r\nregel\r\n.\r\n");
    const QString ok = QStringLiteral("+OK\r\n");
    const QString list = QStringLiteral("+OK 1 24\r\n");
    const QString uidl = QStringLiteral("+OK 1 uid-7\r\n");
    ScriptedPeer peer;
    const int port = peer.Start(Steps({{"send", QStringLiteral("+OK scripted\r\n")},
                                       {"line", kNone}, {"send", QStringLiteral("-ERR\r\n")}, // STLS
                                       {"line", kNone}, {"send", ok},                     // USER
                                       {"line", kNone}, {"send", ok},                     // PASS
                                       {"line", kNone}, {"send", QStringLiteral("+OK 1 24\r\n")},
                                       {"line", kNone}, {"send", list},                   // LIST 1
                                       {"line", kNone}, {"send", top},                    // TOP 1 1
                                       {"line", kNone}, {"send", uidl},                   // UIDL 1
                                       {"line", kNone}, {"send", list},
                                       {"line", kNone}, {"send", top},
                                       {"line", kNone}, {"send", list},
                                       {"line", kNone}, {"send", QStringLiteral("+OK\r\nSubject: x\r\n\r\n..regel\r\n.\r\n")},
                                       {"line", kNone}, {"send", uidl},
                                       {"line", kNone}, {"send", list},
                                       {"line", kNone}, {"send", top},
                                       {"line", kNone}, {"send", ok},                     // DELE 1
                                       {"line", kNone}, {"send", ok},                     // QUIT
                                       {"sleep", 5}}));
    ASSERT_GT(port, 0);
    TmsRemotePOP pop;
    pop.SetTlsRequirement(plonix::tls::TTlsRequirement::Never);
    pop.SetServer(Local(port));
    pop.SetUserName(QStringLiteral("kweker"));
    pop.SetPassword(QStringLiteral("geheim"));
    // The listing and the processing share one login: the script has one connection, and the log
    // shows USER and PASS once.
    pop.SetKeepConnection(true);
    QByteArray stored;
    pop.OnUserMessageSave = [&](int, const QByteArray &contents) { stored = contents; };
    QStringList events;
    pop.OnUpdatingInfo = [&] { events.append(QStringLiteral("updating")); };
    pop.OnNextInfoUpdated = [&](int n) { events.append(QStringLiteral("info %1").arg(n)); };
    pop.OnInfoUpdated = [&] { events.append(QStringLiteral("updated")); };
    pop.OnTransferringData = [&] { events.append(QStringLiteral("transferring")); };
    pop.OnDataTransfered = [&] { events.append(QStringLiteral("transfered")); };
    // No Connect comes before this; RefreshInfo makes the connection and logs in itself.
    pop.RefreshInfo();
    // ASSERT, because the lines below take item 0, which an empty listing does not have.
    ASSERT_EQ(pop.Info().Count(), 1);
    EXPECT_EQ(pop.Info().Item(0).Size, 24);
    // TOP 1 1 also brings the empty line and one line of the body; only what comes before the
    // empty line is kept as headers.
    EXPECT_EQ(pop.Info().Item(0).Headers, QStringList{QStringLiteral("Subject: x")});
    // The client counts messages from 0 and the protocol from 1, so index 0 becomes RETR 1 and
    // DELE 1 in the log.
    pop.MarkForRetrieval(0);
    pop.MarkForDeletion(0);
    pop.ProcessMarked();
    // The peer sent "..regel" and then the end line ".": the doubled dot is undone, the end line
    // is not stored and the line breaks stay CR LF.
    EXPECT_EQ(stored, QByteArray("Subject: x\r\n\r\n.regel\r\n"));
    // ProcessMarked ends with QUIT and closes, although the connection was to be kept after the
    // listing.
    EXPECT_FALSE(pop.Connected());
    EXPECT_EQ(peer.Log(126), QByteArray("STLS\r\nUSER kweker\r\nPASS geheim\r\nSTAT\r\nLIST 1\r\nTOP 1 1\r\n"
                                        "UIDL 1\r\nLIST 1\r\nTOP 1 1\r\nLIST 1\r\nRETR 1\r\n"
                                        "UIDL 1\r\nLIST 1\r\nTOP 1 1\r\nDELE 1\r\nQUIT\r\n"));
    EXPECT_EQ(events, (QStringList{QStringLiteral("updating"), QStringLiteral("info 0"), QStringLiteral("updated"),
                                   QStringLiteral("transferring"), QStringLiteral("transfered")}));
}

// Lines without a line feed, longer than the line buffer or without a
// reply code are refused with the line as it came.
TEST(SocketTest, BadServerLinesAreRefusedWithTheLine)
{
    struct Case {
        const char *name;
        QString sent;
        QString expected;
    };
    // The first text is reported as far as it came, the second is cut from 2000 characters to the
    // 1024 of the buffer, and the third loses only its line break.
    const Case cases[] = {
        {"no line feed", QStringLiteral("220 halverwege"), QStringLiteral("220 halverwege")},
        {"longer than the buffer", QString(2000, QLatin1Char('7')) + QStringLiteral("\r\n"), QString(1024, QLatin1Char('7'))},
        {"no code", QStringLiteral("hallo daar\r\n"), QStringLiteral("hallo daar")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer;
        // The close matters for the text without a line feed: it ends the read at once, where an
        // open connection would leave the client waiting for the rest.
        const int port = peer.Start(Steps({{"send", c.sent}, {"close", kNone}}));
        ASSERT_GT(port, 0);
        TmsSMTP smtp;
        smtp.SetServer(Local(port));
        smtp.SetTimeOut(10);
        try {
            // Connect reads the greeting, so the bad line is met before the client has sent
            // anything.
            smtp.Connect();
            ADD_FAILURE();
        } catch (const EServerError &error) {
            EXPECT_EQ(error.Message(), c.expected);
        }
        smtp.Cancel();
    }
}

TEST(SocketTest, AResetWhileReadingClosesAndReports10054)
{
    ScriptedPeer peer;
    // The peer first takes the EHLO line, so the reset comes while the client waits for the reply
    // and not while it connects.
    const int port = peer.Start(Steps({{"send", QStringLiteral("220 scripted\r\n")}, {"line", kNone}, {"reset", kNone}}));
    ASSERT_GT(port, 0);
    TmsSMTP smtp;
    smtp.SetServer(Local(port));
    QStringList events;
    smtp.OnError = [&](QString &text) { events.append(text); };
    smtp.OnClosed = [&] { events.append(QStringLiteral("closed")); };
    try {
        smtp.Connect();
        ADD_FAILURE();
    } catch (const ESocketError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("[10054] Connection reset by peer"));
    }
    // The socket is already closed when the exception arrives; the caller needs no Cancel or
    // Disconnect after it.
    EXPECT_FALSE(smtp.Connected());
    // The error is reported before the close, so a handler for OnClosed can rely on OnError having
    // run.
    EXPECT_EQ(events, (QStringList{QStringLiteral("[10054] Connection reset by peer"), QStringLiteral("closed")}));
}

TEST(SocketTest, SilenceEndsInATimeOut)
{
    ScriptedPeer peer;
    // The greeting does come, so it is the wait for the reply to EHLO that runs out. The sleep is
    // far longer than the time-out, so the peer cannot end the wait first.
    const int port = peer.Start(Steps({{"send", QStringLiteral("220 scripted\r\n")}, {"line", kNone}, {"sleep", 30}}));
    ASSERT_GT(port, 0);
    TmsSMTP smtp;
    smtp.SetServer(Local(port));
    smtp.SetTimeOut(1);
    QElapsedTimer clock;
    clock.start();
    try {
        smtp.Connect();
        ADD_FAILURE();
    } catch (const ETimedOutError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Operation timed out"));
    }
    // The upper limit shows that the client's own time-out ended the wait; the lower limit is not
    // tested.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(smtp.Connected());
}

// A user's Cancel while a reply is awaited: the events fire at once, the
// wait ends with ECanceledError, and the closed socket's own failure is
// not reported.
TEST(SocketTest, CancelDuringAReadEndsTheWait)
{
    ScriptedPeer peer;
    const int port = peer.Start(Steps({{"send", QStringLiteral("220 scripted\r\n")}, {"line", kNone}, {"sleep", 30}}));
    ASSERT_GT(port, 0);
    TmsSMTP smtp;
    smtp.SetServer(Local(port));
    QStringList events;
    smtp.OnCancel = [&] { events.append(QStringLiteral("cancel")); };
    smtp.OnClosing = [&] { events.append(QStringLiteral("closing")); };
    smtp.OnClosed = [&] { events.append(QStringLiteral("closed")); };
    smtp.OnError = [&](QString &text) { events.append(text); };
    // The timer can only fire inside Connect if the wait for a reply runs the event loop. With the
    // client as context object, the call is dropped should the client be gone first.
    QTimer::singleShot(300, &smtp, [&] { smtp.Cancel(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(smtp.Connect(), ECanceledError);
    // The peer sleeps much longer than this, so only the Cancel can have ended the wait in time.
    EXPECT_LT(clock.elapsed(), 5000);
    // The first three entries come from Cancel itself, the last from OnError when the interrupted
    // wait ends. A failure reported for the closed socket would show up as an extra entry.
    EXPECT_EQ(events, (QStringList{QStringLiteral("cancel"), QStringLiteral("closing"), QStringLiteral("closed"),
                                   QStringLiteral("Operation has been canceled")}));
}
