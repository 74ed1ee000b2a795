/*
 * Shows the messages waiting in a chosen account's POP3 mailbox and lets the user mark and delete
 * them. Connecting and deleting run on a worker thread through RunOffWindowThread, while a nested
 * event loop keeps the window responsive; disconnecting runs on the window thread. The message
 * list held by m_inspection is the source, and the grid is rebuilt from it after a connect or a
 * delete. Because sorting moves rows, each row carries the index of its message, and code that
 * acts on a row looks the message up through that index. m_connected and m_busy, together with the
 * chosen account, decide which actions are enabled.
 */
#include "apps/plonixedi/ui/postbus_controleren.h"

#include "core/interaction.h"
#include "platform/firebird/firebird_error.h"

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <thread>

namespace plonix::edimail {

namespace {

constexpr int kPriorityRole = Qt::UserRole + 1;
// The index of the row's message in the inspection's list (on the mark).
constexpr int kMessageRole = Qt::UserRole + 2;
// What a column sorts by when its text does not: the date and the size.
constexpr int kSortRole = Qt::UserRole + 3;

// A grid cell that sorts by its kSortRole value when both cells have one, and otherwise by its
// text without regard to case.
class TSortItem : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    bool operator<(const QTableWidgetItem &other) const override
    {
        const QVariant mine = data(kSortRole);
        const QVariant theirs = other.data(kSortRole);
        // As text "1.200" would come before "900"; with the keys 1200 and 900 the smaller number
        // comes first.
        if (mine.isValid() && theirs.isValid())
            return QVariant::compare(mine, theirs) == QPartialOrdering::Less;
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

// The priority arrows, drawn in place of the symbol font's arrows (which
// Linux does not have): up for high, down for low, in the priority's colour.
class TPriorityDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The base class draws the cell and its selection background first, so that the arrow
        // lands on top of them.
        QStyledItemDelegate::paint(painter, option, index);
        // A cell without this role would read as 0 and get the red arrow, so ShowRows sets the
        // role on every priority cell.
        const int priority = index.data(kPriorityRole).toInt();
        const QColor color = TfrmPostbusControleren::PriorityColor(priority);
        if (!color.isValid())
            return;
        const QRect r = option.rect;
        // At most 8 pixels, less in a low row: a height of 30 gives 8, a height of 10 gives 6.
        // With size 8 and the centre at y 15, an up arrow runs from 11 to 19.
        const int size = qMin(r.height() - 4, 8);
        const QPoint centre = r.center();
        QPolygon arrow;
        // Only 0, 1, 3 and 4 get this far, since the others have no colour: 0 and 1 point up, 3
        // and 4 point down.
        if (priority <= 1)
            arrow << QPoint(centre.x(), centre.y() - size / 2) << QPoint(centre.x() - size / 2, centre.y() + size / 2)
                  << QPoint(centre.x() + size / 2, centre.y() + size / 2);
        else
            arrow << QPoint(centre.x(), centre.y() + size / 2) << QPoint(centre.x() - size / 2, centre.y() - size / 2)
                  << QPoint(centre.x() + size / 2, centre.y() - size / 2);
        // The view uses the same painter for other cells, so the pen and brush are put back
        // afterwards.
        painter->save();
        painter->setPen(color);
        painter->setBrush(color);
        painter->drawPolygon(arrow);
        painter->restore();
    }
};

}  // namespace

// An invalid colour, as for 2 or an unlisted number, tells TPriorityDelegate to draw no arrow.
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

