/*
 * Reads and maintains the auction-centre table LOCATIE, whose records are found by auction code
 * and location and whose values are addressed by field number. Most readers go through CentreField
 * and the single-field writers through SetCentreField, which share the lookup in FindCentre. The
 * auction-day functions combine the weekday switches in the centre's record with the excluded
 * dates in NIETVEIL. The conversion steps walk the table in record order to add, fill, blank or
 * pack records, taking addresses from AuctionCentreInstallation. Texts read from a record keep
 * their padding unless a function trims them, so comparisons depend on the field width.
 */
#include "masters/auction_centres.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/message_logger.h"
#include "core/settings_file.h"
#include "masters/company.h"
#include "masters/installation_addresses.h"
#include "masters/table_use_p.h"

#include <exception>
#include <optional>
#include <memory>

using namespace Qt::StringLiterals;

using masters_internal::KeyValueFor;
using masters_internal::PaddedField;
using masters_internal::TTableUse;

namespace {

// The first number counts the key fields and the rest are their field numbers: { 2, 1, 4 } seeks
// on fields 1 and 4. The key array passed along must have that many entries in the same order.
const TKeyFields kCentreKey { 2, 1, 2 };
const TKeyFields kAuctionKey { 1, 1 };
const TKeyFields kNonAuctionDayKey { 2, 1, 4 };

// Leaves the table on the record found, which the callers then read or edit. A key part that
// KeyValueFor returns empty counts as not found, without a seek.
bool FindCentre(TDbfTb &t, const QString &auctionCode, const QString &location)
{
    const QString key[2] = { KeyValueFor(t, 1, auctionCode), KeyValueFor(t, 2, location) };
    return !key[0].isEmpty() && !key[1].isEmpty() && t.FindKeyFields(key, kCentreKey);
}

// An empty result covers both a table that could not be used and a centre that was not found;
// callers cannot tell these apart.
QString CentreField(TDbfTb *table, const QString &auctionCode, const QString &location, int field)
{
    TTableUse use(nullptr, table, TableIdLOCATIE);
    if (!use || !FindCentre(*use.Table(), auctionCode, location)) {
        return QString();
    }
    return PaddedField(*use.Table(), field);
}

// Only J switches on: a blank field, another letter or an absent centre gives false.
bool CentreSwitchJ(TDbfTb *table, const QString &auctionCode, const QString &location, int field)
{
    return CentreField(table, auctionCode, location, field).trimmed() == QLatin1String("J");
}

// 1 Sunday to 7 Saturday.
int DayOfWeek(const QDate &date) { return date.dayOfWeek() % 7 + 1; }

QString ShortDate(const QDate &date) { return date.toString(QStringLiteral("dd-MM-yy")); }

// The auction codes are written out to six characters and compared as they stand, so "FH" without
// its blanks matches no entry.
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

// The text belongs to the auction, not to one location, so the seek uses the auction code alone
// and field 7 comes from the record it lands on.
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
    // The result of the seek is not used; the record it stopped at is compared instead, so landing
    // past the end or on another auction gives an empty text.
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

// Unlike the J switches, this one is on unless the field says N, so a blank field gives true. An
// absent centre gives false.
bool IsAuctionCentreField12Set(TDbfTb *table, const QString &centreKey)
{
    TTableUse use(nullptr, table, TableIdLOCATIE);
    if (!use) {
        return false;
    }
    const int codeWidth = use->FieldSize(1);
    // The key is cut at the width of field 1: with a width of 6, "FH    N" splits into "FH    "
    // and "N". The code must therefore arrive padded.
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

// On false the settings are left as the caller passed them. The photo type and kind keep their
// padding, while the four service values lose their trailing blanks.
bool GetAuctionCentreImageSettings(TDbfTb *table, const QString &auctionCode, const QString &location,
    TAuctionCentreImageSettings &settings)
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

// The first switch that is set picks the field: switches[3] reads field 29. ean keeps its old
// value when no switch is set or the centre is not found, so the caller should give it a starting
// value.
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
            return QString::fromUtf8(c.number);
        }
    }
    return QString();
}

