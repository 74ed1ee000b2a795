// The question window in the main window offscreen: the company choice at
// start-up ("Kies Bedrijf") sets the company, its location and name and the
// working date, Esc before any company ends the program, a question action
// is on only once its start is registered, and over the program's own
// installation every question action of the menu reaches its start.

#include "apps/plonixkweker/tests/ui/main_window_test_support.h"
#include "apps/plonixkweker/tests/program/installed_services_scope.h"
#include "apps/plonixkweker/company_services.h"
#include "apps/plonixkweker/main_actions.h"
#include "apps/plonixkweker/main_menu.h"
#include "apps/plonixkweker/main_window.h"
#include "apps/plonixkweker/program.h"
#include "apps/plonixkweker/window_services.h"

#include "core/command_line.h"
#include "core/data_version_update.h"
#include "core/general/date_functions.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/globals_qzt.h"
#include "core/interaction.h"
#include "core/message_routing.h"
#include "core/settings_file.h"
#include "core/table_maker.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tests/template_data_directory.h"
#include "platform/dbase/table.h"
#include "platform/ini/ini_file.h"
#include "reports/question/question_functions.h"
#include "reports/question/question_starts.h"
#include "reports/question/ui/question_window.h"
#include "testing/data_directory.h"
#include "testing/demo_directory.h"
#include "windows/ui/child_window.h"
#include "windows/ui/record_edit.h"
#include "printing/engine/printer_conversions.h"
#include "printing/jobs/print_job.h"
#include "printing/ui/preview_panel.h"
#include "reports/print/master_lists.h"
#include <QElapsedTimer>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace {


class QuestionActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Whatever the question window and the program's installation put
        // into this process goes again in TearDown.
        m_services = std::make_unique<plonixkweker_test::TInstalledServicesScope>();
        ASSERT_TRUE(m_dir.IsValid());
        const plonix::testing::TProgramPaths paths = plonix::testing::PrepareProgramStart(m_dir);
        m_data = paths.data;
        m_settingsFile = paths.settingsFile;
        ApplicationTitle = u"KRW-Plonix Kweker"_s;
        CurrentCompanyName.clear();
        CurrentLocationCode.clear();
        DataDirectory.clear();
        // The repository's dictionary, as a new installation gets it.
        QString error;
        ASSERT_TRUE(plonix::testing::CreateNewDataDirectory(m_data, plonix::testing::SourcePath(u"dictionary"_s), &error))
            << error.toStdString();
        TheDictionaryTable.reset();
        DataDirectory.clear();
        plonix::ini::IniFile settings(m_settingsFile);
        settings.WriteString(u"BestDefs"_s, u"Directory"_s, m_data);
        ASSERT_TRUE(settings.UpdateFile().IsOk());
        InstallQuestionWindow();
    }

    void TearDown() override
    {
        UnregisterQuestionStart(12);
        m_window.reset();
        plonix::testing::FlushWindowEvents();
        SetQuestionWindowClass({});
        UnregisterQuestionStart(1);
        SetInteraction(nullptr);
        RemoveMessageRouting();
        SetProgramLogFilePath(QString());
        SetProgramBaseName(QString());
        DataDirectory.clear();
        BackgroundFlag = false;
        FreeGlobalsQZT();
        ResetProgramClock();
        qunsetenv("PLONIX_LOCK_DIR");
        ClearProgramArguments();
        m_services.reset();
    }

    // With `programInstallation` the program's own order first: the
    // subsystems' services, then the main window and what it gets.
    void StartWindow(bool programInstallation = false, const QHash<QString, int> &answers = {})
    {
        auto interaction = std::make_unique<plonix::testing::TRecordingInteraction>();
        m_ui = interaction.get();
        m_ui->answers = answers;
        SetInteraction(std::move(interaction));
        if (programInstallation)
            InstallProgramServices();
        m_window = std::make_unique<TfrmMainPlonixKweker>();
        if (programInstallation)
            InstallMainWindowServices(*m_window);
        TMainStartUp &state = m_window->State();
        state.checkPreviousInstance = false;
        state.HostedRun = true;
        state.SettingsFile = m_settingsFile;
        InstallStartUpCompanyServices(state.company);
        ASSERT_TRUE(m_window->StartUp(false, false, QString())) << m_ui->texts.join(u"|"_s).toStdString();
        m_window->show();
        plonix::testing::FlushWindowEvents();
    }

    void AddRecord(const QString &table, const std::map<int, QString> &fields)
    {
        const QString previous = DataDirectory;
        DataDirectory = m_data;
        plonix::testing::AddDataRecord(table, fields);
        DataDirectory = previous;
    }

    // Closes a question window without its question about unsaved answers.
    static void CloseUnasked(const QPointer<TAlgChldVen> &open)
    {
        if (!open)
            return;
        if (auto *worker = dynamic_cast<TAlgMut *>(open->Werker))
            worker->Model().SetModified(false);
        open->close();
        plonix::testing::FlushWindowEvents();
    }

    TVrgnMut *QuestionWindow(int function) const
    {
        for (QMdiSubWindow *sub : m_window->MdiArea()->subWindowList())
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget()); window && !window->IsClosing())
                if (auto *question = dynamic_cast<TVrgnMut *>(window->Werker);
                    question && question->FunctionNumber() == function)
                    return question;
        return nullptr;
    }

    QAction *QuestionAction(int function) const
    {
        for (const TMainActionDef &definition : MainActions())
            if (definition.kind == TActionKind::Question && definition.questionFunction == function)
                return m_window->Action(definition.name);
        return nullptr;
    }

    std::unique_ptr<plonixkweker_test::TInstalledServicesScope> m_services;
    plonix::testing::TempDataDirectory m_dir;
    QString m_data;
    QString m_settingsFile;
    std::unique_ptr<TfrmMainPlonixKweker> m_window;
    plonix::testing::TRecordingInteraction *m_ui = nullptr;
};

