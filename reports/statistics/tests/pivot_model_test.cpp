// The pivot model on small data sets whose sums are known: the grid of one
// row field against one column field, groups of two levels expanded and
// collapsed, filters, several data fields, moving fields between areas,
// and data or layouts that do not fit the fields.

#include "reports/statistics/pivot_model.h"
#include "testing/data_directory.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// Checks the pivot's grouping, sums and refusals against figures worked out by hand or counted
// apart from the model. Lists of sales are turned into column data and handed over with SetData,
// and fields are moved between areas; the result is then read as grid texts, as single cells, or
// through Sum with a path of row values and one of column values. A fixture gives its tests the
// same five sales and starting areas, while the two larger data sets build their own fields and
// rows.
struct TSale {
    QString product;
    QString colour;
    int week;
    int pieces;
    double amount;
};

// The order matters: Data() fills the columns by position, so a field inserted or moved here must
// be moved there too.
const std::vector<std::pair<QString, TPivotFieldType>> kFields = {
    { u"Product"_s, TPivotFieldType::Text },
    { u"Kleur"_s, TPivotFieldType::Text },
    { u"Week"_s, TPivotFieldType::Integer },
    { u"Aantal"_s, TPivotFieldType::Integer },
    { u"Omzet"_s, TPivotFieldType::Float },
};

// Turns sales into columns, one value and one empty flag per sale in each. Product and Kleur fill
// texts, Week and Aantal fill integers and Omzet fills reals; a vector of the wrong length makes
// SetData throw.
TPivotData Data(const std::vector<TSale> &sales)
{
    TPivotData data;
    for (const auto &[name, type] : kFields)
        data.columns.push_back(TPivotColumn { name, type, {}, {}, {}, {} });
    for (const TSale &sale : sales) {
        data.columns[0].texts.push_back(sale.product);
        data.columns[1].texts.push_back(sale.colour);
        data.columns[2].integers.push_back(sale.week);
        data.columns[3].integers.push_back(sale.pieces);
        data.columns[4].reals.push_back(sale.amount);
        for (auto &column : data.columns)
            column.empty.push_back(false);
    }
    return data;
}

// Tulp comes before roos in the data on purpose; "roos" and "Roos" differ
// only in case.
const std::vector<TSale> kSales = {
    { u"Tulp"_s, u"geel"_s, 1, 7, 0.70 },
    { u"Roos"_s, u"rood"_s, 1, 10, 1.50 },
    { u"Roos"_s, u"wit"_s, 2, 5, 2.25 },
    { u"Tulp"_s, u"geel"_s, 1, 3, 0.35 },
    { u"Roos"_s, u"rood"_s, 2, 4, 1.00 },
};

// Collects the texts of one grid line, header cells included, so that a whole line can be compared
// at once.
QStringList Row(const TPivotModel &model, int row)
{
    QStringList texts;
    for (int c = 0; c < model.columnCount(); ++c)
        texts << model.CellText(row, c);
    return texts;
}

std::vector<QStringList> Grid(const TPivotModel &model)
{
    std::vector<QStringList> rows;
    for (int r = 0; r < model.rowCount(); ++r)
        rows.push_back(Row(model, r));
    return rows;
}

// Starts with Product in the rows, Week in the columns and Aantal as data. Kleur and Omzet are not
// moved and so remain in the filter area, from where single tests fetch them.
class PivotModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_model.SetData(Data(kSales));
        m_model.MoveField(u"Product"_s, TPivotArea::Row);
        m_model.MoveField(u"Week"_s, TPivotArea::Column);
        m_model.MoveField(u"Aantal"_s, TPivotArea::Data);
    }
    TPivotModel m_model { kFields };
};

