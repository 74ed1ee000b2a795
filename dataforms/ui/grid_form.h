#pragma once

// The framework's window for browsing and editing one dataset in one grid
// (TQGridForm): a bar with the record buttons, the navigator and the search
// box with its column chooser; the main grid grdMainView; a bottom bar with
// the data form's action buttons and "Sluiten"; a status bar of eight
// panels (0 shows "Gewijzigd" while the record holds unsaved changes).
//
// Record actions: new (F9) inserts at the current position, edit (F8),
// delete (F10, asks "Verwijderen?", Nee preselected), save (Ctrl+S) and
// cancel. New, edit and closing the window ask "Wijzigingen opslaan?" (Ja,
// Nee, Annuleren) while the record holds unsaved changes; Annuleren ends the
// action or keeps the window open (its settings were stored already).
//
// Search: 250 ms after the last change of the search text, either (no
// column chosen) the rows are filtered to those in which some visible
// column contains the text, and the first row whose first field begins
// with it is focused; or (a column chosen: the grid is sorted on it) the
// row that begins with the longest beginning of the text is focused,
// without filter. Choosing a column after a search over all columns removes
// that filter. The column list is built at every activation from the
// columns whose filtering is on; a hidden column has it switched off.
//
// Column headers show their filter: the caption, " [", the filter text and
// "]" (not for a bare "%"). Above the grid the filter box shows the whole
// filter in words while there is one, with its on/off switch and its clear
// button; cells that are too narrow show their text as hint; the row
// indicator marks the focused row and whether it is edited or new.
//
// The whole layout of grdMainView is kept per user and window class
// ("grdMainView;Tag;1" in the settings store's item list).
//
// dsMainStateChange and dsMainUpdateData are offered for descendants to
// bind to dsMain (the required-field check); the form binds neither.
//
// Window thread only.

#include "dataforms/ui/plonix_db_form.h"

#include <QEvent>
#include <QList>
#include <QVariant>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QStatusBar;
class QTabWidget;
class QToolButton;
class TcxGridFilterBox;
class TdxWqkBtn;
class TWqkSpeedButton;

class TQGridForm : public TPlonixDBForm {
    Q_OBJECT
public:
    // The message that gives the grid the focus (posted by descendants).
    static constexpr QEvent::Type kFocusGridEvent = static_cast<QEvent::Type>(QEvent::User + 1);

    explicit TQGridForm(QWidget *parent = nullptr);

    QFrame *pnlSelection = nullptr;
    QFrame *pnlTop = nullptr;
    QFrame *pnlZoek = nullptr;
    QComboBox *cmbbxZoekenOp = nullptr;
    QLineEdit *edtZoek = nullptr;
    QFrame *pnlButtons = nullptr;
    TWqkSpeedButton *WqkNewSpBtn = nullptr;
    TWqkSpeedButton *WqkEditSpBtn = nullptr;
    TWqkSpeedButton *WqkDeleteSpBtn = nullptr;
    TWqkSpeedButton *WqkSaveSpBtn = nullptr;
    TWqkSpeedButton *WqkCancelSpBtn = nullptr;
    QFrame *DBNav = nullptr;
    QTabWidget *PageControlSTF = nullptr;
    QWidget *TSBrowse = nullptr;
    QLabel *pnlGridTitel = nullptr;
    QFrame *pnlSortFilter = nullptr;
    QComboBox *cbxSortering = nullptr;
    QComboBox *cbxFilter = nullptr;
    QToolButton *btnSortering = nullptr;
    QToolButton *btnFilter = nullptr;
    QFrame *pnlSpecialButtons = nullptr;
    QFrame *pnlGrid = nullptr;
    // grdMainLevel1's place: shows the current view.
    QStackedWidget *grdMain = nullptr;
    TcxGridDBTableView *grdMainView = nullptr;
    // The filter box of the current view, above the grid.
    TcxGridFilterBox *grdMainFilterBox = nullptr;
    QFrame *pnlBottom = nullptr;
    QFrame *pnlGlobalActions = nullptr;
    QList<QToolButton *> btnGlobalAction;  // 1 to 6 at 0 to 5
    TdxWqkBtn *btnClose = nullptr;
    QStatusBar *sbMain = nullptr;
    QMenu *mnuGrid = nullptr;
    QTimer *ZoekTimer = nullptr;

    QAction *aNew = nullptr;
    QAction *aEdit = nullptr;
    QAction *aDelete = nullptr;
    QAction *aSave = nullptr;
    QAction *aCancel = nullptr;
    QAction *aVeldFilter = nullptr;
    QAction *aPopupfilter = nullptr;
    QAction *aSelectieFilter = nullptr;
    QAction *aToggleAutoWidth = nullptr;

    // The status bar's panel (0 to 7).
    QString PanelText(int panel) const;
    void SetPanelText(int panel, const QString &text);

    TcxGridDBTableView *MainGrid() const override { return m_currentView; }
    TcxGridDBTableView *CurrentView() const { return m_currentView; }
    virtual void SetGridView(TcxGridDBTableView *view);
    virtual void SetGridOption(int value) { m_gridOption = value; }
    int GridOption() const { return m_gridOption; }
    // The first field of the main dataset.
    virtual QString SearchFieldName() const;
    virtual bool IsReadOnly() const { return false; }
    virtual void FocusGrid();

    bool ReadOnlyState() const { return m_readOnly; }
    void SetReadOnlyState(bool readOnly);
    void FillSearchColumns();
    void ApplySearchColumn();
    // The number of rows the view shows afterwards.
    int ApplySearch(const QString &text);
    // The column an entry of the search-column list stands for; -1 none.
    int SearchColumnOf(int comboIndex) const;

    void aNewExecute();
    void aEditExecute();
    void aDeleteExecute();
    void aSaveExecute();
    void aCancelExecute();
    void aVeldFilterExecute();
    void aPopupfilterExecute();
    void aSelectieFilterExecute();
    void aToggleAutoWidthExecute();
    void ActionListUpdate();
    void UpdateActions() override;
    void DBNavButtonsButtonClick(int index);
    void edtZoekChange();
    void ZoekTimerTimer();
    void cmbbxZoekenOpChange();
    void dsMainDataChange(int field) override;
    void dsMainStateChange();
    // Set *abort to stop the post.
    void dsMainUpdateData(bool *abort);
    // The header text of a column: the caption, with its filter.
    QString grdMainViewCustomDrawColumnHeader(int column, const QString &caption) const;
    void grdMainViewSelectionChanged();
    void grdMainViewFocusedRecordChanged(int previousRow);
    void FormActivate();

protected:
    void AfterShow() override;
    bool CanCloseAfterSave() override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *MakeRecordAction(const QString &name, const QString &caption, const QKeySequence &shortcut,
                              void (TQGridForm::*handler)());
    // Ja posts, Nee cancels; false for Annuleren.
    bool AskToSaveChanges();
    bool HoldsUnsavedChanges() const;
    void BuildLayout();
    bool edtZoekKeyDown(int key);

    TcxGridDBTableView *m_currentView = nullptr;
    int m_rememberedIndex = -1;
    bool m_readOnly = false;
    bool m_selecting = false;
    int m_gridOption = 0;
    QVariant m_bookmark;
    QList<QLabel *> m_panels;
};
