/*
 * Keeps the calendar's two colour sets and hands the global colour records to the browse and
 * calendar sets.
 */
#include "windows/window_colours.h"

#include "core/globals.h"

TBrowseColours DefaultCalendarColours()
{
    const TColor blue = MakeColour(0, 0, 255);
    const TColor white = MakeColour(255, 255, 255);
    const TColor black = MakeColour(0, 0, 0);
    return TBrowseColours{ColourQuad{blue, white, white, blue}, ColourQuad{white, black, black, white}};
}

TBrowseColours CalendarColours = DefaultCalendarColours();
TBrowseColours CalendarRowColours = DefaultCalendarColours();

void TakeWindowColoursFromGlobalColourSet()
{
    BrowseColourSets[0] = TBrowseColours{WindowColours, FieldColours};
    BrowseColourSets[1] = TBrowseColours{CalledWindowColours, CalledFieldColours};
    // The other cell colours and the editor colours of the calendar rows keep the values from
    // DefaultCalendarColours.
    CalendarRowColours.cells.background = SearchRowColours.background;
    CalendarRowColours.cells.text = SearchRowColours.text;
}
