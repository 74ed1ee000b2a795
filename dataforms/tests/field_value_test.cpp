/*
 * Tests how a value is copied from one data field to another and how decimal texts are brought to
 * one form. A fake field stores what it is given and notes which setter was used, so the copy can
 * be judged on the route as well as on the value. That matters because a value sent through the
 * wrong kind could look right and still have lost digits.
 */
#include "dataforms/field_value.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// A field that keeps its value as given and notes through which kind it
// was last written.
class TNotingField : public TDataField {
public:
    TNotingField(TFieldType type, QVariant value)
        : m_type(type)
        , m_value(std::move(value))
    {
    }

    // Stays empty until a setter or Clear is called, so an empty text proves that the field was
    // not written.
    QString written;
    QVariant Value() const { return m_value; }

    TFieldType DataType() const override { return m_type; }
    // Null is an invalid variant here; an empty string or a zero is a value.
    bool IsNull() const override { return !m_value.isValid(); }
    void Clear() override { Write(u"Clear"_s, QVariant()); }
    QString AsString() const override { return m_value.toString(); }
    void SetAsString(const QString &value) override { Write(u"String"_s, value); }
    qint64 AsInteger() const override { return m_value.toLongLong(); }
    void SetAsInteger(qint64 value) override { Write(u"Integer"_s, value); }
    bool AsBoolean() const override { return m_value.toBool(); }
    void SetAsBoolean(bool value) override { Write(u"Boolean"_s, value); }
    double AsFloat() const override { return m_value.toDouble(); }
    void SetAsFloat(double value) override { Write(u"Float"_s, value); }
    QString AsBCD() const override { return m_value.toString(); }
    void SetAsBCD(const QString &decimal) override { Write(u"BCD"_s, decimal); }
    QDateTime AsDateTime() const override { return m_value.toDateTime(); }
    void SetAsDateTime(const QDateTime &value) override { Write(u"DateTime"_s, value); }
    QVariant AsVariant() const override { return m_value; }
    void SetAsVariant(const QVariant &value) override { Write(u"Variant"_s, value); }

private:
    // Clear and all setters come through here, each with its own word, so the last write wins.
    void Write(const QString &kind, const QVariant &value)
    {
        written = kind;
        m_value = value;
    }

    TFieldType m_type;
    QVariant m_value;
};

} // namespace

TEST(CopyFieldValueTest, TheValueGoesOverInTheKindOfTheSource)
{
    const QDateTime moment(QDate(2026, 12, 17), QTime(10, 30));
    struct Case {
        TFieldType type;
        QVariant value;
        const char *written;
        QVariant expected;
    };
    // The expected word names the getter and setter pair to be used. 9000000000 does not fit in 32
    // bits and would be cut off by a plain int on the way; the spaces around "Week 51" must not be
    // trimmed.
    const Case cases[] = {
        { TFieldType::ftString, u"  Week 51 "_s, "String", u"  Week 51 "_s },
        { TFieldType::ftInteger, qint64(-7), "Integer", qint64(-7) },
        { TFieldType::ftInteger, qint64(9000000000LL), "Integer", qint64(9000000000LL) },
        { TFieldType::ftBoolean, true, "Boolean", true },
        { TFieldType::ftBoolean, false, "Boolean", false },
        { TFieldType::ftFloat, 12.5, "Float", 12.5 },
        // An exact decimal keeps every digit: as a real it would end in 68.
        { TFieldType::ftBCD, u"12345678901234567.25"_s, "BCD", u"12345678901234567.25"_s },
        { TFieldType::ftDateTime, moment, "DateTime", moment },
        { TFieldType::ftOther, QByteArray("\x0a\x0b"), "Variant", QByteArray("\x0a\x0b") },
        // A null source clears the target, whatever its kind.
        { TFieldType::ftInteger, QVariant(), "Clear", QVariant() },
        { TFieldType::ftString, QVariant(), "Clear", QVariant() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.written);
        const TNotingField source(c.type, c.value);
        // The target is a string field in every case, so the kind noted can only follow from the
        // source. It starts with a value, which lets the null cases show that it is really
        // cleared.
        TNotingField target(TFieldType::ftString, u"OUD"_s);
        CopyFieldValue(&source, &target);
        EXPECT_EQ(target.written, QString::fromUtf8(c.written));
        EXPECT_EQ(target.Value(), c.expected);
    }
}

TEST(CopyFieldValueTest, NothingHappensWhenAFieldIsMissing)
{
    const TNotingField source(TFieldType::ftString, u"nieuw"_s);
    TNotingField target(TFieldType::ftString, u"OUD"_s);
    // Without a source the target is left alone; it is not cleared as it would be for a source
    // that is null.
    CopyFieldValue(nullptr, &target);
    EXPECT_TRUE(target.written.isEmpty());
    EXPECT_EQ(target.Value(), QVariant(u"OUD"_s));
    CopyFieldValue(&source, nullptr); // no crash, nothing to write
}

TEST(CopyFieldValueTest, DecimalTextsInTheirShortestExactForm)
{
    // A plus sign, leading zeros and trailing zeros go, and minus zero loses its sign. A missing
    // digit before the point is added: .5 becomes 0.5. A comma, an exponent or a lone minus is no
    // decimal and gives an empty text.
    const std::pair<const char *, const char *> cases[] = {
        { "+0012.3400", "12.34" }, { "-0.250", "-0.25" }, { "-0.0", "0" }, { "7.", "7" }, { ".5", "0.5" },
        { " 100 ", "100" }, { "12345678901234567.25", "12345678901234567.25" }, { "1,5", "" }, { "", "" },
        { "-", "" }, { "1e3", "" },
    };
    for (const auto &[text, expected] : cases) {
        EXPECT_EQ(NormalisedDecimalText(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
    }
}
