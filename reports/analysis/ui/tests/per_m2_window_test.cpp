// The per-m2 selection window on a data directory of the test's own: the
// kind that opens and closes field 5, the weeks, the location codes, the
// zero-padded sort values, the crop count, and "Verder", which stores the
// one record and starts the report of the window's kind once.

#include "core/general/date_functions.h"
#include "core/tables/temp_tables.h"
#include "printing/tests/printing_test_support.h"
#include "reports/analysis/ui/per_m2_window.h"
#include "reports/print/crop_yield_reports.h"
#include "windows/ui/child_window.h"

#include <QDate>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace printing_test;

namespace {

class PerM2WindowTest : public PrintingTest {
protected:
    void SetUp() override
    {
        PrintingTest::SetUp();
        CurrentCompanyNumber = u"001"_s;
        m_main = std::make_unique<QWidget>();
    }
    void TearDown() override
    {
        for (QWidget *child : m_main->findChildren<TAlgChldVen *>(Qt::FindDirectChildrenOnly)) {
            delete child;
        }
        m_main.reset();
        PrintingTest::TearDown();
    }
    TOvztmMut *Open(int kind)
    {
        auto *window = new TAlgChldVen(m_main.get());
        auto *worker = new TOvztmMut(window, m_main.get(), 0, 0, TableIdOVZTM2, kind,
            kind == 1 ? u"Overzicht koper- en teeltopbrengst per m2"_s : u"Teelt weektotalen overzicht per m2"_s);
        window->Werker = worker;
        return worker;
    }
    // Types a text into a field and leaves it forward; the position the
    // window goes to.
    static int Type(TOvztmMut *window, int field, const QString &text)
    {
        window->SetFieldText(field, text);
        return window->FieldExit(field, 1);
    }
    QStringList Stored()
    {
        auto table = OpenTable(u"OVZTM2"_s);
        table->First();
        QStringList texts { QString() };
        if (!table->Eof()) {
            for (int field = 1; field <= table->FieldCount(); ++field) {
                texts << table->GetFieldText(field);
            }
        }
        return texts;
    }

