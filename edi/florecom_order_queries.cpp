#include "edi/florecom_order_queries.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"

#include <cmath>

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
    TDbfTb &contacts = *use.Table();
    const QString key = Padded(orderKey, contacts.FieldWidth(1));
    const QString values[2] = {key, QString()};
    contacts.FindKeyFields(values, TKeyFields{2, 1, 2});
    for (; !contacts.Eof() && contacts.GetFieldPadded(1) == key; contacts.Next()) {
        bool ok = false;
        const double slot = contacts.GetFieldText(2).trimmed().toDouble(&ok);
        if (!ok || slot < 0 || slot > kFePartySlots - 1 || slot != std::floor(slot) ||
            IsBlank(contacts.GetFieldText(3))) {
            continue;
        }
        ReadParty(contacts, record.parties[std::size_t(slot)]);
    }
}
