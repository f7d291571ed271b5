// Test-harness recordings over any bytes: the reader takes a header and whole
// runs, or refuses the file, and never hands on a run it did not read whole.
#include <cstring>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/scratch_file.h"
#include "port/testmode/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = zp2fuzz::WriteScratch("run.zp2r", data, size);
    Zp2RecHeader header;
    std::vector<Zp2Run> runs(1);
    const bool ok = Zp2ReadRecording(path.c_str(), header, runs);
    const bool looksRight = size >= sizeof header && std::memcmp(data, "ZP2R", 4) == 0 &&
                            std::memcmp(data + 4, "\x01\0\0\0", 4) == 0;
    ZP2_FUZZ_CHECK(ok == looksRight);
    if (!ok) {
        ZP2_FUZZ_CHECK(runs.size() == 1);  // untouched
        return 0;
    }
    ZP2_FUZZ_CHECK(runs.size() == (size - sizeof header) / sizeof(Zp2Run));
    for (size_t i = 0; i < runs.size(); ++i)
        ZP2_FUZZ_CHECK(std::memcmp(&runs[i], data + sizeof header + i * sizeof(Zp2Run), sizeof(Zp2Run)) == 0);
    return 0;
}
