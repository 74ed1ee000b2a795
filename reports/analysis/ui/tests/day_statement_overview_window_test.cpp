// The day-statement overview window offscreen over real tables: it opens
// with the period its date fields show, groups in "Geavanceerde modus", and
// exports a name without extension as a workbook.

#include "core/general/date_functions.h"
#include "dataforms/excel_exporter.h"
#include "dataforms/form_saver.h"
#include "dataforms/framework_globals.h"
#include "dataforms/tests/support/firebird_fixture.h"
#include "edi/cycle/tests/cycle_test_support.h"
#include "reports/analysis/ui/day_statement_overview_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
namespace ov = overview_columns;

namespace {

// Thursday 12 March 2026, noon.
const QDate kToday(2026, 3, 12);

// The lots lie on both sides of each period limit around the fixed today, Thursday 12 March 2026.
// The week so far is 9 to 12 March and holds M1 and T1, while today and tomorrow hold T1 and F1.
// L1 of 5 March lies outside both.
class DayStatementOverviewWindowTest : public edi_cycle_test::CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it has to be checked
        // here before the database is used.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_db.Ok());
        m_setter.SetSystemDatabase(&m_db.Database(), &m_db.Transaction());
        Globals().UserName = u"JANSEN"_s;
        // The clock must stand still before a window is opened, because the expected opening dates
        // and rows follow from it.
        SetClockFunction([] { return QDateTime(kToday, QTime(12, 0)); });
        // The opener records the file name instead of starting a program. It captures this
        // fixture, so TearDown has to take it out again.
        SetWorkbookOpener([this](const QString &file) { m_opened << file; });
        AddLot(u"001"_s, u"M1"_s, u"20260309"_s, u"10.00"_s); // Monday
        AddLot(u"002"_s, u"T1"_s, u"20260312"_s, u"5.50"_s); // today, another company
        AddLot(u"001"_s, u"F1"_s, u"20260313"_s, u"99.00"_s); // tomorrow
        AddLot(u"001"_s, u"L1"_s, u"20260305"_s, u"1.00"_s); // last week
    }
    void TearDown() override
    {
        // The window goes first, while the database, the clock and the user name it works with are
        // still in place.
        m_window.reset();
        SetWorkbookOpener({});
        SetClockFunction({});
        Globals().UserName.clear();
        m_setter.SetSystemDatabase(nullptr, nullptr);
        CycleTest::TearDown();
    }
    void AddLot(const QString &company, const QString &number, const QString &ymd, const QString &turnover)
    {
        // Field 12 is the date as yyyymmdd, field 15 the turnover and field 43 the company. The
        // other fields are the same for every lot.
        Add(u"DAGPTY"_s,
            { { 1, number }, { 2, u"123456"_s }, { 12, ymd }, { 15, turnover }, { 25, u"   1234"_s },
                { 43, company } });
    }
    void OpenWindow()
    {
        m_window = std::make_unique<TfrmDagPtyOverzicht>();
        // The unique_ptr owns the window. If closing also deleted it, it would be deleted twice.
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        m_window->show();
        QApplication::processEvents();
    }
    QStringList Numbers()
    {
        QStringList numbers;
        for (const auto &row : m_window->Rows())
            numbers << row[ov::kNumber].toString().trimmed();
        return numbers;
    }

    TestSettingsDatabase m_db;
    TWqkSystemDBSetter m_setter;
    std::unique_ptr<TfrmDagPtyOverzicht> m_window;
    QStringList m_opened;
};

// The window opens on today's and tomorrow's consignments (of every
// company) while its date fields offer Monday to today; "Ververs" then
// lists the week so far.
TEST_F(DayStatementOverviewWindowTest, OpensWithTodayAndTomorrowAndOffersTheWeekSoFar)
{
    OpenWindow();
    EXPECT_EQ(m_window->cxdeDatumVA->date(), QDate(2026, 3, 9));
    EXPECT_EQ(m_window->cxdeDatumTM->date(), kToday);
    QStringList opening = Numbers();
    // The order of the opening list is not under test, so it is sorted first. After "Ververs" the
    // rows are compared in the order shown.
    opening.sort();
    EXPECT_EQ(opening, (QStringList { u"F1"_s, u"T1"_s }));
    EXPECT_EQ(m_window->qryMain->rowCount(), 2);

    m_window->aVervers->trigger();
    EXPECT_EQ(Numbers(), (QStringList { u"M1"_s, u"T1"_s }));
    EXPECT_EQ(m_window->qryMain->rowCount(), 2);

    // An end before the start: an empty list and no message.
    m_interaction->Get().Clear();
    m_window->cxdeDatumTM->setDate(QDate(2026, 3, 1));
    m_window->aVervers->trigger();
    EXPECT_TRUE(m_window->Rows().empty());
    EXPECT_TRUE(m_interaction->Get().MessageTexts().isEmpty());
}

TEST_F(DayStatementOverviewWindowTest, GroupsOnlyInAdvancedMode)
{
    OpenWindow();
    // The week so far: Monday's consignment of 001 and today's of 002.
    m_window->aVervers->trigger();
    m_window->GroupOn(ov::kCompany);
    // Outside advanced mode the call to GroupOn has no effect, so the same call is repeated below
    // once the mode is on.
    EXPECT_TRUE(m_window->Groups().empty());
    EXPECT_FALSE(m_window->cbxGroupBy->isVisible());
    m_window->aAdvanced->trigger();
    EXPECT_TRUE(m_window->cbxGroupBy->isVisible());
    m_window->GroupOn(ov::kCompany);
    ASSERT_EQ(m_window->Groups().size(), 2u);
    // The first group is company 001 with M1 alone: 10.00 in the table, 10,00 in the summary. T1
    // of company 002 forms the second group.
    EXPECT_EQ(m_window->Groups()[0].summary, u"Totaalomzet: € 10,00; Aantal: 1"_s);
    EXPECT_EQ(m_window->grdGroups->topLevelItemCount(), 2);
    // Leaving advanced mode drops the grouping along with the mode.
    m_window->aAdvanced->trigger();
    EXPECT_TRUE(m_window->Groups().empty());
}

TEST_F(DayStatementOverviewWindowTest, ExportWithoutExtensionIsAWorkbook)
{
    OpenWindow();
    const QString chosen = m_dir.Root() + u"/overzicht"_s;
    QString folder;
    // This stands in for the file dialog. It keeps the proposed folder for the check below and
    // returns a name without extension.
    m_window->ChooseExportFile = [&](const QString &start, const QString &) {
        folder = start;
        return chosen;
    };
    m_window->aExportGridExcel->trigger();
    EXPECT_TRUE(folder.endsWith(u"Excel"_s)) << folder.toStdString();
    // The opener must get the completed name, exactly once, and no file may be left under the bare
    // name.
    ASSERT_EQ(m_opened, QStringList { chosen + u".xlsx"_s });
    EXPECT_TRUE(QFileInfo::exists(chosen + u".xlsx"_s));
    EXPECT_FALSE(QFileInfo::exists(chosen));

    QString title;
    m_window->ShowPrintPreview = [&](const QString &t, const QString &) { title = t; };
    m_window->aPrint->trigger();
    EXPECT_EQ(title, u"PrintGrid"_s);
}

} // namespace
