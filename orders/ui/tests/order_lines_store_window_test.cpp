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
#include "orders/tests/order_test_support.h"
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

using namespace Qt::StringLiterals;

namespace lf = order_line_fields;

namespace {

using orders_test::N;

class OrderLinesStoreWindowTest : public order_window_test::OrderLinesWindowFixture { };

// Fields of the ORDREG record of order 7, trimmed, joined by "|".
QString StoredLine(int line, std::initializer_list<int> fields)
{
    auto table = plonix::testing::OpenDataTable(u"ORDREG"_s);
    table->SetIndexNr(1);
    const QString key[2] = { u"001     7"_s, N(line, 3) };
    if (!table->FindKeyFields(key, TKeyFields { 2, 1, 3 })) {
        return u"<none>"_s;
    }
    QStringList parts;
    for (int f : fields) {
        parts << table->GetFieldPadded(f).trimmed();
    }
    return parts.join(QLatin1Char('|'));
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
        auto table = plonix::testing::OpenDataTable(u"ORDREG"_s);
        table->SetIndexNr(1);
        const QString key[2] = { u"001     7"_s, N(2, 3) };
        ASSERT_TRUE(table->FindKeyFields(key, TKeyFields { 2, 1, 3 }));
        table->SetFieldAndPost(51, u"J"_s);
    }
    InstallOrderLinesStore();
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    ASSERT_LT(lines->Model().Columns().FirstColumnOf(51), 0);
    const int packages = lines->ColumnOf(lf::kPackages);
    lines->CurrentRow = 2;
    lines->SetCell(packages, 2, u"4"_s);
    int nextColumn = 0;
    int nextRow = 0;
    ASSERT_TRUE(lines->CellExit(packages, 2, 1, nextColumn, nextRow));
    // The lines lack what the delivery note needs: the save is refused and
    // nothing is stored.
    EXPECT_FALSE(lines->SaveAll());
    EXPECT_EQ(StoredLine(2, { 12 }), u"2"_s);
    EXPECT_TRUE(lines->Modified);
    EXPECT_FALSE(m_interaction->Get().ShownOf(TShownItem::What::GlyphWindow).empty());

    // Complete lines are stored.
    for (int row = 1; row <= 3; ++row) {
        for (const auto &[field, text] : std::map<int, QString> { { lf::kPackaging, u" 575"_s },
                 { lf::kVbnProductGroup, u"10101"_s }, { lf::kPackagesPerLayer, u" 5"_s },
                 { lf::kLayersPerCart, u" 4"_s }, { lf::kFirstCart, N(row, 4) },
                 { lf::kAuctionGroup, u"12"_s }, { lf::kQuality, u"A1"_s } }) {
            const int column = lines->Model().Columns().FirstColumnOf(field);
            ASSERT_GE(column, 0) << field;
            lines->SetCell(column, row, text);
        }
    }
    lines->Model().RecomputeOrderLines();
    EXPECT_TRUE(lines->SaveAll())
        << m_interaction->Get().MessageTexts().join(u" | "_s).toStdString();
    EXPECT_FALSE(lines->Modified);
    EXPECT_EQ(StoredLine(2, { 9, 12, 13, 33, 51 }), u"Roos 2|4|40|G|J"_s);
    EXPECT_EQ(StoredLine(1, { 51, 53 }), u"N|N"_s);
}

