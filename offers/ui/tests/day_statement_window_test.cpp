// The batch window of the day statements offscreen: a batch with its sales
// in the tab "Verkoop", a changed sale moving the batch totals, the save,
// and a batch whose sales another window holds.

#include "orders/ui/tests/window_test_support.h"

#include "core/tables/locks_counters.h"
#include "offers/day_statement_details.h"
#include "offers/ui/day_statement_window.h"
#include "offers/ui/day_statement_windows.h"
#include "orders/ui/delivery_note_registration_window.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/search_worker.h"
#include "windows/ui/worker.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

// Key of the fixture's batch, stored in field 1 of its DAGPTY, DAGBUY and DAGSCD records.
const QString kBatch = u"2026031000001"_s;

// Fixture with one batch, two sales to buyer 10 and one sorting. The stored totals agree with the
// sales, so a test can work out what a change must give: 10 x 25 + 4 x 25 = 350 pieces (field 11),
// 10 + 4 = 14 packages (field 13) and 250 x 0.40 + 100 x 0.10 = 110.00 turnover (field 15).
// Whoever alters a sale here has to alter the DAGPTY totals with it, and the sums expected in the
// tests.
class DayStatementWindowTest : public order_window_test::WindowTest {
protected:
    void SetUp() override
    {
        // A fatal failure inside a called function ends just that function, so without this
        // wrapper SetUp would go on adding records with no data directory open.
        ASSERT_NO_FATAL_FAILURE(OpenDataDirectory(false));
        Add(u"RELATIE"_s, {{1, u"    10"_s}, {2, u"BLOEM"_s}, {3, u"Bloem BV"_s}, {20, u"   301"_s}});
        Add(u"DAGPTY"_s, {{1, kBatch}, {2, u"100000"_s}, {3, u" 1"_s}, {4, u"10-03-2026"_s}, {6, u"FH    "_s},
                          {11, u"350"_s}, {12, u"20260310"_s}, {13, u"14"_s}, {15, u"110.00"_s}, {20, u"N"_s},
                          {43, u"001"_s}});
        // The two sales share batch, buyer and number 301 and differ in field 15, 1 and 2. Rows 1
        // and 2 of the buyers' tab follow that order, and so does the index given to Stored.
        Add(u"DAGBUY"_s, {{1, kBatch}, {3, u"    10"_s}, {4, u"0.40"_s}, {5, u"100.00"_s}, {6, u"   301"_s},
                          {8, u"10"_s}, {9, u"25"_s}, {12, u"001"_s}, {14, u"REF"_s}, {15, u"     1"_s}});
        Add(u"DAGBUY"_s, {{1, kBatch}, {3, u"    10"_s}, {4, u"0.10"_s}, {5, u"10.00"_s}, {6, u"   301"_s},
                          {8, u"4"_s}, {9, u"25"_s}, {12, u"001"_s}, {14, u"REF"_s}, {15, u"     2"_s}});
        Add(u"DAGSCD"_s, {{1, kBatch}, {2, u"S20"_s}, {3, u"040"_s}, {4, u"  1"_s}});
        m_main.resize(1400, 900);
        m_main.show();
    }
    void TearDown() override
    {
        // The windows are closed and Settle has run before the data directory goes, because the
        // windows work on the tables in it.
        m_main.closeAllSubWindows();
        Settle();
        CloseDataDirectory();
    }
    // Opens the batch window the way a caller does, with the company and the batch number as key.
    // Kind 3 allows changes and kind 4 is view only. Open mode 1 ties the window to this batch;
    // the test that moves to another batch passes 0.
    TDgAfsMut *Open(quint16 kind = 3, int openMode = 1)
    {
        TAlgChldVen *window = OpenWorkerWindow<TDgAfsMut>(&m_main, &m_main, 0, 0, int(TableIdDAGPTY), openMode,
                                                          u"Dagafschrift"_s, QStringList{u"001"_s, kBatch}, kind,
                                                          TOnChosen());
        // Gives null both when no window came and when its worker is of another class, so each
        // test asserts the result before using it.
        return window ? dynamic_cast<TDgAfsMut *>(window->Werker) : nullptr;
    }
    // Reads a field back through a newly opened table, so a test sees what was stored and not what
    // the window still shows. The index picks among the records of the batch: 0 is the first sale,
    // 1 the second. A record that is not there gives "<geen>", which can't be mistaken for an
    // empty field.
    QString Stored(const QString &table, int n, int index = 0)
    {
        auto file = plonix::testing::OpenDataTable(table);
        file->SetIndexNr(0);
        int at = 0;
        for (file->First(); !file->Eof(); file->Next()) {
            // The counter goes up just for records of this batch, since the right side of && is
            // skipped for others. With index 1 the first match compares 0 and moves on, and the
            // second compares 1 and is returned.
            if (file->GetFieldText(1).trimmed() == kBatch && at++ == index)
                return file->GetFieldText(n).trimmed();
        }
        return u"<geen>"_s;
    }
};

