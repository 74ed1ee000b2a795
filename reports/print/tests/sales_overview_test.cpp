// The sales overviews over sales of the test's own in all three sources
// (day statements, orders, archive): the merge into one line per key, the
// sources that package switch 35 chooses, the filters, the period
// subtotals, the printed overview (a PDF read back with pdftotext) and the
// exports (read back with openpyxl), and what the registration-code
// overview adds per square metre.

#include "core/tables/temp_tables.h"
#include "dataforms/excel_exporter.h"
#include "dataforms/excel_workbook.h"
#include "dataforms/tests/support/workbook_reader.h"
#include "platform/os/system_info.h"
#include "printing/tests/printing_test_support.h"
#include "reports/print/sales_overview.h"
#include "windows/ui/child_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>

using namespace Qt::StringLiterals;
using namespace printing_test;

namespace {

// Checks the sales overviews from stored sales to recorded lines, printed text and exported cells.
// The fixture writes day statements, orders and archive records with small helpers, and Answers
// stands for the filled-in question window. Walk runs the collecting and walking steps directly
// into a TRecorder, while Open starts a whole job whose DoeAfdruk prints to a PDF or writes a
// workbook. Both share the relation selection and the one window the fixture holds, so opening a
// job ends the one before it. A second fixture adds registration codes with dated surfaces for the
// figures per square metre.
QString SalesOverviewN(int value, int width) { return QString::number(value).rightJustified(width, QLatin1Char(' ')); }

// What the walk hands to its output, one text per call.
class TRecorder : public TSalesOverviewOutput {
public:
    void Group(const TSalesOverviewGroup &group) override
    {
        // simplified() also removes the gap of an empty registration code, so a relation or
        // product group reads "group 5".
        calls << u"group %1 %2"_s.arg(group.registrationCode, group.number).simplified();
    }
    void Line(const TSalesOverviewLine &line) override
    {
        calls << u"line %1|%2|%3|%4|%5|%6|%7"_s.arg(line.period, line.name, line.salesMethod.trimmed(),
            line.auction.trimmed(), line.quantity.trimmed(), line.price.trimmed(), line.amount.trimmed());
    }
    void PeriodTotal(const TSalesOverviewTotal &total) override { calls << Total(u"period"_s, total); }
    void GroupTotal(const TSalesOverviewTotal &total) override { calls << Total(u"group total"_s, total); }
    void GrandTotal(const TSalesOverviewTotal &total) override { calls << Total(u"grand total"_s, total); }

    // The blank after "line" is part of the pattern; group and total texts start differently and
    // drop out.
    QStringList Lines() const { return calls.filter(QRegularExpression(u"^line "_s)); }
    QStringList calls;

private:
    static QString Total(const QString &what, const TSalesOverviewTotal &total)
    {
        QString text
            = u"%1 %2|%3|%4"_s.arg(what, total.quantity.trimmed(), total.price.trimmed(), total.amount.trimmed());
        // The per m2 part is added only when the walk says it applies. A total without it
        // therefore differs from one whose figures are zero, which ends in "|m2 0.00|0.00".
        if (total.perM2) {
            text += u"|m2 %1|%2"_s.arg(total.quantityPerM2.trimmed(), total.amountPerM2.trimmed());
        }
        return text;
    }
};

class SalesOverviewTest : public PrintingTest {
protected:
    void SetUp() override
    {
        PrintingTest::SetUp();
        CurrentCompanyNumber = u"001"_s;
        m_pdf = m_dir.Root() + u"/overzicht.pdf"_s;
        m_exportDir = m_dir.Root() + u"/export"_s;
        m_templateDir = m_dir.Root() + u"/sjablonen"_s;
        QDir().mkpath(m_exportDir);
        QDir().mkpath(m_templateDir);
        m_unsavedDir = m_dir.Root() + u"/zelf"_s;
        QDir().mkpath(m_unsavedDir);
        // These three hooks outlive a single test, so TearDown sets them back. Here they keep an
        // export from opening a program or a message and record what would have been shown.
        TExpExcelDruk::SetUnsavedWorkbookFolder(m_unsavedDir);
        SetWorkbookOpener([this](const QString &file) { m_opened << file; });
        SetExcelExporterNotice([this](const QString &text) { m_notices << text; });
        // Every job of a test prints to the same PDF; Open removes the old one first.
        TDrkrOutput::SetDeviceFactory([this](QObject *, const TStrList &, bool, int) {
            return std::make_unique<TPdfOutputDevice>(m_pdf, 600, u"Overzicht"_s);
        });
        AddRecord(u"BEDRF"_s, { { 1, u"001"_s }, { 2, u"Kwekerij De Tuin"_s }, { 67, m_exportDir + u"/"_s } });
        // One record with switches 35 and 50 off; SetPackage overwrites a field of it later.
        AddRecord(u"PAKKET"_s, { { 35, u"N"_s }, { 50, u"N"_s } });
        // An otherwise blank settings record, there so that SetSetting has a first record to write
        // to. Without a template path in it a job offers no export.
        AddRecord(u"INSTEL"_s, { { 1, u" "_s } });
        AddRecord(u"RELATIE"_s, { { 1, SalesOverviewN(5, 6) }, { 2, u"BLOEMEN"_s }, { 3, u"Bloemen BV"_s } });
        AddRecord(u"RELATIE"_s, { { 1, SalesOverviewN(7, 6) }, { 2, u"PLANT"_s }, { 3, u"Plantenhandel"_s } });
        // Field 2 leads to the VBN product: 12 belongs to 101 and 13 to 102. AddArchive writes the
        // same pairs.
        AddRecord(u"PROD"_s, { { 1, SalesOverviewN(12, 7) }, { 2, SalesOverviewN(101, 6) }, { 3, u"Roos Avalanche"_s }, { 31, u"ROOS"_s } });
        AddRecord(u"PROD"_s, { { 1, SalesOverviewN(13, 7) }, { 2, SalesOverviewN(102, 6) }, { 3, u"Tulp Strong"_s }, { 31, u"TULP"_s } });
        AddRecord(u"VBNPROD"_s, { { 1, SalesOverviewN(101, 6) }, { 3, u"Roos groot"_s } });
        AddRecord(u"VBNPROD"_s, { { 1, SalesOverviewN(102, 6) }, { 3, u"Tulp"_s } });
        // The four overviews share one layout, so the expected texts differ only through the data
        // they put in.
        for (const QString &form : { u"OV_V_REL"_s, u"OV_V_PROD"_s, u"OV_V_VBNP"_s, u"OV_V_RC"_s }) {
            AddForm(form, u"ALG"_s, Definitions(), Lines());
        }
        bool ok = false;
        m_relations = std::make_unique<TRcSlTb>(nullptr, ok, TableIdRELATIE);
        ASSERT_TRUE(ok);
    }
    void TearDown() override
    {
        // The window goes before the relation selection, because its job was given a bare pointer
        // to that selection. Deleting does nothing when the test opened no window.
        delete m_window.data();
        m_relations.reset();
        // The hooks hold this fixture's address and must be gone before it is.
        SetWorkbookOpener({});
        SetExcelExporterNotice({});
        TExpExcelDruk::SetUnsavedWorkbookFolder(QString());
        PrintingTest::TearDown();
    }

