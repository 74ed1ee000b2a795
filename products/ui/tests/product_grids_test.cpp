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

using namespace Qt::StringLiterals;

namespace {

using namespace products_test;

// Drives the product window and its own grids over a test data directory by calling their cell and
// field methods directly. A test first stores the rows a grid must find, then opens the product
// with Open. The composition and extra-sortings grids come up as separate windows through
// FieldSearch on fields 36 and 37, while the cultivation grid is embedded in the product window.
// Text typed through Type passes the grid's own cell check, and after a save the tables are read
// back to see what was stored. The windows live in m_main and must be gone before the data
// directory is taken down.
class ProductGridsTest : public ProductsTest {
protected:
    void SetUp() override
    {
        ProductsTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // records below would be added to a fixture that was not set up.
        if (HasFatalFailure()) {
            return;
        }
        // The setter hands back the set that was in force, which TearDown puts back. The tests
        // themselves run with a default-constructed set.
        m_previous = SetProductWindowServices({});
        BindProductWindowClasses();
        AddRecord(u"KEUZE"_s, {{1, u"PRDSOORT"_s}, {2, u"S"_s}, {3, u"Snijbloem"_s}});
        AddRecord(u"KEUZE"_s, {{1, u"PRDSOORT"_s}, {2, u"O"_s}, {3, u"Overig"_s}});
        // The list name is filled up with a blank to eight characters, the length of PRDSOORT. ST
        // is its one unit here, so the composition grid accepts ST and refuses KG.
        AddRecord(u"KEUZE"_s, {{1, u"EENHEID "_s}, {2, u"ST"_s}, {3, u"Stuks"_s}});
        AddRecord(u"SRTKM"_s, {{1, u"S20"_s}, {2, u"Lengte"_s}});
        AddRecord(u"SRTKM"_s, {{1, u"S21"_s}, {2, u"Gewicht"_s}});
        AddRecord(u"SRTKM"_s, {{1, u"L11"_s}, {2, u"Rijpheid"_s}});
        // The values of S20 are listed with three digits, which is what lets a typed 5 be
        // recognised as 005. L11 gets no listed values at all, and S21 gets one halfway through a
        // test.
        AddRecord(u"SRTKMGW"_s, {{1, u"S20"_s}, {2, u"060"_s}, {3, u"60 cm"_s}});
        AddRecord(u"SRTKMGW"_s, {{1, u"S20"_s}, {2, u"005"_s}, {3, u"5 cm"_s}});
        AddRecord(u"VBNPROD"_s, {{1, Vbn("123")}, {3, u"Rosa Avalanche"_s}, {8, u"1"_s}});
        // Field 3 separates the two codes: 1 for S20 and 2 for S21. The colour checks of the
        // extra-sortings grid rest on that difference.
        AddRecord(u"VBNSCD"_s, {{1, Vbn("123")}, {2, u"S20"_s}, {3, u"1"_s}, {4, u" 6"_s}});
        AddRecord(u"VBNSCD"_s, {{1, Vbn("123")}, {2, u"S21"_s}, {3, u"2"_s}, {4, u" 7"_s}});
        AddProduct(u"10"_s, {{3, u"Boeket"_s}, {4, u"S"_s}, {2, Vbn("123")}, {12, u"9.000"_s}, {126, u"10"_s}});
        AddProduct(u"20"_s, {{3, u"Tulp"_s}, {4, u"S"_s}, {12, u"1.250"_s}, {126, u"20"_s}});
        AddProduct(u"30"_s, {{3, u"Vaas"_s}, {4, u"O"_s}, {12, u"2.000"_s}, {126, u"30"_s}});
        // Field 36 holds the number of components, so the 2 makes product 40 a composed product,
        // which may not be a component itself. Product 30 has kind O and serves as the accessory.
        AddProduct(u"40"_s, {{3, u"Mix"_s}, {4, u"S"_s}, {36, u"2"_s}, {126, u"40"_s}});
        m_main.resize(1200, 900);
        m_main.show();
    }
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        // processEvents alone does not carry out deleteLater at this level, so the deferred
        // deletions are sent explicitly. Several rounds are run because destroying one window can
        // post new events. This has to end before the services and the data directory go, as the
        // workers may still use them while they are destroyed.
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
        // The cast needs no check because the template argument above fixes the worker type; a
        // window that could not be opened gives a null pointer for the caller to assert on.
        return window != nullptr ? static_cast<TProdMut *>(window->Werker) : nullptr;
    }
    // Types into a cell and leaves it; whether the cell was accepted.
    template <class Grid>
    static bool Type(Grid &grid, int column, int row, const QString &text)
    {
        // The cursor is set first, so that the grid's current cell and the arguments of CellExit
        // agree. Modified is set by hand because the text goes in through SetCell and not through
        // an editor. The 1 given to CellExit stands for Enter, and the next position it proposes
        // is dropped.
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
        return u"<none>"_s;
    }
    static bool Helper(TAlgWrkr &worker)
    {
        // Pending events run first, so that a search window whose opening or closing was posted is
        // seen in its final state.
        QCoreApplication::processEvents();
        return worker.Helper != nullptr;
    }
    // The open window whose worker is a W.
    template <class W>
    TAlgChldVen *Find()
    {
        // The child window may be the MDI sub window itself or the widget inside it, so both are
        // tried. The cast on the worker then picks the wanted kind, since the product window is in
        // the same list.
        for (QMdiSubWindow *sub : m_main.subWindowList()) {
            for (QWidget *widget : {static_cast<QWidget *>(sub), sub->widget()}) {
                auto *window = qobject_cast<TAlgChldVen *>(widget);
                auto *worker = window != nullptr ? dynamic_cast<W *>(window->Werker) : nullptr;
                // A window that has been told to close can stay in the list until its deferred
                // deletion. Leaving out hidden and closing ones makes Find return null as soon as
                // the grid is gone for the user.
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

// Follows one grid from refused components through an accepted accessory to the save, with the
// stored Tulp in row 1 and the typing in rows 2 and 3. The save must leave one record and carry
// that count back to the product.
TEST_F(ProductGridsTest, TheCompositionWindowChecksItsComponentsAndStoresTheCountInTheProduct)
{
    AddRecord(u"PRDSS"_s, {{1, Nr("10")}, {2, Nr("20")}, {3, u"Tulp"_s}, {4, u"2.00"_s}, {6, u"1.250"_s},
                           {7, u"O"_s}});
    TProdMut *product = Open(u"10"_s);
    ASSERT_NE(product, nullptr);
    // The "Selecteer" button of field 36 opens the grid.
    ASSERT_TRUE(product->FieldSearch(36, 0));
    TAlgChldVen *window = Find<TProdSSTbl>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), u"Productsamenstelling voor Boeket"_s);
    auto &grid = *static_cast<TProdSSTbl *>(window->Werker);
    // ColumnOf turns a field number of the table into a grid column. Columns count from 0 and data
    // rows from 1, so with one stored component row 2 is the first free row.
    const int component = grid.ColumnOf(2);
    ASSERT_EQ(component, 0);
    EXPECT_EQ(grid.GetCell(grid.ColumnOf(3), 1).trimmed(), u"Tulp"_s);

    // Refusals: the product itself, a composed product, an unknown number.
    EXPECT_FALSE(Type(grid, component, 2, u"10"_s));
    EXPECT_TRUE(grid.GetCell(grid.ColumnOf(3), 2).trimmed().isEmpty()) << "the row is emptied";
    EXPECT_FALSE(Type(grid, component, 2, u"40"_s));
    // Product 40 exists and is refused for being composed, so there is only a message. The number
    // 99 below is unknown, and that is the case that opens the search.
    EXPECT_FALSE(Helper(grid));
    EXPECT_FALSE(Type(grid, component, 2, u"99"_s));
    EXPECT_TRUE(Helper(grid)) << "an unknown number opens the product search";
    grid.CloseHelper();
    EXPECT_FALSE(Type(grid, component, 3, QString())) << "Enter on an empty component asks for one";
    EXPECT_TRUE(Helper(grid));
    grid.CloseHelper();
    int column = component;
    int row = 3;
    // The key code 2 in place of 1 is the whole difference from the refused exit above: the same
    // empty cell in row 3 is now accepted.
    EXPECT_TRUE(grid.CellExit(component, 3, 2, column, row)) << "an empty component may be left otherwise";
    // The texts are collected over the whole test so far; the two expected ones belong to the
    // refusals of product 10 and product 40.
    const QStringList messages = Shown().MessageTexts();
    EXPECT_TRUE(messages.contains(u"Een samengesteld producten mag geen circulaire verwijzing hebben."_s));
    EXPECT_TRUE(messages.contains(u"In de productsamenstelling mogen geen samengestelde producten gekozen worden."_s));

    // An accessory comes with its description, price and kind "A".
    ASSERT_TRUE(Type(grid, component, 2, u"30"_s));
    // The row is filled from product 30: field 3 gives Vaas, field 12 the price 2.000 and product
    // kind O the component kind A. The quantity is not taken from the product but starts at 1.00.
    EXPECT_EQ(grid.GetCell(grid.ColumnOf(3), 2).trimmed(), u"Vaas"_s);
    EXPECT_EQ(grid.GetCell(grid.ColumnOf(7), 2).trimmed(), u"A"_s);
    EXPECT_EQ(grid.GetCell(grid.ColumnOf(6), 2).trimmed(), u"2.000"_s);
    EXPECT_EQ(grid.GetCell(grid.ColumnOf(4), 2).trimmed(), u"1.00"_s);
    // Cell checks of the other columns.
    EXPECT_TRUE(Type(grid, grid.ColumnOf(4), 2, u"1.5"_s));
    EXPECT_EQ(grid.GetCell(grid.ColumnOf(4), 2).trimmed(), u"1.50"_s);
    // Each refusal is followed by an accepted value in the same cell, so the row is valid again
    // when it is saved. A lower-case a is accepted as a kind and is found as A in the table
    // afterwards.
    EXPECT_FALSE(Type(grid, grid.ColumnOf(5), 2, u"KG"_s));
    EXPECT_TRUE(Type(grid, grid.ColumnOf(5), 2, u"ST"_s));
    EXPECT_FALSE(Type(grid, grid.ColumnOf(7), 2, u"X"_s));
    EXPECT_TRUE(Type(grid, grid.ColumnOf(7), 2, u"a"_s));
    EXPECT_FALSE(Type(grid, grid.ColumnOf(6), 2, u"0"_s));
    EXPECT_TRUE(Type(grid, grid.ColumnOf(6), 2, u"2"_s));

    // The first row loses its description: its record goes at the save.
    grid.SetCell(grid.ColumnOf(3), 1, QString());
    // The answer has to be queued before Save, because the question comes up inside that call. Row
    // 1 still holds component 20 at this point; the empty description alone makes its record go.
    Shown().AddAnswers({kChoiceFirst});
    grid.CurrentColumn = grid.ColumnOf(6);
    grid.CurrentRow = 2;
    grid.Save(1);
    // Two rows less the one without a description leaves one record, that of Vaas, and 1 is also
    // the count expected in field 36 of the product.
    EXPECT_EQ(CountRecords(u"PRDSS"_s, 1, Nr("10")), 1);
    EXPECT_EQ(Stored(u"PRDSS"_s, 2, Nr("30"), 7), u"A"_s) << "an accessory stays an accessory";
    EXPECT_EQ(Stored(u"PRDSS"_s, 2, Nr("30"), 5), u"ST"_s);
    EXPECT_EQ(Stored(u"PRDSS"_s, 2, Nr("20"), 1), u"<none>"_s);
    // The product window took the count over.
    EXPECT_EQ(ProductText(u"10"_s, 36).trimmed(), u"1"_s);
    EXPECT_EQ(product->GetFieldText(36).trimmed(), u"1"_s);
}

// Checks how code and value depend on each other within a row: a value is judged by the list of
// its code, and a change of code judges the value again. Row 1 keeps the stored S20, row 2 is
// typed from nothing.
TEST_F(ProductGridsTest, TheExtraSortingsWindowKeepsValuesInTheirStoredFormAndColoursByTheVbnCode)
{
    AddRecord(u"PRDSRT"_s, {{1, Nr("10")}, {2, u"S20"_s}, {3, u"060"_s}});
    TProdMut *product = Open(u"10"_s);
    ASSERT_NE(product, nullptr);
    ASSERT_TRUE(product->FieldSearch(37, 0));
    TAlgChldVen *window = Find<TProdsTbl>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), u"Aanvullende sorteringen voor Boeket"_s);
    auto &grid = *static_cast<TProdsTbl *>(window->Werker);
    const int code = grid.ColumnOf(2);
    const int value = grid.ColumnOf(3);
    ASSERT_EQ(value, 2) << "the description stands between code and value";
    EXPECT_EQ(grid.GetCell(1, 1).trimmed(), u"Lengte"_s);
    EXPECT_EQ(grid.GetCell(value, 1).trimmed(), u"060"_s);
    // S20 is mandatory for VBN 123, S21 optional.
    EXPECT_EQ(grid.CodeColour(u"S20"_s), std::optional<TColor>(0x006C6CFF));
    // The colour follows from field 3 of the VBNSCD record for this product's VBN code: 1 for S20,
    // 2 for S21. A blank code has no colour of its own and gives nullopt.
    EXPECT_EQ(grid.CodeColour(u"S21"_s), std::optional<TColor>(0x0088FF88));
    EXPECT_EQ(grid.CodeColour(QString()), std::nullopt);

