// UnLzhuf::Run, the decoder of the overlay regions and of the game's packed
// blocks and streams (input and checks in lz_target.h).
#include <cstdint>
#include <memory>

#include "fuzz/lz_target.h"
#include "port/romdata/lzhuf.h"
#include "tests/support/lz_encoders.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zp2test::SetLzSearchDepth(8);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One decoder for all decodes of an input, as its state is cleared for every decode.
    auto decoder = std::make_unique<UnLzhuf>();
    const auto decode = [&](const uint8_t* bytes, size_t length, size_t request) {
        return decoder->Run(bytes, length, request);
    };
    // Past the input every bit reads as 0, so the output is never short.
    zp2fuzz::CheckLzDecoder(data, size, zp2test::EncodeLzhuf, decode, true);
    return 0;
}
