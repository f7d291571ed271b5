// Builds F3DEX2 display lists and the 16-byte vertices they name, big-endian
// the way the ROM holds them, or in host order the way the interpreter runs
// them (after conversion, or as game code writes them). A fixed-layout test
// can place them in game memory and name them by any of the three address
// forms a command holds.
//
//   std::vector<uint8_t> dl = zp2test::DisplayList().Vtx(0x05000020, 4).Tri1(0, 1, 2).End();
//   zp2test::Placed at = zp2test::DisplayList(zp2test::kHostOrder).End().Place(0x80400000);
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/support/be_bytes.h"

extern "C" void* zp2_n64_to_pc(uint32_t n64Address);

namespace zp2test {

enum ByteOrder { kBigEndian, kHostOrder };

// A block placed in game memory.
struct Placed {
    uint32_t n64;
    size_t size;
    // The host address word (game memory lies below 4 GB).
    uint32_t Host() const { return uint32_t(reinterpret_cast<uintptr_t>(zp2_n64_to_pc(n64))); }
    // The segmented address of the block when segment `segment` is based at N64 `base`.
    uint32_t Segmented(uint32_t segment, uint32_t base) const { return segment << 24 | (n64 - base); }
    template <typename T = uint8_t>
    T* Ptr() const {
        return reinterpret_cast<T*>(zp2_n64_to_pc(n64));
    }
};

// Copies bytes to N64 address n64 of a fixed-layout test's game memory (high
// N64 memory from 0x80400000 is free for tests); aborts when it has none.
inline Placed Place(uint32_t n64, const std::vector<uint8_t>& bytes) {
    auto* to = static_cast<uint8_t*>(zp2_n64_to_pc(n64));
    auto* last = static_cast<uint8_t*>(zp2_n64_to_pc(n64 + uint32_t(bytes.size()) - 1));
    if (!to || (!bytes.empty() && last != to + bytes.size() - 1)) std::abort();
    std::memcpy(to, bytes.data(), bytes.size());
    return {n64, bytes.size()};
}

class DisplayList {
public:
    explicit DisplayList(ByteOrder order = kBigEndian) : order_(order) {}

    // Any two words, as they stand.
    DisplayList& Cmd(uint32_t w0, uint32_t w1) {
        Word(w0);
        Word(w1);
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
    // G_LOAD_UCODE selecting a microcode family (4 is F3DEX2).
    DisplayList& LoadUcode(uint32_t ucode) { return Cmd(0xDD000000u | (ucode & 0xFFFFFF), 0); }
    // G_NOOP of a kind (7 opens a marker, 8 closes one) with a line and a text address.
    DisplayList& Noop(uint32_t kind = 0, uint32_t line = 0, uint32_t text = 0) {
        return Cmd((kind & 0xFF) << 16 | (line & 0xFFFF), text);
    }
    DisplayList& OpenDisp(uint32_t file, uint32_t line) { return Noop(7, line, file); }
    DisplayList& CloseDisp(uint32_t line) { return Noop(8, line); }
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
    Placed Place(uint32_t n64) const { return zp2test::Place(n64, bytes()); }

private:
    static uint32_t Tri(uint32_t a, uint32_t b, uint32_t c) { return (a * 2 & 0xFF) << 16 | (b * 2 & 0xFF) << 8 | (c * 2 & 0xFF); }
    void Word(uint32_t v) {
        if (order_ == kBigEndian) {
            b_.U32(v);
            return;
        }
        uint8_t host[4];
        std::memcpy(host, &v, 4);
        for (uint8_t byte : host) b_.U8(byte);
    }
    ByteOrder order_;
    BeBytes b_;
};

// One 16-byte vertex as the ROM holds it.
inline std::vector<uint8_t> Vertex(int16_t x, int16_t y, int16_t z, uint16_t flag, int16_t s, int16_t t, uint32_t rgba) {
    return BeBytes().U16(uint16_t(x)).U16(uint16_t(y)).U16(uint16_t(z)).U16(flag).U16(uint16_t(s)).U16(uint16_t(t)).U32(rgba);
}
// The same vertex converted: its six 16-bit fields in host order, the colour
// (or normal) bytes as they were.
inline std::vector<uint8_t> HostVertex(int16_t x, int16_t y, int16_t z, uint16_t flag, int16_t s, int16_t t,
                                       uint32_t rgba) {
    const int16_t fields[6] = {x, y, z, int16_t(flag), s, t};
    std::vector<uint8_t> out(12);
    std::memcpy(out.data(), fields, 12);
    return BeBytes().Bytes(out).U32(rgba);
}

// The N64 fixed-point matrix of a row-major float matrix, in host-order
// words: the integer halves in words 0 to 7, the fractions in 8 to 15, two
// elements to a word. Elements are truncated to 1/65536.
inline std::vector<uint8_t> FixedMatrix(const float (&m)[4][4]) {
    uint32_t words[16] = {};
    for (int i = 0; i < 16; ++i) {
        const uint32_t fixed = uint32_t(int32_t(m[i / 4][i % 4] * 65536.0f));
        const int shift = i % 2 ? 0 : 16;
        words[i / 2] |= (fixed >> 16) << shift;
        words[8 + i / 2] |= (fixed & 0xFFFF) << shift;
    }
    std::vector<uint8_t> out(64);
    std::memcpy(out.data(), words, 64);
    return out;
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
