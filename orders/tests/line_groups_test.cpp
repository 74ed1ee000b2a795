// The group rules of the lines window: the group copy, the carts of a
// group, the default cart number, the release of delivery-note lines and the
// packaging stock check.

#include "orders/line_groups.h"
#include "orders/tests/order_test_support.h"

using namespace orders_test;
namespace lf = order_line_fields;
namespace of = order_fields;

namespace {

class LineGroupsTest : public OrdersTest {
protected:
    // Rows of the kinds given, one character each ("P", "D", " " blank).
    static TOrderLineRowList Rows(const char *kinds)
    {
        TOrderLineRowList rows;
        for (const char *k = kinds; *k != 0; ++k) {
            TOrderLineRow row;
            row.SetField(lf::kKind, *k == ' ' ? QString() : QString(QLatin1Char(*k)));
            row.SetField(lf::kDescription, S("Regel"));
            rows.Rows.push_back(row);
        }
        return rows;
    }
    static QString Column(const TOrderLineRowList &rows, int field)
    {
        QStringList texts;
        for (const TOrderLineRow &row : rows.Rows) {
            texts << (row.Field(field).trimmed().isEmpty() ? S("-") : row.Field(field).trimmed());
        }
        return texts.join(QString());
    }
    TScriptedInteraction &Shown() { return m_interaction->Get(); }
};

TEST_F(LineGroupsTest, GroupCopyReachesTheProductLineAndItsPartialLinesOnly)
{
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
        TOrderLineRowList rows = Rows(c.kinds);
        TLineGroupFields values;
        values.packaging = S("X");
        values.trip = S("12");
        CopyGroupFields(S(c.salesMethod), rows, c.row, values);
        EXPECT_EQ(Column(rows, lf::kPackaging), S(c.packagings)) << c.kinds << " row " << c.row;
    }
}

TEST_F(LineGroupsTest, CartsAndLayersGoToTheWholeGroup)
{
    TOrderLineRowList rows = Rows("PDPDD");
    SetGroupCartsAndLayers(rows, 3, S("  2"), S("   6"));
    EXPECT_EQ(Column(rows, lf::kCarts), S("--222"));
    EXPECT_EQ(Column(rows, lf::kLayers), S("--666"));
}

TEST_F(LineGroupsTest, DefaultCartNumberFollowsTheLastCartOrTheProductLine)
{
    TOrderLineRowList rows = Rows("PD");
    ASSERT_TRUE(DefaultCartNumber(rows, 1));
    EXPECT_EQ(rows.Rows[0].Field(lf::kFirstCart), S("1"));
    rows.Rows[0].SetField(lf::kCarts, S("  3"));
    DefaultCartNumber(rows, 2);
    EXPECT_EQ(rows.Rows[1].Field(lf::kFirstCart), S("1"));

    rows = Rows("PP");
    rows.Rows[0].SetField(lf::kFirstCart, S("5"));
    rows.Rows[0].SetField(lf::kCarts, S("  3"));
    DefaultCartNumber(rows, 2);
    EXPECT_EQ(rows.Rows[1].Field(lf::kFirstCart), S("8"));
    // A filled number stays.
    rows.Rows[1].SetField(lf::kFirstCart, S("20"));
    DefaultCartNumber(rows, 2);
    EXPECT_EQ(rows.Rows[1].Field(lf::kFirstCart), S("20"));
}

