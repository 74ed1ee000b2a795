// The overview of rejected delivery notes over day statements of the test's
// own, printed to a PDF and read back with pdftotext: which consignments it
// lists, the period's ends, and that printing changes nothing.

#include "printing/tests/printing_test_support.h"
#include "reports/print/rejected_notes.h"
#include "windows/ui/child_window.h"

#include <QPointer>
#include <QProcess>

using namespace Qt::StringLiterals;
using namespace printing_test;

namespace {

class RejectedNotesTest : public PrintingTest {
protected:
    void SetUp() override
    {
        PrintingTest::SetUp();
        CurrentCompanyNumber = u"001"_s;
        m_pdf = m_dir.Root() + u"/afgekeurd.pdf"_s;
        TDrkrOutput::SetDeviceFactory([this](QObject *, const TStrList &, bool, int) {
            return std::make_unique<TPdfOutputDevice>(m_pdf, 600, u"Afgekeurd"_s);
        });
        AddForm(u"OV_AFG_DGF"_s, u"ALG"_s, Text({ "Brief=DAGPTY,2", "Datum=DAGPTY,12" }),
            Text({ "//KOP", "Afgekeurde aanvoerbrieven", "//REGELS", "Afg @1          datum @2", "//SLOT",
                "Einde lijst" }));
    }
    void TearDown() override
    {
        delete m_window.data();
        PrintingTest::TearDown();
    }
    void AddConsignment(const char *number, const char *ymd, const char *approved, const char *company = "001")
    {
        AddRecord(u"DAGPTY"_s,
            { { 1, QString::fromUtf8(number) }, { 2, QString::fromUtf8(number).rightJustified(6, QLatin1Char('0')) },
                { 12, QString::fromUtf8(ymd) }, { 26, QString::fromUtf8(approved) },
                { 43, QString::fromUtf8(company) }, { 51, u"N"_s } });
    }
    TDrukAfgDagaf *Run(const QString &from, const QString &to, int outputKind)
    {
        delete m_window.data();
        QFile::remove(m_pdf);
        QStringList answers;
        for (int i = 0; i <= 130; ++i) {
            answers << QString();
        }
        answers[12] = from;
        answers[13] = to;
        m_window = new TAlgChldVen(nullptr);
        auto *job = new TDrukAfgDagaf(m_window, nullptr, -1, QString(), answers);
        m_window->Werker = job;
        EXPECT_TRUE(job->Start());
        EXPECT_EQ(job->Menu()->LineCount(), 2);
        job->DoeAfdruk(outputKind);
        return job;
    }
    QString PdfText()
    {
        QProcess process;
        process.start(u"pdftotext"_s, { u"-layout"_s, m_pdf, u"-"_s });
        EXPECT_TRUE(process.waitForFinished(10000));
        return QString::fromUtf8(process.readAllStandardOutput()).simplified();
    }

    QString m_pdf;
    QPointer<TAlgChldVen> m_window;
};

// Only "N" is listed, from the first day up to and including the last; not
// the day after, not another company's, not a record with a broken date;
// nothing is marked printed.
TEST_F(RejectedNotesTest, OnlyRejectedConsignmentsOfThePeriodAreListed)
{
    AddConsignment("1", "20261201", "N");
    AddConsignment("2", "20261203", "J");
    AddConsignment("3", "20261203", " ");
    AddConsignment("4", "20261205", "N");
    AddConsignment("5", "20261206", "N");
    AddConsignment("6", "20261130", "N");
    AddConsignment("7", "20261203", "N", "002");
    AddConsignment("8", "20261299", "N");
    TDrukAfgDagaf *job = Run(u"01-12-2026"_s, u"05-12-2026"_s, 2);
    EXPECT_EQ(job->Listed(), (QStringList { u"1"_s, u"4"_s }));
    const QString text = PdfText();
    EXPECT_TRUE(text.contains(u"Afg 000001 datum 20261201"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Afg 000004 datum 20261205"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Einde lijst"_s)) << text.toStdString();
    for (const char *other : { "000002", "000003", "000005", "000006", "000007", "000008" }) {
        EXPECT_FALSE(text.contains(QString::fromUtf8(other))) << other;
    }
    auto records = OpenTable(u"DAGPTY"_s);
    for (records->First(); !records->Eof(); records->Next()) {
        EXPECT_EQ(records->GetFieldText(51), u"N"_s);
    }
}

// The main window's overview hands today and then the day before yesterday:
// the period is taken in order, not read as empty.
TEST_F(RejectedNotesTest, APeriodGivenEndFirstIsTakenInOrder)
{
    AddConsignment("1", "20261202", "N");
    TDrukAfgDagaf *job = Run(u"03-12-2026"_s, u"01-12-2026"_s, 1);
    EXPECT_EQ(job->Listed(), QStringList { u"1"_s });
    EXPECT_EQ(job->State(), TAlgDruk::PreviewShown);
}

} // namespace
