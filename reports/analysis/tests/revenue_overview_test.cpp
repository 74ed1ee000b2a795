// The revenue overview engine on data of the test's own: the three
// gatherers, the group order, the walk of groups and lines with its
// figures, the description, the comparison period, the export file names
// and the crop-code conversion. The report goes to an output that records
// what it is told, so every figure is checked as the layouts and sheets
// receive it.

#include "reports/analysis/tests/revenue_overview_fixture.h"

#include "core/data_version_update.h"
#include "core/general/text_functions.h"
#include "core/tables/temp_tables.h"

#include <QDir>

using namespace Qt::StringLiterals;
using namespace revenue_overview;
using namespace revenue_test;

namespace {

// Records the report: one text per call, figures rounded as printed.
class TRecordingOutput : public TRevenueOverviewOutput {
public:
    QStringList events;
    TRevenueHead head;

    static QString F(const TRevenueFigures &f)
    {
        return u"%1|%2|%3|%4|%5|%6|%7|%8"_s.arg(FormatFixed(f.quantity, 1, 0), FormatFixed(f.amount, 1, 2),
                                                 FormatFixed(f.averagePrice, 1, 3), FormatFixed(f.revenueShare, 1, 1),
                                                 FormatFixed(f.previousQuantity, 1, 0),
                                                 FormatFixed(f.previousAmount, 1, 2), f.quantityChange,
                                                 f.amountChange);
    }
    void Head(const TRevenueHead &h) override { head = h; }
    void GroupHeader(int number, const QString &code, const QString &name) override
    {
        events << u"header %1 %2 %3"_s.arg(number).arg(code, name);
    }
    void DetailLine(const TRevenueLine &line) override
    {
        events << u"line %1 %2 %3"_s.arg(line.code, line.record.Get(3).trimmed(), F(line.figures));
    }
    void Continuation() override { events << u"more"_s; }
    void ComparisonOnlyLine(const TRevenueLine &line) override { events << u"previous %1 %2"_s.arg(line.code, F(line.figures)); }
    void SingleLineGroupEnd() override { events << u"single"_s; }
    void GroupTotal(int, const QString &code, const QString &, const TRevenueFigures &f, bool lines) override
    {
        events << u"total %1 %2 %3"_s.arg(code, lines ? u"lines"_s : u"alone"_s, F(f));
    }
    void Subtotal(const TRevenueFigures &f) override { events << u"subtotal "_s + F(f); }
    void GrandTotal(const TRevenueFigures &f, double, double) override { events << u"grand "_s + F(f); }
};

class RevenueOverviewTest : public RevenueOverviewFixture {
protected:
    QStringList Run(const QStringList &selection, TRevenueSources sources = TRevenueSources::Current)
    {
        TRevenueRunHooks hooks;
        hooks.now = u"16-12-2026 9:05"_s;
        m_run = std::make_unique<TRevenueOverviewRun>(Tables(), selection, sources, hooks);
        EXPECT_TRUE(m_run->Collect());
        TRecordingOutput output;
        m_run->Report(output);
        m_head = output.head;
        return output.events;
    }
    // The "total" and "grand" events: what the groups add up to.
    static QStringList Totals(const QStringList &events)
    {
        QStringList totals;
        for (const QString &e : events) {
            if (e.startsWith(u"total"_s) || e.startsWith(u"grand"_s) || e.startsWith(u"subtotal"_s)) {
                totals << e;
            }
        }
        return totals;
    }
    std::unique_ptr<TRevenueOverviewRun> m_run;
    TRevenueHead m_head;
};

TEST(RevenueOverviewTexts, ChangeTextsAndDescendingKeys)
{
    const struct {
        double previous, current;
        const char *text;
    } changes[] = {{80, 0, "-100"}, {0, 80, "   -"}, {80, 80, "   0"}, {1, 200, "****"}, {200, 201, "   1"},
                   {1000, 1004, "    "}};
    for (const auto &c : changes) {
        EXPECT_EQ(ChangeText(c.previous, c.current), QString::fromLatin1(c.text)) << c.previous << " " << c.current;
    }
    EXPECT_EQ(OverviewQuantityKey(250), u" 999999749"_s);
    EXPECT_EQ(OverviewQuantityKey(-5), u"1000000005"_s);

    // Revenue order: 100.40 and 100.70 share the whole-units prefix and are
    // then in group order; a larger revenue comes first.
    TStrNumList order;
    order.AddToNumber(u"   102"_s, 100.70);
    order.AddToNumber(u"   101"_s, 100.40);
    order.AddToNumber(u"   103"_s, 250.00);
    TGroupSortKeys keys;
    AddGroupSortKeys(keys, order, u"OMZ"_s, {});
    keys.Sort();
    ASSERT_EQ(keys.Count(), 3);
    EXPECT_EQ(keys.Key(0), u" 999999749   103"_s);
    EXPECT_EQ(keys.Key(1), u" 999999898   101"_s);
    EXPECT_EQ(keys.Key(2), u" 999999898   102"_s);
    EXPECT_EQ(GroupOfKey(keys.Key(2), u"OMZ"_s, 6), u"   102"_s);
}

TEST(RevenueOverviewTexts, ComparisonDateOfLeapDayIsTheDayBefore)
{
    EXPECT_EQ(ComparisonDate(u"15-03-2024"_s), u"15-03-23"_s);
    EXPECT_EQ(ComparisonDate(u"29-02-2024"_s), u"28-02-23"_s);
    EXPECT_EQ(ComparisonDate(u"29-02-2028"_s), u"28-02-27"_s);
    EXPECT_EQ(ComparisonDate(u"geen datum"_s), QString());
}

TEST(RevenueOverviewTexts, ExportFileNamesStayInTheFolder)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const struct {
        QString folder, description, file;
    } cases[] = {
        {root + u"/Export/"_s, u"Bloemen 2024"_s, root + u"/Export/Bloemen 2024.xls"_s},
        // A folder typed without its closing separator is still the folder.
        {root + u"/Export"_s, u"Bloemen 2024"_s, root + u"/Export/Bloemen 2024.xls"_s},
        // A description is one name: no sub-folders, no way up.
        {root + u"/Export"_s, u"../../etc/passwd"_s, root + u"/Export/_.._etc_passwd.xls"_s},
        {root + u"/Export"_s, u"Rozen/Tulpen"_s, root + u"/Export/Rozen_Tulpen.xls"_s},
        {root + u"/Export"_s, u".."_s, QString()},
        {root + u"/Export"_s, u"   "_s, QString()},
    };
    for (const auto &c : cases) {
        QString problem;
        EXPECT_EQ(ExportFileName(c.folder, c.description, u".xls"_s, &problem), c.file) << c.description.toStdString();
        EXPECT_EQ(problem.isEmpty(), !c.file.isEmpty()) << c.description.toStdString();
    }
}

