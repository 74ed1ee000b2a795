// How the carts of an order are spread over delivery notes: the decision per
// cart, the letters they make and the commit lines those leave.

#include "logistics/delivery_note_assembly.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// ---- the decision for one cart ------------------------------------------------------------------

enum class Method { Clock, Direct, Mediation, Box, Other };

// One row describes the state before a cart, the cart itself and the expected outcome. The
// previous product kind and auction group are not in the row: the test sets them to "S" and "A1",
// so a row with "P" or "B2" stands for a change of kind or group.
struct ClassifyCase {
    const char *name;
    Method method;
    const char *auction;
    bool grouping;
    // The previous cart and the letter.
    bool firstCart;
    const char *previousCart;
    const char *previousLine;
    double previousLineCarts;
    int letterCarts;
    bool letterGroupBatch;
    // This cart.
    const char *cart;
    const char *line;
    const char *groupMark;
    const char *lineKind;
    double lineCarts;
    const char *productKind;
    const char *auctionGroup;
    int batchIndex;
    // The number of batches a letter may hold. Above six it has no further effect: with a limit of
    // 8 and index 6 the next line still starts another letter.
    int limit;
    TCartDecision expected;
    bool extraLv;
    // The index is checked apart from the decision because it is raised before it is compared with
    // the limit. With a full letter of 4 it therefore ends at 5, although no fifth batch is made.
    int batchIndexAfter;
};

class ClassifyCartTest : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyCartTest, PlacesTheCartAsTheRulesSay)
{
    // For Method::Other the four flags set from it stay false, which is how the row "OtherMethod"
    // reaches the decision None.
    const ClassifyCase &c = GetParam();
    TLetterAssembly state;
    state.auctionCode = QString::fromUtf8(c.auction);
    state.grouping = c.grouping;
    state.firstCart = c.firstCart;
    state.previousCart = QString::fromUtf8(c.previousCart);
    state.previousLine = QString::fromUtf8(c.previousLine);
    state.previousLineCarts = c.previousLineCarts;
    state.previousProductKind = u"S"_s;
    state.previousAuctionGroup = u"A1"_s;
    state.batchIndex = c.batchIndex;
    TAanvoerbrief letter;
    letter.IsClock = c.method == Method::Clock;
    letter.IsDirect = c.method == Method::Direct;
    letter.IsMediation = c.method == Method::Mediation;
    letter.IsBox = c.method == Method::Box;
    letter.CartCount = c.letterCarts;
    letter.GroupBatch = c.letterGroupBatch;
    TAssemblyCart cart;
    cart.cartNumber = QString::fromUtf8(c.cart);
    cart.lineNumber = QString::fromUtf8(c.line);
    cart.groupMark = QString::fromUtf8(c.groupMark);
    cart.lineKind = QString::fromUtf8(c.lineKind);
    cart.lineCarts = c.lineCarts;
    cart.productKind = QString::fromUtf8(c.productKind);
    cart.auctionGroup = QString::fromUtf8(c.auctionGroup);
    // ClassifyCart changes the batch index in the state it is given, so the state is built afresh
    // for each row and inspected after the call.
    const TCartClassification result = ClassifyCart(state, letter, cart, c.limit);
    // Compared as integers so that a failure prints two readable numbers.
    EXPECT_EQ(int(result.decision), int(c.expected));
    EXPECT_EQ(result.extraLvLetter, c.extraLv);
    EXPECT_EQ(state.batchIndex, c.batchIndexAfter);
}

using D = TCartDecision;
// Auction codes are padded with blanks to six positions, here and in the state of the assembly
// tests.
constexpr const char *FH = "FH    ";
constexpr const char *VBA = "VBA   ";

