/*
 * Asks for a text, searches the definitions and lines of all forms and labels for it, and prints
 * the hits as a report. OpenFindInLayouts puts the question, closes an earlier result and creates
 * the window with its TFindDruk job. Start opens both tables and shows the output menu; a choice
 * there runs DoeAfdruk, which prepares the printer, fills in the heading values and calls
 * SearchTable for the forms and then the labels. Events are processed during the run, so the abort
 * flag can change between records and is tested at each stage.
 */
#include "apps/kalvor32/ui/find_layouts_report.h"

#include "apps/kalvor32/ui/main_form.h"
#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "core/ui/window_helpers.h"
#include "printing/engine/layout_text.h"
#include "core/message_windows.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kReportTitle = u"Zoekresultaten"_s;
// The report window stands this far below the top of the main window's area.
constexpr int kReportTop = 60;

// The text and matchCase serve as both the initial contents and the result. They are written only
// on acceptance, so cancelling leaves the caller's values as they were.
bool AskFindText(QWidget *owner, const QString &title, QString &text, bool &matchCase)
{
    QDialog dialog(owner);
    dialog.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&dialog);
    auto *edit = new QLineEdit(text, &dialog);
    auto *caseBox = new QCheckBox(u"Hoofdletters/kleine letters"_s, &dialog);
    caseBox->setChecked(matchCase);
    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *find = buttons->addButton(u"Zoeken"_s, QDialogButtonBox::AcceptRole);
    buttons->addButton(u"Annuleren"_s, QDialogButtonBox::RejectRole);
    find->setDefault(true);
    layout->addWidget(edit);
    layout->addWidget(caseBox);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Beside the main window's client area's top left, so the menu stays in
    // view.
    if (auto *form = qobject_cast<QMainWindow *>(owner); form != nullptr && form->centralWidget() != nullptr)
        dialog.move(form->centralWidget()->mapToGlobal(QPoint(120, 40)));
    else if (owner != nullptr)
        dialog.move(owner->mapToGlobal(QPoint(120, 40)));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    text = edit->text();
    matchCase = caseBox->isChecked();
    return true;
}

} // namespace

TFindInLayoutsQuestion &FindInLayoutsQuestion()
{
    // Held as a replaceable function, so the question can be answered without a dialog;
    // OpenFindInLayouts treats an empty one as a cancel.
    static TFindInLayoutsQuestion question = AskFindText;
    return question;
}

TFindDruk::TFindDruk(TAlgChldVen *owner, quint16 matchKind, const TStrList &parameters, const QString &title,
    int top, QWidget *maker)
    : TAlgDruk(owner, maker, top, title, QStringList(), matchKind)
    , m_parameters(parameters)
    , m_matchKind(matchKind == kFindMatchCase ? kFindMatchCase : kFindIgnoreCase)
{
}

TFindDruk::~TFindDruk() = default;

// Returns false after closing the window when either table is unavailable. On success nothing is
// printed yet; that waits for a choice from the menu.
bool TFindDruk::Start()
{
    if (!CreatedCorrectly() || !OpenTables({ TTableSpec(TableIdFORMLR), TTableSpec(TableIdETIKS) })
        || Tables().GetTable(TableIdFORMLR) == nullptr || Tables().GetTable(TableIdETIKS) == nullptr) {
        Close();
        return false;
    }
    SetDocumentName(kReportTitle);
    m_definitionLines = FindReportDefinitionLines();
    m_reportLines = FindReportLayoutLines();
    m_formPrinter = std::make_unique<TFindDrkr>(Venster.data());
    SetMenu(BuildOutputMenu(DocumentName(), m_progressTexts));
    ShowMenu(m_choice);
    HookEvents();
    return true;
}

// Prints one detail per field in which the text occurs, definitions before lines, so a record
// gives at most two hits however often the text appears in it.
void TFindDruk::SearchTable(
    TDbfTb &table, const QString &kindWord, int definitionsField, int linesField, const QString &text)
{
    TFindDrkr &printer = *FindPrinter();
    // Index 1 sets the order of the report; a table without indexes is read with index 0.
    table.SetIndexNr(table.IndexCount() > 0 ? 1 : 0);
    for (table.First(); !table.Eof() && !table.IsEmpty() && !AbortRequested(); table.Next()) {
        // Records with a blank first field are not searched, but they still take a progress step
        // below, because the total counts records and not hits.
        if (!IsBlank(table.GetFieldText(1))) {
            const int fields[2] = { definitionsField, linesField };
            for (const int field : fields) {
                const int line = FirstLineContaining(LayoutTextLines(table.GetFieldText(field)), text, m_matchKind);
                if (line > 0) {
                    // Code and number as stored, padded to their widths: a
                    // reference is as wide as its value, and the number's
                    // reference is followed by a filler that its value covers.
                    PutFindHit(printer.ProgramValues(), kindWord, table.GetFieldPadded(1), table.GetFieldPadded(2),
                        field == definitionsField, line);
                    printer.PrintDetail(kSectionDetail);
                    ++m_hits;
                }
            }
        }
        StepLevel();
        // Lets an abort by the user arrive, which the loop condition then sees before the next
        // record.
        QCoreApplication::processEvents();
    }
}

