#pragma once

// TOrdsTbl: the window of the sort characteristics of one order line
// (ORDSORT), opened by the order lines window for the line it gives. It
// lists every characteristic that applies to the line with its description
// and VBN regulation (orders/order_line_sort_rows.h), mandatory ones on red,
// the others on green; codes and values are checked as they are typed; a
// save writes the rows, deletes the stored characteristics whose rows are
// gone and hands the line list back with item 20 renewed (the number of
// distinct codes stored), without a confirmation question.
//
// The line list: item 1 company, 2 order number, 3 line number (ORVNR), 6
// product, 9 description, 20 characteristic count; the header list: the
// order's fields. Owned by its child window. Window thread only.

#include "windows/ui/table_browse.h"

#include <QStringList>

#include <memory>
#include <vector>

class TOrderLineSortRows;
struct TOrderSortRow;

class TOrdsTbl : public TAlgTbl {
    Q_OBJECT
public:
    TOrdsTbl(TAlgChldVen *owner, QWidget *maker, const QStringList &header, const QStringList &line,
        quint16 kindWord, const QString &caption, int colourScheme, int left, int top,
        TBrowseChosen onChosen);
    ~TOrdsTbl() override;

    bool DefineColumns();
    void ShowHeaderLabels();
    bool LoadRows();

    void RowColours(TTblRegel &row) override;
    void EnterCell() override;
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
        const QString &fieldText) override;
    bool SaveAll() override;
    void DeleteAll() override;
    void Save(int mode) override;
    void Delete() override;
    void HeaderChanged(quint16 kindWord, TDbfTb *record) override;
    // The opener's notice with its list: kind 2 (another line wanted) asks
    // whether to keep the changes; the same kind for the same line takes the
    // new header items 0 to 20 and leaves the window open.
    void HeaderChangedList(quint16 kindWord, const QStringList &values);

    static constexpr int kCodeColumn = 0;
    static constexpr int kDescriptionColumn = 1;
    static constexpr int kRegulationColumn = 2;
    static constexpr int kValueColumn = 3;
    static constexpr int kFreeTextColumn = 4;

    const TStrList &LineList() const { return KeyValues(); }
    const QStringList &HeaderList() const { return m_header; }
    QString HeaderText(int line) const { return line == 0 ? m_orderText : m_productText; }

private:
    TOrderSortRow RowOf(int row);
    void ShowRow(int row, const TOrderSortRow &values);

    std::unique_ptr<TOrderLineSortRows> m_rows;
    QStringList m_header;
    QString m_orderText;
    QString m_productText;
};

// Opens the window for the line, or none when it could not be opened.
TAlgChldVen *OpenOrderSortCharacteristics(QWidget *owner, QWidget *maker, const QStringList &header,
    const QStringList &line, quint16 kindWord, int left, int top, TBrowseChosen onChosen);
