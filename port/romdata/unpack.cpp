#include "port/romdata/unpack.h"

#include "port/romdata/big_endian.h"
#include "port/romdata/lzhuf.h"
#include "port/romdata/lzss.h"

namespace {

constexpr const char* kUnexpected = "ROM check failed: unexpected code block";
constexpr const char* kShort = "ROM check failed: could not unpack a code block";

}  // namespace

std::string Zp2UnpackRegions(const std::vector<uint8_t>& rom, Image& out) {
    Image img;
    for (size_t i = 0; i < 5; ++i) {
        const Zp2Region& r = kRegions[i];
        // Sums of ROM fields are taken in 64 bits, so a huge size word cannot wrap past the check.
        if (r.packing == 0) {
            if (uint64_t(r.romOffset) + r.size > rom.size()) return kUnexpected;
            img.region[i].assign(rom.begin() + r.romOffset, rom.begin() + r.romOffset + r.size);
            continue;
        }
        if (uint64_t(r.romOffset) + 12 > rom.size()) return kUnexpected;
        const uint8_t* h = rom.data() + r.romOffset;
        uint32_t unpacked = Zp2Be32(h + 4), packed = Zp2Be32(h + 8);
        if (unpacked != r.size || uint64_t(r.romOffset) + packed + 12 > rom.size()) return kUnexpected;
        if (r.packing == 1) {
            img.region[i] = Zp2UnLzss(h + 12, packed, r.size);
        } else {
            UnLzhuf dec;
            img.region[i] = dec.Run(h + 12, packed, r.size);
        }
        if (img.region[i].size() < r.size) return kShort;
    }
    out = std::move(img);
    return {};
}
