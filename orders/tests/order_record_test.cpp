// Storing an order header: its number from the company counter, the fields
// a stored header keeps, and what a new delivery date or cart type does to
// the trips of its lines.

#include "orders/order_routines.h"
#include "orders/tests/order_test_support.h"

using namespace orders_test;
namespace of = order_fields;

namespace {

class OrderRecordTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        m_window = NewLockWindowId();
    }
    // A header as the window holds it: every field padded to its width.
    TStrList NewHeader(const QString &number = S("      "))
    {
        TStrList fields;
        auto orders = Open(S("ORDER"));
        for (int f = 1; f <= of::kFieldCount; ++f) {
            fields.Put(f, QString(orders->FieldSize(f), QLatin1Char(' ')));
        }
        fields.Put(of::kCompany, S("001"));
        fields.Put(of::kOrderNumber, number);
        fields.Put(of::kBuyer, S("   100"));
        fields.Put(of::kSalesMethod, S("KLK"));
        fields.Put(of::kIsTemplate, S("N"));
        fields.Put(of::kRecordStatus, S(" "));
        fields.Put(of::kDeliveryDate, S("10-03-26"));
        fields.Put(of::kDeliveryDateYmd, S("20260310"));
        fields.Put(of::kCartType, S("001"));
        return fields;
    }
    // The stored header as a list, to be changed and stored again.
    TStrList Stored(int number)
    {
        auto orders = Open(S("ORDER"));
        const QString key[2] = { S("001"), N(number, 6) };
        EXPECT_TRUE(orders->FindKeyFields(key, TKeyFields { 2, 1, 2 }));
        TStrList fields;
        orders->ReadRecordToList(fields, of::kFieldCount);
        return fields;
    }
    QString Counter() { return Row(S("BEDRF"), { S("001") }, { 10 }); }
    int m_window = 0;
};

TEST_F(OrderRecordTest, NewOrderTakesTheCounterAndFillsItsKeys)
{
    TStrList fields = NewHeader();
    ASSERT_TRUE(WriteOrderRecord(nullptr, m_window, fields));
    EXPECT_EQ(fields.Get(of::kOrderNumber), S("    41"));
    EXPECT_EQ(Counter(), S("42"));
    EXPECT_EQ(OrderRow(41, { 39, 26, 41, 76, 27 }), S("N|N|001   100|001KLK|0"));
    EXPECT_EQ(Stored(41).Get(of::kInvoiceNumber), S("       0"));
}

TEST_F(OrderRecordTest, NumberAnImportAlreadyStoredIsPassedOver)
{
    // Imported orders keep the numbers of their file, past the counter.
    AddOrder(41, { { 15, S("uit het importbestand") } });
    AddOrder(42, { { 15, S("ook geimporteerd") } });
    TStrList fields = NewHeader();
    fields.Put(of::kReference, S("nieuw"));
    ASSERT_TRUE(WriteOrderRecord(nullptr, m_window, fields));
    EXPECT_EQ(fields.Get(of::kOrderNumber), S("    43"));
    EXPECT_EQ(OrderRow(41, { 15 }), S("uit het importbestand"));
    EXPECT_EQ(OrderRow(42, { 15 }), S("ook geimporteerd"));
    EXPECT_EQ(OrderRow(43, { 15 }), S("nieuw"));
    EXPECT_EQ(Counter(), S("44"));
}

struct TypedCase {
    const char *name;
    const char *typed;
    bool isTemplate;
    const char *number;
    const char *counter;
};

class TypedNumberTest : public OrderRecordTest, public ::testing::WithParamInterface<TypedCase> { };

TEST_P(TypedNumberTest, NumberAndCounter)
{
    const TypedCase &c = GetParam();
    TStrList fields = NewHeader(S(c.typed));
    fields.Put(of::kIsTemplate, c.isTemplate ? S("J") : S("N"));
    ASSERT_TRUE(WriteOrderRecord(nullptr, m_window, fields));
    EXPECT_EQ(fields.Get(of::kOrderNumber), S(c.number));
    EXPECT_EQ(Counter(), S(c.counter));
}

INSTANTIATE_TEST_SUITE_P(Typed, TypedNumberTest,
    ::testing::Values(TypedCase { "NoNumberTakesTheCounter", " NIEUW", false, "    41", "42" },
        TypedCase { "NumberAboveTheCounterStaysAndMovesIt", "   100", false, "   100", "101" },
        TypedCase { "TemplateKeepsAFreeNumberOfItsOwn", "   500", true, "   500", "41" },
        TypedCase { "TemplateWithTheCountersNumberTakesIt", "    41", true, "    41", "42" }),
    [](const ::testing::TestParamInfo<TypedCase> &info) { return std::string(info.param.name); });

TEST_F(OrderRecordTest, TemplateDatesAreBlankedWhateverWasTyped)
{
    TStrList fields = NewHeader(S("   500"));
    fields.Put(of::kIsTemplate, S("J"));
    fields.Put(of::kDeliveryTime, S("7:30"));
    ASSERT_TRUE(WriteOrderRecord(nullptr, m_window, fields));
    EXPECT_EQ(OrderRow(500, { 17, 18, 19, 20, 21, 22, 23, 24, 25 }),
        S("-  -|-  -|-  -|00000000|00000000|00000000|||"));
}

