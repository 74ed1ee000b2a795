#pragma once

// Lock-file helpers shared by the named locks and the single-instance
// registry.

#include <QString>

namespace plonix::os::detail {

// "<lock folder>/<kind>-<name>.lock" for a name that may carry "Global\" or
// "Local\"; empty with `error` set when the folder is unusable.
QString LockFilePath(const QString &name, const QString &kind, QString *error);

// Opens (creating when asked) a lock file close-on-exec; -1 on failure.
int OpenLockFile(const QString &path, bool create);

// True when a flock lock of `mode` (LOCK_SH or LOCK_EX) could be had on the
// file right now; false when somebody holds a conflicting lock or the file is
// missing (`missing` says which).
bool CanLock(const QString &path, int mode, bool *missing = nullptr);

}  // namespace plonix::os::detail
