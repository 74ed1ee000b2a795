/*
 * Looks up, lists and saves the received FlorEcom orders in the FEORD tables. An order is found by
 * company, identification and buyer; FeOrderKeyOf joins these into the key under which FEORDC and
 * FEORDR hold its parties and lines, and that key with a line number leads to FEORDS, FEORDL and
 * FEORDRC. The readers pad their search texts to the field widths, search, and compare the record
 * found before they use it. Most take a table from the caller or null, and poll `stop` by
 * reference where they have it. Flags in FEORD fields 11, 30 and 31 decide which orders the
 * selections give.
 */
#include "edi/florecom_order_queries.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/lists.h"
#include "core/tables/table_list.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"

#include <cmath>
#include <exception>
#include <functional>
#include <memory>

using table_use::TTableUse;
using table_use::TrimBoth;

namespace {

// Leading blanks stay and count towards the length, so this suits left-aligned fields. A
// right-aligned "   565" cut to 3 would come out as blanks.
QString Cut(const QString &text, int length) { return TrimRightSpaces(text).left(length); }

// Keys are searched and compared at full field width; an unpadded text would not equal what
// GetFieldPadded answers.
QString Padded(const QString &text, int width) { return PadRight(text, std::uint16_t(width), QLatin1Char(' ')); }

// Stands on the first record of the key (field 1, padded to its width) on
// the table's index over fields 1 and 2, and calls `visit` on each record of
// that key in index order while it answers true.
template <class Visit> void ForEachRecordOfKey(TDbfTb &table, const QString &keyText, Visit visit)
{
    const QString key = Padded(keyText, table.FieldWidth(1));
    const QString search[2] = {key, QString()};
    // The first number of TKeyFields is the count of key fields, the others are the fields. The
    // answer is not used: an empty second field is there to land before the key's records, and the
    // loop's own test ends the walk at once when there are none.
    table.FindKeyFields(search, TKeyFields{2, 1, 2});
    // Compared at full width, so a search for "12" does not run on into the records of "123".
    for (; !table.Eof() && table.GetFieldPadded(1) == key; table.Next()) {
        if (!visit(table)) {
            break;
        }
    }
}

// Compares as a number: " 1" and "1.0" count as one, while blank or other text does not.
bool IsOne(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && value == 1;
}

// Copies one party record into its slot, cutting each text to the length given here. Field 2, the
// slot itself, is left to the caller.
void ReadParty(const TDbfTb &table, TFeParty &party)
{
    party.gln = Cut(table.GetFieldText(3), 13);
    party.contact1Code = Cut(table.GetFieldText(6), 13);
    party.contact1Name = Cut(table.GetFieldText(7), 35);
    party.contact1Phone = Cut(table.GetFieldText(8), 15);
    party.contact1Fax = Cut(table.GetFieldText(9), 15);
    party.contact2Code = Cut(table.GetFieldText(10), 13);
    party.contact2Name = Cut(table.GetFieldText(11), 35);
    party.contact2Phone = Cut(table.GetFieldText(12), 15);
    party.contact2Fax = Cut(table.GetFieldText(13), 15);
    // The five codes stand side by side in fields 14 to 18.
    for (int i = 0; i < 5; ++i) {
        party.codes[std::size_t(i)] = Cut(table.GetFieldText(14 + i), 3);
    }
}

// Walks the key's party records into the slots they name; a record whose
// slot is no whole number from 0 to 8, or whose GLN is blank, is passed over.
void ReadPartiesOfKey(TDbfTb &table, const QString &keyText, std::array<TFeParty, kFePartySlots> &parties)
{
    ForEachRecordOfKey(table, keyText, [&parties](TDbfTb &record) {
        bool ok = false;
        const double slot = record.GetFieldText(2).trimmed().toDouble(&ok);
        // The range is tested on the double before the cast to an index, so "-1", "2.5" or "9"
        // cannot reach the array. When two records name the same slot, the later one in index
        // order stays.
        if (ok && slot >= 0 && slot <= kFePartySlots - 1 && slot == std::floor(slot) &&
            !IsBlank(record.GetFieldText(3))) {
            ReadParty(record, parties[std::size_t(slot)]);
        }
        return true;
    });
}

} // namespace