    static QString Definitions()
    {
        // The place in this list is the number after "@" in the lines: "Van" is @1 and reads
        // program value 2, "M2Aantal" is @13 and reads value 15, "Oppervlak" is @17 and reads
        // value 19. Inserting an entry shifts every number after it.
        return Text({ "Van=PROGWAARDE,2", "Tot=PROGWAARDE,3", "Periode=PROGWAARDE,6", "Naam=PROGWAARDE,7",
            "Wijze=PROGWAARDE,8", "Veiling=PROGWAARDE,9", "Aantal=PROGWAARDE,11", "Prijs=PROGWAARDE,12",
            "Bedrag=PROGWAARDE,13", "Groep=RELATIE,3", "Product=PROD,3", "RC=PROGWAARDE,14", "M2Aantal=PROGWAARDE,15",
            "M2Bedrag=PROGWAARDE,16", "TotM2Aantal=PROGWAARDE,17", "TotM2Bedrag=PROGWAARDE,18",
            "Oppervlak=PROGWAARDE,19" });
    }
    // Sections 6 to 12 are the blocks in order.
    static QString Lines()
    {
        // The blocks are found by order: 6 is the group header, 7 the subtotal, 8 the group total,
        // 9 the grand total, 10 the figures per m2, 11 the text without them and 12 the company
        // figures.
        return Text({ "//KOP", "Overzicht @1               t/m @2", "//REGELS",
            "Regel @3         @4               @5   @6       @7         @8         @9", "//SLOT", "Einde",
            "//BLOKBEGIN", "Groep @10                                        @11", "//BLOKBEGIN",
            "Subtotaal @7          @8          @9", "//BLOKBEGIN", "Groeptotaal @7          @8          @9",
            "//BLOKBEGIN", "Totaal @7          @8          @9", "//BLOKBEGIN", "Per m2 @13          @14", "//BLOKBEGIN",
            "Geen m2", "//BLOKBEGIN", "Bedrijf @15          @16          opp @17" });
    }

    // Changes the stored switch and so works on jobs opened afterwards; Walk takes switch 35 from
    // m_package35 instead.
    void SetPackage(int field, const QString &value)
    {
        auto table = OpenTable(u"PAKKET"_s);
        table->First();
        table->SetFieldAndPost(field, value);
    }
    // Fields 38 to 41 hold the template paths of the relation, product, VBN product and
    // registration code exports. The tests set them before Open, since the menu's third line
    // depends on them.
    void SetSetting(int field, const QString &value)
    {
        auto table = OpenTable(u"INSTEL"_s);
        table->First();
        table->SetFieldAndPost(field, value);
    }
    void SetExportFolder(const QString &folder)
    {
        auto table = OpenTable(u"BEDRF"_s);
        table->First();
        table->SetFieldAndPost(67, folder);
    }

    void AddConsignment(const QString &number, const QString &ymd, std::map<int, QString> fields = {})
    {
        // Fields set by assignment are fixed, while try_emplace fills in a default only where the
        // caller gave nothing. A test can so pass another product in field 25, but not another
        // number or date through the map.
        fields[1] = number;
        fields[6] = u"FH"_s;
        fields[12] = ymd;
        fields[20] = u"N"_s;
        fields.try_emplace(25, SalesOverviewN(12, 7));
        fields.try_emplace(43, u"001"_s);
        fields.try_emplace(50, u"KLK"_s);
        AddRecord(u"DAGPTY"_s, fields);
    }
    // The quantity sold is units times pieces per unit: 15 and 50 make 750. The product is not
    // here but in field 25 of the consignment.
    void AddBuyer(const QString &consignment, int line, int buyer, int units, int perUnit, const QString &amount)
    {
        AddRecord(u"DAGBUY"_s,
            { { 1, consignment }, { 3, SalesOverviewN(buyer, 6) }, { 5, amount }, { 8, SalesOverviewN(units, 8) }, { 9, SalesOverviewN(perUnit, 8) },
                { 10, SalesOverviewN(line, 6) }, { 12, u"001"_s } });
    }
    void AddOrder(int number, int buyer, const QString &ymd, std::map<int, QString> fields = {})
    {
        fields[1] = u"001"_s;
        fields[2] = SalesOverviewN(number, 6);
        fields.try_emplace(4, SalesOverviewN(buyer, 6));
        fields.try_emplace(13, u"FH    N"_s);
        fields.try_emplace(14, u"FAC"_s);
        // Fields 21 and 22 are the delivery and the settlement date. They are equal unless a test
        // overrides one, so answer 66 makes no difference by default.
        fields.try_emplace(21, ymd);
        fields.try_emplace(22, ymd);
        // The buyer's search name is kept in the order itself, so it is there even for a relation
        // that no longer exists.
        fields.try_emplace(42, buyer == 5 ? u"BLOEMEN"_s : u"PLANT"_s);
        AddRecord(u"ORDER"_s, fields);
    }
    void AddLine(
        int order, int line, int product, int quantity, const QString &amount, std::map<int, QString> fields = {})
    {
        // The line is tied to its order by the company and the number padded to six, for instance
        // "001     1". That must match fields 1 and 2 of AddOrder.
        fields[1] = u"001"_s + SalesOverviewN(order, 6);
        fields[3] = SalesOverviewN(line, 3);
        fields[6] = SalesOverviewN(product, 8);
        fields.try_emplace(7, product == 12 ? u"ROOS"_s : u"TULP"_s);
        fields[13] = SalesOverviewN(quantity, 8);
        fields[16] = amount;
        // "L" marks the line as delivered; a line with a blank here is not counted.
        fields.try_emplace(41, u"L"_s);
        AddRecord(u"ORDREG"_s, fields);
    }
    void AddArchive(int number, int buyer, int product, const QString &ymd, int quantity, const QString &amount,
        std::map<int, QString> fields = {})
    {
        fields.try_emplace(1, u"001"_s);
        fields[2] = SalesOverviewN(number, 8);
        fields[3] = SalesOverviewN(buyer, 6);
        // Here field 4 is the settlement date and field 27 the delivery date. Overriding 27 alone
        // moves a record out of the period for answer 66 "V" but not for "A".
        fields.try_emplace(4, ymd);
        fields[5] = SalesOverviewN(product, 7);
        fields.try_emplace(6, SalesOverviewN(product == 12 ? 101 : 102, 6));
        fields[9] = SalesOverviewN(quantity, 10);
        fields[11] = amount;
        fields.try_emplace(19, u"FH    N"_s);
        fields.try_emplace(20, u"FAC"_s);
        fields.try_emplace(27, ymd);
        AddRecord(u"ARCHIEF"_s, fields);
    }

    static QStringList Answers(std::initializer_list<std::pair<int, QString>> items)
    {
        QStringList answers;
        // The index is the answer's number, so the list runs from 0 to 136 and unanswered
        // questions stay empty.
        for (int i = 0; i <= 136; ++i) {
            answers << QString();
        }
        answers[12] = u"14-12-2026"_s;
        answers[13] = u"31-12-2026"_s;
        // Answer 18 chooses the subtotals and 71 how the lines are split: "D" by day, "W" by week,
        // "G" not at all; "M" gives subtotals per month.
        answers[18] = u"D"_s;
        answers[66] = u"V"_s;
        answers[71] = u"D"_s;
        // The caller's answers come last and so replace the defaults. Answers 68 and 69 set to "N"
        // switch off the sales method and auction columns.
        for (const auto &[n, text] : items) {
            answers[n] = text;
        }
        return answers;
    }