// The accounts are read once, here; choosing and connecting later work from m_accountRows and not
// from the transaction.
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
    // The blank first entry stands for no account: ChosenAccount returns null for it, which keeps
    // the actions disabled.
    m_accounts->addItem(QString());
    for (const TAccount &account : m_accountRows)
        m_accounts->addItem(account.INST_CODE.trimmed());
    bar->addWidget(m_accounts);
    // Takes the member pointer by reference and fills it. Adding the action to the dialog as well
    // as to the button lets a shortcut work throughout the dialog.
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
    // The grid does not take ownership of a column delegate; making the grid its parent ties their
    // lifetimes together.
    m_grid->setItemDelegateForColumn(5, new TPriorityDelegate(m_grid));
    m_grid->installEventFilter(this);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    // Unsorted (the server's order) until a title is clicked; then ascending.
    m_grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Switching sorting on sorts at once by the indicator's column, so the indicator has to be at
    // -1 before this call.
    m_grid->setSortingEnabled(true);
    // The listing's count, from the inspection's thread to panel 1.
    m_inspection.listing = [this](int n, int count) {
        // The callback runs on the worker thread, where widgets may not be touched. The queued
        // call carries copies of both numbers to the window thread and is dropped if the dialog is
        // gone by then.
        QMetaObject::invokeMethod(this, [this, n, count] {
            if (m_busy)
                m_panels[0]->setText(QStringLiteral("Bericht %1 van %2").arg(n).arg(count));
        }, Qt::QueuedConnection);
    };
    layout->addWidget(m_grid, 1);
    auto *close = new QPushButton(QStringLiteral("&Sluiten"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    auto *status = new QStatusBar(this);
    // The reference stores each new label in m_panels: 0 is the connection state, 1 the message
    // count, 2 the total size.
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
    // A refresh is a disconnect followed by a new connect; the first step clears m_connected and
    // empties the grid.
    connect(aRefresh, &QAction::triggered, this, [this] {
        DisconnectExecute();
        CheckMailExecute();
    });
    // activated comes only from the user's choice, and also when the same entry is picked again;
    // AccountChosen therefore compares with the last one.
    connect(m_accounts, &QComboBox::activated, this, &TfrmPostbusControleren::AccountChosen);
    // Needs the actions, the panels and the account box, so it comes after they are all made.
    SetConnected(false);
    resize(750, 400);
}

// Returns a pointer into m_accountRows, or null when nothing is chosen. Both sides are compared
// trimmed, because the box holds trimmed codes; if two accounts had the same code, the first would
// win.
const TAccount *TfrmPostbusControleren::ChosenAccount() const
{
    const QString code = m_accounts->currentText();
    for (const TAccount &account : m_accountRows)
        if (!code.isEmpty() && account.INST_CODE.trimmed() == code)
            return &account;
    return nullptr;
}

// Has to run after each change of the account, m_connected or m_busy. Connecting and the other
// five actions exclude each other, and while work runs all six are off.
void TfrmPostbusControleren::UpdateActions()
{
    const bool chosen = ChosenAccount() != nullptr && !m_busy;
    aConnect->setEnabled(chosen && !m_connected);
    for (QAction *action : {aDisconnect, aMark, aMarkAll, aDelete, aRefresh})
        action->setEnabled(chosen && m_connected);
}

// Overwrites panel 0, so a caller with a more specific text must set it after this call.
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
    // Filled unsorted (a sorting grid would move rows while they fill),
    // then sorted as the column title last chosen says.
    m_grid->setSortingEnabled(false);
    m_grid->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const TInspectedMessage &row = rows[size_t(i)];
        auto *mark = new TSortItem;
        mark->setCheckState(row.mdChecked ? Qt::Checked : Qt::Unchecked);
        // While filling, row i holds message i, but not after a sort. If message 0 has size 500
        // and message 1 size 200, sorting by size puts message 1 in row 0, and its mark still says
        // 1.
        mark->setData(kMessageRole, i);
        mark->setData(kSortRole, row.mdChecked ? 1 : 0);
        m_grid->setItem(i, 0, mark);
        m_grid->setItem(i, 1, new TSortItem(row.mdSubject));
        m_grid->setItem(i, 2, new TSortItem(row.mdFrom));
        auto *date = new TSortItem(row.mdDate.toString(QStringLiteral("dd-MM-yyyy")));
        // The text shows only the day; the key keeps the full time, so messages of one day still
        // sort by the hour.
        date->setData(kSortRole, row.mdDate.toUTC());
        m_grid->setItem(i, 3, date);
        auto *size = new TSortItem(QLocale(QLocale::Dutch).toString(row.mdSize));
        size->setData(kSortRole, row.mdSize);
        m_grid->setItem(i, 4, size);
        auto *priority = new TSortItem;
        // The same number is stored twice: one role for the delegate to draw from, the other for
        // sorting. The cell itself has no text.
        priority->setData(kPriorityRole, row.mdPriority);
        priority->setData(kSortRole, row.mdPriority);
        m_grid->setItem(i, 5, priority);
    }
    m_grid->setSortingEnabled(true);
    // Row 0 is whatever the sort put on top, not necessarily message 0. With an empty list
    // currentRow() is -1, which the mark action and MessageIndexOfRow both reject.
    if (!rows.empty())
        m_grid->setCurrentCell(0, 0);
}