// A product chosen by its search code is stored in ORPRD right-aligned in
// the field's own width (8), as the import and the take-over store it.
TEST_F(OrderLinesStoreWindowTest, TheLinesProductIsStoredRightAlignedInItsField)
{
    Add(u"PROD"_s, { { 1, u"   1234"_s }, { 3, u"Roos Avalanche"_s }, { 31, u"AVA"_s } });
    InstallOrderLinesStore();
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    lines->CurrentRow = 1;
    lines->SetCell(lines->ColumnOf(lf::kProductSearchCode), 1, u"ava"_s);
    int nextColumn = 0;
    int nextRow = 0;
    ASSERT_TRUE(lines->CellExit(lines->ColumnOf(lf::kProductSearchCode), 1, 1, nextColumn, nextRow));
    CompleteLines(*lines);
    lines->Model().RecomputeOrderLines();
    ASSERT_TRUE(lines->SaveAll()) << m_interaction->Get().MessageTexts().join(u" | "_s).toStdString();
    auto table = plonix::testing::OpenDataTable(u"ORDREG"_s);
    table->SetIndexNr(1);
    const QString key[2] = { u"001     7"_s, N(1, 3) };
    ASSERT_TRUE(table->FindKeyFields(key, TKeyFields { 2, 1, 3 }));
    EXPECT_EQ(table->GetFieldPadded(lf::kProduct), u"    1234"_s);
    EXPECT_EQ(table->GetFieldPadded(lf::kProductSearchCode), u"AVA       "_s);
}

TEST_F(OrderLinesStoreWindowTest, TheButtonsRunTheActions)
{
    InstallOrderLinesStore();
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    for (const char *name : { "Afdrukken", "Belading", "Wis regel", "Afdrukvoorbeeld", "Herzenden",
             "RAK-stickers", "Raaplijst", "Prognose" }) {
        EXPECT_NE(window->findChild<QPushButton *>(QString::fromUtf8(name)), nullptr) << name;
    }
    // Printing is not in this version: it says so, and the window stays.
    window->findChild<QPushButton *>(u"Afdrukken"_s)->click();
    Settle();
    EXPECT_TRUE(window && window->isVisible());
    EXPECT_TRUE(m_interaction->Get().MessageTexts().contains(
        u"Het afdrukken en verzenden van aanvoerbrieven is in deze versie nog niet beschikbaar. "
          "Er is niets "
          "gewijzigd."_s));

    // "Wis regel" on the second line: asked once, the line leaves the window.
    lines->LeaveCell();
    lines->CurrentRow = 2;
    lines->EnterCell();
    m_interaction->Get().AddAnswers({ 1 });
    window->findChild<QPushButton *>(u"Wis regel"_s)->click();
    Settle();
    EXPECT_TRUE(lines->Modified);
    EXPECT_TRUE(lines->GetCell(lines->ColumnOf(lf::kDescription), 2).trimmed().isEmpty());
    EXPECT_EQ(StoredLine(2, { 9 }), u"Roos 2"_s);
}

// "Prognose" opens the installed sales forecast for the order's buyer, the
// current line's product and Monday to Sunday of the order date's week,
// over the lines window, without storing first.
TEST_F(OrderLinesStoreWindowTest, PrognoseShowsTheForecastOfTheLinesProductForTheWeekOfTheOrderDate)
{
    {
        auto table = plonix::testing::OpenDataTable(u"ORDREG"_s);
        table->SetIndexNr(1);
        const QString key[2] = { u"001     7"_s, N(2, 3) };
        ASSERT_TRUE(table->FindKeyFields(key, TKeyFields { 2, 1, 3 }));
        table->EditWithRetry(2000);
        table->SetFieldText(lf::kProduct, N(1234, 8));
        table->Post();
    }
    // Wednesday 16 December 2026.
    m_header[order_fields::kOrderDate] = u"16-12-26"_s;
    m_header[order_fields::kOrderDateYmd] = u"20261216"_s;
    QStringList calls;
    OrderNeighbourServices().openSalesForecast = [&](QWidget *owner, const QString &buyer, const QString &product,
                                                      const QDate &from, const QDate &to) {
        calls << u"%1|%2|%3|%4|%5"_s.arg(buyer, product, from.toString(u"yyyyMMdd"_s), to.toString(u"yyyyMMdd"_s),
                     owner != nullptr ? u"owner"_s : u"none"_s);
    };
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    if (lines != nullptr) {
        lines->LeaveCell();
        lines->CurrentRow = 2;
        lines->EnterCell();
        window->findChild<QPushButton *>(u"Prognose"_s)->click();
        Settle();
    }
    OrderNeighbourServices().openSalesForecast = {};
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(calls, QStringList { u"   100|    1234|20261214|20261220|owner"_s })
        << m_interaction->Get().MessageTexts().join(u" | "_s).toStdString();
    EXPECT_EQ(StoredLine(2, { 9 }), u"Roos 2"_s);
}

