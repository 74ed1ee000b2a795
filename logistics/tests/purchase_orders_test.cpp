// Purchase orders: the number from the company counter "BST" (proposed
// without being taken, taken at the first write, never twice), the default
// delivery date, the computed header fields, the lines with their stock and
// on-order bookings and the undo of those bookings.

#include "logistics/purchase_order_lines.h"
#include "logistics/purchase_orders.h"
#include "orders/tests/order_test_support.h"

#include "core/general/text_functions.h"

using namespace orders_test;

namespace {

namespace h = purchase_order_fields;

class PurchaseOrdersTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        Open(S("BEDRF")); // the fixture's company 001
        auto bedrf = Open(S("BEDRF"));
        bedrf->SetIndexNr(0);
        bedrf->First();
        bedrf->Edit();
        bedrf->SetFieldText(33, S("41"));
        bedrf->Post();
        Add(S("INSTEL"), { { 1, S("0") }, { 22, S("N") } });
        AddProduct("1", 0);
        AddProduct("2", 0);
        AddProduct("3", 0);
    }
    void AddProduct(const char *number, double stock)
    {
        Add(S("PROD"), { { 1, Product(number) }, { 3, S("Product ") + S(number) }, { 27, Whole(stock) },
                         { 38, S("J") } });
    }
    static QString Product(const char *number) { return S(number).rightJustified(7, QLatin1Char(' ')); }
    static QString Whole(double value) { return QString::number(value, 'f', 0).rightJustified(8); }
    // Stock (field 27) and on order (field 28) of a product.
    QString Figures(const char *number)
    {
        const QString row = Row(S("PROD"), { Product(number) }, { 27, 28 });
        const QStringList parts = row.split(QLatin1Char('|'));
        return QString::number(TextToFloat(parts.value(0))) + S("/") + QString::number(TextToFloat(parts.value(1)));
    }
    TStrList NewHeader(const QString &number)
    {
        TStrList header;
        header.Put(h::kCompany, S("001"));
        header.Put(h::kNumber, number);
        header.Put(h::kSupplier, S("     7"));
        header.Put(h::kSupplierCode, S("KWEEK"));
        PrepareNewPurchaseOrder(header, WorkingDate, S("JAN"));
        return header;
    }
    static TPurchaseLineRow Line(const char *product, double ordered, double price = 1.5)
    {
        TPurchaseLineRow row;
        row.product = Product(product);
        row.description = S("Regel ") + S(product);
        row.ordered = ordered;
        row.price = price;
        return row;
    }
    // A stored order with the given lines.
    TStrList StoreOrder(std::vector<TPurchaseLineRow> rows)
    {
        TPurchaseOrderLines lines(nullptr, 0, kPurchaseLinesEntry, NewHeader(QString()));
        lines.Rows() = std::move(rows);
        QString message;
        EXPECT_TRUE(lines.Save(message)) << message.toStdString();
        return lines.Header();
    }
    TStrList Receipt(const TStrList &order, const char *receipt)
    {
        TStrList header;
        header.Put(1, order.Get(h::kCompany));
        header.Put(2, order.Get(h::kNumber));
        header.Put(3, S(receipt));
        return header;
    }
    // Opens the receipt window of the order, sets the received-now quantity
    // of the first line and saves.
    void Receive(const TStrList &order, const char *receipt, double quantity)
    {
        TPurchaseOrderLines lines(nullptr, 0, kPurchaseLinesReceipt, Receipt(order, receipt));
        ASSERT_TRUE(lines.Open());
        lines.Load();
        ASSERT_FALSE(lines.Rows().empty());
        lines.Rows()[0].receivedNow = quantity;
        QString message;
        ASSERT_TRUE(lines.Save(message)) << message.toStdString();
    }
};

