#pragma once

// Copying one print layout, a form layout (FORMLR) or a label layout
// (ETIKS), between the program's own layout table and a layout table file
// elsewhere, in either direction.
//
// Into the program (inward) the layout record is written in place in the
// shared table, under its record lock. Out to a file (outward) the file is
// never changed in place: its files (.DBF, .DBT, .MDX) are copied into a
// work folder beside it, or made anew there from the program's table
// definition when the file does not exist yet, the layout is written into
// the copy, and the copies then replace the files by rename; a failure
// leaves the file as it was.
//
// The main program and Kalvor32 (its operations "Uit - Kopieëren LayOut"
// and "In  - Kopieëren LayOut") both copy through CopyLayout.
//
// Questions and messages go through the message service unless silent.
// Window thread only.

#include <QString>

// fileName: the full path of the other table file; only a file named
// "FORMLR.DBF" or "ETIKS.DBF" (in any case) is handled, any other name does
// nothing and answers true. layoutKey: key field 1 in its width followed by
// up to 12 characters of key field 2. Answers false when the layout is not
// in the source, the other file cannot be opened or made, or the layout
// could not be written; true when it was copied or the user chose to keep
// the existing layout.
enum class TLayoutCopyDirection {
    Inward, // from the file into the program's table
    Outward, // from the program's table into the file
};
bool CopyLayout(const QString &fileName, const QString &layoutKey, TLayoutCopyDirection direction, bool silent = false);