// Each part is padded to its width in FEORD, so the parts stand at fixed places in the key.
// Trailing blanks of the GLN go first, or a text padded wider than the field would lengthen the
// key.
QString FeOrderKeyOf(const TDbfTb &orders, const QString &company, const QString &orderId, const QString &buyerGln)
{
    return Padded(company, orders.FieldWidth(1)) + Padded(orderId, orders.FieldWidth(2)) +
           Padded(TrimRightSpaces(buyerGln), orders.FieldWidth(17));
}

// The record is emptied before anything else, so after false it holds no data of an order read
// earlier.
bool ReadFeOrderHeader(TDbfTb *table, const QString &company, const QString &orderId, TFeOrderHeaderRecord &record,
                       const QString &buyerGln)
{
    record = TFeOrderHeaderRecord();
    if (IsBlank(orderId)) {
        return false;
    }
    // With a null `table` the use opens FEORD itself; it tests false when there is no table to
    // work on.
    TTableUse use(nullptr, table, TableIdFEORD);
    if (!use) {
        return false;
    }
    TDbfTb &orders = *use.Table();
    const QString key[3] = {Padded(company, orders.FieldWidth(1)), Padded(orderId, orders.FieldWidth(2)),
                            Padded(TrimRightSpaces(buyerGln), orders.FieldWidth(17))};
    // The three fields are compared as well, so that a neighbouring record is never taken for the
    // order.
    if (!orders.FindKeyFields(key, TKeyFields{3, 1, 2, 17}) || orders.GetFieldPadded(1) != key[0] ||
        orders.GetFieldPadded(2) != key[1] || orders.GetFieldPadded(17) != key[2]) {
        return false;
    }
    record.lineLevelForm = orders.GetFieldText(53).trimmed().toUpper() == QLatin1String("J");
    record.senderGln = Cut(orders.GetFieldText(6), 35);
    record.associationCode = Cut(orders.GetFieldText(35), 6);
    record.testFlag = orders.GetFieldText(32).left(1);
    record.deliveryDate = Cut(orders.GetFieldText(20), 10);
    record.deliveryTime = Cut(orders.GetFieldText(21), 5);
    record.remark = Cut(orders.GetFieldText(16), 70);
    // A first version has no earlier response to refer to, so these two stay empty for it. For
    // another version, or one that is no number, they are read.
    if (!IsOne(orders.GetFieldText(4))) {
        record.previousResponseNumber = orders.GetFieldText(33).trimmed().left(13);
        record.previousResponseVersion = Cut(orders.GetFieldText(34), 3);
    }
    // Number and version are right-aligned, so the blanks in front go before the cut.
    record.orderNumber = TrimLeftSpaces(orders.GetFieldText(3)).left(13);
    record.orderVersion = TrimLeftSpaces(orders.GetFieldText(4)).left(3);
    // Slot 0 is the buyer, known from the order's own key. ReadFeOrderContacts may fill the slot
    // again when FEORDC has a record for it.
    record.parties[0].gln = Cut(orders.GetFieldText(17), 13);
    record.currency = Cut(orders.GetFieldText(13), 3);
    record.orderCode = Cut(orders.GetFieldText(14), 3);
    record.packageCount = TextToFloat(orders.GetFieldText(15));
    record.packageTypeCode = Cut(orders.GetFieldText(29), 3);
    record.replyTo = Cut(orders.GetFieldText(37), 255);
    return true;
}

// Call it after ReadFeOrderHeader, which empties the whole record. Slots without a record in
// FEORDC keep what they had, such as the buyer's GLN in slot 0.
void ReadFeOrderContacts(TDbfTb *table, const QString &orderKey, TFeOrderHeaderRecord &record)
{
    if (IsBlank(orderKey)) {
        return;
    }
    TTableUse use(nullptr, table, TableIdFEORDC);
    if (!use) {
        return;
    }
    ReadPartiesOfKey(*use.Table(), orderKey, record.parties);
}

// The slots are emptied first, so a blank key or a table that cannot be opened gives empty
// parties, not those of the previous line.
void ReadFeLineParties(TDbfTb *table, const QString &lineKey, std::array<TFeParty, kFePartySlots> &parties)
{
    parties = {};
    if (IsBlank(lineKey)) {
        return;
    }
    TTableUse use(nullptr, table, TableIdFEORDRC);
    if (!use) {
        return;
    }
    ReadPartiesOfKey(*use.Table(), lineKey, parties);
}

