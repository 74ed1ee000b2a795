/*
 * Answers questions about overview layouts and keeps the selection lists of an overview as lines
 * in a table. A line holds the overview number, the kind, a sequence number and the selected key
 * in fields 1 to 4, and index 1 orders them by the first three. WriteSelectionKeys numbers the
 * lines from 1 and ReadSelectionKeys returns the keys in that order. Both build their search keys
 * with the same helpers, so stored and sought texts have the same width.
 */
#include "reports/analysis/overview_selection.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"

using namespace Qt::StringLiterals;

namespace overview_selection {

namespace {

// Compares only the first three characters, in upper case and padded with spaces, so "rc" matches
// "RC ". The codes passed in must therefore be upper case and exactly three characters long.
bool OneOf(const QString &layout, std::initializer_list<const char *> codes)
{
    const QString code = layout.left(3).leftJustified(3, u' ').toUpper();
    for (const char *c : codes) {
        if (code == QLatin1String(c)) {
            return true;
        }
    }
    return false;
}

// The number as OVERZS field 1 holds it.
QString NumberOf(TDbfTb &lines, const QString &overviewNumber)
{
    return overviewNumber.trimmed().rightJustified(lines.FieldSize(1), u' ');
}

QString SequenceOf(TDbfTb &lines, int sequence)
{
    // Right-justified so that the index, which sorts text, follows the numbers: " 9" comes before
    // "10", while an unpadded "9" would come after it.
    return QString::number(sequence).rightJustified(lines.FieldSize(3), u' ');
}

bool OnLineOf(TDbfTb &lines, const QString &number, const QString *kind)
{
    // The Eof test comes first because past the end there is no record to compare. A null kind
    // accepts lines of every kind.
    return !lines.Eof() && lines.GetFieldPadded(1) == number &&
           (kind == nullptr || lines.GetFieldPadded(2).trimmed().toUpper() == *kind);
}

} // namespace

const std::vector<TSelectionKind> &SelectionKinds()
{
    static const std::vector<TSelectionKind> kinds{{u'V', TableIdKEUZE, 5},
                                                   {u'L', TableIdLOCATIE, 6},
                                                   {u'R', TableIdRELATIE, 7},
                                                   {u'P', TableIdPROD, 8},
                                                   {u'T', TableIdTEELT, 39}};
    return kinds;
}

bool IsTwoYearLayout(const QString &layout) { return OneOf(layout, {"2JR", "2JP", "2JC"}); }

bool RefusesDateSort(const QString &layout)
{
    return OneOf(layout, {"VPR", "VRC", "VRL", "PRO", "RC ", "REL", "2JR", "2JP", "2JC"});
}

bool RefusesRelationMerge(const QString &layout) { return OneOf(layout, {"VRL", "ORL", "REL"}); }

bool RefusesProductMerge(const QString &layout) { return OneOf(layout, {"VPR", "OPR", "PRO"}); }

bool SameCalendarYear(const QString &from, const QString &to)
{
    // A blank or unreadable date counts as the same year; only two valid dates in different years
    // give false.
    if (IsBlank(from) || IsBlank(to)) {
        return true;
    }
    const QDate a = DateTimeToQDate(TextToDate(from));
    const QDate b = DateTimeToQDate(TextToDate(to));
    return !a.isValid() || !b.isValid() || a.year() == b.year();
}

QStringList ReadSelectionKeys(TDbfTb &lines, const QString &overviewNumber, QChar kind,
                              const std::function<bool(const QString &key)> &exists)
{
    QStringList keys;
    TIndexScope scope(lines, 1);
    const QString number = NumberOf(lines, overviewNumber);
    const QString kindText(kind.toUpper());
    const QString search[2] = {number, kindText};
    lines.FindKeyFields(search, TKeyFields{2, 1, 2});
    for (; OnLineOf(lines, number, &kindText); lines.Next()) {
        const QString key = lines.GetFieldPadded(4);
        // Skipped keys are left out of the result only; their lines stay in the table. Without an
        // exists function every key that is not blank is taken.
        if (IsBlank(key) || (exists && !exists(key))) {
            continue;
        }
        keys << key;
    }
    return keys;
}

void WriteSelectionKeys(TDbfTb &lines, const QString &overviewNumber, QChar kind, const QStringList &keys)
{
    TIndexScope scope(lines, 1);
    const QString number = NumberOf(lines, overviewNumber);
    const QString kindText(kind.toUpper());
    const int count = lines.FieldCount();
    int sequence = 0;
    for (const QString &key : keys) {
        ++sequence;
        TStrList line;
        line.Put(1, number);
        line.Put(2, kindText);
        line.Put(3, SequenceOf(lines, sequence));
        line.Put(4, key);
        lines.SaveListByKey(line, count, TKeyFields{3, 1, 2, 3});
    }
    // What the list held beyond its new length goes: from the first line
    // numbered above it while the overview and kind still match.
    const QString next[3] = {number, kindText, SequenceOf(lines, sequence + 1)};
    lines.FindKeyFields(next, TKeyFields{3, 1, 2, 3});
    while (OnLineOf(lines, number, &kindText)) {
        // Protects the lines just written when text order and number order differ, and passes over
        // a sequence that is no number, which reads as 0.
        if (lines.GetFieldPadded(3).trimmed().toInt() <= sequence) {
            lines.Next();
            continue;
        }
        // Blanked, the record moves to the front of the index: search again.
        lines.BlankRecord(count);
        lines.FindKeyFields(next, TKeyFields{3, 1, 2, 3});
    }
}

void DeleteSelectionLines(TDbfTb &lines, const QString &overviewNumber)
{
    TIndexScope scope(lines, 1);
    const QString number = NumberOf(lines, overviewNumber);
    const QString search[1] = {number};
    const int count = lines.FieldCount();
    lines.FindKeyFields(search, TKeyFields{1, 1});
    // Takes the lines of every kind. Blanking moves a record within the index, so the search
    // starts afresh each time until no line carries the number.
    while (OnLineOf(lines, number, nullptr)) {
        lines.BlankRecord(count);
        lines.FindKeyFields(search, TKeyFields{1, 1});
    }
}

} // namespace overview_selection
