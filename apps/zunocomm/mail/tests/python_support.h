#pragma once

// Python 3 as the independent coder and as the scripted peer of the mail
// tests: RunPython runs a snippet with bytes on stdin and hands back its
// stdout; PythonProcess keeps a script running (a server) until the test
// ends and stops it by its process id.

#include "testing/required_tool.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace zunocomm_test {

inline const QString kPython = QStringLiteral("/usr/bin/python3");

// stdout of `python3 -c code` fed `input`; `ok` false when it failed.
inline QByteArray RunPython(const QString &code, const QByteArray &input = {}, bool *ok = nullptr)
{
    QProcess process;
    process.start(kPython, {QStringLiteral("-c"), code});
    process.waitForStarted(10000);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    const bool good = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (ok)
        *ok = good;
    if (!good)
        qWarning("python failed: %s", process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}

// A long-running script; its first stdout line is handed back by Start
// (the port it listens on).
class PythonProcess {
public:
    PythonProcess() = default;
    PythonProcess(const PythonProcess &) = delete;
    PythonProcess &operator=(const PythonProcess &) = delete;
    ~PythonProcess() { Stop(); }

    QByteArray Start(const QStringList &arguments)
    {
        m_process.setProgram(kPython);
        m_process.setArguments(arguments);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return {};
        QDeadlineTimer deadline(20000);
        while (!m_process.canReadLine() && !deadline.hasExpired() && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(100);
        return m_process.readLine().trimmed();
    }
    QByteArray ReadOutput()
    {
        m_process.waitForReadyRead(100);
        return m_process.readAllStandardOutput();
    }
    QByteArray Errors() { return m_process.readAllStandardError(); }
    void Stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
};

}  // namespace zunocomm_test
