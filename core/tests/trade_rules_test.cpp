/*
 * Checks the rules that turn trade codes and quantities into groups, numbers and texts, and the
 * lookups of descriptions in the code tables. The rules work on plain values, so their cases are
 * mostly rows of input and expected result, run by one parameterized test per rule. The cart
 * loading also reports to the user, so its tests run inside an interaction scope and inspect what
 * was shown. The lookups need real tables: a fixture makes and fills them, after which the tests
 * call each lookup without a table, with one the caller has open, or both ways.
 */
#include "core/trade_rules.h"

#include "core/tests/code_tables_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using Predicate = bool (*)(const QString &);

// `members` lists the codes for which `predicate` must be true; for the other codes the test
// tries, it must be false. `name` becomes the suffix of the test name.
struct SalesMethodCase {
    const char *name;
    Predicate predicate;
    std::vector<const char *> members;
};

class SalesMethodTest : public ::testing::TestWithParam<SalesMethodCase> {};

// Every group holds exactly its members among all codes the groups know.
TEST_P(SalesMethodTest, HoldsExactlyItsCodes) {
    // Besides the real codes the list has near misses: "BB" and "DV" without their trailing blank,
    // "klk" in lower case, "KLK " with a blank too many, and an empty code. A code that is added
    // to a group's members must be added here too, or it is never tried.
    static const char *const allCodes[] = {"KLK", "KLS", "KBK", "FAC", "BB ", "BB1", "BB2", "BB3", "BB4", "BB5",
                                           "BB6", "BB7", "BB8", "PDM", "BOX", "BX1", "BX2", "BX3", "BX4", "BX5",
                                           "BX6", "BX7", "BX8", "DV ", "MV ", "VV ", "LV ", "KWK", "BB",  "DV",
                                           "klk", "KLK ", ""};
    const SalesMethodCase &c = GetParam();
    for (const char *code : allCodes) {
        // strcmp compares the blanks as well, so "BB " as a member does not make "BB" one.
        const bool member = std::any_of(c.members.begin(), c.members.end(),
                                        [&](const char *m) { return std::strcmp(m, code) == 0; });
        EXPECT_EQ(c.predicate(QString::fromLatin1(code)), member) << "'" << code << "'";
    }
}

// The groups overlap: BB5 is in Mediation, Group456 and Group25, and PDM is in both Mediation and
// Pdm. ClockOrDirect is the union of Clock and Direct, so a code added to either of those belongs
// in that row as well.
INSTANTIATE_TEST_SUITE_P(
    Groups, SalesMethodTest,
    ::testing::Values(
        SalesMethodCase{"Clock", IsClockSalesMethod, {"KLK", "KLS", "KBK"}},
        SalesMethodCase{"Fac", IsFacSalesMethod, {"FAC"}},
        SalesMethodCase{"Mediation", IsMediationSalesMethod,
                        {"BB ", "BB1", "BB2", "BB3", "BB4", "BB5", "BB6", "BB7", "BB8", "PDM"}},
        SalesMethodCase{"Box", IsBoxSalesMethod, {"BOX", "BX1", "BX2", "BX3", "BX4", "BX5", "BX6", "BX7", "BX8"}},
        SalesMethodCase{"Group456", IsSalesMethodGroup456, {"BB4", "BB5", "BB6", "BX4", "BX5", "BX6"}},
        SalesMethodCase{"Group25", IsSalesMethodGroup25, {"BB2", "BB5", "BX2", "BX5", "KLS"}},
        SalesMethodCase{"Pdm", IsPdmSalesMethod, {"PDM"}},
        SalesMethodCase{"Group36", IsSalesMethodGroup36, {"BB3", "BB6", "BX3", "BX6"}},
        SalesMethodCase{"Direct", IsDirectSalesMethod, {"DV ", "MV ", "VV ", "LV "}},
        SalesMethodCase{"ClockOrDirect", IsClockOrDirectSalesMethod, {"KLK", "KLS", "KBK", "DV ", "MV ", "VV ", "LV "}},
        SalesMethodCase{"Group8", IsSalesMethodGroup8, {"KBK", "BX8", "BB8"}},
        SalesMethodCase{"Group7", IsSalesMethodGroup7, {"BX7", "BB7"}},
        SalesMethodCase{"Kwk", IsKwkSalesMethod, {"KWK"}}),
    [](const ::testing::TestParamInfo<SalesMethodCase> &caseInfo) { return std::string(caseInfo.param.name); });

