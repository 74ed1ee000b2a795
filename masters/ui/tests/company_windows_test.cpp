// The company window with its locations grid, the system settings window,
// the printers-per-job window and the order-form help window offscreen, on a
// data directory made from the default dictionary.
//
// Pictures of the company and the settings window for a look by eye:
//   COMPANY_WINDOW_PICTURES=/tmp QT_QPA_PLATFORM=offscreen ./masters_ui_test --gtest_filter='*Picture*'

#include "core/globals.h"
#include "core/tables/dictionary.h"
#include "masters/company_window_rules.h"
#include "masters/order_form_marks.h"
#include "masters/printer_jobs.h"
#include "masters/settings_window_rules.h"
#include "masters/tests/masters_test_support.h"
#include "masters/ui/company_locations_window.h"
#include "masters/ui/company_window.h"
#include "masters/ui/file_choice.h"
#include "masters/ui/order_form_help_window.h"
#include "masters/ui/printers_per_job_window.h"
#include "masters/ui/system_settings_window.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/edit_class_registry.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <QPixmap>
#include <QTabBar>
#include <QToolButton>
#include <QTimer>

namespace {

using namespace masters_test;

class CompanyWindowsTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        AddRecord(S("LAND"), { { 1, S("  1") }, { 3, S("NL") }, { 4, S("Nederland") } });
        AddRecord(S("VALUTA"), { { 1, S("EUR") }, { 2, S("Euro") } });
        AddRecord(S("BEDRF"), { { 1, S("001") }, { 2, S("Kwekerij De Roos") }, { 14, S("EUR") }, { 82, S("  1") },
                                  { 119, S("N") }, { 121, S("N") } });
        AddRecord(S("BEDRF"), { { 1, S("002") }, { 2, S("Kwekerij Twee") }, { 14, S("EUR") }, { 82, S("  1") } });
        AddRecord(S("DRKGEG"), { { 1, S("P1") }, { 2, S("Kantoorprinter") } });
        m_main.resize(1200, 900);
        m_main.show();
    }
    void TearDown() override
    {
        SetFileChoiceAnswerer({});
        m_main.closeAllSubWindows();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        MastersTest::TearDown();
    }
    template <class W>
    W *Open(int tableId, int openMode, const QStringList &keys, quint16 kind)
    {
        TAlgChldVen *window = OpenWorkerWindow<W>(&m_main, &m_main, 0, 0, tableId, openMode, QString(), keys, kind,
                                                  TOnChosen());
        return window != nullptr ? dynamic_cast<W *>(window->Werker) : nullptr;
    }
    TBdrMut *OpenCompany(const QString &number)
    {
        return Open<TBdrMut>(TableIdBEDRF, number.isEmpty() ? 0 : 1, QStringList { number }, 3);
    }
    template <class W>
    bool Accepted(W *worker, int field, const QString &text)
    {
        worker->SetFieldText(field, text);
        return worker->FieldExit(field, 1) == worker->Model().PositionOf(field) + 1;
    }
    void SavePicture(QWidget *window, const QString &name)
    {
        const QString folder = qEnvironmentVariable("COMPANY_WINDOW_PICTURES");
        if (!folder.isEmpty()) {
            window->grab().save(QDir(folder).absoluteFilePath(name));
        }
    }
    QMdiArea m_main;
};

// ---- rules ----

