// The record search window as the user works it, offscreen: typing to the
// nearest key, the choice back to the requester, Esc, a double click, the
// index buttons, the rights on the buttons, dictionary trouble, the edit
// window opened from the search and its return, auto-scroll, the search
// opened from a record window's field, the two-part window and the painted
// rows.

#include "windows/ui/search_worker.h"

#include "core/message_routing.h"
#include "core/scripted_interaction.h"
#include "core/tables/table_registry.h"
#include "windows/search_rows.h"
#include "windows/tests/search_test_support.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/record_edit.h"
#include "windows/ui/search_row_controls.h"
#include "windows/ui/tests/worker_test_support.h"
#include "testing/build_paths.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <QToolButton>

#include <array>

using namespace search_test;
using worker_test::FlushDeletes;

namespace {

// Sends a press and a release straight to the widget and returns when both are handled. The widget
// needs no focus for this, so tests can address any control directly.
void SearchWindowPress(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// A letter gets its key by distance from A: c becomes C, two places on, so Qt::Key_C. Other
// characters use their own code, which for digits is the Qt key, as with 5. This holds for plain
// ASCII only. The text is sent as typed, so turning it into capitals is left to the box.
void SearchWindowType(QWidget *widget, const QString &text)
{
    for (QChar c : text) {
        const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : int(c.unicode());
        SearchWindowPress(widget, key, Qt::NoModifier, QString(c));
    }
}

// The buttons argument is the state after the event: the left button on a press, none on a
// release. The point is relative to the widget and may lie outside it, which the dragging test
// uses.
void SearchWindowMouse(QWidget *widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// What the last report brought, plus the number of reports so far. The count lets a test see that
// a choice was reported once, or not at all.
struct Received {
    QObject *sender = nullptr;
    TDbfTb *table = nullptr;
    int tag = 0;
    QString keyText;
    QString fieldText;
    QString tableCode;  // field 1 of the table's record at the report
    int count = 0;
};

// SetUp builds a data directory and the application's global state, and TearDown takes both down
// again: the data directory setting, the edit class bindings, the dictionary table and the message
// routing are shared by the whole process. A test that changes them therefore has to leave through
// TearDown.
class SearchWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failure here skips the test body, but TearDown still runs and must cope with a
        // half-finished setup.
        ASSERT_TRUE(m_dir.IsValid());
        UnitGlobsInitialization();
        // Classes and bindings are global, so whatever an earlier test registered is cleared
        // before the tables are registered.
        EditClassRegistry().Clear();
        ClearEditClassBindings();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        InstallMessageRouting();
        m_ids = MakeSearchData(m_dir, plonix::testing::SourcePath(QStringLiteral("windows/ui/tests/search_window_test.cpp")));
        m_main.resize(1000, 760);
        m_main.show();
        // A plain child of m_main and not a window of its own, so TearDown's loop passes it over
        // and it goes together with m_main.
        m_maker = new QWidget(&m_main);
    }
    void TearDown() override
    {
        for (QMdiSubWindow *sub : m_main.subWindowList()) {
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget())) {
                if (auto *record = dynamic_cast<TAlgMut *>(window->Werker)) {
                    // A record window with changes still in it is marked unmodified first, so that
                    // it goes without unsaved data to deal with.
                    record->Model().SetModified(false);
                }
            }
            delete sub;
        }
        // Catches windows that hang directly under m_main without being an MDI child. Ordinary
        // children, such as the maker, are left alone.
        for (QWidget *child : m_main.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow()) {
                delete child;
            }
        }
        // Deletes that are still waiting are carried out while the dictionary and the message
        // routing exist; both are taken away in the next lines.
        FlushDeletes();
        ClearEditClassBindings();
        TheDictionaryTable.reset();
        RemoveMessageRouting();
        DataDirectory.clear();
    }

    TChoiceCallback Recorder()
    {
        return [this](QObject *sender, TDbfTb *table, int tag, const QString &key, const QString &field) {
            // The new value is built in full before it is assigned, so the count still reads the
            // previous report. The table may be null, which gives an empty tableCode. Its field is
            // read during the callback because the table can move or disappear once the window
            // closes.
            m_received = Received{sender, table, tag, key, field, table ? table->GetFieldText(1) : QString(),
                                  m_received.count + 1};
        };
    }

    // Opens a search with tag 7, the number that the tests expect back in the report. The result
    // is null when no window came. A second call only points m_window at the new window; one that
    // is still open stays until TearDown.
    TRcdZkr *Open(int tableId, std::vector<quint16> switches = {}, const QString &startText = QString(),
                  int indexNr = 1)
    {
        const std::array<QString, 1> noKey;
        m_window = OpenWorkerWindow<TRcdZkr>(&m_main, m_maker, tableId, 40, 7, startText, 2,
                                             std::span<const QString>(noKey), indexNr,
                                             std::span<const quint16>(switches), Recorder());
        return m_window ? dynamic_cast<TRcdZkr *>(m_window->Werker) : nullptr;
    }

    // Reads the first visible column. That is the code only while the first index is in use; under
    // index 2 the code stands in the second column.
    static QString RowCode(const TAlgZkr &search, int row) { return search.Row(row)->Texts.value(0); }

    plonix::testing::TempDataDirectory m_dir;
    SearchTables m_ids;
    // Messages go to this scripted interaction and are kept there for the tests to read. Members
    // are destroyed in reverse order, so m_main and everything left in it go before the
    // interaction and the data directory.
    TInteractionScope<TScriptedInteraction> m_ui;
    QMdiArea m_main;
    QWidget *m_maker = nullptr;
    QPointer<TAlgChldVen> m_window;
    Received m_received;
};

