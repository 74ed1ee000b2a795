// The day-statement correction grid: which batches it reads and in which
// order, the limit, removing sales, saving the totals, and a grid whose
// load failed. Real DAGPTY and DAGBUY tables.

#include "offers/day_statement_grid.h"

#include "edi/cycle/tests/cycle_test_support.h"

using namespace Qt::StringLiterals;

namespace {

// Each test writes batches and sales with Lot and Sale, and loads them into a grid. The tests that
// save read the tables back through Field or Fields, so they check what was stored and not what
// the grid holds.
class DayStatementGridTest : public edi_cycle_test::CycleTest {
protected:
    void Lot(const QString &number, const QString &ymd, const QString &letter, const QString &sequence,
             const QString &company = u"001"_s)
    {
        Add(u"DAGPTY"_s, {{1, number}, {2, letter}, {3, sequence}, {6, u"FH    "_s}, {12, ymd}, {20, u"N"_s},
                          {43, company}});
    }
    // Field 5, the total of the sale, is not filled here. The amounts the tests expect come from
    // packages times pieces per package times price: 10 x 50 x 0.40 is 200.
    void Sale(const QString &lot, const QString &sequence, const QString &relation, const QString &packages,
              const QString &perPackage, const QString &price)
    {
        Add(u"DAGBUY"_s, {{1, lot}, {3, relation}, {4, price}, {8, packages}, {9, perPackage}, {12, u"001"_s},
                          {14, u"REF"_s}, {15, sequence}});
    }
    // The table handles close when this returns, while the tests go on using the grid, so its rows
    // must hold their own values.
    TDayStatementGrid Load(const TDayStatementGridSelection &selection, int limit = kDayStatementGridLimit)
    {
        auto batches = Open(u"DAGPTY"_s);
        auto buyers = Open(u"DAGBUY"_s);
        auto relations = Open(u"RELATIE"_s);
        TDayStatementGrid grid;
        EXPECT_TRUE(LoadDayStatementGrid(*batches, *buyers, relations.get(), selection, grid, limit));
        return grid;
    }
    // Each row as "*batch" or "batch/relation".
    static QStringList Shape(const TDayStatementGrid &grid)
    {
        QStringList rows;
        for (const TDayStatementGridRow &row : grid.rows)
            rows << (row.batchRow ? QString(u"*"_s + row.lot.Get(1).trimmed())
                                  : QString(row.lot.Get(1).trimmed() + u"/"_s + row.buyer.Get(3).trimmed()));
        return rows;
    }
    // Field 1 holds the batch number in both DAGPTY and DAGBUY, so one lookup serves both. The
    // first matching record decides, and "<geen>" keeps a missing record apart from an empty
    // field.
    QString Field(const QString &table, const QString &batch, int n)
    {
        auto file = Open(table);
        file->SetIndexNr(0);
        for (file->First(); !file->Eof(); file->Next()) {
            if (file->GetFieldText(1).trimmed() == batch)
                return file->GetFieldText(n).trimmed();
        }
        return u"<geen>"_s;
    }
};

// Both dates belong to the period: batches of the 9th and the 10th are read, one of the 8th is
// not. The two empty strings leave letter and sequence open.
const TDayStatementGridSelection kPeriod{u"001"_s, u"20260309"_s, u"20260310"_s, QString(), QString()};

TEST_F(DayStatementGridTest, BatchesOfThePeriodByLetterWithTheirSalesBelowThem)
{
    Lot(u"B1"_s, u"20260310"_s, u"200000"_s, u" 1"_s);
    Lot(u"B2"_s, u"20260309"_s, u"100000"_s, u" 2"_s);
    Lot(u"B3"_s, u"20260310"_s, u"100000"_s, u" 1"_s);
    Lot(u"B4"_s, u"20260308"_s, u"100000"_s, u" 1"_s);  // before the period
    Lot(u"B5"_s, u"20260310"_s, u"100000"_s, u" 1"_s, u"002"_s);  // another company
    Sale(u"B3"_s, u"     1"_s, u"    10"_s, u"10"_s, u"50"_s, u"0.40"_s);
    Sale(u"B3"_s, u"     2"_s, u"    11"_s, u"4"_s, u"50"_s, u"0.30"_s);
    Sale(u"B1"_s, u"     3"_s, u"    12"_s, u"2"_s, u"25"_s, u"1.00"_s);

    const TDayStatementGrid grid = Load(kPeriod);
    // B3 and B2 share a letter, and sequence 1 goes before 2 although B2 has the earlier date. B1
    // was added first but has the higher letter. B2 has no sales and still gets its row.
    EXPECT_EQ(Shape(grid), (QStringList{u"*B3"_s, u"B3/10"_s, u"B3/11"_s, u"*B2"_s, u"*B1"_s, u"B1/12"_s}));
    EXPECT_FALSE(grid.broken);
    EXPECT_EQ(grid.batchCount, 3);
    EXPECT_DOUBLE_EQ(grid.packages, 16);
    EXPECT_DOUBLE_EQ(grid.pieces, 750);
    // The quotient is 0.41333, so this holds only when AveragePrice rounds to three decimals.
    EXPECT_DOUBLE_EQ(grid.AveragePrice(), 0.413);  // (200 + 60 + 50) / 750
    // The buyer rows carry their batch's values.
    EXPECT_EQ(grid.rows[1].lot.Get(6).trimmed(), u"FH"_s);
    EXPECT_EQ(grid.rows[1].lot.Get(20), u"N"_s);

    // One letter: only its batches of that sequence.
    const TDayStatementGrid letter = Load({u"001"_s, u"20260301"_s, u"20260331"_s, u"100000"_s, u"1"_s});
    // The wider period lets B4 in. B2 falls out on its sequence, B1 on its letter and B5 on its
    // company. The selection's "1" has to match the stored " 1", so padding must not count.
    EXPECT_EQ(Shape(letter), (QStringList{u"*B3"_s, u"B3/10"_s, u"B3/11"_s, u"*B4"_s}));
}

TEST_F(DayStatementGridTest, TheSelectionStopsAtTheLimitAndSaysSoOnlyWhenMoreRemain)
{
    for (int i = 1; i <= 4; ++i)
        Lot(u"B%1"_s.arg(i), u"20260310"_s, u"10000%1"_s.arg(i), u" 1"_s);
    const struct {
        int limit;
        int shown;
        bool broken;
    } cases[] = {{3, 3, true}, {4, 4, false}, {5, 4, false}};
    // With four batches a limit of 3 leaves one unread and sets broken. A limit of 4 is reached
    // exactly and must not set it, so reaching the limit is not enough: the loader has to know
    // whether another batch follows.
    for (const auto &c : cases) {
        const TDayStatementGrid grid = Load(kPeriod, c.limit);
        EXPECT_EQ(grid.batchCount, c.shown) << c.limit;
        EXPECT_EQ(grid.broken, c.broken) << c.limit;
    }
}

TEST_F(DayStatementGridTest, ARemovedSaleIsDeletedAndTheBatchTotalsFollow)
{
    Lot(u"B3"_s, u"20260310"_s, u"100000"_s, u" 1"_s);
    Sale(u"B3"_s, u"     1"_s, u"    10"_s, u"10"_s, u"50"_s, u"0.40"_s);
    Sale(u"B3"_s, u"     2"_s, u"    11"_s, u"4"_s, u"50"_s, u"0.30"_s);
    TDayStatementGrid grid = Load(kPeriod);
    ASSERT_EQ(grid.rows.size(), 3u);

    QString refusal;
    EXPECT_FALSE(DeleteDayStatementGridBuyerRow(grid, 0, &refusal));
    EXPECT_EQ(refusal, QString::fromLatin1(kDayStatementGridNoBatchDelete));
    EXPECT_EQ(grid.rows.size(), 3u);
    EXPECT_TRUE(DeleteDayStatementGridBuyerRow(grid, 2));
    // The remaining sale goes from 10 to 12 packages. After the save that gives 12 x 50 = 600
    // pieces, 600 x 0.40 = 240.00 and an average of 240 / 600 = 0.400.
    grid.rows[1].buyer.Put(8, u"12"_s);

    auto batches = Open(u"DAGPTY"_s);
    auto buyers = Open(u"DAGBUY"_s);
    QString failure;
    ASSERT_TRUE(SaveDayStatementGrid(*batches, *buyers, grid, &failure)) << failure.toStdString();
    batches.reset();
    buyers.reset();
    EXPECT_EQ(Field(u"DAGBUY"_s, u"B3"_s, 3), u"10"_s);
    EXPECT_EQ(Field(u"DAGBUY"_s, u"B3"_s, 5), u"240.00"_s);
    // Field stops at its first match and would miss a sale left behind; this list shows that the
    // one to relation 11 is gone.
    EXPECT_EQ(Fields(u"DAGBUY"_s, 3), QStringList{u"10"_s});
    EXPECT_EQ(Field(u"DAGPTY"_s, u"B3"_s, 11), u"600"_s);
    EXPECT_EQ(Field(u"DAGPTY"_s, u"B3"_s, 13), u"12"_s);
    EXPECT_EQ(Field(u"DAGPTY"_s, u"B3"_s, 15), u"240.00"_s);
    EXPECT_EQ(Field(u"DAGPTY"_s, u"B3"_s, 42), u"0.400"_s);
}

// A load that broke off holds only part of the sales; saving it would have
// deleted the others. The grid stays read-only and nothing is written.
TEST_F(DayStatementGridTest, AGridWhoseLoadFailedSavesNothing)
{
    Lot(u"B3"_s, u"20260310"_s, u"100000"_s, u" 1"_s);
    Sale(u"B3"_s, u"     1"_s, u"    10"_s, u"10"_s, u"50"_s, u"0.40"_s);
    auto batches = Open(u"DAGPTY"_s);
    auto buyers = Open(u"DAGBUY"_s);
    buyers->Close();
    TDayStatementGrid grid;
    EXPECT_FALSE(LoadDayStatementGrid(*batches, *buyers, nullptr, kPeriod, grid));
    EXPECT_TRUE(grid.loadFailed);
    EXPECT_FALSE(grid.loadError.isEmpty());

    // The save gets a buyers table that is open again, so its refusal comes from the failed load
    // kept in the grid and not from a closed table.
    buyers = Open(u"DAGBUY"_s);
    QString failure;
    EXPECT_FALSE(SaveDayStatementGrid(*batches, *buyers, grid, &failure));
    EXPECT_EQ(failure, QString::fromLatin1(kDayStatementGridReadOnly));
    batches.reset();
    buyers.reset();
    EXPECT_EQ(Fields(u"DAGBUY"_s, 3), QStringList{u"10"_s});
}

}  // namespace
