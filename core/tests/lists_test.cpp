/*
 * Pins down how the list classes behave at their edges: number lists, a list of lists, a picture
 * list and two kinds of text list. Reading past the end gives a neutral value (0, empty text, an
 * invalid QVariant), while writing past it fills the gap with such values. TIntListList departs
 * from this, since its Get itself grows the list. Searching differs too: TIntList answers with the
 * last match, TStrNumList with the first and without regard to case. The tests share no state; the
 * one that needs files makes its own temporary directory.
 */
#include "core/lists.h"

#include "testing/data_directory.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(TIntListTest, ReadsBeyondTheEndGiveZeroAndWritesGrow)
{
    TIntList list;
    EXPECT_EQ(list.Get(0), 0);
    // A read must not grow the list, however far out it is; the Count of 0 below proves it.
    EXPECT_EQ(list.Get(500), 0);
    EXPECT_EQ(list.Count(), 0);
    list.Put(3, 7);
    // Count becomes the written index plus one. It has to be checked by itself: reads past the end
    // also give 0, so the loop below would pass even if nothing had been added.
    ASSERT_EQ(list.Count(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list.Get(i), 0);
    EXPECT_EQ(list.Get(3), 7);
    list.Put(1, -4); // within the list: no growth
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Get(1), -4);
    EXPECT_THROW(list.Get(-1), EListError);
    EXPECT_THROW(list.Put(-1, 1), EListError);
}

