// The relation window's tab "Leveringen" and its relation-products window,
// and the trip tab "Partijen", offscreen on a data directory made from the
// default dictionary.

#include "orders/ui/tests/window_test_support.h"
#include "core/app_functions.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/globals_qzt.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tests/template_data_directory.h"
#include "masters/ui/relation_window.h"
#include "orders/order.h"
#include "orders/relation_products.h"
#include "orders/tests/order_test_support.h"
#include "orders/ui/order_line_tabs.h"
#include "orders/ui/order_sorts_window.h"
#include "orders/ui/relation_products_window.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>

#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using orders_test::N;
namespace rf = relation_product_fields;
namespace lf = order_line_fields;

// The relation window, the windows it opens and the sort window are tested here on one company,
// relation 100 and products 7 and 8. Tests type into the grids through Type, which runs the same
// exit rules as the keyboard, then save and read the tables back. The services of the relation
// window are shared by the whole process, so SetUp swaps them and TearDown puts the earlier ones
// back. The trip tab tests below build on this fixture.
class OrderLineTabsWindowTest : public order_window_test::WindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenDataDirectory(true));
        // Emptied before the classes are bound on the next line, so that anything the binding puts
        // there is not wiped again. The earlier set is kept for TearDown.
        m_previous = SetRelationWindowServices({});
        BindOrderLineTabClasses();
        Add(u"INSTEL"_s, {});
        Add(u"PAKKET"_s, {});
        Add(u"BEDRF"_s, { { 1, u"001"_s }, { 2, u"Kwekerij De Tuin"_s } });
        // N writes a number at the width of its field, here 100 in six positions. The keys only
        // match when stored and searched numbers have the same width.
        Add(u"RELATIE"_s, { { 1, N(100, 6) }, { 2, u"JANSEN"_s }, { 3, u"Jansen Bloemen"_s } });
        Add(u"PROD"_s, { { 1, N(7, 7) }, { 3, u"Roos Avalanche"_s }, { 39, u"J"_s } });
        Add(u"PROD"_s, { { 1, N(8, 7) }, { 3, u"Tulp"_s }, { 39, u"J"_s } });
        m_main.resize(1200, 900);
        m_main.show();
    }
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        Settle();
        // Comes after the windows have closed, so that no open relation window sees its services
        // change.
        SetRelationWindowServices(m_previous);
        CloseDataDirectory();
    }
    TRelMut *OpenRelation()
    {
        TAlgChldVen *window = OpenWorkerWindow<TRelMut>(&m_main, &m_main, 0, 0, TableIdRELATIE, 1,
            u"Relaties"_s, QStringList { u"100"_s }, quint16(3), TOnChosen());
        return window != nullptr ? static_cast<TRelMut *>(window->Werker) : nullptr;
    }
    // FieldSearch only reports success and does not hand over the window it opened. This finds it
    // by the class of its worker, and gives null when there is none.
    TRlPrdTbl *FindRelationProducts()
    {
        for (TAlgChldVen *window : m_main.findChildren<TAlgChldVen *>()) {
            if (auto *browse = dynamic_cast<TRlPrdTbl *>(window->Werker)) {
                return browse;
            }
        }
        return nullptr;
    }
    // Puts the cursor in the cell, fills it and leaves it, as a user would. The result is that of
    // CellExit: false means that the value was refused and the cursor has to stay. The text goes
    // in before the exit, because the rules read it there and may rewrite it or fill other cells.
    // The next cell that CellExit proposes is ignored.
    template <class Grid> static bool Type(Grid &grid, int column, int row, const QString &text)
    {
        grid.CurrentColumn = column;
        grid.CurrentRow = row;
        grid.SetCell(column, row, text);
        grid.Modified = true;
        int nextColumn = column;
        int nextRow = row;
        return grid.CellExit(column, row, 2, nextColumn, nextRow);
    }
    QString StoredDescription(int relation, int product)
    {
        TStrList record;
        return ReadRelationProduct(
                   nullptr, QString::number(relation), QString::number(product), record)
            ? record.Get(rf::kDescription).trimmed()
            : u"<none>"_s;
    }

    TRelationWindowServices m_previous;
};

