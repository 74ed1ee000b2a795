// Purchase orders: the number from the company counter "BST" (proposed
// without being taken, taken at the first write, never twice), the default
// delivery date, the computed header fields, the lines with their stock and
// on-order bookings and the undo of those bookings.

#include "logistics/purchase_order_lines.h"
#include "logistics/purchase_orders.h"
#include "orders/tests/order_test_support.h"

#include "core/general/text_functions.h"

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

namespace h = purchase_order_fields;

// Runs purchase order headers, lines and receipts against real tables and reads back what they
// left there. Most tests store an order through the save of its lines, book receipts on it and
// compare stock and on order as one text, such as 4/6. StoreOrder returns the header as saved, and
// that header, with its issued number, has to be used to open later windows on the order. The
// expected numbers rest on SetUp: the counter stands at 41 and products 1, 2 and 3 start without
// stock.
class PurchaseOrdersTest : public OrdersTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: the company record edited below is created there.
        OrdersTest::SetUp();
        Open(u"BEDRF"_s); // the fixture's company 001
        auto bedrf = Open(u"BEDRF"_s);
        bedrf->SetIndexNr(0);
        bedrf->First();
        bedrf->Edit();
        // Field 33 of the company record is the counter. It holds the next free number, so 41 here
        // makes 41 itself the first one proposed.
        bedrf->SetFieldText(33, u"41"_s);
        bedrf->Post();
        Add(u"INSTEL"_s, { { 1, u"0"_s }, { 22, u"N"_s } });
        AddProduct("1", 0);
        AddProduct("2", 0);
        AddProduct("3", 0);
    }
    void AddProduct(const char *number, double stock)
    {
        Add(u"PROD"_s, { { 1, Product(number) }, { 3, u"Product "_s + QString::fromUtf8(number) }, { 27, Whole(stock) },
                         { 38, u"J"_s } });
    }
    // Product keys are right-justified to seven characters, so "1" becomes six spaces and a 1.
    // Adding and searching both go through here, which keeps the keys equal.
    static QString Product(const char *number) { return QString::fromUtf8(number).rightJustified(7, QLatin1Char(' ')); }
    // Writes no decimals and pads to the eight characters of the stock field; a longer number
    // would not be cut off.
    static QString Whole(double value) { return QString::number(value, 'f', 0).rightJustified(8); }
    // Stock (field 27) and on order (field 28) of a product.
    QString Figures(const char *number)
    {
        const QString row = Row(u"PROD"_s, { Product(number) }, { 27, 28 });
        // Row joins the fields with a bar. Converting both parts to numbers drops the padding, and
        // value() gives an empty text instead of failing when a part is absent, which then counts
        // as 0.
        const QStringList parts = row.split(QLatin1Char('|'));
        return QString::number(TextToFloat(parts.value(0))) + u"/"_s + QString::number(TextToFloat(parts.value(1)));
    }
    // Gives a header that is not stored yet. With an empty number the first write takes one from
    // the counter; a number passed in is only a wish, which the write may replace.
    TStrList NewHeader(const QString &number)
    {
        TStrList header;
        header.Put(h::kCompany, u"001"_s);
        header.Put(h::kNumber, number);
        header.Put(h::kSupplier, u"     7"_s);
        header.Put(h::kSupplierCode, u"KWEEK"_s);
        PrepareNewPurchaseOrder(header, WorkingDate, u"JAN"_s);
        return header;
    }
    // The description is never empty here, because a row with an empty description is removed by
    // the save. At the default price of 1.5, 10 pieces make an amount of 15.00.
    static TPurchaseLineRow Line(const char *product, double ordered, double price = 1.5)
    {
        TPurchaseLineRow row;
        row.product = Product(product);
        row.description = u"Regel "_s + QString::fromUtf8(product);
        row.ordered = ordered;
        row.price = price;
        return row;
    }
    // A stored order with the given lines.
    TStrList StoreOrder(std::vector<TPurchaseLineRow> rows)
    {
        // The header goes in without a number and Save fills it in, so callers need the header
        // returned below and not a fresh NewHeader.
        TPurchaseOrderLines lines(nullptr, 0, kPurchaseLinesEntry, NewHeader(QString()));
        lines.Rows() = std::move(rows);
        QString message;
        // EXPECT and not ASSERT, since an ASSERT can only be used in a function that returns
        // nothing.
        EXPECT_TRUE(lines.Save(message)) << message.toStdString();
        return lines.Header();
    }
    TStrList Receipt(const TStrList &order, const char *receipt)
    {
        TStrList header;
        header.Put(1, order.Get(h::kCompany));
        header.Put(2, order.Get(h::kNumber));
        header.Put(3, QString::fromUtf8(receipt));
        return header;
    }
    // Opens the receipt window of the order, sets the received-now quantity
    // of the first line and saves.
    void Receive(const TStrList &order, const char *receipt, double quantity)
    {
        TPurchaseOrderLines lines(nullptr, 0, kPurchaseLinesReceipt, Receipt(order, receipt));
        // Open is false when the order does not exist, so it is checked before the rows are
        // loaded. A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(lines.Open());
        lines.Load();
        ASSERT_FALSE(lines.Rows().empty());
        // This replaces the quantity of this receipt and does not add to it: 4 and then 10 on the
        // same receipt leaves 10 received, not 14.
        lines.Rows()[0].receivedNow = quantity;
        QString message;
        ASSERT_TRUE(lines.Save(message)) << message.toStdString();
    }
};

