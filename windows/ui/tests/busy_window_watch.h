#pragma once

// Watches for the busy window TfrmBezigMet while a window works through a
// list: for each one shown, its text when it appeared, its owner and how
// many frames its mill turned before it went.

#include "windows/ui/busy_window.h"
#include "windows/ui/busy_workers.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

#include <vector>

class TBusyWindowWatch : public QObject {
public:
    struct TSeen {
        QString text;
        QWidget *owner = nullptr;
        bool iconShown = false;
        int firstFrame = 0;
        int framesTurned = -1;
    };
    std::vector<TSeen> shown;

    TBusyWindowWatch() { QApplication::instance()->installEventFilter(this); }
    ~TBusyWindowWatch() override { QApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *busy = qobject_cast<TfrmBezigMet *>(watched);
        if (busy == nullptr) {
            return false;
        }
        if (event->type() == QEvent::Show) {
            TSeen seen;
            seen.text = busy->pnlTop->text();
            seen.owner = busy->parentWidget();
            seen.iconShown = busy->imgIcoon->isVisibleTo(busy);
            seen.firstFrame = busy->Mill->Frame();
            shown.push_back(seen);
            m_current = busy;
        } else if (event->type() == QEvent::Hide && busy == m_current && !shown.empty()) {
            shown.back().framesTurned = (busy->Mill->Frame() - shown.back().firstFrame + 16) % 16;
            m_current = nullptr;
        }
        return false;
    }

private:
    TfrmBezigMet *m_current = nullptr;
};