// The key is code and location joined without a separator: "VBA   A" gives "Aalsmeer".
QString GetAuctionCentrePlaceName(const QString &centreKey)
{
    for (const FixedCentre &c : kFixedCentres) {
        if (centreKey == QLatin1String(c.auction) + QLatin1String(c.location)) {
            return QString::fromUtf8(c.place);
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
    // Index 2 has to be active before the seek, because the key holds the location only. If
    // several auctions use the location, the record the seek lands on decides.
    t.SetIndexNr(2);
    const QString key[1] = { loc };
    t.FindKeyFields(key, TKeyFields { 1, 2 });
    return !t.Eof() && PaddedField(t, 2) == loc ? PaddedField(t, 1) : QString();
}

// Days count from 1 for Sunday, so 2 to 6 are Monday to Friday; weekends are refused before the
// table is looked at.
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
    // Monday (2) reads field 36 and Friday (6) field 40. Only N closes a day.
    return PaddedField(*use.Table(), 34 + dayOfWeek).trimmed() != QLatin1String("N");
}

// True means that the date is not excluded. Without a table, or with a key that cannot be formed,
// no date is excluded.
bool NotInNonAuctionDays(TDbfTb *nonAuctionDays, const QString &auctionCode, const QString &location,
    const QDate &date)
{
    if (!nonAuctionDays) {
        return true;
    }
    TDbfTb &t = *nonAuctionDays;
    // The first key field holds code and location together, so the code is padded or cut to six
    // characters before the location is added: "FH" and "N" become "FH    N". The date is sought
    // as yyyyMMdd text.
    const QString key[2] = { KeyValueFor(t, 1, auctionCode.leftJustified(6, QLatin1Char(' '), true) + location),
        date.toString(QStringLiteral("yyyyMMdd")) };
    if (key[0].isEmpty()) {
        return true;
    }
    TIndexScope index(t, 1);
    return !t.FindKeyFields(key, kNonAuctionDayKey);
}

// An unreadable date gives an empty text. A blank auction code is settled by weekday alone, and
// date kind V returns the given day itself; only the remaining case consults the tables.
QString NextAuctionDate(const QString &dateText, TDbfTb *table, const QString &auctionCode,
    const QString &location, const QString &dateKind)
{
    const QDate day = DateTimeToQDate(TextToDate(dateText));
    if (!day.isValid()) {
        return QString();
    }
    const int weekday = DayOfWeek(day);
    if (auctionCode.trimmed().isEmpty()) {
        // Without an auction the next working day is taken: Friday (6) plus 3 and Saturday (7)
        // plus 2 both give Monday, and any other day moves on by one.
        const int ahead = weekday == 6 ? 3 : weekday == 7 ? 2 : 1;
        return ShortDate(day.addDays(ahead));
    }
    if (dateKind.trimmed() == QLatin1String("V")) {
        return ShortDate(day);
    }
    std::unique_ptr<TTableUse> nonAuctionDays;
    bool opened = false;
    // The search starts at the day after the given one and covers one week. From a Friday, k = 1
    // and 2 fall in the weekend and k = 3 is the first day that can pass.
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
    // No day in the week qualified, so the given date comes back unchanged; callers cannot take
    // the result to be later than the input.
    return ShortDate(day);
}

// Overwrites the day switches of every record that has an auction code, including values set by
// hand. Records with a blank code are skipped, so free records stay blank.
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
        // For Eelde field 38, which is Wednesday (34 + 4), becomes N; the other four days become J
        // as for the other centres.
        const bool eelde = PaddedField(t, 1) == QLatin1String("FH    ") && PaddedField(t, 2) == QLatin1String("E");
        t.EditWithRetry(3000);
        for (int field = 36; field <= 40; ++field) {
            t.SetFieldText(field, field == 38 && eelde ? u"N"_s : u"J"_s);
        }
        t.Post();
    }
}

// ---- single readers and writers ----

QString GetAuctionCentreImageServiceEan(TDbfTb *table, const QString &auctionCode, const QString &location)
{
    return CentreField(table, auctionCode, location, 13);
}

QString GetAuctionCentreImageServiceUrl(TDbfTb *table, const QString &auctionCode, const QString &location)
{
    return CentreField(table, auctionCode, location, 14);
}

QString GetAuctionCentreImageServiceUser(TDbfTb *table, const QString &auctionCode, const QString &location)
{
    return CentreField(table, auctionCode, location, 15);
}

QString GetAuctionCentreImageServicePassword(TDbfTb *table, const QString &auctionCode,
    const QString &location)
{
    return CentreField(table, auctionCode, location, 16);
}

