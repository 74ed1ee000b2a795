// The split of a day-statement batch over the crops of its order lines and
// the recalculation of the last days' batches. Real tables in a fresh data
// directory.

#include "offers/crop_yields.h"

#include "edi/cycle/tests/cycle_test_support.h"

using namespace Qt::StringLiterals;

namespace {

// The batch that both tests split and that Split reads when no number is given. Rows of other
// batches are filtered out by this number.
const QString kLot = u"2026031000001"_s;

class CropYieldsTest : public edi_cycle_test::CycleTest {
protected:
    // DAGTLT of the batch as "code pieces amount", in key order.
    QStringList Split(const QString &lot = kLot)
    {
        // Index 1 supplies the order of the rows, so the expected lists below depend on it. The
        // amount is taken as the field's text, which is why expectations spell out both decimals.
        QStringList rows;
        auto crops = Open(u"DAGTLT"_s);
        crops->SetIndexNr(1);
        for (crops->First(); !crops->Eof(); crops->Next()) {
            if (crops->GetFieldText(1).trimmed() != lot)
                continue;
            rows << crops->GetFieldText(2).trimmed() + u' ' + crops->GetFieldText(3).trimmed() + u' ' +
                        crops->GetFieldText(4).trimmed();
        }
        return rows;
    }
    static TStrNumList List(std::initializer_list<std::pair<const char *, double>> pairs)
    {
        TStrNumList list;
        for (const auto &[code, pieces] : pairs)
            list.AddNumber(QString::fromLatin1(code), pieces);
        return list;
    }
};

TEST_F(CropYieldsTest, ABatchIsSplitOverItsCropsInProportionWhenThePiecesDiffer)
{
    // The "before" rows are written with an amount of 1.00, which no split of 200.00 here yields.
    // A row "C 100 1.00" afterwards therefore proves the earlier split was left alone.
    struct TCase {
        const char *what;
        std::vector<std::pair<const char *, double>> before;  // an earlier split
        std::vector<std::pair<const char *, double>> list;
        bool final;
        bool same;
        QStringList split;
    };
    // First case: the list adds up to 110 for a batch of 100 pieces. A gets 60 x 100 / 110 = 54.5,
    // rounded to 55, and B the other 45. Amounts follow the list and not the rounded pieces:
    // 200.00 x 60 / 110 = 109.09, where 55 pieces would have given 110.00. The result is false
    // whenever the list's total differs from the batch's pieces, an empty list included.
    const TCase cases[] = {
        {"100 over A 60 and B 50", {}, {{"A", 60}, {"B", 50}}, true, false,
         {u"A 55 109.09"_s, u"B 45 90.91"_s}},
        {"pieces that add up stay as they are", {}, {{"A", 60}, {"B", 40}}, true, true,
         {u"A 60 120.00"_s, u"B 40 80.00"_s}},
        {"a provisional split is not renewed", {{"C", 100}}, {{"A", 60}, {"B", 50}}, false, false,
         {u"C 100 1.00"_s}},
        {"a final split is made again", {{"C", 100}}, {{"A", 60}, {"B", 40}}, true, true,
         {u"A 60 120.00"_s, u"B 40 80.00"_s}},
        {"an empty list on a final batch removes the split", {{"C", 100}}, {}, true, false, {}},
    };
    for (const TCase &c : cases) {
        auto crops = Open(u"DAGTLT"_s);
        crops->SetIndexNr(1);
        // The cases share one data directory, so the rows of the previous case have to go first.
        // Otherwise the provisional case would find A and B from the case before it besides its
        // own C.
        crops->BlankRecordsWithKey(std::array<QString, 2>{u"001"_s, kLot}, TKeyFields{2, 5, 1});
        for (const auto &[code, pieces] : c.before)
            Add(u"DAGTLT"_s, {{1, kLot}, {2, QString::fromLatin1(code)}, {3, QString::number(pieces)},
                              {4, u"1.00"_s}, {5, u"001"_s}});
        TStrNumList list;
        for (const auto &[code, pieces] : c.list)
            list.AddNumber(QString::fromLatin1(code), pieces);
        // The last two arguments are the batch's amount and its pieces.
        EXPECT_EQ(DistributeLotOverCrops(crops.get(), u"001"_s, kLot, list, c.final, 200.00, 100), c.same)
            << c.what;
        EXPECT_EQ(Split(), c.split) << c.what;
    }
    // No batch number: nothing happens, and the batch counts as matching.
    EXPECT_TRUE(DistributeLotOverCrops(nullptr, u"001"_s, QString(), List({{"A", 1}}), true, 1, 5));
}

TEST_F(CropYieldsTest, TheRecalculationSplitsTheLastDaysBatchesAndLogsThePiecesDifferences)
{
    // This field gives the number of days to look back: 5 here, and 0 once it is emptied further
    // down.
    SetField(u"INSTEL"_s, 111, u"5"_s);
    const QString today = ProgramToday().toString(u"yyyyMMdd"_s);
    const QString longAgo = ProgramToday().addDays(-30).toString(u"yyyyMMdd"_s);
    Add(u"LOCATIE"_s, {{1, u"FH    "_s}, {2, u"N"_s}, {3, u"Naaldwijk"_s}});
    // Order 1 delivered letter 004711 with crops A (60) and B (50).
    Add(u"ORDER"_s, {{1, u"001"_s}, {2, u"     1"_s}, {13, u"FH    N"_s}, {39, u"N"_s}});
    // A lot split into two partial lines of the crops.
    int line = 0;
    for (const auto &[crop, packages] : {std::pair{"LOT", 11}, std::pair{"A", 6}, std::pair{"B", 5}}) {
        ++line;
        Add(u"ORDREG"_s, {{1, u"001     1"_s}, {2, u"     1"_s}, {3, QString::number(line).rightJustified(3)},
                          {4, QString::number(line).rightJustified(3)}, {26, line == 1 ? u"P"_s : u"D"_s},
                          {67, QString::fromLatin1(crop)}, {12, QString::number(packages).rightJustified(7)},
                          {11, u"  10"_s}, {29, u"004711"_s}, {56, u" 1"_s}});
    }
    // Letter and sequence (fields 2 and 3) match fields 29 and 56 of the order lines. The batches
    // differ only in number, date and letter, so only the last two can decide which are
    // recalculated.
    const auto addLot = [&](const QString &lot, const QString &ymd, const QString &letter) {
        Add(u"DAGPTY"_s, {{1, lot}, {2, letter}, {3, u" 1"_s}, {6, u"FH    "_s}, {20, u"N"_s}, {12, ymd},
                          {11, u"       100"_s}, {15, u"      200.00"_s}, {19, u"J"_s}, {43, u"001"_s}});
    };
    addLot(kLot, today, u"004711"_s);
    addLot(u"2026010100001"_s, longAgo, u"004711"_s);  // before the window
    addLot(u"2026031000002"_s, today, QString());      // no letter

    TCropYieldRun run;
    ASSERT_TRUE(RecalculateCropYields(nullptr, &run));
    EXPECT_EQ(run.days, 5);
    EXPECT_EQ(run.batches, 1);
    // The lines' 110 pieces against the batch's 100 give a warning, yet the batch is still split.
    EXPECT_EQ(run.warnings, 1);
    EXPECT_EQ(Split(), (QStringList{u"A 55 109.09"_s, u"B 45 90.91"_s}));
    EXPECT_TRUE(Split(u"2026010100001"_s).isEmpty());
    const QString log = LoggedMessages().join(u'\n');
    EXPECT_TRUE(log.contains(u"Stuksverschil teelt(en) bij dagafschrift met briefnummer: 004711  1"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"Van 1 dagafschriften in de afgelopen 5 dagen zijn de teeltopbrengsten (her)berekend"_s));
    EXPECT_TRUE(log.contains(u"Waarschuwing: bij 1 dagafschrift(en) komt het aantal stuks niet overeen"_s));

    // Without the setting only today's batches count, and none there says so.
    SetField(u"INSTEL"_s, 111, QString());
    // A window of 0 days still includes today, so the date has to move back before no batch is
    // left.
    SetField(u"DAGPTY"_s, 12, longAgo);
    // Finding nothing is still a success, and the reused result goes from 1 batch to 0.
    ASSERT_TRUE(RecalculateCropYields(nullptr, &run));
    EXPECT_EQ(run.batches, 0);
    EXPECT_TRUE(LoggedMessages().join(u'\n').contains(
        u"Geen dagafschriften aangetroffen in de afgelopen 0 dagen om te (her)berekenen"_s));
}

}  // namespace
