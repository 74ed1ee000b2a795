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

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

// Fixture with relation 100 and two stored delivery locations. A test changes the grid that
// OpenTab returns, saves it, and reads AFLOC back through a table of its own, so it compares what
// was written and not what the grid shows.
class DeliveryLocationTabTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before records are added to a directory that may not be there.
        if (HasFatalFailure()) {
            return;
        }
        // Keys are written at their full field width, numbers right-aligned: "   100" is six wide.
        // StoredLocations compares against exactly that padded text.
        AddRecord(u"RELATIE"_s, { { 1, u"   100"_s }, { 2, u"JANSEN"_s }, { 3, u"Jansen Bloemen"_s } });
        AddRecord(u"AFLOC"_s, { { 1, u"   100"_s }, { 2, u"  1"_s }, { 4, u"Kas 1"_s }, { 9, u"S"_s } });
        // Both stored locations carry "S", so the data starts out with two standard rows, and the
        // save has to bring that down to one.
        AddRecord(u"AFLOC"_s, { { 1, u"   100"_s }, { 2, u"  2"_s }, { 4, u"Kas 2"_s }, { 9, u"S"_s },
                                  { 5, u"8712345678906"_s } });
        m_main.resize(1000, 800);
        m_main.show();
    }
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        // Widgets released with deleteLater go only when their DeferredDelete event is delivered,
        // so that event is sent explicitly. Several rounds are made because deleting one object
        // can post events for others. All of this comes before the base TearDown, while the test's
        // data directory is still in place.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        MastersTest::TearDown();
    }
    // Gives nullptr when the window, its worker or the embedded table is not there, so each test
    // asserts on the result before using it. The relation is passed as plain "100", without the
    // padding of the stored key.
    TRlAflocTbl *OpenTab()
    {
        TAlgChldVen *window = OpenWorkerWindow<TRelMut>(&m_main, &m_main, 0, 0, TableIdRELATIE, 1, QString(),
                                                         QStringList { u"100"_s }, quint16(1), TOnChosen());
        auto *worker = window != nullptr ? static_cast<TRelMut *>(window->Werker) : nullptr;
        return worker != nullptr ? dynamic_cast<TRlAflocTbl *>(worker->EmbeddedTable(19)) : nullptr;
    }
    // "number|description|standard" of the relation's stored locations.
    QStringList StoredLocations()
    {
        // Rows come in the order in which the table is walked, and the tests compare that order
        // too. An empty standard field leaves a closing bar, as in "3|Kas 3|".
        QStringList stored;
        auto table = OpenTable(u"AFLOC"_s);
        for (table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldPadded(1) == u"   100"_s) {
                stored.append(table->GetFieldPadded(2).trimmed() + u"|"_s + table->GetFieldPadded(4).trimmed()
                              + u"|"_s + table->GetFieldPadded(9).trimmed());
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
        // The number is stored as "     7" while the test types "7", so the lookup has to bridge
        // the padding. Field 6 holds the centre as one text: the code filled out to six places and
        // then "A".
        AddRecord(u"VSTLOC"_s, { { 1, u"     7"_s }, { 2, u"01"_s }, { 3, u"8712345000017"_s },
                                   { 4, u"Aalsmeer hal 3"_s }, { 6, u"VBA   A"_s }, { 10, u"  1"_s } });
        AddRecord(u"LOCATIE"_s, { { 1, u"VBA   "_s }, { 2, u"A"_s }, { 3, u"Aalsmeer"_s }, { 21, u"J"_s } });
        // Field 21 is "N" here and "J" for Aalsmeer. The search filters on "J", yet this centre
        // must still be accepted when its code is typed in full.
        AddRecord(u"LOCATIE"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"Naaldwijk"_s }, { 21, u"N"_s } });
        AddRecord(u"LAND"_s, { { 1, u"  1"_s }, { 3, u"NL"_s }, { 4, u"Nederland"_s } });
        AddRecord(u"INCOTERM"_s, { { 1, u"EXW"_s }, { 2, u"Af fabriek"_s } });
    }
    // Puts the cursor in the cell of `field` on `row`, types `text` over
    // what is there and presses Enter; true when the cursor left the cell.
    bool Type(TRlAflocTbl &grid, int field, int row, const QString &text)
    {
        // Fields are numbered as in the table, columns as on the screen; FieldColumn translates
        // between them. Column and row must be set before EnterCell, which readies the editor for
        // that cell.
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
        // Empties whatever the Delete key left behind, so the typed text never lands behind an old
        // value.
        editor->setText(QString());
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // Read after Enter has been handled. Either coordinate may change: from the last shown
        // column the cursor goes to another row as well as another column.
        return grid.CurrentColumn != grid.FieldColumn.Get(field) || grid.CurrentRow != row;
    }
    // Upper-case name of the table in the open search, or an empty string when no helper is open,
    // it is not a record search, or it has no table.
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
    // Columns count from 0, so 0 to 10 are shown and a field at column 11 or higher is out of
    // sight.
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
        EXPECT_TRUE(grid->StatusLine()->text().endsWith(QString::fromUtf8(c.statusEnd)))
            << c.field << ": " << grid->StatusLine()->text().toStdString();
        // Tab is the search key.
        QTest::keyClick(grid->ActiveEditor(), Qt::Key_Tab);
        // For fields 4 and 9 the expected name is empty: there Tab must not open a search.
        EXPECT_EQ(SearchedTable(*grid), QString::fromUtf8(c.table)) << c.field;
        if (auto *search = grid->Helper != nullptr ? dynamic_cast<TRcdZkr *>(grid->Helper->Werker) : nullptr) {
            EXPECT_EQ(search->FilterValue().trimmed(), QString::fromUtf8(c.filter)) << c.field;
            if (*c.filter != 0) {
                EXPECT_EQ(search->FilterField(), 21);
            }
        }
        // Without this the search of one case would still be found by SearchedTable in the next.
        grid->CloseHelper();
        QCoreApplication::processEvents();
    }
}

