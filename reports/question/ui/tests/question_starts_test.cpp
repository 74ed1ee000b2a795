// The starts of the built reports and jobs, each run once through a
// question window of the test's own (the host) and a context that makes the
// report in a real child window, on a data directory from the default
// dictionary.

#include "core/general/date_functions.h"
#include "core/settings_file.h"
#include "core/tables/temp_tables.h"
#include "logistics/packaging_balances.h"
#include "logistics/trip_records.h"
#include "logistics/ui/delivery_note_print_job_window.h"
#include "logistics/ui/order_labels.h"
#include "logistics/ui/packaging_balance_overview.h"
#include "logistics/ui/packaging_balance_window.h"
#include "logistics/ui/transport_planning.h"
#include "orders/delivery_note_export.h"
#include "orders/order.h"
#include "orders/order_neighbours.h"
#include "orders/ui/delivery_docket_documents.h"
#include "orders/ui/delivery_note_registration_window.h"
#include "orders/ui/invoice_documents.h"
#include "orders/ui/order_confirmation.h"
#include "orders/ui/order_header_window.h"
#include "orders/ui/order_overview_documents.h"
#include "orders/ui/picking_list_documents.h"
#include "orders/ui/relation_products_window.h"
#include "orders/ui/sticker_print_run.h"
#include "printing/tests/printing_test_support.h"
#include "products/product.h"
#include "reports/print/day_statement_print.h"
#include "reports/print/rejected_notes.h"
#include "reports/question/question_host.h"
#include "reports/question/question_starts.h"
#include "reports/question/ui/answer_checks.h"
#include "reports/question/ui/question_starts_built.h"
#include "reports/question/ui/question_starts_p.h"
#include "reports/question/ui/tests/question_starts_support.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>

#include <map>
#include <stdexcept>
#include <typeinfo>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using namespace printing_test;
using namespace question_starts_test;

// ---- the reports ----

struct TReportCase {
    // The function number is what QuestionStart looks the start up by, so it alone decides which
    // report a case makes.
    int function;
    const std::type_info *type;
    // True when the start must go through StartSelectionReport and not StartReport; the loop also
    // uses it to decide whether the host gets a selection at all.
    bool selectionReport;
    // The mode is checked twice: as the start passed it to the context, and as the finished report
    // holds it.
    int mode;
};