TEST_F(RevenueOverviewTest, ThreeSourcesSumIntoOneLineAndEachBuyerCounts)
{
    // The same buyer, product and day from the archive, a day statement and
    // an invoice order (date merged, sales method and centre merged so the
    // keys meet).
    AddArchiveSale(101, u"20240305"_s, 1234, 100, u"50.00"_s);
    AddConsignment(u"P1"_s, u"20240306"_s, 1234, u"KLK"_s, {{101, 2, 50, "40.00"}, {102, 1, 50, "25.00"}, {101, 1, 10, "5.00"}});
    AddOrder(1, 101, u"20240307"_s, 1234, 30, u"12.00"_s);
    AddOrder(2, 101, u"20240307"_s, 1234, 999, u"999.00"_s, u"KLK"_s); // not an invoice order
    const QStringList events =
        Run(Selection(u"ORL"_s, u"AAN"_s, {{43, u"J"_s}, {37, u"J"_s}, {38, u"J"_s}}));
    EXPECT_EQ(events, (QStringList{
                          u"header 0 5101 BLOEMEN BV"_s,
                          // 100 + 2 x 50 + 1 x 10 + 30 pieces, 50 + 40 + 5 + 12
                          // One line stands for its group: the overall average
                          // price, the share of the overall amount.
                          u"line 1234 -- 240|107.00|0.455|81.1|0|0.00|   -|   -"_s,
                          u"single"_s,
                          u"header 0 5102 PLANTENHANDEL"_s,
                          u"line 1234 -- 50|25.00|0.455|18.9|0|0.00|   -|   -"_s,
                          u"single"_s,
                          u"grand 290|132.00|0.000|100.0|0|0.00|   -|   -"_s,
                      }));
}

