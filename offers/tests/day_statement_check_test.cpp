// The difference code of a day-statement batch against its order line and
// cart loading: one table of cases, each a change to a batch that matches.

#include "offers/day_statement_check.h"

#include "edi/cycle/tests/cycle_test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A clock-sold batch at Naaldwijk that matches its order line in every way.
TDifferenceFigures Matching()
{
    // The batch side holds padded text and the order side bare text, such as "     123" against
    // "123" or "A1 " against "A1". The first case expects no failure from these figures, so the
    // comparison has to ignore the padding.
    TDifferenceFigures f;
    f.auctionCode = u"FH    "_s;
    f.location = u"N"_s;
    f.vbnProduct = u"     123"_s;
    f.productVbn = u"123"_s;
    f.packaging = u"   581"_s;
    f.orderPackaging = u"581"_s;
    f.quality = u"A1 "_s;
    f.orderQuality = u"A1"_s;
    f.sortValues = {u"        60"_s, QString(), QString(), QString()};
    f.orderSortValues = {u" 60"_s, u"   "_s, u"   "_s, u"   "_s};
    f.cartType = u"002"_s;
    f.salesMethod = u"KLK"_s;
    f.letterPackages = f.orderPackages = 10;
    f.piecesPerPackage = 50;
    f.letterPieces = f.orderPieces = 500;
    // The prices differ, 0.40 against 0.30, and the unchanged batch still passes: under sales
    // method KLK this gap does not fail the price check. The cases about the price therefore
    // switch the method first.
    f.letterAveragePrice = 0.40;
    f.orderPrice = 0.30;
    f.letterCarts = f.orderCarts = 1;
    f.letterShelves = f.orderShelves = 3;
    return f;
}

// The code with the given positions (1-based) holding their codes.
QString Code(const QString &kind, std::initializer_list<int> failed)
{
    // Indexed by position minus one, so position 2 reads "Pr" and position 13 reads "Lb". The
    // empty first entry stands for position 1, which the loop does not visit; dropping it would
    // shift the codes by one.
    static const char *const codes[] = {"", "Pr", "S1", "S2", "S3", "S4", "Fu", "Kw", "Af", "As", "Ps", "Kr", "Lb"};
    // Padding the kind to two characters turns an empty kind into two blanks. Twelve positions of
    // a dash and two characters follow, so the length is 2 + 12 x 3 = 38 whichever positions fail.
    QString code = kind.leftJustified(2);
    for (int p = 2; p <= 13; ++p) {
        bool fails = false;
        for (int f : failed)
            fails = fails || f == p;
        code += u'-' + (fails ? QString::fromLatin1(codes[p - 1]) : u"  "_s);
    }
    return code;
}

// `change` edits a fresh copy of Matching(), and the members after it hold the expected outcome.
// `difference` and `recheck` are expected separately: a packaging difference sets the first
// without the second, and a quality difference shows in the code while setting neither.
struct TCase {
    const char *what;
    std::function<void(TDifferenceFigures &)> change;
    QString code;
    bool difference;
    bool recheck;
};

