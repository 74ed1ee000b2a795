// The lists and overviews of the menu on the demo data directory: each
// finds its layout and prints the demo's own records.

#include "core/general/file_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "printing/engine/output_stage.h"
#include "reports/print/crop_yield_reports.h"
#include "reports/print/day_statement_print.h"
#include "reports/print/master_lists.h"
#include "reports/print/rejected_notes.h"
#include "reports/print/sales_overview_lines.h"
#include "reports/print/stock_list.h"
#include "tools/tests/demo_session.h"
#include "windows/ui/child_window.h"

#include <QDate>
#include <QPointer>
#include <QProcess>

#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

class DemoReportLayoutsTest : public TDemoSessionTest {
protected:
    DemoReportLayoutsTest() : TDemoSessionTest(u"/tmp/plonix-demo-reports-XXXXXX"_s) {}
    void SetUp() override
    {
        TDemoSessionTest::SetUp();
        m_pdf = m_root.path() + u"/lijst.pdf"_s;
        TDrkrOutput::SetDeviceFactory([this](QObject *, const TStrList &, bool, int) {
            return std::make_unique<TPdfOutputDevice>(m_pdf, 600, u"Lijst"_s);
        });
    }
    void TearDown() override
    {
        delete m_window.data();
        TDrkrOutput::SetDeviceFactory(nullptr);
        TDemoSessionTest::TearDown();
    }
    QStringList Shown() const { return m_interaction->Get().MessageTexts(); }
    static QStringList Answers(int number, const QString &text)
    {
        QStringList answers;
        for (int i = 0; i <= 136; ++i) {
            answers << QString();
        }
        answers[number] = text;
        return answers;
    }
    template <class Job> QString Print(const QStringList &answers)
    {
        m_window = new TAlgChldVen(nullptr);
        Job *job = nullptr;
        // The jobs that take a selection get none.
        if constexpr (std::is_constructible_v<Job, TAlgChldVen *, QWidget *, int, QString, QStringList, int,
                          std::nullptr_t>) {
            job = new Job(m_window, nullptr, -1, QString(), answers, 1, nullptr);
        } else {
            job = new Job(m_window, nullptr, -1, QString(), answers, 1);
        }
        m_window->Werker = job;
        EXPECT_TRUE(job->Start());
        job->DoeAfdruk(2);
        QProcess process;
        process.start(u"pdftotext"_s, { u"-layout"_s, m_pdf, u"-"_s });
        EXPECT_TRUE(process.waitForFinished(10000));
        return QString::fromUtf8(process.readAllStandardOutput()).simplified();
    }

    QString m_pdf;
    QPointer<TAlgChldVen> m_window;
};

TEST_F(DemoReportLayoutsTest, ThePackagingListAndTheBuyersListPrintTheDemoRecords)
{
    const QString packaging = Print<TFusten>(Answers(0, QString()));
    EXPECT_TRUE(packaging.contains(u"OVERZICHT FUSTEN"_s)) << packaging.toStdString();
    EXPECT_TRUE(packaging.contains(u"Emmer 566"_s)) << packaging.toStdString();
    delete m_window.data();
    const QString buyers = Print<TDrukSelRelType>(Answers(23, u"KO "_s));
    EXPECT_TRUE(buyers.contains(u"RELATIES PER RELATIETYPE"_s)) << buyers.toStdString();
    EXPECT_TRUE(buyers.contains(u"100 BLOEMENHAN Bloemenhandel De Roos B.V."_s)) << buyers.toStdString();
    EXPECT_EQ(Shown(), QStringList());
}

