/*
 * Slides a window of ten rows over a list of texts and cuts each shown text into columns by width.
 * Its state is the item in row 1, the number of filled rows and the current row. Start has to run
 * before any row holds an item. Methods that move the top item call FillRows afterwards to bring
 * it into range and recount the rows; SeekText leaves that to its callers.
 */
#include "windows/choice_list.h"

#include "core/general/text_functions.h"

#include <algorithm>

TChoiceListRows::TChoiceListRows(const QStringList &items, const TIntList &widths, const QString &types)
    : m_items(items), m_widths(widths), m_types(types)
{
}

int TChoiceListRows::ColumnWidth(int column) const
{
    // The minimum of 1 makes every column advance through the text in RowTexts.
    return std::max(1, m_widths.Get(column - 1));
}

QChar TChoiceListRows::ColumnType(int column) const
{
    // Index 0 holds the list's kind, so column c finds its letter at index c: with types "XN",
    // column 1 gets N.
    if (column < 1 || column >= m_types.size()) {
        return QLatin1Char(' ');
    }
    return m_types.at(column);
}

QChar TChoiceListRows::ListKind() const
{
    return m_types.isEmpty() ? QLatin1Char(' ') : m_types.at(0);
}

void TChoiceListRows::Start(int startItem, const QString &startText)
{
    if (startItem > 0 && ItemCount() >= startItem) {
        m_topItem = startItem;
    } else if (IsBlank(startText)) {
        m_topItem = 1;
    } else {
        SeekText(TrimLeftSpaces(startText));
    }
    m_currentRow = 1;
    FillRows();
}

bool TChoiceListRows::SetCurrentRow(int row)
{
    if (row < 1 || row > kRowCount) {
        return false;
    }
    m_currentRow = row;
    return true;
}

QStringList TChoiceListRows::RowTexts(int row) const
{
    QStringList texts;
    const bool filled = row >= 1 && row <= m_filledRows;
    // One is subtracted for the row and one for the item, as both count from 1: top item 5 and row
    // 3 give index 6, item 7.
    const QString item = filled ? m_items.at(m_topItem + row - 2) : QString();
    int position = 0;
    for (int c = 1; c <= ColumnCount(); ++c) {
        const int width = ColumnWidth(c);
        texts.append(item.mid(position, width));
        position += width;
    }
    return texts;
}

void TChoiceListRows::FillRows()
{
    // The items are in memory, so a refill costs no more than shifting rows.
    m_filledRows = 0;
    if (m_items.isEmpty()) {
        m_topItem = std::max(m_topItem, 1);
        return;
    }
    m_topItem = std::clamp(m_topItem, 1, ItemCount());
    // With 25 items and top item 20, six rows are filled.
    m_filledRows = std::min(kRowCount, ItemCount() - m_topItem + 1);
}

void TChoiceListRows::SeekText(const QString &text)
{
    const qsizetype length = text.size();
    for (int i = 0; i < ItemCount(); ++i) {
        // Stops at the first match from the top, so the items need to be in ascending,
        // case-sensitive order: "Bo" in Anna, Bert, Bram stops at Bram.
        if (QStringView(m_items.at(i)).left(length).compare(text, Qt::CaseSensitive) >= 0) {
            m_topItem = i + 1;
            return;
        }
    }
    m_topItem = ItemCount();
}

void TChoiceListRows::SearchTypedText(const QString &text)
{
    if (IsBlank(text)) {
        m_topItem = 1;
    } else {
        SeekText(text);
    }
    FillRows();
    m_currentRow = 1;
}

bool TChoiceListRows::LineScroll(int direction)
{
    if (direction == 1) {
        if (m_currentRow > 1) {
            --m_currentRow;
            return true;
        }
        if (m_topItem < 2) {
            return false;
        }
        --m_topItem;
        FillRows();
        return true;
    }
    // The limit is the row count, not the filled rows, so the current row can be an empty one;
    // Choose then returns nothing.
    if (m_currentRow < kRowCount) {
        ++m_currentRow;
        return true;
    }
    if (m_filledRows == kRowCount && m_topItem + kRowCount <= ItemCount()) {
        ++m_topItem;
        FillRows();
        return true;
    }
    return false;
}

bool TChoiceListRows::PageScroll(int direction)
{
    if (direction == 1) {
        if (m_topItem < 2) {
            m_currentRow = 1;
            return false;
        }
        // Pages overlap by one row: from top item 20 the new top is 11, and item 20 moves to row
        // 10.
        m_topItem = std::max(1, m_topItem - kRowCount + 1);
        FillRows();
        return true;
    }
    if (m_filledRows < 2) {
        return false;
    }
    // The last filled row becomes the first: top item 1 with ten rows goes to 10.
    m_topItem += m_filledRows - 1;
    FillRows();
    m_currentRow = std::clamp(m_currentRow, 1, std::max(1, m_filledRows));
    return true;
}

bool TChoiceListRows::GoToFirstPage()
{
    const bool moved = m_topItem >= 2;
    if (moved) {
        m_topItem = 1;
        FillRows();
    }
    m_currentRow = 1;
    return moved;
}

bool TChoiceListRows::GoToLastPage()
{
    // Fewer than two filled rows means that the list is empty or its last item is already in row
    // 1.
    if (m_filledRows < 2) {
        return false;
    }
    m_topItem = ItemCount();
    FillRows();
    m_currentRow = 1;
    return true;
}

std::optional<TChoiceListRows::Choice> TChoiceListRows::Choose() const
{
    if (m_currentRow > m_filledRows) {
        return std::nullopt;
    }
    Choice choice;
    choice.itemNumber = m_topItem + m_currentRow - 1;
    choice.numberText = QString::number(choice.itemNumber);
    choice.itemText = m_items.at(choice.itemNumber - 1);
    return choice;
}
