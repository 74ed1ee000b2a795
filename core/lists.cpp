/*
 * Implements lists whose reads past the end give a neutral value and whose writes past the end
 * grow them. Index checks run before any cast to an unsigned type, and growth fills the gap with
 * neutral entries. TStrList keeps text, object and number in one entry and counts changes in
 * m_changes; its hash lookup is valid only while m_keysAt holds the same count. Code that alters
 * texts or their positions must therefore raise m_changes, while AddEntry carries a valid lookup
 * along. TStrNumList builds its totals per text on that search.
 */
#include "core/lists.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace {

void CheckNotNegative(qsizetype index)
{
    if (index < 0)
        throw EListError(index);
}

// Index 5 in a container of two gives a size of 6, with positions 2 to 5 neutral. The sign is
// checked first because -1 cast to an unsigned size would be enormous.
template <typename Container, typename Value>
void GrowContainer(Container &container, int index, const Value &neutral)
{
    CheckNotNegative(index);
    if (static_cast<std::size_t>(index) >= container.size())
        container.resize(static_cast<std::size_t>(index) + 1, neutral);
}

} // namespace

EListError::EListError(qsizetype index)
    : std::out_of_range(QStringLiteral("Lijstindex buiten bereik (%1)").arg(index).toStdString())
    , m_message(QStringLiteral("Lijstindex buiten bereik (%1)").arg(index))
    , m_index(index)
{
}

// --- TIntList --------------------------------------------------------------------

int TIntList::Add(qint32 value)
{
    m_values.push_back(value);
    return Count() - 1;
}

void TIntList::Insert(int index, qint32 value)
{
    // Unlike Put, an insert never fills a gap: Count itself is allowed and appends, anything
    // beyond it is an error.
    if (index < 0 || index > Count())
        throw EListError(index);
    m_values.insert(m_values.begin() + index, value);
}

int TIntList::IndexOf(qint32 value) const
{
    // Walks backwards to find the last match: in 4, 7, 4 the value 4 is found at index 2.
    for (int i = Count() - 1; i >= 0; --i) {
        if (m_values[static_cast<std::size_t>(i)] == value)
            return i;
    }
    return -1;
}

qint32 TIntList::Get(int index) const
{
    CheckNotNegative(index);
    return index < Count() ? m_values[static_cast<std::size_t>(index)] : 0;
}

void TIntList::Put(int index, qint32 value)
{
    GrowContainer(m_values, index, qint32(0));
    m_values[static_cast<std::size_t>(index)] = value;
}

// --- TIntListList ------------------------------------------------------------------

TIntList &TIntListList::Get(int index)
{
    CheckNotNegative(index);
    // Even a plain read grows this list. Each inner list has its own allocation, so a reference
    // handed out earlier stays valid when the vector grows, until Clear.
    while (index >= Count())
        m_lists.push_back(std::make_unique<TIntList>());
    return *m_lists[static_cast<std::size_t>(index)];
}

// --- TNumList ----------------------------------------------------------------------

int TNumList::Add(double value)
{
    m_items.push_back(TNumLstItm{value});
    return Count() - 1;
}

double TNumList::Get(int index) const
{
    CheckNotNegative(index);
    return index < Count() ? m_items[static_cast<std::size_t>(index)].Value : 0.0;
}

void TNumList::Put(int index, double value)
{
    GrowContainer(m_items, index, TNumLstItm{});
    m_items[static_cast<std::size_t>(index)].Value = value;
}

// --- TPictList ---------------------------------------------------------------------

int TPictList::Add(const QVariant &graphic)
{
    // The error carries the index the new picture would have had, 20 for a full list.
    if (Count() >= kMaxPictures)
        throw EListError(Count());
    m_pictures.push_back(graphic);
    return Count() - 1;
}

QVariant TPictList::GetGraphic(int index) const
{
    CheckNotNegative(index);
    return index < Count() ? m_pictures[static_cast<std::size_t>(index)] : QVariant();
}

void TPictList::Put(int index, const QVariant &graphic)
{
    // Without this check a negative index would pass both tests below and reach the element
    // access.
    CheckNotNegative(index);
    while (index >= Count() && Count() < kMaxPictures)
        m_pictures.emplace_back();
    if (index >= Count())
        throw EListError(index);
    m_pictures[static_cast<std::size_t>(index)] = graphic;
}

// --- TStrList ----------------------------------------------------------------------

TStrList::TStrList(const QStringList &lines)
{
    // Assign calls the virtual Clear; during construction that is TStrList's own version, not an
    // override.
    Assign(lines);
}