// Each case gets its own host and context, runs the start once, and then looks at both sides: what
// the start asked of the context, and what the maker built from the arguments. A new report with a
// plain start only needs a row in the table, provided it derives from TAlgDruk, because the loop
// reads the answers through that class.
TEST_F(QuestionStartsTest, EachReportIsMadeInItsWindowWithItsModeAndTheAnswersAtTheirItems)
{
    // The class alone does not tell the rows apart. TAfBonDruk serves 17 in mode 1 and 59 in mode
    // 2, and TRaaplDruk serves 19, 60 and 62 in modes 1, 2 and 3, of which only 62 takes a
    // selection.
    const TReportCase cases[] = {
        { 2, &typeid(TFactDruk), true, 1 },
        { 17, &typeid(TAfBonDruk), true, 1 },
        { 19, &typeid(TRaaplDruk), false, 1 },
        { 20, &typeid(TOrdBevDruk), true, 1 },
        { 26, &typeid(TArchiefFactuurDruk), false, 1 },
        { 27, &typeid(TRaaplDrukOrd), true, 1 },
        { 28, &typeid(TDrukOrdOvz), false, 1 },
        { 32, &typeid(TVerzFact), true, 1 },
        { 34, &typeid(TDCSaldoDruk), true, 1 },
        { 38, &typeid(TEEGPlPaspEtikDruk), false, 1 },
        { 39, &typeid(TOrdProdEtikDruk), false, 1 },
        { 41, &typeid(TRaapAflvKarStickDruk), true, 1 },
        { 42, &typeid(TArchiefAfleverbDruk), false, 1 },
        { 43, &typeid(TAvbrfDrukWindow), true, 1 },
        { 53, &typeid(TAvbrfOverzDruk), false, 1 },
        { 59, &typeid(TAfBonDruk), true, 2 },
        { 60, &typeid(TRaaplDruk), false, 2 },
        { 62, &typeid(TRaaplDruk), true, 3 },
    };
    for (const TReportCase &c : cases) {
        SCOPED_TRACE(c.function);
        TTestHost host(c.function, &m_main);
        // One answer set serves all rows. Field 4 holds the selection count, in step with the
        // single order selected below, and 12, 13 and 49 are the ones read back from the report.
        host.SetAnswers({ { 4, u"1"_s }, { 12, u"01-12-26"_s }, { 13, u"31-12-26"_s },
            { 49, N(7, 6) }, { 86, u"N"_s } });
        // Without this the host's selection stays null, so hadSelection is false for the plain
        // reports and the check on SelectionDataset expects null there.
        if (c.selectionReport) {
            host.SetRecordSelection(OrderSelection({ 7 }));
        }
        TTestContext context(host, &m_main);
        EXPECT_TRUE(Run(host, context));
        // An assertion that ends the test here, since front() on an empty vector is undefined.
        ASSERT_EQ(context.made.size(), 1u);
        const TTestContext::TMade &made = context.made.front();
        EXPECT_EQ(made.selectionReport, c.selectionReport);
        EXPECT_EQ(made.mode, c.mode);
        ASSERT_NE(made.worker, nullptr);
        // Applied to the dereferenced pointer, typeid gives the class of the object itself. A
        // class derived from the expected one therefore fails here, where a dynamic_cast would let
        // it pass.
        EXPECT_TRUE(typeid(*made.worker) == *c.type) << typeid(*made.worker).name();
        // The window is held by a QPointer, so this also fails when the start or the maker has
        // already deleted the window.
        ASSERT_TRUE(made.window);
        EXPECT_EQ(made.window->Werker, made.worker)
            << "the report is the worker of the window it was given";
        EXPECT_EQ(made.worker->Maker.data(), host.Window());
        auto *job = dynamic_cast<TAlgDruk *>(made.worker);
        ASSERT_NE(job, nullptr);
        // The context puts an empty text at item 0 and fields 1 to 136 after it, so an item's
        // index equals its field number. Dropping that first item would shift each answer by one,
        // and field 12 would turn up at item 11.
        EXPECT_EQ(job->Answers().value(12), u"01-12-26"_s);
        EXPECT_EQ(job->Answers().value(13), u"31-12-26"_s);
        EXPECT_EQ(job->Answers().value(49), N(7, 6));
        // The reports keep their mode in different places. The dockets and pick lists have a
        // Mode() of their own, the cart sticker run is left out of this comparison, and the others
        // are read through KindWord().
        if (auto *docket = dynamic_cast<TAfBonDruk *>(made.worker)) {
            EXPECT_EQ(docket->Mode(), c.mode);
        } else if (auto *pickList = dynamic_cast<TRaaplAlgemeenDruk *>(made.worker)) {
            EXPECT_EQ(pickList->Mode(), c.mode);
        } else if (dynamic_cast<TRaapAflvKarStickDruk *>(made.worker) == nullptr) {
            EXPECT_EQ(made.worker->KindWord(), c.mode);
        }
        // The comparison works both ways: a report made with a selection must hold a dataset, and
        // one made without must hold none. Classes outside TDrukAlgemeen are passed over.
        if (auto *general = dynamic_cast<TDrukAlgemeen *>(made.worker)) {
            EXPECT_EQ(general->SelectionDataset() != nullptr, made.hadSelection)
                << "a selection report takes the selection over";
        }
        // This class reaches the KindWord() check above as well; here the mode must also have
        // arrived at the job inside the window.
        if (auto *letters = dynamic_cast<TAvbrfDrukWindow *>(made.worker)) {
            EXPECT_EQ(letters->Job().Mode(), c.mode);
        }
        // Windows are children of m_main and would otherwise pile up until TearDown. The QPointer
        // in the entry becomes null by this, but the raw worker pointer is not reset, so nothing
        // may read it afterwards.
        delete made.window.data();
    }
}

// Field 4 starts at 1, so reading 0 afterwards proves that the start itself wrote it. The result
// of Run is deliberately not part of the check.
TEST_F(QuestionStartsTest, TheStickerRunAndTheLetterQueueLeaveTheSelectionCountAtZero)
{
    for (int function : { 41, 40 }) {
        SCOPED_TRACE(function);
        TTestHost host(function, &m_main);
        host.SetAnswers({ { 4, u"1"_s } });
        host.SetRecordSelection(OrderSelection({ 7 }));
        TTestContext context(host, &m_main);
        Run(host, context);
        ASSERT_EQ(context.made.size(), 1u);
        EXPECT_EQ(host.FieldText(4), u"0"_s);
    }
    // Function 40 sends the printed letters (none here): its job sends and
    // closes, with the order keys of the selection in the send mode.
    EXPECT_TRUE(OpenWorkers<TAvbrfDrukWindow>().empty());
}

