// The sorting characteristics, their values and the VBN sort codes.

#include "products/tests/products_test_support.h"

#include "core/data_version_update.h"
#include "products/product_installation.h"
#include "products/product_stock.h"
#include "products/sort_characteristics.h"
#include "products/vbn_products.h"

#include <QDir>

#include <stdexcept>
#include <tuple>

using namespace products_test;

namespace {

class SortCharacteristicsTest : public ProductsTest {};

TEST_F(SortCharacteristicsTest, TypedValueCodesTakeTheirStoredForm)
{
    const struct {
        const char *typed;
        int width;
        const char *stored;
    } cases[] = {
        {"7", 3, "007"},    {"5", 3, "005"},    {"12.5", 3, "013"}, {"-4", 3, "0-4"},
        {"1234", 3, "1234"}, {"ABCD", 3, "ABC"}, {" X ", 3, "  X"}, {"AB", 3, " AB"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FormatSortValueCode(S(c.typed), c.width), S(c.stored)) << c.typed;
    }
}

TEST_F(SortCharacteristicsTest, NormalisingFollowsTheFirstStoredValueOfTheCharacteristic)
{
    AddRecord(S("SRTKMGW"), {{1, S("S05")}, {2, S("001")}});
    AddRecord(S("SRTKMGW"), {{1, S("S05")}, {2, S("002")}});
    AddRecord(S("SRTKMGW"), {{1, S("S20")}, {2, S("  1")}});
    AddRecord(S("SRTKMGW"), {{1, S("S30")}, {2, S("   ")}, {3, S("leeg")}});
    AddRecord(S("SRTKMGW"), {{1, S("S30")}, {2, S("  4")}});

    EXPECT_EQ(NormalizeSortValueCode(nullptr, S("S05"), S("  5")), S("005"));
    EXPECT_EQ(NormalizeSortValueCode(nullptr, S("S05"), S(" 12")), S("012"));
    EXPECT_EQ(NormalizeSortValueCode(nullptr, S("S20"), S("  5")), S("  5")) << "space-filled values stay so";
    EXPECT_EQ(NormalizeSortValueCode(nullptr, S("S05"), S("A 5")), S("A 5")) << "a letter: unchanged";
    EXPECT_EQ(NormalizeSortValueCode(nullptr, S("S05"), S("5")), S("5")) << "too short: unchanged";
    EXPECT_EQ(NormalizeSortValueCode(nullptr, S("S99"), S("  5")), S("")) << "no values at all";
    EXPECT_EQ(NormalizeSortValueCode(nullptr, S("S30"), S("  5")), S("")) << "a blank first value, no table";
    auto table = OpenTable(S("SRTKMGW"));
    EXPECT_EQ(NormalizeSortValueCode(table.get(), S("S30"), S("  5")), S("005")) << "with a table it counts as 000";

    EXPECT_EQ(TrimBoth(GetSortValueDescription(nullptr, S("S30"), S("   "))), S("leeg"));
    EXPECT_EQ(GetSortValueDescription(nullptr, S("   "), S("   ")), S(""));
}

TEST_F(SortCharacteristicsTest, DescriptionsInfoCodeAndTheDeleteOfACharacteristicWithItsValues)
{
    AddRecord(S("SRTKM"), {{1, S("S05")}, {2, S("Lengte")}});
    AddRecord(S("SRTKMGW"), {{1, S("S05")}, {2, S("001")}});
    AddRecord(S("SRTKMGW"), {{1, S("S05")}, {2, S("002")}});
    AddRecord(S("SRTKMGW"), {{1, S("S06")}, {2, S("001")}});
    EXPECT_EQ(GetSortCharacteristicDescription(nullptr, S("S05")).size(), 40);
    EXPECT_EQ(TrimBoth(GetSortCharacteristicDescription(nullptr, S("S05"))), S("Lengte"));
    EXPECT_EQ(GetSortCharacteristicDescription(nullptr, S("   ")), S(""));

    EnsureInfoCodeCharacteristic();
    EnsureInfoCodeCharacteristic();
    EXPECT_EQ(CountRecords(S("SRTKM"), 1, S("INF")), 1);
    EXPECT_EQ(TrimBoth(GetSortCharacteristicDescription(nullptr, S("INF"))), S("Informatiecode"));

    EXPECT_TRUE(SortCharacteristicReferenceList().endsWith(S("VBNSCD,2")));
    EXPECT_TRUE(DeleteSortCharacteristic(nullptr, nullptr, S("S05")));
    EXPECT_FALSE(SortCharacteristicExists(nullptr, S("S05")));
    EXPECT_EQ(CountRecords(S("SRTKMGW"), 1, S("S05")), 0);
    EXPECT_EQ(CountRecords(S("SRTKMGW"), 1, S("S06")), 1) << "another characteristic keeps its values";
}

TEST_F(SortCharacteristicsTest, SavingTheValuesGridWritesRowsAndDeletesValuesThatLeftIt)
{
    AddRecord(S("SRTKMGW"), {{1, S("S05")}, {2, S("001")}, {3, S("Kort")}});
    AddRecord(S("SRTKMGW"), {{1, S("S05")}, {2, S("003")}, {3, S("Lang")}});
    AddRecord(S("SRTKMGW"), {{1, S("S06")}, {2, S("001")}, {3, S("Ander")}});

    std::vector<TSortValueRow> rows = LoadSortValueRows(nullptr, S("S05"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].value, S("001"));
    QStringList loaded{rows[0].value, rows[1].value};
    rows[0].value = S("002"); // "001" replaced by "002"
    rows[1].value = S("");    // "003" emptied
    rows.push_back({S("004"), S("Extra")});
    SaveSortValueRows(nullptr, S("S05"), rows, loaded);

    EXPECT_FALSE(SortValueExists(nullptr, S("S05"), S("001")));
    EXPECT_FALSE(SortValueExists(nullptr, S("S05"), S("003")));
    EXPECT_TRUE(SortValueExists(nullptr, S("S05"), S("002")));
    EXPECT_EQ(TrimBoth(GetSortValueDescription(nullptr, S("S05"), S("004"))), S("Extra"));
    EXPECT_TRUE(SortValueExists(nullptr, S("S06"), S("001")));
    EXPECT_EQ(loaded, (QStringList{S("002"), S("004")}));
}

TEST_F(SortCharacteristicsTest, TheValuesUpdateAddsAndRefreshesInfAndP03Only)
{
    AddRecord(S("SRTKMGW"), {{1, S("P03")}, {2, S("001")}, {3, S("oud")}});
    AddRecord(S("SRTKMGW"), {{1, S("P03")}, {2, S("077")}, {3, S("alleen hier")}});
    // The delivered table: a copy of the table's layout in UpdateBestanden.
    const QString folder = DataDirectory + S("UpdateBestanden/");
    QDir().mkpath(folder);
    EXPECT_THROW(RunSortValuesUpdate(), std::runtime_error);
    {
        auto own = OpenTable(S("SRTKMGW"));
        plonix::dbase::TableDefinition definition;
        ASSERT_TRUE(FieldDefsFromDictionary(S("SRTKMGW"), definition.fields));
        ASSERT_TRUE(IndexDefsFromDictionary(S("SRTKMGW"), definition.indexes));
        plonix::dbase::DbfTable::Create(folder + S("SRTKMGW.DBF"), definition);
    }
    {
        TDbfTb delivered;
        delivered.SetDatabaseName(folder);
        delivered.SetTableName(S("SRTKMGW.DBF"));
        ASSERT_TRUE(delivered.TryOpen());
        for (const auto &[code, value, text] : {std::tuple{"P03", "001", "Fleur"}, std::tuple{"INF", "010", "Info"},
                                                std::tuple{"S05", "001", "niet"}}) {
            delivered.Append();
            delivered.SetFieldText(1, S(code));
            delivered.SetFieldText(2, S(value));
            delivered.SetFieldText(3, S(text));
            delivered.Post();
        }
    }
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(RunSortValuesUpdate());
        EXPECT_EQ(TrimBoth(GetSortValueDescription(nullptr, S("P03"), S("001"))), S("Fleur"));
        EXPECT_EQ(TrimBoth(GetSortValueDescription(nullptr, S("INF"), S("010"))), S("Info"));
        EXPECT_TRUE(SortValueExists(nullptr, S("P03"), S("077")));
        EXPECT_FALSE(SortValueExists(nullptr, S("S05"), S("001")));
        EXPECT_EQ(CountRecords(S("SRTKMGW"), 1, S("P03")), 2) << "run " << run;
    }

