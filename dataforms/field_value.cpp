/*
 * Copies a value between data fields through the accessor pair that fits the source's type, and
 * brings decimal texts into one canonical form.
 */
#include "dataforms/field_value.h"

TDataField::~TDataField() = default;

void CopyFieldValue(const TDataField *source, TDataField *target)
{
    if (source == nullptr || target == nullptr) {
        return;
    }
    // A null has no value to read, so it is passed on by clearing the target, whatever the
    // source's type.
    if (source->IsNull()) {
        target->Clear();
        return;
    }
    // The source's type picks the pair; the target's own type is not looked at, so a conversion is
    // up to its setter.
    switch (source->DataType()) {
    case TFieldType::ftString:
        target->SetAsString(source->AsString());
        break;
    case TFieldType::ftInteger:
        target->SetAsInteger(source->AsInteger());
        break;
    case TFieldType::ftBoolean:
        target->SetAsBoolean(source->AsBoolean());
        break;
    case TFieldType::ftFloat:
        target->SetAsFloat(source->AsFloat());
        break;
    case TFieldType::ftBCD:
        target->SetAsBCD(source->AsBCD());
        break;
    case TFieldType::ftDateTime:
        target->SetAsDateTime(source->AsDateTime());
        break;
    case TFieldType::ftOther:
        target->SetAsVariant(source->AsVariant());
        break;
    }
}

QString NormalisedDecimalText(const QString &text)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? t : t.left(point);
    QString fraction = point < 0 ? QString() : t.mid(point + 1);
    // A bare sign or "." has no digits and gives a null string, as do texts such as "1e5" and
    // "1,5" in the loop below.
    if (whole.isEmpty() && fraction.isEmpty()) {
        return QString();
    }
    for (const QString *part : { &whole, &fraction }) {
        for (const QChar c : *part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                return QString();
            }
        }
    }
    // "+007.50" ends as "7.5" and ".50" as "0.5".
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0'))) {
        whole.remove(0, 1);
    }
    if (whole.isEmpty()) {
        whole = QStringLiteral("0");
    }
    while (fraction.endsWith(QLatin1Char('0'))) {
        fraction.chop(1);
    }
    QString result = fraction.isEmpty() ? whole : whole + QLatin1Char('.') + fraction;
    // "-0.00" has shrunk to "0" by now and gets no sign, so zero has a single form.
    if (negative && result != QLatin1String("0")) {
        result.prepend(QLatin1Char('-'));
    }
    return result;
}
