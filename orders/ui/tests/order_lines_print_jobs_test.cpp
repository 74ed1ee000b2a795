// The order lines window and the jobs it starts: after the cart stickers
// the product labels (through the installed job) and then the lines again
// as the jobs left them; a window that goes first is not called back, and
// what was typed meanwhile is kept.

#include "orders/ui/tests/window_test_support.h"
#include "core/tables/key_fields.h"
#include "orders/order_lines_actions.h"
#include "orders/order_neighbours.h"
#include "orders/trips.h"
#include "orders/ui/order_lines_actions_binding.h"
#include "orders/ui/sticker_print_run.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

namespace lf = order_line_fields;

namespace {

// Runs each test with its own job hooks. The hooks are shared by the whole process, so SetUp keeps
// and empties them and TearDown puts them back; a test installs just the ones it needs. A run is
// ended by deleting the window in m_stickers.
class OrderLinesPrintJobsTest : public order_window_test::OrderLinesWindowFixture {
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp only leaves that function. The macro makes this one
        // stop as well, before it builds on a fixture that is not ready.
        ASSERT_NO_FATAL_FAILURE(OrderLinesWindowFixture::SetUp());
        m_keptJobs = order_lines::DeliveryNoteJobHook();
        order_lines::DeliveryNoteJobHook() = {};
        m_keptServices = OrderNeighbourServices();
        OrderNeighbourServices().startOrderProductLabels = {};
        OrderNeighbourServices().forgetOrderLinesWindow = {};
        InstallOrderLinesStore();
        InstallOrderStickerJob();
    }
    void TearDown() override
    {
        // Only a run that a test left open is deleted here: the QPointer is null once the test has
        // deleted the window itself.
        if (m_stickers) {
            delete m_stickers.data();
        }
        OrderLinesWindowFixture::TearDown();
        // Put back after the base has cleaned up, so anything that still runs during the cleanup
        // meets the test's hooks and not the kept ones.
        order_lines::DeliveryNoteJobHook() = m_keptJobs;
        OrderNeighbourServices() = m_keptServices;
    }
    // Opens the window, completes the lines and clicks "RAK-stickers": the
    // run's window, none when no run started.
    TOrdrTbl *StartStickers(QPointer<TAlgChldVen> &window)
    {
        TOrdrTbl *lines = Open(window);
        if (lines == nullptr) {
            return nullptr;
        }
        CompleteLines(*lines);
        Button(window)->click();
        Settle();
        // The run's window goes into m_stickers and the grid is the return value, so a caller
        // checks both: the grid is null when Open failed, m_stickers when no run window of this
        // type is busy.
        m_stickers = qobject_cast<TAlgChldVen *>(lines->BusyWindow());
        return lines;
    }
    static QPushButton *Button(const QPointer<TAlgChldVen> &window)
    {
        return window->findChild<QPushButton *>(u"RAK-stickers"_s);
    }
    // Changes the stored line behind the window's back, so a test can tell a refreshed grid from
    // an old one. A failed ASSERT here leaves only this helper; the test itself goes on.
    static void SetStoredDescription(int line, const QString &text)
    {
        auto table = plonix::testing::OpenDataTable(u"ORDREG"_s);
        table->SetIndexNr(1);
        const QString key[2] = {u"001     7"_s, Number(line, 3)};
        ASSERT_TRUE(table->FindKeyFields(key, TKeyFields{2, 1, 3}));
        table->SetFieldAndPost(lf::kDescription, text);
    }
    // The caller's value goes into field 133, between fixed values in 132 and 134. It is set
    // before the window opens.
    static void SetLabelPreference(const char *wanted)
    {
        auto settings = plonix::testing::OpenDataTable(u"INSTEL"_s);
        settings->First();
        settings->EditWithRetry(2000);
        settings->SetFieldText(132, u"F"_s);
        settings->SetFieldText(133, QString::fromUtf8(wanted));
        settings->SetFieldText(134, u"N"_s);
        settings->Post();
    }
    // Reads the grid and not the table, so it shows whether the window has read its lines again.
    QString Description(TOrdrTbl &lines, int row) const
    {
        return lines.GetCell(lines.ColumnOf(lf::kDescription), row).trimmed();
    }

