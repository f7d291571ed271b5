// The arena vehicle: a box of four corners, a roof and two sprung wheels,
// pushed apart from the others, turned, moved, restored to its shape, swept
// corner by corner, driven through the corners that touch, and copied back
// into the racer record.
#include <algorithm>
#include <cmath>

#include "game/draw/draw.h"
#include "game/pak/pak.h"
#include "game/race/arena.h"
#include "game/race/bike_physics.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "game/weapons/weapons.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

using namespace bike;

// Moves each corner by its velocity, forces the four back into a box, sweeps them against the
// track and adds the resulting correction to the velocities. Velocities are thus distances per
// step and can be added straight to points. func_801415E0 runs the stages in a fixed order:
// contacts, steering, restoring, sweeps, nitro, springs, drive, gravity and the copy into the
// racer. The ArenaBody keeps the state from step to step, while the hit buffers are shared by all
// racers and hold results only for the racer being stepped.
enum Slot : int { kFrontA, kFrontB, kRearA, kRearB, kFrontWheel, kRearWheel };  // velocity slots
constexpr u32 kUnlimitedNitros = 0x20;
constexpr f32 kContactRange = 100.0f;

// The four corners in sweep order, with their velocity slots and mask bits.
struct Corner {
    f32* point;
    int vel;
    u32 bit;
    bool front;
};

// Works on the game's own record through references and pointers, so writes to a corner land there
// directly. The corner order (front A, rear A, front B, rear B) differs from the velocity slots:
// arrays such as entry and q go by corner, velocities by the corner's vel.
struct Body {
    ArenaBody& b;
    const ArenaVehicleModule& m;
    Corner corners[4];
    Body(ArenaBody& body, const ArenaVehicleModule& module)
        : b(body),
          m(module),
          corners{{body.frontA, kFrontA, 1, true},
                  {body.rearA, kRearA, 2, false},
                  {body.frontB, kFrontB, 4, true},
                  {body.rearB, kRearB, 8, false}} {}
    f32* Vel(int slot) { return b.vel[slot]; }
    Vec3 Centroid() const {
        return (Load(b.frontA) + Load(b.rearA) + Load(b.frontB) + Load(b.rearB)) * 0.25f;
    }
};

// Buffers the track, impact and sound calls are handed by address.
f32 sFrom[3], sDirection[3];
CollisionHit sHits[4], sRoofHit, sTurnHit;

s32 Frame() { return s32(D_80091E74); }

// The result is wrapped to 0 to 12, so it can index the per-bike tables; a racer without a profile
// counts as bike 0.
s32 Bike(const RacerState& r) {
    const ProfileRecord* p = ProfileOf(r.player);
    return BikeIndex(p != nullptr ? p->model : 0);
}

// The rider's voice pair: p, or q for a rider whose byte is 0.
s32 Voice(const RacerState& r, s32 p, s32 q) { return D_80092B38[Bike(r)] != 0 ? p : q; }

f32 Pitch() { return 0.9f + f32(func_80058940(256)) / 1280.0f; }

// Full volume comes 8 units above the base: with base 8, a push of 12 gives 32768 and 16 gives
// 65536.
s32 Volume(f32 m, f32 base) { return std::clamp(Zp2FloatToS32((m - base) * 8192.0f), 0, 65536); }

// Half the push as a rumble length, at least 1 and at most 32: a push of 40 gives 20.
s32 Strength(f32 m) { return std::clamp(Zp2FloatToS32(m / 2.0f), 1, 32); }

void Impact(u32 racer, f32 force) {
    Store(sDirection, {});
    func_800FE714(racer, GameWord(sDirection), force);
}

