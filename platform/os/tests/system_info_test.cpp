#include "platform/os/log_directory.h"
#include "platform/os/system_info.h"
#include "platform/os/windows_services.h"

#include "testing/data_directory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

using plonix::os::FileAttribute;
using plonix::os::FileAttributes;
using plonix::testing::TempDataDirectory;

namespace {

TEST(FileAttributes, ReadOnlyHiddenAndDirectory)
{
    TempDataDirectory dir;
    const QString plain = dir.WriteFile(QStringLiteral("ORDER.DBF"), "x");
    const QString hidden = dir.WriteFile(QStringLiteral(".verborgen"), "x");
    const QString locked = dir.WriteFile(QStringLiteral("Vast.txt"), "x");
    ASSERT_TRUE(plonix::os::SetReadOnly(locked, true));

    const struct {
        QString path;
        FileAttributes expected;
    } cases[] = {
        {plain, {}},
        {dir.DataDir() + QStringLiteral("order.dbf"), {}},  // through the path rule
        {hidden, FileAttribute::Hidden},
        {locked, FileAttribute::ReadOnly},
        {dir.Root(), FileAttribute::Directory},
    };
    for (const auto &c : cases) {
        const auto attributes = plonix::os::ReadFileAttributes(c.path);
        ASSERT_TRUE(attributes.has_value()) << c.path.toStdString();
        EXPECT_EQ(attributes->toInt(), c.expected.toInt()) << c.path.toStdString();
    }
    EXPECT_FALSE(plonix::os::ReadFileAttributes(dir.FilePath(QStringLiteral("none"))).has_value());
    EXPECT_EQ(int(FileAttribute::Directory), 0x10) << "the Windows bit values";

    ASSERT_TRUE(plonix::os::SetReadOnly(locked, false));
    EXPECT_EQ(plonix::os::ReadFileAttributes(locked)->toInt(), 0);
    EXPECT_FALSE(plonix::os::SetReadOnly(dir.FilePath(QStringLiteral("none")), true));
}

TEST(FileVersion, OurProgramsCarryTheSuiteVersionOthersNone)
{
    const auto own = plonix::os::ReadFileVersion(QString());
    ASSERT_TRUE(own.has_value());
    const auto version = plonix::os::ProgramVersion();
    EXPECT_EQ(own->major, version.major);
    EXPECT_EQ(own->release, version.release);
    EXPECT_GT(version.major, 0);
    EXPECT_TRUE(plonix::os::ReadFileVersion(QCoreApplication::applicationFilePath()).has_value());

    TempDataDirectory dir;
    const QString other = dir.WriteFile(QStringLiteral("PlonixKweker"), "not beside the running program");
    EXPECT_FALSE(plonix::os::ReadFileVersion(other).has_value());
    EXPECT_FALSE(plonix::os::ReadFileVersion(dir.FilePath(QStringLiteral("missing.exe"))).has_value());
}

TEST(SystemInfo, UserTempAndSpecialFolders)
{
    const passwd *entry = ::getpwuid(::geteuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(plonix::os::UserName(), QString::fromLocal8Bit(entry->pw_name));

    TempDataDirectory dir;
    const QByteArray saved = qgetenv("TMPDIR");
    ASSERT_TRUE(QDir().mkpath(dir.Root() + QStringLiteral("/tmp")));
    qputenv("TMPDIR", QFile::encodeName(dir.Root() + QStringLiteral("/tmp/")));
    EXPECT_EQ(plonix::os::TempDirectory(), dir.Root() + QStringLiteral("/tmp"));
    if (saved.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", saved);

    EXPECT_EQ(plonix::os::SpecialFolderPath(plonix::os::SpecialFolder::Home), QDir::homePath());
    const QString fonts = plonix::os::SpecialFolderPath(plonix::os::SpecialFolder::Fonts);
    EXPECT_FALSE(fonts.isEmpty());
    EXPECT_FALSE(fonts.endsWith(QLatin1Char('/')));
    EXPECT_EQ(plonix::os::ProgramDirectory(), QCoreApplication::applicationDirPath());
}

// A program's own logs go where PLONIX_LOG_DIR says, its folder otherwise;
// every test program runs with a folder of its run, never the build folder.
TEST(SystemInfo, TheLogFolderIsTheTestRunsAndElseTheProgramsOwn)
{
    const QString testRun = plonix::os::ProgramLogDirectory();
    EXPECT_FALSE(testRun.isEmpty());
    EXPECT_NE(QDir(testRun).canonicalPath(), QDir(QCoreApplication::applicationDirPath()).canonicalPath());
    EXPECT_TRUE(QFileInfo(testRun).isDir());
    const QByteArray saved = qgetenv("PLONIX_LOG_DIR");
    qunsetenv("PLONIX_LOG_DIR");
    EXPECT_EQ(plonix::os::ProgramLogDirectory(), plonix::os::ProgramDirectory());
    qputenv("PLONIX_LOG_DIR", saved);
    EXPECT_EQ(plonix::os::ProgramLogDirectory(), testRun);
}

TEST(WindowsServices, AreReportedAsNotAvailable)
{
    bool running = true;
    QString value = QStringLiteral("unchanged");
    const plonix::os::OsStatus answers[] = {
        plonix::os::StopWindowsService(QStringLiteral("schedule")),
        plonix::os::StartWindowsService(QStringLiteral("schedule")),
        plonix::os::QueryWindowsService(QStringLiteral("schedule"), &running),
        plonix::os::ReadRegistryString(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Priva"), QStringLiteral("Path"),
                                       &value),
    };
    for (const auto &answer : answers) {
        EXPECT_FALSE(answer.IsOk());
        EXPECT_EQ(answer.GetCode(), plonix::os::OsStatus::Code::NotAvailable);
        EXPECT_TRUE(answer.Message().contains(QLatin1String("niet"))) << answer.Message().toStdString();
    }
    EXPECT_TRUE(answers[0].Message().contains(QLatin1String("'schedule'")));
    EXPECT_TRUE(running);
    EXPECT_EQ(value, QStringLiteral("unchanged"));
}

}  // namespace
