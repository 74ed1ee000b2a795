/*
 * Reads what a selection needs to know before it runs: the header values, the output kind and the
 * prompts for criteria whose value is typed in by the user. ReadSelectionStart tells whether there
 * is anything to ask, and BuildSelectionQuestions then works out each prompt by going from
 * criterion to field line to dictionary record. Both move the current record of the SELDEF they
 * are given, so callers must not count on its position afterwards.
 */
#include "apps/kalvor32/selection_start.h"

#include "apps/kalvor32/selection_definition.h"
#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

bool AsksAtRunTime(const QString &value)
{
    return value.contains(QLatin1Char('@')) || value.contains(QChar(0xBB));
}

} // namespace

int SelectionOutputKind(const QString &outputType)
{
    const QString type = outputType.trimmed();
    // "L" gives 1, "E" gives 2 and "X" gives 3. The length test is needed because indexOf also
    // finds longer pieces: "EX" would otherwise count as 2. Lower-case letters are not found and
    // give 1.
    const qsizetype at = type.size() == 1 ? QStringLiteral("LEX").indexOf(type) : -1;
    return at < 0 ? 1 : int(at) + 1;
}

bool ReadSelectionStart(TDbfTb &seldef, const QString &code, TStrList &parameters, bool &needsQuestions)
{
    needsQuestions = false;
    // Emptied before the search, so a missing header leaves no values of an earlier definition
    // behind.
    parameters.Clear();
    if (!FindSelectionHeader(seldef, code))
        return false;
    seldef.ReadRecordToList(parameters, std::min(22, seldef.FieldCount()));
    for (bool on = FirstSelectionLine(seldef, QLatin1Char('K'), code); on && !needsQuestions;
         seldef.Next(), on = OnSelectionLine(seldef, QLatin1Char('K'), code))
        needsQuestions = AsksAtRunTime(seldef.GetFieldText(kSelText));
    return true;
}

std::vector<TSelectionQuestion> BuildSelectionQuestions(TDbfTb &seldef, const QString &code)
{
    std::vector<TSelectionQuestion> questions;
    if (code.trimmed().isEmpty())
        return questions;
    struct TCriterion {
        QString label;
        int line = 0;
    };
    // The criteria are gathered first because the lookups below move the same table's current
    // record, which would break off a walk over the "K" lines.
    std::vector<TCriterion> asking;
    for (bool on = FirstSelectionLine(seldef, QLatin1Char('K'), code); on;
         seldef.Next(), on = OnSelectionLine(seldef, QLatin1Char('K'), code)) {
        if (!AsksAtRunTime(seldef.GetFieldText(kSelText)))
            continue;
        asking.push_back({ TrimRightSpaces(seldef.GetFieldText(kSelName)) + u"  "_s
                + seldef.GetFieldText(kSelOperator).trimmed(),
            seldef.GetFieldText(kSelLineNumber).trimmed().toInt() });
    }
    TIndexScope index(seldef, 2);
    for (const TCriterion &criterion : asking) {
        const std::array<QString, 2> key { SelectionCombinedKey(seldef, QLatin1Char('V'), code),
            SelectionLineText(seldef, kSelLineNumber, criterion.line) };
        // The criterion's line number leads to the field line with the same number. A criterion
        // without such a line gets no question.
        if (!seldef.FindKeyValues(key) || !OnDatabaseFieldLine(seldef, code))
            continue;
        const QString table = seldef.GetFieldText(kSelTable).trimmed().toUpper();
        const int fieldNo = seldef.GetFieldText(kSelFieldNumber).trimmed().toInt();
        if (table.isEmpty() || fieldNo <= 0)
            continue;
        // Field 7 becomes "F007", the form in which the dictionary keeps its field records and
        // ReachableTables reads them.
        const QString kind = u"F"_s + QString::number(fieldNo).rightJustified(3, QLatin1Char('0'));
        if (TheDictionaryTable == nullptr || !SeekDictionary(table, kind))
            continue;
        TSelectionQuestion question;
        question.Label = criterion.label;
        question.Picture = TheDictionaryTable->GetFieldText(kDbfsSrtVeldOfi).mid(1, 10).trimmed().toUpper();
        if (question.Picture.startsWith(QLatin1Char('N')))
            question.Picture = u"NA"_s;
        // A blank or unreadable length converts to 0, so the width is raised to 1.
        question.Width = std::max(1, int(TheDictionaryTable->GetFieldText(kDbfsVeldLengte).trimmed().toInt()));
        question.TableName = table;
        question.FieldNo = fieldNo;
        questions.push_back(question);
    }
    return questions;
}
