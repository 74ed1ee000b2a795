/*
 * Builds a window around a record grid, with search box, record buttons, navigator and status bar,
 * and joins them to the dataset of dsMain. Commands run through actions, whose enabled and visible
 * states the buttons and menu entries follow; dsMainStateChange and ActionListUpdate set the
 * enabled states. Typing restarts a timer that ends in ApplySearch, which filters when no search
 * column is chosen and otherwise locates a row. m_currentView is the view that search, navigation
 * and filter commands work on, and m_rememberedIndex holds the search choice between activations.
 * BuildLayout must run before the rest of the construction, which uses its widgets.
 */
#include "dataforms/ui/grid_form.h"

#include "dataforms/ui/grid_utilities.h"
#include "dataforms/ui/grid_view.h"
#include "dataforms/ui/style_sheets.h"
#include "dataforms/ui/plonix_message.h"
#include "dataforms/ui/speed_buttons.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kGridFormSection = QStringLiteral("TQGRIDFORM");

QFrame *Panel(const QString &name, QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    return panel;
}

struct TPanelPlace {
    int width;
    Qt::Alignment alignment;
};
// One entry per status panel, left to right; the position is the number SetPanelText takes. Panel
// 0 shows the changed mark and panels 4 to 6 the key hints, so an entry put in between shifts
// those numbers.
const TPanelPlace kPanels[] = {
    {60, Qt::AlignCenter}, {140, Qt::AlignCenter}, {60, Qt::AlignLeft}, {60, Qt::AlignLeft},
    {80, Qt::AlignCenter}, {80, Qt::AlignCenter}, {80, Qt::AlignCenter}, {50, Qt::AlignLeft},
};

// Keeps the dataset's controls still while a search rearranges the rows.
class TUpdatesOff {
public:
    // The destructor switches painting on again whatever it was before, so an inner guard on the
    // same widget ends the outer one's effect early. Use it on one level at a time.
    explicit TUpdatesOff(QWidget *widget) : m_widget(widget) { m_widget->setUpdatesEnabled(false); }
    ~TUpdatesOff() { m_widget->setUpdatesEnabled(true); }

private:
    QWidget *m_widget;
};

}  // namespace

TQGridForm::TQGridForm(QWidget *parent) : TPlonixDBForm(parent)
{
    BuildLayout();

    aNew = MakeRecordAction(QStringLiteral("aNew"), QString(), QKeySequence(Qt::Key_F9), &TQGridForm::aNewExecute);
    aEdit = MakeRecordAction(QStringLiteral("aEdit"), QString(), QKeySequence(Qt::Key_F8), &TQGridForm::aEditExecute);
    aDelete = MakeRecordAction(QStringLiteral("aDelete"), QString(), QKeySequence(Qt::Key_F10),
                               &TQGridForm::aDeleteExecute);
    aSave = MakeRecordAction(QStringLiteral("aSave"), QString(), QKeySequence(Qt::CTRL | Qt::Key_S),
                             &TQGridForm::aSaveExecute);
    aCancel = MakeRecordAction(QStringLiteral("aCancel"), QString(), QKeySequence(), &TQGridForm::aCancelExecute);
    aVeldFilter = MakeRecordAction(QStringLiteral("aVeldFilter"), QStringLiteral("VeldFilter"),
                                   QKeySequence(Qt::CTRL | Qt::Key_F7), &TQGridForm::aVeldFilterExecute);
    aPopupfilter = MakeRecordAction(QStringLiteral("aPopupfilter"), QStringLiteral("Popupfilter"),
                                    QKeySequence(Qt::CTRL | Qt::Key_F6), &TQGridForm::aPopupfilterExecute);
    aSelectieFilter = MakeRecordAction(QStringLiteral("aSelectieFilter"), QStringLiteral("Selectie filter"),
                                       QKeySequence(Qt::CTRL | Qt::Key_F5), &TQGridForm::aSelectieFilterExecute);
    aToggleAutoWidth = MakeRecordAction(QStringLiteral("aToggleAutoWidth"), QStringLiteral("Autobreedte wissel"),
                                        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F11),
                                        &TQGridForm::aToggleAutoWidthExecute);
    aToggleAutoWidth->setCheckable(true);
    aToggleAutoWidth->setChecked(true);
    // The check flips before the handler runs, as the action's own toggle.

    const struct {
        TWqkSpeedButton *button;
        QAction *action;
    } bindings[] = {{WqkNewSpBtn, aNew}, {WqkEditSpBtn, aEdit}, {WqkDeleteSpBtn, aDelete},
                    {WqkSaveSpBtn, aSave}, {WqkCancelSpBtn, aCancel}};
    for (const auto &binding : bindings) {
        // The hint is read before setDefaultAction, which copies the action's text and tooltip to
        // the button. The action itself has an empty caption, so its tooltip and icon text come
        // from the button.
        const QString hint = binding.button->GetHint();
        binding.action->setToolTip(hint);
        binding.action->setIconText(hint);
        binding.button->setDefaultAction(binding.action);
        binding.button->setToolTip(hint);
        // The button follows its action's visibility too (read-only windows).
        TWqkSpeedButton *button = binding.button;
        QAction *action = binding.action;
        connect(action, &QAction::changed, button, [button, action] { button->setVisible(action->isVisible()); });
    }

    mnuGrid = new QMenu(this);
    mnuGrid->setObjectName(QStringLiteral("mnuGrid"));
    // The record actions have no caption, so the menu gets entries of its own that trigger them.
    // An entry copies the enabled and visible state each time its action changes.
    for (const auto &[caption, action] : {std::pair{"Nieuw", aNew}, std::pair{"Wijzigen", aEdit},
                                          std::pair{"Verwijderen", aDelete}}) {
        QAction *entry = mnuGrid->addAction(QString::fromLatin1(caption), action, &QAction::trigger);
        QAction *bound = action;
        connect(bound, &QAction::changed, entry, [entry, bound] {
            entry->setEnabled(bound->isEnabled());
            entry->setVisible(bound->isVisible());
        });
    }

    ZoekTimer = new QTimer(this);
    ZoekTimer->setObjectName(QStringLiteral("ZoekTimer"));
    ZoekTimer->setInterval(250);
    // A coarse timer may fire up to 5% early: the search waits the whole
    // quarter second after the last key.
    ZoekTimer->setTimerType(Qt::PreciseTimer);
    ZoekTimer->setSingleShot(true);
    connect(ZoekTimer, &QTimer::timeout, this, [this] { RunReported([this] { ZoekTimerTimer(); }); });
    connect(edtZoek, &QLineEdit::textChanged, this, &TQGridForm::edtZoekChange);
    connect(cmbbxZoekenOp, &QComboBox::currentIndexChanged, this,
            [this] { RunReported([this] { cmbbxZoekenOpChange(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    for (QComboBox *combo : {cbxSortering, cbxFilter}) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            if (m_currentView != nullptr && m_currentView->isVisible() && m_currentView->focusPolicy() != Qt::NoFocus)
                m_currentView->setFocus();
        });
    }

    // The whole layout of the grid, per user.
    PlonixFormSaver()->Items.append(QStringLiteral("grdMainView;Tag;1"));

    grdMainView->SetDataSet(nullptr);
    // Follows the data source: a dataset given to dsMain later reaches the grid at the next state
    // change. The test keeps a plain change between browse and edit from setting the same dataset
    // again.
    connect(dsMain, &TDataSource::StateChange, this, [this] {
        // The grid shows whatever dataset the main source has.
        if (grdMainView->DataSet() != dsMain->DataSet())
            grdMainView->SetDataSet(dsMain->DataSet());
    });
    grdMainView->FilterModel().HeaderText = [this](int column, const QString &caption) {
        return grdMainViewCustomDrawColumnHeader(column, caption);
    };
    connect(grdMainView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TQGridForm::grdMainViewSelectionChanged);
    connect(grdMainView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &, const QModelIndex &previous) {
                grdMainViewFocusedRecordChanged(previous.isValid() ? previous.row() : -1);
            });

    // Creation: the current view, no search column, the record actions by
    // the window's kind.
    m_currentView = grdMainView;
    // Set first, as ApplySearchColumn compares with it. The window is not shown yet, so
    // cmbbxZoekenOpChange handles the column only; it runs no search and moves no focus.
    m_rememberedIndex = cmbbxZoekenOp->currentIndex();
    cmbbxZoekenOpChange();
    SetReadOnlyState(IsReadOnly());
    resize(760, 520);
}

