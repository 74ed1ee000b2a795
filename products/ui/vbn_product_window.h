#pragma once

// The window of the VBN products (TPrvbnMut over VBNPROD, a simple master
// window) with the tab "VBN Sorteringscodes" (TVBNScTbl): the sort codes of
// the shown VBN product (VBNSCD), edited under the lock item "VBNSCD:" +
// number and written together with the product. A VBN product is not
// deleted while a product, a message line, an archive line or one of its own
// sort codes refers to it. Window thread only; the workers are owned by
// their windows.

#include "products/ui/simple_master_window.h"
#include "windows/ui/embedded_browse.h"

class TVBNScTbl : public TDetailTblCtrl {
    Q_OBJECT
public:
    TVBNScTbl(const TTblCtrlArgs &args, int &rightEdge);

    // Code, "Sorteringsomschrijving" (shown, not typed), regulation, position.
    bool DefineColumns() override;

    // Characteristic: blank, or a code of SRTKM; regulation: blank, or a code
    // of VBNRGLG; position: blank, or a number stored whole.
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    bool LoadRows() override;
    // Through the sort-code save (SaveVbnSortCodeRows): a row without
    // characteristic is not kept.
    bool SaveAll() override;

private:
    // The characteristic's description beside its code in the grid row.
    void ShowDescription(int row);

    QStringList m_loadedCodes;
};

class TPrvbnMut : public TSimpleMasterMut {
    Q_OBJECT
public:
    TPrvbnMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
              const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);

    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    bool MayDelete() override;

protected:
    void DeclareTabs() override;
};
