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
        return true;
    }
    return TBzgBzg::KeyControlKeyDown(event);
}

TAvbrfVerzenderBusyInteraction::TAvbrfVerzenderBusyInteraction(QWidget *mainWindow)
    : TQtInteraction(mainWindow)
    , m_mainWindow(mainWindow)
{
}

TAvbrfVerzenderBusyInteraction::~TAvbrfVerzenderBusyInteraction()
{
    if (TBzgBzg *worker = BusyWorkerOf(m_window))
        worker->Close();
}

bool TAvbrfVerzenderBusyInteraction::ProgressCancelled()
{
    if (m_window)
        QCoreApplication::processEvents();
    if (m_stopFlag)
        ProgressCancel();
    return TInteraction::ProgressCancelled();
}

void TAvbrfVerzenderBusyInteraction::OnProgressStart(const QString &text, qint64 /*total*/)
{
    m_stopFlag = false;
    m_window = QPointer<TAlgChldVen>(
        OpenWorkerWindow<TBzgBzgEscVensterNietSluiten>(m_mainWindow.data(), nullptr, -1, text, 0, &m_stopFlag));
}

void TAvbrfVerzenderBusyInteraction::OnProgressStep(qint64 /*position*/, qint64 /*total*/, const QString &text)
{
    if (TBzgBzg *worker = BusyWorkerOf(m_window)) {
        if (!text.isEmpty())
            worker->SetWorkCaption(text);
        worker->TurnMill(1);
    }
    QCoreApplication::processEvents();
}

void TAvbrfVerzenderBusyInteraction::OnProgressFinish()
{
    if (TBzgBzg *worker = BusyWorkerOf(m_window))
        worker->Close();
    m_window = nullptr;
}

void RunDeliveryNoteSender(QWidget *mainWindow, QObject *window, const TAvbrfVerzendInfoList &list, int mode)
{
    TInteractionScope<TAvbrfVerzenderBusyInteraction> busy(mainWindow);
    TAvbrfVerzender sender(window, list, mode);
}
