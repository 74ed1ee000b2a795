/*
 * Shows the modal settings dialog of PlonixEDI: mail accounts with their message rules on one
 * page, the dial-in schedule on the other. Two table objects hold the data, and their signals
 * drive the window: a moved or changed record refreshes the editors, the rules of that account and
 * the action states, while an edit by the user travels back through EditorChanged into the
 * accounts table. Work that can throw mostly goes through RunReported, which turns exceptions into
 * message boxes. An application-wide event filter hands key presses to FormKeyDown before the
 * controls see them. The schedule and the automatic-check switch bypass the tables and are kept in
 * plain structures, written when the page is left or the window closes.
 */
#include "apps/plonixedi/ui/settings_window.h"

#include "core/interaction.h"
#include "dataforms/ui/speed_buttons.h"
#include "platform/firebird/firebird_error.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace plonix::edimail {

namespace {

// Indexed by page day, so the captions must keep the same Monday-first order that BandDayIndex
// assumes.
const char *const kDayCaptions[7] = {"Ma", "Di", "Wo", "Do", "Vr", "Za", "Zo"};

// Monday first on the page; the schedule rows keep Sunday first.
int BandDayIndex(int pageDay)
{
    // Page day 0 (Ma) becomes 1 and page day 6 (Zo) becomes (6 + 1) % 7 = 0, so Sunday lands at
    // the front of the stored row. Both reading and writing the schedule use this one mapping.
    return (pageDay + 1) % 7;
}

const QStringList &FolderPickerFields()
{
    // These fields take a directory. INST_AFTER_PROG_NAME is left out because it takes a file;
    // HasPicker adds it, and callers choose between PickFile and PickFolder by that name.
    static const QStringList fields{QStringLiteral("INST_OUT_FOLDER"), QStringLiteral("INST_AFTER_PROG_PATH"),
                                    QStringLiteral("INST_IN_FOLDER")};
    return fields;
}

bool HasPicker(const QString &field)
{
    return FolderPickerFields().contains(field) || field == QLatin1String("INST_AFTER_PROG_NAME");
}

// The rules grid: capitals in every column but the sender's address, the
// columns' widths, and the picker button in "Opslaan in map".
class TRuleCellDelegate : public QStyledItemDelegate {
public:
    // The table is held by reference and the picker as a callback, so the delegate needs no
    // knowledge of the window that owns the grid.
    TRuleCellDelegate(TSettingsTable &rules, std::function<void()> pick, QObject *parent)
        : QStyledItemDelegate(parent), m_rules(rules), m_pick(std::move(pick))
    {
    }

    // The model column is used directly as a position in Fields(), so the editor's limits follow
    // the field even when columns are shown in another order.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *edit = new QLineEdit(parent);
        const QString field = m_rules.Fields()[size_t(index.column())].FieldName;
        // The code takes 10 characters, the folder 250 and the remaining text columns 100.
        edit->setMaxLength(field == QLatin1String("FOL_CODE") ? 10 : field == QLatin1String("FOL_SAVETOFOLDER") ? 250 : 100);
        if (field != QLatin1String("FOL_SENDERADRESS")) {
            // textEdited comes from typing and not from setText, so changing the text here does
            // not call the handler again. setText moves the cursor to the end, hence the saved
            // position: typing in the middle of a word would otherwise jump to its end.
            QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
                const int cursor = edit->cursorPosition();
                edit->setText(text.toUpper());
                edit->setCursorPosition(cursor);
            });
        }
        if (field == QLatin1String("FOL_SAVETOFOLDER")) {
            QAction *picker = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
            picker->setText(QStringLiteral("..."));
            picker->setToolTip(QStringLiteral("Selecteer een map"));
            // The editor is the context object, so the connection ends together with the cell
            // editor.
            QObject::connect(picker, &QAction::triggered, edit, [this] { m_pick(); });
        }
        return edit;
    }

private:
    TSettingsTable &m_rules;
    std::function<void()> m_pick;
};

// Flag columns of the overview as check marks.
class TFlagColumnDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Draws the value as a check mark instead of text. A value of 1 is checked; anything else,
    // including an empty field that converts to 0, is unchecked.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        option->checkState = index.data(Qt::EditRole).toInt() == 1 ? Qt::Checked : Qt::Unchecked;
        // Without this the number itself would be painted beside the check mark.
        option->text.clear();
    }
};

// Works on a copy of the widget's own palette, so its other colours stay as they were.
void SetFocusColours(QWidget *widget, bool focused)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, focused ? QColor(Qt::white) : QColor(0xE0, 0xE0, 0xE0));
    widget->setPalette(palette);
}

}  // namespace

// The order of construction matters: the tables come first because the views use them as models,
// the actions next because the record buttons attach to them, then the window, and the signal
// handlers last because they touch the controls.
TfrmSettings::TfrmSettings(TdmMain &dmMain, QWidget *parent) : QDialog(parent), m_dmMain(dmMain)
{
    setWindowTitle(QStringLiteral("Instellingen"));
    setModal(true);
    // The pickers call these two members instead of QFileDialog itself. Each takes the path to
    // start from and returns an empty string when the user cancels, which the pickers treat as no
    // choice.
    folderDialog = [this](const QString &start) {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Selecteer een map"), start);
    };
    fileDialog = [this](const QString &start) {
        return QFileDialog::getOpenFileName(this, QString(), start);
    };
    m_accounts = MakeAccountsTable(dmMain.Transaction(), this);
    m_rules = MakeRulesTable(dmMain.Transaction(), this);
    // The rule's account is filled in when it is stored; the user never
    // types it.
    {
        // The field list is copied, changed and handed back as a whole through SetFields. The
        // rule's INST_CODE column is hidden in the grid, so a required check that stopped on it
        // would point the user at a cell that cannot be seen.
        std::vector<TGridField> fields = m_rules->Fields();
        for (TGridField &field : fields) {
            if (field.FieldName == QLatin1String("INST_CODE"))
                field.Required = false;
            else if (field.FieldName == QLatin1String("FOL_CODE"))
                field.DisplayLabel = QStringLiteral("Code");
            else if (field.FieldName == QLatin1String("FOL_SUBJECTSTRING"))
                field.DisplayLabel = QStringLiteral("Subject-string");
            else if (field.FieldName == QLatin1String("FOL_SENDERADRESS"))
                field.DisplayLabel = QStringLiteral("Afzender-adres");
            else if (field.FieldName == QLatin1String("FOL_SAVETOFOLDER"))
                field.DisplayLabel = QStringLiteral("Opslaan in map");
        }
        m_rules->SetFields(std::move(fields));
        std::vector<TGridField> accounts = m_accounts->Fields();
        // Short headings for the columns of the overview; fields not named here keep the label
        // they have. CheckRequired prefers the captions of the edit page, since a heading such as
        // "V" would mean little in a message.
        const std::map<QString, QString> labels{{QStringLiteral("INST_ORDER"), QStringLiteral("V")},
                                                {QStringLiteral("INST_USE_SETTING"), QStringLiteral("G")},
                                                {QStringLiteral("INST_CODE"), QStringLiteral("Postbus")},
                                                {QStringLiteral("INST_RAS_NAME"), QStringLiteral("RAS-verbinding")},
                                                {QStringLiteral("INST_POP_SERVER"), QStringLiteral("POP-server")},
                                                {QStringLiteral("INST_POP_LEAVE_COPY"), QStringLiteral("Test?")}};
        for (TGridField &field : accounts) {
            const auto label = labels.find(field.FieldName);
            if (label != labels.end())
                field.DisplayLabel = label->second;
        }
        m_accounts->SetFields(std::move(accounts));
    }
    // The first part is the caption in the search list and the second the field that is searched.
    // The position counts too: cmbbxZoekenOpChange passes index + 1 as the sort order, so a pair
    // that is added or moved must agree with the numbers SetAccountsSortOrder takes.
    m_searchPairs = {{QStringLiteral("Postbus"), QStringLiteral("INST_CODE")},
                     {QStringLiteral("Verbinding"), QStringLiteral("INST_RAS_NAME")}};

    // Must run before BuildWindow, because ActionButton connects to the actions and reads their
    // enabled state at once.
    BuildActions();
    BuildWindow();

    connect(m_accounts.get(), &TGridDataSet::StateChanged, this, &TfrmSettings::UpdateActionStates);
    connect(m_rules.get(), &TGridDataSet::StateChanged, this, &TfrmSettings::UpdateActionStates);
    // A negative field number stands for the whole record and leads to AccountMoved, which also
    // looks at the rules; a field number refreshes just the editor of that column.
    connect(m_accounts.get(), &TGridDataSet::DataChanged, this, [this](int field) {
        if (field < 0)
            AccountMoved();
        else
            ShowCurrentAccount(field);
        UpdateActionStates();
    });
    // CheckRequired shows the message itself and sets the abort flag, so a post from any route,
    // whether button, key or row change, passes the same check.
    connect(m_accounts.get(), &TGridDataSet::BeforePost, this, [this](bool *abort) { CheckRequired(*m_accounts, abort); });
    connect(m_rules.get(), &TGridDataSet::BeforePost, this, [this](bool *abort) { CheckRequired(*m_rules, abort); });
    connect(m_rules.get(), &TGridDataSet::DataChanged, this, [this](int field) {
        // Lets the grid follow the table. The row comparison stops the two from answering each
        // other endlessly, as the grid's own handler moves the table. Without a current cell the
        // column is -1, and qMax turns that into 1.
        if (field < 0 && m_rules->CurrentRow() >= 0 &&
            m_rulesGrid->currentIndex().row() != m_rules->CurrentRow())
            m_rulesGrid->setCurrentIndex(m_rules->index(m_rules->CurrentRow(), qMax(1, m_rulesGrid->currentIndex().column())));
    });

    // FormCreate: the accounts (and with them the rules) and the bands.
    RunReported([this] {
        // These reads share one RunReported call, so the first error ends them, is shown to the
        // user, and the window is still constructed.
        m_accounts->Open();
        m_bands[0] = m_dmMain.qrySchedule1();
        m_bands[1] = m_dmMain.qrySchedule2();
        m_autoCheck->setChecked(m_dmMain.qryInits().INIT_AUTO_CHECK);
    });
    // Called directly so that the editors are filled and the rules table is opened even if opening
    // the accounts gave no move signal.
    AccountMoved();
    UpdateActionStates();
    // The filter sits on the application because a key goes first to the control with the focus; a
    // table or spin box could use it up before the dialog heard of it.
    qApp->installEventFilter(this);
    // The connection is kept so that the destructor can cut it before the members go.
    m_focusLink = connect(qApp, &QApplication::focusChanged, this, [this] { FocusMoved(); });
    // The selection model exists only after setModel in BuildRulesTab, so this comes after the
    // window is built. Moving to another cell inside the grid causes no focus change, yet the F2
    // hint depends on the column.
    connect(m_rulesGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ShowPanel2(); });
}