// The auction code counts with its padding to six characters: "FH" without blanks gives nothing.
// The letter is tied to the auction, as "A" gives ALM for VBA but nothing for FH. LetterForNumber
// starts again after 26, so 27 is "A", and 0 gives "A" too.
TEST(TradeRulesTest, AuctionLocationsLayoutsAndLetters) {
    EXPECT_EQ(AuctionLocationCode(QStringLiteral("FH    "), QStringLiteral("N")), QStringLiteral("NLD"));
    EXPECT_EQ(AuctionLocationCode(QStringLiteral("FH    "), QStringLiteral("O")), QStringLiteral("VON"));
    EXPECT_EQ(AuctionLocationCode(QStringLiteral("VBA   "), QStringLiteral("A")), QStringLiteral("ALM"));
    EXPECT_EQ(AuctionLocationCode(QStringLiteral("FH    "), QStringLiteral("A")), QString());
    EXPECT_EQ(AuctionLocationCode(QStringLiteral("FH"), QStringLiteral("N")), QString());
    for (const char *layout : {"A4F", "A42", "VRM", "A4G"}) {
        EXPECT_TRUE(IsA4DeliveryNoteLayout(QString::fromLatin1(layout)));
    }
    EXPECT_FALSE(IsA4DeliveryNoteLayout(QStringLiteral("A5F")));
    EXPECT_EQ(LetterForNumber(1), QStringLiteral("A"));
    EXPECT_EQ(LetterForNumber(26), QStringLiteral("Z"));
    EXPECT_EQ(LetterForNumber(27), QStringLiteral("A"));
    EXPECT_EQ(LetterForNumber(0), QStringLiteral("A"));
}

// The four doubles go to ComputeUnitQuantity in the order in which they stand here, so a row reads
// like the call.
struct UnitCase {
    const char *unit;
    double q, p, c, l;
    qint64 expected;
};

class UnitQuantityTest : public ::testing::TestWithParam<UnitCase> {};

TEST_P(UnitQuantityTest, Computes) {
    const UnitCase &c = GetParam();
    EXPECT_EQ(ComputeUnitQuantity(QString::fromLatin1(c.unit), c.q, c.p, c.c, c.l), c.expected);
}

// For "005", 2 × 480 / 10 gives 96; "004" also divides by the 4, so 3 × 480 / 10 / 4 gives 36.
// "001" is 250 / 10 = 25, and the unknown unit "XYZ" gives the same. The row of zeros must give 0
// instead of dividing by zero.
INSTANTIATE_TEST_SUITE_P(Units, UnitQuantityTest,
                         ::testing::Values(UnitCase{"004", 3, 10, 480, 4, 36}, UnitCase{"005", 2, 10, 480, 4, 96},
                                           UnitCase{"001", 250, 10, 0, 0, 25}, UnitCase{"001", 0, 0, 0, 0, 0},
                                           UnitCase{"003", 7.5, 10, 480, 4, 8},   // halves to even
                                           UnitCase{"001", 25, 10, 480, 4, 2},    // 2.5 to even
                                           UnitCase{"XYZ", 250, 10, 480, 4, 25},
                                           UnitCase{"004", 1, 0, 5, 0, 5}));    // no package size: 1

// `wanted` is the cart count put in before the call; `carts` and the fields after it are what must
// come out.
struct LoadingCase {
    const char *name;
    double quantity, pieces, capacity, layers;
    bool fixed;
    qint64 wanted;
    qint64 carts, perCart, last, boards;
    bool equal;
};

class CartLoadingTest : public ::testing::TestWithParam<LoadingCase> {};

// `carts` is both input and output: it carries the wanted number in and the calculated number out.
// The last argument is false here, and then nothing may be shown, even for an unequal loading.
TEST_P(CartLoadingTest, Spreads) {
    const LoadingCase &c = GetParam();
    TInteractionScope<TScriptedInteraction> ui;
    TCartLoading loading;
    loading.carts = c.wanted;
    EXPECT_TRUE(CalculateCartLoading(loading, c.quantity, c.pieces, c.capacity, c.layers, c.fixed, false));
    EXPECT_EQ(loading.carts, c.carts);
    EXPECT_EQ(loading.packagesPerCart, c.perCart);
    EXPECT_EQ(loading.lastCart, c.last);
    EXPECT_EQ(loading.layerBoards, c.boards);
    EXPECT_EQ(loading.equalLoading, c.equal);
    // Quantity and pieces are rounded separately before they are multiplied, so the total is a
    // whole number of pieces: 100 × 10 = 1000.
    EXPECT_EQ(loading.total, qint64(std::nearbyint(c.quantity)) * qint64(std::nearbyint(c.pieces)));
    EXPECT_TRUE(ui->Shown().empty());
}

