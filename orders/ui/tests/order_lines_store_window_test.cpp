// The order lines window's save offscreen: the store hook runs the checks
// and the storing of the lines on the window's rows, so what the grid does
// not show of a stored line stays as it is stored.

#include "orders/ui/tests/window_test_support.h"
#include "core/app_functions.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/globals_qzt.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tests/template_data_directory.h"
#include "orders/order.h"
#include "orders/order_lines_actions.h"
#include "orders/order_neighbours.h"
#include "orders/ui/order_lines_actions_binding.h"
#include "orders/ui/order_lines_window.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace lf = order_line_fields;

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }
QString N(int value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char(' '));
}

class OrderLinesStoreWindowTest : public order_window_test::OrderLinesWindowFixture { };

// Fields of the ORDREG record of order 7, trimmed, joined by "|".
QString StoredLine(int line, std::initializer_list<int> fields)
{
    auto table = plonix::testing::OpenDataTable(S("ORDREG"));
    table->SetIndexNr(1);
    const QString key[2] = { S("001     7"), N(line, 3) };
    if (!table->FindKeyFields(key, TKeyFields { 2, 1, 3 })) {
        return S("<none>");
    }
    QStringList parts;
    for (int f : fields) {
        parts << table->GetFieldPadded(f).trimmed();
    }
    return parts.join(QLatin1Char('|'));
}

TEST_F(OrderLinesStoreWindowTest, TheWindowsSaveStoresItsRowsAndKeepsWhatItDoesNotShow)
{
    // Line 2 was delivered; the grid has no column for that mark.
    {
        auto table = plonix::testing::OpenDataTable(S("ORDREG"));
        table->SetIndexNr(1);
        const QString key[2] = { S("001     7"), N(2, 3) };
        ASSERT_TRUE(table->FindKeyFields(key, TKeyFields { 2, 1, 3 }));
        table->SetFieldAndPost(51, S("J"));
    }
    InstallOrderLinesStore();
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    ASSERT_LT(lines->Model().Columns().FirstColumnOf(51), 0);
    const int packages = lines->ColumnOf(lf::kPackages);
    lines->CurrentRow = 2;
    lines->SetCell(packages, 2, S("4"));
    int nextColumn = 0;
    int nextRow = 0;
    ASSERT_TRUE(lines->CellExit(packages, 2, 1, nextColumn, nextRow));
    // The lines lack what the delivery note needs: the save is refused and
    // nothing is stored.
    EXPECT_FALSE(lines->SaveAll());
    EXPECT_EQ(StoredLine(2, { 12 }), S("2"));
    EXPECT_TRUE(lines->Modified);
    EXPECT_FALSE(m_interaction->Get().ShownOf(TShownItem::What::GlyphWindow).empty());

    // Complete lines are stored.
    for (int row = 1; row <= 3; ++row) {
        for (const auto &[field, text] : std::map<int, QString> { { lf::kPackaging, S(" 575") },
                 { lf::kVbnProductGroup, S("10101") }, { lf::kPackagesPerLayer, S(" 5") },
                 { lf::kLayersPerCart, S(" 4") }, { lf::kFirstCart, N(row, 4) },
                 { lf::kAuctionGroup, S("12") }, { lf::kQuality, S("A1") } }) {
            const int column = lines->Model().Columns().FirstColumnOf(field);
            ASSERT_GE(column, 0) << field;
            lines->SetCell(column, row, text);
        }
    }
    lines->Model().RecomputeOrderLines();
    EXPECT_TRUE(lines->SaveAll())
        << m_interaction->Get().MessageTexts().join(S(" | ")).toStdString();
    EXPECT_FALSE(lines->Modified);
    EXPECT_EQ(StoredLine(2, { 9, 12, 13, 33, 51 }), S("Roos 2|4|40|G|J"));
    EXPECT_EQ(StoredLine(1, { 51, 53 }), S("N|N"));
}

