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

using namespace Qt::StringLiterals;

using namespace products_test;

namespace {

class SortCharacteristicsTest : public ProductsTest {};

// The cases fix the rules for a typed code. A number is rounded and zero-filled to the width, so
// "12.5" becomes "013", and "-4" shows that the zeros go in front of the sign. Text is trimmed and
// right-aligned with blanks instead. Too long an input differs by kind: the number "1234" stays
// whole at width 3, while the text "ABCD" loses its last character.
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
        EXPECT_EQ(FormatSortValueCode(QString::fromUtf8(c.typed), c.width), QString::fromUtf8(c.stored)) << c.typed;
    }
}

TEST_F(SortCharacteristicsTest, NormalisingFollowsTheFirstStoredValueOfTheCharacteristic)
{
    // Each characteristic starts with another form of first value: S05 zero-filled, S20
    // space-filled, S30 blank. That first record decides how a code is rewritten. The later S30
    // value "  4" is space-filled, yet the last normalising check still expects zeros.
    AddRecord(u"SRTKMGW"_s, {{1, u"S05"_s}, {2, u"001"_s}});
    AddRecord(u"SRTKMGW"_s, {{1, u"S05"_s}, {2, u"002"_s}});
    AddRecord(u"SRTKMGW"_s, {{1, u"S20"_s}, {2, u"  1"_s}});
    AddRecord(u"SRTKMGW"_s, {{1, u"S30"_s}, {2, u"   "_s}, {3, u"leeg"_s}});
    AddRecord(u"SRTKMGW"_s, {{1, u"S30"_s}, {2, u"  4"_s}});

    EXPECT_EQ(NormalizeSortValueCode(nullptr, u"S05"_s, u"  5"_s), u"005"_s);
    EXPECT_EQ(NormalizeSortValueCode(nullptr, u"S05"_s, u" 12"_s), u"012"_s);
    EXPECT_EQ(NormalizeSortValueCode(nullptr, u"S20"_s, u"  5"_s), u"  5"_s) << "space-filled values stay so";
    // Only blank-filled digits of the full width are rewritten. "A 5" contains a letter and "5" is
    // one character instead of three, so both come back as they went in, although S05 itself is
    // zero-filled.
    EXPECT_EQ(NormalizeSortValueCode(nullptr, u"S05"_s, u"A 5"_s), u"A 5"_s) << "a letter: unchanged";
    EXPECT_EQ(NormalizeSortValueCode(nullptr, u"S05"_s, u"5"_s), u"5"_s) << "too short: unchanged";
    EXPECT_EQ(NormalizeSortValueCode(nullptr, u"S99"_s, u"  5"_s), u""_s) << "no values at all";
    EXPECT_EQ(NormalizeSortValueCode(nullptr, u"S30"_s, u"  5"_s), u""_s) << "a blank first value, no table";
    // The same S30 input gives an empty string without a table and "005" with one. A caller that
    // starts or stops passing its table therefore changes the result when the first value is
    // blank.
    auto table = OpenTable(u"SRTKMGW"_s);
    EXPECT_EQ(NormalizeSortValueCode(table.get(), u"S30"_s, u"  5"_s), u"005"_s) << "with a table it counts as 000";

    // A blank value code is a real key here: S30 has a record for it, so its description is found.
    // With a blank characteristic as well the answer is an empty string.
    EXPECT_EQ(TrimBoth(GetSortValueDescription(nullptr, u"S30"_s, u"   "_s)), u"leeg"_s);
    EXPECT_EQ(GetSortValueDescription(nullptr, u"   "_s, u"   "_s), u""_s);
}

