#include "platform/dbase/table.h"

#include "platform/dbase/dbf_text.h"
#include "platform/dbase/lock.h"
#include "platform/dbase/mdx_file.h"
#include "platform/dbase/memo_file.h"
#include "platform/dbase/table_index_state.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace plonix::dbase {

namespace f = format;

namespace {

constexpr int64_t kDefaultCacheBytes = 8 * 1024 * 1024;
constexpr int kCacheBlockBytes = 2 * 1024;  // what one random read fetches
constexpr int kSequentialBlocks = 32;  // blocks read at once when stepping through the file
// Regions of the record mapping as the kernel maps them around a fault (its
// fault-around window of 64 KiB).
constexpr int kMapRegionShift = 16;
// A region read this often is read through the mapping from then on (a
// region stepped through, from its second read on). A fault costs ten to
// twenty preads on virtual machines: below that a region is not worth one.
constexpr uint8_t kRegionHotReads = 12;
constexpr uint8_t kRegionMapped = 255;
// A record looked up again and again is read through the mapping from its
// fourth read in a row within its 4 KiB (the first three are preads), also
// where its region is read seldom. Reads of other records of the same 4 KiB
// start the count again: two records that share 4 KiB and are each looked up
// once more are no reason for a fault.
constexpr int kMapPageShift = 12;
constexpr uint8_t kPageHotReads = 4;
constexpr uint32_t kHeaderReadsBeforeMapping = 128;
constexpr uint32_t kExclusiveBatch = 1024;
constexpr auto kCheckInterval = std::chrono::milliseconds(100);

uint16_t Get16(const unsigned char *p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t Get32(const unsigned char *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void Put16(unsigned char *p, uint16_t v)
{
    p[0] = uint8_t(v & 0xFF);
    p[1] = uint8_t(v >> 8);
}

void Put32(unsigned char *p, uint32_t v)
{
    p[0] = uint8_t(v & 0xFF);
    p[1] = uint8_t((v >> 8) & 0xFF);
    p[2] = uint8_t((v >> 16) & 0xFF);
    p[3] = uint8_t((v >> 24) & 0xFF);
}

bool IsMemoType(char type)
{
    return type == 'M' || type == 'B' || type == 'G';
}

// How a dataset of the database engine presents the column (FieldKind).
FieldKind KindOf(const FieldInfo &info)
{
    switch (info.type) {
    case 'C': return FieldKind::String;
    case 'N':
    case 'F':
        if (info.decimals == 0 && info.length <= 4)
            return FieldKind::SmallInt;
        if (info.decimals == 0 && info.length <= 9)
            return FieldKind::Integer;
        return FieldKind::Float;
    case 'I':
    case '+': return FieldKind::Integer;
    case 'O': return FieldKind::Float;
    case 'D': return FieldKind::Date;
    case 'L': return FieldKind::Boolean;
    case 'M': return FieldKind::Memo;
    case 'B':
    case 'G': return FieldKind::Blob;
    default: return FieldKind::Other;
    }
}

QByteArray Trimmed(const char *p, int length)
{
    int begin = 0;
    int end = length;
    while (begin < end && (p[begin] == ' ' || p[begin] == '\0'))
        ++begin;
    while (end > begin && (p[end - 1] == ' ' || p[end - 1] == '\0'))
        --end;
    return QByteArray(p + begin, end - begin);
}

// The block a memo field points to; 0 for none (blank, or not a number).
uint32_t MemoPointer(const FieldInfo &info, const char *p)
{
    if (info.length == 4)
        return Get32(reinterpret_cast<const unsigned char *>(p));
    bool ok = false;
    const uint32_t block = Trimmed(p, info.length).toUInt(&ok);
    return ok ? block : 0;
}

QString SwapSuffix(const QString &path, const char *upper, const char *lower)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const bool lowerCase = !suffix.isEmpty() && suffix.at(0).isLower();
    const QString base = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    return base + QLatin1Char('.') + QString::fromLatin1(lowerCase ? lower : upper);
}

struct DriverName {
    uint8_t byte;
    const char *name;
};

constexpr DriverName kDrivers[] = {
    {f::kLanguageDriverAsciiAnsi, "DBWINUS0"},
    {f::kLanguageDriverWEuropeAnsi, "DBWINWE0"},
    {f::kLanguageDriverSpanishAnsi, "DBWINES0"},
};

void ValidateDefinition(const QString &path, const TableDefinition &definition)
{
    auto fail = [&](const QString &reason) { throw DbaseError(ErrorCode::InvalidArgument, path, reason); };
    if (definition.fields.empty())
        fail(QStringLiteral("a table needs at least one field"));
    if (int(definition.fields.size()) > f::kMaxFields)
        fail(QStringLiteral("too many fields"));
    QSet<QString> names;
    int64_t length = 1;
    for (const FieldDefinition &field : definition.fields) {
        const QString name = field.name.toUpper();
        if (name.isEmpty() || name.size() > f::kMaxFieldNameChars || !(name.at(0) >= QLatin1Char('A') && name.at(0) <= QLatin1Char('Z')))
            fail(QStringLiteral("invalid field name \"%1\"").arg(field.name));
        for (QChar c : name) {
            if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_')))
                fail(QStringLiteral("invalid field name \"%1\"").arg(field.name));
        }
        if (names.contains(name))
            fail(QStringLiteral("field name \"%1\" appears twice").arg(name));
        names.insert(name);
        switch (field.type) {
        case 'C':
            if (field.length < 1 || field.length > 254)
                fail(QStringLiteral("character field %1 needs a length of 1..254").arg(name));
            length += field.length;
            break;
        case 'N':
        case 'F': {
            const int width = field.length == 0 ? f::kDefaultNumericLength : field.length;
            const int decimals = field.length == 0 ? f::kDefaultNumericDecimals : field.decimals;
            if (width < 1 || width > f::kMaxNumericLength || decimals < 0 || (decimals > 0 && decimals > width - 2))
                fail(QStringLiteral("numeric field %1 has an invalid width or decimals").arg(name));
            length += width;
            break;
        }
        case 'D': length += f::kDateFieldLength; break;
        case 'L': length += 1; break;
        case 'M':
        case 'B': length += f::kMemoFieldLength; break;
        default: fail(QStringLiteral("field type '%1' cannot be created").arg(QLatin1Char(field.type)));
        }
    }
    if (length > f::kMaxRecordLength)
        fail(QStringLiteral("record too long"));
    for (const IndexDefinition &index : definition.indexes) {
        if (index.name.isEmpty() || index.name.size() > 10 || index.expression.trimmed().isEmpty())
            fail(QStringLiteral("invalid index \"%1\"").arg(index.name));
    }
}

QByteArray BuildTableFile(const TableDefinition &definition)
{
    bool memo = false;
    for (const FieldDefinition &field : definition.fields)
        memo = memo || IsMemoType(field.type);
    const int count = int(definition.fields.size());
    const int headerLength = f::kHeaderSize + count * f::kDescriptorSize + 1;
    QByteArray bytes(headerLength + 1, '\0');
    auto *h = reinterpret_cast<unsigned char *>(bytes.data());
    h[f::kOffVersion] = memo ? f::kVersionDbase4Memo : f::kVersionDbase3;
    const QDate today = QDate::currentDate();
    h[f::kOffUpdateYear] = uint8_t(today.year() - 1900);
    h[f::kOffUpdateMonth] = uint8_t(today.month());
    h[f::kOffUpdateDay] = uint8_t(today.day());
    Put32(h + f::kOffRecordCount, 0);
    Put16(h + f::kOffHeaderLength, uint16_t(headerLength));
    h[f::kOffLanguageDriver] = definition.languageDriver;
    int recordLength = 1;
    for (int i = 0; i < count; ++i) {
        const FieldDefinition &field = definition.fields[size_t(i)];
        unsigned char *d = h + f::kHeaderSize + i * f::kDescriptorSize;
        const QByteArray name = field.name.toUpper().toLatin1();
        std::memcpy(d + f::kDescName, name.constData(), size_t(name.size()));
        d[f::kDescType] = uint8_t(field.type);
        int length = field.length;
        int decimals = 0;
        switch (field.type) {
        case 'N':
        case 'F':
            length = field.length == 0 ? f::kDefaultNumericLength : field.length;
            decimals = field.length == 0 ? f::kDefaultNumericDecimals : field.decimals;
            break;
        case 'D': length = f::kDateFieldLength; break;
        case 'L': length = 1; break;
        case 'M':
        case 'B': length = f::kMemoFieldLength; break;
        default: break;
        }
        d[f::kDescLength] = uint8_t(length);
        d[f::kDescDecimals] = uint8_t(decimals);
        recordLength += length;
    }
    Put16(h + f::kOffRecordLength, uint16_t(recordLength));
    bytes[headerLength - 1] = f::kHeaderTerminator;
    bytes[headerLength] = f::kEndOfFile;
    return bytes;
}

}  // namespace

// ---------------------------------------------------------------- statics

uint8_t LanguageDriverByte(const QString &name)
{
    for (const DriverName &driver : kDrivers) {
        if (name.compare(QLatin1String(driver.name), Qt::CaseInsensitive) == 0)
            return driver.byte;
    }
    return 0;
}

QString LanguageDriverName(uint8_t byte)
{
    for (const DriverName &driver : kDrivers) {
        if (driver.byte == byte)
            return QString::fromLatin1(driver.name);
    }
    return QString();
}

bool CheckFileHandleLimit(int required, int *limit)
{
    struct rlimit rl {};
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0) {
        if (limit)
            *limit = 0;
        return false;
    }
    if (rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < rlim_t(required)) {
        struct rlimit raised = rl;
        raised.rlim_cur = rl.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            rl = raised;
    }
    const int64_t current = rl.rlim_cur == RLIM_INFINITY ? INT32_MAX : int64_t(rl.rlim_cur);
    if (limit)
        *limit = int(std::min<int64_t>(current, INT32_MAX));
    return current >= required;
}

