// The race HUD's drawing primitives: sprites of the loaded sheet, large
// colour-indexed images in strips that fit texture memory, quads turned in
// 3-D through the HUD projection, digits, numbers and race times, and the
// per-racer palettes made when a race starts.
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

constexpr u32 kPipeSync = 0xE7000000, kLoadSync = 0xE6000000;
constexpr u32 kTexRect = 0xE4000000, kTexRectHalf1 = 0xE1000000, kTexRectHalf2 = 0xF1000000;
constexpr u32 kLoadModelView = 0xDA380003;
constexpr u32 kFmtCi = 2, kSiz4 = 0, kSiz8 = 1;
constexpr u32 kClampST = 2u << 18 | 2u << 8;
constexpr s32 kTexelBytes = 2048;  // texture memory left beside the palette

constexpr s32 kSeparator = 10, kMinus = 11;
constexpr s32 kTenMinutes = 36000;

// The console's order: the quarter pixels written are whole pixels.
u32 Pixel(s32 v, f32 scale) { return u32(Zp2FloatToS32(f32(v) * scale)) * 4; }

void Rect(u32 xl, u32 yl, u32 xh, u32 yh, u32 s, u32 t, s32 dsdx, s32 dtdy) {
    EmitCommand(kTexRect | (xh & 0xFFF) << 12 | (yh & 0xFFF), (xl & 0xFFF) << 12 | (yl & 0xFFF));
    EmitCommand(kTexRectHalf1, s << 16 | (t & 0xFFFF));
    EmitCommand(kTexRectHalf2, u32(dsdx) << 16 | (u32(dtdy) & 0xFFFF));
}

// The texels at (s, t) of the loaded texture, w x h of them 1:1 at (x, y).
void Blit(s32 x, s32 y, s32 w, s32 h, u32 s, u32 t) {
    const f32 sx = D_80178694, sy = D_8017869C;
    Rect(Pixel(x, sx), Pixel(y, sy), Pixel(x + w, sx), Pixel(y + h, sy), s * 32, t * 32,
         Zp2FloatToS32(1024.0f / sx), Zp2FloatToS32(1024.0f / sy));
}

// A colour-indexed image in strips of whole rows: each strip is loaded as
// 8-bit texels of rowBytes a row and drawn with render tile 0 in its size.
void Strips(u32 image, s32 x, s32 y, s32 w, s32 h, s32 rowBytes, u32 siz, bool strips) {
    const s32 rows = strips ? kTexelBytes / rowBytes : h;
    // A row wider than texture memory made strips of no rows, for ever.
    if (rows <= 0) return;
    const u32 line = u32(rowBytes + 7) / 8;
    for (s32 done = 0; done < h; done += rows) {
        const s32 n = h - done < rows ? h - done : rows;
        const u32 texels = image + u32(done) * u32(rowBytes);
        EmitCommand(0xFD000000 | kFmtCi << 21 | kSiz8 << 19 | (u32(rowBytes - 1) & 0xFFF), texels);
        EmitCommand(0xF5000000 | kFmtCi << 21 | kSiz8 << 19 | (line & 0x1FF) << 9, 7u << 24 | kClampST);
        EmitCommand(kLoadSync, 0);
        EmitCommand(0xF4000000, 7u << 24 | (u32(rowBytes - 1) << 2 & 0xFFF) << 12 | (u32(n - 1) << 2 & 0xFFF));
        EmitCommand(kPipeSync, 0);
        EmitCommand(0xF5000000 | kFmtCi << 21 | siz << 19 | (line & 0x1FF) << 9, kClampST);
        EmitCommand(0xF2000000, (u32(w - 1) << 2 & 0xFFF) << 12 | (u32(n - 1) << 2 & 0xFFF));
        Blit(x, y + done, w, n, 0, 0);
    }
}

struct Vtx {
    s16 x, y, z;
    u16 flag;
    s16 s, t;
    u32 colour;
};
static_assert(sizeof(Vtx) == 16);

// The matrices are built where game code can name them by address.
f32 sTurn[16], sStep[16], sModel[16];
u32 W(f32* m) { return GameWord(m); }

u32 Tri(u32 a, u32 b, u32 c) { return a * 2 << 16 | b * 2 << 8 | c * 2; }