// Unequal: a cart takes 480 / 10 = 48 packages, so 100 need 3 carts, with 34 on the first two and
// 32 on the last. At 48 / 4 = 12 a layer, 34 packages make 3 layers with 2 boards between them, 6
// boards on 3 carts. When the loading is equal, `last` is 0, as for 4 carts of 25. A fixed count
// of 0 is calculated as if no count was given.
INSTANTIATE_TEST_SUITE_P(
    Loading, CartLoadingTest,
    ::testing::Values(LoadingCase{"Unequal", 100, 10, 480, 4, false, 0, 3, 34, 32, 6, false},
                      LoadingCase{"FixedFour", 100, 10, 480, 4, true, 4, 4, 25, 0, 8, true},
                      LoadingCase{"OneFullCart", 48, 10, 480, 4, false, 0, 1, 48, 0, 3, true},
                      LoadingCase{"NoCapacity", 100, 10, 0, 4, false, 0, 0, 100, 0, 0, true},
                      // Nothing to load must not divide by zero carts.
                      LoadingCase{"NoQuantity", 0, 10, 480, 4, false, 0, 0, 0, 0, 0, true},
                      LoadingCase{"FixedZeroWanted", 100, 10, 480, 4, true, 0, 3, 34, 32, 6, false}),
    [](const ::testing::TestParamInfo<LoadingCase> &caseInfo) { return std::string(caseInfo.param.name); });

// With the last argument true the messages do appear, in this order: first that the number of
// carts is impossible, then that no equal loading exists. Four carts of 25 packages give neither.
TEST(CartLoadingMessagesTest, UnequalAndImpossibleCartsAreShown) {
    TInteractionScope<TScriptedInteraction> ui;
    TCartLoading loading;
    loading.carts = 1;  // 100 packages do not fit on one cart of 48
    EXPECT_FALSE(CalculateCartLoading(loading, 100, 10, 480, 4, true, true));
    EXPECT_EQ(ui->MessageTexts(), (QStringList{QStringLiteral("Het Gekozen Aantal Karren is Niet Mogelijk"),
                                               QStringLiteral("Geen Gelijke Belading Mogelijk")}));
    // Without clearing, the messages of the first call would still be there when the second is
    // checked; the wanted count is set anew because the same `loading` is used again.
    ui->Clear();
    loading.carts = 4;
    EXPECT_TRUE(CalculateCartLoading(loading, 100, 10, 480, 4, true, true));
    EXPECT_TRUE(ui->Shown().empty());
}

// Points, surrounding blanks and leading zeros do not count. The digits of 123456789 times the
// weights 9 down to 1 add up to 165 = 15 × 11, so it passes; with 8 as the last digit the sum is
// 164 and it fails.
TEST(TradeRulesTest, BankAccounts) {
    EXPECT_TRUE(IsValidBankAccount(QStringLiteral("12.34.56.789")));
    EXPECT_TRUE(IsValidBankAccount(QStringLiteral("  000123456789 ")));
    EXPECT_FALSE(IsValidBankAccount(QStringLiteral("123456788")));
    EXPECT_FALSE(IsValidBankAccount(QStringLiteral("12345678")));
    EXPECT_FALSE(IsValidBankAccount(QStringLiteral("1123456789")));  // ten digits, no leading zero
    EXPECT_FALSE(IsValidBankAccount(QStringLiteral("000000000")));   // sum 0
    EXPECT_FALSE(IsValidBankAccount(QString()));
}

