// The browse row that keeps some cells when it is cleared.

#include "windows/kept_cells_row.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// A cell that refuses to be written, as a damaged window cell might.
class TRefusingCell : public TTblTextCell {
public:
    void SetText(const QString &text) override
    {
        // Only an empty text is refused, so RowOfFive can still fill this cell with "1" before
        // Clear is tried.
        if (text.isEmpty())
            throw std::runtime_error("refused");
        TTblTextCell::SetText(text);
    }
};

struct RowOfFive {
    RowOfFive()
    {
        for (int i = 0; i < 5; ++i) {
            cells.push_back(i == 1 ? std::make_unique<TRefusingCell>() : std::make_unique<TTblTextCell>());
            cells.back()->SetText(QString::number(i));
            row.AddCell(cells.back().get());
        }
        // The handler holds this, so a copied or moved RowOfFive would count in the old object;
        // the tests build it in place.
        row.OnColour = [this](TTblRegel &) { ++colourCalls; };
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (const auto &cell : cells)
            texts.append(cell->Text());
        return texts;
    }
    // Owns the cells, while the row is handed plain pointers. Declared before the row, the cells
    // are destroyed after it.
    std::vector<std::unique_ptr<TTblTextCell>> cells;
    TWisNietAllesTblRegel row;
    int colourCalls = 0;
};

TEST(KeptCellsRowTest, ClearKeepsTheListedColumnsAndGoesOnPastACellThatFails)
{
    struct Case {
        const char *what;
        // The first number is the count, the rest are column positions: {2, 0, 3} keeps columns 0
        // and 3, and {0, 2, 3} keeps none.
        std::vector<quint16> list;
        QStringList expected;
    } cases[] = {
        {"no list: every cell", {}, {"", "1", "", "", ""}},
        {"count 0", {0, 2, 3}, {"", "1", "", "", ""}},
        {"columns 0 and 3", {2, 0, 3}, {"0", "1", "", "3", ""}},
        {"count beyond the list", {4, 4}, {"", "1", "", "", "4"}},
        {"position outside the row", {1, 7}, {"", "1", "", "", ""}},
    };
    for (const Case &c : cases) {
        RowOfFive five;
        five.row.SetKeptColumns(c.list);
        five.row.Clear();
        // The refusing cell (1) keeps its text; the cells after it are done.
        EXPECT_EQ(five.Texts(), c.expected) << c.what;
        // The colour handler runs once per Clear, even though one cell has failed.
        EXPECT_EQ(five.colourCalls, 1) << c.what;
    }
}

TEST(KeptCellsRowTest, AtMostNineColumnsAreKept)
{
    TWisNietAllesTblRegel row;
    // Asks for twelve columns, 0 to 11; the first nine in the list are taken, so 8 is kept and 9
    // is not.
    const std::vector<quint16> list{12, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    row.SetKeptColumns(list);
    EXPECT_EQ(row.KeptColumnCount(), 9);
    EXPECT_TRUE(row.Keeps(8));
    EXPECT_FALSE(row.Keeps(9));
}

}  // namespace
