#include "core/tables/record_writing.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <stdexcept>

using plonix::dbase::CursorState;
using plonix::dbase::DbfTable;
using plonix::dbase::DbaseError;
using plonix::dbase::ErrorCode;
using Kind = plonix::dbase::FieldKind;

namespace {

constexpr int kEditTimeoutMs = 3000;
// A counter that has wrapped may hand out numbers whose records still
// exist; so many numbers are skipped at most before we give up.
constexpr int kMaxSkippedNumbers = 1000;

std::vector<QString> KeyBuffer(const TKeyFields &keyFields) {
    return std::vector<QString>(std::size_t(std::max(KeyPartCount(keyFields), 1)));
}

// A record saved again as it is posts nothing: a post is a journaled write
// with its locks, and callers that save a record at every step of a message
// would pay it for every step. Memos are written only at the post, so a
// record with a memo field among the written ones is always posted.
void SetFieldsFromListIfChanged(TDbfTb &table, const TStrList &list, int count) {
    const int last = std::min(count, table.FieldCount());
    for (int i = 1; i <= last; ++i) {
        const Kind kind = table.FieldKind(i);
        if (kind == Kind::Memo || kind == Kind::Blob) {
            table.SetFieldsFromList(list, count);
            return;
        }
    }
    const DbfTable &engine = table.Engine();
    if (engine.State() != CursorState::Browse) {
        // An edit of the caller's own is posted with ours, as always.
        table.SetFieldsFromList(list, count);
        return;
    }
    const int length = engine.RecordLength();
    const QByteArray shown(engine.RecordBuffer(), length);
    table.EditWithRetry(kEditTimeoutMs);
    // Read under the record lock: what another workstation wrote since our
    // read counts.
    const QByteArray stored(engine.RecordBuffer(), length);
    for (int i = 1; i <= last; ++i) {
        table.SetFieldText(i, list.At(i));
    }
    if (stored == shown && std::memcmp(engine.RecordBuffer(), stored.constData(), std::size_t(length)) == 0) {
        table.Cancel();
        return;
    }
    table.Post();
}

}  // namespace

// ---- writing fields ----

void TDbfTb::WriteListFields(const TStrList &list, int count, bool forFreeRecord) {
    const int last = std::min(count, FieldCount());
    for (int i = 1; i <= last; ++i) {
        const QString &text = list.At(i);
        const Kind kind = FieldKind(i);
        if (forFreeRecord && (kind == Kind::Integer || kind == Kind::SmallInt)) {
            bool valid = false;
            const qlonglong value = text.trimmed().toLongLong(&valid);
            Engine().SetDouble(i - 1, valid ? double(value) : 0.0);
        } else {
            SetFieldText(i, text);
        }
    }
}

void TDbfTb::BlankFields(int count) {
    const int last = std::min(count, FieldCount());
    for (int i = 1; i <= last; ++i) {
        switch (FieldKind(i)) {
        case Kind::String:
            Engine().SetString(i - 1, QString());
            break;
        case Kind::SmallInt:
        case Kind::Float:
            Engine().SetDouble(i - 1, 0.0);
            break;
        case Kind::Memo:
        case Kind::Blob:
            Engine().SetMemo(i - 1, QByteArray());
            break;
        default:
            Engine().SetNull(i - 1);
            break;
        }
    }
}

void TDbfTb::SetFieldsFromList(const TStrList &list, int count) {
    EditWithRetry(kEditTimeoutMs);
    WriteListFields(list, count, false);
    Post();
}

void TDbfTb::SetFieldAndPost(int n, const QString &text) {
    EditWithRetry(kEditTimeoutMs);
    SetFieldText(n, text);
    Post();
}

void TDbfTb::BlankRecord(int count) {
    EditWithRetry(kEditTimeoutMs);
    BlankFields(count);
    Post();
}

// ---- free records ----

// Looks for the first free record that can be locked, from the first record
// in the current order. A free record locked by another workstation is
// skipped; one that another workstation filled between our look and our lock
// has left the free records, so the look starts again from the first.
bool TDbfTb::LocateAndLockFreeRecord(const TKeyFields &keyFields) {
    constexpr int kMaxRounds = 1000;
    First();
    for (int round = 0; round < kMaxRounds; ++round) {
        if (Eof() || KeyPartCount(keyFields) == 0 || !KeyOfCurrentBlank(keyFields)) {
            return false;
        }
        try {
            Engine().Edit();
        } catch (const DbaseError &error) {
            if (error.Code() != ErrorCode::RecordLocked) {
                throw;
            }
            Next();
            continue;
        }
        if (KeyOfCurrentBlank(keyFields)) {
            return true;
        }
        Engine().Cancel();
        First();
    }
    return false;
}

