#pragma once

// The rows of the lines browse of a selection definition: the definition
// lines ("M"), criteria ("K") or sort keys ("S") of one code, read with the
// database-field lines they refer to, checked as the browse's cells are
// left, and written back as a whole in the order of the rows, renumbered.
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
#include <QStringList>

#include <array>
#include <vector>

class TDbfTb;

// How many rows were stored.
int SaveSelectionRows(TDbfTb &seldef, QChar kind, const QString &code, const std::vector<TStrList> &rows);

// The table and field number of a "DBVELD," text: the table before the first
// comma in the twelve characters after "DBVELD,", the number from the up to
// six characters after it; false when the text is no such reference or the
// dictionary does not know the field.
bool ParseDatabaseFieldText(const QString &text, QString &table, int &fieldNo);

// A database-field line of a definition as the criteria and sort keys see
// it: its name, the table and field it reads, and the field's length and
// picture letter from the dictionary.
struct TSelFieldLine {
    QString name;
    QString table;
    int fieldNo = 0;
    int length = 0;
    QChar picture;
};

// The database-field line with that number ("V" + code on index 2) when it
// exists, has a table and the dictionary knows its field; false otherwise.
// Leaves index 2 selected.
bool FindDatabaseFieldLine(TDbfTb &seldef, const QString &code, int lineNumber, TSelFieldLine &line);

// The stored lines of one kind and code as rows (item i = field i, padded as
// stored): "M" in line-number order, "K" and "S" in line-key order. A
// criterion gets the name, table, field number, length (right-aligned in
// field 11) and picture letter of the line it refers to, a sort key its
// name; a criterion or sort key whose line is no database field loses its
// line number (and a criterion its table), so it is not stored again.
std::vector<TStrList> LoadSelectionRows(TDbfTb &seldef, QChar kind, const QString &code);

// A comparison value padded to the field length: right-aligned after
// removing surrounding blanks for picture "N", else left-aligned. A length
// of 0 (no field known yet) keeps the text without trailing blanks.
QString PaddedCriterionValue(const QString &value, int length, QChar picture);

// True when the operator (trailing blanks removed) orders ("=" and "<>"
// excepted) and the value holds an asterisk with a second one two or more
// positions after it: such a range cannot be compared.
bool ComparisonUnworkable(const QString &operatorText, const QString &value);

// The database fields a definition line of the scanned table can take: one
// line per field of the scanned table and of every table reachable from it,
// breadth first: the table's description padded to 20 and a blank, the
// field's description padded to 30, then the table name, the field number
// (three digits), the field length and the picture letter, each padded to
// the widths given (those of SELDEF's fields 5, 10, 11 and 12).
QStringList DatabaseFieldChoices(const QString &scannedTable, const std::array<int, 4> &widths);

// What a chosen line of DatabaseFieldChoices puts in a definition row: the
// name (the field description, after the table description cut to fit and
// "-" when the name width leaves more than four characters beside it), the
// table, field number and picture letter, and the definition "DBVELD,"
// table "," number (with four blanks and "S:=N" for picture "N").
struct TSelFieldChoice {
    QString name;
    QString table;
    int fieldNo = 0;
    QChar picture;
    QString definition;
};
TSelFieldChoice ChosenDatabaseField(const QString &choiceLine, const std::array<int, 4> &widths, int nameWidth);
