// The lines of an offer as the lines window stores and removes them, the
// reference copy and what a product brings into a line.

#include "offers/tests/offer_test_support.h"

#include "offers/offer_line_details.h"
#include "offers/offer_lines.h"

using namespace Qt::StringLiterals;
using namespace offers_test;

namespace {

// Checks how the lines of an offer are stored, numbered, marked, removed and copied, and what a
// product fills into a line. SetUp provides products of three kinds and the offers 7 and 8. Most
// tests load a TOfferLineStore for offer 7, change or copy rows through it and then read the
// tables back. Rows are saved between BeginSave and EndSave, and a loaded line that is not handed
// over in between is removed. Offer 8 serves as the reference to copy from, or as the neighbour
// that must stay untouched.
class OfferLinesTest : public OfferTest {
protected:
    void SetUp() override
    {
        OfferTest::SetUp();
        // Product 1234 has one characteristic, S20 with value 060, and a price of 0.35. A line
        // that takes over this product therefore counts one characteristic.
        Add(u"PROD"_s, {{1, u"   1234"_s}, {3, u"Roos Avalanche"_s}, {4, u"S"_s}, {12, u"      0.35"_s},
                        {16, u"S20"_s}, {8, u"060"_s}});
        // Field 4 is the kind of product, and the expected results turn on it: S gives unit 002, P
        // gives unit 001 and O is refused.
        Add(u"PROD"_s, {{1, u"   2000"_s}, {3, u"Potplant"_s}, {4, u"P"_s}});
        Add(u"PROD"_s, {{1, u"   3000"_s}, {3, u"Vrachtkosten"_s}, {4, u"O"_s}});
        AddOffer(u"7"_s);
        AddOffer(u"8"_s);
    }
    // Builds a row as typed in the window. Without a line number it is a new line, and the store
    // assigns the number on saving.
    static TStrList Row(const QString &description, const QString &line = QString())
    {
        TStrList row;
        row.Put(offer_line_f::kLineNumber, line);
        row.Put(offer_line_f::kProduct, u"   1234"_s);
        row.Put(offer_line_f::kDescription, description);
        row.Put(offer_line_f::kQuantity, u"     100"_s);
        row.Put(offer_line_f::kFieldCount, QString());
        return row;
    }
    // Gives a line one characteristic and one price band. The two tables are keyed differently:
    // AANBRS has offer and line in separate fields, AANBRPR has them joined in field 1. The checks
    // on what remains therefore look at different fields.
    void AddDetails(const QString &offer, const QString &line)
    {
        Add(u"AANBRS"_s, {{1, OfferKey(offer)}, {2, PadLeft(line, 4, QLatin1Char(' '))}, {3, u"S20"_s}, {4, u"060"_s}});
        Add(u"AANBRPR"_s, {{1, OfferKey(offer) + PadLeft(line, 4, QLatin1Char(' '))}, {2, u"  1"_s}, {4, u"001"_s}});
    }
};

TEST_F(OfferLinesTest, NewLinesAreNumberedAndChangesOfAcknowledgedLinesMarked)
{
    AddLine(u"7"_s, u"1"_s, {{offer_line_f::kDescription, u"Roos"_s}, {offer_line_f::kPendingAction, u"1"_s}});
    AddLine(u"7"_s, u"2"_s, {{offer_line_f::kDescription, u"Roos"_s}, {offer_line_f::kPendingAction, u"1"_s},
                             {offer_line_f::kAcknowledgedAction, u"1"_s}});
    TOfferLineStore store(OfferKey(u"7"_s));
    std::vector<TStrList> rows = store.Load();
    ASSERT_EQ(rows.size(), 2u);
    rows[0].Put(offer_line_f::kQuantity, u"     200"_s);
    rows[1].Put(offer_line_f::kQuantity, u"     200"_s);
    TStrList added = Row(u"Nieuwe roos"_s);
    // Opens the round of saving; the three rows and the blank one all belong to the same round,
    // closed by EndSave.
    store.BeginSave();
    ASSERT_TRUE(store.SaveRow(rows[0]));
    ASSERT_TRUE(store.SaveRow(rows[1]));
    ASSERT_TRUE(store.SaveRow(added));
    TStrList blank = Row(QString());
    EXPECT_FALSE(store.SaveRow(blank)) << "a row without description is not stored";
    store.EndSave();
    EXPECT_EQ(rows[0].Get(offer_line_f::kPendingAction), u"1"_s) << "never acknowledged: stays new";
    EXPECT_EQ(rows[1].Get(offer_line_f::kPendingAction), u"3"_s);
    EXPECT_EQ(added.Get(offer_line_f::kPendingAction), u"1"_s);
    // The offer's own counter, past the lines stored without it.
    EXPECT_EQ(added.Get(offer_line_f::kLineNumber), u"   3"_s);
    // The stored lines without a unique number got theirs first.
    EXPECT_EQ(added.Get(offer_line_f::kUniqueNumber).trimmed(), u"3"_s);
    EXPECT_EQ(LineFields(u"7"_s, offer_line_f::kPendingAction), (QStringList{u"1"_s, u"3"_s, u"1"_s}));
    // The typed row contained no withdrawal mark, so the N was filled in on saving.
    EXPECT_EQ(LineRecord(u"7"_s, u"3"_s).Get(offer_line_f::kWithdraw), u"N"_s);
    // The new line got the product's characteristics.
    QStringList codes, values;
    ASSERT_TRUE(ReadLineSortCharacteristics(nullptr, OfferKey(u"7"_s), u"3"_s, &values, &codes));
    EXPECT_EQ(codes, QStringList{u"S20"_s});
}

TEST_F(OfferLinesTest, ARemovedLineAndADeletedOfferTakeTheirDetailsAlong)
{
    for (const QString &line : {u"1"_s, u"2"_s}) {
        AddLine(u"7"_s, line, {{offer_line_f::kDescription, u"Roos"_s}, {offer_line_f::kPendingAction, u"1"_s}});
        AddDetails(u"7"_s, line);
    }
    AddLine(u"8"_s, u"1"_s, {{offer_line_f::kDescription, u"Roos"_s}});
    AddDetails(u"8"_s, u"1"_s);
    TOfferLineStore store(OfferKey(u"7"_s));
    std::vector<TStrList> rows = store.Load();
    // The row of line 2 was emptied in the window.
    store.BeginSave();
    store.SaveRow(rows[0]);
    store.EndSave();
    EXPECT_EQ(LineFields(u"7"_s, offer_line_f::kLineNumber), QStringList{u"1"_s});
    EXPECT_EQ(Fields(u"AANBRS"_s, 2), (QStringList{u"1"_s, u"1"_s}));
    EXPECT_EQ(Fields(u"AANBRPR"_s, 1), (QStringList{u"001     7   1"_s, u"001     8   1"_s}));

    // Works outside a round of saving and removes the remaining line of this offer, with its
    // characteristics and bands.
    store.DeleteAll();
    EXPECT_TRUE(LineFields(u"7"_s, offer_line_f::kLineNumber).isEmpty());
    EXPECT_EQ(Fields(u"AANBRS"_s, 1), QStringList{u"001     8"_s}) << "only the other offer's stay";
    EXPECT_EQ(Fields(u"AANBRPR"_s, 1), QStringList{u"001     8   1"_s});
}

TEST_F(OfferLinesTest, ReferenceLinesAreCopiedAsNewLinesWithTheirDetails)
{
    // Every field that a copy must not take over is filled here with a recognisable value: the
    // marks, the withdrawal, the date, the unique number and the photo. A blank or fresh value in
    // the copy is then proof of a reset.
    AddLine(u"8"_s, u"3"_s, {{offer_line_f::kProduct, u"   1234"_s}, {offer_line_f::kDescription, u"Roos"_s},
                             {offer_line_f::kSortCount, u"  1"_s}, {offer_line_f::kPendingAction, u"3"_s},
                             {offer_line_f::kAcknowledgedAction, u"1"_s}, {offer_line_f::kWithdraw, u"J"_s},
                             {offer_line_f::kValidFrom, u"01-03-2026"_s}, {offer_line_f::kUniqueNumber, u"      99"_s},
                             {offer_line_f::kPhotoId, u"       123"_s}});
    AddDetails(u"8"_s, u"3"_s);
    // This line has details in the tables but no count of characteristics in its record, and it
    // has a trade channel of its own.
    AddLine(u"8"_s, u"4"_s, {{offer_line_f::kDescription, u"Tulp"_s}, {offer_line_f::kTradeChannel, u"C"_s}});
    AddDetails(u"8"_s, u"4"_s);
    TOfferLineStore store(OfferKey(u"7"_s));
    store.Load();
    const TStrList first = store.CopyReferenceLine(OfferKey(u"8"_s), u"3"_s, true);
    const TStrList second = store.CopyReferenceLine(OfferKey(u"8"_s), u"4"_s, true);
    EXPECT_TRUE(store.CopyReferenceLine(OfferKey(u"8"_s), u"5"_s, true).IsEmpty());
    EXPECT_EQ(first.Get(offer_line_f::kLineNumber), u"   1"_s);
    EXPECT_EQ(second.Get(offer_line_f::kLineNumber), u"   2"_s);
    const TStrList stored = LineRecord(u"7"_s, u"1"_s);
    EXPECT_EQ(stored.Get(offer_line_f::kDescription).trimmed(), u"Roos"_s);
    // The source had pending action 3 and was acknowledged. For this offer the line is new, so it
    // starts at 1 without an acknowledgement.
    EXPECT_EQ(stored.Get(offer_line_f::kPendingAction), u"1"_s);
    EXPECT_TRUE(IsBlank(stored.Get(offer_line_f::kAcknowledgedAction)));
    EXPECT_EQ(stored.Get(offer_line_f::kWithdraw), u"N"_s);
    EXPECT_EQ(stored.Get(offer_line_f::kTradeChannel), u"D"_s) << "blank with a buyers' group";
    EXPECT_EQ(stored.Get(offer_line_f::kViaNaaldwijk), u"N"_s);
    for (const int field : {offer_line_f::kValidFrom, offer_line_f::kUniqueNumber, offer_line_f::kPhotoId})
        EXPECT_TRUE(IsBlank(stored.Get(field))) << field;
    // A channel that is filled in is kept; the D above only replaces a blank one.
    EXPECT_EQ(LineRecord(u"7"_s, u"2"_s).Get(offer_line_f::kTradeChannel), u"C"_s);
    // Only the line that counts characteristics brings its details.
    QStringList codes, values;
    ASSERT_TRUE(ReadLineSortCharacteristics(nullptr, OfferKey(u"7"_s), u"1"_s, &values, &codes));
    EXPECT_EQ(codes, QStringList{u"S20"_s});
    // Reading a line without characteristics succeeds. The lists still held S20 from the call
    // before, so their being empty shows that the call clears them.
    ASSERT_TRUE(ReadLineSortCharacteristics(nullptr, OfferKey(u"7"_s), u"2"_s, &values, &codes));
    EXPECT_TRUE(codes.isEmpty());
    EXPECT_EQ(Fields(u"AANBRPR"_s, 1).count(u"001     7   1"_s), 1);
    EXPECT_EQ(store.LoadedLines(), (QStringList{u"   1"_s, u"   2"_s}));
}

TEST_F(OfferLinesTest, WhatAProductBringsIntoALine)
{
    struct Case {
        const char *product;
        TProductApplied result;
        QString unit;
    };
    // 1234 is of kind S, 2000 of kind P and 3000 of kind O; 9999 does not exist. A refused product
    // leaves the unit of the row blank.
    const Case cases[] = {{"1234", TProductApplied::Applied, u"002"_s},
                          {"2000", TProductApplied::Applied, u"001"_s},
                          {"3000", TProductApplied::Refused, QString()},
                          {"9999", TProductApplied::Refused, QString()}};
    for (const Case &c : cases) {
        TStrList row;
        row.Put(offer_line_f::kOfferKey, OfferKey(u"7"_s));
        QString warning;
        EXPECT_EQ(ApplyProductToLine(row, QString::fromLatin1(c.product), true, false, &warning), c.result) << c.product;
        EXPECT_EQ(row.Get(offer_line_f::kUnit), c.unit) << c.product;
        if (QLatin1String(c.product) == QLatin1String("3000"))
            EXPECT_EQ(warning, u"Producten met Soort 'Overig' zijn niet Toegestaan in een Aanbiedingsregel."_s);
    }
    TStrList row;
    row.Put(offer_line_f::kOfferKey, OfferKey(u"7"_s));
    // The warning may be left out by passing a null pointer.
    ASSERT_EQ(ApplyProductToLine(row, u"1234"_s, true, true, nullptr), TProductApplied::Applied);
    EXPECT_EQ(row.Get(offer_line_f::kDescription), u"Roos Avalanche"_s);
    EXPECT_EQ(row.Get(offer_line_f::kPrice), u"      0.35"_s);
    EXPECT_EQ(row.Get(offer_line_f::kTradeChannel), u"D"_s);
    EXPECT_EQ(row.Get(offer_line_f::kSortCount), u"  1"_s);
    row.Put(offer_line_f::kDescription, u"Eigen omschrijving"_s);
    // The same product again, now with the third argument false: the row is reported unchanged and
    // keeps the description typed over the product's.
    EXPECT_EQ(ApplyProductToLine(row, u"1234"_s, false, true, nullptr), TProductApplied::Unchanged);
    EXPECT_EQ(row.Get(offer_line_f::kDescription), u"Eigen omschrijving"_s);
}

} // namespace
