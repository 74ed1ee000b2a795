#pragma once

// Named mutexes and semaphores between the programs of the suite.
//
// Windows kept these as named kernel objects; here each name is a lock file
// under a lock folder, locked with flock(2). The kernel drops a flock lock
// when its holder ends, however it ends, so a crashed program never leaves a
// name taken. Lock descriptors are opened close-on-exec: a program started by
// a holder does not inherit the name.
//
// Names: "Global\<name>" lives in the machine-wide folder (every user of the
// workstation sees it), "<name>" and "Local\<name>" in the folder of the
// logged-on user, as on a Windows terminal server. The folders are
// /run/lock/plonix (or /tmp/plonix-global) and $XDG_RUNTIME_DIR/plonix (or
// /tmp/plonix-<uid>); the environment variable PLONIX_LOCK_DIR puts both under
// one folder of one's choice ("<dir>/global", "<dir>/local"), for tests and
// for installations that want them elsewhere.
//
// A folder found there already is used only when it is a real folder (no
// link) of root or of this user, and writable by others only with the sticky
// bit (shared) or not at all (private); otherwise every name in it is refused
// with a Dutch message naming the folder. An installation that serves several
// users makes the shared folder root's at boot (systemd-tmpfiles:
// "d /run/lock/plonix 1777 root root -"). Lock files are opened without
// following links, must be plain files, and only a file this process made is
// opened up to every user (mode 0666).
//
// Not thread-safe beyond what is stated: the presence registry is guarded,
// a NamedSemaphore object belongs to one thread.

#include "platform/os/os_status.h"

#include <QString>

namespace plonix::os {

// The lock folder for `name` ("Global\" prefix: machine-wide), created when
// missing. Empty with `error` set when it cannot be made or is not ours.
QString LockDirectory(const QString &name, QString *error = nullptr);

// Presence mutexes: every process that creates one holds it until it ends;
// any number of processes may hold the same name at once (the name says "a
// program of this kind runs"), and nobody waits on it.
//
// Creates the presence mutex `name` under the plain name and under
// "Global\" + name.
OsStatus CreatePresenceMutex(const QString &name);
// Holds the one presence mutex `name` (prefix honoured) until the process ends.
OsStatus HoldPresenceMutex(const QString &name);
// True when some process, this one included, holds the name.
bool PresenceMutexExists(const QString &name);
// True when a process other than this one holds the name.
bool PresenceMutexHeldByOtherProcess(const QString &name);

// A counting semaphore shared by the processes of the workstation (or of the
// user, by the name's prefix). Each object takes at most one count at a time;
// the count is given back by Release, by the destructor, or by the end of the
// process. Two objects of one name inside one process compete like two
// processes do.
class NamedSemaphore {
public:
    explicit NamedSemaphore(const QString &name, int maximumCount = 1);
    ~NamedSemaphore();
    NamedSemaphore(const NamedSemaphore &) = delete;
    NamedSemaphore &operator=(const NamedSemaphore &) = delete;

    // Takes a count, waiting at most timeoutMs milliseconds (0: one try;
    // negative: no limit). True when taken (also when this object already
    // holds one). False on time-out, or when the lock folder is unusable
    // (ErrorText says why).
    bool Acquire(int timeoutMs);
    void Release();
    bool IsAcquired() const { return m_fd >= 0; }
    const QString &ErrorText() const { return m_error; }

private:
    QString m_name;
    int m_maximumCount;
    int m_fd = -1;
    QString m_error;
};

}  // namespace plonix::os
