// The launchers on the bike that hand missiles to the missile code: the
// Homing Missile's racks, one missile a press, the Multiple Missile's pods,
// one salvo, the Rear-Fire Rocket's pods,
// one backward salvo, and the Leader Missile's,
// which opens four flaps one after the other, raises its missile and lets it go.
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
// Parts 1 to 4 take their angles from leader.flap[0] to leader.flap[3].
constexpr s32 kBase = 0, kFlap1 = 1, kFlap2 = 2, kFlap3 = 3, kFlap4 = 4, kMissile = 5, kExhaust = 6;
// The missile eases towards 45 and leaves at this height, so it gets there in a finite number of
// frames.
constexpr f32 kLaunchLift = 40.0f;
constexpr s32 kCountdown = 15;
constexpr u32 kMatrixLoad = 0xDA380003, kCallList = 0xDE000000, kPrimColour = 0xFA000000;

WeaponHolder& Holder(u32 word) { return *GamePtr<WeaponHolder>(word); }
RacerState& Racer(u32 word) { return *GamePtr<RacerState>(word); }

// x moves c/4096 of the way to the target.
f32 Ease(f32 x, f32 target, s32 c) { return x + (target - x) * f32(c) / 4096.0f; }

// Silent for a racer with no view.
void Sound(const RacerState& r, s32 sound, f32 pitch) {
    if (r.view != 0) func_8005E04C(GameWord(&r), sound, 0x10000, pitch);
}

// Every launcher sits at the bike model's launcher mount.
void Follow(u32 holder) {
    const VehicleModel& model = *GamePtr<VehicleModel>(Racer(Holder(holder).owner).model);
    HolderFollow(holder, model.mountHeight, model.mountBack);
}

// Part m = rotation about Z, at a point, on the base.
void PartOnBase(WeaponHolder& h, s32 part, f32 degrees, f32 x, f32 y, f32 z) {
    // local is refilled by each call and used up before it returns. The base matrix must already
    // be this frame's, since the part is placed on it.
    alignas(8) static f32 local[16];
    func_80056980(GameWord(local), degrees);
    local[12] = x, local[13] = y, local[14] = z;
    func_80056EA8(GameWord(local), GameWord(h.partMatrices[kBase]), GameWord(h.partMatrices[part]));
}

// The result is relative to the weapon; callers add h.h.pos for a place in the world.
V3 Origin(const WeaponHolder& h, s32 part) {
    return V3{h.partMatrices[part][12], h.partMatrices[part][13], h.partMatrices[part][14]};
}

// The flap opening: each flap starts once the one before has passed its
// mark, and sounds as it leaves its rest.
struct FlapStage {
    // flap indexes leader.flap. target lies beyond clamp so the ease reaches the stop, and mark is
    // the angle that lets the next flap start; the signs give the direction of turn.
    s32 flap;
    f32 target, mark, clamp;
};
// Flaps open in the order 3, 1, 0, 2. The last stage's mark is not used to start anything, as no
// flap follows it.
constexpr FlapStage kFlapOrder[4] = {{3, -100, -60, -90}, {1, 100, 60, 90}, {0, 100, 60, 90}, {2, -100, -90, -90}};

// The sign of the mark picks the direction: -70 is past -60, and 70 is past 60.
bool Past(f32 v, f32 mark) { return mark < 0 ? v <= mark : v >= mark; }

// True when the last flap is open.
bool OpenFlaps(WeaponHolder& h, const RacerState& r, s32 c) {
    // Each call walks the chain from the start, so flaps already moving go on while later ones
    // join in. It stops at the first flap whose predecessor is short of its mark.
    for (s32 k = 0; k < 4; ++k) {
        const FlapStage& s = kFlapOrder[k];
        if (k > 0 && !Past(h.leader.flap[kFlapOrder[k - 1].flap], kFlapOrder[k - 1].mark)) return false;
        f32& f = h.leader.flap[s.flap];
        // The test comes before the ease because the first step moves the flap off exactly 0;
        // after that it makes no more sound.
        if (f == 0.0f) Sound(r, 82, 1.4f);
        f = Ease(f, s.target, c);
        if (Past(f, s.clamp)) f = s.clamp;
    }
    return h.leader.flap[2] <= -90.0f;
}

