// Archive assets and rider files in ROM form (big-endian), built field by
// field, with what their conversion should make of them: every field written
// with U16 or U32 is turned to host order, Be16/Be32 fields and bytes stay.
//
//   zp2test::FieldFile f;
//   f.U32(8).U32(12).U16('A').U16(0);
//   std::vector<uint8_t> rom = f.Rom(), want = f.Host();
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/be_bytes.h"

namespace zp2test {

class FieldFile {
public:
    // Moves the write position (the file grows with zeros as needed).
    FieldFile& At(uint32_t offset) {
        pos_ = offset;
        return *this;
    }
    uint32_t Pos() const { return pos_; }
    FieldFile& U16(uint16_t v) { return Put(2, v, true); }
    FieldFile& U32(uint32_t v) { return Put(4, v, true); }
    FieldFile& Be16(uint16_t v) { return Put(2, v, false); }
    FieldFile& Be32(uint32_t v) { return Put(4, v, false); }
    FieldFile& Bytes(const std::vector<uint8_t>& b) {
        Grow(pos_ + b.size());
        std::copy(b.begin(), b.end(), rom_.begin() + pos_);
        pos_ += uint32_t(b.size());
        return *this;
    }
    FieldFile& Str(const std::string& s) { return Bytes(std::vector<uint8_t>(s.begin(), s.end())); }
    // Pads the file with zeros to `size` bytes.
    FieldFile& Size(uint32_t size) {
        Grow(size);
        return *this;
    }

