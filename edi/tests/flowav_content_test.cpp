// What stands inside the delivery-note messages: the codes of the variant,
// the segments of one delivery note and the cart segments.

#include "edi/flowav_writer.h"

#include "edi/tests/flowav_test_support.h"
#include "edi/tests/unoa_checker.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// ---- document, function and ABM codes -----------------------------------------------------

struct CodeCase {
    // Becomes the last part of the test's name, so it must be unique and hold only characters that
    // GoogleTest allows in a name.
    const char *name;
    // Filled with blanks to six characters, as the sales method is to three ("DV "). The test
    // hands both over unchanged, so a new row needs the same padding.
    const char *auction;
    const char *method;
    const char *kind;
    // The rows use J, N, + and blank. On the clock at FH, J turns ABM code 1 into 2, and + gives 8
    // for kind S and 9 for kind P.
    const char *mark;
    bool agp;
    bool lineL;
    // Decides the function code and nothing else in these rows: O and an empty kind give 9, V
    // gives 3, A gives 5 and D gives 2, while document code 102 and ABM code 1 stay the same.
    const char *mutation;
    // Empty when no document code belongs to the combination. The function code is still expected
    // then, so the three codes are derived independently of each other.
    const char *document;
    const char *function;
    const char *abm;
};

class FlowavCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(FlowavCodeTest, FollowTheAuctionAndSalesMethod)
{
    const CodeCase &c = GetParam();
    TFlowavContext context;
    context.auctionCode = QString::fromUtf8(c.auction);
    context.salesMethod = QString::fromUtf8(c.method);
    context.productKind = QString::fromUtf8(c.kind);
    context.largeBatchMark = QString::fromUtf8(c.mark);
    context.agpPlusLocation = c.agp;
    context.lineKindL = c.lineL;
    context.mutationKind = QString::fromUtf8(c.mutation);
    // The codes come from the context alone, so these cases need no writer, table or file.
    const TFlowavCodes codes = DeriveFlowavCodes(context);
    EXPECT_EQ(codes.documentCode, QString::fromUtf8(c.document));
    EXPECT_EQ(codes.functionCode, QString::fromUtf8(c.function));
    EXPECT_EQ(codes.abmCode, QString::fromUtf8(c.abm));
}

// Several rows differ in one input to pin down what it does. The AGP flag leaves mediation at FH
// on ABM code 5 but moves it from 5 to 7 at VBA. Line kind L changes the document code of a direct
// sale at VBA from 102 to 104. FAC at FH loses its document code but keeps ABM code 1, whereas
// auction PLA loses both.
INSTANTIATE_TEST_SUITE_P(
    Variants, FlowavCodeTest,
    ::testing::Values(
        CodeCase{"FhClockCut", "FH    ", "KLK", "S", " ", false, false, "O", "102", "9", "1"},
        CodeCase{"FhClockLargeBatch", "FH    ", "KLK", "S", "J", false, false, "O", "102", "9", "2"},
        CodeCase{"FhClockPlusCut", "FH    ", "KLK", "S", "+", false, false, "O", "102", "9", "8"},
        CodeCase{"FhClockPlusPot", "FH    ", "KBK", "P", "+", false, false, "O", "102", "9", "9"},
        CodeCase{"FhDirectPot", "FH    ", "DV ", "P", "N", false, false, "O", "102", "9", "3"},
        CodeCase{"FhClockService", "FH    ", "KLS", "S", " ", false, false, "O", "108", "9", "10"},
        CodeCase{"FhMediation", "FH    ", "BB ", "S", " ", false, false, "O", "103", "9", "5"},
        CodeCase{"FhMediationAgpPlus", "FH    ", "BB ", "S", " ", true, false, "O", "103", "9", "5"},
        CodeCase{"FhBox", "FH    ", "BOX", "S", " ", false, false, "O", "103", "9", "6"},
        CodeCase{"FhGroup36", "FH    ", "BB3", "S", " ", false, false, "O", "103", "9", "7"},
        CodeCase{"FhGroup456", "FH    ", "BB4", "S", " ", false, false, "O", "106", "9", "5"},
        CodeCase{"FhGroup25Box", "FH    ", "BX5", "S", " ", false, false, "O", "108", "9", "10"},
        CodeCase{"VonPdm", "VON   ", "PDM", "S", " ", false, false, "O", "111", "9", "5"},
        CodeCase{"VrmKwk", "VRM   ", "KWK", "P", " ", false, false, "O", "109", "9", "3"},
        CodeCase{"FhFacUnknown", "FH    ", "FAC", "S", " ", false, false, "O", "", "9", "1"},
        CodeCase{"VbaClock", "VBA   ", "KLK", "S", "N", false, false, "O", "102", "9", "1"},
        CodeCase{"VbaClockLargeBatch", "VBA   ", "KLK", "S", "J", false, false, "O", "102", "9", "2"},
        CodeCase{"VbaClockPotLarge", "VBA   ", "KLK", "P", "+", false, false, "O", "102", "9", "4"},
        CodeCase{"VbaDirectLineL", "VBA   ", "DV ", "S", " ", false, true, "O", "104", "9", "1"},
        CodeCase{"VbaDirect", "VBA   ", "DV ", "S", " ", false, false, "O", "102", "9", "1"},
        CodeCase{"VbaMediationAgpPlus", "VBA   ", "BB ", "S", " ", true, false, "O", "103", "9", "7"},
        CodeCase{"VbaBox", "VBA   ", "BOX", "S", " ", false, false, "O", "103", "9", "6"},
        CodeCase{"VbaMediation", "VBA   ", "BB ", "S", " ", false, false, "O", "103", "9", "5"},
        CodeCase{"VbaKwk", "VBA   ", "KWK", "S", " ", false, false, "O", "109", "9", "1"},
        CodeCase{"OtherAuction", "PLA   ", "KLK", "S", " ", false, false, "O", "", "9", ""},
        CodeCase{"Delete", "FH    ", "KLK", "S", " ", false, false, "V", "102", "3", "1"},
        CodeCase{"Change", "FH    ", "KLK", "S", " ", false, false, "A", "102", "5", "1"},
        CodeCase{"KindD", "FH    ", "KLK", "S", " ", false, false, "D", "102", "2", "1"},
        CodeCase{"NoKind", "FH    ", "KLK", "S", " ", false, false, "", "102", "9", "1"}),
    [](const ::testing::TestParamInfo<CodeCase> &p) { return std::string(p.param.name); });