// The expected order 9, 17, 3 is neither ascending (3, 9, 17) nor the order of first choice (9, 3,
// 17), so sorting the keys or keeping a deselected order's old place would both show up.
TEST_F(QuestionStartsTest, TheDeliveryNoteJobGetsTheOrdersInTheOrderTheyWereSelected)
{
    const std::unique_ptr<TRcSlTb> selection = OrderSelection({ 9, 3, 17 });
    const QString deselected[2] = { u"001"_s, N(3, 6) };
    // Toggling a key that is already selected takes it out, which leaves 9 and 17.
    selection->ToggleSelection(deselected);
    const QString again[2] = { u"001"_s, N(3, 6) };
    selection->ToggleSelection(again); // chosen again: now the last
    // A key is the company number followed by the order number right-aligned in six positions:
    // order 9 gives 001, five spaces and 9, and order 17 gives 001, four spaces and 17.
    EXPECT_EQ(question_starts::SelectedOrderKeys(selection.get()),
        QStringList({ u"001     9"_s, u"001    17"_s, u"001     3"_s }));
    // A window without a selection hands over a null pointer, which must give an empty list.
    EXPECT_TRUE(question_starts::SelectedOrderKeys(nullptr).isEmpty());
}

// The host is given no selection, so the one found on the report can only have come into being
// during the start.
TEST_F(QuestionStartsTest, TransportPlanningWithoutSelectionPlansEveryTransporter)
{
    // Field 33 decides who is planned: relations 2 and 3 have J and relation 1 has N, which makes
    // the expected count 2.
    AddRecord(u"RELATIE"_s, { { 1, N(1, 6) }, { 2, u"KOPER"_s }, { 33, u"N"_s } });
    AddRecord(u"RELATIE"_s, { { 1, N(2, 6) }, { 2, u"VERVOER"_s }, { 33, u"J"_s } });
    AddRecord(u"RELATIE"_s, { { 1, N(3, 6) }, { 2, u"RIJDER"_s }, { 33, u"J"_s } });
    TTestHost host(30, &m_main);
    TTestContext context(host, &m_main);
    ASSERT_TRUE(Run(host, context));
    ASSERT_EQ(context.made.size(), 1u);
    auto *planning = dynamic_cast<TTransPlanning *>(context.made.front().worker);
    ASSERT_NE(planning, nullptr);
    auto *selection = dynamic_cast<TRcSlTb *>(planning->SelectionDataset());
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->SelectionCount(), 2);
    // The count alone would also be 2 if the wrong relations were chosen, so one that belongs in
    // the selection and one that does not are looked up by key.
    const QString transporter[1] = { N(2, 6) };
    EXPECT_TRUE(selection->FindSelection(transporter));
    const QString buyer[1] = { N(1, 6) };
    EXPECT_FALSE(selection->FindSelection(buyer));
}

// Function 4 without a chosen centre prints the statements of every centre.
TEST_F(QuestionStartsTest, DayStatementsWithoutSelectionPrintEveryAuctionCentre)
{
    // The first key field is padded to six positions. The lookup in the selection further down
    // uses the same padded form, because the key must match as stored.
    AddRecord(u"LOCATIE"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"Naaldwijk"_s } });
    AddRecord(u"LOCATIE"_s, { { 1, u"FH    "_s }, { 2, u"A"_s }, { 3, u"Aalsmeer"_s } });
    TTestHost host(4, &m_main);
    TTestContext context(host, &m_main);
    ASSERT_TRUE(Run(host, context));
    ASSERT_EQ(context.made.size(), 1u);
    auto *job = dynamic_cast<TDagAfsDruk *>(context.made.front().worker);
    ASSERT_NE(job, nullptr);
    auto *selection = dynamic_cast<TRcSlTb *>(job->SelectionDataset());
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->SelectionCount(), 2);
    const QString aalsmeer[2] = { u"FH    "_s, u"A"_s };
    EXPECT_TRUE(selection->FindSelection(aalsmeer));
}

