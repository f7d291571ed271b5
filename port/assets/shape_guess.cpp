// The shape guesser for files that come without a type: each test looks at
// the big-endian bytes and, when the file fits, converts it; the first test
// that fits wins. What fits nothing is loaded as it is and reported once.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "port/assets/assets.h"
#include "port/assets/byte_order.h"
#include "port/assets/converters.h"
#include "port/log/log.h"
#include "port/romdata/audit.h"

namespace {


bool IsBmc(const uint8_t* p, uint32_t length) { return length > 23 && std::memcmp(p, kZp2BmcMagic, 4) == 0; }

bool IsPathSet(const uint8_t* p, uint32_t length) {
    if (length < 36) return false;
    const uint32_t count = Zp2LoadBe32(p + 8);
    if (count < 1 || count > 64) return false;
    const uint32_t first = 20 * count + 16;
    if (length < first) return false;
    for (uint32_t k = 0; k < count; ++k) {
        const uint8_t* r = p + 16 + 20 * k;
        const uint32_t a = Zp2LoadBe32(r + 4), b = Zp2LoadBe32(r + 8);
        if (a < first || a > b || b >= length) return false;
        if (Zp2LoadBe16(r + 2) > 1) {
            const uint32_t c = Zp2LoadBe32(r + 12);
            if (c < first || c >= length) return false;
        }
    }
    return true;
}

uint64_t TileBytes(uint32_t depth, uint32_t width, uint32_t height) {
    if (depth == 4) return uint64_t{height} * ((width + 1) / 2);
    if (depth == 8) return uint64_t{width} * height;
    return uint64_t{width} * height * 2;
}

// Entries may share tiles, but only whole ones: a tile that starts inside
// another, or at its start with another size, would have its header turned
// twice or its pixels taken for a header.
bool TileFits(std::map<uint64_t, uint64_t>& seen, uint64_t start, uint64_t end) {
    auto next = seen.lower_bound(start);
    if (next != seen.end() && next->first == start) return next->second == end;
    if (next != seen.end() && next->first < end) return false;
    if (next != seen.begin() && std::prev(next)->second > start) return false;
    seen.emplace_hint(next, start, end);
    return true;
}

bool IsImageBank(const uint8_t* p, uint32_t length) {
    if (length <= 31) return false;
    std::map<uint64_t, uint64_t> seen;
    const uint32_t table = Zp2LoadBe32(p + 16);
    if (table >= length || table < 24 || table % 24 != 0) return false;
    for (uint32_t e = 0; e < table; e += 24) {
        const uint32_t tiles = Zp2LoadBe16(p + e + 8), depth = Zp2LoadBe16(p + e + 10);
        const uint32_t palette = Zp2LoadBe32(p + e + 12);
        uint64_t at = Zp2LoadBe32(p + e + 16);
        if (at < table || at >= length) return false;
        if (depth != 4 && depth != 8 && depth != 16) return false;
        if (tiles < 1 || tiles > 512) return false;
        if (depth != 16 && (palette < table || uint64_t{palette} + 8 > length)) return false;
        for (uint32_t t = 0; t < tiles; ++t) {
            if (at + 8 > length) return false;
            const uint32_t width = Zp2LoadBe16(p + at), height = Zp2LoadBe16(p + at + 2);
            if (width < 1 || width > 1024 || height < 1 || height > 1024) return false;
            const uint64_t end = at + 8 + TileBytes(depth, width, height);
            if (end > length || !TileFits(seen, at, end)) return false;
            at = end;
        }
    }
    return true;
}

bool ImageSize(const uint8_t* header) {
    const uint32_t width = Zp2LoadBe16(header), height = Zp2LoadBe16(header + 2);
    return width >= 1 && width <= 1024 && height >= 1 && height <= 1024;
}

// A table of 24-byte entries whose words at +16 are rising offsets of 8-byte
// image headers. Answers the table's size, or 0.
uint32_t ImageTable(const uint8_t* p, uint32_t length) {
    if (length <= 47) return 0;
    const uint32_t table = Zp2LoadBe32(p + 16);
    if (table <= 39 || table % 24 != 0 || table >= length) return 0;
    uint32_t last = 0;  // every offset is at least the table's size, above 0
    for (uint32_t w = 16; w < table; w += 24) {
        const uint32_t at = Zp2LoadBe32(p + w);
        if (at < table || at <= last || uint64_t{at} + 8 > length || !ImageSize(p + at)) return 0;
        last = at;
    }
    return table;
}

void ConvertImageTable(uint8_t* p, uint32_t table) {
    zp2_swap32s(p, table / 4);
    for (uint32_t w = 16; w < table; w += 24) {
        uint8_t* header = p + Zp2Load32(p + w);
        zp2_swap16s(header, 2);
        zp2_swap32s(header + 4, 1);
    }
}

// Leading words that read as offsets further into the file, up to a zero word.
uint32_t OffsetList(const uint8_t* p, uint32_t length) {
    uint32_t k = 0;
    for (; uint64_t{k} * 4 + 4 <= length; ++k) {
        const uint32_t w = Zp2LoadBe32(p + 4 * k);
        const uint32_t at = w & 0xFFFFFF;
        if (w == 0 || w >> 24 > 15 || at < 4 * k + 4 || at >= length) break;
    }
    if (k == 0 || uint64_t{k} * 4 + 4 > length || Zp2Load32(p + 4 * k) != 0) return 0;
    return k;
}

void ReportUnconverted(const char* name, uint32_t number, const uint8_t* p, uint32_t length) {
    static std::set<uint32_t> sSeen;
    if (!sSeen.insert(number).second) return;
    zp2_log("[zp2] %s %X loaded (%u bytes, not converted)\n", name, number, length);
    auto save = [p, length](const std::string& path) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return;
        std::fwrite(p, 1, length, f);
        std::fclose(f);
    };
    char file[64];
    static const bool sSave = std::getenv("ZP2_SAVE_UNCONVERTED") != nullptr;
    if (sSave) {
        std::snprintf(file, sizeof file, "unconv_%s_%X.bin", name, number);
        save(file);
    }
    static const char* const sFolder = std::getenv("ZP2_DUMP_UNKNOWN");
    if (sFolder) {
        const bool resource = std::string(name) == "pack resource";
        std::snprintf(file, sizeof file, "%s_%X.bin", resource ? "res" : "asset", number);
        save(std::string(sFolder) + "/" + file);
    }
}

}  // namespace

