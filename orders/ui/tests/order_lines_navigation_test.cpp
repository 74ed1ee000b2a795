// The order lines grid as a user drives it, offscreen: the cell the editor
// lies on is always one the user sees, a click puts the editor on the
// clicked cell, and no two columns carry the same caption.

#include "orders/ui/tests/window_test_support.h"

#include "windows/ui/browse_row_store.h"
#include "windows/ui/edit_controls.h"

#include <QLabel>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <map>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace lf = order_line_fields;

namespace {

// Gives a rectangle as position and size for the failure messages, so QRect(10, 20, 300, 18) reads
// "10,20 300x18".
std::string RectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

class OrderLinesNavigationTest : public order_window_test::OrderLinesWindowFixture {
protected:
    // The part of the editor the user sees: inside the grid's scroller (for
    // a scrolled column), inside the window and inside the work area.
    static QRect SeenPart(QWidget *editor, TOrdrTbl &lines, QMdiArea &area)
    {
        // The editor and each clip are mapped to the coordinates of their top-level window before
        // they are intersected. Rectangles relative to different parents would give a meaningless
        // overlap.
        QRect seen(editor->mapTo(editor->window(), QPoint(0, 0)), editor->size());
        const auto clipBy = [&](QWidget *clip) {
            // An intersection without overlap is an empty rectangle of width 0, so an editor that
            // is wholly out of view also fails the callers' comparison with its full width.
            seen &= QRect(clip->mapTo(clip->window(), QPoint(0, 0)), clip->size());
        };
        // Columns below FixedColumns do not scroll, so the scroller's viewport must not clip them.
        // With FixedColumns at 1, column 0 skips this clip and column 1 gets it.
        if (lines.CurrentColumn >= lines.FixedColumns) {
            clipBy(lines.Scroller->viewport());
        }
        clipBy(lines.Venster.data());
        clipBy(area.viewport());
        return seen;
    }
};

TEST_F(OrderLinesNavigationTest, EnterThroughALineKeepsTheEditorOnACellInView)
{
    // A line of a known product, so no cell of it asks for a search.
    Add(u"PROD"_s, { { 1, u"    1234"_s }, { 3, u"Roos Avalanche"_s }, { 31, u"AVA"_s } });
    {
        // The product goes into the table before Open, so the window reads a line that already has
        // it. The code is padded to the same eight characters as in the PROD record added above.
        auto table = plonix::testing::OpenDataTable(u"ORDREG"_s);
        table->First();
        table->Edit();
        table->SetFieldText(6, u"    1234"_s);
        table->SetFieldText(7, u"AVA"_s);
        table->Post();
    }
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    // The old cell is left before the current column and row change, and the new one is entered
    // after. The editor belongs to the current cell, so moving the position under an open editor
    // would mix up the two.
    lines->LeaveCell();
    lines->CurrentColumn = 0;
    lines->CurrentRow = 1;
    lines->EnterCell();
    Settle();
    // Enter from cell to cell over the whole first line and into the next.
    int steps = 0;
    QStringList trail;
    // Keyed by field number and not by column, so the entry still applies when the columns are
    // arranged differently.
    const std::map<int, const char *> values{ { lf::kLargeLot, "N" } };
    // The walk ends when Enter reaches another row. The step limit stops it when Enter never
    // leaves the line: with 20 shown columns it gives up after 25 steps, and the row check below
    // then fails with the trail.
    while (lines->CurrentRow == 1 && steps < lines->ShownColumns + 5) {
        MutItem *editor = lines->ActiveEditor();
        ASSERT_NE(editor, nullptr);
        // What the user types where a blank is refused.
        const auto typed = values.find(lines->ColumnField.Get(lines->CurrentColumn));
        if (typed != values.end()) {
            editor->selectAll();
            QTest::keyClicks(editor, QString::fromUtf8(typed->second));
        }
        QTest::keyClick(editor, Qt::Key_Return);
        Settle();
        ++steps;
        // Enter can move to a cell with another editor, so the pointer is fetched again. The check
        // that an editor is open comes before the first use of it.
        editor = lines->ActiveEditor();
        ASSERT_TRUE(lines->EditorOpen()) << "step " << steps << " column " << lines->CurrentColumn << " field "
                                         << lines->ColumnField.Get(lines->CurrentColumn) << " "
                                         << m_interaction->Get().MessageTexts().join(u" | "_s).toStdString();
        // The editor must keep its full width after clipping: one of 100 pixels with 60 in view
        // gives 60 and fails. Height is not compared.
        const QRect seen = SeenPart(editor, *lines, m_main);
        EXPECT_EQ(seen.width(), editor->width())
            << "column " << lines->CurrentColumn << " row " << lines->CurrentRow << " after " << steps
            << " Enters is out of view: editor "
            << RectText(QRect(editor->mapTo(editor->window(), QPoint(0, 0)), editor->size())) << " viewport "
            << RectText(QRect(lines->Scroller->viewport()->mapTo(editor->window(), QPoint(0, 0)),
                   lines->Scroller->viewport()->size()))
            << " window "
            << RectText(QRect(lines->Venster->mapTo(editor->window(), QPoint(0, 0)), lines->Venster->size()))
            << " panel "
            << RectText(QRect(lines->MainPanel()->mapTo(editor->window(), QPoint(0, 0)), lines->MainPanel()->size()))
            << " area "
            << RectText(QRect(m_main.viewport()->mapTo(editor->window(), QPoint(0, 0)), m_main.viewport()->size()));
        EXPECT_TRUE(editor->hasFocus());
        trail << QString::number(lines->CurrentColumn) + QLatin1Char(':') + QString::number(lines->ColumnField.Get(lines->CurrentColumn)) + QLatin1Char('/') + QString::number(lines->CurrentRow);
    }
    EXPECT_EQ(lines->CurrentRow, 2) << "the last Enter of a line goes to the next line: "
                                    << trail.join(u" "_s).toStdString() << " of " << lines->ShownColumns << " "
                                    << m_interaction->Get().MessageTexts().join(u" | "_s).toStdString();
    // What is typed now lands in the cell the user sees.
    QTest::keyClicks(lines->ActiveEditor(), u"P"_s);
    EXPECT_EQ(lines->ActiveEditor()->text().left(1), u"P"_s);
}

TEST_F(OrderLinesNavigationTest, AClickOnACellMovesTheEditorThere)
{
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    Settle();
    QWidget *viewport = lines->Scroller->viewport();
    const auto inViewport = [viewport](QWidget *widget) {
        return QRect(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
    };
    // The column the right edge of the grid cuts: the user sees its left part.
    int cutColumn = -1;
    // Fixed columns are skipped because they lie outside the scroller; the search stops at the
    // first column that is cut.
    for (int column = lines->FixedColumns; column < lines->ShownColumns && cutColumn < 0; ++column) {
        const QRect cell = inViewport(lines->Label(column, 1));
        // In a viewport of 400 pixels a cell from 380 to 459 counts as cut. QRect::right() is the
        // last pixel inside, so a cell ending at 399 still fits. The margin of 6 leaves enough of
        // the cell in view for the click at x = 3.
        if (cell.left() < viewport->width() - 6 && cell.right() >= viewport->width()) {
            cutColumn = column;
        }
    }
    ASSERT_GE(cutColumn, 0) << "the grid is wider than its window";
    struct Case {
        const char *name;
        int column;
        int row;
    } const cases[] = {
        { "a column of another line", lines->ColumnOf(lf::kPackages), 3 },
        { "the fixed first column", lines->ColumnOf(lf::kKind), 2 },
        { "the column the right edge cuts", cutColumn, 1 },
    };
    for (const Case &c : cases) {
        ASSERT_GE(c.column, 0) << c.name;
        TTblLabel *cell = lines->Label(c.column, c.row);
        ASSERT_NE(cell, nullptr) << c.name;
        // The click falls 3 pixels from the left edge, which for the cut column is in the part
        // still in view; its middle could lie outside the viewport.
        QTest::mouseClick(cell, Qt::LeftButton, Qt::NoModifier, QPoint(3, cell->height() / 2));
        Settle();
        EXPECT_EQ(lines->CurrentColumn, c.column) << c.name;
        EXPECT_EQ(lines->CurrentRow, c.row) << c.name;
        MutItem *editor = lines->ActiveEditor();
        ASSERT_NE(editor, nullptr) << c.name;
        EXPECT_TRUE(editor->isVisible()) << c.name;
        EXPECT_TRUE(editor->hasFocus()) << c.name;
        // geometry() is relative to the parent, so the comparison of corners below only means
        // something when editor and cell share one.
        EXPECT_EQ(editor->parentWidget(), cell->parentWidget()) << c.name;
        EXPECT_EQ(editor->geometry().topLeft(), cell->geometry().topLeft()) << c.name;
        // For the cut column this proves that the click also scrolled the grid, since the cell was
        // partly hidden before.
        EXPECT_EQ(SeenPart(editor, *lines, m_main).width(), editor->width()) << c.name << ": the cell is not wholly in view";
    }
}

TEST_F(OrderLinesNavigationTest, NoTwoColumnsShareACaption)
{
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    QSet<QString> seen;
    for (int column = 0; column < lines->ShownColumns; ++column) {
        // Row 0 of the labels holds the captions; the order lines start at row 1. Trimming makes
        // captions that differ only in outer blanks count as the same.
        const QString caption = lines->Label(column, 0)->text().trimmed();
        // Columns without a caption are left out, so several of them may exist side by side.
        if (caption.isEmpty()) {
            continue;
        }
        EXPECT_FALSE(seen.contains(caption)) << "\"" << caption.toStdString() << "\" twice";
        seen.insert(caption);
    }
    EXPECT_EQ(lines->Label(lines->ColumnOf(lf::kPackaging), 0)->text().trimmed(), u"Fust"_s);
    EXPECT_EQ(lines->Label(lines->ColumnOf(lf::kPackages), 0)->text().trimmed(), u"Fusten"_s);
}

} // namespace
