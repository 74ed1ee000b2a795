/*
 * Reads and writes relation records in RELATIE and looks up their types in RELTYP and countries in
 * LAND. Reading by relation number runs through RelationField and LocateRelation on index 1; the
 * searches the other way, by administration number, EAN or login, first pick an index with
 * SelectRelationIndex. A search only positions the table, so the found field is compared with the
 * key before the record counts. The two routines that create a relation need the caller's table,
 * draw a number with TakeFreeRelationNumber, fill a list by field number and write it in one go.
 */
#include "masters/relation.h"

#include "core/general/text_functions.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_registry.h"
#include "masters/table_use_p.h"

#include <array>
#include <cmath>

using masters_internal::KeyValueFor;
using masters_internal::PaddedField;
using masters_internal::TrimBoth;
using masters_internal::TTableUse;

namespace {

using namespace relation_fields;

const QString kNoAdminNumber = QStringLiteral("Deze Relatie heeft geen geldig Administratienummer");

// Searches with a single value on whatever index is current, so the right index has to be selected
// first. Callers that ignore the answer test the end of the table and the key field themselves.
bool SeekExact(TDbfTb &table, const QString &value)
{
    const std::array<QString, 1> values{value};
    return table.FindKeyValues(values);
}

// Positions on the relation on index 1; false for a blank or unknown number.
bool LocateRelation(TDbfTb &table, const QString &relationNumber)
{
    const QString key = KeyValueFor(table, kNumber, relationNumber);
    if (key.isEmpty()) {
        return false;
    }
    // Index 1 stays selected on return, also when the relation isn't found. A caller that was
    // walking another index has to select that one again.
    table.SetIndexNr(1);
    // The compare takes the whole field at its stored width, so landing on a neighbouring record
    // isn't taken for a match.
    return SeekExact(table, key) && table.GetFieldPadded(kNumber) == key;
}

// The single path behind the one-field getters below. A blank number is turned away before a table
// is used. An unknown relation gives empty text, while a blank field of a known relation can come
// back as spaces when trimmed is false; trimming takes off trailing spaces only.
QString RelationField(TDbfTb *table, const QString &relationNumber, int field, bool trimmed)
{
    if (IsBlank(relationNumber)) {
        return QString();
    }
    TTableUse use(nullptr, table, TableIdRELATIE);
    if (!use || !LocateRelation(*use.Table(), relationNumber)) {
        return QString();
    }
    const QString text = PaddedField(*use.Table(), field);
    return trimmed ? TrimRightSpaces(text) : text;
}

// The warning appears for a blank field and equally for a relation that isn't found, because
// RelationField answers both with text that holds no number. The text is returned either way,
// untrimmed.
QString AdminNumber(TDbfTb *table, const QString &relationNumber, int field, bool warn)
{
    const QString text = RelationField(table, relationNumber, field, false);
    if (warn && IsBlank(text)) {
        ShowGlyphMessage(2, kNoAdminNumber, QStringList(), 0);
    }
    return text;
}

// Pairs the number of a RELATIE index with the field that index is searched on; the two must be
// changed together. Index 0 means there is no such pair.
struct TAdminKey {
    int index = 0;
    int field = 0;
};

// Codes are matched at their full six characters, trailing spaces included: "FH" followed by four
// spaces gives index 5, while a bare "FH" falls through to the empty key with index 0.
TAdminKey AdminKeyOf(const QString &auctionCode)
{
    if (auctionCode == QLatin1String("FH    ")) {
        return {5, kAdminFH};
    }
    if (auctionCode == QLatin1String("VBA   ")) {
        return {6, kAdminVBA};
    }
    if (auctionCode == QLatin1String("VON   ")) {
        return {17, kAdminVON};
    }
    if (auctionCode == QLatin1String("VRM   ")) {
        return {32, kAdminVRM};
    }
    return {};
}

// Looks at the first character alone, so padding behind the J does no harm. Empty text, and with
// it an unknown relation, counts as off; so does a small "j".
bool IsJ(const QString &text) { return text.startsWith(QLatin1Char('J')); }

} // namespace

bool SelectRelationIndex(TDbfTb &table, int indexNumber)
{
    // Indexes are picked by tag, so number 10 asks for "RELATIE10". When the table isn't active or
    // the tag is missing the answer is false and the current index is left as it was, which is why
    // callers must test the result before they search.
    const QString tag = QStringLiteral("RELATIE%1").arg(indexNumber);
    if (!table.Active() || table.Engine().FindIndex(tag) < 0) {
        return false;
    }
    table.SetIndexName(tag);
    table.RebuildKeyMap();
    return true;
}

