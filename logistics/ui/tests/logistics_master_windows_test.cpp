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

#include <QCoreApplication>
#include <QMdiArea>

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

class LogisticsMasterWindowsTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        // Field 33 tells the two relations apart: 101 has J and is accepted as a carrier, 200 has
        // N and is refused although it exists.
        Add(u"RELATIE"_s, { { 1, u"   101"_s }, { 3, u"Transport Westland"_s }, { 33, u"J"_s } });
        Add(u"RELATIE"_s, { { 1, u"   200"_s }, { 3, u"Bloemenhandel"_s }, { 33, u"N"_s } });
        Add(u"KEUZE"_s, { { 1, u"TRANSPRT"_s }, { 2, u"VRACHT"_s }, { 3, u"Vrachtwagen"_s } });
        // The list name in field 1 is eight characters long, so WEEKDAG carries a trailing blank.
        // MA is the only weekday in the list, which is why the trips below all fall on a Monday.
        Add(u"KEUZE"_s, { { 1, u"WEEKDAG "_s }, { 2, u"MA"_s }, { 3, u"Maandag"_s } });
        // The capacity of 24 in field 4 is what the trip test expects to see taken over when it
        // chooses VR1.
        Add(u"TRNSPM"_s, { { 1, u"VR1"_s }, { 2, u"VRACHT"_s }, { 3, u"   101"_s }, { 4, u"    24"_s } });
        m_main.resize(1200, 900);
        m_main.show();
    }
    void TearDown() override
    {
        // Windows are destroyed while the tables of the base fixture are still there. Deferred
        // deletions are sent by hand, since processEvents does not carry them out without a
        // running event loop, and repeated because one deletion can lead to another.
        m_main.closeAllSubWindows();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // The edit-class bindings and the program clock belong to the whole program and not to the
        // fixture, so they are put back here, or a later test would run with them.
        ClearEditClassBindings();
        ResetProgramClock();
        OrdersTest::TearDown();
    }
    // Opens a window and returns its worker as type T, or null when that fails. The kind comes
    // before the open mode here but after it in OpenWorkerWindow; both are plain numbers, so
    // swapping them would still compile.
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
        // FieldExit answers with the position to go to next. If that is the field's own position,
        // the cursor is held there and the text was refused. Positions differ from field numbers,
        // hence the translation through the model.
        return worker->FieldExit(field, 1) != worker->Model().PositionOf(field);
    }
    TScriptedInteraction &Shown() { return m_interaction->Get(); }
    // The save key pressed in a field: the editor there holds what the
    // field shows; a changed record is confirmed.
    void SaveFrom(TAlgMut *worker, int field)
    {
        worker->EnterField(field);
        // The answer is queued only if the question will come. Left over, it would fail the check
        // below and could answer some later question instead.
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
    // Leaving the key field with a known code loads that record, descriptions included; an unknown
    // code, as with BUS below, starts a new record with empty fields.
    ASSERT_TRUE(Accepted(worker, 1, u"VR1"_s));
    EXPECT_EQ(worker->GetFieldDescription(2), u"Vrachtwagen"_s);
    EXPECT_EQ(worker->GetFieldDescription(3), u"Transport Westland"_s);
    EXPECT_EQ(worker->GetFieldText(4).trimmed(), u"24"_s);

    ASSERT_TRUE(Accepted(worker, 1, u"BUS"_s));
    EXPECT_EQ(worker->GetFieldDescription(1), u"(nieuw Transportmiddel)"_s);
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), QString()); // nothing of VR1 taken over
    // The rows work on one and the same record, in this order. Each field ends with an accepted
    // value, so VRACHT and 101 are what the save below stores.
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
        EXPECT_EQ(Accepted(worker, c.field, QString::fromUtf8(c.text)), c.accepted);
        if (!c.accepted) {
            // A refused text does not stay behind: the field is emptied, so a wrong code cannot be
            // saved later.
            EXPECT_TRUE(worker->GetFieldText(c.field).trimmed().isEmpty());
        }
    }
    ASSERT_TRUE(Accepted(worker, 4, u"12"_s));
    SaveFrom(worker, 4);
    EXPECT_EQ(Row(u"TRNSPM"_s, { u"BUS"_s }, { 2, 3, 4 }), u"VRACHT|101|12"_s);
}

