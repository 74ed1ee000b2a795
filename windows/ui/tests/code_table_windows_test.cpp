// The generic code-table windows over a table of twelve fields.

#include "windows/ui/code_table_windows.h"

#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/tests/worker_test_support.h"

#include <QFile>

using namespace Qt::StringLiterals;

using namespace worker_test;

namespace {

// Each test gets a LAND table with one record, NL, in which fields 1, 2 and 12 are filled in. The
// check with an unknown key relies on XX not being in it.
class CodeTableWindowsTest : public WorkerTablesTest {
protected:
    void SetUp() override
    {
        WorkerTablesTest::SetUp();
        MakeTable(u"LAND"_s);
        TDbfTb table;
        table.SetDatabaseName(DataDirectory);
        table.SetTableName(u"LAND.DBF"_s);
        table.Open();
        table.Append();
        table.SetFieldText(1, u"NL "_s);
        table.SetFieldText(2, u"Nederland"_s);
        table.SetFieldText(12, u"1"_s);
        table.Post();
        // Drops messages recorded during preparation, so that a test can take what it finds
        // afterwards as coming from its own windows.
        m_ui->Clear();
    }

    // Returns the worker inside the new window, or null when OpenWorkerWindow gives none. The key
    // count is taken from the list: 1 for {NL}, 0 for the default.
    template <class W>
    W *Open(int openMode, const QStringList &keyValues = {}, quint16 kind = 3, TOnChosen onChosen = {})
    {
        TAlgChldVen *window = OpenWorkerWindow<W>(&m_main, &m_main, 0, 0, TableIdLAND, openMode, u"Landen"_s,
                                                  keyValues, int(keyValues.size()), kind, std::move(onChosen));
        return window != nullptr ? static_cast<W *>(window->Werker) : nullptr;
    }

    static int SearchButtons(TAlgWrkr *worker)
    {
        return int(worker->Venster->findChildren<TItemZkButton *>().size());
    }
};

TEST_F(CodeTableWindowsTest, MaintenanceWindowShowsEveryFieldInTableOrder)
{
    auto *worker = Open<TStdMut>(0);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->Model().PositionCount(), 12);
    for (int p = 1; p <= 12; ++p)
        EXPECT_EQ(worker->Model().FieldAt(p), p) << p;
    // Rows stand below each other in field order.
    for (int field = 2; field <= 12; ++field) {
        ASSERT_NE(worker->ValueLabel(field), nullptr);
        // Both labels are mapped to the window, because their y values can be compared only in one
        // coordinate system.
        EXPECT_GT(worker->ValueLabel(field)->mapTo(worker->Venster, QPoint()).y(),
                  worker->ValueLabel(field - 1)->mapTo(worker->Venster, QPoint()).y())
            << field;
    }
    EXPECT_EQ(SearchButtons(worker), 1);
    EXPECT_EQ(worker->Venster->windowTitle(), u"Landen"_s);
    EXPECT_EQ(worker->OpenMode(), 0);
    EXPECT_TRUE(worker->Venster->IsMdiChild());
    EXPECT_TRUE(m_ui->MessageTexts().isEmpty()) << m_ui->MessageTexts().join(u"|"_s).toStdString();
}

TEST_F(CodeTableWindowsTest, TheCodeIsWiderInTheCodeWindow)
{
    auto *plain = Open<TStdMut>(0);
    auto *code = Open<TStdcMut>(0);
    ASSERT_TRUE(plain && code);
    // Widths are whole pixels, hence the cast and the tolerance: 60 against 50 gives 1.2, while
    // integer division would give 1.
    const double ratio = double(code->ValueLabel(1)->width()) / plain->ValueLabel(1)->width();
    EXPECT_NEAR(ratio, 1.2, 0.05);
    EXPECT_EQ(code->ValueLabel(2)->width(), plain->ValueLabel(2)->width());
}

TEST_F(CodeTableWindowsTest, AWindowForOneRecordLoadsItAndCaptionsByKind)
{
    auto *worker = Open<TStdcMut>(1, {u"NL"_s}, 1);
    ASSERT_NE(worker, nullptr);
    // Kind 1 puts "Muteren" before the caption and kind 2, further down, "Verwijderen"; the
    // maintenance window keeps the bare caption.
    EXPECT_EQ(worker->Venster->windowTitle(), u"Muteren  Landen"_s);
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), u"Nederland"_s);
    EXPECT_EQ(SearchButtons(worker), 0);

    auto *remover = Open<TStdMut>(1, {u"NL"_s}, 2);
    ASSERT_NE(remover, nullptr);
    EXPECT_EQ(remover->Venster->windowTitle(), u"Verwijderen  Landen"_s);

    // An unknown key starts empty.
    auto *fresh = Open<TStdMut>(1, {u"XX"_s}, 1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->GetFieldText(2).trimmed().isEmpty());
}

TEST_F(CodeTableWindowsTest, AMissingTableClosesTheWindowBeforeItShows)
{
    // The table object from SetUp is gone by now, so it no longer holds the file when it is
    // removed.
    QFile::remove(JoinDirectory(DataDirectory, u"LAND.DBF"_s));
    EXPECT_EQ(Open<TStdcMut>(0), nullptr);
    // Deferred deletions have to run before the list of sub-windows is checked.
    FlushDeletes();
    EXPECT_TRUE(m_main.subWindowList().isEmpty());
    EXPECT_FALSE(m_ui->MessageTexts().isEmpty()); // the table layer said why
}

TEST_F(CodeTableWindowsTest, TheRegistryOpensTheRegisteredClass)
{
    // Starts from no bindings, so the constructor used below must come from BindCodeTableClasses.
    ClearEditClassBindings();
    BindCodeTableClasses();
    ASSERT_EQ(EditClassRegistry().GetClass(TableIdLAND), u"TStdcMut"_s);
    TAlgChldVen *window = OpenEditClassWindow(&m_main, &m_main, TableIdLAND, 10, 10, {u"NL"_s}, 1, {});
    ASSERT_NE(window, nullptr);
    // Werker has a base type; the dynamic cast proves that the object really is of the registered
    // class.
    EXPECT_NE(dynamic_cast<TStdcMut *>(window->Werker), nullptr);
    EXPECT_EQ(window->windowTitle(), u"Muteren  Landen"_s);
    ClearEditClassBindings();
}

} // namespace
