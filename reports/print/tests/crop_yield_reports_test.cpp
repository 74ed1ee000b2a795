// The per-m2 reports over orders and day statements of the test's own,
// printed to a PDF (read back with pdftotext) and seen in what they
// gathered: the weeks of the period, the locations of a code range, the
// sales that count, the areas divided by and the per-week running totals.

#include "core/tables/temp_tables.h"
#include "printing/tests/printing_test_support.h"
#include "reports/print/crop_yield_reports.h"
#include "windows/ui/child_window.h"

#include <QPointer>
#include <QProcess>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace printing_test;

namespace {

QString N(int value, int width) { return QString::number(value).rightJustified(width, QLatin1Char(' ')); }

// OVZTM2 answers: 1, 2 locations, 3, 4 weeks, 5 location area for crops,
// 6 kind, 7 per date; 9 to 16 the sort-value ranges.
QStringList Answers(std::initializer_list<std::pair<int, const char *>> items)
{
    QStringList answers;
    for (int i = 0; i <= 17; ++i) {
        answers << QString();
    }
    answers[3] = u"2026-05"_s;
    answers[4] = u"2026-06"_s;
    answers[5] = u"J"_s;
    answers[7] = u"N"_s;
    for (const auto &[n, text] : items) {
        answers[n] = QString::fromUtf8(text);
    }
    return answers;
}

class CropYieldReportsTest : public PrintingTest {
protected:
    void SetUp() override
    {
        PrintingTest::SetUp();
        CurrentCompanyNumber = u"001"_s;
        m_pdf = m_dir.Root() + u"/opbrengst.pdf"_s;
        TDrkrOutput::SetDeviceFactory([this](QObject *, const TStrList &, bool, int) {
            return std::make_unique<TPdfOutputDevice>(m_pdf, 600, u"Opbrengst"_s);
        });
        AddRecord(u"BEDRF"_s, { { 1, u"001"_s } });
        // Locations 1, 2 (stored with leading zeros), 3 and 4 of the company,
        // and one of another company that comes first in the table.
        AddRecord(u"BEDRFLOC"_s, { { 1, u"000"_s }, { 2, N(1, 5) }, { 15, u"7"_s } });
        AddRecord(u"BEDRFLOC"_s, { { 1, u"001"_s }, { 2, N(1, 5) }, { 15, u"100"_s } });
        AddRecord(u"BEDRFLOC"_s, { { 1, u"001"_s }, { 2, u"00002"_s }, { 15, u"200"_s } });
        AddRecord(u"BEDRFLOC"_s, { { 1, u"001"_s }, { 2, N(3, 5) }, { 15, u"300"_s } });
        AddRecord(u"BEDRFLOC"_s, { { 1, u"001"_s }, { 2, N(4, 5) }, { 15, u"400"_s } });
        AddRecord(u"RELATIE"_s, { { 1, N(5, 6) }, { 3, u"Bloemen BV"_s } });
        AddRecord(u"RELATIE"_s, { { 1, N(8, 6) }, { 3, u"Veilingkoper"_s }, { 20, N(4711, 6) } });
        AddRecord(u"TEELT"_s, { { 1, u"ROOS"_s }, { 20, u"Rozen kas 1"_s } });
        AddRecord(u"TEELT"_s, { { 1, u"TULP"_s }, { 20, u"Tulpen"_s } });
        AddRecord(u"TLTFASE"_s,
            { { 1, u"001"_s }, { 2, u"ROOS"_s }, { 3, u"01-01-2026"_s }, { 4, u"50"_s }, { 5, u"20260101"_s } });
        AddForm(u"OVZTM2"_s, u"ALG"_s,
            Text({ "Sleutel=PROGWAARDE,1", "St=PROGWAARDE,2", "Stm2=PROGWAARDE,7", "Oms=PROGWAARDE,20",
                "Tot=PROGWAARDE,13", "Totm2=PROGWAARDE,16", "Datum=PROGWAARDE,21", "Groep=PROGWAARDE,22",
                "Prijs=PROGWAARDE,24", "Van=PROGWAARDE,9", "Tm=PROGWAARDE,10", "Wkvan=PROGWAARDE,11",
                "Wktm=PROGWAARDE,12", "Opp=PROGWAARDE,18", "Soort=PROGWAARDE,19" }),
            Text({ "//KOP", "Teeltopbrengst per m2", "//REGELS",
                "K @1          st @2          m2 @3          oms @4", "//SLOT",
                "Einde tot @5          m2 @6", "Totaal @10         @11         @12         @13         @14         @15", "//BLOKBEGIN", "Datum @7",
                "//BLOKBEGIN", "Groep st @8          prijs @9" }));
        AddForm(u"OVZTM2WT"_s, u"ALG"_s,
            Text({ "Week=PROGWAARDE,6", "St=PROGWAARDE,7", "Cum=PROGWAARDE,8", "Bedr=PROGWAARDE,9",
                "Cumbedr=PROGWAARDE,10", "Stm2=PROGWAARDE,13", "Van=PROGWAARDE,1", "Tm=PROGWAARDE,2",
                "Wkvan=PROGWAARDE,3", "Wktm=PROGWAARDE,4" }),
            Text({ "//KOP", "Weektotalen @7         @8         week @9         @10", "//REGELS",
                "W @1       st @2       cum @3       bedr @4          cumb @5          m2 @6", "//SLOT",
                "Einde" }));
    }
    void TearDown() override
    {
        delete m_window.data();
        PrintingTest::TearDown();
    }

