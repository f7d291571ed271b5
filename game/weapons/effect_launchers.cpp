// The weapons on the bike whose attack is an item effect: the Smoke Exhaust's
// pods and their two smoke trails, the Magnetic Mine swung down and released
// between its prongs, the Phosphor Flare spun, raised and fired with its
// flash light, and the Static Pulse's arms (the item use starts the pulse).
// Each is an update and a draw on the holder's shared frame; their fields are
// the holder's code fields, by offset.
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/emit.h"
#include "game/sound/sound.h"
#include "game/weapons/exhaust_pods.h"
#include "game/weapons/holder_frame.h"
#include "game/weapons/shot_vec.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "zp2_data.h"

namespace {

using namespace shotvec;

using namespace exhaust;

// Runs four bike-mounted weapons, each as an update and draw pair over one WeaponHolder. An update
// advances the holder's state from taking up through ready and use to stowing, and then to
// dropping, or to discarding on request. It then makes the holder follow the bike and builds the
// part matrices and glow points in the holder. The draw only reads these, so it depends on an
// update having built them. Matrices are skipped while the weapon is out of view, except in the
// update that releases a mine or flare, which takes its launch points from them.
constexpr s32 kLockWhileFiring = 15, kStowScore = 10;
constexpr u32 kLowHeight = 160, kLowBack = 164;  // the launchers' mount
constexpr u32 kCyan = 0x00FFFF;

WeaponHolder& HolderAt(u32 w) { return *GamePtr<WeaponHolder>(w); }
RacerState& RacerOf(u32 w) { return *GamePtr<RacerState>(w); }
s32 Ticks() { return D_8017CC58; }

// Offsets are in bytes, so consecutive three-float points lie 12 apart.
f32* Point(WeaponHolder& h, u32 offset) { return &Field<f32>(h, offset); }

// The model begins with a table of words, one per list: list 2 is read at byte 8. An empty slot
// gives 0 in place of a list.
u32 ModelList(s32 slot, s32 list) {
    const u32 model = D_8017CA50[slot];
    return model != 0 ? GameLoad32(model + 4u * u32(list)) : 0;
}

// Clearing the fire request here means that one made while the weapon was still unfolding does not
// fire it on its first ready update.
void MakeUsable(WeaponHolder& h, RacerState& r) {
    r.heldCode = h.code;
    r.usesLeft = Uses(h.code);
    r.fireRequest = 0;
}

// The discard request throws the ready weapon away (true).
bool Discarded(WeaponHolder& h, u32 holder) {
    // The ready states call this before they look at the fire request, so when both are pending
    // the discard wins.
    if (h.discardRequest == 0) return false;
    h.state = HOLDER_DISCARDING;
    func_80112500(holder, h.owner);
    return true;
}

// The counterpart of Discarded for a weapon that has been used. From the next update on, both end
// states go to func_80112674 and return early, so the holder is no longer moved nor its matrices
// rebuilt here.
void ThrowStart(WeaponHolder& h, u32 holder) {
    h.state = HOLDER_DROPPING;
    func_80112500(holder, h.owner);
}

// Height and back are offsets of words in the racer's model record, not distances; ModelWord
// fetches the values, so each bike can carry the weapon at its own place.
void Follow(u32 holder, u32 height, u32 back) {
    const RacerState& r = RacerOf(HolderAt(holder).owner);
    HolderFollow(holder, ModelWord(r, height), ModelWord(r, back));
}

// Scratch matrices and points in game memory for the maths helpers.
alignas(8) f32 sLocal[16], sStep[16];
// The scratch is shared: TurnedAt and MovedAt overwrite sLocal, and WorldPoint overwrites sIn and
// sOut. Nothing may be kept in them across such a call; MineMatrices, for one, has finished with
// sLocal before it calls MovedAt.
alignas(8) f32 sIn[3], sOut[3];

// out = Rz(degrees) with translation at, times on.
void TurnedAt(u32 out, f32 degrees, const f32 at[3], u32 on) {
    func_80056980(GameWord(sLocal), degrees);
    // Elements 12 to 14 hold the translation. They are set after the rotation call, which fills
    // sLocal.
    sLocal[12] = at[0], sLocal[13] = at[1], sLocal[14] = at[2];
    func_80056EA8(GameWord(sLocal), on, out);
}

// out = a translation by at, times on.
void MovedAt(u32 out, const f32 at[3], u32 on) {
    func_80056A90(GameWord(sLocal), at[0], at[1], at[2]);
    func_80056EA8(GameWord(sLocal), on, out);
}

// A 32 x 32 16-bit texture loaded in the deferred list.
void DeferredTexture(u32 image) {
    // The order matters: the image is named before the block load that reads it, and the sync
    // stands between the tile setup and the load.
    HolderDeferred(kSubSetImage, image);
    HolderDeferred(kSubSetTile, 0x07000000);
    HolderDeferred(kSubLoadSync, 0);
    HolderDeferred(kSubLoadBlock, kSubLoadBlock32x32);
}

// A model point through a part matrix, then into the world at the weapon.
void WorldPoint(const WeaponHolder& h, const f32* m, const f32 local[3], f32* out) {
    // The point is copied because the helper takes game words, while the callers also pass plain
    // constants. The part matrices are relative to the weapon, so its position is added at the end
    // to reach the world.
    Store(sIn, Load(local));
    func_800576FC(GameWord(m), GameWord(sIn), GameWord(sOut));
    Store(out, Load(sOut) + Load(h.h.pos));
}

// ---------------------------------------------------------------------------
// Smoke Exhaust.

constexpr u32 kSmokeLoop = 1340, kSmokeGlow = 1360, kSmokeClosed = 1408, kSmokeOpen = 1416, kSmokeAngle = 1424,
              kSmokeProgress = 1432, kSmokeStep = 1436;
// These steps subdivide HOLDER_FIRING for the exhaust; the holder's own state stays the same until
// closing has ended.
enum : s32 { SMOKE_OPENING, SMOKE_SMOKING, SMOKE_CLOSING };
constexpr s32 kSmokeModel = 9, kSmokeTicks = 600;
// The first two points belong to pod 0 and the last two to pod 1, which SmokeMatrices relies on
// when it picks a matrix by k / 2.
constexpr f32 kNozzleGlow[4][3] = {{-18.153574f, 8.947556f, 22.683985f},
                                   {-18.153574f, -8.974011f, 22.683405f},
                                   {18.139019f, 9.062989f, 22.643553f},
                                   {18.139019f, -8.882691f, 22.642973f}};

// Callers take true as the end of the swing. They pass 1 to raise, open and close, and -1 to stow;
// closing can also use 1 because its progress restarts at 0 and its two angle sets are exchanged.
bool Unfold(WeaponHolder& h, f32 sign) { return exhaust::Swing(Field<f32>(h, kSmokeProgress), sign); }

// From and to are offsets of angle pairs in the holder, one float per pod, and the result goes to
// the pair at kSmokeAngle that SmokeMatrices reads.
void PodAngles(WeaponHolder& h, u32 from, u32 to) {
    SwingAngles(h, Field<f32>(h, kSmokeProgress), from, to, kSmokeAngle);
}

void SmokeFiring(WeaponHolder& h, RacerState& r, u32 racer) {
    // Renewed on every firing update, so the lock cannot run down while the weapon is still at
    // work.
    r.weaponLock = kLockWhileFiring;
    s32& step = Field<s32>(h, kSmokeStep);
    u32& loop = Field<u32>(h, kSmokeLoop);
    switch (step) {
    case SMOKE_OPENING:
        if (Unfold(h, 1.0f)) {
            step = SMOKE_SMOKING;
            // The trails start only once the pods are fully open, one call for each of the two.
            func_80144DA0(racer, 0, 0);
            func_80144DA0(racer, 0, 1);
            func_801114B8(racer);
            r.fireRequest = 0;
            func_8005E004(racer, 38);
            // Cleared before smoking starts, so that the test at its end sees only what the sound
            // call below has put there.
            loop = 0;
        }
        // Runs after Unfold, also on the update that ends the swing, so the angles match the
        // progress just reached.
        PodAngles(h, kSmokeClosed, kSmokeOpen);
        break;
    case SMOKE_SMOKING:
        // The phase was loaded with 600 when firing began but is counted only in this step, so the
        // opening swing costs no smoke time. At 2 ticks an update, the 300th update brings it to 0
        // and starts the closing.
        h.phase -= Ticks();
        if (h.phase > 0) {
            func_8005E09C(racer, 36, 0x10000, GameWord(&loop), 1.0f);
            break;
        }
        // The closing swing runs forward from 0 again, with the open angles as its start.
        Field<f32>(h, kSmokeProgress) = 0.0f;
        step = SMOKE_CLOSING;
        func_8005E004(racer, 37);
        ForViewer(r, 83, 0.8f);
        if (loop != 0) func_8005CE14(loop);
        loop = 0;
        break;
    case SMOKE_CLOSING:
        if (Unfold(h, 1.0f)) {
            // The progress is left where the closing swing ended, and the stowing swing runs back
            // from there.
            h.state = HOLDER_STOWING;
            r.fireRequest = 0;
        }
        PodAngles(h, kSmokeOpen, kSmokeClosed);
        break;
    default: break;
    }
}

void SmokeMatrices(WeaponHolder& h, const RacerState& r) {
    alignas(8) static f32 sBase[16];
    HolderBase(h, GameWord(sBase));
    for (s32 n = 0; n < 2; ++n) {
        // The pod's place and its angle are kept apart: the progress gives the offset here, while
        // the angle comes from the pair that PodAngles wrote.
        const V3 at = PodAt(h, r, n, Field<f32>(h, kSmokeProgress));
        const f32 offset[3] = {at.x, at.y, at.z};
        TurnedAt(GameWord(h.partMatrices[n]), Field<f32>(h, kSmokeAngle + 4 * u32(n)), offset, GameWord(sBase));
    }
    for (u32 k = 0; k < 4; ++k)
        WorldPoint(h, h.partMatrices[k / 2], kNozzleGlow[k], Point(h, kSmokeGlow + 12 * k));
}

// ---------------------------------------------------------------------------
// Magnetic Mine.

constexpr u32 kSpark = 1360, kTilt = 1384, kLift = 1388, kSparkIndex = 1392, kSparkTimer = 1400;
constexpr s32 kMineModel = 24, kSparkPoints = 18, kSparkTicks = 4;
// Where the two carried parts sit, in the space of the tilting frame, so they swing down with it.
constexpr f32 kProng[2][3] = {{-22.633368f, -16.79372f, 13.993795f}, {22.598276f, -16.79372f, 13.993795f}};

// Part 0 is the frame: tilted first, then lifted, then put on the bike's base. Parts 1 and 2 hang
// on it, so it has to be built before them.
void MineMatrices(WeaponHolder& h, bool release) {
    alignas(8) static f32 sBase[16];
    HolderBase(h, GameWord(sBase));
    func_80056850(GameWord(sLocal), Field<f32>(h, kTilt));
    func_80056A90(GameWord(sStep), 0.0f, Field<f32>(h, kLift), 0.0f);
    func_80056EA8(GameWord(sLocal), GameWord(sStep), GameWord(sStep));
    func_80056EA8(GameWord(sStep), GameWord(sBase), GameWord(h.partMatrices[0]));
    const bool stowed = h.state == HOLDER_STOWING || h.state == HOLDER_DROPPING;
    // By the time of a release the state is already HOLDER_STOWING, which would leave parts 1 and
    // 2 out. The flag forces them, because the caller reads the release points from these two
    // matrices.
    if (!stowed || release)
        for (int n = 0; n < 2; ++n) MovedAt(GameWord(h.partMatrices[1 + n]), kProng[n], GameWord(h.partMatrices[0]));
    for (u32 n = 0; n < 2; ++n) {
        const s32 i = Field<s32>(h, kSparkIndex + 4 * n);
        // The double remainder keeps the index within 0 to 17 even for a negative value: -1
        // becomes 17.
        WorldPoint(h, h.partMatrices[0], &D_8015C10C[3 * ((i % kSparkPoints + kSparkPoints) % kSparkPoints)],
                   Point(h, kSpark + 12 * n));
    }
}

// ---------------------------------------------------------------------------
// Phosphor Flare.

constexpr u32 kFlash = 1360, kFlareGlow = 1412, kSpinY = 1436, kSpinZ = 1440, kLauncher = 1444, kLaunchStep = 1448;
constexpr s32 kFlareModel = 16, kFlashTicks = 32;
constexpr f32 kLeftArm[3] = {-10.166326f, 21.89776f, 0.00071f}, kRightArm[3] = {10.167517f, 21.89776f, 0.00071f};
constexpr f32 kLeftHolder[3] = {10.170479f, -28.676176f, -0.00093f};
constexpr f32 kRightHolder[3] = {-10.163363f, -28.676176f, -0.00093f};
constexpr f32 kCore[3] = {0.004153f, -6.778416f, -0.00022f};
// Indices into partMatrices, shared by FlareMatrices and the draw. The holders hang on the arms
// and the arms on the base, so the matrices are built in that order.
constexpr s32 kBase = 0, kArmLeft = 1, kArmRight = 2, kHolderLeft = 3, kHolderRight = 4, kCorePart = 5;
constexpr u32 kNoCulling = 0xD9FFF9FF;  // G_GEOMETRYMODE clearing both cull bits

// Adds 4 and 6 degrees a tick. Without wrap the angles may pass 360: taking up lasts 86 ticks from
// phase 0 and adds 344 and 516 degrees. The ready state then takes off one turn per update from an
// angle that is too large.
void Spin(WeaponHolder& h, bool wrap) {
    f32& y = Field<f32>(h, kSpinY);
    f32& z = Field<f32>(h, kSpinZ);
    y += 4.0f * f32(Ticks());
    z += 6.0f * f32(Ticks());
    if (!wrap) return;
    if (y >= 360.0f) y -= 360.0f;
    if (z >= 360.0f) z -= 360.0f;
}

void FlareMatrices(WeaponHolder& h) {
    u32 base = GameWord(h.partMatrices[kBase]);
    HolderBase(h, base);
    const f32 a = Field<f32>(h, kLauncher);
    // Opposite signs on one stored angle open the two arms as mirror images.
    TurnedAt(GameWord(h.partMatrices[kArmLeft]), -a, kLeftArm, base);
    TurnedAt(GameWord(h.partMatrices[kArmRight]), a, kRightArm, base);
    // Once the spin has stopped, the holders ride on the arms and open with them. Before that,
    // both lie at the core and turn with the two spin angles.
    if (Field<s32>(h, kLaunchStep) != 0) {
        MovedAt(GameWord(h.partMatrices[kHolderLeft]), kLeftHolder, GameWord(h.partMatrices[kArmLeft]));
        MovedAt(GameWord(h.partMatrices[kHolderRight]), kRightHolder, GameWord(h.partMatrices[kArmRight]));
    } else {
        func_80056A18(GameWord(sStep), 0.0f, Field<f32>(h, kSpinY), Field<f32>(h, kSpinZ));
        sStep[12] = kCore[0], sStep[13] = kCore[1], sStep[14] = kCore[2];
        func_80056EA8(GameWord(sStep), base, GameWord(h.partMatrices[kHolderLeft]));
        // Both holders share one matrix while spinning, so they turn as a single body.
        std::memcpy(h.partMatrices[kHolderRight], h.partMatrices[kHolderLeft], sizeof h.partMatrices[0]);
    }
    // In the other states the core matrix keeps its last value. The launch reads its translation
    // while the state is HOLDER_FIRING, so it finds a fresh one.
    const bool coreOn = h.state == HOLDER_TAKING_UP || h.state == HOLDER_READY || h.state == HOLDER_FIRING ||
                        h.state == HOLDER_RAISING || h.state == HOLDER_DISCARDING;
    if (coreOn) {
        // The core takes new angles at every rebuild and does not follow the holders' spin.
        const f32 rx = f32(func_80058940(360)), ry = f32(func_80058940(360));
        func_80056A18(GameWord(sStep), rx, ry, 0.0f);
        sStep[12] = kCore[0], sStep[13] = kCore[1], sStep[14] = kCore[2];
        func_80056EA8(GameWord(sStep), base, GameWord(h.partMatrices[kCorePart]));
    }
    // The glow points go through the base matrix, so they stay put while the arms open.
    WorldPoint(h, h.partMatrices[kBase], D_8015C2D4, Point(h, kFlareGlow));
    WorldPoint(h, h.partMatrices[kBase], D_8015C2E0, Point(h, kFlareGlow + 12));
}

// ---------------------------------------------------------------------------
// Static Pulse.

constexpr u32 kPulseGlow = 1360, kInner = 1420, kOuter = 1424;
constexpr s32 kPulseModel = 5;
constexpr f32 kLeftInner[3] = {-25.192205f, 5.733908f, -14.96987f};
constexpr f32 kLeftOuter[3] = {-49.161522f, -1.0322852f, -0.0000267f};
constexpr f32 kRightInner[3] = {25.467533f, 5.763618f, -14.969849f};
constexpr f32 kRightOuter[3] = {49.024677f, -0.48653984f, -0.0000172f};

// Each outer arm is built on its inner arm, so the inner matrix must come first and the two turns
// add up. With inner at -30 and outer at -60, the left side turns 30 and then 60 degrees, 90 in
// all from the base, and the right side mirrors it.
void PulseMatrices(WeaponHolder& h) {
    const u32 base = GameWord(h.partMatrices[0]);
    HolderBase(h, base);
    const f32 i = Field<f32>(h, kInner), o = Field<f32>(h, kOuter);
    TurnedAt(GameWord(h.partMatrices[1]), -i, kLeftInner, base);
    TurnedAt(GameWord(h.partMatrices[2]), -o, kLeftOuter, GameWord(h.partMatrices[1]));
    TurnedAt(GameWord(h.partMatrices[3]), i, kRightInner, base);
    TurnedAt(GameWord(h.partMatrices[4]), o, kRightOuter, GameWord(h.partMatrices[3]));
    for (u32 k = 0; k < 5; ++k) WorldPoint(h, h.partMatrices[k], &D_8015C334[3 * k], Point(h, kPulseGlow + 12 * k));
}

}  // namespace

