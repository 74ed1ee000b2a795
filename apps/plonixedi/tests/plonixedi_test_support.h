#pragma once

// What the PlonixEDI tests share: a folder of the test's own with an empty
// settings database in it, its own password key and its own lock folder
// (so the run guard of one test never meets another test's program).

#include "apps/plonixedi/settings_database.h"
#include "platform/firebird/database.h"
#include "platform/firebird/statement.h"

#include <QDir>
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
        m_database = plonix::firebird::Database::Attach(m_settings);
        plonix::firebird::TransactionOptions options;
        options.autoCommit = true;
        m_transaction = std::make_unique<plonix::firebird::Transaction>(*m_database, options);
    }
    void TearDown() override
    {
        m_transaction.reset();
        m_database.reset();
        SetSettingsSecretKeyFile(QString());
        qunsetenv("PLONIX_LOCK_DIR");
    }
    QString Path(const QString &name) const { return m_dir.filePath(name); }
    plonix::firebird::Transaction &Tx() { return *m_transaction; }
    // Hands the database file to another process (a program run).
    void Release()
    {
        m_transaction.reset();
        m_database.reset();
    }

    QTemporaryDir m_dir;
    plonix::firebird::ConnectionSettings m_settings;
    std::unique_ptr<plonix::firebird::Database> m_database;
    std::unique_ptr<plonix::firebird::Transaction> m_transaction;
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

}  // namespace plonix::edimail::testing
