// A dropped Laser Mine: a turret that falls to the road, then for its life
// sweeps a target point across the track a thousand units further back and
// fires a laser shot at it every sixth tick, and ends as a medium explosion.
// On a moving track block it keeps its place in the block's own frame.
#include <cstddef>
#include <utility>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "game/weapons/effect_lights.h"
#include "game/weapons/shot_vec.h"
#include "game/weapons/weapons.h"
#include "zp2_data.h"

namespace {

using namespace shotvec;

constexpr s32 kModelSlot = 23;
// The gap counts the ticks waited, so a shot and its wait take six. A mine that has landed from
// the start fires 600 / 6 = 100 times.
constexpr s32 kLife = 600, kShotGap = 5, kFlashTicks = 3;
constexpr f32 kSweepSpeed = 20.0f;  // target, per tick
constexpr f32 kBack = 100.0f;  // each of the ten steps back along the route
constexpr f32 kDropRise = 18.547226f, kLandRise = 27.820839f, kMuzzle = 11.914634f;
constexpr f32 kLost = 3072.0f;
constexpr f32 kScale = 1.5f, kFlashScale = 3.0f;
constexpr u32 kMatrixLoad = 0xDA380003, kCallList = 0xDE000000, kPrimColour = 0xFA000000;

EffectSlot& Slot(u32 word) { return *GamePtr<EffectSlot>(word); }
LaserMineWork& Work(u32 word) { return *reinterpret_cast<LaserMineWork*>(Slot(word).work); }
RacerState& Racer(u32 word) { return *GamePtr<RacerState>(word); }

// Masking to the low bit gives 0 or 1 whatever else side holds, and that picks the entry in the
// tracker's point, forward, sideAxis and down.
s32 Side(const PositionTracker& t) { return t.side & 1; }

// Only the next update is redirected; the running one goes on. That is why func_80139F24 compares
// e.update after Fall to learn that the mine has ended.
void Finish(EffectSlot& e) { e.update = GameWord(reinterpret_cast<const void*>(&func_800FFC78)); }

// A point through one of the block's transforms; without a block the
// identity.
V3 Through(u32 block, const f32 (TrackBlockData::*transform)[16], V3 p) {
    if (block == 0) return p;
    // The routine takes its addresses as 32-bit words, so the points pass through static buffers.
    // The next call overwrites them; returning the result by value lets a caller hold several
    // converted points at once.
    static f32 sIn[3], sOut[3];
    Store(sIn, p);
    func_800576FC(GameWord(GamePtr<TrackBlockData>(block)->*transform), GameWord(sIn), GameWord(sOut));
    return Load(sOut);
}
V3 ToWorld(u32 block, V3 p) { return Through(block, &TrackBlockData::localToWorld, p); }

// The tracker from the kept words.
PositionTracker& Tracker(const LaserMineWork& w) {
    // One tracker is shared by all calls, so a new call resets what an earlier reference sees.
    // Whatever is not restored here is zero: point, forward and sideAxis mean nothing until
    // func_800F1604 has run on it.
    static PositionTracker sTracker;
    sTracker = PositionTracker{};
    sTracker.side = w.side.value;
    sTracker.section[0] = w.section0.value;
    sTracker.section[1] = w.section1.value;
    sTracker.lapProgress = u32(w.progress);
    return sTracker;
}
// Saves just what Tracker restores. Progress loses everything above its low 16 bits: 0x12345 is
// kept as 0x2345.
void Keep(LaserMineWork& w, const PositionTracker& t) {
    w.side.Set(t.side);
    w.section0.Set(t.section[0]);
    w.section1.Set(t.section[1]);
    w.progress = s32(t.lapProgress & 0xFFFF);
}

// One tick of the sweep and the gun.
void Tick(EffectSlot& e, LaserMineWork& w) {
    // Lowered before a shot can set it, so the 3 from a shot lasts through that tick and then runs
    // 2, 1, 0.
    if (w.flash > 0) w.flash -= 1;
    Store(w.target, Load(w.target) + Load(w.targetVel));
    w.moved += kSweepSpeed;
    // The distance moved decides the turn, and snapping to the end discards the overshoot so that
    // errors don't add up. With a length of 410 the 21st tick reaches 420, and the target is put
    // back on the end at 410. The end must be picked before towardsEnd1 flips.
    if (w.moved >= w.length) {
        Store(w.target, Load(w.towardsEnd1 == 1 ? w.end1 : w.end2));
        w.towardsEnd1 = 1 - w.towardsEnd1;
        w.moved = 0.0f;
        Store(w.targetVel, Load(w.targetVel) * -1.0f);
    }
    if (w.countdown > 0) {
        w.countdown -= 1;
        return;
    }
    w.countdown = kShotGap;
    w.flash = kFlashTicks;
    const V3 from = ToWorld(w.block, Load(e.pos)), to = ToWorld(w.block, Load(w.target));
    static ShotRequest sRequest;
    static f32 sFrom[3];
    // The direction is measured from the mine's own position and not normalised, while the shot
    // starts kMuzzle further along up, so its line runs parallel to the one from mine to target.
    Store(sRequest.dir, to - from);
    Store(sRequest.up, Load(w.up));
    Store(sRequest.pos, from + Load(w.up) * kMuzzle);
    sRequest.trackSide = w.side.value;
    sRequest.trackSection0 = w.section0.value;
    sRequest.trackSection1 = w.section1.value;
    sRequest.trackDist = w.progress;
    sRequest.owner = -1;
    sRequest.speed = 0.0f;
    Store(sFrom, from);
    func_8010D09C(GameWord(&sRequest), GameWord(sFrom), 5, 0);
}

void Fall(u32 record) {
    EffectSlot& e = Slot(record);
    LaserMineWork& w = Work(record);
    const s32 ticks = D_8017CC58;
    PositionTracker& t = Tracker(w);
    static f32 sPrevious[3], sGravity[3];
    static CollisionHit sHit;
    // The old position is needed as the start of the collision test below. All ticks are taken in
    // one step, moving before gravity is added: 2 ticks move by 2 x fall, then add 2 x gravity.
    Store(sPrevious, Load(e.pos));
    Store(e.pos, Load(e.pos) + Load(w.fall) * f32(ticks));
    func_800F1604(GameWord(&t), GameWord(e.pos), GameWord(sGravity));
    Store(w.fall, Load(w.fall) + Load(sGravity) * f32(ticks));
    sHit = CollisionHit{};
    func_800FDA98(GameWord(sPrevious), GameWord(e.pos), 1, GameWord(&sHit));
    const s32 s = Side(t);
    if (sHit.kind < 0) {
        if (Length(Load(e.pos) - Load(t.point[s])) > kLost) Finish(e);
    } else {
        w.block = sHit.block;
        if (sHit.kind == 15) {
            Finish(e);
        } else if (sHit.kind == 0) {
            w.landed = 1;
            // If the cross product can't be normalised, the previous up stays. Up is settled
            // before the position because the rise off the surface uses it.
            V3 up = Cross(Load(t.sideAxis[s]), Load(t.forward[s]));
            if (Normalise(up)) Store(w.up, up);
            Store(w.forward, Load(t.forward[s]));
            Store(e.pos, Through(w.block, &TrackBlockData::worldToLocal, Load(e.pos)) + Load(w.up) * kLandRise);
        }
    }
    // Kept whatever the outcome, so the next Fall resumes the route tracking from here.
    Keep(w, t);
}

}  // namespace

