// The browse model without a window: the column maps, column widths, and the
// row movements between the visible rows and the two stack files, with a
// list pushed beforehand and with a row source read as rows come into view.

#include "windows/table_browse_model.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

// A browse of one text column (width 6) and the placeholder over a list of
// rows "R01", "R02", ...
class BrowseRows : public ::testing::Test {
protected:
    // Rows reach the screen only in FillVisibleRows at the end, so the lower stack must be filled,
    // or the source set, before it. Pushed rows and a lazy source must give the same screen:
    // Make(3, 10) shows R01 to R03 and leaves R04 to R10 below.
    void Make(int visibleRows, int listRows, bool lazy = false)
    {
        m_model.VisibleRows = visibleRows;
        m_model.ColumnCount = m_model.SetColumnFields({1, 0});
        m_model.ShownColumns = 1;
        TStrList texts;
        texts.Put(1, QStringLiteral("Code"));
        TStrList pictures;
        pictures.Put(1, QStringLiteral("A"));
        m_model.MapColumns(1, [](int) { return 6; }, texts, texts, pictures);
        m_model.CreateRows();
        m_model.CreateBufferFiles();
        if (lazy) {
            // The source runs long after Make has returned, so it keeps listRows by value and
            // counts in the fixture's own fields.
            m_model.BufferFiles->SetLowerSource([this, listRows](TTblTmpFiles &files) {
                // Saying false marks the end of the list. It comes before the count, so m_reads
                // holds the rows handed out and not the times the source was asked.
                if (m_next > listRows) {
                    return false;
                }
                ++m_reads;
                files.SetBufferColumn(0, Name(m_next++));
                return true;
            });
        } else {
            // The stack gives back last what was pushed first, so the rows go in from the highest
            // to R01, which ends on top.
            for (int n = listRows; n >= 1; --n) {
                m_model.BufferFiles->ClearBuffer();
                m_model.BufferFiles->SetBufferColumn(0, Name(n));
                m_model.BufferFiles->PushBuffer(TTblTmpFiles::kLowerFile);
            }
        }
        m_model.FillVisibleRows();
    }
    static QString Name(int n) { return QStringLiteral("R%1").arg(n, 2, 10, QLatin1Char('0')); }
    // The visible rows' texts joined by "|".
    QString Screen() const
    {
        // A blank row adds an empty text, so "R10||" is one filled row with two blank ones under
        // it.
        QStringList texts;
        for (int r = 1; r <= m_model.VisibleRows; ++r) {
            texts.append(m_model.Cell(0, r)->Text());
        }
        return texts.join(QLatin1Char('|'));
    }
    // Counts from 1 over the whole list, not from the top of the screen. The row is read into the
    // scratch row, which leaves the visible rows as they are.
    QString ListRow(int n)
    {
        m_model.ReadRow(n, m_model.ScratchRow());
        return m_model.Cell(0, m_model.ScratchRow())->Text();
    }

    TTableBrowseModel m_model;
    int m_next = 1;
    int m_reads = 0;
};

TEST(BrowseColumns, AFieldInThreeColumnsMapsLowestThenHighestThenMiddle)
{
    TTableBrowseModel model;
    // Field 3 in columns 2, 5 and 9; field 7 beyond the table; 0 without field.
    model.ColumnCount = model.SetColumnFields({1, 2, 3, 4, 0, 3, 7, 5, 6, 3, 0});
    // Columns count from 0, so columns 0 to 5 are shown and 6 to 10 are hidden. Column 5 is the
    // second one with field 3, and column 10 is the placeholder.
    model.ShownColumns = 6;
    TStrList captions;
    TStrList pictures;
    for (int f = 1; f <= 6; ++f) {
        captions.Put(f, QStringLiteral("K%1").arg(f));
        pictures.Put(f, f == 2 ? QStringLiteral("N-") : QStringLiteral("a"));
    }
    // The width is the field number plus 2, so that every field has its own: field 2, in column 1,
    // must come out as 4.
    model.MapColumns(6, [](int f) { return f + 2; }, captions, captions, pictures);
    EXPECT_EQ(model.FieldColumn.Get(3), 2);
    EXPECT_EQ(model.FieldColumn2.Get(3), 9);
    EXPECT_EQ(model.FieldColumn3.Get(3), 5);
    // Field 1 stands in one column only. Its second map then holds the placeholder column, so a
    // write through that map lands where no field is shown.
    EXPECT_EQ(model.FieldColumn.Get(1), 0);
    EXPECT_EQ(model.FieldColumn2.Get(1), model.PlaceholderColumn());
    EXPECT_EQ(model.ColumnsOfField(3), (std::vector<int>{2, 5, 9}));
    // One value more than the table's six fields.
    EXPECT_EQ(model.RecordValues.Count(), 7);
    // Without field, beyond the table, the placeholder: width 10, "-", read-only.
    for (int column : {4, 6, 10}) {
        EXPECT_EQ(model.ColumnWidth(column), 10) << column;
        EXPECT_EQ(model.GetColumnPicture(column), QStringLiteral("-")) << column;
        EXPECT_FALSE(model.ColumnEditable(column)) << column;
    }
    EXPECT_FALSE(model.ColumnEditable(1));  // "N-"
    EXPECT_TRUE(model.ColumnRightAligned(1));
    EXPECT_EQ(model.ColumnWidth(1), 4);
    // A repeated field has its caption over each shown column, here the second column of field 3.
    // Column 7 has field 5 but is not shown.
    EXPECT_EQ(model.ColumnCaptions.Get(5), QStringLiteral("K3"));
    EXPECT_TRUE(model.ColumnCaptions.Get(7).isEmpty());  // hidden column: no caption
}

