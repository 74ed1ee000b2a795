// The payment check window offscreen over real tables: the period question,
// that looking writes nothing, "Betalen (F4)" on an open and on a paid line,
// and the order window's key and failure message of the double-click; where
// the window and the re-check's job window stand, and the refresh when the
// day-statement window it opened closes.

#include "dataforms/form_saver.h"
#include "dataforms/framework_globals.h"
#include "dataforms/tests/support/firebird_fixture.h"
#include "dataforms/ui/grid_view.h"
#include "edi/cycle/tests/cycle_test_support.h"
#include "reports/analysis/ui/payment_check_window.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/worker.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

using namespace Qt::StringLiterals;
namespace oc = payment_order_columns;
namespace lf = payment_lot_fields;

namespace {

class PaymentCheckWindowTest : public edi_cycle_test::CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_db.Ok());
        m_setter.SetSystemDatabase(&m_db.Database(), &m_db.Transaction());
        Globals().UserName = u"JANSEN"_s;
        // One order of 5 March 2026 with an open line on delivery note
        // 123456, its cart, and a consignment of that note whose product
        // differs (so the check rejects it), one of another sequence.
        Add(u"ORDER"_s,
            { { 1, u"001"_s }, { 2, u"000001"_s }, { 4, u"   101"_s }, { 14, u"KLK"_s }, { 19, u"05-03-26"_s },
                { 22, u"20260305"_s } });
        Add(u"ORDREG"_s,
            { { 1, u"001000001"_s }, { 2, u"000001"_s }, { 3, u"  1"_s }, { 10, u"  DC"_s }, { 11, u"  25"_s },
                { 12, u"     10"_s }, { 13, u"     250"_s }, { 15, u"   0.125"_s }, { 16, u"     31.25"_s },
                { 26, u"P"_s }, { 29, u"123456"_s }, { 56, u" 1"_s } });
        Add(u"KARBEL"_s,
            { { 1, u"001000001"_s }, { 2, u"000001"_s }, { 3, u"  1"_s }, { 4, u"  1"_s }, { 7, u"     10"_s },
                { 9, u"123456"_s }, { 10, u" 1"_s } });
        AddLot(u"A1"_s, u" 1"_s);
        AddLot(u"A2"_s, u" 2"_s);
    }
    void TearDown() override
    {
        m_window.reset();
        Globals().UserName.clear();
        m_setter.SetSystemDatabase(nullptr, nullptr);
        CycleTest::TearDown();
    }
    void AddLot(const QString &number, const QString &version)
    {
        Add(u"DAGPTY"_s,
            { { lf::kNumber, number }, { lf::kLetter, u"123456"_s }, { lf::kLetterVersion, version },
                { 4, u"06-03-26"_s }, { 6, u"FH    "_s }, { lf::kVbnProduct, u"    9999"_s },
                { lf::kPieces, u"       250"_s }, { lf::kSaleYmd, u"20260306"_s }, { lf::kPackages, u"      10"_s },
                { lf::kTurnover, u"       31.25"_s }, { lf::kAccepted, u"N"_s }, { lf::kCompany, u"001"_s } });
    }
    void OpenWindow()
    {
        m_window = std::make_unique<TfrmBetalingscontrole>();
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        m_window->show();
        QApplication::processEvents();
        m_window->edtDatumTM->setDate(QDate(2026, 3, 8));
        m_window->edtDatumVA->setDate(QDate(2026, 3, 2));
        QApplication::processEvents();
    }
    QByteArray Digest(const QString &table)
    {
        QFile file(DataDirectory + u"/"_s + table + u".DBF"_s);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << table.toStdString();
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
    }
    QString Stored(const QString &name, int keyField, const QString &key, int field)
    {
        auto table = Open(name);
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next())
            if (table->GetFieldText(keyField).trimmed() == key)
                return table->GetFieldText(field).trimmed();
        return u"<geen>"_s;
    }
    QStringList Shown() { return m_interaction->Get().MessageTexts(); }

    TestSettingsDatabase m_db;
    TWqkSystemDBSetter m_setter;
    std::unique_ptr<TfrmBetalingscontrole> m_window;
};

