#pragma once

// The window of the delivery-note print job: the output menu "Aanvoerbrieven"
// ("Overzicht op Scherm", "Afdrukken Aanvoerbrieven", "Kopie Afdrukken
// Aanvoerbrieven"), the busy state while a run goes, the preview of a screen
// run. The work is TAvbrfDruk's (logistics/delivery_note_print_job.h); the
// window owns it. Send modes send and close at once; modes 10, 11, 15, 16
// and 18 print without the menu. A printer run closes the window, a preview
// goes back to the menu on Esc (in mode 15 it closes).
//
// Window thread only.

#include "core/lists.h"
#include "logistics/delivery_note_print_job.h"
#include "printing/jobs/print_job.h"

#include <QStringList>

#include <memory>

class TAvbrfDrukWindow : public TAlgDruk {
public:
    TAvbrfDrukWindow(TAlgChldVen *owner, QWidget *maker, int top, const QString &caption, const TStrList &answers,
                     int mode, const QString &printerText, const QStringList &cartFilter,
                     const QStringList &orderKeys);
    ~TAvbrfDrukWindow() override;

    // Opens the tables and sends, prints or shows the menu by the mode;
    // false when the window closed at once (tables missing, a send mode).
    bool Start();
    void DoeAfdruk(int outputKind) override;
    TSmnPan *BuildOutputMenu(const QString &name, QStringList &progressTexts) override;

    TAvbrfDruk &Job() { return *m_job; }

private:
    std::unique_ptr<TAvbrfDruk> m_job;
    int m_mode = 0;
};

// Opens the job in a new child window of the owner's main window.
bool OpenDeliveryNotePrintJob(QObject *owner, int mode, const QStringList &orderKeys, const TStrList &answers,
                              const QString &caption, const QStringList &cartFilter = {},
                              const QString &printerText = QString());

// InstallDeliveryNoteJobs with the preview and the print of the order lines
// window in a window of their own.
void InstallDeliveryNoteJobWindows();
