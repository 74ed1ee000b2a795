#pragma once

// The web page window "Internet" (TfrmInternet): a browser filling the
// window above a bottom panel with "Sluiten" at its right; maximised,
// shown modally by ShowWebPage.
//
// The window lives in a library of its own (libplonixwebpage.so) because
// the browser engine is large: only this library links Qt WebEngine, and the
// main program loads it the first time a page is shown (apps/plonixkweker/
// web_page.h). Window thread only.

#include <QDialog>

class QPushButton;
class QWebEngineView;

class TfrmInternet : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInternet(QWidget *parent = nullptr);

    QWebEngineView *WebBrowser1;
    QPushButton *btnClose;

    // Lets the browser load the address ("www.veiling.nl" is taken as
    // "http://www.veiling.nl"; a local file name as that file).
    void Navigate(const QString &address);
    void btnCloseClick();
};

// The library's entry, looked up by name by the loader: creates the window
// over the owner, navigates to the address, shows it modally and releases
// it.
extern "C" Q_DECL_EXPORT void PlonixShowWebPage(QWidget *owner, const QString *address);
