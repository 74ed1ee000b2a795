// The item lists of the message records.

#include "edi/auction_message_records.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageRecordsTest, ItemsGrowsTheListAndClearEmptiesIt)
{
    TVeilPtyBuyList list;
    // Asking for index 3 in an empty list creates items 0 to 3, hence the count of 4. The
    // reference is not used after the Add below, which extends the list.
    TVeilPtyBuy &fourth = list.Items(3);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(fourth.Quantity, 0);
    EXPECT_TRUE(fourth.BuyerName.isEmpty());
    fourth.Quantity = 5;
    EXPECT_EQ(list.Items(3).Quantity, 5);
    // Add returns the index of the new item, which is the count before the call: 4 items, so index
    // 4.
    EXPECT_EQ(list.Add(), 4);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// Filled again after a Clear, a list's items are empty as new ones are,
// whatever the items there before held.
TEST(MessageRecordsTest, ItemsAfterAClearAreEmpty)
{
    TVeilNadGegList parties;
    parties.Items(1).PartyId = QStringLiteral("8712345000008");
    // Fills nested lists as well, so that anything Clear left behind in the contacts or address
    // lines would show up in the checks below.
    parties.Items(1).Contacts.Items(2).Phone = QStringLiteral("0297-123456");
    parties.Items(1).AddressLines.Add(QStringLiteral("Dorpsstraat 1"));
    parties.Clear();
    EXPECT_EQ(parties.Count(), 0);
    // At throws outside the list, where Items would add what is missing.
    EXPECT_ANY_THROW(parties.At(0));
    EXPECT_EQ(parties.FindOrAdd(QStringLiteral("BY")), 0);
    // Index 1 is the very place that held the filled party before the Clear.
    EXPECT_EQ(parties.Add(), 1);
    const TVeilNadGeg &second = parties.At(1);
    EXPECT_TRUE(second.PartyId.isEmpty());
    EXPECT_TRUE(second.Qualifier.isEmpty());
    EXPECT_EQ(second.Contacts.Count(), 0);
    EXPECT_EQ(second.AddressLines.Count(), 0);
    EXPECT_EQ(parties.Count(), 2);
    EXPECT_ANY_THROW(parties.At(2));
    EXPECT_EQ(parties.IndexOf(QStringLiteral("BY")), 0);
    EXPECT_TRUE(parties.Items(2).PartyId.isEmpty()) << "beyond the items of before too";
    EXPECT_EQ(parties.Count(), 3);
}

TEST(MessageRecordsTest, LookupsTakeTheFirstMatch)
{
    TVeilPrdKnmList characteristics;
    characteristics.Items(0) = {QStringLiteral("S20"), QStringLiteral("first"), {}, 0, 0};
    characteristics.Items(1) = {QStringLiteral("S20"), QStringLiteral("second"), {}, 0, 0};
    EXPECT_EQ(characteristics.ValueOf(QStringLiteral("S20")), QStringLiteral("first"));
    // Codes are compared with regard to case, and -1 means not found.
    EXPECT_EQ(characteristics.IndexOf(QStringLiteral("s20")), -1);
    EXPECT_EQ(characteristics.ValueOf(QStringLiteral("S98")), QString());

    TVeilNadGegList parties;
    const int dp = parties.FindOrAdd(QStringLiteral("DP"));
    // A second request for the same qualifier returns the existing index and adds nothing.
    EXPECT_EQ(parties.FindOrAdd(QStringLiteral("DP")), dp);
    EXPECT_EQ(parties.Count(), 1);
    parties.Items(dp).PartyId = QStringLiteral("8712345000008");
    parties.Items(dp).Contacts.Items(1).Phone = QStringLiteral("0297-123456");
    EXPECT_EQ(parties.DeliveryPartyId(), QStringLiteral("8712345000008"));
    EXPECT_EQ(parties.BuyerId(), QString());
    EXPECT_EQ(parties.Items(dp).Contacts.Count(), 2);
}

} // namespace