TEST_F(PaymentCheckWindowTest, LongPeriodsAskAndLookingWritesNothing)
{
    const QByteArray lines = Digest(u"ORDREG"_s);
    const QByteArray lots = Digest(u"DAGPTY"_s);
    const QByteArray carts = Digest(u"KARBEL"_s);
    OpenWindow();
    ASSERT_EQ(m_window->cdsOrdReg->rowCount(), 1);
    // The line's consignments of its own note and sequence, and its cart.
    EXPECT_EQ(m_window->cdsDagPty->rowCount(), 1);
    EXPECT_EQ(m_window->cdsKarBel->rowCount(), 1);
    EXPECT_EQ(m_window->cdsOrdReg->Value(0, oc::kPieces).toInt(), 250);

    // 100 days: no question; 101 days and "Nee": the list stays.
    m_interaction->Get().Clear();
    m_window->edtDatumVA->setDate(QDate(2026, 3, 8).addDays(-100));
    EXPECT_TRUE(m_interaction->Get().ShownOf(TShownItem::What::Question).empty());
    m_interaction->Get().AddAnswers({ 2 });
    m_window->edtDatumVA->setDate(QDate(2026, 3, 8).addDays(-101));
    ASSERT_EQ(m_interaction->Get().ShownOf(TShownItem::What::Question).size(), 1u);
    EXPECT_EQ(m_interaction->Get().ShownOf(TShownItem::What::Question)[0].question.question,
        QString::fromUtf8(kLongPeriodQuestion));
    EXPECT_EQ(m_window->cdsOrdReg->rowCount(), 1);

    // Moving through the rows and changing the layout writes nothing.
    m_window->grdDagPty->SetFocusedRowIndex(0);
    m_window->grdMainView->SetFocusedRowIndex(0);
    m_window->cbxSchermIndeling->setCurrentIndex(1);
    m_window->cbxSchermIndeling->setCurrentIndex(0);
    QApplication::processEvents();
    m_window.reset();
    EXPECT_EQ(Digest(u"ORDREG"_s), lines);
    EXPECT_EQ(Digest(u"DAGPTY"_s), lots);
    EXPECT_EQ(Digest(u"KARBEL"_s), carts);
}

TEST_F(PaymentCheckWindowTest, BetalenMarksAnOpenLineAndClearsAPaidOne)
{
    OpenWindow();
    ASSERT_EQ(m_window->cdsOrdReg->rowCount(), 1);
    m_interaction->Get().Clear();
    m_window->aBetalen->trigger();
    QApplication::processEvents();
    // The check ran first: the consignment carries its control code.
    EXPECT_FALSE(Stored(u"DAGPTY"_s, lf::kNumber, u"A1"_s, lf::kControlCode).isEmpty())
        << Shown().join(u'\n').toStdString();
    EXPECT_EQ(Stored(u"ORDREG"_s, 1, u"001000001"_s, 55), u"B"_s);
    // Its own consignment is marked, the one of the other sequence is not.
    EXPECT_EQ(Stored(u"DAGPTY"_s, lf::kNumber, u"A1"_s, lf::kAccepted), u"J"_s);
    EXPECT_EQ(Stored(u"DAGPTY"_s, lf::kNumber, u"A2"_s, lf::kAccepted), u"N"_s);
    // The mark wrote the status alone: the figures stay as stored.
    EXPECT_EQ(Stored(u"ORDREG"_s, 1, u"001000001"_s, 13), u"250"_s);
    EXPECT_EQ(Stored(u"ORDREG"_s, 1, u"001000001"_s, 15), u"0.125"_s);

    // The paid line is not listed any more in layout 0; in layout 1 every
    // line of the consignment's note shows whatever its status.
    EXPECT_EQ(m_window->cdsOrdReg->Value(0, oc::kPayment).toString().trimmed(), u"B"_s);
    const QString before = Stored(u"DAGPTY"_s, lf::kNumber, u"A1"_s, lf::kAccepted);
    m_window->aBetalen->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Stored(u"ORDREG"_s, 1, u"001000001"_s, 55), QString());
    // Setting a line back to open marks no consignment "J"; the check that
    // ran first rejects the differing product again.
    EXPECT_NE(Stored(u"DAGPTY"_s, lf::kNumber, u"A1"_s, lf::kAccepted), u"J"_s) << before.toStdString();
}