QString GetRelationField(TDbfTb *table, const QString &relationNumber, int field)
{
    return RelationField(table, relationNumber, field, false);
}

// The last argument decides the shape of the text. With true, trailing spaces are gone and the
// text suits display or sending; with false it keeps the field's padding, which matters to a
// caller that compares it with other padded fields or fixed codes.
QString GetRelationName(TDbfTb *t, const QString &n) { return RelationField(t, n, 3, true); }
QString GetRelationSearchCode(TDbfTb *t, const QString &n) { return RelationField(t, n, 2, false); }
QString GetRelationPhone(TDbfTb *t, const QString &n) { return RelationField(t, n, 8, false); }
QString GetRelationEmail(TDbfTb *t, const QString &n) { return RelationField(t, n, 12, false); }
QString GetRelationCurrency(TDbfTb *t, const QString &n) { return RelationField(t, n, 14, false); }
QString GetRelationVatGroup(TDbfTb *t, const QString &n) { return RelationField(t, n, 15, false); }
QString GetRelationAuctionCentre(TDbfTb *t, const QString &n) { return RelationField(t, n, 17, false); }
QString GetRelationAdminNumberFH(TDbfTb *t, const QString &n, bool w) { return AdminNumber(t, n, kAdminFH, w); }
QString GetRelationAdminNumberVBA(TDbfTb *t, const QString &n, bool w) { return AdminNumber(t, n, kAdminVBA, w); }
QString GetRelationAdminNumberVON(TDbfTb *t, const QString &n, bool w) { return AdminNumber(t, n, kAdminVON, w); }
QString GetRelationAdminNumberVRM(TDbfTb *t, const QString &n, bool w) { return AdminNumber(t, n, kAdminVRM, w); }
QString GetRelationEan(TDbfTb *t, const QString &n) { return RelationField(t, n, 22, false); }
QString GetRelationFlorEcomId(TDbfTb *t, const QString &n) { return RelationField(t, n, 23, false); }
QString GetRelationDefaultSalesMethod(TDbfTb *t, const QString &n) { return RelationField(t, n, 28, false); }
QString GetRelationInvoiceDiscount(TDbfTb *t, const QString &n) { return RelationField(t, n, 34, false); }
bool IsDecorumRelation(TDbfTb *t, const QString &n) { return IsJ(RelationField(t, n, 35, false)); }
QString GetRelationDecorumEan(TDbfTb *t, const QString &n) { return RelationField(t, n, 36, false); }
bool HasRelationImageLink(TDbfTb *t, const QString &n) { return IsJ(RelationField(t, n, 47, false)); }
QString GetRelationLogiflorRemark54(TDbfTb *t, const QString &n) { return RelationField(t, n, 54, false); }
QString GetRelationLogiflorRemark55(TDbfTb *t, const QString &n) { return RelationField(t, n, 55, false); }
QString GetRelationLogiflorRemark56(TDbfTb *t, const QString &n) { return RelationField(t, n, 56, false); }
QString GetRelationIbsEmail(TDbfTb *t, const QString &n) { return RelationField(t, n, 59, true); }
// This switch is on unless the field starts with N. A blank field, a blank number and an unknown
// relation therefore all answer true, the reverse of the getters that use IsJ.
bool IsRelationField66Set(TDbfTb *t, const QString &n) { return !RelationField(t, n, 66, false).startsWith(QLatin1Char('N')); }
QString GetRelationGrowerNumber(TDbfTb *t, const QString &n) { return RelationField(t, n, 69, false); }
QString GetCarrierWebServiceUser(TDbfTb *t, const QString &n) { return RelationField(t, n, 80, true); }
QString GetCarrierWebServicePassword(TDbfTb *t, const QString &n) { return RelationField(t, n, 81, true); }
QString GetCarrierWebServiceUrl(TDbfTb *t, const QString &n) { return RelationField(t, n, 82, true); }
QString GetCarrierEmail(TDbfTb *t, const QString &n) { return RelationField(t, n, 83, true); }
QString GetRelationField85(TDbfTb *t, const QString &n) { return RelationField(t, n, 85, true); }
QString GetRelationEabEmail(TDbfTb *t, const QString &n) { return RelationField(t, n, 87, false); }
QString GetRelationEktSupplierNumber(TDbfTb *t, const QString &n) { return RelationField(t, n, 96, false); }
QString GetRelationEktField97(TDbfTb *t, const QString &n) { return RelationField(t, n, 97, false); }
QString GetRelationEktField98(TDbfTb *t, const QString &n) { return RelationField(t, n, 98, false); }
QString GetRelationEktField99(TDbfTb *t, const QString &n) { return RelationField(t, n, 99, false); }
QString GetRelationEktEmail(TDbfTb *t, const QString &n) { return RelationField(t, n, 100, false); }

