// The day-statement grid offscreen: opened from the delivery-note
// registration for one letter, the typed administration number checked at
// the row's auction, a changed price saved into the sale and the batch
// totals, and the view-only kind.

#include "orders/ui/tests/window_test_support.h"

#include "offers/day_statement_details.h"
#include "offers/ui/day_statement_grid_window.h"
#include "offers/ui/day_statement_windows.h"
#include "orders/order_registration.h"
#include "orders/ui/delivery_note_registration_window.h"
#include "orders/ui/colour_legend.h"
#include "windows/ui/search_worker.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Fills a data directory with one relation, three batches and two sales, and gives the tests
// helpers to type into a grid and to read stored records back. The expected totals in the tests
// all rest on these few records.
class DayStatementGridWindowTest : public order_window_test::WindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenDataDirectory(false));
        // Relation 10 carries 301 in field 20, the administration number that the typing tests
        // enter and expect.
        Add(u"RELATIE"_s, {{1, u"    10"_s}, {2, u"BLOEM"_s}, {3, u"Bloem BV"_s}, {8, u"0297-123456"_s},
                            {12, u"inkoop@bloem.nl"_s}, {20, u"   301"_s}});
        // The first two batches share letter 100000 and differ in sequence, the third has another
        // letter. Only the first gets sales, so a wrongly chosen batch shows at once.
        Lot(u"2026031000001"_s, u"100000"_s, u" 1"_s);
        Lot(u"2026031000002"_s, u"100000"_s, u" 2"_s);
        Lot(u"2026031000003"_s, u"200000"_s, u" 1"_s);
        // With 50 pieces per package the sales come to 10 x 50 x 0.40 = 200.00 and 4 x 50 x 0.30 =
        // 60.00.
        Sale(u"2026031000001"_s, u"     1"_s, u"10"_s, u"0.40"_s);
        Sale(u"2026031000001"_s, u"     2"_s, u"4"_s, u"0.30"_s);
        m_main.resize(1400, 900);
        m_main.show();
    }
    void TearDown() override
    {
        // The hook is static and would outlive the test, so it is emptied here. The windows are
        // closed before the data directory, because they work on its tables.
        TOrdRRegistrTbl::DayStatementWindowHook() = {};
        m_main.closeAllSubWindows();
        Settle();
        CloseDataDirectory();
    }
    // Adds a batch of 10-03-2026, with that day also stored as 20260310 in field 12. The codes FH,
    // N, G, J and K12 come back in the status line test, so changing one here breaks the text
    // expected there.
    void Lot(const QString &number, const QString &letter, const QString &sequence)
    {
        Add(u"DAGPTY"_s, {{1, number}, {2, letter}, {3, sequence}, {4, u"10-03-2026"_s}, {6, u"FH    "_s},
                          {12, u"20260310"_s}, {16, u"K12"_s}, {19, u"J"_s}, {20, u"N"_s}, {26, u"G"_s},
                          {43, u"001"_s}});
    }
    // Adds a sale to relation 10 at 50 pieces per package. Numbers are padded with blanks on the
    // left to the width of their field, as the tables store them.
    void Sale(const QString &lot, const QString &sequence, const QString &packages, const QString &price)
    {
        Add(u"DAGBUY"_s, {{1, lot}, {3, u"    10"_s}, {4, price}, {6, u"   301"_s}, {8, packages}, {9, u"50"_s},
                          {12, u"001"_s}, {14, u"REF"_s}, {15, sequence}});
    }
    // Opens the table anew, so it sees what was saved and not what a grid holds. index counts from
    // 0 among the records of the batch: with two sales, 1 gives the second. When there are fewer,
    // the result is "<geen>", which the deletion test relies on.
    QString Stored(const QString &table, const QString &batch, int n, int index = 0)
    {
        auto file = plonix::testing::OpenDataTable(table);
        file->SetIndexNr(0);
        int at = 0;
        for (file->First(); !file->Eof(); file->Next()) {
            // The counter only goes up for records of the wanted batch, since the second half of
            // the condition is skipped for others.
            if (file->GetFieldText(1).trimmed() == batch && at++ == index)
                return file->GetFieldText(n).trimmed();
        }
        return u"<geen>"_s;
    }
    // Stands in for a user who types a text and leaves the cell. The result is the verdict of
    // CellExit, where false means that the text was refused. The proposed next cell is dropped; a
    // test that needs it calls CellExit itself.
    static bool Type(TDgAfsTbl &grid, int column, int row, const QString &text)
    {
        grid.CurrentColumn = column;
        grid.CurrentRow = row;
        grid.SetCell(column, row, text);
        grid.Modified = true;
        int nextColumn = column;
        int nextRow = row;
        return grid.CellExit(column, row, 1, nextColumn, nextRow);
    }
};

