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

namespace {

using namespace products_test;
namespace bf = fust_load_fields;

class PackagingWindowTest : public ProductsTest {
protected:
    void SetUp() override
    {
        ProductsTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        m_main.resize(1000, 800);
        m_main.show();
        AddRecord(S("FUST"),
            { { 1, Code("575") }, { 2, S("Emmer") }, { 3, S("E") }, { 7, S(" 25") },
                { 10, S("J") } });
        AddRecord(S("FUSTBEL"), { { 1, Code("575") }, { 2, S("010") }, { 4, S("   10") } });
        AddRecord(S("FUSTBEL"), { { 1, Code("575") }, { 4, S("   20") } });
        AddRecord(S("OMZREK"), { { 1, S("8000") }, { 2, S("Omzet fust") } });
        AddProduct(S("77"), { { 3, S("Fustvoorraad") } });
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
    static QString Code(const char *code) { return PadLeft(S(code), 4, QLatin1Char(' ')); }
    TFustMut *Open(int openMode = 0, const QStringList &key = {})
    {
        TAlgChldVen *window = OpenWorkerWindow<TFustMut>(
            &m_main, &m_main, 0, 0, TableIdFUST, openMode, QString(), key, quint16(3), TOnChosen());
        return window != nullptr ? dynamic_cast<TFustMut *>(window->Werker) : nullptr;
    }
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
    EXPECT_EQ(Type(*w, 1, S("575")), After(*w, 1));
    EXPECT_EQ(w->GetFieldText(2).trimmed(), S("Emmer"));

    EXPECT_EQ(Type(*w, 11, S("78")), w->Model().PositionOf(11)) << "an unknown product";
    EXPECT_EQ(Type(*w, 11, S("77")), After(*w, 11));
    EXPECT_EQ(w->GetFieldText(11), Nr("77"));
    EXPECT_EQ(Type(*w, 12, S("9999")), w->Model().PositionOf(12)) << "an unknown account";
    Type(*w, 12, S("8000"));
    EXPECT_EQ(w->GetFieldDescription(12), S("Omzet fust"));
    EXPECT_EQ(Type(*w, 12, QString()), After(*w, 12)) << "blank is allowed";
    Type(*w, 3, S("x"));
    EXPECT_EQ(w->GetFieldText(3), S("M"));

    TFstBlTbl *grid = w->LoadTable();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->SaveQuestion, S("Wijzigingen in Fust Belading 575"));
    EXPECT_EQ(grid->CellOfField(bf::kPiecesPerUnit, 1).trimmed(), S("20"))
        << "the general load first";
    EXPECT_EQ(grid->CellOfField(bf::kFirstSort, 2), S("010"));

    int column = 0;
    int row = 0;
    grid->SetCellOfField(bf::kFirstSort, 3, S("A"));
    EXPECT_FALSE(grid->CellExit(grid->ColumnOfField(bf::kFirstSort), 3, 1, column, row))
        << "a letter is refused";
    grid->SetCellOfField(bf::kFirstSort, 3, S("5"));
    EXPECT_TRUE(grid->CellExit(grid->ColumnOfField(bf::kFirstSort), 3, 1, column, row));
    EXPECT_EQ(grid->CellOfField(bf::kFirstSort, 3), S("005"));
    grid->SetCellOfField(bf::kLayersPerCartOther, 3, S("4"));
    EXPECT_TRUE(grid->CellExit(grid->ColumnOfField(bf::kLayersPerCartOther), 3, 1, column, row));
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 4) << "past the last column to the next row";

    // (010, blank) becomes (012, blank); the new row (005, blank) is added.
    grid->SetCellOfField(bf::kFirstSort, 2, S("012"));
    grid->Modified = true;
    ASSERT_TRUE(w->WriteRecord());
    EXPECT_EQ(CountRecords(S("FUSTBEL"), 1, Code("575")), 3);
    EXPECT_EQ(CountRecords(S("FUSTBEL"), 2, S("010")), 0);
    EXPECT_EQ(CountRecords(S("FUSTBEL"), 2, S("012")), 1);
    EXPECT_EQ(CountRecords(S("FUST"), 11, Nr("77")), 1) << "the window's own field stored";

    // A row cleared completely is deleted.
    for (int field = bf::kFirstSort; field <= bf::kFieldCount; ++field) {
        grid->SetCellOfField(field, 1, QString());
    }
    grid->Modified = true;
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(CountRecords(S("FUSTBEL"), 1, Code("575")), 2);
}

TEST_F(PackagingWindowTest, ALoadHeldElsewhereLeavesTheWindowEmpty)
{
    // Another window holds the packaging's loads.
    const int other = NewLockWindowId();
    ASSERT_TRUE(LockTableItem(other, S("FUSTBEL:575"), kLockAcquire, false));
    TFustMut *w = Open();
    ASSERT_NE(w, nullptr);
    Type(*w, 1, S("575"));
    EXPECT_TRUE(w->GetFieldText(2).trimmed().isEmpty());
    EXPECT_FALSE(m_tableMessages.isEmpty() && Shown().MessageTexts().isEmpty())
        << "the user is told";
    LockTableItem(other, S("FUSTBEL:575"), kLockRelease, false);
}

TEST_F(PackagingWindowTest, DeleteIsRefusedWhileReferencedAndTakesTheLoadsAlong)
{
    AddRecord(S("FUST"), { { 1, Code("600") }, { 2, S("Tray") } });
    AddRecord(S("FUSTBEL"), { { 1, Code("600") }, { 4, S("   40") } });
    AddRecord(S("ORDREG"), { { 1, S("001") }, { 10, Code("575") } });
    TFustMut *w = Open();
    ASSERT_NE(w, nullptr);
    Type(*w, 1, S("575"));
    EXPECT_FALSE(w->MayDelete()) << "an order line carries it";

    Type(*w, 1, S("600"));
    ASSERT_TRUE(w->MayDelete());
    TSltlArr key;
    key[0] = Code("600");
    ASSERT_TRUE(w->DeleteRecordWithKey(key));
    EXPECT_EQ(CountRecords(S("FUST"), 1, Code("600")), 0);
    EXPECT_EQ(CountRecords(S("FUSTBEL"), 1, Code("600")), 0);
    EXPECT_EQ(CountRecords(S("FUSTBEL"), 1, Code("575")), 2);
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
    grid->SetCellOfField(2, 1, S("575"));
    EXPECT_TRUE(grid->CellExit(grid->FieldColumn.Get(2), 1, 2, column, row));
    EXPECT_EQ(grid->CellOfField(2, 1), Code("575")) << "kept as the packaging stores it";
    grid->SetCellOfField(2, 1, S("576"));
    EXPECT_FALSE(grid->CellExit(grid->FieldColumn.Get(2), 1, 2, column, row))
        << "an unknown packaging";
}

TEST_F(PackagingWindowTest, TheRegistryOpensTheWindowForOnePackaging)
{
    ClearEditClassBindings();
    BindPackagingWindowClasses();
    TAlgChldVen *window
        = OpenEditClassWindow(&m_main, &m_main, TableIdFUST, 0, 0, { Code("575") }, 1, {});
    ASSERT_NE(window, nullptr);
    auto *w = dynamic_cast<TFustMut *>(window->Werker);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetFieldText(2).trimmed(), S("Emmer"));
    ClearEditClassBindings();
}

} // namespace