TEST_F(SortCharacteristicsTest, DescriptionsInfoCodeAndTheDeleteOfACharacteristicWithItsValues)
{
    AddRecord(u"SRTKM"_s, {{1, u"S05"_s}, {2, u"Lengte"_s}});
    AddRecord(u"SRTKMGW"_s, {{1, u"S05"_s}, {2, u"001"_s}});
    AddRecord(u"SRTKMGW"_s, {{1, u"S05"_s}, {2, u"002"_s}});
    AddRecord(u"SRTKMGW"_s, {{1, u"S06"_s}, {2, u"001"_s}});
    // The description comes back at the full field width of 40, which is why the comparisons trim
    // it. A blank code gives an empty string, not 40 blanks.
    EXPECT_EQ(GetSortCharacteristicDescription(nullptr, u"S05"_s).size(), 40);
    EXPECT_EQ(TrimBoth(GetSortCharacteristicDescription(nullptr, u"S05"_s)), u"Lengte"_s);
    EXPECT_EQ(GetSortCharacteristicDescription(nullptr, u"   "_s), u""_s);

    // The second call must find the INF record that the first one added; the count of 1 below
    // fails if it appends again.
    EnsureInfoCodeCharacteristic();
    EnsureInfoCodeCharacteristic();
    EXPECT_EQ(CountRecords(u"SRTKM"_s, 1, u"INF"_s), 1);
    EXPECT_EQ(TrimBoth(GetSortCharacteristicDescription(nullptr, u"INF"_s)), u"Informatiecode"_s);

    // The entry pairs a table with a field number: field 2 of VBNSCD is where a sort code is
    // stored.
    EXPECT_TRUE(SortCharacteristicReferenceList().endsWith(u"VBNSCD,2"_s));
    // The delete has to take the SRTKMGW values of S05 along with its SRTKM record. S06 shares the
    // value code "001", so a delete by value code alone would show up in the last check.
    EXPECT_TRUE(DeleteSortCharacteristic(nullptr, nullptr, u"S05"_s));
    EXPECT_FALSE(SortCharacteristicExists(nullptr, u"S05"_s));
    EXPECT_EQ(CountRecords(u"SRTKMGW"_s, 1, u"S05"_s), 0);
    EXPECT_EQ(CountRecords(u"SRTKMGW"_s, 1, u"S06"_s), 1) << "another characteristic keeps its values";
}

TEST_F(SortCharacteristicsTest, SavingTheValuesGridWritesRowsAndDeletesValuesThatLeftIt)
{
    AddRecord(u"SRTKMGW"_s, {{1, u"S05"_s}, {2, u"001"_s}, {3, u"Kort"_s}});
    AddRecord(u"SRTKMGW"_s, {{1, u"S05"_s}, {2, u"003"_s}, {3, u"Lang"_s}});
    AddRecord(u"SRTKMGW"_s, {{1, u"S06"_s}, {2, u"001"_s}, {3, u"Ander"_s}});

    std::vector<TSortValueRow> rows = LoadSortValueRows(nullptr, u"S05"_s);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].value, u"001"_s);
    // The codes as loaded are kept apart from the rows. Once a code has been overwritten in the
    // grid, the row no longer tells which stored record it came from, so the save needs this list
    // to find what to delete.
    QStringList loaded{rows[0].value, rows[1].value};
    rows[0].value = u"002"_s; // "001" replaced by "002"
    rows[1].value = u""_s;    // "003" emptied
    rows.push_back({u"004"_s, u"Extra"_s});
    // Traced: the rows now hold "002", "" and "004", against the loaded "001" and "003". Neither
    // loaded code is still in the grid, so both records go; the blank row is not stored; "002" and
    // "004" are written. The save then sets the loaded list to the codes now stored, so that a
    // next save compares with the right state.
    SaveSortValueRows(nullptr, u"S05"_s, rows, loaded);

    EXPECT_FALSE(SortValueExists(nullptr, u"S05"_s, u"001"_s));
    EXPECT_FALSE(SortValueExists(nullptr, u"S05"_s, u"003"_s));
    EXPECT_TRUE(SortValueExists(nullptr, u"S05"_s, u"002"_s));
    EXPECT_EQ(TrimBoth(GetSortValueDescription(nullptr, u"S05"_s, u"004"_s)), u"Extra"_s);
    EXPECT_TRUE(SortValueExists(nullptr, u"S06"_s, u"001"_s));
    EXPECT_EQ(loaded, (QStringList{u"002"_s, u"004"_s}));
}

