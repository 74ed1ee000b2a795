// The currencies and their rates: the rate on a date (the latest one dated
// on or before it, else 1.0), the description and export code, and the rate
// lines of the currency window (load, save, removal of dropped lines).

#include "logistics/currencies.h"
#include "orders/tests/order_test_support.h"

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

// The fixture puts one USD row in VALUTA and four rates in KOERS on top of what OrdersTest sets
// up. The counts below rest on these rows: two rates for USD and one each for GBP and CHF.
class CurrenciesTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        Add(u"VALUTA"_s, { { 1, u"USD"_s }, { 2, u"Amerikaanse dollar"_s }, { 3, u"840"_s } });
        AddRate("USD", "20240101", "01-01-2024", 1.10, 1.11);
        AddRate("USD", "20240301", "01-03-2024", 1.20, 1.21);
        AddRate("GBP", "20230601", "01-06-2023", 0.85, 0.86);
        AddRate("CHF", "20250101", "01-01-2025", 0.95, 0.96);
    }
    // The currency and the yyyymmdd date are the key by which Row finds a rate later; the
    // dd-mm-yyyy date is the cell text of the same day, so the two must agree. A rate of 1.10
    // becomes "1.1" and is stored as "1.10000000", right-aligned in 16 positions.
    void AddRate(const char *currency, const char *ymd, const char *date, double rate, double rate2)
    {
        Add(u"KOERS"_s, { { 1, QString::fromUtf8(currency) }, { 2, QString::fromUtf8(ymd) }, { 3, RateCellText(QString::number(rate), 16) },
                            { 4, RateCellText(QString::number(rate2), 16) }, { 5, QString::fromUtf8(date) } });
    }
};

struct RateCase {
    const char *name;
    const char *currency;
    const char *date;
    double rate;
    double rate2;
};

class RateOnDateTest : public CurrenciesTest, public ::testing::WithParamInterface<RateCase> { };

TEST_P(RateOnDateTest, LatestRateOnOrBeforeTheDate)
{
    const RateCase &c = GetParam();
    // None of the cases expects -1, so an output that GetExchangeRate leaves unset fails the test
    // instead of passing for the default of 1.0.
    double rate = -1;
    double rate2 = -1;
    GetExchangeRate(nullptr, rate, rate2, QString::fromUtf8(c.date), QString::fromUtf8(c.currency));
    EXPECT_DOUBLE_EQ(rate, c.rate);
    EXPECT_DOUBLE_EQ(rate2, c.rate2);
}

// The USD rates start on 1 January and 1 March 2024, so 15 February still gets 1.10 and 1 March
// itself already gets 1.20. 31 December 2023 lies before both, and the 1.0 shows that the earlier
// GBP rate of June 2023 is not taken instead.
INSTANTIATE_TEST_SUITE_P(Cases, RateOnDateTest,
    ::testing::Values(RateCase { "MidFebruary", "USD", "20240215", 1.10, 1.11 },
        RateCase { "OnTheDayOfTheNewRate", "USD", "20240301", 1.20, 1.21 },
        RateCase { "LongAfter", "USD", "20301231", 1.20, 1.21 },
        RateCase { "OnTheFirstRate", "USD", "20240101", 1.10, 1.11 },
        RateCase { "DayBeforeTheFirstRate", "USD", "20231231", 1.0, 1.0 },
        // The rates of the currency before it in key order are not its own.
        RateCase { "NoRateYetAfterAnotherCurrency", "CHF", "20241231", 1.0, 1.0 },
        RateCase { "LastCurrencyInTheTable", "USD", "20991231", 1.20, 1.21 },
        RateCase { "CurrencyBeforeTheOthers", "GBP", "20240101", 0.85, 0.86 },
        RateCase { "CurrencyWithoutRates", "JPY", "20240101", 1.0, 1.0 }),
    [](const ::testing::TestParamInfo<RateCase> &param) { return std::string(param.param.name); });

TEST_F(CurrenciesTest, BlankCurrencyLeavesTheOutputsAlone)
{
    // The values 7 and 8 differ from the default, which sets a blank currency apart from an
    // unknown one: JPY above gives 1.0, while blanks write nothing.
    double rate = 7;
    double rate2 = 8;
    GetExchangeRate(nullptr, rate, rate2, u"20240215"_s, u"   "_s);
    EXPECT_DOUBLE_EQ(rate, 7);
    EXPECT_DOUBLE_EQ(rate2, 8);
}