QString DbfTable::MemoPathFor(const QString &path)
{
    return SwapSuffix(path, "DBT", "dbt");
}

QString DbfTable::IndexPathFor(const QString &path)
{
    return SwapSuffix(path, "MDX", "mdx");
}

bool DbfTable::Exists(const QString &path)
{
    return QFileInfo::exists(ResolveCaseInsensitive(path));
}

void DbfTable::Remove(const QString &path)
{
    const QString table = ResolveCaseInsensitive(path);
    const QString index = ResolveCaseInsensitive(IndexPathFor(table));
    for (const QString &file : {ResolveCaseInsensitive(MdxFile::JournalPathFor(index)), index,
                                ResolveCaseInsensitive(MemoPathFor(table)), table}) {
        if (QFileInfo::exists(file) && !QFile::remove(file))
            throw DbaseError(ErrorCode::AccessDenied, file, QStringLiteral("cannot delete the file"));
    }
}

void DbfTable::ClearProductionIndexFlag(const QString &path)
{
    FileHandle file = FileHandle::Open(ResolveCaseInsensitive(path), FileHandle::Access::ReadWrite);
    if (file.Size() < f::kHeaderSize)
        throw DbaseError(ErrorCode::TableDamaged, file.Path(), QStringLiteral("file too short for a table header"));
    const char zero = 0;
    file.WriteAt(f::kOffProductionIndex, &zero, 1);
}

void DbfTable::Create(const QString &path, const TableDefinition &definition, bool replace)
{
    ValidateDefinition(path, definition);
    const QString existing = ResolveCaseInsensitive(path);
    if (QFileInfo::exists(existing) && !replace)
        throw DbaseError(ErrorCode::AlreadyExists, existing, QStringLiteral("table exists"));
    const QString target = QFileInfo::exists(existing) ? existing : path;

    bool memo = false;
    for (const FieldDefinition &field : definition.fields)
        memo = memo || IsMemoType(field.type);

    // The new table first, without the production-index mark, so that a
    // table is never seen with another table's memo or index file.
    WriteFileAtomically(target, BuildTableFile(definition));

    const QString oldMemo = ResolveCaseInsensitive(MemoPathFor(target));
    if (QFileInfo::exists(oldMemo) && !QFile::remove(oldMemo))
        throw DbaseError(ErrorCode::AccessDenied, oldMemo, QStringLiteral("cannot replace the memo file"));
    if (memo)
        MemoFile::Create(MemoPathFor(target), MemoFile::Flavor::Dbase4);

    const QString oldIndex = ResolveCaseInsensitive(IndexPathFor(target));
    if (QFileInfo::exists(oldIndex) && !QFile::remove(oldIndex))
        throw DbaseError(ErrorCode::AccessDenied, oldIndex, QStringLiteral("cannot replace the index file"));
    QFile::remove(ResolveCaseInsensitive(MdxFile::JournalPathFor(oldIndex)));
    if (!definition.indexes.empty()) {
        std::unique_ptr<DbfTable> table = Open(target, OpenMode::Exclusive, true);
        table->WriteIndexFile(definition.indexes);
    }
}

// ---------------------------------------------------------------- open / close


std::unique_ptr<DbfTable> DbfTable::OpenToSalvage(const QString &path)
{
    return OpenTable(path, OpenMode::ReadOnly, true, true);
}

std::unique_ptr<DbfTable> DbfTable::Open(const QString &path, OpenMode mode, bool withoutIndex)
{
    return OpenTable(path, mode, withoutIndex, false);
}

std::unique_ptr<DbfTable> DbfTable::OpenTable(const QString &path, OpenMode mode, bool withoutIndex, bool salvage)
{
    std::unique_ptr<DbfTable> table(new DbfTable());
    table->m_salvage = salvage;
    table->m_path = ResolveCaseInsensitive(path);
    table->m_mode = mode;
    table->m_file = FileHandle::Open(table->m_path, mode == OpenMode::ReadOnly ? FileHandle::Access::ReadOnly
                                                                               : FileHandle::Access::ReadWrite);
    const int fd = table->m_file.Descriptor();
    if (mode == OpenMode::Exclusive) {
        if (!TryLockByte(fd, f::kLockOpen, LockKind::Exclusive))
            throw DbaseError(ErrorCode::TableInUse, table->m_path, QStringLiteral("the table is open elsewhere"));
    } else if (!TryLockByte(fd, f::kLockOpen, LockKind::Shared)) {
        throw DbaseError(ErrorCode::TableInUse, table->m_path,
                         QStringLiteral("the table is opened exclusively elsewhere"));
    }

    // The header before the size: a writer appends its record before it counts it.
    QByteArray header(65536 + 68, Qt::Uninitialized);
    header.resize(int(table->m_file.ReadAt(0, header.data(), header.size())));
    const int64_t size = table->m_file.Size();
    table->ParseHeader(header, size);
    table->RecoverUncountedRecords();
    table->OpenMemo();
    table->SetCacheSize(kDefaultCacheBytes);
    table->MapHeader();
    if (table->m_productionIndex && !withoutIndex)
        table->OpenIndex();
    table->First();
    return table;
}

void DbfTable::Fail(ErrorCode code, const QString &reason) const
{
    throw DbaseError(code, m_path, reason);
}

void DbfTable::ParseHeader(const QByteArray &bytes, int64_t fileSize)
{
    if (bytes.size() < f::kHeaderSize)
        Fail(ErrorCode::TableDamaged, QStringLiteral("file too short for a table header"));
    const auto *h = reinterpret_cast<const unsigned char *>(bytes.constData());
    m_version = h[f::kOffVersion];
    const int level = m_version & f::kVersionLevelMask;
    const bool level7 = level == f::kVersionLevel7;
    if (level != f::kVersionLevel3 && !level7 && m_version != f::kVersionLevel5Alt)
        Fail(ErrorCode::NotSupported, QStringLiteral("unknown table version byte 0x%1").arg(m_version, 2, 16, QLatin1Char('0')));
    std::memcpy(m_header, h, f::kHeaderSize);
    m_count = Get32(h + f::kOffRecordCount);
    m_headerLength = Get16(h + f::kOffHeaderLength);
    m_recordLength = Get16(h + f::kOffRecordLength);
    m_changeCounter = Get32(h + f::kOffChangeCounter);
    m_productionIndex = h[f::kOffProductionIndex] == 1;
    m_languageDriver = h[f::kOffLanguageDriver];

    const int start = level7 ? f::kHeaderSizeLevel7 : f::kHeaderSize;
    const int descriptorSize = level7 ? f::kDescriptorSizeLevel7 : f::kDescriptorSize;
    if (m_headerLength < start + 1)
        Fail(ErrorCode::TableDamaged, QStringLiteral("header length %1 is too small").arg(m_headerLength));
    if (m_headerLength > fileSize || m_headerLength > bytes.size())
        Fail(ErrorCode::TableDamaged, QStringLiteral("header length %1 runs past the end of the file").arg(m_headerLength));
    if (m_recordLength < 2)
        Fail(ErrorCode::TableDamaged, QStringLiteral("record length %1 is too small").arg(m_recordLength));

    m_fields.clear();
    m_fieldByName.clear();
    int offset = 1;
    int pos = start;
    bool terminated = false;
    while (pos < m_headerLength) {
        if (h[pos] == uint8_t(f::kHeaderTerminator)) {
            terminated = true;
            break;
        }
        if (pos + descriptorSize > m_headerLength)
            break;
        const unsigned char *d = h + pos;
        const int nameLength = level7 ? f::kFieldNameLengthLevel7 : f::kFieldNameLength;
        int n = 0;
        while (n < nameLength && d[n] != 0)
            ++n;
        FieldInfo field;
        for (int i = 0; i < n; ++i) {
            if (d[i] < 0x20 || d[i] >= 0x7F)
                Fail(ErrorCode::TableDamaged, QStringLiteral("field %1 has an unreadable name").arg(m_fields.size() + 1));
        }
        field.name = QString::fromLatin1(reinterpret_cast<const char *>(d), n).trimmed().toUpper();
        if (field.name.isEmpty())
            Fail(ErrorCode::TableDamaged, QStringLiteral("field %1 has no name").arg(m_fields.size() + 1));
        field.type = char(level7 ? d[f::kDesc7Type] : d[f::kDescType]);
        field.length = level7 ? d[f::kDesc7Length] : d[f::kDescLength];
        field.decimals = level7 ? d[f::kDesc7Decimals] : d[f::kDescDecimals];
        if (field.length == 0)
            Fail(ErrorCode::TableDamaged, QStringLiteral("field %1 has length 0").arg(field.name));
        if (!(field.type >= 'A' && field.type <= 'Z') && field.type != '+' && field.type != '@')
            Fail(ErrorCode::TableDamaged, QStringLiteral("field %1 has an unknown type").arg(field.name));
        if (IsMemoType(field.type) && field.length != f::kMemoFieldLength && field.length != 4)
            Fail(ErrorCode::TableDamaged, QStringLiteral("memo field %1 has length %2").arg(field.name).arg(field.length));
        field.offset = offset;
        offset += field.length;
        if (offset > m_recordLength)
            Fail(ErrorCode::TableDamaged,
                 QStringLiteral("the field descriptors need more than the record length of %1").arg(m_recordLength));
        if (int(m_fields.size()) >= 1024)
            Fail(ErrorCode::TableDamaged, QStringLiteral("too many field descriptors"));
        m_fieldByName.insert(field.name, int(m_fields.size()));
        m_fields.push_back(field);
        pos += descriptorSize;
    }
    if (!terminated && pos < m_headerLength)
        Fail(ErrorCode::TableDamaged, QStringLiteral("field descriptors end without their end mark"));
    if (m_fields.empty())
        Fail(ErrorCode::TableDamaged, QStringLiteral("the table has no fields"));
    m_kinds.clear();
    for (const FieldInfo &field : m_fields)
        m_kinds.push_back(KindOf(field));
    m_headerCount = m_count;
    if (m_salvage && int64_t(m_headerLength) + int64_t(m_count) * m_recordLength > fileSize)
        m_count = uint32_t((fileSize - m_headerLength) / m_recordLength);
    if (int64_t(m_headerLength) + int64_t(m_count) * m_recordLength > fileSize)
        Fail(ErrorCode::TableDamaged,
             QStringLiteral("the header counts %1 records but the file holds only %2")
                 .arg(m_count)
                 .arg((fileSize - m_headerLength) / m_recordLength));
    m_current.assign(size_t(m_recordLength), ' ');
}