TEST_F(SortCharacteristicsTest, TheValuesUpdateAddsAndRefreshesInfAndP03Only)
{
    // P03 "001" has an outdated text that the update must replace. P03 "077" does not occur in the
    // delivered table and must survive, so the update merges and does not replace the whole
    // characteristic.
    AddRecord(u"SRTKMGW"_s, {{1, u"P03"_s}, {2, u"001"_s}, {3, u"oud"_s}});
    AddRecord(u"SRTKMGW"_s, {{1, u"P03"_s}, {2, u"077"_s}, {3, u"alleen hier"_s}});
    // The delivered table: a copy of the table's layout in UpdateBestanden.
    const QString folder = DataDirectory + u"UpdateBestanden/"_s;
    QDir().mkpath(folder);
    // The folder exists but holds no table yet. That is reported as an exception, not as a false
    // result.
    EXPECT_THROW(RunSortValuesUpdate(), std::runtime_error);
    {
        auto own = OpenTable(u"SRTKMGW"_s);
        // Fields and indexes come from the dictionary, so the delivered table has the same field
        // numbers as the table it is merged into.
        plonix::dbase::TableDefinition definition;
        ASSERT_TRUE(FieldDefsFromDictionary(u"SRTKMGW"_s, definition.fields));
        ASSERT_TRUE(IndexDefsFromDictionary(u"SRTKMGW"_s, definition.indexes));
        plonix::dbase::DbfTable::Create(folder + u"SRTKMGW.DBF"_s, definition);
    }
    {
        TDbfTb delivered;
        delivered.SetDatabaseName(folder);
        delivered.SetTableName(u"SRTKMGW.DBF"_s);
        ASSERT_TRUE(delivered.TryOpen());
        // One row for each outcome: P03 "001" exists and is refreshed, INF "010" is new and is
        // added, S05 "001" belongs to another characteristic and is ignored. The block ends before
        // the update runs, so this table object is gone by then.
        for (const auto &[code, value, text] : {std::tuple{"P03", "001", "Fleur"}, std::tuple{"INF", "010", "Info"},
                                                std::tuple{"S05", "001", "niet"}}) {
            delivered.Append();
            delivered.SetFieldText(1, QString::fromUtf8(code));
            delivered.SetFieldText(2, QString::fromUtf8(value));
            delivered.SetFieldText(3, QString::fromUtf8(text));
            delivered.Post();
        }
    }
    // The second run proves that the update can be repeated: P03 still counts 2 records, "001" and
    // "077", and nothing is added twice.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(RunSortValuesUpdate());
        EXPECT_EQ(TrimBoth(GetSortValueDescription(nullptr, u"P03"_s, u"001"_s)), u"Fleur"_s);
        EXPECT_EQ(TrimBoth(GetSortValueDescription(nullptr, u"INF"_s, u"010"_s)), u"Info"_s);
        EXPECT_TRUE(SortValueExists(nullptr, u"P03"_s, u"077"_s));
        EXPECT_FALSE(SortValueExists(nullptr, u"S05"_s, u"001"_s));
        EXPECT_EQ(CountRecords(u"SRTKMGW"_s, 1, u"P03"_s), 2) << "run " << run;
    }

    TVersionConversionRegistry &registry = VersionConversions();
    InstallProductCodeListServices();
    SetProductStockServices({});
    EXPECT_TRUE(registry.Contains(u"EnsureInfoCodeCharacteristic"_s));
    EXPECT_TRUE(registry.Contains(u"SortCharacteristicValidValuesUpdate"_s));
}

class VbnSortCodesTest : public ProductsTest {
protected:
    // The product number is padded to six characters here, but the position must be passed at its
    // stored width of two, as in " 2". Regulation "1" marks a code as mandatory.
    void AddCode(const char *vbn, const char *code, const char *regulation, const char *position)
    {
        AddRecord(u"VBNSCD"_s, {{1, Vbn(vbn)}, {2, QString::fromUtf8(code)}, {3, QString::fromUtf8(regulation)}, {4, QString::fromUtf8(position)}});
    }
};

