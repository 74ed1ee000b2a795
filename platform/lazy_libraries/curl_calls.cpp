// The libcurl functions the programs call, loaded on first use
// (lazy_library.h). Without the library a handle cannot be made
// (curl_easy_init gives nullptr) and every other call fails with
// CURLE_FAILED_INIT, as libcurl fails an unusable handle.

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include "platform/lazy_libraries/lazy_library.h"

#include <cstdarg>

using plonix::lazy::Resolve;
using plonix::lazy::TLazyLibrary;

namespace {

// Made at the first call and shared by the forwards below, so they look up their functions in the
// same library object.
TLazyLibrary &Curl()
{
    static TLazyLibrary library(PLONIX_CURL_SONAME);
    return library;
}

}  // namespace

// Serves functions with a fixed argument list and a result. curl_easy_setopt and curl_easy_getinfo
// cannot use it, because __VA_ARGS__ holds the arguments of the macro and not those behind the
// "..." of a function. With no further arguments, as in curl_easy_init, the last line becomes
// real().
#define PLONIX_CURL_FORWARD(name, failure, ...)                                                                     \
    static decltype(&::name) real = nullptr;                                                                        \
    if (Resolve(Curl(), #name, real) == nullptr) {                                                                  \
        return failure;                                                                                             \
    }                                                                                                               \
    return real(__VA_ARGS__)

extern "C" {

CURLcode curl_global_init(long flags) { PLONIX_CURL_FORWARD(curl_global_init, CURLE_FAILED_INIT, flags); }

CURL *curl_easy_init(void) { PLONIX_CURL_FORWARD(curl_easy_init, nullptr); }

void curl_easy_cleanup(CURL *curl)
{
    static decltype(&::curl_easy_cleanup) real = nullptr;
    // Without the library curl_easy_init gave nullptr, so there is no handle to clean up and
    // skipping the call loses nothing.
    if (Resolve(Curl(), "curl_easy_cleanup", real) != nullptr) {
        real(curl);
    }
}

void curl_easy_reset(CURL *curl)
{
    static decltype(&::curl_easy_reset) real = nullptr;
    if (Resolve(Curl(), "curl_easy_reset", real) != nullptr) {
        real(curl);
    }
}

CURLcode curl_easy_perform(CURL *curl) { PLONIX_CURL_FORWARD(curl_easy_perform, CURLE_FAILED_INIT, curl); }

// The option's number says the type of its value, as libcurl reads it:
// long, object pointer, function pointer, curl_off_t or blob pointer.
CURLcode curl_easy_setopt(CURL *curl, CURLoption option, ...)
{
    static decltype(&::curl_easy_setopt) real = nullptr;
    if (Resolve(Curl(), "curl_easy_setopt", real) == nullptr) {
        return CURLE_FAILED_INIT;
    }
    va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    // The ranges start at 0, 10000, 20000, 30000 and 40000, and the tests run upward, so the first
    // bound above the option picks the type. CURLOPT_TIMEOUT (13) reads a long, CURLOPT_URL
    // (10002) an object pointer, CURLOPT_WRITEFUNCTION (20011) a function pointer and
    // CURLOPT_POSTFIELDSIZE_LARGE (30120) a curl_off_t. va_arg must name the type the caller
    // passed, so a number option needs a long such as 1L, not a plain int.
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = real(curl, option, va_arg(arguments, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        result = real(curl, option, va_arg(arguments, void *));
    } else if (option < CURLOPTTYPE_OFF_T) {
        result = real(curl, option, va_arg(arguments, void (*)()));
    } else if (option < CURLOPTTYPE_BLOB) {
        result = real(curl, option, va_arg(arguments, curl_off_t));
    } else {
        result = real(curl, option, va_arg(arguments, void *));
    }
    // va_end must run before the function returns, so the branches store their result and do not
    // return it themselves.
    va_end(arguments);
    return result;
}

// Every piece of information is returned through a pointer.
CURLcode curl_easy_getinfo(CURL *curl, CURLINFO info, ...)
{
    static decltype(&::curl_easy_getinfo) real = nullptr;
    if (Resolve(Curl(), "curl_easy_getinfo", real) == nullptr) {
        return CURLE_FAILED_INIT;
    }
    va_list arguments;
    va_start(arguments, info);
    // Targets such as long * and char ** are all passed on as one void *, so no choice by type is
    // needed here. After a failed load the target is not written and keeps its old value.
    const CURLcode result = real(curl, info, va_arg(arguments, void *));
    va_end(arguments);
    return result;
}

const char *curl_easy_strerror(CURLcode code)
{
    static decltype(&::curl_easy_strerror) real = nullptr;
    if (Resolve(Curl(), "curl_easy_strerror", real) == nullptr) {
        // Given for whatever code is asked, since the texts themselves are in the library.
        return "libcurl kan niet geladen worden";
    }
    return real(code);
}

struct curl_slist *curl_slist_append(struct curl_slist *list, const char *data)
{
    // On a failed load the given list is untouched and still the caller's, so storing the nullptr
    // over the only pointer to it would lose the list.
    PLONIX_CURL_FORWARD(curl_slist_append, nullptr, list, data);
}

void curl_slist_free_all(struct curl_slist *list)
{
    static decltype(&::curl_slist_free_all) real = nullptr;
    if (Resolve(Curl(), "curl_slist_free_all", real) != nullptr) {
        real(list);
    }
}

curl_mime *curl_mime_init(CURL *easy) { PLONIX_CURL_FORWARD(curl_mime_init, nullptr, easy); }

void curl_mime_free(curl_mime *mime)
{
    static decltype(&::curl_mime_free) real = nullptr;
    if (Resolve(Curl(), "curl_mime_free", real) != nullptr) {
        real(mime);
    }
}

curl_mimepart *curl_mime_addpart(curl_mime *mime) { PLONIX_CURL_FORWARD(curl_mime_addpart, nullptr, mime); }

CURLcode curl_mime_data(curl_mimepart *part, const char *data, size_t datasize)
{
    PLONIX_CURL_FORWARD(curl_mime_data, CURLE_FAILED_INIT, part, data, datasize);
}

CURLcode curl_mime_encoder(curl_mimepart *part, const char *encoding)
{
    PLONIX_CURL_FORWARD(curl_mime_encoder, CURLE_FAILED_INIT, part, encoding);
}

CURLcode curl_mime_filedata(curl_mimepart *part, const char *filename)
{
    PLONIX_CURL_FORWARD(curl_mime_filedata, CURLE_FAILED_INIT, part, filename);
}

CURLcode curl_mime_filename(curl_mimepart *part, const char *filename)
{
    PLONIX_CURL_FORWARD(curl_mime_filename, CURLE_FAILED_INIT, part, filename);
}

CURLcode curl_mime_type(curl_mimepart *part, const char *mimetype)
{
    PLONIX_CURL_FORWARD(curl_mime_type, CURLE_FAILED_INIT, part, mimetype);
}

}  // extern "C"
