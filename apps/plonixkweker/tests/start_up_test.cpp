// Start-up of the main program on real data directories made from the
// default dictionary, with the scripted interaction service.

#include "apps/plonixkweker/start_up.h"
#include "apps/plonixkweker/company_services.h"

#include "core/data_version_update.h"
#include "core/general/file_functions.h"
#include "core/command_line.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_routing.h"
#include "core/scripted_interaction.h"
#include "core/settings_file.h"
#include "core/table_maker.h"
#include "core/tables/dictionary.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/user_rights.h"
#include "core/tests/template_data_directory.h"
#include "edi/message_processor.h"
#include "platform/ini/ini_file.h"
#include "platform/os/single_instance.h"
#include "testing/data_directory.h"
#include "testing/open_counter.h"
#include "windows/window_colours.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstdlib>

#include <sys/resource.h>

namespace {

// The three steps up lead from apps/plonixkweker/tests to the dictionary folder beside apps.
// absoluteFilePath leaves the ".." parts in the path, so it has to be resolved when the path is
// used.
QString StartUpSourceDictionary()
{
    return QDir(plonix::testing::SourcePath(QStringLiteral("apps/plonixkweker/tests"))).absoluteFilePath(QStringLiteral("../../../dictionary"));
}

// A file that cannot be opened gives a null string, so a log that was not written fails a
// contains() check in the same way as a log without the expected text.
QString ReadText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// GoogleTest makes a new fixture object for each test, so m_dir and m_state start fresh. The
// program's globals do not: they live as long as the process, which is why SetUp gives them a
// starting value and TearDown clears several of them again.
class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs, so what TearDown does
        // must also work on a half-finished set-up.
        ASSERT_TRUE(m_dir.IsValid());
        qputenv("PLONIX_LOCK_DIR", (m_dir.Root() + QStringLiteral("/locks")).toLocal8Bit());
        // The trailing slash matters: tests append file names directly, as in m_data + "DBFS.DBF",
        // and the batch test compares DataDirectory with this exact text. The directory itself is
        // not made here; a test does that with MakeDataDirectory or mkpath.
        m_data = m_dir.Root() + QStringLiteral("/Bedrijf/Data/");
        m_settingsFile = m_dir.Root() + QStringLiteral("/PlonixKweker.INI");
        m_logFile = m_dir.Root() + QStringLiteral("/Log/PlonixKweker.log");
        SetProgramLogFilePath(m_logFile);
        SetProgramBaseName(QStringLiteral("PlonixKweker"));
        InstallMessageRouting();
        ApplicationTitle = QStringLiteral("KRW-Plonix Kweker");
        WorkstationNumber = 0;
        CurrentCompanyNumber = QStringLiteral("   ");
        DataDirectory.clear();
        // Without this a start could be refused because of another running program. The test of a
        // running instance turns the check on again.
        m_state.checkPreviousInstance = false;
        // As in a hosted run the shared lists outlive the window: the next
        // test starts up in the same process.
        m_state.HostedRun = true;
        m_state.SettingsFile = m_settingsFile;
    }

    void TearDown() override
    {
        // This runs after each test, so also after a start that failed or one that was not
        // attempted in this process. It comes first, while the globals and the lock directory
        // setting are still as the test left them.
        m_state.FormDestroy();
        SetProgramLogFilePath(QString());
        SetProgramBaseName(QString());
        DataDirectory.clear();
        BackgroundFlag = false;
        qunsetenv("PLONIX_LOCK_DIR");
        ClearProgramArguments();
    }

    // A data directory made by the table maker from the default dictionary,
    // named in the settings file.
    void MakeDataDirectory(bool withRights = true)
    {
        // The ASSERT macros in this helper and in WriteSetting return from the helper alone. The
        // test is then marked as failed, but its body carries on with the next statement.
        QString error;
        ASSERT_TRUE(plonix::testing::CreateNewDataDirectory(m_data, StartUpSourceDictionary(), &error)) << error.toStdString();
        // Drops the dictionary that may still be open in the global after the tables were made, so
        // that StartUp has to open it itself. The tests of a failed start expect this pointer to
        // be null afterwards.
        TheDictionaryTable.reset();
        // A new data directory gives everyone every right.
        if (!withRights) {
            ASSERT_TRUE(QDir(m_data + QStringLiteral("RIGHTS")).removeRecursively());
        }
        WriteSetting(QStringLiteral("BestDefs"), QStringLiteral("Directory"), m_data);
    }

    // Each call opens the settings file anew and writes it back at once, so several calls in a row
    // build up one file, and the settings are on disk before StartUp reads them.
    void WriteSetting(const QString &section, const QString &key, const QString &value)
    {
        plonix::ini::IniFile ini(m_settingsFile);
        ini.WriteString(section, key, value);
        ASSERT_TRUE(ini.UpdateFile().IsOk());
    }

    // Answers the version field with the given text and every other field with an empty string, so
    // no system setting comes from the table. The version is captured by value because the
    // callback is used long after this function has returned.
    void UseStoredVersion(const QString &version)
    {
        m_state.company.systemSetting = [version](int field) {
            return field == kDataVersionSettingField ? version : QString();
        };
    }

    plonix::testing::TempDataDirectory m_dir;
    QString m_data;
    QString m_settingsFile;
    QString m_logFile;
    // Declared last and therefore destroyed first, while m_dir still exists.
    TMainStartUp m_state;
};

