/*
 * Carries one selection from menu choice to output: the run fills a result table, and a form or
 * label printer walks it record by record. Start has to succeed before a choice is handled,
 * because it creates the printer that PrintList and PrintLabels dereference. DoeAfdruk directs the
 * rest: prepare if needed, print, then show the menu, close or preview. The abort flag ties the
 * parts together: the run receives it, the waiting and printing loops test it, and failures set it
 * as well.
 */
#include "apps/kalvor32/ui/selection_run_job.h"

#include "apps/kalvor32/selection_print.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/temp_tables.h"
#include "core/ui/standard_dialogs.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// The export output of the layout engine in Kalvor32: a DBF table.
constexpr int kExportOutput = 5;

} // namespace

TSlctDruk::TSlctDruk(TAlgChldVen *owner, const QStringList &answers, quint16 kind, const TStrList &parameters,
    const QString &title, int top, QWidget *maker)
    : TAlgDruk(owner, maker, top, title, answers, kind)
    , m_run(owner)
    , m_parameters(parameters)
    , m_kind(kind >= 1 && kind <= 3 ? kind : 1)
{
    m_code = parameters.Get(2).trimmed();
    m_titleWord = m_kind == 2 ? u"Etiketten"_s : u"Selectie"_s;
    m_run.SetAnswers(answers);
    m_run.Abort = AbortFlag();
    // Both callbacks capture this; that holds because the run is a member and does not outlive the
    // job.
    m_run.Step = [this] { StepProgress(); };
    m_run.SetProgressMaximum = [this](int maximum) { StartLevel(maximum); };
}

TSlctDruk::~TSlctDruk() = default;

// The cast relies on Start putting nothing but a TSFrmDrkr in this pointer. It stays null for
// labels and exports, so only kind 1 may dereference the result.
TSFrmDrkr *TSlctDruk::SelectionFormPrinter() const { return static_cast<TSFrmDrkr *>(m_formPrinter.get()); }

// Counterpart for kinds 2 and 3; null for a list.
TSEtiDrkr *TSlctDruk::SelectionLabelPrinter() const { return static_cast<TSEtiDrkr *>(m_labelPrinter.get()); }

bool TSlctDruk::Start()
{
    if (!CreatedCorrectly() || !OpenTables({ TTableSpec(TableIdSELDEF) })) {
        Close();
        return false;
    }
    if (m_kind == 1)
        m_formPrinter = std::make_unique<TSFrmDrkr>(Venster.data());
    else
        m_labelPrinter = std::make_unique<TSEtiDrkr>(Venster.data());
    SetDocumentName(WindowTitle());
    SetMenu(BuildOutputMenu(m_titleWord, m_progressTexts));
    ShowMenu(1);
    HookEvents();
    return true;
}

// The order of the entries fixes the choice numbers: 1 is the screen, 2 the printer or the export.
// The progress texts follow the same order, as DoeAfdruk looks them up at choice minus one.
TSmnPan *TSlctDruk::BuildOutputMenu(const QString &titleWord, QStringList &progressTexts)
{
    QStringList entries { u"Overzicht op Scherm"_s };
    if (m_kind == 3)
        entries << (titleWord.isEmpty() ? u"Exporteren Selectie"_s : u"Exporteren "_s + titleWord);
    else
        entries << (titleWord.isEmpty() ? u"Afdrukken Overzicht"_s : u"Afdrukken "_s + titleWord);
    progressTexts = { u"Samenstellen "_s, m_kind == 3 ? u"Exporteren"_s : u"Afdrukken"_s };
    const int frame = Venster ? Venster->frameGeometry().width() - Venster->width() : 0;
    return new TSmnPan(Venster.data(), WorkPanel(), frame, frame, entries);
}

// Handling events here keeps the window alive during a long scan or print and lets an abort come
// in. It also means that a menu choice can arrive in the middle of a job.
void TSlctDruk::StepProgress()
{
    StepLevel();
    QCoreApplication::processEvents();
}