// With package switch 33 the print saves, asks the trolley numbers of this
// order through the installed entry, and prints only after it was closed.
TEST_F(OrderLinesStoreWindowTest, WithSwitch33ThePrintAsksTheOrdersTrolleyNumbersFirst)
{
    auto pakket = plonix::testing::OpenDataTable(u"PAKKET"_s);
    pakket->EditWithRetry(2000);
    pakket->SetFieldText(33, u"J"_s);
    pakket->Post();
    pakket.reset();
    InstallOrderLinesStore();
    QStringList calls;
    OrderNeighbourServices().openTrolleyNumbers
        = [&](QObject *owner, const QString &company, const QString &orderNumber) {
              calls << u"trolleys %1 %2 %3"_s.arg(company, orderNumber.trimmed(),
                  owner != nullptr ? u"owner"_s : u"none"_s);
          };
    order_lines::DeliveryNoteJobHook() = [&](QObject *, const order_lines::TLinesJob &) {
        return calls << u"print"_s, true;
    };
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    for (int row = 1; row <= 3; ++row) {
        for (const auto &[field, text] : std::map<int, QString> { { lf::kPackaging, u" 575"_s },
                 { lf::kVbnProductGroup, u"10101"_s }, { lf::kPackagesPerLayer, u" 5"_s },
                 { lf::kLayersPerCart, u" 4"_s }, { lf::kFirstCart, N(row, 4) },
                 { lf::kAuctionGroup, u"12"_s }, { lf::kQuality, u"A1"_s } }) {
            lines->SetCell(lines->Model().Columns().FirstColumnOf(field), row, text);
        }
    }
    lines->Model().RecomputeOrderLines();
    lines->Modified = true;
    window->findChild<QPushButton *>(u"Afdrukken"_s)->click();
    Settle();
    order_lines::DeliveryNoteJobHook() = {};
    OrderNeighbourServices().openTrolleyNumbers = {};
    EXPECT_EQ(calls, (QStringList { u"trolleys 001 7 owner"_s, u"print"_s }))
        << m_interaction->Get().MessageTexts().join(u" | "_s).toStdString();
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
    EXPECT_EQ(StoredLine(1, { 9 }), u"Roos 1"_s);

    // "Ja": every line goes, and the window closes without asking to store.
    lines = Open(window);
    ASSERT_NE(lines, nullptr);
    m_interaction->Get().AddAnswers({ 1 });
    lines->Delete();
    Settle();
    EXPECT_FALSE(window && window->isVisible());
    for (int line = 1; line <= 3; ++line) {
        EXPECT_EQ(StoredLine(line, { 9 }), u"<none>"_s) << line;
    }
    const auto questions = m_interaction->Get().ShownOf(TShownItem::What::Question);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions.back().question.question, u"Wilt u deze order verwijderen?"_s);
    EXPECT_EQ(m_interaction->Get().UnansweredQuestions(), 0);
}

