// The file identity a handle notes for its locks: that of the file its
// descriptor holds, for the descriptor's whole life, whatever happens to the
// path meanwhile.

#include "platform/dbase/dbf_io.h"

#include "testing/data_directory.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdio>

#include <sys/stat.h>

using namespace plonix::dbase;
using plonix::testing::TempDataDirectory;

namespace {

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void ExpectIdentityOfDescriptor(const FileHandle &handle)
{
    const FileIdentity *identity = handle.Identity();
    ASSERT_NE(identity, nullptr);
    struct stat info {};
    ASSERT_EQ(::fstat(handle.Descriptor(), &info), 0);
    EXPECT_EQ(identity->device, info.st_dev);
    EXPECT_EQ(identity->inode, info.st_ino);
}

}  // namespace

// Opened and created handles alike: the identity is the descriptor's, also
// after another file took the path, and it goes with the descriptor when the
// handle is moved.
TEST(FileIdentity, FollowsTheDescriptorNotThePath)
{
    for (const bool created : {false, true}) {
        SCOPED_TRACE(created ? "created" : "opened");
        TempDataDirectory dir;
        const QString path = dir.FilePath(QStringLiteral("EIGEN.DBF"));
        const QString other = dir.FilePath(QStringLiteral("ANDER.DBF"));
        FileHandle handle;
        if (created) {
            handle = FileHandle::CreateNew(path);
        } else {
            WriteBytes(path, QByteArrayLiteral("oud"));
            handle = FileHandle::Open(path, FileHandle::Access::ReadWrite);
        }
        ExpectIdentityOfDescriptor(handle);

        WriteBytes(other, QByteArrayLiteral("nieuw"));
        ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
        struct stat now {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &now), 0);
        ASSERT_NE(handle.Identity(), nullptr);
        EXPECT_NE(handle.Identity()->inode, now.st_ino);
        ExpectIdentityOfDescriptor(handle);

        FileHandle moved(std::move(handle));
        ExpectIdentityOfDescriptor(moved);
        moved.Close();
        EXPECT_EQ(moved.Identity(), nullptr);
    }
}
