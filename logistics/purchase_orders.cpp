/*
 * Builds, numbers, stores and reads purchase order headers in BESTEL, and renumbers the suppliers
 * in them. A header travels as a list indexed by field number: PrepareNewPurchaseOrder fills it
 * and marks it new, and WritePurchaseOrderHeader then draws the order number, completes the dates
 * and saves it by company and number. ReadPurchaseOrderHeader finds it again with the same
 * alignment, company to the left and number to the right. The relation functions walk a whole
 * table instead, to collect or replace relation numbers.
 */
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
namespace pof = purchase_order_fields;

namespace {

const TKeyFields kHeaderKey { 2, pof::kCompany, pof::kNumber };

int WidthOf(TDbfTb *table, int field, int fallback)
{
    return table != nullptr && table->Active() && field <= table->FieldCount() ? table->FieldSize(field) : fallback;
}

// Trimming first makes the result the same for padded and unpadded input: "42" and "  42" both
// become "    42" at width 6. Longer text is cut to the width and loses its last characters.
QString PurchaseOrdersRightAligned(const QString &text, int width)
{
    return text.trimmed().rightJustified(width, QLatin1Char(' '), true);
}

} // namespace

// With widths 3 and 6, company "1" and number "42" give "1  " followed by "    42". Those widths
// also serve as the fallback when BESTEL cannot be used.
QString PurchaseOrderKey(const QString &company, const QString &orderNumber)
{
    TTableUse use(nullptr, nullptr, TableIdBESTEL);
    const int companyWidth = use ? use->FieldSize(pof::kCompany) : 3;
    const int numberWidth = use ? use->FieldSize(pof::kNumber) : 6;
    return company.leftJustified(companyWidth, QLatin1Char(' '), true) + PurchaseOrdersRightAligned(orderNumber, numberWidth);
}

// The parts are joined as given, without alignment, so callers must pass the same padded form to
// arrive at the same lock item.
QString PurchaseOrderLockItem(const QString &company, const QString &orderNumber)
{
    return QStringLiteral("INK.ORD:") + company + orderNumber;
}

QString ProposePurchaseOrderNumber(QObject *owner, const QString &company)
{
    TTableUse use(nullptr, nullptr, TableIdBESTEL);
    const int width = use ? use->FieldSize(pof::kNumber) : 6;
    const QString number = NextCompanySequenceNumber(owner, company, QString(width, QLatin1Char(' ')), 1,
                                                     QString::fromLatin1(kPurchaseOrderCounter));
    // Tested before aligning, because an empty number would otherwise come back as a string of
    // blanks instead of an empty one.
    if (number.trimmed().isEmpty()) {
        return QString();
    }
    return PurchaseOrdersRightAligned(number, width);
}

// The result never falls in a weekend: Wednesday plus 2 and Thursday plus 1 both give Friday,
// Friday plus 3 gives Monday, and Saturday and Sunday plus 2 give Monday and Tuesday.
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
    const int dateWidth = use ? use->FieldSize(pof::kOrderDate) : 10;
    const int deliveryWidth = use ? use->FieldSize(pof::kDeliveryDate) : 10;
    const int last = use ? std::max(use->FieldCount(), int(pof::kLast)) : int(pof::kLast);
    header.Put(pof::kOrderDate, DateToText(dateWidth, workingDate));
    // Clears what a previous order left in the list, up to the larger of the table's field count
    // and kLast. The defaults below come after it so that the loop cannot wipe them.
    for (int field = 6; field <= last; ++field) {
        header.Put(field, QString());
    }
    header.Put(pof::kDeliveryDate, DateToText(deliveryWidth, DefaultPurchaseDeliveryDate(workingDate)));
    header.Put(pof::kEmployee, employee);
    header.Put(pof::kNoteMarker, QStringLiteral("*"));
    header.Put(pof::kNew, QStringLiteral("J"));
}