TEST_F(CompanyWindowsTest, TheRulesOfTheTypedValues)
{
    using namespace company_window;
    for (const auto &[text, valid] : std::initializer_list<std::pair<const char *, bool>> { { "", true },
             { "700", true }, { "100", true }, { "1000", true }, { "1500", false }, { "150", false }, { "0", false },
             { "abc", false }, { "7e2", false } }) {
        EXPECT_EQ(IsValidNumberFetchCount(S(text)), valid) << text;
    }
    QString stored;
    EXPECT_TRUE(PositiveAmountText(S("12.5"), 8, stored));
    EXPECT_EQ(stored, S("   12.50"));
    EXPECT_FALSE(PositiveAmountText(S("0"), 8, stored));
    EXPECT_FALSE(PositiveAmountText(S("-3"), 8, stored));
    EXPECT_TRUE(IsValidField65(S("998")));
    EXPECT_FALSE(IsValidField65(S("999999")));
    EXPECT_EQ(SendSwitchOf(119), 121);
    EXPECT_EQ(SendSwitchOf(124), 126);
    EXPECT_EQ(SendSwitchOf(121), 0);
    EXPECT_EQ(PrintSwitchOf(125), 123);
    EXPECT_EQ(FolderFieldText(S("  /tmp/x ")), S("/tmp/x/"));
    EXPECT_TRUE(FolderFieldText(S("  ")).isEmpty());

    for (const auto &[text, expected, valid] : std::initializer_list<std::tuple<const char *, const char *, bool>> {
             { "", "N", true }, { "J", "J", true }, { "N", "N", true }, { "j", "j", false }, { "X", "X", false } }) {
        EXPECT_EQ(company_locations::YesNoCellText(S(text), stored), valid) << text;
        EXPECT_EQ(stored, S(expected)) << text;
    }

    using namespace settings_window;
    EXPECT_EQ(PercentageText(S("2.5"), 8), S("   2.500"));
    EXPECT_EQ(PercentageText(S("0.0004"), 8), S("        "));
    for (const auto &[text, valid] : std::initializer_list<std::pair<const char *, bool>> { { "4", false },
             { "5", true }, { "20", true }, { "21", false }, { "", false }, { "1x", false } }) {
        EXPECT_EQ(IsValidOrderWindowRowCount(S(text)), valid) << text;
    }
    EXPECT_TRUE(IsValidSearchRowCount(S(" 60")));
    EXPECT_FALSE(IsValidSearchRowCount(S(" 61")));
    EXPECT_EQ(FaxDomainText(S("fax.nl")), S("@fax.nl"));
    EXPECT_EQ(FaxDomainText(S("@fax.nl")), S("@fax.nl"));
    EXPECT_EQ(FaxDomainText(S("   ")), S("   "));
    EXPECT_EQ(DayStatementDateKindText(S("B")), S("B"));
    EXPECT_EQ(DayStatementDateKindText(S("x")), S("T"));

    EXPECT_EQ(printer_jobs::CopiesText(S("-3"), 2), S(" 3"));
    EXPECT_EQ(printer_jobs::CopiesText(S("0"), 2), S(" 1"));
    EXPECT_EQ(printer_jobs::CopiesText(S("2.6"), 2), S(" 3"));
}

TEST_F(CompanyWindowsTest, TheExcelTemplateTabListsAFieldOnceAndOnlyForLayoutsThatExist)
{
    AddRecord(S("FORMLR"), { { 1, S("OVZSAMENST") }, { 2, S("VPR") } });
    AddRecord(S("FORMLR"), { { 1, S("OVZSAMENST") }, { 2, S("PRO") } });
    AddRecord(S("FORMLR"), { { 1, S("ANDERS") }, { 2, S("OPR") } });
    const std::vector<int> fields = settings_window::ExcelTemplateFields(
        [](const QString &code) { return settings_window::HasOverviewLayout(nullptr, code); });
    EXPECT_EQ(fields, (std::vector<int> { 77, 44, 38, 39, 40, 41, 82 }));
}

// ---- the company window ----

TEST_F(CompanyWindowsTest, ChecksOfTheCompanyFields)
{
    TBdrMut *worker = OpenCompany(S("001"));
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), S("Kwekerij De Roos"));
    EXPECT_EQ(worker->GetFieldDescription(82), S("Nederland"));

    // The count fetched at a time.
    EXPECT_FALSE(Accepted(worker, 16, S("1500")));
    ASSERT_FALSE(Shown().ShownOf(TShownItem::What::GlyphWindow).empty());
    const TShownItem error = Shown().ShownOf(TShownItem::What::GlyphWindow).back();
    EXPECT_EQ(error.text,
        S("Deze nummers zijn alleen aan te vragen in een veelvoud van 100, met een max van 1000 "
          "per dag."));
    EXPECT_EQ(error.kind, 3);
    EXPECT_EQ(error.seconds, 20);
    EXPECT_TRUE(Accepted(worker, 16, S("700")));

    // No sending without printing; a print switch turned off takes its send
    // switch along.
    worker->SetFieldText(119, S("N"));
    Shown().Clear();
    EXPECT_FALSE(Accepted(worker, 121, S("J")));
    EXPECT_TRUE(Shown().MessageTexts().contains(S("Verzenden zonder afdrukken is niet toegestaan.")));
    worker->SetFieldText(119, S("J"));
    EXPECT_TRUE(Accepted(worker, 121, S("J")));
    EXPECT_TRUE(Accepted(worker, 119, S("N")));
    EXPECT_EQ(worker->GetFieldText(121), S("N"));

    // The import folder cannot stay empty and gets its separator.
    const QString folder = m_dir.Root() + S("/import");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(Accepted(worker, 92, folder));
    EXPECT_EQ(worker->GetFieldText(92).trimmed(), folder + S("/"));
    EXPECT_FALSE(Accepted(worker, 92, QString()));
    EXPECT_FALSE(Accepted(worker, 92, m_dir.Root() + S("/missing")));
    EXPECT_TRUE(worker->GetFieldText(92).trimmed().isEmpty());

    // Other checks of the table.
    EXPECT_FALSE(Accepted(worker, 2, S("  ")));
    EXPECT_TRUE(Accepted(worker, 2, S("Kwekerij De Roos")));
    EXPECT_FALSE(Accepted(worker, 14, S("XXX")));
    EXPECT_TRUE(Accepted(worker, 14, S("EUR")));
    EXPECT_EQ(worker->GetFieldDescription(14), S("Euro"));
    EXPECT_FALSE(Accepted(worker, 32, S("X")));
    EXPECT_TRUE(worker->GetFieldText(32).trimmed().isEmpty());
    EXPECT_TRUE(Accepted(worker, 32, S("P")));
    EXPECT_FALSE(Accepted(worker, 8, S("geen-adres")));
    EXPECT_TRUE(Accepted(worker, 8, S("info@roos.nl")));
    EXPECT_TRUE(Accepted(worker, 41, S("35")));
    EXPECT_EQ(worker->GetFieldText(41), S("   35.00"));
    EXPECT_TRUE(Accepted(worker, 66, S("9.30")));
    EXPECT_EQ(worker->GetFieldText(66).trimmed(), S("9:30"));
    EXPECT_FALSE(Accepted(worker, 88, S("31-02-2024")));
    EXPECT_TRUE(Accepted(worker, 88, S("01-03-2024")));
    EXPECT_FALSE(worker->GetFieldDescription(88).isEmpty());
}