namespace {

// Returns false without writing when the table cannot be used or the centre is not found; it does
// not add a record. The lookup must come first, since the edit applies to the record it leaves
// current.
bool SetCentreField(QObject *owner, const QString &auctionCode, const QString &location, int field,
    const QString &value)
{
    TTableUse use(owner, nullptr, TableIdLOCATIE);
    if (!use || !FindCentre(*use.Table(), auctionCode, location)) {
        return false;
    }
    TDbfTb &t = *use.Table();
    t.EditWithRetry(3000);
    t.SetFieldText(field, value);
    t.Post();
    return true;
}

} // namespace

bool SetImageServiceEan(const QString &auctionCode, const QString &location, const QString &value)
{
    return SetCentreField(nullptr, auctionCode, location, 13, value);
}

bool SetImageServiceUrl(const QString &auctionCode, const QString &location, const QString &value)
{
    return SetCentreField(nullptr, auctionCode, location, 14, value);
}

bool SetImageServiceUser(const QString &auctionCode, const QString &location, const QString &value)
{
    return SetCentreField(nullptr, auctionCode, location, 15, value);
}

bool SetImageServicePassword(const QString &auctionCode, const QString &location, const QString &value)
{
    return SetCentreField(nullptr, auctionCode, location, 16, value);
}

// Counterpart of GetAuctionCentreSalesMethodEan with the same mapping, switch i to field 26 + i.
// One call writes at most one field, and an absent centre is passed over without a report.
void SetAuctionCentreSalesMethodEans(QObject *owner, const QString &auctionCode, const QString &location,
    const bool (&switches)[8], const QString &value)
{
    for (int i = 0; i < 8; ++i) {
        if (switches[i]) {
            SetCentreField(owner, auctionCode, location, 26 + i, value);
            return;
        }
    }
}

// Needs an open table from the caller; null gives false. The outputs change only on a match, and
// the table then stays on the matching record.
bool FindAuctionCentreByLinkCode(TDbfTb *table, const QString &linkCode, QString &auctionCode,
    QString &location)
{
    if (!table) {
        return false;
    }
    TDbfTb &t = *table;
    for (t.First(); !t.Eof(); t.Next()) {
        // The stored value keeps its padding here, so linkCode must be given at the full width of
        // field 35.
        if (PaddedField(t, 35) == linkCode) {
            auctionCode = PaddedField(t, 1);
            location = PaddedField(t, 2);
            return true;
        }
    }
    return false;
}

// Blanks the matching records but leaves them in the file; PackAuctionCentreTable takes them out.
// An empty location is a prefix of every location and so blanks all centres of the auction.
void DeleteAuctionCentre(QObject *owner, TDbfTb *table, const QString &auctionCode, const QString &location)
{
    TTableUse use(owner, table, TableIdLOCATIE);
    if (!use) {
        return;
    }
    TDbfTb &t = *use.Table();
    const int width = t.FieldSize(1);
    // A code longer than the field cannot be stored in it, so nothing could match.
    if (TrimRightSpaces(auctionCode).size() > width) {
        return;
    }
    const QString code = TrimRightSpaces(auctionCode).leftJustified(width, QLatin1Char(' '));
    // The location given is a prefix: blanks at its end are not part of it.
    const QString prefix = TrimRightSpaces(location);
    // Record order: a blanked record keeps its place, so the walk sees every
    // record once (an auction code may also be blank, as in old data).
    TIndexScope natural(t, 0);
    for (t.First(); !t.Eof(); t.Next()) {
        const QString stored = PaddedField(t, 2);
        // The code must match in full and the location only at its start. The last condition
        // leaves out records whose two keys are blank already, which a blank code with an empty
        // location would otherwise match.
        if (PaddedField(t, 1) == code && stored.startsWith(prefix)
            && !(code.trimmed().isEmpty() && stored.trimmed().isEmpty())) {
            t.BlankRecord();
        }
    }
}

