#pragma once

// TfrmVerkoopStatistiek ("Verkoopstatistiek"): sales over a period in a
// pivot grid. "Ververs" collects one row per sale from the day statements
// and the invoiced orders (reports/statistics/sales_statistics.h) into this
// window's own rows, so two statistics windows never touch each other's
// data; "Layout" puts the fields of eight prepared views in place; the
// layout of the grid is saved to and loaded from ".lay" files; the grid is
// printed, previewed and exported to a workbook with every group expanded.
//
// The main window opens a new one for every use of its menu item. The
// chosen "Datumsoort" and "Layout" and the grid's layout are kept per user
// by the window-settings store (properties DatumSoort and Layout, and the
// grid pgStatistiek through its storage class) and come back when the
// window is shown. Messages go through the message service; the file dialogs through
// a chooser that tests replace. Window thread only.

#include "dataforms/ui/plonix_form.h"
#include "reports/statistics/sales_statistics.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QPagedPaintDevice;
class TDbList;
class TPivotGridView;
class TPivotModel;

class TfrmVerkoopStatistiek : public TPlonixForm {
    Q_OBJECT
    Q_PROPERTY(int DatumSoort READ DatumSoort WRITE SetDatumSoort)
    Q_PROPERTY(int Layout READ Layout WRITE SetLayout)
public:
    explicit TfrmVerkoopStatistiek(QWidget *parent = nullptr);
    ~TfrmVerkoopStatistiek() override;

    // The selection panel. An empty date shows as blank (its minimum).
    QDateEdit *vgDatumVanaf = nullptr;
    QDateEdit *vgDatumTm = nullptr;
    QComboBox *vgDatumSoort = nullptr;
    QCheckBox *vgDagafs = nullptr;
    QCheckBox *vgDefDagafs = nullptr;
    QCheckBox *vgFacturen = nullptr;
    QComboBox *vgSoort = nullptr;
    TPivotGridView *pgStatistiek = nullptr;

    QAction *aVervers = nullptr;
    QAction *aAfdrukvoorbeeld = nullptr;
    QAction *aAfdrukken = nullptr;
    QAction *aExportExcel = nullptr;
    QAction *aUitklappen = nullptr;
    QAction *aInklappen = nullptr;
    QAction *aSaveLayout = nullptr;
    QAction *aLoadLayout = nullptr;
    QAction *aSluiten = nullptr;

    TPivotModel &Model() const { return *m_model; }
    // This window's rows since its last refresh.
    const std::vector<TStatRow> &Rows() const { return m_rows; }

    int DatumSoort() const { return m_datumSoort; }
    void SetDatumSoort(int position);
    int Layout() const { return m_layout; }
    void SetLayout(int position);
    // Clears a date of the selection (the blank the refresh refuses).
    static void ClearDate(QDateEdit *edit);

    void aVerversExecute();
    void aAfdrukvoorbeeldExecute();
    void aAfdrukkenExecute();
    void aExportExcelExecute();
    void aUitklappenExecute();
    void aInklappenExecute();
    void aSaveLayoutExecute();
    void aLoadLayoutExecute();
    void aSluitenExecute();
    void vgDatumSoortEditPropertiesEditValueChanged();
    void vgSoortEditPropertiesEditValueChanged();

    // Paints the grid as it is shown now on a device (print and preview).
    int PrintTo(QPagedPaintDevice &device) const;

    // The file dialogs: the kind of file asked for gives its default
    // extension and filter. An empty answer is a cancelled dialog.
    enum class TFileChoice { ExportWorkbook, SaveLayout, LoadLayout };
    using TFileChooser = std::function<QString(QWidget *parent, TFileChoice kind)>;
    // Tests replace the dialogs; an empty chooser gives the dialogs back.
    static void SetFileChooser(TFileChooser chooser);

protected:
    void AfterShow() override;

private:
    QString ChooseFile(TFileChoice kind);

    std::unique_ptr<TDbList> m_tables;
    std::unique_ptr<TPivotModel> m_model;
    std::vector<TStatRow> m_rows;
    bool m_tablesOpen = false;
    int m_datumSoort = 2;
    int m_layout = 0;
    bool m_shown = false;
};
