#include "platform/dbase/lock.h"

#include "platform/dbase/dbase_error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace plonix::dbase {

namespace {

struct flock MakeLock(int64_t offset, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t(offset);
    lock.l_len = 1;
    lock.l_pid = 0;  // required for OFD locks
    return lock;
}

[[noreturn]] void ThrowLockError(const char *what)
{
    throw DbaseError(ErrorCode::IoError, QString(),
                     QStringLiteral("%1 failed: %2")
                         .arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno))));
}

}  // namespace

bool TryLockByte(int fd, int64_t offset, LockKind kind)
{
    struct flock lock = MakeLock(offset, kind == LockKind::Shared ? F_RDLCK : F_WRLCK);
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EACCES)
            return false;
        ThrowLockError("lock");
    }
}

void LockByteWait(int fd, int64_t offset, LockKind kind)
{
    struct flock lock = MakeLock(offset, kind == LockKind::Shared ? F_RDLCK : F_WRLCK);
    while (::fcntl(fd, F_OFD_SETLKW, &lock) != 0) {
        if (errno != EINTR)
            ThrowLockError("lock wait");
    }
}

void UnlockByte(int fd, int64_t offset)
{
    struct flock lock = MakeLock(offset, F_UNLCK);
    while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        if (errno != EINTR)
            ThrowLockError("unlock");
    }
}

bool IsByteLocked(int fd, int64_t offset, LockKind kind)
{
    struct flock lock = MakeLock(offset, kind == LockKind::Shared ? F_RDLCK : F_WRLCK);
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0)
        ThrowLockError("lock query");
    return lock.l_type != F_UNLCK;
}

WriteLockGuard::WriteLockGuard(int fd, int64_t offset) : m_fd(fd), m_offset(offset)
{
    if (m_fd >= 0)
        LockByteWait(m_fd, m_offset, LockKind::Exclusive);
}

WriteLockGuard::~WriteLockGuard()
{
    if (m_fd >= 0) {
        try {
            UnlockByte(m_fd, m_offset);
        } catch (...) {
            // Closing the descriptor drops the lock all the same.
        }
    }
}

}  // namespace plonix::dbase
