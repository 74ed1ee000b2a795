/*
 * Numbers new trips, translates weekday codes and turns the standard trips of each weekday into
 * dated trips of one week. Both kinds share one table, told apart by the flag field and by date
 * keys of equal length, so one search on date and number serves both. CreateStandardTrips finds
 * the Monday, then for each day reads the standard trips and writes those that TripExists does not
 * find. Searches compare space-padded text, so a key is brought to the field width first.
 */
#include "logistics/trip_records.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "orders/trips.h"

#include <vector>

using table_use::TTableUse;

namespace {

namespace t = trip_fields;
namespace rf = trip_record_fields;

const TKeyFields kTripKey { 2, t::kDate, t::kNumber };
const char *const kWeekdayCodes[7] = { "MA", "DI", "WO", "DO", "VR", "ZA", "ZO" };

// Gives the date the full field width, the form GetFieldPadded returns, since callers compare the
// two texts with ==.
QString DateKeyText(const TDbfTb &rit, const QString &dateKey)
{
    return PadRight(dateKey.trimmed(), std::uint16_t(rit.FieldSize(t::kDate)), QLatin1Char(' '));
}

// Number 7 in a field of three positions is searched as "  7". Both fields are compared again
// after the search, so landing on a neighbouring key does not count as a hit. Moves the table's
// cursor.
bool TripExists(TDbfTb &rit, const QString &dateKey, const QString &number)
{
    const QString key[2] = { DateKeyText(rit, dateKey),
        PadLeft(number.trimmed(), std::uint16_t(rit.FieldSize(t::kNumber)), QLatin1Char(' ')) };
    return rit.FindKeyFields(key, kTripKey) && rit.GetFieldPadded(t::kDate) == key[0]
        && rit.GetFieldPadded(t::kNumber) == key[1];
}

} // namespace

QString TripWeekdayCode(int dayOfWeek)
{
    if (dayOfWeek < 1 || dayOfWeek > 7) {
        return QString();
    }
    return QString::fromLatin1(kWeekdayCodes[dayOfWeek - 1]);
}

int TripWeekdayOfCode(const QString &code)
{
    const QString trimmed = code.trimmed().toUpper();
    for (int day = 1; day <= 7; ++day) {
        if (trimmed == QLatin1String(kWeekdayCodes[day - 1])) {
            return day;
        }
    }
    return 0;
}

QString StandardTripDateKey(int dayOfWeek)
{
    // Weekday 3 gives "00000003", as long as a real date key. The range is not checked here.
    return QStringLiteral("0000000") + QString::number(dayOfWeek);
}

QString TripLockItem(const QString &dateKey, const QString &number)
{
    // Joined as given, without trimming or padding: two callers get the same item only when both
    // pass the stored form.
    return QStringLiteral("RIT:") + dateKey + number;
}

QString NextTripNumber(TDbfTb *table, const QString &dateKey)
{
    TTableUse use(nullptr, table, TableIdRIT);
    const int width = use ? use->FieldSize(t::kNumber) : 3;
    int next = 1;
    if (use && !IsBlank(dateKey)) {
        TDbfTb &rit = *use.Table();
        const QString date = DateKeyText(rit, dateKey);
        // The last trip of the date: just before the first key past it.
        const QString key[2] = { date, RepeatChar(QLatin1Char('Z'), width) };
        // Z sorts after digits and spaces, so the search runs past the numbers of the date. With "
        // 1", "  2" and " 10" it stops on a later date, Prior goes back to " 10" and the result is
        // " 11".
        rit.FindKeyFields(key, kTripKey);
        if (rit.Eof()) {
            rit.Last();
        } else if (rit.GetFieldPadded(t::kDate) != date) {
            rit.Prior();
        }
        // The record reached can belong to an earlier date, or be absent in an empty table; next
        // then stays 1.
        if (!(rit.Bof() && rit.Eof()) && rit.GetFieldPadded(t::kDate) == date) {
            next = int(RoundToInteger(TextToFloat(rit.GetFieldPadded(t::kNumber)))) + 1;
        }
    }
    return PadLeft(QString::number(next), std::uint16_t(width), QLatin1Char(' '));
}

