/*
 * Shows four linked in-memory lists over the payment tables and writes edits in them back. In one
 * layout the current order line decides which day statements and carts are listed; in the other a
 * rejected statement decides which order lines and carts are. The transactions follow the current
 * statement in both. Loading passes through Fill, which raises m_filling so that neither the
 * write-back nor the row-change handlers run; m_loading does the same for a whole load. The tables
 * open at the first show, and the loads wait for m_lots. Recheck, pay and approve change the
 * current row, post it and reload its details.
 */
#include "reports/analysis/ui/payment_check_window.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "dataforms/ui/grid_view.h"
#include "masters/package_switches.h"
#include "offers/day_statement_check_run.h"
#include "orders/order_line_routines.h"
#include "windows/ui/busy_workers.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
namespace oc = payment_order_columns;
namespace lf = payment_lot_fields;

namespace {

QMetaType::Type MetaTypeOf(TPaymentCheckType type)
{
    // Text leaves the switch to share the last return, so a value outside the enumeration also
    // gives a string column.
    switch (type) {
    case TPaymentCheckType::Integer:
        return QMetaType::Int;
    case TPaymentCheckType::Float:
        return QMetaType::Double;
    case TPaymentCheckType::Text:
        break;
    }
    return QMetaType::QString;
}

// Field numbers to columns.
std::vector<int> Columns(std::initializer_list<int> fields)
{
    // Fields count from 1 and columns from 0, so field 26 becomes column 25. The order is kept,
    // because MakeGrid shows the columns in the order it is given.
    std::vector<int> columns;
    for (int field : fields)
        columns.push_back(field - 1);
    return columns;
}

QVariantList RowOf(const TGridDataSet &list, int row)
{
    // The result is indexed by column, like the list itself. The row must exist; callers take it
    // from a loop up to rowCount() or from a current row that is not negative.
    QVariantList values;
    for (int c = 0; c < list.columnCount(); ++c)
        values << list.Value(row, c);
    return values;
}

void LogMessage(const QString &text, double seconds)
{
    // Without a logger the colour follows the duration: the duplicate key warning passes 0 and
    // shows red, the note that there is nothing to check passes 2 and shows green.
    if (TheMessageLogger)
        TheMessageLogger->AddMessage(text, QStringList(), true, seconds);
    else
        ShowColouredMessageWindow(text, seconds > 0 ? kMessageGreen : kMessageRed, seconds);
}

// A write-back that fails (a record held elsewhere after the retries) is
// shown, and the post fails with it: the row keeps what was typed.
void WriteReported(const std::function<void()> &write)
{
    try {
        write();
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, QString::fromUtf8(error.what()), QStringList(), 0);
        throw;
    }
}

// The panel captions over the detail grids are drawn on orange.
const QString kOrangeCaption = u"background-color: rgb(255, 181, 0); font-weight: bold;"_s;

} // namespace

// Makes one grid field for each column description, in the same order. The oc constants, and the
// lf field numbers less one, index the rows by position, so the description order may not differ
// from those constants.
TPaymentCheckDataSet::TPaymentCheckDataSet(const std::vector<TPaymentCheckColumn> &columns, QObject *parent)
    : TGridDataSet(parent)
{
    std::vector<TGridField> fields;
    for (const TPaymentCheckColumn &column : columns) {
        TGridField field;
        field.FieldName = column.name;
        field.DisplayLabel = column.caption;
        field.DataType = MetaTypeOf(column.type);
        field.Calculated = column.calculated;
        field.DisplayFormat = column.displayFormat;
        fields.push_back(field);
    }
    SetFields(std::move(fields));
}

QVariantList TPaymentCheckDataSet::CurrentValues() const
{
    // No current row gives an empty list. Callers must test for that before they index a value,
    // since every column constant would lie outside it.
    return CurrentRow() < 0 ? QVariantList() : RowOf(*this, CurrentRow());
}

// Hands a posted row to the Writer with its values before and after. Without a Writer the post
// stays in memory, as for the transactions, which never get one, and for every list once the
// destructor has run.
void TPaymentCheckDataSet::ApplyPost(TPostKind, const QVariantList &oldValues, const QVariantList &newValues)
{
    if (Writer)
        Writer(oldValues, newValues);
}