// With equal versions of data and program there is nothing to update or refuse, so this is the
// plain path through a batch start: start up, one pass, and a processing counter that is back at 0
// when the pass ends.
TEST_F(StartUpTest, BatchRunOnNewDataDirectoryStartsAndRunsOnePass)
{
    MakeDataDirectory();
    UseStoredVersion(ProgramVersionText());
    TInteractionScope<TScriptedInteraction> interaction;
    ASSERT_TRUE(m_state.StartUp(true, false, QString()));
    EXPECT_TRUE(m_state.StartUpDone);
    EXPECT_TRUE(m_state.BackgroundMode);
    EXPECT_EQ(DataDirectory, m_data);
    // No "Station" in the settings: the counter gives the first number.
    EXPECT_EQ(WorkstationNumber, 1);
    ASSERT_NE(m_state.TheMessageProcessor, nullptr);
    // The title ends in a blank when no processing mode is given; with EDI=120 the "-E" follows
    // that blank. The test of a running instance registers itself under this same text, blank
    // included.
    EXPECT_EQ(ApplicationTitle, QStringLiteral("KRW-Plonix Kweker "));
    m_state.RunBatchPass();
    EXPECT_EQ(m_state.ProcessingRunCounter, 0);
    const QString log = ReadText(m_logFile);
    EXPECT_TRUE(log.contains(QStringLiteral("Start verwerking"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Einde verwerking")));
    // Nobody is there to answer in a batch run, so a question for which the script has no answer
    // counts as an error.
    EXPECT_EQ(interaction->UnansweredQuestions(), 0);
}

// The start reads the system settings and the company record a dozen
// times; it opens each table (and reads its index file) only once for a run
// of reads that nothing else comes between.
TEST_F(StartUpTest, TheStartOpensTheSettingsAndTheCompanyTableOnlyAFewTimes)
{
    MakeDataDirectory();
    InstallStartUpCompanyServices(m_state.company);
    // Takes a copy of the installed reader before the member is replaced. Calling
    // m_state.company.systemSetting from within the new lambda would make it call itself without
    // end.
    const auto read = m_state.company.systemSetting;
    // The version is answered without going to the table, so that read adds nothing to the counts
    // below; the other fields still go through the real reader.
    m_state.company.systemSetting = [read](int field) {
        return field == kDataVersionSettingField ? ProgramVersionText() : read(field);
    };
    TInteractionScope<TScriptedInteraction> interaction;
    // Made after the data directory, so that the opens by the table maker are not counted.
    plonix::testing::OpenCounter counter(m_data);
    ASSERT_TRUE(counter.Watching());
    ASSERT_TRUE(m_state.StartUp(true, false, QString()));
    // Not const, because operator[] adds a missing key with the value 0: a table that was not
    // opened shows up as a count of 0 in the failure message. For INSTEL.DBF the two runs of reads
    // named below make 1 + 1 = 2.
    std::map<QString, int> opens = counter.Take();
    // The print folders (85, 86) once; the company, its name, the free
    // shelves per cart of the four auctions and the log's folder once.
    EXPECT_EQ(opens[QStringLiteral("INSTEL.DBF")], 2);
    EXPECT_EQ(opens[QStringLiteral("BEDRF.DBF")], 1);
}

TEST_F(StartUpTest, MessageProcessingModeSetsTitleTimerAndPanel)
{
    MakeDataDirectory();
    UseStoredVersion(ProgramVersionText());
    // The number is in seconds: 120 reaches the timer as 120 * 1000 = 120000 milliseconds and the
    // status panel as "120 sec.".
    SetProgramArguments({QStringLiteral("EDI=120")});
    int timerInterval = 0;
    // Starts as true, so that the check for false further down proves that the callback was called
    // with the timer off.
    bool timerOn = true;
    QString panel2;
    m_state.window.setProcessingTimer = [&](int interval, bool on) {
        timerInterval = interval;
        timerOn = on;
    };
    m_state.window.setStatusPanel = [&](int panel, const QString &text) {
        if (panel == 2) {
            panel2 = text;
        }
    };
    TInteractionScope<TScriptedInteraction> interaction;
    // The result is kept so that the arguments can be cleared before the assertion, which would
    // leave the test at once on a failure.
    const bool ok = m_state.StartUp(true, false, QString());
    ClearProgramArguments();
    ASSERT_TRUE(ok);
    EXPECT_EQ(ApplicationTitle, QStringLiteral("KRW-Plonix Kweker -E"));
    EXPECT_EQ(timerInterval, 120000);
    EXPECT_FALSE(timerOn) << "a batch run never starts the timer";
    EXPECT_EQ(panel2, QStringLiteral("Berichtverwerking    120 sec."));
}

// A dictionary that is missing or cannot be opened used to be reported as a
// shortage of file handles, which sent the administrator to the engine's
// settings instead of to the damaged file.
TEST_F(StartUpTest, WithoutDictionaryStartUpFailsWithTheTableLayersMessage)
{
    // The directory exists but is empty, so what fails is finding the dictionary and not reaching
    // the folder.
    ASSERT_TRUE(QDir().mkpath(m_data));
    WriteSetting(QStringLiteral("BestDefs"), QStringLiteral("Directory"), m_data);
    TInteractionScope<TScriptedInteraction> interaction;
    EXPECT_FALSE(m_state.StartUp(false, false, QString()));
    // The flag tells that the start has been gone through, not that it succeeded; the return value
    // tells that.
    EXPECT_TRUE(m_state.StartUpDone);
    const QStringList texts = interaction->MessageTexts();
    // A folder without a dictionary is passed over for the default one, which
    // has none either.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString &text) {
        return text.startsWith(QStringLiteral("Bestand ")) && text.endsWith(QStringLiteral("DBFS.DBF Niet Gevonden !"));
    })) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Onvoldoende file-handles")));
    EXPECT_EQ(TheDictionaryTable, nullptr);
}