TEST_F(DeliveryLocationTypingTest, ATypedRowTakesTheFixedLocationAndRefusesUnknownCodes)
{
    TRlAflocTbl *grid = OpenTab();
    ASSERT_NE(grid, nullptr);
    // Rows count from 1 and the two stored locations fill rows 1 and 2, so row 3 is the first free
    // one.
    const int row = 3;
    // The fixed location's number brings its description, EAN code and
    // auction centre.
    EXPECT_TRUE(Type(*grid, 3, row, u"7"_s));
    EXPECT_EQ(grid->GetCell(grid->FieldColumn.Get(3), row).trimmed(), u"7"_s);
    EXPECT_EQ(grid->GetCell(grid->FieldColumn.Get(4), row).trimmed(), u"Aalsmeer hal 3"_s);
    EXPECT_EQ(grid->GetCell(grid->FieldColumn.Get(5), row).trimmed(), u"8712345000017"_s);
    EXPECT_EQ(grid->GetCell(grid->FieldColumn.Get(6), row).trimmed(), u"VBA   A"_s);
    // A code that is no fixed location stays as typed and changes nothing.
    EXPECT_TRUE(Type(*grid, 3, row, u"X1"_s));
    EXPECT_EQ(grid->GetCell(grid->FieldColumn.Get(3), row).trimmed(), u"X1"_s);
    EXPECT_EQ(grid->GetCell(grid->FieldColumn.Get(4), row).trimmed(), u"Aalsmeer hal 3"_s);

    // Unknown codes keep the cursor in the cell (and open the search);
    // known ones are taken as the code tables store them.
    struct Case {
        int field;
        const char *typed;
        bool accepted;
        const char *stored;
    };
    // Each field gets its refused code first and a known one after it, so the row ends with valid
    // codes. The centre left behind is "FH    N", which the AGP+ check further on relies on.
    const Case cases[] = {
        { 10, "ZZZ", false, "" },
        { 10, "FH    N", true, "FH    N" },
        { 11, "99", false, "" },
        { 11, "1", true, "  1" },
        { 13, "XYZ", false, "" },
        { 13, "EXW", true, "EXW" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Type(*grid, c.field, row, QString::fromUtf8(c.typed)), c.accepted) << c.field << " " << c.typed;
        if (c.accepted) {
            // The expected text is padded on the right to the cell's own length, so trailing
            // blanks do not count but leading ones do: typed "1" must have become "  1".
            EXPECT_EQ(grid->GetCell(grid->FieldColumn.Get(c.field), row), QString::fromUtf8(c.stored).leftJustified(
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
    EXPECT_TRUE(Type(*grid, 13, row, u"EXW"_s));
    EXPECT_EQ(grid->CurrentColumn, 0);
    EXPECT_EQ(grid->CurrentRow, row + 1);
    // AGP+ outside Aalsmeer goes back to "N" with the reason.
    Shown().Clear();
    // Enter does leave the cell here: the value is corrected to "N" with a message, unlike an
    // unknown code, which holds the cursor.
    EXPECT_TRUE(Type(*grid, 12, row, u"J"_s));
    EXPECT_EQ(grid->GetCell(grid->FieldColumn.Get(12), row).trimmed(), u"N"_s);
    EXPECT_TRUE(Shown().MessageTexts().contains(
        u"AGP+ locaties kunnen alleen voor bloemenveiling Aalsmeer worden aangegeven"_s));
    // Chosen in the search: the combined key of the centre.
    auto centres = OpenTable(u"LOCATIE"_s);
    const QString key[2] = { u"VBA   "_s, u"A"_s };
    // Leaves the table standing on the Aalsmeer record, from which ReceiveChoice must build the
    // cell's value. The text passed along, "ignored", must not turn up in the cell.
    ASSERT_TRUE(centres->FindKeyFields(key, TKeyFields { 2, 1, 2 }));
    grid->CurrentRow = row;
    grid->ReceiveChoice(nullptr, centres.get(), grid->FieldColumn.Get(10), u"ignored"_s, QString());
    EXPECT_EQ(grid->GetCell(grid->FieldColumn.Get(10), row), u"VBA   A"_s);
    // The same "J" that was turned back under "FH    N" now stays, since the centre has become
    // "VBA   A".
    EXPECT_TRUE(Type(*grid, 12, row, u"J"_s));
    EXPECT_EQ(grid->GetCell(grid->FieldColumn.Get(12), row).trimmed(), u"J"_s);

    grid->Modified = true;
    ASSERT_TRUE(grid->SaveAll());
    auto stored = OpenTable(u"AFLOC"_s);
    QStringList rows;
    for (stored->First(); !stored->Eof(); stored->Next()) {
        // Numbers 1 and 2 are taken by the fixture, so the typed row is stored as 3.
        if (stored->GetFieldPadded(2).trimmed() == u"3"_s) {
            for (int field : { 3, 4, 5, 6, 10, 11, 12, 13 }) {
                rows.append(stored->GetFieldPadded(field));
            }
        }
    }
    // Values are compared at full field width. The unknown code is stored left-aligned as "X1
    // ", and the description, EAN code and field 6 are still those brought in by fixed location 7.
    EXPECT_EQ(rows, (QStringList { u"X1    "_s, u"Aalsmeer hal 3"_s.leftJustified(40), u"8712345000017"_s,
                         u"VBA   A"_s.leftJustified(30), u"VBA   A"_s, u"  1"_s, u"J"_s, u"EXW"_s }));
}

TEST_F(DeliveryLocationTabTest, ARowWithoutDescriptionGoesANewOneIsNumberedAndOneStandardStays)
{
    TRlAflocTbl *grid = OpenTab();
    ASSERT_NE(grid, nullptr);
    const int description = grid->FieldColumn.Get(4);
    const int number = grid->FieldColumn.Get(2);
    const int standard = grid->FieldColumn.Get(9);
    ASSERT_EQ(grid->GetCell(description, 2).trimmed(), u"Kas 2"_s);
    // An emptied description is what removes a row on saving; its other cells are left filled.
    grid->SetCell(description, 2, QString());
    grid->SetCell(description, 3, u"Kas 3"_s);
    grid->SetCell(standard, 3, u"S"_s);
    grid->Modified = true;
    ASSERT_TRUE(grid->SaveAll());
    // The new row gets 3 although 2 has just come free. Kas 1 keeps its "S" and the one set on Kas
    // 3 is dropped, so the first standard row wins.
    EXPECT_EQ(StoredLocations(), (QStringList { u"1|Kas 1|S"_s, u"3|Kas 3|"_s }));
    // The tab shows the number handed out, so a second save writes the
    // same location again instead of numbering it anew.
    EXPECT_EQ(grid->GetCell(description, 2).trimmed(), u"Kas 3"_s);
    EXPECT_EQ(grid->GetCell(number, 2).trimmed(), u"3"_s);
    grid->Modified = true;
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(StoredLocations(), (QStringList { u"1|Kas 1|S"_s, u"3|Kas 3|"_s }));
}

} // namespace
