/*
 * Opens busy windows over an MDI area, feeds them synthetic keys, clicks and closes, and checks
 * what the job gets back: the cancel flag, the answer of a log line, or the step it stopped at. A
 * window closes in two stages, with its deletion left to the event queue, so the tests flush that
 * queue before they expect their QPointer to be null. Later tests run one counted job through the
 * progress service, which reaches the window only through the interaction in force. The last test
 * drives the choice panel by itself.
 */
#include "windows/ui/busy_workers.h"

#include "core/background_interaction.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/invisible_busy_task.h"
#include "core/scripted_interaction.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Key and mouse input as the window system delivers it.
void KeyClick(QWidget *widget, int key)
{
    // The events live on the stack because sendEvent delivers at once and takes no ownership. The
    // release goes to the same widget, so a handler of the press may schedule the widget's
    // deletion but must not delete it directly.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void MouseClick(QWidget *widget)
{
    const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
    const QPointF global = widget->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The release names the left button as the one that changed but passes NoButton as the state,
    // since no button is down any more afterwards.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void BusyWorkersFlushDeletes()
{
    // processEvents can leave deferred deletions in the queue, so they are sent explicitly.
    // Closing or deleting one object may post work for another, hence several rounds instead of
    // one.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Gives each test its own main area and closes what the test left open, also when an ASSERT ended
// it halfway.
class BusyWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UnitGlobsInitialization();
        m_main.resize(900, 700);
        m_main.show();
    }
    void TearDown() override
    {
        // The list is a copy, so closing windows does not disturb the loop. The flush must follow
        // here, while m_main still exists.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<TAlgChldVen *>(widget))
                widget->close();
        BusyWorkersFlushDeletes();
    }

    // The window writes its cancellation through cancelFlag, so the caller's bool must outlive the
    // window. A null flag makes a job that the user cannot cancel.
    QPointer<TAlgChldVen> Open(const QString &message, bool *cancelFlag)
    {
        return OpenBusyWindow(&m_main, nullptr, -1, message, 0, cancelFlag);
    }

    QMdiArea m_main;
};

// How the user stops a job: the Esc key, the Esc button or the window's
// close button.
enum class StopBy { EscKey, EscButton, CloseButton };

class BusyJobStopTest : public BusyWindowTest, public ::testing::WithParamInterface<StopBy> {};

// The stop comes during step 5, and that step's StepBusyWindow must still deliver it: the flag is
// then set before the loop condition is tested again, so done stays 5. The high limit only ends
// the loop when no cancellation arrives.
TEST_P(BusyJobStopTest, ALongJobStopsWhenTheUserStopsIt)
{
    bool cancelled = false;
    QPointer<TAlgChldVen> window = Open(QStringLiteral("Orders bijwerken"), &cancelled);
    ASSERT_TRUE(window);
    TBzgBzg *worker = BusyWorkerOf(window);
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(worker->EscButton()->isVisible());
    EXPECT_EQ(worker->WorkCaption(), QStringLiteral("Bezig met Orders bijwerken"));
    EXPECT_FALSE(window->IsMdiChild());

    int done = 0;
    for (int step = 1; step <= 100000 && !cancelled; ++step) {
        if (step == 5) {
            switch (GetParam()) {
            case StopBy::EscKey:
                // Posted, not sent: the key waits in the queue until StepBusyWindow handles
                // events, as real input during a job would. postEvent takes ownership, so the
                // event must come from the heap.
                QCoreApplication::postEvent(worker->KeyControl(),
                                            new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                break;
            case StopBy::EscButton:
                MouseClick(worker->EscButton());
                break;
            case StopBy::CloseButton:
                window->close();
                break;
            }
        }
        StepBusyWindow(window, 1);
        done = step;
    }
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(done, 5);
    BusyWorkersFlushDeletes();
    // The QPointer turns null only when the window object is really destroyed, so this checks more
    // than a hidden window.
    EXPECT_FALSE(window);
    StepBusyWindow(window, 1);  // a window that is gone is passed over
    EXPECT_EQ(BusyWindowLog(window, {QStringLiteral("x")}, 1), kLogNotShown);
}

// The generator gives each case a readable name. GoogleTest wants these names unique, not empty
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Ways, BusyJobStopTest,
                         ::testing::Values(StopBy::EscKey, StopBy::EscButton, StopBy::CloseButton),
                         [](const auto &param) {
                             switch (param.param) {
                             case StopBy::EscKey: return std::string("EscKey");
                             case StopBy::EscButton: return std::string("EscButton");
                             case StopBy::CloseButton: return std::string("CloseButton");
                             }
                             // Reached only for a value outside the three cases; it gives the
                             // lambda a return on every path.
                             return std::string();
                         });

// Without a flag there is nothing to report a cancellation to, so the Esc button stays hidden and
// the key neither closes the window nor marks it as closing.
TEST_F(BusyWindowTest, AJobWithoutCancelFlagShowsNoEscAndIgnoresTheEscKey)
{
    QPointer<TAlgChldVen> window = Open(QString(), nullptr);
    TBzgBzg *worker = BusyWorkerOf(window);
    ASSERT_NE(worker, nullptr);
    EXPECT_FALSE(worker->EscButton()->isVisible());
    EXPECT_EQ(worker->WorkCaption(), QStringLiteral(". . ."));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Even Geduld a.u.b. . ."));
    KeyClick(worker->KeyControl(), Qt::Key_Escape);
    BusyWorkersFlushDeletes();
    EXPECT_TRUE(window);
    EXPECT_FALSE(worker->Closing());
}

TEST_F(BusyWindowTest, LogLinesNeedTheLogAndSeriousOnesWaitForOk)
{
    QPointer<TAlgChldVen> window = Open(QStringLiteral("Controle"), nullptr);
    TBzgBzg *worker = BusyWorkerOf(window);
    ASSERT_NE(worker, nullptr);
    // Lines offered before ShowLog are refused and dropped, not kept for later: the log is still
    // empty afterwards.
    EXPECT_EQ(worker->AddLogLines({QStringLiteral("te vroeg")}, 1), kLogNotShown);
    EXPECT_TRUE(worker->Log().Lines().isEmpty());

    worker->ShowLog(60, 10);
    ASSERT_TRUE(worker->LogShown());
    EXPECT_EQ(worker->AddLogLines({QStringLiteral("een"), QStringLiteral("twee")}, 1), kLogAdded);
    ASSERT_EQ(worker->Log().Lines().size(), 2);
    // A stored line has something in front of the text, set off by four spaces, so only its end is
    // compared. The status shows the bare text of the last line added.
    EXPECT_TRUE(worker->Log().Lines().at(1).endsWith(QStringLiteral("    twee")));
    EXPECT_EQ(worker->StatusText(), QStringLiteral("twee"));

    // Kind 2: the job waits until Ok (Enter while Ok shows).
    bool okWasShown = false;
    // The timer has to be started before AddLogLines, which does not return until Ok; it fires
    // from the event handling inside that wait. The captured local stays valid for the same
    // reason.
    QTimer::singleShot(30, worker, [&] {
        okWasShown = worker->OkButton()->isVisible();
        KeyClick(worker->KeyControl(), Qt::Key_Return);
    });
    EXPECT_EQ(worker->AddLogLines({QStringLiteral("let op")}, 2), kLogAdded);
    EXPECT_TRUE(okWasShown);
    EXPECT_FALSE(worker->OkButton()->isVisible());

    // Kind 3: closing the window ends the wait with 3.
    QTimer::singleShot(30, worker, [&] { window->close(); });
    EXPECT_EQ(BusyWindowLog(window, {QStringLiteral("fout")}, 3), kLogWindowClosing);
    BusyWorkersFlushDeletes();
    EXPECT_FALSE(window);
}

// A stop during an uninterruptible step is remembered, not carried out: Closing turns true while
// the window stays and the flag remains false. Close gets through once the state is done.
TEST_F(BusyWindowTest, AnUninterruptibleStepKeepsTheWindowButEndsAWaitingLine)
{
    bool cancelled = false;
    QPointer<TAlgChldVen> window = Open(QStringLiteral("Herstructureren"), &cancelled);
    TBzgBzg *worker = BusyWorkerOf(window);
    ASSERT_NE(worker, nullptr);
    worker->ShowLog(60, 10);
    worker->SetJobState(kJobStateUninterruptible);
    MouseClick(worker->EscButton());
    BusyWorkersFlushDeletes();
    ASSERT_TRUE(window);
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(worker->Closing());
    // A line of kind 3 would normally wait for the user. With the closing already pending it
    // returns at once, which is why no timer is needed here to end the wait.
    EXPECT_EQ(worker->AddLogLines({QStringLiteral("fout")}, 3), kLogWindowClosing);

    worker->SetJobState(kJobStateDone);
    worker->Close();
    BusyWorkersFlushDeletes();
    EXPECT_FALSE(window);
    // The flag is set by the closing itself, even though the job had already reached its done
    // state.
    EXPECT_TRUE(cancelled);
}

TEST_F(BusyWindowTest, TheLogIsWrittenWhenTheWindowClosesWhenAskedFor)
{
    plonix::testing::TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("conversie.log"));
    QPointer<TAlgChldVen> window = Open(QStringLiteral("Conversie"), nullptr);
    TBzgBzg *worker = BusyWorkerOf(window);
    ASSERT_NE(worker, nullptr);
    worker->ShowLog(60, 10);
    worker->SetLogFile(path, true);
    for (int i = 0; i < 3; ++i)
        worker->AddLogLines({QStringLiteral("regel %1").arg(i)}, 1);
    worker->Close();
    BusyWorkersFlushDeletes();
    EXPECT_FALSE(window);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Each of the three lines ends in CR LF. Splitting on LF gives three pieces plus an empty one
    // after the last, so four, and the CR stays at the end of each piece because the file is
    // opened without text translation.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines.at(2).endsWith("    regel 2\r"));
}

