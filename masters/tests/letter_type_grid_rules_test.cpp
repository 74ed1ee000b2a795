// The letter-type grid: its cell checks, the hand take-over of a stored
// series and the save, which must not write back numbers that printing
// issued after the grid was loaded.

#include "masters/letter_type_grid_rules.h"
#include "masters/letter_type_numbers.h"

#include "core/tables/locks_counters.h"

#include "masters_test_support.h"

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

// Checks the letter-type grid from single cells up to whole saves. Rows are loaded from BRFTYPE,
// changed in memory and saved, while numbers are issued or a stored series is taken over directly
// in the table. The save has to merge both: what the user edited wins, and what only changed in
// the table stays. Field numbers are those of the table, in the rows as well as in the stored
// records.
class LetterTypeGridTest : public MastersTest {
protected:
    // Fields 6 and 21 hold the next number and the count left. The dates lie far ahead, and the x
    // in field 15 is there because the grid has no column for it; the save test looks at what
    // becomes of it.
    void AddLetterType(const char *location, const char *layout, const char *next, const char *count)
    {
        AddRecord(u"BRFTYPE"_s, { { 1, u"FH    "_s }, { 2, QString::fromUtf8(location) }, { 10, u"Brief "_s + QString::fromUtf8(location) },
                                    { 12, QString::fromUtf8(layout) }, { 6, QString::fromUtf8(next) }, { 17, u"AAACCC"_s }, { 21, QString::fromUtf8(count) },
                                    { 20, u"20991231"_s }, { 19, u"31-12-99"_s }, { 15, u"x"_s } });
    }
};

TEST_F(LetterTypeGridTest, CellChecks)
{
    // Blanks are trimmed before the zeros are added, and a blank cell stays empty and does not
    // become 000000.
    EXPECT_EQ(NormaliseNextNumber(u" 123 "_s, 6), u"000123"_s);
    EXPECT_EQ(NormaliseNextNumber(u"  "_s, 6), u""_s);
    // The count is what remains up to 99999: 99999 - 12345 = 87654. Layout A4F, or an auction
    // other than VBA, gives no count.
    EXPECT_EQ(VbaCountForNumber(u"VBA   "_s, u"A4V"_s, u"012345"_s, 5), u"87654"_s);
    EXPECT_EQ(VbaCountForNumber(u"VBA   "_s, u"A4F"_s, u"012345"_s, 5), u""_s);
    EXPECT_EQ(VbaCountForNumber(u"FH    "_s, u"A4W"_s, u"012345"_s, 5), u""_s);
    for (const char *kind : { "", "V", "O", " O" }) {
        EXPECT_TRUE(IsValidDateKind(QString::fromUtf8(kind))) << kind;
    }
    EXPECT_FALSE(IsValidDateKind(u"M"_s));
    // Two blanks in front pass and three do not; digits and small letters are refused.
    struct {
        const char *mask;
        bool valid;
    } masks[] = { { "AACCXX", true }, { "  LLCC", true }, { "", true }, { "AAB123", false }, { "   ACC", false },
        { "acc", false } };
    for (const auto &c : masks) {
        EXPECT_EQ(IsValidNumberMask(QString::fromUtf8(c.mask)), c.valid) << c.mask;
    }
    QString count;
    // Decimals are cut off and not rounded, so 12.7 gives 12, right-aligned in five positions. The
    // flag decides about an empty cell: refused when true, accepted when false.
    EXPECT_TRUE(NormaliseCount(u"12.7"_s, true, 5, count));
    EXPECT_EQ(count, u"   12"_s);
    EXPECT_FALSE(NormaliseCount(u"x1"_s, true, 5, count));
    EXPECT_FALSE(NormaliseCount(u""_s, true, 5, count));
    EXPECT_TRUE(NormaliseCount(u""_s, false, 5, count));
}

