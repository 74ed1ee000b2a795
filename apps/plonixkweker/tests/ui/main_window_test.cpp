// The main window offscreen on a data directory of its own: actions by
// rights and by what this build holds, work windows found again instead of
// opened twice, the message-processing timer that never nests a pass, and a
// picture of the window (PLONIX_MAINWINDOW_SCREENSHOT names the PNG file).

#include "apps/plonixkweker/tests/ui/main_window_test_support.h"
#include "apps/plonixkweker/company_services.h"
#include "apps/plonixkweker/main_actions.h"
#include "apps/plonixkweker/main_menu.h"
#include "apps/plonixkweker/main_timers.h"
#include "apps/plonixkweker/main_window.h"
#include "apps/plonixkweker/window_services.h"

#include "core/command_line.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/globals_qzt.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_routing.h"
#include "core/settings_file.h"
#include "core/table_maker.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_list.h"
#include "core/tests/template_data_directory.h"
#include "edi/message_processor.h"
#include "offers/ui/sales_check_window.h"
#include "reports/statistics/ui/sales_statistics_window.h"
#include "reports/analysis/ui/day_statement_overview_window.h"
#include "reports/analysis/ui/payment_check_window.h"
#include "platform/ini/ini_file.h"
#include "printing/engine/output_stage.h"
#include "printing/ui/printer_definitions_window.h"
#include "reports/print/master_lists.h"
#include "reports/print/printer_selection.h"
#include "reports/analysis/ui/overview_selection_window.h"
#include "reports/analysis/ui/sales_forecast_window.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/search_row_controls.h"
#include "windows/ui/search_worker.h"
#include "windows/ui/worker.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <span>

using namespace Qt::StringLiterals;

namespace {


class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        const plonix::testing::TProgramPaths paths = plonix::testing::PrepareProgramStart(m_dir);
        m_data = paths.data;
        m_settingsFile = paths.settingsFile;
        ApplicationTitle = u"KRW-Plonix Kweker"_s;

        // The repository's dictionary, as a new installation gets it.
        const QDir here = QDir(plonix::testing::SourcePath(QStringLiteral("apps/plonixkweker/tests/ui")));
        m_dictionary = m_dir.Root() + u"/dictionary"_s;
        ASSERT_TRUE(QDir().mkpath(m_dictionary));
        const QDir source(here.absoluteFilePath(u"../../../../dictionary"_s));
        for (const QString &name : source.entryList({u"*.txt"_s}, QDir::Files)) {
            ASSERT_TRUE(QFile::copy(source.filePath(name), m_dictionary + QLatin1Char('/') + name));
        }
        QString error;
        ASSERT_TRUE(plonix::testing::CreateNewDataDirectory(m_data, m_dictionary, &error)) << error.toStdString();
        TheDictionaryTable.reset();
        plonix::ini::IniFile settings(m_settingsFile);
        settings.WriteString(u"BestDefs"_s, u"Directory"_s, m_data);
        ASSERT_TRUE(settings.UpdateFile().IsOk());
    }

    void TearDown() override
    {
        m_window.reset();
        plonix::testing::FlushWindowEvents();
        SetInteraction(nullptr);
        RemoveMessageRouting();
        SetProgramLogFilePath(QString());
        SetProgramBaseName(QString());
        DataDirectory.clear();
        BackgroundFlag = false;
        FreeGlobalsQZT();
        qunsetenv("PLONIX_LOCK_DIR");
        ClearProgramArguments();
    }

    // Sets a rights key of everyone's section to the value.
    void SetRight(const char *key, const char *value)
    {
        plonix::ini::IniFile rights(m_data + u"RIGHTS/PlonixKweker.URG"_s);
        rights.WriteString(u"EVERYONE"_s, QString::fromUtf8(key), QString::fromUtf8(value));
        ASSERT_TRUE(rights.UpdateFile().IsOk());
    }

    void StartWindow()
    {
        m_window = std::make_unique<TfrmMainPlonixKweker>();
        auto interaction = std::make_unique<plonix::testing::TRecordingInteraction>();
        m_ui = interaction.get();
        SetInteraction(std::move(interaction));
        TMainStartUp &state = m_window->State();
        state.checkPreviousInstance = false;
        state.HostedRun = true;
        state.SettingsFile = m_settingsFile;
        // The company layer of the program itself: settings, version, companies.
        InstallStartUpCompanyServices(state.company);
        ASSERT_TRUE(m_window->StartUp(false, false, QString())) << m_ui->texts.join(u"|"_s).toStdString();
        m_window->show();
        plonix::testing::FlushWindowEvents();
    }

    QAction *Action(const char *name)
    {
        QAction *action = m_window->Action(QString::fromUtf8(name));
        EXPECT_NE(action, nullptr) << name;
        return action;
    }

    QList<TAlgChldVen *> WorkWindows() const
    {
        QList<TAlgChldVen *> windows;
        for (QMdiSubWindow *sub : m_window->MdiArea()->subWindowList()) {
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget()); window && !window->IsClosing()) {
                windows.append(window);
            }
        }
        return windows;
    }

    plonix::testing::TempDataDirectory m_dir;
    QString m_data;
    QString m_dictionary;
    QString m_settingsFile;
    std::unique_ptr<TfrmMainPlonixKweker> m_window;
    plonix::testing::TRecordingInteraction *m_ui = nullptr;
};

TEST_F(MainWindowTest, RightsDisableTheirActionsAndActionsWithoutAKeyStayOn)
{
    SetRight("Landen", "");
    SetRight("InvoerenWijzigenKwaliteiten1", "R");
    StartWindow();
    EXPECT_FALSE(Action("aLanden")->isEnabled()) << "a blank value forbids the action";
    EXPECT_TRUE(Action("aLanden")->isVisible()) << "a forbidden action shows greyed";
    EXPECT_TRUE(Action("aInvoerenWijzigenKwal")->isEnabled()) << "any letter allows it";
    EXPECT_TRUE(Action("aAfsluiten2")->isEnabled());
    // No rights key: never switched off, also with an empty rights list.
    UserRightsList->Clear();
    m_window->EnableActions();
    m_window->ApplyUserRights();
    EXPECT_FALSE(Action("aInvoerenWijzigenKwal")->isEnabled());
    EXPECT_FALSE(Action("aAfsluiten2")->isEnabled());
    EXPECT_TRUE(Action("aPrinterSelecties")->isEnabled()) << "no rights key: on for every user";
    EXPECT_TRUE(Action("aInvoerenWijzigenGebruikersrechtenPDA")->isEnabled());
    EXPECT_EQ(Action("aKALVOR")->isEnabled(), MainWindowJobAvailable(u"aKALVOR"_s));
}

