// Generating, reducing and querying the carts of order lines.

#include "orders/cart_loading.h"
#include "orders/cart_routines.h"
#include "orders/tests/order_test_support.h"

namespace orders_test {
namespace {

class CartRoutinesTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        OrderNeighbourServices().startLetterDeleteJob
            = [this](QObject *, int mode, const QStringList &answers) {
                  m_jobs << QString::number(mode) + S(":") + answers.join(S("|"));
                  return true;
              };
    }
    void AddCart(int order, int line, int sequence, int cart, std::map<int, QString> fields = {})
    {
        fields[1] = OrderKey(S("001"), QString::number(order));
        fields[2] = N(order, 6);
        fields[3] = N(line, 3);
        fields[4] = N(sequence, 3);
        fields[5] = N(cart, 6);
        fields.emplace(11, S("001"));
        Add(S("KARBEL"), fields);
    }
    void SetCartField(int order, int sequence, int field, const QString &value)
    {
        auto carts = Open(S("KARBEL"));
        const QString key[2] = { OrderKey(S("001"), QString::number(order)), N(sequence, 3) };
        ASSERT_TRUE(carts->FindKeyFields(key, TKeyFields { 2, 1, 4 }));
        carts->EditWithRetry(2000);
        carts->SetFieldText(field, value);
        carts->Post();
    }
    void SetSetting(const QString &table, int field, const QString &value)
    {
        auto t = Open(table);
        t->SetIndexNr(0);
        t->First();
        if (t->Eof()) {
            t->Append();
        } else {
            t->Edit();
        }
        t->SetFieldText(field, value);
        t->Post();
    }
    // The line's records in cart order: "number:packages:layers", a removed
    // one followed by "x".
    QString Carts(int order, int line)
    {
        QStringList result;
        auto carts = Open(S("KARBEL"));
        carts->SetIndexNr(10);
        const QString key[2] = { OrderKey(S("001"), QString::number(order)), N(line, 3) };
        carts->FindKeyFields(key, TKeyFields { 2, 1, 3 });
        for (; !carts->Eof() && carts->GetFieldPadded(1) == key[0]
             && carts->GetFieldPadded(3) == key[1];
             carts->Next()) {
            result << carts->GetFieldText(5).trimmed() + S(":") + carts->GetFieldText(7).trimmed()
                    + S(":") + carts->GetFieldText(8).trimmed()
                    + (carts->GetFieldPadded(19) == S("J") ? S("x") : QString());
        }
        return result.join(S(" "));
    }
    static TCartLoadingLine Line(double carts, double firstCart)
    {
        TCartLoadingLine line;
        line.company = S("001");
        line.orderNumber = S("1");
        line.lineNumber = S("1");
        line.position = N(1, 3);
        line.kind = S("P");
        line.packages = 100;
        line.packagesPerCart = 40; // 5 a layer, 8 layers
        line.layersPerCartStart = 7;
        line.layers = 20;
        line.carts = carts;
        line.firstCart = firstCart;
        return line;
    }

    QStringList m_jobs;
};

TEST_F(CartRoutinesTest, GenerateFollowsTheLinesCartsAndFirstNumber)
{
    struct Step {
        const char *name;
        double carts;
        double firstCart;
        const char *sendStatusOfCart6; // set before the step, "" leaves it
        const char *expected;
        const char *job;
    } steps[] = {
        { "new line", 3, 4, "", "4:40:7 5:40:7 6:20:6", "" },
        { "one cart more", 4, 4, "", "4:40:7 5:40:7 6:20:6 7::", "" },
        { "back to three, unsent cart 7 goes", 3, 4, "", "4:40:7 5:40:7 6:20:6", "" },
        { "two carts, printed cart 6 stays removed", 2, 4, "A", "4:40:10 5:40:10 6:20:6x", "" },
        { "first cart 10", 2, 10, "", "10:40:10 11:40:10 12:20:6x", "" },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        if (*step.sendStatusOfCart6) {
            SetCartField(1, 3, 13, S(step.sendStatusOfCart6));
        }
        ASSERT_TRUE(GenerateCartLoading(nullptr, nullptr, Line(step.carts, step.firstCart)));
        EXPECT_EQ(Carts(1, 1), S(step.expected));
    }
    EXPECT_TRUE(m_jobs.isEmpty());
}

