// The line defaults installed as the hooks of the lines window model: the
// model's lines pass through and come back changed, the model's header and
// switches count, and its own cart-count check decides.

#include "orders/line_defaults_hooks.h"
#include "orders/order_lines_model.h"
#include "orders/tests/order_test_support.h"

using namespace orders_test;
using namespace order_lines;
namespace lf = order_line_fields;

namespace {

class LineDefaultsHooksTest : public OrdersTest {
protected:
    void TearDown() override
    {
        m_model.reset();
        m_tables.reset();
        OrdersTest::TearDown();
    }
    void Open(
        const QString &salesMethod, std::vector<bool> switches = std::vector<bool>(100, false))
    {
        m_tables = std::make_unique<TDbList>();
        ASSERT_TRUE(OpenDbfTbls(
            nullptr, { TTableSpec(TableIdORDREG), TTableSpec(TableIdPROD) }, false, *m_tables));
        TOrderLinesSetup setup;
        for (int f = 0; f <= 84; ++f) {
            setup.header.Add(QString());
        }
        setup.header.Put(1, S("001"));
        setup.header.Put(2, N(7, 6));
        setup.header.Put(13, S("VBA   A"));
        setup.header.Put(14, salesMethod);
        setup.header.Put(35, S("001"));
        setup.packageSwitches = std::move(switches);
        m_model = std::make_unique<TOrderLinesModel>(nullptr, *m_tables, m_rows, setup);
        InstallLineDefaultHooks(*m_model);
    }
    TOrderLine Typed(const char *kind, int packages, int perLayer, int layers)
    {
        TOrderLine line;
        line.SetBoth(lf::kKind, S(kind));
        line.SetBoth(lf::kDescription, S("Rozen"));
        line.Set(lf::kPackages, N(packages, 7));
        line.SetBoth(lf::kPackagesPerLayer, N(perLayer, 3));
        line.SetBoth(lf::kLayersPerCart, N(layers, 3));
        line.stickers[0] = S("A");
        line.cartList = S("[1]-(8) ");
        return line;
    }

    std::unique_ptr<TDbList> m_tables;
    TMemoryOrderLineRows m_rows;
    std::unique_ptr<TOrderLinesModel> m_model;
};

TEST_F(LineDefaultsHooksTest, CartCountsWorkOnTheModelsLine)
{
    Open(S("KLK"));
    TOrderLine line = Typed("P", 25, 2, 4);
    m_model->Hooks().computeLineCarts(line, 1);
    EXPECT_EQ(line.Trimmed(lf::kCarts), S("5"));
    EXPECT_EQ(line.Trimmed(lf::kLayers), S("10"));
    EXPECT_EQ(line.Accepted(lf::kCarts), line.Get(lf::kCarts));
    // What the routines do not know stays as the model had it.
    EXPECT_EQ(line.stickers[0], S("A"));
    EXPECT_EQ(line.cartList, S("[1]-(8) "));
}

TEST_F(LineDefaultsHooksTest, TheModelsCartCheckRefusesCartsOnANewLineOfASentOrder)
{
    Open(S("BB "));
    m_model->SetWindowStatus(S("K"));
    TOrderLine line = Typed("P", 16, 2, 4);
    m_model->Hooks().computeLineCarts(line, 1);
    EXPECT_EQ(line.Trimmed(lf::kCarts), QString());
    EXPECT_TRUE(Logged().join(S("\n")).contains(
        S("U mag op een nieuwe regel in een order die verzonden is alleen 0 karren opgeven")));
}

TEST_F(LineDefaultsHooksTest, TheModelsSwitchesCount)
{
    std::vector<bool> switches(100, false);
    switches[29] = true;
    Open(S("BB "), switches);
    TOrderLine line = Typed("P", 1, 2, 4);
    line.Set(lf::kCarts, N(3, 3));
    m_model->Hooks().computeLineCarts(line, 1);
    EXPECT_EQ(line.Trimmed(lf::kPackages), S("24"));
}

TEST_F(LineDefaultsHooksTest, RowHooksReadAndWriteTheModelsRows)
{
    Open(S("KLK"));
    Add(S("PROD"), { { 1, N(12, 7) }, { 2, S("   100") }, { 3, S("Roos") }, { 20, S("A1") } });
    std::vector<TOrderLine> lines(3);
    lines[0] = Typed("P", 8, 2, 4);
    lines[0].SetBoth(lf::kFirstCart, S("1"));
    lines[0].SetBoth(lf::kCarts, N(2, 3));
    lines[1] = Typed("P", 8, 2, 4);
    lines[2] = Typed("D", 8, 2, 4);
    m_rows.Replace(lines);

    m_model->Hooks().defaultCartNumber(m_rows, 2);
    EXPECT_EQ(m_rows.Read(2).Get(lf::kFirstCart), S("3"));
    ASSERT_TRUE(m_model->Hooks().fillLineFromProduct(m_rows, 2, S("12")));
    EXPECT_EQ(m_rows.Read(2).Trimmed(lf::kDescription), S("Roos"));
    EXPECT_EQ(m_rows.Read(2).stickers[0], S("A"));
    EXPECT_FALSE(m_model->Hooks().fillLineFromProduct(m_rows, 2, S("999")));

    TOrderLine second = m_rows.Read(2);
    second.Set(lf::kPackaging, S("600"));
    m_rows.Write(2, second);
    m_model->Hooks().copyGroupFields(m_rows, 2);
    EXPECT_EQ(m_rows.Read(3).Get(lf::kPackaging), S("600"));
    EXPECT_EQ(m_rows.Read(1).Get(lf::kPackaging), QString());
}

} // namespace