TEST_F(CurrenciesTest, DescriptionAndExportCodeOfKnownCurrenciesOnly)
{
    QString text = u"x"_s;
    CurrencyDescription(nullptr, u"USD"_s, text);
    EXPECT_EQ(text.trimmed(), u"Amerikaanse dollar"_s);
    CurrencyExportCode(nullptr, u"USD"_s, text);
    EXPECT_EQ(text.trimmed(), u"840"_s);
    // The text still holds "840" here, so the empty result shows that a miss clears it. "US" and
    // "USDX" also show that neither a shorter nor a longer code matches USD.
    CurrencyDescription(nullptr, u"US"_s, text);
    EXPECT_TRUE(text.isEmpty());
    CurrencyExportCode(nullptr, u"USDX"_s, text);
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(CurrenciesTest, RateLinesLoadNewestFirstAndSaveAsAWhole)
{
    TCurrencyRates rates(u"USD"_s);
    std::vector<TRateLine> lines = rates.Load(nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].sortDate, u"20240301"_s);
    EXPECT_EQ(lines[1].sortDate, u"20240101"_s);

    // The March rate is cleared, the January one changed, a new one added,
    // and a line without date is not saved.
    lines[0].rate.clear();
    lines[1].rate = RateCellText(u"1.15"_s, 16);
    // Just the date cell and the first rate are filled. The save works out the sort date 20240601
    // from "01-06-2024", as the lookup and the loaded dates below show.
    lines.push_back({ u"01-06-2024"_s, RateCellText(u"1.3"_s, 16), QString(), QString() });
    lines.push_back({ QString(), RateCellText(u"9"_s, 16), QString(), QString() });
    rates.Save(nullptr, lines);

    double rate = 0;
    double rate2 = 0;
    // On 15 March the rate of 1 March would apply if it were still there; getting 1.15 shows that
    // the lookup falls back to the changed January line.
    GetExchangeRate(nullptr, rate, rate2, u"20240315"_s, u"USD"_s);
    EXPECT_DOUBLE_EQ(rate, 1.15);
    GetExchangeRate(nullptr, rate, rate2, u"20240601"_s, u"USD"_s);
    EXPECT_DOUBLE_EQ(rate, 1.3);
    EXPECT_EQ(Row(u"KOERS"_s, { u"USD"_s, u"20240301"_s }, { 3 }), u"<none>"_s);
    // After a save the remembered dates are those just written, oldest first, although Load gives
    // its lines newest first.
    EXPECT_EQ(rates.LoadedSortDates(), (std::vector<QString> { u"20240101"_s, u"20240601"_s }));

    // A line that is taken out of the list disappears on the next save.
    lines.erase(lines.begin() + 1);
    rates.Save(nullptr, lines);
    EXPECT_EQ(Row(u"KOERS"_s, { u"USD"_s, u"20240101"_s }, { 3 }), u"<none>"_s);
    EXPECT_EQ(TCurrencyRates(u"GBP"_s).Load(nullptr).size(), 1u);

    rates.DeleteAll(nullptr);
    EXPECT_TRUE(TCurrencyRates(u"USD"_s).Load(nullptr).empty());
    EXPECT_EQ(TCurrencyRates(u"GBP"_s).Load(nullptr).size(), 1u);
}

TEST_F(CurrenciesTest, RateAndDateCellsAreNormalised)
{
    // A decimal comma is accepted and stored as a point, with eight decimals.
    EXPECT_EQ(RateCellText(u"1,5"_s, 16).trimmed(), u"1.50000000"_s);
    EXPECT_EQ(RateCellText(u"1.1"_s, 16), u"      1.10000000"_s);
    EXPECT_TRUE(RateCellText(u"  "_s, 16).isEmpty());
    EXPECT_EQ(RateDateCellText(u"3-2-24"_s, 10), u"03-02-24"_s);
    EXPECT_EQ(RateDateCellText(u"03-02-2024"_s, 10), u"03-02-2024"_s);
    // Text that is no date becomes the working date, so that date is fixed here first to make the
    // result predictable.
    WorkingDate = QDateToDateTime(QDate(2024, 5, 6));
    EXPECT_EQ(RateDateCellText(u"abc"_s, 10), u"06-05-2024"_s);
}

} // namespace
