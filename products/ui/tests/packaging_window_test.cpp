// The packaging window offscreen: the imported fields read-only, the stock
// product and revenue account checks, the load grid under its lock with its
// cell checks and its save by difference, and the delete refused while an
// order line carries the packaging.

#include "core/tables/locks_counters.h"
#include "products/tests/products_test_support.h"
#include "products/ui/packaging_window.h"
#include "products/ui/product_load_window.h"
#include "products/ui/product_window.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"

#include <QApplication>
#include <QMdiArea>

using namespace Qt::StringLiterals;

namespace {

using namespace products_test;
namespace bf = fust_load_fields;

// Drives the packaging window offscreen against a small stock of records that the fixture writes
// before a test runs. A test opens the window through Open or the edit class registry, types into
// it through Type, and judges the outcome by the position FieldExit returns, by the texts shown
// and by counting stored records. The window and its load grid save together through WriteRecord,
// while the grid can also save alone through SaveAll. The lock item of a packaging's loads decides
// whether the window fills at all. One test leaves this window and checks how a product's load
// grid looks up a packaging code.
class PackagingWindowTest : public ProductsTest {
protected:
    void SetUp() override
    {
        ProductsTest::SetUp();
        // A fatal assertion in the base SetUp leaves just that function, so without this check the
        // records below would be written on a fixture that was not set up.
        if (HasFatalFailure()) {
            return;
        }
        m_main.resize(1000, 800);
        m_main.show();
        AddRecord(u"FUST"_s,
            { { 1, Code("575") }, { 2, u"Emmer"_s }, { 3, u"E"_s }, { 7, u" 25"_s },
                { 10, u"J"_s } });
        // Two loads for one packaging: this one is bound to sort 010, the next leaves field 2
        // blank and so is the general load. They are added in the opposite order to the one the
        // grid shows.
        AddRecord(u"FUSTBEL"_s, { { 1, Code("575") }, { 2, u"010"_s }, { 4, u"   10"_s } });
        AddRecord(u"FUSTBEL"_s, { { 1, Code("575") }, { 4, u"   20"_s } });
        AddRecord(u"OMZREK"_s, { { 1, u"8000"_s }, { 2, u"Omzet fust"_s } });
        AddProduct(u"77"_s, { { 3, u"Fustvoorraad"_s } });
    }
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        // Closing a sub window can leave its deletion posted as a DeferredDelete event, which
        // processEvents alone need not deliver here. Several rounds also catch deletions posted by
        // objects destroyed in an earlier round, so the windows can go before the base fixture is
        // torn down.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ProductsTest::TearDown();
    }
    // Codes are stored right-aligned in four positions: "575" becomes " 575". An unpadded code
    // would not match the key in the counts.
    static QString Code(const char *code) { return PadLeft(QString::fromUtf8(code), 4, QLatin1Char(' ')); }
    TFustMut *Open(int openMode = 0, const QStringList &key = {})
    {
        TAlgChldVen *window = OpenWorkerWindow<TFustMut>(
            &m_main, &m_main, 0, 0, TableIdFUST, openMode, QString(), key, quint16(3), TOnChosen());
        // Null stands for both a window that did not open and a worker of another class, so
        // callers assert on the result before using it.
        return window != nullptr ? dynamic_cast<TFustMut *>(window->Werker) : nullptr;
    }
    // Mimics typing and then leaving the field. The result is the position to go to next: the
    // field's own position when the text is refused, the following one when it is accepted.
    static int Type(TAlgMut &w, int field, const QString &text)
    {
        w.SetFieldText(field, text);
        return w.FieldExit(field, 1);
    }
    static int After(TAlgMut &w, int field) { return w.Model().PositionOf(field) + 1; }
    QMdiArea m_main;
};

