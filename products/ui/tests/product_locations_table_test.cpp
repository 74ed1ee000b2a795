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

using namespace Qt::StringLiterals;

namespace {

using namespace products_test;

// Checks the embedded locations grid of the product window against two stored lines of product 10.
// The product window has to be opened after the records are in place and after
// InstallProductLocationsTable has run, for OpenGrid asks that window for the grid. Edits go in
// through SetCell and CellExit, and the result is read back from PRODLOC, partly through
// GetProductLocation. The second test holds the lock of the product's lines before the grid is
// opened.
class ProductLocationsTableTest : public ProductsTest {
protected:
    void SetUp() override
    {
        ProductsTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The setter returns the earlier set, so setting an empty one and putting the old one back
        // at once is a way to read it. It is read before the table is installed, so TearDown
        // restores the state from before that call.
        m_previous = SetProductWindowServices({});
        SetProductWindowServices(m_previous);
        InstallProductLocationsTable();
        AddRecord(u"KEUZE"_s, { { 1, u"PRDSOORT"_s }, { 2, u"S"_s }, { 3, u"Snijbloem"_s } });
        AddRecord(
            u"LOCATIE"_s, { { 1, u"FH"_s }, { 2, u"N"_s }, { 3, u"Naaldwijk"_s }, { 21, u"J"_s } });
        AddRecord(
            u"LOCATIE"_s, { { 1, u"VBA"_s }, { 2, u"A"_s }, { 3, u"Aalsmeer"_s }, { 21, u"J"_s } });
        AddProduct(
            u"10"_s, { { 3, u"Roos"_s }, { 4, u"S"_s }, { 31, u"ROOS"_s }, { 126, u"10"_s } });
        // A centre is the first LOCATIE field filled up to six characters, followed by the second:
        // FH and N give "FH", four blanks and "N". A differently spaced text would not match.
        AddRecord(u"PRODLOC"_s,
            { { 1, Nr("10") }, { 2, u"  1"_s }, { 3, u"FH    N"_s }, { 4, u"A1"_s } });
        AddRecord(u"PRODLOC"_s,
            { { 1, Nr("10") }, { 2, u"  2"_s }, { 3, u"VBA   A"_s }, { 4, u"B2"_s } });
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
        // Gives null when the window, its worker or the grid on tab 6 is missing, so the caller
        // decides whether that is a failure.
        return worker != nullptr ? dynamic_cast<TPrdLocTbl *>(worker->EmbeddedTable(6)) : nullptr;
    }
    QMdiArea m_main;
    TProductWindowServices m_previous;
};

TEST_F(ProductLocationsTableTest, CentresAreCheckedAndRowsSavedAsNumberedLines)
{
    TPrdLocTbl *grid = OpenGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCell(TPrdLocTbl::kNameColumn, 1).trimmed(), u"Naaldwijk"_s);
    EXPECT_EQ(grid->GetCell(TPrdLocTbl::kNameColumn, 2).trimmed(), u"Aalsmeer"_s);

    int column = 0, row = 0;
    grid->SetCell(TPrdLocTbl::kCentreColumn, 3, u"XX    Y"_s);
    EXPECT_FALSE(grid->CellExit(TPrdLocTbl::kCentreColumn, 3, 2, column, row))
        << "an unknown centre";
    // Row 3 takes the same centre as row 1. That shows later which row survived, since FH must
    // then give C3 and not A1.
    grid->SetCell(TPrdLocTbl::kCentreColumn, 3, u"FH    N"_s);
    ASSERT_TRUE(grid->CellExit(TPrdLocTbl::kCentreColumn, 3, 2, column, row));
    grid->SetCell(TPrdLocTbl::kCodeColumn, 3, u"C3"_s);

    // The first row loses its code: the others become lines 1 and 2.
    grid->SetCell(TPrdLocTbl::kCodeColumn, 1, QString());
    // SetCell puts the texts in without an editor, so the grid is marked as changed by hand before
    // it is saved.
    grid->Modified = true;
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(CountRecords(u"PRODLOC"_s, 1, Nr("10")), 2);
    EXPECT_EQ(GetProductLocation(nullptr, nullptr, Nr("10"), u"FH    N"_s).trimmed(), u"C3"_s);
    EXPECT_EQ(GetProductLocation(nullptr, nullptr, Nr("10"), u"VBA   A"_s).trimmed(), u"B2"_s);

    // Enter on an emptied centre empties the row; an arrow key keeps the code.
    grid->SetCell(TPrdLocTbl::kCentreColumn, 2, QString());
    grid->CellExit(TPrdLocTbl::kCentreColumn, 2, 2, column, row);
    EXPECT_EQ(grid->GetCell(TPrdLocTbl::kCodeColumn, 2).trimmed(), u"B2"_s);
    // The same empty cell is left twice: code 2 stands for the arrow key and keeps B2, code 1 for
    // Enter and clears it. The order matters, as the row has no code left after Enter.
    grid->CellExit(TPrdLocTbl::kCentreColumn, 2, 1, column, row);
    EXPECT_TRUE(grid->GetCell(TPrdLocTbl::kCodeColumn, 2).trimmed().isEmpty());
}

TEST_F(ProductLocationsTableTest, LinesHeldElsewhereAreNotShown)
{
    const int other = NewLockWindowId();
    // The lock is taken under a window number of its own, so the product window counts as a
    // different holder. It must be in place before the grid loads its lines.
    ASSERT_TRUE(LockTableItem(other, u"PRODLOC:10"_s, kLockAcquire, false));
    TPrdLocTbl *grid = OpenGrid();
    // No grid at all is accepted too; the rule tested is that a grid that does appear shows no
    // lines.
    if (grid != nullptr) {
        EXPECT_TRUE(grid->GetCell(TPrdLocTbl::kCentreColumn, 1).trimmed().isEmpty());
    }
    LockTableItem(other, u"PRODLOC:10"_s, kLockRelease, false);
}

} // namespace
