// The bike selection's textures drawn on the CPU: the rating bars in the
// page's texture block and the rating strips of a panel's ratings.
#include <algorithm>
#include <cstdlib>

#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/frontend/bike_select.h"
#include "port/log/log.h"

namespace {

// Paints rating textures texel by texel and supplies the values and small lists that a panel's
// display lists read. Segments has func_800B9C88 paint one strip per rating into the frame's
// dynamic data and points a segment at a list selecting it. View turns a slot's placement and the
// page transition into a block of parameters, and for slot 0 also has func_800BA184 repaint the
// page's bars. Those bars show the values in D_800E4658, which the selection page moves with
// Approach.
constexpr s32 kBarTexels = 32, kBarsAt = 200, kBarBytes = 64;
constexpr s32 kStripTexels = 256;
constexpr u16 kBarBackground = 0x1142;
constexpr s32 kTint[3] = {0x80, 0xA0, 0xFF};

// N64 RGBA 5-5-5-1, big-endian, alpha bit set.
void Texel(u32 at, s32 r, s32 g, s32 b) {
    // Channels must lie in 0 to 255, or they spill into their neighbours: (255, 128, 0) packs to
    // 0xFC01. Writing the two bytes singly keeps the order independent of the host.
    const u16 t = u16((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1 | 1);
    GamePtr<u8>(at)[0] = u8(t >> 8);
    GamePtr<u8>(at)[1] = u8(t);
}

// Channel c of a gradient row (start r, g, b, end r, g, b) at k of n.
s32 Gradient(const u8* row, s32 c, s32 k, s32 n) { return (row[3 + c] * k + row[c] * (n - k)) / n; }

constexpr u32 kSetSegment = 0xDB060000, kEndList = 0xDF000000, kPrimColour = 0xFA000000;
constexpr u32 kTextureImage = 0xFD100000 | (kStripTexels - 1), kPipeSync = 0xE7000000;
constexpr u32 kImageCombine[2] = {0xFC119623, 0xFF2FFFFF};
constexpr s32 kFirstStripSegment = 10, kColourSegment = 15;

f32 Ease(f32 t) { return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t); }

// A two-command list in the frame's dynamic data; 0 when there is no room.
u32 SmallList(u32 w0, u32 w1) {
    const u32 at = EmitData(16);
    if (at == 0) return 0;
    u32* l = GamePtr<u32>(at);
    l[0] = w0;
    l[1] = w1;
    l[2] = kEndList;
    l[3] = 0;
    return at;
}

s32 Tinted(s32 x, s32 a2) { return (x * (255 - a2) + 64 * a2) / 255; }

}  // namespace

