// The choice list window as the user works it: typing, keys, the choice that
// goes back to the requester, and Esc, which reports nothing.

#include "windows/ui/choice_list.h"

#include "windows/choice_list.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/search_row_controls.h"
#include "windows/ui/tests/choice_list_test_support.h"

#include <QPointer>
#include <QAbstractButton>
#include <QPushButton>
#include <QTimer>

#include <array>

using namespace choice_test;

namespace {

// Holds the window through a QPointer, so a test can tell from null that a choice or Esc really
// destroyed it.
class ChoiceListWindowTest : public ChoiceWindowTest {
protected:
    // The widths 4 and 8 cut each item text into two columns, so items must be laid out to match,
    // as Items does. The result is null when no window was opened or its worker is of another
    // type.
    TKiezer *Open(const QStringList &items, int startItem = 0, const QString &startText = QString())
    {
        TIntList widths;
        widths.Add(4);
        widths.Add(8);
        const std::array<quint16, 3> switches{0, 0, 0};
        m_window = OpenWorkerWindow<TKiezer>(&m_main, m_maker, 40, 20, QStringLiteral("Papierlade"), 7, startText,
                                              items, widths, QStringLiteral("ANa"), startItem,
                                              std::span<const quint16>(switches), Recorder());
        return m_window ? dynamic_cast<TKiezer *>(m_window->Werker) : nullptr;
    }

    static QStringList Items(int count)
    {
        QStringList items;
        for (int n = 1; n <= count; ++n) {
            // Four digits with leading zeros, then the number left-aligned in three places: item 1
            // becomes "0001Lade 1  ", which is 4 + 8 characters. Above 999 the second column would
            // no longer fit its width.
            items.append(QStringLiteral("%1Lade %2").arg(n, 4, 10, QLatin1Char('0')).arg(n, -3));
        }
        return items;
    }

    QPointer<TAlgChldVen> m_window;
};

// Typing 0012 brings item 12 to the top, and Down moves on to 13 and empties the search box, so
// Enter reports 13 and not the item typed. The reported text is the whole item, padding included;
// the table is null because the list comes from plain strings.
TEST_F(ChoiceListWindowTest, TypingAndEnterReportTheItemNumberAndText)
{
    TKiezer *kiezer = Open(Items(30));
    ASSERT_TRUE(kiezer);
    EXPECT_TRUE(m_window->IsMdiChild());
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Papierlade"));
    EXPECT_EQ(kiezer->Row(1)->Texts, (QStringList{QStringLiteral("0001"), QStringLiteral("Lade 1  ")}));

    Type(kiezer->SearchBox(), QStringLiteral("0012"));
    EXPECT_EQ(kiezer->Rows().TopItem(), 12);
    Press(kiezer->SearchBox(), Qt::Key_Down);
    EXPECT_TRUE(kiezer->SearchBox()->text().isEmpty());
    Press(kiezer->SearchBox(), Qt::Key_Return);
    EXPECT_EQ(m_received.count, 1);
    EXPECT_EQ(m_received.keyText, QStringLiteral("13"));
    EXPECT_EQ(m_received.fieldText, QStringLiteral("0013Lade 13 "));
    EXPECT_EQ(m_received.table, nullptr);
    EXPECT_EQ(m_received.tag, 7);
    FlushDeletes();
    EXPECT_FALSE(m_window);
}

TEST_F(ChoiceListWindowTest, KeysScrollAndEscReportsNothing)
{
    TKiezer *kiezer = Open(Items(30), 5);
    ASSERT_TRUE(kiezer);
    EXPECT_EQ(kiezer->Rows().TopItem(), 5);
    Press(kiezer->SearchBox(), Qt::Key_End);
    EXPECT_EQ(kiezer->Rows().TopItem(), 30);
    // End puts the last item in the top row instead of filling the page, so the rows below it are
    // empty.
    EXPECT_EQ(kiezer->Row(2)->Texts, (QStringList{QString(), QString()}));
    Press(kiezer->SearchBox(), Qt::Key_Home);
    EXPECT_EQ(kiezer->Rows().TopItem(), 1);
    Press(kiezer->SearchBox(), Qt::Key_PageDown);
    // A page moves nine items, from 1 to 10.
    EXPECT_EQ(kiezer->Rows().TopItem(), 10);
    ASSERT_TRUE(kiezer->NavigationButton(5));
    kiezer->NavigationButton(5)->click();  // the last page
    EXPECT_EQ(kiezer->Rows().TopItem(), 30);
    kiezer->NavigationButton(0)->click();  // the first page
    EXPECT_EQ(kiezer->Rows().TopItem(), 1);
    Press(kiezer->SearchBox(), Qt::Key_Escape);
    FlushDeletes();
    EXPECT_FALSE(m_window);
    EXPECT_EQ(m_received.count, 0);
}

// Enter has no item to report here, so it must neither call the requester nor close the window.
TEST_F(ChoiceListWindowTest, AnEmptyListRefusesEnterAndStaysOpen)
{
    TKiezer *kiezer = Open({});
    ASSERT_TRUE(kiezer);
    Press(kiezer->SearchBox(), Qt::Key_Return);
    Press(kiezer->SearchBox(), Qt::Key_End);
    FlushDeletes();
    EXPECT_TRUE(m_window);
    EXPECT_EQ(m_received.count, 0);
    // The close box closes it without a report too.
    m_window->close();
    FlushDeletes();
    EXPECT_FALSE(m_window);
    EXPECT_EQ(m_received.count, 0);
}

TEST_F(ChoiceListWindowTest, ADoubleClickOnARowChoosesIt)
{
    TKiezer *kiezer = Open(Items(30));
    ASSERT_TRUE(kiezer);
    TZkRgl *third = kiezer->Row(3);
    ASSERT_TRUE(third);
    // The same row object receives both clicks, so it must outlive the first. Together they may
    // give one report only, which the count of 1 checks.
    Click(third, QPoint(10, third->height() / 2), Qt::NoModifier, true);
    Click(third, QPoint(10, third->height() / 2));
    EXPECT_EQ(m_received.count, 1);
    EXPECT_EQ(m_received.keyText, QStringLiteral("3"));
}

}  // namespace

