// What stands inside the delivery-note messages: the codes of the variant,
// the segments of one delivery note and the cart segments.

#include "edi/flowav_writer.h"

#include "edi/tests/flowav_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using flowav_test::S;

// ---- document, function and ABM codes -----------------------------------------------------

struct CodeCase {
    const char *name;
    const char *auction;
    const char *method;
    const char *kind;
    const char *mark;
    bool agp;
    bool lineL;
    const char *mutation;
    const char *document;
    const char *function;
    const char *abm;
};

class FlowavCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(FlowavCodeTest, FollowTheAuctionAndSalesMethod)
{
    const CodeCase &c = GetParam();
    TFlowavContext context;
    context.auctionCode = S(c.auction);
    context.salesMethod = S(c.method);
    context.productKind = S(c.kind);
    context.largeBatchMark = S(c.mark);
    context.agpPlusLocation = c.agp;
    context.lineKindL = c.lineL;
    context.mutationKind = S(c.mutation);
    const TFlowavCodes codes = DeriveFlowavCodes(context);
    EXPECT_EQ(codes.documentCode, S(c.document));
    EXPECT_EQ(codes.functionCode, S(c.function));
    EXPECT_EQ(codes.abmCode, S(c.abm));
}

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
    EXPECT_EQ(FlowavThousandths(S("1.2345")), 1235);
    EXPECT_EQ(FlowavThousandths(S("0")), 0);
    EXPECT_EQ(FlowavThousandths(S("0.0005")), 1);
    EXPECT_EQ(FlowavThousandths(S("-1.2345")), -1235);
    EXPECT_EQ(FlowavThousandths(S("  12.5")), 12500);
}

TEST(FlowavValueTest, OrderReferenceParts)
{
    EXPECT_EQ(FlowavOrderReference(S("A:1234567:B")), S("A:123456"));
    EXPECT_EQ(FlowavOrderReference(S("A:12:345678")), S("A:12:345"));
    EXPECT_EQ(FlowavOrderReference(S("A::B")), S("A::B"));
    EXPECT_EQ(FlowavOrderReference(S("ORDER 12")), S("ORDER 12"));
    EXPECT_EQ(FlowavOrderReference(S("A:12345:")), S("A:12345"));
    EXPECT_EQ(FlowavOrderReference(S("  ")), QString());
    EXPECT_EQ(FlowavOrderReference(S("A+B'C")), S("A B C"));
}

// ---- one delivery note in its file ------------------------------------------------------------

class FlowavContentTest : public flowav_test::WriterTableTest {
protected:
    void SetUp() override
    {
        flowav_test::WriterTableTest::SetUp();
        m_context.salesMethod = S("KLK");
        m_context.auctionCode = S("FH    ");
        m_context.dispatchTime = S("14:30");
        m_context.deliveryDate = S("11-03-2026");
        m_context.dispatchDate = S("10-03-2026");
        m_context.largeBatchMark = S("N");
        m_context.productKind = S("S");
        m_context.mutationKind = S("O");
        m_context.locationLetter = S("N");
        m_letter.letterNumber = S("123456");
        m_letter.requestedLetterNumber = S("123456");
        m_letter.letterSequence = 1;
        m_letter.vbnCode = S("   123");
        m_letter.packagingCode = S("551");
        m_letter.packageCount = S("10");
        m_letter.piecesPerPackage = S("50");
        m_letter.productKind = S("S");
        TKarVerzendInfo cart;
        cart.letterNumber = S("123456");
        cart.cartId = S("  4711");
        cart.cartType = S("001");
        cart.packageCount = 10;
        cart.shelfCount = 3;
        cart.cartCount = 1;
        m_carts.push_back(cart);
        m_letter.carts = &m_carts;
    }

