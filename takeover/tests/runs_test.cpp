// The take-over runs, their result texts, and the fonts, templates and
// number-client settings of the Order-Assist run.

#include "apps/zunocomm/zunocomm_tables.h"
#include "core/comm/comm_settings.h"
#include "masters/delivery_note_numbers.h"
#include "platform/ini/ini_file.h"
#include "platform/os/paths.h"
#include "takeover/order_assist_module.h"
#include "takeover/takeover_conversions.h"
#include "takeover/tests/takeover_test_support.h"
#include "testing/build_paths.h"
#include "testing/required_tool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

using takeover_test::TakeOverTest;

namespace {

// Drives the two take-over runs from start to result text, and separately the steps for fonts,
// report templates and number-client settings. RunsTest gives a bare set-up; CleanRunTest puts
// everything in place that a full Order-Assist run asks for, with empty export files which a test
// overwrites as needed; FullExportTest fills them with linked records and compares whole tables
// between runs. A run reports in three ways that the tests check together: the result text, the
// log and, when it ends early, an ETakeOverError. The log keeps growing within a test, so messages
// are counted over its runs.
const char *const kFonts[] = { "ean13.ttf", "fre3of9x.ttf", "free3of9.ttf", "COURI.TTF", "ARIALN.TTF", "ARIALNB.TTF",
    "ARIALNBI.TTF", "ARIALNI.TTF", "COUR.TTF", "COURBD.TTF", "COURBI.TTF" };

class RunsTest : public TakeOverTest {
protected:
    void WriteTeeltAssistFiles()
    {
        // The smallest input with which the run succeeds: one line here gives one DAGBUY record,
        // and afzb.txt may be empty but is written all the same.
        WriteExportFile(QStringLiteral("11005.PSM"),
            { Line(21,
                { { 1, QStringLiteral("11005") }, { 2, QStringLiteral("10523") }, { 3, QStringLiteral("1") },
                    { 13, QStringLiteral("2") }, { 14, QStringLiteral("0.50") }, { 15, QStringLiteral("777") },
                    { 16, QStringLiteral("1!") }, { 19, QStringLiteral("10") } }) });
        WriteExportFile(QStringLiteral("afzb.txt"), {});
    }
    void AddCommunicationsData()
    {
        const QString folder = m_dir.Root() + QStringLiteral("/ZunoComm/Data/");
        QDir().mkpath(folder);
        // QFile::copy does not overwrite, so this can be called once per test. A failed assertion
        // leaves only this helper and not the calling test, which would go on without the data.
        ASSERT_TRUE(QFile::copy(plonix::os::ResolvePath(m_dir.DataDir(), QStringLiteral("INSTEL.DBF")),
            folder + QStringLiteral("INSTEL.DBF")));
    }
    static void WriteFile(const QString &path, const QByteArray &bytes)
    {
        // An existing file is cut to nothing first, and the destructor closes it, so the bytes are
        // on disk when the helper returns.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Where CheckFonts looks for the fonts to copy; m_fontFolder is where it puts them. Both are
    // temporary, so the fonts of the machine itself are left alone.
    QTemporaryDir m_programFolder;
    QTemporaryDir m_fontFolder;
};

TEST_F(RunsTest, TeeltAssistRunEndsWithItsResultText)
{
    WriteTeeltAssistFiles();
    TdmOrderAssist module;
    // Starts with a text of its own to show that the run replaces what the caller passes in.
    QString result = QStringLiteral("oud");
    module.RunTeeltAssistImport(nullptr, result);
    EXPECT_EQ(result, QStringLiteral("De conversie is succesvol afgerond"));
    EXPECT_EQ(ReadWithDbfread(QStringLiteral("DAGBUY")).size(), 1u);
}

TEST_F(RunsTest, AnErrorThatEndsTheRunIsCountedLoggedAndPassedOn)
{
    // Only the second file is written; 11005.PSM is left out on purpose.
    WriteExportFile(QStringLiteral("afzb.txt"), {});
    TdmOrderAssist module;
    QString result;
    // The result is passed by reference and is filled although the run ends with an exception, so
    // a caller can show the text as well as the error.
    EXPECT_THROW(module.RunTeeltAssistImport(nullptr, result), ETakeOverError);
    EXPECT_EQ(result, QStringLiteral("Er zijn 1 fouten opgetreden tijdens de conversie. Raadpleeg de conversielog."));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Vereist importbestand 11005.psm is niet aangetroffen in map: ")));
    // The missing file is found out before anything is stored.
    EXPECT_TRUE(ReadWithDbfread(QStringLiteral("DAGPTY")).empty());
}

TEST_F(RunsTest, OrderAssistNeedsTheCommunicationsDataAndTheExportFilesInPlace)
{
    {
        // A block of its own, so that this refused module is gone before the communications data
        // are put in place and the later modules start.
        TdmOrderAssist module;
        QString result;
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
    // From here on the first refusal no longer applies, and the run gets as far as the counted
    // part, where errors do reach the result and the log.
    AddCommunicationsData();
    // Without package switch 17 "J" the other vendor's Windows programs would
    // have to make the export here: whatever of them lies in the take-over
    // folder or the current folder, the grower is told first where the
    // export files go and which switch to set.
    const QString placeTheExport = QStringLiteral("Priva Order-Assist kan op deze computer niet gestart worden. "
                                                  "Plaats de exportbestanden in map %1 en zet pakketschakelaar 17 op J.")
                                       .arg(ConversieFolder());
    QTemporaryDir currentFolder;
    ASSERT_TRUE(currentFolder.isValid());
    const QString before = QDir::currentPath();
    const struct {
        const char *name;
        const char *switch17;
        bool stopProgram;
        bool programInCurrentFolder;
    } cases[] = {
        { "nothing of the vendor's", "", false, false },
        { "switch 17 N, the stop program only", "N", true, false },
        { "the stop program and the order program", "N", true, true },
        { "the order program only", "", false, true },
    };
    // The log is not emptied between the cases, so the message has to occur once after the first
    // case and four times after the last.
    int runs = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RemoveAllRecords(QStringLiteral("PAKKET"));
        // PAKKET is emptied first so that the run finds this one record with switch 17. Both an
        // empty value and N count as not set.
        AddRecord(QStringLiteral("PAKKET"), { { 17, QString::fromLatin1(c.switch17) } });
        // Takes away what the previous case left behind, as the folders are shared by the cases.
        QFile::remove(ConversieFolder() + QStringLiteral("StopAutoact.exe"));
        if (c.stopProgram) {
            QDir().mkpath(ConversieFolder());
            WriteFile(ConversieFolder() + QStringLiteral("StopAutoact.exe"), "MZ");
        }
        QFile::remove(currentFolder.filePath(QStringLiteral("ORD_WIN32.exe")));
        if (c.programInCurrentFolder) {
            WriteFile(currentFolder.filePath(QStringLiteral("ORD_WIN32.exe")), "MZ");
        }
        // The current folder belongs to the whole process. It is set just before the run and put
        // back right after it, ahead of the checks, so that nothing later depends on a temporary
        // folder that is about to be removed.
        ASSERT_TRUE(QDir::setCurrent(currentFolder.path()));
        TdmOrderAssist module;
        QString result;
        QString message;
        try {
            module.RunOrderAssistConversion(nullptr, result);
        } catch (const ETakeOverError &error) {
            message = error.Message();
        }
        QDir::setCurrent(before);
        ++runs;
        EXPECT_EQ(message, placeTheExport);
        EXPECT_EQ(result, QStringLiteral("Er zijn 1 fouten opgetreden tijdens de conversie. Raadpleeg de conversielog."));
        EXPECT_EQ(LogText().count(placeTheExport), runs);
        // No line may say that a program was not found: the advice about the export files has to
        // be the first and only message, whichever program is there.
        EXPECT_FALSE(LogText().contains(QStringLiteral("niet aangetroffen")));
    }
    // With the switch set the step is passed by and the run looks for the
    // export files themselves.
    RemoveAllRecords(QStringLiteral("PAKKET"));
    // J means that the export files have been put in place by hand. None have been, so the run has
    // to stop on the first required file instead.
    AddRecord(QStringLiteral("PAKKET"), { { 17, QStringLiteral("J") } });
    TdmOrderAssist module;
    QString result;
    try {
        module.RunOrderAssistConversion(nullptr, result);
        FAIL() << "the run went on without the export files";
    } catch (const ETakeOverError &error) {
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Vereist importbestand "))) << error.Message().toStdString();
    }
    // Still four: this last run did not give the advice again.
    EXPECT_EQ(LogText().count(placeTheExport), runs);
}

// The layouts print with fontconfig's metric-compatible families in the
// place of Courier New and Arial Narrow (fonts-liberation); the barcode
// fonts have no stand-in.
void RequireMetricAliases()
{
    // A skip inside this function leaves only the function, as with an assertion. The callers
    // therefore test IsSkipped() themselves before they go on.
    PLONIX_REQUIRE_TOOL(!plonix::testing::FindTool(QStringLiteral("fc-match")).isEmpty(), "fc-match (fontconfig)");
    QProcess match;
    match.start(QStringLiteral("fc-match"), { QStringLiteral("--format=%{family}"), QStringLiteral("Arial Narrow") });
    match.waitForFinished(30000);
    // fc-match answers with its best guess even when nothing fits, so some output proves nothing;
    // the family name has to be the compatible one. If the program failed or timed out, the name
    // is missing and the requirement is not met either.
    PLONIX_REQUIRE_TOOL(match.readAllStandardOutput().contains("Liberation Sans Narrow"),
        "Liberation Sans Narrow in the place of Arial Narrow (fonts-liberation)");
}

TEST_F(RunsTest, FontsAreCopiedOnceAndEveryMissingOneIsNamed)
{
    ASSERT_NO_FATAL_FAILURE(RequireMetricAliases());
    if (IsSkipped()) {
        return;
    }
    TdmOrderAssist module;
    module.SetFontFolders(m_programFolder.path(), m_fontFolder.path());
    try {
        module.CheckFonts();
        FAIL() << "no error for a font that is nowhere";
    } catch (const ETakeOverError &error) {
        // The three barcode fonts, each named: the text fonts have their
        // metric-compatible families.
        EXPECT_EQ(error.Message(),
            QStringLiteral("Lettertype %1/ean13.ttf is niet aangetroffen.\n"
                           "Lettertype %1/fre3of9x.ttf is niet aangetroffen.\n"
                           "Lettertype %1/free3of9.ttf is niet aangetroffen.")
                .arg(m_programFolder.path()));
    }
    for (const char *font : kFonts) {
        WriteFile(m_programFolder.filePath(QString::fromLatin1(font)), "nieuw");
    }
    // One font is in the target folder beforehand with other bytes, to tell a font that was kept
    // from one that was copied.
    WriteFile(m_fontFolder.filePath(QStringLiteral("COUR.TTF")), "eigen");
    // The same module is used again after its exception: the check looks at the folders anew and
    // does not remember the missing fonts.
    module.CheckFonts();
    for (const char *font : kFonts) {
        EXPECT_TRUE(QFileInfo::exists(m_fontFolder.filePath(QString::fromLatin1(font)))) << font;
    }
    QFile kept(m_fontFolder.filePath(QStringLiteral("COUR.TTF")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("eigen"));
}

TEST_F(RunsTest, TheBarcodeFontsAloneLetTheRunPrintItsLayouts)
{
    ASSERT_NO_FATAL_FAILURE(RequireMetricAliases());
    if (IsSkipped()) {
        return;
    }
    for (const char *font : { "ean13.ttf", "fre3of9x.ttf", "free3of9.ttf" }) {
        WriteFile(m_programFolder.filePath(QString::fromLatin1(font)), "streepjes");
    }
    TdmOrderAssist module;
    module.SetFontFolders(m_programFolder.path(), m_fontFolder.path());
    module.CheckFonts();
    EXPECT_TRUE(QFileInfo::exists(m_fontFolder.filePath(QStringLiteral("ean13.ttf"))));
    EXPECT_FALSE(QFileInfo::exists(m_fontFolder.filePath(QStringLiteral("COUR.TTF"))));
}

TEST_F(RunsTest, TemplatesAndNumberClientSettings)
{
    TdmOrderAssist module;
    // Fills in paths under the test's own root; fields 42, 76 and 98 are samples of them.
    module.WriteSettingsTemplates();
    const QString excel = m_dir.Root() + QStringLiteral("/Bedrijf/Excel/");
    EXPECT_EQ(StoredField(QStringLiteral("INSTEL"), 1, 42).trimmed(), excel + QStringLiteral("LeegOverzicht-OPR.xls"));
    EXPECT_EQ(StoredField(QStringLiteral("INSTEL"), 1, 76).trimmed(), excel + QStringLiteral("LeegOverzicht-2J.xls"));
    EXPECT_EQ(StoredField(QStringLiteral("INSTEL"), 1, 98).trimmed(), m_dir.Root() + QStringLiteral("/Import/"));

    QTemporaryDir client;
    // The folder is a setting of the whole process. It decides where DeliveryNoteClientIniFile()
    // points, so the path is fetched while the folder is set; after the reset the file is still
    // read through that kept path.
    SetDeliveryNoteClientFolder(client.path());
    module.SetLetterNumberPassword(QStringLiteral("geheim"));
    module.SetFirstFhGrowerNumber(4321);
    module.WriteNumberClientIni();
    const QString ini = DeliveryNoteClientIniFile();
    SetDeliveryNoteClientFolder(QString());
    const QString section = QStringLiteral("Drevon_FH");
    // The default is an empty string, so a key that was not written fails the comparison instead
    // of passing unnoticed.
    auto read = [&](const char *key) {
        return plonix::ini::ReadIniString(ini, section, QString::fromLatin1(key), QString());
    };
    EXPECT_EQ(read("Kweker"), QStringLiteral("4321"));
    EXPECT_EQ(read("Aantal"), QStringLiteral("759"));
    EXPECT_EQ(read("Softwareleverancier"), QStringLiteral("WQK"));
    EXPECT_EQ(read("Wachtwoord"), QStringLiteral("geheim"));
    EXPECT_EQ(read("Doelfile"), m_dir.Root() + QStringLiteral("/Import/drevon.txt"));
    EXPECT_EQ(read("Logfile"), m_dir.Root() + QStringLiteral("/Edi/Data/In/Log/verw.log"));
    EXPECT_EQ(read("Gebruik"), QStringLiteral("LIVE"));
    EXPECT_TRUE(read("URLWebservice").startsWith(QStringLiteral("https://")));
    // The file holds the password, so group and others must not be able to read it. Masking with
    // the two read bits leaves an empty set only when neither is set; other bits are not looked
    // at.
    EXPECT_EQ(
        QFileInfo(ini).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    EXPECT_FALSE(LogText().contains(QStringLiteral("geheim")));
}

} // namespace

namespace {

class CleanRunTest : public RunsTest {
protected:
    void SetUp() override
    {
        // The base class goes first because the rest builds on its m_dir. If an assertion below
        // fails, gtest skips the test body but still calls TearDown().
        RunsTest::SetUp();
        ASSERT_TRUE(m_keys.isValid());
        // The key file is set before the communications tables are made, and lies in a temporary
        // folder, so the passwords stored by a test are not tied to a key outside it.
        zunocomm::SetSettingsSecretKeyFile(m_keys.path() + QStringLiteral("/zunocomm.key"));
        QString error;
        ASSERT_TRUE(zunocomm::CreateDataDirectory(m_dir.Root() + QStringLiteral("/ZunoComm/Data/"),
            plonix::testing::SourcePath(QStringLiteral("apps/zunocomm/dictionary")), &error))
            << error.toStdString();
        // The run demands the presence of its files, not their contents. With an empty one for
        // each name, a test only writes the files that matter to it.
        for (const QString &name : TdmOrderAssist::OrderAssistFileNames()) {
            WriteExportFile(name, {});
        }
        // With all fonts in the target folder these tests need neither fontconfig nor the program
        // folder.
        for (const char *font : kFonts) {
            WriteFile(m_fontFolder.filePath(QString::fromLatin1(font)), "eigen");
        }
        // The export files are there already: the order program is not started.
        RemoveAllRecords(QStringLiteral("PAKKET"));
        AddRecord(QStringLiteral("PAKKET"), { { 17, QStringLiteral("J") } });
        // The number client's settings go beside the test's own client, not
        // beside the test program.
        ASSERT_TRUE(m_clientFolder.isValid());
        SetDeliveryNoteClientFolder(m_clientFolder.path());
    }
    void TearDown() override
    {
        // Both settings outlive the fixture, while the folders they point to are removed with it.
        // They are cleared here, before the members are destroyed, so that the next test does not
        // write into a folder that is gone.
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
    // Needed before each full run: the fonts are part of it, and these are the folders that
    // SetUp() prepared.
    module.SetFontFolders(m_programFolder.path(), m_fontFolder.path());
    QString result;
    module.RunOrderAssistConversion(nullptr, result);
    EXPECT_EQ(result, QStringLiteral("De conversie is succesvol afgerond"));
}

// Another workstation: a process of its own that holds the record locks of
// the given records (table file, field number, value) until it is freed.
class TOtherWorkstation {
public:
    explicit TOtherWorkstation(const QStringList &records)
    {
        // The helper program is expected in the same folder as the test program. Its arguments
        // come in threes, one triple for each record to lock.
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/takeover_lock_holder"), records);
        m_started = m_process.waitForStarted(10000);
    }
    ~TOtherWorkstation()
    {
        // A line on its input, or the end of that input, tells the helper to let go. If it has not
        // ended after ten seconds it is killed and waited for, so that no lock and no process
        // outlives the test.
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
        // Answers at once when the helper did not start, and gives the failed comparison a text
        // that says so.
        if (!m_started) {
            return QByteArrayLiteral("not started");
        }
        QElapsedTimer timer;
        timer.start();
        // Waits in steps of 100 ms, for 20 seconds at most, until a whole line has come in, and
        // gives up earlier when the helper has ended. After that readLine() returns whatever there
        // is, perhaps nothing, which the caller's comparison with "locked" turns into a failure.
        while (!m_process.canReadLine() && timer.elapsed() < 20000) {
            if (m_process.state() == QProcess::NotRunning) {
                break;
            }
            m_process.waitForReadyRead(100);
        }
        return m_process.readLine().trimmed();
    }

private:
    QProcess m_process;
    // Remembers the outcome of the start, so that FirstLine() need not wait for a helper that is
    // not there.
    bool m_started = false;
};

TEST_F(CleanRunTest, RecordsHeldByAnotherWorkstationAreCountedAndTheRestIsWritten)
{
    RemoveAllRecords(QStringLiteral("BEDRF"));
    AddRecord(QStringLiteral("BEDRF"), { { 1, QStringLiteral("001") }, { 2, QStringLiteral("Oude naam") } });
    const QString commFolder = m_dir.Root() + QStringLiteral("/ZunoComm/Data/");
    {
        // The table is open only within this block, so the test itself does not have it open when
        // the other process takes its lock.
        TDbfTb comm(nullptr);
        comm.SetDatabaseName(commFolder);
        comm.SetTableName(QStringLiteral("INSTEL.DBF"));
        ASSERT_TRUE(comm.TryOpen());
        QStringList values;
        // Empty values are enough: there has to be a record for company 001 that can be locked,
        // and an empty POP3 user that can be seen to stay empty.
        values.resize(60);
        ASSERT_TRUE(zunocomm::SaveSettingsRecord(&comm, QStringLiteral("001"), values));
    }
    // This location and the product below touch neither locked record; they are the part of the
    // run that must still get through.
    WriteExportFile(QStringLiteral("vest.txt"), { Line(6, { { 5, QStringLiteral("Kas 1") }, { 6, QStringLiteral("1") } }) });
    WriteExportFile(QStringLiteral("prod.txt"),
        { Line(6, { { 1, QStringLiteral("1") }, { 3, QStringLiteral("roos") }, { 5, QStringLiteral("Roos") },
            { 6, QStringLiteral("100") } }) });
    // Meant for the communications record that is locked: the user name kweker must not arrive
    // there.
    WriteExportFile(QStringLiteral("comm.txt"),
        { Line(13, { { 4, QStringLiteral("1") }, { 6, QStringLiteral("kweker") }, { 7, QStringLiteral("pop.example.nl") },
            { 13, QStringLiteral("1") } }) });

    // The company window open on one workstation, the communications
    // program's settings on the same or another: both records are locked.
    TOtherWorkstation other({ plonix::os::ResolvePath(m_dir.DataDir(), QStringLiteral("BEDRF.DBF")),
        QStringLiteral("1"), QStringLiteral("001"), commFolder + QStringLiteral("INSTEL.DBF"),
        QString::number(zunocomm::kInstelCompany), QStringLiteral("001") });
    // The run may start only when both locks are held; otherwise it could write the records first
    // and the test would pass or fail by chance.
    ASSERT_EQ(other.FirstLine(), QByteArray("locked"));

    TdmOrderAssist module;
    module.SetFontFolders(m_programFolder.path(), m_fontFolder.path());
    QString result;
    module.RunOrderAssistConversion(nullptr, result);
    // One error for each locked record. Neither of them ends the run, so no exception is expected
    // here.
    EXPECT_EQ(result, QStringLiteral("Er zijn 2 fouten opgetreden tijdens de conversie. Raadpleeg de conversielog."));
    const QString log = LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("Record van BEDRF kon niet gewijzigd worden"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Fout bij opslaan communicatie-instellingen van bedrijf 001")));

    // The held records are as they were, the rest of the run is written.
    const auto companies = ReadWithDbfread(QStringLiteral("BEDRF"));
    // The refused change must not have led to a second company record either.
    ASSERT_EQ(companies.size(), 1u);
    EXPECT_EQ(companies[0].value(QStringLiteral("BDNAAM")).toString(), QStringLiteral("Oude naam"));
    const auto locations = ReadWithDbfread(QStringLiteral("BEDRFLOC"));
    // Looks for the new row anywhere in the table, as other locations may be stored there already.
    EXPECT_TRUE(std::any_of(locations.begin(), locations.end(),
        [](const QJsonObject &row) { return row.value(QStringLiteral("DBLNAAM")).toString() == QStringLiteral("Kas 1"); }));
    const auto products = ReadWithDbfread(QStringLiteral("PROD"));
    EXPECT_TRUE(std::any_of(products.begin(), products.end(),
        [](const QJsonObject &row) { return row.value(QStringLiteral("PROMS")).toString() == QStringLiteral("Roos"); }));
    // The number client's settings are written in spite of the two errors.
    EXPECT_TRUE(QFileInfo::exists(DeliveryNoteClientIniFile()));
    {
        // The helper still holds its locks at this point, since it lives until the end of the
        // test; reading the record is possible all the same.
        TDbfTb comm(nullptr);
        comm.SetDatabaseName(commFolder);
        comm.SetTableName(QStringLiteral("INSTEL.DBF"));
        ASSERT_TRUE(comm.TryOpen());
        EXPECT_TRUE(zunocomm::GetPop3User(&comm, QStringLiteral("001")).trimmed().isEmpty());
    }
}

} // namespace

namespace {

QString RunsT(const char *text) { return QString::fromLatin1(text); }

int CountWhere(const std::vector<QJsonObject> &rows, const char *field, const QString &value)
{
    // Values are trimmed before the comparison, so the padding of a field does not matter. A row
    // without the field counts as one with an empty value.
    return int(std::count_if(rows.begin(), rows.end(), [&](const QJsonObject &row) {
        return row.value(RunsT(field)).toString().trimmed() == value;
    }));
}

TEST_F(CleanRunTest, TransactionsOnlyWritesTheTransactionsAndASecondRunAddsNothing)
{
    // Not switched on: a run that started the order program would fail.
    RemoveAllRecords(RunsT("PAKKET"));
    AddRecord(RunsT("PAKKET"), { { 17, RunsT("N") } });
    RemoveAllRecords(RunsT("BEDRF"));
    // Field 10 holds the next order number: the invoice order is to get 41 and leave 42 behind.
    AddRecord(RunsT("BEDRF"), { { 1, RunsT("001") }, { 2, RunsT("Eigen naam") }, { 10, RunsT("41") } });
    WriteExportFile(RunsT("vest.txt"), { Line(6, { { 5, RunsT("Kas 1") }, { 6, RunsT("1") } }) });
    WriteExportFile(RunsT("config.txt"), { Line(3, { { 1, RunsT("brief-geheim") }, { 3, RunsT("BRFPSSWD") } }) });
    // The buyers, growers, products, packaging, cultivations and printers are given although this
    // kind of run has to pass them by. With empty files their unchanged counts would prove
    // nothing.
    WriteExportFile(RunsT("kopr.txt"),
        { Line(13,
            { { 4, RunsT("1") }, { 6, RunsT("2") }, { 10, RunsT("Koper FH") }, { 11, RunsT("bloem") }, { 12, RunsT("501") },
                { 13, RunsT("2") } }) });
    WriteExportFile(RunsT("veve.txt"), { Line(39, { { 36, RunsT("De Tuin") }, { 37, RunsT("1") }, { 38, RunsT("123") }, { 39, RunsT("2") } }) });
    WriteExportFile(RunsT("prod.txt"), { Line(6, { { 3, RunsT("roos") }, { 5, RunsT("Priva roos") }, { 6, RunsT("100") } }) });
    WriteExportFile(RunsT("fust.txt"), { Line(6, { { 4, RunsT("Emmer") }, { 6, RunsT("581") } }) });
    WriteExportFile(RunsT("tlt.txt"), { Line(17, { { 14, RunsT("2005307") }, { 15, RunsT("2005231") }, { 17, RunsT("RZ05") } }) });
    WriteExportFile(RunsT("printer.txt"), { Line(2, { { 1, RunsT("Laser") }, { 2, RunsT("1") } }) });
    // Party 7 is for the day statement, while party 8, of the other kind, is an invoice and
    // becomes an order with number 300.
    WriteExportFile(RunsT("tpty.txt"),
        { Party(RunsT("1"), 7, RunsT("100"), { { 45, RunsT("1234") } }), Party(RunsT("2"), 8, RunsT("300"), { { 10, RunsT("80") } }) });
    // The fourth and fifth values differ per transaction: party 7 is sold to 500 and 501, which
    // makes two buyers, and party 8 has a single line.
    WriteExportFile(RunsT("trns.txt"),
        { Transaction(7, 1, RunsT("20.00"), 10, 500), Transaction(7, 2, RunsT("30.00"), 10, 501),
            Transaction(8, 1, RunsT("12.50"), 2, 600) });

    // The grower's own invoice with the same number is another order.
    AddRecord(RunsT("ORDER"),
        { { 1, RunsT("001") }, { 2, RunsT("     7") }, { 13, RunsT("FH    N") }, { 14, RunsT("FAC") }, { 27, RunsT("300") },
            { 55, RunsT("Eigen factuur") } });

    // A new module for each run, so the second one can know what was taken over only from the
    // tables.
    auto run = [&] {
        TdmOrderAssist module;
        module.SetTransactionsOnly(true);
        module.SetFontFolders(m_programFolder.path(), m_fontFolder.path());
        QString result;
        module.RunOrderAssistConversion(nullptr, result);
        return result;
    };
    const auto tableSizes = [&] {
        std::map<QString, size_t> sizes;
        for (const char *table : { "BEDRFLOC", "RELATIE", "LOCBLOC", "PROD", "FUST", "TEELT", "DRKGEG", "DAGPTY",
                 "DAGBUY", "ORDER", "ORDREG" }) {
            sizes[RunsT(table)] = ReadWithDbfread(RunsT(table)).size();
        }
        return sizes;
    };
    // Taken after the grower's own invoice was stored, so that one is part of the starting count
    // and does not have to be subtracted below.
    const auto before = tableSizes();
    ASSERT_EQ(run(), RunsT("De conversie is succesvol afgerond"));

    // The company locations, the day statement with its buyers and the
    // invoice order with its line; no relations, products, packaging,
    // cultivations or printers.
    const auto first = tableSizes();
    EXPECT_EQ(first.at(RunsT("BEDRFLOC")), before.at(RunsT("BEDRFLOC")) + 1);
    EXPECT_EQ(CountWhere(ReadWithDbfread(RunsT("BEDRFLOC")), "DBLNAAM", RunsT("Kas 1")), 1);
    for (const char *table : { "RELATIE", "LOCBLOC", "PROD", "FUST", "TEELT", "DRKGEG" }) {
        EXPECT_EQ(first.at(RunsT(table)), before.at(RunsT(table))) << table;
    }
    // New records are added at the end, so back() is the one of this run.
    const auto parties = ReadWithDbfread(RunsT("DAGPTY"));
    ASSERT_EQ(parties.size(), before.at(RunsT("DAGPTY")) + 1);
    // The two transactions of party 7 together: 20.00 + 30.00 = 50.00.
    EXPECT_EQ(parties.back().value(RunsT("DPTOMZ")).toString().trimmed(), RunsT("50.00"));
    EXPECT_EQ(first.at(RunsT("DAGBUY")), before.at(RunsT("DAGBUY")) + 2);
    const auto orders = ReadWithDbfread(RunsT("ORDER"));
    ASSERT_EQ(orders.size(), before.at(RunsT("ORDER")) + 1);
    EXPECT_EQ(orders.back().value(RunsT("OID")).toString().trimmed(), RunsT("41"));
    // The grower's own order has the same invoice number, and still this one was added and not
    // passed over as a duplicate.
    EXPECT_EQ(orders.back().value(RunsT("OFACTNR")).toString().trimmed(), RunsT("300"));
    EXPECT_EQ(first.at(RunsT("ORDREG")), before.at(RunsT("ORDREG")) + 1);
    // The company record keeps its own name: the growers are not taken over.
    EXPECT_EQ(StoredField(RunsT("BEDRF"), 1, 2).trimmed(), RunsT("Eigen naam"));
    // The report templates and the number client's settings with the
    // configuration's password and no grower number.
    EXPECT_EQ(StoredField(RunsT("INSTEL"), 1, 42).trimmed(),
        m_dir.Root() + RunsT("/Bedrijf/Excel/LeegOverzicht-OPR.xls"));
    const QString ini = DeliveryNoteClientIniFile();
    EXPECT_EQ(plonix::ini::ReadIniString(ini, RunsT("Drevon_FH"), RunsT("Wachtwoord"), QString()), RunsT("brief-geheim"));
    // There was no file yet from an earlier run, so there is no grower number to keep and 0 is
    // written.
    EXPECT_EQ(plonix::ini::ReadIniString(ini, RunsT("Drevon_FH"), RunsT("Kweker"), QString()), RunsT("0"));

    // The same export again adds nothing.
    ASSERT_EQ(run(), RunsT("De conversie is succesvol afgerond"));
    // Compares all eleven tables at once, those the run writes and those it leaves alone.
    EXPECT_EQ(tableSizes(), first);
    // Order number 41 was used once. The second run recognised the order before it drew a number,
    // otherwise this would be 43.
    EXPECT_EQ(StoredField(RunsT("BEDRF"), 1, 10).trimmed(), RunsT("42"));
    EXPECT_TRUE(LogText().contains(RunsT("Factuurorder van partij 300 niet ingelezen. Bestaat al.")));
}

// The user presses Esc at the first step after a busy text was shown.
class TEscapeAfter : public TScriptedInteraction {
public:
    explicit TEscapeAfter(const QString &text) : m_text(text) { }

protected:
    void OnProgressStep(qint64 position, qint64 total, const QString &text) override
    {
        // The base class handles the step first, so that the usual record of the progress is kept.
        TScriptedInteraction::OnProgressStep(position, total, text);
        // The awaited text itself does not cancel yet. The next step with an empty text does, and
        // steps with another text in between change nothing. Since the mark is cleared first, one
        // showing of the text gives one cancel.
        if (text == m_text) {
            m_seen = true;
        } else if (m_seen && text.isEmpty()) {
            m_seen = false;
            ProgressCancel();
        }
    }

private:
    QString m_text;
    bool m_seen = false;
};

TEST_F(CleanRunTest, AnAbortDuringTheProductsKeepsWhatIsWrittenAndSkipsTheRest)
{
    // Three products, so there is something on both sides of the abort.
    WriteExportFile(RunsT("prod.txt"),
        { Line(6, { { 5, RunsT("Roos") }, { 6, RunsT("101") } }), Line(6, { { 5, RunsT("Tulp") }, { 6, RunsT("102") } }),
            Line(6, { { 5, RunsT("Lelie") }, { 6, RunsT("103") } }) });
    // Packaging and cultivations come after the products in the run; unchanged counts show that
    // the abort reached past its own step.
    WriteExportFile(RunsT("fust.txt"), { Line(6, { { 4, RunsT("Emmer") }, { 6, RunsT("581") } }) });
    WriteExportFile(RunsT("tlt.txt"), { Line(17, { { 14, RunsT("2005307") }, { 15, RunsT("2005231") }, { 17, RunsT("RZ05") } }) });
    const size_t productsBefore = ReadWithDbfread(RunsT("PROD")).size();
    const size_t packagingBefore = ReadWithDbfread(RunsT("FUST")).size();
    const size_t cultivationsBefore = ReadWithDbfread(RunsT("TEELT")).size();

    // Puts the scripted user in place for the rest of this test; it waits for the text shown when
    // the products are being stored.
    TInteractionScope<TEscapeAfter> escape(RunsT("Bezig met opslaan producten"));
    TdmOrderAssist module;
    module.SetFontFolders(m_programFolder.path(), m_fontFolder.path());
    QString result;
    try {
        module.RunOrderAssistConversion(nullptr, result);
        FAIL() << "the run went on after the abort";
    } catch (const ETakeOverError &error) {
        EXPECT_EQ(error.Message(), RunsT("Import is door de gebruiker afgebroken."));
    }
    // An abort by the user is treated like an error that ends the run: it is counted, logged and
    // passed on.
    EXPECT_EQ(result, RunsT("Er zijn 1 fouten opgetreden tijdens de conversie. Raadpleeg de conversielog."));
    EXPECT_TRUE(LogText().contains(RunsT("Import is door de gebruiker afgebroken.")));
    // The product written before the abort stays; the later products and
    // conversions and the number client's settings are not written.
    const auto products = ReadWithDbfread(RunsT("PROD"));
    // The cancel is given at the first step, and the product of that step is still stored whole.
    // Only Tulp and Lelie are missing.
    ASSERT_EQ(products.size(), productsBefore + 1);
    EXPECT_EQ(products.back().value(RunsT("PROMS")).toString(), RunsT("Roos"));
    EXPECT_EQ(ReadWithDbfread(RunsT("FUST")).size(), packagingBefore);
    EXPECT_EQ(ReadWithDbfread(RunsT("TEELT")).size(), cultivationsBefore);
    EXPECT_FALSE(QFileInfo::exists(DeliveryNoteClientIniFile()));
}

TEST_F(CleanRunTest, WithTheTransactionsSwitchedOffEverythingElseIsTakenOver)
{
    RemoveAllRecords(RunsT("PAKKET"));
    // Field 25 switches the transactions off, and 17 still says that the export files are in
    // place.
    AddRecord(RunsT("PAKKET"), { { 17, RunsT("J") }, { 25, RunsT("J") } });
    WriteExportFile(RunsT("prod.txt"), { Line(6, { { 5, RunsT("Roos") }, { 6, RunsT("101") } }) });
    // A party and its transaction are offered, so that the unchanged DAGPTY count is the doing of
    // the switch and not of an empty export.
    WriteExportFile(RunsT("tpty.txt"), { Party(RunsT("1"), 7, RunsT("100")) });
    WriteExportFile(RunsT("trns.txt"), { Transaction(7, 1, RunsT("20.00"), 10, 500) });
    const size_t productsBefore = ReadWithDbfread(RunsT("PROD")).size();
    const size_t partiesBefore = ReadWithDbfread(RunsT("DAGPTY")).size();

    TdmOrderAssist module;
    module.SetFontFolders(m_programFolder.path(), m_fontFolder.path());
    QString result;
    module.RunOrderAssistConversion(nullptr, result);
    EXPECT_EQ(result, RunsT("De conversie is succesvol afgerond"));
    EXPECT_EQ(ReadWithDbfread(RunsT("PROD")).size(), productsBefore + 1);
    EXPECT_EQ(ReadWithDbfread(RunsT("DAGPTY")).size(), partiesBefore);
    // The step is not even started: its opening line is missing from the log.
    EXPECT_FALSE(LogText().contains(RunsT("Begin import transacties")));
    EXPECT_TRUE(QFileInfo::exists(DeliveryNoteClientIniFile()));
}


// Every table of a folder as python3-dbfread reads it: table name to its
// records, each a JSON text, in file order.
std::map<QString, QStringList> TablesOf(const QString &folder)
{
    // Prints one JSON object with the table names in capitals, whatever the case of the file name.
    // Sorted keys make equal records equal texts; values JSON does not know, such as dates, become
    // strings, and bytes that cannot be decoded are replaced, so no record stops the script.
    static const char *const script = R"PY(
import sys, json, dbfread, glob, os
out = {}
for path in sorted(glob.glob(os.path.join(sys.argv[1], '*'))):
    if not path.upper().endswith('.DBF'):
        continue
    t = dbfread.DBF(path, encoding='cp1252', char_decode_errors='replace')
    out[os.path.basename(path).upper()] = [json.dumps(dict((k, v if isinstance(v, (str, int, float)) or v is None else str(v)) for k, v in r.items()), sort_keys=True) for r in t]
print(json.dumps(out))
)PY";
    QProcess process;
    process.start(RunsT("/usr/bin/python3"), { RunsT("-c"), RunsT(script), folder });
    // A failed or slow script marks the test as failed but does not stop it; the output then gives
    // no object and the map stays empty.
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    std::map<QString, QStringList> tables;
    const QJsonObject all = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    for (auto it = all.begin(); it != all.end(); ++it) {
        QStringList records;
        for (const QJsonValue &record : it.value().toArray()) {
            records << record.toString();
        }
        tables[it.key()] = records;
    }
    return tables;
}

// An export that holds a record of every kind the run converts.
class FullExportTest : public CleanRunTest {
protected:
    void SetUp() override
    {
        // An assertion that fails in the base SetUp() returns from that function only. The check
        // after it keeps the export from being built on a half-made set-up.
        CleanRunTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        RemoveAllRecords(RunsT("BEDRF"));
        AddRecord(RunsT("BEDRF"), { { 1, RunsT("001") }, { 2, RunsT("Eigen naam") }, { 10, RunsT("41") } });
        // The auction location that the checks expect in the messages, in its two parts: the code
        // padded to six positions, and N.
        RemoveAllRecords(RunsT("LOCATIE"));
        AddRecord(RunsT("LOCATIE"), { { 1, RunsT("FH    ") }, { 2, RunsT("N") } });
        {
            // Company 001 needs its settings record before the run, which then fills it from
            // comm.txt.
            TDbfTb comm(nullptr);
            comm.SetDatabaseName(CommFolder());
            comm.SetTableName(RunsT("INSTEL.DBF"));
            ASSERT_TRUE(comm.TryOpen());
            QStringList values;
            values.resize(60);
            ASSERT_TRUE(zunocomm::SaveSettingsRecord(&comm, RunsT("001"), values));
        }
        // naw.txt: delivery location (2), e-mail (4), remark (7), postal
        // street (13), contact (20), name (23), number (24).
        WriteExportFile(RunsT("naw.txt"),
            { Line(24,
                  { { 2, RunsT("4") }, { 4, RunsT("inkoop@example.nl") }, { 7, RunsT("Belt graag") }, { 13, RunsT("Postweg 2") },
                      { 20, RunsT("Jan") }, { 23, RunsT("Bloemen BV") }, { 24, RunsT("7") } }) });
        // Refers to naw record 7 for its address, the same one that both buyers use.
        WriteExportFile(RunsT("vest.txt"), { Line(6, { { 3, RunsT("7") }, { 5, RunsT("Kas 1") }, { 6, RunsT("1") } }) });
        WriteExportFile(RunsT("aflc.txt"), { Line(2, { { 1, RunsT("Dock 4") }, { 2, RunsT("4") } }) });
        WriteExportFile(RunsT("config.txt"), { Line(3, { { 1, RunsT("brief-geheim") }, { 3, RunsT("BRFPSSWD") } }) });
        // kopr.txt: search list (4), discount (5), channel (6), transport (7),
        // naw (8), name (10), search name (11), number (12), auction (13).
        // The second buyer is the web shop's (auction 51), with a memo, a
        // contact and a delivery location of its own.
        WriteExportFile(RunsT("kopr.txt"),
            { Line(13,
                  { { 4, RunsT("1") }, { 5, RunsT("2.5") }, { 6, RunsT("2") }, { 7, RunsT("2") }, { 8, RunsT("7") }, { 10, RunsT("Koper FH") },
                      { 11, RunsT("bloem") }, { 12, RunsT("501") }, { 13, RunsT("2") } }),
                Line(13,
                    { { 4, RunsT("0") }, { 6, RunsT("2") }, { 7, RunsT("2") }, { 8, RunsT("7") }, { 10, RunsT("Webwinkel") },
                        { 11, RunsT("web") }, { 12, RunsT("900") }, { 13, RunsT("51") } }) });
        WriteExportFile(RunsT("verv.txt"), { Line(5, { { 4, RunsT("Transport Jansen") }, { 5, RunsT("3") } }) });
        // veve.txt: two FloraHolland grower numbers make grower relations.
        const auto link = [](const char *grower, const char *name) {
            // Both links get auction 2 and company location 1, so the two differ only in grower
            // number and name.
            return Line(39,
                { { 36, RunsT(name) }, { 35, RunsT("Kasweg 1") }, { 34, RunsT("Naaldwijk") }, { 37, RunsT("1") }, { 38, RunsT(grower) },
                    { 39, RunsT("2") } });
        };
        WriteExportFile(RunsT("veve.txt"), { link("123", "De Tuin"), link("124", "De Kas") });
        WriteExportFile(RunsT("veil.txt"),
            { Line(18, { { 2, RunsT("wacht") }, { 3, RunsT("kweker1") }, { 4, RunsT("https://beeld.example/nl") }, { 18, RunsT("2") } }) });
        // Product 120 ties several files together: psor.txt, vgrpprod.txt and srgl.txt refer to it
        // below.
        WriteExportFile(RunsT("prod.txt"), { Line(6, { { 1, RunsT("1") }, { 3, RunsT("roos") }, { 5, RunsT("Roos") }, { 6, RunsT("120") } }) });
        WriteExportFile(RunsT("psor.txt"), { Line(6, { { 2, RunsT("1") }, { 3, RunsT("5") }, { 4, RunsT("83") }, { 6, RunsT("120") } }) });
        // Packaging 581 is the one that the loading in srgb.txt uses.
        WriteExportFile(RunsT("fust.txt"), { Line(6, { { 4, RunsT("Emmer") }, { 6, RunsT("581") } }) });
        WriteExportFile(RunsT("tlt.txt"), { Line(17, { { 14, RunsT("2005307") }, { 15, RunsT("2005231") }, { 17, RunsT("RZ05") } }) });
        // Belongs to cultivation RZ05 of the line before.
        WriteExportFile(RunsT("tltfase.txt"), { Line(3, { { 1, RunsT("1500") }, { 2, RunsT("2005232") }, { 3, RunsT("RZ05") } }) });
        WriteExportFile(RunsT("vgrp.txt"), { Line(4, { { 2, RunsT("Groep A") }, { 3, RunsT("A") }, { 4, RunsT("2") } }) });
        // Puts product 120 into group A of auction 2, which vgrp.txt has just given.
        WriteExportFile(RunsT("vgrpprod.txt"), { Line(15, { { 9, RunsT("1") }, { 13, RunsT("120") }, { 14, RunsT("A") }, { 15, RunsT("2") } }) });
        // srgl.txt / srgb.txt: one standard line with one loading.
        WriteExportFile(RunsT("srgl.txt"),
            { Line(19,
                { { 8, RunsT("5") }, { 10, RunsT("T1") }, { 11, RunsT("0.25") }, { 13, RunsT("120") }, { 16, RunsT("Roos lang") },
                    { 17, RunsT("1") }, { 18, RunsT("1") }, { 19, RunsT("2") } }) });
        WriteExportFile(RunsT("srgb.txt"),
            { Line(9, { { 3, RunsT("4") }, { 4, RunsT("10") }, { 5, RunsT("40") }, { 6, RunsT("50") }, { 7, RunsT("581") }, { 8, RunsT("1") },
                          { 9, RunsT("5") } }) });
        WriteExportFile(RunsT("printer.txt"), { Line(10, { { 8, RunsT("HP kantoor") }, { 9, RunsT("1") }, { 10, RunsT("1") } }) });
        WriteExportFile(RunsT("comm.txt"),
            { Line(13,
                { { 4, RunsT("1") }, { 5, RunsT("pop-geheim") }, { 6, RunsT("kweker") }, { 7, RunsT("pop.example.nl") },
                    { 8, RunsT("kweker@example.nl") }, { 9, RunsT("smtp.example.nl") }, { 13, RunsT("1") } }) });
        WriteExportFile(RunsT("brfreeks.txt"),
            { Line(8, { { 1, RunsT("A00500") }, { 2, RunsT("7") }, { 6, RunsT("A00400") }, { 7, RunsT("2026013") } }) });
        WriteExportFile(RunsT("stpl.txt"),
            { Line(26, { { 6, RunsT("1") }, { 18, RunsT("A00500") }, { 19, RunsT("A00411") }, { 25, RunsT("FH brieven") }, { 26, RunsT("1") } }) });
        WriteExportFile(RunsT("stvk.txt"), { Line(8, { { 2, RunsT("1") }, { 4, RunsT("1") }, { 5, RunsT("2") }, { 8, RunsT("2") } }) });
        WriteExportFile(RunsT("tpty.txt"),
            { Party(RunsT("1"), 7, RunsT("100"), { { 45, RunsT("1234") } }), Party(RunsT("2"), 8, RunsT("300"), { { 10, RunsT("80") } }) });
        // Both sales go to 501, the first buyer in kopr.txt.
        WriteExportFile(RunsT("trns.txt"),
            { Transaction(7, 1, RunsT("20.00"), 10, 501), Transaction(8, 1, RunsT("12.50"), 2, 501) });
    }
    QString CommFolder() const { return m_dir.Root() + RunsT("/ZunoComm/Data/"); }
    QString Run(bool transactionsOnly = false)
    {
        // A fresh module per run, as with a restarted program; what carries over between runs is
        // in the tables and the ini file.
        TdmOrderAssist module;
        module.SetTransactionsOnly(transactionsOnly);
        module.SetFontFolders(m_programFolder.path(), m_fontFolder.path());
        QString result;
        module.RunOrderAssistConversion(nullptr, result);
        return result;
    }
    // Every table the run may write: the data directory's and the
    // communications program's; the protected passwords of the latter are
    // stored anew at each write, so they are compared in clear.
    std::map<QString, QStringList> Tables()
    {
        std::map<QString, QStringList> tables = TablesOf(m_dir.DataDir());
        for (auto &[name, records] : TablesOf(CommFolder())) {
            // The prefix keeps the two INSTEL.DBF tables apart, as both folders have one. The raw
            // records of this one are dropped here and replaced below by the readable fields.
            tables[RunsT("ZUNOCOMM/") + name] = name == RunsT("INSTEL.DBF") ? QStringList() : records;
        }
        TDbfTb comm(nullptr);
        comm.SetDatabaseName(CommFolder());
        comm.SetTableName(RunsT("INSTEL.DBF"));
        EXPECT_TRUE(comm.TryOpen());
        QStringList fields;
        // Fields are numbered from 1, so the last one is included. Just the record of company 001
        // is compared in this way.
        for (int field = 1; field <= zunocomm::kInstelFieldCount; ++field) {
            fields << zunocomm::ReadSettingsField(&comm, RunsT("001"), field);
        }
        tables[RunsT("ZUNOCOMM/INSTEL.DBF")] = fields;
        return tables;
    }
};

TEST_F(FullExportTest, ASecondFullRunAddsNothingAndChangesNoTable)
{
    // Besides the invoice party of the export, one whose party number has
    // nine characters: the invoice number holds eight, so it is refused
    // (one error in each run), never booked under a cut number.
    WriteExportFile(RunsT("tpty.txt"),
        { Party(RunsT("1"), 7, RunsT("100"), { { 45, RunsT("1234") } }), Party(RunsT("2"), 8, RunsT("300"), { { 10, RunsT("80") } }),
            Party(RunsT("2"), 9, RunsT("123456789"), { { 10, RunsT("80") } }) });
    WriteExportFile(RunsT("trns.txt"),
        { Transaction(7, 1, RunsT("20.00"), 10, 501), Transaction(8, 1, RunsT("12.50"), 2, 501),
            Transaction(9, 1, RunsT("12.50"), 2, 501) });
    const QString oneError = RunsT("Er zijn 1 fouten opgetreden tijdens de conversie. Raadpleeg de conversielog.");
    // The refused party costs one error and no more: the run goes on, and the checks below find
    // the other party of the same file stored.
    ASSERT_EQ(Run(), oneError) << LogText().toStdString();
    const auto first = Tables();
    // The first run took over every kind of record.
    const auto relations = ReadWithDbfread(RunsT("RELATIE"));
    EXPECT_EQ(CountWhere(relations, "RLTYPE", RunsT("ZTR")), 1);
    EXPECT_EQ(CountWhere(relations, "RLTYPE", RunsT("ZAV")), 2);
    EXPECT_EQ(CountWhere(relations, "RLIBSINM", RunsT("900")), 1);
    // Koper FH and the web shop's buyer have the one naw record.
    EXPECT_EQ(ReadWithDbfread(RunsT("RELMEMO")).size(), 2u);
    EXPECT_EQ(ReadWithDbfread(RunsT("RLCONT")).size(), 2u);
    EXPECT_EQ(ReadWithDbfread(RunsT("AFLOC")).size(), 2u);
    EXPECT_EQ(CountWhere(ReadWithDbfread(RunsT("ORDER")), "ORISSBL", RunsT("J")), 1);
    EXPECT_EQ(CountWhere(ReadWithDbfread(RunsT("ORDER")), "OFACTNR", RunsT("300")), 1);
    // The first eight characters of 123456789, the number under which a cut value would have been
    // stored.
    EXPECT_EQ(CountWhere(ReadWithDbfread(RunsT("ORDER")), "OFACTNR", RunsT("12345678")), 0);
    // The single printer of the export gives three definitions.
    EXPECT_EQ(CountWhere(ReadWithDbfread(RunsT("DRKGEG")), "PRIN", RunsT("HP kantoor")), 3);

    ASSERT_EQ(Run(), oneError) << LogText().toStdString();
    const auto second = Tables();
    // Equal sizes show that no table was added; together with the loop, in which at() would throw
    // for a missing one, both sets of tables are the same.
    ASSERT_EQ(second.size(), first.size());
    for (const auto &[table, records] : first) {
        EXPECT_EQ(second.at(table), records) << table.toStdString();
    }
    // Each record passed over says so, as the others that exist do.
    const QString log = LogText();
    // Most of these are beginnings or parts of messages, as the relation number that follows is
    // not fixed here.
    for (const char *line : { "Vervoerder Transport Jansen niet ingelezen. Bestaat al als relatie",
             "Aanvoerder 123 bij veiling FHN niet ingelezen. Bestaat al als relatie",
             "Aanvoerder 124 bij veiling FHN niet ingelezen. Bestaat al als relatie",
             "van veiling FH    N, bedrijfslocatie 1, kar 001 niet ingelezen. Bestaat al.",
             "Printerdefinitie Standaard printer van printer HP kantoor niet ingelezen. Bestaat al.",
             "Printerdefinitie FloraHolland Aalsmeer A4 van printer HP kantoor niet ingelezen. Bestaat al.",
             "Webshopkoper 900 niet ingelezen. Bestaat al als relatie",
             "Factuurorder van partij 300 niet ingelezen. Bestaat al." }) {
        EXPECT_TRUE(log.contains(RunsT(line))) << line;
    }
    // Once for each of the two runs so far: the refused party left nothing behind by which the
    // second run could take it for a known one.
    EXPECT_EQ(log.count(RunsT("Waarde 123456789 past niet in veld OFACTNR van ORDER (8 tekens).")), 2);

    // Nor does a transactions-only run over the same export.
    ASSERT_EQ(Run(true), oneError) << LogText().toStdString();
    const auto third = Tables();
    for (const auto &[table, records] : first) {
        EXPECT_EQ(third.at(table), records) << table.toStdString();
    }
}

// The carriers of a second run are the relations of the first: the
// transactions of that run point at them.
TEST_F(FullExportTest, ASecondRunFindsTheCarrierOfTheFirst)
{
    ASSERT_EQ(Run(), RunsT("De conversie is succesvol afgerond"));
    // Reads the table anew at each call, so that it can be compared before and after the second
    // import.
    const auto carriers = [&] {
        QStringList numbers;
        for (const QJsonObject &row : ReadWithDbfread(RunsT("RELATIE"))) {
            if (row.value(RunsT("RLTYPE")).toString() == RunsT("ZTR")) {
                numbers << row.value(RunsT("RLNR")).toString();
            }
        }
        return numbers;
    };
    const QStringList first = carriers();
    ASSERT_EQ(first.size(), 1);
    // Only the two steps are run here instead of the whole conversion, because the module itself
    // has to be asked afterwards. The company locations go first, since that step reads naw.txt
    // and vest.txt.
    TdmOrderAssist module;
    module.SetFontFolders(m_programFolder.path(), m_fontFolder.path());
    ImportCompanyLocations(module);
    ImportRelations(module);
    // The carrier is not stored again, yet its number is known to the module: a skipped carrier
    // must still be entered under its export number 3, or the transactions would have no relation
    // to point at.
    EXPECT_EQ(module.CarrierRelationNumber(RunsT("3")), first.front());
    EXPECT_EQ(carriers(), first);
}

// A transactions-only run gives no grower number: the number client and the
// company keep theirs. A password longer than the company's field is not
// stored cut: the stored one stays and the run counts it.
TEST_F(FullExportTest, ValuesTheExportDoesNotGiveOrThatDoNotFitKeepTheStoredOnes)
{
    ASSERT_EQ(Run(), RunsT("De conversie is succesvol afgerond"));
    const QString ini = DeliveryNoteClientIniFile();
    // Of the two grower numbers in veve.txt, 123 and 124, the first one counts.
    EXPECT_EQ(plonix::ini::ReadIniString(ini, RunsT("Drevon_FH"), RunsT("Kweker"), QString()), RunsT("123"));
    EXPECT_EQ(StoredField(RunsT("BEDRF"), 1, 53).trimmed(), RunsT("brief-geheim"));

    ASSERT_EQ(Run(true), RunsT("De conversie is succesvol afgerond"));
    // No relations were read, so this module has no grower number. The 123 in the file stays; a 0
    // is written only where nothing was stored before.
    EXPECT_EQ(plonix::ini::ReadIniString(ini, RunsT("Drevon_FH"), RunsT("Kweker"), QString()), RunsT("123"));
    EXPECT_EQ(plonix::ini::ReadIniString(ini, RunsT("Drevon_FH"), RunsT("Wachtwoord"), QString()), RunsT("brief-geheim"));

    // A configuration without the password keeps the number client's.
    WriteExportFile(RunsT("config.txt"), {});
    ASSERT_EQ(Run(true), RunsT("De conversie is succesvol afgerond"));
    EXPECT_EQ(plonix::ini::ReadIniString(ini, RunsT("Drevon_FH"), RunsT("Wachtwoord"), QString()), RunsT("brief-geheim"));

    // Twenty-one characters do not fit the company's twenty.
    const QString longPassword = RunsT("een-heel-lang-wachtwo");
    // Guards the test's own text: with one character less it would fit and the rest would check
    // nothing.
    ASSERT_EQ(longPassword.size(), 21);
    WriteExportFile(RunsT("config.txt"), { Line(3, { { 1, longPassword }, { 3, RunsT("BRFPSSWD") } }) });
    // A full run, as the password has to go to the company record as well. The refusal is counted
    // as an error but does not end the run.
    EXPECT_EQ(Run(), RunsT("Er zijn 1 fouten opgetreden tijdens de conversie. Raadpleeg de conversielog."));
    EXPECT_EQ(StoredField(RunsT("BEDRF"), 1, 53).trimmed(), RunsT("brief-geheim"));
    EXPECT_TRUE(LogText().contains(
        RunsT("Wachtwoord ophalen briefnummers van 21 tekens past niet in de bedrijfsgegevens (ten hoogste 20 tekens). "
          "Niet overgenomen.")));
    // The number client's file has no such limit: it gets the whole password.
    EXPECT_EQ(plonix::ini::ReadIniString(ini, RunsT("Drevon_FH"), RunsT("Wachtwoord"), QString()), longPassword);
    // The refusal may give the length of the password but not the password itself.
    EXPECT_FALSE(LogText().contains(longPassword));
}

} // namespace