TEST_F(RevenueOverviewTest, HeaderLineLimitsAndDetailLineLimits)
{
    // Five lines for relation 101 (five days), one for relation 102.
    for (int day = 1; day <= 5; ++day) {
        AddArchiveSale(101, u"2024030%1"_s.arg(day), 1234, 10 * day, u"%1.00"_s.arg(10 * day));
    }
    AddArchiveSale(102, u"20240310"_s, 2345, 7, u"14.00"_s);

    // One header line of two groups: the group, a subtotal of it against
    // the overall amount, the grand total of both.
    QStringList events = Run(Selection(u"ORL"_s, u"AAN"_s, {{31, u"1"_s}, {23, u"0"_s}}));
    EXPECT_EQ(Totals(events), (QStringList{u"total 5101 alone 150|150.00|1.045|91.5|0|0.00|   -|   -"_s,
                                           u"subtotal 150|150.00|0.000|91.5|0|0.00|   -|   -"_s,
                                           u"grand 157|164.00|0.000|100.0|0|0.00|   -|   -"_s}));
    // Detail line limit 0: no header, no lines; each group one line.
    EXPECT_FALSE(events.join(u'\n').contains(u"header"_s));
    EXPECT_FALSE(events.join(u'\n').contains(u"line"_s));

    // Limit 2 of five: two lines, one continuation, the total of all five.
    events = Run(Selection(u"ORL"_s, u"DTM"_s, {{23, u"2"_s}}));
    EXPECT_EQ(events.mid(0, 6), (QStringList{u"header 0 5101 BLOEMEN BV"_s,
                                             u"line 1234 20240301 10|10.00|1.000|6.7|0|0.00|   -|   -"_s,
                                             u"line 1234 20240302 20|20.00|1.000|13.3|0|0.00|   -|   -"_s, u"more"_s,
                                             u"total 5101 lines 150|150.00|1.045|91.5|0|0.00|   -|   -"_s,
                                             u"header 0 5102 PLANTENHANDEL"_s}));
    // A group of one line: the overall average price and the group's share
    // of the overall revenue, and no total.
    EXPECT_EQ(events.mid(6), (QStringList{u"line 2345 20240310 7|14.00|1.045|8.5|0|0.00|   -|   -"_s, u"single"_s,
                                          u"grand 157|164.00|0.000|100.0|0|0.00|   -|   -"_s}));
}

TEST_F(RevenueOverviewTest, TwoPeriodGroupIsWalkedOnceWhateverItsFigureLastYear)
{
    AddArchiveSale(101, u"20240305"_s, 1234, 100, u"50.00"_s);
    AddArchiveSale(101, u"20230305"_s, 1234, 80, u"40.00"_s);
    AddArchiveSale(102, u"20230306"_s, 2345, 5, u"9.00"_s); // last year only
    const QStringList events = Run(Selection(u"2JR"_s, u"AAN"_s));
    EXPECT_EQ(m_head.comparisonFrom, u"01-03-23"_s);
    EXPECT_EQ(m_head.comparisonTo, u"31-03-23"_s);
    EXPECT_EQ(events, (QStringList{
                          u"header 0 5101 BLOEMEN BV"_s,
                          u"line 1234  100|50.00|0.500|100.0|80|40.00|  25|  25"_s,
                          u"single"_s,
                          u"header 0 5102 PLANTENHANDEL"_s,
                          u"previous 2345 0|0.00|0.000|0.0|5|9.00|-100|-100"_s,
                          u"single"_s,
                          u"grand 100|50.00|0.000|100.0|85|49.00|  18|   2"_s,
                      }));
}

TEST_F(RevenueOverviewTest, WeekLayoutFindsTheLinesOfDayStatementsAndOrders)
{
    // Wednesday 13 March 2024: its week starts on Monday 11 March.
    AddConsignment(u"P1"_s, u"20240313"_s, 1234, u"BMB"_s, {{101, 2, 50, "40.00"}});
    AddOrder(1, 102, u"20240314"_s, 2345, 30, u"12.00"_s);
    const QStringList events = Run(Selection(u"PW "_s, u"ALF"_s, {{23, u"0"_s}}));
    EXPECT_EQ(Totals(events), (QStringList{u"total  alone 130|52.00|0.400|100.0|0|0.00|   -|   -"_s,
                                           u"grand 130|52.00|0.000|100.0|0|0.00|   -|   -"_s}));
    EXPECT_EQ(m_run->Keys().Count(), 1);
}

