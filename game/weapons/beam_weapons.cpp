// The weapons that attack for seconds at a time: the Ion Sidecannon's two
// barrels sweeping a zone across the bike, and the Rail Gun swinging on its
// ring towards the nearest racer and firing a stream of shots that lead it.
// Each is an update and a draw on the holder's shared frame; their fields
// are the holder's code fields, by offset.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/weapons/holder_frame.h"
#include "game/weapons/shot_vec.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "zp2_data.h"

namespace {

using namespace shotvec;

constexpr s32 kLockWhileFiring = 15, kStowScore = 10;
constexpr u32 kHeight = 160, kBack = 164;  // the bike model's mount distances
constexpr u32 kCyan = 0x00FFFF, kGreen = 0x00FF00;
constexpr u32 kRenderModeLow = 0xE200001C, kTranslucent = 0xC84049D8;
constexpr u32 kGeometry = 0xD9FFF9FF, kCullFront = 0x200, kCullBack = 0x400;  // clears both cull bits, then sets

WeaponHolder& HolderAt(u32 w) { return *GamePtr<WeaponHolder>(w); }
RacerState& RacerOf(u32 w) { return *GamePtr<RacerState>(w); }
s32 Ticks() { return D_8017CC58; }
// The table holds two words per code, and the second is the number of uses: code 3 reads entry 7.
s32 Uses(s32 code) { return D_8014D5B8[2 * code + 1]; }

// Both weapons lay their own fields over the same bytes. Offset 1440 is a float width for the Ion
// Sidecannon and an integer flash count for the Rail Gun, so use offsets only with the weapon and
// type they were declared for.
template <typename T>
T& Field(WeaponHolder& h, u32 offset) {
    return HolderField<T>(h, offset);
}
f32* Point(WeaponHolder& h, u32 offset) { return &Field<f32>(h, offset); }

// Called once the weapon is fully raised. Clearing the request keeps a press made during raising
// from firing it at once.
void MakeUsable(WeaponHolder& h, RacerState& r) {
    r.heldCode = h.code;
    r.usesLeft = Uses(h.code);
    r.fireRequest = 0;
}

void ThrowStart(WeaponHolder& h, u32 holder) {
    // From the next update on, this state sends the holder to func_80112674 instead of through the
    // weapon's own steps.
    h.state = HOLDER_DROPPING;
    func_80112500(holder, h.owner);
}

// Scratch matrices and points in game memory for the maths helpers.
alignas(8) f32 sLocal[16];
alignas(8) f32 sIn[3], sOut[3];

// out = Rz(degrees) with translation at, times on.
void TurnedAt(u32 out, f32 degrees, const f32 at[3], u32 on) {
    func_80056980(GameWord(sLocal), degrees);
    // The translation goes in after the rotation has been built. The matrix passed as on must be
    // up to date already, since this part is placed relative to it.
    sLocal[12] = at[0], sLocal[13] = at[1], sLocal[14] = at[2];
    func_80056EA8(GameWord(sLocal), on, out);
}

// out = S(w, w, 1) with translation at, times on.
void WidenedAt(u32 out, f32 w, const f32 at[3], u32 on) {
    func_80056E5C(GameWord(sLocal), w, w, 1.0f);
    sLocal[12] = at[0], sLocal[13] = at[1], sLocal[14] = at[2];
    func_80056EA8(GameWord(sLocal), on, out);
}

// A model point through a part matrix (its translation included).
V3 Through(const f32* m, V3 local) {
    // The points pass through shared scratch memory, so the result is loaded out before another
    // call can replace it.
    Store(sIn, local);
    func_800576FC(GameWord(m), GameWord(sIn), GameWord(sOut));
    return Load(sOut);
}

// An orientation along dir and up, moved to at.
void Oriented(f32* m, V3 dir, V3 up, V3 at) {
    func_80058294(GameWord(m), dir.x, dir.y, dir.z, up.x, up.y, up.z);
    m[12] = at.x, m[13] = at.y, m[14] = at.z;
}

// A unit vector, or `otherwise` when v has no usable length.
V3 UnitOr(V3 v, V3 otherwise) { return Normalise(v) ? v : otherwise; }

// ---------------------------------------------------------------------------
// Ion Sidecannon.

constexpr u32 kIonLoop = 1340, kIonGlow = 1360, kArm = 1432, kBarrel = 1436, kWidth = 1440, kScroll = 1444;
constexpr s32 kIonModel = 15, kIonTicks = 1200;
constexpr s32 kIonBase = 0, kLeftArm = 1, kLeftBarrel = 2, kRightArm = 3, kRightBarrel = 4, kLeftBeam = 5,
              kRightBeam = 6;
constexpr s32 kBeamTextures[2] = {64, 65};
// These are half extents, compared with absolute distances: the zone is 660 wide, 80 high and 60
// long.
constexpr f32 kZoneAcross = 330.0f, kZoneUp = 40.0f, kZoneAlong = 30.0f, kFloor = 30.0f;
constexpr f32 kLeftArmAt[3] = {-7.382045f, 10.009401f, 0.000325f}, kRightArmAt[3] = {7.471276f, 10.009401f, 0.000325f};
constexpr f32 kLeftBarrelAt[3] = {0.0f, 44.429054f, 0.00144f}, kRightBarrelAt[3] = {0.0f, 44.41877f, 0.00144f};
constexpr f32 kLeftBeamAt[3] = {-5.147585f, 17.614807f, 0.000571f}, kRightBeamAt[3] = {5.106898f, 17.674484f, 0.000573f};

// The zone across the bike: every other racer of the owner's two buckets
// within it is pushed away and slowed to a tenth.
void IonSweep(const RacerState& r, u32 racer) {
    const V3 down = Load(r.gravity);
    const V3 u = UnitOr(down * -1.0f, {0, 0, 0});
    const V3 fwd = Load(r.heading);
    // The console normalised the cross axis unchecked: a bike heading along
    // its gravity gave NaN pushes. Without an axis there is no zone.
    V3 s = Cross(fwd, down * -1.0f);
    if (!Normalise(s)) return;
    // The zone's centre lies 30 above the bike along its own up direction, not the world's.
    const V3 origin = Load(r.position) + u * kFloor;
    const u32 progress = r.tracker.lapProgress & 0xFFFF;
    static f32 sPush[3];  // in game memory, for the impact
    for (u32 head : {func_800F7FA8(progress), func_800F7FC8(progress)})
        for (u32 q = head; q != 0; q = RacerOf(q).bucketNext) {
            if (q == racer) continue;
            RacerState& c = RacerOf(q);
            const V3 d = Load(c.position) - origin;
            // Signed: its sign tells on which side of the bike the other racer is.
            const f32 across = Dot(d, s);
            if (std::fabs(across) > kZoneAcross || std::fabs(Dot(d, u)) > kZoneUp ||
                std::fabs(Dot(d, fwd)) > kZoneAlong)
                continue;
            // Scaling the axis by the signed distance makes the push point outwards on either
            // side, and stronger further out. At 200 to the negative side it is -200 times s.
            Store(sPush, s * across);
            func_800FE714(q, GameWord(sPush), 1.0f);
            // Applied on each update that a racer spends in the zone, so after two of them a
            // hundredth of the speed is left unless something else adds to it.
            Store(c.frontVel, Load(c.frontVel) * 0.1f);
            Store(c.rearVel, Load(c.rearVel) * 0.1f);
        }
}

void IonFiring(WeaponHolder& h, RacerState& r, u32 racer) {
    r.weaponLock = kLockWhileFiring;
    f32& width = Field<f32>(h, kWidth);
    // From the 0.001 set on raising, the beams reach full width after about 67 ticks. This affects
    // the drawing only, as the zone has its full size from the first update.
    width = std::min(1.0f, width + 0.015f * f32(Ticks()));
    // Two pairs of counters, one for each coloured pass of the beams. They may go negative,
    // because BeamPass masks them to 12 bits.
    s32* scroll = &Field<s32>(h, kScroll);
    scroll[0] -= 3 * Ticks();
    scroll[1] -= 4 * Ticks();
    scroll[2] += 2 * Ticks();
    scroll[3] -= 5 * Ticks();
    IonSweep(r, racer);
    r.weaponLock = kLockWhileFiring;
    u32& loop = Field<u32>(h, kIonLoop);
    // The time runs out after the sweep, so the last firing update still pushes racers.
    h.phase -= Ticks();
    if (h.phase > 0) {
        func_8005E09C(racer, 72, 55000, GameWord(&loop), 0.75f);
        return;
    }
    h.state = HOLDER_STOWING;
    r.fireRequest = 0;
    func_8005E04C(racer, 67, 0x10000, 1.2f);
    // A handle of 0 means that no loop is playing. It is cleared after the stop, so the old handle
    // is not used again.
    if (loop != 0) func_8005CE14(loop);
    loop = 0;
}

// Builds from the base outwards: arms hang from the base, barrels from the arms and beams from the
// barrels, so the order of these calls matters. The right side uses the negated angles.
void IonMatrices(WeaponHolder& h) {
    const u32 base = GameWord(h.partMatrices[kIonBase]);
    HolderBase(h, base);
    const f32 a = Field<f32>(h, kArm), b = Field<f32>(h, kBarrel);
    const auto part = [&](s32 n) { return GameWord(h.partMatrices[n]); };
    TurnedAt(part(kLeftArm), a, kLeftArmAt, base);
    TurnedAt(part(kLeftBarrel), b, kLeftBarrelAt, part(kLeftArm));
    TurnedAt(part(kRightArm), -a, kRightArmAt, base);
    TurnedAt(part(kRightBarrel), -b, kRightBarrelAt, part(kRightArm));
    // The beam matrices are built only while firing, the one state in which func_80121D90 draws
    // the beams.
    if (h.state == HOLDER_FIRING) {
        const f32 w = Field<f32>(h, kWidth);
        WidenedAt(part(kLeftBeam), w, kLeftBeamAt, part(kLeftBarrel));
        WidenedAt(part(kRightBeam), w, kRightBeamAt, part(kRightBarrel));
    }
    // Two glows sit on the base and one on each barrel. The part matrices are relative to the
    // holder, so its position is added to get world points.
    static constexpr s32 kGlowPart[4] = {kIonBase, kIonBase, kLeftBarrel, kRightBarrel};
    for (u32 k = 0; k < 4; ++k)
        Store(Point(h, kIonGlow + 12 * k),
              Through(h.partMatrices[kGlowPart[k]], Load(&D_8015C2EC[3 * k])) + Load(h.h.pos));
}

// One pass of a beam: its colour and its layer's scroll on both textures.
void BeamPass(u32 matrix, u32 list, u32 rgb, u32 alpha, s32 s, s32 t) {
    HolderDeferred(kSubMatrixLoad, matrix);
    // Packs the colour above the alpha: 0xFF8000 with alpha 128 gives 0xFF800080.
    HolderDeferred(kSubPrimColour, rgb << 8 | alpha);
    for (u32 tile = 0; tile < 2; ++tile) {
        // Keeps the low 12 bits, so a scroll wraps round and a negative one is valid: -3 becomes
        // 0xFFD.
        const u32 su = u32(s) & 0xFFF, tu = u32(t) & 0xFFF;
        HolderDeferred(kSubTileSize | su << 12 | tu,
                       tile << 24 | ((su + kSubTexels32) & 0xFFF) << 12 | ((tu + kSubTexels32) & 0xFFF));
    }
    HolderDeferred(kSubCallList, list);
}

// Loads the two textures once, then draws each beam twice, red and orange, with a scroll pair for
// each pass.
void IonBeams(const HolderDraw& d) {
    WeaponHolder& h = HolderAt(d.holder);
    const u32 slots = HolderPartSlots(d, kLeftBeam, 2);
    if (slots == 0) return;  // the pool is full: no beams this frame
    HolderDeferred(kSubCallList, D_80093B08);
    HolderDeferred(kRenderModeLow, kTranslucent);
    for (u32 n = 0; n < 2; ++n) {
        HolderDeferred(kSubSetImage, D_801747D0[kBeamTextures[n]]);
        HolderDeferred(kSubSetTile | 0x100 * n, 0x07000000);
        HolderDeferred(kSubLoadSync, 0);
        HolderDeferred(kSubLoadBlock, kSubLoadBlock32x32);
    }
    // Truncated and masked to a byte, so that it cannot spill into the colour bits when BeamPass
    // joins them.
    const u32 alpha = u32(s32(f32(d.alpha) * d.scale)) & 0xFF;
    const s32* scroll = &Field<s32>(h, kScroll);
    for (s32 side = 0; side < 2; ++side) {
        // The two matrix slots were reserved together and lie 128 bytes apart.
        const u32 matrix = slots + 128u * u32(side);
        const u32 list = HolderModelList(kIonModel, 5 + side);
        // Turns the sideways scroll round for the right beam, so that the two mirror each other;
        // the other scroll is shared.
        const s32 sign = side == 0 ? 1 : -1;
        BeamPass(matrix, list, 0xFF0000, alpha, sign * scroll[0], scroll[1]);
        BeamPass(matrix, list, 0xFF8000, alpha, sign * scroll[2], scroll[3]);
    }
}

// ---------------------------------------------------------------------------
// Rail Gun.

constexpr u32 kFlashPoint = 1360, kGunAt = 1372, kAim = 1384, kMuzzleAt = 1396, kShotDir = 1408, kShotUp = 1420,
              kPitch = 1432, kCountdown = 1436, kFlash = 1440, kTarget = 1444;
// Each countdown restarts at 5 and drops what it overshot. With 2 ticks an update it goes 3, 1,
// -1, so a shot leaves every 6 ticks and not every 5.
constexpr s32 kRailModel = 26, kRailTicks = 900, kShotEvery = 5, kFlashTicks = 3, kShotKind = 16;
constexpr f32 kReach = 3072.0f, kLeadCosine = 0.34f, kShotAdded = 50.0f;
constexpr f32 kMuzzleFlash[3] = {0.0f, 0.000862f, -26.623878f};

// The nearest other racer whose front point is within reach of the gun; -1.
s32 NearestTarget(const WeaponHolder& h, u32 racer) {
    const V3 at = Load(h.h.pos);
    s32 best = -1;
    f32 nearest = kReach;
    for (s32 i = 0; i < D_80091968 && i < 8; ++i) {
        const RacerState& c = D_80170880[i];
        if (GameWord(&c) == racer || c.warpState == 1) continue;
        const f32 d = Length(Load(c.frontPoint) - at);
        // The strict test keeps the lower index on a tie and leaves out a racer exactly at the
        // reach.
        if (d < nearest) nearest = d, best = i;
    }
    return best;
}

// The aim of this frame, and its shot when one leaves. outward comes back as
// the gun's outward direction, for its matrix.
void RailAim(WeaponHolder& h, const RacerState& r, V3& outward) {
    const V3 v = Load(r.aim), up = Load(h.upDir), pos = Load(h.h.pos);
    // The console normalised these unchecked; a vector with no length takes
    // the value the gun would have without a target, never NaN.
    const V3 n = UnitOr(Cross(v, up), {0, 0, 0});
    // Without a target the gun points along the racer's aim, and k, the racer's own speed, is the
    // speed of the shot.
    V3 target = v, lead = v;
    f32 k = Length(Load(r.velocity));
    s32 index = -1;
    V3 p{};
    // The gun also follows targets while ready, so it is already turned towards one when firing
    // begins.
    const bool searching = h.state == HOLDER_READY || h.state == HOLDER_FIRING;
    V3 aim = Load(Point(h, kAim));
    if (searching) {
        index = NearestTarget(h, GameWord(&r));
        if (index >= 0) {
            const RacerState& t = D_80170880[index];
            // Aims 30 above the target's position, along the target's own up direction.
            p = Load(t.position) + Load(t.up) * 30.0f;
            const V3 l = p - pos;
            // Taking away the part along up keeps the aim in the plane of the ring.
            const f32 m = Dot(l, up);
            target = m != 0.0f ? UnitOr(l - up * m, aim) : aim;
        }
        Field<s32>(h, kTarget) = index;
    }
    bool fire = false;
    if (h.state == HOLDER_FIRING) {
        s32& c = Field<s32>(h, kFlash);
        const s32 left = c - Ticks();
        // Wraps by 3 instead of stopping at 0, which keeps the count between 0 and 3: from 1 with
        // 2 ticks, left is -1 and becomes 2. The flash shows while it is not 0.
        c = left > 0 ? left : left >= -kFlashTicks ? left + kFlashTicks : kFlashTicks;
        s32& countdown = Field<s32>(h, kCountdown);
        const s32 d = countdown - Ticks();
        fire = d <= 0;
        countdown = fire ? kShotEvery : d;
    }
    // The components are eased one by one, so the result has to be brought back to unit length. If
    // they cancel out, the target direction is taken directly.
    const V3 eased = {func_80058A00(aim.x, target.x, 2048.0f), func_80058A00(aim.y, target.y, 2048.0f),
                      func_80058A00(aim.z, target.z, 2048.0f)};
    aim = UnitOr(eased, target);
    Store(Point(h, kAim), aim);
    const f32 along = Dot(aim, v), across = Dot(aim, n);
    // The aim's two parts are scaled differently, so the gun rides on an ellipse: 105 out when
    // aiming along v and 50 out when aiming sideways. The muzzle follows a slightly larger one.
    const V3 gun = v * (105.0f * along) + n * (50.0f * across);
    const V3 muzzle = v * (110.0f * along) + n * (54.0f * across);
    Store(Point(h, kGunAt), gun);
    Store(Point(h, kMuzzleAt), muzzle);
    if (index >= 0) {
        const RacerState& t = D_80170880[index];
        const V3 from = muzzle + pos;
        // Estimated flight time to where the target is now. At a distance of 3000 and a k of 100
        // it is 20 ticks, so a target moving 30 a tick is led by 600.
        const f32 ticks = Length(p - from) / (kShotAdded + k);
        const V3 ahead = p + Load(t.velocity) * ticks - from;
        // Both divisors are checked here: the flight time is 0 with the target at the muzzle, and
        // the lead vector may have no usable length.
        if (ticks > 0.0f && Length(ahead) >= kTiny) {
            // Sets the speed so that the led distance takes the same number of ticks. In the case
            // above, a lead vector 3300 long needs 165 a tick, and without the added 50 k becomes
            // 115.
            if (fire) k = Length(ahead) / ticks - kShotAdded;
            lead = ahead * (1.0f / Length(ahead));
        }
    }
    // Measured from a point 80 along v, scaled by along, and not from the centre. Aiming straight
    // ahead leaves 25 along v, and aiming sideways 50 along n.
    outward = UnitOr(gun - v * (80.0f * along), v);
    // A cosine of 0.34 is about 70 degrees. A lead further off the gun's outward direction is
    // dropped, and the shot leaves straight outwards.
    const V3 dir = Dot(outward, lead) < kLeadCosine ? outward : lead;
    Store(Point(h, kShotDir), dir);
    Store(Point(h, kShotUp), up);
    // The directions are stored before this return because RailMatrices reads them on updates
    // without a shot too.
    if (!fire) return;
    static ShotRequest sRequest;  // in game memory, for the shot pool
    Store(sRequest.dir, dir);
    Store(sRequest.up, up);
    // The stored muzzle is relative to the holder, so the holder's position is added for the shot.
    Store(sRequest.pos, muzzle + pos);
    sRequest.trackSide = r.tracker.side;
    sRequest.trackSection0 = r.tracker.section[0];
    sRequest.trackSection1 = r.tracker.section[1];
    sRequest.trackDist = s32(r.tracker.lapProgress & 0xFFFF);
    sRequest.owner = r.player;
    sRequest.speed = k;
    func_8010D09C(GameWord(&sRequest), GameWord(Point(h, kMuzzleAt)), kShotKind, 0);
}

// Has to follow RailAim, which stores the mount points and the shot direction used here. The gun
// faces outward while the muzzle part turns along the shot.
void RailMatrices(WeaponHolder& h, V3 outward) {
    HolderBase(h, GameWord(h.partMatrices[0]));
    const V3 up = Load(Point(h, kShotUp));
    Oriented(h.partMatrices[1], outward, Load(h.upDir), Load(Point(h, kGunAt)));
    Oriented(h.partMatrices[2], Load(Point(h, kShotDir)), up, Load(Point(h, kMuzzleAt)));
    if (Field<s32>(h, kFlash) != 0)
        Store(Point(h, kFlashPoint), Through(h.partMatrices[2], Load(kMuzzleFlash)) + Load(h.h.pos));
}

}  // namespace

