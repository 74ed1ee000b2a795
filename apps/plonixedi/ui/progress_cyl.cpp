/*
 * Draws a progress bar pixel by pixel as a shaded cylinder and keeps the numbers that the drawing
 * needs. A setter stores its value and then calls Recompute when colour factors, shade steps or
 * the bar end depend on it, or just update() when they do not. On a paint event Render builds a
 * fresh image, shaded rows or columns first, then frame, bevels and text, and paintEvent copies it
 * to the widget. SetMin and SetMax keep Max above Min, because ComputePosition divides by their
 * difference. The text comes last because the inverting effect ends the painter.
 */
#include "apps/plonixedi/ui/progress_cyl.h"

#include <QEnterEvent>
#include <QPainter>

#include <cmath>

namespace plonix::edimail {

namespace {

// Rounding to the nearest integer, halves to even (as the bar's formulas
// are written).
int RoundEven(double value)
{
    // nearbyint follows the current rounding mode; in the default one 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(value));
}

// Cuts the fraction off, then clamps, so that products outside 0..255 cannot spill into a
// neighbouring channel of the packed pixel.
int Channel(double value)
{
    return qBound(0, int(std::trunc(value)), 255);
}

// Frame3D: top and left in the first colour, bottom and right in the
// second, `width` rings inwards from the rectangle (left, top, right,
// bottom exclusive).
void Frame3D(QPainter &painter, QRect rect, const QColor &topLeft, const QColor &bottomRight, int width)
{
    int left = rect.left();
    int top = rect.top();
    int right = rect.left() + rect.width() - 1;
    int bottom = rect.top() + rect.height() - 1;
    // Stops early once the rings have met in the middle, so a width too large for the rectangle
    // does no harm.
    for (int ring = 0; ring < width && left <= right && top <= bottom; ++ring) {
        painter.setPen(topLeft);
        painter.drawLine(left, bottom, left, top);
        painter.drawLine(left, top, right, top);
        // Drawn second, so the bottom left and top right corners take the second colour.
        painter.setPen(bottomRight);
        painter.drawLine(right, top, right, bottom);
        painter.drawLine(right, bottom, left, bottom);
        ++left;
        ++top;
        --right;
        --bottom;
    }
}

}  // namespace

bool TPCColorStyle::SetIntensity(float value)
{
    // Zero is refused because ChannelFactor divides by this value.
    if (value == 0.0f)
        return false;
    m_intensity = value;
    return true;
}

bool TPCColorStyle::SetRangeRGB(int value)
{
    if (value == 0)
        return false;
    m_rangeRGB = value;
    return true;
}

bool TPCColorStyle::SetLightAngle(float value)
{
    // Render divides the bar's thickness by this angle, hence no zero.
    if (value == 0.0f)
        return false;
    m_lightAngle = value;
    return true;
}

// With the default style a channel of 255 gives ((-255 + 255) / 4 + 255) / 255 = 1, and a channel
// of 0 gives (255 / 4) / 255 = 0.25, so even black is lightened.
double TPCColorStyle::ChannelFactor(int channel) const
{
    return ((double(channel) * m_intensityFactor + m_intensityRGB) / m_intensity + channel) / m_rangeRGB;
}

TProgressCyl::TProgressCyl(QWidget *parent) : QWidget(parent)
{
    // paintEvent covers the whole widget with its image, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    font.setBold(true);
    setFont(font);
    resize(150, 22);
    Recompute();
}

TProgressCyl::~TProgressCyl() = default;

int TProgressCyl::Depth() const
{
    // Indexed by TCylinderEffect: the order and number of entries must match that enum. The value
    // is the shade range spread over the bar's thickness.
    static constexpr int kDepth[] = {1, 51, 102, 153, 204, 255};
    return kDepth[m_cylinderEffect];
}

// Tests candidate widths before they are stored, with the same sum as InnerOffset; at least one
// pixel must remain each way.
bool TProgressCyl::InnerAreaValid(int borderWidth, int bevelWidth) const
{
    const int b = borderWidth + 2 * bevelWidth;
    return width() - 2 * b > 0 && height() - 2 * b > 0;
}

void TProgressCyl::ComputeFactors()
{
    // Invalid colours fall back to the palette here, which is why changeEvent has to recompute on
    // a palette change.
    const QColor foreLine = m_foreLineColor.isValid() ? m_foreLineColor : palette().color(QPalette::Highlight);
    const QColor back = m_backColor.isValid() ? m_backColor : palette().color(QPalette::Button);
    const auto factors = [](const QColor &color, const TPCColorStyle &style) {
        return std::array<double, 3>{style.ChannelFactor(color.red()), style.ChannelFactor(color.green()),
                                     style.ChannelFactor(color.blue())};
    };
    m_factors[scFore] = factors(m_foreColor, m_foreStyle);
    m_factors[scForeLine] = factors(foreLine, m_foreStyle);
    m_factors[scBack] = factors(back, m_backStyle);
}

// Integer division: at 150 × 22 with the default widths b is 4, so the vertical step is 255 / 14 =
// 18 and the horizontal one 255 / 142 = 1. A bar thicker than the depth gets step 0 and no
// shading. Without an inner area the old step stays; Render draws no bar then.
void TProgressCyl::ComputeSteps()
{
    const int b = InnerOffset();
    const int innerHeight = height() - 2 * b;
    const int innerWidth = width() - 2 * b;
    if (innerHeight > 0)
        m_verticalStep = Depth() / innerHeight;
    if (innerWidth > 0)
        m_horizontalStep = Depth() / innerWidth;
}

bool TProgressCyl::ComputePosition()
{
    const double f = double(m_position - m_min) / double(m_max - m_min);
    const int percent = RoundEven(f * 100.0);
    const int b = InnerOffset();
    int end = 0;
    // At 150 wide, b = 4 and half way: 4 + 75 - 4 = 75. The lower bound b + 1 keeps a sliver of
    // the filled part visible at Min.
    if (m_orientation == pbHorizontal)
        end = qMax(b + 1, b + RoundEven(width() * f) - RoundEven(2.0 * b * f));
    else
        end = (height() - b) - (RoundEven(height() * f) - RoundEven(2.0 * b * f));
    const bool changed = end != m_barEnd || percent != m_percent;
    m_barEnd = end;
    m_percent = percent;
    return changed;
}

// Refreshes every derived value after a change of size, colour, style or range. The result of
// ComputePosition is dropped, so OnProgressDone is not called from here, even if SetMax has pulled
// the position down to Max.
void TProgressCyl::Recompute()
{
    ComputeFactors();
    ComputeSteps();
    ComputePosition();
    update();
}

// To move the range up, say from 0..100 to 200..300, call SetMax first: SetMin(200) is ignored
// while Max is still 100. To move it down, call SetMin first.
void TProgressCyl::SetMin(int value)
{
    if (value == m_max)
        value = m_max - 1;
    if (value > m_max)
        return;
    m_min = value;
    if (m_position < m_min)
        m_position = m_min;
    Recompute();
}

void TProgressCyl::SetMax(int value)
{
    if (value == m_min)
        value = m_min + 1;
    if (value < m_min)
        return;
    m_max = value;
    if (m_position > m_max)
        m_position = m_max;
    Recompute();
}

void TProgressCyl::SetPosition(int value)
{
    // Stored even when the bar and the percentage stay the same, so Position() is exact while
    // needless repaints are skipped.
    m_position = qBound(m_min, value, m_max);
    if (!ComputePosition())
        return;
    // A repeated SetPosition(Max) changes nothing and does not get here, so the handler is not
    // called again. It runs before update(), so it must not destroy this widget.
    if (m_position == m_max && OnProgressDone)
        OnProgressDone();
    update();
}

void TProgressCyl::AdvanceStep()
{
    int next = m_position + m_step;
    // Only going past Max wraps. With Max 100 and step 10, 95 becomes 5, or Max with StopAtMax;
    // from 90 it lands on 100 and stays there. SetPosition then lifts an excess below Min up to
    // Min.
    if (next > m_max)
        next = m_stopAtMax ? m_max : next - m_max;
    SetPosition(next);
}

void TProgressCyl::SetOrientation(TProgressBarOrientation orientation)
{
    m_orientation = orientation;
    // Replaces any text direction set earlier, so call SetFontOrientation after this.
    m_fontOrientation = orientation == pbVertical ? foBottomToTop : foLeftToRight;
    Recompute();
}

// Text and its looks are read from the fields at paint time, so these setters need a repaint but
// no Recompute.
void TProgressCyl::SetShowText(bool show)
{
    m_showText = show;
    update();
}

void TProgressCyl::SetText(const QString &text)
{
    m_text = text;
    update();
}

void TProgressCyl::SetTextDone(const QString &text)
{
    m_textDone = text;
    update();
}

void TProgressCyl::SetFontEffect(TFontEffect effect)
{
    m_fontEffect = effect;
    update();
}

void TProgressCyl::SetFontShadowColor(const QColor &color)
{
    m_fontShadowColor = color;
    update();
}

void TProgressCyl::SetFontOrientation(TFontOrientation orientation)
{
    m_fontOrientation = orientation;
    update();
}

void TProgressCyl::SetFontColor(const QColor &color)
{
    m_fontColor = color;
    update();
}

void TProgressCyl::SetForeColor(const QColor &color)
{
    m_foreColor = color;
    Recompute();
}

void TProgressCyl::SetForeLineColor(const QColor &color)
{
    m_foreLineColor = color;
    Recompute();
}

void TProgressCyl::SetBackColor(const QColor &color)
{
    m_backColor = color;
    Recompute();
}

void TProgressCyl::SetBackBorderColor(const QColor &color)
{
    m_backBorderColor = color;
    update();
}

void TProgressCyl::SetForeStyle(const TPCColorStyle &style)
{
    m_foreStyle = style;
    Recompute();
}

void TProgressCyl::SetBackStyle(const TPCColorStyle &style)
{
    m_backStyle = style;
    Recompute();
}

void TProgressCyl::SetCylinderEffect(TCylinderEffect effect)
{
    m_cylinderEffect = effect;
    Recompute();
}

void TProgressCyl::SetBevelInner(TBevelCut cut)
{
    m_bevelInner = cut;
    update();
}

void TProgressCyl::SetBevelOuter(TBevelCut cut)
{
    m_bevelOuter = cut;
    update();
}

void TProgressCyl::SetBevelWidth(int width)
{
    // At height 22 and border 2, width 4 leaves 22 - 20 = 2 rows and is taken; width 5 would leave
    // -2 and is refused. The test uses the current size, so a later shrink can still use up the
    // inner area.
    if (width < 1 || !InnerAreaValid(m_borderWidth, width))
        return;
    m_bevelWidth = width;
    Recompute();
}

void TProgressCyl::SetBorderWidth(int width)
{
    // Zero is allowed, unlike for the bevel; the two bevels then touch and DrawBevels picks other
    // colours.
    if (width < 0 || !InnerAreaValid(width, m_bevelWidth))
        return;
    m_borderWidth = width;
    Recompute();
}

void TProgressCyl::SetBevelColor(const QColor &color)
{
    m_bevelColor = color;
    update();
}

void TProgressCyl::SetColor(const QColor &color)
{
    m_color = color;
    update();
}

QString TProgressCyl::DisplayText() const
{
    // The percentage is rounded, so the done text can show before Max: 996 of 1000 is already 100
    // percent.
    if (!m_textDone.isEmpty() && m_percent == 100)
        return m_textDone;
    return QString::number(m_percent) + m_text;
}

// Shade 0 is the brightest in the default style: the base is 255 - shade, so white at shade 36
// gives 219 in each channel. The style must be the one that ComputeFactors used for this colour.
QRgb TProgressCyl::Shaded(int shade, const TPCColorStyle &style, TShadedColor color) const
{
    const double base = double(shade) * style.ColorFactor() + style.ColorRGB();
    const auto &factor = m_factors[color];
    return qRgb(Channel(base * factor[0]), Channel(base * factor[1]), Channel(base * factor[2]));
}

// Both ends are inclusive. Columns are clipped to the image but the row is not, so the caller must
// pass a valid y.
void TProgressCyl::ShadeRow(int y, int from, int to, int shade, const TPCColorStyle &style, TShadedColor color)
{
    const QRgb pixel = Shaded(shade, style, color);
    auto *line = reinterpret_cast<QRgb *>(m_image.scanLine(y));
    for (int x = qMax(0, from); x <= to && x < m_image.width(); ++x)
        line[x] = pixel;
}

void TProgressCyl::ShadeColumn(int x, int from, int to, int shade, const TPCColorStyle &style, TShadedColor color)
{
    if (x < 0 || x >= m_image.width())
        return;
    const QRgb pixel = Shaded(shade, style, color);
    for (int y = qMax(0, from); y <= to && y < m_image.height(); ++y)
        reinterpret_cast<QRgb *>(m_image.scanLine(y))[x] = pixel;
}

// The outer frame starts at the widget's edge, the inner one behind the outer bevel and the
// border. By default a = 3, one ring, and the bar area begins right after it at 4. A bvSpace bevel
// is drawn in the widget's own colour.
void TProgressCyl::DrawBevels(QPainter &painter)
{
    const QPalette &palette = this->palette();
    QColor highlight, shadow, light, dark;
    if (!m_bevelColor.isValid()) {
        highlight = palette.color(QPalette::Light);
        shadow = palette.color(QPalette::Dark);
        light = palette.color(QPalette::Midlight);
        dark = palette.color(QPalette::Shadow);
    } else {
        const auto shift = [this](int by) {
            return QColor(qBound(0, m_bevelColor.red() + by, 255), qBound(0, m_bevelColor.green() + by, 255),
                          qBound(0, m_bevelColor.blue() + by, 255));
        };
        // A bevel colour of its own yields just two tones, 64 up and 64 down: a channel of 230
        // gives 255 and 166.
        highlight = light = shift(64);
        shadow = dark = shift(-64);
    }
    const QColor color = m_color.isValid() ? m_color : palette.color(QPalette::Button);
    const int a = m_borderWidth + m_bevelWidth;
    if (m_bevelInner != bvNone) {
        QColor topLeft = color, bottomRight = color;
        if (m_bevelInner == bvLowered) {
            // Two lowered bevels without a border between them form one edge, so the inner ring
            // takes the more extreme tones; the raised case below works likewise.
            const bool deep = m_bevelOuter == bvLowered && m_borderWidth == 0;
            topLeft = deep ? dark : shadow;
            bottomRight = deep ? light : highlight;
        } else if (m_bevelInner == bvRaised) {
            const bool high = m_bevelOuter == bvRaised && m_borderWidth == 0;
            topLeft = high ? light : highlight;
            bottomRight = shadow;
        }
        Frame3D(painter, QRect(a, a, width() - 2 * a, height() - 2 * a), topLeft, bottomRight, m_bevelWidth);
    }
    if (m_bevelOuter != bvNone) {
        QColor topLeft = color, bottomRight = color;
        if (m_bevelOuter == bvLowered) {
            topLeft = shadow;
            bottomRight = highlight;
        } else if (m_bevelOuter == bvRaised) {
            topLeft = highlight;
            bottomRight = (m_bevelInner == bvRaised && m_borderWidth == 0) ? dark : shadow;
        }
        Frame3D(painter, QRect(0, 0, width(), height()), topLeft, bottomRight, m_bevelWidth);
    }
}

// x and y are the point about which the text is turned, not always its top left corner on screen.
// At 90 degrees the letters extend to the left of x, so x includes the text height; at -90 the
// text runs upwards, so y includes the text width.
void TProgressCyl::DrawText(QPainter &painter)
{
    const QString text = DisplayText();
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text);
    const int textHeight = metrics.height();
    int x = 0;
    int y = 0;
    qreal angle = 0;
    switch (m_fontOrientation) {
    case foLeftToRight:
        x = (width() - textWidth) / 2;
        y = (height() - textHeight) / 2 + 1;
        break;
    case foTopToBottom:
        x = textHeight + (width() - textHeight) / 2 - 1;
        y = (height() - textWidth) / 2;
        angle = 90;
        break;
    case foBottomToTop:
        x = (width() - textHeight) / 2 + 1;
        y = textWidth + (height() - textWidth) / 2;
        angle = -90;
        break;
    }
    // Takes the painter as a parameter because feInvert draws on a mask. Restoring the state keeps
    // a second call from adding its shift and turn to the first.
    const auto draw = [&](QPainter &on, int atX, int atY, const QColor &color) {
        on.save();
        on.setFont(font());
        on.setPen(color);
        on.translate(atX, atY);
        on.rotate(angle);
        on.drawText(QRect(0, 0, textWidth, textHeight), Qt::AlignLeft | Qt::AlignTop, text);
        on.restore();
    };
    painter.setClipRect(rect());
    const QColor shadow = m_fontShadowColor.isValid() ? m_fontShadowColor : palette().color(QPalette::Button);
    switch (m_fontEffect) {
    case feShadowTopLeft:
        draw(painter, x - 1, y - 1, shadow);
        draw(painter, x, y, m_fontColor);
        break;
    case feShadowBottomRight:
        draw(painter, x + 1, y + 1, shadow);
        draw(painter, x, y, m_fontColor);
        break;
    case feNone:
        draw(painter, x, y, m_fontColor);
        break;
    case feInvert: {
        // White text on black, combined by exclusive-or: the text shows in
        // the inverse colours of the bar under it.
        QImage mask(m_image.size(), QImage::Format_RGB32);
        mask.fill(Qt::black);
        {
            // The inner block ends this painter before the mask's pixels are read.
            QPainter onMask(&mask);
            // Smoothed edges would be grey in the mask and flip only some of the bits, giving
            // stray colours.
            onMask.setRenderHint(QPainter::TextAntialiasing, false);
            draw(onMask, x, y, Qt::white);
        }
        // Painting on m_image must be finished before its pixels are changed directly. The
        // caller's painter is unusable afterwards.
        painter.end();
        for (int row = 0; row < m_image.height(); ++row) {
            auto *target = reinterpret_cast<QRgb *>(m_image.scanLine(row));
            const auto *source = reinterpret_cast<const QRgb *>(mask.constScanLine(row));
            for (int column = 0; column < m_image.width(); ++column)
                target[column] ^= source[column] & 0x00FFFFFFu;
        }
        break;
    }
    }
}