    // A value typed without its leading zero is stored as listed; one that
    // is not listed is refused.
    EXPECT_FALSE(Type(grid, value, 1, u"7"_s));
    // The list of S20 has 060 and 005. A typed 5 matches 005 and the cell takes that form, while 7
    // has no counterpart and is refused.
    EXPECT_TRUE(Type(grid, value, 1, u"5"_s));
    EXPECT_EQ(grid.GetCell(value, 1), u"005"_s);
    // Another code whose list lacks the value empties it; an unknown code
    // is refused.
    EXPECT_FALSE(Type(grid, code, 2, u"X99"_s));
    ASSERT_TRUE(Type(grid, code, 2, u"L11"_s));
    EXPECT_EQ(grid.GetCell(1, 2).trimmed(), u"Rijpheid"_s);
    grid.SetCell(value, 2, u"123"_s);
    ASSERT_TRUE(Type(grid, value, 2, u"123"_s)) << "a code without listed values takes any value";
    // The list of S21 is made while the grid is open and must count at the next change of code.
    // With 001 as its only value, the 123 left over from L11 does not belong to it and is emptied.
    AddRecord(u"SRTKMGW"_s, {{1, u"S21"_s}, {2, u"001"_s}, {3, u"Licht"_s}});
    ASSERT_TRUE(Type(grid, code, 2, u"S21"_s));
    EXPECT_TRUE(grid.GetCell(value, 2).trimmed().isEmpty());