void Contacts(RacerState& r, s32 i, Body& me) {
    const s32 count = std::clamp<s32>(D_80091968, 0, 8);
    // Starting at i + 1 lets the lower-numbered racer handle a pair, so two vehicles do not push
    // each other twice.
    for (s32 j = i + 1; j < count; ++j) {
        ArenaBody* other = arena::DrivenBody(j);
        if (other == nullptr) continue;
        Body them(*other, *GamePtr<ArenaVehicleModule>(other->module));
        const Vec3 d = me.Centroid() - them.Centroid();
        const f32 l = Length(d);
        // Written as a negated test so that a NaN distance is skipped too. Equal centres give no
        // direction and would divide by zero below.
        if (!(l > 0.0f && l < kContactRange)) continue;
        // Each vehicle takes half the overlap. At distance 60, p is 20 long and the two centres
        // end 100 apart. The velocities get the same push, so the vehicles go on separating; the
        // roof is left out because Restore builds it from the corners.
        const Vec3 p = d * (0.5f * (kContactRange - l) / l);
        for (f32* x : {me.b.frontA, me.b.rearA, me.b.frontB, me.b.rearB, me.b.frontWheel, me.b.rearWheel}) Add(x, p);
        for (auto& v : me.b.vel) Add(v, p);
        for (f32* x : {them.b.frontA, them.b.rearA, them.b.frontB, them.b.rearB, them.b.frontWheel, them.b.rearWheel})
            Add(x, p * -1.0f);
        for (auto& v : them.b.vel) Add(v, p * -1.0f);
        // The force grows by 12 per unit of overlap up to 32, and a touch shallower than about 1.7
        // units counts as 0.
        f32 f = std::min(12.0f * (kContactRange - l), 32.0f);
        if (f < 20.0f) f = 0.0f;
        const u32 a = GameWord(&r), b = GameWord(&D_80170880[j]);
        for (u32 racer : {a, b}) {
            Impact(racer, 0.005f * f);
            func_800732D8(racer, Zp2FloatToS32(f), 0);
        }
        if (r.soundFrame < Frame() - 15) {
            func_8005E04C(a, ModelKind(r) != 0 ? 29 : Voice(r, 42, 43), Zp2FloatToS32(2048.0f * f), 1.0f);
            r.soundFrame = Frame();
        }
    }
}

// The restored box's frame; a vector that collapsed takes the entry frame's.
struct Frame3 {
    // s runs from the A side to the B side, f from rear to front, and d points down: its negative
    // becomes the body's up vector.
    Vec3 s, f, d, centre;
};

// Takes the moved corners as q in corner order and fits a true box to them. Their side and forward
// axes are usually not at right angles, so s is the average of the measured side axis and the one
// square to forward, which shares the skew between both. The box is then rebuilt around the mean
// of the four points, with the module's width and length.
Frame3 Restore(Body& body, const Vec3 (&q)[4], Vec3 s0, Vec3 f0) {
    const Vec3 left = (q[0] + q[1]) * 0.5f, right = (q[2] + q[3]) * 0.5f;
    const Vec3 fm = (q[0] + q[2]) * 0.5f, rm = (q[1] + q[3]) * 0.5f;
    const Vec3 s1 = right - left, f1 = fm - rm;
    const Vec3 d = Cross(s1, f1);
    const Vec3 s2 = Cross(f1, d);
    // Corners that collapse onto a point or a line gave NaN on the console for the rest of the race.
    Frame3 out;
    out.s = Normalised(Normalised(s1, s0) + Normalised(s2, s0), s0);
    out.f = Normalised(Cross(d, out.s), f0);
    out.d = Normalised(d, Load(body.b.up) * -1.0f);
    out.centre = (left + right) * 0.5f;
    const f32 w = body.m.width * 0.5f, h = body.m.length * 0.5f;
    Store(body.b.frontA, out.centre - out.s * w + out.f * h);
    Store(body.b.rearA, out.centre - out.s * w - out.f * h);
    Store(body.b.frontB, out.centre + out.s * w + out.f * h);
    Store(body.b.rearB, out.centre + out.s * w - out.f * h);
    Store(body.b.roof, out.centre - out.d * body.m.width);
    return out;
}