    // The lines of an interchange of the one note, from UNH to UNT.
    QStringList Message()
    {
        TFlowavEdiMkr &writer = *m_factory.GetMaker();
        writer.Init(nullptr, m_send, {}, m_supplier);
        writer.BeginInterchange(m_context.auctionCode, m_context.locationLetter, true, m_context.salesMethod,
                                S("FLOWAV;WQK"), S("klok@fh.nl"));
        writer.SetContext(m_context);
        writer.BeginMessage();
        writer.WriteLetter(m_letter);
        writer.WriteBatches(m_carts, m_batchLetter, m_intermediaryGiven, m_reference1, m_reference2);
        writer.EndMessage();
        writer.EndInterchange();
        QStringList lines = writer.Lines();
        while (!lines.isEmpty() && !lines.first().startsWith(S("UNH+")))
            lines.removeFirst();
        lines.removeLast();
        return lines;
    }
    // The segments between BGM and UNT.
    QStringList Segments()
    {
        QStringList lines = Message();
        return lines.mid(2, lines.size() - 3);
    }

    TFlowavEdiMkrFactory m_factory{S("212")};
    TFlowavContext m_context;
    TFlowavPartij m_letter;
    TKarVerzendInfoList m_carts;
    QString m_supplier = S("12345");
    QString m_batchLetter;
    bool m_intermediaryGiven = false;
    QString m_reference1;
    QString m_reference2;
};

TEST_F(FlowavContentTest, MinimalClockLetterByteForByte)
{
    SetField(S("INSTEL"), 7, S("41"));
    Message();
    TFlowavEdiMkr &writer = *m_factory.GetMaker();
    ASSERT_EQ(writer.WriteFiles(), 1);
    const QByteArray expected = (S("[recipient]klok@fh.nl\r\n"
                                   "[subject]FLOWAV;WQK\r\n"
                                   "[attextension]att\r\n"
                                   "[conttype]application/EDIFACT\r\n"
                                   "UNB+UNOA:2+12345:ZZ+02:ZZ+260310:1200+0000000041++")
                                 + FlowavApplicationReference()
                                 + S("++1++0'\r\n"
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
                                     "UNZ+1+0000000041'\r\n"))
                                    .toLatin1();
    EXPECT_EQ(ReadSendFile(S("AANVBR-0000000041.TXT")), expected);
}

TEST_F(FlowavContentTest, DeleteAndChangeMessagesCarryTheirFunctionCode)
{
    m_context.mutationKind = S("V");
    EXPECT_EQ(Message().value(1), S("BGM+102++3'"));
    // A note with order or cart status "Z" goes as a change.
    m_context.mutationKind = S("A");
    EXPECT_EQ(Message().value(1), S("BGM+102++5'"));
}

TEST_F(FlowavContentTest, UnsupportedSalesMethodWarnsAndStillWrites)
{
    m_context.salesMethod = S("FAC");
    const QStringList lines = Message();
    EXPECT_EQ(lines.value(1), S("BGM+++9'"));
    EXPECT_TRUE(LoggedMessages().join(S("|")).contains(QString::fromUtf8(kFlowavUnsupportedSalesMethod)));
}

TEST_F(FlowavContentTest, UntCountsEverySegment)
{
    const QStringList lines = Message();
    EXPECT_EQ(lines.last(), S("UNT+%1+000001'").arg(lines.size()));
    // A blank packaging code at VBA writes no PAC and does not count it.
    m_context.auctionCode = S("VBA   ");
    m_context.locationLetter = S("A");
    m_letter.packagingCode = S("   ");
    const QStringList vba = Message();
    EXPECT_TRUE(vba.filter(S("PAC+")).isEmpty());
    EXPECT_EQ(vba.last(), S("UNT+%1+000002'").arg(vba.size()));
}

struct ValueCase {
    const char *name;
    std::function<void(TFlowavContext &, TFlowavPartij &)> change;
    const char *present; // a segment that must be written, or ""
    const char *absent;  // a segment start that must not be written, or ""
};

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
    if (*c.present) {
        EXPECT_TRUE(segments.contains(S(c.present))) << segments.join(S(" ")).toStdString();
    }
    if (*c.absent) {
        EXPECT_TRUE(segments.filter(S(c.absent)).isEmpty()) << segments.join(S(" ")).toStdString();
    }
}

