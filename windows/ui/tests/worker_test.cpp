// The child window and the worker base: opening, linking, results, closing.

#include "windows/ui/worker.h"

#include "core/ui/window_helpers.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/tests/worker_test_support.h"

#include <QAction>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

using namespace worker_test;

namespace {

// Keeps the arguments of the latest ReceiveChoice call. Each call overwrites them, while count
// goes up by one, so a test can tell one delivery from two with equal values.
struct WorkerReceived {
    QObject *sender = nullptr;
    TDbfTb *table = nullptr;
    int tag = 0;
    QString keyText;
    QString fieldText;
    int count = 0;
};

// A worker as the families build them: it places its window, may open its
// table, and shows itself as MDI child unless told to fail.
class TTestWorker : public TAlgWrkr {
    Q_OBJECT
public:
    // The defaults give a worker of kind 1 that opens no table, succeeds, and asks for 300 by 200
    // at (30, 40), which fits the 900 by 700 area of the fixture.
    struct Options {
        QWidget *maker = nullptr;
        quint16 kind = 1;
        QString table;
        bool fail = false;
        // Belongs to the test and is written from the destructor, so the vector must outlive the
        // worker.
        std::vector<QString> *destroyed = nullptr;
        QString name;
        QRect geometry{30, 40, 300, 200};
    };

    // Maker and kind are set first, then the table is tried, and only a worker that succeeded is
    // placed and shown. A failing one closes its window and returns before ShowAsMdiChild, so it
    // gets no MDI frame from here.
    TTestWorker(TAlgChldVen *owner, const Options &options) : TAlgWrkr(owner), m_options(options)
    {
        Maker = options.maker;
        m_kind = options.kind;
        bool ok = !options.fail;
        // Rights come before opening: when CheckTableRights refuses, the && stops and OpenTables
        // is not called. An empty name skips both, and the worker then opens without a table.
        if (ok && !options.table.isEmpty())
            ok = CheckTableRights(options.table) && OpenTables({options.table});
        if (!ok) {
            // The constructor still ends normally after this, without an exception, so the opener
            // has to learn of the failure from what OpenWorkerWindow returns.
            owner->close();
            return;
        }
        owner->SetFrameGeometry(options.geometry.x(), options.geometry.y(), options.geometry.width(),
                                options.geometry.height());
        ShowWorkPanel();
        ShowAsMdiChild();
    }
    ~TTestWorker() override
    {
        if (m_options.destroyed != nullptr)
            m_options.destroyed->push_back(m_options.name);
    }

    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override
    {
        // The braced list is built in full before it is assigned, so received.count on the right
        // is still the old value: the first call stores 0 + 1 = 1.
        received = {sender, table, tag, keyText, fieldText, received.count + 1};
    }

    // Opens a helper the way every worker does and keeps it when it lives.
    bool OpenHelper(QPointer<TAlgChldVen> &slot, bool fail = false)
    {
        Options options;
        // The helper gets the same owner as this worker but this worker's window as its maker.
        // That difference is what the own-helper checks in the tests rest on.
        options.maker = Venster.data();
        options.fail = fail;
        TAlgChldVen *window = OpenWorkerWindow<TTestWorker>(Eignr.data(), options);
        // The slot is written after both checks pass, so a failed opening leaves it as it was.
        // IsChildFormOf also turns down a window that is already closing.
        if (window == nullptr || !IsChildFormOf(Eignr.data(), window))
            return false;
        slot = window;
        return true;
    }

    // Hands a result to the maker, as a search window does.
    void ChooseAndReturn(const QString &key)
    {
        // The result goes out before the close, while the sender is still an open window. Without
        // a maker worker there is nobody to tell, and the window just closes.
        if (TAlgWrkr *maker = MakerWorker())
            maker->ReceiveChoice(Venster.data(), nullptr, 4, key, u"veld"_s);
        Venster->close();
    }