TEST_F(PivotModelTest, GroupsOneFieldAgainstAnotherWithTotals)
{
    // Roos has 10 in week 1 and 5 + 4 = 9 in week 2; Tulp has 7 + 3 = 10 in week 1. Tulp sold
    // nothing in week 2, and that cell is an empty text, not 0.
    const std::vector<QStringList> expected = {
        { u""_s, u"1"_s, u"2"_s, u"Eindtotaal"_s },
        { u"Roos"_s, u"10"_s, u"9"_s, u"19"_s },
        { u"Tulp"_s, u"10"_s, u""_s, u"10"_s },
        { u"Eindtotaal"_s, u"20"_s, u"9"_s, u"29"_s },
    };
    EXPECT_EQ(Grid(m_model), expected);
    EXPECT_EQ(
        TPivotCellKind(m_model.data(m_model.index(1, 1), TPivotModel::CellKindRole).toInt()), TPivotCellKind::Data);
    EXPECT_EQ(m_model.CellKind(3, 1), TPivotCellKind::Total);
    EXPECT_EQ(m_model.CellKind(1, 0), TPivotCellKind::RowHeader);
    EXPECT_EQ(m_model.CellKind(0, 2), TPivotCellKind::ColumnHeader);
}

TEST_F(PivotModelTest, SortsTextsWithoutRegardToCaseAndEmptyValuesFirst)
{
    std::vector<TSale> sales = kSales;
    // Case is ignored for the order but not for the grouping: roos gets a line of its own beside
    // Roos. The sale without a product sorts before both.
    sales.push_back({ u"roos"_s, u"rood"_s, 3, 1, 0.1 });
    sales.push_back({ QString(), u"rood"_s, 3, 2, 0.1 });
    m_model.SetData(Data(sales));
    QStringList headers;
    for (int r = 1; r < m_model.rowCount(); ++r)
        headers << m_model.CellText(r, 0);
    EXPECT_EQ(headers, (QStringList { u""_s, u"Roos"_s, u"roos"_s, u"Tulp"_s, u"Eindtotaal"_s }));
    EXPECT_EQ(m_model.FieldValues(m_model.FieldIndex(u"Product"_s)),
        (QStringList { u""_s, u"Roos"_s, u"roos"_s, u"Tulp"_s }));
}

TEST_F(PivotModelTest, ExpandsAndCollapsesGroupsOfAnOuterField)
{
    m_model.MoveField(u"Kleur"_s, TPivotArea::Row);
    // With Week gone from the column area no column field is left, so the grid keeps one value
    // column, Eindtotaal, after the two row headers.
    m_model.MoveField(u"Week"_s, TPivotArea::Filter);
    const std::vector<QStringList> expanded = {
        { u""_s, u""_s, u"Eindtotaal"_s },
        { u"Roos"_s, u"rood"_s, u"14"_s },
        { u""_s, u"wit"_s, u"5"_s },
        { u"Roos Totaal"_s, u""_s, u"19"_s },
        { u"Tulp"_s, u"geel"_s, u"10"_s },
        { u"Tulp Totaal"_s, u""_s, u"10"_s },
        { u"Eindtotaal"_s, u""_s, u"29"_s },
    };
    EXPECT_EQ(Grid(m_model), expanded);
    const QModelIndex roos = m_model.index(1, 0);
    EXPECT_TRUE(m_model.data(roos, TPivotModel::ExpandableRole).toBool());
    EXPECT_TRUE(m_model.data(roos, TPivotModel::ExpandedRole).toBool());
    // An inner field's groups have nothing to expand.
    EXPECT_FALSE(m_model.data(m_model.index(1, 1), TPivotModel::ExpandableRole).toBool());
    // Its total line carries no mark.
    EXPECT_FALSE(m_model.data(m_model.index(3, 0), TPivotModel::ExpandableRole).toBool());

    // Toggling Roos replaces its two colour lines and its total line by a single line that carries
    // the sum 19. Tulp stays open, since the state belongs to each group.
    ASSERT_TRUE(m_model.ToggleGroupAt(roos));
    const std::vector<QStringList> roosCollapsed = {
        { u""_s, u""_s, u"Eindtotaal"_s },
        { u"Roos"_s, u""_s, u"19"_s },
        { u"Tulp"_s, u"geel"_s, u"10"_s },
        { u"Tulp Totaal"_s, u""_s, u"10"_s },
        { u"Eindtotaal"_s, u""_s, u"29"_s },
    };
    EXPECT_EQ(Grid(m_model), roosCollapsed);
    EXPECT_FALSE(m_model.data(m_model.index(1, 0), TPivotModel::ExpandedRole).toBool());
    // The collapsed group's state survives a re-aggregation.
    m_model.MoveField(u"Omzet"_s, TPivotArea::Filter);
    EXPECT_EQ(Grid(m_model), roosCollapsed);

    m_model.CollapseAll();
    EXPECT_EQ(m_model.rowCount(), 4); // header, Roos, Tulp, Eindtotaal
    // The export's copy has every group expanded; the model stays collapsed.
    const TPivotGridCopy copy = ExpandedPivotGrid(m_model);
    // The loop below indexes both lists by the same row, so their sizes must agree before it runs.
    ASSERT_EQ(copy.cells.size(), expanded.size());
    for (std::size_t r = 0; r < expanded.size(); ++r)
        EXPECT_EQ(QStringList(copy.cells[r].begin(), copy.cells[r].end()), expanded[r]) << r;
    EXPECT_EQ(m_model.rowCount(), 4);
    m_model.ExpandAll();
    EXPECT_EQ(Grid(m_model), expanded);
}

