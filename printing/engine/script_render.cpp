// Drawing a page of the print-script file on screen (the preview).

#include "printing/engine/script_file.h"

#include "core/general/text_functions.h"
#include "printing/engine/font_text.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Columns count from 1, as in the record format: column 13 takes the characters at indexes 12 to
// 18. The fields adjoin without a gap, so a line record has them at 6, 13, 20, 27, 34 and 41.
double Field(const QString &line, int column)
{
    return TextToFloat(line.mid(column - 1, 7));
}

int ScriptRenderRound(double value)
{
    return int(RoundToInteger(value));
}

// Lines of whole pixels: the pen width w grows from c = round((w - 1) / 2)
// above the line to w - 1 below it, clamped to the page.
class PixelLines {
public:
    // QRect's right and bottom are width - 1 and height - 1, so on a device 600 pixels wide x is
    // clamped to 0..599. Without a device every position becomes pixel 0,0.
    PixelLines(QPainter &painter) : m_painter(painter)
    {
        const QPaintDevice *device = painter.device();
        m_clip = device != nullptr ? QRect(0, 0, device->width(), device->height()) : QRect(0, 0, 1, 1);
    }
    void SetPen(int width, const QColor &colour)
    {
        // A thin pen at a small scale can round to 0 pixels; the floor of 1 keeps the line
        // visible.
        m_width = std::max(width, 1);
        m_colour = colour;
    }
    // Both end points are painted, and reversed ends draw nothing. The clamp holds for the line's
    // position, not its thickness: width 3 at y 10 fills rows 9 to 12.
    void Horizontal(int x1, int x2, int y, bool clamp = true)
    {
        if (clamp) {
            x1 = ClampX(x1);
            x2 = ClampX(x2);
            y = ClampY(y);
        }
        if (x2 < x1) {
            return;
        }
        const int c = ScriptRenderRound((m_width - 1) / 2.0);
        m_painter.fillRect(QRect(QPoint(x1, y - c), QPoint(x2, y + m_width - 1)), m_colour);
    }
    void Vertical(int y1, int y2, int x, bool clamp = true)
    {
        if (clamp) {
            y1 = ClampY(y1);
            y2 = ClampY(y2);
            x = ClampX(x);
        }
        if (y2 < y1) {
            return;
        }
        const int c = ScriptRenderRound((m_width - 1) / 2.0);
        m_painter.fillRect(QRect(QPoint(x - c, y1), QPoint(x + m_width - 1, y2)), m_colour);
    }
    // The corners are clamped once here, so the edges pass false. The first corner must be the
    // upper left one, since reversed edges are not drawn.
    void Rectangle(int x1, int y1, int x2, int y2)
    {
        x1 = ClampX(x1);
        x2 = ClampX(x2);
        y1 = ClampY(y1);
        y2 = ClampY(y2);
        Horizontal(x1, x2, y1, false);
        Horizontal(x1, x2, y2, false);
        Vertical(y1, y2, x1, false);
        Vertical(y1, y2, x2, false);
    }

private:
    int ClampX(int x) const { return std::clamp(x, m_clip.left(), m_clip.right()); }
    int ClampY(int y) const { return std::clamp(y, m_clip.top(), m_clip.bottom()); }

    QPainter &m_painter;
    QRect m_clip;
    int m_width = 1;
    QColor m_colour = Qt::black;
};

}  // namespace

