#pragma once

// The invoice history (ARCFAK) as the rest of the program asks it: which
// year an archived invoice number belongs to.
//
// ARCFAK fields used: 1 company number, 2 invoice year, 3 invoice number.
// The routine takes the caller's open table, or opens ARCFAK for the call
// when the caller passes none; a caller's table gets its own index back.
//
// Window thread only.

#include <QString>

class QObject;
class TDbfTb;

// The invoice year (ARCFAK field 2, padded to its width) of the company's
// invoice with that number; the lowest year when the number occurs in
// several. Empty when there is none, for a blank number, and when the table
// cannot be opened (the table layer has reported that).
QString LookupArchivedInvoice(QObject *window, TDbfTb *invoiceHistory, const QString &companyNumber,
                              const QString &invoiceNumber);
