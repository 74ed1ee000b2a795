// The registration of delivery-note lines offscreen: the lots listed, the
// split of an overbid lot kept in balance and saved as a line of its own,
// the approval question and the day-statement marks, and the opener that
// recomputes the orders' payment status after a save.

#include "orders/ui/tests/window_test_support.h"
#include "core/scripted_interaction.h"
#include "orders/order.h"
#include "orders/order_registration.h"
#include "orders/ui/delivery_note_registration_window.h"
#include "orders/ui/invoice_registration_window.h"

#include <gtest/gtest.h>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }
QString N(int value, int width) { return QString::number(value).rightJustified(width, QLatin1Char(' ')); }
namespace of = order_fields;
namespace lf = order_line_fields;
using Tbl = TOrdRRegistrTbl;

class DeliveryNoteRegistrationWindowTest : public order_window_test::WindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenDataDirectory(false));
        Add(S("ORDER"), { { of::kCompany, S("001") }, { of::kOrderNumber, N(7, 6) }, { of::kSalesMethod, S("KLK") },
                            { of::kAuctionCentre, S("FH    A") }, { of::kAuctionDate, S("01-03-26") },
                            { of::kAuctionDateYmd, S("20260301") }, { of::kPaymentStatus, S("B") },
                            { of::kRecordStatus, S("N") } });
        // Line 1: 10 packages of 20 on delivery note 4711; line 2 without a
        // delivery note is not a lot.
        Add(S("ORDREG"), { { lf::kOrderKey, OrderKey(S("001"), S("7")) }, { lf::kOrderNumber, N(7, 6) },
                             { lf::kLineNumber, N(1, 3) }, { lf::kPosition, N(1, 3) }, { lf::kKind, S("P") },
                             { lf::kDescription, S("Rozen") }, { lf::kPackages, N(10, 7) },
                             { lf::kUnitsPerPackage, N(20, 4) }, { lf::kTotalUnits, N(200, 8) },
                             { lf::kLetterNumber, S("  4711") }, { lf::kPaymentStatus, S(" ") } });
        Add(S("ORDREG"), { { lf::kOrderKey, OrderKey(S("001"), S("7")) }, { lf::kOrderNumber, N(7, 6) },
                             { lf::kLineNumber, N(2, 3) }, { lf::kPosition, N(2, 3) }, { lf::kKind, S("P") },
                             { lf::kDescription, S("Tulpen") }, { lf::kPackages, N(5, 7) } });
        m_main.resize(1400, 900);
        m_main.show();
    }
    void TearDown() override
    {
        for (QMdiSubWindow *sub : m_main.subWindowList()) {
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget())) {
                if (auto *grid = dynamic_cast<TAlgTbl *>(window->Werker)) {
                    grid->Modified = false;
                }
            }
        }
        m_main.closeAllSubWindows();
        Settle();
        TOrdRRegistrTbl::DayStatementWindowHook() = {};
        CloseDataDirectory();
    }
    static QStringList Answers(const char *method)
    {
        QStringList answers;
        for (int i = 0; i <= 99; ++i) {
            answers << QString();
        }
        answers[13] = S("01-03-26");
        answers[42] = S("D");
        answers[59] = S(method);
        return answers;
    }
    Tbl *Open(TBrowseChosen onChosen = {})
    {
        TAlgChldVen *window = OpenDeliveryNoteLineRegistration(&m_main, &m_main, Answers("AVV"), 0, 0,
                                                               std::move(onChosen));
        Settle();
        return window != nullptr ? static_cast<Tbl *>(window->Werker) : nullptr;
    }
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
        auto lines = plonix::testing::OpenDataTable(S("ORDREG"));
        const QString key[2] = { OrderKey(S("001"), S("7")), N(line, 3) };
        return lines->FindKeyFields(key, TKeyFields { 2, 1, 3 }) ? lines->GetFieldPadded(field).trimmed()
                                                                : S("<none>");
    }
    TScriptedInteraction &Script() { return m_interaction->Get(); }
};

