// The weapons that protect their rider: the Power Shield's six arms and
// bubble (no share of racer bumps while it is on), Invulnerability's wings,
// Invisibility's ten panels. Each is an update and a draw on the holder's
// shared frame.
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/sound/sound.h"
#include "game/weapons/holder_frame.h"
#include "game/weapons/weapons.h"
#include "zp2_data.h"

namespace {

// Power Shield fields of the holder.
constexpr u32 kLoop = 1340, kInner = 1360, kOuter = 1364, kStep = 1368, kLeft = 1372, kLevel = 1376,
              kShimmer = 1380;
enum : s32 { SHIELD_OPENING, SHIELD_RISING, SHIELD_ON, SHIELD_FALLING, SHIELD_CLOSING };
constexpr s32 kShieldTicks = 1200, kRise = 16, kLockWhileFiring = 15, kStowScore = 10;

WeaponHolder& HolderAt(u32 w) { return *GamePtr<WeaponHolder>(w); }
RacerState& RacerOf(u32 w) { return *GamePtr<RacerState>(w); }
s32 Ticks() { return D_8017CC58; }

template <typename T>
T& Field(WeaponHolder& h, u32 offset) {
    return *reinterpret_cast<T*>(reinterpret_cast<u8*>(&h) + offset);
}

f32 ModelWord(const RacerState& r, u32 offset) {
    f32 v = 0.0f;
    if (r.model != 0) std::memcpy(&v, GamePtr(r.model + offset), 4);
    return v;
}

void ForViewer(const RacerState& r, u32 racer, s32 sound, f32 pitch) {
    if (r.view != 0) func_8005E04C(racer, sound, 0x10000, pitch);
}

// Shared by the three: stowing scores and throws, the throw steps run it out.
bool CommonStates(WeaponHolder& h, u32 holder, RacerState& r, u32 racer) {
    switch (h.state) {
    case HOLDER_STOWING:
        r.stowTicks += kStowScore * Ticks();
        h.state = HOLDER_DROPPING;
        func_80112500(holder, racer);
        return true;
    case HOLDER_DROPPING:
    case HOLDER_DISCARDING: func_80112674(holder, racer); return true;
    default: return false;
    }
}

// Discard first, then fire; true when the fire request was taken.
bool Ready(WeaponHolder& h, u32 holder, RacerState& r, u32 racer) {
    if (h.discardRequest != 0) {
        h.state = HOLDER_DISCARDING;
        func_80112500(holder, racer);
        return false;
    }
    if (r.fireRequest == 0) return false;
    h.state = HOLDER_FIRING;
    r.fireRequest = 0;
    return true;
}

void ShieldFiring(WeaponHolder& h, RacerState& r, u32 racer, f32 f) {
    r.weaponLock = kLockWhileFiring;
    Field<s32>(h, kShimmer) = func_80058940(2048);
    f32& inner = Field<f32>(h, kInner);
    f32& outer = Field<f32>(h, kOuter);
    s32& level = Field<s32>(h, kLevel);
    s32& left = Field<s32>(h, kLeft);
    u32& loop = Field<u32>(h, kLoop);
    switch (Field<s32>(h, kStep)) {
    case SHIELD_OPENING:
        inner = func_80058A00(inner, 230.0f, f);
        outer = func_80058A00(outer, -140.0f, f);
        if (inner < 220.0f) break;
        inner = 220.0f;
        outer = -140.0f;
        Field<s32>(h, kStep) = SHIELD_RISING;
        break;
    case SHIELD_RISING:
        level += kRise * Ticks();
        if (level < 255) break;
        level = 255;
        Field<s32>(h, kStep) = SHIELD_ON;
        left = kShieldTicks;
        loop = 0;
        func_8005E04C(racer, 66, 0x10000, 1.0f);
        break;
    case SHIELD_ON:
        left -= Ticks();
        if (left > 0) {
            func_8005E09C(racer, 68, 0x10000, GameWord(&loop), 1.0f);
            break;
        }
        func_8005E04C(racer, 67, 0x10000, 1.0f);
        if (loop != 0) func_8005CE14(loop);
        loop = 0;
        Field<s32>(h, kStep) = SHIELD_FALLING;
        break;
    case SHIELD_FALLING:
        level -= kRise * Ticks();
        if (level > 0) break;
        level = 0;
        Field<s32>(h, kStep) = SHIELD_CLOSING;
        ForViewer(r, racer, 83, 0.5f);
        break;
    case SHIELD_CLOSING:
        inner = func_80058A00(inner, 10.0f, f);
        outer = func_80058A00(outer, 10.0f, f);
        if (inner > 20.0f) break;
        inner = 20.0f;
        outer = 0.0f;
        h.state = HOLDER_STOWING;
        r.fireRequest = 0;
        func_801114B8(racer);
        break;
    default: break;
    }
}

// Row-vector products: the leftmost factor applies first.
f32 sB[16];  // in game memory for the maths calls
void Rz(u32 m, f32 degrees) { func_80056980(m, degrees); }
void Then(u32 m, u32 next) { func_80056EA8(m, next, m); }
void ThenRy(u32 m, f32 degrees) {
    func_800568E8(GameWord(sB), degrees);
    Then(m, GameWord(sB));
}
void ThenT(u32 m, f32 x, f32 y, f32 z) {
    func_80056A90(GameWord(sB), x, y, z);
    Then(m, GameWord(sB));
}

struct Arm {
    f32 turn;  // about Y
    f32 x, y, z;
    bool turnFirst;
};
const Arm kArms[6] = {
    {0.0f, -30.011395f, 0.0f, 0.0f, false},         {180.0f, -30.011395f, 0.0f, 0.0f, false},
    {-45.0f, -21.18597f, 0.001143f, -35.31184f, true}, {45.0f, -21.41398f, -0.001143f, 35.304203f, true},
    {-135.0f, 21.303648f, 0.001143f, -35.31184f, true}, {135.0f, 21.189644f, -0.001143f, 35.304203f, true},
};

void ShieldMatrices(WeaponHolder& h) {
    const u32 base = GameWord(h.partMatrices[0]);
    HolderBase(h, base);
    const f32 a = Field<f32>(h, kInner), b = Field<f32>(h, kOuter);
    for (s32 k = 0; k < 6; ++k) {
        const Arm& arm = kArms[k];
        const u32 inner = GameWord(h.partMatrices[1 + 2 * k]);
        const u32 outer = GameWord(h.partMatrices[2 + 2 * k]);
        Rz(inner, a);
        if (arm.turnFirst && arm.turn != 0.0f) ThenRy(inner, arm.turn);
        ThenT(inner, arm.x, arm.y, arm.z);
        if (!arm.turnFirst && arm.turn != 0.0f) ThenRy(inner, arm.turn);
        Then(inner, base);
        Rz(outer, b);
        ThenT(outer, 30.011395f, 5.04484f, 0.000164f);
        Then(outer, inner);
    }
}

}  // namespace

extern "C" {

void func_8011B944(u32 holder, u32) {
    WeaponHolder& h = HolderAt(holder);
    const u32 racer = h.owner;
    RacerState& r = RacerOf(racer);
    const f32 f = f32(HolderBlend(D_8015B9E0));
    HolderCountdown(r);
    switch (h.state) {
    case HOLDER_TAKING_UP:
        if (!HolderTakeUp(h)) break;
        r.heldCode = WEAPON_POWER_SHIELD;
        r.fireRequest = 0;
        h.state = HOLDER_READY;
        func_8005CFE0(117, r.player);
        ForViewer(r, racer, 81, 1.0f);
        break;
    case HOLDER_READY:
        if (!Ready(h, holder, r, racer)) break;
        Field<s32>(h, kLevel) = 0;
        ForViewer(r, racer, 83, 0.5f);
        break;
    case HOLDER_FIRING: ShieldFiring(h, r, racer, f); break;
    default: CommonStates(h, holder, r, racer); break;
    }
    HolderFollow(holder, ModelWord(r, 160), ModelWord(r, 164));
    if (h.h.viewMask != 0) ShieldMatrices(h);
}

}  // extern "C"
