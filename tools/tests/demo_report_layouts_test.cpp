// The lists of "Management > Overzichten" on the demo data directory: the
// packaging list and the relations of a type find their layouts and print
// the demo's own records.

#include "core/general/file_functions.h"
#include "core/tables/dbf_table.h"
#include "printing/engine/output_stage.h"
#include "reports/print/master_lists.h"
#include "tools/tests/demo_session.h"
#include "windows/ui/child_window.h"

#include <QPointer>
#include <QProcess>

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
        auto *job = new Job(m_window, nullptr, -1, QString(), answers, 1, nullptr);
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

} // namespace
