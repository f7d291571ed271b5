// Screen quads as real geometry, so they take part in depth testing, carry a
// colour per corner and blend: up to eight quads share one vertex load, each
// with the texture load it needs and its two triangles.
#include <cstring>

#include "game/core/address.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/draw/texrect.h"
#include "port/log/log.h"
#include "zp2_data.h"

namespace {

constexpr s32 kEntries = 32;
// The vertex buffer holds 32; a quad never starts past 28.
constexpr s32 kVertexFlush = 29;

enum : u32 { kFmtRgba = 0, kFmtCi = 2, kFmtI = 4 };
enum : u32 { kSiz4 = 0, kSiz8 = 1, kSiz16 = 2 };
constexpr u32 kClampST = 2u << 18 | 2u << 8;

struct Vtx {
    s16 x, y, z;
    u16 flag;
    s16 s, t;
    u32 colour;  // red in the low byte: the bytes read red, green, blue, alpha
};
static_assert(sizeof(Vtx) == 16);

// The console wrote the table wherever D_801821E8 pointed, also before the
// front end took it (at address 0); without one, quads draw untextured.
QuadTexture* Table() {
    if (D_801821E8 != 0) return GamePtr<QuadTexture>(D_801821E8);
    static bool sSaid = false;
    if (!sSaid) {
        sSaid = true;
        zp2_log("[zp2] sprite batch: no quad texture table, quads drawn without textures\n");
    }
    return nullptr;
}

u32 Tri(u32 a, u32 b, u32 c) { return (a * 2 & 0xFF) << 16 | (b * 2 & 0xFF) << 8 | (c * 2 & 0xFF); }

// A quad's corner; queued top-left, top-right, bottom-right, bottom-left,
// corner k becoming vertex vertexOf[k].
struct Corner {
    s16 x, y, z, s, t;
    u32 colour;
};

void Queue(u32 list, const Corner (&corner)[4], const int (&vertexOf)[4]) {
    if (D_80092B68 == 0) D_80092B6C = 0;
    const u32 block = EmitData(4 * sizeof(Vtx));
    if (block == 0) return;  // no room: the quad is dropped
    if (D_80092B68 == 0) D_80092B68 = block;
    Vtx* v = GamePtr<Vtx>(block);
    for (int k = 0; k < 4; ++k) {
        const Corner& c = corner[k];
        v[vertexOf[k]] = {c.x, c.y, c.z, 0, c.s, c.t, c.colour};
    }
    const s32 first = D_80092B6C;
    if (QuadTexture* table = Table()) {
        u8* index = table[D_80092B70].vertex;
        for (int i = 0; i < 4; ++i) index[i] = u8(first + 3 - i);
    }
    D_80092B70 += 1;
    D_80092B6C += 4;
    if (D_80092B70 >= kEntries || D_80092B6C >= kVertexFlush) func_8006114C(list);
}

constexpr int kInOrder[4] = {0, 1, 2, 3};

}  // namespace

// Once the main list refuses a command it refuses every later one, so a
// refused quad never draws part of itself.
void DrawAppend(u32 list, u32 w0, u32 w1) {
    if (list == GameWord(&D_80173CC0)) {
        EmitCommand(w0, w1);
        return;
    }
    u32& at = *GamePtr<u32>(list);
    u32* cmd = GamePtr<u32>(at);
    cmd[0] = w0;
    cmd[1] = w1;
    at += 8;
}

// The standard block load into texture memory, tile 0 set for drawing.
void DrawLoadTexture(u32 list, const QuadTexture& e) {
    u32 fmt = kFmtRgba, siz = kSiz16, texels = 0, lineBytes = 0, words = 0;
    const u32 area = u32(e.width) * e.height;
    switch (e.texelSize) {
    case 16:
        texels = area;
        lineBytes = u32(e.width) * 2;
        words = e.width / 4u;
        break;
    case 8:
        fmt = e.intensity ? kFmtI : kFmtCi;
        siz = kSiz8;
        texels = (area + 1) / 2;
        lineBytes = e.width;
        words = e.width / 8u;
        break;
    case 4:
        fmt = e.intensity ? kFmtI : kFmtCi;
        siz = kSiz4;
        texels = (area + 3) / 4;
        lineBytes = e.width / 2u;
        words = e.width / 16u;
        break;
    default: return;
    }
    const u32 last = (texels < 2048 ? texels : 2048) - 1;
    const u32 dxt = words == 0 ? 2048 : (2047 + words) / words;
    const u32 line = (lineBytes + 7) / 8;
    // Declared as 16-bit texels of the entry's format, whatever its size.
    DrawAppend(list, 0xFD000000 | fmt << 21 | kSiz16 << 19, e.image);
    DrawAppend(list, 0xF5000000 | fmt << 21 | kSiz16 << 19, 7u << 24 | kClampST);
    DrawAppend(list, 0xE6000000, 0);  // load sync
    DrawAppend(list, 0xF3000000, 7u << 24 | (last & 0xFFF) << 12 | (dxt & 0xFFF));
    DrawAppend(list, 0xE7000000, 0);
    DrawAppend(list, 0xF5000000 | fmt << 21 | siz << 19 | (line & 0x1FF) << 9, (e.palette & 0xFu) << 20 | kClampST);
    DrawAppend(list, 0xF2000000, (u32(e.width - 1) << 2 & 0xFFF) << 12 | (u32(e.height - 1) << 2 & 0xFFF));
}