void TFindDruk::DoeAfdruk(int choice)
{
    // The run processes events, so a second choice can come in while the first is still printing.
    if (State() == Printing)
        return;
    m_choice = choice;
    m_formCode = u"LYST"_s;
    m_layoutCode = u"ALG"_s;
    m_hits = 0;
    BeginPrinting(choice);
    ShowText(ProgressTexts().value(choice - 1).trimmed() + u' ' + DocumentName());
    TFindDrkr &printer = *FindPrinter();
    bool printed = false;
    try {
        // Starts as true to force the first attempt. Preparation is repeated for as long as it
        // reports busy without failing, and an abort between attempts ends the waiting.
        bool busy = true;
        bool prepared = true;
        while (busy && prepared) {
            prepared = printer.PrepareFromLists(m_definitionLines, m_reportLines, &Tables(), choice, busy);
            if (busy) {
                if (AbortRequested()) {
                    prepared = false;
                    break;
                }
                QCoreApplication::processEvents();
                PauseBetweenTries();
            }
        }
        // Failed preparation is treated as an abort, so the end of this method brings the menu
        // back.
        if (!prepared)
            SetAbortRequested(true);
        if (!AbortRequested()) {
            // Upper-cased once here for a search that ignores case; value 2 of the report takes
            // the parameter again and so shows the text as it was typed.
            QString text = m_parameters.Get(1);
            if (m_matchKind == kFindIgnoreCase)
                text = text.toUpper();
            TPrgWrds &values = printer.ProgramValues();
            const QDate today = ProgramToday();
            values.Put(1, QString::number(today.day()) + u' ' + LongMonthName(today.month()) + u' '
                    + QString::number(today.year()));
            values.Put(2, m_parameters.Get(1));
            values.Put(3, TableDirectory(TableNameOf(TableIdFORMLR)));
            values.Put(4, u"Formulier"_s);
            if (choice == 1) {
                values.Put(9, u"S"_s);
                printer.SetTopMargin(0.1);
            } else {
                values.Put(9, QString());
            }
            TDbfTb *forms = Tables().GetTable(TableIdFORMLR);
            TDbfTb *labels = Tables().GetTable(TableIdETIKS);
            // One level covers both tables, and the extra 1 keeps the total above zero when both
            // are empty: 12 forms and 5 labels give 18.
            StartLevel(int(forms->Engine().RecordCount() + labels->Engine().RecordCount()) + 1);
            if (printer.BeginDocument()) {
                printer.PrintFirstHeader();
                SearchTable(*forms, u"Formulier"_s, kFormlrDefinitions, kFormlrLines, text);
                if (!AbortRequested())
                    SearchTable(*labels, u"Etiket"_s, kEtiksDefinitions, kEtiksLines, text);
                // Also called after an abort, with the flag passed on, so a document that was
                // begun is always finished before EndDocument.
                printer.FinishDocument(kSectionClosingFooter, false, AbortRequested());
                printed = true;
            } else {
                SetAbortRequested(true);
            }
            printer.EndDocument();
        }
    } catch (const std::exception &error) {
        ShowMessageWindow(QString::fromLocal8Bit(error.what()), 10);
        SetAbortRequested(true);
    }
    // Override cursors are stacked, and an exception may have skipped the code that removes them,
    // so the stack is emptied completely.
    while (QApplication::overrideCursor() != nullptr)
        QApplication::restoreOverrideCursor();
    SetJobState(PrintFinished);
    if (AbortRequested() || !printed) {
        // The flag is cleared so that the next choice from the menu does not start as already
        // aborted.
        SetAbortRequested(false);
        ShowMenu(m_choice);
        return;
    }
    // Choice 1 goes on to the preview; any higher choice has finished its output, and the window
    // closes.
    if (m_choice > 1) {
        Close();
        return;
    }
    bool failed = false;
    ShowPreview(-1, -1, failed);
    if (failed)
        ShowMenu(m_choice);
}

// Returns the new window, or null when the question was cancelled, the text was blank or the job
// did not start.
TAlgChldVen *OpenFindInLayouts(TMainForm &form, QAction *item)
{
    const QString caption = BuildWindowCaption(item, 3, nullptr);
    QString text;
    bool matchCase = false;
    const TFindInLayoutsQuestion &ask = FindInLayoutsQuestion();
    if (!ask || !ask(&form, MenuCaptionPath(item, 3), text, matchCase))
        return nullptr;
    // One find window at a time: the previous result goes. A job window is
    // a window of its own owned by the main window, not one of its MDI
    // children.
    for (TAlgChldVen *window : form.findChildren<TAlgChldVen *>(Qt::FindDirectChildrenOnly)) {
        // Runs before the test for a blank text, so confirming an empty question still closes the
        // previous result. Windows already closing are passed over.
        if (!window->IsClosing() && dynamic_cast<TFindDruk *>(window->Werker) != nullptr)
            window->close();
    }
    if (IsBlank(text))
        return nullptr;
    TStrList parameters;
    parameters.Put(1, text);
    auto *window = new TAlgChldVen(&form);
    // Start may close the window, so the pointer is guarded: it turns null if the window is
    // destroyed, and neither the return nor the delete below then touches a dead object.
    QPointer<TAlgChldVen> guard(window);
    try {
        auto *job = new TFindDruk(window, quint16(matchCase ? kFindMatchCase : kFindIgnoreCase), parameters, caption,
            kReportTop, &form);
        window->Werker = job;
        if (!job->Start() || !guard)
            return nullptr;
    } catch (const std::exception &) {
        delete guard.data();
        ShowGlyphMessage(3, u"Nieuw Venster kon Niet gemaakt worden"_s, QStringList(), 5);
        return nullptr;
    }
    return guard.data();
}