// The Homing Missile's racks.
constexpr s32 kModelHoming = 17;
// Missile bit i belongs to rack part 1 + i and to missile part 6 + i, so the order of the racks
// here must match the bits of loaded and shown.
constexpr s32 kCentreRack = 1, kInnerLeft = 2, kInnerRight = 3, kOuterLeft = 4, kOuterRight = 5, kFirstMissile = 6;

void PartTranslated(WeaponHolder& h, s32 part, s32 on, const f32* at) {
    alignas(8) static f32 local[16];
    func_80056A90(GameWord(local), at[0], at[1], at[2]);
    func_80056EA8(GameWord(local), GameWord(h.partMatrices[on]), GameWord(h.partMatrices[part]));
}

// Racks in the order they rise: each waits for the one before to pass its mark.
// 0 outer left, 1 inner left, 2 outer right, 3 inner right.
f32& Rack(WeaponHolder& h, s32 field) {
    // The fields are reached by stepping on from outerLeft, so the four angles must stay side by
    // side in the structure, in the order given above.
    f32* racks = &h.homing.outerLeft;
    return racks[field];
}

// The racks rise outer left, outer right, inner left, inner right. The outer pair goes to 90
// degrees and the inner pair to 70, with targets 10 further on.
constexpr struct {
    s32 field;
    f32 target, mark, clamp;
} kRackOrder[4] = {{0, 100, 40, 90}, {2, -100, -40, -90}, {1, 80, 30, 70}, {3, -80, -30, -70}};

// True when the centre lift is up.
bool RaiseRacks(WeaponHolder& h, s32 c) {
    for (s32 k = 0; k < 4; ++k) {
        if (k > 0 && !Past(Rack(h, kRackOrder[k - 1].field), kRackOrder[k - 1].mark)) return false;
        f32& a = Rack(h, kRackOrder[k].field);
        a = Ease(a, kRackOrder[k].target, c);
        if (Past(a, kRackOrder[k].clamp)) a = kRackOrder[k].clamp;
    }
    // The centre lift waits for the last rack to pass -30. It heads for 5 so that it crosses 0,
    // where the caller sets it to exactly 0.
    if (!Past(Rack(h, kRackOrder[3].field), kRackOrder[3].mark)) return false;
    h.homing.lift = Ease(h.homing.lift, 5.0f, c);
    return h.homing.lift >= 0.0f;
}

// The table holds two entries for each code and the count is the second: code 3 reads entry 7.
s32 UseCount(s32 code) { return D_8014D5B8[2 * code + 1]; }

// The Multiple Missile's pods: a centre pod (codes 4 and 6) and two side pods
// (5 and 6), two tubes each.
constexpr s32 kModelMultiple = 20;
constexpr s32 kCentrePod = 1, kLeftPod = 2, kRightPod = 3, kFirstTube = 4;

// Code 6 carries all three pods, which is why it appears in both tests.
bool CentrePod(s32 code) { return code == 4 || code == 6; }
bool SidePods(s32 code) { return code == 5 || code == 6; }
bool TubesShown(s32 state) { return state == HOLDER_RAISING || state == HOLDER_READY || state == HOLDER_DISCARDING; }

