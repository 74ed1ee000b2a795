#include "platform/os/locks.h"

#include "platform/os/locks_p.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>

#include <map>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace plonix::os {

namespace {

const QLatin1String kGlobalPrefix("Global\\");
const QLatin1String kLocalPrefix("Local\\");

bool IsGlobalName(const QString &name)
{
    return name.startsWith(kGlobalPrefix, Qt::CaseInsensitive);
}

QString BareName(const QString &name)
{
    if (name.startsWith(kGlobalPrefix, Qt::CaseInsensitive))
        return name.mid(kGlobalPrefix.size());
    if (name.startsWith(kLocalPrefix, Qt::CaseInsensitive))
        return name.mid(kLocalPrefix.size());
    return name;
}

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Makes `path` a folder; `shared` folders are world-writable with the sticky
// bit (like /tmp), private ones must be ours and closed to others.
//
// A folder that was there already is trusted only when it cannot be turned
// against us: its owner may delete any lock in it (and so let a second copy
// of a program run) and may plant links in it, so it must be root's or ours;
// and anybody who may write into it must be kept from removing the locks of
// others, by the sticky bit, or must be nobody but its owner.
bool MakeLockFolder(const QString &path, bool shared, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), shared ? 01777 : 0700) == 0) {
        if (shared)
            ::chmod(native.constData(), 01777);  // the umask took bits off
    } else if (errno != EEXIST) {
        if (!QDir().mkpath(path)) {
            if (error)
                *error = QStringLiteral("De vergrendelmap '%1' kan niet worden aangemaakt: %2")
                             .arg(path, SystemError());
            return false;
        }
        if (shared)
            ::chmod(native.constData(), 01777);
    }
    struct stat st;
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error)
            *error = QStringLiteral("De vergrendelmap '%1' is geen map.").arg(path);
        return false;
    }
    const bool ours = st.st_uid == ::geteuid();
    if (!ours && (!shared || st.st_uid != 0)) {
        if (error)
            *error = QStringLiteral("De vergrendelmap '%1' is van een andere gebruiker; verwijder de map of maak haar "
                                    "van root.")
                         .arg(path);
        return false;
    }
    const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (othersWrite && (!shared || (st.st_mode & S_ISVTX) == 0)) {
        if (error)
            *error = shared ? QStringLiteral("De vergrendelmap '%1' is voor anderen beschrijfbaar zonder de sticky-bit "
                                             "(modus 1777 of 755 hoort).")
                                  .arg(path)
                            : QStringLiteral("De vergrendelmap '%1' is voor anderen beschrijfbaar (modus 700 hoort).")
                                  .arg(path);
        return false;
    }
    return true;
}

// Descriptors held until the process ends, by lock-file path.
struct HeldLocks {
    QMutex mutex;
    std::map<QString, int> byPath;
};

HeldLocks &Held()
{
    static HeldLocks held;
    return held;
}

bool HeldByThisProcess(const QString &path)
{
    HeldLocks &held = Held();
    QMutexLocker lock(&held.mutex);
    return held.byPath.count(path) != 0;
}

// Whether /proc/locks shows a flock lock on the file held by a process
// other than this one.
bool OtherProcessLocks(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray device = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(quint64(st.st_ino));
    const QByteArray self = QByteArray::number(qint64(::getpid()));
    // "1: FLOCK  ADVISORY  READ  1234 08:01:131 0 EOF"; waiters have "->".
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields.at(1) != "FLOCK")
            continue;
        if (fields.at(5) == device && fields.at(4) != self)
            return true;
    }
    return false;
}

}  // namespace

namespace detail {

QString LockFilePath(const QString &name, const QString &kind, QString *error)
{
    const QString folder = LockDirectory(name, error);
    if (folder.isEmpty())
        return QString();
    QString bare = BareName(name);
    for (QChar &c : bare) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0)
            c = QLatin1Char('_');
    }
    return folder + QLatin1Char('/') + kind + QLatin1Char('-') + bare + QStringLiteral(".lock");
}

int OpenLockFile(const QString &path, bool create)
{
    // Never through a link, and never blocked by a fifo planted in its place.
    const QByteArray native = QFile::encodeName(path);
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = -1;
    bool made = false;
    if (create) {
        fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | kFlags, 0666);
        made = fd >= 0;
    }
    if (fd < 0 && (!create || errno == EEXIST)) {
        fd = ::open(native.constData(), O_RDWR | kFlags);
        if (fd < 0 && errno == EACCES)
            fd = ::open(native.constData(), O_RDONLY | kFlags);
    }
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // Others of a shared folder must be able to open it too; a file that was
    // there keeps the mode its owner gave it.
    if (made)
        ::fchmod(fd, 0666);
    return fd;
}