TEST(BrowseColumns, PixelWidthsByPictureAndFactor)
{
    TTableBrowseModel model;
    model.ColumnCount = model.SetColumnFields({1, 2, 3, 0});
    model.ShownColumns = 3;
    TStrList pictures;
    pictures.Put(1, QStringLiteral("A"));
    pictures.Put(2, QStringLiteral("N"));
    pictures.Put(3, QStringLiteral("J"));
    model.MapColumns(3, [](int) { return 9; }, TStrList(), TStrList(), pictures);
    const int a = 8;
    const int n = 6;
    // Width 9 gives ten characters and one pixel: 10 * 8 + 1 = 81 with the letter width, 10 * 6 +
    // 1 = 61 with the digit width for an "N" picture.
    EXPECT_EQ(model.ColumnPixelWidth(0, a, n), 10 * a + 1);
    EXPECT_EQ(model.ColumnPixelWidth(1, a, n), 10 * n + 1);
    EXPECT_EQ(model.ColumnPixelWidth(2, a, n), 10 * a + 1);
    // So small a factor counts as none: the column stays 81 pixels wide instead of shrinking to
    // nothing.
    model.ColumnWidthFactor.Put(0, 0.005);
    model.ColumnWidthFactor.Put(1, 0.5);
    EXPECT_EQ(model.ColumnPixelWidth(0, a, n), 81);
    EXPECT_EQ(model.ColumnPixelWidth(1, a, n), 31);  // 61 halved, rounded
    EXPECT_TRUE(model.ColumnUpperCase(0));
    EXPECT_TRUE(model.ColumnRightAligned(1));
}

TEST_F(BrowseRows, ScrollingPagingAndJumpingKeepTheListInOrder)
{
    Make(3, 10);
    EXPECT_EQ(Screen(), QStringLiteral("R01|R02|R03"));
    EXPECT_FALSE(m_model.ScrollRowsUp());  // nothing above
    EXPECT_TRUE(m_model.ScrollRowsDown());
    EXPECT_EQ(Screen(), QStringLiteral("R02|R03|R04"));
    EXPECT_TRUE(m_model.PageRowsDown());  // one row of overlap
    // A page moves by the visible rows less one, so R04 goes from the bottom to the top and R01 to
    // R03 lie above.
    EXPECT_EQ(Screen(), QStringLiteral("R04|R05|R06"));
    EXPECT_EQ(m_model.UpperCount(), 3);
    // Three rows above, three on screen and four below. Rows 2, 5 and 9, read next, take one from
    // each of these places.
    EXPECT_EQ(m_model.ListRowCount(), 10);
    EXPECT_EQ(ListRow(2), QStringLiteral("R02"));
    EXPECT_EQ(ListRow(5), QStringLiteral("R05"));
    EXPECT_EQ(ListRow(9), QStringLiteral("R09"));
    EXPECT_TRUE(m_model.PageRowsUp());
    EXPECT_EQ(Screen(), QStringLiteral("R02|R03|R04"));
    EXPECT_TRUE(m_model.JumpLastRow());
    // The last row comes to the top of the screen, not to the bottom, and the rows after it are
    // blank.
    EXPECT_EQ(Screen(), QStringLiteral("R10||"));
    EXPECT_TRUE(m_model.NothingBelow());
    EXPECT_FALSE(m_model.ScrollRowsDown());
    EXPECT_FALSE(m_model.PageRowsDown());
    EXPECT_TRUE(m_model.JumpFirstRow());
    EXPECT_EQ(Screen(), QStringLiteral("R01|R02|R03"));
    EXPECT_EQ(m_model.ListRowCount(), 10);
}