QString GetRelationAdminNumber(TDbfTb *table, const QString &relationNumber, const QString &auctionCode, bool warn)
{
    if (IsBlank(relationNumber)) {
        return QString();
    }
    if (auctionCode == QLatin1String("FH    ")) {
        return GetRelationAdminNumberFH(table, relationNumber, warn);
    }
    if (auctionCode == QLatin1String("VBA   ")) {
        return GetRelationAdminNumberVBA(table, relationNumber, false);
    }
    if (auctionCode == QLatin1String("VON   ")) {
        return GetRelationAdminNumberVON(table, relationNumber, warn);
    }
    if (auctionCode == QLatin1String("VRM   ")) {
        return GetRelationAdminNumberVRM(table, relationNumber, warn);
    }
    // Any code other than the four above gives empty text without a message, even when warn is
    // set.
    return QString();
}

bool RelationExists(TDbfTb *table, const QString &relationNumber)
{
    if (IsBlank(relationNumber)) {
        return false;
    }
    TTableUse use(nullptr, table, TableIdRELATIE);
    return use && LocateRelation(*use.Table(), relationNumber);
}

QString FindRelationByAdminNumber(TDbfTb *table, const QString &adminNumber, const QString &auctionCode,
                                  const QString &role)
{
    const TAdminKey key = AdminKeyOf(auctionCode);
    // Both conditions are tested before a table is used. An auction code that AdminKeyOf doesn't
    // know can't be searched, since there is no index to go with it.
    if (key.index == 0 || IsBlank(adminNumber)) {
        return QString();
    }
    TTableUse use(nullptr, table, TableIdRELATIE);
    if (!use || !SelectRelationIndex(*use.Table(), key.index)) {
        return QString();
    }
    TDbfTb &t = *use.Table();
    const QString value = KeyValueFor(t, key.field, adminNumber);
    if (value.isEmpty()) {
        return QString();
    }
    // The answer of the search is not needed here: both branches below test for the end of the
    // table and compare the field with the value themselves.
    SeekExact(t, value);
    // Only these three roles narrow the search, and each must be given as exactly three
    // characters, so "AV" without its space doesn't count. With any other role the first relation
    // holding the number is returned, whatever its type.
    const bool byRole = role == QLatin1String("ZAV") || role == QLatin1String("AV ") || role == QLatin1String("ZKP");
    if (!byRole) {
        return !t.Eof() && t.GetFieldPadded(key.field) == value ? t.GetFieldPadded(kNumber) : QString();
    }
    // Relations with the same administration number lie next to each other on this index, so the
    // walk can stop at the first different number.
    for (; !t.Eof() && t.GetFieldPadded(key.field) == value; t.Next()) {
        // The role is brought to the width of the type field before the compare, cut or filled
        // with spaces as needed. In a field of 5 characters "ZAV" would be compared as "ZAV" and
        // two spaces.
        if (t.GetFieldPadded(kType) == role.leftJustified(t.FieldSize(kType), QLatin1Char(' '), true)) {
            return t.GetFieldPadded(kNumber);
        }
    }
    return QString();
}

namespace {

// The next free number of counter "RELATIE": numbers already in use (an
// import that wrote its own numbers ahead of the counter) are passed over,
// so a new relation never overwrites a live one.
QString TakeFreeRelationNumber(QObject *owner, TDbfTb &table, int width)
{
    // The template carries the wanted width: for 6 it is five spaces and a 1. A width below 1 is
    // raised to 1 so that the template is never without its digit.
    const QString templateText = PadLeft(QStringLiteral("1"), std::uint16_t(std::max(width, 1)), QLatin1Char(' '));
    // The limit makes sure the search ends even if number after number is taken; the result is
    // then empty, and both callers stop before writing anything.
    for (int tries = 0; tries < 100000; ++tries) {
        const QString number = NextSequenceNumber(owner, QStringLiteral("RELATIE"), templateText, 2);
        if (IsBlank(number)) {
            return QString();
        }
        // Only the search key is padded to the width of the table's field. What is returned is the
        // number as the counter gave it.
        const QString key = PadLeft(TrimBoth(number), std::uint16_t(table.FieldSize(kNumber)), QLatin1Char(' '));
        if (!LocateRelation(table, key)) {
            return number;
        }
    }
    return QString();
}

} // namespace

