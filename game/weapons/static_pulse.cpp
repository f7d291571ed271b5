// The Static Pulse: an electric wave that runs 100 a tick along the route in
// its firer's direction of travel for 600 ticks, as wide as the track,
// jamming the weapons and scrambling the steering of every other player it
// touches. Drawn as six shrinking, fading rings along its recent path.
#include <algorithm>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "game/weapons/item_effects.h"
#include "game/weapons/shot_vec.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "zp2_data.h"

namespace {

using namespace shotvec;

constexpr s16 kPulseType = 17;
// The shrink begins one tick before the sound's fade-out: both are compared with the countdown,
// the first by >= and the second by <.
constexpr s16 kLife = 600, kCameraEnd = 16, kShrink = 33, kFadeOut = 32;
constexpr f32 kSpeed = 100.0f, kWidthPerScale = 70.0f, kJam = 240.0f;
constexpr s32 kTrail = 6, kTrailSteps = 12, kHitShake = 10;
constexpr s32 kRingModel = 5, kRingList = 5;
// The draw uses 11 setup commands of the 16 allowed for, then five a ring and the end.
constexpr s32 kCommands = 16 + kTrail * 5 + 1;
constexpr u32 kTextureOn = 0xD7000002, kHalfScale = 0x80008000;
constexpr u32 kTileCorner = (31u << 2) << 12 | 31u << 2;

EffectSlot& Slot(u32 word) { return *GamePtr<EffectSlot>(word); }
RacerState& Racer(u32 word) { return *GamePtr<RacerState>(word); }

s32 Side(const PositionTracker& t) { return t.side & 1; }

// The three parts of an entry are written together because Rings takes a ring's axes and the draw
// its place from the same index.
void Trail(PulseWork& w, s32 i, V3 pos, V3 forward, V3 down) {
    Store(w.trailPos[i], pos);
    Store(w.trailForward[i], forward);
    Store(w.trailDown[i], down);
}

// The entry k rings behind the newest.
s32 TrailEntry(const PulseWork& w, s32 k) { return ((w.trail / 2 - k) % kTrail + kTrail) % kTrail; }

// Game words for the route calls, kept off the stack.
PositionTracker sTracker;
// Shared by every pulse, so nothing here may be relied on after the function that filled it
// returns.
alignas(8) f32 sPoint[3], sDown[3], sHeading[3];
alignas(8) f32 sPos[3], sMotion[3];

// One tick of life, in order: countdown, route step, trail entry, then size. The reach handed back
// is that of the last tick run.
void Tick(EffectSlot& e, PulseWork& w, u32 record, f32& reach) {
    w.countdown -= 1;
    // Exact tests work because the countdown drops by one at a time; each fires on a single tick
    // even when a frame runs several.
    if (w.countdown == 0) e.update = EffectCode(&func_800FFC78);
    if (w.countdown == kCameraEnd) func_8009B7FC(record);

    // The tracker is rebuilt from the side and sections kept in the work area, then those are
    // saved back after the step.
    sTracker = PositionTracker{};
    sTracker.side = w.side;
    sTracker.section[0] = w.section[0];
    sTracker.section[1] = w.section[1];
    Store(sPoint, Load(w.routePoint) + Load(w.vel));
    Store(sHeading, Load(w.vel));
    func_800F3840(GameWord(&sTracker), GameWord(sPoint), GameWord(sDown), GameWord(sHeading));
    // Read again after the route call, which may have changed the side.
    const s32 side = Side(sTracker);
    // The route's forward is turned round for a pulse fired backwards; without the sign it would
    // reverse after its first step.
    const f32 sign = w.backwards != 0 ? -1.0f : 1.0f;
    const V3 forward = Load(sTracker.forward[side]) * sign;
    Store(w.routePoint, Load(sTracker.point[side]));
    Store(w.vel, forward * kSpeed);
    w.side = sTracker.side;
    w.section[0] = sTracker.section[0];
    w.section[1] = sTracker.section[1];
    w.progress = s32(sTracker.lapProgress & 0xFFFF);

    // The counter runs 0 to 11 and its half picks the entry, so each entry is rewritten on two
    // ticks and the six rings span 12.
    w.trail = s16(w.trail + 1 == kTrailSteps ? 0 : w.trail + 1);
    // The drawn position is drawn towards the route point by func_80058A00 and kept apart from it,
    // so the route step does not depend on the smoothing.
    for (int i = 0; i < 3; ++i) e.pos[i] = func_80058A00(e.pos[i], w.routePoint[i], 512.0f);
    Trail(w, w.trail / 2, Load(e.pos), forward, Load(sDown));

    // The nearer of the two track extents sets both the hit radius and the ring size: a reach of
    // 350 aims for a scale of 5. In the last 32 ticks the target is 0 and the rings shrink.
    reach = std::min(sTracker.extentPos, sTracker.extentNeg);
    const f32 target = w.countdown >= kShrink ? reach / kWidthPerScale : 0.0f;
    w.scale = func_80058A00(w.scale, target, 256.0f);
    w.scroll = s16(w.scroll - 2);
}

// Reach is 0 in a frame that ran no tick, since the update starts it there.
void Jam(const EffectSlot& e, const PulseWork& w, f32 reach) {
    const V3 at = Load(e.pos);
    const u32 progress = u32(w.progress);
    // Just the racers chained in the two buckets found from the pulse's progress are tested, not
    // the whole field.
    for (u32 head : {func_800F7FA8(progress), func_800F7FC8(progress)})
        for (u32 q = head; q != 0; q = Racer(q).bucketNext) {
            RacerState& r = Racer(q);
            // The negated comparison also skips a NaN distance, and the firer is passed over by
            // player number.
            if (r.player == w.owner || !(Length(Load(r.position) - at) <= reach)) continue;
            // Set rather than added, so staying inside the wave renews the 240 ticks without
            // piling them up.
            r.jamTicks = kJam;
            r.hitShake = kHitShake;
            r.lastHitFrame = s32(D_80091E74);
        }
}

// Each older ring is three quarters the size of the one before: a scale of 4 gives 4, 3, 2.25 and
// so on. Up is the stored down negated.
void Rings(PulseWork& w) {
    f32 s = w.scale;
    for (s32 k = 0; k < kTrail; ++k, s *= 0.75f) {
        const s32 i = TrailEntry(w, k);
        const f32* f = w.trailForward[i];
        const f32* g = w.trailDown[i];
        func_80058294(GameWord(w.ring[k]), f[0], f[1], f[2], -g[0], -g[1], -g[2]);
        // The first 12 floats are the three axis rows; the last row is left unscaled.
        for (s32 c = 0; c < 12; ++c) w.ring[k][c] *= s;
    }
}

}  // namespace

