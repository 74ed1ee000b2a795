/*
 * Checks how a user's rights are found, read, written and erased in an INI file, and how they then
 * steer a menu and a tree of tick boxes. The file tests share a fixture that fills a user table
 * and writes a rights file, so each starts from the same sections and may change them freely. The
 * number passed to ReadWriteRightsFile selects the action: 1 reads into the list, 2 writes the
 * list, 3 erases the section. The menu and tree tests need no files and work on the small
 * catalogue built below.
 */
#include "core/user_rights.h"

#include "core/settings_file.h"
#include "core/tests/code_tables_support.h"
#include "platform/ini/ini_file.h"

#include <QFile>

namespace {

// LEEG is a section without keys. It must stay in the text, because an empty section and an absent
// one lead to different results: no rights against those of EVERYONE.
const char kRightsText[] =
    "[JAN]\r\nORDERS=W\r\nRELATIES=R\r\n"
    "[VERKOOP]\r\nORDERS=R\r\nFACTUREN=W\r\n"
    "[EVERYONE]\r\nINFO=R\r\n"
    "[LEEG]\r\n";

class UserRightsTest : public core_test::CodeTablesTest {
protected:
    void SetUp() override {
        CodeTablesTest::SetUp();
        // The rights path is built from this program-wide name, so it must be set before a test
        // asks for a path. TearDown clears it again, so that it does not leak into other tests.
        SetProgramBaseName(QStringLiteral("PlonixKweker"));
        MakeTable(QStringLiteral("GBRCHT"));
        // PIET has no section of his own in the rights text; the second field leads him to
        // VERKOOP. JAN has that field empty and relies on his own section.
        AddRecord(QStringLiteral("GBRCHT"), {QStringLiteral("PIET"), QStringLiteral("VERKOOP"), QStringLiteral("Piet")});
        AddRecord(QStringLiteral("GBRCHT"), {QStringLiteral("JAN"), QString(), QStringLiteral("Jan")});
        // Spelled as a Windows installation may have left it.
        m_file = m_dir.WriteFile(QStringLiteral("rights/plonixkweker.urg"), QByteArray(kRightsText));
    }
    void TearDown() override {
        SetProgramBaseName(QString());
        CodeTablesTest::TearDown();
    }

    QString m_file;
};

// The desktop file is found under the spelling it has on disk. No hand-held file exists, so that
// path keeps the program's own spelling of the file name, while the existing folder still gives
// its lower-case name.
TEST_F(UserRightsTest, RightsFileIsFoundWithoutRegardToCase) {
    EXPECT_EQ(RightsFilePath(false), m_file);
    EXPECT_EQ(RightsFilePath(true), m_dir.DataDir() + QStringLiteral("rights/PlonixKweker_PDA.URG"));
}

// One login with what must come back: the return value, the user name as the function hands it on,
// and the rights in file order. The first member becomes the suffix of the test name, so it must
// be unique and hold letters, digits or underscores.
struct LoadCase {
    const char *name;
    const char *login;
    bool loaded;
    const char *userName;
    QStringList rights;
};

class LoadUserRightsTest : public UserRightsTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadUserRightsTest, LoadsTheSectionTheUserFollows) {
    const LoadCase &c = GetParam();
    TStrList rights;
    QString userName;
    EXPECT_EQ(LoadUserRightsFor(QString::fromUtf8(c.login), userName, rights, m_file), c.loaded);
    EXPECT_EQ(userName, QString::fromUtf8(c.userName));
    EXPECT_EQ(rights.ToStringList(), c.rights);
    // A failed load shows exactly one message, with the name that was handed back; a successful
    // load shows none.
    const QStringList expectedMessages =
        c.loaded ? QStringList()
                 : QStringList{QStringLiteral("Geen Rechten Gedefinieerd voor Gebruiker ") + QString::fromUtf8(c.userName)};
    EXPECT_EQ(m_ui->MessageTexts(), expectedMessages);
    EXPECT_TRUE(m_tableMessages.isEmpty()) << m_tableMessages.join(QLatin1Char('\n')).toStdString();
}