// New values stored in the sort-characteristics window reach the line's
// row (codes, values, summary), so the next save of the lines keeps them
// instead of writing the old ones back.
TEST_F(OrderLinesStoreWindowTest, SortValuesStoredInTheSortWindowSurviveTheNextSaveOfTheLines)
{
    Add(u"SRTKM"_s, { { 1, u"S20"_s }, { 2, u"Lengte"_s } });
    Add(u"SRTKMGW"_s, { { 1, u"S20"_s }, { 2, u"060"_s } });
    Add(u"SRTKMGW"_s, { { 1, u"S20"_s }, { 2, u"070"_s } });
    Add(u"PROD"_s, { { 1, u"   1234"_s }, { 2, u"  4711"_s }, { 3, u"Roos"_s }, { 16, u"S20"_s },
                       { 8, u"060"_s }, { 31, u"AVA"_s } });
    Add(u"VBNSCD"_s, { { 1, u"  4711"_s }, { 2, u"S20"_s }, { 3, u"1"_s }, { 4, u" 1"_s } });
    Add(u"ORDSORT"_s, { { 1, u"001     7"_s }, { 2, N(7, 6) }, { 3, N(1, 3) }, { 4, u"S20"_s },
                          { 5, u"060"_s } });
    {
        auto table = plonix::testing::OpenDataTable(u"ORDREG"_s);
        table->SetIndexNr(1);
        const QString key[2] = { u"001     7"_s, N(1, 3) };
        ASSERT_TRUE(table->FindKeyFields(key, TKeyFields { 2, 1, 3 }));
        table->Edit();
        table->SetFieldText(6, u"    1234"_s);
        table->SetFieldText(7, u"AVA"_s);
        table->SetFieldText(71, u"S20"_s);
        table->SetFieldText(75, u"060"_s);
        table->Post();
    }
    InstallOrderLinesStore();
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->GetCell(lines->ColumnOf(lf::kSortValue1), 1).trimmed(), u"060"_s);

    // The window stores the lines before it opens their characteristics.
    CompleteLines(*lines);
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
    ASSERT_EQ(sorts->GetCell(TOrdsTbl::kCodeColumn, 1).trimmed(), u"S20"_s);
    sorts->CurrentColumn = TOrdsTbl::kValueColumn;
    sorts->CurrentRow = 1;
    sorts->SetCell(TOrdsTbl::kValueColumn, 1, u"070"_s);
    sorts->Modified = true;
    sorts->Save(1);
    Settle();

    // The row took what the sort window stored.
    EXPECT_EQ(lines->GetCell(lines->ColumnOf(lf::kSortValue1), 1).trimmed(), u"070"_s);
    EXPECT_EQ(lines->GetCell(lines->Model().Columns().FirstColumnOf(lf::kSortCode1), 1).trimmed(), u"S20"_s);
    const int summary = lines->Model().Columns().ColumnOfKind(order_lines::TColumnKind::SortSummary);
    ASSERT_GE(summary, 0);
    EXPECT_EQ(lines->GetCell(summary, 1).left(7), u"JNNN070"_s);
    EXPECT_EQ(lines->GetCell(lines->ColumnOf(lf::kSortCount), 1).trimmed(), u"1"_s);

    // Saving the lines keeps the new value.
    CompleteLines(*lines);
    ASSERT_TRUE(lines->SaveAll()) << m_interaction->Get().MessageTexts().join(u" | "_s).toStdString();
    EXPECT_EQ(StoredLine(1, { 71, 75 }), u"S20|070"_s);
    auto stored = plonix::testing::OpenDataTable(u"ORDSORT"_s);
    QStringList values;
    for (stored->First(); !stored->Eof(); stored->Next()) {
        if (stored->GetFieldPadded(1) == u"001     7"_s && stored->GetFieldPadded(3) == N(1, 3)) {
            values << stored->GetFieldPadded(4).trimmed() + u"="_s + stored->GetFieldPadded(5).trimmed();
        }
    }
    EXPECT_EQ(values, QStringList({ u"S20=070"_s }));
}

