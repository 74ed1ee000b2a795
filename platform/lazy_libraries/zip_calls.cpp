// The libzip functions of the archives (backups, code-list updates,
// workbook templates), loaded on first use (lazy_library.h): libzip brings
// libcrypto and libbz2 along, and only those few jobs open an archive.
// Without the library no archive opens (zip_open answers none with
// ZIP_ER_INTERNAL), and the error texts say why; an error record is still
// filled and emptied as the library would, so callers report as ever.

#include <zip.h>

#include "platform/lazy_libraries/lazy_library.h"

#include <string>

using plonix::lazy::Resolve;
using plonix::lazy::TLazyLibrary;

namespace {

// Shared by all functions below, so the library is loaded once, whichever of them is called first.
TLazyLibrary &Zip()
{
    static TLazyLibrary library(PLONIX_ZIP_SONAME);
    return library;
}

// Why there is no library, for the error texts.
const char *MissingReason()
{
    // Filled at the first call and kept, so the pointer stays valid for callers that hold on to
    // it. That first call must follow a failed Resolve: before it Error() would still be empty,
    // and the empty text would be kept.
    static const std::string reason = Zip().Error();
    return reason.c_str();
}

}  // namespace

// `failure` is pasted into the failing branch and evaluated only there. That is what lets
// MissingReason() be passed as an argument: it runs after Resolve has recorded the reason, and not
// at all when the library is present.
#define PLONIX_ZIP_FORWARD(name, failure, ...)                                                                      \
    static decltype(&::name) real = nullptr;                                                                        \
    if (Resolve(Zip(), #name, real) == nullptr) {                                                                   \
        return failure;                                                                                             \
    }                                                                                                               \
    return real(__VA_ARGS__)

// Without the library the call is dropped, which suits the functions that release something: the
// functions here that would create it have answered null.
#define PLONIX_ZIP_FORWARD_VOID(name, ...)                                                                          \
    static decltype(&::name) real = nullptr;                                                                        \
    if (Resolve(Zip(), #name, real) != nullptr) {                                                                   \
        real(__VA_ARGS__);                                                                                          \
    }

extern "C" {

// Written out and not made with the macro, because a failure has to fill `errorp` as well as
// return null.
zip_t *zip_open(const char *path, int flags, int *errorp)
{
    static decltype(&::zip_open) real = nullptr;
    if (Resolve(Zip(), "zip_open", real) == nullptr) {
        // Callers may pass null when they do not want the code, as libzip allows.
        if (errorp != nullptr) {
            *errorp = ZIP_ER_INTERNAL;
        }
        return nullptr;
    }
    return real(path, flags, errorp);
}

// After a failed close libzip leaves the archive with the caller, who then discards it; without
// the library that discard does nothing.
int zip_close(zip_t *archive) { PLONIX_ZIP_FORWARD(zip_close, -1, archive); }

void zip_discard(zip_t *archive) { PLONIX_ZIP_FORWARD_VOID(zip_discard, archive); }

int zip_delete(zip_t *archive, zip_uint64_t index) { PLONIX_ZIP_FORWARD(zip_delete, -1, archive, index); }

// An index of 0 is a valid answer, the first entry, so failure has to be negative. libzip takes
// over the source only on success; after -1 it is still the caller's to free.
zip_int64_t zip_file_add(zip_t *archive, const char *name, zip_source_t *source, zip_flags_t flags)
{
    PLONIX_ZIP_FORWARD(zip_file_add, -1, archive, name, source, flags);
}

int zip_file_get_external_attributes(zip_t *archive, zip_uint64_t index, zip_flags_t flags, zip_uint8_t *opsys,
                                     zip_uint32_t *attributes)
{
    PLONIX_ZIP_FORWARD(zip_file_get_external_attributes, -1, archive, index, flags, opsys, attributes);
}

int zip_file_set_external_attributes(zip_t *archive, zip_uint64_t index, zip_flags_t flags, zip_uint8_t opsys,
                                     zip_uint32_t attributes)
{
    PLONIX_ZIP_FORWARD(zip_file_set_external_attributes, -1, archive, index, flags, opsys, attributes);
}

int zip_set_file_compression(zip_t *archive, zip_uint64_t index, zip_int32_t method, zip_uint32_t flags)
{
    PLONIX_ZIP_FORWARD(zip_set_file_compression, -1, archive, index, method, flags);
}

zip_file_t *zip_fopen_index(zip_t *archive, zip_uint64_t index, zip_flags_t flags)
{
    PLONIX_ZIP_FORWARD(zip_fopen_index, nullptr, archive, index, flags);
}

// 0 would mean the end of the member, so a caller that reads until 0 can tell -1 from an empty
// file.
zip_int64_t zip_fread(zip_file_t *file, void *buffer, zip_uint64_t length)
{
    PLONIX_ZIP_FORWARD(zip_fread, -1, file, buffer, length);
}

// Unlike its neighbours, this function reports failure with an error code and not with -1, and 0
// is success.
int zip_fclose(zip_file_t *file) { PLONIX_ZIP_FORWARD(zip_fclose, ZIP_ER_INTERNAL, file); }

// -1 keeps a failure apart from an archive without entries, which gives 0.
zip_int64_t zip_get_num_entries(zip_t *archive, zip_flags_t flags)
{
    PLONIX_ZIP_FORWARD(zip_get_num_entries, -1, archive, flags);
}

// The same answer as for a name that is not in the archive.
zip_int64_t zip_name_locate(zip_t *archive, const char *name, zip_flags_t flags)
{
    PLONIX_ZIP_FORWARD(zip_name_locate, -1, archive, name, flags);
}

// With a nonzero `freep` libzip frees the data itself once it is done with it. When this answers
// null the data still belongs to the caller.
zip_source_t *zip_source_buffer(zip_t *archive, const void *data, zip_uint64_t length, int freep)
{
    PLONIX_ZIP_FORWARD(zip_source_buffer, nullptr, archive, data, length, freep);
}

void zip_source_free(zip_source_t *source) { PLONIX_ZIP_FORWARD_VOID(zip_source_free, source); }

// Has work to do even without the library: callers pass an uninitialised record and may read it
// afterwards. Zeroed, its `valid` mask is 0, which marks no field as filled.
void zip_stat_init(zip_stat_t *stat)
{
    static decltype(&::zip_stat_init) real = nullptr;
    if (Resolve(Zip(), "zip_stat_init", real) == nullptr) {
        *stat = zip_stat_t{};
        return;
    }
    real(stat);
}

int zip_stat_index(zip_t *archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t *stat)
{
    PLONIX_ZIP_FORWARD(zip_stat_index, -1, archive, index, flags, stat);
}

// Gives the loader's reason whatever the archive, which is null after a failed zip_open.
const char *zip_strerror(zip_t *archive) { PLONIX_ZIP_FORWARD(zip_strerror, MissingReason(), archive); }

const char *zip_file_strerror(zip_file_t *file) { PLONIX_ZIP_FORWARD(zip_file_strerror, MissingReason(), file); }

// Fills the record without the library too, so a caller can turn the code from zip_open into a
// text in the usual way.
void zip_error_init_with_code(zip_error_t *error, int code)
{
    static decltype(&::zip_error_init_with_code) real = nullptr;
    if (Resolve(Zip(), "zip_error_init_with_code", real) == nullptr) {
        *error = zip_error_t{};
        // Set after the record is cleared, which would otherwise wipe the code. Clearing also
        // leaves the text pointer null, so nothing in the record is allocated.
        error->zip_err = code;
        return;
    }
    real(error, code);
}

// Without the library there is nothing to free, since the record above was filled without
// allocating.
void zip_error_fini(zip_error_t *error) { PLONIX_ZIP_FORWARD_VOID(zip_error_fini, error); }

// Without the library the code in the record does not matter: ZIP_ER_INTERNAL from zip_open, for
// example, comes out as the loader's reason.
const char *zip_error_strerror(zip_error_t *error) { PLONIX_ZIP_FORWARD(zip_error_strerror, MissingReason(), error); }

}  // extern "C"