u32 SweepCorners(RacerState& r, Body& body, const Vec3 (&entry)[4]) {
    u32 mask = 0;
    f32 longest = -1.0f;
    s32 kind = 0;
    for (int c = 0; c < 4; ++c) {
        const Corner& k = body.corners[c];
        // The sweep starts where the corner stood before Contacts moved it, so a push from another
        // vehicle is checked against the track as well.
        Store(sFrom, entry[c]);
        const f32 radius = k.front ? body.m.frontRadius : body.m.rearRadius;
        func_800FDA98(GameWord(sFrom), GameWord(k.point), Zp2FloatToS32(radius), GameWord(&sHits[c]));
        // Each corner has its own bit: 5 means both front corners touch, 10 both rear ones.
        if (sHits[c].kinds != 0) mask |= k.bit;
        const s32 kc = sHits[c].kind;
        const f32 l = Length(Load(sHits[c].push));
        // Only these kinds feed the rumble and the sound; hits of other kinds still count in the
        // mask.
        if ((kc == 0 || kc == 1 || kc == 14) && l > longest) {
            longest = l;
            kind = kc;
        }
    }
    const f32 m = longest > 0.0f ? std::min(longest, 64.0f) : 0.0f;
    if (longest <= 0.0f) kind = 0;
    const u32 word = GameWord(&r);
    if (m > 16.0f) func_800732D8(word, Strength(m), 0);
    const f32 pitch = Pitch();
    // Volume ramps up between pushes of 8 and 16. Riders sound only above 16, so theirs is always
    // at full volume.
    const s32 volume = Volume(m, 8.0f);
    const bool rider = ModelKind(r) == 0;
    s32 sound = 0;
    if (!rider && m > 8.0f && r.soundFrame < Frame() - 15)
        sound = kind == 0 ? (m > 32.0f ? 12 : 13) : (m > 40.0f ? 29 : 30);
    else if (rider && m > 16.0f && r.soundFrame < Frame() - 20)
        sound = kind == 0 ? Voice(r, 46, 47) : Voice(r, 42, 43);
    if (sound != 0) {
        func_8005E04C(word, sound, volume, pitch);
        r.soundFrame = Frame();
    }
    return mask;
}

void Roof(RacerState& r, Body& body, Vec3 entryRoof, Vec3 centre) {
    // Taken before the sweep, which is handed the roof's address, so the directions to the corners
    // are those of the undisturbed box.
    const Vec3 restored = Load(body.b.roof);
    Store(sFrom, entryRoof);
    func_800FDA98(GameWord(sFrom), GameWord(body.b.roof), Zp2FloatToS32(body.m.rearRadius), GameWord(&sRoofHit));
    const Vec3 e = Load(sRoofHit.push);
    if (sRoofHit.kinds != 0) {
        for (const Corner& k : body.corners) {
            const Vec3 u = Normalised(Load(k.point) - restored, {});
            // Passes the roof's push to each corner along the line from roof to corner, doubled: a
            // push of 4 along that line adds 8, one at right angles to it adds nothing.
            Add(body.Vel(k.vel), u * (2.0f * Dot(e, u)));
        }
        const f32 length = Length(e);
        if (length > 16.0f && r.soundFrame < Frame() - 15) {
            const f32 q = std::min(length, 64.0f);
            func_800732D8(GameWord(&r), Strength(q), 0);
            const s32 sound = ModelKind(r) == 0 ? Voice(r, 40, 41) : q > 32.0f ? 29 : 30;
            const s32 volume = Volume(q, 12.0f);
            func_8005E04C(GameWord(&r), sound, volume, Pitch());
            r.soundFrame = Frame();
        }
    }
    // Overturned: a small sphere from the centre to the roof finds the ground.
    Store(sFrom, centre);
    func_800FDA98(GameWord(sFrom), GameWord(body.b.roof), 2, GameWord(&sTurnHit));
    if (sTurnHit.kinds != 0)
        for (const Corner& k : body.corners) Add(body.Vel(k.vel), Load(sTurnHit.push) * 4.0f);
}