TEST_F(LogisticsMasterWindowsTest, EmployeeNumberAndMailSwitches)
{
    Add(u"MEDE"_s, { { 1, u"JAN"_s }, { 2, u"Jan de Vries"_s }, { 4, u"     7"_s } });
    // This order names JAN in its field 9. That use is what makes MayDelete refuse at the end of
    // the test.
    AddOrder(1, { { 9, u"JAN"_s } });
    auto *worker = OpenWindow<TMedeMut>(TableIdMEDE, 3);
    ASSERT_NE(worker, nullptr);
    // A blank number is proposed twice alike: it is looked at, not taken.
    ASSERT_TRUE(Accepted(worker, 4, QString()));
    const QString proposed = worker->GetFieldText(4);
    EXPECT_FALSE(proposed.trimmed().isEmpty());
    ASSERT_TRUE(Accepted(worker, 4, QString()));
    EXPECT_EQ(worker->GetFieldText(4), proposed);
    EXPECT_EQ(worker->GetFieldDescription(4), u"(nieuwe medewerker)"_s);

    // A mail switch without a valid address resets all three.
    EXPECT_FALSE(Accepted(worker, 9, u"geen-adres"_s));
    worker->SetFieldText(9, QString());
    // Switch 10 is set directly, without its exit check, so it is already on when switch 11 is
    // tried. The loop below can then show that a refusal resets the other switches too and not
    // just the one being left.
    worker->SetFieldText(10, u"J"_s);
    EXPECT_FALSE(Accepted(worker, 11, u"J"_s));
    for (int field : { 10, 11, 12 }) {
        EXPECT_EQ(worker->GetFieldText(field).trimmed(), u"N"_s) << field;
    }
    EXPECT_TRUE(Shown().MessageTexts().contains(u"Er staat geen geldig adres opgegeven bij deze Medewerker."_s));
    EXPECT_TRUE(Accepted(worker, 9, u"piet@kwekerij.nl"_s));
    // The same entry that was refused above now passes; only the address in field 9 has changed.
    EXPECT_TRUE(Accepted(worker, 11, u"J"_s));

    // A known number loads its employee; one that an order uses stays.
    ASSERT_TRUE(Accepted(worker, 4, u"7"_s));
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), u"Jan de Vries"_s);
    EXPECT_FALSE(worker->MayDelete());
}

