#include "platform/os/single_instance.h"

#include "platform/os/locks_p.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <sys/file.h>
#include <unistd.h>

namespace plonix::os {

namespace {

const QByteArray kRaise("RAISE\n");
const QByteArray kAnswer("OK\n");

QString TitleKey(const QString &title)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha1).toHex().left(20));
}

QString SocketPathFor(const QString &lockPath)
{
    return lockPath.chopped(5) + QStringLiteral(".sock");
}

QMutex &RegisteredMutex()
{
    static QMutex mutex;
    return mutex;
}

QSet<QString> &Registered()
{
    static QSet<QString> titles;
    return titles;
}

}  // namespace

std::unique_ptr<InstanceRegistration> InstanceRegistration::Register(const QString &title, QString *error)
{
    const QString lockPath = detail::LockFilePath(TitleKey(title), QStringLiteral("instance"), error);
    if (lockPath.isEmpty())
        return nullptr;
    const int fd = detail::OpenLockFile(lockPath, true);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("De vergrendeling '%1' kan niet worden geopend.").arg(lockPath);
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;  // another instance holds the title
    }
    const QString socketPath = SocketPathFor(lockPath);
    std::unique_ptr<InstanceRegistration> registration(new InstanceRegistration(title, fd, socketPath));
    // Whatever socket is left belongs to an instance that ended: we hold the lock.
    QLocalServer::removeServer(socketPath);
    registration->m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!registration->m_server->listen(socketPath)) {
        if (error)
            *error = QStringLiteral("Het programma kan zich niet aanmelden onder '%1': %2")
                         .arg(title, registration->m_server->errorString());
        return nullptr;
    }
    QMutexLocker lock(&RegisteredMutex());
    Registered().insert(title);
    return registration;
}

InstanceRegistration::InstanceRegistration(const QString &title, int lockFd, const QString &socketPath)
    : m_title(title), m_lockFd(lockFd), m_socketPath(socketPath), m_server(new QLocalServer(this))
{
    connect(m_server, &QLocalServer::newConnection, this, &InstanceRegistration::OnNewConnection);
}

InstanceRegistration::~InstanceRegistration()
{
    m_server->close();
    {
        QMutexLocker lock(&RegisteredMutex());
        Registered().remove(m_title);
    }
    ::close(m_lockFd);
}

void InstanceRegistration::OnNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            const QByteArray request = socket->readLine();
            if (request == kRaise) {
                socket->write(kAnswer);
                socket->flush();
                emit RaiseRequested();
            }
            socket->disconnectFromServer();
        });
    }
}

bool ActivatePreviousInstance(const QString &title, int timeoutMs)
{
    {
        QMutexLocker lock(&RegisteredMutex());
        if (Registered().contains(title))
            return false;
    }
    const QString lockPath = detail::LockFilePath(TitleKey(title), QStringLiteral("instance"), nullptr);
    if (lockPath.isEmpty())
        return false;
    bool missing = false;
    if (detail::CanLock(lockPath, LOCK_EX, &missing) || missing)
        return false;  // nobody holds the title
    QLocalSocket socket;
    socket.connectToServer(SocketPathFor(lockPath));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kRaise);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine() == kAnswer;
}

}  // namespace plonix::os
