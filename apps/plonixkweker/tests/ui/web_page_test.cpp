// The web page window offscreen.

#include "apps/plonixkweker/web_page.h"
#include "core/app_services.h"
#include "platform/os/process.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(WebPageWindowTest, ShowsTheAddressAndHandsItToTheBrowser)
{
    TfrmInternet window;
    QStringList opened;
    // The replacement opener records each address and reports success, so the test can check what
    // is handed over without starting a browser.
    window.openInBrowser = [&](const QString &address) {
        opened.append(address);
        return true;
    };
    window.Navigate(u"www.example.nl/veiling"_s);
    EXPECT_EQ(opened, QStringList { u"http://www.example.nl/veiling"_s });
    EXPECT_TRUE(window.WebBrowser1->text().contains(u"http://www.example.nl/veiling"_s));
    EXPECT_EQ(window.windowTitle(), u"Internet"_s);
    EXPECT_EQ(window.btnClose->text(), u"Sluiten"_s);

    // With an opener that reports failure, the text must begin with the failure message and still
    // contain the address.
    window.openInBrowser = [](const QString &) { return false; };
    window.btnOpen->click();
    EXPECT_TRUE(window.WebBrowser1->text().startsWith(u"De webbrowser kon niet gestart worden."_s));
    EXPECT_TRUE(window.WebBrowser1->text().contains(u"http://www.example.nl/veiling"_s));

    // A window that was never shown is not visible either, so without this the last check would
    // prove nothing.
    window.show();
    window.btnClose->click();
    EXPECT_FALSE(window.isVisible());
}

TEST(WebPageWindowTest, ShowWebPageOpensTheWindowModally)
{
    InstallWebPageWindow();
    bool seen = false;
    // ShowWebPage blocks until its window closes, so the check is queued beforehand and runs
    // inside the modal event loop.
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
    // Stays false when no visible window was found or its address differed.
    EXPECT_TRUE(seen);
    SetWebPageViewer({});
}

} // namespace
