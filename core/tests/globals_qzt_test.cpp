/*
 * Checks how the folder names of an installation are derived from its data directory, how missing
 * folders are made on disk, and how the one shared TGlobalsQZT object comes into being. The folder
 * names are settled in the constructor, which also looks at the spelling already on disk;
 * CreateMissingFolders then works from those names. GetGlobalsQZT makes the shared object from the
 * global DataDirectory on its first successful call and keeps it until FreeGlobalsQZT, so the
 * fixture frees it and clears DataDirectory after each test. The last test reads auction mailbox
 * addresses from a settings file and needs none of that state.
 */
#include "core/globals_qzt.h"

#include "core/tables/table_list.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class GlobalsQZTTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.IsValid()); }
    void TearDown() override
    {
        // Without this the shared object of one test would carry its folders and its HandHeldMode
        // into the next.
        FreeGlobalsQZT();
        DataDirectory.clear();
    }

    plonix::testing::TempDataDirectory m_dir;
};

TEST_F(GlobalsQZTTest, FoldersOfAnInstallation)
{
    const QString root = m_dir.Root() + QStringLiteral("/");
    const TGlobalsQZT g(m_dir.DataDir());
    EXPECT_FALSE(g.HandHeldMode);
    EXPECT_FALSE(g.MessageProcessingMode);
    EXPECT_EQ(g.DataDir, m_dir.DataDir());
    // One level above the data directory; RootDir below is two levels above it, and the other
    // trees hang under RootDir.
    EXPECT_EQ(g.BaseDir, root + u"Bedrijf/"_s);
    EXPECT_EQ(g.ExcelDir, root + u"Bedrijf/Excel/"_s);
    EXPECT_EQ(g.PhotoDir, root + u"Bedrijf/Foto/"_s);
    EXPECT_EQ(g.RootDir, root);
    EXPECT_EQ(g.PlonixEdiDir, root + u"PlonixEdi/"_s);
    EXPECT_EQ(g.ZunoCommDir, root + u"ZunoComm/"_s);
    EXPECT_EQ(g.ZunoCommDataDir, root + u"ZunoComm/Data/"_s);
    EXPECT_EQ(g.EdiDir, root + u"Edi/"_s);
    EXPECT_EQ(g.EdiDataDir, root + u"Edi/Data/"_s);
    EXPECT_EQ(g.EdiInDir, root + u"Edi/Data/In/"_s);
    EXPECT_EQ(g.EdiInLogDir, root + u"Edi/Data/In/Log/"_s);
    EXPECT_EQ(g.EdiInInvalidDir, root + u"Edi/Data/In/Ongeldig/"_s);
    EXPECT_EQ(g.EdiInProcessedDir, root + u"Edi/Data/In/Verwerkt/"_s);
    EXPECT_EQ(g.EdiOutDir, root + u"Edi/Data/Uit/"_s);
    EXPECT_EQ(g.EdiOutProcessedDir, root + u"Edi/Data/Uit/Verwerkt/"_s);
    EXPECT_EQ(g.ImportDir, root + u"Import/"_s);
    EXPECT_EQ(g.ExportDir, root + u"Export/"_s);
    EXPECT_EQ(g.ConversionDir, root + u"Conversie/"_s);
}

TEST_F(GlobalsQZTTest, DataDirectoryWithoutSeparatorAndDirectlyUnderTheRoot)
{
    // The separator missing at the end is added, so the result equals DataDir() of the temporary
    // directory, which ends in one.
    const TGlobalsQZT g(m_dir.Root() + QStringLiteral("/Bedrijf/Data"));
    EXPECT_EQ(g.DataDir, m_dir.DataDir());
    // The parent of "/" is "/".
    const TGlobalsQZT top(QStringLiteral("/Data/"));
    // From "/Data/" one step up gives "/" for BaseDir, and the next step stays there for RootDir.
    // EdiInDir must then start with a single slash, not two.
    EXPECT_EQ(top.BaseDir, u"/"_s);
    EXPECT_EQ(top.RootDir, u"/"_s);
    EXPECT_EQ(top.EdiInDir, u"/Edi/Data/In/"_s);
}

TEST_F(GlobalsQZTTest, FolderTreeIsCreatedWhereMissingAndExistingSpellingsAreKept)
{
    // A tree copied from another system, partly in capitals.
    ASSERT_TRUE(QDir().mkpath(m_dir.Root() + QStringLiteral("/EDI/DATA/IN/VERWERKT")));
    const TGlobalsQZT g(m_dir.DataDir());
    // Checked before any folder is made: the constructor itself has already taken over the
    // capitals found on disk.
    EXPECT_EQ(g.EdiInProcessedDir, m_dir.Root() + u"/EDI/DATA/IN/VERWERKT/"_s);
    QString error;
    ASSERT_TRUE(g.CreateMissingFolders(&error)) << error.toStdString();
    // Levels that exist keep their capitals and only the missing ends get the default spelling, as
    // in "/EDI/DATA/IN/Ongeldig".
    for (const char *folder : {"/EDI/DATA/IN/VERWERKT", "/EDI/DATA/IN/Ongeldig", "/EDI/DATA/IN/Log",
                               "/EDI/DATA/Uit/Verwerkt"})
        EXPECT_TRUE(QFileInfo(m_dir.Root() + QString::fromUtf8(folder)).isDir()) << folder;
    // No second tree "Edi" may appear beside "EDI". This can only hold on a file system that
    // distinguishes case.
    EXPECT_FALSE(QFileInfo::exists(m_dir.Root() + u"/Edi"_s));
    // Made again: nothing changes, and it still succeeds.
    EXPECT_TRUE(g.CreateMissingFolders());
}

