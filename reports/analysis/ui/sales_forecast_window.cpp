/*
 * Shows, per buyer and product, the forecast and realised quantities of a period in a read-only
 * grid. The constructor sets up the columns and the two date boxes but reads no orders.
 * SetSelection stores the buyer, product and dates, and FormShow then opens the tables, connects
 * the date boxes and does the first computation. Each later date change runs the same computation,
 * which replaces the dataset's fetcher and refreshes the grid. The free functions at the end open
 * the window modally and hand it to the order windows through global hooks.
 */
#include "reports/analysis/ui/sales_forecast_window.h"

#include "core/general/date_functions.h"
#include "core/globals.h"
#include "core/lists.h"
#include "core/message_windows.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "dataforms/grid_dataset.h"
#include "dataforms/ui/grid_view.h"
#include "dataforms/ui/speed_buttons.h"
#include "masters/relation.h"
#include "orders/order.h"
#include "orders/order_lines_actions.h"
#include "orders/order_neighbours.h"
#include "orders/ui/order_header_window.h"
#include "products/product.h"
#include "reports/analysis/sales_forecast.h"
#include "windows/ui/child_window.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

TGridField Field(const QString &name, const QString &label, QMetaType::Type type)
{
    TGridField field;
    field.FieldName = name;
    field.DisplayLabel = label;
    field.DataType = type;
    field.ReadOnly = true;
    return field;
}

// Label and box are children of the parent widget, which deletes them, so the returned pointer
// must not be deleted by the caller.
QDateEdit *MakeDateBox(QWidget *parent, QHBoxLayout *layout, const QString &label, const QString &name,
                       const QString &hint, const QDate &date)
{
    layout->addWidget(new QLabel(label, parent));
    auto *box = new QDateEdit(date, parent);
    box->setObjectName(name);
    box->setDisplayFormat(u"dd-MM-yyyy"_s);
    box->setCalendarPopup(true);
    box->setToolTip(hint);
    box->calendarWidget()->setWindowTitle(u"Selecteer een datum"_s);
    layout->addWidget(box);
    return box;
}

} // namespace

// Qt counts Monday as 1 and Sunday as 7. Thursday 12 March 2026 is day 4, so 1 - 4 = -3 days gives
// Monday 9 March, and six days on gives Sunday 15 March. A Sunday goes back six days and so closes
// its week.
void WeekOf(const QDate &date, QDate &monday, QDate &sunday)
{
    monday = date.addDays(1 - date.dayOfWeek());
    sunday = monday.addDays(6);
}

TfrmVerkoopPrognose::TfrmVerkoopPrognose(QWidget *parent)
    : TQGridForm(parent)
    , m_tables(std::make_unique<TDbList>())
{
    setObjectName(u"frmVerkoopPrognose"_s);
    setWindowTitle(u"Verkoopprognose"_s);
    cdsPrognose = new TGridDataSet(this);
    cdsPrognose->Name = u"cdsPrognose"_s;
    cdsPrognose->ReadOnly = true;
    // The column order must match the TColumn enum and the value lists built in edtDatumVAChange,
    // because the values are handed over by position and not by field name.
    cdsPrognose->SetFields({Field(u"RelNrKoper"_s, u"Relatienummer koper"_s, QMetaType::LongLong),
                            Field(u"Kopernaam"_s, u"Kopernaam"_s, QMetaType::QString),
                            Field(u"ProdNr"_s, u"Productnummer"_s, QMetaType::LongLong),
                            Field(u"Productoms"_s, u"Productomschrijving"_s, QMetaType::QString),
                            Field(u"Aantal"_s, u"Aantal geprognosticeerd"_s, QMetaType::LongLong),
                            Field(u"Gerealiseerd"_s, u"Aantal gerealiseerd"_s, QMetaType::LongLong)});
    // The order tables are not open yet, so the dataset opens on an empty fetcher. The grid has
    // its columns but no rows until FormShow computes them.
    cdsPrognose->SetFetcher([] { return std::vector<QVariantList>(); });
    cdsPrognose->Open();
    dsMain->SetDataSet(cdsPrognose);

    // The rows are figures of the orders: nothing is typed here.
    pnlButtons->hide();
    // Hiding the button panel does not disable the actions behind it, so each one is switched off
    // as well.
    aNew->setEnabled(false);
    aEdit->setEnabled(false);
    aDelete->setEnabled(false);
    pnlSelection->setFixedHeight(32);
    auto *period = new QHBoxLayout(pnlSelection);
    period->setContentsMargins(4, 2, 4, 2);
    QDate monday;
    QDate sunday;
    // The boxes start on the current week. They get these dates before any handler is connected,
    // so building the window computes nothing.
    WeekOf(ProgramToday(), monday, sunday);
    edtDatumVA = MakeDateBox(pnlSelection, period, u"Datum vanaf:"_s, u"edtDatumVA"_s, u"Datum vanaf selectie"_s,
                             monday);
    edtDatumTM =
        MakeDateBox(pnlSelection, period, u"Datum t/m:"_s, u"edtDatumTM"_s, u"Datum t/m selectie"_s, sunday);
    period->addStretch(1);
    if (pnlGridTitel != nullptr) {
        pnlGridTitel->setText(u"Verkoopprognose"_s);
    }
}

TfrmVerkoopPrognose::~TfrmVerkoopPrognose() = default;

