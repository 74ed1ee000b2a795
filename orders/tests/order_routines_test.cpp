// The order accessors and passes: cart totals, payment status, status light,
// conversions, the period export, the relation merge and the delete of a
// header.

#include "core/data_version_update.h"
#include "orders/order_installation.h"
#include "orders/order_routines.h"
#include "orders/tests/order_test_support.h"

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

using OrderRoutinesTest = OrdersTest;

// Each test starts from the order table that the fixture sets up, fills it with AddOrder and
// AddLine, runs a routine and compares what is stored afterwards. OrderRow gives the fields back
// trimmed and joined by "|", so expected texts carry no padding at their ends. Where nullptr
// stands for a table, the routine has to manage without one from the caller. Routines that depend
// on another part of the program reach it through OrderNeighbourServices(), a shared set of
// callbacks that a test fills before its call and the fixture empties again.
TEST_F(OrderRoutinesTest, AccessorsReadAndSetByKey)
{
    AddOrder(7,
        { { 4, u"   100"_s }, { 13, u"FH    N"_s }, { 14, u"KLK"_s }, { 21, u"20260310"_s },
            { 35, u"001"_s }, { 40, u"K"_s }, { 83, u"001"_s }, { 84, u"J"_s } });
    QString cartType, buyer, method, centre;
    ReadOrderHeaderBasics(nullptr, u"001"_s, u"7"_s, cartType, buyer, method, centre);
    // The buyer comes from field 4 with its leading spaces intact, the method from field 14 and
    // the centre from field 13; callers get the stored form, not a trimmed one.
    EXPECT_EQ(QStringList({ cartType, buyer, method, centre }),
        QStringList({ u"001"_s, u"   100"_s, u"KLK"_s, u"FH    N"_s }));
    // The number may come padded or not: "     7" here and "7" elsewhere address the same order.
    EXPECT_EQ(GetOrderOIVDTM(nullptr, u"001"_s, u"     7"_s), u"20260310"_s);
    EXPECT_EQ(GetOrderLetterStatus(nullptr, u"001"_s, u"7"_s), u"K"_s);
    EXPECT_EQ(GetOrderField84(nullptr, u"001"_s, u"7"_s), u"J"_s);
    // Order 8 does not exist and gives an empty text. The comparison does not tell a null QString
    // from an empty one.
    EXPECT_EQ(GetOrderLetterStatus(nullptr, u"001"_s, u"8"_s), QString());

    // A caller's table gets its index back.
    auto orders = Open(u"ORDER"_s);
    orders->SetIndexNr(4);
    EXPECT_TRUE(SetOrderLetterPrinted(orders.get(), u"001"_s, u"7"_s));
    EXPECT_EQ(orders->IndexName(), u"ORDER4"_s);
    SetOrderField83(orders.get(), u"001"_s, u"7"_s, u"003"_s);
    // The three totals land in fields 36, 37 and 38 in the order of the arguments.
    EXPECT_TRUE(SetOrderCartTotals(nullptr, u"001"_s, u"7"_s, 3, 12, 2));
    EXPECT_TRUE(SetOrderLetterStatus(nullptr, u"001"_s, u"8"_s, u"V"_s)); // missing: nothing
    // Closing this table first means the row below is read through a newly opened one, not from
    // the record held here.
    orders.reset();
    EXPECT_EQ(OrderRow(7, { 40, 83, 36, 37, 38 }), u"A|003|3|12|2"_s);
    // The status set for the missing order 8 returned true, so that result does not prove the
    // order exists; the count shows that no record was added for it.
    EXPECT_EQ(Count(u"ORDER"_s), 1);
}

TEST_F(OrderRoutinesTest, LineCartsAreAddedRoundedUpToTheHeader)
{
    // 23 packages, 10 a cart in 2 layers of 5: 2.3 carts and 4.6 layers;
    // a "D" line does not count.
    AddOrder(7, { { 36, u"  1"_s }, { 37, u"  1"_s }, { 65, u"    1.0"_s } });
    AddLine(7, 1, { { 26, u"P"_s }, { 12, u"     23"_s }, { 21, u"  5"_s }, { 22, u"  2"_s } });
    AddLine(7, 2, { { 26, u"D"_s }, { 12, u"    100"_s }, { 21, u"  5"_s }, { 22, u"  2"_s } });
    // The header starts at 1, 1 and 1.0 instead of zero, to show that the routine adds to the
    // totals and does not replace them.
    ASSERT_TRUE(AddLineCartsToOrderTotals(nullptr, nullptr, nullptr, u"001"_s, u"7"_s));
    // 3 carts, 5 layers less those 3 carts, and 2.3 carts to field 65.
    EXPECT_EQ(OrderRow(7, { 36, 37, 65 }), u"4|3|3.3"_s);
}

