// The data-version update on a real data directory: the dictionary's tables
// made by the restructure, the version stored in a real settings file, marker
// files in the folder and the processing locks in the real lock table.

#include "core/data_version_update.h"

#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/scripted_interaction.h"
#include "core/settings_file.h"
#include "core/table_maker.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/dictionary_builder.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_swap.h"
#include "platform/dbase/table.h"
#include "platform/ini/ini_file.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString SourceDictionaryFolder()
{
    return QDir(plonix::testing::SourcePath(QStringLiteral("core/tests"))).absoluteFilePath(QStringLiteral("../../dictionary"));
}

// Dictionary lines in text form, columns split by bars: the table, the record key, a name, a
// width, a description and more. Key A is the table itself, F001 its first field and I001 its
// first index. So KLANT has one field KLNR of 6 positions and one index KLANT1 over KLNR.
const QStringList kCustomerTable = {
    QStringLiteral("KLANT   |A   |----DB    |  1|Klanten||||"),
    QStringLiteral("KLANT   |F001|KLNR      |  6|Klantnummer|CA|||Klant"),
    QStringLiteral("KLANT   |I001|KLANT1    | 15|KLNR|A|1||"),
};

// Runs RunDataUpdate against real files. SetUp builds and opens the dictionary but makes no KLANT
// table, so the presence of KLANT.DBF tells a test whether the restructure has run. A test adds
// its steps, sets the stored and the program version, scripts the answers and then checks what ran
// and what was stored.
class DataVersionUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        UnitGlobsInitialization();
        BackgroundFlag = false;
        DataDirectory = m_dir.DataDir();
        SetProgramLogFilePath(m_dir.Root() + QStringLiteral("/test.log"));
        const QString dictionary = m_dir.Root() + QStringLiteral("/dictionary");
        QDir().mkpath(dictionary);
        // The dictionary is a copy in the temporary directory: the repository's core.txt plus a
        // test.txt with KLANT. Tests can so add tables without touching the source folder.
        QFile::copy(SourceDictionaryFolder() + QStringLiteral("/core.txt"), dictionary + QStringLiteral("/core.txt"));
        QFile test(dictionary + QStringLiteral("/test.txt"));
        ASSERT_TRUE(test.open(QIODevice::WriteOnly));
        test.write(kCustomerTable.join(QLatin1Char('\n')).toUtf8() + '\n');
        test.close();
        BuildDictionaryTable(DictionaryTextFiles(dictionary), m_dir.FilePath(QStringLiteral("DBFS.DBF")));
        auto table = std::make_unique<TDbfTb>();
        table->SetDatabaseName(DataDirectory);
        table->SetTableName(QStringLiteral("DBFS.DBF"));
        table->Open();
        table->SetIndexNr(1);
        TheDictionaryTable = std::move(table);

        // The options hold pointers to the fixture's own settings and registry, so a change a test
        // makes to either later on is seen by the update.
        m_options.settings = &m_settings;
        m_options.settingsFile = m_dir.Root() + QStringLiteral("/PlonixKweker.INI");
        m_options.dataDirectory = DataDirectory;
        m_options.registry = &m_registry;
        AddStepsOutsideTables();
    }
    void TearDown() override
    {
        BackgroundFlag = false;
        // The dictionary is closed before the members go, because its file lies in the temporary
        // directory that m_dir owns.
        TheDictionaryTable.reset();
        DataDirectory.clear();
        SetProgramLogFilePath(QString());
    }

    // A step that notes its name (and whether the tables were made yet).
    void AddStep(const QString &name, const QString &version, TConversionPhase phase, bool result = true)
    {
        m_registry.Register({name, version, phase, [this, name, result] {
                                 // The sign is worked out when the step runs, not when it is
                                 // registered. The name is noted before the result is returned, so
                                 // a step that reports failure still appears in m_ran.
                                 m_ran.append(name + (CustomersExist() ? QStringLiteral("+") : QStringLiteral("-")));
                                 return result;
                             }});
    }
    void AddSteps()
    {
        AddStep(QStringLiteral("voor"), QStringLiteral("7.1.1.10"), TConversionPhase::Prepare);
        AddStep(QStringLiteral("oud"), QStringLiteral("7.1.1.6"), TConversionPhase::Convert);
        AddStep(QStringLiteral("laat"), QStringLiteral("17.8.29.160"), TConversionPhase::Convert);
        AddStep(QStringLiteral("vroeg"), QStringLiteral("7.1.1.9"), TConversionPhase::Convert);
        AddStep(QStringLiteral("altijd"), QString(), TConversionPhase::Convert);
    }

    // The known steps outside the tables (they have nothing to skip them by)
    // as no-ops, so an update on this directory depends on the test's own
    // steps alone.
    void AddStepsOutsideTables()
    {
        for (const TKnownConversionStep &known : KnownConversionStepTable()) {
            // Steps that name tables stay unregistered. The update has to get past them by seeing
            // that their tables are not in the data directory.
            if (known.tables.isEmpty())
                m_registry.Register({known.name, known.version, TConversionPhase::Convert, [] { return true; }});
        }
    }

    bool CustomersExist() const { return QFileInfo::exists(m_dir.FilePath(QStringLiteral("KLANT.DBF"))); }
    QString StoredVersion() const
    {
        plonix::ini::IniFile ini(m_options.settingsFile);
        return ini.ReadString(QStringLiteral("Diversen"), QStringLiteral("Versie"), QStringLiteral("<none>"));
    }
    // Sets the version in memory and writes it to the settings file, so that both agree before an
    // update. Tests of a failed update then check that neither has moved.
    void StoreVersion(const QString &version)
    {
        m_settings.dataVersion = version;
        ASSERT_TRUE(ReadWriteSettings(2, false, nullptr, m_settings, m_options.settingsFile));
    }
    // The processing lock can be taken by another window: the update let go.
    static bool LocksFree()
    {
        // A fresh window id makes the attempt come from another owner than the update, which is
        // what makes a lock still held by it visible.
        const int other = NewLockWindowId();
        bool free = true;
        for (const QString &item : {QStringLiteral("BERICHT_VERWERKER"), QStringLiteral("FLORECOM_VERWERKER")}) {
            // The lock call stands before "&& free" so that it is made for the second item even
            // when the first was taken; the other way round it would be skipped.
            free = LockWorkstationItem(other, item, kLockAcquire, false) && free;
            // Released under the same id whether or not the acquire succeeded, so the check leaves
            // no lock of its own behind.
            LockWorkstationItem(other, item, kLockRelease, false);
        }
        return free;
    }

    // Members are destroyed in reverse order: the options go before the settings and registry they
    // point to, and the directory goes last.
    plonix::testing::TempDataDirectory m_dir;
    TProgramSettings m_settings;
    TVersionConversionRegistry m_registry;
    TDataUpdateOptions m_options;
    QStringList m_ran;
};

TEST(VersionTextTest, ComparesNumberByNumberAndRejectsMalformed)
{
    struct Case {
        const char *a, *b;
        std::optional<int> expected;
    } cases[] = {
        {"17.8.16.77", "17.8.29.160", -1}, {"7.1.1.10", "7.1.1.9", 1}, {"7.1.1.9", " 7.1.1.9 ", 0},
        {"abc", "ABC", 0},                 {"7.1.1", "7.1.1.1", std::nullopt},
        {"7.1.x.1", "7.1.1.1", std::nullopt}, {"7.1.-1.1", "7.1.1.1", std::nullopt},
        {"7.1.1.1.1", "7.1.1.1", std::nullopt},
    };
    // "abc" and "ABC" give 0 although neither is a version: texts equal but for case need no
    // parsing. Three parts, five parts, a letter or a negative part next to a proper version give
    // no result.
    for (const Case &c : cases)
        EXPECT_EQ(CompareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.expected) << c.a << " " << c.b;
}