TEST_F(QuestionActionsTest, TheCompanyChoiceAtStartUpSetsCompanyLocationAndWorkingDate)
{
    AddRecord(u"BEDRF"_s, {{1, u"001"_s}, {2, u"Kwekerij De Bloem"_s}});
    AddRecord(u"BEDRFLOC"_s, {{1, u"001"_s}, {2, u"    2"_s}, {3, u"Naaldwijk"_s}});
    StartWindow();
    TVrgnMut *choice = QuestionWindow(1);
    ASSERT_NE(choice, nullptr) << m_ui->texts.join(u"|"_s).toStdString();
    EXPECT_EQ(choice->Venster->windowTitle(), u"Kies Bedrijf"_s);
    // Made while the main window was still hidden, the choice keeps the size
    // its rows need: every value box and the Ok button lie inside it.
    const QRect inside = choice->Venster->rect();
    for (int field : {1, 2, 3, 101}) {
        SCOPED_TRACE(field);
        TMutLabel *value = choice->ValueLabel(field);
        ASSERT_NE(value, nullptr);
        EXPECT_TRUE(inside.contains(QRect(value->mapTo(choice->Venster, QPoint(0, 0)), value->size())));
    }
    ASSERT_NE(choice->SaveButton(), nullptr);
    const QPushButton *ok = choice->SaveButton();
    EXPECT_TRUE(inside.contains(QRect(ok->mapTo(choice->Venster, QPoint(0, 0)), ok->size())));
    QPointer<TAlgChldVen> window = choice->Venster;
    // A second call brings the open choice forward instead of a second one.
    m_window->ChooseCompany();
    plonix::testing::FlushWindowEvents();
    int choices = 0;
    for (QMdiSubWindow *sub : m_window->MdiArea()->subWindowList())
        if (auto *child = qobject_cast<TAlgChldVen *>(sub->widget()); child && dynamic_cast<TVrgnMut *>(child->Werker))
            ++choices;
    EXPECT_EQ(choices, 1);

    choice->SetFieldText(1, u"001"_s);
    choice->SetFieldText(101, u"    2"_s);
    choice->SetFieldText(2, u"14-01-25"_s);
    choice->SetFieldText(3, u"Kwekerij De Bloem"_s);
    choice->Save();
    plonix::testing::FlushWindowEvents();
    EXPECT_FALSE(window);
    EXPECT_EQ(CurrentCompanyNumber, u"001"_s);
    EXPECT_EQ(CurrentLocationCode, u"    2"_s);
    EXPECT_EQ(CurrentCompanyName.trimmed(), u"Kwekerij De Bloem"_s);
    // The working date is the program's; the computer's clock stays.
    EXPECT_EQ(ProgramToday(), QDate(2025, 1, 14));
    EXPECT_EQ(DateTimeToQDate(WorkingDate), QDate(2025, 1, 14));
    // The status bar shows the date the program works with from then on.
    EXPECT_EQ(m_window->StatusPanelText(0), u"Dinsdag 14 januari 2025"_s);
    EXPECT_TRUE(m_window->isVisible());
}

