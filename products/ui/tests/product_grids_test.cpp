// The product window's own grids offscreen: the composition and
// extra-sortings windows behind "Selecteer" and the cultivation links on
// the tab "Teelten".

#include "products/tests/products_test_support.h"
#include "products/ui/product_compositions_window.h"
#include "products/ui/product_cultivations_table.h"
#include "products/ui/product_sortings_window.h"
#include "products/ui/product_window.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

using namespace products_test;

class ProductGridsTest : public ProductsTest {
protected:
    void SetUp() override
    {
        ProductsTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        m_previous = SetProductWindowServices({});
        BindProductWindowClasses();
        AddRecord(S("KEUZE"), {{1, S("PRDSOORT")}, {2, S("S")}, {3, S("Snijbloem")}});
        AddRecord(S("KEUZE"), {{1, S("PRDSOORT")}, {2, S("O")}, {3, S("Overig")}});
        AddRecord(S("KEUZE"), {{1, S("EENHEID ")}, {2, S("ST")}, {3, S("Stuks")}});
        AddRecord(S("SRTKM"), {{1, S("S20")}, {2, S("Lengte")}});
        AddRecord(S("SRTKM"), {{1, S("S21")}, {2, S("Gewicht")}});
        AddRecord(S("SRTKM"), {{1, S("L11")}, {2, S("Rijpheid")}});
        AddRecord(S("SRTKMGW"), {{1, S("S20")}, {2, S("060")}, {3, S("60 cm")}});
        AddRecord(S("SRTKMGW"), {{1, S("S20")}, {2, S("005")}, {3, S("5 cm")}});
        AddRecord(S("VBNPROD"), {{1, Vbn("123")}, {3, S("Rosa Avalanche")}, {8, S("1")}});
        AddRecord(S("VBNSCD"), {{1, Vbn("123")}, {2, S("S20")}, {3, S("1")}, {4, S(" 6")}});
        AddRecord(S("VBNSCD"), {{1, Vbn("123")}, {2, S("S21")}, {3, S("2")}, {4, S(" 7")}});
        AddProduct(S("10"), {{3, S("Boeket")}, {4, S("S")}, {2, Vbn("123")}, {12, S("9.000")}, {126, S("10")}});
        AddProduct(S("20"), {{3, S("Tulp")}, {4, S("S")}, {12, S("1.250")}, {126, S("20")}});
        AddProduct(S("30"), {{3, S("Vaas")}, {4, S("O")}, {12, S("2.000")}, {126, S("30")}});
        AddProduct(S("40"), {{3, S("Mix")}, {4, S("S")}, {36, S("2")}, {126, S("40")}});
        m_main.resize(1200, 900);
        m_main.show();
    }
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        SetProductWindowServices(m_previous);
        ProductsTest::TearDown();
    }
    TProdMut *Open(const QString &number)
    {
        TAlgChldVen *window = OpenWorkerWindow<TProdMut>(&m_main, &m_main, 0, 0, TableIdPROD, 1, QString(),
                                                          QStringList{number}, quint16(3), TOnChosen());
        return window != nullptr ? static_cast<TProdMut *>(window->Werker) : nullptr;
    }
    // Types into a cell and leaves it; whether the cell was accepted.
    template <class Grid>
    static bool Type(Grid &grid, int column, int row, const QString &text)
    {
        grid.CurrentColumn = column;
        grid.CurrentRow = row;
        grid.SetCell(column, row, text);
        grid.Modified = true;
        int nextColumn = column;
        int nextRow = row;
        return grid.CellExit(column, row, 1, nextColumn, nextRow);
    }
    QString Stored(const QString &table, int keyField, const QString &key, int field)
    {
        auto t = OpenTable(table);
        for (t->First(); !t->Eof(); t->Next()) {
            if (t->GetFieldPadded(keyField).trimmed() == key.trimmed()) {
                return t->GetFieldPadded(field).trimmed();
            }
        }
        return S("<none>");
    }
    static bool Helper(TAlgWrkr &worker)
    {
        QCoreApplication::processEvents();
        return worker.Helper != nullptr;
    }
    // The open window whose worker is a W.
    template <class W>
    TAlgChldVen *Find()
    {
        for (QMdiSubWindow *sub : m_main.subWindowList()) {
            for (QWidget *widget : {static_cast<QWidget *>(sub), sub->widget()}) {
                auto *window = qobject_cast<TAlgChldVen *>(widget);
                auto *worker = window != nullptr ? dynamic_cast<W *>(window->Werker) : nullptr;
                if (worker != nullptr && window->isVisible() && !worker->CloseRequested()) {
                    return window;
                }
            }
        }
        return nullptr;
    }
    TProductWindowServices m_previous;
    QMdiArea m_main;
};

