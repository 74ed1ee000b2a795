/*
 * Answers questions about files, the running program and its user from the file system, the
 * password database and the environment. Paths that callers pass for attributes, read-only and
 * versions go through ResolvePath first, so a name in another case still finds its file.
 * ProgramFilePath is the base for the program's folder, its default log folder and the version
 * look-up. PrivateTempDirectory builds on TempDirectory and keeps a table between calls, guarded
 * by a mutex.
 */
#include "platform/os/system_info.h"

#include "platform/os/log_directory.h"
#include "platform/os/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plonix::os {

std::optional<FileAttributes> ReadFileAttributes(const QString &path)
{
    const QString resolved = ResolvePath(path);
    struct stat st;
    // stat follows links, so a link shows the mode and type of its target. Any failure gives
    // nothing, a link without a target included.
    if (::stat(QFile::encodeName(resolved).constData(), &st) != 0)
        return std::nullopt;
    FileAttributes attributes;
    // Only the owner's bit counts: 0464 is read-only, 0644 is not.
    if (!(st.st_mode & S_IWUSR))
        attributes |= FileAttribute::ReadOnly;
    const QString name = QFileInfo(resolved).fileName();
    if (name.startsWith(QLatin1Char('.')))
        attributes |= FileAttribute::Hidden;
    if (S_ISDIR(st.st_mode))
        attributes |= FileAttribute::Directory;
    return attributes;
}

bool SetReadOnly(const QString &path, bool readOnly)
{
    const QByteArray native = QFile::encodeName(ResolvePath(path));
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        return false;
    // Not a full undo: 0666 made read-only becomes 0444, and clearing that gives 0644, without the
    // write bits of group and others.
    const mode_t mode = readOnly ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | S_IWUSR);
    // st_mode also holds the file type; the mask leaves the permission, setuid, setgid and sticky
    // bits for chmod.
    return ::chmod(native.constData(), mode & 07777) == 0;
}

FileVersion ProgramVersion()
{
    return FileVersion{PLONIX_VERSION_MAJOR, PLONIX_VERSION_MINOR, PLONIX_VERSION_RELEASE, PLONIX_VERSION_BUILD};
}

QString ProgramFilePath()
{
    // Qt knows the path only once the application object exists; before that the kernel's link to
    // the running program answers.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

QString ProgramDirectory()
{
    return QFileInfo(ProgramFilePath()).absolutePath();
}

QString ProgramLogDirectory()
{
    // An empty value counts as unset.
    const QString folder = qEnvironmentVariable("PLONIX_LOG_DIR");
    return folder.isEmpty() ? ProgramDirectory() : folder;
}

std::optional<FileVersion> ReadFileVersion(const QString &fileName)
{
    if (fileName.isEmpty())
        return ProgramVersion();
    const QFileInfo file(ResolvePath(fileName));
    if (!file.isFile())
        return std::nullopt;
    const QFileInfo self(ProgramFilePath());
    // Canonical paths see through links, so a link to the running program from another folder gets
    // its version too. This comes before the suite's list, as the running program may have a name
    // that is not in it.
    if (file.canonicalFilePath() == self.canonicalFilePath())
        return ProgramVersion();
    static const char *const kSuite[] = {"PlonixKweker", "PlonixEDI", "ZunoComm", "Drevon", "Kalvor32"};
    if (file.canonicalPath() != self.canonicalPath())
        return std::nullopt;
    QString name = file.fileName();
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    // "zunocomm.EXE" loses its last four characters and then matches "ZunoComm". The file's
    // content is not read: the name and the folder decide.
    for (const char *program : kSuite) {
        if (name.compare(QLatin1String(program), Qt::CaseInsensitive) == 0)
            return ProgramVersion();
    }
    return std::nullopt;
}

QString UserName()
{
    // The effective user counts, not the one who started the program. getpwuid returns storage
    // that a later call may overwrite, so the name is copied at once.
    if (const passwd *entry = ::getpwuid(::geteuid()); entry && entry->pw_name)
        return QFile::decodeName(entry->pw_name).left(253);
    // Reached only when the user id has no usable entry; the result is empty when both variables
    // are too.
    QString name = qEnvironmentVariable("LOGNAME");
    if (name.isEmpty())
        name = qEnvironmentVariable("USER");
    return name.left(253);
}

QString TempDirectory()
{
    const QString path = QDir::tempPath();  // empty when $TMPDIR names no folder
    return path.isEmpty() ? QStringLiteral("/tmp") : QDir::cleanPath(path);
}

namespace {

bool IsPrivateFolder(const QByteArray &path)
{
    struct stat st;
    // lstat does not follow links, so a link fails the folder test even when its target is a
    // folder of this user. Mode 0700 passes, 0750 does not.
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

}  // namespace

QString PrivateTempDirectory(QString *error)
{
    const QString base = TempDirectory();
    const QString path = base + QStringLiteral("/plonix-tmp-%1").arg(::geteuid());
    const QByteArray native = QFile::encodeName(path);
    ::mkdir(native.constData(), 0700);
    // The result of mkdir is not needed: it fails when the folder is already there, and this check
    // decides for a new and an old folder alike.
    if (IsPrivateFolder(native))
        return path;
    // Somebody else holds the name: a folder of our own beside it, made once
    // for this process (per temporary folder).
    static QMutex mutex;
    // From temporary folder to the private one made in it, so a changed $TMPDIR gets a folder of
    // its own.
    static QHash<QString, QString> made;
    QMutexLocker lock(&mutex);
    const QString known = made.value(base);
    // Checked at each call, because the folder may have been removed or opened up since; a new one
    // then replaces the entry.
    if (!known.isEmpty() && IsPrivateFolder(QFile::encodeName(known)))
        return known;
    // mkdtemp writes the chosen letters over the X's, so it needs this array of our own, which
    // holds the real name afterwards.
    QByteArray pattern = QFile::encodeName(path + QStringLiteral("-XXXXXX"));
    if (::mkdtemp(pattern.data()) == nullptr) {
        if (error)
            *error = QStringLiteral("In de tijdelijke map %1 kan geen eigen map gemaakt worden: %2")
                         .arg(base, QString::fromLocal8Bit(std::strerror(errno)));
        return QString();
    }
    made.insert(base, QFile::decodeName(pattern));
    return made.value(base);
}

QString SpecialFolderPath(SpecialFolder folder)
{
    QStandardPaths::StandardLocation location = QStandardPaths::HomeLocation;
    switch (folder) {
    case SpecialFolder::Home:
        location = QStandardPaths::HomeLocation;
        break;
    case SpecialFolder::Desktop:
        location = QStandardPaths::DesktopLocation;
        break;
    case SpecialFolder::Documents:
        location = QStandardPaths::DocumentsLocation;
        break;
    case SpecialFolder::Pictures:
        location = QStandardPaths::PicturesLocation;
        break;
    case SpecialFolder::Music:
        location = QStandardPaths::MusicLocation;
        break;
    // Both names lead to the same folder here.
    case SpecialFolder::AppData:
    case SpecialFolder::LocalAppData:
        location = QStandardPaths::GenericDataLocation;
        break;
    case SpecialFolder::Fonts:
        location = QStandardPaths::FontsLocation;
        break;
    case SpecialFolder::Config:
        location = QStandardPaths::GenericConfigLocation;
        break;
    }
    // Qt names the location without making it, so the folder need not exist yet.
    const QString path = QStandardPaths::writableLocation(location);
    return path.isEmpty() ? QString() : QDir::cleanPath(path);
}

}  // namespace plonix::os
