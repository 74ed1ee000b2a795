/*
 * Compares sent and received sales records side by side in four grids and lets the user link,
 * unlink, delete and correct them. Rows come from the CONTROLE table through LoadList. An edited
 * row travels back through a chain: the BeforePost handler recomputes its figures, ApplyPost hands
 * it to WriteRow, and the DataChanged that follows starts the upkeep of the difference flag. The
 * linked received list depends on the focused linked sent row, so the sent list has to be loaded
 * first. Three flags, m_loading, m_linking and m_recomputeGuard, keep the window's own changes
 * from setting off further reloads or upkeep.
 */
#include "offers/ui/sales_check_window.h"

#include "core/general/date_functions.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "dataforms/ui/grid_view.h"
#include "offers/sales_check.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace col = sales_check_columns;

namespace {

// Text leaves the switch and shares the final return with any value outside the enum, so an
// unknown column type is treated as text.
QMetaType::Type MetaTypeOf(TSalesCheckType type)
{
    switch (type) {
    case TSalesCheckType::Integer:
        return QMetaType::Int;
    case TSalesCheckType::Float:
        return QMetaType::Double;
    case TSalesCheckType::Date:
        return QMetaType::QDate;
    case TSalesCheckType::Boolean:
        return QMetaType::Bool;
    case TSalesCheckType::Text:
        break;
    }
    return QMetaType::QString;
}

// The row of a list's current record; empty when it has none.
QVariantList CurrentValues(const TGridDataSet &list)
{
    QVariantList values;
    if (list.CurrentRow() < 0)
        return values;
    // Values go in column order, so callers index the result with the col constants. The result is
    // a copy and stays usable after the row has moved to another list.
    for (int c = 0; c < list.columnCount(); ++c)
        values << list.Value(list.CurrentRow(), c);
    return values;
}

// The title panel of the grid that has the focus.
const QString kActiveTitle = u"background-color: #7CAFE9;"_s;

} // namespace

TSalesCheckDataSet::TSalesCheckDataSet(QObject *parent) : TGridDataSet(parent)
{
    // The fields follow the order of SalesCheckColumns, and the col constants used as column
    // numbers in this window rely on that order.
    std::vector<TGridField> fields;
    for (const TSalesCheckColumn &column : SalesCheckColumns())
        fields.push_back(TGridField{column.name, column.caption, MetaTypeOf(column.type), false, false, false,
                                    column.displayFormat});
    SetFields(std::move(fields));
    KeyField = u"CTRID"_s;
}

QVariant TSalesCheckDataSet::data(const QModelIndex &index, int role) const
{
    // The role is tested first, so the flag is only read when a background is asked for. The test
    // looks at the row alone, so the orange covers its full width.
    if (role == Qt::BackgroundRole && MarkDifferences && index.isValid() &&
        Value(index.row(), col::kDiffers).toBool())
        return QColor(0xFF, 0xA5, 0x00);
    return TGridDataSet::data(index, role);
}

// The kind of post is ignored: edited and appended rows reach the writer alike, an appended one
// with no old values. Without a Writer the post stays in the list.
void TSalesCheckDataSet::ApplyPost(TPostKind, const QVariantList &oldValues, const QVariantList &newValues)
{
    if (Writer)
        Writer(this, oldValues, newValues);
}

