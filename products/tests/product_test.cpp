// The product table's readers and finders: by number, by plain number, by
// VBN code with sorting values or an auction message's characteristics,
// the large-lot flag and the auction-group matrix, and what an order line
// takes from its product.

#include "products/tests/products_test_support.h"

#include "edi/auction_message_records.h"
#include "products/product.h"

using namespace products_test;

namespace {

class ProductTableTest : public ProductsTest {};

TEST_F(ProductTableTest, AccessorsReadTheFieldsOfTheProductAndGiveDefaultsForAnUnknownOne)
{
    AddProduct(S("12"), {{3, S("Rozen rood")}, {27, S("10")}, {36, S("2")}, {38, S("J")}, {71, S("17")},
                         {87, S("18")}, {126, S("12")}, {120, S(" eerste")}});
    EXPECT_EQ(GetProductDescription(nullptr, Nr("12")), S("Rozen rood"));
    EXPECT_DOUBLE_EQ(GetProductStockValue(nullptr, Nr("12")), 10.0);
    EXPECT_TRUE(IsComposedProduct(nullptr, Nr("12")));
    EXPECT_TRUE(ProductKeepsStock(nullptr, Nr("12")));
    EXPECT_EQ(GetProductField126(nullptr, Nr("12")), S("12"));
    std::array<QString, 6> photos;
    ASSERT_TRUE(ReadProductPhotoCodes(nullptr, Nr("12"), photos));
    EXPECT_EQ(photos[0], S("17"));
    EXPECT_EQ(photos[1], S("18"));
    std::array<QString, 3> texts;
    ASSERT_TRUE(ReadProductFields120To122(nullptr, Nr("12"), texts));
    EXPECT_EQ(texts[0], S("eerste"));

    // The stored form is the key: "12" without its blanks is another number.
    EXPECT_EQ(GetProductDescription(nullptr, S("12")), QString());
    EXPECT_EQ(GetProductDescription(nullptr, Nr("13")), QString());
    EXPECT_DOUBLE_EQ(GetProductStockValue(nullptr, Nr("13")), 0.0);
    EXPECT_FALSE(ReadProductPhotoCodes(nullptr, Nr("13"), photos));
}

TEST_F(ProductTableTest, TheCallersIndexIsGivenBackAlsoWhenNothingIsFound)
{
    AddProduct(S("12"), {{126, S("12")}});
    auto table = OpenTable(S("PROD"));
    table->SetIndexNr(3);
    EXPECT_EQ(FindProductByPlainNumber(table.get(), S("12")), Nr("12"));
    EXPECT_EQ(table->SetIndexNr(3), 3);
    EXPECT_EQ(FindProductByPlainNumber(table.get(), S("99")), QString());
    EXPECT_EQ(GetProductDescription(table.get(), Nr("99")), QString());
    EXPECT_EQ(table->SetIndexNr(3), 3);
    EXPECT_EQ(FindProductByPlainNumber(nullptr, S("12")), QString()) << "the caller's table is required";
}

TEST_F(ProductTableTest, LargeLotFlagFollowsTheNumberOfCarts)
{
    AddProduct(S("1"));
    AddProduct(S("2"), {{85, S("5")}, {86, S("3")}});
    struct Case {
        const char *product;
        double carts;
        const char *flag;
    };
    const Case cases[] = {{"1", 0, "N"},  {"1", 1, "N"},     {"1", 1.001, "J"}, {"1", 1.5, "J"},
                          {"1", 99, "J"}, {"1", 99.6, "+"},  {"1", -1, ""},     {"2", 4, "+"},
                          {"2", 2, "N"},  {"99", 1.5, "J"}};
    for (const Case &c : cases) {
        EXPECT_EQ(GetLargeLotFlagForCarts(nullptr, Nr(c.product), c.carts), S(c.flag))
            << c.product << " with " << c.carts << " carts";
    }
}

TEST_F(ProductTableTest, AuctionGroupComesFromTheFieldOfAuctionLocationAndLotKind)
{
    struct Case {
        const char *auction;
        const char *location;
        const char *flag;
        bool direct;
        bool mediation;
        int field;
    };
    const Case cases[] = {
        {"FH    ", "N", "N", false, false, 57}, {"FH    ", "N", "", false, false, 57},
        {"FH    ", "R", "J", false, false, 67}, {"FH    ", "B", "+", false, false, 77},
        {"VON   ", "O", "N", true, false, 102}, {"VBA   ", "A", "J", false, true, 111},
        {"VBA   ", "V", "N", true, true, 0},    {"FH    ", "O", "N", false, false, 0},
        {"VRM   ", "M", "+", false, false, 115}, {"FH", "N", "N", false, false, 0},
        {"VBA   ", "V", "J", false, false, 70},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AuctionGroupField(S(c.auction), S(c.location), S(c.flag), c.direct, c.mediation), c.field)
            << c.auction << c.location << " " << c.flag;
    }
    AddProduct(S("5"), {{57, S("A12")}, {65, S("G12")}});
    QString flag, group;
    DetermineProductLargeLot(nullptr, Nr("5"), S("FH    "), S("N"), 3, false, false, flag, group);
    EXPECT_EQ(flag, S("J"));
    EXPECT_EQ(group, S("G12"));
    EXPECT_EQ(GetProductAuctionGroup(nullptr, Nr("5"), S("FH    "), S("B"), S("N"), false, false), QString());
}