// An earlier build's data directory has the product merge's answers
// labelled the wrong way round in its own dictionary. The data update of
// the start puts each text right that is still the old one and keeps the
// grower's own; the merge's window then asks for the product that stays
// beside field 122, which the merge keeps.
TEST_F(QuestionActionsTest, TheDataUpdateAtTheStartLabelsTheMergeAnswersAsTheMergeTakesThem)
{
    AddRecord(u"BEDRF"_s, {{1, u"001"_s}, {2, u"Kwekerij De Bloem"_s}});
    AddRecord(u"BEDRFLOC"_s, {{1, u"001"_s}, {2, u"    1"_s}, {3, u"Naaldwijk"_s}});
    // DBFS field 5 (OMSCHRYVIN) is 40 wide, field 9 (KOLOMSCHR) 20.
    const auto description = [](const char *text) { return QByteArray(text).leftJustified(40, ' '); };
    const auto column = [](const char *text) { return QByteArray(text).leftJustified(20, ' '); };
    // VRAGEN's field records, their raw description and column text.
    using TTexts = std::map<QByteArray, std::pair<QByteArray, QByteArray>>;
    const QString dictionary = m_data + u"DBFS.DBF"_s;
    const auto stored = [&dictionary] {
        TTexts texts;
        auto table = plonix::dbase::DbfTable::Open(dictionary);
        table->SelectIndex(-1);
        for (table->First(); !table->Eof(); table->Next()) {
            const QByteArray kind = table->RawField(1);
            if (table->RawField(0) == "VRAGEN  " && (kind == "F122" || kind == "F123"))
                texts[kind] = {table->RawField(4), table->RawField(8)};
        }
        return texts;
    };
    // Made by this program, the dictionary has the new texts already.
    ASSERT_EQ(stored(), (TTexts{{"F122", {description("Product dat blijft"), column("Product blijft")}},
                                {"F123", {description("Product dat vervalt"), column("Product vervalt")}}}));
    // As an earlier build made it, with a text of field 122's column and one
    // of field 123's description the grower changed.
    const TTexts before{{"F122", {description("Product dat vervalt"), column("Hoofdproduct")}},
                        {"F123", {description("Dubbel product"), column("Product nieuw")}}};
    {
        auto table = plonix::dbase::DbfTable::Open(dictionary, plonix::dbase::OpenMode::Exclusive);
        table->SelectIndex(-1);
        for (table->First(); !table->Eof(); table->Next()) {
            const auto put = before.find(table->RawField(1));
            if (table->RawField(0) != "VRAGEN  " || put == before.end())
                continue;
            table->Edit();
            table->SetRawField(4, put->second.first);
            table->SetRawField(8, put->second.second);
            table->Post();
        }
        table->Flush();
    }
    ASSERT_EQ(stored(), before);
    {
        const QString previous = DataDirectory;
        DataDirectory = m_data;
        auto settings = plonix::testing::OpenDataTable(u"INSTEL"_s);
        settings->SetFieldAndPost(kDataVersionSettingField, u"17.8.33.0"_s);
        DataDirectory = previous;
    }
    // Every update reloads the layouts the installation delivers beside the data.
    const QString delivered = m_data + u"UpdateBestanden/"_s;
    ASSERT_TRUE(QDir().mkpath(delivered));
    for (const QString &name : QDir(m_data).entryList({u"FORMLR.*"_s}))
        ASSERT_TRUE(QFile::copy(m_data + name, delivered + name)) << name.toStdString();
    {
        TDbfTb layouts;
        layouts.SetDatabaseName(delivered);
        layouts.SetTableName(u"FORMLR.DBF"_s);
        layouts.Open();
        for (const QString &layout : printing::DeliveredLayouts()) {
            layouts.Append();
            layouts.SetFieldText(1, layout.left(10));
            layouts.SetFieldText(2, layout.mid(10, 3));
            layouts.Post();
        }
    }

    StartWindow(true, {{QString::fromLatin1(kUpdateQuestion), kChoiceFirst}});
    EXPECT_TRUE(m_ui->texts.contains(QString::fromLatin1(kUpdateQuestion))) << m_ui->texts.join(u"|"_s).toStdString();
    EXPECT_EQ(stored(), (TTexts{{"F122", {description("Product dat blijft"), column("Hoofdproduct")}},
                                {"F123", {description("Dubbel product"), column("Product vervalt")}}}));

    TVrgnMut *choice = QuestionWindow(1);
    ASSERT_NE(choice, nullptr) << m_ui->texts.join(u"|"_s).toStdString();
    choice->SetFieldText(1, u"001"_s);
    choice->SetFieldText(101, u"    1"_s);
    choice->Save();
    plonix::testing::FlushWindowEvents();
    ASSERT_EQ(CurrentCompanyNumber, u"001"_s);
    QAction *merge = QuestionAction(55);
    ASSERT_NE(merge, nullptr);
    ASSERT_TRUE(merge->isEnabled());
    merge->trigger();
    plonix::testing::FlushWindowEvents();
    TVrgnMut *window = QuestionWindow(55);
    ASSERT_NE(window, nullptr) << m_ui->texts.join(u"|"_s).toStdString();
    ASSERT_NE(window->PromptLabel(122), nullptr);
    EXPECT_EQ(window->PromptLabel(122)->text(), u"Product dat blijft :"_s);
    EXPECT_EQ(window->PromptLabel(123)->text(), u"Dubbel product :"_s);
    CloseUnasked(window->Venster);
}

