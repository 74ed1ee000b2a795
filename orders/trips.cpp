/*
 * Reads and writes trip records: the load, the maximum and the transport details, found by date
 * and trip number. The functions reach the table through TTableUse and position it with FindTrip,
 * and the reading ones give 0 or empty texts when that fails. PackagingLoadFactor stands apart
 * from the table and converts a number of carts into trip load.
 */
#include "orders/trips.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"

using table_use::TTableUse;

namespace {

const TKeyFields kTripKey { 2, trip_fields::kDate, trip_fields::kNumber };

// Positions the table on the trip; false when it does not exist.
bool FindTrip(TDbfTb &rit, const QString &dateYmd, const QString &trip)
{
    // Both parts are then brought to field width, the date padded on the right and the number on
    // the left: trip "12" in a field of four becomes two spaces and "12".
    if (IsBlank(dateYmd) || IsBlank(trip)) {
        return false;
    }
    const QString key[2]
        = { PadRight(dateYmd.trimmed(), std::uint16_t(rit.FieldSize(trip_fields::kDate)),
                QLatin1Char(' ')),
              PadLeft(trip.trimmed(), std::uint16_t(rit.FieldSize(trip_fields::kNumber)),
                  QLatin1Char(' ')) };
    return rit.FindKeyFields(key, kTripKey);
}

} // namespace

double TripLoad(TDbfTb *table, const QString &dateYmd, const QString &trip)
{
    TTableUse use(nullptr, table, TableIdRIT);
    if (!use || !FindTrip(*use.Table(), dateYmd, trip)) {
        return 0;
    }
    return TextToFloat(use->GetFieldPadded(trip_fields::kLoad));
}

// Overwrites the stored load, so the caller must hold the trip's lock from reading to writing. A
// trip that is not found writes nothing and still returns true.
bool SetTripLoad(TDbfTb *table, const QString &dateYmd, const QString &trip, double load)
{
    TTableUse use(nullptr, table, TableIdRIT);
    if (!use) {
        return false;
    }
    TDbfTb &rit = *use.Table();
    if (FindTrip(rit, dateYmd, trip)) {
        rit.EditWithRetry(2000);
        rit.SetFieldText(
            trip_fields::kLoad, FormatFixed(load, rit.FieldSize(trip_fields::kLoad), 2));
        rit.Post();
    }
    return true;
}

double TripLimit(TDbfTb *table, const QString &dateYmd, const QString &trip)
{
    TTableUse use(nullptr, table, TableIdRIT);
    if (!use || !FindTrip(*use.Table(), dateYmd, trip)) {
        return 0;
    }
    // "N" switches the maximum off even when one is filled in; callers read 0 as no limit.
    if (use->GetFieldPadded(trip_fields::kLimitCheck).trimmed() == QLatin1String("N")) {
        return 0;
    }
    return TextToFloat(use->GetFieldPadded(trip_fields::kMaximum));
}

void TripDetails(TDbfTb *table, const QString &dateYmd, const QString &trip,
    QString &transportMeans, QString &carrier, QString &departure)
{
    // Cleared first, so variables reused for several trips never keep the details of an earlier
    // one.
    transportMeans.clear();
    carrier.clear();
    departure.clear();
    TTableUse use(nullptr, table, TableIdRIT);
    if (!use || !FindTrip(*use.Table(), dateYmd, trip)) {
        return;
    }
    transportMeans = use->GetFieldPadded(trip_fields::kTransportMeans);
    carrier = use->GetFieldPadded(trip_fields::kCarrier);
    departure = use->GetFieldPadded(trip_fields::kDeparture);
}

// Accepts the code or its short text and looks at the first three characters; other types count as
// 1 per cart. Twenty carts of "003" load 13.03, as much as ten of "005".
double PackagingLoadFactor(const QString &cartType)
{
    const QString code = cartType.left(3);
    if (code == QLatin1String("001") || code == QLatin1String("STW")) {
        return 1.9027;
    }
    if (code == QLatin1String("003") || code == QLatin1String("EUc")) {
        return 0.6515;
    }
    if (code == QLatin1String("005") || code == QLatin1String("EUp")) {
        return 1.303;
    }
    return 1.0;
}