TEST_F(OrderLineTabsWindowTest, TheRelationWindowShowsItsDeliveriesInAlternatingColours)
{
    Add(u"ORDER"_s,
        { { 1, u"001"_s }, { 2, N(10, 6) }, { 4, N(100, 6) }, { 21, u"20260101"_s },
            { 39, u"N"_s } });
    Add(u"ORDER"_s,
        { { 1, u"001"_s }, { 2, N(11, 6) }, { 4, N(100, 6) }, { 21, u"20260102"_s },
            { 39, u"N"_s } });
    // The lines carry no relation number here. They belong to relation 100 only through field 4 of
    // their orders, 10 and 11.
    Add(u"ORDREG"_s,
        { { 1, OrderKey(u"001"_s, u"10"_s) }, { 2, N(10, 6) }, { 3, N(1, 3) }, { 7, u"ROOS"_s },
            { 9, u"Roos Avalanche"_s } });
    Add(u"ORDREG"_s,
        { { 1, OrderKey(u"001"_s, u"11"_s) }, { 2, N(11, 6) }, { 3, N(1, 3) }, { 7, u"TULP"_s } });
    TRelMut *relation = OpenRelation();
    ASSERT_NE(relation, nullptr);
    // The cast also proves that the class bound for this tab was used, not just that some table is
    // there.
    auto *tab = dynamic_cast<TRlOrdRTbl *>(relation->EmbeddedTable(64));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetCell(tab->ColumnOf(lf::kProductSearchCode), 1).trimmed(), u"ROOS"_s);
    EXPECT_EQ(tab->GetCell(tab->ColumnOf(lf::kProductSearchCode), 2).trimmed(), u"TULP"_s);
    EXPECT_FALSE(tab->ColumnEditable(tab->ColumnOf(lf::kProductSearchCode)));
    TTblRegel *first = tab->GridRow(1);
    TTblRegel *second = tab->GridRow(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Called directly because nothing is painted in this test. RowColours leaves its choice in the
    // row object, where it can be read.
    tab->RowColours(*first);
    tab->RowColours(*second);
    EXPECT_EQ(first->TextColour, TColor(0));
    EXPECT_EQ(second->TextColour, TColor(0x000080));
}