TEST(FlowavValueTest, ThousandthsRoundHalfAwayFromZero)
{
    // 1.2345 times 1000 is 1234.5. Rounding half to even would give 1234, so the expected 1235
    // rules that out.
    EXPECT_EQ(FlowavThousandths(u"1.2345"_s), 1235);
    EXPECT_EQ(FlowavThousandths(u"0"_s), 0);
    EXPECT_EQ(FlowavThousandths(u"0.0005"_s), 1);
    // -1234.5 goes to -1235; rounding half up would give -1234.
    EXPECT_EQ(FlowavThousandths(u"-1.2345"_s), -1235);
    // Blanks in front, as in a right-aligned field, do not spoil the number.
    EXPECT_EQ(FlowavThousandths(u"  12.5"_s), 12500);
}

TEST(FlowavValueTest, OrderReferenceParts)
{
    // Here and in the next check the result equals the first eight characters of the input: the
    // long middle part keeps six digits and pushes B out, the short one leaves room for three
    // characters of the third part.
    EXPECT_EQ(FlowavOrderReference(u"A:1234567:B"_s), u"A:123456"_s);
    EXPECT_EQ(FlowavOrderReference(u"A:12:345678"_s), u"A:12:345"_s);
    // An empty middle part keeps its colon, otherwise B would move up to the second place.
    EXPECT_EQ(FlowavOrderReference(u"A::B"_s), u"A::B"_s);
    EXPECT_EQ(FlowavOrderReference(u"ORDER 12"_s), u"ORDER 12"_s);
    // An empty last part loses its colon, although the input is just eight characters long.
    EXPECT_EQ(FlowavOrderReference(u"A:12345:"_s), u"A:12345"_s);
    // QString compares null and empty as equal, so this asks for an empty result and not for a
    // null one.
    EXPECT_EQ(FlowavOrderReference(u"  "_s), QString());
    // Plus and apostrophe separate elements and segments in EDIFACT, so in the data they become
    // blanks. The colon stays, because it divides the parts of the reference.
    EXPECT_EQ(FlowavOrderReference(u"A+B'C"_s), u"A B C"_s);
}

// ---- one delivery note in its file ------------------------------------------------------------

