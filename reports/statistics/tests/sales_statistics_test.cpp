// The statistics rows over a real data directory made from the default
// dictionary: day-statement batches with their buyers or their crops,
// invoiced orders with their lines, the choices of the selection, and the
// eight layouts of "Layout".

#include "reports/statistics/sales_statistics.h"

#include "core/globals.h"
#include "core/scripted_interaction.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tests/template_data_directory.h"
#include "testing/data_directory.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace Qt::StringLiterals;

namespace {

class SalesStatisticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        QString error;
        const QString source = plonix::testing::TemplateDataDirectory(&error);
        ASSERT_FALSE(source.isEmpty()) << error.toStdString();
        ASSERT_TRUE(plonix::testing::CopyDataFiles(source, m_dir.DataDir()).isEmpty());
        UnitGlobsInitialization();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        CurrentCompanyNumber = u"001"_s;
        qputenv("PLONIX_LOCK_DIR", (m_dir.Root() + u"/locks"_s).toLocal8Bit());
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        Add(u"RELATIE"_s, {{1, u"   101"_s}, {2, u"JANSEN"_s}, {3, u"Jansen Bloemen"_s}});
        Add(u"RELATIE"_s, {{1, u"   102"_s}, {2, u"PIET"_s}, {3, u"Piet Export"_s}});
        Add(u"RELATIE"_s, {{1, u"   103"_s}, {2, u"KLAAS"_s}, {3, u"Klaas Handel"_s}});
        Add(u"PROD"_s, {{1, u"   1234"_s}, {3, u"Roos Avalanche"_s}, {31, u"ROOSAVA"_s}});
        Add(u"PROD"_s, {{1, u"   2000"_s}, {3, u"Tulp Geel"_s}, {31, u"TULPGEEL"_s}});
        // Batch 1 (final, 02-03-2026) with three buyers and two crops;
        // batch 2 (provisional, 03-03-2026) with one buyer; batch 3 of
        // another company; batch 4 after the period.
        AddBatch(u"P1"_s, u"20260302"_s, u"J"_s, u"001"_s);
        AddBuyer(u"P1"_s, u"101"_s, u"10"_s, u"50"_s, u"120.00"_s);
        AddBuyer(u"P1"_s, u"102"_s, u"4"_s, u"50"_s, u"50.00"_s);
        AddBuyer(u"P1"_s, u"103"_s, u"2"_s, u"25"_s, u"12.50"_s);
        AddCrop(u"P1"_s, u"TLT-A"_s, u"2.5"_s, u"100.00"_s);
        AddCrop(u"P1"_s, u"TLT-B"_s, u"3.5"_s, u"82.50"_s);
        AddBatch(u"P2"_s, u"20260303"_s, u"N"_s, u"001"_s);
        AddBuyer(u"P2"_s, u"101"_s, u"1"_s, u"60"_s, u"30.00"_s);
        AddBatch(u"P3"_s, u"20260302"_s, u"J"_s, u"002"_s);
        AddBuyer(u"P3"_s, u"101"_s, u"1"_s, u"99"_s, u"9.00"_s, u"002"_s);
        AddBatch(u"P4"_s, u"20260320"_s, u"J"_s, u"001"_s);
        AddBuyer(u"P4"_s, u"101"_s, u"1"_s, u"77"_s, u"7.00"_s);
        // Orders: 1 an invoice order entered 01-03 for auction day 04-03;
        // 2 not an invoice order; 3 a forecast; 4 a template.
        AddOrder(u"000001"_s, u"102"_s, u"FAC"_s, u"20260301"_s, u"20260304"_s);
        AddLine(u"000001"_s, 1, u"2000"_s, u"120"_s, u"36.00"_s, u"L"_s);
        AddLine(u"000001"_s, 2, u"1234"_s, u"40"_s, u"20.00"_s, u" "_s);
        AddLine(u"000001"_s, 3, u"1234"_s, u"30"_s, u"15.00"_s, u"L"_s);
        AddOrder(u"000002"_s, u"102"_s, u"KLK"_s, u"20260304"_s, u"20260304"_s);
        AddLine(u"000002"_s, 1, u"2000"_s, u"11"_s, u"1.00"_s, u"L"_s);
        AddOrder(u"000003"_s, u"102"_s, u"FAC"_s, u"20260304"_s, u"20260304"_s, {{81, u"J"_s}});
        AddLine(u"000003"_s, 1, u"2000"_s, u"12"_s, u"1.00"_s, u"L"_s);
        AddOrder(u"000004"_s, u"102"_s, u"FAC"_s, u"20260304"_s, u"20260304"_s, {{68, u"J"_s}});
        AddLine(u"000004"_s, 1, u"2000"_s, u"13"_s, u"1.00"_s, u"L"_s);
        ASSERT_TRUE(OpenStatisticsTables(nullptr, m_tables));
        m_selection.from = QDate(2026, 3, 2);
        m_selection.to = QDate(2026, 3, 8);
    }
    void TearDown() override
    {
        m_tables.CloseAll();
        TheDictionaryTable.reset();
        DataDirectory.clear();
        qunsetenv("PLONIX_LOCK_DIR");
    }

    static void Add(const QString &table, const std::map<int, QString> &fields)
    {
        plonix::testing::AddDataRecord(table, fields);
    }
    static void AddBatch(const QString &batch, const QString &ymd, const QString &final, const QString &company)
    {
        Add(u"DAGPTY"_s, {{1, batch},
                          {4, ymd.mid(6, 2) + u'-' + ymd.mid(4, 2) + u'-' + ymd.left(4)},
                          {6, u"FH    "_s},
                          {12, ymd},
                          {17, u"577"_s},
                          {19, final},
                          {20, u"N"_s},
                          {21, u"A1"_s},
                          {25, u"   1234"_s},
                          {32, u"060"_s},
                          {35, u"004"_s},
                          {36, u"R12"_s},
                          {43, company},
                          {50, u"KLK"_s},
                          {53, u"2"_s}});
    }
    static void AddBuyer(const QString &batch, const QString &relation, const QString &units, const QString &perUnit,
                         const QString &turnover, const QString &company = u"001"_s)
    {
        Add(u"DAGBUY"_s, {{1, batch},
                          {2, relation},
                          {3, relation.rightJustified(6, u' ')},
                          {5, turnover},
                          {8, units},
                          {9, perUnit},
                          {12, company},
                          // The buyers of a batch come in the order of their references.
                          {14, relation}});
    }
    static void AddCrop(const QString &batch, const QString &crop, const QString &pieces, const QString &amount)
    {
        Add(u"DAGTLT"_s, {{1, batch}, {2, crop}, {3, pieces}, {4, amount}, {5, u"001"_s}});
    }
    static void AddOrder(const QString &number, const QString &buyer, const QString &method, const QString &entryYmd,
                         const QString &auctionYmd, std::map<int, QString> extra = {})
    {
        std::map<int, QString> fields{{1, u"001"_s},           {2, number},     {4, buyer.rightJustified(6, u' ')},
                                      {13, u"VBA   A"_s},      {14, method},    {20, entryYmd},
                                      {21, entryYmd},          {22, auctionYmd}};
        fields.merge(extra);
        Add(u"ORDER"_s, fields);
    }
    static void AddLine(const QString &order, int line, const QString &product, const QString &pieces,
                        const QString &amount, const QString &deliver)
    {
        Add(u"ORDREG"_s, {{1, u"001"_s + order},
                          {3, QString::number(line).rightJustified(3, u' ')},
                          {6, product.rightJustified(8, u' ')},
                          {7, u"ZK"_s + product},
                          {10, u"581"_s},
                          {13, pieces},
                          {14, u"R34"_s},
                          {16, amount},
                          {36, u"A2"_s},
                          {41, deliver},
                          {66, u"3"_s},
                          {67, u"TLT-C"_s},
                          {75, u"070"_s}});
    }

    std::vector<TStatRow> Collect() { return CollectSalesStatistics(m_selection, m_tables); }

    plonix::testing::TempDataDirectory m_dir;
    TInteractionScope<TScriptedInteraction> m_ui;
    TDbList m_tables;
    TStatSelection m_selection;
};