TEST_F(RevenueOverviewTest, MergedDatesStayMergedWhenGroupedPerWeek)
{
    AddConsignment(u"P1"_s, u"20240313"_s, 1234, u"BMB"_s, {{101, 2, 50, "40.00"}});
    Run(Selection(u"ORL"_s, u"AAN"_s, {{43, u"J"_s}, {44, u"J"_s}}));
    TDbfTb *work = m_run->WorkFile(0);
    work->SetIndexNr(1);
    work->First();
    ASSERT_FALSE(work->Eof());
    EXPECT_EQ(work->GetFieldPadded(3).trimmed(), u"--"_s);
}

TEST_F(RevenueOverviewTest, ClockConsignmentsUnderRegistrationOrderKeepTheirGroup)
{
    AddConsignment(u"P1"_s, u"20240313"_s, 1234, u"KLK"_s, {{101, 2, 50, "40.00"}}, {{36, u"A12"_s}});
    const QStringList events = Run(Selection(u"ORL"_s, u"RC "_s));
    EXPECT_EQ(m_run->Keys().Count(), 1);
    EXPECT_EQ(Totals(events), (QStringList{u"grand 100|40.00|0.000|100.0|0|0.00|   -|   -"_s}));
    EXPECT_TRUE(events.contains(u"line 1234 20240313 100|40.00|0.400|100.0|0|0.00|   -|   -"_s)) << events.join(u'\n').toStdString();
}

TEST_F(RevenueOverviewTest, OlderJobKeepsTheGroupOfAClockSaleUnderRegistrationOrder)
{
    // A paid clock sale whose buyers come from the day statement of its
    // delivery note.
    AddOrder(1, 101, u"20240313"_s, 1234, 100, u"0.00"_s, u"KLK"_s,
             {{14, u"A12"_s}, {29, u"000100"_s}, {55, u"B"_s}, {56, u" 1"_s}});
    AddConsignment(u"P1"_s, u"20240313"_s, 1234, u"KLK"_s, {{102, 2, 50, "40.00"}});
    const QStringList events = Run(Selection(u"ORL"_s, u"RC "_s), TRevenueSources::Older);
    EXPECT_EQ(m_run->Keys().Count(), 1);
    EXPECT_TRUE(events.contains(u"header 0 5102 PLANTENHANDEL"_s)) << events.join(u'\n').toStdString();
    EXPECT_EQ(Totals(events).last(), u"grand 100|40.00|0.000|100.0|0|0.00|   -|   -"_s);
}

TEST_F(RevenueOverviewTest, ClockConsignmentsLinkedToUnpaidLinesWaitForPayment)
{
    // Consignment P1 belongs to an unpaid clock order line (crop ROZEN);
    // P2's delivery note has no order line.
    AddOrder(1, 101, u"20240313"_s, 1234, 100, u"0.00"_s, u"KLK"_s,
             {{29, u"000100"_s}, {56, u" 1"_s}, {67, u"ROZEN"_s}});
    Add(u"KARBEL"_s, {{1, u"001"_s + N(1, 6)}, {2, N(1, 6)}, {3, N(1, 3)}, {4, N(1, 3)}, {9, u"000100"_s},
                      {10, u" 1"_s}});
    AddConsignment(u"P1"_s, u"20240313"_s, 1234, u"KLK"_s, {{101, 2, 50, "40.00"}}, {{2, u"000100"_s}});
    AddConsignment(u"P2"_s, u"20240313"_s, 1234, u"KLK"_s, {{101, 1, 10, "5.00"}}, {{2, u"000200"_s}});
    EXPECT_EQ(Totals(Run(Selection(u"ORL"_s, u"AAN"_s))).last(), u"grand 10|5.00|0.000|100.0|0|0.00|   -|   -"_s);
    // Clock sales at own price: both count.
    EXPECT_EQ(Totals(Run(Selection(u"ORL"_s, u"AAN"_s, {{30, u"J"_s}}))).last(),
              u"grand 110|45.00|0.000|100.0|0|0.00|   -|   -"_s);
    // A crop line needs the linked order line and its crop.
    AddSelectionLine(u"T"_s, 1, u"ROZEN"_s);
    EXPECT_EQ(Totals(Run(Selection(u"ORL"_s, u"AAN"_s, {{30, u"J"_s}}))).last(),
              u"grand 100|40.00|0.000|100.0|0|0.00|   -|   -"_s);
    TDbfTb *work = m_run->WorkFile(0);
    work->SetIndexNr(1);
    work->First();
    EXPECT_EQ(work->GetFieldPadded(22).trimmed(), u"ROZEN"_s);
}