void DbfTable::RecoverUncountedRecords()
{
    // Records past the count are posts a writer died in: those of a table
    // without index or of an exclusive batch (the transaction byte is set).
    // A shared post with an index writes its record there before its
    // journaled commit; if the writer died before the commit's mark, the post
    // never happened and the next append takes the place.
    if (m_productionIndex && m_header[f::kOffTransaction] == 0)
        return;
    const int64_t size = m_file.Size();
    const int64_t counted = int64_t(m_headerLength) + int64_t(m_count) * m_recordLength;
    if (size < counted + m_recordLength)
        return;
    auto countWhole = [&](int64_t fileSize, uint32_t from) {
        uint32_t extra = 0;
        int64_t pos = int64_t(m_headerLength) + int64_t(from) * m_recordLength;
        char flag = 0;
        std::vector<char> chunk;
        int64_t chunkStart = 0;
        while (pos + m_recordLength <= fileSize && from + extra < UINT32_MAX) {
            // The tail is read in pieces of about 1 MiB, not a record at a time.
            if (chunk.empty() || pos + m_recordLength > chunkStart + int64_t(chunk.size())) {
                chunkStart = pos;
                const int64_t want = std::min<int64_t>(fileSize - pos, std::max<int64_t>(m_recordLength, 1 << 20));
                chunk.resize(size_t(want));
                chunk.resize(size_t(m_file.ReadAt(pos, chunk.data(), want)));
                if (int64_t(chunk.size()) < m_recordLength)
                    break;
            }
            flag = chunk[size_t(pos - chunkStart)];
            if (flag != f::kRecordActive && flag != f::kRecordDeleted)
                break;
            ++extra;
            pos += m_recordLength;
        }
        // Only a tail of whole records, with at most the end mark after them, is ours.
        const int64_t rest = fileSize - pos;
        if (rest > 1)
            return uint32_t(0);
        if (rest == 1) {
            if (m_file.ReadAt(pos, &flag, 1) != 1 || flag != f::kEndOfFile)
                return uint32_t(0);
        }
        return extra;
    };
    if (m_mode == OpenMode::ReadOnly) {
        m_recovery.recordsCounted = countWhole(size, m_count);
        m_count += m_recovery.recordsCounted;
        return;
    }
    WriteLockGuard guard(m_mode == OpenMode::Shared ? m_file.Descriptor() : -1, f::kLockWrite, m_file.Identity());
    unsigned char header[f::kHeaderSize];
    m_file.ReadExactly(0, header, f::kHeaderSize, "header");
    m_count = Get32(header + f::kOffRecordCount);
    m_changeCounter = Get32(header + f::kOffChangeCounter);
    std::memcpy(m_header, header, f::kHeaderSize);
    const uint32_t extra = countWhole(m_file.Size(), m_count);
    if (extra == 0)
        return;
    m_recovery.recordsCounted = extra;
    m_count += extra;
    ++m_changeCounter;
    WriteHeader();
}

void DbfTable::OpenMemo()
{
    bool memo = false;
    for (const FieldInfo &field : m_fields)
        memo = memo || IsMemoType(field.type);
    if (!memo)
        return;
    const QString memoPath = ResolveCaseInsensitive(MemoPathFor(m_path));
    if (!QFileInfo::exists(memoPath))
        throw DbaseError(ErrorCode::FileNotFound, memoPath, QStringLiteral("the memo file of the table is missing"));
    const MemoFile::Flavor flavor = m_version == f::kVersionDbase3Memo ? MemoFile::Flavor::Dbase3 : MemoFile::Flavor::Dbase4;
    m_memo = MemoFile::Open(memoPath, flavor, m_mode == OpenMode::ReadOnly);
}

int DbfTable::Level() const
{
    if ((m_version & f::kVersionLevelMask) == f::kVersionLevel7)
        return 7;
    if (m_version == f::kVersionDbase3Memo || m_version == f::kVersionDbase3)
        return 3;
    return 4;
}

QString DbfTable::LanguageDriverName() const
{
    return dbase::LanguageDriverName(m_languageDriver);
}

QDate DbfTable::LastUpdate() const
{
    return QDate(1900 + m_header[f::kOffUpdateYear], m_header[f::kOffUpdateMonth], m_header[f::kOffUpdateDay]);
}

void DbfTable::SetCacheSize(int64_t bytes)
{
    m_blockRecords = uint32_t(std::max(1, kCacheBlockBytes / m_recordLength));
    m_cacheBytes = std::max<int64_t>(0, bytes);
    m_slots.clear();  // made when first needed, no larger than the table
    m_lastBlock = -1;
    m_kept = KeptRecords();
}

void DbfTable::MakeCacheSlots()
{
    const int64_t blockBytes = int64_t(m_blockRecords) * m_recordLength;
    const int64_t tableBlocks = (int64_t(m_count) + m_blockRecords - 1) / m_blockRecords;
    // A table that grows later keeps the slots it got; the direct mapping
    // wraps around them.
    const int64_t slotCount = std::max<int64_t>(kSequentialBlocks, std::min(m_cacheBytes / blockBytes, tableBlocks + kSequentialBlocks));
    m_slots.resize(size_t(slotCount));
}

// ---------------------------------------------------------------- header, change check

void DbfTable::ReadHeaderImage(unsigned char *out) const
{
    m_file.ReadExactly(0, out, f::kHeaderSize, "header");
}

void DbfTable::WriteHeader()
{
    FillHeaderImage();
    // Bytes 1..23: date, count, lengths, flags and the change counter in one write.
    WriteHeaderBytes(1, m_header + 1, f::kOffChangeCounter + 4 - 1);
    m_unwrittenPosts = 0;
}

void DbfTable::WriteHeaderBytes(int64_t offset, const void *data, int64_t length)
{
    if (!m_headerMap.IsMapped() || m_mode != OpenMode::Shared || offset + length > f::kHeaderSize) {
        m_file.WriteAt(offset, data, length);
        return;
    }
    // A store into the shared page: the other handles see it as they would
    // a write, without a system call.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    std::memcpy(m_headerMap.WritableData() + offset, data, size_t(length));
    std::atomic_thread_fence(std::memory_order_seq_cst);
    CheckMappedRead();
}

void DbfTable::FillHeaderImage()
{
    if (!m_dateWritten) {
        const QDate today = QDate::currentDate();
        m_header[f::kOffUpdateYear] = uint8_t(today.year() - 1900);
        m_header[f::kOffUpdateMonth] = uint8_t(today.month());
        m_header[f::kOffUpdateDay] = uint8_t(today.day());
        m_dateWritten = true;
    }
    Put32(m_header + f::kOffRecordCount, m_count);
    Put32(m_header + f::kOffChangeCounter, m_changeCounter);
}

void DbfTable::ReloadHeaderFields()
{
    unsigned char header[f::kHeaderSize];
    ReadHeaderImage(header);
    std::memcpy(m_header + 1, header + 1, f::kOffChangeCounter + 4 - 1);
    m_count = Get32(header + f::kOffRecordCount);
    m_changeCounter = Get32(header + f::kOffChangeCounter);
    InvalidateCache();
}


void DbfTable::InvalidateCache()
{
    DropKeptRecords();
    for (CacheSlot &slot : m_slots)
        slot.block = -1;
    m_lastBlock = -1;
    if (m_index)
        m_index->committed.clear();
}

void DbfTable::MapHeader()
{
    struct statfs fs {};
    if (::fstatfs(m_file.Descriptor(), &fs) != 0)
        return;
    // NFS, SMB/CIFS and FUSE: a mapping may not see another client's writes.
    const unsigned long type = static_cast<unsigned long>(fs.f_type);
    if (type == 0x6969 || type == 0x517B || type == 0xFF534D42ul || type == 0xFE534D42ul || type == 0x65735546)
        return;
    m_mapAllowed = true;
    // Mapped once the handle has looked at it often enough (ReadSharedHeader).
    m_headerMapAllowed = m_mode != OpenMode::Exclusive;
}

void DbfTable::ReadSharedHeader(unsigned char *out)
{
    // A mapping costs a page fault at its first read and an unmap at the
    // close, each as much as a hundred preads of the header on virtual
    // machines: a handle that is used a few times reads the header, one
    // that goes on maps it.
    if (!m_headerMap.IsMapped() && m_headerMapAllowed && ++m_headerReads >= kHeaderReadsBeforeMapping)
        m_headerMap.Map(m_file.Descriptor(), f::kHeaderSize, m_mode == OpenMode::Shared);
    if (m_headerMap.IsMapped()) {
        std::atomic_thread_fence(std::memory_order_acquire);
        std::memcpy(out, m_headerMap.Data(), f::kHeaderSize);
        CheckMappedRead();
    } else {
        ReadHeaderImage(out);
    }
}

