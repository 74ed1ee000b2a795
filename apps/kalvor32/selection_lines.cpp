/*
 * Turns the lines of one selection definition into editable rows and back, and builds and takes
 * apart the list of database fields such a line can name. Loading reads all records of a kind
 * first and then looks up, for criteria and sort keys, the database-field line each refers to.
 * Saving renumbers the complete rows and blanks what is left above them. Both directions share the
 * cursor and selected index of the open SELDEF and the cursor of the global dictionary table, so a
 * look-up in the middle of a walk would lose the place.
 */
#include "apps/kalvor32/selection_lines.h"

#include "apps/kalvor32/selection_definition.h"
#include "apps/kalvor32/selection_run.h"
#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"

#include <array>
#include <set>

using namespace Qt::StringLiterals;

namespace {

bool Filled(const TStrList &row, int field) { return !row.Get(field).trimmed().isEmpty(); }

// The dictionary's key form of a field number: "F" and at least three digits, so 7 gives "F007".
QString SelectionLinesFieldKind(int fieldNo) { return u"F"_s + QString::number(fieldNo).rightJustified(3, QLatin1Char('0')); }

// The length and picture letter of a field the dictionary knows.
bool DictionaryField(const QString &table, int fieldNo, int &length, QChar &picture)
{
    // The seek leaves the dictionary on the field's record, which the reads below depend on. On
    // false the outputs are not touched.
    if (table.isEmpty() || fieldNo <= 0 || TheDictionaryTable == nullptr || !SeekDictionary(table, SelectionLinesFieldKind(fieldNo)))
        return false;
    length = TheDictionaryTable->GetFieldText(kDbfsVeldLengte).trimmed().toInt();
    const QString kind = TheDictionaryTable->GetFieldText(kDbfsSrtVeldOfi);
    // The picture letter is the second character; a shorter text gives a blank.
    picture = kind.size() > 1 ? kind.at(1) : QLatin1Char(' ');
    return true;
}

QString Padded(const TDbfTb &seldef, int field, const QString &text)
{
    return PadRight(text, std::uint16_t(seldef.FieldSize(field)), QLatin1Char(' '));
}

} // namespace

bool ParseDatabaseFieldText(const QString &text, QString &table, int &fieldNo)
{
    // Cleared first, so a false result leaves an empty table name and 0.
    table.clear();
    fieldNo = 0;
    const QString upper = text.trimmed().toUpper();
    if (!upper.startsWith(QLatin1String("DBVELD,")))
        return false;
    // Table, comma and number share these twelve characters, so an eight-letter table name leaves
    // room for three digits. "dbveld,klant,12 s:=n" gives the rest "KLANT,12 S:=", the name
    // "KLANT" and, stopping at the blank, the number 12.
    const QString rest = upper.mid(7, 12);
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    if (comma < 1)
        return false;
    const QString name = rest.left(comma).trimmed();
    QString digits;
    for (const QChar c : rest.mid(comma + 1, 6)) {
        if (!c.isDigit())
            break;
        digits += c;
    }
    const int number = digits.toInt();
    if (name.isEmpty() || number <= 0 || TheDictionaryTable == nullptr
        || !SeekDictionary(name, u"F"_s + QString::number(number).rightJustified(3, QLatin1Char('0'))))
        return false;
    table = name;
    fieldNo = number;
    return true;
}

