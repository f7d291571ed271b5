// The LZSS decoder of the main code region (input and checks in
// lz_target.h).
#include <cstdint>

#include "fuzz/lz_target.h"
#include "port/romdata/lzss.h"
#include "tests/support/lz_encoders.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zp2test::SetLzSearchDepth(8);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zp2fuzz::CheckLzDecoder(data, size, zp2test::EncodeLzss, Zp2UnLzss, false);
    return 0;
}