    order_lines::TLinesJobHook m_keptJobs;
    TOrderNeighbourServices m_keptServices;
    QPointer<TAlgChldVen> m_stickers;
};

TEST_F(OrderLinesPrintJobsTest, AfterTheStickersTheLabelsRunAndThenTheLinesAreReadAgain)
{
    // Keeps the callback along with the arguments, so the test decides when the label job is
    // finished.
    struct TLabelCall {
        QString order;
        QString caption;
        std::function<void()> done;
    };
    std::vector<TLabelCall> calls;
    // A bare QObject is enough as the label job's window: the test only compares its address with
    // what the lines window reports as busy.
    QObject labelWindow;
    OrderNeighbourServices().startOrderProductLabels
        = [&](QWidget *linesWindow, const QString &order, const QString &caption, std::function<void()> done) {
              EXPECT_NE(linesWindow, nullptr);
              calls.push_back({order, caption, std::move(done)});
              return &labelWindow;
          };
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = StartStickers(window);
    ASSERT_NE(lines, nullptr);
    ASSERT_FALSE(m_stickers.isNull()) << m_interaction->Get().MessageTexts().join(u" | "_s).toStdString();
    ASSERT_NE(dynamic_cast<TRaapAflvKarStickDruk *>(m_stickers->Werker), nullptr);
    EXPECT_FALSE(lines->Modified) << "the lines were stored before the run";
    EXPECT_FALSE(Button(window)->isEnabled()) << "no second run while one goes";

    // From here the table says "Roos twee" and the grid still "Roos 2". The grid must keep the old
    // text while the labels run and take the new one only after done().
    SetStoredDescription(2, u"Roos twee"_s);
    // Deleting its window is how the sticker run ends here. Settle then lets the lines window
    // react and start the label job.
    delete m_stickers.data();
    Settle();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].order, u"7"_s);
    EXPECT_EQ(calls[0].caption, window->windowTitle());
    EXPECT_EQ(lines->BusyWindow(), &labelWindow);
    EXPECT_EQ(Description(*lines, 2), u"Roos 2"_s) << "the labels still run";
    EXPECT_FALSE(Button(window)->isEnabled());

    // Moves off the first line, so the check below shows that reading the lines again keeps the
    // current row.
    lines->CurrentRow = 3;
    calls[0].done();
    Settle();
    EXPECT_EQ(Description(*lines, 2), u"Roos twee"_s);
    EXPECT_EQ(lines->CurrentRow, 3);
    EXPECT_FALSE(lines->Modified);
    EXPECT_TRUE(Button(window)->isEnabled());
}

// Without the label job: only the refresh, and a word when labels were
// wanted. Lines typed meanwhile are not read over.
TEST_F(OrderLinesPrintJobsTest, WithoutTheLabelJobTheLinesAreReadAgainAndTypedLinesStay)
{
    for (const char *wanted : {"N", "J"}) {
        SCOPED_TRACE(wanted);
        SetLabelPreference(wanted);
        // Messages of the earlier round would otherwise count in this one.
        m_interaction->Get().Clear();
        QPointer<TAlgChldVen> window;
        TOrdrTbl *lines = StartStickers(window);
        ASSERT_NE(lines, nullptr);
        ASSERT_FALSE(m_stickers.isNull());
        SetStoredDescription(1, u"Roos een"_s);
        delete m_stickers.data();
        Settle();
        EXPECT_EQ(Description(*lines, 1), u"Roos een"_s);
        EXPECT_TRUE(Button(window)->isEnabled());
        const bool told = m_interaction->Get().MessageTexts().contains(
            u"Het afdrukken van order-productetiketten is in deze versie nog niet beschikbaar."_s);
        // Checks both ways: the message must appear for "J" and must stay away for "N".
        EXPECT_EQ(told, QLatin1String(wanted) == QLatin1String("J"));

        // Typed while the next run goes: kept, still to be stored.
        Button(window)->click();
        Settle();
        m_stickers = qobject_cast<TAlgChldVen *>(lines->BusyWindow());
        ASSERT_FALSE(m_stickers.isNull());
        lines->SetCell(lines->ColumnOf(lf::kDescription), 3, u"Roos getypt"_s);
        lines->Modified = true;
        SetStoredDescription(1, u"Roos 1"_s);
        delete m_stickers.data();
        Settle();
        EXPECT_EQ(Description(*lines, 3), u"Roos getypt"_s);
        EXPECT_EQ(Description(*lines, 1), u"Roos een"_s);
        EXPECT_TRUE(lines->Modified);
        EXPECT_TRUE(Button(window)->isEnabled());
        lines->Modified = false;
        window->close();
        Settle();
    }
}