// The palette is applied before the data directory is looked at: the
// browses' two sets follow the edit windows' records 1 to 4, the calendar's
// visible rows the window colours of the search rows; its own set stays blue.
TEST_F(StartUpTest, StartUpGivesTheBrowsesAndTheCalendarRowsThePalette)
{
    // The colours are globals that SetUp does not reset. A destructor puts them back even when an
    // ASSERT leaves the test early, so that later tests in this process see the defaults.
    struct Restore {
        ~Restore()
        {
            UnitGlobsInitialization();
            BrowseColourSets = DefaultBrowseColourSets();
            CalendarRowColours = DefaultCalendarColours();
        }
    } restore;
    ASSERT_TRUE(QDir().mkpath(m_data));
    WriteSetting(QStringLiteral("BestDefs"), QStringLiteral("Directory"), m_data);
    TInteractionScope<TScriptedInteraction> interaction;
    // A start that fails on the missing dictionary is enough here, and it saves making a whole
    // data directory.
    EXPECT_FALSE(m_state.StartUp(false, false, QString()));
    EXPECT_EQ(BrowseColourSets[0].cells, (ColourQuad{0xC0C0C0, 0x000000, 0x000000, 0xD4D4D4}));
    EXPECT_EQ(BrowseColourSets[1].cells, (ColourQuad{0xD4D4D4, 0x000000, 0x000000, 0xE6E6E6}));
    EXPECT_EQ(BrowseColourSets[0].editors.background, FieldColours.background);
    EXPECT_EQ(CalendarRowColours.cells.background, SearchRowColours.background);
    EXPECT_EQ(CalendarRowColours.cells.text, SearchRowColours.text);
    // Guards the two checks above: if the search rows had the same background as the calendar's
    // own set, they would also pass without the palette being applied.
    EXPECT_NE(CalendarRowColours.cells.background, CalendarColours.cells.background);
    EXPECT_EQ(CalendarColours, DefaultCalendarColours());
}

