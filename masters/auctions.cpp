/*
 * Looks up and maintains auctions, the display names of their centres and the auction groups,
 * which are kept per auction and location. Lookups accept codes with or without trailing spaces:
 * Fit brings each part to its field width before a key search. Readers work through TTableUse on
 * the caller's table or on one opened for the call, and give a neutral answer when the record is
 * missing. Imports and conversions open VEILGRP themselves, find or add the target record first
 * and fill in the remaining fields afterwards.
 */
#include "masters/auctions.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/table_use_p.h"
#include "platform/os/paths.h"

#include <QFileInfo>

#include <vector>

using namespace Qt::StringLiterals;

using masters_internal::PaddedField;
using masters_internal::TTableUse;

namespace {

// How long, in milliseconds, an edit of a group record keeps trying before it fails.
constexpr int kEditTimeoutMs = 3000;
// In these key lists the first number is the count of fields and the rest are the field numbers,
// in the order in which the search values are given.
const TKeyFields kAuctionsAuctionKey { 1, 1 };
const TKeyFields kAuctionsCentreKey { 2, 1, 2 };
// Auction, location, group: the location is field 5 but comes second in the key. Values passed
// with this list must follow that order.
const TKeyFields kGroupKey { 3, 1, 5, 2 };
const TKeyFields kGroupByAuctionKey { 2, 1, 2 };
// The index on auction and group without the location, used when an import names no location.
constexpr int kGroupByAuctionIndex = 2;

// Makes a key part exactly `width` long: "FH" with width 6 becomes "FH    ", and a longer text is
// cut. Without this an unpadded code would not equal the stored key.
QString Fit(const QString &text, int width) { return PadRight(TrimRightSpaces(text), std::uint16_t(width), QLatin1Char(' ')).left(width); }

QString Trimmed(const QString &code) { return TrimRightSpaces(code); }

// The group's record on index 1; false when it does not exist.
bool SeekGroup(TDbfTb &t, const QString &auctionCode, const QString &location, const QString &groupCode)
{
    const QString values[3] = { Fit(auctionCode, t.FieldSize(1)), Fit(location, t.FieldSize(5)),
        Fit(groupCode, t.FieldSize(2)) };
    // Free records have blank keys, so a blank group code is refused before the search instead of
    // matching one of them.
    if (values[2].trimmed().isEmpty()) {
        return false;
    }
    // Searches in the index that is in use and does not select one; ImportGroups therefore sets
    // index 1 before it calls this. On success the table stands on the group's record.
    return t.FindKeyFields(values, kGroupKey);
}

// Gives the location letter that ConvertAuctionGroupLocations fills in where a group has none. Any
// other auction code gives an empty text, which leaves the location blank.
QString LocationOfAuction(const QString &auctionCode)
{
    const QString code = Trimmed(auctionCode);
    if (code == QLatin1String("FH")) {
        return u"N"_s;
    }
    if (code == QLatin1String("VBA")) {
        return u"A"_s;
    }
    if (code == QLatin1String("VON")) {
        return u"O"_s;
    }
    if (code == QLatin1String("VRM")) {
        return u"M"_s;
    }
    return QString();
}

// The VEILGRP table of another folder (an update folder), opened directly
// on its first index.
std::unique_ptr<TDbfTb> OpenSourceGroups(const QString &fileName)
{
    // The folder alone is taken from the given file name; the table opened there is VEILGRP.DBF,
    // whatever file was named.
    const QString folder = QFileInfo(plonix::os::ResolvePath(fileName.trimmed())).absolutePath();
    auto source = std::make_unique<TDbfTb>();
    source->SetDatabaseName(folder + QLatin1Char('/'));
    source->SetTableName(u"VEILGRP.DBF"_s);
    if (!source->TryOpen()) {
        return nullptr;
    }
    // ImportGroups needs this order, because it reads the groups of one auction as a continuous
    // run.
    source->SetIndexNr(1);
    return source;
}

// Copies fields 3 up to the last field both tables have.
void CopyGroupFields(TDbfTb &target, const TDbfTb &source)
{
    // The target must already stand on the right record. Fields 1 and 2 stay as they are; location
    // fields 5 and 6 are copied too when both tables have them.
    target.EditWithRetry(kEditTimeoutMs);
    // The two tables may differ in number of fields; those that only the target has keep their
    // values.
    const int last = std::min(target.FieldCount(), source.FieldCount());
    for (int f = 3; f <= last; ++f) {
        target.SetFieldText(f, source.GetFieldPadded(f));
    }
    target.Post();
}

// Updates groups that exist and adds those that do not; groups missing from the source are left
// alone. A null `location` matches on auction and group, otherwise the location must match as
// well.
bool ImportGroups(const QString &fileName, const QString &auctionCode, const QString *location)
{
    TDbList list;
    if (!OpenDbfTbls(nullptr, { TableIdVEILGRP }, true, list)) {
        return false;
    }
    TDbfTb *target = list.GetTable(TableIdVEILGRP);
    std::unique_ptr<TDbfTb> source = OpenSourceGroups(fileName);
    if (target == nullptr || !source) {
        return false;
    }
    const QString auction = Fit(auctionCode, source->FieldSize(1));
    const QString start[1] = { auction };
    // The result is not needed: the loop tests field 1 itself and stops at the first record of
    // another auction, which in index order ends the run.
    source->FindKeyFields(start, TKeyFields { 1, 1 });
    for (; !source->Eof() && source->GetFieldPadded(1) == auction; source->Next()) {
        const QString group = source->GetFieldPadded(2);
        if (location != nullptr) {
            // The width 1 is a stand-by for a source without field 5, whose size cannot be asked.
            // The next test then passes over all its records, since they name no location.
            const QString loc = Fit(*location, source->FieldCount() >= 5 ? source->FieldSize(5) : 1);
            if (source->FieldCount() < 5 || source->GetFieldPadded(5) != loc) {
                continue;
            }
            target->SetIndexNr(1);
            if (!SeekGroup(*target, auction, loc, group)) {
                TStrList record;
                record.Put(1, auction);
                record.Put(2, group);
                record.Put(5, loc);
                // Field 6 repeats auction and location as one text, for example "FH    N", and has
                // to agree with fields 1 and 5.
                record.Put(6, Fit(auction, target->FieldSize(1)) + loc);
                target->SaveListByKey(record, 6, kGroupKey);
                // Puts the target on the record just added, because CopyGroupFields edits the
                // current record.
                SeekGroup(*target, auction, loc, group);
            }
        } else {
            // Without a location the first record with this auction and group is taken, whatever
            // its location.
            target->SetIndexNr(kGroupByAuctionIndex);
            const QString key[2] = { Fit(auction, target->FieldSize(1)), Fit(group, target->FieldSize(2)) };
            if (!target->FindKeyFields(key, kGroupByAuctionKey)) {
                TStrList record;
                record.Put(1, key[0]);
                record.Put(2, key[1]);
                target->WriteListToFreeRecord(record, 2, kGroupKey);
                // Selected again because the write works with another key; the search that follows
                // must run on the index without location.
                target->SetIndexNr(kGroupByAuctionIndex);
                target->FindKeyFields(key, kGroupByAuctionKey);
            }
        }
        CopyGroupFields(*target, *source);
    }
    return true;
}

} // namespace