TEST(VersionRegistryTest, OrdersByVersionAndRefusesBadSteps)
{
    TVersionConversionRegistry registry;
    const auto ok = [] { return true; };
    registry.Register({QStringLiteral("b"), QStringLiteral("7.1.1.10"), TConversionPhase::Convert, ok});
    registry.Register({QStringLiteral("a"), QStringLiteral("7.1.1.9"), TConversionPhase::Convert, ok});
    registry.Register({QStringLiteral("c"), QStringLiteral("7.1.1.9"), TConversionPhase::Convert, ok});
    registry.Register({QStringLiteral("RenumberPrinterUsages"), QStringLiteral("7.1.1.11"), TConversionPhase::Prepare, ok});
    QStringList names;
    for (const TVersionConversion *step : registry.Steps(TConversionPhase::Convert))
        names.append(step->name);
    EXPECT_EQ(names, (QStringList{"a", "c", "b"}));
    EXPECT_EQ(registry.StepsDue(TConversionPhase::Convert, QStringLiteral("7.1.1.9")).size(), 1u);

    // Three refusals: a name already taken, even with another version; a version that does not
    // have four parts; and a step without a function.
    EXPECT_THROW(registry.Register({QStringLiteral("a"), QStringLiteral("7.1.1.1"), TConversionPhase::Convert, ok}),
                 std::invalid_argument);
    EXPECT_THROW(registry.Register({QStringLiteral("d"), QStringLiteral("7.1"), TConversionPhase::Convert, ok}),
                 std::invalid_argument);
    EXPECT_THROW(registry.Register({QStringLiteral("e"), QStringLiteral("7.1.1.1"), TConversionPhase::Convert, {}}),
                 std::invalid_argument);

    // The missing steps are named as version and name together. Of the registered steps only
    // RenumberPrinterUsages is a known one, so the list is exactly one shorter than the known
    // steps; "a", "b" and "c" do not count.
    const QStringList missing = MissingConversionSteps(registry);
    EXPECT_FALSE(missing.contains(QStringLiteral("7.1.1.11 RenumberPrinterUsages")));
    EXPECT_TRUE(missing.contains(QStringLiteral("17.8.29.160 WriteNumberServiceUrl")));
    EXPECT_EQ(missing.size(), KnownConversionSteps().size() - 1);
}

// The full path of a successful update: question, preparation, restructure, conversions, new
// version stored in file and memory, closing message, locks released.
TEST_F(DataVersionUpdateTest, NewerProgramRestructuresRunsDueStepsAndRaisesVersion)
{
    AddSteps();
    bool lockedMeanwhile = false;
    // This step looks at the locks from inside the update, since after it they are free again. It
    // writes nothing to m_ran and so does not show in the expected order below.
    m_registry.Register({QStringLiteral("blokkering"), QStringLiteral("7.1.1.9"), TConversionPhase::Convert,
                         [&lockedMeanwhile] {
                             lockedMeanwhile = !LocksFree();
                             return true;
                         }});
    StoreVersion(QStringLiteral("7.1.1.8"));
    m_options.programVersion = QStringLiteral("17.8.29.160");
    TInteractionScope<TScriptedInteraction> script;
    script->AddAnswers({kChoiceFirst});

    EXPECT_TRUE(RunDataUpdate(m_options));

    EXPECT_TRUE(lockedMeanwhile);
    // The preparation sees the old tables, the conversions the new ones; a
    // step whose version the data has already passed does not run.
    EXPECT_EQ(m_ran, (QStringList{"voor-", "vroeg+", "laat+", "altijd+"}));
    EXPECT_TRUE(CustomersExist());
    EXPECT_EQ(StoredVersion(), QStringLiteral("17.8.29.160"));
    EXPECT_EQ(m_settings.dataVersion, QStringLiteral("17.8.29.160"));
    // Exactly one question is asked, so the single scripted answer is enough.
    const auto questions = script->ShownOf(TShownItem::What::Question);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].question.question, QStringLiteral("Beginnen met uitvoeren van de bestandsupdate?"));
    EXPECT_TRUE(script->MessageTexts().contains(
        QStringLiteral("De bestandsupdate is succesvol uitgevoerd. U werkt nu met versie: 17.8.29.160")));
    EXPECT_TRUE(LocksFree());
    // The steps with nothing to convert here are named in the program log.
    QFile log(ProgramLogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // ConvertProductNumberKey is a known step that works on tables, so the fixture left it
    // unregistered. Without its tables it does not stop the update, but it leaves a line in the
    // log.
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("17.8.16.77 ConvertProductNumberKey")));
}

// Follows a change from the program's dictionary text into the data's dictionary and from there
// into the table files that the restructure makes.
TEST_F(DataVersionUpdateTest, TablesNewInTheProgramsDictionaryAreAddedAndCreated)
{
    // The program's dictionary: the data's own, a second field for KLANT and
    // a table the data directory has never seen.
    const QString program = m_dir.Root() + QStringLiteral("/program-dictionary");
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_TRUE(QFile::copy(m_dir.Root() + QStringLiteral("/dictionary/core.txt"), program + QStringLiteral("/core.txt")));
    QFile text(program + QStringLiteral("/test.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write((kCustomerTable.join(QLatin1Char('\n')) +
                QStringLiteral("\nKLANT   |F002|KLNAAM    | 30|Naam|Ca|||Naam\n"
                               "NIEUW   |A   |----DB    |  1|Nieuw bestand||||\n"
                               "NIEUW   |F001|NWCODE    |  4|Code|CA|||Code\n"
                               "NIEUW   |F002|NWOMS     | 30|Omschrijving|Ca|||Omschrijving\n"
                               "NIEUW   |I001|NIEUW1    | 15|NWCODE|A|1,2||\n"))
                   .toUtf8());
    text.close();
    // The folder is set in this test alone within the fixture; from it the update reads the
    // program's dictionary that is merged into the data's.
    m_options.dictionaryFolder = program;
    StoreVersion(QStringLiteral("7.1.1.8"));
    m_options.programVersion = QStringLiteral("17.8.29.160");
    TInteractionScope<TScriptedInteraction> script;
    script->AddAnswers({kChoiceFirst});

    ASSERT_TRUE(RunDataUpdate(m_options)) << script->MessageTexts().join(QLatin1Char('|')).toStdString();

    ASSERT_TRUE(QFileInfo::exists(m_dir.FilePath(QStringLiteral("NIEUW.DBF"))));
    auto created = plonix::dbase::DbfTable::Open(m_dir.FilePath(QStringLiteral("NIEUW.DBF")));
    EXPECT_EQ(created->FieldCount(), 2);
    EXPECT_EQ(created->IndexCount(), 1);
    QString key;
    // The open global dictionary must know the new table as well, not just the folder hold its
    // file.
    EXPECT_TRUE(DictionaryTableRecord(QStringLiteral("NIEUW"), key));
    // A table the data directory defines gets the program's new field.
    auto customers = plonix::dbase::DbfTable::Open(m_dir.FilePath(QStringLiteral("KLANT.DBF")));
    // KLANT.DBF did not exist before the update. Its second field shows that F002 was in the
    // dictionary before the table was made from it.
    EXPECT_EQ(customers->FieldCount(), 2);
    QFile log(ProgramLogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("nieuw bestand in het woordenboek: NIEUW")));
}

// With equal versions the update returns true at once, so the program may go on. No answer is
// scripted and nothing at all may be shown; the absent KLANT.DBF shows that no restructure ran
// either.
TEST_F(DataVersionUpdateTest, NothingRunsWhenDataIsOfThisVersion)
{
    AddSteps();
    StoreVersion(QStringLiteral("17.8.29.160"));
    m_options.programVersion = QStringLiteral("17.8.29.160");
    TInteractionScope<TScriptedInteraction> script;
    EXPECT_TRUE(RunDataUpdate(m_options));
    EXPECT_TRUE(script->Shown().empty());
    EXPECT_TRUE(m_ran.isEmpty());
    EXPECT_FALSE(CustomersExist());
    EXPECT_EQ(StoredVersion(), QStringLiteral("17.8.29.160"));
}

// Data a newer program converted: an older program must not work on it.
TEST_F(DataVersionUpdateTest, DataOfANewerProgramStopsTheStart)
{
    AddSteps();
    StoreVersion(QStringLiteral("18.0.0.0"));
    m_options.programVersion = QStringLiteral("17.8.29.160");
    TInteractionScope<TScriptedInteraction> script;
    EXPECT_FALSE(RunDataUpdate(m_options));
    EXPECT_TRUE(script->MessageTexts().contains(
        QString::fromUtf8(kDataNewerThanProgram).arg(QStringLiteral("18.0.0.0"), QStringLiteral("17.8.29.160"))))
        << script->MessageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(m_ran.isEmpty());
    EXPECT_FALSE(CustomersExist());
    EXPECT_EQ(StoredVersion(), QStringLiteral("18.0.0.0"));
}