const auto kMediation = [](TFlowavContext &c) { c.salesMethod = S("BB "); };

INSTANTIATE_TEST_SUITE_P(
    Values, FlowavValueCaseTest,
    ::testing::Values(
        ValueCase{"PriceRounded",
                  [](TFlowavContext &c, TFlowavPartij &l) { kMediation(c); l.price = S("1.2345"); },
                  "PRI+INV:1235'", ""},
        ValueCase{"PriceZeroIsWritten",
                  [](TFlowavContext &c, TFlowavPartij &l) { kMediation(c); l.price = S("0"); }, "PRI+INV:0'", ""},
        ValueCase{"PriceBlank", [](TFlowavContext &c, TFlowavPartij &) { kMediation(c); }, "", "PRI+INV"},
        ValueCase{"PriceApTooSmall", [](TFlowavContext &, TFlowavPartij &l) { l.priceAp = S("0.0004"); }, "",
                  "PRI+INF"},
        ValueCase{"PriceApSmallest", [](TFlowavContext &, TFlowavPartij &l) { l.priceAp = S("0.0005"); },
                  "PRI+INF:1::AP'", ""},
        ValueCase{"PricePro", [](TFlowavContext &, TFlowavPartij &l) { l.pricePro = S("2.5"); },
                  "PRI+INF:2500::PRO'", ""},
        ValueCase{"OrderReferenceLongMiddle",
                  [](TFlowavContext &, TFlowavPartij &l) { l.orderReference = S("A:1234567:B"); },
                  "RFF+ON:A:123456'", ""},
        ValueCase{"OrderReferenceThirdPart",
                  [](TFlowavContext &, TFlowavPartij &l) { l.orderReference = S("A:12:345678"); },
                  "RFF+ON:A:12:345'", ""},
        ValueCase{"OrderReferenceEmptyMiddle",
                  [](TFlowavContext &, TFlowavPartij &l) { l.orderReference = S("A::B"); }, "RFF+ON:A::B'", ""},
        ValueCase{"SortS99AtFh",
                  [](TFlowavContext &, TFlowavPartij &l) {
                      l.sortingCodes = {S("S99")};
                      l.sortingValues = {S("rood")};
                  },
                  "IMD++S99+:::ROOD'", ""},
        ValueCase{"SortS99AtVba",
                  [](TFlowavContext &c, TFlowavPartij &l) {
                      c.auctionCode = S("VBA   ");
                      c.locationLetter = S("A");
                      l.sortingCodes = {S("S99")};
                      l.sortingValues = {S("rood")};
                  },
                  "IMD++S99+000:::ROOD'", ""},
        ValueCase{"SortValue000Skipped",
                  [](TFlowavContext &, TFlowavPartij &l) {
                      l.sortingCodes = {S("S20"), S("S21")};
                      l.sortingValues = {S("000"), S("040")};
                  },
                  "IMD++S21+040'", "IMD++S20"},
        ValueCase{"SortInfOnlyAtFhAndVrm",
                  [](TFlowavContext &c, TFlowavPartij &l) {
                      c.auctionCode = S("VON   ");
                      c.locationLetter = S("O");
                      l.sortingCodes = {S("INF")};
                      l.sortingValues = {S("X")};
                  },
                  "", "IMD++I01"},
        ValueCase{"PackagingCodeTooLong", [](TFlowavContext &, TFlowavPartij &l) { l.packagingCode = S("1234"); },
                  "PAC+++800'", ""},
        ValueCase{"PackagingBlankAtFh", [](TFlowavContext &, TFlowavPartij &l) { l.packagingCode = S(""); },
                  "PAC+++800'", ""},
        ValueCase{"DeliveryTermFiveOnly",
                  [](TFlowavContext &, TFlowavPartij &l) {
                      l.deliveryTerms = {S(""), S(""), S(""), S(""), S("BLEISWIJK"), S("NL")};
                  },
                  "LOC+1+BLEISWIJK:229:6:NL'", "TOD+"},
        ValueCase{"DeliveryTermsOneAndTwo",
                  [](TFlowavContext &, TFlowavPartij &l) {
                      l.deliveryTerms = {S("FCA"), S("2020"), S("8712345000004"), S(""), S(""), S("NL")};
                  },
                  "TOD+6++FCA:2020:4'", ""},
        ValueCase{"SequenceAboveTwentySix", [](TFlowavContext &, TFlowavPartij &l) { l.letterSequence = 27; },
                  "PTY+123456+A'", ""},
        ValueCase{"SequenceTwo", [](TFlowavContext &, TFlowavPartij &l) { l.letterSequence = 2; },
                  "PTY+123456+B'", ""},
        ValueCase{"BuyerAdministrationZero",
                  [](TFlowavContext &, TFlowavPartij &l) { l.buyerAdminNumber = S("000000"); }, "", "NAD+BY"},
        ValueCase{"BuyerAdministration",
                  [](TFlowavContext &, TFlowavPartij &l) { l.buyerAdminNumber = S("  4711"); }, "NAD+BY+4711'", ""},
        ValueCase{"ShortLetterNumberPadded", [](TFlowavContext &, TFlowavPartij &l) { l.letterNumber = S("123"); },
                  "PTY+000123+A'", ""},
        ValueCase{"VbaLetterNumberLastFive",
                  [](TFlowavContext &c, TFlowavPartij &) {
                      c.auctionCode = S("VBA   ");
                      c.locationLetter = S("V");
                  },
                  "PTY+23456+A'", ""},
        ValueCase{"FhBBeforeJune2014",
                  [](TFlowavContext &c, TFlowavPartij &) {
                      c.locationLetter = S("B");
                      c.deliveryDate = S("27-06-2014");
                  },
                  "NAD+DO+04'", ""},
        ValueCase{"FhMediationGoesToTen", [](TFlowavContext &c, TFlowavPartij &) { kMediation(c); },
                  "NAD+DO+10'", ""},
        ValueCase{"FhAayB",
                  [](TFlowavContext &c, TFlowavPartij &l) {
                      c.locationLetter = S("R");
                      l.aayBSwitch = S("J");
                      l.aayMark = S("X");
                  },
                  "FTX+AAY++B'", "FTX+AAY++J"},
        ValueCase{"Remarks",
                  [](TFlowavContext &, TFlowavPartij &l) {
                      l.remark1 = S("  eerst bellen");
                      l.remark2 = S("achterom");
                  },
                  "FTX+ACB+++EERST BELLEN:ACHTEROM'", ""},
        ValueCase{"RegistrationCodePadded",
                  [](TFlowavContext &, TFlowavPartij &l) { l.registrationCode = S(" 12 "); }, "RFF+ACL:0012'", ""},
        ValueCase{"ProductCodes",
                  [](TFlowavContext &, TFlowavPartij &l) {
                      l.productCodeCc9 = S("A");
                      l.productCodeSa91 = S("B");
                      l.relationProductCodeIn92 = S("C");
                      l.relationProductCodeUa92 = S("D");
                  },
                  "PIA+5+A:CC:57:9+B:SA:57:91+C:IN:57:92+D:UA:57:92'", ""},
        ValueCase{"DataValuesAreCleaned",
                  [](TFlowavContext &, TFlowavPartij &l) { l.quality = S("A1+'"); }, "IMD++S98+A1  '", ""},
        ValueCase{"LargeBatchAtVon",
                  [](TFlowavContext &c, TFlowavPartij &l) {
                      c.auctionCode = S("VON   ");
                      c.locationLetter = S("O");
                      c.largeBatchMark = S("J");
                      l.requestedLetterNumber = S("123400");
                  },
                  "SGP+123400+10'", "SGP+0"},
        ValueCase{"AceAtFh", [](TFlowavContext &, TFlowavPartij &l) { l.aceReference = S("654321"); },
                  "RFF+ACE:654321'", ""}),
    [](const ::testing::TestParamInfo<ValueCase> &p) { return std::string(p.param.name); });

