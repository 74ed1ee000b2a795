#include "apps/plonixkweker/web_page.h"

#include "core/app_services.h"
#include "core/general/file_functions.h"
#include "platform/os/process.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmInternet::TfrmInternet(QWidget *parent)
    : QDialog(parent)
    , openInBrowser([](const QString &address) { return plonix::os::ShellOpen(address).IsOk(); })
{
    setObjectName(QStringLiteral("frmInternet"));
    setWindowTitle(QStringLiteral("Internet"));
    setWindowState(Qt::WindowMaximized);
    auto *layout = new QVBoxLayout(this);
    WebBrowser1 = new QLabel(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setAlignment(Qt::AlignCenter);
    WebBrowser1->setWordWrap(true);
    WebBrowser1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(WebBrowser1, 1);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("pnlBottom"));
    auto *buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    btnOpen = new QPushButton(QStringLiteral("Opnieuw openen"), bottom);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnOpen->setAutoDefault(false);
    connect(btnOpen, &QPushButton::clicked, this, &TfrmInternet::OpenAddress);
    buttons->addWidget(btnOpen);
    btnClose = new QPushButton(QStringLiteral("Sluiten"), bottom);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &TfrmInternet::btnCloseClick);
    buttons->addWidget(btnClose);
    layout->addWidget(bottom);
    btnClose->setDefault(true);
}

void TfrmInternet::Navigate(const QString &address)
{
    m_address = address.trimmed().isEmpty() ? QString() : WebAddressForShell(address.trimmed());
    OpenAddress();
}

void TfrmInternet::OpenAddress()
{
    if (m_address.isEmpty()) {
        WebBrowser1->setText(QString());
        return;
    }
    const bool opened = openInBrowser && openInBrowser(m_address);
    WebBrowser1->setText(
        (opened ? QStringLiteral("De pagina is geopend in uw webbrowser:\n\n")
                : QStringLiteral(
                    "De webbrowser kon niet gestart worden. Het adres van de pagina:\n\n"))
        + m_address);
}

void TfrmInternet::btnCloseClick() { close(); }

void InstallWebPageWindow()
{
    SetWebPageViewer([](QObject *owner, const QString &address) {
        TfrmInternet window(qobject_cast<QWidget *>(owner));
        window.Navigate(address);
        window.exec();
    });
}
