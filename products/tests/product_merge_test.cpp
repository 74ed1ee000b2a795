// The product merge and the product conversions.

#include "products/tests/products_test_support.h"

#include "core/data_version_update.h"
#include "products/product_merge.h"

using namespace products_test;

namespace {

class ProductMergeTest : public ProductsTest {};

TEST_F(ProductMergeTest, MergingMovesTheSourcesRowsToTheTargetAndDropsRowsThatWouldCollide)
{
    AddProduct(S("12"), {{31, S("OUD")}});
    AddProduct(S("15"), {{31, S("NIEUW")}});
    AddRecord(S("PRDSRT"), {{1, Nr("12")}, {2, S("S05")}, {3, S("010")}});
    AddRecord(S("PRDSRT"), {{1, Nr("12")}, {2, S("S62")}, {3, S("003")}});
    AddRecord(S("PRDSRT"), {{1, Nr("15")}, {2, S("S05")}, {3, S("020")}});
    AddRecord(S("PRODBEL"), {{1, Nr("12")}, {2, S("575")}});

    Shown().AddAnswers({kChoiceFirst});
    EXPECT_FALSE(MergeProducts(nullptr, nullptr, Nr("15"), Nr("12"))) << "Nee changes nothing";
    EXPECT_EQ(CountRecords(S("PRDSRT"), 1, Nr("12")), 2);

    Shown().AddAnswers({kChoiceSecond});
    ASSERT_TRUE(MergeProducts(nullptr, nullptr, Nr("15"), Nr("12")));
    EXPECT_EQ(CountRecords(S("PRDSRT"), 1, Nr("12")), 0);
    EXPECT_EQ(CountRecords(S("PRDSRT"), 1, Nr("15")), 2) << "the target's own S05 stays, the source's goes";
    EXPECT_EQ(CountRecords(S("PRDSRT"), 3, S("020")), 1);
    EXPECT_EQ(CountRecords(S("PRDSRT"), 3, S("003")), 1);
    EXPECT_EQ(CountRecords(S("PRODBEL"), 1, Nr("15")), 1);
    EXPECT_EQ(ProductText(S("12"), 31), S("OUD")) << "the source product itself stays";
    const auto question = Shown().ShownOf(TShownItem::What::Question).back().question;
    EXPECT_EQ(question.lines.value(0),
              S("Alle handelingen met product 12 zullen worden overgezet naar product: 15"));
}

TEST_F(ProductMergeTest, AMergeIntoAMissingOrTheSameProductIsRefusedWithAMessage)
{
    AddProduct(S("12"));
    EXPECT_FALSE(MergeProducts(nullptr, nullptr, Nr("99"), Nr("12")));
    EXPECT_FALSE(MergeProducts(nullptr, nullptr, Nr("12"), Nr("12")));
    EXPECT_EQ(Shown().ShownOf(TShownItem::What::Question).size(), 0u);
    EXPECT_EQ(Shown().MessageTexts().size(), 2);
}

TEST_F(ProductMergeTest, ConversionsFillThePlainNumberPositionSortCodesAndZeroFillValues)
{
    AddProduct(S("7"));
    AddRecord(S("VBNSCD"), {{1, Vbn("55")}, {2, S("S20")}, {4, S(" 1")}});
    AddRecord(S("VBNSCD"), {{1, Vbn("55")}, {2, S("S05")}, {4, S(" 2")}});
    AddRecord(S("VBNSCD"), {{1, Vbn("55")}, {2, S("S62")}, {4, S(" 5")}});
    AddProduct(S("8"), {{2, Vbn("55")}, {16, S("S05")}, {8, S("5")}, {17, S("S99")}, {9, S("ABC")}, {18, S("S20")},
                        {10, S("060")}});
    AddProduct(S("9"), {{8, S("12")}, {9, S("ABC")}, {10, S("120")}});

    TVersionConversionRegistry registry;
    RegisterProductConversions(registry);
    ASSERT_TRUE(registry.Contains(S("ConvertProductNumberKey")));
    EXPECT_TRUE(ConvertProductNumberKey(nullptr));
    EXPECT_EQ(ProductText(S("7"), 126), S("7"));

    EXPECT_TRUE(PositionProductSortCodes(nullptr));
    EXPECT_EQ(ProductText(S("8"), 16), S("S20"));
    EXPECT_EQ(ProductText(S("8"), 8), S("060"));
    EXPECT_EQ(ProductText(S("8"), 17), S("S05"));
    EXPECT_EQ(ProductText(S("8"), 9), S("5"));
    EXPECT_EQ(ProductText(S("8"), 10), QString()) << "S99 is no longer among the positions";
    EXPECT_EQ(ProductText(S("8"), 37), S("1")) << "S62 is added as an extra sorting";

    EXPECT_TRUE(ZeroFillProductSortValues(nullptr));
    EXPECT_EQ(ProductText(S("8"), 9), S("005"));
    EXPECT_EQ(ProductText(S("9"), 8), S("012"));
    EXPECT_EQ(ProductText(S("9"), 9), S("ABC"));
    EXPECT_EQ(ProductText(S("9"), 10), S("120"));
}

} // namespace