TEST_F(DayStatementGridWindowTest, TheRegistrationOpensTheBatchesOfItsLetter)
{
    // Fills the hook through which the registration opens this window; the test then calls the
    // hook as the registration would.
    InstallDayStatementWindows();
    const auto &open = TOrdRRegistrTbl::DayStatementWindowHook();
    ASSERT_TRUE(open);
    TAlgChldVen *window =
        open(&m_main, &m_main, order_registration::DayStatementAnswers(u"10-03-26"_s, u"100000"_s, u" 1"_s), 0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), u"Bekijk Dagafschriften"_s);
    auto &grid = *static_cast<TDgAfsTbl *>(window->Werker);
    EXPECT_EQ(grid.VisibleRows, 8);
    // The batch of letter 100000/1 with its two sales; not sequence 2, not
    // the other letter.
    EXPECT_EQ(grid.GetCell(TDgAfsTbl::kMarkerColumn, 1), u"*"_s);
    // Column 0 of a batch row holds the letter number. Row 1 is the batch, rows 2 and 3 are its
    // sales, and row 4 must be empty.
    EXPECT_EQ(grid.GetCell(0, 1).trimmed(), u"100000"_s);
    EXPECT_EQ(grid.GetCell(TDgAfsTbl::kBuyerColumn, 2).trimmed(), u"10"_s);
    EXPECT_EQ(grid.GetCell(TDgAfsTbl::kBuyerSearchCodeColumn, 2).trimmed(), u"BLOEM"_s);
    EXPECT_EQ(grid.GetCell(TDgAfsTbl::kPackagesColumn, 3).trimmed(), u"4"_s);
    EXPECT_TRUE(grid.GetCell(TDgAfsTbl::kMarkerColumn, 4).trimmed().isEmpty());
    EXPECT_TRUE(grid.GetCell(0, 4).trimmed().isEmpty());
    // Counts batches only; the two sale rows do not add to it.
    EXPECT_EQ(grid.Loaded().batchCount, 1);
    // The letter date 10-03-26 lies in the middle of this period, with 61 days on either side.
    EXPECT_EQ(grid.HeaderText(), u"Briefnr: 100000 1 Periode: 08-01-26 t/m 10-05-26"_s);
    // The batch row in black, its sales in blue.
    EXPECT_EQ(grid.GridRow(1)->TextColour, TColor(0x000000));
    // A TColor holds blue in its highest byte, so 0xFF0000 is blue and not red.
    EXPECT_EQ(grid.GridRow(2)->TextColour, TColor(0xFF0000));
    // Under the sales: 14 packages, 700 pieces, (200 + 60) / 700.
    EXPECT_EQ(grid.GetCell(TDgAfsTbl::kPackagesColumn, grid.FooterRow()).trimmed(), u"14"_s);
    EXPECT_EQ(grid.GetCell(TDgAfsTbl::kPerPackageColumn, grid.FooterRow()).trimmed(), u"700"_s);
    // The average is weighted by pieces: 260 / 700 = 0.3714, shown as 0.371. A plain mean of 0.40
    // and 0.30 would give 0.350.
    EXPECT_EQ(grid.GetCell(TDgAfsTbl::kPriceColumn, grid.FooterRow()).trimmed(), u"0.371"_s);
}

