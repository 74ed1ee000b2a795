#include "testing/program_copy.h"

#include "testing/build_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace plonix::testing {
namespace {

// A hard link keeps the program's own name and directory for the copy (the
// programs find their folder through /proc/self/exe, which a symbolic link
// would lead back to bin).
bool Place(const QString &from, const QString &to)
{
    if (QFileInfo::exists(to))
        return true;
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (!QFile::copy(from, to))
        return false;
    return QFile::setPermissions(to, QFileInfo(from).permissions());
}

}  // namespace

QString ProgramCopy(const QString &name, const QString &folder)
{
    const QDir bin(BinaryDir() + QStringLiteral("/bin"));
    const QString program = bin.filePath(name);
    if (!QFileInfo(program).isExecutable() || !QDir().mkpath(folder))
        return QString();
    const QDir target(folder);
    for (const QString &library : bin.entryList({QStringLiteral("lib*.so*")}, QDir::Files)) {
        if (!Place(bin.filePath(library), target.filePath(library)))
            return QString();
    }
    const QDir dictionary(bin.filePath(QStringLiteral("dictionary")));
    if (dictionary.exists()) {
        if (!target.mkpath(QStringLiteral("dictionary")))
            return QString();
        for (const QString &file : dictionary.entryList(QDir::Files)) {
            if (!Place(dictionary.filePath(file), target.filePath(QStringLiteral("dictionary/") + file)))
                return QString();
        }
    }
    const QString copy = target.filePath(name);
    return Place(program, copy) ? copy : QString();
}

}  // namespace plonix::testing