TEST_F(QuestionActionsTest, EscBeforeAnyCompanyEndsTheProgram)
{
    StartWindow();
    TVrgnMut *choice = QuestionWindow(1);
    ASSERT_NE(choice, nullptr);
    choice->Cancel();
    plonix::testing::FlushWindowEvents();
    EXPECT_EQ(QuestionWindow(1), nullptr);
    EXPECT_FALSE(m_window->isVisible());
}

TEST_F(QuestionActionsTest, AnActionIsOnOnlyWhenItsStartIsRegistered)
{
    CurrentCompanyNumber = u"001"_s;
    AddRecord(u"BEDRF"_s, {{1, u"001"_s}, {2, u"Kwekerij De Bloem"_s}});
    AddRecord(u"BEDRFLOC"_s, {{1, u"001"_s}, {2, u"    1"_s}, {3, u"Naaldwijk"_s}});
    AddRecord(u"RELTYP"_s, {{1, u"KWK"_s}, {2, u"Kwekers"_s}});
    // Function 12 stands for any function of the menu: without its start
    // registered it is off.
    UnregisterQuestionStart(12);
    StartWindow();
    QAction *types = QuestionAction(12);
    ASSERT_NE(types, nullptr);
    EXPECT_FALSE(types->isEnabled());
    EXPECT_EQ(types->toolTip(), QString::fromUtf8(kNotAvailableInThisBuild));
    EXPECT_TRUE(m_window->Action(u"aKiesBedrijfEnLocatie"_s)->isEnabled());

    // A start over a table the dictionary lacks keeps the action off.
    RegisterQuestionStart(12, [](TQuestionStartContext &) { return false; }, {u"GEENTABL"_s});
    m_window->EnableActions();
    EXPECT_FALSE(types->isEnabled());

    int started = 0;
    RegisterQuestionStart(12, [&started](TQuestionStartContext &) { ++started; return false; }, {u"RELTYP"_s});
    m_window->EnableActions();
    EXPECT_TRUE(types->isEnabled());
    EXPECT_NE(types->toolTip(), QString::fromUtf8(kNotAvailableInThisBuild));
    types->trigger();
    plonix::testing::FlushWindowEvents();
    TVrgnMut *window = QuestionWindow(12);
    ASSERT_NE(window, nullptr);
    window->SetFieldText(23, u"KWK"_s);
    window->Save();
    EXPECT_EQ(started, 1);
}

