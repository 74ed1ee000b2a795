// The production index: cursors over a tag.

#include "platform/dbase/mdx_file_internal.h"

namespace plonix::dbase {

// ---------------------------------------------------------------------------
// Cursor

std::unique_ptr<MdxFile::Cursor> MdxFile::OpenCursor(int tag) const
{
    Tag(tag);
    return std::unique_ptr<Cursor>(new Cursor(this, tag));
}

// The cursor keeps a plain pointer, so the file must outlive it.
MdxFile::Cursor::Cursor(const MdxFile *file, int tag) : m_file(file), m_tag(tag) {}

MdxFile::Cursor::~Cursor() = default;

// Runs one cursor step through RunRead, handing it a second function that puts the cursor back
// where it stood. `op` must therefore bear being run more than once. The generation is restored
// along with the path, or a repeated step could take an old path for a current one.
template <typename Op>
bool MdxFile::Cursor::Guarded(const Op &op)
{
    // The place before the step, for a step that starts over. The path and
    // the key are kept in buffers of the cursor's own (the key's bytes
    // copied, so that m_key stays the only user of its own and Settle
    // writes into it) and each function holds two pointers, so that a step
    // allocates nothing for them.
    struct Saved {
        State state;
        quint32 recno;
        std::uint64_t generation;
    };
    const Saved saved{m_state, m_recno, m_generation};
    m_savedPath = m_path;
    m_savedKey.assign(m_key.constData(), m_key.constData() + m_key.size());
    bool result = false;
    m_file->RunRead([&result, &op] { result = op(); },
                    [this, &saved] {
                        m_state = saved.state;
                        m_key = QByteArray(m_savedKey.data(), qsizetype(m_savedKey.size()));
                        m_recno = saved.recno;
                        m_path = m_savedPath;
                        m_generation = saved.generation;
                    });
    return result;
}

// Ends a step by copying the entry under the path into m_key and m_recno and stamping the
// generation the path belongs to. With `found` true the path must point at an existing entry; a
// null `leaf` means the page is looked up here. With `found` false the old key and record number
// stay, and only the state says they no longer count.
bool MdxFile::Cursor::Settle(bool found, const std::uint8_t *leaf)
{
    m_generation = m_file->m_generation;
    if (!found) {
        m_state = State::kAtEnd;
        return false;
    }
    const TagInfo &tag = *m_file->m_tags[std::size_t(m_tag)];
    if (!leaf)
        leaf = m_file->NodeFor(tag, m_path.back().page);
    const int i = m_path.back().index;
    // Into the key's own bytes where it holds them alone (a copy handed out
    // keeps what it had).
    if (m_key.size() != tag.keyLength)
        m_key.resize(tag.keyLength);
    std::memcpy(m_key.data(), tag.KeyAt(leaf, i), std::size_t(tag.keyLength));
    m_recno = tag.PtrAt(leaf, i);
    if (m_file->m_recordHint)
        m_file->m_recordHint(m_file->m_recordHintContext, m_recno);
    m_state = State::kOnEntry;
    return true;
}

// The cheap tests come first, and HeadChanged is asked only when the handle is neither exclusive
// nor inside an update.
bool MdxFile::Cursor::IsCurrent() const
{
    if (m_state != State::kOnEntry || m_generation != m_file->m_generation)
        return false;
    // Inside an update (or on an exclusive handle) nobody else changes the file.
    return m_file->m_exclusive || m_file->m_updateDepth > 0 || !m_file->HeadChanged();
}

bool MdxFile::Cursor::FirstInner()
{
    const TagInfo &tag = *m_file->m_tags[std::size_t(m_tag)];
    m_file->DescendEdge(tag, false, m_path);
    return Settle(m_file->Normalize(tag, m_path));
}

bool MdxFile::Cursor::First()
{
    return Guarded([&] { return FirstInner(); });
}

bool MdxFile::Cursor::LastInner()
{
    const TagInfo &tag = *m_file->m_tags[std::size_t(m_tag)];
    m_file->DescendEdge(tag, true, m_path);
    // With no entry to step back to, the state becomes kAtBegin. Settle(false) would set kAtEnd,
    // so the generation and state are set by hand here.
    if (!m_file->StepBack(tag, m_path)) {
        m_generation = m_file->m_generation;
        m_state = State::kAtBegin;
        return false;
    }
    return Settle(true);
}

bool MdxFile::Cursor::Last()
{
    return Guarded([&] { return LastInner(); });
}

// From kAtBegin this moves to the first entry, and at kAtEnd it stays there.
bool MdxFile::Cursor::NextInner()
{
    if (m_state == State::kAtBegin)
        return FirstInner();
    if (m_state == State::kAtEnd)
        return false;
    const TagInfo &tag = *m_file->m_tags[std::size_t(m_tag)];
    // A changed generation makes the saved path worthless, so the place is found again by key and
    // record number. If the entry is gone, the path already stands at its successor: with 20
    // removed from 10, 20, 30 the cursor settles on 30, and a step forward would skip it.
    if (m_generation != m_file->m_generation) {
        const bool found =
            m_file->FindEntry(tag, reinterpret_cast<const std::uint8_t *>(m_key.constData()), m_recno, m_path);
        if (!found)
            return Settle(m_file->Normalize(tag, m_path));
    }
    return Settle(m_file->StepForward(tag, m_path));
}

bool MdxFile::Cursor::Next()
{
    return Guarded([&] { return NextInner(); });
}

bool MdxFile::Cursor::PriorInner()
{
    if (m_state == State::kAtEnd)
        return LastInner();
    if (m_state == State::kAtBegin)
        return false;
    const TagInfo &tag = *m_file->m_tags[std::size_t(m_tag)];
    // Whether the entry still exists doesn't matter here, as the step back starts from its place
    // either way: with 20 removed from 10, 20, 30 it goes from 30 to 10.
    if (m_generation != m_file->m_generation)
        m_file->FindEntry(tag, reinterpret_cast<const std::uint8_t *>(m_key.constData()), m_recno, m_path);
    if (!m_file->StepBack(tag, m_path)) {
        m_generation = m_file->m_generation;
        m_state = State::kAtBegin;
        return false;
    }
    return Settle(true);
}

bool MdxFile::Cursor::Prior()
{
    return Guarded([&] { return PriorInner(); });
}

// Moves to the first entry not less than `key`. Character tags accept a prefix, and a longer key
// is cut to the tag's length; other key types must have the full length, because part of an
// encoded number or date has no useful order.
bool MdxFile::Cursor::SeekGEInner(const QByteArray &key)
{
    const TagInfo &tag = *m_file->m_tags[std::size_t(m_tag)];
    int length = int(std::min<qsizetype>(key.size(), tag.keyLength));
    if (tag.keyType != 'C' && key.size() != tag.keyLength)
        throw MdxError(MdxError::Code::kInvalidArgument, m_file->m_path,
                       QStringLiteral("tag %1 seeks whole keys of %2 bytes").arg(tag.def.name).arg(tag.keyLength));
    // Only an empty character key gets here, and it matches from the start, so the cursor goes to
    // the first entry.
    if (length == 0) {
        m_file->DescendEdge(tag, false, m_path);
        return Settle(m_file->Normalize(tag, m_path));
    }
    // The leaf the descent ended in is not looked up again.
    const std::uint8_t *leaf =
        m_file->DescendLowerBound(tag, reinterpret_cast<const std::uint8_t *>(key.constData()), length, m_path);
    const bool found = m_file->Normalize(tag, m_path, &leaf);
    return Settle(found, leaf);
}

bool MdxFile::Cursor::SeekGE(const QByteArray &key)
{
    return Guarded([&] { return SeekGEInner(key); });
}

// Compares only as many bytes as were given, so on a character tag holding ADAMS and BAKER the key
// "BA" is found. "AZ" returns false but leaves the cursor on BAKER. The comparison uses the copied
// key and so needs no page of the file.
bool MdxFile::Cursor::SeekExact(const QByteArray &key)
{
    if (!SeekGE(key))
        return false;
    const int length = int(std::min<qsizetype>(key.size(), m_key.size()));
    const TagInfo &tag = *m_file->m_tags[std::size_t(m_tag)];
    return m_file->Compare(tag, reinterpret_cast<const std::uint8_t *>(m_key.constData()),
                           reinterpret_cast<const std::uint8_t *>(key.constData()), length)
           == 0;
}

bool MdxFile::Cursor::SeekEntryInner(const QByteArray &key, quint32 recno)
{
    const TagInfo &tag = *m_file->m_tags[std::size_t(m_tag)];
    if (key.size() != tag.keyLength)
        throw MdxError(MdxError::Code::kInvalidArgument, m_file->m_path,
                       QStringLiteral("tag %1 has keys of %2 bytes").arg(tag.def.name).arg(tag.keyLength));
    // The result of FindEntry is dropped: when that exact entry is missing, the cursor settles on
    // the one after its place. A true return therefore means only that some entry was reached, and
    // a caller that needs the exact one must compare key and record number.
    m_file->FindEntry(tag, reinterpret_cast<const std::uint8_t *>(key.constData()), recno, m_path);
    return Settle(m_file->Normalize(tag, m_path));
}

bool MdxFile::Cursor::SeekEntry(const QByteArray &key, quint32 recno)
{
    return Guarded([&] { return SeekEntryInner(key, recno); });
}

}  // namespace plonix::dbase
