// The progress window as the program makes it: with the main window, hidden
// until a session shows it, and its hiding resets the main window's
// progress bar.

#include "apps/zunocomm/ui/com_info_form.h"
#include "apps/zunocomm/ui/tests/main_window_fixture.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using namespace zunocomm_ui_test;

TEST_F(ZunoCommMainWindowTest, TheProgressWindowIsMadeAtStartAndStopAllHidesIt)
{
    // Startup has already run when Started() returns, so the checks below see the progress window
    // as the start left it.
    TfrmMainZunoComm &window = Started();
    TComInfoForm *form = window.ComInfoForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), u"Communicatie"_s);
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(form->ComInfoLbl()->wordWrap());
    EXPECT_EQ(form->Button1()->text(), u"&Annuleren"_s);
    EXPECT_FALSE(form->isVisible());
    // Animate3 runs although the window has not been shown yet.
    EXPECT_TRUE(form->Animate3()->Running());

    // The window is shown, an animation started and the bar moved off 0 first, so that the checks
    // after the click prove what the click did.
    form->show();
    form->SetAnimation(TComAnimation::MailIn, true);
    window.ProgressBar1()->setValue(40);
    form->Button1()->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->Animate1()->Running());
    EXPECT_EQ(window.ProgressBar1()->value(), 0);
}

TEST_F(ZunoCommMainWindowTest, EscapeInTheProgressWindowStopsAsAnnulerenDoes)
{
    TfrmMainZunoComm &window = Started();
    TComInfoForm *form = window.ComInfoForm();
    ASSERT_NE(form, nullptr);
    form->show();
    // This test uses MailOut and Animate2 where the one above uses MailIn and Animate1, so
    // together they cover the stopping of both.
    form->SetAnimation(TComAnimation::MailOut, true);
    window.ProgressBar1()->setValue(40);
    // The key goes to the form and not to Button1.
    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->Animate2()->Running());
    EXPECT_EQ(window.ProgressBar1()->value(), 0);
}