// Works on the caller's open table only; without one, or without an administration number, nothing
// is created and the result is empty. An empty result also follows when no free number can be had.
QString CreateUnknownBuyerRelation(QObject *owner, TDbfTb *table, TStrList &workList, const QString &name,
                                   const QString &adminNumber, const QString &auctionCode,
                                   const QString &locationLetter, int numberWidth)
{
    if (table == nullptr || IsBlank(adminNumber)) {
        return QString();
    }
    QString relationName = name;
    if (IsBlank(relationName)) {
        static const std::pair<const char *, const char *> kNames[] = {
            {"N", "Onbekende koper Naaldwijk"},   {"B", "Onbekende koper Bleiswijk"},
            {"A", "Onbekende koper Aalsmeer"},    {"R", "Onbekende koper Rijnsburg"},
            {"E", "Onbekende koper Eelde"},       {"Z", "Onbekende koper Venlo (ZON)"},
            {"O", "Onbekende koper Plantion Ede"},
        };
        // The plain name stands when the location letter matches none in the list. A name passed
        // in by the caller skips the list altogether.
        relationName = QStringLiteral("Onbekende koper");
        for (const auto &[letter, text] : kNames) {
            if (locationLetter == QLatin1String(letter)) {
                relationName = QString::fromLatin1(text);
            }
        }
    }
    // Drawing a number searches on index 1, so the caller's index is kept here and put back on
    // both ways out below.
    const int previous = table->SetIndexNr(1);
    // Entries left from an earlier record would otherwise be written into the new one. After a
    // successful call the list still holds the values of the relation just made, for the caller to
    // use.
    workList.Clear();
    const QString number = TakeFreeRelationNumber(owner, *table, numberWidth);
    if (number.isEmpty()) {
        table->SetIndexNr(previous);
        return QString();
    }
    workList.Put(kNumber, number);
    workList.Put(kSearchCode, relationName.toUpper().left(table->FieldSize(kSearchCode)));
    workList.Put(kName, relationName);
    // The administration number goes into the one field that belongs to the auction. A VBA number
    // is stored only with location letter A; with another letter, or an unknown auction code, the
    // relation is still written but without the number.
    if (auctionCode == QLatin1String("FH    ")) {
        workList.Put(kAdminFH, adminNumber);
    } else if (auctionCode == QLatin1String("VBA   ") && locationLetter == QLatin1String("A")) {
        workList.Put(kAdminVBA, adminNumber);
    } else if (auctionCode == QLatin1String("VON   ")) {
        workList.Put(kAdminVON, adminNumber);
    } else if (auctionCode == QLatin1String("VRM   ")) {
        workList.Put(kAdminVRM, adminNumber);
    }
    workList.Put(30, QStringLiteral("J"));
    // The list covers fields 1 to 89, held back to the real field count so that a table with fewer
    // fields isn't written past its end.
    table->WriteListToFreeRecord(workList, std::min(89, table->FieldCount()), TKeyFields{1, 1});
    table->SetIndexNr(previous);
    return number;
}

// Gives the one form in which an EAN is stored and searched by FindOrCreateRelationByEan:
// 123456789012 becomes 0123456789012. Spaces around the text are removed first, or they would take
// up places meant for zeros.
QString StoredEan(const QString &ean)
{
    return PadLeft(TrimBoth(ean), 13, QLatin1Char('0'));
}

