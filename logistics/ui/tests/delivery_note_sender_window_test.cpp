// The sender's busy window: Esc raises the stop flag that the run reads
// between letters and leaves the window standing; the hand-held layout puts
// it at the left edge.

#include "logistics/ui/delivery_note_sender_window.h"

#include "core/globals.h"
#include "core/globals_qzt.h"
#include "core/interaction.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Each round delivers pending events first and then the queued deleteLater deletions, which
// processEvents alone does not carry out when called outside a running event loop. A deletion or a
// handled event can queue further work, so the pair runs three times.
void FlushDeletes()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class DeliveryNoteSenderWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UnitGlobsInitialization();
        ASSERT_TRUE(m_dir.IsValid());
        DataDirectory = m_dir.DataDir();
        GetGlobalsQZT().HandHeldMode = false;
        m_main.resize(900, 700);
        m_main.show();
    }
    void TearDown() override
    {
        // The mode is global and the hand-held test ends with it switched on, so it is put back
        // here.
        GetGlobalsQZT().HandHeldMode = false;
        // Catches busy windows that a test left open after a failed ASSERT. Their deletions are
        // flushed before the globals are freed.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<TAlgChldVen *>(widget))
                widget->close();
        FlushDeletes();
        FreeGlobalsQZT();
    }
    plonix::testing::TempDataDirectory m_dir;
    QMdiArea m_main;
};

TEST_F(DeliveryNoteSenderWindowTest, EscStopsTheRunAndLeavesTheWindowOpen)
{
    TInteractionScope<TAvbrfVerzenderBusyInteraction> busy(&m_main);
    Interaction().ProgressStart(QStringLiteral("Aanmaken EDI-berichten van aanvoerbrieven"), 3);
    // The QPointer turns null once the window is destroyed, so the last check can test for
    // destruction without touching a dead object.
    QPointer<TAlgChldVen> window = busy->BusyWindow();
    ASSERT_TRUE(window);
    TBzgBzg *worker = BusyWorkerOf(window);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->WorkCaption(), QStringLiteral("Bezig met Aanmaken EDI-berichten van aanvoerbrieven"));
    EXPECT_FALSE(worker->EscButton()->isVisible());

    Interaction().ProgressStep(0, 3);
    EXPECT_FALSE(Interaction().ProgressCancelled());
    // The key is posted, not sent, so it waits in the queue until the next ProgressStep handles
    // events. The queue takes ownership of the event.
    QCoreApplication::postEvent(worker->KeyControl(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    Interaction().ProgressStep(1, 3);
    EXPECT_TRUE(Interaction().ProgressCancelled());
    // Gives a window that Esc had closed the chance to disappear, so that the checks below would
    // notice it.
    FlushDeletes();
    // The window stays until the run has finished the letter it writes.
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->IsClosing());
    EXPECT_TRUE(window->isVisible());

    Interaction().ProgressFinish();
    FlushDeletes();
    EXPECT_FALSE(window);
}

TEST_F(DeliveryNoteSenderWindowTest, HandHeldLayoutPutsTheWindowAtTheLeftEdge)
{
    for (const bool handHeld : {false, true}) {
        // Set before the scope and its window are made; each pass gets a fresh pair.
        GetGlobalsQZT().HandHeldMode = handHeld;
        TInteractionScope<TAvbrfVerzenderBusyInteraction> busy(&m_main);
        Interaction().ProgressStart(QStringLiteral("Aanmaken EDI-berichten van aanvoerbrieven"), 1);
        QPointer<TAlgChldVen> window = busy->BusyWindow();
        ASSERT_TRUE(window);
        if (handHeld)
            EXPECT_EQ(window->x(), 0);
        else
            EXPECT_GT(window->x(), 0);
        Interaction().ProgressFinish();
        FlushDeletes();
    }
}

} // namespace