// Builds the lists, grids, panels, actions and handlers, but opens no table and loads nothing;
// FormShow does that. The combo boxes are filled before their change signals are connected, so
// filling them does not start a load.
TfrmBetalingscontrole::TfrmBetalingscontrole(QWidget *parent)
    : TQGridForm(parent)
{
    setObjectName(u"frmBetalingscontrole"_s);
    setWindowTitle(u"Betalingscontrole"_s);
    m_tables = std::make_unique<TDbList>();
    // The double-click handlers open record windows through this callable, which by default ends
    // in OpenRecordWindow.
    OpenWindow
        = [this](const QString &className, int tableId, const QStringList &key, quint16 kind,
              std::function<void()> onClosed) { OpenRecordWindow(className, tableId, key, kind, std::move(onClosed)); };

    pnlTop->hide();
    pnlSpecialButtons->hide();
    pnlButtons->hide();
    pnlZoek->hide();
    aNew->setEnabled(false);
    aDelete->setEnabled(false);

    // The selection above the grids.
    auto *selection = new QFrame(this);
    selection->setObjectName(u"pnlSelectie"_s);
    auto *top = new QHBoxLayout(selection);
    QDate from;
    QDate to;
    // Sets both ends of the starting period. The date editors take them as their first value, and
    // their change signals are connected only in FormShow, after the tables are open.
    PaymentCheckLastWeek(ProgramToday(), from, to);
    const auto makeDate = [this, top](const QString &label, const QString &name, const QDate &date) {
        top->addWidget(new QLabel(label, this));
        auto *edit = new QDateEdit(date, this);
        edit->setObjectName(name);
        edit->setDisplayFormat(u"dd-MM-yyyy"_s);
        edit->setCalendarPopup(true);
        top->addWidget(edit);
        return edit;
    };
    edtDatumVA = makeDate(u"Datum vanaf:"_s, u"edtDatumVA"_s, from);
    edtDatumTM = makeDate(u"Datum t/m:"_s, u"edtDatumTM"_s, to);
    top->addWidget(new QLabel(u"Verkoopwijze(n):"_s, this));
    cbxVerkWijze = new QComboBox(this);
    cbxVerkWijze->setObjectName(u"cbxVerkWijze"_s);
    // The order of these items counts: LoadOpenOrderLines takes index 1 as invoices only and any
    // other index as all the other sales methods.
    cbxVerkWijze->addItems({ u"Alle verkoopwijzen, behalve facturen"_s, u"Alleen facturen"_s });
    top->addWidget(cbxVerkWijze);
    top->addWidget(new QLabel(u"Schermindeling:"_s, this));
    cbxSchermIndeling = new QComboBox(this);
    cbxSchermIndeling->setObjectName(u"cbxSchermIndeling"_s);
    // SetLayout takes index 1 as the layout of rejected statements, so these two items may not
    // change places.
    cbxSchermIndeling->addItems({ u"Openstaande orderregels"_s, u"Afgekeurde dagafschriften"_s });
    top->addWidget(cbxSchermIndeling);
    cbxLegenda = new QCheckBox(u"Legenda"_s, this);
    cbxLegenda->setObjectName(u"cbxLegenda"_s);
    top->addWidget(cbxLegenda);
    top->addStretch();

    // The four lists.
    cdsOrdReg = new TPaymentCheckDataSet(PaymentOrderLineColumns(), this);
    cdsOrdReg->Name = u"cdsOrdReg"_s;
    cdsDagPty = new TPaymentCheckDataSet(PaymentDayStatementColumns(), this);
    cdsDagPty->Name = u"cdsDagPty"_s;
    cdsKarBel = new TPaymentCheckDataSet(PaymentCartColumns(), this);
    cdsKarBel->Name = u"cdsKarBel"_s;
    cdsDagBuy = new TPaymentCheckDataSet(PaymentTransactionColumns(), this);
    cdsDagBuy->Name = u"cdsDagBuy"_s;
    cdsDagBuy->ReadOnly = true;
    // The lists are opened empty here, before a grid is attached to them; their rows come later
    // through Fill.
    for (TPaymentCheckDataSet *list : { cdsOrdReg, cdsDagPty, cdsKarBel, cdsDagBuy })
        list->Open();
    dsMain->SetDataSet(cdsOrdReg);

    // The order lines in the framework's main grid.
    {
        // This is also the display order from left to right. The oc constants are columns counted
        // from 0 and are used as they stand, unlike the lf constants, which are field numbers and
        // need one subtracted.
        const std::vector<int> visible { oc::kOrderId, oc::kBuyerCode, oc::kSalesMethod, oc::kDate, oc::kLetter,
            oc::kLetterVersion, oc::kPaymentText, oc::kDescription, oc::kPackages, oc::kPerPackage, oc::kPieces,
            oc::kPrice, oc::kAmount, oc::kPackaging, oc::kCarts, oc::kLayers, oc::kOther, oc::kSort1, oc::kSort1 + 1,
            oc::kSort1 + 2, oc::kSort1 + 3, oc::kQuality, oc::kBuyerRemark };
        const std::vector<int> editable { oc::kPackages, oc::kPerPackage, oc::kPrice, oc::kPackaging, oc::kCarts,
            oc::kLayers, oc::kOther, oc::kQuality };
        grdMainView->SetDataSet(cdsOrdReg);
        QHeaderView *header = grdMainView->horizontalHeader();
        for (int c = 0; c < cdsOrdReg->columnCount(); ++c)
            grdMainView->setColumnHidden(c, std::find(visible.begin(), visible.end(), c) == visible.end());
        // The visual index is asked again at each step, because every move shifts the columns it
        // passes. Positions before i are already settled and stay so, as the moved column comes
        // from position i or further right.
        for (int i = 0; i < int(visible.size()); ++i)
            header->moveSection(header->visualIndex(visible[std::size_t(i)]), i);
        grdMainView->AllowFiltering = false;
        cdsOrdReg->ReadOnly = false;
        connect(cdsOrdReg, &TGridDataSet::BeforePost, this, [this, editable](bool *abort) {
            // Only the editable columns may change from the grid; the
            // calculated ones follow.
            QVariantList after;
            for (int c = 0; c < cdsOrdReg->columnCount(); ++c)
                after << cdsOrdReg->FieldValue(c);
            // The current row still holds the values from before the edit, while FieldValue gives
            // the edited ones. With no current row this is empty and the comparison below is
            // skipped.
            const QVariantList before = cdsOrdReg->CurrentValues();
            for (int c = 0; c < after.size() && !before.isEmpty(); ++c) {
                // The payment status is let through because the pay and approve actions and
                // Recheck post it through this same handler. The calculated flag is looked up by
                // column, which works since the list was built from these same descriptions.
                const bool allowed = std::find(editable.begin(), editable.end(), c) != editable.end()
                    || c == oc::kPayment || PaymentOrderLineColumns()[std::size_t(c)].calculated;
                // One forbidden change stops the whole post, the permitted changes in that row
                // included.
                if (!allowed && after[c] != before[c]) {
                    *abort = true;
                    return;
                }
            }
            // The calculation works on the copied values. Only pieces, amount and payment text go
            // back into the row being posted, and only where they differ, so the Writer receives
            // the new totals together with the typed values.
            ComputeOrderLineRow(after);
            for (int c : { oc::kPieces, oc::kAmount, oc::kPaymentText })
                if (cdsOrdReg->FieldValue(c) != after[c])
                    cdsOrdReg->SetFieldValue(c, after[c]);
        });
    }
    auto *orderPanel = new QWidget(this);
    {
        auto *layout = new QVBoxLayout(orderPanel);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *caption = new QLabel(u"Orderregels"_s, orderPanel);
        caption->setObjectName(u"pnlOrderregels"_s);
        layout->addWidget(caption);
        // The framework's grid moves into the panel.
        layout->addWidget(grdMain, 1);
    }
    m_orderPanel = orderPanel;

    const auto panel = [this](const QString &caption, QWidget *grid) {
        auto *widget = new QWidget(this);
        auto *layout = new QVBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *label = new QLabel(caption, widget);
        label->setAutoFillBackground(true);
        label->setStyleSheet(kOrangeCaption);
        layout->addWidget(label);
        layout->addWidget(grid, 1);
        return widget;
    };
    // These are field numbers, turned into columns by Columns. The first list gives the shown
    // columns in display order, the second those that may be edited; each editable field is also
    // in the first list, so it can be reached.
    grdDagPty = MakeGrid(cdsDagPty, u"grdDagPtyView"_s,
        Columns({ 26, 27, 2, 3, 10, 13, 11, 15, 17, 47, 48, 32, 33, 34, 35, 21, 46, 37, 38, 39, 40, 41, 14, 42, 45, 4,
            5, 49, 36 }),
        Columns({ 26, 10, 13, 11, 15, 17, 47, 48, 32, 33, 34, 35, 21 }));
    grdKarBel = MakeGrid(cdsKarBel, u"grdKarBelView"_s, Columns({ 7, 8, 5, 6, 9, 10, 12 }), Columns({ 7, 8 }));
    grdDagBuy = MakeGrid(cdsDagBuy, u"grdDagBuyView"_s, Columns({ 2, 3, 4, 5, 6, 7, 8, 9 }), {});
    m_lotPanel = panel(u"Dagafschriften"_s, grdDagPty);
    auto *details = new QSplitter(Qt::Horizontal, this);
    details->addWidget(panel(u"Karbelading"_s, grdKarBel));
    details->addWidget(panel(u"Dagafschrift transacties"_s, grdDagBuy));

    // The panel at index 0 holds the list that leads the others. SetLayout swaps the order and
    // statement panels there, while the carts and transactions stay at the bottom.
    m_split = new QSplitter(Qt::Vertical, this);
    m_split->setObjectName(u"splitMain"_s);
    m_split->addWidget(m_orderPanel);
    m_split->addWidget(m_lotPanel);
    m_split->addWidget(details);

    pnlLegenda = new QLabel(PaymentCheckLegend().join(u'\n'), this);
    pnlLegenda->setObjectName(u"pnlLegenda"_s);
    pnlLegenda->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    pnlLegenda->hide();
    auto *legendCaption = new QLabel(u"Legenda"_s, this);
    legendCaption->setAutoFillBackground(true);
    legendCaption->setStyleSheet(kOrangeCaption);
    legendCaption->hide();
    // The caption follows the check box directly and the legend text through ShowLegend. Both
    // start hidden, in step with the unchecked box.
    connect(cbxLegenda, &QCheckBox::toggled, legendCaption, &QWidget::setVisible);

    auto *body = new QHBoxLayout;
    body->addWidget(m_split, 1);
    auto *legend = new QVBoxLayout;
    legend->addWidget(legendCaption);
    legend->addWidget(pnlLegenda, 1);
    body->addLayout(legend);
    if (QLayout *gridLayout = pnlGrid->layout()) {
        auto *box = qobject_cast<QBoxLayout *>(gridLayout);
        if (box) {
            // The selection goes in front of what the framework's panel already holds. The grids
            // and legend come after it and take the spare room through the stretch of 1.
            box->insertWidget(0, selection);
            box->addLayout(body, 1);
        }
    }

    // The actions beside the close button.
    const auto makeAction
        = [this](const QString &name, const QString &caption, Qt::Key key, void (TfrmBetalingscontrole::*handler)()) {
              // Shortcut and button both end in the action's triggered signal, so they take the
              // same path through RunReported, and disabling the action stops both.
              auto *action = new QAction(caption, this);
              action->setObjectName(name);
              action->setShortcut(QKeySequence(key));
              action->setShortcutContext(Qt::WindowShortcut);
              addAction(action);
              connect(action, &QAction::triggered, this, [this, handler] { RunReported([&] { (this->*handler)(); }); });
              auto *button = new QPushButton(caption, pnlBottom);
              // The leading letter of the action name is dropped, so aBetalen gets a button named
              // btnBetalen.
              button->setObjectName(u"btn"_s + name.mid(1));
              connect(button, &QPushButton::clicked, action, &QAction::trigger);
              // The button's enabled state is copied whenever the action changes, so the rest of
              // the code needs to set only the action.
              connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
              if (pnlBottom->layout())
                  pnlBottom->layout()->addWidget(button);
              return action;
          };
    aHercontrole
        = makeAction(u"aHercontrole"_s, u"Hercontrole (F3)"_s, Qt::Key_F3, &TfrmBetalingscontrole::aHercontroleExecute);
    aBetalen = makeAction(u"aBetalen"_s, u"Betalen (F4)"_s, Qt::Key_F4, &TfrmBetalingscontrole::aBetalenExecute);
    aGoedkeuren
        = makeAction(u"aGoedkeuren"_s, u"Goedkeuren (F5)"_s, Qt::Key_F5, &TfrmBetalingscontrole::aGoedkeurenExecute);
    // This comes after makeAction has connected the changed signal, so the button is disabled
    // along with the action. The loads enable it again once at least one statement is listed.
    aHercontrole->setEnabled(false);

    // Each Writer passes on only what is posted outside a fill and while its table is open.
    // Recheck relies on this: it raises m_filling to post values it has just read from the table
    // without writing them again.
    cdsOrdReg->Writer = [this](const QVariantList &before, const QVariantList &after) {
        if (!m_filling && m_lines)
            WriteReported([&] { WriteOrderLineRow(*m_lines, before, after); });
    };
    cdsDagPty->Writer = [this](const QVariantList &before, const QVariantList &after) {
        if (!m_filling && m_lots)
            WriteReported([&] { WriteDayStatementRow(*m_lots, before, after); });
    };
    cdsKarBel->Writer = [this](const QVariantList &before, const QVariantList &after) {
        if (!m_filling && m_carts)
            WriteReported([&] { WriteCartRow(*m_carts, before, after); });
    };
    // Only a notice with field -1 reloads the details, so a change to a single field leaves them
    // alone. In the rejected layout the order lines are themselves details of a statement and must
    // not load anything in turn.
    connect(cdsOrdReg, &TGridDataSet::DataChanged, this, [this](int field) {
        if (field == -1 && !m_loading && !m_filling && !m_rejectedLayout)
            RunReported([this] { LoadOrderLineDetails(); });
    });
    // The same row change means more in the rejected layout, where the statement also decides the
    // order lines and carts. In the other layout only the transactions depend on it.
    connect(cdsDagPty, &TGridDataSet::DataChanged, this, [this](int field) {
        if (field != -1 || m_loading || m_filling)
            return;
        RunReported([this] { m_rejectedLayout ? LoadRejectedDetails() : LoadTransactions(); });
    });
    connect(cbxVerkWijze, &QComboBox::currentIndexChanged, this, [this] { RunReported([this] { PeriodChange(); }); });
    connect(cbxSchermIndeling, &QComboBox::currentIndexChanged, this,
        [this](int index) { RunReported([this, index] { SetLayout(index); }); });
    connect(cbxLegenda, &QCheckBox::toggled, this, [this](bool on) { ShowLegend(on); });
    connect(grdMainView, &QAbstractItemView::doubleClicked, this,
        [this] { RunReported([this] { OpenOrderWindow(cdsOrdReg); }); });
    connect(grdKarBel, &QAbstractItemView::doubleClicked, this,
        [this] { RunReported([this] { OpenOrderWindow(cdsKarBel); }); });
    connect(grdDagPty, &QAbstractItemView::doubleClicked, this,
        [this] { RunReported([this] { OpenDayStatementWindow(); }); });
    // A double click on a transaction opens the current statement, to which the listed
    // transactions belong.
    connect(grdDagBuy, &QAbstractItemView::doubleClicked, this,
        [this] { RunReported([this] { OpenDayStatementWindow(); }); });

    // The last three entries use the object names given to MakeGrid above, so renaming a grid
    // means changing its entry here too.
    PlonixFormSaver()->Items
        = { u"grdMainView;Tag;1"_s, u"grdDagPtyView;Tag;1"_s, u"grdDagBuyView;Tag;1"_s, u"grdKarBelView;Tag;1"_s };
    resize(1100, 750);
}