namespace {

TEST_F(ChoiceListWindowTest, HoldingTheMouseBelowTheRowsScrollsUntilReleased)
{
    TKiezer *kiezer = Open(Items(40));
    ASSERT_TRUE(kiezer);
    TZkRgl *last = kiezer->Row(kiezer->RowCount());
    ASSERT_TRUE(last);
    const QPointF inside(10, 3);
    // The coordinates are relative to the last row, so a y of its height plus 2 lies just below
    // it. The button must stay down in the move event for this to count as dragging.
    const QPointF below(10, last->height() + 2);
    QMouseEvent press(QEvent::MouseButtonPress, inside, last->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(last, &press);
    QMouseEvent move(QEvent::MouseMove, below, last->mapToGlobal(below), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(last, &move);
    EXPECT_EQ(kiezer->Rows().CurrentRow(), 10);
    ASSERT_TRUE(kiezer->ScrollTimer());
    EXPECT_EQ(kiezer->ScrollTimer()->objectName(), QStringLiteral("FScrlTimer"));
    EXPECT_EQ(kiezer->ScrollDirection(), 2);
    // The list starts at item 1, so a top item of 3 takes at least two scrolls: the timer repeats
    // without further mouse movement.
    EXPECT_TRUE(worker_test::WaitFor([kiezer] { return kiezer->Rows().TopItem() >= 3; }));
    QMouseEvent release(QEvent::MouseButtonRelease, below, last->mapToGlobal(below), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(last, &release);
    EXPECT_FALSE(kiezer->ScrollTimer()->isActive());
    // Taken after the release and compared again once pending events have run, so a late timer
    // tick that still scrolled would show up. The timer object itself stays and is only stopped.
    const int top = kiezer->Rows().TopItem();
    FlushDeletes();
    EXPECT_EQ(kiezer->Rows().TopItem(), top);
}

}  // namespace
