// The registration of delivery-note lines offscreen: the lots listed, the
// split of an overbid lot kept in balance and saved as a line of its own,
// the approval question and the day-statement marks, and the opener that
// recomputes the orders' payment status after a save.

#include "orders/ui/tests/window_test_support.h"
#include "core/scripted_interaction.h"
#include "offers/day_statement_installation.h"
#include "orders/order.h"
#include "orders/order_registration.h"
#include "orders/tests/order_test_support.h"
#include "orders/ui/delivery_note_registration_window.h"
#include "orders/ui/invoice_registration_window.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using orders_test::N;
namespace of = order_fields;
namespace lf = order_line_fields;
using Tbl = TOrdRRegistrTbl;

// Works on one order with a single lot on a delivery note. Cells are typed through the grid and
// the outcome is read back from the tables; questions are answered from the script, which must be
// filled before the step that asks.
class DeliveryNoteRegistrationWindowTest : public order_window_test::WindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenDataDirectory(false));
        // The day statements answer for their lots, as at start-up.
        InstallDayStatementLotServices();
        // The order starts with payment status B, so the N expected after a save can only come
        // from the recomputation.
        Add(u"ORDER"_s, { { of::kCompany, u"001"_s }, { of::kOrderNumber, N(7, 6) }, { of::kSalesMethod, u"KLK"_s },
                            { of::kAuctionCentre, u"FH    A"_s }, { of::kAuctionDate, u"01-03-26"_s },
                            { of::kAuctionDateYmd, u"20260301"_s }, { of::kPaymentStatus, u"B"_s },
                            { of::kRecordStatus, u"N"_s } });
        // Line 1: 10 packages of 20 on delivery note 4711; line 2 without a
        // delivery note is not a lot.
        Add(u"ORDREG"_s, { { lf::kOrderKey, OrderKey(u"001"_s, u"7"_s) }, { lf::kOrderNumber, N(7, 6) },
                             { lf::kLineNumber, N(1, 3) }, { lf::kPosition, N(1, 3) }, { lf::kKind, u"P"_s },
                             { lf::kDescription, u"Rozen"_s }, { lf::kPackages, N(10, 7) },
                             { lf::kUnitsPerPackage, N(20, 4) }, { lf::kTotalUnits, N(200, 8) },
                             { lf::kLetterNumber, u"  4711"_s }, { lf::kPaymentStatus, u" "_s } });
        Add(u"ORDREG"_s, { { lf::kOrderKey, OrderKey(u"001"_s, u"7"_s) }, { lf::kOrderNumber, N(7, 6) },
                             { lf::kLineNumber, N(2, 3) }, { lf::kPosition, N(2, 3) }, { lf::kKind, u"P"_s },
                             { lf::kDescription, u"Tulpen"_s }, { lf::kPackages, N(5, 7) } });
        m_main.resize(1400, 900);
        m_main.show();
    }
    void TearDown() override
    {
        for (QMdiSubWindow *sub : m_main.subWindowList()) {
            // Not each subwindow holds the same grid: one test also opens the invoice list. The
            // casts give null for other types, and those are skipped.
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget())) {
                if (auto *grid = dynamic_cast<TAlgTbl *>(window->Werker)) {
                    // Tests may leave typed cells unsaved; clearing the flag lets the windows
                    // close without pending changes.
                    grid->Modified = false;
                }
            }
        }
        m_main.closeAllSubWindows();
        Settle();
        // The hook is reached through the class and not through a window, so it would outlive the
        // test if it were not emptied here.
        TOrdRRegistrTbl::DayStatementWindowHook() = {};
        CloseDataDirectory();
    }
    // Fills entries 0 to 99 so that each can be addressed by its number. Entry 59 decides which
    // list the opener shows: AVV gives the delivery-note lines and FAC the invoices.
    static QStringList Answers(const char *method)
    {
        QStringList answers;
        for (int i = 0; i <= 99; ++i) {
            answers << QString();
        }
        answers[13] = u"01-03-26"_s;
        answers[42] = u"D"_s;
        answers[59] = QString::fromUtf8(method);
        return answers;
    }
    Tbl *Open(TBrowseChosen onChosen = {})
    {
        TAlgChldVen *window = OpenDeliveryNoteLineRegistration(&m_main, &m_main, Answers("AVV"), 0, 0,
                                                               std::move(onChosen));
        Settle();
        return window != nullptr ? static_cast<Tbl *>(window->Werker) : nullptr;
    }
    // Returns CellExit's verdict, false when the value is refused. Leaving the cell also updates
    // dependent cells, such as those of the lot a copy was split from.
    static bool Type(Tbl &grid, int column, int row, const QString &text)
    {
        grid.CurrentColumn = column;
        grid.CurrentRow = row;
        grid.SetCell(column, row, text);
        int nextColumn = column;
        int nextRow = row;
        return grid.CellExit(column, row, 1, nextColumn, nextRow);
    }
    static QString StoredLine(int line, int field)
    {
        auto lines = plonix::testing::OpenDataTable(u"ORDREG"_s);
        const QString key[2] = { OrderKey(u"001"_s, u"7"_s), N(line, 3) };
        // The first number is how many key fields follow: two, namely field 1 (order key) and
        // field 3 (line number).
        return lines->FindKeyFields(key, TKeyFields { 2, 1, 3 }) ? lines->GetFieldPadded(field).trimmed()
                                                                : u"<none>"_s;
    }
    TScriptedInteraction &Script() { return m_interaction->Get(); }
};