void TDbfTb::WriteListToFreeRecord(const TStrList &list, int count, const TKeyFields &keyFields) {
    if (!LocateAndLockFreeRecord(keyFields)) {
        Append();
    }
    WriteListFields(list, count, true);
    Post();
}

void TDbfTb::WriteBlobToFreeRecord(std::span<const QString> keyValues, int blobField, const QByteArray &source,
                                   const TKeyFields &keyFields) {
    if (!LocateAndLockFreeRecord(keyFields)) {
        Append();
    }
    const int n = std::min<int>(KeyPartCount(keyFields), int(keyValues.size()));
    for (int k = 1; k <= n; ++k) {
        const int field = keyFields[std::size_t(k)];
        if (field >= 1 && field <= FieldCount()) {
            SetFieldText(field, keyValues[std::size_t(k - 1)]);
        }
    }
    CheckField(blobField);
    Engine().SetMemo(blobField - 1, source);
    Post();
}

void TDbfTb::StoreBlobByKey(std::span<const QString> keyValues, int blobField, const QByteArray &source,
                            const TKeyFields &keyFields) {
    SetIndexNr(1);
    if (FindKeyFields(keyValues, keyFields)) {
        EditWithRetry(kEditTimeoutMs);
        CheckField(blobField);
        Engine().SetMemo(blobField - 1, source);
        Post();
    } else {
        WriteBlobToFreeRecord(keyValues, blobField, source, keyFields);
    }
}

// ---- by key ----

bool TDbfTb::MatchesKeyPrefix(std::span<const QString> keyValues, const TKeyFields &keyFields,
                              int lastLength) const {
    if (Eof()) {
        return false;
    }
    const int m = std::min<int>(KeyPartCount(keyFields), int(keyValues.size()));
    for (int k = 1; k <= m; ++k) {
        const int field = keyFields[std::size_t(k)];
        if (field < 1 || field > FieldCount()) {
            return false;
        }
        const QString padded = GetFieldPadded(field);
        if (k < m) {
            if (padded != keyValues[std::size_t(k - 1)]) {
                return false;
            }
        } else if (padded.left(lastLength) != keyValues[std::size_t(k - 1)].left(lastLength)) {
            return false;
        }
    }
    return true;
}

void TDbfTb::BlankRecordsWithKey(std::span<const QString> keyValues, const TKeyFields &keyFields) {
    const int n = KeyPartCount(keyFields);
    if (n == 0 || keyFields[1] == 0) {
        return;
    }
    const int m = std::min<int>(n, int(keyValues.size()));
    // Blank key values would match the blanked records again and again.
    if (m == 0 || KeyValuesBlank(keyValues, keyFields)) {
        return;
    }
    const int lastLength = int(keyValues[std::size_t(m - 1)].size());
    const int previous = SetIndexNr(1);
    FindKeyFields(keyValues, keyFields);
    while (MatchesKeyPrefix(keyValues, keyFields, lastLength)) {
        BlankRecord(FieldCount());
        FindKeyFields(keyValues, keyFields);
    }
    SetIndexNr(previous);
}

void TDbfTb::SaveListByKey(const TStrList &list, int count, const TKeyFields &keyFields) {
    std::vector<QString> key = KeyBuffer(keyFields);
    if (!ListKeyValues(list, keyFields, key)) {
        return;
    }
    SetIndexNr(1);
    if (FindKeyFields(key, keyFields)) {
        SetFieldsFromListIfChanged(*this, list, count);
    } else {
        WriteListToFreeRecord(list, count, keyFields);
    }
}

void TDbfTb::SaveListByKeyKeeping(TStrList &list, int count, std::span<const std::uint16_t> keepFields,
                                  const TKeyFields &keyFields) {
    std::vector<QString> key = KeyBuffer(keyFields);
    if (!ListKeyValues(list, keyFields, key)) {
        return;
    }
    SetIndexNr(1);
    if (FindKeyFields(key, keyFields)) {
        EditWithRetry(kEditTimeoutMs);
        for (std::uint16_t f : keepFields) {
            if (f != 0 && f <= count && f <= FieldCount()) {
                list.Put(f, GetFieldPadded(f));
            }
        }
        SetFieldsFromList(list, count);
    } else {
        WriteListToFreeRecord(list, count, keyFields);
    }
}