// Builds the widgets first and connects the selection signals last. The table is not opened here
// but in FormShow, so until then LoadList returns at once.
TfrmVerkoopcontrole::TfrmVerkoopcontrole(QWidget *parent) : TPlonixDBForm(parent)
{
    setObjectName(u"frmVerkoopcontrole"_s);
    setWindowTitle(u"Verkoopcontrole"_s);
    m_tables = std::make_unique<TDbList>();

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(u"Veilcentrum:"_s, this));
    cxVeilcentra = new QComboBox(this);
    cxVeilcentra->setObjectName(u"cxVeilcentra"_s);
    for (const TSalesCheckCentre &centre : SalesCheckCentres())
        cxVeilcentra->addItem(centre.caption, centre.key);
    top->addWidget(cxVeilcentra);
    QDate from;
    QDate to;
    // The period starts as last week, counted from the program's date; the function fills both
    // dates by reference.
    SalesCheckLastWeek(ProgramToday(), from, to);
    // The date editors get no change handler here. FormShow connects them once the table is open.
    auto makeDate = [this, top](const QString &label, const QString &name, const QDate &date) {
        top->addWidget(new QLabel(label, this));
        auto *edit = new QDateEdit(date, this);
        edit->setObjectName(name);
        edit->setDisplayFormat(u"dd-MM-yyyy"_s);
        edit->setCalendarPopup(true);
        edit->setToolTip(u"Datum vanaf selectie"_s);
        edit->calendarWidget()->setWindowTitle(u"Selecteer een datum"_s);
        top->addWidget(edit);
        return edit;
    };
    edtDatumVA = makeDate(u"Vanaf:"_s, u"edtDatumVA"_s, from);
    edtDatumTM = makeDate(u"t/m:"_s, u"edtDatumTM"_s, to);
    top->addWidget(new QLabel(u"Toon:"_s, this));
    cxToon = new QComboBox(this);
    cxToon->setObjectName(u"cxToon"_s);
    cxToon->addItems({u"Alles"_s, u"Verschillen"_s});
    top->addWidget(cxToon);
    // The action holds the enabled state and the button copies it, so GridEnter only has to switch
    // the action. A click goes through the action too, which gives both one handler and one error
    // report.
    auto makeAction = [this, top](const QString &caption, const QString &hint, void (TfrmVerkoopcontrole::*handler)()) {
        auto *action = new QAction(caption, this);
        action->setToolTip(hint);
        action->setEnabled(false);
        connect(action, &QAction::triggered, this, [this, handler] { RunReported([&] { (this->*handler)(); }); });
        auto *button = new QPushButton(caption, this);
        button->setEnabled(false);
        button->setToolTip(hint);
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        // QAction::changed fires for a change of any property, so the handler simply copies the
        // enabled state again.
        connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
        top->addWidget(button);
        return action;
    };
    aKoppel = makeAction(u"Koppel"_s, u"Koppel verzonden aan ontvangen brief"_s, &TfrmVerkoopcontrole::aKoppelExecute);
    aOntkoppel =
        makeAction(u"Ontkoppel"_s, u"Ontkoppel verzonden van ontvangen brief"_s, &TfrmVerkoopcontrole::aOntkoppelExecute);
    aVerwijder = makeAction(u"Verwijder"_s, QString(), &TfrmVerkoopcontrole::aVerwijderExecute);
    top->addStretch();

    cdsVerzGek = new TSalesCheckDataSet(this);
    cdsVerzGek->Name = u"cdsVerzGek"_s;
    // Only this list colours its rows, because the difference flag is kept up on linked sent
    // records.
    cdsVerzGek->MarkDifferences = true;
    cdsOntvGek = new TSalesCheckDataSet(this);
    cdsOntvGek->Name = u"cdsOntvGek"_s;
    cdsVerzOngek = new TSalesCheckDataSet(this);
    cdsVerzOngek->Name = u"cdsVerzOngek"_s;
    cdsOntvOngek = new TSalesCheckDataSet(this);
    cdsOntvOngek->Name = u"cdsOntvOngek"_s;

    // Two blocks of equal height, each with two panels of equal width.
    auto *blocks = new QGridLayout;
    blocks->addWidget(new QLabel(u"<b>Gekoppeld</b>"_s, this), 0, 0, 1, 2);
    blocks->addWidget(new QLabel(u"<b>Ongekoppeld</b>"_s, this), 3, 0, 1, 2);
    // One index runs through these arrays and m_titles: 0 linked sent, 1 linked received, 2
    // unlinked sent, 3 unlinked received. eventFilter and GridEnter use the same order, so a
    // change here must be made there as well.
    TSalesCheckDataSet *sets[4] = {cdsVerzGek, cdsOntvGek, cdsVerzOngek, cdsOntvOngek};
    const QString names[4] = {u"grdVerzGek"_s, u"grdOntvGek"_s, u"grdVerzOngek"_s, u"grdOntvOngek"_s};
    TcxGridDBTableView **grids[4] = {&grdVerzGek, &grdOntvGek, &grdVerzOngek, &grdOntvOngek};
    for (int i = 0; i < 4; ++i) {
        *grids[i] = MakeGrid(sets[i], names[i], m_titles[i]);
        m_titles[i]->setText(i % 2 == 0 ? u"Verzonden"_s : u"Ontvangen"_s);
        // Index 3, for example, puts its title in row 4, column 1 and its grid in row 5 below it;
        // rows 0 and 3 hold the block headings.
        const int row = i < 2 ? 1 : 4;
        blocks->addWidget(m_titles[i], row, i % 2);
        blocks->addWidget(*grids[i], row + 1, i % 2);
    }
    // Rows 2 and 5 hold the grids, so they alone share the spare height.
    blocks->setRowStretch(2, 1);
    blocks->setRowStretch(5, 1);
    blocks->setColumnStretch(0, 1);
    blocks->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(blocks, 1);

    // Connected only after the combo boxes are filled, since adding the first item already changes
    // the current index and would start a load.
    connect(cxVeilcentra, &QComboBox::currentIndexChanged, this,
            [this] { RunReported([this] { cxVeilcentraPropertiesChange(); }); });
    connect(cxToon, &QComboBox::currentIndexChanged, this, [this] { RunReported([this] { cxToonPropertiesChange(); }); });
    // This must come after MakeGrid, because a Qt view gets a new selection model when its model
    // is set. While a list loads, focus moves are ignored.
    connect(grdVerzGek->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_loading)
            RunReported([this] { grdVerzGekViewFocusedRecordChanged(); });
    });

    // The first part of an entry is an object name set above and the second a property of that
    // object; renaming either loses the stored setting.
    PlonixFormSaver()->Items = {u"grdVerzGek;Tag;1"_s, u"grdOntvGek;Tag;1"_s, u"grdVerzOngek;Tag;1"_s,
                                u"grdOntvOngek;Tag;1"_s, u"cxVeilcentra;currentIndex;1"_s, u"cxToon;currentIndex;1"_s};
    resize(1000, 700);
}

