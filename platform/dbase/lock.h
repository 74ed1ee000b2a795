#pragma once

// Byte-range locks between handles: POSIX open-file-description locks
// (F_OFD_SETLK) on bytes far past the end of the .DBF file. Unlike classic
// fcntl locks they belong to the open file description, not to the process,
// so two tables opened in one program conflict exactly as two workstations
// do, and closing one descriptor never drops the locks of another. On a
// shared folder (NFS, SMB) the kernel passes them to the server as ordinary
// byte-range locks.
//
// Every Try... call answers at once; only LockWriteWait waits, and only for
// the few microseconds another writer needs to update the header.

#include <cstdint>

#include <sys/types.h>

namespace plonix::dbase {

enum class LockKind { Shared, Exclusive };

// The file a descriptor reaches, as fstat names it. Fixed for as long as the
// descriptor stays open (renaming or replacing the path changes the file a
// new open finds, never the one an open descriptor holds), so a handle that
// owns its descriptor may note it once and hand it to the calls below, which
// otherwise ask the kernel for it each time they need it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};

// True when the lock was granted; false when another description holds a
// conflicting one. Other failures (no OFD lock support) throw DbaseError.
bool TryLockByte(int fd, int64_t offset, LockKind kind);
// Waits until the lock is granted. `identity`, when given, is that of `fd`.
void LockByteWait(int fd, int64_t offset, LockKind kind, const FileIdentity *identity = nullptr);
void UnlockByte(int fd, int64_t offset);
// True when some other open file description holds a lock on the byte that
// conflicts with `kind` (the caller's own locks do not count).
bool IsByteLocked(int fd, int64_t offset, LockKind kind);

// A lock held across many calls of its handle (a batch of posts, DbfBatch):
// taken as LockByteWait takes it and noted, so that a wait for the same byte
// of the same file through another handle of the same thread, which would
// never end, fails at once with InvalidState instead. Other threads and
// processes wait as always. `identity`, when given, is that of `fd`.
void LockByteHeld(int fd, int64_t offset, const FileIdentity *identity = nullptr);
void UnlockByteHeld(int fd, int64_t offset);

// Holds the short write lock of a table for one update; released by the
// destructor. A null descriptor makes it do nothing (exclusive tables).
// `identity`, when given, is that of `fd`.
class WriteLockGuard {
public:
    WriteLockGuard(int fd, int64_t offset, const FileIdentity *identity = nullptr);
    ~WriteLockGuard();
    WriteLockGuard(const WriteLockGuard &) = delete;
    WriteLockGuard &operator=(const WriteLockGuard &) = delete;

private:
    int m_fd;
    int64_t m_offset;
};

}  // namespace plonix::dbase
