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
// Steps of the shield while the holder stays in HOLDER_FIRING. ShieldFiring walks them from first
// to last through kStep, and the last one moves the holder itself on to HOLDER_STOWING.
enum : s32 { SHIELD_OPENING, SHIELD_RISING, SHIELD_ON, SHIELD_FALLING, SHIELD_CLOSING };
// kShieldTicks and kRise are in ticks: at 16 a tick the level needs 16 ticks to pass 255, as 15
// steps reach 240.
constexpr s32 kShieldTicks = 1200, kRise = 16, kLockWhileFiring = 15, kStowScore = 10;

WeaponHolder& HolderAt(u32 w) { return *GamePtr<WeaponHolder>(w); }
RacerState& RacerOf(u32 w) { return *GamePtr<RacerState>(w); }
// Timers subtract this instead of 1, so their length is counted in ticks and not in updates. A
// countdown can therefore jump past zero, which is why the tests below are "above zero" and not
// "equal to zero".
s32 Ticks() { return D_8017CC58; }

// Shared by the three: stowing scores and throws, the throw steps run it out.
bool CommonStates(WeaponHolder& h, u32 holder, RacerState& r, u32 racer) {
    switch (h.state) {
    case HOLDER_STOWING:
        // The state changes in the same update, so this scores once. Invulnerability handles
        // HOLDER_STOWING itself and does not come through here with it.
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
    // With both requests pending the discard wins, and the fire request is left as it was.
    if (h.discardRequest != 0) {
        h.state = HOLDER_DISCARDING;
        func_80112500(holder, racer);
        return false;
    }
    if (r.fireRequest == 0) return false;
    h.state = HOLDER_FIRING;
    // Taking the request clears it, so one press fires one time.
    r.fireRequest = 0;
    return true;
}

// Runs one update of the firing shield. The arms swing out, the bubble's level climbs to 255, the
// shield holds for its time, the level drops to 0 and the arms fold again. ShieldMatrices reads
// the two angles written here and Bubble reads the level and the shimmer.
void ShieldFiring(WeaponHolder& h, RacerState& r, u32 racer, f32 f) {
    // Rewritten on every firing update, so the lock stands at its full 15 for as long as the
    // shield runs.
    r.weaponLock = kLockWhileFiring;
    HolderField<s32>(h, kShimmer) = func_80058940(2048);
    f32& inner = HolderField<f32>(h, kInner);
    f32& outer = HolderField<f32>(h, kOuter);
    s32& level = HolderField<s32>(h, kLevel);
    s32& left = HolderField<s32>(h, kLeft);
    u32& loop = HolderField<u32>(h, kLoop);
    switch (HolderField<s32>(h, kStep)) {
    case SHIELD_OPENING:
        // The target of 230 lies beyond the 220 that ends the step, and both angles are then set
        // to their exact end values. Only the inner angle is tested; the outer one is simply put
        // at -140 when the inner one is done.
        inner = func_80058A00(inner, 230.0f, f);
        outer = func_80058A00(outer, -140.0f, f);
        if (inner < 220.0f) break;
        inner = 220.0f;
        outer = -140.0f;
        HolderField<s32>(h, kStep) = SHIELD_RISING;
        break;
    case SHIELD_RISING:
        // At one tick an update the level goes 16, 32 and so on to 240, then 256, which is cut to
        // 255 because Bubble packs it into an 8-bit alpha.
        level += kRise * Ticks();
        if (level < 255) break;
        level = 255;
        HolderField<s32>(h, kStep) = SHIELD_ON;
        left = kShieldTicks;
        // Cleared before the looping sound first gets the field's address, so that a value left
        // from earlier is not taken for a running sound when the time is up.
        loop = 0;
        func_8005E04C(racer, 66, 0x10000, 1.0f);
        break;
    case SHIELD_ON:
        // Counted down before the test: from 1200 at one tick an update, 1199 updates keep the
        // loop going and the 1200th ends it.
        left -= Ticks();
        if (left > 0) {
            func_8005E09C(racer, 68, 0x10000, GameWord(&loop), 1.0f);
            break;
        }
        func_8005E04C(racer, 67, 0x10000, 1.0f);
        // A zero here means there is no loop to stop. The field is cleared afterwards so the same
        // handle is not stopped twice.
        if (loop != 0) func_8005CE14(loop);
        loop = 0;
        HolderField<s32>(h, kStep) = SHIELD_FALLING;
        break;
    case SHIELD_FALLING:
        // From 255 the sixteenth step gives -1, which is set to 0. At level 0 the draw leaves the
        // bubble out, so it is gone before the arms begin to fold.
        level -= kRise * Ticks();
        if (level > 0) break;
        level = 0;
        HolderField<s32>(h, kStep) = SHIELD_CLOSING;
        HolderViewerSound(r, racer, 83, 0.5f);
        break;
    case SHIELD_CLOSING:
        // As in the opening, the target of 10 lies past the limit of 20 that ends the step, after
        // which both angles are set outright.
        inner = func_80058A00(inner, 10.0f, f);
        outer = func_80058A00(outer, 10.0f, f);
        if (inner > 20.0f) break;
        inner = 20.0f;
        outer = 0.0f;
        h.state = HOLDER_STOWING;
        // Drops a press made while the shield was up, so it is not left pending once the weapon is
        // spent.
        r.fireRequest = 0;
        func_801114B8(racer);
        break;
    default: break;
    }
}

// Row-vector products: the leftmost factor applies first.
f32 sB[16];  // in game memory for the maths calls
// Writes a fresh rotation over whatever m held, so it has to begin a chain; Then, ThenRy and ThenT
// multiply onto what is already there.
void Rz(u32 m, f32 degrees) { func_80056980(m, degrees); }
// Computes m times next and stores it back into m, so next is applied after everything m already
// does.
void Then(u32 m, u32 next) { func_80056EA8(m, next, m); }
// ThenRy and ThenT both build their factor in the one scratch matrix sB, so sB must not be passed
// as m.
void ThenRy(u32 m, f32 degrees) {
    func_800568E8(GameWord(sB), degrees);
    Then(m, GameWord(sB));
}
void ThenT(u32 m, f32 x, f32 y, f32 z) {
    func_80056A90(GameWord(sB), x, y, z);
    Then(m, GameWord(sB));
}

// Where one arm sits on the base. With turnFirst the arm is turned in place and then moved by x,
// y, z as given. Without it the offset is turned too: the second arm's x of -30.01 turned by 180
// degrees ends at +30.01, opposite the first arm.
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

// Fills 13 matrices: the base in slot 0, then arm k's inner segment in slot 1 + 2k and its outer
// one in slot 2 + 2k, so the last arm has slots 11 and 12. The draw relies on this order when it
// picks a model list by odd and even part.
void ShieldMatrices(WeaponHolder& h) {
    const u32 base = GameWord(h.partMatrices[0]);
    // Must come before the loop, because each inner segment is multiplied by the base.
    HolderBase(h, base);
    const f32 a = HolderField<f32>(h, kInner), b = HolderField<f32>(h, kOuter);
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
        // The outer segment hangs on the finished inner matrix and so inherits its swing, its
        // place and the base. Building it before the inner one is complete would attach it to a
        // partial matrix.
        Then(outer, inner);
    }
}

