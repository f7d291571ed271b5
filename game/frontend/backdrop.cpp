// The 3-D backdrop behind the rings, lit by six turning lights and scrolling
// its texture with the ring, and the spinning caption model of the item on
// the face, kept in a small cache of loaded models.
#include <algorithm>
#include <cmath>

#include "game/draw/emit.h"
#include "game/frontend/framework.h"
#include "port/ultra/mtx.h"
#include "port/ultra/trig.h"

namespace {

constexpr s32 kBackdropVertices = 276;
constexpr f32 kBand = 360.0f;
constexpr s32 kCaptionModel = 3;
constexpr s32 kCaptions = 8;
constexpr s32 kLights = 6;
constexpr u32 kLoadModelView = 0xDA380003, kCallList = 0xDE000000, kEnvironment = 0xFB000000;
constexpr u32 kPipeSync = 0xE7000000, kLoadSync = 0xE6000000, kRenderMode = 0xE200001C;
constexpr u32 kTranslucent = 0x005041C8, kOpaque = 0x0F0A4000;
constexpr u32 kPaletteAt = 1024;

u32 Word(const void* p) { return GameWord(p); }

// Six lights turning with the frame, from the light table.
void BackdropLights(s32 frame) {
    u8* out = D_800E47D8;
    for (s32 i = 0; i < kLights; ++i) {
        const BackdropLightRow& row = D_800E3648[i];
        const f32 a = (f32(frame) * f32(row.speed) + f32(row.phase)) / 1024.0f;
        // A light takes 16 bytes: the colour twice, then a signed direction. The third component
        // is 0, so the light turns in one plane; a factor of 127 keeps the other two within s8.
        u8* l = out + 16 * i;
        l[0] = l[4] = row.r;
        l[1] = l[5] = row.g;
        l[2] = l[6] = row.b;
        l[3] = l[7] = 0;
        l[8] = u8(s8(func_8007B5A8(a) * 127.0f));
        l[9] = u8(s8(func_80079DB8(a) * 127.0f));
        l[10] = l[11] = 0;
    }
}

// The backdrop's texture on two tiles: one scrolling with the frame, one
// with the frame and the ring's turn.
void BackdropTexture(s32 frame) {
    // The block must hold 1024 bytes of texels and a 512-byte palette after them; otherwise the
    // tiles are left as they are.
    if (D_800E49A4 == 0 || func_800639D0(D_800E49A4) < kPaletteAt + 512) return;
    const u32 base = func_800639B0(D_800E49A4);
    EmitCommand(0xE3000E02, 0x8000);
    EmitCommand(0xFD100000, base + kPaletteAt);
    EmitCommand(0xF5000100, 0x07000000);
    EmitCommand(kLoadSync, 0);
    EmitCommand(0xF0000000, 0x07000000 | 255u << 14);
    EmitCommand(kPipeSync, 0);
    EmitCommand(0xFD500000, base);
    EmitCommand(0xF5500000, 0x07000000);
    EmitCommand(kLoadSync, 0);
    EmitCommand(0xF3000000, 0x07000000 | 511u << 12 | 512u);
    EmitCommand(kPipeSync, 0);
    // 0.35556 is 128 / 360, so a full turn of 360 moves the texture by 128 texels, four widths of
    // 32, and comes back without a jump.
    const s32 ring = s32((D_800E48A8[0].rotation + D_800E4978[0]) * 0.35556f);
    const s32 offsets[2][2] = {{frame & 127, (frame / 4) & 127}, {((frame / 2) & 127) + ring, 0}};
    for (u32 t = 0; t < 2; ++t) {
        // 32 x 32, wrapping on both axes.
        EmitCommand(0xF5480000 | 4u << 9, t << 24 | 5u << 14 | 5u << 4);
        // Offsets go from texels to quarter texels: 10 becomes 40, and the far edge is 31 texels
        // on, at 164. The masks also wrap a negative ring offset.
        const u32 s0 = u32(offsets[t][0] * 4) & 0xFFF, t0 = u32(offsets[t][1] * 4) & 0xFFF;
        EmitCommand(0xF2000000 | s0 << 12 | t0, t << 24 | ((s0 + 124) & 0xFFF) << 12 | ((t0 + 124) & 0xFFF));
    }
}

void Backdrop(s32 frame) {
    // The three matrices lie 128 bytes apart: the product in front, then the scale, then the
    // placement.
    const u32 slot = EmitMatrixSlots(3);
    if (slot == 0) return;
    const BackdropBlock& d = D_800E4998;
    func_8007B55C(GamePtr<void>(slot + 128), d.scale, 1.0f, d.scale);
    func_8007BA28(GamePtr<void>(slot + 256), 0.0f, 180.0f, d.turn - 120.0f, 0.3f, 140.0f, 120.0f, 0.0f);
    func_8007AC38(GamePtr<void>(slot + 128), GamePtr<void>(slot + 256), GamePtr<void>(slot));
    EmitCommand(kLoadModelView, slot);
    EmitCommand(kEnvironment, 0xFFFFFF00u | u32(std::clamp(d.alpha, 0, 255)));
    BackdropTexture(frame);
    EmitCommand(kCallList, Word(D_800E3108));
}

void CaptionModel(u32 model, s32 frame) {
    const f32 t = f32(frame);
    const f32 away = f32(255 - D_800E4A98) / 255.0f;
    // Squaring eases the last part of the move: at D_800E4A98 = 0 the model stands at 280, 40,
    // 376, and at 255 it settles at 310, 20, 256.
    const f32 h = away * away;
    const u32 slot = EmitMatrixSlots(1);
    if (slot == 0) return;
    func_8007BA28(GamePtr<void>(slot), 180.0f + 10.0f * func_8007B5A8(t / 90.0f), t, 10.0f * func_80079DB8(t / 60.0f),
                  0.09f, 310.0f - 30.0f * h, 20.0f * h + 20.0f, 120.0f * h + 256.0f);
    EmitCommand(kLoadModelView, slot);
    EmitCommand(kPipeSync, 0);
    EmitCommand(kRenderMode, D_800E4A98 < 255 ? kTranslucent : kOpaque);
    EmitCommand(kEnvironment, 0xFFFFFF00u | D_800E4A98);
    // The model's display lists, named by its leading list of addresses.
    for (u32 at = model; *GamePtr<u32>(at) != 0; at += 4) EmitCommand(kCallList, *GamePtr<u32>(at));
}

}  // namespace

