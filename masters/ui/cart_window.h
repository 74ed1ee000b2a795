#pragma once

// The cart window TKarMut over the choice list of the cart types (KEUZE,
// list "KARTYPE "): it opens an existing cart type (the entries themselves
// are kept in the choice list) and shows on its tab "Voorraad" (KEUZE field
// 6) the stock changes of that type for the current company in the grid
// TKarVrdTbl (KARVRD). The work is in masters/cart_stock.h.
//
// The grid holds the lock item "KARVRD:" + cart type while it shows a cart
// type's rows; when another workstation holds it the window is cleared.
// Before another cart type is shown the grid asks to save its changed rows;
// a refusal keeps the cart type shown. A data directory whose KEUZE has no
// field 6 yet gets the window without the tab.
//
// Window thread only; the workers are owned by their windows.

#include "masters/cart_stock.h"
#include "windows/ui/embedded_browse.h"
#include "windows/ui/record_edit.h"
#include "windows/ui/shown_record.h"

#include <QStringList>

#include <memory>

class TKarVrdTbl : public TTblCtrl {
    Q_OBJECT
public:
    TKarVrdTbl(const TTblCtrlArgs &args, int &rightEdge);
    ~TKarVrdTbl() override;

    bool DefineColumns() override;
    bool LoadRows() override;
    void SetSaveQuestion() override;
    // Location column: blank passes (Enter on it empties the row), else a
    // location of the current company in BEDRFLOC, stored right-aligned.
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
        const QString &fieldText) override;
    bool SaveAll() override;
    void DeleteAll() override;

    // False after a load that could not take the cart type's lock.
    bool Loaded() const { return m_loaded; }

    static constexpr int kLocationColumn = 0;

private:
    QString CartType() const;

    std::unique_ptr<TCartStock> m_rows;
    QString m_loadedType;
    bool m_loaded = true;
};

class TKarMut : public TAlgMut {
    Q_OBJECT
public:
    TKarMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
        const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);

    // Field 2: an existing cart type, loaded when it is not the one shown.
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
        const QString &fieldText) override;
    void LoadRecord(TDbfTb &table) override;
    // The choice-list entry, then the stock rows; false when they fail.
    bool WriteRecord() override;
    void ClearFields(int first, int last) override;

    TKarVrdTbl *StockTable() const;

    static constexpr int kStockTabField = 6;

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
        const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);

    // The cart type shown, kept while the stock tab may not be left.
    TShownRecord m_shownRecord;
};

// Binds "TKarMut" in the edit-class registry.
void BindCartWindowClasses();
