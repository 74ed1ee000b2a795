#pragma once

// The selection definitions table SELDEF: its fields and the key forms that
// every reader and writer of it uses.
//
// One definition is a set of records with the same selection code: a header
// "D", definition lines "M", criteria "K", sort keys "S" and the reserved
// kind "X". The code stands right-aligned in field 2 on every record; a
// search by code pads the typed code the same way. Index 1 orders by kind,
// code and line key, index 2 by the combined key (letter and code) and the
// line number, index 3 by kind, code and line number; programs select them by
// these numbers.
//
// The routines take an open SELDEF (a TDbfTb of the table layer). The line
// readers leave their index selected, so the caller can walk on with Next();
// the header search and the removal give the caller's index back. Database
// errors of the table layer reach the caller. Window thread only.

#include <QChar>
#include <QString>
#include <QStringList>

class TDbfTb;

// Field numbers of SELDEF. Several fields mean something else per kind;
// the second names give the line kinds' meaning.
enum SelDefField {
    kSelKind = 1,
    kSelCode = 2,
    kSelLineKey = 3,
    kSelName = 4,
    kSelTable = 5,
    kSelOutputType = 6,  // "M" lines: "V" or "M"; "S" lines: page break "J"/"N"
    kSelPrinter = 7,
    kSelCpi = 8,         // "K": connector "ALS", "EN", "OF"
    kSelLpi = 9,         // "K": operator
    kSelLabelHeight = 10, // "M" and "K": field number
    kSelLabelWidth = 11, // "K": field length
    kSelLeftOffset = 12, // "K": picture letter
    kSelAcross = 13,
    kSelRows = 14,
    kSelText = 15,       // "M": marker definition; "K": comparison value
    kSelCombinedKey = 16,
    kSelLineNumber = 17,
    kSelLayout = 23,
};

inline constexpr int kSelConnector = kSelCpi;
inline constexpr int kSelOperator = kSelLpi;
inline constexpr int kSelFieldNumber = kSelLabelHeight;
inline constexpr int kSelFieldLength = kSelLabelWidth;
inline constexpr int kSelPicture = kSelLeftOffset;
inline constexpr int kSelPageBreak = kSelOutputType;
// The fewest fields a SELDEF has: the layout memo is field 23.
inline constexpr int kSelDefMinFields = 23;

// The typed code with its blanks removed, right-aligned in field 2's width.
QString SelectionCode(const TDbfTb &seldef, const QString &code);
// A line number or line key right-aligned in the width of field 3 (17 has
// the same width in every layout the tool makes).
QString SelectionLineText(const TDbfTb &seldef, int field, int number);
// Field 16 of a record: the letter ("D", "K", "S", "X", or "V"/"M" of a
// definition line) followed by the padded code.
QString SelectionCombinedKey(const TDbfTb &seldef, QChar letter, const QString &code);

// Finds the header ("D", code, blank line key) on index 1; true on it.
bool FindSelectionHeader(TDbfTb &seldef, const QString &code);

// Positions on the first line of one kind of a definition: "M" on index 3 in
// line-number order, every other kind on index 1 in line-key order (a
// nearest search). True when such a line exists; the index stays selected.
bool FirstSelectionLine(TDbfTb &seldef, QChar kind, const QString &code);
// True while the current record is a line of that kind and code.
bool OnSelectionLine(const TDbfTb &seldef, QChar kind, const QString &code);

// Positions on the first database-field line ("V" + code) on index 2, in
// line-number order; true when there is one. The index stays selected.
bool FirstDatabaseFieldLine(TDbfTb &seldef, const QString &code);
// True while the current record is a database-field line of the code.
bool OnDatabaseFieldLine(const TDbfTb &seldef, const QString &code);

// Removes a definition: every record of the kinds "X", "S", "K" and "M"
// with the code, then the header, each blanked as the table layer deletes.
// A blank code removes nothing (false).
bool RemoveSelectionDefinition(TDbfTb &seldef, const QString &code);
// The same without the header: the "X", "S", "K" and "M" records.
bool RemoveSelectionLines(TDbfTb &seldef, const QString &code);

// The marker definitions of a definition's layout, from its "M" lines in
// line-number order: line n defines marker n as its name (field 4) "="
// its definition text (field 15), trailing blanks cut; a number left out
// is the empty marker "leeg=()", a number met before and one above 999 (no
// reference can name it) are skipped. Index 3 stays selected.
QStringList SelectionDefinitionLines(TDbfTb &seldef, const QString &code);
