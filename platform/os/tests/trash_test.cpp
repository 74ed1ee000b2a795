/*
 * Checks moving files and folders to the trash, including the info file beside them and the
 * failures. The fixture points HOME into a temporary folder, so the moves never reach the trash of
 * the account that runs the tests. The tests then compare the paths and contents that MoveToTrash
 * leaves on disk.
 */
#include "platform/os/trash.h"

#include "testing/data_directory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using plonix::testing::TempDataDirectory;

namespace {

// A file that cannot be opened reads as empty, so comparing with a text that is not empty also
// proves that the file is there.
QString ReadText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// SetUp clears XDG_DATA_HOME because it would win over HOME and lead the trash elsewhere. Both
// variables are process-wide, so TearDown restores them after each test, also after a failed
// ASSERT.
class Trash : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_home = qgetenv("HOME");
        m_data = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", QFile::encodeName(m_dir.Root() + QStringLiteral("/home")));
        qunsetenv("XDG_DATA_HOME");
    }
    void TearDown() override
    {
        qputenv("HOME", m_home);
        if (m_data.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_data);
    }

    TempDataDirectory m_dir;
    QByteArray m_home;
    // Empty stands for a variable that was not set, and TearDown then unsets it again.
    QByteArray m_data;
};

TEST_F(Trash, FileMovesWithItsTrashInfo)
{
    const QString trash = m_dir.Root() + QStringLiteral("/home/.local/share/Trash");
    EXPECT_EQ(plonix::os::TrashDirectory(), trash);
    const QString original = m_dir.WriteFile(QStringLiteral("Backup map/ORDER.DBF"), "one");
    // The info file records whole seconds: a move at 12:00:05.900 is written as 12:00:05, which
    // lies before the real start. One second of slack keeps the comparison below true.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QString trashedAs;
    // The path rule applies: the name as the system spells it finds the file.
    ASSERT_TRUE(plonix::os::MoveToTrash(m_dir.DataDir() + QStringLiteral("backup map/order.dbf"), &trashedAs).IsOk());
    EXPECT_FALSE(QFile::exists(original));
    EXPECT_EQ(trashedAs, trash + QStringLiteral("/files/ORDER.DBF"));
    EXPECT_EQ(ReadText(trashedAs), QStringLiteral("one"));

    const QStringList info = ReadText(trash + QStringLiteral("/info/ORDER.DBF.trashinfo")).split(QLatin1Char('\n'));
    ASSERT_GE(info.size(), 3);
    EXPECT_EQ(info.at(0), QStringLiteral("[Trash Info]"));
    // The recorded path is the real spelling on disk, not the lower-case one passed in, with the
    // space percent-encoded.
    EXPECT_EQ(info.at(1), QStringLiteral("Path=") + QString(original).replace(QLatin1Char(' '), QLatin1String("%20")));
    ASSERT_TRUE(info.at(2).startsWith(QLatin1String("DeletionDate=")));
    // The prefix "DeletionDate=" is 13 characters long.
    const QDateTime when = QDateTime::fromString(info.at(2).mid(13), QStringLiteral("yyyy-MM-ddThh:mm:ss"));
    EXPECT_TRUE(when.isValid());
    EXPECT_GE(when, before);

    // A second file of the same name gets a name of its own.
    m_dir.WriteFile(QStringLiteral("Backup map/ORDER.DBF"), "two");
    // The first ORDER.DBF still occupies its name in the trash, so the number goes before the
    // extension.
    ASSERT_TRUE(plonix::os::MoveToTrash(original, &trashedAs).IsOk());
    EXPECT_EQ(trashedAs, trash + QStringLiteral("/files/ORDER.2.DBF"));
    EXPECT_EQ(ReadText(trashedAs), QStringLiteral("two"));
    EXPECT_TRUE(QFile::exists(trash + QStringLiteral("/info/ORDER.2.DBF.trashinfo")));
}

// An absolute XDG_DATA_HOME takes precedence over HOME, and a folder moves as a whole with its
// contents.
TEST_F(Trash, FolderAndXdgDataHome)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.Root() + QStringLiteral("/data")));
    m_dir.WriteFile(QStringLiteral("Oud/a.txt"), "a");
    QString trashedAs;
    ASSERT_TRUE(plonix::os::MoveToTrash(m_dir.FilePath(QStringLiteral("Oud")), &trashedAs).IsOk());
    EXPECT_EQ(trashedAs, m_dir.Root() + QStringLiteral("/data/Trash/files/Oud"));
    EXPECT_EQ(ReadText(trashedAs + QStringLiteral("/a.txt")), QStringLiteral("a"));
}

TEST_F(Trash, FailureLeavesEverythingInPlace)
{
    const auto missing = plonix::os::MoveToTrash(m_dir.FilePath(QStringLiteral("none.dbf")));
    EXPECT_FALSE(missing.IsOk());
    // The message shows the path as the caller gave it.
    EXPECT_EQ(missing.Message(), QStringLiteral("Het bestand '%1' bestaat niet.").arg(m_dir.FilePath(QStringLiteral("none.dbf"))));

    // A trash that cannot be made: HOME under a regular file.
    const QString file = m_dir.WriteFile(QStringLiteral("keep.dbf"), "keep");
    // A folder cannot be made below a regular file, so creating the trash fails before the file
    // itself is touched.
    qputenv("HOME", QFile::encodeName(file));
    const auto status = plonix::os::MoveToTrash(file);
    EXPECT_FALSE(status.IsOk());
    EXPECT_EQ(ReadText(file), QStringLiteral("keep"));
}

}  // namespace
