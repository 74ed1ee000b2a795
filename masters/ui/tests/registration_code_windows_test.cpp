// The registration-code window and its surface grid offscreen, on a data
// directory made from the default dictionary: the company location of a
// code, the periods saved with their numbers and sortable dates, the date
// and surface checks of the grid, and the delete check.

#include "masters/registration_codes.h"
#include "masters/tests/masters_test_support.h"
#include "masters/ui/master_code_window_classes.h"
#include "masters/ui/registration_code_windows.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

// Drives the registration-code window and its embedded surface grid as a user would, then reads
// the stored tables to see what a save or check did. The helpers open a window, leave a field and
// fill grid rows; the code must be entered before the grid is fetched, because the grid takes its
// key from the window. Periods are compared as joined text lines, which covers their numbers and
// sortable dates together. TearDown removes the windows before it clears the class bindings and
// the data directory.
class RegistrationCodeWindowsTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        m_main.resize(1000, 800);
        m_main.show();
        // This is the one company location on file. Its two key fields joined, "001" and "    1",
        // form the code "001    1" that the window accepts, while "001    2" finds nothing.
        AddRecord(u"BEDRFLOC"_s, { { 1, u"001"_s }, { 2, u"    1"_s }, { 3, u"Kas Noord"_s } });
    }
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        // Closing a sub-window may leave its deletion pending. Deferred deletions need the
        // explicit send outside an event loop, and the repeat catches those posted by earlier
        // ones.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Bindings outlive a single window, so they are cleared after each test to keep the one
        // that binds the classes from influencing the others.
        ClearEditClassBindings();
        MastersTest::TearDown();
    }
    // Without a key the window opens in mode 0 for typing a new code; with a key it opens in mode
    // 1 on that record. The result is null when no window was opened or its worker is of another
    // class, so callers assert on it first.
    TRegCdMut *Open(const QStringList &key = {})
    {
        TAlgChldVen *window = OpenWorkerWindow<TRegCdMut>(
            &m_main, &m_main, 0, 0, TableIdREGCD, key.isEmpty() ? 0 : 1, QString(), key, 3, TOnChosen());
        return window != nullptr ? dynamic_cast<TRegCdMut *>(window->Werker) : nullptr;
    }
    static bool Accepted(TRegCdMut *worker, int field, const QString &text)
    {
        worker->SetFieldText(field, text);
        // FieldExit returns the position to go to next. A field counts as accepted only when that
        // is the position right after its own; a refused field does not move on.
        return worker->FieldExit(field, 1) == worker->Model().PositionOf(field) + 1;
    }
    static TRgCOTbl *Surfaces(TRegCdMut *worker)
    {
        // The grid belongs to the code now in the window, so the key values are refreshed before
        // it is handed out. Calling this before the code is typed would give the grid an empty
        // key.
        worker->EmbeddedTables().RefreshKeyValues();
        return dynamic_cast<TRgCOTbl *>(worker->EmbeddedTable(2));
    }
    static void SetRow(TRgCOTbl *grid, int row, const char *begin, const char *end, const char *surface)
    {
        grid->SetCell(grid->FieldColumn.Get(3), row, QString::fromUtf8(begin));
        grid->SetCell(grid->FieldColumn.Get(4), row, QString::fromUtf8(end));
        grid->SetCell(grid->FieldColumn.Get(5), row, QString::fromUtf8(surface));
        // The cells are filled by code and not by typing, so the change is flagged by hand for the
        // save to pick it up.
        grid->Modified = true;
    }
    // Every stored period as "code|number|begin|end|surface|ymd begin|ymd end".
    QStringList StoredPeriods()
    {
        QStringList rows;
        auto t = OpenTable(u"RGCO"_s);
        for (t->First(); !t->Eof(); t->Next()) {
            if (t->GetFieldPadded(1).trimmed().isEmpty()) {
                continue;
            }
            QStringList fields;
            // Trimming makes a stored "   1" read as "1". An empty end date stays visible as two
            // adjacent bars, and its empty sortable form as a closing bar.
            for (int f = 1; f <= 7; ++f) {
                fields.append(t->GetFieldPadded(f).trimmed());
            }
            rows.append(fields.join(QLatin1Char('|')));
        }
        return rows;
    }
    QMdiArea m_main;
};