// ---- carts ------------------------------------------------------------------------------------

TEST_F(FlowavContentTest, SummaryCartFormWithAnIntermediary)
{
    m_context.salesMethod = S("BB ");
    m_intermediaryGiven = true;
    m_reference1 = S("REF1");
    m_reference2 = S("REF2");
    TKarVerzendInfo second = m_carts.front();
    second.shelfCount = 4;
    second.cartType = S("009");
    m_carts.push_back(second);
    m_batchLetter = S("123456");
    const QStringList segments = Segments();
    const qsizetype at = segments.indexOf(S("EQD+BX++0'"));
    ASSERT_GE(at, 0) << segments.join(S(" ")).toStdString();
    EXPECT_EQ(segments.mid(at), QStringList({S("EQD+BX++0'"), S("RFF+AAQ:REF1::REF2'"), S("EQD+999++1'"),
                                             S("EQN+2'"), S("RFF+AAQ:REF1::REF2'"), S("EQD+999++19'"),
                                             S("EQN+7'"), S("RFF+AAQ:REF1::REF2'")}));
}

TEST_F(FlowavContentTest, MixedCartsLeaveOutTheStandardCarts)
{
    TKarVerzendInfo danish = m_carts.front();
    danish.cartId = S("  4712");
    danish.cartType = S("006");
    danish.shelfCount = 2;
    TKarVerzendInfo other = m_carts.front();
    other.cartId = S("  4713");
    other.cartType = S("004");
    m_carts.push_back(danish);
    m_carts.push_back(other);
    const QStringList segments = Segments();
    const qsizetype at = segments.indexOf(S("SGP+0+10'"));
    ASSERT_GE(at, 0);
    // The "001" cart is left out; "006" goes as "002"; an unknown type as a
    // standard cart without shelves.
    EXPECT_EQ(segments.mid(at + 1), QStringList({S("EQD+BX+4712+2'"), S("EQN+2:11'"), S("EQD+BX+4713+1'")}));
}

