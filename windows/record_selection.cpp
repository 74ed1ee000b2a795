#include "windows/record_selection.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/temp_tables.h"

#include <algorithm>

namespace {

std::vector<int> NumberList(const QString &text)
{
    std::vector<int> numbers;
    for (const QString &part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (ok) {
            numbers.push_back(n);
        }
    }
    return numbers;
}

int NumberOf(const QString &text)
{
    return text.trimmed().toInt();
}

}  // namespace

int TSelectionDefinition::FieldWidth(int field) const
{
    if (field < 0 || field >= int(fieldWidths.size())) {
        return 1;
    }
    return std::max(1, fieldWidths[std::size_t(field)]);
}

QChar TSelectionDefinition::FieldType(int field) const
{
    return field >= 0 && field < fieldTypes.size() ? fieldTypes.at(field) : QLatin1Char(' ');
}

bool ReadSelectionDefinition(TDbfTb &table, const QString &tableName, TSelectionDefinition &definition,
                             QString &message)
{
    definition = TSelectionDefinition();
    message.clear();
    const QString padded = PaddedDictionaryName(tableName);
    if (!SeekDictionary(tableName, QStringLiteral("A   "))) {
        message = QStringLiteral("Geen Bestands Definitie gevonden voor Bestand ") + padded;
        return false;
    }
    TDbfTb &dbfs = *TheDictionaryTable;
    definition.defaultIndexNr = std::max(1, NumberOf(dbfs.GetFieldText(kDbfsVeldLengte)));
    definition.caption = TrimRightSpaces(dbfs.GetFieldText(kDbfsOmschryvin));
    definition.rightsLetter = TrimRightSpaces(TableRights(tableName));

    auto onTable = [&dbfs, &padded]() {
        return !dbfs.Eof() && dbfs.GetFieldPadded(kDbfsBestNaam).compare(padded, Qt::CaseInsensitive) == 0;
    };
    const bool hasHeaders = dbfs.FieldCount() > 8;
    definition.fieldWidths.assign(1, 1);
    definition.fieldTypes = QStringLiteral(" ");
    definition.columnHeaders = QStringList{QString()};
    SeekDictionary(tableName, QStringLiteral("F"));
    for (; onTable() && dbfs.GetFieldText(kDbfsSrtRec).startsWith(QLatin1Char('F')); dbfs.Next()) {
        definition.fieldWidths.push_back(std::max(1, NumberOf(dbfs.GetFieldText(kDbfsVeldLengte))));
        const QString type = dbfs.GetFieldText(kDbfsSrtVeldOfi);
        definition.fieldTypes += type.isEmpty() ? QLatin1Char(' ') : type.at(0);
        definition.columnHeaders.append(hasHeaders ? TrimRightSpaces(dbfs.GetFieldText(kDbfsKolomSchr)) : QString());
    }

    SeekDictionary(tableName, QStringLiteral("I"));
    for (; onTable() && dbfs.GetFieldText(kDbfsSrtRec).startsWith(QLatin1Char('I')); dbfs.Next()) {
        TSelectionIndex index;
        index.kind = dbfs.GetFieldText(kDbfsSrtVeldOfi).startsWith(QLatin1Char('N')) ? QLatin1Char('N')
                                                                                      : QLatin1Char('A');
        index.columns = NumberList(dbfs.GetFieldText(kDbfsWVldMutBlk));
        if (definition.indexes.empty()) {
            definition.wantedRows = NumberOf(dbfs.GetFieldText(kDbfsVeldLengte));
        }
        definition.indexes.push_back(std::move(index));
    }
    if (definition.indexes.empty()) {
        message = QStringLiteral(" Geen Index Definitie gevonden voor Bestand ") + padded;
        return false;
    }
    if (int(definition.indexes.size()) != table.IndexCount()) {
        message = QStringLiteral(" Aantal Indexen Wijkt af van Definitie voor Bestand ") + padded;
        return false;
    }
    // The key parts come from the table's own index expressions, so typing
    // is cut exactly as the index compares.
    const int previous = table.SetIndexNr(1);
    for (std::size_t k = 0; k < definition.indexes.size(); ++k) {
        table.SetIndexNr(int(k) + 1);
        TSelectionIndex &index = definition.indexes[k];
        index.keyFields = table.KeyMap();
        index.keyWidth = 0;
        for (int part = 1; part <= KeyPartCount(index.keyFields); ++part) {
            index.keyWidth += definition.FieldWidth(index.keyFields[std::size_t(part)]);
        }
    }
    table.SetIndexNr(previous);
    return true;
}