// Returns true only when the table was opened exclusively and packed. removed may be null;
// otherwise it starts at zero and counts the records marked for deletion.
bool PackAuctionCentreTable(QObject *owner, TDbfTb *table, int *removed)
{
    if (removed != nullptr) {
        *removed = 0;
    }
    QString folder;
    QString file;
    {
        // This use serves only to learn the folder and file name. Its block ends before the
        // exclusive open below, so that it does not itself keep the table in use.
        TTableUse use(owner, table, TableIdLOCATIE);
        if (!use) {
            return false;
        }
        folder = use->DatabaseName();
        file = use->TableName();
    }
    // The marking is done on the table held for itself, so a table that
    // cannot be packed keeps its blank records as reusable free records.
    bool packed = false;
    TDbfTb pack;
    pack.SetDatabaseName(folder);
    pack.SetTableName(file);
    pack.SetExclusive(true);
    try {
        if (pack.TryOpen()) {
            TIndexScope natural(pack, 0);
            for (pack.First(); !pack.Eof(); pack.Next()) {
                // Both key fields must be blank: old data can have a blank auction code with a
                // location, and those records are kept.
                if (PaddedField(pack, 1).trimmed().isEmpty() && PaddedField(pack, 2).trimmed().isEmpty()) {
                    // Delete only marks the record; Pack, after the walk, rewrites the table
                    // without the marked ones.
                    pack.Engine().Delete();
                    if (removed != nullptr) {
                        ++*removed;
                    }
                }
            }
            pack.Engine().Pack();
            packed = true;
        }
    } catch (const std::exception &) {
        packed = false;
    }
    // A failed open and an exception both end here, so either way one message is logged and the
    // caller gets false.
    if (!packed && TheMessageLogger) {
        TheMessageLogger->AddMessage(u"Fout opgetreden bij het packen van de locatietabel"_s, {}, true, 5);
    }
    return packed;
}

// ---- conversion steps ----

namespace {

// The override of the settings file's values (tests, a caller that knows
// better); none: the settings file is read at every use.
std::optional<TAuctionCentreInstallation> &InstallationOverride()
{
    static std::optional<TAuctionCentreInstallation> installation;
    return installation;
}

struct TCentreKey {
    const char *auction;
    const char *location;
};
// The order of the mailbox addresses of the installation.
const TCentreKey kEdiAddressCentres[7] = { { "FH    ", "N" }, { "FH    ", "B" }, { "FH    ", "R" },
    { "FH    ", "E" }, { "VBA   ", "A" }, { "VRM   ", "M" }, { "VON   ", "O" } };

// Compares the auction code without its blanks but the location exactly, so the location must be
// given at field width. It walks the records instead of seeking and leaves the table's position
// changed.
bool AuctionCentreExists(TDbfTb &t, const QString &auctionCode, const QString &location)
{
    TIndexScope natural(t, 0);
    for (t.First(); !t.Eof(); t.Next()) {
        if (PaddedField(t, 1).trimmed() == auctionCode.trimmed() && PaddedField(t, 2) == location) {
            return true;
        }
    }
    return false;
}

// Fields 1, 2, 3, 4, 5, 8, 11, 12, 13, 14, 21 and 35 from the values, every
// other field empty.
void AppendAuctionCentreRecord(TDbfTb &t, const std::map<int, QString> &values)
{
    TStrList record;
    for (const auto &[field, text] : values) {
        record.Put(field, text);
    }
    // A blanked record can be taken again here, so adding a centre need not lengthen the table.
    t.WriteListToFreeRecord(record, t.FieldCount(), kCentreKey);
}

// Pads on the left and cuts a longer text to its first width characters: "7" at width 3 becomes "
// 7", "1234" becomes "123".
QString RightAligned(const QString &text, int width)
{
    return text.rightJustified(width, QLatin1Char(' '), true);
}

} // namespace

TAuctionCentreInstallation DefaultAuctionCentreInstallation()
{
    // The mailbox addresses and service addresses differ per installation;
    // these are placeholders that a grower's installation replaces in the
    // settings (the window "Installatie-adressen").
    TAuctionCentreInstallation d;
    // The position ties an address to its centre in kEdiAddressCentres; changing the order of one
    // list without the other would give centres each other's mailbox.
    const char *addresses[7] = { "edi.naaldwijk@veiling.example", "edi.bleiswijk@veiling.example",
        "edi.rijnsburg@veiling.example", "edi.eelde@veiling.example", "edi.aalsmeer@veiling.example",
        "edi@rheinmaas.example", "edi@plantion.example" };
    for (int i = 0; i < 7; ++i) {
        d.ediAddresses[i] = QString::fromUtf8(addresses[i]);
    }
    // Index 5 is the VRM M entry, so AddRheinMaasAuctionCentre and SetAuctionCentreEdiAddresses
    // start from the same address.
    d.rheinMaasEdiAddress = d.ediAddresses[5];
    d.plantconnectImageServiceUrl = u"https://beeldveilen.plantconnect.example/service"_s;
    d.floraHollandImageServiceUrl = u"https://commercielaanvoerder.veiling.example/service"_s;
    d.plantionImageServiceUrl = u"https://upload.plantion.example/images"_s;
    d.plantionImageServiceUser = u"WQK00000"_s;
    d.plantionImageServicePassword = u"Tok@swe3"_s;
    return d;
}

