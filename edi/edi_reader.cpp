#include "edi/edi_reader.h"

#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/invisible_busy_task.h"
#include "core/lists.h"
#include "core/message_windows.h"
#include "core/tables/table_list.h"
#include "edi/code_page.h"
#include "edi/edi_busy.h"
#include "edi/file_moves.h"
#include "edi/recent_texts.h"
#include "platform/os/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sys/stat.h>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <stdexcept>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

QString Prefixed(const QString &prefix)
{
    return prefix.trimmed().isEmpty() ? QString() : prefix + QStringLiteral("  ");
}

QString StripTrailingBlanks(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.left(end);
}

// Restores the flag when the routine ends, however it ends.
struct TResetAckSignal {
    TResetAckSignal() { ErrorAcknowledgementSignalled = false; }
    ~TResetAckSignal() { ErrorAcknowledgementSignalled = false; }
};

// The interchange header of a UNB segment.
void ReadInterchangeHeader(TEdiSegment &segment, TAlgIchHdr &header)
{
    header.SenderId.clear();
    header.RecipientId.clear();
    header.PreparationDate.clear();
    header.PreparationTime.clear();
    header.ControlReference.clear();
    header.TestIndicator = false;
    const int count = segment.ElementCount();
    if (count <= 2)
        return;
    header.SenderId = segment.GetElement(2);
    if (count <= 3)
        return;
    header.RecipientId = segment.GetElement(3);
    if (count <= 4)
        return;
    const QString date = segment.GetComponent(4, 0);
    if (date.size() == 6)
        header.PreparationDate = date.mid(4, 2) + QLatin1Char('-') + date.mid(2, 2) + QLatin1Char('-') + date.left(2);
    const QString time = segment.GetComponent(4, 1);
    if (time.size() == 4)
        header.PreparationTime = time.left(2) + QLatin1Char(':') + time.mid(2, 2);
    if (count <= 5)
        return;
    header.ControlReference = segment.GetElement(5);
    if (count > 10)
        header.TestIndicator = segment.GetElement(11) == QLatin1String("1");
}

// ---- the look at a file before it is moved ----------------------------------------
//
// The segments of a file as TAlgEdiFile reads them from memory, and the tags
// that the walk of ProcessFile looks for, found in the bytes themselves: only
// the UNH segments and the last UNB are decoded and split.

enum class TTagKind : unsigned char { Other, Unb, Unh, Unt, Unz };

struct TSegmentSpan {
    qsizetype start;
    qsizetype size;
    TTagKind kind;
};

// The tag as FindSegment and FindSegmentBefore compare it: its first three
// characters - control bytes dropped, a release character taken out and the
// character after it taken as it is, ending at the first unreleased element
// or component separator - upper-cased. Only the ASCII letters upper-case to
// the letters of these tags (Windows-1252 holds no other such character), so
// the bytes can be compared as they are.
TTagKind TagKind(const char *bytes, qsizetype size)
{
    // Mostly the first three bytes are the tag as they are: none a control
    // byte, a release character or a separator.
    auto plain = [](unsigned char c) {
        return c > 31 && c != EdiSeparators::kRelease && c != EdiSeparators::kElement &&
               c != EdiSeparators::kComponent;
    };
    if (size >= 3 && plain(static_cast<unsigned char>(bytes[0])) && plain(static_cast<unsigned char>(bytes[1])) &&
        plain(static_cast<unsigned char>(bytes[2]))) {
        // Only 'U' and 'u' give 'u' with the case bit set, and so on.
        if ((bytes[0] | 0x20) != 'u' || (bytes[1] | 0x20) != 'n')
            return TTagKind::Other;
        switch (bytes[2] | 0x20) {
        case 'b':
            return TTagKind::Unb;
        case 'h':
            return TTagKind::Unh;
        case 't':
            return TTagKind::Unt;
        case 'z':
            return TTagKind::Unz;
        default:
            return TTagKind::Other;
        }
    }
    char tag[3];
    int length = 0;
    bool released = false;
    for (qsizetype k = 0; k < size && length < 3; ++k) {
        const auto c = static_cast<unsigned char>(bytes[k]);
        if (c <= 31)
            continue;
        if (released) {
            released = false;
        } else if (c == EdiSeparators::kRelease) {
            released = true;
            continue;
        } else if (c == EdiSeparators::kElement || c == EdiSeparators::kComponent) {
            break;
        }
        tag[length++] = c >= 'a' && c <= 'z' ? char(c - 32) : char(c);
    }
    if (length < 3 || tag[0] != 'U' || tag[1] != 'N')
        return TTagKind::Other;
    switch (tag[2]) {
    case 'B':
        return TTagKind::Unb;
    case 'H':
        return TTagKind::Unh;
    case 'T':
        return TTagKind::Unt;
    case 'Z':
        return TTagKind::Unz;
    default:
        return TTagKind::Other;
    }
}

