// The libcups functions the printer layer calls, loaded on first use
// (lazy_library.h). Without the library there are no queues: no
// destinations are found, no job is made, and cupsLastErrorString says
// why.

#include <cups/cups.h>

#include "platform/lazy_libraries/lazy_library.h"

#include <string>

using plonix::lazy::Resolve;
using plonix::lazy::TLazyLibrary;

namespace {

// The one library object behind the forwards in this file, made at the first call and not at
// program start. As a function-local static it is constructed once even when two threads arrive
// together, and cupsLastErrorString asks this same object for the reason of a failed load.
TLazyLibrary &Cups()
{
    static TLazyLibrary library(PLONIX_CUPS_SONAME);
    return library;
}

}  // namespace

// Forms the whole body of a forwarding function: it declares the local real, so each function
// keeps its own pointer and can use the macro once. decltype takes the type from the CUPS header
// and #name makes the symbol looked up the same word as the function, so the two cannot drift
// apart. The place of use supplies the last semicolon.
#define PLONIX_CUPS_FORWARD(name, failure, ...)                                                                     \
    static decltype(&::name) real = nullptr;                                                                        \
    if (Resolve(Cups(), #name, real) == nullptr) {                                                                  \
        return failure;                                                                                             \
    }                                                                                                               \
    return real(__VA_ARGS__)

extern "C" {

int cupsGetDests2(http_t *http, cups_dest_t **dests)
{
    static decltype(&::cupsGetDests2) real = nullptr;
    if (Resolve(Cups(), "cupsGetDests2", real) == nullptr) {
        // The list is emptied along with the count, so a later cupsGetDest or cupsFreeDests gets 0
        // and nullptr and not an unset pointer.
        if (dests != nullptr) {
            *dests = nullptr;
        }
        return 0;
    }
    return real(http, dests);
}

cups_dest_t *cupsGetDest(const char *name, const char *instance, int num_dests, cups_dest_t *dests)
{
    PLONIX_CUPS_FORWARD(cupsGetDest, nullptr, name, instance, num_dests, dests);
}

void cupsFreeDests(int num_dests, cups_dest_t *dests)
{
    static decltype(&::cupsFreeDests) real = nullptr;
    // Without the library cupsGetDests2 gave no list, so there is nothing to free and a failed
    // load makes this call do nothing.
    if (Resolve(Cups(), "cupsFreeDests", real) != nullptr) {
        real(num_dests, dests);
    }
}

cups_dinfo_t *cupsCopyDestInfo(http_t *http, cups_dest_t *dest)
{
    PLONIX_CUPS_FORWARD(cupsCopyDestInfo, nullptr, http, dest);
}

void cupsFreeDestInfo(cups_dinfo_t *dinfo)
{
    static decltype(&::cupsFreeDestInfo) real = nullptr;
    if (Resolve(Cups(), "cupsFreeDestInfo", real) != nullptr) {
        real(dinfo);
    }
}

ipp_attribute_t *cupsFindDestSupported(http_t *http, cups_dest_t *dest, cups_dinfo_t *dinfo, const char *option)
{
    PLONIX_CUPS_FORWARD(cupsFindDestSupported, nullptr, http, dest, dinfo, option);
}

int ippGetCount(ipp_attribute_t *attr) { PLONIX_CUPS_FORWARD(ippGetCount, 0, attr); }

const char *ippGetString(ipp_attribute_t *attr, int element, const char **language)
{
    PLONIX_CUPS_FORWARD(ippGetString, nullptr, attr, element, language);
}

int cupsCreateJob(http_t *http, const char *name, const char *title, int num_options, cups_option_t *options)
{
    // CUPS gives no job the number 0, so a failed load reads as a job that was not made.
    PLONIX_CUPS_FORWARD(cupsCreateJob, 0, http, name, title, num_options, options);
}

http_status_t cupsStartDocument(http_t *http, const char *name, int job_id, const char *docname, const char *format,
                                int last_document)
{
    PLONIX_CUPS_FORWARD(cupsStartDocument, HTTP_STATUS_ERROR, http, name, job_id, docname, format, last_document);
}

http_status_t cupsWriteRequestData(http_t *http, const char *buffer, size_t length)
{
    PLONIX_CUPS_FORWARD(cupsWriteRequestData, HTTP_STATUS_ERROR, http, buffer, length);
}

ipp_status_t cupsFinishDocument(http_t *http, const char *name)
{
    // The failure has to be a named error: the value 0 is IPP_STATUS_OK and would pass for a
    // finished document.
    PLONIX_CUPS_FORWARD(cupsFinishDocument, IPP_STATUS_ERROR_INTERNAL, http, name);
}

ipp_status_t cupsCancelJob2(http_t *http, const char *name, int job_id, int purge)
{
    PLONIX_CUPS_FORWARD(cupsCancelJob2, IPP_STATUS_ERROR_INTERNAL, http, name, job_id, purge);
}

// The scheduler to speak to (a test's own on a loopback port); the same
// library object also serves the toolkit's printing, which loads it by the
// same name.
void cupsSetServer(const char *server)
{
    static decltype(&::cupsSetServer) real = nullptr;
    if (Resolve(Cups(), "cupsSetServer", real) != nullptr) {
        real(server);
    }
}

const char *cupsLastErrorString(void)
{
    static decltype(&::cupsLastErrorString) real = nullptr;
    if (Resolve(Cups(), "cupsLastErrorString", real) == nullptr) {
        // Made once: the reason does not change after the failed load.
        static const std::string reason = Cups().Error();
        // The pointer stays valid after the return because the string is static; the caller does
        // not free it.
        return reason.c_str();
    }
    return real();
}

}  // extern "C"
