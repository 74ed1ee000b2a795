// The main-window jobs on a real data directory made from the default
// dictionary and started up, with the scripted interaction service answering
// the questions.

#include "apps/plonixkweker/main_jobs_data.h"
#include "apps/plonixkweker/start_up.h"

#include "core/command_line.h"
#include "core/data_version_update.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/globals_qzt.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_routing.h"
#include "core/scripted_interaction.h"
#include "core/table_maker.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tests/template_data_directory.h"
#include "edi/message_processor.h"
#include "platform/dbase/table.h"
#include "platform/ini/ini_file.h"
#include "platform/os/system_info.h"
#include "platform/os/trash.h"
#include "products/florecom_updates.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Climbs three levels from the tests folder, through plonixkweker and apps, to the folder that
// holds both apps and dictionary.
QString SourceDictionary()
{
    return QDir(plonix::testing::SourcePath(QStringLiteral("apps/plonixkweker/tests"))).absoluteFilePath(QStringLiteral("../../../dictionary"));
}

// A file that cannot be opened gives the same empty array as an empty file, so a comparison with
// expected text fails in both cases.
QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ASSERT ends this helper and not the calling test; the test is marked as failed but continues
// without the file.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Looks in an item's own text and in its question, but not in the extra lines of a question or in
// the details of a window.
bool ShownContains(const TScriptedInteraction &interaction, const QString &text)
{
    for (const TShownItem &item : interaction.Shown()) {
        if (item.text.contains(text) || item.question.question.contains(text))
            return true;
    }
    return false;
}

QStringList Questions(const TScriptedInteraction &interaction)
{
    QStringList questions;
    for (const TShownItem &item : interaction.ShownOf(TShownItem::What::Question))
        questions << item.question.question;
    return questions;
}

// SetUp prepares paths and globals without starting anything; a test calls StartProgram itself.
// The scripted answers belong to a TInteractionScope that the test makes after that.
class MainJobsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        // Gives the test a lock folder inside its own temporary directory, so that locks left by
        // another test or by a running program do not show up in the counts.
        qputenv("PLONIX_LOCK_DIR", (m_dir.Root() + QStringLiteral("/locks")).toLocal8Bit());
        m_data = m_dir.Root() + QStringLiteral("/Bedrijf/Data/");
        m_settingsFile = m_dir.Root() + QStringLiteral("/PlonixKweker.INI");
        SetProgramLogFilePath(m_dir.Root() + QStringLiteral("/Log/PlonixKweker.log"));
        SetProgramBaseName(QStringLiteral("PlonixKweker"));
        InstallMessageRouting();
        WorkstationNumber = 0;
        CurrentCompanyNumber = QStringLiteral("   ");
        DataDirectory.clear();
        m_state.checkPreviousInstance = false;
        m_state.HostedRun = true;
        m_state.SettingsFile = m_settingsFile;
        // The hooks are global. Tests fill them with lambdas that refer to their local variables,
        // so they are put back to the defaults before a test and again in TearDown, when those
        // variables no longer exist.
        MainJobHooks() = TMainJobHooks();
    }

    void TearDown() override
    {
        MainJobHooks() = TMainJobHooks();
        // Comes before the log path and DataDirectory are cleared, so the program is taken down
        // while they still have the values it ran with.
        m_state.FormDestroy();
        SetProgramLogFilePath(QString());
        SetProgramBaseName(QString());
        DataDirectory.clear();
        BackgroundFlag = false;
        qunsetenv("PLONIX_LOCK_DIR");
    }

    // A started program on a new data directory; afterwards questions are
    // put to the scripted service again (a background start-up answers them
    // itself).
    void StartProgram()
    {
        QString error;
        ASSERT_TRUE(plonix::testing::CreateNewDataDirectory(m_data, SourceDictionary(), &error)) << error.toStdString();
        // Lets go of a dictionary handle that may still be open, so that the start-up below begins
        // without one.
        TheDictionaryTable.reset();
        plonix::ini::IniFile ini(m_settingsFile);
        // The settings file is how the start-up learns of the data directory: SetUp left
        // DataDirectory empty, and nothing here sets it directly.
        ini.WriteString(QStringLiteral("BestDefs"), QStringLiteral("Directory"), m_data);
        ASSERT_TRUE(ini.UpdateFile().IsOk());
        // Reports the program's own version as that of the data, so the two are equal and the new
        // directory does not look like old data. Other fields read as empty.
        m_state.company.systemSetting = [](int field) {
            return field == kDataVersionSettingField ? ProgramVersionText() : QString();
        };
        {
            // A service for the start-up alone. It ends with the block, so what the start-up shows
            // does not turn up in the items a test counts afterwards.
            TInteractionScope<TScriptedInteraction> startInteraction;
            ASSERT_TRUE(m_state.StartUp(true, false, QString()));
        }
        BackgroundFlag = false;
        m_state.BackgroundMode = false;
    }

    // A lock item held by "another workstation" (a window id of this program
    // under another station number).
    void HoldLockOfOtherStation(const QString &item)
    {
        const int own = WorkstationNumber;
        // The number is changed for the duration of this one call and then put back: the lock
        // stays registered under station 12 while the jobs of the test run under their own number.
        // Tests look for "werkstation 12" in the question.
        WorkstationNumber = 12;
        ASSERT_TRUE(LockTableItem(NewLockWindowId(), item, kLockAcquire, false));
        WorkstationNumber = own;
    }

    plonix::testing::TempDataDirectory m_dir;
    QString m_data;
    QString m_settingsFile;
    // Declared last and therefore destroyed first, while the temporary directory of m_dir still
    // exists.
    TMainStartUp m_state;
};

