/*
 * Computes a vertical gradient by moving the red, green and blue parts separately in equal steps.
 */
#include "core/gradient.h"

#include "core/general/text_functions.h"

std::vector<TColor> GradientRowColours(TColor from, TColor to, int height)
{
    std::vector<TColor> colours;
    if (height <= 0)
        return colours;
    colours.reserve(static_cast<std::size_t>(height));
    // Works in double so that fractions last until the rounding: 0 to 255 over 4 rows gives 0,
    // 63.75, 127.5 and 191.25, so 0, 64, 128 and 191.
    auto step = [height](int fromPart, int toPart, int row) {
        return fromPart
            + static_cast<int>(RoundToInteger(static_cast<double>(row) * (toPart - fromPart)
                                              / height));
    };
    for (int row = 0; row < height; ++row) {
        colours.push_back(MakeColour(step(RedPart(from), RedPart(to), row),
                                     step(GreenPart(from), GreenPart(to), row),
                                     step(BluePart(from), BluePart(to), row)));
    }
    return colours;
}