// Works in two passes: the first stores the complete rows under the keys 1 to counter, the second
// blanks records of the same kind and code above counter. With no complete row every such record
// goes.
int SaveSelectionRows(TDbfTb &seldef, QChar kind, const QString &code, const std::vector<TStrList> &rows)
{
    const TKeyFields lineKey { 3, kSelKind, kSelCode, kSelLineKey };
    const QString paddedCode = SelectionCode(seldef, code);
    const QString kindText = PadRight(QString(kind), std::uint16_t(seldef.FieldSize(kSelKind)), QLatin1Char(' '));
    int counter = 0;
    std::set<int> storedLines;
    for (const TStrList &source : rows) {
        // A copy, because the fields are rewritten for storing and the caller's rows stay as they
        // are.
        TStrList row = source;
        const int line = row.Get(kSelLineNumber).trimmed().toInt();
        if (kind == QLatin1Char('K')) {
            if (!Filled(row, kSelConnector) || !Filled(row, kSelOperator) || !Filled(row, kSelLineNumber))
                continue;
        } else if (kind == QLatin1Char('S')) {
            if (!Filled(row, kSelLineNumber))
                continue;
        } else {
            if (line <= 0 || !Filled(row, kSelName) || !Filled(row, kSelText) || storedLines.count(line) > 0)
                continue;
            // Emptied before the text is parsed; otherwise a row whose text no longer names a
            // database field would keep its old table and be stored as "V".
            row.Put(kSelTable, QString());
            row.Put(kSelFieldNumber, QString());
            QString text = row.Get(kSelText);
            if (!text.trimmed().startsWith(QLatin1Char('(')))
                text = text.toUpper();
            row.Put(kSelText, text);
            QString table;
            int fieldNo = 0;
            if (ParseDatabaseFieldText(text, table, fieldNo)) {
                row.Put(kSelTable, table);
                row.Put(kSelFieldNumber, SelectionLineText(seldef, kSelFieldNumber, fieldNo));
            }
            // Rests on the table set just above, so the letter follows the text of this save and
            // not the one stored before.
            row.Put(kSelOutputType, Filled(row, kSelTable) ? u"V"_s : u"M"_s);
            storedLines.insert(line);
        }
        // Only rows that passed the checks count, so the keys have no gaps: of four rows with the
        // second incomplete, the others get 1, 2 and 3.
        ++counter;
        row.Put(kSelKind, QString(kind));
        row.Put(kSelCode, paddedCode);
        row.Put(kSelLineKey, SelectionLineText(seldef, kSelLineKey, counter));
        row.Put(kSelLineNumber, line > 0 ? SelectionLineText(seldef, kSelLineNumber, line) : row.Get(kSelLineNumber));
        // Definition lines are keyed by "V" or "M" instead of their kind; FindDatabaseFieldLine
        // relies on this to find only database-field lines.
        const QChar letter = kind == QLatin1Char('M') ? row.Get(kSelOutputType).at(0) : kind;
        row.Put(kSelCombinedKey, SelectionCombinedKey(seldef, letter, code));
        seldef.SaveListByKey(row, kSelLineNumber, lineKey);
    }
    // Rows removed since the last save leave records with higher keys.
    seldef.SetIndexNr(1);
    // Searches afresh after each blanking and judges the record reached, not the search result, as
    // the next key may be missing. With counter 3 and old keys 4 and 6, the search for 4 meets 4,
    // then 6, then leaves the group and ends the loop.
    for (;;) {
        const std::array<QString, 3> key { kindText, paddedCode, SelectionLineText(seldef, kSelLineKey, counter + 1) };
        seldef.FindKeyValues(key);
        if (seldef.Eof() || seldef.GetFieldPadded(kSelKind) != kindText || seldef.GetFieldPadded(kSelCode) != paddedCode
            || seldef.GetFieldText(kSelLineKey).trimmed().toInt() <= counter)
            break;
        seldef.BlankRecord();
    }
    return counter;
}

bool FindDatabaseFieldLine(TDbfTb &seldef, const QString &code, int lineNumber, TSelFieldLine &line)
{
    // Reset first and filled only after the last check, so a false result leaves an empty line.
    line = TSelFieldLine();
    if (lineNumber <= 0)
        return false;
    seldef.SetIndexNr(2);
    const std::array<QString, 2> key { Padded(seldef, kSelCombinedKey, SelectionCombinedKey(seldef, u'V', code)),
        SelectionLineText(seldef, kSelLineNumber, lineNumber) };
    // The record reached is checked again for code and number, so a neighbouring line is not taken
    // for the one asked for.
    if (!seldef.FindKeyValues(key) || !OnDatabaseFieldLine(seldef, code)
        || seldef.GetFieldText(kSelLineNumber).trimmed().toInt() != lineNumber)
        return false;
    const QString table = seldef.GetFieldText(kSelTable).trimmed().toUpper();
    const int fieldNo = seldef.GetFieldText(kSelFieldNumber).trimmed().toInt();
    const QString name = seldef.GetFieldPadded(kSelName);
    if (!DictionaryField(table, fieldNo, line.length, line.picture))
        return false;
    line.name = name;
    line.table = table;
    line.fieldNo = fieldNo;
    return true;
}

std::vector<TStrList> LoadSelectionRows(TDbfTb &seldef, QChar kind, const QString &code)
{
    std::vector<TStrList> rows;
    for (bool on = FirstSelectionLine(seldef, kind, code); on;
         seldef.Next(), on = OnSelectionLine(seldef, kind, code)) {
        TStrList row;
        // Stops at field 17 or at the table's last field, whichever comes first; the layout memo
        // is not part of a row.
        for (int field = 1; field <= kSelLineNumber && field <= seldef.FieldCount(); ++field)
            row.Put(field, seldef.GetFieldPadded(field));
        rows.push_back(row);
    }
    if (kind == u'M')
        return rows;
    // The look-ups move the cursor: they come after the reading.
    for (TStrList &row : rows) {
        TSelFieldLine line;
        const bool found = FindDatabaseFieldLine(seldef, code, row.Get(kSelLineNumber).trimmed().toInt(), line);
        if (found) {
            row.Put(kSelName, line.name);
        } else {
            row.Put(kSelLineNumber, QString());
        }
        if (kind != u'K')
            continue;
        if (found) {
            // The stored values are replaced by those of the line and the dictionary, so a
            // criterion follows a field whose length or picture has changed since it was saved.
            row.Put(kSelTable, line.table);
            row.Put(kSelFieldNumber, SelectionLineText(seldef, kSelFieldNumber, line.fieldNo));
            row.Put(kSelFieldLength, SelectionLineText(seldef, kSelFieldLength, line.length));
            row.Put(kSelPicture, QString(line.picture));
        } else {
            row.Put(kSelTable, QString());
        }
    }
    return rows;
}

