// The tune table reader: whatever the file says, every entry names tracks
// the player has slots for.
#include <cstdint>
#include <string_view>

#include "fuzz/check.h"
#include "port/pcmusic/music_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PcTuneTable table = Zp2DefaultTunes();
    Zp2ReadTunes(std::string_view(reinterpret_cast<const char*>(data), size), table);
    for (const PcTune& t : table) {
        ZP2_FUZZ_CHECK(t.track >= 0 && t.track <= 31);
        ZP2_FUZZ_CHECK(t.alternative >= 0 && t.alternative <= 31);
        ZP2_FUZZ_CHECK(t.loops <= 1);
    }
    return 0;
}