TfrmSettings::~TfrmSettings()
{
    // The controls go after this window's own members: the focus moves
    // they cause must not reach them.
    disconnect(m_focusLink);
    // QObject would drop the filter by itself, but only in the base destructor, when the members
    // that FormKeyDown reads are already gone.
    qApp->removeEventFilter(this);
}

void TfrmSettings::FocusMoved()
{
    // Runs on each focus change in the application, including a move to another window; the hint
    // and both colours are derived afresh from the present focus, so no earlier state has to be
    // remembered.
    ShowPanel2();
    // The search controls are white while they have the focus.
    SetFocusColours(m_searchList, m_searchList->hasFocus());
    SetFocusColours(m_searchText, m_searchText->hasFocus());
}

QString TfrmSettings::PanelText(int panel) const
{
    // Panels count from 1, so panel 2 is m_panels[1]. A number outside 1 to 6 gives an empty
    // string.
    return panel >= 1 && panel <= 6 ? m_panels[size_t(panel - 1)]->text() : QString();
}

QWidget *TfrmSettings::Editor(const QString &field) const
{
    // Returns nullptr for a field without an editor on the edit page; callers test for that before
    // they set the focus.
    for (const TBinding &binding : m_bindings) {
        if (binding.field == field)
            return binding.widget;
    }
    return nullptr;
}

// Returns true only when the work ran to its end. Callers use that to decide whether a "still to
// store" flag may drop or a grid selection must be put back. The first matching handler wins, so
// the specific types stand before std::exception.
bool TfrmSettings::RunReported(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const EAbort &) {
        // The required check has said why.
    } catch (const plonix::firebird::FirebirdError &error) {
        Interaction().ShowOkBox(TOkBoxKind::Error, error.Text());
    } catch (const std::exception &error) {
        Interaction().ShowOkBox(TOkBoxKind::Error, QString::fromUtf8(error.what()));
    }
    // Reached after each caught exception, the silent EAbort included.
    return false;
}

// ---- building ---------------------------------------------------------------------------------

void TfrmSettings::BuildActions()
{
    // Fills the member passed by reference. New actions start enabled; UpdateActionStates sets the
    // proper states at the end of the constructor. No shortcuts are set here, because FormKeyDown
    // decides per control what a key does.
    const auto make = [this](QAction *&action, const QString &caption, const QString &hint,
                             void (TfrmSettings::*handler)()) {
        action = new QAction(caption, this);
        action->setToolTip(hint);
        connect(action, &QAction::triggered, this, handler);
    };
    make(aNew, QStringLiteral("Nieuw"), QStringLiteral("Nieuw"), &TfrmSettings::aNewExecute);
    make(aEdit, QStringLiteral("Wijzigen"), QStringLiteral("Wijzigen"), &TfrmSettings::aEditExecute);
    make(aDelete, QStringLiteral("Verwijderen"), QStringLiteral("Verwijderen"), &TfrmSettings::aDeleteExecute);
    make(aSave, QStringLiteral("Opslaan"), QStringLiteral("Opslaan"), &TfrmSettings::aSaveExecute);
    make(aCancel, QStringLiteral("Ongedaan maken"), QStringLiteral("Ongedaan maken"), &TfrmSettings::aCancelExecute);
    make(aSluiten, QStringLiteral("Sluiten"), QStringLiteral("Sluiten"), &TfrmSettings::aSluitenExecute);
    make(aFolderNew, QStringLiteral("Nieuw"), QStringLiteral("Nieuw"), &TfrmSettings::aFolderNewExecute);
    make(aFolderEdit, QStringLiteral("Wijzigen"), QStringLiteral("Wijzigen"), &TfrmSettings::aFolderEditExecute);
    make(aFolderDelete, QStringLiteral("Verwijderen"), QStringLiteral("Verwijderen"), &TfrmSettings::aFolderDeleteExecute);
    make(aFolderSave, QStringLiteral("Opslaan"), QStringLiteral("Opslaan"), &TfrmSettings::aFolderSaveExecute);
    make(aFolderCancel, QStringLiteral("Ongedaan maken"), QStringLiteral("Ongedaan maken"),
         &TfrmSettings::aFolderCancelExecute);
}

namespace {

// A record button that runs its action; it keeps its own hint ("Annuleren"
// on the cancel button) and follows the action's enabled state.
template <class Button>
Button *ActionButton(QWidget *parent, QAction *action, QStyle::StandardPixmap glyph)
{
    auto *button = new Button(parent);
    button->setIcon(parent->style()->standardIcon(glyph));
    QObject::connect(button, &QToolButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::enabledChanged, button, &QWidget::setEnabled);
    // enabledChanged reports later changes only, so the state at this moment has to be copied
    // once.
    button->setEnabled(action->isEnabled());
    return button;
}

// Builds the same bar for accounts and rules. The refresh step is handed in by the caller, because
// it has to report errors through the window.
QWidget *RecordButtons(QWidget *parent, QAction *n, QAction *e, QAction *d, QAction *s, QAction *c,
                       TGridDataSet &dataSet, const std::function<void()> &refresh)
{
    auto *bar = new QWidget(parent);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ActionButton<TWqkNewSpBtn>(bar, n, QStyle::SP_FileIcon));
    layout->addWidget(ActionButton<TWqkEditSpBtn>(bar, e, QStyle::SP_FileDialogContentsView));
    layout->addWidget(ActionButton<TWqkDeleteSpBtn>(bar, d, QStyle::SP_TrashIcon));
    layout->addWidget(ActionButton<TWqkSaveSpBtn>(bar, s, QStyle::SP_DialogSaveButton));
    layout->addWidget(ActionButton<TWqkCancelSpBtn>(bar, c, QStyle::SP_DialogCancelButton));
    layout->addSpacing(8);
    // The navigator: first, previous, next, last, refresh.
    const auto nav = [bar, layout](QStyle::StandardPixmap glyph, const QString &hint, std::function<void()> step) {
        auto *button = new QToolButton(bar);
        button->setIcon(bar->style()->standardIcon(glyph));
        button->setToolTip(hint);
        button->setAutoRaise(true);
        // A click on the navigator leaves the focus where it was, so the user can step through
        // records without losing the current editor.
        button->setFocusPolicy(Qt::NoFocus);
        QObject::connect(button, &QToolButton::clicked, bar, std::move(step));
        layout->addWidget(button);
    };
    // The lambdas live as long as the buttons, longer than this call, so they carry a plain
    // pointer to the table by value.
    TGridDataSet *set = &dataSet;
    // An exception must not leave a slot and run into Qt's event loop, so it ends here.
    const auto move = [set](int row) {
        try {
            set->SetCurrentRow(row);
        } catch (const std::exception &) {
            // The required check reported it; the record stays.
        }
    };
    // On an empty table the target is -1, meaning no current row.
    nav(QStyle::SP_MediaSkipBackward, QStringLiteral("Eerste"), [set, move] { move(set->rowCount() > 0 ? 0 : -1); });
    // From row 0 this asks for max(0, -1) = 0 and so stays on the first record.
    nav(QStyle::SP_ArrowLeft, QStringLiteral("Vorige"), [set, move] { move(qMax(0, set->CurrentRow() - 1)); });
    // With 3 rows and row 2 current this asks for min(2, 3) = 2, so the last record is the end.
    nav(QStyle::SP_ArrowRight, QStringLiteral("Volgende"),
        [set, move] { move(qMin(set->rowCount() - 1, set->CurrentRow() + 1)); });
    nav(QStyle::SP_MediaSkipForward, QStringLiteral("Laatste"), [set, move] { move(set->rowCount() - 1); });
    nav(QStyle::SP_BrowserReload, QStringLiteral("Verversen"), refresh);
    layout->addStretch();
    return bar;
}

}  // namespace