// ---- auctions ----

QString GetAuctionCentreDisplayName(TDbfTb *centres, const QString &auctionCode, const QString &location)
{
    // Stays empty when the table or the centre is missing; the result is then the code followed by
    // one space, such as "FH ".
    QString name;
    TTableUse use(nullptr, centres, TableIdLOCATIE);
    if (use) {
        const QString key[2] = { Fit(auctionCode, use->FieldSize(1)), Fit(location, use->FieldSize(2)) };
        if (use->FindKeyFields(key, kAuctionsCentreKey)) {
            name = TrimRightSpaces(PaddedField(*use.Table(), 3));
        }
    }
    return Trimmed(auctionCode).trimmed() + QLatin1Char(' ') + name.trimmed();
}

// Reads fields 16 to 19 as four switches. The result tells whether the auction was found, which
// separates "all off" from "unknown auction".
bool GetAuctionOrderHelpSwitches(TDbfTb *table, const QString &auctionCode, std::array<bool, 4> &switches)
{
    // Done before the first return, so the caller does not keep old values when the auction is
    // missing.
    switches.fill(false);
    TTableUse use(nullptr, table, TableIdVEILING);
    if (!use) {
        return false;
    }
    const QString key[1] = { Fit(auctionCode, use->FieldSize(1)) };
    if (!use->FindKeyFields(key, kAuctionsAuctionKey)) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        switches[std::size_t(i)] = PaddedField(*use.Table(), 16 + i) == QLatin1String("J");
    }
    return true;
}