// Creates the widgets from top to bottom and adds each band to the outer layout in that order; the
// page control takes the spare height. Qt parents free their children, so the members are plain
// pointers. Apart from the navigator buttons no signals are connected here; the constructor does
// that.
void TQGridForm::BuildLayout()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    pnlSelection = Panel(QStringLiteral("pnlSelection"), this);
    pnlSelection->setFixedHeight(25);
    outer->addWidget(pnlSelection);

    pnlTop = Panel(QStringLiteral("pnlTop"), this);
    pnlTop->setFixedHeight(29);
    auto *top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(4, 2, 4, 2);
    pnlZoek = Panel(QStringLiteral("pnlZoek"), pnlTop);
    auto *zoek = new QHBoxLayout(pnlZoek);
    zoek->setContentsMargins(0, 0, 0, 0);
    zoek->addWidget(new QLabel(QStringLiteral("Zoeken op:"), pnlZoek));
    cmbbxZoekenOp = new QComboBox(pnlZoek);
    cmbbxZoekenOp->setObjectName(QStringLiteral("cmbbxZoekenOp"));
    cmbbxZoekenOp->setEditable(false);
    cmbbxZoekenOp->setMinimumWidth(140);
    zoek->addWidget(cmbbxZoekenOp);
    auto *label = new QLabel(QStringLiteral("&Zoek:"), pnlZoek);
    zoek->addWidget(label);
    edtZoek = new QLineEdit(pnlZoek);
    edtZoek->setObjectName(QStringLiteral("edtZoek"));
    label->setBuddy(edtZoek);
    zoek->addWidget(edtZoek);
    top->addWidget(pnlZoek);
    top->addStretch();

    pnlButtons = Panel(QStringLiteral("pnlButtons"), pnlTop);
    auto *buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(1);
    WqkNewSpBtn = new TWqkNewSpBtn(pnlButtons);
    WqkEditSpBtn = new TWqkEditSpBtn(pnlButtons);
    WqkDeleteSpBtn = new TWqkDeleteSpBtn(pnlButtons);
    WqkSaveSpBtn = new TWqkSaveSpBtn(pnlButtons);
    WqkCancelSpBtn = new TWqkCancelSpBtn(pnlButtons);
    const char *names[] = {"WqkNewSpBtn", "WqkEditSpBtn", "WqkDeleteSpBtn", "WqkSaveSpBtn", "WqkCancelSpBtn"};
    int n = 0;
    for (TWqkSpeedButton *button : {WqkNewSpBtn, WqkEditSpBtn, WqkDeleteSpBtn, WqkSaveSpBtn, WqkCancelSpBtn}) {
        button->setObjectName(QString::fromLatin1(names[n++]));
        buttons->addWidget(button);
    }
    DBNav = Panel(QStringLiteral("DBNav"), pnlButtons);
    auto *nav = new QHBoxLayout(DBNav);
    nav->setContentsMargins(6, 0, 0, 0);
    nav->setSpacing(1);
    // The index is the code DBNavButtonsButtonClick switches on, not a position: the buttons here
    // use 0, 2, 3, 5 and 12.
    const struct {
        int index;
        const char *text;
        const char *hint;
    } navButtons[] = {{0, "|<", "Eerste"}, {2, "<", "Vorige"}, {3, ">", "Volgende"}, {5, ">|", "Laatste"},
                      {12, "\u21BB", "Vernieuwen"}};
    for (const auto &entry : navButtons) {
        auto *button = new QToolButton(DBNav);
        button->setObjectName(QStringLiteral("DBNavButton%1").arg(entry.index));
        button->setText(QString::fromUtf8(entry.text));
        button->setToolTip(QString::fromLatin1(entry.hint));
        button->setAutoRaise(true);
        button->setFixedSize(22, 22);
        // A click must not take the focus from the grid or the search box.
        button->setFocusPolicy(Qt::NoFocus);
        const int index = entry.index;
        connect(button, &QToolButton::clicked, this,
                [this, index] { RunReported([this, index] { DBNavButtonsButtonClick(index); }); });
        nav->addWidget(button);
    }
    buttons->addWidget(DBNav);
    top->addWidget(pnlButtons);
    outer->addWidget(pnlTop);

    PageControlSTF = new QTabWidget(this);
    PageControlSTF->setObjectName(QStringLiteral("PageControlSTF"));
    TSBrowse = new QWidget(PageControlSTF);
    TSBrowse->setObjectName(QStringLiteral("TSBrowse"));
    PageControlSTF->addTab(TSBrowse, QStringLiteral("&Bladeren"));
    PageControlSTF->tabBar()->hide();
    PageControlSTF->setDocumentMode(true);
    auto *browse = new QVBoxLayout(TSBrowse);
    browse->setContentsMargins(0, 0, 0, 0);
    browse->setSpacing(0);
    pnlGridTitel = new QLabel(TSBrowse);
    pnlGridTitel->setObjectName(QStringLiteral("pnlGridTitel"));
    pnlGridTitel->setFixedHeight(37);
    pnlGridTitel->setAutoFillBackground(true);
    QPalette titel = pnlGridTitel->palette();
    titel.setColor(QPalette::Window, palette().color(QPalette::Highlight));
    titel.setColor(QPalette::WindowText, Qt::white);
    pnlGridTitel->setPalette(titel);
    QFont arial(QStringLiteral("Arial"));
    arial.setBold(true);
    arial.setPixelSize(21);
    pnlGridTitel->setFont(arial);
    pnlGridTitel->setContentsMargins(8, 0, 8, 0);
    browse->addWidget(pnlGridTitel);

    pnlSortFilter = Panel(QStringLiteral("pnlSortFilter"), TSBrowse);
    auto *sortFilter = new QHBoxLayout(pnlSortFilter);
    sortFilter->setContentsMargins(4, 2, 4, 2);
    auto addChooser = [&](const QString &caption, QComboBox *&combo, QToolButton *&button, const QString &name) {
        auto *chooserLabel = new QLabel(caption, pnlSortFilter);
        combo = new QComboBox(pnlSortFilter);
        combo->setObjectName(QStringLiteral("cbx") + name);
        chooserLabel->setBuddy(combo);
        button = new QToolButton(pnlSortFilter);
        button->setObjectName(QStringLiteral("btn") + name);
        sortFilter->addWidget(chooserLabel);
        sortFilter->addWidget(combo, 1);
        sortFilter->addWidget(button);
    };
    addChooser(QStringLiteral("&Sortering"), cbxSortering, btnSortering, QStringLiteral("Sortering"));
    addChooser(QStringLiteral("&Filter"), cbxFilter, btnFilter, QStringLiteral("Filter"));
    pnlSortFilter->hide();
    browse->addWidget(pnlSortFilter);

    auto *gridRow = new QHBoxLayout();
    gridRow->setContentsMargins(0, 0, 0, 0);
    pnlGrid = Panel(QStringLiteral("pnlGrid"), TSBrowse);
    auto *gridLayout = new QVBoxLayout(pnlGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    // A stack, so that SetGridView can put another view in the same place and switch to it.
    grdMain = new QStackedWidget(pnlGrid);
    grdMain->setObjectName(QStringLiteral("grdMain"));
    grdMainView = new TcxGridDBTableView(grdMain);
    grdMainView->setObjectName(QStringLiteral("grdMainView"));
    grdMainView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdMainView->setShowGrid(true);
    grdMainView->setWordWrap(false);
    grdMainView->horizontalHeader()->setStretchLastSection(true);
    // Cell hints, the row indicator, only vertical lines and the default
    // style sheet; the filter box above the grid.
    grdMainView->CellHints = true;
    grdMainView->SetIndicator(true);
    grdMainView->SetGridLinesVertical(true);
    ApplyTableViewStyleSheetDefault(grdMainView);
    grdMain->addWidget(grdMainView);
    grdMainFilterBox = new TcxGridFilterBox(pnlGrid);
    grdMainFilterBox->SetView(grdMainView);
    gridLayout->addWidget(grdMainFilterBox);
    gridLayout->addWidget(grdMain);
    gridRow->addWidget(pnlGrid, 1);
    pnlSpecialButtons = Panel(QStringLiteral("pnlSpecialButtons"), TSBrowse);
    pnlSpecialButtons->setFixedWidth(105);
    new QVBoxLayout(pnlSpecialButtons);
    gridRow->addWidget(pnlSpecialButtons);
    browse->addLayout(gridRow, 1);
    outer->addWidget(PageControlSTF, 1);

    pnlBottom = Panel(QStringLiteral("pnlBottom"), this);
    auto *bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(4, 3, 4, 3);
    pnlGlobalActions = Panel(QStringLiteral("pnlGlobalActions"), pnlBottom);
    auto *global = new QHBoxLayout(pnlGlobalActions);
    global->setContentsMargins(0, 0, 0, 0);
    global->setSpacing(2);
    // Named from 1 to 6 but held from 0, so btnGlobalAction[5] below is the button named
    // btnGlobalAction6. They start hidden.
    for (int i = 1; i <= 6; ++i) {
        auto *button = new QToolButton(pnlGlobalActions);
        button->setObjectName(QStringLiteral("btnGlobalAction%1").arg(i));
        // The actions bound later carry captions ("Start zoeken", "Excel")
        // and no glyphs: the button grows with its caption.
        button->setFixedHeight(22);
        button->setMinimumWidth(22);
        button->hide();
        global->addWidget(button);
        btnGlobalAction.append(button);
    }
    QPalette green = btnGlobalAction[5]->palette();
    green.setColor(QPalette::Button, Qt::green);
    btnGlobalAction[5]->setAutoFillBackground(true);
    btnGlobalAction[5]->setPalette(green);
    bottom->addWidget(pnlGlobalActions);
    bottom->addStretch();
    btnClose = new TdxWqkBtn(QStringLiteral("Sluiten"), pnlBottom);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    bottom->addWidget(btnClose);
    outer->addWidget(pnlBottom);

    sbMain = new QStatusBar(this);
    sbMain->setObjectName(QStringLiteral("sbMain"));
    sbMain->setSizeGripEnabled(false);
    for (const TPanelPlace &place : kPanels) {
        auto *panel = new QLabel(sbMain);
        panel->setFixedWidth(place.width);
        panel->setAlignment(place.alignment | Qt::AlignVCenter);
        panel->setFrameShape(QFrame::StyledPanel);
        sbMain->addWidget(panel);
        m_panels.append(panel);
    }
    // Start texts; dsMainStateChange replaces or empties them once the data source reports a
    // state.
    m_panels[4]->setText(QStringLiteral("F8 = Wijzigen"));
    m_panels[5]->setText(QStringLiteral("F9 = Nieuw"));
    m_panels[6]->setText(QStringLiteral("F10 = Wissen"));
    outer->addWidget(sbMain);
}