TEST_F(SearchWindowTest, TypingFollowsTheNearestKeyAndEnterReportsTheChoice)
{
    TRcdZkr *search = Open(m_ids.code);
    ASSERT_TRUE(search);
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Zoekcodes"));
    EXPECT_TRUE(m_window->IsMdiChild());
    EXPECT_EQ(search->RowCount(), 12);
    EXPECT_EQ(RowCode(*search, 1), Code(1)) << "the blank record is never shown first";

    MutItem *box = search->SearchBox();
    // The list starts on the first key at or after the text: a1 leads to Code(10), and a 5 behind
    // it to Code(15).
    SearchWindowType(box, QStringLiteral("a1"));
    EXPECT_EQ(box->text(), QStringLiteral("A1"));
    EXPECT_EQ(RowCode(*search, 1), Code(10));
    SearchWindowType(box, QStringLiteral("5"));
    EXPECT_EQ(RowCode(*search, 1), Code(15));
    SearchWindowPress(box, Qt::Key_Backspace);
    EXPECT_EQ(RowCode(*search, 1), Code(10)) << "a shorter text searches again";
    SearchWindowPress(box, Qt::Key_Down);
    EXPECT_TRUE(box->text().isEmpty()) << "scrolling clears the search box";

    // The box is empty by now, so Enter takes the current row and not the text. One step down from
    // Code(10) made that Code(11).
    SearchWindowPress(box, Qt::Key_Return);
    EXPECT_EQ(m_received.count, 1);
    EXPECT_EQ(m_received.sender, m_window.data());
    EXPECT_EQ(m_received.tag, 7);
    // Key and field come back at full field width, 6 and 20 characters, with the padding kept; a
    // requester that wants the bare text has to trim it.
    EXPECT_EQ(m_received.keyText, Padded(Code(11), 6));
    EXPECT_EQ(m_received.fieldText, Padded(QStringLiteral("Naam 20"), 20));
    EXPECT_EQ(m_received.tableCode, Code(11)) << "the table stands on the chosen record";
    FlushDeletes();
    EXPECT_FALSE(m_window) << "the window closes after the choice";
}

TEST_F(SearchWindowTest, EscAndTheCloseBoxReportNothing)
{
    // Each way of leaving gets a window of its own, and the count is checked once, after both.
    ASSERT_TRUE(Open(m_ids.code));
    SearchWindowPress(static_cast<TRcdZkr *>(m_window->Werker)->SearchBox(), Qt::Key_Escape);
    FlushDeletes();
    EXPECT_FALSE(m_window);
    ASSERT_TRUE(Open(m_ids.code));
    m_window->close();
    FlushDeletes();
    EXPECT_FALSE(m_window);
    EXPECT_EQ(m_received.count, 0);
}