TEST_F(CompanyWindowsTest, ACompanyIsSavedWithItsLocationsAndTextAndFoundAgain)
{
    const QString folder = m_dir.Root() + S("/import");
    ASSERT_TRUE(QDir().mkpath(folder));
    TBdrMut *worker = OpenCompany(QString());
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(Accepted(worker, 1, S("003")));
    EXPECT_EQ(worker->GetFieldDescription(1), S("(nieuw bedrijf)"));
    EXPECT_TRUE(Accepted(worker, 2, S("Kwekerij Drie")));
    EXPECT_TRUE(Accepted(worker, 92, folder));
    worker->EmbeddedTables().RefreshKeyValues();
    auto *locations = dynamic_cast<TBdrLocTbl *>(worker->EmbeddedTable(89));
    ASSERT_NE(locations, nullptr);
    locations->SetCell(locations->FieldColumn.Get(2), 1, S("    1"));
    locations->SetCell(locations->FieldColumn.Get(3), 1, S("Kas Noord"));
    locations->SetCell(locations->FieldColumn.Get(10), 1, S("N"));
    locations->Modified = true;
    if (TMmoCtrl *memo = worker->MemoControl(91)) {
        memo->setPlainText(S("Welkom in onze webwinkel"));
    }
    Shown().AddAnswers({ kChoiceFirst });
    worker->Save();

    auto companies = OpenTable(S("BEDRF"));
    const QString key[1] = { S("003") };
    ASSERT_TRUE(companies->FindKeyFields(key, TKeyFields { 1, 1 }));
    EXPECT_EQ(companies->GetFieldPadded(2).trimmed(), S("Kwekerij Drie"));
    EXPECT_EQ(companies->GetFieldPadded(32), S("T")) << "an empty environment becomes test";
    EXPECT_EQ(companies->GetFieldPadded(92).trimmed(), folder + S("/"));
    auto sites = OpenTable(S("BEDRFLOC"));
    ASSERT_TRUE(sites->FindKeyFields(key, TKeyFields { 1, 1 }));
    EXPECT_EQ(sites->GetFieldPadded(3).trimmed(), S("Kas Noord"));

    // Opened again, the company shows its name, location and text.
    TBdrMut *again = OpenCompany(S("003"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetFieldText(2).trimmed(), S("Kwekerij Drie"));
    ASSERT_NE(again->MemoControl(91), nullptr);
    EXPECT_EQ(again->MemoControl(91)->toPlainText(), S("Welkom in onze webwinkel"));
    auto *shown = dynamic_cast<TBdrLocTbl *>(again->EmbeddedTable(89));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetCell(shown->FieldColumn.Get(3), 1).trimmed(), S("Kas Noord"));

    // A location whose code is emptied is deleted with the next save.
    shown->SetCell(shown->FieldColumn.Get(2), 1, QString());
    shown->SetCell(shown->FieldColumn.Get(3), 1, QString());
    shown->Modified = true;
    again->Model().SetModified(true);
    Shown().AddAnswers({ kChoiceFirst });
    again->Save();
    sites = OpenTable(S("BEDRFLOC"));
    EXPECT_FALSE(sites->FindKeyFields(key, TKeyFields { 1, 1 }) && sites->GetFieldPadded(1) == key[0]);
    EXPECT_EQ(Shown().UnansweredQuestions(), 0);
}