TEST_F(ProductGridsTest, TheCompositionWindowChecksItsComponentsAndStoresTheCountInTheProduct)
{
    AddRecord(S("PRDSS"), {{1, Nr("10")}, {2, Nr("20")}, {3, S("Tulp")}, {4, S("2.00")}, {6, S("1.250")},
                           {7, S("O")}});
    TProdMut *product = Open(S("10"));
    ASSERT_NE(product, nullptr);
    // The "Selecteer" button of field 36 opens the grid.
    ASSERT_TRUE(product->FieldSearch(36, 0));
    TAlgChldVen *window = Find<TProdSSTbl>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), S("Productsamenstelling voor Boeket"));
    auto &grid = *static_cast<TProdSSTbl *>(window->Werker);
    const int component = grid.ColumnOf(2);
    ASSERT_EQ(component, 0);
    EXPECT_EQ(grid.GetCell(grid.ColumnOf(3), 1).trimmed(), S("Tulp"));

    // Refusals: the product itself, a composed product, an unknown number.
    EXPECT_FALSE(Type(grid, component, 2, S("10")));
    EXPECT_TRUE(grid.GetCell(grid.ColumnOf(3), 2).trimmed().isEmpty()) << "the row is emptied";
    EXPECT_FALSE(Type(grid, component, 2, S("40")));
    EXPECT_FALSE(Helper(grid));
    EXPECT_FALSE(Type(grid, component, 2, S("99")));
    EXPECT_TRUE(Helper(grid)) << "an unknown number opens the product search";
    grid.CloseHelper();
    EXPECT_FALSE(Type(grid, component, 3, QString())) << "Enter on an empty component asks for one";
    EXPECT_TRUE(Helper(grid));
    grid.CloseHelper();
    int column = component;
    int row = 3;
    EXPECT_TRUE(grid.CellExit(component, 3, 2, column, row)) << "an empty component may be left otherwise";
    const QStringList messages = Shown().MessageTexts();
    EXPECT_TRUE(messages.contains(S("Een samengesteld producten mag geen circulaire verwijzing hebben.")));
    EXPECT_TRUE(messages.contains(S("In de productsamenstelling mogen geen samengestelde producten gekozen worden.")));

    // An accessory comes with its description, price and kind "A".
    ASSERT_TRUE(Type(grid, component, 2, S("30")));
    EXPECT_EQ(grid.GetCell(grid.ColumnOf(3), 2).trimmed(), S("Vaas"));
    EXPECT_EQ(grid.GetCell(grid.ColumnOf(7), 2).trimmed(), S("A"));
    EXPECT_EQ(grid.GetCell(grid.ColumnOf(6), 2).trimmed(), S("2.000"));
    EXPECT_EQ(grid.GetCell(grid.ColumnOf(4), 2).trimmed(), S("1.00"));
    // Cell checks of the other columns.
    EXPECT_TRUE(Type(grid, grid.ColumnOf(4), 2, S("1.5")));
    EXPECT_EQ(grid.GetCell(grid.ColumnOf(4), 2).trimmed(), S("1.50"));
    EXPECT_FALSE(Type(grid, grid.ColumnOf(5), 2, S("KG")));
    EXPECT_TRUE(Type(grid, grid.ColumnOf(5), 2, S("ST")));
    EXPECT_FALSE(Type(grid, grid.ColumnOf(7), 2, S("X")));
    EXPECT_TRUE(Type(grid, grid.ColumnOf(7), 2, S("a")));
    EXPECT_FALSE(Type(grid, grid.ColumnOf(6), 2, S("0")));
    EXPECT_TRUE(Type(grid, grid.ColumnOf(6), 2, S("2")));

    // The first row loses its description: its record goes at the save.
    grid.SetCell(grid.ColumnOf(3), 1, QString());
    Shown().AddAnswers({kChoiceFirst});
    grid.CurrentColumn = grid.ColumnOf(6);
    grid.CurrentRow = 2;
    grid.Save(1);
    EXPECT_EQ(CountRecords(S("PRDSS"), 1, Nr("10")), 1);
    EXPECT_EQ(Stored(S("PRDSS"), 2, Nr("30"), 7), S("A")) << "an accessory stays an accessory";
    EXPECT_EQ(Stored(S("PRDSS"), 2, Nr("30"), 5), S("ST"));
    EXPECT_EQ(Stored(S("PRDSS"), 2, Nr("20"), 1), S("<none>"));
    // The product window took the count over.
    EXPECT_EQ(ProductText(S("10"), 36).trimmed(), S("1"));
    EXPECT_EQ(product->GetFieldText(36).trimmed(), S("1"));
}

