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

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

// Exercises the company and settings windows, the two views of printers per job and the order-form
// help, and calls the rule functions behind them directly. SetUp lays down two companies with the
// country, currency and printer that their checks look up; a test adds what else it needs. Workers
// come from Open or OpenCompany and are fed through Accepted, and what they save is read back from
// the tables. Messages and queued answers run through Shown(), which is cleared where a check must
// see only the messages of the next step.
class CompanyWindowsTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        // Adding records where the base setup failed would only bury the first error under later
        // ones.
        if (HasFatalFailure()) {
            return;
        }
        AddRecord(u"LAND"_s, { { 1, u"  1"_s }, { 3, u"NL"_s }, { 4, u"Nederland"_s } });
        AddRecord(u"VALUTA"_s, { { 1, u"EUR"_s }, { 2, u"Euro"_s } });
        // Company 001 starts with print switch 119 and its send switch 121 both off. Company 002
        // leaves them blank.
        AddRecord(u"BEDRF"_s, { { 1, u"001"_s }, { 2, u"Kwekerij De Roos"_s }, { 14, u"EUR"_s }, { 82, u"  1"_s },
                                  { 119, u"N"_s }, { 121, u"N"_s } });
        AddRecord(u"BEDRF"_s, { { 1, u"002"_s }, { 2, u"Kwekerij Twee"_s }, { 14, u"EUR"_s }, { 82, u"  1"_s } });
        AddRecord(u"DRKGEG"_s, { { 1, u"P1"_s }, { 2, u"Kantoorprinter"_s } });
        m_main.resize(1200, 900);
        m_main.show();
    }
    void TearDown() override
    {
        // A test may have installed a lambda that refers to its own local variables, which are
        // gone by now. It is dropped before closing the windows could lead to another call.
        SetFileChoiceAnswerer({});
        m_main.closeAllSubWindows();
        // Deletions postponed by closing are carried out here, so that workers let go of their
        // tables before the base class is torn down.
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
        // An empty number opens the window in mode 0 to type a company in; a given number opens
        // that record in mode 1.
        return Open<TBdrMut>(TableIdBEDRF, number.isEmpty() ? 0 : 1, QStringList { number }, 3);
    }
    template <class W>
    bool Accepted(W *worker, int field, const QString &text)
    {
        worker->SetFieldText(field, text);
        // Only a step to the very next position counts, so this is false both when the field holds
        // the cursor and when it sends it elsewhere.
        return worker->FieldExit(field, 1) == worker->Model().PositionOf(field) + 1;
    }
    void SavePicture(QWidget *window, const QString &name)
    {
        // With the variable unset the name of the folder is empty and nothing is written, so the
        // picture test runs as an ordinary one.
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
    // Blank or a whole multiple of 100 from 100 up to 1000 passes: 150 is no multiple, 1500 is too
    // high and 0 too low. "7e2" would be 700 when read as a floating-point number, but is refused.
    for (const auto &[text, valid] : std::initializer_list<std::pair<const char *, bool>> { { "", true },
             { "700", true }, { "100", true }, { "1000", true }, { "1500", false }, { "150", false }, { "0", false },
             { "abc", false }, { "7e2", false } }) {
        EXPECT_EQ(IsValidNumberFetchCount(QString::fromUtf8(text)), valid) << text;
    }
    QString stored;
    // The last argument receives the text to store, right-aligned with two decimals: 12.5 in a
    // width of 8 gives three spaces and "12.50". Zero and negative amounts are refused.
    EXPECT_TRUE(PositiveAmountText(u"12.5"_s, 8, stored));
    EXPECT_EQ(stored, u"   12.50"_s);
    EXPECT_FALSE(PositiveAmountText(u"0"_s, 8, stored));
    EXPECT_FALSE(PositiveAmountText(u"-3"_s, 8, stored));
    // These two values lie on either side of the limit; where exactly it falls is not pinned here.
    EXPECT_TRUE(IsValidField65(u"998"_s));
    EXPECT_FALSE(IsValidField65(u"999999"_s));
    // A send switch has the number of its print switch plus two: 119 goes with 121, 124 with 126.
    // Asked for the partner of 121, itself a send switch, the function gives 0 for none.
    EXPECT_EQ(SendSwitchOf(119), 121);
    EXPECT_EQ(SendSwitchOf(124), 126);
    EXPECT_EQ(SendSwitchOf(121), 0);
    EXPECT_EQ(PrintSwitchOf(125), 123);
    // Outer spaces go and a separator is added. A blank text stays empty instead of becoming "/",
    // which would name the root folder.
    EXPECT_EQ(FolderFieldText(u"  /tmp/x "_s), u"/tmp/x/"_s);
    EXPECT_TRUE(FolderFieldText(u"  "_s).isEmpty());

    // Blank turns into "N". Lower case is not converted but refused, and the refused text is still
    // handed back in stored.
    for (const auto &[text, expected, valid] : std::initializer_list<std::tuple<const char *, const char *, bool>> {
             { "", "N", true }, { "J", "J", true }, { "N", "N", true }, { "j", "j", false }, { "X", "X", false } }) {
        EXPECT_EQ(company_locations::YesNoCellText(QString::fromUtf8(text), stored), valid) << text;
        EXPECT_EQ(stored, QString::fromUtf8(expected)) << text;
    }

    using namespace settings_window;
    // Percentages get three decimals. 0.0004 would round to 0.000 and is given as eight blanks
    // instead of a written zero.
    EXPECT_EQ(PercentageText(u"2.5"_s, 8), u"   2.500"_s);
    EXPECT_EQ(PercentageText(u"0.0004"_s, 8), u"        "_s);
    // Both ends, 5 and 20, are allowed. Blank is refused here, unlike in the fetch count above.
    for (const auto &[text, valid] : std::initializer_list<std::pair<const char *, bool>> { { "4", false },
             { "5", true }, { "20", true }, { "21", false }, { "", false }, { "1x", false } }) {
        EXPECT_EQ(IsValidOrderWindowRowCount(QString::fromUtf8(text)), valid) << text;
    }
    EXPECT_TRUE(IsValidSearchRowCount(u" 60"_s));
    EXPECT_FALSE(IsValidSearchRowCount(u" 61"_s));
    // The @ is added only where it is missing, so applying the rule twice does no harm, and a
    // blank field stays blank.
    EXPECT_EQ(FaxDomainText(u"fax.nl"_s), u"@fax.nl"_s);
    EXPECT_EQ(FaxDomainText(u"@fax.nl"_s), u"@fax.nl"_s);
    EXPECT_EQ(FaxDomainText(u"   "_s), u"   "_s);
    // An unknown kind falls back to "T" instead of being refused.
    EXPECT_EQ(DayStatementDateKindText(u"B"_s), u"B"_s);
    EXPECT_EQ(DayStatementDateKindText(u"x"_s), u"T"_s);

    // The sign is dropped, fractions are rounded and the least is one copy: -3 gives 3, 2.6 gives
    // 3 and 0 gives 1, right-aligned in two characters.
    EXPECT_EQ(printer_jobs::CopiesText(u"-3"_s, 2), u" 3"_s);
    EXPECT_EQ(printer_jobs::CopiesText(u"0"_s, 2), u" 1"_s);
    EXPECT_EQ(printer_jobs::CopiesText(u"2.6"_s, 2), u" 3"_s);
}