// Completes the caller's header in place, so after a successful call it holds the number and dates
// as saved. False means the table could not be used or there was no order number; nothing is saved
// then.
bool WritePurchaseOrderHeader(QObject *owner, TDbfTb *table, TStrList &header, const QString &mode)
{
    Q_UNUSED(mode); // "K" and "R" write alike
    TTableUse use(owner, table, TableIdBESTEL);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    if (IsBlank(header.Get(pof::kCompany))) {
        header.Put(pof::kCompany, CurrentCompanyNumber);
    }
    const int numberWidth = t.FieldSize(pof::kNumber);
    if (header.Get(pof::kNew).trimmed() == QLatin1String("J")) {
        const QString number = NextCompanySequenceNumber(owner, header.Get(pof::kCompany),
                                                         PurchaseOrdersRightAligned(header.Get(pof::kNumber), numberWidth), 2,
                                                         QString::fromLatin1(kPurchaseOrderCounter));
        if (number.trimmed().isEmpty()) {
            return false;
        }
        header.Put(pof::kNumber, PurchaseOrdersRightAligned(number, numberWidth));
        // With the mark off, a second save of the same list rewrites this order instead of drawing
        // another number.
        header.Put(pof::kNew, QStringLiteral("N"));
    } else {
        if (IsBlank(header.Get(pof::kNumber))) {
            return false;
        }
        header.Put(pof::kNumber, PurchaseOrdersRightAligned(header.Get(pof::kNumber), numberWidth));
    }
    const QString delivery = header.Get(pof::kDeliveryDate);
    // An order without a delivery date gets eight blanks, the width of a year-month-day text.
    header.Put(pof::kDeliverySortDate, IsBlank(delivery) ? QString(8, QLatin1Char(' ')) : DateTextToYmd(delivery));
    if (IsBlank(header.Get(pof::kOrderDate))) {
        header.Put(pof::kOrderDate, DateToText(t.FieldSize(pof::kOrderDate), WorkingDate));
    }
    // Has to follow the order date default above, since the year is the first four characters of
    // that date as year-month-day: "20240305" gives "2024".
    if (IsBlank(header.Get(pof::kYear))) {
        header.Put(pof::kYear, DateTextToYmd(header.Get(pof::kOrderDate)).left(4));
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
    const QString key[2] = { company.leftJustified(t.FieldSize(pof::kCompany), QLatin1Char(' '), true),
                             PurchaseOrdersRightAligned(orderNumber, t.FieldSize(pof::kNumber)) };
    // A blank number is refused before searching, and both key fields are compared after it, so
    // only an exact match is accepted. The caller's header is not touched until then.
    if (IsBlank(key[1]) || !t.FindKeyFields(key, kHeaderKey) || PaddedField(t, pof::kCompany) != key[0] ||
        PaddedField(t, pof::kNumber) != key[1]) {
        return false;
    }
    header.Clear();
    t.ReadRecordToList(header, t.FieldCount());
    return true;
}

// Appends each distinct value to what the list already holds, so one list can gather from several
// tables. Values keep their padding, and a blank one is collected too.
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

// The two lists are paired by position, and the old numbers must be padded as the field is. Each
// record is looked up once by its old value: with 12 to 15 and 15 to 20, a record with 12 ends as
// 15, not 20.
bool RenumberRelationsInField(TDbfTb *table, int tableId, int field, const QStringList &oldNumbers,
                              const QStringList &newNumbers,
                              const std::function<void(TDbfTb &, const QString &)> &alsoSet)
{
    TTableUse use(nullptr, table, tableId);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    // Walking by an index on the field being changed could move a record during the loop, so that
    // it is skipped or met twice.
    TIndexScope natural(t, 0);
    for (t.First(); !t.Eof(); t.Next()) {
        const int at = oldNumbers.indexOf(PaddedField(t, field));
        // An old number without a counterpart in the new list leaves the record as it is.
        if (at < 0 || at >= newNumbers.size()) {
            continue;
        }
        t.EditWithRetry(2000);
        t.SetFieldText(field, newNumbers.at(at));
        // Runs between edit and post, so dependent fields are stored together with the new number.
        if (alsoSet) {
            alsoSet(t, newNumbers.at(at));
        }
        t.Post();
    }
    return true;
}

bool CollectRelationsInBestel(TDbfTb *table, QStringList &relations)
{
    return CollectRelationsInField(table, TableIdBESTEL, pof::kSupplier, relations);
}

bool RenumberRelationsInBestel(TDbfTb *table, const QStringList &oldNumbers, const QStringList &newNumbers)
{
    return RenumberRelationsInField(table, TableIdBESTEL, pof::kSupplier, oldNumbers, newNumbers,
                                    [](TDbfTb &t, const QString &number) {
                                        // This field repeats the supplier behind the company, so
                                        // it has to change along with the supplier field.
                                        t.SetFieldText(pof::kCompanySupplier, PaddedField(t, pof::kCompany) + number);
                                    });
}

void InstallPurchaseOrderServices()
{
    RelationMergeServices().replaceRelationInPurchaseOrders = RenumberRelationsInBestel;
}