TEST_F(RevenueOverviewTest, ArchivedSalesOfDeletedProductsCountWithoutProductLines)
{
    AddArchiveSale(101, u"20240305"_s, 9999, 10, u"20.00"_s); // no longer in PROD
    AddArchiveSale(101, u"20240305"_s, 1234, 5, u"5.00"_s);
    AddArchiveSale(101, u"20240405"_s, 1234, 5, u"5.00"_s); // outside the period
    EXPECT_EQ(Totals(Run(Selection(u"ORL"_s, u"AAN"_s))).last(), u"grand 15|25.00|0.000|100.0|0|0.00|   -|   -"_s);

    // With product lines only the lines' products, a deleted one too.
    AddSelectionLine(u"P"_s, 1, N(9999, 7));
    EXPECT_EQ(Totals(Run(Selection(u"ORL"_s, u"AAN"_s))).last(), u"grand 10|20.00|0.000|100.0|0|0.00|   -|   -"_s);
}

TEST_F(RevenueOverviewTest, SelectionTestsOfTheGatherers)
{
    AddArchiveSale(101, u"20240305"_s, 1234, 10, u"10.00"_s, {{8, u" 575"_s}, {29, u" "_s}});
    AddArchiveSale(102, u"20240305"_s, 1234, 20, u"20.00"_s, {{8, u" 999"_s}, {29, u"J"_s}});
    AddConsignment(u"P1"_s, u"20240306"_s, 2345, u"BMB"_s, {{101, 1, 40, "40.00"}, {102, 1, 80, "80.00"}});
    const struct {
        const char *name;
        std::map<int, QString> fields;
        const char *line; // the selection line (kind, value) or none
        const char *grand;
    } cases[] = {
        {"everything", {}, nullptr, "grand 150|150.00|0.000|100.0|0|0.00|   -|   -"},
        {"relation line", {}, "R   101", "grand 50|50.00|0.000|100.0|0|0.00|   -|   -"},
        {"packaging", {{21, u" 575"_s}}, nullptr, "grand 10|10.00|0.000|100.0|0|0.00|   -|   -"},
        // A blank Decorum flag counts as "N"; day statements without a
        // linked order line do not pass a Decorum test.
        {"no Decorum", {{49, u"N"_s}}, nullptr, "grand 10|10.00|0.000|100.0|0|0.00|   -|   -"},
        {"Decorum only", {{49, u"J"_s}}, nullptr, "grand 20|20.00|0.000|100.0|0|0.00|   -|   -"},
    };
    for (const auto &c : cases) {
        auto lines = plonix::testing::OpenDataTable(u"OVERZS"_s);
        for (lines->First(); !lines->Eof(); lines->Next()) {
            lines->BlankRecord();
        }
        lines.reset();
        if (c.line != nullptr) {
            AddSelectionLine(QString::fromLatin1(c.line).left(1), 1, QString::fromLatin1(c.line).mid(1));
        }
        EXPECT_EQ(Totals(Run(Selection(u"ORL"_s, u"AAN"_s, c.fields))).last(), QString::fromLatin1(c.grand)) << c.name;
    }
}

TEST_F(RevenueOverviewTest, BothJobsGiveEqualFiguresOnArchiveData)
{
    AddArchiveSale(101, u"20240305"_s, 1234, 100, u"50.00"_s, {{12, u"12"_s}});
    AddArchiveSale(101, u"20240306"_s, 2345, 40, u"30.00"_s, {{12, u"7"_s}});
    AddArchiveSale(102, u"20240306"_s, 1234, 25, u"20.50"_s, {{12, u"12"_s}});
    AddArchiveSale(102, u"20230306"_s, 2345, 10, u"9.00"_s, {{12, u"7"_s}});
    for (const char *layout : {"ORL", "REL", "OPR", "PRO", "ORC", "RC ", "PW ", "2JR", "2JP", "2JC"}) {
        for (const char *order : {"AAN", "OMZ", "ALF", "DTM", "RC ", "VKW"}) {
            const QStringList selection = Selection(QString::fromLatin1(layout), QString::fromLatin1(order));
            const QStringList current = Run(selection, TRevenueSources::Current);
            const QStringList older = Run(selection, TRevenueSources::Older);
            EXPECT_EQ(current, older) << layout << " " << order;
            EXPECT_EQ(Totals(current).last().section(u' ', 1, 1).section(u'|', 0, 1), u"165|100.50"_s)
                << layout << " " << order;
        }
    }
}

