// The product window and its load grid offscreen, on a data directory made
// from the default dictionary.

#include "core/tables/locks_counters.h"
#include "products/tests/products_test_support.h"
#include "products/ui/product_window.h"
#include "windows/ui/child_window.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/record_selection.h"
#include "products/ui/product_load_window.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMdiArea>

namespace {

using namespace products_test;

class ProductWindowTest : public ProductsTest {
protected:
    void SetUp() override
    {
        ProductsTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        AddRecord(S("KEUZE"), {{1, S("PRDSOORT")}, {2, S("S")}, {3, S("Snijbloem")}});
        AddRecord(S("KEUZE"), {{1, S("PRDSOORT")}, {2, S("O")}, {3, S("Overig")}});
        AddRecord(S("SRTKM"), {{1, S("S20")}, {2, S("Lengte")}});
        AddRecord(S("SRTKM"), {{1, S("S21")}, {2, S("Gewicht")}});
        AddRecord(S("SRTKM"), {{1, S("L11")}, {2, S("Rijpheid")}});
        AddRecord(S("SRTKMGW"), {{1, S("S20")}, {2, S("060")}, {3, S("60 cm")}});
        AddRecord(S("SRTKMGW"), {{1, S("S20")}, {2, S("005")}, {3, S("5 cm")}});
        AddRecord(S("VBNPROD"), {{1, Vbn("123")}, {3, S("Rosa Avalanche")}, {8, S("1")}});
        AddRecord(S("VBNSCD"), {{1, Vbn("123")}, {2, S("S20")}, {3, S("1")}, {4, S(" 1")}});
        AddRecord(S("VBNSCD"), {{1, Vbn("123")}, {2, S("S21")}, {3, S("2")}, {4, S(" 2")}});
        AddRecord(S("VBNSCD"), {{1, Vbn("123")}, {2, S("L11")}, {3, S("2")}, {4, S(" 5")}});
        AddProduct(S("10"), {{3, S("Roos")}, {4, S("S")}, {2, Vbn("123")}, {27, S("10")}, {31, S("ROOS")},
                             {126, S("10")}});
        AddProduct(S("20"), {{3, S("Tulp")}, {4, S("O")}, {31, S("TULP")}, {126, S("20")}});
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
        ProductsTest::TearDown();
    }
    TProdMut *Open(int openMode = 0, const QString &number = QString())
    {
        const QStringList key = number.isEmpty() ? QStringList() : QStringList{number};
        TAlgChldVen *window = OpenWorkerWindow<TProdMut>(&m_main, &m_main, 0, 0, TableIdPROD, openMode, QString(),
                                                          key, quint16(3), TOnChosen());
        return window != nullptr ? static_cast<TProdMut *>(window->Werker) : nullptr;
    }
    // Types the text into the field and leaves it with Enter.
    static int Type(TProdMut &worker, int field, const QString &text)
    {
        worker.SetFieldText(field, text);
        worker.Model().SetModified(true);
        return worker.FieldExit(field, 1);
    }
    static int After(TProdMut &worker, int field) { return worker.Model().PositionOf(field) + 1; }
    static int At(TProdMut &worker, int field) { return worker.Model().PositionOf(field); }
    void SetStoredStock(const QString &number, const QString &stock)
    {
        auto table = OpenTable(S("PROD"));
        ASSERT_TRUE(table->FindKeyValues(std::array{Nr(number.toUtf8().constData())}));
        table->EditWithRetry(1000);
        table->SetFieldText(27, stock);
        table->Post();
    }
    QMdiArea m_main;
};

TEST_F(ProductWindowTest, AnExistingNumberLoadsTheProductAndAFreeOneStartsANewProduct)
{
    TProdMut *worker = Open();
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(Type(*worker, 1, S("10")), After(*worker, 1));
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), S("Roos"));
    EXPECT_FALSE(worker->NewProduct());
    EXPECT_EQ(worker->GetFieldDescription(2), S("Rosa Avalanche")); // descriptions shown with the record

    worker->ClearFields(1, worker->Model().RowCount() - 1);
    // A blank number proposes the counter's next, at least one above the
    // highest number in use.
    Type(*worker, 1, QString());
    EXPECT_EQ(worker->GetFieldText(1), Nr("21"));
    EXPECT_TRUE(worker->NewProduct());
    EXPECT_EQ(worker->GetFieldDescription(1), S("(nieuw product)"));
    EXPECT_EQ(worker->GetFieldText(126).trimmed(), S("21"));

    Type(*worker, 1, S("7"));
    EXPECT_TRUE(worker->NewProduct());
    EXPECT_EQ(worker->GetFieldText(126).trimmed(), S("7"));
}

