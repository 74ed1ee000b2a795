/*
 * Checks and converts what is typed in the system settings, chooses the template fields to show
 * and rebuilds the directory choices. The value checks work on text alone and share no state. The
 * layout test can serve as the callback of the template field selection, which asks it layout by
 * layout. The rebuild empties the old list before it stores the new one and leaves the table on
 * the index it came with.
 */
#include "masters/settings_window_rules.h"

#include "core/app_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"

#include <algorithm>

namespace settings_window {

std::vector<int> ExcelTemplateFields(const std::function<bool(const QString &layoutCode)> &hasOverviewLayout)
{
    // Some codes share a field, as VPR and PRO do with 44, so either layout is enough to show it.
    // Codes are three characters wide, with a trailing blank where needed.
    static const std::pair<const char *, int> kLayouts[] = { { "OPR", 42 }, { "ORL", 43 }, { "VPR", 44 },
        { "PRO", 44 }, { "VRC", 45 }, { "RC ", 45 }, { "VRL", 46 }, { "REL", 46 }, { "2JR", 58 }, { "2JP", 76 },
        { "2JC", 83 }, { "PW ", 84 } };
    std::vector<int> fields { 77 };
    for (const auto &[code, field] : kLayouts) {
        // The field is looked for before the callback is asked: once VPR has added 44, PRO is not
        // looked up. An empty callback leaves just the fixed fields.
        if (std::find(fields.begin(), fields.end(), field) == fields.end() && hasOverviewLayout
            && hasOverviewLayout(QString::fromLatin1(code))) {
            fields.push_back(field);
        }
    }
    for (int field : { 38, 39, 40, 41, 82 }) {
        fields.push_back(field);
    }
    return fields;
}

bool HasOverviewLayout(TDbfTb *layouts, const QString &layoutCode)
{
    table_use::TTableUse use(nullptr, layouts, TableIdFORMLR);
    if (!use) {
        return false;
    }
    // The layout code is padded and also cut to the field, because leftJustified leaves a longer
    // text whole and that could not match.
    const QString values[2] = { QStringLiteral("OVZSAMENST").leftJustified(use->FieldSize(1), QLatin1Char(' ')),
        layoutCode.leftJustified(use->FieldSize(2), QLatin1Char(' ')).left(use->FieldSize(2)) };
    return use->FindKeyFields(values, TKeyFields { 2, 1, 2 }) && use->GetFieldPadded(1) == values[0]
        && use->GetFieldPadded(2) == values[1];
}

QString PercentageText(const QString &typed, int width)
{
    const double value = TextToFloat(typed);
    // A value such as 0.0004 would show as zero in three decimals; it and negative values become
    // blanks over the full width.
    if (value < 0.001) {
        return QString(width, QLatin1Char(' '));
    }
    return FormatFixed(value, width, 3);
}

bool IsValidOrderWindowRowCount(const QString &text)
{
    if (text.trimmed().isEmpty() || !IsNumericText(text)) {
        return false;
    }
    const double value = TextToFloat(text);
    return value >= 5 && value <= 20;
}

bool IsValidSearchRowCount(const QString &text)
{
    return TextToFloat(text) <= kMaximumSearchRows;
}

QString FaxDomainText(const QString &typed)
{
    if (typed.trimmed().isEmpty() || typed.startsWith(QLatin1Char('@'))) {
        return typed;
    }
    return QLatin1Char('@') + typed;
}

QString DayStatementDateKindText(const QString &typed)
{
    const QString trimmed = typed.trimmed();
    // " B " is stored as "B", while a lower-case "b" becomes "T".
    return trimmed == QLatin1String("B") ? trimmed : QStringLiteral("T");
}

void RefreshDirectoryChoices(TDbfTb &choices, const TStrList &directoryLines, const QString &dataDirectory)
{
    // The previous index is kept so that the caller's table can be put back on it at the end.
    const int previous = choices.SetIndexNr(1);
    const QString list = QStringLiteral("DBF_DIRS").leftJustified(choices.FieldSize(1), QLatin1Char(' '));
    {
        const QString values[2] = { list, QString() };
        // The key has one field, so the search covers the whole list and the empty second value
        // plays no part.
        choices.FindKeyFields(values, TKeyFields { 1, 1 });
        // Blanking moves the record to the front of the index, so the search
        // starts again after every blank.
        while (!choices.Eof() && choices.GetFieldPadded(1) == list) {
            choices.BlankRecord();
            choices.FindKeyFields(values, TKeyFields { 1, 1 });
        }
    }
    const int count = choices.FieldCount();
    auto store = [&](const QString &code, const QString &description) {
        TStrList record;
        record.Put(1, list);
        record.Put(2, code);
        record.Put(3, description);
        // The remaining fields are set to empty explicitly, because the save covers all fields of
        // the table.
        for (int n = 4; n <= count; ++n) {
            record.Put(n, QString());
        }
        choices.SaveListByKey(record, count, TKeyFields { 2, 1, 2 });
    };
    bool any = false;
    for (int i = 0; i < directoryLines.Count(); ++i) {
        const QString line = directoryLines.Get(i);
        if (line.trimmed().isEmpty()) {
            continue;
        }
        // "C:\DATA" gets code "C"; the line itself is kept untrimmed as the description.
        store(line.left(1), line);
        any = true;
    }
    // Blank lines do not count, so a section holding nothing else also falls back to the data
    // directory.
    if (!any) {
        store(QStringLiteral("A"), dataDirectory);
    }
    choices.SetIndexNr(previous);
}

} // namespace settings_window