class FlowavContentTest : public flowav_test::WriterTableTest {
protected:
    void SetUp() override
    {
        // GoogleTest calls the overriding SetUp alone, so the base has to be called here, and
        // first, before this fixture adds its own values.
        flowav_test::WriterTableTest::SetUp();
        // Together these values describe a plain clock note at FH, which gives document code 102,
        // function code 9 and ABM code 1. The tests below change single values, so a change here
        // shifts the expectations of many of them.
        m_context.salesMethod = u"KLK"_s;
        m_context.auctionCode = u"FH    "_s;
        m_context.dispatchTime = u"14:30"_s;
        // Dates go in as day-month-year and come out as year, month, day: this one as
        // DTM+97:20260311:102, the dispatch date as DTM+50:20260310:102. The dispatch time 14:30
        // loses its colon and follows as DTM+50:1430:401.
        m_context.deliveryDate = u"11-03-2026"_s;
        m_context.dispatchDate = u"10-03-2026"_s;
        m_context.largeBatchMark = u"N"_s;
        m_context.productKind = u"S"_s;
        m_context.mutationKind = u"O"_s;
        m_context.locationLetter = u"N"_s;
        m_letter.letterNumber = u"123456"_s;
        m_letter.requestedLetterNumber = u"123456"_s;
        // Becomes the letter after the note number in PTY: 1 gives A, 2 gives B, and 27, past the
        // end of the alphabet, is expected to give A again.
        m_letter.letterSequence = 1;
        // Stands right-aligned in its field; GDS carries it without the blanks, as 123.
        m_letter.vbnCode = u"   123"_s;
        // Three characters go into PAC as they are. A longer code, or an empty one at FH, is
        // expected as 800.
        m_letter.packagingCode = u"551"_s;
        m_letter.packageCount = u"10"_s;
        m_letter.piecesPerPackage = u"50"_s;
        m_letter.productKind = u"S"_s;
        // One cart that agrees with the note: the same letter number and the same 10 packages.
        // Tests that need more carts copy this one and change what matters.
        TKarVerzendInfo cart;
        cart.letterNumber = u"123456"_s;
        cart.cartId = u"  4711"_s;
        cart.cartType = u"001"_s;
        cart.packageCount = 10;
        cart.shelfCount = 3;
        cart.cartCount = 1;
        m_carts.push_back(cart);
        // The note holds a pointer to the list, not a copy, so carts that a test adds to m_carts
        // later are seen by the writer. The list has to live as long as the note is used.
        m_letter.carts = &m_carts;
    }

    // The lines of an interchange of the one note, from UNH to UNT.
    QStringList Message()
    {
        // The writer belongs to the factory and is fetched again by the tests that write files, so
        // what is built here is still there for WriteFiles. A second call continues its message
        // numbers: 000001 is followed by 000002.
        TFlowavEdiMkr &writer = *m_factory.GetMaker();
        writer.Init(nullptr, m_send, {}, m_supplier);
        writer.BeginInterchange(m_context.auctionCode, m_context.locationLetter, true, m_context.salesMethod,
                                u"FLOWAV;WQK"_s, u"klok@fh.nl"_s);
        // The context comes after the interchange is opened and before the message begins. Changes
        // a test makes to m_context therefore have to be made before it calls Message().
        writer.SetContext(m_context);
        writer.BeginMessage();
        writer.WriteLetter(m_letter);
        writer.WriteBatches(m_carts, m_batchLetter, m_intermediaryGiven, m_reference1, m_reference2);
        writer.EndMessage();
        writer.EndInterchange();
        // A list of its own, so cutting lines off does not touch what the writer will put in the
        // file.
        QStringList lines = writer.Lines();
        // Drops the mail header lines and the UNB. The test for empty comes first because first()
        // needs an element.
        while (!lines.isEmpty() && !lines.first().startsWith(u"UNH+"_s))
            lines.removeFirst();
        // Takes off the UNZ, which leaves UNT as the last line.
        lines.removeLast();
        return lines;
    }
    // The segments between BGM and UNT.
    QStringList Segments()
    {
        QStringList lines = Message();
        // Leaves out UNH and BGM in front and UNT at the end, three in all: the 16 segments of the
        // minimal note give 13, from PTY to EQN.
        return lines.mid(2, lines.size() - 3);
    }