// Fills the base first, then the pods on it, then the tubes on the pods, because each step
// multiplies by the matrix before. With tubes true it also writes the launch points.
void BuildMultipleParts(WeaponHolder& h, bool tubes) {
    HolderBase(h, GameWord(h.partMatrices[kBase]));
    const f32 spread = h.multiple.spread;
    const f32 centre[3] = {0.379316f, h.multiple.lift + 25.78944f, -0.1505f};
    // The pods move apart as spread grows: at -10 the left pod is at x -9.92, and at 0 it is at
    // -19.92, with the right pod going the other way.
    const f32 left[3] = {-19.921757f - spread, 11.78656f, -0.150953f};
    const f32 right[3] = {spread + 19.922604f, 11.78656f, -0.150953f};
    if (CentrePod(h.code)) PartTranslated(h, kCentrePod, kBase, centre);
    if (SidePods(h.code)) {
        PartTranslated(h, kLeftPod, kBase, left);
        PartTranslated(h, kRightPod, kBase, right);
    }
    static constexpr f32 kTubes[6][3] = {{5.99879f, 8.838257f, 30.473787f},   {-6.174495f, 9.353645f, 30.473803f},
                                         {-9.815418f, 5.583988f, 30.473682f}, {-9.815418f, -5.356422f, 30.473328f},
                                         {8.556261f, 5.583988f, 30.473682f},  {8.556261f, -5.666379f, 30.473318f}};
    if (tubes)
        for (s32 t = 0; t < 6; ++t) {
            // Tubes 0 and 1 belong to the centre pod, the rest to the side pods. A tube whose pod
            // is not carried is skipped, and its launch point keeps its old value.
            if (t < 2 ? !CentrePod(h.code) : !SidePods(h.code)) continue;
            // t / 2 gives the pod: tubes 2 and 3 go on the left pod, 4 and 5 on the right.
            PartTranslated(h, kFirstTube + t, kCentrePod + t / 2, kTubes[t]);
            Store(h.multiple.launch[t], Origin(h, kFirstTube + t) + Load(h.h.pos));
        }
    const s32 bit = h.multiple.blinkBit & 1;
    // The points are written relative to the weapon and moved into the world by the loop below.
    // bit picks one of two places for each light.
    func_800576FC(GameWord(h.partMatrices[kBase]), GameWord(&D_8015BF2C[3 * bit]), GameWord(h.multiple.blinker[0]));
    func_800576FC(GameWord(h.partMatrices[kBase]), GameWord(&D_8015BF44[3 * bit]), GameWord(h.multiple.blinker[1]));
    for (f32* b : h.multiple.blinker) Store(b, Load(b) + Load(h.h.pos));
}

// The Rear-Fire Rocket's pods: the block, two pairs on it, a rocket on each pod.
constexpr s32 kModelRear = 18;
constexpr s32 kPodBlock = 1, kFirstPod = 2, kFirstRocket = 6;

s32 Pods(const WeaponHolder& h) { return h.code == 13 ? 4 : 2; }

void BuildRearParts(WeaponHolder& h, bool rockets) {
    HolderBase(h, GameWord(h.partMatrices[kBase]));
    const f32 block[3] = {0, h.rear.lift, 0};
    // The pods are built on the block, not on the base, so lowering the block takes them along.
    PartTranslated(h, kPodBlock, kBase, block);
    // sign mirrors the fold for the other side, and second picks the angle: with firstAngle at 90,
    // pod 0 turns by 90 and pod 1 by -90.
    struct Pod {
        f32 sign, x, y, z;
        bool second;
    };
    static constexpr Pod kPods[4] = {{1, -19.936495f, 30.104351f, -18.926315f, false},
                                     {-1, 19.973905f, 30.104351f, -18.926315f, false},
                                     {1, -20.015028f, 30.103146f, 18.331302f, true},
                                     {-1, 19.973905f, 30.103146f, 18.331302f, true}};
    alignas(8) static f32 local[16];
    for (s32 k = 0; k < Pods(h); ++k) {
        const Pod& p = kPods[k];
        func_80056980(GameWord(local), p.sign * (p.second ? h.rear.secondAngle : h.rear.firstAngle));
        local[12] = p.x, local[13] = p.y, local[14] = p.z;
        func_80056EA8(GameWord(local), GameWord(h.partMatrices[kPodBlock]), GameWord(h.partMatrices[kFirstPod + k]));
    }
    for (s32 g = 0; g < 2; ++g) {
        func_800576FC(GameWord(h.partMatrices[kPodBlock]), GameWord(g == 0 ? D_8015BFE0 : D_8015BFEC),
                      GameWord(h.rear.glow[g]));
        Store(h.rear.glow[g], Load(h.rear.glow[g]) + Load(h.h.pos));
    }
    // The glows are done by now, so they keep following the bike after the rockets have gone.
    if (!rockets) return;
    for (s32 k = 0; k < Pods(h); ++k) {
        // Turned to face backwards on its pod.
        func_800568E8(GameWord(local), 180.0f);
        local[12] = D_8015BFB0[3 * k], local[13] = D_8015BFB0[3 * k + 1], local[14] = D_8015BFB0[3 * k + 2];
        func_80056EA8(GameWord(local), GameWord(h.partMatrices[kFirstPod + k]),
                      GameWord(h.partMatrices[kFirstRocket + k]));
        Store(h.rear.launch[k], Origin(h, kFirstRocket + k) + Load(h.h.pos));
    }
}

}  // namespace

