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

using namespace Qt::StringLiterals;

namespace {

using namespace products_test;

// Tests the product window field by field, and then its saving, deleting and load grid, on two
// stored products. Type puts a text in a field and leaves it with Enter, and the position returned
// tells whether the field was accepted, which After and At express. Saving goes through
// WriteRecord or Save, after which the tables are read back. Changes by another workstation are
// imitated by writing to the tables or taking a lock while the window is open, so the order of
// loading, outside change and saving is what several tests depend on.
class ProductWindowTest : public ProductsTest {
protected:
    void SetUp() override
    {
        ProductsTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        AddRecord(u"KEUZE"_s, {{1, u"PRDSOORT"_s}, {2, u"S"_s}, {3, u"Snijbloem"_s}});
        AddRecord(u"KEUZE"_s, {{1, u"PRDSOORT"_s}, {2, u"O"_s}, {3, u"Overig"_s}});
        AddRecord(u"SRTKM"_s, {{1, u"S20"_s}, {2, u"Lengte"_s}});
        AddRecord(u"SRTKM"_s, {{1, u"S21"_s}, {2, u"Gewicht"_s}});
        AddRecord(u"SRTKM"_s, {{1, u"L11"_s}, {2, u"Rijpheid"_s}});
        AddRecord(u"SRTKMGW"_s, {{1, u"S20"_s}, {2, u"060"_s}, {3, u"60 cm"_s}});
        AddRecord(u"SRTKMGW"_s, {{1, u"S20"_s}, {2, u"005"_s}, {3, u"5 cm"_s}});
        AddRecord(u"VBNPROD"_s, {{1, Vbn("123")}, {3, u"Rosa Avalanche"_s}, {8, u"1"_s}});
        // Field 4 gives the position of each code: S20 at 1, S21 at 2 and L11 at 5. The first two
        // go to the product's own sort fields 16 and 17, while L11 has to become an extra sorting.
        AddRecord(u"VBNSCD"_s, {{1, Vbn("123")}, {2, u"S20"_s}, {3, u"1"_s}, {4, u" 1"_s}});
        AddRecord(u"VBNSCD"_s, {{1, Vbn("123")}, {2, u"S21"_s}, {3, u"2"_s}, {4, u" 2"_s}});
        AddRecord(u"VBNSCD"_s, {{1, Vbn("123")}, {2, u"L11"_s}, {3, u"2"_s}, {4, u" 5"_s}});
        // Field 27 is the stock, and its value 10 is the starting point of the merge and lock
        // tests.
        AddProduct(u"10"_s, {{3, u"Roos"_s}, {4, u"S"_s}, {2, Vbn("123")}, {27, u"10"_s}, {31, u"ROOS"_s},
                             {126, u"10"_s}});
        // This is the highest number in use, from which the proposal of 21 for a blank number
        // follows. Kind O lets the product do without a VBN code.
        AddProduct(u"20"_s, {{3, u"Tulp"_s}, {4, u"O"_s}, {31, u"TULP"_s}, {126, u"20"_s}});
        m_main.resize(1200, 900);
        m_main.show();
    }
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        // Deferred deletions are sent explicitly because processEvents does not carry them out
        // here, and repeated because a destroyed window can leave new events behind. The base
        // TearDown must find no window still using the tables.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ProductsTest::TearDown();
    }
    TProdMut *Open(int openMode = 0, const QString &number = QString())
    {
        // Without a number the key list is empty and the window opens on a blank record. A test
        // then loads a product by typing its number in field 1, which exercises the check of that
        // field as well.
        const QStringList key = number.isEmpty() ? QStringList() : QStringList{number};
        TAlgChldVen *window = OpenWorkerWindow<TProdMut>(&m_main, &m_main, 0, 0, TableIdPROD, openMode, QString(),
                                                          key, quint16(3), TOnChosen());
        return window != nullptr ? static_cast<TProdMut *>(window->Werker) : nullptr;
    }
    // Types the text into the field and leaves it with Enter.
    static int Type(TProdMut &worker, int field, const QString &text)
    {
        worker.SetFieldText(field, text);
        // The text is set without an editor, so the change is marked by hand before the field is
        // left.
        worker.Model().SetModified(true);
        return worker.FieldExit(field, 1);
    }
    // An accepted field sends the cursor one position further. At gives the position of the field
    // itself: the result after a refusal, or the place where another field is to be corrected
    // first.
    static int After(TProdMut &worker, int field) { return worker.Model().PositionOf(field) + 1; }
    static int At(TProdMut &worker, int field) { return worker.Model().PositionOf(field); }
    void SetStoredStock(const QString &number, const QString &stock)
    {
        // Writes past the open window straight into the table, as another workstation would, so
        // the window still has the old stock as its starting value.
        auto table = OpenTable(u"PROD"_s);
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
    // Leaving field 1 with a number in use loads that product, and the cursor moves on as for any
    // accepted field.
    EXPECT_EQ(Type(*worker, 1, u"10"_s), After(*worker, 1));
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), u"Roos"_s);
    EXPECT_FALSE(worker->NewProduct());
    EXPECT_EQ(worker->GetFieldDescription(2), u"Rosa Avalanche"_s); // descriptions shown with the record

    worker->ClearFields(1, worker->Model().RowCount() - 1);
    // A blank number proposes the counter's next, at least one above the
    // highest number in use.
    Type(*worker, 1, QString());
    // Product 20 is the highest, so the blank becomes 21 in the padded form of the key. Field 126
    // gets the same number without the padding.
    EXPECT_EQ(worker->GetFieldText(1), Nr("21"));
    EXPECT_TRUE(worker->NewProduct());
    EXPECT_EQ(worker->GetFieldDescription(1), u"(nieuw product)"_s);
    EXPECT_EQ(worker->GetFieldText(126).trimmed(), u"21"_s);

    // A free number below the highest is allowed as well. Field 126 must follow from 21 to 7,
    // otherwise the new product would keep the plain number of the earlier proposal.
    Type(*worker, 1, u"7"_s);
    EXPECT_TRUE(worker->NewProduct());
    EXPECT_EQ(worker->GetFieldText(126).trimmed(), u"7"_s);
}

