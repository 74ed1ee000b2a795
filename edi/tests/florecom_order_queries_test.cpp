// Reading a received order back for its print and response: the header as
// the intake stored it, and the order's parties by slot.

#include "edi/florecom_order_queries.h"
#include "edi/florecom_orders.h"
#include "edi/tests/flowav_test_support.h"

using namespace flowav_test;

namespace {

const char kBuyer[] = "8711111000001";

class FeOrderQueriesTest : public WriterTableTest {
protected:
    // Stores the header of order ORD77 in the given version, as the intake does.
    QString StoreOrder(const char *version)
    {
        TAlgIchHdr interchange;
        interchange.SenderId = S("8712222000003");
        interchange.TestIndicator = false;
        interchange.ControlReference = S("ICH1");
        TFlcmMsgHdr header;
        header.OrderNumber = S("ORD77");
        header.OrderVersion = S(version);
        header.OrderDate = S("10-03-26");
        header.OrderTime = S("10:15:00");
        header.AssociationCode2 = S("DF0220");
        header.PreviousResponseNumber = S("RSP5");
        header.PreviousResponseVersion = S("2");
        TFlcmMsgLin line;
        TVeilNadGeg &buyer = line.Parties.Items(line.Parties.FindOrAdd(S("BY")));
        buyer.PartyId = S(kBuyer);
        EXPECT_TRUE(StoreFeOrderHeader(nullptr, interchange, header, true, S("V"), S("Bloemenhandel"), S("001"), line));
        return header.OrderKey;
    }
    QString OrderId(const QString &orderKey)
    {
        auto orders = Open(S("FEORD"));
        return orderKey.mid(orders->FieldWidth(1), orders->FieldWidth(2));
    }
    void AddParty(const QString &orderKey, const char *slot, const char *gln, const char *name)
    {
        Add(S("FEORDC"), {{1, orderKey}, {2, S(slot)}, {3, S(gln)}, {7, S(name)}, {8, S("0297-123456")},
                          {14, S("ABCDE")}});
    }
};

TEST_F(FeOrderQueriesTest, TheHeaderReadsAsStoredAndAnOriginalOrderHasNoPreviousResponse)
{
    struct Case {
        const char *version;
        const char *previousNumber;
    };
    for (const Case &c : {Case{"1", ""}, Case{"2", "RSP5"}}) {
        SCOPED_TRACE(c.version);
        const QString key = StoreOrder(c.version);
        TFeOrderHeaderRecord record;
        record.remark = S("from before");
        ASSERT_TRUE(ReadFeOrderHeader(nullptr, S("001"), OrderId(key), record, S(kBuyer)));
        EXPECT_EQ(record.orderNumber, S("ORD77"));
        EXPECT_EQ(record.orderVersion, S(c.version));
        EXPECT_EQ(record.senderGln, S("8712222000003"));
        EXPECT_EQ(record.associationCode, S("DF0220"));
        EXPECT_EQ(record.testFlag, S("N"));
        EXPECT_TRUE(record.lineLevelForm);
        EXPECT_EQ(record.remark, S(""));
        EXPECT_EQ(record.parties[0].gln, S(kBuyer));
        EXPECT_EQ(record.previousResponseNumber, S(c.previousNumber));
        {
            auto orders = Open(S("FEORD"));
            EXPECT_EQ(FeOrderKeyOf(*orders, S("001"), OrderId(key), S(kBuyer)), key);
        }
    }
}

TEST_F(FeOrderQueriesTest, AnOrderThatIsNotThereOrABlankIdentificationReadsNothing)
{
    const QString key = StoreOrder("1");
    TFeOrderHeaderRecord record;
    record.orderNumber = S("old");
    EXPECT_FALSE(ReadFeOrderHeader(nullptr, S("001"), OrderId(key), record, S("8719999000009")));
    EXPECT_EQ(record.orderNumber, S(""));
    EXPECT_FALSE(ReadFeOrderHeader(nullptr, S("002"), OrderId(key), record, S(kBuyer)));
    EXPECT_FALSE(ReadFeOrderHeader(nullptr, S("001"), S("   "), record, S(kBuyer)));
}

TEST_F(FeOrderQueriesTest, ThePartiesFillTheirSlotsAndOddRecordsArePassedOver)
{
    const QString key = StoreOrder("1");
    AddParty(key, "  0", "8711111000001", "Piet Jansen");
    AddParty(key, "  3", "8713333000005", "Agent Klaas");
    AddParty(key, "  9", "8714444000007", "Slot negen");
    AddParty(key, "  1", "", "Zonder GLN");
    // A party of another order right after this one.
    AddParty(key.left(key.size() - 1) + S("2"), "  2", "8715555000009", "Ander");
    TFeOrderHeaderRecord record;
    ASSERT_TRUE(ReadFeOrderHeader(nullptr, S("001"), OrderId(key), record, S(kBuyer)));
    ReadFeOrderContacts(nullptr, key, record);
    EXPECT_EQ(record.parties[0].contact1Name, S("Piet Jansen"));
    EXPECT_EQ(record.parties[0].contact1Phone, S("0297-123456"));
    EXPECT_EQ(record.parties[0].codes[0], S("ABC"));
    EXPECT_EQ(record.parties[3].gln, S("8713333000005"));
    EXPECT_EQ(record.parties[3].contact1Name, S("Agent Klaas"));
    EXPECT_EQ(record.parties[1].contact1Name, S(""));
    EXPECT_EQ(record.parties[2].gln, S(""));

    TFeOrderHeaderRecord untouched;
    ReadFeOrderContacts(nullptr, S("  "), untouched);
    EXPECT_EQ(untouched.parties[0].gln, S(""));
}

} // namespace
