// The weapon holder every racer carries: the hand-over of a code, the idle
// update that takes a pending code up and installs its update and draw, and
// the helpers all code updates share to carry, place and throw the weapon.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/emit.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "game/weapons/holder_frame.h"
#include "game/weapons/weapons.h"
#include "port/log/log.h"
#include "port/testmode/testmode.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

namespace {

// The phase a throw starts from: func_80112674 takes off 512 a tick, so a throw lasts 0x8000 / 512
// = 64 ticks.
constexpr s32 kPhaseEnd = 0x8000;
constexpr u16 kHolderFlags = OBJ_DEFERRED | OBJ_USE_VIEW_MASK;
constexpr s32 kBikes = 21;  // rows of the exhaust offset tables

struct Pair {
    void (*update)(u32, u32);
    void (*draw)(u32, u32, s32);
};

// By code; 16 (a used Quill Warp) is never carried.
const Pair kPairs[31] = {
    {func_801126FC, func_80112FE8}, {func_801126FC, func_80112FE8}, {func_801126FC, func_80112FE8},
    {func_801126FC, func_80112FE8}, {func_8011471C, func_80115120}, {func_8011471C, func_80115120},
    {func_8011471C, func_80115120}, {func_801159A4, func_801161AC}, {func_801159A4, func_801161AC},
    {func_801159A4, func_801161AC}, {func_801159A4, func_801161AC}, {func_801159A4, func_801161AC},
    {func_80116940, func_80117060}, {func_80116940, func_80117060}, {func_8011B944, func_8011C100},
    {func_80119FDC, func_8011A400}, {nullptr, nullptr},             {func_801229D8, func_80122EA0},
    {func_80118600, func_80118BE8}, {func_801213C8, func_80121D90}, {func_8011AAF0, func_8011B2F0},
    {func_801234E0, func_801239CC}, {func_8011D57C, func_8011DE68}, {func_80117750, func_80117F64},
    {func_80119260, func_801198FC}, {func_8011363C, func_80113F74}, {func_8011E4C0, func_8011EC50},
    {func_8011FE6C, func_801206E0}, {func_8011F344, func_8011F850}, {func_8011C930, func_8011CEE0},
    {func_80123FE4, func_80124B7C},
};

template <typename F>
u32 CodeWord(F* f) {
    return GameWord(reinterpret_cast<const void*>(f));
}

WeaponHolder& HolderAt(u32 w) { return *GamePtr<WeaponHolder>(w); }
RacerState& RacerOf(u32 w) { return *GamePtr<RacerState>(w); }
s32 Ticks() { return D_8017CC58; }

// The codes' own fields share the same bytes of the holder, so they are written by offset. memcpy
// lets one offset hold different types: 1412 is an integer for code 7 and a float for code 25.
void SetF(WeaponHolder& h, u32 offset, f32 v) { std::memcpy(reinterpret_cast<u8*>(&h) + offset, &v, 4); }
void SetS(WeaponHolder& h, u32 offset, s32 v) { std::memcpy(reinterpret_cast<u8*>(&h) + offset, &v, 4); }
// Clears the words from `first` to `last` (their offsets), both included.
void ZeroWords(WeaponHolder& h, u32 first, u32 last) { std::memset(reinterpret_cast<u8*>(&h) + first, 0, last - first + 4); }
void CopyFloats(WeaponHolder& h, u32 to, const void* from, u32 count) {
    std::memmove(reinterpret_cast<u8*>(&h) + to, from, 4 * count);
}
const u8* At(const WeaponHolder& h, u32 offset) { return reinterpret_cast<const u8*>(&h) + offset; }

void Light(WeaponHolder& h, u32 offset, u8 red, u8 green, u8 blue, f32 reach2, s32 kind) {
    DynamicLight& l = *reinterpret_cast<DynamicLight*>(reinterpret_cast<u8*>(&h) + offset);
    l.red = red;
    l.green = green;
    l.blue = blue;
    // The light takes the holder's position as it is now, so func_80111590 has to move the weapon
    // to the front point before it calls SetUp.
    std::memcpy(l.pos, h.h.pos, sizeof l.pos);
    l.reach2 = reach2;
    l.dir[0] = 0.0f;
    l.dir[1] = 1.0f;
    l.dir[2] = 0.0f;
    l.cone = 0.7f;
    l.kind = kind;
}

// Something said at most once a race, keyed by a number.
class OncePerRace {
public:
    // A changed race count empties the list before the key is looked up. Once 32 keys are held a
    // new key gets false as well, so a long run of odd values cannot flood the log.
    bool First(s32 key) {
        const u32 race = zp2_race_starts(nullptr);
        if (race != race_) {
            race_ = race;
            count_ = 0;
        }
        for (s32 i = 0; i < count_; ++i)
            if (keys_[i] == key) return false;
        if (count_ == kKeys) return false;
        keys_[count_++] = key;
        return true;
    }

private:
    static constexpr s32 kKeys = 32;
    u32 race_ = ~0u;
    s32 keys_[kKeys] = {};
    s32 count_ = 0;
};
OncePerRace sBadCodes;
OncePerRace sBadBikes;

// The per-bike exhaust offsets: four floats from the two tables.
void ExhaustOffsets(const RacerState& r, f32 out[4]) {
    const s32 b = GameLoad32(r.bikeData + 32);
    if (b < 0 || b >= kBikes) {
        // The console indexed the tables with whatever the bike data held.
        if (sBadBikes.First(b)) zp2_log("[zp2] bike %d has no exhaust offsets; they are 0\n", b);
        std::fill(out, out + 4, 0.0f);
        return;
    }
    out[0] = D_8015BD50[2 * b];
    out[1] = D_8015BD50[2 * b + 1];
    out[2] = D_8015BDF8[2 * b];
    out[3] = D_8015BDF8[2 * b + 1];
}

// Writes the starting values of the code's own fields, by range up to code 13 and by single code
// after that. The offsets overlap between codes and the holder is reused, so a field left out here
// still holds what an earlier code put there. The code must be checked before the call: a negative
// one would land in the first branch.
void SetUp(WeaponHolder& h, const RacerState& r, s32 code) {
    if (code <= 3) {
        SetS(h, 1496, 0);
        SetS(h, 1500, 30);
        ZeroWords(h, 1464, 1480);
        SetS(h, 1484, 2 * (code + 1));
        SetS(h, 1488, 0);
        Light(h, 1360, 0, 255, 0, 5625.0f, 0);
        Light(h, 1412, 0, 255, 0, 5625.0f, 0);
    } else if (code <= 6) {
        SetF(h, 1456, -25.0f);
        SetF(h, 1460, -25.0f);
        SetS(h, 1468, 0);
        SetS(h, 1472, 0);
    } else if (code <= 11) {
        ZeroWords(h, 1384, 1396);
        SetF(h, 1400, -20.0f);
        ZeroWords(h, 1404, 1408);
        SetS(h, 1412, s32(D_8015BEA0[code - 7]));
        SetS(h, 1416, s32(D_8015BEA0[code - 7]));
    } else if (code <= 13) {
        ZeroWords(h, 1432, 1448);
        SetS(h, 1452, code);
    } else {
        f32 offsets[4];
        switch (code) {
        case 14:
            SetF(h, 1360, 20.0f);
            ZeroWords(h, 1364, 1384);
            break;
        case 15:
        case 19: ZeroWords(h, 1432, 1436); break;
        case 17:
            SetF(h, 1420, 60.0f);
            SetF(h, 1424, 60.0f);
            break;
        case 18:
            ZeroWords(h, 1384, 1388);
            SetF(h, 1392, -90.0f);
            SetS(h, 1396, 5);
            SetS(h, 1400, 0);
            break;
        case 20:
        case 22: {
            // Both codes keep one layout at different offsets: the four exhaust floats, the first
            // two again 16 bytes on, then a zero word at 24. For code 20 that is 1384 to 1396,
            // 1400 to 1404 and 1408.
            const u32 at = code == 20 ? 1384 : 1408;
            ExhaustOffsets(r, offsets);
            CopyFloats(h, at, offsets, 4);
            CopyFloats(h, at + 16, offsets, 2);
            SetS(h, at + 24, 0);
            break;
        }
        case 21:
            SetS(h, 1408, 0);
            SetS(h, 1412, 2);
            SetS(h, 1416, 16);
            break;
        case 23: ZeroWords(h, 1384, 1408); break;
        case 24:
            SetS(h, 1424, 0);
            SetF(h, 1428, 26.0f);
            SetF(h, 1432, -110.0f);
            break;
        case 25:
            Light(h, 1360, 255, 0, 255, 22500.0f, 0);
            SetF(h, 1412, 0.05f);
            SetF(h, 1416, 0.05f);
            SetF(h, 1420, 0.05f);
            SetF(h, 1448, -90.0f);
            SetS(h, 1452, 0);
            SetS(h, 1456, 0);
            SetF(h, 1460, 1.0f);
            break;
        case 26:
            Light(h, 1360, 255, 255, 255, 1000000.0f, 1);
            SetF(h, 1472, 90.0f);
            SetS(h, 1476, 0);
            SetS(h, 1488, 0);
            break;
        case 27:
            Light(h, 1360, 255, 255, 255, 2250000.0f, 0);
            ZeroWords(h, 1436, 1448);
            break;
        case 28:
            ZeroWords(h, 1372, 1376);
            SetS(h, 1380, 32);
            ZeroWords(h, 1384, 1420);
            for (u32 at : {1424u, 1440u}) {
                SetF(h, at, 100.0f);
                SetF(h, at + 4, -100.0f);
                SetF(h, at + 8, 100.0f);
                SetF(h, at + 12, -100.0f);
            }
            SetF(h, 1456, 100.0f);
            SetF(h, 1460, -100.0f);
            for (s32 i = 0; i < 10; ++i) SetS(h, 1464 + 4 * u32(i), 8 * i);
            break;
        case 29:
            SetF(h, 1384, -30.0f);
            SetF(h, 1388, 20.0f);
            SetS(h, 1392, 0);
            SetS(h, 1396, 9);
            SetS(h, 1400, 10);
            break;
        case 30:
            CopyFloats(h, 1384, r.heading, 3);
            CopyFloats(h, 1408, At(h, 1384), 3);
            ZeroWords(h, 1432, 1440);
            SetS(h, 1444, -1);
            break;
        default: break;
        }
    }
}

// out may be the same array as a, since each component is read before it is written; Unit relies
// on this when it works in place.
void Scaled(f32 out[3], const f32 a[3], f32 s) {
    for (int i = 0; i < 3; ++i) out[i] = a[i] * s;
}

// Once per tick each component moves `rate`/4096 of the way to the target.
void Ease(f32 v[3], const f32 target[3], f32 rate) {
    // Stepping tick by tick makes the motion independent of the frame rate: at rate 256 and a
    // fixed target, two ticks leave 15/16 × 15/16, about 0.88, of the gap, whether they come in
    // one update or two.
    for (s32 t = 0; t < Ticks(); ++t)
        for (int i = 0; i < 3; ++i) v[i] = func_80058A00(v[i], target[i], rate);
}

void Unit(f32 out[3], const f32 v[3]) {
    const f32 inverse = 1.0f / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    Scaled(out, v, inverse);
}

bool Thrown(const WeaponHolder& h) { return h.state == HOLDER_DROPPING || h.state == HOLDER_DISCARDING; }

void TakeUpOffset(WeaponHolder& h, const RacerState& r) {
    for (int i = 0; i < 3; ++i) h.takeUpOffset[i] = r.up[i] * 128.0f - r.heading[i] * 512.0f;
}

// Scratch for the throw's spin, in game memory for the maths calls.
f32 sAxis[3], sRoll[3];
f32 sAxisTurn[16], sRollTurn[16];

}  // namespace