// The cases follow the search order: own section, then the group from the user table, then
// EVERYONE. "klaas" is in neither the file nor the table and so ends at INFO=R, while "piet" gets
// the two lines of VERKOOP.
INSTANTIATE_TEST_SUITE_P(
    Users, LoadUserRightsTest,
    ::testing::Values(
        LoadCase{"OwnSection", "jan", true, "jan", {QStringLiteral("ORDERS=W"), QStringLiteral("RELATIES=R")}},
        LoadCase{"GroupFromUserTable", "piet", true, "piet", {QStringLiteral("ORDERS=R"), QStringLiteral("FACTUREN=W")}},
        LoadCase{"NoSectionNoGroupGetsEveryone", "klaas", true, "klaas", {QStringLiteral("INFO=R")}},
        LoadCase{"BlankLoginIsEveryone", "  ", true, "EVERYONE", {QStringLiteral("INFO=R")}},
        // Rights taken away stay taken away: no fall-back on EVERYONE.
        LoadCase{"EmptiedUserHasNoRights", "leeg", false, "leeg", {}}),
    [](const ::testing::TestParamInfo<LoadCase> &caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(UserRightsTest, MissingRightsFileGivesNoRights) {
    TStrList rights;
    QString userName;
    // The hand-held path names a file the fixture does not write. The outcome is the same as for
    // an emptied section: false and one message, not a separate message about the file.
    EXPECT_FALSE(LoadUserRightsFor(QStringLiteral("jan"), userName, rights, RightsFilePath(true)));
    EXPECT_EQ(m_ui->MessageTexts(), QStringList{QStringLiteral("Geen Rechten Gedefinieerd voor Gebruiker jan")});
    EXPECT_EQ(m_ui->Shown().at(0).colour, std::optional<TColor>());
}

// Of six lines two survive. Dropped are a name without a value, a blank name, a line without an
// equals sign, and LANG, whose value starts with eight spaces so that the X falls outside the part
// that is judged.
TEST_F(UserRightsTest, WriteKeepsOnlyGivenRights) {
    TStrList rights(QStringList{QStringLiteral("ORDERS=W"), QStringLiteral("LEEGWAARDE="), QStringLiteral(" =W"),
                                QStringLiteral("ZONDERTEKEN"), QStringLiteral("LANG=        X"),
                                QStringLiteral("LANGER=R  extra tekst")});
    // Written with spaces around a lower-case name and read back as NIEUW, so the section name
    // must be trimmed and its case must not matter.
    ASSERT_TRUE(ReadWriteRightsFile(QStringLiteral("  nieuw "), rights, 2, m_file));
    TStrList read;
    ASSERT_TRUE(ReadWriteRightsFile(QStringLiteral("NIEUW"), read, 1, m_file));
    // The value is judged on its first 8 characters and written whole.
    EXPECT_EQ(read.ToStringList(), (QStringList{QStringLiteral("ORDERS=W"), QStringLiteral("LANGER=R  extra tekst")}));
    // Other sections stay.
    EXPECT_EQ(plonix::ini::ReadIniString(m_file, QStringLiteral("JAN"), QStringLiteral("ORDERS"), QString()),
              QStringLiteral("W"));
}

// Taking the last right away differs from erasing the section. After the write JAN still has a
// section, so he reads nothing; after the erase he has none and reads INFO=R from EVERYONE.
TEST_F(UserRightsTest, EmptiedSectionIsKeptAndErasedSectionFallsBack) {
    TStrList none(QStringList{QStringLiteral("ORDERS=")});
    ASSERT_TRUE(ReadWriteRightsFile(QStringLiteral("JAN"), none, 2, m_file));
    TStrList read;
    ReadWriteRightsFile(QStringLiteral("JAN"), read, 1, m_file);
    EXPECT_TRUE(read.IsEmpty());
    plonix::ini::IniFile ini(m_file);
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("JAN")));

    TStrList list(QStringList{QStringLiteral("X=W")});
    // Erasing also empties the list passed in, so a caller cannot go on showing rights that are
    // gone.
    ASSERT_TRUE(ReadWriteRightsFile(QStringLiteral("JAN"), list, 3, m_file));
    EXPECT_TRUE(list.IsEmpty());
    ReadWriteRightsFile(QStringLiteral("JAN"), read, 1, m_file);
    EXPECT_EQ(read.ToStringList(), QStringList{QStringLiteral("INFO=R")});
}

