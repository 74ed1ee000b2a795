#pragma once

// TKalvorBusyScope: the busy window of the tool's table runs
// (TListingBusyScope, windows/ui/listing_busy.h) with one addition: when the
// busy window was the active window, the main window takes the activation
// back once it has gone. Without that no window is active after a run (the
// table list that "Inhoud van Bestanden" shows first, a reindex), and the keys
// reach nothing, Ctrl+F4 included. Window thread only.

#include "windows/ui/listing_busy.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class TKalvorBusyScope {
public:
    explicit TKalvorBusyScope(QWidget *mainWindow)
        : m_main(mainWindow ? mainWindow->window() : nullptr)
        , m_scope(mainWindow)
    {
    }
    ~TKalvorBusyScope()
    {
        // After the busy window's close has run.
        QPointer<QWidget> main = m_main;
        if (main)
            QTimer::singleShot(0, main, [main] {
                if (main && main->isVisible() && QApplication::activeWindow() == nullptr)
                    main->activateWindow();
            });
    }
    TKalvorBusyScope(const TKalvorBusyScope &) = delete;
    TKalvorBusyScope &operator=(const TKalvorBusyScope &) = delete;

private:
    QPointer<QWidget> m_main;
    TListingBusyScope m_scope;
};
