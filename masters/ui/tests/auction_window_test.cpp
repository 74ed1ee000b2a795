// The auction window offscreen, on a data directory made from the default
// dictionary: the auction and its two tabs (letter types and number
// series), the series' cell checks, a save that does not bring back a
// series taken over meanwhile, the lock items of the tabs and the binding.

#include "masters/delivery_note_numbers.h"
#include "masters/tests/masters_test_support.h"
#include "masters/ui/auction_window.h"
#include "masters/ui/auction_window_classes.h"
#include "masters/ui/delivery_note_series_grid.h"
#include "masters/ui/letter_type_grid.h"

#include "core/interaction.h"
#include "core/tables/locks_counters.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"

#include <QApplication>
#include <QMdiArea>
#include <QPointer>

namespace {

using namespace masters_test;

class AuctionWindowTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        AddRecord(S("VEILING"), { { 1, S("FH    ") }, { 2, S("FloraHolland") }, { 8, S("J") } });
        AddRecord(S("VEILING"), { { 1, S("VRM   ") }, { 2, S("Veiling Rhein-Maas") }, { 8, S("J") } });
        AddSeries("FH    ", "000500", "  250", "01-03-25", "20250301");
        AddSeries("FH    ", "000100", "  500", "15-03-24", "20240315");
        AddSeries("VRM   ", "900000", "  759", "01-01-25", "20250101");
        AddRecord(S("BRFTYPE"), { { 1, S("FH    ") }, { 2, S("N") }, { 10, S("Naaldwijk") }, { 12, S("A4F") },
                                    { 6, S("000001") }, { 17, S("AAACCC") }, { 21, S("   10") } });
        m_main.resize(1000, 800);
        m_main.show();
    }
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        MastersTest::TearDown();
    }
    void AddSeries(const char *auction, const char *first, const char *count, const char *date, const char *ymd)
    {
        AddRecord(S("BRFREEKS"), { { 1, S(auction) }, { 2, S(first) }, { 3, S(count) }, { 4, S(date) },
                                     { 5, S(ymd) }, { 6, S("AAACCC") } });
    }
    TVeilMut *Open(int openMode, const QStringList &key, quint16 kind = 1, const QString &caption = QString())
    {
        TAlgChldVen *window = OpenWorkerWindow<TVeilMut>(&m_main, &m_main, 0, 0, TableIdVEILING, openMode, caption,
                                                          key, kind, TOnChosen());
        return window != nullptr ? dynamic_cast<TVeilMut *>(window->Werker) : nullptr;
    }
    static TBrfRTbl *Series(TVeilMut *window) { return dynamic_cast<TBrfRTbl *>(window->EmbeddedTable(4)); }
    static QString Cell(TBrfRTbl *grid, int field, int row) { return grid->GetCell(grid->FieldColumn.Get(field), row); }
    // "first|count|date|ymd" of the auction's stored series, oldest first.
    QStringList StoredSeries(const char *auction)
    {
        QStringList rows;
        auto table = OpenTable(S("BRFREEKS"));
        for (table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldPadded(1) == S(auction)) {
                rows.append(QStringList { table->GetFieldPadded(2), table->GetFieldPadded(3).trimmed(),
                    table->GetFieldPadded(4).trimmed(), table->GetFieldPadded(5) }.join(S("|")));
            }
        }
        return rows;
    }
    QMdiArea m_main;
};

TEST_F(AuctionWindowTest, TheAuctionWithItsLetterTypesAndItsSeriesOldestFirst)
{
    TVeilMut *window = Open(1, { S("FH") });
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetFieldText(2).trimmed(), S("FloraHolland"));
    // Opened for one auction it starts on the letter types.
    EXPECT_EQ(window->CurrentField(), 6);
    auto *letterTypes = dynamic_cast<TBrfTTbl *>(window->EmbeddedTable(6));
    ASSERT_NE(letterTypes, nullptr);
    EXPECT_EQ(letterTypes->GetCell(letterTypes->FieldColumn.Get(2), 1), S("N"));
    TBrfRTbl *series = Series(window);
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->ShownColumns, 4);
    EXPECT_EQ(series->FixedColumns, 2);
    EXPECT_EQ(Cell(series, 2, 1), S("000100"));
    EXPECT_EQ(Cell(series, 2, 2), S("000500"));
    EXPECT_TRUE(Cell(series, 2, 3).trimmed().isEmpty()) << "only this auction's series";
    EXPECT_EQ(series->SaveQuestion, S("Wijzigingen in Brief reeks FH"));
}