TEST_F(GlobalsQZTTest, FreshTreeInTheSpellingOfTheSystem)
{
    const TGlobalsQZT g(m_dir.DataDir());
    ASSERT_TRUE(g.CreateMissingFolders());
    for (const QString &folder : {g.EdiInProcessedDir, g.EdiInInvalidDir, g.EdiInLogDir, g.EdiOutProcessedDir})
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    EXPECT_TRUE(QFileInfo(m_dir.Root() + u"/Edi/Data/In/Verwerkt"_s).isDir());
}

TEST_F(GlobalsQZTTest, FolderThatCannotBeMadeIsReported)
{
    // A file where the "Edi" folder should be.
    QFile blocker(m_dir.Root() + QStringLiteral("/Edi"));
    // Opening for writing creates the file; a directory cannot be made under a path that is a
    // plain file.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const TGlobalsQZT g(m_dir.DataDir());
    QString error;
    // The failure comes back as false plus a message in the caller's string, not as an exception.
    EXPECT_FALSE(g.CreateMissingFolders(&error));
    EXPECT_TRUE(error.startsWith(u"De map "_s)) << error.toStdString();
}

TEST_F(GlobalsQZTTest, UnknownOrWindowsDataDirectoryIsRefused)
{
    try {
        // A name of blanks counts as unknown. The try block is used because the text of the
        // exception is compared too; FAIL is reached only when nothing is thrown.
        TGlobalsQZT g(QStringLiteral("  "));
        FAIL();
    } catch (const EGlobalsError &e) {
        EXPECT_EQ(e.Message(), u"Fout: de datadirectory is onbekend tijdens de initialisatie."_s);
    }
    // A path with a drive letter and backslashes is refused with the same exception type.
    EXPECT_THROW(TGlobalsQZT(QStringLiteral("C:\\K\\Bedrijf\\Data\\")), EGlobalsError);
}

TEST_F(GlobalsQZTTest, OneObjectMadeOnFirstUseThatDoesNotFollowTheDataDirectory)
{
    DataDirectory.clear();
    EXPECT_THROW(GetGlobalsQZT(), EGlobalsError);
    // The failed attempt must leave no object behind, or later calls would return one without
    // folders.
    EXPECT_FALSE(GlobalsQZTExists());  // the next call tries again

    DataDirectory = m_dir.DataDir();
    TGlobalsQZT &first = GetGlobalsQZT();
    first.HandHeldMode = true;
    // The object exists by now, so this change of the global has no effect on it.
    DataDirectory = QStringLiteral("/elders/Data/");
    TGlobalsQZT &second = GetGlobalsQZT();
    EXPECT_EQ(&first, &second);
    // The flag set through the first reference is seen through the second, as both refer to the
    // same object.
    EXPECT_TRUE(second.HandHeldMode);
    EXPECT_EQ(second.DataDir, m_dir.DataDir());
}

TEST(AuctionMailboxTest, AddressesAreSettingsOfTheInstallationByLocationName)
{
    plonix::testing::TempDataDirectory dir;
    // WriteFile returns the path, which is handed to each lookup. The first value has blanks
    // around it, which the lookup drops.
    const QString settings = dir.WriteFile(QStringLiteral("PlonixKweker.INI"),
                                           "[VeilingMailboxen]\r\nVBA= edi@vba.example \r\nvon=edi@von.example\r\n");
    EXPECT_EQ(AuctionMailboxLocations.front(), QStringLiteral("FH Naaldwijk"));
    EXPECT_EQ(AuctionMailboxLocations[5], QStringLiteral("Veiling Rhein-Maas"));
    EXPECT_EQ(AuctionMailboxAddress(4, settings), QStringLiteral("edi@vba.example"));
    // Keys are found without regard to case.
    EXPECT_EQ(AuctionMailboxAddress(6, settings), QStringLiteral("edi@von.example"));
    // A location without a key in the file gives an empty string, and so do the numbers 7 and -1;
    // none of them raises an error.
    EXPECT_EQ(AuctionMailboxAddress(0, settings), QString());
    EXPECT_EQ(AuctionMailboxAddress(7, settings), QString());
    EXPECT_EQ(AuctionMailboxAddress(-1, settings), QString());
}

}  // namespace