TEST_F(PaymentCheckWindowTest, DoubleClickOpensTheOrderOrReportsAnError)
{
    OpenWindow();
    QString className;
    QStringList key;
    quint16 kind = 0;
    m_window->OpenWindow = [&](const QString &name, int, const QStringList &k, quint16 wk, std::function<void()>) {
        className = name;
        key = k;
        kind = wk;
    };
    m_window->OpenOrderWindow(m_window->cdsOrdReg);
    EXPECT_EQ(className, u"TOrdkMut"_s);
    EXPECT_EQ(key, (QStringList { u"001"_s, u"000001"_s }));
    EXPECT_EQ(kind, 3);
    m_window->OpenDayStatementWindow();
    EXPECT_EQ(className, u"TDgAfsMut"_s);
    EXPECT_EQ(key, (QStringList { u"001"_s, u"A1"_s }));

    // Without the order window bound the failure is an error window.
    OpenWindow();
    m_interaction->Get().Clear();
    m_window->OpenOrderWindow(m_window->cdsOrdReg);
    const auto glyphs = m_interaction->Get().ShownOf(TShownItem::What::GlyphWindow);
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0].kind, 3);
    EXPECT_TRUE(glyphs[0].text.endsWith(u"Nieuw Venster kon Niet gemaakt worden"_s));
}

TEST_F(PaymentCheckWindowTest, RecheckWithoutDayStatementsOnlyLogs)
{
    OpenWindow();
    m_window->cbxSchermIndeling->setCurrentIndex(1);
    m_window->edtDatumVA->setDate(QDate(2025, 3, 2));
    m_window->edtDatumTM->setDate(QDate(2025, 3, 8));
    QApplication::processEvents();
    EXPECT_TRUE(m_window->cdsDagPty->IsEmpty());
    EXPECT_FALSE(m_window->aHercontrole->isEnabled());
    EXPECT_FALSE(m_window->aBetalen->isEnabled());
    m_window->aHercontroleExecute();
    bool logged = false;
    for (int i = 0; i < TheMessageLogger->Lines().Count(); ++i)
        logged |= TheMessageLogger->Lines().Get(i).contains(
            u"Er zijn geen dagafschriften aangetroffen om te controleren"_s);
    EXPECT_TRUE(logged);
}

} // namespace

namespace {

TEST_F(PaymentCheckWindowTest, ALineHeldElsewhereKeepsWhatWasTyped)
{
    OpenWindow();
    ASSERT_EQ(m_window->cdsOrdReg->rowCount(), 1);
    // Another workstation edits the line.
    auto other = Open(u"ORDREG"_s);
    other->SetIndexNr(0);
    other->First();
    other->Edit();
    m_interaction->Get().Clear();
    m_window->cdsOrdReg->Edit();
    m_window->cdsOrdReg->SetFieldValue(oc::kPackages, 12);
    EXPECT_ANY_THROW(m_window->cdsOrdReg->Post());
    EXPECT_TRUE(m_window->cdsOrdReg->Editing());
    EXPECT_EQ(m_window->cdsOrdReg->FieldValue(oc::kPackages).toInt(), 12);
    EXPECT_EQ(m_interaction->Get().ShownOf(TShownItem::What::GlyphWindow).size(), 1u);
    other->Cancel();
    EXPECT_EQ(Stored(u"ORDREG"_s, 1, u"001000001"_s, 12), u"10"_s);
    // Once it is free the same row goes in.
    m_window->cdsOrdReg->Post();
    EXPECT_EQ(Stored(u"ORDREG"_s, 1, u"001000001"_s, 12), u"12"_s);
    EXPECT_EQ(Stored(u"ORDREG"_s, 1, u"001000001"_s, 13), u"300"_s);
}

} // namespace

namespace {

TEST_F(PaymentCheckWindowTest, TheFourGridLayoutsAreKeptPerUser)
{
    OpenWindow();
    m_window->grdDagPty->horizontalHeader()->resizeSection(lf::kControlCode - 1, 177);
    m_window->close();
    m_window.reset();
    for (const QString &grid : { u"grdMainView"_s, u"grdDagPtyView"_s, u"grdKarBelView"_s, u"grdDagBuyView"_s })
        EXPECT_FALSE(m_db.Rows().filter(u"JANSEN|TfrmBetalingscontrole|"_s + grid).isEmpty())
            << grid.toStdString() << "\n"
            << m_db.Rows().join(u"\n"_s).toStdString();
    OpenWindow();
    EXPECT_EQ(m_window->grdDagPty->horizontalHeader()->sectionSize(lf::kControlCode - 1), 177);
}

} // namespace

