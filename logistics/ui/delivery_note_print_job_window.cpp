/*
 * Runs a delivery-note job inside a child window and sends, prints or offers a menu according to
 * the mode. The window owns the job and gives it callbacks for progress, stopping and sending, so
 * control passes back and forth between the two during a run. Start has to follow construction and
 * may close the window itself, as may a finished run. Code that continues after either therefore
 * checks a guarded pointer first.
 */
#include "logistics/ui/delivery_note_print_job_window.h"

#include "core/globals_qzt.h"
#include "logistics/ui/delivery_note_sender_window.h"
#include "printing/ui/preview_panel.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

QStringList AnswerTexts(const TStrList &answers)
{
    QStringList texts;
    for (int i = 0; i < answers.Count(); ++i) {
        texts << answers.Get(i);
    }
    return texts;
}

} // namespace

TAvbrfDrukWindow::TAvbrfDrukWindow(TAlgChldVen *owner, QWidget *maker, int top, const QString &caption,
                                   const TStrList &answers, int mode, const QString &printerText,
                                   const QStringList &cartFilter, const QStringList &orderKeys)
    : TAlgDruk(owner, maker, top, caption, AnswerTexts(answers), quint16(mode))
    , m_mode(mode)
{
    TAvbrfDrukServices services;
    // The callbacks hold a bare pointer to this window. That works because the window owns the job
    // and destroys it in its own destructor.
    services.turnMill = [this](double step) { TurnMill(step); };
    services.abortRequested = [this] { return AbortRequested(); };
    // The sender runs in its own busy window, where Esc stops it between
    // letters.
    services.send = [this, owner](const TAvbrfVerzendInfoList &list, int sendMode) {
        RunDeliveryNoteSender(Eignr.data(), owner, list, sendMode);
    };
    // The lines window's "Afdrukvoorbeeld" only looks: its preview closes
    // the job, and the order window has the keys again.
    SetClosesWithPreview(mode == avbrf_mode::kPreviewNow);
    m_job = std::make_unique<TAvbrfDruk>(owner, printerText, cartFilter, orderKeys, mode, answers, caption,
                                         std::move(services));
}

TAvbrfDrukWindow::~TAvbrfDrukWindow()
{
    // The preview shows the job's script file: let it go before the job.
    if (Preview()) {
        Preview()->ClosePreview();
    }
    m_job.reset();
}

bool TAvbrfDrukWindow::Start()
{
    // Prepare is tried only on a window that was built correctly; either failure closes it.
    if (!CreatedCorrectly() || !m_job->Prepare()) {
        Close();
        return false;
    }
    // Send modes do not reach the menu. The false result tells the opener that no window is left
    // to work with.
    if (TAvbrfDruk::IsSendMode(m_mode)) {
        m_job->SendLetters();
        Close();
        return false;
    }
    SetDocumentName(u"Aanvoerbrieven"_s);
    SetMenu(BuildOutputMenu(DocumentName(), m_progressTexts));
    // Zero means the mode has no output of its own and the user chooses from the menu.
    const int immediate = m_job->ImmediateOutputKind();
    HookEvents();
    if (immediate != 0) {
        DoeAfdruk(immediate);
    } else {
        ShowMenu(1);
    }
    return true;
}

TSmnPan *TAvbrfDrukWindow::BuildOutputMenu(const QString &name, QStringList &progressTexts)
{
    const QStringList entries = { u"Overzicht op Scherm"_s,
                                  name.isEmpty() ? u"Afdrukken Overzicht"_s : u"Afdrukken "_s + name,
                                  u"Kopie Afdrukken "_s + name };
    // The texts stand in the order of the output kinds, which count from 1: DoeAfdruk takes entry
    // kind - 1, so kind 2 shows "Afdrukken ". Keep both lists in step.
    progressTexts = { u"Samenstellen "_s, u"Afdrukken "_s, u"Kopie Afdrukken "_s };
    const int frame = Venster ? Venster->frameGeometry().width() - Venster->width() : 0;
    return new TSmnPan(Venster.data(), WorkPanel(), frame, frame, entries);
}