TEST(DifferenceCodeTest, EachCheckFailsOrPassesAsTheAuctionsRulesSay)
{
    // Puts the figures under sales method BB1 with an order price of 0.400, so that `average`
    // alone decides the price check. It overwrites the method and both prices, so a case that
    // wants other values must set them after the call.
    const auto mediation = [](TDifferenceFigures &f, double average) {
        f.salesMethod = u"BB1"_s;
        f.orderPrice = 0.400;
        f.letterAveragePrice = average;
    };
    const TCase cases[] = {
        {"a batch that matches", [](TDifferenceFigures &) {}, Code(u"HB"_s, {}), false, false},
        {"mediation price 0.0019 off passes", [&](TDifferenceFigures &f) { mediation(f, 0.4019); },
         Code(u"HB"_s, {}), false, false},
        {"mediation price 0.002 off fails", [&](TDifferenceFigures &f) { mediation(f, 0.402); },
         Code(u"HB"_s, {11}), true, true},
        {"box price below by 0.002 fails", [&](TDifferenceFigures &f) {
             mediation(f, 0.398);
             f.salesMethod = u"BX2"_s;
         },
         Code(u"HB"_s, {11}), true, true},
        {"a letter price of 0 always passes", [&](TDifferenceFigures &f) { mediation(f, 0); }, Code(u"HB"_s, {}),
         false, false},
        {"mediation does not compare the quality", [&](TDifferenceFigures &f) {
             mediation(f, 0.4);
             f.quality = u"B1"_s;
         },
         Code(u"HB"_s, {}), false, false},
        {"a quality difference shows but the batch stays approved",
         [](TDifferenceFigures &f) { f.quality = u"B1"_s; }, Code(u"HB"_s, {8}), false, false},
        {"a sort value difference shows but decides nothing",
         [](TDifferenceFigures &f) { f.sortValues[0] = u"        70"_s; }, Code(u"HB"_s, {3}), false, false},
        {"a packaging difference rejects yet lets the line be paid",
         [](TDifferenceFigures &f) { f.packaging = u"   999"_s; }, Code(u"HB"_s, {7}), true, false},
        {"another VBN product", [](TDifferenceFigures &f) { f.vbnProduct = u"     124"_s; }, Code(u"HB"_s, {2}),
         true, true},
        {"packages and pieces differ", [](TDifferenceFigures &f) {
             f.letterPackages = 9;
             f.letterPieces = 450;
         },
         Code(u"HB"_s, {9, 10}), true, true},
        {"LOCATIE 19: packages and pieces never fail", [](TDifferenceFigures &f) {
             f.letterPackages = 9;
             f.letterPieces = 450;
             f.packagesFree = true;
         },
         Code(u"HB"_s, {}), false, false},
        {"carts and shelves differ", [](TDifferenceFigures &f) {
             f.letterCarts = 2;
             f.letterShelves = 5;
         },
         Code(u"HB"_s, {12, 13}), true, true},
        {"at FH location E the carts never fail", [](TDifferenceFigures &f) {
             f.letterCarts = 2;
             f.location = u"E"_s;
         },
         Code(u"HB"_s, {}), false, false},
        {"LOCATIE 20: a carts difference passes for a large batch", [](TDifferenceFigures &f) {
             f.letterCarts = 2;
             f.plusCartsFree = true;
             f.largeLot = u"+"_s;
         },
         Code(u"HB"_s, {}), false, false},
        {"LOCATIE 20 without the large-batch flag", [](TDifferenceFigures &f) {
             f.letterCarts = 2;
             f.plusCartsFree = true;
         },
         Code(u"HB"_s, {12}), true, true},
        {"zero order carts: carts and shelves pass", [](TDifferenceFigures &f) {
             f.orderCarts = 0;
             f.letterCarts = 3;
             f.letterShelves = 7;
         },
         Code(u"HB"_s, {}), false, false},
        {"cart type 001 delivered before 01-03-2007 (no order shelves)", [](TDifferenceFigures &f) {
             f.cartType = u"001"_s;
             f.orderShelves = 0;
             f.letterCarts = 2;
             f.letterShelves = 7;
         },
         Code(u"HB"_s, {}), false, false},
        {"cart type 001 delivered later (the layers above the free ones)", [](TDifferenceFigures &f) {
             f.cartType = u"001"_s;
             f.orderShelves = 2;
             f.letterCarts = 2;
             f.letterShelves = 7;
         },
         Code(u"HB"_s, {}), false, false},
        {"a later version does not compare carts and shelves", [](TDifferenceFigures &f) {
             f.versionIsOne = false;
             f.letterCarts = 2;
             f.letterShelves = 7;
         },
         Code(u"HB"_s, {}), false, false},
        {"an FH line over several notes compared through matching carts", [](TDifferenceFigures &f) {
             // With letterField 2 and carts found, the expected code starts with two blanks in
             // place of HB, and the cart figures take part in the comparison: 10 packages, 3
             // layers and 1 cart agree with the order's 10, 3 and 1.
             f.letterField = 2;
             f.cartsFound = true;
             f.cartPackages = 10;
             f.cartLayers = 3;
             f.cartCount = 1;
         },
         Code(QString(), {}), false, false},
        {"an FH line over several notes whose carts differ", [](TDifferenceFigures &f) {
             f.letterField = 2;
             f.cartsFound = true;
             // 8 cart packages fail positions 9 and 10 although letterPackages and letterPieces
             // still equal the order's 10 and 500, so on this path both checks depend on the cart
             // figures.
             f.cartPackages = 8;
             f.cartLayers = 3;
             f.cartCount = 1;
         },
         Code(QString(), {9, 10}), true, true},
    };
    for (const TCase &c : cases) {
        TDifferenceFigures f = Matching();
        c.change(f);
        const TDifferenceOutcome out = BuildDifferenceCode(f);
        EXPECT_EQ(out.code.size(), 38) << c.what;
        EXPECT_EQ(out.code, c.code) << c.what;
        EXPECT_EQ(out.difference, c.difference) << c.what;
        EXPECT_EQ(out.recheck, c.recheck) << c.what;
    }
    // Only the spread FH line whose carts pass is collected for a second look;
    // only mediation and box sales take the order line's quality.
    TDifferenceFigures spread = Matching();
    // Index 20, counted from 0, is the spread line with matching carts. The lookup goes by place,
    // so a case inserted or removed above it makes this pick another row.
    cases[20].change(spread);
    EXPECT_TRUE(BuildDifferenceCode(spread).collect);
    EXPECT_FALSE(BuildDifferenceCode(Matching()).collect);
    EXPECT_FALSE(BuildDifferenceCode(Matching()).takeQuality);
    TDifferenceFigures box = Matching();
    mediation(box, 0.4);
    EXPECT_TRUE(BuildDifferenceCode(box).takeQuality);
}