    std::vector<uint8_t> Rom() const { return rom_; }
    std::vector<uint8_t> Host() const {
        std::vector<uint8_t> h = rom_;
        for (const Field& f : fields_) std::reverse(h.begin() + f.at, h.begin() + f.at + f.width);
        return h;
    }

private:
    struct Field {
        uint32_t at, width;
    };
    FieldFile& Put(uint32_t width, uint32_t v, bool converted) {
        Grow(pos_ + width);
        if (width == 2)
            PutBe16(&rom_[pos_], uint16_t(v));
        else
            PutBe32(&rom_[pos_], v);
        if (converted) fields_.push_back({pos_, width});
        pos_ += width;
        return *this;
    }
    void Grow(size_t size) {
        if (rom_.size() < size) rom_.resize(size);
    }
    uint32_t pos_ = 0;
    std::vector<uint8_t> rom_;
    std::vector<Field> fields_;
};

// The text bank: the string offsets, then 16-bit characters ended by 0.
inline FieldFile TextBank(const std::vector<std::u16string>& strings) {
    FieldFile f;
    uint32_t at = 4 * uint32_t(strings.size());
    for (const auto& s : strings) {
        f.U32(at);
        at += 2 * uint32_t(s.size() + 1);
    }
    for (const auto& s : strings) {
        for (char16_t c : s) f.U16(c);
        f.U16(0);
    }
    return f;
}

// A path set: records laid out in order, each followed by its blocks.
struct PathShape {
    uint16_t type;
    std::vector<uint16_t> first;   // the 16-bit block
    std::vector<uint32_t> wide;    // the 32-bit block
    std::vector<uint16_t> second;  // present (m = 2) when not empty
};
inline FieldFile PathSet(const std::vector<PathShape>& paths) {
    FieldFile f;
    f.U32(0x11).U32(0x22).U32(uint32_t(paths.size())).U32(0x44);
    uint32_t at = 16 + 20 * uint32_t(paths.size());
    for (const PathShape& p : paths) {
        const uint32_t first = at, wide = first + 2 * uint32_t(p.first.size());
        const uint32_t second = wide + 4 * uint32_t(p.wide.size());
        at = second + 2 * uint32_t(p.second.size());
        f.U16(p.type).U16(p.second.empty() ? 1 : 2).U32(first).U32(wide).U32(p.second.empty() ? 0 : second);
        f.Bytes({0xA1, 0xA2, 0xA3, 0xA4});
    }
    for (const PathShape& p : paths) {
        for (uint16_t v : p.first) f.U16(v);
        for (uint32_t v : p.wide) f.U32(v);
        for (uint16_t v : p.second) f.U16(v);
    }
    return f;
}

// A BMC animation's keys. A special key is three 16-bit values and bytes; a
// raw key is all 16-bit values; the end key is a size of 0 and two values.
struct BmcKey {
    enum Kind { kSpecial, kRaw, kEnd } kind;
    uint16_t size;
};
inline FieldFile Bmc(const std::string& name, uint16_t frames, uint16_t g, const std::vector<BmcKey>& keys) {
    FieldFile f;
    f.Bytes({0x42, 0x4D, 0x43, 0x80}).Str((name + std::string(12, '\0')).substr(0, 12));
    f.U16(frames).U16(g).Bytes({0xB1, 0xB2, 0xB3, 0xB4});
    f.At(g == frames ? 24 : (g + 25) & ~1u);
    uint16_t v = 0x0101;
    for (const BmcKey& k : keys) {
        f.U16(k.size);
        if (k.kind == BmcKey::kRaw) {
            for (uint32_t i = 2; i + 2 <= k.size; i += 2) f.U16(v++);
            if (k.size % 2) f.Bytes({0xEE});
            continue;
        }
        f.U16(v).U16(uint16_t(v + 1));
        v += 2;
        if (k.kind == BmcKey::kSpecial)
            for (uint32_t i = 6; i < k.size; ++i) f.Bytes({uint8_t(0xC0 + i)});
    }
    return f;
}

// An image bank entry: its tiles' sizes and bit depth; the palette follows
// the tiles for depths 4 and 8.
struct ImageEntry {
    uint16_t depth;
    std::vector<std::pair<uint16_t, uint16_t>> tiles;  // width, height
    // Each tile's place within the image, in image pixels; (0x0102, 0x0304)
    // for a tile without one.
    std::vector<std::pair<int16_t, int16_t>> offsets = {};
};
inline uint32_t TilePixels(uint32_t depth, uint32_t width, uint32_t height) {
    if (depth == 4) return height * ((width + 1) / 2);
    if (depth == 8) return width * height;
    return width * height * 2;
}
inline FieldFile ImageBank(const std::vector<ImageEntry>& entries) {
    FieldFile f;
    uint32_t at = 24 * uint32_t(entries.size());
    std::vector<uint32_t> tileAt, paletteAt;
    for (const ImageEntry& e : entries) {
        tileAt.push_back(at);
        for (const auto& [w, h] : e.tiles) at += 8 + TilePixels(e.depth, w, h);
        paletteAt.push_back(e.depth == 16 ? 0 : at);
        if (e.depth != 16) at += 2u << e.depth;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const ImageEntry& e = entries[i];
        f.U16(uint16_t(0x10 + i)).U16(2).U16(3).U16(4).U16(uint16_t(e.tiles.size())).U16(e.depth);
        // A 16-bit entry's palette word is not read: any value.
        f.U32(paletteAt[i] ? paletteAt[i] : 0xABCD0000u + uint32_t(i)).U32(tileAt[i]).U32(0x12345678);
    }
    uint8_t pixel = 1;
    for (size_t i = 0; i < entries.size(); ++i) {
        f.At(tileAt[i]);
        for (size_t t = 0; t < entries[i].tiles.size(); ++t) {
            const auto& [w, h] = entries[i].tiles[t];
            const bool placed = t < entries[i].offsets.size();
            f.U16(w).U16(h);
            f.U16(placed ? uint16_t(entries[i].offsets[t].first) : 0x0102);
            f.U16(placed ? uint16_t(entries[i].offsets[t].second) : 0x0304);
            std::vector<uint8_t> pixels(TilePixels(entries[i].depth, w, h));
            for (uint8_t& b : pixels) b = pixel++;
            f.Bytes(pixels);
        }
        if (paletteAt[i]) f.Bytes(std::vector<uint8_t>(2u << entries[i].depth, 0x5A));
    }
    return f;
}

// 84 bytes: two 16-bit entries of two tiles whose chains both start at 48
// (a 1x4 tile, then a 2x3 one at 64). `second` moves the second entry's
// chain, `depth` and `tiles` change its bit depth and tile count.
inline FieldFile SharedTileBank(uint32_t second = 48, uint16_t depth = 16, uint16_t tiles = 2) {
    FieldFile f;
    f.U16(1).U16(0).U16(0).U16(0).U16(2).U16(16).U32(0).U32(48).U32(0);
    f.U16(2).U16(0).U16(0).U16(0).U16(tiles).U16(depth).U32(48).U32(second).U32(0);
    f.U16(1).U16(4).U16(0x0102).U16(0x0304).Bytes(std::vector<uint8_t>(8, 0x11));
    f.U16(2).U16(3).U16(0x0506).U16(0x0708).Bytes(std::vector<uint8_t>(12, 0x22));
    return f;
}

}  // namespace zp2test