TEST_F(DayStatementGridWindowTest, ATypedBuyerIsCheckedAndAChangedPriceSaved)
{
    // The answers are a list by position, of which this test fills only 12 and 13, the first and
    // last day of the period.
    QStringList answers(96);
    answers[12] = u"01-03-26"_s;
    answers[13] = u"31-03-26"_s;
    TAlgChldVen *window = OpenDayStatementGrid(&m_main, &m_main, answers, 1, u"Corrigeren Dagafschriften"_s, 0, 0);
    ASSERT_NE(window, nullptr);
    auto &grid = *static_cast<TDgAfsTbl *>(window->Werker);
    EXPECT_EQ(grid.VisibleRows, 20);
    ASSERT_EQ(grid.GetCell(TDgAfsTbl::kMarkerColumn, 1), u"*"_s);

    // An unknown number is refused with a message, and the buyer already in the row is cleared
    // with it. The next entry, 301, has to bring buyer 10 back.
    EXPECT_FALSE(Type(grid, TDgAfsTbl::kAdminColumn, 2, u"999"_s));
    EXPECT_TRUE((*m_interaction)->MessageTexts().contains(QString::fromLatin1(kUnknownBuyerAtAuction)));
    EXPECT_TRUE(grid.GetCell(TDgAfsTbl::kBuyerColumn, 2).trimmed().isEmpty());
    ASSERT_TRUE(Type(grid, TDgAfsTbl::kAdminColumn, 2, u"   301"_s));
    EXPECT_EQ(grid.GetCell(TDgAfsTbl::kBuyerColumn, 2).trimmed(), u"10"_s);
    // A text that is no number is refused; 0.5 is accepted and shown with two decimals.
    EXPECT_FALSE(Type(grid, TDgAfsTbl::kPriceColumn, 2, u"duur"_s));
    ASSERT_TRUE(Type(grid, TDgAfsTbl::kPriceColumn, 2, u"0.5"_s));
    EXPECT_EQ(grid.GetCell(TDgAfsTbl::kPriceColumn, 2).trimmed(), u"0.50"_s);

    ASSERT_TRUE(grid.SaveAll());
    // The new price gives a sale of 10 x 50 x 0.50 = 250.00. With the untouched 60.00 the batch
    // comes to 310.00, while its pieces stay at 14 x 50 = 700.
    EXPECT_EQ(Stored(u"DAGBUY"_s, u"2026031000001"_s, 4), u"0.50"_s);
    EXPECT_EQ(Stored(u"DAGBUY"_s, u"2026031000001"_s, 5), u"250.00"_s);
    EXPECT_EQ(Stored(u"DAGPTY"_s, u"2026031000001"_s, 11), u"700"_s);
    EXPECT_EQ(Stored(u"DAGPTY"_s, u"2026031000001"_s, 15), u"310.00"_s);
    // Index 1 reads the second sale, whose buyer must not have changed.
    EXPECT_EQ(Stored(u"DAGBUY"_s, u"2026031000001"_s, 3, 1), u"10"_s) << "the other sale stays";
}

// Uses the same period as the editing tests and differs only in the kind, 4 instead of 1. The
// sample takes two batch columns and two sale columns.
TEST_F(DayStatementGridWindowTest, KindFourOnlyShows)
{
    QStringList answers(96);
    answers[12] = u"01-03-26"_s;
    answers[13] = u"31-03-26"_s;
    TAlgChldVen *window = OpenDayStatementGrid(&m_main, &m_main, answers, 4, u"Corrigeren Dagafschriften"_s, 0, 0);
    ASSERT_NE(window, nullptr);
    auto &grid = *static_cast<TDgAfsTbl *>(window->Werker);
    for (int column : {0, 3, TDgAfsTbl::kAdminColumn, TDgAfsTbl::kPriceColumn})
        EXPECT_FALSE(grid.ColumnEditable(column)) << column;
}