// Three ways to end with false and untouched data. In the background and after a refused question
// the update stays silent; the version "7.1.x.8", which cannot be compared, is reported.
TEST_F(DataVersionUpdateTest, NoUpdateInBackgroundDeclinedOrMalformedVersion)
{
    AddSteps();
    m_options.programVersion = QStringLiteral("17.8.29.160");
    struct Case {
        const char *stored;
        bool background;
        int answer;
        bool messageShown;
    } cases[] = {
        {"7.1.1.8", true, kChoiceFirst, false},
        {"7.1.1.8", false, kChoiceSecond, false},
        {"7.1.x.8", false, kChoiceFirst, true},
    };
    for (const Case &c : cases) {
        StoreVersion(QString::fromLatin1(c.stored));
        BackgroundFlag = c.background;
        TInteractionScope<TScriptedInteraction> script;
        // The background case also gets the answer that would start the update, so it is the flag
        // and not a refusal that holds it back.
        script->AddAnswers({c.answer});
        script->SetUnattended(false);
        EXPECT_FALSE(RunDataUpdate(m_options)) << c.stored;
        // Reset at once, before the checks, so that the flag does not reach the next case.
        BackgroundFlag = false;
        EXPECT_TRUE(m_ran.isEmpty());
        EXPECT_FALSE(CustomersExist());
        EXPECT_EQ(StoredVersion(), QString::fromLatin1(c.stored));
        EXPECT_EQ(!script->MessageTexts().isEmpty(), c.messageShown) << c.stored;
    }
    EXPECT_TRUE(LocksFree());
}

