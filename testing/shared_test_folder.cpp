/*
 * Makes a test folder once per name and answers the same path to later requests. Without
 * PLONIX_TEST_TEMPLATE it lives in a scratch directory of this process; with it, processes that
 * share the value share one copy. There FolderLock lets one process at a time run the maker in
 * scratch and copy the result across, and a mark file tells the others it is complete.
 */
#include "testing/shared_test_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>

namespace plonix::testing {
namespace {

// Holds an exclusive lock on a file for its lifetime (flock: released by
// the kernel also when the process dies holding it).
class FolderLock {
public:
    // Close-on-exec keeps programs started by the maker from inheriting the descriptor, which
    // would hold the lock after this process let go.
    explicit FolderLock(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

QString WithSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// The folders made in this process: by name, the scratch folder they were
// made in and the answer.
struct MadeFolder {
    std::unique_ptr<QTemporaryDir> scratch;
    QString folder;
};

std::map<QString, MadeFolder> &MadeFolders()
{
    // Destroyed at process exit, when each QTemporaryDir removes its folder, so scratch paths do
    // not outlive the process.
    static std::map<QString, MadeFolder> made;
    return made;
}

QString MakeInScratch(const QString &name, const FolderMaker &make, QString *error)
{
    // The reference stays valid when the map grows, so a maker may itself ask for a folder of
    // another name.
    MadeFolder &made = MadeFolders()[name];
    if (!made.folder.isEmpty())
        return made.folder;
    made.scratch = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/plonix-shared-XXXXXX"));
    if (!made.scratch->isValid()) {
        *error = QStringLiteral("no temporary folder for ") + name;
        return QString();
    }
    const QString folder = make(made.scratch->path(), error);
    if (folder.isEmpty()) {
        made.scratch.reset();
        return QString();
    }
    made.folder = WithSlash(folder);
    return made.folder;
}

}  // namespace

// Answers empty on success, otherwise the path that failed. Relative paths are cut at the length
// of source, so when source ends in a slash target must too: with source "/a/b/", "/a/b/c/d.DBF"
// becomes "c/d.DBF".
QString CopyFolderTree(const QString &source, const QString &target)
{
    if (!QDir().mkpath(target))
        return target;
    QDirIterator entries(source, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QString relative = path.mid(source.size());
        if (entries.fileInfo().isDir()) {
            if (!QDir().mkpath(target + relative))
                return relative;
            continue;
        }
        std::error_code failed;
        if (!std::filesystem::copy_file(QFile::encodeName(path).toStdString(),
                                        QFile::encodeName(target + relative).toStdString(), failed))
            return relative;
    }
    return QString();
}

QString SharedTestFolder(const QString &name, const FolderMaker &make, QString *error)
{
    QString failure;
    const QString run = qEnvironmentVariable("PLONIX_TEST_TEMPLATE");
    if (run.isEmpty()) {
        const QString folder = MakeInScratch(name, make, &failure);
        if (error != nullptr)
            *error = failure;
        return folder;
    }
    const QString shared = run + QStringLiteral(".shared/");
    // With run "/tmp/t" and name "demo" this is "/tmp/t.shared/demo/"; demo.lock and demo.complete
    // stand beside it, so clearing the folder leaves both.
    const QString folder = shared + name + QLatin1Char('/');
    // Asked before in this process: done (the folder is never changed).
    static std::map<QString, QString> found;
    if (const auto known = found.find(name); known != found.end())
        return known->second;
    if (!QDir().mkpath(shared)) {
        if (error != nullptr)
            *error = QStringLiteral("cannot make ") + shared;
        return QString();
    }
    FolderLock lock(shared + name + QStringLiteral(".lock"));
    if (!lock.Held()) {
        if (error != nullptr)
            *error = QStringLiteral("cannot lock ") + shared + name;
        return QString();
    }
    const QString complete = shared + name + QStringLiteral(".complete");
    // Checked under the lock, so a process that waited finds the mark and skips the work. Without
    // a mark the folder may be half copied and is cleared first, since copy_file refuses existing
    // files.
    if (!QFileInfo::exists(complete)) {
        QDir(folder).removeRecursively();
        const QString made = MakeInScratch(name, make, &failure);
        if (made.isEmpty()) {
            if (error != nullptr)
                *error = failure;
            return QString();
        }
        const QString uncopied = CopyFolderTree(made, folder);
        // The mark comes last: a process that dies while copying leaves none, and the next one
        // starts over.
        QFile mark(complete);
        if (!uncopied.isEmpty() || !mark.open(QIODevice::WriteOnly)) {
            QDir(folder).removeRecursively();
            if (error != nullptr)
                *error = QStringLiteral("not copied into the shared folder: ") + uncopied;
            return QString();
        }
    }
    // Only success is remembered; after a failure the next call tries again.
    found[name] = folder;
    return folder;
}

}  // namespace plonix::testing
