#pragma once

// The lines of a purchase order (BSTRGL) and the receipt of the ordered
// goods line by line (RGAANT), as the lines and receipt windows work on
// them: loading, the proposed quantity, the stock and on-order bookings of a
// save and their undo, the delete of a whole order.
//
// BSTRGL: 1 order key (company + order number), 2 line number, 3 product,
// 4 description (a line exists only while it has one), 5 the supplier's
// article number, 6 ordered, 7 price per unit, 8 amount, 9 the supplier's
// search code, 10 carried forward, 11 "T" for a text line, 12 position in
// the window at the last save, 13 received in total, 14 received with the
// current receipt, 15 "J" while open, 16 supplier.
// RGAANT: 1 "B" + order key + line number, 2 "O", 3 receipt number,
// 4 quantity received with that receipt (blank for zero), 5 price.
//
// A save books into PROD: the received goods as stock (field 27, through
// MutateProductStock under "VOORRAAD") and the outstanding quantity as on
// order (field 28, under "PROD"), each as the difference with what the row
// held when it was loaded or last saved.
//
// Window thread only.

#include "core/lists.h"
#include "products/product_stock.h"

#include <QString>
#include <QStringList>

#include <vector>

class QObject;
class TDbfTb;

namespace purchase_line_fields {
inline constexpr int kOrderKey = 1;
inline constexpr int kLineNumber = 2;
inline constexpr int kProduct = 3;
inline constexpr int kDescription = 4;
inline constexpr int kArticleNumber = 5;
inline constexpr int kOrdered = 6;
inline constexpr int kPrice = 7;
inline constexpr int kAmount = 8;
inline constexpr int kSupplierCode = 9;
inline constexpr int kCarried = 10;
inline constexpr int kTextLine = 11;
inline constexpr int kSequence = 12;
inline constexpr int kReceived = 13;
inline constexpr int kReceivedNow = 14;
inline constexpr int kOpen = 15;
inline constexpr int kSupplier = 16;
} // namespace purchase_line_fields

// One row of the lines window.
struct TPurchaseLineRow {
    QString lineNumber; // blank for a row not stored yet
    QString product;    // blank for a free line
    QString description;
    QString articleNumber;
    double ordered = 0;
    double price = 0;
    QString carried; // field 10
    double receivedBefore = 0; // over the other receipts
    double receivedNow = 0;    // with this receipt (receipt kind)

    // As stored when loaded or last saved: the base of the bookings. A row
    // emptied by the user loses them (it then books nothing).
    QString storedProduct;
    double storedOrdered = 0;
    double storedReceived = 0;

    double Amount() const { return ordered * price; }
    double ReceivedTotal() const { return receivedBefore + receivedNow; }
};

// The quantity a product is proposed with: its ordering unit u (0 counts as
// 1) when stock s and on order o reach the minimum m, else the smallest
// multiple of u that is at least m - s - o.
double ProposedOrderQuantity(double stock, double onOrder, double minimum, double unit);

// "J" while ordered and outstanding (ordered - received) are both above
// 0.005 or both below -0.005, else "N".
QString PurchaseLineOpenMark(double ordered, double received);

// Field 4 of the line, empty when the number is blank or there is no such
// line.
QString LookupPurchaseLine(const QString &orderKey, const QString &lineNumber);

bool CollectRelationsInBstrgl(TDbfTb *table, QStringList &relations);
bool RenumberRelationsInBstrgl(TDbfTb *table, const QStringList &oldNumbers, const QStringList &newNumbers);

// Kinds of the lines worker.
inline constexpr int kPurchaseLinesEntry = 1;
inline constexpr int kPurchaseLinesDelete = 2;
inline constexpr int kPurchaseLinesReceipt = 3;

class TPurchaseOrderLines {
public:
    // Kinds 1 and 2: the purchase order header list (item N BESTEL field N).
    // Kind 3: the receipt header (ONTVNG: 1 company, 2 order number,
    // 3 receipt number); the order is read from BESTEL by Open.
    TPurchaseOrderLines(QObject *owner, int lockWindowId, int kind, const TStrList &header);

    // Kind 3 reads the purchase order of the receipt; false when it does
    // not exist. Other kinds: true.
    bool Open();

    int Kind() const { return m_kind; }
    const TStrList &Header() const { return m_header; }
    TStrList &Header() { return m_header; }
    const TStrList &ReceiptHeader() const { return m_receipt; }
    QString OrderKey() const;
    QString ReceiptNumber() const; // "xxxxx" outside the receipt kind

    // The stored lines in the order of field 12; the order total into header
    // item 14.
    void Load();
    std::vector<TPurchaseLineRow> &Rows() { return m_rows; }
    const std::vector<TPurchaseLineRow> &Rows() const { return m_rows; }
    double Total() const;

    // The row emptied with Enter on an empty description: every value
    // cleared together with its stored base (it books nothing at save).
    void ClearRow(TPurchaseLineRow &row);

    // Books the stock and on-order differences of every row in window
    // order. 0 when all were booked; else the 1-based row whose stock
    // booking was refused, with the bookings of the rows before it undone.
    int ApplyPurchaseStockChanges();

    // The save of the window: bookings, header (a new order takes its
    // number), the lines in window order, removed lines and their receipt
    // records deleted, header again with the total. False, with `message`
    // in Dutch and nothing written (bookings undone), when a stock booking
    // was refused or the header could not be written. Afterwards the rows
    // hold what was stored (rows without description are gone).
    bool Save(QString &message);

    // Takes the stock of the open lines back (stock falls by the received
    // quantity, on order by the outstanding quantity). 0 when done; else the
    // 1-based position of the line whose booking was refused, the lines
    // before it given back.
    int ReversePurchaseOrderStock();
    // Removes all lines of the order, their receipt records and the
    // order's receipts (ONTVNG).
    void DeleteAll();
    // ReversePurchaseOrderStock and DeleteAll; false with `message` when
    // the stock could not be taken back (nothing deleted).
    bool DeleteOrder(QString &message);

private:
    bool BookRow(const TPurchaseLineRow &row, bool force, bool reverse);
    void UndoRows(int count);
    QString NextPurchaseLineNumber(TDbfTb &lines) const;
    void SaveRow(TDbfTb &lines, TDbfTb *receipts, TPurchaseLineRow &row, int sequence, QString &carried,
                 QStringList &unused);
    double SumLineReceipts(TDbfTb &receipts, const QString &lineNumber, double &thisReceipt) const;

    TStockTables StockTables() const;

    QObject *m_owner = nullptr;
    int m_lockWindowId = 0;
    int m_companyWidth = 3;
    int m_numberWidth = 6;
    QString m_receiptNumber;
    TDbfTb *m_products = nullptr; // PROD while bookings run
    int m_kind = kPurchaseLinesEntry;
    TStrList m_header;
    TStrList m_receipt;
    std::vector<TPurchaseLineRow> m_rows;
};