TEST(TradeRulesTest, Ean13Text) {
    // The check digit: 8+1+3+5+7+9 = 33, plus three times 7+2+4+6+8+0 = 27, makes 114, which needs
    // 6 to reach 120. In the text, set A counts from "A", set B from "K" and the right half from
    // "a", so 7 is "H", 1 is "L" and the check digit "g". "*" separates the halves and "+" ends
    // the text.
    const QString text = Ean13BarcodeText(QStringLiteral("871234567890"));
    // 8: parity ABABBA for digits 2 to 7 (7 1 2 3 4 5); check digit 6.
    EXPECT_EQ(text, QStringLiteral("8HLCNOF*ghijag+"));
    // First digit 3: sets A A B B B A.
    EXPECT_EQ(Ean13BarcodeText(QStringLiteral("300000000000")).mid(1, 6), QStringLiteral("AAKKKA"));
    // Exactly twelve digits are accepted: eleven, thirteen (a number that already has its check
    // digit), a letter or nothing give an empty text.
    for (const char *bad : {"87123456789", "8712345678901", "87123456789X", ""}) {
        EXPECT_EQ(Ean13BarcodeText(QString::fromLatin1(bad)), QString()) << bad;
    }
}

// `sources` holds three flags, then the GLN of the relation and that of the company. `gln` and
// `identifier` are the two expected outputs.
struct GlnCase {
    const char *name;
    TGlnSources sources;
    const char *relation;
    const char *number;
    const char *prefix;
    int width;
    const char *gln;
    const char *identifier;
};

class GlnTest : public ::testing::TestWithParam<GlnCase> {};

TEST_P(GlnTest, Composes) {
    const GlnCase &c = GetParam();
    QString gln, identifier;
    ComposeGlnNumber(c.sources, QString::fromLatin1(c.relation), QString::fromLatin1(c.number),
                     QString::fromLatin1(c.prefix), c.width, gln, identifier);
    EXPECT_EQ(gln, QString::fromLatin1(c.gln));
    EXPECT_EQ(identifier, QString::fromLatin1(c.identifier));
}

const QString kCompany = QStringLiteral("8712345000004");
// Shorter than 13 digits and with trailing blanks, so that both the trimming and the filling with
// zeros show in the result; kCompany has its 13 digits and comes out unchanged.
const QString kRelation = QStringLiteral("12345  ");

// The first flag prefers the relation's GLN, but a blank relation number or a blank GLN falls back
// to the company's. Normally the number is filled with zeros to `width`: "123" at 6 gives 000123.
// The second flag appends it unfilled, dropping only leading blanks, and wins over the third, as
// "99" does not appear. The third puts the prefix first as 000042, followed by 0000003456789,
// which keeps only the last seven digits of the number. A blank number leaves the identifier
// empty, yet the GLN is still given.
INSTANTIATE_TEST_SUITE_P(
    Gln, GlnTest,
    ::testing::Values(
        GlnCase{"CompanyPadded", {false, false, false, kRelation, kCompany}, "R1", "123", "", 6, "8712345000004",
                "8712345000004000123"},
        GlnCase{"RelationFirst", {true, false, false, kRelation, kCompany}, "R1", "5", "", 3, "0000000012345",
                "0000000012345005"},
        GlnCase{"RelationNeedsNumber", {true, false, false, kRelation, kCompany}, " ", "5", "", 3, "8712345000004",
                "8712345000004005"},
        GlnCase{"BlankRelationGlnFallsBack", {true, false, false, QString(), kCompany}, "R1", "5", "", 3,
                "8712345000004", "8712345000004005"},
        GlnCase{"NumberAsIs", {false, true, true, kRelation, kCompany}, "", "  12 ", "99", 6, "8712345000004",
                "871234500000412 "},
        GlnCase{"Prefix", {false, false, true, kRelation, kCompany}, "", "123456789", "42", 6, "8712345000004",
                "87123450000040000420000003456789"},
        GlnCase{"BlankNumber", {false, false, false, kRelation, kCompany}, "", "  ", "", 6, "8712345000004", ""}),
    [](const ::testing::TestParamInfo<GlnCase> &caseInfo) { return std::string(caseInfo.param.name); });

