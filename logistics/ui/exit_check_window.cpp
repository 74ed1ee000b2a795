/*
 * Shows the orders waiting for the exit check, feeds scanned barcodes to TExitCheck and lets a
 * timer print the queued carts. The order list lives in m_rows; FillGrid copies it into the
 * dataset row for row, so the dataset's current row is also the index into m_rows. A barcode goes
 * through edtBarcodeEnter to the scan, which moves to the order through MoveToOrder, after which
 * that one row is refreshed. The actions hold the state and the buttons of both layouts merely
 * mirror them. FormShow must run before scanning, because it opens the tables and loads the
 * orders.
 */
#include "logistics/ui/exit_check_window.h"

#include "core/globals.h"
#include "core/globals_qzt.h"
#include "dataforms/grid_dataset.h"
#include "dataforms/ui/grid_view.h"
#include "dataforms/ui/speed_buttons.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QTimer>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Qt::Key_unknown stands for "no shortcut" here. The name and caption are read as UTF-8.
QAction *NewAction(QWidget *owner, const char *name, const char *caption, Qt::Key key)
{
    auto *action = new QAction(QString::fromUtf8(caption), owner);
    action->setObjectName(QString::fromUtf8(name));
    if (key != Qt::Key_unknown) {
        action->setShortcut(QKeySequence(key));
    }
    // Qt activates an action's shortcut only once the action is added to a widget; being its child
    // is not enough for F3 to F7 to work.
    owner->addAction(action);
    return action;
}

} // namespace