void DbfTable::MapRecords(int64_t needed)
{
    const int64_t size = m_file.Size();
    if (size < needed)
        Fail(ErrorCode::TableDamaged, QStringLiteral("a record lies past the end of the file"));
    if (m_map.IsMapped() && needed <= int64_t(m_map.Length())) {
        m_mapLength = std::min<int64_t>(size, int64_t(m_map.Length()));
        return;
    }
    // What the handle counted of its reads stays: it counts reads of the
    // file, which a new mapping does not change.
    m_map.Unmap();
    m_mapLength = 0;
    // Room to grow, so that appends seldom need a new mapping.
    const int64_t growth = std::clamp<int64_t>(size / 4, 1 << 20, 64 << 20);
    if (!m_map.Map(m_file.Descriptor(), size_t(size + growth))) {
        m_mapAllowed = false;  // the block cache serves
        return;
    }
    m_mapLength = size;
}

void DbfTable::FileReaches(int64_t end)
{
    if (m_map.IsMapped())
        m_mapLength = std::max(m_mapLength, std::min<int64_t>(end, int64_t(m_map.Length())));
}

bool DbfTable::MappedRangeWarm(int64_t begin, int64_t end, uint32_t recno, bool sameUse)
{
    // Stepping to the next or the previous record reads on where the last
    // read was: the mapping serves it from the second read of its region
    // on, and a fault there brings in the records the steps read next.
    // Records looked up one by one (seeks, a window's rows in index order)
    // come from all over the file: one pread each costs less than a fault,
    // until their region has been read often enough to be worth one, or the
    // same record has been read a fourth time. The second rule is for a
    // handle that looks up the same records again and again where their
    // regions are read seldom: without it each of those reads stays a
    // system call, and on a loaded machine a system call costs a few
    // microseconds and more, a warm seek several times its price.
    // The edit of the record just read (a seek and then the edit of what it
    // found) is one use of it and counts once; any other read counts, also
    // one of the record read last (the same record looked up at every turn,
    // the first in index order at each look for a free record).
    const bool step = m_lastFetched != 0 && (recno == m_lastFetched + 1 || recno + 1 == m_lastFetched);
    const bool again = sameUse && recno == m_lastFetched;
    m_lastFetched = recno;
    const size_t first = size_t(begin >> kMapRegionShift);
    const size_t last = size_t((end - 1) >> kMapRegionShift);
    if (last >= m_mapRegions.size())
        m_mapRegions.resize(last + 1, 0);
    bool warm = true;
    for (size_t region = first; region <= last; ++region) {
        uint8_t &seen = m_mapRegions[region];
        if (seen == kRegionMapped)
            continue;
        if (!again)
            ++seen;
        if (seen >= kRegionHotReads || (step && seen >= 2))
            seen = kRegionMapped;
        else
            warm = false;
    }
    if (warm || step)
        return warm;
    const size_t firstPage = size_t(begin >> kMapPageShift);
    const size_t lastPage = size_t((end - 1) >> kMapPageShift);
    if (lastPage >= m_mapPages.size())
        m_mapPages.resize(lastPage + 1, 0);
    // Per 4 KiB: the low byte of the record number read last there, and how
    // often it was read in a row.
    const uint16_t mark = uint16_t((recno & 0xFF) << 8);
    warm = true;
    for (size_t page = firstPage; page <= lastPage; ++page) {
        uint16_t &seen = m_mapPages[page];
        uint8_t reads = (seen & 0xFF00) == mark ? uint8_t(seen & 0xFF) : 0;
        if (reads < kPageHotReads && !(again && reads > 0))
            ++reads;
        seen = uint16_t(mark | reads);
        warm = warm && reads >= kPageHotReads;
    }
    return warm;
}

void DbfTable::DisableMappedReads()
{
    UnmapRecords();
    m_mapAllowed = false;
}

void DbfTable::UnmapRecords()
{
    m_map.Unmap();
    m_mapLength = 0;
    m_mapRegions.clear();
    m_mapPages.clear();
    m_lastFetched = 0;
}

void DbfTable::UnmapHeader()
{
    m_headerMap.Unmap();
}

void DbfTable::CheckMappedRead()
{
    const bool records = m_map.Faulted();
    const bool header = m_headerMap.Faulted();
    if (!records && !header)
        return;
    // The zeros read there are no records; the next read maps the file anew.
    UnmapRecords();
    if (header) {
        UnmapHeader();
        m_headerMap.Map(m_file.Descriptor(), f::kHeaderSize, m_mode == OpenMode::Shared);
    }
    InvalidateCache();
    Fail(ErrorCode::TableDamaged, QStringLiteral("the table file was cut short by another program while it was read"));
}

void DbfTable::CheckRecordRead(uint32_t recno, const char *record)
{
    CheckMappedRead();
    // Past the end of the file inside its last page a mapping reads zeros
    // without a fault; a record never starts with anything but its flag.
    if (record[0] != f::kRecordActive && record[0] != f::kRecordDeleted
        && int64_t(m_headerLength) + int64_t(recno) * m_recordLength > m_file.Size()) {
        UnmapRecords();
        InvalidateCache();
        Fail(ErrorCode::TableDamaged, QStringLiteral("record %1 lies past the end of the file").arg(recno));
    }
}

void DbfTable::CheckForChanges(bool force)
{
    // A table opened to salvage keeps the count it settled at open.
    if (m_mode == OpenMode::Exclusive || m_salvage)
        return;
    // A batch holds the write lock: nobody else changes the table, and the
    // header in the file is the one from before the batch.
    if (m_index && m_index->InBegunBatch())
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - m_lastCheck < kCheckInterval)
        return;
    m_lastCheck = now;
    unsigned char header[f::kHeaderSize];
    ReadSharedHeader(header);
    const uint32_t count = Get32(header + f::kOffRecordCount);
    const uint32_t counter = Get32(header + f::kOffChangeCounter);
    if (count == m_count && counter == m_changeCounter)
        return;
    if (Get16(header + f::kOffHeaderLength) != m_headerLength
        || int64_t(m_headerLength) + int64_t(count) * m_recordLength > m_file.Size())
        Fail(ErrorCode::TableDamaged, QStringLiteral("the header counts more records than the file holds"));
    std::memcpy(m_header + 1, header + 1, f::kOffChangeCounter + 4 - 1);
    m_count = count;
    m_changeCounter = counter;
    InvalidateCache();
    IndexRefresh();
}

void DbfTable::Refresh()
{
    CheckForChanges(true);
    if (m_state == CursorState::Browse && m_recno != 0 && m_recno <= m_count)
        LoadCurrent(m_recno);
}

namespace {

std::function<void()> g_flushStepHook;

}  // namespace

void DbfTable::SetFlushStepHookForTesting(std::function<void()> hook)
{
    g_flushStepHook = std::move(hook);
}

void DbfTable::Flush()
{
    // DbfBatch begins, commits and abandons its batch through here.
    if (IndexState::TakeBatchRequest(*this))
        return;
    // A batch's posts reach the file with its commit, all at once: ending
    // its index update here would put half of it on file.
    if (m_index && m_index->InBegunBatch())
        return;
    if (m_mode == OpenMode::ReadOnly)
        return;
    // The count goes out before the index update ends: the header it is
    // written with still carries the transaction byte, so a process killed
    // between the two leaves a marked table whose next open rebuilds the
    // index. The other way round the byte was cleared first, and a kill
    // before the count left an index with keys of records the count does
    // not hold, unmarked.
    if (m_unwrittenPosts > 0) {
        WriteHeader();
        if (g_flushStepHook && m_index && m_index->inUpdate)
            g_flushStepHook();
    }
    // Should the index fail, the transaction byte stays set: the index
    // reports itself damaged, and the next open rebuilds it.
    IndexEndWrite();
}

void DbfTable::Close()
{
    if (m_state != CursorState::Browse)
        Cancel();
    Flush();
}

// ---------------------------------------------------------------- record I/O