// A template field belongs in the list only when FORMLR has a layout for it, and layouts that
// share a field must not list it twice.
TEST_F(CompanyWindowsTest, TheExcelTemplateTabListsAFieldOnceAndOnlyForLayoutsThatExist)
{
    AddRecord(u"FORMLR"_s, { { 1, u"OVZSAMENST"_s }, { 2, u"VPR"_s } });
    AddRecord(u"FORMLR"_s, { { 1, u"OVZSAMENST"_s }, { 2, u"PRO"_s } });
    // Has a code but stands under another name than OVZSAMENST, so it must not add a field.
    AddRecord(u"FORMLR"_s, { { 1, u"ANDERS"_s }, { 2, u"OPR"_s } });
    const std::vector<int> fields = settings_window::ExcelTemplateFields(
        [](const QString &code) { return settings_window::HasOverviewLayout(nullptr, code); });
    // The vectors are compared whole, so the order of the fields is pinned along with their
    // number.
    EXPECT_EQ(fields, (std::vector<int> { 77, 44, 38, 39, 40, 41, 82 }));
}

// ---- the company window ----

TEST_F(CompanyWindowsTest, ChecksOfTheCompanyFields)
{
    TBdrMut *worker = OpenCompany(u"001"_s);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), u"Kwekerij De Roos"_s);
    EXPECT_EQ(worker->GetFieldDescription(82), u"Nederland"_s);

    // The count fetched at a time.
    EXPECT_FALSE(Accepted(worker, 16, u"1500"_s));
    // Asserted because back() on an empty list is undefined.
    ASSERT_FALSE(Shown().ShownOf(TShownItem::What::GlyphWindow).empty());
    const TShownItem error = Shown().ShownOf(TShownItem::What::GlyphWindow).back();
    EXPECT_EQ(error.text,
        u"Deze nummers zijn alleen aan te vragen in een veelvoud van 100, met een max van 1000 "
          "per dag."_s);
    EXPECT_EQ(error.kind, 3);
    EXPECT_EQ(error.seconds, 20);
    EXPECT_TRUE(Accepted(worker, 16, u"700"_s));

    // No sending without printing; a print switch turned off takes its send
    // switch along.
    worker->SetFieldText(119, u"N"_s);
    // Cleared so that the message found below must come from this refusal.
    Shown().Clear();
    EXPECT_FALSE(Accepted(worker, 121, u"J"_s));
    EXPECT_TRUE(Shown().MessageTexts().contains(u"Verzenden zonder afdrukken is niet toegestaan."_s));
    worker->SetFieldText(119, u"J"_s);
    EXPECT_TRUE(Accepted(worker, 121, u"J"_s));
    // Turning printing off also turns sending from "J" to "N". That keeps a record from sending
    // without printing, whichever of the two fields is changed.
    EXPECT_TRUE(Accepted(worker, 119, u"N"_s));
    EXPECT_EQ(worker->GetFieldText(121), u"N"_s);

    // The import folder cannot stay empty and gets its separator.
    const QString folder = m_dir.Root() + u"/import"_s;
    // The folder has to exist, as a path that is not there is refused further on.
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(Accepted(worker, 92, folder));
    EXPECT_EQ(worker->GetFieldText(92).trimmed(), folder + u"/"_s);
    EXPECT_FALSE(Accepted(worker, 92, QString()));
    EXPECT_FALSE(Accepted(worker, 92, m_dir.Root() + u"/missing"_s));
    // A refused path is not left standing in the field.
    EXPECT_TRUE(worker->GetFieldText(92).trimmed().isEmpty());

    // Other checks of the table.
    EXPECT_FALSE(Accepted(worker, 2, u"  "_s));
    EXPECT_TRUE(Accepted(worker, 2, u"Kwekerij De Roos"_s));
    EXPECT_FALSE(Accepted(worker, 14, u"XXX"_s));
    EXPECT_TRUE(Accepted(worker, 14, u"EUR"_s));
    EXPECT_EQ(worker->GetFieldDescription(14), u"Euro"_s);
    EXPECT_FALSE(Accepted(worker, 32, u"X"_s));
    // The refused letter is wiped. A blank environment left like this is stored as "T" on save, as
    // the test that adds a company shows.
    EXPECT_TRUE(worker->GetFieldText(32).trimmed().isEmpty());
    EXPECT_TRUE(Accepted(worker, 32, u"P"_s));
    EXPECT_FALSE(Accepted(worker, 8, u"geen-adres"_s));
    EXPECT_TRUE(Accepted(worker, 8, u"info@roos.nl"_s));
    EXPECT_TRUE(Accepted(worker, 41, u"35"_s));
    // Leaving the field rewrites the amount with two decimals in a width of eight.
    EXPECT_EQ(worker->GetFieldText(41), u"   35.00"_s);
    EXPECT_TRUE(Accepted(worker, 66, u"9.30"_s));
    // A time typed with a dot is taken and rewritten with a colon.
    EXPECT_EQ(worker->GetFieldText(66).trimmed(), u"9:30"_s);
    // A date that does not exist is refused although its form is right; a real one also gets a
    // description.
    EXPECT_FALSE(Accepted(worker, 88, u"31-02-2024"_s));
    EXPECT_TRUE(Accepted(worker, 88, u"01-03-2024"_s));
    EXPECT_FALSE(worker->GetFieldDescription(88).isEmpty());
}