// A line typed but not yet stored has no line number for its sort
// characteristics to hang on: opening them stores the lines first.
TEST_F(OrderLinesStoreWindowTest, OpeningTheSortCharacteristicsOfANewLineStoresTheLinesFirst)
{
    Add(u"SRTKM"_s, { { 1, u"S20"_s }, { 2, u"Lengte"_s } });
    Add(u"PROD"_s, { { 1, u"   1234"_s }, { 2, u"  4711"_s }, { 3, u"Roos"_s }, { 16, u"S20"_s },
                       { 31, u"AVA"_s } });
    Add(u"VBNSCD"_s, { { 1, u"  4711"_s }, { 2, u"S20"_s }, { 3, u"1"_s }, { 4, u" 1"_s } });
    {
        auto table = plonix::testing::OpenDataTable(u"ORDREG"_s);
        table->SetIndexNr(1);
        const QString key[2] = { u"001     7"_s, N(1, 3) };
        ASSERT_TRUE(table->FindKeyFields(key, TKeyFields { 2, 1, 3 }));
        table->Edit();
        table->SetFieldText(6, u"    1234"_s);
        table->SetFieldText(7, u"AVA"_s);
        table->Post();
    }
    InstallOrderLinesStore();
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    ASSERT_GE(lines->VisibleRows, 4);
    // Row 4: a new line like line 1, typed in and not stored.
    for (int column = 0; column < lines->ColumnCount; ++column) {
        lines->SetCell(column, 4, lines->GetCell(column, 1));
    }
    for (int field : { lf::kLineNumber, 4 }) {
        const int column = lines->Model().Columns().FirstColumnOf(field);
        if (column >= 0) {
            lines->SetCell(column, 4, QString());
        }
    }
    CompleteLines(*lines, 4);
    ASSERT_EQ(StoredLine(4, { 9 }), u"<none>"_s);

    lines->CurrentRow = 4;
    ASSERT_TRUE(lines->CellSearch(lines->ColumnOf(lf::kSortCount), 4, 2));
    Settle();
    // Stored, with the next line number, and without the check of the
    // mandatory characteristics (S20 is mandatory and not given yet).
    EXPECT_EQ(StoredLine(4, { 6, 9 }), u"1234|Roos 1"_s)
        << m_interaction->Get().MessageTexts().join(u" | "_s).toStdString();
    EXPECT_FALSE(lines->Modified);
    TOrdsTbl *sorts = nullptr;
    for (QMdiSubWindow *sub : m_main.subWindowList()) {
        if (auto *child = qobject_cast<TAlgChldVen *>(sub->widget())) {
            if (auto *grid = dynamic_cast<TOrdsTbl *>(child->Werker)) {
                sorts = grid;
            }
        }
    }
    EXPECT_NE(sorts, nullptr);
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
    line.SetBoth(lf::kComposition, u"M"_s);
    lines->Model().Rows().Write(1, line);
    CompleteLines(*lines);
    ASSERT_TRUE(lines->SaveAll()) << m_interaction->Get().MessageTexts().join(u" | "_s).toStdString();
    EXPECT_EQ(StoredLine(1, { lf::kComposition }), u"M"_s);
}

// Deleting the order from the lines window removes its docket history, as
// the import's delete of an order does; another order's history stays.
TEST_F(OrderLinesStoreWindowTest, DeletingTheOrderRemovesItsDocketHistory)
{
    Add(u"ARCBON"_s, { { 1, u"AFBON   "_s }, { 2, u"001"_s }, { 3, N(7, 6) }, { 9, u"AFBON   001"_s } });
    Add(u"ARCBON"_s, { { 1, u"AFBON   "_s }, { 2, u"001"_s }, { 3, N(7, 6) }, { 9, u"AFBON   001"_s } });
    Add(u"ARCBON"_s, { { 1, u"AFBON   "_s }, { 2, u"001"_s }, { 3, N(8, 6) }, { 9, u"AFBON   001"_s } });
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    m_interaction->Get().AddAnswers({ 1 });
    lines->Delete();
    Settle();
    EXPECT_EQ(StoredLine(1, { 9 }), u"<none>"_s);
    EXPECT_EQ(Column(u"ARCBON"_s, 3), QStringList({ u"8"_s }));
}

