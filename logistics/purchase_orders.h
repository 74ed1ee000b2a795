#pragma once

// Purchase orders (BESTEL): one record per company and order number, the
// header of the lines in BSTRGL (purchase_order_lines.h). A header travels
// as a field-value list whose item N is field N.
//
// Field 1 company, 2 order number (company counter "BST"), 3 order date,
// 4 supplier (RELATIE), 5 the supplier's search code, 6, 8, 9 free texts,
// 7 print and fax marks, 10 delivery method, 11 delivery date, 12 payment
// method, 13 employee, 14 order total, 15 note marker, 16 "J" while the
// order was never stored, 17 field 11 as "yyyymmdd", 18 the year of the
// order date, 19 company followed by supplier.
//
// Window thread only.

#include "core/general/date_functions.h"
#include "core/lists.h"

#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class TDbfTb;

namespace purchase_order_fields {
inline constexpr int kCompany = 1;
inline constexpr int kNumber = 2;
inline constexpr int kOrderDate = 3;
inline constexpr int kSupplier = 4;
inline constexpr int kSupplierCode = 5;
inline constexpr int kPrintMarks = 7;
inline constexpr int kDeliveryMethod = 10;
inline constexpr int kDeliveryDate = 11;
inline constexpr int kPaymentMethod = 12;
inline constexpr int kEmployee = 13;
inline constexpr int kTotal = 14;
inline constexpr int kNoteMarker = 15;
inline constexpr int kNew = 16;
inline constexpr int kDeliverySortDate = 17;
inline constexpr int kYear = 18;
inline constexpr int kCompanySupplier = 19;
inline constexpr int kLast = 19;
} // namespace purchase_order_fields

// The company counter of the purchase-order numbers.
inline constexpr const char *kPurchaseOrderCounter = "BST";

// The key of the order's lines and note: the company number in the width
// of BESTEL field 1 followed by the order number right-aligned in the width
// of field 2 (3 and 6 when the table cannot be read).
QString PurchaseOrderKey(const QString &company, const QString &orderNumber);

// The workstation lock item of an order that is open in a lines window.
QString PurchaseOrderLockItem(const QString &company, const QString &orderNumber);

// The number a new order of the company is offered (read, not taken): the
// counter "BST", at least 1, right-aligned in the number's width. Empty when
// the company record is locked elsewhere (the lock's message was shown) or
// the company does not exist.
QString ProposePurchaseOrderNumber(QObject *owner, const QString &company);

// The delivery date a new order starts with: the working date plus 1 day on
// a Thursday, plus 3 on a Friday, plus 2 on any other day.
TDateTime DefaultPurchaseDeliveryDate(TDateTime workingDate);

// Prepares the list as a new order of the number: field 3 the working date,
// fields 6 to 19 cleared, field 11 the default delivery date, field 13 the
// employee, field 15 "*", field 16 "J". Fields 1, 2, 4 and 5 stay, so that
// several orders for one supplier are entered in a row.
void PrepareNewPurchaseOrder(TStrList &header, TDateTime workingDate, const QString &employee);

// Writes a header (`mode` "K" from the header window and at the start of a
// lines save, "R" at its end; both write alike). A new order (field 16 "J")
// takes its number for good from the counter "BST" with field 2 as lower
// bound and is marked "N"; then field 17 = field 11 as "yyyymmdd" (blanks
// when field 11 is blank), a blank field 3 the working date, a blank field
// 18 the year of field 3; the record with key fields 1 and 2 is overwritten
// or a free record is used. The list is updated with what was written.
// False, with nothing written, when the table cannot be opened or no number
// could be taken (the company record locked elsewhere): a header is never
// stored without its number.
bool WritePurchaseOrderHeader(QObject *owner, TDbfTb *table, TStrList &header, const QString &mode);

// Reads the order into the list (item N field N); false when it does not
// exist.
bool ReadPurchaseOrderHeader(TDbfTb *table, const QString &company, const QString &orderNumber,
                             TStrList &header);

// Appends each supplier (field 4) the list does not hold yet. False when the
// table cannot be opened.
bool CollectRelationsInBestel(TDbfTb *table, QStringList &relations);
// Every order whose supplier is in `oldNumbers` gets the number at the same
// position of `newNumbers` in field 4, and field 19 rebuilt as field 1
// followed by that number. False when the table cannot be opened.
bool RenumberRelationsInBestel(TDbfTb *table, const QStringList &oldNumbers, const QStringList &newNumbers);
// Installs RenumberRelationsInBestel where the duplicate-relation clean-up
// renumbers the suppliers of the purchase orders, so that an order's
// company-and-supplier key follows a merged supplier.
void InstallPurchaseOrderServices();

// What the two above and those of the order lines share, for the table
// `tableId` (the caller's `table` when it is that one) and its relation field
// `field`: the relations appended in table order, and the renumbering, where
// `alsoSet` (when given) sets what follows from the new number on the record
// being edited.
bool CollectRelationsInField(TDbfTb *table, int tableId, int field, QStringList &relations);
bool RenumberRelationsInField(TDbfTb *table, int tableId, int field, const QStringList &oldNumbers,
                              const QStringList &newNumbers,
                              const std::function<void(TDbfTb &, const QString &)> &alsoSet = {});
