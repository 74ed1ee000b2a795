// The choice list's rows: start position, typing, scrolling, the end of the
// list and the choice that goes back to the requester.

#include "windows/choice_list.h"

#include <gtest/gtest.h>

namespace {

// Items "0001Bak 1   " ... : a number of 4 and a text of 8.
QStringList NumberedItems(int count)
{
    QStringList items;
    for (int n = 1; n <= count; ++n) {
        items.append(QStringLiteral("%1Bak %2").arg(n, 4, 10, QLatin1Char('0')).arg(n, -3));
    }
    return items;
}

TIntList ChoiceListWidths(std::initializer_list<int> widths)
{
    TIntList list;
    for (int w : widths) {
        list.Add(w);
    }
    return list;
}

TEST(ChoiceListTest, AnEmptyListShowsEmptyRowsAndRefusesChoiceAndEnd)
{
    TChoiceListRows rows({}, ChoiceListWidths({4, 8}), QStringLiteral("ANa"));
    rows.Start(0, QString());
    EXPECT_EQ(rows.FilledRows(), 0);
    EXPECT_EQ(rows.RowTexts(1), (QStringList{QString(), QString()}));
    EXPECT_FALSE(rows.Choose());
    EXPECT_FALSE(rows.GoToLastPage());
    EXPECT_FALSE(rows.PageScroll(2));
    rows.SearchTypedText(QStringLiteral("12"));
    EXPECT_EQ(rows.FilledRows(), 0);
}

TEST(ChoiceListTest, StartPosition)
{
    struct Case {
        int startItem;
        const char *startText;
        int topItem;
    } cases[] = {
        {5, "", 5},          // the start item when the list holds it
        {99, "", 1},         // a start item beyond the list, no text: item 1
        {0, "  0012", 12},   // the text without its leading blanks
        {0, "00", 1},        // the first item at or after "00"
        {0, "9", 25},        // greater than every item: the last one
    };
    for (const Case &c : cases) {
        TChoiceListRows rows(NumberedItems(25), ChoiceListWidths({4, 8}), QStringLiteral("ANa"));
        rows.Start(c.startItem, QString::fromLatin1(c.startText));
        EXPECT_EQ(rows.TopItem(), c.topItem) << c.startItem << " '" << c.startText << "'";
        EXPECT_EQ(rows.CurrentRow(), 1);
    }
}

TEST(ChoiceListTest, ItemsAreCutIntoColumnsAndTypesFollowTheKind)
{
    TChoiceListRows rows(NumberedItems(3), ChoiceListWidths({4, 3}), QStringLiteral("Na"));
    rows.Start(0, QString());
    EXPECT_EQ(rows.RowTexts(2), (QStringList{QStringLiteral("0002"), QStringLiteral("Bak")}));
    EXPECT_EQ(rows.ListKind(), QLatin1Char('N'));
    EXPECT_EQ(rows.ColumnType(1), QLatin1Char('a'));
    EXPECT_FALSE(rows.RightAligned(1));
    EXPECT_EQ(rows.ColumnType(2), QLatin1Char(' '));
    EXPECT_EQ(rows.FilledRows(), 3);
}

TEST(ChoiceListTest, ScrollingByLinesPagesAndEnds)
{
    TChoiceListRows rows(NumberedItems(25), ChoiceListWidths({4, 8}), QStringLiteral("ANa"));
    rows.Start(0, QString());
    EXPECT_FALSE(rows.LineScroll(1));  // row 1 on item 1
    EXPECT_FALSE(rows.PageScroll(1));
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(rows.LineScroll(2));
    }
    EXPECT_EQ(rows.CurrentRow(), 10);
    ASSERT_TRUE(rows.LineScroll(2));  // past the last row: the list moves
    EXPECT_EQ(rows.TopItem(), 2);
    EXPECT_EQ(rows.CurrentRow(), 10);

    ASSERT_TRUE(rows.PageScroll(2));  // the former last row becomes the first
    EXPECT_EQ(rows.TopItem(), 11);
    ASSERT_TRUE(rows.PageScroll(2));
    EXPECT_EQ(rows.TopItem(), 20);
    EXPECT_EQ(rows.FilledRows(), 6);
    EXPECT_EQ(rows.CurrentRow(), 6);  // kept within the filled rows
    ASSERT_TRUE(rows.LineScroll(2));  // onto an empty row; the list stays
    EXPECT_EQ(rows.CurrentRow(), 7);
    EXPECT_EQ(rows.TopItem(), 20);
    rows.SetCurrentRow(10);
    EXPECT_FALSE(rows.LineScroll(2));  // no full page: nothing follows

    ASSERT_TRUE(rows.PageScroll(1));  // the former first row becomes the last
    EXPECT_EQ(rows.TopItem(), 11);
    ASSERT_TRUE(rows.GoToLastPage());
    EXPECT_EQ(rows.TopItem(), 25);
    EXPECT_EQ(rows.FilledRows(), 1);
    EXPECT_FALSE(rows.GoToLastPage());
    ASSERT_TRUE(rows.LineScroll(1));
    EXPECT_EQ(rows.TopItem(), 24);
    EXPECT_EQ(rows.FilledRows(), 2);
    ASSERT_TRUE(rows.GoToFirstPage());
    EXPECT_EQ(rows.TopItem(), 1);
    EXPECT_FALSE(rows.GoToFirstPage());
}

TEST(ChoiceListTest, TypingPositionsAndTheChoiceReportsNumberAndText)
{
    TChoiceListRows rows(NumberedItems(25), ChoiceListWidths({4, 8}), QStringLiteral("ANa"));
    rows.Start(0, QString());
    rows.SearchTypedText(QStringLiteral("0012"));
    EXPECT_EQ(rows.TopItem(), 12);
    const auto choice = rows.Choose();
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->numberText, QStringLiteral("12"));
    EXPECT_EQ(choice->itemText, QStringLiteral("0012Bak 12 "));

    rows.SearchTypedText(QStringLiteral("  "));
    EXPECT_EQ(rows.TopItem(), 1);
    rows.SetCurrentRow(3);
    EXPECT_EQ(rows.Choose()->itemNumber, 3);
    rows.SearchTypedText(QStringLiteral("0024"));
    rows.SetCurrentRow(3);  // below the two filled rows
    EXPECT_FALSE(rows.Choose());
}

}  // namespace