TEST_F(ProductWindowTest, ChecksOfTheFields)
{
    TProdMut *worker = Open(1, u"20"_s);
    ASSERT_NE(worker, nullptr);
    ASSERT_EQ(worker->GetFieldText(3).trimmed(), u"Tulp"_s);
    // With kind "O" the VBN code may stay blank; with "S" the cursor goes
    // back to field 2.
    EXPECT_EQ(Type(*worker, 3, u"Tulp"_s), After(*worker, 3));
    // Kind S requires a VBN code. The check runs when field 3 is left, yet the cursor goes to
    // field 2, so the result is compared with the position of field 2.
    worker->SetFieldText(4, u"S"_s);
    EXPECT_EQ(Type(*worker, 3, u"Tulp"_s), At(*worker, 2));
    EXPECT_EQ(Type(*worker, 4, u"X"_s), At(*worker, 4)); // not a product kind
    worker->SetFieldText(4, u"O"_s);

    // The web-shop switch needs its companion.
    worker->SetFieldText(76, u"N"_s);
    // Field 76 is N, so J in field 75 is refused, and the field is also put back to N.
    EXPECT_EQ(Type(*worker, 75, u"J"_s), At(*worker, 75));
    EXPECT_EQ(worker->GetFieldText(75).trimmed(), u"N"_s);

    // The cart numbers of a large lot and a very large lot.
    worker->SetFieldText(86, u"50"_s);
    EXPECT_EQ(Type(*worker, 85, u"100"_s), At(*worker, 85));
    EXPECT_TRUE(Shown().MessageTexts().join(u"|"_s).contains(u"GP+ partij"_s));
    // The number in field 85 may not exceed that in field 86. With 50 in field 86, 100 is refused
    // and 50 itself is accepted; the check works from the other side too, as 40 in field 86 is
    // refused while field 85 holds 60.
    EXPECT_EQ(Type(*worker, 85, u"50"_s), After(*worker, 85));
    worker->SetFieldText(85, u"60"_s);
    EXPECT_EQ(Type(*worker, 86, u"40"_s), At(*worker, 86));

    // The plain number belongs to one product.
    EXPECT_EQ(Type(*worker, 126, u"10"_s), At(*worker, 126));
    EXPECT_TRUE(Shown().MessageTexts().join(u"|"_s).contains(u"Deze code is al in gebruik bij product: 10."_s));
    // The number 20 is in use as well, but by the product being edited, so it is accepted. A blank
    // is refused.
    EXPECT_EQ(Type(*worker, 126, u"20"_s), After(*worker, 126));
    EXPECT_EQ(Type(*worker, 126, QString()), At(*worker, 126));
    worker->SetFieldText(126, u"20"_s);

    // Only one of the two minimum prices.
    Type(*worker, 123, u"1.5"_s);
    // Prices get three decimals on leaving the field. A price in field 124 then empties field 123
    // and logs a message, so the 1.500 checked here is gone three lines further on.
    EXPECT_EQ(worker->GetFieldText(123).trimmed(), u"1.500"_s);
    Type(*worker, 124, u"2"_s);
    EXPECT_EQ(worker->GetFieldText(124).trimmed(), u"2.000"_s);
    EXPECT_TRUE(worker->GetFieldText(123).trimmed().isEmpty());
    EXPECT_TRUE(LoggedMessages().join(u"|"_s).contains(u"Minimumprijs (doordraai) wordt nu leeggemaakt."_s));
    Type(*worker, 12, u"abc"_s);
    EXPECT_TRUE(worker->GetFieldText(12).trimmed().isEmpty());

    // Stock: no negative figures when the settings forbid them.
    {
        // The setting is changed while the product window is already open, and the stock checks
        // below must follow it.
        auto settings = OpenTable(u"INSTEL"_s);
        settings->First();
        settings->EditWithRetry(1000);
        settings->SetFieldText(22, u"N"_s);
        settings->Post();
    }
    EXPECT_EQ(Type(*worker, 26, u"-3"_s), At(*worker, 26));
    EXPECT_EQ(Type(*worker, 26, u"3"_s), After(*worker, 26));
    EXPECT_EQ(Type(*worker, 29, u"x"_s), At(*worker, 29));

    // A sorting value in its stored form: "  5" of a zero-filled
    // characteristic is "005".
    worker->SetFieldText(16, u"S20"_s);
    // Field 16 holds the code that belongs to value field 8, so it is set first. The list of S20
    // has 005 but no 999, which is why the first text is completed and the second refused.
    EXPECT_EQ(Type(*worker, 8, u"  5"_s), After(*worker, 8));
    EXPECT_EQ(worker->GetFieldText(8), u"005"_s);
    EXPECT_EQ(worker->GetFieldDescription(8), u"5 cm"_s);
    EXPECT_EQ(Type(*worker, 8, u"999"_s), At(*worker, 8));
}

