/*
 * Shows the consignments of a period in a read-only grid, with the transactions of the current
 * consignment below it. The constructor builds the widgets, and the tables are opened when the
 * window is first shown. A refresh loads the period into m_rows, from which the grid, the footer,
 * the groups, the export and the print are all filled, so m_rows has to be renewed before any of
 * them. Moving to another consignment reloads just the lower grid, using the company and number of
 * the current row.
 */
#include "reports/analysis/ui/day_statement_overview_window.h"

#include "core/general/date_functions.h"
#include "core/globals_qzt.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "dataforms/excel_exporter.h"
#include "dataforms/ui/grid_view.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace ov = overview_columns;
namespace ot = overview_transaction_columns;

namespace {

// Turns the column descriptions into fields of the data set, in the same order, so a column's
// index in the list is also its index in the grid and in a row.
void SetOverviewFields(TGridDataSet &set, const std::vector<TOverviewColumn> &columns)
{
    std::vector<TGridField> fields;
    for (const TOverviewColumn &column : columns) {
        TGridField field;
        field.FieldName = column.name;
        field.DisplayLabel = column.caption;
        field.DataType = QMetaType::Type(column.type);
        field.ReadOnly = true;
        // The first test goes by the start of the name and so covers whole families of columns,
        // shown with three decimals; the second wants the exact name and gives two. Other columns
        // keep the default format. The part after the semicolon is for negative amounts.
        if (column.name.startsWith(u"CALC_DPTOMZ"_s) || column.name.startsWith(u"CALC_DPGPRS"_s)
            || column.name.startsWith(u"CALC_DPEGPRS"_s))
            field.DisplayFormat = u"€ ,0.000;€ -,0.000"_s;
        else if (column.name == u"CALC_DBPRSPS"_s || column.name == u"CALC_DBTOMZ"_s)
            field.DisplayFormat = u"€ ,0.00;€ -,0.00"_s;
        fields.push_back(field);
    }
    set.SetFields(std::move(fields));
    set.ReadOnly = true;
}

// Hides the columns that are not in visible and puts the rest in the order of that list. The view
// needs its data set first, because the header has no sections to hide or move before that.
void ArrangeColumns(
    TcxGridDBTableView *view, const std::vector<TOverviewColumn> &columns, const std::vector<int> &visible)
{
    QHeaderView *header = view->horizontalHeader();
    // A hidden column stays in the data set, and its logical index does not change.
    for (int c = 0; c < int(columns.size()); ++c)
        view->setColumnHidden(c, std::find(visible.begin(), visible.end(), c) == visible.end());
    // moveSection works with positions on screen, and each move shifts the others, so the position
    // is looked up again every time. With four columns and visible {3, 1}, column 3 goes to the
    // front, giving 3, 0, 1, 2; column 1 now stands at position 2 and moves to 1, giving 3, 1, 0,
    // 2.
    for (int i = 0; i < int(visible.size()); ++i)
        header->moveSection(header->visualIndex(visible[std::size_t(i)]), i);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
}

// Joins the totals to one line of "caption: text" parts with three spaces between them. The column
// numbers index the given list unchecked, so footer and columns must belong to the same level.
QString FooterText(const std::vector<std::pair<int, QString>> &footer, const std::vector<TOverviewColumn> &columns)
{
    QStringList parts;
    for (const auto &[column, text] : footer)
        parts << columns[std::size_t(column)].caption + u": "_s + text;
    return parts.join(u"   "_s);
}

} // namespace