TEST_F(CartRoutinesTest, RemovingASentCartAsksForItsDeleteMessage)
{
    ASSERT_TRUE(GenerateCartLoading(nullptr, nullptr, Line(3, 4)));
    SetCartField(1, 3, 9, S("   777"));
    SetCartField(1, 3, 10, S(" 2"));
    SetCartField(1, 3, 13, S("V"));
    ASSERT_TRUE(GenerateCartLoading(nullptr, nullptr, Line(2, 4)));
    EXPECT_EQ(Carts(1, 1), S("4:40:10 5:40:10 6:20:6x"));
    EXPECT_EQ(m_jobs, QStringList({ S("4:   777|001     1| 2") }));
    // A later save does not ask again for the cart already removed.
    ASSERT_TRUE(GenerateCartLoading(nullptr, nullptr, Line(2, 4)));
    EXPECT_EQ(m_jobs.size(), 1);
}

TEST_F(CartRoutinesTest, GenerateRefusesAnUnknownLineKind)
{
    TCartLoadingLine line = Line(3, 4);
    line.kind = S("T");
    EXPECT_FALSE(GenerateCartLoading(nullptr, nullptr, line));
    EXPECT_EQ(Count(S("KARBEL")), 0);
}

TEST_F(CartRoutinesTest, ReduceTakesPackagesThenLayersInSequenceOrder)
{
    struct Case {
        double packages, layers;
        const char *expected;
        double packagesLeft, layersLeft;
    } cases[] = {
        { 50, 0, "4:0:7 5:30:7 6:20:6", 0, 0 },
        { 120, 8, "4:0:0 5:0:6 6:0:6", 20, 0 },
        { 0, 30, "4:40:0 5:40:0 6:20:0", 0, 10 },
    };
    int order = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(order);
        TCartLoadingLine line = Line(3, 4);
        line.orderNumber = QString::number(order);
        ASSERT_TRUE(GenerateCartLoading(nullptr, nullptr, line));
        double packages = c.packages;
        double layers = c.layers;
        ASSERT_TRUE(ReduceCartLoading(
            nullptr, nullptr, OrderKey(S("001"), line.orderNumber), layers, packages, S("1")));
        EXPECT_EQ(Carts(order, 1), S(c.expected));
        EXPECT_DOUBLE_EQ(packages, c.packagesLeft);
        EXPECT_DOUBLE_EQ(layers, c.layersLeft);
        ++order;
    }
}

TEST_F(CartRoutinesTest, CartNumbersMustRunOnWithoutGaps)
{
    struct Case {
        const char *name;
        std::vector<std::pair<int, int>> lineCarts; // (line, cart)
        std::vector<int> removed; // sequence numbers
        const char *switch53;
        bool expected;
    } cases[] = {
        { "1, 2, 3", { { 1, 1 }, { 1, 2 }, { 2, 3 } }, {}, "", true },
        { "1, 2, 4", { { 1, 1 }, { 1, 2 }, { 2, 4 } }, {}, "", false },
        { "no carts", {}, {}, "", false },
        { "removed cart leaves a gap", { { 1, 1 }, { 1, 2 }, { 2, 3 } }, { 2 }, "", false },
        { "shared cart, line wholly on it", { { 1, 1 }, { 2, 2 }, { 3, 2 } }, {}, "J", true },
        { "shared cart, line also elsewhere", { { 1, 1 }, { 1, 2 }, { 2, 2 } }, {}, "J", false },
        { "same without the switch", { { 1, 1 }, { 1, 2 }, { 2, 2 } }, {}, "N", true },
    };
    int order = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetSetting(S("PAKKET"), 53, S(c.switch53));
        int sequence = 1;
        for (const auto &[line, cart] : c.lineCarts) {
            AddCart(order, line, sequence++, cart);
        }
        for (int removed : c.removed) {
            SetCartField(order, removed, 19, S("J"));
        }
        EXPECT_EQ(
            CheckCartNumbersConsecutive(nullptr, S("001"), QString::number(order)), c.expected);
        ++order;
    }
}

TEST_F(CartRoutinesTest, CountsPrintedCartsAndCartsToPrint)
{
    AddOrder(1);
    AddLine(1, 1, { { 35, S("J") }, { 66, S("    1") } });
    AddLine(1, 2, { { 35, S("N") }, { 66, S("    2") } });
    AddCart(1, 1, 1, 1, { { 12, S("A") } });
    AddCart(1, 1, 2, 2);
    AddCart(1, 2, 3, 3, { { 12, S("A") } }); // printed, at another location
    AddCart(1, 1, 4, 4);
    AddCart(1, 9, 5, 5, { { 12, S("A") } }); // its line is gone
    struct Case {
        bool boxSales, notGrouped, allLocations;
        int toPrint, printed;
    } cases[] = {
        { false, false, false, 4, 1 },
        { false, false, true, 3, 2 },
        { true, false, false, 2, 1 }, // cart 3 has a large-lot "N" line
        { true, true, false, 4, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.boxSales << c.notGrouped << c.allLocations);
        TCartPrintCount count;
        ASSERT_TRUE(CountCartsToPrint(nullptr, nullptr, nullptr, count, c.boxSales, c.notGrouped,
            c.allLocations, OrderKey(S("001"), S("1"))));
        EXPECT_EQ(count.toPrint, c.toPrint);
        EXPECT_EQ(count.printed, c.printed);
    }
}