TEST_F(ProductWindowTest, TheVbnProductIsTakenOverWithItsSortCodesAndTheirColours)
{
    TProdMut *worker = Open();
    ASSERT_NE(worker, nullptr);
    Type(*worker, 1, u"30"_s);
    ASSERT_TRUE(worker->NewProduct());
    // The normal colour is taken before a VBN code is entered and serves as the reference for the
    // comparisons below.
    const TColor normal = worker->SortCodeColour(16);
    worker->SetFieldText(4, u"S"_s);
    EXPECT_EQ(Type(*worker, 2, Vbn("123")), After(*worker, 2));
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), u"Rosa Avalanche"_s);
    EXPECT_EQ(worker->GetFieldText(16).trimmed(), u"S20"_s);
    EXPECT_EQ(worker->GetFieldText(17).trimmed(), u"S21"_s);
    EXPECT_EQ(worker->GetFieldDescription(16), u"Lengte"_s);
    EXPECT_EQ(worker->GetFieldText(25).trimmed(), u"L"_s); // application code 1
    EXPECT_EQ(worker->GetFieldText(37).trimmed(), u"1"_s); // L11 stands beyond position 4
    EXPECT_EQ(worker->SortCodeColour(16), TColor(0x006C6CFF)); // mandatory
    EXPECT_EQ(worker->SortCodeColour(17), TColor(0x0088FF88));
    // The VBN product has no code for the third position, so field 18 stays blank and keeps the
    // normal colour.
    EXPECT_EQ(worker->SortCodeColour(18), normal);
    // A code the user changes no longer matches the VBN product's.
    Type(*worker, 16, u"S21"_s);
    // S21 does belong to this VBN product, but at position 2 and not at position 1. The colour
    // therefore depends on the code matching at its own position, not on its occurring somewhere
    // in the product.
    EXPECT_EQ(worker->SortCodeColour(16), normal);
    worker->ClearFields(1, worker->Model().RowCount() - 1);
    EXPECT_EQ(worker->SortCodeColour(17), normal);
}

