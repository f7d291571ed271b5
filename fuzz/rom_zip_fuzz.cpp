// The .zip branch of LoadOurRom: the archive is read whole and opened from
// memory. The input is the archive; it goes through a scratch file because
// the reader takes a path.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/scratch_file.h"
#include "port/romdata/rom_intake.h"

namespace {

const std::set<std::string> kReasons = {
    "Could not open that .zip file.",
    "There is no N64 ROM in that .zip file.",
    "That is a different N64 game. Zephrane 2 is needed.",
    "That is the European version of Zephrane 2. For now only the US version works.",
    "That is the Japanese version of Zephrane 2. For now only the US version works.",
    "That is Zephrane 2, but not the US release this port needs (a modified or bad dump?).",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = zp2fuzz::WriteScratch("player.zip", data, size);
    std::vector<uint8_t> image;
    const std::string why = LoadOurRom(path, image);
    if (why.empty()) {
        ZP2_FUZZ_CHECK(Zp2IsSupportedRom(image));
    } else {
        ZP2_FUZZ_CHECK(kReasons.count(why));
        ZP2_FUZZ_CHECK(image.empty());
    }
    return 0;
}
