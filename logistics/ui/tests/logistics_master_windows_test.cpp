// The windows of the transport means, the employees, the currencies with
// their rates and the trips, offscreen on a data directory of the default
// dictionary: their field checks, what they store, and how they are found
// through the edit-class registry.

#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "logistics/currencies.h"
#include "logistics/ui/currency_window.h"
#include "logistics/ui/employee_window.h"
#include "logistics/ui/trip_window.h"
#include "logistics/ui/trip_window_classes.h"
#include "logistics/ui/transport_means_window.h"
#include "orders/tests/order_test_support.h"
#include "windows/ui/child_window.h"
#include "windows/search_rows.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/search_worker.h"

#include <QMdiArea>

using namespace orders_test;

namespace {

class LogisticsMasterWindowsTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        Add(S("RELATIE"), { { 1, S("   101") }, { 3, S("Transport Westland") }, { 33, S("J") } });
        Add(S("RELATIE"), { { 1, S("   200") }, { 3, S("Bloemenhandel") }, { 33, S("N") } });
        Add(S("KEUZE"), { { 1, S("TRANSPRT") }, { 2, S("VRACHT") }, { 3, S("Vrachtwagen") } });
        Add(S("KEUZE"), { { 1, S("WEEKDAG ") }, { 2, S("MA") }, { 3, S("Maandag") } });
        Add(S("TRNSPM"), { { 1, S("VR1") }, { 2, S("VRACHT") }, { 3, S("   101") }, { 4, S("    24") } });
        m_main.resize(1200, 900);
        m_main.show();
    }
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ClearEditClassBindings();
        ResetProgramClock();
        OrdersTest::TearDown();
    }
    template <class T>
    T *OpenWindow(int tableId, quint16 kind, int openMode = 0, const QStringList &key = {})
    {
        TAlgChldVen *window
            = OpenWorkerWindow<T>(&m_main, &m_main, 0, 0, tableId, openMode, QString(), key, kind, TOnChosen());
        return window != nullptr ? dynamic_cast<T *>(window->Werker) : nullptr;
    }
    // Typing into a field and leaving it, as the user does.
    static bool Accepted(TAlgMut *worker, int field, const QString &text)
    {
        worker->EnterField(field);
        worker->SetFieldText(field, text);
        worker->LeaveField(field);
        return worker->FieldExit(field, 1) != worker->Model().PositionOf(field);
    }
    TScriptedInteraction &Shown() { return m_interaction->Get(); }
    // The save key pressed in a field: the editor there holds what the
    // field shows; a changed record is confirmed.
    void SaveFrom(TAlgMut *worker, int field)
    {
        worker->EnterField(field);
        if (worker->Model().Modified()) {
            Shown().AddAnswers({ kChoiceFirst });
        }
        worker->Save();
        EXPECT_EQ(Shown().RemainingAnswers(), 0);
    }

    QMdiArea m_main;
};

TEST_F(LogisticsMasterWindowsTest, TransportMeansTakeOnlyKnownKindsAndCarriers)
{
    auto *worker = OpenWindow<TTrnspmMut>(TableIdTRNSPM, 3);
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, 1, S("VR1")));
    EXPECT_EQ(worker->GetFieldDescription(2), S("Vrachtwagen"));
    EXPECT_EQ(worker->GetFieldDescription(3), S("Transport Westland"));
    EXPECT_EQ(worker->GetFieldText(4).trimmed(), S("24"));

    ASSERT_TRUE(Accepted(worker, 1, S("BUS")));
    EXPECT_EQ(worker->GetFieldDescription(1), S("(nieuw Transportmiddel)"));
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), QString()); // nothing of VR1 taken over
    const struct {
        int field;
        const char *text;
        bool accepted;
    } cases[] = {
        { 2, "", false }, { 2, "FIETS", false }, { 2, "VRACHT", true },
        { 3, "", false }, { 3, "200", false }, // not a carrier
        { 3, "999", false }, { 3, "101", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.text);
        EXPECT_EQ(Accepted(worker, c.field, S(c.text)), c.accepted);
        if (!c.accepted) {
            EXPECT_TRUE(worker->GetFieldText(c.field).trimmed().isEmpty());
        }
    }
    ASSERT_TRUE(Accepted(worker, 4, S("12")));
    SaveFrom(worker, 4);
    EXPECT_EQ(Row(S("TRNSPM"), { S("BUS") }, { 2, 3, 4 }), S("VRACHT|101|12"));
}