// The stock may be changed by others between loading and saving, so a save adds the difference
// typed here to the stored figure instead of overwriting it.
TEST_F(ProductWindowTest, SavingMergesOnlyTheTypedStockChange)
{
    TProdMut *worker = Open(0);
    ASSERT_NE(worker, nullptr);
    Type(*worker, 1, u"10"_s);
    ASSERT_EQ(worker->GetFieldText(27).trimmed(), u"10"_s);
    // The product was loaded with 10, so typing 12 means a change of +2. The table is set to 7
    // before the save, and 7 + 2 gives the 9 expected both in the record and in the window.
    worker->SetFieldText(27, u"12"_s);
    worker->Model().SetModified(true);
    SetStoredStock(u"10"_s, u"7"_s); // another workstation booked 3 out meanwhile
    ASSERT_TRUE(worker->WriteRecord());
    EXPECT_EQ(ProductText(u"10"_s, 27), u"9"_s);
    EXPECT_EQ(worker->GetFieldText(27).trimmed(), u"9"_s);

    // A new product gets what was typed, once.
    worker->ClearFields(1, worker->Model().RowCount() - 1);
    Type(*worker, 1, u"40"_s);
    worker->SetFieldText(3, u"Lelie"_s);
    worker->SetFieldText(4, u"O"_s);
    worker->SetFieldText(27, u"5"_s);
    worker->SetFieldText(28, u"2"_s);
    ASSERT_TRUE(worker->WriteRecord());
    // There is no earlier stock here, so the typed 5 is the change and the result at once. A 10
    // would mean that it was booked both with the new record and as a change.
    EXPECT_EQ(ProductText(u"40"_s, 27), u"5"_s);
    EXPECT_EQ(ProductText(u"40"_s, 28), u"2"_s);
    EXPECT_EQ(ProductText(u"40"_s, 126), u"40"_s);
}

TEST_F(ProductWindowTest, AProductOfCultivationsTakesTheirStockAndRegistrationCode)
{
    // Fields 2 and 3 hold different counts, 50 and 33, so the result shows that the stock comes
    // from field 3. The rows are stored before the window opens, as it is asked about them
    // straight away.
    AddRecord(u"TEELT"_s, {{1, u"T1"_s}, {2, u"50"_s}, {3, u"33"_s}});
    AddRecord(u"PRDTLT"_s, {{1, Nr("10")}, {2, u"T1"_s}, {3, u"SKAL1"_s}});
    TProdMut *worker = Open(0);
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(worker->CultivationsInUse());
    // The stock is derived from the cultivations, so the user may not type it.
    EXPECT_FALSE(worker->Model().Row(27).editable);
    Type(*worker, 1, u"10"_s);
    ASSERT_TRUE(worker->WriteRecord());
    // The stored 10 is replaced by the 33 of T1 and not added to it. The registration code in
    // field 32 comes from the link record, not from the cultivation.
    EXPECT_EQ(ProductText(u"10"_s, 27), u"33"_s);
    EXPECT_EQ(ProductText(u"10"_s, 32), u"SKAL1"_s);
}