// ---- the lock table ----

TEST_F(MainJobsTest, LockTableRemovalAsksWithTheHeldItemsAndKeepsThemOnNo)
{
    StartProgram();
    HoldLockOfOtherStation(QStringLiteral("RELATIE:000123"));
    ASSERT_TRUE(QFileInfo::exists(LockTablePath()));

    TInteractionScope<TScriptedInteraction> interaction;
    // In these tests kChoiceSecond stands for No and kChoiceFirst for Yes. Answers are queued
    // before the job is called, because the job asks its question during the call.
    interaction->AddAnswers({kChoiceSecond});
    EXPECT_FALSE(RemoveLockTableJob(nullptr));
    ASSERT_EQ(interaction->ShownOf(TShownItem::What::Question).size(), 1u);
    const TShownItem question = interaction->ShownOf(TShownItem::What::Question).front();
    EXPECT_EQ(question.question.defaultButton, 2) << "the safe answer is the default";
    // The question has to name the station as well as the item, so that the user can see whose
    // lock would be removed. The lines are joined because the position of the item among them does
    // not matter here.
    EXPECT_TRUE(question.question.lines.join(QLatin1Char('|')).contains(QStringLiteral("werkstation 12: RELATIE:000123")))
        << question.question.lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(QFileInfo::exists(LockTablePath())) << "No leaves the locks alone";
    EXPECT_EQ(LiveLockItems().size(), 1);
}

TEST_F(MainJobsTest, LockTableRemovalOnYesDeletesAndReports)
{
    StartProgram();
    HoldLockOfOtherStation(QStringLiteral("RELATIE:000123"));
    TInteractionScope<TScriptedInteraction> interaction;
    interaction->AddAnswers({kChoiceFirst});
    EXPECT_TRUE(RemoveLockTableJob(nullptr));
    EXPECT_FALSE(QFileInfo::exists(LockTablePath()));
    EXPECT_TRUE(ShownContains(interaction.Get(), QStringLiteral("Het blokeerbestand is verwijderd.")));
    // The next lock operation makes a new, empty table.
    EXPECT_TRUE(LockTableItem(NewLockWindowId(), QStringLiteral("RELATIE:1"), kLockAcquire, false));
    // The count is one and not two: RELATIE:000123 went with the deleted file and only the new
    // item is in the table.
    EXPECT_EQ(LiveLockItems().size(), 1);
}

TEST_F(MainJobsTest, LockTableHeldByAnotherWorkstationIsNotDeleted)
{
    StartProgram();
    HoldLockOfOtherStation(QStringLiteral("RELATIE:000123"));
    // Another workstation in the middle of a lock operation holds the table
    // exclusively.
    const QFileInfo file(LockTablePath());
    TDbfTb other;
    other.SetDatabaseName(file.absolutePath());
    other.SetTableName(file.fileName());
    other.SetExclusive(true);
    // The exclusive handle must really be obtained, otherwise the refusals expected below would
    // prove nothing.
    ASSERT_TRUE(other.TryOpen());

    EXPECT_EQ(DeleteLockTableExclusively(200), TLockTableRemoval::InUse);
    EXPECT_TRUE(file.exists());
    TInteractionScope<TScriptedInteraction> interaction;
    interaction->AddAnswers({kChoiceFirst});
    // The question's list of held items cannot be read either; the answer
    // Yes still deletes nothing while the table is held.
    EXPECT_FALSE(RemoveLockTableJob(nullptr));
    EXPECT_TRUE(QFileInfo::exists(file.absoluteFilePath()));
    EXPECT_TRUE(ShownContains(interaction.Get(), QStringLiteral("Het blokeerbestand kon niet verwijderd worden.")));
    // Closing the handle is the only change between the two calls to DeleteLockTableExclusively,
    // so the result Removed shows that the handle was what stopped the first one.
    other.Close();
    EXPECT_EQ(DeleteLockTableExclusively(200), TLockTableRemoval::Removed);
}

// ---- rebuild ----

TEST_F(MainJobsTest, RebuildDeletesLocksRunsTheMakerAndMakesANewProcessor)
{
    StartProgram();
    HoldLockOfOtherStation(QStringLiteral("RELATIE:000123"));
    const TEdiVerwerker *before = m_state.TheMessageProcessor.get();
    ASSERT_NE(before, nullptr);
    // Counting the creations is more reliable than comparing pointers, since a new processor may
    // be placed at the address where the old one was.
    int processorsMade = 0;
    m_state.window.processorCreated = [&](TEdiVerwerker &) { ++processorsMade; };
    bool ranWithoutLocks = false;
    TInteractionScope<TScriptedInteraction> interaction;
    // The lambda takes the place of the real table maker. It looks at the lock file at the moment
    // the maker would run, which shows that the locks are removed before the rebuild and not after
    // it.
    RebuildAllTablesJob(m_state, nullptr, [&] {
        ranWithoutLocks = !QFileInfo::exists(LockTablePath());
        return true;
    });
    EXPECT_TRUE(ranWithoutLocks);
    ASSERT_NE(m_state.TheMessageProcessor, nullptr);
    EXPECT_EQ(processorsMade, 1);
    // Shared again: a second handle opens the dictionary.
    TDbfTb dictionary;
    dictionary.SetDatabaseName(TheDictionaryTable->DatabaseName());
    dictionary.SetTableName(TheDictionaryTable->TableName());
    EXPECT_TRUE(dictionary.TryOpen());
}

