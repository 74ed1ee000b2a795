#pragma once

// TBstrTbl: the lines of a purchase order (kinds 1 entry and 2 delete) and
// the receipt of its goods line by line (kind 3), a thin view over
// TPurchaseOrderLines (logistics/purchase_order_lines.h). Kinds 1 and 2 get
// the purchase-order header as key values (item N BESTEL field N), kind 3
// the goods-receipt header (ONTVNG: 1 company, 2 order, 3 receipt).
//
// Columns, kinds 1 and 2: product, description, article number, ordered,
// received, price, amount; kind 3: product, description, article number,
// ordered, received before this receipt, received now. Hidden: the other of
// those fields, the line number, field 10, the last accepted product and
// the stored product, ordered and received total (the base of the stock
// bookings). The footer shows the order total. While open the window holds
// the lock item "INK.ORD:" + company + order number (not for an order that
// was never stored).
//
// Owned by its child window. Window thread only.

#include "logistics/purchase_order_lines.h"
#include "windows/ui/table_browse.h"

#include <QStringList>

#include <map>

class TBstrTbl : public TAlgTbl {
    Q_OBJECT
public:
    TBstrTbl(TAlgChldVen *owner, QWidget *maker, int top, int left, const QStringList &header, quint16 kindWord,
             const QString &caption, TBrowseChosen onChosen = TBrowseChosen());
    ~TBstrTbl() override;

    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    bool SaveAll() override;
    void SaveRow(int row, int fieldCount) override;
    void Delete() override;

    // The column of a BSTRGL field; -1 when it has none.
    int ColumnOf(int field) const;
    const TPurchaseOrderLines &Lines() const { return m_lines; }
    QString HeaderLeft() const { return m_headerLeft; }

    // Hidden columns beyond the fields.
    static constexpr int kLastProduct = 100;
    static constexpr int kStoredProduct = 101;
    static constexpr int kStoredOrdered = 102;
    static constexpr int kStoredReceived = 103;

private:
    bool DefineColumns();
    void ShowHeader();
    void LoadGrid();
    void ShowTotal();
    void RecomputeAmount(int row);
    std::vector<QString> RowTexts(const TPurchaseLineRow &row) const;
    TPurchaseLineRow RowFromGrid(int gridRow);
    void Fail();

    TPurchaseOrderLines m_lines;
    std::vector<int> m_fields; // per column: BSTRGL field, or one of the hidden codes above
    std::map<int, int> m_columns;
    std::vector<TPurchaseLineRow> m_saving;
    QString m_headerLeft;
};

// Opens the window; none when it could not be opened (the order is in use
// elsewhere, or a receipt's order does not exist).
TAlgChldVen *OpenPurchaseLinesWindow(QWidget *owner, QWidget *maker, int top, int left, const QStringList &header,
                                     quint16 kindWord, const QString &caption, TBrowseChosen onChosen = TBrowseChosen());
