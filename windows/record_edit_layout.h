#pragma once

// The layout of a record window as numbers: from the measured metrics, the
// declared field order and the size of the main window's work area it works
// out one or two columns, where every row stands (header, scroll area or a
// tab page, left or right column, x and y), the height of the header, the
// scroll content and the tab pages, and the size and place of the window.
//
// The window measures what only a widget can (text heights and widths, the
// frame and the tab control's borders) and passes the numbers in; it places
// its controls from the result. Nothing here knows a widget, so the rules can
// be checked number by number.
//
// Rounding is to the nearest integer, halves to even.

#include <QString>

#include <vector>

namespace record_edit {

// Halves to the even neighbour.
int RoundEven(double value);

struct TLayoutMetrics {
    int lineHeight = 0;      // L
    int topMargin = 0;       // M
    int widthK = 0;
    int widthB = 0;
    int lineGap = 0;
    int labelTextOffset = 3;
    int flatAdjustment = 0;  // 0 desktop, 1 hand-held
};

// L and M from the measured text height of "B".
TLayoutMetrics MakeLayoutMetrics(int textHeightB, int widthK, int widthB, int lineGap, int labelTextOffset,
                                 bool flatLook);

// W(f): the value box width of a field.
int ValueWidth(const QString &picture, int fieldWidth, double widthFactor, const TLayoutMetrics &metrics);

struct TLayoutField {
    int field = 0;
    int valueWidth = 0;        // W(f)
    int descriptionWidth = 0;  // characters
    int promptWidth = 0;       // pixels of "prompt :"
    bool rightColumn = false;
};

struct TLayoutInput {
    TLayoutMetrics metrics;
    // Position p (1-based) is element p - 1.
    std::vector<TLayoutField> positions;
    int headerPositions = 1;
    // Last position of the main area (header and scroll area).
    int mainAreaEnd = 0;
    // Last position of tab page k (1-based) in element k - 1.
    std::vector<int> pageBounds;
    int minimumTabRows = 4;

    int workAreaWidth = 0;
    int workAreaHeight = 0;
    int frameWidth = 0;   // window width less client width
    int frameHeight = 0;  // window height less client height
    // Tab control: its height less its first page's height, and half the
    // difference of its width and the page's client width (the inset I).
    int tabExtraHeight = 0;
    int tabInset = 0;
    int scrollAreaLeft = 0;     // the work panel's bevel
    int embeddedTablesWidth = 0;

    int openMode = 0;
    int top = -1;               // negative: no preference
    int left = -1;
    int currentTop = 0;         // where the window stands now
    int currentLeft = 0;
    bool browsePanelShown = false;
    int browsePanelRight = 0;
};

enum class TArea { Header, Scroll, Page };

struct TRowPlace {
    TArea area = TArea::Scroll;
    int page = 0;          // 1-based for TArea::Page
    int column = 0;        // 0 left, 1 right
    int originX = 0;       // x origin of the area the row stands in
    int y = 0;             // within its area
    bool visible = true;
};

struct TColumnX {
    int prompt = 0;
    int value = 0;
    int rightEdge = 0;
};

struct TLayoutResult {
    bool twoColumns = false;
    int promptWidth[2] = {0, 0};
    int valueWidth[2] = {0, 0};
    TColumnX columnX[2];
    int headerRows = 0;
    int scrollRows = 0;
    int pageRows = 0;
    int scrollNudge = 0;
    int headerHeight = 0;          // H
    bool hasPages = false;
    int tabRows = 0;               // R
    int tabPageHeight = 0;         // R x L + 8
    int tabHeight = 0;             // T
    int inset = 0;                 // I
    int scrollContentHeight = 0;
    int contentWidth = 0;          // C
    // Position p in element p - 1; hidden fields are not listed.
    std::vector<TRowPlace> places;
    // The y of a hidden field's invisible row in the scroll area.
    int hiddenRowY = 0;
    int windowLeft = 0;
    int windowTop = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    int scrollAreaWidth = 0;
    int scrollAreaHeight = 0;
    int verticalRange = 0;
};

TLayoutResult ComputeLayout(const TLayoutInput &input);

}  // namespace record_edit
