#pragma once

// The base of the newer windows that show data: the form root with the
// main data source dsMain, the operator list of the filter dialog and the
// data actions (copy to clipboard, search, search next, filter, clear
// filter, Excel, performance mode).
//
// Descendants name their main grid (MainGrid), the column searches and
// filters start from (SearchItem) and the fields the filter leaves alone
// (FilterFieldSource). The actions work on the main grid, or without one on
// the grid that has the focus. Action states are brought up to date by
// UpdateActions, which the window runs on every focus change and while it
// is shown.
//
// A data change of dsMain clears a non-required text or integer field left
// empty to null; any other change goes to FieldLookup, which refuses a
// read-only data field with "Veld <field> van <dataset> is Alleen lezen.
// Bewerking afgebroken.".
//
// Window thread only.

#include "dataforms/grid_dataset.h"
#include "dataforms/ui/plonix_form.h"

#include <QList>

#include <functional>
#include <optional>

class QAction;
class QTimer;
class TcxButtonEdit;
class TcxGridDBTableView;
class TcxVerticalGrid;
class TPlonixEditRepository;

class TPlonixDBForm : public TPlonixForm {
    Q_OBJECT
public:
    explicit TPlonixDBForm(QWidget *parent = nullptr);
    ~TPlonixDBForm() override;

    TDataSource *dsMain = nullptr;
    // OPERATOR (the filter operator's name) and DISPLAYNAME, 14 rows.
    TGridDataSet *cdsOperator = nullptr;
    TDataSource *dsLookupOperator = nullptr;
    // The ready-made cell editors (edit_repository.h).
    TPlonixEditRepository *PlonixEditRepository = nullptr;

    QAction *aCopyActiveView = nullptr;
    QAction *aStartSearch = nullptr;
    QAction *aContinueSearch = nullptr;
    QAction *aGridFilter = nullptr;
    QAction *aWisGridFilter = nullptr;
    QAction *aExportNaarExcel = nullptr;
    QAction *aPerformance = nullptr;

    // Search, filter, clear filter, Excel, performance mode.
    const QList<QAction *> &OwnActions() const { return m_ownActions; }
    bool PerformanceMode() const { return m_performanceMode; }

    virtual void IdleHook() {}
    virtual bool IsBusy() const { return m_busy; }
    virtual void SetBusy(bool busy) { m_busy = busy; }
    virtual TcxGridDBTableView *MainGrid() const { return nullptr; }
    // The search column of the main grid; -1 for none.
    virtual int SearchItem() const { return -1; }
    // A dataset with the text field BRONVELDNAAM; none in the base.
    virtual TGridDataSet *FilterFieldSource() const { return nullptr; }
    // Mode 1: a lookup asked for with the edit button; mode 0: the check
    // after a data change. `result` is what a lookup found.
    virtual void FieldLookup(TGridDataSet *dataSet, int field, const QString &text, QString &result, int mode);
    virtual bool IsGridFocused(const TcxGridDBTableView *grid) const;
    virtual bool IsVerticalGridFocused(const TcxVerticalGrid *grid) const;
    virtual void ValueFilter(TcxGridDBTableView *view);
    virtual void ShowHeaderFilter(TcxGridDBTableView *view);
    virtual TcxGridDBTableView *FocusedGrid() const;
    virtual void RefreshView(TcxGridDBTableView *view, bool force, bool duringSearch);
    // Editing or inserting: posts when forced or modified, else cancels.
    virtual void PostOrCancel(bool force);
    virtual void PerformanceModeChanged(bool) {}
    virtual void CustomHook() {}

    // The grid the actions work on: MainGrid, else FocusedGrid.
    TcxGridDBTableView *ActionGrid() const;
    virtual void UpdateActions();
    // Gives the buttons btnGlobalAction1 to 5 the own actions in list order
    // (descendants call it once their buttons exist).
    void BindGlobalActionButtons();

    virtual void dsMainDataChange(int field);
    void aCopyActiveViewExecute();
    void aStartSearchExecute();
    void aContinueSearchExecute();
    // The buttons of the button edits: 0 the lookup (FieldLookup, mode 1),
    // 1 the on-screen keyboard. An editor inside a grid works on the grid's
    // focused cell; `editor` may be null for a cell without open editor
    // (F2 on it).
    virtual void PlonixEditButtonItemPropertiesButtonClick(TcxButtonEdit *editor, int buttonIndex);
    virtual void PlonixEditPDAKeyboardPropertiesButtonClick(TcxButtonEdit *editor);
    void GridEditButtonClick(TcxGridDBTableView *view, TcxButtonEdit *editor, int buttonIndex);
    // The same for an editor in a vertical grid: the lookup (no field) or the
    // keyboard gives the row its new value, which is posted at once.
    void VerticalGridEditButtonClick(TcxVerticalGrid *grid, TcxButtonEdit *editor, int buttonIndex);

    void aGridFilterExecute();
    void aWisGridFilterExecute();
    void aExportNaarExcelExecute();
    void aPerformanceExecute();

    // How the search box asks; nothing when cancelled. Tests replace it.
    using TSearchQuery = std::function<std::optional<QString>(const QString &caption, const QString &prompt)>;
    static void SetSearchQuery(TSearchQuery query);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *MakeDataAction(const QString &name, const QString &caption, const QString &hint,
                            const QKeySequence &shortcut, void (TPlonixDBForm::*handler)());

    bool m_busy = false;
    bool m_performanceMode = true;
    bool m_buttonsBound = false;
    QList<QAction *> m_ownActions;
    QTimer *m_updateTimer = nullptr;
    QMetaObject::Connection m_focusLink;
};