TEST_F(DayStatementWindowTest, ASaleChangedInTheTabMovesTheBatchTotalsAndIsSaved)
{
    TDgAfsMut *window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetFieldText(2).trimmed(), u"100000"_s);
    // The tabs are reached through the field numbers they stand on: 22 for the buyers, 23 for the
    // sortings and 54 for the crops.
    auto *buyers = dynamic_cast<TDgBuyTbl *>(window->EmbeddedTable(22));
    auto *sortings = dynamic_cast<TDgScdTbl *>(window->EmbeddedTable(23));
    ASSERT_NE(buyers, nullptr);
    ASSERT_NE(sortings, nullptr);
    ASSERT_NE(window->EmbeddedTable(54), nullptr);
    // ColumnOf turns a field number of the tab's table into a grid column. Column 2 is addressed
    // directly, as it shows the buyer's name from RELATIE and not a field of DAGBUY.
    EXPECT_EQ(buyers->GetCell(buyers->ColumnOf(3), 1).trimmed(), u"10"_s);
    EXPECT_EQ(buyers->GetCell(2, 1).trimmed(), u"Bloem BV"_s);
    EXPECT_EQ(buyers->GetCell(buyers->ColumnOf(8), 2).trimmed(), u"4"_s);
    EXPECT_EQ(sortings->GetCell(sortings->ColumnOf(2), 1).trimmed(), u"S20"_s);

    // Packages 10 to 12 at 25 and 0.40: pieces +50, packages +2, turnover +20.00.
    const int packages = buyers->ColumnOf(8);
    // Current cell, text and Modified are set by hand in place of keystrokes. The new totals are
    // expected after CellExit, so that call must come before the checks.
    buyers->CurrentColumn = packages;
    buyers->CurrentRow = 1;
    buyers->SetCell(packages, 1, u"12"_s);
    buyers->Modified = true;
    int nextColumn = packages;
    int nextRow = 1;
    ASSERT_TRUE(buyers->CellExit(packages, 1, 1, nextColumn, nextRow));
    // Pieces are 12 x 25 + 4 x 25 = 400 and packages 12 + 4 = 16. Turnover is 300 x 0.40 + 100 x
    // 0.10 = 130.00, of which row 1 has 120.00 in its own field 5.
    EXPECT_EQ(window->GetFieldText(11).trimmed(), u"400"_s);
    EXPECT_EQ(window->GetFieldText(13).trimmed(), u"16"_s);
    EXPECT_EQ(window->GetFieldText(15).trimmed(), u"130.00"_s);
    EXPECT_EQ(buyers->GetCell(buyers->ColumnOf(5), 1).trimmed(), u"120.00"_s);

    // A number nobody has at the auction is refused and logged.
    const int admin = buyers->ColumnOf(6);
    // The one relation in the test data has 301 in field 20, so 999 matches nobody.
    buyers->SetCell(admin, 2, u"999"_s);
    EXPECT_FALSE(buyers->CellExit(admin, 2, 1, nextColumn, nextRow));
    QStringList logged;
    for (int i = 0; i < TheMessageLogger->Lines().Count(); ++i)
        logged << TheMessageLogger->Lines().Get(i);
    // The log may hold other lines as well, so the lines with this text are counted and not the
    // whole log.
    EXPECT_EQ(logged.filter(QString::fromLatin1(kUnknownBuyerAtAuction)).size(), 1);
    // The good number goes back before the save, so that the refused 999 is not left in the row.
    buyers->SetCell(admin, 2, u"   301"_s);
    ASSERT_TRUE(buyers->CellExit(admin, 2, 1, nextColumn, nextRow));

    // The sale date typed short; field 12 follows it.
    window->SetFieldText(4, u"11-3-26"_s);
    // Leaving the field does the work: 11-3-26 gets its zeros and century, and field 12 gets the
    // same day as year, month and day in one number, 20260311.
    window->FieldExit(4, 1);
    EXPECT_EQ(window->GetFieldText(4).trimmed(), u"11-03-2026"_s);
    EXPECT_EQ(window->GetFieldText(12).trimmed(), u"20260311"_s);

    // One write has to store the batch and its sales together; the checks below read from both
    // tables.
    ASSERT_TRUE(window->WriteRecord());
    EXPECT_EQ(Stored(u"DAGPTY"_s, 12), u"20260311"_s);
    EXPECT_EQ(Stored(u"DAGBUY"_s, 8), u"12"_s);
    // The second sale still has its 4 packages, so the changed row was not written over it.
    EXPECT_EQ(Stored(u"DAGBUY"_s, 8, 1), u"4"_s);
    EXPECT_EQ(Stored(u"DAGPTY"_s, 11), u"400"_s);
    EXPECT_EQ(Stored(u"DAGPTY"_s, 15), u"130.00"_s);
}

