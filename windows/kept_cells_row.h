#pragma once

// A browse row that keeps some of its cells when it is cleared
// (TWisNietAllesTblRegel): the order-line browse keeps the columns that carry
// over from the line above into a new line; a row without a list clears
// every cell, as an ordinary row does.
//
// The list of kept columns has the shape the browses pass around: element 0
// the count (at most 9), then that many column positions counted from 0 in
// the row's cell order. Window thread only.

#include "windows/browse_row_store.h"

#include <QtGlobal>

#include <array>
#include <span>

class TWisNietAllesTblRegel : public TTblRegel {
public:
    static constexpr int kMaxKeptColumns = 9;

    // Copies the count and the positions; a count above 9, or above what the
    // list holds, is cut to that.
    void SetKeptColumns(std::span<const quint16> list);
    int KeptColumnCount() const { return m_kept[0]; }
    bool Keeps(int column) const;

    // Empties every cell whose position is not kept (a cell that fails is
    // skipped and the next one done), then ApplyColours.
    void Clear() override;

private:
    std::array<quint16, kMaxKeptColumns + 1> m_kept{};
};
