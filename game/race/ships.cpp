// The Ships cheat: a hovering ship per racer, flown from the racer's pad and
// mirrored into the racer record so cameras, weapons and laps see a racer.
#include <algorithm>
#include <cmath>

#include "game/pak/pak.h"
#include "game/race/bike_physics.h"
#include "game/race/ships.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "game/weapons/weapons.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

using namespace bike;

// Flies one ship per racer in a block reached through D_8016C1C0 and copies the result into the
// racer record at the end of each step. func_8014AFC8 has to fill the block first. A step then
// runs through func_8014B768: contacts, gravity and hover, turning, thrust, the sweep against the
// track and drag, after which func_8014B15C mirrors the pose. func_8014B404 goes the other way and
// seats the ship on its racer, and func_8014B630 slows it from outside. The ship holds the master
// copy of the motion, so a position written only to the racer is lost at the next mirror.
constexpr s32 kShips = 8;
constexpr u32 kShipsCheat = 0x400, kUnlimitedNitros = 0x20;
constexpr u32 kBoostPad = 0x3000, kResetSurface = 0x8000, kRechargeBits = 0xC;
constexpr s32 kDroneMode = 2;
constexpr f32 kContactRange = 96.0f, kRay = 512.0f, kMirror = 64.0f;

// Buffers the track and impact calls are handed by address.
f32 sFrom[3], sTo[3], sDown[3], sAxis[3], sTurn[16], sDirection[3];
// One record serves all the ships: it belongs to the ship being stepped only until the next ship's
// Move refills it.
CollisionHit sHit;

s32 Frame() { return s32(D_80091E74); }

// The ship block; null when its allocation failed.
ShipState* Ships() { return D_8016C1C0 != 0 ? GamePtr<ShipState>(D_8016C1C0) : nullptr; }
ShipState* ShipAt(s32 n) { return Ships() != nullptr && n >= 0 && n < kShips ? Ships() + n : nullptr; }

// The ship of a racer that others act on: by its player number, in races
// with ships, and in drone mode only player 0's.
ShipState* ActedOn(const RacerState& r) {
    if ((D_80092B88 & kShipsCheat) == 0 || D_8017C958 != 0 || ModelKind(r) == 0) return nullptr;
    if (r.player != 0 && D_80182EA8.setup.mode == kDroneMode) return nullptr;
    return ShipAt(r.player);
}

void Impact(RacerState& r, Vec3 direction) {
    Store(sDirection, direction);
    func_800FE714(GameWord(&r), GameWord(sDirection), 0.0f);
}

// Looks only at higher-numbered partners, so a pair is resolved once, in the step of its
// lower-numbered ship. Two unshielded ships trade speeds along the line between them: with s
// closing at 10 on a resting t, closing is -10, s stops and t leaves at 10. A shielded ship keeps
// its velocity while the other still takes its share.
void Contacts(RacerState& r, s32 n, ShipState& s) {
    if (D_80182EA8.setup.mode == kDroneMode) return;
    const s32 count = std::clamp<s32>(D_80091968, 0, kShips);
    for (s32 j = n + 1; j < count; ++j) {
        RacerState& o = D_80170880[j];
        ShipState* t = ShipAt(j);
        if (t == nullptr || ModelKind(o) == 0) continue;
        const Vec3 d = Load(s.pos) - Load(t->pos);
        const f32 l = Length(d);
        // Two ships at the same point give no direction to push along, and the division below
        // would be by zero.
        if (!(l < kContactRange) || IsZero(d)) continue;
        const Vec3 nd = d * (1.0f / l);
        const f32 closing = Dot(Load(s.vel) - Load(t->vel), nd);
        // Ships already parting are left alone; otherwise a pair still within range would be
        // pushed again on the next step.
        if (closing >= 0.0f) continue;
        const Vec3 j0 = nd * closing;
        if (!Shielded(r)) {
            Store(s.vel, Load(s.vel) - j0);
            Impact(r, j0);
        }
        if (!Shielded(o)) {
            Add(t->vel, j0);
            Impact(o, j0 * -1.0f);
        }
        // At least 16 frames lie between sounds, on a timer shared with Feedback. The volume rises
        // from 0 at a distance of 96 to the full 65536 at 80 or nearer; 90 gives 24576.
        if (r.soundFrame < Frame() - 15) {
            const s32 volume = std::clamp(Zp2FloatToS32((kContactRange - l) * 4096.0f), 0, 65536);
            func_8005E04C(GameWord(&r), 29, volume, 1.0f);
            r.soundFrame = Frame();
        }
    }
}