    // An invoice order with one line.
    void AddOrder(int number, const char *ymd, const char *location, int buyer, int stems, const char *amount,
        const char *method = "FAC", std::map<int, QString> line = {})
    {
        const QString date = QString::fromUtf8(ymd);
        AddRecord(u"ORDER"_s,
            { { 1, u"001"_s }, { 2, N(number, 6) }, { 4, N(buyer, 6) }, { 14, QString::fromUtf8(method) },
                { 18, date.mid(6, 2) + u"-"_s + date.mid(4, 2) + u"-"_s + date.mid(2, 2) }, { 21, date },
                { 75, QString::fromUtf8(location) } });
        line[1] = u"001"_s + N(number, 6);
        line[3] = N(1, 3);
        line.try_emplace(6, N(12, 8));
        line[13] = N(stems, 8);
        line[16] = QString::fromUtf8(amount);
        AddRecord(u"ORDREG"_s, line);
    }
    void AddConsignment(const char *number, const char *ymd, const char *location, std::map<int, QString> fields = {})
    {
        const QString date = QString::fromUtf8(ymd);
        fields[1] = QString::fromUtf8(number);
        fields[4] = date.mid(6, 2) + u"-"_s + date.mid(4, 2) + u"-"_s + date.mid(2, 2);
        fields[6] = u"FH"_s;
        fields[12] = date;
        fields[43] = u"001"_s;
        fields[53] = QString::fromUtf8(location);
        AddRecord(u"DAGPTY"_s, fields);
    }
    void AddBuyer(const char *consignment, int line, const QString &relation, const QString &admin, int units,
        int stemsPerUnit, const char *amount)
    {
        AddRecord(u"DAGBUY"_s,
            { { 1, QString::fromUtf8(consignment) }, { 3, relation }, { 5, QString::fromUtf8(amount) }, { 6, admin },
                { 8, N(units, 8) }, { 9, N(stemsPerUnit, 8) }, { 10, N(line, 6) }, { 12, u"001"_s } });
    }
    void AddCrop(const char *consignment, const char *crop, int stems, const char *amount)
    {
        AddRecord(u"DAGTLT"_s,
            { { 1, QString::fromUtf8(consignment) }, { 2, QString::fromUtf8(crop) }, { 3, N(stems, 10) },
                { 4, QString::fromUtf8(amount) }, { 5, u"001"_s } });
    }
    template <class Job> Job *Run(Job *job, int outputKind = 2)
    {
        m_window->Werker = job;
        EXPECT_TRUE(job->Start());
        EXPECT_EQ(job->Menu()->LineCount(), 2);
        QFile::remove(m_pdf);
        job->DoeAfdruk(outputKind);
        return job;
    }
    TDrukOpbrTltM2 *RunYields(const QStringList &answers)
    {
        delete m_window.data();
        m_window = new TAlgChldVen(nullptr);
        return Run(new TDrukOpbrTltM2(m_window, nullptr, -1, QString(), answers));
    }
    QString PdfText()
    {
        QProcess process;
        process.start(u"pdftotext"_s, { u"-layout"_s, m_pdf, u"-"_s });
        EXPECT_TRUE(process.waitForFinished(10000));
        QStringList lines;
        for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            if (!line.trimmed().isEmpty()) {
                lines << line.simplified();
            }
        }
        return lines.join(QLatin1Char('\n'));
    }

    QString m_pdf;
    QPointer<TAlgChldVen> m_window;
};

