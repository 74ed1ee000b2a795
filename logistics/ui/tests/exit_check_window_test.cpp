// The exit-check window offscreen: the order list, a scan typed into the
// barcode field with its message and the row's new count, F3/F4, and the
// print server that empties the queue and unticks "EAB verzenden na
// scannen (F6)" after the first letter; the hand-held layout with its own
// grid and barcode field.

#include "logistics/ui/exit_check_window.h"

#include "core/globals_qzt.h"
#include "dataforms/grid_dataset.h"
#include "dataforms/ui/grid_view.h"
#include "dataforms/ui/speed_buttons.h"
#include "orders/tests/order_test_support.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

class ExitCheckWindowTest : public OrdersTest {
protected:
    // Builds one order, 123, for buyer 100 with a single line of product 101. The records are
    // stored before the window is created and shown, because the tests read its order list
    // straight away.
    void SetUp() override
    {
        OrdersTest::SetUp();
        Add(u"PROD"_s, { { 1, u"    101"_s }, { 3, u"Rozen"_s } });
        Add(u"RELATIE"_s, { { 1, u"   100"_s }, { 3, u"Bloemenhandel Jansen"_s } });
        AddOrder(123, { { 4, u"   100"_s }, { 14, u"KLK"_s }, { 83, u"001"_s } });
        AddLine(123, 1, { { 6, u"    101"_s }, { 26, u"P"_s } });
        for (int cart = 1; cart <= 2; ++cart) {
            Add(u"KARBEL"_s,
                { { 1, OrderKey(u"001"_s, u"123"_s) }, { 2, N(123, 6) }, { 3, N(1, 3) }, { 4, N(cart, 3) },
                  { 5, N(cart, 6) }, { 11, u"001"_s } });
        }
        m_window = std::make_unique<TfrmUitgangscontrole>();
        m_window->FormShow();
    }
    void TearDown() override
    {
        GetGlobalsQZT().HandHeldMode = false;
        // The window goes while the base fixture's environment still stands; as a member it would
        // otherwise live until the fixture is destroyed, after the base TearDown.
        m_window.reset();
        OrdersTest::TearDown();
    }
    std::unique_ptr<TfrmUitgangscontrole> m_window;
};

TEST_F(ExitCheckWindowTest, ScanUpdatesTheRowAndThePrintServerEmptiesTheQueue)
{
    // A reference to the window's own data set, so the later reads see the count change in place;
    // it is valid only as long as this window lives.
    TGridDataSet &rows = *m_window->cdsUitgContr;
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.Value(0, TfrmUitgangscontrole::kOrderField).toLongLong(), 123);
    EXPECT_EQ(rows.Value(0, TfrmUitgangscontrole::kBuyerNameField).toString(), u"Bloemenhandel Jansen"_s);
    EXPECT_EQ(rows.Value(0, TfrmUitgangscontrole::kToScanField).toLongLong(), 2);
    EXPECT_EQ(rows.Value(0, TfrmUitgangscontrole::kTotalField).toLongLong(), 2);

    // Printing is disabled while scanning is on, and comes back once aScannenUit has been
    // triggered.
    m_window->aScannenAan->trigger();
    EXPECT_FALSE(m_window->aAfdrukken->isEnabled());
    // The twelve digits split as 001, 000123 and 002: the code the order was stored with, order
    // 123 and cart 2. The first scan lowers the row from 2 to 1 still to scan.
    m_window->edtBarcode->setText(u"001000123002"_s);
    // setText does not raise returnPressed, so the signal that Enter would give is emitted by
    // hand.
    emit m_window->edtBarcode->returnPressed();
    EXPECT_EQ(m_window->lblScanMessage->text(), u"Kar: 2 - Rozen"_s);
    EXPECT_TRUE(m_window->edtBarcode->text().isEmpty());
    EXPECT_EQ(rows.Value(0, TfrmUitgangscontrole::kToScanField).toLongLong(), 1);
    // The same cart again is answered with a message of its own instead of being taken as a new
    // scan.
    m_window->edtBarcode->setText(u"001000123002"_s);
    emit m_window->edtBarcode->returnPressed();
    EXPECT_EQ(m_window->lblScanMessage->text(), u"Kar 2 was eerder al gescand"_s);
    m_window->aScannenUit->trigger();
    EXPECT_TRUE(m_window->aAfdrukken->isEnabled());

    QStringList printed;
    // Stands in for the real printing and notes each request as the cart number followed by answer
    // 60. Only cart 2 was scanned, so the list must end as the single entry "2J"; cart 1 must not
    // appear.
    m_window->PrintCart = [&](const TExitCheckPrintRequest &request) {
        printed << request.cartNumber.trimmed() + request.answers.Get(60);
        return true;
    };
    m_window->aEABVerzendenNaScannen->setChecked(true);
    m_window->aPrintserver->trigger();
    EXPECT_TRUE(m_window->PrintServerTimer->isActive());
    EXPECT_EQ(m_window->PanelText(7), u"Printserver is actief"_s);
    // Runs the timer's handler directly, so the test need not wait for the interval. The timer
    // itself must still be active afterwards, since emptying the queue does not stop the print
    // server.
    m_window->PrintServerTimerTimer();
    EXPECT_EQ(printed, QStringList({ u"2J"_s }));
    EXPECT_FALSE(m_window->aEABVerzendenNaScannen->isChecked());
    EXPECT_TRUE(m_window->PrintServerTimer->isActive());
    // The same action that started the print server stops it.
    m_window->aPrintserver->trigger();
    EXPECT_FALSE(m_window->PrintServerTimer->isActive());
    EXPECT_EQ(m_window->PanelText(7), u"Printserver staat uit"_s);
}