extern "C" {

// Takes the cannon through its states: raise, wait for a fire request, fire for 1200 ticks, stow
// and drop. Position and matrices come after the state step, so they use this update's angles.
void func_801213C8(u32 holder, u32 /*predecessor*/) {
    WeaponHolder& h = HolderAt(holder);
    const u32 racer = h.owner;
    RacerState& r = RacerOf(racer);
    HolderCountdown(r);
    const f32 f = f32(HolderBlend(D_8015BA34));
    f32& arm = Field<f32>(h, kArm);
    f32& barrel = Field<f32>(h, kBarrel);
    switch (h.state) {
    case HOLDER_TAKING_UP:
        if (!HolderTakeUp(h)) break;
        h.state = HOLDER_RAISING;
        func_8005CFE0(122, r.player);
        HolderViewerSound(r, racer, 81, 1.0f);
        HolderViewerSound(r, racer, 85, 1.1f);
        break;
    case HOLDER_RAISING:
        // The goal of 130 lies beyond the 120 where the arm is held, so the arm can come to its
        // stop before the easing reaches its goal.
        arm = func_80058A00(arm, 130.0f, f);
        // The barrel folds back while the arm is below 90 and then swings towards 10. Reaching 0
        // ends the raising, so the weapon is not usable before both have moved.
        barrel = func_80058A00(barrel, arm < 90.0f ? -120.0f : 10.0f, f);
        if (arm >= 120.0f) arm = 120.0f;
        if (barrel < 0.0f) break;
        barrel = 0.0f;
        Field<f32>(h, kWidth) = 0.001f;
        MakeUsable(h, r);
        h.state = HOLDER_READY;
        break;
    case HOLDER_READY:
        // The discard test comes first, so a weapon given up in this update does not also start
        // firing.
        if (HolderDiscarded(holder) || r.fireRequest == 0) break;
        h.state = HOLDER_FIRING;
        h.phase = kIonTicks;
        // Cleared so that a value left from before is not taken for a playing loop.
        Field<u32>(h, kIonLoop) = 0;
        r.fireRequest = 0;
        func_8005E04C(racer, 66, 0x10000, 1.2f);  // heard by everyone
        break;
    case HOLDER_FIRING: IonFiring(h, r, racer); break;
    case HOLDER_STOWING:
        r.stowTicks += kStowScore * Ticks();
        arm = func_80058A00(arm, -10.0f, f);
        if (arm > 0.0f) break;
        arm = 0.0f;
        ThrowStart(h, holder);
        break;
    case HOLDER_DROPPING:
    // Returns at once: the following and the matrices below do not run for a dropped or discarded
    // holder.
    case HOLDER_DISCARDING: func_80112674(holder, racer); return;
    default: break;
    }
    HolderFollow(holder, HolderModelWord(r, kHeight), HolderModelWord(r, kBack));
    if (h.h.viewMask != 0) IonMatrices(h);
}

void func_80121D90(u32 viewRecord, u32 holder, s32 parity) {
    HolderDraw d;
    if (!HolderDrawBegin(d, viewRecord, holder)) return;
    WeaponHolder& h = HolderAt(holder);
    HolderLight(d, parity);
    HolderPart(d, kIonBase, HolderModelList(kIonModel, 0));
    HolderPart(d, kLeftArm, HolderModelList(kIonModel, 1));
    // List numbers and part numbers differ here: the left barrel is part 2 but list 3, and the
    // right arm is part 3 but list 2.
    HolderPart(d, kLeftBarrel, HolderModelList(kIonModel, 3));
    HolderPart(d, kRightArm, HolderModelList(kIonModel, 2));
    HolderPart(d, kRightBarrel, HolderModelList(kIonModel, 4));
    if (h.state == HOLDER_FIRING) IonBeams(d);
    HolderGlowBegin();
    for (u32 k = 0; k < 4; ++k) HolderGlow(d, Point(h, kIonGlow + 12 * k), 1.0f, kCyan);
    HolderDrawEnd(d);
}

// Runs the same states as the cannon, but fires for 900 ticks, with the shots themselves leaving
// from RailAim.
void func_80123FE4(u32 holder, u32 /*predecessor*/) {
    WeaponHolder& h = HolderAt(holder);
    const u32 racer = h.owner;
    RacerState& r = RacerOf(racer);
    HolderCountdown(r);
    const f32 f = f32(HolderBlend(D_8015BA34));
    f32& pitch = Field<f32>(h, kPitch);
    switch (h.state) {
    case HOLDER_TAKING_UP:
        if (!HolderTakeUp(h)) break;
        h.state = HOLDER_RAISING;
        func_8005CFE0(139, r.player);
        HolderViewerSound(r, racer, 81, 1.0f);
        break;
    case HOLDER_RAISING:
        // The value is added to the mount height below. Its goal of -45 lies past the stop at -40,
        // as the goal of 5 lies past 0 when stowing.
        pitch = func_80058A00(pitch, -45.0f, f);
        if (pitch > -40.0f) break;
        pitch = -40.0f;
        MakeUsable(h, r);
        h.state = HOLDER_READY;
        break;
    case HOLDER_READY:
        if (HolderDiscarded(holder) || r.fireRequest == 0) break;
        h.phase = kRailTicks;
        h.state = HOLDER_FIRING;
        r.fireRequest = 0;
        Field<s32>(h, kFlash) = 0;
        break;
    case HOLDER_FIRING:
        r.weaponLock = kLockWhileFiring;
        h.phase -= Ticks();
        if (h.phase > 0) break;
        h.state = HOLDER_STOWING;
        r.fireRequest = 0;
        // A count left above 0 would keep the muzzle flash on screen while the gun is stowed.
        Field<s32>(h, kFlash) = 0;
        break;
    case HOLDER_STOWING:
        r.stowTicks += kStowScore * Ticks();
        pitch = func_80058A00(pitch, 5.0f, f);
        if (pitch < 0.0f) break;
        pitch = 0.0f;
        ThrowStart(h, holder);
        func_801114B8(racer);
        r.fireRequest = 0;
        break;
    case HOLDER_DROPPING:
    case HOLDER_DISCARDING: func_80112674(holder, racer); return;
    default: break;
    }
    func_801121A4(holder, racer);
    func_80112350(holder, racer, HolderModelWord(r, kHeight) + pitch, HolderModelWord(r, kBack));
    func_80111E80(holder);
    V3 outward{};
    // Runs whether or not the holder is in view, because it also fires the shots; only the
    // matrices depend on the view mask.
    RailAim(h, r, outward);
    func_801252CC(holder);
    if (h.h.viewMask != 0) RailMatrices(h, outward);
}

void func_80124B7C(u32 viewRecord, u32 holder, s32 parity) {
    HolderDraw d;
    if (!HolderDrawBegin(d, viewRecord, holder)) return;
    WeaponHolder& h = HolderAt(holder);
    HolderLight(d, parity);
    // Clears both cull bits and sets neither, so part 0 is drawn from both sides. The next two
    // parts cull one side, chosen by the view's altSetup.
    HolderModel(d, kGeometry, 0);
    HolderPart(d, 0, HolderModelList(kRailModel, 0));
    HolderModel(d, kGeometry, GamePtr<ViewRecord>(viewRecord)->altSetup == 0 ? kCullFront : kCullBack);
    HolderPart(d, 1, HolderModelList(kRailModel, 1));
    HolderPart(d, 2, HolderModelList(kRailModel, 2));
    if (Field<s32>(h, kFlash) != 0) {
        HolderGlowBegin();
        // A copy, so that the full alpha applies to the flash while HolderDrawEnd still gets the
        // holder's own values.
        HolderDraw flash = d;
        flash.alpha = 255;
        HolderGlow(flash, Point(h, kFlashPoint), 2.0f, kGreen);
    }
    HolderDrawEnd(d);
}

}  // extern "C"