// Builds the whole window but reads no data: both grids start with fields and no rows. The signals
// are connected near the end, so filling the widgets before that does not set off a load or a
// regrouping.
TfrmDagPtyOverzicht::TfrmDagPtyOverzicht(QWidget *parent)
    : TQGridForm(parent)
{
    setObjectName(u"frmDagPtyOverzicht"_s);
    setWindowTitle(u"Overzicht Dagafschrift"_s);
    m_tables = std::make_unique<TDbList>();
    // The overview changes nothing in the tables, so the framework's buttons and actions for new,
    // edit and delete are taken out of use.
    pnlButtons->hide();
    aNew->setEnabled(false);
    aEdit->setEnabled(false);
    aDelete->setEnabled(false);
    SetReadOnlyState(true);

    qryMain = new TGridDataSet(this);
    qryMain->Name = u"qryMain"_s;
    SetOverviewFields(*qryMain, OverviewColumns());
    // Opened without rows; SetRows brings them later. The fields are set before it.
    qryMain->Open();
    dsMain->SetDataSet(qryMain);
    grdMainView->SetDataSet(qryMain);
    ArrangeColumns(grdMainView, OverviewColumns(), OverviewVisibleColumns());
    tblDagBuy = new TGridDataSet(this);
    tblDagBuy->Name = u"tblDagBuy"_s;
    SetOverviewFields(*tblDagBuy, OverviewTransactionColumns());
    tblDagBuy->Open();
    grdMainDBTVDagafschrift = new TcxGridDBTableView(this);
    grdMainDBTVDagafschrift->setObjectName(u"grdMainDBTVDagafschrift"_s);
    grdMainDBTVDagafschrift->SetDataSet(tblDagBuy);
    ArrangeColumns(grdMainDBTVDagafschrift, OverviewTransactionColumns(), OverviewTransactionVisibleColumns());
    // The band of each consignment column shows as its header's hint.
    for (int c = 0; c < int(OverviewColumns().size()); ++c)
        if (!OverviewColumns()[std::size_t(c)].band.isEmpty())
            qryMain->setHeaderData(c, Qt::Horizontal, OverviewColumns()[std::size_t(c)].band, Qt::ToolTipRole);

    // The period above the grid.
    auto *period = new QFrame(this);
    period->setObjectName(u"pnlPeriode"_s);
    auto *top = new QHBoxLayout(period);
    top->addWidget(new QLabel(u"Datum vanaf:"_s, period));
    cxdeDatumVA = new QDateEdit(period);
    cxdeDatumVA->setObjectName(u"cxdeDatumVA"_s);
    cxdeDatumVA->setDisplayFormat(u"dd-MM-yyyy"_s);
    cxdeDatumVA->setCalendarPopup(true);
    top->addWidget(cxdeDatumVA);
    top->addWidget(new QLabel(u"Datum t/m:"_s, period));
    cxdeDatumTM = new QDateEdit(period);
    cxdeDatumTM->setObjectName(u"cxdeDatumTM"_s);
    cxdeDatumTM->setDisplayFormat(u"dd-MM-yyyy"_s);
    cxdeDatumTM->setCalendarPopup(true);
    top->addWidget(cxdeDatumTM);
    aVervers = new QAction(u"Ververs"_s, this);
    aVervers->setObjectName(u"aVervers"_s);
    auto *refresh = new QPushButton(u"Ververs"_s, period);
    // The button goes through the action, so both end up in the one handler connected below.
    connect(refresh, &QPushButton::clicked, aVervers, &QAction::trigger);
    top->addWidget(refresh);
    top->addStretch();

    // The special buttons above the grid.
    aExportGridExcel = new QAction(u"Export"_s, this);
    aExportGridExcel->setObjectName(u"aExportGridExcel"_s);
    aExportGridExcel->setToolTip(u"Excel"_s);
    aExportGridExcel->setShortcut(QKeySequence(u"Ctrl+Shift+X"_s));
    addAction(aExportGridExcel);
    aPrint = new QAction(u"Print"_s, this);
    aPrint->setObjectName(u"aPrint"_s);
    aAdvanced = new QAction(u"Geavanceerde modus"_s, this);
    aAdvanced->setObjectName(u"aAdvanced"_s);
    aAdvanced->setCheckable(true);
    aAdvanced->setToolTip(u"Mogelijkheid tot groeperen in overzicht"_s);
    auto *special = new QHBoxLayout;
    for (QAction *action : { aExportGridExcel, aPrint }) {
        auto *button = new QPushButton(action->text(), pnlSpecialButtons);
        button->setToolTip(action->toolTip());
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        special->addWidget(button);
    }
    cbxAdvanced = new QCheckBox(aAdvanced->text(), pnlSpecialButtons);
    cbxAdvanced->setObjectName(u"cbxAdvanced"_s);
    cbxAdvanced->setToolTip(aAdvanced->toolTip());
    // The check box and the action keep each other in step without going round in circles: clicked
    // is sent for a user's click but not for setChecked, so the answer from toggled ends there.
    connect(cbxAdvanced, &QCheckBox::clicked, aAdvanced, &QAction::trigger);
    connect(aAdvanced, &QAction::toggled, cbxAdvanced, &QCheckBox::setChecked);
    special->addWidget(cbxAdvanced);
    cbxGroupBy = new QComboBox(pnlSpecialButtons);
    cbxGroupBy->setObjectName(u"cbxGroupBy"_s);
    // The item data holds the column's index, not its place in the box, and -1 for no grouping.
    // GroupOn is given this data.
    cbxGroupBy->addItem(u"(geen groepering)"_s, -1);
    for (int c : OverviewVisibleColumns())
        cbxGroupBy->addItem(OverviewColumns()[std::size_t(c)].caption, c);
    cbxGroupBy->hide();
    special->addWidget(cbxGroupBy);
    special->addStretch();
    // A widget that has a layout does not accept a second one, so the row of buttons is added to
    // the existing layout if there is one.
    if (QLayout *old = pnlSpecialButtons->layout())
        old->addItem(special);
    else
        pnlSpecialButtons->setLayout(special);
    pnlSpecialButtons->show();

    lblFooter = new QLabel(this);
    lblFooter->setObjectName(u"lblFooter"_s);
    lblDetailFooter = new QLabel(this);
    lblDetailFooter->setObjectName(u"lblDetailFooter"_s);
    grdGroups = new QTreeWidget(this);
    grdGroups->setObjectName(u"grdGroups"_s);
    grdGroups->setHeaderLabels({ u"Groep"_s, u"Totalen"_s });
    grdGroups->hide();

    // The consignments above their transactions; the groups beside them.
    auto *split = new QSplitter(Qt::Vertical, this);
    auto *upper = new QWidget(split);
    auto *upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    // Adding the framework's grid to this layout takes it out of its old place and makes it a
    // child of the upper half.
    upperLayout->addWidget(grdMain, 1);
    upperLayout->addWidget(lblFooter);
    auto *lower = new QWidget(split);
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(grdMainDBTVDagafschrift, 1);
    lowerLayout->addWidget(lblDetailFooter);
    split->addWidget(upper);
    split->addWidget(lower);
    auto *body = new QHBoxLayout;
    body->addWidget(grdGroups);
    body->addWidget(split, 1);
    // insertWidget and addLayout with a stretch need a box layout, hence the cast. The period goes
    // in at 0, above whatever the panel holds; the body gets the stretch and so the spare height.
    if (auto *box = qobject_cast<QBoxLayout *>(pnlGrid->layout())) {
        box->insertWidget(0, period);
        box->addLayout(body, 1);
    }

    // The file dialog and the print preview are held in members that can be assigned anew, so the
    // export and the print can run without a dialog. A cancelled dialog gives an empty name.
    ChooseExportFile = [this](const QString &folder, const QString &filter) {
        return QFileDialog::getSaveFileName(this, QString(), folder, filter);
    };
    ShowPrintPreview = [this](const QString &title, const QString &html) {
        QPrinter printer;
        printer.setDocName(title);
        QPrintPreviewDialog preview(&printer, this);
        // The preview asks for the pages again when the printer or page settings change, so the
        // document is built anew for the given printer from a copy of the html.
        connect(&preview, &QPrintPreviewDialog::paintRequested, this, [html](QPrinter *target) {
            QTextDocument document;
            document.setHtml(html);
            document.print(target);
        });
        preview.exec();
    };

    connect(aVervers, &QAction::triggered, this, [this] { RunReported([this] { aVerversExecute(); }); });
    connect(
        aExportGridExcel, &QAction::triggered, this, [this] { RunReported([this] { aExportGridExcelExecute(); }); });
    connect(aPrint, &QAction::triggered, this, [this] { RunReported([this] { aPrintExecute(); }); });
    // triggered comes after the check mark has changed, so the handler reads the new state. It is
    // not sent for setChecked, which changes the state without running the handler.
    connect(aAdvanced, &QAction::triggered, this, [this] { RunReported([this] { aAdvancedExecute(); }); });
    connect(cbxGroupBy, &QComboBox::currentIndexChanged, this,
        [this] { RunReported([this] { GroupOn(cbxGroupBy->currentData().toInt()); }); });
    // Changes that carry a field number are passed over; -1 is tied to no single field and is
    // taken as a possible change of the current row.
    connect(qryMain, &TGridDataSet::DataChanged, this, [this](int field) {
        if (field == -1)
            RunReported([this] { LoadTransactions(); });
    });

    // The consignment level is the framework's own grdMainView.
    PlonixFormSaver()->Items = { u"grdMainView;Tag;1"_s, u"grdMainDBTVDagafschrift;Tag;1"_s };
    resize(1100, 700);
}

