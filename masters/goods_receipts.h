#pragma once

// Goods receipts (ONTVNG): the header of a receipt of a purchase-order line.
// Field 1 company, 2 purchase-order number, 3 receipt number (company
// counter "ONT"), 4 supplier relation, 5 date, 6 company followed by
// purchase-order number, 7 "J" while the receipt has no number of its own,
// 8 purchase-order line, 9 a copy of the purchase order's field 18.
//
// Window thread only.

#include "core/lists.h"

#include <QString>
#include <QStringList>

class QObject;
class TDbfTb;

// The receipts whose supplier (field 4) is in `oldNumbers` get the number
// at the same position of `newNumbers`; numbers are compared as stored.
// False when the table cannot be opened.
bool RenumberRelationsInOntvng(TDbfTb *table, const QStringList &oldNumbers, const QStringList &newNumbers);
// Appends each supplier of the receipts that the list does not hold yet.
bool CollectRelationsInOntvng(TDbfTb *table, QStringList &relations);

// The number a new receipt of the company is offered (read, not taken):
// the counter "ONT" right-aligned in the receipt number's width.
QString ProposeGoodsReceiptNumber(const QString &companyNumber);

// Writes a receipt from its field-value list (item N field N): field 6 is
// made from 1 and 2; a new receipt (field 7 "J") takes its number from the
// company's counter "ONT" with the typed number as lower bound and is marked
// "N"; a blank field 9 takes the purchase order's field 18 when the order
// exists. The list is updated with what was written. False, with nothing
// written, when no number could be taken or the table cannot be opened.
bool WriteGoodsReceipt(QObject *owner, TStrList &fields);