TEST_F(PackagingWindowTest, FieldsAndTheLoadGridOfAPackaging)
{
    TFustMut *w = Open();
    ASSERT_NE(w, nullptr);
    for (int field = 2; field <= 7; ++field) {
        EXPECT_FALSE(w->Model().Row(field).editable) << field;
    }
    EXPECT_TRUE(w->Model().Row(10).editable);
    EXPECT_EQ(Type(*w, 1, u"575"_s), After(*w, 1));
    EXPECT_EQ(w->GetFieldText(2).trimmed(), u"Emmer"_s);

    EXPECT_EQ(Type(*w, 11, u"78"_s), w->Model().PositionOf(11)) << "an unknown product";
    EXPECT_EQ(Type(*w, 11, u"77"_s), After(*w, 11));
    // The accepted number is rewritten to its stored form, the one Nr gives, and no longer reads
    // as the bare "77" that was typed.
    EXPECT_EQ(w->GetFieldText(11), Nr("77"));
    EXPECT_EQ(Type(*w, 12, u"9999"_s), w->Model().PositionOf(12)) << "an unknown account";
    Type(*w, 12, u"8000"_s);
    EXPECT_EQ(w->GetFieldDescription(12), u"Omzet fust"_s);
    EXPECT_EQ(Type(*w, 12, QString()), After(*w, 12)) << "blank is allowed";
    // Leaving field 3 replaces the typed x with M, so neither the input nor the E from the stored
    // record remains.
    Type(*w, 3, u"x"_s);
    EXPECT_EQ(w->GetFieldText(3), u"M"_s);

    TFstBlTbl *grid = w->LoadTable();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->SaveQuestion, u"Wijzigingen in Fust Belading 575"_s);
    EXPECT_EQ(grid->CellOfField(bf::kPiecesPerUnit, 1).trimmed(), u"20"_s)
        << "the general load first";
    EXPECT_EQ(grid->CellOfField(bf::kFirstSort, 2), u"010"_s);

    // CellExit writes the next cell into these two; its return value tells whether the cell may be
    // left.
    int column = 0;
    int row = 0;
    grid->SetCellOfField(bf::kFirstSort, 3, u"A"_s);
    EXPECT_FALSE(grid->CellExit(grid->ColumnOfField(bf::kFirstSort), 3, 1, column, row))
        << "a letter is refused";
    grid->SetCellOfField(bf::kFirstSort, 3, u"5"_s);
    EXPECT_TRUE(grid->CellExit(grid->ColumnOfField(bf::kFirstSort), 3, 1, column, row));
    // A numeric sort is filled with zeros to three positions, so 5 is kept as 005 and takes the
    // same shape as the stored 010.
    EXPECT_EQ(grid->CellOfField(bf::kFirstSort, 3), u"005"_s);
    grid->SetCellOfField(bf::kLayersPerCartOther, 3, u"4"_s);
    EXPECT_TRUE(grid->CellExit(grid->ColumnOfField(bf::kLayersPerCartOther), 3, 1, column, row));
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 4) << "past the last column to the next row";

    // (010, blank) becomes (012, blank); the new row (005, blank) is added.
    grid->SetCellOfField(bf::kFirstSort, 2, u"012"_s);
    // The cells were filled from code, so the test raises the change flag itself before asking for
    // the save.
    grid->Modified = true;
    ASSERT_TRUE(w->WriteRecord());
    // Two loads were stored. Changing 010 to 012 replaces one, and row 3 adds one: 2 + 1 = 3.
    EXPECT_EQ(CountRecords(u"FUSTBEL"_s, 1, Code("575")), 3);
    EXPECT_EQ(CountRecords(u"FUSTBEL"_s, 2, u"010"_s), 0);
    EXPECT_EQ(CountRecords(u"FUSTBEL"_s, 2, u"012"_s), 1);
    EXPECT_EQ(CountRecords(u"FUST"_s, 11, Nr("77")), 1) << "the window's own field stored";

    // A row cleared completely is deleted.
    for (int field = bf::kFirstSort; field <= bf::kFieldCount; ++field) {
        // Blanking runs from the sort up to the last field, because a row with any value left in
        // it would not count as cleared. Row 1 is the general load, which brings the three stored
        // loads down to two.
        grid->SetCellOfField(field, 1, QString());
    }
    grid->Modified = true;
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(CountRecords(u"FUSTBEL"_s, 1, Code("575")), 2);
}