// "Wis regel" on a printed and sent line: the delete message is asked for,
// and the line's carts lose their letter data as the line does.
TEST_F(OrderLinesStoreWindowTest, DeletingASentLineWithdrawsTheLetterFromItsCarts)
{
    {
        auto table = plonix::testing::OpenDataTable(u"ORDREG"_s);
        table->SetIndexNr(1);
        const QString key[2] = { u"001     7"_s, N(2, 3) };
        ASSERT_TRUE(table->FindKeyFields(key, TKeyFields { 2, 1, 3 }));
        table->Edit();
        table->SetFieldText(lf::kLetterNumber, u"000100"_s);
        table->SetFieldText(lf::kLetterVersion, u" 1"_s);
        table->SetFieldText(lf::kLetterPrinted, u"A"_s);
        table->SetFieldText(lf::kSendStatus, u"V"_s);
        table->Post();
    }
    Add(u"KARBEL"_s, { { 1, u"001     7"_s }, { 2, N(7, 6) }, { 3, N(2, 3) }, { 4, N(1, 3) }, { 5, N(2, 6) },
                         { 7, u"10"_s }, { 9, u"000100"_s }, { 10, u" 1"_s }, { 11, u"001"_s }, { 12, u"A"_s },
                         { 13, u"V"_s }, { 14, u"000100"_s } });
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    lines->LeaveCell();
    lines->CurrentRow = 2;
    lines->EnterCell();
    m_interaction->Get().AddAnswers({ 1 });
    window->findChild<QPushButton *>(u"Wis regel"_s)->click();
    Settle();
    EXPECT_TRUE(lines->GetCell(lines->ColumnOf(lf::kDescription), 2).trimmed().isEmpty());
    EXPECT_EQ(Column(u"KARBEL"_s, 9), QStringList({ QString() }));
    EXPECT_EQ(Column(u"KARBEL"_s, 12), QStringList({ QString() }));
    EXPECT_EQ(Column(u"KARBEL"_s, 13), QStringList({ QString() }));
    EXPECT_EQ(StoredLine(2, { lf::kLetterNumber, lf::kSendStatus }), u"|"_s);
}

// Tab on the delivery-note number opens the auction's letter settings; on
// the send status of a line with a delivery note its acknowledgement.
TEST_F(OrderLinesStoreWindowTest, TheLetterNumberAndSendStatusOpenTheirWindows)
{
    Add(u"VEILING"_s, { { 1, u"FH    "_s }, { 2, u"FloraHolland"_s } });
    Add(u"APERAKR"_s, { { 1, u"202612151125"_s }, { 2, u"123456"_s }, { 3, u" 1"_s }, { 4, u"A"_s },
                          { 5, u"001"_s }, { 6, u"0"_s }, { 7, u"Goed verwerkt"_s } });
    {
        auto table = plonix::testing::OpenDataTable(u"ORDREG"_s);
        table->SetIndexNr(1);
        for (int line : { 1, 2 }) {
            const QString key[2] = { u"001     7"_s, N(line, 3) };
            ASSERT_TRUE(table->FindKeyFields(key, TKeyFields { 2, 1, 3 }));
            table->Edit();
            table->SetFieldText(lf::kLetterNumber, line == 1 ? u"123456"_s : u"999999"_s);
            table->SetFieldText(lf::kLetterVersion, u" 1"_s);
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
    EXPECT_TRUE(titles().contains(u"Veilingbrief muteren"_s)) << titles().join(u", "_s).toStdString();

    EXPECT_TRUE(lines->CellSearch(lines->ColumnOf(lf::kSendStatus), 1, 2));
    Settle();
    EXPECT_EQ(int(m_main.subWindowList().size()), before + 2);
    // A delivery note without an acknowledgement says so.
    EXPECT_TRUE(lines->CellSearch(lines->ColumnOf(lf::kSendStatus), 2, 2));
    Settle();
    EXPECT_EQ(int(m_main.subWindowList().size()), before + 2);
    EXPECT_TRUE(m_interaction->Get().MessageTexts().contains(u"Foutbevestiging is niet aangetroffen"_s));
    EXPECT_FALSE(m_interaction->Get().MessageTexts().contains(
        u"Dit venster is in deze versie nog niet beschikbaar."_s));
}

} // namespace
