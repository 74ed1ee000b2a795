/*
 * Drives one engine cursor over a dBASE file, translating 1-based field numbers and plain text
 * into the engine's 0-based, typed fields. Open creates the cursor and clears what was cached per
 * index expression; SetIndexNr then selects an index and brings the key map in line with it. The
 * searches pad key values to the widths of the mapped fields, join them into one seek text and
 * settle a pending edit or insert before they move. When a search misses, the FindOrPrepare
 * methods leave the cursor on a blank record in edit state, which the caller fills and then posts
 * or cancels.
 */
#include "core/tables/dbf_table.h"

#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_write_log.h"
#include "platform/os/paths.h"

#include <QCoreApplication>
#include <QDate>

#include <algorithm>
#include <chrono>
#include <thread>

using plonix::dbase::CursorState;
using plonix::dbase::DbaseError;
using plonix::dbase::DbfTable;
using plonix::dbase::ErrorCode;
using Kind = plonix::dbase::FieldKind;

namespace {

constexpr int kNumericWidth = 12;
// Slot 0 of a key map holds the number of parts, so a full map of nine parts has ten elements.
constexpr int kMaxKeyMapParts = 9;
// FindKeyList drops the values past this number before it joins the rest.
constexpr int kMaxFindKeyListValues = 10;
// A free record that another workstation fills between our look and our
// lock sends us back to the first record; past this many rounds we append.
constexpr int kMaxFreeRecordRounds = 1000;

// A negative count gives an empty string.
QString Blanks(int count) { return QString(std::max(count, 0), QLatin1Char(' ')); }

// Integer is left out on purpose of the callers: GetFieldText gives it as the engine's own string,
// and GetFieldNumber tests for it separately.
bool IsNumericKind(Kind kind) { return kind == Kind::SmallInt || kind == Kind::Float; }

// An open that put right what a killed program left (an unfinished index
// rebuilt, records counted again) leaves a line in the program log.
void LogOpenRecovery(const DbfTable &table) {
    const plonix::dbase::OpenRecovery &recovery = table.Recovery();
    QStringList done;
    if (recovery.indexRebuilt) {
        done.append(QStringLiteral("index opnieuw opgebouwd"));
    }
    if (recovery.recordsCounted > 0) {
        done.append(QStringLiteral("%1 niet getelde records meegeteld").arg(recovery.recordsCounted));
    }
    // An open that had nothing to put right leaves the list empty and writes no line.
    if (!done.isEmpty()) {
        WriteMessageToLogFile(QStringLiteral("Bestand %1 hersteld na een afgebroken bewerking: %2")
                                  .arg(table.Path(), done.join(QStringLiteral(", "))));
    }
}

}  // namespace

// These are conditions that can pass while another workstation finishes its work. The other codes,
// such as InvalidState or FieldNotFound, would come back at each try, so the loops hand them on at
// once.
bool IsRetryableDatabaseError(const DbaseError &error) {
    switch (error.Code()) {
    case ErrorCode::RecordLocked:
    case ErrorCode::TableInUse:
    case ErrorCode::AccessDenied:
    case ErrorCode::IoError:
        return true;
    default:
        return false;
    }
}

void PauseBetweenTries() {
    // Without an application object, as in a plain console run, there is no event queue and the
    // pause just sleeps. With one, window handlers run in the middle of the caller's loop, so that
    // loop cannot count on window state staying as it was.
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::processEvents();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TDbfTb::TDbfTb(QObject *maker) : m_maker(maker) { }

TDbfTb::~TDbfTb() {
    // Close can throw, because it cancels a pending edit through the engine.
    try {
        Close();
    } catch (...) {
        // A destructor must not throw; the engine's own destructor releases
        // locks and handles whatever happened here.
    }
}

// ---- location and opening ----

QString TDbfTb::BaseTableName() const {
    QString name = m_tableName;
    // Both kinds of slash count and the last one wins; without a slash both look-ups give -1 and
    // the name stays whole. "DATA\ORDER.DBF" becomes "ORDER".
    const int slash = int(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))));
    if (slash >= 0) {
        name = name.mid(slash + 1);
    }
    if (name.endsWith(QLatin1String(".DBF"), Qt::CaseInsensitive)) {
        name.chop(4);
    }
    return name;
}

