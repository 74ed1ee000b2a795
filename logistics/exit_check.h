#pragma once

// The exit check: every loaded cart is scanned at the nursery's exit before
// it leaves. A scan counts the cart record (KARBEL KBATXSC := 1), moves the
// order's exit-check state (ORDER field 83: "001" waiting, "002" partly,
// "003" completely scanned) and queues the carts whose delivery notes are to
// be printed in SCANBUF under kind "UIT". The print server takes the queued
// carts one by one and prints their letters through the delivery-note print
// job in mode 16 (one order, a cart filter of one cart).
//
// Only the live records (KBVWNAVZ not "J") of product and batch lines (ORS
// "P" or "L") need a scan; a text line's record never holds a cart back.
//
// Barcode (12 characters): company (3), order number (6, leading zeros),
// cart record number KBVNR (3, leading zeros).
//
// TExitCheck is the logic behind the window "Uitgangscontrole"; it owns its
// tables. Window thread only.

#include "core/lists.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class TDbList;
class TDbfTb;

// One row of the window's order list.
struct TExitCheckRow {
    QString orderNumber; // ORDER 2 as stored
    QString buyer; // ORDER 4
    QString buyerName;
    int cartsToScan = 0;
    int totalCarts = 0;
};

// The parts of a 12-character barcode; false for any other length or a
// part that is not a number.
struct TExitCheckBarcode {
    QString company;
    QString orderNumber; // right-aligned in 6
    QString sequence; // right-aligned in 3
};
bool ParseExitCheckBarcode(const QString &barcode, TExitCheckBarcode &result);

// One queued cart of SCANBUF.
struct TExitCheckPrintRequest {
    QString company;
    QString orderNumber;
    QString cartNumber;
    TStrList answers; // item 60 send, 61 ORDER field 84, 99 "N"
};

class TExitCheck {
public:
    explicit TExitCheck(QObject *window);
    ~TExitCheck();
    TExitCheck(const TExitCheck &) = delete;
    TExitCheck &operator=(const TExitCheck &) = delete;

    // BEDRF, ORDREG, ORDER, RELATIE, PROD, KARBEL, SCANBUF; false when they
    // cannot be opened (the window then reports "PlonixKweker tabellen
    // konden niet geopend worden.").
    bool OpenTables();

    // The current company's orders whose field 83 is "001" or "002",
    // templates and forecasts left out, in order-number order.
    std::vector<TExitCheckRow> LoadOrders();
    // Recounts the row's carts; false when the order does not exist.
    bool RefreshOrderRow(TExitCheckRow &row);

    // What a scan did.
    struct TScanOutcome {
        QString message;
        QString company;
        QString orderNumber;
        bool counted = false; // the record's scan was counted
    };
    // Enter in the barcode field. `moveToOrder` moves the list to the row of
    // the order and tells whether the list has it.
    TScanOutcome Scan(const QString &barcode, const std::function<bool(const QString &orderNumber)> &moveToOrder);

    // "Afdrukken (F5)" for an order of the current company: asks "Order
    // niet compleet gescand. Doorgaan?" when not every cart is scanned, then
    // queues the scanned carts not printed yet. The number queued, -1 when
    // the question was answered no.
    int QueueScannedCarts(const QString &orderNumber);

    // The print server's run: every queued "UIT" record, oldest first, is
    // handed to `print` and removed from the queue. A print that fails is
    // removed all the same (so the queue cannot stall on it) and the message
    // log says which cart of which order must be printed again. `sendNext`
    // (the "EAB verzenden na scannen (F6)" box) sends the first letter
    // printed and is cleared then. The number of records handled.
    using TPrintCart = std::function<bool(const TExitCheckPrintRequest &request)>;
    int RunPrintServer(bool &sendNext, const TPrintCart &print);

    // ---- the cart questions ----
    bool IsCartScanComplete(const QString &company, const QString &orderNumber, const QString &cartNumber);
    bool IsOrderScanComplete(const QString &company, const QString &orderNumber);
    void CountOrderCarts(const QString &company, const QString &orderNumber, int &total, int &scanned);
    QStringList ListScannedCartsToPrint(const QString &company, const QString &orderNumber);
    void WriteScanRecords(const QString &company, const QString &orderNumber, const QStringList &carts);

private:
    TDbfTb *Table(int id) const;
    QString OrderKey(const QString &company, const QString &orderNumber) const;
    bool NeedsScan(TDbfTb &carts);

    QObject *m_window = nullptr;
    std::unique_ptr<TDbList> m_tables;
};

// The print of one queued cart by the delivery-note print job (mode 16);
// false when nothing was printed.
bool PrintExitCheckCart(QObject *window, const TExitCheckPrintRequest &request, const QString &caption);