// The table pointers kept in the window come from m_tables, so they must not be used after this.
TfrmDagPtyOverzicht::~TfrmDagPtyOverzicht() { m_tables.reset(); }

// The window can be shown more than once, but the opening load is done the first time. The flag is
// set before the call, so showing again during the load does not start a second one.
void TfrmDagPtyOverzicht::AfterShow()
{
    TQGridForm::AfterShow();
    if (!m_shown) {
        m_shown = true;
        RunReported([this] { FormShow(); });
    }
}

// Opens the tables, loads the first period and then puts another period in the date fields. The
// advanced mode is set at the end through setChecked, which brings the check box along but does
// not run aAdvancedExecute.
void TfrmDagPtyOverzicht::FormShow()
{
    if (!m_lots) {
        // The consignments and their buyers are both required; without them the window stays empty
        // and the dates are not set.
        if (!OpenDbfTbls(nullptr, { TTableSpec(TableIdDAGPTY), TTableSpec(TableIdDAGBUY) }, false, *m_tables))
            return;
        m_lots = m_tables->GetTable(TableIdDAGPTY);
        m_buyers = m_tables->GetTable(TableIdDAGBUY);
        // Without the product table the product texts stay empty; without
        // the relations the buyer's name does.
        if (OpenDbfTbls(nullptr, { TTableSpec(TableIdPROD) }, false, *m_tables))
            m_products = m_tables->GetTable(TableIdPROD);
        if (OpenDbfTbls(nullptr, { TTableSpec(TableIdRELATIE) }, false, *m_tables))
            m_relations = m_tables->GetTable(TableIdRELATIE);
    }
    // The window opens on the consignments of today and tomorrow (what the
    // grower is shipping now); the fields then offer the week so far for
    // the next "Ververs".
    const QDate today = ProgramToday();
    cxdeDatumTM->setDate(today.addDays(1));
    cxdeDatumVA->setDate(today);
    // Has to come between the two pairs of setDate calls: it reads the fields as they stand.
    // Changing the dates afterwards loads nothing, so the grid keeps today and tomorrow until the
    // user refreshes.
    aVerversExecute();
    QDate from;
    QDate to;
    OverviewOpeningPeriod(today, from, to);
    cxdeDatumTM->setDate(to);
    cxdeDatumVA->setDate(from);
    // A restored layout may show the group-by box.
    aAdvanced->setChecked(cbxGroupBy->isVisible());
}

