#include "platform/lazy_libraries/lazy_library.h"

#include <dlfcn.h>

namespace plonix::lazy {

void TLazyLibrary::Load()
{
    std::call_once(m_once, [this] {
        // RTLD_LOCAL: the library's names stay out of the global scope, so
        // they never meet our functions of the same names.
        m_handle = dlopen(m_soname, RTLD_NOW | RTLD_LOCAL);
        if (m_handle == nullptr) {
            const char *reason = dlerror();
            std::lock_guard<std::mutex> lock(m_errorLock);
            m_error = std::string(m_soname) + ": " + (reason ? reason : "kan niet geladen worden");
        }
    });
}

bool TLazyLibrary::Loaded()
{
    Load();
    return m_handle != nullptr;
}

void *TLazyLibrary::Symbol(const char *name)
{
    if (!Loaded()) {
        return nullptr;
    }
    void *symbol = dlsym(m_handle, name);
    if (symbol == nullptr) {
        std::lock_guard<std::mutex> lock(m_errorLock);
        m_error = std::string(m_soname) + ": " + name + " ontbreekt";
    }
    return symbol;
}

std::string TLazyLibrary::Error()
{
    std::lock_guard<std::mutex> lock(m_errorLock);
    return m_error;
}

}  // namespace plonix::lazy