TEST_F(PivotModelTest, SumsSeveralDataFieldsSideBySide)
{
    m_model.MoveField(u"Omzet"_s, TPivotArea::Data);
    // Position 0 puts Kleur in front, so the data fields are numbered Kleur 0, Aantal 1, Omzet 2.
    // Each week and the total then take three columns, ten in all with the row header, and a
    // second header line names the fields.
    m_model.MoveField(u"Kleur"_s, TPivotArea::Data, 0); // a text: counted
    ASSERT_EQ(m_model.HeaderRowCount(), 2);
    EXPECT_EQ(Row(m_model, 0),
        (QStringList { u""_s, u"1"_s, u""_s, u""_s, u"2"_s, u""_s, u""_s, u"Eindtotaal"_s, u""_s, u""_s }));
    EXPECT_EQ(Row(m_model, 1),
        (QStringList { u""_s, u"Kleur"_s, u"Aantal"_s, u"Omzet"_s, u"Kleur"_s, u"Aantal"_s, u"Omzet"_s, u"Kleur"_s,
            u"Aantal"_s, u"Omzet"_s }));
    // Kleur counts sales, not distinct colours: one in week 1, two in week 2. Omzet is shown with
    // two decimals, 2.25 + 1.00 = 3.25 in week 2 and 4.75 in total.
    EXPECT_EQ(Row(m_model, 2),
        (QStringList { u"Roos"_s, u"1"_s, u"10"_s, u"1.50"_s, u"2"_s, u"9"_s, u"3.25"_s, u"3"_s, u"19"_s, u"4.75"_s }));
    // The last argument picks the data field by its position in the area, and an empty path means
    // the total on that side. Tulp's Omzet is 0.70 + 0.35 = 1.05.
    EXPECT_DOUBLE_EQ(m_model.Sum({ u"Tulp"_s }, {}, 2), 1.05);
    EXPECT_DOUBLE_EQ(m_model.Sum({}, { u"2"_s }, 1), 9);
    EXPECT_DOUBLE_EQ(m_model.data(m_model.index(4, 9), TPivotModel::ValueRole).toDouble(), 5.80);
}