QString FindOrCreateRelationByEan(QObject *owner, TDbfTb *table, const QString &ean)
{
    if (table == nullptr || IsBlank(ean)) {
        return QString();
    }
    // Stored padded to 13 with leading zeros: a 12-digit code searched as
    // given would never be found again and make a new relation per message.
    const QString code = StoredEan(ean);
    if (SelectRelationIndex(*table, 10) && SeekExact(*table, code) && !table->Eof() &&
        table->GetFieldPadded(kEan) == code) {
        return table->GetFieldPadded(kNumber);
    }
    // The number search needs index 1. The ways out below select index 10 again, the index of the
    // EAN search, and not the one the caller had before the call.
    table->SetIndexNr(1);
    const QString number = TakeFreeRelationNumber(owner, *table, table->FieldSize(kNumber));
    if (number.isEmpty()) {
        SelectRelationIndex(*table, 10);
        return QString();
    }
    TStrList list;
    list.Put(kNumber, number);
    // The asterisks and the fixed name make the record recognisable as one that was created from
    // an EAN alone and still lacks its real data.
    list.Put(kSearchCode, RepeatChar(QLatin1Char('*'), table->FieldSize(kSearchCode)));
    list.Put(kName, PadRight(QStringLiteral("<<Onbekende Relatie>>"), std::uint16_t(table->FieldSize(kName)),
                             QLatin1Char(' ')));
    list.Put(kEan, code);
    // The types live in another table than the one passed to this function, so the lookup gets no
    // table and opens its own. When no type qualifies the field is given empty text.
    list.Put(kType, GetDefaultEanRelationType(nullptr));
    list.Put(29, QStringLiteral("N"));
    list.Put(30, QStringLiteral("J"));
    list.Put(31, QStringLiteral("J"));
    list.Put(32, QStringLiteral("N"));
    list.Put(68, QStringLiteral("N"));
    // Field 68 is the highest one filled above, so the list is written up to there, or up to the
    // last field of a smaller table.
    table->SaveListByKey(list, std::min(68, table->FieldCount()), TKeyFields{1, 1});
    SelectRelationIndex(*table, 10);
    return number;
}

QString FindRelationByEan(TDbfTb *table, const QString &ean)
{
    if (IsBlank(ean)) {
        return QString();
    }
    TTableUse use(nullptr, table, TableIdRELATIE);
    if (!use || !SelectRelationIndex(*use.Table(), 10)) {
        return QString();
    }
    const QString code = KeyValueFor(*use.Table(), kEan, ean);
    if (!code.isEmpty() && SeekExact(*use.Table(), code) && use->GetFieldPadded(kEan) == code) {
        return use->GetFieldPadded(kNumber);
    }
    return QString();
}

QString GetRelationNameByEan(TDbfTb *table, const QString &ean)
{
    if (IsBlank(ean)) {
        return QString();
    }
    TTableUse use(nullptr, table, TableIdRELATIE);
    if (!use || !SelectRelationIndex(*use.Table(), 10)) {
        return QString();
    }
    // Spaces on the right bring the text to 13 characters. No leading zeros are added, so a caller
    // must pass the EAN with the zeros it is stored with.
    const QString code = PadRight(TrimRightSpaces(ean), 13, QLatin1Char(' '));
    SeekExact(*use.Table(), code);
    if (!use->Eof() && use->GetFieldPadded(kEan) == code) {
        return TrimRightSpaces(use->GetFieldPadded(kName));
    }
    return QString();
}

QString GetRelationFieldByEan(TDbfTb *table, const QString &ean, int field)
{
    if (IsBlank(ean) || field < 1) {
        return QString();
    }
    TTableUse use(nullptr, table, TableIdRELATIE);
    // The lower bound of the field number could be tested before the table was at hand, the upper
    // bound only now, because it depends on the field count.
    if (!use || field > use->FieldCount() || !SelectRelationIndex(*use.Table(), 3)) {
        return QString();
    }
    const QString code = PadRight(TrimRightSpaces(ean), 13, QLatin1Char(' '));
    // This index is searched with two values, the EAN and an empty second one. Whether a relation
    // was found is decided by the compare of the EAN field below, not by the search.
    const std::array<QString, 2> values{code, QString()};
    use->FindKeyValues(values);
    if (!use->Eof() && use->GetFieldPadded(kEan) == code) {
        return use->GetFieldPadded(field);
    }
    return QString();
}

TRelationEanInfo GetRelationInfoByEan(TDbfTb *table, const QString &ean)
{
    TRelationEanInfo info;
    if (IsBlank(ean)) {
        return info;
    }
    TTableUse use(nullptr, table, TableIdRELATIE);
    if (!use || !SelectRelationIndex(*use.Table(), 10)) {
        return info;
    }
    const QString code = KeyValueFor(*use.Table(), kEan, ean);
    // The three texts are set together or not at all, so a caller can take an empty number as the
    // sign that no relation has this EAN.
    if (!code.isEmpty() && SeekExact(*use.Table(), code) && use->GetFieldPadded(kEan) == code) {
        info.number = use->GetFieldPadded(kNumber);
        info.name = use->GetFieldPadded(kName);
        info.collect = use->GetFieldPadded(kCollect);
    }
    return info;
}