// The reference points either at the override or at one shared object that the next call fills
// again. Copy a value that must outlive another call, or a change or clearing of the override.
const TAuctionCentreInstallation &AuctionCentreInstallation()
{
    if (const auto &set = InstallationOverride()) {
        return *set;
    }
    static TAuctionCentreInstallation read;
    read = ReadAuctionCentreInstallation(SettingsFilePath());
    return read;
}

void SetAuctionCentreInstallation(const TAuctionCentreInstallation &installation)
{
    InstallationOverride() = installation;
}

void ClearAuctionCentreInstallation() { InstallationOverride().reset(); }

// Can be run again: a PLC P record that exists is left untouched and counts as success. False
// means only that the table could not be used.
bool EnsurePlantconnectAuctionCentre(QObject *owner)
{
    TTableUse use(owner, nullptr, TableIdLOCATIE);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    if (AuctionCentreExists(t, u"PLC   "_s, u"P"_s)) {
        return true;
    }
    const TAuctionCentreInstallation &settings = AuctionCentreInstallation();
    // Field 12 as N makes IsAuctionCentreField12Set false for this centre. Field 35 is the link
    // code that FindAuctionCentreByLinkCode compares, here at most six characters of the current
    // company's label relation.
    AppendAuctionCentreRecord(t,
        { { 1, u"PLC   "_s }, { 2, u"P"_s }, { 3, u"Plantconnect"_s }, { 12, u"N"_s },
            { 13, settings.plantconnectImageServiceEan }, { 14, settings.plantconnectImageServiceUrl },
            { 21, u"N"_s }, { 35, GetCompanyLabelRelation(nullptr, CurrentCompanyNumber).left(6) } });
    return true;
}

