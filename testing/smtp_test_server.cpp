/*
 * Runs testing/smtp_server.py as a child process and gets its results by two ways: the port is the
 * first line the child prints, the messages are files in the temporary folder m_out. A Start must
 * have succeeded before Port, Message or Raw have anything to give. Message polls for the file of
 * its message, and Raw relies on that wait; Count lists what is there at that moment.
 */
#include "testing/smtp_test_server.h"

#include "testing/build_paths.h"
#include "testing/tls_test_certificates.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QThread>

namespace plonix::testing {

namespace {

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

SmtpTestServer::~SmtpTestServer()
{
    // The wait lets the server end before m_out, destroyed after this body, removes the folder it
    // writes to.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool SmtpTestServer::Start(const QString &user, const QString &password, const QString &host, int port)
{
    Options options;
    options.user = user;
    options.password = password;
    options.host = host;
    options.port = port;
    return Start(options);
}

bool SmtpTestServer::Start(const Options &options)
{
    // Debian's interpreter, where python3-aiosmtpd is installed.
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo::exists(python) || !m_out.isValid())
        return false;
    QStringList arguments{SourcePath(QStringLiteral("testing/smtp_server.py")), QStringLiteral("--out"), m_out.path()};
    if (!options.user.isEmpty())
        arguments << QStringLiteral("--user") << options.user << QStringLiteral("--password") << options.password;
    if (!options.host.isEmpty())
        arguments << QStringLiteral("--host") << options.host;
    if (options.port > 0)
        arguments << QStringLiteral("--port") << QString::number(options.port);
    // By default TLS follows the login: a user turns it on, an empty user leaves it off. Yes turns
    // it on either way.
    const bool tls = options.tls == Options::Tls::Yes || (options.tls == Options::Tls::WithLogin && !options.user.isEmpty());
    if (tls) {
        const TTestServerCertificate certificate =
            TestServerCertificate(options.host.isEmpty() ? QStringLiteral("127.0.0.1") : options.host);
        // This changes SSL_CERT_FILE of the whole test process, so programs it starts later
        // inherit it.
        if (!certificate.Valid() || !TrustTestCa())
            return false;
        arguments << QStringLiteral("--tls-cert") << certificate.certificateFile << QStringLiteral("--tls-key")
                  << certificate.keyFile;
    }
    for (const QString &address : options.rejected)
        arguments << QStringLiteral("--reject") << address;
    m_process.setProgram(python);
    m_process.setArguments(arguments);
    m_process.start();
    if (!m_process.waitForStarted(5000))
        return false;
    QDeadlineTimer deadline(15000);
    // Ends at a full line, after 15 seconds, or as soon as the child exits, so a server that fails
    // at once does not cost the whole deadline.
    while (!m_process.canReadLine() && !deadline.hasExpired() && m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(200);
    // An empty line or one that is no number gives 0, which counts as not started.
    m_port = m_process.readLine().trimmed().toInt();
    return m_port > 0;
}

QString SmtpTestServer::StartError()
{
    return QString::fromUtf8(m_process.readAllStandardError());
}

QJsonObject SmtpTestServer::Message(int n)
{
    // The .json file is written last: once it is there the message is complete.
    const QString path = m_out.filePath(QStringLiteral("%1.json").arg(n));
    QDeadlineTimer deadline(10000);
    while (!QFileInfo::exists(path) && !deadline.hasExpired())
        QThread::msleep(50);
    // After a timeout ReadFile answers no bytes, which parse to an empty object.
    return QJsonDocument::fromJson(ReadFile(path)).object();
}

QByteArray SmtpTestServer::Raw(int n)
{
    // Called for its wait only; the result is not needed.
    Message(n);
    return ReadFile(m_out.filePath(QStringLiteral("%1.eml").arg(n)));
}

int SmtpTestServer::Count() const
{
    return static_cast<int>(QDir(m_out.path()).entryList({QStringLiteral("*.json")}, QDir::Files).size());
}

}  // namespace plonix::testing
