#pragma once

// The order-line tabs of other record windows (orders/order_line_tabs.h
// holds what they read and store):
//
// TRlOrdRTbl, the tab "Leveringen" of the relation window: the relation's
// most recent order lines, grouped by order, read-only; rows of alternate
// orders in black and maroon.
//
// TRitOrdRTbl, the tab "Partijen" of the trip window: the lots (order lines)
// of one trip, added, moved and removed by order number and line number,
// with the cart space each takes, the total in the footer and a warning when
// the trip's limit is passed. A line that is on another trip is moved only
// after a question and with that trip's lock item "RIT:" + date + trip,
// which the owner window holds until it releases its locks. The owner's
// record is the trip (RIT): item 1 date, 2 number, 7 limit check, 8 limit.
//
// BindOrderLineTabClasses installs the relation window's deliveries tab and
// its relation-products window.
//
// Owned by the owner's embedded tables. Window thread only.

#include "windows/ui/embedded_browse.h"

#include <memory>
#include <vector>

class TTripLots;

class TRlOrdRTbl : public TTblCtrl {
    Q_OBJECT
public:
    TRlOrdRTbl(const TTblCtrlArgs &args, int &rightEdge);
    ~TRlOrdRTbl() override;

    bool DefineColumns() override;
    bool LoadRows() override;
    void RowColours(TTblRegel &row) override;
    void EnterCell() override;

    int ColumnOf(int field) const { return FieldColumn.Get(field); }
    static constexpr int kDateTimeColumn = 1;
    static constexpr int kMarkColumn = 18;
};

class TRitOrdRTbl : public TTblCtrl {
    Q_OBJECT
public:
    TRitOrdRTbl(const TTblCtrlArgs &args, int &rightEdge);
    ~TRitOrdRTbl() override;

    bool DefineColumns() override;
    bool LoadRows() override;
    void Reset() override;
    void SetSaveQuestion() override;
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
        const QString &fieldText) override;
    bool SaveAll() override;

    // The total cart space of the tab; the trip window stores it as the
    // trip's load before it saves the tab.
    double GetTotalCarts() const;

    static constexpr int kOrderColumn = 0;
    static constexpr int kPositionColumn = 1;
    static constexpr int kSpaceColumn = 8;

private:
    QString TripDate() const;
    QString TripNumber() const;
    void ShowTotal();
    void WarnWhenOverloaded();
    void ClearRowAfter(int row, int column);

    std::unique_ptr<TTripLots> m_lots;
};

void BindOrderLineTabClasses();
