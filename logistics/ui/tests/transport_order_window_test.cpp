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

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

// Sets up one company, one customer (relation 20), one carrier (relation 30) and a location for
// company and customer, so that each code a transport order refers to has one valid value. The
// sending program is only a file on disk and is never run.
class TransportOrderWindowTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        auto bedrf = Open(u"BEDRF"_s);
        bedrf->First();
        bedrf->Edit();
        // Field 30 is the company's own code, which comes back in the second record of the file
        // sent.
        bedrf->SetFieldText(30, u"8710000000001"_s);
        // Field 106 of the company record is the counter for transport orders: 16 is the next
        // number.
        bedrf->SetFieldText(106, u"    16"_s);
        bedrf->Post();
        bedrf.reset();
        // Location 3 belongs to company 001 and location 4, added next, to relation 20. The cell
        // test tries each number in the other's column to see that the owner is checked too.
        Add(u"BEDRFLOC"_s, { { 1, u"001"_s }, { 2, u"    3"_s }, { 18, u"8710000000103"_s } });
        Add(u"AFLOC"_s, { { 1, u"    20"_s }, { 2, u"  4"_s }, { 5, u"8710000000204"_s } });
        Add(u"RELATIE"_s, { { 1, u"    20"_s }, { 3, u"Bloemenhandel"_s }, { 22, u"8710000000020"_s } });
        // The J in field 33 is what separates this carrier from relation 50 in a later test.
        // Fields 80 to 83 come back in the first record of the file, around the order number.
        Add(u"RELATIE"_s,
            { { 1, u"    30"_s }, { 3, u"Transport Westland"_s }, { 22, u"8710000000030"_s }, { 33, u"J"_s },
                { 80, u"gebr"_s }, { 81, u"pw"_s }, { 82, u"https://ws"_s }, { 83, u"to@x.nl"_s } });
        // One table holds the codes of several lists: field 1 names the list, field 2 is the code
        // and field 3 its text. A code therefore counts only within its own list.
        Add(u"KEUZE"_s, { { 1, u"TROPSTS "_s }, { 2, u"NW "_s }, { 3, u"Nieuw"_s } });
        Add(u"KEUZE"_s, { { 1, u"TROPSTS "_s }, { 2, u"OV "_s }, { 3, u"Overgedragen"_s } });
        Add(u"KEUZE"_s, { { 1, u"TROPSRT "_s }, { 2, u"FB "_s }, { 3, u"Fustbestelling"_s } });
        Add(u"KEUZE"_s, { { 1, u"KARTYPE "_s }, { 2, u"01 "_s }, { 3, u"Deense kar"_s } });
        ASSERT_TRUE(m_programDir.isValid());
        m_program = m_programDir.filePath(u"verzender"_s);
        // An empty file is enough, because the test that sends puts its own function in place of
        // the run. It does have to exist: sending fails for a path where nothing is.
        QFile program(m_program);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.close();
        auto instel = Open(u"INSTEL"_s);
        instel->First();
        // The settings may or may not have a record already; it is changed if it is there and
        // added if not, so the tests read the program's path from the first one.
        if (instel->Eof()) {
            instel.reset();
            Add(u"INSTEL"_s, { { 1, u"0"_s }, { 106, m_program } });
        } else {
            instel->SetFieldAndPost(106, m_program);
        }
        m_main.resize(1400, 900);
        m_main.show();
    }
    // Windows are closed and deleted before the class bindings and the base class go, since they
    // still use the tables.
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // The bindings are shared by the whole program, so those made by one test would otherwise
        // still be there in the next.
        ClearEditClassBindings();
        OrdersTest::TearDown();
    }
    TTropMut *OpenWindow()
    {
        TAlgChldVen *window = OpenWorkerWindow<TTropMut>(&m_main, &m_main, 0, 0, TableIdTROP, 0, QString(),
            QStringList(), quint16(3), TOnChosen());
        return window != nullptr ? dynamic_cast<TTropMut *>(window->Werker) : nullptr;
    }
    // Enters a value and leaves the field; staying on the same position means that it was refused.
    static bool Accepted(TAlgMut *worker, int field, const QString &text)
    {
        worker->SetFieldText(field, text);
        return worker->FieldExit(field, 1) != worker->Model().PositionOf(field);
    }
    // Types a whole line into grid row `row` (fields by TROPR number).
    static void TypeLine(TTroprTbl *lines, int row, const std::map<int, QString> &cells)
    {
        // The map is keyed by field number and ColumnOf turns that into the grid's column, so the
        // tests do not depend on the order of the columns.
        for (const auto &[field, text] : cells) {
            lines->SetCell(TTroprTbl::ColumnOf(field), row, text);
        }
        // SaveAll and the header's write go by this flag, and the cells were filled by code.
        lines->Modified = true;
    }
    // A new order 16 of carrier 30, kind "FB ", status "NW ".
    void FillHeader(TTropMut *worker)
    {
        // An empty number asks for the proposal, so this has to come first: leaving the number
        // field starts the order that the other fields belong to.
        ASSERT_TRUE(Accepted(worker, 2, QString()));
        ASSERT_TRUE(Accepted(worker, 5, u"30"_s));
        ASSERT_TRUE(Accepted(worker, 6, u"NW"_s));
        ASSERT_TRUE(Accepted(worker, 8, u"FB"_s));
    }
    TScriptedInteraction &Shown() { return m_interaction->Get(); }

    // The folder goes with the fixture, so each test has its own program path and its own output
    // file.
    QTemporaryDir m_programDir;
    QString m_program;
    QMdiArea m_main;
};