// ---- TRecordSelectionRows --------------------------------------------------------------

TRecordSelectionRows::TRecordSelectionRows(QObject *owner, TDbfTb &table, int sourceTableId, TRcSlTb *selection,
                                           TSelectionDefinition definition, bool &ok)
    : m_table(table), m_selection(selection), m_definition(std::move(definition)), m_rows(kRowCount + 1)
{
    ok = true;
    if (m_selection == nullptr) {
        bool made = false;
        auto own = std::make_unique<TRcSlTb>(owner, made, sourceTableId);
        if (!made) {
            ok = false;
            return;
        }
        m_ownedSelection = std::move(own);
        m_selection = m_ownedSelection.get();
    }
    m_selection->SetIndexNr(1);
    m_lastIndexNr = std::max(1, int(m_definition.indexes.size()));
}

TRecordSelectionRows::~TRecordSelectionRows() = default;

std::unique_ptr<TRcSlTb> TRecordSelectionRows::TakeSelectionTable()
{
    return std::move(m_ownedSelection);
}

void TRecordSelectionRows::SetFilter(const QString &filterValue, int filterField)
{
    m_filtered = true;
    m_filterValue = filterValue;
    m_filterField = filterField;
}

void TRecordSelectionRows::ApplyFilterToIndexes(int requested)
{
    const int count = int(m_definition.indexes.size());
    auto qualifies = [this](int k) {
        const auto &columns = m_definition.indexes[std::size_t(k - 1)].columns;
        return !columns.empty() && columns.front() == m_filterField;
    };
    int start = 0;
    if (requested >= 1 && requested <= count) {
        if (qualifies(requested)) {
            start = requested;
            while (start > 1 && qualifies(start - 1)) {
                --start;
            }
        } else {
            for (int k = requested + 1; k <= count && start == 0; ++k) {
                if (qualifies(k)) {
                    start = k;
                }
            }
        }
    }
    if (start == 0) {
        start = 1;
    }
    m_firstIndexNr = 0;
    for (int k = start; k <= count; ++k) {
        if (!qualifies(k)) {
            continue;
        }
        if (m_firstIndexNr == 0) {
            m_firstIndexNr = m_lastIndexNr = k;
        } else if (k == m_lastIndexNr + 1) {
            m_lastIndexNr = k;
        }
    }
    for (int k = 1; k <= count; ++k) {
        if (qualifies(k)) {
            TSelectionIndex &index = m_definition.indexes[std::size_t(k - 1)];
            index.columns.erase(index.columns.begin());
            if (KeyPartCount(index.keyFields) >= 1) {
                index.keyWidth -= m_definition.FieldWidth(index.keyFields[1]);
            }
        }
    }
    if (m_firstIndexNr == 0) {
        m_firstIndexNr = 1;
        m_lastIndexNr = count;
    }
}

const std::vector<int> &TRecordSelectionRows::CurrentColumns() const
{
    static const std::vector<int> none;
    if (m_indexNr < 1 || m_indexNr > int(m_definition.indexes.size())) {
        return none;
    }
    return m_definition.indexes[std::size_t(m_indexNr - 1)].columns;
}

bool TRecordSelectionRows::SetCurrentRow(int row)
{
    if (row < 1 || row > kRowCount) {
        return false;
    }
    m_currentRow = row;
    return true;
}

QStringList TRecordSelectionRows::RowTexts(int row) const
{
    if (row < 1 || row > kRowCount) {
        return {};
    }
    return m_rows[std::size_t(row)].texts;
}

bool TRecordSelectionRows::Marked(int row) const
{
    return row >= 1 && row <= kRowCount && m_rows[std::size_t(row)].mark;
}

// ---- positioning -----------------------------------------------------------------------

bool TRecordSelectionRows::RecordInUse() const
{
    if (m_table.RecNo() == 0) {
        return false;
    }
    const TKeyFields &key = m_selection->SourceKey();
    bool used = false;
    for (int part = 1; part <= KeyPartCount(key) && !used; ++part) {
        used = !IsBlank(m_table.GetFieldText(key[std::size_t(part)]));
    }
    if (used && m_filtered) {
        used = m_table.GetFieldPadded(m_filterField) == m_filterValue;
    }
    return used;
}

void TRecordSelectionRows::GoToFirst()
{
    if (m_filtered) {
        m_table.GoToFirstWithLeadingKey(m_filterValue);
    } else {
        m_table.GoToFirstUsedOfIndex();
    }
}

