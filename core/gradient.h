#pragma once

// The vertical colour gradient of the dialog captions, as plain colour values
// so that logic and tests compute it and any canvas can paint it.
//
// Row i (0 for the top row) of a rectangle `height` rows high gets, per red,
// green and blue part, from-part + i * (to-part - from-part) / height rounded
// half away from zero; so the top row has the from colour and the last row
// stops one step short of the to colour.

#include "core/colour.h"

#include <vector>

// One colour per row; empty when height is 0 or less.
std::vector<TColor> GradientRowColours(TColor from, TColor to, int height);

// Fills the rows top to bottom - 1 by calling drawRow(y, colour) once per row,
// where the canvas draws one horizontal line from the left to the right edge.
// Nothing is drawn when the rectangle has no rows.
template <typename DrawRow>
void FillGradient(int top, int bottom, TColor from, TColor to, DrawRow &&drawRow)
{
    const std::vector<TColor> colours = GradientRowColours(from, to, bottom - top);
    for (int i = 0; i < static_cast<int>(colours.size()); ++i)
        drawRow(top + i, colours[static_cast<std::size_t>(i)]);
}
