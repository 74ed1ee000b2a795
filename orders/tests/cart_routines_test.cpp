// Generating, reducing and querying the carts of order lines.

#include "orders/cart_loading.h"
#include "orders/cart_routines.h"
#include "orders/tests/order_test_support.h"

using namespace Qt::StringLiterals;

namespace orders_test {
namespace {

// Fixture for the cart tests. It replaces the service that starts letter delete jobs with a
// recorder, so a test can read in m_jobs which jobs the cart code asked for. The helpers write
// KARBEL records directly by field number, and Carts reads the result back as one text to compare.
class CartRoutinesTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        // Must come after the base SetUp. Returning true tells the caller that the job was
        // started; the recorded text is the mode, a colon and the answers joined by "|".
        OrderNeighbourServices().startLetterDeleteJob
            = [this](QObject *, int mode, const QStringList &answers) {
                  m_jobs << QString::number(mode) + u":"_s + answers.join(u"|"_s);
                  return true;
              };
    }
    void AddCart(int order, int line, int sequence, int cart, std::map<int, QString> fields = {})
    {
        // Fields 1 to 5 come from the arguments and overwrite whatever the map holds for them.
        // Field 11 is only a default, because emplace leaves a value given by the test alone.
        fields[1] = OrderKey(u"001"_s, QString::number(order));
        fields[2] = N(order, 6);
        fields[3] = N(line, 3);
        fields[4] = N(sequence, 3);
        fields[5] = N(cart, 6);
        fields.emplace(11, u"001"_s);
        Add(u"KARBEL"_s, fields);
    }
    void SetCartField(int order, int sequence, int field, const QString &value)
    {
        auto carts = Open(u"KARBEL"_s);
        // The record is found by order key and sequence number (fields 1 and 4), not by cart
        // number, so sequence numbers must be unique within an order across its lines.
        const QString key[2] = { OrderKey(u"001"_s, QString::number(order)), N(sequence, 3) };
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
        // An empty settings table gets its first record here; otherwise the first record is
        // changed, so a later call for the same field replaces the earlier value.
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
        auto carts = Open(u"KARBEL"_s);
        carts->SetIndexNr(10);
        const QString key[2] = { OrderKey(u"001"_s, QString::number(order)), N(line, 3) };
        carts->FindKeyFields(key, TKeyFields { 2, 1, 3 });
        for (; !carts->Eof() && carts->GetFieldPadded(1) == key[0]
             && carts->GetFieldPadded(3) == key[1];
             carts->Next()) {
            // Blank fields stay visible as empty parts: a cart 7 without packages and layers reads
            // "7::".
            result << carts->GetFieldText(5).trimmed() + u":"_s + carts->GetFieldText(7).trimmed()
                    + u":"_s + carts->GetFieldText(8).trimmed()
                    + (carts->GetFieldPadded(19) == u"J"_s ? u"x"_s : QString());
        }
        return result.join(u" "_s);
    }
    // The load that the expected texts are based on: 100 packages at 40 a cart give 40, 40 and 20,
    // and 20 layers at 7 a cart give 7, 7 and 6.
    static TCartLoadingLine Line(double carts, double firstCart)
    {
        TCartLoadingLine line;
        line.company = u"001"_s;
        line.orderNumber = u"1"_s;
        line.lineNumber = u"1"_s;
        line.position = N(1, 3);
        line.kind = u"P"_s;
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
    // The steps build on each other: each one saves the same line again over the records the step
    // before left behind, so their order matters. With two carts the 20 layers are spread as 10
    // and 10, while the packages stay at 40 a cart. In the last step the removed record is
    // renumbered along with the others, from 6 to 12.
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
            // Sequence 3 is cart 6, as the carts were numbered 4, 5, 6. Its status must be set
            // before the call that drops it, since that decides whether the record stays as
            // removed or disappears like cart 7.
            SetCartField(1, 3, 13, QString::fromUtf8(step.sendStatusOfCart6));
        }
        ASSERT_TRUE(GenerateCartLoading(nullptr, nullptr, Line(step.carts, step.firstCart)));
        EXPECT_EQ(Carts(1, 1), QString::fromUtf8(step.expected));
    }
    // Cart 6 was removed with a status but without a letter number in field 9, and no delete job
    // was started for it.
    EXPECT_TRUE(m_jobs.isEmpty());
}