TEST_F(PackagingWindowTest, ALoadHeldElsewhereLeavesTheWindowEmpty)
{
    // Another window holds the packaging's loads.
    const int other = NewLockWindowId();
    // The lock item carries the code without padding, as 575, unlike the key in the table.
    ASSERT_TRUE(LockTableItem(other, u"FUSTBEL:575"_s, kLockAcquire, false));
    TFustMut *w = Open();
    ASSERT_NE(w, nullptr);
    Type(*w, 1, u"575"_s);
    EXPECT_TRUE(w->GetFieldText(2).trimmed().isEmpty());
    // Either channel will do: the message may arrive as a table message or as a shown dialog text.
    EXPECT_FALSE(m_tableMessages.isEmpty() && Shown().MessageTexts().isEmpty())
        << "the user is told";
    // Released under the same window id that acquired it, so the item does not stay held after
    // this test.
    LockTableItem(other, u"FUSTBEL:575"_s, kLockRelease, false);
}

TEST_F(PackagingWindowTest, DeleteIsRefusedWhileReferencedAndTakesTheLoadsAlong)
{
    // Packaging 600 has a load but no order line, whereas 575 gets one through field 10 of ORDREG.
    // The two therefore differ in the very thing MayDelete looks at.
    AddRecord(u"FUST"_s, { { 1, Code("600") }, { 2, u"Tray"_s } });
    AddRecord(u"FUSTBEL"_s, { { 1, Code("600") }, { 4, u"   40"_s } });
    AddRecord(u"ORDREG"_s, { { 1, u"001"_s }, { 10, Code("575") } });
    TFustMut *w = Open();
    ASSERT_NE(w, nullptr);
    Type(*w, 1, u"575"_s);
    EXPECT_FALSE(w->MayDelete()) << "an order line carries it";

    Type(*w, 1, u"600"_s);
    ASSERT_TRUE(w->MayDelete());
    TSltlArr key;
    key[0] = Code("600");
    ASSERT_TRUE(w->DeleteRecordWithKey(key));
    EXPECT_EQ(CountRecords(u"FUST"_s, 1, Code("600")), 0);
    EXPECT_EQ(CountRecords(u"FUSTBEL"_s, 1, Code("600")), 0);
    // The loads of 575 are still there, which shows that the delete selects by packaging code.
    EXPECT_EQ(CountRecords(u"FUSTBEL"_s, 1, Code("575")), 2);
}

TEST_F(PackagingWindowTest, TheProductLoadGridFindsATypedPackagingCodeInItsStoredForm)
{
    TAlgChldVen *window = OpenWorkerWindow<TProdMut>(&m_main, &m_main, 0, 0, TableIdPROD, 1,
        QString(), QStringList { Nr("77") }, quint16(3), TOnChosen());
    auto *product = window != nullptr ? dynamic_cast<TProdMut *>(window->Werker) : nullptr;
    ASSERT_NE(product, nullptr);
    auto *grid = dynamic_cast<TPrdBlTbl *>(product->EmbeddedTable(13));
    ASSERT_NE(grid, nullptr);
    int column = 0, row = 0;
    // The code is typed without its leading blank; the lookup has to pad it to " 575" before it
    // can match the stored packaging.
    grid->SetCellOfField(2, 1, u"575"_s);
    EXPECT_TRUE(grid->CellExit(grid->FieldColumn.Get(2), 1, 2, column, row));
    EXPECT_EQ(grid->CellOfField(2, 1), Code("575")) << "kept as the packaging stores it";
    grid->SetCellOfField(2, 1, u"576"_s);
    EXPECT_FALSE(grid->CellExit(grid->FieldColumn.Get(2), 1, 2, column, row))
        << "an unknown packaging";
}

TEST_F(PackagingWindowTest, TheRegistryOpensTheWindowForOnePackaging)
{
    // The bindings outlive a single test, so they are emptied before binding and again at the end,
    // to keep other tests from finding this window's class registered.
    ClearEditClassBindings();
    BindPackagingWindowClasses();
    TAlgChldVen *window
        = OpenEditClassWindow(&m_main, &m_main, TableIdFUST, 0, 0, { Code("575") }, 1, {});
    ASSERT_NE(window, nullptr);
    auto *w = dynamic_cast<TFustMut *>(window->Werker);
    ASSERT_NE(w, nullptr);
    // No field was typed here: the description can be filled because the key passed to the opener
    // loaded the record.
    EXPECT_EQ(w->GetFieldText(2).trimmed(), u"Emmer"_s);
    ClearEditClassBindings();
}

} // namespace