// Function 9 lists the rejected delivery notes of its period directly,
// without a selection, in mode 1 (its output menu).
TEST_F(QuestionStartsTest, RejectedDayStatementsStartTheirOverview)
{
    // No answers are set, so each field the start reads comes back as an empty text, and the
    // report must still be made.
    TTestHost host(9, &m_main);
    TTestContext context(host, &m_main);
    ASSERT_TRUE(Run(host, context));
    ASSERT_EQ(context.made.size(), 1u);
    EXPECT_FALSE(context.made.front().selectionReport);
    EXPECT_EQ(context.made.front().mode, 1);
    auto *job = dynamic_cast<TDrukAfgDagaf *>(context.made.front().worker);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->DocumentName(), u"Overzicht afgekeurde Aanvoerbrieven"_s);
    EXPECT_EQ(QuestionStartTables(9), QStringList { u"DAGPTY"_s });
}

// ---- functions 5 and 61 ----

TEST_F(QuestionStartsTest, TheOrderOfADeliveryNoteIsFoundAtItsAuctionFromTheLastCartBack)
{
    // Orders 1 and 3 share an auction and order 2 has another, while all three carry note 004711.
    // The auction thus separates 2 from the others, and only the direction of the search separates
    // 3 from 1.
    AddOrder(1, u"FH    N"_s);
    AddOrder(2, u"VBA   A"_s);
    AddOrder(3, u"FH    N"_s);
    AddCart(1, 1, u"004711"_s);
    AddCart(2, 1, u"004711"_s);
    AddCart(3, 1, u"004711"_s);
    // This last cart carries another number, so a search that runs backwards has to step past it
    // to reach 004711 on the same order.
    AddCart(3, 2, u"004712"_s);

    struct TCase {
        int function;
        const char *order;
        const char *letter;
        const char *auction;
        int foundOrder; // 0: none
        // The StartKind expected on the opened window: 3 for function 5 and 5 for function 61, so
        // the two starts differ in how they open the same order.
        int kind;
    } cases[] = {
        { 5, "", "004711", "VBA", 2, 3 },
        { 5, "", "004711", "FH", 3, 3 }, // the last of the two FH orders
        { 5, "", "4711", "FH", 3, 3 }, // as typed, without the zeros
        { 61, "", "004711", "FH", 3, 5 },
        { 61, "1", "004711", "XYZ", 1, 5 }, // an order number wins over the note
        { 5, "", "4711", "XYZ", 0, 0 }, { 5, "", "004713", "FH", 0, 0 },
        { 5, "", "", "FH", 0, 0 }, // nothing to look for: no message
        { 61, "99", "004711", "", 0, 0 }, // no such order and no auction
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.function);
        SCOPED_TRACE(c.auction);
        // Messages of the previous case would otherwise be counted in this one, as the whole list
        // of shown texts is compared.
        Shown().Clear();
        TTestHost host(c.function, &m_main);
        host.SetAnswers({ { 49, QString::fromUtf8(c.order) }, { 53, QString::fromUtf8(c.letter) }, { 124, QString::fromUtf8(c.auction) } });
        TTestContext context(host, &m_main);
        EXPECT_EQ(Run(host, context), c.foundOrder != 0);
        const std::vector<TOrdkMut *> windows = OpenWorkers<TOrdkMut>();
        if (c.foundOrder == 0) {
            EXPECT_TRUE(windows.empty());
            // A message is expected only when both a note number and an auction were given. It
            // quotes the number as typed: 4711 at XYZ is reported as 4711, without the leading
            // zeros used in the search.
            const QStringList expected = *c.letter == 0 || *c.auction == 0
                ? QStringList()
                : QStringList { u"Aanvoerbrief "_s + QString::fromUtf8(c.letter) + u" bij veiling "_s + QString::fromUtf8(c.auction)
                      + u" is niet gevonden."_s };
            EXPECT_EQ(ShownTexts(TShownItem::What::GlyphWindow), expected);
            continue;
        }
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows.front()->FieldText(2).trimmed(), QString::number(c.foundOrder));
        EXPECT_EQ(windows.front()->StartKind(), c.kind);
        EXPECT_EQ(windows.front()->Maker.data(), host.Window());
        // The next case expects exactly one open order window, or none, so this one has to go
        // first.
        delete windows.front()->Venster.data();
    }
}

// ---- the jobs ----