TEST_F(PurchaseOrdersTest, CounterIsPeekedAndTakenNeverTwice)
{
    const QString proposed = ProposePurchaseOrderNumber(nullptr, S("001"));
    EXPECT_EQ(proposed, S("    41"));
    EXPECT_EQ(ProposePurchaseOrderNumber(nullptr, S("001")), proposed) << "a proposal takes nothing";

    // Two workstations were offered the same number: the second write gets
    // the next one.
    TStrList first = NewHeader(proposed);
    TStrList second = NewHeader(proposed);
    ASSERT_TRUE(WritePurchaseOrderHeader(nullptr, nullptr, first, S("K")));
    ASSERT_TRUE(WritePurchaseOrderHeader(nullptr, nullptr, second, S("K")));
    EXPECT_EQ(first.Get(h::kNumber), S("    41"));
    EXPECT_EQ(second.Get(h::kNumber), S("    42"));
    EXPECT_EQ(first.Get(h::kNew), S("N"));
    EXPECT_EQ(Count(S("BESTEL")), 2);

    // Written again: the order keeps its number and its record.
    first.Put(6, S("referentie"));
    ASSERT_TRUE(WritePurchaseOrderHeader(nullptr, nullptr, first, S("R")));
    EXPECT_EQ(Count(S("BESTEL")), 2);
    EXPECT_EQ(ProposePurchaseOrderNumber(nullptr, S("001")), S("    43"));

    // A typed number above the counter is kept and moves the counter; one
    // below it gets the counter's number.
    TStrList high = NewHeader(S("60"));
    ASSERT_TRUE(WritePurchaseOrderHeader(nullptr, nullptr, high, S("K")));
    EXPECT_EQ(high.Get(h::kNumber), S("    60"));
    TStrList low = NewHeader(S("5"));
    ASSERT_TRUE(WritePurchaseOrderHeader(nullptr, nullptr, low, S("K")));
    EXPECT_EQ(low.Get(h::kNumber), S("    61"));
}

TEST_F(PurchaseOrdersTest, HeaderGetsItsComputedFields)
{
    TStrList header = NewHeader(QString());
    header.Put(h::kOrderDate, QString());
    header.Put(h::kDeliveryDate, S("17-03-2026"));
    ASSERT_TRUE(WritePurchaseOrderHeader(nullptr, nullptr, header, S("K")));
    EXPECT_EQ(header.Get(h::kOrderDate), DateToText(10, WorkingDate));
    EXPECT_EQ(header.Get(h::kDeliverySortDate), S("20260317"));
    EXPECT_EQ(header.Get(h::kYear), DateToYmd(WorkingDate).left(4));
    EXPECT_EQ(header.Get(h::kNoteMarker), S("*"));

    header.Put(h::kDeliveryDate, QString());
    ASSERT_TRUE(WritePurchaseOrderHeader(nullptr, nullptr, header, S("K")));
    EXPECT_EQ(header.Get(h::kDeliverySortDate), S("        "));
    TStrList read;
    ASSERT_TRUE(ReadPurchaseOrderHeader(nullptr, S("001"), S("41"), read));
    EXPECT_EQ(read.Get(h::kSupplier), S("     7"));
    EXPECT_FALSE(ReadPurchaseOrderHeader(nullptr, S("001"), S("40"), read)) << "no nearest order";
}

TEST_F(PurchaseOrdersTest, DeliveryDateFollowsTheWorkingDay)
{
    struct Case {
        QDate working;
        QDate delivery;
    };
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
    Add(S("BESTEL"), { { 1, S("001") }, { 2, S("     1") }, { 4, S("    10") }, { 19, S("001    10") } });
    Add(S("BESTEL"), { { 1, S("002") }, { 2, S("     1") }, { 4, S("    20") }, { 19, S("002    20") } });
    Add(S("BESTEL"), { { 1, S("001") }, { 2, S("     2") }, { 4, S("    11") }, { 19, S("001    11") } });
    QStringList collected { S("    11") };
    ASSERT_TRUE(CollectRelationsInBestel(nullptr, collected));
    EXPECT_EQ(collected, QStringList({ S("    11"), S("    10"), S("    20") }));
    ASSERT_TRUE(RenumberRelationsInBestel(nullptr, { S("    10"), S("    20") }, { S("    30"), S("    40") }));
    EXPECT_EQ(Row(S("BESTEL"), { S("001"), S("     1") }, { 4, 19 }), S("30|001    30"));
    EXPECT_EQ(Row(S("BESTEL"), { S("002"), S("     1") }, { 4, 19 }), S("40|002    40"));
    EXPECT_EQ(Row(S("BESTEL"), { S("001"), S("     2") }, { 4, 19 }), S("11|001    11"));
}

TEST_F(PurchaseOrdersTest, RenumberedSuppliersOfTheLinesChangeOnlyTheirSupplier)
{
    const QString key = PurchaseOrderKey(S("001"), S("5"));
    Add(S("BSTRGL"), { { 1, key }, { 2, S("   1") }, { 9, S("ROOS") }, { 16, S("    10") } });
    Add(S("BSTRGL"), { { 1, key }, { 2, S("   2") }, { 9, S("TULP") }, { 16, S("    12") } });
    QStringList collected;
    ASSERT_TRUE(CollectRelationsInBstrgl(nullptr, collected));
    EXPECT_EQ(collected, QStringList({ S("    10"), S("    12") }));
    ASSERT_TRUE(RenumberRelationsInBstrgl(nullptr, { S("    10") }, { S("    30") }));
    EXPECT_EQ(Row(S("BSTRGL"), { key, S("   1") }, { 9, 16 }), S("ROOS|30"));
    EXPECT_EQ(Row(S("BSTRGL"), { key, S("   2") }, { 9, 16 }), S("TULP|12"));
}

