// The starts of the sales reports, each run through a question window of
// the test's own: the report of the function is made in its window with the
// product selection it takes over and the window's relation selection,
// which stays the window's.

#include "reports/print/sales_overview.h"

#include "platform/os/system_info.h"
#include "reports/print/sales_overview_lines.h"
#include "reports/print/stock_list.h"
#include "reports/question/ui/question_window.h"
#include "reports/question/ui/tests/question_starts_support.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <typeinfo>

using namespace Qt::StringLiterals;

namespace {

using namespace printing_test;
using question_starts_test::TTestContext;
using question_starts_test::TTestHost;

// Starts the sales reports from a test host and, in the last test, from the real question window
// up to the printed page. The starts are registered in the setup and looked up by function number;
// a start makes its report in a new window and records it in the context. The product selection
// moves from the host to the report, while the relation selection remains the host's. Windows are
// deleted after each case or in the teardown, before the base fixture is torn down.
class QuestionStartsSalesTest : public PrintingTest {
protected:
    void SetUp() override
    {
        PrintingTest::SetUp();
        CurrentCompanyNumber = u"001"_s;
        AddRecord(u"BEDRF"_s, { { 1, u"001"_s }, { 2, u"Kwekerij De Tuin"_s } });
        RegisterBuiltQuestionStarts();
    }
    void TearDown() override
    {
        // Left to m_main they would be deleted after the base class teardown, since m_main lives
        // as long as the fixture.
        for (QWidget *child : m_main.findChildren<TAlgChldVen *>(Qt::FindDirectChildrenOnly)) {
            delete child;
        }
        PrintingTest::TearDown();
    }
    // Makes a selection with one record marked, found by a single key part. The caller gets
    // ownership and passes it on to the host.
    static std::unique_ptr<TRcSlTb> Selection(int tableId, const QString &key)
    {
        bool ok = false;
        auto selection = std::make_unique<TRcSlTb>(nullptr, ok, tableId);
        EXPECT_TRUE(ok);
        const QString values[1] = { key };
        selection->ToggleSelection(values);
        return selection;
    }

    QWidget m_main;
};

TEST_F(QuestionStartsSalesTest, EachSalesOverviewGetsBothSelections)
{
    struct Case {
        int function;
        const std::type_info *type;
        int productTable;
    };
    // Function 8 selects from the VBN products, the others from the own products, so the selection
    // has to be made on the matching table.
    const Case cases[] = {
        { 6, &typeid(TDrukOpbrSelRel), TableIdPROD },
        { 7, &typeid(TDrukOpbrSelPrd), TableIdPROD },
        { 8, &typeid(TDrukOpbrSelVBNPrd), TableIdVBNPROD },
        { 29, &typeid(TDrukOpbrSelRegCd), TableIdPROD },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.function);
        TTestHost host(c.function, &m_main);
        host.SetAnswers({ { 12, u"01-12-26"_s } });
        host.SetRecordSelection(Selection(c.productTable, u"     12"_s));
        host.SetRelationSelection(Selection(TableIdRELATIE, u"     5"_s));
        // The address is kept before the start runs, so that the check afterwards shows it is
        // still the same object and not a copy or a new one.
        TRcSlTb *relations = host.RelationSelection();
        TTestContext context(host, &m_main);
        const TQuestionStart *start = QuestionStart(c.function);
        ASSERT_NE(start, nullptr);
        ASSERT_TRUE((*start)(context));
        ASSERT_EQ(context.made.size(), 1u);
        TAlgWrkr *worker = context.made.front().worker;
        ASSERT_NE(worker, nullptr);
        // The type is compared exactly, since a dynamic cast would also accept a class derived
        // from the expected one.
        EXPECT_TRUE(typeid(*worker) == *c.type) << typeid(*worker).name();
        auto *job = dynamic_cast<TExpExcelDruk *>(worker);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->Answers().value(12), u"01-12-26"_s);
        EXPECT_NE(job->SelectionDataset(), nullptr) << "the product selection is the job's now";
        // The product selection can have one owner, so after the start the host has none left.
        EXPECT_EQ(host.RecordSelection(), nullptr);
        EXPECT_EQ(host.RelationSelection(), relations) << "the relation selection stays the window's";
        EXPECT_EQ(job->Menu()->LineCount(), 2) << "no template: no export entry";
        for (const QString &table : QuestionStartTables(c.function)) {
            EXPECT_TRUE(QFile::exists(DataDirectory + table + u".DBF"_s)
                || QFile::exists(DataDirectory + table.toLower() + u".dbf"_s))
                << table.toStdString() << " is not a table of the default dictionary";
        }
        delete context.made.front().window.data();
    }
}