void TRecordSelectionRows::GoToLast()
{
    if (!m_filtered) {
        m_table.Last();
        m_table.Prior();
        m_table.Next();
        return;
    }
    const TKeyFields &key = m_table.KeyMap();
    std::vector<QString> values(std::size_t(std::max(1, KeyPartCount(key))));
    values[0] = m_filterValue;
    for (int part = 2; part <= KeyPartCount(key); ++part) {
        values[std::size_t(part - 1)] = QString(m_definition.FieldWidth(key[std::size_t(part)]), QLatin1Char('z'));
    }
    m_table.FindKeyValues(values);
    auto differs = [this]() { return m_table.GetFieldPadded(m_filterField) != m_filterValue; };
    // Past the highest key of the value the seek may run off the end of the
    // index (the value's records are the last ones), where no Prior helps.
    if (m_table.Eof() || m_table.RecNo() == 0) {
        // As the unfiltered end: Prior and Next leave the end-of-file state.
        m_table.Last();
        m_table.Prior();
        m_table.Next();
    } else if (differs()) {
        m_table.Prior();
    }
    if (differs()) {
        GoToFirst();
    }
}

void TRecordSelectionRows::SeekKeyText(const QString &text)
{
    const TKeyFields &key = m_table.KeyMap();
    const int parts = std::max(1, KeyPartCount(key));
    std::vector<QString> values(static_cast<std::size_t>(parts));
    int position = 0;
    int firstPart = 1;
    if (m_filtered) {
        values[0] = m_filterValue;
        firstPart = 2;
    }
    for (int part = firstPart; part <= parts; ++part) {
        const int width = part <= KeyPartCount(key) ? m_definition.FieldWidth(key[std::size_t(part)]) : int(text.size());
        values[std::size_t(part - 1)] = text.mid(position, width);
        position += width;
    }
    m_table.FindKeyValues(values);
    if (RecordInUse()) {
        return;
    }
    if (m_filtered) {
        m_table.Prior();
        if (RecordInUse()) {
            return;
        }
    }
    GoToFirst();
}

void TRecordSelectionRows::SelectIndex(int indexNr)
{
    m_indexNr = indexNr;
    m_table.SetIndexNr(indexNr);
}

int TRecordSelectionRows::MoveBy(int count)
{
    int moved = 0;
    for (; count > 0; --count, ++moved) {
        m_table.Next();
        if (m_table.Eof()) {
            break;
        }
    }
    for (; count < 0; ++count, ++moved) {
        m_table.Prior();
        if (m_table.Bof()) {
            break;
        }
    }
    return moved;
}

std::vector<QString> TRecordSelectionRows::SelectionKeyOfCurrent() const
{
    const TKeyFields &key = m_selection->SourceKey();
    std::vector<QString> values;
    for (int part = 1; part <= KeyPartCount(key); ++part) {
        values.push_back(m_table.GetFieldPadded(key[std::size_t(part)]).toUpper());
    }
    return values;
}

void TRecordSelectionRows::FillRow(Row &row)
{
    row.texts.clear();
    for (int field : CurrentColumns()) {
        row.texts.append(field >= 1 && field <= m_table.FieldCount() ? m_table.GetFieldText(field) : QString());
    }
    const std::vector<QString> key = SelectionKeyOfCurrent();
    row.mark = m_selection->FindSelection(key);
}

void TRecordSelectionRows::FillRows()
{
    m_filledRows = 0;
    bool reachedEnd = false;
    for (int r = 1; r <= kRowCount; ++r) {
        Row &row = m_rows[std::size_t(r)];
        if (!reachedEnd && !m_table.Eof() && RecordInUse()) {
            FillRow(row);
            ++m_filledRows;
            m_table.Next();
            reachedEnd = m_table.Eof();
        } else {
            row = Row();
            reachedEnd = true;
        }
    }
    // Back to the record of row 1: at the end the cursor stayed on the last
    // filled record, otherwise it stands on the one after the rows.
    const int back = m_table.Eof() ? m_filledRows - 1 : m_filledRows;
    for (int i = 0; i < back; ++i) {
        m_table.Prior();
    }
    // A cursor that still reports its end would fill no row next time.
    if (m_table.Eof() && m_table.RecNo() != 0) {
        m_table.Engine().GoTo(m_table.RecNo());
    }
}

// ---- what the user does ----------------------------------------------------------------