TEST(PurchaseLineRulesTest, ProposedQuantityAndOpenMark)
{
    struct Quantity {
        double stock, onOrder, minimum, unit, proposed;
    };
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
    for (const Mark &c : { Mark { 10, 0, "J" }, Mark { 10, 4, "J" }, Mark { 10, 10, "N" }, Mark { 10, 12, "N" },
                           Mark { -5, -2, "J" }, Mark { 0, 0, "N" } }) {
        EXPECT_EQ(PurchaseLineOpenMark(c.ordered, c.received), QString::fromLatin1(c.mark))
            << c.ordered << " " << c.received;
    }
}

TEST_F(PurchaseOrdersTest, ReceiptBookedChangedAndEmptiedPutsStockBack)
{
    const TStrList order = StoreOrder({ Line("1", 10) });
    EXPECT_EQ(order.Get(h::kNumber), S("    41")) << "the lines' save issues the number";
    EXPECT_EQ(Figures("1"), S("0/10"));
    const QString key = PurchaseOrderKey(S("001"), S("41"));
    EXPECT_EQ(Row(S("BSTRGL"), { key, S("   1") }, { 8, 11, 12, 15, 16 }), S("15.00||1|J|7"));

    Receive(order, "1", 4);
    EXPECT_EQ(Figures("1"), S("4/6"));
    EXPECT_EQ(Row(S("BSTRGL"), { key, S("   1") }, { 13, 15 }), S("4|J"));
    Receive(order, "1", 10); // the same receipt changed
    EXPECT_EQ(Figures("1"), S("10/0"));
    EXPECT_EQ(Row(S("BSTRGL"), { key, S("   1") }, { 13, 15 }), S("10|N"));
    Receive(order, "1", 0); // and undone
    EXPECT_EQ(Figures("1"), S("0/10"));
    EXPECT_EQ(Row(S("RGAANT"), { S("B") + key + S("   1"), S("O"), S("     1") }, { 4 }), S(""));

    // A second receipt adds to the first one's.
    Receive(order, "1", 4);
    Receive(order, "2", 3);
    EXPECT_EQ(Figures("1"), S("7/3"));
    TPurchaseOrderLines second(nullptr, 0, kPurchaseLinesReceipt, Receipt(order, "2"));
    ASSERT_TRUE(second.Open());
    second.Load();
    EXPECT_DOUBLE_EQ(second.Rows()[0].receivedBefore, 4);
    EXPECT_DOUBLE_EQ(second.Rows()[0].receivedNow, 3);
    EXPECT_EQ(Row(S("BSTRGL"), { key, S("   1") }, { 13 }), S("7"));

    // The line emptied and saved: line and receipts gone, stock as before.
    TPurchaseOrderLines lines(nullptr, 0, kPurchaseLinesEntry, order);
    lines.Load();
    lines.Rows()[0].description.clear();
    QString message;
    ASSERT_TRUE(lines.Save(message));
    EXPECT_EQ(Figures("1"), S("0/0"));
    EXPECT_EQ(Count(S("BSTRGL")), 0);
    EXPECT_EQ(Count(S("RGAANT")), 0);
}