// The loads of the order's trip after the refresh: the stored load holds
// this order's lines, which are taken off once, not twice.
TEST_F(OrderLinesPrintJobsTest, TheRefreshKeepsTheTripLoadOfTheOtherOrders)
{
    Add(u"RIT"_s, {{trip_fields::kDate, u"20261215"_s}, {trip_fields::kNumber, u"  5"_s},
                   {trip_fields::kLimitCheck, u"N"_s}, {trip_fields::kLoad, u"     10.00"_s}});
    m_header[order_fields::kTrip] = u"  5"_s;
    {
        auto table = plonix::testing::OpenDataTable(u"ORDREG"_s);
        // Puts all stored lines on trip 5, to match the header, before the window opens and works
        // out the loads.
        for (table->First(); !table->Eof(); table->Next()) {
            table->SetFieldAndPost(lf::kTrip, u"  5"_s);
        }
    }
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = StartStickers(window);
    ASSERT_NE(lines, nullptr);
    ASSERT_FALSE(m_stickers.isNull()) << m_interaction->Get().MessageTexts().join(u" | "_s).toStdString();
    // The model holds the load without this order, the table the load with it. Were 4 of a stored
    // 10 from this order, the model would say 6; taking the lines off again at the refresh would
    // leave 2.
    const double others = lines->Model().Trips().load.at(u"  5"_s);
    const double stored = TripLoad(nullptr, u"20261215"_s, u"  5"_s);
    ASSERT_GT(stored, others) << "the order's lines are on the trip";
    delete m_stickers.data();
    Settle();
    EXPECT_DOUBLE_EQ(lines->Model().Trips().load.at(u"  5"_s), others);
    // Marks the lines as changed so that the save runs. The stored load must come out as before,
    // which shows that this order's share is added back exactly once.
    lines->Modified = true;
    ASSERT_TRUE(lines->SaveAll());
    EXPECT_DOUBLE_EQ(TripLoad(nullptr, u"20261215"_s, u"  5"_s), stored);
}