TEST_F(CartRoutinesTest, RemovingASentCartAsksForItsDeleteMessage)
{
    ASSERT_TRUE(GenerateCartLoading(nullptr, nullptr, Line(3, 4)));
    // Gives cart 6 a letter number, a version and a send status, so that going from three carts to
    // two drops a cart that was already sent.
    SetCartField(1, 3, 9, u"   777"_s);
    SetCartField(1, 3, 10, u" 2"_s);
    SetCartField(1, 3, 13, u"V"_s);
    ASSERT_TRUE(GenerateCartLoading(nullptr, nullptr, Line(2, 4)));
    EXPECT_EQ(Carts(1, 1), u"4:40:10 5:40:10 6:20:6x"_s);
    // The answers are the letter number of field 9, the order key and the version of field 10, in
    // their stored, padded form.
    EXPECT_EQ(m_jobs, QStringList({ u"4:   777|001     1| 2"_s }));
    // A later save does not ask again for the cart already removed.
    ASSERT_TRUE(GenerateCartLoading(nullptr, nullptr, Line(2, 4)));
    EXPECT_EQ(m_jobs.size(), 1);
}

// A kind that cannot be loaded must fail before anything is written, so the table is still empty
// afterwards.
TEST_F(CartRoutinesTest, GenerateRefusesAnUnknownLineKind)
{
    TCartLoadingLine line = Line(3, 4);
    line.kind = u"T"_s;
    EXPECT_FALSE(GenerateCartLoading(nullptr, nullptr, line));
    EXPECT_EQ(Count(u"KARBEL"_s), 0);
}

// Packages and layers are taken off independently, each from the first cart onwards until the
// amount is used up. For 50 packages cart 4 gives 40 and cart 5 gives 10, with the layers
// untouched. For 120 packages and 8 layers all 100 packages go and 20 are left over, while cart 4
// gives 7 layers and cart 5 gives 1.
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
        // Each case loads its own order, so it starts with full carts and not with what the case
        // before left.
        line.orderNumber = QString::number(order);
        ASSERT_TRUE(GenerateCartLoading(nullptr, nullptr, line));
        double packages = c.packages;
        double layers = c.layers;
        // Both amounts are passed by reference and come back as what could not be taken, which is
        // why the case values are copied first.
        ASSERT_TRUE(ReduceCartLoading(
            nullptr, nullptr, OrderKey(u"001"_s, line.orderNumber), layers, packages, u"1"_s));
        EXPECT_EQ(Carts(order, 1), QString::fromUtf8(c.expected));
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
        // Written for every case, also when blank, because the setting would otherwise carry over
        // from the case before.
        SetSetting(u"PAKKET"_s, 53, QString::fromUtf8(c.switch53));
        int sequence = 1;
        for (const auto &[line, cart] : c.lineCarts) {
            // Sequence numbers run on over the lines of the order, and the removed list refers to
            // them.
            AddCart(order, line, sequence++, cart);
        }
        for (int removed : c.removed) {
            SetCartField(order, removed, 19, u"J"_s);
        }
        EXPECT_EQ(
            CheckCartNumbersConsecutive(nullptr, u"001"_s, QString::number(order)), c.expected);
        ++order;
    }
}

