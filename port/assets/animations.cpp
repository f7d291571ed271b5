// The riders' BMC animations and the table that holds them. A key is a run
// of 16-bit values, except the keys of two sizes tied to the frame count,
// which hold three 16-bit values and then bytes.
#include <algorithm>
#include <cstring>
#include <set>

#include "port/assets/assets.h"
#include "port/assets/byte_order.h"
#include "port/assets/converters.h"
#include "port/log/log.h"

namespace {

constexpr uint32_t kKeysAt = 24;

}  // namespace

void ConvertBmc(void* animation, uint32_t length) {
    if (length < kKeysAt) return;
    auto* p = static_cast<uint8_t*>(animation);
    zp2_swap16s(p + 16, 2);
    const uint32_t frames = Zp2Load16(p + 16), g = Zp2Load16(p + 18);
    const uint32_t special1 = (frames + 8) & ~1u, special2 = (frames + 7) & ~1u;
    uint64_t at = g == frames ? kKeysAt : (g + 25) & ~1u;
    uint32_t keys = 0, raw = 0;
    bool early = false;
    while (at + 2 <= length) {
        const uint32_t size = Zp2LoadBe16(p + at);
        if (size == 0 && at + 6 <= length) {
            zp2_swap16s(p + at, 3);
            ++keys;
            break;
        }
        if (size < 2 || at + size > length) {
            early = true;
            break;
        }
        if (size == special1 || size == special2) {
            zp2_swap16s(p + at, 3);
        } else {
            zp2_swap16s(p + at, size / 2);
            ++raw;
        }
        ++keys;
        at += size;
    }
    zp2_log("[zp2] animation %.12s: %u frames, %u keys (%u raw)%s\n", reinterpret_cast<const char*>(p + 4), frames,
            keys, raw, early ? " - stopped early" : "");
}

extern "C" void zp2_convert_anim_table(void* address, uint32_t length) {
    if (length <= 11) return;
    auto* p = static_cast<uint8_t*>(address);
    const uint32_t first = Zp2LoadBe32(p);
    const uint32_t entries = first / 12;
    if (first <= 11 || uint64_t{entries} * 12 > length) {
        zp2_log("[zp2] animation table: unexpected first offset %08X (%u bytes)\n", first, length);
        return;
    }
    zp2_swap32s(p, entries * 3);
    std::set<uint32_t> offsets;
    for (uint32_t i = 0; i < entries; ++i) offsets.insert(Zp2Load32(p + 12 * i));
    // An animation runs to the nearest entry offset above its own, or to the
    // table's end; entries that share an offset share one animation.
    int converted = 0;
    for (auto it = offsets.begin(); it != offsets.end() && *it < length; ++it) {
        const auto next = std::next(it);
        const uint32_t end = next == offsets.end() ? length : std::min(*next, length);
        uint8_t* animation = p + *it;
        if (end - *it >= kKeysAt && std::memcmp(animation, kZp2BmcMagic, 4) == 0) {
            ConvertBmc(animation, end - *it);
            ++converted;
        }
    }
    zp2_log("[zp2] animation table: %u entries, %d animations converted\n", entries, converted);
}
