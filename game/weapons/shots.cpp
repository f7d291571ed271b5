// The shot pool: 50 straight-flying energy shots, stepped in whole pairs of
// ticks, hitting racers found through the track-distance buckets, sliding on
// the ground and bouncing off walls.
#include <cmath>
#include <cstring>

#include "game/core/address.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "game/weapons/shot_vec.h"
#include "game/weapons/weapons.h"
#include "port/shots/shot_lead.h"
#include "zp2_data.h"

// Keeps the pool of shots and the streak entries they trail. func_8010D09C fills a free slot from
// a racer or a request; func_8010B944 steps the pool, holding an odd tick here until a pair is
// complete. A step moves the shot, tests racers and then the track, and ends the flight on a
// racer, a final track hit or expired life. D_8016B66E must follow the slots in use and D_8016B66C
// the claimed streak entries, because the early exits for empty and full pools trust those counts.
int32_t zp2_shot_lead = 0;

namespace {

using namespace shotvec;

constexpr s16 kStreakEntries = 50;

struct KindRow {
    s16 bounces;
    f32 added;  // speed added fired forwards
    f32 force;
    f32 tailMax;
    f32 halfWidth;
    s32 sound;
    s32 volume;
    f32 pitch;
};
// Kinds 0 to 9; 16 is row 10. Request kinds take their speed from the request.
constexpr KindRow kKinds[11] = {
    {0, 100, 1, 150, 12, 55, 50000, 1.3f},  {1, 80, 3, 150, 20, 56, 55000, 1.25f},
    {2, 80, 1, 150, 20, 56, 60000, 1.1f},   {3, 67, 1, 200, 15, 57, 65536, 1.0f},
    {4, 50, 1, 250, 12, 57, 65536, 1.25f},  {1, 50, 1, 500, 12, 59, 65536, 0.8f},
    {0, 40, 3, 150, 12, 55, 50000, 1.3f},   {0, 40, 6, 150, 20, 56, 55000, 1.25f},
    {0, 40, 15, 150, 20, 56, 60000, 1.1f},  {2, 50, 10, 500, 12, 55, 65536, 1.5f},
    {0, 50, 1, 150, 20, 59, 60000, 1.4f},
};
// Null means the kind cannot be fired. func_8010DAE0 uses the result unchecked, so only a shot
// whose kind has a row may reach it.
const KindRow* Row(s32 kind) {
    if (kind >= 0 && kind <= 9) return &kKinds[kind];
    return kind == 16 ? &kKinds[10] : nullptr;
}

RacerState& Racer(u32 word) { return *GamePtr<RacerState>(word); }
bool Arena() { return D_8017C958 != 0; }
bool DroneTarget(const RacerState& r) { return D_80182EA8.setup.mode == 2 && r.player > 0; }

void Release(Shot& s) { func_8010DDAC(GameWord(&s)); }
// Changes only the state and the count, so EndFlight can still read kind and pass on the addresses
// of pos, vel and up afterwards.
void FreeSlot(Shot& s) {
    s.state = SHOT_FREE;
    D_8016B66E -= 1;
}

// `up` made perpendicular to aim; an `up` along the aim takes the world axis
// least aligned with it instead.
V3 Perpendicular(V3 aim, V3 up) {
    // The cross product vanishes when the two are parallel. With aim and up both (0, 1, 0) the tie
    // picks the x axis, w becomes (0, 0, -1) and the result is (1, 0, 0).
    V3 w = Cross(aim, up);
    if (!Normalise(w)) {
        const f32 ax = std::fabs(aim.x), ay = std::fabs(aim.y), az = std::fabs(aim.z);
        const V3 axis = ax <= ay && ax <= az ? V3{1, 0, 0} : ay <= az ? V3{0, 1, 0} : V3{0, 0, 1};
        w = Cross(aim, axis);
        Normalise(w);
    }
    V3 u = Cross(w, aim);
    Normalise(u);
    return u;
}

void SetSpin(Shot& s) { func_80056980(GameWord(s.spin), -f32(s.life)); }

void EndFlight(Shot& s) {
    Release(s);
    switch (s.kind) {
        case 2: case 3: case 4: {
            const u32 owner = s.owner >= 0 && s.owner < 8 ? GameWord(&D_80170880[s.owner]) : 0;
            const u32 pos = GameWord(s.pos), vel = GameWord(s.vel), up = GameWord(s.up);
            FreeSlot(s);
            if (s.kind == 2) func_80100DD8(owner, pos, vel, up);
            else if (s.kind == 3) func_80101474(owner, pos, vel, up);
            else func_80101CC0(owner, pos, vel, up);
            return;
        }
        case 10: case 11: case 12: case 13: case 14: case 15:
            return;
        default:
            // The highest of the 18 flash frames. The slot stays in use while life runs down, so
            // two-tick steps show frames 17, 15 and on to 1.
            s.life = 17;
            s.state = SHOT_FLASH;
    }
}

bool HitsRacer(Shot& s, V3 from, V3 delta) {
    // The shot's track distance picks three bucket lists to search. The first hit in list order
    // wins, which need not be the nearest.
    const u32 heads[3] = {func_800F7FA8(u32(s.trackDist)), func_800F805C(u32(s.trackDist)),
                          func_800F8034(u32(s.trackDist))};
    static f32 f[3], d[3], hit[3];  // game words: kept off the stack
    Store(f, from);
    Store(d, delta);
    for (u32 r : heads)
        for (; r != 0; r = Racer(r).bucketNext) {
            const RacerState& racer = Racer(r);
            if (s.kind >= 6 && s.kind <= 9 && racer.player != 0) continue;
            // life starts at 200, so in two-tick steps the shooter is passed over from 198 to 192
            // and can be hit from 190 on. Kind 16 spares its owner for the whole flight.
            if (racer.player == s.owner && (s.kind == 16 || s.life >= 191)) continue;
            if (func_8010DFF8(r, GameWord(f), GameWord(d), GameWord(hit), s.force)) {
                std::memcpy(s.pos, hit, sizeof hit);
                return true;
            }
        }
    return false;
}

// The track's up at the shot after its tracker has followed it.
V3 TrackUp(Shot& s) {
    static PositionTracker t;
    static f32 down[3];
    // The static still holds the last shot's values, so it is blanked and seeded with this shot's
    // saved place.
    t = PositionTracker{};
    t.side = s.trackSide;
    t.section[0] = s.trackSection0;
    t.section[1] = s.trackSection1;
    func_800F1604(GameWord(&t), GameWord(s.pos), GameWord(down));
    s.trackSide = t.side;
    s.trackSection0 = t.section[0];
    s.trackSection1 = t.section[1];
    if (t.section[0] == -1 && t.section[1] == -1 && !Arena()) return {0, 1, 0};
    const s32 side = t.side & 1;
    V3 u = Cross(Load(t.forward[side]), Load(t.sideAxis[side]));
    return Normalise(u) ? u : V3{0, 1, 0};
}

// The track test and its slide or bounce; true when the flight ends.
bool MeetTrack(Shot& s, V3 from, s32 t) {
    static f32 sFrom[3];
    static CollisionHit sHit;
    Store(sFrom, from);
    func_800FDD50(GameWord(sFrom), GameWord(s.pos), 20, GameWord(&sHit));
    const s32 k = sHit.kind;
    const V3 p = Load(sHit.push);
    // Hit kind 4 ends the flight whatever bounces remain; other kinds from 1 up end it only when
    // none are left.
    if (k >= 1 && (k == 4 || s.bounces == 0)) return true;
    if (p.x == 0 && p.y == 0 && p.z == 0) return false;
    if (k <= 0) {
        // Adding the push to the velocity bends the path along the surface. The result is scaled
        // back to speed, so sliding does not slow the shot.
        V3 d = p + (s.kind == 5 ? Load(s.vel) * f32(t) : Load(s.vel));
        if (Normalise(d)) {  // too short to slide along: keep flying as before
            Store(s.vel, d * s.speed);
            Store(s.up, d);
        }
        return false;
    }
    const V3 u = TrackUp(s);
    s.bounces -= 1;
    V3 n = p;
    const f32 nu = Dot(n, u);
    // Unless the push is nearly along the track's up, that part is removed so the bounce does not
    // throw the shot up or down. A push of (3, 4, 0) with up (0, 1, 0) gives 4 / 5 = 0.8, leaving
    // (3, 0, 0).
    if (std::fabs(nu) / Length(n) < 0.95f) n = n - u * nu;
    if (!Normalise(n)) return false;
    const V3 v = Load(s.vel);
    // Mirrors the velocity across the surface: v (3, -4, 0) with n (0, 1, 0) gives (3, 4, 0).
    V3 r = v - n * (2.0f * Dot(v, n));
    if (!Normalise(r)) return false;
    Store(s.vel, r * s.speed);
    Store(s.up, r);
    if (s.kind <= 4) func_8005DF20(58, 0, 50000, GameWord(s.pos), GameWord(s.vel), 1.0f);
    return false;
}

void StepShot(Shot& s, s32 t) {
    s.life = s16(s.life - t);
    if (s.state == SHOT_FLASH) {
        if (s.life <= 0) FreeSlot(s);
        return;
    }
    if (s.life <= 0) {
        EndFlight(s);
        return;
    }
    const V3 from = Load(s.pos), delta = Load(s.vel) * f32(t);
    // The racer test sweeps from the old place, and on a hit replaces this new position with the
    // contact point.
    Store(s.pos, from + delta);
    if (HitsRacer(s, from, delta)) {
        EndFlight(s);
        return;
    }
    const bool ends = MeetTrack(s, from, t);
    // Moves a quarter of the way to the real velocity each step, so the tail swings round after a
    // bounce instead of snapping.
    Store(s.trailVel, Load(s.trailVel) * 0.75f + Load(s.vel) * 0.25f);
    // Starting from 10, two-tick steps give 50, 90, 130 and then 150 for a tailMax of 150.
    s.tailLen = std::fmin(s.tailLen + 20.0f * f32(t), s.tailMax);
    if (ends) {
        EndFlight(s);
        return;
    }
    SetSpin(s);
    if (s.kind == 3 || s.kind == 4) {
        static f32 m[16];
        func_80058294(GameWord(m), s.vel[0], s.vel[1], s.vel[2], s.up[0], s.up[1], s.up[2]);
        // SetSpin must run first: its rotation is combined with the flight orientation and written
        // back, and the draw uses the result unchanged.
        func_80056EA8(GameWord(s.spin), GameWord(m), GameWord(s.spin));
    }
}

s32 FreeSlotIndex() {
    for (s32 i = 0; i < kShotSlots; ++i)
        if (ShotAt(i)->state == SHOT_FREE) return i;
    return -1;
}

// Expects a unit aim, since vel is aim times speed. The caller still has to set the owner and
// track fields, then call func_8010DAE0 for the streaks.
void Place(Shot& s, V3 aim, V3 up, V3 pos, f32 speed, s32 kind, const KindRow& row) {
    Store(s.up, Perpendicular(aim, up));
    Store(s.pos, pos);
    s.speed = speed;
    Store(s.vel, aim * speed);
    V3 side = Cross(Load(s.vel), Load(s.up));
    Normalise(side);
    Store(s.side, side);
    s.life = 200;
    s.state = SHOT_FLYING;
    s.force = row.force;
    s.kind = s16(kind);
    s.bounces = row.bounces;
    D_8016B66E += 1;
    SetSpin(s);
}

// The aim of a racer's shot: straight along its aim, or leading the racer
// closest to the aim line within the cone.
V3 Aim(const RacerState& shooter, f32 added) {
    const V3 aim = Load(shooter.aim);
    if ((D_80182EA8.setup.mode == 2 && shooter.player == 0) || Arena() || D_80091968 == 0) return aim;
    const V3 from = Load(shooter.frontPoint);
    const RacerState* target = nullptr;
    // 0.996 is the cosine of about 5 degrees, the half-angle of the cone. best rises with each
    // candidate taken, which leaves the racer nearest the aim line.
    f32 best = 0.996f, along = 0;
    for (s32 n = 0; n < D_80091968 && n < 8; ++n) {
        const RacerState& r = D_80170880[n];
        if (&r == &shooter || r.wreckCount > 128) continue;
        const V3 d = Load(r.position) - from;
        const f32 f = Dot(d, aim);
        if (!(f > 0 && f <= 4096.0f)) continue;
        const f32 cos = Dot(d, aim) / Length(d);
        if (cos > best) best = cos, target = &r, along = f;
    }
    if (target == nullptr) return aim;
    // With 1000 along the aim, a shooter speed of 100 and 100 added, the flight takes 5 ticks, so
    // the target is led by 5 times the mean of its front and rear velocities.
    const f32 time = along / (Length(Load(shooter.velocity)) + added);
    const V3 lead = (Load(target->frontVel) + Load(target->rearVel)) * 0.5f;
    V3 to = Load(target->position) + lead * time - from;
    return Normalise(to) ? to : aim;
}

s32 FireRacer(RacerState& r, s32 kind, s32 backwards, const KindRow& row) {
    // Kind 0 adds 100 forwards and 50 backwards; kinds 4 and 9 add 50 either way.
    const f32 added = (kind <= 3 && !backwards) ? row.added : kind >= 6 && kind <= 8 ? 40.0f : 50.0f;
    Shot& s = *ShotAt(FreeSlotIndex());
    const V3 aim = Aim(r, added);
    V3 pos = Load(Arena() ? r.frontPoint2 : r.frontPoint);
    pos.y += kind >= 6 ? 40.0f : (GameLoad32(r.model) == 0 ? 60.0f : 40.0f);
    Place(s, aim, Load(r.gravity) * -1.0f, pos, Length(Load(r.velocity)) + added, kind, row);
    s.trackSide = r.tracker.side;
    s.trackSection0 = r.tracker.section[0];
    s.trackSection1 = r.tracker.section[1];
    s.trackDist = s32(r.tracker.lapProgress & 0xFFFF);
    s.owner = s16(r.player);
    if (backwards) {
        // Replaces the velocity Place set, leaving out the shooter's own speed. It has to come
        // before func_8010DAE0, which copies vel into trailVel.
        Store(s.vel, aim * -added);
        Store(s.pos, Load(s.pos) - aim * 200.0f);
    }
    func_8010DAE0(GameWord(&s));
    func_8005DF20(row.sound, 0, row.volume, GameWord(s.pos), GameWord(s.vel), row.pitch);
    return 1;
}

s32 FireRequest(const ShotRequest& q, s32 kind, const KindRow& row) {
    V3 aim = Load(q.dir);
    if (!Normalise(aim)) return 0;  // no direction to fly in
    Shot& s = *ShotAt(FreeSlotIndex());
    Place(s, aim, Load(q.up), Load(q.pos), q.speed + 50.0f, kind, row);
    s.force = 1;
    s.owner = s16(q.owner);
    s.trackSide = s16(q.trackSide);
    s.trackSection0 = s16(q.trackSection0);
    s.trackSection1 = s16(q.trackSection1);
    s.trackDist = q.trackDist & 0xFFFF;
    func_8010DAE0(GameWord(&s));
    const f32 pitch = row.pitch + f32(func_80058940(256)) / 2560.0f;
    func_8005DF20(59, 0, row.volume, GameWord(s.pos), GameWord(s.vel), pitch);
    return 1;
}

void Impact(u32 racer, V3 d, f32 force) {
    static f32 sDir[3];
    Store(sDir, d);
    func_800FE714(racer, GameWord(sDir), force);
    Racer(racer).hitShake = 10;
}

}  // namespace

