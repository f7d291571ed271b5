// The Leader Missile: one effect record that chases a guide point it pushes
// along the route ahead of itself, turns straight at the race leader once it
// is close on the same stretch, and ends in a large explosion near the leader.
#include <algorithm>
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "game/weapons/shot_vec.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "zp2_data.h"

namespace {

using namespace shotvec;

constexpr f32 kTopSpeed = 110.0f;
// Both limits are squared so that Dist2 can be compared without a square root. The blast radius
// equals the top speed: the sphere is 220 units across and a tick at top speed covers 110, so a
// shot through its middle cannot step over it.
constexpr f32 kBlast2 = 110.0f * 110.0f;
constexpr f32 kLock2 = 4096.0f * 4096.0f;
constexpr s16 kLaunching = 0, kHunting = 1, kDone = 2;
constexpr u32 kMatrixLoad = 0xDA380003, kCallList = 0xDE000000;
// The flame's five commands and the end command. The sublist is allocated for this many, so a
// command added in func_80111208 has to be counted here too.
constexpr s32 kFlameCommands = 6;
constexpr s32 kSmokeEmission = 632;  // the trail's emission word
constexpr s32 kSmokeFollowed = 4;

EffectSlot& Slot(u32 word) { return *GamePtr<EffectSlot>(word); }
LeaderWork& Work(u32 word) { return *reinterpret_cast<LeaderWork*>(Slot(word).work); }
RacerState& Racer(u32 word) { return *GamePtr<RacerState>(word); }

s32 Side(const PositionTracker& t) { return t.side & 1; }
s16 RouteWord(const PositionTracker& t, s32 side) { return s16(t.zone[side]); }

// The unit of v, or `keep` when v is too short to give a direction.
V3 UnitOr(V3 v, V3 keep) { return Normalise(v) ? v : keep; }

void SetSmoke(const LeaderWork& w, s32 emission) {
    // No trail when the pool had no room for one.
    if (w.smoke != 0) GameStore32(w.smoke + kSmokeEmission, u32(emission));
}

// The best-placed racer still racing; racer 0 when no racer holds a place.
s32 Leader() {
    // The count is held to 0 to 8 before it bounds the walk over the racer array; with 0 the loop
    // does not run and racer 0 is returned.
    const s32 racers = std::clamp(D_80091968, 0, 8);
    // Places are tried from first downwards. If first place has finished and second is still
    // racing, second is returned; a place that nobody holds ends the search with racer 0.
    for (s32 p = 1; p <= racers; ++p) {
        s32 holder = -1;
        for (s32 i = 0; i < racers && holder < 0; ++i)
            if (D_80170880[i].racePlace == p) holder = i;
        if (holder < 0) return 0;
        if (D_80170880[holder].finished == 0) return holder;
    }
    // Reached when all the placed racers have finished, so callers still get a usable index.
    return 0;
}

f32 Dist2(V3 a, V3 b) { return Dot(a - b, a - b); }

f32 sOrient[16], sTurn[16], sFlame[16];

}  // namespace