TEST(DifferenceCodeTest, WithoutAnOrderLineOnlyTheCartsAreCompared)
{
    // Without an order line the outcome rests on the kind as well: BR with twelve blank positions
    // already counts as a difference, while VB with blank positions does not.
    TDifferenceFigures f = Matching();
    EXPECT_EQ(BuildUnmatchedDifferenceCode(f).code, Code(u"BR"_s, {}));
    EXPECT_TRUE(BuildUnmatchedDifferenceCode(f).difference);
    f.cartsFound = true;
    f.cartPackages = 10;
    f.cartLayers = 3;
    EXPECT_EQ(BuildUnmatchedDifferenceCode(f).code, Code(u"VB"_s, {}));
    EXPECT_FALSE(BuildUnmatchedDifferenceCode(f).difference);
    // 8 cart packages against 10 on the letter fail position 9, 2 letter carts fail position 12,
    // and 2 cart layers against 3 letter shelves fail position 13. Position 10 stays blank.
    f.cartPackages = 8;
    f.letterCarts = 2;
    f.cartLayers = 2;
    EXPECT_EQ(BuildUnmatchedDifferenceCode(f).code, Code(u"VB"_s, {9, 12, 13}));
    EXPECT_TRUE(BuildUnmatchedDifferenceCode(f).difference);
    // cartsFound is still true, so the unread cart line alone turns the kind back to BR.
    f.cartLineRead = false;
    EXPECT_EQ(BuildUnmatchedDifferenceCode(f).code.left(2), u"BR"_s);
}

class LetterTotalsTest : public edi_cycle_test::CycleTest {
protected:
    // `more` is laid over the defaults field by field, so a test can override the auction, mark or
    // location as well as add figures. Field 26 starts as J and field 43 holds the company.
    void AddLot(const QString &company, const QString &lot, const QString &letter, const QString &ymd,
                std::map<int, QString> more)
    {
        std::map<int, QString> fields{{1, lot}, {2, letter}, {3, u" 1"_s}, {6, u"FH    "_s}, {12, ymd},
                                      {20, u"N"_s}, {26, u"J"_s}, {43, company}};
        for (const auto &[n, value] : more)
            fields[n] = value;
        Add(u"DAGPTY"_s, fields);
    }
};

TEST_F(LetterTotalsTest, TheNotesTotalsLeaveOutTheCostLineAndOtherAuctionsAndDays)
{
    const auto figures = [](int packages, int pieces, const char *turnover, int carts, int shelves) {
        return std::map<int, QString>{{13, QString::number(packages)}, {11, QString::number(pieces)},
                                      {15, QString::fromLatin1(turnover)}, {47, QString::number(carts)},
                                      {48, QString::number(shelves)}};
    };
    AddLot(u"002"_s, u"2026031000001"_s, u"004711"_s, u"20260310"_s, figures(10, 500, "200.00", 1, 3));
    // Dated one day after the date asked for and still summed, so the totals do not need an equal
    // date; the batch 68 days earlier falls out.
    AddLot(u"002"_s, u"2026031000002"_s, u"004711"_s, u"20260311"_s, figures(4, 200, "90.00", 0, 1));
    // The auction's cost line: one package, no pieces; its cart still counts.
    AddLot(u"002"_s, u"2026031000003"_s, u"004711"_s, u"20260310"_s, figures(1, 0, "-5.00", 1, 0));
    AddLot(u"002"_s, u"2026031000004"_s, u"004711"_s, u"20260101"_s, figures(9, 9, "9.00", 9, 9));  // 68 days before
    std::map<int, QString> vba = figures(9, 9, "9.00", 9, 9);
    vba[6] = u"VBA   "_s;
    AddLot(u"002"_s, u"2026031000005"_s, u"004711"_s, u"20260310"_s, vba);
    // The same letter of the current company is another delivery note.
    AddLot(u"001"_s, u"2026031000006"_s, u"004711"_s, u"20260310"_s, figures(9, 9, "9.00", 9, 9));

    auto lots = Open(u"DAGPTY"_s);
    const TLetterTotals totals =
        SumDayStatementLetter(*lots, u"002"_s, u"004711"_s, u"1"_s, u"20260310"_s, u"FH    "_s);
    // 10 + 4 packages: the cost line's one package is left out, and so is its -5.00, as 285 / 700
    // would round to 0.407. The carts do take it in: 1 + 0 + 1 = 2.
    EXPECT_DOUBLE_EQ(totals.packages, 14);
    EXPECT_DOUBLE_EQ(totals.pieces, 700);
    EXPECT_DOUBLE_EQ(totals.averagePrice, 0.414);  // 290 / 700 rounded
    EXPECT_DOUBLE_EQ(totals.carts, 2);
    EXPECT_DOUBLE_EQ(totals.shelves, 4);

    const QStringList notes{u"002004711 1"_s};
    EXPECT_TRUE(AllLettersApproved(*lots, u"20260310"_s, u"FH    "_s, notes));
    SetField(u"DAGPTY"_s, 26, u"N"_s);  // the first record: batch 1
    EXPECT_FALSE(AllLettersApproved(*lots, u"20260310"_s, u"FH    "_s, notes));
    // Batch 1 is open by now, but a note with a blank letter names no batches and does not block
    // the approval.
    EXPECT_TRUE(AllLettersApproved(*lots, u"20260310"_s, u"FH    "_s, {u"002      1"_s}));
}

