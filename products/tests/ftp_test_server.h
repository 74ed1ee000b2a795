#pragma once

// The FTP server of the tests: products/tests/fixtures/ftp_test_server.py
// (python3-pyftpdlib) on 127.0.0.1 and a free port, serving a folder of the
// test's to one user. Stopped by its process when the object goes.

#include "testing/data_directory.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>

namespace products_test {

class TFtpTestServer {
public:
    static constexpr const char *kUser = "kweker";
    static constexpr const char *kPassword = "geheim-ww";

    // Starts the server on the folder; false (with the reason) when it did not come up.
    bool Start(const QString &root, QString &error)
    {
        QDir().mkpath(root);
        const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                     : QStringLiteral("python3");
        m_process.setProgram(python);
        m_process.setArguments({plonix::testing::FixtureDir() + QStringLiteral("/ftp_test_server.py"), root,
                                QString::fromLatin1(kUser), QString::fromLatin1(kPassword)});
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
    QProcess m_process;
    int m_port = 0;
};

} // namespace products_test
