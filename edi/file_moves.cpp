#include "edi/file_moves.h"

#include "core/general/file_functions.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "platform/os/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool SameFileSystem(const QString &a, const QString &b)
{
    struct stat sa {};
    struct stat sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0)
        return false;
    if (::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev;
}

} // namespace

bool MoveFileReplacing(const QString &source, const QString &target, QString *errorText)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    if (::rename(from.constData(), to.constData()) == 0)
        return true;
    const int error = errno;
    if (error != EXDEV) {
        if (errorText)
            *errorText = QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    // Another file system: a whole copy first, then the name.
    const QFileInfo targetInfo(target);
    QTemporaryFile copy(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName() +
                        QStringLiteral(".XXXXXX"));
    QFile input(source);
    if (!copy.open() || !input.open(QIODevice::ReadOnly)) {
        if (errorText)
            *errorText = copy.isOpen() ? input.errorString() : copy.errorString();
        return false;
    }
    char buffer[65536];
    for (;;) {
        const qint64 got = input.read(buffer, sizeof buffer);
        if (got < 0 || (got > 0 && copy.write(buffer, got) != got)) {
            if (errorText)
                *errorText = got < 0 ? input.errorString() : copy.errorString();
            return false;
        }
        if (got == 0)
            break;
    }
    if (!copy.flush() || ::fsync(copy.handle()) != 0) {
        if (errorText)
            *errorText = copy.errorString();
        return false;
    }
    copy.setPermissions(input.permissions());
    if (::rename(QFile::encodeName(copy.fileName()).constData(), to.constData()) != 0) {
        if (errorText)
            *errorText = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    copy.setAutoRemove(false);
    input.close();
    if (!QFile::remove(source)) {
        if (errorText)
            *errorText = QStringLiteral("bron blijft staan: %1").arg(source);
        return false;
    }
    return true;
}

QString WorkFolderFor(const QString &directory)
{
    const QString temp = GetTempDirectory();
    if (directory.isEmpty() || SameFileSystem(temp, directory))
        return temp;
    const QString work = IncludeTrailingPathDelimiter(directory) + QStringLiteral(".werk/");
    if (QDir().mkpath(work))
        return work;
    return temp;
}

QString UniqueWorkPath(const QString &folder, const QString &prefix)
{
    QTemporaryFile file(IncludeTrailingPathDelimiter(folder) + prefix + QStringLiteral("XXXXXX.tmp"));
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    const QString path = file.fileName();
    file.close();
    QFile::remove(path);
    return path;
}

bool MoveFileIntoFolder(const QString &source, const QString &folder, const QString &name, QString *errorText)
{
    if (!QDir().mkpath(folder)) {
        if (errorText)
            *errorText = QStringLiteral("map kan niet aangemaakt worden");
        return false;
    }
    return MoveFileReplacing(source, folder + QLatin1Char('/') + name, errorText);
}

QString ProcessedFolderOf(const QString &directory)
{
    return plonix::os::ResolvePath(IncludeTrailingPathDelimiter(directory) + QStringLiteral("Verwerkt"));
}

void ReportFileMessage(const QString &text, double seconds)
{
    if (TheMessageLogger)
        TheMessageLogger->AddMessage(text, QStringList(), true, seconds);
    else
        ShowMessageWindow(text, seconds);
}