// The segments of the bytes one after the other, each up to the first
// terminator that is not released; bytes after the last terminator are no
// segment. A terminator is released when an odd number of release
// characters stands right before it: whatever precedes that run leaves
// nothing released. Each segment is found only when the walk comes to it;
// when the bytes at hand end before its terminator, `more` is asked to add
// the rest of the file to them (false: there is no more).
class TSegmentCursor {
public:
    TSegmentCursor(const QByteArray &bytes, std::function<bool()> more) : m_bytes(bytes), m_more(std::move(more))
    {
        Read(0);
    }
    bool AtEnd() const { return m_atEnd; }
    bool Is(TTagKind kind) const { return !m_atEnd && m_current.kind == kind; }
    const TSegmentSpan &Current() const { return m_current; }
    void Next()
    {
        if (!m_atEnd)
            Read(m_current.start + m_current.size + 1);
    }

private:
    void Read(qsizetype start)
    {
        qsizetype from = start;
        for (;;) {
            const char *data = m_bytes.constData();
            const qsizetype size = m_bytes.size();
            const void *hit =
                from < size ? std::memchr(data + from, EdiSeparators::kTerminator, std::size_t(size - from)) : nullptr;
            if (!hit) {
                if (m_more && m_more())
                    continue;
                m_atEnd = true;
                return;
            }
            const qsizetype at = static_cast<const char *>(hit) - data;
            qsizetype run = at;
            while (run > start && data[run - 1] == EdiSeparators::kRelease)
                --run;
            if ((at - run) % 2 == 0) {
                m_current = {start, at - start, TagKind(data + start, at - start)};
                return;
            }
            from = at + 1;
        }
    }

    const QByteArray &m_bytes;
    std::function<bool()> m_more;
    TSegmentSpan m_current{0, 0, TTagKind::Other};
    bool m_atEnd = false;
};

// ---- the looks kept while a TReceivedFileLookScope lives --------------------------

// A file whose look read it whole, as it was then (its identity and time of
// change before and after the read the same), and what the walk of
// ProcessFile found in it: its UNH segments in the order the walk meets
// them, and its last UNB.
struct TLookedFile {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    QByteArray bytes;
    std::vector<TSegmentSpan> messages;
    std::optional<TSegmentSpan> lastInterchange;
};

struct TLookCache {
    std::map<std::pair<dev_t, ino_t>, TLookedFile> files;
    qint64 bytes = 0;
    // The names the files had when they were looked at: a file of another
    // name has no kept look (a move under a free name loses it), and is not
    // looked at to find out.
    QSet<QString> names;
};

thread_local TLookCache *t_looks = nullptr;

// A look is kept for a file up to this size, up to this many bytes in all.
constexpr qint64 kKeptLookBytes = 64 * 1024;
constexpr qint64 kKeptLooksBytes = 64 * 1024 * 1024;

bool SameFile(const TLookedFile &looked, const struct stat &st)
{
    return looked.device == st.st_dev && looked.inode == st.st_ino && looked.size == st.st_size &&
           looked.modified.tv_sec == st.st_mtim.tv_sec && looked.modified.tv_nsec == st.st_mtim.tv_nsec;
}

// The kept look at the file at `path` while it is still that file as it was;
// null outside a scope, for a file not looked at, or one that changed (its
// look is dropped then).
const TLookedFile *KeptLook(const QString &path)
{
    if (!t_looks || t_looks->files.empty())
        return nullptr;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (!t_looks->names.contains(slash < 0 ? path : path.mid(slash + 1)))
        return nullptr;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    const auto it = t_looks->files.find({st.st_dev, st.st_ino});
    if (it == t_looks->files.end())
        return nullptr;
    if (!SameFile(it->second, st)) {
        t_looks->bytes -= it->second.bytes.size();
        t_looks->files.erase(it);
        return nullptr;
    }
    return &it->second;
}

// Keeps the look at a file read whole: `before` is what its descriptor
// showed when it was opened, `fd` the descriptor still open, `path` where it lay.
void KeepLook(int fd, const QString &path, const struct stat &before, const QByteArray &bytes,
              std::vector<TSegmentSpan> messages, const std::optional<TSegmentSpan> &lastInterchange)
{
    if (!t_looks || !S_ISREG(before.st_mode) || bytes.size() != before.st_size || bytes.size() > kKeptLookBytes ||
        t_looks->bytes + bytes.size() > kKeptLooksBytes)
        return;
    struct stat after {};
    if (::fstat(fd, &after) != 0)
        return;
    TLookedFile looked;
    looked.device = before.st_dev;
    looked.inode = before.st_ino;
    looked.size = before.st_size;
    looked.modified = before.st_mtim;
    // Written to while it was read: not kept.
    if (!SameFile(looked, after))
        return;
    looked.bytes = bytes;
    looked.messages = std::move(messages);
    looked.lastInterchange = lastInterchange;
    auto &slot = t_looks->files[{looked.device, looked.inode}];
    t_looks->bytes += looked.bytes.size() - slot.bytes.size();
    slot = std::move(looked);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    t_looks->names.insert(slash < 0 ? path : path.mid(slash + 1));
}

