// The launchers on the bike that hand missiles to the missile code: so far the
// Leader Missile's, which opens four flaps one after the other, raises its
// missile and lets it go.
#include <algorithm>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/weapons/holder_frame.h"
#include "game/weapons/shot_vec.h"
#include "game/weapons/weapons.h"
#include "zp2_data.h"

namespace {

using namespace shotvec;

constexpr s32 kModelLeader = 19;
constexpr s32 kBase = 0, kFlap1 = 1, kFlap2 = 2, kFlap3 = 3, kFlap4 = 4, kMissile = 5, kExhaust = 6;
constexpr f32 kLaunchLift = 40.0f;
constexpr s32 kCountdown = 15;
constexpr u32 kMatrixLoad = 0xDA380003, kCallList = 0xDE000000, kPrimColour = 0xFA000000;

WeaponHolder& Holder(u32 word) { return *GamePtr<WeaponHolder>(word); }
RacerState& Racer(u32 word) { return *GamePtr<RacerState>(word); }

// x moves c/4096 of the way to the target.
f32 Ease(f32 x, f32 target, s32 c) { return x + (target - x) * f32(c) / 4096.0f; }

void Sound(const RacerState& r, s32 sound, f32 pitch) {
    if (r.view != 0) func_8005E04C(GameWord(&r), sound, 0x10000, pitch);
}

// List `list` of the model in slot `slot`; 0 while none is loaded.
u32 ModelList(s32 slot, s32 list) {
    const u32 model = D_8017CA50[slot];
    return model != 0 ? GameLoad32(model + 4u * u32(list)) : 0;
}

// Part m = rotation about Z, at a point, on the base.
void PartOnBase(WeaponHolder& h, s32 part, f32 degrees, f32 x, f32 y, f32 z) {
    alignas(8) static f32 local[16];
    func_80056980(GameWord(local), degrees);
    local[12] = x, local[13] = y, local[14] = z;
    func_80056EA8(GameWord(local), GameWord(h.partMatrices[kBase]), GameWord(h.partMatrices[part]));
}

V3 Origin(const WeaponHolder& h, s32 part) {
    return V3{h.partMatrices[part][12], h.partMatrices[part][13], h.partMatrices[part][14]};
}

// The flap opening: each flap starts once the one before has passed its
// mark, and sounds as it leaves its rest.
struct FlapStage {
    s32 flap;
    f32 target, mark, clamp;
};
constexpr FlapStage kFlapOrder[4] = {{3, -100, -60, -90}, {1, 100, 60, 90}, {0, 100, 60, 90}, {2, -100, -90, -90}};

bool Past(f32 v, f32 mark) { return mark < 0 ? v <= mark : v >= mark; }

// True when the last flap is open.
bool OpenFlaps(WeaponHolder& h, const RacerState& r, s32 c) {
    for (s32 k = 0; k < 4; ++k) {
        const FlapStage& s = kFlapOrder[k];
        if (k > 0 && !Past(h.leader.flap[kFlapOrder[k - 1].flap], kFlapOrder[k - 1].mark)) return false;
        f32& f = h.leader.flap[s.flap];
        if (f == 0.0f) Sound(r, 82, 1.4f);
        f = Ease(f, s.target, c);
        if (Past(f, s.clamp)) f = s.clamp;
    }
    return h.leader.flap[2] <= -90.0f;
}

}  // namespace

