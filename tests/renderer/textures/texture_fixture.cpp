/*
 * Prepares an interpreter whose drawing calls are recorded, and fills its TMEM state by issuing
 * RDP commands in the order a display list would: image, tile, load, then tile size. An import
 * afterwards reads that state and leaves its calls and uploads in the recorder, where Count and
 * Texel look them up. Texels are read from the caller's memory at import time, so a test's buffer
 * must live until its last import.
 */
#include "tests/renderer/textures/texture_fixture.h"

#include <algorithm>

namespace zp2test {

void TextureFixture::SetUp() {
    in.mRapi = &rec;
    Fast::gZp2VtxSnap = 0;
    Fast::gZp2Slot = 0;
    Fast::sZp2RecFull = false;
    Fast::sZp2PalDirty = false;
    // The memo is keyed by address and size and outlives the interpreter. A hash left by an
    // earlier test could otherwise answer for a new buffer at the same address.
    Fast::sZp2HashMemo[0].clear();
    Fast::sZp2HashMemo[1].clear();
    Fast::sZp2RecAlpha[0].reset();
    Fast::sZp2RecAlpha[1].reset();
    Fast::sZp2TexFromFb[0] = Fast::sZp2TexFromFb[1] = false;
    Fast::sZp2TexHashedBytes = 0;
    log = std::make_unique<KitLogCapture>();
}

void TextureFixture::TearDown() {
    log.reset();
    // These are globals, so a record-only pass left on would carry over into later tests that
    // don't use this fixture.
    Fast::gZp2VtxSnap = 0;
    Fast::sZp2RecFull = false;
}

namespace {
uint32_t RowBytes(uint8_t siz, uint32_t texels) {
    switch (siz) {
        // Two texels share a byte and an odd count rounds up: 5 texels take 3 bytes.
        case 0: return (texels + 1) / 2;
        case 1: return texels;
        case 2: return texels * 2;
        default: return texels * 4;
    }
}
}  // namespace

void TextureFixture::Block(uint8_t fmt, uint8_t siz, uint32_t width, uint32_t height, const void* addr, int tile,
                           uint32_t tmem, uint32_t palette, Wrap wrap, uint32_t tileW, uint32_t tileH) {
    Fast::Rdp& rdp = in.mRdp;
    rdp.GfxDpSetTextureImage(fmt, siz, width, nullptr, 0, {}, addr);
    // A line is counted in 64-bit words, rounded up and at least 1: five RGBA16 texels are 10
    // bytes, so 2 words.
    const uint32_t line = std::max<uint32_t>(1, (RowBytes(siz, width) + 7) / 8);
    // Mask 5 wraps every 32 texels, whatever the width.
    const uint32_t mask = wrap == Wrap::Repeat ? 5 : 0;
    rdp.GfxDpSetTile(fmt, siz, line, tmem, uint8_t(tile), palette, 0, mask, 0, 0, mask, 0);
    // A block's size counts texels of the image's size code.
    rdp.GfxDpLoadBlock(uint8_t(tile), 0, 0, width * height - 1, 0);
    if (!tileW) tileW = width;
    if (!tileH) tileH = height;
    rdp.GfxDpSetTileSize(uint8_t(tile), 0, 0, uint16_t((tileW - 1) * 4), uint16_t((tileH - 1) * 4));
}

void TextureFixture::Rect(uint8_t fmt, uint8_t siz, uint32_t imageWidth, const void* addr, uint32_t x0, uint32_t y0,
                          uint32_t x1, uint32_t y1, int tile) {
    Fast::Rdp& rdp = in.mRdp;
    rdp.GfxDpSetTextureImage(fmt, siz, imageWidth, nullptr, 0, {}, addr);
    // The line covers the rectangle, not the whole image; both corners are inclusive, hence the +
    // 1.
    const uint32_t line = std::max<uint32_t>(1, (RowBytes(siz, x1 - x0 + 1) + 7) / 8);
    rdp.GfxDpSetTile(fmt, siz, line, 0, uint8_t(tile), 0, 0, 5, 0, 0, 5, 0);
    rdp.GfxDpLoadTile(uint8_t(tile), x0 * 4, y0 * 4, x1 * 4, y1 * 4);
}

void TextureFixture::Palette(const void* entries) {
    Fast::Rdp& rdp = in.mRdp;
    rdp.GfxDpSetTextureImage(0, 2, 1, nullptr, 0, {}, entries);
    // Word 256 is the start of TMEM's upper half, where palettes live. This overwrites tile 7.
    rdp.GfxDpSetTile(0, 0, 0, 256, 7, 0, 0, 0, 0, 0, 0, 0);
    rdp.GfxDpLoadTlut(7, 255);
}

size_t TextureFixture::Count(const std::string& call) const {
    // Matches by prefix, so "SelectTexture 1" also counts "SelectTexture 12".
    return size_t(std::count_if(rec.calls->begin(), rec.calls->end(),
                                [&](const std::string& line) { return line.rfind(call, 0) == 0; }));
}

std::vector<uint8_t> Texel(const RecordingRenderingAPI::Upload& up, uint32_t x, uint32_t y) {
    // Rows are packed without padding: texel (3, 1) of a 4-wide upload starts at byte (4 + 3) * 4
    // = 28. The position must lie inside the upload.
    const size_t at = (size_t(y) * up.width + x) * 4;
    return {up.rgba.begin() + long(at), up.rgba.begin() + long(at) + 4};
}

}  // namespace zp2test