TEST_F(LogisticsMasterWindowsTest, EmployeeNumberAndMailSwitches)
{
    Add(S("MEDE"), { { 1, S("JAN") }, { 2, S("Jan de Vries") }, { 4, S("     7") } });
    AddOrder(1, { { 9, S("JAN") } });
    auto *worker = OpenWindow<TMedeMut>(TableIdMEDE, 3);
    ASSERT_NE(worker, nullptr);
    // A blank number is proposed twice alike: it is looked at, not taken.
    ASSERT_TRUE(Accepted(worker, 4, QString()));
    const QString proposed = worker->GetFieldText(4);
    EXPECT_FALSE(proposed.trimmed().isEmpty());
    ASSERT_TRUE(Accepted(worker, 4, QString()));
    EXPECT_EQ(worker->GetFieldText(4), proposed);
    EXPECT_EQ(worker->GetFieldDescription(4), S("(nieuwe medewerker)"));

    // A mail switch without a valid address resets all three.
    EXPECT_FALSE(Accepted(worker, 9, S("geen-adres")));
    worker->SetFieldText(9, QString());
    worker->SetFieldText(10, S("J"));
    EXPECT_FALSE(Accepted(worker, 11, S("J")));
    for (int field : { 10, 11, 12 }) {
        EXPECT_EQ(worker->GetFieldText(field).trimmed(), S("N")) << field;
    }
    EXPECT_TRUE(Shown().MessageTexts().contains(S("Er staat geen geldig adres opgegeven bij deze Medewerker.")));
    EXPECT_TRUE(Accepted(worker, 9, S("piet@kwekerij.nl")));
    EXPECT_TRUE(Accepted(worker, 11, S("J")));

    // A known number loads its employee; one that an order uses stays.
    ASSERT_TRUE(Accepted(worker, 4, S("7")));
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), S("Jan de Vries"));
    EXPECT_FALSE(worker->MayDelete());
}

TEST_F(LogisticsMasterWindowsTest, CurrencyWithItsRatesTab)
{
    Add(S("VALUTA"), { { 1, S("USD") }, { 2, S("Dollar") }, { 3, S("840") } });
    Add(S("VALUTA"), { { 1, S("GBP") }, { 2, S("Pond") }, { 3, S("826") } });
    Add(S("KOERS"), { { 1, S("USD") }, { 2, S("20240101") }, { 3, S("      1.10000000") }, { 5, S("01-01-2024") } });
    Add(S("KOERS"), { { 1, S("USD") }, { 2, S("20240301") }, { 3, S("      1.20000000") }, { 5, S("01-03-2024") } });
    auto *worker = OpenWindow<TVltMut>(TableIdVALUTA, 3);
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, 1, S("USD")));
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), S("Dollar"));
    EXPECT_EQ(worker->AddressLines().value(0), S("840"));
    EXPECT_TRUE(worker->ClipboardCommand(4, false)); // "NAW naar Klembord"
    TkoersTbl *rates = worker->Rates();
    ASSERT_NE(rates, nullptr);
    EXPECT_EQ(rates->GetCell(TkoersTbl::kDateColumn, 1).trimmed(), S("01-03-2024"));
    EXPECT_EQ(rates->GetCell(TkoersTbl::kDateColumn, 2).trimmed(), S("01-01-2024"));
    EXPECT_EQ(rates->SaveQuestion, S("Wijzigingen in Koers van Valuta USD"));

    // The cell checks of a new line.
    WorkingDate = QDateToDateTime(QDate(2024, 5, 6));
    const struct {
        int column;
        const char *typed;
        const char *shown;
        int nextColumn;
    } cells[] = {
        { TkoersTbl::kDateColumn, "3-2-24", "03-02-24", 1 },
        { TkoersTbl::kDateColumn, "abc", "06-05-2024", 1 }, // no date: the work date
        { TkoersTbl::kRateColumn, "1,25", "1.25000000", 2 },
        { TkoersTbl::kRate2Column, "", "", 0 }, // after the third column: the next line
    };
    for (const auto &c : cells) {
        SCOPED_TRACE(c.typed);
        rates->SetCell(c.column, 3, S(c.typed));
        int nextColumn = c.column + 1;
        int nextRow = 3;
        EXPECT_TRUE(rates->CellExit(c.column, 3, 1, nextColumn, nextRow));
        EXPECT_EQ(rates->GetCell(c.column, 3).trimmed(), S(c.shown).trimmed());
        EXPECT_EQ(nextColumn, c.nextColumn);
    }
    for (int column : { 0, 1, 2 }) {
        rates->SetCell(column, 3, QString());
    }

    // A cleared rate drops its line on saving; the export code is required.
    rates->SetCell(TkoersTbl::kRateColumn, 1, QString());
    rates->Modified = true;
    EXPECT_FALSE(Accepted(worker, 3, QString()));
    ASSERT_TRUE(Accepted(worker, 3, S("840")));
    SaveFrom(worker, 3);
    EXPECT_EQ(Row(S("KOERS"), { S("USD"), S("20240301") }, { 3 }), S("<none>"));
    double rate = 0;
    double rate2 = 0;
    GetExchangeRate(nullptr, rate, rate2, S("20240401"), S("USD"));
    EXPECT_DOUBLE_EQ(rate, 1.10);

    ASSERT_TRUE(Accepted(worker, 1, S("EUR")));
    EXPECT_EQ(worker->GetFieldDescription(1), S("(nieuw valuta)"));
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), QString());

    // Rates another workstation holds keep their currency out of the window.
    const int elsewhere = NewLockWindowId();
    ASSERT_TRUE(LockTableItem(elsewhere, S("VAL-KOERS:GBP"), kLockAcquire, false));
    EXPECT_FALSE(Accepted(worker, 1, S("GBP")));
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), QString());
    LockTableItem(elsewhere, QString(), kLockReleaseAll, false);
}