// Makes one action of the window. addAction is needed for the shortcut to work at all, and the
// shortcut context limits it to this window and its children, so two open windows can both use F9.
// The handler runs inside RunReported; its pointer is captured by value, since the connected
// lambda outlives this call.
QAction *TQGridForm::MakeRecordAction(const QString &name, const QString &caption, const QKeySequence &shortcut,
                                      void (TQGridForm::*handler)())
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this, [this, handler] { RunReported([&] { (this->*handler)(); }); });
    return action;
}

QString TQGridForm::PanelText(int panel) const
{
    return panel >= 0 && panel < m_panels.size() ? m_panels[panel]->text() : QString();
}

void TQGridForm::SetPanelText(int panel, const QString &text)
{
    if (panel >= 0 && panel < m_panels.size())
        m_panels[panel]->setText(text);
}

// Makes view the current one. A view new to the stack is added, which makes the stack its parent
// and so its owner; one already there is only brought to the front. The filter box moves along, so
// that it belongs to the view on show. Null changes nothing.
void TQGridForm::SetGridView(TcxGridDBTableView *view)
{
    if (view == nullptr)
        return;
    if (grdMain->indexOf(view) < 0)
        grdMain->addWidget(view);
    grdMain->setCurrentWidget(view);
    m_currentView = view;
    grdMainFilterBox->SetView(view);
}