QString TDbfTb::FilePath() const { return plonix::os::ResolvePath(m_databaseName, m_tableName); }

void TDbfTb::Open() {
    // An open table is left as it is, so a changed location or exclusive setting has effect only
    // after Close and a new Open.
    if (m_engine) {
        return;
    }
    // Both caches hold field numbers under the text of an index expression. Another file can have
    // the same expression with its fields in other places, so they must not outlive the open they
    // were made for.
    m_keyMapsByExpression.clear();
    m_plainKeyFields.clear();
    m_engine = DbfTable::Open(FilePath(), m_exclusive ? plonix::dbase::OpenMode::Exclusive
                                                      : plonix::dbase::OpenMode::Shared);
    LogOpenRecovery(*m_engine);
    // The index name outlives Close and may be set before the table is open, so it is applied
    // here. A name the file does not have is dropped, which leaves record order instead of failing
    // the open.
    if (!m_indexName.isEmpty()) {
        if (m_engine->FindIndex(m_indexName) >= 0) {
            m_engine->SelectIndex(m_indexName);
        } else {
            m_indexName.clear();
        }
    }
}

bool TDbfTb::TryOpen() {
    try {
        Open();
    } catch (...) {
        // Open stores the cursor before it logs the recovery and selects the index. If one of
        // those steps throws, the cursor is already there, and without this reset Active would
        // call the table open after a failed TryOpen.
        m_engine.reset();
        return false;
    }
    return Active();
}

void TDbfTb::Close() {
    if (!m_engine) {
        return;
    }
    // Closing throws unsaved changes away, where moving to another record posts an edit. A caller
    // that wants to keep them must post first.
    if (m_engine->State() != CursorState::Browse) {
        m_engine->Cancel();
    }
    m_engine.reset();
}

DbfTable &TDbfTb::Engine() {
    if (!m_engine) {
        throw DbaseError(ErrorCode::InvalidState, m_tableName, QStringLiteral("table is not open"));
    }
    return *m_engine;
}

const DbfTable &TDbfTb::Engine() const {
    if (!m_engine) {
        throw DbaseError(ErrorCode::InvalidState, m_tableName, QStringLiteral("table is not open"));
    }
    return *m_engine;
}

// ---- navigation and state ----

namespace {
// Before moving, a record in edit state is posted (it holds nothing unsaved
// that the caller did not mean to keep) and an untouched insert is dropped,
// as the dataset's browse check always did.
void CheckBrowseMode(DbfTable &engine) {
    if (engine.State() == CursorState::Edit) {
        // The post is noted only once it has succeeded; when it throws, the error reaches the
        // caller and the move does not take place.
        engine.Post();
        TTableWriteLog::NotePost(engine);
    } else if (engine.State() == CursorState::Insert) {
        // A new record is dropped here even when fields were already set in it, so it must be
        // posted before a move or a search.
        engine.Cancel();
    }
}
}  // namespace

void TDbfTb::First() {
    CheckBrowseMode(Engine());
    Engine().First();
}
void TDbfTb::Last() {
    CheckBrowseMode(Engine());
    Engine().Last();
}
void TDbfTb::Next() {
    CheckBrowseMode(Engine());
    Engine().Next();
}
void TDbfTb::Prior() {
    CheckBrowseMode(Engine());
    Engine().Prior();
}
bool TDbfTb::Eof() const { return Engine().Eof(); }
bool TDbfTb::Bof() const { return Engine().Bof(); }
// A closed table counts as empty, and State gives Browse for it. Eof, Bof and RecNo go through
// Engine and throw InvalidState instead.
bool TDbfTb::IsEmpty() const { return m_engine ? m_engine->IsEmpty() : true; }
std::uint32_t TDbfTb::RecNo() const { return Engine().RecNo(); }
CursorState TDbfTb::State() const { return m_engine ? m_engine->State() : CursorState::Browse; }
void TDbfTb::Edit() { Engine().Edit(); }
void TDbfTb::Append() {
    CheckBrowseMode(Engine());
    Engine().Append();
}
void TDbfTb::Post() {
    // Overrides in a descendant see only the posts that come through this method. CheckBrowseMode
    // and AppendBlankAndLock post on the engine directly and note the write themselves.
    Engine().Post();
    TTableWriteLog::NotePost(Engine());
}
void TDbfTb::Cancel() { Engine().Cancel(); }

// ---- fields ----