QString FindRelationByIbsLogin(QObject *owner, TDbfTb *table, const QString &loginName)
{
    if (IsBlank(loginName)) {
        return QString();
    }
    TTableUse use(owner, table, TableIdRELATIE);
    if (!use || !SelectRelationIndex(*use.Table(), 18)) {
        return QString();
    }
    const QString login = TrimRightSpaces(loginName);
    const std::array<QString, 2> values{login, QString()};
    use->FindKeyValues(values);
    // Padding is taken off both sides, but the compare is sensitive to case: a login "Jan" is not
    // found as "jan".
    if (!use->Eof() && TrimRightSpaces(use->GetFieldPadded(kIbsLogin)) == login) {
        return use->GetFieldPadded(kNumber);
    }
    return QString();
}

// Answers the relation's present counter value, and in mode 2 also stores the next one; any other
// mode only reads. In a field of 4 characters a stored 12 gives "0012" and mode 2 leaves 13
// behind. A blank or unknown relation gives a single "0", not filled to the width.
QString NextRelationSequenceNumber(TDbfTb *table, const QString &relationNumber, int mode)
{
    if (IsBlank(relationNumber)) {
        return QStringLiteral("0");
    }
    TTableUse use(nullptr, table, TableIdRELATIE);
    if (!use || !LocateRelation(*use.Table(), relationNumber)) {
        return QStringLiteral("0");
    }
    TDbfTb &t = *use.Table();
    const int width = t.FieldSize(kMessageCounter);
    // The edit has to begin before the counter is read. A value read ahead of it could be out of
    // date by the time the raised one is written.
    if (mode == 2) {
        t.EditWithRetry(4000);
    }
    std::int64_t current = RoundToInteger(TextToFloat(TrimBoth(t.GetFieldPadded(kMessageCounter))));
    // A blank, zero or negative counter counts as 1, so the first number given out is 1 and mode 2
    // then stores 2.
    if (current < 1) {
        current = 1;
    }
    if (mode == 2) {
        QString next = QString::number(current + 1);
        // With 4 characters, 9999 is still given out, and since 10000 no longer fits, 1 is stored
        // for the next call.
        if (next.size() > width) {
            next = QStringLiteral("1"); // the counter wraps rather than lose digits
        }
        t.SetFieldText(kMessageCounter, PadLeft(next, std::uint16_t(width), QLatin1Char(' ')));
        t.Post();
    }
    return PadLeft(QString::number(current), std::uint16_t(width), QLatin1Char('0'));
}

// Counts who holds the number as FH or VBA number, the relation itself apart from all others. It
// is free when nobody else has it and the relation has it at most once: held only as FH number the
// answer is true, held as both FH and VBA number it is false.
bool IsAdminNumberFree(TDbfTb *table, const QString &relationNumber, const QString &adminNumber)
{
    TTableUse use(nullptr, table, TableIdRELATIE);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    const QString own = KeyValueFor(t, kNumber, relationNumber);
    int owns = 0;
    int others = 0;
    for (const TAdminKey key : {TAdminKey{5, kAdminFH}, TAdminKey{6, kAdminVBA}}) {
        const QString value = KeyValueFor(t, key.field, adminNumber);
        if (value.isEmpty() || !SelectRelationIndex(t, key.index)) {
            continue;
        }
        SeekExact(t, value);
        for (; !t.Eof() && t.GetFieldPadded(key.field) == value; t.Next()) {
            // With a blank relation number there is no own record to recognise, so each holder
            // counts as another relation. That suits a relation that has no number yet.
            if (!own.isEmpty() && t.GetFieldPadded(kNumber) == own) {
                ++owns;
            } else {
                ++others;
            }
        }
    }
    return others == 0 && owns < 2;
}

