/*
 * Gives the message and choice windows their Qt values, glyph pictures and window lookups. The
 * conversions and glyph painters build a fresh value on each call, while the main window is kept
 * in one function-local pointer that SetMessageMainWindow writes and UsableMessageMainWindow
 * reads. A caller that gets nullptr from the latter has no main window to place itself against at
 * that moment, so the lookup belongs right before use.
 */
#include "core/ui/ui_support.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cmath>

QColor ToQColor(TColor colour)
{
    return QColor(RedPart(colour), GreenPart(colour), BluePart(colour));
}

QFont ToQFont(const std::optional<TFontDescription> &description)
{
    QFont font = QApplication::font();
    if (!description)
        return font;
    // A family that is not installed keeps the application's family, unless the description asks
    // for fixed pitch: then the system's fixed font replaces the whole font, so size and weight
    // must be set after this choice.
    if (QFontDatabase::families().contains(description->family, Qt::CaseInsensitive))
        font.setFamily(description->family);
    else if (description->fixedPitch)
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A size of 0 or less keeps the size of the font chosen above.
    if (description->pointSize > 0)
        font.setPointSize(description->pointSize);
    font.setBold(description->bold);
    return font;
}

int Nearest(double x)
{
    // With the default rounding mode 2.5 gives 2 and 3.5 gives 4; std::round would give 3 and 4.
    return static_cast<int>(std::nearbyint(x));
}

QPixmap MessageGlyph(GlyphKind kind)
{
    QPixmap pixmap(kGlyphSize, kGlyphSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the outline: a 1.5 wide pen reaches 0.75 outside the box, which
    // still lies within the pixmap.
    const QRectF box(1.5, 1.5, kGlyphSize - 3, kGlyphSize - 3);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(26);
    painter.setFont(font);
    switch (kind) {
    case GlyphKind::Information: {
        // A speech balloon with an "i".
        QPainterPath balloon;
        balloon.addEllipse(QRectF(2.5, 2.5, 36, 29));
        QPainterPath tail;
        tail.moveTo(10, 27);
        tail.lineTo(6, 39);
        tail.lineTo(19, 30);
        tail.closeSubpath();
        // Uniting the two shapes gives one outline; drawn apart, the tail's edge would cross the
        // inside of the balloon.
        balloon = balloon.united(tail);
        painter.setPen(QPen(Qt::black, 1.5));
        painter.setBrush(Qt::white);
        painter.drawPath(balloon);
        painter.setPen(QColor(0, 0, 160));
        painter.drawText(QRectF(2.5, 2.5, 36, 29), Qt::AlignCenter, QStringLiteral("i"));
        break;
    }
    case GlyphKind::Warning: {
        QPolygonF triangle;
        triangle << QPointF(20.5, 2) << QPointF(39, 38) << QPointF(2, 38);
        painter.setPen(QPen(Qt::black, 1.5));
        painter.setBrush(QColor(255, 255, 0));
        painter.drawPolygon(triangle);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(2, 10, 37, 28), Qt::AlignCenter, QStringLiteral("!"));
        break;
    }
    case GlyphKind::Error: {
        painter.setPen(QPen(QColor(128, 0, 0), 1.5));
        painter.setBrush(QColor(220, 0, 0));
        painter.drawEllipse(box);
        painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(13, 13), QPointF(28, 28));
        painter.drawLine(QPointF(28, 13), QPointF(13, 28));
        break;
    }
    }
    return pixmap;
}

QPixmap EscGlyph()
{
    // A door with an arrow leaving it.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(90, 60, 20), 1));
    painter.setBrush(QColor(190, 140, 70));
    painter.drawRect(QRectF(1.5, 1.5, 7, 13));
    painter.setPen(QPen(QColor(200, 0, 0), 2));
    painter.drawLine(QPointF(6, 8), QPointF(14, 8));
    painter.drawLine(QPointF(11, 5), QPointF(14, 8));
    painter.drawLine(QPointF(11, 11), QPointF(14, 8));
    return pixmap;
}

namespace {

QPointer<QWidget> &MainWindowPointer()
{
    // A QPointer turns null when the window is destroyed, so no caller has to unset it.
    static QPointer<QWidget> window;
    return window;
}

}  // namespace

void SetMessageMainWindow(QWidget *window)
{
    MainWindowPointer() = window;
}

QWidget *UsableMessageMainWindow()
{
    QWidget *window = MainWindowPointer().data();
    if (!window || !window->isVisible() || window->isMinimized())
        return nullptr;
    return window;
}

void DisableActiveScrollTimer()
{
    // The search matches the object name and goes through all descendants of the active window.
    if (QWidget *active = QApplication::activeWindow())
        if (auto *timer = active->findChild<QTimer *>(QStringLiteral("FScrlTimer")))
            timer->stop();
}
