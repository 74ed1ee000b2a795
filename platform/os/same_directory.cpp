/*
 * Compares two folder names by device and inode when both can be looked up, otherwise by their
 * resolved text.
 */
#include "platform/os/same_directory.h"

#include "platform/os/paths.h"

#include <QFile>

#include <sys/stat.h>

namespace plonix::os {

namespace {

QString WithoutTrailingSlash(QString path)
{
    // ResolvePath keeps a trailing "/", which would make "/a/" and "/a" differ as text; the size
    // check leaves the root "/" whole.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

}  // namespace

bool SameDirectory(const QString &a, const QString &b)
{
    const QString ta = a.trimmed();
    const QString tb = b.trimmed();
    if (ta.isEmpty() || tb.isEmpty())
        return ta.isEmpty() && tb.isEmpty();
    const QString ra = WithoutTrailingSlash(ResolvePath(ToSlashes(ta)));
    const QString rb = WithoutTrailingSlash(ResolvePath(ToSlashes(tb)));
    struct stat sa {};
    struct stat sb {};
    if (::stat(QFile::encodeName(ra).constData(), &sa) == 0 && ::stat(QFile::encodeName(rb).constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return ra == rb;
}

}  // namespace plonix::os
