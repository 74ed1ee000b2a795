/*
 * Turns the typed answers of the per-m2 selection into their stored form and writes them to the
 * table. The text functions keep no state and can be called in any order; PerM2YearWeek and
 * PerM2DefaultWeek also depend on the program date. StorePerM2Selection checks nothing itself, so
 * the texts have to be brought into form by the others first.
 */
#include "reports/analysis/per_m2_selection.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRecordRetryMs = 3000;

} // namespace

std::vector<int> PerM2MainFields(int kind)
{
    if (kind == 2) {
        return { 1, 2, 3, 4, 8, 17, 9, 10, 11, 12, 13, 14, 15, 16 };
    }
    return { 1, 2, 3, 4, 6, 5, 7 };
}

std::vector<int> PerM2RightColumnFields(int kind)
{
    if (kind == 2) {
        return { 10, 12, 14, 16 };
    }
    return {};
}

bool PerM2LocationCodeValid(const QString &text)
{
    const QString code = text.trimmed();
    if (code.isEmpty()) {
        return true;
    }
    const QChar first = code.front();
    return first.isDigit() || first == QLatin1Char('-') || first == QLatin1Char('.');
}

QString PerM2YearWeek(const QString &text)
{
    const QString typed = text.trimmed();
    const QString week = YearWeekText(typed.isEmpty() ? ProgramToday().toString(u"dd-MM-yyyy"_s) : typed);
    return week.trimmed().isEmpty() ? QString() : week;
}

QString PerM2DefaultWeek() { return YearWeekText(ProgramToday().addDays(-7).toString(u"dd-MM-yyyy"_s)); }

QString PerM2SortValue(const QString &text, int width)
{
    const QString value = text.trimmed();
    if (value.isEmpty() || !StartsLikeNumber(value)) {
        return text;
    }
    // Padding makes numbers compare by value as text: "5" and "12" in 3 become "005" and "012". A
    // value longer than the width is left uncut.
    return value.rightJustified(width, QLatin1Char('0'));
}

QString PerM2SelectionText(int selected, int width)
{
    const QString text = selected > 0 ? QString::number(selected) : u"*"_s;
    return text.rightJustified(width, QLatin1Char(' '));
}

TPerM2Kind PerM2KindExit(const QString &text)
{
    TPerM2Kind result;
    result.kind = text.trimmed().toUpper();
    if (result.kind.isEmpty()) {
        result.kind = u"K"_s;
    }
    if (result.kind == QLatin1String("T")) {
        result.field5 = u"N"_s;
        result.field5Open = true;
    } else if (result.kind == QLatin1String("K") || result.kind == QLatin1String("P")) {
        result.field5 = u"J"_s;
    } else {
        result.valid = false;
    }
    return result;
}

void StorePerM2Selection(TDbfTb &table, const QStringList &texts)
{
    table.First();
    if (table.Eof()) {
        table.Append();
    } else {
        table.EditWithRetry(kRecordRetryMs);
    }
    try {
        for (int field = 1; field <= table.FieldCount(); ++field) {
            // An item missing from the list reads as an empty text, so a short list blanks the
            // remaining fields.
            table.SetFieldText(field, texts.value(field));
        }
        table.Post();
    } catch (...) {
        // Cancel ends the open edit or append before the error goes on to the caller.
        table.Cancel();
        throw;
    }
}
