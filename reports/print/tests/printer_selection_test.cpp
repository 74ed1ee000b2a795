// The printer selection window and the BI mutation list, offscreen on a data
// directory of the default dictionary: what a typed selection code loads or
// starts, which printer codes can be left, what is stored, and how many
// information lines the list reads.

#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "printing/tests/printing_test_support.h"
#include "reports/print/printer_selection.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/worker.h"

#include <QCoreApplication>
#include <QMdiArea>

using namespace Qt::StringLiterals;
using namespace printing_test;

namespace {

// Tests the printer selection editor through its fields and the BI mutation list through its
// loaded rows, both on records the tests write themselves. SetUp stores two printers and one
// selection, and OpenEditor builds the editor by way of the edit class registry. Accepted then
// plays the user's typing, and Stored reads the table back to see what Save left there. The last
// test needs no window or table and checks the list's placement arithmetic alone.
QString PrinterSelectionN(int value, int width) { return QString::number(value).rightJustified(width, QLatin1Char(' ')); }

class PrinterSelectionTest : public PrintingTest {
protected:
    void SetUp() override
    {
        PrintingTest::SetUp();
        // The numeric code is stored right-justified as "   3". The DRKSEL record below refers to
        // it with the same padding, so the printer's name can be found from the selection.
        AddRecord(u"DRKGEG"_s, { { 1, PrinterSelectionN(3, 4) }, { 2, u"Laserprinter expeditie"_s }, { 3, u"expeditie"_s } });
        AddRecord(u"DRKGEG"_s, { { 1, u"ETI"_s }, { 2, u"Etiketten"_s }, { 3, u"etiketten"_s } });
        AddRecord(u"DRKSEL"_s, { { 1, u"AFL"_s }, { 2, PrinterSelectionN(3, 4) }, { 3, u"Afleverbonnen"_s } });
        m_main.resize(1200, 900);
        m_main.show();
    }
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        // findChildren returns its own list, so deleting while looping is fine. Only direct
        // children are taken, because nested ones go with their parent.
        for (QWidget *child : m_main.findChildren<TAlgChldVen *>(Qt::FindDirectChildrenOnly)) {
            delete child;
        }
        // A deferred delete may post further events, hence several rounds; the DeferredDelete
        // events are sent by name because processEvents alone may leave them waiting.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ClearEditClassBindings();
        PrintingTest::TearDown();
    }
    TDrslMut *OpenEditor()
    {
        BindPrinterSelectionWindowClasses();
        const TEditClass constructor = EditClassNamed(u"TDrslMut"_s);
        EXPECT_TRUE(bool(constructor));
        auto *window = new TAlgChldVen(&m_main);
        TEditClassRequest request;
        request.maker = &m_main;
        request.tableId = TableIdDRKSEL;
        request.openMode = 0;
        request.kind = 3;
        window->Werker = constructor(window, request);
        // Gives null when the registry made another kind of worker, so callers check the result
        // first.
        return dynamic_cast<TDrslMut *>(window->Werker);
    }
    // Typing into a field and leaving it, as the user does.
    static bool Accepted(TAlgMut *worker, int field, const QString &text)
    {
        worker->EnterField(field);
        worker->SetFieldText(field, text);
        worker->LeaveField(field);
        // FieldExit answers the position to go to next. The field's own position means it was not
        // left, so the text was refused.
        return worker->FieldExit(field, 1) != worker->Model().PositionOf(field);
    }
    // Gives fields 2 and 3 trimmed as "ETI|Raaplijsten", or "?" when the code is not in the table.
    QString Stored(const QString &code)
    {
        auto table = OpenTable(u"DRKSEL"_s);
        table->SetIndexNr(1);
        const QString key[1] = { code.leftJustified(4) };
        // Field 1 is compared with the padded key as well, so a search that ends on another code
        // also gives "?".
        return table->FindKeyValues(key) && table->GetFieldPadded(1) == key[0]
            ? table->GetFieldText(2).trimmed() + u"|"_s + table->GetFieldText(3).trimmed()
            : u"?"_s;
    }

    QMdiArea m_main;
};

TEST_F(PrinterSelectionTest, AnExistingCodeLoadsItsSelectionAndANewOneIsWrittenAsNew)
{
    TDrslMut *editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(Accepted(editor, 1, u"AFL"_s));
    EXPECT_EQ(editor->GetFieldText(2).trimmed(), u"3"_s);
    EXPECT_EQ(editor->GetFieldText(3).trimmed(), u"Afleverbonnen"_s);
    EXPECT_EQ(editor->GetFieldDescription(2), u"Laserprinter expeditie"_s);
    EXPECT_EQ(editor->GetFieldDescription(1), QString());

    ASSERT_TRUE(Accepted(editor, 1, u"RAAP"_s));
    EXPECT_EQ(editor->GetFieldDescription(1), u"(nieuwe printerselectie)"_s);
    ASSERT_TRUE(Accepted(editor, 2, u"ETI"_s));
    ASSERT_TRUE(Accepted(editor, 3, u"Raaplijsten"_s));
    editor->EnterField(3);
    // Queued before Save, so that a question put during the save is answered with the first
    // choice.
    Shown().AddAnswers({ kChoiceFirst });
    editor->Save();
    EXPECT_EQ(Stored(u"RAAP"_s), u"ETI|Raaplijsten"_s);
    // The selection that was shown before is still as it was.
    EXPECT_EQ(Stored(u"AFL"_s), u"3|Afleverbonnen"_s);
}

