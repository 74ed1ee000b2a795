/*
 * Loads and saves the day list of one centre around a shared list of date keys. Loading fills
 * loadedKeys with the days it handed out; saving writes the rows, blanks the loaded keys that no
 * row holds, and leaves the new set for the next save. The same list must therefore go from load
 * to save, since it alone decides which records can be blanked.
 */
#include "masters/non_auction_days.h"

#include "core/general/date_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/table_use_p.h"

using masters_internal::PaddedField;
using masters_internal::TTableUse;

namespace {

const TKeyFields kDayKey { 2, 1, 4 };

// "VBA" with location "N" gives "VBA   N": six characters of auction, then the first of the
// location.
QString CentreKey(const QString &auctionCode, const QString &location)
{
    return auctionCode.leftJustified(6, QLatin1Char(' '), true) + location.left(1);
}

int DateWidth()
{
    TTableUse use(nullptr, nullptr, TableIdNIETVEIL);
    // Without the table the width falls back to eight characters, enough for "dd-mm-yy".
    return use ? use->FieldSize(2) : 8;
}

} // namespace

bool NormaliseNonAuctionDate(const QString &typed, QString &date)
{
    date.clear();
    if (typed.trimmed().isEmpty()) {
        return true;
    }
    const TDateTime value = TextToDate(typed);
    if (IsNoDate(value)) {
        return false;
    }
    date = DateToText(DateWidth(), value);
    return true;
}

std::vector<TNonAuctionDay> LoadNonAuctionDays(QObject *owner, const QString &auctionCode,
    const QString &location, QStringList &loadedKeys)
{
    std::vector<TNonAuctionDay> rows;
    loadedKeys.clear();
    TTableUse use(owner, nullptr, TableIdNIETVEIL);
    if (!use) {
        return rows;
    }
    TDbfTb &t = *use.Table();
    const QString centre = CentreKey(auctionCode, location);
    // As "yyyymmdd" text the dates compare in calendar order, so the search can start at this key.
    const QString from = ProgramToday().addDays(-365).toString(QStringLiteral("yyyyMMdd"));
    const QString key[2] = { centre, from };
    t.FindKeyFields(key, kDayKey);
    for (; !t.Eof() && PaddedField(t, 1) == centre; t.Next()) {
        if (PaddedField(t, 4) < from) {
            continue;
        }
        rows.push_back({ PaddedField(t, 2), PaddedField(t, 3) });
        loadedKeys.append(PaddedField(t, 4));
    }
    return rows;
}

bool SaveNonAuctionDays(QObject *owner, const QString &auctionCode, const QString &location,
    const std::vector<TNonAuctionDay> &rows, QStringList &loadedKeys)
{
    TTableUse use(owner, nullptr, TableIdNIETVEIL);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    const QString centre = CentreKey(auctionCode, location);
    QStringList saved;
    for (const TNonAuctionDay &row : rows) {
        if (row.date.trimmed().isEmpty()) {
            continue;
        }
        const QString ymd = DateTextToYmd(row.date);
        if (IsNoDate(TextToDate(row.date))) {
            continue;
        }
        // Two rows with one date share a key, so the later text replaces the earlier.
        TStrList record;
        record.Put(1, centre);
        record.Put(2, row.date);
        record.Put(3, row.text);
        record.Put(4, ymd);
        t.SaveListByKey(record, 4, kDayKey);
        saved.append(ymd);
    }
    // A day moved from 1 to 2 March was saved above under its new key; the record of the old key
    // is blanked here.
    for (const QString &loaded : loadedKeys) {
        if (saved.contains(loaded)) {
            continue;
        }
        const QString key[2] = { centre, loaded };
        if (t.FindKeyFields(key, kDayKey) && PaddedField(t, 1) == centre && PaddedField(t, 4) == loaded) {
            t.BlankRecord();
        }
    }
    loadedKeys = saved;
    return true;
}
