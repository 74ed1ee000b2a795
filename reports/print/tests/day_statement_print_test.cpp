// The day-statement print over day statements of the test's own: to the
// printer (a PDF, read back with pdftotext), to the screen and to the
// workbook (read back with openpyxl). The groups
// by date and price instrument with their subtotals and totals, the buyer
// lines that answer 15 shows or hides, the period and buyer filters, and
// the printed mark that only a finished printer run sets.

#include "core/general/date_functions.h"
#include "core/tables/temp_tables.h"
#include "dataforms/excel_exporter.h"
#include "dataforms/tests/support/workbook_reader.h"
#include "printing/tests/cups_test_scheduler.h"
#include "printing/tests/printing_test_support.h"
#include "printing/ui/printer_device.h"
#include "reports/print/day_statement_automatic.h"
#include "reports/print/day_statement_print.h"
#include "windows/ui/child_window.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>

#include <functional>

using namespace Qt::StringLiterals;
using namespace printing_test;

namespace {

QString DayStatementPrintN(int value, int width) { return QString::number(value).rightJustified(width, QLatin1Char(' ')); }

QString Definitions()
{
    return Text({ "Van=PROGWAARDE,1", "Tot=PROGWAARDE,12", "Centrum=PROGWAARDE,2", "Steh=PROGWAARDE,3",
        "Oms=PROGWAARDE,13", "Tijd=PROGWAARDE,4", "SubBedrag=PROGWAARDE,5", "SubEh=PROGWAARDE,6", "SubSt=PROGWAARDE,7",
        "SubPrijs=PROGWAARDE,17", "TotBedrag=PROGWAARDE,18", "TotEh=PROGWAARDE,19", "TotSt=PROGWAARDE,20",
        "TotPrijs=PROGWAARDE,21", "Koper=RELATIE,3", "Datum=DAGPTY,4", "Brief=DAGPTY,2", "S1=PROGWAARDE,8" });
}
// Sections 6 to 11 are the blocks in order. A value covers the columns after
// its marker (a table field its whole width), so the markers stand well
// apart.
QString Lines()
{
    return Text({ "//KOP", "Dagafschriften van @1                     t/m @2", "//REGELS",
        "Partij @17         @5                     steh @4         s1 @18", "//SLOT", "Einde", "//BLOKBEGIN",
        "Datum @16", "//BLOKBEGIN", "Centrum @3", "//BLOKBEGIN", "Koper steh @4         tijd @6         naam @15",
        "//BLOKBEGIN", "Subtotaal eh @8         st @9         bedrag @7         prijs @10", "//BLOKBEGIN",
        "Totaal eh @12         st @13         bedrag @11         prijs @14", "//BLOKBEGIN",
        "Bemiddeling @17         @5                     steh @4         koper @15" });
}

// A printer that refuses every job.
class TRefusingDevice : public TFixedMetricDevice {
public:
    TRefusingDevice()
        : TFixedMetricDevice(600, 8.0, 11.0, 12.0)
    {
    }
    bool BeginDocument() override { return false; }
};

// A PDF printer that tells the test each text it draws.
class TWatchedPdfDevice : public TPdfOutputDevice {
public:
    TWatchedPdfDevice(const QString &file, std::function<void(const QString &)> watch)
        : TPdfOutputDevice(file, 600, u"Dagafschriften"_s)
        , m_watch(std::move(watch))
    {
    }
    void DrawText(double x, double y, const QString &text) override
    {
        TPdfOutputDevice::DrawText(x, y, text);
        m_watch(text);
    }

private:
    std::function<void(const QString &)> m_watch;
};

class DayStatementPrintTest : public PrintingTest {
protected:
    void SetUp() override
    {
        PrintingTest::SetUp();
        CurrentCompanyNumber = u"001"_s;
        m_pdf = m_dir.Root() + u"/dagafschriften.pdf"_s;
        TDrkrOutput::SetDeviceFactory([this](QObject *, const TStrList &, bool, int) {
            return std::make_unique<TPdfOutputDevice>(m_pdf, 600, u"Dagafschriften"_s);
        });
        AddRecord(u"BEDRF"_s, { { 1, u"001"_s }, { 2, u"Kwekerij De Tuin"_s } });
        AddRecord(u"LOCATIE"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"Naaldwijk"_s } });
        AddRecord(u"RELATIE"_s, { { 1, DayStatementPrintN(5, 6) }, { 2, u"BLOEMEN"_s }, { 3, u"Bloemen BV"_s } });
        AddRecord(u"RELATIE"_s, { { 1, DayStatementPrintN(7, 6) }, { 2, u"PLANT"_s }, { 3, u"Plantenhandel"_s } });
        AddRecord(u"PROD"_s, { { 1, DayStatementPrintN(12, 7) }, { 3, u"Roos Avalanche"_s } });
        AddForm(u"DAGAFS"_s, u"ALG"_s, Definitions(), Lines());
    }
    void TearDown() override
    {
        delete m_window.data();
        PrintingTest::TearDown();
    }

    void AddConsignment(
        const QString &number, const QString &ymd, const QString &instrument, std::map<int, QString> fields = {})
    {
        fields[1] = number;
        fields.try_emplace(2, u"000100"_s);
        fields[4] = YmdToDateText(ymd, 8);
        fields[6] = u"FH"_s;
        fields[9] = instrument;
        fields[12] = ymd;
        fields[20] = u"N"_s;
        fields.try_emplace(25, DayStatementPrintN(12, 7));
        fields.try_emplace(43, u"001"_s);
        fields.try_emplace(51, u"N"_s);
        AddRecord(u"DAGPTY"_s, fields);
    }
    void AddBuyer(const QString &consignment, int line, int buyer, int units, int stemsPerUnit, const char *amount)
    {
        AddRecord(u"DAGBUY"_s,
            { { 1, consignment }, { 3, DayStatementPrintN(buyer, 6) }, { 5, QString::fromUtf8(amount) }, { 7, u"07:1%1"_s.arg(line) },
                { 8, DayStatementPrintN(units, 8) }, { 9, DayStatementPrintN(stemsPerUnit, 8) }, { 10, DayStatementPrintN(line, 6) }, { 12, u"001"_s } });
    }
    // The clock consignment of the day: 10 x 50 to buyer 5 for 150.00 and
    // 5 x 50 to buyer 7 for 80.00.
    void AddClockConsignment(const QString &number = u"P1"_s, const QString &ymd = u"20261214"_s)
    {
        AddConsignment(
            number, ymd, u"K"_s, { { 11, u"750"_s }, { 13, u"15"_s }, { 15, u"230.00"_s }, { 32, u"   0000040"_s } });
        AddBuyer(number, 1, 5, 10, 50, "150.00");
        AddBuyer(number, 2, 7, 5, 50, "80.00");
    }

    static QStringList Answers(std::initializer_list<std::pair<int, QString>> items)
    {
        QStringList answers;
        for (int i = 0; i <= 130; ++i) {
            answers << QString();
        }
        answers[14] = u"*"_s;
        for (const auto &[n, text] : items) {
            answers[n] = text;
        }
        return answers;
    }
    std::unique_ptr<TDbfTb> EveryCentre()
    {
        bool ok = false;
        auto selection = std::make_unique<TRcSlTb>(nullptr, ok, TableIdLOCATIE);
        EXPECT_TRUE(ok);
        const QString key[2] = { u"FH    "_s, u"N"_s };
        EXPECT_TRUE(selection->ToggleSelection(key));
        return selection;
    }
    TDagAfsDruk *Open(const QStringList &answers)
    {
        delete m_window.data();
        QFile::remove(m_pdf);
        m_window = new TAlgChldVen(nullptr);
        auto *job = new TDagAfsDruk(m_window, nullptr, -1, QString(), answers, 1, EveryCentre());
        m_window->Werker = job;
        EXPECT_TRUE(job->Start());
        EXPECT_EQ(job->Menu()->LineCount(), 3);
        return job;
    }
    TDagAfsDruk *Run(const QStringList &answers, int outputKind)
    {
        TDagAfsDruk *job = Open(answers);
        job->DoeAfdruk(outputKind);
        return job;
    }
    static QStringList Period() { return { u"14-12-2026"_s, u"31-12-2026"_s }; }
    QStringList PeriodAnswers(std::initializer_list<std::pair<int, QString>> more = {})
    {
        QStringList answers = Answers(more);
        answers[12] = Period()[0];
        answers[13] = Period()[1];
        return answers;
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
    QString PrintedMark(const QString &consignment)
    {
        auto records = OpenTable(u"DAGPTY"_s);
        records->SetIndexNr(1);
        const QString key[2] = { u"001"_s, consignment.leftJustified(14) };
        return records->FindKeyValues(key) ? records->GetFieldText(51) : u"?"_s;
    }
    static void ExpectInOrder(const QString &text, std::initializer_list<QString> lines)
    {
        int from = 0;
        for (const QString &line : lines) {
            const int at = text.indexOf(line, from);
            EXPECT_GE(at, 0) << "missing after position " << from << ": " << line.toStdString() << "\n"
                             << text.toStdString();
            if (at >= 0) {
                from = at + int(line.size());
            }
        }
    }

    QString m_pdf;
    QPointer<TAlgChldVen> m_window;
};