TEST_F(QuestionStartsTest, RenumberingMovesTheLettersAndSaysSo)
{
    AddOrder(1, u"FH    N"_s);
    AddRecord(u"ORDREG"_s,
        { { 1, OrderKey(u"001"_s, u"1"_s) }, { 2, N(1, 6) }, { 3, N(1, 3) }, { 4, N(1, 3) },
            { 29, Letter(501) }, { 45, u"A"_s } });
    AddCart(1, 1, Letter(501));
    TTestHost host(16, &m_main);
    // Field 89 is the old number, 90 the new one and 124 the auction. Letter() writes them in six
    // digits with zeros, so 501 becomes 000501, the same form as in the records.
    host.SetAnswers({ { 89, Letter(501) }, { 90, Letter(502) }, { 94, u"N"_s }, { 124, u"FH"_s } });
    TTestContext context(host, &m_main);
    EXPECT_FALSE(Run(host, context)) << "back to the first field for the next note";
    // FieldOf returns a question mark when the key is not found, so a lost record cannot be
    // mistaken for a renumbered one.
    EXPECT_EQ(FieldOf(u"ORDREG"_s, { OrderKey(u"001"_s, u"1"_s), N(1, 3) }, 29), Letter(502));
    EXPECT_TRUE(ShownTexts(TShownItem::What::GlyphWindow)
                    .contains(u"De briefnummers "_s + Letter(501) + u" zijn omgenummerd naar "_s
                        + Letter(502)));

    // Once more: nothing carries 501 any longer.
    EXPECT_FALSE(Run(host, context));
    EXPECT_TRUE(ShownTexts(TShownItem::What::GlyphWindow)
                    .contains(u"Briefnummer "_s + Letter(501)
                        + u" bij veiling FH is nergens aangetroffen of is al "
                            "verzonden"_s));
}

TEST_F(QuestionStartsTest, CompactionFoldsTheMovementsIntoTheHistoryAndClosesTheWindow)
{
    // The movement is dated 10-12-26, inside the period up to 31-12-26 that the host answers with.
    // The date is stored twice, as shown and as year, month, day.
    AddRecord(u"DCSALDO"_s,
        { { 1, u"001"_s }, { 2, u"H"_s }, { 3, N(2, 6) }, { 4, u"10-12-26"_s },
            { 5, u"20261210"_s }, { 6, u"regel"_s }, { 7, u"H"_s }, { 11, N(7, 6) },
            { kPackagingFields[0], N(4, 6) } });
    TTestHost host(35, &m_main);
    host.SetAnswers({ { 30, u"31-12-26"_s } });
    TTestContext context(host, &m_main);

    // Answers are queued before the run, because the question is asked and answered while Run is
    // busy.
    Shown().AddAnswers({ kChoiceFirst }); // "Nee"
    Run(host, context);
    EXPECT_FALSE(host.Closed());
    TPackagingBalances kept(nullptr, u"001"_s, u"01-01-26"_s);
    kept.Load();
    EXPECT_EQ(kept.Rows().size(), 1u) << "Nee compacts nothing";

    Shown().AddAnswers({ kChoiceSecond }); // "Ja"
    Run(host, context);
    EXPECT_TRUE(host.Closed());
    // The balances are loaded into a new object, since kept still holds the rows read before the
    // compaction.
    TPackagingBalances rows(nullptr, u"001"_s, u"01-01-26"_s);
    rows.Load();
    EXPECT_TRUE(rows.Rows().empty());
    // The folded movement no longer appears from 01-01-26 on; it is found as one row under the
    // zero date, which is where the history is kept.
    TPackagingBalances opening(nullptr, u"001"_s, u"00-00-00"_s);
    opening.Load();
    ASSERT_EQ(opening.Rows().size(), 1u);
    EXPECT_EQ(opening.Rows()[0].description.trimmed(), u"Historie"_s);
    // The list still holds the question of the first run too, so back() picks the one answered
    // with Ja.
    const auto questions = Shown().ShownOf(TShownItem::What::Question);
    ASSERT_FALSE(questions.empty());
    EXPECT_EQ(questions.back().question.question,
        u"Beginnen met verdichten van DC-saldo's t/m Aanvoerdatum / Afleverdatum: 31-12-26 ?"_s);
    EXPECT_EQ(questions.back().question.defaultButton, kChoiceFirst) << "Nee preselected";
}

