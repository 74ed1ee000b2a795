#pragma once

// The busy window of the delivery-note sender. Esc in it only raises the
// run's stop flag: the window stays open until the sender has finished the
// request it is writing, so no letter is left half-sent. The extra (Esc)
// button stays hidden; in the hand-held layout the window stands at the
// left edge of the screen.
//
// Window thread only.

#include "core/ui/qt_interaction.h"
#include "logistics/delivery_note_sender.h"
#include "windows/ui/busy_workers.h"

#include <QPointer>

class TBzgBzgEscVensterNietSluiten : public TBzgBzg {
    Q_OBJECT
public:
    TBzgBzgEscVensterNietSluiten(TAlgChldVen *owner, QWidget *maker, int top, const QString &message, quint16 kind,
                                 bool *stopFlag);
    void Start(const QString &message) override;

protected:
    bool KeyControlKeyDown(QKeyEvent *event) override;
};

// The progress display of a sender run on that window.
class TAvbrfVerzenderBusyInteraction : public TBusyWindowInteraction {
public:
    using TBusyWindowInteraction::TBusyWindowInteraction;

protected:
    QPointer<TAlgChldVen> OpenProgressWindow(QWidget *mainWindow, const QString &text, bool *cancelFlag) override;
};

// Runs the sender over the list with its busy window over the main window.
void RunDeliveryNoteSender(QWidget *mainWindow, QObject *window, const TAvbrfVerzendInfoList &list, int mode);