// `codes` and `values` run in step: the same index is the same record, and both are at full field
// width. True also for a line without characteristics; false means that the table could not be
// used.
bool ListFeLineCharacteristics(TDbfTb *table, const QString &lineKey, QStringList &codes, QStringList &values)
{
    codes.clear();
    values.clear();
    TTableUse use(nullptr, table, TableIdFEORDS);
    if (!use) {
        return false;
    }
    ForEachRecordOfKey(*use.Table(), lineKey, [&](TDbfTb &record) {
        codes << record.GetFieldPadded(3);
        values << record.GetFieldPadded(4);
        return true;
    });
    return true;
}

// Stores the whole list, position n being field n, under the key of fields 1, 2 and 17. It writes
// over what others changed meanwhile; SaveFeOrderHeaderChanges is the one that merges.
bool SaveFeOrderHeaderRecord(TStrList &header)
{
    TDbList list;
    if (!OpenDbfTbls(nullptr, {TTableSpec(int(TableIdFEORD))}, false, list)) {
        return false;
    }
    TDbfTb *orders = list.GetTable(TableIdFEORD);
    // The default is also put into the caller's list. "N" leaves the order among those still to be
    // answered, see CollectFeOrdersToAnswer.
    if (IsBlank(header.Get(30))) {
        header.Put(30, QStringLiteral("N"));
    }
    try {
        orders->SaveListByKey(header, orders->FieldCount(), TKeyFields{3, 1, 2, 17});
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

// Merges three states of the order: `loaded` as it was read, `header` as it is now, and the record
// on disk. Say a remark was read as "A" and changed to "B", while field 30 was read as "N" and
// another workstation has set it to "J": the remark becomes "B" and field 30 stays "J".
bool SaveFeOrderHeaderChanges(const TStrList &loaded, TStrList &header)
{
    constexpr int kKeyFields[] = {1, 2, 17};
    bool sameKey = true;
    for (int field : kKeyFields) {
        // Merging needs the record that was read. With a blank or changed key field there is no
        // such record, and the list is saved whole.
        sameKey = sameKey && !IsBlank(loaded.Get(field)) && loaded.Get(field) == header.Get(field);
    }
    if (!sameKey) {
        return SaveFeOrderHeaderRecord(header);
    }
    TDbList list;
    if (!OpenDbfTbls(nullptr, {TTableSpec(int(TableIdFEORD))}, false, list)) {
        return false;
    }
    TDbfTb *orders = list.GetTable(TableIdFEORD);
    const int count = orders->FieldCount();
    try {
        orders->SetIndexNr(1);
        const QString key[3] = {Padded(header.Get(1), orders->FieldWidth(1)),
                                Padded(header.Get(2), orders->FieldWidth(2)),
                                Padded(header.Get(17), orders->FieldWidth(17))};
        const bool stored = orders->FindKeyFields(key, TKeyFields{3, 1, 2, 17}) && !orders->Eof() &&
                            orders->GetFieldPadded(1) == key[0] && orders->GetFieldPadded(2) == key[1] &&
                            orders->GetFieldPadded(17) == key[2];
        // The order is no longer stored, so there is nothing to merge with. The table is closed
        // first because SaveFeOrderHeaderRecord opens FEORD in a list of its own.
        if (!stored) {
            list.CloseAll();
            return SaveFeOrderHeaderRecord(header);
        }
        orders->EditWithRetry(2000);
        // Read under the lock: what another workstation wrote since the
        // window's read is what the unchanged fields keep.
        for (int field = 1; field <= count; ++field) {
            // An unchanged field takes the value on disk, also in the caller's list, which
            // therefore ends up equal to what is stored.
            if (header.Get(field) == loaded.Get(field)) {
                header.Put(field, orders->GetFieldPadded(field));
            }
        }
        // Tested after the merge, since the merge itself can bring in a blank from the disk.
        if (IsBlank(header.Get(30))) {
            header.Put(30, QStringLiteral("N"));
        }
        orders->SetFieldsFromList(header, count);
    } catch (const std::exception &) {
        // An exception after EditWithRetry leaves the record in edit. Cancel ends that without
        // storing the half-set fields.
        if (orders->State() != plonix::dbase::CursorState::Browse) {
            orders->Cancel();
        }
        return false;
    }
    return true;
}

// ---- The line record of the order response; selections by flag, single
// values and stamps -----------------------------------------------------------

namespace {

bool IsYes(const QString &text) { return text.trimmed().toUpper() == QLatin1String("J"); }

// The order of (company, identification, buyer) on index 1; the table stands
// on it when true.
bool FindFeOrder(TDbfTb &orders, const QString &company, const QString &orderId, const QString &buyerGln)
{
    const QString key[3] = {Padded(company, orders.FieldWidth(1)), Padded(orderId, orders.FieldWidth(2)),
                            Padded(TrimRightSpaces(buyerGln), orders.FieldWidth(17))};
    // Success of the search alone is not enough; the record must carry the three key texts in
    // full.
    return orders.FindKeyFields(key, TKeyFields{3, 1, 2, 17}) && !orders.Eof() &&
           orders.GetFieldPadded(1) == key[0] && orders.GetFieldPadded(2) == key[1] &&
           orders.GetFieldPadded(17) == key[2];
}

// The line numbers are stored right-aligned; a caller may hand one trimmed.
QString StoredLineNumber(const TDbfTb &lines, const QString &lineNumber)
{
    // With a field 2 of 5 characters, "7" and "    7" both become "    7".
    return PadLeft(lineNumber.trimmed(), std::uint16_t(lines.FieldWidth(2)), QLatin1Char(' '));
}

// `orderKey` is the joined key of FeOrderKeyOf. The table stands on the line when this answers
// true.
bool FindFeLine(TDbfTb &lines, const QString &orderKey, const QString &lineNumber)
{
    const QString key[2] = {Padded(orderKey, lines.FieldWidth(1)), StoredLineNumber(lines, lineNumber)};
    return lines.FindKeyFields(key, TKeyFields{2, 1, 2}) && !lines.Eof() && lines.GetFieldPadded(1) == key[0] &&
           lines.GetFieldPadded(2) == key[1];
}

// The party record of a slot of an order or a line.
bool FindPartySlot(TDbfTb &parties, const QString &key, int slot)
{
    // The slot is searched right-aligned: slot 3 in a field of two characters is " 3".
    const QString values[2] = {Padded(key, parties.FieldWidth(1)),
                               PadLeft(QString::number(slot), std::uint16_t(parties.FieldWidth(2)), QLatin1Char(' '))};
    return parties.FindKeyFields(values, TKeyFields{2, 1, 2}) && !parties.Eof() &&
           parties.GetFieldPadded(1) == values[0] && parties.GetFieldPadded(2) == values[1];
}

// Shared by the order and line variants, which differ in table and key. `gln` comes back at full
// field width, or empty when the slot has no record.
void PartyId(TDbfTb *table, int tableId, const QString &key, int slot, QString &gln)
{
    gln.clear();
    if (IsBlank(key)) {
        return;
    }
    TTableUse use(nullptr, table, tableId);
    if (use && FindPartySlot(*use.Table(), key, slot)) {
        gln = use->GetFieldPadded(3);
    }
}

// On false the two codes are empty, but the names keep what the caller had in them, so use the
// names after true alone.
bool PartyContacts(TDbfTb *table, int tableId, const QString &key, int slot, QString &code1, QString &code2,
                   QString &name1, QString &name2)
{
    code1.clear();
    code2.clear();
    if (IsBlank(key)) {
        return false;
    }
    TTableUse use(nullptr, table, tableId);
    if (!use || !FindPartySlot(*use.Table(), key, slot)) {
        return false;
    }
    code1 = use->GetFieldPadded(6);
    code2 = use->GetFieldPadded(10);
    name1 = use->GetFieldPadded(7);
    name2 = use->GetFieldPadded(11);
    return true;
}

// The company's orders whose flags pass `wanted`, in key order.
bool CollectFeOrders(TDbfTb *table, const QString &company, QStringList &orderIds, const bool &stop,
                     QStringList &buyerGlns, const std::function<bool(const TDbfTb &)> &wanted)
{
    orderIds.clear();
    buyerGlns.clear();
    TTableUse use(nullptr, table, TableIdFEORD);
    if (!use) {
        return false;
    }
    // The company is the first field of the order's key, so the walk covers exactly this company's
    // orders. `orderIds` and `buyerGlns` run in step, as an identification needs its buyer to find
    // the order again.
    ForEachRecordOfKey(*use.Table(), company, [&](TDbfTb &order) {
        if (stop) {
            return false;
        }
        if (!IsBlank(order.GetFieldText(2)) && wanted(order)) {
            orderIds << order.GetFieldPadded(2);
            buyerGlns << order.GetFieldPadded(17);
        }
        return true;
    });
    // A stopped walk answers false, and the lists then hold just the part collected so far.
    return !stop;
}

// True when `value` is a whole multiple of `divisor`: 12 divides 36 but not 40. A divisor of 0
// divides nothing, which keeps fmod from being asked for it.
bool Divides(double divisor, double value)
{
    return divisor != 0 && std::fmod(value, divisor) == 0;
}

} // namespace

// Expresses a number of pieces in the ordered unit when it comes out whole, otherwise in pieces.
// With 240 pieces, 10 per inner package, 120 per outer package and 4 layers, unit "003" gives 24,
// "004" gives 240 / 30 = 8 and "005" gives 2. With 245 pieces "005" does not come out whole, and
// the result is 245 with "001".
void FeResponseQuantity(double pieces, double perInner, double perOuter, double layers, const QString &unit,
                        double &quantity, QString &responseUnit)
{
    const double q = double(RoundToInteger(pieces));
    const double a = double(RoundToInteger(perInner));
    const double b = double(RoundToInteger(perOuter));
    const double c = double(RoundToInteger(layers));
    // One zero among the four is enough for quantity 0 without a unit, even when the ordered unit
    // would not use that number.
    if (q == 0 || a == 0 || b == 0 || c == 0) {
        quantity = 0;
        responseUnit.clear();
        return;
    }
    const QString u = unit.trimmed();
    // Whole pieces per layer: 100 pieces in 3 layers give 33. More layers than pieces give 0,
    // which the "004" case below rules out.
    const double perLayer = std::trunc(b / c);
    if (u == QLatin1String("003") && Divides(a, q)) {
        quantity = q / a;
        responseUnit = u;
    } else if (u == QLatin1String("004") && perLayer != 0 && Divides(perLayer, q)) {
        quantity = q / perLayer;
        responseUnit = u;
    } else if (u == QLatin1String("005") && Divides(b, q)) {
        quantity = q / b;
        responseUnit = u;
    } else {
        quantity = q;
        responseUnit = QStringLiteral("001");
    }
}

// Fills the record from one FEORDR line; characteristics and conditions come from calls of their
// own afterwards, since this one empties the record. Reading can use up a number: a line without a
// reference in field 83 draws the next one on each call, and nothing here writes it back to the
// line.
bool ReadFeOrderLine(QObject *owner, TDbfTb *table, const QString &orderKey, TFeOrderLineRecord &record,
                     const QString &lineNumber)
{
    record = TFeOrderLineRecord();
    if (IsBlank(lineNumber) || IsBlank(orderKey)) {
        return false;
    }
    TTableUse use(owner, table, TableIdFEORDR);
    if (!use || !FindFeLine(*use.Table(), orderKey, lineNumber)) {
        return false;
    }
    const TDbfTb &lines = *use.Table();
    // Codes and numbers are stored right-aligned: cut from their first
    // character, or a code like "   565" would lose its digits.
    auto text = [&lines](int field, int length) { return TrimBoth(lines.GetFieldText(field)).left(length); };
    auto number = [&lines](int field) { return TextToFloat(lines.GetFieldText(field)); };
    record.vbnCode = text(6, 7);
    record.lineNumber = number(2);
    record.subLine = text(3, 3);
    record.messageLineNumber = number(4);
    record.productNumber = text(7, 10);
    record.description = text(8, 35);
    // The response quantity is worked out from the pieces in field 26 and the packing in fields
    // 18, 21 and 22; field 10 is the ordered unit it tries to keep.
    FeResponseQuantity(number(26), number(18), number(21), number(22), lines.GetFieldText(10),
                       record.responseQuantity, record.responseUnit);
    record.deliveryDate = text(78, 10);
    record.deliveryTime = text(79, 5);
    record.remark = text(23, 70);
    record.price = number(11);
    record.priceCode = text(12, 3);
    record.priceCurrency = text(13, 3);
    record.secondPrice = number(14);
    record.secondPriceCode = text(15, 3);
    record.secondPriceCurrency = text(16, 3);
    record.innerPackageCode = text(17, 4);
    record.innerPackageGeneralCode = text(65, 3);
    record.piecesPerInnerPackage = number(18);
    record.unit2Measure = number(19);
    record.innerMarking = text(36, 35);
    record.innerMarkingType = text(37, 4);
    record.outerMarking = text(38, 35);
    record.outerMarkingType = text(39, 3);
    record.outerPackageCode = text(20, 3);
    record.outerPackageGeneralCode = text(64, 3);
    record.piecesPerOuterPackage = number(21);
    record.layersPerOuterPackage = number(22);
    record.documentCode = text(30, 3);
    // The other references stand side by side in fields 31 to 35.
    for (int i = 0; i < 5; ++i) {
        record.otherReferences[std::size_t(i)] = text(31 + i, 30);
    }
    record.sellerAgentOrderNumber = text(63, 31);
    record.buyerOrderNumber = text(46, 31);
    record.partyTexts[0] = text(41, 24);
    record.partyTexts[1] = text(42, 24);
    record.offerReference = text(62, 26);
    record.spareLineText = text(67, 13);
    record.contractNumber = text(68, 13);
    // Taken from the first character without trimming, unlike the texts above.
    record.status = lines.GetFieldText(5).left(1);
    for (int i = 0; i < 3; ++i) {
        record.itemIdentifications[std::size_t(i)] = text(72 + i, 26);
    }
    record.paymentTerms = text(82, 3);
    record.sellerVnReference = text(83, 26);
    if (IsBlank(record.sellerVnReference)) {
        // Every answer of such a line carries a reference of its own; the
        // number is the reference, so it is kept without its alignment.
        record.sellerVnReference =
            NextSequenceNumber(owner, QStringLiteral("FLORECOMKWEKERREF"), QString(lines.FieldWidth(83), QLatin1Char(' ')), 2)
                .trimmed()
                .left(26);
    }
    record.sellerAgentVnReference = text(84, 26);
    record.sellerAgentAagReference = text(85, 26);
    record.sellerAagReference = text(86, 26);
    record.buyerAajReference = text(87, 26);
    record.sellerAgentAajReference = text(88, 26);
    return true;
}

// Call it after ReadFeOrderLine, which empties the record; entries that are not reached here keep
// what they had.
void ReadFeOrderLineCharacteristics(TDbfTb *table, const QString &lineKey, TFeOrderLineRecord &record)
{
    if (IsBlank(lineKey)) {
        return;
    }
    TTableUse use(nullptr, table, TableIdFEORDS);
    if (!use) {
        return;
    }
    std::size_t next = 0;
    ForEachRecordOfKey(*use.Table(), lineKey, [&](TDbfTb &stored) {
        // The array is full: the walk ends and further records of the line are left out.
        if (next >= record.characteristics.size()) {
            return false;
        }
        const QString code = Cut(stored.GetFieldText(3), 3);
        const QString value = Cut(stored.GetFieldText(4), 3);
        if (!IsBlank(code) && !IsBlank(value)) {
            // `next` moves on only for a stored pair, so records with a blank code or value leave
            // no gap in the array.
            record.characteristics[next++] = {code, value};
        }
        return true;
    });
}

// Works as ReadFeOrderLineCharacteristics does, with a description as third text, and likewise
// belongs after ReadFeOrderLine.
void ReadFeOrderLineConditions(TDbfTb *table, const QString &lineKey, TFeOrderLineRecord &record)
{
    if (IsBlank(lineKey)) {
        return;
    }
    TTableUse use(nullptr, table, TableIdFEORDL);
    if (!use) {
        return;
    }
    std::size_t next = 0;
    ForEachRecordOfKey(*use.Table(), lineKey, [&](TDbfTb &stored) {
        if (next >= record.conditions.size()) {
            return false;
        }
        const QString code = Cut(stored.GetFieldText(3), 3);
        // The value loses its leading blanks before the cut, so a right-aligned "     5" gives "5"
        // and not three blanks.
        const QString value = TrimLeftSpaces(stored.GetFieldText(4)).left(3);
        if (!IsBlank(code) && !IsBlank(value)) {
            record.conditions[next++] = {code, value, Cut(stored.GetFieldText(5), 70)};
        }
        return true;
    });
}

// Gives the whole order as a list in which position n is field n at full width.
bool ReadFeOrderRecord(TDbfTb *table, const QString &company, const QString &orderId, const bool &stop,
                       TStrList &record, const QString &buyerGln)
{
    record.Clear();
    if (IsBlank(orderId)) {
        return false;
    }
    TTableUse use(nullptr, table, TableIdFEORD);
    if (!use || !FindFeOrder(*use.Table(), company, orderId, buyerGln)) {
        return false;
    }
    for (int n = 1; n <= use->FieldCount(); ++n) {
        record.Put(n, use->GetFieldPadded(n));
    }
    // A stop makes the answer false although the list has been filled; the caller should then drop
    // it.
    return !stop;
}

// The line's counterpart of ReadFeOrderRecord. The line number may come trimmed, as FindFeLine
// aligns it.
bool ReadFeOrderLineRecord(TDbfTb *table, const QString &orderKey, const QString &lineNumber, const bool &stop,
                           TStrList &record)
{
    record.Clear();
    if (IsBlank(lineNumber) || IsBlank(orderKey)) {
        return false;
    }
    TTableUse use(nullptr, table, TableIdFEORDR);
    if (!use || !FindFeLine(*use.Table(), orderKey, lineNumber)) {
        return false;
    }
    use->ReadRecordToList(record, use->FieldCount());
    return !stop;
}

// Field 11 must be "J" and field 30 not yet "J"; a blank field 30 counts as still to be answered.
bool CollectFeOrdersToAnswer(TDbfTb *orders, const QString &company, QStringList &orderIds, const bool &stop,
                             QStringList &buyerGlns)
{
    return CollectFeOrders(orders, company, orderIds, stop, buyerGlns, [](const TDbfTb &order) {
        return IsYes(order.GetFieldText(11)) && !IsYes(order.GetFieldText(30));
    });
}

// The next stage after CollectFeOrdersToAnswer: field 30 is "J" and field 31 is not.
// SetFeOrderStamps writes these two fields and so moves an order from one selection to the next.
bool CollectFeOrdersForConversion(TDbfTb *orders, const QString &company, QStringList &orderIds, const bool &stop,
                                  QStringList &buyerGlns)
{
    return CollectFeOrders(orders, company, orderIds, stop, buyerGlns, [](const TDbfTb &order) {
        return IsYes(order.GetFieldText(11)) && IsYes(order.GetFieldText(30)) && !IsYes(order.GetFieldText(31));
    });
}

bool CollectFeOrderLineNumbers(TDbfTb *table, const QString &orderKey, QStringList &numbers, bool acceptedOnly,
                               bool anyStatus)
{
    numbers.clear();
    if (IsBlank(orderKey)) {
        return false;
    }
    TTableUse use(nullptr, table, TableIdFEORDR);
    if (!use) {
        return false;
    }
    ForEachRecordOfKey(*use.Table(), orderKey, [&](TDbfTb &line) {
        const QString status = line.GetFieldText(5).trimmed().toUpper();
        const bool accepted = status == QLatin1String("G") || status == QLatin1String("B");
        // `anyStatus` takes lines with some status and outweighs `acceptedOnly`, which takes "G"
        // and "B". With both false the list stays empty, and a line with a blank status is never
        // taken.
        if ((anyStatus && !status.isEmpty()) || (acceptedOnly && accepted)) {
            numbers << line.GetFieldPadded(2);
        }
        return true;
    });
    return true;
}

// Differs from ListFeLineCharacteristics in that a blank key answers false and the walk can be
// stopped; after a stop the lists are incomplete and the answer is false.
bool ReadFeLineCharacteristics(TDbfTb *table, const QString &lineKey, QStringList &codes, const bool &stop,
                               QStringList &values)
{
    codes.clear();
    values.clear();
    if (IsBlank(lineKey)) {
        return false;
    }
    TTableUse use(nullptr, table, TableIdFEORDS);
    if (!use) {
        return false;
    }
    ForEachRecordOfKey(*use.Table(), lineKey, [&](TDbfTb &record) {
        if (stop) {
            return false;
        }
        codes << record.GetFieldPadded(3);
        values << record.GetFieldPadded(4);
        return true;
    });
    return !stop;
}

// `lineKey` is the order's key followed by the line number; the order's own parties are under the
// shorter key, see GetFeOrderPartyId.
void GetFeLinePartyId(TDbfTb *lineParties, const QString &lineKey, int slot, QString &gln)
{
    PartyId(lineParties, TableIdFEORDRC, lineKey, slot, gln);
}

void GetFeOrderPartyId(TDbfTb *orderParties, const QString &orderKey, int slot, QString &gln)
{
    PartyId(orderParties, TableIdFEORDC, orderKey, slot, gln);
}

// Contacts at the level of the line; there is no fallback to the order's contacts when the line
// has none in this slot.
bool GetFeLinePartyContacts(TDbfTb *lineParties, const QString &lineKey, int slot, QString &code1, QString &code2,
                            QString &name1, QString &name2)
{
    return PartyContacts(lineParties, TableIdFEORDRC, lineKey, slot, code1, code2, name1, name2);
}

bool GetFeOrderPartyContacts(TDbfTb *orderParties, const QString &orderKey, int slot, QString &code1,
                             QString &code2, QString &name1, QString &name2)
{
    return PartyContacts(orderParties, TableIdFEORDC, orderKey, slot, code1, code2, name1, name2);
}

// Answers whether an order of whichever company has "N" in field 11. `currentCompany` is set to
// true when one belongs to the current company but is never set to false here, so the caller must
// start it at false.
bool HasUnhandledFeOrders(QObject *owner, TDbfTb *table, const bool &stop, bool &currentCompany)
{
    TTableUse use(owner, table, TableIdFEORD);
    if (!use) {
        return false;
    }
    TDbfTb &orders = *use.Table();
    const QString current = Padded(CurrentCompanyNumber, orders.FieldWidth(1));
    bool found = false;
    orders.GoToFirstUsed(TKeyFields{2, 1, 2});
    for (; !orders.Eof() && !stop; orders.Next()) {
        // The flag must really be "N"; a blank field 11 does not count as unhandled.
        if (IsBlank(orders.GetFieldText(1)) || orders.GetFieldText(11).trimmed().toUpper() != QLatin1String("N")) {
            continue;
        }
        found = true;
        if (orders.GetFieldPadded(1) == current) {
            currentCompany = true;
            // Both answers are known now, so the rest of the table need not be read. An order of
            // another company does not end the walk, as one of the current company may still
            // follow.
            break;
        }
    }
    return found;
}

// Reads the "J" in field 52. False also covers a blank identification, an order that is not found
// and a table that cannot be used.
bool IsIbsFeOrder(TDbfTb *table, const QString &company, const QString &orderId, const QString &buyerGln)
{
    if (IsBlank(orderId)) {
        return false;
    }
    TTableUse use(nullptr, table, TableIdFEORD);
    return use && FindFeOrder(*use.Table(), company, orderId, buyerGln) && IsYes(use->GetFieldText(52));
}

// Gives the remark as GetFieldText answers it, without the cut to 70 characters that
// ReadFeOrderHeader makes. It is empty after false.
bool GetFeOrderRemark(TDbfTb *table, const QString &company, const QString &orderId, QString &remark,
                      const QString &buyerGln)
{
    remark.clear();
    if (IsBlank(orderId)) {
        return false;
    }
    TTableUse use(nullptr, table, TableIdFEORD);
    if (!use || !FindFeOrder(*use.Table(), company, orderId, buyerGln)) {
        return false;
    }
    remark = use->GetFieldText(16);
    return true;
}

// Mind the order of the arguments: field 31 comes before field 30. An empty text leaves its field
// as it is.
bool SetFeOrderStamps(TDbfTb *table, const QString &company, const QString &orderId, const QString &field31,
                      const QString &field30, const QString &buyerGln)
{
    if (IsBlank(orderId)) {
        return false;
    }
    TTableUse use(nullptr, table, TableIdFEORD);
    if (!use) {
        return false;
    }
    TDbfTb &orders = *use.Table();
    // An order that is not there has nothing to stamp and counts as done; false is kept for a
    // blank identification or a table that cannot be used.
    if (!FindFeOrder(orders, company, orderId, buyerGln)) {
        return true;
    }
    // The fields are posted one by one, 30 first. When "J" is written to both and the second post
    // does not happen, CollectFeOrdersForConversion still finds the order.
    if (!field30.isEmpty()) {
        orders.SetFieldAndPost(30, field30);
    }
    if (!field31.isEmpty()) {
        orders.SetFieldAndPost(31, field31);
    }
    return true;
}
