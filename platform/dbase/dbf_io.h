#pragma once

// A raw file descriptor owned by one table, memo or index handle, with
// positioned reads and writes that either move every byte or throw a
// DbaseError naming the file. Each handle opens its own descriptor, so every
// handle has its own open file description, which is what the record locks of
// lock.h rely on to keep two handles in one process apart.

#include "platform/dbase/lock.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace plonix::dbase {

class FileHandle {
public:
    enum class Access { ReadOnly, ReadWrite };

    FileHandle() = default;
    ~FileHandle();
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    FileHandle(FileHandle &&other) noexcept;
    FileHandle &operator=(FileHandle &&other) noexcept;

    // Opens an existing file. Throws FileNotFound, AccessDenied or IoError.
    static FileHandle Open(const QString &path, Access access);
    // Creates a new file (fails with AlreadyExists when it exists).
    static FileHandle CreateNew(const QString &path);

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    const QString &Path() const { return m_path; }
    // The file the descriptor reaches: asked of the kernel once for the
    // descriptor's life (it cannot change while it is open); null when the
    // handle is closed or the kernel does not answer.
    const FileIdentity *Identity() const;
    void Close();

    int64_t Size() const;
    // Reads up to `length` bytes; returns how many were read (less only at the end of the file).
    int64_t ReadAt(int64_t offset, void *buffer, int64_t length) const;
    // Reads exactly `length` bytes or throws (`what` names the structure for the message).
    void ReadExactly(int64_t offset, void *buffer, int64_t length, const char *what) const;
    void WriteAt(int64_t offset, const void *buffer, int64_t length);
    void Truncate(int64_t size);
    void Sync();

private:
    int m_fd = -1;
    QString m_path;
    mutable FileIdentity m_identity;
    mutable bool m_identityKnown = false;
};

// For the crash tests: called before every FileHandle write of this process
// (a test's second process dies there, at the write it chooses). Empty: none.
void SetWriteHookForTesting(std::function<void()> hook);
// For the tests of what is read from the file: called before every FileHandle
// read of this process with the file, the offset and the length. Empty: none.
void SetReadHookForTesting(std::function<void(const QString &path, int64_t offset, int64_t length)> hook);

// Writes a whole file under a temporary name in the same folder, syncs it and
// renames it over `path`, so that a reader never sees half a file.
void WriteFileAtomically(const QString &path, const QByteArray &bytes);

// The path of an existing file whose name equals `path` apart from the case of
// its file name ("x.dbt" for "X.DBT"); `path` itself when none exists.
QString ResolveCaseInsensitive(const QString &path);

}  // namespace plonix::dbase
