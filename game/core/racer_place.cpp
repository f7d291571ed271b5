// Putting a racer on the track: its body points from the model and the
// heading, its sub-records started again and its race fields reset.
#include <cmath>
#include <initializer_list>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/track/track.h"
#include "game/weapons/weapons.h"
#include "zp2_data.h"

namespace {

// The model record's two body points, in model space.
constexpr u32 kModelFront = 52, kModelRear = 64;

void Copy3(f32* to, const f32* from) {
    for (int i = 0; i < 3; ++i) to[i] = from[i];
}

void Set3(f32* to, f32 x, f32 y, f32 z) {
    to[0] = x;
    to[1] = y;
    to[2] = z;
}

// Expects state and bikeData to be set, as SetUpRacer does: the nitro count depends on the first,
// and w788 is read through the second.
void ResetFields(RacerState& r) {
    const s32 mode = D_80182EA8.setup.mode;
    r.riderAnim = 5;
    r.riderAnimTime = 0;
    for (f32* v : {r.frontVel, r.rearVel, r.frontVel2, r.lean}) Set3(v, 0.0f, 0.0f, 0.0f);
    // Must follow the loop that zeroes rearVel, so that zeros are copied.
    Copy3(r.rearVel2, r.rearVel);
    r.rev = 0.0f;
    r.w392 = 0;
    r.laneState = 0;
    r.lapStartFrame = -1;
    r.backCrossings = 0;
    // -1 stands for no time, the same mark func_80056424 writes for a racer without a pace.
    for (s32& t : r.lapTimes) t = -1;
    r.score = mode == 4 ? 10800 : 0;
    r.eventFlags = 0;
    for (u8& b : r.pad721) b = 0;
    r.w724 = r.overtakes = 0;
    r.boost = 0.0f;
    r.hitShake = 0;
    // The state is tested first: a computer racer gets 6 even in mode 1, where others get 1;
    // outside mode 1 they get 3. Only that many slots are then set to -1.
    const s32 count = r.state == kRacerComputer ? 6 : mode == 1 ? 1 : 3;
    r.nitroCount = r.nitroSlots = count;
    for (s32 i = 0; i < count; ++i) r.nitroSlot[i] = -1;
    r.contactKind = 0;
    r.energy = 100.0f;
    r.w788 = GamePtr<u32>(r.bikeData)[6];
    r.gunEnergy = 100.0f;
    r.w800 = 0;
    r.heldCode = 60;
    r.pendingCode = -1;
    r.fireRequest = 0;
    r.w1080 = 1;
    r.finished = 0;
    r.finishFrame = -1;
    r.lastLapTime = -1;
    r.frontMemoTicks = r.rearMemoTicks = 0;
    r.warpMark = -1;
    r.soundFrame = 0;
    r.loopSound = 0;
    r.loopVolume = 0;
    r.loopPitch = 1.0f;
    r.podCount = 0;
    r.tint = 0.0f;
    r.jamTicks = 0.0f;
    r.wreckCount = 0;
    r.aiFireWait = 0;
    // +1380 to +1415, the view link among them.
    r.started = 0;
    r.view = 0;
    r.bumpLock = r.bumped = r.warping = r.w1400 = 0;
    r.wheelTurn = r.forwardSpeed = 0.0f;
    r.aiFireDelay = 0;
    r.warpState = 0;
    r.recordTicks = r.lapShowTicks = r.finishTicks = 0;
    r.raceDone = 0;
    r.lastFireFrame = r.lastHitFrame = -1;
    r.contactTicks = r.stowTicks = r.weaponLock = 0;
    r.aiGunTimer = 1020;
    r.aiGunMode = 0;
    r.rearGun = r.accelerateHeld = r.reverseSteer = 0;
    r.speedEffect = 0.0f;
    r.pendingTicks = 0;
    r.wedgeTicks = 0;
    // D_8017C958 must already hold this race's value, which func_80052F5C stores. A race without
    // the start sequence gives 1, as VehicleRecord does.
    r.vehicleKind = D_8017C958 != 0 ? 1 : 0;
}

}  // namespace

