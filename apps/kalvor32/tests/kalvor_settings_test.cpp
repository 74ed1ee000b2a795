// Kalvor32's settings file and start-up values: the tool's own table ids,
// the station from the environment, the history of definitions directories,
// and Kalvor32.INI read and written (a Windows path left out with the path
// rule's message, a font that is not installed passed over).

#include "apps/kalvor32/kalvor_settings.h"
#include "apps/kalvor32/kalvor_tables.h"
#include "core/globals.h"
#include "core/scripted_interaction.h"
#include "core/settings_file.h"
#include "core/tables/table_registry.h"
#include "platform/ini/ini_file.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A table id is the position of its name in the list, so adding or moving a name shifts the ids
// after it. Of the edit classes, ids 0 and 3 are expected to have one, and id 2 stands for a table
// without.
TEST(KalvorTablesTest, ElevenNamesAtTheToolsIdsWithTwoEditClasses)
{
    UnitGlobsInitialization();
    RegisterKalvorTables();
    ASSERT_EQ(TableNames->Count(), 11);
    const QStringList expected { u"DBFS"_s, u"DBVDB"_s, u"DEFDRUK"_s, u"DRKGEG"_s, u"ETIKS"_s, u"FORMLR"_s, u"LOCKS"_s,
        u"SELDEF"_s, u"??????"_s, u"GBRCHT"_s, u"VOLGNR"_s };
    EXPECT_EQ(TableNames->ToStringList(), expected);
    EXPECT_EQ(TableIdDBFS, 0);
    EXPECT_EQ(TableIdDBVDB, 1);
    EXPECT_EQ(TableIdDEFDRUK, 2);
    EXPECT_EQ(TableIdDRKGEG, 3);
    EXPECT_EQ(TableIdPlaceholder, 8);
    EXPECT_EQ(TableIdVOLGNR, 10);
    EXPECT_EQ(EditClassRegistry().GetClass(0), u"TDbfsMut"_s);
    EXPECT_EQ(EditClassRegistry().GetClass(3), u"TDrggMutKlv"_s);
    EXPECT_TRUE(EditClassRegistry().GetClass(2).isEmpty());

    // "Inhoud van Bestanden" twice: the slot holds the second table.
    SetSlotTable(TableIdDBVDB, u"relatie"_s);
    // The second call replaces the first table in the same slot. The name comes back in capitals,
    // and the name at the next id must not have moved.
    SetSlotTable(TableIdDBVDB, u"prod"_s);
    EXPECT_EQ(TableNameOf(TableIdDBVDB), u"PROD"_s);
    EXPECT_EQ(TableNameOf(TableIdDEFDRUK), u"DEFDRUK"_s);
}

TEST(KalvorTablesTest, StationFromTheEnvironment)
{
    const struct {
        const char *value;
        int station;
    } cases[] = { { "7", 7 }, { " 12 ", 12 }, { "abc", 0 }, { "", 0 }, { nullptr, 0 } };
    // Blanks around the number are ignored, while text, an empty value and a missing variable all
    // give station 0. The null pointer stands for a variable that does not exist, as opposed to an
    // empty one.
    for (const auto &c : cases) {
        // The environment belongs to the whole process, so the lower-case name is removed first; a
        // value left there could answer for the cases where STATNR is missing.
        qunsetenv("statnr");
        if (c.value != nullptr)
            qputenv("STATNR", c.value);
        else
            qunsetenv("STATNR");
        EXPECT_EQ(StationFromEnvironment(), c.station) << (c.value ? c.value : "(none)");
    }
    // With the upper-case name gone, the lower-case one must be used. This counts on an
    // environment where the two spellings are separate variables, as on Linux. The last line
    // removes it again for tests that run later.
    qunsetenv("STATNR");
    qputenv("statnr", "3");
    EXPECT_EQ(StationFromEnvironment(), 3);
    qunsetenv("statnr");
}

// Each case gives the list before, the directory being left, the one being opened and the list
// expected after. The directory left goes on top. In the case where neither is listed, b, c, d, e
// with a before them would be five entries, so e goes and four remain.
TEST(KalvorHistoryTest, PreviousDirectoryGoesToTheTop)
{
    const QString a = u"/data/a/"_s, b = u"/data/b/"_s, c = u"/data/c/"_s, d = u"/data/d/"_s, e = u"/data/e/"_s;
    const struct {
        const char *name;
        QStringList before;
        QString previous;
        QString taken;
        QStringList after;
    } cases[] = {
        { "A to B: A on top", {}, a, b, { a } },
        { "B back to A: B on top, A leaves its place", { a }, b, a, { b } },
        { "already on top: nothing moves", { a, b }, a, c, { a, b } },
        { "listed lower: leaves its old place", { b, c, a }, a, d, { a, b, c } },
        { "neither listed: the last drops off", { b, c, d, e }, a, u"/data/f/"_s, { a, b, c, d } },
        { "capitals make another directory", { u"/DATA/A/"_s, b }, a, c, { a, u"/DATA/A/"_s, b } },
        { "no previous directory: nothing", { b }, QString(), a, { b } },
    };
    for (const auto &step : cases)
        EXPECT_EQ(HistoryAfterSwitch(step.before, step.previous, step.taken), step.after) << step.name;
}

