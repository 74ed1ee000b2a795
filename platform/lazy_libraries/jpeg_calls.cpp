// The libjpeg functions that decode the product photos (products), loaded
// on first use (lazy_library.h): only the photo routines decode a JPEG file
// themselves. Without the library a decode fails the way libjpeg reports
// every failure: through the error manager's error_exit, whose
// format_message gives the loader's reason. jpeg_std_error then fills the
// manager as the library does (its error_exit writes the message and ends
// the process, unless the caller sets its own); destroying a decompressor
// the library never made does nothing.

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "platform/lazy_libraries/lazy_library.h"

using plonix::lazy::Resolve;
using plonix::lazy::TLazyLibrary;

namespace {

TLazyLibrary &Jpeg()
{
    static TLazyLibrary library(PLONIX_JPEG_SONAME);
    return library;
}

void JpegMissingFormat(j_common_ptr, char *buffer)
{
    std::snprintf(buffer, JMSG_LENGTH_MAX, "%s", Jpeg().Error().c_str());
}

void JpegMissingOutput(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    std::fprintf(stderr, "%s\n", message);
}

void JpegMissingExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    std::exit(EXIT_FAILURE);
}

void JpegMissingEmit(j_common_ptr info, int level)
{
    if (level < 0) {
        ++info->err->num_warnings;
    }
}

void JpegMissingReset(j_common_ptr info)
{
    info->err->num_warnings = 0;
    info->err->msg_code = 0;
}

// The library's answer to any call it cannot serve: the error manager ends
// the call (error_exit does not return).
void JpegMissing(j_decompress_ptr info)
{
    info->err->msg_code = 0;
    (*info->err->error_exit)(reinterpret_cast<j_common_ptr>(info));
}

}  // namespace

// `real`: the library's function, or nullptr without it.
#define PLONIX_JPEG_RESOLVE(name)                                                                                   \
    static decltype(&::name) cache = nullptr;                                                                       \
    decltype(&::name) const real = Resolve(Jpeg(), #name, cache)

extern "C" {

jpeg_error_mgr *jpeg_std_error(jpeg_error_mgr *err)
{
    PLONIX_JPEG_RESOLVE(jpeg_std_error);
    if (real != nullptr) {
        return real(err);
    }
    *err = jpeg_error_mgr{};
    err->error_exit = JpegMissingExit;
    err->emit_message = JpegMissingEmit;
    err->output_message = JpegMissingOutput;
    err->format_message = JpegMissingFormat;
    err->reset_error_mgr = JpegMissingReset;
    return err;
}

void jpeg_CreateDecompress(j_decompress_ptr cinfo, int version, size_t structsize)
{
    PLONIX_JPEG_RESOLVE(jpeg_CreateDecompress);
    if (real == nullptr) {
        // As the library leaves it before its first failure: nothing made.
        cinfo->mem = nullptr;
        JpegMissing(cinfo);
        return;
    }
    real(cinfo, version, structsize);
}

void jpeg_destroy_decompress(j_decompress_ptr cinfo)
{
    PLONIX_JPEG_RESOLVE(jpeg_destroy_decompress);
    if (real != nullptr) {
        real(cinfo);
    }
}

void jpeg_mem_src(j_decompress_ptr cinfo, const unsigned char *inbuffer, unsigned long insize)
{
    PLONIX_JPEG_RESOLVE(jpeg_mem_src);
    if (real == nullptr) {
        JpegMissing(cinfo);
        return;
    }
    real(cinfo, inbuffer, insize);
}

int jpeg_read_header(j_decompress_ptr cinfo, boolean require_image)
{
    PLONIX_JPEG_RESOLVE(jpeg_read_header);
    if (real == nullptr) {
        JpegMissing(cinfo);
        return JPEG_SUSPENDED;
    }
    return real(cinfo, require_image);
}

boolean jpeg_start_decompress(j_decompress_ptr cinfo)
{
    PLONIX_JPEG_RESOLVE(jpeg_start_decompress);
    if (real == nullptr) {
        JpegMissing(cinfo);
        return FALSE;
    }
    return real(cinfo);
}

JDIMENSION jpeg_read_scanlines(j_decompress_ptr cinfo, JSAMPARRAY scanlines, JDIMENSION max_lines)
{
    PLONIX_JPEG_RESOLVE(jpeg_read_scanlines);
    if (real == nullptr) {
        JpegMissing(cinfo);
        return 0;
    }
    return real(cinfo, scanlines, max_lines);
}

boolean jpeg_finish_decompress(j_decompress_ptr cinfo)
{
    PLONIX_JPEG_RESOLVE(jpeg_finish_decompress);
    if (real == nullptr) {
        JpegMissing(cinfo);
        return FALSE;
    }
    return real(cinfo);
}

}  // extern "C"