TEST_F(CartRoutinesTest, CountsPrintedCartsAndCartsToPrint)
{
    AddOrder(1);
    AddLine(1, 1, { { 35, u"J"_s }, { 66, u"    1"_s } });
    AddLine(1, 2, { { 35, u"N"_s }, { 66, u"    2"_s } });
    AddCart(1, 1, 1, 1, { { 12, u"A"_s } });
    AddCart(1, 1, 2, 2);
    AddCart(1, 2, 3, 3, { { 12, u"A"_s } }); // printed, at another location
    AddCart(1, 1, 4, 4);
    AddCart(1, 9, 5, 5, { { 12, u"A"_s } }); // its line is gone
    // A printed cart that does not qualify as printed is counted as still to print, so in the
    // first case cart 1 is printed and carts 2, 3, 4 and 5 make the 4. With all locations cart 3
    // moves over to printed. Box sales leaves carts 3 and 5 out altogether, giving 2 and 1, and
    // notGrouped undoes that.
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
            c.allLocations, OrderKey(u"001"_s, u"1"_s)));
        EXPECT_EQ(count.toPrint, c.toPrint);
        EXPECT_EQ(count.printed, c.printed);
    }
}

TEST_F(CartRoutinesTest, LetterStampsSendStatusAndLineQuestions)
{
    const QString key = OrderKey(u"001"_s, u"1"_s);
    AddCart(1, 1, 1, 4, { { 7, u"     40"_s }, { 13, u"V"_s }, { 16, u"  1"_s } });
    AddCart(1, 1, 2, 5, { { 7, u"     20"_s } });
    AddCart(1, 2, 3, 6, { { 19, u"J"_s } });
    ASSERT_TRUE(StampCartLetter(nullptr, key, u"2"_s, u"   500"_s, u"A"_s, u" 3"_s, u"   501"_s));
    EXPECT_EQ(Row(u"KARBEL"_s, { key, N(2, 3) }, { 9, 10, 12, 14 }), u"501|3|A|500"_s);
    // "Z" replaces the "V" of cart 4 but leaves cart 5, which had no status, blank. "V" further
    // down does reach a record without a status, even the removed one.
    ASSERT_TRUE(SetCartSendStatus(nullptr, u"001"_s, u"1"_s, u"Z"_s));
    EXPECT_EQ(Row(u"KARBEL"_s, { key, N(1, 3) }, { 13 }), u"Z"_s);
    EXPECT_EQ(Row(u"KARBEL"_s, { key, N(2, 3) }, { 13 }), u""_s);
    ASSERT_TRUE(SetCartSendStatus(nullptr, u"001"_s, u"1"_s, u"V"_s));
    EXPECT_EQ(Row(u"KARBEL"_s, { key, N(3, 3) }, { 13 }), u"V"_s);

    QStringList numbers;
    EXPECT_TRUE(ListCartNumbers(nullptr, nullptr, key, numbers, u"1"_s));
    EXPECT_EQ(numbers, QStringList({ u"[4]-(40)"_s, u"[5]-(20)"_s }));
    EXPECT_TRUE(ListCartNumbers(nullptr, nullptr, key, numbers, u"2"_s));
    EXPECT_TRUE(numbers.isEmpty()); // its one cart is removed
    EXPECT_FALSE(ListCartNumbers(nullptr, nullptr, key, numbers, u"3"_s));
    EXPECT_EQ(GetCartOrderLineNumber(nullptr, key, u"3"_s), N(2, 3));
    EXPECT_EQ(GetCartOrderLineNumber(nullptr, key, u"9"_s), QString());
    EXPECT_FALSE(AllCartsOfLineScanned(nullptr, nullptr, key, u"1"_s));
    EXPECT_TRUE(AllCartsOfLineScanned(nullptr, nullptr, key, u"2"_s));
}