// The program's own installation (its main block's InstallProgramServices
// and the main window's services, as a grower's program has them): every
// question action of the menu is on, opens its function with that
// function's fields, and its confirmation with the answers a new window
// holds reaches the start the program registered for it, unless the check
// of the confirmation refuses it. That check leaves the field the editor is
// on and then wants the function's mandatory fields filled: a new window is
// on the first field of its function (59 in function 37) and holds only its
// defaults. The functions refused so are named below with the field and the
// reason; any other that does not reach its start fails here.
TEST_F(QuestionActionsTest, EveryQuestionActionOfTheProgramReachesItsOwnStart)
{
    CurrentCompanyNumber = u"001"_s;
    AddRecord(u"BEDRF"_s, {{1, u"001"_s}, {2, u"Kwekerij De Bloem"_s}});
    AddRecord(u"BEDRFLOC"_s, {{1, u"001"_s}, {2, u"    1"_s}, {3, u"Naaldwijk"_s}});
    StartWindow(true);
    std::vector<int> functions;
    for (const TMainActionDef &definition : MainActions()) {
        if (definition.kind == TActionKind::Question &&
            std::find(functions.begin(), functions.end(), definition.questionFunction) == functions.end())
            functions.push_back(definition.questionFunction);
    }
    ASSERT_GT(functions.size(), 40u);
    // Each start the program registered, counted on its way in; the
    // program's own starts are back when the test ends.
    std::map<int, int> started;
    const plonixkweker_test::TQuestionStartsScope programStarts(functions);
    QStringList withoutStart;
    for (int function : functions) {
        const TQuestionStart *real = QuestionStart(function);
        if (real == nullptr) {
            withoutStart << QString::number(function);
            continue;
        }
        RegisterQuestionStart(function, [function, real = *real, &started](TQuestionStartContext &context) {
            ++started[function];
            return real(context);
        }, QuestionStartTables(function));
    }
    EXPECT_EQ(withoutStart, QStringList()) << "functions of the menu without a start";
    m_window->EnableActions();
    auto otherWindows = [this] {
        std::vector<QPointer<TAlgChldVen>> windows;
        for (TAlgChldVen *window : m_window->findChildren<TAlgChldVen *>())
            if (!window->IsClosing() && window->Werker && !dynamic_cast<TVrgnMut *>(window->Werker))
                windows.emplace_back(window);
        return windows;
    };
    QStringList off;
    std::map<int, int> refusedOn;  // function: the field the editor stays on
    for (int function : functions) {
        SCOPED_TRACE(function);
        QAction *action = QuestionAction(function);
        ASSERT_NE(action, nullptr);
        if (!action->isEnabled()) {
            off << QString::number(function);
            continue;
        }
        m_ui->texts.clear();
        action->trigger();
        plonix::testing::FlushWindowEvents();
        TVrgnMut *window = QuestionWindow(function);
        ASSERT_NE(window, nullptr) << m_ui->texts.join(u"|"_s).toStdString();
        EXPECT_EQ(window->ShownFields(), QuestionFunction(function, window->AskDateKind())->fields);
        EXPECT_FALSE(window->Venster->windowTitle().isEmpty());
        QPointer<TAlgChldVen> open = window->Venster;
        window->Save();
        plonix::testing::FlushWindowEvents();
        if (started[function] == 0) {
            // Refused by a check: the window stays, on a field of its own.
            ASSERT_TRUE(open) << "the window went without reaching its start";
            EXPECT_TRUE(window->ShowsField(window->CurrentField())) << window->CurrentField();
            refusedOn[function] = window->CurrentField();
        } else {
            EXPECT_EQ(started[function], 1);
        }
        for (const QPointer<TAlgChldVen> &other : otherWindows())
            if (other)
                other->close();
        plonix::testing::FlushWindowEvents();
        CloseUnasked(open);
    }
    EXPECT_EQ(off, QStringList()) << "question actions of the menu that are off";
    // The functions the confirmation refuses as the window opens, from the
    // function table (fields, defaults, start field), the field checks and
    // the mandatory fields: the field each stays on and why.
    const struct {
        int function;
        int field;
        const char *why;
    } refusals[] = {
        {2, 4, "field 4 (\"*\"): no order selected"},
        {5, 124, "field 53 passes; mandatory auction 124 is blank"},
        {10, 25, "field 25: no relation with RELATIE field 30 \"J\" for a blank code"},
        {12, 23, "field 23: no RELTYP record for a blank type"},
        {16, 89, "field 89: rejected when blank"},
        {17, 4, "field 4 (\"*\"): no delivery note selected"},
        {20, 4, "field 4 (\"*\"): no order selected"},
        {24, 24, "field 32 passes; mandatory mailing code 24 is blank"},
        {25, 33, "field 33: no offer of the company for a blank number (and it is mandatory)"},
        {26, 25, "field 25: no relation with RELATIE field 30 \"J\" for a blank code"},
        {27, 4, "field 4 (\"*\"): no order selected"},
        {32, 25, "field 25: no relation with RELATIE field 30 \"J\" for a blank code"},
        {37, 59, "start field 59 (\"AVV\"): no KEUZE record of list VERKWZ_S for it in a new data directory"},
        {39, 49, "field 49: no order of the company for a blank number"},
        {41, 4, "field 4: no order selected"},
        {45, 26, "field 26: no RELTYP record for a blank type"},
        {56, 44, "fields 12 and 13 hold today; mandatory product 44 is blank"},
        {57, 13, "field 12 becomes today as it is left; mandatory field 13 is blank"},
        {59, 4, "field 4 (\"*\"): no delivery note selected"},
    };
    std::map<int, int> expectedRefusals;
    for (const auto &refusal : refusals) {
        expectedRefusals[refusal.function] = refusal.field;
        const auto found = refusedOn.find(refusal.function);
        EXPECT_TRUE(found != refusedOn.end() && found->second == refusal.field)
            << "function " << refusal.function << " is refused on field " << refusal.field << ": " << refusal.why;
    }
    EXPECT_EQ(refusedOn, expectedRefusals);

    // Given the answer or the record the reason names, the same confirmation
    // reaches the start.
    AddRecord(u"RELTYP"_s, {{1, u"KWK"_s}, {2, u"Kwekers"_s}});
    AddRecord(u"RELATIE"_s, {{1, u"   501"_s}, {3, u"Bloemenhandel Koper"_s}, {30, u"J"_s}});
    AddRecord(u"KEUZE"_s, {{1, u"VERKWZ_S"_s}, {2, u"AVV"_s}, {3, u"Alle verkoopwijzen"_s}});
    const struct {
        int function;
        std::map<int, QString> answers;
    } answered[] = {
        {5, {{124, u"FH"_s}}},
        {10, {{25, u"   501"_s}}},
        {12, {{23, u"KWK"_s}}},
        {16, {{89, u"12"_s}, {90, u"13"_s}, {124, u"FH"_s}}},
        {24, {{24, u"MC1"_s}}},
        {26, {{25, u"   501"_s}, {54, u"1"_s}}},
        {32, {{25, u"   501"_s}}},
        {37, {}},
        {45, {{26, u"KWK"_s}}},
        {56, {{44, u"101"_s}, {126, u"T1"_s}}},
        {57, {{13, u"15-12-26"_s}}},
    };
    for (const auto &c : answered) {
        SCOPED_TRACE(c.function);
        started[c.function] = 0;
        m_ui->texts.clear();
        QuestionAction(c.function)->trigger();
        plonix::testing::FlushWindowEvents();
        TVrgnMut *window = QuestionWindow(c.function);
        ASSERT_NE(window, nullptr) << m_ui->texts.join(u"|"_s).toStdString();
        QPointer<TAlgChldVen> open = window->Venster;
        for (const auto &[field, text] : c.answers)
            window->SetFieldText(field, text);
        window->Save();
        plonix::testing::FlushWindowEvents();
        EXPECT_EQ(started[c.function], 1) << "still refused on field " << (open ? window->CurrentField() : 0) << ": "
                                          << m_ui->texts.join(u"|"_s).toStdString();
        for (const QPointer<TAlgChldVen> &other : otherWindows())
            if (other)
                other->close();
        plonix::testing::FlushWindowEvents();
        CloseUnasked(open);
    }
}

