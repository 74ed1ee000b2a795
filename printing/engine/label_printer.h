#pragma once

// TEtikDrkr: the layout printer for labels (ETIKS).
//
// One small layout is repeated across a sheet in rows and columns, or one
// after the other on a roll. The label grid position lives in the layout
// printer's row and column offsets: line L of a label stands at y = top
// margin + row offset + L/lpi, column k at x = left margin + column offset +
// k/cpi. Pages break by rows (rows per page; computed from the label height
// when the layout gives none) instead of lines.
//
// Calling order: create, OpenLayoutWhenFree, BeginDocument, program values
// and pictures, PrintLabels(n) once per distinct label content,
// FinishDocument(lines to feed, false, aborted), EndDocument. Between two
// PrintLabels calls the grid position continues, so several contents fill
// one sheet left to right, then top to bottom.

#include "printing/engine/layout_printer.h"

class TEtikDrkr : public TLayoDrkr {
public:
    explicit TEtikDrkr(QObject *ownerWindow = nullptr);

    void ComputePageMetrics() override;
    // OpenLayout, OpenLayoutWhenFree and ReloadLayout are the layout
    // printer's, over a label layout and the label grid (below).
    // Lines to feed past the last label; the fill flag is not used.
    void FinishDocument(int linesToFeed, bool fillToFooter, bool aborted) override;

    bool LoadLabelLayout(const QString &labelCode, const QString &layoutCode);
    void PrintLabels(int count);
    void PrintLabelSection(int count, int section);

    int LabelsAcross() const { return m_labelsAcross; }
    int RowsPerPage() const { return m_rowsPerPage; }
    int LabelsInRow() const { return m_labelsInRow; }
    int RowsPrinted() const { return m_rowsPrinted; }
    double RowOffset() const { return m_rowOffset; }
    double ColumnOffset() const { return m_columnOffset; }

protected:
    // The grid of a label layout that does not come from ETIKS (Kalvor32's
    // selection definitions keep it in their own header): millimetres.
    void SetLabelGrid(double heightMm, double widthMm, double firstColumnMm, int rowsPerPage, int labelsAcross);

private:
    bool LoadOpenedLayout(const QString &code, const QString &layoutCode) override;
    void ResetAfterOpen() override;
    int FileDetailSection() const override { return kSectionFirstHeader; }
    void PrepareGridForFile() override;
    void ResetLabelGrid();

    int m_labelsAcross = 0;
    int m_rowsPerPage = 0;
    int m_labelsInRow = 0;
    int m_rowsPrinted = 0;
    double m_labelHeight = 0;
    double m_firstColumnOffset = 0;
    double m_labelWidth = 0;
    double m_rowStep = 0;
    double m_columnStep = 0;
    double m_firstColumnX = 0;
};