void TfrmSettings::BuildWindow()
{
    auto *outer = new QVBoxLayout(this);
    auto *header = new QLabel(QStringLiteral("Instellingen PlonixEDI"), this);
    QFont headerFont = header->font();
    headerFont.setBold(true);
    headerFont.setPointSize(headerFont.pointSize() + 4);
    header->setFont(headerFont);
    outer->addWidget(header);

    // Has to exist before the two pages are built, since they take it as their parent.
    m_pages = new QTabWidget(this);
    m_pages->addTab(BuildAccountsPage(), QStringLiteral("Accounts"));
    m_pages->addTab(BuildSchedulePage(), QStringLiteral("Inbelrooster"));
    // Connected after the tabs are added, because adding the first tab already emits
    // currentChanged. The signal carries only the new page, so m_lastPage remembers the old one:
    // going from 1 to 0 stores the schedule, going from 0 to 1 loads it.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (m_lastPage == 1 && page != 1)
            LeaveSchedulePage();
        if (page == 1)
            EnterSchedulePage();
        m_lastPage = page;
    });
    outer->addWidget(m_pages, 1);

    auto *bottom = new QHBoxLayout;
    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // Panel index 0 shows whether the account is changed and index 1 the F2 hint, which needs the
    // wider minimum. The fixed key hints below match the keys handled in FormKeyDown.
    for (size_t i = 0; i < m_panels.size(); ++i) {
        m_panels[i] = new QLabel(status);
        m_panels[i]->setMinimumWidth(i == 1 ? 140 : 80);
        status->addWidget(m_panels[i]);
    }
    m_panels[2]->setText(QStringLiteral("F8 = Wijzigen"));
    m_panels[3]->setText(QStringLiteral("F9 = Nieuw"));
    m_panels[4]->setText(QStringLiteral("F10 = Wissen"));
    bottom->addWidget(status, 1);
    auto *close = new TdxWqkBtn(QStringLiteral("Sluiten"), this);
    // Push buttons in a QDialog are auto-default, so Enter in an editor could otherwise press this
    // one and close the window.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, aSluiten, &QAction::trigger);
    bottom->addWidget(close);
    outer->addLayout(bottom);
    resize(820, 620);
}

QWidget *TfrmSettings::BuildAccountsPage()
{
    auto *page = new QWidget(m_pages);
    auto *layout = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    // The refresh does nothing while a record is being edited. Otherwise the current key is passed
    // along, so the same account is current again even if its row number changed.
    top->addWidget(RecordButtons(page, aNew, aEdit, aDelete, aSave, aCancel, *m_accounts, [this] {
        RunReported([this] {
            if (!m_accounts->Editing())
                m_accounts->RefreshAndLocate(m_accounts->CurrentKey());
        });
    }));
    m_searchPanel = new QWidget(page);
    auto *search = new QHBoxLayout(m_searchPanel);
    search->setContentsMargins(0, 0, 0, 0);
    search->addWidget(new QLabel(QStringLiteral("Zoeken op"), m_searchPanel));
    m_searchList = new QComboBox(m_searchPanel);
    m_searchList->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_searchList->setMinimumContentsLength(10);
    search->addWidget(m_searchList);
    search->addWidget(new QLabel(QStringLiteral("Zoek:"), m_searchPanel));
    m_searchText = new QLineEdit(m_searchPanel);
    search->addWidget(m_searchText);
    // Both controls start in the grey colour; FocusMoved turns them white as they receive the
    // focus.
    for (QWidget *widget : {static_cast<QWidget *>(m_searchList), static_cast<QWidget *>(m_searchText)}) {
        widget->setAutoFillBackground(true);
        SetFocusColours(widget, false);
    }
    // activated comes from a choice by the user, not from setCurrentIndex. FormShow can therefore
    // fill the list without a re-sort, and edtZoekKeyDown has to call the handler itself.
    connect(m_searchList, &QComboBox::activated, this, [this] { cmbbxZoekenOpChange(); });
    // textEdited ignores the clear() in cmbbxZoekenOpChange, so emptying the box does not start a
    // search.
    connect(m_searchText, &QLineEdit::textEdited, this, [this] { edtZoekChange(); });
    top->addWidget(m_searchPanel);
    layout->addLayout(top);

    m_subPages = new QTabWidget(page);
    m_subPages->addTab(BuildOverviewPage(), QStringLiteral("Overzicht"));
    // The pointer is kept because the key handling and CheckRequired recognise or open this page
    // by widget rather than by index.
    m_editPage = BuildEditPage();
    m_subPages->addTab(m_editPage, QStringLiteral("Wijzigen"));
    layout->addWidget(m_subPages, 1);
    return page;
}

QWidget *TfrmSettings::BuildOverviewPage()
{
    // Made without a parent; addTab takes ownership.
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    m_grid = new QTableView(page);
    m_grid->setModel(m_accounts.get());
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    // Decides both which columns are visible and their order from left to right.
    const QStringList shown{QStringLiteral("INST_ORDER"),      QStringLiteral("INST_USE_SETTING"),
                            QStringLiteral("INST_CODE"),       QStringLiteral("INST_RAS_NAME"),
                            QStringLiteral("INST_POP_SERVER"), QStringLiteral("INST_POP_LEAVE_COPY")};
    for (int c = 0; c < m_accounts->columnCount(); ++c)
        m_grid->setColumnHidden(c, !shown.contains(m_accounts->Fields()[size_t(c)].FieldName));
    for (int place = 0; place < shown.size(); ++place) {
        // The visual index must be looked up anew each time, since every move shifts others. With
        // columns A B C D and the wanted order C, A: C moves from 2 to 0, giving C A B D, and A is
        // now found at 1.
        const int column = m_accounts->FieldIndex(shown.at(place));
        m_grid->horizontalHeader()->moveSection(m_grid->horizontalHeader()->visualIndex(column), place);
    }
    // One delegate serves both columns. The view does not take ownership of a delegate, so the
    // grid is made its parent.
    auto *flags = new TFlagColumnDelegate(m_grid);
    m_grid->setItemDelegateForColumn(m_accounts->FieldIndex(QStringLiteral("INST_USE_SETTING")), flags);
    m_grid->setItemDelegateForColumn(m_accounts->FieldIndex(QStringLiteral("INST_POP_LEAVE_COPY")), flags);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // When the table moved first and SelectGridRow followed, the rows are already
                // equal and nothing more has to happen.
                if (!current.isValid() || current.row() == m_accounts->CurrentRow())
                    return;
                // Moving on may have to store the present record, and that can be refused. The
                // table then stays where it was, and the selection is put back on its row.
                if (!RunReported([this, row = current.row()] { m_accounts->SetCurrentRow(row); }))
                    SelectGridRow();
            });
    layout->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    btnEerder = new QPushButton(QStringLiteral("Eerder"), page);
    btnLater = new QPushButton(QStringLiteral("Later"), page);
    btnEerder->setAutoDefault(false);
    btnLater->setAutoDefault(false);
    connect(btnEerder, &QPushButton::clicked, this, &TfrmSettings::btnEerderClick);
    connect(btnLater, &QPushButton::clicked, this, &TfrmSettings::btnLaterClick);
    buttons->addWidget(btnEerder);
    buttons->addWidget(btnLater);
    buttons->addStretch();
    layout->addLayout(buttons);
    return page;
}

// Creates the control for a field, adds its binding to m_bindings and connects the signal that
// leads to EditorChanged. ShowCurrentAccount fills the controls from those same bindings, so an
// editor made elsewhere would not be filled or saved.
QWidget *TfrmSettings::MakeEditor(QWidget *parent, const QString &field, TBinding::Kind kind)
{
    TBinding binding;
    binding.field = field;
    binding.kind = kind;
    QWidget *widget = nullptr;
    switch (kind) {
    case TBinding::Kind::Flag: {
        auto *check = new QCheckBox(parent);
        widget = check;
        break;
    }
    case TBinding::Kind::Number: {
        auto *spin = new QSpinBox(parent);
        const bool days = field.endsWith(QLatin1String("_DELETE_AFTER_DAYS"));
        // Gives 0 to 100 for the "_DELETE_AFTER_DAYS" fields, 0 to 65535 for the port and 0 to
        // 9999 for other numbers such as INST_INFO_FREQUENCY.
        spin->setRange(0, days ? 100 : field == QLatin1String("INST_POP_PORT") ? 65535 : 9999);
        widget = spin;
        break;
    }
    case TBinding::Kind::Date: {
        auto *date = new QDateEdit(parent);
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
        widget = date;
        break;
    }
    case TBinding::Kind::Text: {
        auto *edit = new QLineEdit(parent);
        if (field.endsWith(QLatin1String("_PASSWORD")))
            edit->setEchoMode(QLineEdit::Password);
        // The capitals flag only marks the binding; EditorChanged does the conversion while the
        // user types.
        if (field == QLatin1String("INST_CODE")) {
            edit->setMaxLength(20);
            binding.capitals = true;
        } else if (field.endsWith(QLatin1String("_ENVELOP_EXTENSION"))) {
            edit->setMaxLength(3);
            binding.capitals = true;
        } else if (field == QLatin1String("INST_LOGFILE_PATH") || field == QLatin1String("INST_STATUSFILE_PATH")) {
            binding.capitals = true;
        }
        if (HasPicker(field)) {
            QAction *picker = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
            picker->setText(QStringLiteral("..."));
            picker->setToolTip(QStringLiteral("F2 = Zoekscherm openen"));
            // The field name is captured by value, because the parameter is a reference that does
            // not outlast this call.
            connect(picker, &QAction::triggered, this, [this, field] {
                if (field == QLatin1String("INST_AFTER_PROG_NAME"))
                    PickFile(field);
                else
                    PickFolder(field);
            });
        }
        widget = edit;
        break;
    }
    }
    // The control can be found by its field name through Qt's object lookup.
    widget->setObjectName(field);
    binding.widget = widget;
    m_bindings.push_back(binding);
    // The lambdas hold their own copy of the binding. A reference into m_bindings would dangle
    // once a later push_back moves the vector's storage.
    const TBinding stored = binding;
    switch (kind) {
    case TBinding::Kind::Flag:
        // clicked and textEdited come from the user alone. Spin boxes and date editors also emit
        // their signal on setValue or setDate, so those two handlers test m_showing first.
        connect(static_cast<QCheckBox *>(widget), &QCheckBox::clicked, this, [this, stored] { EditorChanged(stored); });
        break;
    case TBinding::Kind::Number:
        connect(static_cast<QSpinBox *>(widget), &QSpinBox::valueChanged, this, [this, stored] {
            if (!m_showing)
                EditorChanged(stored);
        });
        break;
    case TBinding::Kind::Date:
        connect(static_cast<QDateEdit *>(widget), &QDateEdit::dateChanged, this, [this, stored] {
            if (!m_showing)
                EditorChanged(stored);
        });
        break;
    case TBinding::Kind::Text:
        connect(static_cast<QLineEdit *>(widget), &QLineEdit::textEdited, this, [this, stored] { EditorChanged(stored); });
        break;
    }
    return widget;
}