TEST_F(DataVersionUpdateTest, MarkerFileGivesTheVersionAndIsRemoved)
{
    struct Case {
        QStringList files;
        QString version;
        QStringList kept;
    } cases[] = {
        {{"VER7114", "Versie.txt", "VER7114.BAK", "VERSION"}, "7.1.1.4", {"VER7114.BAK", "VERSION", "Versie.txt"}},
        {{"VER7114", "ver7118"}, "7.1.1.8", {}},
        {{"VER7119"}, "", {}},
        {{"VER71145", "Verzend"}, "", {"VER71145", "Verzend"}},
    };
    for (const Case &c : cases) {
        plonix::testing::TempDataDirectory dir;
        for (const QString &name : c.files)
            dir.WriteFile(name, "x");
        m_settings.dataVersion.clear();
        m_options.dataDirectory = dir.DataDir();
        m_options.programVersion = QStringLiteral("7.1.1.4");
        TInteractionScope<TScriptedInteraction> script;
        // Declines the update should the question come. Only the handling of the marker matters,
        // so the result of the run is not checked.
        script->AddAnswers({kChoiceSecond});
        RunDataUpdate(m_options);
        EXPECT_EQ(StoredVersion(), c.version) << c.files.join(QLatin1Char(',')).toStdString();
        QStringList left = QDir(dir.DataDir()).entryList(QDir::Files);
        // This sort goes by character code, capitals before small letters, which is why the
        // expected list has VERSION before Versie.txt.
        left.sort();
        EXPECT_EQ(left, c.kept) << c.files.join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(DataVersionUpdateTest, MarkerVersionRunsTheStepsAboveIt)
{
    AddSteps();
    m_options.programVersion = QStringLiteral("17.8.29.160");
    m_dir.WriteFile(QStringLiteral("VER7114"), "x");
    TInteractionScope<TScriptedInteraction> script;
    script->AddAnswers({kChoiceFirst});
    EXPECT_TRUE(RunDataUpdate(m_options));
    EXPECT_EQ(m_ran, (QStringList{"voor-", "oud+", "vroeg+", "laat+", "altijd+"}));
    EXPECT_FALSE(QFileInfo::exists(m_dir.FilePath(QStringLiteral("VER7114"))));
    EXPECT_EQ(StoredVersion(), QStringLiteral("17.8.29.160"));
}

TEST_F(DataVersionUpdateTest, FailingStepKeepsTheStoredVersion)
{
    enum class Fail { PrepareThrows, ConvertCancelled, ConvertThrows, Restructure };
    for (Fail fail : {Fail::PrepareThrows, Fail::ConvertCancelled, Fail::ConvertThrows, Fail::Restructure}) {
        // Step names must be unique, so the steps of the previous turn have to go before they are
        // registered again. Clearing also removes the no-op steps, which are therefore added anew.
        m_registry.Clear();
        AddStepsOutsideTables();
        m_ran.clear();
        // The return type is written out because a body that only throws would give void, which
        // does not fit a step's function.
        const auto thrower = [] () -> bool { throw std::runtime_error("Het layout-updatebestand is niet aangetroffen."); };
        if (fail == Fail::PrepareThrows)
            m_registry.Register({QStringLiteral("voor"), QStringLiteral("7.1.1.10"), TConversionPhase::Prepare, thrower});
        // "fout" has the version of "vroeg" but is registered first, so it runs first. Its
        // exception ends the update before "vroeg" can note itself, and m_ran stays empty.
        if (fail == Fail::ConvertThrows)
            m_registry.Register({QStringLiteral("fout"), QStringLiteral("7.1.1.9"), TConversionPhase::Convert, thrower});
        AddStep(QStringLiteral("vroeg"), QStringLiteral("7.1.1.9"), TConversionPhase::Convert,
                fail != Fail::ConvertCancelled);
        // Takes the place of the real restructure, so that its failure can be had on demand.
        m_options.host.restructure = [fail] { return fail != Fail::Restructure; };
        StoreVersion(QStringLiteral("7.1.1.8"));
        m_options.programVersion = QStringLiteral("17.8.29.160");
        TInteractionScope<TScriptedInteraction> script;
        script->AddAnswers({kChoiceFirst});

        EXPECT_FALSE(RunDataUpdate(m_options)) << int(fail);
        EXPECT_EQ(StoredVersion(), QStringLiteral("7.1.1.8")) << int(fail);
        EXPECT_EQ(m_settings.dataVersion, QStringLiteral("7.1.1.8"));
        const QStringList texts = script->MessageTexts();
        // A failed restructure adds no message of the update's own; each of the other failures
        // gives exactly one.
        ASSERT_EQ(texts.size(), fail == Fail::Restructure ? 0 : 1) << int(fail);
        // The text depends on the phase. An exception in the preparation is shown as it is; one in
        // a conversion is wrapped in a sentence that asks to run the update again; a step that
        // returns false is named in that sentence. m_ran is not checked for that last case because
        // "vroeg" did run.
        switch (fail) {
        case Fail::PrepareThrows:
            EXPECT_EQ(texts[0], QStringLiteral("Het layout-updatebestand is niet aangetroffen."));
            EXPECT_TRUE(m_ran.isEmpty());
            break;
        case Fail::ConvertCancelled:
            EXPECT_EQ(texts[0], QStringLiteral("Het volgende probleem is opgetreden: De conversie \"vroeg\" is niet "
                                               "voltooid. Probeer de update opnieuw uit te voeren."));
            break;
        case Fail::ConvertThrows:
            EXPECT_EQ(texts[0], QStringLiteral("Het volgende probleem is opgetreden: Het layout-updatebestand is niet "
                                               "aangetroffen. Probeer de update opnieuw uit te voeren."));
            EXPECT_TRUE(m_ran.isEmpty());
            break;
        case Fail::Restructure:
            EXPECT_TRUE(m_ran.isEmpty());
            break;
        }
        if (!texts.isEmpty()) {
            // A failed preparation is shown for 10 seconds, a failed conversion for 600.
            EXPECT_EQ(script->ShownOf(TShownItem::What::MessageWindow).back().seconds,
                      fail == Fail::PrepareThrows ? 10 : 600);
        }
        EXPECT_TRUE(LocksFree());
    }
}

// Another window holds the second of the two locks. The update gets the first, fails on the
// second, and must then undo what it did: give the first lock back and switch the timers on again.
// The question is not reached.
TEST_F(DataVersionUpdateTest, HeldLockStopsTheUpdateAndPutsTimersBack)
{
    AddSteps();
    StoreVersion(QStringLiteral("7.1.1.8"));
    m_options.programVersion = QStringLiteral("17.8.29.160");
    const int other = NewLockWindowId();
    ASSERT_TRUE(LockWorkstationItem(other, QStringLiteral("FLORECOM_VERWERKER"), kLockAcquire, false));
    QStringList timers;
    // The callback gets false to switch the timers off and true to put them back, so the expected
    // list reads "uit", "aan".
    m_options.host.timers = [&timers](bool restore) { timers.append(restore ? "aan" : "uit"); };
    TInteractionScope<TScriptedInteraction> script;
    script->AddAnswers({kChoiceFirst});

    EXPECT_FALSE(RunDataUpdate(m_options));

    EXPECT_TRUE(script->ShownOf(TShownItem::What::Question).empty());
    EXPECT_TRUE(script->MessageTexts().contains(
        QStringLiteral("De berichtverwerking draait op dit moment. Start het programma later opnieuw.")));
    EXPECT_EQ(timers, (QStringList{"uit", "aan"}));
    EXPECT_TRUE(m_ran.isEmpty());
    EXPECT_EQ(StoredVersion(), QStringLiteral("7.1.1.8"));
    // The first lock was given back.
    const int third = NewLockWindowId();
    // A third window takes the lock, which works only if the update no longer holds it.
    EXPECT_TRUE(LockWorkstationItem(third, QStringLiteral("BERICHT_VERWERKER"), kLockAcquire, false));
    LockWorkstationItem(third, QStringLiteral("BERICHT_VERWERKER"), kLockRelease, false);
    LockWorkstationItem(other, QStringLiteral("FLORECOM_VERWERKER"), kLockRelease, false);
}

}  // namespace

namespace {

// An older data directory used to be marked as converted although the
// conversions it needed were not in this program yet; they then never ran.
TEST_F(DataVersionUpdateTest, UnregisteredConversionOverPresentTablesStopsBeforeAnythingChanges)
{
    AddSteps();
    m_options.programVersion = QStringLiteral("17.8.29.160");
    struct Case {
        const char *what;
        const char *stored;
        QStringList tables;
        QStringList registered;
        bool runs;
        QStringList missing;
    } cases[] = {
        {"order lines present", "7.1.1.8", {"ordreg.dbf"}, {}, false,
         {"7.1.16.36 ConvertOrderLineStickerStatus"}},
        {"order lines and settings", "17.0.7.41", {"ORDREG.DBF", "Instel.Dbf"}, {}, false,
         {"17.3.8.47 SystemSetting102 FEC010104.ZIP", "ApplySearchWindowRowCounts"}},
        {"their step already passed", "17.8.16.77", {"ORDREG.DBF", "PROD.DBF"}, {}, true, {}},
        {"the step registered", "7.1.1.8", {"ORDREG.DBF"}, {"ConvertOrderLineStickerStatus"}, true, {}},
        {"only an index of the table", "7.1.1.8", {"ORDREG.MDX"}, {}, true, {}},
    };
    for (const Case &c : cases) {
        plonix::testing::TempDataDirectory dir;
        // The files hold just an "x": only their names count, since the restructure is replaced
        // below and does not open them as tables.
        for (const QString &table : c.tables)
            dir.WriteFile(table, "x");
        m_options.dataDirectory = dir.DataDir();
        m_registry.Clear();
        // Clear removed these as well. They have no tables to be skipped by, so without them every
        // case would report them as missing.
        AddStepsOutsideTables();
        AddSteps();
        for (const QString &name : c.registered) {
            m_registry.Register({name, QStringLiteral("7.1.16.36"), TConversionPhase::Convert, [this, name] {
                                     m_ran.append(name);
                                     return true;
                                 }});
        }
        m_ran.clear();
        StoreVersion(QString::fromLatin1(c.stored));
        QStringList timers;
        m_options.host.timers = [&timers](bool restore) { timers.append(restore ? "aan" : "uit"); };
        bool restructured = false;
        // The assignment is also the return value, so the call is noted and reported as successful
        // in one.
        m_options.host.restructure = [&restructured] { return restructured = true; };
        TInteractionScope<TScriptedInteraction> script;
        script->AddAnswers({kChoiceFirst});

        EXPECT_EQ(RunDataUpdate(m_options), c.runs) << c.what;

        if (c.runs) {
            EXPECT_EQ(StoredVersion(), QStringLiteral("17.8.29.160")) << c.what;
            EXPECT_TRUE(restructured) << c.what;
            for (const QString &name : c.registered)
                EXPECT_TRUE(m_ran.contains(name)) << c.what;
            // The checks below are for a refused update only.
            continue;
        }
        // Nothing asked, locked, switched off, restructured, converted or
        // stored; the message names every step that is missing.
        const QString expected = QString::fromLatin1(kUpdateImpossible) + c.missing.join(QStringLiteral(", "));
        const QStringList texts = script->MessageTexts();
        ASSERT_EQ(texts.size(), 1) << c.what;
        EXPECT_EQ(texts[0], expected) << c.what;
        EXPECT_TRUE(script->ShownOf(TShownItem::What::Question).empty()) << c.what;
        EXPECT_TRUE(timers.isEmpty()) << c.what;
        EXPECT_FALSE(restructured) << c.what;
        EXPECT_TRUE(m_ran.isEmpty()) << c.what;
        EXPECT_EQ(StoredVersion(), QString::fromLatin1(c.stored)) << c.what;
        // The version in memory is checked next to the one in the file: a later save of the
        // settings would otherwise still mark the data as converted.
        EXPECT_EQ(m_settings.dataVersion, QString::fromLatin1(c.stored)) << c.what;
        EXPECT_TRUE(LocksFree()) << c.what;
    }
}

// ---- the program's dictionary merged into the data's ------------------------------------

// The data's dictionary of one small table, merged with the program's.
class DictionaryMergeTest : public ::testing::Test {
protected:
    // The dictionary is not opened here: each test case builds its own with OpenDataDictionary.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        UnitGlobsInitialization();
        DataDirectory = m_dir.DataDir();
    }
    void TearDown() override
    {
        TheDictionaryTable.reset();
        DataDirectory.clear();
    }

    // Returns the folder and not the file, because DictionaryTextFiles takes a folder. The data's
    // and the program's text get folders of their own, and truncating lets each case write its
    // text anew.
    QString WriteText(const QString &name, const QStringList &lines)
    {
        const QString folder = m_dir.Root() + QStringLiteral("/") + name;
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/test.txt"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
        return folder;
    }
    void OpenDataDictionary(const QStringList &lines)
    {
        // Closes the dictionary of the previous case before DBFS.DBF is built again under the same
        // name.
        TheDictionaryTable.reset();
        BuildDictionaryTable(DictionaryTextFiles(WriteText(QStringLiteral("data"), lines)),
                             m_dir.FilePath(QStringLiteral("DBFS.DBF")));
        auto table = std::make_unique<TDbfTb>();
        table->SetDatabaseName(DataDirectory);
        table->SetTableName(QStringLiteral("DBFS.DBF"));
        table->Open();
        table->SetIndexNr(1);
        TheDictionaryTable = std::move(table);
    }
    TDictionaryMerge Merge(const QStringList &lines)
    {
        // Works on the open data dictionary itself, so a second call sees what the first one
        // added.
        return MergeProgramDictionary(*TheDictionaryTable,
                                      ReadDictionaryText(DictionaryTextFiles(WriteText(QStringLiteral("program"), lines))));
    }
    // "F001 KLNR 6" per record of the table, in key order.
    QStringList Records(const QString &table)
    {
        QStringList records;
        const TIndexScope byKey(*TheDictionaryTable, 1);
        for (TheDictionaryTable->First(); !TheDictionaryTable->Eof(); TheDictionaryTable->Next()) {
            // The whole dictionary is walked and records of other tables are passed over; a table
            // without records gives an empty list.
            if (TheDictionaryTable->GetFieldText(kDbfsBestNaam).trimmed() != table)
                continue;
            QStringList values;
            for (const int field : {kDbfsSrtRec, kDbfsDivNaam, kDbfsVeldLengte, kDbfsOmschryvin})
                values.append(TheDictionaryTable->GetFieldText(field).trimmed());
            // An empty value leaves two blanks in a row: an index without a width reads "I001
            // KLANT1  KLNR".
            records.append(values.join(QLatin1Char(' ')).trimmed());
        }
        return records;
    }

    plonix::testing::TempDataDirectory m_dir;
};

// The data side of every merge case: two fields and one index. The cases differ only in what the
// program's dictionary says about KLANT.
const QStringList kDataCustomers = {
    QStringLiteral("KLANT   |A   |----DB    |  1|Klanten||||"),
    QStringLiteral("KLANT   |F001|KLNR      |  6|Klantnummer|CA|||Klant"),
    QStringLiteral("KLANT   |F002|KLNAAM    | 20|Naam|Ca|||Naam"),
    QStringLiteral("KLANT   |I001|KLANT1    |   |KLNR|A|1||"),
};

// The data wins wherever both define a record: KLNR stays 6 wide when the program says 8, and the
// difference is reported. New records are added only behind the existing ones, as numbers must
// stay in step with the table. In the first case field 3, PLAATS, joins before index 2, which is
// built over it; an index whose field the table lacks is left out, with those after it.
TEST_F(DictionaryMergeTest, AddsWhatTheDataLacksAndKeepsWhatItHas)
{
    struct Case {
        const char *what;
        QStringList program;  // KLANT's records beyond its table record
        QStringList records;  // KLANT's records in the data afterwards
        // What the merge reports as added, as text for the log.
        QStringList fields, indexes;
        QStringList differences;  // the start of each line
    } cases[] = {
        {"NewFieldAndIndex",
         {"F001|KLNR|6|Klantnummer|CA", "F002|KLNAAM|20|Naam|Ca", "F003|PLAATS|20|Plaats|Ca", "I001|KLANT1||KLNR|A",
          "I002|KLANT2||UPPER(PLAATS)+KLNR|A"},
         {"F001 KLNR 6 Klantnummer", "F002 KLNAAM 20 Naam", "F003 PLAATS 20 Plaats", "I001 KLANT1  KLNR",
          "I002 KLANT2  UPPER(PLAATS)+KLNR"},
         {"KLANT veld 3 (PLAATS)"},
         {"KLANT index 2 (KLANT2: UPPER(PLAATS)+KLNR)"},
         {}},
        {"ChangedWidthNameAndIndexStayAsTheDataHasThem",
         {"F001|KLNR|8|Klantnummer|CA", "F002|NAAM|20|Naam|Ca", "I001|KLANT1||KLNR+NAAM|A"},
         {"F001 KLNR 6 Klantnummer", "F002 KLNAAM 20 Naam", "I001 KLANT1  KLNR"},
         {},
         {},
         {"KLANT veld 1 is in de gegevens KLNR (C, 6) en in het programma KLNR (C, 8)",
          "KLANT veld 2 is in de gegevens KLNAAM (C, 20) en in het programma NAAM (C, 20)",
          "KLANT index 1 is in de gegevens KLANT1: KLNR en in het programma KLANT1: KLNR+NAAM"}},
        // A field of a name the table has would make a second one; the
        // fields after it would take its number.
        {"FieldOfANameTheTableHasStopsTheFieldsAfterIt",
         {"F001|KLNR|6|Klantnummer|CA", "F002|KLNAAM|20|Naam|Ca", "F003|KLNR|6|Klant|CA", "F004|PLAATS|20|Plaats|Ca"},
         {"F001 KLNR 6 Klantnummer", "F002 KLNAAM 20 Naam", "I001 KLANT1  KLNR"},
         {},
         {},
         {"KLANT veld 3 (KLNR) en de velden erna zijn niet toegevoegd: het bestand heeft al een veld KLNR"}},
        // An index over a field the data's table lacks could not be made, and
        // one left out would move the indexes after it.
        {"IndexOverAFieldTheDataLacksStopsTheIndexesAfterIt",
         {"F001|KLNR|6|Klantnummer|CA", "F002|NAAM|20|Naam|Ca", "I001|KLANT1||KLNR|A", "I002|KLANT2||UPPER(NAAM)|A",
          "I003|KLANT3||KLNR+KLNAAM|A"},
         {"F001 KLNR 6 Klantnummer", "F002 KLNAAM 20 Naam", "I001 KLANT1  KLNR"},
         {},
         {},
         {"KLANT veld 2 is in de gegevens KLNAAM",
          "KLANT index 2 (KLANT2: UPPER(NAAM)) en de indexen erna zijn niet toegevoegd: het bestand heeft geen veld NAAM"}},
        {"IndexOfANameTheTableHas",
         {"F001|KLNR|6|Klantnummer|CA", "F002|KLNAAM|20|Naam|Ca", "I001|KLANT1||KLNR|A", "I002|KLANT1||KLNAAM|A"},
         {"F001 KLNR 6 Klantnummer", "F002 KLNAAM 20 Naam", "I001 KLANT1  KLNR"},
         {},
         {},
         {"KLANT index 2 (KLANT1: KLNAAM) en de indexen erna zijn niet toegevoegd: het bestand heeft al een index "
          "KLANT1"}},
    };
    for (const Case &c : cases) {
        // Each case needs the dictionary as it was, for the merge of the case before has changed
        // it.
        OpenDataDictionary(kDataCustomers);
        // Records the data's dictionary has in clear form, before the merge.
        QStringList program = {kDataCustomers[0]};
        // The cases leave out the table name, which is put in front here.
        for (const QString &record : c.program)
            program.append(QStringLiteral("KLANT|") + record);
        // A table new to the data comes whole; the dictionary's own records
        // are never taken over.
        program += QStringList{QStringLiteral("NIEUW|A|----DB|1|Nieuw"), QStringLiteral("NIEUW|F001|NWCODE|4|Code|CA")};

        const TDictionaryMerge merge = Merge(program);

        QStringList expected;
        // Bars become blanks and runs of blanks shrink to one. The actual records get the same
        // treatment, so an empty width makes no difference in the comparison.
        for (QString record : c.records)
            expected.append(record.replace(QLatin1Char('|'), QLatin1Char(' ')).simplified());
        QStringList records = Records(QStringLiteral("KLANT"));
        for (QString &record : records)
            record = record.simplified();
        // The first record is the table's own, key A, which the cases do not list.
        EXPECT_EQ(records.mid(1), expected) << c.what;
        // NIEUW is reported once as a table; its field does not appear among the added fields.
        EXPECT_EQ(merge.tables, QStringList{QStringLiteral("NIEUW")}) << c.what;
        EXPECT_EQ(merge.fields, c.fields) << c.what;
        EXPECT_EQ(merge.indexes, c.indexes) << c.what;
        ASSERT_EQ(merge.differences.size(), c.differences.size())
            << c.what << ": " << merge.differences.join(QLatin1Char('\n')).toStdString();
        for (int i = 0; i < c.differences.size(); ++i)
            EXPECT_TRUE(merge.differences[i].startsWith(c.differences[i])) << c.what << ": " << merge.differences[i].toStdString();

        // A second merge adds nothing and finds the same differences.
        const TDictionaryMerge again = Merge(program);
        EXPECT_TRUE(again.tables.isEmpty() && again.fields.isEmpty() && again.indexes.isEmpty()) << c.what;
        EXPECT_EQ(again.differences, merge.differences) << c.what;
        // One more than the case lists, for the table's own record.
        EXPECT_EQ(Records(QStringLiteral("KLANT")).size(), c.records.size() + 1) << c.what;
    }
}

// An installation made by an earlier build of this program: the update takes
// the default dictionary's new fields and indexes over into the data, the
// restructure makes them and every record keeps its values.
class OlderDataDirectoryTest : public ::testing::Test {
protected:
    // Sets up the options but neither a data directory nor a dictionary; a test must call
    // MakeOlderDataDirectory before it can fill tables or run the update. The program's side is
    // the repository's dictionary itself.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        UnitGlobsInitialization();
        BackgroundFlag = false;
        SetProgramLogFilePath(m_dir.Root() + QStringLiteral("/test.log"));
        m_options.settings = &m_settings;
        m_options.settingsFile = m_dir.Root() + QStringLiteral("/PlonixKweker.INI");
        m_options.dataDirectory = m_dir.DataDir();
        m_options.registry = &m_registry;
        m_options.programVersion = QStringLiteral("17.8.29.160");
        m_options.dictionaryFolder = SourceDictionaryFolder();
        // Every table is there: every known step runs, as a no-op.
        for (const TKnownConversionStep &known : KnownConversionStepTable())
            m_registry.Register({known.name, known.version, TConversionPhase::Convert, [] { return true; }});
    }
    void TearDown() override
    {
        TheDictionaryTable.reset();
        DataDirectory.clear();
        SetProgramLogFilePath(QString());
    }

    // The data directory made from the default dictionary with some records
    // as an earlier build had them: "TABLE|SRTREC" -> the line then, or
    // nothing when the record was not there yet.
    void MakeOlderDataDirectory(const std::map<QString, QString> &then)
    {
        const QString folder = m_dir.Root() + QStringLiteral("/older-dictionary");
        ASSERT_TRUE(QDir().mkpath(folder));
        // Counts the lines that were found and changed or dropped, for the check after the loop.
        int replaced = 0;
        for (const QString &path : DictionaryTextFiles(SourceDictionaryFolder())) {
            QFile in(path);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            QStringList lines;
            for (const QString &line : QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'))) {
                const QStringList columns = line.split(QLatin1Char('|'));
                // The key is the trimmed table name and record key, such as "AANB|F018". A line
                // with fewer than two columns cannot match and is copied as it is.
                const auto it = columns.size() > 1 ? then.find(columns[0].trimmed() + QLatin1Char('|') + columns[1].trimmed())
                                                   : then.end();
                if (it == then.end()) {
                    lines.append(line);
                    continue;
                }
                ++replaced;
                // An empty replacement drops the line, so the older dictionary lacks that record.
                if (!it->second.isEmpty())
                    lines.append(it->second);
            }
            QFile out(folder + QLatin1Char('/') + QFileInfo(path).fileName());
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(lines.join(QLatin1Char('\n')).toUtf8());
        }
        // A key that matches no line would leave the dictionary as it is today and the test would
        // prove nothing, so each key must have hit exactly one line on balance.
        ASSERT_EQ(replaced, int(then.size()));
        QString error;
        // Makes the table files from the older dictionary, so files and dictionary agree as they
        // do in a real installation.
        ASSERT_TRUE(CreateDataDirectory(m_dir.DataDir(), folder, &error)) << error.toStdString();
        DataDirectory = m_dir.DataDir();
        auto table = std::make_unique<TDbfTb>();
        table->SetDatabaseName(DataDirectory);
        table->SetTableName(QStringLiteral("DBFS.DBF"));
        table->Open();
        table->SetIndexNr(1);
        TheDictionaryTable = std::move(table);
        m_settings.dataVersion = QStringLiteral("17.8.16.77");
        ASSERT_TRUE(ReadWriteSettings(2, false, nullptr, m_settings, m_options.settingsFile));
    }
    // Fills a table: one row per record, field name -> value.
    void Fill(const QString &table, const std::vector<std::map<QString, QString>> &rows)
    {
        // Opened for exclusive use because records are appended. Fields a row does not name are
        // not set.
        auto file = plonix::dbase::DbfTable::Open(m_dir.FilePath(table + QStringLiteral(".DBF")),
                                                  plonix::dbase::OpenMode::Exclusive);
        for (const auto &row : rows) {
            file->Append();
            for (const auto &[field, value] : row)
                file->SetString(field, value);
            file->Post();
        }
    }
    // Every record of a table, each as its field values joined by "|".
    QStringList Rows(const QString &table, int fields)
    {
        QStringList rows;
        auto file = plonix::dbase::DbfTable::Open(m_dir.FilePath(table + QStringLiteral(".DBF")));
        for (file->First(); !file->Eof(); file->Next()) {
            QStringList values;
            // The caller gives the number of fields, so rows can be read with the old count before
            // the update and with the new one after it.
            for (int f = 0; f < fields; ++f)
                values.append(file->GetString(f).trimmed());
            rows.append(values.join(QLatin1Char('|')));
        }
        return rows;
    }
    bool Update(TScriptedInteraction &script)
    {
        // Each run asks its question once, so every call adds one answer of its own.
        script.AddAnswers({kChoiceFirst});
        return RunDataUpdate(m_options);
    }
    // The inode number tells whether a file is still the same one: writing in place keeps it, a
    // new file under the old name normally gets another. It is 0 when the file cannot be read.
    ino_t FileId(const QString &name) const
    {
        struct stat status {};
        return ::stat(QFile::encodeName(m_dir.FilePath(name)).constData(), &status) == 0 ? status.st_ino : 0;
    }
    int DictionaryRecords() const
    {
        return int(plonix::dbase::DbfTable::Open(m_dir.FilePath(QStringLiteral("DBFS.DBF")))->RecordCount());
    }
    QString ProgramLog() const
    {
        // The log keeps growing over the updates of one test, so a count in it covers them
        // together.
        QFile log(ProgramLogFilePath());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    plonix::testing::TempDataDirectory m_dir;
    TProgramSettings m_settings;
    TVersionConversionRegistry m_registry;
    TDataUpdateOptions m_options;
};

// Rows as Rows gives them, with one more field, blank.
QStringList WithNewBlankField(QStringList rows)
{
    // Rows puts bars between the values, so one more blank field shows as one more bar at the end:
    // "FH|A|001|1" becomes "FH|A|001|1|".
    for (QString &row : rows)
        row += QLatin1Char('|');
    return rows;
}

const std::vector<std::map<QString, QString>> kLetterTypes = {
    {{"LBBVEIL", "FH"}, {"LBBLOC", "A"}, {"LBBBEDR", "001"}, {"LBBBRFT", "1"}},
    {{"LBBVEIL", "FH"}, {"LBBLOC", "N"}, {"LBBBEDR", "002"}, {"LBBBRFT", "2"}},
    {{"LBBVEIL", "VRM"}, {"LBBLOC", "M"}, {"LBBBEDR", "001"}, {"LBBBRFT", "1"}},
};

TEST_F(OlderDataDirectoryTest, NewFieldsAndIndexesAreMadeAndEveryValueIsKept)
{
    // LOCBDRBR without its customer number, KEUZE without its stock mark,
    // AANB's buyers' group narrower and without its index.
    MakeOlderDataDirectory({
        {QStringLiteral("LOCBDRBR|F005"), QString()},
        {QStringLiteral("KEUZE|F006"), QString()},
        {QStringLiteral("AANB|F018"), QStringLiteral("AANB    |F018|ABKOPGRP  |  8|Kopersgroep (mailcode)|CA|||Kopersgroep")},
        {QStringLiteral("AANB|I005"), QString()},
    });
    // The tables are filled while they still have their older shape, so LBBKLNR, KZVOORRAAD and
    // the index AANB5 do not exist yet.
    Fill(QStringLiteral("LOCBDRBR"), kLetterTypes);
    Fill(QStringLiteral("KEUZE"), {{{"KZSOORT", "KARTYPE"}, {"KZCODE", "DC"}, {"KZOMS", "Deense container"}, {"KZAFK", "DC"}},
                                   {{"KZSOORT", "TOEPAS"}, {"KZCODE", "1"}, {"KZOMS", "Snijbloemen"}, {"KZVELD5", "X"}}});
    // The groups are not in record order, so that the new index has something to sort: by group
    // and ABBDR the records come as 000003, 000002, 000001.
    Fill(QStringLiteral("AANB"), {{{"ABBDR", "001"}, {"ABNR", "000001"}, {"ABKOPGRP", "GROEP2"}},
                                  {{"ABBDR", "002"}, {"ABNR", "000002"}, {"ABKOPGRP", "GROEP1"}},
                                  {{"ABBDR", "001"}, {"ABNR", "000003"}, {"ABKOPGRP", "GROEP1"}}});
    // Taken before the update, with the old number of fields, to compare against afterwards.
    const QStringList letterTypes = Rows(QStringLiteral("LOCBDRBR"), 4);
    const QStringList choices = Rows(QStringLiteral("KEUZE"), 5);
    const QStringList offers = Rows(QStringLiteral("AANB"), 22);
    TInteractionScope<TScriptedInteraction> script;

    ASSERT_TRUE(Update(script.Get())) << script->MessageTexts().join(QLatin1Char('|')).toStdString();

    // The new fields stand behind the old ones, which keep every value.
    auto letters = plonix::dbase::DbfTable::Open(m_dir.FilePath(QStringLiteral("LOCBDRBR.DBF")));
    ASSERT_EQ(letters->FieldCount(), 5);
    // DbfTable counts fields from 0, so Field(4) is the dictionary's F005, and Field(17) further
    // down is F018.
    EXPECT_EQ(letters->Field(4).name, QStringLiteral("LBBKLNR"));
    EXPECT_EQ(letters->Field(4).length, 6);
    letters.reset();
    EXPECT_EQ(Rows(QStringLiteral("LOCBDRBR"), 5), WithNewBlankField(letterTypes));
    EXPECT_EQ(Rows(QStringLiteral("KEUZE"), 6), WithNewBlankField(choices));
    // The width the data has stays; the index it lacked is made and finds.
    auto offerTable = plonix::dbase::DbfTable::Open(m_dir.FilePath(QStringLiteral("AANB.DBF")));
    EXPECT_EQ(offerTable->Field(17).length, 8);
    ASSERT_EQ(offerTable->IndexCount(), 5);
    QString reason;
    EXPECT_TRUE(offerTable->VerifyIndex(&reason)) << reason.toStdString();
    offerTable->SelectIndex(QStringLiteral("AANB5"));
    // The key is ABKOPGRP filled up to 8 positions plus ABBDR, hence two blanks after GROEP1. With
    // the program's width of 10 there would be four and the search would fail. The next key is
    // GROEP2 with 001, record 000001.
    ASSERT_TRUE(offerTable->SeekExact(QStringLiteral("GROEP1  002")));
    EXPECT_EQ(offerTable->GetString(QStringLiteral("ABNR")), QStringLiteral("000002"));
    offerTable->Next();
    EXPECT_EQ(offerTable->GetString(QStringLiteral("ABNR")), QStringLiteral("000001"));
    offerTable.reset();
    EXPECT_EQ(Rows(QStringLiteral("AANB"), 22), offers);

    // The log names what joined and what was left; the result shows the latter.
    const QString log = ProgramLog();
    EXPECT_TRUE(log.contains(QStringLiteral("nieuw veld in het woordenboek: LOCBDRBR veld 5 (LBBKLNR)")));
    EXPECT_TRUE(log.contains(QStringLiteral("nieuw veld in het woordenboek: KEUZE veld 6 (KZVOORRAAD)")));
    EXPECT_TRUE(log.contains(QStringLiteral("nieuwe index in het woordenboek: AANB index 5 (AANB5: ABKOPGRP+ABBDR)")));
    const QString widened = QStringLiteral(
        "AANB veld 18 is in de gegevens ABKOPGRP (C, 8) en in het programma ABKOPGRP (C, 10); het veld blijft zoals het "
        "in de gegevens is");
    EXPECT_TRUE(log.contains(widened));
    const auto messages = script->ShownOf(TShownItem::What::MessageWindow);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, QStringLiteral("De bestandsupdate is succesvol uitgevoerd. U werkt nu met versie: 17.8.29.160"));
    // The details begin with a heading line and then give the one difference. The records that
    // were added appear in the log but not in this message.
    EXPECT_EQ(messages.back().details, (QStringList{QString::fromLatin1(kUpdateDifferences), widened}));

    // A second update finds nothing to add and changes no table.
    const int records = DictionaryRecords();
    const ino_t letterFile = FileId(QStringLiteral("LOCBDRBR.DBF"));
    // Puts the version back so that the update runs again; with the raised version it would return
    // at once and the comparison below would say nothing.
    m_settings.dataVersion = QStringLiteral("17.8.16.77");
    ASSERT_TRUE(ReadWriteSettings(2, false, nullptr, m_settings, m_options.settingsFile));
    ASSERT_TRUE(Update(script.Get()));
    EXPECT_EQ(DictionaryRecords(), records);
    // A rebuild puts a new file in the table's place.
    EXPECT_EQ(FileId(QStringLiteral("LOCBDRBR.DBF")), letterFile);
    EXPECT_EQ(Rows(QStringLiteral("LOCBDRBR"), 5), WithNewBlankField(letterTypes));
    // One line for LOCBDRBR and one for KEUZE, both from the first update. AANB gained an index
    // and no field, and the second update added no line.
    EXPECT_EQ(ProgramLog().count(QStringLiteral("nieuw veld in het woordenboek")), 2);
}

