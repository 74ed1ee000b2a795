#pragma once

// The trips (table RIT) as the order routines read and change them: the
// current load of a trip in standard carts, its limit and details, and the
// load factor of a cart type. A trip is keyed by its date ("yyyymmdd") and
// trip number (right-aligned in 3).
//
// Every routine takes the caller's open RIT table or none (then RIT is opened
// for the call); with the caller's table index 1 is selected for the call and
// the caller's index given back. Window thread only.

#include <QString>

class QObject;
class TDbfTb;

namespace trip_fields {
inline constexpr int kDate = 1; // "yyyymmdd"
inline constexpr int kNumber = 2;
inline constexpr int kDateText = 3; // "dd-mm-yy"
inline constexpr int kDeparture = 4; // "h:mm"
inline constexpr int kCarrier = 5; // relation number
inline constexpr int kTransportMeans = 6;
inline constexpr int kLimitCheck = 7; // "N": no limit
inline constexpr int kMaximum = 8; // standard carts
inline constexpr int kLoad = 10; // standard carts, 2 decimals
} // namespace trip_fields

// Field 10 of the trip as a number; 0 when the trip does not exist.
double TripLoad(TDbfTb *table, const QString &dateYmd, const QString &trip);
// Writes the load with 2 decimals right-aligned in field 10 (edit with
// retry, 2000 ms). True whenever RIT could be used, also when the trip does
// not exist (nothing is written then).
bool SetTripLoad(TDbfTb *table, const QString &dateYmd, const QString &trip, double load);
// The maximum number of carts (field 8) when field 7 is not "N", else 0 (no
// maximum).
double TripLimit(TDbfTb *table, const QString &dateYmd, const QString &trip);
// Fields 6, 5 and 4 of the trip; empty texts for a missing trip.
void TripDetails(TDbfTb *table, const QString &dateYmd, const QString &trip,
    QString &transportMeans, QString &carrier, QString &departure);

// The load factor of a cart type in standard carts: "001"/"STW" 1.9027,
// "003"/"EUc" 0.6515, "005"/"EUp" 1.303, every other type 1. Codes compare
// exactly in three characters.
double PackagingLoadFactor(const QString &cartType);
