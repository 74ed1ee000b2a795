// The cart window offscreen: an existing cart type of the choice list only,
// its stock rows of the current company on the tab "Voorraad" (location
// check, a row cleared with Enter removed on save), the cart type held on
// another workstation, and another cart type shown only when the changed
// rows may be left.

#include "masters/tests/masters_test_support.h"
#include "masters/ui/cart_window.h"

#include "core/interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"

#include <QApplication>
#include <QMdiArea>

#include <map>

namespace {

using namespace masters_test;

class CartWindowTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        AddRecord(S("KEUZE"), { { 1, S("KARTYPE ") }, { 2, S("001") }, { 3, S("Stapelwagen") } });
        AddRecord(S("KEUZE"), { { 1, S("KARTYPE ") }, { 2, S("002") }, { 3, S("Deense container") } });
        AddRecord(S("KEUZE"), { { 1, S("FOTO_SRT") }, { 2, S("003") }, { 3, S("Foto") } });
        AddRecord(S("BEDRFLOC"), { { 1, S("001") }, { 2, S("    1") }, { 3, S("Kas") } });
        AddRecord(S("BEDRFLOC"), { { 1, S("001") }, { 2, S("    2") }, { 3, S("Loods") } });
        AddRecord(S("BEDRFLOC"), { { 1, S("002") }, { 2, S("    3") }, { 3, S("Elders") } });
        AddRecord(S("KARVRD"), { { 1, S("001") }, { 2, S("001") }, { 3, S("    1") }, { 4, S("10") } });
        AddRecord(S("KARVRD"), { { 1, S("001") }, { 2, S("002") }, { 3, S("    1") }, { 4, S("99") } });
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
    TKarMut *Open()
    {
        TAlgChldVen *window = OpenWorkerWindow<TKarMut>(
            &m_main, &m_main, 0, 0, TableIdKEUZE, 0, QString(), QStringList(), 3, TOnChosen());
        return window != nullptr ? dynamic_cast<TKarMut *>(window->Werker) : nullptr;
    }
    bool Accepted(TKarMut *worker, int field, const QString &text)
    {
        worker->SetFieldText(field, text);
        return worker->FieldExit(field, 1) == worker->Model().PositionOf(field) + 1;
    }
    static bool CellAccepted(TTblCtrl *grid, int column, int row, const QString &typed, int mode = 1)
    {
        grid->SetCell(column, row, typed);
        int nextColumn = column + 1, nextRow = row;
        return grid->CellExit(column, row, mode, nextColumn, nextRow);
    }
    // "type/company/location" -> begin figure of every used record.
    std::map<QString, QString> Stored()
    {
        std::map<QString, QString> rows;
        auto table = OpenTable(S("KARVRD"));
        for (table->First(); !table->Eof(); table->Next()) {
            if (!table->GetFieldPadded(1).trimmed().isEmpty()) {
                rows[table->GetFieldPadded(1).trimmed() + S("/") + table->GetFieldPadded(2).trimmed() + S("/")
                    + table->GetFieldPadded(3).trimmed()]
                    = table->GetFieldPadded(4).trimmed();
            }
        }
        return rows;
    }
    QMdiArea m_main;
};