TEST_F(RegistrationCodeWindowsTest, ANewCodeIsSavedWithItsPeriodsAndAnEmptiedPeriodIsDeleted)
{
    TRegCdMut *worker = Open();
    ASSERT_NE(worker, nullptr);
    EXPECT_FALSE(Accepted(worker, 1, QString()));
    ASSERT_TRUE(Accepted(worker, 1, u"RC1"_s));
    EXPECT_EQ(worker->GetFieldDescription(1), u"(nieuwe Registratiecode)"_s);
    ASSERT_TRUE(Accepted(worker, 3, u"Kas Noord vak 1"_s));
    EXPECT_FALSE(Accepted(worker, 4, u"001    2"_s)); // no such company location
    ASSERT_TRUE(Accepted(worker, 4, u"001    1"_s));

    // The rows of a code typed new were never loaded, and are saved all the same.
    TRgCOTbl *grid = Surfaces(worker);
    ASSERT_NE(grid, nullptr);
    SetRow(grid, 1, "01-01-2024", "31-12-2024", "10");
    SetRow(grid, 2, "01-01-2025", "", "12");
    SetRow(grid, 3, "", "", "99"); // without begin date: not kept
    worker->Save();
    EXPECT_EQ(StoredField(u"REGCD"_s, 1, 4), u"001    1"_s);
    EXPECT_EQ(StoredPeriods(), QStringList({ u"RC1|1|01-01-2024|31-12-2024|10|20240101|20241231"_s,
                                   u"RC1|2|01-01-2025||12|20250101|"_s }));
    // The end date itself still belongs to the period: 20241231 gives 10, and one day later the
    // second period gives 12 although it has no end date.
    EXPECT_EQ(GetRegistrationCodeSurface(nullptr, u"RC1"_s, u"20241231"_s), 10);
    EXPECT_EQ(GetRegistrationCodeSurface(nullptr, u"RC1"_s, u"20250101"_s), 12);

    // Shown again: the periods in order; the first emptied goes with the
    // next save, a new one gets a number above the highest.
    m_main.closeAllSubWindows();
    // The earlier window had to be closed first, since the surfaces of a code are shown in only
    // one window at a time.
    TRegCdMut *again = Open({ u"RC1"_s });
    ASSERT_NE(again, nullptr);
    TRgCOTbl *shown = Surfaces(again);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetCell(shown->FieldColumn.Get(3), 1).trimmed(), u"01-01-2024"_s);
    EXPECT_EQ(shown->GetCell(shown->FieldColumn.Get(3), 2).trimmed(), u"01-01-2025"_s);
    SetRow(shown, 1, "", "", "");
    // Rows 1 and 2 hold the loaded periods, so row 3 is the first free one.
    SetRow(shown, 3, "01-06-2025", "", "5");
    // Only grid cells were changed, so the window's own model is marked as modified too before
    // saving.
    again->Model().SetModified(true);
    Shown().AddAnswers({ kChoiceFirst });
    again->Save();
    EXPECT_EQ(Shown().UnansweredQuestions(), 0);
    // Period 2 keeps its number and the new one becomes 3; the number 1 that came free is not used
    // again.
    EXPECT_EQ(StoredPeriods(), QStringList({ u"RC1|2|01-01-2025||12|20250101|"_s,
                                   u"RC1|3|01-06-2025||5|20250601|"_s }));
}

TEST_F(RegistrationCodeWindowsTest, TheSurfacesOfACodeAreShownInOneWindowAtATime)
{
    AddRecord(u"REGCD"_s, { { 1, u"RC4"_s }, { 3, u"Kas Oost"_s } });
    AddRecord(u"RGCO"_s, { { 1, u"RC4"_s }, { 2, u"   1"_s }, { 3, u"01-01-2024"_s }, { 5, u"7"_s },
                             { 6, u"20240101"_s } });
    TRegCdMut *first = Open({ u"RC4"_s });
    ASSERT_NE(first, nullptr);
    TRgCOTbl *held = Surfaces(first);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetCell(held->FieldColumn.Get(3), 1).trimmed(), u"01-01-2024"_s);
    // The first window is still open at this point and holds the surfaces of RC4.
    TRegCdMut *second = Open({ u"RC4"_s });
    ASSERT_NE(second, nullptr);
    TRgCOTbl *refused = Surfaces(second);
    ASSERT_NE(refused, nullptr);
    // The refusal shows as an empty grid, not as a missing one, which is why the pointer is
    // asserted before the cell is read.
    EXPECT_EQ(refused->GetCell(refused->FieldColumn.Get(3), 1).trimmed(), QString());
}