// A name is found whatever its case, and the first line of a name counts,
// as the rights list's own look-up has it.
TEST_F(MainWindowTest, RightsNamesMatchWithoutRegardToCaseAndTheirFirstLineCounts)
{
    StartWindow();
    UserRightsList->Clear();
    UserRightsList->Add(u"LANDEN=R"_s);
    UserRightsList->Add(u"backupmaken1="_s);
    UserRightsList->Add(u"Backupmaken1=W"_s);
    UserRightsList->Add(u"InvoerenWijzigenKwaliteiten1=W"_s);
    UserRightsList->Add(u"InvoerenWijzigenKwaliteiten1="_s);
    m_window->EnableActions();
    m_window->ApplyUserRights();
    EXPECT_TRUE(Action("aLanden")->isEnabled());
    EXPECT_FALSE(Action("aBackupMaken2")->isEnabled());
    EXPECT_TRUE(Action("aInvoerenWijzigenKwal")->isEnabled());
    EXPECT_FALSE(Action("aFusten")->isEnabled()) << "missing from the list";
}

// Closing a rights editor reloads the rights and applies them after every
// action was switched on again: what the user may not use stays greyed, also
// after the hand-held editor, which has no rights key of its own. The speed
// bar is away while the editor is open and back once it closed.
TEST_F(MainWindowTest, ClosingARightsEditorKeepsTheForbiddenActionsOff)
{
    SetRight("Backupmaken1", "");
    // Only spaces are blank: a tab (kept by the quotes) allows the action.
    SetRight("Landen", "\"\t\"");
    StartWindow();
    ASSERT_EQ(UserRightsList->Values(u"Landen"_s), u"\t"_s);
    EXPECT_FALSE(Action("aBackupMaken2")->isEnabled()) << "greyed at start";
    EXPECT_TRUE(Action("aLanden")->isEnabled());
    ASSERT_TRUE(m_window->SpeedBar1->isVisible());

    for (const char *editor : {"aInvoerenWijzigenGebruikersrechtenPDA", "aGebruikersrechten"}) {
        SCOPED_TRACE(editor);
        QAction *open = Action(editor);
        ASSERT_TRUE(open->isEnabled());
        open->trigger();
        plonix::testing::FlushWindowEvents();
        ASSERT_EQ(WorkWindows().size(), 1) << m_ui->texts.join(u"|"_s).toStdString();
        TAlgChldVen *window = WorkWindows().first();
        EXPECT_FALSE(m_window->SpeedBar1->isVisible()) << "hidden while the editor is open";
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr && window->isAncestorOf(focus) ? focus : window, Qt::Key_Escape);
        plonix::testing::FlushWindowEvents();
        ASSERT_TRUE(WorkWindows().isEmpty()) << "Esc closes the editor";
        EXPECT_FALSE(Action("aBackupMaken2")->isEnabled()) << "still greyed after the editor closed";
        EXPECT_TRUE(Action("aLanden")->isEnabled());
        EXPECT_TRUE(Action("aAfsluiten2")->isEnabled());
        EXPECT_FALSE(Action("aVerwerkenBerichten")->isVisible());
        EXPECT_TRUE(m_window->SpeedBar1->isVisible()) << "shown again, its check is ticked";
    }

    // With the check off the speed bar stays away after the editor.
    Action("aSnelKnoppenBalk")->trigger();
    ASSERT_FALSE(m_window->SpeedBar1->isVisible());
    Action("aInvoerenWijzigenGebruikersrechtenPDA")->trigger();
    plonix::testing::FlushWindowEvents();
    ASSERT_EQ(WorkWindows().size(), 1);
    WorkWindows().first()->close();
    plonix::testing::FlushWindowEvents();
    EXPECT_TRUE(WorkWindows().isEmpty());
    EXPECT_FALSE(m_window->SpeedBar1->isVisible());
    EXPECT_FALSE(Action("aBackupMaken2")->isEnabled());
}

// The stored texts of a table's fields by the text of a key field; every
// record of the table is read.
std::map<QString, std::map<int, QString>> StoredFields(const QString &table, std::initializer_list<int> keyFields,
                                                       std::initializer_list<int> fields)
{
    std::map<QString, std::map<int, QString>> stored;
    auto dbf = plonix::testing::OpenDataTable(table);
    dbf->SetIndexNr(0);
    for (dbf->First(); !dbf->Eof(); dbf->Next()) {
        QString key;
        for (int field : keyFields) {
            key += dbf->GetFieldText(field).trimmed() + u'/';
        }
        for (int field : fields) {
            stored[key][field] = dbf->GetFieldPadded(field);
        }
    }
    return stored;
}

// "Opschonen Dagafschrift Teelten" from the menu: a crop whose pieces or
// amount exceed its batch's "Totaal stuks" or "Totale omzet" gets the
// batch's value, in the width of the crop's field; the batches stay as the
// auction gave them. A crop not above its batch, a batch value of 0, and a
// crop whose batch belongs to another company stay as they are.
TEST_F(MainWindowTest, TheCropCleanUpLowersACropToItsBatchAndLeavesTheBatch)
{
    StartWindow();
    CurrentCompanyNumber = u"001"_s;
    const auto noCompany = qScopeGuard([] { CurrentCompanyNumber = u"   "_s; });
    using plonix::testing::AddDataRecord;
    const struct Batch {
        const char *number;
        const char *company;
        const char *pieces;  // DAGPTY 11
        const char *amount;  // DAGPTY 15
    } batches[] = {
        {"P1", "001", "50", "100.00"},
        {"P2", "001", "50", "100.00"},
        {"P3", "001", "50", "100.00"},
        {"P4", "001", "0", "0.00"},
        {"P5", "002", "50", "100.00"},
    };
    for (const Batch &b : batches) {
        AddDataRecord(u"DAGPTY"_s, {{1, QString::fromLatin1(b.number)}, {43, QString::fromLatin1(b.company)},
                                    {11, QString::fromLatin1(b.pieces)}, {15, QString::fromLatin1(b.amount)}});
    }
    const struct Crop {
        const char *batch;
        const char *pieces;  // DAGTLT 3, 10 wide
        const char *amount;  // DAGTLT 4, 12 wide
        const char *piecesAfter;
        const char *amountAfter;
    } crops[] = {
        {"P1", "60", "120.00", "        50", "      100.00"},     // both above: both lowered
        {"P2", "40", "80.00", "40        ", "80.00       "},      // not above its batch
        {"P3", "60", "90.00", "        50", "90.00       "},      // only the pieces above
        {"P4", "60", "120.00", "60        ", "120.00      "},     // a batch of value 0
        {"P5", "60", "120.00", "60        ", "120.00      "},     // another company's batch
        {"P9", "60", "120.00", "60        ", "120.00      "},     // no batch at all
    };
    for (const Crop &c : crops) {
        AddDataRecord(u"DAGTLT"_s, {{1, QString::fromLatin1(c.batch)}, {2, u"T1"_s}, {5, u"001"_s},
                                    {3, QString::fromLatin1(c.pieces)}, {4, QString::fromLatin1(c.amount)}});
    }
    const auto batchesBefore = StoredFields(u"DAGPTY"_s, {1}, {11, 15});

    m_ui->answers.insert(u"Wilt u deze opschoning uitvoeren?"_s, kChoiceFirst); // "Ja"
    QAction *action = Action("aOpschonenDagafsTeelten");
    ASSERT_TRUE(action->isEnabled()) << action->toolTip().toStdString();
    action->trigger();
    plonix::testing::FlushWindowEvents();
    EXPECT_TRUE(m_ui->texts.contains(u"Opschonen Dagafschrift Teelten gereed"_s)) << m_ui->texts.join(u"|"_s).toStdString();

    const auto after = StoredFields(u"DAGTLT"_s, {1}, {3, 4});
    for (const Crop &c : crops) {
        SCOPED_TRACE(c.batch);
        const QString key = QString::fromLatin1(c.batch) + u'/';
        ASSERT_EQ(after.count(key), 1u);
        EXPECT_EQ(after.at(key).at(3), QString::fromLatin1(c.piecesAfter));
        EXPECT_EQ(after.at(key).at(4), QString::fromLatin1(c.amountAfter));
    }
    EXPECT_EQ(StoredFields(u"DAGPTY"_s, {1}, {11, 15}), batchesBefore) << "the batches stay as they were";
}