void TfrmDagPtyOverzicht::aVerversExecute()
{
    // Emptied first, so that a period that ends before it begins, or a missing table, gives an
    // empty overview and not the rows of the period before.
    m_rows.clear();
    const QDate from = cxdeDatumVA->date();
    const QDate to = cxdeDatumTM->date();
    // Equal dates are a period of one day. The loader gets the dates as year, month and day
    // without separators, so 15 March 2024 goes in as "20240315".
    if (m_lots && from.isValid() && to.isValid() && to >= from)
        m_rows
            = LoadDayStatementOverview(*m_lots, m_products, from.toString(u"yyyyMMdd"_s), to.toString(u"yyyyMMdd"_s));
    // The data set gets a copy, as m_rows is still needed for the footers, the groups, the export
    // and the print.
    qryMain->SetRows(std::vector<QVariantList>(m_rows.begin(), m_rows.end()));
    ShowFooters();
    ShowGroups();
    // Called outright, after the new rows are in, so the lower grid is also emptied when the
    // period has no consignments.
    LoadTransactions();
}

// Fills the lower grid for the current consignment. Without a buyers table or a current row the
// list stays empty, which clears the grid and its footer.
void TfrmDagPtyOverzicht::LoadTransactions()
{
    std::vector<TOverviewRow> rows;
    const int current = qryMain->CurrentRow();
    // The row number is checked against m_rows because this also runs on signals from the data
    // set, when there may be no current row. The relations may be null here; they serve the
    // buyer's name alone.
    if (m_buyers && current >= 0 && current < int(m_rows.size()))
        rows = LoadOverviewTransactions(*m_buyers, m_relations, m_rows[std::size_t(current)][ov::kCompany].toString(),
            m_rows[std::size_t(current)][ov::kNumber].toString());
    // The footer is worked out before the rows are moved into the data set, since the list cannot
    // be relied on after that. No transactions give a blank line instead of totals.
    lblDetailFooter->setText(
        rows.empty() ? QString() : FooterText(OverviewTransactionFooter(rows), OverviewTransactionColumns()));
    tblDagBuy->SetRows(std::move(rows));
}