// Per buyer over locations 1 to 3: weeks 5 and 6 of 2026 run from Monday 26
// January to Sunday 8 February; location "00002" is location 2 and 4 is
// outside; only invoice orders count; an auction buyer without relation
// number is found by the administration number at the consignment's auction,
// and one that is not found shows its number with an empty name.
TEST_F(CropYieldReportsTest, PerBuyerOverARangeOfLocationsAndWeeks)
{
    AddOrder(1, "20260126", "1", 5, 100, "50.00");
    AddOrder(2, "20260208", "2", 5, 50, "30.00");
    AddOrder(3, "20260127", "1", 7, 999, "999.00", "KLK");
    AddOrder(4, "20260209", "1", 5, 999, "999.00");
    AddOrder(5, "20260125", "1", 5, 999, "999.00");
    AddOrder(6, "20260128", "4", 5, 999, "999.00");
    AddConsignment("C1", "20260130", "    3");
    AddBuyer("C1", 1, QString(), N(4711, 6), 10, 20, "60.00");
    AddBuyer("C1", 2, QString(), N(9999, 6), 5, 10, "20.00");
    TDrukOpbrTltM2 *job = RunYields(Answers({ { 1, "1" }, { 2, "3" }, { 6, "K" } }));

    EXPECT_EQ(job->PeriodFrom(), u"20260126"_s);
    EXPECT_EQ(job->PeriodTo(), u"20260208"_s);
    EXPECT_DOUBLE_EQ(job->TotalArea(), 600.0);
    EXPECT_DOUBLE_EQ(job->TotalStems(), 400.0);
    const auto &gathered = job->Gathered();
    QStringList keys;
    for (const auto &entry : gathered) {
        keys << u"["_s + entry.first + u"]"_s;
    }
    ASSERT_EQ(gathered.size(), 3u) << keys.join(u","_s).toStdString();
    ASSERT_TRUE(gathered.count(N(8, 6) + N(4711, 6))) << keys.join(u","_s).toStdString();
    const TDrukOpbrTltM2::TSums ordered = gathered.at(N(5, 6) + QString(6, QLatin1Char(' ')));
    EXPECT_DOUBLE_EQ(ordered.stems, 150.0);
    EXPECT_DOUBLE_EQ(ordered.amount, 80.0);
    // 100 stems over 100 m2 and 50 over 200 m2.
    EXPECT_DOUBLE_EQ(ordered.stemsPerM2, 1.25);
    EXPECT_DOUBLE_EQ(gathered.at(N(8, 6) + N(4711, 6)).stems, 200.0);
    EXPECT_DOUBLE_EQ(gathered.at(QString(6, QLatin1Char(' ')) + N(9999, 6)).amount, 20.0);

    const QString text = PdfText();
    for (const QString &line : { u"K 5 st 150 m2 1,250 oms Bloemen BV"_s, u"K 4711 st 200 m2 0,667 oms Veilingkoper"_s,
             u"K 9999 st 50 m2 0,167 oms\n"_s, u"Einde tot 400 m2 0,667"_s,
             // The closing section shows the selection: locations, weeks, area, kind.
             u"Totaal 1 3 2026-05 2026-06 J K"_s }) {
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    }
}

