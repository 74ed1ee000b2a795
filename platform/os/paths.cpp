#include "platform/os/paths.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace plonix::os {

namespace {

bool Exists(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

thread_local int t_listingsMade = 0;

// The key a name is filed under: its case-folded form in UTF-8, in `key`.
// Names of plain ASCII, nearly all of them, get it by lowering their bytes,
// which gives the same key without decoding the name.
void FoldedKey(std::string_view raw, std::string &key)
{
    key.assign(raw);
    for (char &c : key) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            key = QFile::decodeName(QByteArray(raw.data(), qsizetype(raw.size()))).toCaseFolded().toStdString();
            return;
        }
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    }
}

std::string FoldedKey(std::string_view raw)
{
    std::string key;
    FoldedKey(raw, key);
    return key;
}

// The names of a folder as they are on disk (bytes), found by their folded
// key. A processed folder holds tens of thousands of names, and filing each
// in a hash table of its own costs more than listing the folder: the listed
// names lie one after the other in one buffer, found through a sorted table
// of the hashes of their keys. Names the pass adds later go to a small table
// of their own; names it takes away are crossed out.
class FoldedNames {
public:
    void Clear()
    {
        m_buffer.clear();
        m_table.clear();
        m_added.clear();
    }
    // While listing; Seal when the listing is complete. `expected`: about
    // how many names will come.
    void Reserve(std::size_t expected)
    {
        m_table.reserve(expected);
        m_buffer.reserve(expected * 16);
    }
    void List(std::string_view raw)
    {
        m_table.push_back({HashOfName(raw), m_buffer.size()});
        m_buffer.append(raw);
        m_buffer.push_back('\0');
    }
    void Seal() { std::sort(m_table.begin(), m_table.end()); }

    void Add(const std::string &raw)
    {
        bool known = false;
        ForEach(FoldedKey(raw), [&](std::string_view name) { known = known || name == raw; });
        if (!known)
            m_added.emplace(FoldedKey(raw), raw);
    }
    void Remove(const std::string &raw)
    {
        const std::string key = FoldedKey(raw);
        const auto [first, last] = m_added.equal_range(key);
        for (auto it = first; it != last; ++it) {
            if (it->second == raw) {
                m_added.erase(it);
                return;
            }
        }
        const std::size_t hash = Hash(key);
        for (auto it = Lower(hash); it != m_table.end() && it->first == hash; ++it) {
            if (it->second != kGone && Name(it->second) == raw) {
                it->second = kGone;
                return;
            }
        }
    }
    // Calls `found` with every name filed under `key`.
    template <typename Found>
    void ForEach(const std::string &key, Found found)
    {
        const std::size_t hash = Hash(key);
        for (auto it = Lower(hash); it != m_table.end() && it->first == hash; ++it) {
            if (it->second == kGone)
                continue;
            const std::string_view name = Name(it->second);
            FoldedKey(name, m_key);
            if (m_key == key)
                found(name);
        }
        const auto [first, last] = m_added.equal_range(key);
        for (auto it = first; it != last; ++it)
            found(std::string_view(it->second));
    }

private:
    static constexpr std::size_t kGone = std::size_t(-1);
    // FNV-1a over the key's bytes.
    static std::size_t Hash(std::string_view key)
    {
        std::uint64_t hash = 14695981039346656037ull;
        for (const char c : key)
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return std::size_t(hash);
    }
    // The hash of the name's key; for plain ASCII without making the key.
    std::size_t HashOfName(std::string_view raw)
    {
        std::uint64_t hash = 14695981039346656037ull;
        for (const char c : raw) {
            unsigned char byte = static_cast<unsigned char>(c);
            if (byte >= 0x80) {
                FoldedKey(raw, m_key);
                return Hash(m_key);
            }
            if (byte >= 'A' && byte <= 'Z')
                byte = static_cast<unsigned char>(byte + ('a' - 'A'));
            hash = (hash ^ byte) * 1099511628211ull;
        }
        return std::size_t(hash);
    }
    std::vector<std::pair<std::size_t, std::size_t>>::iterator Lower(std::size_t hash)
    {
        return std::lower_bound(m_table.begin(), m_table.end(), std::pair<std::size_t, std::size_t>{hash, 0});
    }
    std::string_view Name(std::size_t offset) const { return std::string_view(m_buffer.c_str() + offset); }

