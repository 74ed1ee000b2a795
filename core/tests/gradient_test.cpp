/*
 * Checks the colour computed for each row of a vertical gradient and the lines that FillGradient
 * hands to its drawing callback.
 */
#include "core/gradient.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

TEST(GradientTest, RowsRunFromTheFromColourTowardsTheToColour)
{
    const TColor from = MakeColour(0, 100, 255);
    const TColor to = MakeColour(255, 100, 0);
    const std::vector<TColor> rows = GradientRowColours(from, to, 4);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], from);
    // 255 / 4 = 63.75 per row, each rounded half away from zero.
    EXPECT_EQ(rows[1], MakeColour(64, 100, 191));
    EXPECT_EQ(rows[2], MakeColour(128, 100, 127)); // 127.5 rounds up, -127.5 down
    // 3 x 63.75 = 191.25 gives red 191 and blue 255 - 191 = 64. The To colour itself is not
    // reached; it would belong to row 4.
    EXPECT_EQ(rows[3], MakeColour(191, 100, 64));
    EXPECT_TRUE(GradientRowColours(from, to, 0).empty());
    EXPECT_TRUE(GradientRowColours(from, to, -3).empty());
}

TEST(GradientTest, FillDrawsOneLinePerRowAboveTheBottomEdge)
{
    std::vector<std::pair<int, TColor>> drawn;
    FillGradient(10, 13, MakeColour(0, 0, 0), MakeColour(30, 60, 90),
                 [&drawn](int y, TColor colour) { drawn.emplace_back(y, colour); });
    // Rows 10, 11 and 12: the bottom edge 13 is excluded. With three rows each step is a third of
    // the difference, so 10, 20 and 30.
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0], std::make_pair(10, MakeColour(0, 0, 0)));
    EXPECT_EQ(drawn[1], std::make_pair(11, MakeColour(10, 20, 30)));
    EXPECT_EQ(drawn[2], std::make_pair(12, MakeColour(20, 40, 60)));
    drawn.clear();
    // Equal edges mean a height of zero, and the callback is not called.
    FillGradient(5, 5, 0, 0, [&drawn](int y, TColor colour) { drawn.emplace_back(y, colour); });
    EXPECT_TRUE(drawn.empty());
}

} // namespace