// For a clock cart the next line raises index 1 to 2, which fits in 4 and gives a new batch; from
// 4 it becomes 5 and a follow-up letter starts. An ungrouped box goes by the line: another cart on
// the same line stays in the batch. When such a box letter is full, it gets a follow-up if it
// holds one cart, but a new letter if it holds two. Several rows differ in a single value from a
// neighbour, so change them with that neighbour in view.
INSTANTIATE_TEST_SUITE_P(
    Rules, ClassifyCartTest,
    ::testing::Values(
        // name, method, auction, grouping, first, prevCart, prevLine, prevLineCarts, letterCarts, letterGB,
        // cart, line, mark, kind, lineCarts, productKind, group, index, limit, expected, lv, indexAfter
        ClassifyCase{"FirstCart", Method::Clock, FH, true, true, "", "", 0, 0, false, "1", "1", "N", "P", 1, "S", "A1",
                     1, 4, D::NewLetter, false, 1},
        ClassifyCase{"ClockKindChanged", Method::Clock, FH, true, false, "1", "1", 1, 1, false, "1", "2", "N", "P", 1,
                     "P", "A1", 1, 4, D::NewLetter, false, 1},
        ClassifyCase{"NinetyNineCarts", Method::Clock, FH, true, false, "1", "1", 1, 99, false, "1", "1", "N", "P", 1,
                     "S", "A1", 1, 4, D::NewLetter, false, 1},
        ClassifyCase{"GroupBatchLetterOtherMark", Method::Mediation, FH, true, false, "1", "1", 1, 1, true, "1", "1",
                     "N", "P", 1, "S", "A1", 1, 4, D::NewLetter, false, 1},
        ClassifyCase{"ClockGroupSameLine", Method::Clock, FH, true, false, "1", "1", 1, 1, true, "2", "1", "J", "P", 1,
                     "S", "A1", 1, 4, D::FollowUpLetter, false, 1},
        ClassifyCase{"ClockGroupOtherLine", Method::Clock, FH, true, false, "1", "1", 1, 1, true, "2", "2", "J", "P",
                     1, "S", "A1", 1, 4, D::NewLetter, false, 1},
        ClassifyCase{"VbaDirectGroupOtherLineAsksLv", Method::Direct, VBA, true, false, "1", "1", 1, 1, true, "2", "2",
                     "J", "L", 1, "S", "A1", 1, 4, D::NewLetter, true, 1},
        ClassifyCase{"VbaDirectGroupPLineNoLv", Method::Direct, VBA, true, false, "1", "1", 1, 1, true, "2", "2", "J",
                     "P", 1, "S", "A1", 1, 4, D::NewLetter, false, 1},
        ClassifyCase{"ClockGroupChanged", Method::Clock, FH, true, false, "1", "1", 1, 1, false, "1", "2", "N", "P", 1,
                     "S", "B2", 1, 4, D::NewLetter, false, 1},
        ClassifyCase{"ClockCartChanged", Method::Clock, FH, true, false, "1", "1", 1, 1, false, "2", "1", "N", "P", 1,
                     "S", "A1", 1, 4, D::FollowUpLetter, false, 1},
        ClassifyCase{"ClockCartChangedNoCarts", Method::Clock, FH, true, false, "1", "1", 0, 1, false, "2", "1", "N",
                     "P", 1, "S", "A1", 1, 4, D::NewLetter, false, 1},
        ClassifyCase{"VbaClockCartChanged", Method::Clock, VBA, true, false, "1", "1", 1, 1, false, "2", "1", "N", "P",
                     1, "S", "A1", 1, 4, D::NewLetter, false, 1},
        ClassifyCase{"ClockSameCartNextLine", Method::Clock, FH, true, false, "1", "1", 1, 1, false, "1", "2", "N",
                     "P", 1, "S", "A1", 1, 4, D::NewBatch, false, 2},
        ClassifyCase{"ClockBatchesFull", Method::Clock, FH, true, false, "1", "1", 1, 1, false, "1", "2", "N", "P", 1,
                     "S", "A1", 4, 4, D::FollowUpLetter, false, 5},
        ClassifyCase{"ClockSameCartSameLine", Method::Clock, FH, true, false, "1", "1", 1, 1, false, "1", "1", "N",
                     "P", 1, "S", "A1", 1, 4, D::SameBatch, false, 1},
        ClassifyCase{"MediationBothChanged", Method::Mediation, FH, true, false, "1", "1", 1, 1, false, "2", "2", "N",
                     "P", 1, "S", "A1", 1, 4, D::NewLetter, false, 1},
        ClassifyCase{"MediationCartChanged", Method::Mediation, FH, true, false, "1", "1", 1, 1, false, "2", "1", "N",
                     "P", 1, "S", "A1", 1, 4, D::FollowUpLetter, false, 1},
        ClassifyCase{"VbaMediationCartChanged", Method::Mediation, VBA, true, false, "1", "1", 1, 1, false, "2", "1",
                     "N", "P", 1, "S", "A1", 1, 4, D::NewLetter, false, 1},
        ClassifyCase{"VbaMediationGroupCartChanged", Method::Mediation, VBA, true, false, "1", "1", 1, 1, false, "2",
                     "1", "J", "P", 1, "S", "A1", 1, 4, D::FollowUpLetter, false, 1},
        ClassifyCase{"BoxGroupedCartChanged", Method::Box, FH, true, false, "1", "1", 1, 1, false, "2", "1", "J", "P",
                     1, "S", "A1", 1, 4, D::FollowUpLetter, false, 1},
        ClassifyCase{"BoxGroupedCartChangedNoMark", Method::Box, FH, true, false, "1", "1", 1, 1, false, "2", "1", " ",
                     "P", 1, "S", "A1", 1, 4, D::NewLetter, false, 1},
        ClassifyCase{"BoxUngroupedNextLine", Method::Box, FH, false, false, "1", "1", 1, 1, false, "1", "2", " ", "P",
                     1, "S", "A1", 3, 4, D::NewBatch, false, 4},
        ClassifyCase{"BoxUngroupedFullOneCart", Method::Box, FH, false, false, "1", "1", 1, 1, false, "1", "2", " ",
                     "P", 1, "S", "A1", 4, 4, D::FollowUpLetter, false, 5},
        ClassifyCase{"BoxUngroupedFullTwoCarts", Method::Box, FH, false, false, "1", "1", 1, 2, false, "1", "2", " ",
                     "P", 1, "S", "A1", 4, 4, D::NewLetter, false, 5},
        ClassifyCase{"BoxUngroupedNewCartNoCarts", Method::Box, FH, false, false, "1", "1", 0, 1, false, "2", "2", " ",
                     "P", 1, "S", "A1", 1, 4, D::NewLetter, false, 2},
        ClassifyCase{"BoxUngroupedSameLine", Method::Box, FH, false, false, "1", "1", 1, 1, false, "2", "1", " ", "P",
                     1, "S", "A1", 1, 4, D::SameBatch, false, 1},
        ClassifyCase{"VbaBoxLineWithoutCarts", Method::Box, VBA, false, false, "1", "1", 1, 1, false, "1", "2", " ",
                     "P", 0, "S", "A1", 1, 4, D::NewBatch, false, 2},
        ClassifyCase{"VbaBoxLineWithCarts", Method::Box, VBA, false, false, "1", "1", 1, 1, false, "1", "2", " ", "P",
                     1, "S", "A1", 1, 4, D::NewLetter, false, 1},
        ClassifyCase{"LimitAboveSixStopsAtSix", Method::Clock, FH, true, false, "1", "1", 1, 1, false, "1", "2", "N",
                     "P", 1, "S", "A1", 6, 8, D::FollowUpLetter, false, 7},
        ClassifyCase{"OtherMethod", Method::Other, FH, true, false, "1", "1", 1, 1, false, "1", "2", "N", "P", 1, "S",
                     "A1", 1, 4, D::None, false, 1}),
    [](const ::testing::TestParamInfo<ClassifyCase> &p) { return std::string(p.param.name); });

