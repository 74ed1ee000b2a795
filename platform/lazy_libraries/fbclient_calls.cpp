// The libfbclient functions our Firebird layer calls, loaded on first use
// (lazy_library.h). Without the library every call fails with a status
// vector that names the reason, which fb_interpret then gives as the text
// of the error, so the layer reports it as any other Firebird error.

#include <ibase.h>

#include "platform/lazy_libraries/lazy_library.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>

using plonix::lazy::Resolve;
using plonix::lazy::TLazyLibrary;

namespace {

TLazyLibrary &FbClient()
{
    static TLazyLibrary library(PLONIX_FBCLIENT_SONAME);
    return library;
}

// Built at the first call and unchanged after that. Its address matters as much as its words: Fail
// puts the c_str() pointer in the status vector and IsOurFailure compares with that same pointer.
// A text made anew for each call would break the recognition and leave the vector pointing at
// freed memory.
const std::string &FailureText()
{
    static const std::string text = "De Firebird-clientbibliotheek kan niet geladen worden (" + FbClient().Error() + ")";
    return text;
}

// Writes one complete error in the form of a status vector: the code isc_random, its string
// argument and the end mark. The caller's array needs room for these five entries. The result
// equals status[1], so callers that test only the returned value see the failure too. With a null
// status that value is all they get, and the text is lost.
ISC_STATUS Fail(ISC_STATUS *status)
{
    if (status != nullptr) {
        status[0] = isc_arg_gds;
        status[1] = isc_random;
        status[2] = isc_arg_string;
        status[3] = static_cast<ISC_STATUS>(reinterpret_cast<std::intptr_t>(FailureText().c_str()));
        status[4] = isc_arg_end;
    }
    return isc_random;
}

// Tells a vector made by Fail from one the library filled. Firebird itself can also report
// isc_random with a string, so the pointer in status[3] decides. The order of the tests matters:
// an entry is read only when those before it match, so a vector that starts with isc_arg_end is
// left after status[0].
bool IsOurFailure(const ISC_STATUS *status)
{
    return status != nullptr && status[0] == isc_arg_gds && status[1] == isc_random && status[2] == isc_arg_string &&
           status[3] == static_cast<ISC_STATUS>(reinterpret_cast<std::intptr_t>(FailureText().c_str()));
}

}  // namespace

