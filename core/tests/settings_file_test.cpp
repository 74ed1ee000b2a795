/*
 * Checks how ReadWriteSettings moves settings between an INI file and the program, with mode 1
 * reading and mode 2 writing. Window placement and data version travel in m_settings, while fonts,
 * company, location, supplier code, station and data directory travel in process-wide globals, so
 * the fixture sets those up before a test and the tests prepare them before the call. Messages end
 * up in a scripted interaction, where the tests read them back. KeepWindowOnScreen is checked
 * apart from the file, with a table of placements, and SettingsFilePath with and without the
 * terminal server argument.
 */
#include "core/settings_file.h"

#include "core/command_line.h"
#include "core/globals.h"
#include "core/scripted_interaction.h"
#include "core/tables/table_list.h"
#include "platform/ini/ini_file.h"
#include "platform/os/paths.h"
#include "platform/os/system_info.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.IsValid());
        // Comes before the assignments below, so that those have the last word on the globals they
        // set.
        UnitGlobsInitialization();
        CurrentLocationCode.clear();
        // A recognisable value, so that a test can tell a code that was kept from one that was
        // cleared.
        SupplierEdiId = QStringLiteral("WQK");
        DataDirectory.clear();
        // Marks the folder as a data directory. The single byte is no real table: these tests need
        // the dictionary file to be present, not readable.
        m_dir.WriteFile(QStringLiteral("dbfs.dbf"), QByteArray("x"));
        // The path is composed but no file is made here; the missing-file test depends on that.
        m_ini = m_dir.Root() + QStringLiteral("/PlonixKweker.INI");
    }
    // Undoes the process-wide changes that tests in this fixture make. The program base name is
    // not among them, so the test that sets it also resets it.
    void TearDown() override {
        DataDirectory.clear();
        SetFontInstalledCheck({});
        ClearProgramArguments();
    }

    // Opening with WriteOnly truncates, so a second call replaces the text. The QFile destructor
    // closes the file, which puts the content on disk before the settings are read.
    void WriteIni(const QString &text) {
        QFile file(m_ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    QString Read(const QString &section, const QString &key) {
        return plonix::ini::ReadIniString(m_ini, section, key, QStringLiteral("<none>"));
    }
    // Reads in mode 1. The directory list and m_settings are filled in place, so what a test put
    // there beforehand shows which values the read leaves alone.
    bool ReadSettings(bool handHeld = false) {
        return ReadWriteSettings(1, handHeld, &m_directories, m_settings, m_ini);
    }

    plonix::testing::TempDataDirectory m_dir;
    TInteractionScope<TScriptedInteraction> m_ui;
    QString m_ini;
    QStringList m_directories;
    TProgramSettings m_settings;
};

TEST_F(SettingsFileTest, MissingFileGivesDefaults) {
    // State and speed bar differ from the expected result on purpose: they must change to
    // Maximised and visible, while the position and size given here must survive.
    m_settings.window = {10, 20, 640, 480, TWindowState::Normal, false};
    DataDirectory = m_dir.DataDir();
    CurrentCompanyNumber = QStringLiteral("12");
    ASSERT_TRUE(ReadSettings());
    EXPECT_EQ(DataDirectory, m_dir.DataDir());
    EXPECT_EQ(m_directories, QStringList{m_dir.DataDir()});
    EXPECT_EQ(m_settings.window.left, 10);
    EXPECT_EQ(m_settings.window.width, 640);
    EXPECT_EQ(m_settings.window.state, TWindowState::Maximised);
    EXPECT_TRUE(m_settings.window.speedBarVisible);
    ASSERT_TRUE(WindowFont.has_value());
    EXPECT_EQ(*WindowFont, (TFontDescription{QStringLiteral("MS Sans Serif"), 8, false, false}));
    EXPECT_EQ(CurrentCompanyNumber, QStringLiteral("12"));
    // The location code is held at a fixed width of five, right-aligned, so no code becomes five
    // spaces and not an empty string.
    EXPECT_EQ(CurrentLocationCode, QStringLiteral("     "));
    EXPECT_EQ(SupplierEdiId, QStringLiteral("WQK"));
    EXPECT_EQ(WorkstationNumber, 0);
    EXPECT_TRUE(m_ui->MessageTexts().isEmpty());
}

TEST_F(SettingsFileTest, ReadsEverySection) {
    // This folder holds no dictionary and is still expected in the list: the dictionary is asked
    // of the [BestDefs] directory, not of the extra ones.
    const QString other = m_dir.Root() + QStringLiteral("/Tweede/Data");
    QDir().mkpath(other);
    // The data directory appears twice, as Directory without its final slash and as B with it.
    // Both must come out as the same path, or the list would hold it double.
    WriteIni(QStringLiteral("[BestDefs]\nDirectory=%1\n"
                            "[BestDefsExtra]\nA=%2\nB=%3\n"
                            "[MainWindow]\nLeft=15\nTop=25\nWidth=700\nHeight=500\nWindow=normaal\nTaakbalk=onzichtbaar\n"
                            "[Fonts]\nMutFont=Arial,10,Vet\nZoekFont=Courier New,9,Normaal\nMemoFont=\n"
                            "[BestDirs]\nO=/srv/orders\nP=/srv/prod/\n"
                            "[Diversen]\nBedryfsnr=123456789012\nBedryfsloc=N\nLeverancierEdiIdentificatie=8712345000004\n"
                            "Station=2.6\nVersie=17.8.16.77\n")
                 .arg(m_dir.DataDir().chopped(1), other, m_dir.DataDir()));
    ASSERT_TRUE(ReadSettings());
    EXPECT_EQ(DataDirectory, m_dir.DataDir());
    // The current directory first, once.
    EXPECT_EQ(m_directories, (QStringList{m_dir.DataDir(), other + QLatin1Char('/')}));
    EXPECT_EQ(m_settings.window.left, 15);
    EXPECT_EQ(m_settings.window.top, 25);
    EXPECT_EQ(m_settings.window.width, 700);
    // The file says "normaal" in lower case, so the state words are matched without regard to
    // case.
    EXPECT_EQ(m_settings.window.state, TWindowState::Normal);
    EXPECT_FALSE(m_settings.window.speedBarVisible);
    EXPECT_EQ(*WindowFont, (TFontDescription{QStringLiteral("Arial"), 10, true, false}));
    EXPECT_EQ(SearchFont->family, QStringLiteral("Courier New"));
    // A blank memo font leaves the default.
    EXPECT_EQ(MemoFont->family, QStringLiteral("MS Sans Serif"));
    // Directory keys keep their text as written: O gains no final slash and P keeps its own.
    EXPECT_EQ(DirectoryKeys->ToStringList(),
              (QStringList{QStringLiteral("O=/srv/orders"), QStringLiteral("P=/srv/prod/")}));
    // Twelve digits are cut to the first ten.
    EXPECT_EQ(CurrentCompanyNumber, QStringLiteral("1234567890"));
    // "N" is padded on the left to five characters, giving four spaces and the letter.
    EXPECT_EQ(CurrentLocationCode, QStringLiteral("    N"));
    EXPECT_EQ(SupplierEdiId, QStringLiteral("8712345000004"));
    // A fractional station number is rounded, not cut off: 2.6 gives 3.
    EXPECT_EQ(WorkstationNumber, 3);
    EXPECT_EQ(m_settings.dataVersion, QStringLiteral("17.8.16.77"));
}

TEST_F(SettingsFileTest, DiversenEdgeValues) {
    // Three values at the edge: a code of seven letters keeps its first five, a supplier code of
    // spaces counts as absent and leaves the one from SetUp, and a station that is no number gives
    // 0.
    WriteIni(QStringLiteral("[Diversen]\nBedryfsloc=ABCDEFG\nLeverancierEdiIdentificatie=   \nStation=abc\n"));
    ASSERT_TRUE(ReadSettings());
    EXPECT_EQ(CurrentLocationCode, QStringLiteral("ABCDE"));
    EXPECT_EQ(SupplierEdiId, QStringLiteral("WQK"));
    EXPECT_EQ(WorkstationNumber, 0);
}

TEST_F(SettingsFileTest, DataDirectoryWithoutDictionaryFallsBackToProgramFolder) {
    // The folder exists but has no dictionary in it, and that is enough for it to be passed over.
    const QString empty = m_dir.Root() + QStringLiteral("/Leeg/");
    QDir().mkpath(empty);
    WriteIni(QStringLiteral("[BestDefs]\nDirectory=%1\n").arg(empty));
    ASSERT_TRUE(ReadSettings());
    const QString programFolder = plonix::os::ProgramDirectory() + QLatin1Char('/');
    // The outcome depends on where the test program stands, so the expectation is worked out here:
    // the program folder itself if it holds the dictionary, otherwise its Data folder. No message
    // goes with this fallback.
    const bool programHoldsDictionary = QFile::exists(programFolder + QStringLiteral("DBFS.DBF"));
    EXPECT_EQ(DataDirectory, programHoldsDictionary ? programFolder : programFolder + QStringLiteral("Data/"));
    EXPECT_TRUE(m_ui->MessageTexts().isEmpty());
}

TEST_F(SettingsFileTest, WindowsPathsAreReportedNotMangled) {
    // A usable directory is current beforehand. With no Directory key it would stay, as in the
    // missing-file test; a Windows path counts as given, so the fallback replaces it.
    DataDirectory = m_dir.DataDir();
    WriteIni(QStringLiteral("[BestDefs]\nDirectory=C:\\Kweker\\Data\\\n"
                            "[BestDefsExtra]\nA=D:\\Ander\\Data\nB=%1\n"
                            "[BestDirs]\nO=\\\\server\\share\\orders\n")
                 .arg(m_dir.DataDir()));
    ASSERT_TRUE(ReadSettings());
    // The Windows data directory is passed over like one without a dictionary.
    EXPECT_NE(DataDirectory, m_dir.DataDir());
    EXPECT_FALSE(DataDirectory.contains(QLatin1String("C:")));
    // Joining the list lets one search cover its entries. The refused A is dropped while the valid
    // B beside it is kept.
    EXPECT_FALSE(m_directories.join(QLatin1Char('|')).contains(QLatin1String("D:")));
    EXPECT_TRUE(m_directories.contains(m_dir.DataDir()));
    // The key stays as written, so its tables are refused rather than looked
    // for in some other folder.
    EXPECT_EQ(DirectoryKeys->Values(QStringLiteral("O")), QStringLiteral("\\\\server\\share\\orders"));
    // One message per refused path, in the order data directory, extra directory, directory key.
    // The details name the section, key and file where the path stands.
    const auto shown = m_ui->ShownOf(TShownItem::What::GlyphWindow);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Het pad 'C:\\Kweker\\Data\\' is een Windows-pad; geef een Linux-pad op."));
    EXPECT_EQ(shown[0].kind, 3);
    EXPECT_EQ(shown[0].details, QStringList{QStringLiteral("[BestDefs] Directory in ") + m_ini});
    EXPECT_TRUE(shown[1].text.contains(QLatin1String("D:\\Ander\\Data")));
    EXPECT_TRUE(shown[2].details.value(0).startsWith(QLatin1String("[BestDirs] O")));
}

TEST_F(SettingsFileTest, HandHeldSectionsAndFonts) {
    // Replaces the font lookup, so the result does not depend on the fonts of the machine. A
    // refused name does not fall back to MS Sans Serif 8, as an absent key does in the first test.
    SetFontInstalledCheck([](const QString &family) { return family != QLatin1String("Onbekend"); });
    // Both window sections are present with different states, so Minimised proves that the PDA_
    // section was read.
    WriteIni(QStringLiteral("[MainWindow]\nWindow=NORMAAL\n[PDA_MainWindow]\nWindow=MINIMUM\nTaakbalk=ZICHTBAAR\n"
                            "[PDA_Fonts]\nMutFont=Onbekend,12,Vet\nZoekFont=Arial,7,Normaal\n"));
    ASSERT_TRUE(ReadSettings(true));
    EXPECT_EQ(m_settings.window.state, TWindowState::Minimised);
    // The hand-held layout never shows the speed bar.
    EXPECT_FALSE(m_settings.window.speedBarVisible);
    // An uninstalled font leaves the font as it was.
    EXPECT_FALSE(WindowFont.has_value());
    EXPECT_EQ(SearchFont->pointSize, 7);
}

TEST_F(SettingsFileTest, UnknownWindowStateLeavesTheState) {
    // Normal is not the default, so a fallback to Maximised, which an absent key gives, would be
    // noticed here.
    m_settings.window.state = TWindowState::Normal;
    WriteIni(QStringLiteral("[MainWindow]\nWindow=GROOT\n"));
    ASSERT_TRUE(ReadSettings());
    EXPECT_EQ(m_settings.window.state, TWindowState::Normal);
}

// One placement and the position and size expected after clamping. The name becomes part of the
// test name.
struct PlacementCase {
    const char *name;
    TWindowPlacement in;
    int left, top, width, height;
};

class KeepOnScreenTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(KeepOnScreenTest, Clamps) {
    TScreenGeometry screen;  // 1920 x 1080, maximised height 1050, frame 4
    // A copy, because KeepWindowOnScreen changes the placement it is given.
    TWindowPlacement w = GetParam().in;
    KeepWindowOnScreen(w, screen);
    EXPECT_EQ(w.left, GetParam().left);
    EXPECT_EQ(w.top, GetParam().top);
    EXPECT_EQ(w.width, GetParam().width);
    EXPECT_EQ(w.height, GetParam().height);
}

// Worked case: left 1500 plus width 800 passes 1920, so left becomes 1920 - 800 = 1120 and the
// width loses 10, giving 790. Downwards the limit is 1050: top becomes 1050 - 600 = 450 and the
// height 590. A window larger than the screen starts at 0 and gets 1910 by 1040. The names must
// stay unique and alphanumeric, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Placement, KeepOnScreenTest,
    ::testing::Values(PlacementCase{"Inside", {100, 100, 800, 600}, 100, 100, 800, 600},
                      PlacementCase{"LeftOfScreen", {-50, -20, 800, 600}, 0, 0, 800, 600},
                      PlacementCase{"PastTheRight", {1500, 100, 800, 600}, 1120, 100, 790, 600},
                      PlacementCase{"PastTheBottom", {0, 900, 800, 600}, 0, 450, 800, 590},
                      PlacementCase{"WiderThanScreen", {0, 0, 3000, 2000}, 0, 0, 1910, 1040}),
    [](const ::testing::TestParamInfo<PlacementCase> &caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(SettingsFileTest, WritesAndReadsBack) {
    // The comment line and the extra directory are there beforehand to show that writing changes
    // keys in place and does not rebuild the file.
    WriteIni(QStringLiteral("; eigen commentaar\n[BestDefsExtra]\nA=/elders/\n[BestDirs]\nO=/srv/orders\n"));
    DataDirectory = m_dir.DataDir();
    CurrentCompanyNumber = QStringLiteral("42");
    CurrentLocationCode = QStringLiteral("    N");
    SupplierEdiId = QStringLiteral("8712345000004");
    WorkstationNumber = 7;
    m_settings.dataVersion = QStringLiteral("17.8.29.160");
    m_settings.window = {5, 6, 700, 500, TWindowState::Maximised, false};
    WindowFont = TFontDescription{QStringLiteral("Arial"), 9, true, false};
    // Writing needs no directory list, hence the null pointer.
    ASSERT_TRUE(ReadWriteSettings(2, false, nullptr, m_settings, m_ini));

    EXPECT_EQ(Read(QStringLiteral("MainWindow"), QStringLiteral("Left")), QStringLiteral("5"));
    // For a maximised window the held 700 by 500 is not written but the screen less the frame of
    // 4: 1920 - 4 = 1916 and 1080 - 4 = 1076. Left stays the held 5.
    EXPECT_EQ(Read(QStringLiteral("MainWindow"), QStringLiteral("Width")), QStringLiteral("1916"));
    EXPECT_EQ(Read(QStringLiteral("MainWindow"), QStringLiteral("Height")), QStringLiteral("1076"));
    EXPECT_EQ(Read(QStringLiteral("MainWindow"), QStringLiteral("Window")), QStringLiteral("MAXIMUM"));
    EXPECT_EQ(Read(QStringLiteral("MainWindow"), QStringLiteral("Taakbalk")), QStringLiteral("ONZICHTBAAR"));
    EXPECT_EQ(Read(QStringLiteral("Fonts"), QStringLiteral("MutFont")), QStringLiteral("Arial,9,Vet"));
    EXPECT_EQ(Read(QStringLiteral("Diversen"), QStringLiteral("Station")), QStringLiteral("7"));
    // The supplier code is written under the long key name that reading uses, not under this short
    // one.
    EXPECT_EQ(Read(QStringLiteral("Diversen"), QStringLiteral("LevEdiIdentificatie")), QStringLiteral("<none>"));
    EXPECT_EQ(Read(QStringLiteral("BestDefs"), QStringLiteral("Directory")), m_dir.DataDir());
    // The raw text is read because the INI reader would not show the comment line.
    QFile file(m_ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(QLatin1String("; eigen commentaar")));
    EXPECT_TRUE(text.contains(QLatin1String("A=/elders/")));

    // What was written reads back as it was held.
    CurrentCompanyNumber.clear();
    // Without clearing, the read-back could pass on leftovers, since a read keeps some values that
    // the file lacks.
    CurrentLocationCode.clear();
    SupplierEdiId.clear();
    WorkstationNumber = 0;
    m_settings = TProgramSettings();
    ASSERT_TRUE(ReadSettings());
    EXPECT_EQ(CurrentCompanyNumber, QStringLiteral("42"));
    EXPECT_EQ(CurrentLocationCode, QStringLiteral("    N"));
    EXPECT_EQ(SupplierEdiId, QStringLiteral("8712345000004"));
    EXPECT_EQ(WorkstationNumber, 7);
    EXPECT_EQ(m_settings.dataVersion, QStringLiteral("17.8.29.160"));
}

TEST_F(SettingsFileTest, MinimisedWindowWritesNoPlacement) {
    // A minimised window leaves the position keys out, but its state and speed bar are still
    // written, here to the hand-held section.
    m_settings.window = {5, 6, 700, 500, TWindowState::Minimised, true};
    ASSERT_TRUE(ReadWriteSettings(2, true, nullptr, m_settings, m_ini));
    EXPECT_EQ(Read(QStringLiteral("PDA_MainWindow"), QStringLiteral("Left")), QStringLiteral("<none>"));
    EXPECT_EQ(Read(QStringLiteral("PDA_MainWindow"), QStringLiteral("Window")), QStringLiteral("MINIMUM"));
    EXPECT_EQ(Read(QStringLiteral("PDA_MainWindow"), QStringLiteral("Taakbalk")), QStringLiteral("ZICHTBAAR"));
}

TEST_F(SettingsFileTest, UnwritableFileIsReported) {
    // A folder in the file's place cannot be replaced by a file (also not
    // for a user who may write everywhere).
    const QString file = m_dir.Root() + QStringLiteral("/Bezet.INI");
    // The subfolder keeps the folder from being empty, so that it cannot simply be replaced by a
    // file of the same name.
    ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("/inhoud")));
    EXPECT_FALSE(ReadWriteSettings(2, false, nullptr, m_settings, file));
    EXPECT_EQ(m_ui->MessageTexts(), QStringList{QStringLiteral("Schrijven naar ") + file + QStringLiteral(" Niet Mogelijk")});
}

TEST_F(SettingsFileTest, SettingsFileIsNamedAfterTheProgram) {
    SetProgramBaseName(QStringLiteral("PlonixKweker"));
    EXPECT_EQ(SettingsFilePath(), plonix::os::ProgramDirectory() + QStringLiteral("/PlonixKweker.INI"));
    // On a terminal server every user keeps an own copy.
    SetProgramArguments({QStringLiteral("/terminalserver")});
    // The folder can come back empty on a machine without a configuration folder; the comparison
    // is then left out.
    const QString userFolder = plonix::os::SpecialFolderPath(plonix::os::SpecialFolder::Config);
    if (!userFolder.isEmpty()) {
        EXPECT_EQ(SettingsFilePath(), plonix::os::ResolvePath(userFolder, QStringLiteral("PlonixKweker.INI")));
    }
    // TearDown clears the arguments but not this name, which would otherwise carry over to later
    // tests in the same process.
    SetProgramBaseName(QString());
}

}  // namespace