TEST_F(OrderRoutinesTest, PaymentStatusFollowsTheLines)
{
    // With lines B and G and none blank, the header goes from N to G.
    AddOrder(1, { { 26, u"N"_s } });
    AddLine(1, 1, { { 55, u"B"_s } });
    AddLine(1, 2, { { 55, u"G"_s } });
    // One blank line is enough to take the header back from B to N, although the other line is B.
    AddOrder(2, { { 26, u"B"_s } });
    AddLine(2, 1, { { 55, u"B"_s } });
    AddLine(2, 2, { { 55, u" "_s } });
    // When the order's single line is B, the header becomes B too.
    AddOrder(3, { { 26, u"N"_s } });
    AddLine(3, 1, { { 55, u"B"_s } });
    AddOrder(4, { { 26, u"G"_s } }); // no lines: keeps its mark
    ASSERT_TRUE(RecomputeOrderPaymentStatus(nullptr));
    EXPECT_EQ(QStringList({ OrderRow(1, { 26 }), OrderRow(2, { 26 }), OrderRow(3, { 26 }),
                  OrderRow(4, { 26 }) }),
        QStringList({ u"G"_s, u"N"_s, u"B"_s, u"G"_s }));
}

TEST_F(OrderRoutinesTest, StatusLightOfTodaysOrders)
{
    // The dates are derived from the program's own day, because the light depends on whether field
    // 20 holds that day.
    const QString today = ProgramToday().toString(u"yyyyMMdd"_s);
    const QString yesterday = ProgramToday().addDays(-1).toString(u"yyyyMMdd"_s);
    EXPECT_EQ(GetOrderStatusLight(nullptr, nullptr), 0);
    AddOrder(1, { { 20, today }, { 40, u"A"_s } });
    AddOrder(2, { { 20, yesterday }, { 40, u"F"_s } }); // not today
    EXPECT_EQ(GetOrderStatusLight(nullptr, nullptr), 0);
    AddOrder(3, { { 20, today }, { 40, u"V"_s } });
    EXPECT_EQ(GetOrderStatusLight(nullptr, nullptr), 1);
    // The gravest order decides: F raises the light from 1 to 2, and the K order added after it
    // does not lower it again.
    AddOrder(4, { { 20, today }, { 40, u"F"_s } });
    AddOrder(5, { { 20, today }, { 40, u"K"_s } });
    EXPECT_EQ(GetOrderStatusLight(nullptr, nullptr), 2);
    // OrderStatusLightSource() returns a callable; the second pair of parentheses reads the light
    // through it.
    EXPECT_EQ(OrderStatusLightSource()(), 2);
}

TEST_F(OrderRoutinesTest, ConversionsOfTheDataUpdate)
{
    // Field 41 deliberately disagrees with buyer 100 in field 4, and field 27 is blank, so both
    // conversions have something to repair.
    AddOrder(1, { { 4, u"   100"_s }, { 27, u"        "_s }, { 41, u"001   999"_s } });
    AddOrder(2, { { 4, u"   200"_s }, { 27, u"      55"_s } });
    TVersionConversionRegistry registry;
    RegisterOrderConversions(registry);
    RegisterOrderConversions(registry); // twice: nothing doubles
    // The registry is checked against the steps the update expects; a name containing "Order" left
    // in this list would be a step nobody registered.
    EXPECT_TRUE(MissingConversionSteps(registry).filter(u"Order"_s).isEmpty())
        << MissingConversionSteps(registry).join(u", "_s).toStdString();
    for (const TVersionConversion *step : registry.Steps(TConversionPhase::Convert)) {
        // Each under the version the update knows it by.
        for (const TKnownConversionStep &known : KnownConversionStepTable()) {
            // Steps are matched by name, so the version is compared just for names that occur in
            // the known table.
            if (known.name == step->name) {
                EXPECT_EQ(step->version, known.version) << known.name.toStdString();
            }
        }
        EXPECT_TRUE(step->run()) << step->name.toStdString();
    }
    // A blank field 27 turns into 0, while 55 is kept. Field 41 is rebuilt as the company followed
    // by the buyer in six positions, which replaces 999 by 100 and fills the empty field of order
    // 2.
    EXPECT_EQ(OrderRow(1, { 27, 41 }), u"0|001   100"_s);
    EXPECT_EQ(OrderRow(2, { 27, 41 }), u"55|001   200"_s);
}