// The lists are children of the window and outlive this destructor body, while their Writers use
// the window and its tables. The Writers are therefore cleared before the tables are released.
TfrmBetalingscontrole::~TfrmBetalingscontrole()
{
    for (TPaymentCheckDataSet *list : { cdsOrdReg, cdsDagPty, cdsKarBel, cdsDagBuy })
        list->Writer = nullptr;
    m_tables.reset();
}

// Makes a grid for one list, shows the given columns in the given order and guards the others
// against edits. Both column lists count from 0. An empty editable list switches off editing in
// the grid altogether.
TcxGridDBTableView *TfrmBetalingscontrole::MakeGrid(
    TPaymentCheckDataSet *list, const QString &name, const std::vector<int> &columns, const std::vector<int> &editable)
{
    auto *grid = new TcxGridDBTableView(this);
    grid->setObjectName(name);
    grid->SetDataSet(list);
    grid->AllowFiltering = false;
    QHeaderView *header = grid->horizontalHeader();
    for (int c = 0; c < list->columnCount(); ++c)
        grid->setColumnHidden(c, std::find(columns.begin(), columns.end(), c) == columns.end());
    // For the carts the columns start 6, 7, 4. Column 6 moves to position 0, which shifts column 4
    // to position 5; column 7 then moves to position 1 and shifts it to 6, from where it goes to
    // position 2. This is why the visual index is read anew each time.
    for (int i = 0; i < int(columns.size()); ++i)
        header->moveSection(header->visualIndex(columns[std::size_t(i)]), i);
    if (editable.empty())
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The guard hangs on the list and not on the grid, so it also judges the posts made by the
    // actions. A changed column outside the editable ones aborts the post as a whole.
    connect(list, &TGridDataSet::BeforePost, this, [list, editable](bool *abort) {
        const QVariantList before = list->CurrentValues();
        for (int c = 0; c < list->columnCount() && !before.isEmpty(); ++c) {
            // The actions set the accept mark and control code; the rest of
            // the read-only columns keep what was loaded.
            if (std::find(editable.begin(), editable.end(), c) != editable.end() || c == lf::kControlCode - 1)
                continue;
            if (list->FieldValue(c) != before[c]) {
                *abort = true;
                return;
            }
        }
    });
    return grid;
}