// The field ApplySearch locates in when no search column is chosen: the dataset's first, or an
// empty name without a dataset or fields.
QString TQGridForm::SearchFieldName() const
{
    TGridDataSet *dataSet = dsMain->DataSet();
    return dataSet != nullptr && !dataSet->Fields().empty() ? dataSet->Fields().front().FieldName : QString();
}

void TQGridForm::FocusGrid()
{
    if (m_currentView != nullptr && m_currentView->isVisible() && m_currentView->isEnabled() &&
        m_currentView->focusPolicy() != Qt::NoFocus)
        m_currentView->setFocus();
}

void TQGridForm::SetReadOnlyState(bool readOnly)
{
    m_readOnly = readOnly;
    // Hides instead of disabling, since dsMainStateChange keeps changing the enabled state.
    // Buttons and menu entries follow through the actions' changed signal.
    for (QAction *action : {aNew, aEdit, aSave, aDelete, aCancel})
        action->setVisible(!readOnly);
}

// ---- Activation and the search-column list ------------------------------------------------

void TQGridForm::AfterShow()
{
    TPlonixDBForm::AfterShow();
    FormActivate();
}

void TQGridForm::changeEvent(QEvent *event)
{
    TPlonixDBForm::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TQGridForm::FormActivate()
{
    FillSearchColumns();
}

// Rebuilds the combo box from the main grid's headers in the order the user sees them, each item
// carrying its column number as data. It runs at each activation, so moved, hidden or shown
// columns come through.
void TQGridForm::FillSearchColumns()
{
    if (!cmbbxZoekenOp->isVisible())
        return;
    // clear and addItem change the current index. Without the blocker such a change would run a
    // search and move the focus, and would overwrite m_rememberedIndex before it is used below.
    const QSignalBlocker quiet(cmbbxZoekenOp);
    cmbbxZoekenOp->clear();
    const QHeaderView *header = grdMainView->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        // A column the user cannot see is not searched, nor filtered when
        // it is shown again.
        if (header->isSectionHidden(column))
            grdMainView->SetColumnFiltering(column, false);
        if (grdMainView->ColumnFiltering(column))
            cmbbxZoekenOp->addItem(grdMainView->ColumnCaption(column), column);
    }
    // The choice is remembered by position. With 2 remembered and three items in the list, item 2
    // is chosen again; with two items left the result is -1, no search column.
    cmbbxZoekenOp->setCurrentIndex(m_rememberedIndex < cmbbxZoekenOp->count() ? m_rememberedIndex : -1);
}