TEST_F(CartRoutinesTest, LetterStampsSendStatusAndLineQuestions)
{
    const QString key = OrderKey(S("001"), S("1"));
    AddCart(1, 1, 1, 4, { { 7, S("     40") }, { 13, S("V") }, { 16, S("  1") } });
    AddCart(1, 1, 2, 5, { { 7, S("     20") } });
    AddCart(1, 2, 3, 6, { { 19, S("J") } });
    ASSERT_TRUE(StampCartLetter(nullptr, key, S("2"), S("   500"), S("A"), S(" 3"), S("   501")));
    EXPECT_EQ(Row(S("KARBEL"), { key, N(2, 3) }, { 9, 10, 12, 14 }), S("501|3|A|500"));
    ASSERT_TRUE(SetCartSendStatus(nullptr, S("001"), S("1"), S("Z")));
    EXPECT_EQ(Row(S("KARBEL"), { key, N(1, 3) }, { 13 }), S("Z"));
    EXPECT_EQ(Row(S("KARBEL"), { key, N(2, 3) }, { 13 }), S(""));
    ASSERT_TRUE(SetCartSendStatus(nullptr, S("001"), S("1"), S("V")));
    EXPECT_EQ(Row(S("KARBEL"), { key, N(3, 3) }, { 13 }), S("V"));

    QStringList numbers;
    EXPECT_TRUE(ListCartNumbers(nullptr, nullptr, key, numbers, S("1")));
    EXPECT_EQ(numbers, QStringList({ S("[4]-(40)"), S("[5]-(20)") }));
    EXPECT_TRUE(ListCartNumbers(nullptr, nullptr, key, numbers, S("2")));
    EXPECT_TRUE(numbers.isEmpty()); // its one cart is removed
    EXPECT_FALSE(ListCartNumbers(nullptr, nullptr, key, numbers, S("3")));
    EXPECT_EQ(GetCartOrderLineNumber(nullptr, key, S("3")), N(2, 3));
    EXPECT_EQ(GetCartOrderLineNumber(nullptr, key, S("9")), QString());
    EXPECT_FALSE(AllCartsOfLineScanned(nullptr, nullptr, key, S("1")));
    EXPECT_TRUE(AllCartsOfLineScanned(nullptr, nullptr, key, S("2")));
}

TEST_F(CartRoutinesTest, ResetClearsTheLetterGroupOfTheLineWithinTheOrder)
{
    const QString key = OrderKey(S("001"), S("1"));
    const std::map<int, QString> letter { { 9, S("   501") }, { 10, S(" 1") }, { 12, S("A") },
        { 13, S("V") }, { 14, S("   500") }, { 22, S("   700") } };
    AddCart(1, 1, 1, 1, letter);
    AddCart(1, 2, 2, 2, letter); // same letter group, another line
    AddCart(1, 3, 3, 3, letter); // another group
    SetCartField(1, 3, 14, S("   600"));
    AddCart(1, 4, 4, 4, letter);
    SetCartField(1, 4, 14, S("   600"));
    AddCart(2, 1, 1, 1, letter); // another order in group 500
    const std::vector<TCartLetterReset> listed { { S("3"), 1 }, { S("4"), 2 } };
    ASSERT_TRUE(ResetCartLetterData(nullptr, nullptr, key, &listed, true, S("1")));
    const auto fields = { 9, 10, 12, 13, 14, 22 };
    EXPECT_EQ(Row(S("KARBEL"), { key, N(1, 3) }, fields), S("|||||"));
    EXPECT_EQ(Row(S("KARBEL"), { key, N(2, 3) }, fields), S("|||||"));
    EXPECT_EQ(Row(S("KARBEL"), { key, N(3, 3) }, fields), S("|||||"));
    EXPECT_EQ(Row(S("KARBEL"), { key, N(4, 3) }, fields), S("501|1|A||600|700"));
    EXPECT_EQ(
        Row(S("KARBEL"), { OrderKey(S("001"), S("2")), N(1, 3) }, fields), S("501|1|A|V|500|700"));
}

