#include "apps/kalvor32/selection_lines.h"

#include "apps/kalvor32/selection_definition.h"
#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"

#include <array>
#include <set>

using namespace Qt::StringLiterals;

namespace {

bool Filled(const TStrList &row, int field) { return !row.Get(field).trimmed().isEmpty(); }

} // namespace

bool ParseDatabaseFieldText(const QString &text, QString &table, int &fieldNo)
{
    table.clear();
    fieldNo = 0;
    const QString upper = text.trimmed().toUpper();
    if (!upper.startsWith(QLatin1String("DBVELD,")))
        return false;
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

int SaveSelectionRows(TDbfTb &seldef, QChar kind, const QString &code, const std::vector<TStrList> &rows)
{
    const TKeyFields lineKey { 3, kSelKind, kSelCode, kSelLineKey };
    const QString paddedCode = SelectionCode(seldef, code);
    const QString kindText = PadRight(QString(kind), std::uint16_t(seldef.FieldSize(kSelKind)), QLatin1Char(' '));
    int counter = 0;
    std::set<int> storedLines;
    for (const TStrList &source : rows) {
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
            row.Put(kSelOutputType, Filled(row, kSelTable) ? u"V"_s : u"M"_s);
            storedLines.insert(line);
        }
        ++counter;
        row.Put(kSelKind, QString(kind));
        row.Put(kSelCode, paddedCode);
        row.Put(kSelLineKey, SelectionLineText(seldef, kSelLineKey, counter));
        row.Put(kSelLineNumber, line > 0 ? SelectionLineText(seldef, kSelLineNumber, line) : row.Get(kSelLineNumber));
        const QChar letter = kind == QLatin1Char('M') ? row.Get(kSelOutputType).at(0) : kind;
        row.Put(kSelCombinedKey, SelectionCombinedKey(seldef, letter, code));
        seldef.SaveListByKey(row, kSelLineNumber, lineKey);
    }
    // Rows removed since the last save leave records with higher keys.
    seldef.SetIndexNr(1);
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