TEST_F(PurchaseOrdersTest, ChangedProductMovesStockAndOnOrder)
{
    const TStrList order = StoreOrder({ Line("1", 10) });
    Receive(order, "1", 4);
    TPurchaseOrderLines lines(nullptr, 0, kPurchaseLinesEntry, order);
    lines.Load();
    lines.Rows()[0].product = Product("2");
    QString message;
    ASSERT_TRUE(lines.Save(message)) << message.toStdString();
    EXPECT_EQ(Figures("1"), S("0/0"));
    EXPECT_EQ(Figures("2"), S("4/6"));
    // A second save books nothing more.
    ASSERT_TRUE(lines.Save(message));
    EXPECT_EQ(Figures("2"), S("4/6"));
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
        receipt.Rows()[2].receivedNow = 4;
        QString message;
        ASSERT_TRUE(receipt.Save(message));
    }
    auto prod = Open(S("PROD"));
    const QString key[1] = { Product("3") };
    ASSERT_TRUE(prod->FindKeyFields(key, TKeyFields { 1, 1 }));
    prod->Edit();
    prod->SetFieldText(27, Whole(1));
    prod->Post();
    prod.reset();

    TPurchaseOrderLines lines(nullptr, 0, kPurchaseLinesEntry, order);
    lines.Load();
    lines.Rows()[0].ordered = 8;            // on order of 1: +3
    lines.Rows()[1].ordered = 7;            // on order of 2: +2
    lines.Rows()[2].product = Product("1"); // 4 of product 3 must leave: only 1 there
    QString message;
    EXPECT_FALSE(lines.Save(message));
    EXPECT_EQ(message, S("Opslaan niet gelukt, onvoldoende voorraad. Te weinig producten ontvangen op regel: 3."));
    EXPECT_EQ(Figures("1"), S("0/5"));
    EXPECT_EQ(Figures("2"), S("0/5"));
    EXPECT_EQ(Figures("3"), S("1/6"));
    const QString orderKey = PurchaseOrderKey(S("001"), S("41"));
    EXPECT_EQ(Row(S("BSTRGL"), { orderKey, S("   1") }, { 6 }), S("5"));
    EXPECT_EQ(Row(S("BSTRGL"), { orderKey, S("   3") }, { 3 }), S("3"));
}

TEST_F(PurchaseOrdersTest, LinesAreNumberedAfterTheHighestAndResequenced)
{
    TStrList order = StoreOrder({ Line("1", 1), Line("2", 2), Line("3", 3) });
    TPurchaseOrderLines lines(nullptr, 0, kPurchaseLinesEntry, order);
    lines.Load();
    lines.Rows()[1].description.clear(); // line 2 goes
    lines.Rows().insert(lines.Rows().begin(), Line("2", 4));
    QString message;
    ASSERT_TRUE(lines.Save(message));
    const QString key = PurchaseOrderKey(S("001"), S("41"));
    EXPECT_EQ(Row(S("BSTRGL"), { key, S("   4") }, { 6, 12 }), S("4|1"));
    EXPECT_EQ(Row(S("BSTRGL"), { key, S("   1") }, { 12 }), S("2"));
    EXPECT_EQ(Row(S("BSTRGL"), { key, S("   3") }, { 12 }), S("3"));
    EXPECT_EQ(Count(S("BSTRGL")), 3);
    EXPECT_EQ(LookupPurchaseLine(key, S("4")).trimmed(), S("Regel 2"));
    EXPECT_EQ(LookupPurchaseLine(key, S("2")), QString());
    EXPECT_EQ(Row(S("BESTEL"), { S("001"), S("    41") }, { 14 }), S("12.00"));

    // A text line: no product and no price.
    TPurchaseLineRow text;
    text.description = S("Levering graag voor 8 uur");
    lines.Rows().push_back(text);
    ASSERT_TRUE(lines.Save(message));
    EXPECT_EQ(Row(S("BSTRGL"), { key, S("   5") }, { 11 }), S("T"));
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
    Add(S("ONTVNG"), { { 1, S("001") }, { 2, S("    41") }, { 3, S("     1") } });
    EXPECT_EQ(Figures("1"), S("4/6"));
    EXPECT_EQ(Figures("2"), S("5/0"));
    TPurchaseOrderLines lines(nullptr, 0, kPurchaseLinesDelete, order);
    QString message;
    ASSERT_TRUE(lines.DeleteOrder(message)) << message.toStdString();
    EXPECT_EQ(Figures("1"), S("0/0"));
    EXPECT_EQ(Figures("2"), S("5/0")) << "a complete line keeps its goods";
    EXPECT_EQ(Count(S("BSTRGL")), 0);
    EXPECT_EQ(Count(S("RGAANT")), 0);
    EXPECT_EQ(Count(S("ONTVNG")), 0);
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
    EXPECT_EQ(message, S("Opslaan niet gelukt, een getal op regel 1 is te groot."));
    EXPECT_EQ(Figures("1"), S("0/10"));
    EXPECT_EQ(Figures("2"), S("0/0"));
    EXPECT_EQ(Row(S("BSTRGL"), { PurchaseOrderKey(S("001"), S("41")), S("   1") }, { 6 }), S("10"));
}

TEST_F(PurchaseOrdersTest, ReceiptOfAMissingOrderDoesNotOpen)
{
    TStrList receipt;
    receipt.Put(1, S("001"));
    receipt.Put(2, S("    99"));
    receipt.Put(3, S("     1"));
    TPurchaseOrderLines lines(nullptr, 0, kPurchaseLinesReceipt, receipt);
    EXPECT_FALSE(lines.Open());
}

} // namespace