// Blanks around the parts are dropped. The dash stays in the fax number but becomes a slash in the
// second code: "12-34" gives 12/34. The priority counts only with its padding to three characters:
// "L  " adds laag, "L" does not.
TEST(TradeRulesTest, FaxCodes) {
    EXPECT_EQ(FaxNumberCode(QStringLiteral(" 0174-123456 "), QString()), QStringLiteral("^[D=0174-123456^]"));
    EXPECT_EQ(FaxNumberCode(QStringLiteral("0174123456"), QStringLiteral(" 12-34 ")),
              QStringLiteral("^[D=0174123456 ^[U=12/34^]"));
    EXPECT_EQ(FaxAddressCode(QStringLiteral(" Jan "), QStringLiteral(" Order "), QStringLiteral("H  ")),
              QStringLiteral("^[A=Jan^[B=Order^]"));
    EXPECT_EQ(FaxAddressCode(QStringLiteral("Jan"), QStringLiteral("Order"), QStringLiteral("L  ")),
              QStringLiteral("^[A=Jan^[B=Order^[R=laag^]"));
    EXPECT_EQ(FaxAddressCode(QStringLiteral("Jan"), QStringLiteral("Order"), QStringLiteral("L")),
              QStringLiteral("^[A=Jan^[B=Order^]"));
}

// Fills the code tables with a few known records. The base class must be set up first, and a table
// made before records are added to it.
class CodeLookupTest : public core_test::CodeTablesTest {
protected:
    void SetUp() override {
        CodeTablesTest::SetUp();
        for (const char *name : {"KEUZE", "KWAL", "VBNRGLG", "LAND", "ETIKS", "EDIDEF"}) {
            MakeTable(QString::fromLatin1(name));
        }
        AddRecord(QStringLiteral("KEUZE"), {QStringLiteral("BET"), QStringLiteral("K1"), QStringLiteral("Kontant"),
                                            QStringLiteral("CASH"), QStringLiteral("vijf")});
        AddRecord(QStringLiteral("KEUZE"), {QStringLiteral("BET"), QStringLiteral("K2"), QStringLiteral("Rekening"),
                                            QStringLiteral("BANK"), QString()});
        AddRecord(QStringLiteral("KWAL"), {QStringLiteral("A1"), QStringLiteral("Eerste keus")});
        AddRecord(QStringLiteral("VBNRGLG"), {QStringLiteral("R01"), QStringLiteral("Regeling een")});
        AddRecord(QStringLiteral("LAND"), {QStringLiteral("NL"), QStringLiteral("Nederland"), QStringLiteral("EUR"),
                                           QStringLiteral("NLD")});
        AddRecord(QStringLiteral("LAND"), {QStringLiteral("DE"), QStringLiteral("Duitsland"), QStringLiteral("EUR"),
                                           QStringLiteral("DEU")});
        AddRecord(QStringLiteral("ETIKS"), {QStringLiteral("DOOS"), QStringLiteral("1"), QStringLiteral("Doosetiket")});
        // The number is stored right-aligned in four characters, while the lookup is given the
        // integer 12.
        AddRecord(QStringLiteral("EDIDEF"), {QStringLiteral("  12"), QStringLiteral("AB"), QStringLiteral("Eerste"),
                                             QStringLiteral("Tweede")});
    }
};

// Passing nullptr makes each of these lookups open the table itself. Field texts come back padded,
// hence the trimming; a code that is not there gives an empty text.
TEST_F(CodeLookupTest, LookupsOpenTheirOwnTable) {
    EXPECT_EQ(GetChoiceText(nullptr, QStringLiteral("BET"), QStringLiteral("K2")).trimmed(), QStringLiteral("Rekening"));
    EXPECT_EQ(GetChoiceField4(nullptr, QStringLiteral("BET"), QStringLiteral("K1")).trimmed(), QStringLiteral("CASH"));
    EXPECT_EQ(GetChoiceField5(nullptr, QStringLiteral("BET"), QStringLiteral("K1")).trimmed(), QStringLiteral("vijf"));
    EXPECT_EQ(GetChoiceText(nullptr, QStringLiteral("BET"), QStringLiteral("K9")), QString());
    // The code comes back padded to its field.
    EXPECT_EQ(FindChoiceCodeByField4(nullptr, QStringLiteral("BET"), QStringLiteral("BANK")), QStringLiteral("K2        "));
    EXPECT_EQ(FindChoiceTextByField4(nullptr, QStringLiteral("BET"), QStringLiteral("CASH")).trimmed(),
              QStringLiteral("Kontant"));
    EXPECT_EQ(FindChoiceTextByField4(nullptr, QStringLiteral("XXX"), QStringLiteral("CASH")), QString());
    EXPECT_EQ(GetQualityText(nullptr, QStringLiteral("A1")).trimmed(), QStringLiteral("Eerste keus"));
    EXPECT_EQ(GetRegulationCodeText(nullptr, QStringLiteral("R01")).trimmed(), QStringLiteral("Regeling een"));
    EXPECT_EQ(GetCountryField4(nullptr, QStringLiteral("DE")).trimmed(), QStringLiteral("DEU"));
    EXPECT_TRUE(CountryExists(nullptr, QStringLiteral("NL")));
    EXPECT_FALSE(CountryExists(nullptr, QStringLiteral("BE")));
    EXPECT_EQ(FindCountryByField4(nullptr, QStringLiteral("NLD")).trimmed(), QStringLiteral("NL"));
    EXPECT_EQ(FindCountryByField4(nullptr, QStringLiteral("BEL")), QString());
    EXPECT_EQ(GetLabelText(nullptr, QStringLiteral("DOOS"), QStringLiteral("1")).trimmed(), QStringLiteral("Doosetiket"));
    // An empty result could also come from a table that did not open, so no table message may have
    // been reported either.
    EXPECT_TRUE(m_tableMessages.isEmpty()) << m_tableMessages.join(QLatin1Char('\n')).toStdString();
}

