// The browse and calendar colour sets taking the program's palette.

#include "windows/window_colours.h"

#include "core/globals.h"

#include <gtest/gtest.h>

namespace {

// The colour sets are globals shared by the whole test program, so they are put back both before
// and after each test; otherwise a palette taken in one test would show up in the next.
class WindowColoursTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        UnitGlobsInitialization();
        BrowseColourSets = DefaultBrowseColourSets();
        CalendarColours = DefaultCalendarColours();
        CalendarRowColours = DefaultCalendarColours();
    }
};

TEST_F(WindowColoursTest, WithoutAPaletteTheSetsKeepTheirDefaults)
{
    // Right after the reset no palette has been set, and taking the colours must then change
    // nothing.
    TakeWindowColoursFromGlobalColourSet();
    const auto defaults = DefaultBrowseColourSets();
    for (int set = 0; set < 2; ++set) {
        SCOPED_TRACE(set);
        EXPECT_EQ(BrowseColourSets[set].cells, defaults[set].cells);
        EXPECT_EQ(BrowseColourSets[set].editors.background, defaults[set].editors.background);
        EXPECT_EQ(BrowseColourSets[set].editors.text, defaults[set].editors.text);
    }
    EXPECT_EQ(CalendarRowColours, DefaultCalendarColours());
    EXPECT_EQ(CalendarColours, DefaultCalendarColours());
}

TEST_F(WindowColoursTest, ThePaletteReachesTheBrowsesAndTheCalendarRows)
{
    // The five quads differ from each other, so a colour that ends up in the wrong set fails the
    // comparison.
    const ColourQuad grey{0xC0C0C0, 0x000000, 0x000000, 0xD4D4D4};
    const ColourQuad lightGrey{0xD4D4D4, 0x000000, 0x000000, 0xE6E6E6};
    const ColourQuad editor{0xF0F0F0, 0x101010, 0x101010, 0xF0F0F0};
    const ColourQuad calledEditor{0xE0E0E0, 0x202020, 0x202020, 0xE0E0E0};
    const ColourQuad window{0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF};
    // The plain window and field colours belong to browse set 0, the "called" pair to set 1.
    WindowColours = grey;
    FieldColours = editor;
    CalledWindowColours = lightGrey;
    CalledFieldColours = calledEditor;
    SearchRowColours = window;
    TakeWindowColoursFromGlobalColourSet();
    EXPECT_EQ(BrowseColourSets[0], (TBrowseColours{grey, editor}));
    EXPECT_EQ(BrowseColourSets[1], (TBrowseColours{lightGrey, calledEditor}));
    // Of the calendar rows only the cell background and text are compared with SearchRowColours;
    // the editors must keep their defaults, as checked below.
    EXPECT_EQ(CalendarRowColours.cells.background, window.background);
    EXPECT_EQ(CalendarRowColours.cells.text, window.text);
    // The calendar's own set and the rest of the row set stay.
    EXPECT_EQ(CalendarColours, DefaultCalendarColours());
    EXPECT_EQ(CalendarRowColours.editors, DefaultCalendarColours().editors);
}

}  // namespace