TEST_F(DeliveryNoteRegistrationWindowTest, ASplitLotIsKeptInBalanceAndSavedAsANewLine)
{
    Tbl *grid = Open();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->Venster->windowTitle(), u"Orderregistratie - Aanvoerbriefregels"_s);
    ASSERT_NE(grid->SplitButton(), nullptr);
    EXPECT_EQ(grid->GetCell(Tbl::kDescriptionColumn, 1).trimmed(), u"Rozen"_s);
    EXPECT_EQ(grid->GetCell(Tbl::kAuctionColumn, 1).trimmed(), u"FH    A"_s);
    EXPECT_TRUE(grid->GetCell(Tbl::kOrderKeyColumn, 2).trimmed().isEmpty()); // no other lot
    EXPECT_EQ(grid->CurrentColumn, Tbl::kLetterColumn);

    // The split asks a question while it runs, so the answer has to be waiting before the click.
    Script().AddAnswers({ kChoiceFirst });
    grid->CurrentRow = 1;
    grid->SplitLotClick();
    // The cursor moves to the copy, which is placed directly below its source.
    ASSERT_EQ(grid->CurrentRow, 2);
    EXPECT_EQ(grid->GetCell(Tbl::kMarkColumn, 1), u"R"_s);
    EXPECT_TRUE(grid->GetCell(Tbl::kLineNumberColumn, 2).trimmed().isEmpty());
    EXPECT_EQ(grid->GetCell(Tbl::kSourceLineColumn, 2).trimmed(), u"1"_s);
    EXPECT_TRUE(grid->Modified);

    // The overbid part on the copy: the source keeps the rest.
    ASSERT_TRUE(Type(*grid, Tbl::kLetterColumn, 2, u"4712"_s));
    // Giving 4 of the 10 packages to the copy leaves 6 on the source. With 20 units per package
    // the totals become 120 and 80, together still the original 200.
    ASSERT_TRUE(Type(*grid, Tbl::kPackagesColumn, 2, u"4"_s));
    EXPECT_EQ(grid->GetCell(Tbl::kPackagesColumn, 1).trimmed(), u"6"_s);
    EXPECT_EQ(grid->GetCell(Tbl::kTotalColumn, 1).trimmed(), u"120"_s);
    EXPECT_EQ(grid->GetCell(Tbl::kTotalColumn, 2).trimmed(), u"80"_s);
    // Once the packages are divided, the source's mark changes from R to B and the copy carries
    // the same mark.
    EXPECT_EQ(grid->GetCell(Tbl::kMarkColumn, 1), u"B"_s);
    EXPECT_EQ(grid->GetCell(Tbl::kMarkColumn, 2), u"B"_s);
    // Text that is no number is refused as a price, and the save that follows still succeeds.
    EXPECT_FALSE(Type(*grid, Tbl::kPriceColumn, 2, u"abc"_s));

    ASSERT_TRUE(grid->SaveAll());
    EXPECT_FALSE(grid->Modified);
    EXPECT_EQ(StoredLine(1, lf::kPackages), u"6"_s);
    EXPECT_EQ(StoredLine(3, lf::kPackages), u"4"_s);
    EXPECT_EQ(StoredLine(3, lf::kLetterNumber), u"4712"_s);
    // The description was never typed on the copy; it came along from the source line.
    EXPECT_EQ(StoredLine(3, lf::kDescription), u"Rozen"_s);
    // The row now is the stored line: a second save adds nothing.
    EXPECT_EQ(grid->GetCell(Tbl::kLineNumberColumn, 2).trimmed(), u"3"_s);
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(StoredLine(4, lf::kPackages), u"<none>"_s);
}