void TAfdrukScriptFile::RenderPage(const QStringList &records, QPainter &canvas, double sv, double sh)
{
    const QPaintDevice *device = canvas.device();
    const double resolution = device != nullptr ? device->logicalDpiX() : 0;
    // Shrinks the fonts along with the positions: at sh 48 on a 96 dpi device the factor is 0.5
    // and size 10 becomes 5.
    const double fontFactor = resolution >= 1 ? sh / resolution : 1.0;
    const QColor colour = canvas.pen().color();
    PixelLines lines(canvas);
    printing::TFontParts font;
    // The font until the first FG record. It is set anew on each call, so a font chosen on an
    // earlier page does not carry over.
    printing::TextToFont(QStringLiteral("Courier New,10,Normaal"), font);
    // The metrics of the canvas font, made when the font changes rather
    // than for every text of the page.
    std::optional<QFontMetrics> fontMetrics;
    // Scales a copy, so that font keeps the size from the script and the factor is never applied
    // twice. The metrics are read from the canvas and must therefore follow setFont.
    auto applyFont = [&canvas, &font, &fontMetrics, fontFactor] {
        printing::TFontParts scaled = font;
        scaled.size = std::max(1, ScriptRenderRound(font.size * fontFactor));
        canvas.setFont(printing::ToQFont(scaled));
        fontMetrics.emplace(canvas.font(), canvas.device());
    };
    // Needed before the loop: a text record that precedes any FG dereferences fontMetrics.
    applyFont();
    auto X = [sh](double x) { return ScriptRenderRound(sh * x) + 4; };
    auto Y = [sv](double y) { return ScriptRenderRound(sv * y) + 4; };

    for (const QString &record : records) {
        // Columns 4-5. PG matches no branch, as the page size plays no part here; the caller's sv
        // and sh already carry the scale.
        const QString kind = record.mid(3, 2);
        if (kind == QLatin1String("LT") || kind == QLatin1String("RT") || kind == QLatin1String("CT")) {
            QString text = record.mid(19);
            const int x = X(Field(record, 6));
            const int y = Y(Field(record, 13));
            const QFontMetrics &metrics = *fontMetrics;
            int left = x;
            if (kind == QLatin1String("LT")) {
                text = TrimRightSpaces(text);
            } else if (kind == QLatin1String("RT")) {
                text = TrimLeftSpaces(text);
                // x is the right edge: with x 304 and a text 80 pixels wide, drawing starts at
                // 224. A CT text would start at 264.
                left = x - metrics.horizontalAdvance(text);
            } else {
                left = x - ScriptRenderRound(metrics.horizontalAdvance(text) * 0.5);
            }
            canvas.setPen(colour);
            // The record gives the top of the text while drawText expects the baseline, hence the
            // ascent.
            canvas.drawText(QPoint(left, y + metrics.ascent()), text);
        } else if (kind == QLatin1String("FG")) {
            printing::TextToFont(record.mid(5), font);
            applyFont();
        } else if (kind == QLatin1String("LN") || kind == QLatin1String("SL")) {
            const int x1 = X(Field(record, 6));
            const int y1 = Y(Field(record, 13));
            const int x2 = X(Field(record, 20));
            const int y2 = Y(Field(record, 27));
            const double width = Field(record, 34);
            const double offset = Field(record, 41);
            // The longer extent decides the direction, and a tie counts as vertical. A horizontal
            // line lies wholly at y1, and its thickness runs down the page, so it scales with sv;
            // a vertical one uses x1 and sh.
            if (std::abs(y2 - y1) < std::abs(x2 - x1)) {
                lines.SetPen(ScriptRenderRound(sv * width), colour);
                lines.Horizontal(x1, x2, y1);
                // The offset asks for a second, parallel line: 0.03 inch at sv 96 gives 3 pixels
                // lower. An offset that rounds to 0 leaves a single line.
                const int o = ScriptRenderRound(sv * offset);
                if (o > 0) {
                    lines.Horizontal(x1, x2, y1 + o);
                }
            } else {
                lines.SetPen(ScriptRenderRound(sh * width), colour);
                lines.Vertical(y1, y2, x1);
                const int o = ScriptRenderRound(sh * offset);
                if (o > 0) {
                    lines.Vertical(y1, y2, x1 + o);
                }
            }
        } else if (kind == QLatin1String("RH")) {
            const int x1 = X(Field(record, 6));
            const int y1 = Y(Field(record, 13));
            const int x2 = X(Field(record, 20));
            const int y2 = Y(Field(record, 27));
            lines.SetPen(ScriptRenderRound(sv * Field(record, 34)), colour);
            lines.Rectangle(x1, y1, x2, y2);
            const int o = ScriptRenderRound(sv * Field(record, 41));
            if (o > 0) {
                // The second rectangle lies inside the first, moved in by o pixels on all four
                // sides.
                lines.Rectangle(x1 + o, y1 + o, x2 - o, y2 - o);
            }
        }
    }
}
