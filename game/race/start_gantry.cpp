// The start gantry in each view: the rising banners, the light board that
// flashes with the countdown, a barrier arm before every grid slot (two more
// parts on a ship's) and a flare on each searchlight.
#include <algorithm>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/emit.h"
#include "game/race/camera.h"
#include "game/race/race.h"
#include "game/race/start.h"
#include "game/track/track.h"
#include "zp2_data.h"

namespace {

using camera::Load;
using camera::operator+;
using camera::operator-;
using camera::operator*;

constexpr s32 kCountdown = 480, kRelease = 660, kSwingEnd = 780;
constexpr u32 kLoadModelView = 0xDA380003, kCallList = 0xDE000000, kEndList = 0xDF000000;
constexpr u32 kNumLights = 0xDB020000, kSevenLights = 0xA8;
constexpr u32 kLight1 = 0xDC08060A, kLightStep = 0x300, kAmbientLight = 0xDC081B0A;
constexpr u32 kSegment6 = 0xDB060018, kSegment7 = 0xDB06001C;
constexpr u32 kPrimColour = 0xFA000000, kEnvColour = 0xFB000000;
constexpr u32 kLightHalf = 120;
constexpr u32 kTileBytes = 0x400, kShimmer = 0x1000;

// The pivot of the barrier arm and the places of a ship's two parts on it.
constexpr f32 kPivot[3] = {10.5229f, 186.6725f, 0.0970f};
constexpr f32 kMirroredPart[3] = {1.9074f, -181.4628f, -1.9119f};
constexpr f32 kPart[3] = {-23.9265f, -181.1473f, -2.6644f};

// Everything the gantry takes goes through here; the first refusal ends the
// gantry for this view and frame. The console took matrix slots and light
// blocks unbounded, running over the pool and the frame's data.
struct Out {
    bool ok = true;

