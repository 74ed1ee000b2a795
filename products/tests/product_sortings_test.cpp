// The extra sorting characteristics of a product (PRDSRT) kept in step with
// its VBN product, on real tables.

#include "products/product_sortings.h"

#include "products/tests/products_test_support.h"

namespace {

using namespace products_test;

class ProductSortingsTest : public ProductsTest {
protected:
    void SetUp() override
    {
        ProductsTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // VBN product 123 lists three characteristics beyond position 4's.
        AddRecord(S("VBNSCD"), {{1, Vbn("123")}, {2, S("S20")}, {3, S("1")}, {4, S(" 1")}});
        AddRecord(S("VBNSCD"), {{1, Vbn("123")}, {2, S("S21")}, {3, S("2")}, {4, S(" 2")}});
        AddRecord(S("VBNSCD"), {{1, Vbn("123")}, {2, S("L11")}, {3, S("2")}, {4, S(" 5")}});
    }
    QStringList Codes(const QString &product, QStringList *values = nullptr)
    {
        QStringList codes;
        QStringList found;
        EXPECT_TRUE(ListProductSortOverrides(nullptr, product, codes, found, true));
        if (values != nullptr) {
            *values = found;
        }
        for (QString &code : codes) {
            code = code.trimmed();
        }
        return codes;
    }
};

TEST_F(ProductSortingsTest, TheVbnProductsCharacteristicsBeyondTheOwnFourGetARecord)
{
    // Two of the three listed characteristics are among the product's own
    // codes; the product also has a record of its own choice and one of an
    // own code.
    AddRecord(S("PRDSRT"), {{1, Nr("10")}, {2, S("S21")}, {3, S("005")}});
    AddRecord(S("PRDSRT"), {{1, Nr("10")}, {2, S("X01")}, {3, S("abc")}});
    AddRecord(S("PRDSRT"), {{1, Nr("20")}, {2, S("S21")}, {3, S("001")}});
    int added = -1;
    int kept = -1;
    SyncProductSortOverrides(nullptr, nullptr, nullptr, Nr("10"), Vbn("123"),
                             {S("S20"), S("S21"), QString(), QString()}, added, kept);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(kept, 1) << "the record of the product's own choice";
    QStringList values;
    EXPECT_EQ(Codes(Nr("10"), &values), (QStringList{S("L11"), S("X01")}));
    EXPECT_EQ(values.value(0).trimmed(), QString()) << "a new record has no value yet";
    EXPECT_EQ(values.value(1).trimmed(), S("abc"));
    EXPECT_EQ(Codes(Nr("20")), QStringList{S("S21")}) << "another product is left alone";

    // Run again: nothing more to add.
    SyncProductSortOverrides(nullptr, nullptr, nullptr, Nr("10"), Vbn("123"),
                             {S("S20"), S("S21"), QString(), QString()}, added, kept);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(kept, 2);
}

TEST_F(ProductSortingsTest, AnEmptyValueIsListedAsStored)
{
    AddRecord(S("PRDSRT"), {{1, Nr("10")}, {2, S("S20")}});
    QStringList values;
    EXPECT_EQ(Codes(Nr("10"), &values), QStringList{S("S20")});
    EXPECT_EQ(values.value(0).trimmed(), QString());
    QStringList codes{S("ouder")};
    QStringList kept{S("ouder")};
    EXPECT_TRUE(ListProductSortOverrides(nullptr, Nr("10"), codes, kept, false));
    EXPECT_EQ(codes.size(), 2) << "appended without clearing first";
}

} // namespace
