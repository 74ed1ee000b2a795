#pragma once

// A libjpeg error manager for tests: the library's message is kept and the
// failing call returns to the setjmp of `jump` instead of ending the process.

#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>

struct TJpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

inline void JumpOut(j_common_ptr info)
{
    auto *failure = reinterpret_cast<TJpegFailure *>(info->err);
    (*info->err->format_message)(info, failure->message);
    std::longjmp(failure->jump, 1);
}