TEST_F(LetterTypeGridTest, SaveKeepsNumbersIssuedSinceTheGridWasLoaded)
{
    // Stored in the order N, B, R but loaded by location, so rows[0] is record 2 and rows[1] is
    // record 1. The checks on stored fields below use the record numbers.
    AddLetterType("N", "ABC", "000100", "   50");
    AddLetterType("B", "ABC", "000500", "   10");
    AddLetterType("R", "ABC", "000900", "    5");
    std::vector<TLetterTypeRow> rows = LoadLetterTypeRows(nullptr, u"FH    "_s);
    ASSERT_EQ(rows.size(), 3u);
    // In location order: B, N, R.
    ASSERT_EQ(rows[1].fields.Get(2), u"N"_s);
    // The save gets the locations as they were loaded. R is in this list but no longer in the
    // rows, which is how its removal can be told.
    QStringList loaded;
    for (const TLetterTypeRow &row : rows) {
        loaded.append(row.fields.Get(2));
    }

    // Printing issues two numbers of N and one of B meanwhile.
    QString number;
    // N goes from 000100 to 000102 and its count from 50 to 48, while the loaded row still says
    // 000100 and 50.
    ASSERT_TRUE(TakeNextDeliveryNoteNumber(nullptr, nullptr, u"FH    "_s, u"N"_s, number));
    ASSERT_TRUE(TakeNextDeliveryNoteNumber(nullptr, nullptr, u"FH    "_s, u"N"_s, number));
    ASSERT_TRUE(TakeNextDeliveryNoteNumber(nullptr, nullptr, u"FH    "_s, u"B"_s, number));

    // The user changes N's description and B's next number, removes R.
    rows[1].fields.Put(10, u"Klok Naaldwijk"_s);
    rows[0].fields.Put(6, u"000700"_s);
    rows.erase(rows.begin() + 2);
    ASSERT_TRUE(SaveLetterTypeRows(nullptr, u"FH    "_s, rows, loaded));

    EXPECT_EQ(StoredField(u"BRFTYPE"_s, 1, 10).trimmed(), u"Klok Naaldwijk"_s);
    EXPECT_EQ(StoredField(u"BRFTYPE"_s, 1, 6), u"000102"_s);
    EXPECT_EQ(StoredField(u"BRFTYPE"_s, 1, 21).trimmed(), u"48"_s);
    EXPECT_EQ(StoredField(u"BRFTYPE"_s, 2, 6), u"000700"_s);
    EXPECT_EQ(StoredField(u"BRFTYPE"_s, 2, 9), u"J"_s);
    EXPECT_EQ(StoredField(u"BRFTYPE"_s, 2, 15).trimmed(), u""_s) << "fields without column are stored empty";
    EXPECT_EQ(StoredField(u"BRFTYPE"_s, 3, 2).trimmed(), u""_s) << "the removed row's letter type is deleted";
    // The grid now holds what was stored.
    EXPECT_EQ(rows[1].fields.Get(6), u"000102"_s);

    // With the print lock held elsewhere nothing is written.
    const int printer = NewLockWindowId();
    // The lock is taken under another window's number, on the item for this auction, whose code is
    // padded to six positions.
    ASSERT_TRUE(LockTableItem(printer, u"AVBRF:FH    "_s, kLockAcquire, false));
    rows[1].fields.Put(10, u"Niet bewaard"_s);
    EXPECT_FALSE(SaveLetterTypeRows(nullptr, u"FH    "_s, rows, loaded));
    LockTableItem(printer, u"AVBRF:FH    "_s, kLockRelease, false);
    EXPECT_EQ(StoredField(u"BRFTYPE"_s, 1, 10).trimmed(), u"Klok Naaldwijk"_s);
}

TEST_F(LetterTypeGridTest, TakeOverByHandWritesTheFirstStoredSeries)
{
    AddLetterType("N", "A4F", "000100", "   50");
    AddRecord(u"BRFREEKS"_s, { { 1, u"FH    "_s }, { 2, u"K00001"_s }, { 3, u"  200"_s }, { 4, u"01-01-2099"_s },
                                 { 5, u"20990101"_s }, { 6, u"LAACCC"_s } });
    std::vector<TLetterTypeRow> rows = LoadLetterTypeRows(nullptr, u"FH    "_s);
    ASSERT_EQ(rows.size(), 1u);
    // There is no letter type for location B, so the take-over is refused. The series must still
    // be there afterwards, since the next call takes it for N.
    EXPECT_FALSE(TakeOverLetterTypeSeries(nullptr, u"FH    "_s, u"B"_s, &rows[0]));
    ASSERT_TRUE(TakeOverLetterTypeSeries(nullptr, u"FH    "_s, u"N"_s, &rows[0]));
    // The series supplies the next number, mask, dates and count together. Its date 01-01-2099 is
    // shortened to 01-01-99 in field 19, while field 20 keeps the full year.
    EXPECT_EQ(StoredField(u"BRFTYPE"_s, 1, 6), u"K00001"_s);
    EXPECT_EQ(StoredField(u"BRFTYPE"_s, 1, 17), u"LAACCC"_s);
    EXPECT_EQ(StoredField(u"BRFTYPE"_s, 1, 20), u"20990101"_s);
    EXPECT_EQ(StoredField(u"BRFTYPE"_s, 1, 19), u"01-01-99"_s);
    EXPECT_EQ(StoredField(u"BRFTYPE"_s, 1, 21).trimmed(), u"200"_s);
    // The row passed in is updated along with the table, so the grid does not go on showing
    // 000100.
    EXPECT_EQ(rows[0].fields.Get(6), u"K00001"_s);
    // The series is used up by the take-over; a second one finds none.
    EXPECT_FALSE(TakeOverLetterTypeSeries(nullptr, u"FH    "_s, u"N"_s, &rows[0]));
    // Saved afterwards, the grid does not undo the take-over.
    ASSERT_TRUE(SaveLetterTypeRows(nullptr, u"FH    "_s, rows, { u"N"_s }));
    EXPECT_EQ(StoredField(u"BRFTYPE"_s, 1, 6), u"K00001"_s);
}

} // namespace