void TDbfTb::CheckField(int n) const {
    // A closed table has a FieldCount of 0, so each number is refused here with FieldNotFound,
    // before Engine could report InvalidState.
    if (n < 1 || n > FieldCount()) {
        throw DbaseError(ErrorCode::FieldNotFound, m_tableName,
                         QStringLiteral("field number %1 of %2").arg(n).arg(FieldCount()));
    }
}

int TDbfTb::FieldCount() const { return m_engine ? m_engine->FieldCount() : 0; }

QString TDbfTb::FieldName(int n) const {
    CheckField(n);
    return Engine().Field(n - 1).name;
}

int TDbfTb::FieldSize(int n) const {
    CheckField(n);
    return Engine().Field(n - 1).length;
}

plonix::dbase::FieldKind TDbfTb::FieldKind(int n) const {
    CheckField(n);
    return Engine().Kind(n - 1);
}

QString TDbfTb::NumericText(double value, bool isNull) {
    // A null is rendered as eleven blanks and a 0, so in this form it is not an empty text.
    if (isNull) {
        return PadLeft(QStringLiteral("0"), kNumericWidth, QLatin1Char(' '));
    }
    QString text;
    try {
        text = FormatFixedTrimZeros(value, 18, 9);
    } catch (const EInvalidNumber &) {
        // Too wide for 18 positions: the display form, trimmed the same way.
        text = FormatFixed(value, 0, 9).trimmed();
        // Zeros are cut only behind a decimal point, since 1000 would otherwise shrink to 1. So
        // 12.500000000 becomes 12.5, and 12.000000000 first becomes "12." and then loses its point
        // as well.
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0'))) {
                text.chop(1);
            }
            if (text.endsWith(QLatin1Char('.'))) {
                text.chop(1);
            }
        }
    }
    return PadLeft(TrimLeftSpaces(text), kNumericWidth, QLatin1Char(' '));
}

QString TDbfTb::GetFieldText(int n) const {
    CheckField(n);
    const DbfTable &engine = Engine();
    if (IsNumericKind(engine.Kind(n - 1))) {
        bool isNull = false;
        const double value = engine.GetDouble(n - 1, &isNull);
        return NumericText(value, isNull);
    }
    return engine.GetString(n - 1);
}

QString TDbfTb::GetFieldPadded(int n) const {
    CheckField(n);
    const DbfTable &engine = Engine();
    // A numeric rendering has its own fixed width whatever the field's length in the file; the
    // other kinds are filled with blanks up to that length.
    if (IsNumericKind(engine.Kind(n - 1))) {
        return GetFieldText(n);
    }
    return PadRight(engine.GetString(n - 1), std::uint16_t(engine.Field(n - 1).length), QLatin1Char(' '));
}

double TDbfTb::GetFieldNumber(int n) const {
    CheckField(n);
    const DbfTable &engine = Engine();
    const Kind kind = engine.Kind(n - 1);
    if (IsNumericKind(kind) || kind == Kind::Integer) {
        bool isNull = false;
        const double value = engine.GetDouble(n - 1, &isNull);
        // Null and zero cannot be told apart in the result.
        return isNull ? 0.0 : value;
    }
    return TextToFloat(engine.GetString(n - 1));
}

int TDbfTb::FieldWidth(int n) const {
    CheckField(n);
    // A Float counts as wide as its rendering, not as its length in the file. SmallInt keeps its
    // file length here, although GetFieldText renders it in 12 positions too.
    if (Engine().Kind(n - 1) == Kind::Float) {
        return kNumericWidth;
    }
    return Engine().Field(n - 1).length;
}

void TDbfTb::ReadRecordToList(TStrList &list, int count) const {
    // Position 0 is a placeholder, so that field N lands at position N of the list.
    if (list.IsEmpty()) {
        list.Add(QString());
    }
    for (int i = 1; i <= count; ++i) {
        // A count above FieldCount throws at the first missing field, after the fields before it
        // have already been put in the list.
        list.Put(i, GetFieldPadded(i));
    }
}