// Translates a grid row to an index in the inspection's list. Gives -1 for a row outside the grid,
// a row without a mark cell, or an index the list no longer has, so callers must test before
// indexing.
int TfrmPostbusControleren::MessageIndexOfRow(int row) const
{
    const QTableWidgetItem *mark = row >= 0 && row < m_grid->rowCount() ? m_grid->item(row, 0) : nullptr;
    if (!mark)
        return -1;
    const int index = mark->data(kMessageRole).toInt();
    return index >= 0 && index < int(m_inspection.Messages().size()) ? index : -1;
}

// Sets the mark in the message, which DeleteMarked works from, and then in the cell that shows it.
// A row without a message is ignored.
void TfrmPostbusControleren::SetMark(int row, bool on)
{
    const int index = MessageIndexOfRow(row);
    if (index < 0)
        return;
    m_inspection.Messages()[size_t(index)].mdChecked = on;
    QTableWidgetItem *mark = m_grid->item(row, 0);
    // The mark's sort key changes with it; the row stays where it is until
    // the next click on a title.
    const bool sorting = m_grid->isSortingEnabled();
    m_grid->setSortingEnabled(false);
    mark->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    mark->setData(kSortRole, on ? 1 : 0);
    m_grid->setSortingEnabled(sorting);
}

// Blocks its caller until the work is done, but not the window. The work must not touch widgets,
// and an exception from it comes out of this call as if it had been run directly.
void TfrmPostbusControleren::RunOffWindowThread(const std::function<void()> &work)
{
    m_busy = true;
    UpdateActions();
    m_accounts->setEnabled(false);
    std::exception_ptr failure;
    QEventLoop loop;
    std::thread worker([&work, &failure, &loop] {
        // An exception leaving a thread's function would end the program, so it is kept here and
        // thrown again on the window thread.
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued, so that work finishing before loop.exec() starts still ends the loop: the quit
        // waits in the queue. A direct quit at that moment would be lost and the loop would never
        // end.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The worker uses this function's locals by reference, so it must have ended before they go.
    // After the join, failure and the message list can be read here.
    worker.join();
    // The listing's last "Bericht n van m" is not left behind.
    QCoreApplication::sendPostedEvents(this);
    // The idle state is restored before the exception is rethrown, so the callers' handlers find
    // the window usable.
    m_busy = false;
    m_accounts->setEnabled(true);
    UpdateActions();
    if (failure)
        std::rethrow_exception(failure);
}

// Both the close button and Escape come through here, also while RunOffWindowThread is still
// waiting in its nested loop.
void TfrmPostbusControleren::done(int result)
{
    // A listing under way ends at the next message.
    m_inspection.Stop();
    QDialog::done(result);
}

void TfrmPostbusControleren::CheckMailExecute()
{
    const TAccount *account = ChosenAccount();
    if (!account)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_panels[0]->setText(QStringLiteral("Verbinden..."));
    try {
        // The worker gets its own copy of the account, so it reads nothing from the window's list.
        const TAccount chosen = *account;
        RunOffWindowThread([this, chosen] {
            m_inspection.Connect(chosen.INST_POP_SERVER, chosen.INST_POP_USERNAME, chosen.INST_POP_PASSWORD);
        });
        SetConnected(true);
        if (m_inspection.Count() <= 0)
            m_panels[0]->setText(QStringLiteral("Geen berichten op de server"));
    } catch (const EPop3Error &error) {
        // The inspection is asked whether a connection is left, rather than assuming that the
        // error ended it.
        SetConnected(m_inspection.Connected());
        if (!m_inspection.Connected())
            m_panels[0]->setText(QStringLiteral("Verbinden..."));
        // Restored before the message box, which would otherwise wait for an answer under a wait
        // cursor.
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

// When not connected this only moves the focus, so the refresh and the account change can call it
// without checking first.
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
        // The marks are read from the inspection's list, so the worker needs nothing from the
        // grid. The rows are rebuilt afterwards because a delete can change the indexes they
        // carry.
        RunOffWindowThread([this] { m_inspection.DeleteMarked(); });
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

// An open connection belongs to the account chosen before, so it is closed when the code differs.
// Picking the same account again leaves it open.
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
        // The list belongs to the server's work while it runs.
        if (m_busy)
            return true;
        // Space without modifiers flips the mark of the current row; returning true keeps the key
        // from the grid's own handling.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && MessageIndexOfRow(row) >= 0) {
            SetMark(row, !m_inspection.Messages()[size_t(MessageIndexOfRow(row))].mdChecked);
            return true;
        }
        // The key supplies the new value of the mark: Ctrl+A passes true to SetMark, Ctrl+N passes
        // false.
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
