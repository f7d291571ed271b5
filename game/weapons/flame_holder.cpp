// The Flame Exhaust on the bike: two nozzles fitted to the exhausts that
// swing from the bike's rest angles to its open angles, burn for 600 ticks
// through the flame effect and swing back. Its motions are linear in the
// tick count, so it reads no blend table.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/sound/sound.h"
#include "game/weapons/exhaust_pods.h"
#include "game/weapons/holder_frame.h"
#include "game/weapons/shot_vec.h"
#include "game/weapons/weapons.h"
#include "zp2_data.h"

namespace {

using namespace shotvec;
using namespace exhaust;

// Flame Exhaust fields of the holder; the flame time shares the phase word.
constexpr u32 kTime = 1336, kLoop = 1340, kGlow = 1360, kRest = 1384, kOpen = 1392, kAngle = 1400,
              kProgress = 1408, kStep = 1412;
// Steps within HOLDER_FIRING, kept in the holder's kStep word.
enum : s32 { FLAME_OPENING, FLAME_BURNING, FLAME_CLOSING };
constexpr s32 kBurnTicks = 600, kLockWhileFiring = 15;
constexpr s32 kModel = 8;
constexpr f32 kGlowEnd[2][3] = {{-18.153574f, -0.091224f, 22.683691f}, {18.139019f, -0.000733f, 22.643259f}};
constexpr u32 kRed = 0xFF0000;

WeaponHolder& HolderAt(u32 w) { return *GamePtr<WeaponHolder>(w); }
RacerState& RacerOf(u32 w) { return *GamePtr<RacerState>(w); }
s32 Ticks() { return D_8017CC58; }

// Raising, opening, closing and stowing share one progress word. Each forward run needs it set to
// 0 beforehand; stowing runs it backwards from where closing left it.
bool Swing(WeaponHolder& h) { return exhaust::Swing(Field<f32>(h, kProgress), 1.0f); }

void Angles(WeaponHolder& h, u32 from, u32 to) { SwingAngles(h, Field<f32>(h, kProgress), from, to, kAngle); }

// Runs one update of the firing state. The lock is set afresh each time, so it cannot run out
// before the nozzles have closed.
void Firing(WeaponHolder& h, RacerState& r, u32 racer) {
    r.weaponLock = kLockWhileFiring;
    s32& step = Field<s32>(h, kStep);
    u32& loop = Field<u32>(h, kLoop);
    switch (step) {
    case FLAME_OPENING:
        if (Swing(h)) {
            step = FLAME_BURNING;
            // The flame effect starts only when the nozzles are fully open. It counts its own 600
            // ticks and the holder counts kTime beside it; neither tells the other to stop, so
            // kBurnTicks and the effect's length must agree.
            func_8012AB28(racer);
            func_8005E004(racer, 35);
            loop = 0;
        }
        // Runs after the swing, so the update that finishes the motion also sets the final angles.
        Angles(h, kRest, kOpen);
        break;
    case FLAME_BURNING: {
        s32& left = Field<s32>(h, kTime);
        left -= Ticks();
        if (left >= 1) {
            // The loop's handle lives in the holder because the sound call takes its address. It
            // must be 0 before the first call, and a handle that is still set is stopped when the
            // burn ends.
            func_8005E09C(racer, 33, 0x10000, GameWord(&loop), 1.0f);
            break;
        }
        // Closing is a forward run again, from 0 with the two angle sets exchanged.
        Field<f32>(h, kProgress) = 0.0f;
        step = FLAME_CLOSING;
        func_8005E004(racer, 34);
        ForViewer(r, 83, 0.8f);
        if (loop != 0) func_8005CE14(loop);
        loop = 0;
        break;
    }
    case FLAME_CLOSING:
        if (Swing(h)) {
            h.state = HOLDER_STOWING;
            // Drops a press made while the weapon was firing.
            r.fireRequest = 0;
        }
        Angles(h, kOpen, kRest);
        break;
    default: break;
    }
}

// Builds each nozzle's matrix and the world point of its glow, which the draw reads later.
void Matrices(WeaponHolder& h, const RacerState& r) {
    alignas(8) static f32 sBase[16], sNozzle[16], sPoint[3], sGlow[3];
    HolderBase(h, GameWord(sBase));
    for (s32 n = 0; n < 2; ++n) {
        const V3 at = PodAt(h, r, n, Field<f32>(h, kProgress));
        func_80056980(GameWord(sNozzle), Field<f32>(h, kAngle + 4 * u32(n)));
        sNozzle[12] = at.x, sNozzle[13] = at.y, sNozzle[14] = at.z;
        func_80056EA8(GameWord(sNozzle), GameWord(sBase), GameWord(h.partMatrices[n]));
        Store(sPoint, Load(kGlowEnd[n]));
        func_800576FC(GameWord(h.partMatrices[n]), GameWord(sPoint), GameWord(sGlow));
        // The part matrices leave out the holder's position, so it is added here. The two points
        // of 12 bytes fill 1360 to 1383, right up to kRest.
        Store(&Field<f32>(h, kGlow + 12 * u32(n)), Load(sGlow) + Load(h.h.pos));
    }
}

// The model starts with a table of 4-byte list addresses. Gives 0 while the model is not loaded.
u32 ModelList(s32 list) {
    const u32 model = D_8017CA50[kModel];
    return model != 0 ? GameLoad32(model + 4u * u32(list)) : 0;
}

}  // namespace