TEST_F(ProductWindowTest, AHeldStockLockKeepsTheTypedStockForTheNextSave)
{
    TProdMut *worker = Open(0);
    ASSERT_NE(worker, nullptr);
    Type(*worker, 1, u"10"_s);
    // A separate window number makes the lock belong to someone else, so the save below cannot get
    // it.
    const int other = NewLockWindowId();
    ASSERT_TRUE(LockTableItem(other, u"VOORRAAD"_s, kLockAcquire, false));
    worker->SetFieldText(27, u"15"_s);
    worker->Model().SetModified(true);
    // Earlier messages are cleared, so that what is found after the failed save was caused by that
    // save.
    m_tableMessages.clear();
    EXPECT_FALSE(worker->WriteRecord());
    EXPECT_FALSE(m_tableMessages.isEmpty()); // the lock's message, not silence
    EXPECT_EQ(ProductText(u"10"_s, 27), u"10"_s);
    // After a failed save the record must still count as changed and keep the typed 15; otherwise
    // the second attempt would have nothing to store.
    EXPECT_TRUE(worker->Model().Modified());
    EXPECT_EQ(worker->GetFieldText(27).trimmed(), u"15"_s);
    LockTableItem(other, u"VOORRAAD"_s, kLockRelease, false);
    EXPECT_TRUE(worker->WriteRecord());
    // The change of +5 on the stored 10 is applied once, although the save was tried twice.
    EXPECT_EQ(ProductText(u"10"_s, 27), u"15"_s);
}

TEST_F(ProductWindowTest, TheSaveCommandAsksStoresAndStartsOnAnEmptyRecord)
{
    TProdMut *worker = Open(0);
    ASSERT_NE(worker, nullptr);
    Type(*worker, 1, u"60"_s);
    worker->SetFieldText(3, u"Gerbera"_s);
    worker->SetFieldText(4, u"O"_s);
    worker->SetFieldText(31, u"GERB"_s);
    worker->EnterField(31);
    // Save asks before it stores, so the answer must be queued beforehand. WriteRecord, used in
    // the other tests, is called without one.
    Shown().AddAnswers({kChoiceFirst});
    worker->Save();
    EXPECT_EQ(ProductText(u"60"_s, 3), u"Gerbera"_s);
    EXPECT_EQ(ProductText(u"60"_s, 126), u"60"_s);
    EXPECT_TRUE(worker->GetFieldText(1).trimmed().isEmpty());
}

// Opening a product is no occasion to ask for the photo folder; looking up
// a photo is, and then by the name the settings window gives the setting.
TEST_F(ProductWindowTest, ThePhotoFolderIsAskedForOnlyWhenThePhotosAreSearched)
{
    {
        // The folder setting is emptied before the window opens, so that opening the product would
        // already give the message if it looked for the folder.
        auto settings = OpenTable(u"INSTEL"_s);
        settings->First();
        settings->EditWithRetry(1000);
        settings->SetFieldText(52, QString());
        settings->Post();
    }
    const QString text = u"Geef eerst de 'Map productfoto's' op in de systeeminstellingen"_s;
    // The text may come as a log line or as a message box, so both are searched, each joined into
    // one text.
    const auto told = [&] {
        return LoggedMessages().join(u"|"_s).contains(text) || Shown().MessageTexts().join(u"|"_s).contains(text);
    };
    TProdMut *worker = Open(1, u"10"_s);
    ASSERT_NE(worker, nullptr);
    EXPECT_FALSE(told());
    EXPECT_FALSE(LoggedMessages().join(u"|"_s).contains(u"Directory fotobestanden"_s));
    worker->FieldSearch(71, 2);
    EXPECT_TRUE(told()) << LoggedMessages().join(u"|"_s).toStdString();
}

