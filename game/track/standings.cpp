// The race standings from the racers' lap progress, putting a racer back on
// the road, the arena start points and the nitro queue's push.
#include <cmath>
#include <initializer_list>
#include <utility>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "game/weapons/weapons.h"
#include "port/assets/assets.h"
#include "port/log/log.h"
#include "zp2_data.h"

namespace {

// Keeps the shared racer array D_80170880 in order: places, respawns, starts and nitro slots.
// func_800EFF00 sorts the racers' lap progress into racePlace and circuitIndex. func_800F24FC
// chooses a track section, lets func_800F246C replace it, and rebuilds the racer's points from
// that section's frame. func_800EFCC8 turns a start row into an object and prepares its racer; the
// object's update, func_800EFE48, then sets the racer at the start point.
constexpr s32 kRowSize = 24;
constexpr s32 kOutOfRace = 5;
constexpr s32 kMaxRacers = 8;
constexpr s32 kQueue = 6;
constexpr s16 kRespawnPoint = 0x2;
constexpr s32 kOverrideTrack = 10, kOverrideSection = 774;
constexpr u16 kLow[6] = {1000, 1100, 1050, 1000, 1100, 1050};
constexpr u16 kHigh[6] = {13300, 13300, 13150, 13300, 13300, 13150};
// The ray runs this far to both sides of the road point, 280 units in all.
constexpr f32 kRayReach = 140.0f, kRideHeight = 40.0f;

// A level-object row of type 2.
struct StartRow {
    s16 type;
    s16 direction[3];
    s32 position[3];
    s32 slot;
};
// func_800EFCC8 returns kRowSize as the row's length, so the struct has to match it.
static_assert(sizeof(StartRow) == kRowSize);

struct StartObject {
    GameObject h;
    f32 position[3];
    f32 direction[3];
    s32 slot;
};
static_assert(sizeof(StartObject) == 64);
static_assert(offsetof(StartObject, position) == 36 && offsetof(StartObject, direction) == 48);
static_assert(offsetof(StartObject, slot) == 60);

template <typename F>
u32 CodeWord(F* f) {
    return GameWord(reinterpret_cast<const void*>(f));
}

// Limiting the count to 0 to 8 keeps the fixed arrays and the loops over D_80170880 in range.
s32 RacerCount() { return D_80091968 < 0 ? 0 : D_80091968 > kMaxRacers ? kMaxRacers : D_80091968; }

// The racer of a start slot, -1 when the slot or its start-order entry lies
// outside the race's racers.
s32 SlotRacer(s32 slot) {
    const s32 n = RacerCount();
    if (slot < 0 || slot >= n || slot >= kMaxRacers) return -1;
    const s32 r = D_80182EA8.setup.startOrder[slot];
    return r >= 0 && r < n ? r : -1;
}

// The values are passed by copy, so the target may also be their source, as when func_800F24FC
// normalises v.
void Store3(f32* to, f32 x, f32 y, f32 z) {
    to[0] = x;
    to[1] = y;
    to[2] = z;
}

void Copy3(f32* to, const f32* from) { Store3(to, from[0], from[1], from[2]); }

// Read as the route reads its sections.
const TrackSection& Section(u32 sections, s32 i) {
    return *static_cast<const TrackSection*>(
        zp2_stray_view(GamePtr<void>(sections + u32(i) * sizeof(TrackSection)), 0));
}

// Said once a race: a race tick below the last one said is a new race.
bool sSaid = false;
u32 sSaidTick = 0;

}  // namespace