TEST_F(ProductWindowTest, ChecksOfTheFields)
{
    TProdMut *worker = Open(1, S("20"));
    ASSERT_NE(worker, nullptr);
    ASSERT_EQ(worker->GetFieldText(3).trimmed(), S("Tulp"));
    // With kind "O" the VBN code may stay blank; with "S" the cursor goes
    // back to field 2.
    EXPECT_EQ(Type(*worker, 3, S("Tulp")), After(*worker, 3));
    worker->SetFieldText(4, S("S"));
    EXPECT_EQ(Type(*worker, 3, S("Tulp")), At(*worker, 2));
    EXPECT_EQ(Type(*worker, 4, S("X")), At(*worker, 4)); // not a product kind
    worker->SetFieldText(4, S("O"));

    // The web-shop switch needs its companion.
    worker->SetFieldText(76, S("N"));
    EXPECT_EQ(Type(*worker, 75, S("J")), At(*worker, 75));
    EXPECT_EQ(worker->GetFieldText(75).trimmed(), S("N"));

    // The cart numbers of a large lot and a very large lot.
    worker->SetFieldText(86, S("50"));
    EXPECT_EQ(Type(*worker, 85, S("100")), At(*worker, 85));
    EXPECT_TRUE(Shown().MessageTexts().join(S("|")).contains(S("GP+ partij")));
    EXPECT_EQ(Type(*worker, 85, S("50")), After(*worker, 85));
    worker->SetFieldText(85, S("60"));
    EXPECT_EQ(Type(*worker, 86, S("40")), At(*worker, 86));

    // The plain number belongs to one product.
    EXPECT_EQ(Type(*worker, 126, S("10")), At(*worker, 126));
    EXPECT_TRUE(Shown().MessageTexts().join(S("|")).contains(S("Deze code is al in gebruik bij product: 10.")));
    EXPECT_EQ(Type(*worker, 126, S("20")), After(*worker, 126));
    EXPECT_EQ(Type(*worker, 126, QString()), At(*worker, 126));
    worker->SetFieldText(126, S("20"));

    // Only one of the two minimum prices.
    Type(*worker, 123, S("1.5"));
    EXPECT_EQ(worker->GetFieldText(123).trimmed(), S("1.500"));
    Type(*worker, 124, S("2"));
    EXPECT_EQ(worker->GetFieldText(124).trimmed(), S("2.000"));
    EXPECT_TRUE(worker->GetFieldText(123).trimmed().isEmpty());
    EXPECT_TRUE(LoggedMessages().join(S("|")).contains(S("Minimumprijs (doordraai) wordt nu leeggemaakt.")));
    Type(*worker, 12, S("abc"));
    EXPECT_TRUE(worker->GetFieldText(12).trimmed().isEmpty());

    // Stock: no negative figures when the settings forbid them.
    {
        auto settings = OpenTable(S("INSTEL"));
        settings->First();
        settings->EditWithRetry(1000);
        settings->SetFieldText(22, S("N"));
        settings->Post();
    }
    EXPECT_EQ(Type(*worker, 26, S("-3")), At(*worker, 26));
    EXPECT_EQ(Type(*worker, 26, S("3")), After(*worker, 26));
    EXPECT_EQ(Type(*worker, 29, S("x")), At(*worker, 29));

    // A sorting value in its stored form: "  5" of a zero-filled
    // characteristic is "005".
    worker->SetFieldText(16, S("S20"));
    EXPECT_EQ(Type(*worker, 8, S("  5")), After(*worker, 8));
    EXPECT_EQ(worker->GetFieldText(8), S("005"));
    EXPECT_EQ(worker->GetFieldDescription(8), S("5 cm"));
    EXPECT_EQ(Type(*worker, 8, S("999")), At(*worker, 8));
}

