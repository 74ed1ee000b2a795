/*
 * Runs a print job from its own window: Start prepares the menu, tables and layout printer, then
 * either prints at once or waits for a choice from the menu. StartPrint fixes the form and layout
 * codes for the chosen output kind, and PrepareOutputFile points the layout printer at a PDF file,
 * at the fax document or at no file. FinishPrint restores the cursor and then shows the menu
 * again, closes the window or leaves it open. A fax needs StartFax before PrepareOutputFile, and
 * FinishFax once its document is complete. The variant with a selection offers its table to the
 * maker's worker when it is destroyed.
 */
#include "printing/jobs/general_document.h"

#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/fax/fax_sender.h"
#include "platform/os/system_info.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>

namespace {

// Qt's offscreen and minimal platforms show no windows, so a file dialog there would wait for an
// answer that nobody can give.
bool HasScreen()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// Replaces everything but letters, digits, "-" and "_", so path separators and dots cannot change
// the folder or extension: "Omzet 1/2" becomes "Omzet_1_2.pdf". A blank name gives
// "Overzicht.pdf".
QString FileNameOfDocument(const QString &name)
{
    QString base = name.trimmed();
    for (QChar &c : base) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_')) {
            c = QLatin1Char('_');
        }
    }
    return (base.isEmpty() ? QStringLiteral("Overzicht") : base) + QStringLiteral(".pdf");
}

}  // namespace

TDrukAlgemeen::TDrukAlgemeen(TAlgChldVen *owner, QWidget *maker, int top, const QString &title,
                             const QStringList &answers, quint16 kind, std::unique_ptr<TDbfTb> selection,
                             TDoneCallback done, const QString &printerCode)
    : TAlgDruk(owner, maker, top, title, answers, kind),
      m_selection(std::move(selection)),
      m_done(std::move(done)),
      m_printerCode(printerCode),
      m_initialKind(kind)
{
}

TDrukAlgemeen::~TDrukAlgemeen() = default;

// Dropping the previous sender first also sends off a fax still pending there, see FinishFax.
// After a failure m_fax stays empty, and PrepareOutputFile then refuses the fax kind.
bool TDrukAlgemeen::StartFax(const QString &number, const QString &company, const QString &contact,
                             const QString &subject, const QString &keyWords)
{
    m_fax.reset();
    if (!TWinFaxSender().IsAvailable()) {
        ShowMessageWindow(FaxNotSetUpText(), 10);
        return false;
    }
    std::unique_ptr<TWinFaxSender> sender;
    // Success takes both a true result and a sender; the local pointer keeps a half-started one
    // out of m_fax.
    if (!StartWinFaxSend(number, company, contact, subject, QString(), QString(), keyWords, false, QString(),
                         sender) ||
        !sender) {
        return false;
    }
    m_fax = std::move(sender);
    return true;
}

// Call this only when the PDF at the sender's DocumentPath is fully written. Without a sender it
// does nothing.
void TDrukAlgemeen::FinishFax()
{
    // Freeing the sender hands the PDF to the fax command.
    m_fax.reset();
}

QString TDrukAlgemeen::FaxNotSetUpText()
{
    return QStringLiteral("Faxen is op dit systeem niet ingesteld (geen faxprogramma opgegeven).");
}

// True means that the set-up succeeded, not that anything was printed; on false the window has
// been told to close.
bool TDrukAlgemeen::Start()
{
    if (!CreatedCorrectly()) {
        Close();
        return false;
    }
    SetDocumentName(GetTitle());
    // Runs before the menu is built and the table list is read, so a document name or tables set
    // in it still count.
    Prepare();
    SetMenu(BuildOutputMenu(DocumentName(), m_progressTexts));
    std::vector<TTableSpec> specs;
    for (const TArrayOfTableIDs &table : m_tableIds) {
        specs.emplace_back(table.tableId);
    }
    if (!OpenTables(specs)) {
        Close();
        return false;
    }
    // May be null: the window still starts, but PrepareOutputFile then returns false.
    m_formPrinter = MakeLayoutPrinter();
    if (m_formPrinter) {
        m_formPrinter->SetExplicitPrinterCode(m_printerCode);
        m_formPrinter->Output().SetDocumentName(DocumentName());
    }
    if (PrintImmediately()) {
        HookEvents();
        DoeAfdruk(ImmediateOutputKind());
    } else {
        ShowMenu(m_outputKind);
        HookEvents();
    }
    return true;
}

std::unique_ptr<TFrmlDrkr> TDrukAlgemeen::MakeLayoutPrinter()
{
    return std::make_unique<TFrmlDrkr>(Venster.data());
}

// Entries and progress texts correspond by position and must be extended together. PDF is the
// third entry here but the fifth in the mail and fax menu, so its position depends on
// m_mailFaxMenu.
TSmnPan *TDrukAlgemeen::BuildOutputMenu(const QString &name, QStringList &progressTexts)
{
    if (m_mailFaxMenu) {
        return BuildMailFaxMenu(name, progressTexts);
    }
    QStringList entries = {QStringLiteral("Overzicht op Scherm"),
                           name.isEmpty() ? QStringLiteral("Afdrukken Overzicht") : QStringLiteral("Afdrukken ") + name};
    progressTexts = {QStringLiteral("Samenstellen "), QStringLiteral("Afdrukken ")};
    if (SupportsPdf()) {
        entries << QStringLiteral("PDF ") + name;
        progressTexts << QStringLiteral("Samenstellen PDF-document ");
    }
    // The width of the window's side borders together, used as both offsets of the menu: 816
    // outside and 800 inside gives 16. It is 0 when the window is gone.
    const int frame = Venster ? Venster->frameGeometry().width() - Venster->width() : 0;
    return new TSmnPan(Venster.data(), WorkPanel(), frame, frame, entries);
}

