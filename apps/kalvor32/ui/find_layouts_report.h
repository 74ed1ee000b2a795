#pragma once

// TFindDruk: the report "Zoekresultaten" of the search in all layouts. It
// reads every form layout (FORMLR) and then every label layout (ETIKS) in
// key order and prints one line per memo that contains the search text: the
// kind, code and number of the layout, "Velden" or "LayOut", and the number
// of the first line with a hit. Layouts with a blank code are skipped. The
// window offers the screen and the printer; it keeps the preview after a
// screen run and closes after a printer run. The report's own layout and its
// printer: find_layouts.h.
//
// The parameter list's item 1 (index 1) is the search text; the kind is the
// match kind, 1 case-sensitive, 2 not.
//
// OpenFindInLayouts is the main window's "Zoeken in LayOut's": it asks the
// text in a small find dialog (replaceable: FindInLayoutsQuestion), closes
// the last find window and opens a new one when the text is not blank.
//
// Window thread only; the job is owned by its window.

#include "apps/kalvor32/find_layouts.h"
#include "core/lists.h"
#include "printing/jobs/print_job.h"

#include <functional>

class QAction;
class TMainForm;

class TFindDruk : public TAlgDruk {
    Q_OBJECT
public:
    TFindDruk(TAlgChldVen *owner, quint16 matchKind, const TStrList &parameters, const QString &title, int top,
        QWidget *maker);
    ~TFindDruk() override;

    // Opens FORMLR and ETIKS, makes the printer and shows the menu; false
    // (the window closed) when the tables cannot be opened.
    bool Start();

    void DoeAfdruk(int choice) override;

    TFindDrkr *FindPrinter() const { return static_cast<TFindDrkr *>(m_formPrinter.get()); }
    const QStringList &DefinitionLines() const { return m_definitionLines; }
    const QStringList &ReportLines() const { return m_reportLines; }
    int MatchKind() const { return m_matchKind; }
    // The body lines printed by the last run (tests).
    int HitsPrinted() const { return m_hits; }

private:
    void SearchTable(TDbfTb &table, const QString &kindWord, int definitionsField, int linesField,
        const QString &text);

    TStrList m_parameters;
    QStringList m_definitionLines;
    QStringList m_reportLines;
    int m_matchKind = kFindIgnoreCase;
    int m_choice = 1;
    int m_hits = 0;
};

// The find dialog: the text and whether case matters; false when it was
// closed without "Zoeken". A test replaces it.
using TFindInLayoutsQuestion = std::function<bool(QWidget *owner, const QString &title, QString &text, bool &matchCase)>;
TFindInLayoutsQuestion &FindInLayoutsQuestion();

// The menu item: asks, closes the previous find window and opens the
// report on the text in a new child window of the main window. The new
// window, or none (no text, cancelled, or it could not be made).
TAlgChldVen *OpenFindInLayouts(TMainForm &form, QAction *item);