// The lookups must work whichever index the caller has chosen, and leave that choice as it was:
// LAND is searched both by its code and by its fourth field while index 2 is set.
TEST_F(CodeLookupTest, CallersTableKeepsItsIndex) {
    auto land = OpenTable(QStringLiteral("LAND"));
    land->SetIndexNr(2);
    EXPECT_EQ(FindCountryByField4(land.get(), QStringLiteral("DEU")).trimmed(), QStringLiteral("DE"));
    EXPECT_TRUE(CountryExists(land.get(), QStringLiteral("DE")));
    EXPECT_EQ(land->SetIndexNr(2), 2);

    auto edidef = OpenTable(QStringLiteral("EDIDEF"));
    edidef->SetIndexNr(0);
    QString text1, text2;
    LookupEdiCodeText(edidef.get(), 12, QStringLiteral("AB"), text1, text2);
    EXPECT_EQ(text1, QStringLiteral("Eerste"));
    EXPECT_EQ(text2, QStringLiteral("Tweede"));
    EXPECT_EQ(edidef->SetIndexNr(0), 0);
    // The texts still hold the result for 12, so this shows that a failed lookup clears them
    // instead of leaving the old values.
    LookupEdiCodeText(edidef.get(), 13, QStringLiteral("AB"), text1, text2);
    EXPECT_EQ(text1, QString());
    // Only with an open table.
    text1 = QStringLiteral("x");
    // Unlike the lookups above, this one opens no table of its own: 12 with AB exists, yet the
    // text is emptied.
    LookupEdiCodeText(nullptr, 12, QStringLiteral("AB"), text1, text2);
    EXPECT_EQ(text1, QString());
}

// A failed label lookup has a side effect on a table that is passed in: it is left on a record
// that is not yet posted, and the caller has to finish it.
TEST_F(CodeLookupTest, AbsentLabelPreparesAFreeRecordOnTheCallersTable) {
    auto etiks = OpenTable(QStringLiteral("ETIKS"));
    etiks->SetIndexNr(1);
    EXPECT_EQ(GetLabelText(etiks.get(), QStringLiteral("KAR"), QStringLiteral("2")), QString());
    // Any state but Browse means that the prepared record is still pending; the Post that follows
    // completes it.
    EXPECT_NE(etiks->State(), plonix::dbase::CursorState::Browse);
    etiks->Post();
    EXPECT_EQ(GetLabelText(nullptr, QStringLiteral("KAR"), QStringLiteral("2")).trimmed(), QString());
    // Through a table of its own the preparation is undone: the record it
    // took stays free and holds no key.
    EXPECT_EQ(GetLabelText(nullptr, QStringLiteral("ZAK"), QStringLiteral("3")), QString());
    // Opened after the lookup, to see what that left behind: the pair ZAK and 3 must not be found
    // through index 1.
    auto check = OpenTable(QStringLiteral("ETIKS"));
    check->SetIndexNr(1);
    const QString key[2] = {QStringLiteral("ZAK"), QStringLiteral("3")};
    EXPECT_FALSE(check->FindKeyValues(key));
    EXPECT_EQ(GetLabelText(nullptr, QStringLiteral("DOOS"), QStringLiteral("1")).trimmed(), QStringLiteral("Doosetiket"));
}

}  // namespace
