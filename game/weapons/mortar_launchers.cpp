// The two launchers that fire a series of rounds by themselves once the fire
// button was pressed: the Mortar lobs its 2, 4, 6 or 8 shells forward, one a
// recoil; the Rear Maxibolt raises a spinning eight-barrel gun and fires 30
// bolts backwards from it.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/weapons/flash_glow.h"
#include "game/weapons/holder_frame.h"
#include "game/weapons/shot_vec.h"
#include "game/weapons/weapons.h"
#include "port/interp/interp.h"
#include "zp2_data.h"

namespace {

using namespace shotvec;

constexpr s32 kLockWhileFiring = 15;

WeaponHolder& HolderAt(u32 w) { return *GamePtr<WeaponHolder>(w); }
RacerState& RacerOf(u32 w) { return *GamePtr<RacerState>(w); }
s32 Ticks() { return D_8017CC58; }

// Here f is a fraction of 4096, and 4096 would land on the target. A partial step only nears the
// target, so callers aim past the value they test for: the recoil heads for -30 and counts as
// finished at -25.
f32 Ease(f32 x, f32 target, s32 f) { return func_80058A00(x, target, f32(f)); }

// Row-vector products: the leftmost factor applies first.
alignas(8) f32 sLocal[16], sStep[16], sOrientation[16];  // in game memory for the maths calls
// The result may overwrite m: MaxiboltMatrices passes sLocal as both first factor and output.
void Then(u32 m, u32 next, u32 out) { func_80056EA8(m, next, out); }
// Overwrites the translation row and leaves the rotation alone, so the part turns about its own
// origin first and is then placed at x, y, z. Call it after the rotation has been filled in.
void Translated(u32 m, f32 x, f32 y, f32 z) {
    f32* f = GamePtr<f32>(m);
    f[12] = x, f[13] = y, f[14] = z;
}

// A point of the model through a part matrix, plus the weapon's position.
void PlacedPoint(const WeaponHolder& h, s32 part, const f32* point, f32* out) {
    static f32 sIn[3], sOut[3];  // in game memory for the maths call
    std::memcpy(sIn, point, sizeof sIn);
    // The part matrices carry orientation and offsets relative to the weapon, not its world
    // position, which is why h.h.pos is added afterwards.
    func_800576FC(GameWord(h.partMatrices[part]), GameWord(sIn), GameWord(sOut));
    for (s32 k = 0; k < 3; ++k) out[k] = sOut[k] + h.h.pos[k];
}

// Mortar fields.
constexpr u32 kLightA = 1360, kLightB = 1412, kPitch = 1464, kRear = 1468, kFront = 1472, kFlaps = 1476,
              kRecoil = 1480, kShells = 1484, kStep = 1488, kBlinkBit = 1496, kBlinkTimer = 1500;
constexpr s32 kMortarModel = 14;
constexpr s32 kBlinkTicks = 30;
// A firing runs 0, 1, then 4, 5, 6 once for each shell, and ends with 7. MortarFiring has no case
// for 2 or 3 and would stay stuck in them.
enum : s32 { MORTAR_OPENING = 0, MORTAR_AIMING = 1, MORTAR_LAUNCH = 4, MORTAR_RECOIL = 5, MORTAR_RETURN = 6,
             MORTAR_CLOSING = 7 };

struct Part {
    u32 axis;  // 0 about X, 2 about Z
    u32 angle;  // field of the angle
    // Multiplies the shared angle, so the two barrels of a pair can read one field and swing
    // apart: kFront at 65 turns one by 65 and the other by -65.
    f32 sign;
    f32 x, y, z;
};
// The flaps and the barrel pairs on the base, right-hand ones mirrored.
constexpr Part kMortarParts[6] = {
    {0, kFlaps, 1.0f, -18.401033f, 8.748234f, -49.51136f},    {0, kFlaps, 1.0f, 18.5882f, 8.7276f, -49.768604f},
    {2, kFront, 1.0f, -18.401033f, 15.590603f, -87.29969f},   {2, kFront, -1.0f, 18.5882f, 15.569967f, -87.55693f},
    {2, kRear, 1.0f, -18.401033f, 15.43128f, -25.058409f},    {2, kRear, -1.0f, 18.5882f, 15.410646f, -25.315655f},
};

// Builds the matrices from the root outwards: pitch and holder orientation give the base, and the
// other seven parts are all multiplied by that base, so it has to be finished first.
void MortarMatrices(WeaponHolder& h) {
    const u32 base = GameWord(h.partMatrices[0]);
    HolderBase(h, GameWord(sOrientation));
    func_80056850(GameWord(sLocal), HolderField<f32>(h, kPitch));
    Then(GameWord(sLocal), GameWord(sOrientation), base);
    // The sign flips here: a recoil of -25 moves the barrel block to +25 on Z, away from its
    // muzzle end at Z -100.
    func_80056A90(GameWord(sLocal), 0.0f, 0.0f, -HolderField<f32>(h, kRecoil));
    Then(GameWord(sLocal), base, GameWord(h.partMatrices[1]));
    // The six table rows fill part matrices 2 to 7, after the base (0) and the barrel block (1).
    for (s32 k = 0; k < 6; ++k) {
        const Part& p = kMortarParts[k];
        const f32 angle = p.sign * HolderField<f32>(h, p.angle);
        if (p.axis == 0)
            func_80056850(GameWord(sLocal), angle);
        else
            func_80056980(GameWord(sLocal), angle);
        Translated(GameWord(sLocal), p.x, p.y, p.z);
        Then(GameWord(sLocal), base, GameWord(h.partMatrices[2 + k]));
    }
}

// The shell leaves the barrel block's muzzle along the barrel.
void LaunchShell(const WeaponHolder& h) {
    static constexpr f32 kBreech[3] = {0.0f, 20.0f, 0.0f}, kMuzzle[3] = {0.0f, 20.0f, -100.0f};
    f32 p0[3], p1[3];
    // Both points go through part 1, so its matrix must be current. Their difference cancels the
    // recoil offset and the weapon's position, leaving just the barrel's direction.
    PlacedPoint(h, 1, kBreech, p0);
    PlacedPoint(h, 1, kMuzzle, p1);
    static f32 sOrigin[3], sDir[3];
    Store(sOrigin, Load(p1));
    V3 d = Load(p1) - Load(p0);
    // With a zero direction the shell gets no launch speed of its own, only the racer's speed
    // along its heading.
    if (!Normalise(d)) d = V3{0.0f, 0.0f, 0.0f};
    Store(sDir, d);
    // The shell's effect type is taken from the racer's heldCode, so that must still hold this
    // weapon's code. Position and aim are copied during the call, which lets the static buffers be
    // reused.
    func_80125458(h.owner, GameWord(sOrigin), GameWord(sDir));
}

// The lights sit on the two flaps, parts 2 and 3. The blink bit picks one of two points for each:
// bit 0 reads floats 0 to 2 of the table, bit 1 floats 3 to 5. Needs the matrices from
// MortarMatrices.
void MortarLights(WeaponHolder& h) {
    const s32 bit = HolderField<s32>(h, kBlinkBit) & 1;
    PlacedPoint(h, 2, &D_8015BEB4[3 * bit], HolderField<DynamicLight>(h, kLightA).pos);
    PlacedPoint(h, 3, &D_8015BECC[3 * bit], HolderField<DynamicLight>(h, kLightB).pos);
}

// Firing, step by step; true on the frame a shell leaves.
bool MortarFiring(WeaponHolder& h, RacerState& r, u32 racer, s32 c, s32 e) {
    // Written again on each firing update, so the lock is back at 15 whatever has counted it down
    // since the last one.
    r.weaponLock = kLockWhileFiring;
    f32 &flaps = HolderField<f32>(h, kFlaps), &pitch = HolderField<f32>(h, kPitch), &rear = HolderField<f32>(h, kRear);
    f32 &front = HolderField<f32>(h, kFront), &recoil = HolderField<f32>(h, kRecoil);
    s32& step = HolderField<s32>(h, kStep);
    switch (step) {
    case MORTAR_OPENING:
        flaps = Ease(flaps, 90.0f, c);
        pitch = Ease(pitch, 20.0f, c);
        rear = Ease(rear, 70.0f, c);
        // The front pair starts to open once the rear pair has reached 50, so the two movements
        // overlap.
        if (rear >= 50.0f) {
            step = MORTAR_AIMING;
            HolderViewerSound(r, racer, 83, 1.0f);
        }
        break;
    case MORTAR_AIMING:
        flaps = Ease(flaps, 90.0f, c);
        pitch = Ease(pitch, 20.0f, c);
        // Held back from 65 on, so the rear pair waits near its final angle while the front pair
        // catches up.
        if (rear < 65.0f) rear = Ease(rear, 70.0f, c);
        front = Ease(front, 70.0f, c);
        if (front >= 65.0f) {
            // Snaps the parts to exact angles, so the shells of a series leave with the same pitch
            // however uneven the updates were.
            pitch = 20.0f;
            rear = front = 65.0f;
            flaps = 90.0f;
            step = MORTAR_LAUNCH;
        }
        break;
    // The step advances before returning, so each pass through the loop reports one launch only.
    case MORTAR_LAUNCH: step = MORTAR_RECOIL; return true;
    case MORTAR_RECOIL:
        recoil = Ease(recoil, -30.0f, e);
        if (recoil <= -25.0f) {
            recoil = -25.0f;
            step = MORTAR_RETURN;
        }
        break;
    case MORTAR_RETURN:
        recoil = Ease(recoil, 10.0f, e);
        if (recoil >= 0.0f) {
            recoil = 0.0f;
            s32& shells = HolderField<s32>(h, kShells);
            // Counted after the barrel has come back, not at the launch. A count of 2 gives
            // launch, recoil, return, launch, recoil, return, then closing; a count of 0 would
            // still fire once.
            shells -= 1;
            step = shells > 0 ? MORTAR_LAUNCH : MORTAR_CLOSING;
        }
        break;
    case MORTAR_CLOSING:
        rear = Ease(rear, -10.0f, c);
        pitch = Ease(pitch, -5.0f, c);
        // Both pairs start closing from 65, so copying the rear angle folds them together. The
        // flaps stay at 90 until the stowing state lowers them.
        front = rear;
        if (rear <= 0.0f) {
            front = pitch = rear = 0.0f;
            h.state = HOLDER_STOWING;
            // Drops the request that started the firing, together with any press made during it.
            r.fireRequest = 0;
        }
        break;
    default: break;
    }
    return false;
}

// Rear Maxibolt fields.
constexpr u32 kMuzzleLight = 1360, kFlash = 1412, kSinceBolt = 1436, kBolts = 1440, kBoltStep = 1444,
              kRaise = 1448, kTilt = 1452, kSpin = 1456, kSpinSpeed = 1460, kScroll = 1464;
constexpr s32 kMaxiboltModel = 21;
// Part 0 is the base, parts 1 to 8 are the barrels and part 9 is the muzzle flash.
constexpr s32 kBarrels = 8, kFlashPart = 9;
constexpr s32 kBoltsPerFiring = 30, kBoltGap = 12;
constexpr s32 kCameraEventType = 7;
enum : s32 { BOLT_SPIN_UP = 0, BOLT_WAIT = 1, BOLT_FLASH = 2, BOLT_SPIN_DOWN = 3 };

// MaxiboltMatrices and the draw function both ask this. They must agree, because the flash matrix
// that gets drawn is built only while this holds.
bool Flashing(WeaponHolder& h) {
    const s32 step = HolderField<s32>(h, kBoltStep);
    return h.state == HOLDER_FIRING && (step == BOLT_WAIT || step == BOLT_FLASH);
}

void NewFlash(WeaponHolder& h) {
    s32* scroll = &HolderField<s32>(h, kScroll);
    // The fourth word climbs from -64 at 8 a tick and is held at 0, so it arrives after 8 ticks,
    // within the 12-tick gap between bolts.
    scroll[0] = 0, scroll[1] = 64, scroll[2] = 0, scroll[3] = -64;
    f32* flash = &HolderField<f32>(h, kFlash);
    flash[0] = flash[1] = flash[2] = 0.05f;
}

void MaxiboltFiring(WeaponHolder& h, u32 holder, RacerState& r, u32 racer, s32 c, s32 c2, s32 e) {
    r.weaponLock = kLockWhileFiring;
    const s32 t = Ticks();
    f32 &tilt = HolderField<f32>(h, kTilt), &speed = HolderField<f32>(h, kSpinSpeed);
    f32* flash = &HolderField<f32>(h, kFlash);
    s32* scroll = &HolderField<s32>(h, kScroll);
    s32 &step = HolderField<s32>(h, kBoltStep), &bolts = HolderField<s32>(h, kBolts);
    switch (step) {
    case BOLT_SPIN_UP:
        // Gains 0.2 a tick up to 10, which from the resting 0.5 takes 48 ticks. The gain happens
        // in this step alone, so if the tilt finishes sooner the gun fires at the speed reached by
        // then.
        speed = std::min(speed + 0.2f * f32(t), 10.0f);
        tilt = Ease(tilt, -120.0f, c);
        if (tilt < -110.0f) {
            tilt = -110.0f;
            step = BOLT_WAIT;
        }
        break;
    case BOLT_WAIT: {
        // The flash's wide axis swaps from bolt to bolt.
        const bool even = bolts % 2 == 0;
        // The first bolt has a count of 30, so it is even: the first axis heads for 0.075 and the
        // second for 0.025. At 29 they change places.
        flash[0] = Ease(flash[0], even ? 0.075f : 0.025f, c2);
        flash[1] = Ease(flash[1], even ? 0.025f : 0.075f, c2);
        scroll[2] += 4 * t;
        scroll[3] = std::min(scroll[3] + 8 * t, 0);
        scroll[1] += 2 * t;
        s32& since = HolderField<s32>(h, kSinceBolt);
        since += t;
        if (since >= kBoltGap) {
            // Ticks beyond the gap are dropped, not carried over, and one update fires one bolt at
            // most. Time spent in BOLT_FLASH doesn't count towards the next gap.
            since = 0;
            step = BOLT_FLASH;
            func_8010D09C(racer, 0, 0, 1);
        }
        break;
    }
    case BOLT_FLASH:
        for (s32 k = 0; k < 3; ++k) flash[k] = Ease(flash[k], 0.01f, e);
        // Only the first axis decides when the flash is over. Its target of 0.01 lies below the
        // limit, so the limit is really crossed.
        if (flash[0] <= 0.02f) {
            step = BOLT_WAIT;
            // Counted once the flash has shrunk, so 30 shots are fired before the count reaches 0
            // and the spin-down starts.
            bolts -= 1;
            if (bolts > 0) {
                NewFlash(h);
            } else {
                step = BOLT_SPIN_DOWN;
                HolderViewerSound(r, racer, 81, 1.0f);
            }
        }
        break;
    case BOLT_SPIN_DOWN:
        // Loses 0.1 a tick but never falls below the resting speed of 0.5. From 10 that takes 95
        // ticks, and the stowing state carries on if the tilt closes first.
        speed = std::max(speed - 0.1f * f32(t), 0.5f);
        tilt = Ease(tilt, 10.0f, c);
        if (tilt >= 0.0f) {
            tilt = 0.0f;
            h.state = HOLDER_STOWING;
            func_8009B8DC(s32(holder));
        }
        break;
    default: break;
    }
}

void MaxiboltMatrices(WeaponHolder& h) {
    const u32 base = GameWord(h.partMatrices[0]);
    HolderBase(h, GameWord(sOrientation));
    func_80056980(GameWord(sLocal), HolderField<f32>(h, kSpin));
    Translated(GameWord(sLocal), 0.0f, 0.0f, 50.0f);
    func_80056850(GameWord(sStep), HolderField<f32>(h, kRaise));
    // The gun spins about its own axis, moves 50 along Z, and is then turned by the raise angle.
    // The raise therefore swings the whole gun about a pivot 50 away from it.
    Then(GameWord(sLocal), GameWord(sStep), GameWord(sLocal));
    Then(GameWord(sLocal), GameWord(sOrientation), base);
    // Each barrel is the one before turned 45 degrees about the spin axis.
    func_80056850(GameWord(sLocal), HolderField<f32>(h, kTilt));
    // Set after the tilt, so each barrel tilts about its own hinge, about 22.4 off the spin axis.
    Translated(GameWord(sLocal), 0.0f, 22.436335f, 4.551693f);
    func_80056980(GameWord(sStep), 45.0f);
    for (s32 k = 0; k < kBarrels; ++k) {
        // The turn accumulates in sLocal: barrel 0 is left as it is, barrel 1 stands at 45
        // degrees, barrel 2 at 90, and eight of them close the circle.
        if (k > 0) Then(GameWord(sLocal), GameWord(sStep), GameWord(sLocal));
        Then(GameWord(sLocal), base, GameWord(h.partMatrices[1 + k]));
    }
    if (!Flashing(h)) return;
    DynamicLight& light = HolderField<DynamicLight>(h, kMuzzleLight);
    static constexpr f32 kMuzzle[3] = {0.0f, 0.0f, 10.0f};
    PlacedPoint(h, 0, kMuzzle, light.pos);
    std::copy(h.upDir, h.upDir + 3, light.dir);
    HolderPushLight(h, kMuzzleLight);
    const f32* flash = &HolderField<f32>(h, kFlash);
    constexpr f32 kTwoThirds = 2.0f / 3.0f;
    func_80056E5C(GameWord(sLocal), flash[0] * kTwoThirds, flash[1] * kTwoThirds, flash[2] * kTwoThirds);
    Translated(GameWord(sLocal), 0.0f, 0.0f, 65.0f);
    // Uses the orientation rather than the base, so the flash doesn't spin with the barrels.
    Then(GameWord(sLocal), GameWord(sOrientation), GameWord(h.partMatrices[kFlashPart]));
}

}  // namespace

