#include "platform/os/paths.h"

#include "testing/data_directory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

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

// The same answers from the listings of a scope, asked twice: the second
// time from listings made the first time.
TEST_P(ResolvePathCases, TheSameInsideAFolderListingScope)
{
    const ResolveCase &c = GetParam();
    const QString expected = QString::fromUtf8(c.expected).isEmpty()
        ? m_base
        : m_base + QLatin1Char('/') + QString::fromUtf8(c.expected);
    const plonix::os::FolderListingScope scope;
    EXPECT_EQ(ResolvePath(m_base, QString::fromUtf8(c.asked)), expected);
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

// A folder of a pass: "VERWERKT" with files of all spellings.
class FolderListingScopeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        m_folder = m_dir.DataDir() + QStringLiteral("VERWERKT");
        for (int i = 0; i < 50; ++i)
            m_dir.WriteFile(QStringLiteral("VERWERKT/Oud%1.EDI").arg(i), "x");
    }
    static int Listings() { return plonix::os::FolderListingInternal::ListingsMade(); }
    QString Resolve(const char *name) const { return ResolvePath(m_dir.DataDir(), QString::fromUtf8(name)); }
    // Moves a file the way a pass does, and tells the scope.
    bool Rename(const QString &from, const QString &to) const
    {
        plonix::os::NoteFileMoving(from, to);
        if (!QFile::rename(from, to))
            return false;
        plonix::os::NoteFileRemoved(from);
        plonix::os::NoteFileAdded(to);
        return true;
    }

    TempDataDirectory m_dir;
    QString m_folder;
};

TEST_F(FolderListingScopeTest, ManyNewNamesInOneFolderCostOneListing)
{
    const int before = Listings();
    {
        const plonix::os::FolderListingScope scope;
        for (int i = 0; i < 200; ++i) {
            const QString name = QStringLiteral("verwerkt/nieuw%1.edi").arg(i);
            ASSERT_EQ(ResolvePath(m_dir.DataDir(), name), m_folder + QStringLiteral("/nieuw%1.edi").arg(i));
        }
        EXPECT_EQ(Resolve("verwerkt/oud7.edi"), m_folder + QStringLiteral("/Oud7.EDI"));
        // A scope inside shares the listings.
        const plonix::os::FolderListingScope inner;
        EXPECT_EQ(Resolve("Verwerkt/OUD8.edi"), m_folder + QStringLiteral("/Oud8.EDI"));
    }
    // The data directory (for "verwerkt") and the folder itself.
    EXPECT_EQ(Listings() - before, 2);
    // Outside a scope every look-up lists again.
    Resolve("verwerkt/nieuw.edi");
    Resolve("verwerkt/nieuw.edi");
    EXPECT_EQ(Listings() - before, 6);
}

TEST_F(FolderListingScopeTest, ThePasssOwnMovesKeepTheListingRightWithoutListingAgain)
{
    const QString work = m_dir.DataDir() + QStringLiteral("werk");
    ASSERT_TRUE(QDir().mkpath(work));
    m_dir.WriteFile(QStringLiteral("werk/Nieuw.Edi"), "nieuw");
    m_dir.WriteFile(QStringLiteral("werk/ander.edi"), "ander");
    const plonix::os::FolderListingScope scope;
    EXPECT_EQ(Resolve("verwerkt/NIEUW.EDI"), m_folder + QStringLiteral("/NIEUW.EDI"));
    const int before = Listings();

    ASSERT_TRUE(Rename(work + QStringLiteral("/Nieuw.Edi"), m_folder + QStringLiteral("/Nieuw.Edi")));
    EXPECT_EQ(Resolve("verwerkt/NIEUW.EDI"), m_folder + QStringLiteral("/Nieuw.Edi"));
    // Taken away again: the name is free, and a second spelling that came
    // in meanwhile is found in its place.
    ASSERT_TRUE(Rename(m_folder + QStringLiteral("/Nieuw.Edi"), work + QStringLiteral("/Nieuw.Edi")));
    EXPECT_EQ(Resolve("verwerkt/NIEUW.EDI"), m_folder + QStringLiteral("/NIEUW.EDI"));
    ASSERT_TRUE(Rename(work + QStringLiteral("/ander.edi"), m_folder + QStringLiteral("/ANDER.edi")));
    ASSERT_TRUE(Rename(m_folder + QStringLiteral("/Oud3.EDI"), m_folder + QStringLiteral("/oud3.edi")));
    EXPECT_EQ(Resolve("verwerkt/ander.EDI"), m_folder + QStringLiteral("/ANDER.edi"));
    EXPECT_EQ(Resolve("verwerkt/OUD3.EDI"), m_folder + QStringLiteral("/oud3.edi"));
    EXPECT_EQ(Listings() - before, 0);
}

