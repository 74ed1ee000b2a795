// PLONIX_CALENDAR_PNG=<path> makes the first test write the window to that
// file.
//
// The date chooser window: opening on a date, choosing by key, button and
// double click in the form of the date given, moving, scrolling and paging
// through the weeks without end, the keys that only beep, and the two
// colour sets.

#include "windows/ui/date_chooser.h"

#include "core/general/date_functions.h"
#include "core/globals.h"
#include "windows/ui/child_window.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

void DateChooserFlushDeletes()
{
    // Destroying one object can post the deletion of another, hence several rounds. processEvents
    // leaves deferred deletions alone when no event loop is running, so they are sent explicitly.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QString Text(TDtmrTbl *calendar, int column, int row)
{
    // A missing cell gives a text of its own, so a failed comparison tells it apart from an empty
    // cell.
    const TTblCell *cell = calendar->Cell(column, row);
    return cell != nullptr ? cell->Text() : QStringLiteral("<none>");
}

// A record window standing in for the requester of a date.
class TDateField : public TAlgWrkr {
public:
    // The caption set here comes back in the calendar's title, "Orders - Kalender".
    explicit TDateField(TAlgChldVen *owner)
        : TAlgWrkr(owner)
    {
        owner->setWindowTitle(QStringLiteral("Orders"));
        owner->resize(300, 200);
        ShowAsMdiChild();
    }
};

// What the last call of the callback brought; calls stays 0 as long as nothing was chosen.
struct Chosen {
    int calls = 0;
    int tag = 0;
    QString text;
    QObject *sender = nullptr;
};

class DateChooserWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UnitGlobsInitialization();
        // A fixed clock makes today 12 June 2024, the date the calendar falls back to for an empty
        // or invalid text.
        SetClockFunction([] { return QDateTime(QDate(2024, 6, 12), QTime(10, 0)); });
        m_main.resize(900, 700);
        m_main.show();
        m_requester = QPointer<TAlgChldVen>(OpenWorkerWindow<TDateField>(&m_main));
        ASSERT_TRUE(m_requester);
    }
    void TearDown() override
    {
        // The windows are closed and their deferred deletions run before the clock and the
        // colours, which a test may have changed, are put back.
        for (QMdiSubWindow *sub : m_main.subWindowList())
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget()))
                window->close();
        DateChooserFlushDeletes();
        ResetProgramClock();
        CalendarRowColours = DefaultCalendarColours();
    }

    // Opens the calendar for the requester; the worker's Helper is the window.
    TDtmrTbl *Open(const QString &dateText, int tag = 7)
    {
        TAlgWrkr *worker = m_requester->Werker;
        // The callback checks in passing that a date comes without a table and without a field
        // text. It captures the fixture, so the window must not choose after the fixture is gone.
        const bool opened = OpenCalendar(worker, m_main.mapToGlobal(QPoint(40, 30)), tag, dateText,
                                         [this](QObject *sender, TDbfTb *table, int t, const QString &text,
                                                const QString &field) {
                                             EXPECT_EQ(table, nullptr);
                                             EXPECT_TRUE(field.isEmpty());
                                             ++m_chosen.calls;
                                             m_chosen.tag = t;
                                             m_chosen.text = text;
                                             m_chosen.sender = sender;
                                         });
        // On failure the pointers of an earlier Open stay as they were; a test has to check the
        // returned pointer.
        if (!opened || !worker->Helper)
            return nullptr;
        m_calendar = worker->Helper;
        m_worker = dynamic_cast<TDtmrTbl *>(worker->Helper->Werker);
        return m_worker;
    }
    // Sends a press without a release to whichever editor is active at that moment. A failed
    // ASSERT here leaves this function but not the test that called it.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = QString())
    {
        ASSERT_NE(m_worker, nullptr);
        ASSERT_TRUE(m_worker->EditorOpen());
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(m_worker->ActiveEditor(), &press);
    }
    QString KeyOf(int row) const
    {
        const auto key = m_worker->RowKey(row);
        return key ? key->Text() : QString();
    }

    QMdiArea m_main;
    QPointer<TAlgChldVen> m_requester;
    // Becomes null when the window is deleted, which is how the tests see that it is gone.
    QPointer<TAlgChldVen> m_calendar;
    // A plain pointer: it does not notice the deletion and must not be used after the window is
    // gone.
    TDtmrTbl *m_worker = nullptr;
    Chosen m_chosen;
};