// A model's offset list: words up to a zero word, each the offset of a
// display list whose second command is a G_MOVEWORD. Answers the count, or 0.
// Everything but the bound set by the count is checked on the way, so most
// files are turned down at their first word.
uint32_t ModelOffsets(const uint8_t* p, uint32_t length) {
    uint32_t k = 0;
    for (;; ++k) {
        if (uint64_t{k} * 4 + 4 > length) return 0;
        const uint32_t w = Zp2LoadBe32(p + 4 * k);
        if (w == 0) break;
        const uint32_t at = w & 0xFFFFFF;
        if ((w >> 24 != 0 && w >> 24 != 5) || at % 8 != 0 || uint64_t{at} + 16 > length || p[at + 8] != 0xDB) return 0;
    }
    for (uint32_t i = 0; i < k; ++i)
        if ((Zp2LoadBe32(p + 4 * i) & 0xFFFFFF) < 4 * k + 4) return 0;
    return k;
}

void ConvertUnknown(const char* name, uint32_t number, void* file, uint32_t length) {
    auto* p = static_cast<uint8_t*>(file);
    if (IsBmc(p, length)) {
        ConvertBmc(p, length);
        return;
    }
    if (IsPathSet(p, length)) {
        ConvertPaths(p, length);
        return;
    }
    if (const uint32_t k = ModelOffsets(p, length)) {
        const int32_t lists = zp2_convert_dls_skip(p, length, 4 * k + 4);
        zp2_swap32s(p, k);
        zp2_log("[zp2] %s %X: model, %u offsets, %d display lists converted\n", name, number, k, lists);
        return;
    }
    if (IsImageBank(p, length)) {
        const uint32_t entries = Zp2LoadBe32(p + 16) / 24;
        ConvertSpriteSheet(p, entries);
        zp2_log("[zp2] %s %X: sprite sheet, %u entries\n", name, number, entries);
        return;
    }
    if (const uint32_t table = ImageTable(p, length)) {
        ConvertImageTable(p, table);
        return;
    }
    if (const int32_t lists = zp2_convert_dls(p, length); lists > 0) {
        const uint32_t k = OffsetList(p, length);
        zp2_swap32s(p, k);
        zp2_log("[zp2] %s %X: %d display lists converted%s\n", name, number, lists,
                k ? " (model: offset list too)" : "");
        return;
    }
    if (zp2_autotype_buffer(p, length)) {
        zp2_log("[zp2] %s %X: auto-typed as 32-bit data (%u bytes)\n", name, number, length);
        return;
    }
    ReportUnconverted(name, number, p, length);
}

void ConvertSpriteSheet(void* bank, uint32_t entries) {
    auto* p = static_cast<uint8_t*>(bank);
    std::set<const uint8_t*> turned;  // tiles shared by entries are turned once
    for (uint32_t i = 0; i < entries; ++i) {
        uint8_t* e = p + 24 * i;
        zp2_swap16s(e, 6);
        zp2_swap32s(e + 12, 3);
        const uint32_t tiles = Zp2Load16(e + 8), depth = Zp2Load16(e + 10);
        uint8_t* tile = p + Zp2Load32(e + 16);
        for (uint32_t t = 0; t < tiles; ++t) {
            if (turned.insert(tile).second) zp2_swap16s(tile, 4);
            tile += 8 + TileBytes(depth, Zp2Load16(tile), Zp2Load16(tile + 2));
        }
    }
}
