// The busy window and the web page window offscreen.

#include "apps/plonixkweker/busy_window.h"
#include "apps/plonixkweker/web_page.h"
#include "core/app_services.h"
#include "platform/os/process.h"
#include "windows/ui/busy_workers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Drives the two windows directly, without a main window, by sending keys and clicks and reading
// their public labels. The busy window is checked for state that outlasts one call: the cancel
// request, which holds until the next showing, and the progress, which adds up between calls. The
// web page window passes its address to a replaceable function, or, when opened through
// ShowWebPage, to the shell's open program, which the test swaps for a harmless one and puts back.
TEST(BusyWindowTest, EscRequestsCancelUntilShownAgain)
{
    TfrmBezigMet window;
    EXPECT_EQ(window.size(), QSize(620, 88));
    EXPECT_EQ(window.pnlTop->text(), u"Bezig met verwerking gegevens"_s);
    // Set before the first show, to prove that showing keeps the caller's text and does not bring
    // back the default.
    window.pnlTop->setText(u"Bezig met verzamelen gegevens"_s);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.pnlTop->text(), u"Bezig met verzamelen gegevens"_s);
    EXPECT_FALSE(window.CancelRequested());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers at once and takes no ownership, so the event may live on the stack and
    // the flag can be read on the next line.
    QApplication::sendEvent(&window, &esc);
    EXPECT_TRUE(window.CancelRequested());
    // Calling show() on a visible widget does nothing, so it is hidden first to get a real second
    // showing.
    window.hide();
    window.show();
    EXPECT_FALSE(window.CancelRequested());
}

// Steps add up: after 0.5 the mill still stands on its first frame, after 0.5 + 0.5 = 1 it moves
// one on. The modulo covers the wrap from frame 15 to 0.
TEST(BusyWindowTest, EachHalfStepTurnsTheMillEveryOtherItem)
{
    TfrmBezigMet window;
    window.show();
    const int first = window.Mill->Frame();
    window.SetProgress(0.5);
    EXPECT_EQ(window.Mill->Frame(), first);
    window.SetProgress(0.5);
    EXPECT_EQ(window.Mill->Frame(), (first + 1) % 16);
    EXPECT_FALSE(window.imgIcoon->isVisible());
}

TEST(WebPageWindowTest, ShowsTheAddressAndHandsItToTheBrowser)
{
    TfrmInternet window;
    QStringList opened;
    window.openInBrowser = [&](const QString &address) {
        opened.append(address);
        return true;
    };
    window.Navigate(u"www.example.nl/veiling"_s);
    EXPECT_EQ(opened, QStringList { u"http://www.example.nl/veiling"_s });
    EXPECT_TRUE(window.WebBrowser1->text().contains(u"http://www.example.nl/veiling"_s));
    EXPECT_EQ(window.windowTitle(), u"Internet"_s);
    EXPECT_EQ(window.btnClose->text(), u"Sluiten"_s);

    window.openInBrowser = [](const QString &) { return false; };
    // The button tries the address of the last Navigate again, and a refusal must still leave that
    // address readable.
    window.btnOpen->click();
    EXPECT_TRUE(window.WebBrowser1->text().startsWith(u"De webbrowser kon niet gestart worden."_s));
    EXPECT_TRUE(window.WebBrowser1->text().contains(u"http://www.example.nl/veiling"_s));

    window.show();
    window.btnClose->click();
    EXPECT_FALSE(window.isVisible());
}

TEST(WebPageWindowTest, ShowWebPageOpensTheWindowModally)
{
    InstallWebPageWindow();
    bool seen = false;
    // ShowWebPage blocks while the window is open, so the check is queued beforehand and runs in
    // the modal event loop. Its click on the close button is what lets the call return.
    QTimer::singleShot(0, [&seen] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<TfrmInternet *>(widget);
                window != nullptr && window->isVisible()) {
                seen = window->Address() == u"https://example.nl"_s;
                window->btnClose->click();
            }
        }
    });
    // The window hands the address to the desktop's opener; here one that
    // does nothing.
    plonix::os::SetShellOpenProgram(u"true"_s);
    ShowWebPage(nullptr, u"https://example.nl"_s);
    plonix::os::SetShellOpenProgram(QString());
    EXPECT_TRUE(seen);
    // Removes the viewer that InstallWebPageWindow registered, so later tests in this process do
    // not inherit it.
    SetWebPageViewer({});
}

} // namespace
