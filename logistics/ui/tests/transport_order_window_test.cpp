// The transport-order window offscreen: the header's number from the company
// counter (proposed, taken at the first write), the checks of its fields and
// of the line cells, the lines written with the header (a line without
// "GLN Leverancier" dropped), and "&Verzend": saved, written as "to2.csv"
// beside the configured program, the program run and the status moved on the
// order that stays in the window.

#include "logistics/transport_orders.h"
#include "logistics/ui/transport_order_window.h"
#include "core/app_functions.h"
#include "core/message_logger.h"
#include "orders/tests/order_test_support.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"

#include <QFile>
#include <QMdiArea>
#include <QPushButton>
#include <QTemporaryDir>

using namespace orders_test;

namespace {

class TransportOrderWindowTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        auto bedrf = Open(S("BEDRF"));
        bedrf->First();
        bedrf->Edit();
        bedrf->SetFieldText(30, S("8710000000001"));
        bedrf->SetFieldText(106, S("    16"));
        bedrf->Post();
        bedrf.reset();
        Add(S("BEDRFLOC"), { { 1, S("001") }, { 2, S("    3") }, { 18, S("8710000000103") } });
        Add(S("AFLOC"), { { 1, S("    20") }, { 2, S("  4") }, { 5, S("8710000000204") } });
        Add(S("RELATIE"), { { 1, S("    20") }, { 3, S("Bloemenhandel") }, { 22, S("8710000000020") } });
        Add(S("RELATIE"),
            { { 1, S("    30") }, { 3, S("Transport Westland") }, { 22, S("8710000000030") }, { 33, S("J") },
                { 80, S("gebr") }, { 81, S("pw") }, { 82, S("https://ws") }, { 83, S("to@x.nl") } });
        Add(S("KEUZE"), { { 1, S("TROPSTS ") }, { 2, S("NW ") }, { 3, S("Nieuw") } });
        Add(S("KEUZE"), { { 1, S("TROPSTS ") }, { 2, S("OV ") }, { 3, S("Overgedragen") } });
        Add(S("KEUZE"), { { 1, S("TROPSRT ") }, { 2, S("FB ") }, { 3, S("Fustbestelling") } });
        Add(S("KEUZE"), { { 1, S("KARTYPE ") }, { 2, S("01 ") }, { 3, S("Deense kar") } });
        ASSERT_TRUE(m_programDir.isValid());
        m_program = m_programDir.filePath(S("verzender"));
        QFile program(m_program);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.close();
        auto instel = Open(S("INSTEL"));
        instel->First();
        if (instel->Eof()) {
            instel.reset();
            Add(S("INSTEL"), { { 1, S("0") }, { 106, m_program } });
        } else {
            instel->SetFieldAndPost(106, m_program);
        }
        m_main.resize(1400, 900);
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
        OrdersTest::TearDown();
    }
    TTropMut *OpenWindow()
    {
        TAlgChldVen *window = OpenWorkerWindow<TTropMut>(&m_main, &m_main, 0, 0, TableIdTROP, 0, QString(),
            QStringList(), quint16(3), TOnChosen());
        return window != nullptr ? dynamic_cast<TTropMut *>(window->Werker) : nullptr;
    }
    static bool Accepted(TAlgMut *worker, int field, const QString &text)
    {
        worker->SetFieldText(field, text);
        return worker->FieldExit(field, 1) != worker->Model().PositionOf(field);
    }
    // Types a whole line into grid row `row` (fields by TROPR number).
    static void TypeLine(TTroprTbl *lines, int row, const std::map<int, QString> &cells)
    {
        for (const auto &[field, text] : cells) {
            lines->SetCell(TTroprTbl::ColumnOf(field), row, text);
        }
        lines->Modified = true;
    }
    // A new order 16 of carrier 30, kind "FB ", status "NW ".
    void FillHeader(TTropMut *worker)
    {
        ASSERT_TRUE(Accepted(worker, 2, QString()));
        ASSERT_TRUE(Accepted(worker, 5, S("30")));
        ASSERT_TRUE(Accepted(worker, 6, S("NW")));
        ASSERT_TRUE(Accepted(worker, 8, S("FB")));
    }
    TScriptedInteraction &Shown() { return m_interaction->Get(); }

    QTemporaryDir m_programDir;
    QString m_program;
    QMdiArea m_main;
};