extern "C" {

void func_801159A4(u32 holder, u32 /*predecessor*/) {
    WeaponHolder& h = Holder(holder);
    RacerState& r = Racer(h.owner);
    const s32 c = HolderBlend(D_8015BA34);
    if (HolderThrown(holder)) return;
    s32 launch = -1;  // the missile leaving this frame
    switch (h.state) {
    case HOLDER_TAKING_UP:
        if (HolderTakeUp(h)) {
            h.state = HOLDER_RAISING;
            func_8005CFE0(127, r.player);
            Sound(r, 81, 1.0f);
            Sound(r, 85, 1.0f);
        }
        break;
    case HOLDER_RAISING:
        if (RaiseRacks(h, c)) {
            h.homing.lift = 0.0f;
            h.state = HOLDER_READY;
            // A press made while the racks were rising is dropped, and the count of uses starts
            // only now.
            r.fireRequest = 0;
            r.heldCode = h.code;
            r.usesLeft = UseCount(h.code);
        }
        break;
    case HOLDER_READY:
        if (!HolderDiscarded(holder) && r.fireRequest != 0) {
            r.fireRequest = 0;
            // Takes the highest loaded bit: with loaded at 10110 in binary the missiles leave as
            // 4, then 2, then 1.
            for (s32 i = 4; i >= 0 && launch < 0; --i)
                if (h.homing.loaded & (1u << i)) launch = i;
            if (launch >= 0) r.weaponLock = kCountdown;
            // Each press costs a use, whether or not a missile was found. The press that brings
            // the count to 0 starts stowing, and its missile still leaves below.
            r.usesLeft -= 1;
            if (r.usesLeft == 0) h.state = HOLDER_STOWING;
        }
        break;
    case HOLDER_STOWING:
        h.homing.lift = Ease(h.homing.lift, -20.0f, c);
        h.homing.outerLeft = Ease(h.homing.outerLeft, -10.0f, c);
        h.homing.innerLeft = Ease(h.homing.innerLeft, -10.0f, c);
        h.homing.outerRight = Ease(h.homing.outerRight, 10.0f, c);
        h.homing.innerRight = Ease(h.homing.innerRight, 10.0f, c);
        // The outer left rack alone decides when stowing is over; the others are then set to their
        // rest angles.
        if (h.homing.outerLeft <= 0.0f) {
            h.homing.outerLeft = h.homing.innerLeft = h.homing.outerRight = h.homing.innerRight = 0.0f;
            h.homing.lift = -20.0f;
            h.state = HOLDER_DROPPING;
            func_80112500(holder, h.owner);
            r.fireRequest = 0;
            r.heldCode = WEAPON_NONE;
        }
        break;
    default:
        break;
    }
    Follow(holder);

    // Built every frame, seen or not: a missile may leave from any of them.
    HolderBase(h, GameWord(h.partMatrices[kBase]));
    // Bit 0 is the centre rack, bits 1 and 2 the inner pair, bits 3 and 4 the outer pair. A
    // missile in loaded needs its rack in shown, as it is placed on that rack's matrix.
    const u32 shown = h.homing.shown;
    if (shown & 1u) {
        const f32 at[3] = {-0.065472f, h.homing.lift + 19.876263f, 0.025986f};
        PartTranslated(h, kCentreRack, kBase, at);
    }
    if (shown & 6u) {
        PartOnBase(h, kInnerLeft, h.homing.innerLeft, -8.57296f, 17.00811f, -15.397564f);
        PartOnBase(h, kInnerRight, h.homing.innerRight, 7.790071f, 17.008144f, -16.53337f);
    }
    if (shown & 24u) {
        PartOnBase(h, kOuterLeft, h.homing.outerLeft, -18.429718f, 9.814956f, 14.986274f);
        PartOnBase(h, kOuterRight, h.homing.outerRight, 18.525454f, 9.81495f, 14.986277f);
    }
    for (s32 i = 0; i < 5; ++i)
        if (h.homing.loaded & (1u << i)) PartTranslated(h, kFirstMissile + i, kCentreRack + i, &D_8015BF5C[3 * i]);
    // The launch comes after the matrices, which give its starting point. The bit is cleared last,
    // so the missile is no longer drawn on its rack.
    if (launch >= 0) {
        static f32 at[3];
        Store(at, Origin(h, kFirstMissile + launch) + Load(h.h.pos));
        func_8010E55C(h.owner, GameWord(at), 0, 0, 1);
        h.homing.loaded &= ~(1u << launch);
    }
    for (s32 g = 0; g < 2; ++g) {
        func_800576FC(GameWord(h.partMatrices[kBase]), GameWord(g == 0 ? D_8015BF98 : D_8015BFA4),
                      GameWord(h.homing.glow[g]));
        Store(h.homing.glow[g], Load(h.homing.glow[g]) + Load(h.h.pos));
    }
}

void func_801161AC(u32 viewRecord, u32 holder, s32 parity) {
    HolderDraw d;
    if (!HolderDrawBegin(d, viewRecord, holder)) return;
    const WeaponHolder& h = Holder(holder);
    HolderLight(d, parity);
    HolderPart(d, kBase, HolderModelList(kModelHoming, 0));
    const u32 shown = h.homing.shown;
    if (shown & 1u) HolderPart(d, kCentreRack, HolderModelList(kModelHoming, 1));
    if (shown & 2u) HolderPart(d, kInnerLeft, HolderModelList(kModelHoming, 3));
    if (shown & 4u) HolderPart(d, kInnerRight, HolderModelList(kModelHoming, 3));
    if (shown & 8u) HolderPart(d, kOuterLeft, HolderModelList(kModelHoming, 2));
    if (shown & 16u) HolderPart(d, kOuterRight, HolderModelList(kModelHoming, 2));
    for (s32 i = 0; i < 5; ++i)
        if (h.homing.loaded & (1u << i)) HolderPart(d, kFirstMissile + i, HolderModelList(kModelHoming, 4));
    HolderGlowBegin();
    HolderGlow(d, h.homing.glow[0], 1.0f, 0xFF0000);
    HolderGlow(d, h.homing.glow[1], 1.0f, 0xFF0000);
    HolderDrawEnd(d);
}

void func_8011471C(u32 holder, u32 /*predecessor*/) {
    WeaponHolder& h = Holder(holder);
    RacerState& r = Racer(h.owner);
    // Two blends: lc drives the spreading and raising, c the folding away.
    const s32 c = HolderBlend(D_8015BA34), lc = HolderBlend(D_8015B9E0);
    if (HolderThrown(holder)) return;
    bool launch = false;
    switch (h.state) {
    case HOLDER_TAKING_UP:
        if (HolderTakeUp(h)) {
            h.state = HOLDER_RAISING;
            h.multiple.step = 0;
            func_8005CFE0(123, r.player);
            Sound(r, 81, 1.0f);
        }
        break;
    case HOLDER_RAISING:
        if (h.multiple.step == 0) {
            h.multiple.spread = Ease(h.multiple.spread, 5.0f, lc);
            if (h.multiple.spread >= -10.0f) {
                h.multiple.step = 1;
                r.heldCode = h.code;
                Sound(r, 85, 1.0f);
            }
        } else {
            h.multiple.spread = std::min(Ease(h.multiple.spread, 5.0f, lc), 0.0f);
            h.multiple.lift = Ease(h.multiple.lift, 5.0f, lc);
            // A press this early fires as soon as it can.
            if (h.multiple.lift >= 0.0f || r.fireRequest != 0) {
                // An early press jumps the pods to their open places. fireRequest is left set, so
                // HOLDER_READY can fire on the next update.
                h.multiple.spread = h.multiple.lift = 0.0f;
                h.state = HOLDER_READY;
            }
        }
        break;
    case HOLDER_READY:
        if (!HolderDiscarded(holder) && r.fireRequest != 0) {
            r.weaponLock = kCountdown;
            h.state = HOLDER_STOWING;
            r.fireRequest = 0;
            r.heldCode = WEAPON_NONE;
            launch = true;
        }
        break;
    case HOLDER_STOWING:
        // This ease works in whole numbers, so the fraction is cut off at each step: -7.9 goes in
        // as -7. The target of -35 carries the value past the -30 test.
        h.multiple.spread = f32(func_800589DC(s32(h.multiple.spread), -35, c));
        h.multiple.lift = f32(func_800589DC(s32(h.multiple.lift), -35, c));
        if (h.multiple.lift <= -30.0f) {
            h.multiple.spread = h.multiple.lift = -30.0f;
            h.state = HOLDER_DROPPING;
            func_80112500(holder, h.owner);
        }
        break;
    default:
        break;
    }
    // The lights swap place and colour when the timer goes above 32: at 2 ticks a frame that is on
    // the 17th frame, at 34. It runs before the view test, so the blinking keeps time unseen.
    h.multiple.blinkTimer += D_8017CC58;
    if (h.multiple.blinkTimer > 32) {
        h.multiple.blinkTimer = 0;
        h.multiple.blinkBit ^= 1;
    }
    Follow(holder);
    if (h.h.viewMask == 0 && !launch) return;
    // Launching has already set the state to HOLDER_STOWING, where TubesShown is false, so launch
    // has to keep the tubes for this frame's launch points.
    BuildMultipleParts(h, launch || TubesShown(h.state));
    if (launch) {
        // heldCode was cleared when the press was taken; it holds the weapon's code again just for
        // the length of the call.
        r.heldCode = h.code;
        func_8010E268(h.owner, GameWord(h.multiple.launch), h.code);
        r.heldCode = WEAPON_NONE;
    }
}

void func_80115120(u32 viewRecord, u32 holder, s32 parity) {
    HolderDraw d;
    if (!HolderDrawBegin(d, viewRecord, holder)) return;
    const WeaponHolder& h = Holder(holder);
    HolderLight(d, parity);
    HolderPart(d, kBase, HolderModelList(kModelMultiple, 0));
    if (CentrePod(h.code)) HolderPart(d, kCentrePod, HolderModelList(kModelMultiple, 1));
    if (SidePods(h.code)) {
        HolderPart(d, kLeftPod, HolderModelList(kModelMultiple, 2));
        HolderPart(d, kRightPod, HolderModelList(kModelMultiple, 3));
    }
    if (TubesShown(h.state))
        for (s32 t = 0; t < 6; ++t)
            if (t < 2 ? CentrePod(h.code) : SidePods(h.code)) HolderPart(d, kFirstTube + t, HolderModelList(kModelMultiple, 4));
    const u32 colour = (h.multiple.blinkBit & 1) != 0 ? 0xFF0000 : 0x0000FF;
    HolderGlowBegin();
    HolderGlow(d, h.multiple.blinker[0], 1.0f, colour);
    HolderGlow(d, h.multiple.blinker[1], 1.0f, colour);
    HolderDrawEnd(d);
}

void func_80116940(u32 holder, u32 /*predecessor*/) {
    WeaponHolder& h = Holder(holder);
    RacerState& r = Racer(h.owner);
    const s32 c = HolderBlend(D_8015BA34), lc = HolderBlend(D_8015B9E0);
    if (HolderThrown(holder)) return;
    bool launch = false;
    switch (h.state) {
    case HOLDER_TAKING_UP:
        if (HolderTakeUp(h)) {
            h.state = HOLDER_RAISING;
            func_8005CFE0(116, r.player);
            Sound(r, 81, 1.0f);
            Sound(r, 85, 1.0f);
        }
        break;
    case HOLDER_RAISING:
        // The block drops to -15 with the blend lc, aimed at -17 so that it gets there.
        h.rear.lift = std::max(Ease(h.rear.lift, -17.0f, lc), -15.0f);
        h.rear.secondAngle = Ease(h.rear.secondAngle, -100.0f, c);
        // The first pair waits until the second has turned to -60; both then move together, and
        // the second is held at -90. Readiness depends on the first pair reaching 90.
        if (h.rear.secondAngle <= -60.0f) {
            h.rear.secondAngle = std::max(h.rear.secondAngle, -90.0f);
            h.rear.firstAngle = Ease(h.rear.firstAngle, 100.0f, c);
            if (h.rear.firstAngle >= 90.0f) {
                h.rear.firstAngle = 90.0f;
                h.state = HOLDER_READY;
                r.fireRequest = 0;
                r.heldCode = h.code;
                r.usesLeft = UseCount(h.code);
            }
        }
        break;
    case HOLDER_READY:
        if (!HolderDiscarded(holder) && r.fireRequest != 0) {
            r.weaponLock = kCountdown;
            r.fireRequest = 0;
            h.state = HOLDER_STOWING;
            launch = true;
        }
        break;
    case HOLDER_STOWING:
        // Lift and both angles head a little past 0, but only the second pair's angle is tested;
        // the other two are set to 0 along with it.
        h.rear.lift = std::min(Ease(h.rear.lift, 2.0f, lc), 0.0f);
        h.rear.secondAngle = Ease(h.rear.secondAngle, 10.0f, c);
        h.rear.firstAngle = Ease(h.rear.firstAngle, -10.0f, c);
        if (h.rear.secondAngle >= 0.0f) {
            h.rear.secondAngle = h.rear.firstAngle = h.rear.lift = 0.0f;
            h.state = HOLDER_DROPPING;
            func_80112500(holder, h.owner);
        }
        break;
    default:
        break;
    }
    Follow(holder);
    if (h.h.viewMask == 0 && !launch) return;
    // On the launch frame the state is already HOLDER_STOWING, so launch keeps the rockets in the
    // build; their positions are the launch points used below.
    BuildRearParts(h, launch || (h.state != HOLDER_STOWING && h.state != HOLDER_DROPPING));
    if (launch) {
        func_8010E458(h.owner, GameWord(h.rear.launch), Pods(h));
        func_801114B8(h.owner);
    }
}

void func_80117060(u32 viewRecord, u32 holder, s32 parity) {
    HolderDraw d;
    if (!HolderDrawBegin(d, viewRecord, holder)) return;
    const WeaponHolder& h = Holder(holder);
    HolderLight(d, parity);
    HolderPart(d, kBase, HolderModelList(kModelRear, 0));
    HolderPart(d, kPodBlock, HolderModelList(kModelRear, 1));
    // Each pod has its own model list, 2 to 5, while the rockets share list 6.
    for (s32 k = 0; k < Pods(h); ++k) HolderPart(d, kFirstPod + k, HolderModelList(kModelRear, 2 + k));
    if (h.state != HOLDER_STOWING && h.state != HOLDER_DROPPING)
        for (s32 k = 0; k < Pods(h); ++k) HolderPart(d, kFirstRocket + k, HolderModelList(kModelRear, 6));
    HolderGlowBegin();
    HolderGlow(d, h.rear.glow[0], 1.0f, 0x00FF00);
    HolderGlow(d, h.rear.glow[1], 1.0f, 0x00FF00);
    HolderDrawEnd(d);
}

void func_80117750(u32 holder, u32 /*predecessor*/) {
    WeaponHolder& h = Holder(holder);
    RacerState& r = Racer(h.owner);
    const s32 c = HolderBlend(D_8015BA34);
    if (HolderThrown(holder)) return;
    bool launch = false;
    switch (h.state) {
    case HOLDER_TAKING_UP:
        if (HolderTakeUp(h)) {
            // The flaps stay shut until a press, so there is no raising stage and the weapon is
            // ready once taken up.
            h.state = HOLDER_READY;
            r.heldCode = h.code;
            r.fireRequest = 0;
            func_8005CFE0(128, r.player);
            Sound(r, 81, 1.0f);
        }
        break;
    case HOLDER_READY:
        if (!HolderDiscarded(holder) && r.fireRequest != 0) {
            h.state = HOLDER_FIRING;
            h.leader.step = 0;
            r.fireRequest = 0;
        }
        break;
    case HOLDER_FIRING:
        r.weaponLock = kCountdown;
        // Step 0 opens the flaps, step 1 raises the missile. The second begins once OpenFlaps
        // reports the last flap at its stop.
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
        // flap[0] alone ends the closing, and the exact zeros matter: OpenFlaps takes a flap at 0
        // as one about to start and sounds it.
        if (h.leader.flap[0] <= 0.0f) {
            for (f32& f : h.leader.flap) f = 0.0f;
            h.state = HOLDER_DROPPING;
            func_80112500(holder, h.owner);
        }
        break;
    default:
        break;
    }
    Follow(holder);
    if (h.h.viewMask == 0 && !launch) return;

    HolderBase(h, GameWord(h.partMatrices[kBase]));
    const f32* flap = h.leader.flap;
    PartOnBase(h, kFlap1, flap[0], -24.973782f, 31.185646f, 27.305164f);
    PartOnBase(h, kFlap2, flap[1], -25.05874f, 31.187393f, -26.665623f);
    PartOnBase(h, kFlap3, flap[2], 25.370504f, 31.185646f, 27.305164f);
    PartOnBase(h, kFlap4, flap[3], 25.370504f, 31.187393f, -26.665623f);
    const bool missileOn = launch || (h.state != HOLDER_STOWING && h.state != HOLDER_DROPPING);
    // With the missile gone its matrix, glow and exhaust are no longer updated, and the draw
    // method tests the same two states before using them.
    if (!missileOn) return;
    PartOnBase(h, kMissile, 0.0f, -0.068005f, h.leader.lift + 26.534546f, 69.71826f);
    static f32 at[3];
    Store(at, Origin(h, kMissile) + Load(h.h.pos));
    func_800576FC(GameWord(h.partMatrices[kMissile]), GameWord(D_8015BFF8), GameWord(h.leader.glow));
    Store(h.leader.glow, Load(h.leader.glow) + Load(h.h.pos));
    alignas(8) static f32 scale[16], spin[16];
    // The exhaust grows with the lift, from 1 at rest to 1 + 40 * 0.025 = 2 at launch.
    const f32 s = 1.0f + h.leader.lift * 0.025f;
    func_80056E5C(GameWord(scale), s, s, s);
    func_80056980(GameWord(spin), f32(func_80058940(360)));
    // Holds size and roll but no position or bike rotation: the draw method adds the place, taken
    // from the glow.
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
    HolderPart(d, kBase, HolderModelList(kModelLeader, 0));
    HolderPart(d, kFlap1, HolderModelList(kModelLeader, 2));
    HolderPart(d, kFlap2, HolderModelList(kModelLeader, 2));
    HolderPart(d, kFlap3, HolderModelList(kModelLeader, 3));
    HolderPart(d, kFlap4, HolderModelList(kModelLeader, 3));
    const bool missileOn = h.state != HOLDER_STOWING && h.state != HOLDER_DROPPING;
    if (missileOn) {
        HolderPart(d, kMissile, HolderModelList(kModelLeader, 1));
        HolderDeferred(kCallList, GameWord(D_80093A98));
        HolderDeferred(kCallList, GameWord(D_8015BCA8));
        HolderGlow(d, h.leader.glow, 1.0f, 0x00FFFF);
        // The exhaust behind the missile, at its glow.
        const ViewRecord& view = *GamePtr<ViewRecord>(viewRecord);
        const u32 matrix = EmitMatrixSlots(1);
        // Without a matrix the exhaust is left out and the rest of the launcher is still drawn.
        if (matrix != 0) {
            func_80056C2C(GameWord(h.partMatrices[kExhaust]), matrix, h.leader.glow[0] - view.pos[0],
                          h.leader.glow[1] - view.pos[1], h.leader.glow[2] - view.pos[2]);
            HolderDeferred(kMatrixLoad, matrix);
            // The low byte takes the alpha: scale 0.5 and alpha 200 give 100. Matrix and colour go
            // in ahead of the list that uses them.
            HolderDeferred(kPrimColour, 0xFFFFFF00u | (u32(s32(d.scale * f32(d.alpha))) & 0xFF));
            HolderDeferred(kCallList, GameWord(D_8015BBB0));
        }
    }
    HolderDrawEnd(d);
}

}  // extern "C"
