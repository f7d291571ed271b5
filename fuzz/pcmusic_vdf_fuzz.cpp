// The Steam client's library-folders reader.
#include <cstdint>
#include <string_view>

#include "fuzz/check.h"
#include "port/pcmusic/music_text.h"

// Both the path loop and the size check judge only what the reader returns, so malformed text may
// give no paths.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t total = 0;
    for (const std::string& path : Zp2LibraryPaths(text)) {
        ZP2_FUZZ_CHECK(path.find('\n') == std::string::npos && path.find('"') == std::string::npos);
        total += path.size();
    }
    // Text returned twice can trip this bound.
    ZP2_FUZZ_CHECK(total <= size);
    return 0;
}
