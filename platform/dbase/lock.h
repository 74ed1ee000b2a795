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

namespace plonix::dbase {

enum class LockKind { Shared, Exclusive };

// True when the lock was granted; false when another description holds a
// conflicting one. Other failures (no OFD lock support) throw DbaseError.
bool TryLockByte(int fd, int64_t offset, LockKind kind);
// Waits until the lock is granted.
void LockByteWait(int fd, int64_t offset, LockKind kind);
void UnlockByte(int fd, int64_t offset);
// True when some other open file description holds a lock on the byte that
// conflicts with `kind` (the caller's own locks do not count).
bool IsByteLocked(int fd, int64_t offset, LockKind kind);

// A lock held across many calls of its handle (a batch of posts, DbfBatch):
// taken as LockByteWait takes it and noted, so that a wait for the same byte
// of the same file through another handle of the same thread, which would
// never end, fails at once with InvalidState instead. Other threads and
// processes wait as always.
void LockByteHeld(int fd, int64_t offset);
void UnlockByteHeld(int fd, int64_t offset);

// Holds the short write lock of a table for one update; released by the
// destructor. A null descriptor makes it do nothing (exclusive tables).
class WriteLockGuard {
public:
    WriteLockGuard(int fd, int64_t offset);
    ~WriteLockGuard();
    WriteLockGuard(const WriteLockGuard &) = delete;
    WriteLockGuard &operator=(const WriteLockGuard &) = delete;

private:
    int m_fd;
    int64_t m_offset;
};

}  // namespace plonix::dbase