    TVersionConversionRegistry &registry = VersionConversions();
    InstallProductCodeListServices();
    SetProductStockServices({});
    EXPECT_TRUE(registry.Contains(S("EnsureInfoCodeCharacteristic")));
    EXPECT_TRUE(registry.Contains(S("SortCharacteristicValidValuesUpdate")));
}

class VbnSortCodesTest : public ProductsTest {
protected:
    void AddCode(const char *vbn, const char *code, const char *regulation, const char *position)
    {
        AddRecord(S("VBNSCD"), {{1, Vbn(vbn)}, {2, S(code)}, {3, S(regulation)}, {4, S(position)}});
    }
};

TEST_F(VbnSortCodesTest, SortCodesByPositionWithTheirMandatoryMarks)
{
    AddCode("100", "S02", "1", " 2");
    AddCode("100", "S05", "", " 3");
    AddCode("100", "S07", "1", " 3"); // the same position, later in code order: wins
    AddCode("200", "S20", "1", " 1");
    AddCode("300", "", "1", " 1");

    std::array<QString, 4> flags, codes{S("AAA"), S(""), S(""), S("DDD")};
    EXPECT_TRUE(GetVbnProductSortCodes(nullptr, nullptr, Vbn("100"), flags, codes));
    EXPECT_EQ(codes, (std::array<QString, 4>{S("AAA"), S("S02"), S("S07"), S("DDD")}));
    EXPECT_EQ(flags, (std::array<QString, 4>{S("N"), S("J"), S("J"), S("N")}));

    codes = {S("AAA"), S(""), S(""), S("")};
    EXPECT_FALSE(GetVbnProductSortCodes(nullptr, nullptr, Vbn("999"), flags, codes));
    EXPECT_EQ(flags[0], S("N"));
    EXPECT_EQ(codes[0], S("AAA"));
    EXPECT_FALSE(GetVbnProductSortCodes(nullptr, nullptr, S("100"), flags, codes)) << "the unpadded number";

    codes = {S("S99"), S(""), S(""), S("")};
    EXPECT_FALSE(GetVbnProductSortCodes(nullptr, nullptr, Vbn("300"), flags, codes))
        << "mandatory with a blank code while the caller holds one";
    codes = {S(""), S(""), S(""), S("")};
    EXPECT_TRUE(GetVbnProductSortCodes(nullptr, nullptr, Vbn("300"), flags, codes));

    std::array<QString, 4> all, regulations;
    EXPECT_TRUE(GetVbnProductSortCodesAll(nullptr, nullptr, Vbn("100"), flags, all, regulations));
    EXPECT_EQ(TrimBoth(all[2]), S("S07"));
    EXPECT_TRUE(IsBlank(all[0]));
    EXPECT_EQ(GetVbnSortCodeAtPosition(nullptr, nullptr, Vbn("100"), 3), S("S05"));
    EXPECT_EQ(GetVbnSortCodeAtPosition(nullptr, nullptr, Vbn("100"), 4), S(""));
    EXPECT_EQ(TrimBoth(GetVbnSortCodeField3(nullptr, Vbn("200"), S("S20"))), S("1"));
}

