#pragma once

// TKarBelTbl: the cart-loading window of an order. One row per order line
// with its first cart, followed by a row for every further cart of the line;
// the cart columns (cart number, trolley, packages, layers, scans, RFID) can
// be edited, the totals row shows the line and cart totals and a red warning
// says when they differ. The logic lives in orders/cart_window_rows.h; this
// class shows its rows and hands them back on save.
//
// Opening: the tables PROD, KARBEL and ORDREG, the columns, the window, and
// then the application lock "ORDER:" + order key. When that lock is held by
// another window or workstation the lock routine says so and the window
// closes without loading; once open it keeps the lock until it closes.
//
// Key values (item N): 1 company number, 2 order number, 4 buyer, 17 order
// date, 24 delivery time, as ORDER holds them. Kind word 1 saves only, 3
// saves and deletes. Window thread only; the window owns the worker.

#include "orders/cart_window_rows.h"
#include "windows/ui/table_browse.h"

#include <QStringList>

class TKarBelTbl : public TAlgTbl {
    Q_OBJECT
public:
    TKarBelTbl(TAlgChldVen *owner, QWidget *maker, int top, int left, const QStringList &keyValues,
        quint16 kindWord, const QString &caption, TBrowseChosen onChosen);
    ~TKarBelTbl() override;

    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
        const QString &fieldText) override;
    void DeleteAll() override;
    bool SaveAll() override;
    void SaveRow(int row, int fieldCount) override;
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;

    virtual bool DefineColumns();
    virtual void ShowHeader();
    virtual bool LoadRows();

    TCartLoadingRows &CartRows() { return m_rows; }
    // The warning under the header ("Ongelijk aantal fusten. " ...).
    QString WarningText() const;

private:
    TCartRow RowFromGrid(int gridRow);
    void WriteTotals();
    void Fail();

    TCartLoadingRows m_rows;
    std::vector<TCartRow> m_saving;
};

// Opens the window as a child of owner (the main window's MDI area) with the
// opener's caption followed by " - Belading"; none when it did not open.
TAlgChldVen *OpenCartLoadingWindow(QWidget *owner, QWidget *maker, int top, int left,
    const QStringList &orderKeyValues, quint16 kindWord, const QString &openerCaption,
    TBrowseChosen onChosen = {});

// Installs the window as the order window's "&Belading" (its caption and
// header values, kind 1).
void BindCartLoadingWindow();
