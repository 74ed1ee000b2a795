// The edit-class registry: table id -> class name -> constructor, and the
// opening of a record's maintenance window through it.

#include "windows/ui/edit_class_registry.h"

#include "core/tables/table_registry.h"
#include "windows/ui/child_window.h"
#include "windows/ui/worker.h"
#include "windows/ui/tests/worker_test_support.h"

#include <QMdiArea>

using namespace Qt::StringLiterals;

using namespace worker_test;

namespace {

// Keeps the request it was built from, so a test can read what the opener passed on. A first key
// value of "WEG" makes it close its window in the constructor, before it is shown.
class TRequestWorker : public TAlgWrkr {
public:
    TRequestWorker(TAlgChldVen *owner, const TEditClassRequest &request) : TAlgWrkr(owner), seen(request)
    {
        Maker = request.maker;
        m_kind = request.kind;
        // value(0) gives an empty string for an empty list, so a request without keys is allowed.
        if (request.keyValues.value(0) == u"WEG"_s) {
            owner->close();
            return;
        }
        ShowAsMdiChild();
    }
    TEditClassRequest seen;
};

class EditClassRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two stores outlast a test, one from table id to class name and one from name to
        // constructor; both are cleared before and after.
        EditClassRegistry().Clear();
        ClearEditClassBindings();
        m_main.show();
    }
    void TearDown() override
    {
        for (QMdiSubWindow *sub : m_main.subWindowList())
            delete sub;
        // Runs the deferred deletions before the constructors are unbound.
        FlushDeletes();
        EditClassRegistry().Clear();
        ClearEditClassBindings();
    }
    QMdiArea m_main;
};

TEST_F(EditClassRegistryTest, TablesWithoutABoundClassHaveNone)
{
    BindEditClass(u"TTestMut"_s, [](TAlgChldVen *owner, const TEditClassRequest &request) {
        return new TRequestWorker(owner, request);
    });
    EditClassRegistry().SetClass(40, u"TTestMut"_s);
    EditClassRegistry().SetClass(12, u"TNogNietGebouwd"_s);
    EXPECT_TRUE(GetEditClass(40));
    EXPECT_FALSE(GetEditClass(41)); // beyond the list
    EXPECT_FALSE(GetEditClass(39)); // in between, never registered
    EXPECT_FALSE(GetEditClass(12)); // registered, but its class is not bound
    // The name is found in lower case too.
    EXPECT_TRUE(EditClassNamed(u"ttestmut"_s));
    EXPECT_EQ(OpenEditClassWindow(&m_main, &m_main, 41, 0, 0, {}, 1, {}), nullptr);
}

TEST_F(EditClassRegistryTest, OpensTheRecordWindowAsTheSearchWindowAsks)
{
    BindEditClass(u"TTestMut"_s, [](TAlgChldVen *owner, const TEditClassRequest &request) {
        return new TRequestWorker(owner, request);
    });
    EditClassRegistry().SetClass(7, u"TTestMut"_s);
    int called = 0;
    TAlgChldVen *window = OpenEditClassWindow(&m_main, &m_main, 7, 20, 30, {u"K1"_s, u"V2"_s}, 2,
                                              [&called](QWidget *, TDbfTb *, const QStringList &) { ++called; });
    ASSERT_NE(window, nullptr);
    auto *worker = dynamic_cast<TRequestWorker *>(window->Werker);
    ASSERT_NE(worker, nullptr);
    // The caller did not pass a mode; the opener sets 1 for a single record.
    EXPECT_EQ(worker->seen.openMode, 1);
    EXPECT_TRUE(worker->seen.caption.isEmpty());
    EXPECT_EQ(worker->seen.tableId, 7);
    EXPECT_EQ(worker->seen.top, 20);
    EXPECT_EQ(worker->seen.left, 30);
    EXPECT_EQ(worker->seen.kind, 2);
    // Two values were given; the opener fills the list up to kEditClassKeyCount with empty
    // strings, so index 8 can be read.
    ASSERT_EQ(worker->seen.keyValues.size(), kEditClassKeyCount);
    EXPECT_EQ(worker->seen.keyValues.at(1), u"V2"_s);
    EXPECT_TRUE(worker->seen.keyValues.at(8).isEmpty());
    EXPECT_EQ(worker->Maker, &m_main);
    // Calls the passed function by hand, which proves that the request carries the caller's
    // callback.
    worker->seen.onChosen(window, nullptr, {});
    EXPECT_EQ(called, 1);

    // A class that gives up closes its window; the opener gets nothing.
    EXPECT_EQ(OpenEditClassWindow(&m_main, &m_main, 7, 0, 0, {u"WEG"_s}, 1, {}), nullptr);

    // A later binding of a name replaces the earlier one.
    bool replaced = false;
    // Table 7 is not registered again: it still leads to the name, and the constructor bound to
    // that name is looked up when a window opens.
    BindEditClass(u"TTestMut"_s, [&replaced](TAlgChldVen *owner, const TEditClassRequest &request) {
        replaced = true;
        return new TRequestWorker(owner, request);
    });
    EXPECT_NE(OpenEditClassWindow(&m_main, &m_main, 7, 0, 0, {}, 1, {}), nullptr);
    EXPECT_TRUE(replaced);
}

} // namespace