// Call this before FormShow. The date handlers are not connected then, so setting both dates
// computes nothing and FormShow does it once for the whole selection. After FormShow each changed
// date computes at once, the first time with the new start and the old end, while a new buyer or
// product alone leaves the rows as they were.
void TfrmVerkoopPrognose::SetSelection(const QString &buyer, const QString &product, const QDate &from,
                                       const QDate &to)
{
    m_buyer = buyer;
    m_product = product;
    const bool withBuyer = !buyer.trimmed().isEmpty();
    const bool withProduct = !product.trimmed().isEmpty();
    const QString name = withBuyer ? ForecastBuyerName(nullptr, buyer) : QString();
    const QString description = withProduct ? ForecastProductDescription(nullptr, product) : QString();
    if (pnlGridTitel != nullptr) {
        pnlGridTitel->setText(SalesForecastTitle(name, description, withBuyer, withProduct));
    }
    if (from.isValid()) {
        edtDatumVA->setDate(from);
    }
    if (to.isValid()) {
        edtDatumTM->setDate(to);
    }
}

void TfrmVerkoopPrognose::FormShow()
{
    // Only the two order tables are checked one by one, because nothing can be computed without
    // them. The relation and product tables are passed on as GetTable returns them.
    if (!OpenDbfTbls(this,
                     {TTableSpec(TableIdORDREG), TTableSpec(TableIdORDER), TTableSpec(TableIdRELATIE),
                      TTableSpec(TableIdPROD)},
                     true, *m_tables) ||
        m_tables->GetTable(TableIdORDER) == nullptr || m_tables->GetTable(TableIdORDREG) == nullptr) {
        throw std::runtime_error("PlonixKweker tabellen konden niet geopend worden.");
    }
    // Qt does not recognise equal lambda connections, so without this flag a second FormShow would
    // make every date change compute twice.
    if (!m_shown) {
        m_shown = true;
        connect(edtDatumVA, &QDateEdit::dateChanged, this, [this] { RunReported([this] { edtDatumVAChange(); }); });
        connect(edtDatumTM, &QDateEdit::dateChanged, this, [this] { RunReported([this] { edtDatumVAChange(); }); });
    }
    edtDatumVAChange();
}

// One handler serves both boxes. It reads both dates afresh, so it does not matter which of them
// changed.
void TfrmVerkoopPrognose::edtDatumVAChange()
{
    TSalesForecastTables tables;
    tables.orders = m_tables->GetTable(TableIdORDER);
    tables.orderLines = m_tables->GetTable(TableIdORDREG);
    tables.relations = m_tables->GetTable(TableIdRELATIE);
    tables.products = m_tables->GetTable(TableIdPROD);
    if (tables.orders == nullptr || tables.orderLines == nullptr) {
        return;
    }
    const std::vector<TSalesForecastRow> rows = ComputeSalesForecast(
        tables, CurrentCompanyNumber, m_buyer, m_product, edtDatumVA->date(), edtDatumTM->date());
    // The rows are captured by value because the dataset keeps the fetcher after this method has
    // returned. A later refresh therefore gives the same figures again, and only a new computation
    // changes them.
    cdsPrognose->SetFetcher([rows] {
        std::vector<QVariantList> values;
        for (const TSalesForecastRow &row : rows) {
            values.push_back({qlonglong(row.buyer), row.buyerName, qlonglong(row.product), row.productDescription,
                              qlonglong(row.forecast), qlonglong(row.realised)});
        }
        return values;
    });
    cdsPrognose->Refresh();
    // An empty result has no row 0 to make current.
    if (!cdsPrognose->IsEmpty()) {
        cdsPrognose->SetCurrentRow(0);
    }
}

// The form lives on the stack, so it is gone when exec returns or when the tables fail to open. In
// that last case the error text is shown as a message and the window never appears.
void ShowSalesForecast(QWidget *parent, const QString &buyer, const QString &product, const QDate &from,
                       const QDate &to)
{
    TfrmVerkoopPrognose form(parent);
    form.SetSelection(buyer, product, from, to);
    try {
        form.FormShow();
    } catch (const std::runtime_error &error) {
        ShowGlyphMessage(3, QString::fromUtf8(error.what()), QStringList(), 0);
        return;
    }
    form.setWindowModality(Qt::ApplicationModal);
    form.exec();
}

// The blank product means all products. The week is worked out from the two order date fields of
// the header, not from today.
void ShowSalesForecastForOrder(QWidget *parent, const TStrList &header)
{
    QDate monday;
    QDate sunday;
    order_lines::WeekOfOrderDate(header.Get(order_fields::kOrderDateYmd), header.Get(order_fields::kOrderDate),
                                 monday, sunday);
    ShowSalesForecast(parent, header.Get(order_fields::kBuyer), QString(), monday, sunday);
}

// The lambdas capture nothing, so the hooks depend on no object's lifetime. Calling this again
// only replaces them with equal ones.
void InstallSalesForecastHooks()
{
    OrderWindowHooks().showSalesForecast = [](TOrdkMut &worker, const TStrList &header, int) {
        ShowSalesForecastForOrder(worker.Venster.data(), header);
        return true;
    };
    OrderNeighbourServices().openSalesForecast = [](QWidget *owner, const QString &buyer, const QString &product,
                                                    const QDate &from, const QDate &to) {
        ShowSalesForecast(owner, buyer, product, from, to);
    };
}