namespace bikes {

void Segments(s32 slot) {
    const BikeSelectPlayer& p = D_800E4448[slot & 3];
    const s32 a2 = p.informationFade;
    const u32 colour = u32(Tinted(0x80, a2)) << 24 | u32(Tinted(0xA0, a2)) << 16 | u32(Tinted(0xFF, a2)) << 8 | 255u;
    // Strips are painted only while the information view is at least partly visible; otherwise the
    // segments just need something valid to call.
    if (a2 > 0 && D_800E4AC0 != 0) {
        const s32 choice = D_800E4AA0[slot & 3];
        for (s32 i = 0; i < kRatings; ++i) {
            const u32 strip = EmitData(2 * kStripTexels);
            if (strip == 0) return;
            func_800B9C88(strip, i, choice, a2);
            const u32 list = SmallList(kTextureImage, strip);
            if (list == 0) return;
            EmitCommand(kSetSegment | u32(kFirstStripSegment + i) * 4, list);
        }
        const u32 list = SmallList(kPrimColour, colour);
        if (list != 0) EmitCommand(kSetSegment | u32(kColourSegment) * 4, list);
        return;
    }
    // The panel's lists call these segments whatever it shows: they all get
    // the colour list, so none of them runs into unwritten data (the console
    // left the area unwritten while a2 was 0).
    const u32 list = SmallList(kPrimColour, colour);
    if (list == 0) return;
    for (s32 k = kFirstStripSegment; k <= kColourSegment; ++k) EmitCommand(kSetSegment | u32(k) * 4, list);
}

void View(u32 page, s32 slot, u32 view) {
    const BikeSelectPlayer& p = D_800E4448[slot & 3];
    const f32 t = D_800E1F78;
    // The transition moves either one slot or, with -1, all of them. A slot that stays put keeps
    // its position at full strength and has just its two scales changed below.
    const bool moving = D_800E4628 == slot || D_800E4628 == -1;
    const f32 k = moving ? Ease(t) : 1.0f;
    f32* v = GamePtr<f32>(view);
    const f32* q = p.place;
    v[0] = q[0] * k;
    v[1] = q[1] * k;
    v[3] = q[2] * k;
    v[5] = D_800E4648[slot & 3] * k;
    v[7] = q[4] * k;
    v[8] = (q[5] + q[9]) * k;
    v[10] = q[6] * k;
    v[12] = D_800E4638[slot & 3] * k;
    if (moving) {
        // Scales blend from 1 and not from 0: with q[3] at 1.5 and k at 0.5 the result is 1.25,
        // and at k = 0 the slot has no offset and unit scale.
        v[6] = q[3] * k + 1.0f - k;
        v[13] = q[7] * k + 1.0f - k;
    } else {
        const f32 f = D_800E4A9C == 1 ? Ease(t) : t * t * t;
        v[6] = q[3] * f;
        v[13] = q[7] * f;
    }
    GamePtr<u32>(view)[14] = 0x7FF0;
    GamePtr<u32>(view)[15] = 0;
    // Squared, so the light drops quickly as a confirmed slot's name fades. At k = 1 the first
    // factor runs from 1.0 down to 0.05.
    const f32 u = f32((255 - p.nameFade) * (255 - p.nameFade)) / 65025.0f;
    D_800E009C = (0.95f * u + 0.05f) * k + 1.0f - k;
    D_800E0090 = (0.85f * u + 0.15f) * k + 1.0f - k;
    D_800E0098 = (0.65f * u + 0.35f) * k + 1.0f - k;
    D_800E0094 = D_800E009C;
    v[16] = D_800E0090;
    v[17] = v[19] = D_800E009C;
    v[18] = D_800E0098;
    for (s32 i = 0; i < 4; ++i) func_800C3A10(GameWord(&D_800E1654[i]));
    if (!(D_800E4A9C == 5 && D_800E1654[4].position[0] <= -150.0f)) {
        // Sweeps from -200 to 198 and starts again: a counter of 250 gives 500 % 400 - 200 = -100.
        // The value -0x10000 in the other branch means no sweep, which PanelAgain tests for.
        D_800E0088 = (D_80173D08 * 2) % 400 - 200;
        if (D_800E462C == 0) {
            D_800E1654[4].position[0] = f32(D_800E0088);
            func_800C3A10(GameWord(&D_800E1654[4]));
        }
    } else {
        D_800E0088 = -0x10000;
    }
    // The bars belong to the page and not to a panel, so one slot's call is enough to repaint
    // them.
    if (slot == 0) func_800BA184(page);
}

void Icons(s32 slot) {
    const s32 a2 = D_800E4448[slot & 3].informationFade;
    if (a2 <= 0 || D_800E466C[3] == 0) return;
    const u32 list = GameWord(&D_80173CC0), bank = func_800639B0(D_800E466C[3]);
    func_80073368(list);
    EmitCommand(kImageCombine[0], kImageCombine[1]);
    EmitCommand(kPipeSync, 0);
    EmitCommand(kPrimColour, 0xFFFFFF00u | u32(std::min(a2, 255)));
    constexpr s32 kAt[5][3] = {{2, 0, -128}, {3, -110, -32}, {4, 110, -32}, {1, -70, 100}, {0, 70, 100}};
    for (const auto& i : kAt) func_80074E6C(list, bank, i[0], i[1], i[2], 0x10000);
    func_800733A8(list);
}

void Plate(s32 x, s32 y, s32 choice, s32 alpha) {
    const u16 bank = choice < kBikes ? D_800E466C[4] : D_800E466C[5];
    if (bank == 0 || alpha <= 12) return;
    const u32 list = GameWord(&D_80173CC0);
    func_80073368(list);
    EmitCommand(kImageCombine[0], kImageCombine[1]);
    EmitCommand(kPipeSync, 0);
    EmitCommand(kPrimColour, 0xFFFFFF00u | u32(std::min(alpha, 255)));
    // Choices past the first set use the second bank, counted from 0 again.
    func_80074E6C(list, func_800639B0(bank), choice < kBikes ? choice : choice - kBikes, (x + 90) * 4, (y + 107) * 4,
                  0xAAAA);
    func_800733A8(list);
}

f32 Approach(f32 d, f32 r) {
    // A tenth of the way plus a fixed 0.01, stopped at the target: from 0 towards 1 the step gives
    // 0.11, and from 0.995 it gives exactly 1. Without the fixed part the value would creep and
    // not arrive.
    const f32 e = 0.9f * d + 0.1f * r;
    return e < r ? std::min(e + 0.01f, r) : std::max(e - 0.01f, r);
}

}  // namespace bikes