TEST_F(QuestionStartsTest, CompactionRefusesADateThatIsNone)
{
    AddRecord(u"DCSALDO"_s,
        { { 1, u"001"_s }, { 2, u"H"_s }, { 3, N(2, 6) }, { 4, u"10-12-26"_s },
            { 5, u"20261210"_s }, { 7, u"H"_s }, { 11, N(7, 6) },
            { kPackagingFields[0], N(4, 6) } });
    TTestHost host(35, &m_main);
    // February has no 31st day, so the text has the form of a date without being one.
    host.SetAnswers({ { 30, u"31-02-26"_s } });
    TTestContext context(host, &m_main);
    // Ja is queued so that compaction would go ahead if the question did come. That the answer is
    // still waiting afterwards proves that it was never asked.
    Shown().AddAnswers({ kChoiceSecond });
    EXPECT_FALSE(Run(host, context));
    EXPECT_FALSE(host.Closed());
    EXPECT_EQ(Shown().RemainingAnswers(), 1) << "nothing asked";
    TPackagingBalances rows(nullptr, u"001"_s, u"01-01-26"_s);
    rows.Load();
    EXPECT_EQ(rows.Rows().size(), 1u);
}

TEST_F(QuestionStartsTest, StandardTripsOfTheSwitchedOnDaysAreCopiedIntoTheWeek)
{
    // 6 May 2024 is the Monday of week 19, so the week answered below runs from 6 to 12 May.
    // TearDown puts the program clock back.
    SetClockFunction([] { return QDateTime(QDate(2024, 5, 6), QTime(10, 0)); });
    for (int day : { 1, 3 }) {
        AddRecord(u"RIT"_s,
            { { 1, StandardTripDateKey(day) }, { 2, N(1, 3) }, { 4, u" 6:00"_s },
                { 5, u"   101"_s }, { 12, u"J"_s }, { 13, TripWeekdayCode(day) } });
    }
    TTestHost host(54, &m_main);
    std::map<int, QString> answers { { 45, u"19"_s } };
    // Fields 115 to 121 are the switches for Monday to Sunday. Only 117 is on, the third day, so
    // the Wednesday trip must land on 8 May.
    for (int field = 115; field <= 121; ++field) {
        answers[field] = field == 117 ? u"J"_s : u"N"_s;
    }
    host.SetAnswers(answers);
    TTestContext context(host, &m_main);
    Shown().AddAnswers({ kChoiceSecond });
    EXPECT_TRUE(Run(host, context));
    EXPECT_EQ(FieldOf(u"RIT"_s, { u"20240508"_s, N(1, 3) }, 13), TripWeekdayCode(3));
    EXPECT_EQ(FieldOf(u"RIT"_s, { u"20240506"_s, N(1, 3) }, 13), u"?"_s)
        << "Monday is switched off";
    const auto questions = Shown().ShownOf(TShownItem::What::Question);
    ASSERT_FALSE(questions.empty());
    EXPECT_EQ(questions.front().question.question,
        u"Beginnen met Overnemen standaard ritten naar week:19?"_s);
}

TEST_F(QuestionStartsTest, MergingMovesTheMergedProductsRecordsToTheKeptOne)
{
    // Answer 122 is the product that stays, answer 123 the one whose
    // records move to it.
    AddRecord(u"PROD"_s, { { 1, StoredProductNumber(u"12"_s) }, { 39, u"J"_s } });
    AddRecord(u"PROD"_s, { { 1, StoredProductNumber(u"15"_s) }, { 39, u"J"_s } });
    AddRecord(u"PRODBEL"_s, { { 1, StoredProductNumber(u"12"_s) }, { 2, u"575"_s } });
    TTestHost host(55, &m_main);
    host.SetAnswers(
        { { 122, StoredProductNumber(u"15"_s) }, { 123, StoredProductNumber(u"12"_s) } });
    TTestContext context(host, &m_main);
    // The table is opened afresh on each call so that the change made by the start is seen. One
    // record exists, so the first one is the record that moves.
    const auto load = [this] {
        auto belongings = OpenTable(u"PRODBEL"_s);
        belongings->SetIndexNr(0);
        belongings->First();
        return belongings->GetFieldPadded(1);
    };
    // Nee has to come first: it must leave the record with product 12, and only then can Ja show
    // the move to 15. In the other order there would be nothing left to move.
    for (const int answer : { kChoiceFirst, kChoiceSecond }) {
        SCOPED_TRACE(answer);
        Shown().Clear();
        Shown().AddAnswers({ answer });
        Run(host, context);
        const auto questions = Shown().ShownOf(TShownItem::What::Question);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].question.lines,
            QStringList { u"Alle handelingen met product 12 zullen worden overgezet naar product: 15"_s });
        EXPECT_EQ(load(), StoredProductNumber(answer == kChoiceSecond ? u"15"_s : u"12"_s));
    }
}

