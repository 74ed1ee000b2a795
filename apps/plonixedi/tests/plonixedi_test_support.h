#pragma once

// What the PlonixEDI tests share: a folder of the test's own with an empty
// settings database in it, its own password key and its own lock folder
// (so the run guard of one test never meets another test's program).

#include "apps/plonixedi/data_module.h"
#include "apps/plonixedi/settings_database.h"
#include "testing/required_tool.h"
#include "platform/firebird/database.h"
#include "platform/firebird/statement.h"

#include "testing/data_directory.h"
#include "testing/smtp_test_server.h"
#include "testing/tls_test_certificates.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QDirIterator>
#include <QHash>
#include <QTcpSocket>
#include <QThread>

#include <pwd.h>
#include <unistd.h>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace plonix::edimail::testing {

class SettingsDatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetSettingsSecretKeyFile(Path(QStringLiteral("keys/plonixedi.key")));
        qputenv("PLONIX_LOCK_DIR", Path(QStringLiteral("locks")).toLocal8Bit());
        m_settings.database = Path(QStringLiteral("PlonixEDI.gdb"));
        CreateSettingsDatabase(m_settings);
        m_dm = std::make_unique<TdmMain>();
        TDbConfig config;
        config.connection = m_settings;
        config.complete = true;
        ASSERT_EQ(m_dm->Connect(config), TdmMain::TResult::Connected) << m_dm->ErrorText().toStdString();
    }
    void TearDown() override
    {
        m_dm.reset();
        SetSettingsSecretKeyFile(QString());
        qunsetenv("PLONIX_LOCK_DIR");
    }
    QString Path(const QString &name) const { return m_dir.filePath(name); }
    plonix::firebird::Transaction &Tx() { return m_dm->Transaction(); }
    TdmMain &Dm() { return *m_dm; }
    // Hands the database file to another process (a program run).
    void Release() { m_dm.reset(); }

    QTemporaryDir m_dir;
    plonix::firebird::ConnectionSettings m_settings;
    std::unique_ptr<TdmMain> m_dm;
};

// Lets the window's events run until `done` holds or `ms` have passed;
// whether it holds.
inline bool WaitUntil(const std::function<bool()> &done, int ms = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

inline bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A received mail as the tests deliver it: the headers given after a sender,
// a recipient, a date and a message id; and one with a text part and
// base64 attachments.
inline QByteArray Mail(const QByteArray &headers, const QByteArray &body)
{
    return "From: Klant <orders@klant.nl>\r\nTo: acc1@kweker.nl\r\nDate: Wed, 16 Dec 2026 08:00:00 +0100\r\n"
           "Message-ID: <" + QByteArray::number(qHash(headers + body)) + "@klant.nl>\r\n" + headers + "\r\n" + body;
}

inline QByteArray WithAttachments(const QByteArray &headers, const QByteArray &text,
                           const QList<QPair<QByteArray, QByteArray>> &attachments)
{
    QByteArray body = "--XYZ\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n" + text + "\r\n";
    for (const auto &attachment : attachments) {
        body += "--XYZ\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
                "Content-Disposition: attachment; filename=\"" + attachment.first + "\"\r\n\r\n" +
                attachment.second.toBase64() + "\r\n";
    }
    body += "--XYZ--\r\n";
    return Mail(headers + "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"XYZ\"\r\n", body);
}

// A ZIP made by Python's zipfile, members as given (names unchecked).
inline QByteArray MakeZip(const QString &path, const QStringList &namesAndContents)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral("-c"),
                             QStringLiteral("import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1],'w')\n"
                                            "a=sys.argv[2:]\nfor i in range(0,len(a),2): z.writestr(a[i],a[i+1])\n"
                                            "z.close()"),
                             path} +
                     namesAndContents);
    python.waitForFinished(20000);
    return ReadFile(path);
}

// The tests' SMTP server, stopped by its process id. Each message arrives
// as <n>.json and <n>.eml.
using SmtpServer = plonix::testing::SmtpTestServer;

