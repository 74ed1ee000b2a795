/*
 * Gives a sender run a busy window in which Esc requests a stop and does not close the window. The
 * run is started with an interaction object in scope, and that object supplies this window when
 * progress has to be shown.
 */
#include "logistics/ui/delivery_note_sender_window.h"

#include "core/globals_qzt.h"
#include "core/interaction.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/worker.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

TBzgBzgEscVensterNietSluiten::TBzgBzgEscVensterNietSluiten(TAlgChldVen *owner, QWidget *maker, int top,
                                                           const QString &message, quint16 kind, bool *stopFlag)
    : TBzgBzg(owner, maker, top, message, kind, stopFlag)
{
    if (!Built())
        return;
    if (EscButton())
        EscButton()->hide();
    // The base placed the window before this class could.
    Start(message);
}

void TBzgBzgEscVensterNietSluiten::Start(const QString &message)
{
    TBzgBzg::Start(message);
    if (GetGlobalsQZT().HandHeldMode && Venster)
        Venster->move(0, Venster->y());
}

bool TBzgBzgEscVensterNietSluiten::KeyControlKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // The run stops after the request it is writing; closing the
        // window now would leave it without its display.
        m_control.SetCancelFlag();
        // Reported as handled, so the base does not get to act on Esc.
        return true;
    }
    return TBzgBzg::KeyControlKeyDown(event);
}

QPointer<TAlgChldVen> TAvbrfVerzenderBusyInteraction::OpenProgressWindow(QWidget *mainWindow, const QString &text,
                                                                        bool *cancelFlag)
{
    // The guarded pointer becomes null by itself when the window is destroyed.
    return QPointer<TAlgChldVen>(
        OpenWorkerWindow<TBzgBzgEscVensterNietSluiten>(mainWindow, nullptr, -1, text, 0, cancelFlag));
}

void RunDeliveryNoteSender(QWidget *mainWindow, QObject *window, const TAvbrfVerzendInfoList &list, int mode)
{
    // The scope must be declared before the sender: locals are destroyed in reverse order, so the
    // busy display is still in place for the sender's whole lifetime.
    TInteractionScope<TAvbrfVerzenderBusyInteraction> busy(mainWindow);
    TAvbrfVerzender sender(window, list, mode);
}
