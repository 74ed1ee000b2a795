/*
 * Backs the lines of a browser grid with a DBF table, in record order (CurrentIndex 0) or through
 * one of its indexes. DefineColumns sets up the shown fields and, behind them, hidden cells with
 * the first index's key. With an index, a line finds its record through those hidden cells;
 * without one, its row is enough. LeaveCell stores a changed cell, and the field-wide operations
 * walk the table in record order. Cursor and active index are shared by all of this, and
 * RestorePosition brings both back to the top line.
 */
#include "apps/kalvor32/record_browser_lines.h"

#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_messages.h"

#include <cmath>

using plonix::dbase::FieldKind;

namespace {

const QString kNoKeyNotStored = QStringLiteral("Geen Record-Sleutel .. wordt Niet Bewaard !");
const QString kNoKey = QStringLiteral("Geen Record-Sleutel !");
constexpr int kEditWait = 2000;

bool IsMemoKind(FieldKind kind) { return kind == FieldKind::Memo || kind == FieldKind::Blob; }

} // namespace

bool TDbvrTblLines::DefineColumns()
{
    TDbfTb *table = Table();
    if (table == nullptr)
        return false;
    // The flag is set only after a successful load, so a failed one is tried again on the next
    // call.
    if (!m_indexesLoaded) {
        Indexes = std::make_unique<TIndgeg>();
        if (!Indexes->Load(TableName, *table))
            return false;
        m_indexesLoaded = true;
    }
    // An index number beyond the loaded indexes is pulled back to the last one; with no indexes it
    // becomes 0, which is record order.
    CurrentIndex = std::min(CurrentIndex, Indexes->Count());
    const int fields = table->FieldCount();
    ColumnField.clear();
    if (CurrentIndex < 1) {
        CurrentIndex = 0;
        for (int field = 1; field <= fields; ++field)
            ColumnField.push_back(field);
        ShownColumns = fields;
    } else {
        for (int field : Indexes->Item(CurrentIndex - 1).FieldOrder)
            if (field <= fields)
                ColumnField.push_back(field);
        ShownColumns = int(ColumnField.size());
        // The key comes from the first index whichever index is current, because LeaveCell and
        // FindLineRecord search through that one. Key parts count from 1.
        const TKeyFields &key = Indexes->Item(0).KeyFields;
        for (int k = 1; k <= KeyPartCount(key); ++k)
            ColumnField.push_back(key[std::size_t(k)]);
    }
    // Four shown fields and a two-part key make seven columns: shown 0 to 3, key parts 4 and 5,
    // and the closing column with field 0 at 6. In record order the hidden part is empty.
    m_hiddenStart = ShownColumns;
    ColumnField.push_back(0);
    ColumnCount = int(ColumnField.size());
    FrozenColumns = 1;
    if (!LoadColumns(TableName, Indexes->Count() > 0))
        return false;
    for (int column = 0; column < ShownColumns; ++column) {
        // A protected text field is editable here; a protected number stays
        // read-only.
        if (ColumnPicture[column].startsWith(QLatin1Char('-')))
            ColumnPicture[column] = QStringLiteral("a");
        const int field = ColumnField[std::size_t(column)];
        ColumnHint[column] = table->FieldName(field) + QStringLiteral(" - ") + ColumnHint[column];
    }
    return true;
}

bool TDbvrTblLines::IsTextField(int field) const
{
    // The closing column carries field 0, which the lower bound rejects before the table is asked
    // for its kind.
    return field >= 1 && field <= Table()->FieldCount() && Table()->FieldKind(field) == FieldKind::String;
}

bool TDbvrTblLines::IsKeyField(int field) const
{
    if (!Indexes || Indexes->Count() == 0)
        return false;
    const TKeyFields &key = Indexes->Item(0).KeyFields;
    for (int k = 1; k <= KeyPartCount(key); ++k)
        if (key[std::size_t(k)] == field)
            return true;
    return false;
}