    Shown().AddAnswers({kChoiceFirst});
    grid.CurrentColumn = code;
    grid.CurrentRow = 2;
    grid.Save(1);
    EXPECT_EQ(CountRecords(u"PRDSRT"_s, 1, Nr("10")), 2);
    EXPECT_EQ(Stored(u"PRDSRT"_s, 2, u"S20"_s, 3), u"005"_s);
    EXPECT_EQ(Stored(u"PRDSRT"_s, 2, u"S21"_s, 3), u""_s) << "a row with a code and no value is kept";
    EXPECT_EQ(ProductText(u"10"_s, 37).trimmed(), u"2"_s);
}

// Walks one product window through the events that reach an open grid: the same product again, a
// new description, another number refused with Esc and then accepted, and a deletion. The rows
// grow from one to three on the way, which the counts check.
TEST_F(ProductGridsTest, TheExtraSortingsWindowFollowsTheProductWindow)
{
    AddRecord(u"PRDSRT"_s, {{1, Nr("10")}, {2, u"S20"_s}, {3, u"060"_s}});
    TProdMut *product = Open(u"10"_s);
    ASSERT_NE(product, nullptr);
    ASSERT_TRUE(product->FieldSearch(37, 0));
    TAlgChldVen *window = Find<TProdsTbl>();
    ASSERT_NE(window, nullptr);
    auto *grid = static_cast<TProdsTbl *>(window->Werker);
    EXPECT_TRUE(grid->MaySave) << "the grid edits and saves its rows";
    EXPECT_TRUE(grid->ColumnEditable(grid->ColumnOf(2)));

    // The product stored again with the same number, VBN code and
    // description: the grid stays and takes the record over.
    product->SetFieldText(15, u"7"_s);
    // A second FieldSearch with the grid open passes the record on instead of opening a second
    // window, hence the same pointer and the new field 15 in ProductRecord.
    ASSERT_TRUE(product->FieldSearch(37, 0));
    EXPECT_EQ(Find<TProdsTbl>(), window);
    EXPECT_EQ(grid->ProductRecord().value(15).trimmed(), u"7"_s);

    // Another description: the grid asks about its changed rows, saves on
    // Yes and closes; a new one opens with the new caption.
    ASSERT_TRUE(Type(*grid, grid->ColumnOf(2), 2, u"L11"_s));
    product->SetFieldText(3, u"Boeket groot"_s);
    // The questions come up inside FieldSearch, so the answers must be waiting before it is
    // called.
    Shown().AddAnswers({kChoiceFirst, kChoiceFirst});
    ASSERT_TRUE(product->FieldSearch(37, 0));
    EXPECT_EQ(CountRecords(u"PRDSRT"_s, 1, Nr("10")), 2);
    // The earlier window has closed, so the old window and grid pointers may no longer be used and
    // both are fetched again.
    window = Find<TProdsTbl>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), u"Aanvullende sorteringen voor Boeket groot"_s);
    grid = static_cast<TProdsTbl *>(window->Werker);

    // Another product typed in field 1 while the grid holds changed rows:
    // Esc keeps both on product 10.
    ASSERT_TRUE(Type(*grid, grid->ColumnOf(2), 3, u"S21"_s));
    // Leaving field 1 with 20 would load another product, but the grid has an unsaved S21 in row
    // 3. Esc stops the change, so the number goes back to 10 and the same grid window stays open.
    Shown().AddAnswers({kChoiceEsc});
    product->SetFieldText(1, u"20"_s);
    product->FieldExit(1, 1);
    EXPECT_EQ(product->GetFieldText(1).trimmed(), u"10"_s);
    EXPECT_EQ(product->GetFieldText(3).trimmed(), u"Boeket groot"_s);
    EXPECT_EQ(Find<TProdsTbl>(), window);
    // Yes saves the rows, and product 10 gets their count although the
    // window goes on to product 20.
    Shown().AddAnswers({kChoiceFirst, kChoiceFirst});
    product->SetFieldText(1, u"20"_s);
    product->FieldExit(1, 1);
    EXPECT_EQ(product->GetFieldText(3).trimmed(), u"Tulp"_s);
    EXPECT_EQ(Find<TProdsTbl>(), nullptr);
    EXPECT_EQ(CountRecords(u"PRDSRT"_s, 1, Nr("10")), 3);
    // S20, L11 and S21 make three rows for product 10. The blank field 37 of product 20 shows that
    // the count did not end up with the product that was loaded next.
    EXPECT_EQ(ProductText(u"10"_s, 37), u"3"_s);
    EXPECT_EQ(ProductText(u"20"_s, 37), u""_s);

    // A deleted product closes the grid.
    ASSERT_TRUE(product->FieldSearch(37, 0));
    window = Find<TProdsTbl>();
    ASSERT_NE(window, nullptr);
    // The notice is given by hand with code 2 and no product is really deleted. The events are run
    // afterwards so that the closing takes effect before Find looks.
    static_cast<TProdsTbl *>(window->Werker)->HeaderChanged(2, product->Table());
    QCoreApplication::processEvents();
    EXPECT_EQ(Find<TProdsTbl>(), nullptr);
}

