// The libzint functions of the QR codes on the delivery notes (logistics),
// loaded on first use (lazy_library.h): only a printed or sent delivery note
// draws one, and most starts of the programs draw none. Without the library
// no symbol is made (ZBarcode_Create answers none, as when the library has
// no memory for one); a symbol's encode and buffer calls answer
// ZINT_ERROR_MEMORY with the loader's reason in its error text.

#include <zint.h>

#include "platform/lazy_libraries/lazy_library.h"

#include <cstdio>
#include <string>

using plonix::lazy::Resolve;
using plonix::lazy::TLazyLibrary;

namespace {

TLazyLibrary &Zint()
{
    static TLazyLibrary library(PLONIX_ZINT_SONAME);
    return library;
}

int ZintMissing(zint_symbol *symbol)
{
    if (symbol != nullptr) {
        std::snprintf(symbol->errtxt, sizeof symbol->errtxt, "%s", Zint().Error().c_str());
    }
    return ZINT_ERROR_MEMORY;
}

}  // namespace

extern "C" {

zint_symbol *ZBarcode_Create(void)
{
    static decltype(&::ZBarcode_Create) real = nullptr;
    if (Resolve(Zint(), "ZBarcode_Create", real) == nullptr) {
        return nullptr;
    }
    return real();
}

void ZBarcode_Delete(zint_symbol *symbol)
{
    static decltype(&::ZBarcode_Delete) real = nullptr;
    if (Resolve(Zint(), "ZBarcode_Delete", real) != nullptr) {
        real(symbol);
    }
}

int ZBarcode_Encode(zint_symbol *symbol, const unsigned char *source, int length)
{
    static decltype(&::ZBarcode_Encode) real = nullptr;
    if (Resolve(Zint(), "ZBarcode_Encode", real) == nullptr) {
        return ZintMissing(symbol);
    }
    return real(symbol, source, length);
}

int ZBarcode_Buffer(zint_symbol *symbol, int rotate_angle)
{
    static decltype(&::ZBarcode_Buffer) real = nullptr;
    if (Resolve(Zint(), "ZBarcode_Buffer", real) == nullptr) {
        return ZintMissing(symbol);
    }
    return real(symbol, rotate_angle);
}

}  // extern "C"
