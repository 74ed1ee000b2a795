/*
 * Turns measured text sizes and the declared field order into coordinates by arithmetic alone.
 * MakeLayoutMetrics and ValueWidth work out sizes for the input; ComputeLayout then fixes the
 * column widths, counts the rows of each area, places the rows and at last the window. Later steps
 * build on earlier ones: the choice between one and two columns decides the row counts, and these
 * decide the heights.
 */
#include "windows/record_edit_layout.h"

#include "windows/record_edit_pictures.h"

#include <algorithm>
#include <cmath>

namespace record_edit {

int RoundEven(double value) {
    // The default rounding mode of the machine is to nearest, ties to even.
    return int(std::nearbyint(value));
}

TLayoutMetrics MakeLayoutMetrics(int textHeightB, int widthK, int widthB, int lineGap, int labelTextOffset,
                                 bool flatLook) {
    TLayoutMetrics metrics;
    metrics.flatAdjustment = flatLook ? 0 : 1;
    metrics.lineGap = lineGap;
    metrics.labelTextOffset = labelTextOffset;
    metrics.widthK = widthK;
    metrics.widthB = widthB;
    // With a text height of 13, flat look and a gap of 2, 18.5 rounds to the even 18 and the line
    // becomes 20; the top margin is then 0.6 * 18 = 10.8, so 11. Without the flat look the line is
    // one pixel less.
    metrics.lineHeight = RoundEven(1.5 * textHeightB - 1) - metrics.flatAdjustment + lineGap;
    metrics.topMargin = RoundEven(0.6 * (metrics.lineHeight - lineGap));
    return metrics;
}

int ValueWidth(const QString &picture, int fieldWidth, double widthFactor, const TLayoutMetrics &metrics) {
    int width = (fieldWidth + 1) * (IsWidePicture(picture) ? metrics.widthB : metrics.widthK);
    // A factor of 0 means no scaling. A field 10 wide at 8 pixels a character gets (10 + 1) * 8 =
    // 88, and 44 with a factor of 0.5.
    if (widthFactor > 0.005) {
        width = RoundEven(width * widthFactor);
    }
    return width;
}

namespace {

struct Range {
    int first = 1;  // positions, inclusive
    int last = 0;
};

int CountRows(const TLayoutInput &input, Range range, bool twoColumns) {
    int left = 0;
    int right = 0;
    for (int p = range.first; p <= range.last; ++p) {
        if (twoColumns && input.positions[std::size_t(p - 1)].rightColumn) {
            ++right;
        } else {
            ++left;
        }
    }
    // The columns fill independently, so the longer one sets the row count; an empty range (last
    // below first) gives 0.
    return std::max(left, right);
}

}  // namespace

TLayoutResult ComputeLayout(const TLayoutInput &input) {
    const TLayoutMetrics &m = input.metrics;
    const int L = m.lineHeight;
    const int K = m.widthK;
    const int B = m.widthB;
    const int count = int(input.positions.size());
    // Clamping keeps 0 <= headerEnd <= mainEnd <= count, so the ranges below stay within the
    // positions whatever bounds come in.
    const int headerEnd = std::min(std::max(input.headerPositions, 0), count);
    const int mainEnd = std::clamp(input.mainAreaEnd, headerEnd, count);
    TLayoutResult r;

    // Column widths.
    bool anyRight = false;
    for (const TLayoutField &f : input.positions) {
        const int c = f.rightColumn ? 1 : 0;
        anyRight = anyRight || f.rightColumn;
        r.promptWidth[c] = std::max(r.promptWidth[c], f.promptWidth);
        r.valueWidth[c] = std::max(r.valueWidth[c], f.valueWidth + f.descriptionWidth * K);
    }
    for (int c = 0; c < 2; ++c) {
        r.promptWidth[c] += 3 * K;
        r.valueWidth[c] += B;
    }
    // Half of the right value column is enough to choose two columns, though rightEdge below uses
    // its full width.
    const int twoColumnWidth = r.promptWidth[0] + K + r.valueWidth[0] + 3 * B + r.promptWidth[1] + K +
                               RoundEven(r.valueWidth[1] / 2.0);
    r.twoColumns = anyRight && twoColumnWidth < input.workAreaWidth;
    // In one column the right column's fields move to the left, which must then hold the widest of
    // both.
    if (!r.twoColumns) {
        r.promptWidth[0] = std::max(r.promptWidth[0], r.promptWidth[1]);
        r.valueWidth[0] = std::max(r.valueWidth[0], r.valueWidth[1]);
    }
    r.columnX[0].prompt = 0;
    r.columnX[0].value = r.promptWidth[0] + K;
    r.columnX[0].rightEdge = r.columnX[0].value + r.valueWidth[0];
    r.columnX[1].prompt = r.columnX[0].rightEdge + 3 * B;
    r.columnX[1].value = r.columnX[1].prompt + r.promptWidth[1] + K;
    r.columnX[1].rightEdge = r.columnX[1].value + r.valueWidth[1];

    // Rows per area.
    r.headerRows = CountRows(input, {1, headerEnd}, r.twoColumns);
    r.scrollRows = CountRows(input, {headerEnd + 1, mainEnd}, r.twoColumns);
    int pageStart = mainEnd + 1;
    for (int bound : input.pageBounds) {
        // A bound below the page's start gives an empty page. The placing loop further down
        // repeats this clamp and must arrive at the same ranges.
        const int last = std::clamp(bound, pageStart - 1, count);
        r.pageRows = std::max(r.pageRows, CountRows(input, {pageStart, last}, r.twoColumns));
        pageStart = last + 1;
    }

    // The scroll area sits one pixel lower when its first value box is
    // narrower than the header's last, so the frames do not merge.
    const bool narrowerBelow = headerEnd >= 1 && mainEnd > headerEnd &&
                               input.positions[std::size_t(headerEnd)].valueWidth <
                                   input.positions[std::size_t(headerEnd - 1)].valueWidth;
    // A window without scroll rows gets the nudge too. Scroll rows start at y -scrollNudge, and
    // the area's height is reduced by the same pixel.
    r.scrollNudge = (r.scrollRows == 0 || (narrowerBelow && m.lineGap < 1)) ? 1 : 0;
    r.headerHeight = r.headerRows * L + m.topMargin;

    r.hasPages = !input.pageBounds.empty();
    if (r.hasPages) {
        r.tabRows = std::max(r.pageRows, input.minimumTabRows);
        r.tabPageHeight = r.tabRows * L + 8;
        r.tabHeight = r.tabPageHeight + input.tabExtraHeight;
        r.inset = input.tabInset;
    }

    // Rows: y per column and area.
    r.places.resize(std::size_t(count));
    auto placeRange = [&](Range range, TArea where, int page, int firstY, int originX) {
        int y[2] = {firstY, firstY};
        for (int p = range.first; p <= range.last; ++p) {
            TRowPlace &place = r.places[std::size_t(p - 1)];
            place.area = where;
            place.page = page;
            place.originX = originX;
            place.column = (r.twoColumns && input.positions[std::size_t(p - 1)].rightColumn) ? 1 : 0;
            place.y = y[place.column];
            y[place.column] += L;
        }
        // The y just below the longer column, or firstY for an empty range.
        return std::max(y[0], y[1]);
    };
    placeRange({1, headerEnd}, TArea::Header, 0, m.topMargin, r.inset + input.scrollAreaLeft);
    r.scrollContentHeight = placeRange({headerEnd + 1, mainEnd}, TArea::Scroll, 0, -r.scrollNudge, r.inset);
    pageStart = mainEnd + 1;
    int page = 0;
    for (int bound : input.pageBounds) {
        const int last = std::clamp(bound, pageStart - 1, count);
        placeRange({pageStart, last}, TArea::Page, ++page, 0, 0);
        pageStart = last + 1;
    }
    // At most count rows stand in one area, so this lies below any visible row.
    r.hiddenRowY = count * L + m.topMargin + 2;

    // Window size.
    const int usedRightEdge = r.twoColumns ? r.columnX[1].rightEdge : r.columnX[0].rightEdge;
    r.contentWidth = std::max(r.inset + input.scrollAreaLeft + usedRightEdge + r.inset, input.embeddedTablesWidth);
    int height = r.headerHeight + input.frameHeight + r.scrollContentHeight + r.tabHeight + 10;
    int width = input.frameWidth + r.contentWidth + 3 * B;
    if (input.browsePanelShown && width < input.browsePanelRight + 8) {
        width = input.browsePanelRight + 10;
    }

    // Placement in the work area.
    const int WA = input.workAreaWidth;
    const int HA = input.workAreaHeight;
    int top = input.currentTop;
    int left = input.currentLeft;
    // Mode 0 fixes the position first and cuts the size to the room left: top 200 in a height of
    // 600 leaves 400. The other modes keep the size, up to the whole area, and shift the window
    // instead.
    if (input.openMode == 0) {
        if (input.top >= 0 && input.top < HA - input.frameHeight) {
            top = input.top;
        }
        height = std::min(height, HA - top);
        // The frame height is the margin on the left too.
        if (input.left >= 0 && input.left < WA - input.frameHeight) {
            left = input.left;
        }
        width = std::min(width, WA - left);
    } else {
        if (input.top >= 0 && input.top < HA - height) {
            top = input.top;
        } else {
            // A height of 500 in 600 with top 150 does not fit, so the window goes to the bottom
            // edge at top 100; a negative top ends there too.
            height = std::min(height, HA);
            top = HA - height;
        }
        width = std::min(width, WA);
        if (input.left >= 0 && input.left < WA - width) {
            left = input.left;
        } else if (input.left >= 0) {
            left = WA - width;
        } else {
            // Without a wish the current left stays, unless the window would pass the right edge.
            left = std::min(left, WA - width);
        }
    }
    r.windowLeft = left;
    r.windowTop = top;
    r.windowWidth = width;
    r.windowHeight = height;
    r.scrollAreaWidth = width - input.frameWidth;
    r.scrollAreaHeight = height - input.frameHeight - (r.headerHeight + r.scrollNudge) - input.scrollAreaLeft;
    r.verticalRange = r.scrollContentHeight + r.tabHeight + 8;
    return r;
}

}  // namespace record_edit
