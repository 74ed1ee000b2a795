#pragma once

// TSlctDruk: the job window of one selection run. Its menu offers the
// screen and the printer ("Afdrukken Overzicht" / "Afdrukken Etiketten"),
// for an export "Exporteren Selectie"; the first choice prepares the run
// and fills the result table (TSelectionRun), later choices in the same
// window print that result again without scanning. A list prints through
// TSFrmDrkr, labels and the export through TSEtiDrkr; the export's file is
// asked in "Naam Uitvoerbestand" and written as a DBF table.
//
// The parameter list is the definition's header (item i = field i, padded);
// the kind is 1 list, 2 labels, 3 export. The window owns the job; the job
// owns the run, whose result table's files go with it. Window thread only.

#include "apps/kalvor32/selection_run.h"
#include "core/lists.h"
#include "printing/jobs/print_job.h"

#include <functional>
#include <memory>

class TSFrmDrkr;
class TSEtiDrkr;

class TSlctDruk : public TAlgDruk {
    Q_OBJECT
public:
    TSlctDruk(TAlgChldVen *owner, const QStringList &answers, quint16 kind, const TStrList &parameters,
        const QString &title, int top, QWidget *maker);
    ~TSlctDruk() override;

    // Opens SELDEF, makes the layout printer and shows the menu; false (the
    // window closed) when SELDEF cannot be opened.
    bool Start();

    TSmnPan *BuildOutputMenu(const QString &titleWord, QStringList &progressTexts) override;
    void DoeAfdruk(int choice) override;

    // The export's file: asked in "Naam Uitvoerbestand" (the shared dialogs)
    // unless a test answers here; empty for cancel.
    std::function<QString(const QString &folder, const QString &name)> AskExportFile;

    TSelectionRun &Run() { return m_run; }
    const TStrList &Parameters() const { return m_parameters; }
    int Kind() const { return m_kind; }
    // The path without extension of the last export file.
    const QString &ExportFileName() const { return m_exportFileName; }
    // How often the scanned table was scanned (tests).
    int Scans() const { return m_scans; }
    TSFrmDrkr *SelectionFormPrinter() const;
    TSEtiDrkr *SelectionLabelPrinter() const;

private:
    bool PrintList(int outputKind);
    bool PrintLabels(int outputKind);
    bool ChooseExportFile();
    void StepProgress();

    TSelectionRun m_run;
    TStrList m_parameters;
    QString m_code;
    QString m_titleWord;
    QString m_exportFileName;
    int m_kind = 1;
    int m_choice = 1;
    int m_scans = 0;
};