TEST_F(PurchaseOrdersTest, CounterIsPeekedAndTakenNeverTwice)
{
    const QString proposed = ProposePurchaseOrderNumber(nullptr, u"001"_s);
    EXPECT_EQ(proposed, u"    41"_s);
    EXPECT_EQ(ProposePurchaseOrderNumber(nullptr, u"001"_s), proposed) << "a proposal takes nothing";

    // Two workstations were offered the same number: the second write gets
    // the next one.
    TStrList first = NewHeader(proposed);
    TStrList second = NewHeader(proposed);
    ASSERT_TRUE(WritePurchaseOrderHeader(nullptr, nullptr, first, u"K"_s));
    ASSERT_TRUE(WritePurchaseOrderHeader(nullptr, nullptr, second, u"K"_s));
    EXPECT_EQ(first.Get(h::kNumber), u"    41"_s);
    EXPECT_EQ(second.Get(h::kNumber), u"    42"_s);
    // After the write the header no longer counts as new, and the same list can be written again
    // without taking another number.
    EXPECT_EQ(first.Get(h::kNew), u"N"_s);
    EXPECT_EQ(Count(u"BESTEL"_s), 2);

    // Written again: the order keeps its number and its record.
    first.Put(6, u"referentie"_s);
    ASSERT_TRUE(WritePurchaseOrderHeader(nullptr, nullptr, first, u"R"_s));
    EXPECT_EQ(Count(u"BESTEL"_s), 2);
    // 41 and 42 are taken; the repeated write of the first order took nothing, so 43 is next.
    EXPECT_EQ(ProposePurchaseOrderNumber(nullptr, u"001"_s), u"    43"_s);

    // A typed number above the counter is kept and moves the counter; one
    // below it gets the counter's number.
    TStrList high = NewHeader(u"60"_s);
    ASSERT_TRUE(WritePurchaseOrderHeader(nullptr, nullptr, high, u"K"_s));
    EXPECT_EQ(high.Get(h::kNumber), u"    60"_s);
    // The counter went from 43 to 61 when 60 was stored. 5 lies below that, so this order becomes
    // 61.
    TStrList low = NewHeader(u"5"_s);
    ASSERT_TRUE(WritePurchaseOrderHeader(nullptr, nullptr, low, u"K"_s));
    EXPECT_EQ(low.Get(h::kNumber), u"    61"_s);
}

