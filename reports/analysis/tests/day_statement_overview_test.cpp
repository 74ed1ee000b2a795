// The day-statement overview's list on a data directory from the default
// dictionary: the period of every company by ranges of the index, the typed
// copies and product texts, the totals of the list and its groups, and the
// three exports read back by independent readers (openpyxl, Python's
// html.parser and xml.etree).

#include "core/globals.h"
#include "core/message_routing.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/dictionary_builder.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "reports/analysis/day_statement_overview.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace ov = overview_columns;
namespace ot = overview_transaction_columns;

namespace {

// Runs the day-statement overview from stored lots to finished output: loading a period,
// formatting cells, totals, groups and the export files. Each fixture test starts with empty
// DAGPTY, DAGBUY, PROD and RELATIE tables in a temporary directory, fills them through Append or
// AddLot, and passes the loaded rows on to the footer, grouping or export functions. The exports
// are judged by Python scripts, so a writer's mistake can't be hidden by a matching mistake in a
// reader of our own. The opening period and the export file names need no tables and are tested
// without the fixture.
class DayStatementOverviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the dictionary file is built in the directory and opened as the
        // global table before any definition is read from it, and the four data files must exist
        // before OpenDbfTbls opens them.
        ASSERT_TRUE(m_dir.IsValid());
        UnitGlobsInitialization();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        CurrentCompanyNumber = u"001"_s;
        InstallMessageRouting();
        const QDir dictionary(plonix::testing::SourcePath(u"dictionary"_s));
        BuildDictionaryTable(DictionaryTextFiles(dictionary.absolutePath()), m_dir.FilePath(u"DBFS.DBF"_s));
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        for (const QString &name : { u"DAGPTY"_s, u"DAGBUY"_s, u"PROD"_s, u"RELATIE"_s }) {
            plonix::dbase::TableDefinition definition;
            ASSERT_TRUE(FieldDefsFromDictionary(name, definition.fields)) << name.toStdString();
            IndexDefsFromDictionary(name, definition.indexes);
            plonix::dbase::DbfTable::Create(JoinDirectory(DataDirectory, name + u".DBF"_s), definition, true);
        }
        ASSERT_TRUE(OpenDbfTbls(nullptr,
            { TTableSpec(TableIdDAGPTY), TTableSpec(TableIdDAGBUY), TTableSpec(TableIdPROD),
                TTableSpec(TableIdRELATIE) },
            false, m_tables));
        // These pointers are borrowed from m_tables and serve only until TearDown calls CloseAll.
        lots = m_tables.GetTable(TableIdDAGPTY);
        buyers = m_tables.GetTable(TableIdDAGBUY);
        products = m_tables.GetTable(TableIdPROD);
        relations = m_tables.GetTable(TableIdRELATIE);
    }
    void TearDown() override
    {
        // The data tables are closed first, while the dictionary and the directory are still
        // there. The globals are cleared because later tests in the same process would otherwise
        // see this test's directory and company.
        m_tables.CloseAll();
        TheDictionaryTable.reset();
        RemoveMessageRouting();
        DataDirectory.clear();
        CurrentCompanyNumber.clear();
    }
    // Writes one record from pairs of field number and text. Fields not named are not set, and
    // padding is stored as the caller gives it.
    static void Append(TDbfTb &table, const std::vector<std::pair<int, QString>> &fields)
    {
        table.Append();
        for (const auto &[field, text] : fields)
            table.SetFieldText(field, text);
        table.Post();
    }
    void AddLot(const QString &company, const QString &number, const QString &ymd, const QString &turnover,
        const QString &product = u"   1234"_s, const QString &ownPrice = u"0.250"_s)
    {
        // Each lot gets 10 packages (field 13) and 2 carts (field 47), which is where the totals
        // 30 and 6 for three lots come from. The delivery letter is 123456 for each lot, so tests
        // tell lots apart by number.
        Append(*lots,
            { { 1, number }, { 2, u"123456"_s }, { 10, u"    1020"_s }, { 12, ymd }, { 13, u"      10"_s },
                { 15, turnover }, { 25, product }, { 42, ownPrice }, { 43, company }, { 47, u"       2"_s } });
    }
    QStringList Numbers(const std::vector<TOverviewRow> &rows)
    {
        QStringList numbers;
        for (const auto &row : rows)
            numbers << row[ov::kNumber].toString().trimmed();
        return numbers;
    }
    // Runs the script without a shell, so it needs no quoting; it finds the file as sys.argv[1].
    // Error output is added to the result: a traceback or a missing module then makes the
    // comparison fail and shows up in the failure message. If Python can't be started the result
    // is empty.
    static QString RunPython(const QString &script, const QString &file)
    {
        QProcess python;
        python.start(u"/usr/bin/python3"_s, { u"-c"_s, script, file });
        python.waitForFinished(30000);
        return QString::fromUtf8(python.readAllStandardOutput()).trimmed()
            + QString::fromUtf8(python.readAllStandardError()).trimmed();
    }

    plonix::testing::TempDataDirectory m_dir;
    TDbList m_tables;
    TDbfTb *lots = nullptr;
    TDbfTb *buyers = nullptr;
    TDbfTb *products = nullptr;
    TDbfTb *relations = nullptr;
};

