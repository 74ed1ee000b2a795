// Packaging and its loads: the four-step load look-up, the pieces per unit,
// the guard against unknown packaging, the delete references, the rows of
// the load tab and the packaging load under the product loads.

#include "products/packaging.h"
#include "products/product_load.h"
#include "products/tests/products_test_support.h"

using namespace Qt::StringLiterals;

using namespace products_test;

namespace {

namespace bf = fust_load_fields;

// The tests store packaging in FUST and its loads in FUSTBEL, then call the look-up, save and
// check functions on them. Most loads belong to packaging 575 and are told apart by their pieces
// per unit, which AddLoad writes and Pieces reads back, so a number in an expectation names the
// record that was found. A load with both sort values blank is the general load.
class PackagingTest : public ProductsTest {
protected:
    // Codes are right-aligned in four positions and sort values left-aligned in three. Keys are
    // compared with their blanks, so a test has to pad them in the same way.
    static QString Code(const char *code) { return PadLeft(QString::fromUtf8(code), 4, QLatin1Char(' ')); }
    static QString Sort(const char *value) { return PadRight(QString::fromUtf8(value), 3, QLatin1Char(' ')); }
    // A load of packaging 575; the pieces per unit name the record.
    void AddLoad(const char *first, const char *second, const char *pieces,
        std::map<int, QString> fields = {})
    {
        // The map is the function's own copy. Fields 1 to 4 are always set here, so a caller
        // passes only the layer figures, fields 5 to 8.
        fields[1] = Code("575");
        fields[2] = QString::fromUtf8(first);
        fields[3] = QString::fromUtf8(second);
        fields[4] = PadLeft(QString::fromUtf8(pieces), 5, QLatin1Char(' '));
        AddRecord(u"FUSTBEL"_s, fields);
    }
    QString Pieces(const char *first, const char *second, const char *cartType = "001")
    {
        QString pieces = u"<none>"_s, units, layers;
        FindFustLoad(
            nullptr, Code("575"), Sort(first), Sort(second), QString::fromUtf8(cartType), pieces, units, layers);
        return pieces.trimmed();
    }
};

TEST_F(PackagingTest, FindFustLoadTakesTheMostSpecificRecordInFourSteps)
{
    // In key order the blank second value comes before 020, so load 2 is the first record of the
    // packaging although it is added last. That is why 011 with 030, which matches neither value,
    // ends at 2 in step four.
    AddLoad("010", "020", "1");
    AddLoad("010", "", "2");
    const struct {
        const char *first;
        const char *second;
        const char *found;
        const char *step;
    } cases[] = {
        { "010", "020", "1", "1: exact" },
        { "010", "099", "2", "2: the first value's general load" },
        { "011", "020", "1", "3: the second value on index 2" },
        { "011", "030", "2", "4: the packaging's first record, its general load" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Pieces(c.first, c.second), QString::fromUtf8(c.found)) << c.step;
    }

    RemoveAllRecords(u"FUSTBEL"_s);
    // No load has 011 as its first value, so the second value 020 decides and gives load 3, not
    // load 4.
    AddLoad("", "020", "3");
    AddLoad("012", "", "4");
    EXPECT_EQ(Pieces("011", "020"), u"3"_s) << "step 3 finds a load of any first value";

    QString pieces = u"kept"_s, units, layers;
    EXPECT_FALSE(FindFustLoad(
        nullptr, Code("576"), Sort("010"), Sort("020"), u"001"_s, pieces, units, layers));
    EXPECT_EQ(pieces, u"kept"_s) << "the outputs are set on a hit only";
    // An empty packaging code is a miss as well, even with loads on file.
    EXPECT_FALSE(FindFustLoad(
        nullptr, QString(), Sort("010"), Sort("020"), u"001"_s, pieces, units, layers));
}

TEST_F(PackagingTest, TheCartTypeChoosesTheLayerFigures)
{
    // One general load with four different figures shows which fields were read: 002 and 006 take
    // 5 and 7, the other types 6 and 8. The type has to match in full, so "02" is not taken for
    // 002.
    AddLoad("", "", "9", { { 5, u"5"_s }, { 6, u"6"_s }, { 7, u"7"_s }, { 8, u"8"_s } });
    const struct {
        const char *cartType;
        const char *units;
        const char *layers;
    } cases[] = { { "002", "5", "7" }, { "006", "5", "7" }, { "001", "6", "8" },
        { "003", "6", "8" }, { "", "6", "8" }, { "02", "6", "8" } };
    for (const auto &c : cases) {
        QString pieces, units, layers;
        ASSERT_TRUE(FindFustLoad(
            nullptr, Code("575"), Sort(""), Sort(""), QString::fromUtf8(c.cartType), pieces, units, layers));
        EXPECT_EQ(units.trimmed(), QString::fromUtf8(c.units)) << c.cartType;
        EXPECT_EQ(layers.trimmed(), QString::fromUtf8(c.layers)) << c.cartType;
        EXPECT_EQ(pieces.trimmed(), u"9"_s);
    }
}

TEST_F(PackagingTest, PiecesPerUnitComeFromTheLoadElseFromThePackaging)
{
    AddRecord(u"FUST"_s, { { 1, Code("575") }, { 2, u"Emmer"_s }, { 7, u" 25"_s } });
    AddRecord(u"FUST"_s, { { 1, Code("600") }, { 2, u"Tray"_s }, { 7, u" 40"_s } });
    // Only the code and field 5 are filled, so this load exists but has no pieces. The 40 of the
    // packaging must not show through.
    AddRecord(u"FUSTBEL"_s, { { 1, Code("600") }, { 5, u"3"_s } });
    EXPECT_EQ(
        GetFustPiecesPerUnit(nullptr, nullptr, Code("575"), Sort(""), Sort(""), u"001"_s).trimmed(),
        u"25"_s);
    EXPECT_EQ(
        GetFustPiecesPerUnit(nullptr, nullptr, Code("600"), Sort(""), Sort(""), u"001"_s).trimmed(),
        QString())
        << "a load with blank pieces does not fall back on the packaging";
    // Compared without trimming: an unknown code gives an empty string, not a field of blanks.
    EXPECT_EQ(GetFustPiecesPerUnit(nullptr, nullptr, Code("999"), Sort(""), Sort(""), u"001"_s),
        QString());
    EXPECT_EQ(GetFustDescription(nullptr, Code("575")).trimmed(), u"Emmer"_s);
    EXPECT_EQ(GetFustDescription(nullptr, Code("999")), QString());
}

TEST_F(PackagingTest, EnsureFustExistsAddsOnlyUnknownCodesThatFit)
{
    AddRecord(u"FUST"_s, { { 1, Code("575") }, { 2, u"Emmer"_s }, { 10, u"N"_s } });
    auto fust = OpenTable(u"FUST"_s);
    // Another index is selected on purpose, to see which one EnsureFustExists leaves behind.
    fust->SetIndexNr(2);
    EnsureFustExists(fust.get(), u"575"_s);
    // SetIndexNr returns the index that was selected before the call, so this both reads the old
    // one and selects index 2 again.
    EXPECT_EQ(fust->SetIndexNr(2), 1) << "index 1 stays selected";
    EnsureFustExists(fust.get(), u"0012"_s);
    EnsureFustExists(fust.get(), u"12345"_s);
    EnsureFustExists(fust.get(), QString());
    // The table is released before the checks below look at the records through handles of their
    // own.
    fust.reset();

    // The empty code must not have become a record with a blank key.
    EXPECT_EQ(CountRecords(u"FUST"_s, 1, QString()), 0);
    EXPECT_EQ(GetFustDescription(nullptr, Code("575")).trimmed(), u"Emmer"_s);
    // The text is 17 characters, so three blanks fill the field of 20.
    EXPECT_EQ(GetFustDescription(nullptr, u"0012"_s),
        PadRight(u"<<Onbekend Fust>>"_s, 20, QLatin1Char(' ')));
    EXPECT_TRUE(IsFustField10Yes(nullptr, u"0012"_s));
    // Counted by description on index 2: the one record is that of 0012, so neither 575 nor 12345
    // has added another.
    EXPECT_EQ(CountRecords(u"FUST"_s, 2, PadRight(u"<<Onbekend Fust>>"_s, 20, QLatin1Char(' '))), 1)
        << "the five-character code is not written";

    AddRecord(u"FUST"_s, { { 1, Code("601") }, { 2, u"Doos"_s }, { 11, Nr("77") } });
    EXPECT_FALSE(IsFustField10Yes(nullptr, Code("575"))) << "N";
    EXPECT_FALSE(IsFustField10Yes(nullptr, Code("601"))) << "blank";
    EXPECT_FALSE(IsFustField10Yes(nullptr, Code("999"))) << "unknown";
    EXPECT_EQ(GetFustStockProduct(nullptr, Code("601")), Nr("77"));
    EXPECT_EQ(GetFustStockProduct(nullptr, Code("999")), QString());
}

TEST_F(PackagingTest, DeleteIsRefusedWhileAnOrderLineCarriesTheCode)
{
    // Field 10 of the order line holds the packaging code, and one such line is enough to refuse
    // the delete.
    AddRecord(u"ORDREG"_s, { { 1, u"001"_s }, { 10, Code("575") } });
    EXPECT_FALSE(FustMayBeDeleted(nullptr, Code("575")));
    EXPECT_FALSE(m_tableMessages.isEmpty()) << "the user is told why";
    // Emptied so that the next check sees only the messages of the second call.
    m_tableMessages.clear();
    EXPECT_TRUE(FustMayBeDeleted(nullptr, Code("576")));
    EXPECT_TRUE(m_tableMessages.isEmpty());
}

TEST_F(PackagingTest, LoadRowsAreSavedByDifference)
{
    AddLoad("010", "", "1");
    AddLoad("020", "", "2");
    AddLoad("", "", "3");
    QStringList keys;
    // The call also fills keys with the loads as they are stored. The save compares the rows with
    // that list to find the records that have to go, so keys and rows belong together.
    std::vector<TFustLoadRow> rows = LoadFustLoadRows(nullptr, Code("575"), keys);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].fields[bf::kPiecesPerUnit].trimmed(), u"3"_s)
        << "the general load sorts first";

    // (010, blank) becomes (012, blank); (020, blank) is cleared; the
    // general load stays.
    ASSERT_EQ(rows[1].fields[bf::kFirstSort], Sort("010"));
    // The sort value is part of the key. The save therefore has to write a record under 012 and
    // delete the one under 010.
    rows[1].fields[bf::kFirstSort] = Sort("012");
    // Every field is cleared, figures included, as a row counts as removed when it is blank
    // throughout. With only its sort values cleared it would have the key of the general load.
    for (int f = bf::kFirstSort; f <= bf::kFieldCount; ++f) {
        rows[2].fields[std::size_t(f)].clear();
    }
    ASSERT_TRUE(SaveFustLoadRows(nullptr, nullptr, Code("575"), rows, keys));
    // The save brings keys up to date with what is now stored, which lets the same list serve for
    // the next save.
    EXPECT_EQ(keys.size(), 2);
    EXPECT_EQ(Pieces("012", ""), u"1"_s);
    EXPECT_EQ(CountRecords(u"FUSTBEL"_s, 2, Sort("010")), 0);
    EXPECT_EQ(CountRecords(u"FUSTBEL"_s, 2, Sort("020")), 0);
    EXPECT_EQ(CountRecords(u"FUSTBEL"_s, 1, Code("575")), 2);

    // Saving the same rows again deletes nothing.
    ASSERT_TRUE(SaveFustLoadRows(nullptr, nullptr, Code("575"), rows, keys));
    EXPECT_EQ(CountRecords(u"FUSTBEL"_s, 1, Code("575")), 2);

    DeleteFustLoads(nullptr, Code("575"));
    EXPECT_EQ(CountRecords(u"FUSTBEL"_s, 1, Code("575")), 0);
}

