#pragma once

// What a picking list decides about the order lines, apart from printing:
// which lines it lists, what quantity it shows for them, and the count of
// pieces put on a list on paper (ORDREG field 60, ORATSTRLAF), by which a
// later list with "only what is new" shows only pieces added since.
//
// A list that prints on more than one printer (the order lines window's list
// on its own printer and on the layout's) chooses its lines once, before the
// first pass, and prints that same choice in every pass; only after the run
// are the listed lines counted as put on a list. Counting them while the
// first pass prints would leave the second pass with nothing new to list.
//
// Window thread only; the functions work on open tables the caller owns.

#include <QString>

#include <vector>

class TDbfTb;

namespace picking_lists {

// One listed order line: its key in ORDREG index 1 and the pieces not yet on
// a printed list when it was chosen.
struct TPickLine {
    QString orderKey;
    QString lineNumber;
    double newPieces = 0;
};

// The quantity columns of a list line: program values 16 and 17.
struct TPickQuantity {
    QString packages;
    QString loosePieces;
};

// Only lines to deliver ("L" in ORLEVEREN) are ever listed; with onlyNew a
// line without new pieces is passed over. The table is on a line.
bool IsListedLine(const TDbfTb &lines, bool onlyNew);
// ORTOTST minus ORATSTRLAF of the current line.
double NewPieces(const TDbfTb &lines);

// The lines of one order that the list shows, in ORDREG index 8 order
// (registration code, position); the table's index is restored.
std::vector<TPickLine> ChoosePickLines(TDbfTb &lines, const QString &orderKey, bool onlyNew);

// With onlyNew: whole packages of the new pieces and the pieces left over
// (blank when none), or the new pieces when a package holds no number of
// pieces. Otherwise the packages as stored.
TPickQuantity PickQuantity(double storedPackages, double newPieces, double piecesPerPackage, bool onlyNew);

// Positions the table on the line (index 1); false when it no longer exists.
bool FindPickLine(TDbfTb &lines, const TPickLine &line);

// After a list on paper: each listed line's ORATSTRLAF grows by the new
// pieces the list showed (so it becomes the ORTOTST the list was made of),
// read once the line is held and never beyond the line's ORTOTST then.
// A line that is gone or locked elsewhere is passed over; the number of
// lines that could not be marked is returned.
int MarkLinesListed(TDbfTb &lines, const std::vector<TPickLine> &listed);

} // namespace picking_lists