extern "C" {

// Updates the Mortar by state, then blinks, follows the racer and rebuilds the matrices. The
// launch comes after those because it reads the barrel matrix of this same update.
void func_801126FC(u32 holder, u32) {
    WeaponHolder& h = HolderAt(holder);
    const u32 racer = h.owner;
    RacerState& r = RacerOf(racer);
    const s32 c = HolderBlend(D_8015BA34), e = HolderBlend(D_8015BADC);
    HolderCountdown(r);
    bool launch = false;
    switch (h.state) {
    case HOLDER_TAKING_UP:
        if (!HolderTakeUp(h)) break;
        // Clears presses made before the weapon was up, so it can't fire the moment it becomes
        // ready.
        r.fireRequest = 0;
        r.heldCode = h.code;
        h.state = HOLDER_READY;
        func_8005CFE0(115, r.player);
        HolderViewerSound(r, racer, 81, 1.0f);
        break;
    case HOLDER_READY:
        // Read only while ready, and it wins over a fire request. Once firing starts the weapon
        // goes on to stowing and dropping and does not return to this state.
        if (h.discardRequest != 0) {
            h.state = HOLDER_DISCARDING;
            func_80112500(holder, racer);
        } else if (r.fireRequest != 0) {
            h.state = HOLDER_FIRING;
            HolderField<s32>(h, kStep) = MORTAR_OPENING;
            HolderViewerSound(r, racer, 83, 1.0f);
        }
        break;
    case HOLDER_FIRING: launch = MortarFiring(h, r, racer, c, e); break;
    case HOLDER_STOWING: {
        f32& flaps = HolderField<f32>(h, kFlaps);
        flaps = Ease(flaps, -10.0f, c);
        if (flaps <= 0.0f) {
            h.state = HOLDER_DROPPING;
            func_80112500(holder, racer);
            flaps = 0.0f;
        }
        break;
    }
    case HOLDER_DROPPING:
    case HOLDER_DISCARDING: func_80112674(holder, racer); break;
    default: break;
    }
    s32& timer = HolderField<s32>(h, kBlinkTimer);
    timer -= Ticks();
    if (timer < 1) {
        // Restarts from the full 30 ticks instead of carrying the overshoot. The countdown runs in
        // every state, not just while firing.
        timer = kBlinkTicks;
        HolderField<s32>(h, kBlinkBit) ^= 1;
    }
    HolderFollow(holder, HolderModelWord(r, 160), HolderModelWord(r, 164) + 55.0f);
    // An unseen launcher still needs its barrel to launch from.
    if (h.h.viewMask != 0 || launch) {
        MortarMatrices(h);
        MortarLights(h);
    }
    if (launch) LaunchShell(h);
    // Tested after the switch, so a holder that has become idle in this update adds no lights.
    if (h.state != HOLDER_IDLE) {
        HolderPushLight(h, kLightA);
        HolderPushLight(h, kLightB);
    }
}

void func_80112FE8(u32 viewRecord, u32 holder, s32 parity) {
    // Maps part numbers to the model's display lists, whose order differs: part 2 draws list 6 and
    // part 4 draws list 3.
    static constexpr s32 kLists[8] = {0, 1, 6, 7, 3, 5, 2, 4};
    HolderDraw d;
    if (!HolderDrawBegin(d, viewRecord, holder)) return;
    WeaponHolder& h = HolderAt(holder);
    HolderLight(d, parity);
    for (s32 k = 0; k < 8; ++k) {
        zp2_mtx_id(GameWord(h.partMatrices[k]), viewRecord, 2000);
        HolderPart(d, k, HolderModelList(kMortarModel, kLists[k]));
    }
    HolderGlowBegin();
    for (const u32 at : {kLightA, kLightB}) {
        const DynamicLight& light = HolderField<DynamicLight>(h, at);
        // Packs the colour as 0xRRGGBB, so red 255, green 128, blue 0 gives 0xFF8000.
        HolderGlow(d, light.pos, 1.0f, u32(light.red) << 16 | u32(light.green) << 8 | light.blue);
    }
    HolderDrawEnd(d);
}

// Updates the Rear Maxibolt. Unlike the Mortar it has a raising state between being taken up and
// being ready, and it accepts fire requests only once that has finished.
void func_8011363C(u32 holder, u32) {
    WeaponHolder& h = HolderAt(holder);
    const u32 racer = h.owner;
    RacerState& r = RacerOf(racer);
    const s32 c = HolderBlend(D_8015BA34), c2 = HolderBlend(D_8015BA88), e = HolderBlend(D_8015BADC);
    HolderCountdown(r);
    f32 &raise = HolderField<f32>(h, kRaise), &tilt = HolderField<f32>(h, kTilt), &speed = HolderField<f32>(h, kSpinSpeed);
    switch (h.state) {
    case HOLDER_TAKING_UP:
        if (!HolderTakeUp(h)) break;
        h.state = HOLDER_RAISING;
        func_8005CFE0(131, r.player);
        HolderViewerSound(r, racer, 81, 1.0f);
        break;
    case HOLDER_RAISING:
        raise = Ease(raise, 10.0f, c);
        if (raise > 0.0f) {
            raise = 0.0f;
            r.heldCode = h.code;
            r.fireRequest = 0;
            h.state = HOLDER_READY;
            HolderViewerSound(r, racer, 82, 1.0f);
        }
        break;
    case HOLDER_READY:
        if (h.discardRequest != 0) {
            h.state = HOLDER_DISCARDING;
            func_80112500(holder, racer);
        } else if (r.fireRequest != 0) {
            h.state = HOLDER_FIRING;
            // Cleared at the start of the firing; the counters and flash below are reset here as
            // well, before MaxiboltFiring first reads them.
            r.fireRequest = 0;
            HolderField<s32>(h, kSinceBolt) = 0;
            HolderField<s32>(h, kBolts) = kBoltsPerFiring;
            HolderField<s32>(h, kBoltStep) = BOLT_SPIN_UP;
            NewFlash(h);
            func_8009B86C(racer, s32(holder), GameWord(&r.tracker), kCameraEventType);
        }
        break;
    case HOLDER_FIRING: MaxiboltFiring(h, holder, r, racer, c, c2, e); break;
    case HOLDER_STOWING:
        speed = std::max(speed - 0.1f * f32(Ticks()), 0.5f);
        // Aims for 10 but is capped at 0, so the barrels close fully without passing their rest
        // angle.
        tilt = std::min(Ease(tilt, 10.0f, c2), 0.0f);
        raise = Ease(raise, -100.0f, c);
        if (raise < -90.0f) {
            raise = -90.0f;
            tilt = 0.0f;
            speed = 0.5f;
            h.state = HOLDER_DROPPING;
            func_80112500(holder, racer);
        }
        break;
    case HOLDER_DROPPING:
    case HOLDER_DISCARDING: func_80112674(holder, racer); break;
    default: break;
    }
    // The speed is in degrees a tick and is applied in every state, so the barrels keep turning
    // slowly at 0.5 even when the gun isn't firing.
    HolderField<f32>(h, kSpin) += f32(Ticks()) * speed;
    HolderFollow(holder, HolderModelWord(r, offsetof(VehicleModel, rearMountHeight)),
                 HolderModelWord(r, offsetof(VehicleModel, rearMountBack)) - 50.0f);
    // Bolts are fired with the racer alone, not a barrel matrix, so an unseen gun can skip this.
    if (h.h.viewMask != 0) MaxiboltMatrices(h);
}

void func_80113F74(u32 viewRecord, u32 holder, s32 parity) {
    HolderDraw d;
    if (!HolderDrawBegin(d, viewRecord, holder)) return;
    WeaponHolder& h = HolderAt(holder);
    HolderLight(d, parity);
    HolderPart(d, 0, HolderModelList(kMaxiboltModel, 0));
    for (s32 k = 0; k < kBarrels; ++k) HolderPart(d, 1 + k, HolderModelList(kMaxiboltModel, 1));
    if (Flashing(h)) {
        const ViewRecord& view = *GamePtr<ViewRecord>(viewRecord);
        const u32 matrix = EmitMatrixSlots(1);
        // Space for the commands is requested only if a matrix slot was granted. If either is
        // refused the flash is left out and the gun is still drawn.
        const u32 at = matrix != 0 ? EmitData(8u * kFlashGlowCommands) : 0;
        if (at != 0) {
            func_80056C2C(GameWord(h.partMatrices[kFlashPart]), matrix, h.h.pos[0] - view.pos[0],
                          h.h.pos[1] - view.pos[1], h.h.pos[2] - view.pos[2]);
            SubList list(at, kFlashGlowCommands);
            // The flash fades with the holder's scale: 0.5 gives an alpha of 127 in the low byte
            // of the colour.
            const u32 alpha = u32(s32(255.0f * d.scale)) & 0xFF;
            FlashGlow(list, matrix, 0xFF00FF00u | alpha, &HolderField<s32>(h, kScroll));
        }
    }
    HolderDrawEnd(d);
}

}  // extern "C"