TEST_F(QuestionStartsSalesTest, TheStockListAndTheSalesOverviewOfLinesStartWithoutSelection)
{
    struct Case {
        int function;
        const std::type_info *type;
    };
    // Neither host is given a selection here, and the start must succeed all the same and not mark
    // its window as a selection report.
    const Case cases[] = { { 21, &typeid(TDrukVerkOvz) }, { 36, &typeid(TVoorraadDruk) } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.function);
        TTestHost host(c.function, &m_main);
        host.SetAnswers({ { 43, u"J"_s } });
        TTestContext context(host, &m_main);
        const TQuestionStart *start = QuestionStart(c.function);
        ASSERT_NE(start, nullptr);
        ASSERT_TRUE((*start)(context));
        ASSERT_EQ(context.made.size(), 1u);
        EXPECT_FALSE(context.made.front().selectionReport);
        TAlgWrkr *worker = context.made.front().worker;
        ASSERT_NE(worker, nullptr);
        EXPECT_TRUE(typeid(*worker) == *c.type) << typeid(*worker).name();
        auto *job = dynamic_cast<TAlgDruk *>(worker);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->Answers().value(43), u"J"_s);
        EXPECT_EQ(job->Menu()->LineCount(), 2);
        for (const QString &table : QuestionStartTables(c.function)) {
            EXPECT_TRUE(QFile::exists(DataDirectory + table + u".DBF"_s)
                || QFile::exists(DataDirectory + table.toLower() + u".dbf"_s))
                << table.toStdString();
        }
        delete context.made.front().window.data();
    }
}

