#pragma once

// The stand-in number service of fixtures/number_service.py, started on
// 127.0.0.1 for one test and stopped by its process id when the test ends.
// Calls() gives the calls it received, one JSON object each. Given a
// certificate and its key (PEM files) it serves HTTPS; given a delay, it
// answers every request (the description and the call) that many seconds
// late.

#include "testing/build_paths.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <vector>

namespace drevon_test {

class TNumberServiceServer {
public:
    explicit TNumberServiceServer(
        const QString &certificate = QString(), const QString &key = QString(), double delaySeconds = 0)
        : m_scheme(certificate.isEmpty() ? QStringLiteral("http") : QStringLiteral("https"))
    {
        if (delaySeconds > 0) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("NUMBER_SERVICE_DELAY"), QString::number(delaySeconds));
            m_process.setProcessEnvironment(environment);
        }
        m_log = m_dir.filePath(QStringLiteral("calls.jsonl"));
        m_process.setProgram(QStringLiteral("python3"));
        QStringList arguments
            = { plonix::testing::SourcePath(QStringLiteral("apps/drevon/tests/fixtures/number_service.py")), m_log };
        if (!certificate.isEmpty()) {
            arguments << certificate << key;
        }
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (m_process.waitForStarted(5000) && m_process.waitForReadyRead(10000)) {
            m_port = QString::fromLatin1(m_process.readLine()).trimmed().toInt();
        }
    }
    ~TNumberServiceServer() { Stop(); }
    // Ends the service: a call it still holds gets its connection closed.
    void Stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    TNumberServiceServer(const TNumberServiceServer &) = delete;
    TNumberServiceServer &operator=(const TNumberServiceServer &) = delete;

    bool Running() const { return m_port > 0; }
    int Port() const { return m_port; }
    QString DescriptionUrl() const
    {
        return QStringLiteral("%1://127.0.0.1:%2/CcxRbu/FHDrevon.asmx?wsdl").arg(m_scheme).arg(m_port);
    }
    std::vector<QJsonObject> Calls() const
    {
        std::vector<QJsonObject> calls;
        QFile file(m_log);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : file.readAll().split('\n')) {
                if (!line.trimmed().isEmpty()) {
                    calls.push_back(QJsonDocument::fromJson(line).object());
                }
            }
        }
        return calls;
    }

private:
    QString m_scheme;
    QTemporaryDir m_dir;
    QString m_log;
    QProcess m_process;
    int m_port = 0;
};

} // namespace drevon_test