TEST_F(PivotModelTest, LeavesFilteredValuesOutOfEverySum)
{
    const int colour = m_model.FieldIndex(u"Kleur"_s);
    EXPECT_EQ(m_model.FieldArea(colour), TPivotArea::Filter);
    // Without rood only wit's 5 in week 2 remains for Roos, while Tulp keeps its 10, so the grand
    // total drops from 29 to 15. The group stays, with an empty cell for week 1.
    m_model.SetExcludedValues(colour, { u"rood"_s });
    EXPECT_EQ(Row(m_model, 1), (QStringList { u"Roos"_s, u""_s, u"5"_s, u"5"_s }));
    EXPECT_EQ(Row(m_model, 3), (QStringList { u"Eindtotaal"_s, u"10"_s, u"5"_s, u"15"_s }));
    m_model.SetExcludedValues(colour, {});
    EXPECT_DOUBLE_EQ(m_model.Sum({}, {}), 29);
}

TEST_F(PivotModelTest, ReaggregatesAfterAFieldMovesBetweenAreas)
{
    // Position 0 makes Week the outer field, so Product is now grouped inside it and the total
    // lines belong to the weeks.
    m_model.MoveField(u"Week"_s, TPivotArea::Row, 0);
    EXPECT_EQ(m_model.AreaFieldNames(TPivotArea::Row), (QStringList { u"Week"_s, u"Product"_s }));
    EXPECT_TRUE(m_model.AreaFieldNames(TPivotArea::Column).isEmpty());
    EXPECT_EQ(m_model.columnCount(), 3);
    EXPECT_EQ(Row(m_model, 1), (QStringList { u"1"_s, u"Roos"_s, u"10"_s }));
    EXPECT_EQ(Row(m_model, 2), (QStringList { u""_s, u"Tulp"_s, u"10"_s }));
    EXPECT_EQ(Row(m_model, 3), (QStringList { u"1 Totaal"_s, u""_s, u"20"_s }));
    EXPECT_DOUBLE_EQ(m_model.Sum({ u"2"_s, u"Roos"_s }, {}), 9);
    // A path that no sale matches gives 0 instead of failing.
    EXPECT_DOUBLE_EQ(m_model.Sum({ u"2"_s, u"Tulp"_s }, {}), 0);
}

TEST_F(PivotModelTest, NewDataIsAggregatedAnewAfterTheGridWasShown)
{
    ASSERT_EQ(m_model.rowCount(), 4);
    // Both remaining sales are Tulp in week 1, 7 + 3 = 10. Roos and the week 2 column must vanish,
    // which a grid kept from the first reading would still show.
    m_model.SetData(Data({ kSales[0], kSales[3] }));
    EXPECT_EQ(Grid(m_model),
        (std::vector<QStringList> { { u""_s, u"1"_s, u"Eindtotaal"_s }, { u"Tulp"_s, u"10"_s, u"10"_s },
            { u"Eindtotaal"_s, u"10"_s, u"10"_s } }));
}

