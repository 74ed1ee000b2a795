// Compositions of composed products, cultivations with their phases, and the
// links of products to cultivations.

#include "products/tests/products_test_support.h"

#include "products/cultivations.h"
#include "products/product_compositions.h"
#include "products/product_installation.h"
#include "products/product_stock.h"

#include <QTimer>

using namespace Qt::StringLiterals;

using namespace products_test;

namespace {

// Another workstation holds the record the table stands on and, while this
// one waits for it, posts the given fields.
void PostWhileHeld(TDbfTb &other, std::map<int, QString> fields, bool &posted)
{
    // The edit holds the record until the timer posts it. The timer fires only when events are
    // processed, so the routine under test must process them while it waits. The table and the
    // flag are captured by reference and have to outlive the timer; the fields are copied.
    other.Edit();
    QTimer::singleShot(300, [&other, fields, &posted] {
        for (const auto &[field, text] : fields)
            other.SetFieldText(field, text);
        other.Post();
        // Lets the test prove that the post really took place during the wait.
        posted = true;
    });
}

class CompositionsTest : public ProductsTest {
protected:
    // The quantity per assembled product goes into field 4 and the kind into field 7; the
    // description is the same for every part.
    void AddPart(const char *product, const char *component, const char *quantity, const char *kind)
    {
        AddRecord(u"PRDSS"_s, {{1, Nr(product)}, {2, Nr(component)}, {3, u"onderdeel"_s}, {4, QString::fromUtf8(quantity)},
                               {7, QString::fromUtf8(kind)}});
    }
};

TEST_F(CompositionsTest, TheComposableQuantityIsTheSmallestWholeNumberTheStockAllows)
{
    AddProduct(u"1"_s, {{36, u"2"_s}});
    AddProduct(u"10"_s, {{27, u"25"_s}, {38, u"J"_s}});
    AddProduct(u"11"_s, {{27, u"7"_s}, {38, u"J"_s}});
    AddProduct(u"12"_s, {{27, u"1"_s}, {38, u"N"_s}}); // keeps no stock: does not count
    AddPart("1", "10", "2", "O");
    AddPart("1", "11", "1", "L");
    AddPart("1", "12", "5", "O");
    auto products = OpenTable(u"PROD"_s);
    auto parts = OpenTable(u"PRDSS"_s);
    // 25 over 2 gives 12 whole products and 7 over 1 gives 7, so 7 is the limit. Had product 12
    // counted, its stock of 1 against 5 needed would have brought the result to 0.
    EXPECT_EQ(GetComposableQuantity(products.get(), parts.get(), Nr("1")), 7);
    EXPECT_EQ(GetComposableQuantity(products.get(), parts.get(), Nr("10")), 0) << "no components";

    AddProduct(u"2"_s, {{36, u"2"_s}});
    AddPart("2", "10", "2", "A");
    AddPart("2", "11", "0", "O"); // no quantity: does not count
    AddProduct(u"13"_s, {{27, u"-3"_s}, {38, u"J"_s}});
    // Only component 10 counts, 25 over 2 being 12. The part with quantity 0 has to be passed
    // over, as it would otherwise be a divisor. Without a products table from the caller the
    // result is reached all the same.
    EXPECT_EQ(GetComposableQuantity(nullptr, parts.get(), Nr("2")), 12);
    // A stock of -3 over 2 is -1.5, which becomes -1 where rounding down would give -2. A shortage
    // is thus not held at zero.
    AddPart("2", "13", "2", "O");
    EXPECT_EQ(GetComposableQuantity(nullptr, parts.get(), Nr("2")), -1) << "truncated towards zero";
}

TEST_F(CompositionsTest, ComposingBooksOnlyThePartsMixedIntoThePackage)
{
    AddProduct(u"1"_s, {{36, u"3"_s}});
    AddProduct(u"10"_s, {{27, u"10"_s}, {38, u"J"_s}, {26, u"5"_s}});
    AddProduct(u"11"_s, {{27, u"10"_s}, {38, u"J"_s}});
    AddProduct(u"12"_s, {{27, u"10"_s}, {38, u"J"_s}});
    // The three parts differ in kind, which decides what is booked: only the part of kind O loses
    // stock.
    AddPart("1", "10", "1.50", "O");
    AddPart("1", "11", "1.00", "L");
    AddPart("1", "12", "1.00", "A");
    // The quantity is a stock change, so -4 takes the parts of four products: 4 times 1.50 is 6,
    // which leaves 4.00 of the 10.
    EXPECT_TRUE(ComposeProduct(nullptr, nullptr, Nr("1"), -4));
    EXPECT_EQ(ProductText(u"10"_s, 27), u"4.00"_s);
    // Parts of kinds L and A keep their text "10" as it was entered, which shows that their
    // records were not rewritten.
    EXPECT_EQ(ProductText(u"11"_s, 27), u"10"_s);
    EXPECT_EQ(ProductText(u"12"_s, 27), u"10"_s);
    // The remaining 4 is below the minimum of 5 in field 26, hence the message.
    EXPECT_TRUE(Shown().MessageTexts().join(u"|"_s).contains(u"Minimale voorraad van prodnr. 10 is bereikt!"_s));
}

TEST_F(CompositionsTest, ComposingKeepsTheStockAnotherWorkstationPostedDuringTheWait)
{
    AddProduct(u"1"_s, {{36, u"1"_s}});
    AddProduct(u"10"_s, {{27, u"10"_s}, {38, u"J"_s}});
    AddPart("1", "10", "1.50", "O");
    auto other = OpenTable(u"PROD"_s);
    // The other table must stand on the component's record before it is held, because the edit
    // works on the current record.
    ASSERT_TRUE(other->FindKeyValues(std::array{Nr("10")}));
    bool posted = false;
    PostWhileHeld(*other, {{27, u"20"_s}}, posted);
    // This call has to wait for the held record. A stock read before the wait would give 10 less
    // 6, or 4.00, and would wipe out the posted 20.
    EXPECT_TRUE(ComposeProduct(nullptr, nullptr, Nr("1"), -4));
    EXPECT_TRUE(posted);
    EXPECT_EQ(ProductText(u"10"_s, 27), u"14.00"_s) << "20 posted meanwhile, less 4 times 1.50";
}

TEST_F(CompositionsTest, AShortComposedProductIsComposedThroughTheInstalledStockServices)
{
    InstallProductCodeListServices();
    // The services are the program's; the other tests run without them.
    struct TRestore {
        // A destructor puts the empty services back also when a failing ASSERT leaves the test
        // early.
        ~TRestore() { SetProductStockServices({}); }
    } restore;
    AddProduct(u"1"_s, {{36, u"1"_s}, {27, u"2"_s}, {38, u"J"_s}});
    AddProduct(u"10"_s, {{27, u"20"_s}, {38, u"J"_s}});
    AddPart("1", "10", "2", "O");
    // The answer is queued before the booking, which asks its question while it runs; the second
    // choice lets the assembly go ahead.
    Shown().AddAnswers({kChoiceSecond});
    // No table is handed over, so the booking has to manage without any from the caller.
    TStockTables tables;
    ASSERT_TRUE(BookProductStock(nullptr, tables, false, Nr("1"), u""_s, 5));
    // Of the 5 wanted, 2 are in stock and 3 are assembled, so the product ends at zero, which is
    // stored as blanks. The 3 assembled take 6 of the 20 components.
    EXPECT_EQ(ProductText(u"1"_s, 27), u""_s);
    EXPECT_EQ(ProductText(u"10"_s, 27), u"14.00"_s) << "3 short, 2 parts each";
}

TEST_F(CompositionsTest, TheComponentCheckRefusesTheProductItselfAndComposedProducts)
{
    AddProduct(u"1"_s, {{36, u"1"_s}});
    AddProduct(u"2"_s, {{36, u"2"_s}});
    AddProduct(u"10"_s, {{3, u"Pot"_s}, {4, u"O"_s}, {12, u"1.250"_s}});
    AddProduct(u"11"_s, {{3, u"Lint"_s}, {4, u"P"_s}});
    TCompositionRow row;
    row.component = u"1"_s;
    // The second argument is the composed product itself, so component 1 would contain itself.
    EXPECT_EQ(CheckCompositionComponent(nullptr, Nr("1"), u""_s, row), TComponentCheck::Circular);
    EXPECT_TRUE(row.component.isEmpty()) << "the row is emptied";
    // Each refusal may have emptied the row, so the component is set anew before the next check.
    row.component = u"2"_s;
    EXPECT_EQ(CheckCompositionComponent(nullptr, Nr("1"), u""_s, row), TComponentCheck::Composed);
    // One message for each of the two refusals so far; the count is taken before the unknown
    // product is tried.
    EXPECT_EQ(Shown().MessageTexts().size(), 2);
    row.component = u"99"_s;
    EXPECT_EQ(CheckCompositionComponent(nullptr, Nr("1"), u""_s, row), TComponentCheck::Unknown);
    // An accepted component fills the row from its product record: the description from field 3
    // and the price from field 12.
    row.component = u"10"_s;
    ASSERT_EQ(CheckCompositionComponent(nullptr, Nr("1"), u""_s, row), TComponentCheck::Accepted);
    EXPECT_EQ(row.description, u"Pot"_s);
    EXPECT_EQ(row.kind, u"A"_s) << "a component of kind O is an accessory";
    EXPECT_EQ(TrimBoth(row.price), u"1.250"_s);
    row.component = u"11"_s;
    row.description = u"eigen tekst"_s;
    // The third argument is the component the row held before. As it is the same product, the
    // typed description is not replaced by "Lint".
    ASSERT_EQ(CheckCompositionComponent(nullptr, Nr("1"), Nr("11"), row), TComponentCheck::Accepted);
    EXPECT_EQ(row.description, u"eigen tekst"_s) << "the same component keeps the row's texts";

    // An empty quantity counts as one and comes back without alignment, while a typed one is
    // right-aligned with two decimals. A price has three decimals, and zero or a text that is no
    // number gives an empty price.
    EXPECT_EQ(FormatCompositionQuantity(u""_s, 8), u"1.00"_s);
    EXPECT_EQ(FormatCompositionQuantity(u"1.5"_s, 8), u"    1.50"_s);
    EXPECT_EQ(FormatCompositionPrice(u"2"_s, 10), u"     2.000"_s);
    EXPECT_EQ(FormatCompositionPrice(u"0"_s, 10), u""_s);
    EXPECT_EQ(FormatCompositionPrice(u"x"_s, 10), u""_s);
    TCompositionRow kindRow{Nr("10"), u"Pot"_s, u"1.00"_s, u"X"_s, u""_s, u""_s};
    // The kind X is refused; L, set next, is one of the accepted kinds.
    EXPECT_FALSE(CompositionKindValid(kindRow));
    kindRow.kind = u"L"_s;
    EXPECT_TRUE(CompositionKindValid(kindRow));
}

TEST_F(CompositionsTest, SavingKeepsEachRowsKindAndDeletesComponentsThatLeft)
{
    AddProduct(u"1"_s);
    AddPart("1", "13", "1", "O");
    QStringList loaded;
    // The load also fills `loaded` with component 13, which is how the save knows later that this
    // record has to go.
    std::vector<TCompositionRow> rows = LoadCompositionRows(nullptr, Nr("1"), loaded);
    ASSERT_EQ(rows.size(), 1u);
    rows[0].description = u""_s; // a component without description is not stored
    rows.push_back({u"10"_s, u"Pot"_s, u"1.00"_s, u"A"_s, u"1.000"_s, u""_s});
    rows.push_back({u"11"_s, u"Plant"_s, u"1.00"_s, u"O"_s, u""_s, u""_s});
    rows.push_back({u"12"_s, u"Lint"_s, u"2.00"_s, u"A"_s, u"0.500"_s, u"ST"_s});
    rows.push_back({u"14"_s, u"Kaart"_s, u"1.00"_s, u"L"_s, u"0.100"_s, u""_s});
    // Five rows are offered and four stored, since the first has lost its description.
    EXPECT_EQ(SaveCompositionRows(nullptr, Nr("1"), rows, loaded), 4);
    EXPECT_EQ(CountRecords(u"PRDSS"_s, 2, Nr("13")), 0) << "the loaded component without description is deleted";
    auto parts = OpenTable(u"PRDSS"_s);
    QStringList kinds;
    for (const char *component : {"10", "11", "12", "14"}) {
        // The records are read back from the table, so the kinds compared are the stored ones and
        // not those still in the rows.
        ASSERT_TRUE(parts->FindKeyValues(std::array{Nr("1"), Nr(component)})) << component;
        kinds.append(TrimBoth(parts->GetFieldPadded(7)));
    }
    EXPECT_EQ(kinds, (QStringList{u"A"_s, u"O"_s, u"A"_s, u"L"_s})) << "an accessory stays an accessory";
    // The count is right-aligned in three positions and zero shows as blanks only.
    EXPECT_EQ(CompositionCountText(nullptr, 4), u"  4"_s);
    EXPECT_EQ(CompositionCountText(nullptr, 0), u"   "_s);
}

class CultivationsTest : public ProductsTest {
protected:
    // The date is stored twice: as shown in field 3 and as year, month and day in field 5, a form
    // whose text order is also its date order. Field 1 is fixed at "001".
    void AddPhase(const char *code, const char *date, const char *ymd, const char *surface)
    {
        AddRecord(u"TLTFASE"_s, {{1, u"001"_s}, {2, QString::fromUtf8(code)}, {3, QString::fromUtf8(date)}, {4, QString::fromUtf8(surface)}, {5, QString::fromUtf8(ymd)}});
    }
};

TEST_F(CultivationsTest, ThePhaseAtADateIsTheLastPhaseStartedOnOrBeforeIt)
{
    AddPhase("T1", "01-01-2024", "20240101", "100");
    AddPhase("T1", "01-03-2024", "20240301", "150");
    AddPhase("T2", "01-01-2020", "20200101", "999");
    // The same code under "002", with an earlier date. If it were taken into account, 20231231
    // would give 777 instead of 0.
    AddRecord(u"TLTFASE"_s, {{1, u"002"_s}, {2, u"T1"_s}, {4, u"777"_s}, {5, u"20230101"_s}});
    // The dates lie between two phases, on the day a phase starts, before the first one and long
    // after the last one.
    const struct {
        const char *date;
        double surface;
    } cases[] = {{"20240215", 100}, {"20240301", 150}, {"20231231", 0}, {"20300101", 150}, {"20240101", 100}};
    for (const auto &c : cases) {
        EXPECT_EQ(GetCultivationPhaseAtDate(nullptr, u"T1"_s, QString::fromUtf8(c.date)), c.surface) << c.date;
    }
    EXPECT_EQ(GetCultivationPhaseAtDate(nullptr, u"T9"_s, u"20240101"_s), 0);
    EXPECT_EQ(GetCultivationPhaseAtDate(nullptr, u"T2"_s, u"20250101"_s), 999);
    // With a single phase left, a search for a later date finds no higher key at all and runs off
    // the end of the table; the phase must still be found.
    RemoveAllRecords(u"TLTFASE"_s);
    AddPhase("T1", "01-06-2024", "20240601", "200");
    EXPECT_EQ(GetCultivationPhaseAtDate(nullptr, u"T1"_s, u"20240701"_s), 200) << "the last phase of the table";
}

// A cultivation's counts and a linked product's stock that another
// workstation posted while the booking waited for the record stay in them.
TEST_F(CultivationsTest, BookingStockKeepsWhatAnotherWorkstationPostedDuringTheWait)
{
    // Field 3 is the stock of the cultivation and field 4 the number sold; a booking moves them in
    // opposite directions.
    AddRecord(u"TEELT"_s, {{1, u"T1"_s}, {2, u"100"_s}, {3, u"50"_s}, {4, u"30"_s}});
    AddProduct(u"1"_s, {{27, u"20"_s}, {38, u"J"_s}, {3, u"Roos"_s}});
    AddRecord(u"PRDTLT"_s, {{1, Nr("1")}, {2, u"T1"_s}});
    {
        auto other = OpenTable(u"TEELT"_s);
        ASSERT_TRUE(other->FindKeyValues(std::array{u"T1        "_s}));
        bool posted = false;
        PostWhileHeld(*other, {{3, u"60"_s}, {4, u"20"_s}}, posted);
        // The change of -3 has to work on the posted 60 and 20, giving 57 and 23. The values from
        // before the wait would have given 47 and 33.
        EXPECT_TRUE(BookCultivationStock(nullptr, nullptr, nullptr, u"T1"_s, -3));
        EXPECT_TRUE(posted);
    }
    auto teelt = OpenTable(u"TEELT"_s);
    ASSERT_TRUE(teelt->FindKeyValues(std::array{u"T1        "_s}));
    EXPECT_EQ(TrimBoth(teelt->GetFieldPadded(3)), u"57"_s);
    EXPECT_EQ(TrimBoth(teelt->GetFieldPadded(4)), u"23"_s);
    // The linked product was not held in this round and simply goes from 20 to 17.
    EXPECT_EQ(ProductText(u"1"_s, 27), u"17"_s);
    {
        // Now the product's record is the one held. The posted 40 less 3 is 37, where the old 17
        // would have led to 14.
        auto other = OpenTable(u"PROD"_s);
        ASSERT_TRUE(other->FindKeyValues(std::array{Nr("1")}));
        bool posted = false;
        PostWhileHeld(*other, {{27, u"40"_s}}, posted);
        EXPECT_TRUE(BookCultivationStock(nullptr, nullptr, nullptr, u"T1"_s, -3));
        EXPECT_TRUE(posted);
    }
    EXPECT_EQ(ProductText(u"1"_s, 27), u"37"_s);
}

TEST_F(CultivationsTest, BookingStockOnACultivationReachesItsCountsAndItsLinkedProducts)
{
    AddRecord(u"TEELT"_s, {{1, u"T1"_s}, {2, u"100"_s}, {3, u"50"_s}, {4, u"30"_s}});
    AddProduct(u"1"_s, {{27, u"20"_s}, {38, u"J"_s}, {26, u"18"_s}, {3, u"Roos"_s}});
    AddProduct(u"2"_s, {{27, u"20"_s}, {38, u"N"_s}});
    AddRecord(u"PRDTLT"_s, {{1, Nr("1")}, {2, u"T1"_s}});
    AddRecord(u"PRDTLT"_s, {{1, Nr("2")}, {2, u"T1"_s}});
    // A link of the same product to another cultivation. Following it as well would lower product
    // 1 twice, to 14 instead of 17.
    AddRecord(u"PRDTLT"_s, {{1, Nr("1")}, {2, u"T2"_s}});
    EXPECT_TRUE(BookCultivationStock(nullptr, nullptr, nullptr, u"T1"_s, -3));
    auto teelt = OpenTable(u"TEELT"_s);
    ASSERT_TRUE(teelt->FindKeyValues(std::array{u"T1        "_s}));
    EXPECT_EQ(TrimBoth(teelt->GetFieldPadded(3)), u"47"_s);
    EXPECT_EQ(TrimBoth(teelt->GetFieldPadded(4)), u"33"_s);
    EXPECT_EQ(ProductText(u"1"_s, 27), u"17"_s);
    EXPECT_EQ(ProductText(u"2"_s, 27), u"20"_s) << "keeps no stock";
    // The new stock of 17 is below the minimum of 18. The notice is looked for in the log, not
    // among the shown messages.
    EXPECT_TRUE(LoggedMessages().join(u"|"_s).contains(u"Minimale voorraad van Product 1 - Roos is of wordt bereikt!"_s));

    double planted = 0, stock = 0, sold = 0;
    AddRecord(u"TEELT"_s, {{1, u"T2"_s}, {2, u"10"_s}, {3, u"4"_s}, {4, u"2"_s}});
    // The sums are 100 and 10 planted, 47 and 4 in stock, 33 and 2 sold. The unknown T9 adds
    // nothing and does not make the result false as long as another code is found.
    EXPECT_TRUE(SumCultivationCounts(nullptr, nullptr, {u"T1"_s, u"T2"_s, u"T9"_s}, planted, stock, sold));
    EXPECT_EQ(planted, 110);
    EXPECT_EQ(stock, 51);
    EXPECT_EQ(sold, 35);
    // With no known cultivation in the list the result is false.
    EXPECT_FALSE(SumCultivationCounts(nullptr, nullptr, {u"T9"_s}, planted, stock, sold));

    // Field 15 takes the revenue of 10 and field 16 the revenue per piece, 10 over 4.
    SetCultivationRevenue(nullptr, u"T2"_s, 4, 10);
    QString text;
    teelt = OpenTable(u"TEELT"_s);
    ASSERT_TRUE(teelt->FindKeyValues(std::array{u"T2        "_s}));
    EXPECT_EQ(TrimBoth(teelt->GetFieldPadded(15)), u"10.00"_s);
    EXPECT_EQ(TrimBoth(teelt->GetFieldPadded(16)), u"2.50"_s);
}

TEST_F(CultivationsTest, TheCountRulesOfTheCultivationWindow)
{
    // Stock, sold and lost together may not exceed what was planted: 66, 30 and 5 make 101 of 100,
    // while 65, 30 and 5 just fit.
    EXPECT_FALSE(CheckCultivationStock({100, 66, 30, 5}));
    EXPECT_TRUE(CheckCultivationStock({100, 65, 30, 5}));

    TCultivationCounts counts{100, 40, 30, 5};
    double remembered = 30;
    // Sold rises from the remembered 30 to 40. With true as last argument the 10 come out of the
    // stock, and the new figure is remembered.
    EXPECT_EQ(ApplyCultivationSoldChange(counts, 40, remembered, true), u""_s);
    EXPECT_EQ(counts.stock, 30);
    EXPECT_EQ(remembered, 40);
    // The rise of 10 exceeds the stock of 6, so the change is refused and the remembered value
    // stays, ready for another try.
    counts = {100, 6, 30, 5};
    remembered = 30;
    EXPECT_EQ(ApplyCultivationSoldChange(counts, 40, remembered, true),
              u"U verhoogt de verkoop met meer dan nog op voorraad is."_s);
    EXPECT_EQ(remembered, 30);
    // The remembered 30 still stands from the refused change. With false as last argument the 10
    // come out of the lost count, 15 becoming 5.
    counts = {100, 40, 30, 15};
    EXPECT_EQ(ApplyCultivationSoldChange(counts, 40, remembered, false), u""_s);
    EXPECT_EQ(counts.lost, 5);
    // Here only 5 are lost, fewer than the 10 needed, so this change is refused too.
    counts = {100, 40, 30, 5};
    remembered = 30;
    EXPECT_EQ(ApplyCultivationSoldChange(counts, 40, remembered, false),
              u"U verlaagt de uitval met meer dan uitgevallen is."_s);
    counts = {100, 40, 30, 5};
    remembered = 30;
    EXPECT_EQ(ApplyCultivationSoldChange(counts, 20, remembered, true), u""_s);
    EXPECT_EQ(counts.stock, 50) << "lowering sold raises stock";

    // Lost rises from 5 to 20, which is 15 against a stock of 10, and is refused. The step to 12
    // takes 7 and leaves 3.
    counts = {100, 10, 30, 5};
    remembered = 5;
    EXPECT_EQ(ApplyCultivationLostChange(counts, 20, remembered),
              u"U verhoogt de verkoop met meer dan nog op voorraad is."_s);
    EXPECT_EQ(ApplyCultivationLostChange(counts, 12, remembered), u""_s);
    EXPECT_EQ(counts.stock, 3);
    // One message for the refused total at the start and one for each of the three refused
    // changes.
    EXPECT_EQ(Shown().MessageTexts().size(), 4);
}

TEST_F(CultivationsTest, ThePhaseGridSavesRowsWithASurfaceAndDeletesTheRest)
{
    AddPhase("T1", "01-01-2024", "20240101", "100");
    AddPhase("T1", "01-03-2024", "20240301", "150");
    AddPhase("T2", "01-01-2024", "20240101", "100");
    QStringList loaded;
    std::vector<TCultivationPhaseRow> rows = LoadCultivationPhases(nullptr, u"001"_s, u"T1"_s, loaded);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(loaded, (QStringList{u"20240101"_s, u"20240301"_s}));
    // A stored phase that loses its surface is deleted by the save, while the row for 1-7-2024
    // below never had one and is not stored.
    rows[1].surface = u""_s;
    rows.push_back({u"1-6-2024"_s, u"200"_s});
    rows.push_back({u"1-7-2024"_s, u""_s});
    SaveCultivationPhases(nullptr, u"001"_s, u"T1"_s, rows, loaded);
    // The typed 1-6-2024 comes back in the stored form 20240601, so the list can be compared at
    // the next save.
    EXPECT_EQ(loaded, (QStringList{u"20240101"_s, u"20240601"_s}));
    // Had the March phase survived, this date would give 150.
    EXPECT_EQ(GetCultivationPhaseAtDate(nullptr, u"T1"_s, u"20240401"_s), 100) << "the emptied phase is gone";
    EXPECT_EQ(GetCultivationPhaseAtDate(nullptr, u"T1"_s, u"20240801"_s), 200);
    // The deletion is limited to one cultivation; the phase of T2 has to remain.
    DeleteCultivationPhases(nullptr, u"001"_s, u"T1"_s);
    EXPECT_EQ(CountRecords(u"TLTFASE"_s, 2, u"T1"_s), 0);
    EXPECT_EQ(CountRecords(u"TLTFASE"_s, 2, u"T2"_s), 1);
}

TEST_F(CultivationsTest, TheCommonRegistrationCodeOfAProductsCultivations)
{
    const struct {
        const char *first;
        const char *second;
        // The order matters: a blank code before X leaves X as the common one, but a blank code
        // after X counts as a difference and empties the result.
        const char *common;
    } cases[] = {{"X", "X", "X"}, {"X", "Y", ""}, {"", "X", "X"}, {"X", "", ""}};
    int n = 0;
    for (const auto &c : cases) {
        // Each case gets a product number of its own, so the links of earlier cases play no part.
        const QString product = QString::number(++n);
        AddRecord(u"PRDTLT"_s, {{1, Nr(product.toLatin1().constData())}, {2, u"A"_s}, {3, QString::fromUtf8(c.first)}});
        AddRecord(u"PRDTLT"_s, {{1, Nr(product.toLatin1().constData())}, {2, u"B"_s}, {3, QString::fromUtf8(c.second)}});
        QString code;
        QStringList codes;
        EXPECT_TRUE(ListProductCultivations(nullptr, nullptr, Nr(product.toLatin1().constData()), code, codes));
        EXPECT_EQ(TrimBoth(code), QString::fromUtf8(c.common)) << c.first << "," << c.second;
        EXPECT_EQ(codes.size(), 2);
    }
    QString code;
    QStringList codes;
    // A product without links gives false.
    EXPECT_FALSE(ListProductCultivations(nullptr, nullptr, Nr("99"), code, codes));
}

TEST_F(CultivationsTest, LinksCarryTheSearchFlagOfTheirCultivation)
{
    AddRecord(u"TEELT"_s, {{1, u"A"_s}, {25, u"J"_s}});
    AddRecord(u"TEELT"_s, {{1, u"B"_s}, {25, u"N"_s}});
    AddRecord(u"PRDTLT"_s, {{1, Nr("1")}, {2, u"OUD"_s}, {3, u"R1"_s}});
    QStringList loaded;
    std::vector<TProductCultivationRow> rows = LoadProductCultivationRows(nullptr, Nr("1"), loaded);
    ASSERT_EQ(rows.size(), 1u);
    rows[0].code = u""_s; // emptied: deleted at the save
    rows.push_back({u"A"_s, u"R1"_s});
    rows.push_back({u"B"_s, u""_s});
    // The save takes the search flag of each cultivation from TEELT field 25 and stores it in the
    // link.
    SaveProductCultivationRows(nullptr, nullptr, Nr("1"), rows, loaded);
    EXPECT_EQ(CountRecords(u"PRDTLT"_s, 2, u"OUD"_s), 0);
    // Field 5 joins the flag and the product number, so links can be found by flag and product
    // together.
    EXPECT_EQ(CountRecords(u"PRDTLT"_s, 5, u"J"_s + Nr("1")), 1);
    EXPECT_EQ(CountRecords(u"PRDTLT"_s, 5, u"N"_s + Nr("1")), 1);

    AddRecord(u"PRDTLT"_s, {{1, Nr("2")}, {2, u"A"_s}, {4, u"J"_s}, {5, u"J"_s + Nr("2")}});
    // All links of cultivation A change their flag, whatever the product. Product 1 then has two
    // links with N, because its link to B had N already.
    UpdateCultivationLinks(nullptr, nullptr, u"A"_s, u"N"_s);
    EXPECT_EQ(CountRecords(u"PRDTLT"_s, 5, u"N"_s + Nr("1")), 2);
    EXPECT_EQ(CountRecords(u"PRDTLT"_s, 5, u"N"_s + Nr("2")), 1);
    // Field 4 holds the flag alone and has to change along with field 5.
    EXPECT_EQ(CountRecords(u"PRDTLT"_s, 4, u"J"_s), 0);
    // Removes both links of product 1 and leaves the one of product 2, which shares cultivation A.
    DeleteProductCultivations(nullptr, Nr("1"));
    EXPECT_EQ(CountRecords(u"PRDTLT"_s, 1, Nr("1")), 0);
    EXPECT_EQ(CountRecords(u"PRDTLT"_s, 1, Nr("2")), 1);
}

} // namespace
