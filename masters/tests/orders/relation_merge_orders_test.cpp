// The duplicate-relation clean-up with the order routines installed, as the
// program runs it: the orders of a merged buyer move to the survivor and are
// found under it by the company-and-buyer key, with its search code.

#include "masters/relation_cleanup.h"
#include "orders/order.h"
#include "orders/order_installation.h"

#include "../relations_test_support.h"

using namespace Qt::StringLiterals;

namespace {

using namespace relations_test;
namespace of = order_fields;

class RelationMergeOrdersTest : public RelationsTest {
protected:
    void SetUp() override
    {
        RelationsTest::SetUp();
        InstallOrderServices();
    }
    void TearDown() override
    {
        RelationMergeServices() = {};
        RelationsTest::TearDown();
    }
    void AddOrder(int number, int buyer, const QString &searchCode, std::map<int, QString> fields = {})
    {
        fields[of::kCompany] = u"001"_s;
        fields[of::kOrderNumber] = Num(number);
        fields[of::kBuyer] = Num(buyer);
        fields[of::kCompanyBuyer] = u"001"_s + Num(buyer);
        fields[of::kBuyerSearchCode] = searchCode;
        AddRecord(u"ORDER"_s, fields);
    }
    // The orders found under company 001 and the buyer by the combined key,
    // as "order|search code".
    QStringList OrdersOfBuyer(int buyer)
    {
        auto orders = OpenTable(u"ORDER"_s);
        orders->SetIndexNr(7);
        const QString key = u"001"_s + Num(buyer);
        const std::array<QString, 1> value{key};
        QStringList found;
        if (!orders->FindKeyFields(value, TKeyFields{1, of::kCompanyBuyer})) {
            return found;
        }
        for (; !orders->Eof() && orders->GetFieldPadded(of::kCompanyBuyer) == key; orders->Next()) {
            found.append(orders->GetFieldPadded(of::kOrderNumber).trimmed() + QLatin1Char('|') +
                         orders->GetFieldPadded(of::kBuyerSearchCode).trimmed());
        }
        return found;
    }
    TRelationCleanupResult Run()
    {
        TRelationCleanupHooks hooks;
        hooks.report = [this](const QString &text) { m_reports.append(text); };
        return RemoveDuplicateRelations(nullptr, hooks);
    }
    QStringList m_reports;
};

TEST_F(RelationMergeOrdersTest, OrdersOfAMergedBuyerAreFoundUnderTheSurvivor)
{
    const QString ean = u"8712345678901"_s;
    AddRelation(1, {{2, u"BLOEM"_s}, {3, u"Bloem BV"_s}, {22, ean}});
    AddRelation(2, {{2, u"BLOEMOUD"_s}, {3, u"Bloem BV oud"_s}, {22, ean}});
    AddRelation(3, {{2, u"ANDER"_s}, {3, u"Andere koper"_s}});
    AddRelation(7, {{2, u"TRANS"_s}, {3, u"Transporteur"_s}, {22, u"8712345678918"_s}});
    AddRelation(8, {{2, u"TRANS2"_s}, {3, u"Transporteur dubbel"_s}, {22, u"8712345678918"_s}});
    AddOrder(100, 2, u"BLOEMOUD"_s, {{of::kTransporter1, Num(8)}, {of::kTranshipment, Num(8)}});
    AddOrder(101, 1, u"BLOEM"_s, {{of::kTransporter2, Num(7)}});
    AddOrder(102, 3, u"ANDER"_s, {{of::kDistributionCentre, Num(2)}});

    const TRelationCleanupResult result = Run();
    ASSERT_TRUE(result.ran);
    EXPECT_EQ(result.merged, 2);
    EXPECT_TRUE(m_reports.isEmpty()) << m_reports.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(RelationNumbers(), (QStringList{u"1"_s, u"3"_s, u"7"_s}));

    // Order 100 now belongs to buyer 1 by key and search code; nothing is left
    // under the merged number.
    QStringList underSurvivor = OrdersOfBuyer(1);
    underSurvivor.sort();
    EXPECT_EQ(underSurvivor, (QStringList{u"100|BLOEM"_s, u"101|BLOEM"_s}));
    EXPECT_TRUE(OrdersOfBuyer(2).isEmpty());
    EXPECT_EQ(OrdersOfBuyer(3), QStringList{u"102|ANDER"_s});
    // The other relation fields follow as well, the transhipment included,
    // and an order whose buyer did not change keeps its key.
    EXPECT_EQ(Rows(u"ORDER"_s, {of::kOrderNumber, of::kBuyer, of::kTransporter1, of::kTransporter2,
                                of::kDistributionCentre, of::kTranshipment}),
              (QStringList{u"100|1|7|||7"_s, u"101|1||7||"_s, u"102|3|||1|"_s}));
}

} // namespace