namespace {

TEST_F(PaymentCheckWindowTest, ApprovingAStatementPaysOnlyTheCompanysLinesNearTheSale)
{
    // The same note number on another company's order and on an order of
    // the year before.
    Add(u"ORDER"_s, { { 1, u"002"_s }, { 2, u"000003"_s }, { 14, u"KLK"_s }, { 22, u"20260305"_s } });
    Add(u"ORDREG"_s,
        { { 1, u"002000003"_s }, { 2, u"000003"_s }, { 3, u"  1"_s }, { 26, u"P"_s }, { 29, u"123456"_s },
            { 56, u" 1"_s } });
    Add(u"ORDER"_s, { { 1, u"001"_s }, { 2, u"000002"_s }, { 14, u"KLK"_s }, { 22, u"20250305"_s } });
    Add(u"ORDREG"_s,
        { { 1, u"001000002"_s }, { 2, u"000002"_s }, { 3, u"  1"_s }, { 26, u"P"_s }, { 29, u"123456"_s },
            { 56, u" 1"_s } });
    OpenWindow();
    m_window->cbxSchermIndeling->setCurrentIndex(1);
    QApplication::processEvents();
    ASSERT_TRUE(m_window->RejectedLayout());
    ASSERT_EQ(m_window->cdsDagPty->rowCount(), 2);
    int a1 = -1;
    for (int row = 0; row < m_window->cdsDagPty->rowCount(); ++row)
        if (m_window->cdsDagPty->Value(row, lf::kNumber - 1).toString().trimmed() == u"A1")
            a1 = row;
    ASSERT_GE(a1, 0);
    m_window->cdsDagPty->SetCurrentRow(a1);
    m_window->LoadRejectedDetails();
    ASSERT_EQ(m_window->cdsOrdReg->rowCount(), 1);
    EXPECT_EQ(m_window->cdsOrdReg->Value(0, oc::kOrderKey).toString(), u"001000001"_s);

    m_window->aGoedkeuren->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Stored(u"DAGPTY"_s, lf::kNumber, u"A1"_s, lf::kAccepted), u"J"_s);
    EXPECT_EQ(Stored(u"ORDREG"_s, 1, u"001000001"_s, 55), u"B"_s);
    EXPECT_EQ(Stored(u"ORDREG"_s, 1, u"002000003"_s, 55), QString());
    EXPECT_EQ(Stored(u"ORDREG"_s, 1, u"001000002"_s, 55), QString());
    EXPECT_EQ(Stored(u"DAGPTY"_s, lf::kNumber, u"A2"_s, lf::kAccepted), u"N"_s);
}

} // namespace