// Adds one row of caption and editor, optionally with a second pair in columns 2 and 3. The page
// must have a QGridLayout, since the cast is unchecked. The first editor is returned so that the
// caller can adjust it.
QWidget *TfrmSettings::AddRow(QWidget *page, const QString &caption, const QString &field, TBinding::Kind kind,
                              const QString &withCaption, const QString &withField, TBinding::Kind withKind)
{
    auto *grid = static_cast<QGridLayout *>(page->layout());
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(caption, page), row, 0);
    QWidget *editor = MakeEditor(page, field, kind);
    // CheckRequired names an empty field by this caption, so the message uses the words the user
    // sees on the page.
    m_captions[field] = caption;
    grid->addWidget(editor, row, 1);
    if (!withField.isEmpty()) {
        grid->addWidget(new QLabel(withCaption, page), row, 2);
        grid->addWidget(MakeEditor(page, withField, withKind), row, 3);
        m_captions[withField] = withCaption;
    }
    return editor;
}

void TfrmSettings::AddGroupCaption(QWidget *page, const QString &caption)
{
    auto *grid = static_cast<QGridLayout *>(page->layout());
    auto *label = new QLabel(caption, page);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    // Spans the four columns that AddRow may use.
    grid->addWidget(label, grid->rowCount(), 0, 1, 4);
}

QWidget *TfrmSettings::BuildEditPage()
{
    using K = TBinding::Kind;
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *band = new QWidget(page);
    band->setLayout(new QGridLayout);
    // The band stands above the tabs and so remains visible whichever tab is open; FocusBand puts
    // the focus on its first editor.
    AddRow(band, QStringLiteral("Postbus"), QStringLiteral("INST_CODE"), K::Text, QStringLiteral("Gebruiken?"),
           QStringLiteral("INST_USE_SETTING"), K::Flag);
    // The editor is disabled but still bound, so it shows the stored value without letting the
    // user change it.
    AddRow(band, QStringLiteral("RAS gebruiken?  (Niet beschikbaar)"), QStringLiteral("INST_RAS_USE"), K::Flag)
        ->setEnabled(false);
    layout->addWidget(band);

    // The order of these tabs is fixed in other code: 0 mail server, 1 messages, 2 rules, 3
    // after-processing, 4 infomail and logging. CheckRequired opens index 2, and Enter in
    // FormKeyDown jumps to 1, 2 and 4, so inserting or moving a tab means changing those numbers.
    m_tabs = new QTabWidget(page);
    // Returns the inner widget, whose grid layout is what AddRow and AddGroupCaption expect. The
    // scroll area keeps long pages usable in a small window, and the top alignment keeps short
    // ones from spreading out.
    const auto tab = [this](const QString &caption) {
        auto *scroll = new QScrollArea(m_tabs);
        auto *inner = new QWidget;
        auto *grid = new QGridLayout(inner);
        grid->setAlignment(Qt::AlignTop);
        scroll->setWidget(inner);
        scroll->setWidgetResizable(true);
        m_tabs->addTab(scroll, caption);
        return inner;
    };
    QWidget *mail = tab(QStringLiteral("&Mail-server"));
    AddGroupCaption(mail, QStringLiteral("Instellingen POP3-server"));
    AddRow(mail, QStringLiteral("POP3-server"), QStringLiteral("INST_POP_SERVER"), K::Text, QStringLiteral("Poort"),
           QStringLiteral("INST_POP_PORT"), K::Number);
    AddRow(mail, QStringLiteral("Gebruikersnaam"), QStringLiteral("INST_POP_USERNAME"), K::Text,
           QStringLiteral("Wachtwoord"), QStringLiteral("INST_POP_PASSWORD"), K::Text);
    AddRow(mail, QStringLiteral("Kopie op server laten staan?"), QStringLiteral("INST_POP_LEAVE_COPY"), K::Flag);
    AddGroupCaption(mail, QStringLiteral("Instellingen SMTP-server"));
    AddRow(mail, QStringLiteral("SMTP-server"), QStringLiteral("INST_SMTP_SERVER"), K::Text);
    AddRow(mail, QStringLiteral("Authenticatie vereist?"), QStringLiteral("INST_SMTP_AUTHENTICATION"), K::Flag);
    AddGroupCaption(mail, QStringLiteral("Authenticatie"));
    AddRow(mail, QStringLiteral("Gebruikersnaam"), QStringLiteral("INST_SMTP_USERNAME"), K::Text,
           QStringLiteral("Wachtwoord"), QStringLiteral("INST_SMTP_PASSWORD"), K::Text);
    AddRow(mail, QStringLiteral("Naam verzender"), QStringLiteral("INST_SENDER_NAME"), K::Text);
    AddRow(mail, QStringLiteral("E-mailadres verzender"), QStringLiteral("INST_SENDER_EMAIL"), K::Text);

    QWidget *messages = tab(QStringLiteral("&Berichten"));
    AddGroupCaption(messages, QStringLiteral("Instellingen binnengekomen berichten"));
    AddRow(messages, QStringLiteral("Envelop?"), QStringLiteral("INST_IN_USE_ENVELOP"), K::Flag,
           QStringLiteral("Extensie"), QStringLiteral("INST_IN_ENVELOP_EXTENSION"), K::Text);
    AddRow(messages, QStringLiteral("Orginele bestandsnaam?"), QStringLiteral("INST_IN_ORIGINAL_FILENAME"), K::Flag);
    AddRow(messages, QStringLiteral("Aantal dagen bewaren"), QStringLiteral("INST_IN_DELETE_AFTER_DAYS"), K::Number);
    AddGroupCaption(messages, QStringLiteral("Controles"));
    AddRow(messages, QStringLiteral("Controleren op \"Content Type\""), QStringLiteral("INST_IN_CHECK_CONTENT_TYPE"),
           K::Flag);
    // This flag and the next are written together through SetContentTypeSwitch in EditorChanged,
    // not as separate plain fields.
    AddRow(messages, QStringLiteral("Accepteer bericht"), QStringLiteral("INST_IN_CONTENT_TYPE_ERROR"), K::Flag);
    AddRow(messages, QStringLiteral("Negeer bericht"), QStringLiteral("INST_IN_CONTENT_TYPE_SKIP"), K::Flag);
    AddGroupCaption(messages, QStringLiteral("Instellingen uitgaande berichten"));
    AddRow(messages, QStringLiteral("Uitgaande berichten staan in"), QStringLiteral("INST_OUT_FOLDER"), K::Text);
    AddRow(messages, QStringLiteral("Envelop-extensie"), QStringLiteral("INST_OUT_ENVELOP_EXTENSION"), K::Text);
    AddRow(messages, QStringLiteral("Aantal dagen bewaren"), QStringLiteral("INST_OUT_DELETE_AFTER_DAYS"), K::Number);

    m_tabs->addTab(BuildRulesTab(), QStringLiteral("Bericht&mappen"));

    QWidget *after = tab(QStringLiteral("&Naverwerking"));
    AddGroupCaption(after, QStringLiteral("Programma uitvoeren na ophalen berichten"));
    AddRow(after, QStringLiteral("Opstarten?"), QStringLiteral("INST_AFTER_EXEC_PROG"), K::Flag);
    AddRow(after, QStringLiteral("Programmanaam"), QStringLiteral("INST_AFTER_PROG_NAME"), K::Text);
    AddRow(after, QStringLiteral("Parameters"), QStringLiteral("INST_AFTER_PROG_PARAMS"), K::Text);
    AddRow(after, QStringLiteral("Opstarten in"), QStringLiteral("INST_AFTER_PROG_PATH"), K::Text);
    AddRow(after, QStringLiteral("Wachten op programma?"), QStringLiteral("INST_AFTER_PROG_WAIT"), K::Flag);
    AddRow(after, QStringLiteral("Altijd uitvoeren?"), QStringLiteral("INST_AFTER_PROG_ALLWAYS"), K::Flag);

    // The double && shows one ampersand; the single & makes L the mnemonic.
    QWidget *info = tab(QStringLiteral("Infomail && &Logging"));
    AddGroupCaption(info, QStringLiteral("Infomail Instellingen"));
    AddRow(info, QStringLiteral("Infomail versturen?"), QStringLiteral("INST_INFO_INFOMAIL"), K::Flag);
    AddRow(info, QStringLiteral("Bedrijfsnaam"), QStringLiteral("INST_INFO_COMPANY_NAME"), K::Text);
    AddRow(info, QStringLiteral("Verzenden naar"), QStringLiteral("INST_INFO_SEND_TO"), K::Text);
    AddRow(info, QStringLiteral("Frequentie"), QStringLiteral("INST_INFO_FREQUENCY"), K::Number);
    AddRow(info, QStringLiteral("Laatste keer verstuurd op"), QStringLiteral("INST_INFO_LAST_INFOMAIL"), K::Date);
    AddGroupCaption(info, QStringLiteral("Instellingen Log- & statusbestanden"));
    AddRow(info, QStringLiteral("LOG-bestand?"), QStringLiteral("INST_LOGFILE_CREATE"), K::Flag,
           QStringLiteral("Opslaan in"), QStringLiteral("INST_LOGFILE_PATH"), K::Text);
    AddRow(info, QStringLiteral("Statusbestand?"), QStringLiteral("INST_STATUSFILE_CREATE"), K::Flag,
           QStringLiteral("Opslaan in"), QStringLiteral("INST_STATUSFILE_PATH"), K::Text);
    layout->addWidget(m_tabs, 1);
    return page;
}

