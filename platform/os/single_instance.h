#pragma once

// One running program per window title and user.
//
// Windows programs found an earlier instance by its window title and raised
// that window. Here a program registers its title (InstanceRegistration:
// an exclusive lock file plus a local socket in the user's lock folder, both
// named after a hash of the title); a later start asks the registered one to
// come to the front (ActivatePreviousInstance). The socket is a plain Unix
// stream socket, watched by the Qt event loop: a line "RAISE" is answered
// with "OK". (No QtNetwork: it would bring its libraries and those of
// Kerberos into every start of every program, for this one socket.) The raise request reaches the
// registered program as the RaiseRequested signal, which its window code
// connects; this layer has no windows. The registration needs the Qt event
// loop of the registered program to answer.
//
// Start-up: call ActivatePreviousInstance with the final title; when it
// returns false, Register. A Register that returns nothing means another
// start of the same title won the race: treat it as a running instance.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QSocketNotifier;

namespace plonix::os {

class InstanceRegistration : public QObject {
    Q_OBJECT

public:
    // Registers this process under `title` for as long as the object lives.
    // Nothing when another process holds the title (or, with `error` set,
    // when the lock folder or the socket cannot be made).
    static std::unique_ptr<InstanceRegistration> Register(const QString &title, QString *error = nullptr);
    ~InstanceRegistration() override;

    const QString &Title() const { return m_title; }

signals:
    // Another start of the same title asked this program to show its window.
    void RaiseRequested();

private:
    InstanceRegistration(const QString &title, int lockFd, const QString &socketPath);
    bool Listen(QString *error);
    void OnNewConnection();
    void OnReadable(int fd);
    void CloseConnection(int fd);

    QString m_title;
    int m_lockFd;
    QString m_socketPath;
    int m_serverFd = -1;
    QSocketNotifier *m_serverNotifier = nullptr;
    // The requests being read: their sockets, what came so far, their notifiers.
    struct TConnection {
        int fd;
        QByteArray received;
        QSocketNotifier *notifier;
    };
    std::vector<TConnection> m_connections;
};

// Asks another running program registered under `title` to raise its window.
// True when one answered within timeoutMs. A title registered by this very
// process is skipped (false).
bool ActivatePreviousInstance(const QString &title, int timeoutMs = 3000);

}  // namespace plonix::os