    // GoogleTest makes a new fixture for each test, so each starts with a new factory and its
    // first message is 000001.
    TFlowavEdiMkrFactory m_factory{u"212"_s};
    TFlowavContext m_context;
    TFlowavPartij m_letter;
    TKarVerzendInfoList m_carts;
    // Goes into UNB and NAD+MF. The VBA tests set a short number to see it filled with zeros to
    // six digits.
    QString m_supplier = u"12345"_s;
    QString m_batchLetter;
    bool m_intermediaryGiven = false;
    QString m_reference1;
    QString m_reference2;
};

TEST_F(FlowavContentTest, MinimalClockLetterByteForByte)
{
    // The 41 comes back, filled to ten digits, in UNB, UNZ and the file name. It is set before
    // Message(), as the interchange built there already carries it.
    SetField(u"INSTEL"_s, 7, u"41"_s);
    Message();
    TFlowavEdiMkr &writer = *m_factory.GetMaker();
    ASSERT_EQ(writer.WriteFiles(), 1);
    // The whole file is compared, so order, line ends and counts are fixed too. UNT+16 counts UNH
    // and UNT themselves, and UNZ+1 the one message. The cart gives EQD+BX+4711+1 with its id
    // stripped of blanks and type 001 as 1, and its three shelves give EQN+3:19.
    const QByteArray expected = (u"[recipient]klok@fh.nl\r\n"
                                   "[subject]FLOWAV;WQK\r\n"
                                   "[attextension]att\r\n"
                                   "[conttype]application/EDIFACT\r\n"
                                   "UNB+UNOA:2+12345:ZZ+02:ZZ+260310:1200+0000000041++"_s
                                 + FlowavApplicationReference()
                                 + u"++1++0'\r\n"
                                     "UNH+000001+FLOWAV:002:012:EF'\r\n"
                                     "BGM+102++9'\r\n"
                                     "PTY+123456+A'\r\n"
                                     "NAD+DO+02'\r\n"
                                     "NAD+MF+12345'\r\n"
                                     "FTX+ABM++1'\r\n"
                                     "DTM+97:20260311:102'\r\n"
                                     "DTM+50:20260310:102'\r\n"
                                     "DTM+50:1430:401'\r\n"
                                     "GDS+123'\r\n"
                                     "PAC+++551'\r\n"
                                     "QTY+52:50'\r\n"
                                     "SGP+0+10'\r\n"
                                     "EQD+BX+4711+1'\r\n"
                                     "EQN+3:19'\r\n"
                                     "UNT+16+000001'\r\n"
                                     "UNZ+1+0000000041'\r\n"_s)
                                    .toLatin1();
    EXPECT_EQ(ReadSendFile(u"AANVBR-0000000041.TXT"_s), expected);
}

// The file declares UNOA and holds nothing else: a strict reader of that
// level accepts it, and the remarks and the product's characteristics come
// through in UNOA's letters, their service characters blanks.
TEST_F(FlowavContentTest, AStrictUnoaReaderAcceptsTheFile)
{
    const QString name = QString::fromUtf8(unoa_check::kAwkwardName);
    m_letter.remark1 = name;
    m_letter.remark2 = name;
    // Codes and values are two lists paired by position, so they must be equally long. At FH all
    // three pairs are written, hence the count of three IMD values below, against two remarks in
    // FTX.
    m_letter.sortingCodes = {u"INF"_s, u"S99"_s, u"S20"_s};
    m_letter.sortingValues = {name, name, name};
    SetField(u"INSTEL"_s, 7, u"41"_s);
    Message();
    ASSERT_EQ(m_factory.GetMaker()->WriteFiles(), 1);
    const unoa_check::TInterchange interchange = unoa_check::Read(ReadSendFile(u"AANVBR-0000000041.TXT"_s));
    EXPECT_TRUE(interchange.faults.isEmpty()) << interchange.faults.join(u"\n"_s).toStdString();
    const QString cleaned = QString::fromUtf8(unoa_check::kAwkwardNameCleaned);
    EXPECT_EQ(interchange.Values(u"FTX"_s).count(cleaned), 2) << interchange.Values(u"FTX"_s).join(u"|"_s).toStdString();
    EXPECT_EQ(interchange.Values(u"IMD"_s).count(cleaned), 3) << interchange.Values(u"IMD"_s).join(u"|"_s).toStdString();
}

TEST_F(FlowavContentTest, DeleteAndChangeMessagesCarryTheirFunctionCode)
{
    m_context.mutationKind = u"V"_s;
    // Message() starts at UNH, so position 1 is the BGM. value() gives an empty string when it is
    // not there, and the comparison fails instead of reading past the list.
    EXPECT_EQ(Message().value(1), u"BGM+102++3'"_s);
    // A note with order or cart status "Z" goes as a change.
    m_context.mutationKind = u"A"_s;
    EXPECT_EQ(Message().value(1), u"BGM+102++5'"_s);
}