TfrmUitgangscontrole::TfrmUitgangscontrole(QWidget *parent)
    : TQGridForm(parent)
    , m_check(std::make_unique<TExitCheck>(this))
{
    setObjectName(u"frmUitgangscontrole"_s);
    setWindowTitle(u"Uitgangscontrole"_s);
    cdsUitgContr = new TGridDataSet(this);
    cdsUitgContr->Name = u"cdsUitgContr"_s;
    cdsUitgContr->KeyField = u"OrderNr"_s;
    const auto field = [](const char *name, const char *label, QMetaType::Type type) {
        TGridField f;
        f.FieldName = QString::fromUtf8(name);
        f.DisplayLabel = QString::fromUtf8(label);
        f.DataType = type;
        f.ReadOnly = true;
        return f;
    };
    // The order of the columns is the order in which FillGrid fills its values and must match the
    // k...Field constants in the header.
    cdsUitgContr->SetFields({ field("OrderNr", "Ordernummer", QMetaType::LongLong),
                              field("RelNrKoper", "Relatienummer koper", QMetaType::LongLong),
                              field("KoperNaam", "Kopernaam", QMetaType::QString),
                              field("AtKarTeScannen", "Aantal karren te scannen", QMetaType::LongLong),
                              field("TotAtKar", "Totaal aantal karren", QMetaType::LongLong) });
    // An empty fetcher lets the dataset open before the tables do; FillGrid replaces it once
    // orders are loaded.
    cdsUitgContr->SetFetcher([] { return std::vector<QVariantList>(); });
    cdsUitgContr->Open();
    dsMain->SetDataSet(cdsUitgContr);
    // The list is read-only, so the base form's button and search panels are hidden and its new
    // and delete actions switched off.
    pnlButtons->hide();
    pnlZoek->hide();
    aNew->setEnabled(false);
    aDelete->setEnabled(false);

    pnlScan = new QFrame(pnlBottom);
    pnlScan->setObjectName(u"pnlScan"_s);
    auto *scanLayout = new QHBoxLayout(pnlScan);
    edtBarcode = new QLineEdit(pnlScan);
    edtBarcode->setObjectName(u"edtBarcode"_s);
    lblScanMessage = new QLabel(pnlScan);
    lblScanMessage->setObjectName(u"lblScanMessage"_s);
    scanLayout->addWidget(edtBarcode);
    scanLayout->addWidget(lblScanMessage, 1);
    pnlScan->hide();

    aScannenAan = NewAction(this, "aScannenAan", "Scannen aan (F3)", Qt::Key_F3);
    aScannenUit = NewAction(this, "aScannenUit", "Scannen uit (F4)", Qt::Key_F4);
    aAfdrukken = NewAction(this, "aAfdrukken", "Afdrukken (F5)", Qt::Key_F5);
    aEABVerzendenNaScannen = NewAction(this, "aEABVerzendenNaScannen", "EAB verzenden na scannen (F6)", Qt::Key_F6);
    aEABVerzendenNaScannen->setCheckable(true);
    aUitgesteldAfdrukkenAvbrf
        = NewAction(this, "aUitgesteldAfdrukkenAvbrf", "Uitgesteld afdrukken aanvoerbrieven (F7)", Qt::Key_F7);
    aUitgesteldAfdrukkenAvbrf->setCheckable(true);
    aUitgesteldAfdrukkenAvbrf->setChecked(true);
    aUitgesteldAfdrukkenAvbrf->setVisible(false); // the hand-held layout's
    aSluiten = NewAction(this, "aSluiten", "Sluiten", Qt::Key_unknown);
    aPrintserver = NewAction(this, "aPrintserver", "Printserver", Qt::Key_unknown);
    aPrintserver->setCheckable(true);
    // Printing starts disabled and is enabled in aScannenUitExecute, so the cart queue is not
    // filled from here while scanning is on.
    aAfdrukken->setEnabled(false);

    auto *scanButton = new QPushButton(aScannenAan->text(), pnlBottom);
    scanButton->setObjectName(u"btnScannen"_s);
    auto *printButton = new QPushButton(aAfdrukken->text(), pnlBottom);
    printButton->setObjectName(u"btnAfdrukken"_s);
    auto *serverButton = new QPushButton(aPrintserver->text(), pnlBottom);
    serverButton->setCheckable(true);
    if (pnlBottom->layout() != nullptr) {
        pnlBottom->layout()->addWidget(pnlScan);
        pnlBottom->layout()->addWidget(scanButton);
        pnlBottom->layout()->addWidget(printButton);
        pnlBottom->layout()->addWidget(serverButton);
    }
    connect(aScannenAan, &QAction::triggered, this, [this] { aScannenAanExecute(); });
    connect(aScannenUit, &QAction::triggered, this, [this] { aScannenUitExecute(); });
    connect(aAfdrukken, &QAction::triggered, this, [this] { aAfdrukkenExecute(); });
    connect(aSluiten, &QAction::triggered, this, [this] { done(mrCancel); });
    connect(aPrintserver, &QAction::triggered, this, [this] { aPrintserverExecute(); });
    // One button serves both actions: m_scanning, set by the two Execute methods, decides which is
    // triggered, and the connections below give the button the caption of the opposite action.
    connect(scanButton, &QPushButton::clicked, this, [this] {
        (m_scanning ? aScannenUit : aScannenAan)->trigger();
    });
    connect(aScannenAan, &QAction::triggered, scanButton, [scanButton, this] { scanButton->setText(aScannenUit->text()); });
    connect(aScannenUit, &QAction::triggered, scanButton, [scanButton, this] { scanButton->setText(aScannenAan->text()); });
    connect(printButton, &QPushButton::clicked, aAfdrukken, &QAction::trigger);
    // Only the enabled state is copied, and only when the action changes. The action was disabled
    // before this connection existed, so the button's starting state is set by hand on the next
    // statement.
    connect(aAfdrukken, &QAction::changed, printButton, [printButton, this] { printButton->setEnabled(aAfdrukken->isEnabled()); });
    printButton->setEnabled(false);
    // A click toggles the button itself and then triggers the action, which toggles too. The
    // toggled connection keeps both equal when the action is changed in another way.
    connect(serverButton, &QPushButton::clicked, aPrintserver, &QAction::trigger);
    connect(aPrintserver, &QAction::toggled, serverButton, &QPushButton::setChecked);
    connect(edtBarcode, &QLineEdit::returnPressed, this, [this] { edtBarcodeEnter(); });
    // Typed characters replace the previous scan result in the message. textEdited does not fire
    // for clear(), so emptying the field after a scan leaves the message alone.
    connect(edtBarcode, &QLineEdit::textEdited, this, [this](const QString &text) { ShowScanMessage(text); });

    PrintServerTimer = new QTimer(this);
    PrintServerTimer->setInterval(1000);
    connect(PrintServerTimer, &QTimer::timeout, this, [this] { PrintServerTimerTimer(); });
    // The window title is read when a cart is printed, not when this function is set.
    PrintCart = [this](const TExitCheckPrintRequest &request) {
        return PrintExitCheckCart(this, request, windowTitle());
    };
    SetPanelText(7, u"Printserver staat uit"_s);
    // Comes last because the hand-held layout uses the actions and the dataset made above, and its
    // connections must run after the ones already made.
    if (GetGlobalsQZT().HandHeldMode) {
        BuildHandHeldLayout();
    }
}