TEST_F(ProductGridsTest, TheExtraSortingsWindowKeepsValuesInTheirStoredFormAndColoursByTheVbnCode)
{
    AddRecord(S("PRDSRT"), {{1, Nr("10")}, {2, S("S20")}, {3, S("060")}});
    TProdMut *product = Open(S("10"));
    ASSERT_NE(product, nullptr);
    ASSERT_TRUE(product->FieldSearch(37, 0));
    TAlgChldVen *window = Find<TProdsTbl>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), S("Aanvullende sorteringen voor Boeket"));
    auto &grid = *static_cast<TProdsTbl *>(window->Werker);
    const int code = grid.ColumnOf(2);
    const int value = grid.ColumnOf(3);
    ASSERT_EQ(value, 2) << "the description stands between code and value";
    EXPECT_EQ(grid.GetCell(1, 1).trimmed(), S("Lengte"));
    EXPECT_EQ(grid.GetCell(value, 1).trimmed(), S("060"));
    // S20 is mandatory for VBN 123, S21 optional.
    EXPECT_EQ(grid.CodeColour(S("S20")), std::optional<TColor>(0x006C6CFF));
    EXPECT_EQ(grid.CodeColour(S("S21")), std::optional<TColor>(0x0088FF88));
    EXPECT_EQ(grid.CodeColour(QString()), std::nullopt);

    // A value typed without its leading zero is stored as listed; one that
    // is not listed is refused.
    EXPECT_FALSE(Type(grid, value, 1, S("7")));
    EXPECT_TRUE(Type(grid, value, 1, S("5")));
    EXPECT_EQ(grid.GetCell(value, 1), S("005"));
    // Another code whose list lacks the value empties it; an unknown code
    // is refused.
    EXPECT_FALSE(Type(grid, code, 2, S("X99")));
    ASSERT_TRUE(Type(grid, code, 2, S("L11")));
    EXPECT_EQ(grid.GetCell(1, 2).trimmed(), S("Rijpheid"));
    grid.SetCell(value, 2, S("123"));
    ASSERT_TRUE(Type(grid, value, 2, S("123"))) << "a code without listed values takes any value";
    AddRecord(S("SRTKMGW"), {{1, S("S21")}, {2, S("001")}, {3, S("Licht")}});
    ASSERT_TRUE(Type(grid, code, 2, S("S21")));
    EXPECT_TRUE(grid.GetCell(value, 2).trimmed().isEmpty());

    Shown().AddAnswers({kChoiceFirst});
    grid.CurrentColumn = code;
    grid.CurrentRow = 2;
    grid.Save(1);
    EXPECT_EQ(CountRecords(S("PRDSRT"), 1, Nr("10")), 2);
    EXPECT_EQ(Stored(S("PRDSRT"), 2, S("S20"), 3), S("005"));
    EXPECT_EQ(Stored(S("PRDSRT"), 2, S("S21"), 3), S("")) << "a row with a code and no value is kept";
    EXPECT_EQ(ProductText(S("10"), 37).trimmed(), S("2"));
}

TEST_F(ProductGridsTest, TheExtraSortingsWindowFollowsTheProductWindow)
{
    AddRecord(S("PRDSRT"), {{1, Nr("10")}, {2, S("S20")}, {3, S("060")}});
    TProdMut *product = Open(S("10"));
    ASSERT_NE(product, nullptr);
    ASSERT_TRUE(product->FieldSearch(37, 0));
    TAlgChldVen *window = Find<TProdsTbl>();
    ASSERT_NE(window, nullptr);
    auto *grid = static_cast<TProdsTbl *>(window->Werker);
    EXPECT_TRUE(grid->MaySave) << "the grid edits and saves its rows";
    EXPECT_TRUE(grid->ColumnEditable(grid->ColumnOf(2)));

    // The product stored again with the same number, VBN code and
    // description: the grid stays and takes the record over.
    product->SetFieldText(15, S("7"));
    ASSERT_TRUE(product->FieldSearch(37, 0));
    EXPECT_EQ(Find<TProdsTbl>(), window);
    EXPECT_EQ(grid->ProductRecord().value(15).trimmed(), S("7"));

    // Another description: the grid asks about its changed rows, saves on
    // Yes and closes; a new one opens with the new caption.
    ASSERT_TRUE(Type(*grid, grid->ColumnOf(2), 2, S("L11")));
    product->SetFieldText(3, S("Boeket groot"));
    Shown().AddAnswers({kChoiceFirst, kChoiceFirst});
    ASSERT_TRUE(product->FieldSearch(37, 0));
    EXPECT_EQ(CountRecords(S("PRDSRT"), 1, Nr("10")), 2);
    window = Find<TProdsTbl>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), S("Aanvullende sorteringen voor Boeket groot"));
    grid = static_cast<TProdsTbl *>(window->Werker);

    // Another product typed in field 1 while the grid holds changed rows:
    // Esc keeps both on product 10.
    ASSERT_TRUE(Type(*grid, grid->ColumnOf(2), 3, S("S21")));
    Shown().AddAnswers({kChoiceEsc});
    product->SetFieldText(1, S("20"));
    product->FieldExit(1, 1);
    EXPECT_EQ(product->GetFieldText(1).trimmed(), S("10"));
    EXPECT_EQ(product->GetFieldText(3).trimmed(), S("Boeket groot"));
    EXPECT_EQ(Find<TProdsTbl>(), window);
    // Yes saves the rows, and product 10 gets their count although the
    // window goes on to product 20.
    Shown().AddAnswers({kChoiceFirst, kChoiceFirst});
    product->SetFieldText(1, S("20"));
    product->FieldExit(1, 1);
    EXPECT_EQ(product->GetFieldText(3).trimmed(), S("Tulp"));
    EXPECT_EQ(Find<TProdsTbl>(), nullptr);
    EXPECT_EQ(CountRecords(S("PRDSRT"), 1, Nr("10")), 3);
    EXPECT_EQ(ProductText(S("10"), 37), S("3"));
    EXPECT_EQ(ProductText(S("20"), 37), S(""));

    // A deleted product closes the grid.
    ASSERT_TRUE(product->FieldSearch(37, 0));
    window = Find<TProdsTbl>();
    ASSERT_NE(window, nullptr);
    static_cast<TProdsTbl *>(window->Werker)->HeaderChanged(2, product->Table());
    QCoreApplication::processEvents();
    EXPECT_EQ(Find<TProdsTbl>(), nullptr);
}