// Cuts by the table's own field sizes: with sizes 6 and 1, "FH    N" gives "FH    " and "N". The
// code keeps its padding, and a key that is too short gives an empty location.
void SplitAuctionKey(const TDbfTb &table, const QString &combinedKey, QString &code, QString &location)
{
    const int first = table.FieldSize(1);
    code = combinedKey.left(first);
    location = combinedKey.mid(first, table.FieldSize(2));
}

QString GetSalesMethodChoiceKey(const QString &auctionCode)
{
    const QString code = Trimmed(auctionCode);
    if (code == QLatin1String("FH")) {
        return u"VERKWZFH"_s;
    }
    if (code == QLatin1String("VBA")) {
        return u"VERKWZVB"_s;
    }
    if (code == QLatin1String("VON")) {
        return u"VERKWZVN"_s;
    }
    if (code == QLatin1String("VRM")) {
        return u"VERKWZVR"_s;
    }
    // Other auctions share a general key, padded to the same eight characters as the specific
    // ones.
    return u"VERKWZ  "_s;
}

QString DefaultSalesMethodCode(const QString &salesKind, const QString &secondCode, const QString &auctionCode)
{
    // Comes first on purpose: a filled second code gives "KLK" even when the sales kind is "B".
    if (salesKind == QLatin1String("K") || !secondCode.trimmed().isEmpty()) {
        return u"KLK"_s;
    }
    if (salesKind == QLatin1String("B")) {
        // Codes are three characters wide, hence the space in "BB "; only auction FH has the
        // numbered form.
        return Trimmed(auctionCode) == QLatin1String("FH") ? u"BB1"_s : u"BB "_s;
    }
    return QString();
}

// Selects index 1 and leaves it selected. A blank code is answered with false without a search, as
// it could match a blank record.
bool AuctionExists(TDbfTb &table, const QString &auctionCode)
{
    table.SetIndexNr(1);
    const QString key[1] = { Fit(auctionCode, table.FieldSize(1)) };
    return !key[0].trimmed().isEmpty() && table.FindKeyFields(key, kAuctionsAuctionKey);
}

// Does not look for an existing record with the same code; the caller tests that with
// AuctionExists first, as EnsurePlantconnectAuction does.
void AppendAuctionRecord(TDbfTb &table, const TAuctionRecord &record)
{
    table.Append();
    table.SetFieldText(1, record.code);
    table.SetFieldText(2, record.name);
    table.SetFieldText(8, record.inUse);
    for (int i = 0; i < 4; ++i) {
        table.SetFieldText(16 + i, record.helpSwitches[std::size_t(i)]);
    }
    table.Post();
}

// Can be repeated: an existing record is left unchanged and also gives true. False means that
// VEILING could not be opened.
bool EnsurePlantconnectAuction()
{
    TDbList list;
    if (!OpenDbfTbls(nullptr, { TableIdVEILING }, true, list) || list.GetTable(TableIdVEILING) == nullptr) {
        return false;
    }
    TDbfTb &table = *list.GetTable(TableIdVEILING);
    if (!AuctionExists(table, u"PLC   "_s)) {
        TAuctionRecord record;
        record.code = u"PLC   "_s;
        record.name = u"Plantconnect"_s;
        record.inUse = u"N"_s;
        record.helpSwitches.fill(u"N"_s);
        AppendAuctionRecord(table, record);
    }
    return true;
}

// FH and VBA share one logo, and an auction without a logo gives an empty text. Only the path is
// built; whether the file exists is for the caller to find out.
QString GetAuctionLogoFile(const QString &auctionCode)
{
    const QString code = Trimmed(auctionCode);
    QString name;
    if (code == QLatin1String("FH") || code == QLatin1String("VBA")) {
        name = u"FH_LOGO.BMP"_s;
    } else if (code == QLatin1String("VRM")) {
        name = u"VRM_LOGO.BMP"_s;
    } else if (code == QLatin1String("VON")) {
        name = u"VON_LOGO.BMP"_s;
    } else {
        return QString();
    }
    return DataDirectory + name;
}

// ---- auction groups ----

