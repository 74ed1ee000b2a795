// The extra sorting characteristics of a product (PRDSRT) kept in step with
// its VBN product, on real tables.

#include "products/product_sortings.h"

#include "products/tests/products_test_support.h"

using namespace Qt::StringLiterals;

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
        AddRecord(u"VBNSCD"_s, {{1, Vbn("123")}, {2, u"S20"_s}, {3, u"1"_s}, {4, u" 1"_s}});
        AddRecord(u"VBNSCD"_s, {{1, Vbn("123")}, {2, u"S21"_s}, {3, u"2"_s}, {4, u" 2"_s}});
        AddRecord(u"VBNSCD"_s, {{1, Vbn("123")}, {2, u"L11"_s}, {3, u"2"_s}, {4, u" 5"_s}});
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
    AddRecord(u"PRDSRT"_s, {{1, Nr("10")}, {2, u"S21"_s}, {3, u"005"_s}});
    AddRecord(u"PRDSRT"_s, {{1, Nr("10")}, {2, u"X01"_s}, {3, u"abc"_s}});
    AddRecord(u"PRDSRT"_s, {{1, Nr("20")}, {2, u"S21"_s}, {3, u"001"_s}});
    int added = -1;
    int kept = -1;
    SyncProductSortOverrides(nullptr, nullptr, nullptr, Nr("10"), Vbn("123"),
                             {u"S20"_s, u"S21"_s, QString(), QString()}, added, kept);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(kept, 1) << "the record of the product's own choice";
    QStringList values;
    EXPECT_EQ(Codes(Nr("10"), &values), (QStringList{u"L11"_s, u"X01"_s}));
    EXPECT_EQ(values.value(0).trimmed(), QString()) << "a new record has no value yet";
    EXPECT_EQ(values.value(1).trimmed(), u"abc"_s);
    EXPECT_EQ(Codes(Nr("20")), QStringList{u"S21"_s}) << "another product is left alone";

    // Run again: nothing more to add.
    SyncProductSortOverrides(nullptr, nullptr, nullptr, Nr("10"), Vbn("123"),
                             {u"S20"_s, u"S21"_s, QString(), QString()}, added, kept);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(kept, 2);
}

TEST_F(ProductSortingsTest, AnEmptyValueIsListedAsStored)
{
    AddRecord(u"PRDSRT"_s, {{1, Nr("10")}, {2, u"S20"_s}});
    QStringList values;
    EXPECT_EQ(Codes(Nr("10"), &values), QStringList{u"S20"_s});
    EXPECT_EQ(values.value(0).trimmed(), QString());
    QStringList codes{u"ouder"_s};
    QStringList kept{u"ouder"_s};
    EXPECT_TRUE(ListProductSortOverrides(nullptr, Nr("10"), codes, kept, false));
    EXPECT_EQ(codes.size(), 2) << "appended without clearing first";
}

} // namespace