// Another window (a second lock window id) holds the batch's sales: the
// batch window stays empty.
TEST_F(DayStatementWindowTest, ABatchWhoseSalesAnotherWindowHoldsIsNotShown)
{
    const int other = NewLockWindowId();
    // The lock has to be held before the window opens, because the test is about what the window
    // does on finding it taken.
    ASSERT_TRUE(LockDayStatementDetails(other, kBuyerLockPrefix, kBatch));
    TDgAfsMut *window = Open();
    ASSERT_NE(window, nullptr);
    // The window itself does open; it is the batch that is left out, so the test looks at an empty
    // field and not at a null pointer.
    EXPECT_TRUE(window->GetFieldText(2).trimmed().isEmpty());
    // The lock belongs to an id without a window, so no closing window would give it back; the
    // test releases all that this id holds.
    LockTableItem(other, QString(), kLockReleaseAll, false);
}

// The main menu's "&Wijzigen" opens the class bound under its name; with
// kind 4 (package switch 1 "J", view only) the batch and its sales show.
TEST_F(DayStatementWindowTest, TheMenuClassIsBoundAndKindFourShowsTheBatch)
{
    InstallDayStatementWindows();
    EXPECT_TRUE(bool(EditClassNamed(u"TDgAfsMut"_s)));
    // The hook is reached without an object and would keep its value after this test, so it is
    // emptied to leave nothing behind for the next one.
    TOrdRRegistrTbl::DayStatementWindowHook() = {};

    TDgAfsMut *window = Open(4);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetFieldText(2).trimmed(), u"100000"_s);
    auto *buyers = dynamic_cast<TDgBuyTbl *>(window->EmbeddedTable(22));
    ASSERT_NE(buyers, nullptr);
    EXPECT_EQ(buyers->GetCell(buyers->ColumnOf(8), 1).trimmed(), u"10"_s);
}