TEST_F(TransportOrderWindowTest, NumberProposedThenTakenAtTheFirstWriteWithItsLines)
{
    TTropMut *worker = OpenWindow();
    ASSERT_NE(worker, nullptr);
    ASSERT_NE(worker->SendButton(), nullptr);
    EXPECT_EQ(worker->SendButton()->text(), u"&Verzend"_s);
    // The bottom buttons stand side by side: the delete button made room
    // for Verzend and the browse buttons moved along (they covered it).
    ASSERT_NE(worker->DeleteButton(), nullptr);
    ASSERT_NE(worker->BrowsePanel(), nullptr);
    EXPECT_FALSE(worker->SendButton()->geometry().intersects(worker->DeleteButton()->geometry()));
    EXPECT_FALSE(worker->DeleteButton()->geometry().intersects(worker->BrowsePanel()->geometry()));
    ASSERT_NE(worker->Lines(), nullptr);

    FillHeader(worker);
    // Proposed twice alike: looked at, not taken.
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), u"16"_s);
    EXPECT_EQ(worker->GetFieldDescription(2), u"(nieuwe Transportopdracht)"_s);
    EXPECT_EQ(worker->GetFieldText(4), DateToText(10, WorkingDate));
    EXPECT_EQ(worker->GetFieldDescription(5), u"Transport Westland"_s);
    EXPECT_EQ(ProposeTransportOrderNumber(nullptr, u"001"_s), u"16"_s);

    TTroprTbl *lines = worker->Lines();
    TypeLine(lines, 1, { { 3, u"     7"_s }, { 5, u"001"_s }, { 6, u"    20"_s }, { 11, u"    30"_s } });
    // No "GLN Leverancier": not kept.
    TypeLine(lines, 2, { { 3, u"     8"_s }, { 6, u"    20"_s } });
    // The first write takes the number for good and stores the lines along with the header.
    ASSERT_TRUE(worker->WriteRecord());
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), u"16"_s);
    EXPECT_FALSE(worker->IsNew());
    // Only now has the counter moved: before the write it still offered 16.
    EXPECT_EQ(ProposeTransportOrderNumber(nullptr, u"001"_s), u"17"_s);
    // The number is stored padded to eight places, so the key has six blanks before 16.
    EXPECT_EQ(Row(u"TROP"_s, { u"001"_s, u"      16"_s }, { 5, 6, 8 }), u"30|NW|FB"_s);
    TTransportOrderLines stored;
    ASSERT_TRUE(LoadTransportOrderLines(u"001"_s, u"16"_s, stored));
    // Two lines were typed, but the second has no field 5 and is dropped without a message.
    ASSERT_EQ(stored.rows.size(), 1u);
    EXPECT_EQ(stored.rows[0].Get(3).trimmed(), u"7"_s);
    EXPECT_EQ(stored.rows[0].Get(2).trimmed(), u"1"_s);

    // Changed lines left for another order: "Yes" on the question writes
    // them under the order shown.
    TypeLine(lines, 2, { { 3, u"     9"_s }, { 5, u"001"_s } });
    // Order 30 is stored directly, so that moving to it loads an existing order and does not start
    // a new one.
    Add(u"TROP"_s, { { 1, u"001"_s }, { 2, u"      30"_s }, { 5, u"    30"_s }, { 6, u"NW "_s }, { 8, u"FB "_s } });
    Shown().AddAnswers({ kChoiceFirst });
    ASSERT_TRUE(Accepted(worker, 2, u"30"_s));
    // No answer left over means that the question about the changed lines really was asked.
    EXPECT_EQ(Shown().RemainingAnswers(), 0);
    // The number field already says 30 at this point, yet the lines have to go to order 16, to
    // which they belong.
    ASSERT_TRUE(LoadTransportOrderLines(u"001"_s, u"16"_s, stored));
    // The second line now has its field 5, so this time it is kept.
    ASSERT_EQ(stored.rows.size(), 2u);
    EXPECT_EQ(stored.rows[1].Get(3).trimmed(), u"9"_s);

    // Loading it back shows the lines; a new number starts empty.
    ASSERT_TRUE(Accepted(worker, 2, u"40"_s));
    EXPECT_EQ(worker->GetFieldDescription(2), u"(nieuwe Transportopdracht)"_s);
    // Unlike a purchase order, which keeps its supplier, a new transport order starts without a
    // carrier.
    EXPECT_TRUE(worker->GetFieldText(5).trimmed().isEmpty());
    ASSERT_TRUE(Accepted(worker, 2, u"16"_s));
    EXPECT_EQ(worker->GetFieldText(5).trimmed(), u"30"_s);
    // Order 40 was empty, so these two lines can only have come from storage.
    EXPECT_EQ(lines->CollectLines().rows.size(), 2u);
}

