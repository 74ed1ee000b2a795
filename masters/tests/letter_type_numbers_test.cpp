// Delivery-note numbers of the letter types: the increment under a number
// mask, the issuing with the take-over of stored series (expired and used-up
// series, no series, a mask without successor) and the stock check.

#include "core/general/date_functions.h"
#include "masters/letter_type_numbers.h"

#include "masters_test_support.h"

#include <QTimer>

using namespace Qt::StringLiterals;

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
        EXPECT_EQ(IncrementNumberUnderMask(QString::fromUtf8(c.number), QString::fromUtf8(c.mask), &overflow), QString::fromUtf8(c.expected))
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
        m_auction = u"FH    "_s;
    }
    void TearDown() override
    {
        ResetProgramClock();
        MastersTest::TearDown();
    }

    void AddLetterType(const QString &layout, const QString &next, const QString &mask, const QString &ymd,
        const QString &count)
    {
        AddRecord(u"BRFTYPE"_s, { { 1, m_auction }, { 2, u"N"_s }, { 6, next }, { 12, layout }, { 17, mask },
            { 20, ymd }, { 21, count } });
    }
    void AddSeries(const QString &first, const QString &count, const QString &ymd)
    {
        AddRecord(u"BRFREEKS"_s, { { 1, m_auction }, { 2, first }, { 3, count }, { 4, YmdToDateText(ymd, 8) },
            { 5, ymd }, { 6, u"AAACCC"_s } });
    }
    QString LetterTypeField(int n) { return StoredField(u"BRFTYPE"_s, 1, n).trimmed(); }
    int StoredSeriesCount()
    {
        auto table = OpenTable(u"BRFREEKS"_s);
        int n = 0;
        for (table->SetIndexNr(0), table->First(); !table->Eof(); table->Next()) {
            n += table->GetFieldPadded(1).trimmed().isEmpty() ? 0 : 1;
        }
        return n;
    }
    bool Take(QString &number) { return TakeNextDeliveryNoteNumber(nullptr, nullptr, m_auction, u"N"_s, number); }

    QString m_auction;
};

TEST_F(LetterTypeNumbersTest, ACurrentSeriesIssuesAndCountsDown)
{
    AddLetterType(u"A4F"_s, u"AB1999"_s, u"AAACCC"_s, u"20260331"_s, u"2"_s);
    QString number;
    ASSERT_TRUE(Take(number));
    EXPECT_EQ(number, u"AB1999"_s);
    EXPECT_EQ(LetterTypeField(6), u"AB2000"_s);
    EXPECT_EQ(LetterTypeField(21), u"1"_s);
    ASSERT_TRUE(Take(number));
    EXPECT_EQ(number, u"AB2000"_s);
    EXPECT_EQ(LetterTypeField(21), u""_s);
}

TEST_F(LetterTypeNumbersTest, AUsedUpOrExpiredSeriesTakesOverTheFirstValidStoredSeries)
{
    // The current series has numbers left but its date was yesterday; of
    // the stored series the first has expired too and must never be used.
    AddLetterType(u"A4F"_s, u"AB1000"_s, u"AAACCC"_s, u"20260309"_s, u"50"_s);
    AddSeries(u"OLD001"_s, u"10"_s, u"20260301"_s);
    AddSeries(u"NEW001"_s, u"3"_s, u"20260320"_s);
    AddSeries(u"NEW101"_s, u"5"_s, u"20260325"_s);
    QString number;
    ASSERT_TRUE(Take(number));
    EXPECT_EQ(number, u"NEW001"_s);
    EXPECT_EQ(LetterTypeField(6), u"NEW002"_s);
    EXPECT_EQ(LetterTypeField(19), u"20-03-26"_s);
    EXPECT_EQ(LetterTypeField(20), u"20260320"_s);
    EXPECT_EQ(LetterTypeField(21), u"2"_s);
    EXPECT_EQ(StoredSeriesCount(), 1);
    QFile log(m_dir.Root() + u"/test.log"_s);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(u"OLD001"_s));
}

// Two workstations take over a stored series at once: the one that waits
// for the series reads it once it holds it, finds it taken by the other and
// takes the next one, so no series (and no delivery-note number) is issued
// twice.
TEST_F(LetterTypeNumbersTest, ASeriesAnotherWorkstationTookDuringTheWaitIsNotTakenTwice)
{
    AddLetterType(u"A4F"_s, u"AB1000"_s, u"AAACCC"_s, u"20260331"_s, u"0"_s);
    AddSeries(u"NEW001"_s, u"3"_s, u"20260320"_s);
    AddSeries(u"NEW101"_s, u"5"_s, u"20260325"_s);
    auto other = OpenTable(u"BRFREEKS"_s);
    other->SetIndexNr(0);
    for (other->First(); !other->Eof() && other->GetFieldPadded(2) != u"NEW001"_s; other->Next()) {
    }
    ASSERT_FALSE(other->Eof());
    other->Edit();
    bool taken = false;
    QTimer::singleShot(300, [&] {
        other->BlankRecord();
        taken = true;
    });
    QString number;
    ASSERT_TRUE(Take(number));
    EXPECT_TRUE(taken);
    EXPECT_EQ(number, u"NEW101"_s) << "NEW001 is the other workstation's";
    EXPECT_EQ(LetterTypeField(6), u"NEW102"_s);
    EXPECT_EQ(LetterTypeField(21), u"4"_s);
    EXPECT_EQ(StoredSeriesCount(), 0);
}