TEST_F(RevenueOverviewTest, DescriptionLines)
{
    const QString now = u"16-12-2026 9:05"_s;
    auto describe = [&](std::map<int, QString> fields, bool crops = true) {
        const QStringList selection = Selection(u"ORL"_s, u"AAN"_s, fields);
        auto lines = plonix::testing::OpenDataTable(u"OVERZS"_s);
        return DescribeSelection(TStrList(selection), lines.get(), crops, now);
    };
    EXPECT_EQ(describe({}), (QStringList{u" Afgedrukt op: 16-12-2026 9:05"_s, QString()}));

    AddSelectionLine(u"V"_s, 1, u"VERKWZ_SKLK"_s);
    AddSelectionLine(u"V"_s, 2, u"VERKWZ_SBMB"_s);
    const QStringList full = describe({{29, u"J"_s}, {5, u"  2"_s}, {7, u"    3"_s}, {46, u"J"_s}});
    EXPECT_EQ(full, (QStringList{
                        u"Selectie op Veildatum / Verrekendatum, vanaf: 01-03-2024 tot en met 31-03-2024        Het "
                        u"overzicht is gebaseerd op: Interne productcodes"_s,
                        u"Verkoopwijze: KLK BMB.    Geen Veilcentrum geselecteerd"_s,
                        u"Er zijn: 3 Relaties geselecteerd"_s,
                        u"Er zijn geen Producten geselecteerd."_s,
                        u"Er zijn geen Teelten geselecteerd."_s,
                        u"Alle kopregels en alle detailregels (max 999) worden weergegeven."_s,
                        u"Samengevoegd op: Fust."_s,
                        u"Overzicht is gesorteerd op: Aantal stuks, Afgedrukt op: 16-12-2026 9:05"_s,
                        QString(),
                    }));
    // The older job has no crop line.
    EXPECT_FALSE(describe({{29, u"J"_s}}, false).join(u'\n').contains(u"Teelten"_s));
    const QStringList merged = describe({{29, u"J"_s}, {32, u"J"_s}, {41, u"J"_s}, {9, u"S20"_s}, {13, u"040"_s}});
    EXPECT_TRUE(merged.contains(u"Samengevoegd op: Sorteercode 1, Relaties."_s));
    // A sort code with only its "from" value shows no range.
    EXPECT_TRUE(merged.contains(u"1e Sorteercode=S20"_s));
}

TEST_F(RevenueOverviewTest, CropCodeConversionDoesEveryRecordAndReportsOneItCouldNotChange)
{
    Add(u"OVERZK"_s, {{1, N(1, 6)}, {39, N(3, 5)}});
    Add(u"OVERZK"_s, {{1, N(2, 6)}, {39, N(4, 5)}});
    Add(u"OVERZK"_s, {{1, N(3, 6)}, {39, N(5, 5)}});
    EXPECT_TRUE(ClearOverviewCropCodes());
    auto table = plonix::testing::OpenDataTable(u"OVERZK"_s);
    for (table->First(); !table->Eof(); table->Next()) {
        EXPECT_TRUE(IsBlank(table->GetFieldPadded(39)));
    }

    Add(u"OVERZK"_s, {{1, N(4, 6)}, {39, N(6, 5)}});
    Add(u"OVERZK"_s, {{1, N(5, 6)}, {39, N(7, 5)}});
    // Another workstation holds selection 4.
    auto holder = plonix::testing::OpenDataTable(u"OVERZK"_s);
    const QString key[1] = {N(4, 6)};
    ASSERT_TRUE(holder->FindKeyValues(key));
    holder->Edit();
    EXPECT_FALSE(ClearOverviewCropCodes());
    holder->Cancel();
    EXPECT_TRUE(LogTexts().join(u'\n').contains(u"overzicht 4 niet aangepast"_s)) << LogTexts().join(u'\n').toStdString();
    table->SetIndexNr(1);
    const QString after[1] = {N(5, 6)};
    ASSERT_TRUE(table->FindKeyValues(after));
    EXPECT_TRUE(IsBlank(table->GetFieldPadded(39)));

    TVersionConversionRegistry registry;
    RegisterRevenueOverviewConversions(registry);
    EXPECT_TRUE(MissingConversionSteps(registry).join(u'\n').indexOf(u"ClearOverviewCropCodes"_s) < 0);
}

} // namespace