TEST_F(SearchWindowTest, ADoubleClickChoosesTheRowAndAnEmptyRowBeeps)
{
    TRcdZkr *search = Open(m_ids.code);
    ASSERT_TRUE(search);
    // Only row 1 is filled after End, which gives the test an empty row to click on as well as a
    // filled one.
    SearchWindowPress(search->SearchBox(), Qt::Key_End);  // the last record alone in row 1
    TZkRgl *empty = search->Row(3);
    const QPoint middle(5, empty->height() / 2);
    // A double click arrives as press, release, double click, release. The whole series is sent,
    // so that a choice made on any of the four would show in the count.
    SearchWindowMouse(empty, QEvent::MouseButtonPress, middle, Qt::LeftButton);
    SearchWindowMouse(empty, QEvent::MouseButtonRelease, middle, Qt::NoButton);
    SearchWindowMouse(empty, QEvent::MouseButtonDblClick, middle, Qt::LeftButton);
    SearchWindowMouse(empty, QEvent::MouseButtonRelease, middle, Qt::NoButton);
    EXPECT_EQ(m_received.count, 0) << "no record in that row";
    // The refused choice must leave the window open; the second half goes on in the same one.
    ASSERT_TRUE(m_window);
    TZkRgl *first = search->Row(1);
    SearchWindowMouse(first, QEvent::MouseButtonPress, middle, Qt::LeftButton);
    SearchWindowMouse(first, QEvent::MouseButtonRelease, middle, Qt::NoButton);
    SearchWindowMouse(first, QEvent::MouseButtonDblClick, middle, Qt::LeftButton);
    SearchWindowMouse(first, QEvent::MouseButtonRelease, middle, Qt::NoButton);
    EXPECT_EQ(m_received.count, 1);
    EXPECT_EQ(m_received.keyText, Padded(Code(30), 6));
}

TEST_F(SearchWindowTest, RealKeysSwitchTheIndexAndTheArrowsNameTheirKeys)
{
    TRcdZkr *search = Open(m_ids.code);
    ASSERT_TRUE(search);
    // Unlike SearchWindowPress, QTest::keyClick offers the key to shortcuts before the widget gets
    // it. The window is made active and the box focused so that the arrows take the same route as
    // from a real keyboard.
    QApplication::setActiveWindow(&m_main);
    search->SearchBox()->setFocus();
    QTest::keyClick(search->SearchBox(), Qt::Key_Right);
    EXPECT_EQ(search->Rows()->IndexNr(), 2);
    QTest::keyClick(search->SearchBox(), Qt::Key_Left);
    EXPECT_EQ(search->Rows()->IndexNr(), 1);
    // The arrows say which keys do what they do.
    EXPECT_EQ(search->PrevIndexButton()->toolTip(), QStringLiteral("Vorige Index [Pijl links]"));
    EXPECT_EQ(search->NextIndexButton()->toolTip(), QStringLiteral("Volgende Index [Pijl rechts]"));
    EXPECT_TRUE(search->SearchBox()->toolTip().contains(QStringLiteral("[Pijl rechts]")))
        << search->SearchBox()->toolTip().toStdString();
}

TEST_F(SearchWindowTest, IndexButtonsFollowTheIndexAndOneIndexHidesThem)
{
    TRcdZkr *search = Open(m_ids.code);
    ASSERT_TRUE(search);
    EXPECT_FALSE(search->IndexPanel()->isHidden());
    EXPECT_FALSE(search->PrevIndexButton()->isEnabled());
    EXPECT_TRUE(search->NextIndexButton()->isEnabled());
    SearchWindowPress(search->SearchBox(), Qt::Key_Left);  // nothing before the first index
    EXPECT_EQ(search->Rows()->IndexNr(), 1);
    // One step down makes Code(2) the current record. After the switch it leads the list in the
    // order of index 2, so the user does not lose his place.
    SearchWindowPress(search->SearchBox(), Qt::Key_Down);
    SearchWindowPress(search->SearchBox(), Qt::Key_Right);
    EXPECT_EQ(search->Rows()->IndexNr(), 2);
    EXPECT_TRUE(search->PrevIndexButton()->isEnabled());
    EXPECT_EQ(search->Row(1)->Texts.value(1), Code(2)) << "the current record leads in the new order";
    ASSERT_TRUE(search->ExtraLine());
    EXPECT_EQ(search->ExtraLine()->Texts.value(0), QStringLiteral("G1"));
    // The button does the same as the right arrow. Index 3 is the last one, and so Next goes grey
    // there, as Previous does at index 1.
    search->NextIndexButton()->click();
    EXPECT_EQ(search->Rows()->IndexNr(), 3);
    EXPECT_FALSE(search->NextIndexButton()->isEnabled());

    // The order table has one index, and with nothing to switch to the whole panel is hidden. The
    // first search is still open and is removed by TearDown.
    TRcdZkr *orders = Open(m_ids.order);
    ASSERT_TRUE(orders);
    EXPECT_TRUE(orders->IndexPanel()->isHidden());
}