void TDbfTb::SetFieldText(int n, const QString &text) {
    CheckField(n);
    DbfTable &engine = Engine();
    const int field = n - 1;
    switch (engine.Kind(field)) {
    case Kind::String:
    case Kind::Other:
        engine.SetString(field, text);
        break;
    case Kind::SmallInt:
    case Kind::Integer:
        // A blank text stores null rather than 0; GetFieldNumber reads that back as 0. Other texts
        // are rounded to a whole number.
        if (IsBlank(text)) {
            engine.SetNull(field);
        } else {
            engine.SetDouble(field, double(RoundToInteger(TextToFloat(text))));
        }
        break;
    case Kind::Float:
        engine.SetDouble(field, TextToFloat(text));
        break;
    case Kind::Date: {
        // Only eight digits that form a real day are stored. "20230115" is a date, while
        // "20230231" and "15-01-2023" make the field null without an error.
        const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("yyyyMMdd"));
        if (date.isValid()) {
            engine.SetDate(field, date);
        } else {
            engine.SetNull(field);
        }
        break;
    }
    case Kind::Boolean: {
        // The first letter decides, in either case: T, J and Y store true. Any other text that is
        // not blank stores false, "1" included, and a blank one stores null.
        const QString t = text.trimmed().toUpper();
        if (t.isEmpty()) {
            engine.SetNull(field);
        } else {
            engine.SetBool(field, t.startsWith(QLatin1Char('T')) || t.startsWith(QLatin1Char('J')) ||
                                      t.startsWith(QLatin1Char('Y')));
        }
        break;
    }
    case Kind::Memo:
        engine.SetMemoText(field, text);
        break;
    case Kind::Blob:
        engine.SetMemo(field, text.toUtf8());
        break;
    }
}

// ---- index choice and key map ----

int TDbfTb::IndexCount() const { return m_engine ? m_engine->IndexCount() : 0; }

int TDbfTb::SelectedTag() const {
    if (!m_engine || m_indexName.isEmpty()) {
        return -1;
    }
    // The engine's selected tag is nearly always the one by that name; tag
    // names are unique, so it is the tag the name look-up would find.
    const int selected = m_engine->SelectedIndex();
    if (selected >= 0 && selected < m_engine->IndexCount()) {
        // Mostly the very name the engine gives (SetIndexNr keeps it).
        const QString &name = m_engine->IndexName(selected);
        if (name == m_indexName || name.compare(m_indexName, Qt::CaseInsensitive) == 0) {
            return selected;
        }
    }
    return m_engine->FindIndex(m_indexName);
}

// Record order, -1 as a tag, becomes 0, which SetIndexNr takes back as record order.
int TDbfTb::SelectedIndexNumber() const { return SelectedTag() + 1; }

void TDbfTb::SetIndexName(const QString &name) {
    // The engine goes first: when it refuses the name, the old one stays in m_indexName. On a
    // closed table the name is only remembered, for Open to apply.
    if (m_engine) {
        if (name.isEmpty()) {
            m_engine->SelectIndex(-1);
        } else {
            m_engine->SelectIndex(name);
        }
    }
    m_indexName = name;
}

void TDbfTb::NoteNoFreeRecord(const TKeyFields &keyFields) {
    const DbfTable &engine = Engine();
    // Together these values identify the situation in which the look was made; a change in one of
    // them makes the note void. A batch serial of 0 reads as nothing noted.
    m_noFreeRecord.batch = engine.LockedBatchSerial();
    m_noFreeRecord.counter = engine.ChangeCounter();
    m_noFreeRecord.tag = engine.SelectedIndex();
    m_noFreeRecord.showDeleted = engine.ShowDeleted();
    // Mostly the key fields noted before: the list is copied only when it
    // differs (a copy of a list makes one).
    if (m_noFreeRecord.keyFields != keyFields) {
        m_noFreeRecord.keyFields = keyFields;
    }
}

bool TDbfTb::KnowsNoFreeRecord(const TKeyFields &keyFields) const {
    // The test on 0 keeps a note that was never made from matching an engine whose serial is 0 as
    // well.
    if (!m_engine || m_noFreeRecord.batch == 0) {
        return false;
    }
    return m_engine->LockedBatchSerial() == m_noFreeRecord.batch &&
           m_engine->ChangeCounter() == m_noFreeRecord.counter &&
           m_engine->SelectedIndex() == m_noFreeRecord.tag &&
           m_engine->ShowDeleted() == m_noFreeRecord.showDeleted && m_noFreeRecord.keyFields == keyFields;
}

