// The mail clients' encryption: POP3 against dovecot with and without STLS,
// SMTP against aiosmtpd with and without STARTTLS; and the POP3 client's
// bound on what a server sends (a scripted server that sends more than it
// announced).

#include "apps/zunocomm/mail/mail_errors.h"
#include "apps/zunocomm/mail/mail_message.h"
#include "apps/zunocomm/mail/remote_pop.h"
#include "apps/zunocomm/mail/smtp_client.h"
#include "apps/zunocomm/mail/tests/mime_support.h"
#include "apps/zunocomm/mail/tests/servers_support.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>

#include <limits>

#include <gtest/gtest.h>

using plonix::tls::TTlsRequirement;
using zunocomm_test::Pop3Server;

namespace {

// The bytes fetched are compared with this whole text, so it has the CR LF line ends that the mail
// has on the wire.
const QByteArray kMail = zunocomm_test::Crlf("From: edi@veiling.nl\nTo: kweker@roos.nl\nSubject: orders\n\nUNB'\n");

// A plain POP3 session with the scripted peer on `port`, kept open between
// commands.
void ConnectToScriptedPeer(TmsRemotePOP &pop, int port)
{
    // These peers refuse STLS. A stricter setting would make the client stop before it sends the
    // password, and the rest of the script would never be reached.
    pop.SetTlsRequirement(TTlsRequirement::Never);
    pop.SetServer(QStringLiteral("127.0.0.1:%1").arg(port));
    pop.SetUserName(QStringLiteral("kweker"));
    pop.SetPassword(QStringLiteral("geheim"));
    pop.SetTimeOut(10);
    // A script plays one continuous session. Were the client to connect again between listing and
    // fetching, its commands would no longer meet the answers meant for them.
    pop.SetKeepConnection(true);
}

}  // namespace

// Every row runs a whole session against its own server: list, mark, fetch. Either the message
// arrives byte for byte, or the client refuses, stores nothing, closes the connection and leaves
// the message where it was.
TEST(ZunoPop3SecurityTest, TlsWhenOfferedAndNoPasswordInClearUnlessTheSettingAllowsIt)
{
    PLONIX_REQUIRE_TOOL(!Pop3Server::Program().isEmpty(), "dovecot (dovecot-pop3d)");
    struct Case {
        const char *name;
        bool serverTls;
        TTlsRequirement requirement;
        bool trustTestCa;
        // The name the client asks for: the certificate names 127.0.0.1.
        const char *host;
        // Empty: the message is fetched.
        const char *refusal;
        // Compared only in rows where the message is fetched. A refused row leaves the loop before
        // that check.
        bool encrypted;
    };
    // The second row shows that Never permits plain text but does not ask for it: TLS is still
    // used when offered. The last row reaches the same machine as the others, but under a name the
    // certificate does not carry. The expected refusals are compared by their beginning, so the
    // certificate texts may go on with details.
    const Case cases[] = {
        {"STLS offered, default", true, TTlsRequirement::WhenPassword, true, "127.0.0.1", "", true},
        {"STLS offered, plain allowed: still TLS", true, TTlsRequirement::Never, true, "127.0.0.1", "", true},
        {"no STLS, default", false, TTlsRequirement::WhenPassword, true, "127.0.0.1",
         "De POP3-server 127.0.0.1 biedt geen versleutelde verbinding (TLS) aan; het wachtwoord zou dan onversleuteld "
         "over het netwerk gaan. Er is niets verstuurd. Alleen met TLSVereist=Nee in sectie [Diversen] van het "
         "INI-bestand van ZunoComm wordt onversleuteld verbonden.",
         false},
        {"no STLS, TLSVereist=Nee", false, TTlsRequirement::Never, true, "127.0.0.1", "", false},
        {"certificate of an authority not trusted", true, TTlsRequirement::WhenPassword, false, "127.0.0.1",
         "Het certificaat van de POP3-server 127.0.0.1 wordt niet vertrouwd", false},
        {"certificate of another server", true, TTlsRequirement::WhenPassword, true, "localhost",
         "Het certificaat van de POP3-server localhost wordt niet vertrouwd", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Pop3Server server;
        const int port = server.Start(c.serverTls);
        ASSERT_GT(port, 0) << server.Errors().toStdString() << plonix::testing::TestCertificatesError().toStdString();
        server.Deliver(1, kMail);
        // SSL_CERT_FILE names the authorities that OpenSSL trusts. With the system's own list the
        // test authority is unknown, and the server's certificate cannot be traced to a trusted
        // one. It has to be set before the client connects.
        if (!c.trustTestCa)
            qputenv("SSL_CERT_FILE", "/etc/ssl/certs/ca-certificates.crt");
        QTemporaryDir folder;
        TmsRemotePOP pop;
        pop.SetTlsRequirement(c.requirement);
        pop.SetServer(QStringLiteral("%1:%2").arg(QString::fromLatin1(c.host)).arg(port));
        pop.SetUserName(QString::fromLatin1(Pop3Server::kUser));
        pop.SetPassword(QString::fromLatin1(Pop3Server::kPassword));
        pop.SetTimeOut(20);
        pop.SetKeepConnection(true);
        QByteArray stored;
        // The handler writes to a local variable by reference, so stored must exist for as long as
        // pop can call it.
        pop.OnUserMessageSave = [&](int, const QByteArray &contents) { stored = contents; };
        QString error;
        bool encrypted = false;
        try {
            pop.RefreshInfo();
            // Asked here because the connection is still open after the listing. The value is kept
            // in a variable for the check further down.
            encrypted = pop.Encrypted();
            pop.MarkForRetrieval(0);
            pop.ProcessMarked();
        } catch (const TMailError &e) {
            error = e.Message();
        }
        // The variable set above holds for the whole process. It is put back after the catch, so
        // also after a refusal, and before the first ASSERT that could leave the test early.
        plonix::testing::TrustTestCa();
        // A refusal is more than an error text: the session is closed, nothing was handed to the
        // handler and the server still has its one message.
        if (*c.refusal) {
            EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.refusal))) << error.toStdString();
            EXPECT_FALSE(pop.Connected());
            EXPECT_TRUE(stored.isEmpty());
            EXPECT_EQ(server.MessagesLeft(), 1);
            continue;
        }
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(encrypted, c.encrypted);
        EXPECT_EQ(stored, kMail);
    }
}

