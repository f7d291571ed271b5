// The 3-D contents of a bike panel: the bike model, its rider and the rider's
// shadow, and the turntable platform under them.
#include <algorithm>

#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/frontend/bike_select.h"
#include "port/ultra/mtx.h"

namespace {

// Emits the commands that draw one panel's bike, its posed rider, the rider's squashed shadow and
// the platform. PanelModel and RiderReady tell the caller what the loader has filled in so far,
// and the drawing functions then take matrix slots, multiply transforms in them and load the
// result. Slots lie 128 bytes apart, and a routine that gets none skips its drawing. The first
// matrix of a product is the one applied first, so the order of the multiplications matters.
constexpr u32 kLoadModelView = 0xDA380003, kMultiplyPush = 0xDA380000, kPop = 0xD8380002;
constexpr u32 kCallList = 0xDE000000, kPrimColour = 0xFA000000, kEnvironment = 0xFB000000;
constexpr u32 kPipeSync = 0xE7000000, kRenderMode = 0xE200001C, kBlended = 0x005041C8, kOpaque = 0x0F0A4000;
constexpr u32 kLookAtX = 0xDC08000A, kLookAtY = 0xDC08030A, kTextureImage = 0xFD100000, kTileSize = 0xF2000000;
constexpr s32 kHighlightFrames = 85;

void* M(u32 at) { return GamePtr<void>(at); }

// Red, green and blue keep their low eight bits, so 256 wraps to 0, while alpha is clamped and 300
// becomes 255.
u32 Colour(s32 r, s32 g, s32 b, s32 a) {
    return u32(r & 255) << 24 | u32(g & 255) << 16 | u32(b & 255) << 8 | u32(std::clamp(a, 0, 255));
}

void Alpha(s32 alpha) {
    EmitCommand(kPipeSync, 0);
    EmitCommand(kRenderMode, alpha < 255 ? kBlended : kOpaque);
}

// Lighting seen from the front end's fixed eye.
void Light() {
    const u32 look = EmitLookAt(), scratch = EmitMatrixSlots(1);
    if (look == 0 || scratch == 0) return;
    func_8007A6D8(M(scratch), M(look), 160.0f, 120.0f, -406.0f, 160.0f, 120.0f, 0.0f, 0.0f, -1.0f, 0.0f);
    EmitCommand(kLookAtX, look);
    EmitCommand(kLookAtY, look + 16);
}

// A part's list moved to its pivot, under the model's matrix.
void Part(u32 list, const f32* pivot) {
    // The multiply pushes the model's matrix and the pop of 64 bytes, one matrix, brings it back,
    // so the next part starts from the model again and not from this pivot.
    if (list == 0) return;
    const u32 m = EmitMatrixSlots(1);
    if (m == 0) return;
    func_8007B820(M(m), pivot[0], pivot[1], pivot[2]);
    EmitCommand(kMultiplyPush, m);
    EmitCommand(kCallList, list);
    EmitCommand(kPop, 64);
}

// The model centred between its contact points, turned upright and sized
// for the panel. False when the matrix pool is full.
bool Model(u32 model, s32 alpha, s32 grey) {
    if (model == 0) return false;
    const u32 s = EmitMatrixSlots(6);
    if (s == 0) return false;
    const VehicleModel& v = *GamePtr<VehicleModel>(model);
    const f32* f = v.frontPoint;
    const f32* r = v.rearPoint;
    // The height puts the mean of (y - radius) at -6: with both y at 6 and both radii at 10 the
    // shift is 8 / 2 - 6 = -10 + 8 = -2.
    func_8007B820(M(s + 128), -(f[0] + r[0]) / 2.0f, (v.frontRadius + v.rearRadius - f[1] - r[1]) / 2.0f - 6.0f,
                  -(f[2] + r[2]) / 2.0f);
    func_8007B4B4(M(s + 256), -90.0f, 0.0f, 0.0f);
    func_8007B55C(M(s + 384), 0.5f, 0.5f, -0.3333f);
    func_8007B820(M(s + 512), bikes::SecondSet() ? -12.0f : -8.0f, 0.0f, 0.0f);
    // Centre, turn, scale and sideways shift are multiplied in that order. Slot 256 is reused for
    // a product once its turn matrix has been read, and no multiplication writes over one of its
    // own inputs.
    func_8007AC38(M(s + 128), M(s + 256), M(s + 640));
    func_8007AC38(M(s + 640), M(s + 384), M(s + 256));
    func_8007AC38(M(s + 256), M(s + 512), M(s));
    Light();
    Alpha(alpha);
    EmitCommand(kEnvironment, Colour(grey, grey, grey, alpha));
    EmitCommand(kLoadModelView, s);
    const u32* lists = GamePtr<u32>(model);
    if (lists[0] != 0) EmitCommand(kCallList, lists[0]);
    Part(lists[1], f);
    Part(lists[2], r);
    return true;
}

// At least 1, because Rider takes a remainder by this count.
s32 FrameCount(s32 animation) { return std::max<s32>(1, func_800AE614(animation)); }

// The rider of the slot's shown choice posed at this frame, under `extra`
// (a matrix applied after its own, or 0). False when it is not loaded.
bool Rider(s32 slot, u32 extra, u32 colour) {
    const s32 bike = bikes::Bike(D_800E4AA0[slot & 3]);
    if (D_80182280[bike] == 0 || D_800E4678[bike] == 0) return false;
    const s32 animation = s32(func_800639B0(D_800E4678[bike]));
    if (animation == 0) return false;
    const u32 s = EmitMatrixSlots(2);
    if (s == 0) return false;
    func_8007BA28(M(s + 128), 90.0f, 0.0f, 180.0f, D_800E1598[bike], 0.0f, bikes::SecondSet() ? 30.0f : 24.0f, 0.0f);
    if (extra != 0) func_8007AC38(M(s + 128), M(extra), M(s));
    EmitCommand(kLoadModelView, extra != 0 ? s : s + 128);
    EmitCommand(kPrimColour, colour);
    // The pose advances one frame for every two counts: at count 50 with 20 frames, 25 % 20 is 5,
    // passed as 5 * 256 = 1280.
    func_800AE674(bike, animation, ((D_80092B5C / 2) % FrameCount(animation)) * 256, -1);
    return true;
}

}  // namespace

