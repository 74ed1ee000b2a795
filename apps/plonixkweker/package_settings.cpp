/*
 * Shows the package switches in a read-only three-column grid and turns the selected one on or
 * off. The grid's model is only a copy of the rows held by m_data: Refresh has them read from the
 * tables, FillGrid copies them in the same order, and aToggleExecute passes the current grid row
 * straight back as an index into them. That works only while the grid has the same rows in the
 * same order, so sorting the view would need a mapping first.
 */
#include "apps/plonixkweker/package_settings.h"

#include "apps/plonixkweker/database_info_data.h"
#include "core/message_windows.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <exception>

TfrmPakketInst::TfrmPakketInst(QWidget *parent)
    : QDialog(parent)
    , m_model(new QStandardItemModel(0, 3, this))
{
    setObjectName(QStringLiteral("frmPakketInst"));
    setWindowTitle(QStringLiteral("Pakketinstellingen"));
    resize(640, 560);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Pakketinstellingen"), this);
    title->setObjectName(QStringLiteral("pnlGridTitel"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);

    m_model->setHorizontalHeaderLabels({ QStringLiteral("Soort record"),
        QStringLiteral("Omschrijving"), QStringLiteral("Ingeschakeld?") });
    grdMain = new QTableView(this);
    grdMain->setObjectName(QStringLiteral("grdMain"));
    grdMain->setModel(m_model);
    grdMain->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdMain->setSelectionMode(QAbstractItemView::SingleSelection);
    grdMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdMain->verticalHeader()->hide();
    grdMain->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    layout->addWidget(grdMain, 1);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("pnlBottom"));
    auto *buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(0, 0, 0, 0);
    aToggle = new QAction(QStringLiteral("Aan / Uit"), this);
    aToggle->setObjectName(QStringLiteral("aToggle"));
    connect(aToggle, &QAction::triggered, this, &TfrmPakketInst::aToggleExecute);
    dxButton1 = new QPushButton(aToggle->text(), bottom);
    dxButton1->setObjectName(QStringLiteral("dxButton1"));
    connect(dxButton1, &QPushButton::clicked, aToggle, &QAction::trigger);
    buttons->addWidget(dxButton1);
    buttons->addStretch(1);
    btnClose = new QPushButton(QStringLiteral("Sluiten"), bottom);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(btnClose);
    layout->addWidget(bottom);

    // Has to come last, since FillGrid uses both grdMain and m_model. A read failure is therefore
    // reported before the window itself is shown.
    Refresh();
}

TfrmPakketInst::~TfrmPakketInst() = default;

void TfrmPakketInst::Refresh()
{
    QString error;
    if (!m_data.Load(&error)) {
        // After a failed load m_data has no rows, so the FillGrid below empties the grid instead
        // of leaving old values on view.
        ShowGlyphMessage(3, QStringLiteral("Pakketinstellingen konden niet gelezen worden."),
            QStringList { error }, 0);
    }
    FillGrid();
}

void TfrmPakketInst::FillGrid()
{
    // Taken before the model is emptied, because removing the rows also loses the current index.
    // Without one, as on the first fill, row 0 is chosen.
    const int selected = grdMain->currentIndex().isValid() ? grdMain->currentIndex().row() : 0;
    m_model->setRowCount(0);
    for (const TPackageSwitchRow &row : m_data.Rows()) {
        auto *kind = new QStandardItem(row.srtRec);
        auto *description = new QStandardItem(row.description);
        auto *value = new QStandardItem;
        value->setCheckable(false);
        value->setData(row.value ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        // Without the user-checkable flag the check box is drawn but a click cannot change it; the
        // value changes only through Toggle.
        value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_model->appendRow({ kind, description, value });
    }
    grdMain->resizeColumnToContents(0);
    grdMain->resizeColumnToContents(2);
    if (m_model->rowCount() > 0) {
        // Clamped in case the list became shorter: with row 4 selected and 3 rows left, min(4, 2)
        // selects row 2. selectRow also sets the current index that aToggleExecute reads.
        grdMain->selectRow(std::min(selected, m_model->rowCount() - 1));
    }
}

void TfrmPakketInst::aToggleExecute()
{
    const QModelIndex current = grdMain->currentIndex();
    if (current.isValid()) {
        try {
            // On true m_data has already gone through its own reload, so copying the rows is
            // enough; false means nothing was written and the grid stays as it is.
            if (m_data.Toggle(current.row())) {
                FillGrid();
            }
        } catch (const std::exception &failure) {
            ShowGlyphMessage(3, QStringLiteral("De instelling kon niet opgeslagen worden."),
                QStringList { DatabaseErrorText(failure) }, 0);
            // The exception left Toggle before its reload, so the rows are read again to show what
            // the table holds now.
            Refresh();
        }
    }
    grdMain->setFocus();
}

void TfrmPakketInst::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    grdMain->setFocus();
}

void ShowPackageSettings(QWidget *owner)
{
    // Closing has nothing left to save, as each toggle is stored at once; the result of exec is
    // not needed.
    TfrmPakketInst window(owner);
    window.exec();
}
