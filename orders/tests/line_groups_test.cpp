// The group rules of the lines window: the group copy, the carts of a
// group, the default cart number, the release of delivery-note lines and the
// packaging stock check.

#include "orders/line_groups.h"
#include "orders/tests/order_test_support.h"

using namespace Qt::StringLiterals;

using namespace orders_test;
namespace lf = order_line_fields;
namespace of = order_fields;

namespace {

// Builds line rows in memory and reads one field back over all rows as a single string, so an
// expectation such as "XXX--" shows which rows a group rule touched. The group rules count rows
// from 1 while Rows.Rows is indexed from 0: row 2 in a call is Rows[1] in the check after it.
class LineGroupsTest : public OrdersTest {
protected:
    // Rows of the kinds given, one character each ("P", "D", " " blank).
    static TOrderLineRowList Rows(const char *kinds)
    {
        TOrderLineRowList rows;
        for (const char *k = kinds; *k != 0; ++k) {
            TOrderLineRow row;
            // A blank in the pattern leaves the kind empty, but the row still gets a description,
            // so it is not a wholly empty row.
            row.SetField(lf::kKind, *k == ' ' ? QString() : QString(QLatin1Char(*k)));
            row.SetField(lf::kDescription, u"Regel"_s);
            rows.Rows.push_back(row);
        }
        return rows;
    }
    // Values are trimmed and joined without a separator, and a blank field becomes "-" so that its
    // row keeps a place. With values longer than one character the places shift: "650-4" stands
    // for 6, 50, blank and 4.
    static QString Column(const TOrderLineRowList &rows, int field)
    {
        QStringList texts;
        for (const TOrderLineRow &row : rows.Rows) {
            texts << (row.Field(field).trimmed().isEmpty() ? u"-"_s : row.Field(field).trimmed());
        }
        return texts.join(QString());
    }
    TScriptedInteraction &Shown() { return m_interaction->Get(); }
};

TEST_F(LineGroupsTest, GroupCopyReachesTheProductLineAndItsPartialLinesOnly)
{
    // Row 2 of PDDPD is the first D: the copy goes up to the P in row 1 and down to row 3, and
    // stops before the P in row 4. Row 1 of DDP has no P above it, and the P below is not taken
    // instead.
    struct {
        const char *kinds;
        int row;
        const char *salesMethod;
        const char *packagings; // ORFUST of each row after the copy
    } cases[] = {
        { "PDDPD", 2, "KLK", "XXX--" }, // a partial line reaches its product line
        { "PDDPD", 1, "KLK", "XXX--" }, { "PDDPD", 5, "BB ", "---XX" },
        { "PDDPD", 2, "DV ", "-----" }, // no group copy in a direct sale
        { "DDP", 1, "KLK", "---" }, // no product line above
    };
    for (const auto &c : cases) {
        // Built anew for each case, because the copy changes the rows in place.
        TOrderLineRowList rows = Rows(c.kinds);
        TLineGroupFields values;
        values.packaging = u"X"_s;
        values.trip = u"12"_s;
        CopyGroupFields(QString::fromUtf8(c.salesMethod), rows, c.row, values);
        EXPECT_EQ(Column(rows, lf::kPackaging), QString::fromUtf8(c.packagings)) << c.kinds << " row " << c.row;
    }
}

TEST_F(LineGroupsTest, CartsAndLayersGoToTheWholeGroup)
{
    // Row 3 is the second P, so its group runs from row 3 to the end of the list; rows 1 and 2
    // belong to the first P and must stay blank.
    TOrderLineRowList rows = Rows("PDPDD");
    SetGroupCartsAndLayers(rows, 3, u"  2"_s, u"   6"_s);
    EXPECT_EQ(Column(rows, lf::kCarts), u"--222"_s);
    EXPECT_EQ(Column(rows, lf::kLayers), u"--666"_s);
}

TEST_F(LineGroupsTest, DefaultCartNumberFollowsTheLastCartOrTheProductLine)
{
    TOrderLineRowList rows = Rows("PD");
    // With no line above it, the first product line starts at cart 1.
    ASSERT_TRUE(DefaultCartNumber(rows, 1));
    EXPECT_EQ(rows.Rows[0].Field(lf::kFirstCart), u"1"_s);
    rows.Rows[0].SetField(lf::kCarts, u"  3"_s);
    // The partial line shares cart 1 with its product line; it does not go on after the three
    // carts, which would give 1 + 3 = 4.
    DefaultCartNumber(rows, 2);
    EXPECT_EQ(rows.Rows[1].Field(lf::kFirstCart), u"1"_s);

    rows = Rows("PP");
    rows.Rows[0].SetField(lf::kFirstCart, u"5"_s);
    rows.Rows[0].SetField(lf::kCarts, u"  3"_s);
    // A second product line does go on after the carts of the line before it: carts 5, 6 and 7 are
    // taken, so it gets 5 + 3 = 8.
    DefaultCartNumber(rows, 2);
    EXPECT_EQ(rows.Rows[1].Field(lf::kFirstCart), u"8"_s);
    // A filled number stays.
    rows.Rows[1].SetField(lf::kFirstCart, u"20"_s);
    DefaultCartNumber(rows, 2);
    EXPECT_EQ(rows.Rows[1].Field(lf::kFirstCart), u"20"_s);
}

TEST_F(LineGroupsTest, ReleasingALetterClearsItsLinesAndTheOthersOfItsGroup)
{
    const QString key = OrderKey(u"001"_s, u"8"_s);
    AddLine(8, 1,
        { { lf::kLetterNumber, u"   100"_s }, { lf::kSendStatus, u"V"_s },
            { lf::kMessageFile, u"F1.EDI"_s }, { lf::kLetterPrinted, u"A"_s } });
    AddLine(8, 2, { { lf::kLetterNumber, u"   101"_s }, { lf::kSendStatus, u"V"_s } });
    AddLine(8, 3, { { lf::kLetterNumber, u"   102"_s }, { lf::kSendStatus, u"V"_s } });
    TOrderLineContext context;
    context.header[of::kCompany] = u"001"_s;
    context.header[of::kOrderNumber] = N(8, 6);
    // Letter 100 is the main letter of 100 and 101; a removed cart and a cart
    // of another order do not count.
    for (const auto &[order, letter, removed] :
        { std::tuple { 8, "   100", "" }, std::tuple { 8, "   101", "" },
            std::tuple { 8, "   102", "J" }, std::tuple { 9, "   102", "" } }) {
        // Field 14 names main letter 100 on all four carts, so only the order and the removed mark
        // tell them apart. Letter 102 has one cart marked J and one of order 9, which leaves it
        // outside the group of 100.
        Add(u"KARBEL"_s,
            { { 1, OrderKey(u"001"_s, QString::number(order)) }, { 9, QString::fromUtf8(letter) }, { 11, u"001"_s },
                { 14, u"   100"_s }, { 19, QString::fromUtf8(removed) } });
    }
    TOrderLineRowList rows = Rows("PPP");
    const char *letters[] = { "   100", "   101", "   102" };
    for (int i = 0; i < 3; ++i) {
        // The rows carry the order key, line numbers and letters of the stored lines, since the
        // release is checked on both: the rows through Column, the records through LineRow.
        rows.Rows[std::size_t(i)].SetField(lf::kOrderKey, key);
        rows.Rows[std::size_t(i)].SetField(lf::kLineNumber, N(i + 1, 3));
        rows.Rows[std::size_t(i)].SetField(lf::kLetterNumber, QString::fromUtf8(letters[i]));
        rows.Rows[std::size_t(i)].SetField(lf::kSendStatus, u"V"_s);
    }
    std::vector<std::pair<QString, int>> released;
    // Naming letter 100 alone also releases the line of 101. With the last argument false the send
    // status is cleared but the letter numbers stay.
    ReleaseLetterLines(context, rows, u"100"_s, true, &released, false);
    EXPECT_EQ(Column(rows, lf::kSendStatus), u"--V"_s);
    EXPECT_EQ(Column(rows, lf::kLetterNumber), u"100101102"_s);
    ASSERT_EQ(released.size(), 2u);
    // Each entry pairs a line number with a code, which is 2 after this call and 3 after the later
    // call that also clears the letter numbers.
    EXPECT_EQ(released[0], std::make_pair(N(1, 3), 2));
    EXPECT_EQ(LineRow(8, 1, { lf::kSendStatus, lf::kMessageFile, lf::kLetterNumber }), u"||100"_s);
    EXPECT_EQ(LineRow(8, 3, { lf::kSendStatus }), u"V"_s);

    released.clear();
    // Letter 102 is now named in the list itself, so row 3 is released too, while 101 still comes
    // along through 100. The last argument true blanks the letter numbers as well.
    ReleaseLetterLines(context, rows, u"102,100"_s, true, &released, true);
    EXPECT_EQ(Column(rows, lf::kLetterNumber), u"---"_s);
    ASSERT_EQ(released.size(), 3u);
    EXPECT_EQ(released[0].second, 3);
    EXPECT_EQ(LineRow(8, 1, { lf::kLetterNumber, lf::kLetterPrinted }), u"|"_s);
    EXPECT_EQ(LineRow(8, 3, { lf::kLetterNumber, lf::kSendStatus }), u"|"_s);
}

class PackagingStockTest : public LineGroupsTest {
protected:
    void SetUp() override
    {
        LineGroupsTest::SetUp();
        // Product 90 has 10 in stock (field 27) and J in field 38; product 91 has N there, which
        // exempts it from the check.
        Add(u"PROD"_s, { { 1, N(90, 7) }, { 3, u"Fust 575"_s }, { 27, N(10, 8) }, { 38, u"J"_s } });
        Add(u"PROD"_s, { { 1, N(91, 7) }, { 3, u"Geen voorraad"_s }, { 38, u"N"_s } });
        m_context.stockAdministration = true;
        // Field 11 ties packaging 575 to product 90. Packaging 600 has no product, so its rows
        // take nothing from that stock.
        Add(u"FUST"_s, { { 1, u"575 "_s }, { 2, u"Kist"_s }, { 10, u"J"_s }, { 11, N(90, 7) } });
        Add(u"FUST"_s, { { 1, u"600 "_s }, { 2, u"Doos"_s }, { 10, u"J"_s } });
    }
    // The accepted values are left unset, so a row counts in full unless a test sets them.
    TOrderLineRowList Lines(std::initializer_list<std::pair<const char *, int>> lines)
    {
        TOrderLineRowList rows;
        for (const auto &[packaging, packages] : lines) {
            TOrderLineRow row;
            row.SetField(lf::kKind, u"P"_s);
            row.SetField(lf::kPackaging, QString::fromUtf8(packaging));
            row.SetField(lf::kPackages, N(packages, 7));
            rows.Rows.push_back(row);
        }
        return rows;
    }
    TOrderLineContext m_context;
};

TEST_F(PackagingStockTest, TheRowsBeyondTheStockLoseTheirPackages)
{
    TOrderLineRowList rows = Lines({ { "575", 6 }, { "600", 50 }, { "575", 6 }, { "575", 4 } });
    // Of the 10 in stock the first row takes 6, leaving 4. The third row needs 6 and is blanked
    // without using up anything, so the last row still fits with its 4. The 50 of packaging 600 do
    // not count.
    EXPECT_FALSE(CheckPackagingStock(m_context, rows, N(90, 7)));
    EXPECT_EQ(Column(rows, lf::kPackages), u"650-4"_s);
    const QStringList texts = Shown().MessageTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(u"Deze voorraad is ontoereikend"_s));
}