// The names of every entry of the folder; none when it cannot be listed.
std::optional<QSet<QString>> EntryNames(const QString &folder)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return std::nullopt;
    QSet<QString> names;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
            names.insert(QFile::decodeName(name));
    }
    ::closedir(dir);
    return names;
}

// The segment split as TAlgEdiFile splits it: control bytes dropped, the
// rest read as Windows-1252.
// The segment a look at a file's UNH and UNB segments parses them into, one
// after the other: its buffers are used again, file after file and reader
// after reader.
TEdiSegment &LookedSegment()
{
    thread_local TEdiSegment segment;
    return segment;
}

void ParseSegment(const QByteArray &bytes, const TSegmentSpan &span, TEdiSegment &segment)
{
    const char *data = bytes.constData() + span.start;
    qsizetype first = 0;
    while (first < span.size && static_cast<unsigned char>(data[first]) > 31)
        ++first;
    if (first == span.size) {
        segment.Parse(AnsiToText(data, span.size));
        return;
    }
    QByteArray kept(data, first);
    kept.reserve(span.size);
    for (qsizetype k = first; k < span.size; ++k) {
        if (static_cast<unsigned char>(data[k]) > 31)
            kept += data[k];
    }
    segment.Parse(AnsiToText(kept));
}

// The move of MoveFile between two paths as ResolvePath gives them. A file
// already under the target's name stays: the moved one takes a free name
// beside it (`movedTo`), so neither is ever lost, and at every moment the
// file has exactly one of its names (one rename that replaces nothing).
// `targetAbsent`: the target folder's listing, checked against the folder a
// moment ago, holds no entry of the target's name in any spelling.
// `afterLookUp`: the target's name was looked up in its folder for this move
// a moment ago (ResolveNameInResolvedFolder), and the folders that look-up
// and the envelope's found as listed are not looked at again.
bool MoveBetween(const QString &sourcePath, const QString &targetPath, QString *movedTo, bool targetAbsent = false,
                 bool afterLookUp = false)
{
    *movedTo = targetPath;
    if (sourcePath == targetPath)
        return QFileInfo::exists(sourcePath);
    // The target the source itself under a second name: no move. The target
    // is looked at first: mostly there is none, and then no more is asked;
    // a target the listing does not hold is not looked at either (a name
    // that came meanwhile makes the rename take a free name beside it).
    struct stat source {};
    struct stat target {};
    if (!targetAbsent && ::stat(QFile::encodeName(targetPath).constData(), &target) == 0 &&
        ::stat(QFile::encodeName(sourcePath).constData(), &source) == 0 && source.st_dev == target.st_dev &&
        source.st_ino == target.st_ino)
        return false;
    if (afterLookUp)
        plonix::os::NoteFileMovingAfterLookUp(sourcePath, targetPath);
    else
        plonix::os::NoteFileMoving(sourcePath, targetPath);
    const bool moved = MoveToFreeName(sourcePath, targetPath, movedTo);
    if (moved) {
        plonix::os::NoteFileRemoved(sourcePath);
        plonix::os::NoteFileAdded(*movedTo);
    }
    return moved;
}

} // namespace

// ---- TEdiKlerk ---------------------------------------------------------------------

TEdiKlerk::TEdiKlerk(QObject *owner, TBusyWorkerLog *window, int busyKind, const QString &caption,
                     const QString &options, bool *cancelFlag, bool &ok)
    : m_owner(owner)
{
    ok = false;
    if (options.contains(QLatin1Char('*'))) {
        m_showBusy = m_showMessages = m_showLog = m_showSummary = true;
    } else {
        m_showBusy = options.contains(QLatin1String("+B+"));
        m_showMessages = options.contains(QLatin1String("+M+"));
        m_showLog = options.contains(QLatin1String("+L+"));
        m_showSummary = options.contains(QLatin1String("+H+")) && m_showBusy;
    }
    if (m_showBusy || m_showLog) {
        if (window) {
            m_worker = window;
            if (cancelFlag)
                m_cancelFlag = cancelFlag;
            ok = true;
        } else {
            m_ownWorker = MakeEdiBusyWorker(owner, busyKind, caption, &m_ownCancel);
            if (m_ownWorker) {
                m_worker = m_ownWorker.get();
                m_ownWindow = true;
                ok = true;
            }
        }
        if (ok && m_showLog) {
            if (auto *hidden = dynamic_cast<TInvisibleBzg *>(m_worker))
                hidden->ShowLog(58, 8);
        }
    } else {
        ok = true;
    }
    if (ok) {
        m_tables = std::make_unique<TDbList>();
        m_strings = std::make_unique<TStrList>();
        m_integers = std::make_unique<TIntList>();
    }
}

TEdiKlerk::~TEdiKlerk()
{
    if (m_tables)
        m_tables->CloseAll();
}

bool TEdiKlerk::IsReady()
{
    return true;
}