// Invisibility fields.
constexpr u32 kSparkle = 1360, kSparkleIndex = 1376, kSparkleTimer = 1380, kPanelAngle = 1384, kPanelTarget = 1424,
              kPanelDelay = 1464;
constexpr s32 kPanels = 10, kSparkles = 5, kFadeOut = 128, kInvisibleTicks = 1200;

// Invulnerability fields.
constexpr u32 kGlows = 1360, kWing = 1408, kGlowIndex = 1412, kGlowTimer = 1416;
constexpr s32 kShellTicks = 948;

// Uses from the code's row of the pickup table.
s32 Uses(s32 code) { return D_8014D5B8[2 * code + 1]; }

// Takes a point through m and then adds the holder's position, so out lies in the same space as
// h.h.pos. That position has to be up to date, which is why the updates call HolderFollow before
// they build matrices.
void Through(u32 m, const f32* point, const WeaponHolder& h, f32* out) {
    static f32 sIn[3], sOut[3];  // in game memory for the maths call
    std::memcpy(sIn, point, sizeof sIn);
    func_800576FC(m, GameWord(sIn), GameWord(sOut));
    for (s32 k = 0; k < 3; ++k) out[k] = sOut[k] + h.h.pos[k];
}

// Opens the ten panels one after another. A panel's delay doubles as its state: above zero it
// waits, at zero it swings, and -1 marks it as open.
void PanelsOpen(WeaponHolder& h, RacerState& r, u32 racer, f32 f) {
    for (s32 i = 0; i < kPanels; ++i) {
        s32& delay = HolderField<s32>(h, kPanelDelay + 4 * i);
        f32& angle = HolderField<f32>(h, kPanelAngle + 4 * i);
        const f32 target = HolderField<f32>(h, kPanelTarget + 4 * i);
        if (delay > 0) {
            delay -= Ticks();
            if (delay > 0) continue;
            delay = 0;
            HolderViewerSound(r, racer, 84, 1.75f);
            // The swing begins on the next update, after the sound has been started.
            continue;
        }
        // A panel that is already open still passes through here on later updates and is set to
        // its end angle again.
        angle = func_80058A00(angle, target, f);
        // The sign of the target chooses the side: a negative one stops at -90 and the others at
        // 90.
        if (target < 0.0f && angle <= -90.0f) {
            angle = -90.0f;
            delay = -1;
        } else if (target >= 0.0f && angle >= 90.0f) {
            angle = 90.0f;
            delay = -1;
        }
    }
    // The last panel alone decides, so it has to be the last to finish. A panel still moving at
    // this moment would stay where it is, as nothing else here swings the panels.
    if (HolderField<s32>(h, kPanelDelay + 4 * (kPanels - 1)) != -1) return;
    r.heldCode = WEAPON_INVISIBILITY;
    r.usesLeft = Uses(WEAPON_INVISIBILITY);
    r.fireRequest = 0;
    h.state = HOLDER_READY;
}