void TProgressCyl::Render()
{
    m_image = QImage(size(), QImage::Format_RGB32);
    const QColor color = m_color.isValid() ? m_color : palette().color(QPalette::Button);
    m_image.fill(color);
    const int b = InnerOffset();
    const int w = width();
    const int h = height();
    // Too small for a bar: the image stays plain, without frame, bevels or text.
    if (w - 2 * b <= 0 || h - 2 * b <= 0)
        return;
    if (m_orientation == pbHorizontal) {
        const int innerHeight = h - 2 * b;
        // With 14 inner rows and the default angle -3, i starts at -4 and ends at 9. Its absolute
        // value is the distance from the brightest row, the fifth, so shades run 72, 54, 36, 18, 0
        // and then up to 162. A positive angle starts above zero and only darkens.
        int i = int(std::trunc(innerHeight / m_foreStyle.LightAngle()));
        int j = int(std::trunc(innerHeight / m_backStyle.LightAngle()));
        for (int y = b; y <= h - b - 1; ++y, ++i, ++j) {
            ShadeRow(y, b, m_barEnd, std::abs(i) * m_verticalStep, m_foreStyle, scFore);
            // Overwrites the last column of the filled part with the line colour, so it must
            // follow the call above.
            ShadeRow(y, m_barEnd, m_barEnd, std::abs(i) * m_verticalStep, m_foreStyle, scForeLine);
            ShadeRow(y, m_barEnd + 1, w - b - 1, std::abs(j) * m_verticalStep, m_backStyle, scBack);
        }
    } else {
        const int innerWidth = w - 2 * b;
        int i = int(std::trunc(innerWidth / m_foreStyle.LightAngle()));
        int j = int(std::trunc(innerWidth / m_backStyle.LightAngle()));
        for (int x = b; x <= w - b - 1; ++x, ++i, ++j) {
            // Upright the parts swap: empty above the line, filled below it.
            ShadeColumn(x, b, m_barEnd, std::abs(j) * m_horizontalStep, m_backStyle, scBack);
            ShadeColumn(x, m_barEnd, m_barEnd, std::abs(i) * m_horizontalStep, m_foreStyle, scForeLine);
            ShadeColumn(x, m_barEnd + 1, h - b - 1, std::abs(i) * m_horizontalStep, m_foreStyle, scFore);
        }
    }
    QPainter painter(&m_image);
    painter.setPen(m_backBorderColor);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than the given width and height, hence the extra
    // -1.
    painter.drawRect(b, b, w - 2 * b - 1, h - 2 * b - 1);
    DrawBevels(painter);
    if (m_showText)
        DrawText(painter);
}

void TProgressCyl::paintEvent(QPaintEvent *)
{
    Render();
    QPainter painter(this);
    painter.drawImage(0, 0, m_image);
}

void TProgressCyl::resizeEvent(QResizeEvent *event)
{
    // Steps, bar end and percentage position all rest on the size, so they are renewed before the
    // next paint.
    QWidget::resizeEvent(event);
    Recompute();
}

void TProgressCyl::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        Recompute();
    QWidget::changeEvent(event);
}

void TProgressCyl::enterEvent(QEnterEvent *event)
{
    if (OnMouseEnter)
        OnMouseEnter();
    // Paints at once, after the handler, so whatever it changed on the bar shows immediately.
    repaint();
    QWidget::enterEvent(event);
}

void TProgressCyl::leaveEvent(QEvent *event)
{
    if (OnMouseLeave)
        OnMouseLeave();
    repaint();
    QWidget::leaveEvent(event);
}

}  // namespace plonix::edimail