// Through the question window itself, as the menu opens it: function 6
// confirmed with a period prints the period's sales.
TEST_F(QuestionStartsSalesTest, FunctionSixFromTheQuestionWindowPrintsTheSalesOfThePeriod)
{
    AddRecord(u"PAKKET"_s, { { 35, u"J"_s } });
    AddRecord(u"INSTEL"_s, { { 1, u" "_s } });
    AddRecord(u"RELATIE"_s, { { 1, u"     5"_s }, { 2, u"BLOEMEN"_s }, { 3, u"Bloemen BV"_s } });
    AddRecord(u"PROD"_s, { { 1, u"     12"_s }, { 3, u"Roos Avalanche"_s }, { 31, u"ROOS"_s } });
    // Field 1 and field 2 together, company 001 and order 1, are what field 1 of the order line
    // below refers to. The date of 15 December falls inside the period asked for.
    AddRecord(u"ORDER"_s,
        { { 1, u"001"_s }, { 2, u"     1"_s }, { 4, u"     5"_s }, { 14, u"FAC"_s }, { 21, u"20261215"_s },
            { 22, u"20261215"_s } });
    // The line sells 750 pieces for 230.00. The expected unit price is 230.00 / 750 = 0.30667,
    // printed as 0,307.
    AddRecord(u"ORDREG"_s,
        { { 1, u"001     1"_s }, { 3, u"  1"_s }, { 6, u"      12"_s }, { 7, u"ROOS"_s }, { 13, u"     750"_s },
            { 16, u"230.00"_s }, { 41, u"L"_s } });
    // The report's scratch tables go to a temporary folder of the test's own.
    QTemporaryDir temp;
    // The old value is kept so that the guard can put it back, also when an assertion ends the
    // test early. The window area is declared after the guard and the folder before it, so on
    // leaving the test the windows go first, then the variable is restored, and the folder is
    // removed last.
    const QByteArray previousTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const auto restoreTemp = qScopeGuard([&] {
        if (previousTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previousTemp);
    });
    // The form places name, quantity and price on one line after the word Regel, which gives the
    // text that is searched for in the print.
    AddForm(u"OV_V_REL"_s, u"ALG"_s, Text({ "Naam=PROGWAARDE,7", "Aantal=PROGWAARDE,11", "Prijs=PROGWAARDE,12" }),
        Text({ "//KOP", "Verkopen", "//REGELS", "Regel @1                 @2          @3", "//SLOT", "Einde" }));
    const QString pdf = m_dir.Root() + u"/verkopen.pdf"_s;
    // Output goes to a PDF file instead of a printer. The factory has to be set before the report
    // prints; it holds its own copy of the path.
    TDrkrOutput::SetDeviceFactory([pdf](QObject *, const TStrList &, bool, int) {
        return std::make_unique<TPdfOutputDevice>(pdf, 600, u"Verkopen"_s);
    });
    QMdiArea main;
    main.resize(1200, 900);
    main.show();
    // The QPointer turns null by itself when the window is deleted, so it never points at a window
    // that is gone.
    QPointer<TAlgChldVen> questions = OpenWorkerWindow<TVrgnMut>(
        &main, TQuestionAnswersCallback {}, 6, u"Vragen 6"_s, TableIdVRAGEN, 0, 0, static_cast<QWidget *>(&main));
    ASSERT_TRUE(questions);
    auto *window = dynamic_cast<TVrgnMut *>(questions->Werker);
    ASSERT_NE(window, nullptr);
    window->SetFieldText(12, u"01-12-26"_s);
    window->SetFieldText(13, u"31-12-26"_s);
    // The product column, which the window leaves off.
    window->SetFieldText(67, u"J"_s);
    // Saving confirms the questions and starts the report. Its window is then reachable through
    // Bzgven, which is checked before it is used.
    window->Save();
    ASSERT_TRUE(window->Bzgven);
    auto *job = dynamic_cast<TDrukOpbrSelRel *>(window->Bzgven->Werker);
    ASSERT_NE(job, nullptr);
    job->DoeAfdruk(2);
    QProcess text;
    // Needs the pdftotext program on the machine. The option -layout keeps the columns of a row on
    // one line, the dash sends the text to standard output, and simplified() reduces the spaces
    // between columns to one, as in the expected text.
    text.start(u"pdftotext"_s, { u"-layout"_s, pdf, u"-"_s });
    ASSERT_TRUE(text.waitForFinished(10000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    EXPECT_TRUE(printed.contains(u"Regel Roos Avalanche 750 0,307"_s)) << printed.toStdString();
    for (QMdiSubWindow *sub : main.subWindowList()) {
        if (auto *child = qobject_cast<TAlgChldVen *>(sub->widget())) {
            if (auto *worker = dynamic_cast<TAlgMut *>(child->Werker)) {
                // The answers were changed by the test, so the modified mark is taken off first
                // and closing does not meet unsaved changes.
                worker->Model().SetModified(false);
            }
            child->close();
        }
    }
    // Outside a running event loop processEvents does not carry out deferred deletes, so they are
    // sent explicitly. Several rounds are made because deleting one window can post the delete of
    // another, and the selection tables go with their owners.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // With the report and its question window gone, so are their selection
    // tables and placeholders.
    EXPECT_EQ(QDir(temp.path()).entryList({ u"RSL*"_s }, QDir::Files) +
                  QDir(plonix::os::PrivateTempDirectory()).entryList({ u"RSL*"_s }, QDir::Files),
              QStringList())
        << QDir(temp.path()).entryList(QDir::Files).join(u", "_s).toStdString();
}

} // namespace