// The standard palette load into texture memory's upper half (word 256).
void DrawLoadPalette(u32 list, u32 palette, u32 entries) {
    DrawAppend(list, 0xFD100000, palette);  // 16-bit RGBA, one texel wide
    DrawAppend(list, 0xE8000000, 0);          // tile sync
    DrawAppend(list, 0xF5000100, 7u << 24);
    DrawAppend(list, 0xE6000000, 0);  // load sync
    DrawAppend(list, 0xF0000000, 7u << 24 | ((entries - 1) & 0x3FF) << 14);
    DrawAppend(list, 0xE7000000, 0);
}

extern "C" {

void func_800608C8(u32, u32 image, s32 texelSize, s32 intensity, s32 width, s32 height, s32 palette) {
    QuadTexture* table = Table();
    if (!table) return;
    if (D_80092CAC != 0) {
        for (s32 i = 0; i < kEntries; ++i) table[i].image = 0;
        D_80092CAC = 0;
    }
    QuadTexture& e = table[D_80092B70];
    e.image = image;
    e.width = u16(width);
    e.height = u16(height);
    e.palette = u16(palette);
    e.texelSize = u8(texelSize);
    e.intensity = u8(intensity);
}

void func_80060960(u32 list, s32 x, s32 y, s32 w, s32 h, s32 z, s32 sExtent, s32 tExtent, u32 c0, u32 c1, u32 c2,
                   u32 c3) {
    const s16 l = s16(x), r = s16(x + w), top = s16(y), bottom = s16(y + h), d = s16(z);
    const s16 s = s16(s16(sExtent) * 32), t = s16(s16(tExtent) * 32);
    const Corner c[4] = {{l, top, d, 0, 0, c0}, {r, top, d, s, 0, c1}, {r, bottom, d, s, t, c2}, {l, bottom, d, 0, t, c3}};
    Queue(list, c, kInOrder);
}

void func_80060B9C(u32 list, s32 x, s32 y, s32 w, s32 h, s32 z, s32 sExtent, s32 tExtent, u32 c0, u32 c1, u32 c2,
                   u32 c3) {
    const s16 l = s16(x), r = s16(x + w), near = s16(y), far = s16(y + h), height = s16(z);
    const s16 s = s16(s16(sExtent) * 32), t = s16(s16(tExtent) * 32);
    const Corner c[4] = {{l, height, near, 0, 0, c0}, {r, height, near, s, 0, c1}, {r, height, far, s, t, c2},
                         {l, height, far, 0, t, c3}};
    Queue(list, c, kInOrder);
}

void func_80060DD8(u32 list, s32 x, s32 y, s32 w, s32 h, s32 z, s32 s0, s32 t0, s32 s1, s32 t1, u32 c0, u32 c1,
                   u32 c2, u32 c3, s32 diagonal) {
    const s16 l = s16(x), r = s16(x + w), top = s16(y), bottom = s16(y + h), d = s16(z);
    const Corner c[4] = {{l, top, d, s16(s0), s16(t0), c0}, {r, top, d, s16(s1), s16(t0), c1},
                         {r, bottom, d, s16(s1), s16(t1), c2}, {l, bottom, d, s16(s0), s16(t1), c3}};
    // Numbered 3, 0, 1, 2 the triangles split along the other diagonal.
    static constexpr int kTurned[4] = {3, 0, 1, 2};
    Queue(list, c, diagonal != 0 ? kTurned : kInOrder);
}

void func_8006114C(u32 list) {
    QuadTexture* table = Table();
    const s32 n = D_80092B6C;
    if (n > 0) {
        DrawAppend(list, 0x01000000 | u32(n & 0xFF) << 12 | u32(n & 0x7F) << 1, D_80092B68);
        for (s32 i = 0; i < D_80092B70; ++i) {
            u8 index[4] = {u8(4 * i + 3), u8(4 * i + 2), u8(4 * i + 1), u8(4 * i)};
            if (table) {
                if (table[i].image != 0) DrawLoadTexture(list, table[i]);
                std::memcpy(index, table[i].vertex, 4);
            }
            DrawAppend(list, 0x06000000 | Tri(index[0], index[1], index[2]), Tri(index[2], index[3], index[0]));
        }
        D_80092B68 = 0;
        D_80092B6C = 0;
        D_80092B70 = 0;
    }
    if (table) {
        for (s32 i = 0; i < kEntries; ++i) table[i].image = 0;
    }
    EmitCommand(0xE7000000, 0);
}

}  // extern "C"