QWidget *TfrmSettings::BuildRulesTab()
{
    auto *page = new QWidget(m_tabs);
    auto *layout = new QVBoxLayout(page);
    // As with the accounts, a refresh is skipped while a rule is being edited and otherwise
    // returns to the same rule by its key.
    layout->addWidget(RecordButtons(page, aFolderNew, aFolderEdit, aFolderDelete, aFolderSave, aFolderCancel, *m_rules,
                                    [this] {
                                        RunReported([this] {
                                            if (!m_rules->Editing())
                                                m_rules->RefreshAndLocate(m_rules->CurrentKey());
                                        });
                                    }));
    m_rulesGrid = new QTableView(page);
    m_rulesGrid->setModel(m_rules.get());
    m_rulesGrid->verticalHeader()->hide();
    m_rulesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_rulesGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    // The delegate's picker button and F2 in FormKeyDown both end in PickRuleFolder.
    m_rulesGrid->setItemDelegate(new TRuleCellDelegate(*m_rules, [this] { PickRuleFolder(); }, m_rulesGrid));
    m_rulesGrid->setColumnHidden(m_rules->FieldIndex(QStringLiteral("INST_CODE")), true);
    m_rulesGrid->horizontalHeader()->setStretchLastSection(true);
    connect(m_rulesGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!current.isValid() || current.row() == m_rules->CurrentRow())
                    return;
                // A refused move sends the selection back to the row the table kept, in the column
                // the user was heading for. That call enters this handler again, where the equal
                // row ends it.
                if (!RunReported([this, row = current.row()] { m_rules->SetCurrentRow(row); }) &&
                    m_rules->CurrentRow() >= 0)
                    m_rulesGrid->setCurrentIndex(m_rules->index(m_rules->CurrentRow(), current.column()));
            });
    layout->addWidget(m_rulesGrid, 1);
    layout->addWidget(new QLabel(QStringLiteral("Tip: Vul bij Afzender alleen een @ in om alle berichten op te halen!"), page));
    return page;
}

QWidget *TfrmSettings::BuildSchedulePage()
{
    auto *page = new QWidget(m_pages);
    auto *layout = new QVBoxLayout(page);
    m_autoCheck = new QCheckBox(QStringLiteral("Automatisch controleren?"), page);
    // The handler uses m_scheduleGroup, which is created a few lines further on. That works
    // because nothing toggles the box until the constructor sets the stored value, after all pages
    // are built. m_initsEditing tells StoreInitsSwitch that there is something to write.
    connect(m_autoCheck, &QCheckBox::toggled, this, [this](bool on) {
        m_scheduleGroup->setEnabled(on);
        m_initsEditing = true;
    });
    layout->addWidget(m_autoCheck);
    m_scheduleGroup = new QGroupBox(page);
    auto *bands = new QHBoxLayout(m_scheduleGroup);
    for (int band = 0; band < 2; ++band) {
        auto *box = new QGroupBox(QStringLiteral("Tijdbereik %1").arg(band + 1), m_scheduleGroup);
        auto *grid = new QGridLayout(box);
        grid->addWidget(new QLabel(QStringLiteral("Van"), box), 0, 2);
        grid->addWidget(new QLabel(QStringLiteral("Tot"), box), 0, 3);
        grid->addWidget(new QLabel(QStringLiteral("Interval"), box), 0, 4);
        grid->addWidget(new QLabel(QStringLiteral("(Min.)"), box), 0, 5);
        for (int day = 0; day < 7; ++day) {
            // Grid row 0 holds the headings, so page day 0 stands in row 1 and page day 6 in row
            // 7.
            TDayRow &row = m_days[size_t(band)][size_t(day)];
            grid->addWidget(new QLabel(QLatin1String(kDayCaptions[day]), box), day + 1, 0);
            row.check = new QCheckBox(box);
            row.from = new QTimeEdit(box);
            row.until = new QTimeEdit(box);
            for (QTimeEdit *time : {row.from, row.until})
                time->setDisplayFormat(QStringLiteral("HH:mm"));
            row.interval = new QSpinBox(box);
            row.interval->setRange(1, 120);
            // A typed value below the range goes to the nearest limit, so 0 becomes 1 instead of
            // falling back to the previous value.
            row.interval->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
            grid->addWidget(row.check, day + 1, 1);
            grid->addWidget(row.from, day + 1, 2);
            grid->addWidget(row.until, day + 1, 3);
            grid->addWidget(row.interval, day + 1, 4);
        }
        bands->addWidget(box);
    }
    layout->addWidget(m_scheduleGroup);
    layout->addStretch();
    return page;
}

// ---- showing ----------------------------------------------------------------------------------

void TfrmSettings::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Puts the window back to its starting position on showing: first tab everywhere, first search
// field, focus in the overview. The tabs are set before the focus, so the grid is on the visible
// page when it receives it.
void TfrmSettings::FormShow()
{
    UpdateActionStates();
    // The list is filled again from m_searchPairs, so its index stays a valid index into the
    // pairs; edtZoekChange depends on that.
    m_searchList->clear();
    for (const auto &pair : m_searchPairs)
        m_searchList->addItem(pair.first);
    m_searchPanel->setVisible(!m_searchPairs.empty());
    if (!m_searchPairs.empty())
        m_searchList->setCurrentIndex(0);
    m_pages->setCurrentIndex(0);
    m_subPages->setCurrentIndex(0);
    m_tabs->setCurrentIndex(0);
    m_grid->setFocus();
}

void TfrmSettings::UpdateActionStates()
{
    // Derives all five states from the table's state: closed disables everything, browsing allows
    // new and, with records present, edit and delete, and editing or inserting leaves just save
    // and cancel.
    const auto states = [](TGridDataSet &set, QAction *n, QAction *e, QAction *d, QAction *s, QAction *c) {
        switch (set.State()) {
        case TDataSetState::dsInactive:
            for (QAction *a : {n, e, d, s, c})
                a->setEnabled(false);
            break;
        case TDataSetState::dsBrowse:
            n->setEnabled(true);
            e->setEnabled(!set.IsEmpty());
            d->setEnabled(!set.IsEmpty());
            s->setEnabled(false);
            c->setEnabled(false);
            break;
        case TDataSetState::dsEdit:
        case TDataSetState::dsInsert:
            for (QAction *a : {n, e, d})
                a->setEnabled(false);
            s->setEnabled(true);
            c->setEnabled(true);
            break;
        }
    };
    states(*m_accounts, aNew, aEdit, aDelete, aSave, aCancel);
    // A rule belongs to a stored account.
    states(*m_rules, aFolderNew, aFolderEdit, aFolderDelete, aFolderSave, aFolderCancel);
    // Comes after the general rule, which would enable this action whenever the rules table is
    // browsing. aFolderNewExecute repeats the test for itself.
    if (m_accounts->State() == TDataSetState::dsInsert || m_accounts->CurrentRow() < 0)
        aFolderNew->setEnabled(false);
    m_panels[0]->setText(m_accounts->Editing() && m_accounts->Modified() ? QStringLiteral("Gewijzigd") : QString());
}

// Copies the current record into the editors: all of them for a negative field, otherwise the one
// bound to that column. Changes made here must not be taken for typing, which would write them
// straight back to the table.
void TfrmSettings::ShowCurrentAccount(int field)
{
    m_showing = true;
    for (const TBinding &binding : m_bindings) {
        const int column = m_accounts->FieldIndex(binding.field);
        if (field >= 0 && column != field)
            continue;
        const QVariant value = m_accounts->FieldValue(column);
        // Silences the control while it is filled; m_showing guards EditorChanged as a second
        // barrier.
        QSignalBlocker block(binding.widget);
        switch (binding.kind) {
        case TBinding::Kind::Flag:
            // An empty field converts to 0 and so shows as unchecked.
            static_cast<QCheckBox *>(binding.widget)->setChecked(value.toInt() == 1);
            break;
        case TBinding::Kind::Number:
            // A number outside the spin box's range appears clamped. With the signals blocked,
            // that clamped number is not written to the record.
            static_cast<QSpinBox *>(binding.widget)->setValue(value.toInt());
            break;
        case TBinding::Kind::Date:
            // A date editor cannot be empty, so a missing date shows as 01-01-2000. This is
            // display only; the record keeps its empty value until the user changes the date.
            static_cast<QDateEdit *>(binding.widget)->setDate(value.toDate().isValid() ? value.toDate()
                                                                                       : QDate(2000, 1, 1));
            break;
        case TBinding::Kind::Text: {
            auto *edit = static_cast<QLineEdit *>(binding.widget);
            // A typed character can come back here through DataChanged. Setting the same text
            // again would move the cursor to the end while the user is typing in the middle.
            if (edit->text() != value.toString())
                edit->setText(value.toString());
            break;
        }
        }
    }
    // A new account has nothing to edit until its code is typed; the
    // editors follow whether there is a record at all.
    m_editPage->setEnabled(m_accounts->CurrentRow() >= 0);
    m_showing = false;
}

