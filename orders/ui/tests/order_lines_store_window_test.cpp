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
#include "orders/ui/order_sorts_window.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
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

// Gives the three lines of order 7 what the pre-send checks ask of them.
void CompleteLines(TOrdrTbl &lines)
{
    for (int row = 1; row <= 3; ++row) {
        for (const auto &[field, text] : std::map<int, QString> { { lf::kPackaging, S(" 575") },
                 { lf::kVbnProductGroup, S("10101") }, { lf::kPackagesPerLayer, S(" 5") },
                 { lf::kLayersPerCart, S(" 4") }, { lf::kFirstCart, N(row, 4) },
                 { lf::kAuctionGroup, S("12") }, { lf::kQuality, S("A1") } }) {
            lines.SetCell(lines.Model().Columns().FirstColumnOf(field), row, text);
        }
    }
    lines.Model().RecomputeOrderLines();
    lines.Modified = true;
}

// Field n of every used record of a table, trimmed, in record order.
QStringList Column(const QString &name, int n)
{
    QStringList values;
    auto table = plonix::testing::OpenDataTable(name);
    table->SetIndexNr(0);
    for (table->First(); !table->Eof(); table->Next()) {
        if (!table->GetFieldPadded(1).trimmed().isEmpty()) {
            values << table->GetFieldPadded(n).trimmed();
        }
    }
    return values;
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

// New values stored in the sort-characteristics window reach the line's
// row (codes, values, summary), so the next save of the lines keeps them
// instead of writing the old ones back.
TEST_F(OrderLinesStoreWindowTest, SortValuesStoredInTheSortWindowSurviveTheNextSaveOfTheLines)
{
    Add(S("SRTKM"), { { 1, S("S20") }, { 2, S("Lengte") } });
    Add(S("SRTKMGW"), { { 1, S("S20") }, { 2, S("060") } });
    Add(S("SRTKMGW"), { { 1, S("S20") }, { 2, S("070") } });
    Add(S("PROD"), { { 1, S("   1234") }, { 2, S("  4711") }, { 3, S("Roos") }, { 16, S("S20") },
                       { 8, S("060") }, { 31, S("AVA") } });
    Add(S("VBNSCD"), { { 1, S("  4711") }, { 2, S("S20") }, { 3, S("1") }, { 4, S(" 1") } });
    Add(S("ORDSORT"), { { 1, S("001     7") }, { 2, N(7, 6) }, { 3, N(1, 3) }, { 4, S("S20") },
                          { 5, S("060") } });
    {
        auto table = plonix::testing::OpenDataTable(S("ORDREG"));
        table->SetIndexNr(1);
        const QString key[2] = { S("001     7"), N(1, 3) };
        ASSERT_TRUE(table->FindKeyFields(key, TKeyFields { 2, 1, 3 }));
        table->Edit();
        table->SetFieldText(6, S("    1234"));
        table->SetFieldText(7, S("AVA"));
        table->SetFieldText(71, S("S20"));
        table->SetFieldText(75, S("060"));
        table->Post();
    }
    InstallOrderLinesStore();
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->GetCell(lines->ColumnOf(lf::kSortValue1), 1).trimmed(), S("060"));

    lines->CurrentRow = 1;
    ASSERT_TRUE(lines->CellSearch(lines->ColumnOf(lf::kSortCount), 1, 2));
    Settle();
    TOrdsTbl *sorts = nullptr;
    for (QMdiSubWindow *sub : m_main.subWindowList()) {
        if (auto *child = qobject_cast<TAlgChldVen *>(sub->widget())) {
            if (auto *grid = dynamic_cast<TOrdsTbl *>(child->Werker)) {
                sorts = grid;
            }
        }
    }
    ASSERT_NE(sorts, nullptr);
    ASSERT_EQ(sorts->GetCell(TOrdsTbl::kCodeColumn, 1).trimmed(), S("S20"));
    sorts->CurrentColumn = TOrdsTbl::kValueColumn;
    sorts->CurrentRow = 1;
    sorts->SetCell(TOrdsTbl::kValueColumn, 1, S("070"));
    sorts->Modified = true;
    sorts->Save(1);
    Settle();

    // The row took what the sort window stored.
    EXPECT_EQ(lines->GetCell(lines->ColumnOf(lf::kSortValue1), 1).trimmed(), S("070"));
    EXPECT_EQ(lines->GetCell(lines->Model().Columns().FirstColumnOf(lf::kSortCode1), 1).trimmed(), S("S20"));
    const int summary = lines->Model().Columns().ColumnOfKind(order_lines::TColumnKind::SortSummary);
    ASSERT_GE(summary, 0);
    EXPECT_EQ(lines->GetCell(summary, 1).left(7), S("JNNN070"));
    EXPECT_EQ(lines->GetCell(lines->ColumnOf(lf::kSortCount), 1).trimmed(), S("1"));

    // Saving the lines keeps the new value.
    CompleteLines(*lines);
    ASSERT_TRUE(lines->SaveAll()) << m_interaction->Get().MessageTexts().join(S(" | ")).toStdString();
    EXPECT_EQ(StoredLine(1, { 71, 75 }), S("S20|070"));
    auto stored = plonix::testing::OpenDataTable(S("ORDSORT"));
    QStringList values;
    for (stored->First(); !stored->Eof(); stored->Next()) {
        if (stored->GetFieldPadded(1) == S("001     7") && stored->GetFieldPadded(3) == N(1, 3)) {
            values << stored->GetFieldPadded(4).trimmed() + S("=") + stored->GetFieldPadded(5).trimmed();
        }
    }
    EXPECT_EQ(values, QStringList({ S("S20=070") }));
}

