#pragma once

// TDCSaldo: the returnable-packaging balances of the current company
// (DCSALDO) as a grid, a thin view over TPackagingBalances
// (logistics/packaging_balances.h). Opened with a field list whose item 1 is
// the company and item 41 the date from which movements are shown;
// "00-00-00" opens the opening balances.
//
// Columns: "Invoer via", "Int Volg Nr" (computed), date, description, mode,
// the eight carrier types, relation number, "Relatie" (its name); hidden:
// kind, number, sort date, the remembered mode and quantities. Rows taken
// over from archived orders ("O") and kind "A" cannot be edited; in
// opening-balance mode neither can the date and the mode. The footer shows
// the balance per type, kept while rows change; the heading the balance
// before the date including history.
//
// Owned by its child window. Window thread only.

#include "logistics/packaging_balances.h"
#include "windows/ui/table_browse.h"

#include <QStringList>

namespace packaging_columns {
inline constexpr int kEntry = 0;
inline constexpr int kNumberText = 1;
inline constexpr int kDate = 2;
inline constexpr int kDescription = 3;
inline constexpr int kMode = 4;
inline constexpr int kFirstQuantity = 5; // eight columns in type order
inline constexpr int kRelation = 13;
inline constexpr int kRelationName = 14;
inline constexpr int kLastShown = 14;
inline constexpr int kKind = 15;
inline constexpr int kNumber = 16;
inline constexpr int kSortDate = 17;
inline constexpr int kRememberedMode = 18;
inline constexpr int kFirstRemembered = 19; // eight columns
inline constexpr int kCount = 27;
} // namespace packaging_columns

class TDCSaldo : public TAlgTbl {
    Q_OBJECT
public:
    TDCSaldo(TAlgChldVen *owner, QWidget *maker, int top, int left, const QStringList &fields, quint16 kindWord,
             const QString &caption, TBrowseChosen onChosen = TBrowseChosen());
    ~TDCSaldo() override;

    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    void EnterCell() override;
    bool SaveAll() override;
    void SaveRow(int row, int fieldCount) override;

    const TPackagingBalances &Balances() const { return m_balances; }
    QString HeaderText() const;

private:
    bool DefineColumns();
    void ShowHeader();
    bool LoadRows();
    void ShowFooter();
    TPackagingRow RowFromGrid(int gridRow);
    std::vector<QString> RowTexts(const TPackagingRow &row);
    void RowToGrid(const TPackagingRow &row, int gridRow);
    void Fail();

    TPackagingBalances m_balances;
    std::vector<TPackagingRow> m_saving;
    std::vector<bool> m_editable; // the columns' own editability
};

// Opens the window; none when it could not be opened.
TAlgChldVen *OpenPackagingBalanceWindow(QWidget *owner, QWidget *maker, int top, int left, const QStringList &fields,
                                        const QString &caption);