TEST_F(CompanyWindowsTest, TheLocationCellChecks)
{
    AddRecord(S("BEDRFLOC"), { { 1, S("001") }, { 2, S("    1") }, { 3, S("Kas") } });
    TBdrMut *worker = OpenCompany(S("001"));
    ASSERT_NE(worker, nullptr);
    auto *grid = dynamic_cast<TBdrLocTbl *>(worker->EmbeddedTable(89));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->CompanyNumber(), S("001"));
    auto exits = [&](int field, const QString &text) {
        const int column = grid->FieldColumn.Get(field);
        grid->SetCell(column, 1, text);
        int nextColumn = 0, nextRow = 0;
        return grid->CellExit(column, 1, 1, nextColumn, nextRow);
    };
    EXPECT_FALSE(exits(9, S("j")));
    EXPECT_TRUE(exits(9, QString()));
    EXPECT_EQ(grid->GetCell(grid->FieldColumn.Get(9), 1), S("N"));
    Shown().Clear();
    EXPECT_TRUE(exits(9, S("J")));
    EXPECT_TRUE(Shown().MessageTexts().contains(S("Bedrijfslocatie is opgegeven als zijnde extern.")));
    EXPECT_TRUE(exits(10, S("J")));
    EXPECT_TRUE(Shown().MessageTexts().contains(
        S("Kijk dus uit voordat u besluit om van een bedrijfslocatie een productielocatie te maken.")));
    EXPECT_TRUE(exits(11, S("P1")));
    EXPECT_FALSE(exits(12, S("P9")));
    EXPECT_TRUE(exits(20, QString()));
    // The last column goes on to the first of the next row.
    const int last = grid->FieldColumn.Get(19);
    grid->SetCell(last, 1, QString());
    int nextColumn = -1, nextRow = -1;
    EXPECT_TRUE(grid->CellExit(last, 1, 1, nextColumn, nextRow));
    EXPECT_EQ(nextColumn, 0);
    EXPECT_EQ(nextRow, 2);

    EXPECT_EQ(company_locations::TemplateOrderMark(S("001")), S("J001"));
    EXPECT_TRUE(company_locations::IsPrinterCodeOrEmpty(nullptr, S("  ")));
    EXPECT_FALSE(company_locations::IsPrinterCodeOrEmpty(nullptr, S("P12345678")));
}

TEST_F(CompanyWindowsTest, OnlyCompanyOneFetchesDeliveryNoteNumbers)
{
    TBdrMut *worker = OpenCompany(S("002"));
    ASSERT_NE(worker, nullptr);
    Shown().Clear();
    EXPECT_FALSE(worker->FetchDeliveryNoteNumbersByHand(S("FH    ")));
    const auto shown = Shown().ShownOf(TShownItem::What::GlyphWindow);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front().text,
        S("Briefnummers kunnen alleen bij bedrijf 1 worden opgehaald. Andere bedrijven gebruiken "
          "dezelfde reeks"));
    EXPECT_EQ(shown.front().kind, 1);
    EXPECT_EQ(shown.front().seconds, 20);
    EXPECT_TRUE(worker->Model().Modified() == false);
}

TEST_F(CompanyWindowsTest, ACompanyStillNamedElsewhereIsNotDeleted)
{
    AddRecord(S("BDRMEMO"), { { 1, S("002") } });
    {
        auto settings = OpenTable(S("INSTEL"));
        settings->SetIndexNr(0);
        settings->First();
        settings->SetFieldAndPost(27, S("002"));
    }
    TBdrMut *worker = OpenCompany(S("002"));
    ASSERT_NE(worker, nullptr);
    Shown().Clear();
    EXPECT_FALSE(worker->MayDelete());
    const QString shown = Shown().MessageTexts().join(S("|")) + m_tableMessages.join(S("|"));
    EXPECT_TRUE(shown.contains(S("Er zijn nog "))) << shown.toStdString();
    EXPECT_EQ(StoredField(S("BEDRF"), 2, 1), S("002"));
    auto texts = OpenTable(S("BDRMEMO"));
    const QString key[1] = { S("002") };
    EXPECT_TRUE(texts->FindKeyFields(key, TKeyFields { 1, 1 }));

    // Without the reference the company goes, with its text and locations.
    {
        auto settings = OpenTable(S("INSTEL"));
        settings->SetIndexNr(0);
        settings->First();
        settings->SetFieldAndPost(27, S("001"));
    }
    AddRecord(S("BEDRFLOC"), { { 1, S("002") }, { 2, S("    1") }, { 3, S("Kas") } });
    EXPECT_TRUE(worker->MayDelete());
    const QString keys[1] = { S("002") };
    EXPECT_TRUE(worker->DeleteRecordWithKey(keys));
    auto companies = OpenTable(S("BEDRF"));
    EXPECT_FALSE(companies->FindKeyFields(keys, TKeyFields { 1, 1 }) && companies->GetFieldPadded(1) == keys[0]);
    auto sites = OpenTable(S("BEDRFLOC"));
    EXPECT_FALSE(sites->FindKeyFields(keys, TKeyFields { 1, 1 }) && sites->GetFieldPadded(1) == keys[0]);
}