TEST_F(SearchWindowTest, TheRightsLetterDecidesWhichEditButtonsShow)
{
    struct Case {
        const char *right;
        bool edit, remove;
    };
    // W shows both buttons, R only the edit button, and a blank neither, while the window itself
    // opens in all three cases.
    const Case cases[] = {{"W", true, true}, {"R", true, false}, {" ", false, false}};
    for (const Case &c : cases) {
        // Emptied for each case, so that the letter of the previous round is not found as well.
        UserRightsList->Clear();
        UserRightsList->Add(QStringLiteral("ZKGEHEIM=") + QString::fromLatin1(c.right));
        // Both switches are on, so a button that is missing can only be due to the rights letter.
        TRcdZkr *search = Open(m_ids.secret, {1, 1});
        ASSERT_TRUE(search) << c.right;
        // isHidden looks at the button's own state; isVisible would also depend on whether its
        // parents are on the screen.
        EXPECT_EQ(!search->EditButton()->isHidden(), c.edit) << c.right;
        EXPECT_EQ(!search->DeleteButton()->isHidden(), c.remove) << c.right;
        EXPECT_FALSE(search->OkButton()->isHidden());
        m_window->close();
        FlushDeletes();
    }
}

TEST_F(SearchWindowTest, DictionaryTroubleClosesTheWindowWithTheMessage)
{
    // The definition and the table disagree on the number of indexes, so opening gives no worker
    // and no window. The user gets exactly one box that names the file.
    EXPECT_FALSE(Open(m_ids.wrong));
    EXPECT_FALSE(m_window);
    const auto boxes = m_ui->ShownOf(TShownItem::What::OkBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front().text, QStringLiteral(" Aantal Indexen Wijkt af van Definitie voor Bestand ZKFOUT  "));
    EXPECT_EQ(m_received.count, 0);
}

// An edit class that records what the search asked of it.
struct EditRequests {
    std::vector<TEditClassRequest> requests;
};

TEST_F(SearchWindowTest, InsertOpensTheEditWindowAndItsReturnRepositions)
{
    // Static because the lambda has no capture, and cleared because it keeps its contents after
    // the test. The binding itself is taken away by TearDown.
    static EditRequests seen;
    seen.requests.clear();
    BindEditClass(QStringLiteral("TZoekTestMut"), [](TAlgChldVen *owner, const TEditClassRequest &request) {
        seen.requests.push_back(request);
        auto *worker = new TAlgWrkr(owner);
        worker->Maker = request.maker;
        owner->Werker = worker;
        owner->ShowAsMdiChild(owner->OwnerWindow());
        return worker;
    });
    EditClassRegistry().SetClass(m_ids.code, QStringLiteral("TZoekTestMut"));

    TRcdZkr *search = Open(m_ids.code, {1, 1});
    ASSERT_TRUE(search);
    EXPECT_FALSE(search->EditButton()->isHidden());
    SearchWindowPress(search->SearchBox(), Qt::Key_Down);
    // The current row is the second one after the step down, so the request carries Code(2),
    // padded to the field width of 6. Delete is kind 2.
    SearchWindowPress(search->SearchBox(), Qt::Key_Delete);
    ASSERT_EQ(seen.requests.size(), 1u);
    EXPECT_EQ(seen.requests[0].kind, 2);
    EXPECT_EQ(seen.requests[0].keyValues.value(0), Padded(Code(2), 6));
    EXPECT_EQ(seen.requests[0].maker, m_window.data());
    EXPECT_TRUE(search->Helper);

    // The edit window saved a new record through its own handle.
    AddRecords(QStringLiteral("ZKCODE"), {{QStringLiteral("A155"), QStringLiteral("Nieuw")}});
    // The return is played by hand with only the key filled in. The record was added after the
    // search had opened, so the list has to read the table again to start on it.
    seen.requests[0].onChosen(nullptr, nullptr, QStringList{QStringLiteral("A155")});
    EXPECT_EQ(RowCode(*search, 1), QStringLiteral("A155"));
    // Going back to the search closes the edit window.
    QPointer<TAlgChldVen> editWindow = search->Helper;
    search->FormActivate();
    FlushDeletes();
    EXPECT_FALSE(editWindow);

    // Insert on an empty row asks for a new record.
    SearchWindowPress(search->SearchBox(), Qt::Key_End);
    SearchWindowPress(search->SearchBox(), Qt::Key_Down);
    SearchWindowPress(search->SearchBox(), Qt::Key_Insert);
    ASSERT_EQ(seen.requests.size(), 2u);
    // With no record in the current row there is nothing to edit, so the request is kind 1 and has
    // empty key texts.
    EXPECT_EQ(seen.requests[1].kind, 1);
    EXPECT_TRUE(seen.requests[1].keyValues.join(QString()).isEmpty());
}

