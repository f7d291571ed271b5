// UnLzhuf::Run, the decoder of the overlay regions and of the game's packed
// blocks and streams, with a requested size taken from the input (see
// lz_input.h).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/lz_input.h"
#include "port/romdata/lzhuf.h"
#include "tests/support/lz_encoders.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zp2test::SetLzSearchDepth(8);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zp2fuzz::LzInput in;
    if (!zp2fuzz::SplitLzInput(data, size, in)) return 0;
    auto decoder = std::make_unique<UnLzhuf>();
    if (in.roundTrip) {
        const std::vector<uint8_t> plain(in.bytes, in.bytes + in.length);
        const std::vector<uint8_t> packed = zp2test::EncodeLzhuf(plain);
        ZP2_FUZZ_CHECK(decoder->Run(packed.data(), packed.size(), plain.size()) == plain);
        return 0;
    }
    // Past the input every bit reads as 0, so the output is never short.
    const std::vector<uint8_t> out = decoder->Run(in.bytes, in.length, in.request);
    ZP2_FUZZ_CHECK(out.size() == in.request);
    // The stream grows its window by decoding again with a bigger request:
    // the first bytes must not depend on the request. The same decoder is
    // reused, as its state is cleared for every decode.
    const size_t half = in.request / 2;
    const std::vector<uint8_t> part = decoder->Run(in.bytes, in.length, half);
    ZP2_FUZZ_CHECK(part.size() == half);
    ZP2_FUZZ_CHECK(std::equal(part.begin(), part.end(), out.begin()));
    return 0;
}
