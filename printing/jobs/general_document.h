#pragma once

// TDrukAlgemeen: the template of documents that print one form layout over a
// set of tables. A descendant declares its tables (SetTables in
// DeclareTables), its name (GetTitle), its layout (GetFormCode,
// GetLayoutCode) and its outputs, and writes DoeAfdruk; the base opens the
// tables, makes the form printer, builds the menu and brackets each run with
// StartPrint and FinishPrint. Menu entries are output kinds: plain menu 1
// screen, 2 printer, 3 PDF; fax and e-mail menu 1 screen, 2 printer, 3 fax,
// 4 e-mail, 5 PDF.
//
// On this system PDF output writes a PDF file (SetPdfFile, or a name asked
// in a window, or "<document>.pdf" in the temporary folder of a batch run);
// faxing renders the document as PDF for the configured fax command
// (core/fax), and says so clearly when none is configured.
//
// TDrukAlgemeenMetSelectie adds a selection dataset that goes back to the
// question window when the job ends, a done callback and the form printer
// that asks for the printer switch box.
//
// Window thread only.

#include "core/tables/table_list.h"
#include "printing/jobs/print_job.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TDbfTb;
class TWinFaxSender;

// What the print jobs need of the question window's worker (TVrgnMut): the
// slot where it keeps a selection dataset for its next use.
class TVrgnMutSelectionSlot {
public:
    virtual ~TVrgnMutSelectionSlot() = default;
    virtual bool HoldsSelectionDataset() const = 0;
    virtual void TakeSelectionDataset(std::unique_ptr<TDbfTb> dataset) = 0;
};

struct TArrayOfTableIDs {
    int tableId = 0;
    int openFlag = 0;
};

class TDrukAlgemeen : public TAlgDruk {
    Q_OBJECT
public:
    using TDoneCallback = std::function<void(const QString &text)>;

    TDrukAlgemeen(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
                  quint16 kind, std::unique_ptr<TDbfTb> selection = nullptr, TDoneCallback done = {},
                  const QString &printerCode = QString());
    ~TDrukAlgemeen() override;

    // The second step of construction, after the descendant exists (its
    // overrides are not reachable from the base constructor): declares and
    // opens the tables, makes the form printer and shows the menu or prints
    // at once. False when the window was closed (tables not opened).
    bool Start();

    TSmnPan *BuildOutputMenu(const QString &name, QStringList &progressTexts) override;
    virtual void DeclareTables() = 0;
    virtual QString GetTitle() const = 0;
    virtual void Prepare() { DeclareTables(); }
    virtual std::unique_ptr<TFrmlDrkr> MakeLayoutPrinter();
    virtual QString GetFormCode() const { return QString(); }
    virtual bool SupportsPdf() const { return false; }
    virtual QString GetLayoutCode() const { return QStringLiteral("ALG"); }
    virtual bool PrintImmediately() const { return false; }
    virtual int ImmediateOutputKind() const { return 0; }
    TSmnPan *BuildMailFaxMenu(const QString &name, QStringList &progressTexts);
    virtual void StartPrint(int outputKind);
    virtual void FinishPrint();

    void SetTables(const std::vector<TArrayOfTableIDs> &tables);
    const std::vector<TArrayOfTableIDs> &JobTables() const { return m_tableIds; }
    int InitialOutputKind() const { return m_initialKind; }
    TDbfTb *SelectionDataset() const { return m_selection.get(); }
    const QString &PrinterCode() const { return m_printerCode; }

    // ---- output kinds of this system ----
    // Whether the menu offers fax and e-mail (then 5 is PDF, else 3).
    bool HasMailFaxMenu() const { return m_mailFaxMenu; }
    bool IsPdfKind(int kind) const { return SupportsPdf() && kind == (m_mailFaxMenu ? 5 : 3); }
    bool IsFaxKind(int kind) const { return m_mailFaxMenu && kind == 3; }
    void SetPdfFile(const QString &fileName) { m_pdfFile = fileName; }
    const QString &PdfFile() const { return m_pdfFile; }
    // The text shown when a fax is asked for but no fax command is set.
    static QString FaxNotSetUpText();
    // Prepares a fax run: the document of the next fax-kind run is rendered
    // as PDF for the configured fax command. False (with a message) when
    // faxing is not set up here or the number is no telephone number.
    bool StartFax(const QString &number, const QString &company, const QString &contact, const QString &subject,
                  const QString &keyWords = QString());
    // Hands the rendered fax to the fax command (after EndDocument).
    void FinishFax();
    TWinFaxSender *FaxSender() const { return m_fax.get(); }

protected:
    // Use BuildMailFaxMenu as the menu (documents that fax and mail).
    void UseMailFaxMenu() { m_mailFaxMenu = true; }
    // Points the form printer's output stage at the PDF file for a PDF run;
    // false (and the run should stop) when no file is chosen.
    bool PrepareOutputFile(int outputKind);

    std::unique_ptr<TDbfTb> m_selection;
    std::unique_ptr<TWinFaxSender> m_fax;
    TDoneCallback m_done;
    std::vector<TArrayOfTableIDs> m_tableIds;
    QString m_printerCode;
    QString m_pdfFile;
    int m_initialKind = 0;
    bool m_mailFaxMenu = false;
};

class TDrukAlgemeenMetSelectie : public TDrukAlgemeen {
    Q_OBJECT
public:
    using TDrukAlgemeen::TDrukAlgemeen;
    ~TDrukAlgemeenMetSelectie() override;

    std::unique_ptr<TFrmlDrkr> MakeLayoutPrinter() override;
    void SetDoneText(const QString &text) { m_doneText = text; }

protected:
    QString m_doneText;
};