TfrmVerkoopcontrole::~TfrmVerkoopcontrole()
{
    // The lists may still hand rows back while the window goes.
    for (TSalesCheckDataSet *list : {cdsVerzGek, cdsOntvGek, cdsVerzOngek, cdsOntvOngek})
        list->Writer = nullptr;
    // m_control points into these tables, which is why the writers are cleared first. The lists
    // are child objects and are deleted later, by the QObject destructor.
    m_tables.reset();
}

// Sets up one list with its grid and the handlers of its post chain. The title label is returned
// through the reference parameter.
TcxGridDBTableView *TfrmVerkoopcontrole::MakeGrid(TSalesCheckDataSet *list, const QString &name, QLabel *&title)
{
    title = new QLabel(this);
    title->setAutoFillBackground(true);
    auto *grid = new TcxGridDBTableView(this);
    grid->setObjectName(name);
    list->Open();
    grid->SetDataSet(list);
    QHeaderView *header = grid->horizontalHeader();
    const std::vector<int> &order = SalesCheckGridColumns();
    // Only the visual order changes; model column numbers stay as they are. Positions below i are
    // already final. With the order 2, 0, 1 the first step moves column 2 to the front and the
    // rest then stand right. The visual index is looked up anew each time because every move can
    // shift it.
    for (int i = 0; i < int(order.size()); ++i)
        header->moveSection(header->visualIndex(order[std::size_t(i)]), i);
    grid->installEventFilter(this);
    list->Writer = [this](TSalesCheckDataSet *set, const QVariantList &before, const QVariantList &after) {
        WriteRow(set, before, after);
    };
    connect(list, &TGridDataSet::BeforePost, this, [this, list](bool *) {
        // Pieces and turnover follow packages, contents and price only when
        // one of those was changed.
        const QVariantList before = CurrentValues(*list);
        QVariantList after;
        for (int c = 0; c < list->columnCount(); ++c)
            after << list->FieldValue(c);
        // Appended rows are skipped: MoveRow copies complete records, and their figures must
        // arrive unchanged.
        if (before.isEmpty() || list->State() == TDataSetState::dsInsert ||
            !SalesCheckFiguresChanged(before, after))
            return;
        RecomputeSalesCheckFigures(after);
        // Of the recomputed copy only these two values go back into the row being edited.
        list->SetFieldValue(col::kPieces, after[col::kPieces]);
        list->SetFieldValue(col::kTurnover, after[col::kTurnover]);
    });
    connect(list, &TGridDataSet::DataChanged, this, [this, list](int field) {
        // The upkeep waits for this signal instead of running inside WriteRow, where it would
        // start a second edit during the first post. m_postedList is cleared beforehand, since the
        // upkeep posts a row itself.
        if (field == -1 && m_postedList == list) {
            m_postedList = nullptr;
            RunReported([this, list] { KeepDifferenceUp(list); });
        }
    });
    return grid;
}

void TfrmVerkoopcontrole::AfterShow()
{
    TPlonixDBForm::AfterShow();
    // The flag is set before FormShow runs, so showing the window again, or an error in the first
    // load, does not start it a second time.
    if (!m_shown) {
        m_shown = true;
        RunReported([this] { FormShow(); });
    }
}