    template <class Job> Job *Open(const QStringList &answers, std::unique_ptr<TDbfTb> products = nullptr)
    {
        // This ends the previous job too, so a job pointer from an earlier Open may not be used
        // after this call.
        delete m_window.data();
        // Without this a PDF of an earlier run could pass for the result of this one, and a test
        // that expects no print would fail.
        QFile::remove(m_pdf);
        // A caller that chooses no products gets an empty selection, on the VBN table for the VBN
        // overview and on the product table for the others.
        if (!products) {
            bool ok = false;
            products = std::make_unique<TRcSlTb>(
                nullptr, ok, std::is_same_v<Job, TDrukOpbrSelVBNPrd> ? TableIdVBNPROD : TableIdPROD);
            EXPECT_TRUE(ok);
        }
        m_window = new TAlgChldVen(nullptr);
        // The job takes over the product selection but only borrows the relation selection, which
        // stays with the fixture and can serve several jobs.
        auto *job = new Job(m_window, nullptr, -1, QString(), answers, 1, m_relations.get(), std::move(products));
        m_window->Werker = job;
        EXPECT_TRUE(job->Start());
        return job;
    }
    // The walk of a run over the job's tables, as the job makes it.
    template <class Job>
    TRecorder Walk(const QStringList &answers, TSalesOverviewMember member, std::unique_ptr<TDbfTb> products = nullptr,
        QString *firstDate = nullptr)
    {
        // The job is opened for its tables and is not asked to print. It stays alive in m_window
        // for as long as the run uses them.
        Job *job = Open<Job>(answers, std::move(products));
        TSalesOverviewRunArgs args;
        args.member = member;
        args.answers = answers;
        args.tables = &job->Tables();
        args.relationSelection = m_relations.get();
        // The product selection was moved into the job, so it is fetched back from there.
        args.productSelection = dynamic_cast<TRcSlTb *>(job->SelectionDataset());
        args.package35 = m_package35;
        bool aborted = m_cancelled;
        // Both functions refer to the local flag, so a stop requested by the run is seen at its
        // next check. They are valid only until Walk returns, by which time the run is finished.
        args.aborted = [&aborted] { return aborted; };
        args.abort = [&aborted] { aborted = true; };
        TSalesOverviewRun run(args);
        TRecorder recorder;
        // The order is fixed: the sort table must exist before Collect fills it, and Walk reads
        // what Collect left.
        EXPECT_TRUE(run.CreateSortTable());
        run.Collect();
        // Only between Collect and Walk are the merged records there and not yet walked. Just the
        // first record is read, which is enough for tests that expect a single line.
        if (firstDate != nullptr) {
            run.SortTable()->SetIndexNr(1);
            run.SortTable()->First();
            *firstDate = run.SortTable()->GetFieldText(9).trimmed();
        }
        run.Walk(recorder);
        return recorder;
    }

    QString PdfText()
    {
        QProcess process;
        // "-" sends the text to standard output, and -layout keeps what is printed side by side on
        // one line.
        process.start(u"pdftotext"_s, { u"-layout"_s, m_pdf, u"-"_s });
        EXPECT_TRUE(process.waitForFinished(10000));
        QStringList lines;
        for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            // Blank lines are dropped and runs of spaces become one, so an expected text can be
            // written without knowing column positions. The line breaks stay, so a match cannot
            // run from one printed line into the next by way of a space.
            if (!line.trimmed().isEmpty()) {
                lines << line.simplified();
            }
        }
        return lines.join(QLatin1Char('\n'));
    }
    static QString Cell(const QJsonObject &sheet, const QString &name)
    {
        const QJsonValue value = sheet.value(u"cells"_s).toObject().value(name).toObject().value(u"value"_s);
        // Numbers come back with three decimals and texts as they are, so "750.000" also proves
        // that the cell holds a number. A cell that is missing gives an empty text.
        return value.isDouble() ? QString::number(value.toDouble(), 'f', 3) : value.toString();
    }
    static QString Top(const QJsonObject &sheet, const QString &name)
    {
        // The style of the cell's top border, or an empty text when it has none.
        return sheet.value(u"cells"_s).toObject().value(name).toObject().value(u"top"_s).toString();
    }
    // A template with the sheet "Tabel" and a cell of its own.
    QString MakeTemplate(const QString &folder, const QString &name, const QString &sheet = u"Tabel"_s)
    {
        TWorkbookContent content;
        content.SheetName = sheet;
        // Row 1, column 10 is J1, outside the columns the overview fills. Finding it in an export
        // shows that the template was really used.
        content.SetCell(1, 10, u"sjabloon"_s);
        const QString file = folder + u"/"_s + name;
        WriteNewWorkbook(file, content);
        return file;
    }
    QStringList Glyphs()
    {
        QStringList texts;
        for (const TShownItem &item : Shown().ShownOf(TShownItem::What::GlyphWindow)) {
            // Details are joined behind the text with " / ", so a test has to give the whole
            // message, details included.
            texts << item.text + (item.details.isEmpty() ? QString() : u" / "_s + item.details.join(u" / "_s));
        }
        return texts;
    }

    // Sales of buyer 5 and product 12 in week 51: a day statement (750
    // pieces for 230.00), an order and an archive record (both "FAC"), and
    // beside them what never counts or counts only with package switch 35.
    void AddSalesOfTheWeek()
    {
        AddConsignment(u"P1"_s, u"20261214"_s);
        // 15 units of 50 make the 750 pieces.
        AddBuyer(u"P1"_s, 1, 5, 15, 50, u"230.00"_s);
        AddOrder(1, 5, u"20261215"_s);
        AddLine(1, 1, 12, 100, u"50.00"_s);
        // Not delivered, since field 41 is blank; its 40 pieces must stay out of both totals.
        AddLine(1, 2, 12, 40, u"20.00"_s, { { 41, u" "_s } });
        // Sales method "TEL" counts only with switch 35, as does archive record 2 below.
        AddOrder(2, 5, u"20261215"_s, { { 14, u"TEL"_s } });
        AddLine(2, 1, 12, 7, u"7.00"_s);
        // Orders 3 and 4 carry a "J" in field 68 or 81 and never count. Their large quantities
        // would stand out at once in a total.
        AddOrder(3, 5, u"20261215"_s, { { 68, u"J"_s } });
        AddLine(3, 1, 12, 1000, u"1000.00"_s);
        AddOrder(4, 5, u"20261215"_s, { { 81, u"J"_s } });
        AddLine(4, 1, 12, 2000, u"2000.00"_s);
        AddArchive(1, 5, 12, u"20261216"_s, 10, u"5.00"_s);
        AddArchive(2, 5, 12, u"20261216"_s, 3, u"3.00"_s, { { 20, u"TEL"_s } });
        // Outside the period and of another company.
        AddArchive(3, 5, 12, u"20270101"_s, 10000, u"1.00"_s);
        AddArchive(4, 5, 12, u"20261216"_s, 20000, u"1.00"_s, { { 1, u"002"_s } });
    }

    QString m_pdf;
    QString m_exportDir;
    QString m_templateDir;
    QString m_unsavedDir;
    // Filled by the hooks of SetUp: files that would have been opened and notices that would have
    // been shown.
    QStringList m_opened;
    QStringList m_notices;
    // Read by Walk only; the package record itself stays on "N".
    bool m_package35 = false;
    // The user cancels before the first record is read.
    bool m_cancelled = false;
    // Lent to every job of the test. It starts without keys, which lets every relation through.
    std::unique_ptr<TRcSlTb> m_relations;
    // Empties itself when the window is destroyed by other means, so deleting through it cannot
    // happen twice.
    QPointer<TAlgChldVen> m_window;
};

TEST_F(SalesOverviewTest, ThePriceOfAZeroQuantityHasTwoDecimalsAndEveryOtherThree)
{
    struct Case {
        double quantity;
        double amount;
        const char *price;
    };
    // A quantity as small as 0.00005 counts as zero, so 3 is not divided by it. Otherwise 230 /
    // 750 = 0.3067 becomes 0.307, and a negative amount keeps its sign. Every result is ten
    // characters wide.
    const Case cases[] = {
        { 0, 0, "      0.00" },
        { 0, 12.5, "      0.00" },
        { 0.00005, 3, "      0.00" },
        { 750, 230, "     0.307" },
        { 3, -1, "    -0.333" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TSalesOverviewRun::Price(c.quantity, c.amount), QString::fromUtf8(c.price)) << c.quantity;
    }
}