TEST_F(CartWindowTest, ACartTypeOfTheListShowsAndSavesTheCompanysStock)
{
    TKarMut *worker = Open();
    ASSERT_NE(worker, nullptr);
    EXPECT_FALSE(Accepted(worker, 2, QString()));
    EXPECT_FALSE(Accepted(worker, 2, S("003"))); // an entry of another list
    EXPECT_FALSE(Accepted(worker, 2, S("007")));
    ASSERT_TRUE(Accepted(worker, 2, S("001")));
    EXPECT_EQ(worker->GetFieldDescription(2), S("Stapelwagen"));
    EXPECT_EQ(worker->GetFieldText(1), S("KARTYPE "));

    TKarVrdTbl *grid = worker->StockTable();
    ASSERT_NE(grid, nullptr);
    // Only the current company's row.
    EXPECT_EQ(grid->GetCell(TKarVrdTbl::kLocationColumn, 1).trimmed(), S("1"));
    EXPECT_EQ(grid->GetCell(1, 1).trimmed(), S("10"));
    EXPECT_TRUE(grid->GetCell(TKarVrdTbl::kLocationColumn, 2).trimmed().isEmpty());
    EXPECT_TRUE(grid->SaveQuestion.startsWith(S("Wijzigingen in Kar-Voorraad 001")));

    // A location of another company, or none at all, is refused.
    EXPECT_FALSE(CellAccepted(grid, TKarVrdTbl::kLocationColumn, 2, S("3")));
    EXPECT_FALSE(CellAccepted(grid, TKarVrdTbl::kLocationColumn, 2, S("8")));
    ASSERT_TRUE(CellAccepted(grid, TKarVrdTbl::kLocationColumn, 2, S("2")));
    EXPECT_EQ(grid->GetCell(TKarVrdTbl::kLocationColumn, 2), S("    2"));
    grid->SetCell(1, 2, S("5"));
    // Enter on the first row's emptied location clears the row: it goes.
    ASSERT_TRUE(CellAccepted(grid, TKarVrdTbl::kLocationColumn, 1, QString()));
    EXPECT_TRUE(grid->GetCell(1, 1).trimmed().isEmpty());
    grid->Modified = true;
    worker->Model().SetModified(true);
    ASSERT_TRUE(worker->WriteRecord());

    const std::map<QString, QString> expected { { S("001/001/2"), S("5") }, { S("001/002/1"), S("99") } };
    EXPECT_EQ(Stored(), expected);
    // The choice-list entry itself is written back as it was.
    EXPECT_EQ(StoredField(S("KEUZE"), 1, 3).trimmed(), S("Stapelwagen"));
}

TEST_F(CartWindowTest, ACartTypeHeldElsewhereLeavesTheWindowEmpty)
{
    const int other = NewLockWindowId();
    ASSERT_TRUE(LockTableItem(other, S("KARVRD:001"), kLockAcquire, false));
    TKarMut *worker = Open();
    ASSERT_NE(worker, nullptr);
    worker->SetFieldText(2, S("001"));
    worker->FieldExit(2, 1);
    EXPECT_TRUE(worker->GetFieldText(2).trimmed().isEmpty());
    LockTableItem(other, S("KARVRD:001"), kLockRelease, false);
    // Free again, it is shown.
    ASSERT_TRUE(Accepted(worker, 2, S("001")));
    EXPECT_EQ(worker->StockTable()->GetCell(1, 1).trimmed(), S("10"));
}

TEST_F(CartWindowTest, AnotherCartTypeIsShownOnlyWhenTheChangedRowsMayBeLeft)
{
    TKarMut *worker = Open();
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, 2, S("001")));
    TKarVrdTbl *grid = worker->StockTable();
    ASSERT_NE(grid, nullptr);
    grid->SetCell(1, 1, S("12"));
    grid->Modified = true;

    // Esc on the question: the cart type shown stays, with its changed row.
    Shown().AddAnswers({ kChoiceEsc });
    Accepted(worker, 2, S("002"));
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), S("001"));
    EXPECT_EQ(grid->GetCell(1, 1).trimmed(), S("12"));
    // "Ja" saves the rows, then the other cart type is shown without them.
    Shown().AddAnswers({ kChoiceFirst });
    ASSERT_TRUE(Accepted(worker, 2, S("002")));
    EXPECT_EQ(worker->GetFieldDescription(2), S("Deense container"));
    EXPECT_TRUE(grid->GetCell(TKarVrdTbl::kLocationColumn, 1).trimmed().isEmpty());
    EXPECT_EQ(Stored()[S("001/001/1")], S("12"));
}

} // namespace