TEST_F(TransportOrderWindowTest, NumberProposedThenTakenAtTheFirstWriteWithItsLines)
{
    TTropMut *worker = OpenWindow();
    ASSERT_NE(worker, nullptr);
    ASSERT_NE(worker->SendButton(), nullptr);
    EXPECT_EQ(worker->SendButton()->text(), S("&Verzend"));
    // The bottom buttons stand side by side: the delete button made room
    // for Verzend and the browse buttons moved along (they covered it).
    ASSERT_NE(worker->DeleteButton(), nullptr);
    ASSERT_NE(worker->BrowsePanel(), nullptr);
    EXPECT_FALSE(worker->SendButton()->geometry().intersects(worker->DeleteButton()->geometry()));
    EXPECT_FALSE(worker->DeleteButton()->geometry().intersects(worker->BrowsePanel()->geometry()));
    ASSERT_NE(worker->Lines(), nullptr);

    FillHeader(worker);
    // Proposed twice alike: looked at, not taken.
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), S("16"));
    EXPECT_EQ(worker->GetFieldDescription(2), S("(nieuwe Transportopdracht)"));
    EXPECT_EQ(worker->GetFieldText(4), DateToText(10, WorkingDate));
    EXPECT_EQ(worker->GetFieldDescription(5), S("Transport Westland"));
    EXPECT_EQ(ProposeTransportOrderNumber(nullptr, S("001")), S("16"));

    TTroprTbl *lines = worker->Lines();
    TypeLine(lines, 1, { { 3, S("     7") }, { 5, S("001") }, { 6, S("    20") }, { 11, S("    30") } });
    // No "GLN Leverancier": not kept.
    TypeLine(lines, 2, { { 3, S("     8") }, { 6, S("    20") } });
    ASSERT_TRUE(worker->WriteRecord());
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), S("16"));
    EXPECT_FALSE(worker->IsNew());
    EXPECT_EQ(ProposeTransportOrderNumber(nullptr, S("001")), S("17"));
    EXPECT_EQ(Row(S("TROP"), { S("001"), S("      16") }, { 5, 6, 8 }), S("30|NW|FB"));
    TTransportOrderLines stored;
    ASSERT_TRUE(LoadTransportOrderLines(S("001"), S("16"), stored));
    ASSERT_EQ(stored.rows.size(), 1u);
    EXPECT_EQ(stored.rows[0].Get(3).trimmed(), S("7"));
    EXPECT_EQ(stored.rows[0].Get(2).trimmed(), S("1"));

    // Changed lines left for another order: "Yes" on the question writes
    // them under the order shown.
    TypeLine(lines, 2, { { 3, S("     9") }, { 5, S("001") } });
    Add(S("TROP"), { { 1, S("001") }, { 2, S("      30") }, { 5, S("    30") }, { 6, S("NW ") }, { 8, S("FB ") } });
    Shown().AddAnswers({ kChoiceFirst });
    ASSERT_TRUE(Accepted(worker, 2, S("30")));
    EXPECT_EQ(Shown().RemainingAnswers(), 0);
    ASSERT_TRUE(LoadTransportOrderLines(S("001"), S("16"), stored));
    ASSERT_EQ(stored.rows.size(), 2u);
    EXPECT_EQ(stored.rows[1].Get(3).trimmed(), S("9"));

    // Loading it back shows the lines; a new number starts empty.
    ASSERT_TRUE(Accepted(worker, 2, S("40")));
    EXPECT_EQ(worker->GetFieldDescription(2), S("(nieuwe Transportopdracht)"));
    EXPECT_TRUE(worker->GetFieldText(5).trimmed().isEmpty());
    ASSERT_TRUE(Accepted(worker, 2, S("16")));
    EXPECT_EQ(worker->GetFieldText(5).trimmed(), S("30"));
    EXPECT_EQ(lines->CollectLines().rows.size(), 2u);
}

