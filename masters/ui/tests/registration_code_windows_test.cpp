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

namespace {

using namespace masters_test;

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
        AddRecord(S("BEDRFLOC"), { { 1, S("001") }, { 2, S("    1") }, { 3, S("Kas Noord") } });
    }
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ClearEditClassBindings();
        MastersTest::TearDown();
    }
    TRegCdMut *Open(const QStringList &key = {})
    {
        TAlgChldVen *window = OpenWorkerWindow<TRegCdMut>(
            &m_main, &m_main, 0, 0, TableIdREGCD, key.isEmpty() ? 0 : 1, QString(), key, 3, TOnChosen());
        return window != nullptr ? dynamic_cast<TRegCdMut *>(window->Werker) : nullptr;
    }
    static bool Accepted(TRegCdMut *worker, int field, const QString &text)
    {
        worker->SetFieldText(field, text);
        return worker->FieldExit(field, 1) == worker->Model().PositionOf(field) + 1;
    }
    static TRgCOTbl *Surfaces(TRegCdMut *worker)
    {
        worker->EmbeddedTables().RefreshKeyValues();
        return dynamic_cast<TRgCOTbl *>(worker->EmbeddedTable(2));
    }
    static void SetRow(TRgCOTbl *grid, int row, const char *begin, const char *end, const char *surface)
    {
        grid->SetCell(grid->FieldColumn.Get(3), row, S(begin));
        grid->SetCell(grid->FieldColumn.Get(4), row, S(end));
        grid->SetCell(grid->FieldColumn.Get(5), row, S(surface));
        grid->Modified = true;
    }
    // Every stored period as "code|number|begin|end|surface|ymd begin|ymd end".
    QStringList StoredPeriods()
    {
        QStringList rows;
        auto t = OpenTable(S("RGCO"));
        for (t->First(); !t->Eof(); t->Next()) {
            if (t->GetFieldPadded(1).trimmed().isEmpty()) {
                continue;
            }
            QStringList fields;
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
    ASSERT_TRUE(Accepted(worker, 1, S("RC1")));
    EXPECT_EQ(worker->GetFieldDescription(1), S("(nieuwe Registratiecode)"));
    ASSERT_TRUE(Accepted(worker, 3, S("Kas Noord vak 1")));
    EXPECT_FALSE(Accepted(worker, 4, S("001    2"))); // no such company location
    ASSERT_TRUE(Accepted(worker, 4, S("001    1")));

    // The rows of a code typed new were never loaded, and are saved all the same.
    TRgCOTbl *grid = Surfaces(worker);
    ASSERT_NE(grid, nullptr);
    SetRow(grid, 1, "01-01-2024", "31-12-2024", "10");
    SetRow(grid, 2, "01-01-2025", "", "12");
    SetRow(grid, 3, "", "", "99"); // without begin date: not kept
    worker->Save();
    EXPECT_EQ(StoredField(S("REGCD"), 1, 4), S("001    1"));
    EXPECT_EQ(StoredPeriods(), QStringList({ S("RC1|1|01-01-2024|31-12-2024|10|20240101|20241231"),
                                   S("RC1|2|01-01-2025||12|20250101|") }));
    EXPECT_EQ(GetRegistrationCodeSurface(nullptr, S("RC1"), S("20241231")), 10);
    EXPECT_EQ(GetRegistrationCodeSurface(nullptr, S("RC1"), S("20250101")), 12);

    // Shown again: the periods in order; the first emptied goes with the
    // next save, a new one gets a number above the highest.
    m_main.closeAllSubWindows();
    TRegCdMut *again = Open({ S("RC1") });
    ASSERT_NE(again, nullptr);
    TRgCOTbl *shown = Surfaces(again);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetCell(shown->FieldColumn.Get(3), 1).trimmed(), S("01-01-2024"));
    EXPECT_EQ(shown->GetCell(shown->FieldColumn.Get(3), 2).trimmed(), S("01-01-2025"));
    SetRow(shown, 1, "", "", "");
    SetRow(shown, 3, "01-06-2025", "", "5");
    again->Model().SetModified(true);
    Shown().AddAnswers({ kChoiceFirst });
    again->Save();
    EXPECT_EQ(Shown().UnansweredQuestions(), 0);
    EXPECT_EQ(StoredPeriods(), QStringList({ S("RC1|2|01-01-2025||12|20250101|"),
                                   S("RC1|3|01-06-2025||5|20250601|") }));
}