// "Conversie FANS Dagafschriften hercontrole" from the menu: the unchecked
// FloraHolland batches of location "N", price instrument "B", from
// 15-09-2014 on, whose letter number starts with a digit, move to VBA with
// location "A" and acceptance "O"; every other batch stays as it is.
TEST_F(MainWindowTest, TheFansConversionMovesOnlyTheBatchesItIsFor)
{
    StartWindow();
    CurrentCompanyNumber = u"001"_s;
    const auto noCompany = qScopeGuard([] { CurrentCompanyNumber = u"   "_s; });
    const struct Batch {
        const char *number;
        const char *company;
        const char *date;      // 12
        const char *auction;   // 6
        const char *location;  // 20
        const char *price;     // 9
        const char *letter;    // 2
        bool converted;
    } batches[] = {
        {"P1", "001", "20140915", "FH", "N", "B", "123456", true},
        {"P2", "001", "20150102", "FH", "N", "B", "654321", true},
        {"P3", "001", "20140914", "FH", "N", "B", "123456", false},  // before 15-09-2014
        {"P4", "001", "20140916", "VRM", "N", "B", "123456", false}, // another auction
        {"P5", "001", "20140916", "FH", "B", "B", "123456", false},  // another location
        {"P6", "001", "20140916", "FH", "N", "K", "123456", false},  // another price instrument
        {"P7", "001", "20140916", "FH", "N", "B", "A23456", false},  // no number
        {"P8", "002", "20140916", "FH", "N", "B", "123456", false},  // another company
    };
    for (const Batch &b : batches) {
        plonix::testing::AddDataRecord(
            u"DAGPTY"_s, {{1, QString::fromLatin1(b.number)}, {43, QString::fromLatin1(b.company)},
                          {12, QString::fromLatin1(b.date)}, {6, QString::fromLatin1(b.auction)},
                          {20, QString::fromLatin1(b.location)}, {9, QString::fromLatin1(b.price)},
                          {2, QString::fromLatin1(b.letter)}, {26, u" "_s}});
    }
    const auto before = StoredFields(u"DAGPTY"_s, {1}, {2, 6, 9, 12, 20, 26, 43});

    m_ui->answers.insert(u"Wilt u deze conversie uitvoeren?"_s, kChoiceFirst); // "Ja"
    QAction *action = Action("aConversieFANSDagAfs");
    ASSERT_TRUE(action->isEnabled()) << action->toolTip().toStdString();
    action->trigger();
    plonix::testing::FlushWindowEvents();
    const qsizetype done = m_ui->texts.indexOf(u"Conversie FANS Dagafschriften hercontrole gereed"_s);
    ASSERT_GE(done, 0) << m_ui->texts.join(u"|"_s).toStdString();

    const auto after = StoredFields(u"DAGPTY"_s, {1}, {2, 6, 9, 12, 20, 26, 43});
    for (const Batch &b : batches) {
        SCOPED_TRACE(b.number);
        const QString key = QString::fromLatin1(b.number) + u'/';
        ASSERT_EQ(after.count(key), 1u);
        std::map<int, QString> expected = before.at(key);
        if (b.converted) {
            expected[6] = u"VBA   "_s;
            expected[20] = u"A"_s;
            expected[26] = u"O"_s;
        }
        EXPECT_EQ(after.at(key), expected);
    }
}

TEST_F(MainWindowTest, APrinterDefinitionFoundInASearchOpensInItsRecordWindow)
{
    StartWindow();
    plonix::testing::AddDataRecord(u"DRKGEG"_s, {{1, u"   3"_s}, {2, u"Kantoor"_s}, {3, u"Laser 2"_s}});
    // The record search of the printer definitions, with its change and
    // delete buttons, as a field's search opens it in the main window.
    const std::array<QString, 1> noKey;
    const std::array<quint16, 2> switches = {1, 1};
    QPointer<TAlgChldVen> searchWindow = OpenWorkerWindow<TRcdZkr>(m_window->MdiArea(), m_window.get(),
        TableIdOf(u"DRKGEG"_s), 40, 7, QString(), 2, std::span<const QString>(noKey), 1,
        std::span<const quint16>(switches), TChoiceCallback());
    ASSERT_TRUE(searchWindow) << m_ui->texts.join(u"|"_s).toStdString();
    auto *search = dynamic_cast<TRcdZkr *>(searchWindow->Werker);
    ASSERT_NE(search, nullptr);
    ASSERT_EQ(search->Row(1)->Texts.value(0).trimmed(), u"3"_s);
    EXPECT_FALSE(search->EditButton()->isHidden());
    // The row chosen for a change: its record window opens on that record.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    QApplication::sendEvent(search->SearchBox(), &press);
    plonix::testing::FlushWindowEvents();
    TDrggMutSpKw *record = nullptr;
    for (TAlgChldVen *window : WorkWindows()) {
        if (auto *worker = dynamic_cast<TDrggMutSpKw *>(window->Werker)) {
            record = worker;
        }
    }
    ASSERT_NE(record, nullptr) << m_ui->texts.join(u"|"_s).toStdString();
    EXPECT_EQ(record->Venster->windowTitle(), u"Muteren Printer"_s);
    EXPECT_EQ(record->GetFieldText(1), u"   3"_s);
    EXPECT_EQ(record->GetFieldText(2).trimmed(), u"Kantoor"_s);
    EXPECT_EQ(search->Helper.data(), record->Venster.data());
}