void TfrmBetalingscontrole::AfterShow()
{
    TQGridForm::AfterShow();
    if (!m_shown) {
        // The flag goes up before the load, because FormShow can put up a question or a message,
        // and a second show meanwhile must not start it again.
        m_shown = true;
        RunReported([this] { FormShow(); });
    }
}

// Opens the tables once and loads the period. If one of the five required tables cannot be opened,
// m_lots stays unset; the loads and the pay and approve actions test it and do nothing. The table
// pointers belong to m_tables and are valid only as long as it is.
void TfrmBetalingscontrole::FormShow()
{
    if (!m_lots) {
        if (!OpenDbfTbls(nullptr,
                { TTableSpec(TableIdDAGPTY), TTableSpec(TableIdDAGBUY), TTableSpec(TableIdORDREG),
                    TTableSpec(TableIdORDER), TTableSpec(TableIdKARBEL) },
                false, *m_tables))
            return;
        m_lots = m_tables->GetTable(TableIdDAGPTY);
        m_buyers = m_tables->GetTable(TableIdDAGBUY);
        m_lines = m_tables->GetTable(TableIdORDREG);
        m_orders = m_tables->GetTable(TableIdORDER);
        m_carts = m_tables->GetTable(TableIdKARBEL);
        // The buyer's search code; without RELATIE the column stays empty.
        if (OpenDbfTbls(nullptr, { TTableSpec(TableIdRELATIE) }, false, *m_tables))
            m_relations = m_tables->GetTable(TableIdRELATIE);
        // Connected inside the branch that runs once, so a date change starts one load and not
        // several, and only after the tables are there.
        connect(edtDatumVA, &QDateEdit::dateChanged, this, [this] { RunReported([this] { PeriodChange(); }); });
        connect(edtDatumTM, &QDateEdit::dateChanged, this, [this] { RunReported([this] { PeriodChange(); }); });
        PlaceInMainClientArea();
    }
    PeriodChange();
}

