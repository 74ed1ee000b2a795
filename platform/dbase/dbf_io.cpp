/*
 * Positioned file access over POSIX descriptors, with failed system calls turned into DbaseError.
 * Open and CreateNew build a handle; ReadAt and WriteAt pass explicit offsets to pread and pwrite
 * and loop over partial transfers, so no file position has to be kept. The file's identity belongs
 * to the descriptor: it is cached at open or on first request, moves along with the handle and is
 * dropped by Close. WriteFileAtomically builds on the same handle, and two process-wide hooks run
 * ahead of reads and writes.
 */
#include "platform/dbase/dbf_io.h"

#include "platform/dbase/dbase_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plonix::dbase {

namespace {

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Callers pass errno by value, so the string building here cannot overwrite it. Values not listed,
// such as ENOSPC, stay IoError.
[[noreturn]] void ThrowErrno(const QString &path, const char *action, int error)
{
    ErrorCode code = ErrorCode::IoError;
    if (error == ENOENT || error == ENOTDIR)
        code = ErrorCode::FileNotFound;
    else if (error == EACCES || error == EPERM || error == EROFS)
        code = ErrorCode::AccessDenied;
    else if (error == EEXIST)
        code = ErrorCode::AlreadyExists;
    throw DbaseError(code, path, QString::fromLatin1(action) + QStringLiteral(": ") + ErrnoText(error));
}

std::function<void()> &WriteHook()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void(const QString &, int64_t, int64_t)> &ReadHook()
{
    static std::function<void(const QString &, int64_t, int64_t)> hook;
    return hook;
}

}  // namespace

void SetWriteHookForTesting(std::function<void()> hook)
{
    WriteHook() = std::move(hook);
}

void SetReadHookForTesting(std::function<void(const QString &path, int64_t offset, int64_t length)> hook)
{
    ReadHook() = std::move(hook);
}

FileHandle::~FileHandle()
{
    Close();
}

// The source must give up its descriptor: otherwise both destructors would close the same number,
// which may by then belong to another file.
FileHandle::FileHandle(FileHandle &&other) noexcept
    : m_fd(other.m_fd), m_path(std::move(other.m_path)), m_identity(other.m_identity),
      m_identityKnown(other.m_identityKnown)
{
    other.m_fd = -1;
    other.m_identityKnown = false;
}

FileHandle &FileHandle::operator=(FileHandle &&other) noexcept
{
    if (this != &other) {
        // Closes the descriptor held so far, which would leak otherwise; the self test above keeps
        // this from closing the very one being moved.
        Close();
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        m_identity = other.m_identity;
        m_identityKnown = other.m_identityKnown;
        other.m_fd = -1;
        other.m_identityKnown = false;
    }
    return *this;
}

FileHandle FileHandle::Open(const QString &path, Access access)
{
    const QByteArray native = QFile::encodeName(path);
    // O_CLOEXEC keeps the descriptor out of programs started by exec; an inherited one would share
    // the open file description and so keep its locks alive.
    const int flags = (access == Access::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    FileHandle handle;
    handle.m_fd = ::open(native.constData(), flags);
    if (handle.m_fd < 0)
        ThrowErrno(path, "open", errno);
    struct stat st {};
    // A failing fstat is not an error here: the identity stays unknown and Identity() asks again
    // later.
    if (::fstat(handle.m_fd, &st) == 0) {
        // A directory opened read-only gets this far. The throw destroys the local handle, which
        // closes the descriptor.
        if (!S_ISREG(st.st_mode))
            throw DbaseError(ErrorCode::AccessDenied, path, QStringLiteral("not a regular file"));
        handle.m_identity = {st.st_dev, st.st_ino};
        handle.m_identityKnown = true;
    }
    handle.m_path = path;
    return handle;
}

FileHandle FileHandle::CreateNew(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    FileHandle handle;
    // O_EXCL makes the existence test and the creation one step, so two processes cannot both
    // create the file.
    handle.m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle.m_fd < 0)
        ThrowErrno(path, "create", errno);
    handle.m_path = path;
    return handle;
}

void FileHandle::Close()
{
    m_identityKnown = false;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

// The result points into this handle, so it must not outlive it.
const FileIdentity *FileHandle::Identity() const
{
    if (m_identityKnown)
        return &m_identity;
    if (m_fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return nullptr;
    m_identity = {st.st_dev, st.st_ino};
    m_identityKnown = true;
    return &m_identity;
}

int64_t FileHandle::Size() const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        ThrowErrno(m_path, "stat", errno);
    return st.st_size;
}

int64_t FileHandle::ReadAt(int64_t offset, void *buffer, int64_t length) const
{
    if (ReadHook())
        ReadHook()(m_path, offset, length);
    char *out = static_cast<char *>(buffer);
    int64_t done = 0;
    // A short read continues where it stopped: 60 of 100 bytes leaves 40 to ask for at offset +
    // 60. Only end of file yields a smaller count.
    while (done < length) {
        const ssize_t n = ::pread(m_fd, out + done, size_t(length - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno(m_path, "read", errno);
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

void FileHandle::ReadExactly(int64_t offset, void *buffer, int64_t length, const char *what) const
{
    if (ReadAt(offset, buffer, length) != length)
        throw DbaseError(ErrorCode::IoError, m_path,
                         QStringLiteral("file ends inside the %1 at offset %2")
                             .arg(QString::fromLatin1(what))
                             .arg(offset));
}

void FileHandle::WriteAt(int64_t offset, const void *buffer, int64_t length)
{
    // Runs once per call, not once per pwrite, and before any byte is written.
    if (WriteHook())
        WriteHook()();
    const char *in = static_cast<const char *>(buffer);
    int64_t done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(m_fd, in + done, size_t(length - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno(m_path, "write", errno);
        }
        done += n;
    }
}

void FileHandle::Truncate(int64_t size)
{
    if (::ftruncate(m_fd, off_t(size)) != 0)
        ThrowErrno(m_path, "truncate", errno);
}

void FileHandle::Sync()
{
    if (::fdatasync(m_fd) != 0)
        ThrowErrno(m_path, "sync", errno);
}

void WriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    const QString temp = path + QStringLiteral(".tmp%1").arg(::getpid());
    // A leftover of the same name would make CreateNew fail with AlreadyExists.
    QFile::remove(temp);
    {
        FileHandle out = FileHandle::CreateNew(temp);
        try {
            out.WriteAt(0, bytes.constData(), bytes.size());
            // The data must reach the disk before the rename, or a crash could leave the final
            // name on incomplete contents.
            out.Sync();
        } catch (...) {
            out.Close();
            QFile::remove(temp);
            throw;
        }
    }
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        // Saved first, since removing the temporary file may change errno.
        const int error = errno;
        QFile::remove(temp);
        ThrowErrno(path, "rename", error);
    }
}

QString ResolveCaseInsensitive(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists())
        return path;
    const QDir dir = info.absoluteDir();
    const QString wanted = info.fileName();
    // Reached only without an exact match. The first entry that differs in case alone wins, and
    // comes back as an absolute path.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return path;
}

}  // namespace plonix::dbase
