/*
 * Turns a selection definition into one flat temporary table: it finds out which tables the
 * definition's lines need, joins them to the scanned table, and copies the chosen fields of the
 * matching records into it. PrepareSelection fills vectors that are indexed in three ways, by
 * table position, by result column and by definition line, and FillResultTable relies on them
 * agreeing. The two also share m_missing: the fill sets a flag per table and the criteria read it
 * through pointers. Answers must be set before PrepareSelection, which builds them into the
 * criteria, and FillResultTable works only after a successful preparation.
 */
#include "apps/kalvor32/selection_run.h"

#include "apps/kalvor32/kalvor_tables.h"
#include "apps/kalvor32/selection_definition.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"

#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kResultNotOpened = u"Selektie-HulpBestand Niet Geopend !"_s;

// The padded key text of a parent field spread over the key fields of the
// joined table's selected index, by their sizes.
std::vector<QString> KeyParts(const TDbfTb &table, const QString &whole)
{
    // The key map is read from entry 1. With part sizes 4 and 6, the text "AB12000345" gives
    // "AB12" and "000345". A key field number outside the table counts as size 0, so its part is
    // empty and the next part starts at the same place. The sizes only fit when the text still has
    // its padding, so callers must pass the padded field.
    const TKeyFields &keyMap = table.KeyMap();
    const int n = KeyPartCount(keyMap);
    if (n < 2)
        return { whole };
    std::vector<QString> parts(static_cast<std::size_t>(n));
    int start = 0;
    for (int k = 1; k <= n; ++k) {
        const int field = keyMap[std::size_t(k)];
        const int size = field >= 1 && field <= table.FieldCount() ? table.FieldSize(field) : 0;
        parts[std::size_t(k - 1)] = whole.mid(start, size);
        start += size;
    }
    return parts;
}

// Must stay the same test as AsksAtRunTime in selection_start.cpp: answers are matched to criteria
// by counting alone, so a text that only one of the two recognises would shift the later answers.
bool HoldsQuestion(const QString &value)
{
    return value.contains(QLatin1Char('@')) || value.contains(QChar(0xBB));
}

} // namespace

std::vector<TReachable> ReachableTables(const QString &scanned)
{
    // The list is its own work queue: the loop below runs by index while tables are added at the
    // end, which gives the breadth-first order and puts a parent before its children. The scanned
    // name is compared as given, so it must come in trimmed and in upper case, like the names
    // found in the dictionary.
    std::vector<TReachable> list { { scanned } };
    TDbfTb *dbfs = TheDictionaryTable.get();
    if (dbfs == nullptr)
        return list;
    auto known = [&list](const QString &name) {
        return std::any_of(list.begin(), list.end(), [&name](const TReachable &t) { return t.name == name; });
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        // A copy, because push_back below may move the list's items and leave a reference
        // dangling.
        const QString name = list[i].name;
        if (!SeekDictionary(name, u"A"_s))
            continue;
        const QString padded = PaddedDictionaryName(name);
        SeekDictionary(name, u"F"_s);
        for (; !dbfs->Eof() && dbfs->GetFieldPadded(kDbfsBestNaam) == padded; dbfs->Next()) {
            const QString kind = dbfs->GetFieldText(kDbfsSrtRec);
            if (!kind.startsWith(QLatin1Char('F')))
                break;
            const QString sub = dbfs->GetFieldText(kDbfsWVldMutBlk).trimmed().toUpper();
            // A table already listed keeps its first parent. This also ends cycles: when A points
            // to B and B back to A, the second A is dropped and the loop runs out of items.
            if (sub.isEmpty() || known(sub))
                continue;
            // The field number is the three characters after the "F": kind "F012" gives 12.
            list.push_back({ sub, int(i), kind.mid(1, 3).toInt() });
        }
    }
    return list;
}

TSelectionRun::TSelectionRun(QObject *owner)
    : m_owner(owner)
{
}

TSelectionRun::~TSelectionRun()
{
    // The criteria go first, since they were built on the opened tables and point into m_missing.
    // The result table goes before CloseAll so that its slot is emptied and its files are removed
    // by name as well.
    Criteria.Clear();
    DeleteResultTable();
    ResultTables.CloseAll();
}

QString TSelectionRun::ResultTableName() const
{
    return ResultTableBase.isEmpty() ? QString() : QFileInfo(ResultTableBase).fileName() + u".DBF"_s;
}

void TSelectionRun::StepOnce() const
{
    if (Step)
        Step();
}

int TSelectionRun::PositionOfId(int tableId) const
{
    const auto at = std::find(TableIds.begin(), TableIds.end(), tableId);
    return at == TableIds.end() ? -1 : int(at - TableIds.begin());
}