TEST_F(ProductGridsTest, TheCultivationTabShowsTheCountsAndRewritesTheSearchFlagOfItsLinks)
{
    AddRecord(S("TEELT"), {{1, S("T1")}, {2, S("50")}, {3, S("30")}, {4, S("20")}, {25, S("J")}});
    AddRecord(S("TEELT"), {{1, S("T2")}, {2, S("8")}, {3, S("8")}, {4, S("0")}, {25, S("N")}});
    AddRecord(S("PRDTLT"), {{1, Nr("10")}, {2, S("T1")}, {3, S("SKAL1")}, {4, S("N")}});
    AddRecord(S("PRDTLT"), {{1, Nr("20")}, {2, S("T1")}, {3, S("SKAL1")}, {4, S("N")}});
    TProdMut *product = Open(S("10"));
    ASSERT_NE(product, nullptr);
    ASSERT_TRUE(product->CultivationsInUse());
    auto *grid = dynamic_cast<TPrdTltTbl *>(product->EmbeddedTable(5));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCell(grid->ColumnOf(2), 1).trimmed(), S("T1"));
    EXPECT_EQ(grid->CountsOfRow(1), (QStringList{S("50"), S("30"), S("20")}));
    EXPECT_EQ(grid->GetCell(grid->ColumnOf(4), 1).trimmed(), S("J")) << "the cultivation's own flag is shown";

    const int code = grid->ColumnOf(2);
    EXPECT_FALSE(Type(*grid, code, 2, S("T9")));
    EXPECT_TRUE(Helper(*grid)) << "an unknown code opens the cultivation search";
    grid->CloseHelper();
    ASSERT_TRUE(Type(*grid, code, 2, S("T2")));
    EXPECT_EQ(grid->CountsOfRow(2), (QStringList{S("8"), S("8"), S("0")}));
    EXPECT_TRUE(grid->GetCell(grid->ColumnOf(3), 2).trimmed().isEmpty()) << "typing leaves the registration alone";
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(CountRecords(S("PRDTLT"), 1, Nr("10")), 2);
    // Every link of T1 carries its flag in fields 4 and 5, the other
    // product's link included.
    auto links = OpenTable(S("PRDTLT"));
    int t1 = 0;
    for (links->First(); !links->Eof(); links->Next()) {
        const QString cultivation = links->GetFieldPadded(2).trimmed();
        const QString flag = cultivation == S("T1") ? S("J") : S("N");
        EXPECT_EQ(links->GetFieldPadded(4), flag);
        EXPECT_EQ(links->GetFieldPadded(5), flag + links->GetFieldPadded(1));
        t1 += cultivation == S("T1") ? 1 : 0;
    }
    EXPECT_EQ(t1, 2);

    // An emptied row's link goes at the next save.
    ASSERT_TRUE(Type(*grid, code, 1, QString()));
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(CountRecords(S("PRDTLT"), 1, Nr("10")), 1);
    EXPECT_EQ(CountRecords(S("PRDTLT"), 2, S("T1")), 1);
}

} // namespace
