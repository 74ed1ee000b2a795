// A buyer's own records of products: the look-up by packaging and units,
// and the record read for a new line.

#include "orders/relation_products.h"
#include "orders/tests/order_test_support.h"

using namespace orders_test;
namespace rf = relation_product_fields;

namespace {

class RelationProductsTest : public OrdersTest {
protected:
    void AddRelationProduct(int relation, int product, std::map<int, QString> fields)
    {
        fields[rf::kRelation] = N(relation, 6);
        fields[rf::kProduct] = N(product, 7);
        Add(S("RELPROD"), fields);
    }
};

TEST_F(RelationProductsTest, LookupMatchesPackagingAndUnitsWithBlankAsAny)
{
    // Two records of one relation and product would not come from the
    // window, but older data can hold them: the walk takes the first match.
    AddRelationProduct(12, 7,
        { { rf::kPackaging, S("    ") }, { rf::kUnits, S("    ") }, { rf::kPrice, S("   1.000") },
            { rf::kCode1, S("BLANK") } });
    AddRelationProduct(13, 7,
        { { rf::kPackaging, S("581 ") }, { rf::kUnits, S("  10") }, { rf::kPrice, S("   2.500") },
            { rf::kRemark1, S("opm") }, { rf::kCode1, S("A-581") }, { rf::kCode2, S("B-581") } });
    struct Case {
        const char *name;
        int relation;
        const char *packaging;
        const char *units;
        bool found;
        const char *code1;
    };
    const Case cases[] = {
        { "blank packaging and units take the first record", 12, "", "", true, "BLANK" },
        { "a blank stored packaging matches ZZZ", 12, "ZZZ", "", true, "BLANK" },
        { "a blank stored packaging does not match a code", 12, "581", "", false, "BLANK" },
        { "packaging and units equal", 13, " 581", "10 ", true, "A-581" },
        { "other units", 13, "581", "20", false, "A-581" },
        { "units alone", 13, "", "10", true, "A-581" },
        { "no record of the relation", 14, "", "", false, "given" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TRelationProductMatch match;
        match.packaging = S(c.packaging);
        match.units = S(c.units);
        match.code1 = S("given");
        EXPECT_EQ(
            LookupRelationProduct(nullptr, QString::number(c.relation), S("7"), match), c.found);
        EXPECT_EQ(match.code1.trimmed(), S(c.code1));
        if (c.found) {
            EXPECT_EQ(match.packaging.size(), 4);
        } else {
            EXPECT_EQ(match.packaging, S(c.packaging));
        }
    }
    TRelationProductMatch match;
    ASSERT_TRUE(LookupRelationProduct(nullptr, S("13"), S("7"), match));
    EXPECT_EQ(match.price, S("   2.500"));
    EXPECT_EQ(match.remark1.trimmed(), S("opm"));
    EXPECT_EQ(match.code2.trimmed(), S("B-581"));
    EXPECT_EQ(match.units, S("  10"));
    EXPECT_FALSE(LookupRelationProduct(nullptr, S(""), S("7"), match));
    EXPECT_FALSE(LookupRelationProduct(nullptr, S("13"), S(" "), match));
}

TEST_F(RelationProductsTest, ReadGivesTheRecordOfRelationAndProduct)
{
    AddRelationProduct(
        13, 7, { { rf::kDescription, S("Roos Avalanche") }, { rf::kDecorum, S("D") } });
    TStrList record;
    ASSERT_TRUE(ReadRelationProduct(nullptr, S("13"), S("7"), record));
    EXPECT_EQ(record.Get(rf::kDescription).trimmed(), S("Roos Avalanche"));
    EXPECT_EQ(record.Get(rf::kDecorum), S("D"));
    EXPECT_FALSE(ReadRelationProduct(nullptr, S("13"), S("8"), record));
    EXPECT_TRUE(record.IsEmpty());
    EXPECT_FALSE(ReadRelationProduct(nullptr, S("1"), S("7"), record));
}

} // namespace
