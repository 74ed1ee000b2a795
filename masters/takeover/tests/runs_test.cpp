// The take-over runs, their result texts, and the fonts, templates and
// number-client settings of the Order-Assist run.

#include "apps/zunocomm/comm_settings.h"
#include "apps/zunocomm/zunocomm_tables.h"
#include "masters/delivery_note_numbers.h"
#include "masters/takeover/order_assist_module.h"
#include "masters/takeover/tests/takeover_test_support.h"
#include "platform/ini/ini_file.h"
#include "platform/os/paths.h"
#include "testing/build_paths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

using takeover_test::TakeOverTest;

namespace {

// Runs the two take-overs of TdmOrderAssist from end to end and checks what they leave behind: the
// result text, the log, the written tables, the copied fonts and the number client's ini file.
// RunsTest holds the input writers and two temporary font folders, and its tests prepare just the
// input their own check needs. CleanRunTest builds on it and prepares everything a full run asks
// for, so that a test can add one disturbance and see its effect alone. TOtherWorkstation supplies
// such a disturbance by holding record locks from a second process. Some settings live outside the
// fixture and have to be reset after use.
const char *const kFonts[] = { "ean13.ttf", "fre3of9x.ttf", "free3of9.ttf", "COURI.TTF", "ARIALN.TTF", "ARIALNB.TTF",
    "ARIALNBI.TTF", "ARIALNI.TTF", "COUR.TTF", "COURBD.TTF", "COURBI.TTF" };

class RunsTest : public TakeOverTest {
protected:
    // Gives the Teelt-Assist run its input: one data line in 11005.PSM, and an afzb.txt with a
    // title line and nothing under it. The single data line is what the one DAGBUY record in the
    // first test comes from.
    void WriteTeeltAssistFiles()
    {
        // Item 14 is written with a decimal point because Line joins the items with bare commas. A
        // decimal comma would split the item in two and move the items after it up by one.
        WriteExportFile(QStringLiteral("11005.PSM"),
            { Line(21,
                { { 1, QStringLiteral("11005") }, { 2, QStringLiteral("10523") }, { 3, QStringLiteral("1") },
                    { 13, QStringLiteral("2") }, { 14, QStringLiteral("0.50") }, { 15, QStringLiteral("777") },
                    { 16, QStringLiteral("1!") }, { 19, QStringLiteral("10") } }) });
        WriteExportFile(QStringLiteral("afzb.txt"), {});
    }
    // Copies the fixture's own INSTEL.DBF to the folder of the communications program. A failed
    // assertion here leaves this helper but not the calling test, which then goes on without the
    // file.
    void AddCommunicationsData()
    {
        const QString folder = m_dir.Root() + QStringLiteral("/ZunoComm/Data/");
        QDir().mkpath(folder);
        // QFile::copy does not overwrite, so a second call within one test would fail on the file
        // that is already there.
        ASSERT_TRUE(QFile::copy(plonix::os::ResolvePath(m_dir.DataDir(), QStringLiteral("INSTEL.DBF")),
            folder + QStringLiteral("INSTEL.DBF")));
    }
    // Writes raw bytes, without the title line and the encoding that WriteExportFile adds. The
    // file is closed when the function returns, so the code under test can open it straight away.
    // The function has to return void, because ASSERT_TRUE returns without a value.
    static void WriteFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Source and target of the font check. GoogleTest builds a new fixture object for each test,
    // so both folders start empty and disappear with the test.
    QTemporaryDir m_programFolder;
    QTemporaryDir m_fontFolder;
};

TEST_F(RunsTest, TeeltAssistRunEndsWithItsResultText)
{
    WriteTeeltAssistFiles();
    TdmOrderAssist module;
    // A text left from before shows that the run replaces the result and does not append to it.
    QString result = QStringLiteral("oud");
    module.RunTeeltAssistImport(nullptr, result);
    EXPECT_EQ(result, QStringLiteral("De conversie is succesvol afgerond"));
    // One line in the export gives one record, and the empty afzb.txt does not stop the run.
    EXPECT_EQ(ReadWithDbfread(QStringLiteral("DAGBUY")).size(), 1u);
}

// The result is an output parameter, so it has to be filled in before the exception leaves the
// run. The test checks both ways out: the caller gets the exception and can still show the text
// with the count.
TEST_F(RunsTest, AnErrorThatEndsTheRunIsCountedLoggedAndPassedOn)
{
    // This also creates the take-over folder, so the run ends on the missing 11005.psm and not on
    // a missing folder.
    WriteExportFile(QStringLiteral("afzb.txt"), {});
    TdmOrderAssist module;
    QString result;
    EXPECT_THROW(module.RunTeeltAssistImport(nullptr, result), ETakeOverError);
    EXPECT_EQ(result, QStringLiteral("Er zijn 1 fouten opgetreden tijdens de conversie. Raadpleeg de conversielog."));
    // The message goes on with the folder, which differs from run to run, so the comparison stops
    // at the colon.
    EXPECT_TRUE(LogText().contains(QStringLiteral("Vereist importbestand 11005.psm is niet aangetroffen in map: ")));
    EXPECT_TRUE(ReadWithDbfread(QStringLiteral("DAGPTY")).empty());
}

// Two refusals at different depths. Without communications data the run throws before it starts
// counting, so the result and the log stay untouched. With that data in place it gets as far as
// the order program, and that error is counted, logged and passed on like one in the Teelt-Assist
// run.
TEST_F(RunsTest, OrderAssistNeedsTheCommunicationsDataAndTheProgram)
{
    {
        TdmOrderAssist module;
        QString result;
        // The message has to be compared, which EXPECT_THROW cannot do. FAIL() returns from the
        // test by default, so it does not end up in the catch below.
        try {
            module.RunOrderAssistConversion(nullptr, result);
            FAIL() << "the run started without communications data";
        } catch (const ETakeOverError &error) {
            EXPECT_EQ(error.Message(),
                QStringLiteral("De conversie is niet mogelijk. Geen communicatie-databestanden aangetroffen."));
        }
        // Refused before the counted part: no result, no log line.
        EXPECT_TRUE(result.isEmpty());
        EXPECT_FALSE(LogText().contains(QStringLiteral("communicatie-databestanden")));
    }
    AddCommunicationsData();
    // With this file and INSTEL.DBF in place the run gets past the first refusal. No export files
    // are written in this test; CleanRunTest does write them, and there the order program is not
    // started.
    WriteFile(ConversieFolder() + QStringLiteral("StopAutoact.exe"), "MZ");
    TdmOrderAssist module;
    QString result;
    try {
        module.RunOrderAssistConversion(nullptr, result);
        FAIL() << "the run went on without the order program";
    } catch (const ETakeOverError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Priva Order-Assist is niet aangetroffen op deze computer."));
    }
    EXPECT_EQ(result, QStringLiteral("Er zijn 1 fouten opgetreden tijdens de conversie. Raadpleeg de conversielog."));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Priva Order-Assist is niet aangetroffen op deze computer.")));
}

// The check works font by font: a font missing from the font folder is copied from the program
// folder, and one already present is left alone. The first call finds both folders empty, the
// second finds all fonts in the program folder and one in the font folder.
TEST_F(RunsTest, FontsAreCopiedOnceAndAMissingOneIsNamed)
{
    TdmOrderAssist module;
    // The order of the arguments matters: first the folder the fonts come from, then the folder
    // they have to end up in.
    module.SetFontFolders(m_programFolder.path(), m_fontFolder.path());
    try {
        module.CheckFonts();
        FAIL() << "no error for a font that is nowhere";
    } catch (const ETakeOverError &error) {
        // The path named is the one in the program folder, where the font should have come from.
        // With both folders empty the check stops at ean13.ttf, the first name in kFonts.
        EXPECT_EQ(error.Message(),
            QStringLiteral("Lettertype %1/ean13.ttf is niet aangetroffen.").arg(m_programFolder.path()));
    }
    for (const char *font : kFonts) {
        WriteFile(m_programFolder.filePath(QString::fromLatin1(font)), "nieuw");
    }
    // The two contents tell the files apart: if the second call overwrote COUR.TTF, it would read
    // "nieuw" afterwards.
    WriteFile(m_fontFolder.filePath(QStringLiteral("COUR.TTF")), "eigen");
    module.CheckFonts();
    for (const char *font : kFonts) {
        EXPECT_TRUE(QFileInfo::exists(m_fontFolder.filePath(QString::fromLatin1(font)))) << font;
    }
    QFile kept(m_fontFolder.filePath(QStringLiteral("COUR.TTF")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("eigen"));
}

TEST_F(RunsTest, TemplatesAndNumberClientSettings)
{
    TdmOrderAssist module;
    module.WriteSettingsTemplates();
    const QString excel = m_dir.Root() + QStringLiteral("/Bedrijf/Excel/");
    // The paths are read from record 1 of INSTEL, and trimmed because a DBF character field is
    // padded with blanks to its full width.
    EXPECT_EQ(StoredField(QStringLiteral("INSTEL"), 1, 42).trimmed(), excel + QStringLiteral("LeegOverzicht-OPR.xls"));
    EXPECT_EQ(StoredField(QStringLiteral("INSTEL"), 1, 76).trimmed(), excel + QStringLiteral("LeegOverzicht-2J.xls"));
    EXPECT_EQ(StoredField(QStringLiteral("INSTEL"), 1, 98).trimmed(), m_dir.Root() + QStringLiteral("/Import/"));

    QTemporaryDir client;
    // This folder is kept outside the fixture, so it has to be set before the ini file is written
    // and reset before the test ends.
    SetDeliveryNoteClientFolder(client.path());
    module.SetLetterNumberPassword(QStringLiteral("geheim"));
    module.SetFirstFhGrowerNumber(4321);
    module.WriteNumberClientIni();
    // The path is fetched while the client folder is still set. The folder itself lives until the
    // end of the test, so the file can still be read after the reset in the next line.
    const QString ini = DeliveryNoteClientIniFile();
    SetDeliveryNoteClientFolder(QString());
    const QString section = QStringLiteral("Drevon_FH");
    // The default is an empty text, so a key that was not written fails its comparison instead of
    // passing unnoticed.
    auto read = [&](const char *key) {
        return plonix::ini::ReadIniString(ini, section, QString::fromLatin1(key), QString());
    };
    // Kweker and Wachtwoord come back from the setters called above. Aantal, Softwareleverancier
    // and Gebruik have to be written without this test having set them.
    EXPECT_EQ(read("Kweker"), QStringLiteral("4321"));
    EXPECT_EQ(read("Aantal"), QStringLiteral("759"));
    EXPECT_EQ(read("Softwareleverancier"), QStringLiteral("WQK"));
    EXPECT_EQ(read("Wachtwoord"), QStringLiteral("geheim"));
    EXPECT_EQ(read("Doelfile"), m_dir.Root() + QStringLiteral("/Import/drevon.txt"));
    EXPECT_EQ(read("Logfile"), m_dir.Root() + QStringLiteral("/Edi/Data/In/Log/verw.log"));
    EXPECT_EQ(read("Gebruik"), QStringLiteral("LIVE"));
    EXPECT_TRUE(read("URLWebservice").startsWith(QStringLiteral("https://")));
    // The file holds the password as plain text, so neither the group nor other users may read it.
    // The mask leaves the two read bits, and both have to be off.
    EXPECT_EQ(
        QFileInfo(ini).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    EXPECT_FALSE(LogText().contains(QStringLiteral("geheim")));
}

} // namespace

namespace {

// Fixture for a run that has nothing to complain about: settings, export files, fonts and client
// folder are all in place before the test body starts.
class CleanRunTest : public RunsTest {
protected:
    // The base class goes first, because the steps after it use its data directory. A failed
    // assertion in here skips the test body, while TearDown still runs.
    void SetUp() override
    {
        RunsTest::SetUp();
        ASSERT_TRUE(m_keys.isValid());
        zunocomm::SetSettingsSecretKeyFile(m_keys.path() + QStringLiteral("/zunocomm.key"));
        QString error;
        // Builds the communications data from the dictionary, where AddCommunicationsData copies a
        // single table. The reason for a failure comes back in error and is shown with the
        // assertion.
        ASSERT_TRUE(zunocomm::CreateDataDirectory(m_dir.Root() + QStringLiteral("/ZunoComm/Data/"),
            plonix::testing::SourcePath(QStringLiteral("apps/zunocomm/dictionary")), &error))
            << error.toStdString();
        // The names come from the module itself, so a file added to its list is also written here.
        // Each file gets a title line and no data.
        for (const QString &name : TdmOrderAssist::OrderAssistFileNames()) {
            WriteExportFile(name, {});
        }
        // The fonts go straight into the target folder, so the font check passes while the program
        // folder stays empty.
        for (const char *font : kFonts) {
            WriteFile(m_fontFolder.filePath(QString::fromLatin1(font)), "eigen");
        }
        // The export files are there already: the order program is not started.
        RemoveAllRecords(QStringLiteral("PAKKET"));
        // The table is emptied first, so this is its one record and no earlier one can be read in
        // its place.
        AddRecord(QStringLiteral("PAKKET"), { { 17, QStringLiteral("J") } });
        // The number client's settings go beside the test's own client, not
        // beside the test program.
        ASSERT_TRUE(m_clientFolder.isValid());
        SetDeliveryNoteClientFolder(m_clientFolder.path());
    }
    // Both settings outlast the fixture and point into folders that are deleted with it. They are
    // reset here so that a later test does not get a path that no longer exists.
    void TearDown() override
    {
        SetDeliveryNoteClientFolder(QString());
        zunocomm::SetSettingsSecretKeyFile(QString());
        RunsTest::TearDown();
    }
    QTemporaryDir m_keys;
    QTemporaryDir m_clientFolder;
};

TEST_F(CleanRunTest, OrderAssistRunOverEmptyExportsSucceeds)
{
    TdmOrderAssist module;
    module.SetFontFolders(m_programFolder.path(), m_fontFolder.path());
    QString result;
    module.RunOrderAssistConversion(nullptr, result);
    EXPECT_EQ(result, QStringLiteral("De conversie is succesvol afgerond"));
}

// Another workstation: a process of its own that holds the record locks of
// the given records (table file, field number, value) until it is freed.
class TOtherWorkstation {
public:
    // The records are passed as one flat list of arguments, three for each record. A failed start
    // is not reported here but kept in m_started, since a constructor cannot use ASSERT_TRUE.
    explicit TOtherWorkstation(const QStringList &records)
    {
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/takeover_lock_holder"), records);
        m_started = m_process.waitForStarted(10000);
    }
    // Asks the helper to end by a newline and the end of its input, and kills it if it is still
    // there after ten seconds. Waiting for the end matters: the locks are gone before the
    // fixture's TearDown starts.
    ~TOtherWorkstation()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.write("\n");
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(10000)) {
                m_process.kill();
                m_process.waitForFinished();
            }
        }
    }
    // The helper's first line: "locked" once it holds every lock.
    QByteArray FirstLine()
    {
        if (!m_started) {
            return QByteArrayLiteral("not started");
        }
        QElapsedTimer timer;
        timer.start();
        // Waits in steps of 100 ms for a complete line, for about 20 seconds at most. A helper
        // that ends early breaks the loop, so the test does not sit out the full time.
        while (!m_process.canReadLine() && timer.elapsed() < 20000) {
            if (m_process.state() == QProcess::NotRunning) {
                break;
            }
            m_process.waitForReadyRead(100);
        }
        // After a timeout or an early end this gives whatever did arrive, possibly nothing, and
        // the caller's comparison with "locked" fails on it.
        return m_process.readLine().trimmed();
    }

private:
    QProcess m_process;
    bool m_started = false;
};

