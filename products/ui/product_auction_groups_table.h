#pragma once

// TPrdVgTbl: the grid of the product window's tab "Veilgroep", the
// auction-group rules of the product (PRODVG, products/product_auction_groups.h).
// The owner's field 1 is the product. Loading takes the lock item
// "PRODVGRP:" + product; without it the tab shows no rules and cannot be
// edited. A rule's conditions are checked as they are typed (quality,
// characteristics and their values, auction centre, auction group of the
// centre); the "Kopie" button takes over the rules of another product after
// a question, as unsaved rows: the product's own stored rules stay until the
// tab is saved with the product. The save renumbers the rules 1, 2, ... in
// row order; rows without group are not kept.
//
// Owned by the owner's embedded tables. Window thread only.

#include "core/lists.h"
#include "windows/ui/embedded_browse.h"

#include <memory>
#include <vector>

class TProductAuctionGroupRules;

class TPrdVgTbl : public TTblCtrl {
    Q_OBJECT
public:
    TPrdVgTbl(const TTblCtrlArgs &args, int &rightEdge);
    ~TPrdVgTbl() override;

    bool DefineColumns() override;
    bool LoadRows() override;
    void SetSaveQuestion() override;
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
        const QString &fieldText) override;
    bool SaveAll() override;
    void DeleteAll() override;

    // The copy behind "Kopie": asks, and on "Ja" shows the other product's
    // rules as the tab's rows. True when copied.
    bool CopyProductAuctionGroupRules(
        const QString &sourceProduct, const QString &sourceSearchName);

    int ColumnOf(int field) const { return FieldColumn.Get(field); }
    // Every row of the grid, item N = field N.
    std::vector<TStrList> AllRows();
    bool Locked() const { return m_locked; }

private:
    QString Product() const;
    void ShowRows(const std::vector<TStrList> &rows);
    QString RowAuctionCode(int row);
    QString RowLocation(int row);

    std::unique_ptr<TProductAuctionGroupRules> m_rules;
    bool m_locked = false;
};