TEST_F(BusyWindowTest, HidingTheLogGoesBackToTheBusyStateAndReportMessageUsesTheLog)
{
    QPointer<TAlgChldVen> window = Open(QStringLiteral("Verzenden"), nullptr);
    TBzgBzg *worker = BusyWorkerOf(window);
    ASSERT_NE(worker, nullptr);
    worker->ShowLog(60, 10);
    EXPECT_TRUE(ReportMessage(1, QStringLiteral("bericht verzonden"), worker));
    EXPECT_EQ(worker->StatusText(), QStringLiteral("bericht verzonden"));
    worker->HideLog();
    EXPECT_FALSE(worker->LogShown());
    EXPECT_EQ(worker->WorkCaption(), QStringLiteral("Bezig met Verzenden"));
    // An empty text given later puts the waiting phrase in the caption and the dots in the title;
    // opening with an empty message does it the other way round.
    worker->ShowText(QString());
    EXPECT_EQ(worker->WorkCaption(), QStringLiteral("Even Geduld a.u.b. . ."));
    EXPECT_EQ(window->windowTitle(), QStringLiteral(". . ."));
}

TEST_F(BusyWindowTest, LevelBarAndMillFollowTheSteps)
{
    QPointer<TAlgChldVen> window = Open(QStringLiteral("Tellen"), nullptr);
    TBzgBzg *worker = BusyWorkerOf(window);
    ASSERT_NE(worker, nullptr);
    worker->StartLevel(4);
    EXPECT_TRUE(worker->LevelBar()->isVisible());
    for (int i = 0; i < 2; ++i)
        StepBusyLevel(window);
    EXPECT_DOUBLE_EQ(worker->LevelBar()->StepsDone(), 2);
    // Read after the level steps, so that a turn caused by them cannot upset the count. The two
    // half steps that follow make one frame, wrapping after the last.
    const int frame = worker->MillPanel()->Frame();
    StepBusyWindow(window, 0.5);
    EXPECT_EQ(worker->MillPanel()->Frame(), frame);
    StepBusyWindow(window, 0.5);
    EXPECT_EQ(worker->MillPanel()->Frame(), (frame + 1) % kMillFrames);
}

