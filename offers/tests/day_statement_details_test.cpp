// The details of a day-statement batch as the batch window edits them:
// buyer rows with the batch totals, sortings, crops, their batch locks, and
// the job that links a product's batches to a crop. Real tables in a fresh
// data directory.

#include "offers/day_statement_details.h"

#include "core/tables/locks_counters.h"
#include "edi/cycle/tests/cycle_test_support.h"

using namespace Qt::StringLiterals;

namespace {

// The rows below are saved against this batch: buyer rows added without a date come back with
// 20260310 in field 11, so the save fills the record from here.
const TDayStatementLot kDetailsLot{u"001"_s, u"2026031000001"_s, u"FH    "_s, u"20260310"_s, u"N"_s};

class DayStatementDetailsTest : public edi_cycle_test::CycleTest {
protected:
    // Field n of the records whose field `keyField` is `key`, in record order.
    QStringList Column(const QString &table, int n, int keyField = 0, const QString &key = QString())
    {
        // Walks the file under index 0. `key` is compared with the trimmed field, so it must be
        // passed without padding, and a keyField of 0 takes the records of every batch.
        QStringList values;
        auto file = Open(table);
        file->SetIndexNr(0);
        for (file->First(); !file->Eof(); file->Next()) {
            // A record whose first field is blank holds no batch and counts as removed, so an
            // emptied table yields an empty list here.
            if (IsBlank(file->GetFieldText(1)))
                continue;
            if (keyField > 0 && file->GetFieldText(keyField).trimmed() != key)
                continue;
            values << file->GetFieldText(n).trimmed();
        }
        return values;
    }
    TStrList Row(std::initializer_list<std::pair<int, QString>> fields)
    {
        TStrList row;
        for (const auto &[n, value] : fields)
            row.Put(n, value);
        return row;
    }
};

// `accepted` is the row as the batch totals already contain it, `edited` the row as it now stands;
// the totals move by the difference between the two.
struct TTotalsCase {
    const char *what;
    TBuyerRowFigures accepted;
    TBuyerRowFigures edited;
    double pieces, packages, turnover, rowTurnover;
    const char *ownPrice;
};

TEST_F(DayStatementDetailsTest, AChangedBuyerRowMovesTheBatchTotalsByItsDifference)
{
    // A row's pieces are its packages times the pieces per package. In the first case 250 becomes
    // 300, so 500 grows to 550; 100.00 becomes 120.00, so 200.00 grows to 220.00, and 220 / 550
    // gives 0.400. With the new row 260 / 700 rounds to 0.371.
    const TTotalsCase cases[] = {
        {"packages 10 to 12 at 25 and 0.40", {10, 25, 0.40}, {12, 25, 0.40}, 550, 14, 220.00, 120.00, "0.400"},
        {"a new row", {0, 0, 0}, {4, 50, 0.30}, 700, 16, 260.00, 60.00, "0.371"},
        {"the only pieces go", {10, 50, 0.40}, {0, 50, 0.40}, 0, -8, 0.00, 0.00, ""},
    };
    for (const TTotalsCase &c : cases) {
        // A batch of 500 pieces in 2 + 10 packages for 200.00.
        TDayStatementLotTotals totals{500, 12, 200.00, QString()};
        // Here 2 packages less 10 give -8, as the package total is not held at zero. With no
        // pieces left there is nothing to divide by, and the own average price becomes blank text.
        if (std::string(c.what) == "the only pieces go")
            totals = {500, 2, 200.00, QString()};
        const double rowTurnover = RecalculateBuyerRow(c.accepted, c.edited, totals, 10);
        EXPECT_NEAR(totals.pieces, c.pieces, 1e-9) << c.what;
        EXPECT_NEAR(totals.packages, c.packages, 1e-9) << c.what;
        EXPECT_NEAR(totals.turnover, c.turnover, 1e-9) << c.what;
        EXPECT_NEAR(rowTurnover, c.rowTurnover, 1e-9) << c.what;
        EXPECT_EQ(totals.ownAveragePrice.trimmed(), QString::fromLatin1(c.ownPrice)) << c.what;
    }
}

TEST_F(DayStatementDetailsTest, AnAdministrationNumberNobodyHasAtTheAuctionIsRefusedAndLogged)
{
    Add(u"RELATIE"_s, {{1, u"    10"_s}, {3, u"Koper bekend"_s}, {20, u"   301"_s}});
    auto relations = Open(u"RELATIE"_s);
    EXPECT_EQ(BuyerOfAdminNumber(relations.get(), u"FH    "_s, u"   301"_s).trimmed(), u"10"_s);
    EXPECT_TRUE(BuyerOfAdminNumber(relations.get(), u"FH    "_s, u"   999"_s).isEmpty());
    QStringList logged;
    for (int i = 0; i < TheMessageLogger->Lines().Count(); ++i)
        logged << TheMessageLogger->Lines().Get(i);
    // One message for two lookups: the known number 301 must log nothing and 999 must log once.
    // The filter lets unrelated messages stand in the log.
    EXPECT_EQ(logged.filter(QString::fromLatin1(kUnknownBuyerAtAuction)).size(), 1) << logged.join(u"|"_s).toStdString();
}

// Two buyer rows added by hand each get a record of their own; a removed
// row's record goes.
TEST_F(DayStatementDetailsTest, BuyerRowsAddedByHandGetAKeyOfTheirOwn)
{
    const QString reference = u"2026031000000000000M77"_s;
    Add(u"DAGBUY"_s, {{1, kDetailsLot.batchNumber}, {3, u"    10"_s}, {8, u"10"_s}, {12, u"001"_s}, {13, u"N"_s},
                      {14, reference}, {15, u"     1"_s}});
    Add(u"DAGBUY"_s, {{1, kDetailsLot.batchNumber}, {3, u"    11"_s}, {8, u"4"_s}, {12, u"001"_s}, {13, u"N"_s},
                      {14, reference}, {15, u"     2"_s}});
    auto buyers = Open(u"DAGBUY"_s);
    auto relations = Open(u"RELATIE"_s);
    std::vector<TStrList> rows;
    QStringList loaded;
    // `loaded` remembers the records behind the rows. Once a row is erased, `rows` no longer
    // mentions it, and this list is what still names the record that the save has to remove.
    ASSERT_TRUE(LoadDayStatementBuyerRows(*buyers, relations.get(), kDetailsLot, rows, loaded));
    ASSERT_EQ(rows.size(), 2u);

    rows[0].Put(8, u"12"_s);
    rows.erase(rows.begin() + 1);
    // The added rows have no batch number, date or sequence. The save must fill these in, with a
    // different sequence for each row, or the two would share a key.
    rows.push_back(Row({{3, u"    20"_s}, {8, u"3"_s}}));
    rows.push_back(Row({{3, u"    21"_s}, {8, u"5"_s}}));
    rows.push_back(Row({{8, u"9"_s}}));  // neither relation nor number: not written
    QString failure;
    ASSERT_TRUE(SaveDayStatementBuyerRows(*buyers, kDetailsLot, rows, loaded, &failure)) << failure.toStdString();
    buyers.reset();

    EXPECT_EQ(Column(u"DAGBUY"_s, 3), (QStringList{u"10"_s, u"20"_s, u"21"_s}));
    EXPECT_EQ(Column(u"DAGBUY"_s, 8), (QStringList{u"12"_s, u"3"_s, u"5"_s}));
    // The removed row's number 2 is not given out again: the new rows go on from the highest
    // loaded one with 3 and 4. Field 10 in the next check counts the rows instead and runs 1, 2, 3
    // without a gap.
    EXPECT_EQ(Column(u"DAGBUY"_s, 15), (QStringList{u"1"_s, u"3"_s, u"4"_s}));
    EXPECT_EQ(Column(u"DAGBUY"_s, 10), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    EXPECT_EQ(Column(u"DAGBUY"_s, 11), (QStringList{u"20260310"_s, u"20260310"_s, u"20260310"_s}));
    // The save brings `loaded` up to date, with three keys for four rows as the blank one was
    // skipped. The second save gets this list, so it can replace these records rather than add
    // copies.
    EXPECT_EQ(loaded.size(), 3);
    // A second save of the same rows writes the same records.
    buyers = Open(u"DAGBUY"_s);
    ASSERT_TRUE(SaveDayStatementBuyerRows(*buyers, kDetailsLot, rows, loaded, &failure));
    buyers.reset();
    EXPECT_EQ(Column(u"DAGBUY"_s, 3), (QStringList{u"10"_s, u"20"_s, u"21"_s}));
}

TEST_F(DayStatementDetailsTest, RemovingTheSecondOfThreeSortingsRenumbersTheRest)
{
    const QString other = u"2026031000002"_s;
    Add(u"DAGSCD"_s, {{1, kDetailsLot.batchNumber}, {2, u"S20"_s}, {3, u"040"_s}, {4, u"  1"_s}});
    Add(u"DAGSCD"_s, {{1, kDetailsLot.batchNumber}, {2, u"S98"_s}, {3, u"A1"_s}, {4, u"  2"_s}});
    Add(u"DAGSCD"_s, {{1, kDetailsLot.batchNumber}, {2, u"K02"_s}, {3, u"KK"_s}, {4, u"  3"_s}});
    Add(u"DAGSCD"_s, {{1, other}, {2, u"S20"_s}, {3, u"050"_s}, {4, u"  1"_s}});
    auto sortings = Open(u"DAGSCD"_s);
    std::vector<TStrList> rows;
    ASSERT_TRUE(LoadDayStatementSortingRows(*sortings, kDetailsLot.batchNumber, rows));
    ASSERT_EQ(rows.size(), 3u);
    rows.erase(rows.begin() + 1);
    QString failure;
    ASSERT_TRUE(SaveDayStatementSortingRows(*sortings, kDetailsLot.batchNumber, rows, &failure))
        << failure.toStdString();
    sortings.reset();

    // No loaded list is passed for sortings: the rows given replace what the batch has, and K02
    // moves from number 3 to 2.
    EXPECT_EQ(Column(u"DAGSCD"_s, 2, 1, kDetailsLot.batchNumber), (QStringList{u"S20"_s, u"K02"_s}));
    EXPECT_EQ(Column(u"DAGSCD"_s, 4, 1, kDetailsLot.batchNumber), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_EQ(Column(u"DAGSCD"_s, 3, 1, other), QStringList{u"050"_s}) << "another batch's sorting stays";
}

TEST_F(DayStatementDetailsTest, CropRowsReplaceTheLoadedCropsAndDeleteAllEmptiesTheBatch)
{
    Add(u"DAGTLT"_s, {{1, kDetailsLot.batchNumber}, {2, u"TA"_s}, {3, u"300"_s}, {5, u"001"_s}});
    Add(u"DAGTLT"_s, {{1, kDetailsLot.batchNumber}, {2, u"TB"_s}, {3, u"200"_s}, {5, u"001"_s}});
    auto crops = Open(u"DAGTLT"_s);
    std::vector<TStrList> rows;
    QStringList loaded;
    ASSERT_TRUE(LoadDayStatementCropRows(*crops, kDetailsLot, rows, loaded));
    ASSERT_EQ(rows.size(), 2u);
    rows[0].Put(3, u"350"_s);
    // The replacement row has neither batch number nor company, so the save has to add them. TB
    // must go although no row names it any longer; `loaded` still does.
    rows[1] = Row({{2, u"TC"_s}, {3, u"150"_s}, {4, u"60.00"_s}});
    QString failure;
    ASSERT_TRUE(SaveDayStatementCropRows(*crops, kDetailsLot, rows, loaded, &failure)) << failure.toStdString();
    crops.reset();
    EXPECT_EQ(Column(u"DAGTLT"_s, 2), (QStringList{u"TA"_s, u"TC"_s}));
    EXPECT_EQ(Column(u"DAGTLT"_s, 3), (QStringList{u"350"_s, u"150"_s}));

    Add(u"DAGBUY"_s, {{1, kDetailsLot.batchNumber}, {3, u"    10"_s}, {12, u"001"_s}, {14, u"R"_s}, {15, u"     1"_s}});
    Add(u"DAGSCD"_s, {{1, kDetailsLot.batchNumber}, {2, u"S20"_s}, {4, u"  1"_s}});
    auto buyers = Open(u"DAGBUY"_s);
    auto sortings = Open(u"DAGSCD"_s);
    crops = Open(u"DAGTLT"_s);
    BlankDayStatementDetails(buyers.get(), sortings.get(), crops.get(), kDetailsLot);
    buyers.reset();
    sortings.reset();
    crops.reset();
    // Column() passes over records with a blank first field, so these empty lists mean that no
    // record in the three tables still names a batch.
    EXPECT_TRUE(Column(u"DAGBUY"_s, 1).isEmpty());
    EXPECT_TRUE(Column(u"DAGSCD"_s, 1).isEmpty());
    EXPECT_TRUE(Column(u"DAGTLT"_s, 1).isEmpty());
}

TEST_F(DayStatementDetailsTest, TheCropLinksJobLinksOnlyBatchesOfTheProductWithoutACrop)
{
    auto lot = [this](const char *number, const char *ymd, const char *product) {
        Add(u"DAGPTY"_s, {{1, QString::fromLatin1(number)}, {11, u"500"_s}, {12, QString::fromLatin1(ymd)},
                          {15, u"200.000"_s}, {25, QString::fromLatin1(product)}, {43, u"001"_s}});
    };
    lot("2026030900001", "20260309", "     42");  // before the period
    lot("2026031000001", "20260310", "     42");  // linked
    lot("2026031000002", "20260310", "     43");  // another product
    lot("2026031100001", "20260311", "     42");  // has a crop already
    lot("2026031300001", "20260313", "     42");  // after the period
    Add(u"DAGTLT"_s, {{1, u"2026031100001"_s}, {2, u"EIGEN"_s}, {3, u"100"_s}, {5, u"001"_s}});
    auto batches = Open(u"DAGPTY"_s);
    auto crops = Open(u"DAGTLT"_s);

    // A blank crop links nothing and returns 0. It runs before the real call because a link left
    // by it would make the batch count as having a crop, and the next call would then return 0
    // too.
    EXPECT_EQ(LinkDayStatementLotsToCrop(*batches, *crops, u"001"_s, u"20260310"_s, u"20260312"_s, u"     42"_s, QString()), 0);
    EXPECT_EQ(LinkDayStatementLotsToCrop(*batches, *crops, u"001"_s, u"20260310"_s, u"20260312"_s, u"     42"_s, u"TA"_s), 1);
    crops.reset();
    EXPECT_EQ(Column(u"DAGTLT"_s, 1), (QStringList{u"2026031100001"_s, u"2026031000001"_s}));
    EXPECT_EQ(Column(u"DAGTLT"_s, 2), (QStringList{u"EIGEN"_s, u"TA"_s}));
    // The new crop record takes over the whole batch: its 500 pieces, and its turnover of 200.000
    // written with two decimals. EIGEN keeps its 100 pieces.
    EXPECT_EQ(Column(u"DAGTLT"_s, 3), (QStringList{u"100"_s, u"500"_s}));
    EXPECT_EQ(Column(u"DAGTLT"_s, 4), (QStringList{QString(), u"200.00"_s}));
}

// Two windows on one batch: the second cannot take the batch's lock while
// the first holds it; a window that moves to another batch frees the first.
TEST_F(DayStatementDetailsTest, ABatchLockKeepsASecondWindowOut)
{
    const int first = NewLockWindowId();
    const int second = NewLockWindowId();
    ASSERT_NE(first, second);
    // The prefixes are separate locks: at the end of a round the second window holds batch 1, and
    // the first still gets batch 1 under the next prefix.
    for (const char *prefix : {kBuyerLockPrefix, kSortingLockPrefix, kCropLockPrefix}) {
        EXPECT_TRUE(LockDayStatementDetails(first, prefix, u"2026031000001"_s)) << prefix;
        EXPECT_FALSE(LockDayStatementDetails(second, prefix, u"2026031000001"_s)) << prefix;
        EXPECT_TRUE(LockDayStatementDetails(second, prefix, u"2026031000002"_s)) << prefix;
        EXPECT_TRUE(LockDayStatementDetails(first, prefix, u"2026031000003"_s)) << prefix;
        EXPECT_TRUE(LockDayStatementDetails(second, prefix, u"2026031000001"_s)) << prefix << ": freed by the move";
    }
    LockTableItem(first, QString(), kLockReleaseAll, false);
    LockTableItem(second, QString(), kLockReleaseAll, false);
}

}  // namespace