// The window goes before its jobs: they no longer call it back.
TEST_F(OrderLinesPrintJobsTest, AWindowThatWentFirstIsNotCalledBack)
{
    int labelStarts = 0;
    std::vector<QObject *> forgotten;
    QObject labelWindow;
    std::function<void()> labelsDone;
    OrderNeighbourServices().startOrderProductLabels
        = [&](QWidget *, const QString &, const QString &, std::function<void()> done) {
              ++labelStarts;
              labelsDone = std::move(done);
              return &labelWindow;
          };
    OrderNeighbourServices().forgetOrderLinesWindow = [&](QObject *jobWindow) { forgotten.push_back(jobWindow); };

    // The sticker run forgets the window.
    QPointer<TAlgChldVen> window;
    // First half: the lines window closes while the stickers still run. When the run ends after
    // that, no label job may start, and so there is none to be told either.
    TOrdrTbl *lines = StartStickers(window);
    ASSERT_NE(lines, nullptr);
    ASSERT_FALSE(m_stickers.isNull());
    lines->Modified = false;
    window->close();
    Settle();
    ASSERT_TRUE(window.isNull());
    delete m_stickers.data();
    Settle();
    EXPECT_EQ(labelStarts, 0);
    EXPECT_TRUE(forgotten.empty());

    // The label job's window is told.
    lines = StartStickers(window);
    ASSERT_NE(lines, nullptr);
    ASSERT_FALSE(m_stickers.isNull());
    delete m_stickers.data();
    Settle();
    ASSERT_EQ(labelStarts, 1);
    lines->Modified = false;
    window->close();
    Settle();
    ASSERT_TRUE(window.isNull());
    // One call is expected, with the very object that the start function returned.
    EXPECT_EQ(forgotten, std::vector<QObject *>{&labelWindow});
    labelsDone(); // a late call reaches nothing
    Settle();
}

} // namespace

namespace {

// Package switch 54: "&Afdrukken" opens the search over the printer
// selections; the chosen selection's printer code goes to the delivery-note
// print as its number, and Esc in the search prints nothing.
TEST_F(OrderLinesPrintJobsTest, WithSwitch54TheDeliveryNotesPrintThroughTheChosenPrinterSelection)
{
    {
        auto settings = plonix::testing::OpenDataTable(u"PAKKET"_s);
        settings->First();
        settings->EditWithRetry(2000);
        settings->SetFieldText(54, u"J"_s);
        settings->Post();
    }
    Add(u"DRKSEL"_s, {{1, u"AFL"_s}, {2, u"   7"_s}, {3, u"Afleverbonnen"_s}});
    std::vector<order_lines::TLinesJob> jobs;
    // Records the job in place of printing and returns true, as a job that was started.
    order_lines::DeliveryNoteJobHook() = [&](QObject *, const order_lines::TLinesJob &job) {
        jobs.push_back(job);
        return true;
    };
    // The round with Esc comes first because jobs is shared by both rounds: it must still be empty
    // when the second begins, or the count of one below would not hold.
    for (bool choose : {false, true}) {
        SCOPED_TRACE(choose ? "chosen" : "Esc");
        QPointer<TAlgChldVen> window;
        TOrdrTbl *lines = Open(window);
        ASSERT_NE(lines, nullptr);
        CompleteLines(*lines);
        window->findChild<QPushButton *>(u"Afdrukken"_s)->click();
        Settle();
        EXPECT_TRUE(jobs.empty()) << "nothing printed before a selection is chosen";
        ASSERT_TRUE(lines->Helper) << "the printer selection is open";
        // A pointer of its own to the search window, which does not change when the grid's Helper
        // does.
        const QPointer<TAlgChldVen> search = lines->Helper;
        if (!choose) {
            search->close();
            Settle();
            EXPECT_TRUE(jobs.empty());
            lines->Modified = false;
            window->close();
            Settle();
            continue;
        }
        // Hands over the choice directly instead of through keys in the search window. The table
        // must stand on the chosen record first, since ReceiveChoice is given the table along with
        // the values.
        auto selections = plonix::testing::OpenDataTable(u"DRKSEL"_s);
        selections->SetIndexNr(1);
        const QString key[1] = {u"AFL "_s};
        ASSERT_TRUE(selections->FindKeyValues(key));
        lines->ReceiveChoice(search.data(), selections.get(), 999, u"AFL"_s, u"   7"_s);
        Settle();
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs.front().kind, order_lines::TLinesJobKind::Print);
        EXPECT_EQ(jobs.front().selection.trimmed(), u"7"_s);
        // After Settle the window may be deleted already or still be closing; both are right. The
        // null test comes first so that a deleted window is not asked anything.
        EXPECT_TRUE(!window || window->IsClosing()) << "a printed order closes its lines window";
    }
}

} // namespace