// Slot 0 holds the base and slot 1 + i panel i, which is swung about its own hinge, moved to its
// place from the table and then put on the base.
void InvisibilityMatrices(WeaponHolder& h) {
    const u32 base = GameWord(h.partMatrices[0]);
    HolderBase(h, base);
    for (s32 i = 0; i < kPanels; ++i) {
        const u32 m = GameWord(h.partMatrices[1 + i]);
        Rz(m, HolderField<f32>(h, kPanelAngle + 4 * i));
        ThenT(m, D_8015C220[3 * i], D_8015C220[3 * i + 1], D_8015C220[3 * i + 2]);
        Then(m, base);
    }
    // The draw skips the sparkle in these same two states, so its position is not needed. The two
    // tests have to agree, or a stale position would be drawn.
    if (h.state == HOLDER_TAKING_UP || h.state == HOLDER_DROPPING) return;
    const s32 k = HolderField<s32>(h, kSparkleIndex);
    Through(base, &D_8015C298[3 * k], h, &HolderField<f32>(h, kSparkle));
}

// Here the base is only a factor and not a drawn part, so it lives in a local static and the two
// wings take slots 0 and 1. Opposite angles make them mirror each other.
void InvulnerabilityMatrices(WeaponHolder& h) {
    static f32 sBase[16];
    HolderBase(h, GameWord(sBase));
    const f32 wing = HolderField<f32>(h, kWing);
    const u32 left = GameWord(h.partMatrices[0]), right = GameWord(h.partMatrices[1]);
    Rz(left, wing);
    Then(left, GameWord(sBase));
    Rz(right, -wing);
    Then(right, GameWord(sBase));
    // Points 0 and 1 of the table are fixed glows, one on each wing. The other two glows use
    // points k and k + 1, so with k running from 2 to 10 the last point read is 11.
    const s32 k = HolderField<s32>(h, kGlowIndex);
    Through(left, &D_8015C370[0], h, &HolderField<f32>(h, kGlows));
    Through(right, &D_8015C370[3], h, &HolderField<f32>(h, kGlows + 12));
    Through(left, &D_8015C370[3 * k], h, &HolderField<f32>(h, kGlows + 24));
    Through(right, &D_8015C370[3 * (k + 1)], h, &HolderField<f32>(h, kGlows + 36));
}

}  // namespace

