// The front end's world for a test: its archive entries in ROM form (text
// bank, picture banks, any other file) placed with the resource area set up
// on them, packed streams in the ROM, and scripted pads for front-end frames.
// Build the FrontEnd inside the child that runs the game code.
//
// The kit defines the conversions the ROM transfer and the asset conversion
// would make of its files: a test using FrontEnd links with
// `WRAP zp2_convert_dma zp2_convert_asset`.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/asset_files.h"

namespace zp2test {

class GameCore;

}  // namespace zp2test

namespace fekit {

using Bytes = std::vector<uint8_t>;

// One picture of a bank: a single tile of colour-indexed pixels (texel size 8:
// one byte each, 4: two to a byte, high nibble first) with its 16-bit palette.
struct Picture {
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t texelSize = 8;
    Bytes pixels;              // width x height bytes (8), (width + 1) / 2 x height (4)
    std::vector<uint16_t> palette;  // 256 entries (8) or 16 (4)
};
// The bank: a 24-byte directory record per picture, then each palette (8 bytes
// before its colours) and its tile (width, height, x, y, texels).
zp2test::FieldFile PictureBank(const std::vector<Picture>& pictures);
// n plain pictures of w x h, each pixel its picture's number.
std::vector<Picture> PlainPictures(int n, uint16_t w = 16, uint16_t h = 16);
// The scene script the kit's archive holds: its name and no steps.
zp2test::FieldFile PlainScene();

// A relocatable model: its words (offset list, display lists) in ROM form.
inline zp2test::FieldFile ModelWords(const std::vector<uint32_t>& words) {
    zp2test::FieldFile f;
    for (uint32_t w : words) f.U32(w);
    return f;
}

// Packed mesh streams (as unpacked): the header of c commands and v vertices,
// then records.
inline Bytes MeshStream(uint16_t c, uint16_t v, const Bytes& records) {
    Bytes b{uint8_t(c >> 8), uint8_t(c), uint8_t(v >> 8), uint8_t(v)};
    b.insert(b.end(), records.begin(), records.end());
    return b;
}
inline Bytes MeshTriangle(int a, int b, int c) {
    const int t = a << 10 | b << 5 | c;
    return {uint8_t(t >> 8), uint8_t(t)};
}
// A load of 1 to 32 vertices, each x, y, z, r, g, b.
inline Bytes MeshLoad(const std::vector<std::array<int, 6>>& vertices) {
    Bytes b{uint8_t(0x80 | (vertices.size() - 1))};
    for (const auto& v : vertices) {
        for (int k = 0; k < 3; ++k) b.insert(b.end(), {uint8_t(uint16_t(v[k]) >> 8), uint8_t(v[k])});
        b.insert(b.end(), {uint8_t(v[3]), uint8_t(v[4]), uint8_t(v[5])});
    }
    return b;
}
constexpr uint8_t kMeshEnd = 0xC0;
inline Bytes Joined(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

constexpr uint32_t kTextBank = 78;
constexpr uint32_t kButtons = 105;     // picture set 1
constexpr uint32_t kButtonsBig = 100;  // picture set 2
constexpr uint32_t kScene = 4;

class Archive {
public:
    // The help bar's pictures and a scene script at their entries, no texts.
    Archive();
    Archive& Put(uint32_t n, const zp2test::FieldFile& file);
    Archive& Texts(const std::vector<std::u16string>& strings) { return Put(kTextBank, zp2test::TextBank(strings)); }
    // A packed stream (LZ-Huffman) placed in the ROM with the archive; answers
    // its ROM offset once the archive is built.
    size_t Stream(const Bytes& data);

    struct Built {
        Bytes rom;
        uint32_t archiveRom = 0;
        uint32_t count = 0;
        std::map<uint32_t, Bytes> host;  // each entry as its conversion leaves it
        std::vector<uint32_t> streams;
    };
    Built Build() const;

private:
    std::map<uint32_t, zp2test::FieldFile> files_;
    std::vector<Bytes> streams_;
};

// The game core on the archive's ROM with the front end's resource area set
// up, the text bank loaded into a handle (as the front-end entry does) and
// the streams' ring cleared.
class FrontEnd {
public:
    explicit FrontEnd(const Archive& archive);
    ~FrontEnd();
    // The address of text id in the loaded bank; 0 when there is none.
    uint32_t Text(uint32_t id) const;
    uint32_t Stream(size_t i) const { return built_.streams.at(i); }
    const Bytes& Host(uint32_t n) const { return built_.host.at(n); }

private:
    Archive::Built built_;
    std::unique_ptr<zp2test::GameCore> core_;
    uint32_t bank_ = 0;
};

// Kit pages: their handler records every message it is sent and answers
// from the page's script (0 without one).
struct Heard {
    uint32_t page = 0;
    int32_t message = 0, x = 0, index = 0;
    bool operator==(const Heard&) const = default;
};
using Script = std::function<int32_t(const Heard&)>;
// page (a page record's address) becomes a kit page of n items: cursors 0,
// no heading, pictures from archive entry 0, no handles.
void KitPage(uint32_t page, int32_t items, Script script = nullptr);
// Every message heard since the last clear; the clear forgets the scripts too.
std::vector<Heard>& Messages();
void ClearKitPages();

// One front-end frame (update, draw, closing countdown) with these pads
// written into D_8017CA08 first: buttons of ports 0..3, stick of port 0.
struct Pads {
    uint16_t buttons[4] = {0, 0, 0, 0};
    int8_t stickX = 0;
    int8_t stickY = 0;
};
void Frame(const Pads& pads = {});
// n frames, pads(i) giving frame i's pads.
void Frames(int n, const std::function<Pads(int)>& pads = nullptr);

}  // namespace fekit