    std::string m_buffer;
    std::vector<std::pair<std::size_t, std::size_t>> m_table;  // key hash, offset in m_buffer
    std::unordered_multimap<std::string, std::string> m_added;
    std::string m_key;
};

// An open descriptor of a listed folder, closed with the listing (a copy
// has a descriptor of its own).
class FolderDescriptor {
public:
    FolderDescriptor() = default;
    explicit FolderDescriptor(int fd) : m_fd(fd) {}
    FolderDescriptor(const FolderDescriptor &other) : m_fd(other.m_fd >= 0 ? ::dup(other.m_fd) : -1) {}
    FolderDescriptor(FolderDescriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FolderDescriptor &operator=(FolderDescriptor other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~FolderDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int Get() const { return m_fd; }

private:
    int m_fd = -1;
};

// False when the folder cannot be listed. `kept`, when given, gets a
// descriptor of the folder listed.
bool ListFolder(const QString &folder, FoldedNames &names, FolderDescriptor *kept = nullptr)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    if (kept)
        *kept = FolderDescriptor(::fcntl(::dirfd(dir), F_DUPFD_CLOEXEC, 0));
    ++t_listingsMade;
    names.Clear();
    // A folder's size grows with its entries: about one per 24 bytes for
    // names of a dozen characters.
    struct stat st;
    if (::fstat(::dirfd(dir), &st) == 0 && st.st_size > 0)
        names.Reserve(std::size_t(st.st_size) / 24);
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        names.List(name);
    }
    ::closedir(dir);
    names.Seal();
    return true;
}

// Of the entries filed under the name's key, the one spelled exactly as
// asked, else the first in code-point order; empty when there is none.
QString BestOf(FoldedNames &names, const QString &name)
{
    QString best;
    bool exact = false;
    names.ForEach(FoldedKey(QFile::encodeName(name).toStdString()), [&](std::string_view raw) {
        const QString candidate = QFile::decodeName(QByteArray(raw.data(), qsizetype(raw.size())));
        if (candidate == name)
            exact = true;
        else if (best.isEmpty() || candidate < best)
            best = candidate;
    });
    return exact ? name : best;
}

// A folder's listing and what the folder looked like when it was made (or
// when the pass last changed it itself).
struct FolderListing {
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec modified {};
    // ListingCache::notes when a look-up of a name in a resolved folder last
    // found the folder as listed (0: not since it was listed).
    std::uint64_t lookedAt = 0;
    // The folder listed: what the pass's own move did to it is read from
    // here (ListingOf); whether the path still names it, from the path.
    FolderDescriptor folder;
    FoldedNames names;
};

struct ListingCache {
    QHash<QString, FolderListing> folders;
    // Counts the notes of the pass's own moves; a folder looked at since the
    // last one was looked at for the move that comes next.
    std::uint64_t notes = 1;
};

thread_local ListingCache *t_cache = nullptr;

bool Stat(const QString &folder, struct stat &st)
{
    return ::stat(QFile::encodeName(folder).constData(), &st) == 0;
}

bool Unchanged(const FolderListing &listing, const struct stat &st)
{
    return listing.device == st.st_dev && listing.inode == st.st_ino && listing.modified.tv_sec == st.st_mtim.tv_sec
        && listing.modified.tv_nsec == st.st_mtim.tv_nsec;
}

void Remember(FolderListing &listing, const struct stat &st)
{
    listing.device = st.st_dev;
    listing.inode = st.st_ino;
    listing.modified = st.st_mtim;
}

