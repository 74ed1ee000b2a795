#include "edi/florecom_order_queries.h"

#include "core/general/text_functions.h"
#include "core/lists.h"
#include "core/tables/table_list.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"

#include <cmath>
#include <exception>
#include <memory>

using table_use::TTableUse;

namespace {

QString Cut(const QString &text, int length) { return TrimRightSpaces(text).left(length); }

QString Padded(const QString &text, int width) { return PadRight(text, std::uint16_t(width), QLatin1Char(' ')); }

bool IsOne(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && value == 1;
}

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
    for (int i = 0; i < 5; ++i) {
        party.codes[std::size_t(i)] = Cut(table.GetFieldText(14 + i), 3);
    }
}

// Walks the key's party records into the slots they name; a record whose
// slot is no whole number from 0 to 8, or whose GLN is blank, is passed over.
void ReadPartiesOfKey(TDbfTb &table, const QString &keyText, std::array<TFeParty, kFePartySlots> &parties)
{
    const QString key = Padded(keyText, table.FieldWidth(1));
    const QString values[2] = {key, QString()};
    table.FindKeyFields(values, TKeyFields{2, 1, 2});
    for (; !table.Eof() && table.GetFieldPadded(1) == key; table.Next()) {
        bool ok = false;
        const double slot = table.GetFieldText(2).trimmed().toDouble(&ok);
        if (!ok || slot < 0 || slot > kFePartySlots - 1 || slot != std::floor(slot) ||
            IsBlank(table.GetFieldText(3))) {
            continue;
        }
        ReadParty(table, parties[std::size_t(slot)]);
    }
}

} // namespace

QString FeOrderKeyOf(const TDbfTb &orders, const QString &company, const QString &orderId, const QString &buyerGln)
{
    return Padded(company, orders.FieldWidth(1)) + Padded(orderId, orders.FieldWidth(2)) +
           Padded(TrimRightSpaces(buyerGln), orders.FieldWidth(17));
}

bool ReadFeOrderHeader(TDbfTb *table, const QString &company, const QString &orderId, TFeOrderHeaderRecord &record,
                       const QString &buyerGln)
{
    record = TFeOrderHeaderRecord();
    if (IsBlank(orderId)) {
        return false;
    }
    TTableUse use(nullptr, table, TableIdFEORD);
    if (!use) {
        return false;
    }
    TDbfTb &orders = *use.Table();
    const QString key[3] = {Padded(company, orders.FieldWidth(1)), Padded(orderId, orders.FieldWidth(2)),
                            Padded(TrimRightSpaces(buyerGln), orders.FieldWidth(17))};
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
    if (!IsOne(orders.GetFieldText(4))) {
        record.previousResponseNumber = orders.GetFieldText(33).trimmed().left(13);
        record.previousResponseVersion = Cut(orders.GetFieldText(34), 3);
    }
    record.orderNumber = TrimLeftSpaces(orders.GetFieldText(3)).left(13);
    record.orderVersion = TrimLeftSpaces(orders.GetFieldText(4)).left(3);
    record.parties[0].gln = Cut(orders.GetFieldText(17), 13);
    record.currency = Cut(orders.GetFieldText(13), 3);
    record.orderCode = Cut(orders.GetFieldText(14), 3);
    record.packageCount = TextToFloat(orders.GetFieldText(15));
    record.packageTypeCode = Cut(orders.GetFieldText(29), 3);
    record.replyTo = Cut(orders.GetFieldText(37), 255);
    return true;
}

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

bool ListFeLineCharacteristics(TDbfTb *table, const QString &lineKey, QStringList &codes, QStringList &values)
{
    codes.clear();
    values.clear();
    TTableUse use(nullptr, table, TableIdFEORDS);
    if (!use) {
        return false;
    }
    TDbfTb &records = *use.Table();
    const QString key = Padded(lineKey, records.FieldWidth(1));
    const QString search[2] = {key, QString()};
    records.FindKeyFields(search, TKeyFields{2, 1, 2});
    for (; !records.Eof() && records.GetFieldPadded(1) == key; records.Next()) {
        codes << records.GetFieldPadded(3);
        values << records.GetFieldPadded(4);
    }
    return true;
}

bool SaveFeOrderHeaderRecord(TStrList &header)
{
    TDbList list;
    if (!OpenDbfTbls(nullptr, {TTableSpec(int(TableIdFEORD))}, false, list)) {
        return false;
    }
    TDbfTb *orders = list.GetTable(TableIdFEORD);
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