constinit const QString TStrList::s_noText;

void TStrList::ThrowNegative(int index)
{
    throw EListError(index);
}

int TStrList::Add(const QString &text)
{
    return AddEntry(Entry{text, QVariant(), 0.0});
}

int TStrList::AddObject(const QString &text, const QVariant &object)
{
    return AddEntry(Entry{text, object, 0.0});
}

void TStrList::AddStrings(const QStringList &lines)
{
    for (const QString &line : lines)
        Add(line);
}

void TStrList::Insert(int index, const QString &text)
{
    if (index < 0 || index > Count())
        throw EListError(index);
    // The lines from this index on move up by one, so the positions in m_keys no longer hold.
    ++m_changes;
    m_entries.insert(m_entries.begin() + index, Entry{text, QVariant(), 0.0});
}

void TStrList::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw EListError(index);
    ++m_changes;
    m_entries.erase(m_entries.begin() + index);
}

void TStrList::Exchange(int index1, int index2)
{
    if (index1 < 0 || index1 >= Count())
        throw EListError(index1);
    if (index2 < 0 || index2 >= Count())
        throw EListError(index2);
    // Whole entries are swapped, so object and number follow their text. The non-const EntryAt
    // raises m_changes, which is why no explicit count stands here.
    std::swap(EntryAt(index1), EntryAt(index2));
}

void TStrList::Clear()
{
    // The old keys stay in m_keys but no longer count as valid; the next search of 16 or more
    // lines clears them.
    ++m_changes;
    m_entries.clear();
}

