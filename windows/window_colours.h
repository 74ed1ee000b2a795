#pragma once

// The colour sets of the classic browses and of the date chooser, and how the
// main window's start-up gives them the program's palette.
//
// At program load they hold their own defaults (BrowseColourSets: silver and
// cyan, table_browse_model.h; the calendar: blue cells with white text and
// lines, white editors). The main window's palette changes the global colour
// records (GlobalColourSet, core/globals.h); TakeWindowColoursFromGlobalColourSet
// then hands the records on: the normal browse set takes the cells of record 1
// (WindowColours) and the editors of record 2 (FieldColours), the alternative
// set, for windows opened for one record, records 3 and 4 (CalledWindowColours,
// CalledFieldColours), and the twelve visible rows of the calendar the
// background and text of record 8 (SearchRowColours, the rows of search,
// choice and date-chooser windows). The calendar's own set keeps its colours.
// The records' defaults equal the sets' defaults in every colour the windows
// use, so without a palette nothing changes. Windows copy the sets when they
// are made.
//
// Window thread only.

#include "windows/table_browse_model.h"

// The calendar's own colours as the program starts them.
TBrowseColours DefaultCalendarColours();
extern TBrowseColours CalendarColours;
// The background and text of the twelve visible rows of the calendar.
extern TBrowseColours CalendarRowColours;

void TakeWindowColoursFromGlobalColourSet();