extern "C" {

// One update of the Power Shield's holder: countdown, then the state, then following the racer,
// and finally the matrices if some view sees it.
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
        HolderViewerSound(r, racer, 81, 1.0f);
        break;
    case HOLDER_READY:
        if (!Ready(h, holder, r, racer)) break;
        // The draw shows the bubble when the holder is firing and the level is above zero.
        // Starting from 0 keeps it hidden while the arms open.
        HolderField<s32>(h, kLevel) = 0;
        HolderViewerSound(r, racer, 83, 0.5f);
        break;
    case HOLDER_FIRING: ShieldFiring(h, r, racer, f); break;
    default: CommonStates(h, holder, r, racer); break;
    }
    HolderFollow(holder, HolderModelWord(r, 160), HolderModelWord(r, 164));
    if (h.h.viewMask != 0) ShieldMatrices(h);
}

}  // extern "C"

extern "C" {

void func_8011F344(u32 holder, u32) {
    WeaponHolder& h = HolderAt(holder);
    const u32 racer = h.owner;
    RacerState& r = RacerOf(racer);
    const f32 f = f32(HolderBlend(D_8015BA34));
    HolderCountdown(r);
    switch (h.state) {
    case HOLDER_TAKING_UP:
        if (!HolderTakeUp(h)) break;
        h.state = HOLDER_RAISING;
        func_8005CFE0(132, r.player);
        HolderViewerSound(r, racer, 81, 1.0f);
        break;
    case HOLDER_RAISING: PanelsOpen(h, r, racer, f); break;
    case HOLDER_READY:
        if (!Ready(h, holder, r, racer)) break;
        // The 1200 ticks are set in full at the press, while phase counts only the 128 ticks of
        // the fade.
        h.invisibleTime = kInvisibleTicks;
        h.phase = kFadeOut;
        func_8005E004(racer, 69);
        break;
    case HOLDER_FIRING:
        r.weaponLock = kLockWhileFiring;
        h.phase -= Ticks();
        if (h.phase > 0) {
            // Rises as the phase falls: phase 127 gives 1, phase 64 gives 127 and phase 1 gives
            // 253. The end of the fade then writes 255 itself.
            r.wreckCount = 255 - 2 * h.phase;
            break;
        }
        h.state = HOLDER_STOWING;
        r.fireRequest = 0;
        r.wreckCount = 255;
        break;
    default: CommonStates(h, holder, r, racer); break;
    }
    // Tested after the switch, so a state entered in this update already counts.
    if (h.state == HOLDER_RAISING || h.state == HOLDER_READY || h.state == HOLDER_FIRING) {
        s32& timer = HolderField<s32>(h, kSparkleTimer);
        timer -= Ticks();
        if (timer <= 0) {
            s32& k = HolderField<s32>(h, kSparkleIndex);
            // Steps through the five sparkle points 0 to 4 and back to 0, four times as fast while
            // firing as before it.
            k = (k + 1) % kSparkles;
            timer = h.state == HOLDER_FIRING ? 4 : 16;
        }
    }
    HolderFollow(holder, HolderModelWord(r, 160), HolderModelWord(r, 164));
    if (h.h.viewMask != 0) InvisibilityMatrices(h);
}

void func_801234E0(u32 holder, u32) {
    WeaponHolder& h = HolderAt(holder);
    const u32 racer = h.owner;
    RacerState& r = RacerOf(racer);
    const f32 f = f32(HolderBlend(D_8015BA34));
    HolderCountdown(r);
    f32& wing = HolderField<f32>(h, kWing);
    u32& loop = HolderField<u32>(h, kLoop);
    switch (h.state) {
    case HOLDER_TAKING_UP:
        if (!HolderTakeUp(h)) break;
        h.state = HOLDER_RAISING;
        func_8005CFE0(125, r.player);
        HolderViewerSound(r, racer, 81, 1.0f);
        HolderViewerSound(r, racer, 84, 1.0f);
        break;
    case HOLDER_RAISING:
        // Aims at 40 but stops at 30, where the angle is fixed and the weapon becomes ready.
        wing = func_80058A00(wing, 40.0f, f);
        if (wing < 30.0f) break;
        wing = 30.0f;
        r.heldCode = WEAPON_INVULNERABILITY;
        r.usesLeft = Uses(WEAPON_INVULNERABILITY);
        r.fireRequest = 0;
        h.state = HOLDER_READY;
        break;
    case HOLDER_READY:
        if (!Ready(h, holder, r, racer)) break;
        h.phase = kShellTicks;
        loop = 0;
        func_8005E04C(racer, 66, 0x10000, 0.75f);  // heard by everyone
        break;
    case HOLDER_FIRING:
        r.weaponLock = kLockWhileFiring;
        h.phase -= Ticks();
        if (h.phase > 0) {
            func_8005E09C(racer, 71, 0x10000, GameWord(&loop), 1.0f);
            break;
        }
        func_8005E04C(racer, 67, 0x10000, 0.75f);
        if (loop != 0) func_8005CE14(loop);
        loop = 0;
        h.state = HOLDER_STOWING;
        r.fireRequest = 0;
        break;
    // Unlike the shared version, this state lasts until the wings are folded, and it scores on
    // each of those updates.
    case HOLDER_STOWING: {
        r.stowTicks += kStowScore * Ticks();
        // Works in whole numbers, so the fractions of the angle and of the blend are dropped. The
        // target of -5 lies past the closed position, and the first result of 0 or less ends the
        // fold at exactly 0.
        const s32 folded = func_800589DC(s32(wing), -5, s32(f));
        wing = f32(folded);
        if (folded > 0) break;
        wing = 0.0f;
        h.state = HOLDER_DROPPING;
        func_80112500(holder, racer);
        break;
    }
    default: CommonStates(h, holder, r, racer); break;
    }
    s32& timer = HolderField<s32>(h, kGlowTimer);
    timer -= Ticks();
    if (timer <= 0) {
        timer = h.state == HOLDER_FIRING ? 4 : 8;
        s32& k = HolderField<s32>(h, kGlowIndex);
        // Moves in pairs through 2, 4, 6, 8, 10 and back to 2. It skips 0 because the first pair
        // belongs to the fixed glows, and stops before 12 so that k + 1 stays on the table.
        k = k + 2 >= 12 ? 2 : k + 2;
    }
    HolderFollow(holder, HolderModelWord(r, 160) - 50.0f, HolderModelWord(r, 164));
    if (h.h.viewMask != 0) InvulnerabilityMatrices(h);
}

}  // extern "C"