TEST_F(MainWindowTest, ProcessingActionAndPhotosAreHiddenAndMissingPartsAreGreyedWithAReason)
{
    StartWindow();
    EXPECT_FALSE(Action("aVerwerkenBerichten")->isVisible());
    EXPECT_FALSE(Action("aFotos")->isVisible());
    // A window of a part this build does not hold yet is greyed with the
    // reason; the employee, relation and company windows are there.
    const TMainActionDef *missing = nullptr;
    for (const TMainActionDef &definition : MainActions()) {
        if (definition.kind == TActionKind::Window && !EditClassNamed(definition.workerClass)) {
            missing = &definition;
            break;
        }
    }
    ASSERT_NE(missing, nullptr);
    QAction *greyed = m_window->Action(missing->name);
    ASSERT_NE(greyed, nullptr);
    EXPECT_FALSE(greyed->isEnabled()) << missing->name.toStdString();
    EXPECT_EQ(greyed->toolTip(), QString::fromUtf8(kNotAvailableInThisBuild));
    EXPECT_TRUE(Action("aMedewerkers")->isEnabled());
    EXPECT_TRUE(Action("aBedrijfsgegevens")->isEnabled());
    EXPECT_TRUE(Action("aSysteemInstellingen")->isEnabled());
    EXPECT_TRUE(Action("aGebruiktePrinters")->isEnabled());
    EXPECT_TRUE(Action("aInvoerenWijzigenRelaties")->isEnabled());
    EXPECT_TRUE(Action("aBTWGroepen")->isEnabled());
    EXPECT_TRUE(Action("aVeilgroepen")->isEnabled());
    EXPECT_TRUE(Action("aInvoerenWijzigenVeilingen")->isEnabled());
    EXPECT_TRUE(Action("aInvoerenWijzigenRegCd")->isEnabled());
    EXPECT_TRUE(Action("aFusten")->isEnabled());
    EXPECT_TRUE(Action("aKarren")->isEnabled());
    EXPECT_TRUE(Action("aInstallatieAdressen")->isEnabled());
    EXPECT_TRUE(Action("aLanden")->isEnabled());
    EXPECT_EQ(Action("aLanden")->toolTip(), u"Landen"_s);
    // A job bound later is on after the next enabling, and runs on a click.
    int runs = 0;
    BindMainWindowJob(u"aFotoKoppelen"_s, [&](TfrmMainPlonixKweker &, QAction *sender) {
        EXPECT_EQ(sender->objectName(), u"aFotoKoppelen"_s);
        ++runs;
    });
    m_window->EnableActions();
    EXPECT_FALSE(Action("aFotoKoppelen")->isEnabled()) << "a question action needs the question window";
    UnbindMainWindowJob(u"aFotoKoppelen"_s);
    BindMainWindowJob(u"aVerkoopStatus2"_s, [&](TfrmMainPlonixKweker &, QAction *) { ++runs; });
    m_window->EnableActions();
    Action("aVerkoopStatus2")->trigger();
    EXPECT_EQ(runs, 1);
    UnbindMainWindowJob(u"aVerkoopStatus2"_s);
}

// The actions are looked up by name all the time; the answer is always the
// window's own child of that name as it is now: renamed, replaced, moved
// away or gone.
TEST_F(MainWindowTest, AnActionIsFoundUnderTheNameItHasNow)
{
    StartWindow();
    QAction *countries = Action("aLanden");
    ASSERT_NE(countries, nullptr);
    countries->setObjectName(u"aLandenAnders"_s);
    EXPECT_EQ(m_window->Action(u"aLanden"_s), nullptr);
    EXPECT_EQ(m_window->Action(u"aLandenAnders"_s), countries);
    auto *later = new QAction(m_window.get());
    later->setObjectName(u"aLanden"_s);
    EXPECT_EQ(m_window->Action(u"aLanden"_s), later);
    countries->setObjectName(u"aLanden"_s);
    EXPECT_EQ(m_window->Action(u"aLanden"_s), countries) << "the first child of the name, as before";
    delete countries;
    EXPECT_EQ(m_window->Action(u"aLanden"_s), later);
    delete later;
    EXPECT_EQ(m_window->Action(u"aLanden"_s), nullptr);

    QAction *quit = Action("aAfsluiten2");
    QObject elsewhere;
    quit->setParent(&elsewhere);
    EXPECT_EQ(m_window->Action(u"aAfsluiten2"_s), nullptr) << "no longer the window's";
    quit->setParent(m_window.get());
    EXPECT_EQ(m_window->Action(u"aAfsluiten2"_s), quit);
}

// Each enabling asks the dictionary as it is then: what one pass learnt of
// it is not kept for the next.
TEST_F(MainWindowTest, EnablingAgainSeesTheDictionaryAsItIsThen)
{
    StartWindow();
    ASSERT_TRUE(Action("aLanden")->isEnabled());
    ASSERT_TRUE(SeekDictionary(u"LAND"_s, u"A   "_s));
    TheDictionaryTable->Edit();
    TheDictionaryTable->SetFieldText(kDbfsBestNaam, u"LANDWEG"_s);
    TheDictionaryTable->Post();
    m_window->EnableActions();
    EXPECT_FALSE(Action("aLanden")->isEnabled());
    EXPECT_EQ(Action("aLanden")->toolTip(), QString::fromUtf8(kNotAvailableInThisBuild));
}

TEST_F(MainWindowTest, TheNumberSeriesActionsFetchForTheirOwnAuctionWithMessages)
{
    StartWindow();
    // Company 001 has the access code of FloraHolland only and none of the
    // other data a fetch needs.
    {
        auto companies = plonix::testing::OpenDataTable(u"BEDRF"_s);
        companies->SetIndexNr(0);
        for (companies->First(); !companies->Eof(); companies->First()) {
            companies->Engine().Delete();
        }
    }
    plonix::testing::AddDataRecord(u"BEDRF"_s, {{1, u"001"_s}, {53, u"geheim"_s}});
    for (const char *name : {"aBriefnummerReeks", "aBriefnummerreeksRheinMaas"}) {
        EXPECT_TRUE(Action(name)->isEnabled()) << name;
    }

    m_ui->texts.clear();
    Action("aBriefnummerReeks")->trigger();
    plonix::testing::FlushWindowEvents();
    EXPECT_TRUE(m_ui->texts.contains(u"Ophalen van briefnummers is afgebroken..."_s)) << m_ui->texts.join(u"|"_s).toStdString();

    // Rhein Maas has no access code, so the fetch stops before it checks the rest.
    m_ui->texts.clear();
    Action("aBriefnummerreeksRheinMaas")->trigger();
    plonix::testing::FlushWindowEvents();
    EXPECT_FALSE(m_ui->texts.contains(u"Ophalen van briefnummers is afgebroken..."_s)) << m_ui->texts.join(u"|"_s).toStdString();
}

TEST_F(MainWindowTest, SalesCheckOpensFreeStandingAndGoesWhenClosed)
{
    StartWindow();
    QAction *action = Action("aVerkoopcontrole2");
    ASSERT_TRUE(action->isEnabled()) << action->toolTip().toStdString();
    action->trigger();
    plonix::testing::FlushWindowEvents();
    QPointer<TfrmVerkoopcontrole> check = m_window->findChild<TfrmVerkoopcontrole *>();
    ASSERT_FALSE(check.isNull());
    EXPECT_TRUE(check->isVisible());
    EXPECT_EQ(check->windowTitle(), u"Verkoopcontrole"_s);
    check->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(check.isNull());
}