TEST_F(FolderListingScopeTest, AChangeByAnotherProgramIsSeenByTheFolderTime)
{
    const plonix::os::FolderListingScope scope;
    EXPECT_EQ(Resolve("verwerkt/NIEUW.EDI"), m_folder + QStringLiteral("/NIEUW.EDI"));
    const int before = Listings();
    // Another program puts the file there, unseen by the scope; the folder
    // gets a time of its own (a change within the same clock tick would
    // keep the old one).
    m_dir.WriteFile(QStringLiteral("VERWERKT/nieuw.edi"), "x");
    struct timespec times[2] = {{0, UTIME_OMIT}, {QDateTime::currentSecsSinceEpoch() - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(m_folder).constData(), times, 0), 0);
    EXPECT_EQ(Resolve("verwerkt/NIEUW.EDI"), m_folder + QStringLiteral("/nieuw.edi"));
    EXPECT_EQ(Listings() - before, 1);

    // Another program's file, then one of the pass's own moves into the
    // folder: the notes of the move do not hide the other file.
    m_dir.WriteFile(QStringLiteral("VERWERKT/Tweede.EDI"), "x");
    times[1].tv_sec -= 60;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(m_folder).constData(), times, 0), 0);
    const QString work = m_dir.DataDir() + QStringLiteral("werk");
    m_dir.WriteFile(QStringLiteral("werk/eigen.edi"), "x");
    ASSERT_TRUE(Rename(work + QStringLiteral("/eigen.edi"), m_folder + QStringLiteral("/eigen.edi")));
    EXPECT_EQ(Resolve("verwerkt/tweede.edi"), m_folder + QStringLiteral("/Tweede.EDI"));
    EXPECT_EQ(Resolve("verwerkt/EIGEN.EDI"), m_folder + QStringLiteral("/eigen.edi"));

    // A folder that went away answers nothing, and the name keeps its
    // spelling.
    ASSERT_TRUE(QDir(m_folder).removeRecursively());
    EXPECT_EQ(Resolve("verwerkt/NIEUW.EDI"), m_dir.DataDir() + QStringLiteral("verwerkt/NIEUW.EDI"));
}

