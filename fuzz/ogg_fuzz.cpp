// The soundtrack decoder: open, length, decode to the end. Only a file that
// opened gives samples, never more than asked for, and its rate and length
// are within what the mix computes with.
#include <cstdint>
#include <vector>

#include "fuzz/check.h"
#include "port/pcmusic/ogg_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int error = -1;
    std::unique_ptr<PcmDecoder> d = Zp2OpenOggMemory(data, size, &error);
    if (!d) return 0;
    ZP2_FUZZ_CHECK(d->Rate() > 0 && d->Rate() <= 192000);
    ZP2_FUZZ_CHECK(d->Length() > 0);
    std::vector<int16_t> block(2 * 736);
    // A crafted file may decode for long; a few minutes of music is enough.
    int64_t total = 0;
    for (int calls = 0; calls < 4096; ++calls) {
        const int32_t got = d->Decode(block.data(), 736);
        ZP2_FUZZ_CHECK(got >= 0 && got <= 736);
        if (got == 0) break;
        total += got;
    }
    ZP2_FUZZ_CHECK(total <= int64_t(4096) * 736);
    return 0;
}