TEST(PivotModelSums, AgreeWithSumsCountedRowByRowOnALargerDataSet)
{
    // Enough groups that the rows' group numbers need several sorting
    // passes, and a filter on top.
    const std::vector<std::pair<QString, TPivotFieldType>> fields = {
        { u"Koper"_s, TPivotFieldType::Text },
        { u"Product"_s, TPivotFieldType::Integer },
        { u"Dag"_s, TPivotFieldType::Date },
        { u"Aantal"_s, TPivotFieldType::Integer },
    };
    TPivotData data;
    for (const auto &[name, type] : fields)
        data.columns.push_back(TPivotColumn { name, type, {}, {}, {}, {} });
    std::map<std::tuple<QString, int, qint64>, double> expected;
    // The fixed seed gives the same rows on every run. The arithmetic wraps in 32 unsigned bits,
    // which is well defined, and the shift drops the low bits, whose pattern repeats soonest.
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    for (int r = 0; r < 6000; ++r) {
        const QString buyer = u"Koper %1"_s.arg(next(70));
        const int product = int(next(90)) * 7; // spread out: not a narrow range
        const qint64 day = QDate(2026, 1, 1).toJulianDay() + next(60);
        const int pieces = int(next(500));
        data.columns[0].texts.push_back(buyer);
        data.columns[1].integers.push_back(product);
        data.columns[2].integers.push_back(day);
        data.columns[3].integers.push_back(pieces);
        for (auto &column : data.columns)
            column.empty.push_back(false);
        // Counts only even products, matching the filter set further down. A multiple of 7 is even
        // just when its factor is even, so 14 counts and 7 does not.
        if (product % 2 == 0)
            expected[{ buyer, product, day }] += pieces;
    }
    TPivotModel model(fields);
    model.SetData(std::move(data));
    model.MoveField(u"Koper"_s, TPivotArea::Row);
    model.MoveField(u"Product"_s, TPivotArea::Row);
    model.MoveField(u"Dag"_s, TPivotArea::Column);
    model.MoveField(u"Aantal"_s, TPivotArea::Data);
    QStringList odd;
    for (const QString &value : model.FieldValues(model.FieldIndex(u"Product"_s))) {
        if (value.toInt() % 2 != 0)
            odd << value;
    }
    // The model gets all rows and leaves the odd products out itself, whereas the expected sums
    // never contained them. Agreement therefore tests the filter as well as the grouping.
    model.SetExcludedValues(model.FieldIndex(u"Product"_s), odd);
    std::map<QString, double> perBuyer;
    double total = 0;
    for (const auto &[key, pieces] : expected) {
        const auto &[buyer, product, day] = key;
        // Paths are given as the texts the model shows, so the day number must be written as
        // dd-MM-yyyy to find its column. The pieces are whole numbers far below the limits of a
        // double, so the sums are exact.
        EXPECT_DOUBLE_EQ(
            model.Sum({ buyer, QString::number(product) }, { QDate::fromJulianDay(day).toString(u"dd-MM-yyyy"_s) }),
            pieces);
        perBuyer[buyer] += pieces;
        total += pieces;
    }
    for (const auto &[buyer, pieces] : perBuyer)
        EXPECT_DOUBLE_EQ(model.Sum({ buyer }, {}), pieces) << buyer.toStdString();
    EXPECT_DOUBLE_EQ(model.Sum({}, {}), total);
    EXPECT_DOUBLE_EQ(model.Sum({ u"Koper 3"_s, u"7"_s }, {}), 0); // filtered out
    // Groups in value order on the grid: the buyers' texts sort, the
    // products' numbers count.
    EXPECT_EQ(model.CellText(1, 0), u"Koper 0"_s);
    std::vector<int> products;
    // Walks the product lines of the first buyer up to the total line. Comparing them as numbers
    // tells value order from text order, in which 126 would come before 14.
    for (int r = 1; model.CellText(r, 0) != u"Koper 0 Totaal"_s && r < model.rowCount(); ++r)
        products.push_back(model.CellText(r, 1).toInt());
    EXPECT_GT(products.size(), 10u);
    EXPECT_TRUE(std::is_sorted(products.begin(), products.end()));
    // A product occurring twice in a row would mean that one group had been split over several
    // lines.
    EXPECT_EQ(std::adjacent_find(products.begin(), products.end()), products.end());
}