// The status parameter is for Fail alone; the real function gets its own from the further
// arguments, which is why the calls below name status twice.
#define PLONIX_FB_FORWARD(name, status, ...)                                                                        \
    static decltype(&::name) real = nullptr;                                                                        \
    if (Resolve(FbClient(), #name, real) == nullptr) {                                                              \
        return Fail(status);                                                                                        \
    }                                                                                                               \
    return real(__VA_ARGS__)

extern "C" {

ISC_STATUS isc_attach_database(ISC_STATUS *status, short nameLength, const ISC_SCHAR *name, isc_db_handle *database,
                               short dpbLength, const ISC_SCHAR *dpb)
{
    PLONIX_FB_FORWARD(isc_attach_database, status, status, nameLength, name, database, dpbLength, dpb);
}

ISC_STATUS isc_create_database(ISC_STATUS *status, short nameLength, const ISC_SCHAR *name, isc_db_handle *database,
                               short dpbLength, const ISC_SCHAR *dpb, short type)
{
    PLONIX_FB_FORWARD(isc_create_database, status, status, nameLength, name, database, dpbLength, dpb, type);
}

ISC_STATUS isc_detach_database(ISC_STATUS *status, isc_db_handle *database)
{
    PLONIX_FB_FORWARD(isc_detach_database, status, status, database);
}

ISC_STATUS isc_drop_database(ISC_STATUS *status, isc_db_handle *database)
{
    PLONIX_FB_FORWARD(isc_drop_database, status, status, database);
}

// The variable part is one (database, length, parameter block) triple per
// database; the library's own function takes them the same way.
ISC_STATUS isc_start_transaction(ISC_STATUS *status, isc_tr_handle *transaction, short count, ...)
{
    static decltype(&::isc_start_transaction) real = nullptr;
    if (Resolve(FbClient(), "isc_start_transaction", real) == nullptr) {
        return Fail(status);
    }
    struct TDatabaseEntry {
        isc_db_handle *database;
        int length;
        const ISC_SCHAR *block;
    };
    constexpr int kMaxDatabases = 4;
    // Tested before the variable arguments are read, because the array holds four entries and the
    // switch spells out no more. A count of 0 or 5 gives isc_bad_tpb_form and leaves the
    // transaction handle as it was.
    if (count < 1 || count > kMaxDatabases) {
        if (status != nullptr) {
            status[0] = isc_arg_gds;
            status[1] = isc_bad_tpb_form;
            status[2] = isc_arg_end;
        }
        return isc_bad_tpb_form;
    }
    TDatabaseEntry entries[kMaxDatabases] = {};
    va_list arguments;
    va_start(arguments, count);
    // Takes three arguments per database in the order of the triple, so a count of 2 reads six.
    // The count must match what the caller passed, since va_arg cannot see where the list ends.
    for (int i = 0; i < count; ++i) {
        entries[i].database = va_arg(arguments, isc_db_handle *);
        entries[i].length = va_arg(arguments, int);
        entries[i].block = va_arg(arguments, const ISC_SCHAR *);
    }
    va_end(arguments);
    const TDatabaseEntry *e = entries;
    // A va_list cannot be handed to a function that takes "...", so each count has its own
    // written-out call. default means 4 only because of the test above: a higher kMaxDatabases
    // needs new cases here too, or the later entries would not be passed on.
    switch (count) {
    case 1:
        return real(status, transaction, count, e[0].database, e[0].length, e[0].block);
    case 2:
        return real(status, transaction, count, e[0].database, e[0].length, e[0].block, e[1].database, e[1].length,
                    e[1].block);
    case 3:
        return real(status, transaction, count, e[0].database, e[0].length, e[0].block, e[1].database, e[1].length,
                    e[1].block, e[2].database, e[2].length, e[2].block);
    default:
        return real(status, transaction, count, e[0].database, e[0].length, e[0].block, e[1].database, e[1].length,
                    e[1].block, e[2].database, e[2].length, e[2].block, e[3].database, e[3].length, e[3].block);
    }
}

ISC_STATUS isc_commit_transaction(ISC_STATUS *status, isc_tr_handle *transaction)
{
    PLONIX_FB_FORWARD(isc_commit_transaction, status, status, transaction);
}

ISC_STATUS isc_commit_retaining(ISC_STATUS *status, isc_tr_handle *transaction)
{
    PLONIX_FB_FORWARD(isc_commit_retaining, status, status, transaction);
}

ISC_STATUS isc_rollback_transaction(ISC_STATUS *status, isc_tr_handle *transaction)
{
    PLONIX_FB_FORWARD(isc_rollback_transaction, status, status, transaction);
}

ISC_STATUS isc_dsql_allocate_statement(ISC_STATUS *status, isc_db_handle *database, isc_stmt_handle *statement)
{
    PLONIX_FB_FORWARD(isc_dsql_allocate_statement, status, status, database, statement);
}

ISC_STATUS isc_dsql_free_statement(ISC_STATUS *status, isc_stmt_handle *statement, unsigned short option)
{
    PLONIX_FB_FORWARD(isc_dsql_free_statement, status, status, statement, option);
}

ISC_STATUS isc_dsql_prepare(ISC_STATUS *status, isc_tr_handle *transaction, isc_stmt_handle *statement,
                            unsigned short length, const ISC_SCHAR *text, unsigned short dialect, XSQLDA *output)
{
    PLONIX_FB_FORWARD(isc_dsql_prepare, status, status, transaction, statement, length, text, dialect, output);
}

ISC_STATUS isc_dsql_describe(ISC_STATUS *status, isc_stmt_handle *statement, unsigned short version, XSQLDA *output)
{
    PLONIX_FB_FORWARD(isc_dsql_describe, status, status, statement, version, output);
}

ISC_STATUS isc_dsql_describe_bind(ISC_STATUS *status, isc_stmt_handle *statement, unsigned short version,
                                  XSQLDA *input)
{
    PLONIX_FB_FORWARD(isc_dsql_describe_bind, status, status, statement, version, input);
}

ISC_STATUS isc_dsql_execute(ISC_STATUS *status, isc_tr_handle *transaction, isc_stmt_handle *statement,
                            unsigned short version, const XSQLDA *input)
{
    PLONIX_FB_FORWARD(isc_dsql_execute, status, status, transaction, statement, version, input);
}

ISC_STATUS isc_dsql_execute2(ISC_STATUS *status, isc_tr_handle *transaction, isc_stmt_handle *statement,
                             unsigned short version, const XSQLDA *input, const XSQLDA *output)
{
    PLONIX_FB_FORWARD(isc_dsql_execute2, status, status, transaction, statement, version, input, output);
}

ISC_STATUS isc_dsql_fetch(ISC_STATUS *status, isc_stmt_handle *statement, unsigned short version, const XSQLDA *output)
{
    // Firebird answers 0 for a row and 100 after the last one; isc_random is neither, so a failed
    // load does not look like an empty result.
    PLONIX_FB_FORWARD(isc_dsql_fetch, status, status, statement, version, output);
}

ISC_STATUS isc_dsql_sql_info(ISC_STATUS *status, isc_stmt_handle *statement, short itemsLength,
                             const ISC_SCHAR *items, short bufferLength, ISC_SCHAR *buffer)
{
    PLONIX_FB_FORWARD(isc_dsql_sql_info, status, status, statement, itemsLength, items, bufferLength, buffer);
}

ISC_STATUS isc_create_blob2(ISC_STATUS *status, isc_db_handle *database, isc_tr_handle *transaction,
                            isc_blob_handle *blob, ISC_QUAD *id, short bpbLength, const ISC_SCHAR *bpb)
{
    PLONIX_FB_FORWARD(isc_create_blob2, status, status, database, transaction, blob, id, bpbLength, bpb);
}

// The parameter block is ISC_USHORT and ISC_UCHAR here but short and ISC_SCHAR in
// isc_create_blob2. Both follow ibase.h, and making them alike would no longer match its
// declarations.
ISC_STATUS isc_open_blob2(ISC_STATUS *status, isc_db_handle *database, isc_tr_handle *transaction,
                          isc_blob_handle *blob, ISC_QUAD *id, ISC_USHORT bpbLength, const ISC_UCHAR *bpb)
{
    PLONIX_FB_FORWARD(isc_open_blob2, status, status, database, transaction, blob, id, bpbLength, bpb);
}

ISC_STATUS isc_get_segment(ISC_STATUS *status, isc_blob_handle *blob, unsigned short *length,
                           unsigned short bufferLength, ISC_SCHAR *buffer)
{
    PLONIX_FB_FORWARD(isc_get_segment, status, status, blob, length, bufferLength, buffer);
}

ISC_STATUS isc_put_segment(ISC_STATUS *status, isc_blob_handle *blob, unsigned short length, const ISC_SCHAR *buffer)
{
    PLONIX_FB_FORWARD(isc_put_segment, status, status, blob, length, buffer);
}

ISC_STATUS isc_close_blob(ISC_STATUS *status, isc_blob_handle *blob)
{
    PLONIX_FB_FORWARD(isc_close_blob, status, status, blob);
}

ISC_STATUS isc_cancel_blob(ISC_STATUS *status, isc_blob_handle *blob)
{
    PLONIX_FB_FORWARD(isc_cancel_blob, status, status, blob);
}

// A little-endian integer of 1 to 8 bytes: needs nothing of the library.
ISC_INT64 isc_portable_integer(const ISC_UCHAR *bytes, short length)
{
    // A length outside 1 to 8 gives 0, which the caller cannot tell from a stored 0.
    if (bytes == nullptr || length <= 0 || length > 8) {
        return 0;
    }
    std::uint64_t value = 0;
    for (int i = 0; i < length; ++i) {
        // The byte is widened before the shift, as shifts of up to 56 bits do not fit an int. The
        // bytes 2C 01 give 0x2C + 0x100 = 300.
        value |= std::uint64_t(bytes[i]) << (8 * i);
    }
    // Extends the sign of a shorter number: FE FF gives 0xFFFE, the top bit of its last byte is
    // set, and filling the bits from 16 up makes it -2. Eight bytes already fill the value, and a
    // shift by 64 would be undefined, hence the test on length.
    if (length < 8 && (bytes[length - 1] & 0x80) != 0) {
        value |= ~std::uint64_t(0) << (8 * length);
    }
    return static_cast<ISC_INT64>(value);
}

ISC_LONG isc_sqlcode(const ISC_STATUS *status)
{
    static decltype(&::isc_sqlcode) real = nullptr;
    // A vector made by Fail is recognised first, so the library is not asked about it.
    if (IsOurFailure(status) || Resolve(FbClient(), "isc_sqlcode", real) == nullptr) {
        return -904;  // unavailable database
    }
    return real(status);
}

void fb_sqlstate(char *state, const ISC_STATUS *status)
{
    static decltype(&::fb_sqlstate) real = nullptr;
    if (IsOurFailure(status) || Resolve(FbClient(), "fb_sqlstate", real) == nullptr) {
        // Copies five characters and the closing zero, so state needs room for six bytes.
        std::memcpy(state, "08001", 6);  // client unable to establish connection
        return;
    }
    real(state, status);
}

// Our own failure is given as its text, once; the rest by the library.
ISC_LONG fb_interpret(ISC_SCHAR *buffer, unsigned int size, const ISC_STATUS **status)
{
    if (status != nullptr && IsOurFailure(*status)) {
        const std::string &text = FailureText();
        // One byte is kept for the closing zero: a size of 10 copies at most 9 bytes and returns
        // 9. size is unsigned, so without the test size - 1 would wrap to a huge number at 0.
        const std::size_t length = size > 0 ? std::min<std::size_t>(text.size(), size - 1) : 0;
        if (size > 0) {
            std::memcpy(buffer, text.data(), length);
            buffer[length] = '\0';
        }
        *status += 4;
        // *status now points at isc_arg_end, so a next call no longer takes it for our failure.
        // With the library still not loaded, that call returns 0 below, which ends a caller's loop
        // over the messages.
        return static_cast<ISC_LONG>(length);
    }
    static decltype(&::fb_interpret) real = nullptr;
    if (Resolve(FbClient(), "fb_interpret", real) == nullptr) {
        return 0;
    }
    return real(buffer, size, status);
}

}  // extern "C"