// ---- the progress service ----

// A job as the logic writes it: it knows only the progress service.
int CountedJob(int steps, const std::function<void(int)> &atStep = {})
{
    // The scope object spans the job: its construction starts the progress and its destruction
    // ends it, also on the early return below.
    TProgressScope progress(QStringLiteral("Orders bijwerken"), steps);
    for (int step = 1; step <= steps; ++step) {
        // The callback runs before Step, so input it gives at step n can be handled in that step
        // and the job returns n, not n + 1.
        if (atStep)
            atStep(step);
        progress.Step(step, steps);
        if (progress.Cancelled())
            return step;
    }
    return steps;
}

// Each block installs another interaction for its own duration, while the job code stays the same.
// That shows cancelling works by a key, not at all, or at a scripted step.
TEST_F(BusyWindowTest, TheSameJobRunsInTheBusyWindowWithoutADisplayAndUnderAScript)
{
    {
        TInteractionScope<TBusyWindowInteraction> ui(&m_main);
        QString caption;
        const int stopped = CountedJob(1000, [&](int step) {
            if (step == 3) {
                TBzgBzg *worker = BusyWorkerOf(ui->BusyWindow());
                // This ASSERT leaves only the lambda, not the test; the job would go on and the
                // check on the stopping step would then fail.
                ASSERT_NE(worker, nullptr);
                caption = worker->WorkCaption();
                KeyClick(worker->KeyControl(), Qt::Key_Escape);
            }
        });
        EXPECT_EQ(stopped, 3);
        EXPECT_EQ(caption, QStringLiteral("Bezig met Orders bijwerken"));
        BusyWorkersFlushDeletes();
        EXPECT_FALSE(ui->BusyWindow());
    }
    {
        TInteractionScope<TBackgroundInteraction> ui;
        EXPECT_EQ(CountedJob(50), 50);
    }
    {
        TInteractionScope<TScriptedInteraction> ui;
        // No input is involved: the script itself reports the cancellation at step 7, so 50 steps
        // end at 7 with a single start of progress recorded.
        ui->CancelAtStep(7);
        EXPECT_EQ(CountedJob(50), 7);
        EXPECT_EQ(ui->ShownOf(TShownItem::What::ProgressStart).size(), 1u);
    }
}

