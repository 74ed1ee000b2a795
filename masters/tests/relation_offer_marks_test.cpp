// The offers of a buyers' group marked as changed when a relation joins or
// leaves the group, on a real offer table.

#include "masters/relation_offer_marks.h"

#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "masters/tests/masters_test_support.h"

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

// Writes offers that start unmarked and reads their marks back as one string, so a test can
// compare the state of the whole table at once.
class RelationOfferMarksTest : public MastersTest {
protected:
    // An offer of company 001 for the buyers' group, with its web-shop
    // marks (field 19 published, 20 upload date, 22 changed).
    void AddOffer(int number, const char *group, const char *published, const char *uploaded)
    {
        // Field 22 starts at "N", so a "J" found later comes from the marking under test. The
        // number is right-aligned in six positions.
        AddRecord(u"AANB"_s, {{1, u"001"_s}, {2, QString::number(number).rightJustified(6)}, {18, QString::fromUtf8(group)},
                              {19, QString::fromUtf8(published)}, {20, QString::fromUtf8(uploaded)}, {22, u"N"_s}});
    }
    // Field 22 of each offer in number order.
    QString ChangedMarks()
    {
        QString marks;
        auto offers = OpenTable(u"AANB"_s);
        // Index 1 puts the offers in number order, which makes position n of the string offer n as
        // long as a test numbers them from 1 without gaps. Records with a blank number are left
        // out.
        offers->SetIndexNr(1);
        for (offers->First(); !offers->Eof(); offers->Next()) {
            if (!offers->GetFieldPadded(2).trimmed().isEmpty()) {
                marks += offers->GetFieldPadded(22).left(1);
            }
        }
        return marks;
    }
};

TEST_F(RelationOfferMarksTest, OnlyPublishedAndUploadedOffersOfTheGroupAreMarked)
{
    AddOffer(1, "KLANTEN", "J", "01-12-26");
    AddOffer(2, "KLANTEN", "J", "");         // never uploaded
    AddOffer(3, "KLANTEN", "N", "01-12-26"); // withdrawn from the web shop
    // Starts with the same letters as KLANTEN; a match on the beginning of the code would mark it
    // wrongly.
    AddOffer(4, "KLANTENB", "J", "01-12-26");
    AddOffer(5, "EXPORT", "J", "02-12-26");
    EXPECT_TRUE(MarkRelationOffersChanged(nullptr, nullptr, u"KLANTEN"_s));
    EXPECT_EQ(ChangedMarks(), u"JNNNN"_s);
    EXPECT_TRUE(MarkRelationOffersChanged(nullptr, nullptr, QString())) << "a blank code marks nothing";
    EXPECT_EQ(ChangedMarks(), u"JNNNN"_s);

    // With the caller's table its index is given back.
    auto offers = OpenTable(u"AANB"_s);
    // Index 2 is chosen before the call so the check can tell restoring from leaving the table
    // wherever the marking needed it.
    offers->SetIndexNr(2);
    EXPECT_TRUE(MarkRelationOffersChanged(nullptr, offers.get(), u"EXPORT"_s));
    EXPECT_EQ(offers->IndexName(), u"AANB2"_s);
    EXPECT_EQ(ChangedMarks(), u"JNNNJ"_s);
}

TEST_F(RelationOfferMarksTest, TheGroupsARelationLeftOrJoinedAreMarked)
{
    AddOffer(1, "KLANTEN", "J", "01-12-26");
    AddOffer(2, "EXPORT", "J", "01-12-26");
    AddOffer(3, "BLOEMIST", "J", "01-12-26");
    // Codes are compared without their padding: "EXPORT" and "EXPORT    " are the same group and
    // drop out. The result is trimmed, with the group left before the group joined.
    EXPECT_EQ(ChangedMailCodes({u"KLANTEN   "_s, u"EXPORT"_s}, {u"EXPORT    "_s, u"BLOEMIST"_s}),
              (QStringList{u"KLANTEN"_s, u"BLOEMIST"_s}));
    EXPECT_TRUE(MarkOffersOfChangedMailCodes(nullptr, nullptr, {u"KLANTEN   "_s, u"EXPORT    "_s},
                                             {u"EXPORT    "_s, u"BLOEMIST  "_s}));
    EXPECT_EQ(ChangedMarks(), u"JNJ"_s) << "the group it stayed in is not marked";
}

TEST_F(RelationOfferMarksTest, AnOfferAnotherWorkstationHoldsFailsTheMarkingWithoutAnError)
{
    AddOffer(1, "KLANTEN", "J", "01-12-26");
    AddOffer(2, "KLANTEN", "J", "01-12-26");
    auto other = OpenTable(u"AANB"_s);
    other->SetIndexNr(1);
    other->First();
    // Walks the second table object to offer 2 and puts it in edit, which holds that record
    // against the marking.
    while (!other->Eof() && other->GetFieldPadded(2).trimmed() != QLatin1String("2")) {
        other->Next();
    }
    ASSERT_FALSE(other->Eof());
    other->Edit();
    // Starts as true, so the false expected below must come from the call itself.
    bool marked = true;
    EXPECT_NO_THROW(marked = MarkOffersOfChangedMailCodes(nullptr, nullptr, {}, {u"KLANTEN"_s}));
    EXPECT_FALSE(marked);
    other->Cancel();
    // There is no rollback: offer 1 was done before offer 2 refused. Repeating the call after the
    // Cancel completes the group, so a caller can simply try again.
    EXPECT_EQ(ChangedMarks(), u"JN"_s) << "the offer marked before the held one stays marked";
    EXPECT_TRUE(MarkOffersOfChangedMailCodes(nullptr, nullptr, {}, {u"KLANTEN"_s}));
    EXPECT_EQ(ChangedMarks(), u"JJ"_s);
}

} // namespace