void TDbfTb::SaveListWithCounter(TStrList &list, int count, const QString &counterSuffix, int numberField,
                                 const TKeyFields &keyFields) {
    std::vector<QString> key = KeyBuffer(keyFields);
    if (!ListKeyValues(list, keyFields, key)) {
        return;
    }
    SetIndexNr(1);
    const QString typed = list.Get(numberField);
    const int width = int(typed.size());
    const std::int64_t typedNumber = RoundToInteger(TextToFloat(typed));
    const bool zeroPadded = typed == SpacesToLeadingZeros(FormatFixed(double(typedNumber), width, 0));

    QString counterName = BaseTableName();
    const int dot = int(counterName.indexOf(QLatin1Char('.')));
    counterName = dot >= 1 ? counterName.left(dot) : TrimRightSpaces(counterName);
    counterName += counterSuffix;

    const QString peeked = NextSequenceNumber(m_maker, counterName, typed, 1);
    if (typedNumber < RoundToInteger(TextToFloat(peeked))) {
        // Keep the typed number when it is still free; the counter table is
        // held meanwhile so that nobody takes that number from it.
        std::unique_ptr<TDbfTb> counter = HoldCounterTable(m_maker);
        if (counter && !FindKeyFields(key, keyFields)) {
            WriteListToFreeRecord(list, count, keyFields);
            return;
        }
    }
    const bool numberInKey =
        std::find(keyFields.begin() + 1, keyFields.begin() + 1 + KeyPartCount(keyFields), numberField) !=
        keyFields.begin() + 1 + KeyPartCount(keyFields);
    for (int attempt = 0; attempt < kMaxSkippedNumbers; ++attempt) {
        QString number = NextSequenceNumber(m_maker, counterName, typed, 2);
        if (number.isEmpty()) {
            throw std::runtime_error(
                QStringLiteral("Kan bestand met Volgnummers Niet Benaderen !").toStdString());
        }
        if (zeroPadded) {
            number = SpacesToLeadingZeros(number);
        }
        list.Put(numberField, number);
        if (numberInKey) {
            ListKeyValues(list, keyFields, key);
            if (FindKeyFields(key, keyFields)) {
                continue;  // the counter came round to a number that is in use
            }
        }
        WriteListToFreeRecord(list, count, keyFields);
        return;
    }
    throw std::runtime_error(
        QStringLiteral("Geen vrij volgnummer gevonden voor %1").arg(counterName).toStdString());
}

void TDbfTb::SaveListWithSequenceNumber(TStrList &list, int count, int numberField, const TKeyFields &keyFields) {
    SaveListWithCounter(list, count, QString(), numberField, keyFields);
}

// ---- by-id routines ----

namespace {

// The caller's table on index 1, or the table id opened for the call.
class TableForCall {
public:
    TableForCall(TDbfTb *table, int tableId) : m_table(table) {
        if (m_table != nullptr && m_table->Active()) {
            m_previous = m_table->SetIndexNr(1);
            m_restore = true;
        } else {
            m_list = std::make_unique<TDbList>();
            OpenDbfTbls(QCoreApplication::instance(), {TTableSpec(tableId)}, false, *m_list);
            m_table = m_list->GetTable(tableId);
            if (m_table != nullptr) {
                m_table->SetIndexNr(1);
            }
        }
    }
    ~TableForCall() {
        if (m_restore) {
            try {
                m_table->SetIndexNr(m_previous);
            } catch (...) {
            }
        }
    }
    TableForCall(const TableForCall &) = delete;
    TableForCall &operator=(const TableForCall &) = delete;
    TDbfTb *Table() const { return m_table; }

private:
    TDbfTb *m_table = nullptr;
    std::unique_ptr<TDbList> m_list;
    int m_previous = 0;
    bool m_restore = false;
};

}  // namespace

void LookupFields(TDbfTb *table, int tableId, std::span<const QString> keyValues,
                  std::span<const std::uint16_t> fieldNumbers, TStrList &result, const TKeyFields &keyFields) {
    for (std::size_t i = 0; i < fieldNumbers.size(); ++i) {
        result.Put(int(i), QString());
    }
    if (KeyValuesBlank(keyValues, keyFields)) {
        return;
    }
    TableForCall call(table, tableId);
    TDbfTb *t = call.Table();
    if (t == nullptr || !t->FindKeyFields(keyValues, keyFields)) {
        return;
    }
    for (std::size_t i = 0; i < fieldNumbers.size(); ++i) {
        const int f = fieldNumbers[i];
        if (f >= 1 && f <= t->FieldCount()) {
            result.Put(int(i), t->GetFieldPadded(f));
        }
    }
}