TEST_F(TransportOrderWindowTest, HeaderFieldsAndLineCellsTakeOnlyKnownValues)
{
    // This relation exists but has no J in field 33, so it has to be refused as a carrier just
    // like the unknown 99.
    Add(u"RELATIE"_s, { { 1, u"    50"_s }, { 3, u"Geen vervoerder"_s } });
    TTropMut *worker = OpenWindow();
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, 2, u"5"_s));
    // The cases run in order on one window, and for each field the accepted value comes last, so
    // the order is left valid for the checks on the lines.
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
        EXPECT_EQ(Accepted(worker, c.field, QString::fromUtf8(c.text)), c.accepted);
    }
    // A date typed short is written out in full: 1-3-2026 becomes 01-03-2026.
    EXPECT_EQ(worker->GetFieldText(4), u"01-03-2026"_s);

    TTroprTbl *lines = worker->Lines();
    ASSERT_NE(lines, nullptr);
    // The locations tried below are looked up under the company and the relation of their line, so
    // these two cells are filled first.
    TypeLine(lines, 1, { { 5, u"001"_s }, { 6, u"    20"_s } });
    // An accepted value is also put in its final form. A quantity is rounded to a whole number,
    // 2,6 to 3, and a time typed with a point is read as hours and minutes, so 8.5 becomes 8:05
    // and not half past eight.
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
        lines->SetCell(column, 1, QString::fromUtf8(c.text));
        // Both are passed by reference and may be changed by the exit, so each case starts with
        // fresh ones.
        int nextColumn = column + 1, nextRow = 1;
        EXPECT_EQ(lines->CellExit(column, 1, 1, nextColumn, nextRow), c.accepted);
        // After a refusal only the answer counts, and a blank has its own check below.
        if (c.accepted && *c.text != '\0') {
            EXPECT_EQ(lines->GetCell(column, 1).trimmed(), QString::fromUtf8(c.shown));
        }
        if (c.accepted && c.field == 16 && *c.text == '\0') {
            EXPECT_EQ(lines->GetCell(column, 1), TodayText(2)); // blank becomes today
        }
        // Puts 20 back after the refused 21, so that later cases, such as location 4 that exists
        // only under relation 20, start from a known relation.
        if (c.field == 6 && !c.accepted) {
            lines->SetCell(column, 1, u"    20"_s);
        }
    }
}

