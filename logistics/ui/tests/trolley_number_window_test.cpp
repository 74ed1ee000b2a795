// The trolley-number window: its rows and captions, saving a changed number
// into every record of the cart, a number that does not fit, cancelling.

#include "dataforms/grid_dataset.h"
#include "logistics/ui/trip_window_classes.h"
#include "logistics/ui/trolley_number_window.h"
#include "orders/order_neighbours.h"
#include "orders/cart_loading.h"
#include "orders/tests/order_test_support.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

const QString kOrder7 = QStringLiteral("001     7");

class TrolleyNumberWindowTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        TPlonixForm::SetErrorReporter([](const QString &) {});
        AddCart(1, 1, 1, u"    11"_s);
        AddCart(2, 1, 2, u"   300"_s);
        AddCart(3, 2, 2, u"   300"_s);
    }
    void TearDown() override
    {
        TPlonixForm::SetErrorReporter(nullptr);
        OrdersTest::TearDown();
    }
    void AddCart(int sequence, int line, int cart, const QString &trolley)
    {
        Add(u"KARBEL"_s,
            { { cart_fields::kOrderKey, kOrder7 }, { cart_fields::kOrderNumber, N(7, 6) },
                { cart_fields::kLineNumber, N(line, 3) },
                { cart_fields::kSequence, N(sequence, 3) },
                { cart_fields::kCartNumber, N(cart, 6) }, { cart_fields::kTrolley, trolley } });
    }
    QStringList Trolleys()
    {
        auto t = Open(u"KARBEL"_s);
        t->SetIndexNr(3);
        QStringList ids;
        for (t->First(); !t->Eof(); t->Next()) {
            ids << t->GetFieldPadded(cart_fields::kTrolley);
        }
        return ids;
    }
};

TEST_F(TrolleyNumberWindowTest, ShowsEachCartOnceAndSavesTheChangedNumber)
{
    TfrmStapelwagenNrInvoer window;
    window.LoadCarts(u"001"_s, u"7"_s);
    EXPECT_EQ(window.windowTitle(), u"Invoer stapelwagennummers"_s);
    TGridDataSet &rows = *window.cdsSTWNrs;
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.headerData(0, Qt::Horizontal).toString(), u"Volgnummer"_s);
    EXPECT_EQ(rows.headerData(1, Qt::Horizontal).toString(), u"Stapelwagennummer"_s);
    EXPECT_EQ(rows.Value(1, 0).toInt(), 2);
    EXPECT_EQ(rows.Value(1, 1).toLongLong(), 300);
    EXPECT_EQ(rows.CurrentRow(), 0);
    EXPECT_THROW(rows.SetFieldValue(0, 5), std::runtime_error); // the cart number stays

    rows.SetCurrentRow(1);
    rows.SetFieldValue(1, 512);
    EXPECT_TRUE(window.btnCloseClick());
    EXPECT_EQ(window.result(), TPlonixForm::mrOk);
    EXPECT_EQ(Trolleys(), QStringList({ u"    11"_s, u"   512"_s, u"   512"_s }));
}

TEST_F(TrolleyNumberWindowTest, ANumberOfSevenDigitsIsRefusedAndNothingWritten)
{
    TfrmStapelwagenNrInvoer window;
    window.LoadCarts(u"001"_s, u"7"_s);
    window.cdsSTWNrs->SetCurrentRow(0);
    window.cdsSTWNrs->SetFieldValue(1, 42);
    window.cdsSTWNrs->SetCurrentRow(1);
    window.cdsSTWNrs->SetFieldValue(1, 1234567);
    EXPECT_FALSE(window.btnCloseClick());
    EXPECT_EQ(window.cdsSTWNrs->CurrentRow(), 1);
    EXPECT_EQ(m_interaction->Get().MessageTexts(),
        QStringList({ u"Een stapelwagennummer heeft ten hoogste 6 cijfers."_s }));
    EXPECT_EQ(Trolleys(), QStringList({ u"    11"_s, u"   300"_s, u"   300"_s }));
}

TEST_F(TrolleyNumberWindowTest, AnnulerenWritesNothing)
{
    TfrmStapelwagenNrInvoer window;
    window.LoadCarts(u"001"_s, u"7"_s);
    window.cdsSTWNrs->SetCurrentRow(0);
    window.cdsSTWNrs->SetFieldValue(1, 77);
    window.btnAnnuleren->click();
    EXPECT_EQ(window.result(), TPlonixForm::mrCancel);
    EXPECT_EQ(Trolleys(), QStringList({ u"    11"_s, u"   300"_s, u"   300"_s }));
}

TEST_F(TrolleyNumberWindowTest, AnOrderWithoutCartsShowsNoRows)
{
    TfrmStapelwagenNrInvoer window;
    window.LoadCarts(u"001"_s, u"8"_s);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.cdsSTWNrs->rowCount(), 0);
    EXPECT_TRUE(window.btnCloseClick());
    EXPECT_EQ(Trolleys(), QStringList({ u"    11"_s, u"   300"_s, u"   300"_s }));
}

} // namespace

// Bound at start-up, the order-lines window's entry shows the order's carts
// modally and returns when the window is closed; cancelling writes nothing.
TEST_F(TrolleyNumberWindowTest, TheInstalledEntryShowsTheOrdersCartsModally)
{
    OrderNeighbourServices().openTrolleyNumbers = {};
    BindTripAndMasterWindowClasses();
    const auto open = OrderNeighbourServices().openTrolleyNumbers;
    OrderNeighbourServices().openTrolleyNumbers = {};
    ASSERT_TRUE(bool(open));
    int rows = -1;
    bool modal = false;
    QTimer::singleShot(0, [&] {
        QPointer<TfrmStapelwagenNrInvoer> shown
            = qobject_cast<TfrmStapelwagenNrInvoer *>(QApplication::activeModalWidget());
        if (shown) {
            modal = shown->isModal();
            rows = shown->cdsSTWNrs->rowCount();
            shown->cdsSTWNrs->SetFieldValue(1, 99);
            shown->btnAnnuleren->click();
        }
    });
    open(nullptr, u"001"_s, u"     7"_s);
    EXPECT_TRUE(modal);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(Trolleys(), QStringList({ u"    11"_s, u"   300"_s, u"   300"_s }));
}
