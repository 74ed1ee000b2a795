#pragma once

// The web shop for the tests: Python's http.server on a free port of this
// machine, serving a folder; and the files the exchange moves.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace zunocomm_test {

// The file with its folders; false when it cannot be written.
inline bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The file's bytes; empty when it cannot be read.
inline QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Python's http.server on a free port; it writes every request line to
// stderr.
class HttpServer {
public:
    int Start(const QString &root)
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments({QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(m_port),
                                QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), root});
        m_process.start();
        for (int i = 0; i < 100; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
            if (socket.waitForConnected(100))
                return m_port;
            QThread::msleep(50);
        }
        return 0;
    }
    QString Requests()
    {
        m_process.waitForReadyRead(500);
        m_seen += QString::fromUtf8(m_process.readAllStandardError());
        return m_seen;
    }
    ~HttpServer()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }

private:
    QProcess m_process;
    int m_port = 0;
    QString m_seen;
};


}  // namespace zunocomm_test
