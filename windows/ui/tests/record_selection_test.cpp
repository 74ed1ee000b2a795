// The record selection window as the user works it: Tab, Ctrl and Shift
// clicks, a double click that does not close, "Alles", Enter handing over the
// selection table, and Esc removing the table the window made.

#include "windows/ui/record_selection.h"

#include "core/tables/temp_tables.h"
#include "core/ui/ui_support.h"
#include "windows/record_selection.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/search_row_controls.h"
#include "windows/ui/tests/choice_list_test_support.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <array>

using namespace choice_test;

namespace {

// Tests open a window through Open or OpenFiltered, which both leave it in m_window, then send
// keys and clicks to it. Rows are numbered from 1 throughout. The parent area, the maker, the
// default table and the recorded result are not declared here but come from the base fixture.
class RecordSelectionWindowTest : public ChoiceWindowTest {
protected:
    // A negative tableId stands for the fixture's own table, and an empty callback is replaced by
    // Recorder(), so a report is recorded unless the test passes its own function. Without a
    // selection the window works on a table it makes itself. The result is null when no window
    // came or when its worker has another type, so callers assert on it before use.
    TRcdSlr *Open(TRcSlTb *selection = nullptr, TChoiceCallback callback = {}, int tableId = -1,
                  std::array<quint16, 3> switches = {0, 0, 1})
    {
        const std::array<QString, 2> noKey;
        m_window = OpenWorkerWindow<TRcdSlr>(&m_main, m_maker, tableId < 0 ? m_tableId : tableId, 40, 3, QString(), 0,
                                             std::span<const QString>(noKey), 1, std::span<const quint16>(switches),
                                             callback ? callback : Recorder(), selection);
        return m_window ? dynamic_cast<TRcdSlr *>(m_window->Werker) : nullptr;
    }

    // Gives one character per row, x for marked and a dot for unmarked, so that one comparison
    // checks the whole list. With ten rows, "x.x......." means that rows 1 and 3 are marked and
    // the others are not.
    static QString Marks(const TRcdSlr &window)
    {
        QString marks;
        for (int r = 1; r <= window.Rows()->RowCount(); ++r) {
            marks += window.Rows()->Marked(r) ? QLatin1Char('x') : QLatin1Char('.');
        }
        return marks;
    }

    // A click on a row as the user makes it: press and release; twice adds
    // the double click and its release.
    static void ClickRow(TRcdSlr &window, int row, Qt::KeyboardModifiers modifiers, bool twice = false)
    {
        TZkRgl *control = window.Row(row);
        // A failed assert leaves only this helper; the calling test runs on and fails at its next
        // check of the marks.
        ASSERT_TRUE(control);
        const QPoint middle(10, control->height() / 2);
        Click(control, middle, modifiers, twice);
        if (twice) {
            // The release names the left button as the one that changed and reports no button as
            // still held, which is the state after a finger has left the mouse.
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(middle), QPointF(control->mapToGlobal(middle)),
                                Qt::LeftButton, Qt::NoButton, modifiers);
            QApplication::sendEvent(control, &release);
        }
    }

    // The row counts from 1 but the column from 0, in the order the current index shows the
    // columns. In the plain list the code is column 1 under index 1, while the name is column 0
    // under index 2. A column outside the list gives an empty text, but the row itself must exist.
    static QString RowText(const TRcdSlr &window, int row, int column)
    {
        return window.Row(row)->Texts.value(column).trimmed();
    }

    // Another table of the fixture's dictionary with 25 records of group G1.
    static int MakeTable(const QString &name)
    {
        // The name is used three times: for the id, for looking up fields and indexes in the
        // dictionary, and for the DBF file. It must therefore be a table that the dictionary
        // defines.
        const int id = TableNames->Add(name);
        plonix::dbase::TableDefinition definition;
        EXPECT_TRUE(FieldDefsFromDictionary(name, definition.fields));
        IndexDefsFromDictionary(name, definition.indexes);
        plonix::dbase::DbfTable::Create(JoinDirectory(DataDirectory, name + QStringLiteral(".DBF")), definition, true);
        TDbfTb table;
        table.SetDatabaseName(DataDirectory);
        table.SetTableName(name + QStringLiteral(".DBF"));
        table.Open();
        for (int n = 1; n <= 25; ++n) {
            table.Append();
            table.SetFieldText(1, QStringLiteral("G1"));
            // Filling up to two digits keeps text order equal to number order: 3 becomes C03 and
            // sorts before C10, where a bare C3 would sort after it. The tests count on row n
            // holding code n.
            table.SetFieldText(2, QStringLiteral("C%1").arg(n, 2, 10, QLatin1Char('0')));
            table.SetFieldText(3, QStringLiteral("Naam %1").arg(n, 2, 10, QLatin1Char('0')));
            table.Post();
        }
        return id;
    }

