#pragma once

// The sizes and places of the busy window and its drawing panels, worked
// out from the measures the window gives (font heights, widths of texts,
// the area it lives in), so that the rules can be checked without a screen.
//
// All values are pixels; rounding is to the nearest whole number with
// halves to the even neighbour, as the window's layout rules round.

#include <QString>

#include <optional>

// round(x) with halves to the even neighbour.
int BusyRound(double x);

// The height of a log or text line: text height of "B" × 1.5 − 1, rounded,
// plus the extra line spacing of the settings.
int BusyLineHeight(int textHeightOfB, int extraSpacing = 0);

// ---- the window at creation ----

struct TBusyCreateInput {
    int areaWidth = 0;
    int areaHeight = 0;
    int windowHeight = 0;
    int windowWidth = 0;
    int windowTop = 0;
    int waitMemoHeight = 0;
    int lineHeight = 0;
    // A top in the area, or negative for the window's current top.
    int top = -1;
    // The maker's left and width in the area's coordinates when the maker is
    // a window: the busy window is centred over it.
    std::optional<int> makerLeft;
    int makerWidth = 0;
};

struct TBusyGeometry {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Four lines of height in place of the wait memo, within the area; the top
// given (or the current one) moved up so that the window ends in the area;
// centred over the maker or in the area and kept inside it.
TBusyGeometry BusyCreateGeometry(const TBusyCreateInput &in);

// ---- the busy state (Start) ----

// The text Start measures: "Even Geduld a.u.b. . . MMMMMMMM" for a blank
// message, else "Bezig met " + message + "MMMMMMMM".
QString BusyMeasureText(const QString &message);
// The work panel's caption: ". . ." for a blank message, else
// "Bezig met " + message.
QString BusyCaption(const QString &message);

struct TBusyStartInput {
    int availableWidth = 0;  // the owner's client width, or the screen's
    int textWidth = 0;       // of BusyMeasureText in the window's font
    int frameWidth = 0;      // window width minus the wait memo's width
    int previousLeft = 0;
    int previousWidth = 0;
};

struct TBusyStartGeometry {
    int left = 0;
    int width = 0;
};

// As wide as the text with the frame, within the available width less 6;
// centred where the window stood; at least 2 from the left edge.
TBusyStartGeometry BusyStartGeometry(const TBusyStartInput &in);

// ---- log mode (ShowLog) ----

struct TBusyLogInput {
    int screenWidth = 0;
    int screenHeight = 0;
    int windowLeft = 0;
    int windowTop = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    int workPanelHeight = 0;
    int rowHeight = 0;
    int lineHeight = 0;     // the worker's line height
    int charWidthK = 0;     // of "K" in the window font
    int logLineHeight = 0;  // BusyLineHeight of the window font
    int columns = 0;
    int lines = 0;
};

struct TBusyLogGeometry {
    int top = 0;
    int width = 0;
    int height = 0;
    int border = 0;            // the work panel's border and the spacers' height
    int headerHeight = 0;
    int statusMemoHeight = 0;
};

TBusyLogGeometry BusyLogGeometry(const TBusyLogInput &in);

// ---- the level bar (TNivoPanel) ----

struct TLevelBarGeometry {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    // M: half the bar height less one; the inner area is M + 2 high.
    int halfHeight = 0;
    double pixelsPerStep = 0;
};

// The bar between the Esc button and the mill on a button bar of the given
// size, for a job of `total` steps (0: one step fills the bar).
TLevelBarGeometry LevelBarGeometry(int barHeight, int barWidth, int escWidth, int millWidth, int total);

struct TLevelFill {
    // Inner pixel columns filled from the left.
    int columns = 0;
    // The height of the fraction line in the next column (0 for none).
    int fractionHeight = 0;
};

// What `stepsDone` steps fill of the inner area (width − 2 columns).
TLevelFill LevelFillFor(const TLevelBarGeometry &bar, double stepsDone);

// ---- the mill (TMlnPanel) ----

inline constexpr int kMillFrames = 16;

class TMillCounter {
public:
    // Adds the amount; when the counter reaches 1 the next frame is due, the
    // counter starts again at 0 and the result is true.
    bool Turn(double amount);
    int Frame() const { return m_frame; }

private:
    double m_counter = 0;
    int m_frame = 0;
};