TEST_F(MainWindowTest, SalesStatisticsOpensANewMaximizedWindowEveryTime)
{
    StartWindow();
    QAction *action = Action("aVerkoopstatistiek");
    ASSERT_TRUE(action->isEnabled()) << action->toolTip().toStdString();
    action->trigger();
    action->trigger();
    plonix::testing::FlushWindowEvents();
    const QList<TfrmVerkoopStatistiek *> windows = m_window->findChildren<TfrmVerkoopStatistiek *>();
    ASSERT_EQ(windows.size(), 2);
    for (TfrmVerkoopStatistiek *statistics : windows) {
        ASSERT_NE(qobject_cast<QMdiSubWindow *>(statistics->parentWidget()), nullptr);
        EXPECT_EQ(statistics->windowTitle(), u"Verkoopstatistiek"_s);
    }
    // The work area shows the newest one maximized.
    EXPECT_EQ(m_window->MdiArea()->activeSubWindow(), windows.last()->parentWidget());
    EXPECT_TRUE(m_window->MdiArea()->activeSubWindow()->isMaximized());
    QPointer<TfrmVerkoopStatistiek> closed = windows.first();
    QPointer<QWidget> frame = closed->parentWidget();
    closed->aSluiten->trigger();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_TRUE(frame.isNull());
    EXPECT_EQ(m_window->findChildren<TfrmVerkoopStatistiek *>().size(), 1);
    // Closed by itself (F12 closes the window), its frame goes with it.
    QPointer<TfrmVerkoopStatistiek> other = m_window->findChildren<TfrmVerkoopStatistiek *>().first();
    QPointer<QWidget> otherFrame = other->parentWidget();
    other->close();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(other.isNull());
    EXPECT_TRUE(otherFrame.isNull());
    EXPECT_TRUE(m_window->findChildren<TfrmVerkoopStatistiek *>().isEmpty());
}

TEST_F(MainWindowTest, PaymentCheckAndDayStatementOverviewOpenANewWindowEachTime)
{
    StartWindow();
    for (const char *name : {"aBetalingsControle2", "aAfdrukkenOvzDagafs"}) {
        QAction *action = Action(name);
        ASSERT_TRUE(action->isEnabled()) << name << " " << action->toolTip().toStdString();
        action->trigger();
        action->trigger();
        plonix::testing::FlushWindowEvents();
    }
    const auto checks = m_window->findChildren<TfrmBetalingscontrole *>();
    const auto overviews = m_window->findChildren<TfrmDagPtyOverzicht *>();
    ASSERT_EQ(checks.size(), 2);
    ASSERT_EQ(overviews.size(), 2);
    EXPECT_EQ(checks[0]->windowTitle(), u"Betalingscontrole"_s);
    EXPECT_EQ(overviews[0]->windowTitle(), u"Overzicht Dagafschrift"_s);
    QPointer<TfrmBetalingscontrole> check = checks[0];
    QPointer<TfrmDagPtyOverzicht> overview = overviews[0];
    check->close();
    overview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(check.isNull());
    EXPECT_TRUE(overview.isNull());
}

TEST_F(MainWindowTest, AMenuActionOpensItsWindowOnceAndBringsItBackToTheFront)
{
    StartWindow();
    QAction *countries = Action("aLanden");
    countries->trigger();
    plonix::testing::FlushWindowEvents();
    ASSERT_EQ(WorkWindows().size(), 1) << m_ui->texts.join(u"|"_s).toStdString();
    TAlgChldVen *first = WorkWindows().first();
    EXPECT_TRUE(first->windowTitle().startsWith(u"Landen"_s)) << first->windowTitle().toStdString();

    // Another code table on the same window class is a window of its own.
    Action("aInvoerenWijzigenKwal")->trigger();
    plonix::testing::FlushWindowEvents();
    ASSERT_EQ(WorkWindows().size(), 2);
    EXPECT_NE(m_window->MdiArea()->activeSubWindow(), first->SubWindow());

    first->SubWindow()->showMinimized();
    plonix::testing::FlushWindowEvents();
    countries->trigger();
    plonix::testing::FlushWindowEvents();
    EXPECT_EQ(WorkWindows().size(), 2) << "the open window is found again";
    EXPECT_EQ(m_window->MdiArea()->activeSubWindow(), first->SubWindow());
    EXPECT_FALSE(first->SubWindow()->isMinimized());

    bool uncertain = true;
    TAlgChldVen *found = nullptr;
    ASSERT_NE(first->Werker, nullptr);
    EXPECT_EQ(first->Werker->KindWord(), 3);
    EXPECT_STREQ(first->Werker->metaObject()->className(), "TStdcMut");
    EXPECT_TRUE(m_window->FindWorkWindow(u"TStdMut"_s, 3, uncertain, found, true, TableIdOf(u"LAND"_s)))
        << "a descendant of the class counts";
    EXPECT_EQ(found, first);
    EXPECT_FALSE(uncertain);
    EXPECT_FALSE(m_window->FindWorkWindow(u"TStdcMut"_s, 4, uncertain, found, true));
    EXPECT_TRUE(m_window->ActiveChildHasWorker(u"TStdcMut"_s, 0, uncertain, found, false));
    EXPECT_EQ(found, first);
}