// Per crop without a location range: every sale of the company; with the
// cultivation phase's area (answer 5 "N") a crop without phase adds nothing
// per m2 but still counts; with the location area (answer 5 "J") the area is
// the company's total, not that of the location record the table happens to
// stand on. Split per sale date, each date ends in its own group total.
TEST_F(CropYieldReportsTest, PerCropDividesByThePhaseAreaOrTheCompanysTotalArea)
{
    AddOrder(1, "20260126", "1", 5, 100, "50.00", "FAC", { { 67, u"ROOS"_s } });
    AddConsignment("C1", "20260130", "    4");
    AddCrop("C1", "ROOS", 200, "100.00");
    AddCrop("C1", "TULP", 40, "8.00");
    AddCrop("C1", "", 10, "1.00");

    TDrukOpbrTltM2 *job = RunYields(Answers({ { 5, "N" }, { 6, "T" } }));
    EXPECT_DOUBLE_EQ(job->TotalArea(), 1000.0);
    const auto &byPhase = job->Gathered();
    ASSERT_EQ(byPhase.size(), 3u);
    EXPECT_DOUBLE_EQ(byPhase.at(u"ROOS"_s.leftJustified(10)).stems, 300.0);
    EXPECT_DOUBLE_EQ(byPhase.at(u"ROOS"_s.leftJustified(10)).stemsPerM2, 6.0);
    EXPECT_DOUBLE_EQ(byPhase.at(u"TULP"_s.leftJustified(10)).stems, 40.0);
    EXPECT_DOUBLE_EQ(byPhase.at(u"TULP"_s.leftJustified(10)).stemsPerM2, 0.0);
    EXPECT_DOUBLE_EQ(byPhase.at(QString(10, QLatin1Char('*'))).stems, 10.0);
    QString text = PdfText();
    EXPECT_TRUE(text.contains(u"K ROOS st 300 m2 6,000 oms Rozen kas 1"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"K TULP st 40 m2 oms Tulpen"_s)) << text.toStdString();

    job = RunYields(Answers({ { 5, "J" }, { 6, "T" }, { 7, "J" } }));
    EXPECT_DOUBLE_EQ(job->Gathered().at(u"20260130"_s + u"ROOS"_s.leftJustified(10)).stemsPerM2, 0.2);
    text = PdfText();
    const int first = text.indexOf(u"Datum 26-01-26"_s);
    const int firstGroup = text.indexOf(u"Groep st 100 prijs 0,50"_s);
    const int second = text.indexOf(u"Datum 30-01-26"_s);
    const int secondGroup = text.indexOf(u"Groep st 250 prijs 0,44"_s);
    EXPECT_TRUE(first >= 0 && first < firstGroup && firstGroup < second && second < secondGroup)
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"Einde tot 350 m2 0,350"_s)) << text.toStdString();
}

// Weekly totals of the chosen crops within a sort-value range, with running
// totals; a consignment counts through its crop lines.
TEST_F(CropYieldReportsTest, WeekTotalsOfTheChosenCropsWithRunningTotals)
{
    AddOrder(1, "20260126", "1", 5, 100, "50.00", "FAC", { { 67, u"ROOS"_s }, { 75, u"  7"_s } });
    AddOrder(2, "20260127", "1", 5, 999, "999.00", "FAC", { { 67, u"ROOS"_s }, { 75, u"  3"_s } });
    AddOrder(3, "20260128", "1", 5, 999, "999.00", "FAC", { { 67, u"TULP"_s } });
    AddConsignment("C1", "20260203", "    1", { { 32, u"   0000010"_s } });
    AddCrop("C1", "ROOS", 300, "90.00");
    AddCrop("C1", "TULP", 999, "999.00");

    bool ok = false;
    TRcSlTb crops(nullptr, ok, TableIdTEELT);
    ASSERT_TRUE(ok);
    const QString roos[1] = { u"ROOS"_s.leftJustified(10) };
    ASSERT_TRUE(crops.ToggleSelection(roos));
    delete m_window.data();
    m_window = new TAlgChldVen(nullptr);
    auto *job = Run(new TDrukOpbrTltM2WeekTot(
        m_window, nullptr, -1, QString(), Answers({ { 9, "005" }, { 10, "010" } }), nullptr, &crops));
    const auto &weeks = job->Gathered();
    ASSERT_EQ(weeks.size(), 2u);
    EXPECT_DOUBLE_EQ(weeks.at(u"2026-05"_s).stems, 100.0);
    EXPECT_DOUBLE_EQ(weeks.at(u"2026-06"_s).amount, 90.0);
    const QString text = PdfText();
    EXPECT_TRUE(text.contains(u"W 2026-05 st 100 cum 100 bedr 50,00 cumb 50,00 m2 0,10"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"W 2026-06 st 300 cum 400 bedr 90,00 cumb 140,00 m2 0,30"_s)) << text.toStdString();
    // The heading shows the selection's locations (none) and weeks.
    EXPECT_TRUE(text.contains(u"Weektotalen week 2026-05 2026-06"_s)) << text.toStdString();
}

TEST(SortValueRangeTest, ValuesCompareWithoutTheirPadding)
{
    struct Case {
        const char *value;
        const char *from;
        const char *to;
        bool in;
    };
    const Case cases[] = {
        { "   0000007", "005", "010", true },
        { "  3", "005", "010", false },
        { "011", "005", "010", false },
        { "010", "005", "010", true },
        { "", "005", "010", true },
        { "  7", "", "010", true },
        { "  70", "005", "", true },
        { "B", "A", "C", true },
        { "D", "A", "C", false },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SortValueInRange(QString::fromUtf8(c.value), QString::fromUtf8(c.from), QString::fromUtf8(c.to)),
            c.in)
            << c.value << " in " << c.from << ".." << c.to;
    }
}

} // namespace
