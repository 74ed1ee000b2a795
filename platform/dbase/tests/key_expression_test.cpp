/*
 * Checks how index key expressions are parsed against a record layout, which key bytes they yield
 * for a record or a search text, and how numeric keys are ordered and packed. Fields() describes
 * the layout and Record() fills a record at the same offsets, so the two have to change together.
 * Sound expressions run as parameterized cases, refused ones as a table of error codes and
 * reasons. The numeric key test calls the mdx functions directly, without an expression.
 */
#include "platform/dbase/key_expression.h"
#include "platform/dbase/mdx_error.h"
#include "platform/dbase/mdx_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace plonix::dbase {
namespace {

// A record of: deletion flag, RELNR C(6), NAAM C(10), DATUM D(8), BEDRAG N(10,2), KODE C(3)
std::vector<KeyField> Fields()
{
    // Name, type, offset, length and decimals. Offsets start at 1, after the deletion flag, and
    // each is the previous one plus its length; the last field ends at 43 + 2 = 45, the record
    // size used in Record().
    return {
        {QStringLiteral("RELNR"), 'C', 1, 6, 0},
        {QStringLiteral("NAAM"), 'C', 7, 10, 0},
        {QStringLiteral("DATUM"), 'D', 17, 8, 0},
        {QStringLiteral("BEDRAG"), 'N', 25, 10, 2},
        {QStringLiteral("KODE"), 'C', 35, 3, 0},
        {QStringLiteral("ORDNR"), 'C', 38, 5, 0},
        {QStringLiteral("NR"), 'C', 43, 2, 0},
    };
}

// ORDNR and NR are not parameters: they hold "00012" and "07" in every record. Byte 0 stays blank,
// the mark of a record that is not deleted.
QByteArray Record(const char *relnr, const char *naam, const char *datum, const char *bedrag, const char *kode)
{
    QByteArray r(45, ' ');
    auto put = [&](int at, int len, const char *v) {
        QByteArray b(v);
        // Pads or cuts the value to exactly len bytes, so the replace below never shifts the
        // fields behind it.
        b = b.leftJustified(len, ' ', true);
        r.replace(at, len, b);
    };
    put(1, 6, relnr);
    put(7, 10, naam);
    put(17, 8, datum);
    put(25, 10, bedrag);
    put(35, 3, kode);
    put(38, 5, "00012");
    put(43, 2, "07");
    return r;
}

// Type and length are checked for every case; an empty key means that the bytes are not compared.
struct ExpressionCase {
    const char *expression;
    char type;
    int length;
    QByteArray key;  // for the record below
};

class KeyExpressionCases : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(KeyExpressionCases, EvaluatesAsTheDictionaryExpects)
{
    const ExpressionCase &c = GetParam();
    const KeyExpression e = KeyExpression::Parse(QString::fromLatin1(c.expression), Fields());
    // Type and length come from parsing alone, before there is a record.
    EXPECT_EQ(e.KeyType(), c.type);
    EXPECT_EQ(e.KeyLength(), c.length);
    const QByteArray rec = Record("  4711", "de Vries\xe9", "20240131", "   -12.50", "ab");
    const QByteArray key = e.Evaluate(rec.constData(), int(rec.size()));
    ASSERT_EQ(key.size(), c.length);
    if (!c.key.isEmpty()) {
        EXPECT_EQ(key, c.key);
    }
}

// STR(BEDRAG,8,1) makes "   -12.5", which after the three bytes of KODE gives 11. STR(BEDRAG) has
// width 10 and no decimals, so -12.50 becomes -13. SUBSTR counts from 1: position 3 of "  4711"
// for two characters is "47". UPPER also maps the Windows-1252 byte E9 to C9. Names and functions
// are found in either case, with blanks between them.
INSTANTIATE_TEST_SUITE_P(
    All, KeyExpressionCases,
    ::testing::Values(
        ExpressionCase{"RELNR", 'C', 6, QByteArray("  4711")},
        ExpressionCase{"UPPER(RELNR+NAAM)", 'C', 16, QByteArray("  4711DE VRIES\xc9 ")},
        ExpressionCase{"upper( naam ) + relnr", 'C', 16, QByteArray("DE VRIES\xc9   4711")},
        ExpressionCase{"UPPER(RELNR+DTOS(DATUM))", 'C', 14, QByteArray("  471120240131")},
        ExpressionCase{"KODE+STR(BEDRAG,8,1)", 'C', 11, QByteArray("ab    -12.5")},
        ExpressionCase{"STR(BEDRAG)", 'C', 10, QByteArray("       -13")},
        ExpressionCase{"LEFT(NAAM,3)+SUBSTR(RELNR,3,2)", 'C', 5, QByteArray("de 47")},
        ExpressionCase{"ORDNR+NR", 'C', 7, QByteArray("0001207")},
        ExpressionCase{"BEDRAG", 'N', 12, QByteArray()},
        ExpressionCase{"DATUM", 'D', 8, QByteArray()}));

TEST(KeyExpressionTest, BadExpressionsAreReportedWithTheirReason)
{
    struct Bad {
        const char *expression;
        MdxError::Code code;
        const char *reasonPart;
    };
    // SUBSTR(RELNR,5,4) would need positions 5 to 8 of a field of 6. An unknown field has a code
    // of its own; the other cases share kBadExpression and differ by reason.
    const Bad cases[] = {
        {"", MdxError::Code::kBadExpression, "empty"},
        {"UPPER(ONBEKEND)", MdxError::Code::kUnknownField, "ONBEKEND"},
        {"UPPER(RELNR", MdxError::Code::kBadExpression, "\")\" expected"},
        {"RELNR+BEDRAG", MdxError::Code::kBadExpression, "character values only"},
        {"TRIM(RELNR)", MdxError::Code::kBadExpression, "unknown function"},
        {"SUBSTR(RELNR,5,4)", MdxError::Code::kBadExpression, "reaches past"},
        {"RELNR NAAM", MdxError::Code::kBadExpression, "unexpected"},
        {"UPPER(BEDRAG)", MdxError::Code::kBadExpression, "wrong type"},
    };
    for (const Bad &b : cases) {
        try {
            KeyExpression::Parse(QString::fromLatin1(b.expression), Fields());
            // Reached only when Parse throws nothing.
            ADD_FAILURE() << b.expression << " was accepted";
        } catch (const MdxError &e) {
            EXPECT_EQ(e.code(), b.code) << b.expression;
            EXPECT_TRUE(e.reason().contains(QLatin1String(b.reasonPart))) << e.reason().toStdString();
        }
    }
}

TEST(KeyExpressionTest, SearchTextFollowsTheUpperCaseOfTheExpression)
{
    const KeyExpression e = KeyExpression::Parse(QStringLiteral("RELNR+UPPER(NAAM)"), Fields());
    // The leading part gives a prefix, no padding; only the UPPER part is upper-cased.
    EXPECT_EQ(e.KeyFromText(QStringLiteral("ab")), QByteArray("ab"));
    // The first six characters belong to RELNR and stay as typed; the rest falls under UPPER. The
    // result has 15 bytes, not padded to the key length of 16.
    EXPECT_EQ(e.KeyFromText(QStringLiteral("  4711de vriesé")), QByteArray("  4711DE VRIES\xc9"));
    // Text longer than the key is cut to 6 + 10 = 16 bytes.
    EXPECT_EQ(e.KeyFromText(QString(40, QLatin1Char('x'))).size(), 16);
    const KeyExpression n = KeyExpression::Parse(QStringLiteral("BEDRAG"), Fields());
    // For a numeric key the text is read as a number, so the leading blank and the trailing zero
    // make no difference.
    EXPECT_EQ(n.KeyFromText(QStringLiteral(" 12.50")), mdx::EncodeNumericKey("12.5"));
}

// KODE takes bytes 35 to 37, so a record needs at least 38 bytes and this one has 20. Parsing
// succeeds, as the record's length is known only to Evaluate.
TEST(KeyExpressionTest, RecordShorterThanTheExpressionIsRefused)
{
    const KeyExpression e = KeyExpression::Parse(QStringLiteral("KODE"), Fields());
    const QByteArray shortRecord(20, ' ');
    EXPECT_THROW(e.Evaluate(shortRecord.constData(), int(shortRecord.size())), MdxError);
}

TEST(NumericKeyTest, KeysCompareAsTheirNumbers)
{
    std::vector<QByteArray> texts = {"-1000", "-12.5", "-12.49", "-0.001", "0", "", "  ", "0.0005", "0.5",
                                     "1", "1.5", "9.99", "10", "12.5", "100", "1000000", "123456789.123"};
    // The numbers the keys are judged by; empty and blank texts count as 0, so their keys have to
    // equal that of "0".
    std::vector<double> values;
    for (const QByteArray &t : texts)
        values.push_back(t.trimmed().isEmpty() ? 0.0 : t.toDouble());
    // The fixed seed draws the same pairs in every run.
    std::mt19937 rng(7);
    for (int i = 0; i < 300; ++i) {
        const size_t a = rng() % texts.size(), b = rng() % texts.size();
        const QByteArray ka = mdx::EncodeNumericKey(texts[a]);
        const QByteArray kb = mdx::EncodeNumericKey(texts[b]);
        const int c = mdx::CompareKeys('N', reinterpret_cast<const std::uint8_t *>(ka.constData()),
                                       reinterpret_cast<const std::uint8_t *>(kb.constData()), 12);
        // Only the sign of the comparison counts, so both sides are reduced to -1, 0 or 1.
        const int expected = values[a] < values[b] ? -1 : (values[a] > values[b] ? 1 : 0);
        EXPECT_EQ(c < 0 ? -1 : (c > 0 ? 1 : 0), expected) << texts[a].constData() << " vs " << texts[b].constData();
    }
    // The layout: 12.5 = exponent 2 (+52), two digits, "125" packed high nibble first.
    const QByteArray k = mdx::EncodeNumericKey("12.50");
    // 52 + 2 = 54 = 0x36.
    EXPECT_EQ(quint8(k[0]), 0x36);
    // The count 3 stands above the two low bits: 3 * 4 + 1 = 13. The trailing zero of "12.50" is
    // not counted.
    EXPECT_EQ(quint8(k[1]), (3 << 2) | 1);
    EXPECT_EQ(quint8(k[2]), 0x12);
    // The third digit fills the high nibble and the low one stays 0.
    EXPECT_EQ(quint8(k[3]), 0x50);
    // Decoding gives the shortest spelling, not the text that was encoded.
    EXPECT_EQ(mdx::DecodeNumericKey(reinterpret_cast<const std::uint8_t *>(k.constData())), QByteArray("12.5"));
    // A negative number has the top bit of the second byte set.
    EXPECT_EQ(quint8(mdx::EncodeNumericKey("-3")[1]) & 0x80, 0x80);
}

}  // namespace
}  // namespace plonix::dbase