// ---- whole orders -------------------------------------------------------------------------------------

class AssemblyTest : public ::testing::Test {
protected:
    // Gives an ordinary ungrouped cart of order 123; a test overwrites the fields it is about. The
    // mark "N", kind "S" and group "G1" are the same for each cart, so they cause no new letter by
    // themselves.
    TAssemblyCart Cart(const QString &cartNumber, const QString &line, int packages, int layers = 5)
    {
        TAssemblyCart cart;
        cart.cartKey = u"001   123"_s + cartNumber.rightJustified(3, QLatin1Char(' ')) + line;
        cart.cartNumber = cartNumber;
        cart.cartId = u"  4711"_s;
        cart.packages = packages;
        cart.layers = layers;
        cart.orderKey = u"001   123"_s;
        cart.lineNumber = line.rightJustified(3, QLatin1Char(' '));
        cart.lineKind = u"P"_s;
        cart.groupMark = u"N"_s;
        cart.quality = u"A1"_s;
        cart.auctionGroup = u"G1"_s;
        cart.lineCarts = 1;
        cart.productKind = u"S"_s;
        cart.supplier = u"   100"_s;
        return cart;
    }

    // Places the carts; each letter left is "printed": it gets the next
    // number and its commit lines are recorded.
    void Place(const std::vector<TAssemblyCart> &carts, int limit)
    {
        // A failed ASSERT leaves Place but not the calling test, and it skips the last flush. The
        // tests therefore check the number of printed letters before they index into them.
        for (const TAssemblyCart &cart : carts)
            ASSERT_NE(int(PlaceCart(m_state, m_letter, cart, limit, m_flush)), int(TCartDecision::None));
        // PlaceCart hands over a letter when the next one starts, so the last letter is still open
        // after the loop and has to be flushed here.
        m_flush(m_letter);
    }