// The mixed-lot mark of a composition line rides along in the window and
// is stored with the line.
TEST_F(OrderLinesStoreWindowTest, TheMixedLotMarkOfALineIsStored)
{
    InstallOrderLinesStore();
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    order_lines::TOrderLine line = lines->Model().Rows().Read(1);
    line.SetBoth(lf::kComposition, S("M"));
    lines->Model().Rows().Write(1, line);
    CompleteLines(*lines);
    ASSERT_TRUE(lines->SaveAll()) << m_interaction->Get().MessageTexts().join(S(" | ")).toStdString();
    EXPECT_EQ(StoredLine(1, { lf::kComposition }), S("M"));
}

// Deleting the order from the lines window removes its docket history, as
// the import's delete of an order does; another order's history stays.
TEST_F(OrderLinesStoreWindowTest, DeletingTheOrderRemovesItsDocketHistory)
{
    Add(S("ARCBON"), { { 1, S("AFBON   ") }, { 2, S("001") }, { 3, N(7, 6) }, { 9, S("AFBON   001") } });
    Add(S("ARCBON"), { { 1, S("AFBON   ") }, { 2, S("001") }, { 3, N(7, 6) }, { 9, S("AFBON   001") } });
    Add(S("ARCBON"), { { 1, S("AFBON   ") }, { 2, S("001") }, { 3, N(8, 6) }, { 9, S("AFBON   001") } });
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    m_interaction->Get().AddAnswers({ 1 });
    lines->Delete();
    Settle();
    EXPECT_EQ(StoredLine(1, { 9 }), S("<none>"));
    EXPECT_EQ(Column(S("ARCBON"), 3), QStringList({ S("8") }));
}