TEST(PivotModelSums, HoldWhenTheRowFieldsHaveTooManyGroupsForOneNumber)
{
    // Five row fields of 9,000 groups each: their group numbers do not fit
    // in one 64-bit number, so the rows are ordered field by field.
    std::vector<std::pair<QString, TPivotFieldType>> fields;
    // 9,000 to the fifth power is about 5.9e19, above the 1.8e19 that 64 unsigned bits can hold;
    // four such fields would still fit.
    for (int f = 0; f < 5; ++f)
        fields.emplace_back(u"Veld%1"_s.arg(f), TPivotFieldType::Integer);
    fields.emplace_back(u"Aantal"_s, TPivotFieldType::Integer);
    TPivotData data;
    for (const auto &[name, type] : fields)
        data.columns.push_back(TPivotColumn { name, type, {}, {}, {}, {} });
    constexpr int kRows = 9000;
    // Veld0 runs from 9000000 at r = 0 down to 1000 at r = 8999, while the other four fields rise
    // with r.
    for (int r = 0; r < kRows; ++r) {
        // Descending in the first field, so the rows' order must change.
        data.columns[0].integers.push_back((kRows - r) * 1000);
        for (int f = 1; f < 5; ++f)
            data.columns[std::size_t(f)].integers.push_back(std::int64_t(r) * 1000 + f);
        data.columns[5].integers.push_back(r);
        for (auto &column : data.columns)
            column.empty.push_back(false);
    }
    TPivotModel model(fields);
    model.SetData(std::move(data));
    for (int f = 0; f < 5; ++f)
        model.MoveField(u"Veld%1"_s.arg(f), TPivotArea::Row);
    model.MoveField(u"Aantal"_s, TPivotArea::Data);
    // Aantal is r itself, so the total is 0 + 1 + ... + 8999 = 40,495,500.
    EXPECT_DOUBLE_EQ(model.Sum({}, {}), double(kRows) * (kRows - 1) / 2);
    EXPECT_DOUBLE_EQ(model.Sum({ u"1000"_s }, {}), kRows - 1);
    EXPECT_DOUBLE_EQ(model.Sum({ u"9000000"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s }, {}), 0);
    EXPECT_EQ(model.CellText(1, 0), u"1000"_s);
    // The first line belongs to r = 8999, the lowest Veld0, so Veld1 beside it must read 8999 *
    // 1000 + 1. This shows that the fields of one row stay together when the order changes.
    EXPECT_EQ(model.CellText(1, 1), u"8999001"_s);
}

TEST_F(PivotModelTest, AnEmptyDataSetShowsOnlyTheGrandTotals)
{
    m_model.SetData(Data({}));
    // No groups remain on either side, yet the total line and total column are kept; their shared
    // cell is empty rather than 0.
    EXPECT_EQ(Grid(m_model), (std::vector<QStringList> { { u""_s, u"Eindtotaal"_s }, { u"Eindtotaal"_s, u""_s } }));
}

TEST_F(PivotModelTest, RefusesDataAndLayoutsThatDoNotFitTheFields)
{
    TPivotData wrongName = Data(kSales);
    wrongName.columns[1].name = u"Kleuren"_s;
    EXPECT_THROW(m_model.SetData(wrongName), std::invalid_argument);
    TPivotData shortColumn = Data(kSales);
    // Leaves four amounts against five flags and five values in the other columns.
    shortColumn.columns[4].reals.pop_back();
    EXPECT_THROW(m_model.SetData(shortColumn), std::invalid_argument);
    // The total of the first data shows that neither refused set replaced it.
    EXPECT_DOUBLE_EQ(m_model.Sum({}, {}), 29);

    const TPivotModel::TLayout before = m_model.Layout();
    TPivotModel::TLayout twice = before;
    // Product already stands in the row area, and a field may be in one area only. The copy is
    // changed, not the model, so SetLayout sees the whole faulty layout at once.
    twice.areas[std::size_t(TPivotArea::Data)].push_back(m_model.FieldIndex(u"Product"_s));
    EXPECT_FALSE(m_model.SetLayout(twice));
    TPivotModel::TLayout unknown = before;
    // The indexes of the five fields run from 0 to 4, so 99 names no field.
    unknown.areas[std::size_t(TPivotArea::Filter)].push_back(99);
    EXPECT_FALSE(m_model.SetLayout(unknown));
    EXPECT_EQ(m_model.Layout().areas, before.areas);
}

} // namespace