// ---- the system settings window ----

TEST_F(CompanyWindowsTest, ChecksOfTheSettingsFields)
{
    // The mandatory settings before the fields checked here.
    {
        auto settings = OpenTable(S("INSTEL"));
        settings->SetIndexNr(0);
        settings->First();
        for (int field : { 8, 9, 10, 15, 16 }) {
            settings->SetFieldAndPost(field, S("x"));
        }
    }
    TInstMut *worker = Open<TInstMut>(TableIdINSTEL, 0, {}, 1);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->OpenMode(), 1) << "the window edits its one record";
    EXPECT_EQ(worker->GetFieldDescription(1), S("%"));

    EXPECT_TRUE(Accepted(worker, 19, QString()));
    EXPECT_EQ(worker->GetFieldText(19), S("WFX"));
    EXPECT_TRUE(Accepted(worker, 20, QString()));
    EXPECT_EQ(worker->GetFieldText(20), S("L  "));
    AddRecord(S("KEUZE"), { { 1, S("FAXMETHD") }, { 2, S("QPF") }, { 3, S("QP-Fax") } });
    EXPECT_TRUE(Accepted(worker, 19, S("QPF")));
    EXPECT_EQ(worker->GetFieldDescription(19), S("QP-Fax"));
    EXPECT_FALSE(Accepted(worker, 19, S("XYZ")));

    for (const auto &[text, valid] : std::initializer_list<std::pair<const char *, bool>> { { "4", false },
             { "21", false }, { "5", true }, { "20", true } }) {
        EXPECT_EQ(Accepted(worker, 53, S(text)), valid) << text;
    }

    Shown().Clear();
    EXPECT_FALSE(Accepted(worker, 119, S("61")));
    EXPECT_TRUE(LoggedMessages().join(S("|")).contains(S("U mag maximaal 60 regels tonen in het zoekvenster.")))
        << LoggedMessages().join(S("|")).toStdString();
    EXPECT_TRUE(Accepted(worker, 119, S("60")));

    EXPECT_TRUE(Accepted(worker, 80, S("fax.example.nl")));
    EXPECT_EQ(worker->GetFieldText(80).trimmed(), S("@fax.example.nl"));
    EXPECT_FALSE(Accepted(worker, 48, S(" ")));
    EXPECT_TRUE(Accepted(worker, 48, S("D")));
    EXPECT_FALSE(Accepted(worker, 118, S("X")));
    // The fixed packaging code is found as FUST holds it, right-aligned.
    AddRecord(S("FUST"), { { 1, S(" 575") }, { 2, S("Emmer") } });
    EXPECT_TRUE(Accepted(worker, 28, S("575")));
    EXPECT_EQ(worker->GetFieldText(28).left(4), S(" 575"));
    EXPECT_EQ(worker->GetFieldDescription(28).trimmed(), S("Emmer"));
    EXPECT_FALSE(Accepted(worker, 28, S("576")));
    EXPECT_TRUE(Accepted(worker, 135, QString()));
    EXPECT_EQ(worker->GetFieldText(135), S("132"));
    const QString folder = m_dir.Root() + S("/ibs");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(Accepted(worker, 50, folder));
    EXPECT_EQ(worker->GetFieldText(50).trimmed(), folder + S("/"));
    EXPECT_FALSE(Accepted(worker, 77, m_dir.Root() + S("/geen.xls")));

    // The rent-free shelves count for the running program at once.
    RentFreeShelvesPerCart[0] = 3;
    EXPECT_TRUE(Accepted(worker, 54, S(" 7")));
    EXPECT_EQ(RentFreeShelvesPerCart[0], 7);
    EXPECT_FALSE(Accepted(worker, 54, S("x")));
}

TEST_F(CompanyWindowsTest, SavingTheSettingsAppliesTheRowCountsAndRunsTheFolderUpdateOnlyForAChangedKey)
{
    AddRecord(S("KEUZE"), { { 1, S("DBF_DIRS") }, { 2, S("A") }, { 3, S("A=") + DataDirectory } });
    {
        auto settings = OpenTable(S("INSTEL"));
        settings->SetIndexNr(0);
        settings->First();
        for (const auto &[field, text] : std::initializer_list<std::pair<int, const char *>> { { 8, "a" },
                 { 9, "b" }, { 10, "c" }, { 15, "d" }, { 16, "e" }, { 19, "WFX" }, { 85, "A" }, { 86, "A" } }) {
            settings->SetFieldAndPost(field, S(text));
        }
    }
    TInstMut *worker = Open<TInstMut>(TableIdINSTEL, 0, {}, 1);
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(worker->WriteRecord());
    EXPECT_EQ(worker->FolderUpdateRuns(), 0);
    EXPECT_EQ(StoredField(S("INSTEL"), 1, 120), S(" 15")) << "a blank row count is stored as the default";

    worker->RefreshDirectoryChoices();
    worker->SetFieldText(86, S("A"));
    worker->SetFieldText(85, S("A"));
    worker->SetFieldText(86, S("B"));
    EXPECT_FALSE(worker->FieldExit(86, 1) == worker->Model().PositionOf(86) + 1)
        << "a key that the settings file does not give is refused";
    worker->SetFieldText(86, S("A"));
    worker->SetFieldText(85, S(" "));
    EXPECT_TRUE(worker->WriteRecord());
    EXPECT_EQ(worker->FolderUpdateRuns(), 1);
    EXPECT_EQ(StoredField(S("INSTEL"), 1, 85), S(" "));
    EXPECT_TRUE(worker->WriteRecord());
    EXPECT_EQ(worker->FolderUpdateRuns(), 1);
}