TEST_F(OrderLineTabsWindowTest, RelationProductsAreCheckedAndStoredByProduct)
{
    // The description differs from the product's own "Tulp", so the first row shows whether the
    // relation's text is used.
    Add(u"RELPROD"_s, { { 1, N(100, 6) }, { 2, N(8, 7) }, { 3, u"Tulp van Jansen"_s } });
    TRelMut *relation = OpenRelation();
    ASSERT_NE(relation, nullptr);
    ASSERT_TRUE(relation->FieldSearch(65, 0));
    TRlPrdTbl *browse = FindRelationProducts();
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(browse->HeaderText(), u"Relatienummer: 100 - Jansen Bloemen"_s);
    const int product = browse->ColumnOf(rf::kProduct);
    const int description = browse->ColumnOf(rf::kDescription);
    EXPECT_EQ(browse->GetCell(description, 1).trimmed(), u"Tulp van Jansen"_s);

    // Row 1 holds the stored record, so row 2 is the new one. Product 99 is not in PROD and must
    // be refused.
    EXPECT_FALSE(Type(*browse, product, 2, u"99"_s)) << "an unknown product";
    ASSERT_TRUE(Type(*browse, product, 2, u"7"_s));
    // The description was not typed: leaving the product cell filled it from PROD.
    EXPECT_EQ(browse->GetCell(description, 2).trimmed(), u"Roos Avalanche"_s);
    EXPECT_FALSE(Type(*browse, browse->ColumnOf(rf::kDecorum), 2, u"X"_s));
    EXPECT_TRUE(Type(*browse, browse->ColumnOf(rf::kDecorum), 2, u"D"_s));
    // A packaging: known in FUST, right-aligned as stored there, and its
    // pieces per unit fill in the units.
    Add(u"FUST"_s, { { 1, u" 581"_s }, { 2, u"Emmer"_s }, { 7, u" 10"_s } });
    EXPECT_FALSE(Type(*browse, browse->ColumnOf(rf::kPackaging), 2, u"999"_s));
    ASSERT_TRUE(Type(*browse, browse->ColumnOf(rf::kPackaging), 2, u"581"_s));
    // Typed as "581" but kept as " 581", the form in which FUST has it.
    EXPECT_EQ(browse->GetCell(browse->ColumnOf(rf::kPackaging), 2), u" 581"_s);
    EXPECT_EQ(browse->GetCell(browse->ColumnOf(rf::kUnits), 2).trimmed(), u"10"_s);
    ASSERT_TRUE(Type(*browse, browse->ColumnOf(rf::kPrice), 2, u"1.5"_s));
    // The exit rewrites the price with three decimals, so 1.5 becomes 1.500.
    EXPECT_EQ(browse->GetCell(browse->ColumnOf(rf::kPrice), 2).trimmed(), u"1.500"_s);
    // Clearing a description empties its row: the record goes on saving.
    ASSERT_TRUE(Type(*browse, description, 1, QString()));
    EXPECT_TRUE(browse->GetCell(product, 1).trimmed().isEmpty());
    ASSERT_TRUE(browse->SaveAll());
    // The record of product 8 is gone because its row was emptied, while the new row for product 7
    // was stored in the same save.
    EXPECT_EQ(StoredDescription(100, 8), u"<none>"_s);
    EXPECT_EQ(StoredDescription(100, 7), u"Roos Avalanche"_s);
    // The match works both ways: the packaging goes in as part of the question and the price comes
    // back in it.
    TRelationProductMatch match;
    match.packaging = u"581"_s;
    ASSERT_TRUE(LookupRelationProduct(nullptr, u"100"_s, u"7"_s, match));
    EXPECT_EQ(match.price.trimmed(), u"1.500"_s);

    // The button again brings the same window to the front.
    ASSERT_TRUE(relation->FieldSearch(65, 0));
    // All windows are counted, since finding one would not show whether the second press had
    // opened another.
    int windows = 0;
    for (TAlgChldVen *window : m_main.findChildren<TAlgChldVen *>()) {
        windows += dynamic_cast<TRlPrdTbl *>(window->Werker) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(windows, 1);
}

TEST_F(OrderLineTabsWindowTest, TheSortWindowStoresItsRowsAndCountsEachCodeOnce)
{
    Add(u"SRTKM"_s, { { 1, u"S20"_s }, { 2, u"Lengte"_s } });
    Add(u"SRTKM"_s, { { 1, u"S99"_s }, { 2, u"Afwijkende omschrijving"_s } });
    // These rows are the values allowed for S20: 060 and 070. That is why 080 is refused further
    // on.
    Add(u"SRTKMGW"_s, { { 1, u"S20"_s }, { 2, u"060"_s } });
    Add(u"SRTKMGW"_s, { { 1, u"S20"_s }, { 2, u"070"_s } });
    // Fields 16 and 8 give the product the code S20 with value 060, which become the first row of
    // the window.
    Add(u"PROD"_s, { { 1, N(9, 7) }, { 3, u"Roos"_s }, { 16, u"S20"_s }, { 8, u"060"_s } });
    // S30 is not a code of the product, so this record has to come back as an extra row after the
    // others.
    Add(u"ORDSORT"_s,
        { { 1, u"001     7"_s }, { 2, N(7, 6) }, { 3, N(1, 3) }, { 4, u"S30"_s },
            { 5, u"030"_s } });
    // The line is a list indexed by field number, so it needs 21 entries to reach field 20. Entry
    // 0 is unused.
    QStringList line;
    for (int i = 0; i <= 20; ++i) {
        line.append(QString());
    }
    line[1] = u"001"_s;
    line[2] = N(7, 6);
    line[3] = N(1, 3);
    line[6] = N(9, 7);
    line[9] = u"Roos"_s;
    // Field 20 starts blank and comes back with the number of sort codes.
    line[20] = u"  "_s;
    QStringList returned;
    // Starts at -1, so the 1 expected after saving proves that the callback ran.
    int returnedKind = -1;
    TAlgChldVen *window = OpenOrderSortCharacteristics(&m_main, &m_main, { u"001"_s, N(7, 6) },
        line, 3, 0, 0, [&](QWidget *, const TStrList &values, int kind) {
            returned.clear();
            for (int i = 0; i < values.Count(); ++i) {
                returned.append(values.Get(i));
            }
            returnedKind = kind;
        });
    ASSERT_NE(window, nullptr);
    auto &grid = *static_cast<TOrdsTbl *>(window->Werker);
    EXPECT_EQ(grid.HeaderText(0), u"Order Nr.: 7"_s);
    EXPECT_EQ(grid.HeaderText(1), u"Product: 9 - Roos"_s);
    // Rows: the product's code, the six fixed codes, the stored extra.
    EXPECT_EQ(grid.GetCell(TOrdsTbl::kCodeColumn, 1).trimmed(), u"S20"_s);
    EXPECT_EQ(grid.GetCell(TOrdsTbl::kValueColumn, 1).trimmed(), u"060"_s);
    EXPECT_EQ(grid.GetCell(TOrdsTbl::kDescriptionColumn, 1).trimmed(), u"Lengte"_s);
    // One product row and six fixed rows come first, so the stored extra is row 8 and the first
    // free row is 9.
    EXPECT_EQ(grid.GetCell(TOrdsTbl::kCodeColumn, 8).trimmed(), u"S30"_s);
    EXPECT_EQ(grid.GetCell(TOrdsTbl::kRegulationColumn, 2).trimmed(), u"Vrij / Indien nodig"_s);
    TTblRegel *first = grid.GridRow(1);
    ASSERT_NE(first, nullptr);
    grid.RowColours(*first);
    EXPECT_EQ(first->CellColour, TColor(0x0088FF88));

    EXPECT_FALSE(Type(grid, TOrdsTbl::kValueColumn, 1, u"080"_s)) << "not a value of S20";
    ASSERT_TRUE(Type(grid, TOrdsTbl::kValueColumn, 1, u"070"_s));
    // S30 emptied of its value: its record goes; a second S20 row: one
    // record, counted once.
    ASSERT_TRUE(Type(grid, TOrdsTbl::kValueColumn, 8, QString()));
    // S20 is now in row 1 with 070 and in row 9, which gets 060 on the next line.
    ASSERT_TRUE(Type(grid, TOrdsTbl::kCodeColumn, 9, u"S20"_s));
    ASSERT_TRUE(Type(grid, TOrdsTbl::kValueColumn, 9, u"060"_s));
    grid.CurrentColumn = TOrdsTbl::kCodeColumn;
    grid.CurrentRow = 1;
    grid.Save(1);
    EXPECT_EQ(returnedKind, 1);
    ASSERT_EQ(returned.size(), 21);
    // Two rows have the code S20 and S30 has no value left, so the count is 1, written in two
    // positions.
    EXPECT_EQ(returned[20], u" 1"_s);
    auto sorts = plonix::testing::OpenDataTable(u"ORDSORT"_s);
    QStringList stored;
    for (sorts->First(); !sorts->Eof(); sorts->Next()) {
        // A record with a blank order key does not count as stored, so one that was emptied
        // instead of removed is passed over.
        if (!sorts->GetFieldPadded(1).trimmed().isEmpty()) {
            stored << sorts->GetFieldPadded(4) + u"="_s + sorts->GetFieldPadded(5);
        }
    }
    // Of the two S20 rows the later one wins: 060 from row 9 and not 070 from row 1. The fixed
    // codes without a value leave no record.
    EXPECT_EQ(stored, QStringList({ u"S20=060"_s }));
}

// The trip tab on a page of its own: the trip window that embeds it is not
// part of this build yet.
class TripTabTest : public OrderLineTabsWindowTest {
protected:
    void SetUp() override
    {
        OrderLineTabsWindowTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here before the tables are used.
        if (HasFatalFailure()) {
            return;
        }
        Add(u"ORDER"_s,
            { { 1, u"001"_s }, { 2, N(7, 6) }, { 21, u"20260310"_s }, { 35, u"001"_s },
                { 14, u"KLK"_s }, { 39, u"N"_s } });
        // This order is a day later than the trip, so the tab has to refuse it.
        Add(u"ORDER"_s, { { 1, u"001"_s }, { 2, N(8, 6) }, { 21, u"20260311"_s }, { 39, u"N"_s } });
        for (int line = 1; line <= 2; ++line) {
            Add(u"ORDREG"_s,
                { { 1, OrderKey(u"001"_s, u"7"_s) }, { 2, N(7, 6) }, { 3, N(line, 3) },
                    { 4, N(line, 3) }, { 5, u"202603100800"_s }, { 26, u"P"_s }, { 41, u"L"_s },
                    { 39, u"  2"_s }, { 65, line == 1 ? u"  3"_s : u"  2"_s } });
        }
        Add(u"RIT"_s, { { 1, u"20260310"_s }, { 2, N(2, 3) }, { 10, u"    3.81"_s } });
        Add(u"RIT"_s, { { 1, u"20260310"_s }, { 2, N(3, 3) }, { 7, u"J"_s }, { 8, u"     5"_s } });
        m_trip.Put(13, QString());
        // The same values as the record of trip 3 above, because the tab takes its trip from this
        // list.
        m_trip.Put(1, u"20260310"_s);
        m_trip.Put(2, N(3, 3));
        m_trip.Put(7, u"J"_s);
        m_trip.Put(8, u"     5"_s);
        m_window = new TAlgChldVen(&m_main);
        m_page = new QWidget(m_window);
        m_page->resize(900, 400);
        m_bar = new QWidget(m_window);
        m_status = new QLabel(m_window);
        TTblCtrlArgs args;
        args.owner = m_window;
        args.parent = m_page;
        args.buttonBar = m_bar;
        args.statusLine = m_status;
        // The tab gets pointers to the table list and the trip values. Both are members of the
        // fixture, so they outlive the tab; locals of SetUp would not.
        args.tables = &m_tables;
        args.tableId = TableIdRIT;
        args.kindWord = 3;
        args.keyValues = &m_trip;
        int right = 0;
        m_tab = new TRitOrdRTbl(args, right);
        ASSERT_TRUE(m_tab->Shown);
        ASSERT_TRUE(m_tab->LoadRows());
    }
    void TearDown() override
    {
        // The tab goes first because it uses the tables, the tables are closed next, and the data
        // directory comes last in the base class. If SetUp stopped early the pointers are still
        // null, and deleting null does nothing.
        delete m_tab;
        m_tables.CloseAll();
        delete m_window;
        OrderLineTabsWindowTest::TearDown();
    }
    TStrList m_trip;
    TDbList m_tables;
    TAlgChldVen *m_window = nullptr;
    QWidget *m_page = nullptr;
    QWidget *m_bar = nullptr;
    QLabel *m_status = nullptr;
    TRitOrdRTbl *m_tab = nullptr;
};

TEST_F(TripTabTest, ALineOfAnotherTripMovesOnlyAfterTheQuestion)
{
    EXPECT_NEAR(m_tab->GetTotalCarts(), 3.81, 1e-9);
    EXPECT_EQ(m_tab->GetCell(TRitOrdRTbl::kSpaceColumn, 1), u" 3.81"_s);
    // An order of another day is refused with its message.
    EXPECT_FALSE(Type(*m_tab, TRitOrdRTbl::kOrderColumn, 2, u"8"_s));
    // Order 7 is of the same day as the trip and is accepted. The line is chosen in the next cell.
    ASSERT_TRUE(Type(*m_tab, TRitOrdRTbl::kOrderColumn, 2, u"7"_s));
    // Line 2 is on trip 2: "Nee" keeps the cursor, "Ja" moves it.
    m_interaction->Get().AddAnswers({ 1 });
    EXPECT_FALSE(Type(*m_tab, TRitOrdRTbl::kPositionColumn, 2, u"2"_s));
    // Answers must be queued before the cell is left, because the question comes up during the
    // exit. Answer 1 was "Nee" and 2 is "Ja".
    m_interaction->Get().AddAnswers({ 2 });
    ASSERT_TRUE(Type(*m_tab, TRitOrdRTbl::kPositionColumn, 2, u"2"_s));
    // The moved line brings the same load as the first: 3.81 + 3.81 = 7.62.
    EXPECT_NEAR(m_tab->GetTotalCarts(), 7.62, 1e-9);
    EXPECT_TRUE(m_interaction->Get().Shown().size() > 0);
    ASSERT_TRUE(m_tab->SaveAll());
    auto lines = plonix::testing::OpenDataTable(u"ORDREG"_s);
    for (lines->First(); !lines->Eof(); lines->Next()) {
        EXPECT_EQ(lines->GetFieldPadded(lf::kTrip), u"  3"_s);
    }
    auto trips = plonix::testing::OpenDataTable(u"RIT"_s);
    const QString key[2] = { u"20260310"_s, N(2, 3) };
    ASSERT_TRUE(trips->FindKeyFields(key, TKeyFields { 2, 1, 2 }));
    // Saving also updates the trip that lost the line: 3.81 less 3.81 leaves nothing on trip 2.
    EXPECT_NEAR(trips->GetFieldNumber(10), 0.0, 1e-9);
}

} // namespace