void TfrmVerkoopcontrole::FormShow()
{
    if (!m_control) {
        if (!OpenDbfTbls(nullptr, {TTableSpec(TableIdCONTROLE)}, false, *m_tables))
            return;
        m_control = m_tables->GetTable(TableIdCONTROLE);
        // A table with too few fields is treated as missing. m_control then stays null, and the
        // loading, writing and action methods return without doing anything.
        if (m_control && m_control->FieldCount() < sales_check::kFieldCount)
            m_control = nullptr;
        if (!m_control)
            return;
        // Inside the block that runs until the table is open, so calling FormShow again does not
        // connect the date editors twice.
        connect(edtDatumVA, &QDateEdit::dateChanged, this, [this] { RunReported([this] { LoadAllLists(); }); });
        connect(edtDatumTM, &QDateEdit::dateChanged, this, [this] { RunReported([this] { LoadAllLists(); }); });
    }
    LoadAllLists();
}

TSalesCheckFilter TfrmVerkoopcontrole::Filter() const
{
    TSalesCheckFilter filter;
    filter.from = edtDatumVA->date();
    filter.to = edtDatumTM->date();
    filter.centre = cxVeilcentra->currentData().toString();
    // Index 1 is "Verschillen", the second item added in the constructor; the order of the items
    // matters here.
    filter.differencesOnly = cxToon->currentIndex() == 1;
    return filter;
}

void TfrmVerkoopcontrole::LoadList(bool linked, bool sent)
{
    if (!m_control)
        return;
    TSalesCheckDataSet *list = linked ? (sent ? cdsVerzGek : cdsOntvGek) : (sent ? cdsVerzOngek : cdsOntvOngek);
    std::optional<int> focused;
    // Only the linked received list needs the focused sent record. Without one the value stays
    // empty and is passed on as such.
    if (linked && !sent && !cdsVerzGek->IsEmpty() && cdsVerzGek->CurrentRow() >= 0)
        focused = cdsVerzGek->Value(cdsVerzGek->CurrentRow(), col::kId).toInt();
    // Filling the linked sent list moves its focused row. Without this flag that would reload the
    // received list halfway through the load.
    m_loading = true;
    try {
        list->CheckBrowseMode();
        list->SetRows(LoadSalesCheckList(*m_control, Filter(), linked, sent, focused));
        TcxGridDBTableView *grid = linked ? (sent ? grdVerzGek : grdOntvGek) : (sent ? grdVerzOngek : grdOntvOngek);
        // A list without a current row gives -1, which is raised to 0 so that the first record
        // gets the focus.
        if (!list->IsEmpty())
            grid->SetFocusedRowIndex(grid->RowOfRecord(std::max(0, list->CurrentRow())));
    } catch (const std::exception &error) {
        // The flag must be dropped here as well, or focus changes would stay ignored. The error is
        // shown and not passed on, so LoadAllLists continues with the next list.
        m_loading = false;
        ShowGlyphMessage(3, QString::fromLocal8Bit(error.what()), QStringList(), 0);
        return;
    }
    m_loading = false;
}

// The linked sent list comes first because the received list after it reads the focused sent row.
void TfrmVerkoopcontrole::LoadAllLists()
{
    LoadList(true, true);
    LoadList(true, false);
    LoadList(false, true);
    LoadList(false, false);
}

void TfrmVerkoopcontrole::cxVeilcentraPropertiesChange()
{
    // Index 0 stands for all centres, and so does -1, when nothing is selected. The centre column
    // is shown only in that case.
    const bool all = cxVeilcentra->currentIndex() <= 0;
    for (TcxGridDBTableView *grid : {grdVerzGek, grdOntvGek, grdVerzOngek, grdOntvOngek})
        grid->setColumnHidden(col::kCentre, !all);
    LoadAllLists();
}

// The display choice reloads just the linked lists, sent before received because the second
// depends on the first.
void TfrmVerkoopcontrole::cxToonPropertiesChange()
{
    LoadList(true, true);
    LoadList(true, false);
}

void TfrmVerkoopcontrole::grdVerzGekViewFocusedRecordChanged()
{
    LoadList(true, false);
}

