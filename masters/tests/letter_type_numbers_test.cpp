// Delivery-note numbers of the letter types: the increment under a number
// mask, the issuing with the take-over of stored series (expired and used-up
// series, no series, a mask without successor) and the stock check.

#include "core/general/date_functions.h"
#include "masters/letter_type_numbers.h"

#include "masters_test_support.h"

namespace {

using namespace masters_test;

TEST(LetterTypeMask, IncrementsEachPositionUnderItsMaskLetter)
{
    struct Case {
        const char *number;
        const char *mask;
        const char *expected;
        bool overflow;
    };
    const Case cases[] = {
        { "AB1999", "AAACCC", "AB2000", false },
        { "ABH999", "AAACCC", "ABJ000", false },
        { "ABN999", "AAACCC", "ABP000", false },
        { "ABT999", "AAACCC", "ABV000", false },
        { "AB9999", "AAACCC", "ABA000", false },
        { "ABZ999", "AAACCC", "AC0000", false },
        { "ZZZ999", "AAACCC", "100000", true },
        { "Z99", "ACC", "100", true },
        { "Z9K", "ACX", "100", true },
        { "19K", "ACX", "20K", false },
        { "LZ9", "LLC", "MA0", false },
        { "ZZ9", "LLC", "1AA", true },
        { "1239", "CC", "123A", false },   // beyond the mask: as under L
        { "ab9", "LLC", "aC0", false },    // a position that moves is upper-cased
        { "A1:", "AAA", "A1A", false },    // between 9 and A
        { "  12", "CCCC", "  13", false }, // right-aligned in its width
        { "12  ", "CCCC", "  13", false }, // trailing blanks: right-aligned in the same width
        { "", "CCC", "", false },
        { "   ", "CCC", "  1", false },
    };
    for (const Case &c : cases) {
        bool overflow = false;
        EXPECT_EQ(IncrementNumberUnderMask(S(c.number), S(c.mask), &overflow), S(c.expected))
            << c.number << " " << c.mask;
        EXPECT_EQ(overflow, c.overflow) << c.number << " " << c.mask;
    }
}

class LetterTypeNumbersTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        SetClockFunction([] { return QDateTime(QDate(2026, 3, 10), QTime(9, 0)); });
        m_auction = S("FH    ");
    }
    void TearDown() override
    {
        ResetProgramClock();
        MastersTest::TearDown();
    }

    void AddLetterType(const QString &layout, const QString &next, const QString &mask, const QString &ymd,
        const QString &count)
    {
        AddRecord(S("BRFTYPE"), { { 1, m_auction }, { 2, S("N") }, { 6, next }, { 12, layout }, { 17, mask },
            { 20, ymd }, { 21, count } });
    }
    void AddSeries(const QString &first, const QString &count, const QString &ymd)
    {
        AddRecord(S("BRFREEKS"), { { 1, m_auction }, { 2, first }, { 3, count }, { 4, YmdToDateText(ymd, 8) },
            { 5, ymd }, { 6, S("AAACCC") } });
    }
    QString LetterTypeField(int n) { return StoredField(S("BRFTYPE"), 1, n).trimmed(); }
    int StoredSeriesCount()
    {
        auto table = OpenTable(S("BRFREEKS"));
        int n = 0;
        for (table->SetIndexNr(0), table->First(); !table->Eof(); table->Next()) {
            n += table->GetFieldPadded(1).trimmed().isEmpty() ? 0 : 1;
        }
        return n;
    }
    bool Take(QString &number) { return TakeNextDeliveryNoteNumber(nullptr, nullptr, m_auction, S("N"), number); }

    QString m_auction;
};

TEST_F(LetterTypeNumbersTest, ACurrentSeriesIssuesAndCountsDown)
{
    AddLetterType(S("A4F"), S("AB1999"), S("AAACCC"), S("20260331"), S("2"));
    QString number;
    ASSERT_TRUE(Take(number));
    EXPECT_EQ(number, S("AB1999"));
    EXPECT_EQ(LetterTypeField(6), S("AB2000"));
    EXPECT_EQ(LetterTypeField(21), S("1"));
    ASSERT_TRUE(Take(number));
    EXPECT_EQ(number, S("AB2000"));
    EXPECT_EQ(LetterTypeField(21), S(""));
}