TEST_F(TransportOrderWindowTest, HeaderFieldsAndLineCellsTakeOnlyKnownValues)
{
    Add(S("RELATIE"), { { 1, S("    50") }, { 3, S("Geen vervoerder") } });
    TTropMut *worker = OpenWindow();
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, 2, S("5")));
    const struct {
        int field;
        const char *text;
        bool accepted;
    } headerCases[] = {
        { 4, "31-02-2026", false }, { 4, "1-3-2026", true },
        { 5, "", false }, { 5, "50", false }, { 5, "99", false }, { 5, "30", true },
        { 6, "XX", false }, { 6, "OV", true },
        { 8, "", false }, { 8, "VE", false }, { 8, "FB", true },
    };
    for (const auto &c : headerCases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.text);
        EXPECT_EQ(Accepted(worker, c.field, S(c.text)), c.accepted);
    }
    EXPECT_EQ(worker->GetFieldText(4), S("01-03-2026"));

    TTroprTbl *lines = worker->Lines();
    ASSERT_NE(lines, nullptr);
    TypeLine(lines, 1, { { 5, S("001") }, { 6, S("    20") } });
    const struct {
        int field;
        const char *text;
        bool accepted;
        const char *shown; // what the cell holds after an accepted exit
    } cellCases[] = {
        { 5, "", true, "" }, { 5, "002", false, "" }, { 5, "001", true, "001" },
        { 6, "21", false, "" }, { 7, "20", true, "20" }, { 11, "30", true, "30" },
        { 9, "3", true, "3" }, { 9, "4", false, "" },
        { 10, "4", true, "4" }, { 10, "5", false, "" },
        { 12, "01", true, "01" }, { 12, "02", false, "" },
        { 14, "2,6", true, "3" }, { 14, "twee", false, "" },
        { 16, "", true, "" }, { 16, "30-02-2026", false, "" }, { 16, "2-3-2026", true, "02-03-2026" },
        { 17, "8.5", true, "8:05" }, { 17, "25:00", false, "" },
    };
    for (const auto &c : cellCases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.text);
        const int column = TTroprTbl::ColumnOf(c.field);
        lines->SetCell(column, 1, S(c.text));
        int nextColumn = column + 1, nextRow = 1;
        EXPECT_EQ(lines->CellExit(column, 1, 1, nextColumn, nextRow), c.accepted);
        if (c.accepted && *c.text != '\0') {
            EXPECT_EQ(lines->GetCell(column, 1).trimmed(), S(c.shown));
        }
        if (c.accepted && c.field == 16 && *c.text == '\0') {
            EXPECT_EQ(lines->GetCell(column, 1), TodayText(2)); // blank becomes today
        }
        if (c.field == 6 && !c.accepted) {
            lines->SetCell(column, 1, S("    20"));
        }
    }
}

TEST_F(TransportOrderWindowTest, SendSavesWritesTheFileRunsTheProgramAndKeepsTheOrderShown)
{
    TTropMut *worker = OpenWindow();
    ASSERT_NE(worker, nullptr);
    FillHeader(worker);
    TypeLine(worker->Lines(), 1,
        { { 3, S("     7") }, { 5, S("001") }, { 6, S("    20") }, { 7, S("    20") }, { 8, S("    20") },
            { 9, S("    3") }, { 10, S("  4") }, { 11, S("    30") }, { 12, S("01 ") }, { 14, S("  2") } });
    QStringList ran;
    worker->RunSender = [&ran](const QString &program, QString *) {
        ran << program;
        return true;
    };
    Shown().AddAnswers({ kChoiceFirst }); // the changed order is confirmed
    EXPECT_TRUE(worker->SendClick()) << TheMessageLogger->Lines().Text().toStdString();
    EXPECT_EQ(Shown().RemainingAnswers(), 0);
    EXPECT_EQ(ran, QStringList { m_program });
    QFile file(m_programDir.filePath(kTransportOrderFileName));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> records = file.readAll().split('\n');
    ASSERT_GE(records.size(), 2);
    EXPECT_EQ(records[0], QByteArray("gebr[stop]pw[stop]16[stop]https://ws[stop]to@x.nl\r"));
    EXPECT_TRUE(records[1].startsWith("DTLI[stop]8710000000020[stop]8710000000001[stop]"));
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    // NW -> VS -> OV, on the stored order and in the window, which keeps it.
    EXPECT_EQ(Row(S("TROP"), { S("001"), S("      16") }, { 6 }), S("OV"));
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), S("16"));
    EXPECT_EQ(worker->GetFieldText(6).trimmed(), S("OV"));
    EXPECT_EQ(worker->GetFieldDescription(6), S("Overgedragen"));
    EXPECT_TRUE(worker->SendButton()->isEnabled());

    // Without a program in the settings nothing is run and the status stays.
    auto instel = Open(S("INSTEL"));
    instel->First();
    instel->SetFieldAndPost(106, S("/niet/aanwezig/verzender"));
    instel.reset();
    ran.clear();
    EXPECT_FALSE(worker->SendClick());
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(Row(S("TROP"), { S("001"), S("      16") }, { 6 }), S("OV"));
}