TEST_F(FlowavContentTest, UnsupportedSalesMethodWarnsAndStillWrites)
{
    m_context.salesMethod = u"FAC"_s;
    const QStringList lines = Message();
    // The document code is empty but its place stays, so the 9 is still the third element after
    // the tag.
    EXPECT_EQ(lines.value(1), u"BGM+++9'"_s);
    EXPECT_TRUE(LoggedMessages().join(u"|"_s).contains(QString::fromUtf8(kFlowavUnsupportedSalesMethod)));
}

TEST_F(FlowavContentTest, UntCountsEverySegment)
{
    const QStringList lines = Message();
    // The list runs from UNH to UNT, so its size is the number that UNT has to state, both
    // included.
    EXPECT_EQ(lines.last(), u"UNT+%1+000001'"_s.arg(lines.size()));
    // A blank packaging code at VBA writes no PAC and does not count it.
    m_context.auctionCode = u"VBA   "_s;
    m_context.locationLetter = u"A"_s;
    m_letter.packagingCode = u"   "_s;
    // Second message of the same writer, hence 000002 below, while the segment count starts again.
    const QStringList vba = Message();
    EXPECT_TRUE(vba.filter(u"PAC+"_s).isEmpty());
    EXPECT_EQ(vba.last(), u"UNT+%1+000002'"_s.arg(vba.size()));
}