TEST_F(DateChooserWindowTest, OpensOnTheDateAsABrowseAndEnterReturnsIt)
{
    TDtmrTbl *calendar = Open(QStringLiteral("15-03-2023"));
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(m_calendar->windowTitle(), QStringLiteral("Orders - Kalender"));
    EXPECT_TRUE(m_calendar->IsMdiChild());
    EXPECT_EQ(calendar->Maker, m_requester.data());
    EXPECT_EQ(calendar->SaveButton()->text(), QStringLiteral("Ok"));
    EXPECT_FALSE(calendar->SaveButton()->isHidden());
    EXPECT_TRUE(calendar->DeleteButton()->isHidden());
    EXPECT_EQ(calendar->SaveQuestion, QString());
    // Row 1 is the week of 1 March (a Wednesday): the month's name and the
    // days 1 to 5; the 15th stands in row 3 under "Wo".
    EXPECT_EQ(Text(calendar, kCalendarMonthColumn, 1).trimmed(), QStringLiteral("Maart"));
    // 1 March 2023 falls in ISO week 9, from Monday 27 February to Sunday 5 March; Monday's cell
    // is blank because that day belongs to February.
    EXPECT_EQ(Text(calendar, kCalendarWeekColumn, 1), QStringLiteral("2023-09"));
    EXPECT_EQ(Text(calendar, kCalendarMondayColumn, 1).trimmed(), QString());
    EXPECT_EQ(Text(calendar, 4, 1), QStringLiteral("   1"));
    EXPECT_EQ(calendar->CurrentRow, 3);
    EXPECT_EQ(calendar->CurrentColumn, 4);
    EXPECT_EQ(calendar->ActiveEditor()->text(), QStringLiteral("  15"));
    EXPECT_EQ(calendar->Label(kCalendarKeyColumn, 1)->isVisible(), false);
    // The picture is taken before Enter, which ends the window.
    if (const QByteArray path = qgetenv("PLONIX_CALENDAR_PNG"); !path.isEmpty())
        m_calendar->grab().save(QString::fromLocal8Bit(path));

    Key(Qt::Key_Return);
    EXPECT_EQ(m_chosen.calls, 1);
    EXPECT_EQ(m_chosen.tag, 7);
    EXPECT_EQ(m_chosen.text, QStringLiteral("15-03-2023"));
    // The window still exists here, because its deletion waits for the flush below; after that
    // m_calendar is null.
    EXPECT_EQ(m_chosen.sender, m_calendar.data());
    DateChooserFlushDeletes();
    EXPECT_FALSE(m_calendar);
}