extern "C" {

void func_8011AAF0(u32 holder, u32 /*predecessor*/) {
    WeaponHolder& h = HolderAt(holder);
    const u32 racer = h.owner;
    RacerState& r = RacerOf(racer);
    HolderCountdown(r);
    switch (h.state) {
    case HOLDER_TAKING_UP:
        if (HolderTakeUp(h)) {
            h.state = HOLDER_RAISING;
            Field<f32>(h, kProgress) = 0.0f;
            func_8005CFE0(124, r.player);
        }
        break;
    case HOLDER_RAISING:
        if (Swing(h)) {
            // The racer holds the weapon and its uses only once the nozzles are fully raised. A
            // request made before that is cleared.
            r.heldCode = h.code;
            r.usesLeft = Uses(h.code);
            r.fireRequest = 0;
            h.state = HOLDER_READY;
            ForViewer(r, 81, 1.0f);
        }
        break;
    case HOLDER_READY:
        // A discard is looked at before a fire request, so it wins when both are set.
        if (h.discardRequest != 0) {
            h.state = HOLDER_DISCARDING;
            func_80112500(holder, racer);
            break;
        }
        if (r.fireRequest == 0) break;
        // Set at the press but counted down only in FLAME_BURNING, so the opening swing takes
        // nothing off the 600 ticks.
        Field<s32>(h, kTime) = kBurnTicks;
        h.state = HOLDER_FIRING;
        r.fireRequest = 0;
        Field<f32>(h, kProgress) = 0.0f;
        Field<s32>(h, kStep) = FLAME_OPENING;
        ForViewer(r, 83, 0.8f);
        break;
    case HOLDER_FIRING: Firing(h, r, racer); break;
    case HOLDER_STOWING:
        if (!exhaust::Swing(Field<f32>(h, kProgress), -1.0f)) break;
        h.state = HOLDER_DROPPING;
        func_80112500(holder, racer);
        break;
    case HOLDER_DROPPING:
    // Returns at once, so the holder is neither moved nor given matrices after this call.
    case HOLDER_DISCARDING: func_80112674(holder, racer); return;
    default: break;
    }
    HolderFollow(holder, ModelWord(r, kModelHeight), ModelWord(r, kModelBack));
    // Skipped when no view shows the holder; its matrices and glow points then keep their old
    // values.
    if (h.h.viewMask != 0) Matrices(h, r);
}

void func_8011B2F0(u32 viewRecord, u32 holder, s32 parity) {
    HolderDraw d;
    if (!HolderDrawBegin(d, viewRecord, holder)) return;
    WeaponHolder& h = HolderAt(holder);
    HolderLight(d, parity);
    HolderPart(d, 0, ModelList(1));
    HolderPart(d, 1, ModelList(2));
    HolderGlowBegin();
    // Uses the world points stored by Matrices, so the update has to run before the draw.
    for (u32 n = 0; n < 2; ++n) HolderGlow(d, &Field<f32>(h, kGlow + 12 * n), 1.0f, kRed);
    HolderDrawEnd(d);
}

}  // extern "C"
