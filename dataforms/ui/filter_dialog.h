#pragma once

// The filter dialog ("Opgeven filter"): the user enters conditions on the
// columns of a grid view as rows of field, operator and value.
//
// Given a view (SetView) and the fields to leave alone (SetExclusions: a
// dataset whose text field BRONVELDNAAM names them), the dialog lists the
// view's filterable columns in cdsVeldlijst and fills cdsFilter with one
// row for the owning data form's search column (operator "bevat") and one
// for every other column that the view's filter holds an item for. Applying
// (aToepassen) sets every row's condition on its column, a "bevat" value
// wrapped in "%"; a row with an empty value removes its column's filter.
// "Filter leegmaken" empties every value and keeps the rows.
//
// In the grid, Enter moves to the next cell; on the last row's value it
// closes the dialog with OK (applying is the caller's affair). Escape
// presses "Filter leegmaken". Down on the last row adds a row.
//
// The dialog is made per use by its data form (its owner) and freed after.
// Window thread only.

#include "dataforms/ui/task_dialog_xp.h"

class TdxWqkBtn;
class TLookupComboDelegate;

class TdlgInvoerFilter : public TTaskDialogXP {
    Q_OBJECT
public:
    // The fields of cdsFilter and of cdsVeldlijst.
    enum { fVeld = 0, fOperand = 1, fWaarde = 2, fDatatype = 3 };
    enum { lVeldnaam = 0, lDisplayname = 1, lDatatype = 2 };

    explicit TdlgInvoerFilter(QWidget *owner);

    TGridDataSet *cdsFilter = nullptr;
    TGridDataSet *cdsVeldlijst = nullptr;
    TDataSource *dsLookupVeld = nullptr;
    TcxGridDBTableView *grdFilterView = nullptr;
    QAction *aWisAlle = nullptr;
    QAction *aToepassen = nullptr;
    TdxWqkBtn *dxWqkBtn1 = nullptr;
    TdxWqkBtn *dxWqkBtn2 = nullptr;

    void SetView(TcxGridDBTableView *view);
    TcxGridDBTableView *View() const { return m_view; }
    void SetExclusions(TGridDataSet *source);
    void ApplyFilter();
    // False without source or when it is closed; otherwise whether it has a
    // record whose BRONVELDNAAM is the field name.
    static bool IsExcluded(const TGridDataSet *source, const QString &fieldName);

    void aToepassenExecute();
    void aWisAlleExecute();
    void cdsFilterVeldChange();
    // Enter, from the grid or its cell editor.
    void grdFilterViewKeyUp(int key);

    void btnOKClick() override;
    void EscapePressed() override;
    void UpdateActions() override;

protected:
    void AfterShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RebuildRows();
    bool Excluded(const QString &fieldName) const { return IsExcluded(m_exclusions, fieldName); }

    TcxGridDBTableView *m_view = nullptr;
    TGridDataSet *m_exclusions = nullptr;
};