// The company record keeps a folder in 80 characters: a longer one would be
// stored cut and name a folder that is not there, so the window refuses it
// and says why; one of exactly 80 (separator included) is taken.
TEST_F(CompanyWindowsTest, AFolderLongerThanTheCompanyRecordHoldsIsRefused)
{
    TBdrMut *worker = OpenCompany(u"001"_s);
    ASSERT_NE(worker, nullptr);
    const QString root = m_dir.Root() + u"/"_s;
    // Guards the sums below. The root must leave room for a folder name, or the number of letters
    // to fill in could turn out zero or negative.
    ASSERT_LT(root.size(), 70) << qPrintable(root);
    // Stored with its trailing separator: 80 and 81 characters.
    const QString fits = root + QString(80 - root.size() - 1, u'a');
    const QString tooLong = root + QString(81 - root.size() - 1, u'b');
    ASSERT_TRUE(QDir().mkpath(fits));
    // The long folder really exists, so the refusal can only be about its length.
    ASSERT_TRUE(QDir().mkpath(tooLong));
    const QString refusal = u"De map "_s + tooLong + u"/ is langer dan 80 tekens en past niet in het bedrijfsrecord; "_s
                            u"kies een kortere map."_s;
    // The four folder fields follow the same limit. The trace names the field when a check fails,
    // and the messages are cleared each round so that one field cannot pass on the message of
    // another.
    for (const int field : {17, 22, 67, 92}) {
        SCOPED_TRACE(field);
        Shown().Clear();
        EXPECT_FALSE(Accepted(worker, field, tooLong));
        EXPECT_TRUE(Shown().MessageTexts().contains(refusal)) << qPrintable(Shown().MessageTexts().join(u" | "_s));
        EXPECT_TRUE(Accepted(worker, field, fits));
        EXPECT_EQ(worker->GetFieldText(field).trimmed(), fits + u"/"_s);
    }
}

// Goes full circle with a new company: typed, saved with a location and a web text, opened again,
// and then stripped of its location.
TEST_F(CompanyWindowsTest, ACompanyIsSavedWithItsLocationsAndTextAndFoundAgain)
{
    const QString folder = m_dir.Root() + u"/import"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    TBdrMut *worker = OpenCompany(QString());
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(Accepted(worker, 1, u"003"_s));
    EXPECT_EQ(worker->GetFieldDescription(1), u"(nieuw bedrijf)"_s);
    EXPECT_TRUE(Accepted(worker, 2, u"Kwekerij Drie"_s));
    EXPECT_TRUE(Accepted(worker, 92, folder));
    // The number was typed after the window opened. The embedded tables pick up their key again
    // here, so that the location is stored under 003.
    worker->EmbeddedTables().RefreshKeyValues();
    auto *locations = dynamic_cast<TBdrLocTbl *>(worker->EmbeddedTable(89));
    ASSERT_NE(locations, nullptr);
    // FieldColumn translates a field number into its grid column, so the test does not depend on
    // the order of the columns.
    locations->SetCell(locations->FieldColumn.Get(2), 1, u"    1"_s);
    locations->SetCell(locations->FieldColumn.Get(3), 1, u"Kas Noord"_s);
    locations->SetCell(locations->FieldColumn.Get(10), 1, u"N"_s);
    locations->Modified = true;
    // A missing memo does not stop the test here. It shows up once the company is opened again,
    // where the control is asserted and its text compared.
    if (TMmoCtrl *memo = worker->MemoControl(91)) {
        memo->setPlainText(u"Welkom in onze webwinkel"_s);
    }
    Shown().AddAnswers({ kChoiceFirst });
    worker->Save();

    auto companies = OpenTable(u"BEDRF"_s);
    const QString key[1] = { u"003"_s };
    ASSERT_TRUE(companies->FindKeyFields(key, TKeyFields { 1, 1 }));
    EXPECT_EQ(companies->GetFieldPadded(2).trimmed(), u"Kwekerij Drie"_s);
    EXPECT_EQ(companies->GetFieldPadded(32), u"T"_s) << "an empty environment becomes test";
    EXPECT_EQ(companies->GetFieldPadded(92).trimmed(), folder + u"/"_s);
    auto sites = OpenTable(u"BEDRFLOC"_s);
    ASSERT_TRUE(sites->FindKeyFields(key, TKeyFields { 1, 1 }));
    EXPECT_EQ(sites->GetFieldPadded(3).trimmed(), u"Kas Noord"_s);

    // Opened again, the company shows its name, location and text.
    TBdrMut *again = OpenCompany(u"003"_s);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetFieldText(2).trimmed(), u"Kwekerij Drie"_s);
    ASSERT_NE(again->MemoControl(91), nullptr);
    EXPECT_EQ(again->MemoControl(91)->toPlainText(), u"Welkom in onze webwinkel"_s);
    auto *shown = dynamic_cast<TBdrLocTbl *>(again->EmbeddedTable(89));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetCell(shown->FieldColumn.Get(3), 1).trimmed(), u"Kas Noord"_s);

    // A location whose code is emptied is deleted with the next save.
    shown->SetCell(shown->FieldColumn.Get(2), 1, QString());
    shown->SetCell(shown->FieldColumn.Get(3), 1, QString());
    shown->Modified = true;
    // The changed grid row is accompanied by a mark on the company record itself, so that the save
    // goes ahead.
    again->Model().SetModified(true);
    Shown().AddAnswers({ kChoiceFirst });
    again->Save();
    // The table is opened afresh to look at the state after the second save.
    sites = OpenTable(u"BEDRFLOC"_s);
    // A hit counts only when the record found also carries number 003, so landing on another
    // company's location does not fail the test.
    EXPECT_FALSE(sites->FindKeyFields(key, TKeyFields { 1, 1 }) && sites->GetFieldPadded(1) == key[0]);
    EXPECT_EQ(Shown().UnansweredQuestions(), 0);
}

