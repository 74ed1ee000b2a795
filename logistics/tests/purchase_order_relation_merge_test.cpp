// The duplicate-relation clean-up with the purchase-order routines
// installed, as the program runs it: the purchase orders of a merged
// supplier move to the survivor with their company-and-supplier key.

#include "logistics/purchase_orders.h"
#include "masters/relation_cleanup.h"
#include "orders/tests/order_test_support.h"

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

class PurchaseOrderRelationMergeTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        InstallPurchaseOrderServices();
    }
    void TearDown() override
    {
        RelationMergeServices() = {};
        OrdersTest::TearDown();
    }
    void AddRelation(int number, const QString &searchCode, const QString &ean)
    {
        Add(u"RELATIE"_s, { { 1, N(number, 6) }, { 2, searchCode }, { 3, searchCode + u" BV"_s }, { 22, ean } });
    }
    void AddPurchaseOrder(const char *company, int number, int supplier)
    {
        Add(u"BESTEL"_s, { { 1, QString::fromUtf8(company) }, { 2, N(number, 6) }, { 4, N(supplier, 6) },
                           { 19, QString::fromUtf8(company) + N(supplier, 6) } });
    }
    TRelationCleanupResult Run()
    {
        TRelationCleanupHooks hooks;
        hooks.report = [this](const QString &text) { m_reports.append(text); };
        return RemoveDuplicateRelations(nullptr, hooks);
    }
    QStringList m_reports;
};

TEST_F(PurchaseOrderRelationMergeTest, MergedSupplierCarriesTheCompanySupplierKey)
{
    const QString ean = u"8712345678901"_s;
    AddRelation(1, u"KWEEK"_s, ean);
    AddRelation(2, u"KWEEKOUD"_s, ean);
    AddRelation(3, u"ANDER"_s, u"8712345678918"_s);
    AddPurchaseOrder("001", 10, 2);
    AddPurchaseOrder("002", 11, 2);
    AddPurchaseOrder("001", 12, 1);
    AddPurchaseOrder("001", 13, 3);

    const TRelationCleanupResult result = Run();
    ASSERT_TRUE(result.ran);
    EXPECT_EQ(result.merged, 1);
    EXPECT_TRUE(m_reports.isEmpty()) << m_reports.join(QLatin1Char('\n')).toStdString();

    // Both orders of the merged supplier are under the survivor, by supplier
    // and by the combined key; the others are as they were.
    EXPECT_EQ(Row(u"BESTEL"_s, { u"001"_s, N(10, 6) }, { 4, 19 }), u"1|001     1"_s);
    EXPECT_EQ(Row(u"BESTEL"_s, { u"002"_s, N(11, 6) }, { 4, 19 }), u"1|002     1"_s);
    EXPECT_EQ(Row(u"BESTEL"_s, { u"001"_s, N(12, 6) }, { 4, 19 }), u"1|001     1"_s);
    EXPECT_EQ(Row(u"BESTEL"_s, { u"001"_s, N(13, 6) }, { 4, 19 }), u"3|001     3"_s);
}

} // namespace