// Writes one field of the record under the cursor, so the caller has to position the table first.
// Memo and blob fields are passed over without a message. When storing fails, the edit is
// cancelled before the exception goes on to the caller.
void TDbvrTblLines::SetField(int field, const QString &text)
{
    TDbfTb &table = *Table();
    if (IsMemoKind(table.FieldKind(field)))
        return;
    table.EditWithRetry(kEditWait);
    try {
        table.SetFieldText(field, text);
        table.Post();
    } catch (...) {
        table.Cancel();
        throw;
    }
}

// Reads the key from the hidden cells, because a visible key cell may already hold the user's new
// text. The closing column is left out. In record order the result is empty, which KeyBlank counts
// as blank.
std::vector<QString> TDbvrTblLines::LineKey(int row) const
{
    std::vector<QString> key;
    for (int column = m_hiddenStart; column < ColumnCount - 1; ++column)
        key.push_back(CellText(column, row));
    return key;
}

bool TDbvrTblLines::KeyBlank(const std::vector<QString> &key) const
{
    for (const QString &part : key)
        if (!part.trimmed().isEmpty())
            return false;
    return true;
}

// Stores the shown cells of a line as a new record. It expects the first index to be active, as
// LeaveCell has set it, so that First lands on the lowest key; if that key is blank, the record is
// filled in instead of another being added.
void TDbvrTblLines::CreateRecordFromLine(int row)
{
    TDbfTb &table = *Table();
    const TKeyFields &key = Indexes->Item(0).KeyFields;
    bool reuse = false;
    if (!table.IsEmpty()) {
        table.First();
        std::vector<QString> first(std::size_t(KeyPartCount(key)));
        table.ReadKeyValues(key, first);
        reuse = KeyBlank(first);
    }
    if (reuse)
        table.EditWithRetry(kEditWait);
    else
        table.Append();
    try {
        for (int column = 0; column < ShownColumns; ++column) {
            const int field = ColumnField[std::size_t(column)];
            if (!IsMemoKind(table.FieldKind(field)))
                table.SetFieldText(field, CellText(column, row));
        }
        table.Post();
    } catch (...) {
        table.Cancel();
        throw;
    }
}

