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

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

TEST(BusyWindowTest, EscRequestsCancelUntilShownAgain)
{
    TfrmBezigMet window;
    EXPECT_EQ(window.size(), QSize(620, 88));
    EXPECT_EQ(window.pnlTop->text(), S("Bezig met verwerking gegevens"));
    window.pnlTop->setText(S("Bezig met verzamelen gegevens"));
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.pnlTop->text(), S("Bezig met verzamelen gegevens"));
    EXPECT_FALSE(window.CancelRequested());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &esc);
    EXPECT_TRUE(window.CancelRequested());
    window.hide();
    window.show();
    EXPECT_FALSE(window.CancelRequested());
}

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
    window.Navigate(S("www.example.nl/veiling"));
    EXPECT_EQ(opened, QStringList { S("http://www.example.nl/veiling") });
    EXPECT_TRUE(window.WebBrowser1->text().contains(S("http://www.example.nl/veiling")));
    EXPECT_EQ(window.windowTitle(), S("Internet"));
    EXPECT_EQ(window.btnClose->text(), S("Sluiten"));

    window.openInBrowser = [](const QString &) { return false; };
    window.btnOpen->click();
    EXPECT_TRUE(window.WebBrowser1->text().startsWith(S("De webbrowser kon niet gestart worden.")));
    EXPECT_TRUE(window.WebBrowser1->text().contains(S("http://www.example.nl/veiling")));

    window.show();
    window.btnClose->click();
    EXPECT_FALSE(window.isVisible());
}

TEST(WebPageWindowTest, ShowWebPageOpensTheWindowModally)
{
    InstallWebPageWindow();
    bool seen = false;
    QTimer::singleShot(0, [&seen] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<TfrmInternet *>(widget);
                window != nullptr && window->isVisible()) {
                seen = window->Address() == S("https://example.nl");
                window->btnClose->click();
            }
        }
    });
    // The window hands the address to the desktop's opener; here one that
    // does nothing.
    plonix::os::SetShellOpenProgram(S("true"));
    ShowWebPage(nullptr, S("https://example.nl"));
    plonix::os::SetShellOpenProgram(QString());
    EXPECT_TRUE(seen);
    SetWebPageViewer({});
}

} // namespace
