#pragma once

// The rules of the letter-type grid (the tab "Brief Typen" of the auction
// window): the checks of its cells, the hand take-over of a stored number
// series and the save of its rows.
//
// The save runs under the print lock "AVBRF:" + auction, the lock that
// delivery-note printing holds while it issues numbers, and writes the
// number fields (6 next number, 17 mask, 19 and 20 series date, 21 count)
// only where the user changed them in the grid: a grid opened before a
// print run would otherwise write the numbers it loaded back over the
// numbers printing issued since, and the next notes would repeat them.
//
// Window thread only.

#include "core/lists.h"

#include <QString>
#include <QStringList>

#include <vector>

class QObject;

// ---- cells ----

// The next number as typed, trimmed and padded on the left with "0" to the
// width; empty stays empty.
QString NormaliseNextNumber(const QString &text, int width);
// For "VBA   " with layout "A4V" or "A4W" the count follows the number:
// 99999 minus its value, right-aligned in the width. Empty otherwise.
QString VbaCountForNumber(const QString &auctionCode, const QString &layoutCode, const QString &number,
    int countWidth);
// Empty, "V" or "O".
bool IsValidDateKind(const QString &text);
// Empty, or after at most two leading blanks only "A", "C", "L" and "X" up
// to the last non-blank character.
bool IsValidNumberMask(const QString &text);
// The count written right-aligned without decimals; false when it does not
// start like a number (an empty count passes only for a row without
// auction code).
bool NormaliseCount(const QString &text, bool rowHasAuction, int width, QString &count);

// ---- rows ----

// One row of the grid: its cells by field number (item N field N) and the
// texts of the number fields as they were loaded (empty for a new row).
struct TLetterTypeRow {
    TStrList fields;
    TStrList loaded;
    bool isNew = true;
};

// The number fields the save writes only when changed.
bool IsLetterTypeNumberField(int field);

// The letter types of the auction in location order, as rows.
std::vector<TLetterTypeRow> LoadLetterTypeRows(QObject *owner, const QString &auctionCode);

// Saves the rows of the auction: field 1 the auction, the grid's fields from
// the row, fields 4 "J" and 9 "J" for "FH    " ("N" otherwise), fields
// without column empty, the number fields as stored unless changed; then
// blanks the letter types of `loadedLocations` that no row holds any more.
// False when the print lock is held elsewhere (nothing written; the lock
// table has shown why) or the table cannot be opened.
bool SaveLetterTypeRows(QObject *owner, const QString &auctionCode, std::vector<TLetterTypeRow> &rows,
    const QStringList &loadedLocations);

// Takes the auction's first stored series into the letter type at once:
// field 6 its first number, 17 its mask, 20 its date "yyyymmdd", 19 the same
// "dd-mm-yy", 21 its count. The row (when given) gets the same texts, also
// as its loaded state. False when the letter type or a stored series is
// missing.
bool TakeOverLetterTypeSeries(QObject *owner, const QString &auctionCode, const QString &location,
    TLetterTypeRow *row);