TEST_F(DeliveryNoteRegistrationWindowTest, ASplitLotIsKeptInBalanceAndSavedAsANewLine)
{
    Tbl *grid = Open();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->Venster->windowTitle(), S("Orderregistratie - Aanvoerbriefregels"));
    ASSERT_NE(grid->SplitButton(), nullptr);
    EXPECT_EQ(grid->GetCell(Tbl::kDescriptionColumn, 1).trimmed(), S("Rozen"));
    EXPECT_EQ(grid->GetCell(Tbl::kAuctionColumn, 1).trimmed(), S("FH    A"));
    EXPECT_TRUE(grid->GetCell(Tbl::kOrderKeyColumn, 2).trimmed().isEmpty()); // no other lot
    EXPECT_EQ(grid->CurrentColumn, Tbl::kLetterColumn);

    Script().AddAnswers({ kChoiceFirst });
    grid->CurrentRow = 1;
    grid->SplitLotClick();
    ASSERT_EQ(grid->CurrentRow, 2);
    EXPECT_EQ(grid->GetCell(Tbl::kMarkColumn, 1), S("R"));
    EXPECT_TRUE(grid->GetCell(Tbl::kLineNumberColumn, 2).trimmed().isEmpty());
    EXPECT_EQ(grid->GetCell(Tbl::kSourceLineColumn, 2).trimmed(), S("1"));
    EXPECT_TRUE(grid->Modified);

    // The overbid part on the copy: the source keeps the rest.
    ASSERT_TRUE(Type(*grid, Tbl::kLetterColumn, 2, S("4712")));
    ASSERT_TRUE(Type(*grid, Tbl::kPackagesColumn, 2, S("4")));
    EXPECT_EQ(grid->GetCell(Tbl::kPackagesColumn, 1).trimmed(), S("6"));
    EXPECT_EQ(grid->GetCell(Tbl::kTotalColumn, 1).trimmed(), S("120"));
    EXPECT_EQ(grid->GetCell(Tbl::kTotalColumn, 2).trimmed(), S("80"));
    EXPECT_EQ(grid->GetCell(Tbl::kMarkColumn, 1), S("B"));
    EXPECT_EQ(grid->GetCell(Tbl::kMarkColumn, 2), S("B"));
    EXPECT_FALSE(Type(*grid, Tbl::kPriceColumn, 2, S("abc")));

    ASSERT_TRUE(grid->SaveAll());
    EXPECT_FALSE(grid->Modified);
    EXPECT_EQ(StoredLine(1, lf::kPackages), S("6"));
    EXPECT_EQ(StoredLine(3, lf::kPackages), S("4"));
    EXPECT_EQ(StoredLine(3, lf::kLetterNumber), S("4712"));
    EXPECT_EQ(StoredLine(3, lf::kDescription), S("Rozen"));
    // The row now is the stored line: a second save adds nothing.
    EXPECT_EQ(grid->GetCell(Tbl::kLineNumberColumn, 2).trimmed(), S("3"));
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(StoredLine(4, lf::kPackages), S("<none>"));
}

TEST_F(DeliveryNoteRegistrationWindowTest, ApprovalAsksWithoutDayStatementsAndMarksTheLots)
{
    Tbl *grid = Open();
    ASSERT_NE(grid, nullptr);
    // No lot of 4711 in the day statements: "Nee" refuses the "G".
    Script().AddAnswers({ kChoiceSecond });
    EXPECT_FALSE(Type(*grid, Tbl::kStatusColumn, 1, S("g")));
    EXPECT_EQ(grid->GetCell(Tbl::kStatusColumn, 1), S(" "));
    ASSERT_EQ(Script().ShownOf(TShownItem::What::Question).size(), 1u);

    Add(S("DAGPTY"), { { 1, S("20260301   1") }, { 2, S("004711") }, { 26, S("O") }, { 43, S("001") } });
    Add(S("DAGPTY"), { { 1, S("20260301   2") }, { 2, S("004712") }, { 26, S("O") }, { 43, S("001") } });
    Script().Clear();
    ASSERT_TRUE(Type(*grid, Tbl::kStatusColumn, 1, S("G")));
    EXPECT_TRUE(Script().ShownOf(TShownItem::What::Question).empty());
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(StoredLine(1, lf::kPaymentStatus), S("G"));
    auto lots = plonix::testing::OpenDataTable(S("DAGPTY"));
    std::map<QString, QString> marks;
    for (lots->First(); !lots->Eof(); lots->Next()) {
        marks[lots->GetFieldPadded(2).trimmed()] = lots->GetFieldPadded(26).trimmed();
    }
    EXPECT_EQ(marks[S("004711")], S("J"));
    EXPECT_EQ(marks[S("004712")], S("O"));
}

TEST_F(DeliveryNoteRegistrationWindowTest, TheOpenerChoosesTheListAndRecomputesThePaymentStatusAfterASave)
{
    TAlgChldVen *invoices = OpenOrderRegistration(&m_main, &m_main, Answers("FAC"), 0, 0);
    ASSERT_NE(invoices, nullptr);
    EXPECT_NE(dynamic_cast<TOrdKRegistrTbl *>(invoices->Werker), nullptr);

    TAlgChldVen *window = OpenOrderRegistration(&m_main, &m_main, Answers("AVV"), 0, 0);
    ASSERT_NE(window, nullptr);
    auto *grid = dynamic_cast<Tbl *>(window->Werker);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(Type(*grid, Tbl::kStatusColumn, 1, S("B")));
    Script().Clear();
    Script().AddAnswers({ kChoiceFirst }); // "Bent U Akkoord met deze Gegevens ?"
    grid->Save(1);
    Settle();
    EXPECT_EQ(StoredLine(1, lf::kPaymentStatus), S("B"));
    bool recomputed = false;
    for (const TShownItem &item : Script().ShownOf(TShownItem::What::ProgressStart)) {
        recomputed = recomputed || item.text == S("Orderstatus doorvoeren... ");
    }
    EXPECT_TRUE(recomputed);
    auto orders = plonix::testing::OpenDataTable(S("ORDER"));
    const QString key[2] = { S("001"), N(7, 6) };
    ASSERT_TRUE(orders->FindKeyFields(key, TKeyFields { 2, 1, 2 }));
    // Line 2 is still unpaid, so the order is too.
    EXPECT_EQ(orders->GetFieldPadded(of::kPaymentStatus).trimmed(), S("N"));
}

TEST(DayStatementAnswersTest, TheWindowLooksSixtyOneDaysAroundTheAuctionDate)
{
    const QStringList answers = order_registration::DayStatementAnswers(S("01-03-26"), S("4711"), S(" 1"));
    ASSERT_GT(answers.size(), 95);
    EXPECT_EQ(answers[12], S("30-12-25"));
    EXPECT_EQ(answers[13], S("01-05-26"));
    EXPECT_EQ(answers[53], S("4711"));
    EXPECT_EQ(answers[95], S(" 1"));
}

} // namespace