// A move right after the look-up of its target's name: the folders that
// look-up found as listed are not looked at again, and the listings still
// follow the move; a folder not looked up since the last move is, so
// another program's file that came meanwhile is not hidden by the notes.
TEST_F(FolderListingScopeTest, AMoveAfterItsLookUpKeepsTheListingsRight)
{
    using plonix::os::ResolveNameInResolvedFolder;
    const QString work = m_dir.DataDir() + QStringLiteral("werk");
    m_dir.WriteFile(QStringLiteral("werk/a.edi"), "a");
    m_dir.WriteFile(QStringLiteral("werk/b.edi"), "b");
    const plonix::os::FolderListingScope scope;
    auto moveAfterLookUp = [&](const QString &from, const QString &to) {
        bool absent = false;
        EXPECT_EQ(ResolveNameInResolvedFolder(to, &absent), to);
        EXPECT_TRUE(absent);
        plonix::os::NoteFileMovingAfterLookUp(from, to);
        if (!QFile::rename(from, to))
            return false;
        plonix::os::NoteFileRemoved(from);
        plonix::os::NoteFileAdded(to);
        return true;
    };
    // The work folder listed by its look-up, the target's by the move's.
    EXPECT_EQ(ResolveNameInResolvedFolder(work + QStringLiteral("/A.EDI")), work + QStringLiteral("/a.edi"));
    const int before = Listings();
    ASSERT_TRUE(moveAfterLookUp(work + QStringLiteral("/a.edi"), m_folder + QStringLiteral("/a.edi")));
    EXPECT_EQ(ResolveNameInResolvedFolder(m_folder + QStringLiteral("/A.EDI")), m_folder + QStringLiteral("/a.edi"));
    EXPECT_EQ(Listings() - before, 1);

    // Another program's file in the work folder, which no look-up saw since
    // the last move: the next move's note looks at the folder, and the next
    // look-up lists it again and finds the file.
    m_dir.WriteFile(QStringLiteral("werk/Vreemd.EDI"), "x");
    struct timespec times[2] = {{0, UTIME_OMIT}, {QDateTime::currentSecsSinceEpoch() - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(work).constData(), times, 0), 0);
    const int beforeOther = Listings();
    ASSERT_TRUE(moveAfterLookUp(work + QStringLiteral("/b.edi"), m_folder + QStringLiteral("/b.edi")));
    bool absent = false;
    EXPECT_EQ(ResolveNameInResolvedFolder(work + QStringLiteral("/vreemd.edi"), &absent),
              work + QStringLiteral("/Vreemd.EDI"));
    EXPECT_FALSE(absent);
    for (const char *gone : {"/A.EDI", "/B.EDI"}) {
        EXPECT_EQ(ResolveNameInResolvedFolder(work + QString::fromLatin1(gone), &absent), work + QString::fromLatin1(gone));
        EXPECT_TRUE(absent) << gone;
    }
    EXPECT_EQ(ResolveNameInResolvedFolder(m_folder + QStringLiteral("/B.edi")), m_folder + QStringLiteral("/b.edi"));
    EXPECT_EQ(Listings() - beforeOther, 1);
}

// Another program puts a new folder in the place of a listed one between
// the check before one of the pass's moves and the move itself: the move
// goes into the new folder, the notes after it reach the folder that was
// listed, and the next look-up sees by the path that it names another one
// and lists that.
TEST_F(FolderListingScopeTest, AFolderPutInThePlaceOfAListedOneDuringAMoveIsListedAnew)
{
    const QString work = m_dir.DataDir() + QStringLiteral("werk");
    m_dir.WriteFile(QStringLiteral("werk/eigen.edi"), "x");
    const plonix::os::FolderListingScope scope;
    EXPECT_EQ(Resolve("verwerkt/EIGEN.EDI"), m_folder + QStringLiteral("/EIGEN.EDI"));
    const QString from = work + QStringLiteral("/eigen.edi");
    const QString to = m_folder + QStringLiteral("/eigen.edi");
    plonix::os::NoteFileMoving(from, to);
    ASSERT_TRUE(QDir().rename(m_folder, m_dir.DataDir() + QStringLiteral("OUD")));
    m_dir.WriteFile(QStringLiteral("VERWERKT/Ander.EDI"), "x");
    ASSERT_TRUE(QFile::rename(from, to));
    plonix::os::NoteFileRemoved(from);
    plonix::os::NoteFileAdded(to);
    const int before = Listings();
    EXPECT_EQ(Resolve("verwerkt/ANDER.edi"), m_folder + QStringLiteral("/Ander.EDI"));
    EXPECT_EQ(Resolve("verwerkt/EIGEN.EDI"), to);
    EXPECT_EQ(Resolve("verwerkt/oud7.edi"), m_folder + QStringLiteral("/oud7.edi"));
    // The new folder, and the data directory, which changed too.
    EXPECT_EQ(Listings() - before, 2);
}