bool TEdiKlerk::Report(int level, const QString &text, QObject *)
{
    bool taken = false;
    if (m_showLog && m_worker) {
        int severity = 1;
        // The summaries wait for the user's Ok, unless the run was stopped.
        if (!Cancelled()) {
            if (level == 3)
                severity = 3;
            else if (level == 4)
                severity = 2;
        }
        taken = m_worker->AddLogLines(QStringList{text}, 0, severity) > 0;
    } else if (m_showBusy && m_worker && level == 0 && m_worker->ShowsStatusTexts()) {
        m_worker->ShowStatusText(text);
        taken = true;
    }
    if (!taken && m_showMessages && (level == 1 || level == 3 || level == 4))
        ShowMessageWindow(text, 10);
    return taken;
}

bool TEdiKlerk::MoveFile(const QString &sourcePrefix, const QString &source, const QString &targetPrefix,
                         const QString &target, QObject *form)
{
    bool moved = false;
    QString movedTo;
    try {
        const QString resolved = plonix::os::ResolvePath(target);
        moved = MoveBetween(plonix::os::ResolvePath(source), resolved, &movedTo);
        // Beside a file of the target's name: the name it took.
        if (moved && movedTo != resolved)
            movedTo = QFileInfo(target).path() + QLatin1Char('/') + QFileInfo(movedTo).fileName();
        else
            movedTo = target;
    } catch (const std::exception &) {
        moved = false;
        movedTo = target;
    }
    ReportMove(moved, Prefixed(sourcePrefix) + source, Prefixed(targetPrefix) + movedTo, form);
    return moved;
}

bool TEdiKlerk::MoveResolvedFile(const QString &shownSource, const QString &sourcePath, const QString &target,
                                 QObject *form)
{
    bool moved = false;
    QString movedTo = target;
    try {
        bool absent = false;
        const QString resolved = plonix::os::ResolveNameInResolvedFolder(target, &absent);
        moved = MoveBetween(sourcePath, resolved, &movedTo, absent, true);
        if (!moved || movedTo == resolved)
            movedTo = target;
    } catch (const std::exception &) {
        moved = false;
        movedTo = target;
    }
    ReportMove(moved, shownSource, movedTo, form);
    return moved;
}

void TEdiKlerk::ReportMove(bool moved, const QString &from, const QString &to, QObject *form)
{
    if (moved)
        Report(2, from + QStringLiteral("  Verplaatst naar  ") + to, form);
    else
        Report(1, QStringLiteral("Kan  ") + from + QStringLiteral("  Niet Verplaatsen naar  ") + to, form);
}

// ---- TEdiInlezer -------------------------------------------------------------------

bool TEdiInlezer::MessageHook(void *, void *, void *)
{
    return true;
}

bool TEdiInlezer::ProcessMessage(TAlgEdiFile &, const QString &, TAlgIchHdr &, bool &typeKnown, bool &versionOk,
                                 bool &notMine, bool *, QString &, QString &)
{
    typeKnown = false;
    versionOk = false;
    notMine = true;
    return false;
}

bool TEdiInlezer::ParseInterchangeHeader(TAlgEdiFile &file, TAlgIchHdr &header)
{
    ReadInterchangeHeader(file.Segment(), header);
    return true;
}

TEdiInlezer::TTypeCheck TEdiInlezer::CheckMessageType(TEdiSegment &, QString &) const
{
    return TTypeCheck::Undecided;
}

// The first block of a file of the folder read, from the one open of the
// file where it lies: LeavesFileAlone is given it, and the look goes on from
// it. Opened as the reader opens it (TAlgFile::OpenStream), never written.
// A file that opens only for reading still shows its first bytes; that open
// does not wait for a writer, should the entry be a pipe. A file taken away
// since the folder was listed is not made again (an empty one would go on
// as an invalid file).
struct TEdiInlezer::TFirstBlock {
    static constexpr qint64 kSize = 4096;

    explicit TFirstBlock(const QString &path) : file(path)
    {
        if (file.open(QIODevice::ReadWrite | QIODevice::Unbuffered | QIODevice::ExistingOnly)) {
            opened = true;
            // What the look may be kept by (KeepLook), as the file was
            // before it was read.
            statKnown = t_looks && ::fstat(file.handle(), &status) == 0;
            size = file.size();
            const qint64 wanted = std::min(size, kSize);
            bytes = file.read(wanted);
            unread = bytes.size() != wanted;
            return;
        }
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return;
        bytes.resize(kSize);
        qsizetype got = 0;
        while (got < kSize) {
            const ssize_t count = ::read(fd, bytes.data() + got, size_t(kSize - got));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            got += count;
        }
        bytes.truncate(got);
        ::close(fd);
    }

    // The look another reader made at the same file in this pass: the file
    // is not opened, its first block and its walk are the kept ones.
    explicit TFirstBlock(const TLookedFile &kept)
        : opened(true), size(kept.size), bytes(kept.bytes.constData(), std::min<qint64>(kept.size, kSize)),
          looked(true), lookedDevice(kept.device), lookedInode(kept.inode)
    {
    }

