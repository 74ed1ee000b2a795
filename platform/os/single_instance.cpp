#include "platform/os/single_instance.h"

#include "platform/os/locks_p.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSocketNotifier>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace plonix::os {

namespace {

const QByteArray kRaise("RAISE\n");
const QByteArray kAnswer("OK\n");
// A request is one short line: more than this is no request of ours.
constexpr qsizetype kMaxRequest = 64;
// Connections waiting to be accepted, as many as a local server of Qt keeps.
constexpr int kBacklog = 50;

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

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The socket address of `path`; false when the path does not fit in one.
bool SocketAddress(const QString &path, sockaddr_un &address)
{
    const QByteArray name = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || std::size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    return true;
}

// Waits until `fd` is ready for `events` or the deadline has passed.
bool WaitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        const qint64 left = deadline.remainingTime();
        const int result = ::poll(&entry, 1, left < 0 ? -1 : int(qMin<qint64>(left, 1 << 30)));
        if (result > 0)
            return true;
        if (result == 0 || errno != EINTR)
            return false;
    }
}

class TFd {
public:
    explicit TFd(int fd) : m_fd(fd) {}
    ~TFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    int Get() const { return m_fd; }
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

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
    std::unique_ptr<InstanceRegistration> registration(new InstanceRegistration(title, fd, SocketPathFor(lockPath)));
    if (!registration->Listen(error))
        return nullptr;
    QMutexLocker lock(&RegisteredMutex());
    Registered().insert(title);
    return registration;
}

InstanceRegistration::InstanceRegistration(const QString &title, int lockFd, const QString &socketPath)
    : m_title(title), m_lockFd(lockFd), m_socketPath(socketPath)
{
}

// The socket in its place, for the owner only. It is made under a name of
// its own and renamed into place once it has its rights, so a later start
// never finds it open to others, nor half made.
bool InstanceRegistration::Listen(QString *error)
{
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("Het programma kan zich niet aanmelden onder '%1': %2").arg(m_title, reason);
        return false;
    };
    const QString making = m_socketPath + QStringLiteral(".%1").arg(::getpid());
    sockaddr_un address;
    if (!SocketAddress(making, address))
        return fail(QStringLiteral("de naam '%1' is te lang voor een socket").arg(m_socketPath));
    TFd server(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (server.Get() < 0)
        return fail(ErrnoText(errno));
    // Whatever socket is left belongs to an instance that ended: we hold the lock.
    ::unlink(address.sun_path);
    const QByteArray finalName = QFile::encodeName(m_socketPath);
    if (::bind(server.Get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return fail(ErrnoText(errno));
    if (::chmod(address.sun_path, S_IRWXU) != 0 || ::listen(server.Get(), kBacklog) != 0 ||
        ::rename(address.sun_path, finalName.constData()) != 0) {
        const int reason = errno;
        ::unlink(address.sun_path);
        return fail(ErrnoText(reason));
    }
    m_serverFd = server.Release();
    m_serverNotifier = new QSocketNotifier(m_serverFd, QSocketNotifier::Read, this);
    connect(m_serverNotifier, &QSocketNotifier::activated, this, &InstanceRegistration::OnNewConnection);
    return true;
}

InstanceRegistration::~InstanceRegistration()
{
    while (!m_connections.empty())
        CloseConnection(m_connections.front().fd);
    if (m_serverFd >= 0) {
        delete m_serverNotifier;
        ::close(m_serverFd);
        ::unlink(QFile::encodeName(m_socketPath).constData());
    }
    {
        QMutexLocker lock(&RegisteredMutex());
        Registered().remove(m_title);
    }
    ::close(m_lockFd);
}

void InstanceRegistration::OnNewConnection()
{
    for (;;) {
        const int fd = ::accept4(m_serverFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;  // none left (or none to be had now): the notifier calls again
        }
        auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        m_connections.push_back(TConnection{fd, QByteArray(), notifier});
        connect(notifier, &QSocketNotifier::activated, this, [this, fd] { OnReadable(fd); });
    }
}

void InstanceRegistration::OnReadable(int fd)
{
    const auto connection =
        std::find_if(m_connections.begin(), m_connections.end(), [fd](const TConnection &c) { return c.fd == fd; });
    if (connection == m_connections.end())
        return;
    char buffer[kMaxRequest];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (got <= 0) {
        CloseConnection(fd);  // gone before it asked anything
        return;
    }
    connection->received.append(buffer, got);
    const qsizetype end = connection->received.indexOf('\n');
    if (end < 0) {
        if (connection->received.size() > kMaxRequest)
            CloseConnection(fd);
        return;  // the rest of the line is still coming
    }
    const bool raise = connection->received.left(end + 1) == kRaise;
    if (raise)
        ::send(fd, kAnswer.constData(), std::size_t(kAnswer.size()), MSG_NOSIGNAL);
    CloseConnection(fd);
    if (raise)
        emit RaiseRequested();
}

void InstanceRegistration::CloseConnection(int fd)
{
    const auto connection =
        std::find_if(m_connections.begin(), m_connections.end(), [fd](const TConnection &c) { return c.fd == fd; });
    if (connection == m_connections.end())
        return;
    // Called from the notifier's own signal: it goes once that has returned.
    connection->notifier->setEnabled(false);
    connection->notifier->deleteLater();
    ::close(fd);
    m_connections.erase(connection);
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
    sockaddr_un address;
    if (!SocketAddress(SocketPathFor(lockPath), address))
        return false;
    TFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.Get() < 0)
        return false;
    // Each step waits at most timeoutMs: the connection, the request, every
    // part of the answer.
    QDeadlineTimer deadline(timeoutMs);
    while (::connect(socket.Get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EINPROGRESS) {
            int result = 0;
            socklen_t length = sizeof result;
            if (!WaitFor(socket.Get(), POLLOUT, deadline) ||
                ::getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &result, &length) != 0 || result != 0)
                return false;
            break;
        }
        // A full queue of the registered program: it may take us in a moment.
        if (errno != EAGAIN || deadline.hasExpired())
            return false;
        ::usleep(10000);
    }
    deadline.setRemainingTime(timeoutMs);
    for (qsizetype sent = 0; sent < kRaise.size();) {
        const ssize_t n = ::send(socket.Get(), kRaise.constData() + sent, std::size_t(kRaise.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(socket.Get(), POLLOUT, deadline))
                return false;
        } else {
            return false;
        }
    }
    QByteArray answer;
    while (!answer.contains('\n')) {
        deadline.setRemainingTime(timeoutMs);
        if (!WaitFor(socket.Get(), POLLIN, deadline))
            return false;
        char buffer[kMaxRequest];
        const ssize_t n = ::recv(socket.Get(), buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return false;
        answer.append(buffer, n);
    }
    return answer.left(answer.indexOf('\n') + 1) == kAnswer;
}

}  // namespace plonix::os