TEST_F(DayStatementPrintTest, AClockConsignmentPrintsItsBuyersAndTheTotalsInEightPositions)
{
    AddClockConsignment();
    TDagAfsDruk *job = Run(PeriodAnswers({ { 15, u"J"_s } }), 2);
    const QString text = PdfText();
    ExpectInOrder(text,
        { u"Dagafschriften van 14 december 2026 t/m 31 december 2026"_s, u"Datum 14-12-26"_s, u"Centrum Naaldwijk"_s,
            u"Partij 000100 Roos Avalanche steh 50 s1 40"_s, u"Koper steh 50 tijd 07:11 naam Bloemen BV"_s,
            u"Koper steh 50 tijd 07:12 naam Plantenhandel"_s, u"Subtotaal eh 15 st 750 bedrag 230,00 prijs 0,30667"_s,
            u"Totaal eh 15 st 750 bedrag 230,00 prijs 0,30667"_s });
    TPrgWrds &values = job->FormPrinter()->ProgramValues();
    EXPECT_EQ(values.Get(6), u"      15"_s);
    EXPECT_EQ(values.Get(7), u"     750"_s);
    EXPECT_EQ(values.Get(5), u"  230.00"_s);
    EXPECT_EQ(values.Get(17), u" 0.30667"_s);
    EXPECT_EQ(values.Get(21), u" 0.30667"_s);
}