extern "C" {

void func_8012BFA8(u32 racer) {
    const u32 record = func_800FF954(kPulseType);
    if (record == 0) return;
    RacerState& r = Racer(racer);
    EffectSlot& e = Slot(record);
    PulseWork& w = WorkOf<PulseWork>(e);
    e.update = EffectCode(&func_8012C390);
    e.draw = EffectCode(&func_8012CA04);
    e.drawFlags |= 1;
    Store(e.pos, Load(r.frontPoint));
    w.owner = r.player;
    w.scale = 0.5f;
    w.scroll = 0;
    w.trail = 0;
    w.countdown = kLife;

    // A copy, so that moving the pulse's start does not disturb the firer's own tracker.
    std::memcpy(&sTracker, &r.tracker, sizeof sTracker);
    const s32 start = Side(sTracker);
    Store(sPoint, Load(sTracker.point[start]) + Load(sTracker.forward[start]) * kSpeed);
    func_800F1604(GameWord(&sTracker), GameWord(sPoint), GameWord(sDown));
    const s32 side = Side(sTracker);
    w.side = sTracker.side;
    w.section[0] = sTracker.section[0];
    w.section[1] = sTracker.section[1];
    // Read by the first hit test, which may come before any route step.
    w.progress = s32(sTracker.lapProgress & 0xFFFF);
    Store(w.routePoint, Load(sTracker.point[side]));

    // All six entries start at the firer, so the older rings have a valid place and facing before
    // the trail has filled.
    for (s32 i = 0; i < kTrail; ++i) Trail(w, i, Load(r.frontPoint), Load(r.heading), Load(r.up));
    for (int i = 0; i < 3; ++i) e.pos[i] = func_80058A00(e.pos[i], w.routePoint[i], 512.0f);
    const V3 forward = Load(sTracker.forward[side]);
    Trail(w, 0, Load(e.pos), forward, Load(sDown));
    Store(w.vel, forward);

    const s32 own = Side(r.tracker);
    // The sign of the racer's heading against the route decides the direction once, for the
    // pulse's whole life.
    w.backwards = Dot(Load(r.tracker.forward[own]), Load(r.heading)) < 0.0f ? 1 : 0;
    if (w.backwards != 0) {
        Store(w.vel, forward * -1.0f);
        // Entry 0 was stored with the route's forward just above, so it needs turning along with
        // the velocity.
        Store(w.trailForward[0], forward * -1.0f);
    }
    func_8005E004(racer, 66);
    func_8009B718(racer, record, 0);
}

void func_8012C390(u32 record, u32 /*previous*/) {
    EffectSlot& e = Slot(record);
    PulseWork& w = WorkOf<PulseWork>(e);
    const s32 t = D_8017CC58;
    // Kept before the ticks move the pulse; the sound's motion is the change over the frame
    // divided by its ticks.
    const V3 before = Load(e.pos);
    f32 reach = 0.0f;
    for (s32 tick = 0; tick < t; ++tick) Tick(e, w, record, reach);

    if (w.countdown > 0) {
        Store(sPos, Load(e.pos));
        // The console divided by the ticks even in a frame that had none.
        Store(sMotion, t > 0 ? (Load(e.pos) - before) * (1.0f / f32(t)) : V3{0, 0, 0});
        // The fade joins full volume without a jump: 32 * 2048 is 0x10000, 31 gives 63488 and 16
        // gives half.
        const s32 volume = w.countdown < kFadeOut ? s32(w.countdown) * 2048 : 0x10000;
        func_8005E1B4(GameWord(sPos), GameWord(sMotion), 78, volume, GameWord(&e.sound), 1.0f);
    }
    // Hits are tested once a frame, after all its ticks, at the final position.
    Jam(e, w, reach);
    func_800FFAFC(record);
    if (e.viewMask != 0) Rings(w);
}

void func_8012CA04(u32 viewRecord, u32 record, s32 /*parity*/) {
    EffectSlot& e = Slot(record);
    const PulseWork& w = WorkOf<PulseWork>(e);
    const ViewRecord& view = *GamePtr<ViewRecord>(viewRecord);
    // Left in place if there is no room for the commands, so the record still has a list to run.
    e.displayList = SubListEnd();
    const u32 at = EmitData(8u * kCommands);
    if (at == 0) return;
    SubList list(at, kCommands);
    e.displayList = at;
    // A 32 x 32 16-bit texture fills 256 words of texture memory, so the second starts right
    // behind the first.
    list.Texture(D_801747D0[66], 0);
    list.Texture(D_801747D0[67], 256);
    list.Put(kSubCallList, GameWord(D_80093A98));
    list.Put(kSubCallList, GameWord(D_8015D0A8));
    list.Put(kTextureOn, kHalfScale);
    u32 s = u16(w.scroll);
    u32 q = u32(func_80058940(1024));
    const u32 ring = EffectModelList(kRingModel, kRingList);
    for (s32 k = 0; k < kTrail; ++k) {
        const s32 i = TrailEntry(w, k);
        const u32 slot = EmitMatrixSlots(1);
        // Without a matrix just this ring is dropped; both scroll values still advance below for
        // the next one.
        if (slot != 0) {
            const V3 rel = Load(w.trailPos[i]) - Load(view.pos);
            func_80056C2C(GameWord(w.ring[k]), slot, rel.x, rel.y, rel.z);
            list.Put(kSubMatrixLoad, slot);
            list.Put(kSubTileSize | (s & 0xFFF) << 12, kTileCorner);
            list.Put(kSubTileSize | (q & 0xFFF), 1u << 24 | kTileCorner);
            // Opacity falls by 32 a ring, from 255 at the newest to 95 at the sixth.
            list.Put(kSubPrimColour, 0xFFFFFF00u | u32(255 - 32 * k));
            list.Put(kSubCallList, ring);
        }
        // Rings alternate between s and 64 - s; a value that wraps below zero is harmless as 12
        // bits are kept.
        s = 64 - s;
        q = u32(func_80058940(1024));
    }
    list.Put(kSubEndList, 0);
}

}  // extern "C"