    WorkerReceived received;

private:
    Options m_options;
};

// Stands in for a search window. It overrides CloseHelper so that a test can see CloseHandlanger
// pass through it and count the calls.
class TTestSearchWorker : public TTestWorker {
    Q_OBJECT
public:
    using TTestWorker::TTestWorker;
    bool IsSearchWorker() const override { return true; }
    void CloseHelper() override
    {
        ++closeHelperCalls;
        // A helper opened by another window stays open; the reference is dropped in either case.
        if (IsOwnHelper(Helper))
            Helper->close();
        Helper = nullptr;
    }
    int closeHelperCalls = 0;
};

// Adds nothing but a type of its own. It matches a search for TTestWorker as a descendant, while a
// plain TTestWorker does not match a search for this class.
class TOtherWorker : public TTestWorker {
    Q_OBJECT
public:
    using TTestWorker::TTestWorker;
};

class WorkerTest : public WorkerTablesTest {
protected:
    // The main area is always the owner; maker changes only who counts as the opener and falls
    // back to the main area when null. Returns null when no window came back, so callers check the
    // result before using it.
    TTestWorker *Open(quint16 kind = 1, const QString &table = QString(), QWidget *maker = nullptr)
    {
        TTestWorker::Options options;
        options.maker = maker != nullptr ? maker : &m_main;
        options.kind = kind;
        options.table = table;
        TAlgChldVen *window = OpenWorkerWindow<TTestWorker>(&m_main, options);
        return window != nullptr ? static_cast<TTestWorker *>(window->Werker) : nullptr;
    }
};

TEST_F(WorkerTest, OpensAsMdiChildAtItsPlaceWithTheBaseControls)
{
    // Kind 3 differs from the default 1, so the KindWord check below shows that the given number
    // arrived.
    TTestWorker *worker = Open(3);
    ASSERT_NE(worker, nullptr);
    TAlgChldVen *window = worker->Venster;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Werker, worker);
    EXPECT_EQ(worker->Eignr, &m_main);
    EXPECT_EQ(worker->Maker, &m_main);
    ASSERT_TRUE(window->IsMdiChild());
    EXPECT_EQ(window->SubWindow()->mdiArea(), &m_main);
    EXPECT_EQ(window->SubWindow()->pos(), QPoint(30, 40));
    EXPECT_EQ(window->RememberedPosition, QPoint(30, 40));
    EXPECT_TRUE(IsChildFormOf(&m_main, window));
    EXPECT_EQ(worker->KindWord(), 3);
    EXPECT_EQ(worker->RightsLetter(), u"W"_s);
    EXPECT_EQ(worker->RowHeight(), 32);

    // The base's controls as the frame shows them.
    EXPECT_EQ(worker->ButtonBar()->height(), 32);
    EXPECT_EQ(worker->StatusLine()->height(), 18);
    EXPECT_FALSE(worker->EscButton()->isVisible());
    EXPECT_EQ(worker->EscButton()->width(), 73);
    EXPECT_TRUE(worker->WorkPanel()->isVisible());
    EXPECT_FALSE(worker->WaitMemo()->isVisible());
    EXPECT_TRUE(worker->WaitMemo()->toPlainText().endsWith(u"Even Geduld a.u.b. . ."_s));
    // This check and the next fix the order from top to bottom: work panel, status line, button
    // bar.
    EXPECT_GT(worker->StatusLine()->geometry().top(), worker->WorkPanel()->geometry().top());
    EXPECT_GT(worker->ButtonBar()->geometry().top(), worker->StatusLine()->geometry().top());
    EXPECT_EQ(window->windowTitle(), u". . ."_s);
}

// A window asked for wider or taller than the MDI area, or placed past its
// edge, is cut to the area and moved back into it: its frame buttons,
// scroll bar and right-hand buttons stay on screen.
TEST_F(WorkerTest, AWindowLargerThanTheAreaIsCutToItAndStaysInside)
{
    const struct {
        QRect asked;
        // A negative x means the exact place is not compared, because it depends on the size of
        // the viewport. For the wide case x goes from 30 to 0, while y stays 40 since 40 + 200
        // fits in the height.
        QPoint place;
    } cases[] = {
        { QRect(30, 40, 1500, 200), QPoint(0, 40) },  // wider than the area
        { QRect(30, 40, 300, 1000), QPoint(30, 0) },  // taller than the area
        { QRect(800, 650, 300, 200), QPoint(-1, -1) }, // past the right and bottom edge
    };
    for (const auto &c : cases) {
        TTestWorker::Options options;
        options.maker = &m_main;
        options.geometry = c.asked;
        TAlgChldVen *window = OpenWorkerWindow<TTestWorker>(&m_main, options);
        ASSERT_NE(window, nullptr);
        QMdiSubWindow *frame = window->SubWindow();
        ASSERT_NE(frame, nullptr);
        // The viewport is measured and not m_main itself, because the area's own frame and scroll
        // bars take room that subwindows cannot use.
        const QSize area = m_main.viewport()->size();
        EXPECT_GE(frame->x(), 0);
        EXPECT_GE(frame->y(), 0);
        // QRect::right() is left + width - 1, so a frame at 0 that fills an area 900 wide ends at
        // 899.
        EXPECT_LE(frame->geometry().right(), area.width() - 1);
        EXPECT_LE(frame->geometry().bottom(), area.height() - 1);
        if (c.place.x() >= 0) {
            EXPECT_EQ(frame->pos(), c.place);
        }
        // Each case closes its window before the next one opens, so the cases do not pile up in
        // the area.
        window->close();
        QCoreApplication::processEvents();
    }
    // One that fits keeps its place.
    TTestWorker *fits = Open();
    ASSERT_NE(fits, nullptr);
    EXPECT_EQ(fits->Venster->SubWindow()->pos(), QPoint(30, 40));
}

