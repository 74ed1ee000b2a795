#pragma once

// TDgAfsTbl: the day statements as a grid, every batch row (marker "*")
// followed by the rows of its sales. Opened by the question window as
// "Corrigeren Dagafschriften" (kind 1, or 4 with package switch 1 "J") for
// the period of answers 12 and 13, and by the delivery-note registration
// as "Bekijk Dagafschriften" (kind 1) for the letter of answers 53 and 95.
// The rows come from offers/day_statement_grid.h, which also saves them.
// A grid whose load failed is read-only and says so. Owned by its child
// window. Window thread only.

#include "offers/day_statement_grid.h"
#include "windows/ui/table_browse.h"

#include <QStringList>

class TDgAfsTbl : public TAlgTbl {
    Q_OBJECT
public:
    TDgAfsTbl(TAlgChldVen *owner, QWidget *maker, const QStringList &answers, quint16 kindWord,
              const QString &caption, int left, int top, TBrowseChosen onChosen);

    bool DefineColumns();
    bool LoadRows();
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    // The searches of the product, packaging, quality, sorting and buyer
    // columns (kinds 1 and 3 only).
    bool CellSearch(int column, int row, int mode) override;
    // The chosen record's value (field 2 for a sorting value, else its
    // field 1) into the cell, then the cell's check.
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    // The status line tells about the row: a sale's buyer and turnover on
    // blue, a batch's date, auction, approval and inspector on grey.
    void EnterCell() override;
    bool SaveAll() override;
    // Batch rows in black, the rows of their sales in blue.
    void RowColours(TTblRegel &row) override;
    // The delete button: the current sale leaves the grid (its record goes
    // when the grid is saved); a batch row stays, with a message.
    void Delete() override;

    // Columns (0-based).
    static constexpr int kBuyerColumn = 21;
    static constexpr int kBuyerSearchCodeColumn = 22;
    static constexpr int kAdminColumn = 23;
    static constexpr int kPackagesColumn = 24;
    static constexpr int kPerPackageColumn = 25;
    static constexpr int kPriceColumn = 26;
    static constexpr int kReferenceColumn = 27;
    static constexpr int kSequenceColumn = 28;
    static constexpr int kMarkerColumn = 29;
    static constexpr int kShownColumns = 27;

    const TDayStatementGrid &Loaded() const { return m_grid; }
    // The title above the grid and the totals of the sales under it.
    void ShowHeaderLabels();
    QString HeaderText() const { return m_headerText; }
    // The row colours' legend on the second line above the grid.
    QWidget *Legend() const { return m_legend; }
    // What the status line shows for a grid row (empty for an empty row),
    // and whether it is a sale's row.
    QString RowStatusText(int row, bool &buyerRow);
    bool ReadOnly() const { return m_readOnly; }

private:
    TDayStatementGridRow RowOf(int row);
    // The rows of m_grid into the row store, from the first.
    void ShowRows();
    // The auction of the row: the nearest row at or above it with one.
    QString FindRowAuction(int row);

    QStringList m_answers;
    quint16 m_kind = 1;
    TDayStatementGrid m_grid;
    bool m_readOnly = false;
    QString m_headerText;
    QWidget *m_legend = nullptr;
};

// Opens the grid; none when it could not be opened.
TAlgChldVen *OpenDayStatementGrid(QWidget *owner, QWidget *maker, const QStringList &answers, quint16 kindWord,
                                  const QString &caption, int left, int top, TBrowseChosen onChosen = {});
