#pragma once

// Colour values as the classic windows and the stored settings keep them: a
// 32-bit value with red in the lowest byte, then green, then blue ($00BBGGRR).
// Logic code works on these numbers; the windows turn them into QColor.

#include <QtGlobal>

using TColor = quint32;

constexpr int RedPart(TColor colour)
{
    return static_cast<int>(colour & 0xFFu);
}

constexpr int GreenPart(TColor colour)
{
    return static_cast<int>((colour >> 8) & 0xFFu);
}

constexpr int BluePart(TColor colour)
{
    return static_cast<int>((colour >> 16) & 0xFFu);
}

// Parts outside 0 to 255 are clamped.
constexpr TColor MakeColour(int red, int green, int blue)
{
    auto clamp = [](int part) { return static_cast<TColor>(part < 0 ? 0 : part > 255 ? 255 : part); };
    return clamp(red) | (clamp(green) << 8) | (clamp(blue) << 16);
}