    // The filtered window is opened like the plain one but reports to Recorder() only and gets no
    // selection table, so it works on its own. Its worker can also be held as a TRcdSlr, which
    // lets the last test drive both kinds with the same code.
    TRcdFSlr *OpenFiltered(int tableId, const QString &filterValue)
    {
        const std::array<QString, 2> noKey;
        const std::array<quint16, 3> switches{0, 0, 1};
        m_window = OpenWorkerWindow<TRcdFSlr>(&m_main, m_maker, tableId, 40, 3, QString(), 0,
                                              std::span<const QString>(noKey), 1, std::span<const quint16>(switches),
                                              Recorder(), nullptr, filterValue, 1);
        return m_window ? dynamic_cast<TRcdFSlr *>(m_window->Werker) : nullptr;
    }

    // Turns null by itself when the window is destroyed. Tests use that after FlushDeletes to see
    // whether a window has really closed.
    QPointer<TAlgChldVen> m_window;
};

TEST_F(RecordSelectionWindowTest, TabAndClicksToggleAndEnterHandsOverTheTable)
{
    // Declared before the window opens because the callback captures it by reference and fills it
    // while Enter is handled.
    std::unique_ptr<TRcSlTb> kept;
    TRcdSlr *selection = Open(nullptr, Recorder([&kept](QObject *sender) {
        // The requester keeps the table the window made.
        auto *window = qobject_cast<TAlgChldVen *>(sender);
        ASSERT_TRUE(window);
        // The table's ownership moves from the window to kept. That is why its count can still be
        // read further on, when the window is gone.
        kept = static_cast<TRcdSlr *>(window->Werker)->ReleaseSelectionTable();
    }));
    ASSERT_TRUE(selection);
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Selecteer Selectietabel"));
    EXPECT_EQ(selection->StatusLine()->text(), QStringLiteral("[Tab] = Selecteer Wel / Niet"));
    ASSERT_TRUE(selection->AllButton());
    EXPECT_TRUE(selection->AllButton()->isVisible());

    MutItem *box = selection->SearchBox();
    // Tab marks row 1 and leaves the current row where it is: two steps down from there reach row
    // 3, which the second Tab marks. Had Tab moved on by itself, the second mark would have landed
    // on row 4.
    Press(box, Qt::Key_Tab);
    Press(box, Qt::Key_Down);
    Press(box, Qt::Key_Down);
    Press(box, Qt::Key_Tab);
    EXPECT_EQ(Marks(*selection), QStringLiteral("x.x......."));
    // Marked rows in the marked colours, the current row between dotted lines.
    EXPECT_EQ(selection->Row(1)->Background(), ToQColor(SelectionMarkedColours.background));
    EXPECT_EQ(selection->Row(2)->Background(), ToQColor(SelectionRowColours.background));
    EXPECT_EQ(m_window->palette().color(QPalette::Window), ToQColor(SelectionWindowColours.background));
    EXPECT_TRUE(selection->Row(3)->IsCurrent);
    EXPECT_FALSE(selection->Row(2)->IsCurrent);
    ClickRow(*selection, 5, Qt::ShiftModifier);  // the run 4..5 takes row 3's mark
    EXPECT_EQ(Marks(*selection), QStringLiteral("x.xxx....."));
    // Ctrl turns over the clicked row alone. Row 1 loses its mark and the run 3 to 5 stays as it
    // was.
    ClickRow(*selection, 1, Qt::ControlModifier);
    EXPECT_EQ(Marks(*selection), QStringLiteral("..xxx....."));
    ClickRow(*selection, 7, Qt::NoModifier, true);  // a double click toggles, no more
    // Closing a window deletes it later, so pending deletes are carried out first; otherwise
    // m_window would still be set even if the double click had closed the window.
    FlushDeletes();
    ASSERT_TRUE(m_window);
    EXPECT_EQ(Marks(*selection), QStringLiteral("..xxx.x..."));
    ASSERT_TRUE(selection->SelectButton(10));
    EXPECT_EQ(selection->SelectButton(10)->toolTip(), QStringLiteral("Selecteer Wel / Niet"));
    // The buttons stand in front of the rows, and the rows fit in the window.
    EXPECT_LT(selection->SelectButton(1)->geometry().right(), selection->Row(1)->x());
    // The row's own x is relative to its parent, so its right end is mapped to window coordinates
    // before it is compared with the window's width.
    const QPoint rowEnd = selection->Row(1)->mapTo(m_window.data(), QPoint(selection->Row(1)->width(), 0));
    EXPECT_LE(rowEnd.x(), m_window->width());
    // Two clicks cancel each other out in the marks, so the marks must equal the earlier ones.
    // What remains is that a click on the button also makes its row the current one.
    selection->SelectButton(10)->click();
    selection->SelectButton(10)->click();  // on and off again
    EXPECT_EQ(selection->Rows()->CurrentRow(), 10);
    EXPECT_EQ(Marks(*selection), QStringLiteral("..xxx.x..."));
    selection->SelectButton(9)->click();
    EXPECT_EQ(Marks(*selection), QStringLiteral("..xxx.x.x."));
    EXPECT_EQ(m_received.count, 0);

    Press(box, Qt::Key_Return);
    EXPECT_EQ(m_received.count, 1);
    // This window answers with a table of marks, not with one chosen record, so the key and field
    // texts stay empty.
    EXPECT_TRUE(m_received.keyText.isEmpty());
    EXPECT_TRUE(m_received.fieldText.isEmpty());
    FlushDeletes();
    EXPECT_FALSE(m_window);
    ASSERT_TRUE(kept);
    EXPECT_EQ(m_received.table, kept.get());
    // The marks left are on rows 3, 4, 5, 7 and 9, which makes five.
    EXPECT_EQ(kept->SelectionCount(), 5);
    // kept is the only owner by now, so resetting it destroys the table, and its temporary files
    // must go with it.
    kept.reset();
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(RecordSelectionWindowTest, EscRemovesTheWindowsOwnTableAndKeepsTheRequestersToggles)
{
    TRcdSlr *selection = Open();
    ASSERT_TRUE(selection);
    Press(selection->SearchBox(), Qt::Key_Tab);
    // After the first mark the window's own table has files on disk. This check gives the later
    // one its meaning: Esc has something to remove.
    EXPECT_FALSE(TempFiles().isEmpty());
    Press(selection->SearchBox(), Qt::Key_Escape);
    FlushDeletes();
    EXPECT_FALSE(m_window);
    EXPECT_EQ(m_received.count, 0);
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(QLatin1Char(' ')).toStdString();

    bool ok = false;
    // This table belongs to the test and outlives the window opened on it. Since ok starts as
    // false, the constructor has to report success itself.
    TRcSlTb own(nullptr, ok, m_tableId);
    ASSERT_TRUE(ok);
    selection = Open(&own);
    ASSERT_TRUE(selection);
    Press(selection->SearchBox(), Qt::Key_F5);  // "Alles": every record
    // The window shows ten rows, yet all 25 records are selected: "Alles" works on the table and
    // not on the visible rows.
    EXPECT_EQ(own.SelectionCount(), 25);
    // Ctrl+A does the same as F5. With every record already selected, it clears the whole
    // selection.
    Press(selection->SearchBox(), Qt::Key_A, Qt::ControlModifier);  // again: none
    EXPECT_EQ(own.SelectionCount(), 0);
    Press(selection->SearchBox(), Qt::Key_Tab);
    Press(selection->SearchBox(), Qt::Key_Escape);
    FlushDeletes();
    EXPECT_FALSE(m_window);
    // Esc closes the window but does not undo marks in a table that the requester supplied, so the
    // one set by the last Tab is still there.
    EXPECT_EQ(own.SelectionCount(), 1);
}

TEST_F(RecordSelectionWindowTest, EnterOnAnEmptyListStillHandsOverTheTable)
{
    {
        // The handle lives in a block of its own, so it is gone before the window opens the same
        // table.
        TDbfTb table;
        table.SetDatabaseName(DataDirectory);
        table.SetTableName(QStringLiteral("SELTEST.DBF"));
        table.Open();
        for (table.First(); !table.Eof(); table.Next()) {
            table.BlankRecord();
        }
    }
    TRcdSlr *selection = Open();
    ASSERT_TRUE(selection);
    // The records are blanked, not removed from the file, and blank records do not fill rows.
    EXPECT_EQ(selection->Rows()->FilledRows(), 0);
    Press(selection->SearchBox(), Qt::Key_Return);
    EXPECT_EQ(m_received.count, 1);
    // Looked at before FlushDeletes, because here nobody takes the table over with
    // ReleaseSelectionTable before the window goes.
    ASSERT_NE(m_received.table, nullptr);
    FlushDeletes();
    EXPECT_FALSE(m_window);
}

TEST_F(RecordSelectionWindowTest, ATableWithoutDefinitionGivesNoWindow)
{
    // The table exists, the data dictionary does not know it.
    plonix::dbase::TableDefinition definition;
    // Written out by hand, since the dictionary lookup that MakeTable uses has nothing for this
    // name.
    definition.fields = {{QStringLiteral("CODE"), 'C', 6, 0}};
    definition.indexes = {{QStringLiteral("ZONDER1"), QStringLiteral("CODE"), QString(), false, false}};
    plonix::dbase::DbfTable::Create(JoinDirectory(DataDirectory, QStringLiteral("ZONDERDF.DBF")), definition, true);
    const int id = TableNames->Add(QStringLiteral("ZONDERDF"));
    EXPECT_EQ(Open(nullptr, {}, id), nullptr);
    FlushDeletes();
    EXPECT_TRUE(m_main.subWindowList().isEmpty());
    EXPECT_EQ(m_received.count, 0);
    // With no messages the index is -1, for which value() gives an empty text, so the check then
    // fails with the joined messages instead of reading outside the list.
    EXPECT_EQ(m_ui->MessageTexts().value(m_ui->MessageTexts().size() - 1),
              QStringLiteral("Geen Bestands Definitie gevonden voor Bestand ZONDERDF"))
        << m_ui->MessageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(RecordSelectionWindowTest, TypingPositionsTheList)
{
    TRcdSlr *selection = Open();
    ASSERT_TRUE(selection);
    // Both key fields are typed as one text: the group with its padding spaces, then the start of
    // the code. C01 to C09 sort before C1, so the first key at or after it is C10.
    Type(selection->SearchBox(), QStringLiteral("g1  c1"));
    EXPECT_EQ(selection->SearchBox()->text(), QStringLiteral("G1  C1"));
    EXPECT_EQ(RowText(*selection, 1, 1), QStringLiteral("C10"));
    ASSERT_TRUE(selection->PrevIndexButton());
    EXPECT_FALSE(selection->PrevIndexButton()->isEnabled());
    // Changing the index keeps the record: the list in name order starts on the record that led
    // before, and going back shows C10 again. With Next disabled at index 2, this table has two
    // indexes.
    Press(selection->SearchBox(), Qt::Key_Right);  // by name
    EXPECT_EQ(selection->Rows()->IndexNr(), 2);
    EXPECT_EQ(RowText(*selection, 1, 0), QStringLiteral("Naam 10"));
    EXPECT_TRUE(selection->PrevIndexButton()->isEnabled());
    EXPECT_FALSE(selection->NextIndexButton()->isEnabled());
    selection->PrevIndexButton()->click();
    EXPECT_EQ(selection->Rows()->IndexNr(), 1);
    EXPECT_EQ(RowText(*selection, 1, 1), QStringLiteral("C10"));
}

TEST_F(RecordSelectionWindowTest, InsertAndDeleteOpenTheRecordWindowAndItsReturnRepositions)
{
    // Static so that the lambda can reach it without a capture. It outlives the test, hence the
    // clearing before use.
    static std::vector<TEditClassRequest> seen;
    seen.clear();
    // The destructor also runs when an assert leaves the test early, so the binding does not stay
    // behind for other tests.
    struct Unbind {
        ~Unbind() { ClearEditClassBindings(); }
    } unbind;
    // A bare worker takes the place of a real record window. It notes the request and shows
    // itself, which is enough to follow what the selection asks for and how it treats the window
    // it opened.
    BindEditClass(QStringLiteral("TSelTestMut"), [](TAlgChldVen *owner, const TEditClassRequest &request) {
        seen.push_back(request);
        auto *worker = new TAlgWrkr(owner);
        worker->Maker = request.maker;
        owner->Werker = worker;
        owner->ShowAsMdiChild(owner->OwnerWindow());
        return worker;
    });
    EditClassRegistry().SetClass(m_tableId, QStringLiteral("TSelTestMut"));

    // Without the switches the keys open nothing.
    TRcdSlr *selection = Open();
    ASSERT_TRUE(selection);
    Press(selection->SearchBox(), Qt::Key_Insert);
    Press(selection->SearchBox(), Qt::Key_Delete);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(selection->EditButton(), nullptr);
    EXPECT_EQ(selection->DeleteButton(), nullptr);
    Press(selection->SearchBox(), Qt::Key_Escape);
    FlushDeletes();

    // The first two switches now allow editing and deleting. With both at 0 the buttons were not
    // even made, as the null pointers above show.
    selection = Open(nullptr, {}, -1, {1, 1, 1});
    ASSERT_TRUE(selection);
    ASSERT_TRUE(selection->EditButton());
    ASSERT_TRUE(selection->DeleteButton());
    EXPECT_EQ(selection->EditButton()->text(), QStringLiteral("&Muteer"));
    EXPECT_EQ(selection->DeleteButton()->text(), QStringLiteral("Verwijder"));
    EXPECT_GT(selection->DeleteButton()->x(), selection->EditButton()->x());
    Press(selection->SearchBox(), Qt::Key_Down);
    Press(selection->SearchBox(), Qt::Key_Delete);
    ASSERT_EQ(seen.size(), 1u);
    // Delete on a filled row arrives as kind 2 with the key of the current record, here G1 and C02
    // after one step down.
    EXPECT_EQ(seen[0].kind, 2);
    EXPECT_EQ(seen[0].keyValues.size(), kEditClassKeyCount);
    EXPECT_EQ(seen[0].keyValues.value(0).trimmed(), QStringLiteral("G1"));
    EXPECT_EQ(seen[0].keyValues.value(1).trimmed(), QStringLiteral("C02"));
    EXPECT_EQ(seen[0].maker, m_window.data());
    EXPECT_TRUE(selection->Helper);
    EXPECT_EQ(selection->Rows()->CurrentRow(), 2) << "opening leaves the rows as they were";
    EXPECT_EQ(RowText(*selection, 1, 1), QStringLiteral("C01"));

    // Another window active hides the buttons; back in the selection, the
    // record window goes without a question.
    selection->FormDeactivate();
    EXPECT_TRUE(selection->OkButton()->isHidden() || !selection->OkButton()->isVisible());
    // Held separately because the selection drops its Helper on activation; the pointer then shows
    // that the window itself was destroyed too.
    QPointer<TAlgChldVen> recordWindow = selection->Helper;
    ASSERT_TRUE(recordWindow);
    selection->FormActivate();
    FlushDeletes();
    EXPECT_FALSE(recordWindow);
    EXPECT_FALSE(selection->Helper);
    EXPECT_TRUE(selection->OkButton()->isVisible());

    // The record window deleted C02 through a handle of its own.
    {
        TDbfTb table;
        table.SetDatabaseName(DataDirectory);
        table.SetTableName(QStringLiteral("SELTEST.DBF"));
        table.Open();
        table.SetIndexNr(1);
        const std::vector<QString> key{QStringLiteral("G1"), QStringLiteral("C02")};
        // BlankRecord works on the record the table stands on, so the search has to succeed first
        // or another record would be blanked.
        ASSERT_TRUE(table.FindKeyValues(key));
        table.BlankRecord();
    }
    // Calls the return path by hand, as the record window would. An empty key tells the selection
    // that the record is gone, and the list starts on C03, the next key after C02.
    seen[0].onChosen(nullptr, nullptr, QStringList{QString()});
    EXPECT_EQ(RowText(*selection, 1, 1), QStringLiteral("C03"))
        << "after a delete the list starts where the deleted record stood";

    // A saved record: the list starts on it.
    seen[0].onChosen(nullptr, nullptr, QStringList{QStringLiteral("G1"), QStringLiteral("C20")});
    EXPECT_EQ(RowText(*selection, 1, 1), QStringLiteral("C20"));
    EXPECT_EQ(selection->Rows()->CurrentRow(), 1);

    // Insert on an empty row asks for a new record; Delete there beeps.
    Press(selection->SearchBox(), Qt::Key_End);
    Press(selection->SearchBox(), Qt::Key_Down);
    // Makes sure that the step below the last record really reached an empty row, as the two
    // checks after it depend on that.
    ASSERT_FALSE(selection->Rows()->HoldsRecord(selection->Rows()->CurrentRow()));
    Press(selection->SearchBox(), Qt::Key_Delete);
    EXPECT_EQ(seen.size(), 1u);
    // The button is used here instead of the Insert key. With no record in the row, the request is
    // kind 1 and all its key texts are empty.
    selection->EditButton()->click();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].kind, 1);
    EXPECT_TRUE(seen[1].keyValues.join(QString()).isEmpty());
}

}  // namespace