TEST_F(WorkerTest, HelperLinksBackAndItsResultReachesTheMaker)
{
    TTestWorker *maker = Open();
    ASSERT_NE(maker, nullptr);
    ASSERT_TRUE(maker->OpenHelper(maker->Helper));
    ASSERT_TRUE(maker->Helper);
    EXPECT_TRUE(maker->IsOwnHelper(maker->Helper));
    auto *helper = static_cast<TTestWorker *>(maker->Helper->Werker);
    EXPECT_TRUE(helper->MakerIsWorkerWindow());
    EXPECT_EQ(helper->MakerWorker(), maker);
    EXPECT_FALSE(maker->MakerIsWorkerWindow()); // opened by the main window

    // A second guarded pointer, apart from the maker's own slot. It supplies the expected sender
    // after the close and turns null once the window is really deleted.
    QPointer<TAlgChldVen> helperWindow = maker->Helper;
    helper->ChooseAndReturn(u"K01"_s);
    EXPECT_EQ(maker->received.count, 1);
    // This works because closing defers the deletion: right after ChooseAndReturn the pointer
    // still holds the window's address.
    EXPECT_EQ(maker->received.sender, helperWindow.data());
    EXPECT_EQ(maker->received.tag, 4);
    EXPECT_EQ(maker->received.keyText, u"K01"_s);
    EXPECT_EQ(maker->received.fieldText, u"veld"_s);

    // Closed: no longer the maker's helper at once, freed from the loop.
    EXPECT_FALSE(maker->IsOwnHelper(maker->Helper));
    EXPECT_TRUE(WaitFor([&] { return helperWindow.isNull(); }));
    EXPECT_FALSE(maker->IsOwnHelper(maker->Helper));
}

TEST_F(WorkerTest, AWorkerThatFailsLeavesTheOpenerWithNothing)
{
    TTestWorker *maker = Open();
    ASSERT_NE(maker, nullptr);
    EXPECT_FALSE(maker->OpenHelper(maker->Helper, true));
    EXPECT_TRUE(maker->Helper.isNull());
    FlushDeletes();
    // The one subwindow is the maker's own; the flush before it gives a leftover of the failed
    // helper the chance to go first.
    EXPECT_EQ(m_main.subWindowList().size(), 1);
}

TEST_F(WorkerTest, CloseHandlangerClosesOnlyItsOwnHelper)
{
    TTestWorker *first = Open();
    TTestWorker *second = Open();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    // A window opened by someone else is not own: only the reference goes.
    ASSERT_TRUE(second->OpenHelper(second->Helper));
    QPointer<TAlgChldVen> foreign = second->Helper;
    first->Handlanger = foreign;
    first->CloseHandlanger();
    EXPECT_TRUE(first->Handlanger.isNull());
    // Without the flush, a window wrongly put up for deletion would still look alive in the next
    // check.
    FlushDeletes();
    ASSERT_FALSE(foreign.isNull());
    EXPECT_FALSE(foreign->IsClosing());

    // An own search helper closes its own helper first, then itself.
    TTestWorker::Options options;
    // With first's window as maker, the search window counts as first's own helper, although the
    // test opens it directly and hangs it in Handlanger by hand further down.
    options.maker = first->Venster.data();
    QPointer<TAlgChldVen> search = OpenWorkerWindow<TTestSearchWorker>(&m_main, options);
    ASSERT_TRUE(search);
    auto *searchWorker = static_cast<TTestSearchWorker *>(search->Werker);
    ASSERT_TRUE(searchWorker->OpenHelper(searchWorker->Helper));
    QPointer<TAlgChldVen> nested = searchWorker->Helper;
    first->Handlanger = search;
    first->CloseHandlanger();
    EXPECT_EQ(searchWorker->closeHelperCalls, 1);
    EXPECT_TRUE(first->Handlanger.isNull());
    EXPECT_TRUE(WaitFor([&] { return search.isNull() && nested.isNull(); }));

    // A reference to a freed window only clears.
    first->Handlanger = search;
    first->CloseHandlanger();
    EXPECT_TRUE(first->Handlanger.isNull());
}