TEST_F(FlowavContentTest, VbaBatchGroupFromTheCartRows)
{
    m_context.auctionCode = S("VBA   ");
    m_context.locationLetter = S("A");
    m_supplier = S("123");
    TFlowavCartRows rows;
    rows.push_back({6, S("123456"), 1, S("122222"), QString()});
    rows.push_back({4, S("123456"), 1, S("122222"), QString()});
    rows.push_back({9, S("123456"), 2, S("122222"), QString()});
    m_letter.cartRows = &rows;
    const QStringList segments = Segments();
    EXPECT_TRUE(segments.contains(S("SGP+00012322222+10'"))) << segments.join(S(" ")).toStdString();
    EXPECT_TRUE(segments.contains(S("RFF+ACH:00012323456A'"))) << segments.join(S(" ")).toStdString();
}

TEST_F(FlowavContentTest, VbaBatchGroupFromTheCartsWithoutRows)
{
    m_context.auctionCode = S("VBA   ");
    m_context.locationLetter = S("A");
    m_supplier = S("123");
    TKarVerzendInfo second = m_carts.front();
    second.packageCount = 7;
    m_carts.push_back(second);
    const QStringList segments = Segments();
    EXPECT_EQ(segments.filter(S("SGP+")), QStringList({S("SGP+00012323456+10'"), S("SGP+00012323456+7'")}));
    EXPECT_EQ(segments.filter(S("RFF+ACH")).value(0), S("RFF+ACH:00012323456A'"));
}

} // namespace