    QFile file;
    // Opened as the reader opens it; `size` is then the file's size.
    bool opened = false;
    qint64 size = 0;
    QByteArray bytes;
    // A read gave fewer bytes than it asked for.
    bool unread = false;
    // The kept look it comes from (t_looks, by the file's device and inode).
    bool looked = false;
    dev_t lookedDevice = 0;
    ino_t lookedInode = 0;
    bool statKnown = false;
    struct stat status {};
};

bool TEdiInlezer::PassesFileBy(TFirstBlock &first, QStringList &types)
{
    types.clear();
    // A file the reader could not open takes its way and gets its report.
    if (!first.opened)
        return false;
    const qint64 size = first.size;
    if (size <= 0 || size > TAlgEdiFile::kWholeFileLimit)
        return false;
    if (first.looked) {
        // The walk below as it went over this file before: every UNH it met,
        // and the last UNB. (The look is kept while its scope lives; without
        // it the file takes its way and ProcessFile reads it.)
        if (!t_looks)
            return false;
        const auto keptLook = t_looks->files.find({first.lookedDevice, first.lookedInode});
        if (keptLook == t_looks->files.end())
            return false;
        const TLookedFile &kept = keptLook->second;
        for (const TSegmentSpan &span : kept.messages) {
            TEdiSegment &unh = LookedSegment();
            ParseSegment(kept.bytes, span, unh);
            QString type;
            if (CheckMessageType(unh, type) != TTypeCheck::OtherType)
                return false;
            types << type;
        }
        if (!kept.lastInterchange || types.isEmpty())
            return false;
        TEdiSegment &unb = LookedSegment();
        ParseSegment(kept.bytes, *kept.lastInterchange, unb);
        TAlgIchHdr header;
        ReadInterchangeHeader(unb, header);
        m_testInterchange = header.TestIndicator;
        return true;
    }
    // A file of this reader's shows so in its first segments: the rest is
    // read only when the walk gets there.
    QFile &file = first.file;
    QByteArray &bytes = first.bytes;
    bool &unread = first.unread;
    auto readRest = [&] {
        if (unread || bytes.size() >= size)
            return false;
        const QByteArray rest = file.read(size - bytes.size());
        unread = rest.size() != size - bytes.size();
        bytes += rest;
        return !unread;
    };
    // The walk of ProcessFile, segment for segment, up to the first message
    // of this reader's.
    TSegmentCursor segment(bytes, readRest);
    std::optional<TSegmentSpan> lastInterchange;
    std::vector<TSegmentSpan> messages;
    while (!segment.AtEnd()) {
        while (!segment.AtEnd() && !segment.Is(TTagKind::Unb))
            segment.Next();
        if (segment.AtEnd())
            break;
        lastInterchange = segment.Current();
        for (;;) {
            while (!segment.AtEnd() && !segment.Is(TTagKind::Unh) && !segment.Is(TTagKind::Unz))
                segment.Next();
            if (segment.AtEnd() || segment.Is(TTagKind::Unz))
                break;
            TEdiSegment &unh = LookedSegment();
            ParseSegment(bytes, segment.Current(), unh);
            QString type;
            if (CheckMessageType(unh, type) != TTypeCheck::OtherType)
                return false;
            types << type;
            if (first.statKnown)
                messages.push_back(segment.Current());
            while (!segment.AtEnd() && !segment.Is(TTagKind::Unt) && !segment.Is(TTagKind::Unz))
                segment.Next();
        }
        while (!segment.AtEnd() && !segment.Is(TTagKind::Unz))
            segment.Next();
        if (segment.AtEnd())
            break;
        segment.Next();
    }
    // No UNB (an invalid file) or no message (a file read without one) is
    // for ProcessFile to say.
    const bool whole = !unread && bytes.size() == size && file.error() == QFileDevice::NoError;
    // Every message another type: the next reader that comes to the file
    // in this pass takes this walk.
    if (whole && first.statKnown)
        KeepLook(file.handle(), file.fileName(), first.status, bytes, std::move(messages), lastInterchange);
    if (!whole || !lastInterchange || types.isEmpty())
        return false;
    TEdiSegment &unb = LookedSegment();
    ParseSegment(bytes, *lastInterchange, unb);
    TAlgIchHdr header;
    ReadInterchangeHeader(unb, header);
    m_testInterchange = header.TestIndicator;
    return true;
}