TEST_F(OrderRoutinesTest, PeriodExportHandsTheOrdersOfThePeriodOn)
{
    AddOrder(1, { { 20, u"20260301"_s } });
    AddOrder(2, { { 20, u"20260305"_s } });
    AddOrder(3, { { 20, u"20260310"_s } });
    AddOrder(4, { { 20, u"20260311"_s } });
    // Added directly, since AddOrder would overwrite the company with 001. The date lies within
    // the period, so the company alone keeps this order out.
    Add(u"ORDER"_s, { { 1, u"002"_s }, { 2, N(5, 6) }, { 20, u"20260305"_s } });
    // No export service is set yet: the call fails and leaves a message in the log.
    EXPECT_FALSE(ExportDeliveryNotesForPeriod(nullptr, u"01-03-2026"_s, u"10-03-2026"_s));
    EXPECT_TRUE(Logged().join(u"\n"_s).contains(u"niet beschikbaar"_s));
    QStringList handed;
    OrderNeighbourServices().exportDeliveryNotesFile = [&](QObject *, const QStringList &keys) {
        handed = keys;
        return true;
    };
    // The arguments are written day first, the stored dates year first. Order 1 falls a day before
    // the period and order 4 a day after it; order 3, on the last day itself, is included.
    EXPECT_TRUE(ExportDeliveryNotesForPeriod(nullptr, u"02-03-2026"_s, u"10-03-2026"_s));
    EXPECT_EQ(handed, QStringList({ u"001     2"_s, u"001     3"_s }));
}

TEST_F(OrderRoutinesTest, RelationMergeRenumbersBuyersAndTransporters)
{
    // Field 43 holds the same number as the buyer but is not a relation number to the merge, so it
    // has to come out unchanged.
    AddOrder(1,
        { { 4, u"    10"_s }, { 5, u"    11"_s }, { 7, u"    10"_s }, { 41, u"001    10"_s },
            { 42, u"OUD"_s }, { 43, u"    10"_s } });
    AddOrder(2, { { 4, u"    30"_s }, { 6, u"    11"_s }, { 72, u"    40"_s } });
    QStringList used { u"    30"_s };
    ASSERT_TRUE(CollectOrderRelationNumbers(nullptr, used));
    // Sorted because the order of collecting is not what is tested. The number 30 was in the list
    // beforehand and is not added twice; blank relation fields contribute one blank entry.
    used.sort();
    EXPECT_EQ(
        used, QStringList({ u"      "_s, u"    10"_s, u"    11"_s, u"    30"_s, u"    40"_s }));

    // The three lists run parallel: the relation at an index gets the new number and the name at
    // that same index.
    ASSERT_TRUE(ReplaceRelationInOrders(nullptr, { u"    10"_s, u"    11"_s },
        { u"    20"_s, u"    21"_s }, { u"NIEUW"_s, u"VERVOER"_s }));
    // The company-and-buyer key in field 41 and the name in field 42 follow the buyer, otherwise
    // they would still point to the old relation.
    EXPECT_EQ(OrderRow(1, { 4, 5, 7, 41, 42, 43 }), u"20|21|20|001    20|NIEUW|10"_s);
    // Buyer 30 is not being replaced, so the empty field 41 stays empty even though field 6
    // changes.
    EXPECT_EQ(OrderRow(2, { 4, 6, 41 }), u"30|21|"_s);
}

TEST_F(OrderRoutinesTest, DeleteKeepsTheHeaderUntilTheStockIsBookedBack)
{
    AddOrder(7, { { 14, u"KLK"_s } });
    AddLine(7, 1);
    // Without a service to book the stock back the delete is refused, and the header remains.
    EXPECT_FALSE(DeleteOrderHeader(nullptr, nullptr, u"001"_s, u"7"_s));
    EXPECT_EQ(OrderRow(7, { 14 }), u"KLK"_s);
    bool fails = true;
    QString method;
    // The callback refers to locals of this test, so changing fails later changes its answer.
    // TearDown drops it, which keeps it from being called in another test.
    OrderNeighbourServices().reverseOrderStockBookings
        = [&](QObject *, const QString &, const QString &, const QString &salesMethod) {
              method = salesMethod;
              return !fails;
          };
    EXPECT_FALSE(DeleteOrderHeader(nullptr, nullptr, u"001"_s, u"7"_s));
    EXPECT_EQ(OrderRow(7, { 14 }), u"KLK"_s);
    fails = false;
    EXPECT_TRUE(DeleteOrderHeader(nullptr, nullptr, u"001"_s, u"7"_s));
    // The booking back needs the sales method of field 14, which has to be read while the header
    // still exists.
    EXPECT_EQ(method, u"KLK"_s);
    EXPECT_EQ(Count(u"ORDER"_s), 0);
    EXPECT_EQ(Count(u"ORDREG"_s), 1); // the lines are not the header's to delete
}

} // namespace