TEST_F(RegistrationCodeWindowsTest, TheSurfacesOfACodeAreShownInOneWindowAtATime)
{
    AddRecord(S("REGCD"), { { 1, S("RC4") }, { 3, S("Kas Oost") } });
    AddRecord(S("RGCO"), { { 1, S("RC4") }, { 2, S("   1") }, { 3, S("01-01-2024") }, { 5, S("7") },
                             { 6, S("20240101") } });
    TRegCdMut *first = Open({ S("RC4") });
    ASSERT_NE(first, nullptr);
    TRgCOTbl *held = Surfaces(first);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetCell(held->FieldColumn.Get(3), 1).trimmed(), S("01-01-2024"));
    TRegCdMut *second = Open({ S("RC4") });
    ASSERT_NE(second, nullptr);
    TRgCOTbl *refused = Surfaces(second);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->GetCell(refused->FieldColumn.Get(3), 1).trimmed(), QString());
}

TEST_F(RegistrationCodeWindowsTest, TheGridChecksDatesAndSurfaces)
{
    TRegCdMut *worker = Open();
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, 1, S("RC2")));
    TRgCOTbl *grid = Surfaces(worker);
    ASSERT_NE(grid, nullptr);
    const int begin = grid->FieldColumn.Get(3);
    const int end = grid->FieldColumn.Get(4);
    const int surface = grid->FieldColumn.Get(5);
    auto leave = [&](int column, const char *text) {
        grid->SetCell(column, 1, S(text));
        int nextColumn = 0, nextRow = 0;
        return grid->CellExit(column, 1, 1, nextColumn, nextRow);
    };

    EXPECT_FALSE(leave(begin, "31-02-2024"));
    EXPECT_TRUE(leave(begin, "1-3-2024"));
    EXPECT_EQ(grid->GetCell(begin, 1).trimmed(), S("01-03-2024"));
    // An end before the begin is emptied, refused and told.
    EXPECT_FALSE(leave(end, "28-02-2024"));
    EXPECT_EQ(grid->GetCell(end, 1).trimmed(), QString());
    EXPECT_TRUE(Shown().MessageTexts().join(S("|")).contains(S("De ingevoerde datum valt voor de begindatum")));
    EXPECT_TRUE(leave(end, "31-03-2024"));
    // A begin after the end keeps the begin and empties the end.
    EXPECT_TRUE(leave(begin, "01-04-2024"));
    EXPECT_EQ(grid->GetCell(begin, 1).trimmed(), S("01-04-2024"));
    EXPECT_EQ(grid->GetCell(end, 1).trimmed(), QString());

    EXPECT_FALSE(leave(surface, "veel"));
    EXPECT_TRUE(leave(surface, "12.6"));
    EXPECT_EQ(grid->GetCell(surface, 1).trimmed(), S("13"));
    EXPECT_TRUE(leave(surface, "0"));
    EXPECT_EQ(grid->GetCell(surface, 1).trimmed(), QString());
    EXPECT_TRUE(leave(surface, ""));
}

TEST_F(RegistrationCodeWindowsTest, ACodeInUseStaysAndTheWindowIsBound)
{
    AddRecord(S("REGCD"), { { 1, S("RC3") }, { 3, S("Kas Zuid") } });
    BindMasterCodeWindowClasses();
    ASSERT_TRUE(bool(EditClassNamed(S("TRegCdMut"))));
    TAlgChldVen *window = OpenEditClassWindow(&m_main, &m_main, TableIdREGCD, 0, 0, { S("RC3") }, 3, {});
    ASSERT_NE(window, nullptr);
    auto *worker = dynamic_cast<TRegCdMut *>(window->Werker);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), S("Kas Zuid"));
    EXPECT_FALSE(worker->FieldSearch(1, 1));
    if (!QFileInfo::exists(DataDirectory + S("PROD.DBF"))) {
        GTEST_SKIP() << "no product table in this data directory";
    }
    EXPECT_TRUE(worker->MayDelete());
    AddRecord(S("PROD"), { { 1, S("P1") }, { 32, S("RC3") } });
    EXPECT_FALSE(worker->MayDelete());
}

} // namespace
