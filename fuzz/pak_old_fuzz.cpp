// The reader of our older single pak file, with the conversion of the
// game's own note: whatever it takes stays within a pak's bounds and makes
// an image that reads back the same.
#include <cstdint>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/pak_fuzz.h"
#include "port/input/pak_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    PakTable table;
    if (!PakLoadOld(bytes, table)) return 0;
    for (const PakNote& n : table) ZP2_FUZZ_CHECK(!n.used || n.data.size() <= kPakOldMaxLength);
    zp2fuzz::CheckImageRoundTrip(table);
    return 0;
}
