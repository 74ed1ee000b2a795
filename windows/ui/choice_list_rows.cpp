/*
 * Draws a header and a fixed block of text rows, and turns mouse positions back into row numbers.
 * The setters here store state and ask for a repaint; paintEvent later draws from that state. The
 * row height, taken from the font, is the unit that HeaderHeight, sizeHint, RowAt and paintEvent
 * share, so a change to the arithmetic in one of them must be made in the others or clicks land on
 * the wrong row. The mouse handlers pass events to optional callbacks and leave the current row as
 * it is.
 */
#include "windows/ui/choice_list_rows.h"

#include "core/ui/ui_support.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// A zero or negative count still gives one row. The vector has one slot more than the count, so
// row numbers from 1 index it directly and slot 0 stays unused.
TChoiceRowsView::TChoiceRowsView(QWidget *parent, int rowCount)
    : QWidget(parent), m_rowCount(std::max(1, rowCount)), m_rows(std::size_t(m_rowCount + 1))
{
    if (SearchFont) {
        setFont(ToQFont(SearchFont));
    }
    // Measured after setFont, since the height must belong to the font the rows are drawn in.
    m_rowHeight = QFontMetrics(font()).height() + 2;
    m_rowColours = SearchRowColours;
    m_currentColours = SearchCurrentRowColours;
    m_markedColours = SearchRowColours;
    m_headerColours = SearchHeaderColours;
    setFocusPolicy(Qt::NoFocus);
}

void TChoiceRowsView::SetColumns(const std::vector<Column> &columns, const QStringList &headers)
{
    m_columns = columns;
    m_headers = headers;
    // The column widths feed sizeHint, so the layout has to ask for it again.
    updateGeometry();
    update();
}

int TChoiceRowsView::ColumnsWidth() const
{
    int width = 0;
    for (const Column &c : m_columns) {
        width += c.pixelWidth;
    }
    return width;
}

void TChoiceRowsView::SetRow(int row, const QStringList &texts, bool marked)
{
    if (row < 1 || row > m_rowCount) {
        return;
    }
    m_rows[std::size_t(row)] = Row{texts, marked};
    update();
}

QStringList TChoiceRowsView::RowTexts(int row) const
{
    return row >= 1 && row <= m_rowCount ? m_rows[std::size_t(row)].texts : QStringList();
}

// The row is not range-checked: a number outside 1 to m_rowCount highlights no row.
void TChoiceRowsView::SetCurrentRow(int row)
{
    m_currentRow = row;
    update();
}

void TChoiceRowsView::SetColours(const ColourQuad &rows, const ColourQuad &current, const ColourQuad &marked,
                                 const ColourQuad &header)
{
    m_rowColours = rows;
    m_currentColours = current;
    m_markedColours = marked;
    m_headerColours = header;
    update();
}

int TChoiceRowsView::RowAt(int y) const
{
    // Must come before the division, which truncates towards zero: with rows of 16 and a header of
    // 23, y = 22 would give -1 / 16 + 1 = 1, the first row.
    if (y < HeaderHeight()) {
        return 0;
    }
    const int row = (y - HeaderHeight()) / m_rowHeight + 1;
    return std::min(row, m_rowCount + 1);
}

QSize TChoiceRowsView::sizeHint() const
{
    return QSize(ColumnsWidth() + 6, HeaderHeight() + m_rowCount * m_rowHeight + 4);
}

void TChoiceRowsView::PaintTexts(QPainter &painter, const QStringList &texts, int top, int height)
{
    const int indent = Nearest(QFontMetrics(painter.font()).horizontalAdvance(QLatin1Char('0')) / 2.0);
    int x = 2;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const Column &c = m_columns[i];
        const QRect cell(x + 1, top, c.pixelWidth - 1, height);
        // value() gives an empty string past the end, so a list shorter than the columns leaves
        // blank cells.
        const QString text = texts.value(qsizetype(i));
        painter.save();
        painter.setClipRect(cell);
        if (c.rightAligned) {
            painter.drawText(cell.adjusted(0, 0, -indent, 0), Qt::AlignRight | Qt::AlignVCenter, text);
        } else {
            painter.drawText(cell.adjusted(indent, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        // Lifts the clip before the divider is drawn, because that lies just right of the cell: a
        // first column of 50 has its cell at 3 to 51 and its line at 52.
        painter.restore();
        x += c.pixelWidth;
        painter.drawLine(x, top, x, top + height - 1);
    }
}

void TChoiceRowsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(m_rowColours.background));
    const int width = ColumnsWidth() + 3;

    painter.setPen(ToQColor(m_headerColours.text));
    painter.fillRect(QRect(1, 0, width, HeaderHeight() - 2), ToQColor(m_headerColours.background));
    PaintTexts(painter, m_headers, 1, HeaderHeight() - 4);
    painter.drawLine(0, HeaderHeight() - 2, width, HeaderHeight() - 2);

    for (int r = 1; r <= m_rowCount; ++r) {
        const Row &row = m_rows[std::size_t(r)];
        const bool current = r == m_currentRow;
        // Marked wins over current, and a dotted current row keeps the colours it would have
        // anyway.
        const ColourQuad &colours =
            row.marked ? m_markedColours : (current && !m_dottedCurrent ? m_currentColours : m_rowColours);
        const int top = HeaderHeight() + (r - 1) * m_rowHeight;
        painter.fillRect(QRect(1, top, width, m_rowHeight), ToQColor(colours.background));
        painter.setPen(ToQColor(colours.text));
        PaintTexts(painter, row.texts, top, m_rowHeight);
        if (current && m_dottedCurrent) {
            painter.setPen(QPen(ToQColor(colours.text), 1, Qt::DotLine));
            painter.drawLine(2, top, width, top);
            painter.drawLine(2, top + m_rowHeight - 1, width, top + m_rowHeight - 1);
        }
    }
}

void TChoiceRowsView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && OnRowPressed) {
        OnRowPressed(RowAt(int(event->position().y())), event->modifiers());
    }
}

void TChoiceRowsView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && OnRowDoubleClicked) {
        OnRowDoubleClicked(RowAt(int(event->position().y())));
    }
}

void TChoiceRowsView::mouseMoveEvent(QMouseEvent *event)
{
    // In a move event button() is empty, so the held buttons are tested. Qt keeps sending moves to
    // the pressed widget beyond its edges, where RowAt gives 0 or m_rowCount + 1.
    if ((event->buttons() & Qt::LeftButton) && OnRowDragged) {
        OnRowDragged(RowAt(int(event->position().y())));
    }
}

void TChoiceRowsView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && OnRowReleased) {
        OnRowReleased();
    }
}