// One key from all three sources is one line, dated by its first sale; with
// package switch 35 "J" the day statements are not read and every sales
// method counts. Templates, forecast orders and undelivered lines never do.
TEST_F(SalesOverviewTest, OneKeyFromTheThreeSourcesMakesOneLineDatedByItsFirstSale)
{
    AddSalesOfTheWeek();
    struct Case {
        const char *name;
        bool package35;
        const char *line;
        const char *firstDate;
    };
    // Without the switch the day statement's 750, order 1's 100 and the archive's 10 make 860 for
    // 230 + 50 + 5 = 285. With it the 750 drops out and both "TEL" sales join: 100 + 7 + 10 + 3 =
    // 120 for 50 + 7 + 5 + 3 = 65.
    const Case cases[] = {
        { "day statements, FAC only", false, "line 51 26|Roos Avalanche|||860|0.331|285.00", "20261214" },
        { "package switch 35", true, "line 51 26|Roos Avalanche|||120|0.542|65.00", "20261215" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_package35 = c.package35;
        QString firstDate;
        // The week split and the two columns switched off are what bring the sales under one key.
        // By day, or with the sales method shown, they would stand on separate lines.
        const TRecorder recorder
            = Walk<TDrukOpbrSelRel>(Answers({ { 71, u"W"_s }, { 18, u"W"_s }, { 68, u"N"_s }, { 69, u"N"_s } }),
                TSalesOverviewMember::Relation, nullptr, &firstDate);
        EXPECT_EQ(recorder.Lines(), QStringList { QString::fromUtf8(c.line) })
            << recorder.calls.join(u"\n"_s).toStdString();
        EXPECT_EQ(firstDate, QString::fromUtf8(c.firstDate));
    }
}

// Split by day, subtotal per week and per month, and none ("G"); the sales
// method and auction columns keep the sales apart when they are on.
TEST_F(SalesOverviewTest, SubtotalsFollowTheWeekOrTheMonthOfTheLines)
{
    // 15 and 20 December 2026 fall in week 51, the 20th being a Sunday; the 21st opens week 52.
    // The third order also has no quantity, only an amount.
    AddOrder(1, 5, u"20261215"_s);
    AddLine(1, 1, 12, 10, u"10.00"_s);
    AddOrder(2, 5, u"20261220"_s);
    AddLine(2, 1, 12, 20, u"30.00"_s);
    AddOrder(3, 5, u"20261221"_s, { { 13, u"VBA   A"_s } });
    AddLine(3, 1, 12, 0, u"4.00"_s);
    struct Case {
        const char *subtotal;
        QStringList periods;
    };
    // Per week the first two lines give 30 for 40.00 and the third 0 for 4.00, with price 0.00.
    // Per month all three join: 44 / 30 = 1.467.
    const Case cases[] = {
        { "W", { u"period 30|1.333|40.00"_s, u"period 0|0.00|4.00"_s } },
        { "M", { u"period 30|1.467|44.00"_s } },
        { "G", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.subtotal);
        const TRecorder recorder
            = Walk<TDrukOpbrSelRel>(Answers({ { 18, QString::fromUtf8(c.subtotal) } }), TSalesOverviewMember::Relation);
        EXPECT_EQ(recorder.calls.filter(QRegularExpression(u"^period"_s)), c.periods)
            << recorder.calls.join(u"\n"_s).toStdString();
        // The subtotal choice may not touch the lines themselves: the same three are expected each
        // time, and so is the grand total.
        EXPECT_EQ(recorder.Lines(),
            (QStringList { u"line 15-12-26|Roos Avalanche|FAC|FH    N|10|1.000|10.00"_s,
                u"line 20-12-26|Roos Avalanche|FAC|FH    N|20|1.500|30.00"_s,
                u"line 21-12-26|Roos Avalanche|FAC|VBA   A|0|0.00|4.00"_s }))
            << recorder.calls.join(u"\n"_s).toStdString();
        EXPECT_EQ(recorder.calls.first(), u"group 5"_s);
        EXPECT_EQ(recorder.calls.last(), u"grand total 30|1.467|44.00"_s);
    }
}

TEST_F(SalesOverviewTest, ASortRangeWithABlankUpperBoundIsOpenAtTheTop)
{
    struct Case {
        const char *value;
        const char *from;
        const char *to;
        bool passes;
    };
    // Values are compared as if filled up to the width of the bound. As plain text "003" would
    // come after "0000000005" and wrongly pass. A blank value passes even between two bounds, and
    // a text passes when both are blank.
    const Case cases[] = {
        { "010", "0000000005", "", true },
        { "003", "0000000005", "", false },
        { "", "0000000005", "0000000008", true },
        { "   0000007", "0000000005", "0000000008", true },
        { "009", "0000000005", "0000000008", false },
        { "004", "", "0000000008", true },
        { "ABC", "", "", true },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TSalesOverviewRun::InSortRange(
                      QString::fromUtf8(c.value), QString::fromUtf8(c.from), QString::fromUtf8(c.to)),
            c.passes)
            << c.value << " in " << c.from << ".." << c.to;
    }
    // The same through the orders: the line of sort value 10 counts.
    AddOrder(1, 5, u"20261215"_s);
    AddLine(1, 1, 12, 10, u"10.00"_s, { { 75, u"010"_s } });
    AddLine(1, 2, 12, 20, u"20.00"_s, { { 75, u"003"_s } });
    // Answer 129 is the lower bound and the upper one stays empty. Value 10 passes and 3 does not,
    // which leaves 10 pieces for 10.00.
    const TRecorder recorder
        = Walk<TDrukOpbrSelRel>(Answers({ { 129, u"0000000005"_s }, { 18, u"G"_s } }), TSalesOverviewMember::Relation);
    EXPECT_EQ(recorder.calls.last(), u"grand total 10|1.000|10.00"_s) << recorder.calls.join(u"\n"_s).toStdString();
}

// Selections with keys let through only their sales, in every source; the
// product overview groups by product and names the relation.
TEST_F(SalesOverviewTest, ASelectionWithKeysTakesOnlyItsSales)
{
    // The product of a day statement sits in the consignment, so it is changed here and not at the
    // buyers.
    AddConsignment(u"P1"_s, u"20261214"_s, { { 25, SalesOverviewN(13, 7) } });
    // Relation 7 with product 13 is sold 2 x 10 = 20 here, 5 on the order and 3 from the archive:
    // 28 for 8 + 5 + 3 = 16.00. Each other sale misses either the relation or the product.
    AddBuyer(u"P1"_s, 1, 7, 2, 10, u"8.00"_s);
    AddBuyer(u"P1"_s, 2, 5, 1, 10, u"4.00"_s);
    AddOrder(1, 7, u"20261215"_s);
    AddLine(1, 1, 12, 10, u"10.00"_s);
    AddLine(1, 2, 13, 5, u"5.00"_s);
    AddArchive(1, 7, 13, u"20261216"_s, 3, u"3.00"_s);
    AddArchive(2, 5, 13, u"20261216"_s, 100, u"3.00"_s);
    const QString key[1] = { SalesOverviewN(7, 6) };
    ASSERT_TRUE(m_relations->ToggleSelection(key));
    bool ok = false;
    // Made here rather than by Open, so that a key can be chosen before the job takes the table
    // over.
    auto products = std::make_unique<TRcSlTb>(nullptr, ok, TableIdPROD);
    ASSERT_TRUE(ok);
    const QString product[1] = { SalesOverviewN(13, 7) };
    ASSERT_TRUE(products->ToggleSelection(product));
    // With no split and both columns off, the three sources fall together on one line with an
    // empty period.
    const TRecorder recorder
        = Walk<TDrukOpbrSelPrd>(Answers({ { 18, u"G"_s }, { 71, u"G"_s }, { 68, u"N"_s }, { 69, u"N"_s } }),
            TSalesOverviewMember::Product, std::move(products));
    EXPECT_EQ(recorder.calls,
        (QStringList { u"group 13"_s, u"line |Plantenhandel|||28|0.571|16.00"_s, u"group total 28|0.571|16.00"_s,
            u"grand total 28|0.571|16.00"_s }))
        << recorder.calls.join(u"\n"_s).toStdString();
}

