#pragma once

// The web page window "Internet" (TfrmInternet). No browser engine is part
// of this system, so the window shows the address and hands it to the
// desktop's browser; "Sluiten" closes it. ShowWebPage (core/app_services.h)
// reaches it once InstallWebPageWindow has run.

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

class TfrmInternet : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInternet(QWidget *parent = nullptr);

    QLabel *WebBrowser1;
    QPushButton *btnOpen;
    QPushButton *btnClose;

    // Shows the address and lets the desktop's browser load it.
    void Navigate(const QString &address);
    QString Address() const { return m_address; }
    void btnCloseClick();

    // Hands an address to the browser (ShellOpen); a test replaces it.
    std::function<bool(const QString &address)> openInBrowser;

private:
    void OpenAddress();

    QString m_address;
};

// ShowWebPage then shows this window modally over its owner.
void InstallWebPageWindow();