void Nitro(RacerState& r, u32 buttons, u32 previous, const ButtonMap& map) {
    // Fires on the press, not while the button is held. Boost must be under 0.1, and from 1.2 it
    // falls by 1/300 a step, so the next nitro has to wait about 330 steps.
    if ((buttons & ~previous & map.mask[kControlNitro]) != 0 && r.nitroCount != 0 && r.boost < 0.1f &&
        r.finished == 0) {
        r.boost += 1.2f;
        if ((D_80092B88 & kUnlimitedNitros) == 0) {
            r.nitroCount -= 1;
            // The count is already lowered, so it is the index of the slot just used; the clamp
            // keeps it within 0 to 5. The 360 equals the steps a boost of 1.2 takes to run out.
            r.nitroSlot[std::clamp(r.nitroCount, 0, 5)] = 360;
        }
        r.eventFlags |= 1;
        func_8005E004(GameWord(&r), ModelKind(r) == 0 ? Voice(r, 48, 49) : 50);
    }
    if (r.boost > 0.0f) {
        r.boost = std::max(0.0f, r.boost - 1.0f / 300.0f);
        if (Frame() % 3 == 0) func_800732D8(GameWord(&r), 1, 2);
    }
}

// Side grip, brake drag and the drive through the corners on the ground;
// answers the sideways slip summed over them.
f32 Drive(const RacerState& r, Body& body, u32 mask, const Frame3& fr, f32 sx, u32 buttons, u32 previous,
          const ButtonMap& map) {
    auto held = [&](ButtonControl c) { return (buttons & map.mask[c]) != 0; };
    Vec3 va{};
    // The mean velocity is fixed before the loop changes any corner, so the brake drag works from
    // the same direction for all of them.
    for (const Corner& k : body.corners) va = va + Load(body.Vel(k.vel)) * 0.25f;
    const f32 v = Length(va);
    // g is the share of sideways velocity removed per step: 0.6 with the stick centred, 0.28 at
    // full steer, and 0.2 down to 0.104 while sliding. The step in which accelerate is pressed
    // overrides this with full grip.
    f32 g = held(kControlSlide) ? 0.2f - 0.12f * std::fabs(sx) : 0.6f - 0.4f * std::fabs(sx);
    if ((buttons & ~previous & map.mask[kControlAccelerate]) != 0) g = 1.0f;
    const f32 brake = held(kControlBrake) ? 0.06f : 0.0f;
    f32 sigma = 0.0f;
    for (const Corner& k : body.corners) {
        if ((mask & k.bit) == 0) continue;
        f32* vel = body.Vel(k.vel);
        const f32 s = Dot(Load(vel), fr.s);
        Store(vel, Load(vel) - fr.s * (g * s));
        // Takes 6 percent off the part of the velocity along the mean direction while braking. The
        // test for v keeps the division from running at standstill.
        if (v > 0.0f) Store(vel, Load(vel) - va * (brake * Dot(Load(vel), va) / (v * v)));
        Store(vel, Load(vel) * 0.998f);
        // Sums the slip as it was before the grip, which is what Skid needs to hear.
        sigma += s;
    }
    if (held(kControlAccelerate) && held(kControlBrake)) {
        Vec3 vm{};
        for (const Corner& k : body.corners) vm = vm + Load(body.Vel(k.vel)) * 0.25f;
        // With both buttons held the vehicle is held back instead of driven: the share of forward
        // speed removed is 1 at standstill, 0.6 at speed 5 and 0.2 from 10 up. Taking the same
        // amount off every corner leaves a spin untouched.
        const f32 c = v < 10.0f ? 0.2f + 0.08f * (10.0f - v) : 0.2f;
        const Vec3 cut = fr.f * (c * Dot(vm, fr.f));
        for (const Corner& k : body.corners) Store(body.Vel(k.vel), Load(body.Vel(k.vel)) - cut);
        return sigma;
    }
    if (held(kControlAccelerate)) {
        const f32 a = arena::DriveTerm(v, r.boost, D_801603C4[Bike(r)]);
        // One touching corner is enough for all four to be driven equally, so the drive does not
        // turn the vehicle.
        for (const Corner& k : body.corners) Add(body.Vel(k.vel), fr.f * (a * (1.0f + r.boost)));
    }
    // Braking turns into reversing.
    if (held(kControlBrake)) {
        const f32 e = arena::ReverseTerm(v);
        // The term goes negative at high speed, where subtracting it would push the vehicle
        // forward, so it is skipped there.
        if (e >= 0.0f)
            for (const Corner& k : body.corners) Store(body.Vel(k.vel), Load(body.Vel(k.vel)) - fr.f * e);
    }
    return sigma;
}