int TDbfTb::SetIndexNr(int n) {
    // The index selected already, by its number, with the key map of its
    // name: nothing would change, so nothing is done. The name is the very
    // text the engine holds for the tag (one string, shared), which no other
    // tag or table can have; the engine keeps its cursor on the record by
    // itself, so selecting the tag again would only make a new cursor. Such a
    // selection is many times per record of a message (every table use and
    // save selects index 1), and costs nothing now, during an edit too.
    if (n > 0 && m_engine && m_engine->SelectedIndex() == n - 1 && !m_indexName.isEmpty() &&
        m_keyMapIndexName.constData() == m_indexName.constData() && n <= m_engine->IndexCount() &&
        m_engine->IndexName(n - 1).constData() == m_indexName.constData()) {
        return n;
    }
    // Taken before anything changes, because the caller uses it to go back. With index 2 selected,
    // SetIndexNr(1) returns 2, and TIndexScope passes that 2 back when it ends.
    const int previous = SelectedIndexNumber();
    if (n <= 0) {
        SetIndexName(QString());
    } else if (n <= IndexCount()) {
        // Selected by number: the name is that tag's, so the engine need not
        // look it up again.
        Engine().SelectIndex(n - 1);
        const QString &name = Engine().IndexName(n - 1);
        // Taking over the engine's own string, even when the text is equal, is what lets the
        // pointer comparison at the top succeed on the next call.
        if (m_indexName.constData() != name.constData()) {
            m_indexName = name;
        }
    }
    if (m_indexName.constData() != m_keyMapIndexName.constData()) {
        if (m_indexName == m_keyMapIndexName || m_indexName.compare(m_keyMapIndexName, Qt::CaseInsensitive) == 0) {
            // The map is that index's already: it is kept, under the
            // engine's text of the name.
            m_keyMapIndexName = m_indexName;
        } else {
            RebuildKeyMap();
        }
    }
    return previous;
}

void TDbfTb::ResetKeyMap() {
    // One element with value 0 means a map without key parts. Slot 0 must exist, as the part count
    // is read from it.
    m_keyMap.assign(1, 0);
    m_keyMapIndexName.clear();
}

void TDbfTb::RebuildKeyMap() {
    // Starting from an empty map means that each early return below leaves no key parts and no
    // name, rather than those of the index selected before.
    ResetKeyMap();
    if (!m_engine) {
        return;
    }
    const int tag = m_indexName.isEmpty() ? -1 : m_engine->FindIndex(m_indexName);
    if (tag < 0) {
        return;
    }
    const QString expression = m_engine->IndexExpression(tag);
    const auto known = m_keyMapsByExpression.constFind(expression);
    if (known != m_keyMapsByExpression.constEnd()) {
        m_keyMap = known.value();
        m_keyMapIndexName = m_indexName;
        return;
    }
    TStrList names;
    // The empty first entry makes the position of a name equal to its 1-based field number.
    names.Add(QString());
    for (int i = 0; i < m_engine->FieldCount(); ++i) {
        names.Add(m_engine->Field(i).name);
    }
    TKeyFields parts;
    ExpressionToKeyFields(names, m_engine->FieldCount(), expression, parts);
    // Parts past the ninth are cut off and the count in slot 0 is corrected. A map of 11 parts
    // shrinks to ten elements with 9 in front.
    if (KeyPartCount(parts) > kMaxKeyMapParts) {
        parts.resize(kMaxKeyMapParts + 1);
        parts[0] = kMaxKeyMapParts;
    }
    m_keyMap = parts.empty() ? TKeyFields{0} : parts;
    m_keyMapIndexName = m_indexName;
    m_keyMapsByExpression.insert(expression, m_keyMap);
}

QString TDbfTb::IndexExpression() const {
    const int tag = SelectedTag();
    return tag >= 0 ? m_engine->IndexExpression(tag) : QString();
}

int TDbfTb::PlainKeyField() const {
    const int tag = SelectedTag();
    if (tag < 0) {
        return -1;
    }
    const QString &expression = m_engine->IndexExpression(tag);
    const auto known = m_plainKeyFields.constFind(expression);
    if (known != m_plainKeyFields.constEnd()) {
        return known.value();
    }
    const QString trimmed = expression.trimmed();
    // The index is over a plain field when its whole expression is the name of one. The answer for
    // other expressions is cached too, so they are not looked up again at each search.
    const int field = trimmed.isEmpty() ? -1 : m_engine->FieldIndex(trimmed);
    m_plainKeyFields.insert(expression, field);
    return field;
}