TEST_F(MainWindowTest, ThePackagingAndEmployeeListsOpenFromTheMenuWithTheirCaptions)
{
    InstallMasterListReports();
    StartWindow();
    const struct {
        const char *action;
        const char *caption;
        const char *className;
    } cases[] = {
        {"aAfdrukkenFusten", "Overzicht Fusten", "TFusten"},
        {"aAfdrukkenMedewerkers", "Overzicht Medewerkers", "TMedewerkers"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        QAction *action = Action(c.action);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        plonix::testing::FlushWindowEvents();
        TAlgDruk *list = nullptr;
        for (TAlgChldVen *window : m_window->findChildren<TAlgChldVen *>()) {
            if (window->Werker != nullptr && !window->IsClosing()
                && QLatin1String(window->Werker->metaObject()->className()) == QLatin1String(c.className)) {
                list = dynamic_cast<TAlgDruk *>(window->Werker);
            }
        }
        ASSERT_NE(list, nullptr) << m_ui->texts.join(u"|"_s).toStdString();
        EXPECT_EQ(list->DocumentName(), QString::fromUtf8(c.caption));
        EXPECT_EQ(list->Maker.data(), m_window.get());
        EXPECT_EQ(list->State(), TAlgDruk::MenuShown);
    }
    EXPECT_FALSE(m_ui->texts.contains(u"Overzicht kon Niet gemaakt worden"_s));
}

TEST_F(MainWindowTest, ThePrinterSelectionsAndTheBiListOpenFromTheMenu)
{
    StartWindow();
    const struct {
        const char *action;
        const char *className;
    } cases[] = {
        {"aPrinterSelecties", "TDrslMut"},
        {"aDagafsBIMutaties", "TBITbl"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        QAction *action = Action(c.action);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        plonix::testing::FlushWindowEvents();
        bool found = false;
        for (TAlgChldVen *window : m_window->findChildren<TAlgChldVen *>()) {
            found = found || (window->Werker != nullptr && !window->IsClosing() &&
                              QLatin1String(window->Werker->metaObject()->className()) == QLatin1String(c.className));
        }
        EXPECT_TRUE(found) << m_ui->texts.join(u"|"_s).toStdString();
    }
}

// In a main window too low for 12 rows the BI list takes fewer, and with
// the speed bar showing it keeps clear of the line one speed bar's height
// above the status bar.
TEST_F(MainWindowTest, TheBiListFitsASmallMainWindowAndStaysAboveTheSpeedBarLine)
{
    StartWindow();
    m_window->showNormal();
    m_window->setFixedSize(1000, 330);
    m_window->SpeedBar1->setVisible(true);
    plonix::testing::FlushWindowEvents();
    ASSERT_TRUE(m_window->SpeedBar1->isVisible());
    Action("aDagafsBIMutaties")->trigger();
    plonix::testing::FlushWindowEvents();
    TBITbl *list = nullptr;
    for (TAlgChldVen *window : m_window->findChildren<TAlgChldVen *>())
        if (!window->IsClosing() && dynamic_cast<TBITbl *>(window->Werker) != nullptr)
            list = dynamic_cast<TBITbl *>(window->Werker);
    ASSERT_NE(list, nullptr) << m_ui->texts.join(u"|"_s).toStdString();
    const int room = m_window->MdiArea()->viewport()->height();
    const int rowHeight = list->GridRowHeight();
    const int full = list->WindowHeightFor(12);
    ASSERT_GT(full, room);
    const int expected =
        int(std::nearbyint(double(room + list->GridAreaHeight(12) - full) / rowHeight)) - 4;
    ASSERT_GE(expected, 1);
    EXPECT_EQ(list->VisibleRows, expected);
    const QRect frame = list->Venster->FrameGeometry();
    const int line = room - m_window->SpeedBar1->height();
    EXPECT_EQ(frame.y(), std::max(line - 5 - frame.height(), 0));
}

TEST_F(MainWindowTest, AWindowThatCannotBeMadeIsReportedAndLeavesNothingBehind)
{
    StartWindow();
    TAlgChldVen *window = m_window->OpenWorkWindow(Action("aLanden"), u"TGeenKlasse"_s, false, true, 3, TableIdOf(u"LAND"_s));
    plonix::testing::FlushWindowEvents();
    EXPECT_EQ(window, nullptr);
    EXPECT_TRUE(WorkWindows().isEmpty());
    EXPECT_TRUE(m_ui->texts.contains(u"Nieuw Venster kon Niet gemaakt worden"_s));
}

TEST_F(MainWindowTest, TheProcessingTimerStartsNoPassWhileOneRuns)
{
    SetProgramArguments({u"EDI=60"_s});
    StartWindow();
    ASSERT_NE(m_window->State().TheMessageProcessor, nullptr);
    EXPECT_EQ(m_window->EDIContrTimer->interval(), 60000);
    EXPECT_EQ(m_window->StatusPanelText(2), u"Berichtverwerking     60 sec."_s);
    EXPECT_TRUE(Action("aVerwerkenBerichten")->isVisible());

    TEdiPassSteps &steps = PassSteps();
    const TEdiPassSteps saved = steps;
    int passes = 0;
    bool timerOnInside = true;
    steps.movePendingMessages = [&](TEdiPassContext &) {
        ++passes;
        timerOnInside = m_window->EDIContrTimer->isActive();
        // The timer comes again while this pass runs (its reports pump the
        // event loop): it must not start a second one.
        if (passes == 1) {
            m_window->EDIContrTimerTimer();
        }
    };
    m_window->EDIContrTimerTimer();
    steps = saved;
    EXPECT_EQ(passes, 1);
    EXPECT_FALSE(timerOnInside) << "the timer is off while its pass runs";
    EXPECT_EQ(m_window->State().ProcessingRunCounter, 0);
    EXPECT_TRUE(m_window->EDIContrTimer->isActive()) << "and on again afterwards";

    // A pass the user started holds the counter: the timer's pass does nothing.
    int userPasses = 0;
    steps.movePendingMessages = [&](TEdiPassContext &) { ++userPasses; };
    m_window->State().ProcessingRunCounter = 1;
    m_window->EDIContrTimerTimer();
    steps = saved;
    EXPECT_EQ(userPasses, 0);
    EXPECT_EQ(m_window->State().ProcessingRunCounter, 1);
    m_window->State().ProcessingRunCounter = 0;
}

// Closing while a pass runs, or while day statements print, asks first and
// closes no window before the answer: on "Nee" the record window, the work
// area's other windows and the sales check beside it are all still there.
TEST_F(MainWindowTest, ARefusedCloseKeepsEveryWindow)
{
    StartWindow();
    Action("aLanden")->trigger();
    Action("aVerkoopstatistiek")->trigger();
    Action("aVerkoopcontrole2")->trigger();
    plonix::testing::FlushWindowEvents();
    ASSERT_EQ(WorkWindows().size(), 1) << m_ui->texts.join(u"|"_s).toStdString();
    QPointer<TAlgChldVen> record = WorkWindows().first();
    QPointer<TfrmVerkoopStatistiek> statistics = m_window->findChild<TfrmVerkoopStatistiek *>();
    QPointer<TfrmVerkoopcontrole> check = m_window->findChild<TfrmVerkoopcontrole *>();
    ASSERT_FALSE(statistics.isNull());
    ASSERT_FALSE(check.isNull());
    const int frames = int(m_window->MdiArea()->subWindowList().size());
    ASSERT_GE(frames, 2);

    auto windowsStay = [&](const char *what) {
        SCOPED_TRACE(what);
        plonix::testing::FlushWindowEvents();
        EXPECT_TRUE(m_window->isVisible());
        ASSERT_FALSE(record.isNull());
        EXPECT_FALSE(record->IsClosing());
        EXPECT_EQ(WorkWindows().size(), 1);
        ASSERT_FALSE(statistics.isNull());
        ASSERT_FALSE(check.isNull());
        EXPECT_TRUE(check->isVisible());
        EXPECT_EQ(int(m_window->MdiArea()->subWindowList().size()), frames);
    };

    // The user closes while the timer's pass runs, and answers "Nee".
    TEdiPassSteps &steps = PassSteps();
    const TEdiPassSteps saved = steps;
    int passes = 0;
    steps.movePendingMessages = [&](TEdiPassContext &) {
        ++passes;
        m_ui->texts.clear();
        m_window->close();
        EXPECT_TRUE(m_ui->texts.contains(u"Wilt u toch afsluiten?"_s)) << m_ui->texts.join(u"|"_s).toStdString();
        windowsStay("during the pass");
    };
    m_window->EDIContrTimerTimer();
    steps = saved;
    ASSERT_EQ(passes, 1);
    windowsStay("after the pass");
    EXPECT_EQ(m_window->State().ProcessingRunCounter, 0);

    // The same while day statements print.
    m_ui->texts.clear();
    m_window->State().DayStatementPrintBusy = true;
    m_window->close();
    m_window->State().DayStatementPrintBusy = false;
    EXPECT_TRUE(m_ui->texts.contains(u"Wilt u toch afsluiten?"_s)) << m_ui->texts.join(u"|"_s).toStdString();
    windowsStay("while printing");
    EXPECT_EQ(m_window->State().ProcessingRunCounter, 0);
}

// The program's automatic day-statement print on the day-statement timer:
// the new statement of today is printed once and marked, and the status
// panel shows the run and gets its own text back.
TEST_F(MainWindowTest, TheDayStatementTimerPrintsTheNewStatementsOnce)
{
    StartWindow();
    InstallDayStatementReports();
    const QString pdf = m_dir.Root() + u"/dagafschriften.pdf"_s;
    int documents = 0;
    TDrkrOutput::SetDeviceFactory([&](QObject *, const TStrList &, bool, int) {
        ++documents;
        return std::make_unique<TPdfOutputDevice>(pdf, 600, u"Dagafschriften"_s);
    });
    const auto restore = qScopeGuard([] {
        TDrkrOutput::SetDeviceFactory({});
        SetAutomaticDayStatementPrint({});
    });
    using plonix::testing::AddDataRecord;
    using plonix::testing::OpenDataTable;
    AddDataRecord(u"BEDRF"_s, {{1, u"001"_s}});
    AddDataRecord(u"LOCATIE"_s, {{1, u"FH    "_s}, {2, u"N"_s}});
    {
        auto settings = OpenDataTable(u"INSTEL"_s);
        if (settings->Eof()) {
            AddDataRecord(u"INSTEL"_s, {{34, u"J"_s}});
        } else {
            settings->SetFieldAndPost(34, u"J"_s);
        }
    }
    AddDataRecord(u"FORMLR"_s, {{1, u"DAGAFS"_s}, {2, u"ALG"_s}, {6, u"Brief=DAGPTY,2\r\n"_s},
                                {7, u"//KOP\r\nDagafschriften\r\n//REGELS\r\nPartij @1\r\n"_s}});
    const QString today = QDate::currentDate().toString(u"yyyyMMdd"_s);
    AddDataRecord(u"DAGPTY"_s, {{1, u"P1"_s}, {2, u"000100"_s}, {6, u"FH"_s}, {9, u"K"_s}, {12, today},
                                {19, u"J"_s}, {20, u"N"_s}, {43, u"001"_s}, {51, u"N"_s}});
    m_window->SetStatusPanel(1, u"Dagafschriften    60 sec."_s);

    m_window->AutoPrintTimerTick();
    plonix::testing::FlushWindowEvents();
    EXPECT_EQ(documents, 1);
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(OpenDataTable(u"DAGPTY"_s)->GetFieldText(51), u"J"_s);
    EXPECT_EQ(m_window->StatusPanelText(1), u"Dagafschriften    60 sec."_s);

    m_window->AutoPrintTimerTick();
    plonix::testing::FlushWindowEvents();
    EXPECT_EQ(documents, 1);
}

TEST_F(MainWindowTest, WithoutProcessorTheTimerWarnsAndGoesOn)
{
    StartWindow();
    m_window->State().TheMessageProcessor.reset();
    m_window->EDIContrTimerTimer();
    EXPECT_TRUE(m_ui->texts.contains(u"Berichtverwerker is niet geactiveerd. Berichten kunnen niet verwerkt worden."_s));
    EXPECT_TRUE(m_window->EDIContrTimer->isActive());
}

TEST_F(MainWindowTest, ChecksToggleTheSpeedBarAndTheMessagePane)
{
    StartWindow();
    QAction *speedBar = Action("aSnelKnoppenBalk");
    EXPECT_TRUE(speedBar->isChecked());
    EXPECT_TRUE(m_window->SpeedBar1->isVisible());
    speedBar->trigger();
    EXPECT_FALSE(m_window->SpeedBar1->isVisible());
    EXPECT_FALSE(m_window->pnlMeldingen->isVisible());
    ASSERT_TRUE(TheMessageLogger);
    TheMessageLogger->AddMessage(u"eerste"_s);
    TheMessageLogger->AddMessage(u"tweede"_s);
    Action("aLaatsteMeldingen")->trigger();
    EXPECT_TRUE(m_window->pnlMeldingen->isVisible());
    const QStringList lines = m_window->mmoMeldingen->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).endsWith(u"tweede"_s)) << "newest first";
    EXPECT_TRUE(lines.at(1).endsWith(u"eerste"_s));
    EXPECT_FALSE(m_window->StatusPanelText(0).isEmpty());
}