TEST_F(LineGroupsTest, ReleasingALetterClearsItsLinesAndTheOthersOfItsGroup)
{
    const QString key = OrderKey(S("001"), S("8"));
    AddLine(8, 1,
        { { lf::kLetterNumber, S("   100") }, { lf::kSendStatus, S("V") },
            { lf::kMessageFile, S("F1.EDI") }, { lf::kLetterPrinted, S("A") } });
    AddLine(8, 2, { { lf::kLetterNumber, S("   101") }, { lf::kSendStatus, S("V") } });
    AddLine(8, 3, { { lf::kLetterNumber, S("   102") }, { lf::kSendStatus, S("V") } });
    TOrderLineContext context;
    context.header[of::kCompany] = S("001");
    context.header[of::kOrderNumber] = N(8, 6);
    // Letter 100 is the main letter of 100 and 101; a removed cart and a cart
    // of another order do not count.
    for (const auto &[order, letter, removed] :
        { std::tuple { 8, "   100", "" }, std::tuple { 8, "   101", "" },
            std::tuple { 8, "   102", "J" }, std::tuple { 9, "   102", "" } }) {
        Add(S("KARBEL"),
            { { 1, OrderKey(S("001"), QString::number(order)) }, { 9, S(letter) }, { 11, S("001") },
                { 14, S("   100") }, { 19, S(removed) } });
    }
    TOrderLineRowList rows = Rows("PPP");
    const char *letters[] = { "   100", "   101", "   102" };
    for (int i = 0; i < 3; ++i) {
        rows.Rows[std::size_t(i)].SetField(lf::kOrderKey, key);
        rows.Rows[std::size_t(i)].SetField(lf::kLineNumber, N(i + 1, 3));
        rows.Rows[std::size_t(i)].SetField(lf::kLetterNumber, S(letters[i]));
        rows.Rows[std::size_t(i)].SetField(lf::kSendStatus, S("V"));
    }
    std::vector<std::pair<QString, int>> released;
    ReleaseLetterLines(context, rows, S("100"), true, &released, false);
    EXPECT_EQ(Column(rows, lf::kSendStatus), S("--V"));
    EXPECT_EQ(Column(rows, lf::kLetterNumber), S("100101102"));
    ASSERT_EQ(released.size(), 2u);
    EXPECT_EQ(released[0], std::make_pair(N(1, 3), 2));
    EXPECT_EQ(LineRow(8, 1, { lf::kSendStatus, lf::kMessageFile, lf::kLetterNumber }), S("||100"));
    EXPECT_EQ(LineRow(8, 3, { lf::kSendStatus }), S("V"));

    released.clear();
    ReleaseLetterLines(context, rows, S("102,100"), true, &released, true);
    EXPECT_EQ(Column(rows, lf::kLetterNumber), S("---"));
    ASSERT_EQ(released.size(), 3u);
    EXPECT_EQ(released[0].second, 3);
    EXPECT_EQ(LineRow(8, 1, { lf::kLetterNumber, lf::kLetterPrinted }), S("|"));
    EXPECT_EQ(LineRow(8, 3, { lf::kLetterNumber, lf::kSendStatus }), S("|"));
}

class PackagingStockTest : public LineGroupsTest {
protected:
    void SetUp() override
    {
        LineGroupsTest::SetUp();
        Add(S("PROD"), { { 1, N(90, 7) }, { 3, S("Fust 575") }, { 27, N(10, 8) }, { 38, S("J") } });
        Add(S("PROD"), { { 1, N(91, 7) }, { 3, S("Geen voorraad") }, { 38, S("N") } });
        m_context.stockAdministration = true;
        Add(S("FUST"), { { 1, S("575 ") }, { 2, S("Kist") }, { 10, S("J") }, { 11, N(90, 7) } });
        Add(S("FUST"), { { 1, S("600 ") }, { 2, S("Doos") }, { 10, S("J") } });
    }
    TOrderLineRowList Lines(std::initializer_list<std::pair<const char *, int>> lines)
    {
        TOrderLineRowList rows;
        for (const auto &[packaging, packages] : lines) {
            TOrderLineRow row;
            row.SetField(lf::kKind, S("P"));
            row.SetField(lf::kPackaging, S(packaging));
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
    EXPECT_FALSE(CheckPackagingStock(m_context, rows, N(90, 7)));
    EXPECT_EQ(Column(rows, lf::kPackages), S("650-4"));
    const QStringList texts = Shown().MessageTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(S("Deze voorraad is ontoereikend")));
}

TEST_F(PackagingStockTest, ALoadedLineCountsOnlyItsChange)
{
    TOrderLineRowList rows = Lines({ { "575", 14 } });
    rows.Rows[0].SetAccepted(lf::kPackaging, S("575"));
    rows.Rows[0].SetAccepted(lf::kPackages, N(8, 7));
    EXPECT_TRUE(CheckPackagingStock(m_context, rows, N(90, 7)));
    // Loaded with another packaging: the whole count is needed.
    rows.Rows[0].SetAccepted(lf::kPackaging, S("600"));
    EXPECT_FALSE(CheckPackagingStock(m_context, rows, N(90, 7)));
}

TEST_F(PackagingStockTest, NoCheckWithoutStockAdministrationOrStockKeeping)
{
    TOrderLineRowList rows = Lines({ { "575", 60 } });
    EXPECT_TRUE(CheckPackagingStock(m_context, rows, QString()));
    EXPECT_TRUE(CheckPackagingStock(m_context, rows, N(91, 7)));
    m_context.stockAdministration = false;
    EXPECT_TRUE(CheckPackagingStock(m_context, rows, N(90, 7)));
    EXPECT_EQ(rows.Rows[0].Field(lf::kPackages), N(60, 7));
}

} // namespace