TEST_F(CompanyWindowsTest, TheDirectoryChoicesComeFromTheSettingsFile)
{
    auto choices = OpenTable(S("KEUZE"));
    AddRecord(S("KEUZE"), { { 1, S("DBF_DIRS") }, { 2, S("Z") }, { 3, S("oud") } });
    AddRecord(S("KEUZE"), { { 1, S("FAXMETHD") }, { 2, S("WFX") }, { 3, S("WinFax") } });
    TStrList lines;
    lines.Add(S("A=/data/"));
    lines.Add(S("P=/home/jan/printers/"));
    settings_window::RefreshDirectoryChoices(*choices, lines, S("/data/"));
    QStringList stored;
    choices->SetIndexNr(1);
    for (choices->First(); !choices->Eof(); choices->Next()) {
        if (!choices->GetFieldPadded(1).trimmed().isEmpty()) {
            stored.append(choices->GetFieldPadded(1).trimmed() + S(":") + choices->GetFieldPadded(2).trimmed() + S(":")
                          + choices->GetFieldPadded(3).trimmed());
        }
    }
    EXPECT_EQ(stored, (QStringList { S("DBF_DIRS:A:A=/data/"), S("DBF_DIRS:P:P=/home/jan/printers/"),
                          S("FAXMETHD:WFX:WinFax") }));
    settings_window::RefreshDirectoryChoices(*choices, TStrList(), S("/data/"));
    choices->SetIndexNr(1);
    int directories = 0;
    for (choices->First(); !choices->Eof(); choices->Next()) {
        if (choices->GetFieldPadded(1).trimmed() == S("DBF_DIRS")) {
            ++directories;
            EXPECT_EQ(choices->GetFieldPadded(3).trimmed(), S("/data/"));
        }
    }
    EXPECT_EQ(directories, 1);
}

// ---- the printers-per-job window ----

TEST_F(CompanyWindowsTest, PrintJobsWithTheSameCaptionKeepFieldOrder)
{
    ASSERT_TRUE(SeekDictionary(S("DEFDRUK"), S("F003")));
    TheDictionaryTable->SetFieldAndPost(kDbfsKolomSchr, S("Lay-outs 1 en DBF"));
    TIntList numbers;
    const int count = printer_jobs::LoadPrinterJobNumbers(TableIdDEFDRUK, numbers);
    EXPECT_EQ(count, 24);
    EXPECT_EQ(numbers.Get(0), 0);
    EXPECT_EQ(numbers.Get(1), 1);
    EXPECT_EQ(numbers.Get(2), 3);
    EXPECT_EQ(numbers.Get(3), 10) << "captions sort as texts";
}

TEST_F(CompanyWindowsTest, TheCopiesViewOfAnEmptyTableWritesAnEmptyFirstRecord)
{
    RemoveAllRecords(S("DEFDRUK"));
    TDfprMut *worker = Open<TDfprMut>(TableIdDEFDRUK, 1, {}, 4);
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(worker->CopiesView());
    EXPECT_EQ(worker->ShownFields().front(), 4);
    EXPECT_TRUE(Accepted(worker, 4, S("-3")));
    EXPECT_EQ(worker->GetFieldText(4), S(" 3"));
    EXPECT_TRUE(Accepted(worker, 5, S("0")));
    EXPECT_EQ(worker->GetFieldText(5), S(" 1"));
    ASSERT_TRUE(worker->WriteRecord());
    EXPECT_TRUE(StoredField(S("DEFDRUK"), 1, 4).trimmed().isEmpty());
    EXPECT_EQ(StoredField(S("DEFDRUK"), 2, 4).trimmed(), S("3"));
    EXPECT_EQ(StoredField(S("DEFDRUK"), 2, 5).trimmed(), S("1"));
}