TEST_F(StartUpTest, DictionaryThatCannotBeOpenedIsReportedWithTheEnginesReason)
{
    // Each case damages a freshly made dictionary in its own way and names the beginning of the
    // reason expected in the message details. Both paths are passed to each function, which uses
    // the one it needs.
    const struct Case {
        const char *what;
        std::function<void(const QString &dbf, const QString &mdx)> damage;
        const char *reason;
    } cases[] = {
        {"header length beyond the file",
         [](const QString &dbf, const QString &) {
             QFile file(dbf);
             // ReadWrite keeps the contents; WriteOnly would empty the file and so test another
             // kind of damage.
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // Bytes 8 and 9 of a dBASE header hold the header length, low byte first. Two bytes
             // of 0xFF make it 65535, which is more than this file holds.
             file.seek(8);
             file.write("\xff\xff", 2);
         },
         "Het bestand is beschadigd of ingekort"},
        {"truncated inside the header",
         [](const QString &dbf, const QString &) { ASSERT_TRUE(QFile::resize(dbf, 20)); },
         "Het bestand is beschadigd of ingekort"},
        {"production index missing",
         [](const QString &, const QString &mdx) { ASSERT_TRUE(QFile::remove(mdx)); },
         "Het indexbestand (.MDX) ontbreekt"},
    };
    // The cases share one m_state, so this also shows that a failed start leaves it fit for
    // another attempt. The damage is done after the directory is made and before the start.
    for (const Case &c : cases) {
        MakeDataDirectory();
        UseStoredVersion(ProgramVersionText());
        c.damage(m_data + QStringLiteral("DBFS.DBF"), m_data + QStringLiteral("DBFS.MDX"));
        TInteractionScope<TScriptedInteraction> interaction;
        EXPECT_FALSE(m_state.StartUp(false, false, QString())) << c.what;
        const auto shown = interaction->ShownOf(TShownItem::What::MessageWindow);
        // The full path is compared here, unlike in the test without a dictionary: the file does
        // exist in this folder, so the start does not pass on to the default one.
        const auto opened = std::find_if(shown.begin(), shown.end(), [this](const TShownItem &item) {
            return item.text == QStringLiteral("Bestand ") + m_data + QStringLiteral("DBFS.DBF Niet Geopend !");
        });
        ASSERT_NE(opened, shown.end()) << c.what << ": "
                                       << interaction->MessageTexts().join(QLatin1Char('|')).toStdString();
        // Must be fatal, because the next check reads details[0].
        ASSERT_EQ(opened->details.size(), 1) << c.what;
        EXPECT_TRUE(opened->details[0].startsWith(QString::fromUtf8(c.reason)))
            << c.what << ": " << opened->details[0].toStdString();
        EXPECT_FALSE(interaction->MessageTexts().contains(QStringLiteral("Onvoldoende file-handles"))) << c.what;
        EXPECT_EQ(TheDictionaryTable, nullptr) << c.what;
        EXPECT_EQ(m_state.TheMessageProcessor, nullptr) << c.what;
        // Clears the way for the next case, which makes its tables in the same place. The settings
        // file lies outside this folder and is written again with the same value.
        ASSERT_TRUE(QDir(m_dir.Root() + QStringLiteral("/Bedrijf")).removeRecursively());
    }
}

