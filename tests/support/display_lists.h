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

    // --- Geometry state ---
    // G_GEOMETRYMODE: the bits of `clear` are cleared, then those of `set` set.
    DisplayList& GeometryMode(uint32_t clear, uint32_t set) {
        return Cmd(0xD9000000u | (~clear & 0xFFFFFF), set);
    }
    DisplayList& SetGeometryMode(uint32_t bits) { return GeometryMode(0, bits); }
    DisplayList& ClearGeometryMode(uint32_t bits) { return GeometryMode(bits, 0); }
    // G_SETOTHERMODE_L / _H: `length` bits from bit `shift` of the half become `data`.
    DisplayList& SetOtherModeL(uint32_t shift, uint32_t length, uint32_t data) {
        return Cmd(0xE2000000u | OtherModeFields(shift, length), data);
    }
    DisplayList& SetOtherModeH(uint32_t shift, uint32_t length, uint32_t data) {
        return Cmd(0xE3000000u | OtherModeFields(shift, length), data);
    }
    // G_RDPSETOTHERMODE: both halves at once.
    DisplayList& RdpSetOtherMode(uint32_t h, uint32_t l) { return Cmd(0xEF000000u | (h & 0xFFFFFF), l); }
    // G_TEXTURE: scale in 0.16, the tile its loads use, and the on flag.
    DisplayList& Texture(uint32_t s, uint32_t t, uint32_t level, uint32_t tile, bool on = true) {
        return Cmd(0xD7000000u | (level & 7) << 11 | (tile & 7) << 8 | (on ? 1u : 0u) << 1, (s & 0xFFFF) << 16 | (t & 0xFFFF));
    }
    // G_MODIFYVTX of a loaded vertex's field `where`.
    DisplayList& ModifyVtx(uint32_t vertex, uint32_t where, uint32_t value) {
        return Cmd(0x02000000u | (where & 0xFF) << 16 | ((vertex * 2) & 0xFFFF), value);
    }
    // G_CULLDL of a vertex range.
    DisplayList& CullDl(uint32_t first, uint32_t last) {
        return Cmd(0x03000000u | ((first * 2) & 0xFFFF), (last * 2) & 0xFFFF);
    }
    // G_MOVEMEM: `length` bytes (8 to 256, a multiple of 8) to table `index` at byte `offset`.
    DisplayList& MoveMem(uint32_t index, uint32_t offset, uint32_t length, uint32_t address) {
        return Cmd(0xDC000000u | ((length - 8) & 0xF8) << 16 | ((offset / 8) & 0xFF) << 8 | (index & 0xFF), address);
    }
    // Light n (1 the first) of the 16-byte light records; look-at x and y.
    DisplayList& Light(uint32_t address, uint32_t n) { return MoveMem(10, (n + 1) * 24, 16, address); }
    DisplayList& LookAtX(uint32_t address) { return MoveMem(10, 0, 16, address); }
    DisplayList& LookAtY(uint32_t address) { return MoveMem(10, 24, 16, address); }
    // G_MOVEWORD forms: the count of directional lights, fog, the interpolation segment.
    DisplayList& NumLights(uint32_t n) { return MoveWord(2, 0, n * 24); }
    DisplayList& Fog(int16_t multiplier, int16_t offset) {
        return MoveWord(8, 0, uint32_t(uint16_t(multiplier)) << 16 | uint16_t(offset));
    }
    DisplayList& InterpSegment(uint32_t index, uint32_t segment, uint32_t base) {
        return MoveWord(7, (index << 4 | (segment & 15)) & 0xFFFF, base);
    }
    // G_RDPHALF_1 (F3DEX2 0xE1), the word a following command reads.
    DisplayList& RdpHalf1(uint32_t w1) { return Cmd(0xE1000000u, w1); }
    DisplayList& RdpHalf2(uint32_t w1) { return Cmd(0xF1000000u, w1); }

    // --- RDP state ---
    // G_SETCOMBINE from the selectors of both cycles.
    struct Cycle {
        uint32_t a, b, c, d;      // colour
        uint32_t aa, ab, ac, ad;  // alpha
    };
    DisplayList& SetCombine(const Cycle& c0, const Cycle& c1) {
        const uint32_t w0 = (c0.a & 0xF) << 20 | (c0.c & 0x1F) << 15 | (c0.aa & 7) << 12 | (c0.ac & 7) << 9 |
                            (c1.a & 0xF) << 5 | (c1.c & 0x1F);
        const uint32_t w1 = (c0.b & 0xF) << 28 | (c1.b & 0xF) << 24 | (c1.aa & 7) << 21 | (c1.ac & 7) << 18 |
                            (c0.d & 7) << 15 | (c0.ab & 7) << 12 | (c0.ad & 7) << 9 | (c1.d & 7) << 6 |
                            (c1.ab & 7) << 3 | (c1.ad & 7);
        return Cmd(0xFC000000u | w0, w1);
    }
    DisplayList& SetFillColor(uint32_t word) { return Cmd(0xF7000000u, word); }
    DisplayList& SetFogColor(uint32_t rgba) { return Cmd(0xF8000000u, rgba); }
    DisplayList& SetBlendColor(uint32_t rgba) { return Cmd(0xF9000000u, rgba); }
    DisplayList& SetPrimColor(uint32_t rgba, uint32_t lodFraction = 0, uint32_t minLevel = 0) {
        return Cmd(0xFA000000u | (minLevel & 0xFF) << 8 | (lodFraction & 0xFF), rgba);
    }
    DisplayList& SetEnvColor(uint32_t rgba) { return Cmd(0xFB000000u, rgba); }
    DisplayList& SetPrimDepth(uint32_t z, uint32_t dz = 0) {
        return Cmd(0xEE000000u, (z & 0xFFFF) << 16 | (dz & 0xFFFF));
    }
    DisplayList& SetKeyGB(uint32_t greenCentre, uint32_t greenScale, uint32_t blueCentre, uint32_t blueScale,
                          uint32_t greenWidth = 0, uint32_t blueWidth = 0) {
        return Cmd(0xEA000000u | (greenWidth & 0xFFF) << 12 | (blueWidth & 0xFFF),
                   (greenCentre & 0xFF) << 24 | (greenScale & 0xFF) << 16 | (blueCentre & 0xFF) << 8 | (blueScale & 0xFF));
    }
    DisplayList& SetKeyR(uint32_t redCentre, uint32_t redScale, uint32_t redWidth = 0) {
        return Cmd(0xEB000000u, (redWidth & 0xFFF) << 16 | (redCentre & 0xFF) << 8 | (redScale & 0xFF));
    }
    // G_SETCONVERT: six 9-bit two's-complement coefficients.
    DisplayList& SetConvert(int k0, int k1, int k2, int k3, int k4, int k5) {
        const uint32_t u2 = uint32_t(k2) & 0x1FF;
        return Cmd(0xEC000000u | (uint32_t(k0) & 0x1FF) << 13 | (uint32_t(k1) & 0x1FF) << 4 | u2 >> 5,
                   (u2 & 0x1F) << 27 | (uint32_t(k3) & 0x1FF) << 18 | (uint32_t(k4) & 0x1FF) << 9 | (uint32_t(k5) & 0x1FF));
    }
    // G_SETTILE; line in 64-bit words, tmem in 64-bit words.
    struct Tile {
        uint32_t fmt = 0, siz = 0, line = 0, tmem = 0, tile = 0, palette = 0;
        uint32_t cmt = 0, maskt = 0, shiftt = 0, cms = 0, masks = 0, shifts = 0;
    };
    DisplayList& SetTile(const Tile& t) {
        return Cmd(0xF5000000u | (t.fmt & 7) << 21 | (t.siz & 3) << 19 | (t.line & 0x1FF) << 9 | (t.tmem & 0x1FF),
                   (t.tile & 7) << 24 | (t.palette & 0xF) << 20 | (t.cmt & 3) << 18 | (t.maskt & 0xF) << 14 |
                       (t.shiftt & 0xF) << 10 | (t.cms & 3) << 8 | (t.masks & 0xF) << 4 | (t.shifts & 0xF));
    }
    // G_SETTILESIZE in 10.2 texel units.
    DisplayList& SetTileSize(uint32_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt) {
        return Cmd(0xF2000000u | (uls & 0xFFF) << 12 | (ult & 0xFFF), (tile & 7) << 24 | (lrs & 0xFFF) << 12 | (lrt & 0xFFF));
    }
    // G_SETSCISSOR in quarter pixels.
    DisplayList& SetScissor(uint32_t mode, uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
        return Cmd(0xED000000u | (ulx & 0xFFF) << 12 | (uly & 0xFFF), (mode & 0xFF) << 24 | (lrx & 0xFFF) << 12 | (lry & 0xFFF));
    }
    // G_FILLRECT in quarter pixels.
    DisplayList& FillRect(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
        return Cmd(0xF6000000u | (lrx & 0xFFF) << 12 | (lry & 0xFFF), (ulx & 0xFFF) << 12 | (uly & 0xFFF));
    }
    // G_TEXRECT (or G_TEXRECTFLIP) in quarter pixels with its two following
    // words: s, t in 10.5 and dsdx, dtdy in 5.10.
    DisplayList& TexRect(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry, uint32_t tile, int s, int t,
                         int dsdx, int dtdy, bool flip = false) {
        Cmd((flip ? 0xE5000000u : 0xE4000000u) | (lrx & 0xFFF) << 12 | (lry & 0xFFF),
            (tile & 7) << 24 | (ulx & 0xFFF) << 12 | (uly & 0xFFF));
        RdpHalf1(uint32_t(uint16_t(s)) << 16 | uint16_t(t));
        return RdpHalf2(uint32_t(uint16_t(dsdx)) << 16 | uint16_t(dtdy));
    }
    DisplayList& SetZImg(uint32_t address) { return Cmd(0xFE000000u, address); }
    DisplayList& SetCImg(uint32_t format, uint32_t sizeCode, uint32_t width, uint32_t address) {
        return Cmd(0xFF000000u | (format & 7) << 21 | (sizeCode & 3) << 19 | ((width - 1) & 0xFFF), address);
    }
    // The interpolation pair: the target index, and a tile size whose floats
    // apply only when the index meets it.
    DisplayList& SetTargetInterpIndex(uint32_t index) { return Cmd(0x46000000u, index); }
    DisplayList& SetTileSizeInterp(uint32_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt, float fuls,
                                   float fult, float flrs, float flrt) {
        Cmd(0x45000000u | (uls & 0xFFF) << 12 | (ult & 0xFFF), (tile & 7) << 24 | (lrs & 0xFFF) << 12 | (lrt & 0xFFF));
        Cmd(FloatWord(fuls), FloatWord(fult));
        return Cmd(FloatWord(flrs), FloatWord(flrt));
    }

    // --- Other microcode families (after LoadUcode) ---
    // F3D: n vertices at slot dest, indices of G_TRI1 times 10.
    DisplayList& F3dVtx(uint32_t address, uint32_t n, uint32_t dest = 0) {
        return Cmd(0x04000000u | (dest & 0xF) << 16 | (n & 0xFFF) << 4, address);
    }
    DisplayList& F3dTri1(uint32_t a, uint32_t b, uint32_t c) {
        return Cmd(0xBF000000u, (a * 10 & 0xFF) << 16 | (b * 10 & 0xFF) << 8 | (c * 10 & 0xFF));
    }
    DisplayList& F3dexVtx(uint32_t address, uint32_t n, uint32_t dest = 0) {
        return Cmd(0x04000000u | (dest & 0x7F) << 17 | (n & 0x3F) << 10, address);
    }
    DisplayList& F3dexTri1(uint32_t a, uint32_t b, uint32_t c) { return Cmd(0xBF000000u, Tri(a, b, c)); }
    // F3DEX G_QUAD 0xB5: triangles (a, b, c) and (a, c, d).
    DisplayList& F3dexQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        return Cmd(0xB5000000u, (d * 2 & 0xFF) << 24 | Tri(a, b, c));
    }
    DisplayList& F3dMoveWord(uint32_t index, uint32_t offset, uint32_t data) {
        return Cmd(0xBC000000u | (offset & 0xFFFF) << 8 | (index & 0xFF), data);
    }
    DisplayList& F3dMtx(uint32_t address, uint32_t params) { return Cmd(0x01000000u | (params & 0xFF) << 16, address); }
    DisplayList& F3dEnd() { return Cmd(0xB8000000u, 0); }

    // --- The kit's extension commands ---
    // Any extension command with a 64-bit hash in the command after it.
    DisplayList& Hashed(uint32_t w0, uint32_t w1, uint64_t hash) {
        Cmd(w0, w1);
        return Cmd(uint32_t(hash >> 32), uint32_t(hash));
    }
    DisplayList& SetTImgHash(uint32_t format, uint32_t sizeCode, uint32_t width, uint64_t hash) {
        return Hashed(0x20000000u | (format & 7) << 21 | (sizeCode & 3) << 19 | ((width - 1) & 0xFFF), 0, hash);
    }
    DisplayList& DlHash(uint64_t hash) { return Hashed(0x31000000u, 0, hash); }
    // G_DL_OTR_HASH with the push flag: a jump at the same level to an address.
    DisplayList& DlJump(uint32_t address) { return Cmd(0x31010000u, address); }
    DisplayList& VtxHash(uint32_t n, uint32_t dest, uint32_t offset, uint64_t hash) {
        return Hashed(0x32000000u | (n & 0xFF) << 12 | ((dest + n) & 0x7F) << 1, offset, hash);
    }
    DisplayList& MtxHash(uint32_t params, uint64_t hash) { return Hashed(0x36000000u | ((params ^ 1u) & 0xFF), 0, hash); }
    DisplayList& MoveMemHash(uint32_t index, uint32_t offset, uint64_t hash) {
        return Hashed(0x42000000u, (index & 0xFF) << 24 | (offset & 0xFF) << 16, hash);
    }
    DisplayList& BranchZHash(uint32_t vertex, uint32_t z, uint64_t hash) {
        return Hashed(0x35000000u | (vertex & 0xFF), z, hash);
    }
    DisplayList& Marker(uint64_t hash) { return Hashed(0x33000000u, 0, hash); }
    // The commands whose w1 is the address of a resource path.
    DisplayList& SetTImgPath(uint32_t format, uint32_t sizeCode, uint32_t width, uint32_t path) {
        return Cmd(0x25000000u | (format & 7) << 21 | (sizeCode & 3) << 19 | ((width - 1) & 0xFFF), path);
    }
    DisplayList& VtxPath(uint32_t path, uint32_t n, uint32_t dest, uint32_t first) {
        Cmd(0x24000000u, path);
        return Cmd(n, (dest & 0xFFFF) << 16 | (first & 0xFFFF));
    }
    DisplayList& DlPath(uint32_t path, bool branch = false) { return Cmd(branch ? 0x27010000u : 0x27000000u, path); }
    DisplayList& PushCd(uint32_t path) { return Cmd(0x28000000u, path); }
    DisplayList& MtxPath(uint32_t path, uint32_t params) { return Cmd(0x29000000u | ((params ^ 1u) & 0xFF), path); }
    DisplayList& SetFb(uint32_t id) { return Cmd(0x21000000u, id); }
    DisplayList& ResetFb() { return Cmd(0x22000000u, 0); }
    DisplayList& SetTImgFb(uint32_t id) { return Cmd(0x23000000u, id); }
    DisplayList& Tri1Otr(uint32_t a, uint32_t b, uint32_t c) {
        return Cmd(0x26000000u | (a & 0xFF), (b & 0xFF) << 16 | (c & 0xFF));
    }
    DisplayList& InvalTexCache(uint32_t address) { return Cmd(0x34000000u, address); }
    // G_TEXRECT_WIDE and G_FILLWIDERECT with 24-bit signed quarter-pixel coordinates.
    DisplayList& TexRectWide(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint32_t tile, int s, int t, int dsdx,
                             int dtdy) {
        Cmd(0x37000000u | (uint32_t(lrx) & 0xFFFFFF), (tile & 7) << 24 | (uint32_t(lry) & 0xFFFFFF));
        Cmd(uint32_t(ulx) & 0xFFFFFF, uint32_t(uly) & 0xFFFFFF);
        return Cmd(uint32_t(uint16_t(s)) << 16 | uint16_t(t), uint32_t(uint16_t(dsdx)) << 16 | uint16_t(dtdy));
    }
    DisplayList& FillWideRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
        Cmd(0x38000000u | (uint32_t(lrx) & 0xFFFFFF), uint32_t(lry) & 0xFFFFFF);
        return Cmd(uint32_t(ulx) & 0xFFFFFF, uint32_t(uly) & 0xFFFFFF);
    }
    DisplayList& SetGrayscale(bool on) { return Cmd(0x39000000u, on ? 1 : 0); }
    DisplayList& ExtraGeometryMode(uint32_t clear, uint32_t set) {
        return Cmd(0x3A000000u | (~clear & 0xFFFFFF), set);
    }
    DisplayList& CopyFb(uint32_t dest, uint32_t source, bool once, uint32_t copiedFlag) {
        return Cmd(0x3B000000u | (once ? 1u : 0u) << 22 | (dest & 0x7FF) << 11 | (source & 0x7FF), copiedFlag);
    }
    // G_DL_INDEX: command `index` of the list based at `segment`.
    DisplayList& DlIndex(uint32_t segment, uint32_t index, bool branch = false) {
        return Cmd(branch ? 0x3D010000u : 0x3D000000u, (segment & 0xFF) << 24 | (index & 0xFFFFFF));
    }
    DisplayList& ReadFb(uint32_t id, bool swap, uint32_t pixels, uint32_t width, uint32_t height) {
        Cmd(0x3E000000u | (swap ? 1u : 0u) << 8 | (id & 0xFF), pixels);
        return Cmd(0, (height & 0xFFFF) << 16 | (width & 0xFFFF));
    }
    // G_REGBLENDEDTEX: mask 0 unregisters the name.
    DisplayList& RegBlendedTex(uint32_t name, uint32_t mask, uint32_t replacement) {
        Cmd(0x3F000000u, name);
        return Cmd(mask, replacement);
    }
    DisplayList& SetIntensity(uint32_t rgba) { return Cmd(0x40000000u, rgba); }
    DisplayList& PushShader(uint32_t name) { return Cmd(0x43000000u, name); }
    DisplayList& PopShader() { return Cmd(0x44000000u, 0); }
    DisplayList& LoadBlockWide(uint32_t tile, uint32_t lrs) {
        Cmd(0x47000000u | (tile & 7), lrs);
        return Cmd(0, 0);
    }

    size_t size() const { return b_.size(); }
    const std::vector<uint8_t>& bytes() const { return b_.bytes(); }
    operator const std::vector<uint8_t>&() const { return b_.bytes(); }
    Placed Place(uint32_t n64) const { return zp2test::Place(n64, bytes()); }

private:
    static uint32_t OtherModeFields(uint32_t shift, uint32_t length) {
        return ((32 - shift - length) & 0xFF) << 8 | ((length - 1) & 0xFF);
    }
    static uint32_t FloatWord(float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        return w;
    }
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

// Element i (row-major) of such a fixed-point matrix, back as a float.
inline float FixedElement(const uint32_t* words, int i) {
    const int shift = i % 2 ? 0 : 16;
    const uint32_t whole = (words[i / 2] >> shift) & 0xFFFF, part = (words[8 + i / 2] >> shift) & 0xFFFF;
    return float(int32_t(whole << 16 | part)) / 65536.0f;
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