// A list or export of the menu that has nothing to give says so, on the
// demo: "Producten" with no product kind chosen, and "Aanvoerbrieven
// exporteren" answered "Ja" with no order in the period (its dates are
// empty as the window opens); the export ended without a word. The Ok
// button is clicked as the user clicks it.
TEST_F(QuestionActionsTest, AListOrExportWithNothingToGiveSaysSoOnTheDemo)
{
    QString error;
    ASSERT_TRUE(plonix::testing::FillDemoDataDirectory(m_data, m_dir.Root() + u"/programs"_s, &error))
        << error.toStdString();
    TheDictionaryTable.reset();
    StartWindow(true);
    // The company the program asks for at its start.
    TVrgnMut *choice = QuestionWindow(1);
    ASSERT_NE(choice, nullptr) << m_ui->texts.join(u"|"_s).toStdString();
    choice->SetFieldText(1, u"001"_s);
    choice->SetFieldText(101, u"    1"_s);
    choice->Save();
    plonix::testing::FlushWindowEvents();
    ASSERT_EQ(CurrentCompanyNumber, u"001"_s);

    struct TCase {
        int function;
        QStringList said;
    };
    for (const TCase &c : {TCase{31, {u"U heeft geen productsoort opgegeven..."_s}},
             TCase{58, {u"Wilt u doorgaan met exporteren aanvoerbrieven?"_s,
                           u"Er zijn geen aanvoerbrieven geëxporteerd."_s}}}) {
        SCOPED_TRACE(c.function);
        QAction *action = QuestionAction(c.function);
        ASSERT_NE(action, nullptr);
        action->trigger();
        plonix::testing::FlushWindowEvents();
        TVrgnMut *window = QuestionWindow(c.function);
        ASSERT_NE(window, nullptr) << m_ui->texts.join(u"|"_s).toStdString();
        QPointer<TAlgChldVen> open = window->Venster;
        QPushButton *ok = nullptr;
        for (QPushButton *button : open->findChildren<QPushButton *>())
            if (button->isVisible() && button->text().remove(QLatin1Char('&')) == u"Ok"_s)
                ok = button;
        ASSERT_NE(ok, nullptr);
        m_ui->texts.clear();
        QTest::mouseClick(ok, Qt::LeftButton);
        plonix::testing::FlushWindowEvents();
        EXPECT_EQ(m_ui->texts, c.said);
        CloseUnasked(open);
    }
}