// The cells of the three tabs are checked as they are left.
TEST_F(DayStatementWindowTest, TheTabsCheckBuyersSortingsAndCrops)
{
    // Each relation lacks at most one thing, so each refusal has a single cause. Number 11 has an
    // auction number but no "J" in field 30, 12 has the "J" but no auction number, and 13 has
    // both.
    Add(u"RELATIE"_s, {{1, u"    11"_s}, {3, u"Geen koper"_s}, {20, u"   302"_s}});
    Add(u"RELATIE"_s, {{1, u"    12"_s}, {3, u"Koper zonder nummer"_s}, {30, u"J"_s}});
    Add(u"RELATIE"_s, {{1, u"    13"_s}, {3, u"Koper Dertien"_s}, {20, u"   303"_s}, {30, u"J"_s}});
    Add(u"SRTKM"_s, {{1, u"S20"_s}});
    Add(u"TEELT"_s, {{1, u"TA"_s}});
    TDgAfsMut *window = Open();
    ASSERT_NE(window, nullptr);
    auto *buyers = dynamic_cast<TDgBuyTbl *>(window->EmbeddedTable(22));
    auto *sortings = dynamic_cast<TDgScdTbl *>(window->EmbeddedTable(23));
    auto *crops = dynamic_cast<TDgTltTbl *>(window->EmbeddedTable(54));
    ASSERT_TRUE(buyers && sortings && crops);
    // Types a text into a cell and leaves it, giving back whether the tab accepts it. It takes the
    // shared base class, so the same steps serve all three tabs.
    auto type = [](TDgDetailTbl &table, int field, int row, const QString &text) {
        const int column = table.ColumnOf(field);
        table.CurrentColumn = column;
        table.CurrentRow = row;
        table.SetCell(column, row, text);
        int nextColumn = column;
        int nextRow = row;
        return table.CellExit(column, row, 1, nextColumn, nextRow);
    };
    // Row 3 is the first free one below the two stored sales, so the attempts leave the fixture's
    // rows alone.
    EXPECT_FALSE(type(*buyers, 3, 3, u"11"_s)) << "no buyer";
    EXPECT_FALSE(type(*buyers, 3, 3, u"12"_s)) << "no number at the auction";
    ASSERT_TRUE(type(*buyers, 3, 3, u"13"_s));
    // An accepted buyer brings along the number 303 from field 20 and the name from field 3 of
    // RELATIE.
    EXPECT_EQ(buyers->GetCell(buyers->ColumnOf(6), 3).trimmed(), u"303"_s);
    EXPECT_EQ(buyers->GetCell(2, 3).trimmed(), u"Koper Dertien"_s);
    EXPECT_FALSE(type(*sortings, 2, 2, u"X99"_s));
    EXPECT_TRUE(type(*sortings, 2, 2, u"S20"_s));
    // An empty code passes, whereas a code that SRTKM does not have is refused.
    EXPECT_TRUE(type(*sortings, 2, 3, QString()));
    EXPECT_FALSE(type(*crops, 2, 1, u"ONBEKEND"_s));
    EXPECT_TRUE(type(*crops, 2, 1, u"TA"_s));
    EXPECT_FALSE(type(*crops, 4, 1, u"veel"_s));
    // A decimal comma is accepted and comes back as a point with two decimals: 12,5 becomes 12.50.
    // A word such as "veel" is refused.
    ASSERT_TRUE(type(*crops, 4, 1, u"12,5"_s));
    EXPECT_EQ(crops->GetCell(crops->ColumnOf(4), 1).trimmed(), u"12.50"_s);
}