TEST_F(LogisticsMasterWindowsTest, CurrencyWithItsRatesTab)
{
    Add(u"VALUTA"_s, { { 1, u"USD"_s }, { 2, u"Dollar"_s }, { 3, u"840"_s } });
    Add(u"VALUTA"_s, { { 1, u"GBP"_s }, { 2, u"Pond"_s }, { 3, u"826"_s } });
    // Field 2 holds the date as year, month and day, so that it sorts; field 5 holds it as shown.
    // The older rate is added first, yet the grid is expected to list the newest on top.
    Add(u"KOERS"_s, { { 1, u"USD"_s }, { 2, u"20240101"_s }, { 3, u"      1.10000000"_s }, { 5, u"01-01-2024"_s } });
    Add(u"KOERS"_s, { { 1, u"USD"_s }, { 2, u"20240301"_s }, { 3, u"      1.20000000"_s }, { 5, u"01-03-2024"_s } });
    auto *worker = OpenWindow<TVltMut>(TableIdVALUTA, 3);
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, 1, u"USD"_s));
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), u"Dollar"_s);
    EXPECT_EQ(worker->AddressLines().value(0), u"840"_s);
    EXPECT_TRUE(worker->ClipboardCommand(4, false)); // "NAW naar Klembord"
    TkoersTbl *rates = worker->Rates();
    ASSERT_NE(rates, nullptr);
    EXPECT_EQ(rates->GetCell(TkoersTbl::kDateColumn, 1).trimmed(), u"01-03-2024"_s);
    EXPECT_EQ(rates->GetCell(TkoersTbl::kDateColumn, 2).trimmed(), u"01-01-2024"_s);
    EXPECT_EQ(rates->SaveQuestion, u"Wijzigingen in Koers van Valuta USD"_s);

    // The cell checks of a new line.
    WorkingDate = QDateToDateTime(QDate(2024, 5, 6));
    // Each row gives a column, the typed text, the text shown afterwards and the column to go to.
    // A typed "1,25" with a decimal comma becomes "1.25000000", and "abc" falls back on the work
    // date set above.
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
        rates->SetCell(c.column, 3, QString::fromUtf8(c.typed));
        // The proposal is simply one column further. For the third column that points past the end
        // of the line, and CellExit has to turn it into column 0.
        int nextColumn = c.column + 1;
        int nextRow = 3;
        EXPECT_TRUE(rates->CellExit(c.column, 3, 1, nextColumn, nextRow));
        EXPECT_EQ(rates->GetCell(c.column, 3).trimmed(), QString::fromUtf8(c.shown).trimmed());
        EXPECT_EQ(nextColumn, c.nextColumn);
    }
    for (int column : { 0, 1, 2 }) {
        rates->SetCell(column, 3, QString());
    }

    // A cleared rate drops its line on saving; the export code is required.
    rates->SetCell(TkoersTbl::kRateColumn, 1, QString());
    rates->Modified = true;
    // The empty export code is refused, so 840 has to be entered again before the currency can be
    // saved.
    EXPECT_FALSE(Accepted(worker, 3, QString()));
    ASSERT_TRUE(Accepted(worker, 3, u"840"_s));
    SaveFrom(worker, 3);
    EXPECT_EQ(Row(u"KOERS"_s, { u"USD"_s, u"20240301"_s }, { 3 }), u"<none>"_s);
    double rate = 0;
    double rate2 = 0;
    // For 1 April 2024 the latest rate on or before that date counts. With the line of 1 March
    // dropped, that is the one of 1 January, 1.10; had it stayed, the answer would be 1.20.
    GetExchangeRate(nullptr, rate, rate2, u"20240401"_s, u"USD"_s);
    EXPECT_DOUBLE_EQ(rate, 1.10);

    // EUR is not in the table, so a new currency begins, and the name Dollar of the record shown
    // before must not be carried into it.
    ASSERT_TRUE(Accepted(worker, 1, u"EUR"_s));
    EXPECT_EQ(worker->GetFieldDescription(1), u"(nieuw valuta)"_s);
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), QString());

    // Rates another workstation holds keep their currency out of the window.
    const int elsewhere = NewLockWindowId();
    // A fresh lock window id plays the other workstation. GBP exists in VALUTA, so the refusal
    // that follows comes from this lock and not from an unknown code.
    ASSERT_TRUE(LockTableItem(elsewhere, u"VAL-KOERS:GBP"_s, kLockAcquire, false));
    EXPECT_FALSE(Accepted(worker, 1, u"GBP"_s));
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), QString());
    // An empty key with the release-all action gives back everything held under this id.
    LockTableItem(elsewhere, QString(), kLockReleaseAll, false);
}

