// The libxlsxwriter functions of the workbook exports (dataforms), loaded
// on first use (lazy_library.h): with libcrypto and libminizip behind it,
// the library is costly to map and relocate at every start, and only an
// export writes a workbook. Without the library no workbook is made
// (workbook_new answers none) and lxw_strerror says why.

#include <xlsxwriter.h>

#include "platform/lazy_libraries/lazy_library.h"

#include <string>

using plonix::lazy::Resolve;
using plonix::lazy::TLazyLibrary;

namespace {

// The one library object behind all functions below. It is made at the first call, and as a
// function's static its construction is thread-safe; the library itself is loaded only when
// Resolve asks for a symbol.
TLazyLibrary &XlsxWriter()
{
    static TLazyLibrary library(PLONIX_XLSXWRITER_SONAME);
    return library;
}

}  // namespace

// Makes up the whole body of a forwarding function, since both paths return. Resolve fills `real`
// through its reference parameter, so after the check it holds the library's function. `&::name`
// serves only inside decltype: it gives the type from the library's header, and the address comes
// from looking up the text of the name. Each function has its own static cache, and a null result
// is not taken as final: the next call asks again.
#define PLONIX_XLSX_FORWARD(name, failure, ...)                                                                     \
    static decltype(&::name) real = nullptr;                                                                        \
    if (Resolve(XlsxWriter(), #name, real) == nullptr) {                                                            \
        return failure;                                                                                             \
    }                                                                                                               \
    return real(__VA_ARGS__)

// The same for functions without a result: without the library the call does nothing.
#define PLONIX_XLSX_FORWARD_VOID(name, ...)                                                                         \
    static decltype(&::name) real = nullptr;                                                                        \
    if (Resolve(XlsxWriter(), #name, real) != nullptr) {                                                            \
        real(__VA_ARGS__);                                                                                          \
    }

extern "C" {

// A null workbook is also how the library reports that it could not make one, so callers need a
// single check.
lxw_workbook *workbook_new(const char *filename) { PLONIX_XLSX_FORWARD(workbook_new, nullptr, filename); }

lxw_worksheet *workbook_add_worksheet(lxw_workbook *workbook, const char *sheetname)
{
    PLONIX_XLSX_FORWARD(workbook_add_worksheet, nullptr, workbook, sheetname);
}

lxw_format *workbook_add_format(lxw_workbook *workbook) { PLONIX_XLSX_FORWARD(workbook_add_format, nullptr, workbook); }

// Answers an error and not LXW_NO_ERROR, so an export that could not be written is not taken for a
// finished one.
lxw_error workbook_close(lxw_workbook *workbook)
{
    PLONIX_XLSX_FORWARD(workbook_close, LXW_ERROR_CREATING_XLSX_FILE, workbook);
}

// The format setters have no way to report a failure. Without the library there is no format to
// set either, as workbook_add_format answers null.
void format_set_bold(lxw_format *format) { PLONIX_XLSX_FORWARD_VOID(format_set_bold, format); }

void format_set_font_size(lxw_format *format, double size) { PLONIX_XLSX_FORWARD_VOID(format_set_font_size, format, size); }

void format_set_num_format(lxw_format *format, const char *num_format)
{
    PLONIX_XLSX_FORWARD_VOID(format_set_num_format, format, num_format);
}

void format_set_top(lxw_format *format, uint8_t style) { PLONIX_XLSX_FORWARD_VOID(format_set_top, format, style); }

// The cell writers share one failure code, LXW_ERROR_MEMORY_MALLOC_FAILED; the actual reason comes
// from lxw_strerror.
lxw_error worksheet_write_number(lxw_worksheet *worksheet, lxw_row_t row, lxw_col_t col, double number,
                                 lxw_format *format)
{
    PLONIX_XLSX_FORWARD(worksheet_write_number, LXW_ERROR_MEMORY_MALLOC_FAILED, worksheet, row, col, number, format);
}

lxw_error worksheet_write_string(lxw_worksheet *worksheet, lxw_row_t row, lxw_col_t col, const char *string,
                                 lxw_format *format)
{
    PLONIX_XLSX_FORWARD(worksheet_write_string, LXW_ERROR_MEMORY_MALLOC_FAILED, worksheet, row, col, string, format);
}

lxw_error worksheet_write_formula(lxw_worksheet *worksheet, lxw_row_t row, lxw_col_t col, const char *formula,
                                  lxw_format *format)
{
    PLONIX_XLSX_FORWARD(worksheet_write_formula, LXW_ERROR_MEMORY_MALLOC_FAILED, worksheet, row, col, formula, format);
}

lxw_error worksheet_write_blank(lxw_worksheet *worksheet, lxw_row_t row, lxw_col_t col, lxw_format *format)
{
    PLONIX_XLSX_FORWARD(worksheet_write_blank, LXW_ERROR_MEMORY_MALLOC_FAILED, worksheet, row, col, format);
}

// Without the library the error number is ignored, and any code gives the loader's reason.
char *lxw_strerror(lxw_error error_num)
{
    static decltype(&::lxw_strerror) real = nullptr;
    if (Resolve(XlsxWriter(), "lxw_strerror", real) == nullptr) {
        // Error() returns a copy, so the text needs an owner that outlives this call; the static
        // keeps it from the first failure on. The failed Resolve just above has already recorded a
        // reason, so it is not empty.
        static std::string reason = XlsxWriter().Error();
        return reason.data();
    }
    return real(error_num);
}

}  // extern "C"