TEST(ZunoPop3SecurityTest, RetrieveStopsAtTheAnnouncedSizeWithAMargin)
{
    // For 24 announced bytes the limit is 65566. The first message passes it with about 400000
    // bytes, while the second stays far below it.
    EXPECT_EQ(TmsRemotePOP::RetrieveLimit(24), 24 + 6 + 65536);
    // A server without TLS (allowed by the test) with two messages of 24
    // announced bytes: the first sends 400 KB, the second what it announced.
    // The first is not taken and not deleted; the session goes on, the
    // second is stored and deleted, and QUIT makes that deletion hold.
    QJsonArray steps;
    // A step is a pair of a kind and its argument.
    const auto step = [&steps](const char *kind, const QJsonValue &argument) {
        steps.append(QJsonArray{QString::fromLatin1(kind), argument});
    };
    // One answer is two steps: take a line from the client, then send the text. No step says which
    // command is expected, so the texts below must stand in exactly the order in which the client
    // sends its commands. One command more or less in the client shifts all answers after it.
    const auto answer = [&](const QString &text) {
        step("line", QJsonValue::Null);
        step("send", text);
    };
    // The answer to TOP runs over several lines and needs the line with a single dot, or the
    // client keeps waiting for more.
    const QString top = QStringLiteral("+OK\r\nSubject: x\r\n\r\n.\r\n");
    // The greeting goes out without waiting for a line, because in POP3 the server speaks first.
    step("send", QStringLiteral("+OK scripted\r\n"));
    const QString list1 = QStringLiteral("+OK 1 24\r\n");
    const QString list2 = QStringLiteral("+OK 2 24\r\n");
    // STLS USER PASS STAT, the listing (LIST TOP, twice).
    for (const QString &text : {QStringLiteral("-ERR\r\n"), QStringLiteral("+OK\r\n"), QStringLiteral("+OK\r\n"),
                                QStringLiteral("+OK 2 48\r\n"), list1, top, list2, top})
        answer(text);
    // Message 1: the check before the fetch (UIDL LIST TOP), the fetch's
    // LIST, RETR with 400 KB.
    for (const QString &text : {QStringLiteral("+OK 1 uid-7\r\n"), list1, top, list1})
        answer(text);
    // 5000 lines of 78 characters and a line end make 400000 bytes, about six times the limit of
    // 65566.
    QString flood = QStringLiteral("+OK\r\nSubject: x\r\n\r\n");
    for (int i = 0; i < 5000; ++i)
        flood += QString(78, QLatin1Char('A')) + QStringLiteral("\r\n");
    // The flood ends with the dot line like a proper answer. The client has to read on to that
    // line, or it would take the remaining A's for the answer to its next command.
    answer(QString(flood + QStringLiteral(".\r\n")));
    // Message 2: the check, LIST, RETR, the check before DELE, DELE; QUIT.
    for (const QString &text : {QStringLiteral("+OK 2 uid-8\r\n"), list2, top, list2,
                                QStringLiteral("+OK\r\nSubject: y\r\n\r\nUNB'\r\n.\r\n"),
                                QStringLiteral("+OK 2 uid-8\r\n"), list2, top, QStringLiteral("+OK\r\n"),
                                QStringLiteral("+OK bye\r\n")})
        answer(text);
    step("sleep", 2);
    zunocomm_test::ScriptedPeer peer;
    const int port = peer.Start(QJsonDocument(QJsonArray{steps}).toJson(QJsonDocument::Compact));
    ASSERT_GT(port, 0);
    TmsRemotePOP pop;
    ConnectToScriptedPeer(pop, port);
    // Kept by index, so the checks can tell which of the two messages was handed over.
    QMap<int, QByteArray> stored;
    pop.OnUserMessageSave = [&](int index, const QByteArray &contents) { stored.insert(index, contents); };
    pop.RefreshInfo();
    ASSERT_EQ(pop.Info().Count(), 2);
    // Both messages are marked for fetching and for deletion. A fetch that fails must therefore
    // also call off the deletion of that message, or it would be lost.
    for (int i = 0; i < 2; ++i) {
        pop.MarkForRetrieval(i);
        pop.MarkForDeletion(i);
    }
    // The error about message 1 comes out of ProcessMarked only after message 2 has been dealt
    // with, as the checks after the catch show.
    try {
        pop.ProcessMarked();
        FAIL() << "message 1 taken with " << stored.value(0).size() << " bytes";
    } catch (const EServerError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("De server stuurt meer dan de aangekondigde 24 bytes; het bericht "
                                                  "wordt niet opgehaald en blijft op de server."));
    }
    // The map is asked for the key itself, because value() would give the same empty bytes for a
    // message stored empty and for one not stored.
    EXPECT_FALSE(stored.contains(0));
    // The closing dot line belongs to the protocol and is not stored. The blank line after the
    // headers is.
    EXPECT_EQ(stored.value(1), QByteArray("Subject: y\r\n\r\nUNB'\r\n"));
    // The session is closed after the error, although the connection was set to be kept.
    EXPECT_FALSE(pop.Connected());
    const QByteArray log = peer.Log();
    // POP3 counts messages from 1 and the client's index counts from 0, so DELE 1 would concern
    // index 0, the message not taken.
    EXPECT_FALSE(log.contains("DELE 1")) << log.toStdString();
    EXPECT_TRUE(log.contains("DELE 2\r\n")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("QUIT\r\n")) << log.toStdString();
}