// Stores the cell being left if its text changed. It returns true on every path, so the move to
// the next cell is not refused here; a failed write leaves as an exception.
bool TDbvrTblLines::LeaveCell(int column, int row, int &nextColumn, int &nextRow)
{
    TFreeGridLines::LeaveCell(column, row, nextColumn, nextRow);
    if (!Changed || column < 0 || column >= ShownColumns || Table() == nullptr)
        return true;
    // Cleared before the write, so a write that throws is not repeated when the next cell is left.
    Changed = false;
    TDbfTb &table = *Table();
    const int field = ColumnField[std::size_t(column)];
    if (IsMemoKind(table.FieldKind(field)))
        return true;
    const QString text = CellText(column, row);
    if (CurrentIndex == 0) {
        if (GoToLine(row)) {
            SetField(field, text);
            GoToTop();
        } else {
            // A line below the records: a new record at the end.
            table.Append();
            try {
                table.SetFieldText(field, text);
                table.Post();
            } catch (...) {
                table.Cancel();
                throw;
            }
            // It shows on the first line below the records.
            const int target = std::min(LoadedRows + 1, VisibleRows);
            // With 5 loaded lines of 20 visible, text typed on row 9 shows up on row 6 and row 9
            // is cleared.
            SetLineRecord(target, table.RecNo());
            LoadLine(target);
            if (row != target)
                ClearLine(row);
            GoToTop();
        }
        return true;
    }

    // Taken before the searches below move the cursor, so that the position can be put back at the
    // end.
    const std::uint32_t topRecord = LineRecNo(1);
    table.SetIndexNr(1);
    const TKeyFields &key = Indexes->Item(0).KeyFields;
    // The old key has to be read before the hidden cells change below; afterwards the line no
    // longer tells which record it came from.
    const std::vector<QString> oldKey = LineKey(row);
    bool found = !KeyBlank(oldKey) && table.FindKeyFields(oldKey, key);
    const std::uint32_t foundRecord = found ? table.RecNo() : 0;
    bool keyChanged = false;
    if (IsKeyField(field)) {
        // An edited key field is copied to its hidden cell in upper case without trailing spaces,
        // and only a difference there counts as a new key. Typing "ab1" over "AB1" keeps the key,
        // so the text is stored as an ordinary edit.
        for (int k = 1; k <= KeyPartCount(key); ++k) {
            if (key[std::size_t(k)] != field)
                continue;
            const int hidden = m_hiddenStart + k - 1;
            const QString upper = TrimRightSpaces(text.toUpper());
            if (upper != StoredText(hidden, row)) {
                SetCellText(hidden, row, upper);
                keyChanged = true;
            }
        }
    }
    std::uint32_t lineRecord = 0;
    if (keyChanged) {
        const std::vector<QString> newKey = LineKey(row);
        // A blank new key is stored only when the line already had a record. Otherwise an existing
        // record with the new key is shown in the line, a found old record gets the new key, and a
        // line without a record becomes a new one.
        if (KeyBlank(newKey)) {
            if (found) {
                table.Engine().GoTo(foundRecord);
                SetField(field, text);
                lineRecord = foundRecord;
            }
        } else if (table.FindKeyFields(newKey, key)) {
            // That record exists: the line shows it and nothing is stored.
            table.SetIndexNr(CurrentIndex);
            LoadLine(row);
            lineRecord = table.RecNo();
        } else if (found) {
            // The search for the new key has moved the cursor, so the old record is fetched back
            // by number before it is written.
            table.Engine().GoTo(foundRecord);
            SetField(field, text);
            lineRecord = foundRecord;
        } else {
            CreateRecordFromLine(row);
            lineRecord = table.RecNo();
            found = true;
        }
    } else if (found) {
        // The cursor still stands on the record found by the old key, so it can be written at
        // once.
        SetField(field, text);
        lineRecord = foundRecord;
    } else {
        table_messages::ShowMessageWindow(kNoKeyNotStored, 2);
    }
    table.SetIndexNr(CurrentIndex);
    if (lineRecord != 0)
        SetLineRecord(row, lineRecord);
    // The table goes back to the record of the top line. When the edited line is itself the top
    // line and has a record, that record is used instead, since the line may now stand for another
    // one than before.
    if (topRecord != 0 && (row > 1 || lineRecord == 0))
        table.Engine().GoTo(topRecord);
    else if (lineRecord != 0)
        table.Engine().GoTo(lineRecord);
    return true;
}

// Gives the header count: all records without an index, or records with a filled key against all
// records. Three blank keys among 120 records give "117 / 120 Records". The blank count relies on
// the current index being the active one, because it walks from First.
QString TDbvrTblLines::RecordCountText()
{
    TDbfTb *table = Table();
    if (table == nullptr)
        return QString();
    const qint64 count = table->IsEmpty() ? 0 : table->Engine().RecordCount();
    const TIxgg *index = CurrentIndexInfo();
    if (index == nullptr)
        return QStringLiteral("%1 Records   ").arg(count);
    // Blank keys sort first: count them from the start and give the
    // position back, so a large table is not read for its header.
    qint64 blanks = 0;
    if (count > 0) {
        const std::uint32_t at = table->RecNo();
        std::vector<QString> values(std::size_t(std::max(1, KeyPartCount(index->KeyFields))));
        table->First();
        while (!table->Eof() && table->RecNo() != 0) {
            table->ReadKeyValues(index->KeyFields, values);
            if (!KeyValuesBlank(values, index->KeyFields))
                break;
            ++blanks;
            table->Next();
            if (table->Eof())
                break;
        }
        if (at != 0)
            table->Engine().GoTo(at);
    }
    return QStringLiteral("%1 / %2 Records   ").arg(count - blanks).arg(count);
}

QString TDbvrTblLines::IndexHeaderText() const
{
    const TIxgg *index = CurrentIndexInfo();
    if (index == nullptr)
        return QStringLiteral("Zonder Index ");
    return QStringLiteral("%1 : %2").arg(CurrentIndex).arg(index->IndexText);
}

