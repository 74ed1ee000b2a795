// Goods receipts: the supplier numbers the relation clean-up collects and
// renumbers, and the numbering of new receipts from the company counter.

#include "masters/goods_receipts.h"

#include "masters_test_support.h"

namespace {

using namespace masters_test;

class GoodsReceiptsTest : public MastersTest { };

TEST_F(GoodsReceiptsTest, SuppliersAreCollectedOnceAndRenumberedByPosition)
{
    for (const char *supplier : { "     7", "     8", "     5", "     7" }) {
        AddRecord(S("ONTVNG"), { { 1, S("001") }, { 4, S(supplier) } });
    }
    QStringList collected { S("     8") };
    ASSERT_TRUE(CollectRelationsInOntvng(nullptr, collected));
    EXPECT_EQ(collected, QStringList({ S("     8"), S("     7"), S("     5") }));

    ASSERT_TRUE(RenumberRelationsInOntvng(nullptr, { S("     5"), S("     7") }, { S("    50"), S("    70") }));
    QStringList after;
    for (int record = 1; record <= 4; ++record) {
        after.append(StoredField(S("ONTVNG"), record, 4));
    }
    EXPECT_EQ(after, QStringList({ S("    70"), S("     8"), S("    50"), S("    70") }));
}

TEST_F(GoodsReceiptsTest, NewReceiptsTakeTheCounterInTurn)
{
    AddRecord(S("BEDRF"), { { 1, S("001") }, { 34, S("41") } });
    const QString proposed = ProposeGoodsReceiptNumber(S("001"));
    EXPECT_EQ(proposed.trimmed(), S("41"));
    EXPECT_EQ(ProposeGoodsReceiptNumber(S("001")).trimmed(), S("41")) << "proposing takes nothing";

    TStrList receipt;
    receipt.Put(2, S("   120"));
    receipt.Put(3, proposed);
    receipt.Put(4, S("     7"));
    receipt.Put(7, S("J"));
    receipt.Put(9, S("eigen"));
    ASSERT_TRUE(WriteGoodsReceipt(nullptr, receipt));
    EXPECT_EQ(receipt.Get(3), S("    41"));
    EXPECT_EQ(receipt.Get(7), S("N"));
    EXPECT_EQ(StoredField(S("ONTVNG"), 1, 1), S("001"));
    EXPECT_EQ(StoredField(S("ONTVNG"), 1, 3), S("    41"));
    EXPECT_EQ(StoredField(S("ONTVNG"), 1, 6), S("001   120"));
    EXPECT_EQ(StoredField(S("ONTVNG"), 1, 7), S("N"));
    EXPECT_EQ(ProposeGoodsReceiptNumber(S("001")).trimmed(), S("42"));

    // Saved again: the receipt keeps its number and its record.
    receipt.Put(5, S("01-02-26"));
    ASSERT_TRUE(WriteGoodsReceipt(nullptr, receipt));
    EXPECT_EQ(ProposeGoodsReceiptNumber(S("001")).trimmed(), S("42"));
    EXPECT_EQ(StoredField(S("ONTVNG"), 1, 5), S("01-02-26"));
    EXPECT_EQ(StoredField(S("ONTVNG"), 2, 1), S("<no record>"));

    // A typed number above the counter is the lower bound.
    TStrList second;
    second.Put(2, S("   120"));
    second.Put(3, S("60"));
    second.Put(7, S("J"));
    ASSERT_TRUE(WriteGoodsReceipt(nullptr, second));
    EXPECT_EQ(second.Get(3), S("    60"));
    EXPECT_EQ(ProposeGoodsReceiptNumber(S("001")).trimmed(), S("61"));
}

} // namespace