TEST_F(OrderRecordTest, StoredHeaderKeepsItsInvoiceAndStatusFields)
{
    AddOrder(7,
        { { 27, S("    1234") }, { 28, S("01-03-26") }, { 30, S("    150.00") }, { 36, S("  3") },
            { 40, S("V") }, { 65, S("    2.5") }, { 15, S("oud") } });
    TStrList fields = Stored(7);
    fields.Put(of::kReference, S("nieuw"));
    fields.Put(of::kInvoiceNumber, QString());
    fields.Put(of::kInvoiceAmount, S("    999.99"));
    fields.Put(of::kCarts, S("  9"));
    fields.Put(of::kSendStatus, S(" "));
    fields.Put(of::kOrderValue1, S("   99.0"));
    ASSERT_TRUE(WriteOrderRecord(nullptr, m_window, fields));
    EXPECT_EQ(OrderRow(7, { 15, 27, 28, 30, 36, 40, 65 }), S("nieuw|1234|01-03-26|150.00|3|V|2.5"));
    EXPECT_EQ(Count(S("ORDER")), 1);
}

class OrderTripTest : public OrderRecordTest {
protected:
    void SetUp() override
    {
        OrderRecordTest::SetUp();
        AddOrder(7,
            { { 13, S("FH    N") }, { 14, S("KLK") }, { 18, S("10-03-26") }, { 21, S("20260310") },
                { 35, S("001") } });
        AddLine(
            7, 1, { { 5, S("202603100600") }, { 39, S("  2") }, { 65, S("  5") }, { 26, S("P") } });
        AddLine(
            7, 2, { { 5, S("202603100600") }, { 39, S("  1") }, { 65, S("  5") }, { 26, S("P") } });
        AddLine(7, 3, { { 5, S("202603100600") }, { 39, S("  4") }, { 26, S("P") } });
        AddTrip(S("20260310"), 5, 10);
    }
};

TEST_F(OrderTripTest, NewDeliveryDateTakesTheLinesOffTheirTripByTheirCartSpace)
{
    TStrList fields = Stored(7);
    fields.Put(of::kDeliveryDate, S("11-03-26"));
    fields.Put(of::kDeliveryDateYmd, S("20260311"));
    fields.Put(of::kDeliveryTime, S("7:30"));
    ASSERT_TRUE(WriteOrderRecord(nullptr, m_window, fields));
    // Three carts of stacking trolleys weigh 3 x 1.9027 standard carts.
    EXPECT_DOUBLE_EQ(TripLoadOf(S("20260310"), 5), 4.29);
    EXPECT_EQ(LineRow(7, 1, { 65, 5 }), S("|202603110730"));
    EXPECT_EQ(LineRow(7, 2, { 65, 5 }), S("|202603110730"));
    EXPECT_EQ(LineRow(7, 3, { 65, 5 }), S("|202603100600"));
    EXPECT_EQ(OrderRow(7, { 18, 71 }), S("11-03-26|5"));
    // The trip locks are the window's no longer.
    const int other = NewLockWindowId();
    EXPECT_TRUE(LockTableItem(other, S("RIT:20260310  5"), kLockAcquire, false));
}

TEST_F(OrderTripTest, TripLockedElsewhereStoresNothing)
{
    const int other = NewLockWindowId();
    ASSERT_TRUE(LockTableItem(other, S("RIT:20260310  5"), kLockAcquire, false));
    for (const char *change : { "date", "cart type" }) {
        SCOPED_TRACE(change);
        TStrList fields = Stored(7);
        if (QString::fromUtf8(change) == S("date")) {
            fields.Put(of::kDeliveryDate, S("11-03-26"));
            fields.Put(of::kDeliveryDateYmd, S("20260311"));
        } else {
            fields.Put(of::kCartType, S("002"));
        }
        fields.Put(of::kReference, S("niet opgeslagen"));
        EXPECT_FALSE(WriteOrderRecord(nullptr, m_window, fields));
        EXPECT_DOUBLE_EQ(TripLoadOf(S("20260310"), 5), 10);
        EXPECT_EQ(OrderRow(7, { 15, 18, 35 }), S("|10-03-26|001"));
        EXPECT_EQ(LineRow(7, 1, { 65, 5 }), S("5|202603100600"));
    }
}

TEST_F(OrderTripTest, NewCartTypeMovesTheTripLoadOnceUnderTheLock)
{
    TStrList fields = Stored(7);
    fields.Put(of::kCartType, S("002"));
    ASSERT_TRUE(WriteOrderRecord(nullptr, m_window, fields));
    // Lines 1 and 2 (3 carts) go from 1.9027 to 1 standard cart each.
    EXPECT_DOUBLE_EQ(TripLoadOf(S("20260310"), 5), 7.29);
    // Storing again with the same cart type changes nothing more.
    fields = Stored(7);
    ASSERT_TRUE(WriteOrderRecord(nullptr, m_window, fields));
    EXPECT_DOUBLE_EQ(TripLoadOf(S("20260310"), 5), 7.29);
    EXPECT_EQ(LineRow(7, 1, { 65 }), S("5"));
}

TEST_F(OrderRecordTest, TransportOrderIsToldOrTheGapLogged)
{
    TStrList fields = NewHeader();
    fields.Put(of::kTransportOrder, S("     812"));
    fields.Put(of::kCarts, S("  3"));
    ASSERT_TRUE(WriteOrderRecord(nullptr, m_window, fields));
    EXPECT_TRUE(Logged().join(S("\n")).contains(S("transportopdracht 812")))
        << Logged().join(S("\n")).toStdString();

    std::vector<TTransportOrderLine> told;
    OrderNeighbourServices().addTransportOrderLine = [&](const TTransportOrderLine &line) {
        told.push_back(line);
        return true;
    };
    fields = NewHeader();
    fields.Put(of::kTransportOrder, S("     812"));
    fields.Put(of::kCarts, S("  3"));
    ASSERT_TRUE(WriteOrderRecord(nullptr, m_window, fields));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].orderNumber, S("    42"));
    EXPECT_EQ(told[0].buyer, S("   100"));
    EXPECT_DOUBLE_EQ(told[0].carts, 3);
}

} // namespace
