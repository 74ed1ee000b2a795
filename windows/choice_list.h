#pragma once

// The logic of the choice list (TKiezer): a search window over a list of
// fixed-width texts instead of a table. The requester gives the texts, the
// widths of the columns each text is cut into, a types text and a start item;
// the user scrolls or types, and the chosen item's number and text go back to
// the requester.
//
// Rows are numbered from 1 to RowCount() (10), items from 1 to ItemCount().
// TopItem() is the item in row 1; FilledRows() rows from row 1 down hold an
// item. Every operation that the window answers with a beep when it refuses
// returns false and changes nothing the user can see (except where noted).
// The texts are a private copy; window thread only.

#include "core/lists.h"

#include <QString>
#include <QStringList>

#include <optional>

class TChoiceListRows {
public:
    static constexpr int kRowCount = 10;

    // widths: item 0 the width of column 1, ... (a width below 1 counts as 1).
    // types: its first character is the list's kind, character c + 1 the type
    // letter of column c ("N" right-aligns it).
    TChoiceListRows(const QStringList &items, const TIntList &widths, const QString &types);

    // Positions for opening: on startItem when the list holds it, else on
    // item 1 for a blank start text, else on the first item at or after the
    // start text without its leading blanks. Fills the rows; row 1 current.
    void Start(int startItem, const QString &startText);

    int RowCount() const { return kRowCount; }
    int ItemCount() const { return static_cast<int>(m_items.size()); }
    int ColumnCount() const { return m_widths.Count(); }
    int ColumnWidth(int column) const;     // column from 1
    QChar ColumnType(int column) const;    // column from 1; a blank when none
    QChar ListKind() const;
    bool RightAligned(int column) const { return ColumnType(column) == QLatin1Char('N'); }

    int TopItem() const { return m_topItem; }
    int FilledRows() const { return m_filledRows; }
    int CurrentRow() const { return m_currentRow; }
    // Makes a row current (1..RowCount); false outside.
    bool SetCurrentRow(int row);
    // The column texts of a row (1-based row); empty texts for an empty row.
    QStringList RowTexts(int row) const;

    // The first item whose first L characters (L = length of the text) are at
    // or after the text becomes TopItem; none: the last item.
    void SeekText(const QString &text);
    // The search box changed: item 1 for a blank text, else SeekText with the
    // text as typed; rows filled, row 1 current.
    void SearchTypedText(const QString &text);

    bool LineScroll(int direction);  // 1 up, 2 down
    bool PageScroll(int direction);  // 1 up, 2 down
    bool GoToFirstPage();            // Home
    bool GoToLastPage();             // End: the last item alone in row 1

    struct Choice {
        int itemNumber = 0;
        QString numberText;  // the item number without leading blanks
        QString itemText;    // the item's whole text
    };
    // The current row's item; none (a beep) on an empty row.
    std::optional<Choice> Choose() const;

private:
    void FillRows();

    QStringList m_items;
    TIntList m_widths;
    QString m_types;
    int m_topItem = 0;
    int m_filledRows = 0;
    int m_currentRow = 1;
};