// With length 4, "5" becomes three blanks and "5" for picture "N", and "5" and three blanks for
// any other.
QString PaddedCriterionValue(const QString &value, int length, QChar picture)
{
    if (length <= 0)
        return TrimRightSpaces(value);
    if (picture == u'N')
        return PadLeft(value.trimmed(), std::uint16_t(length), QLatin1Char(' '));
    return PadRight(TrimRightSpaces(value), std::uint16_t(length), QLatin1Char(' '));
}

bool ComparisonUnworkable(const QString &operatorText, const QString &value)
{
    const QString op = TrimRightSpaces(operatorText);
    if (op == u"="_s || op == u"<>"_s)
        return false;
    // The search for the second asterisk starts two positions on, so two adjacent ones pass:
    // "A**B" is workable, "A*B*" is not.
    const qsizetype first = value.indexOf(QLatin1Char('*'));
    return first >= 0 && value.indexOf(QLatin1Char('*'), first + 2) >= 0;
}

QStringList DatabaseFieldChoices(const QString &scannedTable, const std::array<int, 4> &widths)
{
    QStringList lines;
    TDbfTb *dbfs = TheDictionaryTable.get();
    const QString scanned = scannedTable.trimmed().toUpper();
    if (dbfs == nullptr || scanned.isEmpty())
        return lines;
    auto pad = [](const QString &text, int width) {
        return PadRight(text, std::uint16_t(std::max(width, 0)), QLatin1Char(' '));
    };
    for (const TReachable &table : ReachableTables(scanned)) {
        // The "A" record supplies the table's description; a table without one is left out of the
        // list.
        if (!SeekDictionary(table.name, u"A"_s))
            continue;
        const QString description = pad(TrimRightSpaces(dbfs->GetFieldText(kDbfsOmschryvin)), 20).left(20);
        const QString padded = PaddedDictionaryName(table.name);
        // Moves from the "A" record to the table's field records. The result is not needed, since
        // the loop checks table and kind itself.
        SeekDictionary(table.name, u"F"_s);
        for (; !dbfs->Eof() && dbfs->GetFieldPadded(kDbfsBestNaam) == padded; dbfs->Next()) {
            const QString kind = dbfs->GetFieldText(kDbfsSrtRec);
            if (!kind.startsWith(QLatin1Char('F')))
                break;
            const QString fieldKind = dbfs->GetFieldText(kDbfsSrtVeldOfi);
            // Each description is padded and also cut, because ChosenDatabaseField reads the parts
            // back by position.
            lines << description + u" "_s + pad(TrimRightSpaces(dbfs->GetFieldText(kDbfsOmschryvin)), 30).left(30)
                    + pad(table.name, widths[0]) + pad(kind.mid(1, 3), widths[1])
                    + pad(dbfs->GetFieldText(kDbfsVeldLengte).trimmed(), widths[2])
                    + pad(fieldKind.mid(1, 1), widths[3]);
        }
    }
    return lines;
}

TSelFieldChoice ChosenDatabaseField(const QString &choiceLine, const std::array<int, 4> &widths, int nameWidth)
{
    TSelFieldChoice choice;
    const QString tableDescription = choiceLine.left(20).trimmed();
    const QString fieldDescription = choiceLine.mid(21, 30).trimmed();
    // 20 for the table's description, 1 blank and 30 for the field's: the layout
    // DatabaseFieldChoices writes. The widths must be the same ones in both calls.
    int at = 51;
    choice.table = choiceLine.mid(at, widths[0]).trimmed();
    at += widths[0];
    choice.fieldNo = choiceLine.mid(at, widths[1]).trimmed().toInt();
    at += widths[1] + widths[2];
    const QString picture = choiceLine.mid(at, widths[3]).trimmed();
    choice.picture = picture.isEmpty() ? QLatin1Char(' ') : picture.at(0);
    // With a name width of 20 and a field description of 8 the room is 12: 11 characters of the
    // table's description, "-" and the 8 fill it exactly. With a room of 4 or less the field
    // description stands alone.
    const int room = nameWidth - int(fieldDescription.size());
    choice.name = room > 4 ? tableDescription.left(room - 1) + u"-"_s + fieldDescription : fieldDescription;
    choice.definition = u"DBVELD,%1,%2"_s.arg(choice.table).arg(choice.fieldNo);
    if (choice.picture == u'N')
        choice.definition += u"    S:=N"_s;
    return choice;
}