TEST_F(VbnSortCodesTest, SortCodesByPositionWithTheirMandatoryMarks)
{
    AddCode("100", "S02", "1", " 2");
    AddCode("100", "S05", "", " 3");
    AddCode("100", "S07", "1", " 3"); // the same position, later in code order: wins
    AddCode("200", "S20", "1", " 1");
    AddCode("300", "", "1", " 1");

    // Position n belongs to slot n - 1. Positions 2 and 3 have records, so slots 1 and 2 are
    // filled and flagged "J". Positions 1 and 4 have none: they get "N" and keep the caller's
    // "AAA" and "DDD". Both S05 and S07 claim position 3, and the later one overwrites the
    // earlier.
    std::array<QString, 4> flags, codes{u"AAA"_s, u""_s, u""_s, u"DDD"_s};
    EXPECT_TRUE(GetVbnProductSortCodes(nullptr, nullptr, Vbn("100"), flags, codes));
    EXPECT_EQ(codes, (std::array<QString, 4>{u"AAA"_s, u"S02"_s, u"S07"_s, u"DDD"_s}));
    EXPECT_EQ(flags, (std::array<QString, 4>{u"N"_s, u"J"_s, u"J"_s, u"N"_s}));

    codes = {u"AAA"_s, u""_s, u""_s, u""_s};
    // Even when the product has no codes the flags are reset to "N", and the caller's codes stay
    // untouched.
    EXPECT_FALSE(GetVbnProductSortCodes(nullptr, nullptr, Vbn("999"), flags, codes));
    EXPECT_EQ(flags[0], u"N"_s);
    EXPECT_EQ(codes[0], u"AAA"_s);
    EXPECT_FALSE(GetVbnProductSortCodes(nullptr, nullptr, u"100"_s, flags, codes)) << "the unpadded number";

    // Product 300 has a mandatory position 1 with a blank code. This conflicts with the caller's
    // S99 in that slot, but not with an empty slot, as the next call shows.
    codes = {u"S99"_s, u""_s, u""_s, u""_s};
    EXPECT_FALSE(GetVbnProductSortCodes(nullptr, nullptr, Vbn("300"), flags, codes))
        << "mandatory with a blank code while the caller holds one";
    codes = {u""_s, u""_s, u""_s, u""_s};
    EXPECT_TRUE(GetVbnProductSortCodes(nullptr, nullptr, Vbn("300"), flags, codes));

    // This variant leaves slots without a record blank. For the shared position 3 it answers S07,
    // the last in code order, whereas the lookup by position below answers S05, the first.
    std::array<QString, 4> all, regulations;
    EXPECT_TRUE(GetVbnProductSortCodesAll(nullptr, nullptr, Vbn("100"), flags, all, regulations));
    EXPECT_EQ(TrimBoth(all[2]), u"S07"_s);
    EXPECT_TRUE(IsBlank(all[0]));
    EXPECT_EQ(GetVbnSortCodeAtPosition(nullptr, nullptr, Vbn("100"), 3), u"S05"_s);
    EXPECT_EQ(GetVbnSortCodeAtPosition(nullptr, nullptr, Vbn("100"), 4), u""_s);
    EXPECT_EQ(TrimBoth(GetVbnSortCodeField3(nullptr, Vbn("200"), u"S20"_s)), u"1"_s);
}

TEST_F(VbnSortCodesTest, MandatoryCharacteristicsNeedAValue)
{
    AddCode("100", "S02", "1", " 1");
    AddCode("100", "S05", "2", " 2");
    AddCode("100", "S07", "1", " 3");
    // Starts with a dummy text, so the check below proves that a successful call clears it.
    QString missing = u"x"_s;
    // Codes and values are parallel lists, matched by index. Lower-case "s02" counts as S02, and
    // S05 may be absent because its regulation is "2", not "1".
    const QStringList codes{u"s02"_s, u"S07"_s};
    const QStringList filled{u"010"_s, u"003"_s};
    EXPECT_TRUE(CheckMandatoryVbnSortCodes(nullptr, nullptr, Vbn("100"), &codes, &filled, missing));
    EXPECT_EQ(missing, u""_s);
    const QStringList blankValue{u"010"_s, u"   "_s};
    EXPECT_FALSE(CheckMandatoryVbnSortCodes(nullptr, nullptr, Vbn("100"), &codes, &blankValue, missing));
    EXPECT_EQ(missing, u"S07"_s);
    const QStringList none;
    EXPECT_FALSE(CheckMandatoryVbnSortCodes(nullptr, nullptr, Vbn("100"), &none, &none, missing));
    EXPECT_EQ(missing, u"S02"_s) << "only the first missing one, in code order";
    // Null lists pass although the product has mandatory codes, while the empty lists above fail.
    // Null and empty are not interchangeable here.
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
    rows[1].code = u""_s;    // S05 emptied
    rows[2].code = u"S09"_s; // S07 becomes S09
    // With S02, S05 and S07 loaded and S02, "" and S09 in the rows, S05 and S07 are deleted and
    // S09 is written. S09 takes over the position " 3" of the row it was typed in. Product 200
    // also has an S05, which must stay.
    SaveVbnSortCodeRows(nullptr, Vbn("100"), rows, loaded);
    QStringList codes, regulations, positions;
    GetVbnSortCodeLists(nullptr, nullptr, Vbn("100"), &codes, &regulations, &positions);
    EXPECT_EQ(codes, (QStringList{u"S02"_s, u"S09"_s}));
    EXPECT_EQ(positions.value(1), u" 3"_s);
    EXPECT_EQ(CountRecords(u"VBNSCD"_s, 1, Vbn("200")), 1);
    DeleteVbnSortCodes(nullptr, Vbn("100"));
    EXPECT_EQ(CountRecords(u"VBNSCD"_s, 1, Vbn("100")), 0);
}

} // namespace
