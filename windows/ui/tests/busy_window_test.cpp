// The busy window of the newer windows offscreen: Esc, the text, the mill.

#include "windows/ui/busy_window.h"
#include "windows/ui/busy_workers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(BezigMetWindowTest, EscRequestsCancelUntilShownAgain)
{
    // The text set before the first show must survive it: showing clears the cancel request but
    // leaves the caption alone.
    TfrmBezigMet window;
    EXPECT_EQ(window.size(), QSize(620, 88));
    EXPECT_EQ(window.pnlTop->text(), u"Bezig met verwerking gegevens"_s);
    window.pnlTop->setText(u"Bezig met verzamelen gegevens"_s);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.pnlTop->text(), u"Bezig met verzamelen gegevens"_s);
    EXPECT_FALSE(window.CancelRequested());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &esc);
    EXPECT_TRUE(window.CancelRequested());
    window.hide();
    // The same window is shown a second time, so it is the new show that must clear the request
    // left by Esc.
    window.show();
    EXPECT_FALSE(window.CancelRequested());
}

TEST(BezigMetWindowTest, EachHalfStepTurnsTheMillEveryOtherItem)
{
    TfrmBezigMet window;
    window.show();
    const int first = window.Mill->Frame();
    window.SetProgress(0.5);
    EXPECT_EQ(window.Mill->Frame(), first);
    window.SetProgress(0.5);
    // The two halves add up to one whole step and so to one frame. The modulo covers a mill that
    // starts on its last frame: from 15 the next is 0.
    EXPECT_EQ(window.Mill->Frame(), (first + 1) % 16);
    EXPECT_FALSE(window.imgIcoon->isVisible());
}

} // namespace
