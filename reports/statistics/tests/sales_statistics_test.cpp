// The statistics rows over a real data directory made from the default
// dictionary: day-statement batches with their buyers or their crops,
// invoiced orders with their lines, the choices of the selection, and the
// eight layouts of "Layout".

#include "reports/statistics/sales_statistics.h"
#include "reports/statistics/tests/statistics_test_support.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>

using namespace Qt::StringLiterals;

namespace {

class SalesStatisticsTest : public statistics_test::StatisticsDataTest {
protected:
    void SetUp() override
    {
        StatisticsDataTest::SetUp();
        ASSERT_TRUE(OpenStatisticsTables(nullptr, m_tables));
        m_selection.from = QDate(2026, 3, 2);
        m_selection.to = QDate(2026, 3, 8);
    }
    void TearDown() override
    {
        m_tables.CloseAll();
        StatisticsDataTest::TearDown();
    }

    std::vector<TStatRow> Collect() { return CollectSalesStatistics(m_selection, m_tables); }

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
    const std::pair<int, std::int64_t> buyers[] = { { 101, 500 }, { 102, 200 }, { 103, 50 } };
    const double turnovers[] = { 120.0, 50.0, 12.5 };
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
    EXPECT_DOUBLE_EQ(model.Sum({ u"Roos Avalanche"_s }, { u"3"_s, u"10"_s }), 500 + 200 + 50 + 60 + 30);
    EXPECT_DOUBLE_EQ(model.Sum({ u"Tulp Geel"_s, u"2000"_s }, {}), 120);
}

TEST_F(SalesStatisticsTest, FollowsTheChoicesOfTheSelection)
{
    struct Case {
        const char *name;
        std::function<void(TStatSelection &)> change;
        std::vector<std::int64_t> pieces;
    };
    const Case cases[] = {
        { "everything", [](TStatSelection &) {}, { 500, 200, 50, 60, 120, 30 } },
        // Only final batches: batch 2 is provisional.
        { "final only", [](TStatSelection &s) { s.allFinal = false; }, { 500, 200, 50, 120, 30 } },
        { "no day statements", [](TStatSelection &s) { s.dayStatements = false; }, { 120, 30 } },
        { "no invoices", [](TStatSelection &s) { s.invoices = false; }, { 500, 200, 50, 60 } },
        // Order 1 was entered on 01-03, before the period.
        { "entry date", [](TStatSelection &s) { s.dateKind = TStatDateKind::Invoer; }, { 500, 200, 50, 60 } },
        { "nothing sold", [](TStatSelection &s) { s.from = s.to = QDate(2026, 3, 10); }, {} },
    };
    for (const Case &c : cases) {
        m_selection = TStatSelection { QDate(2026, 3, 2), QDate(2026, 3, 8) };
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
    ASSERT_EQ(rows.size(), 2u); // batch 2 has no crops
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
    EXPECT_DOUBLE_EQ(model.Sum({ u"TLT-A"_s }, { u"3"_s, u"10"_s }), 100.0);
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
        { 0, { u"ProdOms"_s, u"ProdNr"_s }, u"Aantal"_s },
        { 1, { u"ProdOms"_s, u"ProdNr"_s }, u"Omzet"_s },
        { 2, { u"RelatieNaam"_s, u"RelatieNr"_s }, u"Aantal"_s },
        { 3, { u"RelatieNaam"_s, u"RelatieNr"_s }, u"Omzet"_s },
        { 4, { u"Teelt"_s }, u"Aantal"_s },
        { 5, { u"Teelt"_s }, u"Omzet"_s },
        { 6, { u"VeilCentr"_s }, u"Aantal"_s },
        { 7, { u"VeilCentr"_s }, u"Omzet"_s },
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
        EXPECT_EQ(model.AreaFieldNames(TPivotArea::Data), QStringList { c.data }) << c.position;
        EXPECT_EQ(model.AreaFieldNames(TPivotArea::Column), (QStringList { u"Maand"_s, u"Week"_s })) << c.position;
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

} // namespace
