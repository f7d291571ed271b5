// Builds big-endian F3DEX2 display lists the way the ROM holds them, and the
// 16-byte vertices they name.
//
//   std::vector<uint8_t> dl = zp2test::DisplayList().Vtx(0x05000020, 4).Tri1(0, 1, 2).End();
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/be_bytes.h"

namespace zp2test {

class DisplayList {
public:
    DisplayList& Cmd(uint32_t w0, uint32_t w1) {
        b_.U32(w0).U32(w1);
        return *this;
    }
    // n vertices from `address` into the vertex buffer from slot v0.
    DisplayList& Vtx(uint32_t address, uint32_t n, uint32_t v0 = 0) {
        return Cmd(0x01000000u | (n & 0xFF) << 12 | ((v0 + n) & 0x7F) << 1, address);
    }
    DisplayList& Tri1(uint32_t a, uint32_t b, uint32_t c) { return Cmd(0x05000000u | Tri(a, b, c), 0); }
    DisplayList& Tri2(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f) {
        return Cmd(0x06000000u | Tri(a, b, c), Tri(d, e, f));
    }
    DisplayList& Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        return Cmd(0x07000000u | Tri(a, b, c), Tri(a, c, d));
    }
    // A call that returns, or (branch) a jump that ends this list.
    DisplayList& Dl(uint32_t address, bool branch = false) { return Cmd(branch ? 0xDE010000u : 0xDE000000u, address); }
    DisplayList& End() { return Cmd(0xDF000000u, 0); }
    // G_MTX of a 64-byte fixed-point matrix; params as the game passes them.
    DisplayList& Mtx(uint32_t address, uint32_t params = 0) {
        return Cmd(0xDA380000u | ((params ^ 1u) & 0xFF), address);
    }
    DisplayList& PopMtx() { return Cmd(0xD8380002u, 64); }
    // G_MOVEMEM of a 16-byte viewport.
    DisplayList& Viewport(uint32_t address) { return Cmd(0xDC080008u, address); }
    DisplayList& MoveWord(uint32_t index, uint32_t offset, uint32_t data) {
        return Cmd(0xDB000000u | (index & 0xFF) << 16 | (offset & 0xFFFF), data);
    }
    DisplayList& Segment(uint32_t segment, uint32_t base) { return MoveWord(6, segment * 4, base); }
    DisplayList& LoadSync() { return Cmd(0xE6000000u, 0); }
    DisplayList& PipeSync() { return Cmd(0xE7000000u, 0); }
    DisplayList& TileSync() { return Cmd(0xE8000000u, 0); }
    DisplayList& FullSync() { return Cmd(0xE9000000u, 0); }
    // G_SETTIMG: format, texel size code (0 4-bit .. 3 32-bit), width in texels.
    DisplayList& SetTImg(uint32_t format, uint32_t sizeCode, uint32_t width, uint32_t address) {
        return Cmd(0xFD000000u | (format & 7) << 21 | (sizeCode & 3) << 19 | ((width - 1) & 0xFFF), address);
    }
    // G_LOADBLOCK of `texels` texels into a tile.
    DisplayList& LoadBlock(uint32_t tile, uint32_t texels, uint32_t dxt = 0) {
        return Cmd(0xF3000000u, (tile & 7) << 24 | ((texels - 1) & 0xFFF) << 12 | (dxt & 0xFFF));
    }
    // G_LOADTLUT of `colors` palette entries.
    DisplayList& LoadTlut(uint32_t tile, uint32_t colors) {
        return Cmd(0xF0000000u, (tile & 7) << 24 | (((colors - 1) & 0x3FF) << 2) << 12);
    }
    // G_LOADTILE of a width x height texel rectangle from the top left.
    DisplayList& LoadTile(uint32_t tile, uint32_t width, uint32_t height) {
        return Cmd(0xF4000000u, (tile & 7) << 24 | (((width - 1) << 2) & 0xFFF) << 12 | (((height - 1) << 2) & 0xFFF));
    }

    size_t size() const { return b_.size(); }
    const std::vector<uint8_t>& bytes() const { return b_.bytes(); }
    operator const std::vector<uint8_t>&() const { return b_.bytes(); }

private:
    static uint32_t Tri(uint32_t a, uint32_t b, uint32_t c) { return (a * 2 & 0xFF) << 16 | (b * 2 & 0xFF) << 8 | (c * 2 & 0xFF); }
    BeBytes b_;
};

// One 16-byte vertex as the ROM holds it.
inline std::vector<uint8_t> Vertex(int16_t x, int16_t y, int16_t z, uint16_t flag, int16_t s, int16_t t, uint32_t rgba) {
    return BeBytes().U16(uint16_t(x)).U16(uint16_t(y)).U16(uint16_t(z)).U16(flag).U16(uint16_t(s)).U16(uint16_t(t)).U32(rgba);
}

// Whether big-endian bytes whose first byte lies at N64 address `n64` hold an
// end command (G_ENDDL, or a branch G_DL to a segmented or N64 RAM address) on
// an 8-byte boundary: a fixture without one can hold no display list.
inline bool HoldsEndCommand(const uint8_t* bytes, size_t length, uint32_t n64) {
    for (size_t i = (8 - n64 % 8) % 8; i + 8 <= length; i += 8) {
        const uint32_t w0 = GetBe32(bytes + i), w1 = GetBe32(bytes + i + 4);
        const uint32_t top = w1 >> 24;
        if (w0 == 0xDF000000u && w1 == 0) return true;
        if (w0 == 0xDE010000u && ((top >= 1 && top <= 15) || (w1 >= 0x80000000u && w1 < 0x80800000u))) return true;
    }
    return false;
}

}  // namespace zp2test