// The entry of `folder` whose name equals `name` ignoring case; empty when
// there is none (or `folder` cannot be listed). Inside a scope from the
// folder's listing, made when the folder is new or has changed.
// `known`, when given, is what a stat of the folder gave a moment ago in
// the same look-up; the folder is not looked at twice for one name.
// `lookedAt`, when given, gets the listing's look-up mark (FolderListing).
QString FindEntryIgnoringCase(const QString &folder, const QString &name, const struct stat *known = nullptr,
                              std::uint64_t **lookedAt = nullptr)
{
    const QString path = folder.isEmpty() ? QStringLiteral("/") : folder;
    if (!t_cache) {
        FoldedNames names;
        if (!ListFolder(path, names))
            return QString();
        return BestOf(names, name);
    }
    struct stat st;
    if (known) {
        st = *known;
    } else if (!Stat(path, st)) {
        t_cache->folders.remove(path);
        return QString();
    }
    auto it = t_cache->folders.find(path);
    if (it == t_cache->folders.end() || !Unchanged(*it, st)) {
        FolderListing listing;
        if (!ListFolder(path, listing.names, &listing.folder)) {
            t_cache->folders.remove(path);
            return QString();
        }
        Remember(listing, st);
        it = t_cache->folders.insert(path, std::move(listing));
    }
    if (lookedAt)
        *lookedAt = &it->lookedAt;
    return BestOf(it->names, name);
}

// The folder of `path` and the file's name; false for a path without a
// folder.
bool SplitPath(const QString &path, QString &folder, QString &name)
{
    const QString cleaned = QDir::cleanPath(path);
    const qsizetype slash = cleaned.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return false;
    name = cleaned.mid(slash + 1);
    folder = slash == 0 ? QStringLiteral("/") : cleaned.left(slash);
    return true;
}

// Drops the listing of the folder of `path` when the folder is no longer
// as it was listed. With `afterLookUp`, a folder that a look-up found as
// listed since the last note is taken as that look-up saw it.
void DropIfChanged(const QString &path, bool afterLookUp = false)
{
    QString folder;
    QString name;
    if (!t_cache || !SplitPath(path, folder, name))
        return;
    auto it = t_cache->folders.find(folder);
    if (it == t_cache->folders.end())
        return;
    if (afterLookUp && it->lookedAt == t_cache->notes)
        return;
    struct stat st;
    if (!Stat(folder, st) || !Unchanged(*it, st))
        t_cache->folders.erase(it);
}

// The listing of the folder of `path` in this thread's scope, with the
// file's name; null when the folder was not listed.
FolderListing *ListingOf(const QString &path, QString &name)
{
    QString folder;
    if (!t_cache || !SplitPath(path, folder, name))
        return nullptr;
    auto it = t_cache->folders.find(folder);
    if (it == t_cache->folders.end())
        return nullptr;
    // The change is the pass's own: the listing takes it and the folder's
    // new time, so the next look-up need not list the folder again. The time
    // is the listed folder's own (a look at its descriptor, not a walk down
    // its path): should the path name another folder by now, the next
    // look-up sees that by the path and lists that one.
    struct stat st;
    const int fd = it->folder.Get();
    if (fd >= 0 ? ::fstat(fd, &st) != 0 : !Stat(folder, st)) {
        t_cache->folders.erase(it);
        return nullptr;
    }
    Remember(*it, st);
    return &*it;
}

QString Join(const QStringList &parts, qsizetype count)
{
    QString result;
    for (qsizetype i = 0; i < count; ++i)
        result += QLatin1Char('/') + parts.at(i);
    return result.isEmpty() ? QStringLiteral("/") : result;
}

}  // namespace

WindowsPathError::WindowsPathError(const QString &path)
    : std::runtime_error(
        QStringLiteral("Het pad '%1' is een Windows-pad; geef een Linux-pad op.").arg(path).toStdString()),
      m_path(path),
      m_message(QStringLiteral("Het pad '%1' is een Windows-pad; geef een Linux-pad op.").arg(path))
{
}

QString ToSlashes(const QString &path)
{
    QString result = path;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return result;
}

