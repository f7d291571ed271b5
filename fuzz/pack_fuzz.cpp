// The pack converter over any bytes as an unpacked pack, on a copy of exactly
// its size: entries, models, object streams and display lists as they come.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/check.h"
#include "port/assets/assets.h"
#include "port/log/log.h"

namespace {

void Quiet(const char*, size_t, void*) {}

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Zp2SetLogSink(Quiet, nullptr);
    const auto n = static_cast<uint32_t>(size);
    std::vector<uint8_t> pack(data, data + size);
    zp2_convert_pack(pack.data(), n);
    const uint64_t entries = size >= 12 ? Be32(data) / 12 : 0;
    if (entries == 0 || entries * 12 > size) {
        ZP2_FUZZ_CHECK(size == 0 || std::memcmp(pack.data(), data, size) == 0);
        return 0;
    }
    // The entry table is turned word by word, unless a resource starts inside
    // it (its conversion then works on the table's bytes too).
    for (size_t e = 0; e < entries; ++e)
        if (Be32(data + 12 * e) < entries * 12) return 0;
    for (size_t w = 0; w < entries * 12; w += 4) {
        uint32_t host;
        std::memcpy(&host, &pack[w], 4);
        ZP2_FUZZ_CHECK(host == Be32(data + w));
    }
    return 0;
}