// Puts the cursor on the record of a line and tells whether that worked. A blank key finds
// nothing, with a message only if the caller asks for it. With an index, the search leaves the
// first index active; RestorePosition undoes that.
bool TDbvrTblLines::FindLineRecord(int row, bool reportBlankKey)
{
    TDbfTb &table = *Table();
    if (CurrentIndex == 0)
        return GoToLine(row);
    const std::vector<QString> key = LineKey(row);
    if (KeyBlank(key)) {
        if (reportBlankKey)
            table_messages::ShowMessageWindow(kNoKey, 2);
        return false;
    }
    table.SetIndexNr(1);
    return table.FindKeyFields(key, Indexes->Item(0).KeyFields);
}

void TDbvrTblLines::RestorePosition()
{
    if (Table() == nullptr)
        return;
    const std::uint32_t top = LineRecNo(1);
    SelectCurrentIndex();
    // The position is set last, so the cursor ends on the top line's record whatever selecting the
    // index does to it.
    if (top != 0)
        Table()->Engine().GoTo(top);
}

// Moves the text to one side of the field and fills up to the full width. At width 6, " 12   "
// becomes "    12" on the right and "12    " on the left; blanks inside the text stay.
QString TDbvrTblLines::AlignedText(const QString &text, bool right, int width)
{
    if (right)
        return PadLeft(TrimRightSpaces(text), std::uint16_t(width), QLatin1Char(' '));
    QString trimmed = text;
    while (trimmed.startsWith(QLatin1Char(' ')))
        trimmed.remove(0, 1);
    return PadRight(trimmed, std::uint16_t(width), QLatin1Char(' '));
}

// Aligns one text field in the whole table after a confirmation. False means nothing was started:
// the answer was not "Ja" or the field is not text. A cancelled run still returns true, and the
// records already aligned stay so.
bool TDbvrTblLines::AlignField(int column, bool right, const QString &hint)
{
    const int field = ColumnField.at(std::size_t(column));
    const QString side = right ? QStringLiteral("Rechts") : QStringLiteral("Links");
    const QString subject = QStringLiteral("%1 Uitlijnen  %2  (veld %3)").arg(side, hint).arg(field);
    if (ShowChoiceWindow(nullptr, 1, QString(), QStringLiteral("Beginnen met ") + subject + QStringLiteral("  ?"),
            QStringLiteral("Nee"), QStringLiteral("Ja"), 0)
        != kChoiceSecond)
        return false;
    if (!IsTextField(field))
        return false;
    TDbfTb &table = *Table();
    const int width = table.FieldWidth(field);
    const qint64 total = table.IsEmpty() ? 0 : table.Engine().RecordCount();
    {
        TProgressScope progress(subject, total);
        // Record order keeps the walk steady. Under an index on this field, storing a new value
        // could move the record within the order, and it could be skipped or met twice.
        table.SetIndexNr(0);
        qint64 done = 0;
        if (!table.IsEmpty()) {
            for (table.First(); !table.Eof(); table.Next()) {
                const QString before = table.GetFieldPadded(field);
                const QString after = AlignedText(before, right, width);
                if (after != before)
                    SetField(field, after);
                progress.Step(++done, total);
                if (progress.Cancelled())
                    break;
            }
        }
        SelectCurrentIndex();
    }
    GoFirst();
    return true;
}

// Multiplies one field text and tells whether the outcome fits the field. Text that is empty or
// does not begin with a digit, minus or point is NotANumber and leaves the result empty. "12"
// times 10 with two decimals is "120.00", six positions, so width 5 gives TooWide; the result then
// still holds the number, for the message.
TDbvrTblLines::TMultiplied TDbvrTblLines::MultipliedText(
    const QString &text, double factor, int decimals, int width, bool blankZero, QString *result)
{
    result->clear();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return TMultiplied::NotANumber;
    const QChar first = trimmed.at(0);
    if (!first.isDigit() && first != QLatin1Char('-') && first != QLatin1Char('.'))
        return TMultiplied::NotANumber;
    const double value = TextToFloat(trimmed) * factor;
    // An overflow to infinity counts as too wide, so the checking pass stops on it before anything
    // is written.
    if (!std::isfinite(value)) {
        *result = FormatFixed(value, 0, decimals);
        return TMultiplied::TooWide;
    }
    if (blankZero) {
        // This formatter reports a number that is too wide with an exception, the one below with a
        // longer text; both end as TooWide.
        try {
            *result = FormatFixedBlankZero(value, width, decimals);
            return TMultiplied::Fits;
        } catch (const ENumberTooWide &error) {
            *result = error.NumberText();
            return TMultiplied::TooWide;
        }
    }
    *result = FormatFixed(value, width, decimals);
    return result->size() > width ? TMultiplied::TooWide : TMultiplied::Fits;
}

