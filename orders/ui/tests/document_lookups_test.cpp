// The documents' look-up of a line's product: the line's product field is
// one character wider than the product number, and a number stored
// right-aligned in it must find its own product, never the one its leading
// characters name.

#include "orders/ui/document_lookups.h"

#include "document_test_support.h"

namespace {

using namespace document_test;

class DocumentLookupsTest : public OrderDocumentsTest { };

TEST_F(DocumentLookupsTest, ALinesProductFindsItsOwnProduct)
{
    AddRecord(S("PROD"), {{1, N(1, 7)}, {3, S("Chrysant")}});
    AddRecord(S("PROD"), {{1, N(1234567, 7)}, {3, S("Pioen")}});
    AddRecord(S("PROD"), {{1, N(123456, 7)}, {3, S("Lelie")}});
    auto products = OpenTable(S("PROD"));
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
        const bool found = order_documents::PositionOnProduct(products.get(), S(c.line));
        EXPECT_EQ(found, *c.description != '\0') << c.line;
        if (found) {
            EXPECT_EQ(products->GetFieldText(3).trimmed(), S(c.description)) << c.line;
        }
    }
}

} // namespace