namespace {

constexpr s32 kShieldModel = 10, kInvulnerabilityModel = 11, kInvisibilityModel = 7;
constexpr s32 kBubbleTexture = 57;  // slot of the resource table
constexpr s32 kShieldParts = 13;  // base, then each arm's inner and outer segment
constexpr u32 kCyan = 0x00FFFF;
constexpr u32 kLoadModelView = 0xDA380003, kCall = 0xDE000000, kRenderModeLow = 0xE200001C,
              kTranslucent = 0xC84049D8, kPrimColour = 0xFA000000, kGeometrySet = 0xD9FFFFFF,
              kLitCullFront = 0x00020200, kLitCullBack = 0x00020400;
// Tile sizes are in quarter texels, so the last texel of a 32-texel side, 31, is written as 124.
constexpr u32 kSetImage = 0xFD100000, kSetLoadTile = 0xF5100000, kLoadTile = 0x07000000, kLoadSync = 0xE6000000,
              kLoadBlock = 0xF3000000, kLoadBlock32x32 = 0x073FF100, kTileSize = 0xF2000000, kTexels32 = 31 << 2;

// The bubble, translucent after the opaque model: on the base matrix, its
// texture shifted along s by this frame's shimmer. A missing texture leaves
// it out; the shield protects all the same.
void Bubble(const HolderDraw& d, u32 base) {
    WeaponHolder& h = HolderAt(d.holder);
    const u32 texture = D_801747D0[kBubbleTexture];
    if (texture == 0) return;
    // The tile size command has 12 bits for each coordinate, and a wider value would spill into
    // the neighbouring field.
    const u32 s = u32(HolderField<s32>(h, kShimmer)) & 0xFFF;
    HolderDeferred(kLoadModelView, base);
    HolderDeferred(kCall, D_80093B08);
    HolderDeferred(kRenderModeLow, kTranslucent);
    // The image and the load tile have to be set before the block is loaded, with the sync between
    // them and the load.
    HolderDeferred(kSetImage, texture);
    HolderDeferred(kSetLoadTile, kLoadTile);
    HolderDeferred(kLoadSync, 0);
    HolderDeferred(kLoadBlock, kLoadBlock32x32);
    // Both ends of the tile move by the same shift: s = 100 gives 100 to 224. Near the top the far
    // end wraps, so s = 4000 gives 28.
    HolderDeferred(kTileSize | s << 12, ((s + kTexels32) & 0xFFF) << 12 | kTexels32);
    const u32 alpha = u32(s32(f32(HolderField<s32>(h, kLevel)) * d.scale)) & 0xFF;
    HolderDeferred(kPrimColour, kCyan << 8 | alpha);
    HolderDeferred(kCall, HolderModelList(kShieldModel, 3));
    if (GamePtr<ViewRecord>(d.view)->altSetup != 0) HolderDeferred(kGeometrySet, kLitCullFront);
    HolderDeferred(kGeometrySet, kLitCullBack);
}

}  // namespace