// The batch's codes are checked against their tables as they are left.
TEST_F(DayStatementWindowTest, TheBatchsCodesAreCheckedAgainstTheirTables)
{
    Add(u"VEILING"_s, {{1, u"FH    "_s}, {2, u"FloraHolland"_s}});
    // A location is found by auction and code together, so "N" is known here for auction FH.
    Add(u"LOCATIE"_s, {{1, u"FH    "_s}, {2, u"N"_s}, {3, u"Naaldwijk"_s}});
    Add(u"KWAL"_s, {{1, u"A1"_s}, {2, u"Eerste keus"_s}});
    Add(u"SRTKMGW"_s, {{1, u"S20"_s}, {2, u"060"_s}});
    TDgAfsMut *window = Open();
    ASSERT_NE(window, nullptr);
    struct Case {
        int field;
        const char *text;
        bool accepted;
        const char *description;
    };
    // Field 28 names the characteristic against which field 32 is checked. With S20 in it, 060
    // exists in SRTKMGW and 070 does not, so it has to be filled before the cases run.
    window->SetFieldText(28, u"S20"_s);
    // The order counts: FH follows XX in field 6, so the location cases of field 20 run with a
    // known auction. Field 17 is the lenient one, where the unknown 999 is accepted and the
    // description says so. A null description is not compared.
    const Case cases[] = {
        {6, "XX", false, nullptr},          {6, "FH", true, "FloraHolland"},   {20, "Q", false, nullptr},
        {20, "N", true, "Naaldwijk"},       {21, "ZZ", false, nullptr},        {21, "A1", true, "Eerste keus"},
        {32, "070", false, nullptr},        {32, "060", true, nullptr},        {17, "999", true, "<<Onbekend Fust>>"},
        {9, "X", false, nullptr},           {9, "B", true, "Bem. Buro"},
    };
    for (const Case &c : cases) {
        window->SetFieldText(c.field, QString::fromLatin1(c.text));
        // FieldExit answers with the position to go to next. A refused text keeps the cursor where
        // it was, so any other position than the field's own counts as accepted.
        const int next = window->FieldExit(c.field, 1);
        EXPECT_EQ(next != window->Model().PositionOf(c.field), c.accepted) << c.field << " " << c.text;
        if (c.description != nullptr)
            EXPECT_EQ(window->GetFieldDescription(c.field).trimmed(), QString::fromLatin1(c.description)) << c.field;
    }
}

// The search buttons stand on the code fields and on the batch number; the
// rows of the right-hand column that belong together share one line.
TEST_F(DayStatementWindowTest, SearchButtonsAndTheRowsThatShareALine)
{
    TDgAfsMut *window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->Layout().twoColumns);
    // Finds a button by its place, since the test has no direct link from field to button. It must
    // share the value's parent and top, and overlap its right edge by one pixel: a value at x 100
    // with width 50 has its button at x 149.
    auto hasSearchButton = [window](int field) {
        TMutLabel *value = window->ValueLabel(field);
        if (value == nullptr)
            return false;
        for (auto *button : value->parentWidget()->findChildren<TItemZkButton *>(Qt::FindDirectChildrenOnly)) {
            if (button->y() == value->y() && button->x() == value->x() + value->width() - 1)
                return true;
        }
        return false;
    };
    for (int field : {1, 6, 10, 17, 20, 21, 25, 32, 33, 34, 35, 53})
        EXPECT_TRUE(hasSearchButton(field)) << field;
    for (int field : {2, 4, 9, 11, 40})
        EXPECT_FALSE(hasSearchButton(field)) << field;
    EXPECT_EQ(window->ValueLabel(9)->toolTip(),
              u"Prijsinstrument - Keuze uit: 'A' = Administratief / 'B' = Bem. Buro / 'K' = Klok / Leeg Laten"_s);
    // The product's description is the widest, the sale date's the narrowest.
    EXPECT_GT(window->DescriptionLabel(25)->width(), window->DescriptionLabel(6)->width());
    EXPECT_GT(window->DescriptionLabel(6)->width(), window->DescriptionLabel(4)->width());

    // Each entry pairs a field of the left-hand column with the fields that stand to its right on
    // the same line, in order from left to right.
    const std::pair<int, std::vector<int>> lines[] = {{7, {40, 41}}, {26, {37, 38, 39}}, {19, {62, 63, 64}}};
    const int rightColumn = window->ValueLabel(11)->x();
    for (const auto &[line, fields] : lines) {
        // Holds the right edge of the last value passed. Each prompt must begin beyond it, after
        // which the edge moves on to that prompt's own value.
        int left = window->ValueLabel(line)->geometry().right();
        for (int field : fields) {
            TMutLabel *value = window->ValueLabel(field);
            EXPECT_EQ(value->y(), window->ValueLabel(line)->y()) << field;
            EXPECT_GT(window->PromptLabel(field)->x(), left) << field << " overlaps the one before";
            left = value->geometry().right();
        }
        // The first extra field of each line is in step with the right-hand column, measured by
        // field 11.
        EXPECT_EQ(window->ValueLabel(fields.front())->x(), rightColumn) << fields.front();
    }
}