TEST_F(ProductWindowTest, TheVbnProductIsTakenOverWithItsSortCodesAndTheirColours)
{
    TProdMut *worker = Open();
    ASSERT_NE(worker, nullptr);
    Type(*worker, 1, S("30"));
    ASSERT_TRUE(worker->NewProduct());
    const TColor normal = worker->SortCodeColour(16);
    worker->SetFieldText(4, S("S"));
    EXPECT_EQ(Type(*worker, 2, Vbn("123")), After(*worker, 2));
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), S("Rosa Avalanche"));
    EXPECT_EQ(worker->GetFieldText(16).trimmed(), S("S20"));
    EXPECT_EQ(worker->GetFieldText(17).trimmed(), S("S21"));
    EXPECT_EQ(worker->GetFieldDescription(16), S("Lengte"));
    EXPECT_EQ(worker->GetFieldText(25).trimmed(), S("L")); // application code 1
    EXPECT_EQ(worker->GetFieldText(37).trimmed(), S("1")); // L11 stands beyond position 4
    EXPECT_EQ(worker->SortCodeColour(16), TColor(0x006C6CFF)); // mandatory
    EXPECT_EQ(worker->SortCodeColour(17), TColor(0x0088FF88));
    EXPECT_EQ(worker->SortCodeColour(18), normal);
    // A code the user changes no longer matches the VBN product's.
    Type(*worker, 16, S("S21"));
    EXPECT_EQ(worker->SortCodeColour(16), normal);
    worker->ClearFields(1, worker->Model().RowCount() - 1);
    EXPECT_EQ(worker->SortCodeColour(17), normal);
}

TEST_F(ProductWindowTest, SavingMergesOnlyTheTypedStockChange)
{
    TProdMut *worker = Open(0);
    ASSERT_NE(worker, nullptr);
    Type(*worker, 1, S("10"));
    ASSERT_EQ(worker->GetFieldText(27).trimmed(), S("10"));
    worker->SetFieldText(27, S("12"));
    worker->Model().SetModified(true);
    SetStoredStock(S("10"), S("7")); // another workstation booked 3 out meanwhile
    ASSERT_TRUE(worker->WriteRecord());
    EXPECT_EQ(ProductText(S("10"), 27), S("9"));
    EXPECT_EQ(worker->GetFieldText(27).trimmed(), S("9"));

    // A new product gets what was typed, once.
    worker->ClearFields(1, worker->Model().RowCount() - 1);
    Type(*worker, 1, S("40"));
    worker->SetFieldText(3, S("Lelie"));
    worker->SetFieldText(4, S("O"));
    worker->SetFieldText(27, S("5"));
    worker->SetFieldText(28, S("2"));
    ASSERT_TRUE(worker->WriteRecord());
    EXPECT_EQ(ProductText(S("40"), 27), S("5"));
    EXPECT_EQ(ProductText(S("40"), 28), S("2"));
    EXPECT_EQ(ProductText(S("40"), 126), S("40"));
}

TEST_F(ProductWindowTest, AProductOfCultivationsTakesTheirStockAndRegistrationCode)
{
    AddRecord(S("TEELT"), {{1, S("T1")}, {2, S("50")}, {3, S("33")}});
    AddRecord(S("PRDTLT"), {{1, Nr("10")}, {2, S("T1")}, {3, S("SKAL1")}});
    TProdMut *worker = Open(0);
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(worker->CultivationsInUse());
    EXPECT_FALSE(worker->Model().Row(27).editable);
    Type(*worker, 1, S("10"));
    ASSERT_TRUE(worker->WriteRecord());
    EXPECT_EQ(ProductText(S("10"), 27), S("33"));
    EXPECT_EQ(ProductText(S("10"), 32), S("SKAL1"));
}