TEST_F(SearchWindowTest, DraggingBelowTheRowsStartsTheAutoScrollTimer)
{
    TRcdZkr *search = Open(m_ids.code);
    ASSERT_TRUE(search);
    TZkRgl *first = search->Row(1);
    SearchWindowMouse(first, QEvent::MouseButtonPress, QPoint(5, 3), Qt::LeftButton);
    // Moves keep going to row 1, as they do while a button is held down, so the row under the
    // mouse must be worked out from the distance: three row heights below row 1 is row 4.
    SearchWindowMouse(first, QEvent::MouseMove, QPoint(5, 3 + search->SearchRowHeight() * 3), Qt::LeftButton);
    EXPECT_EQ(search->Rows()->CurrentRow(), 4) << "the current row follows the mouse";
    // Twenty row heights lie far below the last row. From there the timer takes over, since a
    // mouse that is held still sends no further moves.
    SearchWindowMouse(first, QEvent::MouseMove, QPoint(5, search->SearchRowHeight() * 20), Qt::LeftButton);
    ASSERT_TRUE(search->ScrollTimer());
    EXPECT_EQ(search->ScrollTimer()->objectName(), QStringLiteral("FScrlTimer"));
    EXPECT_TRUE(search->ScrollTimer()->isActive());
    EXPECT_EQ(search->ScrollDirection(), 2);
    // Runs the event loop until the first row has changed, for three seconds at most, which gives
    // the timer a chance to fire.
    EXPECT_TRUE(worker_test::WaitFor([&] { return RowCode(*search, 1) != Code(1); }, 3000));
    // Letting go of the button has to stop the timer, or the list would run on without the user.
    SearchWindowMouse(first, QEvent::MouseButtonRelease, QPoint(5, 3), Qt::NoButton);
    EXPECT_FALSE(search->ScrollTimer()->isActive());
}

TEST_F(SearchWindowTest, TheSearchKeyOfARecordWindowOpensTheSearchAndTakesTheChoice)
{
    // The record window's own callback does nothing, as this test looks only at what the search
    // gives back to the window.
    QPointer<TAlgChldVen> recordWindow = OpenWorkerWindow<TStdRecordMut>(
        &m_main, &m_main, -1, -1, m_ids.code, 0, QStringLiteral("Zoekcodes"), QStringList(), quint16(3),
        [](QWidget *, TDbfTb *, const QStringList &) {});
    ASSERT_TRUE(recordWindow);
    auto *record = static_cast<TAlgMut *>(recordWindow->Werker);
    record->SearchKey();
    // The search hangs on the record window as its Helper, and the record window is its maker; the
    // choice returns along that link.
    ASSERT_TRUE(record->Helper);
    auto *search = dynamic_cast<TRcdZkr *>(record->Helper->Werker);
    ASSERT_TRUE(search);
    EXPECT_EQ(search->Maker, recordWindow.data());
    SearchWindowType(search->SearchBox(), QStringLiteral("A05"));
    SearchWindowPress(search->SearchBox(), Qt::Key_Return);
    // The choice is handed over while Enter is being handled, so the field is already filled
    // without waiting for the window to be deleted. It is trimmed because the value has the width
    // of the field.
    EXPECT_EQ(record->GetFieldText(1).trimmed(), Code(5));
}