extern "C" {

void func_8011D57C(u32 holder, u32 /*predecessor*/) {
    WeaponHolder& h = HolderAt(holder);
    const u32 racer = h.owner;
    RacerState& r = RacerOf(racer);
    HolderCountdown(r);
    switch (h.state) {
    case HOLDER_TAKING_UP:
        if (HolderTakeUp(h)) {
            h.state = HOLDER_RAISING;
            // Raising starts from 0, whatever an earlier swing left in the field.
            Field<f32>(h, kSmokeProgress) = 0.0f;
            func_8005CFE0(126, r.player);
        }
        break;
    case HOLDER_RAISING:
        if (Unfold(h, 1.0f)) {
            MakeUsable(h, r);
            h.state = HOLDER_READY;
            ForViewer(r, 81, 1.0f);
        }
        break;
    case HOLDER_READY:
        if (Discarded(h, holder) || r.fireRequest == 0) break;
        // The whole smoking time is set now, though it is counted down only after the pods have
        // opened.
        h.phase = kSmokeTicks;
        h.state = HOLDER_FIRING;
        r.fireRequest = 0;
        Field<f32>(h, kSmokeProgress) = 0.0f;
        Field<s32>(h, kSmokeStep) = SMOKE_OPENING;
        ForViewer(r, 83, 0.8f);
        break;
    case HOLDER_FIRING: SmokeFiring(h, r, racer); break;
    case HOLDER_STOWING:
        r.stowTicks += kStowScore * Ticks();
        // The weapon is thrown off only when the pods have swung all the way back.
        if (Unfold(h, -1.0f)) ThrowStart(h, holder);
        break;
    case HOLDER_DROPPING:
    // Returns before the follow and the matrices, which must not touch a holder that is being
    // thrown away.
    case HOLDER_DISCARDING: func_80112674(holder, racer); return;
    default: break;
    }
    // Follow comes before the matrices because their glow points are placed by the holder's
    // position.
    Follow(holder, kModelHeight, kModelBack);
    if (h.h.viewMask != 0) SmokeMatrices(h, r);
}

void func_8011DE68(u32 viewRecord, u32 holder, s32 parity) {
    HolderDraw d;
    // A refused begin leaves without HolderDrawEnd, so the end is reached only after a begin that
    // succeeded.
    if (!HolderDrawBegin(d, viewRecord, holder)) return;
    WeaponHolder& h = HolderAt(holder);
    HolderLight(d, parity);
    HolderPart(d, 0, ModelList(kSmokeModel, 1));
    HolderPart(d, 1, ModelList(kSmokeModel, 2));
    // The glows come after the solid parts, in a section that HolderGlowBegin opens.
    HolderGlowBegin();
    for (u32 k = 0; k < 4; ++k) HolderGlow(d, Point(h, kSmokeGlow + 12 * k), 0.5f, kCyan);
    HolderDrawEnd(d);
}

void func_8011C930(u32 holder, u32 /*predecessor*/) {
    WeaponHolder& h = HolderAt(holder);
    const u32 racer = h.owner;
    RacerState& r = RacerOf(racer);
    s32& timer = Field<s32>(h, kSparkTimer);
    timer -= Ticks();
    if (timer <= 0) {
        // The timer is reloaded, not topped up, so ticks beyond zero are lost: at 3 ticks an
        // update the sparks step every second update, not every 4 ticks.
        timer = kSparkTicks;
        for (u32 n = 0; n < 2; ++n) {
            s32& i = Field<s32>(h, kSparkIndex + 4 * n);
            // Any index at or past the last point goes back to 0.
            i = i >= kSparkPoints - 1 ? 0 : i + 1;
        }
    }
    HolderCountdown(r);
    const s32 f = HolderBlend(D_8015BA34);
    f32& tilt = Field<f32>(h, kTilt);
    f32& lift = Field<f32>(h, kLift);
    bool release = false;
    switch (h.state) {
    case HOLDER_TAKING_UP:
        if (HolderTakeUp(h)) {
            h.state = HOLDER_READY;
            // Unlike MakeUsable, this leaves usesLeft as it is.
            r.heldCode = h.code;
            r.fireRequest = 0;
            func_8005CFE0(120, r.player);
            ForViewer(r, 81, 1.0f);
        }
        break;
    case HOLDER_READY:
        if (Discarded(h, holder) || r.fireRequest == 0) break;
        h.state = HOLDER_FIRING;
        r.fireRequest = 0;
        ForViewer(r, 83, 1.0f);
        break;
    case HOLDER_FIRING:
        r.weaponLock = kLockWhileFiring;
        // The target of 10 lies past the stop at 0, so the tilt crosses the stop and is then set
        // exactly onto it. The lift works the same way but has no test of its own; it is set when
        // the tilt arrives.
        tilt = func_80058A00(tilt, 10.0f, f32(f));
        lift = func_80058A00(lift, -10.0f, f32(f));
        if (tilt >= 0.0f) {
            tilt = 0.0f;
            lift = 0.0f;
            r.weaponLock = kLockWhileFiring;
            h.state = HOLDER_STOWING;
            r.fireRequest = 0;
            func_801114B8(racer);
            // Only noted here, since the release points need this update's position and matrices,
            // which are made after the switch.
            release = true;
        }
        break;
    case HOLDER_STOWING:
        r.stowTicks += kStowScore * Ticks();
        // The way back, again aimed beyond the stops: -40 for a stop at -30 and 30 for a stop at
        // 20. The tilt alone decides when the weapon is thrown off.
        tilt = func_80058A00(tilt, -40.0f, f32(f));
        lift = func_80058A00(lift, 30.0f, f32(f));
        if (tilt <= -30.0f) {
            tilt = -30.0f;
            lift = 20.0f;
            ThrowStart(h, holder);
        }
        break;
    case HOLDER_DROPPING:
    case HOLDER_DISCARDING: func_80112674(holder, racer); return;
    default: break;
    }
    Follow(holder, kModelHeight, kModelBack);
    // An unseen weapon needs no matrices, unless the mine is released in this update.
    if (h.h.viewMask == 0 && !release) return;
    MineMatrices(h, release);
    if (!release) return;
    static f32 sTips[2][3];
    // The translation of parts 1 and 2 is relative to the weapon, so its position is added to get
    // world points.
    for (int n = 0; n < 2; ++n) Store(sTips[n], Load(h.partMatrices[1 + n] + 12) + Load(h.h.pos));
    func_8013FC48(racer, GameWord(sTips[0]), GameWord(sTips[1]));
}

void func_8011CEE0(u32 viewRecord, u32 holder, s32 parity) {
    HolderDraw d;
    if (!HolderDrawBegin(d, viewRecord, holder)) return;
    WeaponHolder& h = HolderAt(holder);
    HolderLight(d, parity);
    HolderPart(d, 0, ModelList(kMineModel, 0));
    // The carried parts disappear from the moment of release, which is when the state becomes
    // HOLDER_STOWING.
    if (h.state != HOLDER_STOWING && h.state != HOLDER_DROPPING) {
        HolderPart(d, 1, ModelList(kMineModel, 1));
        HolderPart(d, 2, ModelList(kMineModel, 2));
    }
    HolderGlowBegin();
    // One glow for each running spark index, in different colours.
    HolderGlow(d, Point(h, kSpark), 0.5f, 0x0000FF);
    HolderGlow(d, Point(h, kSpark + 12), 0.5f, 0xFF0000);
    HolderDrawEnd(d);
}

void func_8011FE6C(u32 holder, u32 /*predecessor*/) {
    WeaponHolder& h = HolderAt(holder);
    const u32 racer = h.owner;
    RacerState& r = RacerOf(racer);
    HolderCountdown(r);
    const s32 f = HolderBlend(D_8015BA34);
    s32& step = Field<s32>(h, kLaunchStep);
    f32& launcher = Field<f32>(h, kLauncher);
    bool launch = false;
    switch (h.state) {
    case HOLDER_TAKING_UP:
        // The flare times its own taking up: at 384 a tick the phase passes 0x7FFF on the 86th
        // tick. It is then set to 0.
        h.phase += 384 * Ticks();
        if (h.phase > 0x7FFF) {
            h.phase = 0;
            MakeUsable(h, r);
            h.state = HOLDER_READY;
            // Step 0 keeps the holders together at the core; FlareMatrices tests this even outside
            // the firing state.
            step = 0;
            func_8005CFE0(133, r.player);
            ForViewer(r, 81, 1.0f);
        }
        Spin(h, false);
        break;
    case HOLDER_READY:
        if (Discarded(h, holder)) break;
        if (r.fireRequest != 0) {
            h.state = HOLDER_FIRING;
            r.fireRequest = 0;
            step = 0;
            ForViewer(r, 84, 1.0f);
        }
        Spin(h, true);
        break;
    case HOLDER_FIRING:
        r.weaponLock = kLockWhileFiring;
        // Step 0 winds the spin down, 1 opens the arms and launches, 2 runs the flash and 3 closes
        // the arms.
        switch (step) {
        case 0: {
            f32& y = Field<f32>(h, kSpinY);
            f32& z = Field<f32>(h, kSpinZ);
            y = func_80058A00(y, -10.0f, f32(f));
            z = func_80058A00(z, -10.0f, f32(f));
            // Only the y angle decides; z is set to 0 along with it, wherever it has got to.
            if (y <= 0.0f) {
                y = z = 0.0f;
                step = 1;
                ForViewer(r, 83, 0.8f);
            }
            break;
        }
        case 1:
            // Aimed at 50 so that the arms pass 45 and can be stopped exactly there.
            launcher = func_80058A00(launcher, 50.0f, f32(f));
            if (launcher >= 45.0f) {
                launcher = 45.0f;
                step = 2;
                r.weaponLock = kLockWhileFiring;
                // The phase now serves as the flash clock, which both the light and the drawn
                // flash read.
                h.phase = 0;
                launch = true;
            }
            break;
        case 2:
            h.phase += Ticks();
            if (h.phase > kFlashTicks - 1) {
                step = 3;
                h.phase = kFlashTicks;
            }
            break;
        case 3:
            launcher = func_80058A00(launcher, -10.0f, f32(f));
            if (launcher <= 0.0f) {
                launcher = 0.0f;
                h.state = HOLDER_STOWING;
                r.fireRequest = 0;
            }
            break;
        default: break;
        }
        break;
    case HOLDER_STOWING:
        r.stowTicks += kStowScore * Ticks();
        // The arms were closed in firing step 3, so the weapon is thrown off at once.
        ThrowStart(h, holder);
        break;
    case HOLDER_DROPPING:
    case HOLDER_DISCARDING: func_80112674(holder, racer); return;
    default: break;
    }
    Follow(holder, kModelHeight, kModelBack);
    // A launch needs the core matrix even when the weapon is out of view. The flash light further
    // down is therefore skipped for an unseen weapon after the launch update.
    if (h.h.viewMask == 0 && !launch) return;
    FlareMatrices(h);
    if (launch) {
        static f32 sLaunch[3];
        Store(sLaunch, Load(h.partMatrices[kCorePart] + 12) + Load(h.h.pos));
        func_8012A7FC(racer, GameWord(sLaunch));
    }
    if (h.state == HOLDER_FIRING && step == 2) {
        // The light record lies inside the holder at this byte offset, and HolderPushLight is
        // given the same offset.
        DynamicLight& light = *reinterpret_cast<DynamicLight*>(Point(h, kFlash));
        Store(light.pos, Load(h.h.pos));
        // The reach shrinks by 46 a tick, from 1500 at phase 0 to 74 at phase 31, and is stored
        // squared.
        const f32 reach = 1500.0f - 46.0f * f32(h.phase);
        light.reach2 = reach * reach;
        HolderPushLight(h, kFlash);
    }
}

void func_801206E0(u32 viewRecord, u32 holder, s32 parity) {
    HolderDraw d;
    if (!HolderDrawBegin(d, viewRecord, holder)) return;
    WeaponHolder& h = HolderAt(holder);
    const s32 step = Field<s32>(h, kLaunchStep);
    HolderLight(d, parity);
    HolderPart(d, kBase, ModelList(kFlareModel, 0));
    HolderPart(d, kArmLeft, ModelList(kFlareModel, 1));
    HolderPart(d, kArmRight, ModelList(kFlareModel, 2));
    // Set before the two holders so that both sides of their faces are drawn.
    HolderModel(d, kNoCulling, 0);
    HolderPart(d, kHolderLeft, ModelList(kFlareModel, 4));
    HolderPart(d, kHolderRight, ModelList(kFlareModel, 5));
    // The comparison relies on the numeric order of the states. The step limit hides the core once
    // the flare has left.
    const bool early = h.state <= HOLDER_FIRING && step <= 1;
    const ViewRecord& view = *GamePtr<ViewRecord>(viewRecord);
    const V3 core = Load(h.partMatrices[kCorePart] + 12) + Load(h.h.pos);
    if (early || h.state == HOLDER_DISCARDING) {
        const u32 matrix = EmitMatrixSlots(1);
        if (matrix != 0) {
            func_80056C2C(GameWord(h.partMatrices[kCorePart]), matrix, h.h.pos[0] - view.pos[0],
                          h.h.pos[1] - view.pos[1], h.h.pos[2] - view.pos[2]);
            DeferredTexture(D_801747D0[29]);
            HolderDeferred(kSubPrimColour, 0xFFFFFF00u | (u32(s32(d.scale * f32(d.alpha))) & 0xFF));
            const u32 s = u32(func_80058940(1024)) & 0xFFF, t = u32(func_80058940(1024)) & 0xFFF;
            // Both edges move by the same offset, so the window keeps its size while the texture
            // shifts at each draw.
            HolderDeferred(kSubTileSize | s << 12 | t, ((s + kSubTexels32) & 0xFFF) << 12 | ((t + kSubTexels32) & 0xFFF));
            HolderDeferred(kSubMatrixLoad, matrix);
            HolderDeferred(kSubCallList, ModelList(kFlareModel, 3));
        }
    }
    HolderGlowBegin();
    if (h.state == HOLDER_FIRING && step == 2) {
        DeferredTexture(D_801747D0[28]);
        // The flash loses 8 of alpha a tick while it grows: at phase 16 it has 128 before scaling
        // and a size of 5.8.
        const u32 alpha = u32(s32(f32(256 - 8 * h.phase) * d.scale)) & 0xFF;
        // A copy is changed so that the glows after it keep their own alpha. Its scale is 1
        // because the scale is already in the alpha.
        HolderDraw flash = d;
        flash.alpha = s32(alpha);
        flash.scale = 1.0f;
        const f32 at[3] = {core.x, core.y, core.z};
        HolderGlow(flash, at, 1.0f + 0.3f * f32(h.phase), 0xFFFFFF, GameWord(D_800B4040));
    }
    for (u32 n = 0; n < 2; ++n) HolderGlow(d, Point(h, kFlareGlow + 12 * n), 0.5f, kCyan);
    HolderDrawEnd(d);
}

void func_801229D8(u32 holder, u32 /*predecessor*/) {
    WeaponHolder& h = HolderAt(holder);
    const u32 racer = h.owner;
    RacerState& r = RacerOf(racer);
    HolderCountdown(r);
    const s32 f = HolderBlend(D_8015BA34);
    f32& inner = Field<f32>(h, kInner);
    f32& outer = Field<f32>(h, kOuter);
    switch (h.state) {
    case HOLDER_TAKING_UP:
        if (HolderTakeUp(h)) {
            h.state = HOLDER_RAISING;
            func_8005CFE0(119, r.player);
            ForViewer(r, 81, 1.0f);
            ForViewer(r, 83, 0.7f);
        }
        break;
    case HOLDER_RAISING:
        inner = func_80058A00(inner, -40.0f, f32(f));
        outer = func_80058A00(outer, -70.0f, f32(f));
        // The inner arms wait at their stop while the outer arms go on. Arrival of the outer arms
        // ends the raising and sets both angles exactly.
        if (inner <= -30.0f) inner = -30.0f;
        if (outer <= -60.0f) {
            inner = -30.0f;
            outer = -60.0f;
            MakeUsable(h, r);
            h.state = HOLDER_READY;
        }
        break;
    case HOLDER_READY:
        if (Discarded(h, holder) || r.fireRequest == 0) break;
        r.weaponLock = kLockWhileFiring;
        // Goes straight to stowing, with no firing state; the weapon is thrown off in the next
        // update.
        h.state = HOLDER_STOWING;
        r.fireRequest = 0;
        break;
    case HOLDER_STOWING:
        r.stowTicks += kStowScore * Ticks();
        ThrowStart(h, holder);
        break;
    case HOLDER_DROPPING:
    case HOLDER_DISCARDING: func_80112674(holder, racer); return;
    default: break;
    }
    // This weapon uses the other pair of model words for its mount.
    Follow(holder, kLowHeight, kLowBack);
    if (h.h.viewMask != 0) PulseMatrices(h);
}

void func_80122EA0(u32 viewRecord, u32 holder, s32 parity) {
    HolderDraw d;
    if (!HolderDrawBegin(d, viewRecord, holder)) return;
    WeaponHolder& h = HolderAt(holder);
    HolderLight(d, parity);
    HolderPart(d, 0, ModelList(kPulseModel, 0));
    HolderPart(d, 1, ModelList(kPulseModel, 1));
    // Parts 2 and 3 take lists 3 and 2: the matrices run inner, outer on each side, while the
    // lists hold both inner arms before the outer ones.
    HolderPart(d, 2, ModelList(kPulseModel, 3));
    HolderPart(d, 3, ModelList(kPulseModel, 2));
    HolderPart(d, 4, ModelList(kPulseModel, 4));
    HolderGlowBegin();
    for (u32 k = 0; k < 5; ++k) HolderGlow(d, Point(h, kPulseGlow + 12 * k), 1.0f, kCyan);
    HolderDrawEnd(d);
}

}  // extern "C"