TEST_F(ProductWindowTest, AHeldStockLockKeepsTheTypedStockForTheNextSave)
{
    TProdMut *worker = Open(0);
    ASSERT_NE(worker, nullptr);
    Type(*worker, 1, S("10"));
    const int other = NewLockWindowId();
    ASSERT_TRUE(LockTableItem(other, S("VOORRAAD"), kLockAcquire, false));
    worker->SetFieldText(27, S("15"));
    worker->Model().SetModified(true);
    m_tableMessages.clear();
    EXPECT_FALSE(worker->WriteRecord());
    EXPECT_FALSE(m_tableMessages.isEmpty()); // the lock's message, not silence
    EXPECT_EQ(ProductText(S("10"), 27), S("10"));
    EXPECT_TRUE(worker->Model().Modified());
    EXPECT_EQ(worker->GetFieldText(27).trimmed(), S("15"));
    LockTableItem(other, S("VOORRAAD"), kLockRelease, false);
    EXPECT_TRUE(worker->WriteRecord());
    EXPECT_EQ(ProductText(S("10"), 27), S("15"));
}

TEST_F(ProductWindowTest, TheSaveCommandAsksStoresAndStartsOnAnEmptyRecord)
{
    TProdMut *worker = Open(0);
    ASSERT_NE(worker, nullptr);
    Type(*worker, 1, S("60"));
    worker->SetFieldText(3, S("Gerbera"));
    worker->SetFieldText(4, S("O"));
    worker->SetFieldText(31, S("GERB"));
    worker->EnterField(31);
    Shown().AddAnswers({kChoiceFirst});
    worker->Save();
    EXPECT_EQ(ProductText(S("60"), 3), S("Gerbera"));
    EXPECT_EQ(ProductText(S("60"), 126), S("60"));
    EXPECT_TRUE(worker->GetFieldText(1).trimmed().isEmpty());
}

// Opening a product is no occasion to ask for the photo folder; looking up
// a photo is, and then by the name the settings window gives the setting.
TEST_F(ProductWindowTest, ThePhotoFolderIsAskedForOnlyWhenThePhotosAreSearched)
{
    {
        auto settings = OpenTable(S("INSTEL"));
        settings->First();
        settings->EditWithRetry(1000);
        settings->SetFieldText(52, QString());
        settings->Post();
    }
    const QString text = S("Geef eerst de 'Map productfoto's' op in de systeeminstellingen");
    const auto told = [&] {
        return LoggedMessages().join(S("|")).contains(text) || Shown().MessageTexts().join(S("|")).contains(text);
    };
    TProdMut *worker = Open(1, S("10"));
    ASSERT_NE(worker, nullptr);
    EXPECT_FALSE(told());
    EXPECT_FALSE(LoggedMessages().join(S("|")).contains(S("Directory fotobestanden")));
    worker->FieldSearch(71, 2);
    EXPECT_TRUE(told()) << LoggedMessages().join(S("|")).toStdString();
}

TEST_F(ProductWindowTest, ANumberTakenMeanwhileGivesWayToTheNextFreeOne)
{
    TProdMut *worker = Open(0);
    ASSERT_NE(worker, nullptr);
    Type(*worker, 1, QString());
    ASSERT_EQ(worker->GetFieldText(1), Nr("21"));
    worker->SetFieldText(3, S("Iris"));
    worker->SetFieldText(4, S("O"));
    AddProduct(S("21"), {{3, S("Elders gemaakt")}, {126, S("21")}});
    AddProduct(S("22"), {{3, S("Ook elders")}, {126, S("22")}});
    ASSERT_TRUE(worker->WriteRecord());
    EXPECT_EQ(worker->GetFieldText(1), Nr("23"));
    EXPECT_EQ(ProductText(S("23"), 3), S("Iris"));
    EXPECT_EQ(ProductText(S("23"), 126), S("23"));
    EXPECT_EQ(ProductText(S("21"), 3), S("Elders gemaakt"));
}

TEST_F(ProductWindowTest, DeletingRemovesTheExtraSortingsAndRespectsReferences)
{
    AddRecord(S("PRDSRT"), {{1, Nr("20")}, {2, S("L11")}, {3, S("A")}});
    TProdMut *worker = Open(0);
    ASSERT_NE(worker, nullptr);
    Type(*worker, 1, S("20"));
    ASSERT_TRUE(worker->MayDelete());
    TSltlArr key;
    key[0] = Nr("20");
    ASSERT_TRUE(worker->DeleteRecordWithKey(key));
    EXPECT_EQ(CountRecords(S("PRDSRT"), 1, Nr("20")), 0);
    EXPECT_EQ(ProductText(S("20"), 3), S("<no product>"));
}

