// The rows of the sort-characteristics window of one line: which
// characteristics it shows in which order, the checks of a typed code and
// value, and the save with its count.

#include "orders/order_line_sort_rows.h"
#include "orders/order_line_sorts.h"
#include "orders/tests/order_test_support.h"

using namespace orders_test;

namespace {

class OrderLineSortRowsTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        for (const char *code : { "S20", "S21", "S05", "S30", "S97", "S99", "K01", "K02", "P01",
                 "P02", "P03", "INF", "L11" }) {
            Add(S("SRTKM"), { { 1, S(code) }, { 2, S("Kenmerk ") + S(code) } });
        }
        Add(S("SRTKMGW"), { { 1, S("S20") }, { 2, S("060") } });
        Add(S("SRTKMGW"), { { 1, S("S20") }, { 2, S("070") } });
        Add(S("SRTKMGW"), { { 1, S("S05") }, { 2, S("060") } });
        Add(S("VBNRGLG"), { { 1, S("1  ") }, { 2, S("Verplicht") } });
        Add(S("VBNRGLG"), { { 1, S("2  ") }, { 2, S("Optioneel") } });
    }
    // Product 7 with VBN code 1234, sort codes and values, and the fixed
    // defaults K01 and P01.
    void AddProduct(const std::array<const char *, 4> &codes)
    {
        std::map<int, QString> fields { { 1, N(7, 7) }, { 2, N(1234, 6) }, { 3, S("Roos") },
            { 48, S("K1d") }, { 45, S("X") } };
        for (int i = 0; i < 4; ++i) {
            fields[16 + i] = S(codes[std::size_t(i)]);
            fields[8 + i] = codes[std::size_t(i)][0] == 0 ? QString() : S("060");
        }
        Add(S("PROD"), fields);
    }
    void AddVbn(const char *code, const char *regulation, int position)
    {
        Add(S("VBNSCD"),
            { { 1, N(1234, 6) }, { 2, S(code) }, { 3, S(regulation) }, { 4, N(position, 2) } });
    }
    void AddStored(const char *code, const char *value, const char *text = "")
    {
        Add(S("ORDSORT"),
            { { 1, S("001     7") }, { 2, N(7, 6) }, { 3, N(1, 3) }, { 4, S(code) },
                { 5, S(value) }, { 6, S(text) } });
    }
    static TOrderLineSortRows Rows()
    {
        return TOrderLineSortRows({ S("001"), S("7"), S("1"), N(7, 7) }, {});
    }
    static QString Codes(const std::vector<TOrderSortRow> &rows)
    {
        QStringList codes;
        for (const TOrderSortRow &row : rows) {
            codes << row.code + S("=") + row.value.trimmed()
                    + (row.freeText.isEmpty() ? QString() : S("/") + row.freeText.trimmed());
        }
        return codes.join(S(" "));
    }
    QString StoredCodes()
    {
        QStringList values, codes;
        ListOrderLineSortCharacteristics(nullptr, S("001     7"), S("1"), &values, &codes);
        QStringList parts;
        for (qsizetype i = 0; i < codes.size(); ++i) {
            parts << codes.at(i) + S("=") + values.at(i).trimmed();
        }
        return parts.join(S(" "));
    }
};

TEST_F(OrderLineSortRowsTest, VbnPositionsEqualToTheProductCodesGiveTenRows)
{
    AddProduct({ "S20", "S05", "", "" });
    AddVbn("S20", "1  ", 1);
    AddVbn("S05", "2  ", 2);
    TOrderLineSortRows rows = Rows();
    const std::vector<TOrderSortRow> loaded = rows.Load();
    EXPECT_EQ(Codes(loaded), S("S20=060 S05=060 K01=K1d K02= P01=X P02= P03= INF="));
    ASSERT_EQ(loaded.size(), 8u);
    EXPECT_TRUE(loaded[0].mandatory);
    EXPECT_EQ(loaded[0].regulation.trimmed(), S("Verplicht"));
    EXPECT_EQ(loaded[1].regulation.trimmed(), S("Optioneel"));
    EXPECT_FALSE(loaded[1].mandatory);
    EXPECT_EQ(loaded[2].regulation, S("Vrij / Indien nodig"));
    EXPECT_EQ(loaded[0].description.trimmed(), S("Kenmerk S20"));

    // With all four codes filled: four sort codes and the six fixed ones.
    Add(S("PROD"),
        { { 1, N(8, 7) }, { 2, N(1234, 6) }, { 16, S("S20") }, { 17, S("S05") }, { 18, S("S30") },
            { 19, S("S21") } });
    AddVbn("S30", "2  ", 3);
    AddVbn("S21", "2  ", 4);
    TOrderLineSortRows eight({ S("001"), S("8"), S("1"), N(8, 7) }, {});
    EXPECT_EQ(eight.Load().size(), 10u);
}

