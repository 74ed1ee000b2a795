#include "platform/os/paths.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <dirent.h>
#include <sys/stat.h>

namespace plonix::os {

namespace {

bool Exists(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

// The entry of `folder` whose name equals `name` ignoring case; empty when
// there is none (or `folder` cannot be listed).
QString FindEntryIgnoringCase(const QString &folder, const QString &name)
{
    DIR *dir = ::opendir(QFile::encodeName(folder.isEmpty() ? QStringLiteral("/") : folder).constData());
    if (!dir)
        return QString();
    QString best;
    while (const dirent *entry = ::readdir(dir)) {
        const QString candidate = QFile::decodeName(entry->d_name);
        if (candidate.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (candidate == name) {
            best = candidate;
            break;
        }
        if (best.isEmpty() || candidate < best)
            best = candidate;
    }
    ::closedir(dir);
    return best;
}

QString Join(const QStringList &parts, qsizetype count)
{
    QString result;
    for (qsizetype i = 0; i < count; ++i)
        result += QLatin1Char('/') + parts.at(i);
    return result.isEmpty() ? QStringLiteral("/") : result;
}

}  // namespace

WindowsPathError::WindowsPathError(const QString &path)
    : std::runtime_error(
        QStringLiteral("Het pad '%1' is een Windows-pad; geef een Linux-pad op.").arg(path).toStdString()),
      m_path(path),
      m_message(QStringLiteral("Het pad '%1' is een Windows-pad; geef een Linux-pad op.").arg(path))
{
}

QString ToSlashes(const QString &path)
{
    QString result = path;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return result;
}

QString ResolvePath(const QString &base, const QString &path)
{
    const QString relative = ToSlashes(path);
    QString full;
    if (relative.startsWith(QLatin1Char('/'))) {
        full = relative;
    } else {
        QString root = ToSlashes(base);
        if (root.isEmpty() || !root.startsWith(QLatin1Char('/')))
            root = QDir::currentPath() + QLatin1Char('/') + root;
        full = relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
    }
    const bool trailing = full.endsWith(QLatin1Char('/'));
    const QString cleaned = QDir::cleanPath(full);
    const auto finish = [trailing](const QString &p) {
        return trailing && !p.endsWith(QLatin1Char('/')) ? p + QLatin1Char('/') : p;
    };
    if (Exists(cleaned))
        return finish(cleaned);

    const QStringList parts = cleaned.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The longest prefix that exists as spelled; seen from the end, because
    // a new file in an existing folder is the common case.
    qsizetype existing = parts.size() - 1;
    while (existing > 0 && !Exists(Join(parts, existing)))
        --existing;

    QString current = existing == 0 ? QString() : Join(parts, existing);
    qsizetype i = existing;
    for (; i < parts.size(); ++i) {
        const QString found = FindEntryIgnoringCase(current, parts.at(i));
        if (found.isEmpty())
            break;
        current += QLatin1Char('/') + found;
    }
    for (; i < parts.size(); ++i)
        current += QLatin1Char('/') + parts.at(i);
    return finish(current.isEmpty() ? QStringLiteral("/") : current);
}

QString ResolvePath(const QString &path)
{
    return ResolvePath(QString(), path);
}

bool IsWindowsPath(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() >= 2 && t.at(1) == QLatin1Char(':') && t.at(0).isLetter() && t.at(0).unicode() < 128)
        return true;
    return t.startsWith(QLatin1String("\\\\")) || t.startsWith(QLatin1String("//"))
        || t.startsWith(QLatin1String("\\/")) || t.startsWith(QLatin1String("/\\"));
}

QString LinuxPathFromSetting(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QString();
    if (IsWindowsPath(t))
        throw WindowsPathError(t);
    return ToSlashes(t);
}

}  // namespace plonix::os