int TStrList::IndexOf(const QString &text) const
{
    // A short list is walked: hashing would cost more than it saves.
    constexpr int kKeyedFrom = 16;
    if (Count() < kKeyedFrom) {
        for (int i = 0; i < Count(); ++i) {
            if (EntryAt(i).text.compare(text, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
    // m_keysAt starts at the highest 64-bit value and m_changes at 0, so the first long search
    // builds the lookup. Building takes a pass over all lines, so a loop that alternates edits and
    // searches pays for it each time. Being const, this method uses the const EntryAt, which
    // leaves m_changes alone.
    if (m_keysAt != m_changes) {
        m_keys.clear();
        m_keys.reserve(Count());
        for (int i = 0; i < Count(); ++i) {
            const QString key = EntryAt(i).text.toCaseFolded();
            // Keeps the lowest index: with "Abc" at 3 and "ABC" at 9 the lookup answers 3, as a
            // walk would.
            if (!m_keys.contains(key))
                m_keys.insert(key, i);
        }
        m_keysAt = m_changes;
    }
    const auto found = m_keys.constFind(text.toCaseFolded());
    return found == m_keys.constEnd() ? -1 : found.value();
}

QVariant TStrList::Objects(int index) const
{
    CheckNotNegative(index);
    return index < Count() ? EntryAt(index).object : QVariant();
}

void TStrList::SetObject(int index, const QVariant &object)
{
    GrowTo(index);
    // This EntryAt counts as a text change, so setting an object also makes the next long search
    // rebuild the lookup.
    EntryAt(index).object = object;
}

QString TStrList::Names(int index) const
{
    const QString line = Get(index);
    // Only the first equals sign splits: "a=b=c" has the name "a" and, in ValueFromIndex, the
    // value "b=c". A line without the sign has neither.
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    return equals < 0 ? QString() : line.left(equals);
}

QString TStrList::ValueFromIndex(int index) const
{
    const QString line = Get(index);
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    return equals < 0 ? QString() : line.mid(equals + 1);
}

int TStrList::IndexOfName(const QString &name) const
{
    // The lookup in m_keys holds whole lines, so a name is always searched by walking. The view
    // compares the part before the sign without copying it.
    for (int i = 0; i < Count(); ++i) {
        const QString &line = EntryAt(i).text;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals >= 0 && QStringView(line).left(equals).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TStrList::Values(const QString &name) const
{
    const int index = IndexOfName(name);
    // An absent name and a line "name=" both give an empty text; IndexOfName tells them apart.
    return index < 0 ? QString() : ValueFromIndex(index);
}

void TStrList::SetValue(const QString &name, const QString &value)
{
    const int index = IndexOfName(name);
    if (value.isEmpty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    const QString line = name + QLatin1Char('=') + value;
    // The line is replaced in place and keeps its object and number, but takes the caller's
    // spelling of the name: "Color=1" set through "color" to 2 becomes "color=2".
    if (index >= 0)
        EntryAt(index).text = line;
    else
        Add(line);
}

void TStrList::Sort()
{
    ++m_changes;
    // A stable sort keeps lines that differ only in case in their old order, so "b", "A", "a"
    // becomes "A", "a", "b".
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) {
        return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    });
}

QStringList TStrList::ToStringList() const
{
    QStringList lines;
    lines.reserve(Count());
    for (const Entry &entry : m_entries)
        lines.append(entry.text);
    return lines;
}

void TStrList::Assign(const QStringList &lines)
{
    Clear();
    for (const QString &line : lines)
        Add(line);
}

QString TStrList::Text() const
{
    QString text;
    // The last line gets its CR LF too. SetText makes no extra line of that ending, so the lines
    // come back the same unless one contains a CR or LF itself.
    for (const Entry &entry : m_entries)
        text += entry.text + QLatin1String("\r\n");
    return text;
}

void TStrList::SetText(const QString &text)
{
    Clear();
    qsizetype start = 0;
    const qsizetype n = text.size();
    // The text a, CR, b, LF, LF, c gives the lines "a", "b", an empty one and "c"; the last is
    // added after the loop because nothing ends it.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        Add(text.mid(start, i - start));
        // Steps over the LF of a CR LF pair, which would otherwise end a second, empty line.
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        Add(text.mid(start));
}

bool TStrList::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // readAll has no error result of its own, so a read that broke off is noticed only here,
    // before the list is touched.
    if (file.error() != QFileDevice::NoError)
        return false;
    // Stateless makes a character cut off at the end of the bytes an error instead of something to
    // complete in a later call. The decoding happens on the assignment to text, so hasError must
    // come after it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        QStringDecoder windows1252("windows-1252");
        // Where Qt offers no Windows-1252 converter, Latin-1 is used, which maps each byte to a
        // character and cannot fail.
        text = windows1252.isValid() ? windows1252.decode(bytes) : QString::fromLatin1(bytes);
    }
    // A byte order mark still present would become part of the first line and spoil comparisons
    // with it.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    SetText(text);
    return true;
}

bool TStrList::SaveToFile(const QString &fileName, bool windows1252) const
{
    QByteArray bytes;
    if (windows1252) {
        QStringEncoder encoder("windows-1252");
        if (!encoder.isValid())
            return false;
        bytes = encoder.encode(Text());
        // A conversion error ends the save before the target is opened, so the existing file stays
        // as it was.
        if (encoder.hasError())
            return false;
    } else {
        bytes = Text().toUtf8();
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void TStrList::GrowBeyond(int index)
{
    // GrowTo casts before comparing, so a negative index looks huge there and arrives here to
    // raise its error.
    CheckNotNegative(index);
    // A line that is there already costs no empty line to compare with.
    if (static_cast<std::size_t>(index) >= m_entries.size()) {
        // New empty lines can be search results too, so the lookup has to be rebuilt.
        ++m_changes;
        m_entries.resize(static_cast<std::size_t>(index) + 1);
    }
}

int TStrList::AddEntry(Entry entry)
{
    // An append keeps a valid lookup valid: the new line joins it unless an
    // equal line comes before it.
    const bool keyed = m_keysAt == m_changes;
    ++m_changes;
    if (keyed) {
        const QString key = entry.text.toCaseFolded();
        // Count() is the new line's index only because the entry is pushed afterwards.
        if (!m_keys.contains(key))
            m_keys.insert(key, Count());
        m_keysAt = m_changes;
    }
    m_entries.push_back(std::move(entry));
    return Count() - 1;
}

// --- TStrNumList -------------------------------------------------------------------

int TStrNumList::AddNumber(const QString &text, double value)
{
    return AddEntry(Entry{text, QVariant(), value});
}

double TStrNumList::GetNumber(int index) const
{
    CheckNotNegative(index);
    return index < Count() ? EntryAt(index).number : 0.0;
}

void TStrNumList::SetNumber(int index, double value)
{
    GrowTo(index);
    NumberAt(index) = value;
}

int TStrNumList::AddToNumber(const QString &text, double value)
{
    const int index = IndexOf(text);
    if (index < 0)
        return AddNumber(text, value);
    // NumberAt leaves m_changes alone, so adding up many values does not rebuild the lookup.
    // Adding 2 to "x" and then 3 to "X" leaves one line "x" with 5.
    NumberAt(index) += value;
    return index;
}

double TStrNumList::NumberOf(const QString &text) const
{
    const int index = IndexOf(text);
    return index < 0 ? 0.0 : EntryAt(index).number;
}