void Skid(RacerState& r, f32 sigma) {
    if (ModelKind(r) == 0) return;
    s32 target = 0;
    if (std::fabs(sigma) > 24.0f)
        target = std::min(Zp2FloatToS32((std::fabs(sigma) - 24.0f) * 2048.0f), 49154);
    else
        r.loopPitch = 0.7f + f32(func_80058940(256)) / 1280.0f;
    // The volume moves at most 4096 a step, which fades the loop in and out over about a dozen
    // steps. Once it is back at 0, the handle is stopped and cleared so that it is not stopped
    // twice.
    r.loopVolume += std::clamp(target - r.loopVolume, -4096, 4096);
    if (r.loopVolume > 0 && r.state <= 3) {
        func_8005E09C(GameWord(&r), 23, r.loopVolume, GameWord(&r.loopSound), r.loopPitch);
    } else if (r.loopSound != 0) {
        func_8005CE14(r.loopSound);
        r.loopSound = 0;
    }
}

// One sprung wheel: the body's corners pair (a, b) and its rest offset.
void Spring(f32* wheel, f32* wheelVel, const f32* pa, const f32* pb, f32* va, f32* vb, f32 rest,
            f32 range, Vec3 u) {
    const Vec3 mid = (Load(pa) + Load(pb)) * 0.5f;
    // Only the distance along u from the middle of the pair is kept, so the wheel slides on that
    // axis and cannot drift sideways.
    f32 x = std::min(Dot(Load(wheel) + Load(wheelVel) - mid, u), rest + range);
    if (x < rest - range) {
        // At the inner limit the velocity is corrected too. With rest 15 and range 20 the limit is
        // -5: x = -8 adds 3 outward.
        Store(wheelVel, Load(wheelVel) - u * (x - (rest - range)));
        x = rest - range;
    }
    Store(wheel, mid + u * x);
    const f32 s = 0.7f * (rest - x);
    const Vec3 w = (Load(wheelVel) - (Load(va) + Load(vb)) * 0.5f) * 20.0f;
    const f32 n = Dot(w, u);
    const Vec3 wt = w - u * n;
    // Spring force less damping along u; it is zero when the wheel sits at rest and moves with its
    // corners. The wheel gets 1/120 of the total, each corner 1/20 of it the other way.
    const Vec3 j = u * (8.0f * s - 0.7f * n);
    Add(wheelVel, (j - wt) * (1.0f / 120.0f));
    Add(va, (wt - j) * 0.05f);
    Add(vb, (wt - j) * 0.05f);
}

}  // namespace

namespace arena {

f32 Stick(s8 raw) {
    const f32 v = std::clamp(f32(raw) / 70.0f, -1.0f, 1.0f);
    // Subtracting the dead band makes the output start from 0 rather than jump to 0.2: raw 35 is
    // 0.5 and gives 0.3.
    if (v > 0.2f) return v - 0.2f;
    if (v < -0.2f) return v + 0.2f;
    return 0.0f;
}

f32 DriveTerm(f32 v, f32 boost, f32 top) {
    // At standstill this is 20/7 - 1.005, about 1.85, which the next line multiplies by 6; at
    // speed 30 it is about 0.35. Boost raises the cut-off, so 1.2 allows 2.2 times the top speed.
    f32 a = (v + 20.0f) / (v + 7.0f) - 1.005f;
    if (v < 30.0f) a = 0.2f * (30.0f - v) * a;
    if (v > (1.0f + boost) * top) a = 0.0f;
    return std::max(a, 0.0f);
}

f32 ReverseTerm(f32 v) {
    // The result is not clamped at 0 as in DriveTerm, so the caller has to deal with negative
    // values.
    const f32 e = (v + 10.0f) / (v + 7.0f) - 1.005f;
    return v < 30.0f ? 0.2f * (30.0f - v) * e : e;
}

}  // namespace arena