TEST_F(ProductGridsTest, TheCultivationTabShowsTheCountsAndRewritesTheSearchFlagOfItsLinks)
{
    AddRecord(u"TEELT"_s, {{1, u"T1"_s}, {2, u"50"_s}, {3, u"30"_s}, {4, u"20"_s}, {25, u"J"_s}});
    AddRecord(u"TEELT"_s, {{1, u"T2"_s}, {2, u"8"_s}, {3, u"8"_s}, {4, u"0"_s}, {25, u"N"_s}});
    // Both links start with the flag N while cultivation T1 itself has J. This difference is what
    // the display check and the rewriting at the save depend on.
    AddRecord(u"PRDTLT"_s, {{1, Nr("10")}, {2, u"T1"_s}, {3, u"SKAL1"_s}, {4, u"N"_s}});
    AddRecord(u"PRDTLT"_s, {{1, Nr("20")}, {2, u"T1"_s}, {3, u"SKAL1"_s}, {4, u"N"_s}});
    TProdMut *product = Open(u"10"_s);
    ASSERT_NE(product, nullptr);
    ASSERT_TRUE(product->CultivationsInUse());
    // This grid is part of the product window and not a window of its own, so it is reached by its
    // tab number and Find is not used.
    auto *grid = dynamic_cast<TPrdTltTbl *>(product->EmbeddedTable(5));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCell(grid->ColumnOf(2), 1).trimmed(), u"T1"_s);
    EXPECT_EQ(grid->CountsOfRow(1), (QStringList{u"50"_s, u"30"_s, u"20"_s}));
    EXPECT_EQ(grid->GetCell(grid->ColumnOf(4), 1).trimmed(), u"J"_s) << "the cultivation's own flag is shown";

    const int code = grid->ColumnOf(2);
    EXPECT_FALSE(Type(*grid, code, 2, u"T9"_s));
    EXPECT_TRUE(Helper(*grid)) << "an unknown code opens the cultivation search";
    grid->CloseHelper();
    ASSERT_TRUE(Type(*grid, code, 2, u"T2"_s));
    EXPECT_EQ(grid->CountsOfRow(2), (QStringList{u"8"_s, u"8"_s, u"0"_s}));
    EXPECT_TRUE(grid->GetCell(grid->ColumnOf(3), 2).trimmed().isEmpty()) << "typing leaves the registration alone";
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(CountRecords(u"PRDTLT"_s, 1, Nr("10")), 2);
    // Every link of T1 carries its flag in fields 4 and 5, the other
    // product's link included.
    auto links = OpenTable(u"PRDTLT"_s);
    int t1 = 0;
    // The whole table is read, not just the links of product 10, because a save must also correct
    // the link of product 20, which is not shown in this window.
    for (links->First(); !links->Eof(); links->Next()) {
        const QString cultivation = links->GetFieldPadded(2).trimmed();
        const QString flag = cultivation == u"T1"_s ? u"J"_s : u"N"_s;
        EXPECT_EQ(links->GetFieldPadded(4), flag);
        // Field 5 is the flag followed by the product number in its padded form, so it must change
        // along with field 4. The comparison is made without trimming, since the blanks are part
        // of it.
        EXPECT_EQ(links->GetFieldPadded(5), flag + links->GetFieldPadded(1));
        t1 += cultivation == u"T1"_s ? 1 : 0;
    }
    // Guards against a loop that passes because a link has disappeared: T1 must still have its two
    // links, one for each product.
    EXPECT_EQ(t1, 2);

    // An emptied row's link goes at the next save.
    ASSERT_TRUE(Type(*grid, code, 1, QString()));
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(CountRecords(u"PRDTLT"_s, 1, Nr("10")), 1);
    // The T1 link that remains is that of product 20; emptying the row removes the link of the
    // shown product alone.
    EXPECT_EQ(CountRecords(u"PRDTLT"_s, 2, u"T1"_s), 1);
}

} // namespace
