// Storing an order header: its number from the company counter, the fields
// a stored header keeps, and what a new delivery date or cart type does to
// the trips of its lines.

#include "orders/order_routines.h"
#include "orders/tests/order_test_support.h"

using namespace Qt::StringLiterals;

using namespace orders_test;
namespace of = order_fields;

namespace {

// Fixture for tests that store a header through WriteOrderRecord. A test gets its own lock window
// id in SetUp, because the write acts on behalf of a window when it needs the lock of a trip.
class OrderRecordTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        m_window = NewLockWindowId();
    }
    // A header as the window holds it: every field padded to its width.
    TStrList NewHeader(const QString &number = u"      "_s)
    {
        TStrList fields;
        auto orders = Open(u"ORDER"_s);
        // Field numbers start at 1 and run up to and including kFieldCount, so the last field is
        // blanked too.
        for (int f = 1; f <= of::kFieldCount; ++f) {
            fields.Put(f, QString(orders->FieldSize(f), QLatin1Char(' ')));
        }
        fields.Put(of::kCompany, u"001"_s);
        fields.Put(of::kOrderNumber, number);
        fields.Put(of::kBuyer, u"   100"_s);
        fields.Put(of::kSalesMethod, u"KLK"_s);
        fields.Put(of::kIsTemplate, u"N"_s);
        fields.Put(of::kRecordStatus, u" "_s);
        fields.Put(of::kDeliveryDate, u"10-03-26"_s);
        // The delivery date is held in two forms, here both 10 March 2026. A test that moves the
        // date has to change both.
        fields.Put(of::kDeliveryDateYmd, u"20260310"_s);
        fields.Put(of::kCartType, u"001"_s);
        return fields;
    }
    // The stored header as a list, to be changed and stored again.
    TStrList Stored(int number)
    {
        auto orders = Open(u"ORDER"_s);
        const QString key[2] = { u"001"_s, N(number, 6) };
        // ASSERT_TRUE cannot be used in a function that returns a value, so a missing header is
        // reported as a failure and the read still runs.
        EXPECT_TRUE(orders->FindKeyFields(key, TKeyFields { 2, 1, 2 }));
        TStrList fields;
        orders->ReadRecordToList(fields, of::kFieldCount);
        return fields;
    }
    // Field 10 of the company row is the next number to hand out: 42 once order 41 has been
    // stored.
    QString Counter() { return Row(u"BEDRF"_s, { u"001"_s }, { 10 }); }
    int m_window = 0;
};

// A blank number takes 41 from the counter, and the write puts it back into the caller's list,
// right-aligned in six positions. The stored row also holds joined keys that NewHeader leaves
// blank, such as the company followed by the padded buyer.
TEST_F(OrderRecordTest, NewOrderTakesTheCounterAndFillsItsKeys)
{
    TStrList fields = NewHeader();
    ASSERT_TRUE(WriteOrderRecord(nullptr, m_window, fields));
    EXPECT_EQ(fields.Get(of::kOrderNumber), u"    41"_s);
    EXPECT_EQ(Counter(), u"42"_s);
    EXPECT_EQ(OrderRow(41, { 39, 26, 41, 76, 27 }), u"N|N|001   100|001KLK|0"_s);
    // Stored keeps the padding, so this shows that an order without an invoice gets a zero in
    // eight positions, not blanks.
    EXPECT_EQ(Stored(41).Get(of::kInvoiceNumber), u"       0"_s);
}

// The counter stands at 41 while 41 and 42 are taken, so the write moves on to 43 and leaves the
// counter at 44. The references show that neither imported header was overwritten.
TEST_F(OrderRecordTest, NumberAnImportAlreadyStoredIsPassedOver)
{
    // Imported orders keep the numbers of their file, past the counter.
    AddOrder(41, { { 15, u"uit het importbestand"_s } });
    AddOrder(42, { { 15, u"ook geimporteerd"_s } });
    TStrList fields = NewHeader();
    fields.Put(of::kReference, u"nieuw"_s);
    ASSERT_TRUE(WriteOrderRecord(nullptr, m_window, fields));
    EXPECT_EQ(fields.Get(of::kOrderNumber), u"    43"_s);
    EXPECT_EQ(OrderRow(41, { 15 }), u"uit het importbestand"_s);
    EXPECT_EQ(OrderRow(42, { 15 }), u"ook geimporteerd"_s);
    EXPECT_EQ(OrderRow(43, { 15 }), u"nieuw"_s);
    EXPECT_EQ(Counter(), u"44"_s);
}

// One number as typed in the window, with the number the order must get and the counter
// afterwards. The name becomes part of the test's name, so it must be unique and hold no spaces or
// punctuation.
struct TypedCase {
    const char *name;
    const char *typed;
    bool isTemplate;
    const char *number;
    const char *counter;
};

// The fixture already derives from the test base class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in that base a second time.
class TypedNumberTest : public OrderRecordTest, public ::testing::WithParamInterface<TypedCase> { };