TEST_F(PurchaseOrdersTest, HeaderGetsItsComputedFields)
{
    TStrList header = NewHeader(QString());
    // An empty order date is filled with the working date by the write, and the year field follows
    // from it.
    header.Put(h::kOrderDate, QString());
    header.Put(h::kDeliveryDate, u"17-03-2026"_s);
    ASSERT_TRUE(WritePurchaseOrderHeader(nullptr, nullptr, header, u"K"_s));
    EXPECT_EQ(header.Get(h::kOrderDate), DateToText(10, WorkingDate));
    // The delivery date turned round to year, month, day, so that comparing texts also compares
    // dates.
    EXPECT_EQ(header.Get(h::kDeliverySortDate), u"20260317"_s);
    EXPECT_EQ(header.Get(h::kYear), DateToYmd(WorkingDate).left(4));
    EXPECT_EQ(header.Get(h::kNoteMarker), u"*"_s);

    header.Put(h::kDeliveryDate, QString());
    ASSERT_TRUE(WritePurchaseOrderHeader(nullptr, nullptr, header, u"K"_s));
    // Without a delivery date the field is filled with eight spaces, the same width as a date.
    EXPECT_EQ(header.Get(h::kDeliverySortDate), u"        "_s);
    TStrList read;
    // The number is given without its padding and must still find the order stored as "    41".
    ASSERT_TRUE(ReadPurchaseOrderHeader(nullptr, u"001"_s, u"41"_s, read));
    EXPECT_EQ(read.Get(h::kSupplier), u"     7"_s);
    EXPECT_FALSE(ReadPurchaseOrderHeader(nullptr, u"001"_s, u"40"_s, read)) << "no nearest order";
}