bool TEdiInlezer::ProcessFile(const QString &fileName, const QString &options, int &messageCount, bool &notMine,
                              bool *cancelFlag)
{
    messageCount = 0;
    notMine = false;
    TResetAckSignal resetSignal;
    auto cancelled = [cancelFlag] { return cancelFlag && *cancelFlag; };

    if (fileName.trimmed().isEmpty())
        return false;
    // Resolved once: the open below takes the path as it is.
    bool found = false;
    const QString path = plonix::os::ResolvePath(QString(), fileName, &found);
    if (!found && !QFileInfo::exists(path)) {
        Report(1, QStringLiteral("Bestand  %1  Niet Gevonden").arg(fileName));
        return false;
    }
    TAlgIchHdr header;
    bool made = false;
    TAlgEdiFile file(m_owner, made, -1, QString());
    if (!made || cancelled()) {
        Report(1, QStringLiteral("EdiFile-Object kan Niet worden Gemaakt"));
        return false;
    }
    if (!file.OpenResolved(path)) {
        Report(1, QStringLiteral("Bestand  %1  kan Niet worden Geopend").arg(fileName));
        return false;
    }
    struct TCurrentFile {
        TAlgEdiFile *&slot;
        ~TCurrentFile() { slot = nullptr; }
    } current{m_file};
    m_file = &file;

    file.ReplyTo = ReplyTo;
    bool result = true;
    bool sawUnb = false;
    bool versionRejected = false;
    file.Rewind();
    while (!file.Eof() && !cancelled()) {
        if (!file.FindSegment(QStringLiteral("UNB"), 0, true))
            break;
        sawUnb = true;
        if (ParseInterchangeHeader(file, header)) {
            m_testInterchange = header.TestIndicator;
            // The messages of this interchange only: the search stops at the
            // UNZ, and the next UNB gets its own header.
            while (!cancelled() && file.FindSegmentBefore(QStringLiteral("UNH"), QStringLiteral("UNZ"))) {
                bool typeKnown = false;
                bool versionOk = false;
                QString type;
                QString version;
                if (ProcessMessage(file, options, header, typeKnown, versionOk, notMine, cancelFlag, type, version)) {
                    ++messageCount;
                } else {
                    result = false;
                    if (typeKnown && versionOk) {
                        if (!header.ErrorText.trimmed().isEmpty())
                            Report(1, header.ErrorText + QStringLiteral("  in Bestand  ") + fileName);
                    } else if (typeKnown) {
                        // A version this reader does not take is not damage:
                        // the file goes the way of the other message types,
                        // so a later reader may take it, or "Onbekend" ends it.
                        versionRejected = true;
                        Report(1, QStringLiteral("Ongeldige Bericht-Versie (%1) in Bestand  %2")
                                      .arg(StripTrailingBlanks(version), fileName));
                    } else if (options.contains(QLatin1String("+T+"))) {
                        Report(1, QStringLiteral("Ongeldig Bericht-Type (%1) in Bestand  %2").arg(type, fileName));
                    } else {
                        notMine = true;
                        Report(2, QStringLiteral("Ongeldig Bericht-Type (%1) in Bestand  %2").arg(type, fileName));
                    }
                }
                file.FindSegmentBefore(QStringLiteral("UNT"), QStringLiteral("UNZ"));
            }
        }
        if (file.FindSegment(QStringLiteral("UNZ"), 0, true))
            file.NextSegment();
        else
            break;
    }
    if (!sawUnb && !cancelled()) {
        result = false;
        notMine = false;
        Report(1, QStringLiteral("Geen EDI - Begin (UNB) in Bestand  %1").arg(fileName));
    }
    if (versionRejected) {
        notMine = true;
    }
    return result && !cancelled();
}

