// The duplicate-relation clean-up with the order routines installed, as the
// program runs it: the orders of a merged buyer move to the survivor and are
// found under it by the company-and-buyer key, with its search code.

#include "masters/relation_cleanup.h"
#include "orders/order.h"
#include "orders/order_installation.h"

#include "../relations_test_support.h"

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
        fields[of::kCompany] = S("001");
        fields[of::kOrderNumber] = Num(number);
        fields[of::kBuyer] = Num(buyer);
        fields[of::kCompanyBuyer] = S("001") + Num(buyer);
        fields[of::kBuyerSearchCode] = searchCode;
        AddRecord(S("ORDER"), fields);
    }
    // The orders found under company 001 and the buyer by the combined key,
    // as "order|search code".
    QStringList OrdersOfBuyer(int buyer)
    {
        auto orders = OpenTable(S("ORDER"));
        orders->SetIndexNr(7);
        const QString key = S("001") + Num(buyer);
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
    const QString ean = S("8712345678901");
    AddRelation(1, {{2, S("BLOEM")}, {3, S("Bloem BV")}, {22, ean}});
    AddRelation(2, {{2, S("BLOEMOUD")}, {3, S("Bloem BV oud")}, {22, ean}});
    AddRelation(3, {{2, S("ANDER")}, {3, S("Andere koper")}});
    AddRelation(7, {{2, S("TRANS")}, {3, S("Transporteur")}, {22, S("8712345678918")}});
    AddRelation(8, {{2, S("TRANS2")}, {3, S("Transporteur dubbel")}, {22, S("8712345678918")}});
    AddOrder(100, 2, S("BLOEMOUD"), {{of::kTransporter1, Num(8)}, {of::kTranshipment, Num(8)}});
    AddOrder(101, 1, S("BLOEM"), {{of::kTransporter2, Num(7)}});
    AddOrder(102, 3, S("ANDER"), {{of::kDistributionCentre, Num(2)}});

    const TRelationCleanupResult result = Run();
    ASSERT_TRUE(result.ran);
    EXPECT_EQ(result.merged, 2);
    EXPECT_TRUE(m_reports.isEmpty()) << m_reports.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(RelationNumbers(), (QStringList{S("1"), S("3"), S("7")}));

    // Order 100 now belongs to buyer 1 by key and search code; nothing is left
    // under the merged number.
    QStringList underSurvivor = OrdersOfBuyer(1);
    underSurvivor.sort();
    EXPECT_EQ(underSurvivor, (QStringList{S("100|BLOEM"), S("101|BLOEM")}));
    EXPECT_TRUE(OrdersOfBuyer(2).isEmpty());
    EXPECT_EQ(OrdersOfBuyer(3), QStringList{S("102|ANDER")});
    // The other relation fields follow as well, the transhipment included,
    // and an order whose buyer did not change keeps its key.
    EXPECT_EQ(Rows(S("ORDER"), {of::kOrderNumber, of::kBuyer, of::kTransporter1, of::kTransporter2,
                                of::kDistributionCentre, of::kTranshipment}),
              (QStringList{S("100|1|7|||7"), S("101|1||7||"), S("102|3|||1|")}));
}

} // namespace