TEST_F(ProductWindowTest, ANumberTakenMeanwhileGivesWayToTheNextFreeOne)
{
    TProdMut *worker = Open(0);
    ASSERT_NE(worker, nullptr);
    // The proposed 21 is not kept for this window, so it can be taken by others until the save.
    // The two products added below occupy 21 and 22.
    Type(*worker, 1, QString());
    ASSERT_EQ(worker->GetFieldText(1), Nr("21"));
    worker->SetFieldText(3, u"Iris"_s);
    worker->SetFieldText(4, u"O"_s);
    AddProduct(u"21"_s, {{3, u"Elders gemaakt"_s}, {126, u"21"_s}});
    AddProduct(u"22"_s, {{3, u"Ook elders"_s}, {126, u"22"_s}});
    ASSERT_TRUE(worker->WriteRecord());
    // The save skips both numbers taken and lands on 23. The plain number in field 126 has to move
    // along, and the product made elsewhere under 21 must keep its own description.
    EXPECT_EQ(worker->GetFieldText(1), Nr("23"));
    EXPECT_EQ(ProductText(u"23"_s, 3), u"Iris"_s);
    EXPECT_EQ(ProductText(u"23"_s, 126), u"23"_s);
    EXPECT_EQ(ProductText(u"21"_s, 3), u"Elders gemaakt"_s);
}

TEST_F(ProductWindowTest, DeletingRemovesTheExtraSortingsAndRespectsReferences)
{
    AddRecord(u"PRDSRT"_s, {{1, Nr("20")}, {2, u"L11"_s}, {3, u"A"_s}});
    TProdMut *worker = Open(0);
    ASSERT_NE(worker, nullptr);
    Type(*worker, 1, u"20"_s);
    ASSERT_TRUE(worker->MayDelete());
    TSltlArr key;
    key[0] = Nr("20");
    ASSERT_TRUE(worker->DeleteRecordWithKey(key));
    // The extra sorting stored for product 20 must go with it, or a later product with that number
    // would find it again.
    EXPECT_EQ(CountRecords(u"PRDSRT"_s, 1, Nr("20")), 0);
    EXPECT_EQ(ProductText(u"20"_s, 3), u"<no product>"_s);
}

TEST_F(ProductWindowTest, TheClipboardLinesAndTheBinding)
{
    TProdMut *worker = Open(1, u"10"_s);
    ASSERT_NE(worker, nullptr);
    // The clipboard text is made from the fields as they stand in the window, unsaved ones
    // included. Its lines are fields 3, 4, 15 and 7, in that order and not by number.
    worker->SetFieldText(15, u"3"_s);
    worker->SetFieldText(7, u"Vrij"_s);
    EXPECT_EQ(worker->ClipboardText(), u"Roos\nS\n3\nVrij"_s);
    EXPECT_TRUE(worker->ClipboardCommand(4, false));

    // The bindings outlast a window, so they are cleared first to prove that
    // BindProductWindowClasses makes the one used here, and cleared again at the end so that they
    // do not reach other tests.
    ClearEditClassBindings();
    BindProductWindowClasses();
    TAlgChldVen *window = OpenEditClassWindow(&m_main, &m_main, TableIdPROD, 0, 0, {Nr("10")}, 1, {});
    ASSERT_NE(window, nullptr);
    EXPECT_NE(dynamic_cast<TProdMut *>(window->Werker), nullptr);
    ClearEditClassBindings();
}