TEST_F(ProductTableTest, VbnCodeAndSortValuesFindTheFirstActiveMatchingProduct)
{
    // Product 3 recognises position 1 (S20 = "  5"), product 4 has no
    // recognised positions, product 2 is not active.
    AddProduct(S("2"), {{2, Vbn("1234")}, {39, S("N")}});
    AddProduct(S("3"), {{2, Vbn("1234")}, {16, S("S20")}, {8, S("  5")}, {50, S("J")}});
    AddProduct(S("4"), {{2, Vbn("1234")}, {16, S("S20")}, {8, S("070")}});
    const QStringList codes{S("S05"), S("S20")};
    EXPECT_EQ(FindProductByVbnAndSortValues(nullptr, S("1234"), codes, {S("x"), S("005")}), Nr("3"));
    EXPECT_EQ(FindProductByVbnAndSortValues(nullptr, S("1234"), codes, {S("x"), S("5")}), Nr("3"));
    EXPECT_EQ(FindProductByVbnAndSortValues(nullptr, S("1234"), codes, {S("x"), S(" 05")}), Nr("4"))
        << "a blank before the zeros keeps them";
    EXPECT_EQ(FindProductByVbnAndSortValues(nullptr, S("1234"), {S("S05")}, {S("5")}), Nr("4"));
    EXPECT_EQ(FindProductByVbnAndSortValues(nullptr, S("9999"), codes, {S("x"), S("5")}), QString());
}

TEST_F(ProductTableTest, AuctionMessageCharacteristicsRecogniseAProductOverEightPositionsAndQuality)
{
    AddRecord(S("VBNSCD"), {{1, Vbn("777")}, {2, S("S20")}, {4, S(" 1")}});
    AddRecord(S("VBNSCD"), {{1, Vbn("777")}, {2, S("S05")}, {4, S(" 5")}});
    // Product 8 also checks position 5 (its extra value for S05) and the
    // quality; product 9 only position 1.
    AddProduct(S("8"), {{2, Vbn("777")}, {8, S("060")}, {50, S("J")}, {127, S("J")}, {131, S("J")}, {20, S("A1")}});
    AddProduct(S("9"), {{2, Vbn("777")}, {8, S("060")}, {50, S("J")}});
    AddRecord(S("PRDSRT"), {{1, Nr("8")}, {2, S("S05")}, {3, S("010")}});

    auto message = [](std::initializer_list<std::pair<const char *, const char *>> items) {
        auto list = std::make_unique<TVeilPrdKnmList>();
        for (const auto &[code, value] : items) {
            TVeilPrdKnm &item = list->Items(list->Add());
            item.Code = S(code);
            item.Value = S(value);
        }
        return list;
    };
    auto full = message({{"S20", "060"}, {"S05", "010"}, {"S98", " A1"}});
    EXPECT_EQ(FindProductByVbnAndAuctionSorting(nullptr, nullptr, Vbn("777"), *full), Nr("8"));
    auto otherQuality = message({{"S20", "060"}, {"S05", "010"}, {"S98", " B1"}});
    EXPECT_EQ(FindProductByVbnAndAuctionSorting(nullptr, nullptr, Vbn("777"), *otherQuality), Nr("9"));
    auto otherValue = message({{"S20", "070"}});
    EXPECT_EQ(FindProductByVbnAndAuctionSorting(nullptr, nullptr, Vbn("777"), *otherValue), QString());
    EXPECT_EQ(FindProductByVbnAndAuctionSorting(nullptr, nullptr, Vbn("778"), *full), QString())
        << "a VBN product without sort codes recognises nothing";
}

