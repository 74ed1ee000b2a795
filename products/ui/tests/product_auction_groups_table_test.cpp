// The product window's tab "Veilgroep" offscreen: the rules under the
// product's lock item, the checks of a typed rule, and the copy of another
// product's rules that costs the stored ones nothing until it is saved.

#include "core/tables/locks_counters.h"
#include "products/product_auction_groups.h"
#include "products/tests/products_test_support.h"
#include "products/ui/product_auction_groups_table.h"
#include "products/ui/product_window.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QMdiArea>

using namespace Qt::StringLiterals;

namespace {

using namespace products_test;
namespace gf = product_auction_group_fields;

// Tests the auction group rules of a product in their tab of the product window, with two products
// whose rules differ. OpenTab opens a product and hands out its embedded grid, Type enters a cell
// and runs its check, and Stored reads the saved rules back as one short text. Comparing the grid
// with Stored separates what is merely shown from what has been saved. The grid works under a lock
// item per product, and a grid without that lock shows no rules and changes none.
class ProductAuctionGroupTabTest : public ProductsTest {
protected:
    void SetUp() override
    {
        ProductsTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // Empty services are installed for the duration of a test; the previous ones are kept, and
        // TearDown puts them back after the windows are closed.
        m_previous = SetProductWindowServices({});
        BindProductWindowClasses();
        AddRecord(u"KWAL"_s, { { 1, u"A1"_s }, { 2, u"Eerste soort"_s } });
        AddRecord(u"SRTKM"_s, { { 1, u"S20"_s }, { 2, u"Lengte"_s } });
        AddRecord(u"SRTKMGW"_s, { { 1, u"S20"_s }, { 2, u"060"_s }, { 3, u"60 cm"_s } });
        AddProduct(u"10"_s, { { 3, u"Roos"_s }, { 31, u"ROOS"_s } });
        AddProduct(u"20"_s, { { 3, u"Tulp"_s }, { 31, u"TULP"_s } });
        AddRule("10", 1, { { gf::kGroup, u"G1"_s } });
        AddRule("10", 2, { { gf::kGroup, u"G2"_s } });
        // Product 20 has a single rule against two for product 10, so a copy from 20 to 10 must
        // also empty the second row.
        AddRule("20", 1, { { gf::kGroup, u"T1"_s }, { gf::kQuality, u"A1"_s } });
        m_main.resize(1200, 900);
        m_main.show();
    }
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        SetProductWindowServices(m_previous);
        ProductsTest::TearDown();
    }
    // The map is taken by value, so the product and sequence can be filled in without touching the
    // caller's. The sequence is right-aligned in three positions: 1 becomes two blanks and a 1.
    void AddRule(const char *product, int sequence, std::map<int, QString> fields)
    {
        fields[gf::kProduct] = Nr(product);
        fields[gf::kSequence] = PadLeft(QString::number(sequence), 3, QLatin1Char(' '));
        AddRecord(u"PRODVG"_s, fields);
    }
    // Walks the table in the order of index 1 and keeps the rows of one product, giving for
    // example "1:G1,2:G2". A product without rules yields an empty text.
    QString Stored(const char *product)
    {
        auto table = OpenTable(u"PRODVG"_s);
        table->SetIndexNr(1);
        QStringList parts;
        for (table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldPadded(gf::kProduct) == Nr(product)) {
                parts << TrimBoth(table->GetFieldPadded(gf::kSequence)) + u":"_s
                        + TrimBoth(table->GetFieldPadded(gf::kGroup));
            }
        }
        return parts.join(u","_s);
    }
    TPrdVgTbl *OpenTab(const QString &number)
    {
        TAlgChldVen *window = OpenWorkerWindow<TProdMut>(&m_main, &m_main, 0, 0, TableIdPROD, 1,
            QString(), QStringList { number }, quint16(3), TOnChosen());
        auto *product = window != nullptr ? static_cast<TProdMut *>(window->Werker) : nullptr;
        // A product window that did not open and a tab of another class both come out as null,
        // which the tests assert on.
        return product != nullptr ? dynamic_cast<TPrdVgTbl *>(product->EmbeddedTable(118))
                                  : nullptr;
    }
    // Moves the grid's cursor to the cell before filling it and marks the grid as changed, then
    // returns whether the cell may be left. The proposed next cell is dropped.
    static bool Type(TPrdVgTbl &grid, int column, int row, const QString &text)
    {
        grid.CurrentColumn = column;
        grid.CurrentRow = row;
        grid.SetCell(column, row, text);
        grid.Modified = true;
        int nextColumn = column;
        int nextRow = row;
        return grid.CellExit(column, row, 2, nextColumn, nextRow);
    }
    TProductWindowServices m_previous;
    QMdiArea m_main;
};

