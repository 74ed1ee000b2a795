/*
 * Judges typed texts and maps field numbers, answering with a bool, a text or a number and leaving
 * the display to the caller. The checks of typed values trim first, then settle the empty case,
 * and only then look at form and range. The two checks against a table bring the typed code into
 * the form of the key field, search for it and compare the record found with that key once more.
 */
#include "masters/company_window_rules.h"

#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"

#include <QFileInfo>

#include <cmath>

namespace company_window {

namespace {

// A whole number typed as digits with blanks around it; false for anything
// else ("1e3", "7.5", "12a").
bool WholeNumber(const QString &text, long long &value)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return false;
    }
    bool ok = false;
    // A number too large for long long also clears ok, so it is refused like any other unusable
    // text.
    value = trimmed.toLongLong(&ok);
    return ok;
}

} // namespace

bool IsValidNumberFetchCount(const QString &text)
{
    if (text.trimmed().isEmpty()) {
        return true;
    }
    long long value = 0;
    // WholeNumber stands first because it sets the value the other tests use. 100 and 1000 pass,
    // 150 fails on the remainder and 1100 on the upper bound.
    return WholeNumber(text, value) && value >= 100 && value <= 1000 && value % 100 == 0;
}

QString FolderFieldText(const QString &typed)
{
    const QString trimmed = typed.trimmed();
    return trimmed.isEmpty() ? QString() : IncludeTrailingBackslash(trimmed);
}

bool FolderExists(const QString &folder)
{
    return !folder.trimmed().isEmpty() && QFileInfo(folder.trimmed()).isDir();
}

QString FolderTooLongMessage(const QString &folder, int width)
{
    // A width of 0 or less gives no limit to test against, so nothing is refused. With width 30, a
    // folder of 30 characters passes and one of 31 gets the message.
    if (width <= 0 || folder.size() <= width) {
        return QString();
    }
    return QStringLiteral("De map ") + folder + QStringLiteral(" is langer dan ") + QString::number(width) +
           QStringLiteral(" tekens en past niet in het bedrijfsrecord; kies een kortere map.");
}

bool PositiveAmountText(const QString &typed, int width, QString &stored)
{
    stored.clear();
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty() || !StartsLikeNumber(trimmed)) {
        return false;
    }
    const double value = TextToFloat(trimmed);
    // Written as a negation so that a NaN, which fails every comparison, is refused as well.
    if (!(value > 0)) {
        return false;
    }
    stored = FormatFixed(value, width, 2);
    // When the text is too long the answer is false but stored still holds it, so use stored only
    // after true. 1234.5 needs seven characters with two decimals and does not fit a width of 6.
    return stored.size() <= width;
}

bool IsValidField65(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return true;
    }
    if (!StartsLikeNumber(trimmed)) {
        return false;
    }
    const double value = TextToFloat(trimmed);
    // Both bounds are exclusive: 0 and 999999 are refused, 999998 is accepted.
    return value > 0 && value < 999999;
}

int SendSwitchOf(int printField)
{
    switch (printField) {
    case 119:
    case 120:
    case 123:
    case 124:
        // Print and send switches lie in alternating pairs, 119 and 120 with 121 and 122, then 123
        // and 124 with 125 and 126. The cases are listed because adding 2 to any number would turn
        // send switch 121 into print switch 123.
        return printField + 2;
    default:
        return 0;
    }
}

int PrintSwitchOf(int sendField)
{
    switch (sendField) {
    case 121:
    case 122:
    case 125:
    case 126:
        return sendField - 2;
    default:
        return 0;
    }
}

bool MayFetchDeliveryNoteNumbers(const QString &companyNumber)
{
    // Compared as text, not as a number: "001 " matches after trimming, "1" does not.
    return companyNumber.trimmed() == QLatin1String("001");
}

} // namespace company_window

namespace company_locations {

bool YesNoCellText(const QString &typed, QString &stored)
{
    const QString trimmed = typed.trimmed();
    // Set even when the answer is false: "x" leaves "x" in stored.
    stored = trimmed.isEmpty() ? QStringLiteral("N") : trimmed;
    return stored == QLatin1String("J") || stored == QLatin1String("N");
}

bool IsPrinterCodeOrEmpty(TDbfTb *printers, const QString &code)
{
    if (code.trimmed().isEmpty()) {
        return true;
    }
    table_use::TTableUse use(nullptr, printers, TableIdDRKGEG);
    if (!use) {
        return false;
    }
    const QString key = table_use::KeyValueFor(*use.Table(), 1, code.trimmed());
    if (key.isEmpty()) {
        return false;
    }
    const QString values[1] = { key };
    // The second comparison makes sure that the record found really carries this code.
    return use->FindKeyFields(values, TKeyFields { 1, 1 }) && use->GetFieldPadded(1) == key;
}

QString TemplateOrderMark(const QString &companyNumber)
{
    return QStringLiteral("J") + companyNumber;
}

bool IsTemplateOrderOrEmpty(TDbfTb *orders, const QString &companyNumber, const QString &orderNumber)
{
    const QString number = orderNumber.trimmed();
    if (number.isEmpty()) {
        return true;
    }
    QString directoryKey;
    // The dictionary is asked only when the caller brings no table, before an attempt is made to
    // open ORDER.
    if (orders == nullptr && !DictionaryTableRecord(QStringLiteral("ORDER"), directoryKey)) {
        return false;
    }
    table_use::TTableUse use(nullptr, orders, TableIdORDER);
    // Field 70 is read below, so a table with fewer fields cannot answer the question.
    if (!use || use->FieldCount() < 70) {
        return false;
    }
    // Order numbers are stored right-aligned.
    const QString values[2] = { companyNumber.leftJustified(use->FieldSize(1), QLatin1Char(' ')).left(use->FieldSize(1)),
        number.rightJustified(use->FieldSize(2), QLatin1Char(' ')) };
    // Both key parts are compared at full width. In a field of width 8, order 1234 is sought as
    // four blanks followed by 1234.
    if (!use->FindKeyFields(values, TKeyFields { 2, 1, 2 }) || use->GetFieldPadded(1) != values[0]
        || use->GetFieldPadded(2) != values[1]) {
        return false;
    }
    // Trimming takes the padding of field 70 out of the comparison; company 001 needs "J001"
    // there.
    return use->GetFieldPadded(70).trimmed() == TemplateOrderMark(companyNumber).trimmed();
}

} // namespace company_locations