namespace bikes {

// Returns 0 for a choice past the first set, and also while the loader has not yet filled the
// entry; callers then skip the bike.
u32 PanelModel(s32 choice) {
    if (choice >= kBikes) return 0;
    if (SecondSet()) return D_801822E0[kBikes + Bike(choice)];
    return Ships() ? D_800E4698 : D_801822E0[Bike(choice)];
}

bool RiderReady(s32 choice) {
    const s32 bike = Bike(choice);
    return D_80182280[bike] != 0 && D_800E4678[bike] != 0;
}

s32 Highlight(s32 slot) {
    const s32 elapsed = D_80092B5C - D_800E4448[slot & 3].lastAction;
    if (elapsed < 0 || elapsed >= kHighlightFrames) return 0;
    // A cubic fade over 85 counts: at 40 elapsed the level is 135, then 135 * 135 / 255 = 71 and
    // 71 * 135 / 255 = 37.
    const s32 level = 255 - 3 * elapsed;
    return level * level / 255 * level / 255;
}

}  // namespace bikes

extern "C" {

void func_800B7DD8(u32 model, s32 alpha) { Model(model, alpha, 255); }

void func_800B83D4(u32 model, s32 alpha, s32 sweep) { Model(model, alpha, std::clamp(sweep, 0, 255)); }

void func_800B96B4(s32 slot, s32 alpha) {
    const u32 m = EmitMatrixSlots(3);
    if (m == 0) return;
    // The rider is turned upside down at half height and lowered by 6, so a point at height 20
    // lands at -16.
    func_8007B55C(M(m + 128), 1.0f, -0.5f, 1.0f);
    func_8007B820(M(m + 256), 0.0f, -6.0f, 0.0f);
    func_8007AC38(M(m + 128), M(m + 256), M(m));
    Alpha(alpha / 3);
    Rider(slot, m, Colour(0x60, 0x80, 0xA0, alpha / 3));
}

void func_800B91E8(s32 slot, s32 alpha, s32 a0) {
    const s32 grey = std::clamp(255 - a0, 0, 255);
    Alpha(alpha);
    Rider(slot, 0, Colour(grey, grey, grey, alpha));
}

void func_800B766C(s32 alpha, s32 offset, s32 slot) {
    if (D_800E466C[0] == 0 || D_800E466C[1] == 0) return;
    const u32 s = EmitMatrixSlots(4);
    if (s == 0) return;
    func_8007B4B4(M(s), 180.0f, 0.0f, 0.0f);
    const s32 origin =
        s32(0.3556f * D_800E4638[slot & 3]) + std::clamp(offset / 2 + 4, -60, 68);
    const s32 h = bikes::Highlight(slot);
    Alpha(alpha);
    EmitCommand(kEnvironment, Colour(255, 255, 255, alpha));
    EmitCommand(kPrimColour, Colour(h, h, h, 255));
    EmitCommand(kTextureImage, func_800639B0(D_800E466C[0]));
    // Tile coordinates are in quarter texels: origin 70 gives 280 to 404, a span of 32 texels. The
    // mask keeps a negative origin inside its 12-bit field.
    const u32 s0 = u32(origin * 4) & 0xFFF;
    EmitCommand(kTileSize | s0 << 12, ((s0 + 124) & 0xFFF) << 12 | 124);
    EmitCommand(kTextureImage, func_800639B0(D_800E466C[1]));
    EmitCommand(kLoadModelView, s);
    EmitCommand(kCallList, GameWord(&D_800E1080));
    if (D_800E462C != 0) return;
    // A single player's platform stands on its own reflection.
    func_8007B55C(M(s + 128), 1.0f, 1.0f, -1.0f);
    func_8007B820(M(s + 256), 0.0f, 0.0f, -21.0f);
    func_8007AC38(M(s + 128), M(s + 256), M(s + 384));
    func_8007AC38(M(s), M(s + 384), M(s + 128));
    // The reflection has a matrix of its own because the commands hold addresses: writing it into
    // the first slot would also move the platform already queued.
    EmitCommand(kLoadModelView, s + 128);
    EmitCommand(kCallList, GameWord(&D_800E1080));
}

}  // extern "C"
