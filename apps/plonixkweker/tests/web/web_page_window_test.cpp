// The web page window "Internet" as ShowWebPage shows it, offscreen: its
// library is loaded as the program loads it, the page is loaded by the
// browser engine, and "Sluiten" closes the modal window.

#include "apps/plonixkweker/web_page.h"
#include "core/app_services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// As the program does before its application object is made (the test
// program's main makes it after the static set-up).
const bool kPrepared = [] {
    PrepareWebPageWindowBeforeApplication();
    return true;
}();

struct TSeenWindow {
    bool found = false;
    bool modal = false;
    bool maximised = false;
    QString caption;
    QString closeText;
    bool closeAtTheRight = false;
    QString title;
    QUrl url;
};

// Waits (at most 30 s) for the window and its page, notes what it shows and
// presses "Sluiten" with the mouse.
void WatchAndClose(TSeenWindow &seen, const QString &expectedTitle)
{
    auto *timer = new QTimer;
    auto *waited = new int(0);
    QObject::connect(timer, &QTimer::timeout, [timer, waited, &seen, expectedTitle] {
        QWidget *window = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == u"frmInternet"_s && widget->isVisible()) {
                window = widget;
            }
        }
        QWidget *browser = window != nullptr ? window->findChild<QWidget *>(u"WebBrowser1"_s) : nullptr;
        const bool loaded = browser != nullptr && browser->property("title").toString() == expectedTitle;
        if (!loaded && ++*waited < 600) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        delete waited;
        if (window == nullptr) {
            return;
        }
        seen.found = true;
        seen.modal = window->isModal();
        seen.maximised = window->isMaximized();
        seen.caption = window->windowTitle();
        if (browser != nullptr) {
            seen.title = browser->property("title").toString();
            seen.url = browser->property("url").toUrl();
        }
        auto *close = window->findChild<QAbstractButton *>(u"btnClose"_s);
        if (close == nullptr) {
            window->close();
            return;
        }
        seen.closeText = close->text();
        QWidget *panel = close->parentWidget();
        seen.closeAtTheRight = close->geometry().right() > panel->width() * 3 / 4;
        QTest::mouseClick(close, Qt::LeftButton);
    });
    timer->start(50);
}

TEST(WebPageWindowTest, ShowWebPageLoadsThePageInTheModalWindowAndSluitenClosesIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString page = folder.filePath(u"klok.html"_s);
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><head><title>Veilingklok</title></head><body><p>Kavel 12 Rozen</p></body></html>");
    file.close();
    ASSERT_TRUE(QFile::exists(QDir(WebPageLibraryFolder()).filePath(WebPageLibraryName())))
        << WebPageLibraryFolder().toStdString();

    InstallWebPageWindow();
    // A web address, and a file name as the user may type it.
    for (const QString &address : QStringList{ QUrl::fromLocalFile(page).toString(), u"  "_s + page }) {
        SCOPED_TRACE(address.toStdString());
        TSeenWindow seen;
        WatchAndClose(seen, u"Veilingklok"_s);
        ShowWebPage(nullptr, address);
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(seen.title, u"Veilingklok"_s) << "the page is loaded";
        EXPECT_EQ(seen.url, QUrl::fromLocalFile(page));
        EXPECT_TRUE(seen.modal);
        EXPECT_TRUE(seen.maximised);
        EXPECT_EQ(seen.caption, u"Internet"_s);
        EXPECT_EQ(seen.closeText, u"Sluiten"_s);
        EXPECT_TRUE(seen.closeAtTheRight);
        // Closed by "Sluiten": nothing of it is left on the screen.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            EXPECT_FALSE(widget->objectName() == u"frmInternet"_s && widget->isVisible());
        }
    }
    SetWebPageViewer({});
}

} // namespace