const char *DbfTable::FetchRecord(uint32_t recno, bool sameUse)
{
    if (m_index) {
        if (const char *own = m_index->BatchRecord(recno))
            return own;
        if (const char *kept = m_index->BatchReadRecord(recno))
            return kept;
        if (const char *written = m_index->CommittedRecord(recno, m_changeCounter))
            return written;
    }
    if (m_mapAllowed) {
        const int64_t end = int64_t(m_headerLength) + int64_t(recno) * m_recordLength;
        const int64_t start = end - m_recordLength;
        // A record kept as read, unless the mapping serves its part of the
        // file (a scan there looks in no table of kept records), and not for
        // an edit, which reads the record as it is in the file.
        const size_t region = size_t(start >> kMapRegionShift);
        const bool regionMapped = region < m_mapRegions.size() && m_mapRegions[region] == kRegionMapped;
        if (const char *kept = sameUse || regionMapped ? nullptr : KeptRecord(recno)) {
            m_lastFetched = recno;
            return kept;
        }
        if (!MappedRangeWarm(start, end, recno, sameUse)) {
            // A pread of the record costs a few microseconds; the first touch
            // of a mapped page a fault, which on virtual machines costs ten
            // times as much and more. A record looked up on its own (a seek)
            // is therefore read; the mapping, made when first needed, serves
            // the parts of the file that are stepped through or read often.
            m_fetched.resize(size_t(m_recordLength));
            if (m_file.ReadAt(start, m_fetched.data(), m_recordLength) != m_recordLength) {
                UnmapRecords();
                InvalidateCache();
                Fail(ErrorCode::TableDamaged, QStringLiteral("record %1 lies past the end of the file").arg(recno));
            }
            if (m_index && m_index->InBegunBatch())
                m_index->KeepBatchRead(recno, m_fetched.data(), m_recordLength);
            else
                KeepRecord(recno, m_fetched.data());
            return m_fetched.data();
        }
        if (end > m_mapLength)
            MapRecords(end);
        if (m_map.IsMapped())
            return m_map.Data() + start;
    }
    const int64_t index = int64_t(recno) - 1;
    const int64_t block = index / m_blockRecords;
    const uint32_t within = uint32_t(index % m_blockRecords);
    if (m_slots.empty() && m_cacheBytes > 0)
        MakeCacheSlots();
    if (m_slots.empty()) {
        // Not into m_current: a look at records (IsEmpty) leaves the current one as it is.
        m_fetched.resize(size_t(m_recordLength));
        ReadRecordFresh(recno, m_fetched.data());
        return m_fetched.data();
    }
    CacheSlot &slot = m_slots[size_t(block % int64_t(m_slots.size()))];
    if (slot.block == block && within < slot.records)
        return slot.data.data() + size_t(within) * m_recordLength;

    // While stepping, a refill is the moment to look for other writers'
    // changes (positioning calls have just looked).
    CheckForChanges(false);
    const bool sequential = block == m_lastBlock + 1 || block == m_lastBlock - 1;
    const int blocks = sequential ? std::min<int>(kSequentialBlocks, int(m_slots.size())) : 1;
    const int64_t firstBlock = block == m_lastBlock - 1 ? std::max<int64_t>(0, block - blocks + 1) : block;
    const int64_t totalBlocks = (int64_t(m_count) + m_blockRecords - 1) / m_blockRecords;
    const int64_t lastBlock = std::min<int64_t>(firstBlock + blocks, totalBlocks);
    const int64_t first = firstBlock * m_blockRecords;
    const int64_t records = std::min<int64_t>(int64_t(m_count), lastBlock * m_blockRecords) - first;
    if (records <= 0)
        Fail(ErrorCode::InvalidState, QStringLiteral("record %1 does not exist").arg(recno));
    std::vector<char> buffer(size_t(records) * m_recordLength);
    const int64_t got = m_file.ReadAt(int64_t(m_headerLength) + first * m_recordLength, buffer.data(), int64_t(buffer.size()));
    if (got < (index - first + 1) * m_recordLength)
        Fail(ErrorCode::TableDamaged, QStringLiteral("record %1 lies past the end of the file").arg(recno));
    const int64_t whole = got / m_recordLength;
    for (int64_t b = firstBlock; b < lastBlock; ++b) {
        const int64_t begin = (b - firstBlock) * m_blockRecords;
        if (begin >= whole)
            break;
        CacheSlot &target = m_slots[size_t(b % int64_t(m_slots.size()))];
        target.block = b;
        target.records = uint32_t(std::min<int64_t>(m_blockRecords, whole - begin));
        target.data.assign(buffer.begin() + begin * m_recordLength,
                           buffer.begin() + (begin + target.records) * m_recordLength);
    }
    m_lastBlock = block;
    CacheSlot &filled = m_slots[size_t(block % int64_t(m_slots.size()))];
    return filled.data.data() + size_t(within) * m_recordLength;
}

const char *DbfTable::KeptRecord(uint32_t recno)
{
    if (m_kept.used == 0)
        return nullptr;
    if (m_kept.counter != m_changeCounter) {
        DropKeptRecords();
        return nullptr;
    }
    if (m_mode != OpenMode::Exclusive) {
        // The header as it is now, not as the positioning call saw it: a
        // shared post writes its record, then the header's counter, then
        // the index, so an index entry found since then may already point
        // to the new record. Only through the header's mapping, where the
        // look costs no system call; until then the records are read.
        if (!m_headerMap.IsMapped())
            return nullptr;
        std::atomic_thread_fence(std::memory_order_acquire);
        const unsigned char *header = reinterpret_cast<const unsigned char *>(m_headerMap.Data());
        if (Get32(header + f::kOffRecordCount) != m_count || Get32(header + f::kOffChangeCounter) != m_changeCounter)
            return nullptr;
    }
    const size_t mask = m_kept.index.size() - 1;
    for (size_t i = KeptHome(recno, mask);; i = (i + 1) & mask) {
        const KeptRecords::Entry &entry = m_kept.index[i];
        if (entry.generation != m_kept.generation)
            return nullptr;
        if (entry.recno == recno)
            return m_kept.bytes.data() + size_t(entry.slot) * size_t(m_recordLength);
    }
}

void DbfTable::PrefetchKept(void *table, uint32_t recno)
{
    const DbfTable &self = *static_cast<const DbfTable *>(table);
    const KeptRecords &kept = self.m_kept;
    if (kept.used == 0)
        return;
    const size_t mask = kept.index.size() - 1;
    for (size_t i = KeptHome(recno, mask);; i = (i + 1) & mask) {
        const KeptRecords::Entry &entry = kept.index[i];
        if (entry.generation != kept.generation)
            return;
        if (entry.recno == recno) {
            const char *bytes = kept.bytes.data() + size_t(entry.slot) * size_t(self.m_recordLength);
            for (size_t offset = 0; offset < size_t(self.m_recordLength); offset += 64)
                __builtin_prefetch(bytes + offset);
            __builtin_prefetch(bytes + self.m_recordLength - 1);
            return;
        }
    }
}

void DbfTable::KeepRecord(uint32_t recno, const char *record)
{
    if (m_salvage || m_cacheBytes < m_recordLength)
        return;
    // From now on the entry a seek lands on asks at once for the kept
    // record's place and bytes, while the step goes on: at a large table
    // both lie outside the processor's caches, and the look and the copy
    // that follow then find them there.
    if (m_index && m_index->mdx)
        m_index->mdx->SetRecordHint(&DbfTable::PrefetchKept, this);
    if (m_kept.used > 0 && m_kept.counter != m_changeCounter)
        DropKeptRecords();
    if (int64_t(m_kept.used) >= m_cacheBytes / m_recordLength)
        DropKeptRecords();  // full: they start over
    m_kept.counter = m_changeCounter;
    // Room for all at once (taken from the system as it is used), so that a
    // record handed out stays where it is while others are kept.
    if (m_kept.bytes.capacity() == 0)
        m_kept.bytes.reserve(size_t(m_cacheBytes / m_recordLength) * size_t(m_recordLength));
    if ((size_t(m_kept.used) + 1) * 2 > m_kept.index.size()) {
        // Grown, the kept entries go into their new places.
        std::vector<KeptRecords::Entry> old = std::move(m_kept.index);
        m_kept.index.assign(std::max<size_t>(256, old.size() * 2), KeptRecords::Entry{});
        const size_t mask = m_kept.index.size() - 1;
        for (const KeptRecords::Entry &entry : old) {
            if (entry.generation != m_kept.generation)
                continue;
            size_t i = KeptHome(entry.recno, mask);
            while (m_kept.index[i].generation == m_kept.generation)
                i = (i + 1) & mask;
            m_kept.index[i] = entry;
        }
    }
    const size_t mask = m_kept.index.size() - 1;
    size_t i = KeptHome(recno, mask);
    while (m_kept.index[i].generation == m_kept.generation && m_kept.index[i].recno != recno)
        i = (i + 1) & mask;
    KeptRecords::Entry &entry = m_kept.index[i];
    if (entry.generation != m_kept.generation) {
        entry = {recno, m_kept.used++, m_kept.generation};
        const size_t needed = size_t(m_kept.used) * size_t(m_recordLength);
        if (m_kept.bytes.size() < needed)
            m_kept.bytes.resize(needed);
    }
    std::memcpy(m_kept.bytes.data() + size_t(entry.slot) * size_t(m_recordLength), record, size_t(m_recordLength));
}

void DbfTable::DropKeptRecords()
{
    if (m_kept.used == 0)
        return;
    m_kept.used = 0;
    // The entries of the old generation are free from now on; once in four
    // billion drops they are cleared.
    if (++m_kept.generation == 0) {
        std::fill(m_kept.index.begin(), m_kept.index.end(), KeptRecords::Entry{});
        m_kept.generation = 1;
    }
}

void DbfTable::ReadRecordFresh(uint32_t recno, char *out)
{
    if (m_index) {
        if (const char *own = m_index->BatchRecord(recno)) {
            std::memcpy(out, own, size_t(m_recordLength));
            return;
        }
    }
    m_file.ReadExactly(int64_t(m_headerLength) + int64_t(recno - 1) * m_recordLength, out, m_recordLength, "record");
}

void DbfTable::LoadCurrent(uint32_t recno)
{
    const char *record = FetchRecord(recno);
    if (record != m_current.data())
        std::memcpy(m_current.data(), record, size_t(m_recordLength));
    CheckRecordRead(recno, m_current.data());
    m_recno = recno;
}

void DbfTable::UpdateCachedRecord(uint32_t recno, const char *record)
{
    DropKeptRecords();
    if (m_slots.empty())
        return;
    const int64_t index = int64_t(recno) - 1;
    const int64_t block = index / m_blockRecords;
    const uint32_t within = uint32_t(index % m_blockRecords);
    CacheSlot &slot = m_slots[size_t(block % int64_t(m_slots.size()))];
    if (slot.block != block)
        return;
    if (within < slot.records) {
        std::memcpy(slot.data.data() + size_t(within) * m_recordLength, record, size_t(m_recordLength));
    } else if (within == slot.records && within < m_blockRecords) {
        slot.data.insert(slot.data.end(), record, record + m_recordLength);
        ++slot.records;
    }
}

void DbfTable::WriteRecordAt(uint32_t recno, const char *record, bool append)
{
    const int64_t offset = int64_t(m_headerLength) + int64_t(recno - 1) * m_recordLength;
    if (append) {
        // The record and the end mark after it in one write.
        std::vector<char> bytes(record, record + m_recordLength);
        bytes.push_back(f::kEndOfFile);
        m_file.WriteAt(offset, bytes.data(), int64_t(bytes.size()));
        FileReaches(offset + int64_t(bytes.size()));
    } else {
        m_file.WriteAt(offset, record, m_recordLength);
    }
    UpdateCachedRecord(recno, record);
}