TEST(ZunoPop3SecurityTest, AMessageAnnouncedLargerThanTheMaximumIsLeftOnTheServer)
{
    // 256 MB is the ceiling whatever is announced. The second check lies 10 bytes below it, where
    // the usual margin would go past the ceiling and is cut off.
    EXPECT_EQ(TmsRemotePOP::RetrieveLimit(qint64(400) * 1024 * 1024), qint64(256) * 1024 * 1024);
    EXPECT_EQ(TmsRemotePOP::RetrieveLimit(qint64(256) * 1024 * 1024 - 10), qint64(256) * 1024 * 1024);
    // A server that announces 400 MB (and 3 GB, past what LIST's number
    // holds in an int) for its one message: no RETR is sent.
    for (const char *announced : {"419430400", "3221225472"}) {
        SCOPED_TRACE(announced);
        QJsonArray steps;
        const auto step = [&steps](const char *kind, const QJsonValue &argument) {
            steps.append(QJsonArray{QString::fromLatin1(kind), argument});
        };
        const QString top = QStringLiteral("+OK\r\nSubject: x\r\n\r\n.\r\n");
        step("send", QStringLiteral("+OK scripted\r\n"));
        const QString list = QStringLiteral("+OK 1 %1\r\n").arg(QString::fromLatin1(announced));
        // In order these answer STLS, USER, PASS, STAT, the listing's LIST and TOP, the check's
        // UIDL, LIST and TOP, and the LIST before the fetch. The same text serves STAT and LIST,
        // because for one message a count and a size look like a number and a size.
        for (const QString &answer : {QStringLiteral("-ERR\r\n"), QStringLiteral("+OK\r\n"), QStringLiteral("+OK\r\n"),
                                      list, list, top, QStringLiteral("+OK 1 uid-7\r\n"), list, top, list}) {
            step("line", QJsonValue::Null);
            step("send", answer);
        }
        // Had RETR come, the small message would be taken.
        step("line", QJsonValue::Null);
        step("send", QStringLiteral("+OK\r\nSubject: x\r\n\r\nUNB'\r\n.\r\n"));
        step("sleep", 2);
        zunocomm_test::ScriptedPeer peer;
        const int port = peer.Start(QJsonDocument(QJsonArray{steps}).toJson(QJsonDocument::Compact));
        ASSERT_GT(port, 0);
        TmsRemotePOP pop;
        ConnectToScriptedPeer(pop, port);
        QByteArray stored;
        pop.OnUserMessageSave = [&](int, const QByteArray &contents) { stored = contents; };
        pop.RefreshInfo();
        ASSERT_EQ(pop.Info().Count(), 1);
        pop.MarkForRetrieval(0);
        QString error;
        // No failure call is needed in the try: when nothing is thrown, error stays empty and the
        // comparison with the expected text fails.
        try {
            pop.ProcessMarked();
        } catch (const EServerError &e) {
            error = e.Message();
        }
        // 3221225472 does not fit in an int and is held at 2147483647, which the message then
        // shows. Wrapped around it would be -1073741824, a size below every maximum, and the
        // message would be fetched.
        const QString shown = QString::fromLatin1(announced) == QLatin1String("419430400")
                                  ? QStringLiteral("419430400")
                                  : QString::number(std::numeric_limits<int>::max());
        EXPECT_EQ(error, QStringLiteral("Bericht 1 is volgens de server %1 bytes groot, meer dan de toegestane 256 MB; "
                                        "het wordt niet opgehaald en blijft op de server staan.")
                             .arg(shown));
        EXPECT_TRUE(stored.isEmpty()) << stored.toStdString();
    }
}