TEST_F(LetterTypeNumbersTest, AUsedUpOrExpiredSeriesTakesOverTheFirstValidStoredSeries)
{
    // The current series has numbers left but its date was yesterday; of
    // the stored series the first has expired too and must never be used.
    AddLetterType(S("A4F"), S("AB1000"), S("AAACCC"), S("20260309"), S("50"));
    AddSeries(S("OLD001"), S("10"), S("20260301"));
    AddSeries(S("NEW001"), S("3"), S("20260320"));
    AddSeries(S("NEW101"), S("5"), S("20260325"));
    QString number;
    ASSERT_TRUE(Take(number));
    EXPECT_EQ(number, S("NEW001"));
    EXPECT_EQ(LetterTypeField(6), S("NEW002"));
    EXPECT_EQ(LetterTypeField(19), S("20-03-26"));
    EXPECT_EQ(LetterTypeField(20), S("20260320"));
    EXPECT_EQ(LetterTypeField(21), S("2"));
    EXPECT_EQ(StoredSeriesCount(), 1);
    QFile log(m_dir.Root() + S("/test.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(S("OLD001")));
}

TEST_F(LetterTypeNumbersTest, WithoutStoredSeriesTheLetterTypeHasNoNumbers)
{
    AddLetterType(S("VRM"), S("AB1000"), S("AAACCC"), S("20260331"), S("0"));
    AddSeries(S("OLD001"), S("10"), S("20260301"));
    QString number;
    EXPECT_FALSE(Take(number));
    EXPECT_EQ(LetterTypeField(6), S("******"));
    EXPECT_EQ(LetterTypeField(17), S("XXXXXX"));
    EXPECT_EQ(LetterTypeField(21), S(""));
    EXPECT_FALSE(Take(number));
    EXPECT_EQ(StoredSeriesCount(), 0);
}

TEST_F(LetterTypeNumbersTest, ATooShortNumberIsRefusedWithAWarning)
{
    AddLetterType(S("ABC"), S("12345"), S("CCCCCC"), QString(), S("10"));
    QString number;
    EXPECT_FALSE(Take(number));
    ASSERT_FALSE(LoggedMessages().isEmpty());
    EXPECT_TRUE(LoggedMessages().last().contains(S("niet goed ingesteld")));
    EXPECT_EQ(LetterTypeField(6), S("12345"));
    EXPECT_EQ(LetterTypeField(21), S("10"));
}

TEST_F(LetterTypeNumbersTest, TheLastNumberOfAMaskIsIssuedOnceAndNeverWrapsToAnOldNumber)
{
    // A plain counter: ZZZ999 has no successor under AAACCC (the increment
    // would give 100000, a number issued long ago).
    AddLetterType(S("ABC"), S("ZZZ999"), S("AAACCC"), QString(), S("10"));
    QString number;
    ASSERT_TRUE(Take(number));
    EXPECT_EQ(number, S("ZZZ999"));
    EXPECT_EQ(LetterTypeField(6), S("******"));
    EXPECT_EQ(LetterTypeField(21), S(""));
    EXPECT_FALSE(Take(number));
}

TEST_F(LetterTypeNumbersTest, TheStockCheckCountsOnlySeriesValidOnTheDay)
{
    AddLetterType(S("A4F"), S("AB1000"), S("AAACCC"), S("20260331"), S("10"));
    AddSeries(S("OLD001"), S("100"), S("20260301"));
    AddSeries(S("NEW001"), S("15"), S("20260320"));
    AddSeries(S("NEW101"), S("15"), S("20260325"));
    int available = 0;
    EXPECT_TRUE(CheckDeliveryNoteNumberStock(nullptr, nullptr, m_auction, S("N"), QString(), 30, available));
    EXPECT_EQ(available, 40);
    EXPECT_FALSE(CheckDeliveryNoteNumberStock(nullptr, nullptr, m_auction, S("N"), QString(), 41, available));
    EXPECT_EQ(available, 40);
    // On the 21st the first stored series and, on 1 April, the current one
    // have passed their date.
    EXPECT_FALSE(CheckDeliveryNoteNumberStock(nullptr, nullptr, m_auction, S("N"), S("21-03-2026"), 30, available));
    EXPECT_EQ(available, 25);
    EXPECT_FALSE(CheckDeliveryNoteNumberStock(nullptr, nullptr, m_auction, S("N"), S("01-04-2026"), 1, available));
    EXPECT_EQ(available, 0);
    // The check removes nothing.
    EXPECT_EQ(StoredSeriesCount(), 3);
}

TEST_F(LetterTypeNumbersTest, APlainCounterChecksItsOwnCountOnly)
{
    AddLetterType(S("ABC"), S("000100"), S("CCCCCC"), QString(), S("5"));
    AddSeries(S("NEW001"), S("15"), S("20260320"));
    int available = 0;
    EXPECT_TRUE(CheckDeliveryNoteNumberStock(nullptr, nullptr, m_auction, S("N"), QString(), 5, available));
    EXPECT_FALSE(CheckDeliveryNoteNumberStock(nullptr, nullptr, m_auction, S("N"), QString(), 6, available));
    EXPECT_EQ(available, 5);
}

} // namespace