TEST_F(AuctionWindowTest, TheLetterEditingOfThePrintingOpensOneAuctionAndClosesAfterSaving)
{
    TVeilMut *window = Open(0, { S("FH") }, 10, S("Veilingbrief muteren"));
    ASSERT_NE(window, nullptr);
    QPointer<TAlgChldVen> venster = window->Venster;
    EXPECT_EQ(venster->windowTitle(), S("Veilingbrief muteren"));
    EXPECT_EQ(window->OpenMode(), 1);
    EXPECT_EQ(window->CurrentField(), 6);
    window->SetFieldText(2, S("Royal FloraHolland"));
    window->Model().SetModified(true);
    Shown().AddAnswers({ kChoiceFirst });
    window->Save();
    for (int i = 0; i < 3 && venster; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(StoredField(S("VEILING"), 1, 2).trimmed(), S("Royal FloraHolland"));
    EXPECT_TRUE(venster.isNull() || !venster->isVisible());
}

TEST_F(AuctionWindowTest, TheDateOfASeriesIsCheckedAndKeptSortableToo)
{
    TVeilMut *window = Open(1, { S("FH") });
    ASSERT_NE(window, nullptr);
    TBrfRTbl *series = Series(window);
    ASSERT_NE(series, nullptr);
    struct Case {
        const char *typed;
        int mode;
        bool accepted;
        const char *shown;
        const char *sortable;
    };
    const Case cases[] = {
        { "1-4-25", 1, true, "01-04-25", "20250401" },
        { "01042025", 1, true, "01-04-25", "20250401" },
        { "01-04-2025", 2, true, "01-04-2025", "20250401" },
        { "31-02-25", 1, false, "", "" },   // no date: emptied
        { "", 1, false, "", "" },           // confirmed empty
        { "", 2, true, "", "" },            // left otherwise
    };
    const int column = series->FieldColumn.Get(4);
    for (const Case &c : cases) {
        series->SetCell(column, 1, S(c.typed));
        int nextColumn = -1, nextRow = -1;
        EXPECT_EQ(series->CellExit(column, 1, c.mode, nextColumn, nextRow), c.accepted) << c.typed;
        EXPECT_EQ(Cell(series, 4, 1).trimmed(), S(c.shown)) << c.typed;
        EXPECT_EQ(Cell(series, 5, 1).trimmed(), S(c.sortable)) << c.typed;
        if (!c.accepted) {
            EXPECT_EQ(nextColumn, column);
            EXPECT_EQ(nextRow, 1);
        }
    }
    // After the mask the next row's first number.
    int nextColumn = -1, nextRow = -1;
    ASSERT_TRUE(series->CellExit(series->FieldColumn.Get(6), 1, 1, nextColumn, nextRow));
    EXPECT_EQ(nextColumn, 0);
    EXPECT_EQ(nextRow, 2);
}

TEST_F(AuctionWindowTest, ASaveWritesTheSeriesButNotOneTakenOverMeanwhile)
{
    TVeilMut *window = Open(0, {});
    ASSERT_NE(window, nullptr);
    window->SetFieldText(1, S("FH"));
    window->FieldExit(1, 1);
    TBrfRTbl *series = Series(window);
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(Cell(series, 2, 1), S("000100"));

    // A letter type takes the oldest series over while the rows are shown.
    QString mask, date, count, first;
    ASSERT_TRUE(FindDeliveryNoteSeries(nullptr, nullptr, S("FH    "), mask, date, count, first, true));
    ASSERT_EQ(first, S("000100"));
    // The user changes both rows and adds a third; the name changes too.
    series->SetCell(series->FieldColumn.Get(3), 1, S("  400"));
    series->SetCell(series->FieldColumn.Get(3), 2, S("  300"));
    series->SetCell(series->FieldColumn.Get(2), 3, S("000900"));
    series->SetCell(series->FieldColumn.Get(3), 3, S("  100"));
    series->SetCell(series->FieldColumn.Get(4), 3, S("01-06-25"));
    series->SetCell(series->FieldColumn.Get(5), 3, S("20250601"));
    series->Modified = true;
    window->SetFieldText(2, S("Royal FloraHolland"));
    window->Model().SetModified(true);
    Shown().Clear();
    ASSERT_TRUE(window->WriteRecord());

    EXPECT_EQ(StoredSeries("FH    "),
        (QStringList { S("000500|300|01-03-25|20250301"), S("000900|100|01-06-25|20250601") }));
    EXPECT_EQ(StoredSeries("VRM   "), QStringList { S("900000|759|01-01-25|20250101") });
    EXPECT_TRUE(Shown().MessageTexts().join(S("|")).contains(S("briefnummerreeks 000100 is intussen")));
    EXPECT_EQ(StoredField(S("VEILING"), 1, 2).trimmed(), S("Royal FloraHolland"));
    EXPECT_FALSE(series->Modified);

    // While printing holds the auction's print lock the save fails and the
    // rows stay as typed.
    const int printer = NewLockWindowId();
    ASSERT_TRUE(LockTableItem(printer, S("AVBRF:FH    "), kLockAcquire, false));
    series->SetCell(series->FieldColumn.Get(3), 1, S("  111"));
    series->Modified = true;
    EXPECT_FALSE(window->WriteRecord());
    EXPECT_TRUE(series->Modified);
    LockTableItem(printer, S("AVBRF:FH    "), kLockRelease, false);
    EXPECT_EQ(StoredSeries("FH    ").first(), S("000500|300|01-03-25|20250301"));
}

TEST_F(AuctionWindowTest, OnlyExistingAuctionsWithANameAndTabsThatMayBeLeft)
{
    TVeilMut *window = Open(0, {});
    ASSERT_NE(window, nullptr);
    // An unknown auction is refused: the window adds none.
    window->SetFieldText(1, S("XYZ"));
    EXPECT_EQ(window->FieldExit(1, 1), window->Model().PositionOf(1));
    // A known one is shown; the cursor skips the name.
    window->SetFieldText(1, S("FH"));
    EXPECT_EQ(window->FieldExit(1, 1), window->Model().PositionOf(6));
    EXPECT_EQ(window->GetFieldText(2).trimmed(), S("FloraHolland"));
    window->SetFieldText(2, QString());
    EXPECT_EQ(window->FieldExit(2, 1), window->Model().PositionOf(2));
    window->SetFieldText(2, S("FloraHolland"));

    // Changed series rows, kept by the user: the other auction is not shown.
    TBrfRTbl *series = Series(window);
    ASSERT_NE(series, nullptr);
    series->SetCell(series->FieldColumn.Get(3), 1, S("  999"));
    series->Modified = true;
    Shown().AddAnswers({ kChoiceEsc });
    window->SetFieldText(1, S("VRM"));
    window->FieldExit(1, 2);
    EXPECT_EQ(window->GetFieldText(1).trimmed(), S("FH"));
    EXPECT_EQ(window->GetFieldText(2).trimmed(), S("FloraHolland"));
    EXPECT_EQ(Cell(series, 3, 1).trimmed(), S("999"));
    // Dropped: it is.
    Shown().AddAnswers({ kChoiceSecond });
    window->SetFieldText(1, S("VRM"));
    EXPECT_EQ(window->FieldExit(1, 1), window->Model().PositionOf(6));
    EXPECT_EQ(window->GetFieldText(2).trimmed(), S("Veiling Rhein-Maas"));
    EXPECT_EQ(Cell(series, 2, 1), S("900000"));
    EXPECT_EQ(StoredSeries("FH    ").first(), S("000100|500|15-03-24|20240315"));
}

TEST_F(AuctionWindowTest, AnAuctionWhoseSeriesAreEditedElsewhereIsNotShown)
{
    const int elsewhere = NewLockWindowId();
    ASSERT_TRUE(LockTableItem(elsewhere, S("BRFREEKS:FH    "), kLockAcquire, false));
    TVeilMut *window = Open(0, {});
    ASSERT_NE(window, nullptr);
    window->SetFieldText(1, S("FH"));
    window->FieldExit(1, 1);
    EXPECT_TRUE(window->GetFieldText(1).trimmed().isEmpty());
    EXPECT_TRUE(window->GetFieldText(2).trimmed().isEmpty());
    EXPECT_TRUE(Cell(Series(window), 2, 1).trimmed().isEmpty());
    // The letter types it did get are given back.
    const int other = NewLockWindowId();
    EXPECT_TRUE(LockTableItem(other, S("BRFTYPE:FH    "), kLockAcquire, false));
    LockTableItem(other, S("BRFTYPE:FH    "), kLockRelease, false);
    LockTableItem(elsewhere, S("BRFREEKS:FH    "), kLockRelease, false);
}

TEST_F(AuctionWindowTest, AnAuctionInUseIsNotDeletedAndTheWindowIsBound)
{
    TVeilMut *window = Open(1, { S("FH") });
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->MayDelete()) << "its letter types carry the code";

    ClearEditClassBindings();
    BindAuctionWindowClasses();
    ASSERT_TRUE(bool(EditClassNamed(S("TVeilMut"))));
    TAlgChldVen *bound = OpenEditClassWindow(&m_main, &m_main, TableIdVEILING, 0, 0, { S("VRM   ") }, 1, {});
    ASSERT_NE(bound, nullptr);
    auto *opened = dynamic_cast<TVeilMut *>(bound->Werker);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetFieldText(2).trimmed(), S("Veiling Rhein-Maas"));
    ClearEditClassBindings();
}

} // namespace