extern "C" {

// Returns the new record, or 0 when no slot was given, in which case nothing has been set up.
u32 func_80139840(u32 racer, u32 dropPoint) {
    RacerState& r = Racer(racer);
    const u32 record = func_800FF954(r.heldCode);
    if (record == 0) return 0;
    EffectSlot& e = Slot(record);
    LaserMineWork& w = Work(record);
    e.update = GameWord(reinterpret_cast<const void*>(&func_80139F24));
    e.draw = GameWord(reinterpret_cast<const void*>(&func_8013A6A8));
    const V3 drop = Load(GamePtr<f32>(dropPoint));
    Store(e.pos, drop);
    static PositionTracker sTracker;
    static f32 sPoint[3], sDown[3];
    PositionTracker& t = sTracker;
    // Works on a copy, so walking back leaves the racer's tracker alone. Keep runs before the
    // walk: the mine remembers the place it was dropped, not the target's.
    t = r.tracker;
    Keep(w, t);
    Store(w.fall, Load(t.down[Side(t)]));
    Store(w.up, Load(w.fall) * -1.0f);
    Store(w.forward, Load(t.forward[Side(t)]));
    // Each step starts from the route point the previous call found, so ten short steps follow a
    // bend that a single long one would cut across.
    for (s32 k = 0; k < 10; ++k) {
        Store(sPoint, Load(t.point[Side(t)]) - Load(t.forward[Side(t)]) * kBack);
        func_800F1604(GameWord(&t), GameWord(sPoint), GameWord(sDown));
    }
    const V3 p = Load(t.point[Side(t)]), x = Load(t.sideAxis[Side(t)]);
    Store(w.end1, p + x * t.extentNeg);
    Store(w.end2, p - x * t.extentPos);
    // Runs from end2 to end1, so a positive velocity along it heads for end1.
    const V3 span = Load(w.end1) - Load(w.end2);
    w.length = Length(span);
    w.moved = 0.0f;
    // A track without width gives the target nowhere to go: it stays put.
    V3 unit = span;
    if (!Normalise(unit)) unit = V3{0, 0, 0};
    const V3 to1 = drop - Load(w.end1), to2 = drop - Load(w.end2);
    // Starts at the end nearer the drop, end2 on a tie, and heads for the other. With squared
    // distances of 10000 to end2 and 90000 to end1, it starts at end2 at +20 a tick.
    if (Dot(to2, to2) <= Dot(to1, to1)) {
        Store(w.target, Load(w.end2));
        w.towardsEnd1 = 1;
        Store(w.targetVel, unit * kSweepSpeed);
    } else {
        Store(w.target, Load(w.end1));
        w.towardsEnd1 = 0;
        Store(w.targetVel, unit * -kSweepSpeed);
    }
    w.countdown = kShotGap;
    w.flash = 0;
    w.landed = 0;
    w.life = kLife;
    static f32 sFrom[3];
    static CollisionHit sHit;
    // The test starts 200 lengths of the route's down vector above the drop point and ends at it.
    // A hit means the mine counts as landed and never goes through Fall.
    const V3 from = drop - Load(w.fall) * 200.0f;
    Store(sFrom, from);
    sHit = CollisionHit{};
    func_800FDA98(GameWord(sFrom), GameWord(e.pos), 1, GameWord(&sHit));
    if (sHit.kind >= 0) {
        Store(e.pos, from + Load(w.up) * kDropRise);
        w.landed = 1;
    }
    w.block = sHit.kind >= 0 ? sHit.block : 0;
    const u32 lights = GameWord(&w.lights);
    func_8004E594(lights);
    func_800F1B64(lights, GameWord(&t));
    func_8009B718(racer, record, 0);
    func_8005E004(racer, 51);
    return record;
}

void func_80139F24(u32 record, u32 /*previous*/) {
    EffectSlot& e = Slot(record);
    LaserMineWork& w = Work(record);
    const s32 ticks = D_8017CC58;
    if (w.landed == 0) {
        Fall(record);
        if (e.update != GameWord(reinterpret_cast<const void*>(&func_80139F24))) return;
    }
    // Tested again rather than joined with an else, so a mine that lands in this update also
    // sweeps in it.
    if (w.landed != 0)
        for (s32 k = 0; k < ticks; ++k) Tick(e, w);
    // Falling uses up life too: 30 ticks in the air leave 570 for the sweep. A mine ended by Fall
    // has already returned, so it makes no explosion.
    w.life -= ticks;
    if (w.life <= 0) {
        Finish(e);
        static f32 sAt[3];
        Store(sAt, ToWorld(w.block, Load(e.pos)));
        func_80101474(0, GameWord(sAt), GameWord(w.forward), GameWord(w.up));
    }
    func_800FFAFC(record);
    // Sweep, shots and life are done by now and don't depend on a view; only the matrices for
    // drawing are skipped.
    if (e.viewMask == 0) return;
    const V3 f = Through(w.block, &TrackBlockData::rotation, Load(w.forward));
    const V3 u = Through(w.block, &TrackBlockData::rotation, Load(w.up));
    const V3 at = ToWorld(w.block, Load(e.pos)), target = ToWorld(w.block, Load(w.target));
    func_80058294(GameWord(w.body), f.x, f.y, f.z, u.x, u.y, u.z);
    // Twelve values are the first three rows; the fourth, the translation, must stay unscaled.
    for (s32 i = 0; i < 12; ++i) w.body[i] *= kScale;
    // Points from the target back to the gun, the reverse of the shot's direction, just as sFacing
    // in the draw is built from the view's reversed direction.
    const V3 aim = at + u * kMuzzle - target;
    func_80058294(GameWord(w.gun), aim.x, aim.y, aim.z, u.x, u.y, u.z);
    for (s32 i = 0; i < 12; ++i) w.gun[i] *= kScale;
    if (w.flash > 0) {
        static const f32 kMuzzlePoint[3] = {-0.002417f, 11.91433f, 32.293858f};
        // The gun matrix already holds the 1.5 scale, so the point 32.3 out along the barrel ends
        // up about 48.4 out. The matrix has no translation, hence the mine's position is added
        // after.
        func_800576FC(GameWord(w.gun), GameWord(kMuzzlePoint), GameWord(w.flashPoint));
        Store(w.flashPoint, Load(w.flashPoint) + at);
    }
    Store(w.world, at);
}

void func_8013A6A8(u32 viewRecord, u32 record, s32 parity) {
    LaserMineWork& w = Work(record);
    const ViewRecord& view = *GamePtr<ViewRecord>(viewRecord);
    EffectLights(GameWord(&w.lights), w.world, parity);
    EmitCommand(kCallList, D_80093B08);
    EmitCommand(kCallList, GameWord(D_80160280));
    const u32 model = D_8017CA50[kModelSlot];
    // Matrices are placed relative to the view position, so each view needs its own slots.
    const V3 rel = Load(w.world) - Load(view.pos);
    // The second values are byte offsets into the model's table of list addresses. The body goes
    // first, so with one slot left it is the gun that is missing.
    for (const auto& [m, list] : {std::pair<f32*, u32>{w.body, 4u}, std::pair<f32*, u32>{w.gun, 0u}}) {
        const u32 slot = EmitMatrixSlots(1);
        if (slot == 0) return;  // the pool is full: the rest is not drawn
        func_80056C2C(GameWord(m), slot, rel.x, rel.y, rel.z);
        EmitCommand(kMatrixLoad, slot);
        EmitCommand(kCallList, model != 0 ? GameLoad32(model + list) : 0);
    }
    if (w.flash <= 0) return;
    const u32 slot = EmitMatrixSlots(1);
    if (slot == 0) return;
    alignas(8) static f32 sFacing[16];
    // Built from the view's own axes, so the flash faces the screen wherever the gun points.
    func_80058294(GameWord(sFacing), view.pos[0] - view.lookAt[0], view.pos[1] - view.lookAt[1],
                  view.pos[2] - view.lookAt[2], view.up[0], view.up[1], view.up[2]);
    for (s32 i = 0; i < 12; ++i) sFacing[i] *= kFlashScale;
    const V3 flash = Load(w.flashPoint) - Load(view.pos);
    func_80056C2C(GameWord(sFacing), slot, flash.x, flash.y, flash.z);
    EmitCommand(kMatrixLoad, slot);
    EmitCommand(kPrimColour, 0x00FFFFFFu);
    EmitCommand(kCallList, GameWord(D_8015BC00));
    EmitCommand(kCallList, GameWord(D_8015BBB0));
}

}  // extern "C"
