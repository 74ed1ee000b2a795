// The order accessors and passes: cart totals, payment status, status light,
// conversions, the period export, the relation merge and the delete of a
// header.

#include "core/data_version_update.h"
#include "orders/order_installation.h"
#include "orders/order_routines.h"
#include "orders/tests/order_test_support.h"

using namespace orders_test;

namespace {

using OrderRoutinesTest = OrdersTest;

TEST_F(OrderRoutinesTest, AccessorsReadAndSetByKey)
{
    AddOrder(7,
        { { 4, S("   100") }, { 13, S("FH    N") }, { 14, S("KLK") }, { 21, S("20260310") },
            { 35, S("001") }, { 40, S("K") }, { 83, S("001") }, { 84, S("J") } });
    QString cartType, buyer, method, centre;
    ReadOrderHeaderBasics(nullptr, S("001"), S("7"), cartType, buyer, method, centre);
    EXPECT_EQ(QStringList({ cartType, buyer, method, centre }),
        QStringList({ S("001"), S("   100"), S("KLK"), S("FH    N") }));
    EXPECT_EQ(GetOrderOIVDTM(nullptr, S("001"), S("     7")), S("20260310"));
    EXPECT_EQ(GetOrderLetterStatus(nullptr, S("001"), S("7")), S("K"));
    EXPECT_EQ(GetOrderField84(nullptr, S("001"), S("7")), S("J"));
    EXPECT_EQ(GetOrderLetterStatus(nullptr, S("001"), S("8")), QString());

    // A caller's table gets its index back.
    auto orders = Open(S("ORDER"));
    orders->SetIndexNr(4);
    EXPECT_TRUE(SetOrderLetterPrinted(orders.get(), S("001"), S("7")));
    EXPECT_EQ(orders->IndexName(), S("ORDER4"));
    SetOrderField83(orders.get(), S("001"), S("7"), S("003"));
    EXPECT_TRUE(SetOrderCartTotals(nullptr, S("001"), S("7"), 3, 12, 2));
    EXPECT_TRUE(SetOrderLetterStatus(nullptr, S("001"), S("8"), S("V"))); // missing: nothing
    orders.reset();
    EXPECT_EQ(OrderRow(7, { 40, 83, 36, 37, 38 }), S("A|003|3|12|2"));
    EXPECT_EQ(Count(S("ORDER")), 1);
}

TEST_F(OrderRoutinesTest, LineCartsAreAddedRoundedUpToTheHeader)
{
    // 23 packages, 10 a cart in 2 layers of 5: 2.3 carts and 4.6 layers;
    // a "D" line does not count.
    AddOrder(7, { { 36, S("  1") }, { 37, S("  1") }, { 65, S("    1.0") } });
    AddLine(7, 1, { { 26, S("P") }, { 12, S("     23") }, { 21, S("  5") }, { 22, S("  2") } });
    AddLine(7, 2, { { 26, S("D") }, { 12, S("    100") }, { 21, S("  5") }, { 22, S("  2") } });
    ASSERT_TRUE(AddLineCartsToOrderTotals(nullptr, nullptr, nullptr, S("001"), S("7")));
    // 3 carts, 5 layers less those 3 carts, and 2.3 carts to field 65.
    EXPECT_EQ(OrderRow(7, { 36, 37, 65 }), S("4|3|3.3"));
}

TEST_F(OrderRoutinesTest, PaymentStatusFollowsTheLines)
{
    AddOrder(1, { { 26, S("N") } });
    AddLine(1, 1, { { 55, S("B") } });
    AddLine(1, 2, { { 55, S("G") } });
    AddOrder(2, { { 26, S("B") } });
    AddLine(2, 1, { { 55, S("B") } });
    AddLine(2, 2, { { 55, S(" ") } });
    AddOrder(3, { { 26, S("N") } });
    AddLine(3, 1, { { 55, S("B") } });
    AddOrder(4, { { 26, S("G") } }); // no lines: keeps its mark
    ASSERT_TRUE(RecomputeOrderPaymentStatus(nullptr));
    EXPECT_EQ(QStringList({ OrderRow(1, { 26 }), OrderRow(2, { 26 }), OrderRow(3, { 26 }),
                  OrderRow(4, { 26 }) }),
        QStringList({ S("G"), S("N"), S("B"), S("G") }));
}

TEST_F(OrderRoutinesTest, StatusLightOfTodaysOrders)
{
    const QString today = ProgramToday().toString(S("yyyyMMdd"));
    const QString yesterday = ProgramToday().addDays(-1).toString(S("yyyyMMdd"));
    EXPECT_EQ(GetOrderStatusLight(nullptr, nullptr), 0);
    AddOrder(1, { { 20, today }, { 40, S("A") } });
    AddOrder(2, { { 20, yesterday }, { 40, S("F") } }); // not today
    EXPECT_EQ(GetOrderStatusLight(nullptr, nullptr), 0);
    AddOrder(3, { { 20, today }, { 40, S("V") } });
    EXPECT_EQ(GetOrderStatusLight(nullptr, nullptr), 1);
    AddOrder(4, { { 20, today }, { 40, S("F") } });
    AddOrder(5, { { 20, today }, { 40, S("K") } });
    EXPECT_EQ(GetOrderStatusLight(nullptr, nullptr), 2);
    EXPECT_EQ(OrderStatusLightSource()(), 2);
}

TEST_F(OrderRoutinesTest, ConversionsOfTheDataUpdate)
{
    AddOrder(1, { { 4, S("   100") }, { 27, S("        ") }, { 41, S("001   999") } });
    AddOrder(2, { { 4, S("   200") }, { 27, S("      55") } });
    TVersionConversionRegistry registry;
    RegisterOrderConversions(registry);
    RegisterOrderConversions(registry); // twice: nothing doubles
    EXPECT_TRUE(MissingConversionSteps(registry).filter(S("Order")).isEmpty())
        << MissingConversionSteps(registry).join(S(", ")).toStdString();
    for (const TVersionConversion *step : registry.Steps(TConversionPhase::Convert)) {
        // Each under the version the update knows it by.
        for (const TKnownConversionStep &known : KnownConversionStepTable()) {
            if (known.name == step->name) {
                EXPECT_EQ(step->version, known.version) << known.name.toStdString();
            }
        }
        EXPECT_TRUE(step->run()) << step->name.toStdString();
    }
    EXPECT_EQ(OrderRow(1, { 27, 41 }), S("0|001   100"));
    EXPECT_EQ(OrderRow(2, { 27, 41 }), S("55|001   200"));
}

TEST_F(OrderRoutinesTest, PeriodExportHandsTheOrdersOfThePeriodOn)
{
    AddOrder(1, { { 20, S("20260301") } });
    AddOrder(2, { { 20, S("20260305") } });
    AddOrder(3, { { 20, S("20260310") } });
    AddOrder(4, { { 20, S("20260311") } });
    Add(S("ORDER"), { { 1, S("002") }, { 2, N(5, 6) }, { 20, S("20260305") } });
    EXPECT_FALSE(ExportDeliveryNotesForPeriod(nullptr, S("01-03-2026"), S("10-03-2026")));
    EXPECT_TRUE(Logged().join(S("\n")).contains(S("niet beschikbaar")));
    QStringList handed;
    OrderNeighbourServices().exportDeliveryNotesFile = [&](QObject *, const QStringList &keys) {
        handed = keys;
        return true;
    };
    EXPECT_TRUE(ExportDeliveryNotesForPeriod(nullptr, S("02-03-2026"), S("10-03-2026")));
    EXPECT_EQ(handed, QStringList({ S("001     2"), S("001     3") }));
}

TEST_F(OrderRoutinesTest, RelationMergeRenumbersBuyersAndTransporters)
{
    AddOrder(1,
        { { 4, S("    10") }, { 5, S("    11") }, { 7, S("    10") }, { 41, S("001    10") },
            { 42, S("OUD") }, { 43, S("    10") } });
    AddOrder(2, { { 4, S("    30") }, { 6, S("    11") }, { 72, S("    40") } });
    QStringList used { S("    30") };
    ASSERT_TRUE(CollectOrderRelationNumbers(nullptr, used));
    used.sort();
    EXPECT_EQ(
        used, QStringList({ S("      "), S("    10"), S("    11"), S("    30"), S("    40") }));

    ASSERT_TRUE(ReplaceRelationInOrders(nullptr, { S("    10"), S("    11") },
        { S("    20"), S("    21") }, { S("NIEUW"), S("VERVOER") }));
    EXPECT_EQ(OrderRow(1, { 4, 5, 7, 41, 42, 43 }), S("20|21|20|001    20|NIEUW|10"));
    EXPECT_EQ(OrderRow(2, { 4, 6, 41 }), S("30|21|"));
}

TEST_F(OrderRoutinesTest, DeleteKeepsTheHeaderUntilTheStockIsBookedBack)
{
    AddOrder(7, { { 14, S("KLK") } });
    AddLine(7, 1);
    EXPECT_FALSE(DeleteOrderHeader(nullptr, nullptr, S("001"), S("7")));
    EXPECT_EQ(OrderRow(7, { 14 }), S("KLK"));
    bool fails = true;
    QString method;
    OrderNeighbourServices().reverseOrderStockBookings
        = [&](QObject *, const QString &, const QString &, const QString &salesMethod) {
              method = salesMethod;
              return !fails;
          };
    EXPECT_FALSE(DeleteOrderHeader(nullptr, nullptr, S("001"), S("7")));
    EXPECT_EQ(OrderRow(7, { 14 }), S("KLK"));
    fails = false;
    EXPECT_TRUE(DeleteOrderHeader(nullptr, nullptr, S("001"), S("7")));
    EXPECT_EQ(method, S("KLK"));
    EXPECT_EQ(Count(S("ORDER")), 0);
    EXPECT_EQ(Count(S("ORDREG")), 1); // the lines are not the header's to delete
}

} // namespace
