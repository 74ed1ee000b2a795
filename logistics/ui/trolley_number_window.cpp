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

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

} // namespace

TfrmStapelwagenNrInvoer::TfrmStapelwagenNrInvoer(QWidget *parent)
    : TQGridForm(parent)
    , m_tables(std::make_unique<TDbList>())
{
    setObjectName(S("frmStapelwagenNrInvoer"));
    setWindowTitle(S("Invoer stapelwagennummers"));
    if (!OpenDbfTbls(this, { TTableSpec(TableIdKARBEL) }, true, *m_tables)
        || m_tables->GetTable(TableIdKARBEL) == nullptr) {
        throw std::runtime_error("Venster kon niet gemaakt worden.");
    }
    cdsSTWNrs = new TGridDataSet(this);
    cdsSTWNrs->Name = S("cdsSTWNrs");
    cdsSTWNrs->KeyField = S("KarNr");
    TGridField cart;
    cart.FieldName = S("KarNr");
    cart.DisplayLabel = S("Volgnummer");
    cart.DataType = QMetaType::Int;
    cart.ReadOnly = true;
    TGridField trolley;
    trolley.FieldName = S("FysiekKarNr");
    trolley.DisplayLabel = S("Stapelwagennummer");
    trolley.DataType = QMetaType::LongLong;
    cdsSTWNrs->SetFields({ cart, trolley });
    cdsSTWNrs->SetFetcher([] { return std::vector<QVariantList>(); });
    cdsSTWNrs->Open();
    dsMain->SetDataSet(cdsSTWNrs);

    // Rows are only changed: no new, delete or search.
    pnlButtons->hide();
    pnlZoek->hide();
    aNew->setEnabled(false);
    aDelete->setEnabled(false);
    btnClose->hide();
    btnOpslaan = new QPushButton(S("Opslaan"), pnlBottom);
    btnOpslaan->setObjectName(S("btnClose"));
    btnAnnuleren = new QPushButton(S("Annuleren"), pnlBottom);
    btnAnnuleren->setObjectName(S("btnCancel"));
    if (pnlBottom->layout() != nullptr) {
        pnlBottom->layout()->addWidget(btnOpslaan);
        pnlBottom->layout()->addWidget(btnAnnuleren);
    }
    connect(btnOpslaan, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnAnnuleren, &QPushButton::clicked, this, [this] {
        if (cdsSTWNrs->Editing()) {
            cdsSTWNrs->Cancel();
        }
        done(mrCancel);
    });
}

TfrmStapelwagenNrInvoer::~TfrmStapelwagenNrInvoer() = default;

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

bool TfrmStapelwagenNrInvoer::btnCloseClick()
{
    if (cdsSTWNrs->Editing()) {
        cdsSTWNrs->Post();
    }
    std::vector<TTrolleyNumberRow> rows;
    for (int row = 0; row < cdsSTWNrs->rowCount(); ++row) {
        const QVariant trolley = cdsSTWNrs->Value(row, kTrolleyField);
        const QString reason
            = CheckTrolleyNumberText(trolley.isNull() ? QString() : trolley.toString());
        if (!reason.isEmpty()) {
            cdsSTWNrs->SetCurrentRow(row);
            ShowGlyphMessage(3, reason, QStringList(), 0);
            return false;
        }
        rows.push_back({ cdsSTWNrs->Value(row, kCartField).toInt(), trolley.toLongLong() });
    }
    try {
        SaveTrolleyNumbers(m_tables->GetTable(TableIdKARBEL), m_company, m_orderNumber, rows);
    } catch (const plonix::dbase::DbaseError &error) {
        ShowGlyphMessage(3, S("De stapelwagennummers konden niet allemaal bewaard worden."),
            QStringList { QString::fromUtf8(error.what()) }, 0);
        return false;
    }
    done(mrOk);
    return true;
}

void TfrmStapelwagenNrInvoer::AfterShow()
{
    TQGridForm::AfterShow();
    if (grdMainView != nullptr && grdMainView->isEnabled() && grdMainView->isVisible()) {
        grdMainView->setFocus();
    }
}