// Leaves cells of one location row one after the other. Some values are refused, others are
// accepted with a warning, and the last column decides where the cursor goes.
TEST_F(CompanyWindowsTest, TheLocationCellChecks)
{
    AddRecord(u"BEDRFLOC"_s, { { 1, u"001"_s }, { 2, u"    1"_s }, { 3, u"Kas"_s } });
    TBdrMut *worker = OpenCompany(u"001"_s);
    ASSERT_NE(worker, nullptr);
    auto *grid = dynamic_cast<TBdrLocTbl *>(worker->EmbeddedTable(89));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->CompanyNumber(), u"001"_s);
    // Works on row 1 throughout and takes a field number, which it turns into the column. The next
    // position is ignored here and checked separately for the last column.
    auto exits = [&](int field, const QString &text) {
        const int column = grid->FieldColumn.Get(field);
        grid->SetCell(column, 1, text);
        int nextColumn = 0, nextRow = 0;
        return grid->CellExit(column, 1, 1, nextColumn, nextRow);
    };
    EXPECT_FALSE(exits(9, u"j"_s));
    EXPECT_TRUE(exits(9, QString()));
    // A blank is accepted but does not stay blank: it is filled in as "N", while the lower-case
    // "j" before it was refused.
    EXPECT_EQ(grid->GetCell(grid->FieldColumn.Get(9), 1), u"N"_s);
    Shown().Clear();
    // Marking a location as external is accepted; the message only warns. The production mark in
    // field 10 behaves the same way.
    EXPECT_TRUE(exits(9, u"J"_s));
    EXPECT_TRUE(Shown().MessageTexts().contains(u"Bedrijfslocatie is opgegeven als zijnde extern."_s));
    EXPECT_TRUE(exits(10, u"J"_s));
    EXPECT_TRUE(Shown().MessageTexts().contains(
        u"Kijk dus uit voordat u besluit om van een bedrijfslocatie een productielocatie te maken."_s));
    EXPECT_TRUE(exits(11, u"P1"_s));
    // P1 is the one printer that SetUp defines, so P9 has nothing to match.
    EXPECT_FALSE(exits(12, u"P9"_s));
    EXPECT_TRUE(exits(20, QString()));
    // The last column goes on to the first of the next row.
    const int last = grid->FieldColumn.Get(19);
    grid->SetCell(last, 1, QString());
    // Both start at -1, so the 0 and 2 checked below must have been set by CellExit: Enter in the
    // last column of row 1 goes to the first column of row 2.
    int nextColumn = -1, nextRow = -1;
    EXPECT_TRUE(grid->CellExit(last, 1, 1, nextColumn, nextRow));
    EXPECT_EQ(nextColumn, 0);
    EXPECT_EQ(nextRow, 2);

    EXPECT_EQ(company_locations::TemplateOrderMark(u"001"_s), u"J001"_s);
    // Blank means no printer and passes; a code that is not among the printers does not.
    EXPECT_TRUE(company_locations::IsPrinterCodeOrEmpty(nullptr, u"  "_s));
    EXPECT_FALSE(company_locations::IsPrinterCodeOrEmpty(nullptr, u"P12345678"_s));
}

// Numbers are fetched for company 1 alone. Any other company must get one explanation, false as
// the result and an unchanged record.
TEST_F(CompanyWindowsTest, OnlyCompanyOneFetchesDeliveryNoteNumbers)
{
    TBdrMut *worker = OpenCompany(u"002"_s);
    ASSERT_NE(worker, nullptr);
    Shown().Clear();
    EXPECT_FALSE(worker->FetchDeliveryNoteNumbersByHand(u"FH    "_s));
    const auto shown = Shown().ShownOf(TShownItem::What::GlyphWindow);
    // Exactly one message is expected, and front() below relies on there being one.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front().text,
        u"Briefnummers kunnen alleen bij bedrijf 1 worden opgehaald. Andere bedrijven gebruiken "
          "dezelfde reeks"_s);
    EXPECT_EQ(shown.front().kind, 1);
    EXPECT_EQ(shown.front().seconds, 20);
    EXPECT_TRUE(worker->Model().Modified() == false);
}

// A company may not go while the settings still name it. First the refusal must leave everything
// in place, then the same window may delete the company once the reference is gone.
TEST_F(CompanyWindowsTest, ACompanyStillNamedElsewhereIsNotDeleted)
{
    AddRecord(u"BDRMEMO"_s, { { 1, u"002"_s } });
    {
        // The block ends the use of the settings table before the window is opened. Field 27 is
        // the reference that stands in the way.
        auto settings = OpenTable(u"INSTEL"_s);
        settings->SetIndexNr(0);
        settings->First();
        settings->SetFieldAndPost(27, u"002"_s);
    }
    TBdrMut *worker = OpenCompany(u"002"_s);
    ASSERT_NE(worker, nullptr);
    Shown().Clear();
    EXPECT_FALSE(worker->MayDelete());
    // The reason may arrive as a shown message or as one from the tables, so the two lists are
    // searched together.
    const QString shown = Shown().MessageTexts().join(u"|"_s) + m_tableMessages.join(u"|"_s);
    EXPECT_TRUE(shown.contains(u"Er zijn nog "_s)) << shown.toStdString();
    // After the refusal the company and its text must both still be there; a check that had
    // already cleared the text would be caught here.
    EXPECT_EQ(StoredField(u"BEDRF"_s, 2, 1), u"002"_s);
    auto texts = OpenTable(u"BDRMEMO"_s);
    const QString key[1] = { u"002"_s };
    EXPECT_TRUE(texts->FindKeyFields(key, TKeyFields { 1, 1 }));

    // Without the reference the company goes, with its text and locations.
    {
        auto settings = OpenTable(u"INSTEL"_s);
        settings->SetIndexNr(0);
        settings->First();
        // Pointing the settings at company 001 removes the last obstacle. The open worker must
        // notice this, so its check has to read the settings anew.
        settings->SetFieldAndPost(27, u"001"_s);
    }
    AddRecord(u"BEDRFLOC"_s, { { 1, u"002"_s }, { 2, u"    1"_s }, { 3, u"Kas"_s } });
    // MayDelete only gives permission; the deletion itself is the separate call below.
    EXPECT_TRUE(worker->MayDelete());
    const QString keys[1] = { u"002"_s };
    EXPECT_TRUE(worker->DeleteRecordWithKey(keys));
    auto companies = OpenTable(u"BEDRF"_s);
    // As with the locations above, a found record counts only when it really has number 002.
    EXPECT_FALSE(companies->FindKeyFields(keys, TKeyFields { 1, 1 }) && companies->GetFieldPadded(1) == keys[0]);
    auto sites = OpenTable(u"BEDRFLOC"_s);
    EXPECT_FALSE(sites->FindKeyFields(keys, TKeyFields { 1, 1 }) && sites->GetFieldPadded(1) == keys[0]);
}

