// The Head Lamp: a lamp on an arm raised over the bike that, fired, lights
// the road ahead with a cone light and a beam whose texture runs with the
// bike's speed. In the time trial of the dark track it is switched by the
// racer's place in the lap instead and is never thrown away.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/sound/sound.h"
#include "game/weapons/holder_frame.h"
#include "game/weapons/shot_vec.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "zp2_data.h"

namespace {

using namespace shotvec;

// Byte offsets into the holder. The light begins at 1360 and has to end before the tilt at 1472,
// which leaves it 112 bytes.
constexpr u32 kLight = 1360, kTilt = 1472, kLamp = 1476, kRun = 1484, kStep = 1488;
enum : s32 { LAMP_RAISING, LAMP_LIT, LAMP_LOWERING };
constexpr s32 kModel = 25, kLitTicks = 600, kHeldLit = 1000, kLockWhileFiring = 15, kStowScore = 10;
constexpr s32 kTimeTrial = 1, kDarkTrack = 11;
constexpr s32 kBeamTextures[2] = {62, 63};
constexpr u32 kHeight = 160, kBack = 164;
constexpr f32 kHeadAt[3] = {-0.006436f, 17.548546f, -17.372072f};
constexpr f32 kLightAt[3] = {-0.006436f, 10.058655f, -26.608643f};

WeaponHolder& HolderAt(u32 w) { return *GamePtr<WeaponHolder>(w); }
RacerState& RacerOf(u32 w) { return *GamePtr<RacerState>(w); }
s32 Ticks() { return D_8017CC58; }
s32 Mode() { return D_80182EA8.setup.mode; }

bool DarkTrial() { return Mode() == kTimeTrial && D_80091E68 == kDarkTrack; }
// The second remainder folds a negative layout into 0 to 2: -1 becomes 2.
s32 Layout() { return ((D_80182EA8.setup.layout % 3) + 3) % 3; }
// The low 16 bits are the place within the lap, 0 to 65535, so an upper bound of 0x10000 takes in
// the rest of the lap.
s32 Place(const RacerState& r) { return s32(r.tracker.lapProgress & 0xFFFF); }

struct Range {
    s32 from, to;  // from <= p < to
};
// Where the lamp goes on, by layout. The {0, 0} entries match no place, since none is both at
// least 0 and below 0.
constexpr Range kOn[3][3] = {{{33281, 38233}, {0, 0}, {0, 0}},
                             {{52481, 60515}, {0, 0}, {0, 0}},
                             {{32257, 35854}, {41217, 47587}, {53761, 61847}}};
// Past the lit stretches: p > the end of the first two layouts' one stretch;
// on layout 2 from just past each stretch to just before the next.
constexpr Range kOff[3][3] = {{{38234, 0x10000}, {0, 0}, {0, 0}},
                              {{60516, 0x10000}, {0, 0}, {0, 0}},
                              {{61848, 0x10000}, {47588, 53760}, {35855, 41216}}};

bool In(const Range (&ranges)[3], s32 p) {
    return std::any_of(std::begin(ranges), std::end(ranges), [p](Range r) { return p >= r.from && p < r.to; });
}

s32& Step(WeaponHolder& h) { return HolderField<s32>(h, kStep); }
// Decides whether the update casts the cone and the draw adds the beam, so the two go on and off
// together.
bool Lit(WeaponHolder& h) { return h.state == HOLDER_FIRING && Step(h) == LAMP_LIT; }

void ViewerUnlessTrial(const RacerState& r, u32 racer, f32 pitch) {
    if (Mode() != kTimeTrial) HolderViewerSound(r, racer, 85, pitch);
}

void Ready(WeaponHolder& h, u32 holder, RacerState& r, u32 racer) {
    // In the dark trial the player's own requests are overwritten on every update: a discard is
    // dropped, and the place in the lap alone decides whether the lamp fires.
    if (DarkTrial()) {
        h.discardRequest = 0;
        r.fireRequest = In(kOn[Layout()], Place(r)) ? 1 : 0;
    }
    if (HolderDiscarded(holder) || r.fireRequest == 0) return;
    h.phase = kLitTicks;
    h.state = HOLDER_FIRING;
    r.fireRequest = 0;
    Step(h) = LAMP_RAISING;
    ViewerUnlessTrial(r, racer, 0.75f);
}

void Firing(WeaponHolder& h, RacerState& r, u32 racer) {
    r.weaponLock = kLockWhileFiring;
    f32& tilt = HolderField<f32>(h, kTilt);
    f32& lamp = HolderField<f32>(h, kLamp);
    switch (Step(h)) {
    case LAMP_RAISING: {
        // Both targets lie 10 past the real end. A blend straight towards 180 would only creep up
        // on it, while one towards 190 can cross it; the exact angles are then set.
        const f32 f2 = f32(HolderBlend(D_8015BA88));
        tilt = func_80058A00(tilt, -10.0f, f2);
        lamp = func_80058A00(lamp, 190.0f, f2);
        if (lamp < 180.0f) break;
        tilt = 0.0f;
        lamp = 180.0f;
        HolderField<f32>(h, kRun) = 0.0f;
        Step(h) = LAMP_LIT;
        func_801114B8(racer);
        r.fireRequest = 0;
        func_8005E004(racer, 60);
        break;
    }
    case LAMP_LIT:
        // The beam runs at an eighth of the speed but at least 1 a tick: a velocity of 40 gives 5
        // a tick, and one of 8 or less gives 1.
        HolderField<f32>(h, kRun) += f32(Ticks()) * std::max(1.0f, Length(Load(r.velocity)) * 0.125f);
        // Sets the time anew on each update, so in the dark trial the 600 ticks never run out and
        // only the kOff table ends the light. A place in neither table, such as 38233 on layout 0,
        // leaves the lamp as it is.
        if (DarkTrial()) h.phase = In(kOff[Layout()], Place(r)) ? 0 : kHeldLit;
        r.weaponLock = kLockWhileFiring;
        h.phase -= Ticks();
        if (h.phase > 0) break;
        Step(h) = LAMP_LOWERING;
        func_8005E004(racer, 60);
        ViewerUnlessTrial(r, racer, 1.0f);
        break;
    case LAMP_LOWERING:
        lamp = func_80058A00(lamp, -10.0f, f32(HolderBlend(D_8015BA34)));
        if (lamp > 0.0f) break;
        lamp = 0.0f;
        // The dark trial goes back to ready, so the next lit stretch can fire the lamp again.
        // Elsewhere one firing uses the lamp up.
        h.state = DarkTrial() ? HOLDER_READY : HOLDER_STOWING;
        r.fireRequest = 0;
        break;
    default: break;
    }
}

alignas(8) f32 sLocal[16];
alignas(8) f32 sIn[3], sOut[3];

// Shares two static buffers between calls, so the result is copied out before the next call
// overwrites it.
V3 Through(const f32* m, V3 local) {
    Store(sIn, local);
    func_800576FC(GameWord(m), GameWord(sIn), GameWord(sOut));
    return Load(sOut);
}

// The arm tilts on the bike and the head turns on the arm. The arm's matrix must be made first,
// because the head's is multiplied onto it.
void Matrices(WeaponHolder& h) {
    alignas(8) static f32 sBase[16];
    HolderBase(h, GameWord(sBase));
    func_80056850(GameWord(sLocal), HolderField<f32>(h, kTilt));
    func_80056EA8(GameWord(sLocal), GameWord(sBase), GameWord(h.partMatrices[0]));
    func_80056850(GameWord(sLocal), HolderField<f32>(h, kLamp));
    // The joint's position goes in as the translation after the turn is built, so the head turns
    // about its own joint and not about the arm's root.
    sLocal[12] = kHeadAt[0], sLocal[13] = kHeadAt[1], sLocal[14] = kHeadAt[2];
    func_80056EA8(GameWord(sLocal), GameWord(h.partMatrices[0]), GameWord(h.partMatrices[1]));
}

// The cone follows the lamp head. Its direction word is the head's point
// (0, 0, -1) with the head's translation in it, as the lighting has always
// been given it.
void Shine(WeaponHolder& h) {
    // Needs this update's head matrix, so Matrices has to run first. The position gets the
    // holder's own added to make it a world point.
    DynamicLight& light = HolderField<DynamicLight>(h, kLight);
    Store(light.pos, Through(h.partMatrices[1], Load(kLightAt)) + Load(h.h.pos));
    Store(light.dir, Through(h.partMatrices[1], {0.0f, 0.0f, -1.0f}));
    HolderPushLight(h, kLight);
}

}  // namespace

