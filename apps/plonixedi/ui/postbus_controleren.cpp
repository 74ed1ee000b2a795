#include "apps/plonixedi/ui/postbus_controleren.h"

#include "core/interaction.h"
#include "platform/firebird/firebird_error.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace plonix::edimail {

namespace {

constexpr int kPriorityRole = Qt::UserRole + 1;

// The priority arrows, drawn in place of the symbol font's arrows (which
// Linux does not have): up for high, down for low, in the priority's colour.
class TPriorityDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const int priority = index.data(kPriorityRole).toInt();
        const QColor color = TfrmPostbusControleren::PriorityColor(priority);
        if (!color.isValid())
            return;
        const QRect r = option.rect;
        const int size = qMin(r.height() - 4, 8);
        const QPoint centre = r.center();
        QPolygon arrow;
        if (priority <= 1)
            arrow << QPoint(centre.x(), centre.y() - size / 2) << QPoint(centre.x() - size / 2, centre.y() + size / 2)
                  << QPoint(centre.x() + size / 2, centre.y() + size / 2);
        else
            arrow << QPoint(centre.x(), centre.y() + size / 2) << QPoint(centre.x() - size / 2, centre.y() - size / 2)
                  << QPoint(centre.x() + size / 2, centre.y() - size / 2);
        painter->save();
        painter->setPen(color);
        painter->setBrush(color);
        painter->drawPolygon(arrow);
        painter->restore();
    }
};

}  // namespace

QColor TfrmPostbusControleren::PriorityColor(int priority)
{
    switch (priority) {
    case 0: return QColor(255, 0, 0);
    case 1: return QColor(255, 150, 0);
    case 3: return QColor(255, 255, 0);
    case 4: return QColor(150, 255, 0);
    default: return {};
    }
}