extern "C" {

void func_80117750(u32 holder, u32 /*predecessor*/) {
    WeaponHolder& h = Holder(holder);
    RacerState& r = Racer(h.owner);
    const s32 c = HolderBlend(D_8015BA34);
    HolderCountdown(r);
    if (h.state == HOLDER_DROPPING || h.state == HOLDER_DISCARDING) {
        func_80112674(holder, h.owner);
        return;
    }
    bool launch = false;
    switch (h.state) {
    case HOLDER_TAKING_UP:
        if (HolderTakeUp(h)) {
            h.state = HOLDER_READY;
            r.heldCode = h.code;
            r.fireRequest = 0;
            func_8005CFE0(128, r.player);
            Sound(r, 81, 1.0f);
        }
        break;
    case HOLDER_READY:
        if (h.discardRequest != 0) {
            h.state = HOLDER_DISCARDING;
            func_80112500(holder, h.owner);
        } else if (r.fireRequest != 0) {
            h.state = HOLDER_FIRING;
            h.leader.step = 0;
            r.fireRequest = 0;
        }
        break;
    case HOLDER_FIRING:
        r.weaponLock = kCountdown;
        if (h.leader.step == 0) {
            if (OpenFlaps(h, r, c)) {
                h.leader.step = 1;
                Sound(r, 81, 1.0f);
                Sound(r, 83, 0.75f);
            }
        } else {
            h.leader.lift = Ease(h.leader.lift, 45.0f, c);
            if (h.leader.lift >= kLaunchLift) {
                h.leader.lift = kLaunchLift;
                r.weaponLock = kCountdown;
                r.fireRequest = 0;
                h.state = HOLDER_STOWING;
                launch = true;
            }
        }
        break;
    case HOLDER_STOWING:
        h.leader.flap[0] = Ease(h.leader.flap[0], -10.0f, c);
        h.leader.flap[1] = Ease(h.leader.flap[1], -10.0f, c);
        h.leader.flap[2] = Ease(h.leader.flap[2], 10.0f, c);
        h.leader.flap[3] = Ease(h.leader.flap[3], 10.0f, c);
        if (h.leader.flap[0] <= 0.0f) {
            for (f32& f : h.leader.flap) f = 0.0f;
            h.state = HOLDER_DROPPING;
            func_80112500(holder, h.owner);
        }
        break;
    default:
        break;
    }
    const VehicleModel& model = *GamePtr<VehicleModel>(r.model);
    HolderFollow(holder, model.mountHeight, model.mountBack);
    if (h.h.viewMask == 0 && !launch) return;

    HolderBase(h, GameWord(h.partMatrices[kBase]));
    const f32* flap = h.leader.flap;
    PartOnBase(h, kFlap1, flap[0], -24.973782f, 31.185646f, 27.305164f);
    PartOnBase(h, kFlap2, flap[1], -25.05874f, 31.187393f, -26.665623f);
    PartOnBase(h, kFlap3, flap[2], 25.370504f, 31.185646f, 27.305164f);
    PartOnBase(h, kFlap4, flap[3], 25.370504f, 31.187393f, -26.665623f);
    const bool missileOn = launch || (h.state != HOLDER_STOWING && h.state != HOLDER_DROPPING);
    if (!missileOn) return;
    PartOnBase(h, kMissile, 0.0f, -0.068005f, h.leader.lift + 26.534546f, 69.71826f);
    static f32 at[3];
    Store(at, Origin(h, kMissile) + Load(h.h.pos));
    func_800576FC(GameWord(h.partMatrices[kMissile]), GameWord(D_8015BFF8), GameWord(h.leader.glow));
    Store(h.leader.glow, Load(h.leader.glow) + Load(h.h.pos));
    alignas(8) static f32 scale[16], spin[16];
    const f32 s = 1.0f + h.leader.lift * 0.025f;
    func_80056E5C(GameWord(scale), s, s, s);
    func_80056980(GameWord(spin), f32(func_80058940(360)));
    func_80056EA8(GameWord(scale), GameWord(spin), GameWord(h.partMatrices[kExhaust]));
    if (launch) {
        func_8011044C(h.owner, GameWord(at));
        func_801114B8(h.owner);
    }
}

void func_80117F64(u32 viewRecord, u32 holder, s32 parity) {
    HolderDraw d;
    if (!HolderDrawBegin(d, viewRecord, holder)) return;
    const WeaponHolder& h = Holder(holder);
    HolderLight(d, parity);
    HolderPart(d, kBase, ModelList(kModelLeader, 0));
    HolderPart(d, kFlap1, ModelList(kModelLeader, 2));
    HolderPart(d, kFlap2, ModelList(kModelLeader, 2));
    HolderPart(d, kFlap3, ModelList(kModelLeader, 3));
    HolderPart(d, kFlap4, ModelList(kModelLeader, 3));
    const bool missileOn = h.state != HOLDER_STOWING && h.state != HOLDER_DROPPING;
    if (missileOn) {
        HolderPart(d, kMissile, ModelList(kModelLeader, 1));
        HolderDeferred(kCallList, GameWord(D_80093A98));
        HolderDeferred(kCallList, GameWord(D_8015BCA8));
        HolderGlow(d, h.leader.glow, 1.0f, 0x00FFFF);
        // The exhaust behind the missile, at its glow.
        const ViewRecord& view = *GamePtr<ViewRecord>(viewRecord);
        const u32 matrix = EmitMatrixSlots(1);
        if (matrix != 0) {
            func_80056C2C(GameWord(h.partMatrices[kExhaust]), matrix, h.leader.glow[0] - view.pos[0],
                          h.leader.glow[1] - view.pos[1], h.leader.glow[2] - view.pos[2]);
            HolderDeferred(kMatrixLoad, matrix);
            HolderDeferred(kPrimColour, 0xFFFFFF00u | (u32(s32(d.scale * f32(d.alpha))) & 0xFF));
            HolderDeferred(kCallList, GameWord(D_8015BBB0));
        }
    }
    HolderDrawEnd(d);
}

}  // extern "C"
