#pragma once

// TRlPrdTbl: the window of one relation's own product records (RELPROD,
// orders/relation_products.h), opened from the relation window and from the
// question window for the relation in item 25 of the list the opener gives.
// One row per product: the relation's description, packaging, units per
// package, price, remarks, label and sticker layouts, codes and Decorum
// mark. A product must exist (its description is filled in when the row's
// description is blank or the product changed); a cleared description
// empties the row, and the record goes at the save; a packaging must exist
// in FUST, and a new one fills in its pieces per unit for cart type "001"
// and the product's loading sort values; layouts must be of their kind in ETIKS. The save writes
// the rows by (relation, product) and deletes the records of emptied rows or of products typed
// over.
//
// Owned by its child window. Window thread only.

#include "windows/ui/table_browse.h"

#include <QStringList>

#include <memory>

class TKeyedTableRows;

class TRlPrdTbl : public TAlgTbl {
    Q_OBJECT
public:
    TRlPrdTbl(TAlgChldVen *owner, QWidget *maker, const QStringList &header, quint16 kindWord,
        const QString &caption, int top, int left, TBrowseChosen onChosen = TBrowseChosen());
    ~TRlPrdTbl() override;

    bool DefineColumns();
    void ShowHeaderLabel();
    bool LoadRows();

    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
        const QString &fieldText) override;
    bool SaveAll() override;
    void SaveRow(int row, int fieldCount) override;
    void HeaderChanged(quint16 kindWord, TDbfTb *record) override;

    const QString &Relation() const { return m_relation; }
    int ColumnOf(int field) const { return FieldColumn.Get(field); }
    // The text of the heading label.
    QString HeaderText() const { return m_headerText; }

private:
    bool LayoutExists(const QString &kind, const QString &code);
    // The first and second loading sort values of the product for its
    // packaging's pieces per unit; blank without VBN sort codes.
    void LoadingSortValues(const QString &product, QString &first, QString &second);

    std::unique_ptr<TKeyedTableRows> m_rows;
    QString m_relation;
    QString m_headerText;
};

// Opens the window for the relation in item 25 of the header list, or
// brings the one already open for the maker to the front. None when it
// could not be opened.
TAlgChldVen *OpenRelationProducts(QWidget *owner, QWidget *maker, const QStringList &header,
    quint16 kindWord, const QString &caption);