// Only watches the focus and never swallows an event: it always goes on to the base class.
bool TfrmVerkoopcontrole::eventFilter(QObject *watched, QEvent *event)
{
    TcxGridDBTableView *grids[4] = {grdVerzGek, grdOntvGek, grdVerzOngek, grdOntvOngek};
    for (int i = 0; i < 4; ++i) {
        if (watched != grids[i])
            continue;
        if (event->type() == QEvent::FocusIn)
            GridEnter(grids[i]);
        else if (event->type() == QEvent::FocusOut)
            m_titles[i]->setStyleSheet(QString());
    }
    return TPlonixDBForm::eventFilter(watched, event);
}

// The current grid is kept when the focus leaves, so a click on a button still finds the grid the
// user was in.
void TfrmVerkoopcontrole::GridEnter(TcxGridDBTableView *grid)
{
    m_currentGrid = grid;
    TcxGridDBTableView *grids[4] = {grdVerzGek, grdOntvGek, grdVerzOngek, grdOntvOngek};
    for (int i = 0; i < 4; ++i) {
        if (grids[i] == grid)
            m_titles[i]->setStyleSheet(kActiveTitle);
    }
    // Linking starts from a sent grid, unlinking from a linked one, deleting from an unlinked one.
    // In the linked sent grid, for example, the first two are enabled and deleting is not.
    aKoppel->setEnabled(grid == grdVerzGek || grid == grdVerzOngek);
    aOntkoppel->setEnabled(grid == grdVerzGek || grid == grdOntvGek);
    aVerwijder->setEnabled(grid == grdVerzOngek || grid == grdOntvOngek);
}

void TfrmVerkoopcontrole::WriteRow(TSalesCheckDataSet *list, const QVariantList &before, const QVariantList &after)
{
    if (!m_control)
        return;
    // A row whose record went meanwhile is not written back.
    WriteSalesCheckRow(*m_control, after, !before.isEmpty() && SalesCheckFiguresChanged(before, after));
    // Remembers the list for the DataChanged handler, except while UpdateDifference posts its own
    // flag.
    if (m_recomputeGuard)
        m_postedList = list;
}

// Unlinked rows need no upkeep. While linking or unlinking, the records are only half changed, and
// those actions set the flag themselves at the end.
void TfrmVerkoopcontrole::KeepDifferenceUp(TSalesCheckDataSet *list)
{
    if ((list != cdsVerzGek && list != cdsOntvGek) || m_linking || !m_recomputeGuard)
        return;
    UpdateDifference();
}

// The focused linked sent record's difference flag from its received
// records, unless the user checked it.
void TfrmVerkoopcontrole::UpdateDifference()
{
    const QVariantList sent = CurrentValues(*cdsVerzGek);
    if (sent.isEmpty() || sent[col::kChecked].toBool())
        return;
    // The comparison reads the table and not the lists, so a changed row must have been written
    // before this runs.
    const bool differs =
        !SentMatchesReceived(m_control, SalesCheckIdText(*m_control, sent[col::kId].toInt()));
    // Off during the post of the flag, which would otherwise ask for another upkeep. It is put
    // back after an exception too, or later edits would get no upkeep.
    m_recomputeGuard = false;
    try {
        SetRowValue(cdsVerzGek, col::kDiffers, differs);
    } catch (...) {
        m_recomputeGuard = true;
        throw;
    }
    m_recomputeGuard = true;
}

// Works on the list's current row and goes through the full post chain, so the value also reaches
// the table.
void TfrmVerkoopcontrole::SetRowValue(TSalesCheckDataSet *list, int column, const QVariant &value)
{
    list->Edit();
    list->SetFieldValue(column, value);
    list->Post();
}

void TfrmVerkoopcontrole::MoveRow(TSalesCheckDataSet *from, TSalesCheckDataSet *to)
{
    // The values are copied first because Append makes the new row of the target the current one.
    const QVariantList values = CurrentValues(*from);
    if (values.isEmpty())
        return;
    to->Append();
    for (int c = 0; c < values.size(); ++c)
        to->SetFieldValue(c, values[c]);
    to->Post();
    // Takes the row out of the source list after the target has it. Deleting the record itself is
    // a separate call, made in aVerwijderExecute.
    from->Delete();
}

void TfrmVerkoopcontrole::LinkReceived()
{
    const QVariantList sent = CurrentValues(*cdsVerzGek);
    // A received record stores the id of its sent record as its link. It is set before the move,
    // so MoveRow copies it along and the comparison below finds it in the table.
    SetRowValue(cdsOntvOngek, col::kLink, sent[col::kId]);
    MoveRow(cdsOntvOngek, cdsOntvGek);
    if (!sent[col::kChecked].toBool())
        SetRowValue(cdsVerzGek, col::kDiffers,
                    !SentMatchesReceived(m_control, SalesCheckIdText(*m_control, sent[col::kId].toInt())));
}

