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

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

// A python3-aiosmtpd server of the test's own (core/mail's fixture), stopped
// by its process id. Each message arrives as <n>.json and <n>.eml.
class SmtpServer {
public:
    bool Start(const QString &user = QString(), const QString &password = QString(),
               const QString &host = QString(), int port = 0)
    {
        if (!QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
            return false;
        QStringList arguments{plonix::testing::SourcePath(QStringLiteral("core/mail/tests/fixtures/smtp_server.py")),
                              QStringLiteral("--out"), m_out.path()};
        if (!user.isEmpty())
            arguments << QStringLiteral("--user") << user << QStringLiteral("--password") << password;
        if (!host.isEmpty())
            arguments << QStringLiteral("--host") << host;
        if (port > 0)
            arguments << QStringLiteral("--port") << QString::number(port);
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments(arguments);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        QDeadlineTimer deadline(15000);
        while (!m_process.canReadLine() && !deadline.hasExpired() && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(200);
        m_port = m_process.readLine().trimmed().toInt();
        return m_port > 0;
    }
    ~SmtpServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    int Port() const { return m_port; }
    QString StartError() { return QString::fromUtf8(m_process.readAllStandardError()); }
    int Count() const { return int(QDir(m_out.path()).entryList({QStringLiteral("*.json")}).size()); }
    // The n-th message, waiting a few seconds for it.
    QJsonObject Message(int n)
    {
        const QString path = m_out.filePath(QStringLiteral("%1.json").arg(n));
        QDeadlineTimer deadline(10000);
        while (!QFileInfo::exists(path) && !deadline.hasExpired())
            QThread::msleep(50);
        return QJsonDocument::fromJson(ReadFile(path)).object();
    }
    QByteArray Raw(int n)
    {
        Message(n);
        return ReadFile(m_out.filePath(QStringLiteral("%1.eml").arg(n)));
    }

private:
    QTemporaryDir m_out;
    QProcess m_process;
    int m_port = 0;
};

}  // namespace plonix::edimail::testing