extern "C" {

void func_8011C100(u32 viewRecord, u32 holder, s32 parity) {
    HolderDraw d;
    if (!HolderDrawBegin(d, viewRecord, holder)) return;
    WeaponHolder& h = HolderAt(holder);
    HolderLight(d, parity);
    // Takes all 13 matrices as one block, so the shield is drawn whole or not at all.
    // HolderDrawEnd still runs when there is no room.
    const u32 slots = HolderPartSlots(d, 0, kShieldParts);
    if (slots != 0) {
        HolderPartAt(d, slots, HolderModelList(kShieldModel, 0));
        if (h.state == HOLDER_FIRING && HolderField<s32>(h, kLevel) > 0) Bubble(d, slots);
        // Odd parts are inner segments and even ones outer segments, the order in which
        // ShieldMatrices fills them. Their slots lie 128 bytes apart.
        for (u32 part = 1; part < u32(kShieldParts); ++part)
            HolderPartAt(d, slots + 128u * part, HolderModelList(kShieldModel, part % 2 != 0 ? 1 : 2));
    }
    HolderDrawEnd(d);
}

void func_801239CC(u32 viewRecord, u32 holder, s32 parity) {
    HolderDraw d;
    if (!HolderDrawBegin(d, viewRecord, holder)) return;
    WeaponHolder& h = HolderAt(holder);
    HolderLight(d, parity);
    HolderPart(d, 0, HolderModelList(kInvulnerabilityModel, 0));
    HolderPart(d, 1, HolderModelList(kInvulnerabilityModel, 1));
    HolderGlowBegin();
    for (s32 g = 0; g < 4; ++g) HolderGlow(d, &HolderField<f32>(h, kGlows + 12u * u32(g)), 1.0f, kCyan);
    HolderDrawEnd(d);
}

void func_8011F850(u32 viewRecord, u32 holder, s32 parity) {
    // Model list for each panel. List 0 is the base, and the even and the odd panels each run
    // through their three shapes and back again.
    static constexpr s32 kPanelLists[kPanels] = {1, 4, 2, 5, 3, 6, 2, 5, 1, 4};
    HolderDraw d;
    if (!HolderDrawBegin(d, viewRecord, holder)) return;
    WeaponHolder& h = HolderAt(holder);
    HolderLight(d, parity);
    HolderPart(d, 0, HolderModelList(kInvisibilityModel, 0));
    for (s32 i = 0; i < kPanels; ++i) HolderPart(d, 1 + i, HolderModelList(kInvisibilityModel, kPanelLists[i]));
    // Has to match the early return in InvisibilityMatrices, which leaves the sparkle's position
    // untouched in these states.
    if (h.state != HOLDER_TAKING_UP && h.state != HOLDER_DROPPING) {
        HolderGlowBegin();
        HolderGlow(d, &HolderField<f32>(h, kSparkle), 1.0f, kCyan);
    }
    HolderDrawEnd(d);
}

}  // extern "C"