// A name in a folder spelled as it is on disk, from the folder's listing:
// the same answers as ResolvePath, and whether the listing holds the name.
TEST_F(FolderListingScopeTest, ANameInAResolvedFolderIsAnsweredFromTheListing)
{
    using plonix::os::ResolveNameInResolvedFolder;
    struct Case {
        const char *name;
        const char *expected;
        bool absent;
    };
    const Case cases[] = {
        {"Oud7.EDI", "Oud7.EDI", false},
        {"oud7.edi", "Oud7.EDI", false},
        {"Nieuw.edi", "Nieuw.edi", true},
    };
    const plonix::os::FolderListingScope scope;
    for (const Case &c : cases) {
        const QString asked = m_folder + QLatin1Char('/') + QString::fromUtf8(c.name);
        bool absent = !c.absent;
        EXPECT_EQ(ResolveNameInResolvedFolder(asked, &absent), m_folder + QLatin1Char('/') + QString::fromUtf8(c.expected))
            << c.name;
        EXPECT_EQ(absent, c.absent) << c.name;
        EXPECT_EQ(ResolveNameInResolvedFolder(asked), ResolvePath(asked)) << c.name;
    }

    // Another program's file is seen by the folder's time.
    m_dir.WriteFile(QStringLiteral("VERWERKT/NIEUW.EDI"), "x");
    struct timespec times[2] = {{0, UTIME_OMIT}, {QDateTime::currentSecsSinceEpoch() - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(m_folder).constData(), times, 0), 0);
    bool absent = true;
    EXPECT_EQ(ResolveNameInResolvedFolder(m_folder + QStringLiteral("/Nieuw.edi"), &absent),
              m_folder + QStringLiteral("/NIEUW.EDI"));
    EXPECT_FALSE(absent);

    // A path that is not clean, or one of a folder in another spelling, goes
    // the whole way and is never called absent.
    const QString unclean = m_dir.DataDir() + QStringLiteral("x/../verwerkt/OUD8.edi");
    absent = true;
    EXPECT_EQ(ResolveNameInResolvedFolder(unclean, &absent), m_folder + QStringLiteral("/Oud8.EDI"));
    EXPECT_FALSE(absent);
}

// Whether the look that answered found the path as spelled: only then is
// the caller spared a look of its own.
TEST(ResolvePathFound, TrueOnlyForAPathThatIsThereAsSpelled)
{
    TempDataDirectory dir;
    const QString real = dir.WriteFile(QStringLiteral("Sub/File.Txt"), "x");
    struct Case {
        const char *asked;
        const char *expected;
        bool found;
    };
    const Case cases[] = {
        {"Sub/File.Txt", "Sub/File.Txt", true},
        {"sub/FILE.TXT", "Sub/File.Txt", false},
        {"Sub/Nieuw.txt", "Sub/Nieuw.txt", false},
        {"Sub", "Sub", true},
    };
    for (const bool inScope : {false, true}) {
        std::optional<plonix::os::FolderListingScope> scope;
        if (inScope)
            scope.emplace();
        for (const Case &c : cases) {
            bool found = !c.found;
            EXPECT_EQ(ResolvePath(dir.DataDir(), QString::fromUtf8(c.asked), &found),
                      dir.DataDir() + QString::fromUtf8(c.expected))
                << c.asked;
            EXPECT_EQ(found, c.found) << c.asked << (inScope ? " in a scope" : "");
        }
    }
    EXPECT_EQ(real, dir.DataDir() + QStringLiteral("Sub/File.Txt"));
}

TEST(ResolveNameInResolvedFolder, OutsideAScopeItIsResolvePath)
{
    TempDataDirectory dir;
    const QString real = dir.WriteFile(QStringLiteral("Sub/File.Txt"), "x");
    bool absent = true;
    EXPECT_EQ(plonix::os::ResolveNameInResolvedFolder(dir.DataDir() + QStringLiteral("Sub/FILE.TXT"), &absent), real);
    EXPECT_FALSE(absent);
    EXPECT_EQ(plonix::os::ResolveNameInResolvedFolder(dir.DataDir() + QStringLiteral("sub/new.txt"), &absent),
              dir.DataDir() + QStringLiteral("Sub/new.txt"));
    EXPECT_FALSE(absent);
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