namespace {

void FillAddressRecord(TDbfTb *table, const QString &relationNumber, const std::array<int, 8> &fields,
                       TRelationAddressRecord &record)
{
    // The record is emptied before the first test, so after a blank or unknown number the caller
    // finds no address left over from an earlier call.
    record = TRelationAddressRecord();
    if (IsBlank(relationNumber)) {
        return;
    }
    TTableUse use(nullptr, table, TableIdRELATIE);
    if (!use || !LocateRelation(*use.Table(), relationNumber)) {
        return;
    }
    auto text = [&](int i) { return PaddedField(*use.Table(), fields[std::size_t(i)]); };
    // The order of the field list is fixed: name, address, postcode, city, country, telephone,
    // fax, e-mail. The first four are trimmed on both sides, the other four keep their padding,
    // and each is cut to the length the record allows.
    record.name = TrimBoth(text(0)).left(TRelationAddressRecord::kNameLength);
    record.address = TrimBoth(text(1)).left(TRelationAddressRecord::kAddressLength);
    record.postcode = TrimBoth(text(2)).left(TRelationAddressRecord::kPostcodeLength);
    record.city = TrimBoth(text(3)).left(TRelationAddressRecord::kCityLength);
    record.country = text(4).left(TRelationAddressRecord::kCountryLength);
    record.telephone = text(5).left(TRelationAddressRecord::kTelephoneLength);
    record.fax = text(6).left(TRelationAddressRecord::kFaxLength);
    record.email = text(7).left(TRelationAddressRecord::kEmailLength);
}

} // namespace

void GetRelationAddressRecord(TDbfTb *table, const QString &relationNumber, TRelationAddressRecord &record)
{
    FillAddressRecord(table, relationNumber, {3, 4, 5, 6, 49, 8, 10, 12}, record);
}

void GetRelationDeliveryNoteAddressRecord(TDbfTb *table, const QString &relationNumber,
                                          TRelationAddressRecord &record)
{
    // Name (3) and country (49) are the same fields as in the ordinary address; the other six come
    // from the delivery note's own fields. A blank one stays blank, without falling back on the
    // ordinary address.
    FillAddressRecord(table, relationNumber, {3, 74, 75, 76, 49, 77, 78, 79}, record);
}

bool IsRelationGrowerAtAuction(TDbfTb *table, const QString &relationNumber, const QString &supplierRelation,
                               const QString &auctionCode)
{
    if (IsBlank(relationNumber)) {
        return false;
    }
    TTableUse use(nullptr, table, TableIdRELATIE);
    if (!use || !LocateRelation(*use.Table(), relationNumber)) {
        return false;
    }
    if (IsBlank(auctionCode)) {
        // Without an auction code the question is only whether the relation is a grower at all,
        // and supplierRelation plays no part.
        return IsJ(use->GetFieldPadded(29));
    }
    int field = 0;
    if (auctionCode == QLatin1String("FH    ")) {
        field = 70;
    } else if (auctionCode == QLatin1String("VBA   ")) {
        field = 71;
    } else if (auctionCode == QLatin1String("VON   ")) {
        field = 73;
    } else if (auctionCode == QLatin1String("VRM   ")) {
        field = 90;
    }
    // An unknown auction code leaves field at 0 and the answer false. The compare is exact, so
    // supplierRelation must be given with the same padding as the stored field.
    return field != 0 && use->GetFieldPadded(field) == supplierRelation;
}

bool GetRelationFlorEcomSwitches(TDbfTb *table, const QString &relationNumber, TFlorEcomSwitches &switches)
{
    // These switches are on unless the field starts with N, so an unknown relation gets all three
    // on. The return value is true in that case too and doesn't tell whether the relation exists.
    switches.first = !RelationField(table, relationNumber, 93, false).startsWith(QLatin1Char('N'));
    switches.second = !RelationField(table, relationNumber, 94, false).startsWith(QLatin1Char('N'));
    switches.third = !RelationField(table, relationNumber, 95, false).startsWith(QLatin1Char('N'));
    return true;
}

bool GetRelationEktSwitches(TDbfTb *table, const QString &relationNumber, bool &first, bool &second)
{
    // Here only a J switches on, so both are off for an unknown relation, unlike the FlorEcom
    // switches.
    first = IsJ(RelationField(table, relationNumber, 101, false));
    second = IsJ(RelationField(table, relationNumber, 102, false));
    return true;
}

// ---- relation types ----