void TAvbrfDrukWindow::DoeAfdruk(int outputKind)
{
    // A second request during a run is ignored.
    if (m_job->Busy()) {
        return;
    }
    // The window can be destroyed while the job runs. The guard turns null then, and no member may
    // be touched after that.
    QPointer<TAvbrfDrukWindow> guard(this);
    // The base treats a copy as a printer run; the job below still receives the original kind.
    BeginPrinting(outputKind == kAvbrfCopy ? kAvbrfPrinter : outputKind);
    if (Menu()) {
        Menu()->hide();
    }
    const QString progress = m_progressTexts.value(outputKind - 1);
    // The base must be named here, because this class's own Start without arguments hides it.
    TAlgBzg::Start(progress + u" "_s + DocumentName());
    // On a hand-held the screen is narrow: the job stands at its left edge.
    if (GetGlobalsQZT().HandHeldMode && Venster) {
        Venster->move(0, Venster->y());
    }
    try {
        m_job->DoeAfdruk(outputKind);
    } catch (...) {
        // The override cursor belongs to the whole application, so it is restored on the error
        // path too before the exception goes on.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    if (!guard) {
        return;
    }
    SetJobState(PrintFinished);
    // A screen run without letters has said so: no empty page follows.
    if (m_outputKind == kAvbrfScreen && !m_job->Cancelled() && m_job->LettersPrinted() > 0) {
        bool failed = false;
        ShowScriptFile(-1, -1, 2, m_job->ScriptFileName(), WindowTitle(), failed);
        // With the preview open the window stays. A preview that failed falls through to the
        // choice between menu and closing.
        if (!failed) {
            return;
        }
    }
    // A screen run that showed nothing returns to the menu, unless it was cancelled or the mode is
    // preview only. Those cases and printer runs close the window.
    if (m_outputKind == kAvbrfScreen && !m_job->Cancelled() && m_mode != avbrf_mode::kPreviewNow) {
        ShowMenu(1);
        return;
    }
    Close();
}

bool OpenDeliveryNotePrintJob(QObject *owner, int mode, const QStringList &orderKeys, const TStrList &answers,
                              const QString &caption, const QStringList &cartFilter, const QString &printerText)
{
    QWidget *opener = qobject_cast<QWidget *>(owner);
    QWidget *main = opener;
    // When the owner is itself a child window, its owner window becomes the parent, so the job
    // does not hang under the window that opened it.
    if (auto *child = qobject_cast<TAlgChldVen *>(owner); child != nullptr && child->OwnerWindow() != nullptr) {
        main = child->OwnerWindow();
    }
    auto *window = new TAlgChldVen(main);
    QPointer<TAlgChldVen> guard(window);
    auto *job = new TAvbrfDrukWindow(window, opener, -1, caption, answers, mode, printerText, cartFilter, orderKeys);
    window->Werker = job;
    // Start also returns true after an immediate print that has already closed the window, so the
    // guard is tested afterwards.
    return job->Start() && !guard.isNull();
}

void InstallDeliveryNoteJobWindows()
{
    InstallDeliveryNoteJobs(
        [](QObject *owner, const QStringList &orderKeys, const TStrList &answers, const QString &caption) {
            return OpenDeliveryNotePrintJob(owner, avbrf_mode::kPreviewNow, orderKeys, answers, caption);
        },
        // The print of the order lines window shows that it is busy, and
        // Esc stops it between carts.
        [](QObject *owner, const QStringList &orderKeys, const TStrList &answers, const QString &caption,
           const QString &printerText) {
            // The empty braces pass no cart filter, which leaves room for the printer text behind
            // it.
            return OpenDeliveryNotePrintJob(owner, avbrf_mode::kPrintNow, orderKeys, answers, caption, {},
                                            printerText);
        });
}
