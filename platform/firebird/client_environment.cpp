#include "platform/firebird/client_environment.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace plonix::firebird {

namespace {

// Debian builds the engine with this lock folder.
constexpr const char *kDefaultLockDirectory = "/tmp/firebird";

bool Writable(const QByteArray &path)
{
    return ::access(path.constData(), W_OK | X_OK) == 0;
}

// A folder of the user's own for the engine's lock files; empty when none
// could be made.
QByteArray OwnLockDirectory()
{
    QByteArray base = qgetenv("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !Writable(base)) {
        base = "/tmp";
    }
    QByteArray path = base;
    path += base == "/tmp" ? "/firebird-" + QByteArray::number(::getuid()) : QByteArray("/firebird");
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        return QByteArray();
    }
    // A folder of that name that someone else made is not ours to trust.
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        return QByteArray();
    }
    return path;
}

std::once_flag g_prepared;

}  // namespace

void PrepareClientEnvironment()
{
    std::call_once(g_prepared, [] {
        if (qEnvironmentVariableIsSet("FIREBIRD_LOCK")) {
            return;
        }
        const QByteArray standard = kDefaultLockDirectory;
        struct stat info {};
        const bool exists = ::stat(standard.constData(), &info) == 0;
        // An existing folder we may write is shared with every other Firebird
        // program of this machine: keep it. One that does not exist yet would
        // be made by us and then shut the other users out, as it is made with
        // mode 0770.
        if (exists && S_ISDIR(info.st_mode) && Writable(standard)) {
            return;
        }
        const QByteArray own = OwnLockDirectory();
        if (!own.isEmpty()) {
            qputenv("FIREBIRD_LOCK", own);
        }
    });
}

QString EngineLockDirectory()
{
    PrepareClientEnvironment();
    const QByteArray set = qgetenv("FIREBIRD_LOCK");
    return QString::fromLocal8Bit(set.isEmpty() ? QByteArray(kDefaultLockDirectory) : set);
}

}  // namespace plonix::firebird