void TfrmBetalingscontrole::PlaceInMainClientArea()
{
    // The main window's client area is its MDI area: menu bar, speed bar,
    // status bar and the main window's margins lie outside it already, so
    // the window fills that area from its top left corner.
    QMdiSubWindow *frame = nullptr;
    QMainWindow *main = nullptr;
    // Climbs the parents up to the first main window and remembers the nearest MDI frame on the
    // way. Without a main window the placing is left as it was.
    for (QWidget *w = parentWidget(); w && !main; w = w->parentWidget()) {
        if (!frame)
            frame = qobject_cast<QMdiSubWindow *>(w);
        main = qobject_cast<QMainWindow *>(w);
    }
    if (!main)
        return;
    // In an MDI area the viewport is the widget in which the sub-windows lie, so its rectangle is
    // the one to fill. Without a central widget the main window itself is measured.
    QWidget *clientWidget = main->centralWidget() ? main->centralWidget() : main;
    if (auto *area = qobject_cast<QMdiArea *>(clientWidget))
        clientWidget = area->viewport();
    const QRect client = clientWidget->rect();
    // The area is the window's size even where it is narrower than the
    // window's row of controls: those make room, the window stays inside.
    if (layout())
        layout()->setSizeConstraint(QLayout::SetNoConstraint);
    setMinimumSize(0, 0);
    if (frame) {
        // A sub-window's geometry is relative to the viewport, so the top left corner is (0, 0)
        // and no screen position is needed.
        frame->setGeometry(QRect(QPoint(0, 0), client.size()));
        return;
    }
    // A window of its own over the main window: the same rectangle on the
    // screen, its frame included.
    const QPoint topLeft = clientWidget->mapToGlobal(QPoint(0, 0));
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    // move() places the outer frame but resize() sets the inner size, so the frame is subtracted.
    // With an outer size of 816 by 639 and an inner size of 800 by 600 the frame takes 16 and 39;
    // a client area of 1200 by 900 then gives an inner size of 1184 by 861.
    const int extraWidth = outer.width() - inner.width();
    const int extraHeight = outer.height() - inner.height();
    move(topLeft);
    resize(std::max(client.width() - extraWidth, 0), std::max(client.height() - extraHeight, 0));
}

// Year first and always eight digits, so that comparing these texts gives the order of the dates.
QString TfrmBetalingscontrole::FromYmd() const { return edtDatumVA->date().toString(u"yyyyMMdd"_s); }

QString TfrmBetalingscontrole::ToYmd() const { return edtDatumTM->date().toString(u"yyyyMMdd"_s); }

// Reloads the leading list of the present layout. Before the tables are open it does nothing. If
// the question about a long period is not answered with 1, the lists keep their rows, although the
// editors already show the new period.
void TfrmBetalingscontrole::PeriodChange()
{
    if (!m_lots)
        return;
    if (PaymentPeriodNeedsQuestion(edtDatumVA->date(), edtDatumTM->date())
        && AskYesNo(this, 2, QString(), QString::fromUtf8(kLongPeriodQuestion), 0) != 1)
        return;
    if (m_rejectedLayout)
        LoadRejectedDayStatements();
    else
        LoadOpenOrderLines();
}

// Replaces all rows of a list. An edit in progress is cancelled, not posted, so typed values that
// must be kept have to be posted beforehand, as Recheck does with PostPending.
void TfrmBetalingscontrole::Fill(TPaymentCheckDataSet *list, std::vector<TPaymentCheckRow> rows)
{
    // Rows put in while a list is filled are never written back.
    const bool filling = m_filling;
    m_filling = true;
    if (list->Editing())
        list->Cancel();
    list->SetRows(std::move(rows));
    // The earlier value is put back instead of false, so that a fill inside a larger one does not
    // switch the write-back on too early.
    m_filling = filling;
}

