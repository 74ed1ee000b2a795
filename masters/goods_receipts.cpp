/*
 * Maintains the ONTVNG table for code that hands in its own open table or none; each routine
 * reaches it through a TTableUse and gives up when that is empty. Two routines walk the whole
 * table over the supplier field, one to replace numbers and one to gather them. The other two deal
 * with a receipt's number: the proposal only shows the counter, the write advances it, completes
 * the caller's list and saves that under company, order and receipt number.
 */
#include "masters/goods_receipts.h"

#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/company.h"
#include "masters/table_use_p.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

using masters_internal::PaddedField;
using masters_internal::TTableUse;

namespace {

constexpr int kSupplierField = 4;
const TKeyFields kReceiptKey { 3, 1, 2, 3 };

// The purchase orders belong to the purchasing tables, which an installation
// may not have yet: without the table no order is found and nothing is
// reported.
QString PurchaseOrderField18(const QString &company, const QString &order)
{
    // Tested before the open, because opening a table that is not there would not stay silent.
    if (!QFileInfo::exists(IncludeTrailingPathDelimiter(DataDirectory) + u"BESTEL.DBF"_s)) {
        return QString();
    }
    TTableUse use(nullptr, nullptr, TableIdBESTEL);
    if (!use || use->FieldCount() < 18) {
        return QString();
    }
    const QString key[2] = { company, order };
    if (!use->FindKeyFields(key, TKeyFields { 2, 1, 2 })) {
        return QString();
    }
    return PaddedField(*use.Table(), 18);
}

} // namespace

bool RenumberRelationsInOntvng(TDbfTb *table, const QStringList &oldNumbers, const QStringList &newNumbers)
{
    TTableUse use(nullptr, table, TableIdONTVNG);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    // Physical order, so rewriting a field during the walk cannot shift the record's place in it.
    TIndexScope natural(t, 0);
    for (t.First(); !t.Eof(); t.Next()) {
        // A record is looked up once, so exchanges work: old {A, B} with new {B, A} swaps the two.
        // Of a number listed twice the first position counts.
        const int at = oldNumbers.indexOf(PaddedField(t, kSupplierField));
        if (at < 0 || at >= newNumbers.size()) {
            continue;
        }
        t.EditWithRetry(2000);
        t.SetFieldText(kSupplierField, newNumbers.at(at));
        t.Post();
    }
    return true;
}

bool CollectRelationsInOntvng(TDbfTb *table, QStringList &relations)
{
    TTableUse use(nullptr, table, TableIdONTVNG);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    TIndexScope natural(t, 0);
    for (t.First(); !t.Eof(); t.Next()) {
        const QString relation = PaddedField(t, kSupplierField);
        if (!relations.contains(relation)) {
            relations.append(relation);
        }
    }
    return true;
}

QString ProposeGoodsReceiptNumber(const QString &companyNumber)
{
    TTableUse use(nullptr, nullptr, TableIdONTVNG);
    // Six positions stand in when the table cannot be opened, so a proposal still comes back.
    const int width = use ? use->FieldSize(3) : 6;
    return NextCompanySequenceNumber(nullptr, companyNumber, QString(width, QLatin1Char(' ')), 1, u"ONT"_s);
}

bool WriteGoodsReceipt(QObject *owner, TStrList &fields)
{
    TTableUse use(owner, nullptr, TableIdONTVNG);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    const int width = t.FieldSize(3);
    // Must come first: field 6, the counter and the purchase-order lookup below all use the
    // company.
    if (fields.Get(1).trimmed().isEmpty()) {
        fields.Put(1, CurrentCompanyNumber);
    }
    // Both parts are padded or cut to their field widths, so the halves keep fixed positions: with
    // widths 3 and 6, "1" and "42" give "1  " and "    42".
    fields.Put(6, fields.Get(1).leftJustified(t.FieldSize(1), QLatin1Char(' '), true)
            + fields.Get(2).rightJustified(t.FieldSize(2), QLatin1Char(' '), true));
    if (fields.Get(7).trimmed() == QLatin1String("J")) {
        const QString typed = fields.Get(3).trimmed();
        const QString number = NextCompanySequenceNumber(
            owner, fields.Get(1), typed.rightJustified(width, QLatin1Char(' ')), 2, u"ONT"_s);
        // Leaves before the save; fields 1 and 6 of the list are filled by then.
        if (number.trimmed().isEmpty()) {
            return false;
        }
        fields.Put(3, number.trimmed().rightJustified(width, QLatin1Char(' ')));
        fields.Put(7, u"N"_s);
    }
    if (fields.Get(9).trimmed().isEmpty()) {
        fields.Put(9, PurchaseOrderField18(fields.Get(1), fields.Get(2)));
    }
    t.SaveListByKey(fields, t.FieldCount(), kReceiptKey);
    return true;
}