extern "C" {

// Takes a slot for the racer's held item, fills it from the racer's state and returns its word, or
// 0 when no slot is free. The missile gets its own copy of the racer's tracker, which from then on
// follows the guide point and not the missile.
u32 func_8011044C(u32 racer, u32 point) {
    RacerState& r = Racer(racer);
    const u32 record = func_800FF954(r.heldCode);
    if (record == 0) return 0;
    EffectSlot& e = Slot(record);
    LeaderWork& w = Work(record);
    e.update = GameWord(reinterpret_cast<const void*>(&func_801107AC));
    e.draw = GameWord(reinterpret_cast<const void*>(&func_80111208));
    e.drawFlags |= 0x01;
    const V3 at = Load(GamePtr<f32>(point));
    Store(e.pos, at);
    Store(w.heading, Load(r.heading));
    e.sound = 0;
    func_8005E04C(racer, 61, 0x10000, 0.66f);
    w.tracker = r.tracker;
    w.light.red = w.light.green = w.light.blue = 255;
    Store(w.light.pos, at);
    w.light.reach2 = 250000.0f;
    Store(w.light.dir, Load(r.heading));
    w.light.cone = 0.7f;
    w.light.kind = 0;
    // The 50 added here holds for laying the guide only; 40 of it is taken off again below. A
    // racer moving at 30 lays the guide in steps of 80, and its missile leaves at 40.
    w.speed = Length(Load(r.velocity)) + 50.0f;
    static f32 down[3];
    down[0] = down[1] = down[2] = 0;
    // Each pass puts the guide one step ahead of the tracker's route point and moves the tracker
    // to it, so the direction is read afresh and the lead follows bends. At a step of 80 the guide
    // ends about 640 units ahead.
    for (s32 i = 0; i < 8; ++i) {
        const s32 side = Side(w.tracker);
        Store(w.guide, Load(w.tracker.point[side]) + Load(w.tracker.forward[side]) * w.speed);
        func_800F1604(GameWord(&w.tracker), GameWord(w.guide), GameWord(down));
    }
    const s32 side = Side(w.tracker);
    // Subtracting the unit down vector lifts the guide 50 units off the route. With no usable down
    // vector the guide stays on the route point.
    Store(w.guide, Load(w.tracker.point[side]) - UnitOr(Load(down), V3{0, 0, 0}) * 50.0f);
    w.speed -= 40.0f;
    Store(w.routeDir, Load(w.tracker.forward[side]));
    if (racer == GameWord(&D_80170880[0])) func_8009B718(racer, record, GameWord(&w.tracker));
    w.phase = kLaunching;
    // Counts updates, not ticks: the tenth update turns launching into hunting. Until then the
    // missile can neither lock on nor explode.
    w.launchFrames = 10;
    w.smoke = func_80144DA0(0, record, 2);
    return record;
}

// The phase is settled first, then the missile is steered tick by tick, swept against the track,
// given its matrices and heard. A blast sets kDone and returns at once, so the record is given up
// by the next update, in the first branch here.
void func_801107AC(u32 record, u32 previous) {
    EffectSlot& e = Slot(record);
    LeaderWork& w = Work(record);
    if (w.phase == kDone) {
        func_800FFC78(record, previous);
        SetSmoke(w, 0);
        // The fading trail must not follow a record the pool hands out again.
        if (w.smoke != 0) GameStore32(w.smoke + kSmokeFollowed, 0);
    } else if (w.phase == kHunting) {
        SetSmoke(w, 100);
    } else if (--w.launchFrames <= 0) {
        w.phase = kHunting;
    }

    // The leader is looked up again in each update, so the target can change in mid-flight when
    // places change or the leader finishes.
    const s32 leaderIndex = Leader();
    RacerState& leader = D_80170880[leaderIndex];
    const s16 target = RouteWord(leader.tracker, Side(leader.tracker));
    // Both limits follow the speed. At 110 the guide may lead by 598 units and the heading turns
    // by 568/4096, about 14 percent a tick; at 40 the lead is 808 and the turn 7 percent.
    const f32 near = 928.0f - 3.0f * w.speed;
    f32 turn = 4.0f * w.speed + 128.0f;
    bool lock = false;
    const V3 start = Load(e.pos);
    static f32 down[3], pos[3], heading[3], wv[3];
    // In spite of its name this is the unit down vector: subtracting it lifts the guide, and the
    // body matrix negates it.
    V3 up = UnitOr(Load(w.tracker.down[Side(w.tracker)]), V3{0, -1, 0});
    const s32 ticks = D_8017CC58;
    for (s32 t = 0; t < ticks; ++t) {
        s32 side = Side(w.tracker);
        if (RouteWord(w.tracker, side) == target) {
            // The 16-bit difference survives the wrap of the progress counter: 65000 against 200
            // gives -736, not 64800. The lock needs the guide's progress between 1999 behind the
            // leader and 99 past it.
            const s16 gap = s16(u16(w.tracker.lapProgress) - u16(leader.tracker.lapProgress));
            if (w.phase == kHunting && gap >= -1999 && gap <= 99 &&
                Dist2(Load(e.pos), Load(leader.rearPoint)) < kLock2) {
                // Once set, the lock holds for the remaining ticks of this update. A turn of 4096
                // makes k equal 1, so the heading becomes the aim outright.
                lock = true;
                turn = 4096.0f;
            }
        } else {
            // Where the route has a second lane and the leader is on it, the guide changes over to
            // that lane's point and direction. A section of -1 means there is no second lane.
            const s32 other = side ^ 1;
            if (w.tracker.section[other] != -1 && RouteWord(w.tracker, other) == target) {
                w.tracker.side = s16(other);
                Store(w.routeDir, Load(w.tracker.forward[other]));
                Store(w.guide, Load(w.tracker.point[other]));
            }
        }
        // A guide too far ahead moves at half speed until the missile has caught up: at 110 it
        // steps 55 while more than 598 units away.
        const f32 step = Length(Load(w.guide) - Load(e.pos)) > near ? w.speed / 2.0f : w.speed;
        Store(w.guide, Load(w.guide) + Load(w.routeDir) * step);
        down[0] = down[1] = down[2] = 0;
        Store(heading, Load(w.heading));
        func_800F3840(GameWord(&w.tracker), GameWord(w.guide), GameWord(down), GameWord(heading));
        side = Side(w.tracker);
        const V3 d = Load(down);
        V3 dn = d;
        // A stretch without a down vector keeps the last good one, so the guide's height and the
        // body's roll reference do not jump.
        if (Normalise(dn)) up = dn;
        Store(w.guide, Load(w.tracker.point[side]) - up * 200.0f);
        Store(w.routeDir, Load(w.tracker.forward[side]));
        const V3 chase = lock ? Load(leader.rearPoint2) : Load(w.guide);
        // On its mark there is no way to turn: the missile keeps its heading.
        const V3 aim = UnitOr(chase - Load(e.pos), Load(w.heading));
        const f32 k = turn / 4096.0f;
        // The blend is not made unit again inside the loop, so its length drops below 1 in a turn
        // and the missile covers less than its speed that tick.
        Store(w.heading, Load(w.heading) * (1.0f - k) + aim * k);
        Store(e.pos, Load(e.pos) + Load(w.heading) * w.speed);
        // Tested after each tick's step, so that a long frame cannot carry the missile past the
        // leader between two tests.
        if (w.phase == kHunting && Dist2(Load(e.pos), Load(leader.rearPoint)) < kBlast2) {
            Store(pos, Load(e.pos));
            Store(heading, Load(w.heading));
            Store(wv, d);
            // No owner: the blast spares nobody, the hunted racer 0 included.
            func_80101CC0(0, GameWord(pos), GameWord(heading), GameWord(wv));
            w.phase = kDone;
            return;
        }
    }

    static f32 from[3];
    static CollisionHit hit;
    // One sweep of radius 50 covers the whole path of this update. Its push is added to the
    // distance flown, so it bends the heading in proportion: a push of 22 square to a 220 unit
    // path turns it by about 6 degrees.
    Store(from, start);
    hit = CollisionHit{};
    func_800FDA98(GameWord(from), GameWord(e.pos), 50, GameWord(&hit));
    V3 v = Load(w.heading) * (w.speed * f32(ticks)) + Load(hit.push);
    if (!Normalise(v)) v = V3{1, 0, 0};  // (0.1, 0, 0) made unit
    Store(w.heading, v);
    const s32 side = Side(w.tracker);
    // The roll in degrees grows with the part of the heading that lies across the route: 0 when
    // flying along it, 45 when the dot product is 0.5.
    w.roll = Dot(v, Load(w.tracker.sideAxis[side])) * 90.0f;
    // Speed gains 0.05 a tick, so a missile that leaves at 40 needs 1,400 ticks to reach 110.
    w.speed = std::min(w.speed + 0.05f * f32(ticks), kTopSpeed);

    func_800FFAFC(record);
    if (e.viewMask != 0) {
        const V3 u = up * -1.0f;
        func_80058294(GameWord(sOrient), v.x, v.y, v.z, u.x, u.y, u.z);
        func_80056980(GameWord(sTurn), w.roll);
        func_80056EA8(GameWord(sTurn), GameWord(sOrient), GameWord(w.bodyMatrix));
        func_80056E5C(GameWord(sFlame), 2.0f, 2.0f, 2.0f);
        func_80056980(GameWord(sTurn), f32(func_80058940(360)));
        func_80056EA8(GameWord(sFlame), GameWord(sTurn), GameWord(w.flameMatrix));
        w.flameMatrix[14] += -13.555527f;
    }

    if (w.phase == kDone) return;
    static f32 motion[3];
    // A paused frame has no ticks and so no motion.
    Store(motion, ticks > 0 ? (Load(e.pos) - start) * (1.0f / f32(ticks)) : V3{0, 0, 0});
    Store(pos, Load(e.pos));
    func_8005E1B4(GameWord(pos), GameWord(motion), 62, 0x10000, GameWord(&e.sound), 1.0f);
    // The remainder is below ticks when the counter has just passed a multiple of 25, so a counter
    // that advances by ticks sounds once per 25: 51 with 2 ticks sounds, 53 with 3 does not.
    if (leaderIndex < D_80173C28 && s32(D_80091E74 % 25u) < ticks) {
        static f32 pitch, zero[3];
        static s32 volume, pan, mix;
        pitch = 1.0f, volume = 0x10000, pan = 0, mix = 0;
        zero[0] = zero[1] = zero[2] = 0;
        // The volume found for the leader's view is doubled and capped, so 0x6000 plays at 0xC000
        // and 0x9000 at 0x10000.
        if (func_8005D9BC(GameWord(&pitch), GameWord(&volume), GameWord(&pan), GameWord(&mix), leader.view,
                          GameWord(pos), GameWord(zero)) != 0)
            func_8005CCE0(10, std::min(2 * volume, 0x10000), pan, mix, 1.0f);
    }
}

// The body goes straight into the main list and the flame into a sublist kept in e.displayList.
// That starts as the shared empty list, so it stays valid if the block for the sublist can't be
// had.
void func_80111208(u32 viewRecord, u32 record, s32 /*parity*/) {
    EffectSlot& e = Slot(record);
    LeaderWork& w = Work(record);
    const ViewRecord& view = *GamePtr<ViewRecord>(viewRecord);
    const V3 cam = Load(view.pos), rel = Load(e.pos) - cam;
    e.displayList = SubListEnd();
    const u32 at = EmitData(8u * kFlameCommands);
    if (at == 0) return;
    SubList list(at, kFlameCommands);
    e.displayList = at;
    const u32 body = EmitMatrixSlots(1);
    if (body != 0) {
        func_80056C2C(GameWord(w.bodyMatrix), body, rel.x, rel.y, rel.z);
        EmitCommand(kMatrixLoad, body);
        EmitCommand(kCallList, D_80093B08);
        EmitCommand(kCallList, GameWord(D_8015B910));
        const u32 model = D_8017CA50[19];
        EmitCommand(kCallList, model != 0 ? GameLoad32(model + 4) : 0);
    }
    const u32 flame = EmitMatrixSlots(1);
    if (flame != 0) {
        // The flame's own scale and spin come first and the camera's orientation second, so it
        // faces the viewer whatever the missile's heading. sFlame is only scratch here and takes
        // the product.
        const V3 back = cam - Load(view.lookAt);
        func_80058294(GameWord(sOrient), back.x, back.y, back.z, view.up[0], view.up[1], view.up[2]);
        func_80056EA8(GameWord(w.flameMatrix), GameWord(sOrient), GameWord(sFlame));
        func_80056C2C(GameWord(sFlame), flame, rel.x, rel.y, rel.z);
        list.Put(kSubMatrixLoad, flame);
        list.Put(kSubCallList, GameWord(D_80093A98));
        list.Put(kSubCallList, GameWord(D_8015BCA8));
        list.Put(kSubPrimColour, 0xFFFFFFFFu);
        list.Put(kSubCallList, GameWord(D_8015BBB0));
    }
    list.Put(kSubEndList, 0);
}

}  // extern "C"
