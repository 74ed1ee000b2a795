// The rows of the sort-characteristics window of one line: which
// characteristics it shows in which order, the checks of a typed code and
// value, and the save with its count.

#include "orders/order_line_sort_rows.h"
#include "orders/order_line_sorts.h"
#include "orders/tests/order_test_support.h"

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

class OrderLineSortRowsTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        for (const char *code : { "S20", "S21", "S05", "S30", "S97", "S99", "K01", "K02", "P01",
                 "P02", "P03", "INF", "L11" }) {
            Add(u"SRTKM"_s, { { 1, QString::fromUtf8(code) }, { 2, u"Kenmerk "_s + QString::fromUtf8(code) } });
        }
        Add(u"SRTKMGW"_s, { { 1, u"S20"_s }, { 2, u"060"_s } });
        Add(u"SRTKMGW"_s, { { 1, u"S20"_s }, { 2, u"070"_s } });
        Add(u"SRTKMGW"_s, { { 1, u"S05"_s }, { 2, u"060"_s } });
        Add(u"VBNRGLG"_s, { { 1, u"1  "_s }, { 2, u"Verplicht"_s } });
        Add(u"VBNRGLG"_s, { { 1, u"2  "_s }, { 2, u"Optioneel"_s } });
    }
    // Product 7 with VBN code 1234, sort codes and values, and the fixed
    // defaults K01 and P01.
    void AddProduct(const std::array<const char *, 4> &codes)
    {
        std::map<int, QString> fields { { 1, N(7, 7) }, { 2, N(1234, 6) }, { 3, u"Roos"_s },
            { 48, u"K1d"_s }, { 45, u"X"_s } };
        for (int i = 0; i < 4; ++i) {
            // Fields 16 to 19 hold the codes and 8 to 11 the values that go with them. An empty
            // code gets no value.
            fields[16 + i] = QString::fromUtf8(codes[std::size_t(i)]);
            fields[8 + i] = codes[std::size_t(i)][0] == 0 ? QString() : u"060"_s;
        }
        Add(u"PROD"_s, fields);
    }
    void AddVbn(const char *code, const char *regulation, int position)
    {
        Add(u"VBNSCD"_s,
            { { 1, N(1234, 6) }, { 2, QString::fromUtf8(code) }, { 3, QString::fromUtf8(regulation) }, { 4, N(position, 2) } });
    }
    // The key is that of the line Rows() opens; with another order or line number Load would not
    // find the record.
    void AddStored(const char *code, const char *value, const char *text = "")
    {
        Add(u"ORDSORT"_s,
            { { 1, u"001     7"_s }, { 2, N(7, 6) }, { 3, N(1, 3) }, { 4, QString::fromUtf8(code) },
                { 5, QString::fromUtf8(value) }, { 6, QString::fromUtf8(text) } });
    }
    static TOrderLineSortRows Rows()
    {
        return TOrderLineSortRows({ u"001"_s, u"7"_s, u"1"_s, N(7, 7) }, {});
    }
    static QString Codes(const std::vector<TOrderSortRow> &rows)
    {
        QStringList codes;
        for (const TOrderSortRow &row : rows) {
            // Free text follows a slash, so a row with text but no value reads "S99=/Afwijkend".
            codes << row.code + u"="_s + row.value.trimmed()
                    + (row.freeText.isEmpty() ? QString() : u"/"_s + row.freeText.trimmed());
        }
        return codes.join(u" "_s);
    }
    QString StoredCodes()
    {
        QStringList values, codes;
        // The list gives one value per code; for a code stored with just a free text that text
        // takes its place, which is why S99 reads back as "S99=Anders".
        ListOrderLineSortCharacteristics(nullptr, u"001     7"_s, u"1"_s, &values, &codes);
        QStringList parts;
        for (qsizetype i = 0; i < codes.size(); ++i) {
            parts << codes.at(i) + u"="_s + values.at(i).trimmed();
        }
        return parts.join(u" "_s);
    }
};

TEST_F(OrderLineSortRowsTest, VbnPositionsEqualToTheProductCodesGiveTenRows)
{
    AddProduct({ "S20", "S05", "", "" });
    AddVbn("S20", "1  ", 1);
    AddVbn("S05", "2  ", 2);
    TOrderLineSortRows rows = Rows();
    const std::vector<TOrderSortRow> loaded = rows.Load();
    // A VBN code equal to the product's code at the same position shares its row, so S20 and S05
    // appear once: two sort codes and six fixed ones make eight rows.
    EXPECT_EQ(Codes(loaded), u"S20=060 S05=060 K01=K1d K02= P01=X P02= P03= INF="_s);
    ASSERT_EQ(loaded.size(), 8u);
    // Regulation 1 makes a row mandatory and 2 does not. K01 has no VBN regulation and shows the
    // free text instead.
    EXPECT_TRUE(loaded[0].mandatory);
    EXPECT_EQ(loaded[0].regulation.trimmed(), u"Verplicht"_s);
    EXPECT_EQ(loaded[1].regulation.trimmed(), u"Optioneel"_s);
    EXPECT_FALSE(loaded[1].mandatory);
    EXPECT_EQ(loaded[2].regulation, u"Vrij / Indien nodig"_s);
    EXPECT_EQ(loaded[0].description.trimmed(), u"Kenmerk S20"_s);

    // With all four codes filled: four sort codes and the six fixed ones.
    Add(u"PROD"_s,
        { { 1, N(8, 7) }, { 2, N(1234, 6) }, { 16, u"S20"_s }, { 17, u"S05"_s }, { 18, u"S30"_s },
            { 19, u"S21"_s } });
    AddVbn("S30", "2  ", 3);
    AddVbn("S21", "2  ", 4);
    // Another product with the same VBN code, so the four VBN positions again match its codes and
    // add no rows.
    TOrderLineSortRows eight({ u"001"_s, u"8"_s, u"1"_s, N(8, 7) }, {});
    EXPECT_EQ(eight.Load().size(), 10u);
}

