// The line defaults installed as the hooks of the lines window model: the
// model's lines pass through and come back changed, the model's header and
// switches count, and its own cart-count check decides.

#include "orders/line_defaults_hooks.h"
#include "orders/order_lines_model.h"
#include "orders/tests/order_test_support.h"

using namespace Qt::StringLiterals;

using namespace orders_test;

// The file's tests and helpers lie in a namespace of their own: the names
// that the using-directive of order_lines brings in (TOrderLineRows among
// them) stay out of the other tests of the program.
namespace line_defaults_hooks_test {

using namespace order_lines;
namespace lf = order_line_fields;

namespace {

// Tests the hooks through a real model. Each test calls Open first, with the sales method and
// switches it needs, because the model takes them when it is built.
class LineDefaultsHooksTest : public OrdersTest {
protected:
    void TearDown() override
    {
        // The model works on the tables, so it goes first and the tables after it, both before the
        // base class clears up.
        m_model.reset();
        m_tables.reset();
        OrdersTest::TearDown();
    }
    // Within this fixture the name hides the Open that other fixtures use for a single table.
    void Open(
        const QString &salesMethod, std::vector<bool> switches = std::vector<bool>(100, false))
    {
        m_tables = std::make_unique<TDbList>();
        ASSERT_TRUE(OpenDbfTbls(
            nullptr, { TTableSpec(TableIdORDREG), TTableSpec(TableIdPROD) }, false, *m_tables));
        TOrderLinesSetup setup;
        // Makes 85 empty entries, so that Put can use the order's field numbers directly as
        // positions up to 84.
        for (int f = 0; f <= 84; ++f) {
            setup.header.Add(QString());
        }
        setup.header.Put(1, u"001"_s);
        setup.header.Put(2, N(7, 6));
        setup.header.Put(13, u"VBA   A"_s);
        setup.header.Put(14, salesMethod);
        setup.header.Put(35, u"001"_s);
        setup.packageSwitches = std::move(switches);
        m_model = std::make_unique<TOrderLinesModel>(nullptr, *m_tables, m_rows, setup);
        // Without this step the model's hooks would not lead to the line defaults under test.
        InstallLineDefaultHooks(*m_model);
    }
    TOrderLine Typed(const char *kind, int packages, int perLayer, int layers)
    {
        TOrderLine line;
        line.SetBoth(lf::kKind, QString::fromUtf8(kind));
        line.SetBoth(lf::kDescription, u"Rozen"_s);
        // Packages are set without their accepted copy, unlike the other figures, so the line
        // looks as if the packages had just been typed and the cart count is worked out anew.
        line.Set(lf::kPackages, N(packages, 7));
        line.SetBoth(lf::kPackagesPerLayer, N(perLayer, 3));
        line.SetBoth(lf::kLayersPerCart, N(layers, 3));
        // The sticker and cart list are markers: the cart routines have no field for them, and
        // they must survive the conversion there and back.
        line.stickers[0] = u"A"_s;
        line.cartList = u"[1]-(8) "_s;
        return line;
    }

    std::unique_ptr<TDbList> m_tables;
    TMemoryOrderLineRows m_rows;
    std::unique_ptr<TOrderLinesModel> m_model;
};

TEST_F(LineDefaultsHooksTest, CartCountsWorkOnTheModelsLine)
{
    Open(u"KLK"_s);
    TOrderLine line = Typed("P", 25, 2, 4);
    m_model->Hooks().computeLineCarts(line, 1);
    // Eight packages fit on a cart, so 25 would need four, but a clock sale wants equal carts:
    // five carts of 5. Five packages take three layers, two beyond the first, which makes 5 x 2 =
    // 10.
    EXPECT_EQ(line.Trimmed(lf::kCarts), u"5"_s);
    EXPECT_EQ(line.Trimmed(lf::kLayers), u"10"_s);
    EXPECT_EQ(line.Accepted(lf::kCarts), line.Get(lf::kCarts));
    // What the routines do not know stays as the model had it.
    EXPECT_EQ(line.stickers[0], u"A"_s);
    EXPECT_EQ(line.cartList, u"[1]-(8) "_s);
}

TEST_F(LineDefaultsHooksTest, TheModelsCartCheckRefusesCartsOnANewLineOfASentOrder)
{
    Open(u"BB "_s);
    // Status K makes the model treat the order as sent. The 16 packages would need two carts, its
    // check refuses them on a new line, and the cart field stays empty.
    m_model->SetWindowStatus(u"K"_s);
    TOrderLine line = Typed("P", 16, 2, 4);
    m_model->Hooks().computeLineCarts(line, 1);
    EXPECT_EQ(line.Trimmed(lf::kCarts), QString());
    EXPECT_TRUE(Logged().join(u"\n"_s).contains(
        u"U mag op een nieuwe regel in een order die verzonden is alleen 0 karren opgeven"_s));
}

TEST_F(LineDefaultsHooksTest, TheModelsSwitchesCount)
{
    std::vector<bool> switches(100, false);
    // Switch 29 lets the carts decide the packages: three carts of 2 x 4 replace the typed 1 with
    // 24.
    switches[29] = true;
    Open(u"BB "_s, switches);
    TOrderLine line = Typed("P", 1, 2, 4);
    line.Set(lf::kCarts, N(3, 3));
    m_model->Hooks().computeLineCarts(line, 1);
    EXPECT_EQ(line.Trimmed(lf::kPackages), u"24"_s);
}

TEST_F(LineDefaultsHooksTest, RowHooksReadAndWriteTheModelsRows)
{
    Open(u"KLK"_s);
    Add(u"PROD"_s, { { 1, N(12, 7) }, { 2, u"   100"_s }, { 3, u"Roos"_s }, { 20, u"A1"_s } });
    // The vector counts from 0, the hooks and Read count rows from 1: lines[1] is row 2.
    std::vector<TOrderLine> lines(3);
    lines[0] = Typed("P", 8, 2, 4);
    lines[0].SetBoth(lf::kFirstCart, u"1"_s);
    lines[0].SetBoth(lf::kCarts, N(2, 3));
    lines[1] = Typed("P", 8, 2, 4);
    lines[2] = Typed("D", 8, 2, 4);
    m_rows.Replace(lines);

    m_model->Hooks().defaultCartNumber(m_rows, 2);
    // Row 1 holds carts 1 and 2, so row 2 starts at 3.
    EXPECT_EQ(m_rows.Read(2).Get(lf::kFirstCart), u"3"_s);
    ASSERT_TRUE(m_model->Hooks().fillLineFromProduct(m_rows, 2, u"12"_s));
    EXPECT_EQ(m_rows.Read(2).Trimmed(lf::kDescription), u"Roos"_s);
    // Filling from a product leaves what the line defaults do not know, such as the stickers.
    EXPECT_EQ(m_rows.Read(2).stickers[0], u"A"_s);
    EXPECT_FALSE(m_model->Hooks().fillLineFromProduct(m_rows, 2, u"999"_s));

    TOrderLine second = m_rows.Read(2);
    second.Set(lf::kPackaging, u"600"_s);
    m_rows.Write(2, second);
    // Copies from row 2 to the partial line of kind D below it. Row 1 is a line of its own above
    // the group and keeps its empty packaging.
    m_model->Hooks().copyGroupFields(m_rows, 2);
    EXPECT_EQ(m_rows.Read(3).Get(lf::kPackaging), u"600"_s);
    EXPECT_EQ(m_rows.Read(1).Get(lf::kPackaging), QString());
}

} // namespace

} // namespace line_defaults_hooks_test