TEST_F(DateChooserWindowTest, KeysMoveScrollAndChooseInTheFormGiven)
{
    TDtmrTbl *calendar = Open(QStringLiteral("5-3-23"));
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->CurrentDate(), QDate(2023, 3, 5));  // Sunday, row 1
    Key(Qt::Key_Right);  // the last shown column: refused
    EXPECT_EQ(calendar->CurrentDate(), QDate(2023, 3, 5));
    // Down goes from Sunday 5 to Sunday 12 March, Left from there to Saturday 11.
    Key(Qt::Key_Down);
    Key(Qt::Key_Left);
    EXPECT_EQ(calendar->CurrentDate(), QDate(2023, 3, 11));
    Key(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));  // typing changes nothing
    Key(Qt::Key_Backspace);
    EXPECT_EQ(calendar->CurrentDate(), QDate(2023, 3, 11));
    EXPECT_EQ(calendar->ActiveEditor()->text(), QStringLiteral("  11"));
    // Up past row 1 scrolls: the empty row, the February days of the
    // shared week, then the full week before.
    for (int i = 0; i < 4; ++i)
        Key(Qt::Key_Up);
    // The first Up went from 11 to 4 March in row 1; the other three each scrolled one row in at
    // the top, which leaves Saturday 25 February.
    EXPECT_EQ(calendar->CurrentRow, 1);
    // A row key is the Monday of its week and one more character. That character keeps apart the
    // rows that share a week: here a blank marks the undivided week, 2 the February days and 3 the
    // empty row.
    EXPECT_EQ(KeyOf(1), QStringLiteral("20-02-2023 "));
    EXPECT_EQ(KeyOf(2), QStringLiteral("27-02-20232"));
    EXPECT_EQ(KeyOf(3), QStringLiteral("27-02-20233"));
    EXPECT_EQ(calendar->CurrentDate(), QDate(2023, 2, 25));
    EXPECT_EQ(Text(calendar, kCalendarMondayColumn, 1), QStringLiteral("  20"));
    // Home and End keep the column.
    Key(Qt::Key_End);
    EXPECT_EQ(calendar->CurrentRow, kCalendarRows);
    // Wednesday is column 4, so 7 is Saturday, the column the cursor had before End.
    EXPECT_EQ(calendar->CurrentColumn, 7);
    Key(Qt::Key_Home);
    EXPECT_EQ(calendar->CurrentRow, 1);
    Key(Qt::Key_End);
    // The date at the bottom depends on kCalendarRows, so it is read from the calendar and not
    // written out.
    const QDate shown = calendar->CurrentDate();
    Key(Qt::Key_F7);
    EXPECT_EQ(m_chosen.calls, 1);
    // The date was given as "5-3-23", so the answer has a two-digit year too.
    EXPECT_EQ(m_chosen.text, shown.toString(QStringLiteral("dd-MM-yy")));
}

TEST_F(DateChooserWindowTest, InsertModeKeepsLeftAndRightUnlessCtrlIsHeld)
{
    TDtmrTbl *calendar = Open(QStringLiteral("15-03-2023"));
    ASSERT_NE(calendar, nullptr);
    Key(Qt::Key_Insert);
    EXPECT_TRUE(calendar->InsertMode);
    Key(Qt::Key_Right);
    Key(Qt::Key_Left);
    EXPECT_EQ(calendar->CurrentDate(), QDate(2023, 3, 15));
    // With Ctrl the arrows move by a day even in insert mode: from 15 to 16, then twice back to
    // 14.
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(calendar->CurrentDate(), QDate(2023, 3, 16));
    Key(Qt::Key_Left, Qt::ControlModifier);
    Key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(calendar->CurrentDate(), QDate(2023, 3, 14));
    Key(Qt::Key_Tab);  // the search key opens nothing
    EXPECT_TRUE(calendar->EditorOpen());
    EXPECT_EQ(calendar->CurrentDate(), QDate(2023, 3, 14));
    EXPECT_FALSE(calendar->Helper);
}

TEST_F(DateChooserWindowTest, PagesAndScrollingRunOnAcrossTheYear)
{
    TDtmrTbl *calendar = Open(QStringLiteral("10-01-2023"));
    ASSERT_NE(calendar, nullptr);
    // Row keys identify rows whatever the size of the grid, so comparing them shows that paging
    // back returns to the same weeks.
    const QString first = KeyOf(1);
    const QString last = KeyOf(kCalendarRows);
    const int row = calendar->CurrentRow;
    const int column = calendar->CurrentColumn;
    Key(Qt::Key_PageDown);
    EXPECT_EQ(KeyOf(1), last);  // one row of overlap
    EXPECT_EQ(calendar->CurrentRow, row);
    EXPECT_EQ(calendar->CurrentColumn, column);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(KeyOf(kCalendarRows), last);
    EXPECT_EQ(KeyOf(1), first);
    // Two pages back run into December of the year before.
    Key(Qt::Key_PageUp);
    bool december = false;
    // Which row shows December depends on the number of rows, so one match in any of them is
    // enough.
    for (int r = 1; r <= kCalendarRows; ++r)
        december = december || Text(calendar, kCalendarMonthColumn, r).startsWith(QStringLiteral("December"));
    EXPECT_TRUE(december);
    EXPECT_EQ(calendar->CurrentRow, row);
}

