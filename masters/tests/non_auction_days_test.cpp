// The non-auction days of an auction centre: shown from one year back,
// saved by date (a changed date moves the record), older days untouched.

#include "masters/non_auction_days.h"

#include "core/general/date_functions.h"

#include "masters_test_support.h"

namespace {

using namespace masters_test;

class NonAuctionDaysTest : public MastersTest {
protected:
    void AddDay(const char *centre, const QDate &day, const char *text)
    {
        AddRecord(S("NIETVEIL"), { { 1, S(centre) }, { 2, day.toString(S("dd-MM-yy")) }, { 3, S(text) },
                                     { 4, day.toString(S("yyyyMMdd")) } });
    }
};

TEST_F(NonAuctionDaysTest, DatesAreCompletedInTheColumnsForm)
{
    QString date;
    ASSERT_TRUE(NormaliseNonAuctionDate(S("1-3"), date));
    EXPECT_EQ(date, QDate(ProgramToday().year(), 3, 1).toString(S("dd-MM-yy")));
    EXPECT_FALSE(NormaliseNonAuctionDate(S("31-02"), date));
    EXPECT_EQ(date, S(""));
    EXPECT_TRUE(NormaliseNonAuctionDate(S("  "), date));
}

TEST_F(NonAuctionDaysTest, SaveMovesChangedDatesAndLeavesOldDaysAlone)
{
    const QDate today = ProgramToday();
    AddDay("FH    N", today.addDays(-400), "oud");
    AddDay("FH    N", today.addDays(10), "Koningsdag");
    AddDay("FH    N", today.addDays(20), "Pinksteren");
    AddDay("FH    B", today.addDays(10), "andere locatie");

    QStringList loaded;
    std::vector<TNonAuctionDay> rows = LoadNonAuctionDays(nullptr, S("FH    "), S("N"), loaded);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text.trimmed(), S("Koningsdag"));
    EXPECT_EQ(loaded.first(), today.addDays(10).toString(S("yyyyMMdd")));

    // The first day moves a day on, the second is removed.
    rows[0].date = today.addDays(11).toString(S("dd-MM-yy"));
    rows.pop_back();
    ASSERT_TRUE(SaveNonAuctionDays(nullptr, S("FH    "), S("N"), rows, loaded));

    QStringList kept;
    auto table = OpenTable(S("NIETVEIL"));
    table->SetIndexNr(0);
    for (table->First(); !table->Eof(); table->Next()) {
        if (!table->GetFieldPadded(1).trimmed().isEmpty()) {
            kept.append(table->GetFieldPadded(1) + S(" ") + table->GetFieldPadded(4) + S(" ")
                + table->GetFieldPadded(3).trimmed());
        }
    }
    kept.sort();
    QStringList expected { S("FH    N ") + today.addDays(-400).toString(S("yyyyMMdd")) + S(" oud"),
        S("FH    N ") + today.addDays(11).toString(S("yyyyMMdd")) + S(" Koningsdag"),
        S("FH    B ") + today.addDays(10).toString(S("yyyyMMdd")) + S(" andere locatie") };
    expected.sort();
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(loaded, QStringList({ today.addDays(11).toString(S("yyyyMMdd")) }));
}

} // namespace
