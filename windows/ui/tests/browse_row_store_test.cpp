// The browse cell on screen: it holds its text for the row store and paints
// in its row's colours with the column lines where they belong.

#include "windows/ui/browse_row_store.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

struct Painted {
    QImage image;
    QColor At(int x, int y) const { return image.pixelColor(x, y); }
};

Painted Paint(TTblLabel &cell)
{
    cell.resize(40, 18);
    QImage image(cell.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    cell.render(&image);
    return Painted{image};
}

TEST(BrowseCellTest, DataCellsPaintTheirRowsColoursAndColumnLines)
{
    TTblRegel row;
    row.CellColour = MakeColour(192, 192, 192);
    row.EditableColour = MakeColour(255, 255, 255);
    row.LineColour = MakeColour(0, 0, 255);
    row.TextColour = MakeColour(0, 0, 0);
    TTblLabel cell(nullptr);
    cell.Colours = &row;
    cell.Row = 2;
    cell.Width = 6;
    cell.Picture = QStringLiteral("N");
    SetCellText(cell, QStringLiteral("12,5   "));
    EXPECT_EQ(cell.Text(), QStringLiteral("12,5"));
    EXPECT_EQ(cell.GetText(), QStringLiteral("  12,5"));

    Painted fixed = Paint(cell);
    EXPECT_EQ(fixed.At(0, 9), QColor(0, 0, 255));        // left line
    EXPECT_EQ(fixed.At(20, 1), QColor(192, 192, 192));   // read-only cell colour
    EXPECT_NE(fixed.At(39, 9), QColor(0, 0, 255));       // no right line

    cell.Editable = true;
    cell.LastColumn = true;
    Painted editable = Paint(cell);
    EXPECT_EQ(editable.At(20, 1), QColor(255, 255, 255));
    EXPECT_EQ(editable.At(39, 9), QColor(0, 0, 255));
}

TEST(BrowseCellTest, HeaderAndFooterCellsDrawTheirHorizontalLines)
{
    TTblRegel row;
    row.CellColour = MakeColour(192, 192, 192);
    row.LineColour = MakeColour(255, 0, 0);
    TTblLabel cell(nullptr);
    cell.Colours = &row;
    cell.Row = 0;
    cell.Column = 1;
    Painted header = Paint(cell);
    EXPECT_EQ(header.At(20, 15), QColor(255, 0, 0));
    EXPECT_EQ(header.At(20, 17), QColor(255, 0, 0));
    EXPECT_EQ(header.At(20, 16), QColor(192, 192, 192));
    EXPECT_NE(header.At(0, 8), QColor(255, 0, 0));  // no full-height line in a header

    cell.Row = 5;
    cell.FooterRow = true;
    Painted footer = Paint(cell);
    EXPECT_EQ(footer.At(20, 0), QColor(255, 0, 0));
    EXPECT_NE(footer.At(0, 8), QColor(255, 0, 0));
}

}  // namespace
