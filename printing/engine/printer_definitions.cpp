/*
 * Holds the rules for reading and showing printer definition fields, as plain functions that work
 * on their arguments alone and share no state.
 */
#include "printing/engine/printer_definitions.h"

#include "core/general/text_functions.h"

namespace printing {

bool IsOldPrinterStructure(int setupFieldWidth)
{
    return setupFieldWidth <= 100;
}

QList<int> PrinterDefinitionFieldsShown(bool oldStructure)
{
    // The top margin is asked before the bottom margin.
    if (oldStructure) {
        return {1, 2, 3, 4, 6, 9, 11, 12, 13};
    }
    return {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 11, 13};
}

QString PrinterNameWithoutPort(const QString &text)
{
    // The search starts at index 1, so a text that opens with " ON " is not cut there.
    const int on = int(text.indexOf(QStringLiteral(" ON "), 1, Qt::CaseInsensitive));
    const QString name = on >= 1 ? text.left(on) : text;
    return name.trimmed();
}

QString MarginText(const QString &text, int width)
{
    if (IsBlank(text)) {
        return QString();
    }
    const double value = TextToFloat(text);
    return QString::asprintf("%.2f", value).rightJustified(width, QLatin1Char(' '));
}

QString NumericCodeText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return QString();
    }
    const QChar first = trimmed.at(0);
    // Only the first character decides: "12abc" passes unchanged, while "A12" is cleared.
    if (first.isDigit() || first == QLatin1Char('-') || first == QLatin1Char('.')) {
        return text;
    }
    return QString();
}

QString BinListEntry(int bin, const QString &name)
{
    // BinOfEntry cuts the same four characters off again, so a bin number has to fit in them.
    return QString::number(bin).rightJustified(4, QLatin1Char(' ')) + name;
}

int BinOfEntry(const QString &entry)
{
    bool ok = false;
    const int bin = entry.left(4).trimmed().toInt(&ok);
    return ok ? bin : -1;
}

}  // namespace printing