TEST_F(UserRightsTest, FirstWriteCreatesTheRightsFolder) {
    // With the folder gone there is no existing spelling to follow, so the new one is made in
    // capitals, as the paths below expect.
    QDir(m_dir.FilePath(QStringLiteral("rights"))).removeRecursively();
    TStrList rights(QStringList{QStringLiteral("ORDERS=R")});
    ASSERT_TRUE(ReadWriteRightsFile(QStringLiteral("JAN"), rights, 2, RightsFilePath(true)));
    EXPECT_TRUE(QFile::exists(m_dir.DataDir() + QStringLiteral("RIGHTS/PlonixKweker_PDA.URG")));
    // Through the program's own file: the desktop one, not the hand-held.
    ASSERT_TRUE(RightsFileForUser(QStringLiteral("JAN"), rights, 2));
    EXPECT_TRUE(QFile::exists(m_dir.DataDir() + QStringLiteral("RIGHTS/PlonixKweker.URG")));
}

TEST_F(UserRightsTest, FailuresAreShown) {
    // A folder standing where the file should be makes opening fail on any platform, without
    // changing permissions.
    const QString folderInPlace = m_dir.DataDir() + QStringLiteral("RIGHTS/MAP.URG");
    ASSERT_TRUE(QDir().mkpath(folderInPlace + QStringLiteral("/x")));
    TStrList rights(QStringList{QStringLiteral("ORDERS=R")});
    EXPECT_FALSE(ReadWriteRightsFile(QStringLiteral("JAN"), rights, 1, folderInPlace));
    // The list held a right before the call. It must come back empty, or a failed read would look
    // like a granted right.
    EXPECT_TRUE(rights.IsEmpty());
    EXPECT_EQ(m_ui->MessageTexts(),
              QStringList{QStringLiteral("Het bestand ") + folderInPlace + QStringLiteral(" kan Niet Geopend worden")});
}

// Names and letters match without regard to case. R allows use but not change; an empty value and
// a missing name both give no access.
TEST_F(UserRightsTest, AccessLetters) {
    const TStrList rights(QStringList{QStringLiteral("A=W"), QStringLiteral("B=r"), QStringLiteral("C=")});
    EXPECT_TRUE(MayChange(rights, QStringLiteral("a")));
    EXPECT_TRUE(MayUse(rights, QStringLiteral("B")));
    EXPECT_FALSE(MayChange(rights, QStringLiteral("B")));
    EXPECT_FALSE(MayUse(rights, QStringLiteral("C")));
    EXPECT_FALSE(MayUse(rights, QStringLiteral("D")));
}

// Built from the inside out, because a parent takes copies of its children: a later change to
// nieuw would not reach orders.
std::vector<TRightsMenuItem> Catalogue() {
    // Bestand (Orders (Nieuw), Relaties), Verborgen (hidden), Info
    TRightsMenuItem nieuw{QStringLiteral("NIEUW"), QStringLiteral("Nieuw"), true, true, {}};
    TRightsMenuItem orders{QStringLiteral("ORDERS"), QStringLiteral("Orders"), true, true, {nieuw}};
    TRightsMenuItem relaties{QStringLiteral("RELATIES"), QStringLiteral("Relaties"), true, true, {}};
    TRightsMenuItem bestand{QStringLiteral("BESTAND"), QStringLiteral("Bestand"), true, true, {orders, relaties}};
    TRightsMenuItem hidden{QStringLiteral("VERBORGEN"), QStringLiteral("Verborgen"), false, true, {}};
    TRightsMenuItem info{QStringLiteral("INFO"), QStringLiteral("Info"), true, true, {}};
    return {bestand, hidden, info};
}

