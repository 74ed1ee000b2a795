#pragma once

// The FTP server of the tests: platform/ftp/tests/fixtures/ftp_test_server.py
// (python3-pyftpdlib) on 127.0.0.1 and a free port, serving a folder of the
// test's to one user. Stopped by its process when the object goes. Any
// folder's tests may use it: the script is found from the source root.

#include "testing/build_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>

namespace plonix::testing {

class TFtpTestServer {
public:
    static constexpr const char *kUser = "kweker";
    static constexpr const char *kPassword = "geheim-ww";

    // True when the Python the server runs on has these modules
    // ("pyftpdlib", "OpenSSL" for FTPS): for PLONIX_REQUIRE_TOOL.
    static bool PythonHas(const QStringList &modules)
    {
        QProcess probe;
        probe.start(Python(), {QStringLiteral("-c"), QStringLiteral("import ") + modules.join(QLatin1Char(','))});
        return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    }

    // Starts the server on the folder; false (with the reason) when it did
    // not come up. With a certificate file the server speaks FTPS only and
    // writes its self-signed certificate there for the client to trust. The
    // user can be another than kUser (a login as a proxy would pass it on).
    bool Start(const QString &root, QString &error, const QString &certificateFile = QString(),
               const QString &user = QString::fromLatin1(kUser), const QString &password = QString::fromLatin1(kPassword))
    {
        QDir().mkpath(root);
        m_process.setProgram(Python());
        m_process.setArguments({SourcePath(QStringLiteral("platform/ftp/tests/fixtures/ftp_test_server.py")), root,
                                user, password});
        if (!certificateFile.isEmpty()) {
            m_process.setArguments(m_process.arguments() << certificateFile);
        }
        m_process.start();
        if (!m_process.waitForStarted(5000)) {
            error = QStringLiteral("the FTP server did not start");
            return false;
        }
        QByteArray line;
        while (!line.contains('\n') && m_process.waitForReadyRead(5000)) {
            line += m_process.readAllStandardOutput();
        }
        if (!line.startsWith("PORT ")) {
            error = QString::fromUtf8(line + m_process.readAllStandardError());
            return false;
        }
        m_port = line.mid(5).trimmed().toInt();
        return m_port > 0;
    }

    ~TFtpTestServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    int Port() const { return m_port; }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

private:
    static QString Python()
    {
        return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                     : QStringLiteral("python3");
    }

    QProcess m_process;
    int m_port = 0;
};

}  // namespace plonix::testing