// ---- the system settings window ----

TEST_F(CompanyWindowsTest, ChecksOfTheSettingsFields)
{
    // The mandatory settings before the fields checked here.
    {
        auto settings = OpenTable(u"INSTEL"_s);
        settings->SetIndexNr(0);
        settings->First();
        for (int field : { 8, 9, 10, 15, 16 }) {
            settings->SetFieldAndPost(field, u"x"_s);
        }
    }
    TInstMut *worker = Open<TInstMut>(TableIdINSTEL, 0, {}, 1);
    ASSERT_NE(worker, nullptr);
    // The window was opened with mode 0, yet the worker reports 1: there is a single settings
    // record, so nothing can be added.
    EXPECT_EQ(worker->OpenMode(), 1) << "the window edits its one record";
    EXPECT_EQ(worker->GetFieldDescription(1), u"%"_s);

    // A blank is filled in with a default, "WFX" here and "L" padded to three characters for field
    // 20, even though the list of fax methods has no entries from this test yet.
    EXPECT_TRUE(Accepted(worker, 19, QString()));
    EXPECT_EQ(worker->GetFieldText(19), u"WFX"_s);
    EXPECT_TRUE(Accepted(worker, 20, QString()));
    EXPECT_EQ(worker->GetFieldText(20), u"L  "_s);
    AddRecord(u"KEUZE"_s, { { 1, u"FAXMETHD"_s }, { 2, u"QPF"_s }, { 3, u"QP-Fax"_s } });
    // Accepted now that the list has this entry, whose text becomes the description. XYZ is in no
    // entry and is refused.
    EXPECT_TRUE(Accepted(worker, 19, u"QPF"_s));
    EXPECT_EQ(worker->GetFieldDescription(19), u"QP-Fax"_s);
    EXPECT_FALSE(Accepted(worker, 19, u"XYZ"_s));

    for (const auto &[text, valid] : std::initializer_list<std::pair<const char *, bool>> { { "4", false },
             { "21", false }, { "5", true }, { "20", true } }) {
        EXPECT_EQ(Accepted(worker, 53, QString::fromUtf8(text)), valid) << text;
    }

    Shown().Clear();
    EXPECT_FALSE(Accepted(worker, 119, u"61"_s));
    // This refusal is looked for among the logged messages and not among the shown ones.
    EXPECT_TRUE(LoggedMessages().join(u"|"_s).contains(u"U mag maximaal 60 regels tonen in het zoekvenster."_s))
        << LoggedMessages().join(u"|"_s).toStdString();
    EXPECT_TRUE(Accepted(worker, 119, u"60"_s));

    EXPECT_TRUE(Accepted(worker, 80, u"fax.example.nl"_s));
    EXPECT_EQ(worker->GetFieldText(80).trimmed(), u"@fax.example.nl"_s);
    EXPECT_FALSE(Accepted(worker, 48, u" "_s));
    EXPECT_TRUE(Accepted(worker, 48, u"D"_s));
    // Unlike fields 19 and 20, this one does not fall back to a default for a wrong value.
    EXPECT_FALSE(Accepted(worker, 118, u"X"_s));
    // The fixed packaging code is found as FUST holds it, right-aligned.
    AddRecord(u"FUST"_s, { { 1, u" 575"_s }, { 2, u"Emmer"_s } });
    EXPECT_TRUE(Accepted(worker, 28, u"575"_s));
    EXPECT_EQ(worker->GetFieldText(28).left(4), u" 575"_s);
    EXPECT_EQ(worker->GetFieldDescription(28).trimmed(), u"Emmer"_s);
    EXPECT_FALSE(Accepted(worker, 28, u"576"_s));
    EXPECT_TRUE(Accepted(worker, 135, QString()));
    // A blank field 135 is filled in as "132" on leaving it.
    EXPECT_EQ(worker->GetFieldText(135), u"132"_s);
    const QString folder = m_dir.Root() + u"/ibs"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(Accepted(worker, 50, folder));
    EXPECT_EQ(worker->GetFieldText(50).trimmed(), folder + u"/"_s);
    // The template must be an existing file, so a name alone is not enough.
    EXPECT_FALSE(Accepted(worker, 77, m_dir.Root() + u"/geen.xls"_s));

    // The rent-free shelves count for the running program at once.
    RentFreeShelvesPerCart[0] = 3;
    EXPECT_TRUE(Accepted(worker, 54, u" 7"_s));
    EXPECT_EQ(RentFreeShelvesPerCart[0], 7);
    EXPECT_FALSE(Accepted(worker, 54, u"x"_s));
}

// The folder update belongs to a change of the keys in fields 85 and 86. Three writes are done,
// and only the one with a new key may run it.
TEST_F(CompanyWindowsTest, SavingTheSettingsAppliesTheRowCountsAndRunsTheFolderUpdateOnlyForAChangedKey)
{
    // Gives key A as a directory choice, so that the keys stored below refer to an existing entry.
    AddRecord(u"KEUZE"_s, { { 1, u"DBF_DIRS"_s }, { 2, u"A"_s }, { 3, u"A="_s + DataDirectory } });
    {
        auto settings = OpenTable(u"INSTEL"_s);
        settings->SetIndexNr(0);
        settings->First();
        for (const auto &[field, text] : std::initializer_list<std::pair<int, const char *>> { { 8, "a" },
                 { 9, "b" }, { 10, "c" }, { 15, "d" }, { 16, "e" }, { 19, "WFX" }, { 85, "A" }, { 86, "A" } }) {
            settings->SetFieldAndPost(field, QString::fromUtf8(text));
        }
    }
    TInstMut *worker = Open<TInstMut>(TableIdINSTEL, 0, {}, 1);
    ASSERT_NE(worker, nullptr);
    // Nothing was typed yet, so the keys equal the stored ones and the update must not run.
    EXPECT_TRUE(worker->WriteRecord());
    EXPECT_EQ(worker->FolderUpdateRuns(), 0);
    EXPECT_EQ(StoredField(u"INSTEL"_s, 1, 120), u" 15"_s) << "a blank row count is stored as the default";

    worker->RefreshDirectoryChoices();
    worker->SetFieldText(86, u"A"_s);
    worker->SetFieldText(85, u"A"_s);
    worker->SetFieldText(86, u"B"_s);
    EXPECT_FALSE(worker->FieldExit(86, 1) == worker->Model().PositionOf(86) + 1)
        << "a key that the settings file does not give is refused";
    worker->SetFieldText(86, u"A"_s);
    // Key 85 goes from "A" to blank. This is the one real change of a key in the test and makes
    // the counter 1.
    worker->SetFieldText(85, u" "_s);
    EXPECT_TRUE(worker->WriteRecord());
    EXPECT_EQ(worker->FolderUpdateRuns(), 1);
    EXPECT_EQ(StoredField(u"INSTEL"_s, 1, 85), u" "_s);
    // Writing again without a change leaves the counter at 1. The keys are therefore compared with
    // what was saved last and not with what the window opened with.
    EXPECT_TRUE(worker->WriteRecord());
    EXPECT_EQ(worker->FolderUpdateRuns(), 1);
}