// Hides the desktop widgets but keeps them alive: the shared methods still use pnlScan, edtBarcode
// and lblScanMessage. From here on a non-null pnlHandHeld is the test for hand-held mode.
void TfrmUitgangscontrole::BuildHandHeldLayout()
{
    // A hand-held terminal has a small screen and no mouse: one panel with
    // the order list, the barcode field and a button per action, nothing
    // else of the form.
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Runs before pnlHandHeld is created, so the new panel is not among the hidden children.
        // Direct children are enough, since what lies inside them disappears with them.
        child->hide();
    }
    pnlHandHeld = new QFrame(this);
    pnlHandHeld->setObjectName(u"pnlHandHeld"_s);
    auto *panelLayout = new QVBoxLayout(pnlHandHeld);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    grdHandHeld = new TcxGridDBTableView(pnlHandHeld);
    grdHandHeld->setObjectName(u"grdHandHeld"_s);
    // Both grids share one dataset, so a row selected by a scan or a tap is the current row for
    // printing too.
    grdHandHeld->SetDataSet(cdsUitgContr);
    panelLayout->addWidget(grdHandHeld, 1);

    pnlScanHandHeld = new QFrame(pnlHandHeld);
    pnlScanHandHeld->setObjectName(u"pnlScanHandHeld"_s);
    auto *scanLayout = new QVBoxLayout(pnlScanHandHeld);
    scanLayout->setContentsMargins(0, 0, 0, 0);
    edtBarcodeHandHeld = new QLineEdit(pnlScanHandHeld);
    edtBarcodeHandHeld->setObjectName(u"edtBarcodeHandHeld"_s);
    lblScanMessageHandHeld = new QLabel(pnlScanHandHeld);
    lblScanMessageHandHeld->setObjectName(u"lblScanMessageHandHeld"_s);
    lblScanMessageHandHeld->setWordWrap(true);
    scanLayout->addWidget(edtBarcodeHandHeld);
    scanLayout->addWidget(lblScanMessageHandHeld);
    pnlScanHandHeld->hide();
    panelLayout->addWidget(pnlScanHandHeld);

    aUitgesteldAfdrukkenAvbrf->setVisible(true);
    for (QAction *action : { aScannenAan, aScannenUit, aAfdrukken, aEABVerzendenNaScannen,
                             aUitgesteldAfdrukkenAvbrf, aPrintserver, aSluiten }) {
        auto *button = new QPushButton(action->text(), pnlHandHeld);
        // Drops the leading "a" of the action's name: aScannenAan gives btnHandHeldScannenAan.
        button->setObjectName(u"btnHandHeld"_s + action->objectName().mid(1));
        button->setCheckable(action->isCheckable());
        button->setChecked(action->isChecked());
        button->setEnabled(action->isEnabled());
        connect(button, &QPushButton::clicked, action, [action] { action->trigger(); });
        connect(action, &QAction::changed, button, [button, action] {
            button->setEnabled(action->isEnabled());
            button->setChecked(action->isChecked());
        });
        connect(action, &QAction::toggled, button, &QPushButton::setChecked);
        panelLayout->addWidget(button);
    }
    // Qt calls slots in the order they were connected, so aScannenAanExecute has already run and
    // put the focus on the desktop field; this moves it to the hand-held field once its panel is
    // visible.
    connect(aScannenAan, &QAction::triggered, pnlScanHandHeld, [this] {
        pnlScanHandHeld->show();
        edtBarcodeHandHeld->setFocus();
    });
    connect(aScannenUit, &QAction::triggered, pnlScanHandHeld, [this] {
        pnlScanHandHeld->hide();
        grdHandHeld->setFocus();
    });
    connect(edtBarcodeHandHeld, &QLineEdit::returnPressed, this, [this] { edtBarcodeEnter(); });
    connect(edtBarcodeHandHeld, &QLineEdit::textEdited, this, [this](const QString &text) { ShowScanMessage(text); });
    if (layout() != nullptr) {
        layout()->addWidget(pnlHandHeld);
    }
    pnlHandHeld->show();
    setWindowFlag(Qt::FramelessWindowHint, true);
    move(0, 0);
    setWindowState(windowState() | Qt::WindowMaximized);
}