// Function 56 of the question window links the product's batches of the
// period to the crop (the question window registers the function).
TEST_F(DayStatementGridWindowTest, FiftySixLinksTheProductsBatchesOfThePeriodToTheCrop)
{
    {
        // The inner block closes the table again before the function under test opens it. All
        // three batches get the same product and 500 pieces.
        auto batches = plonix::testing::OpenDataTable(u"DAGPTY"_s);
        batches->SetIndexNr(0);
        for (batches->First(); !batches->Eof(); batches->Next()) {
            batches->SetFieldAndPost(25, u"     42"_s);
            batches->SetFieldAndPost(11, u"500"_s);
        }
    }
    // This list is longer because position 126 is used. The period is narrowed to the one day that
    // all batches carry.
    QStringList answers(137);
    answers[12] = u"10-03-26"_s;
    answers[13] = u"10-03-26"_s;
    answers[44] = u"     42"_s;
    answers[126] = u"TA"_s;
    // The first run links the three batches. The second finds them linked already and returns 0,
    // so running the function again does no harm.
    EXPECT_EQ(RunDayStatementCropLinks(answers), 3);
    EXPECT_EQ(RunDayStatementCropLinks(answers), 0) << "a batch with a crop keeps it";
    // The 500 comes from field 11 of the batch, set above, and must turn up in the link record.
    EXPECT_EQ(Stored(u"DAGTLT"_s, u"2026031000001"_s, 3), u"500"_s);
}

}  // namespace

namespace {

TEST_F(DayStatementGridWindowTest, DeletingASaleRemovesItsRecordOnSaveAndABatchRowStays)
{
    QStringList answers(96);
    answers[12] = u"01-03-26"_s;
    answers[13] = u"31-03-26"_s;
    TAlgChldVen *window = OpenDayStatementGrid(&m_main, &m_main, answers, 1, u"Corrigeren Dagafschriften"_s, 0, 0);
    ASSERT_NE(window, nullptr);
    auto &grid = *static_cast<TDgAfsTbl *>(window->Werker);
    ASSERT_EQ(grid.GetCell(TDgAfsTbl::kMarkerColumn, 1), u"*"_s);

    // Row 1 is a batch row: deleting it must only give the message, and the second sale must still
    // stand in row 3.
    grid.CurrentRow = 1;
    grid.CurrentColumn = 2;
    grid.Delete();
    EXPECT_TRUE((*m_interaction)->MessageTexts().contains(QString::fromLatin1(kDayStatementGridNoBatchDelete)));
    EXPECT_EQ(grid.GetCell(TDgAfsTbl::kPackagesColumn, 3).trimmed(), u"4"_s);

    // The second sale (4 packages) goes; the rows below move up.
    grid.CurrentRow = 3;
    grid.Delete();
    // The first sale keeps its place, and the marker of the next batch has moved from row 4 to row
    // 3.
    EXPECT_EQ(grid.GetCell(TDgAfsTbl::kPackagesColumn, 2).trimmed(), u"10"_s);
    EXPECT_EQ(grid.GetCell(TDgAfsTbl::kMarkerColumn, 3), u"*"_s);
    EXPECT_TRUE(grid.Modified);
    ASSERT_TRUE(grid.SaveAll());
    // Until SaveAll the deletion is only checked in the grid; here the second sale must be gone
    // from the table. The batch keeps 10 packages and 10 x 50 x 0.40 = 200.00.
    EXPECT_EQ(Stored(u"DAGBUY"_s, u"2026031000001"_s, 8, 1), u"<geen>"_s);
    EXPECT_EQ(Stored(u"DAGPTY"_s, u"2026031000001"_s, 13), u"10"_s);
    EXPECT_EQ(Stored(u"DAGPTY"_s, u"2026031000001"_s, 15), u"200.00"_s);
}

// A batch row's codes are checked as they are left; another product brings
// its sorting codes and values.
TEST_F(DayStatementGridWindowTest, ABatchRowsCodesAreCheckedAndAProductBringsItsSortings)
{
    // One valid record per table is enough: a code counts as known when it is found there. Product
    // 42 names sorting code S20 and value 060, which the grid has to take over.
    Add(u"PROD"_s, {{1, u"     42"_s}, {3, u"Roos"_s}, {16, u"S20"_s}, {8, u"060"_s}});
    Add(u"FUST"_s, {{1, u" 575"_s}, {2, u"Emmer"_s}});
    Add(u"SRTKM"_s, {{1, u"S20"_s}});
    Add(u"SRTKMGW"_s, {{1, u"S20"_s}, {2, u"060"_s}});
    Add(u"KWAL"_s, {{1, u"A1"_s}, {2, u"Eerste keus"_s}});
    QStringList answers(96);
    answers[12] = u"01-03-26"_s;
    answers[13] = u"31-03-26"_s;
    TAlgChldVen *window = OpenDayStatementGrid(&m_main, &m_main, answers, 1, u"Corrigeren Dagafschriften"_s, 0, 0);
    ASSERT_NE(window, nullptr);
    auto &grid = *static_cast<TDgAfsTbl *>(window->Werker);
    ASSERT_EQ(grid.GetCell(TDgAfsTbl::kMarkerColumn, 1), u"*"_s);
    EXPECT_FALSE(Type(grid, 3, 1, u"99"_s)) << "no such product";
    // Typed without the leading blanks of the stored key and still found, as is packaging 575
    // further on.
    ASSERT_TRUE(Type(grid, 3, 1, u"42"_s));
    EXPECT_EQ(grid.GetCell(6, 1).trimmed(), u"S20"_s);
    EXPECT_EQ(grid.GetCell(10, 1).trimmed(), u"060"_s);
    EXPECT_FALSE(Type(grid, 4, 1, u"999"_s)) << "no such packaging";
    EXPECT_TRUE(Type(grid, 4, 1, u"575"_s));
    EXPECT_FALSE(Type(grid, 5, 1, u"ZZ"_s)) << "no such quality";
    EXPECT_TRUE(Type(grid, 5, 1, u"A1"_s));
    EXPECT_FALSE(Type(grid, 7, 1, u"X99"_s)) << "no such sorting characteristic";
    // Values are checked per sorting code: 070 is refused because only 060 is listed under S20.
    EXPECT_FALSE(Type(grid, 10, 1, u"070"_s)) << "not a value of S20";
    EXPECT_TRUE(Type(grid, 10, 1, u"060"_s));
}

}  // namespace