// Translates a position in the combo box to a column number. The two differ as soon as columns are
// moved, hidden or not filterable: with column 0 hidden, position 0 may stand for column 1. No
// choice gives -1.
int TQGridForm::SearchColumnOf(int comboIndex) const
{
    if (comboIndex < 0 || comboIndex >= cmbbxZoekenOp->count())
        return -1;
    return cmbbxZoekenOp->itemData(comboIndex).toInt();
}

// ApplySearchColumn needs the old m_rememberedIndex to see what changed, so the new one is stored
// after it. The assignment at the end also covers the cases where that method returned early.
void TQGridForm::cmbbxZoekenOpChange()
{
    ApplySearchColumn();
    if (cmbbxZoekenOp->isVisible()) {
        ApplySearch(edtZoek->text());
        // Back to the search box, to type on.
        edtZoek->setFocus();
    }
    m_rememberedIndex = cmbbxZoekenOp->currentIndex();
}

void TQGridForm::ApplySearchColumn()
{
    if (pnlZoek->isHidden() || m_currentView == nullptr)
        return;
    TcxGridDBTableView *view = m_currentView;
    const int index = cmbbxZoekenOp->currentIndex();
    const int column = SearchColumnOf(index);
    // The same choice, and the view already searches that column: sorting and filter stay as the
    // user has them.
    if (index == m_rememberedIndex && index >= 0 && column == view->IncSearchItem)
        return;
    TUpdatesOff still(view);
    if (m_rememberedIndex == -1 && index >= 0) {
        // The search over all columns filtered; a column search does not.
        view->FilterModel().ChangeFilter([](TGridFilter &filter) {
            filter.Clear();
            filter.Active = false;
        });
    }
    // Incremental search is off while the sorting and the search column change, and stays off when
    // no column is chosen.
    view->IncSearch = false;
    if (index >= 0) {
        // A column already sorted on keeps its direction, descending included.
        if (view->SortedColumn() != column)
            view->SortOnColumn(column, Qt::AscendingOrder);
        view->IncSearchItem = column;
        view->IncSearch = true;
    }
    m_rememberedIndex = index;
}

// Searches the current view for text and returns the number of rows it then shows. Without a
// chosen column it filters on the text between percent signs; with one it adds no condition and
// moves the focus to the best match. No view or dataset gives 0, and a closed dataset is opened
// first.
int TQGridForm::ApplySearch(const QString &text)
{
    TcxGridDBTableView *view = m_currentView;
    TGridDataSet *dataSet = view != nullptr ? view->DataSet() : nullptr;
    if (dataSet == nullptr)
        return 0;
    TUpdatesOff still(view);
    if (!dataSet->Active())
        dataSet->Open();
    // A filter that was switched off but still has items counts again, for both ways of searching.
    view->FilterModel().ChangeFilter([](TGridFilter &filter) { filter.Active = filter.HasItems(); });
    const int chosen = SearchColumnOf(cmbbxZoekenOp->currentIndex());
    if (chosen < 0) {
        const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
        const int searchColumn = SearchItem();
        view->FilterModel().ChangeFilter([&](TGridFilter &filter) {
            filter.Clear();
            // A search item from the form limits the filter to that one column. Otherwise each
            // visible column gets an item in the "or" list, so a row stays when one of them
            // contains the text.
            if (searchColumn >= 0 && searchColumn < view->ColumnCount()) {
                filter.Add(TGridFilterItem{view->ColumnFieldName(searchColumn), TcxFilterOperatorKind::foLike, pattern,
                                           QString(QLatin1Char('%') + text.toUpper() + QLatin1Char('%'))});
            } else {
                for (const int column : grdMainView->VisibleColumns()) {
                    filter.OrItems.push_back(TGridFilterItem{grdMainView->ColumnFieldName(column),
                                                             TcxFilterOperatorKind::foLike, pattern, pattern});
                }
            }
            filter.Active = filter.HasItems();
        });
        // After filtering, the old row number means nothing, so the search starts from the top;
        // the locate below then tries the search field.
        view->SetFocusedRowIndex(0);
        const QString searchField = SearchFieldName();
        for (int column = 0; column < view->ColumnCount(); ++column) {
            if (view->ColumnFieldName(column).compare(searchField, Qt::CaseInsensitive) == 0)
                view->IncSearchLocate(column, text);
        }
    } else {
        if (view->IncSearchItem < 0)
            view->IncSearchItem = chosen;
        view->SetFocusedRowIndex(0);
        QString wanted = text;
        // Drops the last character until something is found: with only "Jansen" present, "Jansx"
        // fails and "Jans" succeeds. The empty text ends the loop even if it is not found.
        while (!view->IncSearchLocate(view->IncSearchItem, wanted) && !wanted.isEmpty())
            wanted.chop(1);
    }
    if (view->FocusedRowIndex() >= 0)
        view->scrollTo(view->currentIndex());
    return view->RowCount();
}

