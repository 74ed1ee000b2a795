/*
 * Locks, tests and releases single bytes of a file with fcntl's open-file-description locks,
 * trying again when a signal interrupts the call. A process-wide list notes the locks taken
 * through LockByteHeld, and LockByteWait consults it before blocking, so a thread can't wait for a
 * lock it holds itself through another descriptor. Locks noted that way must be released with
 * UnlockByteHeld, which removes the entry as well. WriteLockGuard ties a plain waiting lock to a
 * scope.
 */
#include "platform/dbase/lock.h"

#include "platform/dbase/dbase_error.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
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

// Reads errno, so it must be called straight after the failing call.
[[noreturn]] void ThrowLockError(const char *what)
{
    throw DbaseError(ErrorCode::IoError, QString(),
                     QStringLiteral("%1 failed: %2")
                         .arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno))));
}

// The locks LockByteHeld took: which file (device and inode), which byte,
// through which descriptor, for which thread.
struct HeldLock {
    dev_t device;
    ino_t inode;
    int64_t offset;
    int fd;
    std::thread::id thread;
};

// Guards g_held. g_heldCount repeats the list's size so that a wait can skip the mutex and fstat
// while nothing is held. Relaxed order is enough, since a thread looks only for its own entries
// and sees its own store or a later one.
std::mutex g_heldMutex;
std::vector<HeldLock> g_held;
std::atomic<int> g_heldCount{0};

bool IdentityOf(int fd, const FileIdentity *known, FileIdentity &identity)
{
    if (known) {
        identity = *known;
        return true;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    identity = {info.st_dev, info.st_ino};
    return true;
}

// Throws when this thread holds the lock through another descriptor (a
// handle of its own waiting for itself).
void RefuseWaitForOwnHeldLock(int fd, int64_t offset, const FileIdentity *known)
{
    if (g_heldCount.load(std::memory_order_relaxed) == 0)
        return;
    FileIdentity identity;
    if (!IdentityOf(fd, known, identity))
        return;
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> guard(g_heldMutex);
    for (const HeldLock &held : g_held) {
        // The same descriptor is let through because its own lock doesn't conflict with it.
        // Another thread's lock is no reason to refuse, as that thread can still release it.
        if (held.device == identity.device && held.inode == identity.inode && held.offset == offset && held.fd != fd
            && held.thread == self)
            throw DbaseError(ErrorCode::InvalidState, QString(),
                             QStringLiteral("the table is held by a batch of another handle of this program"));
    }
}

}  // namespace

// A shared lock needs a descriptor open for reading, an exclusive one a descriptor open for
// writing.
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

void LockByteWait(int fd, int64_t offset, LockKind kind, const FileIdentity *identity)
{
    RefuseWaitForOwnHeldLock(fd, offset, identity);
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

void LockByteHeld(int fd, int64_t offset, const FileIdentity *known)
{
    LockByteWait(fd, offset, LockKind::Exclusive, known);
    FileIdentity identity;
    if (!IdentityOf(fd, known, identity))
        return;  // not noted: only the guard against waiting for oneself is lost
    // Noted only once the lock is granted, so a failed wait leaves no entry behind.
    std::lock_guard<std::mutex> guard(g_heldMutex);
    g_held.push_back({identity.device, identity.inode, offset, fd, std::this_thread::get_id()});
    g_heldCount.store(int(g_held.size()), std::memory_order_relaxed);
}

void UnlockByteHeld(int fd, int64_t offset)
{
    {
        // The entry goes first: were the unlock to throw before that, a stale entry would make
        // this thread's later waits fail. The block ends before the system call, which then runs
        // without the mutex.
        std::lock_guard<std::mutex> guard(g_heldMutex);
        g_held.erase(std::remove_if(g_held.begin(), g_held.end(),
                                    [&](const HeldLock &held) { return held.fd == fd && held.offset == offset; }),
                     g_held.end());
        g_heldCount.store(int(g_held.size()), std::memory_order_relaxed);
    }
    UnlockByte(fd, offset);
}

bool IsByteLocked(int fd, int64_t offset, LockKind kind)
{
    struct flock lock = MakeLock(offset, kind == LockKind::Shared ? F_RDLCK : F_WRLCK);
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0)
        ThrowLockError("lock query");
    // The kernel sets l_type to F_UNLCK when the lock could be granted and otherwise describes a
    // conflicting one. The answer can be out of date as soon as it returns.
    return lock.l_type != F_UNLCK;
}

WriteLockGuard::WriteLockGuard(int fd, int64_t offset, const FileIdentity *identity) : m_fd(fd), m_offset(offset)
{
    // If the wait throws, the destructor doesn't run, so a lock that was never taken isn't
    // released.
    if (m_fd >= 0)
        LockByteWait(m_fd, m_offset, LockKind::Exclusive, identity);
}

WriteLockGuard::~WriteLockGuard()
{
    if (m_fd >= 0) {
        // An exception leaving a destructor would end the program.
        try {
            UnlockByte(m_fd, m_offset);
        } catch (...) {
            // Closing the descriptor drops the lock all the same.
        }
    }
}

}  // namespace plonix::dbase