TEST_F(TransportOrderWindowTest, SelecteerWritesTheOrderAndOpensTheCrateOrdersOfTheLine)
{
    Add(S("FUST"), { { 1, S(" 612") }, { 2, S("Kist") } });
    TTropMut *worker = OpenWindow();
    ASSERT_NE(worker, nullptr);
    FillHeader(worker);
    TypeLine(worker->Lines(), 1, { { 3, S("     7") }, { 6, S("    20") } }); // no "GLN Leverancier"
    TypeLine(worker->Lines(), 2, { { 3, S("     8") }, { 5, S("001") } });
    EXPECT_FALSE(worker->OpenCrateOrders(1)); // a line that is not kept has none
    EXPECT_TRUE(worker->IsNew());
    ASSERT_TRUE(worker->OpenCrateOrders(2));
    EXPECT_FALSE(worker->IsNew()); // written first
    TTroprfTbl *crates = worker->CrateOrders();
    ASSERT_NE(crates, nullptr);
    EXPECT_EQ(crates->LineKey(), S("001      16  2"));

    const int code = crates->FieldColumn.Get(2);
    const int quantity = crates->FieldColumn.Get(3);
    crates->SetCell(code, 1, S("999"));
    int nextColumn = quantity, nextRow = 1;
    EXPECT_FALSE(crates->CellExit(code, 1, 1, nextColumn, nextRow)); // no such packaging
    crates->SetCell(code, 1, S("612"));
    nextColumn = quantity;
    EXPECT_TRUE(crates->CellExit(code, 1, 1, nextColumn, nextRow));
    crates->SetCell(quantity, 1, S("4"));
    Add(S("FUST"), { { 1, S(" 800") }, { 2, S("Doos") } });
    crates->SetCell(code, 2, S(" 800")); // no quantity: not kept
    crates->Modified = true;
    ASSERT_TRUE(crates->SaveAll());
    TTransportCrateRows stored;
    ASSERT_TRUE(LoadTransportCrateOrders(S("001      16  2"), stored));
    ASSERT_EQ(stored.rows.size(), 1u);
    EXPECT_EQ(stored.rows[0].packaging.trimmed(), S("612"));
    EXPECT_EQ(stored.rows[0].quantity.trimmed(), S("4"));
    // The code emptied: the crate order goes.
    crates->SetCell(code, 1, QString());
    crates->SetCell(quantity, 1, QString());
    crates->Modified = true;
    ASSERT_TRUE(crates->SaveAll());
    ASSERT_TRUE(LoadTransportCrateOrders(S("001      16  2"), stored));
    EXPECT_TRUE(stored.rows.empty());

    // The same line again: the same window.
    TTroprfTbl *same = crates;
    ASSERT_TRUE(worker->OpenCrateOrders(2));
    EXPECT_EQ(worker->CrateOrders(), same);
}

TEST_F(TransportOrderWindowTest, BoundAndDeletingRemovesTheLines)
{
    BindTransportOrderWindowClasses();
    EXPECT_TRUE(static_cast<bool>(EditClassNamed(S("TTropMut"))));
    Add(S("TROP"), { { 1, S("001") }, { 2, S("       9") }, { 5, S("    30") }, { 6, S("NW ") }, { 8, S("FB ") } });
    Add(S("TROPR"), { { 1, S("001       9") }, { 2, S("  1") }, { 5, S("001") } });
    Add(S("TROPRF"), { { 1, S("001       9  1") }, { 2, S(" 612") }, { 3, S("     4") } });
    TTropMut *worker = OpenWindow();
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, 2, S("9")));
    EXPECT_EQ(worker->Lines()->CollectLines().rows.size(), 1u);
    Shown().AddAnswers({ kChoiceFirst });
    worker->Delete();
    EXPECT_EQ(Row(S("TROP"), { S("001"), S("       9") }, { 5 }), S("<none>"));
    TTransportOrderLines lines;
    ASSERT_TRUE(LoadTransportOrderLines(S("001"), S("9"), lines));
    EXPECT_TRUE(lines.rows.empty());
    TTransportCrateRows crates;
    ASSERT_TRUE(LoadTransportCrateOrders(S("001       9  1"), crates));
    EXPECT_TRUE(crates.rows.empty());
}

