/*
 * Blanks a browse row except for the columns in a counted list, which SetKeptColumns stores and
 * Clear consults cell by cell.
 */
#include "windows/kept_cells_row.h"

#include <algorithm>
#include <exception>

void TWisNietAllesTblRegel::SetKeptColumns(std::span<const quint16> list)
{
    m_kept.fill(0);
    if (list.empty()) {
        return;
    }
    // The list {12, 4, 5} has two positions behind its count, so min(12, 9, 2) gives 2 and the
    // loop stays inside both arrays.
    const int count = std::min<int>({int(list[0]), kMaxKeptColumns, int(list.size()) - 1});
    m_kept[0] = quint16(count);
    for (int i = 1; i <= count; ++i) {
        m_kept[std::size_t(i)] = list[std::size_t(i)];
    }
}

bool TWisNietAllesTblRegel::Keeps(int column) const
{
    for (int i = 1; i <= m_kept[0]; ++i) {
        if (m_kept[std::size_t(i)] == column) {
            return true;
        }
    }
    return false;
}

void TWisNietAllesTblRegel::Clear()
{
    for (int column = 0; column < CellCount(); ++column) {
        TTblCell *cell = Cells(column);
        if (cell == nullptr || Keeps(column)) {
            continue;
        }
        try {
            cell->SetText(QString());
        } catch (const std::exception &) {
        }
    }
    ApplyColours();
}