// The ship's gravity: the route's down less its part along the route.
void Gravity(ShipState& s, bool held) {
    // The double cross product removes the part of d that lies along f, and averaging with the
    // last value smooths changes of slope. A held ship still refreshes its gravity, because Hover
    // and Attitude read it.
    const s32 side = Side(s.tracker);
    const Vec3 d = Load(s.tracker.down[side]), f = Load(s.tracker.forward[side]);
    const Vec3 g = Cross(f, Cross(d, f)) * Length(d);
    Store(s.gravity, g * 0.5f + Load(s.gravity) * 0.5f);
    if (!held) Add(s.vel, Load(s.gravity) * 1.25f);
}

// The hover over the ground the ray found; answers the blend weight.
f32 Hover(RacerState& r, ShipState& s, Vec3 old, bool full, bool held) {
    const Vec3 g = Load(s.gravity);
    Store(sFrom, old);
    Store(sTo, old + g * kRay);
    // Racers without a view reuse the stored groundHit on steps that are not full. groundTested
    // forces a ray after set-up or a reset, when the stored hit does not belong to the new place.
    if (r.view != 0 || full || s.groundTested == 0) {
        func_800FDD50(GameWord(sFrom), GameWord(sTo), 32, GameWord(&s.groundHit));
        s.groundTested = 1;
    }
    // A reset surface alone does not count as ground. Without ground there is no lift, hoverDown
    // drifts toward gravity by a fortieth per step, and the small weight makes Attitude turn the
    // ship slowly.
    if ((s.groundHit.kinds & ~kResetSurface) == 0 || IsZero(Load(s.groundHit.push))) {
        Store(s.hoverDown, g * 0.025f + Load(s.hoverDown) * 0.975f);
        return 0.025f;
    }
    const f32 h = Length(Load(sTo) - old);
    const f32 w = ships::HoverWeight(h);
    Store(s.hoverDown, g * w + Load(s.hoverDown) * (1.0f - w));
    if (!held) Store(s.vel, Load(s.vel) - Load(s.hoverDown) * ships::HoverStrength(h));
    return w;
}

