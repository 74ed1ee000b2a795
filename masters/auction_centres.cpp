#include "masters/auction_centres.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/table_use_p.h"

#include <memory>

using masters_internal::KeyValueFor;
using masters_internal::PaddedField;
using masters_internal::TTableUse;

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

const TKeyFields kCentreKey { 2, 1, 2 };
const TKeyFields kAuctionKey { 1, 1 };
const TKeyFields kNonAuctionDayKey { 2, 1, 4 };

bool FindCentre(TDbfTb &t, const QString &auctionCode, const QString &location)
{
    const QString key[2] = { KeyValueFor(t, 1, auctionCode), KeyValueFor(t, 2, location) };
    return !key[0].isEmpty() && !key[1].isEmpty() && t.FindKeyFields(key, kCentreKey);
}

QString CentreField(TDbfTb *table, const QString &auctionCode, const QString &location, int field)
{
    TTableUse use(nullptr, table, TableIdLOCATIE);
    if (!use || !FindCentre(*use.Table(), auctionCode, location)) {
        return QString();
    }
    return PaddedField(*use.Table(), field);
}

bool CentreSwitchJ(TDbfTb *table, const QString &auctionCode, const QString &location, int field)
{
    return CentreField(table, auctionCode, location, field).trimmed() == QLatin1String("J");
}

// 1 Sunday to 7 Saturday.
int DayOfWeek(const QDate &date) { return date.dayOfWeek() % 7 + 1; }

QString ShortDate(const QDate &date) { return date.toString(QStringLiteral("dd-MM-yy")); }

struct FixedCentre {
    const char *auction;
    const char *location;
    const char *number;
    const char *place;
};
const FixedCentre kFixedCentres[] = {
    { "FH    ", "N", "02", "Naaldwijk" }, { "FH    ", "B", "04", "Bleiswijk" },
    { "FH    ", "R", "03", "Rijnsburg" }, { "FH    ", "E", "07", "Eelde" },
    { "FH    ", "Z", "05", "Venlo (ZON)" }, { "VBA   ", "A", "01", "Aalsmeer" },
    { "VBA   ", "V", "08", "Vleuten" }, { "VON   ", "O", "06", "Plantion Ede" },
    { "VRM   ", "M", "24", "Rhein Maas" },
};

} // namespace

QString GetAuctionCentreName(TDbfTb *table, const QString &auctionCode, const QString &location)
{
    return TrimRightSpaces(CentreField(table, auctionCode, location, 3));
}

QString GetAuctionCentreClockAddress(TDbfTb *table, const QString &auctionCode, const QString &location)
{
    return CentreField(table, auctionCode, location, 4);
}

QString GetAuctionCentreMailSubject(TDbfTb *table, const QString &auctionCode, const QString &location)
{
    return CentreField(table, auctionCode, location, 5);
}

QString GetAuctionCentreLayoutText(TDbfTb *table, const QString &auctionCode, const QString &location)
{
    return CentreField(table, auctionCode, location, 6);
}

QString GetAuctionLetterText(TDbfTb *table, const QString &auctionCode)
{
    TTableUse use(nullptr, table, TableIdLOCATIE);
    if (!use) {
        return QString();
    }
    TDbfTb &t = *use.Table();
    const QString auction = KeyValueFor(t, 1, auctionCode);
    const QString key[1] = { auction };
    if (auction.isEmpty()) {
        return QString();
    }
    t.FindKeyFields(key, kAuctionKey);
    return !t.Eof() && PaddedField(t, 1) == auction ? PaddedField(t, 7) : QString();
}

QString GetAuctionCentreBbAddress(TDbfTb *table, const QString &auctionCode, const QString &location)
{
    return CentreField(table, auctionCode, location, 8);
}

QString GetAuctionCentreClockServiceAddress(TDbfTb *table, const QString &auctionCode, const QString &location)
{
    return CentreField(table, auctionCode, location, 11);
}

bool IsAuctionCentreField12Set(TDbfTb *table, const QString &centreKey)
{
    TTableUse use(nullptr, table, TableIdLOCATIE);
    if (!use) {
        return false;
    }
    const int codeWidth = use->FieldSize(1);
    const QString auction = centreKey.left(codeWidth);
    const QString location = centreKey.mid(codeWidth, use->FieldSize(2));
    if (!FindCentre(*use.Table(), auction, location)) {
        return false;
    }
    return PaddedField(*use.Table(), 12).trimmed() != QLatin1String("N");
}

QString GetAuctionCentrePackagingAdminNumber(TDbfTb *table, const QString &auctionCode, const QString &location)
{
    return CentreField(table, auctionCode, location, 18);
}

bool IsAuctionCentreSwitch19(TDbfTb *table, const QString &auctionCode, const QString &location)
{
    return CentreSwitchJ(table, auctionCode, location, 19);
}

bool IsAuctionCentreSwitch20(TDbfTb *table, const QString &auctionCode, const QString &location)
{
    return CentreSwitchJ(table, auctionCode, location, 20);
}

QString GetAuctionCentreField24(TDbfTb *table, const QString &auctionCode, const QString &location)
{
    return CentreField(table, auctionCode, location, 24);
}

bool IsAuctionCentreSwitch25(TDbfTb *table, const QString &auctionCode, const QString &location)
{
    return CentreSwitchJ(table, auctionCode, location, 25);
}

QString GetAuctionCentreLinkCode(TDbfTb *table, const QString &auctionCode, const QString &location)
{
    return CentreField(table, auctionCode, location, 35);
}