// A selection shows ten rows; a filtered one the rows its dictionary asks
// for (SELRIJ asks for 15, SELTEST for 10), each with its mark and button.
TEST_F(RecordSelectionWindowTest, AFilteredSelectionShowsTheRowsItsDictionaryAsksFor)
{
    const int rowsTable = MakeTable(QStringLiteral("SELRIJ"));
    struct Case {
        const char *name;
        int tableId;
        bool filtered;
        int rows;
    };
    // The dictionary's number counts only when the window is filtered: of the four cases, only the
    // last one shows 15 rows.
    const Case cases[] = {
        {"plain, asks for 10", m_tableId, false, 10},
        {"plain, asks for 15", rowsTable, false, 10},
        {"filtered, asks for 10", m_tableId, true, 10},
        {"filtered, asks for 15", rowsTable, true, 15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TRcdSlr *selection = c.filtered ? OpenFiltered(c.tableId, QStringLiteral("G1  ")) : Open(nullptr, {}, c.tableId);
        ASSERT_TRUE(selection);
        EXPECT_EQ(selection->RowCount(), c.rows);
        EXPECT_EQ(selection->Rows()->RowCount(), c.rows);
        EXPECT_EQ(selection->Rows()->FilledRows(), c.rows);
        ASSERT_TRUE(selection->Row(c.rows));
        EXPECT_TRUE(selection->Row(c.rows)->isVisible());
        EXPECT_EQ(selection->Row(c.rows + 1), nullptr);
        ASSERT_TRUE(selection->SelectButton(c.rows));
        EXPECT_EQ(selection->SelectButton(c.rows + 1), nullptr);
        // The last row is marked and a Shift+click on the one above takes it over.
        selection->SelectButton(c.rows)->click();
        ClickRow(*selection, c.rows - 1, Qt::ShiftModifier);
        // For ten rows this is eight dots followed by xx. The run goes upwards here, from the
        // current last row to the one above it.
        EXPECT_EQ(Marks(*selection), QString(c.rows - 2, QLatin1Char('.')) + QStringLiteral("xx"));
        // A filtered list shows the code in its first column, the plain one in its second. Both
        // row counts have two digits, so C10 and C15 need no filling.
        EXPECT_EQ(RowText(*selection, c.rows, c.filtered ? 0 : 1), QStringLiteral("C%1").arg(c.rows));
        Press(selection->SearchBox(), Qt::Key_Escape);
        // Each round must end with its window gone, since the next one puts another window in
        // m_window.
        FlushDeletes();
        EXPECT_FALSE(m_window);
    }
    EXPECT_TRUE(TempFiles().isEmpty());
}