    std::unique_ptr<QWidget> m_main;
};

TEST_F(PerM2WindowTest, TheKindOpensTheLocationAreaOnlyForCrops)
{
    TOvztmMut *window = Open(1);
    EXPECT_EQ(window->GetFieldText(6), u"K"_s);
    EXPECT_EQ(window->GetFieldText(5), u"J"_s);
    EXPECT_EQ(window->GetFieldText(7), u"N"_s);
    EXPECT_FALSE(window->LocationAreaOpen());

    EXPECT_EQ(Type(window, 6, u"T"_s), window->Model().PositionOf(5));
    EXPECT_TRUE(window->LocationAreaOpen());
    EXPECT_EQ(window->GetFieldText(5), u"N"_s);

    EXPECT_EQ(Type(window, 6, u"K"_s), window->Model().PositionOf(7));
    EXPECT_FALSE(window->LocationAreaOpen());
    EXPECT_EQ(window->GetFieldText(5), u"J"_s);

    EXPECT_EQ(Type(window, 6, u"X"_s), window->Model().PositionOf(6));
    EXPECT_FALSE(ShownTexts(TShownItem::What::GlyphWindow)
                     .filter(u"Vul een K van koper, een T van teelt of een P van product in."_s)
                     .isEmpty());
}

TEST_F(PerM2WindowTest, WeeksAndLocationCodesAreCheckedAsTyped)
{
    TOvztmMut *window = Open(1);
    const QString lastWeek = YearWeekText(QDate::currentDate().addDays(-7).toString(u"dd-MM-yyyy"_s));
    EXPECT_EQ(window->GetFieldText(3).trimmed(), lastWeek);
    EXPECT_EQ(window->GetFieldText(4).trimmed(), lastWeek);

    EXPECT_EQ(Type(window, 3, u"31-01-2024"_s), window->Model().PositionOf(4));
    EXPECT_EQ(window->GetFieldText(3).trimmed(), u"2024-05"_s);
    Type(window, 4, u"5"_s);
    EXPECT_EQ(window->GetFieldText(4).trimmed(), QString::number(QDate::currentDate().year()) + u"-05"_s);
    Type(window, 4, QString());
    EXPECT_EQ(window->GetFieldText(4).trimmed(), YearWeekText(QDate::currentDate().toString(u"dd-MM-yyyy"_s)));
    EXPECT_EQ(Type(window, 3, u"2024-53"_s), window->Model().PositionOf(3));

    EXPECT_EQ(Type(window, 1, u"A1"_s), window->Model().PositionOf(1));
    EXPECT_EQ(Type(window, 1, u"  2"_s), window->Model().PositionOf(2));
    EXPECT_EQ(Type(window, 1, QString()), window->Model().PositionOf(2));
}

// The weeks go by the program's working date, not the computer's: the
// window opens on the week before it, and a week emptied with the keys
// becomes the working date's own week, also when "Verder" stores it.
TEST_F(PerM2WindowTest, BlankWeeksBecomeTheWeekOfTheWorkingDate)
{
    const TDateTime workingDate = WorkingDate;
    const auto restore = qScopeGuard([&] {
        ResetProgramClock();
        WorkingDate = workingDate;
    });
    ASSERT_TRUE(SetSystemDate(u"15-01-2025"_s)); // a Wednesday of week 3
    TOvztmMut *window = Open(1);
    EXPECT_EQ(window->GetFieldText(3).trimmed(), u"2025-02"_s);
    EXPECT_EQ(window->GetFieldText(4).trimmed(), u"2025-02"_s);
    window->EnterField(3);
    ASSERT_NE(window->ActiveEditor(), nullptr);
    window->ActiveEditor()->clear();
    QTest::keyClick(window->ActiveEditor(), Qt::Key_Return);
    EXPECT_EQ(window->GetFieldText(3).trimmed(), u"2025-03"_s);
    EXPECT_EQ(window->CurrentField(), 4);
    ASSERT_NE(window->ActiveEditor(), nullptr);
    window->ActiveEditor()->clear();
    window->Save();
    auto stored = OpenTable(u"OVZTM2"_s);
    stored->First();
    ASSERT_FALSE(stored->Eof());
    EXPECT_EQ(stored->GetFieldPadded(3), u"2025-03   "_s);
    EXPECT_EQ(stored->GetFieldPadded(4), u"2025-03   "_s);
    EXPECT_TRUE(window->ReportWindow());
}

// "Verder" stores the record and starts the report with the fields as its
// answers; a second "Verder" only brings that report back.
TEST_F(PerM2WindowTest, VerderStoresTheSelectionAndStartsTheReportOnce)
{
    TOvztmMut *window = Open(1);
    Type(window, 3, u"2026-05"_s);
    Type(window, 4, u"2026-06"_s);
    Type(window, 6, u"T"_s);
    window->Save();
    const QStringList stored = Stored();
    ASSERT_EQ(stored.size(), 18);
    EXPECT_EQ(stored[3].trimmed(), u"2026-05"_s);
    EXPECT_EQ(stored[4].trimmed(), u"2026-06"_s);
    EXPECT_EQ(stored[5], u"N"_s);
    EXPECT_EQ(stored[6], u"T"_s);
    QPointer<TAlgChldVen> report = window->ReportWindow();
    ASSERT_TRUE(report);
    auto *job = dynamic_cast<TDrukOpbrTltM2 *>(report->Werker);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->Answers().value(3).trimmed(), u"2026-05"_s);
    EXPECT_EQ(job->Answers().value(6), u"T"_s);

    Type(window, 6, u"P"_s);
    window->Save();
    EXPECT_EQ(Stored()[6], u"P"_s);
    EXPECT_EQ(window->ReportWindow(), report.data());
}

// The weekly kind: "*" for all crops and products, the count of a
// selection, sort values padded with zeros, and the report gets the
// window's selections.
TEST_F(PerM2WindowTest, TheWeeklyKindCountsItsSelectionsAndPadsSortValues)
{
    AddRecord(u"TEELT"_s, { { 1, u"ROOS"_s } });
    AddRecord(u"TEELT"_s, { { 1, u"TULP"_s } });
    AddRecord(u"TEELT"_s, { { 1, u"LELIE"_s } });
    TOvztmMut *window = Open(2);
    EXPECT_EQ(window->GetFieldText(8), u"     *"_s);
    EXPECT_EQ(window->GetFieldText(17), u"     *"_s);

    ASSERT_TRUE(window->FieldSearch(8, 1));
    TRcSlTb *crops = window->CropSelection();
    ASSERT_NE(crops, nullptr);
    for (const char *crop : { "ROOS", "TULP", "LELIE" }) {
        const QString key[1] = { QString::fromUtf8(crop).leftJustified(10) };
        EXPECT_TRUE(crops->ToggleSelection(key));
    }
    window->CloseHelper();
    Type(window, 8, window->GetFieldText(8));
    EXPECT_EQ(window->GetFieldText(8), u"     3"_s);

    Type(window, 9, u"5"_s);
    EXPECT_EQ(window->GetFieldText(9), u"005"_s);
    window->Save();
    EXPECT_EQ(Stored().value(9), u"005"_s);
    ASSERT_TRUE(window->ReportWindow());
    EXPECT_NE(dynamic_cast<TDrukOpbrTltM2WeekTot *>(window->ReportWindow()->Werker), nullptr);
    EXPECT_NE(window->ProductSelection(), nullptr);
}

} // namespace