int TDbfTb::IndexFieldCount() const { return PlainKeyField() >= 0 ? 1 : 0; }

// ---- searches ----

QString TDbfTb::SearchText(std::span<const QString> keyValues, int count, const TKeyFields &keyFields,
                           bool widthsByFieldWidth) const {
    QString text;
    for (int k = 1; k <= count; ++k) {
        // A value without a part in the map gets field 0 and is added as it stands, without
        // padding.
        const int field = k < int(keyFields.size()) ? keyFields[std::size_t(k)] : 0;
        const QString &value = keyValues[std::size_t(k - 1)];
        if (field >= 1 && field <= FieldCount()) {
            // The padding puts each part at the offset it has in the index key: "AB" and "7" for
            // fields of 6 and 3 positions give "AB", four blanks, "7" and two blanks. The two
            // kinds of width differ for Float fields only.
            const int width = widthsByFieldWidth ? FieldWidth(field) : FieldSize(field);
            text += PadRight(value, std::uint16_t(width), QLatin1Char(' '));
        } else {
            text += value;
        }
    }
    return text;
}

bool TDbfTb::SeekText(const QString &text) {
    DbfTable &engine = Engine();
    // A pending edit is posted, or an insert dropped, even when the search then finds nothing.
    CheckBrowseMode(engine);
    return engine.SeekExact(text);
}

bool TDbfTb::SearchByKeyFields(std::span<const QString> keyValues, const TKeyFields &keyFields) {
    if (!Active() || !IndexSelected()) {
        return false;
    }
    // As many parts are used as both sides supply, so fewer values than key parts make a shorter
    // seek text.
    const int count = std::min<int>(int(keyValues.size()), KeyPartCount(keyFields));
    if (count <= 0) {
        return false;
    }
    // A count of 0 stands for an index over an expression here, since the absence of an index was
    // ruled out above. Its key is sought as one joined text; an index over one field goes through
    // FindKeyList, which pads to that field.
    if (IndexFieldCount() == 0) {
        return SeekText(SearchText(keyValues, count, keyFields, false));
    }
    QStringList values;
    for (int k = 0; k < count; ++k) {
        values.append(keyValues[std::size_t(k)]);
    }
    return FindKeyList(values);
}

bool TDbfTb::FindKeyFields(std::span<const QString> keyValues, const TKeyFields &keyFields) {
    return SearchByKeyFields(keyValues, keyFields);
}

bool TDbfTb::FindKeyValues(std::span<const QString> keyValues) {
    const TKeyFields keyMap = m_keyMap;
    return SearchByKeyFields(keyValues, keyMap);
}

bool TDbfTb::FindKeyList(const QStringList &list) {
    if (!Active() || !IndexSelected()) {
        return false;
    }
    const int k = IndexFieldCount();
    if (list.isEmpty() || k == 0) {
        return false;
    }
    QStringList values = list.mid(0, kMaxFindKeyListValues);
    // Surplus values are glued to the last one that has a field. With one key field, "AB" and "C"
    // become "ABC".
    while (values.size() > k) {
        values[k - 1] += values.takeAt(k);
    }
    // An index over one field: the value fills the field as a key buffer
    // would, so an exact hit is an equal field and not a longer one.
    const int field = PlainKeyField();
    QString text = values.join(QString());
    if (field >= 0) {
        text = PadRight(text, std::uint16_t(Engine().Field(field).length), QLatin1Char(' '));
    }
    return SeekText(text);
}

void TDbfTb::GoToFirstUsed(const TKeyFields &keyFields) {
    const int n = KeyPartCount(keyFields);
    if (n == 0) {
        First();
        return;
    }
    if (!Active() || !IndexSelected()) {
        return;
    }
    std::vector<QString> values(static_cast<std::size_t>(n));
    const int lastField = keyFields[std::size_t(n)];
    const int lastWidth = lastField >= 1 && lastField <= FieldCount() ? FieldWidth(lastField) : 1;
    // Blanks sort before a 0, so a key of blanks that ends in 0 lies just behind the free records.
    // For parts of 3 and 4 positions the text is six blanks and a 0. The result of the search is
    // ignored, because only the position it leaves matters.
    values[std::size_t(n - 1)] = PadLeft(QStringLiteral("0"), std::uint16_t(lastWidth), QLatin1Char(' '));
    if (IndexFieldCount() == 0) {
        SeekText(SearchText(values, n, keyFields, true));
    } else {
        QStringList list;
        for (int k = 0; k < n; ++k) {
            const int field = keyFields[std::size_t(k + 1)];
            list.append(k == n - 1 ? values[std::size_t(k)] : Blanks(field >= 1 && field <= FieldCount() ? FieldWidth(field) : 0));
        }
        FindKeyList(list);
    }
}

