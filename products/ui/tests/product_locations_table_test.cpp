// The picture-auction locations of the product window's tab "Beeldveilen"
// offscreen: the centres checked against LOCATIE with their names, the rows
// saved as numbered lines, and the lock of the product's lines.

#include "core/tables/locks_counters.h"
#include "products/product_locations.h"
#include "products/tests/products_test_support.h"
#include "products/ui/product_locations_table.h"
#include "products/ui/product_window.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QMdiArea>

namespace {

using namespace products_test;

class ProductLocationsTableTest : public ProductsTest {
protected:
    void SetUp() override
    {
        ProductsTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        m_previous = SetProductWindowServices({});
        SetProductWindowServices(m_previous);
        InstallProductLocationsTable();
        AddRecord(S("KEUZE"), { { 1, S("PRDSOORT") }, { 2, S("S") }, { 3, S("Snijbloem") } });
        AddRecord(
            S("LOCATIE"), { { 1, S("FH") }, { 2, S("N") }, { 3, S("Naaldwijk") }, { 21, S("J") } });
        AddRecord(
            S("LOCATIE"), { { 1, S("VBA") }, { 2, S("A") }, { 3, S("Aalsmeer") }, { 21, S("J") } });
        AddProduct(
            S("10"), { { 3, S("Roos") }, { 4, S("S") }, { 31, S("ROOS") }, { 126, S("10") } });
        AddRecord(S("PRODLOC"),
            { { 1, Nr("10") }, { 2, S("  1") }, { 3, S("FH    N") }, { 4, S("A1") } });
        AddRecord(S("PRODLOC"),
            { { 1, Nr("10") }, { 2, S("  2") }, { 3, S("VBA   A") }, { 4, S("B2") } });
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
    TPrdLocTbl *OpenGrid()
    {
        TAlgChldVen *window = OpenWorkerWindow<TProdMut>(&m_main, &m_main, 0, 0, TableIdPROD, 1,
            QString(), QStringList { Nr("10") }, quint16(3), TOnChosen());
        auto *worker = window != nullptr ? dynamic_cast<TProdMut *>(window->Werker) : nullptr;
        return worker != nullptr ? dynamic_cast<TPrdLocTbl *>(worker->EmbeddedTable(6)) : nullptr;
    }
    QMdiArea m_main;
    TProductWindowServices m_previous;
};

TEST_F(ProductLocationsTableTest, CentresAreCheckedAndRowsSavedAsNumberedLines)
{
    TPrdLocTbl *grid = OpenGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCell(TPrdLocTbl::kNameColumn, 1).trimmed(), S("Naaldwijk"));
    EXPECT_EQ(grid->GetCell(TPrdLocTbl::kNameColumn, 2).trimmed(), S("Aalsmeer"));

    int column = 0, row = 0;
    grid->SetCell(TPrdLocTbl::kCentreColumn, 3, S("XX    Y"));
    EXPECT_FALSE(grid->CellExit(TPrdLocTbl::kCentreColumn, 3, 2, column, row))
        << "an unknown centre";
    grid->SetCell(TPrdLocTbl::kCentreColumn, 3, S("FH    N"));
    ASSERT_TRUE(grid->CellExit(TPrdLocTbl::kCentreColumn, 3, 2, column, row));
    grid->SetCell(TPrdLocTbl::kCodeColumn, 3, S("C3"));

    // The first row loses its code: the others become lines 1 and 2.
    grid->SetCell(TPrdLocTbl::kCodeColumn, 1, QString());
    grid->Modified = true;
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(CountRecords(S("PRODLOC"), 1, Nr("10")), 2);
    EXPECT_EQ(GetProductLocation(nullptr, nullptr, Nr("10"), S("FH    N")).trimmed(), S("C3"));
    EXPECT_EQ(GetProductLocation(nullptr, nullptr, Nr("10"), S("VBA   A")).trimmed(), S("B2"));

    // Enter on an emptied centre empties the row; an arrow key keeps the code.
    grid->SetCell(TPrdLocTbl::kCentreColumn, 2, QString());
    grid->CellExit(TPrdLocTbl::kCentreColumn, 2, 2, column, row);
    EXPECT_EQ(grid->GetCell(TPrdLocTbl::kCodeColumn, 2).trimmed(), S("B2"));
    grid->CellExit(TPrdLocTbl::kCentreColumn, 2, 1, column, row);
    EXPECT_TRUE(grid->GetCell(TPrdLocTbl::kCodeColumn, 2).trimmed().isEmpty());
}

TEST_F(ProductLocationsTableTest, LinesHeldElsewhereAreNotShown)
{
    const int other = NewLockWindowId();
    ASSERT_TRUE(LockTableItem(other, S("PRODLOC:10"), kLockAcquire, false));
    TPrdLocTbl *grid = OpenGrid();
    if (grid != nullptr) {
        EXPECT_TRUE(grid->GetCell(TPrdLocTbl::kCentreColumn, 1).trimmed().isEmpty());
    }
    LockTableItem(other, S("PRODLOC:10"), kLockRelease, false);
}

} // namespace