    // The state and the open letter carry over from one cart to the next, so a test sets the
    // auction, cart type and method before it calls Place.
    TLetterAssembly m_state;
    TAanvoerbrief m_letter;
    int m_nextNumber = 100001;
    std::vector<TAanvoerbrief> m_printed;
    TStrList m_commits;
    // The order of the steps matters. The number is written into the letter itself, because a
    // follow-up letter refers to it as its main letter number. It also has to be there before the
    // commit lines are made, since a letter without number yields none.
    TLetterFlush m_flush = [this](TAanvoerbrief &letter) {
        if (letter.LetterNumber.trimmed().isEmpty())
            letter.LetterNumber = QString::number(m_nextNumber++);
        // A copy is kept, because the same m_letter is filled again for the next carts.
        m_printed.push_back(letter);
        AppendCommitLines(m_state, letter, m_commits);
    };
};

TEST_F(AssemblyTest, BoxWithoutGroupingFillsFourBatchesThenFollowsUp)
{
    m_state.auctionCode = u"FH    "_s;
    m_state.orderCartType = u"003"_s;
    m_letter.IsBox = true;
    std::vector<TAssemblyCart> carts;
    for (int line = 1; line <= 5; ++line) {
        // The packages run from 10 to 14, so each batch can be recognised by its count. The first
        // four add up to 46 and the fifth leaves 14 for the second letter.
        carts.push_back(Cart(u"1"_s, QString::number(line), 9 + line));
        carts.back().groupMark = u" "_s;
    }
    Place(carts, 4);
    ASSERT_EQ(m_printed.size(), 2u);
    const TAanvoerbrief &first = m_printed[0];
    for (int slot = 1; slot <= 4; ++slot) {
        EXPECT_EQ(first.Batch(slot).Sequence, slot);
        EXPECT_EQ(first.Batch(slot).Packages, 9 + slot);
    }
    EXPECT_FALSE(first.Batch(5).InUse());
    EXPECT_EQ(first.TotalPackages, 46);
    const TAanvoerbrief &second = m_printed[1];
    EXPECT_EQ(second.MainLetterNumber, u"100001"_s);
    // The sequence counts on across the letters: the fifth line is in the first batch of the
    // second letter but keeps number 5.
    EXPECT_EQ(second.Batch(1).Sequence, 5);
    EXPECT_EQ(second.GroupSequence, 2);
    EXPECT_EQ(second.TotalPackages, 14);
}

TEST_F(AssemblyTest, ClockGroupBatchGivesFollowUpLettersPerCart)
{
    m_state.auctionCode = u"FH    "_s;
    m_state.orderCartType = u"001"_s;
    m_state.grouping = true;
    m_letter.IsClock = true;
    std::vector<TAssemblyCart> carts;
    // Three carts of one line with the mark "J". The first opens a letter, and the second and
    // third are follow-ups because the line stays the same.
    for (const char *number : {"1", "2", "3"}) {
        TAssemblyCart cart = Cart(QString::fromUtf8(number), u"1"_s, 20, 6);
        cart.groupMark = u"J"_s;
        cart.lineCarts = 3;
        // The totals of the line come with each cart: 3 times 20 packages and 3 times 6 shelves.
        // They are needed at once, because the first letter is flushed before the second and third
        // cart have been seen.
        cart.linePackages = 60;
        cart.lineShelves = 18;
        carts.push_back(cart);
    }
    Place(carts, 4);
    ASSERT_EQ(m_printed.size(), 3u);
    // The first letter carries the group totals, less the free shelves.
    EXPECT_EQ(m_printed[0].GroupCarts, 3);
    EXPECT_EQ(m_printed[0].GroupPackages, 60);
    // Three shelves per cart are taken off for this cart type. The group goes from 18 to 9, and
    // the first cart on its own from 6 to 3.
    EXPECT_EQ(m_printed[0].GroupShelves, 18 - 3 * 3);
    EXPECT_EQ(m_printed[0].Shelves, 3);
    EXPECT_TRUE(m_printed[0].MainLetterNumber.isEmpty());
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(m_printed[size_t(i)].MainLetterNumber, u"100001"_s);
        EXPECT_EQ(m_printed[size_t(i)].GroupSequence, i + 1);
        // Unlike in the box test, the batch sequence stays 1, because the three carts belong to
        // the same order line.
        EXPECT_EQ(m_printed[size_t(i)].Batch(1).Sequence, 1);
        EXPECT_EQ(m_printed[size_t(i)].TotalPackages, 20);
    }
}