void TDbfTb::GoToFirstUsedOfIndex() { GoToFirstWithLeadingKey(QString()); }

void TDbfTb::GoToFirstWithLeadingKey(const QString &value) {
    const TKeyFields keyMap = m_keyMap;
    const int n = KeyPartCount(keyMap);
    // Null and empty differ here: a null string means no leading value, which is what
    // GoToFirstUsedOfIndex passes, while an empty string that is not null counts as one.
    const bool leading = !value.isNull();
    if (n == 0) {
        // Without key parts there is nothing to match a leading value against, so with one the
        // cursor stays where it is.
        if (!leading) {
            First();
        }
        return;
    }
    if (!Active() || !IndexSelected()) {
        return;
    }
    // Widths come from the file here, where GoToFirstUsed takes FieldWidth; for Float parts the
    // two seek texts can therefore differ in length.
    auto sizeOf = [this](int field) { return field >= 1 && field <= FieldCount() ? FieldSize(field) : 0; };
    const QString zero = PadLeft(QStringLiteral("0"), std::uint16_t(std::max(sizeOf(keyMap[std::size_t(n)]), 1)),
                                 QLatin1Char(' '));
    if (IndexFieldCount() == 0) {
        std::vector<QString> values(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            values[std::size_t(k)] = Blanks(sizeOf(keyMap[std::size_t(k + 1)]));
        }
        if (leading) {
            values[0] = value;
        }
        values[std::size_t(n - 1)] = zero;
        SeekText(SearchText(values, n, keyMap, false));
    } else {
        QStringList list;
        list.append(leading ? value : Blanks(sizeOf(keyMap[1])));
        for (int k = 2; k < n; ++k) {
            list.append(Blanks(sizeOf(keyMap[std::size_t(k)])));
        }
        if (n >= 2 || leading) {
            list.append(zero);
        } else {
            // With one key part and no leading value the 0 replaces the blanks. Added behind them,
            // FindKeyList would glue both together into a text longer than the field.
            list[0] = zero;
        }
        FindKeyList(list);
    }
}

// ---- free records ----

bool TDbfTb::KeyOfCurrentBlank(const TKeyFields &keyFields) const {
    const int n = KeyPartCount(keyFields);
    if (n == 0) {
        return false;  // a table without key parts has no free records
    }
    for (int k = 1; k <= n; ++k) {
        const int field = keyFields[std::size_t(k)];
        // A part that points at no field is skipped and does not keep the record from counting as
        // free.
        if (field < 1 || field > FieldCount()) {
            continue;
        }
        const plonix::dbase::FieldInfo &info = Engine().Field(field - 1);
        if (info.type == 'C') {
            // Its rendering is blank exactly when every byte is a blank or a
            // NUL (both are cut off the end of a character field).
            const char *p = Engine().RecordBuffer() + info.offset;
            if (!std::all_of(p, p + info.length, [](char c) { return c == ' ' || c == '\0'; })) {
                return false;
            }
        } else if (!IsBlank(GetFieldPadded(field))) {
            return false;
        }
    }
    return true;
}

void TDbfTb::AppendBlankAndLock(const TKeyFields &keyFields) {
    Q_UNUSED(keyFields);
    for (int round = 0; round < kMaxFreeRecordRounds; ++round) {
        // The record is posted blank first and locked afterwards by Edit. A round lost to another
        // workstation leaves that record to it, and the next round appends a new one.
        Append();
        BlankFields(FieldCount());
        Engine().Post();
        TTableWriteLog::NotePost(Engine());
        try {
            Engine().Edit();
            return;
        } catch (const DbaseError &error) {
            // Another workstation took the new blank record first.
            if (error.Code() != ErrorCode::RecordLocked) {
                throw;
            }
        }
    }
    // RecordLocked is a code that IsRetryableDatabaseError accepts, so a retry loop around this
    // call may try again.
    throw DbaseError(ErrorCode::RecordLocked, m_tableName, QStringLiteral("no free record could be taken"));
}

