// The product merge and the product conversions.

#include "products/tests/products_test_support.h"

#include "core/data_version_update.h"
#include "products/product_merge.h"

using namespace Qt::StringLiterals;

using namespace products_test;

namespace {

class ProductMergeTest : public ProductsTest {
protected:
    static QString Num(int n, int width) { return QString::number(n).rightJustified(width, u' '); }

    // One OVERZS line as the overview selection editor writes it.
    void AddSelectionLine(int overview, const char *kind, int sequence, const QString &key)
    {
        AddRecord(u"OVERZS"_s,
                  {{1, Num(overview, 6)}, {2, QString::fromLatin1(kind)}, {3, Num(sequence, 4)}, {4, key}});
    }

    // The records that are not blank, as "f1|f2|..." of the listed fields
    // (trimmed), sorted.
    QStringList Rows(const QString &name, std::initializer_list<int> fields)
    {
        QStringList rows;
        auto table = OpenTable(name);
        for (table->SetIndexNr(0), table->First(); !table->Eof(); table->Next()) {
            if (IsBlank(table->GetFieldPadded(1))) {
                continue;
            }
            QStringList parts;
            for (int f : fields) {
                parts.append(TrimBoth(table->GetFieldPadded(f)));
            }
            rows.append(parts.join(u'|'));
        }
        rows.sort();
        return rows;
    }
};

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

// The products of a saved overview selection are OVERZS lines of kind "P"
// (overview, kind, running number, key). The merge carries them to the
// target; a selection that already holds the target keeps one line of it,
// the running numbers stay 1..n (the overviews take a kind as selected
// when its line 1 exists) and OVERZK field 8 stays the count of its "P"
// lines. Lines of other kinds are no products, whatever their key.
TEST_F(ProductMergeTest, MergeCarriesTheProductLinesOfSavedOverviewSelections)
{
    AddProduct(u"12"_s);
    AddProduct(u"15"_s);
    AddProduct(u"20"_s);
    AddProduct(u"30"_s);
    // Selection 1 holds only the merged product.
    AddRecord(u"OVERZK"_s, {{1, Num(1, 6)}, {2, u"Alleen 12"_s}, {8, Num(1, 5)}});
    AddSelectionLine(1, "P", 1, Nr("12"));
    // Selection 2 holds the merged product, another one and the target.
    AddRecord(u"OVERZK"_s, {{1, Num(2, 6)}, {2, u"Drie producten"_s}, {8, Num(3, 5)}});
    AddSelectionLine(2, "P", 1, Nr("12"));
    AddSelectionLine(2, "P", 2, Nr("20"));
    AddSelectionLine(2, "P", 3, Nr("15"));
    // Selection 3 has a relation line whose key begins like the merged
    // product and a product line of another product.
    AddRecord(u"OVERZK"_s, {{1, Num(3, 6)}, {2, u"Geen 12"_s}, {7, Num(1, 5)}, {8, Num(1, 5)}});
    AddSelectionLine(3, "R", 1, Nr("12"));
    AddSelectionLine(3, "P", 1, Nr("30"));

    Shown().AddAnswers({kChoiceSecond});
    ASSERT_TRUE(MergeProducts(nullptr, nullptr, Nr("15"), Nr("12")));

    EXPECT_EQ(Rows(u"OVERZS"_s, {1, 2, 3, 4}),
              (QStringList{u"1|P|1|15"_s, u"2|P|1|15"_s, u"2|P|2|20"_s, u"3|P|1|30"_s, u"3|R|1|12"_s}));
    EXPECT_EQ(Rows(u"OVERZK"_s, {1, 7, 8}), (QStringList{u"1||1"_s, u"2||2"_s, u"3|1|1"_s}));
    // The key keeps the product number's stored form, as the editor writes it.
    auto lines = OpenTable(u"OVERZS"_s);
    QStringList productKeys;
    for (lines->SetIndexNr(0), lines->First(); !lines->Eof(); lines->Next()) {
        if (lines->GetFieldPadded(2) == u"P"_s) {
            productKeys.append(lines->GetFieldPadded(4).left(kProductNumberWidth));
        }
    }
    productKeys.sort();
    EXPECT_EQ(productKeys, (QStringList{Nr("15"), Nr("15"), Nr("20"), Nr("30")}));
}

// An order line keeps its product right-aligned in ORPRD's own width (8);
// lines stored before keep PROD's form there (right-aligned in 7 and a
// blank). The merge moves both to the target in the line's form, with the
// target's search code, and leaves other products' lines alone.
TEST_F(ProductMergeTest, MergeMovesOrderLinesOfEitherStoredFormToTheTargetInTheLinesForm)
{
    AddProduct(u"12"_s, {{31, u"OUD"_s}});
    AddProduct(u"15"_s, {{31, u"NIEUW"_s}});
    AddProduct(u"120"_s, {{31, u"ANDER"_s}});
    auto addLine = [&](int line, const QString &product) {
        AddRecord(u"ORDREG"_s, {{1, u"001     1"_s}, {2, u"     1"_s}, {3, Num(line, 3)}, {6, product}});
    };
    addLine(1, u"      12"_s);
    addLine(2, Nr("12") + u" "_s);
    addLine(3, u"     120"_s);

    Shown().AddAnswers({kChoiceSecond});
    ASSERT_TRUE(MergeProducts(nullptr, nullptr, Nr("15"), Nr("12")));

    QStringList stored;
    auto lines = OpenTable(u"ORDREG"_s);
    for (lines->SetIndexNr(0), lines->First(); !lines->Eof(); lines->Next()) {
        if (!IsBlank(lines->GetFieldPadded(1))) {
            stored.append(lines->GetFieldPadded(3) + u"|"_s + lines->GetFieldPadded(6) + u"|"_s +
                          lines->GetFieldPadded(7));
        }
    }
    EXPECT_EQ(stored, (QStringList{u"  1|      15|NIEUW     "_s, u"  2|      15|NIEUW     "_s,
                                   u"  3|     120|          "_s}));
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