// Multiplies a row vector by the upper 3 x 3 of the matrix; translation is left out because v is a
// direction.
Vec3 Turned(const f32* m, Vec3 v) {
    return {v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
            v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

void Steer(const RacerState& r, ShipState& s, s8 stick, bool slide) {
    f32 x = f32(stick);
    // With 240 jam ticks the stick is fully reversed, at 120 it counts for nothing, and near 0 it
    // is almost whole again. The clamp comes after the added shake, so the sum stays within full
    // stick.
    if (r.jamTicks != 0.0f) x = (1.0f - 2.0f * r.jamTicks / 240.0f) * x + f32(func_80058940(100) - 50);
    f32 t = std::clamp(x, -70.0f, 70.0f) / 70.0f;
    // Softens small human inputs but keeps full lock: half stick, 0.5, becomes 0.3125 while 1
    // stays 1. The slide doubles the result afterwards, so t can reach 2.
    if (r.state == kRacerHuman) t = 0.5f * t + 0.5f * t * t * t;
    if (slide) t *= 2.0f;
    // No gravity, no axis to turn about.
    if (IsZero(Load(s.gravity))) return;
    Store(sAxis, Load(s.gravity));
    func_80058138(GameWord(sTurn), GameWord(sAxis), t / 48.0f);
    Store(s.forward, Normalised(Turned(sTurn, Load(s.forward)), Load(s.forward)));
}

// The order matters: up is blended first, forward is then squared to the new up, and the bank is
// taken from that pair. The stick tilts the target up along forward by at most 0.2, and w, from
// Hover, sets how fast up follows.
void Attitude(ShipState& s, s8 stick, f32 w) {
    Vec3 u = Normalised(Load(s.gravity) * -1.0f, Load(s.up));
    const f32 p = std::clamp(f32(stick), -70.0f, 70.0f) / 70.0f;
    u = Normalised(u + Load(s.forward) * (0.2f * p), u);
    Store(s.up, Normalised(u * w + Load(s.up) * (1.0f - w), Load(s.up)));
    const Vec3 up = Load(s.up);
    Store(s.forward, Normalised(Cross(Cross(up, Load(s.forward)), up), Load(s.forward)));
    const Vec3 f = Load(s.forward);
    const Vec3 side = Normalised(Cross(up, f), {});
    // The lean goes only into bankedUp, which the mirror copies; friction and drag keep using the
    // level s.up. A sideways speed of 10 tips it by 0.3, away from the drift.
    const f32 bank = -0.03f * Dot(Load(s.vel), side);
    Store(s.bankedUp, Cross(f, Cross(Normalised(up + side * bank, up), f)));
}

void Nitro(RacerState& r, bool pressed) {
    if (pressed && r.nitroCount != 0 && r.boost < 0.1f && r.finished == 0) {
        r.boost += 1.2f;
        if ((D_80092B88 & kUnlimitedNitros) == 0) {
            r.nitroCount -= 1;
            // The lowered count is the index: firing with 3 left makes it 2 and starts slot 2 at
            // 360 frames, the time a boost of 1.2 takes to fade at 1/300 a frame.
            r.nitroSlot[std::clamp(r.nitroCount, 0, 5)] = 360;
        }
        r.eventFlags |= 1;
        func_8005E004(GameWord(&r), 50);
    }
    r.boost = r.boost > 0.0f ? r.boost - 1.0f / 300.0f : 0.0f;
    const s32 slots = std::clamp(r.nitroSlots, 0, 6);
    for (s32 i = 0; i < slots; ++i) {
        // A slot at -1 has no timer running. One that reaches 0 takes a slot off the racer.
        if (r.nitroSlot[i] == -1) continue;
        r.nitroSlot[i] -= 1;
        if (r.nitroSlot[i] == 0) r.nitroSlots = std::max(0, r.nitroSlots - 1);
    }
}

// Moves the ship and keeps it out of the track; H is the sweep's contact.
void Move(RacerState& r, ShipState& s, Vec3 old) {
    // Resets what the step's opening increment built up, so friction below is applied for exactly
    // one tick.
    r.pendingTicks = 1;
    Add(s.pos, Load(s.vel));
    Store(sFrom, old);
    func_800FDA98(GameWord(sFrom), GameWord(s.pos), 32, GameWord(&sHit));
    // Nothing hit: the console normalised the zero push-out all the same.
    const Vec3 n = Normalised(Load(sHit.push), {});
    // Takes out the velocity along the push-out and keeps the slide: (3, -4, 0) against a floor
    // with n (0, 1, 0) becomes (3, 0, 0).
    if (!IsZero(n)) Store(s.vel, Load(s.vel) - n * Dot(Load(s.vel), n));
    // Friction works only across the ship's up, so motion along up is untouched.
    const f32 friction = sHit.kind == 1 ? 0.05f : sHit.kind == 14 ? 0.15f : 0.0f;
    if (friction != 0.0f) {
        const f32 f = friction * f32(r.pendingTicks);
        const Vec3 v = Load(s.vel), up = Load(s.up);
        const Vec3 t = (v - up * Dot(v, up)) * f;
        Store(s.vel, v - t);
    }
}

void Feedback(RacerState& r) {
    const s32 kind = sHit.kind;
    if (r.view == 0 || !(kind == 0 || kind == 1 || kind == 14)) return;
    const f32 m = std::min(Length(Load(sHit.push)), 64.0f);
    if (r.soundFrame < Frame() - 20) {
        const s32 sound = m > 16.0f ? 29 : m > 4.0f ? 30 : 0;
        if (sound != 0) {
            // A push of 10 gives 16384, 16 or more gives the full 65536, and 8 or less gives 0.
            const s32 volume = std::clamp(Zp2FloatToS32((m - 8.0f) * 8192.0f), 0, 65536);
            func_8005E04C(GameWord(&r), sound, volume, 0.9f + f32(func_80058940(256)) / 1280.0f);
        }
        // The timer restarts even when the push was too soft for a sound.
        r.soundFrame = Frame();
    }
    if (Human(r)) {
        if (m <= 16.0f)
            func_800732D8(GameWord(&r), 2, 2);
        else
            func_800732D8(GameWord(&r), std::clamp(Zp2FloatToS32(m), 1, 32), 0);
    }
}

// Splits the velocity along three axes and damps each: 1% goes along forward, 7.5% along up, and
// the share q sideways, which is what makes a slide feel loose.
void Drag(ShipState& s, f32 q) {
    const Vec3 v = Load(s.vel), f = Load(s.forward), up = Load(s.up);
    const Vec3 side = Cross(f, up);
    Store(s.vel, v - (f * (0.01f * Dot(v, f)) + up * (0.075f * Dot(v, up)) + side * (q * Dot(v, side))));
}

}  // namespace

namespace ships {

f32 TopSpeed(s32 n) { return n < D_80173C28 ? 256.0f : 232.0f + f32(n & 3) * 21.333334f; }
// The small-height branch avoids dividing by zero. A height of 64 gives 1, 4 gives 4, and 1 or
// less gives the cap of 8.
f32 HoverStrength(f32 h) { return h <= 0.001f ? 8.0f : std::min(8.0f / std::sqrt(h), 8.0f); }
// A height of 384 gives 0.25; 256 or lower is held at 0.5.
f32 HoverWeight(f32 h) { return std::clamp((kRay - h) / kRay, 0.05f, 0.5f); }

}  // namespace ships

extern "C" {

void func_8014AFC8() {
    const u32 block = func_8004D4A8(s32(kShips * sizeof(ShipState)));
    D_8016C1C0 = block;
    // A failed allocation leaves D_8016C1C0 at 0, so ShipAt answers null and the later entry
    // points return early.
    if (block == 0) return;
    const s32 count = std::clamp<s32>(D_80091968, 0, kShips);
    for (s32 n = 0; n < count; ++n) {
        const RacerState& r = D_80170880[n];
        ShipState& s = *ShipAt(n);
        Store(s.pos, Load(r.position));
        Store(s.forward, Load(r.heading));
        Store(s.up, Load(r.up));
        Store(s.bankedUp, Load(r.up));
        Store(s.vel, {});
        Store(s.moved, {});
        s.tracker = r.tracker;
        // Seeds both running averages with the route's down, so the first step blends from a real
        // direction.
        const Vec3 down = Load(s.tracker.down[Side(s.tracker)]);
        Store(s.hoverDown, down);
        Store(s.gravity, down);
        s.groundTested = 0;
    }
}

void func_8014B15C(u32 ship, u32 racer) {
    const ShipState& s = *GamePtr<ShipState>(ship);
    RacerState& r = *GamePtr<RacerState>(racer);
    r.frontHit.kind = -1;
    r.frontMemoTicks = 0;
    const Vec3 pos = Load(s.pos), f = Load(s.forward);
    Store(r.frontPoint, pos + f * kMirror);
    Store(r.rearPoint, pos - f * kMirror);
    Store(r.frontPoint2, Load(r.frontPoint));
    Store(r.rearPoint2, Load(r.rearPoint));
    Store(r.up, Load(s.bankedUp));
    Store(r.position, pos);
    for (f32* v : {r.forward, r.heading, r.aim}) Store(v, f);
    Store(r.side, Normalised(Cross(f, Load(s.bankedUp)), Load(r.side)));
    // Uses the distance really covered in the step, not s.vel, so a ship stopped by a wall reports
    // no speed.
    for (f32* v : {r.velocity, r.velocity2, r.frontVel, r.rearVel, r.frontVel2, r.rearVel2}) Store(v, Load(s.moved));
    r.rev = Length(Load(r.velocity));
    r.forwardSpeed = Dot(Load(r.velocity), Load(r.heading)) * 1.1f;
    Store(r.gravity, Load(s.gravity));
}

// Seats the ship on the pose its racer holds now, then mirrors it back. A caller moving a racer
// has to place the racer record first.
void func_8014B404(u32 racer) {
    RacerState& r = *GamePtr<RacerState>(racer);
    ShipState* ship = ActedOn(r);
    if (ship == nullptr) return;
    ShipState& s = *ship;
    const s32 side = Side(r.tracker);
    Store(s.pos, Load(r.position));
    Store(s.forward, Load(r.tracker.forward[side]));
    const Vec3 down = Load(r.tracker.down[side]);
    Store(s.up, Normalised(down * -1.0f, Load(s.up)));
    Store(s.bankedUp, Load(s.up));
    Store(s.vel, Load(r.frontVel));
    Store(s.moved, Load(r.frontVel));
    s.tracker = r.tracker;
    Store(s.hoverDown, down);
    Store(s.gravity, down);
    s.groundTested = 0;
    func_8014B15C(GameWord(&s), racer);
}

void func_8014B630(f32 factor, u32 racer, s32 mode) {
    ShipState* s = ActedOn(*GamePtr<RacerState>(racer));
    if (s == nullptr) return;
    if (mode == 0)
        Store(s->vel, Load(s->vel) - Normalised(Load(s->vel), {}, 0.001f) * factor);
    else
        Store(s->vel, Load(s->vel) * factor);
}

void func_8014B768(u32 inputRecord, s32 n, s32 /*n2*/, u32 previousButtons, u32 controlRecord, s32 renderFlag,
                   s32 /*stepCounter*/) {
    RacerState* racer = RacerAt(n);
    ShipState* ship = ShipAt(n);
    if (racer == nullptr || ship == nullptr || inputRecord == 0 || controlRecord == 0) return;
    RacerState& r = *racer;
    ShipState& s = *ship;
    const OSContPad& pad = *GamePtr<OSContPad>(inputRecord);
    const ButtonMap& map = *GamePtr<ButtonMap>(controlRecord);
    const u32 buttons = pad.button;
    auto held = [&](ButtonControl c) { return (buttons & map.mask[c]) != 0; };
    // While hold is set, gravity's pull, lift, steering, thrust and brake are skipped, but
    // contacts, attitude, nitro and the sweep still run.
    const bool hold = D_80173BC8 != 0, full = renderFlag != 0;

    r.pendingTicks += 1;
    const Vec3 old = Load(s.pos);
    Contacts(r, n, s);
    Gravity(s, hold);
    const f32 w = Hover(r, s, old, full, hold);
    if (!hold) Steer(r, s, pad.stick_x, held(kControlSlide));
    Attitude(s, pad.stick_y, w);
    Nitro(r, (buttons & ~previousButtons & map.mask[kControlNitro]) != 0);
    if (!hold && held(kControlAccelerate)) {
        // Thrust fades as speed nears the top: 128 of 256 gives 0.5, or 0.4 in a slide. Boost
        // multiplies what is left, so it adds nothing at top speed.
        f32 a = std::clamp(1.0f - Length(Load(s.vel)) / ships::TopSpeed(n), 0.0f, 1.0f);
        if (held(kControlSlide)) a *= 0.8f;
        Add(s.vel, Load(s.forward) * (a * (1.0f + r.boost)));
        r.accelerateHeld = 1;
    } else {
        r.accelerateHeld = 0;
        if (held(kControlMainGun) && Frame() < 420 && D_8017C888 == 0) D_8017C888 = 4;
    }
    if (!hold && held(kControlBrake)) {
        const Vec3 f = Load(s.forward);
        Store(s.vel, Load(s.vel) - f * (0.015f * Dot(Load(s.vel), f)));
        const Vec3 side = Normalised(Cross(Load(s.up), f), {});
        Store(s.vel, Load(s.vel) - side * (0.075f * Dot(Load(s.vel), side)));
    }
    Move(r, s, old);
    Feedback(r);
    // The ground ray's recharge bits are merged in because a hovering ship's sweep need not touch
    // the surface below it.
    r.rearHit = sHit;
    r.rearHit.kinds |= s.groundHit.kinds & kRechargeBits;

    const s32 side = Side(s.tracker);
    const Vec3 away = Load(s.pos) - Load(s.tracker.point[side]);
    // Compares squared distance: more than 4000 from the tracker's point, or contact with a reset
    // surface, resets the ship. func_800F24FC runs first, since func_8014B404 copies the racer's
    // pose.
    if (Dot(away, away) > 16000000.0f || (sHit.kinds & kResetSurface) != 0) {
        func_800F24FC(GameWord(&r));
        func_8014B404(GameWord(&r));
        if (r.view != 0) func_80097F10(r.view, 1);
        func_8012A290(GameWord(&r), 3, 1.0f, 1.0f);
        func_8005E004(GameWord(&r), 9);
    }
    func_800F1604(GameWord(&s.tracker), GameWord(s.pos), GameWord(sDown));
    // Sitting on a pad keeps refilling the boost; the 0.8 limit stops the sound from repeating on
    // each of those steps.
    if ((s.groundHit.kinds & kBoostPad) != 0 && r.boost < 1.2f) {
        if (r.boost < 0.8f) func_8005E004(GameWord(&r), 50);
        r.boost = 1.2f;
    }
    const u32 slide = map.mask[kControlSlide];
    // The 0.15 applies only on the step where the slide button is let go, catching the sideways
    // drift at once.
    const f32 q = (buttons & slide) != 0 ? 0.01f : (previousButtons & slide) != 0 ? 0.15f : 0.025f;
    Drag(s, q);
    // Has to precede the mirror, which turns moved into the racer's velocities.
    Store(s.moved, Load(s.pos) - old);
    func_800F2958(GameWord(&r), inputRecord, previousButtons, controlRecord);
    func_8014B15C(GameWord(&s), GameWord(&r));
    func_800F3938(GameWord(&r), GameWord(sDown));
    if (r.view != 0 || full) r.pendingTicks = 0;
}

}  // extern "C"