// Writes to both labels so callers need not know the layout; the hand-held label is null on a
// desktop.
void TfrmUitgangscontrole::ShowScanMessage(const QString &text)
{
    lblScanMessage->setText(text);
    if (lblScanMessageHandHeld != nullptr) {
        lblScanMessageHandHeld->setText(text);
    }
}

TfrmUitgangscontrole::~TfrmUitgangscontrole() = default;

void TfrmUitgangscontrole::FormShow()
{
    // Thrown before anything is loaded, so the order list stays as it was when the tables fail to
    // open.
    if (!m_check->OpenTables()) {
        throw std::runtime_error("PlonixKweker tabellen konden niet geopend worden.");
    }
    if (pnlHandHeld != nullptr) {
        if (const QScreen *screen = this->screen()) {
            setGeometry(screen->availableGeometry());
            pnlHandHeld->resize(size());
        }
        edtBarcodeHandHeld->setFocus();
    } else {
        edtBarcode->setFocus();
    }
    LoadOrders();
}

void TfrmUitgangscontrole::LoadOrders()
{
    m_rows = m_check->LoadOrders();
    FillGrid();
    // FillGrid tries to keep the old row, but a freshly loaded list starts at the top. An empty
    // list has no row to select.
    if (!cdsUitgContr->IsEmpty()) {
        cdsUitgContr->SetCurrentRow(0);
    }
}

// Must be called after each change to m_rows, because the grid reads a copy and not m_rows itself.
void TfrmUitgangscontrole::FillGrid()
{
    // The fetcher keeps its own copy, so a later change to m_rows cannot alter what the dataset
    // reads halfway.
    const std::vector<TExitCheckRow> rows = m_rows;
    const int current = cdsUitgContr->CurrentRow();
    cdsUitgContr->SetFetcher([rows] {
        std::vector<QVariantList> values;
        for (const TExitCheckRow &row : rows) {
            // Numbers become integers for the grid; text that is not a number, blank included,
            // gives 0. Lookups therefore use the text in m_rows and not the grid value.
            values.push_back({ row.orderNumber.trimmed().toLongLong(), row.buyer.trimmed().toLongLong(),
                               row.buyerName, qlonglong(row.cartsToScan), qlonglong(row.totalCarts) });
        }
        return values;
    });
    cdsUitgContr->Refresh();
    // The selection is restored by index, not by order number. With row 4 current and three rows
    // left, the index is out of range and the dataset keeps the row it chose itself.
    if (current >= 0 && current < cdsUitgContr->rowCount()) {
        cdsUitgContr->SetCurrentRow(current);
    }
}

// Returns an empty string when no row is current or the index lies outside m_rows;
// aAfdrukkenExecute then queues nothing.
QString TfrmUitgangscontrole::CurrentOrderNumber() const
{
    const int row = cdsUitgContr->CurrentRow();
    if (row < 0 || row >= int(m_rows.size())) {
        return QString();
    }
    return m_rows[std::size_t(row)].orderNumber;
}

