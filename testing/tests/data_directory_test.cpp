/*
 * Checks that a temporary data directory has the expected layout, takes files in subfolders, and
 * is gone once its object goes out of scope.
 */
#include "testing/data_directory.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using plonix::testing::TempDataDirectory;

TEST(TempDataDirectory, HasInstallationShapeAndIsRemoved)
{
    QString root;
    {
        TempDataDirectory dir;
        ASSERT_TRUE(dir.IsValid());
        root = dir.Root();
        EXPECT_TRUE(dir.DataDir().endsWith(QStringLiteral("/Bedrijf/Data/")));
        EXPECT_TRUE(QDir(dir.DataDir()).exists());
        const QString path = dir.WriteFile(QStringLiteral("sub/a.txt"), "abc");
        ASSERT_FALSE(path.isEmpty());
        // 'b' is 0x62; with the bit 0x20 turned over it is 0x42, 'B'.
        EXPECT_TRUE(plonix::testing::CorruptByte(path, 1, 0x20));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("aBc"));
        // Offset 3 lies just past the three bytes.
        EXPECT_FALSE(plonix::testing::CorruptByte(path, 3));
    }
    EXPECT_FALSE(QDir(root).exists());
}