TEST_F(TransportOrderWindowTest, ARowInsertedAboveALineKeepsItsCrateOrdersWithIt)
{
    Add(S("TROP"), { { 1, S("001") }, { 2, S("       9") }, { 5, S("    30") }, { 6, S("NW ") }, { 8, S("FB ") } });
    Add(S("TROPR"), { { 1, S("001       9") }, { 2, S("  1") }, { 3, S("     7") }, { 5, S("001") } });
    Add(S("TROPR"), { { 1, S("001       9") }, { 2, S("  2") }, { 3, S("     8") }, { 5, S("001") } });
    Add(S("TROPRF"), { { 1, S("001       9  2") }, { 2, S(" 612") }, { 3, S("     4") } });
    TTropMut *worker = OpenWindow();
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, 2, S("9")));
    TTroprTbl *lines = worker->Lines();
    lines->InsertRowAt(2);
    TypeLine(lines, 2, { { 3, S("     5") }, { 5, S("001") } });
    ASSERT_TRUE(worker->WriteRecord());
    auto crates = [](const QString &line) {
        TTransportCrateRows stored;
        EXPECT_TRUE(LoadTransportCrateOrders(S("001       9") + line, stored));
        return stored.rows.size() == 1 ? stored.rows[0].packaging.trimmed() : QString::number(stored.rows.size());
    };
    EXPECT_EQ(crates(S("  2")), S("0")) << "the inserted line has none";
    EXPECT_EQ(crates(S("  3")), S("612")) << "order 8 took its crate orders along";
    // Saved again: nothing moves a second time.
    TypeLine(lines, 1, { { 3, S("     6") } });
    ASSERT_TRUE(worker->WriteRecord());
    EXPECT_EQ(crates(S("  2")), S("0"));
    EXPECT_EQ(crates(S("  3")), S("612"));
    ASSERT_TRUE(worker->OpenCrateOrders(3));
    EXPECT_EQ(worker->CrateOrders()->LineKey(), S("001       9  3"));
}

TEST_F(TransportOrderWindowTest, ACrateOrderAnotherWorkstationHoldsRefusesTheSaveWithAMessage)
{
    Add(S("FUST"), { { 1, S(" 612") }, { 2, S("Kist") } });
    Add(S("TROP"), { { 1, S("001") }, { 2, S("       9") }, { 5, S("    30") }, { 6, S("NW ") }, { 8, S("FB ") } });
    Add(S("TROPR"), { { 1, S("001       9") }, { 2, S("  1") }, { 5, S("001") } });
    Add(S("TROPRF"), { { 1, S("001       9  1") }, { 2, S(" 612") }, { 3, S("     4") } });
    TTropMut *worker = OpenWindow();
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, 2, S("9")));
    ASSERT_TRUE(worker->OpenCrateOrders(1));
    TTroprfTbl *crates = worker->CrateOrders();
    ASSERT_NE(crates, nullptr);
    crates->SetCell(crates->FieldColumn.Get(3), 1, S("7"));
    crates->Modified = true;
    auto other = Open(S("TROPRF"));
    other->SetIndexNr(1);
    other->First();
    other->Edit();
    bool saved = true;
    EXPECT_NO_THROW(saved = crates->SaveAll());
    EXPECT_FALSE(saved);
    EXPECT_TRUE(crates->Modified);
    EXPECT_TRUE(Shown().MessageTexts().join(S("|")).contains(S("Gegevens konden niet bewaard worden")));
    other->Cancel();
    other.reset();
    ASSERT_TRUE(crates->SaveAll());
    TTransportCrateRows stored;
    ASSERT_TRUE(LoadTransportCrateOrders(S("001       9  1"), stored));
    ASSERT_EQ(stored.rows.size(), 1u);
    EXPECT_EQ(stored.rows[0].quantity.trimmed(), S("7"));
}

} // namespace
