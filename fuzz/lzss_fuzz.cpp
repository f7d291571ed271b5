// The LZSS decoder of the main code region, with a requested size taken from
// the input (see lz_input.h).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/lz_input.h"
#include "port/romdata/lzss.h"
#include "tests/support/lz_encoders.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zp2test::SetLzSearchDepth(8);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zp2fuzz::LzInput in;
    if (!zp2fuzz::SplitLzInput(data, size, in)) return 0;
    if (in.roundTrip) {
        const std::vector<uint8_t> plain(in.bytes, in.bytes + in.length);
        const std::vector<uint8_t> packed = zp2test::EncodeLzss(plain);
        ZP2_FUZZ_CHECK(Zp2UnLzss(packed.data(), packed.size(), plain.size()) == plain);
        return 0;
    }
    const std::vector<uint8_t> out = Zp2UnLzss(in.bytes, in.length, in.request);
    ZP2_FUZZ_CHECK(out.size() <= in.request);
    // A smaller request gives the same first bytes: the unpacking at load
    // and the game's block requests rely on it.
    const size_t half = in.request / 2;
    const std::vector<uint8_t> part = Zp2UnLzss(in.bytes, in.length, half);
    ZP2_FUZZ_CHECK(part.size() == std::min(half, out.size()));
    ZP2_FUZZ_CHECK(std::equal(part.begin(), part.end(), out.begin()));
    return 0;
}
