#pragma once

// TAlgDruk: the base of every printed document. Its window first offers the
// output menu ("Overzicht op Scherm", "Afdrukken " + the document name, and
// in descendants fax, e-mail and PDF); the chosen entry's number becomes the
// output kind and goes to DoeAfdruk, which the document writes. While
// printing the window shows progress; for the screen it turns into the
// preview of the print-script file. Esc returns from the preview to the
// menu (a job that only previews for a window's "Afdrukvoorbeeld" closes
// instead), asks a running print to stop, and closes the window from the menu.
//
// States: 0 menu shown, 1 printing, 2 preview shown, 3 printing finished.
// Closing the window while printing is refused and becomes an abort request
// that the printing loop reads at its next check.
//
// A job runs without a screen too (offscreen platform): a descendant that
// prints at once to a PDF file or a queue never shows the menu, so a batch
// run can print.
//
// Window thread only. The job owns its form and label printers, which
// delete their script files.

#include "printing/engine/label_printer.h"
#include "printing/engine/layout_printer.h"
#include "windows/ui/busy_workers.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class QKeyEvent;
class TScrptFilShwPanel;

class TAlgDruk : public TAlgBzg {
    Q_OBJECT
public:
    enum TState { MenuShown = 0, Printing = 1, PreviewShown = 2, PrintFinished = 3 };

    TAlgDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
             quint16 kind);
    ~TAlgDruk() override;

    // False when the preview panel could not start: the job goes no further.
    bool CreatedCorrectly() const { return m_createdCorrectly; }

    virtual bool CreatePreviewPanel();
    virtual void HookEvents();
    // Esc cancels; in state 0 the menu takes Enter, Up, Down and letters.
    virtual bool KeyPressed(QKeyEvent *event);
    virtual bool CloseQuery();
    // State 2: back to the menu; 1 and 3: abort request; 0: close.
    void Cancel();
    // Shows the menu with entry (from 1) highlighted; state 0.
    virtual void ShowMenu(int entry);
    // The document itself; the base only beeps.
    virtual void DoeAfdruk(int outputKind);
    // "Overzicht op Scherm" and "Afdrukken Overzicht" / "Afdrukken " + name;
    // the progress texts of kinds 1 and 2.
    virtual TSmnPan *BuildOutputMenu(const QString &name, QStringList &progressTexts);
    // The form printer's script file (the label printer's without a form
    // printer) in the preview.
    void ShowPreview(int top, int left, bool &failed);
    void ShowScriptFile(int top, int left, double factor, const QString &fileName, const QString &caption,
                        bool &failed);

    // ---- state ----
    int State() const { return JobState(); }
    bool AbortRequested() const { return m_abort; }
    void SetAbortRequested(bool abort) { m_abort = abort; }
    // The flag the layout printers read while they wait or print.
    const bool *AbortFlag() const { return &m_abort; }
    int OutputKind() const { return m_outputKind; }
    const QString &DocumentName() const { return m_documentName; }
    const QString &WindowTitle() const { return m_windowTitle; }
    const QStringList &Answers() const { return m_answers; }
    const QStringList &ProgressTexts() const { return m_progressTexts; }
    TSmnPan *Menu() const { return m_menu; }
    TScrptFilShwPanel *Preview() const { return m_preview; }
    TFrmlDrkr *FormPrinter() const { return m_formPrinter.get(); }
    TEtikDrkr *LabelPrinter() const { return m_labelPrinter.get(); }
    const QString &FormCode() const { return m_formCode; }
    const QString &LayoutCode() const { return m_layoutCode; }
    // Counts DoeAfdruk's base beeps (tests).
    int Beeps() const { return m_beeps; }

protected:
    bool KeyControlKeyDown(QKeyEvent *event) override;
    // Where the preview may stand, in the owner's client coordinates: the
    // owner's area, and for a window of its own the part of it on the screen.
    QRect PreviewArea() const;
    void SetDocumentName(const QString &name) { m_documentName = name.left(80); }
    // Sets the menu (owned by the window) and its choose event to DoeAfdruk.
    void SetMenu(TSmnPan *menu);
    void Beep();
    // A job that shows its preview at once, without the menu, for a window
    // that asked only to look: closing the preview closes the job and gives
    // the keys back to that window, instead of showing the menu.
    void SetClosesWithPreview(bool closes) { m_closesWithPreview = closes; }
    bool ClosesWithPreview() const { return m_closesWithPreview; }
    // Gives the window that asked for the document the keys again (the
    // job's own window is gone or going).
    static void ReturnToMaker(QWidget *maker);
    // The start of every printing run: the abort flag cleared, the run's
    // output kind, the job in state Printing and the wait cursor, which the
    // run puts back when it ends.
    void BeginPrinting(int outputKind);

    std::unique_ptr<TFrmlDrkr> m_formPrinter;
    std::unique_ptr<TEtikDrkr> m_labelPrinter;
    TSmnPan *m_menu = nullptr;
    TScrptFilShwPanel *m_preview = nullptr;
    // The menu window's own size: the preview enlarges the window, and the
    // menu comes back at this size.
    QSize m_menuSize;
    QStringList m_answers;
    QStringList m_progressTexts;
    QList<int> m_numbers;
    QString m_documentName;
    QString m_windowTitle;
    QString m_formCode;
    QString m_layoutCode;
    int m_outputKind = 1;
    bool m_abort = false;
    bool m_createdCorrectly = false;
    bool m_closesWithPreview = false;
    int m_beeps = 0;
};