TEST_F(OrderLineSortRowsTest, RowsComeInGroupsWithStoredValuesAndExtras)
{
    AddProduct({ "S20", "", "", "" });
    AddVbn("S21", "2  ", 1); // differs from the product's code at position 1
    Add(u"PRDSRT"_s, { { 1, N(7, 7) }, { 2, u"INF"_s }, { 3, u"inf"_s } });
    Add(u"PRDSRT"_s, { { 1, N(7, 7) }, { 2, u"L11"_s }, { 3, u"011"_s } });
    Add(u"PRDSRT"_s, { { 1, N(7, 7) }, { 2, u"S97"_s }, { 3, u"097"_s } });
    AddStored("S20", "070");
    AddStored("S99", "", "Afwijkend");
    AddStored("S30", "030");
    TOrderLineSortRows rows = Rows();
    // S21 and S20 differ at position 1, so both are shown, the VBN code first and without a value.
    // The stored 070 replaces the product's 060 for S20, while K01 keeps its default because
    // nothing is stored for it. The product's extra codes S97 and L11 follow the fixed ones, and
    // codes known only from the stored line come last.
    EXPECT_EQ(Codes(rows.Load()),
        u"S21= S20=070 K01=K1d K02= P01=X P02= P03= INF=inf S97=097 L11=011 S99=/Afwijkend "
          "S30=030"_s);
    EXPECT_EQ(rows.ShownCodes().size(), 12);
}

TEST_F(OrderLineSortRowsTest, SaveWritesFilledRowsDeletesTheRestAndCountsEachCodeOnce)
{
    AddProduct({ "S20", "", "", "" });
    AddStored("S20", "060");
    AddStored("S30", "030");
    TOrderLineSortRows rows = Rows();
    std::vector<TOrderSortRow> loaded = rows.Load();
    ASSERT_EQ(Codes(loaded), u"S20=060 K01=K1d K02= P01=X P02= P03= INF= S30=030"_s);
    // S30 becomes S05, K01 is emptied, S99 gets a text without value, and
    // S20 is entered twice: one record, the lower row's value, counted once.
    loaded[7].code = u"S05"_s;
    // Changing the code checks the value again: the code is accepted, but the old value is dropped
    // when it is not in the new code's list.
    ASSERT_TRUE(rows.AcceptCode(loaded[7]));
    EXPECT_TRUE(loaded[7].value.isEmpty()) << "030 is not a value of S05";
    loaded[7].value = u"060"_s;
    ASSERT_TRUE(rows.AcceptValue(loaded[7]));
    loaded[1].value.clear();
    TOrderSortRow s99;
    s99.code = u"S99"_s;
    s99.freeText = u"Anders"_s;
    loaded.push_back(s99);
    TOrderSortRow twice;
    twice.code = u"S20"_s;
    twice.value = u"070"_s;
    loaded.push_back(twice);
    // Counted are P01, S05, S20 and S99. S20 occurs in two rows but is one record, and the emptied
    // K01 is not written. S30 is no longer in any row passed in, yet its stored record is deleted.
    EXPECT_EQ(rows.SaveAll(loaded), 4);
    EXPECT_EQ(StoredCodes(), u"P01=X S05=060 S20=070 S99=Anders"_s);

    // Saving with no values deletes what was shown and counts nothing.
    for (TOrderSortRow &row : loaded) {
        row.value.clear();
        row.freeText.clear();
    }
    // Clearing both value and text matters: S99 has no value and would still be saved on its text.
    EXPECT_EQ(rows.SaveAll(loaded), 0);
    EXPECT_EQ(StoredCodes(), QString());
    // A count of zero is shown as blanks over the full width and not as 0.
    EXPECT_EQ(SortCountText(0, 2), u"  "_s);
    EXPECT_EQ(SortCountText(4, 2), u" 4"_s);
}

TEST_F(OrderLineSortRowsTest, TypedCodesAndValuesAreChecked)
{
    // No Load and no product here: the checks rest on the seeded codes and values.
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
        row.code = QString::fromUtf8(c.code);
        // Equal codes present the row as one whose code has not been changed, so that just the
        // value is under test.
        row.loadedCode = row.code;
        row.value = QString::fromUtf8(c.value);
        EXPECT_EQ(rows.AcceptValue(row), c.accepted);
        EXPECT_EQ(row.value, QString::fromUtf8(c.stored));
    }

    TOrderSortRow row;
    row.code = u"S20"_s;
    row.loadedCode = u"S20"_s;
    row.value = u"060"_s;
    rows.Describe(row);
    row.code = u"XYZ"_s;
    // An unknown code is refused, but the row still moves on to it: description and value of S20
    // are cleared and loadedCode becomes XYZ. The next change is therefore judged from XYZ and no
    // longer from S20.
    EXPECT_FALSE(rows.AcceptCode(row));
    EXPECT_TRUE(row.description.isEmpty());
    EXPECT_TRUE(row.value.isEmpty());
    EXPECT_EQ(row.loadedCode, u"XYZ"_s);
    row.code = u"S05"_s;
    row.value = u"060"_s;
    EXPECT_TRUE(rows.AcceptCode(row));
    EXPECT_EQ(row.value, u"060"_s) << "060 is listed for S05";
    EXPECT_EQ(row.description.trimmed(), u"Kenmerk S05"_s);
}

} // namespace