void TRecordSelectionRows::Start(int indexNr, const QString &startText, std::span<const QString> keyValues,
                                 bool startAtEnd)
{
    const int count = int(m_definition.indexes.size());
    if (m_filtered) {
        ApplyFilterToIndexes(indexNr);
        m_indexNr = indexNr >= m_firstIndexNr && indexNr <= m_lastIndexNr ? indexNr : m_firstIndexNr;
    } else {
        m_firstIndexNr = 1;
        m_lastIndexNr = std::max(1, count);
        m_indexNr = indexNr >= m_firstIndexNr && indexNr <= m_lastIndexNr ? indexNr : 1;
    }
    const int remembered = m_indexNr;

    const TKeyFields &firstKey = m_selection->SourceKey();
    if (!KeyValuesBlank(keyValues, firstKey)) {
        m_table.SetIndexNr(1);
        m_table.FindKeyValues(keyValues);
        SelectIndex(m_firstIndexNr);
        if (!RecordInUse() && startAtEnd) {
            GoToLast();
        } else if (!RecordInUse()) {
            GoToFirst();
        }
    } else if (IsBlank(startText)) {
        if (m_definition.defaultIndexNr > m_indexNr && m_definition.defaultIndexNr <= m_lastIndexNr) {
            m_indexNr = m_definition.defaultIndexNr;
        }
        SelectIndex(m_indexNr);
        if (startAtEnd) {
            GoToLast();
        } else {
            GoToFirst();
        }
    } else {
        const QChar wanted = StartsLikeNumber(startText) ? QLatin1Char('N') : QLatin1Char('A');
        for (int k = m_indexNr; k <= m_lastIndexNr; ++k) {
            if (m_definition.indexes[std::size_t(k - 1)].kind == wanted) {
                m_indexNr = k;
                break;
            }
        }
        SelectIndex(m_indexNr);
        SeekKeyText(wanted == QLatin1Char('N') ? startText : TrimLeftSpaces(startText));
    }
    m_currentRow = 1;
    if (startAtEnd) {
        FillBackwards();
    }
    FillRows();
    if (m_indexNr != remembered) {
        m_indexNr = remembered - 1;
        SwitchIndex(2);
    }
    if (Marked(1)) {
        LineScroll(1);
    }
}

void TRecordSelectionRows::SearchTypedText(const QString &typed)
{
    QString text = typed.toUpper();
    const TSelectionIndex &index = m_definition.indexes[std::size_t(m_indexNr - 1)];
    if (index.kind == QLatin1Char('N') && !IsBlank(text)) {
        text = PadLeft(text.left(index.keyWidth), std::uint16_t(std::max(0, index.keyWidth)), QLatin1Char(' '));
    }
    if (IsBlank(text)) {
        GoToFirst();
    } else {
        SeekKeyText(text);
    }
    FillRows();
    m_currentRow = 1;
}

bool TRecordSelectionRows::LineScroll(int direction)
{
    if (direction == 1) {
        if (m_currentRow > 1) {
            --m_currentRow;
            return true;
        }
        if (MoveBy(-1) == 1) {
            if (RecordInUse()) {
                FillRows();
                return true;
            }
            m_table.Next();
        }
        return false;
    }
    if (m_currentRow < kRowCount) {
        ++m_currentRow;
        return true;
    }
    if (m_filledRows != kRowCount) {
        return false;
    }
    const int moved = MoveBy(m_filledRows);
    if (moved == m_filledRows && RecordInUse()) {
        MoveBy(-(m_filledRows - 1));
        FillRows();
        return true;
    }
    MoveBy(-moved);
    return false;
}

bool TRecordSelectionRows::PageScroll(int direction)
{
    if (direction == 1) {
        const int moved = MoveBy(-1);
        if (moved == 1 && RecordInUse()) {
            MoveBy(-(kRowCount - 2));
            while (!RecordInUse() && MoveBy(1) == 1) {
            }
            FillRows();
            return true;
        }
        MoveBy(moved);
        m_currentRow = 1;
        return false;
    }
    if (m_filledRows < 2) {
        return false;
    }
    MoveBy(m_filledRows - 1);
    FillRows();
    m_currentRow = std::clamp(m_currentRow, 1, std::max(1, m_filledRows));
    return true;
}

bool TRecordSelectionRows::GoToFirstPage()
{
    bool moved = false;
    if (MoveBy(-1) == 1) {
        if (RecordInUse()) {
            GoToFirst();
            FillRows();
            moved = true;
        } else {
            m_table.Next();
        }
    }
    m_currentRow = 1;
    return moved;
}

bool TRecordSelectionRows::GoToLastPage()
{
    if (m_filledRows < 2) {
        return false;
    }
    GoToLast();
    FillRows();
    m_currentRow = 1;
    return true;
}

