#pragma once

// TLayoDrkr: the interpreter of the layout language.
//
// A print job creates one, opens a layout by form code and layout code for an
// output kind, fills program values and pictures, and then, record by record,
// asks it to print sections. The layout printer evaluates the markers, breaks
// pages with footers and headers, places every literal text and marker value
// at its character-cell position and hands all drawing to its output stage
// (TDrkrOutput), which writes to the device and the print-script file.
//
// Calling order of a print job:
//   1. create (TFrmlDrkr, TMeldSwitchBoxFrmlDrkr, TEtikDrkr, TMtmlDrkr);
//      optionally SetExplicitPrinterCode;
//   2. OpenLayoutWhenFree or OpenLayout with the job's open tables and output
//      kind; stop when it fails or the printer is busy;
//   3. pictures (Pictures().Put, SetPictureFrame), KeepScriptCopy when the
//      result is mailed or archived, program values (ProgramValues().Put);
//   4. BeginDocument;
//   5. per document: position the tables, PrintDetail(2) per record,
//      PrintSection(n) for blocks, ResetTotals where totals start again,
//      FinishDocument(5, fill, aborted); optionally SendDocument;
//   6. EndDocument; for the screen the job shows GetScriptFileName().
//
// Positions: line L of a page stands at y = top margin + row offset + L/lpi,
// character column k at x = left margin + column offset + k/cpi; the
// POSOFFSET offsets are added to everything drawn after them.
//
// Window thread only. The layout printer owns its output stage, markers,
// lists and own tables; the job's tables are borrowed and must outlive it.

#include "core/lists.h"
#include "printing/engine/layout_text.h"
#include "printing/engine/markers.h"
#include "printing/engine/output_stage.h"

#include <QString>
#include <QStringList>

#include <memory>

class QObject;
class TDbList;

class TLayoDrkr {
public:
    explicit TLayoDrkr(QObject *ownerWindow = nullptr);
    virtual ~TLayoDrkr();
    TLayoDrkr(const TLayoDrkr &) = delete;
    TLayoDrkr &operator=(const TLayoDrkr &) = delete;

    // ---- opening ----
    virtual void ComputePageMetrics();
    virtual bool OpenLayout(const QString &formCode, const QString &layoutCode, bool &printerBusy, TDbList *jobTables,
                            int outputKind);
    // Waits while the printer is busy with another job (window messages go
    // on) until it is free or *abort is set.
    virtual bool OpenLayoutWhenFree(const QString &formCode, const QString &layoutCode, const bool *abort,
                                    TDbList *jobTables, int outputKind);
    virtual bool ReloadLayout(const QString &formCode, const QString &layoutCode, TDbList *jobTables);
    virtual bool SetupOutput(int outputKind, int printerColumn);
    virtual void BuildMarkers(const QString &definitionsText);
    bool LoadLayout(const QString &formCode, const QString &layoutCode);
    void SplitSections();
    bool SelectPrinterOfLayout(const QString &formCode, const QString &layoutCode, int outputKind);

    // ---- printing ----
    virtual void PrintDetail(int section);
    virtual void PrintSection(int section);
    virtual void FinishDocument(int closingSection, bool fillToFooter, bool aborted);
    virtual void PrintLine(const QString &line);
    // The base marks the end of the script when moveMark is set and sends
    // nothing (false); the mail printer mails the pages since the mark.
    virtual bool SendDocument(const QString &recipientName, const QString &address, const bool *abort, bool moveMark,
                              const QString &reserved, const QString &subject);
    void ResetTotals();
    // Makes the next PrintDetail start a new page (the continuation footer
    // here, the follow-on header there) by moving the current line past the
    // last detail line: for a job that must keep lines together, such as a
    // group header with its first line. Before the first page, and when the
    // current line is already past the last detail line, nothing changes.
    void BreakPageBeforeNextDetail();
    bool BeginDocument();
    void NewPage();
    void EndDocument();