TEST_F(PackagingTest, LoadTabCellChecks)
{
    const struct {
        const char *typed;
        bool sortValue;
        bool valid;
        const char *result;
    } cases[] = {
        { "5", true, true, "005" },
        { " 12 ", true, true, "012" },
        { "", true, true, "" },
        { "A", true, false, "" },
        { "1234", true, false, "" },
        { "12", false, true, "  12" },
        { "0", false, true, "" },
        { "7.6", false, true, "   8" },
        { "x", false, false, "" },
        { "", false, true, "" },
        { "12345", false, false, "" },
    };
    for (const auto &c : cases) {
        QString result;
        // A sort value is filled with zeros to three digits, 5 becoming 005. A load figure is
        // rounded and right-aligned in four positions, 7.6 becoming 8, and a zero is stored as
        // blank. Text that is too long or not a number is refused.
        const bool valid = c.sortValue ? NormalizeFustSortValue(QString::fromUtf8(c.typed), 3, result)
                                       : NormalizeFustLoadFigure(QString::fromUtf8(c.typed), 4, result);
        EXPECT_EQ(valid, c.valid) << c.typed;
        // What result holds after a refusal is not laid down, so it is compared for valid input
        // only.
        if (c.valid) {
            EXPECT_EQ(result, QString::fromUtf8(c.result)) << c.typed;
        }
    }
}