TEST_F(TransportOrderWindowTest, SendSavesWritesTheFileRunsTheProgramAndKeepsTheOrderShown)
{
    TTropMut *worker = OpenWindow();
    ASSERT_NE(worker, nullptr);
    FillHeader(worker);
    // A complete line, with each code pointing to a record made in SetUp.
    TypeLine(worker->Lines(), 1,
        { { 3, u"     7"_s }, { 5, u"001"_s }, { 6, u"    20"_s }, { 7, u"    20"_s }, { 8, u"    20"_s },
            { 9, u"    3"_s }, { 10, u"  4"_s }, { 11, u"    30"_s }, { 12, u"01 "_s }, { 14, u"  2"_s } });
    QStringList ran;
    // Takes the place of starting the program: it notes the path and reports success, which lets
    // the status move on to its last step.
    worker->RunSender = [&ran](const QString &program, QString *) {
        ran << program;
        return true;
    };
    Shown().AddAnswers({ kChoiceFirst }); // the changed order is confirmed
    // The order has not been written yet, so sending has to save it first. The log is added to the
    // output because it can say why a send failed.
    EXPECT_TRUE(worker->SendClick()) << TheMessageLogger->Lines().Text().toStdString();
    EXPECT_EQ(Shown().RemainingAnswers(), 0);
    // Run exactly once, with the path from the settings.
    EXPECT_EQ(ran, QStringList { m_program });
    QFile file(m_programDir.filePath(kTransportOrderFileName));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Records end in a carriage return and a line feed; the split takes away only the line feed,
    // which is why the first record is compared with its "\r".
    const QList<QByteArray> records = file.readAll().split('\n');
    ASSERT_GE(records.size(), 2);
    // The order number stands without its padding between fields 81 and 82 of the carrier.
    EXPECT_EQ(records[0], QByteArray("gebr[stop]pw[stop]16[stop]https://ws[stop]to@x.nl\r"));
    // First the code of relation 20, then that of the company itself.
    EXPECT_TRUE(records[1].startsWith("DTLI[stop]8710000000020[stop]8710000000001[stop]"));
    // The mask keeps just the two read rights under test: neither the group nor others may read
    // the file.
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    // NW -> VS -> OV, on the stored order and in the window, which keeps it.
    EXPECT_EQ(Row(u"TROP"_s, { u"001"_s, u"      16"_s }, { 6 }), u"OV"_s);
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), u"16"_s);
    EXPECT_EQ(worker->GetFieldText(6).trimmed(), u"OV"_s);
    EXPECT_EQ(worker->GetFieldDescription(6), u"Overgedragen"_s);
    EXPECT_TRUE(worker->SendButton()->isEnabled());

    // Without a program in the settings nothing is run and the status stays.
    auto instel = Open(u"INSTEL"_s);
    instel->First();
    // The path is filled in but leads nowhere, which has to stop the send just like an empty one.
    instel->SetFieldAndPost(106, u"/niet/aanwezig/verzender"_s);
    instel.reset();
    // Forgets the first run, so that a second one would be seen.
    ran.clear();
    EXPECT_FALSE(worker->SendClick());
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(Row(u"TROP"_s, { u"001"_s, u"      16"_s }, { 6 }), u"OV"_s);
}

