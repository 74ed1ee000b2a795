// The libfreexl functions that read the auction's conversion lists (.xls,
// masters), loaded on first use (lazy_library.h): only those conversions
// read a workbook from outside. Without the library no workbook opens:
// freexl_open answers FREEXL_FILE_NOT_FOUND (the file cannot be read) and
// leaves the handle empty, and the calls on a handle answer
// FREEXL_INVALID_HANDLE, as the library answers for a handle it never gave.

#include <freexl.h>

#include "platform/lazy_libraries/lazy_library.h"

using plonix::lazy::Resolve;
using plonix::lazy::TLazyLibrary;

namespace {

TLazyLibrary &FreeXl()
{
    static TLazyLibrary library(PLONIX_FREEXL_SONAME);
    return library;
}

}  // namespace

#define PLONIX_FREEXL_FORWARD(name, failure, ...)                                                                   \
    static decltype(&::name) real = nullptr;                                                                        \
    if (Resolve(FreeXl(), #name, real) == nullptr) {                                                                \
        return failure;                                                                                             \
    }                                                                                                               \
    return real(__VA_ARGS__)

extern "C" {

int freexl_open(const char *path, const void **xls_handle)
{
    static decltype(&::freexl_open) real = nullptr;
    if (Resolve(FreeXl(), "freexl_open", real) == nullptr) {
        if (xls_handle == nullptr) {
            return FREEXL_NULL_HANDLE;
        }
        *xls_handle = nullptr;
        return FREEXL_FILE_NOT_FOUND;
    }
    return real(path, xls_handle);
}

int freexl_close(const void *xls_handle) { PLONIX_FREEXL_FORWARD(freexl_close, FREEXL_INVALID_HANDLE, xls_handle); }

int freexl_get_info(const void *xls_handle, unsigned short what, unsigned int *info)
{
    PLONIX_FREEXL_FORWARD(freexl_get_info, FREEXL_INVALID_HANDLE, xls_handle, what, info);
}

int freexl_select_active_worksheet(const void *xls_handle, unsigned short sheet_index)
{
    PLONIX_FREEXL_FORWARD(freexl_select_active_worksheet, FREEXL_INVALID_HANDLE, xls_handle, sheet_index);
}

int freexl_worksheet_dimensions(const void *xls_handle, unsigned int *rows, unsigned short *columns)
{
    PLONIX_FREEXL_FORWARD(freexl_worksheet_dimensions, FREEXL_INVALID_HANDLE, xls_handle, rows, columns);
}

int freexl_get_cell_value(const void *xls_handle, unsigned int row, unsigned short column, FreeXL_CellValue *value)
{
    PLONIX_FREEXL_FORWARD(freexl_get_cell_value, FREEXL_INVALID_HANDLE, xls_handle, row, column, value);
}

}  // extern "C"