TEST_F(WorkerTest, ClosingFreesTheWorkersAndClosesTheirTables)
{
    std::vector<QString> destroyed;
    TTestWorker::Options options;
    options.maker = &m_main;
    options.table = u"WRKTAB"_s;
    options.destroyed = &destroyed;
    options.name = u"Werker"_s;
    QPointer<TAlgChldVen> window = OpenWorkerWindow<TTestWorker>(&m_main, options);
    ASSERT_TRUE(window);
    auto *worker = static_cast<TTestWorker *>(window->Werker);
    ASSERT_NE(worker->Tables().GetTable(TableIdOf(u"WRKTAB"_s)), nullptr);
    // NobodyHolds tries to open the table exclusively, which fails as long as the worker has it
    // open.
    EXPECT_FALSE(NobodyHolds(u"WRKTAB"_s));

    // A second worker in the same window goes first.
    options.table.clear();
    options.name = u"MeeWerker"_s;
    // The window takes over the new worker, so there is no delete here. It opens no table, which
    // leaves the release of WRKTAB to the first worker.
    window->MeeWerker = new TTestWorker(window, options);

    // Fetched before the close, so that window and frame can each be followed until they are gone.
    QPointer<QMdiSubWindow> frame = window->SubWindow();
    window->close();
    // Closing counts from the call itself: the window still exists here but is no longer a child
    // form of its owner.
    EXPECT_TRUE(window->IsClosing());
    EXPECT_FALSE(IsChildFormOf(&m_main, window));
    EXPECT_TRUE(WaitFor([&] { return window.isNull() && frame.isNull(); }));
    EXPECT_EQ(destroyed, (std::vector<QString>{u"MeeWerker"_s, u"Werker"_s}));
    EXPECT_TRUE(NobodyHolds(u"WRKTAB"_s));
    EXPECT_TRUE(m_main.subWindowList().isEmpty());
}

TEST_F(WorkerTest, ClosingTheFrameClosesTheWindowAndAVetoKeepsBoth)
{
    TTestWorker *worker = Open();
    ASSERT_NE(worker, nullptr);
    QPointer<TAlgChldVen> window = worker->Venster;
    QPointer<QMdiSubWindow> frame = window->SubWindow();

    int queries = 0;
    // The first query gives 1 > 1, false, and vetoes the close; the second gives 2 > 1 and lets it
    // through.
    window->OnCloseQuery = [&queries] { return ++queries > 1; };
    frame->close();
    FlushDeletes();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->IsClosing());
    EXPECT_TRUE(frame->isVisible());

    bool resizeHandlerKept = true;
    // An empty handler still tests as set, so OnClose can see whether it is in place at that
    // moment.
    window->OnResize = [] {};
    // Starts at None, so that Free can only have come from a call of OnClose. That also proves
    // resizeHandlerKept was really written.
    TCloseAction seen = TCloseAction::None;
    window->OnClose = [&](TCloseAction &action) {
        seen = action;
        resizeHandlerKept = bool(window->OnResize);
    };
    frame->close();
    EXPECT_EQ(queries, 2);
    EXPECT_EQ(seen, TCloseAction::Free);
    EXPECT_TRUE(resizeHandlerKept); // the worker's handler runs before FormClose
    EXPECT_TRUE(WaitFor([&] { return window.isNull() && frame.isNull(); }));
}