TEST_F(QuestionStartsTest, DeliveryNotesOfThePeriodAreExportedAfterYes)
{
    const QString folder = m_dir.Root() + u"/uitwisseling"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        // The export folder comes from field 67 of the company record, so it must be posted before
        // the start runs.
        auto company = OpenTable(u"BEDRF"_s);
        company->EditWithRetry(2000);
        company->SetFieldText(67, folder);
        company->Post();
    }
    // The export is reached through a hook shared by the whole program, so it is filled in here
    // and emptied again at the end, or later tests would find it set.
    OrderNeighbourServices().exportDeliveryNotesFile = ExportDeliveryNotesFile;
    // The two orders differ in date where it matters: 2 December 2026 lies within the answered
    // period and 2 January 2027 just after it, so only the period can keep order 6 out.
    AddOrder(5, u"VRM   2"_s, { { order_fields::kOrderDateYmd, u"20261202"_s }, { 14, u"KLK"_s } });
    AddOrder(6, u"VRM   2"_s, { { order_fields::kOrderDateYmd, u"20270102"_s }, { 14, u"KLK"_s } });
    AddRecord(u"ORDREG"_s,
        { { 1, OrderKey(u"001"_s, u"5"_s) }, { 2, N(5, 6) }, { 3, N(1, 3) }, { 4, N(1, 3) },
            { 26, u"P"_s }, { 29, N(123456, 6) } });
    AddRecord(u"ORDREG"_s,
        { { 1, OrderKey(u"001"_s, u"6"_s) }, { 2, N(6, 6) }, { 3, N(1, 3) }, { 4, N(1, 3) },
            { 26, u"P"_s }, { 29, N(123457, 6) } });
    TTestHost host(58, &m_main);
    host.SetAnswers({ { 12, u"01-12-26"_s }, { 13, u"31-12-26"_s } });
    TTestContext context(host, &m_main);

    Shown().AddAnswers({ kChoiceFirst });
    Run(host, context);
    EXPECT_FALSE(QFile::exists(folder + u"/AANVOERBRIEVEN.TXT"_s)) << "Nee exports nothing";

    Shown().AddAnswers({ kChoiceSecond });
    EXPECT_FALSE(Run(host, context)) << "back to the first field";
    QFile file(folder + u"/AANVOERBRIEVEN.TXT"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("001     5")) << bytes.left(40).toStdString();
    EXPECT_FALSE(bytes.contains("001     6")) << "an order of another period stays out";
    OrderNeighbourServices().exportDeliveryNotesFile = {};
}

TEST_F(QuestionStartsTest, TheCleanUpStartsCloseTheWindowAsTheirJobsSay)
{
    // The answers stand in the order in which the questions are asked. For function 23 three times
    // Nee leads through three questions and leaves the window open, while Ja to the first ends the
    // start and closes it.
    const struct {
        int function;
        std::initializer_list<int> answers;
        bool closed;
    } cases[] = {
        { 14, { kChoiceFirst }, true }, // closed whatever the answer
        { 18, { kChoiceFirst }, false },
        { 23, { kChoiceFirst, kChoiceFirst, kChoiceFirst }, false },
        { 23, { kChoiceSecond }, true }, // after the archive's clean-up
        { 45, { kChoiceFirst }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.function);
        TTestHost host(c.function, &m_main);
        // One set of answers covers the fields of all these functions, so a row needs no fields of
        // its own.
        host.SetAnswers({ { 31, u"31-12-23"_s }, { 34, u"7"_s }, { 35, u"8"_s }, { 36, u"15-03-24"_s },
            { 56, u"15-03-24"_s }, { 97, u"31-12-23"_s }, { 98, u"31-12-23"_s } });
        TTestContext context(host, &m_main);
        Shown().Clear();
        Shown().AddAnswers(c.answers);
        EXPECT_TRUE(Run(host, context));
        EXPECT_EQ(host.Closed(), c.closed);
        // Nothing may be left over: an unused answer would mean that a question was skipped.
        EXPECT_EQ(Shown().RemainingAnswers(), 0);
    }
}