bool GetAuctionCentreImageSettings(TDbfTb *table, const QString &auctionCode, const QString &location,
    TImageServiceSettings &settings)
{
    TTableUse use(nullptr, table, TableIdLOCATIE);
    if (!use || !FindCentre(*use.Table(), auctionCode, location)) {
        return false;
    }
    const TDbfTb &t = *use.Table();
    settings.ean = TrimRightSpaces(PaddedField(t, 13));
    settings.url = TrimRightSpaces(PaddedField(t, 14));
    settings.user = TrimRightSpaces(PaddedField(t, 15));
    settings.password = TrimRightSpaces(PaddedField(t, 16));
    settings.photoType = PaddedField(t, 23);
    settings.photoKind = PaddedField(t, 22);
    return true;
}

void GetAuctionCentreSalesMethodEan(TDbfTb *table, const QString &auctionCode, const QString &location,
    const bool (&switches)[8], QString &ean)
{
    for (int i = 0; i < 8; ++i) {
        if (switches[i]) {
            TTableUse use(nullptr, table, TableIdLOCATIE);
            if (use && FindCentre(*use.Table(), auctionCode, location)) {
                ean = PaddedField(*use.Table(), 26 + i);
            }
            return;
        }
    }
}

QString GetAuctionCentreNumber(const QString &auctionCode, const QString &location)
{
    for (const FixedCentre &c : kFixedCentres) {
        if (auctionCode == QLatin1String(c.auction) && location == QLatin1String(c.location)) {
            return S(c.number);
        }
    }
    return QString();
}

QString GetAuctionCentrePlaceName(const QString &centreKey)
{
    for (const FixedCentre &c : kFixedCentres) {
        if (centreKey == QLatin1String(c.auction) + QLatin1String(c.location)) {
            return S(c.place);
        }
    }
    return QString();
}

QString FindAuctionByLocation(QObject *owner, TDbfTb *table, const QString &location)
{
    TTableUse use(owner, table, TableIdLOCATIE);
    if (!use) {
        return QString();
    }
    TDbfTb &t = *use.Table();
    const QString loc = KeyValueFor(t, 2, location);
    if (loc.isEmpty()) {
        return QString();
    }
    t.SetIndexNr(2);
    const QString key[1] = { loc };
    t.FindKeyFields(key, TKeyFields { 1, 2 });
    return !t.Eof() && PaddedField(t, 2) == loc ? PaddedField(t, 1) : QString();
}

bool IsAuctionDay(TDbfTb *table, const QString &auctionCode, const QString &location, int dayOfWeek)
{
    if (dayOfWeek < 2 || dayOfWeek > 6) {
        return false;
    }
    TTableUse use(nullptr, table, TableIdLOCATIE);
    if (!use || !FindCentre(*use.Table(), auctionCode, location)) {
        // A centre that is not there has no days of its own: it auctions on
        // every working day, as a blank field would say.
        return true;
    }
    return PaddedField(*use.Table(), 34 + dayOfWeek).trimmed() != QLatin1String("N");
}

bool NotInNonAuctionDays(TDbfTb *nonAuctionDays, const QString &auctionCode, const QString &location,
    const QDate &date)
{
    if (!nonAuctionDays) {
        return true;
    }
    TDbfTb &t = *nonAuctionDays;
    const QString key[2] = { KeyValueFor(t, 1, auctionCode.leftJustified(6, QLatin1Char(' '), true) + location),
        date.toString(QStringLiteral("yyyyMMdd")) };
    if (key[0].isEmpty()) {
        return true;
    }
    TIndexScope index(t, 1);
    return !t.FindKeyFields(key, kNonAuctionDayKey);
}

QString NextAuctionDate(const QString &dateText, TDbfTb *table, const QString &auctionCode,
    const QString &location, const QString &dateKind)
{
    const QDate day = DateTimeToQDate(TextToDate(dateText));
    if (!day.isValid()) {
        return QString();
    }
    const int weekday = DayOfWeek(day);
    if (auctionCode.trimmed().isEmpty()) {
        const int ahead = weekday == 6 ? 3 : weekday == 7 ? 2 : 1;
        return ShortDate(day.addDays(ahead));
    }
    if (dateKind.trimmed() == QLatin1String("V")) {
        return ShortDate(day);
    }
    std::unique_ptr<TTableUse> nonAuctionDays;
    bool opened = false;
    for (int k = 1; k <= 7; ++k) {
        const QDate candidate = day.addDays(k);
        if (!IsAuctionDay(table, auctionCode, location, DayOfWeek(candidate))) {
            continue;
        }
        if (!opened) {
            // Opened once, at the first day that auctions; a data directory
            // without the table excludes no day.
            opened = true;
            nonAuctionDays = std::make_unique<TTableUse>(nullptr, nullptr, TableIdNIETVEIL);
        }
        if (NotInNonAuctionDays(nonAuctionDays->Table(), auctionCode, location, candidate)) {
            return ShortDate(candidate);
        }
    }
    return ShortDate(day);
}

void SetDefaultAuctionDays(QObject *owner)
{
    TTableUse use(owner, nullptr, TableIdLOCATIE);
    if (!use) {
        return;
    }
    TDbfTb &t = *use.Table();
    TIndexScope natural(t, 0);
    for (t.First(); !t.Eof(); t.Next()) {
        if (PaddedField(t, 1).trimmed().isEmpty()) {
            continue;
        }
        const bool eelde = PaddedField(t, 1) == QLatin1String("FH    ") && PaddedField(t, 2) == QLatin1String("E");
        t.EditWithRetry(3000);
        for (int field = 36; field <= 40; ++field) {
            t.SetFieldText(field, field == 38 && eelde ? S("N") : S("J"));
        }
        t.Post();
    }
}