// Each search lists what the field may hold and the choice comes back into
// the field with its description.
TEST_F(DayStatementWindowTest, TheSearchesOfferWhatTheFieldMayHoldAndTheChoiceIsChecked)
{
    // Each table gets a record that the filter must leave out, with a lower key than the wanted
    // one. If a filter were lost, the choice would fall on that record and the check on the chosen
    // code would fail.
    Add(u"VEILING"_s, {{1, u"AA    "_s}, {2, u"Oude veiling"_s}, {8, u"N"_s}});
    Add(u"VEILING"_s, {{1, u"FH    "_s}, {2, u"FloraHolland"_s}, {8, u"J"_s}});
    Add(u"LOCATIE"_s, {{1, u"AA    "_s}, {2, u"A"_s}, {3, u"Elders"_s}});
    Add(u"LOCATIE"_s, {{1, u"FH    "_s}, {2, u"N"_s}, {3, u"Naaldwijk"_s}});
    Add(u"SRTKMGW"_s, {{1, u"S05"_s}, {2, u"001"_s}, {3, u"Knop"_s}});
    Add(u"SRTKMGW"_s, {{1, u"S20"_s}, {2, u"060"_s}, {3, u"60 cm"_s}});
    Add(u"BEDRFLOC"_s, {{1, u"000"_s}, {2, u"    1"_s}, {3, u"Andere kas"_s}});
    Add(u"BEDRFLOC"_s, {{1, u"001"_s}, {2, u"    7"_s}, {3, u"Kas Zeven"_s}});
    Add(u"PROD"_s, {{1, u"     40"_s}, {3, u"Anjer"_s}, {39, u"N"_s}});  // not offered
    Add(u"PROD"_s, {{1, u"     41"_s}, {3, u"Aster"_s}, {39, u"J"_s}});
    Add(u"PROD"_s, {{1, u"     42"_s}, {3, u"Roos"_s}, {39, u"J"_s}});
    TDgAfsMut *window = Open();
    ASSERT_NE(window, nullptr);
    // The search of field 32 takes its filter from this characteristic, so S20 must be in place
    // first.
    window->SetFieldText(28, u"S20"_s);
    struct Case {
        int field;
        const char *typed;
        const char *table;
        int filterField;
        const char *filterValue;
        const char *chosen;
        const char *description;
    };
    // An empty field starts at the first record offered. For the product, typed text sets the
    // starting place: "an" would reach Anjer, which field 39 keeps out, so Aster is chosen, while
    // "ro" reaches Roos. The filter for field 20 keeps the trailing spaces of the stored auction
    // code.
    const Case cases[] = {
        {6, "", "VEILING", 8, "J", "FH", "FloraHolland"},
        {20, "", "LOCATIE", 1, "FH    ", "N", "Naaldwijk"},
        {32, "", "SRTKMGW", 1, "S20", "060", "60 cm"},
        {53, "", "BEDRFLOC", 1, "001", "7", "Kas Zeven"},
        {25, "", "PROD", 39, "J", "41", "Aster"},
        {25, "an", "PROD", 39, "J", "41", "Aster"},
        {25, "ro", "PROD", 39, "J", "42", "Roos"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::number(c.field).toStdString() + " " + c.typed);
        window->SetFieldText(c.field, QString::fromLatin1(c.typed));
        ASSERT_TRUE(window->FieldSearch(c.field, 2));
        // The helper must be this window's own before its worker is used as the search.
        ASSERT_TRUE(window->IsOwnHelper(window->Helper));
        auto *search = dynamic_cast<TRcdZkr *>(window->Helper->Werker);
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(search->Table()->BaseTableName().toUpper(), QString::fromLatin1(c.table));
        if (c.filterField != 0) {
            EXPECT_EQ(search->FilterField(), c.filterField);
            EXPECT_EQ(search->FilterValue(), QString::fromLatin1(c.filterValue));
        }
        // The choice is read from the field after Settle, not straight after Choose.
        search->Choose();
        Settle();
        EXPECT_EQ(window->GetFieldText(c.field).trimmed(), QString::fromLatin1(c.chosen));
        EXPECT_EQ(window->GetFieldDescription(c.field).trimmed(), QString::fromLatin1(c.description));
    }
    // A window opened for one batch does not go to another.
    EXPECT_FALSE(window->FieldSearch(1, 2));
}