    // ---- the print-script file ----
    // Also write the script while printing (to mail or archive the result).
    void KeepScriptCopy();
    void MarkScriptPosition();
    const QStringList &GetScriptPages(bool moveMark);
    QString GetScriptFileName() const;
    // Prints a stored script record again in the current layout.
    void ReplayScriptLine(const QString &line);
    void ReplayArchiveCommand(const QString &line);

    // Frame of the first stretched picture n, millimetres from the page's
    // top-left corner.
    void SetPictureFrame(int picture, double x, double y, double width, double height);

    // ---- Kalvor32 ----
    // The build of the layout language, before a layout is opened.
    void SetDialect(TLayoutDialect dialect)
    {
        m_context.Dialect = dialect;
        m_output->KalvorKinds = dialect == TLayoutDialect::Kalvor32;
    }
    // The file of Kalvor32's output kinds 5 (DBF) and 6 (delimited), chosen
    // by the caller before the layout is opened.
    void SetOutputFileName(const QString &fileName) { m_output->ColumnFile().SetFileName(fileName); }
    TLayoutDialect Dialect() const { return m_context.Dialect; }
    // A printer name and device-settings text that take the place of the
    // definition's (DRKGEG fields 3 and 14); empty for the definition's own.
    void SetExplicitPrinter(const QString &name, const QString &deviceSettings)
    {
        m_explicitPrinterName = name;
        m_explicitDeviceSettings = deviceSettings;
    }
    // The layout check of Kalvor32's layout editor: per definition line the
    // marker number in 4 positions, the name before "=" in 35 (or "???? "
    // and the line), a space and the marker's sample width in 4 ("????" for
    // a faulty definition). The tables the DBVELD definitions name are
    // opened for the check and closed again.
    QStringList CheckDefinitions(const QString &definitionsText);
    // In Kalvor32 fax (3), PDF (7) and output kind 9 without an explicit
    // printer print on the printer of the layout "FAX", "PDF" or "DCI" with
    // "PORT" (page taller than wide) or "LAND" and layout code "ALG"; empty
    // for every other kind.
    static QString SpecialOutputLayout(int outputKind, bool portrait);

    // ---- public state ----
    TPrgWrds &ProgramValues() { return m_programValues; }
    TPictList &Pictures() { return m_pictures; }
    TDrkMrkrList &Markers() { return m_markers; }
    TDrkrOutput &Output() { return *m_output; }
    const QStringList &LayoutLines() const { return m_lines; }
    const TLayoutSections &Sections() const { return m_sections; }
    int SectionStart(int section) const { return m_sections.Starts.Get(section); }
    int SectionLineCount(int section) const { return m_sections.Counts.Get(section); }
    int SectionCount() const { return m_sections.SectionCount; }
    void SetExplicitPrinterCode(const QString &code) { m_explicitPrinterCode = code; }
    const QString &ExplicitPrinterCode() const { return m_explicitPrinterCode; }
    void SetControlCodes(const QString &codes) { m_controlCodes = codes; }
    const QString &ControlCodes() const { return m_controlCodes; }

    int PageNumber() const { return m_pageNumber; }
    int CurrentLine() const { return m_currentLine; }
    int LinesPerPage() const { return m_linesPerPage; }
    int LastDetailLine() const { return m_lastDetailLine; }
    int PrinterColumn() const { return m_printerColumn; }
    int OutputKind() const { return m_outputKind; }
    double Cpi() const { return m_cpi; }
    double Lpi() const { return m_lpi; }
    double TopMargin() const { return m_topMargin; }
    double BottomMargin() const { return m_bottomMargin; }
    double LeftMargin() const { return m_leftMargin; }
    bool PageHasOutput() const { return m_pageHasOutput; }