// Moves the grid's selection to the table's row, and does nothing if it is there already.
// INST_CODE serves as the current cell because it is one of the visible columns; the Rows flag
// selects the full row.
void TfrmSettings::SelectGridRow()
{
    const int row = m_accounts->CurrentRow();
    if (row < 0 || m_grid->currentIndex().row() == row)
        return;
    const int column = m_accounts->FieldIndex(QStringLiteral("INST_CODE"));
    m_grid->selectionModel()->setCurrentIndex(m_accounts->index(row, column),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfrmSettings::AccountMoved()
{
    SelectGridRow();
    ShowCurrentAccount(-1);
    // The rules follow the account (a new one has none yet).
    const QString code = m_accounts->State() == TDataSetState::dsInsert ? QString()
                                                                         : m_accounts->FieldValue(QStringLiteral("INST_CODE")).toString();
    // The rules are reloaded only when the account code differs from the last one, or when the
    // table has not been opened yet. Repeated signals for the same account therefore cost no query
    // and do not disturb the rules.
    if (code != m_rulesAccount || !m_rules->Active()) {
        m_rulesAccount = code;
        RunReported([this, code] {
            // The account is set first, so that the refresh or open that follows reads the rules
            // of the new code.
            SetRulesAccount(*m_rules, code);
            if (m_rules->Active())
                m_rules->Refresh();
            else
                m_rules->Open();
        });
    }
}

// Carries one change by the user from the control into the accounts table. Without a current row
// there is no record to receive it.
void TfrmSettings::EditorChanged(const TBinding &binding)
{
    if (m_showing || m_accounts->CurrentRow() < 0)
        return;
    QVariant value;
    switch (binding.kind) {
    case TBinding::Kind::Flag:
        value = static_cast<QCheckBox *>(binding.widget)->isChecked() ? 1 : 0;
        break;
    case TBinding::Kind::Number:
        value = static_cast<QSpinBox *>(binding.widget)->value();
        break;
    case TBinding::Kind::Date:
        value = static_cast<QDateEdit *>(binding.widget)->date();
        break;
    case TBinding::Kind::Text: {
        auto *edit = static_cast<QLineEdit *>(binding.widget);
        // setText does not emit textEdited, so there is no second round. The text is replaced only
        // if it holds small letters, and the cursor goes back to where the user was typing.
        if (binding.capitals && edit->text() != edit->text().toUpper()) {
            const int cursor = edit->cursorPosition();
            edit->setText(edit->text().toUpper());
            edit->setCursorPosition(cursor);
        }
        value = edit->text();
        break;
    }
    }
    RunReported([this, &binding, &value] {
        // These two fields go through their own function, which receives the field and its new
        // state; the others are set directly by column.
        if (binding.field == QLatin1String("INST_IN_CONTENT_TYPE_ERROR") ||
            binding.field == QLatin1String("INST_IN_CONTENT_TYPE_SKIP"))
            SetContentTypeSwitch(*m_accounts, binding.field, value.toInt() == 1);
        else
            m_accounts->SetFieldValue(m_accounts->FieldIndex(binding.field), value);
    });
    // Also runs after a failed write, so the buttons and the "Gewijzigd" panel show the state the
    // table is really in.
    UpdateActionStates();
}

// Runs before a post. At the first empty required field it tells the user, opens the place where
// the field can be filled and sets the abort flag; with nothing empty it leaves the flag alone.
void TfrmSettings::CheckRequired(TSettingsTable &table, bool *abort)
{
    const int field = FirstEmptyRequiredField(table);
    if (field < 0)
        return;
    const QString name = table.Fields()[size_t(field)].FieldName;
    const bool account = &table == m_accounts.get();
    // count is tested before the map is indexed, because operator[] would add an empty caption for
    // an unknown name.
    const QString caption = account && m_captions.count(name) ? m_captions[name] : table.Fields()[size_t(field)].DisplayLabel;
    Interaction().ShowOkBox(TOkBoxKind::Information,
                            QStringLiteral("In veld [") + caption + QStringLiteral("] moet een waarde worden ingevuld!"));
    if (account) {
        m_pages->setCurrentIndex(0);
        m_subPages->setCurrentWidget(m_editPage);
        if (QWidget *editor = Editor(name))
            editor->setFocus();
    } else if (table.CurrentRow() >= 0) {
        m_pages->setCurrentIndex(0);
        m_subPages->setCurrentWidget(m_editPage);
        // Index 2 is the rules tab, as added in BuildEditPage.
        m_tabs->setCurrentIndex(2);
        m_rulesGrid->setCurrentIndex(table.index(table.CurrentRow(), field));
        m_rulesGrid->setFocus();
    }
    *abort = true;
}

// ---- the record actions -------------------------------------------------------------------------

bool TfrmSettings::AskSaveChanges(TSettingsTable &table)
{
    // Returns true when the caller may go on and false when it must stop. A table without changes
    // needs no question, even if it is in edit state.
    if (!table.Editing() || !table.Modified())
        return true;
    TChoiceRequest request;
    request.owner = this;
    request.caption = QStringLiteral("Bevestiging");
    request.question = QStringLiteral("Wijzigingen opslaan?");
    request.firstCaption = QStringLiteral("&Ja");
    request.secondCaption = QStringLiteral("&Nee");
    request.defaultButton = 1;
    // Esc is "Annuleren".
    switch (Interaction().AskChoice(request)) {
    case kChoiceFirst:
        // PostAccount reports its own errors and returns nothing, so success is read from the
        // table: after a failed post it is still editing.
        if (&table == m_accounts.get()) {
            PostAccount();
            return !table.Editing();
        }
        return RunReported([&table] { table.Post(); });
    case kChoiceSecond:
        table.Cancel();
        return true;
    // Cancelling, or any other answer, keeps the changes and the edit state and stops the action
    // that asked.
    default:
        return false;
    }
}

bool TfrmSettings::ConfirmDelete()
{
    TChoiceRequest request;
    request.owner = this;
    request.caption = QStringLiteral("Bevestiging");
    request.question = QStringLiteral("Verwijderen?");
    request.firstCaption = QStringLiteral("&Ja");
    request.secondCaption = QStringLiteral("&Nee");
    // "Nee" is the default, so pressing Enter without reading does not delete.
    request.defaultButton = 2;
    return Interaction().AskChoice(request) == kChoiceFirst;
}

void TfrmSettings::FocusBand()
{
    if (QWidget *code = Editor(QStringLiteral("INST_CODE")))
        code->setFocus();
}

void TfrmSettings::aNewExecute()
{
    if (!AskSaveChanges(*m_accounts))
        return;
    m_subPages->setCurrentWidget(m_editPage);
    RunReported([this] { m_accounts->Insert(); });
    // ShowCurrentAccount disables the edit page while there is no current row, and a disabled
    // control cannot take the focus. On an empty list the focus can therefore be set only after
    // the insert.
    FocusBand();
}

void TfrmSettings::aEditExecute()
{
    if (!AskSaveChanges(*m_accounts))
        return;
    m_subPages->setCurrentWidget(m_editPage);
    FocusBand();
    RunReported([this] { m_accounts->Edit(); });
}

void TfrmSettings::aDeleteExecute()
{
    // The action is normally disabled in these cases; the test keeps the confirmation from
    // appearing with nothing to delete.
    if (!m_accounts->Active() || m_accounts->IsEmpty())
        return;
    if (!ConfirmDelete())
        return;
    RunReported([this] { m_accounts->Delete(); });
}

void TfrmSettings::PostAccount()
{
    RunReported([this] {
        // The key is taken before the post, so that the account can be found again after the
        // reload at whatever row it then has. If Post throws, the reload is skipped and the typed
        // values stay in the editors.
        const QVariantList key = m_accounts->CurrentKey();
        m_accounts->Post();
        // Other users and the reorder may have changed the list.
        m_accounts->RefreshAndLocate(key);
    });
}

void TfrmSettings::aSaveExecute()
{
    PostAccount();
}

void TfrmSettings::aCancelExecute()
{
    // Drops the changes without asking, unlike AskSaveChanges.
    m_accounts->Cancel();
}

void TfrmSettings::aSluitenExecute()
{
    // Leads to closeEvent, so the button and F12 pass the same CloseAllowed questions as the
    // window's own close button.
    close();
}

void TfrmSettings::aFolderNewExecute()
{
    if (!AskSaveChanges(*m_rules))
        return;
    if (m_accounts->CurrentRow() < 0 || m_accounts->State() == TDataSetState::dsInsert)
        return;
    RunReported([this] {
        m_rules->Insert();
        // Stands inside the reported work, so a failed insert does not move the cell. The user
        // starts at the code, the first thing to fill in.
        m_rulesGrid->setCurrentIndex(m_rules->index(m_rules->CurrentRow(), m_rules->FieldIndex(QStringLiteral("FOL_CODE"))));
    });
    m_rulesGrid->setFocus();
}

void TfrmSettings::aFolderEditExecute()
{
    if (!AskSaveChanges(*m_rules))
        return;
    RunReported([this] { m_rules->Edit(); });
    m_rulesGrid->setFocus();
}

void TfrmSettings::aFolderDeleteExecute()
{
    if (!m_rules->Active() || m_rules->IsEmpty())
        return;
    if (!ConfirmDelete())
        return;
    RunReported([this] {
        // A rule still being inserted has not been stored, so cancelling it is the whole deletion.
        // A stored rule first loses its pending edits and is then deleted.
        if (m_rules->State() == TDataSetState::dsInsert) {
            m_rules->Cancel();
            return;
        }
        m_rules->Cancel();
        m_rules->Delete();
    });
}

void TfrmSettings::aFolderSaveExecute()
{
    // Clicking a tool button does not close a cell editor, so the last typed text could still be
    // outside the record when it is posted.
    CommitRuleEditor();
    RunReported([this] { m_rules->Post(); });
}

void TfrmSettings::aFolderCancelExecute()
{
    m_rules->Cancel();
}

// ---- reorder, search, pickers ---------------------------------------------------------------------

void TfrmSettings::Reorder(bool earlier)
{
    // Moving is refused while a record is open for editing, as the reload afterwards would get in
    // its way.
    if (m_accounts->Editing())
        return;
    RunReported([this, earlier] {
        // The list is reloaded only if MoveAccount returns true. The key lets the selection travel
        // with the account to its new row, so repeated clicks keep moving the same one.
        const QVariantList key = m_accounts->CurrentKey();
        if (MoveAccount(m_dmMain.Database(), *m_accounts, m_accounts->CurrentRow(), earlier))
            m_accounts->RefreshAndLocate(key);
    });
}

void TfrmSettings::btnEerderClick()
{
    Reorder(true);
}

void TfrmSettings::btnLaterClick()
{
    Reorder(false);
}

void TfrmSettings::cmbbxZoekenOpChange()
{
    // RunReported catches the usual exceptions, so the restore below is reached after an error too
    // and the wait cursor does not stay behind.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_searchText->clear();
    RunReported([this] {
        // Comes first: if the open record cannot be settled, the exception leaves sort order and
        // list untouched.
        m_accounts->CheckBrowseMode();
        // The sort orders count from 1, so "Postbus" at index 0 gives 1 and "Verbinding" gives 2.
        SetAccountsSortOrder(*m_accounts, m_searchList->currentIndex() + 1);
        m_accounts->Refresh();
        m_accounts->SetCurrentRow(m_accounts->rowCount() > 0 ? 0 : -1);
        // Row 0 can now be a different account, so the editors and rules are brought up to date
        // explicitly.
        AccountMoved();
    });
    QApplication::restoreOverrideCursor();
    m_searchText->setFocus();
}

void TfrmSettings::edtZoekChange()
{
    const int caption = m_searchList->currentIndex();
    if (caption < 0 || caption >= int(m_searchPairs.size()))
        return;
    const QString text = m_searchText->text().trimmed();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RunReported([this, &text, caption] {
        // An empty search goes to the first row. A negative result means no match and leaves the
        // current account in place; the upper bound also covers an empty table, where row 0 does
        // not exist.
        const int row = text.isEmpty() ? 0 : FindRowByPrefix(*m_accounts, m_searchPairs[size_t(caption)].second, text);
        if (row >= 0 && row < m_accounts->rowCount())
            m_accounts->SetCurrentRow(row);
    });
    QApplication::restoreOverrideCursor();
}

// Returns true when the key has been used. Anything else goes on to the line edit as ordinary
// typing.
bool TfrmSettings::edtZoekKeyDown(int key)
{
    const int count = m_searchList->count();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter leaves the search for whichever sub-page is open: the code editor on the edit
        // page, otherwise the overview grid.
        if (m_subPages->currentWidget() == m_editPage)
            FocusBand();
        else
            m_grid->setFocus();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // With an empty list the modulo below would divide by zero.
        if (count == 0)
            return true;
        // Both directions wrap. Adding count before subtracting keeps the value from going
        // negative: at index 0 of 2, Down gives (0 + 2 - 1) % 2 = 1.
        m_searchList->setCurrentIndex(key == Qt::Key_Up ? (m_searchList->currentIndex() + 1) % count
                                                        : (m_searchList->currentIndex() + count - 1) % count);
        cmbbxZoekenOpChange();
        return true;
    default:
        return false;
    }
}

// Returns true only when a folder was chosen and written. The record goes into edit state before
// the dialog opens; after a cancelled dialog it stays there unchanged, and CloseAllowed later
// drops such an edit without asking.
bool TfrmSettings::PickFolder(const QString &field)
{
    if (m_accounts->CurrentRow() < 0)
        return false;
    RunReported([this] { m_accounts->Edit(); });
    const QString chosen = folderDialog(m_accounts->FieldValue(field).toString());
    if (chosen.isEmpty())
        return false;
    return RunReported([this, &field, &chosen] { m_accounts->SetFieldValue(m_accounts->FieldIndex(field), chosen); });
}

// The same steps as PickFolder, with the file dialog.
bool TfrmSettings::PickFile(const QString &field)
{
    if (m_accounts->CurrentRow() < 0)
        return false;
    RunReported([this] { m_accounts->Edit(); });
    const QString chosen = fileDialog(m_accounts->FieldValue(field).toString());
    if (chosen.isEmpty())
        return false;
    return RunReported([this, &field, &chosen] { m_accounts->SetFieldValue(m_accounts->FieldIndex(field), chosen); });
}

void TfrmSettings::CommitRuleEditor()
{
    // An open cell editor holds the last typed text: it goes into the
    // record before the record is stored or picked into.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    // Cell editors are children of the grid's viewport, so a focused line edit elsewhere is not
    // mistaken for one.
    if (!editor || editor->parentWidget() != m_rulesGrid->viewport())
        return;
    // commitData and closeEditor are protected slots of the view, so they are called by name
    // through the meta-object. Committing has to come first, as closing alone would discard the
    // text.
    QMetaObject::invokeMethod(m_rulesGrid, "commitData", Q_ARG(QWidget *, editor));
    QMetaObject::invokeMethod(m_rulesGrid, "closeEditor", Q_ARG(QWidget *, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    m_rulesGrid->setFocus();
}

void TfrmSettings::PickRuleFolder()
{
    if (m_rules->CurrentRow() < 0)
        return;
    // Needed before the value is read below: the dialog should start at the folder just typed, and
    // an open editor could later overwrite the chosen one.
    CommitRuleEditor();
    const int field = m_rules->FieldIndex(QStringLiteral("FOL_SAVETOFOLDER"));
    RunReported([this] {
        // A rule being inserted is already in an editing state and must keep it, so Edit is called
        // only from browsing.
        if (!m_rules->Editing())
            m_rules->Edit();
    });
    const QString chosen = folderDialog(m_rules->FieldValue(field).toString());
    if (chosen.isEmpty())
        return;
    RunReported([this, field, &chosen] { m_rules->SetFieldValue(field, chosen); });
}

// Shows the F2 hint when the key would do something at the present spot: in an edit-page control
// with a picker, or in the folder column of the rules grid. It must agree with the F2 handling in
// FormKeyDown.
void TfrmSettings::ShowPanel2()
{
    QWidget *focus = QApplication::focusWidget();
    bool picker = false;
    for (const TBinding &binding : m_bindings) {
        if (binding.widget == focus && HasPicker(binding.field))
            picker = true;
    }
    if (focus && m_rulesGrid->isAncestorOf(focus) &&
        m_rulesGrid->currentIndex().column() == m_rules->FieldIndex(QStringLiteral("FOL_SAVETOFOLDER")))
        picker = true;
    m_panels[1]->setText(picker ? QStringLiteral("F2 = Zoekscherm openen") : QString());
}

// ---- the dial-in page ---------------------------------------------------------------------------

void TfrmSettings::EnterSchedulePage()
{
    RunReported([this] {
        // The bands are read again on each visit, so the page starts from what the data module
        // holds rather than from the last visit.
        m_bands[0] = m_dmMain.qrySchedule1();
        m_bands[1] = m_dmMain.qrySchedule2();
    });
    for (int band = 0; band < 2; ++band) {
        for (int day = 0; day < 7; ++day) {
            const TScheduleDay &stored = m_bands[band].days[BandDayIndex(day)];
            const TDayRow &row = m_days[size_t(band)][size_t(day)];
            row.check->setChecked(stored.check);
            row.from->setTime(stored.from);
            row.until->setTime(stored.until);
            row.interval->setValue(stored.interval);
        }
    }
    // From here on, leaving the page stores the bands, whether or not anything was changed.
    m_bandsEditing = true;
    // The toggled handler runs only when the check box changes, so the group's state has to be set
    // here as well.
    m_scheduleGroup->setEnabled(m_autoCheck->isChecked());
}

void TfrmSettings::LeaveSchedulePage()
{
    if (!m_bandsEditing)
        return;
    for (int band = 0; band < 2; ++band) {
        for (int day = 0; day < 7; ++day) {
            TScheduleDay &stored = m_bands[band].days[BandDayIndex(day)];
            const TDayRow &row = m_days[size_t(band)][size_t(day)];
            // Text still being typed in the spin box is turned into its value first; otherwise
            // value() could return the number from before.
            row.interval->interpretText();
            stored.check = row.check->isChecked();
            stored.from = row.from->time();
            stored.until = row.until->time();
            stored.interval = row.interval->value();
        }
    }
    // The flag drops only after both bands were stored. After an error it stays set, so a later
    // call tries again.
    if (RunReported([this] {
            StoreSchedule(m_dmMain.Transaction(), m_bands[0]);
            StoreSchedule(m_dmMain.Transaction(), m_bands[1]);
        }))
        m_bandsEditing = false;
}

void TfrmSettings::StoreInitsSwitch()
{
    if (!m_initsEditing)
        return;
    if (RunReported([this] {
            // The whole record is read, one member is changed and everything is written back, so
            // the other settings keep their values.
            TInits inits = m_dmMain.qryInits();
            inits.INIT_AUTO_CHECK = m_autoCheck->isChecked();
            StoreInits(m_dmMain.Transaction(), inits);
        }))
        m_initsEditing = false;
}

// ---- keys and closing ---------------------------------------------------------------------------

bool TfrmSettings::eventFilter(QObject *watched, QEvent *event)
{
    // The filter receives the events of the entire application, including those of window objects
    // that are no widgets, so the type is tested before the cast below.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QDialog::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    // isAncestorOf stops at window borders, so popups and dialogs opened from here keep their own
    // keys.
    if (widget != this && !isAncestorOf(widget))
        return QDialog::eventFilter(watched, event);
    QWidget *focus = QApplication::focusWidget();
    // Without a focus inside this window, the control that received the key counts as the focus.
    if (!focus || (focus != this && !isAncestorOf(focus)))
        focus = widget;
    // A key travels up to the parents when nobody takes it: the window
    // answers it once, at the control it was meant for.
    if (widget != focus)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // The mask removes flags such as the keypad modifier. Enter on the numeric pad carries that
    // one and would otherwise not count as a key without modifiers.
    return FormKeyDown(focus, key->key(), key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

// Returns true when the key is used up, and the control then never sees it. The order of the tests
// sets the priority: tab keys and F12 work everywhere, then the search box, the rules grid, the
// overview and the edit page are tried.
bool TfrmSettings::FormKeyDown(QWidget *focus, int key, Qt::KeyboardModifiers modifiers)
{
    const bool plain = modifiers == Qt::NoModifier;
    const bool shift = modifiers == Qt::ShiftModifier;
    const bool ctrl = modifiers == Qt::ControlModifier;
    // Returns true for a disabled action too, so the key is swallowed instead of doing something
    // else in the control.
    const auto run = [](QAction *action) {
        if (action->isEnabled())
            action->trigger();
        return true;
    };
    const auto wrap = [](QTabWidget *tabs, int step) {
        const int count = tabs->count();
        // Adding count keeps the sum from going negative: with 2 tabs and index 0, F3 gives (0 - 1
        // + 2) % 2 = 1.
        tabs->setCurrentIndex((tabs->currentIndex() + step + count) % count);
        return true;
    };
    // F3 steps back and F4 forward. Without a modifier they turn the main pages, with Shift the
    // account sub-pages and with Ctrl the detail tabs, the last two only while those tabs are
    // showing.
    if ((key == Qt::Key_F3 || key == Qt::Key_F4)) {
        const int step = key == Qt::Key_F3 ? -1 : 1;
        if (plain)
            return wrap(m_pages, step);
        if (shift && m_pages->currentIndex() == 0)
            return wrap(m_subPages, step);
        if (ctrl && m_pages->currentIndex() == 0 && m_subPages->currentWidget() == m_editPage)
            return wrap(m_tabs, step);
        return false;
    }
    if (key == Qt::Key_F12 && plain)
        return run(aSluiten);

    if (focus == m_searchText && plain)
        return edtZoekKeyDown(key);

    const bool inGrid = focus == m_grid || m_grid->isAncestorOf(focus);
    const bool inRules = focus == m_rulesGrid || m_rulesGrid->isAncestorOf(focus);
    // The rules grid lies inside the edit page, so it has to be excluded here to keep account keys
    // out of it.
    const bool inBand = !inRules && m_editPage->isAncestorOf(focus);
    const int saveColumn = m_rules->FieldIndex(QStringLiteral("FOL_SAVETOFOLDER"));

    if (inRules) {
        if (key == Qt::Key_F2 && plain && m_rulesGrid->currentIndex().column() == saveColumn) {
            PickRuleFolder();
            return true;
        }
        // Applies only when a cell editor has the focus, which is when the focus is neither the
        // grid nor its viewport.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plain && focus != m_rulesGrid &&
            focus != m_rulesGrid->viewport()) {
            // Enter moves on to the next cell, as a spreadsheet does.
            const QModelIndex current = m_rulesGrid->currentIndex();
            // The current cell is read before the commit, because the step to the next column is
            // counted from there.
            CommitRuleEditor();
            int column = current.column() + 1;
            // Hidden columns are skipped. At the last visible column the loop runs past the end
            // and the cell stays where it is.
            while (column < m_rules->columnCount() && m_rulesGrid->isColumnHidden(column))
                ++column;
            if (column < m_rules->columnCount())
                m_rulesGrid->setCurrentIndex(m_rules->index(current.row(), column));
            return true;
        }
        // Ends here for all other keys, so F8, F9 and F10 in the rules grid do not act on the
        // account.
        return false;
    }

    if (inGrid || inBand) {
        if (ctrl && key == Qt::Key_Insert)
            return run(aNew);
        if (ctrl && key == Qt::Key_Delete)
            return run(aDelete);
        if (ctrl && key == Qt::Key_S)
            return run(aSave);
        if (plain && key == Qt::Key_F8)
            return run(aEdit);
        if (plain && key == Qt::Key_F9)
            return run(aNew);
        if (plain && key == Qt::Key_F10)
            return run(aDelete);
    }
    if (inGrid) {
        if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            m_subPages->setCurrentWidget(m_editPage);
            return true;
        }
        if (ctrl && key == Qt::Key_Z) {
            if (m_searchPanel->isVisible())
                m_searchText->setFocus();
            return true;
        }
        // Space flips INST_USE_SETTING and Ctrl+Space INST_POP_LEAVE_COPY, and the change is
        // posted at once. During an edit nothing is flipped, but the key is still used up.
        if (key == Qt::Key_Space && (plain || ctrl)) {
            RunReported([this, ctrl] {
                if (m_accounts->Editing() || m_accounts->CurrentRow() < 0)
                    return;
                const QVariantList current = m_accounts->CurrentKey();
                FlipAndPost(*m_accounts, ctrl ? QStringLiteral("INST_POP_LEAVE_COPY") : QStringLiteral("INST_USE_SETTING"));
                m_accounts->RefreshAndLocate(current);
            });
            return true;
        }
        return false;
    }
    if (inBand) {
        const auto move = [this](int row) {
            RunReported([this, row] {
                // Targets outside the list are ignored: Page Up on row 0 asks for -1 and nothing
                // moves.
                if (row >= 0 && row < m_accounts->rowCount())
                    m_accounts->SetCurrentRow(row);
            });
            return true;
        };
        if (plain && key == Qt::Key_PageUp)
            return move(m_accounts->CurrentRow() - 1);
        if (plain && key == Qt::Key_PageDown)
            return move(m_accounts->CurrentRow() + 1);
        if (ctrl && key == Qt::Key_End)
            return move(m_accounts->rowCount() - 1);
        if (ctrl && key == Qt::Key_Home)
            return move(0);
        // Taken before the line edit sees it, so here Ctrl+Z goes to the search box instead of
        // undoing text.
        if (ctrl && key == Qt::Key_Z) {
            m_subPages->setCurrentIndex(0);
            m_searchText->setFocus();
            return true;
        }
        // Stays empty when the focus is on something without a binding, such as a tab bar; the
        // comparisons below then all fail and Enter simply moves on.
        QString field;
        for (const TBinding &binding : m_bindings) {
            if (binding.widget == focus)
                field = binding.field;
        }
        if (plain && key == Qt::Key_F2 && HasPicker(field)) {
            if (field == QLatin1String("INST_AFTER_PROG_NAME"))
                PickFile(field);
            else
                PickFolder(field);
            return true;
        }
        if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            // The tab is opened before the focus is set, because a control on a hidden tab cannot
            // show it. An empty name stands for the rules grid, which has no bound editor.
            const auto next = [this](int tab, const QString &first) {
                m_tabs->setCurrentIndex(tab);
                if (first.isEmpty())
                    m_rulesGrid->setFocus();
                else if (QWidget *editor = Editor(first))
                    editor->setFocus();
                return true;
            };
            if (field == QLatin1String("INST_SENDER_EMAIL"))
                return next(1, QStringLiteral("INST_IN_USE_ENVELOP"));
            if (field == QLatin1String("INST_OUT_ENVELOP_EXTENSION"))
                return next(2, QString());
            if (field == QLatin1String("INST_AFTER_PROG_WAIT"))
                return next(4, QStringLiteral("INST_INFO_INFOMAIL"));
            // Enter here goes round to the account code at the top instead of on to the next
            // control.
            if (field == QLatin1String("INST_STATUSFILE_PATH")) {
                FocusBand();
                return true;
            }
            // Enter must not close the window through a default button.
            focusNextChild();
            return true;
        }
    }
    // Covers the remaining places, such as the schedule page and the search list, for the same
    // reason as in the edit page.
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter) && focus != m_searchText) {
        focusNextChild();
        return true;
    }
    return false;
}

