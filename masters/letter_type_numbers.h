#pragma once

// Letter types (BRFTYPE, one record per auction code and location) and the
// numbers of the auction delivery notes they issue. A letter type whose
// layout code is one of the series layouts (IsA4DeliveryNoteLayout) issues
// from the number series the auction hands out (BRFREEKS, see
// delivery_note_numbers.h); any other letter type keeps a plain counter that
// the grower maintains.
//
// BRFTYPE: 5 lots per note, 6 next number, 7 date kind, 8 address switch,
// 10 description, 12 layout code, 17 number mask, 18 date kind of
// mediation and box sales, 19 series date "dd-mm-yy", 20 the same date
// "yyyymmdd", 21 numbers left.
//
// Number mask, one letter per position from the left: "A" 0..9 then A..Z
// without I, O and U; "L" a letter; "C" a digit; "X" a fixed character.
//
// The routines take no lock: printing holds "AVBRF:" + auction around the
// stock check and the issuing, the letter-type grid "BRFTYPE:" + auction.

#include <QString>

class QObject;
class TDbfTb;

inline constexpr const char *kNoNumbersLeft = "******";
inline constexpr const char *kNoNumbersMask = "XXXXXX";

// ---- the letter type's fields ----

QString GetLetterTypeDescription(TDbfTb *table, const QString &auctionCode, const QString &location);
QString GetLetterTypeLayoutCode(TDbfTb *table, const QString &auctionCode, const QString &location);
int GetLetterTypeMaxLots(TDbfTb *table, const QString &auctionCode, const QString &location);
QString GetLetterTypeField8(TDbfTb *table, const QString &auctionCode, const QString &location);
QString GetLetterTypeNumberMask(TDbfTb *table, const QString &auctionCode, const QString &location);
// Field 18 for a mediation or box sales method, else field 7.
QString GetLetterTypeDate(TDbfTb *table, const QString &auctionCode, const QString &salesMethod,
    const QString &location);
// Field 6 as stored, without issuing it.
QString GetNextDeliveryNoteNumber(TDbfTb *table, const QString &auctionCode, const QString &location);

// ---- numbers under a mask ----

// One position: the character upper-cased and moved on under its mask
// letter (a null QChar when the mask is shorter than the number).
void IncrementMaskChar(QChar &character, QChar maskLetter, bool &carry);

// The number that follows under the mask, in the width of the number given
// (blanks included, right-aligned). An empty number counts as "0". When every
// position carried, a "1" is put in front before the cut to the width, so the
// result then wraps; `overflow` (when given) tells that this happened.
QString IncrementNumberUnderMask(const QString &number, const QString &mask, bool *overflow = nullptr);

// IncrementNumberUnderMask with the mask of the letter type (field 17).
QString IncrementDeliveryNoteNumber(const QString &number, const QString &auctionCode, const QString &location,
    bool *overflow = nullptr);

// ---- issuing ----

// Issues the next number of the letter type: true with the number as stored
// in field 6. A series-based letter type whose series is used up, or whose
// date lies before today, first takes over the auction's first stored series
// that is still valid; stored series whose date has passed are removed
// without being used (a line in the program log each). Without such a series
// field 6 becomes "******", field 17 "XXXXXX", field 21 blank and nothing is
// issued. A number too short for the auction ("VBA   " at most 4, "FH    " at
// most 5 characters) adds a warning to the message log and issues nothing.
// A number after which the mask has no successor is issued as the last of
// its series: the letter type then has no numbers left, it never wraps to an
// old number. The number and count are read and written back field by field
// without holding the record: callers take the auction's print lock
// "AVBRF:<auction>" first (the delivery-note print job; the letter-type grid
// and the hand take-over of a series write nothing while another holds it),
// which keeps two workstations from taking numbers of one auction at once.
bool TakeNextDeliveryNoteNumber(QObject *owner, TDbfTb *table, const QString &auctionCode, const QString &location,
    QString &number);

// True when at least `needed` numbers can be issued on `dateText` (any date
// form the date parser accepts; empty for today): the current series, when
// not past its date, and for a series-based letter type the stored series of
// the auction that are still valid on that date. `available` gets the count
// found (it stops counting once the need is met).
bool CheckDeliveryNoteNumberStock(QObject *owner, TDbfTb *table, const QString &auctionCode,
    const QString &location, const QString &dateText, int needed, int &available);
