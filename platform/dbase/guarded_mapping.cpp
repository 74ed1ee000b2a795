#include "platform/dbase/guarded_mapping.h"

#include <mutex>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

namespace plonix::dbase {

// One registered mapping. The signal handler reads the table without locks,
// so every field is an atomic and a slot is published (begin/end) only after
// it is claimed.
struct GuardedMapping::Slot {
    std::atomic<bool> used{false};
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> faulted{false};
};

namespace {

// Enough for every table and index a program keeps open at once; a mapping
// that finds no free slot is not made (the caller reads with pread).
constexpr std::size_t kSlots = 4096;
GuardedMapping::Slot g_slots[kSlots];
std::uintptr_t g_pageSize = 4096;
struct sigaction g_previous {};
std::once_flag g_installed;

void PassOn(int signal, siginfo_t *info, void *context)
{
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction) {
            g_previous.sa_sigaction(signal, info, context);
            return;
        }
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
        return;
    }
    // No handler before us: the default action, as if we were not here. The
    // faulting access runs again on return and ends the program.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGBUS, &dfl, nullptr);
}

void OnBusError(int signal, siginfo_t *info, void *context)
{
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (GuardedMapping::Slot &slot : g_slots) {
        if (!slot.used.load(std::memory_order_acquire))
            continue;
        const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
        if (address < begin || address >= end)
            continue;
        // The page the file lost becomes zeros; the access is repeated on
        // return and the reader sees the fault flag afterwards.
        const std::uintptr_t page = address & ~(g_pageSize - 1);
        void *replaced = ::mmap(reinterpret_cast<void *>(page), g_pageSize, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (replaced == MAP_FAILED)
            break;
        slot.faulted.store(true, std::memory_order_release);
        return;
    }
    PassOn(signal, info, context);
}

void Install()
{
    const long size = ::sysconf(_SC_PAGESIZE);
    if (size > 0)
        g_pageSize = std::uintptr_t(size);
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &g_previous);
}

GuardedMapping::Slot *Claim()
{
    for (GuardedMapping::Slot &slot : g_slots) {
        bool expected = false;
        if (!slot.used.load(std::memory_order_relaxed)
            && slot.used.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
            return &slot;
    }
    return nullptr;
}

}  // namespace

bool GuardedMapping::Map(int fd, std::size_t length, bool writable)
{
    Unmap();
    if (length == 0)
        return false;
    std::call_once(g_installed, Install);
    Slot *slot = Claim();
    if (!slot)
        return false;
    // Published empty first: the handler never matches a half-made slot.
    slot->begin.store(0, std::memory_order_release);
    slot->end.store(0, std::memory_order_release);
    slot->faulted.store(false, std::memory_order_release);
    void *address = ::mmap(nullptr, length, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
    if (address == MAP_FAILED) {
        slot->used.store(false, std::memory_order_release);
        return false;
    }
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(address);
    slot->begin.store(begin, std::memory_order_release);
    slot->end.store(begin + length, std::memory_order_release);
    m_address = address;
    m_length = length;
    m_slot = slot;
    return true;
}

void GuardedMapping::Unmap()
{
    if (!m_address)
        return;
    // Out of the table before the range is given back, so that a later
    // mapping at the same address is never taken for this one.
    m_slot->end.store(0, std::memory_order_release);
    m_slot->begin.store(0, std::memory_order_release);
    ::munmap(m_address, m_length);
    m_slot->faulted.store(false, std::memory_order_release);
    m_slot->used.store(false, std::memory_order_release);
    m_address = nullptr;
    m_length = 0;
    m_slot = nullptr;
}

bool GuardedMapping::Faulted() const
{
    return m_slot && m_slot->faulted.load(std::memory_order_acquire);
}

}  // namespace plonix::dbase