// Multiplies one text field in all records, in two passes: the first only calculates and stops at
// a result that does not fit, the second writes. Both call MultipliedText with the same settings,
// so what fitted in the first pass fits in the second.
bool TDbvrTblLines::RecalculateField(
    int column, const QString &factor, const QString &decimals, const QString &blankZero, const QString &hint)
{
    const int field = ColumnField.at(std::size_t(column));
    if (!IsTextField(field))
        return false;
    TDbfTb &table = *Table();
    const int d = int(RoundToInteger(TextToFloat(decimals.trimmed())));
    const int width = table.FieldWidth(field);
    // A field of width 6 takes at most 5 decimals here; whether the whole number fits is checked
    // for each record below.
    if (d >= width) {
        table_messages::ShowMessageWindow(QStringLiteral("Te Veel Decimalen voor deze Veldlengte"));
        return false;
    }
    const QString factorText = factor.trimmed();
    const QString subject = QStringLiteral("%1  (veld %2)").arg(hint).arg(field);
    const QStringList lines { QStringLiteral("Wilt U van Alle Records de Veld-Waarde van veld "), subject };
    if (ShowChoiceWindow(nullptr, 1, QStringLiteral("(de uitkomst wordt rechts uitgelijnd met %1 decimalen)").arg(d),
            QStringLiteral("Vermenigvuldigen met  %1  ?").arg(factorText), QStringLiteral("Nee"), QStringLiteral("Ja"),
            0, lines)
        != kChoiceSecond)
        return false;
    const double multiplier = TextToFloat(factorText);
    // Only "N" switches the blank zero off; an empty answer leaves it on.
    const bool blanks = blankZero.trimmed().toUpper() != QLatin1String("N");
    const qint64 total = table.IsEmpty() ? 0 : table.Engine().RecordCount();
    // Every result must fit the field before the first record changes: a
    // number cut to the width would be another number.
    table.SetIndexNr(0);
    if (!table.IsEmpty()) {
        for (table.First(); !table.Eof(); table.Next()) {
            QString result;
            // Text that is not a number does not stop the check either; the second pass leaves
            // such records as they are.
            if (MultipliedText(table.GetFieldPadded(field), multiplier, d, width, blanks, &result)
                != TMultiplied::TooWide)
                continue;
            // Value and record number are read now, while the cursor is still on the record that
            // does not fit; selecting the index and GoFirst may move it.
            const QString value = table.GetFieldPadded(field).trimmed();
            const quint32 record = table.RecNo();
            SelectCurrentIndex();
            table_messages::ShowMessageWindow(QStringLiteral("Uitkomst te Groot voor deze Veldlengte"), 0,
                { QStringLiteral("Record %1: %2 x %3 = %4 (%5 posities)")
                        .arg(record)
                        .arg(value, factorText, result)
                        .arg(width),
                    QStringLiteral("Er is geen record omgerekend.") });
            GoFirst();
            return false;
        }
    }
    {
        TProgressScope progress(QStringLiteral("Omrekenen Veld-Waarde van  ") + subject, total);
        table.SetIndexNr(0);
        qint64 done = 0;
        if (!table.IsEmpty()) {
            for (table.First(); !table.Eof(); table.Next()) {
                QString after;
                if (MultipliedText(table.GetFieldPadded(field), multiplier, d, width, blanks, &after)
                    == TMultiplied::Fits)
                    SetField(field, after);
                progress.Step(++done, total);
                if (progress.Cancelled())
                    break;
            }
        }
        SelectCurrentIndex();
    }
    GoFirst();
    return true;
}
