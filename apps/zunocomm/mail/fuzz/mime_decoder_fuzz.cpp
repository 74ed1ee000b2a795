// libFuzzer entry for the MIME decoder that every received mail goes
// through, and the encoder after it; what it demands of an input is
// MimeDecoderFinding's (fuzz_checks.h). No crash, no hang, no finding.

#include "apps/zunocomm/mail/fuzz/fuzz_checks.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (!zunocomm_fuzz::MimeDecoderFinding(input).isEmpty())
        std::abort();
    return 0;
}
