// The POP3 session's encryption and its bound on what a server sends:
// dovecot with and without STLS, and a scripted server that sends more
// than it announced.

#include "apps/plonixedi/pop3_mailbox.h"
#include "apps/plonixedi/tests/plonixedi_test_support.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>

#include <atomic>
#include <mutex>

#include <gtest/gtest.h>

using namespace plonix::edimail;
using namespace plonix::edimail::testing;
using plonix::tls::TTlsRequirement;

namespace {

const QByteArray kMail = "From: Klant <orders@klant.nl>\r\nTo: acc1@kweker.nl\r\nSubject: Orders\r\n"
                         "Date: Wed, 16 Dec 2026 08:00:00 +0100\r\n\r\nUNA:+.? 'UNB+UNOA:3'\r\n";

TEST(Pop3SecurityTest, TlsWhenOfferedAndNoPasswordInClearUnlessTheSettingAllowsIt)
{
    struct Case {
        const char *name;
        bool serverTls;
        TTlsRequirement requirement;
        bool trustTestCa;
        // The server its certificate names; empty: its own address.
        const char *certificateHost;
        // Empty: the session opens and the mail is fetched.
        const char *refusal;
        bool encrypted;
    };
    const Case cases[] = {
        {"STLS offered, default", true, TTlsRequirement::WhenPassword, true, "", "", true},
        {"STLS offered, plain allowed: still TLS", true, TTlsRequirement::Never, true, "", "", true},
        {"no STLS, default", false, TTlsRequirement::WhenPassword, true, "",
         "De POP3-server 127.0.83.93 biedt geen versleutelde verbinding (TLS) aan; het wachtwoord zou dan "
         "onversleuteld over het netwerk gaan.",
         false},
        {"no STLS, always required", false, TTlsRequirement::Always, true, "",
         "De POP3-server 127.0.83.94 biedt geen versleutelde verbinding (TLS) aan", false},
        {"no STLS, TLSVereist=Nee", false, TTlsRequirement::Never, true, "", "", false},
        {"certificate of an authority not trusted", true, TTlsRequirement::WhenPassword, false, "",
         "Het certificaat van de POP3-server 127.0.83.96 wordt niet vertrouwd", false},
        {"certificate of another server", true, TTlsRequirement::WhenPassword, true, "127.0.83.98",
         "Het certificaat van de POP3-server 127.0.83.97 wordt niet vertrouwd", false},
    };
    int n = 90;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        DovecotServer pop;
        PLONIX_REQUIRE_TOOL(pop.Start(n, QStringLiteral("acc1"), QStringLiteral("pop-geheim"), c.serverTls,
                                      QString::fromLatin1(c.certificateHost)),
                            "dovecot-pop3d, openssl: " + pop.StartError() + plonix::testing::TestCertificatesError());
        pop.Deliver(kMail);
        plonix::testing::TrustTestCa();
        if (!c.trustTestCa)
            qputenv("SSL_CERT_FILE", "/etc/ssl/certs/ca-certificates.crt");
        TPop3Mailbox mailbox;
        QString error;
        try {
            mailbox.Connect(pop.Address(), QStringLiteral("acc1"), QStringLiteral("pop-geheim"), 20, c.requirement);
        } catch (const EPop3Error &e) {
            error = e.Message();
        }
        plonix::testing::TrustTestCa();
        if (*c.refusal) {
            EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.refusal))) << error.toStdString();
            EXPECT_FALSE(error.contains(QLatin1String("pop-geheim")));
            EXPECT_FALSE(mailbox.Connected());
            EXPECT_EQ(pop.Count(), 1);
            continue;
        }
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(mailbox.Encrypted(), c.encrypted);
        ASSERT_EQ(mailbox.Count(), 1);
        EXPECT_EQ(mailbox.RetrieveRaw(1), kMail);
        mailbox.Close(true);
    }
}