TEST_F(CartRoutinesTest, ResetClearsTheLetterGroupOfTheLineWithinTheOrder)
{
    const QString key = OrderKey(u"001"_s, u"1"_s);
    const std::map<int, QString> letter { { 9, u"   501"_s }, { 10, u" 1"_s }, { 12, u"A"_s },
        { 13, u"V"_s }, { 14, u"   500"_s }, { 22, u"   700"_s } };
    AddCart(1, 1, 1, 1, letter);
    AddCart(1, 2, 2, 2, letter); // same letter group, another line
    AddCart(1, 3, 3, 3, letter); // another group
    SetCartField(1, 3, 14, u"   600"_s);
    AddCart(1, 4, 4, 4, letter);
    SetCartField(1, 4, 14, u"   600"_s);
    AddCart(2, 1, 1, 1, letter); // another order in group 500
    const std::vector<TCartLetterReset> listed { { u"3"_s, 1 }, { u"4"_s, 2 } };
    ASSERT_TRUE(ResetCartLetterData(nullptr, nullptr, key, &listed, true, u"1"_s));
    const auto fields = { 9, 10, 12, 13, 14, 22 };
    EXPECT_EQ(Row(u"KARBEL"_s, { key, N(1, 3) }, fields), u"|||||"_s);
    EXPECT_EQ(Row(u"KARBEL"_s, { key, N(2, 3) }, fields), u"|||||"_s);
    EXPECT_EQ(Row(u"KARBEL"_s, { key, N(3, 3) }, fields), u"|||||"_s);
    EXPECT_EQ(Row(u"KARBEL"_s, { key, N(4, 3) }, fields), u"501|1|A||600|700"_s);
    EXPECT_EQ(
        Row(u"KARBEL"_s, { OrderKey(u"001"_s, u"2"_s), N(1, 3) }, fields), u"501|1|A|V|500|700"_s);
}

// One line with four carts serves all the questions: carts 7 and 5 carry versions 1 and 2 of
// letter 501 in group 500, cart 6 carries letter 502 without a group, and cart 8 is removed.
// Sequence and cart order differ on purpose of the checks below.
TEST_F(CartRoutinesTest, LetterQuestionsOfLinesAndOrders)
{
    const QString key = OrderKey(u"001"_s, u"1"_s);
    AddCart(1, 1, 1, 7,
        { { 8, u"  5"_s }, { 9, u"   501"_s }, { 10, u" 1"_s }, { 12, u"A"_s }, { 13, u"V"_s },
            { 14, u"   500"_s } });
    AddCart(1, 1, 2, 5,
        { { 8, u"  2"_s }, { 9, u"   501"_s }, { 10, u" 2"_s }, { 12, u"A"_s },
            { 14, u"   500"_s } });
    AddCart(1, 1, 3, 6,
        { { 8, u"  4"_s }, { 9, u"   502"_s }, { 10, u" 1"_s }, { 13, u"Z"_s }, { 16, u"  1"_s },
            { 7, u"      9"_s } });
    AddCart(1, 1, 4, 8, { { 8, u"  9"_s }, { 9, u"   501"_s }, { 10, u" 1"_s }, { 19, u"J"_s } });
    QStringList versions, numbers;
    ASSERT_TRUE(ListLettersOfOrderLine(nullptr, key, versions, numbers, u"1"_s));
    // The two lists run parallel, one item for each pair of number and version. The removed cart 8
    // also holds 501 version 1 and adds no second pair.
    EXPECT_EQ(numbers, QStringList({ u"   501"_s, u"   501"_s, u"   502"_s }));
    EXPECT_EQ(versions, QStringList({ u" 1"_s, u" 2"_s, u" 1"_s }));
    QStringList carts;
    // A blank version takes all versions of the letter; the call after it narrows the result to
    // version 2.
    ASSERT_TRUE(ListCartsOfLetter(nullptr, key, u"1"_s, carts, u""_s, u"501"_s));
    EXPECT_EQ(carts, QStringList({ u"001   501 1"_s, u"001   501 2"_s }));
    ASSERT_TRUE(ListCartsOfLetter(nullptr, key, u"1"_s, carts, u"2"_s, u"501"_s));
    EXPECT_EQ(carts, QStringList({ u"001   501 2"_s }));
    QStringList changed;
    ASSERT_TRUE(CollectChangedCartLetterNumbers(nullptr, nullptr, key, changed));
    // Carts 7 and 5 share group 500, yet it appears once, followed by the order key. Cart 6 has no
    // group number and adds nothing.
    EXPECT_EQ(changed, QStringList({ u"   500"_s + key }));
    EXPECT_EQ(GetLineMainLetterNumber(nullptr, key, u"1"_s), u"   501"_s); // cart 5 first
    QString version, number;
    ASSERT_TRUE(GetLineLetterFromCarts(nullptr, nullptr, key, version, number, u"1"_s));
    EXPECT_EQ(number + version, u"   501 2"_s);
    EXPECT_FALSE(GetLineLetterFromCarts(nullptr, nullptr, key, version, number, u"9"_s));
    EXPECT_EQ(CompanyOfLetterNumber(nullptr, u"502"_s), u"001"_s);
    EXPECT_EQ(CompanyOfLetterNumber(nullptr, u"503"_s), QString());
    QStringList group;
    ASSERT_TRUE(ListLettersBelongingTo(nullptr, nullptr, u"500"_s, group, key));
    EXPECT_EQ(group, QStringList({ u"   501"_s }));
    double sum = 0;
    ASSERT_TRUE(SumLayersAbove(nullptr, nullptr, key, sum, 3, u"1"_s));
    // Each cart adds its layers beyond the limit: 5 - 3 = 2 and 4 - 3 = 1.
    EXPECT_DOUBLE_EQ(sum, 3); // 5 and 4 above 3; the removed cart's 9 does not count
    ASSERT_TRUE(SumLayersAboveForLetterGroup(nullptr, nullptr, u"500"_s, sum, 1, key));
    // Cart 7 adds 5 - 1 = 4 and cart 5 adds 2 - 1 = 1; cart 6 lies outside group 500.
    EXPECT_DOUBLE_EQ(sum, 5);
    TCartSelectionSums sums;
    ASSERT_TRUE(SumCartsOfSelection(nullptr, key, { u"6"_s, u"7"_s }, sums));
    EXPECT_EQ(sums.count, 2);
    EXPECT_DOUBLE_EQ(sums.packages, 9); // cart 7 is printed and never scanned
    // Cart 7 is included in the count, but its 5 layers are left out, so the 4 comes from cart 6
    // alone.
    EXPECT_DOUBLE_EQ(sums.layers, 4);
}

