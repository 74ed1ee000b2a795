/*
 * Moves files and folders into the user's trash by renaming, with a copy as the way out for a file
 * on another file system. MoveToTrash finds the source, makes the trash folders, claims a free
 * name through an exclusively created info file, fills that file and only then moves the item.
 * Each failure after the claim removes the info file again, so no entry is left without its item.
 */
#include "platform/os/trash.h"

#include "platform/os/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace plonix::os {

namespace {

// Reads errno, so it must be called before any other call can overwrite the value of the one that
// failed.
QString TrashSystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Copies a file (not a folder) so that the target is whole or absent.
bool CopyWhole(const QString &source, const QString &target)
{
    const QString partial = target + QStringLiteral(".part");
    // QFile::copy refuses an existing target, so a part left by an interrupted run would block
    // each later copy.
    QFile::remove(partial);
    if (!QFile::copy(source, partial))
        return false;
    // The sizes are compared before the rename gives the copy its final name, so a short copy
    // never appears under that name.
    if (QFileInfo(partial).size() != QFileInfo(source).size()
        || std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(partial);
        return false;
    }
    return true;
}

}  // namespace

QString TrashDirectory()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored like an empty one, since it would make the trash depend
    // on the current folder.
    if (data.isEmpty() || !data.startsWith(QLatin1Char('/'))) {
        QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            home = QDir::homePath();
        data = home + QStringLiteral("/.local/share");
    }
    return QDir::cleanPath(data + QStringLiteral("/Trash"));
}

OsStatus MoveToTrash(const QString &path, QString *trashedAs)
{
    const QString source = ResolvePath(path);
    const QFileInfo info(source);
    // exists() follows links, so a link whose target is gone needs the second test to count as
    // present.
    if (!info.exists() && !info.isSymLink())
        return OsStatus::Failed(QStringLiteral("Het bestand '%1' bestaat niet.").arg(path));

    const QString trash = TrashDirectory();
    const QString files = trash + QStringLiteral("/files");
    const QString infos = trash + QStringLiteral("/info");
    if (!QDir().mkpath(files) || !QDir().mkpath(infos))
        return OsStatus::Failed(QStringLiteral("De prullenbak '%1' kan niet worden aangemaakt.").arg(trash));
    QFile::setPermissions(trash, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Claim a name by creating its info file exclusively.
    const QString name = info.fileName();
    // A folder's name is not split at its dots: "Oud.2020" becomes "Oud.2020.2", while the file
    // "a.tar.gz" becomes "a.tar.2.gz".
    const QString stem = info.isDir() ? name : info.completeBaseName();
    const QString suffix = info.isDir() || info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString chosen;
    QString infoPath;
    int fd = -1;
    for (int n = 1; n < 10000 && fd < 0; ++n) {
        chosen = n == 1 ? name : stem + QLatin1Char('.') + QString::number(n) + suffix;
        infoPath = infos + QLatin1Char('/') + chosen + QStringLiteral(".trashinfo");
        // A file can lie in the trash without an info file, and the later rename would silently
        // replace it, so such a name is passed over too.
        if (QFileInfo::exists(files + QLatin1Char('/') + chosen))
            continue;
        // O_EXCL lets only one process create the info file. EEXIST means the name is taken and
        // the next number is tried; any other error would recur for each name, so it ends the
        // search.
        fd = ::open(QFile::encodeName(infoPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return OsStatus::Failed(
                QStringLiteral("De prullenbak '%1' is niet beschrijfbaar: %2").arg(trash, TrashSystemError()));
    }
    if (fd < 0)
        return OsStatus::Failed(QStringLiteral("Er is geen vrije naam in de prullenbak voor '%1'.").arg(path));

    const QByteArray content = QByteArray("[Trash Info]\nPath=")
        + QUrl::toPercentEncoding(source, "/") + "\nDeletionDate="
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() + "\n";
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    ::close(fd);
    if (!written) {
        QFile::remove(infoPath);
        return OsStatus::Failed(QStringLiteral("De prullenbak '%1' is niet beschrijfbaar.").arg(trash));
    }

    const QString target = files + QLatin1Char('/') + chosen;
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0) {
        // Both values are taken from errno at once, because the copying and removing below change
        // it.
        const bool otherFileSystem = errno == EXDEV;
        const QString reason = TrashSystemError();
        // Another file system: copy, and remove the original only once the
        // copy is whole.
        if (!otherFileSystem || info.isDir() || !CopyWhole(source, target) || !QFile::remove(source)) {
            // If the copy succeeded but the original could not be removed, the copy goes, so the
            // item does not exist twice. With the original gone, the copy is the only one left and
            // stays.
            if (otherFileSystem && QFileInfo::exists(source))
                QFile::remove(target);
            QFile::remove(infoPath);
            return OsStatus::Failed(
                QStringLiteral("'%1' kan niet naar de prullenbak worden verplaatst: %2").arg(path, reason));
        }
    }
    if (trashedAs)
        *trashedAs = target;
    return OsStatus::Ok();
}

}  // namespace plonix::os
