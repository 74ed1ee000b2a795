// libFuzzer entry for TLineStream; what it demands of an input is
// LineStreamFinding's (fuzz_checks.h).

#include "apps/zunocomm/mail/fuzz/fuzz_checks.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (!zunocomm_fuzz::LineStreamFinding(input).isEmpty())
        std::abort();
    return 0;
}