QString ResolvePath(const QString &base, const QString &path, bool *found)
{
    if (found)
        *found = false;
    const QString relative = ToSlashes(path);
    QString full;
    if (relative.startsWith(QLatin1Char('/'))) {
        full = relative;
    } else {
        QString root = ToSlashes(base);
        if (root.isEmpty() || !root.startsWith(QLatin1Char('/')))
            root = QDir::currentPath() + QLatin1Char('/') + root;
        full = relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
    }
    const bool trailing = full.endsWith(QLatin1Char('/'));
    const QString cleaned = QDir::cleanPath(full);
    const auto finish = [trailing](const QString &p) {
        return trailing && !p.endsWith(QLatin1Char('/')) ? p + QLatin1Char('/') : p;
    };
    if (Exists(cleaned)) {
        if (found)
            *found = true;
        return finish(cleaned);
    }

    const QStringList parts = cleaned.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The longest prefix that exists as spelled; seen from the end, because
    // a new file in an existing folder is the common case.
    qsizetype existing = parts.size() - 1;
    struct stat existingStat;
    bool haveExistingStat = false;
    while (existing > 0) {
        if (::stat(QFile::encodeName(Join(parts, existing)).constData(), &existingStat) == 0) {
            haveExistingStat = true;
            break;
        }
        --existing;
    }

    QString current = existing == 0 ? QString() : Join(parts, existing);
    qsizetype i = existing;
    for (; i < parts.size(); ++i) {
        // The first folder below is the one just found to exist.
        const QString found = FindEntryIgnoringCase(current, parts.at(i),
                                                    i == existing && haveExistingStat ? &existingStat : nullptr);
        if (found.isEmpty())
            break;
        current += QLatin1Char('/') + found;
    }
    for (; i < parts.size(); ++i)
        current += QLatin1Char('/') + parts.at(i);
    return finish(current.isEmpty() ? QStringLiteral("/") : current);
}

QString ResolvePath(const QString &base, const QString &path)
{
    return ResolvePath(base, path, nullptr);
}

QString ResolvePath(const QString &path)
{
    return ResolvePath(QString(), path, nullptr);
}

QString ResolveNameInResolvedFolder(const QString &path, bool *absent)
{
    if (absent)
        *absent = false;
    QString folder;
    QString name;
    if (!t_cache || !path.startsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('/'))
        || path.contains(QLatin1Char('\\')) || QDir::cleanPath(path) != path || !SplitPath(path, folder, name))
        return ResolvePath(path);
    // The folder's listing answers for the name, present or not: a new name
    // (where a file is about to go) costs no look-up of the name itself.
    struct stat st;
    if (!Stat(folder, st))
        return path;
    std::uint64_t *lookedAt = nullptr;
    const QString found = FindEntryIgnoringCase(folder, name, &st, &lookedAt);
    if (lookedAt)
        *lookedAt = t_cache->notes;
    if (absent)
        *absent = found.isEmpty();
    if (found.isEmpty() || found == name)
        return path;
    if (folder == QLatin1String("/"))
        return QLatin1Char('/') + found;
    return folder + QLatin1Char('/') + found;
}

FolderListingScope::FolderListingScope()
{
    if (!t_cache) {
        t_cache = new ListingCache;
        m_owner = true;
    }
}

FolderListingScope::~FolderListingScope()
{
    if (m_owner) {
        delete t_cache;
        t_cache = nullptr;
    }
}

void NoteFileMoving(const QString &source, const QString &target)
{
    DropIfChanged(source);
    DropIfChanged(target);
    if (t_cache)
        ++t_cache->notes;
}

void NoteFileMovingAfterLookUp(const QString &source, const QString &target)
{
    DropIfChanged(source, true);
    DropIfChanged(target, true);
    if (t_cache)
        ++t_cache->notes;
}

void NoteFileAdded(const QString &path)
{
    QString name;
    if (FolderListing *listing = ListingOf(path, name))
        listing->names.Add(QFile::encodeName(name).toStdString());
    if (t_cache)
        ++t_cache->notes;
}

void NoteFileRemoved(const QString &path)
{
    QString name;
    if (FolderListing *listing = ListingOf(path, name))
        listing->names.Remove(QFile::encodeName(name).toStdString());
    if (t_cache)
        ++t_cache->notes;
}

int FolderListingInternal::ListingsMade()
{
    return t_listingsMade;
}

bool IsWindowsPath(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() >= 2 && t.at(1) == QLatin1Char(':') && t.at(0).isLetter() && t.at(0).unicode() < 128)
        return true;
    return t.startsWith(QLatin1String("\\\\")) || t.startsWith(QLatin1String("//"))
        || t.startsWith(QLatin1String("\\/")) || t.startsWith(QLatin1String("/\\"));
}

QString LinuxPathFromSetting(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QString();
    if (IsWindowsPath(t))
        throw WindowsPathError(t);
    return ToSlashes(t);
}

}  // namespace plonix::os
