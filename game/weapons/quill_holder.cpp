// The Quill Warp on the bike: a device with two spinning rings, used twice.
// The item use opens the portals on the first press; here the device counts
// the presses, marks the lap of the second and stows itself.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/weapons/holder_frame.h"
#include "game/weapons/weapons.h"
#include "zp2_data.h"

namespace {

constexpr s32 kModelSlot = 12;
// The pause counts updates, not ticks, as the stowing state takes off 1 at a time.
constexpr s32 kCountdown = 15, kPause = 30;
constexpr s32 kBase = 0, kRing1 = 1, kRing2 = 2;

WeaponHolder& Holder(u32 word) { return *GamePtr<WeaponHolder>(word); }
RacerState& Racer(u32 word) { return *GamePtr<RacerState>(word); }

void Sound(const RacerState& r, s32 sound) {
    if (r.view != 0) func_8005E04C(GameWord(&r), sound, 0x10000, 1.0f);
}

// The second ring is on the device until the first use (and when it is thrown away unused).
bool SecondRing(const WeaponHolder& h) { return h.code == WEAPON_QUILL_WARP || h.state == HOLDER_DISCARDING; }
bool Stowed(s32 state) { return state == HOLDER_STOWING || state == HOLDER_DROPPING; }

// Turns a ring on the device and finds the two glow points on it. It needs the base matrix already
// built and the holder already moved, as it multiplies by the one and adds the position of the
// other.
void Ring(WeaponHolder& h, s32 part, f32 x, f32 z, s32 firstGlow) {
    alignas(8) static f32 local[16];
    func_80056A18(GameWord(local), x, 0.0f, z);
    func_80056EA8(GameWord(local), GameWord(h.partMatrices[kBase]), GameWord(h.partMatrices[part]));
    for (s32 g = firstGlow; g < firstGlow + 2; ++g) {
        func_800576FC(GameWord(h.partMatrices[part]), GameWord(&D_8015C0DC[3 * g]), GameWord(h.quill.glow[g]));
        for (s32 i = 0; i < 3; ++i) h.quill.glow[g][i] += h.h.pos[i];
    }
}

}  // namespace

extern "C" {

void func_80119FDC(u32 holder, u32 /*predecessor*/) {
    WeaponHolder& h = Holder(holder);
    RacerState& r = Racer(h.owner);
    // A thrown device only keeps its rings turning; the states, the following and the matrices
    // below are skipped.
    if (HolderThrown(holder)) {
        h.quill.a += 4.0f * f32(D_8017CC58);
        h.quill.b += 2.0f * f32(D_8017CC58);
        return;
    }
    switch (h.state) {
    case HOLDER_TAKING_UP:
        if (HolderTakeUp(h)) {
            r.heldCode = h.code;
            r.usesLeft = D_8014D5B8[2 * h.code + 1];
            r.fireRequest = 0;
            h.state = HOLDER_READY;
            func_8005CFE0(118, r.player);
            Sound(r, 81);
        }
        break;
    case HOLDER_READY:
        // Once the entry portal is open the device stays until it is used again.
        if (h.code == WEAPON_QUILL_WARP && HolderDiscarded(holder)) break;
        if (r.fireRequest != 0) {
            r.weaponLock = kCountdown;
            if (h.code == WEAPON_QUILL_WARP) {
                // The first press changes the code and leaves the holder ready, so the next press
                // takes the other branch. The code also hides the second ring and blocks
                // discarding.
                h.code = WEAPON_WARP_USED;
            } else {
                h.state = HOLDER_STOWING;
                h.phase = kPause;
                // A mark of -1 means the first portal is still waiting, and the racer's progress
                // is stored in its place, which AwaitPress in quill_portals.cpp reads as the
                // press. If the wait ran out the mark is -2, and this sets it back to -1 without
                // storing progress.
                r.warpMark = r.warpMark == -1 ? s32(r.tracker.lapProgress) : -1;
            }
            // Cleared for both presses; otherwise the first one would be taken as the second on
            // the next update.
            r.fireRequest = 0;
        }
        break;
    case HOLDER_STOWING:
        h.phase -= 1;
        if (h.phase <= 0) {
            h.state = HOLDER_DROPPING;
            func_80112500(holder, h.owner);
        }
        break;
    default:
        break;
    }
    if (h.state != HOLDER_RAISING && h.state != HOLDER_FIRING) {
        h.quill.a += 4.0f * f32(D_8017CC58);
        h.quill.b += 2.0f * f32(D_8017CC58);
    }
    const VehicleModel& model = *GamePtr<VehicleModel>(r.model);
    HolderFollow(holder, model.rearMountHeight, model.rearMountBack + 20.0f);
    if (h.h.viewMask == 0 || Stowed(h.state)) return;
    HolderBase(h, GameWord(h.partMatrices[kBase]));
    Ring(h, kRing1, h.quill.b, h.quill.a, 0);
    // Uses the two angles the other way round, with a quarter turn added, so the rings do not turn
    // alike. It owns glow points 2 and 3.
    if (SecondRing(h)) Ring(h, kRing2, h.quill.a + 90.0f, h.quill.b, 2);
}

void func_8011A400(u32 viewRecord, u32 holder, s32 parity) {
    HolderDraw d;
    if (!HolderDrawBegin(d, viewRecord, holder)) return;
    const WeaponHolder& h = Holder(holder);
    HolderLight(d, parity);
    HolderPart(d, kBase, HolderModelList(kModelSlot, 0));
    if (!Stowed(h.state)) {
        HolderPart(d, kRing1, HolderModelList(kModelSlot, 2));
        if (SecondRing(h)) HolderPart(d, kRing2, HolderModelList(kModelSlot, 1));
        HolderGlowBegin();
        // Must match the rings built in the update: without the second ring, points 2 and 3 are no
        // longer refreshed. Those are the magenta pair, the colour of the first portal's sparks,
        // and they vanish with the press that opens it.
        const s32 glows = SecondRing(h) ? 4 : 2;
        for (s32 g = 0; g < glows; ++g) HolderGlow(d, h.quill.glow[g], 0.5f, g < 2 ? 0xFFFF00 : 0xFF00FF);
    }
    HolderDrawEnd(d);
}

}  // extern "C"