TEST_F(ProductWindowTest, TheLoadGridKeepsOneDefaultPerCartFamilyAndDropsRowsWithoutPackaging)
{
    // The three rows break the rule on purpose: 555 and 566 both have J in field 5, and 555 and
    // 577 both have J in field 11.
    AddRecord(u"PRODBEL"_s, {{1, Nr("10")}, {2, u"555"_s}, {5, u"J"_s}, {6, u"10"_s}, {11, u"J"_s}});
    AddRecord(u"PRODBEL"_s, {{1, Nr("10")}, {2, u"566"_s}, {5, u"J"_s}, {6, u"20"_s}, {11, u"N"_s}});
    AddRecord(u"PRODBEL"_s, {{1, Nr("10")}, {2, u"577"_s}, {5, u"N"_s}, {6, u"30"_s}, {11, u"J"_s}});
    TProdMut *worker = Open(1, u"10"_s);
    ASSERT_NE(worker, nullptr);
    auto *grid = dynamic_cast<TPrdBlTbl *>(worker->EmbeddedTable(13));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->SaveQuestion, u"Wijzigingen in Product Belading 10"_s);
    // Counts the visible rows that have a packaging code, since the grid shows blank rows as well.
    int filled = 0;
    for (int n = 1; n <= grid->VisibleRows; ++n) {
        filled += grid->CellOfField(2, n).trimmed().isEmpty() ? 0 : 1;
    }
    ASSERT_EQ(filled, 3);
    EXPECT_EQ(grid->CellOfField(2, 2).trimmed(), u"566"_s);
    // The third row loses its packaging: its record goes.
    grid->SetCellOfField(2, 3, QString());
    grid->Modified = true;
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(CountRecords(u"PRODBEL"_s, 1, Nr("10")), 2);
    EXPECT_EQ(CountRecords(u"PRODBEL"_s, 2, u"577"_s), 0);
    // One of the two J marks in field 5 must be withdrawn at the save. In field 11 a single J is
    // left, as the record of 577 goes along with its mark.
    EXPECT_EQ(CountRecords(u"PRODBEL"_s, 5, u"J"_s), 1);
    EXPECT_EQ(CountRecords(u"PRODBEL"_s, 11, u"J"_s), 1);

    // A new number typed over the shown product: the tab starts empty and
    // the rows typed there are the new product's.
    EXPECT_EQ(Type(*worker, 1, u"50"_s), After(*worker, 1));
    // The rows of product 10 must be gone from the grid here; if they stayed, the save below would
    // store them under 50.
    ASSERT_TRUE(worker->NewProduct());
    EXPECT_TRUE(grid->CellOfField(2, 1).trimmed().isEmpty());
    grid->SetCellOfField(2, 1, u"588"_s);
    grid->SetCellOfField(6, 1, u"40"_s);
    grid->Modified = true;
    worker->SetFieldText(3, u"Chrysant"_s);
    worker->SetFieldText(4, u"O"_s);
    // Saving the product also saves the embedded grid, as SaveAll is not called for it. The two
    // rows of product 10 must remain untouched.
    ASSERT_TRUE(worker->WriteRecord());
    EXPECT_EQ(CountRecords(u"PRODBEL"_s, 1, Nr("50")), 1);
    EXPECT_EQ(CountRecords(u"PRODBEL"_s, 1, Nr("10")), 2);
    EXPECT_EQ(CountRecords(u"PRODBEL"_s, 2, u"588"_s), 1);

    // Cell checks: a sort value is zero-filled, a figure made whole.
    int column = 0;
    int row = 0;
    grid->SetCellOfField(3, 1, u"5"_s);
    // FieldColumn gives the grid column of a table field, because CellExit works with columns
    // while CellOfField takes field numbers.
    EXPECT_TRUE(grid->CellExit(grid->FieldColumn.Get(3), 1, 1, column, row));
    EXPECT_EQ(grid->CellOfField(3, 1), u"005"_s);
    grid->SetCellOfField(6, 1, u"x"_s);
    EXPECT_FALSE(grid->CellExit(grid->FieldColumn.Get(6), 1, 1, column, row));
    grid->SetCellOfField(6, 1, u"12"_s);
    EXPECT_TRUE(grid->CellExit(grid->FieldColumn.Get(6), 1, 1, column, row));
    EXPECT_EQ(grid->CellOfField(6, 1).trimmed(), u"12"_s);
}