TEST_F(LogisticsMasterWindowsTest, TripGetsNextNumberMeansCapacityAndIsStored)
{
    // The clock is fixed on Monday 6 May 2024, so the result does not depend on the day the test
    // runs.
    SetClockFunction([] { return QDateTime(QDate(2024, 5, 6), QTime(9, 30)); });
    AddTrip(u"20240506"_s, 1, 0);
    // Trips 1 and 3 leave a gap at 2. The number proposed further on is 4, one above the highest,
    // so gaps are not filled.
    AddTrip(u"20240506"_s, 3, 0);
    auto *worker = OpenWindow<TRitMut>(TableIdRIT, 1);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->CurrentField(), 3);
    EXPECT_FALSE(Accepted(worker, 3, u"31-02-24"_s));
    // One typed date fills three fields: 6-5-24 is shown as 06-05-24 in field 3, stored as the
    // sortable key 20240506 in field 1, and gives the weekday MA in field 13.
    ASSERT_TRUE(Accepted(worker, 3, u"6-5-24"_s));
    EXPECT_EQ(worker->GetFieldText(3), u"06-05-24"_s);
    EXPECT_EQ(worker->GetFieldText(1), u"20240506"_s);
    EXPECT_EQ(worker->GetFieldText(13), u"MA"_s);
    ASSERT_TRUE(Accepted(worker, 2, QString()));
    EXPECT_EQ(worker->GetFieldText(2), u"  4"_s);
    EXPECT_EQ(worker->GetFieldDescription(2), u"(nieuwe rit)"_s);
    EXPECT_EQ(worker->GetFieldText(7).trimmed(), u"N"_s);
    // The dot separates hours from minutes and is no decimal point: 7.5 means five past seven, not
    // half past.
    ASSERT_TRUE(Accepted(worker, 4, u"7.5"_s));
    EXPECT_EQ(worker->GetFieldText(4).trimmed(), u"7:05"_s);
    EXPECT_FALSE(Accepted(worker, 5, u"200"_s));
    ASSERT_TRUE(Accepted(worker, 5, u"101"_s));
    EXPECT_FALSE(Accepted(worker, 6, u"XX"_s));
    // Choosing the means of transport also fills in its capacity, 24 for VR1, which the user may
    // still overwrite, as happens below.
    ASSERT_TRUE(Accepted(worker, 6, u"VR1"_s));
    EXPECT_EQ(worker->GetFieldText(8).trimmed(), u"24"_s);
    EXPECT_FALSE(Accepted(worker, 8, u"veel"_s));
    ASSERT_TRUE(Accepted(worker, 8, u"0"_s));
    EXPECT_EQ(worker->GetFieldText(7).trimmed(), u"N"_s);
    // Field 7 follows the capacity typed in field 8: with 0 it stays N, with 20 it turns to J.
    ASSERT_TRUE(Accepted(worker, 8, u"20"_s));
    EXPECT_EQ(worker->GetFieldText(7).trimmed(), u"J"_s);
    SaveFrom(worker, 8);
    // Fields 10 and 12 were never typed; their 0.00 and N come from the window itself. The N in
    // field 12 marks a dated trip, against the J of a standard trip in the next test.
    EXPECT_EQ(Row(u"RIT"_s, { u"20240506"_s, u"  4"_s }, { 3, 5, 6, 7, 8, 10, 12 }),
        u"06-05-24|101|VR1|J|20|0.00|N"_s);

    // A trip another workstation holds is not taken in; a free one is.
    const int elsewhere = NewLockWindowId();
    // The lock name joins the date key and the trip number padded to three characters, so trip 1
    // is "20240506  1". A different padding would lock another name, and the refusal below would
    // not come.
    ASSERT_TRUE(LockTableItem(elsewhere, u"RIT:20240506  1"_s, kLockAcquire, false));
    ASSERT_TRUE(Accepted(worker, 3, u"06-05-24"_s));
    EXPECT_FALSE(Accepted(worker, 2, u"1"_s));
    // Entering the number of the trip just saved loads it, so the carrier comes back from the
    // table along with its name.
    ASSERT_TRUE(Accepted(worker, 2, u"4"_s));
    EXPECT_EQ(worker->GetFieldText(5).trimmed(), u"101"_s);
    EXPECT_EQ(worker->GetFieldDescription(5), u"Transport Westland"_s);
    LockTableItem(elsewhere, QString(), kLockReleaseAll, false);
}

