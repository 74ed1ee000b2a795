#include "windows/ui/date_chooser.h"

#include "core/general/date_functions.h"
#include "core/globals.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

void FlushDeletes()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void Key(QWidget *widget, int key, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
}

// A record window standing in for the requester of a date.
class TDateField : public TAlgWrkr {
public:
    explicit TDateField(TAlgChldVen *owner)
        : TAlgWrkr(owner)
    {
        owner->setWindowTitle(QStringLiteral("Orders"));
        owner->resize(300, 200);
        ShowAsMdiChild();
    }
};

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
        SetClockFunction([] { return QDateTime(QDate(2024, 6, 12), QTime(10, 0)); });
        m_main.resize(900, 700);
        m_main.show();
        m_requester = QPointer<TAlgChldVen>(OpenWorkerWindow<TDateField>(&m_main));
        ASSERT_TRUE(m_requester);
    }
    void TearDown() override
    {
        for (QMdiSubWindow *sub : m_main.subWindowList())
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget()))
                window->close();
        FlushDeletes();
        ResetProgramClock();
    }

    // Opens the calendar for the requester; the worker's Helper is the window.
    TDtmrTbl *Open(const QString &dateText, int tag = 7)
    {
        TAlgWrkr *worker = m_requester->Werker;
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
        if (!opened || !worker->Helper)
            return nullptr;
        m_calendar = worker->Helper;
        return dynamic_cast<TDtmrTbl *>(worker->Helper->Werker);
    }

    QMdiArea m_main;
    QPointer<TAlgChldVen> m_requester;
    QPointer<TAlgChldVen> m_calendar;
    Chosen m_chosen;
};

TEST_F(DateChooserWindowTest, OpensOnTheDateAndEnterReturnsIt)
{
    TDtmrTbl *calendar = Open(QStringLiteral("15-03-2023"));
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(m_calendar->windowTitle(), QStringLiteral("Orders - Kalender"));
    EXPECT_TRUE(m_calendar->IsMdiChild());
    EXPECT_EQ(calendar->Maker, m_requester.data());
    EXPECT_EQ(calendar->Table()->currentRow(), 2);
    EXPECT_EQ(calendar->Table()->currentColumn(), 4);
    EXPECT_EQ(calendar->Table()->item(0, 0)->text(), QStringLiteral("Maart "));

    Key(calendar->Table(), Qt::Key_Return);
    EXPECT_EQ(m_chosen.calls, 1);
    EXPECT_EQ(m_chosen.tag, 7);
    EXPECT_EQ(m_chosen.text, QStringLiteral("15-03-2023"));
    EXPECT_EQ(m_chosen.sender, m_calendar.data());
    FlushDeletes();
    EXPECT_FALSE(m_calendar);
}

TEST_F(DateChooserWindowTest, KeysMoveScrollAndChooseInTheFormGiven)
{
    TDtmrTbl *calendar = Open(QStringLiteral("5-3-23"));
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->Grid().CurrentDate(), QDate(2023, 3, 5));  // Sunday, row 1
    Key(calendar->Table(), Qt::Key_Right);  // the last column: refused
    EXPECT_EQ(calendar->Grid().CurrentDate(), QDate(2023, 3, 5));
    Key(calendar->Table(), Qt::Key_Down);
    Key(calendar->Table(), Qt::Key_Left);
    EXPECT_EQ(calendar->Grid().CurrentDate(), QDate(2023, 3, 11));
    Key(calendar->Table(), Qt::Key_A, QStringLiteral("a"));  // typing changes nothing
    EXPECT_EQ(calendar->Grid().CurrentDate(), QDate(2023, 3, 11));
    // Up past row 1 scrolls: the empty row, the February days of the
    // shared week, then the full week before.
    for (int i = 0; i < 4; ++i)
        Key(calendar->Table(), Qt::Key_Up);
    EXPECT_EQ(calendar->Grid().CurrentRow(), 1);
    EXPECT_EQ(calendar->Grid().CurrentDate(), QDate(2023, 2, 25));
    EXPECT_EQ(calendar->Table()->item(0, 2)->text(), QStringLiteral("  20"));
    Key(calendar->Table(), Qt::Key_End);
    EXPECT_EQ(calendar->Grid().CurrentRow(), kCalendarRows);
    const QDate shown = calendar->Grid().CurrentDate();
    Key(calendar->Table(), Qt::Key_F7);
    EXPECT_EQ(m_chosen.calls, 1);
    EXPECT_EQ(m_chosen.text, shown.toString(QStringLiteral("dd-MM-yy")));
}

TEST_F(DateChooserWindowTest, ADoubleClickChoosesTheCellAndTheMonthColumnTheMonday)
{
    TDtmrTbl *calendar = Open(QStringLiteral("15-03-2023"));
    ASSERT_NE(calendar, nullptr);
    QTableWidget *table = calendar->Table();
    const QRect cell = table->visualRect(table->model()->index(1, 0));  // month column of 6 March
    QMouseEvent press(QEvent::MouseButtonDblClick, QPointF(cell.center()), table->viewport()->mapToGlobal(cell.center()),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(table->viewport(), &press);
    EXPECT_EQ(m_chosen.calls, 1);
    EXPECT_EQ(m_chosen.text, QStringLiteral("06-03-2023"));
}

TEST_F(DateChooserWindowTest, EscClosesWithoutAChoiceAndAnInvalidDateStartsToday)
{
    TDtmrTbl *calendar = Open(QStringLiteral("31-02-2023"));
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->Grid().CurrentDate(), QDate(2024, 6, 12));
    Key(calendar->Table(), Qt::Key_Escape);
    FlushDeletes();
    EXPECT_FALSE(m_calendar);
    EXPECT_EQ(m_chosen.calls, 0);
}

}  // namespace