// A locked record costs one error and does not end the run, unlike the errors that throw in the
// tests above. Two records are locked, so the count has to be 2, while a location, a product and
// the ini file are still written.
TEST_F(CleanRunTest, RecordsHeldByAnotherWorkstationAreCountedAndTheRestIsWritten)
{
    RemoveAllRecords(QStringLiteral("BEDRF"));
    AddRecord(QStringLiteral("BEDRF"), { { 1, QStringLiteral("001") }, { 2, QStringLiteral("Oude naam") } });
    const QString commFolder = m_dir.Root() + QStringLiteral("/ZunoComm/Data/");
    {
        // Company 001 needs a settings record before it can be locked. The block closes this table
        // again before the other process opens it.
        TDbfTb comm(nullptr);
        comm.SetDatabaseName(commFolder);
        comm.SetTableName(QStringLiteral("INSTEL.DBF"));
        ASSERT_TRUE(comm.TryOpen());
        QStringList values;
        // The values are all empty, so a mail user found in this record afterwards can only have
        // been written by the run.
        values.resize(60);
        ASSERT_TRUE(zunocomm::SaveSettingsRecord(&comm, QStringLiteral("001"), values));
    }
    WriteExportFile(QStringLiteral("vest.txt"), { Line(6, { { 5, QStringLiteral("Kas 1") }, { 6, QStringLiteral("1") } }) });
    WriteExportFile(QStringLiteral("prod.txt"),
        { Line(6, { { 1, QStringLiteral("1") }, { 3, QStringLiteral("roos") }, { 5, QStringLiteral("Roos") },
            { 6, QStringLiteral("100") } }) });
    // Gives the run something to store in the locked communications record; without this line
    // there would be no second error to count.
    WriteExportFile(QStringLiteral("comm.txt"),
        { Line(13, { { 4, QStringLiteral("1") }, { 6, QStringLiteral("kweker") }, { 7, QStringLiteral("pop.example.nl") },
            { 13, QStringLiteral("1") } }) });

    // The company window open on one workstation, the communications
    // program's settings on the same or another: both records are locked.
    TOtherWorkstation other({ plonix::os::ResolvePath(m_dir.DataDir(), QStringLiteral("BEDRF.DBF")),
        QStringLiteral("1"), QStringLiteral("001"), commFolder + QStringLiteral("INSTEL.DBF"),
        QString::number(zunocomm::kInstelCompany), QStringLiteral("001") });
    // The run may not start before both locks are held, or it could write the records first and
    // the count would be wrong.
    ASSERT_EQ(other.FirstLine(), QByteArray("locked"));

    TdmOrderAssist module;
    module.SetFontFolders(m_programFolder.path(), m_fontFolder.path());
    QString result;
    module.RunOrderAssistConversion(nullptr, result);
    EXPECT_EQ(result, QStringLiteral("Er zijn 2 fouten opgetreden tijdens de conversie. Raadpleeg de conversielog."));
    const QString log = LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("Record van BEDRF kon niet gewijzigd worden"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Fout bij opslaan communicatie-instellingen van bedrijf 001")));

    // The held records are as they were, the rest of the run is written.
    const auto companies = ReadWithDbfread(QStringLiteral("BEDRF"));
    ASSERT_EQ(companies.size(), 1u);
    EXPECT_EQ(companies[0].value(QStringLiteral("BDNAAM")).toString(), QStringLiteral("Oude naam"));
    const auto locations = ReadWithDbfread(QStringLiteral("BEDRFLOC"));
    // The row may stand anywhere in the table, so the test looks for the name and not for a
    // position.
    EXPECT_TRUE(std::any_of(locations.begin(), locations.end(),
        [](const QJsonObject &row) { return row.value(QStringLiteral("DBLNAAM")).toString() == QStringLiteral("Kas 1"); }));
    const auto products = ReadWithDbfread(QStringLiteral("PROD"));
    EXPECT_TRUE(std::any_of(products.begin(), products.end(),
        [](const QJsonObject &row) { return row.value(QStringLiteral("PROMS")).toString() == QStringLiteral("Roos"); }));
    EXPECT_TRUE(QFileInfo::exists(DeliveryNoteClientIniFile()));
    {
        // The other process still holds its lock here, as it lives until the end of the test; the
        // table can be read all the same.
        TDbfTb comm(nullptr);
        comm.SetDatabaseName(commFolder);
        comm.SetTableName(QStringLiteral("INSTEL.DBF"));
        ASSERT_TRUE(comm.TryOpen());
        EXPECT_TRUE(zunocomm::GetPop3User(&comm, QStringLiteral("001")).trimmed().isEmpty());
    }
}

} // namespace