TEST_F(SearchWindowTest, ALeftSearchGivesTheRecordWindowBackItsButtonsAndFocus)
{
    // Another window opened first (as the control panel is): the window
    // the search came from, not the other one, is active again after Esc or
    // the close box, with its button bar and its field.
    auto open = [this] {
        return QPointer<TAlgChldVen>(OpenWorkerWindow<TStdRecordMut>(
            &m_main, &m_main, -1, -1, m_ids.code, 0, QStringLiteral("Zoekcodes"), QStringList(), quint16(3),
            [](QWidget *, TDbfTb *, const QStringList &) {}));
    };
    QPointer<TAlgChldVen> otherWindow = open();
    QPointer<TAlgChldVen> recordWindow = open();
    ASSERT_TRUE(otherWindow && recordWindow);
    auto *record = static_cast<TAlgMut *>(recordWindow->Werker);
    // The three ways run one after another on the same pair of windows, so each has to leave the
    // record window in a state from which a search can be opened again.
    for (const char *how : {"Esc", "close box", "choice"}) {
        SCOPED_TRACE(how);
        // Activation has to be settled before the search opens, since the record window must be
        // the one to come back to and not the other one.
        m_main.setActiveSubWindow(recordWindow->SubWindow());
        QApplication::processEvents();
        record->SearchKey();
        ASSERT_TRUE(record->Helper);
        auto *search = dynamic_cast<TRcdZkr *>(record->Helper->Werker);
        ASSERT_TRUE(search);
        QApplication::processEvents();
        // While the search is active its record window shows no button bar. This makes the check
        // after closing meaningful.
        EXPECT_TRUE(record->ButtonBar()->isHidden());
        if (QByteArray(how) == "Esc") {
            SearchWindowPress(search->SearchBox(), Qt::Key_Escape);
        } else if (QByteArray(how) == "close box") {
            record->Helper->SubWindow()->close();
        } else {
            SearchWindowType(search->SearchBox(), QStringLiteral("A05"));
            SearchWindowPress(search->SearchBox(), Qt::Key_Return);
        }
        // The search window is destroyed first and the remaining events are handled after that;
        // only then is it settled which window is active.
        FlushDeletes();
        QApplication::processEvents();
        EXPECT_FALSE(record->Helper);
        EXPECT_EQ(m_main.activeSubWindow(), recordWindow->SubWindow());
        EXPECT_FALSE(record->ButtonBar()->isHidden());
        // Just one of the two record windows may show its bar, and the other one was not
        // activated.
        EXPECT_TRUE(static_cast<TAlgMut *>(otherWindow->Werker)->ButtonBar()->isHidden());
    }
}