bool TRecordSelectionRows::SwitchIndex(int direction)
{
    if (!((direction == 1 && m_indexNr > m_firstIndexNr) || (direction == 2 && m_indexNr < m_lastIndexNr))) {
        return false;
    }
    if (HoldsRecord(m_currentRow) && m_currentRow > 1) {
        MoveBy(m_currentRow - 1);
    }
    SelectIndex(direction == 1 ? m_indexNr - 1 : m_indexNr + 1);
    m_currentRow = 1;
    FillRows();
    return true;
}

bool TRecordSelectionRows::ToggleCurrent()
{
    if (!HoldsRecord(m_currentRow)) {
        return false;
    }
    const int moved = MoveBy(m_currentRow - 1);
    m_rows[std::size_t(m_currentRow)].mark = m_selection->ToggleCurrentRecord(m_table);
    MoveBy(-moved);
    return true;
}

void TRecordSelectionRows::ToggleAll()
{
    std::vector<QString> room(std::size_t(std::max(1, KeyPartCount(m_selection->OwnKey()))));
    if (m_selection->FirstSelection(room)) {
        ClearSelection(m_selection);
    } else {
        GoToFirst();
        bool added = true;
        while (!m_table.Eof() && RecordInUse() && added) {
            added = m_selection->ToggleCurrentRecord(m_table);
            m_table.Next();
        }
    }
    m_selection->SetIndexNr(1);
    GoToFirst();
    FillRows();
    m_currentRow = 1;
}

void TRecordSelectionRows::ToggleRun(int row)
{
    if (row < 1 || row > kRowCount) {
        return;
    }
    const bool mark = Marked(row);
    int from = row;
    int to = row;
    int above = row - 1;
    while (above >= 1 && Marked(above) == mark) {
        --above;
    }
    if (above >= 1) {
        from = above + 1;
    } else {
        int below = row + 1;
        while (below <= kRowCount && Marked(below) == mark) {
            ++below;
        }
        if (below <= kRowCount) {
            to = below - 1;
        }
    }
    for (int r = from; r <= to; ++r) {
        m_currentRow = r;
        ToggleCurrent();
    }
    m_currentRow = row;
}

std::optional<QStringList> TRecordSelectionRows::PrepareEdit(quint16 kind)
{
    const bool holds = HoldsRecord(m_currentRow);
    if (kind != 1 && !holds) {
        return std::nullopt;
    }
    const TKeyFields &indexKey = m_definition.indexes[std::size_t(m_indexNr - 1)].keyFields;
    auto keyOfCurrent = [this](const TKeyFields &key) {
        std::vector<QString> values;
        for (int part = 1; part <= KeyPartCount(key); ++part) {
            values.push_back(m_table.GetFieldPadded(key[std::size_t(part)]));
        }
        return values;
    };
    QStringList chosen;
    m_rowKey.clear();
    if (holds) {
        const int moved = MoveBy(m_currentRow - 1);
        m_rowKey = keyOfCurrent(indexKey);
        for (const QString &value : keyOfCurrent(m_selection->SourceKey())) {
            chosen.append(value);
        }
        MoveBy(-moved);
    } else if (m_table.RecNo() != 0) {
        m_rowKey = keyOfCurrent(indexKey);
    }
    while (chosen.size() < 9) {
        chosen.append(QString());
    }
    return chosen.mid(0, 9);
}

void TRecordSelectionRows::EditWindowDone(std::span<const QString> keyValues)
{
    if (KeyValuesBlank(keyValues, m_selection->SourceKey())) {
        m_table.SetIndexNr(m_indexNr);
        if (!m_rowKey.empty()) {
            m_table.FindKeyValues(m_rowKey);
        }
    } else {
        m_table.SetIndexNr(1);
        m_table.FindKeyValues(keyValues);
        m_table.SetIndexNr(m_indexNr);
    }
    if (m_table.Eof() || !RecordInUse()) {
        GoToFirst();
    }
    m_currentRow = 1;
    FillRows();
}

void TRecordSelectionRows::FillBackwards()
{
    if (!RecordInUse()) {
        return;
    }
    // The attempt that finds no earlier record or one not in use counts: the
    // start record then stands in row k.
    int k = 0;
    bool noEarlier = false;
    while (k < kRowCount - 1) {
        m_table.Prior();
        ++k;
        if (m_table.Bof()) {
            noEarlier = true;
            break;
        }
        if (!RecordInUse()) {
            break;
        }
    }
    if (k == 0) {
        k = 1;
    } else if (!noEarlier) {
        m_table.Next();
    }
    m_currentRow = k;
}