// The DBF_DIRS entries are replaced by the lines of the settings file, while other lists in the
// same table must be left alone.
TEST_F(CompanyWindowsTest, TheDirectoryChoicesComeFromTheSettingsFile)
{
    auto choices = OpenTable(u"KEUZE"_s);
    // A leftover from before that no line mentions; it must be gone afterwards.
    AddRecord(u"KEUZE"_s, { { 1, u"DBF_DIRS"_s }, { 2, u"Z"_s }, { 3, u"oud"_s } });
    AddRecord(u"KEUZE"_s, { { 1, u"FAXMETHD"_s }, { 2, u"WFX"_s }, { 3, u"WinFax"_s } });
    TStrList lines;
    lines.Add(u"A=/data/"_s);
    lines.Add(u"P=/home/jan/printers/"_s);
    settings_window::RefreshDirectoryChoices(*choices, lines, u"/data/"_s);
    QStringList stored;
    // Reading along index 1 gives a fixed order, so the result can be compared as a list. Each
    // entry is built as list, code and text.
    choices->SetIndexNr(1);
    for (choices->First(); !choices->Eof(); choices->Next()) {
        if (!choices->GetFieldPadded(1).trimmed().isEmpty()) {
            stored.append(choices->GetFieldPadded(1).trimmed() + u":"_s + choices->GetFieldPadded(2).trimmed() + u":"_s
                          + choices->GetFieldPadded(3).trimmed());
        }
    }
    EXPECT_EQ(stored, (QStringList { u"DBF_DIRS:A:A=/data/"_s, u"DBF_DIRS:P:P=/home/jan/printers/"_s,
                          u"FAXMETHD:WFX:WinFax"_s }));
    // With no lines at all, one entry with the data directory remains, so there is still something
    // to choose.
    settings_window::RefreshDirectoryChoices(*choices, TStrList(), u"/data/"_s);
    choices->SetIndexNr(1);
    int directories = 0;
    for (choices->First(); !choices->Eof(); choices->Next()) {
        if (choices->GetFieldPadded(1).trimmed() == u"DBF_DIRS"_s) {
            ++directories;
            EXPECT_EQ(choices->GetFieldPadded(3).trimmed(), u"/data/"_s);
        }
    }
    EXPECT_EQ(directories, 1);
}

// ---- the printers-per-job window ----

TEST_F(CompanyWindowsTest, PrintJobsWithTheSameCaptionKeepFieldOrder)
{
    // The caption of field 3 is replaced so that it ties with another one. Without a tie the order
    // of equal captions could not be seen.
    ASSERT_TRUE(SeekDictionary(u"DEFDRUK"_s, u"F003"_s));
    TheDictionaryTable->SetFieldAndPost(kDbfsKolomSchr, u"Lay-outs 1 en DBF"_s);
    TIntList numbers;
    const int count = printer_jobs::LoadPrinterJobNumbers(TableIdDEFDRUK, numbers);
    EXPECT_EQ(count, 24);
    // Jobs are numbered from place 1, and place 0 holds 0. Fields 1 and 3 share a caption and must
    // come out in the order of their numbers.
    EXPECT_EQ(numbers.Get(0), 0);
    EXPECT_EQ(numbers.Get(1), 1);
    EXPECT_EQ(numbers.Get(2), 3);
    EXPECT_EQ(numbers.Get(3), 10) << "captions sort as texts";
}

// The numbers of copies belong in the second record. When the table is empty, a blank first record
// has to be written so that they end up there.
TEST_F(CompanyWindowsTest, TheCopiesViewOfAnEmptyTableWritesAnEmptyFirstRecord)
{
    RemoveAllRecords(u"DEFDRUK"_s);
    TDfprMut *worker = Open<TDfprMut>(TableIdDEFDRUK, 1, {}, 4);
    ASSERT_NE(worker, nullptr);
    // Asserted since the same class also has a view without copies, in which the checks below
    // would mean something else.
    ASSERT_TRUE(worker->CopiesView());
    EXPECT_EQ(worker->ShownFields().front(), 4);
    EXPECT_TRUE(Accepted(worker, 4, u"-3"_s));
    // The corrected number is put back in the field, so the user sees what will be stored.
    EXPECT_EQ(worker->GetFieldText(4), u" 3"_s);
    EXPECT_TRUE(Accepted(worker, 5, u"0"_s));
    EXPECT_EQ(worker->GetFieldText(5), u" 1"_s);
    ASSERT_TRUE(worker->WriteRecord());
    // Record 1 is where the view with printers writes, so it must exist but stay blank.
    EXPECT_TRUE(StoredField(u"DEFDRUK"_s, 1, 4).trimmed().isEmpty());
    EXPECT_EQ(StoredField(u"DEFDRUK"_s, 2, 4).trimmed(), u"3"_s);
    EXPECT_EQ(StoredField(u"DEFDRUK"_s, 2, 5).trimmed(), u"1"_s);
}

