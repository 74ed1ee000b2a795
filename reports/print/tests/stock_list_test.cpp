// The stock list and the sales overview of order lines, printed to a PDF
// and read back with pdftotext: which products and lines are listed, the
// empty relation of a supplier or buyer that no longer exists, and the
// page break that keeps a group's last line with its closing section.

#include "printing/tests/printing_test_support.h"
#include "reports/print/sales_overview_lines.h"
#include "reports/print/stock_list.h"
#include "windows/ui/child_window.h"

#include <QPointer>
#include <QProcess>

using namespace Qt::StringLiterals;
using namespace printing_test;

namespace {

// Pads with blanks on the left, the stored form of numbers in these tables: StockListN(5, 6) gives
// "     5". As text, a padded 9 then sorts before a padded 10. A number wider than the field is
// not cut.
QString StockListN(int value, int width) { return QString::number(value).rightJustified(width, QLatin1Char(' ')); }

// A test first adds its records, then calls Run to print a job to m_pdf, and only then reads the
// text back with Pages or AllLines. Records added after Run are not in that PDF.
class StockAndSalesListTest : public PrintingTest {
protected:
    void SetUp() override
    {
        PrintingTest::SetUp();
        CurrentCompanyNumber = u"001"_s;
        m_pdf = m_dir.Root() + u"/lijst.pdf"_s;
        // Whatever device the job asks for, it gets one that writes to m_pdf. The arguments of the
        // request are ignored, so no test depends on an installed printer.
        TDrkrOutput::SetDeviceFactory([this](QObject *, const TStrList &, bool, int) {
            return std::make_unique<TPdfOutputDevice>(m_pdf, 600, u"Lijst"_s);
        });
        // Relations 5 and 7 exist. The tests use 99 as the number of a supplier or buyer without a
        // record.
        AddRecord(u"RELATIE"_s, { { 1, StockListN(5, 6) }, { 2, u"BLOEMEN"_s }, { 3, u"Bloemen BV"_s } });
        AddRecord(u"RELATIE"_s, { { 1, StockListN(7, 6) }, { 2, u"PLANT"_s }, { 3, u"Plantenhandel"_s } });
        // The placeholders follow the order of the field list: @1 is the search code and @5 the
        // time. The wide gaps between columns do not reach the expected texts, because Pages
        // reduces them to one blank.
        AddForm(u"VOORRD"_s, u"ALG"_s,
            Text({ "Zoek=PROD,31", "Oms=PROD,3", "Vrd=PROD,27", "Lev=RELATIE,3", "Tijd=PROGWAARDE,1" }),
            Text({ "//KOP", "Voorraad om @5", "//REGELS",
                "Product @1          @2                                   vrd "
                "@3          lev @4",
                "//SLOT", "Einde voorraad" }));
        // Here @6 is the line number and @5 the buyer's name. The "Groep einde" section closes
        // each group of lines with the same search code, which makes the group borders visible in
        // the printed text.
        AddForm(u"VERKOVZ"_s, u"ALG"_s,
            Text({ "Van=PROGWAARDE,1", "Tot=PROGWAARDE,2", "Zoek=ORDREG,7", "Order=ORDER,2", "Koper=RELATIE,3",
                "Regel=ORDREG,3" }),
            Text({ "//KOP", "Verkoop @1          t/m @2", "//REGELS",
                "Regel @3          order @4      nr @6     "
                "koper @5",
                "//SLOT", "Einde verkoop", "//BLOKBEGIN", "Groep einde", "----" }));
    }
    void TearDown() override
    {
        // The window goes before the base class takes down its surroundings. The QPointer is null
        // when the window is already gone, and deleting null does nothing.
        delete m_window.data();
        PrintingTest::TearDown();
    }

    // Builds a list in which the index is the answer number, with 137 entries for 0 to 136.
    // Answers not given are empty strings; a number above 136 would fall outside the list.
    static QStringList Answers(std::initializer_list<std::pair<int, QString>> items)
    {
        QStringList answers;
        for (int i = 0; i <= 136; ++i) {
            answers << QString();
        }
        for (const auto &[n, text] : items) {
            answers[n] = text;
        }
        return answers;
    }
    template <class Job> Job *Run(const QStringList &answers)
    {
        // The window and PDF of an earlier run go first, so that a job that prints nothing cannot
        // be judged by the old file. A job pointer from an earlier Run should therefore not be
        // used after the next one.
        delete m_window.data();
        QFile::remove(m_pdf);
        m_window = new TAlgChldVen(nullptr);
        auto *job = new Job(m_window, nullptr, -1, QString(), answers, 1);
        m_window->Werker = job;
        EXPECT_TRUE(job->Start());
        job->DoeAfdruk(2);
        return job;
    }
    // The pages of the PDF, each as its non-empty lines with single blanks.
    QList<QStringList> Pages()
    {
        QProcess process;
        // The "-" sends the text to standard output, and -layout keeps the columns of one printed
        // line together on one line of text.
        process.start(u"pdftotext"_s, { u"-layout"_s, m_pdf, u"-"_s });
        EXPECT_TRUE(process.waitForFinished(10000));
        QList<QStringList> pages;
        // pdftotext puts a form feed after each page, so the split leaves an empty last piece. The
        // check on empty lines below drops it, as it would drop a blank page.
        for (const QString &page : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\f'))) {
            QStringList lines;
            for (const QString &line : page.split(QLatin1Char('\n'))) {
                if (!line.trimmed().isEmpty()) {
                    // An empty last column disappears here together with its blanks: a product
                    // without a known supplier ends in "lev".
                    lines << line.simplified();
                }
            }
            if (!lines.isEmpty()) {
                pages << lines;
            }
        }
        return pages;
    }
    QStringList AllLines()
    {
        QStringList all;
        for (const QStringList &page : Pages()) {
            all << page;
        }
        return all;
    }
    static QStringList Filtered(const QStringList &lines, const QString &start)
    {
        QStringList found;
        for (const QString &line : lines) {
            if (line.startsWith(start)) {
                found << line;
            }
        }
        return found;
    }