TEST_F(MainJobsTest, RebuildWhileTheDictionaryIsInUseOnlyRenewsTheProcessor)
{
    StartProgram();
    HoldLockOfOtherStation(QStringLiteral("RELATIE:000123"));
    // Another program has the dictionary open.
    TDbfTb dictionary;
    dictionary.SetDatabaseName(TheDictionaryTable->DatabaseName());
    dictionary.SetTableName(TheDictionaryTable->TableName());
    // An ordinary shared handle is enough to keep the job from getting the dictionary for itself.
    ASSERT_TRUE(dictionary.TryOpen());
    bool ran = false;
    TInteractionScope<TScriptedInteraction> interaction;
    RebuildAllTablesJob(m_state, nullptr, [&] {
        ran = true;
        return true;
    });
    // With the dictionary in use the maker may not be called at all, and the lock file must stay
    // because its locks can belong to the program that has the dictionary open.
    EXPECT_FALSE(ran);
    EXPECT_TRUE(QFileInfo::exists(LockTablePath())) << "the locks of a running program stay";
    EXPECT_NE(m_state.TheMessageProcessor, nullptr);
}

TEST_F(MainJobsTest, RebuildRunsTheMakersOwnQuestionAndNeeLeavesTheLocks)
{
    StartProgram();
    HoldLockOfOtherStation(QStringLiteral("RELATIE:000123"));
    {
        TInteractionScope<TScriptedInteraction> interaction;
        interaction->AddAnswers({kChoiceSecond});
        // Without a third argument the job uses its own maker, which puts the question about
        // reindexing to the user.
        RebuildAllTablesJob(m_state, nullptr);
        EXPECT_TRUE(Questions(interaction.Get()).contains(QStringLiteral("Beginnen met Herindexeren Bestanden ?")))
            << Questions(interaction.Get()).join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(QFileInfo::exists(LockTablePath())) << "Nee removes nothing";
        EXPECT_TRUE(LiveLockItems().join(QLatin1Char('|')).contains(QStringLiteral("RELATIE:000123")));
        EXPECT_NE(m_state.TheMessageProcessor, nullptr);
    }
    // The second round continues on the same data: the lock kept by Nee is still there, so its
    // disappearance is due to the answer Ja. The first service has ended with its block, and its
    // items do not mix with these.
    TInteractionScope<TScriptedInteraction> interaction;
    interaction->AddAnswers({kChoiceFirst});
    RebuildAllTablesJob(m_state, nullptr);
    EXPECT_FALSE(QFileInfo::exists(LockTablePath())) << "Ja clears the stale locks";
    EXPECT_NE(m_state.TheMessageProcessor, nullptr);
}

// ---- message processing ----

TEST_F(MainJobsTest, MessageRunsAskOrReport)
{
    StartProgram();
    struct Case {
        const char *name;
        bool onlyWhenWaiting;
        bool withProcessor;
        QString expectedText;
        bool asks;
    };
    // The order of the cases matters: the last one drops the processor, and nothing makes it
    // again, so a case that needs one has to come before it.
    const Case cases[] = {
        {"lists, nothing waiting", true, true, QStringLiteral("Er zijn geen (nieuwe) Berichten aangetroffen."), false},
        {"processing asks even then", false, true, QStringLiteral("Beginnen met verwerken alle berichten?"), true},
        {"no processor", false, false, QStringLiteral("Berichtverwerker is niet geactiveerd."), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.withProcessor)
            m_state.TheMessageProcessor.reset();
        TInteractionScope<TScriptedInteraction> interaction;
    // The answer is queued in every case, but only the second one asks for it. There No makes the
    // job return false, so the expected result is the same for all three.
    interaction->AddAnswers({kChoiceSecond});
        EXPECT_FALSE(ProcessMessagesJob(m_state, nullptr, c.onlyWhenWaiting));
        EXPECT_TRUE(ShownContains(interaction.Get(), c.expectedText))
            << interaction->MessageTexts().join(QLatin1Char('|')).toStdString();
        // Checks the number of questions separately from the text, because ShownContains finds a
        // text in a question as well as in a message.
        EXPECT_EQ(interaction->ShownOf(TShownItem::What::Question).size(), c.asks ? 1u : 0u);
    }
}

// ---- update files ----

