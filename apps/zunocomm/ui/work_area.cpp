/*
 * Fits a window frame into the usable part of a screen; without a screen the area is empty and the
 * frame stays as it was.
 */
#include "apps/zunocomm/ui/work_area.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QRect InsideArea(const QRect &frame, const QRect &area)
{
    if (area.isEmpty())
        return frame;
    QRect inside(frame.topLeft(), frame.size().boundedTo(area.size()));
    // right() is left + width - 1, hence the + 1. Shrinking first keeps the upper bound from
    // dropping below the lower one, which std::clamp requires.
    inside.moveLeft(std::clamp(inside.left(), area.left(), area.right() - inside.width() + 1));
    inside.moveTop(std::clamp(inside.top(), area.top(), area.bottom() - inside.height() + 1));
    return inside;
}

QRect WorkAreaOf(const QWidget *widget)
{
    const QScreen *screen = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}
