#pragma once

// The two layout printers of a selection run: TSFrmDrkr prints a list with
// nested group headers and footers driven by the sort keys, TSEtiDrkr
// prints labels or writes an export table. Both take their layout from the
// definition in SELDEF instead of FORMLR or ETIKS: printer code, pitches and
// label grid from the header, the layout text from its memo, the marker
// definitions from the "M" lines. Line n defines marker n; a missing line
// number becomes "leeg=()" so that the layout's references keep their
// numbers, and every database-field line is rewritten to read its column of
// the run's result table (registered under the spare table id).
//
// Sections of a list: "//KOP" the page header (1); the body markers
// ("//BODY", "//REGELS", "//BLOKBEGIN") the group headers of sort keys 1 to
// L-1 (2 to L) and the detail (L+1), at most nine; the "//SLOT" lines after
// the detail the footers of keys L-1 down to 1 (L+11 down to 13) and the
// closing footer (12). The footers' lines are kept free at the bottom of
// every page.
//
// Both printers print in Kalvor32's dialect. The run's table list is
// borrowed and must outlive the printing. Window thread only.

#include "printing/engine/label_printer.h"
#include "printing/engine/layout_printer.h"

#include <QString>
#include <QStringList>

#include <vector>

class TDbList;
class TDbfTb;

// The marker definitions of a definition's "M" lines: the database-field
// lines read column lineColumns[n-1] of the result table `resultName` when
// that is not empty, else the table their own text names.
QStringList SelectionDefinitionLines(TDbfTb &seldef, const QString &code, const std::vector<int> &lineColumns,
    const QString &resultName);

// The sections of a list layout (see the top of this file); levels is L.
struct TSelectionSections {
    TLayoutSections Sections;
    int Levels = 0;
    int ReservedLines = 0;
};
TSelectionSections SplitSelectionSections(const QStringList &lines);

class TSFrmDrkr : public TFrmlDrkr {
public:
    explicit TSFrmDrkr(QObject *ownerWindow = nullptr);

    // Loads the layout of `code` and sets the output up; busy (true
    // returned) while another job prints. False when the header is gone or
    // the output cannot be set up.
    bool OpenSelectionLayout(const QString &code, int outputKind, bool &busy, const std::vector<int> &lineColumns,
        TDbList *tables);
    bool LoadSelectionLayout(const QString &code, const std::vector<int> &lineColumns);
    // Prints the current record of the result table: footers and headers of
    // the keys that changed, a new page when needed, then the detail.
    void PrintSelectionRecord(TDbfTb &resultTable);
    // Sections 0 to 30; other numbers print nothing.
    void PrintSelectionSection(int section);
    void FinishDocument(int kind, bool fillToFooter, bool aborted) override;

    int Levels() const { return m_levels; }
    int UsableLines() const { return m_usableLines; }
    int PagesBegun() const { return m_pagesBegun; }
    const std::vector<bool> &BreakFlags() const { return m_breakFlags; }
    const std::vector<int> &KeyFields() const { return m_keyFields; }

protected:
    bool LoadOpenedLayout(const QString &code, const QString &layoutCode) override;
    void ResetAfterOpen() override;

private:
    std::vector<int> m_lineColumns;
    std::vector<int> m_keyFields;
    std::vector<bool> m_breakFlags;
    QStringList m_lastValues;
    int m_levels = 1;
    int m_reservedLines = 0;
    int m_usableLines = 0;
    int m_pagesBegun = 0;
    bool m_newPageRequested = false;
    // Something was printed on the current page: a requested new page
    // starts only after it.
    bool m_pageUsed = false;
};

class TSEtiDrkr : public TEtikDrkr {
public:
    explicit TSEtiDrkr(QObject *ownerWindow = nullptr);

    // Output kinds 1 (screen), 2 (printer) and 5 (the export table, whose
    // file the caller named with SetOutputFileName): loads the label layout
    // of `code` and sets the output up. Busy (true returned) while another
    // job prints.
    bool OpenSelectionLabels(const QString &code, int outputKind, bool &busy, const std::vector<int> &lineColumns,
        TDbList *tables);
    bool LoadSelectionLabelLayout(const QString &code, const std::vector<int> &lineColumns);
    // The export's columns: after OpenSelectionLabels for kind 5, one per
    // text the label places, named after its marker.
    bool ReadExportColumns(std::vector<int> &widths, QStringList &names) const;

protected:
    bool LoadOpenedLayout(const QString &code, const QString &layoutCode) override;

private:
    std::vector<int> m_lineColumns;
    TDbfTb *m_resultTable = nullptr;
};