// "Wis regel" on a printed and sent line: the delete message is asked for,
// and the line's carts lose their letter data as the line does.
TEST_F(OrderLinesStoreWindowTest, DeletingASentLineWithdrawsTheLetterFromItsCarts)
{
    {
        auto table = plonix::testing::OpenDataTable(S("ORDREG"));
        table->SetIndexNr(1);
        const QString key[2] = { S("001     7"), N(2, 3) };
        ASSERT_TRUE(table->FindKeyFields(key, TKeyFields { 2, 1, 3 }));
        table->Edit();
        table->SetFieldText(lf::kLetterNumber, S("000100"));
        table->SetFieldText(lf::kLetterVersion, S(" 1"));
        table->SetFieldText(lf::kLetterPrinted, S("A"));
        table->SetFieldText(lf::kSendStatus, S("V"));
        table->Post();
    }
    Add(S("KARBEL"), { { 1, S("001     7") }, { 2, N(7, 6) }, { 3, N(2, 3) }, { 4, N(1, 3) }, { 5, N(2, 6) },
                         { 7, S("10") }, { 9, S("000100") }, { 10, S(" 1") }, { 11, S("001") }, { 12, S("A") },
                         { 13, S("V") }, { 14, S("000100") } });
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    lines->LeaveCell();
    lines->CurrentRow = 2;
    lines->EnterCell();
    m_interaction->Get().AddAnswers({ 1 });
    window->findChild<QPushButton *>(S("Wis regel"))->click();
    Settle();
    EXPECT_TRUE(lines->GetCell(lines->ColumnOf(lf::kDescription), 2).trimmed().isEmpty());
    EXPECT_EQ(Column(S("KARBEL"), 9), QStringList({ QString() }));
    EXPECT_EQ(Column(S("KARBEL"), 12), QStringList({ QString() }));
    EXPECT_EQ(Column(S("KARBEL"), 13), QStringList({ QString() }));
    EXPECT_EQ(StoredLine(2, { lf::kLetterNumber, lf::kSendStatus }), S("|"));
}

// Tab on the delivery-note number opens the auction's letter settings; on
// the send status of a line with a delivery note its acknowledgement.
TEST_F(OrderLinesStoreWindowTest, TheLetterNumberAndSendStatusOpenTheirWindows)
{
    Add(S("VEILING"), { { 1, S("FH    ") }, { 2, S("FloraHolland") } });
    Add(S("APERAKR"), { { 1, S("202612151125") }, { 2, S("123456") }, { 3, S(" 1") }, { 4, S("A") },
                          { 5, S("001") }, { 6, S("0") }, { 7, S("Goed verwerkt") } });
    {
        auto table = plonix::testing::OpenDataTable(S("ORDREG"));
        table->SetIndexNr(1);
        for (int line : { 1, 2 }) {
            const QString key[2] = { S("001     7"), N(line, 3) };
            ASSERT_TRUE(table->FindKeyFields(key, TKeyFields { 2, 1, 3 }));
            table->Edit();
            table->SetFieldText(lf::kLetterNumber, line == 1 ? S("123456") : S("999999"));
            table->SetFieldText(lf::kLetterVersion, S(" 1"));
            table->Post();
        }
    }
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    const auto titles = [this] {
        QStringList list;
        for (QMdiSubWindow *sub : m_main.subWindowList()) {
            list << sub->windowTitle();
        }
        return list;
    };
    const int before = int(m_main.subWindowList().size());
    EXPECT_TRUE(lines->CellSearch(lines->ColumnOf(lf::kLetterNumber), 1, 2));
    Settle();
    EXPECT_EQ(int(m_main.subWindowList().size()), before + 1);
    EXPECT_TRUE(titles().contains(S("Veilingbrief muteren"))) << titles().join(S(", ")).toStdString();

    EXPECT_TRUE(lines->CellSearch(lines->ColumnOf(lf::kSendStatus), 1, 2));
    Settle();
    EXPECT_EQ(int(m_main.subWindowList().size()), before + 2);
    // A delivery note without an acknowledgement says so.
    EXPECT_TRUE(lines->CellSearch(lines->ColumnOf(lf::kSendStatus), 2, 2));
    Settle();
    EXPECT_EQ(int(m_main.subWindowList().size()), before + 2);
    EXPECT_TRUE(m_interaction->Get().MessageTexts().contains(S("Foutbevestiging is niet aangetroffen")));
    EXPECT_FALSE(m_interaction->Get().MessageTexts().contains(
        S("Dit venster is in deze versie nog niet beschikbaar.")));
}

} // namespace