// Both the idle update and HolderThrown call this, so a code's update that goes through
// HolderThrown must not call it again, or the lock would run down twice as fast.
void HolderCountdown(RacerState& r) {
    if (r.weaponLock <= 0) return;
    r.weaponLock = std::max(r.weaponLock - Ticks(), 0);
}

void HolderFade(WeaponHolder& h, RacerState& r) {
    if (h.invisibleTime == 0) return;
    const s32 t = h.invisibleTime - Ticks();
    h.invisibleTime = std::max(t, 0);
    // Above 63 the level is left alone, as four times the time would pass 255; at 63 it is 252. A
    // time that has just run out still gets past this test with invisibleTime clamped to 0, so the
    // last write brings the level to exactly 0. In state 4 the time runs on without touching the
    // level.
    if (t > 63 || r.state == 4) return;
    // Has to come before the level is rewritten: the line below leaves at most 252, so the sound
    // does not repeat on the following updates.
    if (r.wreckCount == 255) func_8005E004(GameWord(&r), 70);
    r.wreckCount = 4 * h.invisibleTime;
}

extern "C" {

// The code waits in pendingCode until the idle update runs, so a holder busy with a weapon takes
// it up later, and a second call before then replaces the first.
void func_801114B0(u32 racer, s32 code) { RacerOf(racer).pendingCode = zp2_test_weapon(code); }

void func_801114B8(u32 racer) {
    RacerState& r = RacerOf(racer);
    r.firedCode = r.heldCode;
    r.heldCode = WEAPON_NONE;
}

u32 func_801114CC(u32 racer) {
    const u32 w = func_800978BC(sizeof(WeaponHolder));
    if (w == 0) return 0;
    WeaponHolder& h = HolderAt(w);
    func_8004E594(GameWord(&h.lightBlock));
    h.h.update = CodeWord(func_80111590);
    h.h.draw = CodeWord(func_80111E5C);
    std::fill(h.h.pos, h.h.pos + 3, 0.0f);
    h.state = HOLDER_IDLE;
    h.code = WEAPON_NONE;
    h.phase = 0;
    std::fill(h.takeUpOffset, h.takeUpOffset + 3, 0.0f);
    h.upDir[0] = h.upDir[2] = 0.0f;
    h.upDir[1] = 1.0f;
    std::fill(h.mountOffset, h.mountOffset + 3, 0.0f);
    h.owner = racer;
    h.invisibleTime = 0;
    h.discardRequest = 0;
    h.throwSpeed = 0.0f;
    h.h.flags |= kHolderFlags;
    return w;
}

// Runs while no weapon is carried. It counts down the lock and the invisibility itself, since no
// code update is there to do it. A pending code then swaps this update for its own, and
// func_80112674 puts this one back when a throw has ended.
void func_80111590(u32 holder, u32) {
    WeaponHolder& h = HolderAt(holder);
    RacerState& r = RacerOf(h.owner);
    std::memcpy(h.h.pos, r.rearPoint, sizeof h.h.pos);
    HolderCountdown(r);
    HolderFade(h, r);
    if (r.pendingCode == -1) return;

    const s32 code = r.pendingCode;
    // Cleared before the check, so that a bad code is dropped once and does not come round again
    // on the next update.
    r.pendingCode = -1;
    if (code < 0 || code > 30 || code == WEAPON_WARP_USED) {
        // The console left the holder taking up nothing for good, so the
        // racer never collected another pickup; the code is dropped instead.
        if (sBadCodes.First(code)) zp2_log("[zp2] weapon code %d cannot be carried\n", code);
        return;
    }
    h.code = code;
    h.state = HOLDER_TAKING_UP;
    TakeUpOffset(h, r);
    h.phase = 0;
    std::memcpy(h.h.pos, r.frontPoint, sizeof h.h.pos);
    h.h.update = CodeWord(kPairs[code].update);
    h.h.draw = CodeWord(kPairs[code].draw);
    SetUp(h, r, code);
}

void func_80111E5C(u32, u32 holder, s32) {
    WeaponHolder& h = HolderAt(holder);
    h.h.displayList = HolderEndList();
}

// Sets the weapon's up direction in one of three ways: copied from the racer, straight against
// gravity, or eased towards the mean of the two. A thrown weapon is skipped because func_80111E80
// spins its direction instead.
void func_801121A4(u32 holder, u32 racer) {
    WeaponHolder& h = HolderAt(holder);
    const RacerState& r = RacerOf(racer);
    if (Thrown(h)) return;
    switch (h.code) {
    case WEAPON_POWER_SHIELD:
    case WEAPON_FLAME_EXHAUST:
    case WEAPON_SMOKE_EXHAUST:
    case WEAPON_HEAD_LAMP: std::memcpy(h.upDir, r.up, sizeof h.upDir); return;
    case WEAPON_ION_SIDECANNON: Scaled(h.upDir, r.gravity, -1.0f); return;
    default: break;
    }
    f32 down[3], target[3];
    Scaled(down, r.gravity, -1.0f);
    // Brought to length 1 so that the strength of gravity does not weigh in the mean. The mean is
    // not brought back to length 1: two unit directions at a right angle give about 0.71.
    Unit(down, down);
    for (int i = 0; i < 3; ++i) target[i] = (down[i] + r.up[i]) / 2.0f;
    Ease(h.upDir, target, 256.0f);
}

// The target is `height` along the racer's up direction and `back` against the line from
// rearPoint2 to frontPoint, and 1/8 of the gap is closed each tick. During a throw mountOffset
// holds a drift instead and must be kept, while the invisibility goes on running down.
void func_80112350(u32 holder, u32 racer, f32 height, f32 back) {
    WeaponHolder& h = HolderAt(holder);
    RacerState& r = RacerOf(racer);
    if (!Thrown(h)) {
        f32 d[3], target[3];
        for (int i = 0; i < 3; ++i) d[i] = r.frontPoint[i] - r.rearPoint2[i];
        Unit(d, d);
        for (int i = 0; i < 3; ++i) target[i] = r.up[i] * height - d[i] * back;
        Ease(h.mountOffset, target, 512.0f);
    }
    HolderFade(h, r);
}

// A weapon being taken up moves along a path tied to the racer, a thrown one flies free, and a
// carried one sits at rearPoint2 plus the mount offset. The return inside the throw branch keeps
// the racer's heading from overwriting the spun forward direction.
void func_80111E80(u32 holder) {
    WeaponHolder& h = HolderAt(holder);
    const RacerState& r = RacerOf(h.owner);
    if (h.state == HOLDER_TAKING_UP) {
        TakeUpOffset(h, r);
        const f32 c = f32(func_80079F28(u16(h.phase))) * 128.0f / 32768.0f;
        // Makes up for the 512 that takeUpOffset starts behind the racer: at phase 0x4000 it is
        // 256, half of the way.
        const f32 along = f32(h.phase) * 512.0f / 32768.0f;
        for (int i = 0; i < 3; ++i)
            h.h.pos[i] = r.rearPoint2[i] + h.takeUpOffset[i] + r.up[i] * c + r.heading[i] * along + h.mountOffset[i];
    } else if (Thrown(h)) {
        const f32 ticks = f32(Ticks());
        // With a speed of 10 and 2 ticks the weapon moves 20 times the throw direction plus 4
        // times the up direction it had at the throw, because mountOffset then holds twice that
        // direction.
        for (int i = 0; i < 3; ++i) h.h.pos[i] += (h.throwDir[i] * h.throwSpeed + h.mountOffset[i]) * ticks;
        const u32 spin = GameWord(h.partMatrices[14]);
        func_800576FC(spin, GameWord(h.upDir), GameWord(h.upDir));
        func_800576FC(spin, GameWord(h.forwardDir), GameWord(h.forwardDir));
        return;
    } else {
        for (int i = 0; i < 3; ++i) h.h.pos[i] = r.rearPoint2[i] + h.mountOffset[i];
    }
    std::memcpy(h.forwardDir, r.heading, sizeof h.forwardDir);
}

// Starts a throw. The caller must already have set the state to dropping or discarding, since the
// roll, the sounds and the emptying of the racer's hand depend on it. The spin goes into part
// matrix 14, where func_80111E80 picks it up.
void func_80112500(u32 holder, u32 racer) {
    WeaponHolder& h = HolderAt(holder);
    RacerState& r = RacerOf(racer);
    Scaled(h.mountOffset, h.upDir, 2.0f);
    std::memcpy(h.throwDir, r.aim, sizeof h.throwDir);
    h.throwSpeed = std::sqrt(r.velocity[0] * r.velocity[0] + r.velocity[1] * r.velocity[1] +
                             r.velocity[2] * r.velocity[2]);

    func_80057B74(GameWord(h.forwardDir), GameWord(h.upDir), GameWord(sAxis));
    std::memcpy(sRoll, h.forwardDir, sizeof sRoll);
    const bool discard = h.state == HOLDER_DISCARDING;
    func_80058138(GameWord(sAxisTurn), GameWord(sAxis), 0.13962346f);
    // A discarded weapon rolls the opposite way to a dropped one, by half the angle of the first
    // turn.
    func_80058138(GameWord(sRollTurn), GameWord(sRoll), discard ? 0.06981173f : -0.06981173f);
    func_80056EA8(GameWord(sAxisTurn), GameWord(sRollTurn), GameWord(h.partMatrices[14]));

    if (discard) {
        r.fireRequest = 0;
        r.heldCode = WEAPON_NONE;
    }
    h.phase = kPhaseEnd;
    if (r.view == 0) return;
    if (discard) {
        func_8005E04C(racer, 8, 60000, 1.5f);
        if (r.view != 0) func_8005E04C(racer, 81, 0x10000, 1.1f);
    } else {
        func_8005E04C(racer, 82, 0x10000, 1.1f);
    }
}

void func_80112674(u32 holder, u32 racer) {
    WeaponHolder& h = HolderAt(holder);
    RacerState& r = RacerOf(racer);
    h.throwSpeed -= 0.1f * f32(Ticks());
    h.phase -= 512 * Ticks();
    // Once the phase is used up the idle pair goes back in, so that a pending code can be taken up
    // again; a step that went below 0 is trimmed to 0.
    if (h.phase > 0) return;
    h.h.update = CodeWord(func_80111590);
    h.h.draw = CodeWord(func_80111E5C);
    h.state = HOLDER_IDLE;
    r.weaponLock = 0;
    h.phase = 0;
}

}  // extern "C"