TEST_F(RegistrationCodeWindowsTest, TheGridChecksDatesAndSurfaces)
{
    TRegCdMut *worker = Open();
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, 1, u"RC2"_s));
    TRgCOTbl *grid = Surfaces(worker);
    ASSERT_NE(grid, nullptr);
    const int begin = grid->FieldColumn.Get(3);
    const int end = grid->FieldColumn.Get(4);
    const int surface = grid->FieldColumn.Get(5);
    // Puts a text in row 1 and leaves the cell in mode 1, returning whether the grid accepted it.
    // The row keeps its contents between calls, so each date check builds on the dates left by the
    // previous one.
    auto leave = [&](int column, const char *text) {
        grid->SetCell(column, 1, QString::fromUtf8(text));
        int nextColumn = 0, nextRow = 0;
        return grid->CellExit(column, 1, 1, nextColumn, nextRow);
    };

    EXPECT_FALSE(leave(begin, "31-02-2024"));
    EXPECT_TRUE(leave(begin, "1-3-2024"));
    EXPECT_EQ(grid->GetCell(begin, 1).trimmed(), u"01-03-2024"_s);
    // An end before the begin is emptied, refused and told.
    EXPECT_FALSE(leave(end, "28-02-2024"));
    EXPECT_EQ(grid->GetCell(end, 1).trimmed(), QString());
    EXPECT_TRUE(Shown().MessageTexts().join(u"|"_s).contains(u"De ingevoerde datum valt voor de begindatum"_s));
    // A valid end is needed here, so that the begin of 01-04-2024 in the next step falls after it.
    EXPECT_TRUE(leave(end, "31-03-2024"));
    // A begin after the end keeps the begin and empties the end.
    EXPECT_TRUE(leave(begin, "01-04-2024"));
    EXPECT_EQ(grid->GetCell(begin, 1).trimmed(), u"01-04-2024"_s);
    EXPECT_EQ(grid->GetCell(end, 1).trimmed(), QString());

    EXPECT_FALSE(leave(surface, "veel"));
    // Surfaces are rounded to whole numbers and not cut off: 12.6 becomes 13.
    EXPECT_TRUE(leave(surface, "12.6"));
    EXPECT_EQ(grid->GetCell(surface, 1).trimmed(), u"13"_s);
    // Zero is accepted but shown as an empty cell, the same as no surface.
    EXPECT_TRUE(leave(surface, "0"));
    EXPECT_EQ(grid->GetCell(surface, 1).trimmed(), QString());
    EXPECT_TRUE(leave(surface, ""));
}

TEST_F(RegistrationCodeWindowsTest, ACodeInUseStaysAndTheWindowIsBound)
{
    AddRecord(u"REGCD"_s, { { 1, u"RC3"_s }, { 3, u"Kas Zuid"_s } });
    // OpenEditClassWindow gets a table id and no class, so the binding has to exist before the
    // call.
    BindMasterCodeWindowClasses();
    ASSERT_TRUE(bool(EditClassNamed(u"TRegCdMut"_s)));
    TAlgChldVen *window = OpenEditClassWindow(&m_main, &m_main, TableIdREGCD, 0, 0, { u"RC3"_s }, 3, {});
    ASSERT_NE(window, nullptr);
    auto *worker = dynamic_cast<TRegCdMut *>(window->Werker);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), u"Kas Zuid"_s);
    EXPECT_FALSE(worker->FieldSearch(1, 1));
    // The default dictionary has the product table: without it the check
    // below would prove nothing.
    ASSERT_TRUE(QFileInfo::exists(DataDirectory + u"PROD.DBF"_s)) << "no product table in this data directory";
    EXPECT_TRUE(worker->MayDelete());
    // Field 32 of the product refers to the code. MayDelete was true just before, so this record
    // alone accounts for the change.
    AddRecord(u"PROD"_s, { { 1, u"P1"_s }, { 32, u"RC3"_s } });
    EXPECT_FALSE(worker->MayDelete());
}

} // namespace