TEST_F(CompanyWindowsTest, ThePrinterViewAcceptsOnlyDefinedPrinters)
{
    RemoveAllRecords(S("DEFDRUK"));
    TDfprMutSpKw *worker = Open<TDfprMutSpKw>(TableIdDEFDRUK, 0, {}, 1);
    ASSERT_NE(worker, nullptr);
    EXPECT_FALSE(worker->CopiesView());
    EXPECT_EQ(worker->ShownFields().size(), 24u);
    EXPECT_FALSE(Accepted(worker, 1, S("P9")));
    EXPECT_FALSE(Accepted(worker, 1, QString()));
    EXPECT_TRUE(Accepted(worker, 1, S("P1")));
    EXPECT_EQ(worker->GetFieldDescription(1), S("Kantoorprinter"));
    ASSERT_TRUE(worker->WriteRecord());
    EXPECT_EQ(StoredField(S("DEFDRUK"), 1, 1).trimmed(), S("P1"));
    EXPECT_EQ(StoredField(S("DEFDRUK"), 2, 1), S("<no record>"));
    // Saved again, record 1 is overwritten, not added.
    EXPECT_TRUE(Accepted(worker, 2, S("P1")));
    ASSERT_TRUE(worker->WriteRecord());
    EXPECT_EQ(StoredField(S("DEFDRUK"), 1, 2).trimmed(), S("P1"));
    EXPECT_EQ(StoredField(S("DEFDRUK"), 2, 1), S("<no record>"));
}

// ---- the order-form help window ----

TEST_F(CompanyWindowsTest, TheOrderFormMarks)
{
    const order_form::TOrderFormMark quality = order_form::OrderFormMark(false, 136);
    EXPECT_EQ(quality.label, S("Informatie niet specifiek voor deze veiling "));
    EXPECT_TRUE(quality.places.empty());
    const order_form::TOrderFormMark sorting = order_form::OrderFormMark(true, 175);
    EXPECT_EQ(sorting.label, S("Sorteerkenmerken"));
    ASSERT_EQ(sorting.places.size(), 2u);
    EXPECT_EQ(sorting.places[1], QRect(QPoint(264, 336), QPoint(347, 354)));
    EXPECT_EQ(order_form::OrderFormMark(false, 7).label, S("Karren Ruilen"));
    EXPECT_EQ(order_form::OrderFormMark(true, 7).label, S("Admnr / Naam afrekenen DC's"));
    EXPECT_TRUE(order_form::OrderFormMark(true, 207).places.empty());
}

TEST_F(CompanyWindowsTest, TheHelpWindowNamesAMissingPictureAndBlinksAFoundOne)
{
    {
        TOrdHlpVen missing(&m_main, true, 4);
        EXPECT_TRUE(missing.Label1->text().startsWith(S("Bestand '")));
        EXPECT_TRUE(missing.Label1->text().contains(S("VBA.bmp")));
        EXPECT_TRUE(missing.Label1->text().endsWith(S("' t.b.v. extra informatie niet gevonden")));
        EXPECT_EQ(missing.Timer(), nullptr);
    }
    QImage form(464, 430, QImage::Format_RGB32);
    form.fill(Qt::lightGray);
    ASSERT_TRUE(form.save(QDir(DataDirectory).absoluteFilePath(S("FloraHolland.bmp")), "BMP"));
    {
        TOrdHlpVen nothing(&m_main, false, 136);
        EXPECT_EQ(nothing.Label1->text(), S("Informatie niet specifiek voor deze veiling "));
        EXPECT_TRUE(nothing.Marks().empty());
    }
    TOrdHlpVen help(&m_main, false, 8);
    help.show();
    EXPECT_EQ(help.Label1->text(), S("Kopernummer"));
    ASSERT_NE(help.Timer(), nullptr);
    EXPECT_EQ(help.Timer()->interval(), 250);
    EXPECT_TRUE(help.Timer()->isActive());
    const QPoint inside(200, 180); // within 172,168 - 291,191
    help.TmrTik();
    EXPECT_EQ(help.ImageFH->grab().toImage().pixelColor(inside), QColor(Qt::red));
    help.TmrTik();
    EXPECT_EQ(help.ImageFH->grab().toImage().pixelColor(inside), QColor(Qt::white));
    EXPECT_EQ(help.ImageFH->grab().toImage().pixelColor(QPoint(172, 180)), QColor(Qt::green));
    EXPECT_EQ(help.ImageFH->grab().toImage().pixelColor(QPoint(291, 180)), QColor(Qt::green));
    EXPECT_EQ(help.ImageFH->grab().toImage().pixelColor(QPoint(100, 100)), QColor(Qt::lightGray));
    QTimer::singleShot(0, &help, [&help] { help.Button1Click(); });
    EXPECT_EQ(help.exec(), TOrdHlpVen::kModalAbort);
}