TEST_F(TransportOrderWindowTest, SelecteerWritesTheOrderAndOpensTheCrateOrdersOfTheLine)
{
    Add(u"FUST"_s, { { 1, u" 612"_s }, { 2, u"Kist"_s } });
    TTropMut *worker = OpenWindow();
    ASSERT_NE(worker, nullptr);
    FillHeader(worker);
    TypeLine(worker->Lines(), 1, { { 3, u"     7"_s }, { 6, u"    20"_s } }); // no "GLN Leverancier"
    TypeLine(worker->Lines(), 2, { { 3, u"     8"_s }, { 5, u"001"_s } });
    // Refused before anything is written, as the check that the order is still new shows.
    EXPECT_FALSE(worker->OpenCrateOrders(1)); // a line that is not kept has none
    EXPECT_TRUE(worker->IsNew());
    ASSERT_TRUE(worker->OpenCrateOrders(2));
    EXPECT_FALSE(worker->IsNew()); // written first
    TTroprfTbl *crates = worker->CrateOrders();
    ASSERT_NE(crates, nullptr);
    // The key is the company, the order number in eight places and the line in three. The line is
    // called 2, its row in the grid, although row 1 is not kept.
    EXPECT_EQ(crates->LineKey(), u"001      16  2"_s);

    // Columns are looked up by field number, so the test does not rely on their order.
    const int code = crates->FieldColumn.Get(2);
    const int quantity = crates->FieldColumn.Get(3);
    crates->SetCell(code, 1, u"999"_s);
    int nextColumn = quantity, nextRow = 1;
    EXPECT_FALSE(crates->CellExit(code, 1, 1, nextColumn, nextRow)); // no such packaging
    crates->SetCell(code, 1, u"612"_s);
    // The refused exit may have changed the target column, so it is set again.
    nextColumn = quantity;
    EXPECT_TRUE(crates->CellExit(code, 1, 1, nextColumn, nextRow));
    crates->SetCell(quantity, 1, u"4"_s);
    // Code 800 is made valid on purpose: the missing quantity is then the only reason to drop the
    // row.
    Add(u"FUST"_s, { { 1, u" 800"_s }, { 2, u"Doos"_s } });
    crates->SetCell(code, 2, u" 800"_s); // no quantity: not kept
    crates->Modified = true;
    ASSERT_TRUE(crates->SaveAll());
    TTransportCrateRows stored;
    ASSERT_TRUE(LoadTransportCrateOrders(u"001      16  2"_s, stored));
    ASSERT_EQ(stored.rows.size(), 1u);
    EXPECT_EQ(stored.rows[0].packaging.trimmed(), u"612"_s);
    EXPECT_EQ(stored.rows[0].quantity.trimmed(), u"4"_s);
    // The code emptied: the crate order goes.
    crates->SetCell(code, 1, QString());
    crates->SetCell(quantity, 1, QString());
    crates->Modified = true;
    // Saving has to remove the stored crate order whose row was emptied, and not just skip the
    // row.
    ASSERT_TRUE(crates->SaveAll());
    ASSERT_TRUE(LoadTransportCrateOrders(u"001      16  2"_s, stored));
    EXPECT_TRUE(stored.rows.empty());

    // The same line again: the same window.
    TTroprfTbl *same = crates;
    ASSERT_TRUE(worker->OpenCrateOrders(2));
    // A second window on the same line could overwrite what was typed in the first, so the one
    // already open is used again.
    EXPECT_EQ(worker->CrateOrders(), same);
}

TEST_F(TransportOrderWindowTest, BoundAndDeletingRemovesTheLines)
{
    BindTransportOrderWindowClasses();
    // Shows that the binding can be found by the class name, which is how a caller without the
    // type would open the window.
    EXPECT_TRUE(static_cast<bool>(EditClassNamed(u"TTropMut"_s)));
    Add(u"TROP"_s, { { 1, u"001"_s }, { 2, u"       9"_s }, { 5, u"    30"_s }, { 6, u"NW "_s }, { 8, u"FB "_s } });
    // The keys build on one another: the order's "001       9" is the start of each line, and with
    // the line number "  1" it is the key of the crate orders. Deleting the order has to clear all
    // three levels.
    Add(u"TROPR"_s, { { 1, u"001       9"_s }, { 2, u"  1"_s }, { 5, u"001"_s } });
    Add(u"TROPRF"_s, { { 1, u"001       9  1"_s }, { 2, u" 612"_s }, { 3, u"     4"_s } });
    TTropMut *worker = OpenWindow();
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, 2, u"9"_s));
    EXPECT_EQ(worker->Lines()->CollectLines().rows.size(), 1u);
    // Answers the question that Delete asks before it removes anything.
    Shown().AddAnswers({ kChoiceFirst });
    worker->Delete();
    EXPECT_EQ(Row(u"TROP"_s, { u"001"_s, u"       9"_s }, { 5 }), u"<none>"_s);
    TTransportOrderLines lines;
    // Loading succeeds for an order without lines, so the empty list has to be checked separately.
    ASSERT_TRUE(LoadTransportOrderLines(u"001"_s, u"9"_s, lines));
    EXPECT_TRUE(lines.rows.empty());
    TTransportCrateRows crates;
    ASSERT_TRUE(LoadTransportCrateOrders(u"001       9  1"_s, crates));
    EXPECT_TRUE(crates.rows.empty());
}