TEST_F(DeliveryNoteRegistrationWindowTest, ApprovalAsksWithoutDayStatementsAndMarksTheLots)
{
    Tbl *grid = Open();
    ASSERT_NE(grid, nullptr);
    // No lot of 4711 in the day statements: "Nee" refuses the "G".
    Script().AddAnswers({ kChoiceSecond });
    // The small letter is treated as an approval too, since it brings up the question.
    EXPECT_FALSE(Type(*grid, Tbl::kStatusColumn, 1, u"g"_s));
    // Compared without trimming: after the refusal the cell has its old blank back.
    EXPECT_EQ(grid->GetCell(Tbl::kStatusColumn, 1), u" "_s);
    ASSERT_EQ(Script().ShownOf(TShownItem::What::Question).size(), 1u);

    // The statement stores the delivery note as 004711 while the order line has it padded with
    // blanks; the two must still match. The second lot, 004712, belongs to no line here and serves
    // as a check.
    Add(u"DAGPTY"_s, { { 1, u"20260301   1"_s }, { 2, u"004711"_s }, { 26, u"O"_s }, { 43, u"001"_s } });
    Add(u"DAGPTY"_s, { { 1, u"20260301   2"_s }, { 2, u"004712"_s }, { 26, u"O"_s }, { 43, u"001"_s } });
    // Drops the question recorded earlier, so the check below sees only what the second approval
    // asks.
    Script().Clear();
    ASSERT_TRUE(Type(*grid, Tbl::kStatusColumn, 1, u"G"_s));
    EXPECT_TRUE(Script().ShownOf(TShownItem::What::Question).empty());
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(StoredLine(1, lf::kPaymentStatus), u"G"_s);
    auto lots = plonix::testing::OpenDataTable(u"DAGPTY"_s);
    std::map<QString, QString> marks;
    for (lots->First(); !lots->Eof(); lots->Next()) {
        marks[lots->GetFieldPadded(2).trimmed()] = lots->GetFieldPadded(26).trimmed();
    }
    // Only the lot of the approved delivery note goes from O to J; the other lot keeps its O.
    EXPECT_EQ(marks[u"004711"_s], u"J"_s);
    EXPECT_EQ(marks[u"004712"_s], u"O"_s);
}

TEST_F(DeliveryNoteRegistrationWindowTest, TheOpenerChoosesTheListAndRecomputesThePaymentStatusAfterASave)
{
    // The same opener is called twice with only entry 59 of the answers different, and the type of
    // the grid shows which list was chosen.
    TAlgChldVen *invoices = OpenOrderRegistration(&m_main, &m_main, Answers("FAC"), 0, 0);
    ASSERT_NE(invoices, nullptr);
    EXPECT_NE(dynamic_cast<TOrdKRegistrTbl *>(invoices->Werker), nullptr);

    TAlgChldVen *window = OpenOrderRegistration(&m_main, &m_main, Answers("AVV"), 0, 0);
    ASSERT_NE(window, nullptr);
    auto *grid = dynamic_cast<Tbl *>(window->Werker);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(Type(*grid, Tbl::kStatusColumn, 1, u"B"_s));
    // Clears what opening and typing showed, so that the progress text searched for below must
    // come from the save.
    Script().Clear();
    Script().AddAnswers({ kChoiceFirst }); // "Bent U Akkoord met deze Gegevens ?"
    grid->Save(1);
    Settle();
    EXPECT_EQ(StoredLine(1, lf::kPaymentStatus), u"B"_s);
    bool recomputed = false;
    // Other progress texts may be shown as well, so one match among them is enough.
    for (const TShownItem &item : Script().ShownOf(TShownItem::What::ProgressStart)) {
        recomputed = recomputed || item.text == u"Orderstatus doorvoeren... "_s;
    }
    EXPECT_TRUE(recomputed);
    auto orders = plonix::testing::OpenDataTable(u"ORDER"_s);
    const QString key[2] = { u"001"_s, N(7, 6) };
    // Here the key fields are 1 and 2 of ORDER, the company and the order number.
    ASSERT_TRUE(orders->FindKeyFields(key, TKeyFields { 2, 1, 2 }));
    // Line 2 is still unpaid, so the order is too.
    EXPECT_EQ(orders->GetFieldPadded(of::kPaymentStatus).trimmed(), u"N"_s);
}

TEST(DayStatementAnswersTest, TheWindowLooksSixtyOneDaysAroundTheAuctionDate)
{
    const QStringList answers = order_registration::DayStatementAnswers(u"01-03-26"_s, u"4711"_s, u" 1"_s);
    // Stops the test before entry 95 is read from a list that is too short.
    ASSERT_GT(answers.size(), 95);
    // Counting back from 1 March passes 28 days of February and 31 of January to reach 1 January,
    // and 2 more give 30 December. Forward, 31 days of March and 30 of April give 1 May.
    EXPECT_EQ(answers[12], u"30-12-25"_s);
    EXPECT_EQ(answers[13], u"01-05-26"_s);
    EXPECT_EQ(answers[53], u"4711"_s);
    EXPECT_EQ(answers[95], u" 1"_s);
}

} // namespace