// Number 18 is taken in the data by another field, so the program's ABKOPGRP cannot come in under
// it. Index 5 is built over ABKOPGRP and has to stay out as well, in the table and in the
// dictionary.
TEST_F(OlderDataDirectoryTest, AFieldTheDataDefinesOtherwiseKeepsItsIndexOut)
{
    // AANB as the first builds had it: field 18 a free field of one position.
    MakeOlderDataDirectory({
        {QStringLiteral("AANB|F018"), QStringLiteral("AANB    |F018|ABX18     |  1|Vrij veld|C|||Vrij")},
        {QStringLiteral("AANB|I005"), QString()},
    });
    Fill(QStringLiteral("AANB"), {{{"ABBDR", "001"}, {"ABNR", "000001"}, {"ABX18", "X"}}});
    TInteractionScope<TScriptedInteraction> script;

    // The start goes on: an index over a field the table lacks would stop the
    // restructure at every start.
    ASSERT_TRUE(Update(script.Get())) << script->MessageTexts().join(QLatin1Char('|')).toStdString();

    auto offers = plonix::dbase::DbfTable::Open(m_dir.FilePath(QStringLiteral("AANB.DBF")));
    EXPECT_EQ(offers->Field(17).name, QStringLiteral("ABX18"));
    // The four indexes the data already had; the fifth is refused.
    EXPECT_EQ(offers->IndexCount(), 4);
    offers->First();
    EXPECT_EQ(offers->GetString(QStringLiteral("ABX18")), QStringLiteral("X"));
    EXPECT_FALSE(SeekDictionary(QStringLiteral("AANB"), QStringLiteral("I005")));
    const QString log = ProgramLog();
    EXPECT_TRUE(log.contains(QStringLiteral("AANB veld 18 is in de gegevens ABX18 (C, 1) en in het programma ABKOPGRP (C, 10)")));
    EXPECT_TRUE(log.contains(QStringLiteral("AANB index 5 (AANB5: ABKOPGRP+ABBDR) en de indexen erna zijn niet "
                                            "toegevoegd: het bestand heeft geen veld ABKOPGRP")));
}

}  // namespace