// Every button the window shows is wide enough for its caption, the grid
// form's action buttons among them.
TEST_F(ExitCheckWindowTest, NoButtonCutsItsCaption)
{
    // Visibility and the widths given by the layout only mean something once the window has been
    // shown and its events handled.
    m_window->show();
    QApplication::processEvents();
    int buttons = 0;
    for (QAbstractButton *button : m_window->findChildren<QAbstractButton *>()) {
        // Hidden buttons may not have been laid out yet, and a button without text has no caption
        // to cut.
        if (!button->isVisible() || button->text().isEmpty()) {
            continue;
        }
        ++buttons;
        // A single & marks the shortcut letter and is not drawn, so it is left out of the measured
        // width. text() returns a copy, so the button keeps its caption.
        const int needed = button->fontMetrics().horizontalAdvance(button->text().remove(QLatin1Char('&')));
        EXPECT_GE(button->width(), needed) << "\"" << button->text().toStdString() << "\" is cut";
    }
    // Keeps the test from passing because the loop found hardly any buttons to measure.
    EXPECT_GE(buttons, 5);
    const QHeaderView *header = m_window->grdMainView->horizontalHeader();
    EXPECT_EQ(m_window->cdsUitgContr->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), u"Ordernummer"_s);
    EXPECT_GT(header->count(), 0);
}

// On a hand-held only the hand-held panel shows: its grid holds the same
// order list, its barcode field scans like the desktop's, the message shows
// in both scan labels, and F7 is offered there only.
TEST_F(ExitCheckWindowTest, HandHeldLayoutScansThroughItsOwnPanel)
{
    EXPECT_EQ(m_window->pnlHandHeld, nullptr);
    EXPECT_FALSE(m_window->aUitgesteldAfdrukkenAvbrf->isVisible());
    // The window from SetUp was built in desktop mode and has no hand-held panel, so it is
    // replaced by one created after the mode is switched on. The explicit reset destroys the old
    // window first; assignment alone would construct the new one while the old still existed.
    m_window.reset();
    GetGlobalsQZT().HandHeldMode = true;
    m_window = std::make_unique<TfrmUitgangscontrole>();
    m_window->FormShow();
    m_window->show();
    QApplication::processEvents();

    ASSERT_NE(m_window->pnlHandHeld, nullptr);
    EXPECT_TRUE(m_window->pnlHandHeld->isVisible());
    EXPECT_FALSE(m_window->grdMainView->isVisible());
    EXPECT_FALSE(m_window->pnlBottom->isVisible());
    EXPECT_TRUE(m_window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(m_window->isMaximized());
    EXPECT_EQ(m_window->pos(), QPoint(0, 0));
    EXPECT_TRUE(m_window->aUitgesteldAfdrukkenAvbrf->isVisible());
    EXPECT_TRUE(m_window->aUitgesteldAfdrukkenAvbrf->isChecked());
    ASSERT_EQ(m_window->grdHandHeld->RowCount(), 1);
    // Collects the visible captions while checking their widths, so that a missing F7 button is
    // reported together with the captions that were found.
    QStringList captions;
    for (QAbstractButton *button : m_window->pnlHandHeld->findChildren<QAbstractButton *>()) {
        if (button->isVisible()) {
            captions << button->text();
            const int needed = button->fontMetrics().horizontalAdvance(button->text());
            EXPECT_GE(button->width(), needed) << "\"" << button->text().toStdString() << "\" is cut";
        }
    }
    EXPECT_TRUE(captions.contains(u"Uitgesteld afdrukken aanvoerbrieven (F7)"_s)) << captions.join(u"|"_s).toStdString();

    EXPECT_FALSE(m_window->pnlScanHandHeld->isVisible());
    m_window->aScannenAan->trigger();
    EXPECT_TRUE(m_window->pnlScanHandHeld->isVisible());
    EXPECT_FALSE(m_window->pnlScan->isVisible());
    // The order of the scans matters, as each builds on the one before. The row starts at 2: cart
    // 1 brings it to 1, the eight-digit code is refused and cart 1 again changes nothing, so it
    // stays at 1, and cart 2 brings it to 0.
    const struct {
        const char *barcode;
        const char *message;
        qlonglong toScan;
    } scans[] = { { "001000123001", "Kar: 1 - Rozen", 1 },
                  { "00100012", "Ongeldige barcode", 1 },
                  { "001000123001", "Kar 1 was eerder al gescand", 1 },
                  { "001000123002", "Kar: 2 - Rozen", 0 } };
    for (const auto &scan : scans) {
        // Adds the barcode to a failure message, as all four scans share the same checks.
        SCOPED_TRACE(scan.barcode);
        m_window->edtBarcodeHandHeld->setText(QString::fromUtf8(scan.barcode));
        emit m_window->edtBarcodeHandHeld->returnPressed();
        EXPECT_EQ(m_window->lblScanMessageHandHeld->text(), QString::fromUtf8(scan.message));
        EXPECT_EQ(m_window->lblScanMessage->text(), QString::fromUtf8(scan.message));
        // The field is emptied after a refused code too, ready for the next scan.
        EXPECT_TRUE(m_window->edtBarcodeHandHeld->text().isEmpty());
        EXPECT_EQ(m_window->cdsUitgContr->Value(0, TfrmUitgangscontrole::kToScanField).toLongLong(), scan.toScan);
    }
    m_window->aScannenUit->trigger();
    EXPECT_FALSE(m_window->pnlScanHandHeld->isVisible());
    EXPECT_FALSE(m_window->btnClose->isVisible());
}

} // namespace
