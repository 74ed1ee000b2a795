#include "logistics/purchase_orders.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "masters/company.h"
#include "masters/relation_cleanup.h"

using table_use::PaddedField;
using table_use::TTableUse;
namespace f = purchase_order_fields;

namespace {

const TKeyFields kHeaderKey { 2, f::kCompany, f::kNumber };

int WidthOf(TDbfTb *table, int field, int fallback)
{
    return table != nullptr && table->Active() && field <= table->FieldCount() ? table->FieldSize(field) : fallback;
}

QString RightAligned(const QString &text, int width)
{
    return text.trimmed().rightJustified(width, QLatin1Char(' '), true);
}

} // namespace

QString PurchaseOrderKey(const QString &company, const QString &orderNumber)
{
    TTableUse use(nullptr, nullptr, TableIdBESTEL);
    const int companyWidth = use ? use->FieldSize(f::kCompany) : 3;
    const int numberWidth = use ? use->FieldSize(f::kNumber) : 6;
    return company.leftJustified(companyWidth, QLatin1Char(' '), true) + RightAligned(orderNumber, numberWidth);
}

QString PurchaseOrderLockItem(const QString &company, const QString &orderNumber)
{
    return QStringLiteral("INK.ORD:") + company + orderNumber;
}

QString ProposePurchaseOrderNumber(QObject *owner, const QString &company)
{
    TTableUse use(nullptr, nullptr, TableIdBESTEL);
    const int width = use ? use->FieldSize(f::kNumber) : 6;
    const QString number = NextCompanySequenceNumber(owner, company, QString(width, QLatin1Char(' ')), 1,
                                                     QString::fromLatin1(kPurchaseOrderCounter));
    if (number.trimmed().isEmpty()) {
        return QString();
    }
    return RightAligned(number, width);
}

TDateTime DefaultPurchaseDeliveryDate(TDateTime workingDate)
{
    const QDate day = DateTimeToQDate(workingDate);
    int days = 2;
    if (day.dayOfWeek() == Qt::Thursday) {
        days = 1;
    } else if (day.dayOfWeek() == Qt::Friday) {
        days = 3;
    }
    return QDateToDateTime(day.addDays(days));
}

void PrepareNewPurchaseOrder(TStrList &header, TDateTime workingDate, const QString &employee)
{
    TTableUse use(nullptr, nullptr, TableIdBESTEL);
    const int dateWidth = use ? use->FieldSize(f::kOrderDate) : 10;
    const int deliveryWidth = use ? use->FieldSize(f::kDeliveryDate) : 10;
    const int last = use ? std::max(use->FieldCount(), int(f::kLast)) : int(f::kLast);
    header.Put(f::kOrderDate, DateToText(dateWidth, workingDate));
    for (int field = 6; field <= last; ++field) {
        header.Put(field, QString());
    }
    header.Put(f::kDeliveryDate, DateToText(deliveryWidth, DefaultPurchaseDeliveryDate(workingDate)));
    header.Put(f::kEmployee, employee);
    header.Put(f::kNoteMarker, QStringLiteral("*"));
    header.Put(f::kNew, QStringLiteral("J"));
}

bool WritePurchaseOrderHeader(QObject *owner, TDbfTb *table, TStrList &header, const QString &mode)
{
    Q_UNUSED(mode); // "K" and "R" write alike
    TTableUse use(owner, table, TableIdBESTEL);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    if (IsBlank(header.Get(f::kCompany))) {
        header.Put(f::kCompany, CurrentCompanyNumber);
    }
    const int numberWidth = t.FieldSize(f::kNumber);
    if (header.Get(f::kNew).trimmed() == QLatin1String("J")) {
        const QString number = NextCompanySequenceNumber(owner, header.Get(f::kCompany),
                                                         RightAligned(header.Get(f::kNumber), numberWidth), 2,
                                                         QString::fromLatin1(kPurchaseOrderCounter));
        if (number.trimmed().isEmpty()) {
            return false;
        }
        header.Put(f::kNumber, RightAligned(number, numberWidth));
        header.Put(f::kNew, QStringLiteral("N"));
    } else {
        if (IsBlank(header.Get(f::kNumber))) {
            return false;
        }
        header.Put(f::kNumber, RightAligned(header.Get(f::kNumber), numberWidth));
    }
    const QString delivery = header.Get(f::kDeliveryDate);
    header.Put(f::kDeliverySortDate, IsBlank(delivery) ? QString(8, QLatin1Char(' ')) : DateTextToYmd(delivery));
    if (IsBlank(header.Get(f::kOrderDate))) {
        header.Put(f::kOrderDate, DateToText(t.FieldSize(f::kOrderDate), WorkingDate));
    }
    if (IsBlank(header.Get(f::kYear))) {
        header.Put(f::kYear, DateTextToYmd(header.Get(f::kOrderDate)).left(4));
    }
    t.SaveListByKey(header, t.FieldCount(), kHeaderKey);
    return true;
}

bool ReadPurchaseOrderHeader(TDbfTb *table, const QString &company, const QString &orderNumber,
                             TStrList &header)
{
    TTableUse use(nullptr, table, TableIdBESTEL);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    const QString key[2] = { company.leftJustified(t.FieldSize(f::kCompany), QLatin1Char(' '), true),
                             RightAligned(orderNumber, t.FieldSize(f::kNumber)) };
    if (IsBlank(key[1]) || !t.FindKeyFields(key, kHeaderKey) || PaddedField(t, f::kCompany) != key[0] ||
        PaddedField(t, f::kNumber) != key[1]) {
        return false;
    }
    header.Clear();
    t.ReadRecordToList(header, t.FieldCount());
    return true;
}

bool CollectRelationsInField(TDbfTb *table, int tableId, int field, QStringList &relations)
{
    TTableUse use(nullptr, table, tableId);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    TIndexScope natural(t, 0);
    for (t.First(); !t.Eof(); t.Next()) {
        const QString relation = PaddedField(t, field);
        if (!relations.contains(relation)) {
            relations.append(relation);
        }
    }
    return true;
}

bool RenumberRelationsInField(TDbfTb *table, int tableId, int field, const QStringList &oldNumbers,
                              const QStringList &newNumbers,
                              const std::function<void(TDbfTb &, const QString &)> &alsoSet)
{
    TTableUse use(nullptr, table, tableId);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    TIndexScope natural(t, 0);
    for (t.First(); !t.Eof(); t.Next()) {
        const int at = oldNumbers.indexOf(PaddedField(t, field));
        if (at < 0 || at >= newNumbers.size()) {
            continue;
        }
        t.EditWithRetry(2000);
        t.SetFieldText(field, newNumbers.at(at));
        if (alsoSet) {
            alsoSet(t, newNumbers.at(at));
        }
        t.Post();
    }
    return true;
}

bool CollectRelationsInBestel(TDbfTb *table, QStringList &relations)
{
    return CollectRelationsInField(table, TableIdBESTEL, f::kSupplier, relations);
}

bool RenumberRelationsInBestel(TDbfTb *table, const QStringList &oldNumbers, const QStringList &newNumbers)
{
    return RenumberRelationsInField(table, TableIdBESTEL, f::kSupplier, oldNumbers, newNumbers,
                                    [](TDbfTb &t, const QString &number) {
                                        t.SetFieldText(f::kCompanySupplier, PaddedField(t, f::kCompany) + number);
                                    });
}

void InstallPurchaseOrderServices()
{
    RelationMergeServices().replaceRelationInPurchaseOrders = RenumberRelationsInBestel;
}
