// The relation window's tab of delivery locations offscreen, on a data
// directory made from the default dictionary: what the tab saves is what the
// delivery-location save writes.

#include "masters/tests/masters_test_support.h"
#include "masters/ui/relation_window.h"
#include "core/tables/dbf_table.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/search_worker.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QTest>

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

// The tab typed in as a user does: the code tables behind the searches and
// the checks.
class DeliveryLocationTypingTest : public DeliveryLocationTabTest {
protected:
    void SetUp() override
    {
        DeliveryLocationTabTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        AddRecord(S("VSTLOC"), { { 1, S("     7") }, { 2, S("01") }, { 3, S("8712345000017") },
                                   { 4, S("Aalsmeer hal 3") }, { 6, S("VBA   A") }, { 10, S("  1") } });
        AddRecord(S("LOCATIE"), { { 1, S("VBA   ") }, { 2, S("A") }, { 3, S("Aalsmeer") }, { 21, S("J") } });
        AddRecord(S("LOCATIE"), { { 1, S("FH    ") }, { 2, S("N") }, { 3, S("Naaldwijk") }, { 21, S("N") } });
        AddRecord(S("LAND"), { { 1, S("  1") }, { 3, S("NL") }, { 4, S("Nederland") } });
        AddRecord(S("INCOTERM"), { { 1, S("EXW") }, { 2, S("Af fabriek") } });
    }
    // Puts the cursor in the cell of `field` on `row`, types `text` over
    // what is there and presses Enter; true when the cursor left the cell.
    bool Type(TRlAflocTbl &grid, int field, int row, const QString &text)
    {
        grid.CurrentColumn = grid.FieldColumn.Get(field);
        grid.CurrentRow = row;
        grid.EnterCell();
        MutItem *editor = grid.ActiveEditor();
        if (editor == nullptr) {
            ADD_FAILURE() << "no editor on field " << field;
            return false;
        }
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        editor->setText(QString());
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        return grid.CurrentColumn != grid.FieldColumn.Get(field) || grid.CurrentRow != row;
    }
    static QString SearchedTable(TRlAflocTbl &grid)
    {
        auto *search = grid.Helper != nullptr ? dynamic_cast<TRcdZkr *>(grid.Helper->Werker) : nullptr;
        return search != nullptr && search->Table() != nullptr ? search->Table()->BaseTableName().toUpper()
                                                               : QString();
    }
};

TEST_F(DeliveryLocationTypingTest, TheColumnsTheirStatusTextsAndSearches)
{
    TRlAflocTbl *grid = OpenTab();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->ShownColumns, 11) << "relation and location number are not shown";
    EXPECT_GE(grid->FieldColumn.Get(1), grid->ShownColumns);
    EXPECT_GE(grid->FieldColumn.Get(2), grid->ShownColumns);
    EXPECT_EQ(grid->FixedColumns, 0);
    EXPECT_DOUBLE_EQ(grid->ColumnWidthFactor.Get(grid->FieldColumn.Get(11)), 1.2);

    struct Case {
        int field;
        const char *statusEnd;
        const char *table; // searched; empty: no search
        const char *filter;
    };
    const Case cases[] = {
        { 3, " ... [Tab] = Zoeken", "VSTLOC", "" },
        { 10, " ... [Tab] = Zoeken", "LOCATIE", "J" },
        { 11, " ... [Tab] = Zoeken", "LAND", "" },
        { 13, " ... [Tab] = Zoeken", "INCOTERM", "" },
        { 4, " ... leegmaken = regel wissen", "", "" },
        { 9, " ... 1 regel (S) de overige leeg", "", "" },
    };
    for (const Case &c : cases) {
        grid->CurrentColumn = grid->FieldColumn.Get(c.field);
        grid->CurrentRow = 1;
        grid->EnterCell();
        ASSERT_NE(grid->StatusLine(), nullptr);
        EXPECT_TRUE(grid->StatusLine()->text().endsWith(S(c.statusEnd)))
            << c.field << ": " << grid->StatusLine()->text().toStdString();
        // Tab is the search key.
        QTest::keyClick(grid->ActiveEditor(), Qt::Key_Tab);
        EXPECT_EQ(SearchedTable(*grid), S(c.table)) << c.field;
        if (auto *search = grid->Helper != nullptr ? dynamic_cast<TRcdZkr *>(grid->Helper->Werker) : nullptr) {
            EXPECT_EQ(search->FilterValue().trimmed(), S(c.filter)) << c.field;
            if (*c.filter != 0) {
                EXPECT_EQ(search->FilterField(), 21);
            }
        }
        grid->CloseHelper();
        QCoreApplication::processEvents();
    }
}

