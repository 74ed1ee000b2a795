/*
 * Gives a test a throw-away installation tree and helpers to write, read and damage files. Paths
 * are derived from the temporary root on each call. Failures come back as false or an empty value,
 * so callers must check.
 */
#include "testing/data_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace plonix::testing {

TempDataDirectory::TempDataDirectory()
    : m_root(QDir::tempPath() + QStringLiteral("/plonix-test-XXXXXX"))
{
    // Without a root, path() is empty and DataDir() would name "/Bedrijf/Data/" at the top of the
    // file system, so mkpath runs only after isValid().
    m_valid = m_root.isValid() && QDir().mkpath(DataDir());
}

QString TempDataDirectory::Root() const
{
    return m_root.path();
}

QString TempDataDirectory::DataDir() const
{
    return m_root.path() + QStringLiteral("/Bedrijf/Data/");
}

QString TempDataDirectory::FilePath(const QString &name) const
{
    return DataDir() + name;
}

QString TempDataDirectory::WriteFile(const QString &name, const QByteArray &bytes) const
{
    const QString path = FilePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

QByteArray ReadFixtureFile(const QString &folder, const QString &name)
{
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool CorruptByte(const QString &path, qint64 offset, char mask)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || offset < 0 || offset >= file.size())
        return false;
    file.seek(offset);
    char byte = 0;
    if (file.read(&byte, 1) != 1)
        return false;
    byte = static_cast<char>(byte ^ mask);
    // Reading moved the position to offset + 1; without this seek the next byte would be
    // overwritten.
    file.seek(offset);
    return file.write(&byte, 1) == 1;
}

bool TruncateFile(const QString &path, qint64 size)
{
    QFile file(path);
    // A size beyond the current one lengthens the file.
    return file.resize(size);
}

}  // namespace plonix::testing
