#pragma once

// The order routines: the one place through which the rest of the program
// stores, reads and changes order headers (ORDER) outside the header
// window's own field handling.
//
// Accessors take the caller's open ORDER table or none: with a table index 1
// is selected for the call and the caller's index given back; with none the
// table is opened for the call. Company and order number are passed in their
// stored widths (a shorter text is right-aligned first). Readers give empty
// texts for a missing order; setters change nothing for a missing order and
// return whether the table could be used. Record edits wait through the
// table layer's edit with retry (2000 ms); an edit that still fails reaches
// the caller.
//
// The passes (payment status, conversions, period export) run with a
// progress display and stop at the first table error, which they log.
//
// Window thread only.

#include "core/lists.h"

#include <QString>
#include <QStringList>

class QObject;
class TDbfTb;

// ---- storing a header ----
//
// Stores the header held in `fields` (item N = ORDER field N). A new header
// (OSTS one blank) gets its number from the company counter "ORD" (a
// template may keep a free number typed by the user); a number that is in
// use already is never overwritten: numbers are taken until one is free.
// The combined keys 41 and 76 are filled, a template's dates are blanked,
// the invoice number, invoice dates and amount, payment date, cart totals,
// delivery-note status and the order values 65/66 of a stored header are
// kept. A changed delivery date moves the lines off their trips (their carts
// in standard carts come off the old trips) and a changed cart type corrects
// the trip loads of the lines; both run only when every trip lock
// "RIT:" + date + trip could be taken for `lockWindowId`, and nothing is
// stored otherwise. The transport order of the header is updated. `fields`
// is changed in place: the caller sees the number given and the keys.
bool WriteOrderRecord(QObject *window, int lockWindowId, TStrList &fields);

// ---- readers ----
bool ReadOrderHeaderBasics(TDbfTb *table, const QString &company, const QString &orderNumber,
    QString &cartType, QString &buyer, QString &salesMethod, QString &auctionCentre);
bool ReadOrderHeaderForQuestion(TDbfTb *table, const QString &company, const QString &orderNumber,
    QString &buyer, QString &transporter, QString &auctionCentre, QString &salesMethod,
    QString &deliveryDateYmd, QString &auctionDateYmd, QString &cartType, QString &deliveryLocation,
    QString &companyLocation);
QString GetOrderOIVDTM(TDbfTb *table, const QString &company, const QString &orderNumber);
QString GetOrderLetterStatus(TDbfTb *table, const QString &company, const QString &orderNumber);
QString GetOrderField83(TDbfTb *table, const QString &company, const QString &orderNumber);
QString GetOrderField84(TDbfTb *table, const QString &company, const QString &orderNumber);

// ---- setters ----
bool SetOrderLetterPrinted(TDbfTb *table, const QString &company, const QString &orderNumber);
bool SetOrderLetterStatus(
    TDbfTb *table, const QString &company, const QString &orderNumber, const QString &letter);
void SetOrderField83(
    TDbfTb *table, const QString &company, const QString &orderNumber, const QString &text);
// OAK, OAL and OAOZ := the three whole numbers, right-aligned.
bool SetOrderCartTotals(TDbfTb *table, const QString &company, const QString &orderNumber,
    int carts, int layers, int third);

// Adds the carts and layers of the order's "P" and "L" lines to the header:
// the carts rounded up to OAK, the layers rounded up less those carts to OAL,
// the unrounded carts (one decimal) to ORAKVTO1. The header is looked up
// under CurrentCompanyNumber, the lines under `company`. True when ORDER
// could be used.
bool AddLineCartsToOrderTotals(QObject *window, TDbfTb *orders, TDbfTb *lines,
    const QString &company, const QString &orderNumber);
// The same for the listed lines only (line numbers, compared trimmed): what
// a run that added these lines to an order of any age puts on top of the
// totals the order already had.
bool AddLinesCartsToOrderTotals(QObject *window, TDbfTb *orders, TDbfTb *lines,
    const QString &company, const QString &orderNumber, const QStringList &lineNumbers);

// Books back the stock of the order's lines and blanks the header; lines,
// carts and sort characteristics stay. When the stock could not be booked
// back (or no stock routine is installed) the header is kept and the reason
// logged. True when the header was deleted.
bool DeleteOrderHeader(
    QObject *mainWindow, TDbfTb *table, const QString &company, const QString &orderNumber);

// The state of today's delivery notes of the current company: 2 when an
// order of today has "F", "*" or "X", else 1 when one has "K", "V" or "G",
// else 0.
int GetOrderStatusLight(QObject *mainWindow, TDbfTb *table);

// ---- passes ----
// OBST of every order from the payment marks of its lines: "N" when a line
// is unpaid, else "G" when a line is "G", else "B"; an order without lines
// keeps its mark.
bool RecomputeOrderPaymentStatus(QObject *owner);
// Every blank OFACTNR becomes "0" right-aligned.
bool ConvertOrderInvoiceNumberBlanks(QObject *owner);
// OBDKPR := OBDRNR + ORLKPR in every record.
bool ConvertOrderCompanyBuyerKey(QObject *owner);
// The orders of the current company with an order date (OIODTM) from the
// first to the last date (date texts) go to the delivery-note export file;
// `orderCount`, when given, gets the number of orders of the period.
bool ExportDeliveryNotesForPeriod(
    QObject *owner, const QString &firstDate, const QString &lastDate, int *orderCount = nullptr);

// ---- the relation merge ----
// In every order: a buyer found in `oldNumbers` at position i becomes
// newNumbers[i], with OBDKPR and OZCKPR (searchCodes[i]) following; the
// transporters 1 and 2 and the distribution centre likewise.
bool ReplaceRelationInOrders(TDbfTb *table, const QStringList &oldNumbers,
    const QStringList &newNumbers, const QStringList &searchCodes);
// Adds every relation number the orders use (buyer, transporters,
// distribution centre, transhipment, fields 49, 72, 78, 79) that the list
// does not hold yet; a blank value once as well.
bool CollectOrderRelationNumbers(TDbfTb *table, QStringList &numbers);