// Each change starts the quarter second again. Typing "j", "a" and "n" at 0, 100 and 200 ms gives
// one search, at about 450 ms, with the whole text.
void TQGridForm::edtZoekChange()
{
    ZoekTimer->stop();
    ZoekTimer->start();
}

void TQGridForm::ZoekTimerTimer()
{
    ZoekTimer->stop();
    ApplySearch(edtZoek->text());
}

// True means the key is used up. Enter is, even when the grid cannot take the focus, so it does
// not reach a default button. Up and Down move to the grid and one row along, staying put on the
// first or last row, and return false, so the key still goes its normal way.
bool TQGridForm::edtZoekKeyDown(int key)
{
    TcxGridDBTableView *view = m_currentView;
    const bool canFocus = view != nullptr && view->isVisible() && view->isEnabled();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (canFocus)
            view->setFocus();
        return true;
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && canFocus) {
        view->setFocus();
        const int row = view->FocusedRowIndex();
        if (key == Qt::Key_Up && row > 0)
            view->SetFocusedRowIndex(row - 1);
        else if (key == Qt::Key_Down && row + 1 < view->RowCount())
            view->SetFocusedRowIndex(row + 1);
    }
    return false;
}

bool TQGridForm::eventFilter(QObject *watched, QEvent *event)
{
    // The form sees every key first (its key preview).
    if (watched == edtZoek && event->type() == QEvent::KeyPress &&
        edtZoekKeyDown(static_cast<QKeyEvent *>(event)->key()))
        return true;
    // With a cell editor open, Enter belongs to the editor, and with a modifier it goes on to the
    // base. On the very last cell nothing moves, but the key is still swallowed.
    if (watched == m_currentView && event->type() == QEvent::KeyPress && !m_currentView->EditorOpen()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
            // Enter goes on to the next cell, the first of the next row
            // after the last column.
            TcxGridDBTableView *view = m_currentView;
            const std::vector<int> columns = view->VisibleColumns();
            const auto at = std::find(columns.begin(), columns.end(), view->FocusedColumn());
            if (at != columns.end() && at + 1 != columns.end()) {
                view->SetFocusedColumn(*(at + 1));
            } else if (!columns.empty() && view->FocusedRowIndex() + 1 < view->RowCount()) {
                view->SetFocusedRowIndex(view->FocusedRowIndex() + 1);
                view->SetFocusedColumn(columns.front());
            }
            return true;
        }
    }
    return TPlonixDBForm::eventFilter(watched, event);
}

bool TQGridForm::event(QEvent *event)
{
    if (event->type() == kFocusGridEvent) {
        FocusGrid();
        return true;
    }
    return TPlonixDBForm::event(event);
}

// ---- Record actions -------------------------------------------------------------------------

bool TQGridForm::HoldsUnsavedChanges() const
{
    TGridDataSet *dataSet = dsMain->DataSet();
    // An insert or edit in which nothing was changed does not count, so it causes no question.
    return dataSet != nullptr && dataSet->Editing() && dataSet->Modified();
}

// Yes posts and No cancels, and both return true. Any other answer returns false and changes
// nothing, and the caller has to stop. The dataset must not be null; the callers here ask only
// after HoldsUnsavedChanges returned true, which covers that. A failing post is left to the
// surrounding RunReported.
bool TQGridForm::AskToSaveChanges()
{
    TGridDataSet *dataSet = dsMain->DataSet();
    const int answer =
        ShowMessageForm(Translate(kGridFormSection, QStringLiteral("S_WIJZIGINGENOPSLAAN"), QStringLiteral("Wijzigingen opslaan?")),
                        4, 0, 0);
    if (answer == mrYes) {
        dataSet->Post();
    } else if (answer == mrNo) {
        dataSet->Cancel();
    } else {
        return false;
    }
    return true;
}

void TQGridForm::aNewExecute()
{
    TGridDataSet *dataSet = dsMain->DataSet();
    if (dataSet == nullptr)
        return;
    // Pending changes are settled before the insert. If the user backs out, the record stays in
    // edit and no new one is begun.
    if (HoldsUnsavedChanges() && !AskToSaveChanges())
        return;
    // At the place of the focused row, never at the end.
    dataSet->Insert();
}

void TQGridForm::aEditExecute()
{
    TGridDataSet *dataSet = dsMain->DataSet();
    if (dataSet == nullptr)
        return;
    if (HoldsUnsavedChanges() && !AskToSaveChanges())
        return;
    dataSet->Edit();
}