void LookupField(TDbfTb *table, int tableId, std::span<const QString> keyValues, QString &result,
                 int fieldNumber, const TKeyFields &keyFields) {
    TStrList list;
    const std::uint16_t fields[1] = {std::uint16_t(std::max(fieldNumber, 0))};
    LookupFields(table, tableId, keyValues, fields, list, keyFields);
    result = list.Get(0);
}

bool UpdateFieldsByKey(TDbfTb *table, int tableId, std::span<const QString> keyValues,
                       std::span<const std::uint16_t> fieldNumbers, const TStrList &values,
                       const TKeyFields &keyFields) {
    if (KeyValuesBlank(keyValues, keyFields)) {
        return false;
    }
    TableForCall call(table, tableId);
    TDbfTb *t = call.Table();
    if (t == nullptr || !t->FindKeyFields(keyValues, keyFields)) {
        return false;
    }
    t->EditWithRetry(kEditTimeoutMs);
    for (std::size_t i = 0; i < fieldNumbers.size(); ++i) {
        const int f = fieldNumbers[i];
        if (f >= 1 && f <= t->FieldCount()) {
            t->SetFieldText(f, values.At(int(i)));
        }
    }
    t->Post();
    return true;
}

bool UpdateFieldByKey(TDbfTb *table, int tableId, std::span<const QString> keyValues, int fieldNumber,
                      const QString &text, const TKeyFields &keyFields) {
    TStrList values;
    values.Add(text);
    const std::uint16_t fields[1] = {std::uint16_t(std::max(fieldNumber, 0))};
    return UpdateFieldsByKey(table, tableId, keyValues, fields, values, keyFields);
}

void BlankTableRecordsWithKey(int tableId, std::span<const QString> keyValues, const TKeyFields &keyFields) {
    TDbList list;
    if (!OpenDbfTbls(QCoreApplication::instance(), {TTableSpec(tableId)}, false, list)) {
        return;
    }
    if (TDbfTb *table = list.GetTable(tableId)) {
        table->BlankRecordsWithKey(keyValues, keyFields);
    }
}

// ---- new records ----

void WriteListToFreeOrNewRecord(TDbfTb &table, const TStrList &list, int count, const TKeyFields &keyFields) {
    // Every key field of the current record blank (none when there are no key fields).
    auto keyBlank = [&] {
        bool blank = KeyPartCount(keyFields) > 0;
        for (int k = 1; blank && k <= KeyPartCount(keyFields); ++k) {
            const int field = keyFields[std::size_t(k)];
            blank = !(field >= 1 && field <= table.FieldCount() && !IsBlank(table.GetFieldPadded(field)));
        }
        return blank;
    };
    // A batch that holds the write lock and found no free record before
    // finds none now: the look is left out (TDbfTb::KnowsNoFreeRecord).
    const bool known = table.KnowsNoFreeRecord(keyFields);
    bool noted = known;
    if (!known) {
        // LocateAndLockFreeRecord's first look: the first record in the
        // current order is free (its key blank), or there is no free record
        // at all.
        noted = table.Engine().LockedBatchSerial() != 0;
        table.First();
        if (!table.Eof() && keyBlank()) {
            table.WriteListToFreeRecord(list, count, keyFields);
            return;
        }
    }
    table.Append();
    // WriteListFields for a free record, less the empty texts.
    DbfTable &engine = table.Engine();
    const int last = std::min(count, table.FieldCount());
    for (int i = 1; i <= last; ++i) {
        const QString &text = list.At(i);
        const Kind kind = engine.Kind(i - 1);
        if (kind == Kind::String) {
            // What SetFieldText does with a character field.
            if (!text.isEmpty()) {
                engine.SetString(i - 1, text);
            }
        } else if (kind == Kind::Integer || kind == Kind::SmallInt) {
            bool valid = false;
            const qlonglong value = text.trimmed().toLongLong(&valid);
            engine.SetDouble(i - 1, valid ? double(value) : 0.0);
        } else {
            table.SetFieldText(i, text);
        }
    }
    table.Post();
    // The new record is not free itself: the next look may be left out too.
    // A character field of the key that the list gave a text is not blank
    // (the record was blank, and only spaces are written as spaces); other
    // keys are read back.
    auto keyGiven = [&] {
        for (int k = 1; k <= KeyPartCount(keyFields); ++k) {
            const int field = keyFields[std::size_t(k)];
            if (field >= 1 && field <= last && engine.Kind(field - 1) == Kind::String &&
                !IsBlank(list.At(field).left(table.FieldWidth(field))))
                return true;
        }
        return false;
    };
    if (noted && (keyGiven() || !keyBlank()))
        table.NoteNoFreeRecord(keyFields);
}
