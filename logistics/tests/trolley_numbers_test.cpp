// The trolley numbers of an order's carts: one row per cart number, saving
// into every record of the cart (removed ones too), the entry rules.

#include "logistics/trolley_numbers.h"
#include "orders/cart_loading.h"
#include "orders/tests/order_test_support.h"

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

// The order key as stored: company 001, then order number 7 right-aligned in six positions.
const QString kTrolleyNumbersOrder7 = QStringLiteral("001     7");

// Fills KARBEL with cart records and reads the trolley numbers back as stored, so the tests
// compare the table itself and not only what the functions return.
class TrolleyNumbersTest : public OrdersTest {
protected:
    // The order number is cut from the key behind the three company positions, so the two fields
    // agree. One cart may be added several times under different sequences, as when two order
    // lines share it.
    void AddCart(const QString &orderKey, int sequence, int line, int cart, const QString &trolley,
        bool removed = false)
    {
        Add(u"KARBEL"_s,
            { { cart_fields::kOrderKey, orderKey }, { cart_fields::kOrderNumber, orderKey.mid(3) },
                { cart_fields::kLineNumber, N(line, 3) },
                { cart_fields::kSequence, N(sequence, 3) },
                { cart_fields::kCartNumber, N(cart, 6) }, { cart_fields::kTrolley, trolley },
                { cart_fields::kRemoved, removed ? u"J"_s : u"N"_s } });
    }
    // KBID of every record of the order in cart-number order, as stored.
    QStringList Trolleys(const QString &orderKey)
    {
        auto t = Open(u"KARBEL"_s);
        t->SetIndexNr(3);
        QStringList ids;
        for (t->First(); !t->Eof(); t->Next()) {
            if (t->GetFieldPadded(cart_fields::kOrderKey) == orderKey) {
                ids << t->GetFieldPadded(cart_fields::kCartNumber).trimmed() + u":"_s
                        + t->GetFieldPadded(cart_fields::kTrolley);
            }
        }
        return ids;
    }
};

TEST_F(TrolleyNumbersTest, ACartSharedByLinesIsOneRowAndSavedIntoEachRecord)
{
    AddCart(kTrolleyNumbersOrder7, 1, 1, 1, u"    11"_s);
    AddCart(kTrolleyNumbersOrder7, 2, 1, 2, u"   300"_s);
    // Cart 2 now has two records with different trolleys, the second one removed. Order 8 below
    // has a cart 2 as well, to show that a save stays within its order.
    AddCart(kTrolleyNumbersOrder7, 3, 2, 2, u"   301"_s, true);
    AddCart(kTrolleyNumbersOrder7, 4, 2, 3, u""_s);
    AddCart(u"001     8"_s, 5, 1, 2, u"    99"_s);

    const std::vector<TTrolleyNumberRow> rows = LoadTrolleyNumbers(nullptr, u"001"_s, u"7"_s);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].CartNumber, 1);
    EXPECT_EQ(rows[0].TrolleyNumber, 11);
    EXPECT_EQ(rows[1].CartNumber, 2);
    EXPECT_EQ(rows[1].TrolleyNumber, 300); // the first record's number
    EXPECT_EQ(rows[2].TrolleyNumber, 0); // blank

    // Cart 1 is not in the list and keeps 11, 512 goes into both records of cart 2, and 0 is
    // stored as a digit where the field was blank.
    SaveTrolleyNumbers(nullptr, u"001"_s, u"7"_s, { { 2, 512 }, { 3, 0 } });
    EXPECT_EQ(Trolleys(kTrolleyNumbersOrder7),
        QStringList({ u"1:    11"_s, u"2:   512"_s, u"2:   512"_s, u"3:     0"_s }));
    EXPECT_EQ(Trolleys(u"001     8"_s), QStringList({ u"2:    99"_s }));
}

TEST_F(TrolleyNumbersTest, AnOrderWithoutCartsHasNoRowsAndSavesNothing)
{
    AddCart(u"001     8"_s, 1, 1, 1, u"     5"_s);
    EXPECT_TRUE(LoadTrolleyNumbers(nullptr, u"001"_s, u"7"_s).empty());
    SaveTrolleyNumbers(nullptr, u"001"_s, u"7"_s, {});
    EXPECT_EQ(Trolleys(u"001     8"_s), QStringList({ u"1:     5"_s }));
}

// KBID holds six positions: a longer number would lose its last digits.
TEST_F(TrolleyNumbersTest, ANumberThatDoesNotFitIsRefusedBeforeAnythingIsWritten)
{
    AddCart(kTrolleyNumbersOrder7, 1, 1, 1, u"     4"_s);
    AddCart(kTrolleyNumbersOrder7, 2, 1, 2, u"     5"_s);
    // The number for cart 1 fits, yet it may not be stored either: the whole list must pass before
    // the first write.
    EXPECT_THROW(SaveTrolleyNumbers(nullptr, u"001"_s, u"7"_s, { { 1, 6 }, { 2, 1234567 } }),
        std::out_of_range);
    EXPECT_EQ(Trolleys(kTrolleyNumbersOrder7), QStringList({ u"1:     4"_s, u"2:     5"_s }));

    // An empty text is accepted and outer spaces do not count. 999999 is the largest number that
    // fills six positions.
    const struct {
        const char *text;
        bool accepted;
    } cases[] = { { "", true }, { " 512 ", true }, { "999999", true }, { "1000000", false },
        { "-1", false }, { "12a", false }, { "1.5", false } };
    for (const auto &c : cases) {
        EXPECT_EQ(CheckTrolleyNumberText(QString::fromUtf8(c.text)).isEmpty(), c.accepted) << c.text;
    }
}

} // namespace
