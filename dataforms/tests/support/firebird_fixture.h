#pragma once

// Firebird databases for the framework's tests: a fresh embedded database in
// a temporary folder with the window-settings tables, and a Firebird server
// of the test's own on 127.0.0.1 (its own root folder, security database and
// port, so the machine's installation is neither used nor changed).

#include "platform/firebird/database.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class TestSettingsDatabase {
public:
    // Creates the database (embedded, or on the server when settings name a
    // host) with the window-settings tables, and an autocommitting
    // transaction like the system database's.
    explicit TestSettingsDatabase(const plonix::firebird::ConnectionSettings &settings = {});
    ~TestSettingsDatabase();

    bool Ok() const { return m_transaction != nullptr; }
    plonix::firebird::Database &Database() { return *m_database; }
    plonix::firebird::Transaction &Transaction() { return *m_transaction; }
    QString Path() const { return m_path; }

    // Rows of the settings table as "USER|FORMCLASS|COMPONENT|PROPERTY|SETTING|VOLGORDE",
    // ordered by user, component and property.
    QStringList Rows();
    void AddUser(const QString &user);

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<plonix::firebird::Database> m_database;
    std::unique_ptr<plonix::firebird::Transaction> m_transaction;
};

class TestFirebirdServer {
public:
    TestFirebirdServer();
    ~TestFirebirdServer();

    // Empty when the server runs; otherwise why it could not be started
    // (the test then skips).
    const QString &Problem() const { return m_problem; }
    plonix::firebird::ConnectionSettings Connection(const QString &fileName) const;

private:
    QTemporaryDir m_root;
    QProcess m_server;
    int m_port = 0;
    QString m_problem;
};
