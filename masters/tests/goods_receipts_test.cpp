// Goods receipts: the supplier numbers the relation clean-up collects and
// renumbers, and the numbering of new receipts from the company counter.

#include "masters/goods_receipts.h"

#include "masters_test_support.h"

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

// Follows supplier numbers and receipt numbers through the stored ONTVNG records. Suppliers are
// first collected into a list and then replaced through two parallel lists; receipts are proposed,
// written and written again, with the counter in field 34 of BEDRF read back through a new
// proposal each time. Records are checked in the table and not only in the list the caller holds.
class GoodsReceiptsTest : public MastersTest { };

TEST_F(GoodsReceiptsTest, SuppliersAreCollectedOnceAndRenumberedByPosition)
{
    for (const char *supplier : { "     7", "     8", "     5", "     7" }) {
        AddRecord(u"ONTVNG"_s, { { 1, u"001"_s }, { 4, QString::fromUtf8(supplier) } });
    }
    // The list already holds 8, so the 8 in the second record is not added again and keeps its
    // place in front. 7 and 5 follow in record order, and the second 7 is dropped.
    QStringList collected { u"     8"_s };
    ASSERT_TRUE(CollectRelationsInOntvng(nullptr, collected));
    EXPECT_EQ(collected, QStringList({ u"     8"_s, u"     7"_s, u"     5"_s }));

    // Old and new numbers pair by position: 5 becomes 50 and 7 becomes 70, in both records that
    // hold it. 8 is in neither list and stays.
    ASSERT_TRUE(RenumberRelationsInOntvng(nullptr, { u"     5"_s, u"     7"_s }, { u"    50"_s, u"    70"_s }));
    QStringList after;
    for (int record = 1; record <= 4; ++record) {
        after.append(StoredField(u"ONTVNG"_s, record, 4));
    }
    EXPECT_EQ(after, QStringList({ u"    70"_s, u"     8"_s, u"    50"_s, u"    70"_s }));
}

TEST_F(GoodsReceiptsTest, NewReceiptsTakeTheCounterInTurn)
{
    AddRecord(u"BEDRF"_s, { { 1, u"001"_s }, { 34, u"41"_s } });
    const QString proposed = ProposeGoodsReceiptNumber(u"001"_s);
    EXPECT_EQ(proposed.trimmed(), u"41"_s);
    EXPECT_EQ(ProposeGoodsReceiptNumber(u"001"_s).trimmed(), u"41"_s) << "proposing takes nothing";

    TStrList receipt;
    receipt.Put(2, u"   120"_s);
    receipt.Put(3, proposed);
    receipt.Put(4, u"     7"_s);
    receipt.Put(7, u"J"_s);
    receipt.Put(9, u"eigen"_s);
    ASSERT_TRUE(WriteGoodsReceipt(nullptr, receipt));
    // The write also changes the caller's list: the number comes back right-aligned in six
    // positions and field 7 turns from J to N. The second save below starts from that list.
    EXPECT_EQ(receipt.Get(3), u"    41"_s);
    EXPECT_EQ(receipt.Get(7), u"N"_s);
    EXPECT_EQ(StoredField(u"ONTVNG"_s, 1, 1), u"001"_s);
    EXPECT_EQ(StoredField(u"ONTVNG"_s, 1, 3), u"    41"_s);
    // Field 6 is built from the company number and field 2: 001 followed by the six positions of
    // 120.
    EXPECT_EQ(StoredField(u"ONTVNG"_s, 1, 6), u"001   120"_s);
    EXPECT_EQ(StoredField(u"ONTVNG"_s, 1, 7), u"N"_s);
    EXPECT_EQ(ProposeGoodsReceiptNumber(u"001"_s).trimmed(), u"42"_s);

    // Saved again: the receipt keeps its number and its record.
    receipt.Put(5, u"01-02-26"_s);
    ASSERT_TRUE(WriteGoodsReceipt(nullptr, receipt));
    EXPECT_EQ(ProposeGoodsReceiptNumber(u"001"_s).trimmed(), u"42"_s);
    EXPECT_EQ(StoredField(u"ONTVNG"_s, 1, 5), u"01-02-26"_s);
    EXPECT_EQ(StoredField(u"ONTVNG"_s, 2, 1), u"<no record>"_s);

    // A typed number above the counter is the lower bound.
    TStrList second;
    second.Put(2, u"   120"_s);
    second.Put(3, u"60"_s);
    second.Put(7, u"J"_s);
    // The counter stands at 42 and 60 is typed, so 60 is taken and the next proposal is 61.
    ASSERT_TRUE(WriteGoodsReceipt(nullptr, second));
    EXPECT_EQ(second.Get(3), u"    60"_s);
    EXPECT_EQ(ProposeGoodsReceiptNumber(u"001"_s).trimmed(), u"61"_s);
}

} // namespace