TEST_F(AssemblyTest, TwoRecordsOfOneCartOnOneLineShareTheBatch)
{
    m_state.auctionCode = u"FH    "_s;
    m_state.orderCartType = u"001"_s;
    m_letter.IsClock = true;
    TAssemblyCart first = Cart(u"1"_s, u"1"_s, 10, 6);
    TAssemblyCart second = Cart(u"1"_s, u"1"_s, 5, 4);
    // A key of its own makes this a second record of the same cart. Cart and line number are
    // equal, so it joins the batch, and 10 and 5 packages become 15.
    second.cartKey = u"001   123  1  2"_s;
    Place({first, second}, 4);
    ASSERT_EQ(m_printed.size(), 1u);
    EXPECT_EQ(m_printed[0].Batch(1).CartKeys.Count(), 2);
    EXPECT_EQ(m_printed[0].Batch(1).Packages, 15);
    EXPECT_EQ(m_printed[0].Shelves, 4);
    // Each cart record gives a K line and the batch gives one R line. Both start with the letter
    // number and the batch in two positions; then follows the cart key for K, and the order key
    // with the padded line number for R.
    EXPECT_EQ(m_commits.Count(), 3);
    EXPECT_EQ(m_commits.Get(0), u"K100001 1001   123  11"_s);
    EXPECT_EQ(m_commits.Get(1), u"K100001 1001   123  1  2"_s);
    EXPECT_EQ(m_commits.Get(2), u"R100001 1001   123  1"_s);
}

TEST_F(AssemblyTest, FullClockLetterOfFloraHollandCarriesItsPackages)
{
    m_state.auctionCode = u"FH    "_s;
    m_state.orderCartType = u"001"_s;
    m_letter.IsClock = true;
    // With a limit of 1 the second line no longer fits, so a follow-up letter starts. The first
    // letter then shows 0 packages and its 10 move on to the last one, which shows 10 + 11 = 21.
    Place({Cart(u"1"_s, u"1"_s, 10), Cart(u"1"_s, u"2"_s, 11)}, 1);
    ASSERT_EQ(m_printed.size(), 2u);
    EXPECT_EQ(m_printed[0].TotalPackages, 0);
    EXPECT_EQ(m_printed[1].TotalPackages, 21);
    EXPECT_EQ(m_printed[1].Batch(1).Sequence, 2);
}

TEST_F(AssemblyTest, VonLetterStampsTheBatchSequence)
{
    m_state.auctionCode = u"VON   "_s;
    m_letter.LetterNumber = u"200001"_s;
    // Sequence 7 in batch 1 makes the two numbers distinguishable: the VON line gets " 7", the FH
    // line further down gets " 1", the place of the batch on the letter.
    m_letter.Batch(1).Sequence = 7;
    m_letter.Batch(1).OrderKey = u"001   123"_s;
    m_letter.Batch(1).LineNumber = u"  1"_s;
    TStrList lines;
    AppendCommitLines(m_state, m_letter, lines);
    // The batch has an order line but no cart keys, so there is an R line and no K line.
    ASSERT_EQ(lines.Count(), 1);
    EXPECT_EQ(lines.Get(0), u"R200001 7001   123  1"_s);
    m_state.auctionCode = u"FH    "_s;
    lines.Clear();
    AppendCommitLines(m_state, m_letter, lines);
    EXPECT_EQ(lines.Get(0), u"R200001 1001   123  1"_s);
    // A letter without number leaves nothing.
    m_letter.LetterNumber.clear();
    // AppendCommitLines adds to the list it gets, so the list is emptied before each new check.
    lines.Clear();
    AppendCommitLines(m_state, m_letter, lines);
    EXPECT_EQ(lines.Count(), 0);
}

} // namespace