QString TEdiInlezer::ReadReplyTo(const QString &envelopeFile)
{
    const QString path = plonix::os::ResolvePath(envelopeFile);
    if (!QFileInfo(path).isFile())
        return QString();
    QString text;
    try {
        text = LoadTextFromFile(path);
    } catch (const std::exception &) {
        return QString();
    }
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString &line : lines) {
        if (!line.contains(QLatin1String("REPLY_TO")))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString value = line.mid(equals + 1).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

bool TEdiInlezer::LeavesFileAlone(const QString &, const QByteArray &) const
{
    return false;
}

QString TEdiInlezer::WorkLocation(const QString &directory) const
{
    return ReaderWorkFolder(directory);
}

bool TEdiInlezer::ProcessDirectory(const QString &directory, const QString &mask, const QString &processedDir,
                                   const QString &unknownDir, const QString &invalidDir, const QString &options,
                                   int &fileCount, int &messageCount, bool &cancelled)
{
    fileCount = 0;
    messageCount = 0;
    bool result = false;
    // Every file asks for names that do not exist yet (its envelope, its
    // places in the work folder and the folder it goes to); one listing of
    // each folder serves them all, or the pass grows with the square of the
    // number of files.
    const plonix::os::FolderListingScope listings;
    const QString folder = IncludeTrailingPathDelimiter(directory);
    const QString resolvedFolder = IncludeTrailingPathDelimiter(plonix::os::ResolvePath(folder));
    QStringList names;
    if (!ListFilesByExtension(resolvedFolder, mask, false, names)) {
        Report(1, QStringLiteral("Directory  %1  Niet gevonden").arg(directory));
    } else {
        const int n = static_cast<int>(names.size());
        Report(2, n == 1 ? QStringLiteral("%1  Bestand gevonden in %2").arg(n).arg(directory)
                         : QStringLiteral("%1  Bestanden gevonden in %2").arg(n).arg(directory));
        if (n > 0 && !IsReady()) {
            Report(1, QStringLiteral("Benodigde databases Niet geopend"));
        } else if (n > 0) {
            // The workstation's own work folder beside the files: only one
            // pass reads at a time (the receive step's lock items), and what
            // a killed pass left there is put back before the next one reads.
            const QString workLocation = WorkLocation(resolvedFolder);
            const QString work = workLocation.isEmpty() ? QString() : IncludeTrailingPathDelimiter(workLocation);
            if (work.isEmpty())
                Report(1, QStringLiteral("Werkmap in  %1  kan niet worden aangemaakt").arg(directory));
            auto destination = [](const QString &dir) {
                return dir.trimmed().isEmpty() ? QString() : IncludeTrailingPathDelimiter(dir);
            };
            const QString processed = destination(processedDir);
            const QString unknown = destination(unknownDir);
            const QString invalid = destination(invalidDir);
            // What the work folder holds as the run begins. Only the run puts
            // a file there, under the name it has here, and each name comes
            // once: a name that was not there then is not there now. When the
            // folder cannot be listed, every name is looked for.
            const std::optional<QSet<QString>> leftAtStart = work.isEmpty() ? std::nullopt : EntryNames(work);
            // With "+T+" another message type is an error that ProcessFile
            // reports, so every file takes its way.
            const bool lookFirst = !options.contains(QLatin1String("+T+"));
            // The folders the files went to, and whether the folder for other
            // messages is another than the one read: the same for every file.
            QSet<QString> madeFolders;
            // Each folder a file goes to, as ResolvePath gives it, looked up
            // once in this run (as it is made once).
            QHash<QString, QString> resolvedFolders;
            std::optional<bool> unknownElsewhere;
            auto unknownIsElsewhere = [&] {
                if (!unknownElsewhere)
                    unknownElsewhere = plonix::os::ResolvePath(unknown).toUpper() != resolvedFolder.toUpper() &&
                                       unknown.toUpper() != folder.toUpper();
                return *unknownElsewhere;
            };
            for (const QString &name : names) {
                if (Cancelled() || work.isEmpty())
                    break;
                const QFileInfo info(name);
                const QString here = resolvedFolder + name;
                // One open of the file where it lies gives LeavesFileAlone its
                // first bytes and the look below its start.
                std::optional<TFirstBlock> first;
                if (info.suffix().toUpper() != QLatin1String("MSG")) {
                    if (const TLookedFile *kept = KeptLook(here))
                        first.emplace(*kept);
                    else
                        first.emplace(here);
                }
                if (first && !LeavesFileAlone(here, first->bytes)) {
                    const QString source = folder + name;
                    const QString workFile = work + name;
                    ReplyTo.clear();
                    // The envelope, looked up once the file is to move or to
                    // be read: one that stays where it lies needs none.
                    bool envelopeLooked = false;
                    bool hasEnvelope = false;
                    QString envelope;
                    QString envelopeShown;
                    auto lookUpEnvelope = [&] {
                        if (envelopeLooked)
                            return;
                        envelopeLooked = true;
                        const QString envelopeName = info.completeBaseName() + QStringLiteral(".msg");
                        bool absent = false;
                        envelope = plonix::os::ResolveNameInResolvedFolder(resolvedFolder + envelopeName, &absent);
                        hasEnvelope = !absent && QFileInfo(envelope).isFile();
                        envelopeShown = QFileInfo(envelope).fileName();
                        if (hasEnvelope)
                            ReplyTo = ReadReplyTo(envelope);
                    };
                    // A file of that name left in the work folder goes back
                    // first; the move into the work folder must not replace it.
                    bool leftInWork = (!leftAtStart || leftAtStart->contains(name)) && QFileInfo::exists(workFile);
                    if (leftInWork) {
                        MoveResolvedFile(workFile, workFile, FreeNameIn(resolvedFolder, name));
                        leftInWork = QFileInfo::exists(workFile);
                    }
                    auto moveBack = [&] {
                        // Back under its own name; when a file of that name
                        // arrived meanwhile, under a free one beside it, so
                        // the file is never left in the work place.
                        MoveResolvedFile(workFile, workFile, FreeNameIn(resolvedFolder, name));
                    };
                    // From the work place, or straight from the folder read
                    // (named in the report as `from`, found at `fromPath`); a
                    // file that cannot go there ends in the folder read.
                    auto moveBoth = [&](const QString &from, const QString &fromPath, const QString &target) {
                        lookUpEnvelope();
                        auto known = resolvedFolders.constFind(target);
                        if (known == resolvedFolders.constEnd())
                            known = resolvedFolders.insert(
                                target, IncludeTrailingPathDelimiter(plonix::os::ResolvePath(target)));
                        const QString &resolved = *known;
                        // Made once in this run; should it go meanwhile,
                        // the move fails and the file goes back (above).
                        if (!madeFolders.contains(resolved) && QDir().mkpath(resolved))
                            madeFolders.insert(resolved);
                        if (!MoveResolvedFile(from, fromPath, resolved + name)) {
                            if (fromPath == workFile)
                                moveBack();
                            return;
                        }
                        if (hasEnvelope)
                            MoveResolvedFile(envelope, envelope, resolved + envelopeShown);
                    };
                    // Another reader's file is seen to be so where it lies.
                    QStringList otherTypes;
                    const bool passedBy = !leftInWork && lookFirst && PassesFileBy(*first, otherTypes);
                    // Closed before the file moves.
                    first.reset();
                    if (!leftInWork && !passedBy)
                        lookUpEnvelope();
                    if (passedBy) {
                        Report(2, QStringLiteral("Verwerken bestand %1").arg(here));
                        // As ProcessFile leaves it.
                        ErrorAcknowledgementSignalled = false;
                        for (const QString &type : std::as_const(otherTypes)) {
                            if (Cancelled())
                                break;
                            Report(2, QStringLiteral("Ongeldig Bericht-Type (%1) in Bestand  %2").arg(type, here));
                        }
                        if (!unknown.isEmpty() && unknownIsElsewhere())
                            moveBoth(source, here, unknown);
                        ++fileCount;
                    } else if (!leftInWork && MoveResolvedFile(source, here, workFile)) {
                        Report(2, QStringLiteral("Verwerken bestand %1").arg(workFile));
                        int count = 0;
                        bool notMine = false;
                        bool ok = false;
                        try {
                            ok = ProcessFile(workFile, options, count, notMine, CancelFlag());
                        } catch (const std::exception &error) {
                            // A record another workstation holds, a value too
                            // wide for its field: the file is not read, and it
                            // goes where the grower finds it instead of staying
                            // in this run's work folder.
                            Report(1, QStringLiteral("Fout bij het verwerken van bestand %1: %2")
                                          .arg(name, QString::fromLocal8Bit(error.what())));
                            ok = false;
                            notMine = false;
                        }
                        if (OnlyOwnFiles && !(ok && count > 0)) {
                            ok = false;
                            notMine = true;
                        }
                        if (ok) {
                            messageCount += count;
                            if (!processed.isEmpty())
                                moveBoth(workFile, workFile, processed);
                        } else if (!notMine) {
                            if (!invalid.isEmpty())
                                moveBoth(workFile, workFile, invalid);
                        } else if (!unknown.isEmpty() && unknownIsElsewhere()) {
                            moveBoth(workFile, workFile, unknown);
                        } else {
                            moveBack();
                        }
                        ++fileCount;
                    }
                }
                if (!Cancelled() && ShowBusy() && m_stepBusy)
                    m_stepBusy();
            }
            // Only an empty folder goes: a file that could not be moved on
            // stays where the next pass finds it.
            if (!work.isEmpty())
                QDir().rmdir(work);
        }
        if (ShowSummary()) {
            const QString summary =
                QStringLiteral("%1 Bestand(en) Gelezen  -  %2 Verwerkt").arg(fileCount).arg(messageCount);
            Report(Cancelled() ? 3 : 4, summary);
        }
        result = true;
    }
    cancelled = Cancelled();
    return result && !cancelled;
}

// ---- TReceivedFileLookScope ---------------------------------------------------------

TReceivedFileLookScope::TReceivedFileLookScope()
{
    if (!t_looks) {
        t_looks = new TLookCache;
        m_owner = true;
    }
}

TReceivedFileLookScope::~TReceivedFileLookScope()
{
    if (m_owner) {
        delete t_looks;
        t_looks = nullptr;
    }
}

// ---- date and time texts -----------------------------------------------------------

QString EdiDateText(const QString &value, const QString &formatQualifier, int width)
{
    if (formatQualifier == QLatin1String("102") || formatQualifier == QLatin1String("203")) {
        // Day, month and year (two or four digits), those of them the value
        // has, written on the stack: a message's lines mostly bring the same
        // dates, handed out again from the recent texts.
        const QStringView digits(value);
        QChar room[10];
        qsizetype size = 0;
        auto put = [&](QStringView part) {
            std::copy_n(part.data(), part.size(), room + size);
            size += part.size();
        };
        put(digits.mid(6, 2));
        room[size++] = QLatin1Char('-');
        put(digits.mid(4, 2));
        room[size++] = QLatin1Char('-');
        put(width < 9 ? digits.mid(2, 2) : digits.left(4));
        return RecentText(room, size);
    }
    return width >= value.size() ? value : value.right(width);
}

QString EdiTimeText(const QString &value, const QString &formatQualifier, int width)
{
    if (formatQualifier == QLatin1String("203")) {
        const QString hhmm = value.mid(8, 2) + QLatin1Char(':') + value.mid(10, 2);
        return width < 6 ? hhmm : hhmm + QStringLiteral(":00");
    }
    if (formatQualifier == QLatin1String("402")) {
        const QString hhmm = value.mid(0, 2) + QLatin1Char(':') + value.mid(2, 2);
        return width < 6 ? hhmm : hhmm + QLatin1Char(':') + value.mid(4, 2);
    }
    return QString();
}
