#include "platform/os/paths.h"

#include "testing/data_directory.h"

#include <QDir>

#include <gtest/gtest.h>

using plonix::os::LinuxPathFromSetting;
using plonix::os::ResolvePath;
using plonix::os::WindowsPathError;
using plonix::testing::TempDataDirectory;

namespace {

struct ResolveCase {
    const char *name;
    const char *asked;     // relative to the base folder
    const char *expected;  // relative to the base folder
};

class ResolvePathCases : public ::testing::TestWithParam<ResolveCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        m_base = m_dir.DataDir().chopped(1);
        ASSERT_TRUE(QDir(m_base).mkpath(QStringLiteral("Edi/Data/In/Verwerkt")));
        ASSERT_TRUE(QDir(m_base).mkpath(QStringLiteral("Edi/Data/Uit")));
        ASSERT_TRUE(QDir(m_base).mkpath(QStringLiteral("Twice/Log")));
        ASSERT_TRUE(QDir(m_base).mkpath(QStringLiteral("Twice/LOG")));
        m_dir.WriteFile(QStringLiteral("dbfs.dbf"), "x");
        m_dir.WriteFile(QStringLiteral("Kopi\u00EBren.txt"), "x");
    }

    TempDataDirectory m_dir;
    QString m_base;
};

TEST_P(ResolvePathCases, FindsWhatExistsIgnoringCaseAndKeepsTheRest)
{
    const ResolveCase &c = GetParam();
    const QString expected = QString::fromUtf8(c.expected).isEmpty()
        ? m_base
        : m_base + QLatin1Char('/') + QString::fromUtf8(c.expected);
    EXPECT_EQ(ResolvePath(m_base, QString::fromUtf8(c.asked)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolvePathCases,
    ::testing::Values(
        ResolveCase{"EveryComponentInOtherCase", "edi/DATA/in/verwerkt", "Edi/Data/In/Verwerkt"},
        ResolveCase{"BackslashesAndTrailingSeparator", "EDI\\Data\\In\\VERWERKT\\", "Edi/Data/In/Verwerkt/"},
        ResolveCase{"FileInOtherCase", "DBFS.DBF", "dbfs.dbf"},
        ResolveCase{"AccentedNameInOtherCase", "KOPI\u00CBREN.TXT", "Kopi\u00EBren.txt"},
        ResolveCase{"NewFileKeepsItsSpelling", "EDI/DATA/UIT/Bericht.TXT", "Edi/Data/Uit/Bericht.TXT"},
        ResolveCase{"MissingFoldersKeepTheirSpelling", "edi/data/In/Ongeldig/Log/x", "Edi/Data/In/Ongeldig/Log/x"},
        ResolveCase{"DotsFolded", "Edi/./DATA/../data/In", "Edi/Data/In"},
        ResolveCase{"ExactSpellingWinsOverOthers", "twice/Log", "Twice/Log"},
        ResolveCase{"OtherwiseFirstInCodePointOrder", "twice/log", "Twice/LOG"},
        ResolveCase{"EmptyIsTheBase", "", ""}),
    [](const ::testing::TestParamInfo<ResolveCase> &param) { return std::string(param.param.name); });

TEST(ResolvePath, AbsolutePathIgnoresTheBase)
{
    TempDataDirectory dir;
    const QString real = dir.WriteFile(QStringLiteral("Sub/File.Txt"), "x");
    const QString asked = dir.DataDir().toUpper().replace(dir.Root().toUpper(), dir.Root()) + QStringLiteral("sub/FILE.TXT");
    EXPECT_EQ(ResolvePath(QStringLiteral("/elsewhere"), asked), real);
    EXPECT_EQ(ResolvePath(asked), real);
    EXPECT_EQ(ResolvePath(QStringLiteral("/")), QStringLiteral("/"));
}

TEST(ResolvePath, RelativeBaseAndNoBaseStartAtTheCurrentFolder)
{
    EXPECT_EQ(ResolvePath(QStringLiteral("abc-not-here")), QDir::currentPath() + QStringLiteral("/abc-not-here"));
    EXPECT_EQ(ResolvePath(QStringLiteral("rel"), QStringLiteral("x")), QDir::currentPath() + QStringLiteral("/rel/x"));
}

struct SettingCase {
    const char *text;
    const char *expected;  // nullptr: refused
};

class SettingPaths : public ::testing::TestWithParam<SettingCase> { };

TEST_P(SettingPaths, WindowsPathsAreRefusedOthersTurnedToSlashes)
{
    const SettingCase &c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    if (c.expected) {
        EXPECT_EQ(LinuxPathFromSetting(text), QString::fromUtf8(c.expected));
        EXPECT_FALSE(plonix::os::IsWindowsPath(text));
        return;
    }
    EXPECT_TRUE(plonix::os::IsWindowsPath(text));
    try {
        LinuxPathFromSetting(text);
        ADD_FAILURE() << "not refused: " << c.text;
    } catch (const WindowsPathError &error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Het pad '%1' is een Windows-pad; geef een Linux-pad op.").arg(text.trimmed()));
        EXPECT_EQ(error.Path(), text.trimmed());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingPaths,
                         ::testing::Values(SettingCase{"C:\\K\\Data", nullptr}, SettingCase{" c:\\", nullptr},
                                           SettingCase{"D:", nullptr}, SettingCase{"\\\\server\\share\\Data", nullptr},
                                           SettingCase{"//server/share", nullptr},
                                           SettingCase{"Edi\\Data\\In\\", "Edi/Data/In/"},
                                           SettingCase{" /srv/plonix/Bedrijf/Data/ ", "/srv/plonix/Bedrijf/Data/"},
                                           SettingCase{"\\K\\Data", "/K/Data"}, SettingCase{"", ""},
                                           SettingCase{"Data:1", "Data:1"}));

TEST(WindowsPathError, IsAStdException)
{
    try {
        LinuxPathFromSetting(QStringLiteral("C:\\K\\Data"));
        FAIL();
    } catch (const std::exception &error) {
        EXPECT_STREQ(error.what(), "Het pad 'C:\\K\\Data' is een Windows-pad; geef een Linux-pad op.");
    }
}

}  // namespace