TEST_F(LogisticsMasterWindowsTest, TripGetsNextNumberMeansCapacityAndIsStored)
{
    SetClockFunction([] { return QDateTime(QDate(2024, 5, 6), QTime(9, 30)); });
    AddTrip(S("20240506"), 1, 0);
    AddTrip(S("20240506"), 3, 0);
    auto *worker = OpenWindow<TRitMut>(TableIdRIT, 1);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->CurrentField(), 3);
    EXPECT_FALSE(Accepted(worker, 3, S("31-02-24")));
    ASSERT_TRUE(Accepted(worker, 3, S("6-5-24")));
    EXPECT_EQ(worker->GetFieldText(3), S("06-05-24"));
    EXPECT_EQ(worker->GetFieldText(1), S("20240506"));
    EXPECT_EQ(worker->GetFieldText(13), S("MA"));
    ASSERT_TRUE(Accepted(worker, 2, QString()));
    EXPECT_EQ(worker->GetFieldText(2), S("  4"));
    EXPECT_EQ(worker->GetFieldDescription(2), S("(nieuwe rit)"));
    EXPECT_EQ(worker->GetFieldText(7).trimmed(), S("N"));
    ASSERT_TRUE(Accepted(worker, 4, S("7.5")));
    EXPECT_EQ(worker->GetFieldText(4).trimmed(), S("7:05"));
    EXPECT_FALSE(Accepted(worker, 5, S("200")));
    ASSERT_TRUE(Accepted(worker, 5, S("101")));
    EXPECT_FALSE(Accepted(worker, 6, S("XX")));
    ASSERT_TRUE(Accepted(worker, 6, S("VR1")));
    EXPECT_EQ(worker->GetFieldText(8).trimmed(), S("24"));
    EXPECT_FALSE(Accepted(worker, 8, S("veel")));
    ASSERT_TRUE(Accepted(worker, 8, S("0")));
    EXPECT_EQ(worker->GetFieldText(7).trimmed(), S("N"));
    ASSERT_TRUE(Accepted(worker, 8, S("20")));
    EXPECT_EQ(worker->GetFieldText(7).trimmed(), S("J"));
    SaveFrom(worker, 8);
    EXPECT_EQ(Row(S("RIT"), { S("20240506"), S("  4") }, { 3, 5, 6, 7, 8, 10, 12 }),
        S("06-05-24|101|VR1|J|20|0.00|N"));

    // A trip another workstation holds is not taken in; a free one is.
    const int elsewhere = NewLockWindowId();
    ASSERT_TRUE(LockTableItem(elsewhere, S("RIT:20240506  1"), kLockAcquire, false));
    ASSERT_TRUE(Accepted(worker, 3, S("06-05-24")));
    EXPECT_FALSE(Accepted(worker, 2, S("1")));
    ASSERT_TRUE(Accepted(worker, 2, S("4")));
    EXPECT_EQ(worker->GetFieldText(5).trimmed(), S("101"));
    EXPECT_EQ(worker->GetFieldDescription(5), S("Transport Westland"));
    LockTableItem(elsewhere, QString(), kLockReleaseAll, false);
}