void TfrmBetalingscontrole::LoadOpenOrderLines()
{
    m_loading = true;
    QStringList doubled;
    try {
        // The leading :: is needed because the member of the same name would otherwise hide the
        // free function that reads the tables.
        TOpenOrderLines loaded = ::LoadOpenOrderLines(*m_orders, *m_lines, m_relations, CurrentCompanyNumber, FromYmd(),
            ToYmd(), cbxVerkWijze->currentIndex() == 1);
        doubled = loaded.duplicateKeys;
        Fill(cdsOrdReg, std::move(loaded.rows));
    } catch (const std::exception &error) {
        m_loading = false;
        ShowGlyphMessage(3, QString::fromUtf8(error.what()), QStringList(), 0);
        return;
    }
    m_loading = false;
    if (!doubled.isEmpty())
        LogMessage(DuplicateKeyWarning(doubled), 0);
    // The row-change handler was muted during the fill, so the details of the first current line
    // are loaded here, once.
    LoadOrderLineDetails();
    grdMainView->setFocus();
}

// Lists the statements and carts of the current order line, then the transactions of the current
// statement. Without a line both lists are emptied, and with no statement left the transactions
// are emptied too. A failed read is shown, after which the button state and the transactions are
// still brought up to date.
void TfrmBetalingscontrole::LoadOrderLineDetails()
{
    if (m_rejectedLayout || !m_lots)
        return;
    const QVariantList line = cdsOrdReg->CurrentValues();
    try {
        if (line.isEmpty()) {
            Fill(cdsDagPty, {});
            Fill(cdsKarBel, {});
        } else {
            const QString key = line[oc::kOrderKey].toString();
            const QString number = line[oc::kLineNumber].toString();
            Fill(cdsDagPty,
                LoadLineDayStatements(
                    *m_carts, *m_lots, CurrentCompanyNumber, key, number, line[oc::kDateYmd].toString()));
            Fill(cdsKarBel, LoadLineCarts(*m_carts, key, number));
        }
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, QString::fromUtf8(error.what()), QStringList(), 0);
    }
    aHercontrole->setEnabled(!cdsDagPty->IsEmpty());
    LoadTransactions();
}

// Finds the transactions by the company and number of the current statement. It must be called
// after each fill of the statements, because Fill keeps the row-change handler from doing so.
void TfrmBetalingscontrole::LoadTransactions()
{
    const QVariantList lot = cdsDagPty->CurrentValues();
    try {
        Fill(cdsDagBuy,
            lot.isEmpty() ? std::vector<TPaymentCheckRow>()
                          : LoadStatementTransactions(
                              *m_buyers, lot[lf::kCompany - 1].toString(), lot[lf::kNumber - 1].toString()));
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, QString::fromUtf8(error.what()), QStringList(), 0);
    }
}

void TfrmBetalingscontrole::LoadRejectedDayStatements()
{
    m_loading = true;
    try {
        Fill(cdsDagPty, ::LoadRejectedDayStatements(*m_lots, CurrentCompanyNumber, FromYmd(), ToYmd()));
    } catch (const std::exception &) {
        // An error stops this load without a message; what was listed stays.
    }
    m_loading = false;
    aHercontrole->setEnabled(!cdsDagPty->IsEmpty());
    // Runs even when the load failed, so the details match the statement that is current in the
    // rows left standing.
    LoadRejectedDetails();
    grdDagPty->setFocus();
}

void TfrmBetalingscontrole::LoadRejectedDetails()
{
    if (!m_rejectedLayout || !m_lots)
        return;
    const QVariantList lot = cdsDagPty->CurrentValues();
    const QString company = lot.isEmpty() ? QString() : lot[lf::kCompany - 1].toString();
    const QString letter = lot.isEmpty() ? QString() : lot[lf::kLetter - 1].toString();
    const QString version = lot.isEmpty() ? QString() : lot[lf::kLetterVersion - 1].toString();
    // Each detail load has its own catch, so a failure in the order lines still lets the carts
    // load.
    const auto run = [](const std::function<void()> &load) {
        try {
            load();
        } catch (const std::exception &error) {
            ShowGlyphMessage(3, QString::fromUtf8(error.what()), QStringList(), 0);
        }
    };
    run([&] { LoadTransactions(); });
    run([&] {
        // Order lines are looked up by company, letter, version and sale date, the carts below by
        // letter and version alone. Without a statement both get no rows and the blank keys above
        // go unused.
        Fill(cdsOrdReg,
            lot.isEmpty() ? std::vector<TPaymentCheckRow>()
                          : LoadStatementOrderLines(*m_lines, *m_orders, m_relations, company, letter, version,
                              lot[lf::kSaleYmd - 1].toString()));
    });
    run([&] {
        Fill(
            cdsKarBel, lot.isEmpty() ? std::vector<TPaymentCheckRow>() : LoadStatementCarts(*m_carts, letter, version));
    });
}

// Posts the edits still open in the three editable lists, so that the check reads from the tables
// what the user has typed. The transactions are read-only and need no posting.
void TfrmBetalingscontrole::PostPending()
{
    for (TPaymentCheckDataSet *list : { cdsOrdReg, cdsKarBel, cdsDagPty })
        if (list->Editing())
            list->Post();
}

