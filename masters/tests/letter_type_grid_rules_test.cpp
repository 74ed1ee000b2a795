// The letter-type grid: its cell checks, the hand take-over of a stored
// series and the save, which must not write back numbers that printing
// issued after the grid was loaded.

#include "masters/letter_type_grid_rules.h"
#include "masters/letter_type_numbers.h"

#include "core/tables/locks_counters.h"

#include "masters_test_support.h"

namespace {

using namespace masters_test;

class LetterTypeGridTest : public MastersTest {
protected:
    void AddLetterType(const char *location, const char *layout, const char *next, const char *count)
    {
        AddRecord(S("BRFTYPE"), { { 1, S("FH    ") }, { 2, S(location) }, { 10, S("Brief ") + S(location) },
                                    { 12, S(layout) }, { 6, S(next) }, { 17, S("AAACCC") }, { 21, S(count) },
                                    { 20, S("20991231") }, { 19, S("31-12-99") }, { 15, S("x") } });
    }
};

TEST_F(LetterTypeGridTest, CellChecks)
{
    EXPECT_EQ(NormaliseNextNumber(S(" 123 "), 6), S("000123"));
    EXPECT_EQ(NormaliseNextNumber(S("  "), 6), S(""));
    EXPECT_EQ(VbaCountForNumber(S("VBA   "), S("A4V"), S("012345"), 5), S("87654"));
    EXPECT_EQ(VbaCountForNumber(S("VBA   "), S("A4F"), S("012345"), 5), S(""));
    EXPECT_EQ(VbaCountForNumber(S("FH    "), S("A4W"), S("012345"), 5), S(""));
    for (const char *kind : { "", "V", "O", " O" }) {
        EXPECT_TRUE(IsValidDateKind(S(kind))) << kind;
    }
    EXPECT_FALSE(IsValidDateKind(S("M")));
    struct {
        const char *mask;
        bool valid;
    } masks[] = { { "AACCXX", true }, { "  LLCC", true }, { "", true }, { "AAB123", false }, { "   ACC", false },
        { "acc", false } };
    for (const auto &c : masks) {
        EXPECT_EQ(IsValidNumberMask(S(c.mask)), c.valid) << c.mask;
    }
    QString count;
    EXPECT_TRUE(NormaliseCount(S("12.7"), true, 5, count));
    EXPECT_EQ(count, S("   12"));
    EXPECT_FALSE(NormaliseCount(S("x1"), true, 5, count));
    EXPECT_FALSE(NormaliseCount(S(""), true, 5, count));
    EXPECT_TRUE(NormaliseCount(S(""), false, 5, count));
}

TEST_F(LetterTypeGridTest, SaveKeepsNumbersIssuedSinceTheGridWasLoaded)
{
    AddLetterType("N", "ABC", "000100", "   50");
    AddLetterType("B", "ABC", "000500", "   10");
    AddLetterType("R", "ABC", "000900", "    5");
    std::vector<TLetterTypeRow> rows = LoadLetterTypeRows(nullptr, S("FH    "));
    ASSERT_EQ(rows.size(), 3u);
    // In location order: B, N, R.
    ASSERT_EQ(rows[1].fields.Get(2), S("N"));
    QStringList loaded;
    for (const TLetterTypeRow &row : rows) {
        loaded.append(row.fields.Get(2));
    }

    // Printing issues two numbers of N and one of B meanwhile.
    QString number;
    ASSERT_TRUE(TakeNextDeliveryNoteNumber(nullptr, nullptr, S("FH    "), S("N"), number));
    ASSERT_TRUE(TakeNextDeliveryNoteNumber(nullptr, nullptr, S("FH    "), S("N"), number));
    ASSERT_TRUE(TakeNextDeliveryNoteNumber(nullptr, nullptr, S("FH    "), S("B"), number));

    // The user changes N's description and B's next number, removes R.
    rows[1].fields.Put(10, S("Klok Naaldwijk"));
    rows[0].fields.Put(6, S("000700"));
    rows.erase(rows.begin() + 2);
    ASSERT_TRUE(SaveLetterTypeRows(nullptr, S("FH    "), rows, loaded));

    EXPECT_EQ(StoredField(S("BRFTYPE"), 1, 10).trimmed(), S("Klok Naaldwijk"));
    EXPECT_EQ(StoredField(S("BRFTYPE"), 1, 6), S("000102"));
    EXPECT_EQ(StoredField(S("BRFTYPE"), 1, 21).trimmed(), S("48"));
    EXPECT_EQ(StoredField(S("BRFTYPE"), 2, 6), S("000700"));
    EXPECT_EQ(StoredField(S("BRFTYPE"), 2, 9), S("J"));
    EXPECT_EQ(StoredField(S("BRFTYPE"), 2, 15).trimmed(), S("")) << "fields without column are stored empty";
    EXPECT_EQ(StoredField(S("BRFTYPE"), 3, 2).trimmed(), S("")) << "the removed row's letter type is deleted";
    // The grid now holds what was stored.
    EXPECT_EQ(rows[1].fields.Get(6), S("000102"));

    // With the print lock held elsewhere nothing is written.
    const int printer = NewLockWindowId();
    ASSERT_TRUE(LockTableItem(printer, S("AVBRF:FH    "), kLockAcquire, false));
    rows[1].fields.Put(10, S("Niet bewaard"));
    EXPECT_FALSE(SaveLetterTypeRows(nullptr, S("FH    "), rows, loaded));
    LockTableItem(printer, S("AVBRF:FH    "), kLockRelease, false);
    EXPECT_EQ(StoredField(S("BRFTYPE"), 1, 10).trimmed(), S("Klok Naaldwijk"));
}

TEST_F(LetterTypeGridTest, TakeOverByHandWritesTheFirstStoredSeries)
{
    AddLetterType("N", "A4F", "000100", "   50");
    AddRecord(S("BRFREEKS"), { { 1, S("FH    ") }, { 2, S("K00001") }, { 3, S("  200") }, { 4, S("01-01-2099") },
                                 { 5, S("20990101") }, { 6, S("LAACCC") } });
    std::vector<TLetterTypeRow> rows = LoadLetterTypeRows(nullptr, S("FH    "));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(TakeOverLetterTypeSeries(nullptr, S("FH    "), S("B"), &rows[0]));
    ASSERT_TRUE(TakeOverLetterTypeSeries(nullptr, S("FH    "), S("N"), &rows[0]));
    EXPECT_EQ(StoredField(S("BRFTYPE"), 1, 6), S("K00001"));
    EXPECT_EQ(StoredField(S("BRFTYPE"), 1, 17), S("LAACCC"));
    EXPECT_EQ(StoredField(S("BRFTYPE"), 1, 20), S("20990101"));
    EXPECT_EQ(StoredField(S("BRFTYPE"), 1, 19), S("01-01-99"));
    EXPECT_EQ(StoredField(S("BRFTYPE"), 1, 21).trimmed(), S("200"));
    EXPECT_EQ(rows[0].fields.Get(6), S("K00001"));
    // The series is used up by the take-over; a second one finds none.
    EXPECT_FALSE(TakeOverLetterTypeSeries(nullptr, S("FH    "), S("N"), &rows[0]));
    // Saved afterwards, the grid does not undo the take-over.
    ASSERT_TRUE(SaveLetterTypeRows(nullptr, S("FH    "), rows, { S("N") }));
    EXPECT_EQ(StoredField(S("BRFTYPE"), 1, 6), S("K00001"));
}

} // namespace