TEST_F(LogisticsMasterWindowsTest, StandardTripOfAWeekdayAndTheRegistry)
{
    BindTripAndMasterWindowClasses();
    for (const char *name : { "TRitMut", "TTrnspmMut", "TMedeMut", "TVltMut" }) {
        EXPECT_TRUE(bool(EditClassNamed(S(name)))) << name;
    }
    auto *worker = OpenWindow<TRitMut>(TableIdRIT, 2);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->CurrentField(), 13);
    EXPECT_FALSE(Accepted(worker, 13, S("XX")));
    ASSERT_TRUE(Accepted(worker, 13, S("MA")));
    EXPECT_EQ(worker->GetFieldText(1), S("00000001"));
    ASSERT_TRUE(Accepted(worker, 2, QString()));
    EXPECT_EQ(worker->GetFieldText(2), S("  1"));
    ASSERT_TRUE(Accepted(worker, 4, S("6:00")));
    ASSERT_TRUE(Accepted(worker, 5, S("101")));
    SaveFrom(worker, 5);
    EXPECT_EQ(Row(S("RIT"), { S("00000001"), S("  1") }, { 4, 5, 12, 13 }), S("6:00|101|J|MA"));
}

} // namespace

namespace {

TEST_F(LogisticsMasterWindowsTest, OrderSearchShowsTheLinesOfTheHighlightedOrder)
{
    AddOrder(1);
    AddOrder(2);
    AddLine(1, 1);
    AddLine(1, 2);
    AddLine(2, 1);
    Add(S("ORDER"), { { 1, S("002") }, { 2, N(1, 6) } }); // another company
    auto *requester = OpenWindow<TRitMut>(TableIdRIT, 1);
    ASSERT_NE(requester, nullptr);
    const QString start[2] = { S("001"), N(1, 6) };
    ASSERT_TRUE(OpenOrderSearchWithLines(*requester, QPoint(), 77, QString(), 0, 1, start, S("001"), 1));
    ASSERT_TRUE(requester->Helper);
    EXPECT_EQ(requester->Helper->windowTitle(), S(". . ."));
    auto *orders = dynamic_cast<TRcdFZkr *>(requester->Helper->Werker);
    auto *lines = dynamic_cast<TRcdFZkr *>(requester->Helper->MeeWerker);
    ASSERT_NE(orders, nullptr);
    ASSERT_NE(lines, nullptr);
    EXPECT_TRUE(orders->HasLowerPartner());
    EXPECT_EQ(orders->Rows()->FilledRows(), 2); // the orders of company 001 only
    EXPECT_EQ(lines->Rows()->FilledRows(), 2);  // the lines of order 1
}

} // namespace

namespace {

TEST_F(LogisticsMasterWindowsTest, WeekJobInItsBusyWindowReportsWhatItDid)
{
    SetClockFunction([] { return QDateTime(QDate(2024, 5, 8), QTime(10, 0)); });
    Add(S("RIT"), { { 1, S("00000001") }, { 2, S("  1") }, { 5, S("   101") }, { 12, S("J") }, { 13, S("MA") } });
    const std::array<QString, 7> all { S("J"), S("J"), S("J"), S("J"), S("J"), S("J"), S("J") };
    TStandardTripsResult result = RunStandardTripsJob(&m_main, 19, all);
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.written, 1);
    result = RunStandardTripsJob(&m_main, 19, all);
    EXPECT_EQ(result.written, 0);
    EXPECT_EQ(result.skipped, 1);
    EXPECT_EQ(Shown().MessageTexts().value(1), S("0 ritten overgenomen naar week 19, 1 ritten bestonden al."));
}

} // namespace
