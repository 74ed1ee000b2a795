#pragma once

// A system library that the programs load on first use instead of at start.
//
// libcurl, libcups and libfbclient each bring a long chain of libraries of
// their own (TLS, Kerberos, LDAP, Avahi, ...), and libcrypto, with libzip
// and libxlsxwriter that need it, is the costliest single library to
// relocate. Linked as usual, the loader maps and relocates all of them
// before main, in every start of every program, though most starts never
// send a mail, print to a queue, open a Firebird database, an archive or a
// workbook, or touch a stored password. libzint, libfreexl and libjpeg are
// small, but each is one more file to map and relocate before main for a
// QR code, an .xls list or a photo that few starts ever see. Our code calls these libraries
// through functions of the same names, compiled into each program with
// hidden visibility (so they are never exported or interposed); each looks
// up the library's own function on its first call. A library that cannot be
// loaded makes those calls fail the way the library itself reports failure,
// with the loader's reason.
//
// Thread-safe: the first use on any thread loads the library once.

#include <mutex>
#include <string>

namespace plonix::lazy {

class TLazyLibrary {
public:
    // `soname` as the loader finds it ("libcurl.so.4").
    explicit TLazyLibrary(const char *soname) : m_soname(soname) {}

    // The library's function, or nullptr when the library or the function
    // is missing (Error() then says which).
    void *Symbol(const char *name);
    // Whether the library is loaded (loads it when it is not yet).
    bool Loaded();
    // Why the library or a function of it could not be had; empty when
    // nothing failed.
    std::string Error();
    const char *Soname() const { return m_soname; }

private:
    void Load();

    const char *m_soname;
    std::once_flag m_once;
    std::mutex m_errorLock;
    void *m_handle = nullptr;
    std::string m_error;
};

// Looks the function up once and keeps it: `Fn` is the function type.
template <typename Fn>
Fn *Resolve(TLazyLibrary &library, const char *name, Fn *&cache)
{
    Fn *function = __atomic_load_n(&cache, __ATOMIC_ACQUIRE);
    if (function == nullptr) {
        function = reinterpret_cast<Fn *>(library.Symbol(name));
        __atomic_store_n(&cache, function, __ATOMIC_RELEASE);
    }
    return function;
}

}  // namespace plonix::lazy
