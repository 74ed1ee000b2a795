/*
 * Draws a row of coloured squares with their texts and fits it under the grid of a list. The
 * TColourLegend constructor places the children itself from left to right, without a layout, so
 * their positions are fixed once it returns. AddLegendBelowGrid needs a list that already has its
 * panel, scroller and window, and it moves and enlarges that window after placing the legend.
 */
#include "orders/ui/colour_legend.h"

#include "core/ui/window_helpers.h"
#include "windows/ui/child_window.h"
#include "windows/ui/table_browse.h"

#include <QColor>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace {

// The lowest byte is red and the third is blue, so 0x00C08040 gives red 64, green 128 and blue
// 192.
QColor ToQColor(TColor colour)
{
    const auto value = static_cast<unsigned>(colour);
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// A square that paints its own colour: a palette colour would give way to
// the style sheet of the window it stands in and show the window's grey.
class TLegendSquare : public QWidget {
public:
    TLegendSquare(QWidget *parent, const QColor &colour) : QWidget(parent), m_colour(colour) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_colour);
    }

private:
    QColor m_colour;
};

QString TextStyle(TColor colour) { return QStringLiteral("color: %1;").arg(ToQColor(colour).name()); }

} // namespace

TColourLegend::TColourLegend(QWidget *parent, const std::vector<TLegendEntry> &entries, int lastGap,
                             bool extraLabel)
    : QWidget(parent)
    , m_entries(entries)
{
    const QFontMetrics metrics(font());
    const int height = std::max(kSquare, metrics.height()) + 2;
    int x = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        // With texts 50 pixels wide and a last gap of 20, three squares start at 0, 78 and 166:
        // each entry takes 14 + 4 + 50, followed by 10 or by the last gap. A single entry has no
        // gap.
        if (i > 0) {
            x += i + 1 == m_entries.size() ? lastGap : kEntryGap;
        }
        auto *square = new TLegendSquare(this, ToQColor(m_entries[i].colour));
        square->setGeometry(x, (height - kSquare) / 2, kSquare, kSquare);
        m_squares.push_back(square);
        x += kSquare + kTextGap;
        auto *text = new QLabel(m_entries[i].text, this);
        text->adjustSize();
        text->move(x, (height - text->height()) / 2);
        m_texts.push_back(text);
        x += text->width();
    }
    if (extraLabel) {
        m_extra = new QLabel(this);
        m_extra->move(x + kEntryGap * 3, (height - metrics.height()) / 2);
        m_extra->hide();
    }
    // The extra text is not known yet, so 400 pixels are reserved for it. The label starts 30
    // pixels into that space, and a child widget is clipped at its parent's edge, which leaves 370
    // visible.
    resize(x + (extraLabel ? 400 : 0), height);
}

QString TColourLegend::EntryText(int i) const { return m_texts.at(std::size_t(i))->text(); }

void TColourLegend::ShowExtra(const QString &text, TColor colour)
{
    if (m_extra == nullptr) {
        return;
    }
    m_extra->setText(text);
    m_extra->setStyleSheet(TextStyle(colour));
    // No layout manages the label, so it must be resized after each new text.
    m_extra->adjustSize();
    m_extra->show();
}

void TColourLegend::HideExtra()
{
    if (m_extra != nullptr) {
        m_extra->hide();
    }
}

TColourLegend *AddLegendBelowGrid(TAlgTbl &browse, const std::vector<TLegendEntry> &entries, int lastGap,
                                  bool extraLabel)
{
    QWidget *panel = browse.MainPanel();
    if (panel == nullptr || browse.Scroller == nullptr || !browse.Venster) {
        return nullptr;
    }
    auto *legend = new TColourLegend(panel, entries, lastGap, extraLabel);
    // Below the grid's scroll area, whose horizontal scroll bar would cover
    // the squares.
    const int top = std::max(browse.Scroller->y() + (browse.VisibleRows + 2) * browse.GridRowHeight(),
                             browse.Scroller->geometry().bottom() + 1) + 4;
    legend->move(browse.HeadingIndent + 6, top);
    // A child added to a window that is already visible stays hidden until it is shown.
    legend->show();
    // The window grows by the legend's line, as far as the work area allows.
    const QRect frame = browse.Venster->FrameGeometry();
    int areaWidth = 0;
    int areaHeight = 0;
    GetWorkAreaSize(browse.Eignr.data(), false, 0, areaWidth, areaHeight);
    // The window never shrinks: a frame of 500 with a legend of 19 asks for 523, gets 510 in a
    // work area of 510, and keeps 500 in an area of 480. The top then moves up as far as needed,
    // but not above 0.
    const int height = std::min(frame.height() + legend->height() + 4, std::max(areaHeight, frame.height()));
    const int windowTop = std::max(std::min(frame.y(), areaHeight - height), 0);
    browse.Venster->SetFrameGeometry(frame.x(), windowTop, frame.width(), height);
    return legend;
}
