#pragma once

// The sales archive (ARCHIEF): the sales of orders kept after the order
// archiving has deleted the orders, one record per buyer, date, product and
// set of characteristics with the quantities and amounts of equal sales
// summed. Its writer and the relation collection and renumbering of the
// relation clean-up.
//
// Every routine works on the current company and takes the caller's open
// archive, or opens ARCHIEF for the call when the caller passes none; a
// caller's table gets its own index back. Edits use the table layer's
// retries; a last failure reaches the caller as the table layer's error,
// with the records changed so far kept.
//
// Window thread only.

#include <QString>
#include <QStringList>

class TDbfTb;

namespace archive_fields {
constexpr int kCompany = 1;
constexpr int kNumber = 2;
constexpr int kBuyer = 3;
constexpr int kAuctionDate = 4;  // auction or settlement date, "yyyymmdd"
constexpr int kProduct = 5;
constexpr int kVbnProduct = 6;
constexpr int kQuantity = 9;
constexpr int kAmount = 11;
constexpr int kTransporter = 18;
constexpr int kAuctionCentre = 19;
constexpr int kSupplyDate = 27;  // supply or delivery date, "yyyymmdd"
constexpr int kDecorum = 29;
constexpr int kFieldCount = 30;
} // namespace archive_fields

// Adds one sale. values holds the texts of ARCHIEF fields 3 to 8, 12 to 21
// and 23 to 30 at index field - 1 (the other items are not read; a short
// list counts as blanks), in the stored form of the fields. A record of the
// company with the same 24 fields (every field but the record number, the
// VBN product code, the two sums and the two empty fields) gets the quantity
// and the amount added in one edit; otherwise a new record is saved under
// the next free number of the counter "ARCHIEF": a number that is already
// used (after the counter ran past its width and began again) is passed
// over, so no archived sale is ever overwritten.
// False, with nothing written, when the archive or the counter cannot be had
// (the table layer has reported that): the caller must then keep the order
// the sale came from.
bool AddToSalesArchive(TDbfTb *archive, const QStringList &values, const QString &quantity, const QString &amount);

// Adds the buyer (field 3) and transporter (field 18) of every archive
// record, in RELATIE's stored form, to relations unless it holds the number
// already. False when the archive cannot be opened.
bool CollectArchiveRelations(TDbfTb *archive, QStringList &relations);

// Replaces, in fields 3 and 18 of every archive record, each number of
// oldNumbers by the number at the same place in newNumbers. False when the
// archive cannot be opened or the lists differ in length (nothing written).
bool ReplaceArchiveRelations(TDbfTb *archive, const QStringList &oldNumbers, const QStringList &newNumbers);

class QObject;

// The clean-ups of the archive and of the two histories: every record of the
// current company dated on or before the cutoff (a date text as typed,
// "dd-mm-yyyy" or "dd-mm-yy") is deleted, one record at a time, as the table
// layer deletes (the record is blanked and free for reuse). A record without
// a date is kept, as is everything when the cutoff is no date. They show the
// progress display "Archief opschonen" through the interaction service;
// cancelling it sets the caller's flag (when given) but the clean-up runs to
// its end, so the table is never left half cleaned for a reason nobody sees.
// False, with nothing deleted, when the table cannot be opened.
//   CleanUpSalesArchive: ARCHIEF by the auction or settlement date (field 4).
//   CleanUpInvoiceHistory: ARCFAK by the invoice date (field 7).
//   CleanUpDeliveryNoteHistory: ARCBON by the delivery date (field 7); its
//   company is field 2.
bool CleanUpSalesArchive(QObject *owner, QObject *window, TDbfTb *archive, bool *cancel, const QString &cutoff);
bool CleanUpInvoiceHistory(QObject *owner, QObject *window, TDbfTb *invoiceHistory, bool *cancel,
                           const QString &cutoff);
bool CleanUpDeliveryNoteHistory(QObject *owner, QObject *window, TDbfTb *deliveryNoteHistory, bool *cancel,
                                const QString &cutoff);
