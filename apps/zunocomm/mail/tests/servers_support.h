#pragma once

// The peers of the wire tests, each started by the test and stopped by its
// process id: the scripted Python peer, aiosmtpd and a dovecot POP3
// instance of the test's own on a free high port.

#include "apps/zunocomm/mail/tests/python_support.h"
#include "testing/data_directory.h"
#include "testing/smtp_test_server.h"
#include "testing/tls_test_certificates.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

namespace zunocomm_test {

// A port nothing listens on (a moment ago).
inline int FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

inline QString Fixture(const char *name)
{
    return plonix::testing::FixtureDir() + QLatin1Char('/') + QLatin1String(name);
}

// Steps per connection: {"send", "220 hi\r\n"}, {"line", null}, ...
class ScriptedPeer {
public:
    // `script` is the JSON list of connections; the port, 0 on failure.
    int Start(const QByteArray &script)
    {
        QFile file(m_dir.filePath(QStringLiteral("script.json")));
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(script);
        file.close();
        return m_process
            .Start({Fixture("scripted_peer.py"), file.fileName(), m_dir.filePath(QStringLiteral("log"))})
            .toInt();
    }
    // What the client sent, as the peer read it; waits a moment for it.
    QByteArray Log(int atLeast = 1)
    {
        QByteArray bytes;
        for (int i = 0; i < 50; ++i) {
            QFile file(m_dir.filePath(QStringLiteral("log")));
            if (file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
            if (bytes.size() >= atLeast)
                break;
            QThread::msleep(50);
        }
        return bytes;
    }

private:
    QTemporaryDir m_dir;
    PythonProcess m_process;
};

// The tests' SMTP server; Start gives its port (0 when it did not start),
// with the recipients it refuses.
class SmtpServer : public plonix::testing::SmtpTestServer {
public:
    int Start(const QStringList &rejected = {})
    {
        Options options;
        options.rejected = rejected;
        return SmtpTestServer::Start(options) ? Port() : 0;
    }
    QJsonObject Envelope(int n) { return Message(n); }
};

// dovecot as POP3 server for one user, its maildir filled by the test.
// With `tls` (the default) it offers STLS with a certificate of the tests'
// authority for 127.0.0.1, which the test program then trusts.
class Pop3Server {
public:
    static constexpr const char *kUser = "kweker";
    static constexpr const char *kPassword = "geheim";

    ~Pop3Server()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
    }
    static QString Program() { return plonix::testing::FindTool(QStringLiteral("dovecot"), {QStringLiteral("/usr/sbin")}); }

    // The port; 0 when dovecot did not come up (Errors() says why).
    int Start(bool tls = true)
    {
        const QString root = m_dir.path();
        QString ssl = QStringLiteral("ssl = no\n");
        if (tls) {
            const plonix::testing::TTestServerCertificate certificate =
                plonix::testing::TestServerCertificate(QStringLiteral("127.0.0.1"));
            if (!certificate.Valid() || !plonix::testing::TrustTestCa())
                return 0;
            ssl = QStringLiteral("ssl = yes\nssl_cert = <%1\nssl_key = <%2\n")
                      .arg(certificate.certificateFile, certificate.keyFile);
        }
        QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                        QFileDevice::ExeOther);
        for (const char *sub : {"run", "state", "mail/kweker/new", "mail/kweker/cur", "mail/kweker/tmp"})
            QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
        Chown(root + QStringLiteral("/mail"));
        QFile passwd(root + QStringLiteral("/passwd"));
        passwd.open(QIODevice::WriteOnly);
        passwd.write(QByteArray(kUser) + ":{PLAIN}" + kPassword + "::::::\n");
        passwd.close();
        m_port = FreePort();
        const QString config = QStringLiteral(
                                   "protocols = pop3\n"
                                   "listen = 127.0.0.1\n"
                                   "base_dir = %1/run\n"
                                   "state_dir = %1/state\n"
                                   "log_path = %1/dovecot.log\n"
                                   "%3"
                                   "disable_plaintext_auth = no\n"
                                   "auth_mechanisms = plain\n"
                                   "default_internal_user = dovecot\n"
                                   "default_login_user = dovenull\n"
                                   "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u %1/passwd\n}\n"
                                   "userdb {\n  driver = static\n  args = uid=dovecot gid=dovecot home=%1/mail/%u\n}\n"
                                   "mail_location = maildir:%1/mail/%u\n"
                                   "first_valid_uid = 1\n"
                                   "first_valid_gid = 1\n"
                                   "pop3_uidl_format = %08Xu%08Xv\n"
                                   "service pop3-login {\n  chroot =\n  inet_listener pop3 {\n    address = 127.0.0.1\n"
                                   "    port = %2\n  }\n  inet_listener pop3s {\n    port = 0\n  }\n}\n"
                                   "service anvil {\n  chroot =\n}\n")
                                   .arg(root)
                                   .arg(m_port)
                                   .arg(ssl);
        QFile file(root + QStringLiteral("/dovecot.conf"));
        file.open(QIODevice::WriteOnly);
        file.write(config.toUtf8());
        file.close();
        m_process.setProgram(Program());
        m_process.setArguments({QStringLiteral("-F"), QStringLiteral("-c"), file.fileName()});
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return 0;
        for (int i = 0; i < 100; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m_port));
            if (probe.waitForConnected(200) && probe.waitForReadyRead(2000) && probe.readLine().startsWith("+OK"))
                return m_port;
            if (m_process.state() != QProcess::Running)
                break;
            QThread::msleep(100);
        }
        return 0;
    }
    QString Errors()
    {
        QFile log(m_dir.filePath(QStringLiteral("dovecot.log")));
        log.open(QIODevice::ReadOnly);
        return QString::fromUtf8(m_process.readAll() + log.readAll());
    }
    // Puts a message into the maildir's new/ folder (the name orders them).
    void Deliver(int number, const QByteArray &message)
    {
        const QString path = m_dir.filePath(QStringLiteral("mail/kweker/new/%1.%2.zunocomm").arg(1700000000 + number).arg(number));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(message);
        file.close();
        Chown(path);
    }
    int MessagesLeft() const
    {
        return static_cast<int>(QDir(m_dir.filePath(QStringLiteral("mail/kweker/new"))).entryList(QDir::Files).size() +
                                QDir(m_dir.filePath(QStringLiteral("mail/kweker/cur"))).entryList(QDir::Files).size());
    }

private:
    static void Chown(const QString &path)
    {
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("dovecot:dovecot"), path});
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

}  // namespace zunocomm_test