TEST_F(MainJobsTest, UpdateFilesAreFoundBelowTheDataDirectoryOrReported)
{
    StartProgram();
    QStringList imported;
    // Stands in for the real import and writes down its three arguments in one string, so that a
    // single comparison checks the file, the auction and the location.
    MainJobHooks().importAuctionGroupsForLocation = [&](const QString &file, const QString &auction,
                                                        const QString &location) {
        imported << file + QLatin1Char('|') + auction + QLatin1Char('|') + location;
    };
    MainJobHooks().importSortValuesFromDirectory = [&](const QString &file) { imported << file; };
    TInteractionScope<TScriptedInteraction> interaction;
    // FAIL() leaves the test at once, so reaching the catch block is the only way on: the job must
    // throw EMainJobError and name the full path it looked for.
    try {
        AuctionGroupsBleiswijkUpdateJob();
        FAIL() << "a missing file is an error";
    } catch (const EMainJobError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Bestand %1 is niet aangetroffen.")
                                       .arg(m_data + QStringLiteral("UpdateBestanden/FloraHolland Bleiswijk/VEILGRP.DBF")));
    }
    try {
        SortValuesUpdateJob();
        FAIL() << "a missing file is an error";
    } catch (const EMainJobError &error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Het sorteerkenmerken-geldige waarden-updatebestand is niet aangetroffen."));
    }
    // Found without regard to case.
    WriteBytes(m_data + QStringLiteral("updatebestanden/FLORAHOLLAND BLEISWIJK/veilgrp.dbf"), "x");
    // Folder and file names on disk now differ in case from those in the error above, so the
    // search has to ignore case at each level below the data directory.
    AuctionGroupsBleiswijkUpdateJob();
    ASSERT_EQ(imported.size(), 1);
    // The file is passed on as it is spelled on disk. The auction code is filled up with spaces to
    // six characters: "FH" and four spaces.
    EXPECT_EQ(imported.front(), m_data + QStringLiteral("updatebestanden/FLORAHOLLAND BLEISWIJK/veilgrp.dbf|FH    |B"));
}