// A dovecot POP3 server of the test's own on 127.0.83.N:110 (the program
// always uses port 110, so each test takes its own loopback address), with
// one user whose maildir the test fills. Stopped by its process id.
// With `tls` it offers STLS with a certificate of the tests' authority for
// its address, and the test program trusts that authority; without, it
// speaks plain POP3 only.
class DovecotServer {
public:
    // `certificateHost`: the server its certificate names, when not its own
    // address.
    bool Start(int n, const QString &user, const QString &password, bool tls = true,
               const QString &certificateHost = QString())
    {
        if (!QFileInfo::exists(QStringLiteral("/usr/sbin/dovecot")))
            return false;
        m_address = QStringLiteral("127.0.83.%1").arg(n);
        QString ssl = QStringLiteral("ssl = no\n");
        if (tls) {
            const plonix::testing::TTestServerCertificate certificate =
                plonix::testing::TestServerCertificate(certificateHost.isEmpty() ? m_address : certificateHost);
            if (!certificate.Valid() || !plonix::testing::TrustTestCa())
                return false;
            ssl = QStringLiteral("ssl = yes\nssl_cert = <%1\nssl_key = <%2\n")
                      .arg(certificate.certificateFile, certificate.keyFile);
        }
        const QString root = m_dir.path();
        QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                        QFileDevice::ExeOther);
        m_maildir = root + QStringLiteral("/home/") + user + QStringLiteral("/Maildir/");
        for (const char *sub : {"new", "cur", "tmp"})
            QDir().mkpath(m_maildir + QLatin1String(sub));
        QDir().mkpath(root + QStringLiteral("/run"));
        WriteFile(root + QStringLiteral("/passwd"), (user + QStringLiteral(":{PLAIN}") + password + QStringLiteral("::::::\n")).toUtf8());
        const QString conf = QStringLiteral(
            "base_dir = %1/run\nlog_path = %1/dovecot.log\nprotocols = pop3\nlisten = %2\n%3"
            "disable_plaintext_auth = no\ndefault_internal_user = dovecot\ndefault_login_user = dovenull\n"
            "first_valid_uid = 1\nfirst_valid_gid = 1\nauth_mechanisms = plain\n"
            "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u %1/passwd\n}\n"
            "userdb {\n  driver = static\n  args = uid=dovecot gid=dovecot home=%1/home/%u\n}\n"
            "mail_location = maildir:%1/home/%u/Maildir\n"
            "service pop3-login {\n  inet_listener pop3 {\n    address = %2\n    port = 110\n  }\n  chroot =\n}\n"
            "service anvil {\n  chroot =\n}\n")
                                 .arg(root, m_address, ssl);
        WriteFile(root + QStringLiteral("/dovecot.conf"), conf.toUtf8());
        Chown(root + QStringLiteral("/home"));
        m_process.setProgram(QStringLiteral("/usr/sbin/dovecot"));
        m_process.setArguments({QStringLiteral("-F"), QStringLiteral("-c"), root + QStringLiteral("/dovecot.conf")});
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        // Ready when the port answers.
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            QTcpSocket probe;
            probe.connectToHost(m_address, 110);
            if (probe.waitForConnected(200) && probe.waitForReadyRead(2000) && probe.readAll().startsWith("+OK"))
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    ~DovecotServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
    }
    const QString &Address() const { return m_address; }
    QString StartError() { return QString::fromUtf8(m_process.readAll()) + QString::fromUtf8(ReadFile(m_dir.path() + QStringLiteral("/dovecot.log"))); }
    // Puts a message into the mailbox (messages are numbered by name order).
    void Deliver(const QByteArray &raw)
    {
        ++m_delivered;
        const QString name = QStringLiteral("%1.%2.test").arg(1000000 + m_delivered).arg(m_delivered);
        WriteFile(m_maildir + QStringLiteral("tmp/") + name, raw);
        Chown(m_maildir + QStringLiteral("tmp/") + name);
        QFile::rename(m_maildir + QStringLiteral("tmp/") + name, m_maildir + QStringLiteral("new/") + name);
    }
    int Count() const
    {
        return int(QDir(m_maildir + QStringLiteral("new")).entryList(QDir::Files).size() +
                   QDir(m_maildir + QStringLiteral("cur")).entryList(QDir::Files).size());
    }

private:
    static void Chown(const QString &path)
    {
        const passwd *dovecot = getpwnam("dovecot");
        if (!dovecot)
            return;
        QStringList paths{path};
        QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        for (const QString &p : paths) {
            if (::chown(QFile::encodeName(p).constData(), dovecot->pw_uid, dovecot->pw_gid) != 0)
                continue;
        }
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_address;
    QString m_maildir;
    int m_delivered = 0;
};

}  // namespace plonix::edimail::testing
