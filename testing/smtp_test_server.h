#pragma once

// The SMTP server of the tests: testing/smtp_server.py (python3-aiosmtpd) on
// 127.0.0.1 or another loopback address, a free port or a given one, in a
// process of the test's own that is stopped by its process id when the
// object goes. Each message it accepts lies in a folder of the object's as
// <n>.eml (the bytes as they arrived) and <n>.json (envelope, decoded
// headers, text body, attachments; testing/smtp_server.py tells the fields).

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace plonix::testing {

class SmtpTestServer {
public:
    struct Options {
        QString user, password;  // a login demanded when user is set
        // STARTTLS offered (a certificate of the tests' authority for the
        // host, which the test program then trusts): by default only when
        // a login is demanded, as a real server would.
        enum class Tls { WithLogin, Yes, No } tls = Tls::WithLogin;
        QString host;            // 127.0.0.1 unless set
        int port = 0;            // a free one unless set
        QStringList rejected;    // recipients refused at RCPT TO with 550
    };

    SmtpTestServer() = default;
    SmtpTestServer(const SmtpTestServer &) = delete;
    SmtpTestServer &operator=(const SmtpTestServer &) = delete;
    ~SmtpTestServer();

    // True once the server listens (Port() tells where).
    bool Start(const Options &options);
    bool Start(const QString &user = QString(), const QString &password = QString(), const QString &host = QString(),
               int port = 0);
    int Port() const { return m_port; }
    // What the server wrote to its error output (why it did not start).
    QString StartError();
    // The n-th message (from 1), waiting a few seconds for it; empty when it
    // did not come.
    QJsonObject Message(int n);
    QByteArray Raw(int n);
    // The messages received so far.
    int Count() const;

private:
    QTemporaryDir m_out;
    QProcess m_process;
    int m_port = 0;
};

}  // namespace plonix::testing
