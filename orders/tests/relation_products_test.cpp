// A buyer's own records of products: the look-up by packaging and units,
// and the record read for a new line.

#include "orders/relation_products.h"
#include "orders/tests/order_test_support.h"

using namespace Qt::StringLiterals;

using namespace orders_test;
namespace rf = relation_product_fields;

namespace {

// The tests store products under a relation and then search them with loosely typed numbers,
// packaging and units. The look-up takes its search values from a match object and writes its
// findings into the same object, so the tests check what is left there after a miss as well as
// after a hit. The plain read fills a list indexed by field number instead.
class RelationProductsTest : public OrdersTest {
protected:
    void AddRelationProduct(int relation, int product, std::map<int, QString> fields)
    {
        // The key fields are stored right-aligned, six positions for the relation and seven for
        // the product; the look-ups below pass them unpadded.
        fields[rf::kRelation] = N(relation, 6);
        fields[rf::kProduct] = N(product, 7);
        Add(u"RELPROD"_s, fields);
    }
};

TEST_F(RelationProductsTest, LookupMatchesPackagingAndUnitsWithBlankAsAny)
{
    // Two records of one relation and product would not come from the
    // window, but older data can hold them: the walk takes the first match.
    AddRelationProduct(12, 7,
        { { rf::kPackaging, u"    "_s }, { rf::kUnits, u"    "_s }, { rf::kPrice, u"   1.000"_s },
            { rf::kCode1, u"BLANK"_s } });
    AddRelationProduct(13, 7,
        { { rf::kPackaging, u"581 "_s }, { rf::kUnits, u"  10"_s }, { rf::kPrice, u"   2.500"_s },
            { rf::kRemark1, u"opm"_s }, { rf::kCode1, u"A-581"_s }, { rf::kCode2, u"B-581"_s } });
    struct Case {
        const char *name;
        int relation;
        const char *packaging;
        const char *units;
        bool found;
        const char *code1;
    };
    // Code 1 is expected even in the rows that are not found: the record was read but its
    // packaging or units did not fit. A caller therefore has to go by the return value and not by
    // a filled code. Only where the relation has no record does "given" survive.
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
        match.packaging = QString::fromUtf8(c.packaging);
        match.units = QString::fromUtf8(c.units);
        // A recognisable start value shows whether the look-up wrote to the field at all.
        match.code1 = u"given"_s;
        EXPECT_EQ(
            LookupRelationProduct(nullptr, QString::number(c.relation), u"7"_s, match), c.found);
        EXPECT_EQ(match.code1.trimmed(), QString::fromUtf8(c.code1));
        if (c.found) {
            // After a hit the stored text replaces the typed one at its full width of four: " 581"
            // comes back as "581 " and an empty packaging as four spaces.
            EXPECT_EQ(match.packaging.size(), 4);
        } else {
            // After a miss the typed packaging is left as it was.
            EXPECT_EQ(match.packaging, QString::fromUtf8(c.packaging));
        }
    }
    // A match without packaging and units accepts the first record, and the remaining fields are
    // then filled from it.
    TRelationProductMatch match;
    ASSERT_TRUE(LookupRelationProduct(nullptr, u"13"_s, u"7"_s, match));
    EXPECT_EQ(match.price, u"   2.500"_s);
    EXPECT_EQ(match.remark1.trimmed(), u"opm"_s);
    EXPECT_EQ(match.code2.trimmed(), u"B-581"_s);
    EXPECT_EQ(match.units, u"  10"_s);
    // A blank relation or product finds nothing, even though the match still holds the values of
    // the earlier hit.
    EXPECT_FALSE(LookupRelationProduct(nullptr, u""_s, u"7"_s, match));
    EXPECT_FALSE(LookupRelationProduct(nullptr, u"13"_s, u" "_s, match));
}

TEST_F(RelationProductsTest, ReadGivesTheRecordOfRelationAndProduct)
{
    AddRelationProduct(
        13, 7, { { rf::kDescription, u"Roos Avalanche"_s }, { rf::kDecorum, u"D"_s } });
    TStrList record;
    ASSERT_TRUE(ReadRelationProduct(nullptr, u"13"_s, u"7"_s, record));
    EXPECT_EQ(record.Get(rf::kDescription).trimmed(), u"Roos Avalanche"_s);
    EXPECT_EQ(record.Get(rf::kDecorum), u"D"_s);
    EXPECT_FALSE(ReadRelationProduct(nullptr, u"13"_s, u"8"_s, record));
    // A miss empties the list, so the values of product 7 cannot be taken for those of product 8.
    EXPECT_TRUE(record.IsEmpty());
    // The relation is compared as a whole number in its field: 1 does not find 13.
    EXPECT_FALSE(ReadRelationProduct(nullptr, u"1"_s, u"7"_s, record));
}

} // namespace