// The other view of the same table: it holds a printer for each job and uses record 1 only.
TEST_F(CompanyWindowsTest, ThePrinterViewAcceptsOnlyDefinedPrinters)
{
    RemoveAllRecords(u"DEFDRUK"_s);
    TDfprMutSpKw *worker = Open<TDfprMutSpKw>(TableIdDEFDRUK, 0, {}, 1);
    ASSERT_NE(worker, nullptr);
    EXPECT_FALSE(worker->CopiesView());
    // The same 24 jobs as the list of job numbers gives, one field each.
    EXPECT_EQ(worker->ShownFields().size(), 24u);
    EXPECT_FALSE(Accepted(worker, 1, u"P9"_s));
    // A job cannot be left without a printer: blank is refused just like an unknown code.
    EXPECT_FALSE(Accepted(worker, 1, QString()));
    EXPECT_TRUE(Accepted(worker, 1, u"P1"_s));
    EXPECT_EQ(worker->GetFieldDescription(1), u"Kantoorprinter"_s);
    ASSERT_TRUE(worker->WriteRecord());
    EXPECT_EQ(StoredField(u"DEFDRUK"_s, 1, 1).trimmed(), u"P1"_s);
    // The view with printers must not create the record for copies on its own.
    EXPECT_EQ(StoredField(u"DEFDRUK"_s, 2, 1), u"<no record>"_s);
    // Saved again, record 1 is overwritten, not added.
    EXPECT_TRUE(Accepted(worker, 2, u"P1"_s));
    ASSERT_TRUE(worker->WriteRecord());
    EXPECT_EQ(StoredField(u"DEFDRUK"_s, 1, 2).trimmed(), u"P1"_s);
    EXPECT_EQ(StoredField(u"DEFDRUK"_s, 2, 1), u"<no record>"_s);
}

// ---- the order-form help window ----

TEST_F(CompanyWindowsTest, TheOrderFormMarks)
{
    // The flag chooses between two auctions and the number is that of the field. A field that has
    // no meaning for an auction still gets a text, but no places to mark.
    const order_form::TOrderFormMark quality = order_form::OrderFormMark(false, 136);
    EXPECT_EQ(quality.label, u"Informatie niet specifiek voor deze veiling "_s);
    EXPECT_TRUE(quality.places.empty());
    const order_form::TOrderFormMark sorting = order_form::OrderFormMark(true, 175);
    EXPECT_EQ(sorting.label, u"Sorteerkenmerken"_s);
    ASSERT_EQ(sorting.places.size(), 2u);
    // The rectangle is built from two corners, both of which belong to it, so it is 84 pixels wide
    // and not 83.
    EXPECT_EQ(sorting.places[1], QRect(QPoint(264, 336), QPoint(347, 354)));
    // The same field has another meaning on each auction's form, so the flag may not be ignored.
    EXPECT_EQ(order_form::OrderFormMark(false, 7).label, u"Karren Ruilen"_s);
    EXPECT_EQ(order_form::OrderFormMark(true, 7).label, u"Admnr / Naam afrekenen DC's"_s);
    EXPECT_TRUE(order_form::OrderFormMark(true, 207).places.empty());
}

TEST_F(CompanyWindowsTest, TheHelpWindowNamesAMissingPictureAndBlinksAFoundOne)
{
    {
        // The data directory has no such picture at this point. The window then names the file it
        // looked for and makes no timer.
        TOrdHlpVen missing(&m_main, true, 4);
        EXPECT_TRUE(missing.Label1->text().startsWith(u"Bestand '"_s));
        EXPECT_TRUE(missing.Label1->text().contains(u"VBA.bmp"_s));
        EXPECT_TRUE(missing.Label1->text().endsWith(u"' t.b.v. extra informatie niet gevonden"_s));
        EXPECT_EQ(missing.Timer(), nullptr);
    }
    // A plain grey picture stands in for the form, so that red, white or green found later can
    // only come from the marks.
    QImage form(464, 430, QImage::Format_RGB32);
    form.fill(Qt::lightGray);
    // Must be written before the next windows are made, under the name and in the folder where
    // they look for it.
    ASSERT_TRUE(form.save(QDir(DataDirectory).absoluteFilePath(u"FloraHolland.bmp"_s), "BMP"));
    {
        // The picture is there now, but the field has no places on it: only the text is shown.
        TOrdHlpVen nothing(&m_main, false, 136);
        EXPECT_EQ(nothing.Label1->text(), u"Informatie niet specifiek voor deze veiling "_s);
        EXPECT_TRUE(nothing.Marks().empty());
    }
    TOrdHlpVen help(&m_main, false, 8);
    help.show();
    EXPECT_EQ(help.Label1->text(), u"Kopernummer"_s);
    ASSERT_NE(help.Timer(), nullptr);
    EXPECT_EQ(help.Timer()->interval(), 250);
    EXPECT_TRUE(help.Timer()->isActive());
    const QPoint inside(200, 180); // within 172,168 - 291,191
    // The tick is called by hand and no event loop runs in between, so the timer cannot change the
    // colour while it is being checked. The first tick paints red, the second white.
    help.TmrTik();
    EXPECT_EQ(help.ImageFH->grab().toImage().pixelColor(inside), QColor(Qt::red));
    help.TmrTik();
    EXPECT_EQ(help.ImageFH->grab().toImage().pixelColor(inside), QColor(Qt::white));
    // The left and right edges, x 172 and 291, keep a green border while the inside blinks. The
    // point at 100,100 lies outside and stays grey.
    EXPECT_EQ(help.ImageFH->grab().toImage().pixelColor(QPoint(172, 180)), QColor(Qt::green));
    EXPECT_EQ(help.ImageFH->grab().toImage().pixelColor(QPoint(291, 180)), QColor(Qt::green));
    EXPECT_EQ(help.ImageFH->grab().toImage().pixelColor(QPoint(100, 100)), QColor(Qt::lightGray));
    // Has to be planned before exec, which blocks until the window closes. The click is carried
    // out as soon as the dialog's own loop runs.
    QTimer::singleShot(0, &help, [&help] { help.Button1Click(); });
    EXPECT_EQ(help.exec(), TOrdHlpVen::kModalAbort);
}

