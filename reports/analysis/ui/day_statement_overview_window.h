#pragma once

// TfrmDagPtyOverzicht ("Overzicht Dagafschrift"): the day-statement
// consignments of every company sold within a period, read only, with the
// buyer transactions of the focused consignment beneath them, the totals of
// the list, grouping on a column with totals per group in "Geavanceerde
// modus", a print preview and the export as workbook, HTML or XML. The
// work is in reports/analysis/day_statement_overview.h.
//
// The main window's "Overzichten > &Dagafschriften" makes a new window each
// time; it is freed when closed. It opens with the period its date fields
// show (Monday of this week to today). Window thread only.

#include "dataforms/ui/grid_form.h"
#include "reports/analysis/day_statement_overview.h"

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QTreeWidget;
class TDbList;
class TDbfTb;
class TcxGridDBTableView;

class TfrmDagPtyOverzicht : public TQGridForm {
    Q_OBJECT
public:
    explicit TfrmDagPtyOverzicht(QWidget *parent = nullptr);
    ~TfrmDagPtyOverzicht() override;

    TGridDataSet *qryMain = nullptr;
    TGridDataSet *tblDagBuy = nullptr;
    TcxGridDBTableView *grdMainDBTVDagafschrift = nullptr;
    QDateEdit *cxdeDatumVA = nullptr;
    QDateEdit *cxdeDatumTM = nullptr;
    QAction *aVervers = nullptr;
    QAction *aExportGridExcel = nullptr;
    QAction *aPrint = nullptr;
    QAction *aAdvanced = nullptr;
    QCheckBox *cbxAdvanced = nullptr;
    // The group-by box: the column grouped on, shown in "Geavanceerde modus".
    QComboBox *cbxGroupBy = nullptr;
    QTreeWidget *grdGroups = nullptr;
    QLabel *lblFooter = nullptr;
    QLabel *lblDetailFooter = nullptr;

    const std::vector<TOverviewRow> &Rows() const { return m_rows; }
    const std::vector<TOverviewGroup> &Groups() const { return m_groups; }

    // Opens the tables and loads the period the fields show (the show).
    void FormShow();
    void aVerversExecute();
    void aAdvancedExecute();
    void aExportGridExcelExecute();
    void aPrintExecute();
    // Groups on the consignment column (-1: no grouping).
    void GroupOn(int column);
    void LoadTransactions();

    // The save dialog of the export: the chosen name, empty when cancelled.
    // Tests put their own.
    std::function<QString(const QString &folder, const QString &filter)> ChooseExportFile;
    // The print preview of the list as an HTML page; tests put their own.
    std::function<void(const QString &title, const QString &html)> ShowPrintPreview;

protected:
    void AfterShow() override;

private:
    void ShowFooters();
    void ShowGroups();

    std::unique_ptr<TDbList> m_tables;
    TDbfTb *m_lots = nullptr;
    TDbfTb *m_buyers = nullptr;
    TDbfTb *m_products = nullptr;
    TDbfTb *m_relations = nullptr;
    std::vector<TOverviewRow> m_rows;
    std::vector<TOverviewGroup> m_groups;
    int m_groupColumn = -1;
    bool m_shown = false;
};