// Clears only the vectors that describe tables and columns. The result table and the criteria of
// an earlier run stay until PrepareSelection reaches the steps that replace them.
void TSelectionRun::Reset()
{
    TablesInUse.clear();
    TableIds.clear();
    ParentIds.clear();
    ParentFieldNos.clear();
    ColumnTableIds.clear();
    ColumnFieldNos.clear();
    LineColumns.clear();
    m_columnPositions.clear();
}

void TSelectionRun::DeleteResultTable()
{
    if (ResultTable != nullptr && TableIdPlaceholder >= 0) {
        // The list frees the table, which removes its own files.
        ResultTables.SetTable(TableIdPlaceholder, nullptr);
        ResultTable = nullptr;
    }
    // Also reached without a ResultTable: when the table was created but did not open, only the
    // base name and marker were kept, and they are enough to remove its files.
    if (!ResultTableBase.isEmpty())
        DeleteTableFiles(ResultTableMarker, ResultTableBase);
    ResultTableBase.clear();
    ResultTableMarker.clear();
}

bool TSelectionRun::PrepareSelection(TDbfTb &seldef, const QString &code, const QString &scannedTable)
{
    Reset();
    // The steps run inside a lambda so that each early return passes through the one cleanup after
    // it.
    const bool ok = [&]() -> bool {
        // 1. The tables of the database-field lines.
        QStringList lineTables;
        for (bool on = FirstDatabaseFieldLine(seldef, code); on; seldef.Next(), on = OnDatabaseFieldLine(seldef, code)) {
            const QString table = seldef.GetFieldText(kSelTable).trimmed().toUpper();
            if (!table.isEmpty() && !lineTables.contains(table))
                lineTables << table;
            StepOnce();
            if (Cancelled())
                return false;
        }
        // 2. to 4. The reachable tables; the needed ones marked with the path
        // that joins them, in the order of the reachable list.
        std::vector<TReachable> reachable = ReachableTables(scannedTable.trimmed().toUpper());
        for (const QString &name : lineTables) {
            auto at = std::find_if(reachable.begin(), reachable.end(),
                [&name](const TReachable &t) { return t.name == name; });
            if (at == reachable.end()) {
                reachable.push_back({ name, -1, 0, true });
                continue;
            }
            // Walks from the needed table up to the scanned table and stops at the first one
            // already marked, as its own ancestors are marked too. Tables that merely lie on the
            // path are opened as well, because the join needs their key fields.
            for (int i = int(at - reachable.begin()); i >= 0 && !reachable[std::size_t(i)].marked;
                 i = reachable[std::size_t(i)].parent)
                reachable[std::size_t(i)].marked = true;
        }
        // Translates positions in the reachable list to positions in TablesInUse. Take A, B and C
        // with parent A, and D with parent C: when only D is needed, A, C and D are marked,
        // positions becomes 0, -1, 1, 2 and parentPositions becomes -1, 0, 1. A parent's position
        // is known by the time its child is handled, because parents stand earlier in the list.
        std::vector<int> positions(reachable.size(), -1);
        std::vector<int> parentPositions;
        for (std::size_t i = 0; i < reachable.size(); ++i) {
            if (!reachable[i].marked)
                continue;
            positions[i] = int(TablesInUse.size());
            TablesInUse << reachable[i].name;
            const int parent = reachable[i].parent;
            parentPositions.push_back(parent >= 0 ? positions[std::size_t(parent)] : -1);
            ParentFieldNos.push_back(parent >= 0 ? reachable[i].fieldNo : 0);
        }
        if (TablesInUse.isEmpty()) {
            ShowMessageWindow(kResultNotOpened, 10);
            return false;
        }
        // 5. Open them; the table layer reports what fails.
        DeleteResultTable();
        std::vector<TTableSpec> specs;
        for (const QString &name : TablesInUse)
            specs.emplace_back(name);
        if (!OpenDbfTbls(m_owner, specs, true, ResultTables))
            return false;
        for (const QString &name : TablesInUse)
            TableIds.push_back(TableIdOf(name));
        for (int parent : parentPositions)
            ParentIds.push_back(parent >= 0 ? TableIds[std::size_t(parent)] : -1);
        // An array of plain bool rather than std::vector<bool>, whose packed items have no bool
        // address to hand to a criterion. It is allocated once TablesInUse is final and must not
        // be replaced while criteria point into it.
        m_missing = std::make_unique<bool[]>(std::size_t(TablesInUse.size()));
        for (int i = 0; i < TablesInUse.size(); ++i)
            m_missing[std::size_t(i)] = false;

        // 6. Columns, one per database-field line in line-number order.
        std::vector<int> widths;
        int highest = 0;
        for (bool on = FirstSelectionLine(seldef, QLatin1Char('M'), code); on;
             seldef.Next(), on = OnSelectionLine(seldef, QLatin1Char('M'), code)) {
            const int line = seldef.GetFieldText(kSelLineNumber).trimmed().toInt();
            StepOnce();
            if (Cancelled())
                return false;
            // Skips duplicates, numbers out of order, and blank or non-numeric ones, which read as
            // 0. Each line number thus gets at most one column.
            if (line <= highest)
                continue;
            highest = line;
            LineColumns.resize(std::size_t(line), 0);
            const QString table = seldef.GetFieldText(kSelTable).trimmed().toUpper();
            const int fieldNo = seldef.GetFieldText(kSelFieldNumber).trimmed().toInt();
            const int position = int(TablesInUse.indexOf(table));
            if (table.isEmpty() || position < 0 || fieldNo <= 0)
                continue;
            TDbfTb *source = ResultTables.GetTable(TableIds[std::size_t(position)]);
            if (source == nullptr || fieldNo > source->FieldCount())
                continue;
            ColumnTableIds.push_back(TableIds[std::size_t(position)]);
            ColumnFieldNos.push_back(fieldNo);
            m_columnPositions.push_back(position);
            // A width of at least 1 keeps the column creatable, and the push must stay in step
            // with the three vectors above, as widths also decides how many VELD names are made.
            widths.push_back(std::max(source->FieldWidth(fieldNo), 1));
            LineColumns[std::size_t(line - 1)] = int(ColumnFieldNos.size());
        }
        // 7. The sort expression over the columns of the sort keys.
        QString expression;
        for (bool on = FirstSelectionLine(seldef, QLatin1Char('S'), code); on;
             seldef.Next(), on = OnSelectionLine(seldef, QLatin1Char('S'), code)) {
            const int line = seldef.GetFieldText(kSelLineNumber).trimmed().toInt();
            const int column = line >= 1 && line <= int(LineColumns.size()) ? LineColumns[std::size_t(line - 1)] : 0;
            if (column > 0)
                expression += (expression.isEmpty() ? u"UPPER(VELD"_s : u"+VELD"_s) + QString::number(column);
            StepOnce();
            if (Cancelled())
                return false;
        }
        if (!expression.isEmpty())
            expression += u')';
        // 8. The result table.
        QStringList names;
        for (std::size_t c = 1; c <= widths.size(); ++c)
            names << u"VELD"_s + QString::number(c);
        std::unique_ptr<TTempTb> made;
        try {
            if (!widths.empty()) {
                QString marker;
                // Goes in as the start of the name and is read back after the call as the base of
                // the created files.
                QString path = u"SLC"_s;
                const QStringList expressions = expression.isEmpty() ? QStringList() : QStringList { expression };
                const QStringList indexNames = expression.isEmpty() ? QStringList() : QStringList { u"SLTL1"_s };
                made = CreateTempTable(marker, path, !expression.isEmpty(), true, widths, expressions, indexNames, names);
                if (made) {
                    // Stored before TryOpen, so that DeleteResultTable can still remove the files
                    // if opening fails.
                    ResultTableMarker = marker;
                    ResultTableBase = path;
                    if (!made->TryOpen())
                        made.reset();
                }
            }
        } catch (const std::exception &) {
            made.reset();
        }
        if (!made) {
            ShowMessageWindow(kResultNotOpened, 10);
            return false;
        }
        // Without a sort expression no index was created, so index 1 may be selected only when
        // there is one.
        made->SetIndexNr(expression.isEmpty() ? 0 : 1);
        // The plain pointer is taken before the move; from then on ResultTables owns the table and
        // ResultTable merely borrows it.
        ResultTable = made.get();
        SetSlotTable(TableIdPlaceholder, ResultTableName());
        ResultTables.SetTable(TableIdPlaceholder, std::move(made));

        // 9. and 10. The criteria, in record order.
        Criteria.Clear();
        AnswerCount = 0;
        for (bool on = FirstSelectionLine(seldef, QLatin1Char('K'), code); on;
             seldef.Next(), on = OnSelectionLine(seldef, QLatin1Char('K'), code)) {
            StepOnce();
            if (Cancelled())
                return false;
            const int line = seldef.GetFieldText(kSelLineNumber).trimmed().toInt();
            const int column = line >= 1 && line <= int(LineColumns.size()) ? LineColumns[std::size_t(line - 1)] : 0;
            if (column <= 0)
                continue;
            QString value = seldef.GetFieldPadded(kSelText);
            if (HoldsQuestion(value)) {
                // Counted before use, because item 0 of Answers is not an answer. The count comes
                // after the column check, so a criterion without a column uses up no answer, while
                // one that CreateCriterion then rejects does. When there are too few answers, the
                // definition's own text stays in place.
                ++AnswerCount;
                // Answers are typed in any case; the field side is compared
                // in upper case, so they are too.
                if (AnswerCount < Answers.size())
                    value = Answers.at(AnswerCount).toUpper();
            }
            const int position = m_columnPositions[std::size_t(column - 1)];
            TDbfTb *source = ResultTables.GetTable(ColumnTableIds[std::size_t(column - 1)]);
            auto criterion = CreateCriterion(source, ColumnFieldNos[std::size_t(column - 1)],
                ResultTable->FieldWidth(column), seldef.GetFieldText(kSelOperator).trimmed(), value);
            if (!criterion)
                continue;
            // The table at position 0 gets no pointer: the fill's join loop starts at 1, so flag 0
            // stays false.
            if (position > 0)
                criterion->RecordMissing = &m_missing[std::size_t(position)];
            Criteria.Add(std::move(criterion), seldef.GetFieldText(kSelConnector).trimmed());
        }
        Criteria.EnsureOne(ResultTable);
        return true;
    }();
    // An empty TablesInUse is what makes Prepared() false, so a failed preparation cannot be
    // filled. Tables already opened, and a result table already made, remain until the next
    // preparation replaces them or the run is destroyed.
    if (!ok) {
        Criteria.Clear();
        TablesInUse.clear();
    }
    return ok;
}