// Checks the statements against the orders and brings the shown row up to date. It returns false
// when there is nothing to check or the worker cannot be made, and true otherwise, also after the
// user has broken the run off.
bool TfrmBetalingscontrole::Recheck()
{
    PostPending();
    if (cdsDagPty->IsEmpty()) {
        LogMessage(u"Er zijn geen dagafschriften aangetroffen om te controleren"_s, 2);
        return false;
    }
    // Worker and job window both hold the address of this flag, so it is cleared before either
    // exists.
    m_abort = false;
    // The check itself shows nothing: its progress is the job window in the
    // middle of this window, whose Esc or close sets the abort flag.
    std::unique_ptr<TDgAfsVbrVglkr> worker;
    try {
        worker = std::make_unique<TDgAfsVbrVglkr>(u"Controleren Dagafschrift"_s, 1, &m_abort);
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, QString::fromUtf8(error.what()), QStringList(), 0);
        return false;
    }
    QPointer<TAlgChldVen> job = OpenJobWindow();
    const auto checkRow = [&](int row) {
        // Row -1 stands for the current statement; any other number is a row of the list.
        const QVariantList lot = row < 0 ? cdsDagPty->CurrentValues() : RowOf(*cdsDagPty, row);
        StepBusyWindow(job, 1);
        // Tested again after the step, so that a run broken off at that moment does not check one
        // more statement.
        if (m_abort)
            return;
        CheckDayStatementsAgainstOrders(*worker, 1, lot[lf::kCompany - 1].toString(), lot[lf::kNumber - 1].toString());
    };
    try {
        // The rejected layout checks only the current statement, as the list there covers the
        // whole period. In the other layout the list holds just the statements of one order line,
        // and all of them are checked.
        if (m_rejectedLayout) {
            checkRow(-1);
        } else {
            for (int row = 0; row < cdsDagPty->rowCount() && !m_abort; ++row)
                checkRow(row);
        }
    } catch (...) {
        // The job window may already be gone, in which case the guarded pointer is null. The
        // exception goes on to the RunReported around the action.
        if (job)
            job->close();
        throw;
    }
    worker.reset();
    // An aborted run closed its window already.
    if (!m_abort && job)
        job->close();
    if (m_rejectedLayout) {
        QVariantList lot = cdsDagPty->CurrentValues();
        // The marks are read from the table into the copied row and then posted into the list.
        // With m_filling raised that post neither writes them back nor sets off a reload.
        if (!lot.isEmpty() && RereadDayStatementMarks(*m_lots, lot)) {
            const bool filling = m_filling;
            m_filling = true;
            SetCurrentValue(cdsDagPty, lf::kAccepted - 1, lot[lf::kAccepted - 1]);
            SetCurrentValue(cdsDagPty, lf::kControlCode - 1, lot[lf::kControlCode - 1]);
            // SetCurrentValue leaves an unchanged value alone, so there may be no edit to post.
            if (cdsDagPty->Editing())
                cdsDagPty->Post();
            m_filling = filling;
        }
    } else {
        QVariantList line = cdsOrdReg->CurrentValues();
        if (!line.isEmpty() && RereadOrderLineStatus(*m_lines, line)) {
            const bool filling = m_filling;
            m_filling = true;
            SetCurrentValue(cdsOrdReg, oc::kPayment, line[oc::kPayment]);
            if (cdsOrdReg->Editing())
                cdsOrdReg->Post();
            m_filling = filling;
        }
        QCoreApplication::processEvents();
        // The check may have changed the statements of this line, so they are read again, and the
        // transactions with them.
        LoadOrderLineDetails();
    }
    return true;
}

QPointer<TAlgChldVen> TfrmBetalingscontrole::OpenJobWindow()
{
    QPointer<TAlgChldVen> job
        = OpenBusyWindow(this, this, -1, u"Controleren Dagafschrift"_s, 1, &m_abort);
    // Recheck carries on without a job window when none could be opened, so it tests the pointer
    // before closing it.
    if (!job)
        return job;
    job->setWindowTitle(u"Controleren Dagafschrift"_s);
    // Centred in this window: half its client height less half the job
    // window's height, and as far from either side.
    const QRect frame = job->FrameGeometry();
    // In a window of 1100 by 750 a job window of 400 by 200 comes at (1100 - 400) / 2 = 350 and
    // 375 - 100 = 275, converted to screen coordinates.
    const QPoint at = mapToGlobal(QPoint((width() - frame.width()) / 2, height() / 2 - frame.height() / 2));
    job->SetFrameGeometry(at.x(), at.y(), frame.width(), frame.height());
    return job;
}

void TfrmBetalingscontrole::SetCurrentValue(TPaymentCheckDataSet *list, int column, const QVariant &value)
{
    // An equal value is not set, so the row does not enter edit mode for nothing. Callers must
    // therefore test Editing() before they post.
    if (list->CurrentRow() < 0 || list->FieldValue(column) == value)
        return;
    list->SetFieldValue(column, value);
}

void TfrmBetalingscontrole::aHercontroleExecute() { Recheck(); }

// Turns over the payment status of the current order line or, in the rejected layout, the accept
// mark of the current statement. In both cases the new value is worked out before the recheck and
// set after it, so the user's choice stands over what the check left in the row.
void TfrmBetalingscontrole::TogglePayment(bool approve)
{
    if (!m_lots)
        return;
    if (!m_rejectedLayout) {
        const QVariantList line = cdsOrdReg->CurrentValues();
        if (line.isEmpty())
            return;
        const QString previous = line[oc::kPayment].toString();
        const QString status = ToggledPaymentStatus(previous, approve);
        // With no statements Recheck would only report that there is nothing to check, so the
        // status is then changed without it.
        if (!cdsDagPty->IsEmpty())
            Recheck();
        SetCurrentValue(cdsOrdReg, oc::kPayment, status);
        if (cdsOrdReg->Editing())
            cdsOrdReg->Post();
        // The statements are marked "J" only when the line had no status yet. Changing or
        // withdrawing an existing status leaves their marks alone.
        if (IsBlank(previous))
            MarkLineDayStatements(*m_lots, CurrentCompanyNumber, line[oc::kLetter].toString(),
                line[oc::kLetterVersion].toString(), line[oc::kDateYmd].toString(), u"J"_s);
        LoadOrderLineDetails();
        grdMainView->setFocus();
        return;
    }
    const QVariantList lot = cdsDagPty->CurrentValues();
    if (lot.isEmpty())
        return;
    // Blanks and case are ignored: " j" counts as accepted and turns into "N", while an empty mark
    // or anything else turns into "J".
    const QString accepted = lot[lf::kAccepted - 1].toString().trimmed().toUpper() == u"J" ? u"N"_s : u"J"_s;
    Recheck();
    SetCurrentValue(cdsDagPty, lf::kAccepted - 1, accepted);
    if (cdsDagPty->Editing())
        cdsDagPty->Post();
    // Accepting a statement also registers payment for each order line listed under it. Taking the
    // acceptance back does not undo those payments here.
    if (accepted == u"J") {
        for (int row = 0; row < cdsOrdReg->rowCount(); ++row) {
            const QVariantList line = RowOf(*cdsOrdReg, row);
            RegisterOrderLinePayment(
                m_lines, line[oc::kOrderKey].toString(), line[oc::kLineNumber].toString(), true, QString());
        }
    }
    LoadRejectedDetails();
    grdMainView->setFocus();
}