namespace {

// The data dictionary as an earlier build made it: SRTVELDOFI 3 wide, every
// record and the index as they were.
void NarrowKindColumn(const QString &dbfPath)
{
    // A column cannot be narrowed in place: the definition and all rows are read into memory, the
    // file is created anew and the rows are written back.
    plonix::dbase::TableDefinition definition;
    std::vector<QStringList> rows;
    {
        // The block closes the table before the file of the same name is created again.
        auto wide = plonix::dbase::DbfTable::Open(dbfPath, plonix::dbase::OpenMode::Exclusive);
        for (int f = 0; f < wide->FieldCount(); ++f) {
            const plonix::dbase::FieldInfo &info = wide->Field(f);
            // The kDbfs constants count fields from 1 and DbfTable from 0, hence the minus one.
            // The other fields keep their width.
            definition.fields.push_back({info.name, info.type, f == kDbfsSrtVeldOfi - 1 ? 3 : info.length, 0});
        }
        for (int tag = 0; tag < wide->IndexCount(); ++tag)
            definition.indexes.push_back(wide->Index(tag));
        for (wide->First(); !wide->Eof(); wide->Next()) {
            QStringList row;
            for (int f = 0; f < wide->FieldCount(); ++f)
                row.append(wide->GetString(f));
            rows.push_back(row);
        }
    }
    plonix::dbase::DbfTable::Create(dbfPath, definition, true);
    auto narrow = plonix::dbase::DbfTable::Open(dbfPath, plonix::dbase::OpenMode::Exclusive);
    for (const QStringList &row : rows) {
        narrow->Append();
        for (int f = 0; f < row.size(); ++f)
            narrow->SetString(f, row[f]);
        narrow->Post();
    }
    narrow->Flush();
}

// Every record of a table as its raw field texts, in record order, deleted
// ones marked.
QStringList RawRecords(const QString &dbfPath)
{
    QStringList records;
    auto table = plonix::dbase::DbfTable::Open(dbfPath);
    // With no index selected the records come in the order of the file, so two lists can be
    // compared line by line.
    table->SelectIndex(-1);
    table->SetShowDeleted(true);
    for (table->First(); !table->Eof(); table->Next()) {
        // The deletion mark takes place 0 after splitting at the bars. Each field then stands at
        // its number counted from 1, which is why the tests can use kDbfsSrtVeldOfi directly as an
        // index.
        QString record = table->IsDeleted() ? QStringLiteral("*") : QStringLiteral(" ");
        for (int f = 0; f < table->FieldCount(); ++f)
            record += QLatin1Char('|') + QString::fromLatin1(table->RawField(f));
        records.append(record);
    }
    return records;
}

}  // namespace