// The stock import of the menu reads the stock file, or the one a stopped
// import left in the workstation's work folder beside it (as the pass does);
// only with neither is the file reported missing.
TEST_F(MainJobsTest, StockImportAlsoReadsTheFileAStoppedImportLeft)
{
    StartProgram();
    const QString folder = m_dir.Root() + QStringLiteral("/Import/");
    const QString stockFile = folder + QStringLiteral("VOORRAAD.TXT");
    // The station number is written with three digits and leading zeros: station 12 would give
    // ".werk-012/".
    const QString work = folder + QStringLiteral(".werk-%1/").arg(WorkstationNumber, 3, 10, QLatin1Char('0'));
    ASSERT_TRUE(QDir().mkpath(work));
    CurrentCompanyNumber = QStringLiteral("007");
    {
        // Adds a record for company 007, with its number in field 1 and the path of the stock file
        // in field 70. That number is the current company, so the job can find the path by it. The
        // handle is gone at the end of the block, before the job runs.
        TDbfTb company;
        company.SetDatabaseName(DataDirectory);
        company.SetTableName(QStringLiteral("BEDRF.DBF"));
        company.Open();
        company.Append();
        company.SetFieldText(1, CurrentCompanyNumber);
        company.SetFieldText(70, stockFile);
        company.Post();
    }
    QStringList imported;
    MainJobHooks().importStockFile = [&](const QString &file) { imported << file; };
    struct Case {
        const char *name;
        QString present;
        bool imports;
    };
    const Case cases[] = {
        {"in its folder", stockFile, true},
        {"left in the work folder", work + QStringLiteral("VOORRAAD.TXT"), true},
        {"nowhere", QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both places are emptied first, so that the file of the previous case cannot make the
        // next one succeed.
        QFile::remove(stockFile);
        QFile::remove(work + QStringLiteral("VOORRAAD.TXT"));
        if (!c.present.isEmpty())
            WriteBytes(c.present, "000001     10\r\n");
        imported.clear();
        TInteractionScope<TScriptedInteraction> interaction;
        interaction->AddAnswers({kChoiceFirst});
        EXPECT_EQ(ImportStockJob(nullptr), c.imports);
        // The import is given the normal path of the stock file even when the file is only in the
        // work folder, so the hook's argument does not show where the file was found.
        EXPECT_EQ(imported, c.imports ? QStringList{stockFile} : QStringList());
        // Compares two truth values: the message must appear when nothing is imported and must
        // stay away when something is.
        EXPECT_EQ(ShownContains(interaction.Get(),
                                QStringLiteral("Voorraad importbestand ") + stockFile + QStringLiteral(" niet aangetroffen")),
                  !c.imports)
            << interaction->MessageTexts().join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(MainJobsTest, JobsWithoutTheirSubsystemReportItAndAreNotAvailable)
{
    StartProgram();
    // SetUp put the hooks back to their defaults and this test fills none, so these actions have
    // nothing to do their work.
    for (const char *action : {"aImporterenVoorraad", "aVeilgroepenRheinMaasUpdate", "aConvPrivaOA", "aConvPrivaTA"})
        EXPECT_FALSE(JobAvailable(QString::fromUtf8(action))) << action;
    EXPECT_TRUE(JobAvailable(QStringLiteral("aHerindexeren")));
    // The day-statement tables are in the dictionary, so their re-check and
    // their crop clean-up are there.
    EXPECT_TRUE(JobAvailable(QStringLiteral("aConversieFANSDagAfs")));
    EXPECT_TRUE(JobAvailable(QStringLiteral("aOpschonenDagafsTeelten")));
    TInteractionScope<TScriptedInteraction> interaction;
    // Calling the job in spite of that must end in a message to the user and not in an exception,
    // which would fail the test here.
    AuctionGroupsRheinMaasUpdateJob();
    EXPECT_TRUE(ShownContains(interaction.Get(), QStringLiteral("nog niet beschikbaar")));
}

// ---- take-over ----

TEST_F(MainJobsTest, OrderAssistStillRunningAsksUntilTheUserGivesUp)
{
    StartProgram();
    int conversions = 0;
    // Gives the same answer on every call, so Order-Assist seems to stay open however often the
    // job looks again.
    MainJobHooks().isProcessRunning = [](const QString &name) { return name == QLatin1String("ORD_WIN32.exe"); };
    MainJobHooks().runOrderAssistConversion = [&](QObject *, bool, QString &) { ++conversions; };
    // Closed? No. Try again? No. Sure not to convert? Yes.
    TInteractionScope<TScriptedInteraction> interaction;
    // The answers are used in this order. The first No leads to the question whether to try again,
    // the second No to the question whether the user is sure, and Yes to that one ends the job.
    interaction->AddAnswers({kChoiceSecond, kChoiceSecond, kChoiceFirst});
    OrderAssistTakeOverJob(nullptr, false);
    EXPECT_EQ(conversions, 0);
    EXPECT_TRUE(ShownContains(interaction.Get(), QStringLiteral("Order-Assist draait nog.")));
    // Compares the whole list, so an extra question or another round of the first one would also
    // be noticed.
    EXPECT_EQ(Questions(interaction.Get()),
              QStringList({QStringLiteral("Heeft u Order-Assist inmiddels afgesloten?"),
                           QStringLiteral("Wilt u nogmaals proberen om de conversie te starten?"),
                           QStringLiteral("Weet u zeker dat u de conversie niet wilt uitvoeren?")}));
}

TEST_F(MainJobsTest, TakeOverResultTexts)
{
    StartProgram();
    struct Case {
        const char *name;
        bool transactionsOnly;
        bool linnaeusFails;
        QString expected;
    };
    const Case cases[] = {
        {"complete", false, false, QStringLiteral("klaar Importeren Florecom Update is gelukt.")},
        {"transactions only", true, false, QStringLiteral("klaar")},
        {"update fails", false, true,
         QStringLiteral("klaar Fout opgetreden bij importeren Floricode update linnaeus: kapot")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<int> updates;
        MainJobHooks().isProcessRunning = [](const QString &) { return false; };
        // Appends to the result instead of replacing it. The job adds its own text after a space,
        // which gives "klaar Importeren Florecom Update is gelukt.".
        MainJobHooks().runOrderAssistConversion = [](QObject *, bool, QString &result) { result += QStringLiteral("klaar"); };
        // Update 1 succeeds in each case; only update 2 can fail. The job must catch that error
        // and put its text, "kapot", in the result instead of passing it on.
        MainJobHooks().runFlorecomUpdate = [&](int update) {
            updates << update;
            if (update == 2 && c.linnaeusFails)
                throw EMainJobError(QStringLiteral("kapot"));
        };
        TInteractionScope<TScriptedInteraction> interaction;
        OrderAssistTakeOverJob(nullptr, c.transactionsOnly);
        // With transactions only, neither update runs. Otherwise both run, 1 before 2, and the
        // failing case has 2 in the list too because it is noted before the throw.
        EXPECT_EQ(updates, c.transactionsOnly ? QList<int>() : QList<int>({1, 2}));
        EXPECT_TRUE(interaction->MessageTexts().contains(c.expected))
            << interaction->MessageTexts().join(QLatin1Char('|')).toStdString();
    }
}

// ---- the data update ----

// Data older than 7.1.15.15 with the VBN code-list tables used to be refused
// at start-up: the Linnaeus update was a known step that nothing registered.
TEST_F(MainJobsTest, DataBelowTheLinnaeusVersionWithItsTablesPassesTheUpdate)
{
    StartProgram();
    BackgroundFlag = false;
    // The tables must be there for the case to be the one meant: MissingConversionSteps is given
    // the data directory, and the step is expected to be due with these tables in it.
    for (const char *table : {"GEWAS", "GESLACHT", "SOORT", "CULTIVAR", "SRTKMGW"})
        ASSERT_TRUE(QFileInfo::exists(m_data + QString::fromLatin1(table) + QStringLiteral(".DBF"))) << table;
    struct Case {
        const char *name;
        // What the update of the VBN products does: nothing to complain
        // about, no update file to unpack, or an import that broke off.
        int outcome;
        bool passes;
    };
    const Case cases[] = {
        {"imported", 0, true},
        {"no update file", 1, true},
        {"import broke off", 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every other step of the program as a no-op: the outcome is this one's.
        TVersionConversionRegistry registry;
        for (const TKnownConversionStep &known : KnownConversionStepTable()) {
            // Leaves out the one step under test and registers a name once, even if the table
            // lists it for more than one version.
            if (known.name != QLatin1String("RunFlorecomUpdate Linnaeus") && !registry.Contains(known.name))
                registry.Register({known.name, known.version, TConversionPhase::Convert, [] { return true; }});
        }
        ASSERT_EQ(MissingConversionSteps(registry, QStringLiteral("7.1.15.14"), m_data).missing,
                  QStringList({QStringLiteral("7.1.15.15 RunFlorecomUpdate Linnaeus")}));
        // Called twice on purpose. A repeated registration must do no harm, and the single 2 in
        // the list of updates below shows that the step still runs once.
        RegisterLinnaeusUpdateConversion(registry);
        RegisterLinnaeusUpdateConversion(registry);
        EXPECT_TRUE(MissingConversionSteps(registry, QStringLiteral("7.1.15.14"), m_data).missing.isEmpty());

        QList<int> updates;
        // Notes the update before it throws, so the list also shows the attempts that fail.
        MainJobHooks().runFlorecomUpdate = [&](int update) {
            updates << update;
            // This exception type stands for an update that is not set up. It is reported to the
            // user, but the data update as a whole still passes.
            if (c.outcome == 1)
                throw EFlorecomUpdate(QStringLiteral("De systeeminstelling 'Florecom update bestand Linnaeus' staat "
                                                     "niet ingesteld"));
            // Any other exception counts as an import that broke off halfway and makes the data
            // update fail.
            if (c.outcome == 2)
                throw std::runtime_error("Het uitpakken is mislukt.");
        };
        TProgramSettings settings;
        settings.dataVersion = QStringLiteral("7.1.15.14");
        TDataUpdateOptions options;
        options.settings = &settings;
        options.settingsFile = m_settingsFile;
        options.dataDirectory = m_data;
        options.programVersion = QStringLiteral("7.1.15.15");
        options.registry = &registry;
        // Restructuring the tables is replaced by a step that reports success, so it cannot decide
        // the outcome.
        options.host.restructure = [] { return true; };
        TInteractionScope<TScriptedInteraction> interaction;
        interaction->AddAnswers({kChoiceFirst});

        EXPECT_EQ(RunDataUpdate(options), c.passes) << interaction->MessageTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(updates, QList<int>({2}));
        EXPECT_EQ(settings.dataVersion, c.passes ? QStringLiteral("7.1.15.15") : QStringLiteral("7.1.15.14"));
        // The message belongs to the missing update file alone: the broken import fails without
        // this text, and the successful one has nothing to report.
        EXPECT_EQ(ShownContains(interaction.Get(), QStringLiteral("De update kon niet worden uitgevoerd.")),
                  c.outcome == 1);
    }
}

// ---- log files ----

TEST_F(MainJobsTest, ImageBankLogOfTodayIsLookedForInBothFolders)
{
    StartProgram();
    const TGlobalsQZT &globals = GetGlobalsQZT();
    const QString name =
        ProgramToday().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("_beeldbankclient_log.txt");
    // Nothing has been written yet, so the empty result shows that the name is returned only for a
    // file that exists.
    EXPECT_TRUE(ImageBankLogFile().isEmpty());
    WriteBytes(IncludeTrailingPathDelimiter(globals.PlonixEdiDir) + name, "edi");
    EXPECT_EQ(ImageBankLogFile(), IncludeTrailingPathDelimiter(globals.PlonixEdiDir) + name);
    // Both folders now hold a log of today. The result changes to this one, while the file in
    // PlonixEdiDir is still there.
    WriteBytes(IncludeTrailingPathDelimiter(globals.ZunoCommDir) + name, "zuno");
    EXPECT_EQ(ImageBankLogFile(), IncludeTrailingPathDelimiter(globals.ZunoCommDir) + name) << "ZunoComm first";

    // Removes the folders themselves and not just the logs, so the job must also reach its message
    // when there is nowhere to look.
    QDir(globals.ZunoCommDir).removeRecursively();
    QDir(globals.PlonixEdiDir).removeRecursively();
    TInteractionScope<TScriptedInteraction> interaction;
    ShowImageBankLogJob(nullptr);
    EXPECT_TRUE(
        ShownContains(interaction.Get(), QStringLiteral("Er is geen beeldbanklog van vandaag aangetroffen op uw computer.")));
}

// ---- backup ----

class BackupTest : public ::testing::Test {
protected:
    // Needs no started program: MakeBackup works on the path it is given, so a few small files
    // with recognisable contents are enough. The texts "new" and "old" tell later which copy is in
    // the Backup folder.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        m_data = m_dir.DataDir();
        m_dir.WriteFile(QStringLiteral("ORDERS.DBF"), "new orders");
        m_dir.WriteFile(QStringLiteral("orders.mdx"), "new index");
        m_dir.WriteFile(QStringLiteral("MEMO.DBT"), "new memo");
        m_dir.WriteFile(QStringLiteral("notes.txt"), "not backed up");
        m_dir.WriteFile(QStringLiteral("Backup/ORDERS.DBF"), "old orders");
        m_dir.WriteFile(QStringLiteral("Backup/GONE.DBF"), "old gone");
        m_dir.WriteFile(QStringLiteral("Backup/readme.txt"), "the user's own");
        // Sends the recycle bin to the temporary directory, so that the old backup does not end up
        // in the bin of whoever runs the test.
        qputenv("XDG_DATA_HOME", (m_dir.Root() + QStringLiteral("/xdg")).toLocal8Bit());
    }
    void TearDown() override { qunsetenv("XDG_DATA_HOME"); }

    QStringList BackupFiles() const
    {
        return QDir(m_data + QStringLiteral("Backup")).entryList(QDir::Files, QDir::Name);
    }
    // Lists folders only. The data files do not matter here, and a work folder that a backup
    // leaves behind shows up beside "Backup".
    QStringList DataEntries() const { return QDir(m_data).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }

    plonix::testing::TempDataDirectory m_dir;
    QString m_data;
};

TEST_F(BackupTest, NewBackupReplacesTheOldOneAndKeepsOtherFiles)
{
    const TBackupResult result = MakeBackup(m_data);
    ASSERT_EQ(result.outcome, TBackupOutcome::Made) << result.error.toStdString();
    // ORDERS.DBF, orders.mdx and MEMO.DBT. The file notes.txt is no table, index or memo file and
    // is passed over.
    EXPECT_EQ(result.filesCopied, 3);
    // GONE.DBF is absent because it was in the old backup but not in the data directory, while
    // readme.txt is carried over although no backup made it.
    EXPECT_EQ(BackupFiles(), QStringList({QStringLiteral("MEMO.DBT"), QStringLiteral("ORDERS.DBF"),
                                          QStringLiteral("orders.mdx"), QStringLiteral("readme.txt")}));
    EXPECT_EQ(ReadBytes(m_data + QStringLiteral("Backup/ORDERS.DBF")), "new orders");
    EXPECT_EQ(DataEntries(), QStringList({QStringLiteral("Backup")})) << "no work folders left";
    // The old backup went to the recycle bin, where it can be put back.
    EXPECT_TRUE(QFileInfo::exists(m_dir.Root() + QStringLiteral("/xdg/Trash/files")));
}

TEST_F(BackupTest, FailureOrCancelLeavesTheOldBackupWhole)
{
    struct Case {
        const char *name;
        bool cancel;
        TBackupOutcome expected;
    };
    const Case cases[] = {{"cancel", true, TBackupOutcome::Cancelled},
                          {"unreadable file", false, TBackupOutcome::Failed}};
    // Both cases use the same directory. That works because a backup that does not succeed must
    // leave everything as it was, so the second case starts from the same files as the first.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A table whose file has gone under its name (a link to nothing)
        // cannot be copied, whoever runs the test.
        const QString broken = m_data + QStringLiteral("BROKEN.DBF");
        if (!c.cancel) {
            ASSERT_TRUE(QFile::link(m_data + QStringLiteral("nowhere"), broken));
        }
        // The callback is how the caller asks to stop. In the second case it returns false
        // throughout, so the failure comes from the broken link alone.
        const TBackupResult result = MakeBackup(m_data, [&] { return c.cancel; });
        // In the cancel case there is no link, and QFile::remove then simply returns false.
        QFile::remove(broken);
        EXPECT_EQ(result.outcome, c.expected);
        EXPECT_EQ(BackupFiles(), QStringList({QStringLiteral("GONE.DBF"), QStringLiteral("ORDERS.DBF"),
                                              QStringLiteral("readme.txt")}));
        EXPECT_EQ(ReadBytes(m_data + QStringLiteral("Backup/ORDERS.DBF")), "old orders");
        EXPECT_EQ(DataEntries(), QStringList({QStringLiteral("Backup")}));
    }
}

// The old backup's tables go to the recycle bin kind by kind (DBF, DBT,
// MDX), each kind listed from the old backup's folder; a refusal keeps the
// old backup beside the new one and says where.
TEST_F(BackupTest, TheOldTablesGoToTheRecycleBinKindByKind)
{
    for (const bool agrees : {true, false}) {
        SCOPED_TRACE(agrees ? "Ja" : "Nee");
        // Starts each round with a fresh old backup. Without this, the second round would find the
        // backup that the first one made.
        ASSERT_TRUE(QDir(m_data + QStringLiteral("Backup")).removeRecursively());
        m_dir.WriteFile(QStringLiteral("Backup/ORDERS.DBF"), "old orders");
        m_dir.WriteFile(QStringLiteral("Backup/GONE.DBF"), "old gone");
        m_dir.WriteFile(QStringLiteral("Backup/readme.txt"), "the user's own");
        m_dir.WriteFile(QStringLiteral("Backup/MEMO.DBT"), "old memo");
        m_dir.WriteFile(QStringLiteral("Backup/orders.mdx"), "old index");
        std::vector<QStringList> asked;
        // The third argument takes over the removal of the old tables. It receives the paths of
        // one kind at a time and answers whether they were removed; with Nee it leaves the files
        // where they are and returns false.
        const TBackupResult result = MakeBackup(m_data, {}, [&](const QStringList &paths) {
            asked.push_back(paths);
            if (!agrees)
                return false;
            for (const QString &path : paths)
                EXPECT_TRUE(plonix::os::MoveToTrash(path).IsOk()) << path.toStdString();
            return true;
        });
        ASSERT_EQ(result.outcome, TBackupOutcome::Made) << result.error.toStdString();
        // Three calls in both rounds: a refusal for one kind does not keep the others from being
        // offered.
        ASSERT_EQ(asked.size(), 3u);
        QStringList names;
        QString folder;
        // Makes one comma-separated string per call, so that the comparison below checks both the
        // order of the kinds and which files belong to each. The folder is remembered for the
        // checks that follow.
        for (const QStringList &paths : asked) {
            QStringList kind;
            for (const QString &path : paths) {
                kind << QFileInfo(path).fileName();
                folder = QFileInfo(path).absolutePath();
            }
            names << kind.join(u',');
        }
        EXPECT_EQ(names, QStringList({QStringLiteral("GONE.DBF,ORDERS.DBF"), QStringLiteral("MEMO.DBT"),
                                      QStringLiteral("orders.mdx")}));
        // At this point the old backup is in a folder with another name, and "Backup" already
        // belongs to the new one.
        EXPECT_NE(QFileInfo(folder).fileName(), QStringLiteral("Backup")) << "the old backup, not the new one";
        EXPECT_EQ(ReadBytes(m_data + QStringLiteral("Backup/ORDERS.DBF")), "new orders");
        if (agrees) {
            EXPECT_TRUE(result.oldBackupKept.isEmpty());
            EXPECT_EQ(DataEntries(), QStringList({QStringLiteral("Backup")}));
            // GONE.DBF existed only in the old backup, so finding it in the trash shows that it
            // was the old files that were moved.
            EXPECT_TRUE(QFileInfo::exists(m_dir.Root() + QStringLiteral("/xdg/Trash/files/GONE.DBF")));
        } else {
            // Nothing of the old backup is lost.
            EXPECT_EQ(QFileInfo(result.oldBackupKept).absoluteFilePath(), QFileInfo(folder).absoluteFilePath());
            // Reads the contents and not just the names: ORDERS.DBF exists in both backups, and
            // "old orders" shows that the new copy has not overwritten it.
            EXPECT_EQ(ReadBytes(result.oldBackupKept + QStringLiteral("/GONE.DBF")), "old gone");
            EXPECT_EQ(ReadBytes(result.oldBackupKept + QStringLiteral("/ORDERS.DBF")), "old orders");
            TInteractionScope<TScriptedInteraction> interaction;
            // A kept old backup does not turn the report into a failure: the usual text comes
            // first and the folder is added in the same message.
            ReportBackup(result);
            ASSERT_EQ(interaction->MessageTexts().size(), 1);
            EXPECT_EQ(interaction->MessageTexts().front(),
                      QString::fromUtf8(kBackupMadeText) + QStringLiteral(" De vorige backup staat nog in ") +
                          result.oldBackupKept + QLatin1Char('.'));
        }
    }
}

TEST_F(BackupTest, AFailedBackupIsReportedAsAFailure)
{
    TInteractionScope<TScriptedInteraction> interaction;
    // Filled in by hand, because ReportBackup looks only at the result it is given; no backup has
    // to fail for this.
    TBackupResult failed;
    failed.outcome = TBackupOutcome::Failed;
    failed.error = QStringLiteral("ORDERS.DBF kon niet worden gekopieerd.");
    ReportBackup(failed);
    const QStringList texts = interaction->MessageTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.front().startsWith(QStringLiteral("De backup is niet gemaakt: ORDERS.DBF")));
    // The text of success must not appear as well, or the user could take the old backup for a new
    // one.
    EXPECT_FALSE(texts.front().contains(QString::fromUtf8(kBackupMadeText)));
}

// ---- tool programs ----

TEST(ToolProgramsTest, OnlyTheInstalledProgramsAreStarted)
{
    // A program put on the shared data folder is never started.
    plonix::testing::TempDataDirectory dir;
    // The path is relative to the data directory and climbs two levels from it, so the program
    // lies near the data and outside the program's own folder.
    dir.WriteFile(QStringLiteral("../../Tools/KALVOR32/KALVOR32.exe"), "#!/bin/sh\n");
    DataDirectory = dir.DataDir();
    const QString path = ToolProgramPath(1);
    // Whether the tool is installed depends on the machine. An empty path is accepted, but a path
    // that is found must lie in the program directory and not in the Tools folder made above.
    if (!path.isEmpty()) {
        EXPECT_TRUE(path.startsWith(plonix::os::ProgramDirectory())) << path.toStdString();
    }
    EXPECT_TRUE(ToolProgramPath(3).isEmpty());
    // Kalvor32 opens the data directory this program works with.
    EXPECT_EQ(ToolProgramArguments(1), (QStringList{QStringLiteral("--data"), dir.DataDir()}));
    EXPECT_TRUE(ToolProgramArguments(2).isEmpty());
    TInteractionScope<TScriptedInteraction> interaction;
    // StartTool is tried only when the program is absent; otherwise the test would really start
    // it.
    if (path.isEmpty()) {
        EXPECT_FALSE(StartTool(nullptr, 1));
        EXPECT_TRUE(interaction->MessageTexts().join(QLatin1Char('|')).contains(
            QStringLiteral("Het programma is niet aangetroffen: ") + plonix::os::ProgramDirectory()));
    }
    // This test has no fixture to restore the global, so it clears the path itself before the
    // temporary directory disappears.
    DataDirectory.clear();
}

}  // namespace