TEST_F(DeliveryLocationTypingTest, ATypedRowTakesTheFixedLocationAndRefusesUnknownCodes)
{
    TRlAflocTbl *grid = OpenTab();
    ASSERT_NE(grid, nullptr);
    const int row = 3;
    // The fixed location's number brings its description, EAN code and
    // auction centre.
    EXPECT_TRUE(Type(*grid, 3, row, S("7")));
    EXPECT_EQ(grid->GetCell(grid->FieldColumn.Get(3), row).trimmed(), S("7"));
    EXPECT_EQ(grid->GetCell(grid->FieldColumn.Get(4), row).trimmed(), S("Aalsmeer hal 3"));
    EXPECT_EQ(grid->GetCell(grid->FieldColumn.Get(5), row).trimmed(), S("8712345000017"));
    EXPECT_EQ(grid->GetCell(grid->FieldColumn.Get(6), row).trimmed(), S("VBA   A"));
    // A code that is no fixed location stays as typed and changes nothing.
    EXPECT_TRUE(Type(*grid, 3, row, S("X1")));
    EXPECT_EQ(grid->GetCell(grid->FieldColumn.Get(3), row).trimmed(), S("X1"));
    EXPECT_EQ(grid->GetCell(grid->FieldColumn.Get(4), row).trimmed(), S("Aalsmeer hal 3"));

    // Unknown codes keep the cursor in the cell (and open the search);
    // known ones are taken as the code tables store them.
    struct Case {
        int field;
        const char *typed;
        bool accepted;
        const char *stored;
    };
    const Case cases[] = {
        { 10, "ZZZ", false, "" },
        { 10, "FH    N", true, "FH    N" },
        { 11, "99", false, "" },
        { 11, "1", true, "  1" },
        { 13, "XYZ", false, "" },
        { 13, "EXW", true, "EXW" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Type(*grid, c.field, row, S(c.typed)), c.accepted) << c.field << " " << c.typed;
        if (c.accepted) {
            EXPECT_EQ(grid->GetCell(grid->FieldColumn.Get(c.field), row), S(c.stored).leftJustified(
                grid->GetCell(grid->FieldColumn.Get(c.field), row).size()))
                << c.field;
        } else {
            EXPECT_FALSE(SearchedTable(*grid).isEmpty()) << "a refused " << c.field << " opens its search";
        }
        grid->CloseHelper();
        QCoreApplication::processEvents();
    }
    // The Incoterm is the last column shown: on to the next row's code,
    // never into the relation or location number.
    EXPECT_TRUE(Type(*grid, 13, row, S("EXW")));
    EXPECT_EQ(grid->CurrentColumn, 0);
    EXPECT_EQ(grid->CurrentRow, row + 1);
    // AGP+ outside Aalsmeer goes back to "N" with the reason.
    Shown().Clear();
    EXPECT_TRUE(Type(*grid, 12, row, S("J")));
    EXPECT_EQ(grid->GetCell(grid->FieldColumn.Get(12), row).trimmed(), S("N"));
    EXPECT_TRUE(Shown().MessageTexts().contains(
        S("AGP+ locaties kunnen alleen voor bloemenveiling Aalsmeer worden aangegeven")));
    // Chosen in the search: the combined key of the centre.
    auto centres = OpenTable(S("LOCATIE"));
    const QString key[2] = { S("VBA   "), S("A") };
    ASSERT_TRUE(centres->FindKeyFields(key, TKeyFields { 2, 1, 2 }));
    grid->CurrentRow = row;
    grid->ReceiveChoice(nullptr, centres.get(), grid->FieldColumn.Get(10), S("ignored"), QString());
    EXPECT_EQ(grid->GetCell(grid->FieldColumn.Get(10), row), S("VBA   A"));
    EXPECT_TRUE(Type(*grid, 12, row, S("J")));
    EXPECT_EQ(grid->GetCell(grid->FieldColumn.Get(12), row).trimmed(), S("J"));

    grid->Modified = true;
    ASSERT_TRUE(grid->SaveAll());
    auto stored = OpenTable(S("AFLOC"));
    QStringList rows;
    for (stored->First(); !stored->Eof(); stored->Next()) {
        if (stored->GetFieldPadded(2).trimmed() == S("3")) {
            for (int field : { 3, 4, 5, 6, 10, 11, 12, 13 }) {
                rows.append(stored->GetFieldPadded(field));
            }
        }
    }
    EXPECT_EQ(rows, (QStringList { S("X1    "), S("Aalsmeer hal 3").leftJustified(40), S("8712345000017"),
                         S("VBA   A").leftJustified(30), S("VBA   A"), S("  1"), S("J"), S("EXW") }));
}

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