void TfrmVerkoopcontrole::aKoppelExecute()
{
    if (!m_control)
        return;
    // Kept in a local variable because setting the focus below can change m_currentGrid through
    // GridEnter; the focus goes back to this grid at the end.
    TcxGridDBTableView *current = m_currentGrid;
    // From the linked sent grid a further received record is added to an existing link. From the
    // unlinked one the sent record must first become linked itself.
    const bool fromLinked = current == grdVerzGek;
    TSalesCheckDataSet *sentList = fromLinked ? cdsVerzGek : cdsVerzOngek;
    const QVariantList sent = CurrentValues(*sentList);
    const QVariantList received = CurrentValues(*cdsOntvOngek);
    if ((current != grdVerzGek && current != grdVerzOngek) || sent.isEmpty() || received.isEmpty())
        return;
    if (sent[col::kCentre].toString() != received[col::kCentre].toString()) {
        Interaction().ShowOkBox(TOkBoxKind::Error, u"Koppelen is niet mogelijk omdat de veilcentra verschillen."_s);
        return;
    }
    m_linking = true;
    try {
        if (!fromLinked) {
            // In the link field 0 marks a linked sent record and -1 an unlinked record; a linked
            // received record holds the id of its sent record.
            SetRowValue(cdsVerzOngek, col::kLink, 0);
            MoveRow(cdsVerzOngek, cdsVerzGek);
            // The new linked sent record is the focused one; its (empty)
            // received list follows.
            grdVerzGek->setFocus();
            // MoveRow appended the record, so it is taken as the last one in the list.
            grdVerzGek->SetFocusedRowIndex(grdVerzGek->RowOfRecord(cdsVerzGek->rowCount() - 1));
            LoadList(true, false);
        }
        LinkReceived();
    } catch (...) {
        m_linking = false;
        throw;
    }
    m_linking = false;
    if (current)
        current->setFocus();
}

void TfrmVerkoopcontrole::aOntkoppelExecute()
{
    if (!m_control)
        return;
    // Both rows are copied before anything moves; the sent values are still needed after the
    // received row has changed lists.
    const QVariantList received = CurrentValues(*cdsOntvGek);
    const QVariantList sent = CurrentValues(*cdsVerzGek);
    if (received.isEmpty() || sent.isEmpty())
        return;
    m_linking = true;
    try {
        SetRowValue(cdsOntvGek, col::kLink, -1);
        MoveRow(cdsOntvGek, cdsOntvOngek);
        const bool checked = sent[col::kChecked].toBool();
        // Asks the table after the received record was written as unlinked. With two received
        // records, unlinking one leaves a link and the flag is recomputed; unlinking the second
        // sends the sent record back to the unlinked list.
        if (SalesCheckHasLinks(*m_control, sent[col::kId].toInt())) {
            if (!checked)
                SetRowValue(cdsVerzGek, col::kDiffers,
                            !SentMatchesReceived(m_control, SalesCheckIdText(*m_control, sent[col::kId].toInt())));
        } else {
            // Link and flag go into one post, so the record is written once before it moves.
            cdsVerzGek->Edit();
            cdsVerzGek->SetFieldValue(col::kLink, -1);
            if (!checked)
                cdsVerzGek->SetFieldValue(col::kDiffers, false);
            cdsVerzGek->Post();
            MoveRow(cdsVerzGek, cdsVerzOngek);
            // Another sent record may now have the focus, so its received records are loaded.
            LoadList(true, false);
        }
    } catch (...) {
        m_linking = false;
        throw;
    }
    m_linking = false;
    if (m_currentGrid)
        m_currentGrid->setFocus();
}

void TfrmVerkoopcontrole::aVerwijderExecute()
{
    if (!m_control)
        return;
    // Gives null for a linked grid and when no grid has been entered yet; nothing is deleted then.
    TSalesCheckDataSet *list =
        m_currentGrid == grdVerzOngek ? cdsVerzOngek : m_currentGrid == grdOntvOngek ? cdsOntvOngek : nullptr;
    if (!list)
        return;
    const QVariantList row = CurrentValues(*list);
    if (row.isEmpty())
        return;
    // An empty or unreadable id becomes 0 and stops here.
    const int id = row[col::kId].toInt();
    if (id <= 0)
        return;
    // The record goes before the row, so if deleting it throws, the row stays visible.
    DeleteSalesCheckRecord(*m_control, id);
    list->Delete();
}