// Without answer 15 "J" the clock consignment's buyer lines are not printed
// but still counted; a buyer filter removes the other buyer from the totals.
TEST_F(DayStatementPrintTest, HiddenBuyerLinesStillCountAndABuyerFilterRemovesTheOthers)
{
    AddClockConsignment();
    struct Case {
        const char *name;
        QString buyer;
        QString showBuyers;
        QString subtotal;
        bool bloemen;
        bool plant;
    };
    const Case cases[] = {
        { "hidden buyers", QString(), u"N"_s, u"Subtotaal eh 15 st 750 bedrag 230,00 prijs 0,30667"_s, false, false },
        { "buyer filter", DayStatementPrintN(5, 6).trimmed(), u"J"_s, u"Subtotaal eh 10 st 500 bedrag 150,00 prijs 0,30000"_s, true,
            false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Run(PeriodAnswers({ { 15, c.showBuyers }, { 25, c.buyer } }), 2);
        const QString text = PdfText();
        EXPECT_TRUE(text.contains(u"Partij 000100 Roos Avalanche"_s)) << text.toStdString();
        EXPECT_TRUE(text.contains(c.subtotal)) << text.toStdString();
        EXPECT_EQ(text.contains(u"naam Bloemen BV"_s), c.bloemen) << text.toStdString();
        EXPECT_EQ(text.contains(u"naam Plantenhandel"_s), c.plant) << text.toStdString();
    }
}

// Two dates, a brokerage consignment beside the clock one (a new group), a
// consignment without buyers (zero stems: no price, and no stems per unit of
// the one before it), an unknown product, and records outside the period or
// of another company, or with a broken date.
TEST_F(DayStatementPrintTest, GroupsByDateAndPriceInstrumentWithSubtotalsAndDateTotals)
{
    AddClockConsignment(u"P1"_s, u"20261214"_s);
    AddConsignment(u"P2"_s, u"20261214"_s, u"B"_s, { { 2, u"000200"_s }, { 25, QString() }, { 10, u"99999"_s } });
    AddBuyer(u"P2"_s, 1, 7, 4, 20, "40.00");
    AddConsignment(u"P3"_s, u"20261215"_s, u"K"_s, { { 2, u"000300"_s } });
    AddConsignment(u"P4"_s, u"20270104"_s, u"K"_s, { { 2, u"000400"_s } });
    AddConsignment(u"P5"_s, u"20261232"_s, u"K"_s, { { 2, u"000500"_s } });
    AddConsignment(u"P6"_s, u"20261214"_s, u"K"_s, { { 2, u"000600"_s }, { 43, u"002"_s } });
    TDagAfsDruk *job = Run(PeriodAnswers({ { 15, u"N"_s } }), 2);
    const QString text = PdfText();
    ExpectInOrder(text,
        { u"Datum 14-12-26"_s, u"Partij 000100 Roos Avalanche steh 50"_s,
            u"Subtotaal eh 15 st 750 bedrag 230,00 prijs 0,30667"_s, u"Centrum Naaldwijk"_s,
            u"Bemiddeling 000200 <<Onbekend Product>> steh 20 koper Plantenhandel"_s,
            u"Subtotaal eh 4 st 80 bedrag 40,00 prijs 0,50000"_s, u"Totaal eh 19 st 830 bedrag 270,00 prijs 0,32530"_s,
            u"Datum 15-12-26"_s, u"Subtotaal eh 0 st 0 bedrag 0,00 prijs\n"_s,
            u"Totaal eh 0 st 0 bedrag 0,00 prijs"_s });
    // P3 has no buyer line: its stems per unit are empty, not P1's 50.
    EXPECT_TRUE(text.contains(u"Partij 000300 Roos Avalanche steh s1"_s)) << text.toStdString();
    for (const QString &outside : { u"000400"_s, u"000500"_s, u"000600"_s }) {
        EXPECT_FALSE(text.contains(outside)) << outside.toStdString();
    }
    EXPECT_EQ(job->FormPrinter()->ProgramValues().Get(21), QString());
    // The printer run marks what it printed, and nothing else.
    EXPECT_EQ(PrintedMark(u"P1"_s), u"J"_s);
    EXPECT_EQ(PrintedMark(u"P2"_s), u"J"_s);
    EXPECT_EQ(PrintedMark(u"P3"_s), u"J"_s);
    EXPECT_EQ(PrintedMark(u"P4"_s), u"N"_s);
    EXPECT_EQ(PrintedMark(u"P5"_s), u"N"_s);
}

// A buyer number the relations do not hold prints with an empty name, on a
// clock buyer line and on a brokerage line alike, not with the name of the
// relation the table stood on last (7 "Plantenhandel", last in number
// order); the known buyer after it still prints its own name.
TEST_F(DayStatementPrintTest, AnUnknownBuyerPrintsNoOtherRelationsName)
{
    AddConsignment(u"P1"_s, u"20261214"_s, u"K"_s, { { 11, u"750"_s }, { 13, u"15"_s }, { 15, u"230.00"_s } });
    AddBuyer(u"P1"_s, 1, 99, 10, 50, "150.00");
    AddBuyer(u"P1"_s, 2, 5, 5, 50, "80.00");
    AddConsignment(u"P2"_s, u"20261214"_s, u"B"_s, { { 2, u"000200"_s } });
    AddBuyer(u"P2"_s, 1, 98, 4, 20, "40.00");
    Run(PeriodAnswers({ { 15, u"J"_s } }), 2);
    const QString text = PdfText();
    ExpectInOrder(text,
        { u"Koper steh 50 tijd 07:11 naam\n"_s, u"Koper steh 50 tijd 07:12 naam Bloemen BV"_s,
            u"Bemiddeling 000200 Roos Avalanche steh 20 koper\n"_s });
    EXPECT_FALSE(text.contains(u"Plantenhandel"_s)) << text.toStdString();
}

// The printer run on a real queue of a CUPS scheduler of the test's own: the
// document arrives (read back with pdftotext) and the statement is marked.
TEST_F(DayStatementPrintTest, APrinterRunReachesTheQueueAndMarksTheStatement)
{
    TCupsTestScheduler cups;
    const QString problem = cups.Start();
    PLONIX_REQUIRE_TOOL(problem.isEmpty(), problem.toStdString());
    printing::InstallPrinterDeviceFactory();
    AddRecord(u"DRKGEG"_s, { { 1, u"   7"_s }, { 3, u"proefdoc"_s }, { 5, u"Arial,9,Normaal"_s } });
    AddRecord(u"DEFDRUK"_s, { { 3, u"7"_s } });
    {
        auto forms = OpenTable(u"FORMLR"_s);
        for (forms->First(); !forms->Eof(); forms->Next()) {
            if (forms->GetFieldText(1).trimmed() == QLatin1String("DAGAFS")) {
                forms->SetFieldAndPost(4, u"3"_s);
            }
        }
    }
    AddClockConsignment();
    Run(PeriodAnswers({ { 15, u"J"_s } }), 2);
    const QByteArray document = cups.Arrived(u"doc.out"_s);
    ASSERT_FALSE(document.isEmpty()) << cups.ErrorLog().toStdString();
    ASSERT_TRUE(document.startsWith("%PDF")) << document.left(16).toStdString();
    m_pdf = cups.OutputFile(u"doc.out"_s);
    const QString text = PdfText();
    EXPECT_TRUE(text.contains(u"Partij 000100 Roos Avalanche"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Totaal eh 15 st 750 bedrag 230,00 prijs 0,30667"_s)) << text.toStdString();
    EXPECT_EQ(PrintedMark(u"P1"_s), u"J"_s);
}

// Both dates blank: the day before yesterday up to and including today.
TEST_F(DayStatementPrintTest, ABlankPeriodIsTheLastThreeDays)
{
    // The three days end on the program's working date, not on the clock's.
    struct TClockBack {
        TDateTime working = WorkingDate;
        ~TClockBack()
        {
            ResetProgramClock();
            WorkingDate = working;
        }
    } clockBack;
    const QDate today = QDate::currentDate().addDays(-10);
    ASSERT_TRUE(SetSystemDate(today.toString(u"dd-MM-yyyy"_s)));
    const auto ymd = [&](int days) { return today.addDays(days).toString(u"yyyyMMdd"_s); };
    AddConsignment(u"P1"_s, ymd(-3), u"K"_s, { { 2, u"000001"_s } });
    AddConsignment(u"P2"_s, ymd(-2), u"K"_s, { { 2, u"000002"_s } });
    AddConsignment(u"P3"_s, ymd(0), u"K"_s, { { 2, u"000003"_s } });
    AddConsignment(u"P4"_s, ymd(1), u"K"_s, { { 2, u"000004"_s } });
    Run(Answers({}), 2);
    const QString text = PdfText();
    EXPECT_TRUE(text.contains(u"Partij 000002"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Partij 000003"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"Partij 000001"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"Partij 000004"_s)) << text.toStdString();
}

// Only a printer run that reached the printer marks: the screen leaves the
// marks alone, and a printer that refuses the job gets a message and marks
// nothing.
TEST_F(DayStatementPrintTest, OnlyAFinishedPrinterRunMarksTheStatements)
{
    AddClockConsignment();
    TDagAfsDruk *job = Run(PeriodAnswers(), 1);
    EXPECT_EQ(job->State(), TAlgDruk::PreviewShown);
    EXPECT_EQ(PrintedMark(u"P1"_s), u"N"_s);
    EXPECT_TRUE(job->MarkedConsignments().isEmpty());

    TDrkrOutput::SetDeviceFactory(
        [](QObject *, const TStrList &, bool, int) { return std::make_unique<TRefusingDevice>(); });
    Run(PeriodAnswers(), 2);
    EXPECT_EQ(PrintedMark(u"P1"_s), u"N"_s);
    const QStringList shown = ShownTexts(TShownItem::What::GlyphWindow) + ShownTexts(TShownItem::What::MessageWindow);
    EXPECT_FALSE(shown.filter(u"kon niet worden afgedrukt"_s).isEmpty()) << shown.join(u"|"_s).toStdString();

    TDrkrOutput::SetDeviceFactory([this](QObject *, const TStrList &, bool, int) {
        return std::make_unique<TPdfOutputDevice>(m_pdf, 600, u"Dagafschriften"_s);
    });
    job = Run(PeriodAnswers(), 2);
    EXPECT_EQ(PrintedMark(u"P1"_s), u"J"_s);
    EXPECT_EQ(job->MarkedConsignments(), QStringList { u"P1"_s });
}

// A statement held by another workstation cannot be marked: the run says
// which one and stops marking, so nothing after it is marked either.
TEST_F(DayStatementPrintTest, AHeldStatementIsNamedAndStopsTheMarking)
{
    AddClockConsignment(u"P1"_s, u"20261214"_s);
    AddConsignment(u"P3"_s, u"20261215"_s, u"K"_s, { { 2, u"000300"_s } });
    auto held = OpenTable(u"DAGPTY"_s);
    held->SetIndexNr(1);
    const QString key[2] = { u"001"_s, u"P1"_s.leftJustified(14) };
    ASSERT_TRUE(held->FindKeyValues(key));
    held->Edit();
    TDagAfsDruk *job = Run(PeriodAnswers(), 2);
    held->Cancel();
    EXPECT_TRUE(job->MarkedConsignments().isEmpty());
    EXPECT_EQ(PrintedMark(u"P1"_s), u"N"_s);
    EXPECT_EQ(PrintedMark(u"P3"_s), u"N"_s);
    const QStringList shown = ShownTexts(TShownItem::What::GlyphWindow) + ShownTexts(TShownItem::What::MessageWindow);
    EXPECT_FALSE(shown.filter(u"Partij P1 van het dagafschrift is in gebruik"_s).isEmpty())
        << shown.join(u"|"_s).toStdString();
}

// Answer 14 "B" takes only the brokerage consignment, which has no line of
// its own; when its only buyer is filtered away nothing of it is written or
// marked.
TEST_F(DayStatementPrintTest, ThePriceInstrumentAnswerTakesOnlyThoseConsignments)
{
    AddClockConsignment();
    AddConsignment(u"P2"_s, u"20261214"_s, u"B"_s, { { 2, u"000200"_s } });
    AddBuyer(u"P2"_s, 1, 7, 4, 20, "40.00");
    Run(PeriodAnswers({ { 14, u"B"_s } }), 2);
    QString text = PdfText();
    EXPECT_TRUE(text.contains(u"Bemiddeling 000200 Roos Avalanche steh 20 koper Plantenhandel"_s))
        << text.toStdString();
    EXPECT_FALSE(text.contains(u"000100"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Totaal eh 4 st 80 bedrag 40,00 prijs 0,50000"_s)) << text.toStdString();
    EXPECT_EQ(PrintedMark(u"P1"_s), u"N"_s);
    EXPECT_EQ(PrintedMark(u"P2"_s), u"J"_s);

    {
        auto records = OpenTable(u"DAGPTY"_s);
        records->SetIndexNr(1);
        const QString key[2] = { u"001"_s, u"P2"_s.leftJustified(14) };
        ASSERT_TRUE(records->FindKeyValues(key));
        records->SetFieldAndPost(51, u"N"_s);
    }
    Run(PeriodAnswers({ { 14, u"B"_s }, { 25, u"5"_s } }), 2);
    text = PdfText();
    EXPECT_FALSE(text.contains(u"000200"_s)) << text.toStdString();
    EXPECT_EQ(PrintedMark(u"P2"_s), u"N"_s);
}

// A period without statements of the company prints nothing; the screen
// still shows its (empty) preview.
TEST_F(DayStatementPrintTest, APeriodWithoutStatementsPrintsNothing)
{
    AddConsignment(u"P6"_s, u"20261214"_s, u"K"_s, { { 43, u"002"_s } });
    TDagAfsDruk *job = Run(PeriodAnswers(), 2);
    EXPECT_FALSE(QFile::exists(m_pdf));
    EXPECT_TRUE(job->MarkedConsignments().isEmpty());
    job = Run(PeriodAnswers(), 1);
    EXPECT_EQ(job->State(), TAlgDruk::PreviewShown);
}

// Esc while the first statement is on its way to the printer: the print is
// broken off and nothing is marked, not even what was composed before.
TEST_F(DayStatementPrintTest, AnAbortedPrintMarksNothing)
{
    AddClockConsignment(u"P1"_s, u"20261214"_s);
    AddConsignment(u"P3"_s, u"20261215"_s, u"K"_s, { { 2, u"000300"_s } });
    TDagAfsDruk *job = Open(PeriodAnswers({ { 15, u"J"_s } }));
    QPointer<TDagAfsDruk> watched(job);
    TDrkrOutput::SetDeviceFactory([this, watched](QObject *, const TStrList &, bool, int) {
        return std::make_unique<TWatchedPdfDevice>(m_pdf, [watched](const QString &text) {
            if (watched && text.contains(u"Roos Avalanche"_s)) {
                watched->SetAbortRequested(true);
            }
        });
    });
    job->DoeAfdruk(2);
    EXPECT_EQ(PrintedMark(u"P1"_s), u"N"_s);
    EXPECT_EQ(PrintedMark(u"P3"_s), u"N"_s);
    EXPECT_TRUE(job->MarkedConsignments().isEmpty());
}

// The worksheet "Dagafschriften" in the company's export folder, opened
// once written: head rows, the headings of row 4, from row 6 the date and
// centre headings, the consignment and buyer rows and the "Subtotaal" and
// "Totaal" rows; the marks stay as they were.
TEST_F(DayStatementPrintTest, TheWorkbookIsSavedInTheExportFolderAndOpened)
{
    const QString folder = m_dir.Root() + u"/uitwisseling"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        auto companies = OpenTable(u"BEDRF"_s);
        companies->First();
        companies->SetFieldAndPost(67, folder);
    }
    QStringList opened;
    SetWorkbookOpener([&](const QString &file) { opened << file; });
    AddClockConsignment();
    AddConsignment(u"P2"_s, u"20261214"_s, u"B"_s,
        { { 2, u"000200"_s }, { 14, u"0.450"_s }, { 45, u"001"_s }, { 26, u"N"_s }, { 17, u"566"_s } });
    AddBuyer(u"P2"_s, 1, 7, 4, 20, "40.00");
    TDagAfsDruk *job = Run(PeriodAnswers({ { 15, u"J"_s } }), 3);
    SetWorkbookOpener({});
    const QString file = folder + u"/Dagafschriften.xlsx"_s;
    EXPECT_EQ(job->WorkbookFile(), file);
    EXPECT_EQ(opened, QStringList { file });
    const QJsonObject book = ReadWorkbookSheet(file, u"Dagafschriften"_s);
    ASSERT_FALSE(book.contains(u"error"_s)) << book.value(u"error"_s).toString().toStdString();
    EXPECT_EQ(book.value(u"sheets"_s).toArray(), QJsonArray { u"Dagafschriften"_s });
    const QJsonObject cells = book.value(u"cells"_s).toObject();
    const auto cell = [&](const char *name) { return cells.value(QString::fromLatin1(name)).toObject().value(u"value"_s); };
    const std::pair<const char *, QJsonValue> expected[] = {
        { "A1", u"Dagafschriften"_s }, { "A2", u"Vanaf"_s }, { "B2", u"14 december 2026"_s }, { "C2", u"t/m"_s },
        { "D2", u"31 december 2026"_s }, { "A4", u"Aanv.br."_s }, { "K4", u"Trans.datum/kopernaam"_s },
        { "AA4", u"Goedgek."_s },
        // The date and the centre with its price instrument.
        { "A6", u"14-12-26"_s }, { "A7", u"Naaldwijk"_s }, { "B7", u"Klok"_s },
        // The clock consignment, then its two buyers.
        { "A8", u"000100"_s }, { "D8", u"Roos Avalanche"_s }, { "E8", 15 }, { "F8", 50 }, { "G8", 750 }, { "I8", 230 },
        { "R8", 40 }, { "E9", 10 }, { "G9", 500 }, { "I9", 150 }, { "K9", u"Bloemen BV"_s }, { "L9", u"07:11"_s },
        { "G10", 250 }, { "K10", u"Plantenhandel"_s },
        { "D11", u"Subtotaal"_s }, { "E11", 15 }, { "G11", 750 }, { "H11", 0.30667 }, { "I11", 230 },
        // A new group: the brokerage consignment only has its buyer row.
        { "A13", u"Naaldwijk"_s }, { "B13", u"Bemiddelingsbureau"_s }, { "A14", u"000200"_s }, { "E14", 4 },
        { "F14", 20 }, { "G14", 80 }, { "J14", 0.45 }, { "K14", u"Plantenhandel"_s }, { "W14", 566 },
        { "X14", u"S"_s }, { "AA14", u"N"_s },
        { "D15", u"Subtotaal"_s }, { "H15", 0.5 }, { "I15", 40 },
        { "D17", u"Totaal"_s }, { "E17", 19 }, { "G17", 830 }, { "H17", 0.3253 }, { "I17", 270 },
    };
    for (const auto &[name, value] : expected) {
        EXPECT_EQ(cell(name), value) << name;
    }
    EXPECT_TRUE(cell("A16").isUndefined());
    EXPECT_TRUE(cell("A18").isUndefined());
    EXPECT_EQ(PrintedMark(u"P1"_s), u"N"_s);
    EXPECT_EQ(PrintedMark(u"P2"_s), u"N"_s);

    // An export folder that is set but missing is said, and no workbook is
    // written anywhere else.
    QDir(folder).removeRecursively();
    job = Run(PeriodAnswers(), 3);
    EXPECT_TRUE(job->WorkbookFile().isEmpty());
    const QStringList shown = ShownTexts(TShownItem::What::GlyphWindow) + ShownTexts(TShownItem::What::MessageWindow);
    EXPECT_FALSE(shown.filter(u"bestaat niet"_s).isEmpty()) << shown.join(u"|"_s).toStdString();
}

// ---- the automatic run ------------------------------------------------------

QString RejectedDefinitions()
{
    return Text({ "Van=PROGWAARDE,1", "Tot=PROGWAARDE,2", "Prod=PROGWAARDE,3", "S1=PROGWAARDE,5", "Steh=PROGWAARDE,10",
        "Vbn=PROGWAARDE,11", "K1=PROGWAARDE,13", "Sw1=PROGWAARDE,21", "Rc=PROGWAARDE,22", "Brief=DAGPTY,2" });
}
QString RejectedLines()
{
    return Text({ "//KOP", "Afgekeurd @1                     t/m @2", "//REGELS",
        "Afg @10        @3                               steh @5         vbn @6         rc @9         s1 @4", "//SLOT",
        "Einde" });
}

// Each document of a run is a PDF of its own, read back in the order made.
class AutomaticDayStatementTest : public DayStatementPrintTest {
protected:
    void SetUp() override
    {
        DayStatementPrintTest::SetUp();
        TDrkrOutput::SetDeviceFactory([this](QObject *, const TStrList &, bool, int) {
            const QString file = m_dir.Root() + u"/document-%1.pdf"_s.arg(++m_documents);
            return std::make_unique<TPdfOutputDevice>(file, 600, u"Dagafschriften"_s);
        });
        AddRecord(u"BEDRF"_s, { { 1, u"002"_s }, { 2, u"Kwekerij Het Veld"_s } });
        AddForm(u"DAGAFFP"_s, u"ALG"_s, RejectedDefinitions(), RejectedLines());
        m_panelText = u"Dagafschriften elke 60 sec."_s;
    }
    void SetSwitches(bool provisional, bool definitive, bool rejected)
    {
        auto settings = OpenTable(u"INSTEL"_s);
        settings->First();
        if (settings->Eof()) {
            AddRecord(u"INSTEL"_s, { { 1, u" "_s } });
            settings = OpenTable(u"INSTEL"_s);
            settings->First();
        }
        const std::pair<int, bool> switches[] = { { 33, provisional }, { 34, definitive }, { 13, rejected } };
        for (const auto &[field, on] : switches) {
            settings->SetFieldAndPost(field, on ? u"J"_s : u"N"_s);
        }
    }
    static QString Ymd(int days) { return QDate::currentDate().addDays(days).toString(u"yyyyMMdd"_s); }
    // One automatic run; the texts of the documents it printed.
    QStringList RunAutomatically()
    {
        const int before = m_documents;
        m_panelTexts.clear();
        TDayStatementStatusPanel panel;
        panel.text = [this] { return m_panelText; };
        panel.setText = [this](const QString &text) {
            m_panelText = text;
            m_panelTexts << text;
        };
        m_run = StartAutomaticDayStatementPrint(nullptr, m_run, panel);
        QStringList texts;
        for (int n = before + 1; n <= m_documents; ++n) {
            m_pdf = m_dir.Root() + u"/document-%1.pdf"_s.arg(n);
            texts << (QFile::exists(m_pdf) ? PdfText() : QString());
        }
        return texts;
    }
    QString Mark(const QString &company, const QString &consignment)
    {
        auto records = OpenTable(u"DAGPTY"_s);
        records->SetIndexNr(1);
        const QString key[2] = { company, consignment.leftJustified(14) };
        return records->FindKeyValues(key) ? records->GetFieldText(51) : u"?"_s;
    }
    void TearDown() override
    {
        delete m_run.data();
        DayStatementPrintTest::TearDown();
    }

    int m_documents = 0;
    QString m_panelText;
    QStringList m_panelTexts;
    QPointer<TAlgChldVen> m_run;
};

// Every company gets a document of its own with the statements the switches
// ask for; each is printed once; what no switch covers is left for a later
// run, and with every switch off nothing happens.
TEST_F(AutomaticDayStatementTest, EveryCompanyPrintsItsNewStatementsOnce)
{
    AddConsignment(u"C1"_s, Ymd(0), u"K"_s, { { 2, u"000001"_s }, { 19, u"J"_s } });
    AddConsignment(u"C2"_s, Ymd(0), u"K"_s, { { 2, u"000002"_s }, { 19, u"N"_s }, { 43, u"002"_s } });
    AddConsignment(u"C3"_s, Ymd(-3), u"K"_s, { { 2, u"000003"_s }, { 19, u"J"_s } });
    AddConsignment(u"C4"_s, Ymd(-1), u"K"_s, { { 2, u"000004"_s }, { 19, u"N"_s } });
    AddBuyer(u"C1"_s, 1, 5, 10, 50, "150.00");

    SetSwitches(false, false, false);
    EXPECT_TRUE(RunAutomatically().isEmpty());
    EXPECT_EQ(Mark(u"001"_s, u"C1"_s), u"N"_s);

    SetSwitches(false, true, false);
    QStringList documents = RunAutomatically();
    ASSERT_EQ(documents.size(), 1);
    EXPECT_TRUE(documents[0].contains(u"Partij 000001"_s)) << documents[0].toStdString();
    EXPECT_FALSE(documents[0].contains(u"000004"_s)) << documents[0].toStdString();
    EXPECT_EQ(Mark(u"001"_s, u"C1"_s), u"J"_s);
    EXPECT_EQ(Mark(u"001"_s, u"C4"_s), u"N"_s);
    EXPECT_EQ(Mark(u"002"_s, u"C2"_s), u"N"_s);
    // The panel showed the run with its dots and has its own text back.
    EXPECT_EQ(m_panelTexts.value(0), u"Bezig met afdrukken van dagafschriften"_s);
    EXPECT_FALSE(m_panelTexts.filter(u"Bezig met afdrukken van dagafschriften."_s).isEmpty())
        << m_panelTexts.join(u"|"_s).toStdString();
    EXPECT_FALSE(m_panelTexts.filter(u"Bezig met afdrukken dagafschriften."_s).isEmpty())
        << m_panelTexts.join(u"|"_s).toStdString();
    EXPECT_EQ(m_panelText, u"Dagafschriften elke 60 sec."_s);
    EXPECT_TRUE(m_run.isNull() || !m_run->isVisible());

    SetSwitches(true, true, false);
    documents = RunAutomatically();
    ASSERT_EQ(documents.size(), 2);
    EXPECT_TRUE(documents[0].contains(u"Partij 000004"_s)) << documents[0].toStdString();
    EXPECT_FALSE(documents[0].contains(u"000001"_s)) << documents[0].toStdString();
    EXPECT_TRUE(documents[1].contains(u"Partij 000002"_s)) << documents[1].toStdString();
    EXPECT_EQ(Mark(u"001"_s, u"C4"_s), u"J"_s);
    EXPECT_EQ(Mark(u"002"_s, u"C2"_s), u"J"_s);

    EXPECT_TRUE(RunAutomatically().isEmpty());
    // Older than the day before yesterday: never part of a run.
    EXPECT_EQ(Mark(u"001"_s, u"C3"_s), u"N"_s);
}

// The rejected consignments are listed with the order line of their own
// company delivered under the same delivery note (sequence 0 is line 1),
// also when no switch prints them in a statement, and all are marked; a
// consignment both printable and rejected is in both documents. A line of
// another company under that number, whose order number also exists here,
// is not it, and a consignment without buyers or product shows neither the
// stems of the one before nor a product.
TEST_F(AutomaticDayStatementTest, RejectedConsignmentsAreListedWithTheirOwnOrderLine)
{
    AddRecord(u"PROD"_s, { { 1, DayStatementPrintN(12, 7) }, { 2, DayStatementPrintN(1234, 6) }, { 3, u"Roos Avalanche"_s } });
    AddRecord(u"PROD"_s, { { 1, DayStatementPrintN(13, 7) }, { 2, DayStatementPrintN(5678, 6) }, { 3, u"Tulp Strong Gold"_s } });
    AddRecord(u"ORDER"_s, { { 1, u"001"_s }, { 2, DayStatementPrintN(5, 6) }, { 13, u"FH    N"_s } });
    AddRecord(u"ORDER"_s, { { 1, u"002"_s }, { 2, DayStatementPrintN(5, 6) }, { 13, u"FH    N"_s } });
    AddRecord(u"ORDER"_s, { { 1, u"002"_s }, { 2, DayStatementPrintN(7, 6) }, { 13, u"FH    N"_s } });
    AddRecord(u"ORDREG"_s,
        { { 1, u"001"_s + DayStatementPrintN(5, 6) }, { 3, DayStatementPrintN(1, 3) }, { 6, DayStatementPrintN(12, 8) }, { 14, u"0042"_s }, { 29, u"000123"_s },
            { 56, DayStatementPrintN(1, 2) } });
    AddRecord(u"ORDREG"_s,
        { { 1, u"002"_s + DayStatementPrintN(7, 6) }, { 3, DayStatementPrintN(1, 3) }, { 6, DayStatementPrintN(13, 8) }, { 14, u"0077"_s }, { 29, u"000123"_s },
            { 56, DayStatementPrintN(1, 2) } });
    const auto rejected = [](const char *letter, const char *sequence, const char *product, const char *definitive) {
        return std::map<int, QString> { { 2, QString::fromUtf8(letter) }, { 3, QString::fromUtf8(sequence) },
            { 19, QString::fromUtf8(definitive) }, { 25, QString::fromUtf8(product) }, { 26, u"N"_s },
            { 32, u"   0000007"_s }, { 43, u"002"_s } };
    };
    AddConsignment(u"R1"_s, Ymd(0), u"K"_s, rejected("000123", " 0", "     13", "N"));
    AddBuyer(u"R1"_s, 1, 5, 4, 25, "40.00");
    {
        auto buyers = OpenTable(u"DAGBUY"_s);
        buyers->Last();
        buyers->SetFieldAndPost(12, u"002"_s);
    }
    AddConsignment(u"R2"_s, Ymd(0), u"K"_s, rejected("000999", " 1", "", "N"));
    AddConsignment(u"R3"_s, Ymd(0), u"K"_s, rejected("000555", " 1", "     12", "J"));
    AddConsignment(u"R4"_s, Ymd(0), u"K"_s, { { 2, u"000777"_s }, { 19, u"N"_s }, { 26, u"J"_s }, { 43, u"002"_s } });

    // Only the list: no statement document, yet everything listed is marked.
    SetSwitches(false, false, true);
    QStringList documents = RunAutomatically();
    ASSERT_EQ(documents.size(), 1);
    ExpectInOrder(documents[0],
        { u"Afgekeurd"_s, u"Afg 000123 Tulp Strong Gold steh 25 vbn 5678 rc 77 s1 7"_s,
            u"Afg 000999 ** Product niet gekoppeld ** steh vbn rc s1 7"_s,
            u"Afg 000555 Roos Avalanche steh vbn rc s1 7"_s });
    EXPECT_FALSE(documents[0].contains(u"000777"_s)) << documents[0].toStdString();
    for (const char *consignment : { "R1", "R2", "R3" }) {
        EXPECT_EQ(Mark(u"002"_s, QString::fromUtf8(consignment)), u"J"_s) << consignment;
    }
    EXPECT_EQ(Mark(u"002"_s, u"R4"_s), u"N"_s);

    // Rejected and definitive, with the definitive statements switched on:
    // in the statement and in the list.
    for (const char *consignment : { "R1", "R2", "R3" }) {
        auto records = OpenTable(u"DAGPTY"_s);
        records->SetIndexNr(1);
        const QString key[2] = { u"002"_s, QString::fromUtf8(consignment).leftJustified(14) };
        ASSERT_TRUE(records->FindKeyValues(key));
        records->SetFieldAndPost(51, u"N"_s);
    }
    SetSwitches(false, true, true);
    documents = RunAutomatically();
    ASSERT_EQ(documents.size(), 2);
    EXPECT_TRUE(documents[0].contains(u"Partij 000555"_s)) << documents[0].toStdString();
    EXPECT_FALSE(documents[0].contains(u"000123"_s)) << documents[0].toStdString();
    EXPECT_TRUE(documents[1].contains(u"Afg 000555"_s)) << documents[1].toStdString();
    EXPECT_TRUE(documents[1].contains(u"Afg 000123"_s)) << documents[1].toStdString();
    EXPECT_TRUE(RunAutomatically().isEmpty());
}

// A run that cannot be made is written to the message log, not lost.
TEST_F(AutomaticDayStatementTest, ARunThatCannotStartIsLogged)
{
    AddConsignment(u"C1"_s, Ymd(0), u"K"_s, { { 19, u"J"_s } });
    SetSwitches(true, true, true);
    for (const QString &name : QDir(m_dir.DataDir()).entryList(QDir::Files)) {
        if (name.startsWith(u"DAGPTY"_s, Qt::CaseInsensitive)) {
            ASSERT_TRUE(QFile::remove(QDir(m_dir.DataDir()).filePath(name)));
        }
    }
    EXPECT_TRUE(RunAutomatically().isEmpty());
    QStringList log;
    for (int i = 0; i < TheMessageLogger->Lines().Count(); ++i) {
        log << TheMessageLogger->Lines().Get(i);
    }
    EXPECT_FALSE(log.filter(u"Automatisch afdrukken dagafschriften kon niet starten"_s).isEmpty())
        << log.join(u"|"_s).toStdString();
}

} // namespace