// The packaging column's search key offers the packaging search and the
// packaging loads; the loads chosen come in as rows at the cursor, in the
// order chosen, each marked as no default, and the grid is changed.
TEST_F(ProductWindowTest, TheLoadGridTakesOverChosenPackagingLoadsAsRows)
{
    // Packaging codes are filled up with blanks on the left to four characters, so 555 is stored
    // with one blank before it.
    const auto code = [](const char *text) { return PadLeft(QString::fromUtf8(text), 4, QLatin1Char(' ')); };
    AddRecord(u"FUST"_s, {{1, code("555")}, {2, u"Emmer"_s}});
    AddRecord(u"FUST"_s, {{1, code("566")}, {2, u"Doos"_s}});
    AddRecord(u"FUST"_s, {{1, code("577")}, {2, u"Tray"_s}});
    // Field 2 of a load goes to field 3 of a grid row, and fields 4 to 8 go to fields 6 to 10. For
    // 555 that gives 060 and then 10, 12, 14, 6 and 5, as listed in the expected rows.
    AddRecord(u"FUSTBEL"_s, {{1, code("555")}, {2, u"060"_s}, {4, u"   10"_s}, {5, u"  12"_s}, {6, u"  14"_s},
                             {7, u"  6"_s}, {8, u"  5"_s}});
    AddRecord(u"FUSTBEL"_s, {{1, code("566")}, {4, u"   20"_s}, {5, u"   8"_s}, {6, u"   9"_s}, {7, u"  4"_s},
                             {8, u"  3"_s}});
    AddRecord(u"PRODBEL"_s, {{1, Nr("10")}, {2, code("577")}, {5, u"J"_s}, {6, u"30"_s}});
    TProdMut *worker = Open(1, u"10"_s);
    ASSERT_NE(worker, nullptr);
    auto *grid = dynamic_cast<TPrdBlTbl *>(worker->EmbeddedTable(13));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->CellOfField(2, 1).trimmed(), u"577"_s);
    const int packaging = grid->FieldColumn.Get(2);
    EXPECT_TRUE(grid->Grid.Columns(packaging)->Button != nullptr);
    EXPECT_TRUE(grid->Label(packaging, 0)->toolTip().contains(u"[Tab] = Zoeken / Selecteren"_s));
    grid->CurrentColumn = packaging;
    grid->CurrentRow = 1;
    grid->EnterCell();
    // The last argument is the kind of request: 2 for the search key, which brings up the menu,
    // and 1 for a refused code, used at the end of this test.
    ASSERT_TRUE(grid->CellSearch(packaging, 1, 2));
    QMenu *menu = grid->PackagingMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(0)->text(), u"Zoeken Fusten"_s);
    EXPECT_EQ(menu->actions().at(1)->text(), u"Selecteren Fustbelading"_s);
    EXPECT_EQ(menu->activeAction(), menu->actions().at(0));
    // Closed without a choice: the cell is entered again.
    grid->LeaveCell();
    // The cell was left just before, so an open editor after the menu has closed proves that the
    // cell was entered again and did not simply stay open.
    menu->hide();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(grid->EditorOpen());
    EXPECT_FALSE(grid->Helper);

    // The action is triggered directly, although the menu is hidden by now. The list of loads then
    // opens as the helper window of the grid.
    menu->actions().at(1)->trigger();
    ASSERT_TRUE(grid->Helper);
    auto *picker = dynamic_cast<TRcdSlr *>(grid->Helper->Werker);
    ASSERT_NE(picker, nullptr);
    picker->ToggleAll(0);
    // The mark is cleared before the choice, so that finding it set afterwards shows that taking
    // over the rows was what changed the grid.
    grid->Modified = false;
    picker->Choose();
    // The list window closes after the choice. Its deletion has to be completed, because the grid
    // is later expected to have no helper.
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
    // The loads were inserted at row 1, where the cursor stood, so the stored 577 moves down to
    // row 3 with its default mark J intact. Rows count from 1 and the listed fields start at field
    // 2, hence r + 1 and f - 2.
    for (int r = 0; r < 3; ++r) {
        for (int f = 2; f <= 11; ++f) {
            EXPECT_EQ(grid->CellOfField(f, r + 1).trimmed(), QString::fromUtf8(expected[r].fields[f - 2]))
                << "row " << r + 1 << " field " << f;
        }
    }
    EXPECT_TRUE(grid->Modified);
    ASSERT_TRUE(grid->SaveAll());
    // The one stored row and the two loads taken over make three records.
    EXPECT_EQ(CountRecords(u"PRODBEL"_s, 1, Nr("10")), 3);

    // A refused code goes straight to the packaging search, without the menu.
    EXPECT_FALSE(grid->Helper);
    // Row 4 is the first free row after the three, and 9 is not a code in FUST.
    grid->SetCellOfField(2, 4, u"9"_s);
    ASSERT_TRUE(grid->CellSearch(packaging, 4, 1));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(grid->Helper);
}

} // namespace