TEST_F(WorkerTest, ActivationAndResizeReachTheWorkersHandlers)
{
    TTestWorker *first = Open();
    TTestWorker *second = Open();
    ASSERT_TRUE(first && second);
    std::vector<QString> events;
    // The handlers are attached after both windows are open, so activations and resizes during
    // opening are not recorded.
    first->Venster->OnActivate = [&events] { events.push_back(u"aan"_s); };
    first->Venster->OnDeactivate = [&events] { events.push_back(u"uit"_s); };
    int resized = 0;
    first->Venster->OnResize = [&resized] { ++resized; };

    // The second window opened last, so activating the first is a real change and gives "aan";
    // moving on to the second gives "uit".
    m_main.setActiveSubWindow(first->Venster->SubWindow());
    m_main.setActiveSubWindow(second->Venster->SubWindow());
    EXPECT_EQ(events, (std::vector<QString>{u"aan"_s, u"uit"_s}));
    first->Venster->SetFrameGeometry(0, 0, 400, 300);
    // At least one and not exactly one, since a single change of geometry may bring more than one
    // resize.
    EXPECT_GE(resized, 1);
}

TEST_F(WorkerTest, TheRightsLetterRefusesATableWithoutRights)
{
    // The name goes in padded with two spaces and must appear without them between the
    // parentheses.
    EXPECT_EQ(TAlgWrkr::NoRightsMessage(u"GEHEIM  "_s), u"Geen Rechten voor de gegevens in dit bestand (GEHEIM)"_s);
    EXPECT_EQ(Open(1, u"GEHEIM"_s), nullptr);
    EXPECT_EQ(m_ui->MessageTexts(), QStringList{u"Geen Rechten voor de gegevens in dit bestand (GEHEIM)"_s});
    FlushDeletes();
    EXPECT_TRUE(m_main.subWindowList().isEmpty());
    EXPECT_TRUE(NobodyHolds(u"GEHEIM"_s));

    // Clears the refusal's message, so that the empty list checked at the end speaks for the
    // second opening alone.
    m_ui->Clear();
    UserRightsList->Add(u"GEHEIM=R"_s);
    TTestWorker *reader = Open(1, u"GEHEIM"_s);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->RightsLetter(), u"R"_s);
    // The letter R is enough to open the table but not to change it.
    EXPECT_FALSE(reader->MayChange());
    EXPECT_TRUE(m_ui->MessageTexts().isEmpty());
}

TEST_F(WorkerTest, FindChildWindowByClassKindAndMaker)
{
    TTestWorker *one = Open(1);
    TTestWorker *three = Open(3);
    TTestWorker *alsoOne = Open(1);
    // Same class and kind as alsoOne but opened later, so a last-first search that ignored the
    // maker would return this one instead.
    TTestWorker *fromAWorker = Open(1, QString(), one->Venster.data());
    TTestWorker::Options options;
    options.maker = &m_main;
    options.kind = 2;
    TAlgChldVen *other = OpenWorkerWindow<TOtherWorker>(&m_main, options);
    ASSERT_TRUE(one && three && alsoOne && fromAWorker && other);

    // Starts true, so the false checked below must have been written by the search.
    bool uncertain = true;
    // Last first; a descendant counts as the class; windows opened by a
    // worker are not the main window's.
    EXPECT_EQ(FindChildWindow<TTestWorker>(&m_main, 0, false, &uncertain), other);
    EXPECT_FALSE(uncertain);
    EXPECT_EQ(FindChildWindow<TTestWorker>(&m_main, 1, true), alsoOne->Venster.data());
    EXPECT_EQ(FindChildWindow<TTestWorker>(&m_main, 3, true), three->Venster.data());
    // The one TOtherWorker has kind 2, so class and kind must both match.
    EXPECT_EQ(FindChildWindow<TOtherWorker>(&m_main, 1, true), nullptr);
    EXPECT_EQ(FindChildWindow<TTestSearchWorker>(&m_main, 0, false), nullptr);

    // A child without a worker is skipped and makes the answer uncertain.
    auto *bare = new TAlgChldVen(&m_main);
    // Shown last, so a search from the back meets this window before it reaches other.
    bare->ShowAsMdiChild(&m_main);
    EXPECT_EQ(FindChildWindow<TOtherWorker>(&m_main, 2, true, &uncertain), other);
    EXPECT_TRUE(uncertain);

    // Found again: a minimised window comes back and to the front.
    TAlgChldVen *found = FindChildWindow<TTestWorker>(&m_main, 3, true);
    found->SubWindow()->showMinimized();
    BringChildWindowToFront(found);
    EXPECT_FALSE(found->SubWindow()->isMinimized());
    EXPECT_EQ(m_main.activeSubWindow(), found->SubWindow());

    // A window that is closing is not found again.
    alsoOne->Venster->close();
    // The search passes over alsoOne, which is closing, and fromAWorker, which has another maker,
    // and ends at the first window of kind 1.
    EXPECT_EQ(FindChildWindow<TTestWorker>(&m_main, 1, true), one->Venster.data());
}