extern "C" {

void func_80131E08(f32 a, u32 body) {
    ArenaBody& b = *GamePtr<ArenaBody>(body);
    const Vec3 fm = (Load(b.frontA) + Load(b.frontB)) * 0.5f, rm = (Load(b.rearA) + Load(b.rearB)) * 0.5f;
    const Vec3 d = fm - rm;
    // The part of up that is square to the front-rear line, so the springs work at right angles to
    // the body even when up is slightly off.
    const Vec3 u = Normalised(Cross(d, Cross(Load(b.up), d)), Load(b.up));
    // Lean shifts the two rest offsets in opposite ways: a = 0.8 gives 11 at the rear and 19 at
    // the front.
    Spring(b.rearWheel, b.vel[kRearWheel], b.rearA, b.rearB, b.vel[kRearA], b.vel[kRearB], 15.0f - 5.0f * a, 20.0f,
           u);
    Spring(b.frontWheel, b.vel[kFrontWheel], b.frontA, b.frontB, b.vel[kFrontA], b.vel[kFrontB], 15.0f + 5.0f * a,
           40.0f, u);
}

void func_801412E8(u32 body, u32 racer, u32 mask) {
    const ArenaBody& b = *GamePtr<ArenaBody>(body);
    RacerState& r = *GamePtr<RacerState>(racer);
    // With no corner touching, the kind is -1 and frontMemoTicks counts down from 10, so it
    // remains above 0 for a few steps after leaving the ground.
    if (mask == 0) {
        r.frontHit.kind = -1;
        if (r.frontMemoTicks > 0) r.frontMemoTicks -= 1;
    } else {
        r.frontHit.kind = 0;
        r.frontMemoTicks = 10;
    }
    const Vec3 front = (Load(b.frontA) + Load(b.frontB)) * 0.5f, rear = (Load(b.rearA) + Load(b.rearB)) * 0.5f;
    Store(r.frontPoint, front);
    Store(r.rearPoint, rear);
    Store(r.frontPoint2, Load(b.frontWheel));
    Store(r.rearPoint2, Load(b.rearWheel));
    Store(r.up, Load(b.up));
    Store(r.position, (front + rear) * 0.5f);
    // The order matters from here: heading falls back on its old value, aim on the new heading,
    // and side is computed from the aim and up just stored. The velocity must have been set by the
    // caller.
    const Vec3 heading = Normalised(front - rear, Load(r.heading));
    Store(r.forward, heading);
    Store(r.heading, heading);
    Store(r.aim, Normalised(Load(b.frontWheel) - Load(b.rearWheel), heading));
    Store(r.side, Normalised(Cross(Load(r.aim), Load(r.up)), Load(r.side)));
    Store(r.velocity2, Load(r.velocity));
    r.rev = Length(Load(r.velocity));
    r.forwardSpeed = 1.5f * Dot(Load(r.velocity), heading);
}

void func_801415E0(u32 inputRecord, s32 n, s32 /*n2*/, u32 previousButtons, u32 controlRecord, s32 /*renderFlag*/,
                   s32 /*stepCounter*/) {
    RacerState* racer = RacerAt(n);
    ArenaBody* found = arena::DrivenBody(n);
    if (racer == nullptr || found == nullptr || inputRecord == 0 || controlRecord == 0) return;
    RacerState& r = *racer;
    Body body(*found, *GamePtr<ArenaVehicleModule>(found->module));
    ArenaBody& b = body.b;
    const OSContPad& pad = *GamePtr<OSContPad>(inputRecord);
    const ButtonMap& map = *GamePtr<ButtonMap>(controlRecord);
    const u32 buttons = pad.button;
    auto held = [&](ButtonControl c) { return (buttons & map.mask[c]) != 0; };

    // These are taken before Contacts moves anything; the sweeps start from them, and velocity and
    // travel are measured against them.
    Vec3 entry[4];
    for (int c = 0; c < 4; ++c) entry[c] = Load(body.corners[c].point);
    const Vec3 entryRoof = Load(b.roof), entryCentre = body.Centroid();
    const Vec3 entryA = (Load(b.frontA) + Load(b.rearA)) * 0.5f, entryB = (Load(b.frontB) + Load(b.rearB)) * 0.5f;
    const Vec3 s0 = Normalised(Load(b.frontB) - Load(b.frontA), Load(r.side));
    const Vec3 f0 = Normalised(Load(b.frontA) - Load(b.rearA), Load(r.forward));

    Contacts(r, n, body);
    const f32 sx = arena::Stick(pad.stick_x), sy = arena::Stick(pad.stick_y);
    f32 t = -0.192f * D_80160390[Bike(r)] * sx;
    if (held(kControlSlide)) t *= 1.6f;
    const f32 k = 1.4f * t;
    // The four pushes run at right angles to the diagonals and add up to zero, so steering spins
    // the box without moving its centre.
    Add(b.vel[kFrontA], (s0 + f0) * k);
    Add(b.vel[kFrontB], (s0 - f0) * k);
    Add(b.vel[kRearA], (f0 - s0) * k);
    Store(b.vel[kRearB], Load(b.vel[kRearB]) - (f0 + s0) * k);

    Vec3 q[4];
    // Where each corner would go if it were free; the difference from its final place is the
    // correction applied further down.
    for (int c = 0; c < 4; ++c) q[c] = Load(body.corners[c].point) + Load(body.Vel(body.corners[c].vel));
    const Frame3 fr = Restore(body, q, s0, f0);
    const u32 mask = SweepCorners(r, body, entry);
    Roof(r, body, entryRoof, fr.centre);
    Nitro(r, buttons, previousButtons, map);
    // Feeds both the box shape and the track's resistance back into the velocities. It has to
    // follow the sweeps and use the same q, or the corners would keep pressing on with the motion
    // they were denied.
    for (int c = 0; c < 4; ++c) Add(body.Vel(body.corners[c].vel), Load(body.corners[c].point) - q[c]);
    // Stored before the springs run, since func_80131E08 reads it.
    Store(b.up, fr.d * -1.0f);
    func_80131E08(-sy, GameWord(&b));
    const f32 sigma = mask != 0 ? Drive(r, body, mask, fr, sx, buttons, previousButtons, map) : 0.0f;
    Skid(r, sigma);
    // Gravity acts on all six velocities, wheels included, in the air as on the ground.
    for (auto& v : b.vel) v[1] -= 0.7f;
    r.accelerateHeld = held(kControlAccelerate) ? 1 : 0;
    func_800F2958(GameWord(&r), inputRecord, previousButtons, controlRecord);

    // Velocity is the distance the centre really moved, contact pushes included, not the mean of
    // the corner velocities.
    Store(r.velocity, body.Centroid() - entryCentre);
    // Forward travel is kept for each side on its own, so the two differ when the vehicle turns.
    b.travelA = Dot((Load(b.frontA) + Load(b.rearA)) * 0.5f - entryA, fr.f);
    b.totalA += b.travelA;
    b.travelB = Dot((Load(b.frontB) + Load(b.rearB)) * 0.5f - entryB, fr.f);
    b.totalB += b.travelB;
    func_801412E8(GameWord(&b), GameWord(&r), mask);
    if (ModelKind(r) == 0) func_800AEDFC(GameWord(&r));
}

}  // extern "C"
