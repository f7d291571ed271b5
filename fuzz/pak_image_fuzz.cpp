// The pak image reader on any file the player hands us (an image, a DexDrive
// file, anything else): what it takes, written back and read again, gives
// the same notes, and every image we write is a whole pak.
#include <cstdint>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/pak_fuzz.h"
#include "port/input/pak_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    PakTable table;
    std::string why;
    if (!PakParse(bytes, table, &why)) {
        ZP2_FUZZ_CHECK(!why.empty());
        return 0;
    }
    ZP2_FUZZ_CHECK(size >= kPakImageSize);
    for (const PakNote& n : table) ZP2_FUZZ_CHECK(!n.used || (n.data.size() % 256 == 0 && !n.data.empty()));
    zp2fuzz::CheckImageRoundTrip(table);
    return 0;
}