    void Cmd(u32 w0, u32 w1) {
        if (ok) ok = EmitCommand(w0, w1);
    }
    u32 Data(u32 bytes) {
        const u32 at = ok ? EmitData(bytes) : 0;
        ok = at != 0;
        return at;
    }
    u32 Matrix() {
        const u32 at = ok ? EmitMatrixSlots(1) : 0;
        ok = at != 0;
        return at;
    }
};

// Float matrices in game memory, for the maths helpers.
alignas(8) f32 sModel[16], sStep[16], sArm[16];

u32 W(f32* m) { return GameWord(m); }

// A model at p (m placed relative to the camera), lit by the track there
// with its ambient at the start's light level unless `lit` is 0. Every take
// comes first, so a refused one leaves nothing of the model behind.
void Model(Out& out, const ViewRecord& view, const f32* m, Vec3 p, u32 list, bool lit) {
    const u32 block = lit ? out.Data(sizeof(LightBlock)) : 0;
    const u32 matrix = out.Matrix();
    if (!out.ok) return;
    if (lit) {
        LightBlock& b = *GamePtr<LightBlock>(block);
        std::memset(&b, 0, sizeof b);
        // A taken block holds old frames' bytes: no stamp may pass for this frame's.
        b.stamp[0] = b.stamp[1] = D_80091E74 + 1;
        func_8004E594(block);
        func_800EE224(block, p.x, p.y, p.z);
        const u32 parity = D_80091E70 & 1;
        LightSet& set = b.set[parity];
        const u8 ambient = u8(s32(D_80174728 * 192.0f));
        for (int c = 0; c < 3; ++c) set.ambient[c] = set.ambientCopy[c] = ambient;
        const u32 half = block + kLightHalf * parity;
        out.Cmd(kNumLights, kSevenLights);
        for (u32 i = 0; i < 7; ++i) out.Cmd(kLight1 + kLightStep * i, half + 8 + 16 * i);
        out.Cmd(kAmbientLight, half);
    }
    func_80056C2C(GameWord(m), matrix, p.x - view.pos[0], p.y - view.pos[1], p.z - view.pos[2]);
    out.Cmd(kLoadModelView, matrix);
    out.Cmd(kCallList, list);
}

void Facing(f32* m, Vec3 d, Vec3 up) { func_80058294(W(m), d.x, d.y, d.z, up.x, up.y, up.z); }

// m = m x step, with step made by `make`.
template <typename Make>
void Then(f32* m, Make make) {
    make(sStep);
    func_80056EA8(W(m), W(sStep), W(m));
}

void Banners(Out& out, const ViewRecord& view, s32 frame, Vec3 g, Vec3 f, Vec3 u) {
    const f32 h = frame <= kCountdown ? 0.0f : f32(frame - kCountdown) * 16.0f / 9.0f;
    const Vec3 at[2] = {g - f * 64.0f + u * h, g - f * 5200.0f + u * (h - 128.0f)};
    for (int k = 0; k < 2 && out.ok; ++k) {
        Facing(sModel, k == 0 ? f : f * -1.0f, u);
        Model(out, view, sModel, at[k], D_8016B830, true);
    }
}

// The board's alphas for the countdown's phase: (primitive, environment),
// and the tile of the light that is lit.
struct Board {
    u32 prim, env, tile;
};

Board BoardAt(s32 frame) {
    s32 floor = 0, tile = 0;
    f32 f = -1.0f;  // no flash
    if (frame < kCountdown) {
        floor = func_80058940(24);
        if (frame >= 421) floor = std::max(floor, (frame - 420) * 16 / 15);
    } else if (frame < kSwingEnd) {
        const s32 step = std::min((frame - kCountdown) / 60, 3);
        tile = step;
        f = step < 3 ? f32(frame - kCountdown - 60 * step) / 60.0f : f32(frame - kRelease) / 120.0f;
        if (step == 0 && f < 0.0625f) floor = 64;
    } else {
        tile = 3;
    }
    f32 flash = 0.0f;
    if (f >= 0.0f) {
        const f32 rise = 1.0f - 16.0f * f, fall = (1.0f - f) * 16.0f / 15.0f;
        flash = f < 0.0625f ? 1.0f - rise * rise : fall * fall;
    }
    const s32 env = s32(255.0f * flash);
    return {u32(std::max(env, floor)), u32(env), u32(tile) * kTileBytes};
}

// One 32 x 32 8-bit intensity tile of the board's textures into a tile of
// texture memory, shifted and offset (in texels).
void Texture(u32 list, u32& n, u32 image, u32 tile, u32 shift, u32 offset) {
    const auto put = [&](u32 w0, u32 w1) {
        GamePtr<u32>(list)[n++] = w0;
        GamePtr<u32>(list)[n++] = w1;
    };
    const u32 tmem = tile * (kTileBytes / 8);
    put(0xFD900000, image);  // 16-bit block load of the 8-bit image
    put(0xF5900000 | tmem, 0x07000000);
    put(0xE6000000, 0);
    put(0xF3000000, 0x071FF200);  // 512 pairs, 4 words a line
    put(0xE7000000, 0);
    put(0xF5880800 | tmem, tile << 24 | 5 << 14 | shift << 10 | 5 << 4 | shift);
    const u32 lo = offset << 2, hi = (offset + 31) << 2;
    put(0xF2000000 | lo << 12 | lo, tile << 24 | hi << 12 | hi);
}

constexpr u32 kTextureWords = 14;

// The board's two material lists for the barrier model: segment 6 the lit
// light and its alphas, segment 7 the two shimmering layers.
void LightBoard(Out& out, s32 frame) {
    const Board b = BoardAt(frame);
    const u32 lit = out.Data(4 * (4 + kTextureWords + 2));
    const u32 shimmer = out.Data(4 * (2 * kTextureWords + 2));
    if (!out.ok) return;
    u32 n = 0;
    u32* w = GamePtr<u32>(lit);
    w[n++] = kPrimColour;
    w[n++] = 0xFFFFFF00u | b.prim;
    w[n++] = kEnvColour;
    w[n++] = 0xFFFFFF00u | b.env;
    Texture(lit, n, D_8016B838 + b.tile, 0, 0, 0);
    w[n++] = kEndList;
    w[n++] = 0;
    n = 0;
    for (u32 layer = 0; layer < 2; ++layer) {
        const u32 shift = u32(func_80058940(5));
        const u32 offset = u32(func_80058940(32));
        Texture(shimmer, n, D_8016B838 + kShimmer + kTileBytes * layer, 1 + layer, shift, offset);
    }
    GamePtr<u32>(shimmer)[n++] = kEndList;
    GamePtr<u32>(shimmer)[n++] = 0;
    out.Cmd(kSegment6, lit);
    out.Cmd(kSegment7, shimmer);
}

f32 Swing(s32 frame) {
    if (frame < kRelease) return 0.0f;
    if (frame >= kSwingEnd) return 1.0f;
    const f32 x = f32(frame - kRelease) / 120.0f;
    return x < 0.5f ? 2.0f * x * x : 1.0f - 2.0f * (1.0f - x) * (1.0f - x);
}

f32 PartTurn(s32 frame) {
    if (frame <= kRelease) return 0.0f;
    if (frame >= 720) return -67.0f;
    return -67.0f * f32(frame - kRelease) / 60.0f;
}

// The view's camera sits in the rider's seat: first person, or the intro
// flight of a player who will be.
bool FirstPerson(const ViewRecord& view) {
    if (view.mode == 1) return true;
    if (view.mode != 3) return false;
    const s32 p = GamePtr<RacerState>(view.racer)->player;
    return p >= 0 && p < 4 && D_8016B7C0[p] == 1;
}

void Barriers(Out& out, const ViewRecord& view, s32 frame, Vec3 f, Vec3 u) {
    const u32 model = D_8016B834;
    if (model == 0) return;
    const f32 s = Swing(frame);
    const f32 angle = 80.0f * ((1.0f - s) * (1.0f - s) - 1.0f);
    const f32 turn = PartTurn(frame);
    const bool seat = FirstPerson(view);
    for (s32 i = 0, n = start::GridSlots(); i < n && out.ok; ++i) {
        const RacerState* racer = RacerAt(start::SlotRacer(i));
        if (racer == nullptr) continue;
        const bool bike = camera::ModelKind(*racer) == 0;
        const Vec3 anchor = Load(&D_8016B7D0[3 * i]) + (bike && seat ? u * 32.0f : Vec3{0, 0, 0});
        // About X through the pivot, then facing back along the grid.
        func_80056A90(W(sArm), -kPivot[0], -kPivot[1], -kPivot[2]);
        Then(sArm, [&](f32* m) { func_80056850(W(m), angle); });
        Then(sArm, [&](f32* m) { func_80056A90(W(m), kPivot[0], kPivot[1], kPivot[2]); });
        Then(sArm, [&](f32* m) { Facing(m, f * -1.0f, u); });
        Model(out, view, sArm, anchor, GamePtr<u32>(model)[0], true);
        if (bike) continue;
        for (int k = 0; k < 2 && out.ok; ++k) {
            const f32* at = k == 0 ? kMirroredPart : kPart;
            func_80056E5C(W(sModel), k == 0 ? -1.0f : 1.0f, 1.0f, 1.0f);
            Then(sModel, [&](f32* m) { func_80056980(W(m), turn); });
            Then(sModel, [&](f32* m) { func_80056A90(W(m), at[0], at[1], at[2]); });
            func_80056EA8(W(sModel), W(sArm), W(sModel));
            Model(out, view, sModel, anchor, GamePtr<u32>(model)[1], false);
        }
    }
}

void Flares(Out& out, const ViewRecord& view) {
    const u32 model = D_8016B834;
    if (model == 0) return;
    const Vec3 eye = Load(view.pos), look = Load(view.lookAt), up = Load(view.up);
    for (s32 k = 0; k < 8 && out.ok; ++k) {
        const DynamicLight& light = D_8016B850[k].light;
        const f32 size = k < 6 ? 12.0f : 8.0f;
        Facing(sModel, eye - look, up);
        for (int e = 0; e < 12; ++e) sModel[e] *= size;
        const bool red = light.red > light.green && light.red > light.blue;
        const u32 alpha = u32(std::max({light.red, light.green, light.blue})) * 3 / 4;
        const u32 matrix = out.Matrix();
        if (matrix == 0) return;
        func_80056C2C(W(sModel), matrix, light.pos[0] - eye.x, light.pos[1] - eye.y, light.pos[2] - eye.z);
        out.Cmd(kLoadModelView, matrix);
        out.Cmd(kPrimColour, (red ? 0xFF000000u : 0x0000FF00u) | alpha);
        out.Cmd(kCallList, GamePtr<u32>(model)[2]);
    }
}

}  // namespace

extern "C" {

void func_8013595C(u32 viewRecord) {
    const ViewRecord* view = GamePtr<ViewRecord>(viewRecord);
    if (view == nullptr || view->racer == 0 || D_8016BE30 == 0) return;
    const Vec3 g = Load(D_8016B6F0), f = Load(D_8016B700), u = Load(D_8016B720);
    if (camera::Length(Load(view->pos) - g) > f32(view->farDistance) + 500.0f) return;
    const s32 frame = s32(D_80091E74);
    Out out;
    if (frame < kRelease) Banners(out, *view, frame, g, f, u);
    LightBoard(out, frame);
    Barriers(out, *view, frame, f, u);
    if (frame < kRelease) Flares(out, *view);
}

}  // extern "C"
