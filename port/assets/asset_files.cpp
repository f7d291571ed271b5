// Archive assets as the archive unpack hands them over: the few the game
// loads by number have converters of their own, the rest go to the shape
// guesser.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "port/assets/assets.h"
#include "port/assets/byte_order.h"
#include "port/assets/converters.h"
#include "port/log/log.h"

namespace {

constexpr uint32_t kPathsAsset = 4;
constexpr uint32_t kTextAsset = 78;
constexpr uint32_t kFirstGhost = 172;
constexpr uint32_t kLastGhost = 207;
constexpr uint32_t kGhostLength = 5800;

// One line per string: line breaks as "|", anything beyond ASCII as "?".
// A string runs to its 0 or to the file's end, whichever comes first.
void DumpText(const uint8_t* p, uint32_t length, uint32_t strings) {
    FILE* f = std::fopen("zp2_text.txt", "w");
    if (!f) return;
    for (uint32_t i = 0; i < strings; ++i) {
        std::fprintf(f, "%u: ", i);
        const uint32_t at = Zp2Load32(p + 4 * i);
        for (uint64_t c = at; c + 2 <= length; c += 2) {
            const uint16_t ch = Zp2Load16(p + c);
            if (ch == 0) break;
            std::fputc(ch == 10 || ch == 13 ? '|' : ch < 128 ? int(ch) : '?', f);
        }
        std::fputc('\n', f);
    }
    std::fclose(f);
}

void ConvertText(uint8_t* p, uint32_t length) {
    const uint32_t first = length >= 4 ? Zp2LoadBe32(p) : 0;
    const uint32_t table = first & ~3u;
    if (length < 4 || first <= 3 || length < table) {
        zp2_log("[zp2] asset %u: unexpected text layout (%u bytes, first word %08X)\n", kTextAsset, length, first);
        return;
    }
    zp2_swap32s(p, table / 4);
    zp2_swap16s(p + table, (length - table) / 2);
    zp2_log("[zp2] asset %u: text, %u strings\n", kTextAsset, table / 4);
    static const bool sDump = std::getenv("ZP2_DUMP_TEXT") != nullptr;
    if (sDump) DumpText(p, length, table / 4);
}

}  // namespace

void ConvertPaths(void* file, uint32_t length) {
    if (length < 16) return;
    auto* p = static_cast<uint8_t*>(file);
    zp2_swap32s(p, 4);
    const uint32_t paths = Zp2Load32(p + 8);
    // Compared in 64 bits: a count near 2^32 / 20 must not wrap to a small size.
    if (uint64_t{length} < 20 * uint64_t{paths} + 16) return;
    struct Block {
        uint32_t offset;
        bool wide;
    };
    std::vector<Block> blocks;
    std::string types;
    for (uint32_t k = 0; k < paths; ++k) {
        uint8_t* r = p + 16 + 20 * k;
        zp2_swap16s(r, 2);
        zp2_swap32s(r + 4, 3);
        types += ' ';
        types += std::to_string(Zp2Load16(r));
        blocks.push_back({Zp2Load32(r + 4), false});
        blocks.push_back({Zp2Load32(r + 8), true});
        if (Zp2Load16(r + 2) >= 2) blocks.push_back({Zp2Load32(r + 12), false});
    }
    zp2_log("[zp2] path set: %u paths, object types%s\n", paths, types.c_str());
    // A block runs to the next offset any record names, or to the file's end.
    std::set<uint32_t> starts;
    for (const Block& b : blocks) starts.insert(b.offset);
    std::set<uint32_t> done;
    for (const Block& b : blocks) {
        if (b.offset >= length || !done.insert(b.offset).second) continue;
        const auto next = starts.upper_bound(b.offset);
        const uint32_t end = next == starts.end() ? length : std::min(*next, length);
        if (b.wide)
            zp2_swap32s(p + b.offset, (end - b.offset) / 4);
        else
            zp2_swap16s(p + b.offset, (end - b.offset) / 2);
    }
}

extern "C" void zp2_convert_asset(uint32_t n, void* address, uint32_t length) {
    if (n == kPathsAsset)
        ConvertPaths(address, length);
    else if (n == kTextAsset)
        ConvertText(static_cast<uint8_t*>(address), length);
    else if (n >= kFirstGhost && n <= kLastGhost && length == kGhostLength)
        ConvertGhost(address, length);
    else
        ConvertUnknown("asset", n, address, length);
}