void TfrmDagPtyOverzicht::ShowFooters() { lblFooter->setText(FooterText(OverviewFooter(m_rows), OverviewColumns())); }

// Takes a column index from the group box, or -1 to end the grouping, in which case the sorting is
// left as it is.
void TfrmDagPtyOverzicht::GroupOn(int column)
{
    m_groupColumn = column;
    if (column >= 0)
        grdMainView->SortOnColumn(column);
    ShowGroups();
}

// Rebuilds the tree from m_rows, so it has to run after each change of the rows, the column or the
// mode. The old items and groups are cleared first, also when the tree is then hidden.
void TfrmDagPtyOverzicht::ShowGroups()
{
    grdGroups->clear();
    m_groups.clear();
    // A column alone is not enough: the tree shows while the advanced mode is on as well.
    const bool grouping = aAdvanced->isChecked() && m_groupColumn >= 0;
    grdGroups->setVisible(grouping);
    if (!grouping)
        return;
    m_groups = GroupOverview(m_rows, m_groupColumn);
    for (const TOverviewGroup &group : m_groups) {
        // Created with the tree as parent, the item is added to it and deleted by clear(). The
        // child leaves the first column blank and puts the group's footer under the totals.
        auto *item = new QTreeWidgetItem(grdGroups, { group.value, group.summary });
        // The group footer shows with the expanded group.
        new QTreeWidgetItem(item, { QString(), FooterText(group.footer, OverviewColumns()) });
    }
    grdGroups->resizeColumnToContents(0);
}

// Runs after the action's state has changed. Switching the mode off also drops the grouping, so
// switching it on again starts without one.
void TfrmDagPtyOverzicht::aAdvancedExecute()
{
    const bool on = aAdvanced->isChecked();
    cbxGroupBy->setVisible(on);
    // The filter box stays while a filter is set; in this mode it shows always.
    if (on)
        grdMainFilterBox->show();
    else
        grdMainFilterBox->UpdateFilter();
    if (!on && m_groupColumn >= 0) {
        // Going back to the first item sends a signal that runs GroupOn with -1. The column is
        // reset here as well, because no signal comes when the box already stands on that item.
        cbxGroupBy->setCurrentIndex(0);
        m_groupColumn = -1;
    }
    ShowGroups();
}

void TfrmDagPtyOverzicht::aExportGridExcelExecute()
{
    const QString folder = QDir(GetGlobalsQZT().BaseDir).filePath(u"Excel"_s);
    const QString chosen = ChooseExportFile(folder,
        u"Excel bestanden (*.xls *.xlsx);;Html bestanden (*.html);;XML bestanden (*.xml);;Alle bestanden (*)"_s);
    // An empty name means that the user cancelled; nothing is written or opened.
    if (chosen.isEmpty())
        return;
    TOverviewExportKind kind = TOverviewExportKind::Workbook;
    // The name that comes back is the one to use from here on, for writing as well as opening. The
    // kind is set in the same call and is Workbook beforehand.
    const QString file = OverviewExportFileName(chosen, &kind);
    // All rows as listed, without footers, groups or transactions.
    WriteOverviewExport(file, kind, m_rows);
    OpenWorkbook(file);
}

// Builds one html table with the visible columns in their listed order and all loaded rows,
// whatever is grouped on screen. Captions and cell texts are escaped, as an ampersand or a
// less-than sign in a name would otherwise be read as html.
void TfrmDagPtyOverzicht::aPrintExecute()
{
    QString html = u"<table border=\"1\" cellspacing=\"0\"><tr>"_s;
    for (int c : OverviewVisibleColumns())
        html += u"<th>"_s + OverviewColumns()[std::size_t(c)].caption.toHtmlEscaped() + u"</th>"_s;
    html += u"</tr>"_s;
    for (const TOverviewRow &row : m_rows) {
        html += u"<tr>"_s;
        for (int c : OverviewVisibleColumns())
            html += u"<td>"_s + OverviewCellText(row, c).toHtmlEscaped() + u"</td>"_s;
        html += u"</tr>"_s;
    }
    // The totals are taken from the label as shown, so they match the rows because each refresh
    // renews both together.
    html += u"</table><p>"_s + lblFooter->text().toHtmlEscaped() + u"</p>"_s;
    ShowPrintPreview(u"PrintGrid"_s, html);
}