// A settings file that exists but cannot be read stops the start with its
// own message; it is neither taken as empty nor written over at close.
TEST_F(StartUpTest, UnreadableSettingsFileIsReportedAndLeftAlone)
{
    MakeDataDirectory();
    UseStoredVersion(ProgramVersionText());
    // A directory in the place of the file cannot be read as a file by any user, whereas taking
    // away read permission would not stop a test that runs as root.
    ASSERT_TRUE(QFile::remove(m_settingsFile));
    ASSERT_TRUE(QDir().mkpath(m_settingsFile));
    TInteractionScope<TScriptedInteraction> interaction;
    EXPECT_FALSE(m_state.StartUp(false, false, QString()));
    const QStringList texts = interaction->MessageTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Het instellingenbestand '%1' kan niet worden gelezen.").arg(m_settingsFile)))
        << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Onvoldoende file-handles")));
    EXPECT_EQ(TheDictionaryTable, nullptr);
    EXPECT_TRUE(QFileInfo(m_settingsFile).isDir());
}

// The engine raises its own soft limit where it can, so the test lowers the
// hard limit too, in a child process that ends with the outcome.
TEST_F(StartUpTest, TooFewFileHandlesFailsWithEngineSettingAndMessage)
{
    MakeDataDirectory();
    // In this style the child runs the test program anew, up to the EXPECT_EXIT below. It
    // therefore makes its own data directory while the limit is still normal, and the parent keeps
    // its own limit throughout.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto startWithFewHandles = [this] {
        // The first value is the soft limit and the second the hard one. An unprivileged process
        // cannot raise its hard limit again, so the engine is held to 100, the number that returns
        // in the expected message.
        rlimit lowered{100, 100};
        if (setrlimit(RLIMIT_NOFILE, &lowered) != 0) {
            // A code of its own, to tell a limit that could not be set from a start with the wrong
            // outcome, which gives 1.
            std::exit(3);
        }
        TInteractionScope<TScriptedInteraction> interaction;
        const bool ok = m_state.StartUp(false, false, QString());
        const QStringList texts = interaction->MessageTexts();
        const bool engineSetting = std::any_of(texts.begin(), texts.end(), [](const QString &text) {
            return text == QStringLiteral("Verhoog MaxFileHandles in BDE Configuratie van 100 naar 151 !");
        });
        // The child cannot report through the parent's assertions. GoogleTest shows its standard
        // error when the exit code is wrong, and the empty pattern below accepts whatever is
        // printed here.
        std::fprintf(stderr, "%s\n", qPrintable(texts.join(QLatin1Char('|'))));
        std::exit(!ok && engineSetting && texts.contains(QStringLiteral("Onvoldoende file-handles")) ? 0 : 1);
    };
    EXPECT_EXIT(startWithFewHandles(), ::testing::ExitedWithCode(0), "");
}

TEST_F(StartUpTest, MissingRightsFileFailsAndClosesTheDictionary)
{
    MakeDataDirectory(false);
    UseStoredVersion(ProgramVersionText());
    TInteractionScope<TScriptedInteraction> interaction;
    EXPECT_FALSE(m_state.StartUp(false, false, QString()));
    const QStringList texts = interaction->MessageTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Geen Rechten Gedefinieerd voor Gebruiker ") + NetWerkUserName()))
        << texts.join(QLatin1Char('|')).toStdString();
    // The rights are looked at after the dictionary has been opened, so the failing start has to
    // close it again.
    EXPECT_EQ(TheDictionaryTable, nullptr);
}

