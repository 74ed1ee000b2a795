// The non-auction days of an auction centre: shown from one year back,
// saved by date (a changed date moves the record), older days untouched.

#include "masters/non_auction_days.h"

#include "core/general/date_functions.h"

#include "masters_test_support.h"

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

class NonAuctionDaysTest : public MastersTest {
protected:
    // A day is stored twice: field 2 has the form shown to the user, field 4 the year-first form
    // that sorts and compares by date.
    void AddDay(const char *centre, const QDate &day, const char *text)
    {
        AddRecord(u"NIETVEIL"_s, { { 1, QString::fromUtf8(centre) }, { 2, day.toString(u"dd-MM-yy"_s) }, { 3, QString::fromUtf8(text) },
                                     { 4, day.toString(u"yyyyMMdd"_s) } });
    }
};

TEST_F(NonAuctionDaysTest, DatesAreCompletedInTheColumnsForm)
{
    QString date;
    ASSERT_TRUE(NormaliseNonAuctionDate(u"1-3"_s, date));
    // A missing year is taken from the program's date, so 1-3 becomes 01-03-26 when that date lies
    // in 2026.
    EXPECT_EQ(date, QDate(ProgramToday().year(), 3, 1).toString(u"dd-MM-yy"_s));
    EXPECT_FALSE(NormaliseNonAuctionDate(u"31-02"_s, date));
    // A date that does not exist is refused and also clears the output. A blank date, below, is
    // accepted.
    EXPECT_EQ(date, u""_s);
    EXPECT_TRUE(NormaliseNonAuctionDate(u"  "_s, date));
}

TEST_F(NonAuctionDaysTest, SaveMovesChangedDatesAndLeavesOldDaysAlone)
{
    const QDate today = ProgramToday();
    // At 400 days back this day falls outside the year that is loaded, so the save never sees it
    // among its rows and must not delete it.
    AddDay("FH    N", today.addDays(-400), "oud");
    AddDay("FH    N", today.addDays(10), "Koningsdag");
    AddDay("FH    N", today.addDays(20), "Pinksteren");
    AddDay("FH    B", today.addDays(10), "andere locatie");

    QStringList loaded;
    std::vector<TNonAuctionDay> rows = LoadNonAuctionDays(nullptr, u"FH    "_s, u"N"_s, loaded);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text.trimmed(), u"Koningsdag"_s);
    EXPECT_EQ(loaded.first(), today.addDays(10).toString(u"yyyyMMdd"_s));

    // The first day moves a day on, the second is removed.
    rows[0].date = today.addDays(11).toString(u"dd-MM-yy"_s);
    rows.pop_back();
    // The loaded list still names days 10 and 20, the rows only day 11. From that difference the
    // save knows which stored days to move or remove.
    ASSERT_TRUE(SaveNonAuctionDays(nullptr, u"FH    "_s, u"N"_s, rows, loaded));

    QStringList kept;
    auto table = OpenTable(u"NIETVEIL"_s);
    table->SetIndexNr(0);
    for (table->First(); !table->Eof(); table->Next()) {
        // Blank records are passed over, so only days still in use are compared.
        if (!table->GetFieldPadded(1).trimmed().isEmpty()) {
            kept.append(table->GetFieldPadded(1) + u" "_s + table->GetFieldPadded(4) + u" "_s
                + table->GetFieldPadded(3).trimmed());
        }
    }
    // Both lists are sorted because the record order after a save is not what is tested.
    kept.sort();
    QStringList expected { u"FH    N "_s + today.addDays(-400).toString(u"yyyyMMdd"_s) + u" oud"_s,
        u"FH    N "_s + today.addDays(11).toString(u"yyyyMMdd"_s) + u" Koningsdag"_s,
        u"FH    B "_s + today.addDays(10).toString(u"yyyyMMdd"_s) + u" andere locatie"_s };
    expected.sort();
    EXPECT_EQ(kept, expected);
    // The save also renews the loaded list, so a following save starts from what is now stored.
    EXPECT_EQ(loaded, QStringList({ today.addDays(11).toString(u"yyyyMMdd"_s) }));
}

} // namespace