    // The company in field 1 is only a default, so a caller can place the order in another
    // company. Fields 2, 4 and 21 come from the parameters and overwrite what the map holds.
    void AddOrder(int number, const QString &ymd, int buyer, std::map<int, QString> fields = {})
    {
        fields.try_emplace(1, u"001"_s);
        fields[2] = StockListN(number, 6);
        fields[4] = StockListN(buyer, 6);
        fields[21] = ymd;
        AddRecord(u"ORDER"_s, fields);
    }
    // Field 1 joins company and order number, "001" and "     1" for order 1. A line for another
    // company must pass that whole key itself. Field 41 is "L" unless the caller gives another
    // value.
    void AddLine(int order, int line, const QString &searchCode, std::map<int, QString> fields = {})
    {
        fields.try_emplace(1, u"001"_s + StockListN(order, 6));
        fields[3] = StockListN(line, 3);
        fields[7] = searchCode;
        fields.try_emplace(41, u"L"_s);
        AddRecord(u"ORDREG"_s, fields);
    }

    QString m_pdf;
    QPointer<TAlgChldVen> m_window;
};

// The records differ in one respect each: stock, no stock with unknown supplier 99, no search
// code, negative stock, and a place behind the record without a number.
TEST_F(StockAndSalesListTest, TheStockListTakesTheProductsWithStockOrAllOfThem)
{
    AddRecord(u"PROD"_s, { { 1, StockListN(1, 7) }, { 3, u"Anjer"_s }, { 21, StockListN(5, 6) }, { 27, StockListN(5, 8) }, { 31, u"AAA"_s } });
    AddRecord(u"PROD"_s, { { 1, StockListN(2, 7) }, { 3, u"Bes"_s }, { 21, StockListN(99, 6) }, { 27, StockListN(0, 8) }, { 31, u"BBB"_s } });
    // Has a stock of 10 but no search code in field 31, and is expected in neither list.
    AddRecord(u"PROD"_s, { { 1, StockListN(3, 7) }, { 3, u"Chrysant"_s }, { 21, StockListN(5, 6) }, { 27, StockListN(10, 8) } });
    AddRecord(
        u"PROD"_s, { { 1, StockListN(4, 7) }, { 3, u"Dahlia"_s }, { 21, StockListN(7, 6) }, { 27, u"      -3"_s }, { 31, u"DDD"_s } });
    // A record without a number ends the list; what sorts behind it is not
    // listed.
    AddRecord(u"PROD"_s, { { 3, u"Leeg"_s }, { 27, StockListN(9, 8) }, { 31, u"EEE"_s } });
    AddRecord(u"PROD"_s, { { 1, StockListN(6, 7) }, { 3, u"Freesia"_s }, { 21, StockListN(5, 6) }, { 27, StockListN(4, 8) }, { 31, u"FFF"_s } });
    struct Case {
        const char *all;
        QStringList products;
    };
    // With "J" a stock of 0 and one of -3 are listed too; with "N" both drop out and only the
    // stock of 5 remains.
    const Case cases[] = {
        { "J",
            { u"Product AAA Anjer vrd 5 lev Bloemen BV"_s, u"Product BBB Bes vrd 0 lev"_s,
                u"Product DDD Dahlia vrd -3 lev Plantenhandel"_s } },
        { "N", { u"Product AAA Anjer vrd 5 lev Bloemen BV"_s } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.all);
        Run<TVoorraadDruk>(Answers({ { 43, QString::fromUtf8(c.all) } }));
        const QStringList text = AllLines();
        EXPECT_EQ(Filtered(text, u"Product"_s), c.products) << text.join(u"\n"_s).toStdString();
        // The closing section must still be printed when the record without a number ends the list
        // early.
        EXPECT_EQ(text.last(), u"Einde voorraad"_s);
    }
}

// Of the nine lines three are expected. The others each miss one condition: field 41 is "N", field
// 49 is "G", the search code is empty, header field 68 is "J", the order is a day too late, or it
// belongs to company 002.
TEST_F(StockAndSalesListTest, TheSalesOverviewListsTheDeliveredLinesOfThePeriodBySearchCode)
{
    AddOrder(1, u"20261201"_s, 5);
    AddLine(1, 1, u"TULP"_s, { { 14, u"RC1"_s } });
    AddLine(1, 2, u"ROOS"_s);
    AddLine(1, 3, u"ROOS"_s, { { 41, u"N"_s } });
    AddLine(1, 4, u"ROOS"_s, { { 49, u"G"_s } });
    AddLine(1, 5, QString());
    // The last day of the period, as order 1 has the first: both limits are included. Buyer 99 has
    // no record, so its line ends in "koper".
    AddOrder(2, u"20261231"_s, 99);
    AddLine(2, 1, u"ROOS"_s, { { 14, u"RC1"_s } });
    AddOrder(3, u"20261215"_s, 7, { { 68, u"J"_s } });
    AddLine(3, 1, u"ROOS"_s);
    AddOrder(4, u"20270101"_s, 7);
    AddLine(4, 1, u"ROOS"_s);
    AddOrder(5, u"20261215"_s, 7, { { 1, u"002"_s } });
    AddLine(5, 1, u"ROOS"_s, { { 1, u"002"_s + StockListN(5, 6) } });
    struct Case {
        const char *code;
        QStringList lines;
    };
    // Lines come by search code and then by order, so ROOS of order 2 stands before TULP of order
    // 1. An empty code sets no limit; "RC1" keeps the two lines that have it in field 14.
    const Case cases[] = {
        { "",
            { u"Regel ROOS order 1 nr 2 koper Bloemen BV"_s, u"Regel ROOS order 2 nr 1 koper"_s, u"Groep einde"_s,
                u"Regel TULP order 1 nr 1 koper Bloemen BV"_s, u"Groep einde"_s } },
        { "RC1",
            { u"Regel ROOS order 2 nr 1 koper"_s, u"Groep einde"_s, u"Regel TULP order 1 nr 1 koper Bloemen BV"_s,
                u"Groep einde"_s } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        Run<TDrukVerkOvz>(
            Answers({ { 12, u"01-12-2026"_s }, { 13, u"31-12-2026"_s }, { 75, QString::fromUtf8(c.code) } }));
        const QStringList text = AllLines();
        QStringList body;
        for (const QString &line : text) {
            if (line.startsWith(u"Regel"_s) || line.startsWith(u"Groep"_s)) {
                body << line;
            }
        }
        EXPECT_EQ(body, c.lines) << text.join(u"\n"_s).toStdString();
        EXPECT_EQ(text.first(), u"Verkoop 01-12-2026 t/m 31-12-2026"_s);
    }
}

// Whatever the number of lines, the group's closing section never stands
// alone at the top of a page: the last line goes over with it.
TEST_F(StockAndSalesListTest, AGroupsClosingSectionKeepsItsLastLineOnItsPage)
{
    AddOrder(1, u"20261201"_s, 5);
    AddLine(1, 1, u"ROOS"_s);
    // This first run only serves to learn how many detail lines fit on a page of this form.
    TDrukVerkOvz *job = Run<TDrukVerkOvz>(Answers({ { 12, u"01-12-2026"_s }, { 13, u"31-12-2026"_s } }));
    const int lastLine = job->FormPrinter()->LastDetailLine();
    ASSERT_GT(lastLine, 5);
    int line = 1;
    bool forced = false;
    // The group grows by one line per round, but only the counts around a full page are printed.
    // With a last detail line of 50 these are 46 to 52.
    for (int count = 1; count <= lastLine + 2; ++count) {
        if (count > 1) {
            AddLine(1, ++line, u"ROOS"_s);
        }
        if (count < lastLine - 4) {
            continue;
        }
        SCOPED_TRACE(count);
        job = Run<TDrukVerkOvz>(Answers({ { 12, u"01-12-2026"_s }, { 13, u"31-12-2026"_s } }));
        // Only some of the counts need the forced break, so it is enough that one run had it.
        // Without the check after the loop, the test could pass without ever reaching that case.
        forced = forced || job->ForcedPageBreaks() > 0;
        const QList<QStringList> pages = Pages();
        int lines = 0;
        for (const QStringList &page : pages) {
            lines += int(Filtered(page, u"Regel"_s).size());
            const qsizetype closing = page.indexOf(u"Groep einde"_s);
            if (closing >= 0) {
                // A closing section at index 0 would stand alone at the top of its page. Stopping
                // here also keeps the index closing - 1 below within the list.
                ASSERT_GT(closing, 0);
                EXPECT_TRUE(page[closing - 1].startsWith(u"Regel"_s)) << page.join(u"\n"_s).toStdString();
            }
        }
        // Moving the last line to the next page must neither lose it nor print it twice.
        EXPECT_EQ(lines, count);
    }
    EXPECT_TRUE(forced);
}

} // namespace