TEST_F(DayStatementOverviewTest, ThePeriodOfEveryCompany)
{
    AddLot(u"001"_s, u"A1"_s, u"20260302"_s, u"12.50"_s);
    AddLot(u"001"_s, u"A2"_s, u"20260301"_s, u"1.00"_s); // the day before
    AddLot(u"001"_s, u"A3"_s, u"20260309"_s, u"1.00"_s); // the day after
    AddLot(u"002"_s, u"B1"_s, u"20260305"_s, u"2.00"_s);
    AddLot(u"003"_s, u"C1"_s, u"20260310"_s, u"3.00"_s); // only after the period
    AddLot(u"004"_s, u"D1"_s, u"20260308"_s, u"4.00"_s);
    // Companies 001 to 004 each have their own stretch of dates. Company 003 has nothing in the
    // period, yet the loader must go on to 004 and find D1, whose date is the last day and still
    // counts.
    const auto rows = LoadDayStatementOverview(*lots, products, u"20260302"_s, u"20260308"_s);
    EXPECT_EQ(Numbers(rows), (QStringList { u"A1"_s, u"B1"_s, u"D1"_s }));
    // A period that ends before it starts gives an empty list, not an error.
    EXPECT_TRUE(LoadDayStatementOverview(*lots, products, u"20260308"_s, u"20260302"_s).empty());
    EXPECT_EQ(
        Numbers(LoadDayStatementOverview(*lots, products, u"20260308"_s, u"20260308"_s)), QStringList { u"D1"_s });
}

TEST_F(DayStatementOverviewTest, TypedCopiesProductTextsAndTotals)
{
    Append(*products, { { 1, u"   1234"_s }, { 3, u"Roos Avalanche"_s }, { 31, u"AVAL"_s } });
    // The turnovers are 12.50, blank and 7.25, so the list totals 19.75. Product 1234 comes back
    // after another product, so its group can't be formed from adjacent rows alone.
    AddLot(u"001"_s, u"A1"_s, u"20260302"_s, u"       12.50"_s);
    AddLot(u"001"_s, u"A2"_s, u"20260303"_s, QString(), u"   9999"_s, u"0.400"_s); // unknown product, no amount
    AddLot(u"001"_s, u"A3"_s, u"20260303"_s, u"        7.25"_s, u"   1234"_s, u"0.100"_s);
    const auto rows = LoadDayStatementOverview(*lots, products, u"20260301"_s, u"20260331"_s);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][ov::kProductDescription].toString(), u"Roos Avalanche"_s);
    EXPECT_EQ(rows[0][ov::kProductSearchCode].toString(), u"AVAL"_s);
    EXPECT_EQ(rows[1][ov::kProductDescription].toString(), u"Onbekend"_s);
    EXPECT_EQ(rows[1][ov::kProductSearchCode].toString(), u"Onbekend"_s);
    EXPECT_DOUBLE_EQ(rows[0][ov::kTurnover].toDouble(), 12.5);
    // Cells and the list footer show turnover with three decimals; the group summaries below use
    // two.
    EXPECT_EQ(OverviewCellText(rows[0], ov::kTurnover), u"€ 12,500"_s);
    // A blank amount stays a null value rather than 0, so the cell is empty instead of showing
    // zero euros.
    EXPECT_TRUE(rows[1][ov::kTurnover].isNull());
    EXPECT_EQ(OverviewCellText(rows[1], ov::kTurnover), QString());

    const auto footer = OverviewFooter(rows);
    // The footer is a list of column and text pairs. The map allows lookup by column, and at()
    // throws when a column has no total.
    const std::map<int, QString> byColumn(footer.begin(), footer.end());
    EXPECT_EQ(byColumn.at(ov::kLetter), u"Aantal regels: 3"_s);
    EXPECT_EQ(byColumn.at(ov::kTurnover), u"€ 19,750"_s);
    EXPECT_EQ(byColumn.at(ov::kPackages), u"30"_s);
    EXPECT_EQ(byColumn.at(ov::kCarts), u"6"_s);

    // A1 and A3 make up the group of 1234: prices 0.250 and 0.100 give the highest and lowest, and
    // 12.50 + 7.25 gives 19.75. The group value is the product number without its padding.
    const auto byProduct = GroupOverview(rows, ov::kProductNumber);
    ASSERT_EQ(byProduct.size(), 2u);
    EXPECT_EQ(byProduct[0].value, u"1234"_s);
    EXPECT_EQ(byProduct[0].summary,
        u"Laagste gem. eigen verkoopprijs: € 0,10; Hoogste gem. eigen verkoopprijs: "
        u"€ 0,25; Totaalomzet: € 19,75"_s);
    // The summary depends on the grouping column: by date it gives turnover and a count. The
    // second group is 3 March with A2 and A3; A2 has no amount, so it adds nothing to 7.25 but
    // does count towards the 2.
    const auto byDate = GroupOverview(rows, ov::kSaleYmd);
    ASSERT_EQ(byDate.size(), 2u);
    EXPECT_EQ(byDate[1].summary, u"Totaalomzet: € 7,25; Aantal: 2"_s);
}