TEST_F(SearchWindowTest, TheLowerPartFollowsTheUpperRow)
{
    // Put together by hand because OpenWorkerWindow makes a single worker. The window holds two
    // here, the lower part as MeeWerker and the upper as Werker, and both are in place before they
    // are linked.
    auto *window = new TAlgChldVen(&m_main);
    m_window = window;
    const std::array<QString, 1> noKey;
    const std::vector<quint16> none;
    // The lower part starts without a value to follow and without a callback. It gets its value
    // from the upper part's current row once the two are linked.
    auto *lower = new TRcdFZkr(window, m_maker, m_ids.line, 40, 1, QString(), 0, noKey, 1, none, TChoiceCallback(),
                               TSearchRows::NoPartnerValue(), 1);
    window->MeeWerker = lower;
    auto *upper = new TRcdZkr(window, m_maker, m_ids.order, 40, 2, QString(), 0, noKey, 1, none, Recorder());
    window->Werker = upper;
    ASSERT_TRUE(upper->StackWithPartner(TKeyFields{1, 1}));
    EXPECT_TRUE(upper->HasLowerPartner());
    EXPECT_TRUE(lower->IsLowerPartner());
    EXPECT_TRUE(upper->HasFocus());
    EXPECT_FALSE(lower->HasFocus());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Orders"));
    // The lower list is filled at once for the first order, which has four lines. The second order
    // has two and the third none, as the steps below show.
    EXPECT_EQ(lower->Rows()->FilledRows(), 4);
    EXPECT_EQ(lower->Row(1)->Texts.value(0), QStringLiteral("  1"));

    SearchWindowPress(upper->SearchBox(), Qt::Key_Down);
    EXPECT_EQ(lower->Rows()->FilledRows(), 2);
    SearchWindowPress(upper->SearchBox(), Qt::Key_Down);
    EXPECT_EQ(lower->Rows()->FilledRows(), 0) << "an order without lines";
    // Back from the third order to the second, which has lines to choose from. Ctrl+Down then
    // leaves the upper row alone and moves the focus to the lower part.
    SearchWindowPress(upper->SearchBox(), Qt::Key_Up);
    SearchWindowPress(upper->SearchBox(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_TRUE(lower->HasFocus());
    EXPECT_FALSE(upper->HasFocus());
    SearchWindowPress(lower->SearchBox(), Qt::Key_Down);
    EXPECT_EQ(lower->Rows()->CurrentRow(), 2);
    // The lower part has no callback: its choice is the upper part's.
    SearchWindowPress(lower->SearchBox(), Qt::Key_Return);
    EXPECT_EQ(m_received.count, 1);
    // Although Enter is pressed on a line, the key is that of the second order and the tag is the
    // upper part's 2, not the lower part's 1.
    EXPECT_EQ(m_received.keyText, QStringLiteral("100002"));
    EXPECT_EQ(m_received.tag, 2);
}

TEST(SearchRowControlsTest, RowsPaintTheOwnersColumnsClippedAndAligned)
{
    // The row gets pointers to its owner's lists. For the columns it is a pointer to a pointer, so
    // the owner can change to another list without telling the row. Columns count from 1, which is
    // why widths, pixels and types each begin with an entry that is not used.
    std::vector<int> columns{1, 2};
    const std::vector<int> *current = &columns;
    std::vector<int> widths{0, 4, 4};
    std::vector<int> pixels{0, 30, 30};
    QString types = QStringLiteral(" AN");
    TZkRgl row(nullptr);
    row.resize(80, 16);
    row.ColumnListRef = &current;
    row.FieldWidthsRef = &widths;
    row.PixelWidthsRef = &pixels;
    row.FieldTypesRef = &types;
    row.TextIndent = 2;
    row.SetColours(Qt::white, Qt::black);
    row.Texts = QStringList{QStringLiteral("WWWWWWWWWW"), QStringLiteral("1")};
    const QImage image = row.grab().toImage();
    // Gives the last dark x in the range, or -1 when there is none. The two top and bottom pixel
    // lines are skipped, so only what is painted inside the row counts.
    auto darkIn = [&image](int from, int to) {
        int last = -1;
        for (int x = from; x <= to; ++x) {
            for (int y = 2; y < image.height() - 2; ++y) {
                if (qGray(image.pixel(x, y)) < 128) {
                    last = x;
                }
            }
        }
        return last;
    };
    // The separator after column 1 lies at x = 32; the long text stops there.
    EXPECT_EQ(darkIn(3, 31), 31) << "text fills its cell up to the edge";
    EXPECT_LT(darkIn(33, 61), 62);
    // The second cell begins at 33. A single digit set to the left would end well before 50, so a
    // dark pixel beyond that shows right alignment.
    EXPECT_GT(darkIn(33, 61), 50) << "a number stands at the right of its cell";
    EXPECT_EQ(darkIn(63, 79), -1) << "nothing after the last column";

    // Another column list in the owner shows at the next paint.
    std::vector<int> none;
    // Only the owner's pointer changes; the row itself is not touched. The next grab paints it
    // anew and has to follow the pointer again.
    current = &none;
    EXPECT_EQ(darkIn(0, 0), -1);
    const QImage empty = row.grab().toImage();
    bool anyDark = false;
    // One pixel line at half the height of 16 is enough, because text in any column would cross
    // it.
    for (int x = 0; x < empty.width(); ++x) {
        anyDark = anyDark || qGray(empty.pixel(x, 8)) < 128;
    }
    EXPECT_FALSE(anyDark) << "an empty column list paints the background only";
}

}  // namespace