// Works in four stages: field 21 on the centres in use, the new centre, a printer for it, and that
// printer's code in the defaults. All three tables must be open before anything is written, so a
// table that cannot be opened leaves the others unchanged.
bool AddRheinMaasAuctionCentre(QObject *owner)
{
    TDbList list;
    if (!OpenDbfTbls(owner, { TableIdLOCATIE, TableIdDRKGEG, TableIdDEFDRUK }, true, list)
        || !list.GetTable(TableIdLOCATIE) || !list.GetTable(TableIdDRKGEG) || !list.GetTable(TableIdDEFDRUK)) {
        return false;
    }
    TDbfTb &t = *list.GetTable(TableIdLOCATIE);
    {
        TIndexScope natural(t, 0);
        for (t.First(); !t.Eof(); t.Next()) {
            // A record counts as used when either key field is filled; writing J into a free
            // record would leave it no longer blank.
            if (!PaddedField(t, 1).trimmed().isEmpty() || !PaddedField(t, 2).trimmed().isEmpty()) {
                t.EditWithRetry(3000);
                t.SetFieldText(21, u"J"_s);
                t.Post();
            }
        }
    }
    // Checked after the pass over field 21, which therefore repeats on every run. When the centre
    // exists, printers and defaults are not looked at.
    if (AuctionCentreExists(t, u"VRM   "_s, u"M"_s)) {
        return true;
    }
    const QString address = AuctionCentreInstallation().rheinMaasEdiAddress;
    // The mail subject is the message type and our own EDI identification,
    // as in every EDIFACT mail subject we send.
    const QString subject = u"FLOWAV;"_s + (SupplierEdiId.trimmed().isEmpty() ? u"WQK"_s : SupplierEdiId.trimmed());
    // The same mailbox serves as clock address (4), BB address (8) and clock service address (11).
    AppendAuctionCentreRecord(t,
        { { 1, u"VRM   "_s }, { 2, u"M"_s }, { 3, u"Rhein Maas"_s }, { 4, address }, { 5, subject },
            { 8, address }, { 11, address }, { 12, u"J"_s }, { 21, u"J"_s } });

    TDbfTb &printers = *list.GetTable(TableIdDRKGEG);
    TIndexScope byCode(printers, 1);
    QString lastCode;
    QString lastName;
    // The printer table is small: the last used code in code order.
    for (printers.First(); !printers.Eof(); printers.Next()) {
        if (!PaddedField(printers, 1).trimmed().isEmpty()) {
            lastCode = PaddedField(printers, 1);
            lastName = TrimRightSpaces(PaddedField(printers, 2));
        }
    }
    // Only the printer with the last code is compared. If that is the Rhein Maas printer, no
    // second one is added and the defaults stay as they are.
    if (lastName == u"Rhein Maas A4"_s) {
        return true;
    }
    const int codeWidth = printers.FieldSize(1);
    // One above the last code: "12" gives 13, and an empty table gives 1, since toInt of an empty
    // text is 0. Right alignment keeps text order equal to number order, with " 9" before "10",
    // which the search for the last code relies on.
    const QString newCode = RightAligned(QString::number(lastCode.trimmed().toInt() + 1), codeWidth);
    TStrList printer;
    printer.Put(1, newCode);
    printer.Put(2, u"Rhein Maas A4"_s);
    printer.Put(5, u"Verdana,10,Normaal"_s);
    printer.Put(6, u"Verdana,10,Normaal"_s);
    printer.Put(7, u"Arial,10,Normaal"_s);
    printer.Put(8, u"Arial Narrow,24,Normaal"_s);
    printer.Put(9, u"Arial Narrow,48,Normaal"_s);
    printers.WriteListToFreeRecord(printer, printers.FieldCount(), TKeyFields { 1, 1 });

    TDbfTb &defaults = *list.GetTable(TableIdDEFDRUK);
    TIndexScope natural(defaults, 0);
    for (defaults.First(); !defaults.Eof(); defaults.Next()) {
        bool used = false;
        // Free records are passed over: a record is used as soon as one of its fields holds text,
        // and the inner loop stops there.
        for (int field = 1; field <= defaults.FieldCount() && !used; ++field) {
            used = !PaddedField(defaults, field).trimmed().isEmpty();
        }
        if (!used) {
            continue;
        }
        // A printer table of an older layout has no columns 27 and 28.
        if (defaults.FieldCount() >= 28) {
            defaults.EditWithRetry(3000);
            // The code is trimmed and aligned again because these columns may differ in width from
            // the printer table's code field.
            defaults.SetFieldText(27, RightAligned(newCode.trimmed(), defaults.FieldSize(27)));
            defaults.SetFieldText(28, RightAligned(newCode.trimmed(), defaults.FieldSize(28)));
            defaults.Post();
        }
        // Only the first used record receives the codes; the walk ends here even when the columns
        // are absent.
        break;
    }
    return true;
}

// Sets the mailbox fields of the centres listed in kEdiAddressCentres; other records keep theirs.
// Existing addresses are overwritten, so running it again applies the current settings.
bool SetAuctionCentreEdiAddresses(QObject *owner)
{
    TTableUse use(owner, nullptr, TableIdLOCATIE);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    const TAuctionCentreInstallation &settings = AuctionCentreInstallation();
    TIndexScope natural(t, 0);
    for (t.First(); !t.Eof(); t.Next()) {
        const QString auction = PaddedField(t, 1);
        const QString location = PaddedField(t, 2);
        for (int k = 0; k < 7; ++k) {
            if (auction != QLatin1String(kEdiAddressCentres[k].auction)
                || location != QLatin1String(kEdiAddressCentres[k].location)) {
                continue;
            }
            // Bleiswijk, Rijnsburg and Eelde take the other sales methods'
            // messages in Naaldwijk's mailbox.
            const QString others = (k >= 1 && k <= 3) ? settings.ediAddresses[0] : settings.ediAddresses[k];
            t.EditWithRetry(3000);
            // Field 4 always takes the centre's own mailbox. For Eelde (k = 3) that is
            // ediAddresses[3], while fields 8, 10 and 11 get ediAddresses[0]; for VBA A (k = 4)
            // all four are ediAddresses[4].
            t.SetFieldText(4, settings.ediAddresses[k]);
            t.SetFieldText(8, others);
            t.SetFieldText(10, others);
            t.SetFieldText(11, others);
            t.Post();
            // A record matches at most one entry of the list, so the remaining entries need no
            // comparison.
            break;
        }
    }
    return true;
}