void TQGridForm::aDeleteExecute()
{
    TGridDataSet *dataSet = dsMain->DataSet();
    if (dataSet == nullptr || !dataSet->Active() || dataSet->IsEmpty())
        return;
    if (ShowMessageForm(Translate(kGridFormSection, QStringLiteral("S_VERWIJDEREN"), QStringLiteral("Verwijderen?")), 3, 1, 0) !=
        mrYes)
        return;
    // A new record has nothing stored to delete. Without this branch the Cancel below would drop
    // it, and Delete would then hit the stored record that is current afterwards.
    if (dataSet->State() == TDataSetState::dsInsert) {
        dataSet->Cancel();  // the new record was never stored
        return;
    }
    // Open changes are thrown away, not posted, so Delete works on the record as stored.
    dataSet->Cancel();
    dataSet->Delete();
}

void TQGridForm::aSaveExecute()
{
    if (TGridDataSet *dataSet = dsMain->DataSet())
        dataSet->Post();
}

void TQGridForm::aCancelExecute()
{
    if (TGridDataSet *dataSet = dsMain->DataSet())
        dataSet->Cancel();
}

void TQGridForm::aVeldFilterExecute()
{
    ValueFilter(m_currentView);
}

void TQGridForm::aPopupfilterExecute()
{
    ShowHeaderFilter(m_currentView);
}

void TQGridForm::aSelectieFilterExecute()
{
    PromptLikeFilter(m_currentView);
}

void TQGridForm::aToggleAutoWidthExecute()
{
    // The columns fill the grid's width while it is on.
    if (m_currentView != nullptr)
        m_currentView->horizontalHeader()->setStretchLastSection(aToggleAutoWidth->isChecked());
}

void TQGridForm::UpdateActions()
{
    TPlonixDBForm::UpdateActions();
    ActionListUpdate();
}

void TQGridForm::ActionListUpdate()
{
    TcxGridDBTableView *view = m_currentView;
    const int column = view != nullptr ? view->FocusedColumn() : -1;
    // The field filter and the popup filter need a focused column that may be filtered, in a view
    // that allows it. The selection filter is not switched here.
    const bool filter = view != nullptr && view->AllowFiltering && column >= 0 && view->ColumnFiltering(column);
    aVeldFilter->setEnabled(filter);
    aPopupfilter->setEnabled(filter);
    TGridDataSet *dataSet = dsMain->DataSet();
    const bool editing = dataSet != nullptr && dataSet->Editing();
    aSave->setEnabled(editing);
    aCancel->setEnabled(editing);
}

// Does the work of the navigator button with this code. The window's own buttons use 0, 2, 3, 5
// and 12; the other codes need a direct call. Rows are counted in the view, so a step follows the
// order on screen and not that of the dataset.
void TQGridForm::DBNavButtonsButtonClick(int index)
{
    TcxGridDBTableView *view = m_currentView;
    TGridDataSet *dataSet = view != nullptr ? view->DataSet() : nullptr;
    if (dataSet == nullptr)
        return;
    const int row = view->FocusedRowIndex();
    switch (index) {
    case 0:
        view->SetFocusedRowIndex(0);
        break;
    case 2:
        if (row > 0)
            view->SetFocusedRowIndex(row - 1);
        break;
    case 3:
        // At the last loaded row more records are fetched before the step, so Next does not stop
        // at the end of a batch: with 50 rows loaded, row 49 leads to row 50.
        if (row + 1 < view->RowCount())
            view->SetFocusedRowIndex(row + 1);
        else if (dataSet->canFetchMore()) {
            dataSet->fetchMore();
            view->SetFocusedRowIndex(row + 1);
        }
        break;
    case 5:
        // The last loaded row need not be the last record, so everything is fetched first.
        dataSet->FetchAll();
        view->SetFocusedRowIndex(view->RowCount() - 1);
        break;
    case 6:
        dataSet->Insert();
        break;
    case 8:
        dataSet->Delete();
        break;
    case 9:
        dataSet->Edit();
        break;
    case 10:
        PostOrCancel(false);
        break;
    case 11:
        dataSet->Cancel();
        break;
    case 12:
        RefreshView(view, false, true);
        break;
    case 13: {
        // The bookmark holds the key value, or the record number if the dataset has no key field.
        // A key value finds the record back after sorting or refreshing; a number is only right
        // while the records keep their order.
        const int key = dataSet->FieldIndex(dataSet->KeyField);
        const int record = view->RecordOfRow(row);
        m_bookmark = key >= 0 ? dataSet->Value(record, key) : QVariant(record);
        break;
    }
    case 14: {
        // Without a bookmark nothing happens. The same goes, further on, for a record the view has
        // no row for, for example because it is filtered out.
        if (m_bookmark.isNull())
            break;
        const int key = dataSet->FieldIndex(dataSet->KeyField);
        const int record = key >= 0 ? dataSet->Locate(dataSet->KeyField, m_bookmark) : m_bookmark.toInt();
        const int target = view->RowOfRecord(record);
        if (target >= 0)
            view->SetFocusedRowIndex(target);
        break;
    }
    default:
        break;  // prior page, next page, append and filter do nothing
    }
}

// ---- The main data source ---------------------------------------------------------------------

void TQGridForm::dsMainDataChange(int field)
{
    TPlonixDBForm::dsMainDataChange(field);
    TGridDataSet *dataSet = dsMain->DataSet();
    SetPanelText(0, dataSet != nullptr && dataSet->Modified()
                        ? Translate(kGridFormSection, QStringLiteral("S_GEWIJZIGD"), QStringLiteral("Gewijzigd"))
                        : QString());
}