TfrmPostbusControleren::TfrmPostbusControleren(plonix::firebird::Transaction &transaction, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Postbus controleren"));
    setFixedWidth(750);
    setMinimumHeight(152);
    m_accountRows = AllAccounts(transaction);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    m_accounts = new QComboBox(this);
    m_accounts->addItem(QString());
    for (const TAccount &account : m_accountRows)
        m_accounts->addItem(account.INST_CODE.trimmed());
    bar->addWidget(m_accounts);
    const auto make = [this, bar](QAction *&action, const QString &hint, const QString &text) {
        action = new QAction(text, this);
        action->setToolTip(hint);
        addAction(action);
        auto *button = new QToolButton(this);
        button->setDefaultAction(action);
        bar->addWidget(button);
    };
    make(aConnect, QStringLiteral("Verbinden met de postbus"), QStringLiteral("Verbinden"));
    make(aDisconnect, QStringLiteral("Verbinding verbreken"), QStringLiteral("Verbreken"));
    make(aMark, QStringLiteral("Markeren om te verwijderen"), QStringLiteral("Markeren"));
    make(aMarkAll, QStringLiteral("Markeer alle"), QStringLiteral("Alle"));
    make(aDelete, QStringLiteral("Gemarkeerde berichten verwijderen"), QStringLiteral("Verwijderen"));
    make(aRefresh, QStringLiteral("Verversen"), QStringLiteral("Verversen"));
    aMarkAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    bar->addStretch();
    layout->addLayout(bar);
    m_grid = new QTableWidget(0, 6, this);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("D"), QStringLiteral("Onderwerp"), QStringLiteral("Van"),
                                       QStringLiteral("Datum"), QStringLiteral("Grootte"), QStringLiteral("Prio")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setItemDelegateForColumn(5, new TPriorityDelegate(m_grid));
    m_grid->installEventFilter(this);
    layout->addWidget(m_grid, 1);
    auto *close = new QPushButton(QStringLiteral("&Sluiten"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    auto *status = new QStatusBar(this);
    for (QLabel *&panel : m_panels) {
        panel = new QLabel(status);
        status->addWidget(panel, 1);
    }
    layout->addWidget(status);

    connect(aConnect, &QAction::triggered, this, &TfrmPostbusControleren::CheckMailExecute);
    connect(aDisconnect, &QAction::triggered, this, &TfrmPostbusControleren::DisconnectExecute);
    connect(aMark, &QAction::triggered, this, [this] {
        if (m_grid->currentRow() >= 0)
            SetMark(m_grid->currentRow(), true);
    });
    connect(aMarkAll, &QAction::triggered, this, [this] {
        for (int row = 0; row < m_grid->rowCount(); ++row)
            SetMark(row, true);
    });
    connect(aDelete, &QAction::triggered, this, &TfrmPostbusControleren::DeleteAllMarkedExecute);
    connect(aRefresh, &QAction::triggered, this, [this] {
        DisconnectExecute();
        CheckMailExecute();
    });
    connect(m_accounts, &QComboBox::activated, this, &TfrmPostbusControleren::AccountChosen);
    SetConnected(false);
    resize(750, 400);
}

const TAccount *TfrmPostbusControleren::ChosenAccount() const
{
    const QString code = m_accounts->currentText();
    for (const TAccount &account : m_accountRows)
        if (!code.isEmpty() && account.INST_CODE.trimmed() == code)
            return &account;
    return nullptr;
}

void TfrmPostbusControleren::UpdateActions()
{
    const bool chosen = ChosenAccount() != nullptr;
    aConnect->setEnabled(chosen && !m_connected);
    for (QAction *action : {aDisconnect, aMark, aMarkAll, aDelete, aRefresh})
        action->setEnabled(chosen && m_connected);
}

void TfrmPostbusControleren::SetConnected(bool connected)
{
    m_connected = connected;
    m_panels[0]->setText(connected ? QStringLiteral("Verbonden") : QStringLiteral("Niet verbonden"));
    UpdateActions();
}

void TfrmPostbusControleren::ShowCounts()
{
    m_panels[1]->setText(QString::number(m_inspection.Count()));
    m_panels[2]->setText(m_inspection.SizeText());
}

void TfrmPostbusControleren::ShowRows()
{
    const auto &rows = m_inspection.Messages();
    m_grid->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const TInspectedMessage &row = rows[size_t(i)];
        auto *mark = new QTableWidgetItem;
        mark->setCheckState(row.mdChecked ? Qt::Checked : Qt::Unchecked);
        m_grid->setItem(i, 0, mark);
        m_grid->setItem(i, 1, new QTableWidgetItem(row.mdSubject));
        m_grid->setItem(i, 2, new QTableWidgetItem(row.mdFrom));
        m_grid->setItem(i, 3, new QTableWidgetItem(row.mdDate.toString(QStringLiteral("dd-MM-yyyy"))));
        m_grid->setItem(i, 4, new QTableWidgetItem(QLocale(QLocale::Dutch).toString(row.mdSize)));
        auto *priority = new QTableWidgetItem;
        priority->setData(kPriorityRole, row.mdPriority);
        m_grid->setItem(i, 5, priority);
    }
    if (!rows.empty())
        m_grid->setCurrentCell(0, 0);
}

void TfrmPostbusControleren::SetMark(int row, bool on)
{
    auto &rows = m_inspection.Messages();
    if (row < 0 || row >= int(rows.size()))
        return;
    rows[size_t(row)].mdChecked = on;
    m_grid->item(row, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TfrmPostbusControleren::CheckMailExecute()
{
    const TAccount *account = ChosenAccount();
    if (!account)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_panels[0]->setText(QStringLiteral("Verbinden..."));
    try {
        m_inspection.Connect(account->INST_POP_SERVER, account->INST_POP_USERNAME, account->INST_POP_PASSWORD);
        SetConnected(true);
        if (m_inspection.Count() <= 0)
            m_panels[0]->setText(QStringLiteral("Geen berichten op de server"));
    } catch (const EPop3Error &error) {
        SetConnected(m_inspection.Connected());
        if (!m_inspection.Connected())
            m_panels[0]->setText(QStringLiteral("Verbinden..."));
        QApplication::restoreOverrideCursor();
        ShowRows();
        ShowCounts();
        Interaction().ShowOkBox(TOkBoxKind::Error, error.Message());
        return;
    }
    ShowRows();
    ShowCounts();
    QApplication::restoreOverrideCursor();
    m_grid->setFocus();
}

void TfrmPostbusControleren::DisconnectExecute()
{
    if (m_connected) {
        const bool reset = m_inspection.Disconnect();
        m_grid->setRowCount(0);
        SetConnected(false);
        if (!reset)
            m_panels[0]->setText(QStringLiteral("Your POP server doesn't have Reset feature"));
    }
    m_grid->setFocus();
}

void TfrmPostbusControleren::DeleteAllMarkedExecute()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_inspection.DeleteMarked();
    } catch (const EPop3Error &error) {
        QApplication::restoreOverrideCursor();
        SetConnected(m_inspection.Connected());
        ShowRows();
        Interaction().ShowOkBox(TOkBoxKind::Error, error.Message());
        return;
    }
    QApplication::restoreOverrideCursor();
    ShowRows();
    ShowCounts();
    m_grid->setFocus();
}

void TfrmPostbusControleren::AccountChosen()
{
    const QString code = m_accounts->currentText();
    if (code != m_lastAccount) {
        DisconnectExecute();
        m_lastAccount = code;
    }
    UpdateActions();
}

bool TfrmPostbusControleren::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int row = m_grid->currentRow();
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && row >= 0) {
            SetMark(row, !m_inspection.Messages()[size_t(row)].mdChecked);
            return true;
        }
        if ((key->key() == Qt::Key_A || key->key() == Qt::Key_N) && key->modifiers() == Qt::ControlModifier) {
            for (int i = 0; i < m_grid->rowCount(); ++i)
                SetMark(i, key->key() == Qt::Key_A);
            if (m_grid->rowCount() > 0)
                m_grid->setCurrentCell(0, 0);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace plonix::edimail