TEST_P(TypedNumberTest, NumberAndCounter)
{
    const TypedCase &c = GetParam();
    TStrList fields = NewHeader(QString::fromUtf8(c.typed));
    fields.Put(of::kIsTemplate, c.isTemplate ? u"J"_s : u"N"_s);
    ASSERT_TRUE(WriteOrderRecord(nullptr, m_window, fields));
    EXPECT_EQ(fields.Get(of::kOrderNumber), QString::fromUtf8(c.number));
    EXPECT_EQ(Counter(), QString::fromUtf8(c.counter));
}

// The counter starts at 41. Text that is no number counts as no number at all. An ordinary order
// numbered 100 pushes the counter to 101, while a template numbered 500 leaves it alone; a
// template moves it when it uses up the counter's own number, 41.
INSTANTIATE_TEST_SUITE_P(Typed, TypedNumberTest,
    ::testing::Values(TypedCase { "NoNumberTakesTheCounter", " NIEUW", false, "    41", "42" },
        TypedCase { "NumberAboveTheCounterStaysAndMovesIt", "   100", false, "   100", "101" },
        TypedCase { "TemplateKeepsAFreeNumberOfItsOwn", "   500", true, "   500", "41" },
        TypedCase { "TemplateWithTheCountersNumberTakesIt", "    41", true, "    41", "42" }),
    [](const ::testing::TestParamInfo<TypedCase> &info) { return std::string(info.param.name); });

// NewHeader fills in a delivery date and the test adds a time, yet the template is stored with
// empty dates, zeros for their year-first forms and blank times.
TEST_F(OrderRecordTest, TemplateDatesAreBlankedWhateverWasTyped)
{
    TStrList fields = NewHeader(u"   500"_s);
    fields.Put(of::kIsTemplate, u"J"_s);
    fields.Put(of::kDeliveryTime, u"7:30"_s);
    ASSERT_TRUE(WriteOrderRecord(nullptr, m_window, fields));
    EXPECT_EQ(OrderRow(500, { 17, 18, 19, 20, 21, 22, 23, 24, 25 }),
        u"-  -|-  -|-  -|00000000|00000000|00000000|||"_s);
}

// The list carries other values for the invoice, carts, send status and order value, but the
// stored ones win and just the reference changes. The count of 1 shows that the header was
// rewritten, not added again.
TEST_F(OrderRecordTest, StoredHeaderKeepsItsInvoiceAndStatusFields)
{
    AddOrder(7,
        { { 27, u"    1234"_s }, { 28, u"01-03-26"_s }, { 30, u"    150.00"_s }, { 36, u"  3"_s },
            { 40, u"V"_s }, { 65, u"    2.5"_s }, { 15, u"oud"_s } });
    TStrList fields = Stored(7);
    fields.Put(of::kReference, u"nieuw"_s);
    fields.Put(of::kInvoiceNumber, QString());
    fields.Put(of::kInvoiceAmount, u"    999.99"_s);
    fields.Put(of::kCarts, u"  9"_s);
    fields.Put(of::kSendStatus, u" "_s);
    fields.Put(of::kOrderValue1, u"   99.0"_s);
    ASSERT_TRUE(WriteOrderRecord(nullptr, m_window, fields));
    EXPECT_EQ(OrderRow(7, { 15, 27, 28, 30, 36, 40, 65 }), u"nieuw|1234|01-03-26|150.00|3|V|2.5"_s);
    EXPECT_EQ(Count(u"ORDER"_s), 1);
}

// Order 7 has two lines on trip 5 of 10 March, with 2 and 1 carts, and a third line with 4 carts
// on no trip. The trip starts with a load of 10, so a wrong share of any line shows in what is
// left.
class OrderTripTest : public OrderRecordTest {
protected:
    void SetUp() override
    {
        // Gives the test its lock window; without this call m_window would stay 0.
        OrderRecordTest::SetUp();
        AddOrder(7,
            { { 13, u"FH    N"_s }, { 14, u"KLK"_s }, { 18, u"10-03-26"_s }, { 21, u"20260310"_s },
                { 35, u"001"_s } });
        AddLine(
            7, 1, { { 5, u"202603100600"_s }, { 39, u"  2"_s }, { 65, u"  5"_s }, { 26, u"P"_s } });
        AddLine(
            7, 2, { { 5, u"202603100600"_s }, { 39, u"  1"_s }, { 65, u"  5"_s }, { 26, u"P"_s } });
        AddLine(7, 3, { { 5, u"202603100600"_s }, { 39, u"  4"_s }, { 26, u"P"_s } });
        AddTrip(u"20260310"_s, 5, 10);
    }
};

