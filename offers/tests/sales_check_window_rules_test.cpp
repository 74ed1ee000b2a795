// The sales check window's rules on a real CONTROLE table: the week it
// starts on, and how a row goes back into its record.

#include "offers/sales_check_window_rules.h"

#include "edi/cycle/tests/cycle_test_support.h"
#include "offers/sales_check.h"

using namespace Qt::StringLiterals;
namespace col = sales_check_columns;
namespace sc = sales_check;

namespace {

// The week before is counted from the Monday of the running week, not as seven days back. For
// Sunday 22 March 2026 the running week began on the 16th, so the 9th is expected, the same as for
// Monday the 16th.
TEST(SalesCheckLastWeek, MondayToSundayOfTheWeekBefore)
{
    struct TCase {
        QDate today, monday;
    };
    const TCase cases[] = {
        {QDate(2026, 3, 16), QDate(2026, 3, 9)},   // a Monday
        {QDate(2026, 3, 22), QDate(2026, 3, 9)},   // a Sunday
        {QDate(2026, 1, 4), QDate(2025, 12, 22)},  // over the year's end
    };
    // The end is the sixth day after the Monday, so the range includes both its ends: 9 to 15
    // March for the first case.
    for (const TCase &c : cases) {
        QDate from, to;
        SalesCheckLastWeek(c.today, from, to);
        EXPECT_EQ(from, c.monday) << c.today.toString().toStdString();
        EXPECT_EQ(to, c.monday.addDays(6));
    }
}

class SalesCheckRulesTest : public edi_cycle_test::CycleTest {};

TEST_F(SalesCheckRulesTest, RowGoesBackIntoItsRecordOnlyWhileTheRecordExists)
{
    // The stored 495 pieces differ from 10 packages of 49, which is 490. That gap lets the checks
    // below tell a kept figure from a recalculated one.
    Add(u"CONTROLE"_s, {{sc::kId, u"       7"_s}, {sc::kLink, u"       3"_s}, {sc::kKind, u"O"_s},
                        {sc::kCentre, u"FH    N"_s}, {sc::kDateText, u"03-03-26"_s}, {sc::kDateYmd, u"20260303"_s},
                        {sc::kPackages, u"      10"_s}, {sc::kPiecesPerPackage, u"      49"_s},
                        {sc::kPieces, u"       495"_s}, {sc::kPrice, u"     0.400"_s},
                        {sc::kTurnover, u"      198.00"_s}});
    auto table = Open(u"CONTROLE"_s);
    table->SetIndexNr(1);
    table->First();
    TSalesCheckRow row = ReadSalesCheckRow(*table);
    ASSERT_EQ(row.size(), col::kCount);
    EXPECT_EQ(row[col::kLink].toInt(), 3);
    EXPECT_EQ(row[col::kDate].toDate(), QDate(2026, 3, 3));
    EXPECT_DOUBLE_EQ(row[col::kPrice].toDouble(), 0.4);

    // Unlinked, a day later, a new price: the link goes blank, both dates
    // follow, and pieces and turnover only when asked.
    row[col::kLink] = -1;
    row[col::kDate] = QDate(2026, 3, 4);
    row[col::kPrice] = 0.425;
    // With false the stored 495 pieces must survive, although the price changed.
    ASSERT_TRUE(WriteSalesCheckRow(*table, row, false));
    table->First();
    EXPECT_EQ(table->GetFieldText(sc::kLink), QString());
    EXPECT_EQ(table->GetFieldText(sc::kDateText), u"04-03-26"_s);
    EXPECT_EQ(table->GetFieldText(sc::kDateYmd), u"20260304"_s);
    EXPECT_EQ(table->GetFieldText(sc::kPrice).trimmed(), u"0.425"_s);
    EXPECT_EQ(table->GetFieldText(sc::kPieces).trimmed(), u"495"_s);
    // With true the figures are worked out again: 10 x 49 gives 490 pieces, and 490 x 0.425 gives
    // 208.25.
    ASSERT_TRUE(WriteSalesCheckRow(*table, row, true));
    table->First();
    EXPECT_EQ(table->GetFieldText(sc::kPieces).trimmed(), u"490"_s);
    EXPECT_EQ(table->GetFieldText(sc::kTurnover).trimmed(), u"208.25"_s);

    // One piece more per package, 50 against the stored 49, is enough to count as changed figures.
    EXPECT_TRUE(SalesCheckFiguresChanged(ReadSalesCheckRow(*table), [&] {
        TSalesCheckRow other = ReadSalesCheckRow(*table);
        other[col::kPerPackage] = 50;
        return other;
    }()));

    // Record 7 is the only one, so a row with id 8 has nowhere to go and id 0 deletes nothing.
    // Deleting 7 then leaves the table empty.
    row[col::kId] = 8;
    EXPECT_FALSE(WriteSalesCheckRow(*table, row, true));
    EXPECT_FALSE(DeleteSalesCheckRecord(*table, 0));
    EXPECT_TRUE(DeleteSalesCheckRecord(*table, 7));
    EXPECT_TRUE(Fields(u"CONTROLE"_s, sc::kKind).isEmpty());
}

} // namespace