bool AuctionGroupExists(TDbfTb *table, const QString &auctionCode, const QString &location, const QString &groupCode)
{
    TTableUse use(nullptr, table, TableIdVEILGRP);
    return use && SeekGroup(*use.Table(), auctionCode, location, groupCode);
}

QString GetAuctionGroupDescription(
    TDbfTb *table, const QString &auctionCode, const QString &location, const QString &groupCode)
{
    TTableUse use(nullptr, table, TableIdVEILGRP);
    // The text comes as stored, with its padding, so callers that join or compare it must trim it.
    return use && SeekGroup(*use.Table(), auctionCode, location, groupCode) ? PaddedField(*use.Table(), 3)
                                                                            : QString();
}

bool IsAuctionGroupFlagSet(TDbfTb *table, const QString &auctionCode, const QString &location, const QString &groupCode)
{
    TTableUse use(nullptr, table, TableIdVEILGRP);
    return use && SeekGroup(*use.Table(), auctionCode, location, groupCode)
        && PaddedField(*use.Table(), 4) == QLatin1String("J");
}

// Works in two stages: first it fills blank locations and gathers the groups of FH N, then it
// writes those groups again for locations R and E. Locations that are already filled are kept.
bool ConvertAuctionGroupLocations()
{
    TDbList list;
    if (!OpenDbfTbls(nullptr, { TableIdVEILGRP }, true, list) || list.GetTable(TableIdVEILGRP) == nullptr) {
        return false;
    }
    TDbfTb &t = *list.GetTable(TableIdVEILGRP);
    const int fields = t.FieldCount();
    // Field 5 is part of the group key, so walking on an index with it could move a record while
    // it is being changed.
    TIndexScope natural(t, 0);
    std::vector<TStrList> copies;
    for (t.First(); !t.Eof(); t.Next()) {
        if (t.GetFieldPadded(1).trimmed().isEmpty() && t.GetFieldPadded(2).trimmed().isEmpty()) {
            continue; // a free record
        }
        if (t.GetFieldPadded(5).trimmed().isEmpty()) {
            t.EditWithRetry(kEditTimeoutMs);
            t.SetFieldText(5, LocationOfAuction(t.GetFieldPadded(1)));
            // Reads field 5 back, so it must follow the line that fills it: "VBA   " with "A"
            // gives "VBA   A".
            t.SetFieldText(6, t.GetFieldPadded(1) + t.GetFieldPadded(5));
            t.Post();
        }
        // Tested after the filling above, so FH groups that received "N" just now are copied as
        // well.
        if (Trimmed(t.GetFieldPadded(1)) == QLatin1String("FH") && t.GetFieldPadded(5) == QLatin1String("N")) {
            TStrList record;
            t.ReadRecordToList(record, fields);
            copies.push_back(record);
        }
    }
    // The copies are written after the walk, so that the records they add
    // are not visited by it.
    for (TStrList record : copies) {
        for (const char *location : { "R", "E" }) {
            record.Put(5, QString::fromUtf8(location));
            // The same record list serves both letters, so fields 5 and 6 are replaced together on
            // each turn; a group of FH N is saved with "FH    R" and then with "FH    E".
            record.Put(6, Fit(record.Get(1), t.FieldSize(1)) + QString::fromUtf8(location));
            t.SaveListByKey(record, fields, kGroupKey);
        }
    }
    return true;
}

bool ImportAuctionGroups(const QString &fileName, const QString &auctionCode)
{
    // The null pointer means "no location given", which differs from a blank location: that would
    // be compared with field 5.
    return ImportGroups(fileName, auctionCode, nullptr);
}

bool ImportAuctionGroupsForLocation(const QString &fileName, const QString &auctionCode, const QString &location)
{
    return ImportGroups(fileName, auctionCode, &location);
}

QString MissingGroupFileText(const QString &fileName) { return u"Bestand %1 is niet aangetroffen."_s.arg(fileName); }

bool MayDeleteAuctionGroup(QObject *owner, const QString &groupCode)
{
    TStrList pairs;
    // The places where a group code may be in use come from this constant, and CheckReferences
    // gives the answer. It receives the group code alone, so the check does not distinguish
    // between auctions or locations.
    ParseReferenceList(QString::fromLatin1(kAuctionGroupReferences), pairs);
    return CheckReferences(owner, groupCode, pairs);
}