extern "C" {

void func_8011E4C0(u32 holder, u32 /*predecessor*/) {
    WeaponHolder& h = HolderAt(holder);
    const u32 racer = h.owner;
    RacerState& r = RacerOf(racer);
    HolderCountdown(r);
    switch (h.state) {
    case HOLDER_TAKING_UP:
        if (!HolderTakeUp(h)) break;
        r.heldCode = h.code;
        // The table holds pairs indexed by code; the second of each pair is the number of uses.
        r.usesLeft = D_8014D5B8[2 * h.code + 1];
        r.fireRequest = 0;
        h.state = HOLDER_READY;
        if (Mode() != kTimeTrial) func_8005CFE0(130, r.player);
        HolderViewerSound(r, racer, 81, 1.0f);
        break;
    case HOLDER_READY: Ready(h, holder, r, racer); break;
    case HOLDER_FIRING: Firing(h, r, racer); break;
    case HOLDER_STOWING:
        // Stowing lasts a single update, so this adds ten times that update's ticks once.
        r.stowTicks += kStowScore * Ticks();
        h.state = HOLDER_DROPPING;
        func_80112500(holder, racer);
        break;
    case HOLDER_DROPPING:
    case HOLDER_DISCARDING: func_80112674(holder, racer); return;
    default: break;
    }
    HolderFollow(holder, HolderModelWord(r, kHeight), HolderModelWord(r, kBack));
    // A lit lamp needs its matrices even when no view shows the holder, because the light it casts
    // is placed from them.
    if (h.h.viewMask == 0 && !Lit(h)) return;
    Matrices(h);
    if (Lit(h)) Shine(h);
}

void func_8011EC50(u32 viewRecord, u32 holder, s32 parity) {
    HolderDraw d;
    if (!HolderDrawBegin(d, viewRecord, holder)) return;
    WeaponHolder& h = HolderAt(holder);
    HolderLight(d, parity);
    // Both part matrices come from one request. If it gives 0, the arm, the head and the beam are
    // all left out.
    const u32 slots = HolderPartSlots(d, 0, 2);
    if (slots != 0) {
        HolderPartAt(d, slots, HolderModelList(kModel, 0));
        HolderPartAt(d, slots + 128, HolderModelList(kModel, 1));
        if (Lit(h)) {
            // The beam is drawn with the arm's matrix, the first slot, and not with the head's,
            // which lies 128 bytes on.
            HolderDeferred(kSubMatrixLoad, slots);
            HolderDeferred(kSubCallList, GameWord(D_80093A98));
            HolderDeferred(kSubCallList, GameWord(D_8015C1E8));
            for (u32 n = 0; n < 2; ++n) {
                HolderDeferred(kSubSetImage, D_801747D0[kBeamTextures[n]]);
                // Texture memory is addressed in 8-byte words, so 0x100 puts the second texture
                // 2,048 bytes in, just past the first.
                HolderDeferred(kSubSetTile | 0x100 * n, 0x07000000);
                HolderDeferred(kSubLoadSync, 0);
                HolderDeferred(kSubLoadBlock, kSubLoadBlock32x32);
            }
            // The alpha follows the draw's scale: a scale of 1 gives 128.
            HolderDeferred(kSubPrimColour, 0xFFFFFF00u | (u32(s32(d.scale * 128.0f)) & 0xFF));
            // The run is kept as a float; the tile takes its whole part, wrapped.
            const u32 t = u32(s32(HolderField<f32>(h, kRun))) & 0xFFF;
            // Moving the tile's edges scrolls the texture. A run of 4100.7 gives 4, and as 4,096
            // quarter texels are exactly 32 heights of a 32-texel texture, the wrap does not show.
            HolderDeferred(kSubTileSize | t, ((kSubTexels32 & 0xFFF) << 12) | ((t + kSubTexels32) & 0xFFF));
            HolderDeferred(kSubCallList, HolderModelList(kModel, 2));
        }
    }
    HolderDrawEnd(d);
}

}  // extern "C"