TEST_F(CartRoutinesTest, LetterFindsItsLineWithinSixtyDaysOfTheAuctionDate)
{
    AddOrder(1, { { 13, u"FH    N"_s }, { 19, u"01-03-26"_s } });
    AddLine(1, 1, { { 26, u"P"_s } });
    AddCart(1, 1, 1, 1, { { 9, u"   501"_s }, { 10, u" 1"_s } });
    // The limit holds in both directions and includes day 60: the first date lies 60 days after
    // the auction date, the second 59 days before it and the third 61 days after it. A blank
    // centre matches any order, while the last case has the exact date and fails on its centre
    // alone.
    struct Case {
        const char *date;
        const char *centre;
        bool found;
    } cases[] = { { "30-04-26", "", true }, { "01-01-26", "FH    N", true },
        { "01-05-26", "", false }, { "01-03-26", "VBA   A", false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date);
        QStringList line, order;
        EXPECT_EQ(FindOrderLinesOfLetter(nullptr, nullptr, nullptr, line, order, u" 1"_s, u"501"_s,
                      QString::fromUtf8(c.centre), QString::fromUtf8(c.date), nullptr),
            c.found);
        // The returned lists are indexed by field number, so item 26 is field 26 of the line and
        // item 13 is field 13 of the order. When nothing is found both read as empty.
        EXPECT_EQ(line.value(26).trimmed(), c.found ? u"P"_s : QString());
        EXPECT_EQ(order.value(13).trimmed(), c.found ? u"FH    N"_s : QString());
    }
}

} // namespace
} // namespace orders_test
