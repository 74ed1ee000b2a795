#pragma once

// The .DBT memo file of a table: memo and blob fields keep a block number in
// the record and their data here. Reads both dBASE III memos (512-byte
// blocks, data up to a 0x1A end mark) and dBASE IV memos (block size from the
// header, each memo starting with FF FF 08 00 and its length). Writes in the
// flavour of the table: a memo is rewritten in place when the new data fits
// the blocks it had, else appended at the free-block pointer.
//
// Crash safety: appended data is written before the header's free-block
// pointer moves, and the caller writes the record that points to it last, so
// a process killed half-way leaves at most unused blocks. The caller holds
// the table's write lock around Write so that two writers never append at
// the same block.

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
    QByteArray Read(uint32_t block) const;

    // Stores `data` and returns its block number; empty data gives 0 (no memo).
    // With `inPlace` given, a memo that would be rewritten into the blocks
    // it had is not written: its offset and bytes are handed to the caller,
    // who writes them in the same journaled step as the record (so that a
    // post that never happened does not change the memo of the old record).
    struct InPlaceWrite {
        int64_t offset = -1;
        QByteArray bytes;
    };
    uint32_t Write(uint32_t oldBlock, const QByteArray &data, InPlaceWrite *inPlace = nullptr);
    void WriteRaw(int64_t offset, const char *data, int64_t length) { m_file.WriteAt(offset, data, length); }

private:
    MemoFile(FileHandle file, Flavor flavor);
    void ReadHeader();
    uint32_t BlocksInPlace(uint32_t block) const;

    FileHandle m_file;
    Flavor m_flavor;
    int m_blockSize = 512;
    bool m_readOnly = false;
};

}  // namespace plonix::dbase