extern "C" {

void func_800EFF00() {
    const s32 n = RacerCount();
    s32 key[kMaxRacers], distance[kMaxRacers], order[kMaxRacers];
    for (s32 i = 0; i < n; ++i) {
        const RacerState& r = D_80170880[i];
        const bool out = r.state == kOutOfRace;
        // A racer out of the race counts as 0 in both orders: behind anyone with positive progress
        // in the standings, but at the front of the circuit order.
        key[i] = out ? 0 : s32(r.tracker.lapProgress);
        distance[i] = out ? 0 : s32(r.tracker.lapProgress & 0xFFFFu);
        order[i] = i;
        D_80173CC8[i] = i;
    }
    // The two orders are sorted apart: the circuit order compares the entry's
    // own position, not the racer's key.
    for (s32 p = 0; p < n - 1; ++p) {
        for (s32 j = 0; j < n - 1 - p; ++j) {
            // The compare is strict, so ties keep the lower racer index first: keys 5, 9, 9 give
            // the order 1, 2, 0.
            if (key[j] < key[j + 1]) {
                std::swap(key[j], key[j + 1]);
                std::swap(order[j], order[j + 1]);
            }
            // Laps do not count here. Progress 0x1F000 and 0x20100 become 0xF000 and 0x100, so the
            // race leader comes first in this order too, being nearer the lap's start.
            if (distance[j + 1] < distance[j]) {
                std::swap(distance[j], distance[j + 1]);
                std::swap(D_80173CC8[j], D_80173CC8[j + 1]);
            }
        }
    }
    for (s32 q = 1; q <= n; ++q) {
        RacerState& r = D_80170880[order[q - 1]];
        // Must be compared before racePlace is overwritten. Going from fourth to second adds one
        // overtake, not two.
        if (q < r.racePlace) ++r.overtakes;
        r.racePlace = q;
        D_80170880[D_80173CC8[q - 1]].circuitIndex = q - 1;
    }
}

s32 func_800F246C(u32 racer, s32 section) {
    const RaceSetup& setup = D_80182EA8.setup;
    if (setup.track != kOverrideTrack || setup.layout < 0 || setup.layout > 5) return section;
    const u32 d = GamePtr<RacerState>(racer)->tracker.lapProgress & 0xFFFFu;
    // Both ends are included: layout 1 is overridden from 1100 to 13300.
    return d >= kLow[setup.layout] && d <= kHigh[setup.layout] ? kOverrideSection : section;
}

void func_800F24FC(u32 racer) {
    RacerState& r = *GamePtr<RacerState>(racer);
    PositionTracker& t = r.tracker;
    const u32 sections = TrackStaticSections();
    if (sections == 0) return;
    const s32 count = TrackSectionCount();
    // The tracker keeps two sides; the low bit of side picks the current one.
    const s32 current = t.section[t.side & 1];
    s32 s = t.respawnSection;
    // With -1 there is no respawn section to search from, and the current section is used
    // directly.
    if (s != -1) {
        // Data without a respawn point after the search start would walk off
        // the table or round a loop for ever: the racer stays where it is.
        s32 found = -1;
        // The search steps on before it tests, so the starting section itself is not looked at
        // first. The step limit ends it on a closed loop.
        for (s32 k = s, steps = 0; steps < count; ++steps) {
            k = func_800F02A4(sections, k);
            if (k < 0) break;
            if (Section(sections, k).flags & kRespawnPoint) {
                found = k;
                break;
            }
        }
        if (found < 0 && (!sSaid || u32(D_80170874) < sSaidTick)) {
            sSaid = true;
            sSaidTick = u32(D_80170874);
            zp2_log("[zp2] no respawn section after section %d\n", s);
        }
        s = found < 0 ? current : found;
    } else {
        s = current;
    }
    s = func_800F246C(racer, s);
    // Checked after the override, which can also name a section beyond this table.
    if (s < 0 || s >= count) return;
    // A section at the route's end has no frame ahead of it; it is built from itself.
    s32 u = func_800F02A4(sections, s);
    if (u < 0) u = s;
    s32 w = func_800F02A4(sections, u);
    if (w < 0) w = u;
    // Side 0 becomes the current side and side 1 is emptied, so the frame read below comes from
    // index 0 throughout.
    t.section[1] = -1;
    t.section[0] = s16(s);
    t.side = 0;
    auto addr = [&](s32 i) { return sections + u32(i) * sizeof(TrackSection); };
    static f32 sPoint[3], sFrom[3], sTo[3], sNormals[3];
    const s32* at = Section(sections, s).position;
    Store3(sPoint, f32(at[0]), f32(at[1]), f32(at[2]));
    func_800F0600(GameWord(&t), GameWord(sPoint), addr(s), addr(u), addr(w), 0, 1);

    f32 v[3];
    Copy3(v, t.down[0]);
    const f32 l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector is left alone to avoid dividing by zero.
    if (l > 0.0f) Store3(v, v[0] / l, v[1] / l, v[2] / l);
    const f32* c = t.point[0];
    // With down pointing to -y and the road point at y 100, the ray runs from y 240 to y -40.
    Store3(sFrom, c[0] - kRayReach * v[0], c[1] - kRayReach * v[1], c[2] - kRayReach * v[2]);
    Store3(sTo, c[0] + kRayReach * v[0], c[1] + kRayReach * v[1], c[2] + kRayReach * v[2]);
    Store3(sNormals, 0.0f, 0.0f, 0.0f);
    func_800FD030(GameWord(sFrom), GameWord(sTo), GameWord(sNormals));
    f32 rear[3], front[3];
    // sTo is read again after the ray call as the ground point, and the rear is set 40 above it
    // against the down vector: ground at y 100 puts it at 140.
    Store3(rear, sTo[0] - kRideHeight * v[0], sTo[1] - kRideHeight * v[1], sTo[2] - kRideHeight * v[2]);
    const f32* f = t.forward[0];
    Store3(front, rear[0] + r.bodyLength * f[0], rear[1] + r.bodyLength * f[1], rear[2] + r.bodyLength * f[2]);

    // Every stored copy and sweep start gets the new spot, so that no sweep runs from the place
    // the racer has left.
    Copy3(r.frontPoint, front);
    Copy3(r.rearPoint, rear);
    Copy3(r.frontPoint2, front);
    Copy3(r.rearPoint2, rear);
    Copy3(r.frontSweepFrom, front);
    Copy3(r.rearSweepFrom, rear);
    Copy3(r.frontLastSweep, front);
    Copy3(r.rearLastSweep, rear);
    for (f32* vec : {r.frontVel, r.rearVel, r.frontVel2, r.rearVel2}) Store3(vec, 0.0f, 0.0f, 0.0f);
    r.bumpLock = 1;
    Store3(r.position, (front[0] + rear[0]) * 0.5f, (front[1] + rear[1]) * 0.5f, (front[2] + rear[2]) * 0.5f);
}

void func_800EFE48(u32 object, u32) {
    StartObject& o = *GamePtr<StartObject>(object);
    // The object keeps the slot, not the racer, so the start order is looked up again here.
    const s32 index = SlotRacer(o.slot);
    if (index >= 0) {
        const u32 racer = GameWord(&D_80170880[index]);
        func_8005252C(racer, GameWord(o.direction), GameWord(o.position), 1);
        D_80170880[index].player = index;
        if (D_8017C958 != 0) func_80144840(index, racer);
    }
    func_80097944();
}

// The row's size comes back on each path, also when the slot has no racer or no object can be had.
s32 func_800EFCC8(u32 row) {
    StartRow& w = *GamePtr<StartRow>(row);
    if (D_8017C958 == 0) return kRowSize;
    const s32 index = SlotRacer(w.slot);
    if (index < 0) return kRowSize;
    const u32 object = func_800978BC(sizeof(StartObject));
    if (object == 0) return kRowSize;
    // Done only after the checks, so a skipped row stays untouched. It edits the row itself, and a
    // second pass would mirror it back.
    if (D_80091FCC != 0) {
        w.position[0] = -w.position[0];
        w.direction[0] = s16(-w.direction[0]);
    }
    StartObject& o = *GamePtr<StartObject>(object);
    o.h.update = CodeWord(&func_800EFE48);
    o.h.draw = 0;
    o.h.flags = 4;
    Store3(o.position, f32(w.position[0]), f32(w.position[1]), f32(w.position[2]));
    Store3(o.direction, f32(w.direction[0]), f32(w.direction[1]), f32(w.direction[2]));
    o.slot = w.slot;
    RacerState& r = D_80170880[index];
    const u32 racer = GameWord(&r);
    r.player = index;
    func_8012EB58(racer);
    r.shadow = func_801262B0(racer);
    func_800FE2D8(racer);
    func_80137BCC(racer);
    return kRowSize;
}

// Puts a -1 at the front of the queue. A full queue of six returns 0 and changes nothing.
s32 func_800F28E8(u32 racer) {
    RacerState& r = *GamePtr<RacerState>(racer);
    if (r.nitroSlots >= kQueue) return 0;
    // Runs from the back so that no entry is overwritten before it is moved: a, b becomes -1, a,
    // b.
    for (s32 i = r.nitroSlots; i > 0; --i) r.nitroSlot[i] = r.nitroSlot[i - 1];
    r.nitroSlot[0] = -1;
    ++r.nitroSlots;
    ++r.nitroCount;
    return 1;
}

}  // extern "C"