TEST_F(WorkerTest, ClipboardMenuAsksTheWorker)
{
    TTestWorker *worker = Open();
    ASSERT_NE(worker, nullptr);
    TAlgChldVen *window = worker->Venster;
    EXPECT_FALSE(window->Klembord1->menuAction()->isVisible());
    EXPECT_FALSE(window->Help1->menuAction()->isVisible());
    worker->InitMenu();
    EXPECT_TRUE(window->Klembord1->menuAction()->isVisible());
    const QList<QAction *> items = window->Klembord1->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.at(0)->text(), u"Uitknippen naar Klembord"_s);
    EXPECT_EQ(items.at(1)->text(), u"Kopiëren naar Klembord"_s);
    EXPECT_EQ(items.at(2)->text(), u"Plakken vanaf Klembord"_s);
    // Sends the signal by hand, so the items are brought up to date without a menu popping up and
    // waiting for input.
    emit window->Klembord1->aboutToShow();
    for (QAction *item : items)
        EXPECT_FALSE(item->isEnabled()) << item->text().toStdString(); // the base offers nothing
    EXPECT_FALSE(worker->ClipboardCommand(1, false));
}

TEST_F(WorkerTest, ButtonsOfTheBarAdvanceTheirLeft)
{
    TTestWorker *worker = Open();
    ASSERT_NE(worker, nullptr);
    QWidget *bar = worker->ButtonBar();
    // 73 is the width of the Escape button, so the first added button starts right beside it.
    int left = 73;
    QPushButton *save = TAlgWrkr::AddButton(worker->Venster, bar, u"Bewaar gegevens en ga verder"_s, 60, 32, left);
    // The call moves left on by the width of the button: 73 + 60 = 133, where the next one starts.
    EXPECT_EQ(left, 133);
    EXPECT_EQ(save->geometry(), QRect(73, 0, 60, 32));
    EXPECT_FALSE(save->isVisible());
    EXPECT_EQ(save->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(save->text().contains(QLatin1Char('\n'))); // wrapped to the width
    QToolButton *next = TAlgWrkr::AddSpeedButton(worker->Venster, bar, u"Volgende"_s, 50, 28, left);
    // A button 28 high in a bar 32 high starts at 2, which leaves 2 above and 2 below; the
    // full-height button before it starts at 0.
    EXPECT_EQ(next->geometry(), QRect(133, 2, 50, 28));
    RepButton *prior = TAlgWrkr::AddRepeatButton(worker->Venster, bar, u"Vorige"_s, 50, 28, left);
    EXPECT_EQ(prior->geometry(), QRect(183, 2, 50, 28));
    // Two buttons of 50 further on: 133 + 50 + 50 = 233.
    EXPECT_EQ(left, 233);
    EXPECT_EQ(prior->RepPause(), 100);
}

TEST_F(WorkerTest, OpenedWithoutAnMdiAreaTheWindowStaysTopLevel)
{
    // A plain widget offers no MDI area, so the same ShowAsMdiChild call must end in a visible
    // window of its own.
    QWidget plainOwner;
    TTestWorker::Options options;
    options.maker = &plainOwner;
    QPointer<TAlgChldVen> window = OpenWorkerWindow<TTestWorker>(&plainOwner, options);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->IsMdiChild());
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->isVisible());
    window->close();
    EXPECT_TRUE(WaitFor([&] { return window.isNull(); }));
}

TEST_F(WorkerTest, AnExceptionInTheConstructorFreesTheWindow)
{
    // The base part is complete when the body throws, so the TAlgWrkr destructor runs during
    // unwinding while the window still has to be freed by the opener.
    struct TThrowingWorker : TAlgWrkr {
        explicit TThrowingWorker(TAlgChldVen *owner) : TAlgWrkr(owner) { throw std::runtime_error("kapot"); }
    };
    const int before = int(m_main.findChildren<TAlgChldVen *>().size());
    EXPECT_THROW(OpenWorkerWindow<TThrowingWorker>(&m_main), std::runtime_error);
    // Counted without running the event loop first, so the window must be gone by the time the
    // exception reaches the caller.
    EXPECT_EQ(int(m_main.findChildren<TAlgChldVen *>().size()), before);
}

} // namespace

#include "worker_test.moc"