void TQGridForm::dsMainStateChange()
{
    // Sets the record actions by state: all off when closed; new, edit and delete on in browse;
    // save and cancel on while editing or inserting. This comes before the hints, which read the
    // actions' states.
    switch (dsMain->State()) {
    case TDataSetState::dsInactive:
        for (QAction *action : {aNew, aEdit, aDelete, aSave, aCancel})
            action->setEnabled(false);
        break;
    case TDataSetState::dsBrowse:
        for (QAction *action : {aNew, aEdit, aDelete})
            action->setEnabled(true);
        aSave->setEnabled(false);
        aCancel->setEnabled(false);
        break;
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
        for (QAction *action : {aNew, aEdit, aDelete})
            action->setEnabled(false);
        aSave->setEnabled(true);
        aCancel->setEnabled(true);
        break;
    }
    // A hint is shown only for a key that works now; read-only windows hide the actions and so
    // show no hints.
    auto show = [](QAction *action) { return action->isVisible() && action->isEnabled(); };
    SetPanelText(4, show(aEdit) ? Translate(kGridFormSection, QStringLiteral("S_F8WIJZIGEN"), QStringLiteral("F8 = Wijzigen"))
                                : QString());
    SetPanelText(5, show(aNew) ? Translate(kGridFormSection, QStringLiteral("S_F9NIEUW"), QStringLiteral("F9 = Nieuw")) : QString());
    SetPanelText(6, show(aDelete) ? Translate(kGridFormSection, QStringLiteral("S_F10WISSEN"), QStringLiteral("F10 = Wissen"))
                                  : QString());
}

// Looks for the first required field without a value, names it in a message and sets abort.
// Further empty fields come up at the next try. Outside an edit or insert there is nothing to
// check.
void TQGridForm::dsMainUpdateData(bool *abort)
{
    TGridDataSet *dataSet = dsMain->DataSet();
    if (dataSet == nullptr || !dataSet->Editing())
        return;
    const std::vector<TGridField> &fields = dataSet->Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const int field = static_cast<int>(i);
        // The text is trimmed, so a value of blanks only counts as empty.
        if (!fields[i].Required || !dataSet->FieldValue(field).toString().trimmed().isEmpty())
            continue;
        // For the label Naam the default text reads "In veld [Naam] moet een waarde worden
        // ingevuld!".
        ShowMessageForm(Translate(kGridFormSection, QStringLiteral("S_INVELD"), QStringLiteral("In veld [")) +
                            fields[i].DisplayLabel +
                            Translate(kGridFormSection, QStringLiteral("S_MOETEENWAARDEWORDENINGEVULD"),
                                      QStringLiteral("] moet een waarde worden ingevuld!")),
                        0, 0, 0);
        if (m_currentView != nullptr && m_currentView->DataSet() == dataSet) {
            m_currentView->SetFocusedColumn(field);
            FocusGrid();
        }
        if (abort != nullptr)
            *abort = true;
        return;
    }
}

// True lets the window close. With unsaved changes the user decides: yes or no closes it, any
// other answer keeps it open.
bool TQGridForm::CanCloseAfterSave()
{
    TGridDataSet *dataSet = dsMain->DataSet();
    if (dataSet == nullptr)
        return true;
    if (HoldsUnsavedChanges()) {
        bool asked = false;
        // A post that fails keeps the window open with the record as it is.
        if (!RunReported([&] { asked = AskToSaveChanges(); }))
            return false;
        return asked;
    }
    // An untouched insert or edit ends.
    dataSet->Cancel();
    return true;
}

// ---- Grid ---------------------------------------------------------------------------------------

QString TQGridForm::grdMainViewCustomDrawColumnHeader(int column, const QString &caption) const
{
    if (grdMainView->DataSet() == nullptr)
        return caption;
    const TGridFilterItem *item = grdMainView->Filter().FindAny(grdMainView->ColumnFieldName(column));
    // A column Naam filtered on "%jan%" gets the caption "Naam [%jan%]". A lone "%" matches any
    // text and is not worth showing.
    if (item == nullptr || item->DisplayText == QLatin1String("%"))
        return caption;
    return caption + QStringLiteral(" [") + item->DisplayText + QLatin1Char(']');
}

// Selects the focused row whenever the selection becomes empty. clearSelection and SelectRow can
// raise the same signal again; m_selecting stops those nested calls.
void TQGridForm::grdMainViewSelectionChanged()
{
    if (m_selecting)
        return;
    m_selecting = true;
    TcxGridDBTableView *view = grdMainView;
    if (view->SelectedRows().empty() && view->FocusedRowIndex() >= 0) {
        view->clearSelection();
        view->SelectRow(view->FocusedRowIndex());
    }
    m_selecting = false;
}

// Lets the selection follow the focus in multi-select mode. A selection of several rows stays as
// the user made it, and so does one that still holds the previous row. Moving from row 2 to row 5
// with nothing selected selects 5; with row 2 still selected nothing changes.
void TQGridForm::grdMainViewFocusedRecordChanged(int previousRow)
{
    TcxGridDBTableView *view = grdMainView;
    if (!view->MultiSelect() || view->SelectedRows().size() > 1 || view->RowCount() == 0 || previousRow < 0 ||
        previousRow >= view->RowCount())
        return;
    const std::vector<int> selected = view->SelectedRows();
    if (std::find(selected.begin(), selected.end(), previousRow) != selected.end())
        return;
    if (view->FocusedRowIndex() >= 0) {
        // The flag keeps grdMainViewSelectionChanged out while the selection is empty for a
        // moment.
        m_selecting = true;
        view->clearSelection();
        view->SelectRow(view->FocusedRowIndex());
        m_selecting = false;
    }
}

#include "moc_grid_form.cpp"