struct ValueCase {
    const char *name;
    // Changes the plain note of the fixture just before it is written, so a case lists nothing but
    // its differences.
    std::function<void(TFlowavContext &, TFlowavPartij &)> change;
    const char *present; // a segment that must be written, or ""
    const char *absent;  // a segment start that must not be written, or ""
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class FlowavValueCaseTest : public FlowavContentTest, public ::testing::WithParamInterface<ValueCase> {
protected:
    void SetUp() override { FlowavContentTest::SetUp(); }
    void TearDown() override { FlowavContentTest::TearDown(); }
};

TEST_P(FlowavValueCaseTest, WritesTheValueAsTheMessageWantsIt)
{
    const ValueCase &c = GetParam();
    c.change(m_context, m_letter);
    const QStringList segments = Segments();
    // An empty string begins with the closing null and switches the check off. contains() on the
    // list compares whole segments, so the expected text needs its apostrophe.
    if (*c.present) {
        EXPECT_TRUE(segments.contains(QString::fromUtf8(c.present))) << segments.join(u" "_s).toStdString();
    }
    if (*c.absent) {
        // filter() finds the text anywhere in a segment, not just at the start, so it must not
        // also occur in a value of the same message.
        EXPECT_TRUE(segments.filter(QString::fromUtf8(c.absent)).isEmpty()) << segments.join(u" "_s).toStdString();
    }
}

// Three characters with the blank, like the other methods. The PRI+INV cases use it, also the one
// with a blank price: there the segment is missing because of the price and not because of the
// method.
const auto kMediation = [](TFlowavContext &c) { c.salesMethod = u"BB "_s; };

// A price of 0 is written and a blank one is not, but an AP price that rounds to 0 is left out:
// 0.0004 is 0.4 thousandths and gives nothing, 0.0005 is 0.5 and gives 1. A buyer number of zeros
// counts as no buyer.
INSTANTIATE_TEST_SUITE_P(
    Values, FlowavValueCaseTest,
    ::testing::Values(
        ValueCase{"PriceRounded",
                  [](TFlowavContext &c, TFlowavPartij &l) { kMediation(c); l.price = u"1.2345"_s; },
                  "PRI+INV:1235'", ""},
        ValueCase{"PriceZeroIsWritten",
                  [](TFlowavContext &c, TFlowavPartij &l) { kMediation(c); l.price = u"0"_s; }, "PRI+INV:0'", ""},
        ValueCase{"PriceBlank", [](TFlowavContext &c, TFlowavPartij &) { kMediation(c); }, "", "PRI+INV"},
        ValueCase{"PriceApTooSmall", [](TFlowavContext &, TFlowavPartij &l) { l.priceAp = u"0.0004"_s; }, "",
                  "PRI+INF"},
        ValueCase{"PriceApSmallest", [](TFlowavContext &, TFlowavPartij &l) { l.priceAp = u"0.0005"_s; },
                  "PRI+INF:1::AP'", ""},
        ValueCase{"PricePro", [](TFlowavContext &, TFlowavPartij &l) { l.pricePro = u"2.5"_s; },
                  "PRI+INF:2500::PRO'", ""},
        ValueCase{"OrderReferenceLongMiddle",
                  [](TFlowavContext &, TFlowavPartij &l) { l.orderReference = u"A:1234567:B"_s; },
                  "RFF+ON:A:123456'", ""},
        ValueCase{"OrderReferenceThirdPart",
                  [](TFlowavContext &, TFlowavPartij &l) { l.orderReference = u"A:12:345678"_s; },
                  "RFF+ON:A:12:345'", ""},
        ValueCase{"OrderReferenceEmptyMiddle",
                  [](TFlowavContext &, TFlowavPartij &l) { l.orderReference = u"A::B"_s; }, "RFF+ON:A::B'", ""},
        ValueCase{"SortS99AtFh",
                  [](TFlowavContext &, TFlowavPartij &l) {
                      // The text lands in the fourth component in capitals, as UNOA has no small
                      // letters.
                      l.sortingCodes = {u"S99"_s};
                      l.sortingValues = {u"rood"_s};
                  },
                  "IMD++S99+:::ROOD'", ""},
        ValueCase{"SortS99AtVba",
                  [](TFlowavContext &c, TFlowavPartij &l) {
                      // The same sort at VBA needs 000 in front of the text, where FH leaves that
                      // component empty.
                      c.auctionCode = u"VBA   "_s;
                      c.locationLetter = u"A"_s;
                      l.sortingCodes = {u"S99"_s};
                      l.sortingValues = {u"rood"_s};
                  },
                  "IMD++S99+000:::ROOD'", ""},
        ValueCase{"SortValue000Skipped",
                  [](TFlowavContext &, TFlowavPartij &l) {
                      // The value 000 means no segment. S21 still gets 040, so leaving out a pair
                      // does not shift the ones after it.
                      l.sortingCodes = {u"S20"_s, u"S21"_s};
                      l.sortingValues = {u"000"_s, u"040"_s};
                  },
                  "IMD++S21+040'", "IMD++S20"},
        ValueCase{"SortInfOnlyAtFhAndVrm",
                  [](TFlowavContext &c, TFlowavPartij &l) {
                      // INF is left out at VON. The absent text names I01, the code under which an
                      // INF would appear in the message.
                      c.auctionCode = u"VON   "_s;
                      c.locationLetter = u"O"_s;
                      l.sortingCodes = {u"INF"_s};
                      l.sortingValues = {u"X"_s};
                  },
                  "", "IMD++I01"},
        ValueCase{"PackagingCodeTooLong", [](TFlowavContext &, TFlowavPartij &l) { l.packagingCode = u"1234"_s; },
                  "PAC+++800'", ""},
        ValueCase{"PackagingBlankAtFh", [](TFlowavContext &, TFlowavPartij &l) { l.packagingCode = u""_s; },
                  "PAC+++800'", ""},
        ValueCase{"DeliveryTermFiveOnly",
                  [](TFlowavContext &, TFlowavPartij &l) {
                      // The list is read by position: the fifth is the place and the sixth the
                      // country. With the first four empty LOC is written without a TOD.
                      l.deliveryTerms = {u""_s, u""_s, u""_s, u""_s, u"BLEISWIJK"_s, u"NL"_s};
                  },
                  "LOC+1+BLEISWIJK:229:6:NL'", "TOD+"},
        ValueCase{"DeliveryTermsOneAndTwo",
                  [](TFlowavContext &, TFlowavPartij &l) {
                      l.deliveryTerms = {u"FCA"_s, u"2020"_s, u"8712345000004"_s, u""_s, u""_s, u"NL"_s};
                  },
                  "TOD+6++FCA:2020:4'", ""},
        ValueCase{"SequenceAboveTwentySix", [](TFlowavContext &, TFlowavPartij &l) { l.letterSequence = 27; },
                  "PTY+123456+A'", ""},
        ValueCase{"SequenceTwo", [](TFlowavContext &, TFlowavPartij &l) { l.letterSequence = 2; },
                  "PTY+123456+B'", ""},
        ValueCase{"BuyerAdministrationZero",
                  [](TFlowavContext &, TFlowavPartij &l) { l.buyerAdminNumber = u"000000"_s; }, "", "NAD+BY"},
        ValueCase{"BuyerAdministration",
                  [](TFlowavContext &, TFlowavPartij &l) { l.buyerAdminNumber = u"  4711"_s; }, "NAD+BY+4711'", ""},
        ValueCase{"ShortLetterNumberPadded", [](TFlowavContext &, TFlowavPartij &l) { l.letterNumber = u"123"_s; },
                  "PTY+000123+A'", ""},
        ValueCase{"VbaLetterNumberLastFive",
                  [](TFlowavContext &c, TFlowavPartij &) {
                      // VBA takes the last five digits, 23456 of 123456, where FH keeps six and
                      // fills a shorter number: 123 becomes 000123.
                      c.auctionCode = u"VBA   "_s;
                      c.locationLetter = u"V"_s;
                  },
                  "PTY+23456+A'", ""},
        ValueCase{"FhBBeforeJune2014",
                  [](TFlowavContext &c, TFlowavPartij &) {
                      // Location B with this delivery date gives 04, against 02 for the fixture's
                      // own values. The dispatch date stays in 2026, so the delivery date is the
                      // one that differs.
                      c.locationLetter = u"B"_s;
                      c.deliveryDate = u"27-06-2014"_s;
                  },
                  "NAD+DO+04'", ""},
        ValueCase{"FhMediationGoesToTen", [](TFlowavContext &c, TFlowavPartij &) { kMediation(c); },
                  "NAD+DO+10'", ""},
        ValueCase{"FhAayB",
                  [](TFlowavContext &c, TFlowavPartij &l) {
                      // The J only switches the B on and must not turn up as the value itself,
                      // which the absent text checks.
                      c.locationLetter = u"R"_s;
                      l.aayBSwitch = u"J"_s;
                      l.aayMark = u"X"_s;
                  },
                  "FTX+AAY++B'", "FTX+AAY++J"},
        ValueCase{"Remarks",
                  [](TFlowavContext &, TFlowavPartij &l) {
                      // Both remarks share one FTX as two components, in capitals and without the
                      // blanks in front.
                      l.remark1 = u"  eerst bellen"_s;
                      l.remark2 = u"achterom"_s;
                  },
                  "FTX+ACB+++EERST BELLEN:ACHTEROM'", ""},
        ValueCase{"RegistrationCodePadded",
                  [](TFlowavContext &, TFlowavPartij &l) { l.registrationCode = u" 12 "_s; }, "RFF+ACL:0012'", ""},
        ValueCase{"ProductCodes",
                  [](TFlowavContext &, TFlowavPartij &l) {
                      // The four codes go into one PIA, each with its own qualifier and code list,
                      // in the order CC, SA, IN, UA.
                      l.productCodeCc9 = u"A"_s;
                      l.productCodeSa91 = u"B"_s;
                      l.relationProductCodeIn92 = u"C"_s;
                      l.relationProductCodeUa92 = u"D"_s;
                  },
                  "PIA+5+A:CC:57:9+B:SA:57:91+C:IN:57:92+D:UA:57:92'", ""},
        ValueCase{"DataValuesAreCleaned",
                  [](TFlowavContext &, TFlowavPartij &l) { l.quality = u"A1+'"_s; }, "IMD++S98+A1  '", ""},
        ValueCase{"LargeBatchAtVon",
                  [](TFlowavContext &c, TFlowavPartij &l) {
                      // With mark J at VON the batch group carries the requested letter number
                      // instead of 0. It differs from the note's own 123456, so the test shows
                      // which of the two is used.
                      c.auctionCode = u"VON   "_s;
                      c.locationLetter = u"O"_s;
                      c.largeBatchMark = u"J"_s;
                      l.requestedLetterNumber = u"123400"_s;
                  },
                  "SGP+123400+10'", "SGP+0"},
        ValueCase{"AceAtFh", [](TFlowavContext &, TFlowavPartij &l) { l.aceReference = u"654321"_s; },
                  "RFF+ACE:654321'", ""}),
    [](const ::testing::TestParamInfo<ValueCase> &p) { return std::string(p.param.name); });

// ---- carts ------------------------------------------------------------------------------------

TEST_F(FlowavContentTest, SummaryCartFormWithAnIntermediary)
{
    m_context.salesMethod = u"BB "_s;
    m_intermediaryGiven = true;
    m_reference1 = u"REF1"_s;
    m_reference2 = u"REF2"_s;
    // The copy keeps a cart count of 1, so EQN+2 below is 1 + 1 carts and EQN+7 is 3 + 4 shelves.
    // The carts are not listed one by one in this form, so no cart id appears.
    TKarVerzendInfo second = m_carts.front();
    second.shelfCount = 4;
    second.cartType = u"009"_s;
    m_carts.push_back(second);
    m_batchLetter = u"123456"_s;
    const QStringList segments = Segments();
    const qsizetype at = segments.indexOf(u"EQD+BX++0'"_s);
    // indexOf() gives -1 when the segment is missing; stopping here prints the segments instead of
    // comparing from a wrong position.
    ASSERT_GE(at, 0) << segments.join(u" "_s).toStdString();
    // Compared up to the end of the list, so an extra cart segment after the expected ones fails
    // as well.
    EXPECT_EQ(segments.mid(at), QStringList({u"EQD+BX++0'"_s, u"RFF+AAQ:REF1::REF2'"_s, u"EQD+999++1'"_s,
                                             u"EQN+2'"_s, u"RFF+AAQ:REF1::REF2'"_s, u"EQD+999++19'"_s,
                                             u"EQN+7'"_s, u"RFF+AAQ:REF1::REF2'"_s}));
}

TEST_F(FlowavContentTest, MixedCartsLeaveOutTheStandardCarts)
{
    TKarVerzendInfo danish = m_carts.front();
    danish.cartId = u"  4712"_s;
    danish.cartType = u"006"_s;
    danish.shelfCount = 2;
    // Keeps the first cart's three shelves, yet no EQN is expected after EQD+BX+4713+1.
    TKarVerzendInfo other = m_carts.front();
    other.cartId = u"  4713"_s;
    other.cartType = u"004"_s;
    m_carts.push_back(danish);
    m_carts.push_back(other);
    const QStringList segments = Segments();
    const qsizetype at = segments.indexOf(u"SGP+0+10'"_s);
    ASSERT_GE(at, 0);
    // The "001" cart is left out; "006" goes as "002"; an unknown type as a
    // standard cart without shelves.
    EXPECT_EQ(segments.mid(at + 1), QStringList({u"EQD+BX+4712+2'"_s, u"EQN+2:11'"_s, u"EQD+BX+4713+1'"_s}));
}

TEST_F(FlowavContentTest, VbaBatchGroupFromTheCartRows)
{
    m_context.auctionCode = u"VBA   "_s;
    m_context.locationLetter = u"A"_s;
    m_supplier = u"123"_s;
    TFlowavCartRows rows;
    // The first two rows belong to sequence 1, that of the note, and 6 + 4 gives the 10 in SGP;
    // with the row of sequence 2 it would be 19.
    rows.push_back({6, u"123456"_s, 1, u"122222"_s, QString()});
    rows.push_back({4, u"123456"_s, 1, u"122222"_s, QString()});
    rows.push_back({9, u"123456"_s, 2, u"122222"_s, QString()});
    // The note points at this local list, which therefore has to exist until Segments() has run.
    m_letter.cartRows = &rows;
    const QStringList segments = Segments();
    // The group number is supplier 123 filled to 000123 and the last five digits of 122222.
    // RFF+ACH is built the same way from the note's own number, 23456, with the sequence letter A
    // behind it.
    EXPECT_TRUE(segments.contains(u"SGP+00012322222+10'"_s)) << segments.join(u" "_s).toStdString();
    EXPECT_TRUE(segments.contains(u"RFF+ACH:00012323456A'"_s)) << segments.join(u" "_s).toStdString();
}

TEST_F(FlowavContentTest, VbaBatchGroupFromTheCartsWithoutRows)
{
    m_context.auctionCode = u"VBA   "_s;
    m_context.locationLetter = u"A"_s;
    m_supplier = u"123"_s;
    TKarVerzendInfo second = m_carts.front();
    second.packageCount = 7;
    m_carts.push_back(second);
    const QStringList segments = Segments();
    // Without rows each cart gets an SGP with its own packages, 10 and 7 and not 17 together, and
    // the number comes from the note's letter number.
    EXPECT_EQ(segments.filter(u"SGP+"_s), QStringList({u"SGP+00012323456+10'"_s, u"SGP+00012323456+7'"_s}));
    EXPECT_EQ(segments.filter(u"RFF+ACH"_s).value(0), u"RFF+ACH:00012323456A'"_s);
}

} // namespace