// ---------------------------------------------------------------- navigation

bool DbfTable::RecordVisible() const
{
    return m_showDeleted || m_current[0] != f::kRecordDeleted;
}

void DbfTable::SetNoRecord()
{
    m_recno = 0;
    std::fill(m_current.begin(), m_current.end(), ' ');
}

bool DbfTable::RawFirst()
{
    uint32_t recno = 0;
    if (m_index && m_tag >= 0) {
        if (!IndexFirst(recno))
            return false;
    } else {
        if (m_count == 0)
            return false;
        recno = 1;
    }
    LoadCurrent(recno);
    return true;
}

bool DbfTable::RawLast()
{
    uint32_t recno = 0;
    if (m_index && m_tag >= 0) {
        if (!IndexLast(recno))
            return false;
    } else {
        if (m_count == 0)
            return false;
        recno = m_count;
    }
    LoadCurrent(recno);
    return true;
}

bool DbfTable::RawNext()
{
    uint32_t recno = 0;
    if (m_index && m_tag >= 0) {
        if (!IndexNext(recno))
            return false;
    } else {
        if (m_recno >= m_count)
            return false;
        recno = m_recno + 1;
    }
    LoadCurrent(recno);
    return true;
}

bool DbfTable::RawPrior()
{
    uint32_t recno = 0;
    if (m_index && m_tag >= 0) {
        if (!IndexPrior(recno))
            return false;
    } else {
        if (m_recno <= 1)
            return false;
        recno = std::min(m_recno - 1, m_count);
    }
    LoadCurrent(recno);
    return true;
}

void DbfTable::First()
{
    if (m_state != CursorState::Browse)
        Fail(ErrorCode::InvalidState, QStringLiteral("post or cancel the edit before moving"));
    CheckForChanges(true);
    m_bof = true;
    bool found = RawFirst();
    while (found && !RecordVisible())
        found = RawNext();
    m_eof = !found;
    if (!found)
        SetNoRecord();
}

void DbfTable::Last()
{
    if (m_state != CursorState::Browse)
        Fail(ErrorCode::InvalidState, QStringLiteral("post or cancel the edit before moving"));
    CheckForChanges(true);
    m_eof = true;
    bool found = RawLast();
    while (found && !RecordVisible())
        found = RawPrior();
    m_bof = !found;
    if (!found)
        SetNoRecord();
}

bool DbfTable::Next()
{
    if (m_state != CursorState::Browse)
        Fail(ErrorCode::InvalidState, QStringLiteral("post or cancel the edit before moving"));
    if (m_recno == 0) {
        m_eof = true;
        return false;
    }
    if (++m_stepsSinceCheck >= 256) {
        m_stepsSinceCheck = 0;
        CheckForChanges(false);
    }
    const uint32_t from = m_recno;
    bool found = RawNext();
    while (found && !RecordVisible())
        found = RawNext();
    if (!found) {
        // Stay on the last record, as a dataset does at its end.
        if (from <= m_count) {
            LoadCurrent(from);
            if (m_index && m_tag >= 0)
                IndexPositionOn(from);
        }
        m_eof = true;
        return false;
    }
    m_bof = false;
    m_eof = false;
    return true;
}

bool DbfTable::Prior()
{
    if (m_state != CursorState::Browse)
        Fail(ErrorCode::InvalidState, QStringLiteral("post or cancel the edit before moving"));
    if (m_recno == 0) {
        m_bof = true;
        return false;
    }
    if (++m_stepsSinceCheck >= 256) {
        m_stepsSinceCheck = 0;
        CheckForChanges(false);
    }
    const uint32_t from = m_recno;
    bool found = RawPrior();
    while (found && !RecordVisible())
        found = RawPrior();
    if (!found) {
        if (from <= m_count) {
            LoadCurrent(from);
            if (m_index && m_tag >= 0)
                IndexPositionOn(from);
        }
        m_bof = true;
        return false;
    }
    m_bof = false;
    m_eof = false;
    return true;
}

bool DbfTable::GoTo(uint32_t recno)
{
    if (m_state != CursorState::Browse)
        Fail(ErrorCode::InvalidState, QStringLiteral("post or cancel the edit before moving"));
    CheckForChanges(true);
    if (recno == 0 || recno > m_count)
        return false;
    LoadCurrent(recno);
    if (m_index && m_tag >= 0)
        IndexPositionOn(recno);
    m_eof = false;
    m_bof = false;
    return true;
}

bool DbfTable::IsEmpty()
{
    CheckForChanges(true);
    if (m_showDeleted)
        return m_count == 0;
    // Look at the records without moving the cursor (FetchRecord leaves the
    // current record as it is).
    bool visible = false;
    for (uint32_t recno = 1; recno <= m_count && !visible; ++recno) {
        const char flag = FetchRecord(recno)[0];
        CheckRecordRead(recno, &flag);
        visible = flag != f::kRecordDeleted;
    }
    return !visible;
}

// ---------------------------------------------------------------- fields

int DbfTable::FieldIndex(const QString &name) const
{
    return m_fieldByName.value(name.trimmed().toUpper(), -1);
}

int DbfTable::RequireField(const QString &name) const
{
    const int field = FieldIndex(name);
    if (field < 0)
        Fail(ErrorCode::FieldNotFound, QStringLiteral("no field \"%1\"").arg(name));
    return field;
}

void DbfTable::FailNoField(int field) const
{
    Fail(ErrorCode::FieldNotFound, QStringLiteral("no field number %1").arg(field));
}

const char *DbfTable::RecordBuffer() const
{
    return m_state == CursorState::Browse ? m_current.data() : m_edit.data();
}

bool DbfTable::IsDeleted() const
{
    return RecordBuffer()[0] == f::kRecordDeleted;
}

QByteArray DbfTable::RawField(int field) const
{
    const FieldInfo &info = Field(field);
    return QByteArray(RecordBuffer() + info.offset, info.length);
}

namespace {

bool BinaryNumber(const FieldInfo &info, const char *p, double *value)
{
    // dBASE 7 integers and doubles: big-endian with the sign bit flipped.
    if ((info.type == 'I' || info.type == '+') && info.length == 4) {
        uint32_t v = (uint32_t(uint8_t(p[0])) << 24) | (uint32_t(uint8_t(p[1])) << 16) |
                     (uint32_t(uint8_t(p[2])) << 8) | uint32_t(uint8_t(p[3]));
        *value = double(int32_t(v ^ 0x80000000u));
        return true;
    }
    if (info.type == 'O' && info.length == 8) {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | uint8_t(p[i]);
        v = (v & 0x8000000000000000ull) ? (v ^ 0x8000000000000000ull) : ~v;
        std::memcpy(value, &v, 8);
        return true;
    }
    return false;
}

}  // namespace

double DbfTable::GetDouble(int field, bool *isNull) const
{
    const FieldInfo &info = Field(field);
    const char *p = RecordBuffer() + info.offset;
    double value = 0;
    if (BinaryNumber(info, p, &value)) {
        if (isNull)
            *isNull = false;
        return value;
    }
    const QByteArray text = Trimmed(p, info.length);
    bool ok = false;
    value = text.isEmpty() ? 0.0 : text.toDouble(&ok);
    if (isNull)
        *isNull = !ok;
    return ok ? value : 0.0;
}

bool DbfTable::IsNull(int field) const
{
    const FieldInfo &info = Field(field);
    const char *p = RecordBuffer() + info.offset;
    switch (info.type) {
    case 'N':
    case 'F':
    case 'D': return Trimmed(p, info.length).isEmpty();
    case 'L': return *p == ' ' || *p == '?' || *p == '\0';
    case 'M':
    case 'B':
    case 'G': {
        const auto pending = m_pendingMemos.find(field);
        if (m_state != CursorState::Browse && pending != m_pendingMemos.end())
            return pending->second.isEmpty();
        const QByteArray pointer = Trimmed(p, info.length);
        if (pointer.isEmpty() || pointer == "0")
            return true;
        // Some writers store an empty memo as a block with only its end mark.
        return GetMemo(field).isEmpty();
    }
    default: return false;
    }
}

QDate DbfTable::GetDate(int field) const
{
    const FieldInfo &info = Field(field);
    const QByteArray text = Trimmed(RecordBuffer() + info.offset, info.length);
    if (text.size() != 8)
        return QDate();
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyyMMdd"));
}

bool DbfTable::GetBool(int field) const
{
    const FieldInfo &info = Field(field);
    const char c = RecordBuffer()[info.offset];
    return c == 'T' || c == 't' || c == 'Y' || c == 'y' || c == 'J' || c == 'j';
}

QByteArray DbfTable::GetMemo(int field) const
{
    const FieldInfo &info = Field(field);
    if (!IsMemoType(info.type))
        Fail(ErrorCode::InvalidArgument, QStringLiteral("field %1 is not a memo field").arg(info.name));
    if (m_state != CursorState::Browse) {
        const auto pending = m_pendingMemos.find(field);
        if (pending != m_pendingMemos.end())
            return pending->second;
    }
    const char *p = RecordBuffer() + info.offset;
    uint32_t block = 0;
    if (info.length == 4) {
        block = Get32(reinterpret_cast<const unsigned char *>(p));
    } else {
        const QByteArray text = Trimmed(p, info.length);
        if (text.isEmpty())
            return QByteArray();
        bool ok = false;
        const qulonglong value = text.toULongLong(&ok);
        if (!ok || value > UINT32_MAX)
            Fail(ErrorCode::MemoDamaged, QStringLiteral("field %1 holds no memo block number").arg(info.name));
        block = uint32_t(value);
    }
    if (block == 0)
        return QByteArray();
    if (!m_memo)
        Fail(ErrorCode::MemoDamaged, QStringLiteral("no memo file"));
    QByteArray data = m_memo->Read(block);
    if (data.isEmpty() && m_mode != OpenMode::Exclusive && m_state == CursorState::Browse && m_recno != 0
        && m_memo->IsBlanked(block))
        return MemoOfRecordNow(field);
    return data;
}