TEST_F(OrderLinesStoreWindowTest, TheButtonsRunTheActions)
{
    InstallOrderLinesStore();
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    for (const char *name : { "Afdrukken", "Belading", "Wis regel", "Afdrukvoorbeeld", "Herzenden",
             "RAK-stickers", "Raaplijst", "Prognose" }) {
        EXPECT_NE(window->findChild<QPushButton *>(S(name)), nullptr) << name;
    }
    // Printing is not in this version: it says so, and the window stays.
    window->findChild<QPushButton *>(S("Afdrukken"))->click();
    Settle();
    EXPECT_TRUE(window && window->isVisible());
    EXPECT_TRUE(m_interaction->Get().MessageTexts().contains(
        S("Het afdrukken en verzenden van aanvoerbrieven is in deze versie nog niet beschikbaar. "
          "Er is niets "
          "gewijzigd.")));

    // "Wis regel" on the second line: asked once, the line leaves the window.
    lines->LeaveCell();
    lines->CurrentRow = 2;
    lines->EnterCell();
    m_interaction->Get().AddAnswers({ 1 });
    window->findChild<QPushButton *>(S("Wis regel"))->click();
    Settle();
    EXPECT_TRUE(lines->Modified);
    EXPECT_TRUE(lines->GetCell(lines->ColumnOf(lf::kDescription), 2).trimmed().isEmpty());
    EXPECT_EQ(StoredLine(2, { 9 }), S("Roos 2"));
}

// With package switch 33 the print saves, asks the trolley numbers of this
// order through the installed entry, and prints only after it was closed.
TEST_F(OrderLinesStoreWindowTest, WithSwitch33ThePrintAsksTheOrdersTrolleyNumbersFirst)
{
    auto pakket = plonix::testing::OpenDataTable(S("PAKKET"));
    pakket->EditWithRetry(2000);
    pakket->SetFieldText(33, S("J"));
    pakket->Post();
    pakket.reset();
    InstallOrderLinesStore();
    QStringList calls;
    OrderNeighbourServices().openTrolleyNumbers
        = [&](QObject *owner, const QString &company, const QString &orderNumber) {
              calls << S("trolleys %1 %2 %3").arg(company, orderNumber.trimmed(),
                  owner != nullptr ? S("owner") : S("none"));
          };
    order_lines::DeliveryNoteJobHook() = [&](QObject *, const order_lines::TLinesJob &) {
        return calls << S("print"), true;
    };
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    for (int row = 1; row <= 3; ++row) {
        for (const auto &[field, text] : std::map<int, QString> { { lf::kPackaging, S(" 575") },
                 { lf::kVbnProductGroup, S("10101") }, { lf::kPackagesPerLayer, S(" 5") },
                 { lf::kLayersPerCart, S(" 4") }, { lf::kFirstCart, N(row, 4) },
                 { lf::kAuctionGroup, S("12") }, { lf::kQuality, S("A1") } }) {
            lines->SetCell(lines->Model().Columns().FirstColumnOf(field), row, text);
        }
    }
    lines->Model().RecomputeOrderLines();
    lines->Modified = true;
    window->findChild<QPushButton *>(S("Afdrukken"))->click();
    Settle();
    order_lines::DeliveryNoteJobHook() = {};
    OrderNeighbourServices().openTrolleyNumbers = {};
    EXPECT_EQ(calls, (QStringList { S("trolleys 001 7 owner"), S("print") }))
        << m_interaction->Get().MessageTexts().join(S(" | ")).toStdString();
}

TEST_F(OrderLinesStoreWindowTest, DeletingTheOrderAsksOnceAndRemovesItsLines)
{
    // "Nee": the window closes and the lines stay.
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    m_interaction->Get().AddAnswers({ 2 });
    lines->Delete();
    Settle();
    EXPECT_FALSE(window && window->isVisible());
    EXPECT_EQ(StoredLine(1, { 9 }), S("Roos 1"));

    // "Ja": every line goes, and the window closes without asking to store.
    lines = Open(window);
    ASSERT_NE(lines, nullptr);
    m_interaction->Get().AddAnswers({ 1 });
    lines->Delete();
    Settle();
    EXPECT_FALSE(window && window->isVisible());
    for (int line = 1; line <= 3; ++line) {
        EXPECT_EQ(StoredLine(line, { 9 }), S("<none>")) << line;
    }
    const auto questions = m_interaction->Get().ShownOf(TShownItem::What::Question);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions.back().question.question, S("Wilt u deze order verwijderen?"));
    EXPECT_EQ(m_interaction->Get().UnansweredQuestions(), 0);
}

} // namespace