// The quad centred on the origin in sModel's frame, moved to (x, y, 0).
void TurnedQuad(s32 x, s32 y, s32 w, s32 h) {
    func_80056A90(W(sStep), f32(x), f32(y), 0.0f);
    func_80056EA8(W(sModel), W(sStep), W(sModel));
    const u32 slot = EmitMatrixSlots(1);
    const u32 block = slot != 0 ? EmitData(4 * sizeof(Vtx)) : 0;
    if (block == 0) return;
    func_80057884(W(sModel), slot);
    const s16 l = s16(-w / 2), r = s16(w / 2), top = s16(-h / 2), bottom = s16(h / 2);
    const s16 s = s16(w * 128), t = s16(h * 128);
    Vtx* v = GamePtr<Vtx>(block);
    v[0] = {l, top, 0, 0, 0, 0, 0xFFFFFFFF};
    v[1] = {r, top, 0, 0, s, 0, 0xFFFFFFFF};
    v[2] = {l, bottom, 0, 0, 0, t, 0xFFFFFFFF};
    v[3] = {r, bottom, 0, 0, s, t, 0xFFFFFFFF};
    EmitCommand(kPipeSync, 0);
    EmitCommand(kLoadModelView, slot);
    EmitCommand(0x01004008, block);
    EmitCommand(0x06000000 | Tri(2, 1, 0), Tri(2, 3, 1));
    EmitCommand(kPipeSync, 0);
}

// sModel = sTurn scaled uniformly.
void Scaled(f32 scale) {
    func_80056E5C(W(sStep), scale, scale, scale);
    func_80056EA8(W(sTurn), W(sStep), W(sModel));
}

// The sprite tables are byte rows of the race overlay's data.
const HudSprite* Sprites(const u8* row) { return reinterpret_cast<const HudSprite*>(row); }

const HudSprite* DigitTable(s32 style) {
    switch (style) {
    case 0: return Sprites(D_80158890);
    case 1: return Sprites(D_801588C0);
    case 2: return Sprites(D_80158860);
    default: return nullptr;
    }
}

void Digits(s32 first, s32 value, s32 x, s32 y, s32 step) {
    func_801042FC(value / 10, x + first, y, 1);
    func_801042FC(value % 10, x + first + step, y, 1);
}

}  // namespace

