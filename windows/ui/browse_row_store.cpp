/*
 * Paints one cell of a table browse: background, text, then the lines of a header, footer or data
 * cell. Colours, row and column marks are read afresh at each paint, so a change shows after the
 * next repaint. Without a colour set the widget's palette serves.
 */
#include "windows/ui/browse_row_store.h"

#include "core/general/decimal_comma.h"
#include "core/ui/ui_support.h"

#include <QPainter>

TTblLabel::TTblLabel(QWidget *owner) : QLabel(owner)
{
    // Cell texts are data, never markup or accelerators.
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(false);
}

bool TTblLabel::DrawsRightAligned() const
{
    if (!RightAligned()) {
        return false;
    }
    // The 5 matches the text area in paintEvent: in a cell 60 pixels wide a caption of up to 55
    // stays right-aligned, one of 56 starts at the left.
    return Row != 0 || fontMetrics().horizontalAdvance(text()) <= width() - 5;
}

void TTblLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor cellColour = palette().color(QPalette::Window);
    QColor textColour = palette().color(QPalette::WindowText);
    QColor lineColour = textColour;
    if (Colours != nullptr) {
        cellColour = ToQColor(Editable ? Colours->EditableColour : Colours->CellColour);
        textColour = ToQColor(Colours->TextColour);
        lineColour = ToQColor(Colours->LineColour);
    }
    const int w = width();
    const int h = height();
    painter.setFont(font());
    painter.fillRect(rect(), cellColour);

    // Text 3 pixels in from the left, or ending 4 pixels before the right
    // edge; its top 3 pixels below the cell's top.
    const bool right = DrawsRightAligned();
    const QRect textRect = right ? QRect(1, 3, w - 5, h - 3) : QRect(3, 3, w - 3, h - 3);
    painter.setPen(textColour);
    // The clip keeps a wide right-aligned text off the pixel column of the left line. It must be
    // undone before the lines are drawn, or that line at x = 0 would be cut away too.
    painter.save();
    painter.setClipRect(right ? QRect(1, 0, w - 1, h) : QRect(0, 0, w, h));
    painter.drawText(textRect, (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop | Qt::TextSingleLine,
                     RightAligned() ? ShownDecimalText(text()) : text());
    painter.restore();

    painter.setPen(QPen(lineColour, 1, Qt::SolidLine));
    if (Row == 0) {
        painter.drawLine(0, h - 3, w - 1, h - 3);
        painter.drawLine(0, h - 1, w - 1, h - 1);
        if (Column == 0) {
            painter.drawLine(0, h - 3, 0, h - 1);
        } else if (LastColumn) {
            painter.drawLine(w - 1, h - 3, w - 1, h - 1);
        }
        return;
    }
    if (FooterRow) {
        painter.drawLine(0, 0, w - 1, 0);
        return;
    }
    if (LeftLine) {
        painter.drawLine(0, 0, 0, h - 1);
    }
    if (LastColumn) {
        painter.drawLine(w - 1, 0, w - 1, h - 1);
    }
}