TEST_F(StartUpTest, DataNewerThanProgramRefusesToStart)
{
    MakeDataDirectory();
    // Chosen far above the program's own version, so that the data counts as newer. The message
    // names both: first the version of the data, then that of the program.
    UseStoredVersion(QStringLiteral("99.0.0.0"));
    TInteractionScope<TScriptedInteraction> interaction;
    EXPECT_FALSE(m_state.StartUp(false, false, QString()));
    EXPECT_TRUE(interaction->MessageTexts().contains(
        QString::fromUtf8(kDataNewerThanProgram).arg(QStringLiteral("99.0.0.0"), ProgramVersionText())))
        << interaction->MessageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m_state.TheMessageProcessor, nullptr);
}

TEST_F(StartUpTest, BatchRunOnOlderDataDoesNotUpdateAndSaysWhyInTheLog)
{
    MakeDataDirectory();
    UseStoredVersion(QStringLiteral("7.1.1.6"));
    bool stored = false;
    // Notes the call and reports success in one expression, so stored remains false as long as no
    // setting is written at all.
    m_state.company.setSystemSetting = [&](int, const QString &) { return stored = true; };
    TInteractionScope<TScriptedInteraction> interaction;
    EXPECT_FALSE(m_state.StartUp(true, false, QString()));
    EXPECT_FALSE(stored);
    EXPECT_EQ(interaction->UnansweredQuestions(), 0);
    EXPECT_TRUE(ReadText(m_logFile).contains(QStringLiteral("een batchverwerking voert de bestandsupdate niet uit")));
}

TEST_F(StartUpTest, CompanyIsResolvedAndCaptionSet)
{
    MakeDataDirectory();
    UseStoredVersion(ProgramVersionText());
    WriteSetting(QStringLiteral("Diversen"), QStringLiteral("Bedryfsnr"), QStringLiteral("001"));
    // Differs on purpose from what the lookup below returns, so the check on CurrentLocationCode
    // shows that the start uses the location found and not the text from the settings.
    WriteSetting(QStringLiteral("Diversen"), QStringLiteral("Bedryfsloc"), QStringLiteral("A"));
    QString caption;
    int choices = 0;
    m_state.window.setCaption = [&](const QString &text) { caption = text; };
    m_state.window.chooseCompany = [&] { ++choices; };
    // The blanks at the end stand for a padded field; the expected caption shows that they are
    // trimmed before the location is added.
    m_state.company.companyName = [](const QString &company) {
        return company == QLatin1String("001") ? QStringLiteral("Kwekerij De Tulp   ") : QString();
    };
    m_state.company.nearestCompanyLocation = [](const QString &, const QString &) { return QStringLiteral("    B"); };
    m_state.company.companyLocationName = [](const QString &, const QString &location) {
        return location == QLatin1String("    B") ? QStringLiteral("Naaldwijk") : QString();
    };
    // One auction has a value of its own. The result is indexed by auction number, so the 5 lands
    // in the second place and the auctions without a value come out as 3: {3, 5, 3, 3}.
    m_state.company.freeShelvesPerCart = [](int auction) -> std::optional<int> {
        return auction == 1 ? std::optional<int>(5) : std::nullopt;
    };
    TInteractionScope<TScriptedInteraction> interaction;
    ASSERT_TRUE(m_state.StartUp(true, false, QString()));
    // The company number in the settings leads to a name, so the user does not have to choose.
    EXPECT_EQ(choices, 0);
    EXPECT_EQ(CurrentLocationCode, QStringLiteral("    B"));
    EXPECT_EQ(caption, QStringLiteral("KRW-Plonix Kweker - Kwekerij De Tulp - Naaldwijk"));
    EXPECT_EQ(RentFreeShelvesPerCart, (std::array<int, 4>{3, 5, 3, 3}));
}