TEST_F(CartRoutinesTest, LetterQuestionsOfLinesAndOrders)
{
    const QString key = OrderKey(S("001"), S("1"));
    AddCart(1, 1, 1, 7,
        { { 8, S("  5") }, { 9, S("   501") }, { 10, S(" 1") }, { 12, S("A") }, { 13, S("V") },
            { 14, S("   500") } });
    AddCart(1, 1, 2, 5,
        { { 8, S("  2") }, { 9, S("   501") }, { 10, S(" 2") }, { 12, S("A") },
            { 14, S("   500") } });
    AddCart(1, 1, 3, 6,
        { { 8, S("  4") }, { 9, S("   502") }, { 10, S(" 1") }, { 13, S("Z") }, { 16, S("  1") },
            { 7, S("      9") } });
    AddCart(1, 1, 4, 8, { { 8, S("  9") }, { 9, S("   501") }, { 10, S(" 1") }, { 19, S("J") } });
    QStringList versions, numbers;
    ASSERT_TRUE(ListLettersOfOrderLine(nullptr, key, versions, numbers, S("1")));
    EXPECT_EQ(numbers, QStringList({ S("   501"), S("   501"), S("   502") }));
    EXPECT_EQ(versions, QStringList({ S(" 1"), S(" 2"), S(" 1") }));
    QStringList carts;
    ASSERT_TRUE(ListCartsOfLetter(nullptr, key, S("1"), carts, S(""), S("501")));
    EXPECT_EQ(carts, QStringList({ S("001   501 1"), S("001   501 2") }));
    ASSERT_TRUE(ListCartsOfLetter(nullptr, key, S("1"), carts, S("2"), S("501")));
    EXPECT_EQ(carts, QStringList({ S("001   501 2") }));
    QStringList changed;
    ASSERT_TRUE(CollectChangedCartLetterNumbers(nullptr, nullptr, key, changed));
    EXPECT_EQ(changed, QStringList({ S("   500") + key }));
    EXPECT_EQ(GetLineMainLetterNumber(nullptr, key, S("1")), S("   501")); // cart 5 first
    QString version, number;
    ASSERT_TRUE(GetLineLetterFromCarts(nullptr, nullptr, key, version, number, S("1")));
    EXPECT_EQ(number + version, S("   501 2"));
    EXPECT_FALSE(GetLineLetterFromCarts(nullptr, nullptr, key, version, number, S("9")));
    EXPECT_EQ(CompanyOfLetterNumber(nullptr, S("502")), S("001"));
    EXPECT_EQ(CompanyOfLetterNumber(nullptr, S("503")), QString());
    QStringList group;
    ASSERT_TRUE(ListLettersBelongingTo(nullptr, nullptr, S("500"), group, key));
    EXPECT_EQ(group, QStringList({ S("   501") }));
    double sum = 0;
    ASSERT_TRUE(SumLayersAbove(nullptr, nullptr, key, sum, 3, S("1")));
    EXPECT_DOUBLE_EQ(sum, 3); // 5 and 4 above 3; the removed cart's 9 does not count
    ASSERT_TRUE(SumLayersAboveForLetterGroup(nullptr, nullptr, S("500"), sum, 1, key));
    EXPECT_DOUBLE_EQ(sum, 5);
    TCartSelectionSums sums;
    ASSERT_TRUE(SumCartsOfSelection(nullptr, key, { S("6"), S("7") }, sums));
    EXPECT_EQ(sums.count, 2);
    EXPECT_DOUBLE_EQ(sums.packages, 9); // cart 7 is printed and never scanned
    EXPECT_DOUBLE_EQ(sums.layers, 4);
}

TEST_F(CartRoutinesTest, LetterFindsItsLineWithinSixtyDaysOfTheAuctionDate)
{
    AddOrder(1, { { 13, S("FH    N") }, { 19, S("01-03-26") } });
    AddLine(1, 1, { { 26, S("P") } });
    AddCart(1, 1, 1, 1, { { 9, S("   501") }, { 10, S(" 1") } });
    struct Case {
        const char *date;
        const char *centre;
        bool found;
    } cases[] = { { "30-04-26", "", true }, { "01-01-26", "FH    N", true },
        { "01-05-26", "", false }, { "01-03-26", "VBA   A", false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date);
        QStringList line, order;
        EXPECT_EQ(FindOrderLinesOfLetter(nullptr, nullptr, nullptr, line, order, S(" 1"), S("501"),
                      S(c.centre), S(c.date), nullptr),
            c.found);
        EXPECT_EQ(line.value(26).trimmed(), c.found ? S("P") : QString());
        EXPECT_EQ(order.value(13).trimmed(), c.found ? S("FH    N") : QString());
    }
}

} // namespace
} // namespace orders_test