extern "C" {

void func_8005252C(u32 racer, u32 heading, u32 position, s32 search) {
    RacerState& r = *GamePtr<RacerState>(racer);
    // A racer without a model has no body points to place, so its record is left untouched, race
    // fields included.
    if (r.model == 0) return;
    const f32* h = GamePtr<f32>(heading);
    const f32* p = GamePtr<f32>(position);

    f32 o[16];
    func_80058294(GameWord(o), h[0], h[1], h[2], 0.0f, 1.0f, 0.0f);
    // The position goes into the matrix's translation row after the heading has filled the rest,
    // so both body points come out at the racer's place on the track.
    Copy3(o + 12, p);
    func_800576FC(GameWord(o), r.model + kModelFront, GameWord(r.frontPoint));
    func_800576FC(GameWord(o), r.model + kModelRear, GameWord(r.rearPoint));

    Set3(r.up, 0.0f, 1.0f, 0.0f);
    Copy3(r.prevUpFront, r.up);
    Copy3(r.prevUpRear, r.up);
    f32 body[3];
    for (int i = 0; i < 3; ++i) body[i] = r.frontPoint[i] - r.rearPoint[i];
    // The model's two points must differ, as the forward vector is divided by this length. Front
    // (0, 0, 30) and rear (0, 0, -10) give length 40, forward (0, 0, 1) and position (0, 0, 10).
    r.bodyLength = std::sqrt(body[0] * body[0] + body[1] * body[1] + body[2] * body[2]);
    for (int i = 0; i < 3; ++i) r.forward[i] = body[i] / r.bodyLength;
    for (int i = 0; i < 3; ++i) r.position[i] = (r.rearPoint[i] + r.frontPoint[i]) * 0.5f;

    // The remembered points all start at the new place; otherwise they would still describe where
    // the racer stood before.
    Copy3(r.frontPoint2, r.frontPoint);
    Copy3(r.rearPoint2, r.rearPoint);
    Copy3(r.frontSweepFrom, r.frontPoint);
    Copy3(r.rearSweepFrom, r.rearPoint);
    Copy3(r.frontLastSweep, r.frontPoint);
    Copy3(r.rearLastSweep, r.rearPoint);

    func_8004E594(GameWord(&r.lights));
    func_8004E5D8(GameWord(r.gravity));
    // The tracker is set from the rear point before func_800F1604 below is given it.
    func_8004EF78(GameWord(r.rearPoint), GameWord(&r.tracker), search);
    // The route's down vector is not the racer's: +664 keeps its start value.
    f32 down[3];
    func_800F1604(GameWord(&r.tracker), GameWord(r.rearPoint), GameWord(down));
    func_800EEC78(GameWord(&r.lights));
    for (CollisionHit* hit : {&r.rearHit, &r.frontHit, &r.frontHitMemo, &r.rearHitMemo}) func_8004F2F0(GameWord(hit));

    // A racer placed again keeps the objects it already has.
    if (r.created == 0) {
        // SetUpRacer zeroes created, so both objects are made at the first placing after it.
        r.holder = func_801114CC(racer);
        r.mainGun = func_801304A8(racer);
        r.created = 1;
    }

    for (int i = 0; i < 3; ++i) r.heading[i] = r.frontPoint[i] - r.rearPoint[i];
    func_80056788(GameWord(&r.heading[0]), GameWord(&r.heading[1]), GameWord(&r.heading[2]));
    Copy3(r.aim, r.heading);
    // Side is worked out from heading and up, so both must be final by this point.
    func_80057B74(GameWord(r.heading), GameWord(r.up), GameWord(r.side));
    func_80056788(GameWord(&r.side[0]), GameWord(&r.side[1]), GameWord(&r.side[2]));

    ResetFields(r);
}

}  // extern "C"