// A choice made in a dialog reaches the field by another way than typing, so it must tidy the text
// and mark the record as changed itself.
TEST_F(CompanyWindowsTest, ChoicesInADialogFillTheFieldAndMarkTheRecordChanged)
{
    const QString folder = m_dir.Root() + u"/export"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList asked;
    // Takes the place of the real dialogs and notes which were asked for. It refers to local
    // variables of this test, which is why TearDown removes it again.
    SetFileChoiceAnswerer([&](const QString &kind, const QString &title, const QString &, const QString &) {
        asked.append(kind + u":"_s + title);
        return kind == u"folder"_s ? folder : m_dir.Root() + u"/export/ibs.txt"_s;
    });
    TBdrMut *company = OpenCompany(u"001"_s);
    ASSERT_NE(company, nullptr);
    // The starting point: if the record were marked already, the check after the choice would
    // prove nothing.
    EXPECT_FALSE(company->Model().Modified());
    // The result is false although the choice was taken. Success shows in the field's text and in
    // the changed mark.
    EXPECT_FALSE(company->FieldSearch(67, 2));
    EXPECT_EQ(company->GetFieldText(67).trimmed(), folder + u"/"_s);
    EXPECT_TRUE(company->Model().Modified());

    TInstMut *settings = Open<TInstMut>(TableIdINSTEL, 0, {}, 1);
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->FieldSearch(51, 2));
    EXPECT_EQ(settings->GetFieldText(51).trimmed(), u"ibs.txt"_s) << "the file's name without its folder";
    // Also pins that each search opened one dialog, a folder dialog for the company and a file
    // dialog for the settings.
    EXPECT_EQ(asked, (QStringList { u"folder:Kies Directory"_s, u"file:Exportbestand IBS"_s }));
}

// ---- binding and pictures ----

TEST_F(CompanyWindowsTest, TheClassesAreBound)
{
    // Cleared before and after, so that neither this test nor the next depends on what was bound
    // earlier.
    ClearEditClassBindings();
    BindCompanyWindowClasses();
    for (const char *name : { "TBdrMut", "TInstMut", "TDfprMut", "TDfprMutSpKw" }) {
        EXPECT_TRUE(bool(EditClassNamed(QString::fromUtf8(name)))) << name;
    }
    // Goes by table number, so it checks that BEDRF is tied to TBdrMut in addition to the names
    // above.
    TAlgChldVen *window = OpenEditClassWindow(&m_main, &m_main, TableIdBEDRF, 0, 0, { u"001"_s }, 1, {});
    ASSERT_NE(window, nullptr);
    EXPECT_NE(dynamic_cast<TBdrMut *>(window->Werker), nullptr);
    ClearEditClassBindings();
}

// In a main window narrower than the company window wants, the tab control
// stays inside the window: its arrows are in view and lead to every tab.
TEST_F(CompanyWindowsTest, EveryTabOfTheCompanyWindowCanBeReached)
{
    // Narrower than SetUp makes it. The resize is processed before the window is opened, so that
    // the company window is laid out for the new size.
    m_main.resize(1000, 760);
    QApplication::processEvents();
    TBdrMut *company = OpenCompany(u"001"_s);
    ASSERT_NE(company, nullptr);
    QApplication::processEvents();
    TTabBladen *tabs = company->Tabs();
    ASSERT_NE(tabs, nullptr);
    ASSERT_GT(tabs->count(), 1);
    QWidget *window = company->Venster.data();
    // Turns a widget's place into coordinates of the company window, whatever lies in between.
    const auto inWindow = [window](QWidget *widget) {
        return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    };
    EXPECT_LE(inWindow(tabs).right(), window->width()) << "the tab control reaches beyond the window";
    QTabBar *bar = tabs->tabBar();
    // Arrows are needed only when the tabs ask for more room than the bar has. With a font that
    // makes them fit, this part is skipped.
    if (bar->sizeHint().width() > bar->width()) {
        int arrows = 0;
        for (QToolButton *arrow : bar->findChildren<QToolButton *>()) {
            // A tab bar may keep its arrow buttons hidden, so only the visible ones are counted.
            if (arrow->isVisible()) {
                ++arrows;
                EXPECT_TRUE(window->rect().contains(inWindow(arrow))) << "an arrow of the tab bar is cut";
            }
        }
        EXPECT_EQ(arrows, 2) << "the tabs do not fit and there are no arrows to them";
    }
    // Choosing the last tab makes the bar scroll to it. The events are processed first, because
    // the rectangle is read after the scrolling.
    tabs->setCurrentIndex(tabs->count() - 1);
    QApplication::processEvents();
    const QRect last(bar->mapTo(window, bar->tabRect(tabs->count() - 1).topLeft()),
                     bar->tabRect(tabs->count() - 1).size());
    // The whole rectangle must lie inside; a tab that is only partly in view fails.
    EXPECT_TRUE(window->rect().contains(last)) << "the last tab is not shown whole";
}

TEST_F(CompanyWindowsTest, PicturesOfTheCompanyAndSettingsWindows)
{
    TBdrMut *company = OpenCompany(u"001"_s);
    ASSERT_NE(company, nullptr);
    // Lets the layout settle before the window is pictured and its labels are measured.
    QApplication::processEvents();
    SavePicture(company->Venster.data(), u"company_window.png"_s);
    EXPECT_GT(company->Venster->width(), 300);
    // The auction fields stand in a second column beside field 23.
    ASSERT_NE(company->ValueLabel(53), nullptr);
    EXPECT_EQ(company->ValueLabel(53)->y(), company->ValueLabel(23)->y());
    // Field 53 must start to the right of where field 23 ends, so the columns may touch at most
    // but not overlap.
    EXPECT_GT(company->ValueLabel(53)->x(), company->ValueLabel(23)->x() + company->ValueLabel(23)->width());
    EXPECT_EQ(company->ValueLabel(96)->y(), company->ValueLabel(85)->y());
    // The distance between these two is fixed at 200 pixels, so moving one field means moving the
    // other.
    EXPECT_EQ(company->ValueLabel(99)->x(), company->ValueLabel(85)->x() + 200);

    TInstMut *settings = Open<TInstMut>(TableIdINSTEL, 0, {}, 1);
    ASSERT_NE(settings, nullptr);
    QApplication::processEvents();
    SavePicture(settings->Venster.data(), u"settings_window.png"_s);
    EXPECT_GT(settings->Venster->width(), 300);
}

} // namespace
