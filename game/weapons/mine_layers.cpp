// The mine layers on the bike: the Proximity Mine's launcher opens two
// hatches and throws its six mines backwards one after the other; the Laser
// Mine's carries one spinning mine between two folding arms, swings them out
// and lets the mine go.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/weapons/holder_frame.h"
#include "game/weapons/shot_vec.h"
#include "game/weapons/weapons.h"
#include "zp2_data.h"

namespace {

using namespace shotvec;

constexpr s32 kCountdown = 15;
constexpr s32 kMines = 6, kThrowGap = 5;  // ticks between throws

WeaponHolder& Holder(u32 word) { return *GamePtr<WeaponHolder>(word); }
RacerState& Racer(u32 word) { return *GamePtr<RacerState>(word); }
const VehicleModel& Model(const WeaponHolder& h) { return *GamePtr<VehicleModel>(Racer(h.owner).model); }

// x moves c/4096 of the way to the target.
f32 Ease(f32 x, f32 target, s32 c) { return x + (target - x) * f32(c) / 4096.0f; }

void Sound(const RacerState& r, s32 sound, f32 pitch) {
    if (r.view != 0) func_8005E04C(GameWord(&r), sound, 0x10000, pitch);
}

// Elements 12 to 14 hold the translation. Part matrices are relative to the weapon, so h.h.pos has
// to be added to get a place in the world.
V3 Origin(const WeaponHolder& h, s32 part) {
    return V3{h.partMatrices[part][12], h.partMatrices[part][13], h.partMatrices[part][14]};
}

// A model point through part matrix m (or any matrix), plus the weapon's position.
V3 Point(const WeaponHolder& h, const f32* m, const f32* point) {
    static f32 sOut[3];
    func_800576FC(GameWord(m), GameWord(point), GameWord(sOut));
    return Load(sOut) + Load(h.h.pos);
}

// The Proximity Mine's launcher: base, two hatches, the mines on board.
constexpr s32 kModelProximity = 22;
constexpr s32 kBase = 0, kLeftHatch = 1, kRightHatch = 2, kFirstMine = 3;

bool MinesShown(s32 state) {
    return state == HOLDER_RAISING || state == HOLDER_READY || state == HOLDER_FIRING || state == HOLDER_DISCARDING;
}

// The hatch turns about its hinge and then follows the base, so the base matrix must be built
// first. The hinge offset is written after the rotation call, over the translation in local.
void Hatch(WeaponHolder& h, s32 part, f32 degrees) {
    alignas(8) static f32 local[16];
    func_80056980(GameWord(local), degrees);
    local[12] = 0.0f, local[13] = 15.096753f, local[14] = 0.000489f;
    func_80056EA8(GameWord(local), GameWord(h.partMatrices[kBase]), GameWord(h.partMatrices[part]));
}

void BuildProximity(WeaponHolder& h, s32 thrown) {
    HolderBase(h, GameWord(h.partMatrices[kBase]));
    Hatch(h, kLeftHatch, h.proximity.hatch);
    Hatch(h, kRightHatch, -h.proximity.hatch);
    if (MinesShown(h.state)) {
        alignas(8) static f32 local[16];
        // The update has already lowered next when a mine leaves, so the larger index is used to
        // give that mine its matrix too: with mine 5 leaving, next is 4 and last is 5.
        const s32 last = h.proximity.next > thrown ? h.proximity.next : thrown;
        for (s32 k = 0; k <= last && k < kMines; ++k) {
            func_80056A90(GameWord(local), D_8015C004[3 * k], D_8015C004[3 * k + 1], D_8015C004[3 * k + 2]);
            func_80056EA8(GameWord(local), GameWord(h.partMatrices[kBase]), GameWord(h.partMatrices[kFirstMine + k]));
        }
    }
    // The start and a second point go through the same base matrix; their difference is the
    // throw's direction, so it turns with the bike. Its length is passed on as it comes.
    if (thrown >= 0) {
        static f32 sFrom[3], sDir[3];
        const f32* base = h.partMatrices[kBase];
        const V3 from = Point(h, base, &D_8015C004[3 * thrown]);
        const V3 aim = Point(h, base, &D_8015C04C[3 * thrown]);
        Store(sFrom, from);
        Store(sDir, aim - from);
        func_80100704(h.owner, GameWord(sFrom), GameWord(sDir));
    }
    Store(h.proximity.glow[0], Point(h, h.partMatrices[kLeftHatch], D_8015C094));
    Store(h.proximity.glow[1], Point(h, h.partMatrices[kRightHatch], D_8015C0A0));
}

// The Laser Mine's layer: two arms of two segments each, the mine between them.
constexpr s32 kModelLaser = 23;
constexpr s32 kFirstArm = 0, kFirstElbow = 1, kSecondArm = 2, kSecondElbow = 3, kMine = 4;

bool Carried(s32 state) { return state != HOLDER_STOWING && state != HOLDER_DROPPING; }

// Three degrees a tick. One subtraction is enough to wrap as long as a frame has at most 120
// ticks.
void Spin(WeaponHolder& h) {
    h.laser.spin += 3.0f * f32(D_8017CC58);
    if (h.laser.spin >= 360.0f) h.laser.spin -= 360.0f;
}

// One arm is worked out in its own space, then turned half round by y for the second, and both are
// put on the base matrix o. The mine and the glows come last because they need the finished arm
// matrices.
void BuildLaser(WeaponHolder& h, bool release) {
    alignas(8) static f32 o[16], y[16], a[16], d[16], ay[16], dy[16], mine[16];
    const auto w = [](const f32* m) { return GameWord(m); };
    HolderBase(h, w(o));
    func_800568E8(w(y), 180.0f);
    func_80056980(w(a), h.laser.arm);
    func_80056980(w(d), h.laser.elbow);
    d[12] = 24.816122f, d[13] = 0.0f, d[14] = 0.0f;
    // The elbow's offset and bend are carried along by the arm. The product replaces d, so from
    // here on d includes the arm's turn.
    func_80056EA8(w(d), w(a), w(d));
    func_80056EA8(w(a), w(y), w(ay));
    func_80056EA8(w(d), w(y), w(dy));
    func_80056EA8(w(a), w(o), w(h.partMatrices[kFirstArm]));
    func_80056EA8(w(d), w(o), w(h.partMatrices[kFirstElbow]));
    func_80056EA8(w(ay), w(o), w(h.partMatrices[kSecondArm]));
    func_80056EA8(w(dy), w(o), w(h.partMatrices[kSecondElbow]));
    // On the release frame the state is already HOLDER_STOWING, so Carried is false and release
    // has to ask for the mine's matrix.
    if (Carried(h.state) || release) {
        static const f32 kTip[3] = {40.18966f, 0.0f, 0.0f};
        static f32 sTip1[3], sTip2[3];
        func_800576FC(w(d), w(kTip), w(sTip1));
        func_800576FC(w(dy), w(kTip), w(sTip2));
        // The mine hangs halfway between the two arm tips, so it follows the arms as they swing.
        const V3 mid = (Load(sTip1) + Load(sTip2)) * 0.5f;
        func_80056850(w(mine), h.laser.spin);
        mine[12] = mid.x, mine[13] = mid.y, mine[14] = mid.z;
        func_80056EA8(w(mine), w(o), w(h.partMatrices[kMine]));
    }
    if (release) {
        static f32 sAt[3];
        Store(sAt, Origin(h, kMine) + Load(h.h.pos));
        func_80139840(h.owner, GameWord(sAt));
        func_801114B8(h.owner);
    }
    // Parts 0 to 3 are the four arm segments, so g serves as both part and glow index.
    for (s32 g = 0; g < 4; ++g) Store(h.laser.glow[g], Point(h, h.partMatrices[g], &D_8015C0AC[3 * g]));
}

}  // namespace

