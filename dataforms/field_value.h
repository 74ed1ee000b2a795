#pragma once

// The typed copy of one field's value into another, as the newer windows
// and the imports copy a record field by field.
//
// A field is any record field that can give and take its value in the
// kinds of the data-access layer: a text, a whole number, a yes/no value, a
// real number, an exact decimal (BCD, given as its decimal text so that no
// digit is lost to a binary fraction), a date-time, or a variant for every
// other kind. Each source of records (a received packet, a dBASE record, a
// dataset row) wraps its fields in TDataField; CopyFieldValue then reads the
// source in its own kind and hands that value to the target, which stores
// it as its own table stores values of that kind.
//
// Window thread only, like the records it works on.

#include <QDateTime>
#include <QString>
#include <QVariant>

enum class TFieldType { ftString, ftInteger, ftBoolean, ftFloat, ftBCD, ftDateTime, ftOther };

class TDataField {
public:
    virtual ~TDataField();

    virtual TFieldType DataType() const = 0;
    virtual bool IsNull() const = 0;
    // Empties the field (a null value).
    virtual void Clear() = 0;

    virtual QString AsString() const = 0;
    virtual void SetAsString(const QString &value) = 0;
    virtual qint64 AsInteger() const = 0;
    virtual void SetAsInteger(qint64 value) = 0;
    virtual bool AsBoolean() const = 0;
    virtual void SetAsBoolean(bool value) = 0;
    virtual double AsFloat() const = 0;
    virtual void SetAsFloat(double value) = 0;
    // The exact decimal as text with a "." ("-0.25", "12345678901234567.25").
    virtual QString AsBCD() const = 0;
    virtual void SetAsBCD(const QString &decimal) = 0;
    virtual QDateTime AsDateTime() const = 0;
    virtual void SetAsDateTime(const QDateTime &value) = 0;
    virtual QVariant AsVariant() const = 0;
    virtual void SetAsVariant(const QVariant &value) = 0;
};

// Nothing when either field is missing; a null source clears the target;
// otherwise the value goes over in the source's kind: a text as text, a
// whole number as whole number, yes/no as yes/no, a real as real, an exact
// decimal as exact decimal, a date-time as date-time, any other kind as
// variant.
void CopyFieldValue(const TDataField *source, TDataField *target);

// A decimal text in its shortest exact form: sign, digits, and a "." only
// when a fraction is left ("+0012.3400" gives "12.34", "-0.0" gives "0");
// empty when the text is not a decimal number.
QString NormalisedDecimalText(const QString &text);