// A field's SRTVELDOFI holds its type letter and up to ten kind codes. A new
// data directory has room for them; one of an earlier build, whose
// dictionary had 3 characters, gets the room from the data update with every
// record kept as it was, and its own definition says so.
TEST_F(OlderDataDirectoryTest, TheDictionaryGetsRoomForTenKindCodesAndKeepsEveryRecord)
{
    // Only the dictionary's own description of the column says 3; the file is still made with 11,
    // as the check below shows. NarrowKindColumn then narrows the file itself.
    MakeOlderDataDirectory({{QStringLiteral("DBFS|F006"),
                             QStringLiteral("DBFS    |F006|SRTVELDOFI|  3|Soort veld / directory|Ca|||Soort")}});
    const QString path = m_dir.FilePath(QStringLiteral("DBFS.DBF"));
    // Made fresh, the dictionary is already wide enough for "NN-" and more.
    EXPECT_EQ(TheDictionaryTable->FieldSize(kDbfsSrtVeldOfi), 11);
    // Closed first, because the file is opened exclusively and replaced next.
    TheDictionaryTable.reset();
    NarrowKindColumn(path);
    {
        // A record marked deleted comes along as it is.
        auto table = plonix::dbase::DbfTable::Open(path, plonix::dbase::OpenMode::Exclusive);
        table->Append();
        table->SetString(0, QStringLiteral("WEG"));
        table->SetString(1, QStringLiteral("A   "));
        table->SetString(kDbfsSrtVeldOfi - 1, QStringLiteral("Cab"));
        table->Post();
        table->Delete();
    }
    const QStringList before = RawRecords(path);
    // Guards the comparison further down, which would also hold for two empty lists.
    ASSERT_GT(before.size(), 100);
    ASSERT_EQ(plonix::dbase::DbfTable::Open(path)->Field(kDbfsSrtVeldOfi - 1).length, 3);
    // The update works with the open global dictionary, so the narrowed file must be opened again
    // as such.
    auto table = std::make_unique<TDbfTb>();
    table->SetDatabaseName(DataDirectory);
    table->SetTableName(QStringLiteral("DBFS.DBF"));
    table->Open();
    table->SetIndexNr(1);
    TheDictionaryTable = std::move(table);

    TInteractionScope<TScriptedInteraction> script;
    ASSERT_TRUE(Update(script.Get())) << script->MessageTexts().join(QLatin1Char('|')).toStdString();

    auto widened = plonix::dbase::DbfTable::Open(path);
    ASSERT_EQ(widened->FieldCount(), 9);
    EXPECT_EQ(widened->Field(kDbfsSrtVeldOfi - 1).length, 11);
    ASSERT_EQ(widened->IndexCount(), 1);
    QString reason;
    EXPECT_TRUE(widened->VerifyIndex(&reason)) << reason.toStdString();
    widened.reset();
    // Every record as it was, the column 8 blanks wider; only the
    // dictionary's own definition of the column has its new width.
    QStringList expected;
    for (const QString &record : before) {
        QStringList fields = record.split(QLatin1Char('|'));
        // From 3 to 11 positions: 8 blanks more in every record, the deleted one included.
        fields[kDbfsSrtVeldOfi] += QString(8, QLatin1Char(' '));
        // The record that describes the column itself must change along with it. Place 4 is the
        // width, three positions and right-aligned, so 11 reads " 11".
        if (fields[1] == QLatin1String("DBFS    ") && fields[2] == QLatin1String("F006"))
            fields[4] = QStringLiteral(" 11");
        expected.append(fields.join(QLatin1Char('|')));
    }
    EXPECT_EQ(RawRecords(path), expected);
    EXPECT_TRUE(ProgramLog().contains(QStringLiteral("heeft de veldbreedtes van dit programma gekregen")));

    // The open dictionary is the widened one and takes three kind codes.
    ASSERT_TRUE(TheDictionaryTable && TheDictionaryTable->Active());
    EXPECT_EQ(TheDictionaryTable->FieldSize(kDbfsSrtVeldOfi), 11);
    ASSERT_TRUE(SeekDictionary(QStringLiteral("LOCKS"), QStringLiteral("F001")));
    TheDictionaryTable->SetFieldAndPost(kDbfsSrtVeldOfi, QStringLiteral("CNN-"));
    // Searched again so that the value is read from the table and not from what was just set.
    // "CNN-" is 4 long and comes back with 7 blanks, 11 in all.
    ASSERT_TRUE(SeekDictionary(QStringLiteral("LOCKS"), QStringLiteral("F001")));
    EXPECT_EQ(TheDictionaryTable->GetFieldPadded(kDbfsSrtVeldOfi), QStringLiteral("CNN-       "));

    // A second update leaves the dictionary's file alone.
    const ino_t file = FileId(QStringLiteral("DBFS.DBF"));
    // The version goes back so that the update really runs; the same inode then shows that the
    // dictionary was not rebuilt.
    m_settings.dataVersion = QStringLiteral("17.8.16.77");
    ASSERT_TRUE(ReadWriteSettings(2, false, nullptr, m_settings, m_options.settingsFile));
    ASSERT_TRUE(Update(script.Get()));
    EXPECT_EQ(FileId(QStringLiteral("DBFS.DBF")), file);
}