extern "C" {

void func_800C2308() {
    for (s32 i = 0; i < kBackdropVertices; ++i) {
        FrontVertex& v = D_800E1FC8[i];
        // Vertices at y = 360 get alpha 192 and lose 1.1 per unit either side: 82 at y = 460, and
        // 0 from about 175 units away. The test below keeps a negative value from being cast to
        // u8.
        const f32 fall = 1.1f * std::fabs(f32(v.y) - kBand);
        v.a = fall >= 192.0f ? 0 : u8(192.0f - fall);
    }
}

// The cache is kept with the latest use in front. A hit moves to slot 0; a miss pushes out slot 7,
// whose memory is released before the new model asks for its own.
u32 func_800C1BE4(s32 entry) {
    CaptionCacheEntry* c = D_800E49E8;
    for (s32 i = 0; i < kCaptions; ++i) {
        if (c[i].entry != entry) continue;
        // Copied first, because the shift writes over slot i; a hit at 3 moves 0 to 2 up into 1 to
        // 3.
        const CaptionCacheEntry hit = c[i];
        std::copy_backward(c, c + i, c + i + 1);
        c[0] = hit;
        return hit.address;
    }
    if (c[kCaptions - 1].handle != 0) func_80063878(c[kCaptions - 1].handle);
    std::copy_backward(c, c + kCaptions - 1, c + kCaptions);
    // The entry stays with address 0 if there is no size or no memory, so later calls for it
    // answer 0 until it is pushed out, and the caller draws no caption.
    c[0] = {entry, 0, {}, 0};
    const u32 size = func_80063A20(u32(entry));
    const u32 handle = size != 0 ? func_80063730(size) : 0;
    if (handle != 0) {
        c[0].handle = u16(handle);
        c[0].address = func_800DA87C(entry, func_800639B0(handle));
    }
    return c[0].address;
}

void func_800C249C(u32) {
    const BackdropBlock& d = D_800E4998;
    if (d.alpha <= 0) return;
    // Clamped while still an s32, as the cast to u8 would wrap a value above 255.
    D_800E4A98 = u8(std::clamp(s32(f32(d.alpha) * f32(D_800E4C7C) * D_800E1F78 / 255.0f), 0, 255));
    const s32 entry = PageMessage(frontend::Menu().currentPage, kCaptionModel, 0, 0);
    const u32 model = entry != 0 ? func_800C1BE4(entry) : 0;
    const s32 frame = D_80092B5C;
    BackdropLights(frame);
    Backdrop(frame);
    if (model != 0) CaptionModel(model, frame);
}

}  // extern "C"
