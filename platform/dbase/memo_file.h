#pragma once

// The .DBT memo file of a table: memo and blob fields keep a block number in
// the record and their data here. Reads both dBASE III memos (512-byte
// blocks, data up to a 0x1A end mark) and dBASE IV memos (block size from the
// header, each memo starting with FF FF 08 00 and its length). Writes in the
// flavour of the table: a memo is rewritten into the blocks it had when the
// new data fits them and the caller writes that in one journaled step with
// the record (a writer that has the file alone counts the blocks of zeros
// after them too); otherwise it is appended at the end of the file.
//
// Crash safety: appended data is written before the header's free-block
// pointer moves, and the caller writes the record that points to it last, so
// a process killed half-way leaves at most unused blocks and the old memo
// with the old record. The old memo's blocks, which the record no longer
// points to, are blanked (zeros) by the caller once the record is written:
// a replaced or removed memo leaves none of its bytes in the file. The caller
// holds the table's write lock around Write and Blank so that two writers
// never append at the same block.

#include "platform/dbase/dbf_io.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace plonix::dbase {

class MemoFile {
public:
    enum class Flavor { Dbase3, Dbase4 };

    static std::unique_ptr<MemoFile> Open(const QString &path, Flavor flavor, bool readOnly);
    // Writes an empty memo file (header block only), replacing none: fails when it exists.
    static void Create(const QString &path, Flavor flavor, int blockSize = 512);

    Flavor FileFlavor() const { return m_flavor; }
    int BlockSize() const { return m_blockSize; }
    const QString &Path() const { return m_file.Path(); }

    // The data of the memo at `block` (block 0 is "no memo" and gives an empty array).
    // Throws MemoDamaged for a pointer past the end, a length that lies, a missing end mark.
    // A blanked block (IsBlanked) reads as no memo.
    QByteArray Read(uint32_t block) const;

    // How a memo is stored (Write): the block the record is to point to (0
    // for no memo); a rewrite into the memo's own blocks that the caller
    // writes itself, in the same journaled step as the record (offset -1:
    // none); and the old blocks the record no longer needs, for the caller to
    // Blank after the record is written (length 0: none).
    struct WritePlan {
        uint32_t block = 0;
        int64_t inPlaceOffset = -1;
        QByteArray inPlaceBytes;
        int64_t freedOffset = -1;
        int64_t freedLength = 0;
    };
    // Stores `data` (empty: no memo) for a record whose memo was at
    // `oldBlock` (0: none). New blocks are written at once. Only with
    // `mayRewriteInPlace` may data that fits the old blocks go back into
    // them; the bytes handed back then fill its last block with zeros. With
    // `mayTakeFreedBlocksAfter` the old blocks reach on over the blocks of
    // zeros that follow them (blocks the memo gave up when it shrank): for a
    // writer that has the file alone, since a handle that read the record
    // earlier could take such a block for the start of its memo.
    WritePlan Write(uint32_t oldBlock, const QByteArray &data, bool mayRewriteInPlace,
                    bool mayTakeFreedBlocksAfter = false);
    // Overwrites [offset, offset + length) with zeros.
    void Blank(int64_t offset, int64_t length);
    // True when the block reads as blanked: its first bytes are zeros, which
    // neither kind of memo starts with.
    bool IsBlanked(uint32_t block) const;
    void WriteRaw(int64_t offset, const char *data, int64_t length) { m_file.WriteAt(offset, data, length); }

private:
    MemoFile(FileHandle file, Flavor flavor);
    void ReadHeader();
    uint32_t BlocksInPlace(uint32_t block) const;
    // Whether the `count` blocks from `block` lie inside the file and hold nothing but zeros.
    bool FreeBlocksFollow(uint32_t block, uint32_t count) const;

    FileHandle m_file;
    Flavor m_flavor;
    int m_blockSize = 512;
    bool m_readOnly = false;
};

}  // namespace plonix::dbase