TEST(RightsMenuTest, EntriesWithoutRightsAreDisabled) {
    std::vector<TRightsMenuItem> menu = Catalogue();
    // ORDERS has an empty value, while NIEUW and INFO are not listed at all; both forms disable
    // the entry.
    ApplyRightsToMenu(TStrList(QStringList{QStringLiteral("BESTAND=R"), QStringLiteral("ORDERS=")}), menu);
    EXPECT_TRUE(menu[0].enabled);
    EXPECT_FALSE(menu[0].children[0].enabled);
    EXPECT_FALSE(menu[0].children[0].children[0].enabled);
    EXPECT_FALSE(menu[2].enabled);
}

// The second Build must replace the entries of the first, or the count would be 11 instead of 6.
// Levels start at 0, so NIEUW below ORDERS below BESTAND has level 2.
TEST(RightsTreeTest, HiddenEntriesOnlyWhenAsked) {
    TRightsTree tree;
    tree.Build(Catalogue(), false);
    EXPECT_EQ(tree.Count(), 5);
    tree.Build(Catalogue(), true);
    EXPECT_EQ(tree.Count(), 6);
    EXPECT_EQ(tree.Entries()[2].level, 2);
}

// BESTAND is not in the list, so the rights given below it do not count, even ORDERS=W. INFO
// stands at the top level and keeps its own.
TEST(RightsTreeTest, ChildrenOfAnEntryWithoutRightsCountAsNone) {
    TRightsTree tree;
    tree.Build(Catalogue(), false);  // BESTAND, ORDERS, NIEUW, RELATIES, INFO
    tree.ShowRights(TStrList(QStringList{QStringLiteral("ORDERS=W"), QStringLiteral("NIEUW=W"),
                                         QStringLiteral("RELATIES=R"), QStringLiteral("INFO=R")}));
    EXPECT_FALSE(tree.Entries()[1].readEnabled);
    EXPECT_EQ(tree.CollectRights().ToStringList(),
              (QStringList{QStringLiteral("BESTAND="), QStringLiteral("ORDERS="), QStringLiteral("NIEUW="),
                           QStringLiteral("RELATIES="), QStringLiteral("INFO=R")}));
    // Giving the parent read access enables the children's read boxes only.
    tree.ReadBoxClicked(0, true);
    // The ticks under BESTAND were kept while their boxes were disabled and count again now.
    // ORDERS and NIEUW come back as R, not W, because their parent has read access only.
    EXPECT_EQ(tree.CollectRights().ToStringList(),
              (QStringList{QStringLiteral("BESTAND=R"), QStringLiteral("ORDERS=R"), QStringLiteral("NIEUW=R"),
                           QStringLiteral("RELATIES=R"), QStringLiteral("INFO=R")}));
}

TEST(RightsTreeTest, WriteTicksReadAndClearingReadClearsWrite) {
    TRightsTree tree;
    tree.Build(Catalogue(), false);
    tree.ShowRights(TStrList());
    // Entry 4 is INFO, as the hidden entry is left out of this tree.
    tree.WriteBoxClicked(4, true);
    EXPECT_TRUE(tree.Entries()[4].readTicked);
    // Write access is given from the top down, so that a parent has it before its child is ticked.
    tree.WriteBoxClicked(0, true);
    tree.WriteBoxClicked(1, true);
    tree.WriteBoxClicked(2, true);
    EXPECT_EQ(tree.CollectRights().Values(QStringLiteral("NIEUW")), QStringLiteral("W"));
    // Clearing the read box of ORDERS clears its write box and takes the
    // write right of NIEUW below it away too.
    tree.ReadBoxClicked(1, false);
    EXPECT_FALSE(tree.Entries()[1].writeTicked);
    EXPECT_FALSE(tree.Entries()[2].writeEnabled);
    EXPECT_FALSE(tree.Entries()[2].readEnabled);
    EXPECT_EQ(tree.CollectRights().ToStringList(),
              (QStringList{QStringLiteral("BESTAND=W"), QStringLiteral("ORDERS="), QStringLiteral("NIEUW="),
                           QStringLiteral("RELATIES="), QStringLiteral("INFO=W")}));
    tree.TickAll(true);
    EXPECT_EQ(tree.CollectRights().Values(QStringLiteral("NIEUW")), QStringLiteral("W"));
    tree.TickAll(false);
    EXPECT_EQ(tree.CollectRights().Values(QStringLiteral("BESTAND")), QString());
}

}  // namespace