TEST_F(StartUpTest, CloseQueryAsksWhileProcessingAndKeepsCounterWhenRefused)
{
    MakeDataDirectory();
    UseStoredVersion(ProgramVersionText());
    {
        // A scope of its own, so that the start does not use up the answers scripted for closing
        // and its messages do not mix with the questions counted there.
        TInteractionScope<TScriptedInteraction> interaction;
        ASSERT_TRUE(m_state.StartUp(false, false, QString()));
    }
    m_state.ProcessingRunCounter = 1;  // a pass is running
    m_state.DayStatementPrintBusy = true;
    {
        // "Ja" to the processing question, "Nee" to the printing one.
        TInteractionScope<TScriptedInteraction> interaction(std::initializer_list<int>{1, 2});
        // The answers are used in order: 1 agrees to close during the processing, after which the
        // question about printing follows; 2 refuses that one and so the whole close.
        EXPECT_FALSE(m_state.MainCloseQuery());
        const auto questions = interaction->ShownOf(TShownItem::What::Question);
        ASSERT_EQ(questions.size(), 2u);
        EXPECT_EQ(questions[0].question.lines.value(0), QStringLiteral("Er worden op het moment EDI-berichten vertaald!"));
        EXPECT_EQ(questions[1].question.lines.value(0),
                  QStringLiteral("Er worden op het moment automatisch dagafschriften afgedrukt!"));
        // Button 2 is "Nee", so pressing Enter without reading leaves the program running.
        EXPECT_EQ(questions[0].question.defaultButton, 2);
    }
    // Still the 1 set above: a refused close leaves the running pass its counter.
    EXPECT_EQ(m_state.ProcessingRunCounter, 1);
    // With both signs of work gone, the next close has nothing to ask about.
    m_state.ProcessingRunCounter = 0;
    m_state.DayStatementPrintBusy = false;
    {
        TInteractionScope<TScriptedInteraction> interaction;
        EXPECT_TRUE(m_state.MainCloseQuery());
        EXPECT_TRUE(interaction->ShownOf(TShownItem::What::Question).empty());
    }
    // Closing claims the counter: no pass starts any more.
    EXPECT_EQ(m_state.ProcessingRunCounter, 1);
    EXPECT_TRUE(QFileInfo::exists(m_settingsFile));
}

// A scheduled batch run next to a running program of the same user does
// nothing, and says so in the program log and on standard error; it raises
// no window of the running program.
TEST_F(StartUpTest, BatchRunNextToARunningInstanceSaysWhyItDidNothing)
{
    MakeDataDirectory();
    UseStoredVersion(ProgramVersionText());
    // Plays the running program. The name must equal the title that the start arrives at, with its
    // final blank, and the object is kept in a local so that it lasts until the end of the test.
    auto running = plonix::os::InstanceRegistration::Register(QStringLiteral("KRW-Plonix Kweker "));
    ASSERT_NE(running, nullptr);
    bool raised = false;
    QObject::connect(running.get(), &plonix::os::InstanceRegistration::RaiseRequested, [&raised] { raised = true; });
    m_state.checkPreviousInstance = true;
    TInteractionScope<TScriptedInteraction> interaction;
    ::testing::internal::CaptureStderr();
    const bool started = m_state.StartUp(true, false, QString());
    // Ends the capture before the first check, so that failure messages go to the real standard
    // error.
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(started);
    const QString reason = QStringLiteral("draait al voor deze gebruiker; de achtergrondverwerking is niet uitgevoerd.");
    EXPECT_NE(error.find(reason.toStdString()), std::string::npos) << error;
    EXPECT_TRUE(ReadText(m_logFile).contains(reason)) << ReadText(m_logFile).toStdString();
    // A request to raise the window could still be waiting in the event queue. Without handling it
    // first, the next check might pass simply because the signal had not arrived yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(raised);
    EXPECT_TRUE(interaction->MessageTexts().isEmpty());
}

}  // namespace