// Handed to TExitCheck::Scan as a callback. Numbers are compared without surrounding spaces, and
// when the order is not listed the selection stays put and false is returned.
bool TfrmUitgangscontrole::MoveToOrder(const QString &orderNumber)
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].orderNumber.trimmed() == orderNumber.trimmed()) {
            cdsUitgContr->SetCurrentRow(int(i));
            return true;
        }
    }
    return false;
}

// Acts only when the order is still the current row, which MoveToOrder arranges during the scan;
// otherwise the list is left as it is.
void TfrmUitgangscontrole::RefreshOrderRow(const QString &orderNumber)
{
    const int row = cdsUitgContr->CurrentRow();
    if (row < 0 || row >= int(m_rows.size()) || m_rows[std::size_t(row)].orderNumber.trimmed() != orderNumber.trimmed()) {
        return;
    }
    // The element of m_rows itself is passed, so FillGrid must follow to bring a changed count
    // into the grid.
    if (m_check->RefreshOrderRow(m_rows[std::size_t(row)])) {
        FillGrid();
    }
}

void TfrmUitgangscontrole::edtBarcodeEnter()
{
    // The scanner types into the field of the layout shown.
    const QString barcode = pnlHandHeld != nullptr ? edtBarcodeHandHeld->text() : edtBarcode->text();
    const TExitCheck::TScanOutcome outcome
        = m_check->Scan(barcode, [this](const QString &orderNumber) { return MoveToOrder(orderNumber); });
    edtBarcode->clear();
    if (edtBarcodeHandHeld != nullptr) {
        edtBarcodeHandHeld->clear();
    }
    ShowScanMessage(outcome.message);
    // The list holds orders of the current company, so a cart counted for another company has no
    // row to refresh. Its message is still shown.
    if (outcome.counted && outcome.company.trimmed() == CurrentCompanyNumber.trimmed()) {
        RefreshOrderRow(outcome.orderNumber);
    }
}

void TfrmUitgangscontrole::aScannenAanExecute()
{
    m_scanning = true;
    if (pnlHandHeld == nullptr) {
        pnlScan->show();
    }
    ShowScanMessage(QString());
    aAfdrukken->setEnabled(false);
    btnClose->hide();
    edtBarcode->setFocus();
}

void TfrmUitgangscontrole::aScannenUitExecute()
{
    m_scanning = false;
    pnlScan->hide();
    aAfdrukken->setEnabled(true);
    if (pnlHandHeld == nullptr) {
        btnClose->show();
    }
    if (pnlHandHeld == nullptr && grdMainView != nullptr) {
        grdMainView->setFocus();
    }
}

void TfrmUitgangscontrole::aAfdrukkenExecute()
{
    const QString orderNumber = CurrentOrderNumber();
    if (orderNumber.isEmpty()) {
        return;
    }
    // Only queues the carts; the printing happens in PrintServerTimerTimer while the print server
    // is on.
    m_check->QueueScannedCarts(orderNumber);
}

void TfrmUitgangscontrole::aPrintserverExecute()
{
    // The action toggles its own check; the timer follows it.
    const bool on = aPrintserver->isChecked();
    if (on) {
        PrintServerTimer->start();
    } else {
        PrintServerTimer->stop();
    }
    SetPanelText(7, on ? u"Printserver is actief"_s : u"Printserver staat uit"_s);
}

void TfrmUitgangscontrole::PrintServerTimerTimer()
{
    // The timer is stopped during a run, so a run longer than the one-second interval cannot be
    // entered again if printing processes events.
    PrintServerTimer->stop();
    try {
        bool sendNext = aEABVerzendenNaScannen->isChecked();
        m_check->RunPrintServer(sendNext, PrintCart);
        // The check box takes over the value sendNext has after the run.
        aEABVerzendenNaScannen->setChecked(sendNext);
    } catch (...) {
        if (aPrintserver->isChecked()) {
            // Restarted before the exception travels on, so one failed run does not silently end a
            // print server that is still checked.
            PrintServerTimer->start();
        }
        throw;
    }
    // The check is read again because the print server may have been switched off during the run;
    // starting without asking would undo that.
    if (aPrintserver->isChecked()) {
        PrintServerTimer->start();
    }
}
