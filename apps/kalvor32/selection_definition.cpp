/*
 * Finds, walks and removes the lines of one selection code in a SELDEF table and builds the padded
 * texts its keys are made of. The walks come in pairs: a First function sets the index, seeks and
 * reports whether a line was found; the caller then steps with Next and asks the matching On
 * function whether the cursor is still on the same code. The First functions leave their index
 * current, and the walk depends on it staying so.
 */
#include "apps/kalvor32/selection_definition.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"

#include <array>
#include <initializer_list>

namespace {

QString KindText(const TDbfTb &seldef, QChar kind)
{
    return PadRight(QString(kind), std::uint16_t(seldef.FieldSize(kSelKind)), QLatin1Char(' '));
}

bool SameCode(const TDbfTb &seldef, QChar kind, const QString &paddedCode)
{
    return !seldef.Eof() && seldef.GetFieldPadded(kSelKind) == KindText(seldef, kind)
        && seldef.GetFieldPadded(kSelCode) == paddedCode;
}

} // namespace

QString SelectionCode(const TDbfTb &seldef, const QString &code)
{
    // Codes are stored right-aligned: "12" in a field of 5 becomes three blanks and "12". Trimming
    // first makes it indifferent how the caller padded the code.
    return PadLeft(code.trimmed(), std::uint16_t(seldef.FieldSize(kSelCode)), QLatin1Char(' '));
}

QString SelectionLineText(const TDbfTb &seldef, int field, int number)
{
    return PadLeft(QString::number(number), std::uint16_t(seldef.FieldSize(field)), QLatin1Char(' '));
}

QString SelectionCombinedKey(const TDbfTb &seldef, QChar letter, const QString &code)
{
    return QString(letter) + SelectionCode(seldef, code);
}

bool FindSelectionHeader(TDbfTb &seldef, const QString &code)
{
    TIndexScope index(seldef, 1);
    const std::array<QString, 3> key { KindText(seldef, QLatin1Char('D')), SelectionCode(seldef, code),
        PadRight(QString(), std::uint16_t(seldef.FieldSize(kSelLineKey)), QLatin1Char(' ')) };
    // The record found is checked against its own fields too; the header is the "D" line whose
    // line key is blank.
    return seldef.FindKeyValues(key) && SameCode(seldef, QLatin1Char('D'), key[1])
        && IsBlank(seldef.GetFieldPadded(kSelLineKey));
}

bool FirstSelectionLine(TDbfTb &seldef, QChar kind, const QString &code)
{
    // Marker lines are walked by index 3, the other kinds by index 1.
    seldef.SetIndexNr(kind == QLatin1Char('M') ? 3 : 1);
    const std::array<QString, 2> key { KindText(seldef, kind), SelectionCode(seldef, code) };
    // The key holds only kind and code, without a line key, so the answer of the search is ignored
    // and the record reached is tested instead.
    seldef.FindKeyValues(key);
    return OnSelectionLine(seldef, kind, code);
}

bool OnSelectionLine(const TDbfTb &seldef, QChar kind, const QString &code)
{
    return SameCode(seldef, kind, SelectionCode(seldef, code));
}

bool FirstDatabaseFieldLine(TDbfTb &seldef, const QString &code)
{
    seldef.SetIndexNr(2);
    const std::array<QString, 1> key { SelectionCombinedKey(seldef, QLatin1Char('V'), code) };
    seldef.FindKeyValues(key);
    return OnDatabaseFieldLine(seldef, code);
}

bool OnDatabaseFieldLine(const TDbfTb &seldef, const QString &code)
{
    // Only trailing blanks are trimmed; those between the letter and a right-aligned code belong
    // to the key.
    return !seldef.Eof()
        && TrimRightSpaces(seldef.GetFieldPadded(kSelCombinedKey))
        == SelectionCombinedKey(seldef, QLatin1Char('V'), code);
}

namespace {

void RemoveKinds(TDbfTb &seldef, const QString &code, std::initializer_list<char> kinds)
{
    const TKeyFields kindAndCode { 2, kSelKind, kSelCode };
    for (const char kind : kinds) {
        const std::array<QString, 2> key { KindText(seldef, QLatin1Char(kind)), SelectionCode(seldef, code) };
        seldef.BlankRecordsWithKey(key, kindAndCode);
    }
}

} // namespace

bool RemoveSelectionDefinition(TDbfTb &seldef, const QString &code)
{
    // A blank code would otherwise remove the lines that have no code at all.
    if (code.trimmed().isEmpty())
        return false;
    // The header goes last, so when the removal breaks off earlier FindSelectionHeader still finds
    // the definition and it can be removed again.
    RemoveKinds(seldef, code, { 'X', 'S', 'K', 'M', 'D' });
    return true;
}

bool RemoveSelectionLines(TDbfTb &seldef, const QString &code)
{
    if (code.trimmed().isEmpty())
        return false;
    RemoveKinds(seldef, code, { 'X', 'S', 'K', 'M' });
    return true;
}

QStringList SelectionDefinitionLines(TDbfTb &seldef, const QString &code)
{
    QStringList lines;
    const QChar kind = QLatin1Char('M');
    for (bool on = FirstSelectionLine(seldef, kind, code); on; seldef.Next(), on = OnSelectionLine(seldef, kind, code)) {
        // A reference names its marker with at most three digits.
        const int number = seldef.GetFieldText(kSelLineNumber).trimmed().toInt();
        if (number <= lines.size() || number > 999)
            continue;
        while (lines.size() < number - 1)
            lines.append(QStringLiteral("leeg=()"));
        lines.append(TrimRightSpaces(seldef.GetFieldPadded(kSelName)) + QLatin1Char('=')
            + TrimRightSpaces(seldef.GetFieldPadded(kSelText)));
    }
    return lines;
}