TEST_F(PackagingTest, ProductLoadsFallBackOnThePackagingLoad)
{
    // Connects the product loads with the packaging functions; the fallback below runs through
    // this connection.
    InstallPackagingServices();
    AddRecord(u"FUST"_s, { { 1, Code("575") }, { 2, u"Emmer"_s }, { 7, u" 25"_s } });
    AddLoad("", "", "10", { { 5, u"20"_s }, { 7, u"3"_s } });
    TProductLoadFigures figures;
    // No product load is stored for product 7, so the general load of 575 answers. Cart type 002
    // selects its fields 5 and 7, giving 20 and 3, and the 10 pieces come from the load, not the
    // 25 from the packaging.
    ASSERT_TRUE(GetLoadForProductAndFust(
        nullptr, nullptr, nullptr, u"002"_s, Nr("7"), Code("575"), Sort(""), Sort(""), figures));
    EXPECT_EQ(figures.piecesPerPackage.trimmed(), u"10"_s);
    EXPECT_EQ(figures.packagesPerLayer.trimmed(), u"20"_s);
    EXPECT_EQ(figures.layersPerCart.trimmed(), u"3"_s);
    // The services are kept outside the fixture, so they are cleared here for the tests that
    // follow.
    SetPackagingLoadServices({});
}

} // namespace