void TDbfTb::PrepareFreeRecord(const TKeyFields &keyFields) {
    // Blank records are used up before the file grows.
    if (!LocateAndLockFreeRecord(keyFields)) {
        AppendBlankAndLock(keyFields);
    }
}

bool TDbfTb::FindOrPrepareRecordFields(std::span<const QString> keyValues, const TKeyFields &keyFields) {
    // This false means that nothing was prepared, while the one at the end comes with a record in
    // edit state. A caller that cannot be sure of its index must check State before it writes.
    if (!Active() || !IndexSelected()) {
        return false;
    }
    if (FindKeyFields(keyValues, keyFields)) {
        return true;
    }
    PrepareFreeRecord(keyFields);
    return false;
}

bool TDbfTb::FindOrPrepareRecord(std::span<const QString> keyValues) {
    if (!Active() || !IndexSelected()) {
        return false;
    }
    const TKeyFields keyMap = m_keyMap;
    const int n = KeyPartCount(keyMap);
    bool found = false;
    // One value for a key of several parts is taken as the whole key and cut at the file widths of
    // the fields. With widths 3 and 4, "ABC0012" gives "ABC" and "0012"; a value that is too short
    // leaves the last parts empty, and the search pads them with blanks.
    if (IndexFieldCount() == 0 && keyValues.size() == 1 && n >= 2) {
        std::vector<QString> parts(static_cast<std::size_t>(n));
        const QString whole = keyValues[0];
        int start = 0;
        for (int k = 1; k <= n; ++k) {
            const int field = keyMap[std::size_t(k)];
            const int size = field >= 1 && field <= FieldCount() ? FieldSize(field) : 0;
            parts[std::size_t(k - 1)] = whole.mid(start, size);
            start += size;
        }
        found = FindKeyFields(parts, keyMap);
    } else {
        found = FindKeyFields(keyValues, keyMap);
    }
    if (!found) {
        PrepareFreeRecord(keyMap);
    }
    return found;
}

// ---- key reading ----

bool TDbfTb::ReadKeyValues(const TKeyFields &keyFields, std::span<QString> keyValues) const {
    const int n = std::min<int>(KeyPartCount(keyFields), int(keyValues.size()));
    bool any = false;
    for (int k = 1; k <= n; ++k) {
        const int field = keyFields[std::size_t(k)];
        QString value;
        if (field >= 1 && field <= FieldCount()) {
            // The second padding matters for numeric fields, whose rendering is 12 wide: in a
            // field of 15 positions it gets three blanks behind it. The values come back in upper
            // case, whatever the record holds.
            value = PadRight(GetFieldPadded(field).toUpper(), std::uint16_t(FieldSize(field)), QLatin1Char(' '));
        }
        if (!IsBlank(value)) {
            any = true;
        }
        keyValues[std::size_t(k - 1)] = value;
    }
    // False means that each part read was blank, or that there were none to read.
    return any;
}

bool TDbfTb::ReadCurrentKey(std::span<QString> keyValues) const { return ReadKeyValues(m_keyMap, keyValues); }

// ---- editing ----

void TDbfTb::EditWithRetry(int timeoutMs) {
    DbfTable &engine = Engine();
    if (engine.State() != CursorState::Browse) {
        return;
    }
    // The division drops part of a second: 4500 gives 4 seconds, and anything below 4000 gives 3.
    const auto wait = std::chrono::seconds(std::max(timeoutMs, 3000) / 1000);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    int tries = 0;
    // The loop goes on until the time is up and ten tries are done, so slow attempts cannot use up
    // the wait after one or two.
    while (std::chrono::steady_clock::now() < deadline || tries < 10) {
        ++tries;
        try {
            engine.Edit();
            return;
        } catch (const DbaseError &error) {
            if (!IsRetryableDatabaseError(error)) {
                throw;
            }
        }
        // Window events run here while the engine reference is held, so no handler may close this
        // table during the wait.
        PauseBetweenTries();
    }
    // One more attempt outside the try block, so that its error reaches the caller instead of
    // being swallowed.
    engine.Edit();
}