extern "C" {

void func_80102850() {
    const s32 racers = D_80091968 < 8 ? D_80091968 : 8;
    D_80168FBC = func_8004D4A8(D_80091968 * 32);
    // The console filled the blocks whether or not the heap gave them.
    if (D_80168FBC != 0) {
        for (s32 i = 0; i < racers; ++i) {
            u16* palette = GamePtr<u16>(D_80168FBC + u32(i) * 32);
            std::memcpy(palette, D_80158590, 32);
            const u32 bike = D_80170880[i].bikeData;
            if (bike == 0) continue;
            const s32 n = GamePtr<const s32>(bike)[8];
            palette[7] = palette[11] = D_80158930[2 * n];
            palette[12] = D_80158930[2 * n + 1];
        }
    }
    D_80168FB8 = func_8004D4A8(2048);
    D_80168FB4 = func_8004D4A8(2048);
    for (u32 k = 0; k < 4; ++k) {
        if (D_80168FB8 != 0) std::memcpy(GamePtr<void>(D_80168FB8 + k * 512), D_80156440, 512);
        if (D_80168FB4 != 0) std::memcpy(GamePtr<void>(D_80168FB4 + k * 512), D_80155060, 512);
    }
}

void func_801029D4(s32 x, s32 y, u32 sprite) {
    const HudSprite& p = *GamePtr<const HudSprite>(sprite);
    Blit(x, y, p.width, p.height, p.s, p.t);
}

void func_80102B74(s32 x, s32 y, u32 sprite, f32 scale) {
    const HudSprite& p = *GamePtr<const HudSprite>(sprite);
    const f32 sx = D_80178694, sy = D_8017869C;
    const s32 w = Zp2FloatToS32(f32(p.width) * scale), h = Zp2FloatToS32(f32(p.height) * scale);
    auto quarters = [](s32 v, f32 screen) { return u32(Zp2FloatToS32(f32(v * 4) * screen)); };
    Rect(quarters(x, sx), quarters(y, sy), quarters(x + w, sx), quarters(y + h, sy), u32(p.s) * 32, u32(p.t) * 32,
         Zp2FloatToS32(1024.0f / scale / sx), Zp2FloatToS32(1024.0f / scale / sy));
}

void func_80102E40(u32 image, s32 x, s32 y, s32 w, s32 h) {
    // The console divided by w / 2 for the strip height.
    if (w < 2) return;
    Strips(image, x, y, w, h, w / 2, kSiz4, w * h >= 4098);
}

void func_801035D4(u32 image, s32 x, s32 y, s32 w, s32 h) {
    if (w < 1) return;
    Strips(image, x, y, w, h, w, kSiz8, w * h >= 2049);
}

void func_80103D14(s32 x, s32 y, s32 w, s32 h, f32 angle) {
    func_80056980(W(sModel), angle);
    TurnedQuad(x, y, w, h);
}

void func_80103ED8(s32 x, s32 y, s32 w, s32 h, u32 angles, f32 scale) {
    const f32* a = GamePtr<const f32>(angles);
    func_80056A18(W(sTurn), a[0], a[1], a[2]);
    Scaled(scale);
    TurnedQuad(x, y, w, h);
}

void func_801040DC(s32 x, s32 y, s32 w, s32 h, u32 direction, u32 up, f32 scale) {
    const f32* d = GamePtr<const f32>(direction);
    const f32* u = GamePtr<const f32>(up);
    func_80058294(W(sTurn), d[0], d[1], d[2], u[0], u[1], u[2]);
    Scaled(scale);
    TurnedQuad(x, y, w, h);
}

s32 func_801042FC(s32 glyph, s32 x, s32 y, s32 style) {
    const HudSprite* table = DigitTable(style);
    // The console indexed its table with whatever came.
    if (table == nullptr || glyph < 0 || glyph > kMinus) return 0;
    const HudSprite& p = table[glyph];
    const s32 at = style == 1 ? x : x + (s32(table[0].width) - s32(p.width)) / 2;
    func_801029D4(at, y, GameWord(&p));
    return p.width;
}

void func_8010438C(s32 x, s32 y, s32 n) { func_801029D4(x, y, GameWord(Sprites(D_801588F0) + n)); }

void func_801043B4(s32 value, s32 x, s32 y, s32 style) {
    // The console indexed before its digit table for a negative value.
    const s32 v = value < 0 ? 0 : (value > 999 ? 999 : value);
    const s32 g = style == 2 ? 15 : 8;
    if (v >= 100) func_801042FC(v / 100, x, y, style);
    if (v >= 10) func_801042FC(v / 10 % 10, x + g, y, style);
    func_801042FC(v % 10, x + 2 * g, y, style);
}

void func_801044E8(s32 value, s32 x, s32 y) {
    const s32 v = value % 10000000;
    s32 place = 1000000;
    for (s32 k = 0; k < 7; ++k, place /= 10) func_801042FC(v / place % 10, x + 15 * k, y, 2);
}

void func_801045E4(s32 frames, s32 x, s32 y) {
    // The magnitude unsigned: the console's negation of INT_MIN stayed negative.
    const u32 m = frames < 0 ? 0u - u32(frames) : u32(frames);
    if (frames < 0) func_801042FC(kMinus, x - 6, y + 5, 1);
    s32 minutes = 9, seconds = 99, hundredths = 99;
    if (m < u32(kTenMinutes)) {
        minutes = s32(m / 3600);
        seconds = s32(m % 3600 / 60);
        hundredths = s32(m % 60 * 100 / 60);
    }
    func_801042FC(minutes, x, y, 1);
    func_801042FC(kSeparator, x + 7, y + 3, 1);
    Digits(10, seconds, x, y, 7);
    func_801042FC(kSeparator, x + 24, y + 3, 1);
    Digits(27, hundredths, x, y, 7);
}

void func_801047F0(u32 racer, s32 x, s32 y) {
    const RacerState& r = *GamePtr<const RacerState>(racer);
    if (r.lapStartFrame < 0) return;
    func_801045E4(r.finished != 0 ? r.lastLapTime : s32(D_80091E74 - u32(r.lapStartFrame)), x, y);
}

void func_80105D5C(u32 destination, u32 source, s32 n) {
    if (n > 0) std::memmove(GamePtr<void>(destination), GamePtr<const void>(source), u32(n) * 2);
}

}  // extern "C"