// "Trapsgewijs" lays the windows over one another, each keeping its size:
// a window shrunk to its own proposal (a stub of a title bar) is useless.
TEST_F(MainWindowTest, CascadeKeepsEveryWindowsSize)
{
    StartWindow();
    m_window->resize(1280, 900);
    plonix::testing::FlushWindowEvents();
    Action("aLanden")->trigger();
    plonix::testing::FlushWindowEvents();
    Action("aInvoerenWijzigenKwal")->trigger();
    plonix::testing::FlushWindowEvents();
    const QList<TAlgChldVen *> windows = WorkWindows();
    ASSERT_EQ(windows.size(), 2) << m_ui->texts.join(u"|"_s).toStdString();
    std::vector<QSize> before;
    for (TAlgChldVen *window : windows) {
        before.push_back(window->SubWindow()->size());
        EXPECT_GT(before.back().width(), 200);
    }
    Action("aTrapsgewijs")->trigger();
    plonix::testing::FlushWindowEvents();
    for (int i = 0; i < windows.size(); ++i) {
        EXPECT_EQ(windows[i]->SubWindow()->size(), before[std::size_t(i)]) << i;
    }
    EXPECT_NE(windows[0]->SubWindow()->pos(), windows[1]->SubWindow()->pos());
}

// The message pane opens with lines to read, and its own close button is
// a real button that hides it and takes the menu's check away.
TEST_F(MainWindowTest, TheMessagePaneOpensWithRoomAndClosesByItsButton)
{
    StartWindow();
    QAction *pane = Action("aLaatsteMeldingen");
    pane->trigger();
    plonix::testing::FlushWindowEvents();
    ASSERT_TRUE(m_window->pnlMeldingen->isVisible());
    EXPECT_GE(m_window->mmoMeldingen->height(), 4 * m_window->mmoMeldingen->fontMetrics().lineSpacing());
    QAbstractButton *close = nullptr;
    for (QAbstractButton *button : m_window->pnlMeldingen->findChildren<QAbstractButton *>()) {
        if (button->isVisible()) {
            EXPECT_GE(button->width(), 8) << button->objectName().toStdString();
            EXPECT_GE(button->height(), 8) << button->objectName().toStdString();
            close = button;
        }
    }
    ASSERT_NE(close, nullptr) << "no button to close the pane";
    close->click();
    plonix::testing::FlushWindowEvents();
    EXPECT_FALSE(m_window->pnlMeldingen->isVisible());
    EXPECT_FALSE(pane->isChecked());
    pane->trigger();
    plonix::testing::FlushWindowEvents();
    EXPECT_TRUE(m_window->pnlMeldingen->isVisible());
    EXPECT_TRUE(pane->isChecked());
}

