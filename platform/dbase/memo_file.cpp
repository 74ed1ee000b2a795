/*
 * Stores variable-length memo data in a file of fixed-size blocks, where a memo is named by the
 * number of its first block. Opening a file reads the header first, because the block size found
 * there turns block numbers into byte offsets everywhere else. Writing appends new data itself,
 * but for a rewrite over the old blocks, and for blocks no longer needed, it only returns a plan
 * with offsets and bytes. Zeros mark given-up space: a memo whose head is zeros reads as empty,
 * and zeroed blocks behind a memo can be taken back when it grows. Damage and refused requests are
 * reported by throwing DbaseError.
 */
#include "platform/dbase/memo_file.h"

#include "platform/dbase/dbase_error.h"
#include "platform/dbase/dbf_format.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace plonix::dbase {

namespace f = format;

namespace {

// Little-endian whatever the host order: bytes 10 02 00 00 (hex) give 528. The unsigned pointer
// matters, since a signed byte of 0x80 or more would sign-extend and spoil the higher bits.
uint32_t Get32(const unsigned char *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Inverse of Get32: 528 is stored as 10 02 00 00 (hex).
void Put32(char *p, uint32_t v)
{
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
    p[2] = char((v >> 16) & 0xFF);
    p[3] = char((v >> 24) & 0xFF);
}

}  // namespace

MemoFile::MemoFile(FileHandle file, Flavor flavor) : m_file(std::move(file)), m_flavor(flavor)
{
}

// The header is read before the object is handed out, so a caller never gets a memo file whose
// block size is unchecked. If that throws, the unique_ptr releases the half-opened object.
std::unique_ptr<MemoFile> MemoFile::Open(const QString &path, Flavor flavor, bool readOnly)
{
    FileHandle file = FileHandle::Open(path, readOnly ? FileHandle::Access::ReadOnly : FileHandle::Access::ReadWrite);
    std::unique_ptr<MemoFile> memo(new MemoFile(std::move(file), flavor));
    memo->m_readOnly = readOnly;
    memo->ReadHeader();
    return memo;
}

// For Dbase3 the caller's block size is ignored, as that header has no field for it. For Dbase4 it
// must be large enough for the header fields and fit in 16 bits, the width of its field.
void MemoFile::Create(const QString &path, Flavor flavor, int blockSize)
{
    if (flavor == Flavor::Dbase3)
        blockSize = f::kMemoDefaultBlockSize;
    // The header fills exactly one block, so the first memo goes to block 1, which is what the
    // next-free field says.
    QByteArray header(blockSize, '\0');
    Put32(header.data() + f::kMemoOffNextFree, 1);
    if (flavor == Flavor::Dbase4) {
        const QByteArray name = QFileInfo(path).completeBaseName().toUpper().toLatin1().left(8);
        std::memcpy(header.data() + f::kMemoOffDbfName, name.constData(), size_t(name.size()));
        header[f::kMemoOffBlockSize] = char(blockSize & 0xFF);
        header[f::kMemoOffBlockSize + 1] = char((blockSize >> 8) & 0xFF);
    } else {
        header[f::kMemoOffVersion] = 3;
    }
    if (QFileInfo::exists(path))
        throw DbaseError(ErrorCode::AlreadyExists, path, QStringLiteral("memo file exists"));
    WriteFileAtomically(path, header);
}

void MemoFile::ReadHeader()
{
    unsigned char header[f::kMemoHeaderBytes] = {};
    const int64_t got = m_file.ReadAt(0, header, sizeof header);
    if (got < int64_t(sizeof header))
        throw DbaseError(ErrorCode::MemoDamaged, m_file.Path(), QStringLiteral("memo header truncated"));
    m_blockSize = f::kMemoDefaultBlockSize;
    if (m_flavor == Flavor::Dbase4) {
        // Low byte first: 00 02 (hex) means 512. Zero means the size was not recorded, and the
        // default set above stays.
        const int size = header[f::kMemoOffBlockSize] | (header[f::kMemoOffBlockSize + 1] << 8);
        if (size != 0)
            m_blockSize = size;
    }
    if (m_blockSize < f::kMemoMinBlockSize)
        throw DbaseError(ErrorCode::MemoDamaged, m_file.Path(),
                         QStringLiteral("memo block size %1 is too small").arg(m_blockSize));
}

// Block 0 is the header, so as a pointer it means "no memo" and gives an empty result. The layout
// is chosen by what the block holds, not by m_flavor: a signature means a stored length, anything
// else is scanned for an end mark.
QByteArray MemoFile::Read(uint32_t block) const
{
    if (block == 0)
        return QByteArray();
    const int64_t size = m_file.Size();
    const int64_t offset = int64_t(block) * m_blockSize;
    if (offset >= size)
        throw DbaseError(ErrorCode::MemoDamaged, m_file.Path(),
                         QStringLiteral("memo pointer %1 lies past the end of the memo file").arg(block));
    unsigned char head[f::kMemoBlockHeader] = {};
    // Fewer bytes than a block header may remain at the end of the file. Such a short memo skips
    // both header checks and is scanned for its end mark.
    const int64_t got = m_file.ReadAt(offset, head, sizeof head);
    // Blanked: the memo was replaced or removed (a record read before that
    // still points here).
    if (got == int64_t(sizeof head) && std::all_of(std::begin(head), std::end(head), [](unsigned char c) { return c == 0; }))
        return QByteArray();
    if (got == int64_t(sizeof head) && std::memcmp(head, f::kMemoBlockSignature, 4) == 0) {
        const uint32_t length = Get32(head + f::kMemoOffLength);
        // The lower bound keeps the subtraction below from wrapping, as the stored length includes
        // the block header. The sum is 64-bit so that a huge length cannot wrap past the size
        // check.
        if (length < uint32_t(f::kMemoBlockHeader) || length > f::kMaxMemoLength ||
            offset + int64_t(length) > size)
            throw DbaseError(ErrorCode::MemoDamaged, m_file.Path(),
                             QStringLiteral("memo at block %1 has a length (%2) that runs past the end")
                                 .arg(block)
                                 .arg(length));
        QByteArray data(int(length - f::kMemoBlockHeader), Qt::Uninitialized);
        m_file.ReadExactly(offset + f::kMemoBlockHeader, data.data(), data.size(), "memo");
        return data;
    }
    // dBASE III style: the data runs to the first end mark.
    QByteArray data;
    int64_t pos = offset;
    std::vector<char> chunk(size_t(std::max(m_blockSize, 16 * 1024)));
    while (pos < size) {
        const int64_t n = m_file.ReadAt(pos, chunk.data(), int64_t(chunk.size()));
        if (n <= 0)
            break;
        const void *end = std::memchr(chunk.data(), f::kMemoEnd3, size_t(n));
        if (end) {
            data.append(chunk.data(), static_cast<const char *>(end) - chunk.data());
            return data;
        }
        data.append(chunk.data(), int(n));
        // A missing end mark would otherwise pull the rest of the file into memory. Leaving the
        // loop ends in the exception below.
        if (data.size() > qsizetype(f::kMaxMemoLength))
            break;
        pos += n;
    }
    throw DbaseError(ErrorCode::MemoDamaged, m_file.Path(),
                     QStringLiteral("memo at block %1 has no end mark").arg(block));
}

uint32_t MemoFile::BlocksInPlace(uint32_t block) const
{
    // How many blocks the memo at `block` may be rewritten into; 0 when unknown.
    const int64_t size = m_file.Size();
    const int64_t offset = int64_t(block) * m_blockSize;
    if (block == 0 || offset >= size)
        return 0;
    try {
        unsigned char head[f::kMemoBlockHeader] = {};
        if (m_file.ReadAt(offset, head, sizeof head) == int64_t(sizeof head) &&
            std::memcmp(head, f::kMemoBlockSignature, 4) == 0) {
            const uint32_t length = Get32(head + f::kMemoOffLength);
            if (length < uint32_t(f::kMemoBlockHeader) || offset + int64_t(length) > size)
                return 0;
            // Rounded up to whole blocks: with 512-byte blocks a length of 513 gives 2.
            return uint32_t((int64_t(length) + m_blockSize - 1) / m_blockSize);
        }
        // Without a signature the extent is known only by reading to the end mark, which takes one
        // more byte. With 512-byte blocks, 511 bytes of data fit in 1 block and 512 need 2. A
        // failed read counts as unknown, which makes Write append.
        const QByteArray old = Read(block);
        return uint32_t((int64_t(old.size()) + 1 + m_blockSize - 1) / m_blockSize);
    } catch (const DbaseError &) {
        return 0;
    }
}

bool MemoFile::FreeBlocksFollow(uint32_t block, uint32_t count) const
{
    // The blocks right after a memo's last one belong to no other memo until
    // the next one that starts there (a memo's blocks follow its first one),
    // so blocks of nothing but zeros there are blocks a memo gave up.
    if (count == 0)
        return true;
    const int64_t offset = int64_t(block) * m_blockSize;
    const int64_t length = int64_t(count) * m_blockSize;
    if (offset + length > m_file.Size())
        return false;
    // Filled with ones so that a byte the read did not deliver cannot pass for a free one.
    std::vector<char> bytes(size_t(length), '\1');
    if (m_file.ReadAt(offset, bytes.data(), length) != length)
        return false;
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

// On return the appended data is already in the file, whereas in-place bytes and freed ranges are
// only described in the plan. Either flag being false narrows the choice towards appending.
MemoFile::WritePlan MemoFile::Write(uint32_t oldBlock, const QByteArray &data, bool mayRewriteInPlace,
                                    bool mayTakeFreedBlocksAfter)
{
    if (m_readOnly)
        throw DbaseError(ErrorCode::AccessDenied, m_file.Path(), QStringLiteral("memo file opened read-only"));
    if (uint32_t(data.size()) > f::kMaxMemoLength)
        throw DbaseError(ErrorCode::InvalidValue, m_file.Path(), QStringLiteral("memo too large"));

    WritePlan plan;
    const uint32_t oldBlocks = oldBlock != 0 ? BlocksInPlace(oldBlock) : 0;
    // Records the tail of the old run beyond the blocks kept. With 512-byte blocks, an old memo of
    // 3 blocks at block 5 that keeps 1 frees 1024 bytes from offset 3072.
    const auto freeFrom = [&](uint32_t keptBlocks) {
        if (oldBlocks > keptBlocks) {
            plan.freedOffset = (int64_t(oldBlock) + keptBlocks) * m_blockSize;
            plan.freedLength = int64_t(oldBlocks - keptBlocks) * m_blockSize;
        }
    };
    // An empty memo takes no block at all: the whole old run is freed and plan.block keeps its
    // default.
    if (data.isEmpty()) {
        freeFrom(0);
        return plan;
    }

    QByteArray bytes;
    if (m_flavor == Flavor::Dbase4) {
        bytes.reserve(data.size() + f::kMemoBlockHeader + f::kMemoTerminatorLength);
        bytes.append(reinterpret_cast<const char *>(f::kMemoBlockSignature), 4);
        char len[4];
        // The stored length counts the block header but not the end marks, matching what Read
        // subtracts.
        Put32(len, uint32_t(data.size() + f::kMemoBlockHeader));
        bytes.append(len, 4);
        bytes.append(data);
        bytes.append(f::kMemoTerminatorLength, f::kMemoEnd4);
    } else {
        bytes = data;
        bytes.append(f::kMemoTerminatorLength, f::kMemoEnd3);
    }
    // With 512-byte blocks, 600 bytes need 2 blocks and get 424 zeros of padding.
    const uint32_t needed = uint32_t((bytes.size() + m_blockSize - 1) / m_blockSize);
    // Whole blocks: the rest of the last one is zeros, never what was there.
    bytes.append(int(needed) * m_blockSize - bytes.size(), '\0');

    // A memo that shrank gave up its last blocks (zeros since); grown again,
    // it takes them back instead of new blocks at the end of the file.
    const bool fits = oldBlock != 0 && oldBlocks > 0
                      && (needed <= oldBlocks
                          || (mayTakeFreedBlocksAfter && FreeBlocksFollow(oldBlock + oldBlocks, needed - oldBlocks)));
    // The file is left untouched here, so the old memo stays readable until the plan is carried
    // out.
    if (mayRewriteInPlace && fits) {
        plan.block = oldBlock;
        plan.inPlaceOffset = int64_t(oldBlock) * m_blockSize;
        plan.inPlaceBytes = bytes;
        freeFrom(needed);
        return plan;
    }

    unsigned char header[4] = {};
    m_file.ReadExactly(f::kMemoOffNextFree, header, 4, "memo header");
    const uint32_t nextFree = Get32(header);
    const int64_t size = m_file.Size();
    // Rounded up so new data starts on a block boundary: 1300 bytes with 512-byte blocks give
    // block 3. At least 1, because block 0 is the header.
    const int64_t endBlock = std::max<int64_t>((size + m_blockSize - 1) / m_blockSize, 1);
    // New data goes at the end of the file. A pointer into the middle heads a
    // dBASE IV free-block chain whose run lengths we do not trust: it stays.
    // A pointer past the end is damage: following it would leave a hole.
    const bool pointerAtEnd = nextFree == 0 || int64_t(nextFree) >= endBlock;
    const int64_t block = endBlock;
    // Block numbers and the next-free field are 32 bits wide, so the block after the new memo must
    // be representable too.
    if (block + needed > int64_t(UINT32_MAX))
        throw DbaseError(ErrorCode::InvalidValue, m_file.Path(), QStringLiteral("memo file full"));
    // Data goes before the pointer: if this write throws, the header still holds its old value.
    m_file.WriteAt(block * m_blockSize, bytes.constData(), bytes.size());
    if (pointerAtEnd) {
        char next[4];
        Put32(next, uint32_t(block + needed));
        m_file.WriteAt(f::kMemoOffNextFree, next, 4);
    }
    plan.block = uint32_t(block);
    // The memo has moved, so its entire old run is given up.
    freeFrom(0);
    return plan;
}

void MemoFile::Blank(int64_t offset, int64_t length)
{
    if (length <= 0)
        return;
    // Never past the end: a blank must not make the file grow.
    length = std::min(length, m_file.Size() - offset);
    static const std::vector<char> zeros(64 * 1024, '\0');
    // An offset at or past the end leaves length zero or negative, and nothing is written.
    // Otherwise 150000 bytes go out as 65536, 65536 and 18928.
    while (length > 0) {
        const int64_t n = std::min<int64_t>(length, int64_t(zeros.size()));
        m_file.WriteAt(offset, zeros.data(), n);
        offset += n;
        length -= n;
    }
}

// Uses the same all-zero head test as Read. False is also the answer for block 0 and for a head
// cut short by the end of the file, so it does not prove that a memo is there.
bool MemoFile::IsBlanked(uint32_t block) const
{
    unsigned char head[f::kMemoBlockHeader] = {};
    if (block == 0 || m_file.ReadAt(int64_t(block) * m_blockSize, head, sizeof head) != int64_t(sizeof head))
        return false;
    return std::all_of(std::begin(head), std::end(head), [](unsigned char c) { return c == 0; });
}

}  // namespace plonix::dbase