TEST_F(PrinterSelectionTest, OnlyAKnownPrinterCodeCanBeLeftAndATypedNumberFindsItsCode)
{
    TDrslMut *editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(Accepted(editor, 1, u"NIEUW"_s));
    const struct {
        const char *typed;
        bool accepted;
        const char *stored;
        const char *name;
    } cases[] = {
        { "", false, "", "" },
        { "99", false, "99", "" },
        { "XYZ", false, "XYZ", "" },
        { "3", true, "   3", "Laserprinter expeditie" },
        { "ETI", true, "ETI ", "Etiketten" },
    };
    // All cases run in one editor: a refused text stays in field 2 until the next case types over
    // it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(Accepted(editor, 2, QString::fromUtf8(c.typed)), c.accepted);
        EXPECT_EQ(editor->GetFieldText(2).trimmed(), QString::fromUtf8(c.stored).trimmed());
        // Only an accepted code must have its stored padding: "3" becomes "   3" and "ETI" becomes
        // "ETI ".
        if (c.accepted) {
            EXPECT_EQ(editor->GetFieldText(2), QString::fromUtf8(c.stored));
        }
        EXPECT_EQ(editor->GetFieldDescription(2), QString::fromUtf8(c.name));
    }
}

TEST_F(PrinterSelectionTest, TheBiListShowsAtMost150RowsAndSaysWhenItStopped)
{
    // Blank keys at the start of the index are free records: not listed.
    AddRecord(u"BIMUT"_s, { { 5, u"vrij"_s } });
    for (int count : { 149, 150, 151 }) {
        SCOPED_TRACE(count);
        {
            auto table = OpenTable(u"BIMUT"_s);
            // The table keeps its records between rounds, so only the missing ones are added; the
            // 1 is the free record. The rounds add 149, 1 and 1 records.
            const int have = int(table->Engine().RecordCount()) - 1;
            table.reset();
            for (int i = have; i < count; ++i) {
                AddRecord(u"BIMUT"_s,
                    { { 1, u"FH    N"_s }, { 2, u"20261214"_s }, { 3, u"14-12-26"_s }, { 4, PrinterSelectionN(i, 3) },
                        { 5, u"Tekst %1"_s.arg(i) }, { 6, u"Meer"_s } });
            }
        }
        auto *window = new TAlgChldVen(&m_main);
        TAlgWrkr *worker = OpenBiMutationList(window, &m_main, 60, 60, u"BI mutaties"_s);
        auto *list = dynamic_cast<TBITbl *>(worker);
        ASSERT_NE(list, nullptr);
        window->Werker = list;
        const int expected = std::min(count, TBITbl::kMaxRows);
        EXPECT_EQ(list->LoadedRows(), expected);
        // The notice comes as soon as the limit is reached, so 150 records give it just as 151 do.
        EXPECT_EQ(list->InformationText(),
            count < TBITbl::kMaxRows ? QString()
                                     : u"Niet alle regels zijn ingelezen! Het inlezen is gestopt na 150 regels."_s);
        // Columns 1, 3, 4, 5, 6, 2: the first row is the lowest code.
        EXPECT_EQ(list->LoadedText(0, 0), u"FH    N"_s);
        EXPECT_EQ(list->LoadedText(0, 1).trimmed(), u"14-12-26"_s);
        EXPECT_EQ(list->LoadedText(0, 2), PrinterSelectionN(0, 3));
        EXPECT_EQ(list->LoadedText(0, 3).trimmed(), u"Tekst 0"_s);
        EXPECT_EQ(list->LoadedText(0, 5), u"20261214"_s);
        EXPECT_FALSE(list->ColumnEditable(0));
        EXPECT_FALSE(list->ColumnEditable(4));
        delete window;
    }
}

TEST(BiListPlacement, FewerRowsWhenTwelveDoNotFitAndClearOfTheSpeedBarLine)
{
    // usable height, grid area and window height of 12 rows, row height.
    const struct {
        int usable, grid, window, row, rows;
    } fits[] = {
        { 500, 350, 480, 20, 12 }, // fits: 12
        { 480, 350, 480, 20, 12 }, // just fits
        { 400, 350, 480, 20, 10 }, // 270 / 20 = 13.5 rounds to 14, minus 4
        { 300, 350, 480, 20, 4 }, // 170 / 20 = 8.5 rounds to 8, minus 4
        { 410, 350, 480, 20, 10 }, // 280 / 20 = 14, minus 4
    };
    // When the window does not fit, its height outside the grid (480 - 350 = 130) is taken off
    // first. Halves round to the even number: 13.5 gives 14 but 8.5 gives 8, where rounding up
    // would leave 5 rows instead of 4.
    for (const auto &c : fits) {
        EXPECT_EQ(BiRowsThatFit(c.usable, c.grid, c.window, c.row), c.rows) << c.usable;
    }
    // top, height, room, speed bar height: the line lies at room - bar.
    const struct {
        int top, height, room, bar, expected;
    } tops[] = {
        { 60, 300, 400, 30, 60 }, // ends at 360, above the line at 370
        { 60, 310, 400, 30, 60 }, // ends on the line
        { 100, 300, 400, 30, 65 }, // 370 - 5 - 300
        { 10, 390, 400, 30, 0 }, // would be negative
    };
    // A window that ends on the line at 370 stays; one past it moves to 5 above the line. With
    // height 390 that is 370 - 5 - 390 = -25, so it becomes 0.
    for (const auto &c : tops) {
        EXPECT_EQ(BiTopAboveSpeedBarLine(c.top, c.height, c.room, c.bar), c.expected) << c.top << " " << c.height;
    }
}

} // namespace