// The stock list, the sales overview and the list of rejected delivery
// notes find their layouts on the demo (each stopped at "Formulier ... met
// LayOutcode ALG Niet Gevonden"); the first two print the demo's products
// and order lines.
TEST_F(DemoReportLayoutsTest, TheStockListTheSalesOverviewAndTheRejectedNotesPrintFromTheDemoLayouts)
{
    QStringList stockAnswers = Answers(43, u"J"_s);
    const QString stock = Print<TVoorraadDruk>(stockAnswers);
    EXPECT_TRUE(stock.contains(u"OVERZICHT VOORRAAD"_s)) << stock.toStdString();
    EXPECT_TRUE(stock.contains(u"Rosa Avalanche+ 60cm"_s)) << stock.toStdString();
    delete m_window.data();

    // The period as a clerk types it; the title keeps both dates apart and
    // each line its description beside the buyer.
    const QString from = QDate::currentDate().addDays(-7).toString(u"dd-MM-yy"_s);
    const QString to = QDate::currentDate().addDays(7).toString(u"dd-MM-yy"_s);
    QStringList salesAnswers = Answers(12, from);
    salesAnswers[13] = to;
    const QString sales = Print<TDrukVerkOvz>(salesAnswers);
    EXPECT_TRUE(sales.contains(u"VERKOOPOVERZICHT Vanaf "_s + from + u" T/m "_s + to + u" Tijd "_s))
        << sales.toStdString();
    EXPECT_TRUE(sales.contains(u"ROSA AVALA 1001 Bloemenhandel De Roos B.V. Rosa Avalanche+ 60cm 400"_s))
        << sales.toStdString();
    salesAnswers[12] = QDate::currentDate().addDays(-7).toString(u"dd-MM-yyyy"_s);
    salesAnswers[13] = QDate::currentDate().addDays(7).toString(u"dd-MM-yyyy"_s);
    delete m_window.data();

    // The demo holds no day statement: the list finds its layout and has no
    // line to print.
    Print<TDrukAfgDagaf>(salesAnswers);
    EXPECT_EQ(Shown(), QStringList());
    delete m_window.data();
    // So do the day statements and the yields per square metre.
    m_interaction->Get().Clear();
    Print<TDagAfsDruk>(salesAnswers);
    EXPECT_EQ(Shown(), QStringList());
    delete m_window.data();
    m_interaction->Get().Clear();
    QStringList yieldAnswers = Answers(1, u"    1"_s);
    yieldAnswers[2] = u"    1"_s;
    yieldAnswers[3] = QDate::currentDate().addDays(-7).toString(u"yyyy-"_s) + u"01"_s;
    yieldAnswers[4] = QDate::currentDate().toString(u"yyyy-"_s) + u"52"_s;
    Print<TDrukOpbrTltM2>(yieldAnswers);
    EXPECT_EQ(Shown(), QStringList());
}

// "Producten" with every product kind of the demo chosen prints the kinds
// and their products (the demo had no product kinds: nothing could be
// chosen, and Ok answered only that no kind was given).
TEST_F(DemoReportLayoutsTest, TheProductsListPrintsTheDemosProductsPerKind)
{
    bool ok = false;
    auto kinds = std::make_unique<TRcSlTb>(nullptr, ok, TableIdKEUZE);
    ASSERT_TRUE(ok);
    TDbfTb choices;
    choices.SetDatabaseName(DataDirectory);
    choices.SetTableName(u"KEUZE.DBF"_s);
    choices.Open();
    choices.SetIndexNr(0);
    for (choices.First(); !choices.Eof(); choices.Next()) {
        if (choices.GetFieldText(1).trimmed() == u"PRDSOORT"_s) {
            kinds->ToggleCurrentRecord(choices);
        }
    }
    ASSERT_EQ(kinds->SelectionCount(), 4);
    m_window = new TAlgChldVen(nullptr);
    auto *job = new TProducten(m_window, nullptr, -1, QString(), Answers(15, u"N"_s), 1, std::move(kinds));
    m_window->Werker = job;
    ASSERT_TRUE(job->Start());
    job->DoeAfdruk(2);
    QProcess process;
    process.start(u"pdftotext"_s, { u"-layout"_s, m_pdf, u"-"_s });
    ASSERT_TRUE(process.waitForFinished(10000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput()).simplified();
    EXPECT_TRUE(text.contains(u"OVERZICHT PRODUCTEN"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Productsoort S Snijbloemen"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Rosa Avalanche+ 60cm"_s)) << text.toStdString();
    EXPECT_EQ(Shown(), QStringList());
}

} // namespace