// The load drops by 3 x 1.9027 = 5.7081, from 10 to 4.2919, which is kept as 4.29. The typed 7:30
// becomes 0730 in the new departure of the lines that were on the trip.
TEST_F(OrderTripTest, NewDeliveryDateTakesTheLinesOffTheirTripByTheirCartSpace)
{
    TStrList fields = Stored(7);
    fields.Put(of::kDeliveryDate, u"11-03-26"_s);
    fields.Put(of::kDeliveryDateYmd, u"20260311"_s);
    fields.Put(of::kDeliveryTime, u"7:30"_s);
    ASSERT_TRUE(WriteOrderRecord(nullptr, m_window, fields));
    // Three carts of stacking trolleys weigh 3 x 1.9027 standard carts.
    EXPECT_DOUBLE_EQ(TripLoadOf(u"20260310"_s, 5), 4.29);
    EXPECT_EQ(LineRow(7, 1, { 65, 5 }), u"|202603110730"_s);
    EXPECT_EQ(LineRow(7, 2, { 65, 5 }), u"|202603110730"_s);
    EXPECT_EQ(LineRow(7, 3, { 65, 5 }), u"|202603100600"_s);
    EXPECT_EQ(OrderRow(7, { 18, 71 }), u"11-03-26|5"_s);
    // The trip locks are the window's no longer.
    const int other = NewLockWindowId();
    EXPECT_TRUE(LockTableItem(other, u"RIT:20260310  5"_s, kLockAcquire, false));
}

// Both changes alter the load of trip 5, so both need its lock. A refused write leaves header,
// lines and load as they were, which is also why the second round can start from the same order.
TEST_F(OrderTripTest, TripLockedElsewhereStoresNothing)
{
    const int other = NewLockWindowId();
    ASSERT_TRUE(LockTableItem(other, u"RIT:20260310  5"_s, kLockAcquire, false));
    for (const char *change : { "date", "cart type" }) {
        SCOPED_TRACE(change);
        TStrList fields = Stored(7);
        if (QString::fromUtf8(change) == u"date"_s) {
            fields.Put(of::kDeliveryDate, u"11-03-26"_s);
            fields.Put(of::kDeliveryDateYmd, u"20260311"_s);
        } else {
            fields.Put(of::kCartType, u"002"_s);
        }
        // A new reference has nothing to do with the trip; it shows that the header is refused as
        // a whole.
        fields.Put(of::kReference, u"niet opgeslagen"_s);
        EXPECT_FALSE(WriteOrderRecord(nullptr, m_window, fields));
        EXPECT_DOUBLE_EQ(TripLoadOf(u"20260310"_s, 5), 10);
        EXPECT_EQ(OrderRow(7, { 15, 18, 35 }), u"|10-03-26|001"_s);
        EXPECT_EQ(LineRow(7, 1, { 65, 5 }), u"5|202603100600"_s);
    }
}

// The load falls by 3 x (1.9027 - 1) = 2.7081, from 10 to 7.29, and the lines stay on their trip.
TEST_F(OrderTripTest, NewCartTypeMovesTheTripLoadOnceUnderTheLock)
{
    TStrList fields = Stored(7);
    fields.Put(of::kCartType, u"002"_s);
    ASSERT_TRUE(WriteOrderRecord(nullptr, m_window, fields));
    // Lines 1 and 2 (3 carts) go from 1.9027 to 1 standard cart each.
    EXPECT_DOUBLE_EQ(TripLoadOf(u"20260310"_s, 5), 7.29);
    // Storing again with the same cart type changes nothing more.
    fields = Stored(7);
    // The stored cart type is now 002, so there is no difference left to settle. Taking it off
    // twice would give 4.58.
    ASSERT_TRUE(WriteOrderRecord(nullptr, m_window, fields));
    EXPECT_DOUBLE_EQ(TripLoadOf(u"20260310"_s, 5), 7.29);
    EXPECT_EQ(LineRow(7, 1, { 65 }), u"5"_s);
}

// With no service set, the write still succeeds and logs the transport order it could not tell.
// With one set, the next order, 42, is passed on with its buyer and carts.
TEST_F(OrderRecordTest, TransportOrderIsToldOrTheGapLogged)
{
    TStrList fields = NewHeader();
    fields.Put(of::kTransportOrder, u"     812"_s);
    fields.Put(of::kCarts, u"  3"_s);
    ASSERT_TRUE(WriteOrderRecord(nullptr, m_window, fields));
    EXPECT_TRUE(Logged().join(u"\n"_s).contains(u"transportopdracht 812"_s))
        << Logged().join(u"\n"_s).toStdString();

    std::vector<TTransportOrderLine> told;
    OrderNeighbourServices().addTransportOrderLine = [&](const TTransportOrderLine &line) {
        told.push_back(line);
        return true;
    };
    fields = NewHeader();
    fields.Put(of::kTransportOrder, u"     812"_s);
    fields.Put(of::kCarts, u"  3"_s);
    ASSERT_TRUE(WriteOrderRecord(nullptr, m_window, fields));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].orderNumber, u"    42"_s);
    EXPECT_EQ(told[0].buyer, u"   100"_s);
    EXPECT_DOUBLE_EQ(told[0].carts, 3);
}

} // namespace