// The batch number: another batch of the company is loaded and the cursor
// moves four on; an unknown one stays. Leaving the packages moves five on.
TEST_F(DayStatementWindowTest, TheBatchNumberLoadsAnotherBatchAndMovesFourOn)
{
    const QString other = u"2026031000002"_s;
    // Field 43 is the company. This batch has the 001 of the window; the next one has 002 and must
    // not be loaded.
    Add(u"DAGPTY"_s, {{1, other}, {2, u"200000"_s}, {3, u" 2"_s}, {12, u"20260310"_s}, {43, u"001"_s}});
    Add(u"DAGPTY"_s, {{1, u"2026031000009"_s}, {2, u"900000"_s}, {43, u"002"_s}});
    // Open mode 0 leaves the batch number free to change. In mode 1 the search on field 1 is
    // refused.
    TDgAfsMut *window = Open(3, 0);
    ASSERT_NE(window, nullptr);
    const int first = window->Model().PositionOf(1);
    window->SetFieldText(1, u"2026031000009"_s);
    EXPECT_EQ(window->FieldExit(1, 1), first) << "a batch of another company";
    window->SetFieldText(1, kBatch);
    EXPECT_EQ(window->FieldExit(1, 1), first + 4);
    EXPECT_EQ(window->GetFieldText(2).trimmed(), u"100000"_s);

    // The company's batches to choose from; the choice is loaded.
    ASSERT_TRUE(window->FieldSearch(1, 2));
    auto *search = dynamic_cast<TRcdZkr *>(window->Helper->Werker);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->FilterField(), 43);
    EXPECT_EQ(search->FilterValue(), u"001"_s);
    // Moves the search to the second batch first, so that the choice does not simply return the
    // batch already shown.
    search->SeekText(other);
    search->Choose();
    Settle();
    EXPECT_EQ(window->GetFieldText(1).trimmed(), other);
    EXPECT_EQ(window->GetFieldText(2).trimmed(), u"200000"_s);

    EXPECT_EQ(window->FieldExit(8, 1), window->Model().PositionOf(8) + 5);
}