// The relation overview walks the chosen relations one by one; answer 66
// "A" takes the second date of orders and archive records (the auction or
// settlement date), anything else the first.
TEST_F(SalesOverviewTest, TheChosenRelationsAndTheDateKindDecideWhichSalesCount)
{
    // Delivered in the period, settled after it.
    AddOrder(1, 7, u"20261215"_s, { { 22, u"20270105"_s } });
    AddLine(1, 1, 12, 10, u"10.00"_s);
    // Delivered before the period, settled in it.
    AddOrder(2, 7, u"20261130"_s, { { 22, u"20261216"_s } });
    AddLine(2, 1, 12, 20, u"20.00"_s);
    AddArchive(1, 7, 12, u"20261217"_s, 30, u"30.00"_s, { { 27, u"20261101"_s } });
    AddArchive(2, 7, 12, u"20270102"_s, 40, u"40.00"_s, { { 27, u"20261218"_s } });
    // Another buyer, not chosen.
    AddOrder(3, 5, u"20261215"_s);
    AddLine(3, 1, 12, 1000, u"1000.00"_s);
    AddArchive(3, 5, 12, u"20261217"_s, 2000, u"1.00"_s);
    const QString key[1] = { SalesOverviewN(7, 6) };
    ASSERT_TRUE(m_relations->ToggleSelection(key));
    struct Case {
        const char *dateKind;
        const char *total;
    };
    // Both kinds add up to 50 for 50.00, so the total alone cannot tell them apart: "V" takes 10 +
    // 40 and "A" takes 20 + 30. The lines are kept and compared after the loop.
    const Case cases[] = {
        { "V", "grand total 50|1.000|50.00" },
        { "A", "grand total 50|1.000|50.00" },
    };
    QStringList lines[2];
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dateKind);
        const TRecorder recorder = Walk<TDrukOpbrSelRel>(
            Answers({ { 66, QString::fromUtf8(c.dateKind) }, { 18, u"G"_s } }), TSalesOverviewMember::Relation);
        EXPECT_EQ(recorder.calls.last(), QString::fromUtf8(c.total)) << recorder.calls.join(u"\n"_s).toStdString();
        // The first call is already relation 7: relation 5 gets no group, although it has sales in
        // the period.
        EXPECT_EQ(recorder.calls.first(), u"group 7"_s);
        lines[i++] = recorder.Lines();
    }
    // Delivery dates: order 1 and archive 2; settlement dates: order 2 and
    // archive 1.
    EXPECT_EQ(lines[0],
        (QStringList { u"line 15-12-26|Roos Avalanche|FAC|FH    N|10|1.000|10.00"_s,
            u"line 18-12-26|Roos Avalanche|FAC|FH    N|40|1.000|40.00"_s }));
    EXPECT_EQ(lines[1],
        (QStringList { u"line 16-12-26|Roos Avalanche|FAC|FH    N|20|1.000|20.00"_s,
            u"line 17-12-26|Roos Avalanche|FAC|FH    N|30|1.000|30.00"_s }));
}

// A cancel before the first record: the relation overview still gives its
// (zero) totals, the registration-code overview gives nothing.
TEST_F(SalesOverviewTest, ACancelledRunGivesZeroTotalsOrNothing)
{
    AddSalesOfTheWeek();
    // Walk starts its abort flag from this, so the run finds itself stopped at its first check.
    m_cancelled = true;
    EXPECT_EQ(Walk<TDrukOpbrSelRel>(Answers({}), TSalesOverviewMember::Relation).calls,
        QStringList { u"grand total 0|0.00|0.00"_s });
    EXPECT_EQ(Walk<TDrukOpbrSelRegCd>(Answers({}), TSalesOverviewMember::RegistrationCode).calls, QStringList());
}

// The printed overview: the heading's period, the group header from the
// relation, the lines, the subtotals and the totals.
TEST_F(SalesOverviewTest, ThePrintedOverviewShowsGroupsLinesAndTotals)
{
    AddSalesOfTheWeek();
    // There is no relation 99 in the table; the order still brings its own search name.
    AddOrder(9, 99, u"20261217"_s, { { 42, u"WEG"_s } });
    AddLine(9, 1, 13, 4, u"2.00"_s);
    // The sales method column stays on, so each line shows "KLK" or "FAC", and only the auction
    // column is off.
    TDrukOpbrSelRel *job = Open<TDrukOpbrSelRel>(Answers({ { 69, u"N"_s } }));
    // No template is set, so the export line is missing from the menu.
    EXPECT_EQ(job->Menu()->LineCount(), 2);
    job->DoeAfdruk(2);
    const QString text = PdfText();
    // The PDF shows decimal commas where the recorder has points. The total is relation 5's 860
    // for 285.00 plus 4 for 2.00, and 287 / 864 = 0.332.
    for (const QString &expected : {
             u"Overzicht 14-12-2026 t/m 31-12-2026"_s,
             u"Groep Bloemen BV"_s,
             u"Regel 14-12-26 Roos Avalanche KLK 750 0,307 230,00"_s,
             u"Subtotaal 750 0,307 230,00"_s,
             u"Regel 15-12-26 Roos Avalanche FAC 100 0,500 50,00"_s,
             u"Regel 16-12-26 Roos Avalanche FAC 10 0,500 5,00"_s,
             u"Groeptotaal 860 0,331 285,00"_s,
             // Relation 99 no longer exists: an empty group header.
             u"Regel 17-12-26 Tulp Strong FAC 4 0,500 2,00"_s,
             u"Totaal 864 0,332 287,00"_s,
         }) {
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    }
    // Relation 7 has no sales here. Its name could appear only if the search for 99 left another
    // relation's record in the header.
    EXPECT_FALSE(text.contains(u"Groep Plantenhandel"_s));
}