namespace {

// The whole of March 2026, which includes the sale date 10-03-2026 of the fixture's batches.
QStringList Period()
{
    QStringList answers(96);
    answers[12] = u"01-03-26"_s;
    answers[13] = u"31-03-26"_s;
    return answers;
}

// Above the grid its title and the legend of the row colours; the status
// line tells about the row the cursor is on.
TEST_F(DayStatementGridWindowTest, TheTitleTheLegendAndTheStatusLineOfARow)
{
    TAlgChldVen *window = OpenDayStatementGrid(&m_main, &m_main, Period(), 1, u"Corrigeren Dagafschriften"_s, 0, 0);
    ASSERT_NE(window, nullptr);
    auto &grid = *static_cast<TDgAfsTbl *>(window->Werker);
    ASSERT_NE(grid.HeadingLabels[0], nullptr);
    EXPECT_GE(grid.HeadingLabels[0]->y(), 0) << "the title stands inside the window";
    EXPECT_EQ(grid.HeaderText(), u"Periode : 01-03-26 t/m 31-03-26"_s);
    auto *legend = dynamic_cast<TColourLegend *>(grid.Legend());
    ASSERT_NE(legend, nullptr);
    EXPECT_GE(legend->y(), 0);
    ASSERT_EQ(legend->EntryCount(), 2);
    EXPECT_EQ(legend->EntryText(0), u"= Partijregel"_s);
    EXPECT_EQ(legend->EntryColour(0), TColor(0x000000));
    EXPECT_EQ(legend->EntryText(1), u"= Koopjes regel(s)"_s);
    EXPECT_EQ(legend->EntryColour(1), TColor(0xFF0000));

    // One expected status line: the row to enter, its text and its two colours.
    struct Case {
        int row;
        const char *text;
        QColor background;
        QColor foreground;
    };
    // The batch row shows codes written by Lot, in yellow on grey. The sale rows show the
    // relation's details and their own turnover, 200.00 and 60.00, in white on blue.
    const Case cases[] = {
        {1, "Verk.datum: 10-03-2026   Veiling: FH - N   Goedgek.: G -    Def.: J   Keurm.code: K12", QColor(128, 128, 128),
         QColor(255, 255, 0)},
        {2, "Koper: Bloem BV   E-mail: inkoop@bloem.nl   Tel.nr: 0297-123456   Omzet: 200.00", QColor(0, 0, 255),
         QColor(255, 255, 255)},
        {3, "Koper: Bloem BV   E-mail: inkoop@bloem.nl   Tel.nr: 0297-123456   Omzet: 60.00", QColor(0, 0, 255),
         QColor(255, 255, 255)},
    };
    for (const Case &c : cases) {
        grid.CurrentRow = c.row;
        grid.CurrentColumn = 2;
        // The cursor is placed by hand, so the test calls EnterCell itself to have the status line
        // filled for the new row.
        grid.EnterCell();
        EXPECT_EQ(grid.StatusLine()->text(), QString::fromLatin1(c.text)) << c.row;
        EXPECT_EQ(grid.StatusLine()->palette().color(QPalette::Window), c.background) << c.row;
        EXPECT_EQ(grid.StatusLine()->palette().color(QPalette::WindowText), c.foreground) << c.row;
    }
    // isVisibleTo asks whether the button would show within its window, so the result does not
    // depend on the window being on screen.
    EXPECT_TRUE(grid.DeleteButton()->isVisibleTo(window));
    EXPECT_EQ(grid.DeleteButton()->text(), u"&Verwijder"_s);
}

// A typed buyer must be a relation: its search code and its number at the
// row's auction follow, and the cursor skips the search code.
TEST_F(DayStatementGridWindowTest, ATypedBuyerBringsItsSearchCodeAndNumber)
{
    TAlgChldVen *window = OpenDayStatementGrid(&m_main, &m_main, Period(), 1, u"Corrigeren Dagafschriften"_s, 0, 0);
    ASSERT_NE(window, nullptr);
    auto &grid = *static_cast<TDgAfsTbl *>(window->Werker);
    EXPECT_FALSE(Type(grid, TDgAfsTbl::kBuyerColumn, 2, u"77"_s)) << "no such relation";
    // Both cells are emptied first, so the values found later can only come from the check of the
    // typed buyer.
    grid.SetCell(TDgAfsTbl::kBuyerSearchCodeColumn, 2, QString());
    grid.SetCell(TDgAfsTbl::kAdminColumn, 2, QString());
    grid.CurrentColumn = TDgAfsTbl::kBuyerColumn;
    grid.CurrentRow = 2;
    grid.SetCell(TDgAfsTbl::kBuyerColumn, 2, u"10"_s);
    int nextColumn = 0;
    int nextRow = 0;
    // CellExit is called directly because the proposed next cell matters here: it starts at 0 and
    // must become the administration number, past the search code.
    ASSERT_TRUE(grid.CellExit(TDgAfsTbl::kBuyerColumn, 2, 1, nextColumn, nextRow));
    EXPECT_EQ(nextColumn, TDgAfsTbl::kAdminColumn);
    // Compared without trimming: the typed "10" must have been padded to the stored width of six.
    EXPECT_EQ(grid.GetCell(TDgAfsTbl::kBuyerColumn, 2), u"    10"_s);
    EXPECT_EQ(grid.GetCell(TDgAfsTbl::kBuyerSearchCodeColumn, 2).trimmed(), u"BLOEM"_s);
    EXPECT_EQ(grid.GetCell(TDgAfsTbl::kAdminColumn, 2).trimmed(), u"301"_s);
}

// The searches of the grid; a view-only grid has none and no delete button.
TEST_F(DayStatementGridWindowTest, TheColumnsSearchTheirTablesAndKindFourNone)
{
    Add(u"SRTKM"_s, {{1, u"S20"_s}, {2, u"Lengte"_s}});
    // A value of another sorting code, placed before the wanted one. A search that ignored the
    // code in column 6 could pick it.
    Add(u"SRTKMGW"_s, {{1, u"S05"_s}, {2, u"001"_s}});
    Add(u"SRTKMGW"_s, {{1, u"S20"_s}, {2, u"060"_s}, {3, u"60 cm"_s}});
    Add(u"PROD"_s, {{1, u"     40"_s}, {3, u"Anjer"_s}, {39, u"N"_s}});  // not offered
    Add(u"PROD"_s, {{1, u"     42"_s}, {3, u"Roos"_s}, {39, u"J"_s}});
    TAlgChldVen *window = OpenDayStatementGrid(&m_main, &m_main, Period(), 1, u"Corrigeren Dagafschriften"_s, 0, 0);
    ASSERT_NE(window, nullptr);
    auto &grid = *static_cast<TDgAfsTbl *>(window->Werker);
    // The search in column 10 depends on the code in column 6 of the same row.
    grid.SetCell(6, 1, u"S20"_s);
    struct Case {
        int column;
        int row;
        const char *table;
        const char *chosen;
    };
    // Each search must open on its own table, and choosing must bring the listed code into the
    // cell. For the product that is 42, since 40 is marked N and filtered out.
    const Case cases[] = {{TDgAfsTbl::kBuyerColumn, 2, "RELATIE", "10"},
                          {6, 1, "SRTKM", "S20"},
                          {10, 1, "SRTKMGW", "060"},
                          {3, 1, "PROD", "42"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_NE(grid.Grid.Columns(c.column)->Button, nullptr);
        grid.CurrentColumn = c.column;
        grid.CurrentRow = c.row;
        ASSERT_TRUE(grid.CellSearch(c.column, c.row, 2));
        auto *search = dynamic_cast<TRcdZkr *>(grid.Helper->Werker);
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(search->Table()->BaseTableName().toUpper(), QString::fromLatin1(c.table));
        if (c.column == 3) {
            EXPECT_EQ(search->FilterField(), 39) << "the active products only";
            EXPECT_EQ(search->FilterValue(), u"J"_s);
        }
        // Takes the record the search stands on; the cell is read only after Settle, when the
        // choice has come through.
        search->Choose();
        Settle();
        EXPECT_EQ(grid.GetCell(c.column, c.row).trimmed(), QString::fromLatin1(c.chosen));
    }
    EXPECT_EQ(grid.GetCell(TDgAfsTbl::kAdminColumn, 2).trimmed(), u"301"_s) << "the chosen buyer was checked";
    // The letter number is the counterexample: a column without a search reports false even in an
    // editable grid.
    EXPECT_FALSE(grid.CellSearch(0, 1, 2)) << "the letter number has no search";

    // A second window over the same data, now view-only: the buyer column that could be searched
    // above must have no search, no button and no delete button beside it.
    TAlgChldVen *shown = OpenDayStatementGrid(&m_main, &m_main, Period(), 4, u"Corrigeren Dagafschriften"_s, 0, 0);
    ASSERT_NE(shown, nullptr);
    auto &viewOnly = *static_cast<TDgAfsTbl *>(shown->Werker);
    EXPECT_FALSE(viewOnly.CellSearch(TDgAfsTbl::kBuyerColumn, 2, 2));
    EXPECT_EQ(viewOnly.Grid.Columns(TDgAfsTbl::kBuyerColumn)->Button, nullptr);
    EXPECT_FALSE(viewOnly.DeleteButton()->isVisibleTo(shown));
}

}  // namespace