Shot* ShotAt(s32 i) {
    static_assert(sizeof D_80168FC0 == kShotSlots * sizeof(Shot));
    return i >= 0 && i < kShotSlots ? GamePtr<Shot>(GameWord(D_80168FC0)) + i : nullptr;
}

extern "C" {

void func_8010B8C8() {
    for (s32 i = 0; i < kShotSlots; ++i) {
        Shot& s = *ShotAt(i);
        for (s16& id : s.streakIds) id = -1;
        s.state = SHOT_FREE;
        D_8016B608[i] = 0;
    }
    D_8016B66C = 0;
    D_8016B66E = 0;
}

void func_8010B944() {
    const s32 t = D_8017CC58;
    const s32 n = t + zp2_shot_lead;
    // With 3 ticks and none carried, the pool steps by 2 and keeps 1; with 1 tick and none
    // carried, nothing moves until a later call.
    zp2_shot_lead = n & 1;
    if (n < 2) return;
    // The step reads its tick count from this global, so the even count is swapped in for the call
    // and the frame's own count put back after it.
    D_8017CC58 = n & ~1;
    zp2_shots_step();
    D_8017CC58 = t;
}

void zp2_shots_step() {
    if (D_8016B66E == 0) return;
    const s32 t = D_8017CC58;
    for (s32 i = 0; i < kShotSlots; ++i) {
        Shot& s = *ShotAt(i);
        if (s.state != SHOT_FREE) StepShot(s, t);
    }
}

s32 func_8010D09C(u32 source, u32 /*position*/, s32 kind, s32 backwards) {
    if (D_8016B66E >= kShotSlots) return 0;
    const KindRow* row = Row(kind);
    // The firing functions look up the free slot again and use it unchecked, so a full pool has to
    // be refused here.
    if (row == nullptr || FreeSlotIndex() < 0) return 0;
    if (kind == 5 || kind == 16) return FireRequest(*GamePtr<ShotRequest>(source), kind, *row);
    return FireRacer(Racer(source), kind, backwards, *row);
}

void func_8010DAE0(u32 shotWord) {
    Shot& s = *GamePtr<Shot>(shotWord);
    for (s16& id : s.streakIds) id = -1;
    // The ids are already -1, so release and drawing both pass over a shot that got no entry.
    if (D_8016B66C >= kStreakEntries) return;
    std::memcpy(s.trailVel, s.vel, sizeof s.vel);
    s.tailLen = 10;
    const KindRow& row = *Row(s.kind);
    s.tailMax = row.tailMax;
    s.halfWidth = row.halfWidth;
    const s32 wanted = s.kind == 3 ? 3 : s.kind == 4 ? 5 : 1;
    s16 claimed = 0;
    // When entries run short a shot may claim fewer than it wanted, and streakCount records how
    // many it got.
    for (s16 e = 0; e < kStreakEntries && claimed < wanted; ++e) {
        if (D_8016B608[e] != 0) continue;
        D_8016B608[e] = 1;
        D_8016B66C += 1;
        s.streakIds[claimed++] = e;
    }
    s.streakCount = claimed;
}

void func_8010DDAC(u32 shotWord) {
    Shot& s = *GamePtr<Shot>(shotWord);
    for (s32 i = 0; i < s.streakCount && i < 5; ++i) {
        const s16 id = s.streakIds[i];
        if (id == -1) continue;
        if (id >= 0 && id < kStreakEntries) D_8016B608[id] = 0;
        D_8016B66C -= 1;
        // Clearing the id keeps a second release from lowering the count again.
        s.streakIds[i] = -1;
    }
    s.streakCount = 0;
}

s32 func_8010DFF8(u32 racer, u32 from, u32 delta, u32 hitOut, f32 force) {
    const RacerState& r = Racer(racer);
    const f32 radius = DroneTarget(r) ? 110.0f : Arena() ? 60.0f : 50.0f;
    // The sphere's centre sits half a radius above the position along the racer's up: 25 for a
    // radius of 50.
    const V3 k = Load(r.position) + Load(r.up) * (radius * 0.5f);
    const V3 a0 = Load(GamePtr<f32>(from)), dl = Load(GamePtr<f32>(delta));
    const V3 d = a0 - k;
    V3 at;
    const f32 c = Dot(d, d) - radius * radius;
    // A shot that starts inside the sphere counts as a hit at once, placed at the centre.
    if (c <= 0) {
        at = k;
    } else {
        const f32 a = Dot(dl, dl);
        if (a == 0) return 0;  // a point that did not move: outside is outside
        const f32 b = 2.0f * Dot(dl, d);
        const f32 disc = b * b - 4.0f * a * c;
        if (disc <= 0.01f) return 0;
        // The smaller root is where the path enters the sphere, as a fraction of the step.
        // Starting 100 from the centre and moving 100 straight at it with radius 50 gives a =
        // 10000, b = -20000, c = 7500 and s = 0.5.
        const f32 s = (-b - std::sqrt(disc)) / (2.0f * a);
        if (s < 0 || s > 1) return 0;
        at = a0 + dl * s;
    }
    Store(GamePtr<f32>(hitOut), at);
    Impact(racer, d, force);
    return 1;
}

s32 func_8010DE08(u32 racer, u32 point, f32 m, f32 force) {
    const RacerState& r = Racer(racer);
    const V3 d = Load(GamePtr<f32>(point)) - Load(r.position);
    const f32 a = Dot(d, Load(r.aim)), b = Dot(d, Load(r.up)), c = Dot(d, Load(r.side));
    // A box in the racer's own axes, grown by m on each side. With m = 20 an ordinary racer is hit
    // within 120 ahead or behind, from 20 below to 90 above, and within 60 to either side.
    const bool inside = DroneTarget(r)
                            ? (-100 - m < a && a < 100 + m && -100 - m <= b && b < 100 + m && -100 - m < c && c < 100 + m)
                            : (-100 - m < a && a < 100 + m && -m <= b && b < 70 + m && -40 - m < c && c < 40 + m);
    if (!inside) return 0;
    Impact(racer, d, force);
    return 1;
}

}  // extern "C"