TEST_F(SalesStatisticsTest, NumbersTheRowsOnFromTheDayStatementsIntoTheOrders)
{
    const std::vector<TStatRow> rows = Collect();
    // Batch 1's three buyers, batch 2's buyer, order 1's two delivered lines.
    ASSERT_EQ(rows.size(), 6u);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].StatId, int(i) + 1);

    // Three buyers: three rows with the batch's product and date and each
    // buyer's pieces (units times pieces per unit) and turnover.
    const std::pair<int, std::int64_t> buyers[] = {{101, 500}, {102, 200}, {103, 50}};
    const double turnovers[] = {120.0, 50.0, 12.5};
    for (int i = 0; i < 3; ++i) {
        const TStatRow &row = rows[std::size_t(i)];
        EXPECT_EQ(row.RelatieNr, buyers[i].first);
        EXPECT_EQ(row.Aantal, buyers[i].second);
        EXPECT_DOUBLE_EQ(row.Omzet, turnovers[i]);
        EXPECT_EQ(row.Datum, QDate(2026, 3, 2));
        EXPECT_EQ(row.ProdNr, 1234);
        EXPECT_EQ(row.ProdOms, u"Roos Avalanche"_s);
        EXPECT_EQ(row.ProdZoekCd, u"ROOSAVA"_s);
        EXPECT_EQ(row.VeilCentr, u"FH    N"_s);
        EXPECT_EQ(row.Fust, u"577"_s);
        EXPECT_EQ(row.Kwal, u"A1"_s);
        EXPECT_EQ(row.RegCd, u"R12"_s);
        EXPECT_EQ(row.VerkWz, u"KLK"_s);
        EXPECT_EQ(row.Sort[0], u"060"_s);
        EXPECT_EQ(row.Sort[3], u"004"_s);
        EXPECT_EQ(row.Teeltlocatie, 2);
        EXPECT_TRUE(row.Teelt.isEmpty());
    }
    EXPECT_EQ(rows[0].RelatieZoekCd, u"JANSEN"_s);
    EXPECT_EQ(rows[2].RelatieNaam, u"Klaas Handel"_s);
    EXPECT_EQ(rows[3].Datum, QDate(2026, 3, 3));

    // The order rows: the auction date ("Veil / verrekendatum"), the
    // order's buyer and centre, each delivered line's own figures.
    const TStatRow &line = rows[4];
    EXPECT_EQ(line.Datum, QDate(2026, 3, 4));
    EXPECT_EQ(line.RelatieNr, 102);
    EXPECT_EQ(line.RelatieNaam, u"Piet Export"_s);
    EXPECT_EQ(line.VeilCentr, u"VBA   A"_s);
    EXPECT_EQ(line.VerkWz, u"FAC"_s);
    EXPECT_EQ(line.ProdNr, 2000);
    EXPECT_EQ(line.ProdZoekCd, u"ZK2000"_s);
    EXPECT_EQ(line.ProdOms, u"Tulp Geel"_s);
    EXPECT_EQ(line.Aantal, 120);
    EXPECT_DOUBLE_EQ(line.Omzet, 36.0);
    EXPECT_EQ(line.Teelt, u"TLT-C"_s);
    EXPECT_EQ(line.Teeltlocatie, 3);
    EXPECT_EQ(line.Sort[0], u"070"_s);
    EXPECT_EQ(rows[5].Aantal, 30);

    // The pivot over them: week 10 of 2026 holds every sale.
    TPivotModel model(StatPivotFields());
    SetInitialStatisticsAreas(model);
    model.SetData(StatPivotData(rows));
    EXPECT_DOUBLE_EQ(model.Sum({u"Roos Avalanche"_s}, {u"3"_s, u"10"_s}), 500 + 200 + 50 + 60 + 30);
    EXPECT_DOUBLE_EQ(model.Sum({u"Tulp Geel"_s, u"2000"_s}, {}), 120);
}