    // True while another layout printer has a printer document running.
    bool PrinterBusy() const;

protected:
    friend bool SelectLayoutPrinterByCode(TLayoDrkr &formPrinter, int outputKind, const QString &printerCode);
    // Reads the printer definition of a code from DRKGEG into m_definition.
    bool ReadPrinterDefinition(TDbfTb *printers, const QString &code);
    // Kalvor32's file outputs: the columns from one pass over the detail
    // lines, then every section outside them emptied. False when it fails.
    bool PrepareFileColumns();
    // The lines whose values make the file's columns, and how a label grid
    // becomes one label per page for a file.
    virtual int FileDetailSection() const { return kSectionDetail; }
    virtual void PrepareGridForFile() { }
    // The check listing of the markers as built.
    QStringList ListMarkers() const;
    // The printer column of a form layout; -1 when there is no such layout.
    int PrinterColumnOfLayout(const QString &formCode, const QString &layoutCode);
    // The definition of a printer column (DEFDRUK, DRKGEG) into m_definition,
    // the explicit printer name and settings put in.
    void ReadDefinitionOfColumn(int outputKind, int printerColumn);
    void ApplyDefinitionMargins(int outputKind);

    // The layout record's printer column, cpi, lpi, definitions and lines
    // are taken; then references, markers and sections.
    bool LoadFromRecord(TDbfTb &table, const QString &code, const QString &layoutCode, int printerColumnField,
                        int cpiField, int lpiField, int definitionsField, int linesField, const QString &kindWord);
    // What an open does after it has read the layout record, and which
    // record it reads (a form's here; the label printer reads a label's).
    virtual void ResetAfterOpen();
    virtual bool LoadOpenedLayout(const QString &code, const QString &layoutCode);
    double LineY(int line) const;
    // Prints the lines of a section from the current line on.
    void PrintSectionLines(int section);

    QObject *m_ownerWindow;
    std::unique_ptr<TDrkrOutput> m_output;
    QStringList m_lines;
    QStringList m_definitionLines;
    TDrkMrkrList m_markers;
    TPrgWrds m_programValues;
    TPictList m_pictures;
    std::unique_ptr<TDbList> m_ownTables;
    TDbList *m_jobTables = nullptr;
    TLayoutSections m_sections;
    QString m_explicitPrinterCode;
    QString m_explicitPrinterName;
    QString m_explicitDeviceSettings;
    // Kalvor32: the document name a label prints under as raw text; empty
    // for a drawn document.
    QString m_rawDocumentName;
    QString m_controlCodes;
    bool m_pageHasOutput = false;
    double m_topMargin = 0;
    double m_bottomMargin = 0;
    double m_leftMargin = 0;
    double m_rowOffset = 0;
    double m_columnOffset = 0;
    double m_xOffset = 0;
    double m_yOffset = 0;
    int m_printerColumn = 0;
    int m_linesPerPage = 0;
    int m_lastDetailLine = 0;
    int m_currentLine = 0;
    int m_pageNumber = 0;
    double m_cpi = 12.0;
    double m_lpi = 6.0;
    int m_outputKind = 0;
    TMarkerContext m_context;
    // The printer definition SetupOutput found (item 15: switch box).
    TStrList m_definition;
    bool m_definitionFound = false;
};

// Forms of FORMLR.
class TFrmlDrkr : public TLayoDrkr {
public:
    using TLayoDrkr::TLayoDrkr;
};

// A form printer that, once per object, asks for the printer switch box to
// be set when the printer definition says it has one.
class TMeldSwitchBoxFrmlDrkr : public TFrmlDrkr {
public:
    explicit TMeldSwitchBoxFrmlDrkr(QObject *ownerWindow = nullptr);
    bool SetupOutput(int outputKind, int printerColumn) override;

private:
    bool m_asked = false;
};

// Prints an explicitly given printer code instead of the layout's column.
bool SelectLayoutPrinterByCode(TLayoDrkr &formPrinter, int outputKind, const QString &printerCode);
