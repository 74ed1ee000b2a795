// The documents' look-up of a line's product: the line's product field is
// one character wider than the product number, and a number stored
// right-aligned in it must find its own product, never the one its leading
// characters name.

#include "orders/ui/document_lookups.h"

#include "document_test_support.h"

using namespace Qt::StringLiterals;

namespace {

using namespace document_test;

class DocumentLookupsTest : public OrderDocumentsTest { };

TEST_F(DocumentLookupsTest, ALinesProductFindsItsOwnProduct)
{
    AddRecord(u"PROD"_s, {{1, N(1, 7)}, {3, u"Chrysant"_s}});
    AddRecord(u"PROD"_s, {{1, N(1234567, 7)}, {3, u"Pioen"_s}});
    AddRecord(u"PROD"_s, {{1, N(123456, 7)}, {3, u"Lelie"_s}});
    auto products = OpenTable(u"PROD"_s);
    struct Case {
        const char *line; // ORDREG field 6 as stored
        const char *description; // the product found; empty: none
    } const cases[] = {
        {"      11", "Tulp Rood"}, // right-aligned in the line's width, not product 1
        {"     11 ", "Tulp Rood"}, // right-aligned in the product number's width
        {"       1", "Chrysant"},
        {" 1234567", "Pioen"}, // seven digits, not 123456
        {"1234567 ", "Pioen"},
        {"12345678", ""}, // wider than any product number
        {"        ", ""},
        {"      99", ""},
    };
    for (const Case &c : cases) {
        const bool found = order_documents::PositionOnProduct(products.get(), QString::fromUtf8(c.line));
        EXPECT_EQ(found, *c.description != '\0') << c.line;
        if (found) {
            EXPECT_EQ(products->GetFieldText(3).trimmed(), QString::fromUtf8(c.description)) << c.line;
        }
    }
}

} // namespace