namespace {

// A main window as the program has it: menu bar, speed bar, status bar and
// the MDI area as its client area.
struct TMainWindowFixture {
    TMainWindowFixture()
    {
        main.menuBar()->addMenu(u"&Bestand"_s);
        main.addToolBar(u"Snelbalk"_s)->addAction(u"Orders"_s);
        main.statusBar()->showMessage(u"Gereed"_s);
        area = new QMdiArea(&main);
        main.setCentralWidget(area);
        // Inside the screen (800 pixels wide offscreen), narrower than the
        // window's row of controls.
        main.setGeometry(40, 30, 700, 640);
        main.show();
        QApplication::processEvents();
    }
    QMainWindow main;
    QMdiArea *area = nullptr;
};

TEST_F(PaymentCheckWindowTest, TheWindowFillsTheMainWindowsClientArea)
{
    TMainWindowFixture fixture;
    const QRect client = fixture.area->viewport()->rect();
    ASSERT_LT(client.height(), 640 - fixture.main.menuBar()->height());

    // As an MDI child: the sub window fills the area from its top left.
    auto *child = new TfrmBetalingscontrole;
    QMdiSubWindow *sub = fixture.area->addSubWindow(child);
    sub->show();
    QApplication::processEvents();
    EXPECT_EQ(sub->geometry(), QRect(QPoint(0, 0), client.size()));

    // As the main window opens it, a window of its own over the main window:
    // its frame covers the same rectangle on the screen.
    auto *check = new TfrmBetalingscontrole(&fixture.main);
    check->show();
    QApplication::processEvents();
    const QPoint topLeft = fixture.area->viewport()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(check->frameGeometry(), QRect(topLeft, client.size()));

    // Over a main window that reaches past the screen's edge it stays on
    // the screen, its frame included (it reached past the right edge).
    fixture.main.setGeometry(40, 30, 1500, 640);
    QApplication::processEvents();
    auto *wide = new TfrmBetalingscontrole(&fixture.main);
    wide->show();
    QApplication::processEvents();
    const QRect work = wide->screen()->availableGeometry();
    EXPECT_TRUE(work.contains(wide->frameGeometry()));
    EXPECT_EQ(wide->frameGeometry().top(), fixture.area->viewport()->mapToGlobal(QPoint(0, 0)).y());
}

TEST_F(PaymentCheckWindowTest, TheRecheckRunsInAJobWindowInTheMiddle)
{
    OpenWindow();
    ASSERT_EQ(m_window->cdsDagPty->rowCount(), 1);
    m_window->setGeometry(100, 80, 1000, 700);
    QApplication::processEvents();
    QRect job;
    QString caption;
    bool seen = false;
    // Looks while the check runs: the job lets events run between steps.
    QTimer look;
    look.setInterval(0);
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<TAlgChldVen *>(widget);
            if (window && window->isVisible() && !seen) {
                seen = true;
                job = window->frameGeometry();
                caption = window->windowTitle();
            }
        }
    });
    look.start();
    m_interaction->Get().Clear();
    m_window->aHercontrole->trigger();
    look.stop();
    QApplication::processEvents();
    ASSERT_TRUE(seen) << Shown().join(u'\n').toStdString();
    EXPECT_EQ(caption, u"Controleren Dagafschrift"_s);
    const QRect own = m_window->geometry();
    // The busy display settles its height by a few pixels after it is
    // placed; the middle stays within that.
    EXPECT_LE(std::abs(job.center().y() - own.center().y()), 3) << job.top() << " " << own.top();
    EXPECT_LE(std::abs(job.center().x() - own.center().x()), 3);
    EXPECT_GT(job.top(), own.top() + own.height() / 4);
    // The check ran and its window closed.
    EXPECT_FALSE(Stored(u"DAGPTY"_s, lf::kNumber, u"A1"_s, lf::kControlCode).isEmpty());
    bool open = false;
    for (QWidget *widget : QApplication::topLevelWidgets())
        open |= qobject_cast<TAlgChldVen *>(widget) && widget->isVisible();
    EXPECT_FALSE(open);
}

TEST_F(PaymentCheckWindowTest, ClosingTheDayStatementWindowUnsavedRefreshesTheList)
{
    // A day-statement window that is closed without saving.
    struct TUnbind {
        ~TUnbind() { BindEditClass(u"TDgAfsMut"_s, {}); }
    } unbind;
    QPointer<TAlgChldVen> opened;
    BindEditClass(u"TDgAfsMut"_s, [&](TAlgChldVen *owner, const TEditClassRequest &) {
        opened = owner;
        owner->show();
        return new TAlgWrkr(owner);
    });
    OpenWindow();
    m_window->cbxSchermIndeling->setCurrentIndex(1);
    QApplication::processEvents();
    ASSERT_EQ(m_window->cdsDagPty->rowCount(), 2);
    m_window->OpenDayStatementWindow();
    ASSERT_TRUE(opened);
    // Meanwhile the other consignment is approved elsewhere.
    auto lots = Open(u"DAGPTY"_s);
    lots->SetIndexNr(0);
    for (lots->First(); !lots->Eof(); lots->Next())
        if (lots->GetFieldText(lf::kNumber).trimmed() == u"A2") {
            lots->Edit();
            lots->SetFieldText(lf::kAccepted, u"J"_s);
            lots->Post();
        }
    EXPECT_EQ(m_window->cdsDagPty->rowCount(), 2);
    opened->close();
    for (int i = 0; i < 5 && opened; ++i)
        QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_EQ(m_window->cdsDagPty->rowCount(), 1);
}

} // namespace