bool TSelectionRun::FillResultTable()
{
    m_resultCount = 0;
    if (!Prepared() || ResultTable == nullptr)
        return false;
    const int tables = int(TablesInUse.size());
    std::vector<TDbfTb *> opened(std::size_t(tables), nullptr);
    std::vector<int> parents(std::size_t(tables), -1);
    for (int i = 0; i < tables; ++i) {
        opened[std::size_t(i)] = ResultTables.GetTable(TableIds[std::size_t(i)]);
        if (opened[std::size_t(i)] == nullptr)
            return false;
        // Keys are searched through the selected index and KeyMap() describes that same index, so
        // it has to be chosen before either is used.
        opened[std::size_t(i)]->SetIndexNr(1);
        if (ParentIds[std::size_t(i)] >= 0)
            parents[std::size_t(i)] = PositionOfId(ParentIds[std::size_t(i)]);
    }
    // Tables that no dictionary link joins are put on their first record and not moved again, so
    // their columns carry the same values in each result row.
    for (int i = 0; i < tables; ++i) {
        // Tables without a parent stay where they were opened.
        if (parents[std::size_t(i)] < 0)
            opened[std::size_t(i)]->First();
    }
    TDbfTb &scanned = *opened.front();
    scanned.GoToFirstUsed(scanned.KeyMap());
    if (SetProgressMaximum)
        SetProgressMaximum(int(scanned.Engine().RecordCount()) + 2);
    const int columns = int(ColumnFieldNos.size());
    std::vector<TDbfTb *> columnTables(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c)
        columnTables[std::size_t(c)] = opened[std::size_t(m_columnPositions[std::size_t(c)])];
    for (; !scanned.Eof(); scanned.Next()) {
        if (Cancelled())
            return false;
        // Going up by position means a parent has already been placed for this scanned record when
        // its child reads the key from it.
        for (int i = 1; i < tables; ++i) {
            const int parent = parents[std::size_t(i)];
            if (parent < 0)
                continue;
            bool &missing = m_missing[std::size_t(i)];
            // A missing parent has no valid key field for this record, so the child is marked
            // missing without a search, and this passes down the whole chain.
            if (m_missing[std::size_t(parent)]) {
                missing = true;
                continue;
            }
            TDbfTb &table = *opened[std::size_t(i)];
            const QString key = opened[std::size_t(parent)]->GetFieldPadded(ParentFieldNos[std::size_t(i)]);
            // A read-only search: a key without record reads as blanks.
            const std::vector<QString> parts = KeyParts(table, key);
            // A blank key counts as missing without a search. The flag is assigned on each path,
            // so nothing carries over from the previous scanned record.
            missing = IsBlank(key) || !table.FindKeyFields(parts, table.KeyMap());
        }
        if (Criteria.Matches()) {
            ResultTable->Append();
            for (int c = 0; c < columns; ++c) {
                const int position = m_columnPositions[std::size_t(c)];
                // Columns of a missing table are skipped, since that table may still stand on a
                // record that does not belong to this row.
                if (!m_missing[std::size_t(position)])
                    ResultTable->SetFieldText(c + 1,
                        columnTables[std::size_t(c)]->GetFieldText(ColumnFieldNos[std::size_t(c)]));
            }
            ResultTable->Post();
            ++m_resultCount;
        }
        StepOnce();
    }
    // Tests again because the last StepOnce may have set the abort flag. After a cancel, the rows
    // already posted stay in the result table and in the count.
    return !Cancelled();
}
