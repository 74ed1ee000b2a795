// The relation window's tab of delivery locations offscreen, on a data
// directory made from the default dictionary: what the tab saves is what the
// delivery-location save writes.

#include "masters/tests/masters_test_support.h"
#include "masters/ui/relation_window.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QMdiArea>

namespace {

using namespace masters_test;

class DeliveryLocationTabTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        AddRecord(S("RELATIE"), { { 1, S("   100") }, { 2, S("JANSEN") }, { 3, S("Jansen Bloemen") } });
        AddRecord(S("AFLOC"), { { 1, S("   100") }, { 2, S("  1") }, { 4, S("Kas 1") }, { 9, S("S") } });
        AddRecord(S("AFLOC"), { { 1, S("   100") }, { 2, S("  2") }, { 4, S("Kas 2") }, { 9, S("S") },
                                  { 5, S("8712345678906") } });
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
    TRlAflocTbl *OpenTab()
    {
        TAlgChldVen *window = OpenWorkerWindow<TRelMut>(&m_main, &m_main, 0, 0, TableIdRELATIE, 1, QString(),
                                                         QStringList { S("100") }, quint16(1), TOnChosen());
        auto *worker = window != nullptr ? static_cast<TRelMut *>(window->Werker) : nullptr;
        return worker != nullptr ? dynamic_cast<TRlAflocTbl *>(worker->EmbeddedTable(19)) : nullptr;
    }
    // "number|description|standard" of the relation's stored locations.
    QStringList StoredLocations()
    {
        QStringList stored;
        auto table = OpenTable(S("AFLOC"));
        for (table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldPadded(1) == S("   100")) {
                stored.append(table->GetFieldPadded(2).trimmed() + S("|") + table->GetFieldPadded(4).trimmed()
                              + S("|") + table->GetFieldPadded(9).trimmed());
            }
        }
        return stored;
    }
    QMdiArea m_main;
};

TEST_F(DeliveryLocationTabTest, ARowWithoutDescriptionGoesANewOneIsNumberedAndOneStandardStays)
{
    TRlAflocTbl *grid = OpenTab();
    ASSERT_NE(grid, nullptr);
    const int description = grid->FieldColumn.Get(4);
    const int number = grid->FieldColumn.Get(2);
    const int standard = grid->FieldColumn.Get(9);
    ASSERT_EQ(grid->GetCell(description, 2).trimmed(), S("Kas 2"));
    grid->SetCell(description, 2, QString());
    grid->SetCell(description, 3, S("Kas 3"));
    grid->SetCell(standard, 3, S("S"));
    grid->Modified = true;
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(StoredLocations(), (QStringList { S("1|Kas 1|S"), S("3|Kas 3|") }));
    // The tab shows the number handed out, so a second save writes the
    // same location again instead of numbering it anew.
    EXPECT_EQ(grid->GetCell(description, 2).trimmed(), S("Kas 3"));
    EXPECT_EQ(grid->GetCell(number, 2).trimmed(), S("3"));
    grid->Modified = true;
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(StoredLocations(), (QStringList { S("1|Kas 1|S"), S("3|Kas 3|") }));
}

} // namespace
