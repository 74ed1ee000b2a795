#pragma once

// The export of invoiced sales orders to the accounting package (Unit 4):
// a debtor file with one record per buyer and an invoice file with per
// invoice a header record ("F"), ledger records ("G") and VAT records ("B").
// Order archiving runs it over its selection of orders and archives only
// when it succeeds.
//
// Files: the names come from the company record (debtor file field 78,
// invoice file field 79). Both are appended to, created when missing, and
// held under an exclusive flock(2) lock for the whole run; when another
// process holds either of them nothing is written. Records are plain text in
// Windows-1252, each ended by CR LF; every field is cut to its length and
// padded on the right with spaces.
//
// Debtor record, 572 characters (positions 1-based, length):
//     1 34 bank account (RELATIE 40)     254  5 invoice discount (34 / 100)
//    38  1 VAT liable "J"/"N"            259  1 credit-limitation code (BEDRF 77)
//    54  1 BEDRF 76 ("N" when empty)     326 25 mobile (11)
//    55 40 first contact's name (RLCONT) 351 40 name (3)
//    95  8 debtor number (41)            431 30 place (6)
//   103 60 e-mail (12)                   461  7 giro account (42)
//   163 25 fax (10)                      468 10 postcode (5)
//   188 65 internet address (13)         481 40 address (4)
//   253  1 RELATIE 43                    524 25 telephone (8)
//                                        565  8 search code (2)
// every other position blank.
//
// Invoice record, 255 characters, the kind at 242:
//    35 12, 47 12   VAT amount ("B")
//    59 12, 71 12   amount ("G"), base amount ("B")
//   107  3 payment condition (RELATIE 44, "F")   111 1 "J" ("F")
//   112  1 accounting VAT code ("G", "B")        115 1 "G" ("G", "B")
//   116  1 BEDRF 76 ("F")                        117 3 day book (BEDRF 75, "F")
//   120  8 debtor number (all)                   136 15, 151 15 total ("F")
//   166 10 invoice date as stored ("F")          176 8 invoice number (all)
//   184  8 ledger account ("G")                  210 2 month of the invoice ("F")
//   242  1 "F", "G" or "B"
// Amounts have 2 decimals, rounded half away from zero, and stand
// left-aligned.
//
// Exported stamp: ORDER field 48 "J". An invoice whose first order carries
// it is not exported again. The stamps of an invoice are written only after
// its records are in the file and flushed, so a run that fails half-way
// never marks an invoice that the accounting did not get; at worst an
// invoice is written again by the next run.
//
// Every refusal and failure is logged in the message log and shown for 10
// seconds. Window thread only.

#include <QString>

class TRcSlTb;

inline constexpr int kDebtorRecordLength = 572;
inline constexpr int kInvoiceRecordLength = 255;

// The values of one debtor record, as they go into the record.
struct TDebtorRecord {
    QString bankAccount;
    QString vatLiable;
    QString ledgerSetting;
    QString contactName;
    QString debtorNumber;
    QString email;
    QString fax;
    QString internet;
    QString journalCode;
    QString invoiceDiscount;
    QString creditLimitCode;
    QString mobile;
    QString name;
    QString place;
    QString giroAccount;
    QString postcode;
    QString address;
    QString telephone;
    QString searchCode;
};

// The values of one invoice record; what a kind does not use stays empty.
// The amounts fill both of their fields.
struct TInvoiceRecord {
    QString vatAmount;
    QString amount;
    QString paymentCondition;
    QString invoiceFlag;
    QString vatCode;
    QString ledgerMark;
    QString ledgerSetting;
    QString dayBook;
    QString debtorNumber;
    QString total;
    QString invoiceDate;
    QString invoiceNumber;
    QString ledgerAccount;
    QString period;
    QString kind;
};

// The record texts without line end: kDebtorRecordLength and
// kInvoiceRecordLength characters.
QString BuildDebtorRecord(const TDebtorRecord &record);
QString BuildInvoiceRecord(const TInvoiceRecord &record);

// Writes the debtor and invoice records of the orders of sales method "FAC"
// in the selection (a selection table of ORDER: company, order number) and
// stamps their orders. True when every part succeeded; false when a setting
// is missing, a file is in use, relation data the accounting needs is
// missing (the message names the field; no debtor record after the first
// failing relation and no invoice at all), an invoice's relation is missing
// (that invoice is skipped, the others are written), an invoice order has
// no invoice number yet (reported, not booked) or a write failed. A
// selection without orders of "FAC" writes nothing and is true, whatever
// the settings.
bool ExportAccountingFiles(TRcSlTb &selection);
