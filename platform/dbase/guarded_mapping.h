#pragma once

// A shared mapping of a table or index file that survives the file being cut
// short by another program. Data directories live on shared folders, where
// another program may truncate a .DBF or .MDX while we read it through a
// mapping; touching a mapped page that the file no longer holds raises SIGBUS,
// which would end the program. Pages of a GuardedMapping are instead replaced
// by zero-filled memory when that happens, and the mapping remembers it:
// every reader checks Faulted() after copying out of the mapping and reports
// the table as changed or damaged (and maps the file again) instead of using
// what it copied.
//
// The SIGBUS handler is installed once per process, on the first mapping;
// faults outside our mappings go to the handler that was there before (or end
// the program as they would have).

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace plonix::dbase {

class GuardedMapping {
public:
    GuardedMapping() = default;
    ~GuardedMapping() { Unmap(); }
    GuardedMapping(const GuardedMapping &) = delete;
    GuardedMapping &operator=(const GuardedMapping &) = delete;

    // Maps `length` bytes of `fd` from offset 0, read-only or also writable
    // (MAP_SHARED either way). False when the mapping cannot be made; the
    // caller then reads with pread.
    bool Map(int fd, std::size_t length, bool writable = false);
    void Unmap();

    bool IsMapped() const { return m_address != nullptr; }
    const char *Data() const { return static_cast<const char *>(m_address); }
    char *WritableData() const { return static_cast<char *>(m_address); }
    std::size_t Length() const { return m_length; }

    // True when an access since the mapping was made touched a page past the
    // end of the file: what was read there is zeros, not file contents.
    bool Faulted() const;

    struct Slot;

private:
    void *m_address = nullptr;
    std::size_t m_length = 0;
    Slot *m_slot = nullptr;
};

}  // namespace plonix::dbase