TEST_F(SalesStatisticsTest, FollowsTheChoicesOfTheSelection)
{
    struct Case {
        const char *name;
        std::function<void(TStatSelection &)> change;
        std::vector<std::int64_t> pieces;
    };
    const Case cases[] = {
        {"everything", [](TStatSelection &) {}, {500, 200, 50, 60, 120, 30}},
        // Only final batches: batch 2 is provisional.
        {"final only", [](TStatSelection &s) { s.allFinal = false; }, {500, 200, 50, 120, 30}},
        {"no day statements", [](TStatSelection &s) { s.dayStatements = false; }, {120, 30}},
        {"no invoices", [](TStatSelection &s) { s.invoices = false; }, {500, 200, 50, 60}},
        // Order 1 was entered on 01-03, before the period.
        {"entry date", [](TStatSelection &s) { s.dateKind = TStatDateKind::Invoer; }, {500, 200, 50, 60}},
        {"nothing sold", [](TStatSelection &s) { s.from = s.to = QDate(2026, 3, 10); }, {}},
    };
    for (const Case &c : cases) {
        m_selection = TStatSelection{QDate(2026, 3, 2), QDate(2026, 3, 8)};
        c.change(m_selection);
        std::vector<std::int64_t> pieces;
        for (const TStatRow &row : Collect())
            pieces.push_back(row.Aantal);
        EXPECT_EQ(pieces, c.pieces) << c.name;
    }
}