TEST_F(DateChooserWindowTest, ADoubleClickChoosesTheCellAndTheMonthColumnTheMonday)
{
    TDtmrTbl *calendar = Open(QStringLiteral("15-03-2023"));
    ASSERT_NE(calendar, nullptr);
    TTblLabel *month = calendar->Label(kCalendarMonthColumn, 2);  // the week of 6 March
    ASSERT_NE(month, nullptr);
    const QPointF inside(3, 3);
    QMouseEvent click(QEvent::MouseButtonPress, inside, month->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(month, &click);
    EXPECT_EQ(calendar->CurrentRow, 2);
    EXPECT_EQ(calendar->CurrentColumn, kCalendarMonthColumn);
    // The press has opened the editor on the clicked cell, so what follows goes to the editor and
    // no longer to the label.
    MutItem *editor = calendar->ActiveEditor();
    QMouseEvent right(QEvent::MouseButtonPress, inside, editor->mapToGlobal(inside), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(editor, &right);
    EXPECT_EQ(m_chosen.calls, 0);
    QMouseEvent twice(QEvent::MouseButtonDblClick, inside, editor->mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor, &twice);
    EXPECT_EQ(m_chosen.calls, 1);
    // The month column has no day of its own; the choice is the Monday of row 2, 6 March.
    EXPECT_EQ(m_chosen.text, QStringLiteral("06-03-2023"));
}

TEST_F(DateChooserWindowTest, TheOkButtonChoosesAndEscClosesWithoutAChoice)
{
    TDtmrTbl *calendar = Open(QStringLiteral("31-02-2023"));  // invalid: today
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->CurrentDate(), QDate(2024, 6, 12));
    Key(Qt::Key_Escape);
    DateChooserFlushDeletes();
    EXPECT_FALSE(m_calendar);
    EXPECT_EQ(m_chosen.calls, 0);

    // An empty text opens on today as well, as the date returned below shows.
    calendar = Open(QString());
    ASSERT_NE(calendar, nullptr);
    calendar->SaveButton()->click();
    EXPECT_EQ(m_chosen.calls, 1);
    EXPECT_EQ(m_chosen.text, QStringLiteral("12-06-24"));  // short for a text under 10 characters
    DateChooserFlushDeletes();
    EXPECT_FALSE(m_calendar);
}

TEST_F(DateChooserWindowTest, TheVisibleRowsTakeTheSecondColourSet)
{
    const TColor green = 0x00FF00;
    // TColor has red in its lowest byte, so 0x00FFFF is yellow.
    const TColor yellow = 0x00FFFF;
    // The colour set is global and is changed before the window opens; TearDown restores it.
    CalendarRowColours.cells.background = green;
    CalendarRowColours.cells.text = yellow;
    TDtmrTbl *calendar = Open(QStringLiteral("15-03-2023"));
    ASSERT_NE(calendar, nullptr);
    for (int r = 1; r <= kCalendarRows; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(calendar->GridRow(r)->CellColour, green);
        EXPECT_EQ(calendar->GridRow(r)->TextColour, yellow);
        EXPECT_EQ(calendar->GridRow(r)->EditableColour, green);
    }
    // The header and footer rows keep the calendar's own blue and white.
    const TBrowseColours own = DefaultCalendarColours();
    for (int r : {0, kCalendarRows + 1}) {
        SCOPED_TRACE(r);
        EXPECT_EQ(calendar->GridRow(r)->CellColour, own.cells.background);
        EXPECT_EQ(calendar->GridRow(r)->TextColour, own.cells.text);
        EXPECT_EQ(calendar->GridRow(r)->LineColour, own.cells.secondText);
        EXPECT_EQ(calendar->GridRow(r)->EditableColour, own.cells.background);
    }
}

}  // namespace