TEST_F(BusyWindowTest, AFinishedJobClosesItsBusyWindow)
{
    TInteractionScope<TBusyWindowInteraction> ui(&m_main);
    QPointer<TAlgChldVen> seen;
    // The pointer is taken during the job. Right after the return it is still set, because the
    // window is closed but its deletion is pending; the flush then clears it.
    EXPECT_EQ(CountedJob(5, [&](int) { seen = ui->BusyWindow(); }), 5);
    EXPECT_TRUE(seen);
    BusyWorkersFlushDeletes();
    EXPECT_FALSE(seen);
    // A normal end closes the window too, but must not count as a cancellation.
    EXPECT_FALSE(ui->ProgressCancelled());
}

// ---- the choice panel ----

TEST_F(BusyWindowTest, ChoicePanelChoosesByLetterEnterAndClick)
{
    QWidget window;
    window.resize(400, 300);
    TSmnPan panel(&window, &window, 10, 10, {QStringLiteral("Pakbon"), QStringLiteral("Factuur"),
                                              QStringLiteral("Proforma")});
    std::vector<int> chosen;
    panel.OnChoice = [&](int line) { chosen.push_back(line); };
    panel.show();
    EXPECT_EQ(panel.height(), 3 * panel.LineHeight() + 5);

    QKeyEvent letter(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, QStringLiteral("p"));
    panel.KeyPressed(&letter);
    EXPECT_FALSE(panel.isVisible());
    panel.show();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    panel.KeyPressed(&down);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    panel.KeyPressed(&enter);
    panel.show();
    // Line counts from 0 while OnChoice reports from 1, so a click on Line(2) gives 3.
    MouseClick(panel.Line(2));
    EXPECT_EQ(chosen, (std::vector<int>{1, 2, 3}));
}

}  // namespace