TEST_F(PackagingStockTest, ALoadedLineCountsOnlyItsChange)
{
    TOrderLineRowList rows = Lines({ { "575", 14 } });
    // Accepted values stand for what the line was loaded with: 14 now against 8 then needs 6 more,
    // which fits in 10. Without that deduction 14 would be refused.
    rows.Rows[0].SetAccepted(lf::kPackaging, u"575"_s);
    rows.Rows[0].SetAccepted(lf::kPackages, N(8, 7));
    EXPECT_TRUE(CheckPackagingStock(m_context, rows, N(90, 7)));
    // Loaded with another packaging: the whole count is needed.
    rows.Rows[0].SetAccepted(lf::kPackaging, u"600"_s);
    EXPECT_FALSE(CheckPackagingStock(m_context, rows, N(90, 7)));
}

TEST_F(PackagingStockTest, NoCheckWithoutStockAdministrationOrStockKeeping)
{
    // 60 is far above the stock of 10, so each call passes only because the check is skipped: no
    // product, a product without stock keeping, or stock administration off.
    TOrderLineRowList rows = Lines({ { "575", 60 } });
    EXPECT_TRUE(CheckPackagingStock(m_context, rows, QString()));
    EXPECT_TRUE(CheckPackagingStock(m_context, rows, N(91, 7)));
    m_context.stockAdministration = false;
    EXPECT_TRUE(CheckPackagingStock(m_context, rows, N(90, 7)));
    EXPECT_EQ(rows.Rows[0].Field(lf::kPackages), N(60, 7));
}

} // namespace