QByteArray DbfTable::MemoOfRecordNow(int field) const
{
    // Another handle gave this record's memo new blocks (or took it away)
    // after this handle read the record: the record as it is in the file
    // now says where the memo is.
    std::vector<char> record(static_cast<size_t>(m_recordLength));
    if (const char *own = m_index ? m_index->BatchRecord(m_recno) : nullptr)
        std::memcpy(record.data(), own, record.size());
    else
        m_file.ReadExactly(int64_t(m_headerLength) + int64_t(m_recno - 1) * m_recordLength, record.data(),
                           m_recordLength, "record");
    const uint32_t block = MemoPointer(m_fields[size_t(field)], record.data() + m_fields[size_t(field)].offset);
    return block == 0 ? QByteArray() : m_memo->Read(block);
}

QString DbfTable::GetMemoText(int field) const
{
    const QByteArray data = GetMemo(field);
    return DecodeWindows1252(data.constData(), int(data.size()));
}

QString DbfTable::GetString(int field) const
{
    const FieldInfo &info = Field(field);
    const char *p = RecordBuffer() + info.offset;
    switch (info.type) {
    case 'C': {
        int end = info.length;
        while (end > 0 && (p[end - 1] == ' ' || p[end - 1] == '\0'))
            --end;
        return DecodeWindows1252(p, end);
    }
    case 'M': return GetMemoText(field);
    case 'B':
    case 'G': return GetMemoText(field);
    case 'L': return IsNull(field) ? QString() : QString(GetBool(field) ? QLatin1Char('T') : QLatin1Char('F'));
    case 'I':
    case '+':
    case 'O': {
        double value = 0;
        BinaryNumber(info, p, &value);
        return QString::number(value, 'g', 17);
    }
    default: {
        const QByteArray text = Trimmed(p, info.length);
        return DecodeWindows1252(text.constData(), int(text.size()));
    }
    }
}

// ---------------------------------------------------------------- editing

void DbfTable::RequireEditing() const
{
    if (m_state == CursorState::Browse)
        Fail(ErrorCode::InvalidState, QStringLiteral("the table is not in edit or insert state"));
    if (m_mode == OpenMode::ReadOnly)
        Fail(ErrorCode::AccessDenied, QStringLiteral("the table is open read-only"));
}

char *DbfTable::EditField(int field)
{
    RequireEditing();
    const FieldInfo &info = Field(field);
    return m_edit.data() + info.offset;
}

bool DbfTable::TryLockRecord(uint32_t recno)
{
    if (m_mode == OpenMode::Exclusive || m_lockedRecords.count(recno))
        return true;
    if (!TryLockByte(m_file.Descriptor(), f::kLockRecordBase + recno, LockKind::Exclusive))
        return false;
    m_lockedRecords.insert(recno);
    return true;
}

void DbfTable::UnlockRecord(uint32_t recno)
{
    if (m_index && m_index->InBegunBatch() && recno <= m_index->batch->countBefore
        && m_index->batch->records.count(recno) && m_lockedRecords.count(recno)) {
        // Its change is not on file yet: another workstation must not edit
        // the record from its state before the batch.
        m_index->batch->locks.insert(recno);
        return;
    }
    if (m_lockedRecords.erase(recno))
        UnlockByte(m_file.Descriptor(), f::kLockRecordBase + recno);
}

bool DbfTable::IsRecordLockedElsewhere(uint32_t recno) const
{
    if (m_mode == OpenMode::Exclusive)
        return false;
    return IsByteLocked(m_file.Descriptor(), f::kLockRecordBase + recno, LockKind::Exclusive);
}

void DbfTable::Edit()
{
    if (m_mode == OpenMode::ReadOnly)
        Fail(ErrorCode::AccessDenied, QStringLiteral("the table is open read-only"));
    if (m_state != CursorState::Browse)
        return;
    if (m_recno == 0)
        Fail(ErrorCode::InvalidState, QStringLiteral("no current record to edit"));
    const uint32_t recno = m_recno;
    const bool hadLock = m_lockedRecords.count(recno) != 0;
    if (!TryLockRecord(recno))
        Fail(ErrorCode::RecordLocked, QStringLiteral("record %1 is locked by another user").arg(recno));
    try {
        CheckForChanges(true);
        m_edit.resize(size_t(m_recordLength));
        // Through the mapping the record is as fresh as a read (local file
        // systems); the record lock keeps other writers off it.
        if (m_mode == OpenMode::Exclusive || (m_mapAllowed && m_map.IsMapped()))
        {
            std::memcpy(m_edit.data(), FetchRecord(recno, true), size_t(m_recordLength));
            CheckRecordRead(recno, m_edit.data());
        }
        else
            ReadRecordFresh(recno, m_edit.data());
    } catch (...) {
        if (!hadLock)
            UnlockRecord(recno);
        throw;
    }
    m_editLockTaken = !hadLock;
    m_before = m_edit;
    m_current = m_edit;
    m_editRecno = recno;
    m_pendingMemos.clear();
    m_state = CursorState::Edit;
}

void DbfTable::Append()
{
    if (m_mode == OpenMode::ReadOnly)
        Fail(ErrorCode::AccessDenied, QStringLiteral("the table is open read-only"));
    if (m_state != CursorState::Browse)
        Fail(ErrorCode::InvalidState, QStringLiteral("post or cancel the edit first"));
    m_edit.assign(size_t(m_recordLength), ' ');
    m_before.clear();
    m_editRecno = 0;
    m_editLockTaken = false;
    m_pendingMemos.clear();
    m_state = CursorState::Insert;
}

void DbfTable::ReleaseEditLock()
{
    if (m_editLockTaken && m_editRecno != 0)
        UnlockRecord(m_editRecno);
    m_editLockTaken = false;
}

void DbfTable::Cancel()
{
    if (m_state == CursorState::Browse)
        return;
    ReleaseEditLock();
    m_pendingMemos.clear();
    m_state = CursorState::Browse;
}

void DbfTable::Post()
{
    RequireEditing();
    const bool insert = m_state == CursorState::Insert;
    const bool shared = m_mode == OpenMode::Shared;
    if (shared && m_index) {
        PostShared(insert);
    } else {
        WriteLockGuard guard(shared ? m_file.Descriptor() : -1, f::kLockWrite, m_file.Identity());
        if (shared) {
            unsigned char header[f::kHeaderSize];
            ReadHeaderImage(header);
            const uint32_t count = Get32(header + f::kOffRecordCount);
            const uint32_t counter = Get32(header + f::kOffChangeCounter);
            if (count != m_count || counter != m_changeCounter) {
                std::memcpy(m_header + 1, header + 1, f::kOffChangeCounter + 4 - 1);
                m_count = count;
                m_changeCounter = counter;
                InvalidateCache();
                IndexRefresh();
            }
        }
        IndexBeginWrite();
        MemoExtents freed;
        try {
            // An exclusive handle's edit rewrites a memo that fits into its
            // old blocks, in one journaled step with the record (new blocks
            // at every edit made the memo file grow without end); without an
            // index to journal through, it takes new blocks.
            const bool journalAlone = !shared && !insert && !m_pendingMemos.empty() && CanJournalMemosAlone();
            std::vector<std::pair<int64_t, QByteArray>> memosInPlace;
            WritePendingMemos(journalAlone ? &memosInPlace : nullptr, freed);
            uint32_t recno = m_editRecno;
            if (insert) {
                if (m_count == UINT32_MAX)
                    Fail(ErrorCode::InvalidState, QStringLiteral("the table is full"));
                recno = m_count + 1;
                WriteRecordAt(recno, m_edit.data(), true);
                m_count = recno;
            } else if (!memosInPlace.empty()) {
                WriteRecordWithMemosAlone(recno, memosInPlace);
            } else {
                WriteRecordAt(recno, m_edit.data(), false);
            }
            ++m_changeCounter;
            ++m_unwrittenPosts;
            IndexRecordChanged(recno, insert ? nullptr : m_before.data(), m_edit.data());
            if (shared) {
                IndexEndWrite();
                WriteHeader();
            } else if (m_unwrittenPosts >= kExclusiveBatch) {
                // The count goes out now and then; the index update stays
                // open until Flush or Close (the transaction byte says so):
                // a crash in between means a rebuild either way, and writing
                // the pages of every batch would write most of the tree again
                // and again.
                WriteHeader();
            }
            m_editRecno = recno;
        } catch (...) {
            if (shared)
                IndexAbandonWrite();
            throw;
        }
        BlankFreedMemos(freed);
    }
    ReleaseEditLock();
    m_pendingMemos.clear();
    m_current = m_edit;
    m_recno = m_editRecno;
    m_state = CursorState::Browse;
    m_eof = false;
    m_bof = false;
    if (m_index && m_tag >= 0)
        IndexPositionLater();
}

void DbfTable::WritePendingMemos(std::vector<std::pair<int64_t, QByteArray>> *inPlace, MemoExtents &freed)
{
    for (const auto &[field, data] : m_pendingMemos) {
        const FieldInfo &info = m_fields[size_t(field)];
        char *p = m_edit.data() + info.offset;
        const uint32_t oldBlock = MemoPointer(info, p);
        if (!m_memo)
            Fail(ErrorCode::MemoDamaged, QStringLiteral("no memo file"));
        // Rewritten in place only inside a journaled step: written before the
        // record outside one, a memo would change while its record stays old
        // when the writer is killed in between.
        // An exclusive handle has the file alone: a memo grown again also
        // takes back the blocks it gave up.
        MemoFile::WritePlan plan = m_memo->Write(oldBlock, data, inPlace != nullptr, m_mode == OpenMode::Exclusive);
        if (inPlace && plan.inPlaceOffset >= 0)
            inPlace->emplace_back(plan.inPlaceOffset, std::move(plan.inPlaceBytes));
        if (plan.freedLength > 0)
            freed.emplace_back(plan.freedOffset, plan.freedLength);
        const uint32_t block = plan.block;
        if (info.length == 4) {
            Put32(reinterpret_cast<unsigned char *>(p), block);
        } else if (block == 0) {
            std::memset(p, ' ', size_t(info.length));
        } else {
            const QByteArray digits = QByteArray::number(block).rightJustified(info.length, ' ');
            std::memcpy(p, digits.constData(), size_t(info.length));
        }
    }
}