TEST_F(TransportOrderWindowTest, ARowInsertedAboveALineKeepsItsCrateOrdersWithIt)
{
    Add(u"TROP"_s, { { 1, u"001"_s }, { 2, u"       9"_s }, { 5, u"    30"_s }, { 6, u"NW "_s }, { 8, u"FB "_s } });
    Add(u"TROPR"_s, { { 1, u"001       9"_s }, { 2, u"  1"_s }, { 3, u"     7"_s }, { 5, u"001"_s } });
    Add(u"TROPR"_s, { { 1, u"001       9"_s }, { 2, u"  2"_s }, { 3, u"     8"_s }, { 5, u"001"_s } });
    Add(u"TROPRF"_s, { { 1, u"001       9  2"_s }, { 2, u" 612"_s }, { 3, u"     4"_s } });
    TTropMut *worker = OpenWindow();
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, 2, u"9"_s));
    TTroprTbl *lines = worker->Lines();
    lines->InsertRowAt(2);
    TypeLine(lines, 2, { { 3, u"     5"_s }, { 5, u"001"_s } });
    ASSERT_TRUE(worker->WriteRecord());
    // Gives the packaging code when a line has exactly one crate order and otherwise the number of
    // them, so "0" means none and "612" means that they arrived.
    auto crates = [](const QString &line) {
        TTransportCrateRows stored;
        EXPECT_TRUE(LoadTransportCrateOrders(u"001       9"_s + line, stored));
        return stored.rows.size() == 1 ? stored.rows[0].packaging.trimmed() : QString::number(stored.rows.size());
    };
    EXPECT_EQ(crates(u"  2"_s), u"0"_s) << "the inserted line has none";
    EXPECT_EQ(crates(u"  3"_s), u"612"_s) << "order 8 took its crate orders along";
    // Saved again: nothing moves a second time.
    TypeLine(lines, 1, { { 3, u"     6"_s } });
    ASSERT_TRUE(worker->WriteRecord());
    EXPECT_EQ(crates(u"  2"_s), u"0"_s);
    EXPECT_EQ(crates(u"  3"_s), u"612"_s);
    ASSERT_TRUE(worker->OpenCrateOrders(3));
    // The window on the crates has to follow the new number as well.
    EXPECT_EQ(worker->CrateOrders()->LineKey(), u"001       9  3"_s);
}

TEST_F(TransportOrderWindowTest, ACrateOrderAnotherWorkstationHoldsRefusesTheSaveWithAMessage)
{
    Add(u"FUST"_s, { { 1, u" 612"_s }, { 2, u"Kist"_s } });
    Add(u"TROP"_s, { { 1, u"001"_s }, { 2, u"       9"_s }, { 5, u"    30"_s }, { 6, u"NW "_s }, { 8, u"FB "_s } });
    Add(u"TROPR"_s, { { 1, u"001       9"_s }, { 2, u"  1"_s }, { 5, u"001"_s } });
    Add(u"TROPRF"_s, { { 1, u"001       9  1"_s }, { 2, u" 612"_s }, { 3, u"     4"_s } });
    TTropMut *worker = OpenWindow();
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, 2, u"9"_s));
    ASSERT_TRUE(worker->OpenCrateOrders(1));
    TTroprfTbl *crates = worker->CrateOrders();
    ASSERT_NE(crates, nullptr);
    // Changes the stored 4 into 7, so the last check can tell whether the second save got through.
    crates->SetCell(crates->FieldColumn.Get(3), 1, u"7"_s);
    crates->Modified = true;
    auto other = Open(u"TROPRF"_s);
    other->SetIndexNr(1);
    // The table has a single record, so the first one is the crate order that the window wants to
    // write.
    other->First();
    other->Edit();
    // Starts as true, so that only a real refusal makes it false.
    bool saved = true;
    EXPECT_NO_THROW(saved = crates->SaveAll());
    EXPECT_FALSE(saved);
    // The change has to stay marked as unsaved, or the second attempt would find nothing to write.
    EXPECT_TRUE(crates->Modified);
    EXPECT_TRUE(Shown().MessageTexts().join(u"|"_s).contains(u"Gegevens konden niet bewaard worden"_s));
    // Lets go of the record; the same window can then save without anything being typed again.
    other->Cancel();
    other.reset();
    ASSERT_TRUE(crates->SaveAll());
    TTransportCrateRows stored;
    ASSERT_TRUE(LoadTransportCrateOrders(u"001       9  1"_s, stored));
    ASSERT_EQ(stored.rows.size(), 1u);
    EXPECT_EQ(stored.rows[0].quantity.trimmed(), u"7"_s);
}

} // namespace