// Each tab searches its code column; the choice is checked as typed text is.
TEST_F(DayStatementWindowTest, TheTabsSearchTheirCodeColumnAndTheSortingsNameTheirCharacteristic)
{
    // The search text "dertien" is meant to find this relation by its field 2, in spite of the
    // lower case.
    Add(u"RELATIE"_s, {{1, u"    13"_s}, {2, u"DERTIEN"_s}, {3, u"Koper Dertien"_s}, {20, u"   303"_s}, {30, u"J"_s}});
    Add(u"SRTKM"_s, {{1, u"S20"_s}, {2, u"Lengte"_s}});
    Add(u"TEELT"_s, {{1, u"TA"_s}, {2, u"Tulp"_s}});
    TDgAfsMut *window = Open();
    ASSERT_NE(window, nullptr);
    struct Case {
        int tab;
        const char *typed;
        const char *table;
        const char *chosen;
    };
    const Case cases[] = {{22, "dertien", "RELATIE", "13"}, {23, "", "SRTKM", "S20"}, {54, "", "TEELT", "TA"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tab);
        auto *table = dynamic_cast<TDgDetailTbl *>(window->EmbeddedTable(c.tab));
        ASSERT_NE(table, nullptr);
        const int column = table->SearchColumn();
        ASSERT_NE(table->Grid.Columns(column), nullptr);
        EXPECT_NE(table->Grid.Columns(column)->Button, nullptr);
        // The column next to the code column must refuse, which shows that the search hangs on the
        // column and not on the tab as a whole.
        EXPECT_FALSE(table->CellSearch(column + 1, 3, 2)) << "only the code column searches";
        table->CurrentColumn = column;
        table->CurrentRow = 3;
        table->SetCell(column, 3, QString::fromLatin1(c.typed));
        ASSERT_TRUE(table->CellSearch(column, 3, 2));
        ASSERT_TRUE(table->IsOwnHelper(table->Helper));
        auto *search = dynamic_cast<TRcdZkr *>(table->Helper->Werker);
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(search->Table()->BaseTableName().toUpper(), QString::fromLatin1(c.table));
        search->Choose();
        Settle();
        EXPECT_EQ(table->GetCell(column, 3).trimmed(), QString::fromLatin1(c.chosen));
    }
    // The buyer's check ran: its number at the batch's auction and its name.
    auto *buyers = dynamic_cast<TDgBuyTbl *>(window->EmbeddedTable(22));
    // Nothing was typed in these two cells, so their contents show that the choice went through
    // the same check as a typed buyer.
    EXPECT_EQ(buyers->GetCell(buyers->ColumnOf(6), 3).trimmed(), u"303"_s);
    EXPECT_EQ(buyers->GetCell(2, 3).trimmed(), u"Koper Dertien"_s);

    // On a sorting's code the status line names the characteristic.
    auto *sortings = dynamic_cast<TDgScdTbl *>(window->EmbeddedTable(23));
    // Row 1 holds the fixture's S20, for which SRTKM gives the name "Lengte" that opens the status
    // line.
    sortings->CurrentColumn = sortings->ColumnOf(2);
    sortings->CurrentRow = 1;
    sortings->EnterCell();
    EXPECT_EQ(window->StatusLine()->text(),
              u"Lengte ... [Tab] = Zoeken ... [Enter] op Leeg = Hele Regel Wissen"_s);
    // Row 3 was filled by the search above, so an empty code is looked for in row 4.
    sortings->CurrentRow = 4;
    sortings->EnterCell();
    EXPECT_FALSE(window->StatusLine()->text().contains(u"Hele Regel Wissen"_s)) << "an empty code has the column's own";
}

// Viewed only (kind 4), the tabs offer no searches.
TEST_F(DayStatementWindowTest, KindFourTabsHaveNoSearch)
{
    TDgAfsMut *window = Open(4);
    ASSERT_NE(window, nullptr);
    for (int tab : {22, 23, 54}) {
        auto *table = dynamic_cast<TDgDetailTbl *>(window->EmbeddedTable(tab));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->Grid.Columns(table->SearchColumn())->Button, nullptr) << tab;
        // The search is also called directly, as a missing button alone would not prove that it is
        // refused.
        EXPECT_FALSE(table->CellSearch(table->SearchColumn(), 1, 2)) << tab;
    }
}

}  // namespace