// "Producten" through the menu, answered as a clerk answers it, on the demo:
// Tab on the product kinds opens their selection, F5 marks every kind,
// Enter hands them over, "Ok" starts the list, whose window offers its
// output menu; Enter there takes "Overzicht op Scherm", and the preview
// shows the demo's 30 products at once. A kind typed into the field
// instead of chosen leaves the selection empty: the window says so.
TEST_F(QuestionActionsTest, TheProductsListThroughTheMenuShowsTheDemosProductsOrSaysWhy)
{
    QString error;
    ASSERT_TRUE(plonix::testing::FillDemoDataDirectory(m_data, m_dir.Root() + u"/programs"_s, &error))
        << error.toStdString();
    TheDictionaryTable.reset();
    StartWindow(true);
    TVrgnMut *choice = QuestionWindow(1);
    ASSERT_NE(choice, nullptr) << m_ui->texts.join(u"|"_s).toStdString();
    choice->SetFieldText(1, u"001"_s);
    choice->SetFieldText(101, u"    1"_s);
    choice->Save();
    plonix::testing::FlushWindowEvents();
    ASSERT_EQ(CurrentCompanyNumber, u"001"_s);

    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "a kind typed" : "every kind chosen");
        QAction *action = QuestionAction(31);
        ASSERT_NE(action, nullptr);
        action->trigger();
        plonix::testing::FlushWindowEvents();
        TVrgnMut *window = QuestionWindow(31);
        ASSERT_NE(window, nullptr) << m_ui->texts.join(u"|"_s).toStdString();
        QPointer<TAlgChldVen> open = window->Venster;
        window->EnterField(39);
        plonix::testing::FlushWindowEvents();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        if (typed) {
            QTest::keyClicks(QApplication::focusWidget(), u"S"_s);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            plonix::testing::FlushWindowEvents();
            ASSERT_TRUE(window->Helper) << m_ui->texts.join(u"|"_s).toStdString();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
            plonix::testing::FlushWindowEvents();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        plonix::testing::FlushWindowEvents();
        ASSERT_FALSE(window->Helper);
        QPushButton *ok = nullptr;
        for (QPushButton *button : open->findChildren<QPushButton *>())
            if (button->isVisible() && button->text().remove(QLatin1Char('&')) == u"Ok"_s)
                ok = button;
        ASSERT_NE(ok, nullptr);
        m_ui->texts.clear();
        QTest::mouseClick(ok, Qt::LeftButton);
        plonix::testing::FlushWindowEvents();
        TAlgDruk *job = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *w = qobject_cast<TAlgChldVen *>(widget); w && w->isVisible())
                if (auto *j = dynamic_cast<TProducten *>(w->Werker))
                    job = j;
        if (typed) {
            EXPECT_EQ(job, nullptr);
            EXPECT_EQ(m_ui->texts, QStringList{u"U heeft geen productsoort opgegeven..."_s});
            CloseUnasked(open);
            continue;
        }
        ASSERT_NE(job, nullptr) << m_ui->texts.join(u"|"_s).toStdString();
        EXPECT_EQ(job->State(), TAlgDruk::MenuShown);
        QElapsedTimer clock;
        clock.start();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        plonix::testing::FlushWindowEvents();
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_EQ(job->State(), TAlgDruk::PreviewShown) << m_ui->texts.join(u"|"_s).toStdString();
        ASSERT_NE(job->Preview(), nullptr);
        EXPECT_TRUE(job->Preview()->isVisible());
        EXPECT_GE(job->Preview()->PageCount(), 1);
        EXPECT_EQ(static_cast<TProducten *>(job)->PrintedRecords(), 30);
        job->Venster->close();
        plonix::testing::FlushWindowEvents();
        CloseUnasked(open);
    }
}

} // namespace
