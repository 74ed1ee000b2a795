#pragma once

// The offer tables: the header AANB, its lines AANBR, the lines' sorting
// characteristics AANBRS and price bands AANBRPR.
//
// An offer is keyed by company (AANB field 1, 3 characters) and offer number
// (field 2, right-aligned in 6); the offer key that the lines carry is the
// two joined as stored (9 characters). A line is keyed by the offer key and
// its line number (AANBR field 2, right-aligned in 4); the line key of the
// price bands is the two joined (13 characters). Every column is text:
// numbers are right-aligned in their width and blank when zero. Records are
// handed around as TStrList with item N holding field N (item 0 empty).
//
// The send state of a line lives in AANBR fields 17 (pending action: "1"
// add, "3" change), 18 (acknowledged action: blank until the first positive
// acknowledgement) and 19 ("J": withdraw at the next send). The windows set
// field 17, the QUOTES message carries the lines to send, and the
// acknowledgement booking (edi/cycle/aperak_booking.cpp) moves 18 on and
// removes withdrawn lines.
//
// Window thread only; tables are opened through the table layer, whose
// messages report a table that cannot be had.

#include "core/lists.h"

#include <QString>

// Field numbers of AANB.
namespace offer_header_f {
inline constexpr int kCompany = 1;
inline constexpr int kNumber = 2;
inline constexpr int kDate = 3;
inline constexpr int kDateYmd = 4;
inline constexpr int kValidFrom = 5;
inline constexpr int kValidFromYmd = 6;
inline constexpr int kValidUntil = 7;
inline constexpr int kValidUntilYmd = 8;
inline constexpr int kCurrency = 9;
inline constexpr int kEmployee = 10;
inline constexpr int kReferenceOffer = 11;
inline constexpr int kNewNumber = 16;
inline constexpr int kSendCount = 17;
inline constexpr int kBuyersGroup = 18;
inline constexpr int kWebShop = 19;
inline constexpr int kUploadDate = 20;
inline constexpr int kUploadTime = 21;
inline constexpr int kChangedSinceUpload = 22;
inline constexpr int kFieldCount = 22;
} // namespace offer_header_f

// Field numbers of AANBR.
namespace offer_line_f {
inline constexpr int kOfferKey = 1;
inline constexpr int kLineNumber = 2;
inline constexpr int kProduct = 3;
inline constexpr int kDescription = 4;
inline constexpr int kQuantity = 5;
inline constexpr int kMinimumQuantity = 6;
inline constexpr int kUnit = 7;
inline constexpr int kCartType = 8;
inline constexpr int kPackaging = 9;
inline constexpr int kUnitsPerPackage = 10;
inline constexpr int kPackagesPerLayer = 11;
inline constexpr int kLayersPerCart = 12;
inline constexpr int kPrice = 13;
inline constexpr int kSortCount = 14;
inline constexpr int kRemark = 15;
inline constexpr int kStemsPerBunch = 16;
inline constexpr int kPendingAction = 17;
inline constexpr int kAcknowledgedAction = 18;
inline constexpr int kWithdraw = 19;
inline constexpr int kValidFrom = 20;
inline constexpr int kValidUntil = 21;
inline constexpr int kTradeChannel = 22;
inline constexpr int kViaNaaldwijk = 23;
inline constexpr int kViaAalsmeer = 24;
inline constexpr int kUniqueNumber = 25;
inline constexpr int kFurtherColumn = 26;
inline constexpr int kFurtherQuantity1 = 27;
inline constexpr int kFurtherQuantity2 = 28;
inline constexpr int kSecondItemNumber = 29;
inline constexpr int kPhotoId = 30;
inline constexpr int kFieldCount = 30;
} // namespace offer_line_f

// Field numbers of AANBRS and AANBRPR.
namespace offer_sort_f {
inline constexpr int kOfferKey = 1;
inline constexpr int kLineNumber = 2;
inline constexpr int kCode = 3;
inline constexpr int kValue = 4;
inline constexpr int kFieldCount = 4;
} // namespace offer_sort_f
namespace offer_price_f {
inline constexpr int kLineKey = 1;
inline constexpr int kBand = 2;
inline constexpr int kMinimumQuantity = 3;
inline constexpr int kUnit = 4;
inline constexpr int kPrice = 5;
inline constexpr int kCondition = 6;
inline constexpr int kFieldCount = 6;
} // namespace offer_price_f

// The unit code of bunches: a line per bunch also needs its stems per bunch.
inline constexpr const char *kUnitPerBunch = "002";

// The 13-digit reference buyers quote back: company (leading blanks
// removed), offer number zero-filled to 6, line number zero-filled to 4.
QString OfferReference(const QString &company, const QString &offerNumber, const QString &lineNumber);

// Stores one header. When field 16 is "J" the next "ANB" number of the
// offer's company is taken first (never below the typed number in field 2)
// and field 16 becomes "N". Fields 4, 6 and 8 get the "yyyymmdd" forms of
// fields 3, 5 and 7 (blank for a blank date); an uploaded offer (field 20
// not blank) is marked changed in field 22. When a loaded valid-from or
// valid-until text was not blank and the header's differs, every line of the
// offer gets pending action "3". The list is updated in place. False when
// no number could be taken (the counter's message was shown; nothing is
// stored) or the tables cannot be opened; a number taken stays taken and
// stays in the list.
bool StoreOfferHeader(TStrList &header, const QString &loadedValidFrom, const QString &loadedValidUntil);

// The line goes into the next QUOTES message: a new line not yet
// acknowledged, a changed line, or an acknowledged line marked for
// withdrawal.
bool IsOfferLineToSend(const TStrList &line);
// Unit, cart type, packaging, units per package, packages per layer and
// layers per cart filled, and the stems per bunch for a line per bunch.
bool IsOfferLineComplete(const TStrList &line);