TSmnPan *TDrukAlgemeen::BuildMailFaxMenu(const QString &name, QStringList &progressTexts)
{
    QStringList entries = {QStringLiteral("Overzicht op Scherm"),
                           name.isEmpty() ? QStringLiteral("Afdrukken Overzicht") : QStringLiteral("Afdrukken ") + name,
                           QStringLiteral("Faxen ") + name, QStringLiteral("E-mailen ") + name};
    progressTexts = {QStringLiteral("Samenstellen "), QStringLiteral("Afdrukken "), QStringLiteral("Samenstellen Fax(en) "),
                     QStringLiteral("Samenstellen Email(s) ")};
    if (SupportsPdf()) {
        entries << QStringLiteral("PDF ") + name;
        progressTexts << QStringLiteral("Samenstellen PDF-document ");
    }
    const int frame = Venster ? Venster->frameGeometry().width() - Venster->width() : 0;
    return new TSmnPan(Venster.data(), WorkPanel(), frame, frame, entries);
}

// Replaces the whole list. Start reads it once, so later changes open no tables.
void TDrukAlgemeen::SetTables(const std::vector<TArrayOfTableIDs> &tables)
{
    m_tableIds = tables;
}

void TDrukAlgemeen::StartPrint(int outputKind)
{
    m_initialKind = outputKind;
    BeginPrinting(outputKind);
    if (EscButton()) {
        EscButton()->setCursor(Qt::ArrowCursor);
    }
    m_formCode = GetFormCode();
    m_layoutCode = GetLayoutCode();
    // Must follow GetLayoutCode, whose result it overrides; the form code stays as it was.
    if (IsPdfKind(outputKind)) {
        // The layout made for PDF, and with it its printer.
        m_layoutCode = QStringLiteral("PDF");
    }
}

// False means that there is no destination and the output must not go ahead. A missing printer and
// a cancelled dialog give no message; a missing fax or private folder does.
bool TDrukAlgemeen::PrepareOutputFile(int outputKind)
{
    if (!m_formPrinter) {
        return false;
    }
    if (IsFaxKind(outputKind)) {
        if (!m_fax) {
            ShowMessageWindow(FaxNotSetUpText(), 10);
            return false;
        }
        m_formPrinter->Output().SetPdfFile(m_fax->DocumentPath(), DocumentName());
        return true;
    }
    if (!IsPdfKind(outputKind)) {
        // The same printer object serves successive outputs, so the path of an earlier PDF or fax
        // has to be replaced.
        m_formPrinter->Output().SetPdfFile(QString());
        return true;
    }
    // A file set beforehand skips both the dialog and the private folder.
    QString file = m_pdfFile;
    if (file.isEmpty()) {
        if (HasScreen() && Venster) {
            file = QFileDialog::getSaveFileName(Venster.data(), QStringLiteral("PDF-document opslaan"),
                                                QDir::home().filePath(FileNameOfDocument(DocumentName())),
                                                QStringLiteral("PDF-documenten (*.pdf)"));
            if (file.isEmpty()) {
                return false;
            }
        } else {
            // Not the shared temporary folder: another account could plant a
            // link under the document's name there, or read the document.
            QString error;
            const QString folder = plonix::os::PrivateTempDirectory(&error);
            if (folder.isEmpty()) {
                ShowMessageWindow(error, 10);
                return false;
            }
            file = QDir(folder).filePath(FileNameOfDocument(DocumentName()));
            // The name depends only on the document name, so an earlier run may have left a file
            // here.
            QFile::remove(file);
        }
    }
    m_formPrinter->Output().SetPdfFile(file, DocumentName());
    return true;
}

void TDrukAlgemeen::FinishPrint()
{
    // Override cursors form a stack; one restore would uncover the next one instead of the normal
    // cursor.
    while (QApplication::overrideCursor() != nullptr) {
        QApplication::restoreOverrideCursor();
    }
    if (State() == Printing) {
        SetJobState(PrintFinished);
    }
    // After an abort the window stays open for another choice, whatever the kind, and the flag is
    // cleared for the next run. Otherwise kinds above 1 close the window, while 0 and 1 leave it
    // open.
    if (m_abort) {
        m_abort = false;
        ShowMenu(m_outputKind);
    } else if (m_outputKind > 1) {
        Close();
    }
}

TDrukAlgemeenMetSelectie::~TDrukAlgemeenMetSelectie()
{
    if (m_selection) {
        try {
            TAlgWrkr *makerWorker = MakerWorker();
            auto *slot = dynamic_cast<TVrgnMutSelectionSlot *>(makerWorker);
            // Ownership passes only to a worker that can take a table and holds none yet; in other
            // cases, also without a worker, the table is closed here.
            if (slot != nullptr && !slot->HoldsSelectionDataset()) {
                slot->TakeSelectionDataset(std::move(m_selection));
            } else {
                m_selection->Close();
                m_selection.reset();
            }
        } catch (...) {
            m_selection.reset();
        }
    }
    // Comes last, so the callback finds the table already handed over or closed. It runs outside
    // the try and must not throw.
    if (m_done) {
        m_done(m_doneText);
    }
}

// Start gives the printer returned here its printer code and document name.
std::unique_ptr<TFrmlDrkr> TDrukAlgemeenMetSelectie::MakeLayoutPrinter()
{
    return std::make_unique<TMeldSwitchBoxFrmlDrkr>(Venster.data());
}