namespace {

// No index is selected here; the search relies on the table's current index being the one on the
// type code.
bool LocateType(TDbfTb &table, const QString &type)
{
    const QString key = KeyValueFor(table, 1, type);
    return !key.isEmpty() && SeekExact(table, key) && table.GetFieldPadded(1) == key;
}

// The first type in index order whose buyer switch is "J" and whose
// independent-buyer switch is as asked.
QString FirstBuyerType(TDbfTb *table, bool independent)
{
    TTableUse use(nullptr, table, TableIdRELTYP);
    if (!use) {
        return QString();
    }
    TDbfTb &t = *use.Table();
    for (t.First(); !t.Eof(); t.Next()) {
        if (IsBlank(t.GetFieldPadded(1))) {
            continue;
        }
        const bool buyer = t.GetFieldPadded(4) == QLatin1String("J");
        const QString five = t.GetFieldPadded(5);
        // A type must say J or N outright to be chosen: a blank field 5 fits neither request, and
        // such a type is passed over.
        if (buyer && (independent ? five == QLatin1String("J") : five == QLatin1String("N"))) {
            return t.GetFieldPadded(1);
        }
    }
    return QString();
}

} // namespace

bool RelationTypeHasAdminNumbers(TDbfTb *table, const QString &type)
{
    if (IsBlank(type)) {
        return false;
    }
    TTableUse use(nullptr, table, TableIdRELTYP);
    if (!use || !LocateType(*use.Table(), type)) {
        return false;
    }
    // One J among the fields 4, 7 and 8 is enough.
    return IsJ(use->GetFieldPadded(4)) || IsJ(use->GetFieldPadded(8)) || IsJ(use->GetFieldPadded(7));
}

QString GetRelationTypeSwitches(TDbfTb *table, const QString &type)
{
    if (IsBlank(type)) {
        return QString();
    }
    TTableUse use(nullptr, table, TableIdRELTYP);
    if (!use || !LocateType(*use.Table(), type)) {
        return QString();
    }
    QString switches;
    // Fields 3 to 8 are joined without separators and with their padding. With one-character
    // fields the result has 6 characters, and field f is found at position f - 3.
    for (int f = 3; f <= 8; ++f) {
        switches += use->GetFieldPadded(f);
    }
    return switches;
}

QString GetDefaultEanRelationType(TDbfTb *table) { return FirstBuyerType(table, true); }
QString GetDefaultRelationType(TDbfTb *table) { return FirstBuyerType(table, false); }

QString FindRelationTypeBySwitches(QObject *owner, TDbfTb *table, bool grower, bool buyer, bool carrier,
                                   bool supplier, bool independentBuyer)
{
    TTableUse use(owner, table, TableIdRELTYP);
    if (!use) {
        return QString();
    }
    TDbfTb &t = *use.Table();
    QString result;
    for (t.First(); !t.Eof(); t.Next()) {
        if (IsBlank(t.GetFieldPadded(1))) {
            continue;
        }
        // All five switches must agree, and anything but a J counts as off, so a blank field
        // matches false. The walk goes on after a match, which makes the last matching type in
        // index order the result.
        if (IsJ(t.GetFieldPadded(3)) == grower && IsJ(t.GetFieldPadded(4)) == buyer &&
            IsJ(t.GetFieldPadded(7)) == carrier && IsJ(t.GetFieldPadded(6)) == supplier &&
            IsJ(t.GetFieldPadded(5)) == independentBuyer) {
            result = t.GetFieldPadded(1);
        }
    }
    return result;
}

// ---- countries ----

void FindCountry(QObject *owner, TDbfTb *table, const QString &countryCode, QString &number, QString &name)
{
    // Both results are cleared first, so a country that isn't found leaves them empty instead of
    // holding an earlier answer.
    number.clear();
    name.clear();
    if (IsBlank(countryCode)) {
        return;
    }
    TTableUse use(owner, table, TableIdLAND);
    // The search by country code needs the fourth index, so a table with fewer indexes gives no
    // result.
    if (!use || use->IndexCount() < 4) {
        return;
    }
    TDbfTb &t = *use.Table();
    t.SetIndexNr(4);
    const QString code = KeyValueFor(t, 3, countryCode);
    if (!code.isEmpty() && SeekExact(t, code) && t.GetFieldPadded(3) == code) {
        number = t.GetFieldPadded(1);
        name = t.GetFieldPadded(4);
    }
}

QString GetCountryField3(TDbfTb *table, const QString &countryNumber)
{
    if (IsBlank(countryNumber)) {
        return QString();
    }
    TTableUse use(nullptr, table, TableIdLAND);
    if (!use) {
        return QString();
    }
    const QString key = KeyValueFor(*use.Table(), 1, countryNumber);
    if (!key.isEmpty() && SeekExact(*use.Table(), key) && use->GetFieldPadded(1) == key) {
        return use->GetFieldPadded(3);
    }
    return QString();
}