// Stores or settles everything pending and returns false if the user cancels or a post fails,
// which keeps the window open. What was stored before that point stays stored.
bool TfrmSettings::CloseAllowed()
{
    StoreInitsSwitch();
    // The bands are stored on leaving their page; a close from the page
    // would otherwise lose them.
    if (m_pages->currentIndex() == 1)
        LeaveSchedulePage();
    // The rules go first: storing the account reloads the accounts list, which can in turn lead
    // AccountMoved to reload the rules.
    for (TSettingsTable *table : {m_rules.get(), m_accounts.get()}) {
        if (table->Editing() && table->Modified()) {
            if (!AskSaveChanges(*table))
                return false;
        } else if (table->Editing()) {
            // An edit without changes is dropped without a question.
            table->Cancel();
        }
    }
    return true;
}

void TfrmSettings::closeEvent(QCloseEvent *event)
{
    // QDialog's closeEvent calls reject() on a visible dialog. m_closed is set before that call,
    // so the questions are not asked a second time.
    if (!m_closed && !CloseAllowed()) {
        event->ignore();
        return;
    }
    m_closed = true;
    QDialog::closeEvent(event);
}

// Esc arrives here without a close event, so the same check is needed on this route.
void TfrmSettings::reject()
{
    if (!m_closed && !CloseAllowed())
        return;
    m_closed = true;
    QDialog::reject();
}

}  // namespace plonix::edimail
