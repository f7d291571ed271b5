// The picture banks on their own: the game ROM's builder uses them without the
// rest of the front-end kit, which needs the game core.
#include <cstdint>
#include <vector>

#include "tests/support/frontend_kit.h"

namespace fekit {

// Entries of 24 bytes come first, then each picture's palette block and tile block, with offsets
// counted from the bank's start.
zp2test::FieldFile PictureBank(const std::vector<Picture>& pictures) {
    zp2test::FieldFile f;
    uint32_t at = 24 * uint32_t(pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Picture& p = pictures[i];
        // The palette block is 8 header bytes plus two per colour: at offset 24, 256 colours put
        // the tile at 24 + 8 + 512 = 544.
        const uint32_t palette = at, tile = palette + 8 + 2 * uint32_t(p.palette.size());
        f.At(24 * uint32_t(i)).U16(uint16_t(i)).U16(p.width).U16(0).U16(p.height);
        f.U16(1).U16(p.texelSize).U32(palette).U32(tile).U32(0);
        f.At(palette).U32(0x50414C00 | uint32_t(i)).U32(uint32_t(p.palette.size()));
        for (uint16_t c : p.palette) f.U16(c);
        f.U16(p.width).U16(p.height).U16(0).U16(0).Bytes(p.pixels);
        // Rounds up to a multiple of 8 for the next palette, so 545 becomes 552.
        at = (f.Pos() + 7) & ~7u;
        f.Size(at);
    }
    return f;
}

std::vector<Picture> PlainPictures(int n, uint16_t w, uint16_t h) {
    std::vector<Picture> out;
    for (int i = 0; i < n; ++i) {
        Picture p;
        p.width = w;
        p.height = h;
        p.pixels.assign(size_t(w) * h, uint8_t(i));
        // The picture's number goes in above bit 0, so palettes of neighbouring pictures differ:
        // colour 2 of picture 1 is 0x0203.
        for (int c = 0; c < 256; ++c) p.palette.push_back(uint16_t(c << 8 | (i << 1) | 1));
        out.push_back(p);
    }
    return out;
}

zp2test::FieldFile PlainScene() {
    zp2test::FieldFile scene;
    scene.Str("SCENE").Size(64);
    return scene;
}

}  // namespace fekit
