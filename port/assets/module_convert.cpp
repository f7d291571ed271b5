// Data modules arrive big-endian and are converted before the game relocates
// them: their display lists by the finder, the header, relocation table and
// segment-command list by their layouts, and every other word as a 32-bit
// value, except the texture sets a module without lists points at, which
// stay bytes. Each word is turned at most once.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "port/assets/assets.h"
#include "port/assets/byte_order.h"
#include "port/log/log.h"

namespace {

constexpr uint32_t kOffset = 0xFFFFFF;

// A bit per 32-bit word of the module, counted from its start.
class DoneWords {
public:
    explicit DoneWords(uint32_t size) : done_(size / 4 + 1, 0) {}
    // Every word the bytes [from, from + length) inside the module touch: a
    // texture need not start or end on a word.
    void Mark(uint64_t from, uint64_t length) {
        for (uint64_t w = from / 4; w * 4 < from + length; ++w) done_[w] = 1;
    }
    bool Done(uint32_t at) const { return done_[at / 4] != 0; }

private:
    std::vector<uint8_t> done_;
};

// Reverses the word at `at` and marks it done; answers it in host order.
uint32_t Turn(uint8_t* m, DoneWords& done, uint32_t at) {
    Zp2Swap32At(m + at);
    done.Mark(at, 4);
    return Zp2Load32(m + at);
}

void Relocations(uint8_t* m, uint32_t size, uint32_t table, DoneWords& done) {
    for (uint64_t at = table; at + 8 <= size; at += 8) {
        const uint32_t target = Turn(m, done, uint32_t(at));
        Turn(m, done, uint32_t(at + 4));
        if (target == 0) return;
        const uint32_t g = target & kOffset;
        if (uint64_t{g} + 4 > size) continue;
        // A list's words are done already: every command the finder turned
        // is one of its kept spans.
        if (!done.Done(g)) Zp2Swap32At(m + g);
        done.Mark(g, 4);
    }
}

void SegmentCommands(uint8_t* m, uint32_t size, uint32_t list, DoneWords& done) {
    for (uint64_t at = list; at + 4 <= size; at += 4)
        if (Turn(m, done, uint32_t(at)) == 0) return;
}

// A module without display lists whose relocation targets are one run of
// pointers to data behind them holds texture sets there: kept as bytes.
void TextureSets(uint8_t* m, uint32_t size, uint32_t table, DoneWords& done) {
    uint64_t lo = UINT64_MAX, hi = 0;
    uint32_t lowest = UINT32_MAX, k = 0;
    for (uint64_t at = table; at + 8 <= size; at += 8) {
        const uint32_t target = Zp2Load32(m + at);
        if (target == 0) break;
        const uint32_t g = target & kOffset;
        if (uint64_t{g} + 4 > size) continue;
        lo = std::min<uint64_t>(lo, g);
        hi = std::max<uint64_t>(hi, uint64_t{g} + 4);
        lowest = std::min(lowest, Zp2Load32(m + g) & kOffset);
        ++k;
    }
    if (k < 2 || hi - lo != uint64_t{4} * k || lowest >= size || lowest < hi) return;
    zp2_log("[zp2] module: table of %u texture sets, kept as bytes\n", k);
    done.Mark(lowest, size - lowest);
}

}  // namespace

extern "C" void zp2_convert_module(void* module, void* header, uint32_t size) {
    auto* m = static_cast<uint8_t*>(module);
    const auto from = reinterpret_cast<uintptr_t>(m), at = reinterpret_cast<uintptr_t>(header);
    if (at < from || uint64_t{at - from} + 12 > size) return;
    const auto h = uint32_t(at - from);

    DoneWords done(size);
    // Every command the finder turns is also a kept span, so the spans say
    // all the words need: the list count stands for the offset set.
    std::vector<Zp2HostRange> kept;
    const int lists = Zp2ConvertModuleDls(m, size, nullptr, &kept);
    for (const Zp2HostRange& r : kept) {
        const auto p = reinterpret_cast<uintptr_t>(r.ptr);
        if (p >= from && p - from < size) done.Mark(p - from, r.length);
    }

    Turn(m, done, h);
    const uint32_t table = Turn(m, done, h + 4) & kOffset;
    const uint32_t commands = Turn(m, done, h + 8) & kOffset;
    // Each walk stops where its next entry would pass the module's end.
    if (table != 0) Relocations(m, size, table, done);
    if (commands != 0) SegmentCommands(m, size, commands, done);
    if (lists == 0 && table != 0) TextureSets(m, size, table, done);

    for (uint32_t w = 0; uint64_t{w} * 4 + 4 <= size; ++w)
        if (!done.Done(4 * w)) Zp2Swap32At(m + 4 * w);
}