TEST_F(SalesStatisticsTest, CropRowsComeUnderTheGeneralRelation)
{
    m_selection.cropRows = true;
    m_selection.invoices = false;
    const std::vector<TStatRow> rows = Collect();
    ASSERT_EQ(rows.size(), 2u);  // batch 2 has no crops
    for (const TStatRow &row : rows) {
        EXPECT_EQ(row.RelatieNr, 0);
        EXPECT_EQ(row.RelatieZoekCd, u"ALG"_s);
        EXPECT_EQ(row.RelatieNaam, u"Algemeen"_s);
        EXPECT_EQ(row.ProdOms, u"Roos Avalanche"_s);
    }
    EXPECT_EQ(rows[0].Teelt, u"TLT-A"_s);
    EXPECT_EQ(rows[1].Teelt, u"TLT-B"_s);
    // Halves go to the even number.
    EXPECT_EQ(rows[0].Aantal, 2);
    EXPECT_EQ(rows[1].Aantal, 4);
    EXPECT_DOUBLE_EQ(rows[1].Omzet, 82.5);

    // "Teelt - omzet": turnover by crop against month and week.
    TPivotModel model(StatPivotFields());
    SetInitialStatisticsAreas(model);
    ApplyStatisticsLayout(model, 5);
    EXPECT_TRUE(StatisticsWantsCropRows(model));
    model.SetData(StatPivotData(rows));
    EXPECT_DOUBLE_EQ(model.Sum({u"TLT-A"_s}, {u"3"_s, u"10"_s}), 100.0);
    EXPECT_DOUBLE_EQ(model.Sum({}, {}), 182.5);
}

TEST(StatisticsLayouts, PutTheChoicesFieldsFirst)
{
    struct Case {
        int position;
        QStringList rows;
        QString data;
    };
    const Case cases[] = {
        {0, {u"ProdOms"_s, u"ProdNr"_s}, u"Aantal"_s},       {1, {u"ProdOms"_s, u"ProdNr"_s}, u"Omzet"_s},
        {2, {u"RelatieNaam"_s, u"RelatieNr"_s}, u"Aantal"_s}, {3, {u"RelatieNaam"_s, u"RelatieNr"_s}, u"Omzet"_s},
        {4, {u"Teelt"_s}, u"Aantal"_s},                      {5, {u"Teelt"_s}, u"Omzet"_s},
        {6, {u"VeilCentr"_s}, u"Aantal"_s},                  {7, {u"VeilCentr"_s}, u"Omzet"_s},
    };
    ASSERT_EQ(StatisticsLayoutNames().size(), 8);
    for (const Case &c : cases) {
        TPivotModel model(StatPivotFields());
        SetInitialStatisticsAreas(model);
        // A field the user put in the row area stays behind the choice's.
        model.MoveField(u"Fust"_s, TPivotArea::Row, 0);
        ApplyStatisticsLayout(model, c.position);
        QStringList expectedRows = c.rows;
        expectedRows << u"Fust"_s;
        EXPECT_EQ(model.AreaFieldNames(TPivotArea::Row), expectedRows) << c.position;
        EXPECT_EQ(model.AreaFieldNames(TPivotArea::Data), QStringList{c.data}) << c.position;
        EXPECT_EQ(model.AreaFieldNames(TPivotArea::Column), (QStringList{u"Maand"_s, u"Week"_s})) << c.position;
        EXPECT_EQ(StatisticsWantsCropRows(model), c.position == 4 || c.position == 5) << c.position;
    }
    TPivotModel model(StatPivotFields());
    SetInitialStatisticsAreas(model);
    EXPECT_EQ(model.AreaFieldNames(TPivotArea::Filter).first(), u"StatId"_s);
    EXPECT_EQ(model.AreaFieldNames(TPivotArea::Filter).size(), 19);
    const TPivotModel::TLayout before = model.Layout();
    ApplyStatisticsLayout(model, 8);
    EXPECT_EQ(model.Layout().areas, before.areas);
}

}  // namespace