// Every member's export, read back with openpyxl: the heading rows, the
// group row, the line and the totals with their borders, in the template's
// sheet "Tabel" beside the template's own cell.
TEST_F(SalesOverviewTest, EveryExportHasTheRowsAndColumnsOfTheOverview)
{
    AddOrder(1, 5, u"20261215"_s);
    AddLine(1, 1, 12, 750, u"230.00"_s, { { 14, u"RC1"_s } });
    struct Case {
        const char *name;
        int setting;
        // The four jobs are different types, so each case opens its own and hands it back as the
        // base class they share.
        std::function<TExpExcelDruk *()> open;
        const char *title;
        const char *a4;
        const char *b6;
        QStringList group;
        const char *lineB;
    };
    // The functions in the cases hold a reference to this list, so it has to live as long as they
    // do.
    const QStringList answers = Answers({ { 18, u"G"_s } });
    const Case cases[] = {
        { "relation", 38, [&] { return Open<TDrukOpbrSelRel>(answers); }, "Overzicht Verkopen per Relatie", "Relatie",
            "Product", { u"BLOEMEN"_s, u"Bloemen BV"_s }, "Roos Avalanche" },
        { "product", 39, [&] { return Open<TDrukOpbrSelPrd>(answers); }, "Overzicht Verkopen per Product", "Product",
            "Relatie", { u"ROOS"_s, u"Roos Avalanche"_s }, "Bloemen BV" },
        { "VBN product", 40, [&] { return Open<TDrukOpbrSelVBNPrd>(answers); }, "Overzicht Verkopen per VBN Product",
            "Product", "Relatie", { u"101.000"_s, u"Roos groot"_s }, "Bloemen BV" },
        { "registration code", 41, [&] { return Open<TDrukOpbrSelRegCd>(answers); },
            "Overzicht Verkopen per Registratiecode", "RC", "Relatie", { u"RC1"_s, u"ROOS"_s, u"Roos Avalanche"_s },
            "Bloemen BV" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The export takes the template's file name, so a name per setting keeps the four results
        // apart.
        const QString templateFile = MakeTemplate(m_templateDir, u"sjabloon%1.xlsx"_s.arg(c.setting));
        SetSetting(c.setting, templateFile);
        TExpExcelDruk *job = c.open();
        // With a template set, the export is the third menu line and output kind 3.
        ASSERT_EQ(job->Menu()->LineCount(), 3);
        job->DoeAfdruk(3);
        const QString saved = m_exportDir + u"/sjabloon%1.xlsx"_s.arg(c.setting);
        EXPECT_EQ(job->SavedWorkbook(), saved);
        const QJsonObject sheet = ReadWorkbookSheet(saved, u"Tabel"_s);
        ASSERT_FALSE(sheet.contains(u"error"_s)) << sheet.value(u"error"_s).toString().toStdString();
        EXPECT_EQ(Cell(sheet, u"A1"_s), QString::fromUtf8(c.title));
        EXPECT_EQ(Cell(sheet, u"J1"_s), u"sjabloon"_s);
        EXPECT_EQ(Cell(sheet, u"A2"_s), u"Vanaf:"_s);
        EXPECT_EQ(Cell(sheet, u"B2"_s), u"14-12-2026"_s);
        EXPECT_EQ(Cell(sheet, u"D2"_s), u"31-12-2026"_s);
        EXPECT_EQ(Top(sheet, u"A3"_s), u"thin"_s);
        EXPECT_EQ(Cell(sheet, u"A4"_s), QString::fromUtf8(c.a4));
        EXPECT_EQ(Cell(sheet, u"A5"_s), u"Verkoop"_s);
        EXPECT_EQ(Cell(sheet, u"A6"_s), u"Datum"_s);
        EXPECT_EQ(Cell(sheet, u"B6"_s), QString::fromUtf8(c.b6));
        EXPECT_EQ(Cell(sheet, u"H6"_s), u"Bedrag"_s);
        // The group row has two cells, or three for the registration code overview, which puts the
        // code in front. 'A' + i names the column.
        for (int i = 0; i < c.group.size(); ++i) {
            EXPECT_EQ(Cell(sheet, QString(QChar(u'A' + i)) + u"7"_s), c.group[i]);
        }
        EXPECT_EQ(Cell(sheet, u"A8"_s), u"15-12-26"_s);
        EXPECT_EQ(Cell(sheet, u"B8"_s), QString::fromUtf8(c.lineB));
        EXPECT_EQ(Cell(sheet, u"C8"_s), u"FAC"_s);
        EXPECT_EQ(Cell(sheet, u"F8"_s), u"750.000"_s);
        EXPECT_EQ(Cell(sheet, u"G8"_s), u"0.307"_s);
        EXPECT_EQ(Cell(sheet, u"H8"_s), u"230.000"_s);
        // Group total on row 9, two rows on the grand total.
        EXPECT_EQ(Top(sheet, u"A9"_s), u"thin"_s);
        EXPECT_EQ(Cell(sheet, u"H9"_s), u"230.000"_s);
        EXPECT_EQ(Cell(sheet, u"H11"_s), u"230.000"_s);
        EXPECT_EQ(Top(sheet, u"A11"_s), u"thin"_s);
    }
}

// The sheet is dated with the program's working date (ten days back
// here), the time of day is the clock's.
TEST_F(SalesOverviewTest, TheSheetIsDatedWithTheWorkingDate)
{
    // The destructor puts the clock back even when an ASSERT leaves the test early; otherwise
    // later tests would run on the wrong date.
    struct TClockBack {
        TDateTime working = WorkingDate;
        ~TClockBack()
        {
            ResetProgramClock();
            WorkingDate = working;
        }
    } clockBack;
    const QDate working = QDate::currentDate().addDays(-10);
    ASSERT_TRUE(SetSystemDate(working.toString(u"dd-MM-yyyy"_s)));
    AddOrder(1, 5, u"20261215"_s);
    AddLine(1, 1, 12, 750, u"230.00"_s, { { 14, u"RC1"_s } });
    SetSetting(38, MakeTemplate(m_templateDir, u"sjabloon38.xlsx"_s));
    TExpExcelDruk *job = Open<TDrukOpbrSelRel>(Answers({ { 18, u"G"_s } }));
    job->DoeAfdruk(3);
    const QJsonObject sheet = ReadWorkbookSheet(m_exportDir + u"/sjabloon38.xlsx"_s, u"Tabel"_s);
    ASSERT_FALSE(sheet.contains(u"error"_s)) << sheet.value(u"error"_s).toString().toStdString();
    EXPECT_EQ(Cell(sheet, u"G2"_s), u"Datum:"_s);
    // Only the date and the blank after it are compared, because the time that follows differs
    // from run to run.
    EXPECT_TRUE(Cell(sheet, u"H2"_s).startsWith(working.toString(u"dd-MM-yyyy"_s) + u" "_s))
        << Cell(sheet, u"H2"_s).toStdString();
}

// The export folder is the template's folder: the export would replace
// the template with itself. It is refused and the template stays as it was.
TEST_F(SalesOverviewTest, AnExportIntoTheTemplatesFolderLeavesTheTemplateAlone)
{
    AddOrder(1, 5, u"20261215"_s);
    AddLine(1, 1, 12, 750, u"230.00"_s);
    // The second round sets an .xls name while the folder holds only verkoop.xlsx. The export
    // would still be written as verkoop.xlsx, so it has to be refused as well.
    for (const QString &name : { u"verkoop.xlsx"_s, u"verkoop.xls"_s }) {
        SCOPED_TRACE(name.toStdString());
        const QString templateFile = MakeTemplate(m_templateDir, u"verkoop.xlsx"_s);
        QFile file(templateFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The bytes are compared rather than the cells, so even a rewrite with the same content
        // would be noticed if it differs in the file.
        const QByteArray before = file.readAll();
        file.close();
        SetSetting(38, m_templateDir + u"/"_s + name);
        SetExportFolder(m_templateDir + u"/"_s);
        TDrukOpbrSelRel *job = Open<TDrukOpbrSelRel>(Answers({}));
        ASSERT_EQ(job->Menu()->LineCount(), 3);
        job->DoeAfdruk(3);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        file.close();
        EXPECT_TRUE(job->SavedWorkbook().isEmpty());
        EXPECT_TRUE(Glyphs().contains(ExportOverTemplateText())) << Glyphs().join(u"\n"_s).toStdString();
        // The job is back at its menu, so the user can choose again after the refusal.
        EXPECT_EQ(job->State(), TAlgDruk::MenuShown);
    }
}

// Bad templates and old exports: a template without the sheet "Tabel" is no
// export; an old export that cannot be removed stops the export; without a
// template there is no export entry; only an old .xls gives the notice and
// a new workbook.
TEST_F(SalesOverviewTest, ABadTemplateOrAnOldExportInUseStopsTheExport)
{
    AddOrder(1, 5, u"20261215"_s);
    AddLine(1, 1, 12, 750, u"230.00"_s);
    TDrukOpbrSelPrd *job = Open<TDrukOpbrSelPrd>(Answers({}));
    EXPECT_EQ(job->Menu()->LineCount(), 2);

    // A valid workbook whose only sheet has another name than the export looks for. The job is
    // opened again after each change of the setting.
    SetSetting(39, MakeTemplate(m_templateDir, u"geen.xlsx"_s, u"Blad1"_s));
    job = Open<TDrukOpbrSelPrd>(Answers({}));
    job->DoeAfdruk(3);
    EXPECT_FALSE(QFileInfo::exists(m_exportDir + u"/geen.xlsx"_s));
    bool logged = false;
    for (int i = 0; i < TheMessageLogger->Lines().Count(); ++i) {
        logged = logged || TheMessageLogger->Lines().Get(i).contains(u"Excel export is niet mogelijk."_s);
    }
    EXPECT_TRUE(logged);

    // An old export that cannot go (here: a folder in its place).
    SetSetting(39, MakeTemplate(m_templateDir, u"goed.xlsx"_s));
    // A folder with something in it cannot be removed as a file, which gives the same result as an
    // export still in use.
    QDir().mkpath(m_exportDir + u"/goed.xlsx/bezet"_s);
    job = Open<TDrukOpbrSelPrd>(Answers({}));
    job->DoeAfdruk(3);
    EXPECT_TRUE(QFileInfo(m_exportDir + u"/goed.xlsx/bezet"_s).isDir());
    EXPECT_TRUE(Glyphs().contains(
        u"Oude exporteerbestand is in gebruik en kan niet verwijderd worden. Exporteren afgebroken."_s));
    EXPECT_EQ(Shown().ShownOf(TShownItem::What::GlyphWindow).back().kind, 2);

    // A template that is no workbook at all.
    {
        // The block closes the file, so the text is on disk before the job reads it.
        QFile broken(m_templateDir + u"/kapot.xlsx"_s);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("geen werkmap");
    }
    SetSetting(39, m_templateDir + u"/kapot.xlsx"_s);
    job = Open<TDrukOpbrSelPrd>(Answers({}));
    job->DoeAfdruk(3);
    EXPECT_FALSE(QFileInfo::exists(m_exportDir + u"/kapot.xlsx"_s));
    // The log runs on through the whole test, so 2 means one line for geen.xlsx and one for
    // kapot.xlsx. The export that could not be replaced adds none, as it reports in a window.
    int notPossible = 0;
    for (int i = 0; i < TheMessageLogger->Lines().Count(); ++i) {
        notPossible += TheMessageLogger->Lines().Get(i).contains(u"Excel export is niet mogelijk."_s) ? 1 : 0;
    }
    EXPECT_EQ(notPossible, 2);

    // Only an .xls beside: the notice, a workbook of its own.
    QFile(m_templateDir + u"/oud.xls"_s).open(QIODevice::WriteOnly);
    SetSetting(39, m_templateDir + u"/oud.xls"_s);
    job = Open<TDrukOpbrSelPrd>(Answers({}));
    ASSERT_EQ(job->Menu()->LineCount(), 3);
    job->DoeAfdruk(3);
    EXPECT_FALSE(m_notices.isEmpty());
    // The result is named .xlsx although the setting says .xls.
    const QJsonObject sheet = ReadWorkbookSheet(m_exportDir + u"/oud.xlsx"_s, u"Tabel"_s);
    EXPECT_EQ(Cell(sheet, u"A1"_s), u"Overzicht Verkopen per Product"_s);
}

// Without an export folder the workbook is made all the same and opened
// for the user to save.
TEST_F(SalesOverviewTest, WithoutAnExportFolderTheWorkbookIsOpenedForTheUser)
{
    AddOrder(1, 5, u"20261215"_s);
    AddLine(1, 1, 12, 750, u"230.00"_s);
    SetSetting(38, MakeTemplate(m_templateDir, u"relaties.xlsx"_s));
    SetExportFolder(QString());
    TDrukOpbrSelRel *job = Open<TDrukOpbrSelRel>(Answers({}));
    job->DoeAfdruk(3);
    EXPECT_TRUE(
        Glyphs().contains(u"Ingestelde directory voor Exportbestanden bestaat niet. Sla het overzicht zelf op"_s));
    EXPECT_EQ(Shown().ShownOf(TShownItem::What::GlyphWindow).back().kind, 3);
    // The folder is the one SetUp gave for unsaved workbooks, and the file keeps the template's
    // name.
    EXPECT_EQ(m_opened, QStringList { m_unsavedDir + u"/relaties.xlsx"_s });
    EXPECT_EQ(Cell(ReadWorkbookSheet(m_unsavedDir + u"/relaties.xlsx"_s, u"Tabel"_s), u"B8"_s), u"Roos Avalanche"_s);
}

// By default the workbook the user saves himself is made in his own
// temporary folder: a link planted at its name in the shared folder is not
// written through.
TEST_F(SalesOverviewTest, WithoutAnExportFolderTheWorkbookIsNotWrittenThroughAPlantedLink)
{
    AddOrder(1, 5, u"20261215"_s);
    AddLine(1, 1, 12, 750, u"230.00"_s);
    SetSetting(38, MakeTemplate(m_templateDir, u"relaties.xlsx"_s));
    SetExportFolder(QString());
    // Takes back the folder set in SetUp, so that the default place is used.
    TExpExcelDruk::SetUnsavedWorkbookFolder(QString());
    const QString shared = m_dir.Root() + u"/gedeeld"_s;
    ASSERT_TRUE(QDir().mkpath(shared));
    const QByteArray saved = qgetenv("TMPDIR");
    // Points the shared temporary folder into the test's own directory. The old value is kept to
    // be put back afterwards.
    qputenv("TMPDIR", QFile::encodeName(shared));
    const QString victim = m_dir.Root() + u"/eigen.txt"_s;
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("van mij\n");
    }
    ASSERT_TRUE(QFile::link(victim, shared + u"/relaties.xlsx"_s));
    TDrukOpbrSelRel *job = Open<TDrukOpbrSelRel>(Answers({}));
    job->DoeAfdruk(3);
    // Asked while TMPDIR still points to the test's folder, as it did during the export; after the
    // restore the answer could be another folder.
    const QString own = plonix::os::PrivateTempDirectory();
    if (saved.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", saved);
    EXPECT_EQ(m_opened, QStringList { own + u"/relaties.xlsx"_s });
    EXPECT_EQ(Cell(ReadWorkbookSheet(own + u"/relaties.xlsx"_s, u"Tabel"_s), u"B8"_s), u"Roos Avalanche"_s);
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("van mij\n"));
    // The link must also still be there: the export neither followed it nor replaced it.
    EXPECT_TRUE(QFileInfo(shared + u"/relaties.xlsx"_s).isSymLink());
}

// Package switch 50: the grid exporter takes the cells and writes the
// workbook without the template, at the same place.
TEST_F(SalesOverviewTest, WithPackageSwitch50TheGridExporterWritesTheWorkbook)
{
    AddOrder(1, 5, u"20261215"_s);
    AddLine(1, 1, 12, 750, u"230.00"_s);
    SetSetting(38, MakeTemplate(m_templateDir, u"relaties.xlsx"_s));
    // Set before Open, so the job starts with the switch on.
    SetPackage(50, u"J"_s);
    TDrukOpbrSelRel *job = Open<TDrukOpbrSelRel>(Answers({}));
    job->DoeAfdruk(3);
    ASSERT_EQ(job->SavedWorkbook(), m_exportDir + u"/relaties.xlsx"_s);
    const QJsonObject sheet = ReadWorkbookSheet(job->SavedWorkbook(), u"Tabel"_s);
    EXPECT_EQ(Cell(sheet, u"A1"_s), u"Overzicht Verkopen per Relatie"_s);
    EXPECT_EQ(Cell(sheet, u"B8"_s), u"Roos Avalanche"_s);
    EXPECT_EQ(Cell(sheet, u"J1"_s), QString()) << "the grid exporter does not use the template";
}

class SalesPerRegistrationCodeTest : public SalesOverviewTest {
protected:
    void SetUp() override
    {
        // The base comes first because it prepares the data the records below are added to.
        SalesOverviewTest::SetUp();
        AddRecord(u"REGCD"_s, { { 1, u"RC1"_s }, { 3, u"Kas 1"_s } });
        // Two surfaces that follow on each other: 100 m2 up to and including 15 December and 200
        // m2 from the 16th, with no end date.
        AddSurface(u"RC1"_s, 1, u"20261201"_s, u"20261215"_s, 100);
        AddSurface(u"RC1"_s, 2, u"20261216"_s, QString(), 200);
    }
    void AddSurface(const QString &code, int number, const QString &from, const QString &to, int surface)
    {
        // Each date is stored twice, as day-month-year in fields 3 and 4 and as year-month-day in
        // 6 and 7.
        AddRecord(u"RGCO"_s,
            { { 1, code }, { 2, SalesOverviewN(number, 4) }, { 3, YmdToDate(from) }, { 4, YmdToDate(to) }, { 5, SalesOverviewN(surface, 10) },
                { 6, from }, { 7, to } });
    }
    static QString YmdToDate(const QString &ymd)
    {
        // "20261215" becomes "15-12-2026"; an open end stays empty in both forms.
        return ymd.isEmpty() ? QString() : ymd.mid(6, 2) + u"-"_s + ymd.mid(4, 2) + u"-"_s + ymd.left(4);
    }
};

// A line of two sales each divided by the surface of its own date (100 m2
// up to the 15th, 200 from the 16th); a sale without a code adds nothing
// per m2; the company surface divides the grand total.
TEST_F(SalesPerRegistrationCodeTest, EachSaleIsDividedByTheSurfaceOfItsOwnDate)
{
    // The order gives 100 / 100 = 1.00 and the archive record 200 / 200 = 1.00, together 2.00
    // pieces per m2. The amounts give 0.50 + 0.20 = 0.70. Dividing the sum of 300 by the last
    // surface would give 1.50.
    AddOrder(1, 5, u"20261215"_s);
    AddLine(1, 1, 12, 100, u"50.00"_s, { { 14, u"RC1"_s } });
    AddArchive(1, 5, 12, u"20261216"_s, 200, u"40.00"_s, { { 12, u"RC1"_s } });
    AddOrder(2, 5, u"20261217"_s);
    AddLine(2, 1, 13, 30, u"9.00"_s);
    // The company's 400 m2 turn the grand total into 330 / 400 = 0.825 pieces and 99 / 400 =
    // 0.2475, shown as 0.248.
    AddRecord(u"BEDRFLOC"_s, { { 1, u"001"_s }, { 2, SalesOverviewN(1, 5) }, { 15, SalesOverviewN(400, 10) } });
    const QStringList answers = Answers({ { 81, u"J"_s }, { 71, u"G"_s }, { 18, u"M"_s } });
    const TRecorder recorder = Walk<TDrukOpbrSelRegCd>(answers, TSalesOverviewMember::RegistrationCode);
    // The sales without a code come first, and their subtotal has zeros per m2. Only the subtotals
    // carry figures per m2; the group and grand totals do not.
    EXPECT_EQ(recorder.calls,
        (QStringList { u"group 13"_s, u"line |Bloemen BV|FAC|FH    N|30|0.300|9.00"_s,
            u"period 30|0.300|9.00|m2 0.00|0.00"_s, u"group total 30|0.300|9.00"_s, u"group RC1 12"_s,
            u"line |Bloemen BV|FAC|FH    N|300|0.300|90.00"_s, u"period 300|0.300|90.00|m2 2.00|0.70"_s,
            u"group total 300|0.300|90.00"_s, u"grand total 330|0.300|99.00"_s }))
        << recorder.calls.join(u"\n"_s).toStdString();

    TDrukOpbrSelRegCd *job = Open<TDrukOpbrSelRegCd>(answers);
    job->DoeAfdruk(2);
    // Read after the print, when the program values still hold what was filled in last.
    TPrgWrds &values = job->FormPrinter()->ProgramValues();
    EXPECT_EQ(values.Get(17), u"     0.825"_s);
    EXPECT_EQ(values.Get(18), u"       0.248"_s);
    EXPECT_EQ(values.Get(19), u"       400"_s);
    const QString text = PdfText();
    EXPECT_TRUE(text.contains(u"Per m2 2,00 0,70"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Bedrijf 0,825 0,248 opp 400"_s)) << text.toStdString();
}

// Without answer 81 "J" nothing is looked up and section 11 follows each
// subtotal; a company without surface leaves 17 and 18 empty.
TEST_F(SalesPerRegistrationCodeTest, WithoutPerM2OrCompanySurfaceTheFiguresStayEmpty)
{
    AddOrder(1, 5, u"20261215"_s);
    // Code "XX" has no surface, which would matter only if the figures per m2 were asked for.
    AddLine(1, 1, 12, 100, u"50.00"_s, { { 14, u"XX"_s } });
    TDrukOpbrSelRegCd *job = Open<TDrukOpbrSelRegCd>(Answers({ { 81, u"N"_s } }));
    job->DoeAfdruk(2);
    TPrgWrds &values = job->FormPrinter()->ProgramValues();
    EXPECT_EQ(values.Get(17), QString());
    EXPECT_EQ(values.Get(18), QString());
    // No company surface is stored, so value 19 is a padded zero, and 17 and 18 stay empty because
    // there is nothing to divide by.
    EXPECT_EQ(values.Get(19), u"         0"_s);
    const QString text = PdfText();
    EXPECT_TRUE(text.contains(u"Geen m2"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"Per m2"_s)) << text.toStdString();
}

// A code without a surface on a sale's date stops the run before anything
// is printed, with the date of that sale.
TEST_F(SalesPerRegistrationCodeTest, ACodeWithoutSurfaceOnTheSaleDateStopsTheRun)
{
    // RC2 exists as a code but has no surface, unlike RC1 from SetUp.
    AddRecord(u"REGCD"_s, { { 1, u"RC2"_s } });
    AddOrder(1, 5, u"20261215"_s);
    AddLine(1, 1, 12, 100, u"50.00"_s, { { 14, u"RC2"_s } });
    TDrukOpbrSelRegCd *job = Open<TDrukOpbrSelRegCd>(Answers({ { 81, u"J"_s } }));
    job->DoeAfdruk(2);
    // Open removed any earlier PDF, so a file here could only come from this run.
    EXPECT_FALSE(QFileInfo::exists(m_pdf));
    EXPECT_EQ(job->State(), TAlgDruk::MenuShown);
    EXPECT_TRUE(Glyphs().contains(u"Afdrukken onderbroken / Voor registratiecode RC2 met datum 15-12-26 is geen "
                                  "oppervlakte opgegeven. / U kunt dit in het stambestand registratiecodes opgeven."_s))
        << Glyphs().join(u"\n"_s).toStdString();
}

} // namespace
