#include "apps/plonixkweker/web/web_page_window.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <unistd.h>

namespace {

// The browser engine refuses to start its sandbox for the superuser and
// then stops the whole program; for that user it runs without one. This
// must be known before the engine's first page.
void PrepareEngine()
{
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
}

} // namespace

TfrmInternet::TfrmInternet(QWidget *parent)
    : QDialog(parent)
{
    PrepareEngine();
    setObjectName(QStringLiteral("frmInternet"));
    setWindowTitle(QStringLiteral("Internet"));
    setWindowState(Qt::WindowMaximized);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    WebBrowser1 = new QWebEngineView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    layout->addWidget(WebBrowser1, 1);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("pnlBottom"));
    auto *buttons = new QHBoxLayout(bottom);
    buttons->addStretch(1);
    btnClose = new QPushButton(QStringLiteral("Sluiten"), bottom);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &TfrmInternet::btnCloseClick);
    buttons->addWidget(btnClose);
    layout->addWidget(bottom);
    btnClose->setDefault(true);
}

void TfrmInternet::Navigate(const QString &address)
{
    const QString trimmed = address.trimmed();
    WebBrowser1->setUrl(trimmed.isEmpty() ? QUrl() : QUrl::fromUserInput(trimmed));
}

void TfrmInternet::btnCloseClick() { close(); }

void PlonixShowWebPage(QWidget *owner, const QString *address)
{
    TfrmInternet window(owner);
    window.Navigate(address != nullptr ? *address : QString());
    window.exec();
}