TEST_F(BrowseRows, WrittenRowsComeBackWhereverTheyLie)
{
    Make(3, 8);
    m_model.PageRowsDown();  // rows 3..5 on screen
    // Row 1 lies above the screen, row 4 on it and row 7 below, so each way of writing is used
    // once.
    for (int n : {1, 4, 7}) {
        SetCellText(*m_model.Cell(0, m_model.ScratchRow()), QStringLiteral("W%1").arg(n));
        m_model.WriteRow(n, m_model.ScratchRow());
    }
    m_model.WriteRow(0, m_model.ScratchRow());   // outside the list: nothing
    m_model.WriteRow(99, m_model.ScratchRow());
    EXPECT_EQ(Screen(), QStringLiteral("R03|W4|R05"));
    m_model.JumpFirstRow();
    EXPECT_EQ(Screen(), QStringLiteral("W1|R02|R03"));
    // Row 7 was changed inside the lower stack; row 8 shows that its neighbour kept its place and
    // text.
    EXPECT_EQ(ListRow(7), QStringLiteral("W7"));
    EXPECT_EQ(ListRow(8), QStringLiteral("R08"));
    EXPECT_TRUE(ListRow(9).isEmpty());
}

TEST_F(BrowseRows, InsertedRowPushesTheLastVisibleRowBelowAndEmptiedRowsCloseUp)
{
    Make(3, 4);
    m_model.InsertRowAt(2);
    EXPECT_EQ(Screen(), QStringLiteral("R01||R02"));
    EXPECT_EQ(m_model.LowerCount(), 2);  // R03 and R04 below
    // The blank row is not kept when it scrolls away.
    m_model.ScrollRowsDown();
    // The first scroll moves R01 up, the second drops the blank row, so R01 is the only row above.
    m_model.ScrollRowsDown();
    EXPECT_EQ(Screen(), QStringLiteral("R02|R03|R04"));
    EXPECT_EQ(m_model.UpperCount(), 1);
    m_model.ScrollRowsUp();
    EXPECT_EQ(Screen(), QStringLiteral("R01|R02|R03"));
}

TEST_F(BrowseRows, ARowSourceIsReadOnlyAsRowsComeIntoView)
{
    Make(5, 100000, true);
    EXPECT_EQ(Screen(), QStringLiteral("R01|R02|R03|R04|R05"));
    EXPECT_EQ(m_reads, 5);
    EXPECT_FALSE(m_model.NothingBelow());
    // Only a read can tell whether a sixth row exists. It is kept for later and not lost, as the
    // next page shows R06 in its place.
    EXPECT_EQ(m_reads, 6);  // asked for one more to know
    m_model.PageRowsDown();
    EXPECT_EQ(Screen(), QStringLiteral("R05|R06|R07|R08|R09"));
    // R09 needs nine reads in all. The bound leaves a little room for reading ahead but not for
    // running through the 100000 rows.
    EXPECT_LT(m_reads, 12);
}

TEST_F(BrowseRows, TheEndOfALazyListIsFoundByAskingTheSource)
{
    Make(3, 4, true);
    m_model.ScrollRowsDown();
    EXPECT_EQ(Screen(), QStringLiteral("R02|R03|R04"));
    // Scrolling goes on past the point where the last row is visible, until that row alone is left
    // at the top.
    m_model.ScrollRowsDown();
    m_model.ScrollRowsDown();
    EXPECT_EQ(Screen(), QStringLiteral("R04||"));
    EXPECT_TRUE(m_model.NothingBelow());
    EXPECT_FALSE(m_model.ScrollRowsDown());
    // The end of the whole list: every row read.
    m_model.JumpFirstRow();
    EXPECT_TRUE(m_model.JumpLastRow());
    EXPECT_EQ(Screen(), QStringLiteral("R04||"));
    // The count takes in the blank visible rows: three above, three on screen, none below, for a
    // list of four.
    EXPECT_EQ(m_model.ListRowCount(), 6);
}

}  // namespace