// A scripted POP3 server on 127.0.83.99:110 (plain, so the test allows it)
// with two messages of 100 announced bytes: the first sends what it
// announced, the second `sent` bytes (-1: without end). It keeps the
// commands it was given.
class LyingServer {
public:
    explicit LyingServer(qint64 sent) : m_sent(sent)
    {
        m_server.listen(QHostAddress(QStringLiteral("127.0.83.99")), 110);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            socket->write("+OK ready\r\n");
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                while (socket->canReadLine()) {
                    const QByteArray line = socket->readLine().trimmed().toUpper();
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        m_commands << QString::fromLatin1(line);
                    }
                    const QByteArray row = QByteArray(78, 'A') + "\r\n";
                    if (line.startsWith("USER") || line.startsWith("PASS") || line == "NOOP" || line == "RSET" ||
                        line.startsWith("DELE"))
                        socket->write("+OK\r\n");
                    else if (line == "STAT")
                        socket->write("+OK 2 200\r\n");
                    else if (line == "LIST")
                        socket->write("+OK\r\n1 100\r\n2 100\r\n.\r\n");
                    else if (line.startsWith("LIST"))
                        socket->write("+OK " + line.mid(5) + " 100\r\n");
                    else if (line == "RETR 1") {
                        socket->write("+OK\r\nSubject: x\r\n\r\n" + QByteArray(78, 'B') + "\r\n.\r\n");
                    } else if (line.startsWith("RETR") && m_sent < 0) {
                        socket->write("+OK\r\nSubject: x\r\n\r\n");
                        auto *timer = new QTimer(socket);
                        QObject::connect(timer, &QTimer::timeout, socket, [socket, row] {
                            if (socket->bytesToWrite() < 1024 * 1024)
                                for (int i = 0; i < 800; ++i)
                                    socket->write(row);
                        });
                        timer->start(5);
                    } else if (line.startsWith("RETR")) {
                        socket->write("+OK\r\nSubject: x\r\n\r\n");
                        for (qint64 done = 0; done < m_sent; done += row.size())
                            socket->write(row);
                        socket->write(".\r\n");
                    } else if (line == "QUIT") {
                        socket->write("+OK\r\n");
                        socket->disconnectFromHost();
                    } else
                        socket->write("-ERR unknown\r\n");
                }
            });
        });
    }
    bool Listening() const { return m_server.isListening(); }
    QStringList Commands() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_commands;
    }

private:
    QTcpServer m_server;
    qint64 m_sent;
    mutable std::mutex m_mutex;
    QStringList m_commands;
};

}  // namespace

TEST(Pop3SecurityTest, RetrieveStopsAtTheAnnouncedSizeWithAMargin)
{
    EXPECT_EQ(TPop3Mailbox::RetrieveLimit(100, TPop3Mailbox::kDefaultMaximum), 100 + 25 + 65536);
    EXPECT_EQ(TPop3Mailbox::RetrieveLimit(400 * 1024 * 1024, TPop3Mailbox::kDefaultMaximum), TPop3Mailbox::kDefaultMaximum);
    EXPECT_EQ(TPop3Mailbox::RetrieveLimit(-1, 1000), 1000);

    // Message 1 is stored and marked, message 2 is longer than announced.
    // A server that comes to the end of it: the message is not taken, the
    // session goes on and its QUIT deletes message 1 (without QUIT the
    // server would undo the mark and message 1 be fetched again next
    // cycle). One that does not stop is dropped after the time-out.
    struct Case {
        const char *name;
        qint64 sent;
        const char *error;
        bool connected;
    };
    const Case cases[] = {
        {"4 MB for 100 bytes", 4 * 1024 * 1024,
         "De server stuurt van bericht 2 meer dan de aangekondigde 100 bytes; het bericht wordt niet opgehaald en "
         "blijft op de server.",
         true},
        {"without end", -1,
         "De server stuurt van bericht 2 meer dan de aangekondigde 100 bytes; het ophalen is afgebroken en de "
         "verbinding verbroken.",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The mailbox works on its own thread, the scripted server on this one.
        LyingServer server(c.sent);
        ASSERT_TRUE(server.Listening());
        QString error;
        QByteArray first;
        QByteArray got;
        bool connected = true;
        QString closeError;
        std::atomic<bool> finished{false};
        QThread *worker = QThread::create([&] {
            TPop3Mailbox mailbox;
            try {
                // The server is plain: the test allows it.
                mailbox.Connect(QStringLiteral("127.0.83.99"), QStringLiteral("u"), QStringLiteral("p"), 2,
                                TTlsRequirement::Never);
                first = mailbox.RetrieveRaw(1);
                mailbox.MarkDeleted(1);
                got = mailbox.RetrieveRaw(2);
            } catch (const EPop3Error &e) {
                error = e.Message();
            }
            connected = mailbox.Connected();
            try {
                mailbox.Close(false);
            } catch (const EPop3Error &e) {
                closeError = e.Message();
            }
            finished = true;
        });
        worker->start();
        EXPECT_TRUE(WaitUntil([&] { return finished.load(); }, 30000));
        worker->wait();
        delete worker;
        EXPECT_EQ(first, "Subject: x\r\n\r\n" + QByteArray(78, 'B') + "\r\n");
        EXPECT_TRUE(got.isEmpty()) << got.size() << " bytes taken";
        EXPECT_EQ(error, QString::fromUtf8(c.error));
        EXPECT_EQ(connected, c.connected);
        EXPECT_TRUE(closeError.isEmpty()) << closeError.toStdString();
        const QStringList commands = server.Commands();
        EXPECT_TRUE(commands.contains(QStringLiteral("DELE 1"))) << commands.join(u' ').toStdString();
        EXPECT_FALSE(commands.contains(QStringLiteral("DELE 2"))) << commands.join(u' ').toStdString();
        EXPECT_EQ(commands.contains(QStringLiteral("QUIT")), c.connected) << commands.join(u' ').toStdString();
    }
}
