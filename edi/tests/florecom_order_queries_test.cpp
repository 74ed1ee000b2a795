// Reading a received order back for its print and response: the header as
// the intake stored it, and the order's parties by slot.

#include "edi/florecom_order_queries.h"
#include "edi/florecom_orders.h"
#include "edi/tests/flowav_test_support.h"

using namespace Qt::StringLiterals;

using namespace flowav_test;

namespace {

const char kBuyer[] = "8711111000001";

class FeOrderQueriesTest : public WriterTableTest {
protected:
    // Stores the header of order ORD77 in the given version, as the intake does.
    QString StoreOrder(const char *version)
    {
        TAlgIchHdr interchange;
        interchange.SenderId = u"8712222000003"_s;
        interchange.TestIndicator = false;
        interchange.ControlReference = u"ICH1"_s;
        TFlcmMsgHdr header;
        header.OrderNumber = u"ORD77"_s;
        header.OrderVersion = QString::fromUtf8(version);
        header.OrderDate = u"10-03-26"_s;
        header.OrderTime = u"10:15:00"_s;
        header.AssociationCode2 = u"DF0220"_s;
        header.PreviousResponseNumber = u"RSP5"_s;
        header.PreviousResponseVersion = u"2"_s;
        TFlcmMsgLin line;
        TVeilNadGeg &buyer = line.Parties.Items(line.Parties.FindOrAdd(u"BY"_s));
        buyer.PartyId = QString::fromUtf8(kBuyer);
        EXPECT_TRUE(StoreFeOrderHeader(nullptr, interchange, header, true, u"V"_s, u"Bloemenhandel"_s, u"001"_s, line));
        return header.OrderKey;
    }
    QString OrderId(const QString &orderKey)
    {
        auto orders = Open(u"FEORD"_s);
        return orderKey.mid(orders->FieldWidth(1), orders->FieldWidth(2));
    }
    void AddParty(const QString &orderKey, const char *slot, const char *gln, const char *name)
    {
        Add(u"FEORDC"_s, {{1, orderKey}, {2, QString::fromUtf8(slot)}, {3, QString::fromUtf8(gln)}, {7, QString::fromUtf8(name)}, {8, u"0297-123456"_s},
                          {14, u"ABCDE"_s}});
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
        record.remark = u"from before"_s;
        ASSERT_TRUE(ReadFeOrderHeader(nullptr, u"001"_s, OrderId(key), record, QString::fromUtf8(kBuyer)));
        EXPECT_EQ(record.orderNumber, u"ORD77"_s);
        EXPECT_EQ(record.orderVersion, QString::fromUtf8(c.version));
        EXPECT_EQ(record.senderGln, u"8712222000003"_s);
        EXPECT_EQ(record.associationCode, u"DF0220"_s);
        EXPECT_EQ(record.testFlag, u"N"_s);
        EXPECT_TRUE(record.lineLevelForm);
        EXPECT_EQ(record.remark, u""_s);
        EXPECT_EQ(record.parties[0].gln, QString::fromUtf8(kBuyer));
        EXPECT_EQ(record.previousResponseNumber, QString::fromUtf8(c.previousNumber));
        {
            auto orders = Open(u"FEORD"_s);
            EXPECT_EQ(FeOrderKeyOf(*orders, u"001"_s, OrderId(key), QString::fromUtf8(kBuyer)), key);
        }
    }
}

TEST_F(FeOrderQueriesTest, AnOrderThatIsNotThereOrABlankIdentificationReadsNothing)
{
    const QString key = StoreOrder("1");
    TFeOrderHeaderRecord record;
    record.orderNumber = u"old"_s;
    EXPECT_FALSE(ReadFeOrderHeader(nullptr, u"001"_s, OrderId(key), record, u"8719999000009"_s));
    EXPECT_EQ(record.orderNumber, u""_s);
    EXPECT_FALSE(ReadFeOrderHeader(nullptr, u"002"_s, OrderId(key), record, QString::fromUtf8(kBuyer)));
    EXPECT_FALSE(ReadFeOrderHeader(nullptr, u"001"_s, u"   "_s, record, QString::fromUtf8(kBuyer)));
}

TEST_F(FeOrderQueriesTest, ThePartiesFillTheirSlotsAndOddRecordsArePassedOver)
{
    const QString key = StoreOrder("1");
    AddParty(key, "  0", "8711111000001", "Piet Jansen");
    AddParty(key, "  3", "8713333000005", "Agent Klaas");
    AddParty(key, "  9", "8714444000007", "Slot negen");
    AddParty(key, "  1", "", "Zonder GLN");
    // A party of another order right after this one.
    AddParty(key.left(key.size() - 1) + u"2"_s, "  2", "8715555000009", "Ander");
    TFeOrderHeaderRecord record;
    ASSERT_TRUE(ReadFeOrderHeader(nullptr, u"001"_s, OrderId(key), record, QString::fromUtf8(kBuyer)));
    ReadFeOrderContacts(nullptr, key, record);
    EXPECT_EQ(record.parties[0].contact1Name, u"Piet Jansen"_s);
    EXPECT_EQ(record.parties[0].contact1Phone, u"0297-123456"_s);
    EXPECT_EQ(record.parties[0].codes[0], u"ABC"_s);
    EXPECT_EQ(record.parties[3].gln, u"8713333000005"_s);
    EXPECT_EQ(record.parties[3].contact1Name, u"Agent Klaas"_s);
    EXPECT_EQ(record.parties[1].contact1Name, u""_s);
    EXPECT_EQ(record.parties[2].gln, u""_s);

    TFeOrderHeaderRecord untouched;
    ReadFeOrderContacts(nullptr, u"  "_s, untouched);
    EXPECT_EQ(untouched.parties[0].gln, u""_s);
}

} // namespace