TEST(TIntListTest, IndexOfFindsTheLastOccurrenceAndInsertChecksItsIndex)
{
    TIntList list;
    EXPECT_EQ(list.Add(5), 0);
    EXPECT_EQ(list.Add(9), 1);
    EXPECT_EQ(list.Add(5), 2);
    // 5 stands at 0 and at 2, and the search answers 2. Code that wants the first match cannot use
    // this IndexOf.
    EXPECT_EQ(list.IndexOf(5), 2);
    EXPECT_EQ(list.IndexOf(4), -1);
    list.Insert(3, 1); // at Count: appends
    // The list goes from 5 9 5 1 to 2 5 9 5 1, so the appended 1 moves from index 3 to 4.
    list.Insert(0, 2);
    EXPECT_EQ(list.Get(0), 2);
    EXPECT_EQ(list.Get(4), 1);
    // Count is 5 here, so 5 would still append and 6 is the first index refused. Insert does not
    // fill a gap as Put does.
    EXPECT_THROW(list.Insert(6, 0), EListError);
    EXPECT_THROW(list.Insert(-1, 0), EListError);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(TIntListListTest, GetGrowsWithEmptyLists)
{
    TIntListList lists;
    // Get hands out a reference to the stored list, not a copy: the 11 put through it below is
    // found again by a second Get(2). Asking for index 2 also makes lists 0 and 1, hence the Count
    // of 3.
    TIntList &third = lists.Get(2);
    EXPECT_EQ(third.Count(), 0);
    EXPECT_EQ(lists.Count(), 3);
    third.Put(0, 11);
    EXPECT_EQ(lists.Get(2).Get(0), 11);
    EXPECT_EQ(lists.Get(0).Count(), 0);
    EXPECT_THROW(lists.Get(-1), EListError);
    lists.Clear();
    EXPECT_EQ(lists.Count(), 0);
}

TEST(TNumListTest, ReadsBeyondTheEndGiveZeroAndWritesGrow)
{
    TNumList list;
    EXPECT_DOUBLE_EQ(list.Get(7), 0.0);
    list.Put(2, 1.5);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_DOUBLE_EQ(list.Get(0), 0.0);
    EXPECT_DOUBLE_EQ(list.Get(1), 0.0);
    EXPECT_DOUBLE_EQ(list.Get(2), 1.5);
    // Add returns the index of the new item, which is the Count from before the call.
    EXPECT_EQ(list.Add(2.25), 3);
    EXPECT_DOUBLE_EQ(list.Get(3), 2.25);
}

TEST(TPictListTest, HoldsAtMostTwentyPictures)
{
    TPictList list;
    EXPECT_FALSE(list.GetGraphic(3).isValid());
    // 19 is the last index that fits; the places 0 to 18 are filled with invalid variants.
    list.Put(19, QVariant(u"plaatje"_s));
    EXPECT_EQ(list.Count(), 20);
    EXPECT_EQ(list.GetGraphic(19).toString(), u"plaatje"_s);
    EXPECT_FALSE(list.GetGraphic(0).isValid());

    TPictList other;
    // The failing Put is not without effect: the list has grown to its limit of 20 by the time the
    // error is thrown. The Add after it therefore finds no place left and throws as well.
    EXPECT_THROW(other.Put(25, QVariant(1)), EListError);
    EXPECT_EQ(other.Count(), 20);
    EXPECT_THROW(other.Add(QVariant(1)), EListError);
    EXPECT_EQ(other.Count(), 20);
}

TEST(TStrListTest, ReadsBeyondTheEndGiveEmptyTextAndWritesGrow)
{
    TStrList list(QStringList{u"a"_s, u"b"_s, u"c"_s});
    EXPECT_EQ(list.Get(10), QString());
    EXPECT_EQ(list[1], u"b"_s);
    EXPECT_EQ(list.Count(), 3);
    list.Put(5, u"f"_s);
    ASSERT_EQ(list.Count(), 6);
    EXPECT_EQ(list.Get(3), QString());
    EXPECT_EQ(list.Get(4), QString());
    EXPECT_EQ(list.Get(5), u"f"_s);
    EXPECT_THROW(list.Put(-1, u"x"_s), EListError);
    EXPECT_THROW(list.Get(-1), EListError);
    // Count is 6, so 6 is the first index that does not exist. Delete is strict where Get and Put
    // are lenient past the end.
    EXPECT_THROW(list.Delete(6), EListError);
    list.Delete(0);
    EXPECT_EQ(list.Get(0), u"b"_s);
}

// At answers as Get for every index, without a copy of the line.
TEST(TStrListTest, AtAnswersAsGetForEveryIndex)
{
    TStrList list(QStringList{u"a"_s, u""_s, u"c "_s});
    list.Put(5, u"f"_s);
    // 0 to 2 are given lines, 3 and 4 the gap filled by Put, 5 the written line, and 6 and 100 lie
    // past the end.
    for (int index : {0, 1, 2, 3, 4, 5, 6, 100}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(list.At(index), list.Get(index));
    }
    EXPECT_EQ(list.At(2), u"c "_s);
    EXPECT_TRUE(list.At(6).isEmpty());
    // Stricter than the comparison in the loop, because QString treats a null and an empty string
    // as equal.
    EXPECT_TRUE(list.At(6).isNull());
    // Taking the address only compiles if At returns a reference, and the equal addresses show
    // that no new string is made for each call.
    EXPECT_EQ(&list.At(0), &list.At(0));
    EXPECT_THROW(list.At(-1), EListError);
    EXPECT_THROW(list.At(-1000), EListError);
    // A write through Put is seen by At and leaves the other lines alone.
    list.Put(0, u"x"_s);
    EXPECT_EQ(list.At(0), u"x"_s);
    EXPECT_EQ(list.At(5), u"f"_s);
    EXPECT_EQ(list.Count(), 6);
}

TEST(TStrListTest, SearchesIgnoreCaseAndNameValueLinesWork)
{
    TStrList list;
    list.Add(u"Één"_s);
    list.Add(u"K=C:/data"_s);
    list.AddObject(u"E=/edi"_s, QVariant(16));
    // Folding case has to cover accented letters too, not just ASCII: "Één" is found as "ééN".
    EXPECT_EQ(list.IndexOf(u"ééN"_s), 0);
    EXPECT_EQ(list.IndexOf(u"twee"_s), -1);
    EXPECT_EQ(list.Values(u"k"_s), u"C:/data"_s);
    EXPECT_EQ(list.Names(1), u"K"_s);
    EXPECT_EQ(list.ValueFromIndex(2), u"/edi"_s);
    EXPECT_EQ(list.Objects(2).toInt(), 16);
    EXPECT_FALSE(list.Objects(9).isValid());
    list.SetValue(u"K"_s, u"/data"_s);
    EXPECT_EQ(list.Get(1), u"K=/data"_s);
    list.SetValue(u"X"_s, u"1"_s);
    EXPECT_EQ(list.Get(3), u"X=1"_s);
    // An empty value removes the whole line instead of leaving "E=", so the Count drops from 4 to
    // 3.
    list.SetValue(u"E"_s, QString());
    EXPECT_EQ(list.IndexOfName(u"E"_s), -1);
    EXPECT_EQ(list.Count(), 3);
}

TEST(TStrListTest, TextAndFilesRoundTrip)
{
    TStrList list;
    // Mixes the three line ends, CR LF, LF and CR. The one at the end closes "vier" and does not
    // start a fifth, empty line; Text() then writes CR LF after each line, the last included.
    list.SetText(u"één\r\ntwee\nthree\rvier\r\n"_s);
    EXPECT_EQ(list.ToStringList(),
              (QStringList{u"één"_s, u"twee"_s, u"three"_s, u"vier"_s}));
    EXPECT_EQ(list.Text(), u"één\r\ntwee\r\nthree\r\nvier\r\n"_s);

    plonix::testing::TempDataDirectory dir;
    ASSERT_TRUE(dir.IsValid());
    const QString utf8Path = dir.FilePath(QStringLiteral("lijst.txt"));
    ASSERT_TRUE(list.SaveToFile(utf8Path));
    TStrList back;
    ASSERT_TRUE(back.LoadFromFile(utf8Path));
    EXPECT_EQ(back.ToStringList(), list.ToStringList());

    // A file of the old programs is Windows-1252.
    const QString ansiPath = dir.WriteFile(QStringLiteral("oud.txt"), QByteArray("caf\xe9\r\n\x80 5\r\n"));
    // The same call, with no hint about the encoding, must read both the file saved above and this
    // one, where é is the single byte E9 and € is 80.
    ASSERT_TRUE(back.LoadFromFile(ansiPath));
    EXPECT_EQ(back.ToStringList(), (QStringList{u"café"_s, u"€ 5"_s}));
    ASSERT_TRUE(back.SaveToFile(ansiPath, true));
    QFile file(ansiPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares the raw bytes, because loading the file again would not show which encoding was
    // written.
    EXPECT_EQ(file.readAll(), QByteArray("caf\xe9\r\n\x80 5\r\n"));

    EXPECT_FALSE(back.LoadFromFile(dir.FilePath(QStringLiteral("bestaat-niet.txt"))));
    // A failed load leaves the lines that were there, so the two from the earlier file remain.
    EXPECT_EQ(back.Count(), 2);
    EXPECT_FALSE(back.SaveToFile(dir.FilePath(QStringLiteral("geen-map/x.txt"))));
}

TEST(TStrNumListTest, AddToNumberIgnoresCase)
{
    TStrNumList list;
    EXPECT_EQ(list.AddToNumber(u"abc"_s, 2), 0);
    // Finds the line "abc" and adds to its number, 2 + 3 = 5. The spelling of the first call is
    // kept and the same index is returned.
    EXPECT_EQ(list.AddToNumber(u"ABC"_s, 3), 0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Get(0), u"abc"_s);
    EXPECT_DOUBLE_EQ(list.GetNumber(0), 5.0);
    EXPECT_DOUBLE_EQ(list.NumberOf(u"aBc"_s), 5.0);
    EXPECT_DOUBLE_EQ(list.NumberOf(u"xyz"_s), 0.0);
    EXPECT_EQ(list.AddToNumber(u"xyz"_s, 1.5), 1);
    EXPECT_DOUBLE_EQ(list.NumberOf(u"XYZ"_s), 1.5);
}

TEST(TStrNumListTest, NumbersStayWithTheirLines)
{
    TStrNumList list;
    list.AddNumber(u"b"_s, 2);
    list.AddNumber(u"a"_s, 1);
    // The inserted line gets number 0 and pushes the others along with their numbers: c 0, b 2, a
    // 1. After Sort the order is a 1, b 2, c 0.
    list.Insert(0, u"c"_s);
    EXPECT_DOUBLE_EQ(list.GetNumber(0), 0.0);
    EXPECT_DOUBLE_EQ(list.GetNumber(1), 2.0);
    list.Sort();
    EXPECT_EQ(list.Get(0), u"a"_s);
    EXPECT_DOUBLE_EQ(list.GetNumber(0), 1.0);
    list.Delete(0);
    EXPECT_DOUBLE_EQ(list.NumberOf(u"b"_s), 2.0);
    // Only b and c are left, so writing number 4 adds three lines with empty text to reach a Count
    // of 5.
    list.SetNumber(4, 9);
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Get(4), QString());
    EXPECT_DOUBLE_EQ(list.GetNumber(4), 9.0);
    EXPECT_DOUBLE_EQ(list.GetNumber(40), 0.0);
    list.Put(6, u"g"_s);
    EXPECT_DOUBLE_EQ(list.GetNumber(6), 0.0);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(TStrNumListTest, KeyedLookupFollowsEveryChangeOfALongList)
{
    // Long enough for the keyed lookup; each change of the texts is seen by
    // the next search, which finds the first of equal lines.
    TStrNumList list;
    for (int i = 0; i < 40; ++i) {
        list.AddToNumber(u"Prod%1"_s.arg(i), i);
    }
    EXPECT_EQ(list.IndexOf(u"PROD7"_s), 7);
    EXPECT_EQ(list.AddToNumber(u"prod7"_s, 1), 7);
    EXPECT_EQ(list.NumberOf(u"Prod7"_s), 8.0);
    list.Add(u"prod7"_s); // a later equal line is not found before the first
    EXPECT_EQ(list.IndexOf(u"Prod7"_s), 7);
    list.Insert(0, u"Nieuw"_s);
    EXPECT_EQ(list.IndexOf(u"Prod7"_s), 8);
    EXPECT_EQ(list.IndexOf(u"nieuw"_s), 0);
    list.Delete(0);
    EXPECT_EQ(list.IndexOf(u"nieuw"_s), -1);
    list.Put(3, u"Ander"_s);
    EXPECT_EQ(list.IndexOf(u"Prod3"_s), -1);
    EXPECT_EQ(list.IndexOf(u"ANDER"_s), 3);
    list.Exchange(3, 4);
    EXPECT_EQ(list.IndexOf(u"Ander"_s), 4);
    // Exchange moves the number with the text: Prod4 now stands at index 3 but still carries 4.
    EXPECT_EQ(list.NumberOf(u"Prod4"_s), 4.0);
    list.SetValue(u"Prod5"_s, u"x"_s); // no "=" yet: appended
    EXPECT_EQ(list.IndexOf(u"Prod5=x"_s), list.Count() - 1);
    list.Sort();
    EXPECT_EQ(list.Get(list.IndexOf(u"ander"_s)), u"Ander"_s);
    // Neighbours after sorting, since no other text falls between them; "Prod1" itself sorts
    // before "Prod10".
    EXPECT_EQ(list.IndexOf(u"Prod10"_s) + 1, list.IndexOf(u"Prod11"_s));
    list.Clear();
    // Anything the lookup remembered from before Clear must be gone, or this would return a stale
    // index.
    EXPECT_EQ(list.IndexOf(u"Prod1"_s), -1);
    list.AddNumber(u"Prod1"_s, 2);
    EXPECT_EQ(list.NumberOf(u"prod1"_s), 2.0);
}

} // namespace