extern "C" {

void func_800BA184(u32 page) {
    const u16 handle = frontend::Page(page).handles[0];
    if (handle == 0) return;
    const u32 block = func_800639B0(handle);
    const s64 size = s64(func_800639D0(handle));
    // A block too short to hold the word at byte 12 gets -201, which the range test below rejects.
    // The 64-bit sums keep a large offset from overflowing that test.
    const s64 o = size >= 16 ? s64(s32(GameLoad32(block + 12))) : -1 - kBarsAt;
    // The offset is ROM data: bars that would fall outside the block are
    // not drawn (the console wrote wherever it pointed).
    if (o < -kBarsAt || o + kBarsAt + kBarBytes * bikes::kRatings > size) {
        static bool sSaid = false;
        if (!sSaid) zp2_log("[zp2] bike page: rating bars outside their texture\n");
        sSaid = true;
        return;
    }
    for (s32 i = 0; i < bikes::kRatings; ++i) {
        const u8* row = &D_800E1618[6 * i];
        // A value of 0.5 lights 15 texels and 1.0 lights 31 of the 32. With n at 0 the gradient,
        // which divides by n, is not reached.
        const s32 n = s32(31.0f * D_800E4658[i] + 0.25f);
        const u32 bar = block + u32(o + kBarsAt + kBarBytes * i);
        for (s32 k = 0; k < kBarTexels; ++k) {
            // The bar is stored backwards: k = 0 goes to the last texel, so the coloured part
            // grows from the high end of the row.
            const u32 at = bar + u32(2 * (kBarTexels - 1 - k));
            if (k < n) {
                Texel(at, Gradient(row, 0, k, n), Gradient(row, 1, k, n), Gradient(row, 2, k, n));
            } else {
                GamePtr<u8>(at)[0] = u8(kBarBackground >> 8);
                GamePtr<u8>(at)[1] = u8(kBarBackground);
            }
        }
    }
}

void func_800B9C88(u32 buffer, s32 rating, s32 choice, s32 a2) {
    const s32 i = std::clamp(rating, 0, bikes::kRatings - 1);
    const s32 v = std::clamp(bikes::Rating(bikes::Bike(choice), i), 0, 9) * 255 / 9;
    // Low ratings are stretched: a rating of 5 gives v = 141, then 114 * 114 / 255 = 50 and a
    // length of 205. Rating 0 gives length 0, which keeps the gradient from dividing by zero.
    const s32 m = 255 - (255 - v) * (255 - v) / 255;
    const u8* row = &D_800E15F8[6 * i];
    // The bright band moves 4 texels a count, from -64 to 316, and reaches less than 48 either
    // way, so it enters and leaves outside the strip.
    const s32 s = (4 * D_80092B5C) % 384 - 64;
    const s32 a = std::clamp(a2, 0, 255);
    auto mix = [a](s32 c, s32 tint) { return (c * a + tint * (255 - a)) / 255; };
    for (s32 k = 0; k < kStripTexels; ++k) {
        s32 c[3];
        if (k < m) {
            const s32 h = std::abs(k - s);
            for (s32 j = 0; j < 3; ++j) {
                c[j] = Gradient(row, j, k, m);
                if (h < 48) c[j] = std::min(255, c[j] + 2 * (48 - h));
            }
        } else {
            c[0] = c[1] = c[2] = 64;
        }
        Texel(buffer + u32(2 * k), mix(c[0], kTint[0]), mix(c[1], kTint[1]), mix(c[2], kTint[2]));
    }
}

}  // extern "C"