TEST_F(LetterTypeNumbersTest, WithoutStoredSeriesTheLetterTypeHasNoNumbers)
{
    AddLetterType(u"VRM"_s, u"AB1000"_s, u"AAACCC"_s, u"20260331"_s, u"0"_s);
    AddSeries(u"OLD001"_s, u"10"_s, u"20260301"_s);
    QString number;
    EXPECT_FALSE(Take(number));
    EXPECT_EQ(LetterTypeField(6), u"******"_s);
    EXPECT_EQ(LetterTypeField(17), u"XXXXXX"_s);
    EXPECT_EQ(LetterTypeField(21), u""_s);
    EXPECT_FALSE(Take(number));
    EXPECT_EQ(StoredSeriesCount(), 0);
}

TEST_F(LetterTypeNumbersTest, ATooShortNumberIsRefusedWithAWarning)
{
    AddLetterType(u"ABC"_s, u"12345"_s, u"CCCCCC"_s, QString(), u"10"_s);
    QString number;
    EXPECT_FALSE(Take(number));
    ASSERT_FALSE(LoggedMessages().isEmpty());
    EXPECT_TRUE(LoggedMessages().last().contains(u"niet goed ingesteld"_s));
    EXPECT_EQ(LetterTypeField(6), u"12345"_s);
    EXPECT_EQ(LetterTypeField(21), u"10"_s);
}

TEST_F(LetterTypeNumbersTest, TheLastNumberOfAMaskIsIssuedOnceAndNeverWrapsToAnOldNumber)
{
    // A plain counter: ZZZ999 has no successor under AAACCC (the increment
    // would give 100000, a number issued long ago).
    AddLetterType(u"ABC"_s, u"ZZZ999"_s, u"AAACCC"_s, QString(), u"10"_s);
    QString number;
    ASSERT_TRUE(Take(number));
    EXPECT_EQ(number, u"ZZZ999"_s);
    EXPECT_EQ(LetterTypeField(6), u"******"_s);
    EXPECT_EQ(LetterTypeField(21), u""_s);
    EXPECT_FALSE(Take(number));
}

TEST_F(LetterTypeNumbersTest, TheStockCheckCountsOnlySeriesValidOnTheDay)
{
    AddLetterType(u"A4F"_s, u"AB1000"_s, u"AAACCC"_s, u"20260331"_s, u"10"_s);
    AddSeries(u"OLD001"_s, u"100"_s, u"20260301"_s);
    AddSeries(u"NEW001"_s, u"15"_s, u"20260320"_s);
    AddSeries(u"NEW101"_s, u"15"_s, u"20260325"_s);
    int available = 0;
    EXPECT_TRUE(CheckDeliveryNoteNumberStock(nullptr, nullptr, m_auction, u"N"_s, QString(), 30, available));
    EXPECT_EQ(available, 40);
    EXPECT_FALSE(CheckDeliveryNoteNumberStock(nullptr, nullptr, m_auction, u"N"_s, QString(), 41, available));
    EXPECT_EQ(available, 40);
    // On the 21st the first stored series and, on 1 April, the current one
    // have passed their date.
    EXPECT_FALSE(CheckDeliveryNoteNumberStock(nullptr, nullptr, m_auction, u"N"_s, u"21-03-2026"_s, 30, available));
    EXPECT_EQ(available, 25);
    EXPECT_FALSE(CheckDeliveryNoteNumberStock(nullptr, nullptr, m_auction, u"N"_s, u"01-04-2026"_s, 1, available));
    EXPECT_EQ(available, 0);
    // The check removes nothing.
    EXPECT_EQ(StoredSeriesCount(), 3);
}

TEST_F(LetterTypeNumbersTest, APlainCounterChecksItsOwnCountOnly)
{
    AddLetterType(u"ABC"_s, u"000100"_s, u"CCCCCC"_s, QString(), u"5"_s);
    AddSeries(u"NEW001"_s, u"15"_s, u"20260320"_s);
    int available = 0;
    EXPECT_TRUE(CheckDeliveryNoteNumberStock(nullptr, nullptr, m_auction, u"N"_s, QString(), 5, available));
    EXPECT_FALSE(CheckDeliveryNoteNumberStock(nullptr, nullptr, m_auction, u"N"_s, QString(), 6, available));
    EXPECT_EQ(available, 5);
}

} // namespace