TEST_F(VbnSortCodesTest, MandatoryCharacteristicsNeedAValue)
{
    AddCode("100", "S02", "1", " 1");
    AddCode("100", "S05", "2", " 2");
    AddCode("100", "S07", "1", " 3");
    QString missing = S("x");
    const QStringList codes{S("s02"), S("S07")};
    const QStringList filled{S("010"), S("003")};
    EXPECT_TRUE(CheckMandatoryVbnSortCodes(nullptr, nullptr, Vbn("100"), &codes, &filled, missing));
    EXPECT_EQ(missing, S(""));
    const QStringList blankValue{S("010"), S("   ")};
    EXPECT_FALSE(CheckMandatoryVbnSortCodes(nullptr, nullptr, Vbn("100"), &codes, &blankValue, missing));
    EXPECT_EQ(missing, S("S07"));
    const QStringList none;
    EXPECT_FALSE(CheckMandatoryVbnSortCodes(nullptr, nullptr, Vbn("100"), &none, &none, missing));
    EXPECT_EQ(missing, S("S02")) << "only the first missing one, in code order";
    EXPECT_TRUE(CheckMandatoryVbnSortCodes(nullptr, nullptr, Vbn("100"), nullptr, nullptr, missing));
}

TEST_F(VbnSortCodesTest, SavingTheTabRewritesChangedAndDeletesRemovedCodes)
{
    AddCode("100", "S02", "1", " 1");
    AddCode("100", "S05", "", " 2");
    AddCode("100", "S07", "", " 3");
    AddCode("200", "S05", "", " 1");
    std::vector<TVbnSortCodeRow> rows = LoadVbnSortCodeRows(nullptr, Vbn("100"));
    ASSERT_EQ(rows.size(), 3u);
    QStringList loaded;
    for (const auto &row : rows) {
        loaded.append(row.code);
    }
    rows[1].code = S("");    // S05 emptied
    rows[2].code = S("S09"); // S07 becomes S09
    SaveVbnSortCodeRows(nullptr, Vbn("100"), rows, loaded);
    QStringList codes, regulations, positions;
    GetVbnSortCodeLists(nullptr, nullptr, Vbn("100"), &codes, &regulations, &positions);
    EXPECT_EQ(codes, (QStringList{S("S02"), S("S09")}));
    EXPECT_EQ(positions.value(1), S(" 3"));
    EXPECT_EQ(CountRecords(S("VBNSCD"), 1, Vbn("200")), 1);
    DeleteVbnSortCodes(nullptr, Vbn("100"));
    EXPECT_EQ(CountRecords(S("VBNSCD"), 1, Vbn("100")), 0);
}

} // namespace