void TfrmBetalingscontrole::aBetalenExecute()
{
    // Pay works on order lines only. SetLayout disables the action in the rejected layout, and
    // this test holds for a direct call as well.
    if (!m_rejectedLayout)
        TogglePayment(false);
}

void TfrmBetalingscontrole::aGoedkeurenExecute() { TogglePayment(true); }

// Puts the panel of the leading list on top and reloads when the layout really changes.
// m_rejectedLayout must be set first, because PeriodChange chooses its load by it.
void TfrmBetalingscontrole::SetLayout(int layout)
{
    const bool rejected = layout == 1;
    const bool changed = rejected != m_rejectedLayout;
    m_rejectedLayout = rejected;
    // Inserting a panel the splitter already holds moves it, so order, statement, details becomes
    // statement, order, details, and the other way round on return.
    m_split->insertWidget(0, rejected ? m_lotPanel : m_orderPanel);
    cbxVerkWijze->setEnabled(!rejected);
    aBetalen->setEnabled(!rejected);
    if (changed) {
        QCoreApplication::processEvents();
        PeriodChange();
    }
}

void TfrmBetalingscontrole::ShowLegend(bool shown) { pnlLegenda->setVisible(shown); }

void TfrmBetalingscontrole::OpenOrderWindow(TPaymentCheckDataSet *list)
{
    const QVariantList row = list->CurrentValues();
    if (row.isEmpty() || !m_orders)
        return;
    const bool cart = list == cdsKarBel;
    // The two lists keep the order key in different places: the cart rows have key and number in
    // columns 0 and 1, the order lines at their named columns.
    const QString orderKey = row[cart ? 0 : oc::kOrderKey].toString();
    const QString orderId = row[cart ? 1 : oc::kOrderId].toString();
    // The empty callback means that closing the order window does not reload the lists.
    OpenWindow(u"TOrdkMut"_s, TableIdORDER, PaymentOrderWindowKey(orderKey, orderId, m_orders->FieldWidth(1)), 3, {});
}

void TfrmBetalingscontrole::OpenDayStatementWindow()
{
    const QVariantList lot = cdsDagPty->CurrentValues();
    if (lot.isEmpty())
        return;
    const quint16 kind = GetPackageSetting(nullptr, 1).trimmed().toUpper() == u"J" ? 4 : 3;
    // The record window can close after this one has gone, so the callback holds a guarded pointer
    // and not the window itself.
    QPointer<TfrmBetalingscontrole> self(this);
    OpenWindow(u"TDgAfsMut"_s, TableIdDAGPTY, { lot[lf::kCompany - 1].toString(), lot[lf::kNumber - 1].toString() },
        kind, [self] {
            if (self)
                RunReported([self] {
                    // The statement may have been changed in its window, so the list that shows it
                    // is read again: the whole period in the rejected layout, otherwise the
                    // details of the current order line.
                    if (self->m_rejectedLayout)
                        self->LoadRejectedDayStatements();
                    else
                        self->LoadOrderLineDetails();
                });
        });
}

// Looks up the constructor by class name and lets it build its worker in a new child window. An
// unknown name is reported before any window is made. onClosed is called only for a window that
// was built completely.
void TfrmBetalingscontrole::OpenRecordWindow(
    const QString &className, int tableId, const QStringList &key, quint16 kind, std::function<void()> onClosed)
{
    const TEditClass constructor = EditClassNamed(className);
    if (!constructor) {
        ShowGlyphMessage(3, u"Nieuw Venster kon Niet gemaakt worden"_s, QStringList(), 0);
        return;
    }
    TEditClassRequest request;
    request.maker = this;
    request.tableId = tableId;
    request.openMode = 1;
    request.keyValues = key;
    // The request needs kEditClassKeyCount key values, so a shorter key, such as the two parts of
    // a statement key, is filled up with empty strings.
    while (request.keyValues.size() < kEditClassKeyCount)
        request.keyValues.append(QString());
    request.kind = kind;
    auto *window = new TAlgChldVen(this);
    // The constructor may destroy the window while it runs, so the window is reached through this
    // guard afterwards.
    QPointer<TAlgChldVen> guard(window);
    // The caller hears of the window's closing, saved or not: the record may
    // have been changed and saved before, or by the window's own actions. A
    // window that could not be made is no closing.
    auto made = std::make_shared<bool>(false);
    if (onClosed)
        connect(window, &QObject::destroyed, this, [this, onClosed, made] {
            // Afterwards: the closing window is still being taken apart.
            if (*made)
                QMetaObject::invokeMethod(this, onClosed, Qt::QueuedConnection);
        });
    try {
        TAlgWrkr *worker = constructor(window, request);
        // Set only when the constructor has not already attached a worker itself.
        if (guard && guard->Werker == nullptr)
            guard->Werker = worker;
        *made = true;
    } catch (const std::exception &error) {
        // Deletes nothing when the window is already gone. As made is still false, its destruction
        // does not call onClosed.
        delete guard.data();
        // A window that could not be made is an error, not a passing note.
        ShowGlyphMessage(
            3, QString::fromUtf8(error.what()) + u"Nieuw Venster kon Niet gemaakt worden"_s, QStringList(), 0);
    }
}
