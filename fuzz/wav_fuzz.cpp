// The effect recordings' WAV reader: samples only from a file that held them.
#include <cstdint>
#include <vector>

#include "fuzz/check.h"
#include "port/pcsfx/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<int16_t> samples = {1};
    const bool ok = Zp2ReadWav(data, size, samples);
    ZP2_FUZZ_CHECK(ok || samples.empty());
    ZP2_FUZZ_CHECK(44 + 2 * samples.size() <= size || samples.empty());
    return 0;
}
