// The route graph and the position trackers that follow points along it.
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/track/track.h"
#include "game/track/track_limits.h"
#include "port/assets/assets.h"
#include "port/log/log.h"
#include "zp2_data.h"

namespace {

struct V3 {
    f32 x, y, z;
};

V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, f32 k) { return {a.x * k, a.y * k, a.z * k}; }
f32 Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 Lerp(V3 a, V3 b, f32 f) { return a + (b - a) * f; }

// A zero vector stays zero.
V3 Normal(V3 a) {
    const f32 l = std::sqrt(Dot(a, a));
    return l > 0.0f ? a * (1.0f / l) : a;
}

// Parallel or zero inputs have no common perpendicular; the x axis then stands in, so callers get
// a unit vector where Normal alone would give zero.
V3 CrossNormal(V3 a, V3 b) {
    const V3 c = Cross(a, b);
    return Dot(c, c) > 0.0f ? Normal(c) : V3{1.0f, 0.0f, 0.0f};
}

V3 Load(const f32* p) { return {p[0], p[1], p[2]}; }
void Store(f32* p, V3 v) {
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}

V3 Position(const TrackSection& s) { return {f32(s.position[0]), f32(s.position[1]), f32(s.position[2])}; }
V3 Down(const TrackSection& s) { return V3{f32(s.down[0]), f32(s.down[1]), f32(s.down[2])} * (1.0f / 4096.0f); }

// Where a section stands in the world: a section on a moving block moves
// with it. A section the load-time pass never reached keeps the file's word
// there, no block's address: it stands where it is.
V3 WorldPosition(const TrackSection& s) {
    const V3 p = Position(s);
    if (s.block == 0 || TrackLimitsFor(s.block) == nullptr) return p;
    // Game memory, as the maths takes addresses; the logic thread's alone.
    static f32 sIn[3], sOut[3];
    Store(sIn, p);
    func_800576FC(s.block + offsetof(TrackBlockData, localToWorld), GameWord(sIn), GameWord(sOut));
    return Load(sOut);
}

u32 StaticSections() { return TrackStaticSections(); }

// Links past the validated table are terminators, said once a race (the
// racers' trackers are started afresh for each). Every racer's and view's
// tracker starts, so the link said last is not said again for the next.
bool sSaid = false;
s32 sSaidLink = -1, sSaidCount = -1;

bool InRange(s32 i) {
    const s32 count = TrackSectionCount();
    if (i >= 0 && i < count) return true;
    if (i >= count && !sSaid) {
        // Set before the repeat test, so a link already said uses up this race's message too, and
        // a different bad link later in the race stays quiet.
        sSaid = true;
        if (i == sSaidLink && count == sSaidCount) return false;
        sSaidLink = i;
        sSaidCount = count;
        zp2_log("[zp2] route: link %u past %u sections\n", u32(i), u32(count));
    }
    return false;
}

const TrackSection& At(u32 sections, s32 i) {
    return *static_cast<const TrackSection*>(zp2_stray_view(GamePtr<void>(sections + u32(i) * sizeof(TrackSection)), 0));
}

// D_80091FD0 << 2 picks the flag: 1 tests 0x4, 2 tests 0x8. The range test comes first so that
// nothing is read past the table.
bool OnLayout(u32 sections, s32 i) { return InRange(i) && (At(sections, i).flags & (D_80091FD0 << 2)) != 0; }
bool Terminator(u32 sections, s32 i) { return !InRange(i) || At(sections, i).link == 0x8000; }
s32 Link(u32 sections, s32 i) { return At(sections, i).link; }
s32 Checked(s32 i) { return InRange(i) ? i : -1; }

struct Frame {
    V3 side, forward, up;
};

// Builds unit axes from a down vector and a direction: forward is along with its part in n taken
// out, and up points against n. With n (0, -1, 0) and along (0, 0, 1), side is (-1, 0, 0), forward
// (0, 0, 1) and up (0, 1, 0).
Frame FrameOf(V3 n, V3 along) {
    Frame f;
    f.side = CrossNormal(n, along);
    f.forward = CrossNormal(f.side, n);
    f.up = CrossNormal(f.side, f.forward);
    return f;
}

PositionTracker& Tracker(u32 t) { return *GamePtr<PositionTracker>(t); }

bool Zero(V3 v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

}  // namespace