// Ending the program with the message pane open: the window closes itself
// after its own members are gone, which hides the pane; the pane's handler
// must not reach the actions then (under the sanitizer build a use after
// free; here it crashed now and then).
TEST_F(MainWindowTest, EndingWithTheMessagePaneOpenLeavesItsHandlerAlone)
{
    StartWindow();
    QAction *pane = Action("aLaatsteMeldingen");
    pane->trigger();
    plonix::testing::FlushWindowEvents();
    ASSERT_TRUE(m_window->pnlMeldingen->isVisible());
    ASSERT_TRUE(pane->isChecked());
    QPointer<QWidget> panel = m_window->pnlMeldingen;
    m_window.reset();
    EXPECT_TRUE(panel.isNull());
}

// Counts the arrow keys that reach it.
class KeyCounter : public QWidget {
public:
    using QWidget::QWidget;
    int up = 0;
    int down = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        up += event->key() == Qt::Key_Up;
        down += event->key() == Qt::Key_Down;
    }
};

TEST_F(MainWindowTest, AWheelTurnMovesOneLineAsTheArrowKeysDo)
{
    StartWindow();
    auto *target = new KeyCounter(m_window.get());
    target->setFocusPolicy(Qt::StrongFocus);
    target->show();
    target->setFocus();
    QApplication::setActiveWindow(m_window.get());
    plonix::testing::FlushWindowEvents();
    ASSERT_EQ(QApplication::focusWidget(), target);
    for (const int delta : {120, -120, -120}) {
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_window->MdiArea()->viewport(), &wheel);
    }
    EXPECT_EQ(target->up, 1) << "a turn away from the user (delta above 0) is Up";
    EXPECT_EQ(target->down, 2);
}

// "&Selectievenster" opens the overview selection editor with its "Verder";
// "&Verkoopprognose" shows the sales forecast modally.
TEST_F(MainWindowTest, TheSelectionEditorAndTheSalesForecastOpenFromTheMenu)
{
    StartWindow();
    QAction *selections = Action("aSelectieVenster2");
    ASSERT_TRUE(selections->isEnabled()) << selections->toolTip().toStdString();
    selections->trigger();
    plonix::testing::FlushWindowEvents();
    TOvzkMut *editor = nullptr;
    for (TAlgChldVen *window : WorkWindows()) {
        if (auto *worker = dynamic_cast<TOvzkMut *>(window->Werker)) {
            editor = worker;
        }
    }
    ASSERT_NE(editor, nullptr) << m_ui->texts.join(u"|"_s).toStdString();
    EXPECT_EQ(editor->SaveButton()->text(), u"Verder"_s);

    QAction *forecast = Action("aVerkoopPrognose2");
    ASSERT_TRUE(forecast->isEnabled()) << forecast->toolTip().toStdString();
    QString shown;
    QTimer::singleShot(0, [&shown] {
        if (auto *form = qobject_cast<TfrmVerkoopPrognose *>(QApplication::activeModalWidget())) {
            // The week of today, Monday to Sunday.
            const QDate from = form->edtDatumVA->date();
            shown = form->windowTitle() + u'|' + QString::number(from.dayOfWeek()) + u'|' +
                    QString::number(from.daysTo(form->edtDatumTM->date()));
            form->reject();
        }
    });
    forecast->trigger();
    EXPECT_EQ(shown, u"Verkoopprognose|1|6"_s);
}

// The main window with a child open draws into a picture; with
// PLONIX_MAINWINDOW_SCREENSHOT set the picture is kept in that file, else in
// a folder of the test's own.
TEST_F(MainWindowTest, Screenshot)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString path = qEnvironmentVariable("PLONIX_MAINWINDOW_SCREENSHOT");
    if (path.isEmpty()) {
        path = folder.filePath(u"hoofdvenster.png"_s);
    }
    StartWindow();
    m_window->resize(1280, 800);
    Action("aLanden")->trigger();
    plonix::testing::FlushWindowEvents();
    ASSERT_TRUE(m_window->grab().save(path));
    EXPECT_FALSE(QImage(path).isNull());
    EXPECT_FALSE(m_window->findChildren<QMdiSubWindow *>().isEmpty()) << "aLanden opened no child window";
}

}  // namespace
// Every newer window of the menu opens inside the work area of the screen,
// its frame included, over a main window that fills that area (the payment
// check reached past the right edge: it was placed by a frame measured
// before it had one, and its controls held it wider than the screen).
TEST_F(MainWindowTest, EveryNewerWindowOpensInsideTheWorkArea)
{
    StartWindow();
    const QRect work = m_window->screen()->availableGeometry();
    m_window->showMaximized();
    plonix::testing::FlushWindowEvents();
    // A maximised window (the FTP client) is the window manager's to place.
    auto outside = [&work](const QWidget *window) {
        const QRect frame = window->frameGeometry();
        return work.contains(frame) || window->isMaximized() ? QString()
                                    : u"%1: %2,%3 %4x%5"_s.arg(window->windowTitle())
                                          .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
    };
    for (const char *name : {"aBetalingsControle2", "aAfdrukkenOvzDagafs", "aVerkoopcontrole2",
             "aUitgangsContr", "aFTPClient2", "aVerkoopPrognose2"}) {
        SCOPED_TRACE(name);
        QAction *action = Action(name);
        ASSERT_TRUE(action->isEnabled()) << action->toolTip().toStdString();
        // A modal window is looked at while it runs, then closed.
        QString modal;
        bool sawModal = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QWidget *window = QApplication::activeModalWidget(); window != nullptr && window->isVisible()) {
                sawModal = true;
                modal = outside(window);
                window->close();
            }
        });
        poll.start(20);
        const QList<QWidget *> before = QApplication::topLevelWidgets();
        action->trigger();
        plonix::testing::FlushWindowEvents();
        poll.stop();
        int opened = sawModal ? 1 : 0;
        EXPECT_TRUE(modal.isEmpty()) << modal.toStdString();
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (before.contains(window) || !window->isVisible() || window == m_window.get())
                continue;
            ++opened;
            EXPECT_TRUE(outside(window).isEmpty()) << outside(window).toStdString();
            window->close();
        }
        EXPECT_GE(opened, 1) << m_ui->texts.join(u"|"_s).toStdString();
        plonix::testing::FlushWindowEvents();
    }
}