TEST_F(LogisticsMasterWindowsTest, StandardTripOfAWeekdayAndTheRegistry)
{
    BindTripAndMasterWindowClasses();
    for (const char *name : { "TRitMut", "TTrnspmMut", "TMedeMut", "TVltMut" }) {
        EXPECT_TRUE(bool(EditClassNamed(QString::fromUtf8(name)))) << name;
    }
    // Kind 2 opens the window for standard trips. It starts in the weekday field 13, where kind 1
    // starts in the date field 3.
    auto *worker = OpenWindow<TRitMut>(TableIdRIT, 2);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->CurrentField(), 13);
    EXPECT_FALSE(Accepted(worker, 13, u"XX"_s));
    ASSERT_TRUE(Accepted(worker, 13, u"MA"_s));
    // A standard trip has no date. The day number takes its place in the key, so MA gives
    // 00000001, which cannot collide with a real date such as 20240506.
    EXPECT_EQ(worker->GetFieldText(1), u"00000001"_s);
    ASSERT_TRUE(Accepted(worker, 2, QString()));
    // Numbers are counted per day key; no standard trip exists for Monday yet, so the first one is
    // 1.
    EXPECT_EQ(worker->GetFieldText(2), u"  1"_s);
    ASSERT_TRUE(Accepted(worker, 4, u"6:00"_s));
    ASSERT_TRUE(Accepted(worker, 5, u"101"_s));
    SaveFrom(worker, 5);
    EXPECT_EQ(Row(u"RIT"_s, { u"00000001"_s, u"  1"_s }, { 4, 5, 12, 13 }), u"6:00|101|J|MA"_s);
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
    // It has the same order number 1 as the order above. If the company were ignored, the search
    // would list three orders instead of two.
    Add(u"ORDER"_s, { { 1, u"002"_s }, { 2, N(1, 6) } }); // another company
    auto *requester = OpenWindow<TRitMut>(TableIdRIT, 1);
    ASSERT_NE(requester, nullptr);
    // The search starts on order 1 of company 001, so that order is highlighted. It has two lines
    // and order 2 only one, so the count below also tells which order the lines belong to.
    const QString start[2] = { u"001"_s, N(1, 6) };
    m_main.resize(1024, 560); // a laptop screen
    ASSERT_TRUE(OpenOrderSearchWithLines(*requester, QPoint(), 77, QString(), 0, 1, start, u"001"_s, 1));
    ASSERT_TRUE(requester->Helper);
    // The window is named after what it lists, as every search is.
    EXPECT_EQ(requester->Helper->windowTitle(), u"Orders"_s);
    // Both halves are of the same search class. The window keeps the orders as its main worker and
    // the lines as its second one.
    auto *orders = dynamic_cast<TRcdFZkr *>(requester->Helper->Werker);
    auto *lines = dynamic_cast<TRcdFZkr *>(requester->Helper->MeeWerker);
    ASSERT_NE(orders, nullptr);
    ASSERT_NE(lines, nullptr);
    // The lines part stands below the orders' buttons, none covering another.
    QCoreApplication::processEvents();
    QWidget *window = requester->Helper;
    // The widgets can have different parents, so their own coordinates cannot be compared; each
    // rectangle is first translated to the window's.
    const auto place = [window](const QWidget *widget) { return QRect(widget->mapTo(window, QPoint()), widget->size()); };
    const QRect linesTop = place(lines->SearchPanel());
    for (const QWidget *button : std::initializer_list<const QWidget *>{orders->AllButton(), orders->EditButton(),
                                                                        orders->DeleteButton(), orders->NavigationPanel()}) {
        // Buttons that are absent or hidden take no room and are passed over.
        if (button != nullptr && button->isVisibleTo(window)) {
            EXPECT_LE(place(button).bottom(), linesTop.top())
                << button->objectName().toStdString() << " " << place(button).bottom() << " " << linesTop.top();
        }
    }
    EXPECT_LE(place(lines->NavigationPanel()).bottom(), window->height());
    EXPECT_TRUE(orders->HasLowerPartner());
    EXPECT_EQ(orders->Rows()->FilledRows(), 2); // the orders of company 001 only
    EXPECT_EQ(lines->Rows()->FilledRows(), 2);  // the lines of order 1
}

} // namespace

namespace {

TEST_F(LogisticsMasterWindowsTest, WeekJobInItsBusyWindowReportsWhatItDid)
{
    // 8 May 2024 lies in week 19, the week the job is asked to fill.
    SetClockFunction([] { return QDateTime(QDate(2024, 5, 8), QTime(10, 0)); });
    // This is a standard trip for Monday: day key 00000001, J in field 12. It is the only one, so
    // a full week gives exactly one trip.
    Add(u"RIT"_s, { { 1, u"00000001"_s }, { 2, u"  1"_s }, { 5, u"   101"_s }, { 12, u"J"_s }, { 13, u"MA"_s } });
    const std::array<QString, 7> all { u"J"_s, u"J"_s, u"J"_s, u"J"_s, u"J"_s, u"J"_s, u"J"_s };
    TStandardTripsResult result = RunStandardTripsJob(&m_main, 19, all);
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.written, 1);
    // The second run finds the trip made by the first. It must count it as skipped and not write
    // it again, so repeating the job for a week makes no duplicates.
    result = RunStandardTripsJob(&m_main, 19, all);
    EXPECT_EQ(result.written, 0);
    EXPECT_EQ(result.skipped, 1);
    // Each run leaves one message; index 1 is that of the second run, with 0 taken over and 1
    // already there.
    EXPECT_EQ(Shown().MessageTexts().value(1), u"0 ritten overgenomen naar week 19, 1 ritten bestonden al."_s);
}

} // namespace