TEST_F(QuestionStartsTest, TheArchivingStartHandsOnItsTwoChecks)
{
    AddOrder(1, u"FH    N"_s, { { 21, u"20240314"_s }, { 68, u"J"_s } });
    TTestHost host(44, &m_main);
    host.SetAnswers({ { 93, u"N"_s }, { 125, u"N"_s } });
    host.SetRecordSelection(OrderSelection({ 1 }));
    TTestContext context(host, &m_main);
    // The start returns true even though it reports order 1 as not marked.
    EXPECT_TRUE(Run(host, context));
    EXPECT_EQ(ShownTexts(TShownItem::What::GlyphWindow).value(0),
        u"Er zijn fouten gevonden. Regels zijn niet gemarkeerd als betaald bij order(s): 1 . "_s);
    // The selection is emptied but stays with the host; it is not taken over as a selection report
    // would do. The second run therefore finds an empty selection and returns false.
    EXPECT_EQ(host.RecordSelection()->SelectionCount(), 0);
    EXPECT_FALSE(Run(host, context)) << "nothing selected any more";
}

// ---- the windows ----

TEST_F(QuestionStartsTest, WindowsOfTheJobsOpenOnceForTheQuestionWindow)
{
    AddRecord(u"RELATIE"_s, { { 1, N(12, 6) }, { 2, u"KOPER"_s } });
    AddRecord(u"RELATIE"_s, { { 1, N(13, 6) }, { 2, u"ANDER"_s } });
    {
        TTestHost host(10, &m_main);
        host.SetAnswers({ { 25, N(12, 6) } });
        TTestContext context(host, &m_main);
        EXPECT_TRUE(Run(host, context));
        // Another relation while the first window is open: that one comes
        // forward.
        host.SetFieldText(25, N(13, 6));
        EXPECT_TRUE(Run(host, context));
        const std::vector<TRlPrdTbl *> agreements = OpenWorkers<TRlPrdTbl>();
        ASSERT_EQ(agreements.size(), 1u);
        // The start returned true for relation 13, yet the open window keeps relation 12: bringing
        // it forward does not reload it.
        EXPECT_EQ(agreements.front()->Relation().trimmed(), u"12"_s);
        // With the first window gone, the next run reads field 25 again, which now holds 13, and
        // opens a new window for that relation.
        delete agreements.front()->Venster.data();
        EXPECT_TRUE(Run(host, context));
        ASSERT_EQ(OpenWorkers<TRlPrdTbl>().size(), 1u) << "a closed window is replaced";
        EXPECT_EQ(OpenWorkers<TRlPrdTbl>().front()->Relation().trimmed(), u"13"_s);
    }
    {
        TTestHost host(33, &m_main);
        host.SetAnswers({ { 41, u"01-12-26"_s } });
        TTestContext context(host, &m_main);
        EXPECT_TRUE(Run(host, context));
        EXPECT_TRUE(Run(host, context));
        const std::vector<TDCSaldo *> balances = OpenWorkers<TDCSaldo>();
        ASSERT_EQ(balances.size(), 1u) << "the second start brings the first window forward";
        EXPECT_EQ(balances.front()->Maker.data(), host.Window());
    }
    {
        TTestHost host(37, &m_main);
        host.SetAnswers({ { 13, u"31-12-26"_s }, { 59, u"KLK"_s } });
        TTestContext context(host, &m_main);
        EXPECT_TRUE(Run(host, context));
        EXPECT_TRUE(Run(host, context));
        EXPECT_EQ(OpenWorkers<TOrdRRegistrTbl>().size(), 1u);
    }
}

TEST_F(QuestionStartsTest, EveryBuiltStartNamesItsTables)
{
    for (int function : { 2, 4, 5, 10, 14, 16, 17, 18, 19, 20, 23, 26, 27, 28, 30, 32, 33, 34, 35, 37,
             38, 39, 40, 41, 42, 43, 44, 45, 53, 54, 55, 58, 59, 60, 61, 62 }) {
        SCOPED_TRACE(function);
        EXPECT_NE(QuestionStart(function), nullptr);
        EXPECT_FALSE(QuestionStartTables(function).isEmpty());
        for (const QString &table : QuestionStartTables(function)) {
            // Both spellings are tried because file names are case-sensitive on some platforms.
            EXPECT_TRUE(QFile::exists(DataDirectory + table + u".DBF"_s)
                || QFile::exists(DataDirectory + table.toLower() + u".dbf"_s))
                << table.toStdString() << " is not a table of the default dictionary";
        }
    }
    // Function numbers without a registered start must give null, which is what a caller has to
    // test for before running one.
    for (int function : { 3, 11 }) {
        EXPECT_EQ(QuestionStart(function), nullptr) << function;
    }
}

} // namespace
