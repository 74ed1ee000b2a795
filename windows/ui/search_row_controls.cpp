/*
 * Paints the data rows, column headers and extra line of the search windows and passes left-button
 * mouse events to the owner's hooks. Each paintEvent runs through WalkColumns, which turns the
 * owner's current column list into cells and calls back per cell; DrawCellText then fills and
 * writes that cell. ColumnText decides where a text comes from: the row's own Texts, or in a
 * header the owner's header list. The row stores no layout, so a paint shows the owner's widths,
 * types and columns as they are at that moment.
 */
#include "windows/ui/search_row_controls.h"

#include "core/general/decimal_comma.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

TZkRgl::TZkRgl(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    // A click on a row must not take the keyboard focus: the search worker handles its keys
    // through the search box.
    setFocusPolicy(Qt::NoFocus);
}

void TZkRgl::SetColours(QColor background, QColor text)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, background);
    colours.setColor(QPalette::WindowText, text);
    setPalette(colours);
    update();
}

QColor TZkRgl::Background() const
{
    return palette().color(QPalette::Window);
}

QColor TZkRgl::TextColour() const
{
    return palette().color(QPalette::WindowText);
}

QString TZkRgl::ColumnText(int column, int) const
{
    // A row that was never filled reads empty texts.
    return Texts.value(column - 1);
}

int TZkRgl::WalkColumns(const std::function<void(int left, int right, bool rightAligned, int column, int field)> &cell)
    const
{
    int x = 2;
    // Both the reference and the list pointer behind it may be null, as long as the owner has no
    // list yet. Then no cell is walked and the start position comes back.
    if (ColumnListRef == nullptr || *ColumnListRef == nullptr) {
        return x;
    }
    const std::vector<int> &columns = **ColumnListRef;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int field = columns[i];
        // A field number outside the table gets width 0, but its cell is still called back, so the
        // column numbers stay in step with Texts.
        const int w = PixelWidthsRef != nullptr && field >= 0 && field < int(PixelWidthsRef->size())
                          ? (*PixelWidthsRef)[std::size_t(field)]
                          : 0;
        const bool numeric = FieldTypesRef != nullptr && field >= 0 && field < FieldTypesRef->size() &&
                             FieldTypesRef->at(field) == QLatin1Char('N');
        // Both branches give the same cell and differ in the flag: with x = 2 and w = 50 the cell
        // runs from 3 to 52 and x becomes 52.
        if (numeric) {
            x += w;
            cell(x - w + 1, x, true, int(i) + 1, field);
        } else {
            cell(x + 1, x + w, false, int(i) + 1, field);
            x += w;
        }
    }
    return x;
}

void TZkRgl::DrawCellText(QPainter &painter, int left, int right, bool rightAligned, int textTop, int cellTop,
                          int cellBottom, const QString &text) const
{
    const QRect cellRect(QPoint(left, cellTop), QPoint(right, cellBottom));
    // The clip keeps a long text out of the next column; restore() lifts it again before the
    // caller draws its lines.
    painter.save();
    painter.setClipRect(cellRect);
    painter.fillRect(cellRect, Background());
    const QFontMetrics metrics(font());
    // Numbers show with the decimal comma; the row keeps the stored text.
    const QString shown = rightAligned ? ShownDecimalText(text) : text;
    // In the cell from 3 to 52 with TextIndent 4, a left-aligned text starts at 6 and a number 20
    // pixels wide at 52 - 4 - 20 = 28.
    const int x = rightAligned ? right - TextIndent - metrics.horizontalAdvance(shown) : left - 1 + TextIndent;
    // Drawing at a point takes the baseline, hence the ascent on top of textTop.
    painter.drawText(QPoint(x, textTop + metrics.ascent()), shown);
    painter.restore();
}

void TZkRgl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(QPen(TextColour(), 1));
    const int h = height();
    const int end = WalkColumns([&](int left, int right, bool rightAligned, int column, int field) {
        DrawCellText(painter, left, right, rightAligned, 1, 0, h - 1, ColumnText(column, field));
        // The line comes after the text, because the cell's fill also covers the pixel column at
        // right.
        painter.drawLine(right, 0, right, h - 1);
    });
    if (IsCurrent) {
        painter.setPen(QPen(TextColour(), 1, Qt::DotLine));
        painter.drawLine(2, 0, end, 0);
        painter.drawLine(2, h - 1, end, h - 1);
    }
}

void TZkRgl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && OnMouseDown) {
        OnMouseDown(this, event);
    }
}

void TZkRgl::mouseMoveEvent(QMouseEvent *event)
{
    // A move event names no button of its own; the held ones are in buttons().
    if ((event->buttons() & Qt::LeftButton) && OnMouseMove) {
        OnMouseMove(this, event);
    }
}

void TZkRgl::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && OnMouseUp) {
        OnMouseUp(this, event);
    }
}

void TZkRgl::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && OnDoubleClick) {
        OnDoubleClick(this);
    }
}

// ---- TZkRglKop ---------------------------------------------------------------------------

TZkRglKop::TZkRglKop(QWidget *parent) : TZkRgl(parent) { }

QString TZkRglKop::ColumnText(int, int field) const
{
    // A header looks its text up by field number, where a data row goes by column position.
    return HeadersRef != nullptr ? HeadersRef->value(field) : QString();
}

void TZkRglKop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    const int h = height();
    const int end = WalkColumns([&](int left, int right, bool rightAligned, int column, int field) {
        // The pen is set again for each cell, as the line below leaves it in LineColour.
        painter.setPen(QPen(TextColour(), 1));
        DrawCellText(painter, left, right, rightAligned, 1, 1, h - 2, ColumnText(column, field));
        painter.setPen(QPen(LineColour, 1));
        painter.drawLine(right, h - 2, right, h - 1);
    });
    painter.setPen(QPen(LineColour, 1));
    painter.drawLine(0, h - 2, end + 1, h - 2);
}

// ---- the extra line ------------------------------------------------------------------------

void TXZkRgl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(QPen(TextColour(), 1));
    const int h = height();
    WalkColumns([&](int left, int right, bool rightAligned, int column, int field) {
        DrawCellText(painter, left, right, rightAligned, 1, 0, h - 1, ColumnText(column, field));
        painter.drawLine(right, 0, right, h - 1);
    });
}

void TXZkRglKop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    const int h = height();
    // The groove that parts the extra line from the rows above.
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawLine(0, 0, width(), 0);
    painter.setPen(Qt::white);
    painter.drawLine(0, 1, width(), 1);
    painter.fillRect(QRect(QPoint(1, 3), QPoint(3, h)), Background());
    const int end = WalkColumns([&](int left, int right, bool rightAligned, int column, int field) {
        painter.setPen(QPen(TextColour(), 1));
        DrawCellText(painter, left, right, rightAligned, 6, 3, h - 1, ColumnText(column, field));
    });
    painter.setPen(QPen(LineColour, 1));
    painter.drawLine(0, h - 1, end + 1, h - 1);
}
