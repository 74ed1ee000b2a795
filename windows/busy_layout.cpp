/*
 * Works out pixel sizes and positions for a window at creation, while busy and in log mode, and
 * for a level bar and an animation counter. The geometry functions keep nothing between calls:
 * they take measures and return a struct. LevelBarGeometry has to run before LevelFillFor, which
 * multiplies the steps done by the scale found there. TMillCounter alone carries state from call
 * to call.
 */
#include "windows/busy_layout.h"

#include <algorithm>
#include <cmath>

int BusyRound(double x)
{
    // nearbyint follows the current rounding mode, which by default sends halves to the even
    // neighbour: 2.5 gives 2, 3.5 gives 4.
    return static_cast<int>(std::nearbyint(x));
}

int BusyLineHeight(int textHeightOfB, int extraSpacing)
{
    return BusyRound(textHeightOfB * 1.5 - 1) + extraSpacing;
}

TBusyGeometry BusyCreateGeometry(const TBusyCreateInput &in)
{
    TBusyGeometry g;
    g.height = std::min(in.windowHeight + 4 * in.lineHeight - in.waitMemoHeight, in.areaHeight);
    g.top = in.top >= 0 ? in.top : in.windowTop;
    // The height is already capped at the area's, so this shift cannot make the top negative.
    if (g.top + g.height > in.areaHeight)
        g.top = in.areaHeight - g.height;
    g.width = std::min(in.windowWidth, in.areaWidth);
    if (in.makerLeft)
        g.left = *in.makerLeft + BusyRound((in.makerWidth - g.width) / 2.0);
    else
        g.left = BusyRound((in.areaWidth - g.width) / 2.0);
    if (g.left + g.width > in.areaWidth)
        g.left = in.areaWidth - g.width;
    if (g.left < 0)
        g.left = 0;
    return g;
}

QString BusyMeasureText(const QString &message)
{
    if (message.trimmed().isEmpty())
        return QStringLiteral("Even Geduld a.u.b. . . MMMMMMMM");
    return QStringLiteral("Bezig met ") + message + QStringLiteral("MMMMMMMM");
}

QString BusyCaption(const QString &message)
{
    return message.trimmed().isEmpty() ? QStringLiteral(". . .") : QStringLiteral("Bezig met ") + message;
}

TBusyStartGeometry BusyStartGeometry(const TBusyStartInput &in)
{
    TBusyStartGeometry g;
    g.width = in.textWidth + in.frameWidth;
    if (g.width + 6 > in.availableWidth)
        g.width = in.availableWidth - 6;
    g.left = BusyRound((in.previousWidth - g.width) / 2.0) + in.previousLeft;
    if (g.left + g.width + 6 > in.availableWidth)
        g.left = in.availableWidth - g.width - 6;
    // Tested last, so the left margin wins: a width cut to the available width less 6 leaves at
    // most 0 here, which becomes 2.
    if (g.left < 2)
        g.left = 2;
    return g;
}

TBusyLogGeometry BusyLogGeometry(const TBusyLogInput &in)
{
    TBusyLogGeometry g;
    g.height = in.windowHeight + in.logLineHeight * (in.lines + 5) - in.workPanelHeight;
    g.top = in.windowTop;
    if (g.top + g.height > in.screenHeight)
        g.top = in.screenHeight - g.height;
    // What would stick out above the screen is cut off the height: 640 on a screen of 600 gives
    // top -40, then height 600 at top 0.
    if (g.top < 0) {
        g.height += g.top;
        g.top = 0;
    }
    g.width = std::max(in.columns * in.charWidthK, in.windowWidth);
    if (in.windowLeft + g.width > in.screenWidth)
        g.width = std::max(in.screenWidth - in.windowLeft, 0);
    g.border = BusyRound(in.rowHeight * 0.3);
    g.headerHeight = BusyRound(in.lineHeight * 1.2);
    g.statusMemoHeight = BusyRound(in.logLineHeight * 2.2);
    return g;
}

TLevelBarGeometry LevelBarGeometry(int barHeight, int barWidth, int escWidth, int millWidth, int total)
{
    TLevelBarGeometry g;
    // A bar height of 30 gives half height 14, height 17 and top 6 (6.5 rounded to even).
    g.halfHeight = barHeight / 2 - 1;
    g.height = g.halfHeight + 3;
    g.top = BusyRound((barHeight - g.height) / 2.0);
    g.left = escWidth + g.halfHeight;
    g.width = (barWidth - millWidth) - g.halfHeight - g.left;
    const double inner = g.width - 2;
    g.pixelsPerStep = total > 0 ? inner / total : inner;
    return g;
}

TLevelFill LevelFillFor(const TLevelBarGeometry &bar, double stepsDone)
{
    TLevelFill fill;
    const int inner = std::max(bar.width - 2, 0);
    // The clamp keeps a step count beyond the total from filling past the inner area.
    const double filled = std::clamp(stepsDone * bar.pixelsPerStep, 0.0, double(inner));
    fill.columns = static_cast<int>(std::floor(filled));
    // Steps finer than a pixel: the next column grows from the bottom line
    // with the part of it the steps have filled.
    if (bar.pixelsPerStep < 1 && fill.columns < inner) {
        const double fraction = filled - fill.columns;
        fill.fractionHeight = static_cast<int>(std::floor(fraction * bar.halfHeight));
    }
    return fill;
}

bool TMillCounter::Turn(double amount)
{
    m_counter += amount;
    if (m_counter < 1)
        return false;
    // The excess is dropped, so two turns of 0.6 give one frame and restart at 0, not 0.2.
    m_counter = 0;
    m_frame = (m_frame + 1) % kMillFrames;
    return true;
}
