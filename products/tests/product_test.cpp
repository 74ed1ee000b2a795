// The product table's readers and finders: by number, by plain number, by
// VBN code with sorting values or an auction message's characteristics,
// the large-lot flag and the auction-group matrix, and what an order line
// takes from its product.

#include "products/tests/products_test_support.h"

#include "edi/auction_message_records.h"
#include "products/product.h"

using namespace Qt::StringLiterals;

using namespace products_test;

namespace {

class ProductTableTest : public ProductsTest {};

TEST_F(ProductTableTest, AccessorsReadTheFieldsOfTheProductAndGiveDefaultsForAnUnknownOne)
{
    // Nr() gives the number in its stored, padded form, which the readers need as key. Field 36
    // with 2 makes the product a composed one, J in field 38 makes it keep stock, and fields 71
    // and 87 come back as the first two photo codes. Field 120 is stored with a leading blank and
    // must be read back trimmed.
    AddProduct(u"12"_s, {{3, u"Rozen rood"_s}, {27, u"10"_s}, {36, u"2"_s}, {38, u"J"_s}, {71, u"17"_s},
                         {87, u"18"_s}, {126, u"12"_s}, {120, u" eerste"_s}});
    EXPECT_EQ(GetProductDescription(nullptr, Nr("12")), u"Rozen rood"_s);
    EXPECT_DOUBLE_EQ(GetProductStockValue(nullptr, Nr("12")), 10.0);
    EXPECT_TRUE(IsComposedProduct(nullptr, Nr("12")));
    EXPECT_TRUE(ProductKeepsStock(nullptr, Nr("12")));
    EXPECT_EQ(GetProductField126(nullptr, Nr("12")), u"12"_s);
    std::array<QString, 6> photos;
    ASSERT_TRUE(ReadProductPhotoCodes(nullptr, Nr("12"), photos));
    EXPECT_EQ(photos[0], u"17"_s);
    EXPECT_EQ(photos[1], u"18"_s);
    std::array<QString, 3> texts;
    ASSERT_TRUE(ReadProductFields120To122(nullptr, Nr("12"), texts));
    EXPECT_EQ(texts[0], u"eerste"_s);

    // The stored form is the key: "12" without its blanks is another number.
    EXPECT_EQ(GetProductDescription(nullptr, u"12"_s), QString());
    // For an unknown number a text reader gives an empty string and a number reader 0, so only a
    // reader with a bool result, like the photo codes below, tells a missing product from empty
    // fields.
    EXPECT_EQ(GetProductDescription(nullptr, Nr("13")), QString());
    EXPECT_DOUBLE_EQ(GetProductStockValue(nullptr, Nr("13")), 0.0);
    EXPECT_FALSE(ReadProductPhotoCodes(nullptr, Nr("13"), photos));
}

TEST_F(ProductTableTest, TheCallersIndexIsGivenBackAlsoWhenNothingIsFound)
{
    // Field 126 is filled here because the search by plain number goes by that field; its result
    // is the padded stored number, not the text searched for.
    AddProduct(u"12"_s, {{126, u"12"_s}});
    auto table = OpenTable(u"PROD"_s);
    table->SetIndexNr(3);
    EXPECT_EQ(FindProductByPlainNumber(table.get(), u"12"_s), Nr("12"));
    // SetIndexNr hands back the index that was selected before the call, so setting 3 again both
    // checks that the finder restored it and leaves it in place for the next check.
    EXPECT_EQ(table->SetIndexNr(3), 3);
    EXPECT_EQ(FindProductByPlainNumber(table.get(), u"99"_s), QString());
    EXPECT_EQ(GetProductDescription(table.get(), Nr("99")), QString());
    EXPECT_EQ(table->SetIndexNr(3), 3);
    EXPECT_EQ(FindProductByPlainNumber(nullptr, u"12"_s), QString()) << "the caller's table is required";
}

TEST_F(ProductTableTest, LargeLotFlagFollowsTheNumberOfCarts)
{
    AddProduct(u"1"_s);
    AddProduct(u"2"_s, {{85, u"5"_s}, {86, u"3"_s}});
    struct Case {
        const char *product;
        double carts;
        const char *flag;
    };
    // Product 1 has no limits of its own: up to and including 1 cart gives N, above 1 gives J, and
    // 99 is still J while 99.6 gives +. A negative number gives no flag. Product 2 has 5 in field
    // 85 and 3 in field 86: 4 carts is below the 5 but above the 3 and gives +, so the limit for +
    // does not wait for the one for J. The unknown product 99 gets J at 1.5 carts, as product 1
    // does.
    const Case cases[] = {{"1", 0, "N"},  {"1", 1, "N"},     {"1", 1.001, "J"}, {"1", 1.5, "J"},
                          {"1", 99, "J"}, {"1", 99.6, "+"},  {"1", -1, ""},     {"2", 4, "+"},
                          {"2", 2, "N"},  {"99", 1.5, "J"}};
    for (const Case &c : cases) {
        EXPECT_EQ(GetLargeLotFlagForCarts(nullptr, Nr(c.product), c.carts), QString::fromUtf8(c.flag))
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
    // A result of 0 means that no field belongs to the combination, as when direct and mediation
    // are both set. The auction code must have its full six characters: FH without its blanks
    // finds nothing. An empty flag counts as N, so both give field 57.
    const Case cases[] = {
        {"FH    ", "N", "N", false, false, 57}, {"FH    ", "N", "", false, false, 57},
        {"FH    ", "R", "J", false, false, 67}, {"FH    ", "B", "+", false, false, 77},
        {"VON   ", "O", "N", true, false, 102}, {"VBA   ", "A", "J", false, true, 111},
        {"VBA   ", "V", "N", true, true, 0},    {"FH    ", "O", "N", false, false, 0},
        {"VRM   ", "M", "+", false, false, 115}, {"FH", "N", "N", false, false, 0},
        {"VBA   ", "V", "J", false, false, 70},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AuctionGroupField(QString::fromUtf8(c.auction), QString::fromUtf8(c.location), QString::fromUtf8(c.flag), c.direct, c.mediation), c.field)
            << c.auction << c.location << " " << c.flag;
    }
    // With no limits in fields 85 and 86, 3 carts makes the flag J, and that flag then picks the
    // group field: 65 (G12) instead of 57 (A12), which is the field for N.
    AddProduct(u"5"_s, {{57, u"A12"_s}, {65, u"G12"_s}});
    QString flag, group;
    DetermineProductLargeLot(nullptr, Nr("5"), u"FH    "_s, u"N"_s, 3, false, false, flag, group);
    EXPECT_EQ(flag, u"J"_s);
    EXPECT_EQ(group, u"G12"_s);
    // Location B leads to a field this product leaves blank, so the group is empty and does not
    // fall back on another location's.
    EXPECT_EQ(GetProductAuctionGroup(nullptr, Nr("5"), u"FH    "_s, u"B"_s, u"N"_s, false, false), QString());
}

TEST_F(ProductTableTest, VbnCodeAndSortValuesFindTheFirstActiveMatchingProduct)
{
    // Product 3 recognises position 1 (S20 = "  5"), product 4 has no
    // recognised positions, product 2 is not active.
    AddProduct(u"2"_s, {{2, Vbn("1234")}, {39, u"N"_s}});
    // J in field 50 switches on the check of position 1, whose code is in field 16 and value in
    // field 8. Product 4 has a code and value too, but without that J they are not compared.
    AddProduct(u"3"_s, {{2, Vbn("1234")}, {16, u"S20"_s}, {8, u"  5"_s}, {50, u"J"_s}});
    AddProduct(u"4"_s, {{2, Vbn("1234")}, {16, u"S20"_s}, {8, u"070"_s}});
    const QStringList codes{u"S05"_s, u"S20"_s};
    // Leading zeros of the searched value and leading blanks of the stored one do not count, so
    // 005 and 5 both match the stored "  5". With " 05" the zero stays, product 3 fails and
    // product 4, which checks nothing, is found.
    EXPECT_EQ(FindProductByVbnAndSortValues(nullptr, u"1234"_s, codes, {u"x"_s, u"005"_s}), Nr("3"));
    EXPECT_EQ(FindProductByVbnAndSortValues(nullptr, u"1234"_s, codes, {u"x"_s, u"5"_s}), Nr("3"));
    EXPECT_EQ(FindProductByVbnAndSortValues(nullptr, u"1234"_s, codes, {u"x"_s, u" 05"_s}), Nr("4"))
        << "a blank before the zeros keeps them";
    // Without S20 among the given codes product 3 cannot be recognised, which leaves product 4.
    EXPECT_EQ(FindProductByVbnAndSortValues(nullptr, u"1234"_s, {u"S05"_s}, {u"5"_s}), Nr("4"));
    EXPECT_EQ(FindProductByVbnAndSortValues(nullptr, u"9999"_s, codes, {u"x"_s, u"5"_s}), QString());
}

TEST_F(ProductTableTest, AuctionMessageCharacteristicsRecogniseAProductOverEightPositionsAndQuality)
{
    // Field 4 is the position of the sort code. The products below store no codes themselves, so
    // these records tell that their position 1 is S20 and position 5 is S05.
    AddRecord(u"VBNSCD"_s, {{1, Vbn("777")}, {2, u"S20"_s}, {4, u" 1"_s}});
    AddRecord(u"VBNSCD"_s, {{1, Vbn("777")}, {2, u"S05"_s}, {4, u" 5"_s}});
    // Product 8 also checks position 5 (its extra value for S05) and the
    // quality; product 9 only position 1.
    AddProduct(u"8"_s, {{2, Vbn("777")}, {8, u"060"_s}, {50, u"J"_s}, {127, u"J"_s}, {131, u"J"_s}, {20, u"A1"_s}});
    AddProduct(u"9"_s, {{2, Vbn("777")}, {8, u"060"_s}, {50, u"J"_s}});
    AddRecord(u"PRDSRT"_s, {{1, Nr("8")}, {2, u"S05"_s}, {3, u"010"_s}});

    // Builds a message's characteristics in the given order; the caller owns the list and passes
    // it on by reference.
    auto message = [](std::initializer_list<std::pair<const char *, const char *>> items) {
        auto list = std::make_unique<TVeilPrdKnmList>();
        for (const auto &[code, value] : items) {
            TVeilPrdKnm &item = list->Items(list->Add());
            item.Code = QString::fromUtf8(code);
            item.Value = QString::fromUtf8(value);
        }
        return list;
    };
    // Products 8 and 9 both fit this message, and the one with more checks must come back. S98
    // carries the quality, and its leading blank does not prevent a match with A1.
    auto full = message({{"S20", "060"}, {"S05", "010"}, {"S98", " A1"}});
    EXPECT_EQ(FindProductByVbnAndAuctionSorting(nullptr, nullptr, Vbn("777"), *full), Nr("8"));
    // Only the quality differs: product 8 drops out, while product 9 does not check it and still
    // fits.
    auto otherQuality = message({{"S20", "060"}, {"S05", "010"}, {"S98", " B1"}});
    EXPECT_EQ(FindProductByVbnAndAuctionSorting(nullptr, nullptr, Vbn("777"), *otherQuality), Nr("9"));
    auto otherValue = message({{"S20", "070"}});
    EXPECT_EQ(FindProductByVbnAndAuctionSorting(nullptr, nullptr, Vbn("777"), *otherValue), QString());
    EXPECT_EQ(FindProductByVbnAndAuctionSorting(nullptr, nullptr, Vbn("778"), *full), QString())
        << "a VBN product without sort codes recognises nothing";
}

TEST_F(ProductTableTest, OrderLineCharacteristicsKeepWhatTheLineHoldsAndTakeTheRestFromTheProduct)
{
    AddProduct(u"6"_s, {{2, Vbn("55")}, {16, u"S20"_s}, {8, u"060"_s}, {17, u"S05"_s}, {9, u"010"_s},
                        {45, u"1"_s}, {48, u"K1A"_s}, {49, u"K2A"_s}});
    AddRecord(u"PRDSRT"_s, {{1, Nr("6")}, {2, u"S62"_s}, {3, u"003"_s}});
    // S05 is already the product's own second code, so this record must not appear in the result:
    // the value there stays 010, not 999.
    AddRecord(u"PRDSRT"_s, {{1, Nr("6")}, {2, u"S05"_s}, {3, u"999"_s}});
    AddRecord(u"PRDSRT"_s, {{1, Nr("6")}, {2, u"S70"_s}, {3, u""_s}});

    TProductSortCharacteristics read;
    // A value the line already holds is kept, while the VBN code is always taken from the product:
    // old becomes 55 here, and is emptied below for an unknown product.
    read.values[0] = u"070"_s;
    read.vbnCode = u"old"_s;
    ASSERT_TRUE(ReadProductSortCharacteristics(nullptr, Nr("6"), read));
    EXPECT_EQ(read.values[0], u"070"_s);
    EXPECT_EQ(read.values[1], u"010"_s);
    EXPECT_EQ(read.k01, u"K1A"_s);
    EXPECT_EQ(read.vbnCode, Vbn("55"));
    TProductSortCharacteristics unknown;
    unknown.vbnCode = u"old"_s;
    ReadProductSortCharacteristics(nullptr, Nr("99"), unknown);
    EXPECT_EQ(unknown.vbnCode, QString());

    auto prod = OpenTable(u"PROD"_s);
    auto extra = OpenTable(u"PRDSRT"_s);
    QStringList codes, values;
    // The code text overrides K02 (characters 20-22) and keeps K01 (blanks).
    const QString codeText = QString(16, QLatin1Char('x')) + u"   K2B2  "_s;
    // Character 23 of the code text, the 2 after K2B, replaces the product's own 1 as P01. The
    // record of S70 without a value is listed with three blanks. The result is not the length of
    // the lists: 7 for eight entries here, 3 for four in the next call.
    const int count = ApplyProductSortDefaults(extra.get(), prod.get(), Nr("6"), {}, codeText, u"S97"_s,
                                               false, &codes, &values);
    EXPECT_EQ(codes, (QStringList{u"S20"_s, u"S05"_s, u"P01"_s, u"K01"_s, u"K02"_s, u"S62"_s, u"S70"_s,
                                  u"S97"_s}));
    EXPECT_EQ(values, (QStringList{u"060"_s, u"010"_s, u"2"_s, u"K1A"_s, u"K2B"_s, u"003"_s, u"   "_s, u"S97"_s}));
    EXPECT_EQ(count, 7);

    codes.clear();
    values.clear();
    // The given 070 goes before the product's 060 at position 1. With no code text P01, K01 and
    // K02 disappear altogether, although the product has values for them.
    EXPECT_EQ(ApplyProductSortDefaults(extra.get(), prod.get(), Nr("6"), {u"070"_s}, QString(), QString(), false,
                                       &codes, &values),
              3);
    EXPECT_EQ(codes, (QStringList{u"S20"_s, u"S05"_s, u"S62"_s, u"S70"_s}))
        << "an empty code text clears the defaults";
    EXPECT_EQ(values.first(), u"070"_s);
    // Without the table of extra sortings the call gives 0, even though the product table is
    // there.
    EXPECT_EQ(ApplyProductSortDefaults(nullptr, prod.get(), Nr("6"), {}, QString(), QString(), false, &codes,
                                       &values),
              0);
}

} // namespace
