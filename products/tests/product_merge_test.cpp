// The product merge and the product conversions.

#include "products/tests/products_test_support.h"

#include "core/data_version_update.h"
#include "products/product_merge.h"

using namespace Qt::StringLiterals;

using namespace products_test;

namespace {

class ProductMergeTest : public ProductsTest {};

TEST_F(ProductMergeTest, MergingMovesTheSourcesRowsToTheTargetAndDropsRowsThatWouldCollide)
{
    AddProduct(u"12"_s, {{31, u"OUD"_s}});
    AddProduct(u"15"_s, {{31, u"NIEUW"_s}});
    AddRecord(u"PRDSRT"_s, {{1, Nr("12")}, {2, u"S05"_s}, {3, u"010"_s}});
    AddRecord(u"PRDSRT"_s, {{1, Nr("12")}, {2, u"S62"_s}, {3, u"003"_s}});
    AddRecord(u"PRDSRT"_s, {{1, Nr("15")}, {2, u"S05"_s}, {3, u"020"_s}});
    AddRecord(u"PRODBEL"_s, {{1, Nr("12")}, {2, u"575"_s}});

    Shown().AddAnswers({kChoiceFirst});
    EXPECT_FALSE(MergeProducts(nullptr, nullptr, Nr("15"), Nr("12"))) << "Nee changes nothing";
    EXPECT_EQ(CountRecords(u"PRDSRT"_s, 1, Nr("12")), 2);

    Shown().AddAnswers({kChoiceSecond});
    ASSERT_TRUE(MergeProducts(nullptr, nullptr, Nr("15"), Nr("12")));
    EXPECT_EQ(CountRecords(u"PRDSRT"_s, 1, Nr("12")), 0);
    EXPECT_EQ(CountRecords(u"PRDSRT"_s, 1, Nr("15")), 2) << "the target's own S05 stays, the source's goes";
    EXPECT_EQ(CountRecords(u"PRDSRT"_s, 3, u"020"_s), 1);
    EXPECT_EQ(CountRecords(u"PRDSRT"_s, 3, u"003"_s), 1);
    EXPECT_EQ(CountRecords(u"PRODBEL"_s, 1, Nr("15")), 1);
    EXPECT_EQ(ProductText(u"12"_s, 31), u"OUD"_s) << "the source product itself stays";
    const auto question = Shown().ShownOf(TShownItem::What::Question).back().question;
    EXPECT_EQ(question.lines.value(0),
              u"Alle handelingen met product 12 zullen worden overgezet naar product: 15"_s);
}

TEST_F(ProductMergeTest, AMergeIntoAMissingOrTheSameProductIsRefusedWithAMessage)
{
    AddProduct(u"12"_s);
    EXPECT_FALSE(MergeProducts(nullptr, nullptr, Nr("99"), Nr("12")));
    EXPECT_FALSE(MergeProducts(nullptr, nullptr, Nr("12"), Nr("12")));
    EXPECT_EQ(Shown().ShownOf(TShownItem::What::Question).size(), 0u);
    EXPECT_EQ(Shown().MessageTexts().size(), 2);
}

TEST_F(ProductMergeTest, ConversionsFillThePlainNumberPositionSortCodesAndZeroFillValues)
{
    AddProduct(u"7"_s);
    AddRecord(u"VBNSCD"_s, {{1, Vbn("55")}, {2, u"S20"_s}, {4, u" 1"_s}});
    AddRecord(u"VBNSCD"_s, {{1, Vbn("55")}, {2, u"S05"_s}, {4, u" 2"_s}});
    AddRecord(u"VBNSCD"_s, {{1, Vbn("55")}, {2, u"S62"_s}, {4, u" 5"_s}});
    AddProduct(u"8"_s, {{2, Vbn("55")}, {16, u"S05"_s}, {8, u"5"_s}, {17, u"S99"_s}, {9, u"ABC"_s}, {18, u"S20"_s},
                        {10, u"060"_s}});
    AddProduct(u"9"_s, {{8, u"12"_s}, {9, u"ABC"_s}, {10, u"120"_s}});

    TVersionConversionRegistry registry;
    RegisterProductConversions(registry);
    ASSERT_TRUE(registry.Contains(u"ConvertProductNumberKey"_s));
    EXPECT_TRUE(ConvertProductNumberKey(nullptr));
    EXPECT_EQ(ProductText(u"7"_s, 126), u"7"_s);

    EXPECT_TRUE(PositionProductSortCodes(nullptr));
    EXPECT_EQ(ProductText(u"8"_s, 16), u"S20"_s);
    EXPECT_EQ(ProductText(u"8"_s, 8), u"060"_s);
    EXPECT_EQ(ProductText(u"8"_s, 17), u"S05"_s);
    EXPECT_EQ(ProductText(u"8"_s, 9), u"5"_s);
    EXPECT_EQ(ProductText(u"8"_s, 10), QString()) << "S99 is no longer among the positions";
    EXPECT_EQ(ProductText(u"8"_s, 37), u"1"_s) << "S62 is added as an extra sorting";

    EXPECT_TRUE(ZeroFillProductSortValues(nullptr));
    EXPECT_EQ(ProductText(u"8"_s, 9), u"005"_s);
    EXPECT_EQ(ProductText(u"9"_s, 8), u"012"_s);
    EXPECT_EQ(ProductText(u"9"_s, 9), u"ABC"_s);
    EXPECT_EQ(ProductText(u"9"_s, 10), u"120"_s);
}

} // namespace
