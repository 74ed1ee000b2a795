// The trolley numbers of an order's carts: one row per cart number, saving
// into every record of the cart (removed ones too), the entry rules.

#include "logistics/trolley_numbers.h"
#include "orders/cart_loading.h"
#include "orders/tests/order_test_support.h"

using namespace orders_test;

namespace {

const QString kOrder7 = QStringLiteral("001     7");

class TrolleyNumbersTest : public OrdersTest {
protected:
    void AddCart(const QString &orderKey, int sequence, int line, int cart, const QString &trolley,
        bool removed = false)
    {
        Add(S("KARBEL"),
            { { cart_fields::kOrderKey, orderKey }, { cart_fields::kOrderNumber, orderKey.mid(3) },
                { cart_fields::kLineNumber, N(line, 3) },
                { cart_fields::kSequence, N(sequence, 3) },
                { cart_fields::kCartNumber, N(cart, 6) }, { cart_fields::kTrolley, trolley },
                { cart_fields::kRemoved, removed ? S("J") : S("N") } });
    }
    // KBID of every record of the order in cart-number order, as stored.
    QStringList Trolleys(const QString &orderKey)
    {
        auto t = Open(S("KARBEL"));
        t->SetIndexNr(3);
        QStringList ids;
        for (t->First(); !t->Eof(); t->Next()) {
            if (t->GetFieldPadded(cart_fields::kOrderKey) == orderKey) {
                ids << t->GetFieldPadded(cart_fields::kCartNumber).trimmed() + S(":")
                        + t->GetFieldPadded(cart_fields::kTrolley);
            }
        }
        return ids;
    }
};

TEST_F(TrolleyNumbersTest, ACartSharedByLinesIsOneRowAndSavedIntoEachRecord)
{
    AddCart(kOrder7, 1, 1, 1, S("    11"));
    AddCart(kOrder7, 2, 1, 2, S("   300"));
    AddCart(kOrder7, 3, 2, 2, S("   301"), true);
    AddCart(kOrder7, 4, 2, 3, S(""));
    AddCart(S("001     8"), 5, 1, 2, S("    99"));

    const std::vector<TTrolleyNumberRow> rows = LoadTrolleyNumbers(nullptr, S("001"), S("7"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].CartNumber, 1);
    EXPECT_EQ(rows[0].TrolleyNumber, 11);
    EXPECT_EQ(rows[1].CartNumber, 2);
    EXPECT_EQ(rows[1].TrolleyNumber, 300); // the first record's number
    EXPECT_EQ(rows[2].TrolleyNumber, 0); // blank

    SaveTrolleyNumbers(nullptr, S("001"), S("7"), { { 2, 512 }, { 3, 0 } });
    EXPECT_EQ(Trolleys(kOrder7),
        QStringList({ S("1:    11"), S("2:   512"), S("2:   512"), S("3:     0") }));
    EXPECT_EQ(Trolleys(S("001     8")), QStringList({ S("2:    99") }));
}

TEST_F(TrolleyNumbersTest, AnOrderWithoutCartsHasNoRowsAndSavesNothing)
{
    AddCart(S("001     8"), 1, 1, 1, S("     5"));
    EXPECT_TRUE(LoadTrolleyNumbers(nullptr, S("001"), S("7")).empty());
    SaveTrolleyNumbers(nullptr, S("001"), S("7"), {});
    EXPECT_EQ(Trolleys(S("001     8")), QStringList({ S("1:     5") }));
}

// KBID holds six positions: a longer number would lose its last digits.
TEST_F(TrolleyNumbersTest, ANumberThatDoesNotFitIsRefusedBeforeAnythingIsWritten)
{
    AddCart(kOrder7, 1, 1, 1, S("     4"));
    AddCart(kOrder7, 2, 1, 2, S("     5"));
    EXPECT_THROW(SaveTrolleyNumbers(nullptr, S("001"), S("7"), { { 1, 6 }, { 2, 1234567 } }),
        std::out_of_range);
    EXPECT_EQ(Trolleys(kOrder7), QStringList({ S("1:     4"), S("2:     5") }));

    const struct {
        const char *text;
        bool accepted;
    } cases[] = { { "", true }, { " 512 ", true }, { "999999", true }, { "1000000", false },
        { "-1", false }, { "12a", false }, { "1.5", false } };
    for (const auto &c : cases) {
        EXPECT_EQ(CheckTrolleyNumberText(S(c.text)).isEmpty(), c.accepted) << c.text;
    }
}

} // namespace