QDate MondayOfWeekInCurrentYear(int week)
{
    int year = 0;
    ProgramToday().weekNumber(&year);
    if (week < 1 || week > 53 || year <= 0) {
        return QDate();
    }
    // Week 1 holds 4 January.
    const QDate fourth(year, 1, 4);
    // Steps back to the Monday of week 1. In 2026, 4 January is a Sunday: 6 days back gives 29
    // December 2025, and week 2 starts 7 days later.
    const QDate monday = fourth.addDays(1 - fourth.dayOfWeek()).addDays(qint64(week - 1) * 7);
    int mondayYear = 0;
    // Week 53 of a year with 52 weeks lands in week 1 of the next year, which this comparison
    // catches.
    if (monday.weekNumber(&mondayYear) != week || mondayYear != year) {
        return QDate();
    }
    return monday;
}

TStandardTripsResult CreateStandardTrips(TDbfTb *table, int week, const std::array<QString, 7> &daySwitches,
    const std::function<bool(int done, int total)> &step)
{
    TStandardTripsResult result;
    const QDate monday = MondayOfWeekInCurrentYear(week);
    if (!monday.isValid()) {
        result.error = QStringLiteral("Week ") + QString::number(week) + QStringLiteral(" bestaat niet.");
        return result;
    }
    TTableUse use(nullptr, table, TableIdRIT);
    if (!use) {
        result.error = QStringLiteral("Het bestand met ritten kan niet worden geopend.");
        return result;
    }
    TDbfTb &rit = *use.Table();
    const int fieldCount = rit.FieldCount();
    const int total = int(rit.Engine().RecordCount());
    int done = 0;
    try {
        for (int day = 1; day <= 7; ++day) {
            const QDate date = monday.addDays(day - 1);
            // Only "N", spaces aside, switches a day off; a blank switch leaves it on.
            if (daySwitches[std::size_t(day - 1)].trimmed() == QLatin1String("N")) {
                continue;
            }
            // The standard trips of the weekday first, then the writing: a
            // new trip never moves the cursor of the walk.
            std::vector<TStrList> templates;
            {
                // The index scope ends with this block, before TripExists searches by date and
                // number.
                TIndexScope index(rit, 3);
                const QString dayKey = DateKeyText(rit, StandardTripDateKey(day));
                const QString key[2] = { QStringLiteral("J"), dayKey };
                rit.FindKeyFields(key, TKeyFields { 2, rf::kStandardFlag, t::kDate });
                while (!rit.Eof() && rit.GetFieldPadded(rf::kStandardFlag) == QLatin1String("J")
                    && rit.GetFieldPadded(t::kDate) == dayKey) {
                    TStrList values;
                    rit.ReadRecordToList(values, fieldCount);
                    templates.push_back(values);
                    rit.Next();
                    ++done;
                    if (step && !step(done, total)) {
                        // A stop comes while a day is still being read, so nothing of that day is
                        // written. Trips of earlier days stay, and error remains empty.
                        return result;
                    }
                }
            }
            const QString dateKey = date.toString(QStringLiteral("yyyyMMdd"));
            for (TStrList &values : templates) {
                if (TripExists(rit, dateKey, values.Get(t::kNumber))) {
                    ++result.skipped;
                    continue;
                }
                values.Put(t::kDate, dateKey);
                values.Put(t::kDateText, DateToText(rit.FieldSize(t::kDateText), QDateToDateTime(date)));
                values.Put(rf::kStandardFlag, QStringLiteral("N"));
                rit.WriteListToFreeRecord(values, fieldCount, kTripKey);
                ++result.written;
            }
        }
    } catch (const std::exception &error) {
        result.error = QString::fromUtf8(error.what());
        return result;
    }
    result.completed = true;
    return result;
}