TEST_F(ProductTableTest, OrderLineCharacteristicsKeepWhatTheLineHoldsAndTakeTheRestFromTheProduct)
{
    AddProduct(S("6"), {{2, Vbn("55")}, {16, S("S20")}, {8, S("060")}, {17, S("S05")}, {9, S("010")},
                        {45, S("1")}, {48, S("K1A")}, {49, S("K2A")}});
    AddRecord(S("PRDSRT"), {{1, Nr("6")}, {2, S("S62")}, {3, S("003")}});
    AddRecord(S("PRDSRT"), {{1, Nr("6")}, {2, S("S05")}, {3, S("999")}});
    AddRecord(S("PRDSRT"), {{1, Nr("6")}, {2, S("S70")}, {3, S("")}});

    TProductSortCharacteristics read;
    read.values[0] = S("070");
    read.vbnCode = S("old");
    ASSERT_TRUE(ReadProductSortCharacteristics(nullptr, Nr("6"), read));
    EXPECT_EQ(read.values[0], S("070"));
    EXPECT_EQ(read.values[1], S("010"));
    EXPECT_EQ(read.k01, S("K1A"));
    EXPECT_EQ(read.vbnCode, Vbn("55"));
    TProductSortCharacteristics unknown;
    unknown.vbnCode = S("old");
    ReadProductSortCharacteristics(nullptr, Nr("99"), unknown);
    EXPECT_EQ(unknown.vbnCode, QString());

    auto prod = OpenTable(S("PROD"));
    auto extra = OpenTable(S("PRDSRT"));
    QStringList codes, values;
    // The code text overrides K02 (characters 20-22) and keeps K01 (blanks).
    const QString codeText = QString(16, QLatin1Char('x')) + S("   K2B2  ");
    const int count = ApplyProductSortDefaults(extra.get(), prod.get(), Nr("6"), {}, codeText, S("S97"),
                                               false, &codes, &values);
    EXPECT_EQ(codes, (QStringList{S("S20"), S("S05"), S("P01"), S("K01"), S("K02"), S("S62"), S("S70"),
                                  S("S97")}));
    EXPECT_EQ(values, (QStringList{S("060"), S("010"), S("2"), S("K1A"), S("K2B"), S("003"), S("   "), S("S97")}));
    EXPECT_EQ(count, 7);

    codes.clear();
    values.clear();
    EXPECT_EQ(ApplyProductSortDefaults(extra.get(), prod.get(), Nr("6"), {S("070")}, QString(), QString(), false,
                                       &codes, &values),
              3);
    EXPECT_EQ(codes, (QStringList{S("S20"), S("S05"), S("S62"), S("S70")}))
        << "an empty code text clears the defaults";
    EXPECT_EQ(values.first(), S("070"));
    EXPECT_EQ(ApplyProductSortDefaults(nullptr, prod.get(), Nr("6"), {}, QString(), QString(), false, &codes,
                                       &values),
              0);
}

} // namespace
