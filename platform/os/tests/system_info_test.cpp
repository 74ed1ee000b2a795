/*
 * Checks the operating-system helpers against a real file system and the real account. Tests build
 * their files in a TempDataDirectory, call a helper and compare its answer with a fixed
 * expectation or with what Qt or POSIX reports for the same thing. Some of them change environment
 * variables, which belong to the whole process, so they save the old value first and put it back
 * for the tests that follow.
 */
#include "platform/os/log_directory.h"
#include "platform/os/system_info.h"
#include "platform/os/windows_services.h"

#include "testing/data_directory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using plonix::os::FileAttribute;
using plonix::os::FileAttributes;
using plonix::testing::TempDataDirectory;

namespace {

// SetReadOnly and ReadFileAttributes must agree both ways: the mark is set, read back through the
// table and cleared again at the end. A missing file gives no attributes and cannot be marked.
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
        // The whole set of flags is compared, so one flag too many fails just like one too few:
        // the locked file must give ReadOnly alone, not ReadOnly with Hidden.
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
    // An empty path asks for the version of the running program itself.
    const auto own = plonix::os::ReadFileVersion(QString());
    ASSERT_TRUE(own.has_value());
    const auto version = plonix::os::ProgramVersion();
    EXPECT_EQ(own->major, version.major);
    EXPECT_EQ(own->release, version.release);
    // Two structures left at zero would pass the comparisons above, so the major number must also
    // be a real one.
    EXPECT_GT(version.major, 0);
    EXPECT_TRUE(plonix::os::ReadFileVersion(QCoreApplication::applicationFilePath()).has_value());

    TempDataDirectory dir;
    // The file exists, so the missing version cannot come from a failed lookup; the absent file is
    // checked separately after it.
    const QString other = dir.WriteFile(QStringLiteral("PlonixKweker"), "not beside the running program");
    EXPECT_FALSE(plonix::os::ReadFileVersion(other).has_value());
    EXPECT_FALSE(plonix::os::ReadFileVersion(dir.FilePath(QStringLiteral("missing.exe"))).has_value());
}

// Documents and workbooks of fixed names went into the shared temporary
// folder: another account planted a link under the name, or read them.
TEST(SystemInfo, ThePrivateTemporaryFolderIsOnlyEverOneOfOurOwn)
{
    TempDataDirectory dir;
    const QByteArray saved = qgetenv("TMPDIR");
    const QString tmp = dir.Root() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(tmp));
    // mkpath makes folders under the umask, so the mode is set on its own: writable by all with
    // the sticky bit, as a shared temporary folder usually is.
    ASSERT_EQ(::chmod(QFile::encodeName(tmp).constData(), 01777), 0);
    qputenv("TMPDIR", QFile::encodeName(tmp));
    // lstat looks at the name itself, so a link fails S_ISDIR even when it leads to a good folder.
    // The permission bits must be exactly 0700; 0750 is refused as much as 0777.
    const auto isOurs = [](const QString &folder) {
        struct stat st;
        return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
               st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0700;
    };
    // For user id 1000 the folder is plonix-tmp-1000. The first call also has to create it, and
    // the cases below then spoil that same folder.
    const QString usual = tmp + QStringLiteral("/plonix-tmp-%1").arg(::geteuid());
    EXPECT_EQ(plonix::os::PrivateTempDirectory(), usual);
    EXPECT_TRUE(isOurs(usual));
    // Another account made the name first; then it is opened up to all; then
    // the name is a link to a folder of ours that is open.
    struct Case {
        const char *label;
        std::function<void()> plant;
    };
    // The order matters, as each step starts from what the one before left: the second takes the
    // folder back before opening it up, the third removes it to free the name for the link. Giving
    // a folder to user 65534 needs the right to change owners, which an ordinary account lacks on
    // Linux. A group of -1 leaves the group as it is.
    const Case cases[] = {
        {"another account's folder", [&] { ASSERT_EQ(::chown(QFile::encodeName(usual).constData(), 65534, gid_t(-1)), 0); }},
        {"ours, open to all", [&] {
             ASSERT_EQ(::chown(QFile::encodeName(usual).constData(), ::geteuid(), gid_t(-1)), 0);
             ASSERT_EQ(::chmod(QFile::encodeName(usual).constData(), 0777), 0);
         }},
        {"a link", [&] {
             ASSERT_TRUE(QDir(usual).removeRecursively());
             ASSERT_TRUE(QDir().mkpath(tmp + QStringLiteral("/elders")));
             // The target is ours and has mode 0700, so it would pass by itself; only the link can
             // be the reason to refuse the name.
             ASSERT_EQ(::chmod(QFile::encodeName(tmp + QStringLiteral("/elders")).constData(), 0700), 0);
             ASSERT_TRUE(QFile::link(tmp + QStringLiteral("/elders"), usual));
         }},
    };
    QString fallback;
    for (const Case &c : cases) {
        c.plant();
        const QString folder = plonix::os::PrivateTempDirectory();
        EXPECT_NE(folder, usual) << c.label;
        EXPECT_TRUE(folder.startsWith(usual + u'-')) << c.label << ": " << folder.toStdString();
        EXPECT_TRUE(isOurs(folder)) << c.label;
        // The first case settles the folder that the later cases must get again, so a new folder
        // at every call fails the test.
        if (fallback.isEmpty())
            fallback = folder;
        EXPECT_EQ(folder, fallback) << c.label << ": one for the process";
    }
    // An empty saved value counts as unset, because qputenv would leave TMPDIR defined but empty.
    if (saved.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", saved);
}

TEST(SystemInfo, UserTempAndSpecialFolders)
{
    const passwd *entry = ::getpwuid(::geteuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(plonix::os::UserName(), QString::fromLocal8Bit(entry->pw_name));

    TempDataDirectory dir;
    const QByteArray saved = qgetenv("TMPDIR");
    ASSERT_TRUE(QDir().mkpath(dir.Root() + QStringLiteral("/tmp")));
    // The trailing slash is there to be dropped: a value ending in /tmp/ must come back ending in
    // /tmp.
    qputenv("TMPDIR", QFile::encodeName(dir.Root() + QStringLiteral("/tmp/")));
    EXPECT_EQ(plonix::os::TempDirectory(), dir.Root() + QStringLiteral("/tmp"));
    if (saved.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", saved);

    EXPECT_EQ(plonix::os::SpecialFolderPath(plonix::os::SpecialFolder::Home), QDir::homePath());
    // Where fonts are kept differs between systems, so only the form of the path is checked.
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
    // Canonical paths are compared, so a link or another spelling of the program's folder is still
    // recognised as that folder.
    EXPECT_NE(QDir(testRun).canonicalPath(), QDir(QCoreApplication::applicationDirPath()).canonicalPath());
    EXPECT_TRUE(QFileInfo(testRun).isDir());
    const QByteArray saved = qgetenv("PLONIX_LOG_DIR");
    qunsetenv("PLONIX_LOG_DIR");
    EXPECT_EQ(plonix::os::ProgramLogDirectory(), plonix::os::ProgramDirectory());
    qputenv("PLONIX_LOG_DIR", saved);
    // Together with the check above this shows that the variable is read at each call and not
    // remembered from the first.
    EXPECT_EQ(plonix::os::ProgramLogDirectory(), testRun);
}

TEST(WindowsServices, AreReportedAsNotAvailable)
{
    // Both start with a value that a reset to false or to an empty text would visibly change.
    bool running = true;
    QString value = QStringLiteral("unchanged");
    // The list makes all four calls before the first check, so the two variables are examined
    // after every call that was given a pointer to them.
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