extern "C" {

void func_80118600(u32 holder, u32 /*predecessor*/) {
    WeaponHolder& h = Holder(holder);
    RacerState& r = Racer(h.owner);
    const s32 c = HolderBlend(D_8015BA34);
    if (HolderThrown(holder)) return;
    s32 thrown = -1;  // the mine leaving this frame
    switch (h.state) {
    case HOLDER_TAKING_UP:
        if (HolderTakeUp(h)) {
            h.state = HOLDER_RAISING;
            func_8005CFE0(121, r.player);
            Sound(r, 81, 1.0f);
            Sound(r, 84, 1.0f);
        }
        break;
    case HOLDER_RAISING:
        // The target lies past the 53 degree stop, because an ease alone only creeps up on its
        // target. With c at 1024 the hatch goes 0, 15, 26.25 and so on until it is cut to 53.
        h.proximity.hatch = Ease(h.proximity.hatch, 60.0f, c);
        if (h.proximity.hatch >= 53.0f) {
            h.proximity.hatch = 53.0f;
            r.heldCode = h.code;
            // Drops a press made while the hatches were opening, so firing takes a new one.
            r.fireRequest = 0;
            h.state = HOLDER_READY;
        }
        break;
    case HOLDER_READY:
        if (!HolderDiscarded(holder) && r.fireRequest != 0) {
            h.state = HOLDER_FIRING;
            h.phase = 0;
        }
        break;
    case HOLDER_FIRING:
        r.weaponLock = kCountdown;
        // phase counts the ticks left until the next throw and is tested before it is lowered. At
        // 2 ticks a frame it runs 5, 3, 1, -1, and the next mine leaves on the fourth frame after
        // the last.
        if (h.phase > 0) {
            h.phase -= D_8017CC58;
        } else if (h.proximity.next >= 0) {
            h.phase = kThrowGap;
            thrown = h.proximity.next;
            // Mines leave from the highest index down. At -1 the launcher waits out one more gap
            // and then stows.
            h.proximity.next -= 1;
        } else {
            h.state = HOLDER_STOWING;
            r.fireRequest = 0;
            Sound(r, 84, 1.0f);
        }
        break;
    case HOLDER_STOWING:
        h.proximity.hatch = Ease(h.proximity.hatch, -10.0f, c);
        if (h.proximity.hatch <= 0.0f) {
            h.proximity.hatch = 0.0f;
            h.state = HOLDER_DROPPING;
            func_80112500(holder, h.owner);
        }
        break;
    default:
        break;
    }
    HolderFollow(holder, Model(h).mountHeight, Model(h).mountBack);
    // A holder outside every view skips the matrices, except on a throw, whose start and direction
    // are worked out in BuildProximity.
    if (h.h.viewMask == 0 && thrown < 0) return;
    BuildProximity(h, thrown);
}

void func_80118BE8(u32 viewRecord, u32 holder, s32 parity) {
    HolderDraw d;
    if (!HolderDrawBegin(d, viewRecord, holder)) return;
    const WeaponHolder& h = Holder(holder);
    HolderLight(d, parity);
    HolderPart(d, kBase, HolderModelList(kModelProximity, 0));
    HolderPart(d, kLeftHatch, HolderModelList(kModelProximity, 1));
    HolderPart(d, kRightHatch, HolderModelList(kModelProximity, 2));
    // next is already lowered for a mine thrown this frame, so that mine is not drawn on the
    // launcher.
    if (MinesShown(h.state))
        for (s32 k = 0; k <= h.proximity.next && k < kMines; ++k)
            HolderPart(d, kFirstMine + k, HolderModelList(kModelProximity, 3));
    HolderGlowBegin();
    HolderGlow(d, h.proximity.glow[0], 1.0f, 0xFFFF00);
    HolderGlow(d, h.proximity.glow[1], 1.0f, 0xFFFF00);
    HolderDrawEnd(d);
}

void func_80119260(u32 holder, u32 /*predecessor*/) {
    WeaponHolder& h = Holder(holder);
    RacerState& r = Racer(h.owner);
    const s32 c = HolderBlend(D_8015BA34);
    if (HolderThrown(holder)) return;
    bool release = false;
    switch (h.state) {
    case HOLDER_TAKING_UP:
        Spin(h);
        if (HolderTakeUp(h)) {
            // This layer has no raising stage: it can be fired as soon as it is taken up, and
            // earlier presses are dropped.
            r.heldCode = h.code;
            r.fireRequest = 0;
            h.state = HOLDER_READY;
            func_8005CFE0(129, r.player);
            Sound(r, 81, 1.0f);
        }
        break;
    case HOLDER_READY:
        if (HolderDiscarded(holder)) break;
        Spin(h);
        if (r.fireRequest != 0) {
            h.state = HOLDER_FIRING;
            h.phase = 0;
            h.laser.step = 0;
            Sound(r, 84, 1.0f);
        }
        break;
    case HOLDER_FIRING:
        r.weaponLock = kCountdown;
        if (h.laser.step == 0) {
            // The mine turns on to a full circle before the arms move. Spin keeps the angle below
            // 360, and the target of 380 makes sure the ease gets past it.
            h.laser.spin = Ease(h.laser.spin, 380.0f, c);
            if (h.laser.spin >= 360.0f) {
                h.laser.step = 1;
                h.laser.spin = 360.0f;
                Sound(r, 83, 0.8f);
            }
        } else {
            h.laser.arm = Ease(h.laser.arm, -60.0f, c);
            h.laser.elbow = Ease(h.laser.elbow, -20.0f, c);
            // The arm alone decides when the swing is over; the elbow is then set to its end angle
            // wherever it had got to.
            if (h.laser.arm <= -50.0f) {
                h.laser.arm = -50.0f;
                h.laser.elbow = -20.0f;
                h.state = HOLDER_STOWING;
                r.fireRequest = 0;
                // The state has moved on to HOLDER_STOWING, so this flag alone tells BuildLaser to
                // let the mine go, once.
                release = true;
            }
        }
        break;
    case HOLDER_STOWING:
        h.laser.arm = Ease(h.laser.arm, 10.0f, c);
        h.laser.elbow = Ease(h.laser.elbow, -120.0f, c);
        if (h.laser.arm >= 0.0f) {
            h.laser.arm = 0.0f;
            h.laser.elbow = -150.0f;
            h.state = HOLDER_DROPPING;
            func_80112500(holder, h.owner);
        }
        break;
    default:
        break;
    }
    HolderFollow(holder, Model(h).rearMountHeight + 30.0f, Model(h).rearMountBack);
    if (h.h.viewMask == 0 && !release) return;
    BuildLaser(h, release);
}

void func_801198FC(u32 viewRecord, u32 holder, s32 parity) {
    HolderDraw d;
    if (!HolderDrawBegin(d, viewRecord, holder)) return;
    const WeaponHolder& h = Holder(holder);
    HolderLight(d, parity);
    HolderPart(d, kFirstArm, HolderModelList(kModelLaser, 2));
    HolderPart(d, kFirstElbow, HolderModelList(kModelLaser, 3));
    HolderPart(d, kSecondArm, HolderModelList(kModelLaser, 2));
    HolderPart(d, kSecondElbow, HolderModelList(kModelLaser, 3));
    if (Carried(h.state)) {
        HolderPart(d, kMine, HolderModelList(kModelLaser, 0));
        HolderPart(d, kMine, HolderModelList(kModelLaser, 1));
    }
    HolderGlowBegin();
    for (const f32* g : h.laser.glow) HolderGlow(d, g, 1.0f, 0x00FFFF);
    HolderDrawEnd(d);
}

}  // extern "C"