extern "C" {

// Gives the section after i, or -1 at the end of the route. If the next entry is a terminator, i's
// own link leads out of the branch: with entry 5 a terminator and section 4 linked to 9, which is
// off the layout, the section after 4 is 10. A link to itself counts as none.
s32 func_800F02A4(u32 sections, s32 i) {
    if (!InRange(i)) return -1;
    const s32 n = i + 1;
    if (Terminator(sections, n)) {
        const s32 e = Link(sections, i);
        if (e == i || !InRange(e) || OnLayout(sections, e)) return -1;
        return Checked(e + 1);
    }
    const s32 l = Link(sections, n);
    // An entry off the layout is stepped over by its link. Otherwise bit 15 marks a jump to the
    // low 15 bits: 0x8005 goes to 5. A jump to 0 cannot be written, as 0x8000 is the terminator.
    if (!OnLayout(sections, n) && l != n) return Checked(l);
    if (l & 0x8000) return Checked(l & 0x7FFF);
    return n;
}

// The mirror of func_800F02A4. Index 0 has nothing below it and is treated like a section after a
// terminator: its link e leads to e - 1.
s32 func_800F01E8(u32 sections, s32 i) {
    if (!InRange(i)) return -1;
    const s32 m = i - 1;
    if (m < 0 || Terminator(sections, m)) {
        const s32 e = Link(sections, i);
        if (e == i || !InRange(e) || OnLayout(sections, e)) return -1;
        return Checked(e - 1);
    }
    const s32 l = Link(sections, m);
    if (l == m || OnLayout(sections, m)) return (l & 0x8000) ? Checked(l & 0x7FFF) : m;
    return Checked(l);
}

// Places a point against the planes at a and b: -1 behind a's, 1 beyond b's, 0 between them. Each
// plane is square to the way on, flattened against that section's down vector. The sign alone
// matters, so the normals are not scaled to one.
s32 func_800F035C(u32 point, u32 a, u32 b, u32 c) {
    const TrackSection& sa = *GamePtr<TrackSection>(a);
    const TrackSection& sb = *GamePtr<TrackSection>(b);
    const TrackSection& sc = *GamePtr<TrackSection>(c);
    const V3 p = Load(GamePtr<f32>(point));
    const V3 pa = Position(sa), pb = Position(sb), pc = Position(sc);
    const V3 na = Down(sa), nb = Down(sb);
    const V3 fa = Cross(Cross(na, pb - pa), na);
    const V3 fb = Cross(Cross(nb, pc - pb), nb);
    if (Dot(p - pa, fa) < 0.0f) return -1;
    return Dot(p - pb, fb) > 0.0f ? 1 : 0;
}

void func_800F0134(u32 a, u32 b, u32 out) {
    Store(GamePtr<f32>(out), CrossNormal(Load(GamePtr<f32>(a)), Load(GamePtr<f32>(b))));
}

// Fills one side of the tracker from the point's place between a and b; c gives the direction at
// b. The extents are shared by both sides, so a caller placing both must save them between calls.
void func_800F0600(u32 tracker, u32 point, u32 a, u32 b, u32 c, s32 side, s32 setLap) {
    PositionTracker& t = Tracker(tracker);
    const TrackSection& sa = *GamePtr<TrackSection>(a);
    const TrackSection& sb = *GamePtr<TrackSection>(b);
    const TrackSection& sc = *GamePtr<TrackSection>(c);
    const V3 p = Load(GamePtr<f32>(point));
    const V3 pa = WorldPosition(sa), pb = WorldPosition(sb), pc = Position(sc);
    const V3 na = Down(sa), nb = Down(sb);
    const Frame fa = FrameOf(na, pb - pa), fb = FrameOf(nb, pc - pb);
    // Signed distances past each plane. Between the planes alpha is positive and beta negative: 30
    // and -10 give 30 / 40, a fraction of 0.75.
    const f32 alpha = Dot(p - pa, fa.forward), beta = Dot(p - pb, fb.forward);
    // Coincident planes at the point: it stands at the section's own plane.
    f32 f = alpha - beta != 0.0f ? alpha / (alpha - beta) : 0.0f;
    t.fraction[side] = f;
    const V3 centre = Lerp(pa, pb, f);
    Store(t.point[side], centre);
    t.lateral[side] = Dot(p - pa, CrossNormal(pb - pa, Lerp(fa.up, fb.up, f)));
    V3 down = Lerp(na, nb, f);
    // Opposed down vectors cancel somewhere; step back to where they do not,
    // and give up at the section's plane.
    const f32 stored = f;
    // Opposed unit vectors cancel at 0.5, and 0.49 leaves 0.02 of a's. If both are zero no step
    // helps, hence the fixed vector. The lowered f also feeds the extents, axes and lap distance
    // below, while fraction and point keep the first one.
    while (Zero(down)) {
        f -= 0.01f;
        if (f < 0.0f) {
            down = {0.0f, -0.3f, 0.0f};
            f = stored;
            break;
        }
        down = Lerp(na, nb, f);
    }
    t.extentNeg = (f32(sa.extentNeg) + (f32(sb.extentNeg) - f32(sa.extentNeg)) * f) * 16.0f;
    t.extentPos = (f32(sa.extentPos) + (f32(sb.extentPos) - f32(sa.extentPos)) * f) * 16.0f;
    Store(t.forward[side], Normal(Lerp(fa.forward, fb.forward, f)));
    Store(t.sideAxis[side], Normal(Lerp(fa.side, fb.side, f)));
    if (setLap) {
        // A lapDistance of 0 at b is the start line seen from behind, so it counts as 65535:
        // halfway there from 65000 gives 65267 instead of falling to 32500.
        const f32 da = sa.lapDistance, db = sb.lapDistance == 0 ? 65535.0f : f32(sb.lapDistance);
        t.lapProgress = (t.lapProgress & 0xFFFF0000u) | (u32(s32(da + (db - da) * f)) & 0xFFFFu);
    }
    t.zone[side] = u16(u16(sa.flags) >> 11);
    const s32 mode = (sa.flags >> 5) & 3;
    // Mode 1 turns down away from the centre line through the point, mode 2 back towards it,
    // keeping the blended length. A point on the centre line gives no direction and keeps the
    // blend.
    if (D_8014D650 == 0 && (mode == 1 || mode == 2) && !Zero(down)) {
        const V3 towards = mode == 1 ? p - centre : centre - p;
        if (!Zero(towards)) down = Normal(towards) * std::sqrt(Dot(down, down));
    }
    Store(t.down[side], down);
}

// Works from the fraction already stored for this side, so that must be set first, as
// func_800F0600 does. The extents can be lowered here but not raised.
void func_800F1024(u32 tracker, u32 a, u32 b, u32 c, s32 side) {
    PositionTracker& t = Tracker(tracker);
    const TrackSection& sa = *GamePtr<TrackSection>(a);
    const TrackSection& sb = *GamePtr<TrackSection>(b);
    const TrackSection& sc = *GamePtr<TrackSection>(c);
    const f32 f = t.fraction[side];
    const V3 pa = Position(sa), pb = Position(sb), pc = Position(sc);
    const V3 na = Down(sa), nb = Down(sb);
    Store(t.point[side], Lerp(pa, pb, f));
    const V3 crossA = Cross(na, pb - pa), crossB = Cross(nb, pc - pb);
    Store(t.sideAxis[side], crossA + (crossB - crossA) * f);
    Store(t.forward[side], Normal(Lerp(FrameOf(na, pb - pa).forward, FrameOf(nb, pc - pb).forward, f)));
    const f32 neg = (f32(sa.extentNeg) + (f32(sb.extentNeg) - f32(sa.extentNeg)) * f) * 16.0f;
    const f32 pos = (f32(sa.extentPos) + (f32(sb.extentPos) - f32(sa.extentPos)) * f) * 16.0f;
    if (neg < t.extentNeg) t.extentNeg = neg;
    if (pos < t.extentPos) t.extentPos = pos;
}

// Picks which followed section counts as current. The same section on both sides means the ways
// have met, and the second is dropped. If one is lost the other is taken; with two live ones the
// nearer centre point wins, and a tie keeps the current side.
void func_800F13E4(u32 sections, u32 tracker, u32 point) {
    PositionTracker& t = Tracker(tracker);
    const s32 a = t.section[0], b = t.section[1];
    if (a == b && a >= 0) {
        t.section[1] = -1;
        t.side = 0;
        return;
    }
    if (a < 0 || b < 0) {
        t.side = a < 0 ? 1 : 0;
        return;
    }
    const V3 p = Load(GamePtr<f32>(point));
    const s32 current = t.side, other = current ^ 1;
    const V3 dc = Load(t.point[current]) - p, dOther = Load(t.point[other]) - p;
    if (Dot(dOther, dOther) < Dot(dc, dc)) {
        t.side = s16(other);
        const s32 chosen = t.section[other];
        // A chosen section linked to itself has no way beside it, so the other side is forgotten.
        if ((Link(sections, chosen) & 0x7FFF) == chosen) t.section[current] = -1;
    }
}

u8 func_800F15B8(u32 tracker) {
    const u32 sections = StaticSections();
    const PositionTracker& t = Tracker(tracker);
    const s32 i = t.section[t.side];
    if (sections == 0 || !InRange(i)) return 0;
    return (u16(At(sections, i).flags) & 0x8000) ? 1 : 0;
}

// Finds the nearest section on the layout, walking forward from start and descending into links to
// zones not yet marked. Each call made through a link marks a new zone, and zones have 5 bits, so
// the recursion cannot go more than 32 deep. The caller must clear the marks and set best and
// bestSection first.
void func_8004EC88(f32 x, f32 y, f32 z, u32 best, u32 bestSection, s32 start) {
    const u32 sections = StaticSections();
    if (sections == 0 || !InRange(start)) return;
    auto zone = [&](s32 i) { return (u16(At(sections, i).flags) >> 11) & 31; };
    D_8017CC60[zone(start)] = 1;
    const V3 p{x, y, z};
    s32 i = start;
    // The walk may enter a loop that does not contain start; the section count then ends it.
    for (s32 steps = TrackSectionCount(); steps > 0; --steps) {
        const s32 l = Link(sections, i);
        if (l != i && InRange(l) && D_8017CC60[zone(l)] == 0) func_8004EC88(x, y, z, best, bestSection, l);
        if (OnLayout(sections, i)) {
            const V3 d = Position(At(sections, i)) - p;
            if (Dot(d, d) < *GamePtr<f32>(best)) {
                *GamePtr<f32>(best) = Dot(d, d);
                *GamePtr<s32>(bestSection) = i;
            }
        }
        if (!InRange(i + 1)) return;
        const s32 n = Link(sections, i + 1);
        if (n == 0x8000) return;
        i = (n & 0x8000) ? n & 0x7FFF : i + 1;
        if (i == start || !InRange(i)) return;
    }
}

s32 func_8004EE5C(f32 x, f32 y, f32 z) {
    const u32 sections = StaticSections();
    if (sections == 0) return -1;
    for (u8& v : D_8017CC60) v = 0;
    const s32 count = TrackSectionCount();
    s32 start = 1;
    if (InRange(1) && At(sections, 1).lapDistance != 0 && !(Link(sections, 1) & 0x8000)) {
        // Looks for the first section with lap distance 0: distances 500, 900, 0 from section 1 on
        // give 3. Meeting a link with bit 15 set, or the end of the table, gives 0 instead.
        start = 2;
        while (start < count && !(Link(sections, start) & 0x8000) && At(sections, start).lapDistance != 0) ++start;
    }
    if (!InRange(start) || (Link(sections, start) & 0x8000)) start = 0;
    static f32 sBest;
    static s32 sBestSection;
    // This is 2,000,000 squared; if no section lies nearer than that, start itself is the answer.
    sBest = 4.0e12f;
    sBestSection = start;
    func_8004EC88(x, y, z, GameWord(&sBest), GameWord(&sBestSection), start);
    return sBestSection;
}

s32 func_8004EF5C(f32 x, f32 y, f32 z) { return func_8004EE5C(x, y, z); }

// Readies a tracker for func_800F1604. With locate 0, section[0] stays as the caller left it.
void func_8004EF78(u32 point, u32 tracker, s32 locate) {
    PositionTracker& t = Tracker(tracker);
    sSaid = false;
    if (locate) {
        const f32* p = GamePtr<f32>(point);
        t.section[0] = s16(func_8004EE5C(p[0], p[1], p[2]));
    }
    t.section[1] = -1;
    t.side = 0;
    t.lapProgress = 0;
    t.respawnSection = -1;
    Store(t.forward[0], {0.0f, 0.0f, 1.0f});
    Store(t.sideAxis[0], {-1.0f, 0.0f, 0.0f});
}

// Moves the tracker on to the point: walks the current side from its last section, then the other
// side, and lets func_800F13E4 choose. The result is 1 or -1 when the second walk crossed the
// start line forwards or backwards, else 0.
s32 func_800F1604(u32 tracker, u32 point, u32 downOut) {
    PositionTracker& t = Tracker(tracker);
    const u32 sections = StaticSections();
    if (sections == 0) {
        t.side = 0;
        t.section[0] = t.section[1] = -1;
        Store(t.forward[0], {0.0f, 0.0f, -1.0f});
        Store(t.down[0], {0.0f, -0.3f, 0.0f});
        Store(t.sideAxis[0], {1.0f, 0.0f, 0.0f});
        t.lateral[0] = t.fraction[0] = 0.0f;
        t.lapProgress = 0;
        Store(GamePtr<f32>(downOut), {0.0f, -0.3f, 0.0f});
        return 0;
    }
    auto addr = [&](s32 i) { return sections + u32(i) * sizeof(TrackSection); };
    const s32 count = TrackSectionCount();
    const s32 s = t.side, o = s ^ 1;
    const s32 had[2] = {t.section[0], t.section[1]};
    // func_800F0600 writes one shared pair of extents, so each side's pair is held here until the
    // side is chosen. A side not placed keeps zeros.
    f32 extents[2][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};

    // A point far off a looping route must not walk round it for ever.
    s32 found = -1;
    s32 k = t.section[s];
    const u32 lapsBefore = t.lapProgress;
    s32 steps = 0;
    for (; InRange(k) && steps < count; ++steps) {
        const s32 l = Link(sections, k);
        // Where the road forks, the free side starts on the linked section, so both ways are
        // followed from here on.
        if (l != k && t.section[o] < 0 && OnLayout(sections, l)) t.section[o] = s16(l);
        const s32 u = func_800F02A4(sections, k);
        const s32 w = u < 0 ? -1 : func_800F02A4(sections, u);
        if (w < 0) break;
        const s32 r = func_800F035C(point, addr(k), addr(u), addr(w));
        const s16 flags = At(sections, k).flags;
        if (flags & 0x1) t.respawnSection = s16(k);
        if (flags & 0x2) t.respawnSection = -1;
        if (r == 0) {
            found = k;
            break;
        }
        if (r == 1) {
            // The lap count is the high half, so one lap is 0x10000. Going forward the section
            // entered is tested, going back the section left, so crossing a line out and back
            // cancels.
            if (At(sections, u).lapDistance == 0) t.lapProgress += 0x10000;
            k = u;
        } else {
            if (At(sections, k).lapDistance == 0) t.lapProgress -= 0x10000;
            k = func_800F01E8(sections, k);
        }
    }
    // A walk that ran out of steps may have counted laps on its way round; they are taken back.
    if (steps >= count) t.lapProgress = lapsBefore;
    if (found >= 0 && (Link(sections, found) & 0x8000)) found = -1;
    if (found >= 0) {
        const s32 u = func_800F02A4(sections, found);
        func_800F0600(tracker, point, addr(found), addr(u), addr(func_800F02A4(sections, u)), s, 1);
        extents[s][0] = t.extentPos;
        extents[s][1] = t.extentNeg;
    }
    t.section[s] = s16(found);

    s32 crossed = 0;
    s32 v = t.section[o];
    if (v >= 0 && func_800F02A4(sections, v) >= 0) {
        const u32 lapsBeforeOther = t.lapProgress;
        const s32 crossedBefore = crossed;
        s32 kept = -1;
        steps = 0;
        for (; v >= 0 && steps < count; ++steps) {
            const s32 x = func_800F02A4(sections, v);
            const s32 y = x < 0 ? -1 : func_800F02A4(sections, x);
            if (y < 0) break;
            const s32 r = func_800F035C(point, addr(v), addr(x), addr(y));
            if (r == -1) {
                if (At(sections, v).lapDistance == 0) {
                    t.lapProgress -= 0x10000;
                    crossed = -1;
                }
                v = func_800F01E8(sections, v);
            } else if (r == 1) {
                v = x;
                if (At(sections, x).lapDistance == 0) {
                    t.lapProgress += 0x10000;
                    crossed = 1;
                }
            } else {
                if (!(Link(sections, v) & 0x8000)) {
                    // This side may write the lap distance just when the first walk found nothing.
                    func_800F0600(tracker, point, addr(v), addr(x), addr(y), o, found < 0);
                    extents[o][0] = t.extentPos;
                    extents[o][1] = t.extentNeg;
                    kept = v;
                }
                break;
            }
        }
        if (steps >= count) {
            t.lapProgress = lapsBeforeOther;
            crossed = crossedBefore;
        }
        t.section[o] = s16(kept);
    }

    if (t.section[0] < 0 && t.section[1] < 0) {
        // Lost on both ways: stay where it was so that it picks up again when
        // the point comes back onto the road.
        t.section[0] = s16(had[0]);
        t.section[1] = s16(had[1]);
    } else {
        func_800F13E4(sections, tracker, point);
    }
    // Must follow func_800F13E4, which may change side. For a point lost on both ways the extents
    // are zero here, and down is the last one worked out.
    t.extentPos = extents[t.side][0];
    t.extentNeg = extents[t.side][1];
    Store(GamePtr<f32>(downOut), Load(t.down[t.side]));
    return crossed;
}
}