void DbfTable::BlankFreedMemos(const MemoExtents &freed)
{
    // The post is done: a blank that fails leaves old bytes in unused
    // blocks, never a wrong record, so it does not fail the post.
    for (const auto &[offset, length] : freed) {
        try {
            m_memo->Blank(offset, length);
        } catch (const DbaseError &error) {
            qWarning("blanking old memo blocks of %s: %s", qPrintable(m_path), error.what());
        }
    }
}

void DbfTable::SetRawField(int field, const QByteArray &bytes)
{
    char *p = EditField(field);
    const FieldInfo &info = m_fields[size_t(field)];
    const int n = int(std::min<qsizetype>(bytes.size(), info.length));
    std::memcpy(p, bytes.constData(), size_t(n));
    std::memset(p + n, ' ', size_t(info.length - n));
}

void DbfTable::SetString(int field, const QString &text)
{
    const FieldInfo &info = Field(field);
    switch (info.type) {
    case 'C':
        // EditField, with the field already looked up.
        if (m_state == CursorState::Browse || m_mode == OpenMode::ReadOnly)
            RequireEditing();
        EncodeWindows1252Padded(text, m_edit.data() + info.offset, info.length);
        return;
    case 'M':
    case 'B':
    case 'G': SetMemoText(field, text); return;
    case 'N':
    case 'F': {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty()) {
            SetNull(field);
            return;
        }
        bool ok = false;
        const double value = trimmed.toDouble(&ok);
        if (!ok)
            Fail(ErrorCode::InvalidValue, QStringLiteral("\"%1\" is not a number for field %2").arg(text, info.name));
        SetDouble(field, value);
        return;
    }
    case 'D': {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty()) {
            SetNull(field);
            return;
        }
        const QDate date = QDate::fromString(trimmed, QStringLiteral("yyyyMMdd"));
        if (!date.isValid())
            Fail(ErrorCode::InvalidValue, QStringLiteral("\"%1\" is not a date for field %2").arg(text, info.name));
        SetDate(field, date);
        return;
    }
    case 'L': {
        const QString trimmed = text.trimmed().toUpper();
        if (trimmed.isEmpty()) {
            SetNull(field);
            return;
        }
        SetBool(field, trimmed.startsWith(QLatin1Char('T')) || trimmed.startsWith(QLatin1Char('Y')) ||
                           trimmed.startsWith(QLatin1Char('J')));
        return;
    }
    default: SetRawField(field, EncodeWindows1252(text)); return;
    }
}

void DbfTable::SetDouble(int field, double value)
{
    const FieldInfo &info = Field(field);
    if (info.type != 'N' && info.type != 'F') {
        SetString(field, QString::number(value, 'f', info.decimals));
        return;
    }
    if (!std::isfinite(value))
        Fail(ErrorCode::InvalidValue, QStringLiteral("field %1 cannot hold that number").arg(info.name));
    // Half away from zero, as the layer above rounds.
    const double scale = std::pow(10.0, info.decimals);
    const double rounded = std::round(value * scale) / scale;
    QByteArray text = QByteArray::number(rounded, 'f', info.decimals);
    if (text == "-0" || (text.startsWith("-0.") && text.count('0') == text.size() - 2))
        text.remove(0, 1);
    if (text.size() > info.length)
        Fail(ErrorCode::InvalidValue, QStringLiteral("%1 does not fit field %2 (width %3)")
                                          .arg(QString::fromLatin1(text), info.name)
                                          .arg(info.length));
    char *p = EditField(field);
    const int pad = info.length - int(text.size());
    std::memset(p, ' ', size_t(pad));
    std::memcpy(p + pad, text.constData(), size_t(text.size()));
}

void DbfTable::SetNull(int field)
{
    const FieldInfo &info = Field(field);
    if (IsMemoType(info.type)) {
        SetMemo(field, QByteArray());
        return;
    }
    std::memset(EditField(field), ' ', size_t(info.length));
}

void DbfTable::SetDate(int field, const QDate &date)
{
    const FieldInfo &info = Field(field);
    char *p = EditField(field);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999) {
        std::memset(p, ' ', size_t(info.length));
        return;
    }
    const QByteArray text = date.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    const int n = int(std::min<qsizetype>(text.size(), info.length));
    std::memcpy(p, text.constData(), size_t(n));
    std::memset(p + n, ' ', size_t(info.length - n));
}

void DbfTable::SetBool(int field, bool value)
{
    char *p = EditField(field);
    *p = value ? 'T' : 'F';
}

void DbfTable::SetMemo(int field, const QByteArray &data)
{
    const FieldInfo &info = Field(field);
    if (!IsMemoType(info.type))
        Fail(ErrorCode::InvalidArgument, QStringLiteral("field %1 is not a memo field").arg(info.name));
    RequireEditing();
    m_pendingMemos[field] = data;
}

void DbfTable::SetMemoText(int field, const QString &text)
{
    SetMemo(field, EncodeWindows1252(text));
}

void DbfTable::Delete()
{
    const bool wasBrowsing = m_state == CursorState::Browse;
    Edit();
    m_edit[0] = f::kRecordDeleted;
    if (wasBrowsing)
        Post();
}

void DbfTable::Recall()
{
    const bool wasBrowsing = m_state == CursorState::Browse;
    Edit();
    m_edit[0] = f::kRecordActive;
    if (wasBrowsing)
        Post();
}

// ---------------------------------------------------------------- pack, empty

void DbfTable::RewriteFile(bool keepRecords)
{
    if (m_mode != OpenMode::Exclusive)
        Fail(ErrorCode::TableInUse, QStringLiteral("the table must be open exclusively"));
    if (m_state != CursorState::Browse)
        Fail(ErrorCode::InvalidState, QStringLiteral("post or cancel the edit first"));
    Flush();

    const QString temp = m_path + QStringLiteral(".pak%1").arg(::getpid());
    QFile::remove(temp);
    FileHandle out = FileHandle::CreateNew(temp);
    uint32_t kept = 0;
    try {
        // The new file is locked exclusively before it takes the table's name.
        if (!TryLockByte(out.Descriptor(), f::kLockOpen, LockKind::Exclusive))
            Fail(ErrorCode::TableInUse, QStringLiteral("cannot lock the new table file"));
        QByteArray header(m_headerLength, Qt::Uninitialized);
        m_file.ReadExactly(0, header.data(), m_headerLength, "header");
        std::vector<char> batch;
        batch.reserve(size_t(m_recordLength) * 4096);
        int64_t writeAt = m_headerLength;
        for (uint32_t recno = 1; keepRecords && recno <= m_count; ++recno) {
            const char *record = FetchRecord(recno);
            batch.insert(batch.end(), record, record + m_recordLength);
            // Never a zero page of a file cut short into the new table.
            CheckRecordRead(recno, batch.data() + batch.size() - size_t(m_recordLength));
            if (record[0] == f::kRecordDeleted) {
                batch.resize(batch.size() - size_t(m_recordLength));
                continue;
            }
            ++kept;
            if (batch.size() >= size_t(m_recordLength) * 4096) {
                out.WriteAt(writeAt, batch.data(), int64_t(batch.size()));
                writeAt += int64_t(batch.size());
                batch.clear();
            }
        }
        batch.push_back(f::kEndOfFile);
        out.WriteAt(writeAt, batch.data(), int64_t(batch.size()));
        auto *h = reinterpret_cast<unsigned char *>(header.data());
        Put32(h + f::kOffRecordCount, kept);
        Put32(h + f::kOffChangeCounter, m_changeCounter + 1);
        // The old index does not fit the new record numbers: the new file
        // carries the mark until its index is rebuilt, so that a process
        // killed in between leaves a table whose next open rebuilds it.
        h[f::kOffTransaction] = m_index ? 1 : 0;
        out.WriteAt(0, header.constData(), header.size());
        out.Sync();
        // The old index no longer matches the record numbers: keep it marked
        // in update until it is rebuilt.
        IndexBeginWrite();
        if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(m_path).constData()) != 0)
            Fail(ErrorCode::IoError, QStringLiteral("cannot replace the table file"));
    } catch (...) {
        out.Close();
        QFile::remove(temp);
        throw;
    }
    UnmapRecords();
    m_file = std::move(out);
    m_count = kept;
    ++m_changeCounter;
    Put32(m_header + f::kOffRecordCount, m_count);
    Put32(m_header + f::kOffChangeCounter, m_changeCounter);
    InvalidateCache();
    if (!keepRecords && m_memo) {
        const QString memoPath = m_memo->Path();
        const MemoFile::Flavor flavor = m_memo->FileFlavor();
        const int blockSize = m_memo->BlockSize();
        m_memo.reset();
        QFile::remove(memoPath);
        MemoFile::Create(memoPath, flavor, blockSize);
        m_memo = MemoFile::Open(memoPath, flavor, false);
    }
    IndexRebuild();
    First();
}

void DbfTable::Pack()
{
    RewriteFile(true);
}

void DbfTable::EmptyTable()
{
    RewriteFile(false);
}

}  // namespace plonix::dbase