TEST_F(OrderLineSortRowsTest, RowsComeInGroupsWithStoredValuesAndExtras)
{
    AddProduct({ "S20", "", "", "" });
    AddVbn("S21", "2  ", 1); // differs from the product's code at position 1
    Add(S("PRDSRT"), { { 1, N(7, 7) }, { 2, S("INF") }, { 3, S("inf") } });
    Add(S("PRDSRT"), { { 1, N(7, 7) }, { 2, S("L11") }, { 3, S("011") } });
    Add(S("PRDSRT"), { { 1, N(7, 7) }, { 2, S("S97") }, { 3, S("097") } });
    AddStored("S20", "070");
    AddStored("S99", "", "Afwijkend");
    AddStored("S30", "030");
    TOrderLineSortRows rows = Rows();
    EXPECT_EQ(Codes(rows.Load()),
        S("S21= S20=070 K01=K1d K02= P01=X P02= P03= INF=inf S97=097 L11=011 S99=/Afwijkend "
          "S30=030"));
    EXPECT_EQ(rows.ShownCodes().size(), 12);
}

TEST_F(OrderLineSortRowsTest, SaveWritesFilledRowsDeletesTheRestAndCountsEachCodeOnce)
{
    AddProduct({ "S20", "", "", "" });
    AddStored("S20", "060");
    AddStored("S30", "030");
    TOrderLineSortRows rows = Rows();
    std::vector<TOrderSortRow> loaded = rows.Load();
    ASSERT_EQ(Codes(loaded), S("S20=060 K01=K1d K02= P01=X P02= P03= INF= S30=030"));
    // S30 becomes S05, K01 is emptied, S99 gets a text without value, and
    // S20 is entered twice: one record, the lower row's value, counted once.
    loaded[7].code = S("S05");
    ASSERT_TRUE(rows.AcceptCode(loaded[7]));
    EXPECT_TRUE(loaded[7].value.isEmpty()) << "030 is not a value of S05";
    loaded[7].value = S("060");
    ASSERT_TRUE(rows.AcceptValue(loaded[7]));
    loaded[1].value.clear();
    TOrderSortRow s99;
    s99.code = S("S99");
    s99.freeText = S("Anders");
    loaded.push_back(s99);
    TOrderSortRow twice;
    twice.code = S("S20");
    twice.value = S("070");
    loaded.push_back(twice);
    EXPECT_EQ(rows.SaveAll(loaded), 4);
    EXPECT_EQ(StoredCodes(), S("P01=X S05=060 S20=070 S99=Anders"));

    // Saving with no values deletes what was shown and counts nothing.
    for (TOrderSortRow &row : loaded) {
        row.value.clear();
        row.freeText.clear();
    }
    EXPECT_EQ(rows.SaveAll(loaded), 0);
    EXPECT_EQ(StoredCodes(), QString());
    EXPECT_EQ(SortCountText(0, 2), S("  "));
    EXPECT_EQ(SortCountText(4, 2), S(" 4"));
}

TEST_F(OrderLineSortRowsTest, TypedCodesAndValuesAreChecked)
{
    TOrderLineSortRows rows = Rows();
    struct Case {
        const char *name;
        const char *code;
        const char *value;
        bool accepted;
        const char *stored;
    };
    const Case values[] = {
        { "free value of K01", "K01", "zz", true, "zz" },
        { "free value of P01", "P01", "Q", true, "Q" },
        { "listed S value", "S20", "060", true, "060" },
        { "S value normalised", "S20", " 70", true, "070" },
        { "unlisted S value", "S20", "080", false, "080" },
        { "value without code", "", "060", false, "060" },
        { "blank value", "S20", "", true, "" },
    };
    for (const Case &c : values) {
        SCOPED_TRACE(c.name);
        TOrderSortRow row;
        row.code = S(c.code);
        row.loadedCode = row.code;
        row.value = S(c.value);
        EXPECT_EQ(rows.AcceptValue(row), c.accepted);
        EXPECT_EQ(row.value, S(c.stored));
    }

    TOrderSortRow row;
    row.code = S("S20");
    row.loadedCode = S("S20");
    row.value = S("060");
    rows.Describe(row);
    row.code = S("XYZ");
    EXPECT_FALSE(rows.AcceptCode(row));
    EXPECT_TRUE(row.description.isEmpty());
    EXPECT_TRUE(row.value.isEmpty());
    EXPECT_EQ(row.loadedCode, S("XYZ"));
    row.code = S("S05");
    row.value = S("060");
    EXPECT_TRUE(rows.AcceptCode(row));
    EXPECT_EQ(row.value, S("060")) << "060 is listed for S05";
    EXPECT_EQ(row.description.trimmed(), S("Kenmerk S05"));
}

} // namespace
