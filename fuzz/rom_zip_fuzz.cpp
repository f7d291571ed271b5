// The .zip branch of LoadOurRom: the archive is read whole and opened from
// memory. The input is the archive; it goes through a scratch file because
// the reader takes a path.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/rom_reasons.h"
#include "fuzz/scratch_file.h"
#include "port/romdata/rom_intake.h"

namespace {

// The archive's own reasons, or why its first ROM entry is not the supported one.
bool IsReason(const std::string& why) {
    return why == "Could not open that .zip file." || why == "There is no N64 ROM in that .zip file." ||
           zp2fuzz::kNotOursReasons.count(why);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = zp2fuzz::WriteScratch("player.zip", data, size);
    std::vector<uint8_t> image;
    const std::string why = LoadOurRom(path, image);
    if (why.empty()) {
        ZP2_FUZZ_CHECK(Zp2IsSupportedRom(image));
    } else {
        ZP2_FUZZ_CHECK(IsReason(why));
        ZP2_FUZZ_CHECK(image.empty());
    }
    return 0;
}