TEST_F(LetterTotalsTest, ARunTakesTheBatchesNotYetApprovedOfEveryCompany)
{
    // The run is handed the BEDRF table for its companies, so 002 is added there before its
    // batches can be expected.
    Add(u"BEDRF"_s, {{1, u"002"_s}, {2, u"Tweede bedrijf"_s}});
    const QString today = ProgramToday().toString(u"yyyyMMdd"_s);
    // Thirty days back lies outside the limited run, for which INSTEL field 89 is set to 5 further
    // down, and inside the full one.
    const QString old = ProgramToday().addDays(-30).toString(u"yyyyMMdd"_s);
    AddLot(u"001"_s, u"L1"_s, u"000001"_s, today, {{26, u"O"_s}});
    AddLot(u"001"_s, u"L2"_s, u"000002"_s, today, {{26, u"N"_s}});
    AddLot(u"001"_s, u"L3"_s, u"000003"_s, today, {{26, u"J"_s}});
    AddLot(u"001"_s, u"L4"_s, u"000004"_s, old, {{26, u"O"_s}});
    AddLot(u"002"_s, u"L5"_s, u"000005"_s, today, {{26, u"O"_s}});
    // Approved batches before and after the others, of both companies, and
    // one without a mark (it comes before them in the batches' order).
    AddLot(u"001"_s, u"L7"_s, u"000007"_s, old, {{26, u"J"_s}});
    AddLot(u"001"_s, u"L8"_s, u"000008"_s, today, {{26, u"J"_s}});
    AddLot(u"001"_s, u"L6"_s, u"000006"_s, today, {{26, QString()}});
    AddLot(u"002"_s, u"L9"_s, u"000009"_s, today, {{26, u"J"_s}});
    auto companies = Open(u"BEDRF"_s);
    auto lots = Open(u"DAGPTY"_s);
    const auto collect = [&](bool all) {
        QStringList numbers, owners;
        const int count = CollectDayStatementLotsToCheck(*companies, *lots, nullptr, numbers, owners, all);
        EXPECT_EQ(count, numbers.size());
        QStringList taken;
        for (int i = 0; i < numbers.size(); ++i)
            taken << owners[i] + u' ' + numbers[i].trimmed();
        return taken;
    };
    SetField(u"INSTEL"_s, 89, u"5"_s);
    EXPECT_EQ(collect(false), (QStringList{u"001 L1"_s, u"001 L2"_s, u"002 L5"_s}));
    // The full run adds L6 without a mark and the old L4, and its order goes by mark within a
    // company: blank, N, then O with the older batch first. The J batches stay out of both runs.
    EXPECT_EQ(collect(true), (QStringList{u"001 L6"_s, u"001 L2"_s, u"001 L4"_s, u"001 L1"_s, u"002 L5"_s}));
    // A blank field 89 sets no limit, so the run without `all` takes the same batches in the same
    // order.
    SetField(u"INSTEL"_s, 89, QString());
    EXPECT_EQ(collect(false), collect(true));
}

}  // namespace