void TSlctDruk::DoeAfdruk(int choice)
{
    // Guards against a second choice arriving through processEvents while the first is still
    // printing.
    if (State() == Printing)
        return;
    m_choice = choice;
    BeginPrinting(choice);
    // Only the second entry of an export becomes output 5. An export's first entry stays 1, and
    // the second entry for labels stays 2.
    const int outputKind = m_kind == 3 && choice == 2 ? kExportOutput : choice;
    try {
        if (!m_run.Prepared()) {
            ShowText(u"Openen Benodigde Bestanden"_s);
            TDbfTb *seldef = Tables().GetTable(TableIdSELDEF);
            if (seldef != nullptr && m_run.PrepareSelection(*seldef, m_code, m_parameters.Get(5))) {
                ShowText(u"Selecteren van Records volgens de opgegeven Kriteria"_s);
                ++m_scans;
                // A result that was not filled to its end is never printed
                // as if it were whole: the next choice scans again.
                if (!m_run.FillResultTable())
                    m_run.TablesInUse.clear();
            }
            // Tested again because the preparation may have failed or the unfinished result may
            // just have been dropped; either way there is nothing to print.
            if (!m_run.Prepared())
                SetAbortRequested(true);
        }
        if (!AbortRequested()) {
            ShowText(ProgressTexts().value(choice - 1) + u' ' + m_titleWord);
            const bool printed = m_kind == 1 ? PrintList(outputKind) : PrintLabels(outputKind);
            if (!printed)
                SetAbortRequested(true);
        }
    } catch (const std::exception &error) {
        // After an exception the result is dropped too, so a later choice prepares and scans anew
        // instead of printing from a half-finished state.
        ShowMessageWindow(QString::fromLocal8Bit(error.what()), 10);
        m_run.TablesInUse.clear();
        SetAbortRequested(true);
    }
    // Override cursors form a stack, and an exception can leave several behind, so they are popped
    // until none is left.
    while (QApplication::overrideCursor() != nullptr)
        QApplication::restoreOverrideCursor();
    SetJobState(PrintFinished);
    if (AbortRequested()) {
        // The flag is cleared before the menu returns; left set, it would make the next choice
        // skip its printing at once.
        SetAbortRequested(false);
        ShowMenu(m_choice);
        return;
    }
    // Printing or exporting ends the job and closes the window, while the screen choice goes on to
    // the preview. The menu comes back only if that preview fails.
    if (m_choice > 1) {
        Close();
        return;
    }
    bool failed = false;
    ShowPreview(-1, -1, failed);
    if (failed)
        ShowMenu(m_choice);
}

bool TSlctDruk::PrintList(int outputKind)
{
    TSFrmDrkr &printer = *SelectionFormPrinter();
    bool busy = true;
    // A false answer gives up at once. An answer of true with busy still set means try again,
    // after a pause and with a chance for the user to abort.
    while (busy) {
        if (!printer.OpenSelectionLayout(m_code, outputKind, busy, m_run.LineColumns, &m_run.ResultTables))
            return false;
        if (busy) {
            if (AbortRequested())
                return false;
            QCoreApplication::processEvents();
            PauseBetweenTries();
        }
    }
    TDbfTb &result = *m_run.ResultTable;
    // The loop steps once per record and the maximum lies two higher: 100 records give 102.
    StartLevel(int(result.Engine().RecordCount()) + 2);
    result.SetIndexNr(result.IndexCount() > 0 ? 1 : 0);
    result.First();
    if (printer.BeginDocument()) {
        for (; !result.Eof() && !result.IsEmpty() && !AbortRequested(); result.Next()) {
            printer.PrintSelectionRecord(result);
            StepProgress();
        }
        printer.FinishDocument(0, false, AbortRequested());
    }
    printer.EndDocument();
    // True even after an abort in the loop, since DoeAfdruk tests the abort flag itself.
    return true;
}

// Works out the export path and remembers it as the proposal for the next time. If AskExportFile
// answers "C:/out/adres.dbf", the folder becomes "C:/out/" and the name "ADRES"; m_exportFileName
// is then "C:/out/ADRES" and the printer gets "C:/out/ADRES.DBF". Only the name is put in upper
// case, not the folder. A cancel returns false and leaves the earlier path as it was.
bool TSlctDruk::ChooseExportFile()
{
    QString folder = m_exportFileName.isEmpty() ? QDir::currentPath() + u'/' : QFileInfo(m_exportFileName).path() + u'/';
    QString name = m_exportFileName.isEmpty() ? QString() : QFileInfo(m_exportFileName).fileName();
    QString chosen;
    if (AskExportFile) {
        chosen = AskExportFile(folder, name);
        if (chosen.isEmpty())
            return false;
        const QFileInfo file(chosen);
        folder = file.path() + u'/';
        name = file.completeBaseName().toUpper();
    } else if (GlobVens == nullptr || !GlobVens->ChooseOutputFile(folder, name, kExportOutput, u"DBF"_s)) {
        return false;
    }
    m_exportFileName = folder + name.toUpper();
    SelectionLabelPrinter()->SetOutputFileName(m_exportFileName + u".DBF"_s);
    return true;
}

bool TSlctDruk::PrintLabels(int outputKind)
{
    TSEtiDrkr &printer = *SelectionLabelPrinter();
    // Asked before the layout is opened, so a cancel has nothing to undo; the false answer brings
    // the menu back.
    if (outputKind == kExportOutput && !ChooseExportFile())
        return false;
    bool busy = true;
    while (busy) {
        if (!printer.OpenSelectionLabels(m_code, outputKind, busy, m_run.LineColumns, &m_run.ResultTables))
            return false;
        if (busy) {
            if (AbortRequested())
                return false;
            QCoreApplication::processEvents();
            PauseBetweenTries();
        }
    }
    TDbfTb &result = *m_run.ResultTable;
    StartLevel(int(result.Engine().RecordCount()) + 2);
    result.SetIndexNr(result.IndexCount() > 0 ? 1 : 0);
    result.First();
    if (printer.BeginDocument()) {
        for (; !result.Eof() && !result.IsEmpty() && !AbortRequested(); result.Next()) {
            // Unlike in PrintList the record is not passed along; the printer was given the result
            // tables when the layout was opened.
            printer.PrintLabels(1);
            StepProgress();
        }
        printer.FinishDocument(0, m_choice > 1, AbortRequested());
    }
    printer.EndDocument();
    return true;
}