TEST_F(CompanyWindowsTest, ChoicesInADialogFillTheFieldAndMarkTheRecordChanged)
{
    const QString folder = m_dir.Root() + S("/export");
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList asked;
    SetFileChoiceAnswerer([&](const QString &kind, const QString &title, const QString &, const QString &) {
        asked.append(kind + S(":") + title);
        return kind == S("folder") ? folder : m_dir.Root() + S("/export/ibs.txt");
    });
    TBdrMut *company = OpenCompany(S("001"));
    ASSERT_NE(company, nullptr);
    EXPECT_FALSE(company->Model().Modified());
    EXPECT_FALSE(company->FieldSearch(67, 2));
    EXPECT_EQ(company->GetFieldText(67).trimmed(), folder + S("/"));
    EXPECT_TRUE(company->Model().Modified());

    TInstMut *settings = Open<TInstMut>(TableIdINSTEL, 0, {}, 1);
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->FieldSearch(51, 2));
    EXPECT_EQ(settings->GetFieldText(51).trimmed(), S("ibs.txt")) << "the file's name without its folder";
    EXPECT_EQ(asked, (QStringList { S("folder:Kies Directory"), S("file:Exportbestand IBS") }));
}

// ---- binding and pictures ----

TEST_F(CompanyWindowsTest, TheClassesAreBound)
{
    ClearEditClassBindings();
    BindCompanyWindowClasses();
    for (const char *name : { "TBdrMut", "TInstMut", "TDfprMut", "TDfprMutSpKw" }) {
        EXPECT_TRUE(bool(EditClassNamed(S(name)))) << name;
    }
    TAlgChldVen *window = OpenEditClassWindow(&m_main, &m_main, TableIdBEDRF, 0, 0, { S("001") }, 1, {});
    ASSERT_NE(window, nullptr);
    EXPECT_NE(dynamic_cast<TBdrMut *>(window->Werker), nullptr);
    ClearEditClassBindings();
}

// In a main window narrower than the company window wants, the tab control
// stays inside the window: its arrows are in view and lead to every tab.
TEST_F(CompanyWindowsTest, EveryTabOfTheCompanyWindowCanBeReached)
{
    m_main.resize(1000, 760);
    QApplication::processEvents();
    TBdrMut *company = OpenCompany(S("001"));
    ASSERT_NE(company, nullptr);
    QApplication::processEvents();
    TTabBladen *tabs = company->Tabs();
    ASSERT_NE(tabs, nullptr);
    ASSERT_GT(tabs->count(), 1);
    QWidget *window = company->Venster.data();
    const auto inWindow = [window](QWidget *widget) {
        return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    };
    EXPECT_LE(inWindow(tabs).right(), window->width()) << "the tab control reaches beyond the window";
    QTabBar *bar = tabs->tabBar();
    if (bar->sizeHint().width() > bar->width()) {
        int arrows = 0;
        for (QToolButton *arrow : bar->findChildren<QToolButton *>()) {
            if (arrow->isVisible()) {
                ++arrows;
                EXPECT_TRUE(window->rect().contains(inWindow(arrow))) << "an arrow of the tab bar is cut";
            }
        }
        EXPECT_EQ(arrows, 2) << "the tabs do not fit and there are no arrows to them";
    }
    tabs->setCurrentIndex(tabs->count() - 1);
    QApplication::processEvents();
    const QRect last(bar->mapTo(window, bar->tabRect(tabs->count() - 1).topLeft()),
                     bar->tabRect(tabs->count() - 1).size());
    EXPECT_TRUE(window->rect().contains(last)) << "the last tab is not shown whole";
}

TEST_F(CompanyWindowsTest, PicturesOfTheCompanyAndSettingsWindows)
{
    TBdrMut *company = OpenCompany(S("001"));
    ASSERT_NE(company, nullptr);
    QApplication::processEvents();
    SavePicture(company->Venster.data(), S("company_window.png"));
    EXPECT_GT(company->Venster->width(), 300);
    // The auction fields stand in a second column beside field 23.
    ASSERT_NE(company->ValueLabel(53), nullptr);
    EXPECT_EQ(company->ValueLabel(53)->y(), company->ValueLabel(23)->y());
    EXPECT_GT(company->ValueLabel(53)->x(), company->ValueLabel(23)->x() + company->ValueLabel(23)->width());
    EXPECT_EQ(company->ValueLabel(96)->y(), company->ValueLabel(85)->y());
    EXPECT_EQ(company->ValueLabel(99)->x(), company->ValueLabel(85)->x() + 200);

    TInstMut *settings = Open<TInstMut>(TableIdINSTEL, 0, {}, 1);
    ASSERT_NE(settings, nullptr);
    QApplication::processEvents();
    SavePicture(settings->Venster.data(), S("settings_window.png"));
    EXPECT_GT(settings->Venster->width(), 300);
}

} // namespace