TEST_F(DayStatementOverviewTest, TransactionsOfAConsignmentWithTheBuyer)
{
    Append(*relations, { { 1, u"   101"_s }, { 3, u"Bloemenhandel Jansen"_s } });
    // Field 3 holds the buyer number in the same padded form as field 1 of the relation, which is
    // how the name is found. Field 12 is the company that keeps the two A1 records apart.
    Append(*buyers,
        { { 1, u"A1"_s }, { 2, u"   1"_s }, { 3, u"   101"_s }, { 4, u"0.250"_s }, { 5, u"12.50"_s }, { 8, u"5"_s },
            { 9, u"10"_s }, { 12, u"001"_s } });
    Append(*buyers, { { 1, u"A1"_s }, { 2, u"   1"_s }, { 3, u"   101"_s }, { 12, u"002"_s } }); // another company's A1
    const auto rows = LoadOverviewTransactions(*buyers, relations, u"001"_s, u"A1"_s);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][ot::kBuyerName].toString(), u"Bloemenhandel Jansen"_s);
    const auto footer = OverviewTransactionFooter(rows);
    const std::map<int, QString> byColumn(footer.begin(), footer.end());
    EXPECT_EQ(byColumn.at(ot::kTurnover), u"€ 12,50"_s);
    EXPECT_EQ(byColumn.at(ot::kPackages), u"5"_s);
}

TEST(DayStatementOverviewPeriod, OpensOnMondayToToday)
{
    QDate from;
    QDate to;
    OverviewOpeningPeriod(QDate(2026, 3, 12), from, to); // a Thursday
    EXPECT_EQ(from, QDate(2026, 3, 9));
    EXPECT_EQ(to, QDate(2026, 3, 12));
    // On a Monday the period starts that same day, not a week earlier.
    OverviewOpeningPeriod(QDate(2026, 3, 9), from, to);
    EXPECT_EQ(from, QDate(2026, 3, 9));
}

TEST(DayStatementOverviewExport, FileNamesChooseTheForm)
{
    // A name without an extension and .xls in either case both end in .xlsx, while the other names
    // are kept as typed, capitals included. An extension such as .txt falls to HTML.
    const struct {
        const char *chosen;
        const char *file;
        TOverviewExportKind kind;
    } cases[] = { { "/x/over", "/x/over.xlsx", TOverviewExportKind::Workbook },
        { "/x/over.xls", "/x/over.xlsx", TOverviewExportKind::Workbook },
        { "/x/over.XLS", "/x/over.xlsx", TOverviewExportKind::Workbook },
        { "/x/over.htm", "/x/over.htm", TOverviewExportKind::Html },
        { "/x/over.txt", "/x/over.txt", TOverviewExportKind::Html },
        { "/x/over.XML", "/x/over.XML", TOverviewExportKind::Xml } };
    for (const auto &c : cases) {
        // Starting from Html means that the Workbook and Xml cases pass only if the function
        // really sets the kind.
        TOverviewExportKind kind = TOverviewExportKind::Html;
        EXPECT_EQ(OverviewExportFileName(QString::fromUtf8(c.chosen), &kind), QString::fromUtf8(c.file)) << c.chosen;
        EXPECT_EQ(kind, c.kind) << c.chosen;
    }
}