TEST_F(ProductAuctionGroupTabTest, RulesAreCheckedAndRenumberedOnSaving)
{
    TPrdVgTbl *grid = OpenTab(u"10"_s);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->Locked());
    EXPECT_EQ(grid->GetCell(grid->ColumnOf(gf::kGroup), 2).trimmed(), u"G2"_s);
    EXPECT_EQ(grid->SaveQuestion, u"Wijzigingen in Product Belading      10"_s);

    const int quality = grid->ColumnOf(gf::kQuality);
    EXPECT_FALSE(Type(*grid, quality, 1, u"Z9"_s));
    EXPECT_TRUE(Type(*grid, quality, 1, u"A1"_s));
    // The characteristic goes in before its value, because column 7 is checked against the values
    // of the code in column 6: S20 has 060, so 080 is refused.
    EXPECT_TRUE(Type(*grid, grid->ColumnOf(6), 1, u"S20"_s));
    EXPECT_FALSE(Type(*grid, grid->ColumnOf(7), 1, u"080"_s));
    EXPECT_TRUE(Type(*grid, grid->ColumnOf(7), 1, u"060"_s));
    // The first rule emptied of its group: not kept, but still counted.
    EXPECT_TRUE(Type(*grid, grid->ColumnOf(gf::kGroup), 1, QString()));
    ASSERT_TRUE(grid->SaveAll());
    // The remaining rule keeps sequence 2, because the numbers follow the grid rows, including the
    // row that was not stored.
    EXPECT_EQ(Stored("10"), u"2:G2"_s);
}

TEST_F(ProductAuctionGroupTabTest, ACopyLeftUnsavedKeepsTheStoredRules)
{
    TPrdVgTbl *grid = OpenTab(u"10"_s);
    ASSERT_NE(grid, nullptr);
    // The copy asks before replacing rules. Answer 1 declines, which returns false and leaves G1
    // in place; answer 2, given below, goes ahead.
    Shown().AddAnswers({ 1 });
    EXPECT_FALSE(grid->CopyProductAuctionGroupRules(Nr("20"), u"TULP"_s));
    EXPECT_EQ(grid->GetCell(grid->ColumnOf(gf::kGroup), 1).trimmed(), u"G1"_s);
    Shown().AddAnswers({ 2 });
    ASSERT_TRUE(grid->CopyProductAuctionGroupRules(Nr("20"), u"TULP"_s));
    EXPECT_EQ(grid->GetCell(grid->ColumnOf(gf::kGroup), 1).trimmed(), u"T1"_s);
    EXPECT_TRUE(grid->GetCell(grid->ColumnOf(gf::kGroup), 2).trimmed().isEmpty());
    EXPECT_TRUE(grid->Modified);
    EXPECT_EQ(Stored("10"), u"1:G1,2:G2"_s) << "nothing is deleted before the save";
    ASSERT_TRUE(grid->SaveAll());
    // The save replaces both old rules with the one copied, while the source product keeps its
    // own.
    EXPECT_EQ(Stored("10"), u"1:T1"_s);
    EXPECT_EQ(Stored("20"), u"1:T1"_s);
}

TEST_F(ProductAuctionGroupTabTest, AnotherWorkstationsLockShowsNoRulesAndTakesNoInput)
{
    const int other = NewLockWindowId();
    // The item is built from the padded product number; a bare "10" would name a different item
    // and lock nothing the tab asks for.
    ASSERT_TRUE(LockTableItem(other, u"PRODVGRP:"_s + Nr("10"), kLockAcquire, false));
    TPrdVgTbl *grid = OpenTab(u"10"_s);
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(grid->Locked());
    EXPECT_TRUE(grid->GetCell(grid->ColumnOf(gf::kGroup), 1).trimmed().isEmpty());
    EXPECT_FALSE(grid->ColumnEditable(grid->ColumnOf(gf::kGroup)));
    // Saving without the lock reports success but writes nothing. An empty grid treated as input
    // would have deleted both stored rules.
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(Stored("10"), u"1:G1,2:G2"_s);
    // Releases whatever this window id holds, so no item name is needed.
    LockTableItem(other, QString(), kLockReleaseAll, false);
}

} // namespace
