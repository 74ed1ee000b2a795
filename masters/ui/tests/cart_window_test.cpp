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

using namespace Qt::StringLiterals;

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
        AddRecord(u"KEUZE"_s, { { 1, u"KARTYPE "_s }, { 2, u"001"_s }, { 3, u"Stapelwagen"_s } });
        AddRecord(u"KEUZE"_s, { { 1, u"KARTYPE "_s }, { 2, u"002"_s }, { 3, u"Deense container"_s } });
        AddRecord(u"KEUZE"_s, { { 1, u"FOTO_SRT"_s }, { 2, u"003"_s }, { 3, u"Foto"_s } });
        AddRecord(u"BEDRFLOC"_s, { { 1, u"001"_s }, { 2, u"    1"_s }, { 3, u"Kas"_s } });
        AddRecord(u"BEDRFLOC"_s, { { 1, u"001"_s }, { 2, u"    2"_s }, { 3, u"Loods"_s } });
        AddRecord(u"BEDRFLOC"_s, { { 1, u"002"_s }, { 2, u"    3"_s }, { 3, u"Elders"_s } });
        AddRecord(u"KARVRD"_s, { { 1, u"001"_s }, { 2, u"001"_s }, { 3, u"    1"_s }, { 4, u"10"_s } });
        AddRecord(u"KARVRD"_s, { { 1, u"001"_s }, { 2, u"002"_s }, { 3, u"    1"_s }, { 4, u"99"_s } });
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
        auto table = OpenTable(u"KARVRD"_s);
        for (table->First(); !table->Eof(); table->Next()) {
            if (!table->GetFieldPadded(1).trimmed().isEmpty()) {
                rows[table->GetFieldPadded(1).trimmed() + u"/"_s + table->GetFieldPadded(2).trimmed() + u"/"_s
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
    EXPECT_FALSE(Accepted(worker, 2, u"003"_s)); // an entry of another list
    EXPECT_FALSE(Accepted(worker, 2, u"007"_s));
    ASSERT_TRUE(Accepted(worker, 2, u"001"_s));
    EXPECT_EQ(worker->GetFieldDescription(2), u"Stapelwagen"_s);
    EXPECT_EQ(worker->GetFieldText(1), u"KARTYPE "_s);

    TKarVrdTbl *grid = worker->StockTable();
    ASSERT_NE(grid, nullptr);
    // Only the current company's row.
    EXPECT_EQ(grid->GetCell(TKarVrdTbl::kLocationColumn, 1).trimmed(), u"1"_s);
    EXPECT_EQ(grid->GetCell(1, 1).trimmed(), u"10"_s);
    EXPECT_TRUE(grid->GetCell(TKarVrdTbl::kLocationColumn, 2).trimmed().isEmpty());
    EXPECT_TRUE(grid->SaveQuestion.startsWith(u"Wijzigingen in Kar-Voorraad 001"_s));

    // A location of another company, or none at all, is refused.
    EXPECT_FALSE(CellAccepted(grid, TKarVrdTbl::kLocationColumn, 2, u"3"_s));
    EXPECT_FALSE(CellAccepted(grid, TKarVrdTbl::kLocationColumn, 2, u"8"_s));
    ASSERT_TRUE(CellAccepted(grid, TKarVrdTbl::kLocationColumn, 2, u"2"_s));
    EXPECT_EQ(grid->GetCell(TKarVrdTbl::kLocationColumn, 2), u"    2"_s);
    grid->SetCell(1, 2, u"5"_s);
    // Enter on the first row's emptied location clears the row: it goes.
    ASSERT_TRUE(CellAccepted(grid, TKarVrdTbl::kLocationColumn, 1, QString()));
    EXPECT_TRUE(grid->GetCell(1, 1).trimmed().isEmpty());
    grid->Modified = true;
    worker->Model().SetModified(true);
    ASSERT_TRUE(worker->WriteRecord());

    const std::map<QString, QString> expected { { u"001/001/2"_s, u"5"_s }, { u"001/002/1"_s, u"99"_s } };
    EXPECT_EQ(Stored(), expected);
    // The choice-list entry itself is written back as it was.
    EXPECT_EQ(StoredField(u"KEUZE"_s, 1, 3).trimmed(), u"Stapelwagen"_s);
}

TEST_F(CartWindowTest, ACartTypeHeldElsewhereLeavesTheWindowEmpty)
{
    const int other = NewLockWindowId();
    ASSERT_TRUE(LockTableItem(other, u"KARVRD:001"_s, kLockAcquire, false));
    TKarMut *worker = Open();
    ASSERT_NE(worker, nullptr);
    worker->SetFieldText(2, u"001"_s);
    worker->FieldExit(2, 1);
    EXPECT_TRUE(worker->GetFieldText(2).trimmed().isEmpty());
    LockTableItem(other, u"KARVRD:001"_s, kLockRelease, false);
    // Free again, it is shown.
    ASSERT_TRUE(Accepted(worker, 2, u"001"_s));
    EXPECT_EQ(worker->StockTable()->GetCell(1, 1).trimmed(), u"10"_s);
}

TEST_F(CartWindowTest, AnotherCartTypeIsShownOnlyWhenTheChangedRowsMayBeLeft)
{
    TKarMut *worker = Open();
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, 2, u"001"_s));
    TKarVrdTbl *grid = worker->StockTable();
    ASSERT_NE(grid, nullptr);
    grid->SetCell(1, 1, u"12"_s);
    grid->Modified = true;

    // Esc on the question: the cart type shown stays, with its changed row.
    Shown().AddAnswers({ kChoiceEsc });
    Accepted(worker, 2, u"002"_s);
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), u"001"_s);
    EXPECT_EQ(grid->GetCell(1, 1).trimmed(), u"12"_s);
    // "Ja" saves the rows, then the other cart type is shown without them.
    Shown().AddAnswers({ kChoiceFirst });
    ASSERT_TRUE(Accepted(worker, 2, u"002"_s));
    EXPECT_EQ(worker->GetFieldDescription(2), u"Deense container"_s);
    EXPECT_TRUE(grid->GetCell(TKarVrdTbl::kLocationColumn, 1).trimmed().isEmpty());
    EXPECT_EQ(Stored()[u"001/001/1"_s], u"12"_s);
}

} // namespace