// On disk: two folders whose names differ only in capitals are two history
// entries; another spelling of one folder (a link to it) is the same entry.
TEST(KalvorHistoryTest, FoldersAreTheSameOnlyWhenTheFileSystemSaysSo)
{
    // Needs a file system that tells capitals apart and supports links; otherwise "data" and
    // "DATA" would be one folder and the first expectation would not hold.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lower = dir.filePath(u"data"_s) + u'/';
    const QString upper = dir.filePath(u"DATA"_s) + u'/';
    const QString other = dir.filePath(u"other"_s) + u'/';
    const QString link = dir.filePath(u"link"_s);
    ASSERT_TRUE(QDir().mkpath(lower) && QDir().mkpath(upper) && QDir().mkpath(other));
    ASSERT_TRUE(QFile::link(dir.filePath(u"data"_s), link));
    // From DATA to other: DATA goes on top, "data" stays where it was.
    EXPECT_EQ(HistoryAfterSwitch({ lower }, upper, other), (QStringList { upper, lower }));
    // From the link back: it is "data" itself, which moves to the top.
    EXPECT_EQ(HistoryAfterSwitch({ other, lower }, link + u'/', other), (QStringList { link + u'/', other }));
}

// Gives each test its own directory, freshly initialised globals and an interaction whose message
// texts can be read back.
class KalvorSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        UnitGlobsInitialization();
        KalvorGlobalsInitialization();
        m_file = m_dir.filePath(u"Kalvor32.INI"_s);
        // Counts any font as installed except "Onbekend", so the outcome does not depend on the
        // fonts of the machine. TearDown takes the check away again because it is set outside the
        // fixture and would outlast it.
        SetFontInstalledCheck([](const QString &family) { return family != u"Onbekend"_s; });
    }
    void TearDown() override { SetFontInstalledCheck({}); }

    // Replaces the whole file with the given text as UTF-8. A failing ASSERT here leaves only this
    // helper, not the test that called it.
    void Write(const QString &text)
    {
        plonix::ini::IniFile ini;
        ini.SetText(text);
        QFile file(m_file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    QTemporaryDir m_dir;
    QString m_file;
    TInteractionScope<TScriptedInteraction> m_interaction;
};

TEST_F(KalvorSettingsTest, WindowsPathsAreReportedAndLeftOut)
{
    Write(u"[BestDefs]\nDirectory=C:\\Kalvor\\Data\n[BestDirs]\nL=\\\\server\\share\\locks\nT=/srv/tabellen\n"
          u"[DirHistory]\n1=D:\\Oud\n2=/srv/oud\n"_s);
    TKalvorSettings settings;
    // Filled beforehand to show that a rejected path empties the setting instead of leaving the
    // earlier directory in force.
    settings.definitionsDirectory = u"/srv/vorige/"_s;
    ASSERT_TRUE(ReadKalvorSettings(m_file, TIniSections::All, settings));
    EXPECT_TRUE(settings.definitionsDirectory.isEmpty());
    // The L entry disappears as a whole, and the accepted paths get a closing slash that the file
    // does not have.
    EXPECT_EQ(settings.directories, QStringList { u"T=/srv/tabellen/"_s });
    EXPECT_EQ(settings.history, QStringList { u"/srv/oud/"_s });
    const QStringList shown = m_interaction->MessageTexts();
    // One message for each of the three Windows paths: a drive path as definitions directory, a
    // share in the table directories and a drive path in the history. The texts are joined below
    // so that their order does not matter.
    ASSERT_EQ(shown.size(), 3);
    for (const QString &text : shown)
        EXPECT_TRUE(text.contains(u"Windows-pad"_s)) << text.toStdString();
    const QString all = shown.join(u'|');
    for (const QString &path : { u"C:\\Kalvor\\Data"_s, u"D:\\Oud"_s, u"\\\\server\\share\\locks"_s })
        EXPECT_TRUE(all.contains(path)) << path.toStdString();
}

TEST_F(KalvorSettingsTest, AFontThatIsNotInstalledStaysDefault)
{
    Write(u"[Fonts]\nMutFont=Onbekend,14,Vet\nZoekFont=Arial,10,Normaal\n"_s);
    TKalvorSettings settings;
    ASSERT_TRUE(ReadKalvorSettings(m_file, TIniSections::All, settings));
    ASSERT_TRUE(WindowFont.has_value());
    // Neither the name nor the size 14 of the missing font is taken over; the default family comes
    // with its own size 8. The search font in the same section is still read normally.
    EXPECT_EQ(WindowFont->family, u"MS Sans Serif"_s);
    EXPECT_EQ(WindowFont->pointSize, 8);
    ASSERT_TRUE(SearchFont.has_value());
    EXPECT_EQ(SearchFont->family, u"Arial"_s);
    EXPECT_EQ(SearchFont->pointSize, 10);
    EXPECT_FALSE(SearchFont->bold);
}

TEST_F(KalvorSettingsTest, TheSixSectionsComeBackAsWritten)
{
    // A line of another program in the file stays.
    Write(u"[Eigen]\nSleutel=waarde\n[BestDirs]\nX=/weg/\n"_s);
    TKalvorSettings settings;
    settings.iniFile = u"/srv/keuze/Ander.INI"_s;
    settings.left = 10;
    settings.top = 20;
    settings.width = 900;
    settings.height = 700;
    settings.history = { u"/srv/a/"_s, u"/srv/b/"_s };
    settings.definitionsDirectory = u"/srv/defs/"_s;
    settings.directories = { u"L=/srv/locks/"_s, u"T=/srv/tabellen/"_s };
    WindowFont = TFontDescription { u"Arial"_s, 10, true, false };
    ASSERT_TRUE(WriteKalvorSettings(m_file, TIniSections::All, settings));

    // Resets the globals after writing, so that the font compared below must have come from the
    // file and not from the value still in memory.
    KalvorGlobalsInitialization();
    TKalvorSettings read;
    ASSERT_TRUE(ReadKalvorSettings(m_file, TIniSections::All, read));
    EXPECT_EQ(read.iniFile, settings.iniFile);
    EXPECT_EQ(read.left, 10);
    EXPECT_EQ(read.top, 20);
    EXPECT_EQ(read.width, 900);
    EXPECT_EQ(read.height, 700);
    EXPECT_EQ(read.history, settings.history);
    EXPECT_EQ(read.definitionsDirectory, settings.definitionsDirectory);
    EXPECT_EQ(read.directories, settings.directories);
    EXPECT_EQ(WindowFont, (TFontDescription { u"Arial"_s, 10, true, false }));
    // Looks at the file itself: the foreign section Eigen survives, but the old entry X in
    // BestDirs is gone, so that section is replaced and not merged.
    plonix::ini::IniFile ini(m_file);
    EXPECT_EQ(ini.ReadString(u"Eigen"_s, u"Sleutel"_s, QString()), u"waarde"_s);
    EXPECT_FALSE(ini.ValueExists(u"BestDirs"_s, u"X"_s));

    // A maximised window keeps the position it had in normal state.
    settings.windowNormal = false;
    // Left differs from the stored 10, so the check below would notice if the position of a window
    // not in normal state were written.
    settings.left = 0;
    ASSERT_TRUE(WriteKalvorSettings(m_file, TIniSections::All, settings));
    EXPECT_EQ(plonix::ini::IniFile(m_file).ReadInteger(u"MainWindow"_s, u"Left"_s, -1), 10);
}

// Exchange covers only part of the settings, in both directions. Here the file did not exist
// before, so a section found afterwards must come from this write.
TEST_F(KalvorSettingsTest, TheExchangeSectionsLeaveTheRestAlone)
{
    TKalvorSettings settings;
    settings.iniFile = u"/srv/keuze/Ander.INI"_s;
    settings.history = { u"/srv/a/"_s };
    settings.definitionsDirectory = u"/srv/defs/"_s;
    ASSERT_TRUE(WriteKalvorSettings(m_file, TIniSections::Exchange, settings));
    plonix::ini::IniFile ini(m_file);
    // The program file name and the history were both filled in above, so these sections are
    // missing because of the chosen set and not for lack of values.
    EXPECT_FALSE(ini.SectionExists(u"Progs"_s));
    EXPECT_FALSE(ini.SectionExists(u"DirHistory"_s));
    EXPECT_EQ(ini.ReadString(u"BestDefs"_s, u"Directory"_s, QString()), u"/srv/defs/"_s);
    EXPECT_TRUE(ini.ValueExists(u"Fonts"_s, u"MutFont"_s));

    TKalvorSettings read;
    // A history set before reading must still be there afterwards: sections outside the set are
    // left alone, not emptied.
    read.history = { u"/srv/blijft/"_s };
    ASSERT_TRUE(ReadKalvorSettings(m_file, TIniSections::Exchange, read));
    EXPECT_EQ(read.history, QStringList { u"/srv/blijft/"_s });
    EXPECT_EQ(read.definitionsDirectory, u"/srv/defs/"_s);
}

} // namespace
