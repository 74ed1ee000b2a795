#pragma once

// The records this program posts through the table layer (TDbfTb), per
// table file, for a reader that follows what changed in a table between two
// of its looks instead of reading all of it again.
//
// A log follows one file (the engine's path, as TDbfTb opens it) from its
// construction on: every post of any TDbfTb handle on that path adds its
// record number. With the table's change counter (which every post of any
// handle, in any process, moves by one) the reader knows whether the log is
// the whole story: when the counter moved by exactly Posts() since the
// reader's last look, nothing but the logged records changed; otherwise
// another program, a handle of the engine itself or a pack wrote the file,
// and the reader must look at all of it again.
//
// Window thread only, as the table layer. A log cannot be copied; it stops
// following when it is destroyed.

#include <QString>

#include <cstdint>
#include <vector>

namespace plonix::dbase {
class DbfTable;
}

class TTableWriteLog {
public:
    explicit TTableWriteLog(const QString &tablePath);
    ~TTableWriteLog();
    TTableWriteLog(const TTableWriteLog &) = delete;
    TTableWriteLog &operator=(const TTableWriteLog &) = delete;

    const QString &TablePath() const { return m_path; }
    // The posts since construction or the last Clear, and their records (a
    // record posted twice is there twice). Complete() is false when more
    // records were posted than the log keeps (kMaxRecords): the record
    // numbers are then no longer all there.
    std::uint64_t Posts() const { return m_posts; }
    const std::vector<std::uint32_t> &Records() const { return m_records; }
    bool Complete() const { return m_complete; }
    void Clear();

    static constexpr std::size_t kMaxRecords = 1 << 20;

    // Called by the table layer after each post of `engine`.
    static void NotePost(const plonix::dbase::DbfTable &engine);

private:
    void Add(std::uint32_t recno);

    QString m_path;
    std::uint64_t m_posts = 0;
    std::vector<std::uint32_t> m_records;
    bool m_complete = true;
};
