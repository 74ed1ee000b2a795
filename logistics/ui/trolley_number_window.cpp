/*
 * Shows the carts of one order in a grid and lets the user give each its trolley number. The
 * constructor opens the table and sets up an empty grid, LoadCarts must then supply the order, and
 * the save button checks every row before it writes them. Edits live in the grid's data set until
 * then, so cancelling leaves the table as it was.
 */
#include "logistics/ui/trolley_number_window.h"

#include "core/message_windows.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "dataforms/grid_dataset.h"
#include "dataforms/ui/grid_view.h"
#include "dataforms/ui/speed_buttons.h"
#include "logistics/trolley_numbers.h"
#include "platform/dbase/dbase_error.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>

#include <stdexcept>

using namespace Qt::StringLiterals;

TfrmStapelwagenNrInvoer::TfrmStapelwagenNrInvoer(QWidget *parent)
    : TQGridForm(parent)
    , m_tables(std::make_unique<TDbList>())
{
    setObjectName(u"frmStapelwagenNrInvoer"_s);
    setWindowTitle(u"Invoer stapelwagennummers"_s);
    // Without the cart table the form is useless, so construction ends with an exception that the
    // caller has to catch.
    if (!OpenDbfTbls(this, { TTableSpec(TableIdKARBEL) }, true, *m_tables)
        || m_tables->GetTable(TableIdKARBEL) == nullptr) {
        throw std::runtime_error("Venster kon niet gemaakt worden.");
    }
    cdsSTWNrs = new TGridDataSet(this);
    cdsSTWNrs->Name = u"cdsSTWNrs"_s;
    cdsSTWNrs->KeyField = u"KarNr"_s;
    TGridField cart;
    cart.FieldName = u"KarNr"_s;
    cart.DisplayLabel = u"Volgnummer"_s;
    cart.DataType = QMetaType::Int;
    cart.ReadOnly = true;
    TGridField trolley;
    trolley.FieldName = u"FysiekKarNr"_s;
    trolley.DisplayLabel = u"Stapelwagennummer"_s;
    trolley.DataType = QMetaType::LongLong;
    // The order of the fields counts: LoadCarts fills its rows by position, cart number first and
    // trolley number second.
    cdsSTWNrs->SetFields({ cart, trolley });
    // An empty fetcher lets the data set open before an order is known.
    cdsSTWNrs->SetFetcher([] { return std::vector<QVariantList>(); });
    cdsSTWNrs->Open();
    dsMain->SetDataSet(cdsSTWNrs);

    // Rows are only changed: no new, delete or search.
    pnlButtons->hide();
    pnlZoek->hide();
    aNew->setEnabled(false);
    aDelete->setEnabled(false);
    btnClose->hide();
    btnOpslaan = new QPushButton(u"Opslaan"_s, pnlBottom);
    btnOpslaan->setObjectName(u"btnClose"_s);
    btnAnnuleren = new QPushButton(u"Annuleren"_s, pnlBottom);
    btnAnnuleren->setObjectName(u"btnCancel"_s);
    if (pnlBottom->layout() != nullptr) {
        pnlBottom->layout()->addWidget(btnOpslaan);
        pnlBottom->layout()->addWidget(btnAnnuleren);
    }
    connect(btnOpslaan, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnAnnuleren, &QPushButton::clicked, this, [this] {
        // Drops a row still being edited before the form closes without saving.
        if (cdsSTWNrs->Editing()) {
            cdsSTWNrs->Cancel();
        }
        done(mrCancel);
    });
}

TfrmStapelwagenNrInvoer::~TfrmStapelwagenNrInvoer() = default;

// Keeps the company and order number for saving later. The fetcher holds its own copy of the rows,
// because it can run again after this method has returned.
void TfrmStapelwagenNrInvoer::LoadCarts(const QString &company, const QString &orderNumber)
{
    m_company = company;
    m_orderNumber = orderNumber;
    const std::vector<TTrolleyNumberRow> rows
        = LoadTrolleyNumbers(m_tables->GetTable(TableIdKARBEL), company, orderNumber);
    cdsSTWNrs->SetFetcher([rows] {
        std::vector<QVariantList> values;
        for (const TTrolleyNumberRow &row : rows) {
            values.push_back({ row.CartNumber, qlonglong(row.TrolleyNumber) });
        }
        return values;
    });
    cdsSTWNrs->Refresh();
    if (!cdsSTWNrs->IsEmpty()) {
        cdsSTWNrs->SetCurrentRow(0);
    }
}

// Answers true only when the numbers are saved and the form is closed; after a refusal the form
// stays open with its entries.
bool TfrmStapelwagenNrInvoer::btnCloseClick()
{
    // The row being edited is posted first, or its last typed number would be missing from the
    // values read below.
    if (cdsSTWNrs->Editing()) {
        cdsSTWNrs->Post();
    }
    std::vector<TTrolleyNumberRow> rows;
    for (int row = 0; row < cdsSTWNrs->rowCount(); ++row) {
        const QVariant trolley = cdsSTWNrs->Value(row, kTrolleyField);
        const QString reason
            = CheckTrolleyNumberText(trolley.isNull() ? QString() : trolley.toString());
        // The first refused number is selected and ends the save before anything is written, so a
        // mistake in row 3 also holds back rows 1 and 2.
        if (!reason.isEmpty()) {
            cdsSTWNrs->SetCurrentRow(row);
            ShowGlyphMessage(3, reason, QStringList(), 0);
            return false;
        }
        // All rows go along, changed or not; an empty number is passed on as 0.
        rows.push_back({ cdsSTWNrs->Value(row, kCartField).toInt(), trolley.toLongLong() });
    }
    try {
        SaveTrolleyNumbers(m_tables->GetTable(TableIdKARBEL), m_company, m_orderNumber, rows);
    } catch (const plonix::dbase::DbaseError &error) {
        ShowGlyphMessage(3, u"De stapelwagennummers konden niet allemaal bewaard worden."_s,
            QStringList { QString::fromUtf8(error.what()) }, 0);
        return false;
    }
    done(mrOk);
    return true;
}

// Puts the focus in the grid, so typing can start at the row LoadCarts selected.
void TfrmStapelwagenNrInvoer::AfterShow()
{
    TQGridForm::AfterShow();
    if (grdMainView != nullptr && grdMainView->isEnabled() && grdMainView->isVisible()) {
        grdMainView->setFocus();
    }
}