bool CanLock(const QString &path, int mode, bool *missing)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (missing)
        *missing = fd < 0 && errno == ENOENT;
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, mode | LOCK_NB) == 0;
    ::close(fd);  // closing drops the probe's lock
    return free;
}

}  // namespace detail

QString LockDirectory(const QString &name, QString *error)
{
    const bool global = IsGlobalName(name);
    const QString root = qEnvironmentVariable("PLONIX_LOCK_DIR");
    if (!root.isEmpty()) {
        if (!QDir().mkpath(root)) {
            if (error)
                *error = QStringLiteral("De vergrendelmap '%1' kan niet worden aangemaakt.").arg(root);
            return QString();
        }
        const QString folder = root + (global ? QStringLiteral("/global") : QStringLiteral("/local"));
        return MakeLockFolder(folder, global, error) ? folder : QString();
    }
    QString folder;
    if (global) {
        struct stat st;
        folder = ::stat("/run/lock", &st) == 0 && S_ISDIR(st.st_mode) ? QStringLiteral("/run/lock/plonix")
                                                                       : QStringLiteral("/tmp/plonix-global");
    } else {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        struct stat st;
        if (!runtime.isEmpty() && ::stat(QFile::encodeName(runtime).constData(), &st) == 0 && S_ISDIR(st.st_mode)
            && st.st_uid == ::geteuid())
            folder = runtime + QStringLiteral("/plonix");
        else
            folder = QStringLiteral("/tmp/plonix-%1").arg(::geteuid());
    }
    return MakeLockFolder(folder, global, error) ? folder : QString();
}

OsStatus HoldPresenceMutex(const QString &name)
{
    QString error;
    const QString path = detail::LockFilePath(name, QStringLiteral("mutex"), &error);
    if (path.isEmpty())
        return OsStatus::Failed(error);
    HeldLocks &held = Held();
    QMutexLocker lock(&held.mutex);
    if (held.byPath.count(path))
        return OsStatus::Ok();
    const int fd = detail::OpenLockFile(path, true);
    if (fd < 0)
        return OsStatus::Failed(
            QStringLiteral("De vergrendeling '%1' kan niet worden geopend: %2").arg(path, SystemError()));
    // Shared: every running program of the kind holds it at once.
    if (::flock(fd, LOCK_SH) != 0) {
        const QString reason = SystemError();
        ::close(fd);
        return OsStatus::Failed(QStringLiteral("De vergrendeling '%1' kan niet worden gezet: %2").arg(path, reason));
    }
    held.byPath.emplace(path, fd);  // never closed: the name lives as long as the process
    return OsStatus::Ok();
}

OsStatus CreatePresenceMutex(const QString &name)
{
    const QString bare = BareName(name);
    const OsStatus plain = HoldPresenceMutex(bare);
    const OsStatus global = HoldPresenceMutex(kGlobalPrefix + bare);
    return plain.IsOk() ? global : plain;
}

bool PresenceMutexExists(const QString &name)
{
    const QString path = detail::LockFilePath(name, QStringLiteral("mutex"), nullptr);
    if (path.isEmpty())
        return false;
    if (HeldByThisProcess(path))
        return true;
    bool missing = false;
    return !detail::CanLock(path, LOCK_EX, &missing) && !missing;
}

bool PresenceMutexHeldByOtherProcess(const QString &name)
{
    const QString path = detail::LockFilePath(name, QStringLiteral("mutex"), nullptr);
    if (path.isEmpty())
        return false;
    if (HeldByThisProcess(path))
        return OtherProcessLocks(path);
    bool missing = false;
    return !detail::CanLock(path, LOCK_EX, &missing) && !missing;
}

NamedSemaphore::NamedSemaphore(const QString &name, int maximumCount)
    : m_name(name), m_maximumCount(qMax(1, maximumCount))
{
}

NamedSemaphore::~NamedSemaphore()
{
    Release();
}

bool NamedSemaphore::Acquire(int timeoutMs)
{
    if (m_fd >= 0)
        return true;
    m_error.clear();
    QStringList slotPaths;
    for (int i = 0; i < m_maximumCount; ++i) {
        const QString path = detail::LockFilePath(
            m_name, QStringLiteral("sem"), &m_error);
        if (path.isEmpty())
            return false;
        slotPaths << (m_maximumCount == 1 ? path : path.chopped(5) + QLatin1Char('.') + QString::number(i) + QStringLiteral(".lock"));
    }
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        for (const QString &slot : slotPaths) {
            const int fd = detail::OpenLockFile(slot, true);
            if (fd < 0) {
                m_error = QStringLiteral("De semafoor '%1' kan niet worden geopend: %2").arg(slot, SystemError());
                return false;
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                m_fd = fd;
                return true;
            }
            ::close(fd);
        }
        if (timeoutMs >= 0 && clock.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(20);
    }
}

void NamedSemaphore::Release()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

}  // namespace plonix::os