TEST_F(PurchaseOrdersTest, DeliveryDateFollowsTheWorkingDay)
{
    struct Case {
        QDate working;
        QDate delivery;
    };
    // The step is not constant: one day from Thursday, three from Friday, two from Saturday,
    // Sunday and Monday. A plain "next working day" would give Monday for Sunday and Tuesday for
    // Monday, and fail on the last two cases.
    const Case cases[] = {
        { QDate(2026, 3, 12), QDate(2026, 3, 13) }, // Thursday: Friday
        { QDate(2026, 3, 13), QDate(2026, 3, 16) }, // Friday: Monday
        { QDate(2026, 3, 14), QDate(2026, 3, 16) }, // Saturday: Monday
        { QDate(2026, 3, 15), QDate(2026, 3, 17) }, // Sunday: Tuesday
        { QDate(2026, 3, 16), QDate(2026, 3, 18) }, // Monday: Wednesday
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DateTimeToQDate(DefaultPurchaseDeliveryDate(QDateToDateTime(c.working))), c.delivery)
            << c.working.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(PurchaseOrdersTest, RenumberedSuppliersRebuildTheCompanySupplierField)
{
    // Field 4 is the supplier and field 19 the company followed by that supplier, so both must
    // change together. Two companies use order number 1 here, which shows that the renumbering is
    // not held to one company.
    Add(u"BESTEL"_s, { { 1, u"001"_s }, { 2, u"     1"_s }, { 4, u"    10"_s }, { 19, u"001    10"_s } });
    Add(u"BESTEL"_s, { { 1, u"002"_s }, { 2, u"     1"_s }, { 4, u"    20"_s }, { 19, u"002    20"_s } });
    Add(u"BESTEL"_s, { { 1, u"001"_s }, { 2, u"     2"_s }, { 4, u"    11"_s }, { 19, u"001    11"_s } });
    // The list already holds 11 from elsewhere. Collecting adds behind it and skips what is there,
    // so the 11 of the third order does not appear twice.
    QStringList collected { u"    11"_s };
    ASSERT_TRUE(CollectRelationsInBestel(nullptr, collected));
    EXPECT_EQ(collected, QStringList({ u"    11"_s, u"    10"_s, u"    20"_s }));
    // Old and new numbers are paired by position: 10 becomes 30 and 20 becomes 40. Supplier 11 is
    // in neither list and stays.
    ASSERT_TRUE(RenumberRelationsInBestel(nullptr, { u"    10"_s, u"    20"_s }, { u"    30"_s, u"    40"_s }));
    EXPECT_EQ(Row(u"BESTEL"_s, { u"001"_s, u"     1"_s }, { 4, 19 }), u"30|001    30"_s);
    EXPECT_EQ(Row(u"BESTEL"_s, { u"002"_s, u"     1"_s }, { 4, 19 }), u"40|002    40"_s);
    EXPECT_EQ(Row(u"BESTEL"_s, { u"001"_s, u"     2"_s }, { 4, 19 }), u"11|001    11"_s);
}

TEST_F(PurchaseOrdersTest, RenumberedSuppliersOfTheLinesChangeOnlyTheirSupplier)
{
    const QString key = PurchaseOrderKey(u"001"_s, u"5"_s);
    // Field 16 is the supplier. Field 9 is filled as well, so that a renumbering that touched more
    // than the supplier would show.
    Add(u"BSTRGL"_s, { { 1, key }, { 2, u"   1"_s }, { 9, u"ROOS"_s }, { 16, u"    10"_s } });
    Add(u"BSTRGL"_s, { { 1, key }, { 2, u"   2"_s }, { 9, u"TULP"_s }, { 16, u"    12"_s } });
    QStringList collected;
    ASSERT_TRUE(CollectRelationsInBstrgl(nullptr, collected));
    EXPECT_EQ(collected, QStringList({ u"    10"_s, u"    12"_s }));
    ASSERT_TRUE(RenumberRelationsInBstrgl(nullptr, { u"    10"_s }, { u"    30"_s }));
    EXPECT_EQ(Row(u"BSTRGL"_s, { key, u"   1"_s }, { 9, 16 }), u"ROOS|30"_s);
    EXPECT_EQ(Row(u"BSTRGL"_s, { key, u"   2"_s }, { 9, 16 }), u"TULP|12"_s);
}

TEST(PurchaseLineRulesTest, ProposedQuantityAndOpenMark)
{
    struct Quantity {
        double stock, onOrder, minimum, unit, proposed;
    };
    // In the first case 20 - 5 - 0 = 15 are short, which is two and a half units of 6 and becomes
    // three, 18. Without a unit the shortage itself is proposed, 15. In the fourth, 20 - 5 - 3 =
    // 12 is exactly three units of 4. With no shortage, as in the second and last, one unit is
    // still proposed.
    for (const Quantity &c : { Quantity { 5, 0, 20, 6, 18 }, Quantity { 25, 0, 20, 6, 6 },
                               Quantity { 5, 0, 20, 0, 15 }, Quantity { 5, 3, 20, 4, 12 },
                               Quantity { 5, 15, 20, 4, 4 } }) {
        EXPECT_DOUBLE_EQ(ProposedOrderQuantity(c.stock, c.onOrder, c.minimum, c.unit), c.proposed)
            << c.stock << " " << c.onOrder << " " << c.minimum << " " << c.unit;
    }
    struct Mark {
        double ordered, received;
        const char *mark;
    };
    // A line is open while less has come in than was ordered, and more than ordered also closes
    // it. For a negative order the comparison turns round: -2 of -5 is still open. Nothing ordered
    // is never open.
    for (const Mark &c : { Mark { 10, 0, "J" }, Mark { 10, 4, "J" }, Mark { 10, 10, "N" }, Mark { 10, 12, "N" },
                           Mark { -5, -2, "J" }, Mark { 0, 0, "N" } }) {
        EXPECT_EQ(PurchaseLineOpenMark(c.ordered, c.received), QString::fromLatin1(c.mark))
            << c.ordered << " " << c.received;
    }
}

TEST_F(PurchaseOrdersTest, ReceiptBookedChangedAndEmptiedPutsStockBack)
{
    const TStrList order = StoreOrder({ Line("1", 10) });
    EXPECT_EQ(order.Get(h::kNumber), u"    41"_s) << "the lines' save issues the number";
    EXPECT_EQ(Figures("1"), u"0/10"_s);
    const QString key = PurchaseOrderKey(u"001"_s, u"41"_s);
    // In order: the amount 10 x 1.5, an empty kind (a text line has T there), the position on the
    // order, the open mark and the supplier from the header.
    EXPECT_EQ(Row(u"BSTRGL"_s, { key, u"   1"_s }, { 8, 11, 12, 15, 16 }), u"15.00||1|J|7"_s);

    Receive(order, "1", 4);
    // A receipt moves goods from on order to stock, so the two figures keep adding up to the 10
    // ordered.
    EXPECT_EQ(Figures("1"), u"4/6"_s);
    EXPECT_EQ(Row(u"BSTRGL"_s, { key, u"   1"_s }, { 13, 15 }), u"4|J"_s);
    Receive(order, "1", 10); // the same receipt changed
    // Only the difference of 6 may show: stock 4 + 6 and on order 6 - 6. Booking the full 10 on
    // top of the earlier 4 would give 14.
    EXPECT_EQ(Figures("1"), u"10/0"_s);
    EXPECT_EQ(Row(u"BSTRGL"_s, { key, u"   1"_s }, { 13, 15 }), u"10|N"_s);
    Receive(order, "1", 0); // and undone
    EXPECT_EQ(Figures("1"), u"0/10"_s);
    EXPECT_EQ(Row(u"RGAANT"_s, { u"B"_s + key + u"   1"_s, u"O"_s, u"     1"_s }, { 4 }), u""_s);

    // A second receipt adds to the first one's.
    Receive(order, "1", 4);
    Receive(order, "2", 3);
    EXPECT_EQ(Figures("1"), u"7/3"_s);
    TPurchaseOrderLines second(nullptr, 0, kPurchaseLinesReceipt, Receipt(order, "2"));
    ASSERT_TRUE(second.Open());
    second.Load();
    // The window splits what came in: 4 on other receipts and 3 on the one opened. The line itself
    // stores the total, 7.
    EXPECT_DOUBLE_EQ(second.Rows()[0].receivedBefore, 4);
    EXPECT_DOUBLE_EQ(second.Rows()[0].receivedNow, 3);
    EXPECT_EQ(Row(u"BSTRGL"_s, { key, u"   1"_s }, { 13 }), u"7"_s);

    // The line emptied and saved: line and receipts gone, stock as before.
    TPurchaseOrderLines lines(nullptr, 0, kPurchaseLinesEntry, order);
    lines.Load();
    // The empty description alone marks the row for removal; its product, 10 ordered and 7
    // received are still there. The save therefore has to take 7 from stock and 3 from on order.
    lines.Rows()[0].description.clear();
    QString message;
    ASSERT_TRUE(lines.Save(message));
    EXPECT_EQ(Figures("1"), u"0/0"_s);
    EXPECT_EQ(Count(u"BSTRGL"_s), 0);
    EXPECT_EQ(Count(u"RGAANT"_s), 0);
}

TEST_F(PurchaseOrdersTest, ChangedProductMovesStockAndOnOrder)
{
    const TStrList order = StoreOrder({ Line("1", 10) });
    Receive(order, "1", 4);
    TPurchaseOrderLines lines(nullptr, 0, kPurchaseLinesEntry, order);
    lines.Load();
    // 4 pieces are received and 6 still open, so both bookings have to leave product 1 and arrive
    // at product 2.
    lines.Rows()[0].product = Product("2");
    QString message;
    ASSERT_TRUE(lines.Save(message)) << message.toStdString();
    EXPECT_EQ(Figures("1"), u"0/0"_s);
    EXPECT_EQ(Figures("2"), u"4/6"_s);
    // A second save books nothing more.
    ASSERT_TRUE(lines.Save(message));
    // The same object is saved again. Its rows must by now count product 2 as booked, or this
    // would become 8/12.
    EXPECT_EQ(Figures("2"), u"4/6"_s);
}

TEST_F(PurchaseOrdersTest, RefusedStockBookingUndoesEarlierRowsAndWritesNothing)
{
    const TStrList order = StoreOrder({ Line("1", 5), Line("2", 5), Line("3", 10) });
    Receive(order, "1", 0);
    // Line 3 received 4 of product 3; 3 of them were used meanwhile.
    {
        TPurchaseOrderLines receipt(nullptr, 0, kPurchaseLinesReceipt, Receipt(order, "1"));
        ASSERT_TRUE(receipt.Open());
        receipt.Load();
        // Receive only reaches the first row, so the third is received here through a window of
        // its own. Product 3 now stands at 4/6.
        receipt.Rows()[2].receivedNow = 4;
        QString message;
        ASSERT_TRUE(receipt.Save(message));
    }
    auto prod = Open(u"PROD"_s);
    const QString key[1] = { Product("3") };
    ASSERT_TRUE(prod->FindKeyFields(key, TKeyFields { 1, 1 }));
    prod->Edit();
    prod->SetFieldText(27, Whole(1));
    prod->Post();
    // Lets go of the product table before the save below books in it.
    prod.reset();

    TPurchaseOrderLines lines(nullptr, 0, kPurchaseLinesEntry, order);
    lines.Load();
    lines.Rows()[0].ordered = 8;            // on order of 1: +3
    lines.Rows()[1].ordered = 7;            // on order of 2: +2
    // The first two rows can be booked and come before this one, so the refusal arrives when there
    // is already something to undo.
    lines.Rows()[2].product = Product("1"); // 4 of product 3 must leave: only 1 there
    QString message;
    EXPECT_FALSE(lines.Save(message));
    EXPECT_EQ(message, u"Opslaan niet gelukt, onvoldoende voorraad. Te weinig producten ontvangen op regel: 3."_s);
    // The +3 and +2 of the first two rows are gone again, and product 3 keeps the 1 in stock that
    // was set by hand.
    EXPECT_EQ(Figures("1"), u"0/5"_s);
    EXPECT_EQ(Figures("2"), u"0/5"_s);
    EXPECT_EQ(Figures("3"), u"1/6"_s);
    const QString orderKey = PurchaseOrderKey(u"001"_s, u"41"_s);
    EXPECT_EQ(Row(u"BSTRGL"_s, { orderKey, u"   1"_s }, { 6 }), u"5"_s);
    EXPECT_EQ(Row(u"BSTRGL"_s, { orderKey, u"   3"_s }, { 3 }), u"3"_s);
}

TEST_F(PurchaseOrdersTest, LinesAreNumberedAfterTheHighestAndResequenced)
{
    TStrList order = StoreOrder({ Line("1", 1), Line("2", 2), Line("3", 3) });
    TPurchaseOrderLines lines(nullptr, 0, kPurchaseLinesEntry, order);
    lines.Load();
    // Done before the insert below, which moves this row from index 1 to 2.
    lines.Rows()[1].description.clear(); // line 2 goes
    lines.Rows().insert(lines.Rows().begin(), Line("2", 4));
    QString message;
    ASSERT_TRUE(lines.Save(message));
    const QString key = PurchaseOrderKey(u"001"_s, u"41"_s);
    EXPECT_EQ(Row(u"BSTRGL"_s, { key, u"   4"_s }, { 6, 12 }), u"4|1"_s);
    EXPECT_EQ(Row(u"BSTRGL"_s, { key, u"   1"_s }, { 12 }), u"2"_s);
    EXPECT_EQ(Row(u"BSTRGL"_s, { key, u"   3"_s }, { 12 }), u"3"_s);
    EXPECT_EQ(Count(u"BSTRGL"_s), 3);
    EXPECT_EQ(LookupPurchaseLine(key, u"4"_s).trimmed(), u"Regel 2"_s);
    EXPECT_EQ(LookupPurchaseLine(key, u"2"_s), QString());
    // The order total is (4 + 1 + 3) x 1.5; the removed line no longer counts.
    EXPECT_EQ(Row(u"BESTEL"_s, { u"001"_s, u"    41"_s }, { 14 }), u"12.00"_s);

    // A text line: no product and no price.
    TPurchaseLineRow text;
    text.description = u"Levering graag voor 8 uur"_s;
    lines.Rows().push_back(text);
    ASSERT_TRUE(lines.Save(message));
    EXPECT_EQ(Row(u"BSTRGL"_s, { key, u"   5"_s }, { 11 }), u"T"_s);
}

TEST_F(PurchaseOrdersTest, DeletingAnOrderTakesBackTheOpenLinesOnly)
{
    const TStrList order = StoreOrder({ Line("1", 10), Line("2", 5) });
    {
        TPurchaseOrderLines receipt(nullptr, 0, kPurchaseLinesReceipt, Receipt(order, "1"));
        ASSERT_TRUE(receipt.Open());
        receipt.Load();
        receipt.Rows()[0].receivedNow = 4;
        receipt.Rows()[1].receivedNow = 5;
        QString message;
        ASSERT_TRUE(receipt.Save(message));
    }
    Add(u"ONTVNG"_s, { { 1, u"001"_s }, { 2, u"    41"_s }, { 3, u"     1"_s } });
    EXPECT_EQ(Figures("1"), u"4/6"_s);
    EXPECT_EQ(Figures("2"), u"5/0"_s);
    TPurchaseOrderLines lines(nullptr, 0, kPurchaseLinesDelete, order);
    QString message;
    // No Load is needed before the delete.
    ASSERT_TRUE(lines.DeleteOrder(message)) << message.toStdString();
    // For the open line both bookings are undone: the 4 received leave stock and the 6 still
    // expected leave on order.
    EXPECT_EQ(Figures("1"), u"0/0"_s);
    EXPECT_EQ(Figures("2"), u"5/0"_s) << "a complete line keeps its goods";
    EXPECT_EQ(Count(u"BSTRGL"_s), 0);
    EXPECT_EQ(Count(u"RGAANT"_s), 0);
    EXPECT_EQ(Count(u"ONTVNG"_s), 0);
}

TEST_F(PurchaseOrdersTest, NumberTooWideIsRefusedBeforeAnyBooking)
{
    const TStrList order = StoreOrder({ Line("1", 10) });
    TPurchaseOrderLines lines(nullptr, 0, kPurchaseLinesEntry, order);
    lines.Load();
    lines.Rows().push_back(Line("2", 5));
    lines.Rows()[0].ordered = 123456789; // 9 digits in a field of 8
    QString message;
    EXPECT_FALSE(lines.Save(message));
    EXPECT_EQ(message, u"Opslaan niet gelukt, een getal op regel 1 is te groot."_s);
    // Still the 10 of the first save; the row added for product 2 was not booked either, although
    // its own numbers fit.
    EXPECT_EQ(Figures("1"), u"0/10"_s);
    EXPECT_EQ(Figures("2"), u"0/0"_s);
    EXPECT_EQ(Row(u"BSTRGL"_s, { PurchaseOrderKey(u"001"_s, u"41"_s), u"   1"_s }, { 6 }), u"10"_s);
}

TEST_F(PurchaseOrdersTest, ReceiptOfAMissingOrderDoesNotOpen)
{
    TStrList receipt;
    receipt.Put(1, u"001"_s);
    receipt.Put(2, u"    99"_s);
    receipt.Put(3, u"     1"_s);
    TPurchaseOrderLines lines(nullptr, 0, kPurchaseLinesReceipt, receipt);
    // A receipt cannot start an order: Open reports the absent one instead of showing an empty
    // window.
    EXPECT_FALSE(lines.Open());
}

} // namespace