TEST(ZunoSmtpSecurityTest, StartTlsWhenOfferedAndPlainOnlyWhereAllowed)
{
    PLONIX_REQUIRE_TOOL(QFileInfo::exists(zunocomm_test::kPython), "python3 with python3-aiosmtpd");
    using Tls = plonix::testing::SmtpTestServer::Options::Tls;
    struct Case {
        const char *name;
        Tls serverTls;
        TTlsRequirement requirement;
        // Says whether the mail must arrive. The field after it is only looked at when it does.
        bool sent;
        bool overTls;
    };
    // The third row differs from the POP3 table: the same default setting lets the mail go in
    // plain text here, as there is no password to protect. Only Always refuses a server without
    // STARTTLS.
    const Case cases[] = {
        {"STARTTLS offered", Tls::Yes, TTlsRequirement::WhenPassword, true, true},
        {"STARTTLS offered, plain allowed: still TLS", Tls::Yes, TTlsRequirement::Never, true, true},
        // No login is sent: plain is what the default allows.
        {"no STARTTLS, default", Tls::No, TTlsRequirement::WhenPassword, true, false},
        {"no STARTTLS, TLSVereist=Ja", Tls::No, TTlsRequirement::Always, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each row, so its count and its message 1 concern this row alone.
        plonix::testing::SmtpTestServer server;
        plonix::testing::SmtpTestServer::Options options;
        options.tls = c.serverTls;
        ASSERT_TRUE(server.Start(options)) << server.StartError().toStdString();
        TmsMessage message;
        message.Sender().SetAddress(QStringLiteral("kweker@roos.nl"));
        message.Recipients().Add(QStringLiteral("edi@veiling.nl"), QString());
        message.SetSubject(QStringLiteral("ORDERS 12"));
        message.Body() = QStringList{QStringLiteral("UNB'")};
        TmsSMTP smtp;
        smtp.SetTlsRequirement(c.requirement);
        smtp.SetServer(QStringLiteral("127.0.0.1:%1").arg(server.Port()));
        smtp.SetTimeOut(20);
        // The client is given the address of the message. The message is declared before smtp and
        // therefore outlives it.
        smtp.SetMailMessage(&message);
        QString error;
        // A refusal in one call skips the calls after it, and Disconnect stands inside the try so
        // that an error on closing is reported too.
        try {
            smtp.Connect();
            smtp.SendMessage();
            smtp.Disconnect();
        } catch (const TMailError &e) {
            error = e.Message();
        }
        // The text promises that nothing was sent, and the server's own count confirms it.
        if (!c.sent) {
            EXPECT_EQ(error, QStringLiteral("De SMTP-server 127.0.0.1 biedt geen versleutelde verbinding (TLS) aan; een "
                                            "versleutelde verbinding is vereist. Er is niets verstuurd. Alleen met "
                                            "TLSVereist=Nee in sectie [Diversen] van het INI-bestand van ZunoComm "
                                            "wordt onversleuteld verbonden."));
            EXPECT_EQ(server.Count(), 0);
            continue;
        }
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // Whether TLS was used is taken from what the server recorded, not from what the client
        // says of itself.
        EXPECT_EQ(server.Message(1).value(QStringLiteral("tls")).toBool(), c.overTls);
        EXPECT_EQ(server.Message(1).value(QStringLiteral("subject")).toString(), QStringLiteral("ORDERS 12"));
    }
}