TEST_F(ProductWindowTest, TheClipboardLinesAndTheBinding)
{
    TProdMut *worker = Open(1, S("10"));
    ASSERT_NE(worker, nullptr);
    worker->SetFieldText(15, S("3"));
    worker->SetFieldText(7, S("Vrij"));
    EXPECT_EQ(worker->ClipboardText(), S("Roos\nS\n3\nVrij"));
    EXPECT_TRUE(worker->ClipboardCommand(4, false));

    ClearEditClassBindings();
    BindProductWindowClasses();
    TAlgChldVen *window = OpenEditClassWindow(&m_main, &m_main, TableIdPROD, 0, 0, {Nr("10")}, 1, {});
    ASSERT_NE(window, nullptr);
    EXPECT_NE(dynamic_cast<TProdMut *>(window->Werker), nullptr);
    ClearEditClassBindings();
}

TEST_F(ProductWindowTest, TheLoadGridKeepsOneDefaultPerCartFamilyAndDropsRowsWithoutPackaging)
{
    AddRecord(S("PRODBEL"), {{1, Nr("10")}, {2, S("555")}, {5, S("J")}, {6, S("10")}, {11, S("J")}});
    AddRecord(S("PRODBEL"), {{1, Nr("10")}, {2, S("566")}, {5, S("J")}, {6, S("20")}, {11, S("N")}});
    AddRecord(S("PRODBEL"), {{1, Nr("10")}, {2, S("577")}, {5, S("N")}, {6, S("30")}, {11, S("J")}});
    TProdMut *worker = Open(1, S("10"));
    ASSERT_NE(worker, nullptr);
    auto *grid = dynamic_cast<TPrdBlTbl *>(worker->EmbeddedTable(13));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->SaveQuestion, S("Wijzigingen in Product Belading 10"));
    int filled = 0;
    for (int n = 1; n <= grid->VisibleRows; ++n) {
        filled += grid->CellOfField(2, n).trimmed().isEmpty() ? 0 : 1;
    }
    ASSERT_EQ(filled, 3);
    EXPECT_EQ(grid->CellOfField(2, 2).trimmed(), S("566"));
    // The third row loses its packaging: its record goes.
    grid->SetCellOfField(2, 3, QString());
    grid->Modified = true;
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(CountRecords(S("PRODBEL"), 1, Nr("10")), 2);
    EXPECT_EQ(CountRecords(S("PRODBEL"), 2, S("577")), 0);
    EXPECT_EQ(CountRecords(S("PRODBEL"), 5, S("J")), 1);
    EXPECT_EQ(CountRecords(S("PRODBEL"), 11, S("J")), 1);

    // A new number typed over the shown product: the tab starts empty and
    // the rows typed there are the new product's.
    EXPECT_EQ(Type(*worker, 1, S("50")), After(*worker, 1));
    ASSERT_TRUE(worker->NewProduct());
    EXPECT_TRUE(grid->CellOfField(2, 1).trimmed().isEmpty());
    grid->SetCellOfField(2, 1, S("588"));
    grid->SetCellOfField(6, 1, S("40"));
    grid->Modified = true;
    worker->SetFieldText(3, S("Chrysant"));
    worker->SetFieldText(4, S("O"));
    ASSERT_TRUE(worker->WriteRecord());
    EXPECT_EQ(CountRecords(S("PRODBEL"), 1, Nr("50")), 1);
    EXPECT_EQ(CountRecords(S("PRODBEL"), 1, Nr("10")), 2);
    EXPECT_EQ(CountRecords(S("PRODBEL"), 2, S("588")), 1);

    // Cell checks: a sort value is zero-filled, a figure made whole.
    int column = 0;
    int row = 0;
    grid->SetCellOfField(3, 1, S("5"));
    EXPECT_TRUE(grid->CellExit(grid->FieldColumn.Get(3), 1, 1, column, row));
    EXPECT_EQ(grid->CellOfField(3, 1), S("005"));
    grid->SetCellOfField(6, 1, S("x"));
    EXPECT_FALSE(grid->CellExit(grid->FieldColumn.Get(6), 1, 1, column, row));
    grid->SetCellOfField(6, 1, S("12"));
    EXPECT_TRUE(grid->CellExit(grid->FieldColumn.Get(6), 1, 1, column, row));
    EXPECT_EQ(grid->CellOfField(6, 1).trimmed(), S("12"));
}