// The widening of an earlier build's dictionary killed at every step of its
// swap: the next open of the dictionary finds the old one or the widened one
// under its name, every record in it and its index sound, and no file left
// aside; the next widening then ends with the widened one.
TEST_F(OlderDataDirectoryTest, ADictionaryWideningKilledAtAnyStepLeavesTheOldOrTheNewDictionary)
{
    // The test opens the dictionary through OpenDictionaryTable with a table id, so the tables are
    // registered first, as SetUp of this fixture does not do it.
    RegisterApplicationTables();
    MakeOlderDataDirectory({});
    const QString path = m_dir.FilePath(QStringLiteral("DBFS.DBF"));
    const QString index = m_dir.FilePath(QStringLiteral("DBFS.MDX"));
    TheDictionaryTable.reset();
    NarrowKindColumn(path);
    const QStringList before = RawRecords(path);
    ASSERT_GT(before.size(), 100);
    QStringList widened;
    // Here only the column itself grows. The dictionary text was taken over unchanged, so no
    // record needs a new width in its definition.
    for (const QString &record : before) {
        QStringList fields = record.split(QLatin1Char('|'));
        fields[kDbfsSrtVeldOfi] += QString(8, QLatin1Char(' '));
        widened.append(fields.join(QLatin1Char('|')));
    }
    const auto bytes = [](const QString &file) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    // The narrow table and its index are kept as bytes, so that each case can start from the very
    // same files.
    const QByteArray narrowTable = bytes(path);
    const QByteArray narrowIndex = bytes(index);
    ASSERT_FALSE(narrowIndex.isEmpty());
    // The new table's arrival decides the outcome. Killed before that, the next open brings the
    // old dictionary back, 3 wide, even if the new index was already there; killed after it, the
    // new one stands, 11 wide.
    const struct {
        const char *what;
        TTableSwapStep step;
        int width;  // of SRTVELDOFI after the next open
    } cases[] = {
        {"the old dictionary set aside", TTableSwapStep::OriginalSetAside, 3},
        {"the new index in its place", TTableSwapStep::NewCompanionsInPlace, 3},
        {"the new dictionary in its place", TTableSwapStep::NewTableInPlace, 11},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Table and index go back together, since the case before ended with both widened. Each
        // file is closed at the end of its turn, so the bytes are written out before the fork.
        for (const auto &[file, content] : {std::pair{path, narrowTable}, std::pair{index, narrowIndex}}) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(content);
        }
        // The widening runs in a child process, so that the kill hits it and leaves the test
        // running.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // SIGKILL cannot be caught: no destructor and no cleanup runs, and the files stay as
            // they are at that step. The hook is set in the child and does not exist in the
            // parent.
            SetTableSwapHookForTesting([&c](TTableSwapStep step) {
                if (step == c.step)
                    ::raise(SIGKILL);
            });
            // The child has to leave through _exit. Returning would run the rest of the test a
            // second time and then the fixture's destructors, which share the temporary directory
            // with the parent.
            try {
                WidenDictionaryTable(path);
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // An exit with 0 would mean that the step was never reached, one with 3 that the widening
        // threw. Either way the case would not have tested its kill.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed at its step, status " << status;

        bool ok = false;
        {
            // Opening the dictionary is what repairs an interrupted swap, so it comes before any
            // look at the files. The block closes it again before the table is opened directly and
            // widened.
            auto dictionary = OpenDictionaryTable(nullptr, m_dir.DataDir(), TableIdDBFS, ok);
            ASSERT_TRUE(ok);
            EXPECT_EQ(dictionary->FieldSize(kDbfsSrtVeldOfi), c.width);
        }
        {
            auto table = plonix::dbase::DbfTable::Open(path);
            QString reason;
            EXPECT_TRUE(table->VerifyIndex(&reason)) << reason.toStdString();
        }
        EXPECT_EQ(RawRecords(path), c.width == 3 ? before : widened);
        // Files set aside during the swap end in .OUD; the repair must have put them back or
        // removed them.
        const QStringList aside = QDir(m_dir.DataDir()).entryList({QStringLiteral("DBFS.*.OUD")}, QDir::Files);
        EXPECT_TRUE(aside.isEmpty()) << aside.join(QLatin1Char(' ')).toStdString();

        // Returns true only when there was something to widen: after a return to the old
        // dictionary, but not when the new one already stood. Both ways end with the same records.
        EXPECT_EQ(WidenDictionaryTable(path), c.width == 3);
        EXPECT_EQ(RawRecords(path), widened);
    }
}