TEST_F(DayStatementOverviewTest, ExportsReadBackWithIndependentReaders)
{
    AddLot(u"001"_s, u"A1"_s, u"20260302"_s, u"       12.50"_s);
    // The number contains markup characters: written unescaped into the XML they would make the
    // parser reject the whole file. The blank turnover tests the empty cell.
    AddLot(u"001"_s, u"A<2>"_s, u"20260303"_s, QString());
    const auto rows = LoadDayStatementOverview(*lots, nullptr, u"20260301"_s, u"20260331"_s);
    ASSERT_EQ(rows.size(), 2u);
    const QString base = m_dir.FilePath(u"export"_s);
    const auto &columns = OverviewColumns();
    const int letterAt = 0; // DPPTY is the first visible column
    // This is a zero-based position among the visible columns, not the column's own number. The
    // HTML script uses it as it is, while openpyxl counts from 1 and needs one more.
    const int turnoverAt
        = int(std::find(OverviewVisibleColumns().begin(), OverviewVisibleColumns().end(), ov::kTurnover)
            - OverviewVisibleColumns().begin());

    TOverviewExportKind kind;
    const QString workbook = OverviewExportFileName(base, &kind);
    WriteOverviewExport(workbook, kind, rows);
    // Three rows are the header and two lots. The turnover must arrive as the number 12.5, not as
    // formatted text, and the blank one as no value at all.
    const QString cells = RunPython(
        u"import sys, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
        "print(ws.max_row, ws.cell(1, 1).value, ws.cell(2, %1).value, ws.cell(3, %1).value)\n"_s.arg(turnoverAt + 1),
        workbook);
    EXPECT_EQ(cells, u"3 %1 12.5 None"_s.arg(columns[1].caption)) << cells.toStdString();

    const QString html = base + u".html"_s;
    ASSERT_EQ(OverviewExportFileName(html, &kind), html);
    ASSERT_EQ(kind, TOverviewExportKind::Html);
    WriteOverviewExport(html, kind, rows);
    // The parser gathers text only between the start and end of a cell, so white space between
    // tags is ignored. Text is added piece by piece because a cell's content may come in several
    // calls. Row 0 is the header and row 1 the first lot.
    const QString htmlCells
        = RunPython(u"import sys\n"
                    "from html.parser import HTMLParser\n"
                    "class P(HTMLParser):\n"
                    "    def __init__(self):\n"
                    "        super().__init__(); self.rows = []; self.cell = None\n"
                    "    def handle_starttag(self, tag, attrs):\n"
                    "        if tag == 'tr': self.rows.append([])\n"
                    "        if tag in ('td', 'th'): self.cell = ''\n"
                    "    def handle_endtag(self, tag):\n"
                    "        if tag in ('td', 'th'): self.rows[-1].append(self.cell); self.cell = None\n"
                    "    def handle_data(self, data):\n"
                    "        if self.cell is not None: self.cell += data\n"
                    "p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read())\n"
                    "print(len(p.rows), p.rows[1][%1], p.rows[1][%2])\n"_s.arg(letterAt)
                        .arg(turnoverAt),
            html);
    EXPECT_EQ(htmlCells, u"3 123456 € 12,500"_s) << htmlCells.toStdString();

    const QString xml = base + u".xml"_s;
    ASSERT_EQ(OverviewExportFileName(xml, &kind), xml);
    ASSERT_EQ(kind, TOverviewExportKind::Xml);
    WriteOverviewExport(xml, kind, rows);
    // XML carries the formatted turnover, as HTML does, under the field's name. Reading the second
    // Partij also shows that the lot with the markup characters did not break the file.
    const QString xmlCells
        = RunPython(u"import sys\n"
                    "import xml.etree.ElementTree as ET\n"
                    "root = ET.parse(sys.argv[1]).getroot()\n"
                    "lots = root.findall('Partij')\n"
                    "print(root.tag, len(lots), lots[0].find('CALC_DPTOMZ').text, lots[1].find('DPPTY').text)\n"_s,
            xml);
    EXPECT_EQ(xmlCells, u"Dagafschriften 2 € 12,500 123456"_s) << xmlCells.toStdString();
}

} // namespace