// The packaging column's search key offers the packaging search and the
// packaging loads; the loads chosen come in as rows at the cursor, in the
// order chosen, each marked as no default, and the grid is changed.
TEST_F(ProductWindowTest, TheLoadGridTakesOverChosenPackagingLoadsAsRows)
{
    const auto code = [](const char *text) { return PadLeft(S(text), 4, QLatin1Char(' ')); };
    AddRecord(S("FUST"), {{1, code("555")}, {2, S("Emmer")}});
    AddRecord(S("FUST"), {{1, code("566")}, {2, S("Doos")}});
    AddRecord(S("FUST"), {{1, code("577")}, {2, S("Tray")}});
    AddRecord(S("FUSTBEL"), {{1, code("555")}, {2, S("060")}, {4, S("   10")}, {5, S("  12")}, {6, S("  14")},
                             {7, S("  6")}, {8, S("  5")}});
    AddRecord(S("FUSTBEL"), {{1, code("566")}, {4, S("   20")}, {5, S("   8")}, {6, S("   9")}, {7, S("  4")},
                             {8, S("  3")}});
    AddRecord(S("PRODBEL"), {{1, Nr("10")}, {2, code("577")}, {5, S("J")}, {6, S("30")}});
    TProdMut *worker = Open(1, S("10"));
    ASSERT_NE(worker, nullptr);
    auto *grid = dynamic_cast<TPrdBlTbl *>(worker->EmbeddedTable(13));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->CellOfField(2, 1).trimmed(), S("577"));
    const int packaging = grid->FieldColumn.Get(2);
    EXPECT_TRUE(grid->Grid.Columns(packaging)->Button != nullptr);
    EXPECT_TRUE(grid->Label(packaging, 0)->toolTip().contains(S("[Tab] = Zoeken / Selecteren")));
    grid->CurrentColumn = packaging;
    grid->CurrentRow = 1;
    grid->EnterCell();
    ASSERT_TRUE(grid->CellSearch(packaging, 1, 2));
    QMenu *menu = grid->PackagingMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(0)->text(), S("Zoeken Fusten"));
    EXPECT_EQ(menu->actions().at(1)->text(), S("Selecteren Fustbelading"));
    EXPECT_EQ(menu->activeAction(), menu->actions().at(0));
    // Closed without a choice: the cell is entered again.
    grid->LeaveCell();
    menu->hide();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(grid->EditorOpen());
    EXPECT_FALSE(grid->Helper);

    menu->actions().at(1)->trigger();
    ASSERT_TRUE(grid->Helper);
    auto *picker = dynamic_cast<TRcdSlr *>(grid->Helper->Werker);
    ASSERT_NE(picker, nullptr);
    picker->ToggleAll(0);
    grid->Modified = false;
    picker->Choose();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    struct TRow {
        const char *fields[10]; // fields 2 to 11
    } expected[] = {
        {{"555", "060", "", "N", "10", "12", "14", "6", "5", ""}},
        {{"566", "", "", "N", "20", "8", "9", "4", "3", ""}},
        {{"577", "", "", "J", "30", "", "", "", "", ""}},
    };
    for (int r = 0; r < 3; ++r) {
        for (int f = 2; f <= 11; ++f) {
            EXPECT_EQ(grid->CellOfField(f, r + 1).trimmed(), S(expected[r].fields[f - 2]))
                << "row " << r + 1 << " field " << f;
        }
    }
    EXPECT_TRUE(grid->Modified);
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(CountRecords(S("PRODBEL"), 1, Nr("10")), 3);

    // A refused code goes straight to the packaging search, without the menu.
    EXPECT_FALSE(grid->Helper);
    grid->SetCellOfField(2, 4, S("9"));
    ASSERT_TRUE(grid->CellSearch(packaging, 4, 1));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(grid->Helper);
}

} // namespace
