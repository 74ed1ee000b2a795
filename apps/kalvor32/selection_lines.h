#pragma once

// Storing the rows of the lines browse of a selection definition: the
// definition lines ("M"), criteria ("K") or sort keys ("S") of one code,
// written back as a whole in the order of the rows and renumbered.
//
// Each row is a field list (item i = field i of SELDEF, padded or not). A
// row is stored only when it is complete: a criterion with connector,
// operator and line number; a sort key with its line number; a definition
// line with a number above 0, a name and a definition, and not the number of
// a line stored earlier in the same save. Stored rows get the line keys 1,
// 2, 3, ... in row order; records of the kind and code with a higher line key
// are blanked, so a removed row leaves no record behind. A definition line's
// text is kept in upper case unless it begins with "("; a "DBVELD" text that
// names a field the dictionary knows makes it a database-field line ("V",
// table and field number filled), any other an "M" line.
//
// The routine takes an open SELDEF and reads the open dictionary; database
// errors reach the caller, and the records stored before stay. Window
// thread only.

#include "core/lists.h"

#include <QChar>
#include <QString>

#include <vector>

class TDbfTb;

// How many rows were stored.
int SaveSelectionRows(TDbfTb &seldef, QChar kind, const QString &code, const std::vector<TStrList> &rows);

// The table and field number of a "DBVELD," text: the table before the first
// comma in the twelve characters after "DBVELD,", the number from the up to
// six characters after it; false when the text is no such reference or the
// dictionary does not know the field.
bool ParseDatabaseFieldText(const QString &text, QString &table, int &fieldNo);
