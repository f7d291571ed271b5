// The rider's animation: advanced each logic frame by the bike's speed, with
// a rider sound at the cycle's ends and middle, and the next animation chosen
// from what the bike is doing. The state is the animation's table index.
#include <algorithm>
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/weapons/weapons.h"
#include "zp2_data.h"

namespace {

enum : s32 { kIdle, kCruise, kLand, kBoost, kFast, kStill, kStartHold, kSlow };

constexpr s32 kCycleSound = 39, kLandSound = 44, kLandSoundPlain = 45;

// Frames per logic frame x the speed, in 1/256 frames, limited then halved.
s32 SpeedStep(f32 rate, f32 speed) {
    const f64 x = f64(rate) * speed;
    if (std::isnan(x)) return 0;
    return s32(std::clamp(x, -512.0, 512.0)) / 2;
}

bool HasCycleSound(s32 state) { return state == kIdle || state == kCruise || state == kFast || state == kSlow; }

s32 Step(const RacerState& r) {
    const f32 v = r.forwardSpeed;
    switch (r.riderAnim) {
        case kIdle: return r.frontMemoTicks < 6 ? 0 : SpeedStep(3.0f, v);
        case kCruise: return SpeedStep(6.0f, v);
        case kLand: return SpeedStep(4.0f, v);
        case kBoost: return SpeedStep(1.5f, v);
        case kFast: return SpeedStep(3.0f, v);
        case kStill:
        case kStartHold: return 64;
        case kSlow: return SpeedStep(16.0f, v);
        default: return 0;
    }
}

// The rider sits free unless a weapon is held up, fired or stowed.
bool Settled(const RacerState& r) {
    if (r.holder == 0) return true;
    const WeaponHolder& h = *GamePtr<WeaponHolder>(r.holder);
    return h.code > WEAPON_RAIL_GUN || h.state == HOLDER_IDLE || h.state == HOLDER_TAKING_UP ||
           h.state == HOLDER_DROPPING;
}

// The bike model row of the racer's profile; a saved bike number may be
// negative, and no profile is row 0.
s32 ModelRow(const RacerState& r) {
    const ProfileRecord* p = ProfileOf(r.player);
    return BikeIndex(p != nullptr ? p->model : 0);
}

void Reset(RacerState& r, s32 state) {
    r.riderAnim = state;
    r.riderAnimTime = 0;
}
void ResetOnChange(RacerState& r, s32 state) {
    if (r.riderAnim != state) Reset(r, state);
}

// Moving on once the animation has finished; from 3, 5 and 6 at once.
void Towards(RacerState& r, s32 state, bool finished) {
    const s32 s = r.riderAnim;
    if (s == state) return;
    if (s == kBoost || s == kStill || s == kStartHold)
        Reset(r, state);
    else if (finished)
        r.riderAnim = state;
}

}  // namespace

extern "C" s32 func_800AEDFC(u32 racer) {
    RacerState& r = *GamePtr<RacerState>(racer);
    const s32 step = Step(r);
    const s32 g = s32(func_800AE614(r.riderAnim)) * 256;
    const s32 o = r.riderAnimTime;
    const s32 t = s32(s64(o) + step);
    // A clip of no frames has no cycle to sound.
    if (HasCycleSound(r.riderAnim) && g != 0 && (t >= g || t < 0 || (o < (g >> 1)) != (t < (g >> 1))))
        func_8005E004(racer, kCycleSound);
    r.riderAnimTime = t;
    bool finished = (step < 0 ? -step : step) < 16 || t < 0 || t >= g;
    const bool settled = Settled(r);
    if (settled && r.riderAnim == kIdle) finished = true;

    if (D_80173BC8 != 0) {
        ResetOnChange(r, kStartHold);
    } else if (r.boost > 0.1f) {
        ResetOnChange(r, kBoost);
    } else if (!settled) {
        ResetOnChange(r, kIdle);
    } else if (r.frontMemoTicks < 6) {
        const s32 s = r.riderAnim;
        if (s == kCruise || s == kFast || s == kSlow) {
            const s32 frame = s32(D_80091E74);
            if (r.soundFrame < frame - 20 && D_8017C958 == 0) {
                func_8005E004(racer, D_80092B38[ModelRow(r)] == 0 ? kLandSoundPlain : kLandSound);
                r.soundFrame = frame;
            }
            Reset(r, kLand);
        } else if ((s == kLand && finished) || s == kStartHold) {
            Reset(r, kIdle);
        }
    } else {
        const f32 v = std::fabs(r.forwardSpeed);
        if (v < 0.75f)
            Reset(r, kStill);
        else if (v < 12.0f)
            Towards(r, kSlow, finished);
        else if (v < 48.0f)
            Towards(r, kCruise, finished);
        else
            Towards(r, kFast, finished);
    }

    const s32 g2 = s32(func_800AE614(r.riderAnim)) * 256;
    if (g2 == 0) {
        r.riderAnimTime = 0;
        return 0;
    }
    const s32 wraps = r.riderAnimTime / g2;
    r.riderAnimTime %= g2;
    if (r.riderAnimTime < 0) {
        r.riderAnimTime += g2;
        return g2;
    }
    return wraps;
}
