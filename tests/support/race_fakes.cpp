/*
 * Answers position, collision and standings queries with geometry worked out from the section
 * entries in memory. From a stored or nearest section, Walk follows the links until two section
 * planes enclose the point, and FrameAt interpolates the road there. The collision calls test a
 * move's start and end against three planes built from that frame, while sFakes decides what the
 * surfaces are made of. A tracker needs a section before func_800F1604 can follow it, which
 * func_8004EF78 supplies by search. Lights form a list headed by D_8017C93C, which PushedLights
 * reads back.
 */
#include "tests/support/race_fakes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "port/menu/menu_hooks.h"
#include "tests/support/call_watch.h"
#include "zp2_data.h"

// Speech and rumble requests, passed on to the services when the test links
// them (weak: a test that wraps neither needs neither).
extern "C" {
// An undefined weak function has a null address, hence the test before each call below.
__attribute__((weak)) void __real_func_8005CFE0(s32 sample, s32 player);
__attribute__((weak)) void __real_func_800732D8(u32 racer, s32 length, s32 period);

// The call is recorded before it is passed on, so the record exists whether or not the real
// function is linked.
void __wrap_func_8005CFE0(s32 sample, s32 player) {
    zp2test::RecordCall("func_8005CFE0", zp2test::CallArgs(sample, player));
    if (__real_func_8005CFE0 != nullptr) __real_func_8005CFE0(sample, player);
}
void __wrap_func_800732D8(u32 racer, s32 length, s32 period) {
    zp2test::RecordCall("func_800732D8", zp2test::CallArgs(racer, length, period));
    if (__real_func_800732D8 != nullptr) __real_func_800732D8(racer, length, period);
}
}

namespace racekit {

namespace {

TrackFakes sFakes;

struct V {
    float x = 0, y = 0, z = 0;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator*(V a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V Cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero vector comes back as zero instead of dividing by its length, so degenerate sections and
// empty push sums give no direction.
V Unit(V a) {
    const float l = std::sqrt(Dot(a, a));
    return l > 0 ? a * (1.0f / l) : V{};
}
V Load(u32 word) {
    const f32* f = GamePtr<f32>(word);
    return {f[0], f[1], f[2]};
}
void Store(f32* to, V v) {
    to[0] = v.x;
    to[1] = v.y;
    to[2] = v.z;
}

// Null means no usable route: no block, no entries, no data or no section array. Callers test for
// it before indexing.
TrackSection* Sections() {
    if (D_8017CCB8 == 0 || TrackSectionCount() <= 0) return nullptr;
    const u32 data = GamePtr<TrackBlockHeader>(D_8017CCB8)->data;
    const u32 s = data != 0 ? GamePtr<TrackBlockData>(data)->sections : 0;
    return s != 0 ? GamePtr<TrackSection>(s) : nullptr;
}
u32 SectionsWord() { return D_8017CCB8 != 0 ? GamePtr<TrackBlockData>(GamePtr<TrackBlockHeader>(D_8017CCB8)->data)->sections : 0; }

bool Valid(int i) { return i >= 0 && i < TrackSectionCount(); }
bool OnLayout(const TrackSection* s, int i) { return Valid(i) && (s[i].flags & (D_80091FD0 << 2)) != 0; }
bool Terminator(const TrackSection* s, int i) { return Valid(i) && s[i].link == 0x8000; }

// The entry after i is a candidate, not the answer: before a terminator the route continues one
// past the entry i links to, and a link with the high bit set redirects to its low 15 bits. For
// example, a next entry with link 0x8005 leads to section 5. The result is -1 where the route
// ends.
int Successor(const TrackSection* s, int i) {
    const int n = i + 1;
    if (!Valid(i) || !Valid(n)) return -1;
    if (Terminator(s, n)) {
        const int e = s[i].link;
        if (e == i || OnLayout(s, e)) return -1;
        return Valid(e + 1) ? e + 1 : -1;
    }
    if (!OnLayout(s, n) && s[n].link != n) return s[n].link & 0x7FFF;
    return (s[n].link & 0x8000) ? (s[n].link & 0x7FFF) : n;
}

// The mirror of Successor, looking at the entry before i; past a terminator it continues one
// before the linked entry.
int Predecessor(const TrackSection* s, int i) {
    const int m = i - 1;
    if (!Valid(i) || !Valid(m)) return -1;
    if (Terminator(s, m)) {
        const int e = s[i].link;
        if (e == i || OnLayout(s, e)) return -1;
        return Valid(e - 1) ? e - 1 : -1;
    }
    if (s[m].link == m || OnLayout(s, m)) return (s[m].link & 0x8000) ? (s[m].link & 0x7FFF) : m;
    return s[m].link;
}

V Pos(const TrackSection& s) { return {float(s.position[0]), float(s.position[1]), float(s.position[2])}; }
// The stored components are fixed point with 4096 as 1.0.
V Down(const TrackSection& s) { return V{float(s.down[0]), float(s.down[1]), float(s.down[2])} * (1.0f / 4096.0f); }

// The road's frame between sections a, b and c, at a point.
struct Frame {
    int a = -1, b = -1, c = -1;
    float f = 0, lateral = 0, extentPos = 0, extentNeg = 0;
    V centre, forward, side, down;
    V sectionSide;  // a's own: lateral offsets and walls go by it
    u32 lapLow = 0;
};

// -1 before a's plane, 1 past b's, else 0.
int SectionTest(const TrackSection* s, V p, int a, int b, int c) {
    const V na = Down(s[a]), nb = Down(s[b]);
    // Crossing twice removes the part of the road's direction that lies along down, leaving the
    // normal of the plane through the section. It stays unscaled because only the sign of the dot
    // product is used.
    const V fa = Cross(Cross(na, Pos(s[b]) - Pos(s[a])), na);
    const V fb = Cross(Cross(nb, Pos(s[c]) - Pos(s[b])), nb);
    if (Dot(p - Pos(s[a]), fa) < 0) return -1;
    // A point exactly on b's plane still belongs to a's section.
    return Dot(p - Pos(s[b]), fb) > 0 ? 1 : 0;
}

Frame FrameAt(const TrackSection* s, V p, int a, int b, int c) {
    Frame fr;
    fr.a = a, fr.b = b, fr.c = c;
    const V pa = Pos(s[a]), pb = Pos(s[b]), pc = Pos(s[c]);
    const V na = Down(s[a]), nb = Down(s[b]);
    const V sa = Unit(Cross(na, pb - pa)), sb = Unit(Cross(nb, pc - pb));
    const V fa = Unit(Cross(sa, na)), fb = Unit(Cross(sb, nb));
    const float alpha = Dot(p - pa, fa), beta = Dot(p - pb, fb);
    // Between the planes alpha is positive and beta negative, so the fraction runs from 0 at a to
    // 1 at b: 30 past a and 10 short of b gives 30 / (30 + 10) = 0.75. Equal distances would
    // divide by zero and give 0.
    fr.f = alpha != beta ? alpha / (alpha - beta) : 0.0f;
    fr.centre = pa + (pb - pa) * fr.f;
    fr.side = Unit(sa + (sb - sa) * fr.f);
    fr.forward = Unit(fa + (fb - fa) * fr.f);
    fr.down = Unit(na + (nb - na) * fr.f) * sFakes.downStrength;
    fr.sectionSide = sa;
    fr.lateral = Dot(p - pa, sa);
    // Extents are stored in units of 16: 10 at a and 20 at b, halfway along, give 15 * 16 = 240.
    fr.extentNeg = (s[a].extentNeg + (s[b].extentNeg - s[a].extentNeg) * fr.f) * 16.0f;
    fr.extentPos = (s[a].extentPos + (s[b].extentPos - s[a].extentPos) * fr.f) * 16.0f;
    // A lap distance of 0 at b marks the lap line, so it counts as 65535 here; otherwise progress
    // would run backwards over the last section. From 64000, halfway gives 64767.
    const float da = s[a].lapDistance, db = s[b].lapDistance != 0 ? s[b].lapDistance : 65535.0f;
    fr.lapLow = u32(int(da + (db - da) * fr.f)) & 0xFFFF;
    return fr;
}

bool OnRoad(const Frame& fr) { return fr.lateral <= fr.extentPos && fr.lateral >= -fr.extentNeg; }

// Compares squared distances over sections of the current layout. On a tie the lower index stays,
// and -1 means there was none.
int Nearest(V p) {
    const TrackSection* s = Sections();
    if (s == nullptr) return -1;
    int best = -1;
    float bestD = 0;
    for (int i = 0; i < TrackSectionCount(); ++i) {
        if (!OnLayout(s, i)) continue;
        const V d = p - Pos(s[i]);
        if (best < 0 || Dot(d, d) < bestD) best = i, bestD = Dot(d, d);
    }
    return best;
}

// Walks from section k to the one holding p; lap counts the line crossings
// (+1 forward, -1 back). False when the walk leaves the route.
bool Walk(const TrackSection* s, V p, int& k, Frame& out, int& laps, s16* respawn) {
    // The step limit ends a walk that circles or swings between two sections without settling.
    for (int steps = 0; steps <= TrackSectionCount() && k >= 0; ++steps) {
        const int u = Successor(s, k);
        const int w = u >= 0 ? Successor(s, u) : -1;
        if (u < 0 || w < 0) return false;
        // Picks up respawn marks along the way: flag 0x1 makes this section the respawn point,
        // flag 0x2 clears it, and with both the clearing wins because it comes second.
        if (respawn != nullptr) {
            if (s[k].flags & 0x1) *respawn = s16(k);
            if (s[k].flags & 0x2) *respawn = -1;
        }
        const int r = SectionTest(s, p, k, u, w);
        if (r == 0) {
            out = FrameAt(s, p, k, u, w);
            // An entry whose link has the high bit is a redirect, so ending on one counts as not
            // found.
            return (s[k].link & 0x8000) == 0;
        }
        if (r == 1) {
            // The line lies at the section with lap distance 0: entering it forwards adds a lap,
            // and leaving it backwards takes one off. Both tests must run before k moves.
            if (s[u].lapDistance == 0) ++laps;
            k = u;
        } else {
            if (s[k].lapDistance == 0) --laps;
            k = Predecessor(s, k);
        }
    }
    return false;
}

// The road under p, found from the nearest section.
bool Locate(V p, Frame& fr) {
    const TrackSection* s = Sections();
    int k = Nearest(p);
    int laps = 0;
    return s != nullptr && k >= 0 && Walk(s, p, k, fr, laps, nullptr);
}

const SurfaceRegion* RegionOf(int section, bool wall) {
    // Searched from the back, so where regions overlap the one added last wins.
    for (auto it = sFakes.regions.rbegin(); it != sFakes.regions.rend(); ++it)
        if (section >= it->first && section <= it->last && (wall ? it->walls : it->ground)) return &*it;
    return nullptr;
}

// The road's three faces at a frame: ground, outer wall, inner wall; each a
// signed distance and a normal.
struct Plane {
    V normal;
    float offset;  // d(p) = normal . (p - a's position) - offset
    // 0 is the ground, 1 and 2 the walls. It also forms the low part of the polygon number,
    // section * 4 + id.
    int id;
    V origin;
    float D(V p, const Frame&) const { return Dot(normal, p - origin) - offset; }
};
// Normals point into the road, so a distance is positive on the driving side. With extentNeg 100,
// a point at lateral -90 is 10 from the first wall. The ground is level at a's height, whatever
// the section's down vector says.
std::vector<Plane> Planes(const Frame& fr) {
    const V pa = Pos(Sections()[fr.a]);
    return {{{0, 1, 0}, 0.0f, 0, pa},
            {fr.sectionSide, -fr.extentNeg, 1, pa},
            {fr.sectionSide * -1.0f, -fr.extentPos, 2, pa}};
}

struct Surface {
    s32 kind;
    u32 bits, block;
};
// Outside every matching region a face is plain kind 0, which pushes.
Surface SurfaceOf(const Frame& fr, int id) {
    const SurfaceRegion* r = RegionOf(fr.a, id != 0);
    return r != nullptr ? Surface{r->kind, r->bits, r->block} : Surface{0, 0, 0};
}
// The kinds excluded here are still marked in the hit, but they do not move the point.
bool Pushes(s32 kind) { return kind != 2 && kind != 3 && kind != 13 && kind != 15; }

// Collects the kinds as a bit mask and keeps the highest as the main one: touching 0 and 14 gives
// mask 0x4001 and kind 14. The range test keeps the shift within 32 bits.
void Mark(CollisionHit& h, s32 kind, u32 bits) {
    if (kind >= 0 && kind < 32) h.kinds |= 1u << kind;
    h.kinds |= bits;
    if (kind > h.kind) h.kind = kind;
}

void Sweep(u32 from, u32 to, float r, CollisionHit& h) {
    // One call clears both arrays, which relies on normal directly following push in CollisionHit.
    std::memset(h.push, 0, sizeof h.push + sizeof h.normal);
    h.kind = -1;
    h.kinds = 0;
    h.polygon = -1;
    h.face = 0;
    h.kind3Polygon = 0;
    h.block = 0;
    const V p1 = Load(from);
    V p2 = Load(to);
    Frame fr;
    // The end point is tried first, then the start. If neither is over the route, the hit stays
    // cleared and the end point is left as it was.
    if (!Locate(p2, fr) && !Locate(p1, fr)) return;
    V push14, other;
    for (const Plane& pl : Planes(fr)) {
        // dA is taken from p2 as already moved by earlier faces, so a corner's pushes add up
        // without counting the same depth twice.
        const float dB = pl.D(p1, fr), dA = pl.D(p2, fr);
        if (!(dA < r && dB > 0)) continue;
        const Surface s = SurfaceOf(fr, pl.id);
        if (Pushes(s.kind)) {
            // Moves the point out to distance r from the face: with r 20, a point 5 in front moves
            // 15, and one 3 behind moves 23.
            const V move = pl.normal * (r - dA);
            p2 = p2 + move;
            (s.kind == 14 ? push14 : other) = (s.kind == 14 ? push14 : other) + move;
            h.polygon = fr.a * 4 + pl.id;
            h.block = s.block;
        }
        Mark(h, s.kind, s.bits);
    }
    Store(h.push, push14 + other);
    // The contact's normal, without kind 14's.
    Store(h.normal, Unit(other));
    Store(GamePtr<f32>(to), p2);
}

}  // namespace

TrackFakes& Fakes() { return sFakes; }
void ResetFakes() { sFakes = TrackFakes{}; }

// Follows the link in each light's first word. The cap of 256 ends the loop if the list is
// circular.
std::vector<u32> PushedLights() {
    std::vector<u32> out;
    for (u32 l = D_8017C93C; l != 0 && out.size() < 256; l = GameLoad32(l)) out.push_back(l);
    return out;
}

}  // namespace racekit

using namespace racekit;

extern "C" {

void func_8004EF78(u32 point, u32 tracker, s32 search) {
    PositionTracker& t = *GamePtr<PositionTracker>(tracker);
    // Without a search section[0] keeps its value, so the caller must have set it; the other
    // fields are reset either way.
    if (search != 0) t.section[0] = s16(Nearest(Load(point)));
    t.section[1] = -1;
    t.side = 0;
    t.lapProgress = 0;
    t.respawnSection = -1;
    Store(t.forward[0], {0, 0, 1});
    Store(t.sideAxis[0], {-1, 0, 0});
}

s32 func_800F1604(u32 tracker, u32 point, u32 down) {
    PositionTracker& t = *GamePtr<PositionTracker>(tracker);
    const TrackSection* s = Sections();
    const int side = t.side == 1 ? 1 : 0;
    int k = t.section[side];
    if (s == nullptr || k < 0) {
        // With no route at all the tracker gets fixed defaults. With a route but no section it
        // keeps its values, and in both cases its stored down vector is handed out.
        if (s == nullptr) {
            std::memset(&t, 0, sizeof t);
            t.section[0] = t.section[1] = -1;
            Store(t.forward[0], {0, 0, -1});
            Store(t.down[0], {0, -0.3f, 0});
            Store(t.sideAxis[0], {1, 0, 0});
        }
        Store(GamePtr<f32>(down), Load(GameWord(t.down[side])));
        return 0;
    }
    const V p = Load(point);
    Frame fr;
    int laps = 0;
    // Worked on as a copy, so a failed walk leaves the tracker's respawn section alone.
    s16 respawn = t.respawnSection;
    bool found = Walk(s, p, k, fr, laps, &respawn) && OnRoad(fr);
    if (!found) {
        // The other way of a fork, or a jump: from the nearest section, without
        // counting the line.
        laps = 0;
        // The failed walk has moved k and may have changed respawn, so both start afresh.
        k = Nearest(p);
        int ignored = 0;
        respawn = t.respawnSection;
        found = k >= 0 && Walk(s, p, k, fr, ignored, &respawn) && OnRoad(fr);
    }
    // Off every section the tracker stays where it was.
    if (found) {
        t.respawnSection = respawn;
        t.section[side] = s16(k);
        // One slot is active at a time; the other is marked empty.
        t.section[side ^ 1] = -1;
        Store(t.point[side], fr.centre);
        Store(t.down[side], fr.down);
        Store(t.forward[side], fr.forward);
        Store(t.sideAxis[side], fr.side);
        t.lateral[side] = fr.lateral;
        t.fraction[side] = fr.f;
        t.extentPos = fr.extentPos;
        t.extentNeg = fr.extentNeg;
        // The high half counts laps and the low half is the distance round the lap. Crossing the
        // line from 0x0002FFF0 to low part 0x0010 gives 0x00030010; crossing back wraps in
        // unsigned arithmetic and takes the lap off again.
        t.lapProgress = ((t.lapProgress & 0xFFFF0000u) + u32(laps) * 0x10000u) | fr.lapLow;
        // The zone is the top five of the 16 flag bits: 0x1800 gives 3.
        t.zone[side] = u16(u16(s[k].flags) >> 11);
    } else {
        laps = 0;
    }
    Store(GamePtr<f32>(down), Load(GameWord(t.down[side])));
    return laps > 0 ? 1 : laps < 0 ? -1 : 0;
}

s32 func_8004EF5C(f32 x, f32 y, f32 z) { return Nearest({x, y, z}); }

// Successor checks indices against the loaded track's count, so any other section array is
// answered with -1.
s32 func_800F02A4(u32 sections, s32 i) {
    return sections != 0 && sections == SectionsWord() ? Successor(GamePtr<TrackSection>(sections), i) : -1;
}

// Rebuilds one slot's point and axes from three given sections, using the fraction already stored
// there, so func_800F1604 or the caller must have set it.
void func_800F1024(u32 tracker, u32 a, u32 b, u32 c, s32 side) {
    PositionTracker& t = *GamePtr<PositionTracker>(tracker);
    const TrackSection &sa = *GamePtr<TrackSection>(a), &sb = *GamePtr<TrackSection>(b),
                       &sc = *GamePtr<TrackSection>(c);
    const int s = side == 1 ? 1 : 0;
    const float f = t.fraction[s];
    const V pa = Pos(sa), pb = Pos(sb), pc = Pos(sc), na = Down(sa), nb = Down(sb);
    Store(t.point[s], pa + (pb - pa) * f);
    const V xa = Cross(na, pb - pa), xb = Cross(nb, pc - pb);
    // The side axis is stored unscaled, unlike forward below.
    Store(t.sideAxis[s], xa + (xb - xa) * f);
    const V fa = Unit(Cross(Unit(xa), na)), fb = Unit(Cross(Unit(xb), nb));
    Store(t.forward[s], Unit(fa + (fb - fa) * f));
    // Extents can only shrink here, so the narrower of the stored and the given road holds.
    t.extentNeg = std::min(t.extentNeg, (sa.extentNeg + (sb.extentNeg - sa.extentNeg) * f) * 16.0f);
    t.extentPos = std::min(t.extentPos, (sa.extentPos + (sb.extentPos - sa.extentPos) * f) * 16.0f);
}

void func_800FDA98(u32 from, u32 to, s32 radius, u32 hit) { Sweep(from, to, float(radius), *GamePtr<CollisionHit>(hit)); }

s32 func_800FDBFC(u32 from, u32 to, s32 radius, u32 hit) {
    CollisionHit& h = *GamePtr<CollisionHit>(hit);
    // Must be read before Sweep resets it to -1. The answer is 0 only when both the previous query
    // and this one touched a pushing face.
    const s32 last = h.polygon;
    Sweep(from, to, float(radius), h);
    return last != -1 && h.polygon != -1 ? 0 : 1;
}

void func_800FDD50(u32 from, u32 to, s32 margin, u32 hit) {
    CollisionHit& h = *GamePtr<CollisionHit>(hit);
    std::memset(h.push, 0, sizeof h.push);
    h.kind = -1;
    h.kinds = 0;
    h.polygon = -1;
    h.block = 0;
    const V p1 = Load(from);
    V p2 = Load(to);
    // An unmoved point has no path to pull back along, so it reports a cleared hit.
    if (p1.x == p2.x && p1.y == p2.y && p1.z == p2.z) return;
    Frame fr;
    if (!Locate(p2, fr) && !Locate(p1, fr)) return;
    const float r = float(margin);
    V push;
    for (const Plane& pl : Planes(fr)) {
        const float dB = pl.D(p1, fr), dA = pl.D(p2, fr);
        if (!(dA < r && dB > 0 && dA != dB)) continue;
        const Surface s = SurfaceOf(fr, pl.id);
        if (Pushes(s.kind)) {
            push = push + pl.normal * (r - dA);
            // Pulls the end back along its own path to the margin, or to the start if that was
            // already within it. With margin 10, from 50 in front to 30 behind, the factor is 40 /
            // 80, so the point stops halfway, 10 in front.
            p2 = dB <= r ? p1 : p2 - (p2 - p1) * ((dA - r) / (dA - dB));
            h.polygon = fr.a * 4 + pl.id;
            h.block = s.block;
        }
        Mark(h, s.kind, s.bits);
    }
    Store(h.push, push);
    Store(GamePtr<f32>(to), p2);
}

s32 func_800FD030(u32 from, u32 to, u32 normal) {
    const V p1 = Load(from);
    V p2 = Load(to), sum;
    Frame fr;
    s32 any = 0;
    if (Locate(p2, fr) || Locate(p1, fr)) {
        for (const Plane& pl : Planes(fr)) {
            const float dB = pl.D(p1, fr), dA = pl.D(p2, fr);
            if (!(dA <= 0 && dB > 0)) continue;
            // Stops the move on the face itself, whatever its kind: from 30 in front to 10 behind
            // steps back a quarter of the path. The test above keeps the divisor from being zero.
            p2 = p2 - (p2 - p1) * (dA / (dA - dB));
            sum = sum + pl.normal;
            any = 1;
        }
    }
    Store(GamePtr<f32>(normal), sum);
    Store(GamePtr<f32>(to), p2);
    return any;
}

s32 func_800FD824(u32 from, u32 to, u32 push) {
    const V p1 = Load(from), p2 = Load(to);
    V sum;
    Frame fr;
    s32 any = 0;
    if (Locate(p2, fr) || Locate(p1, fr)) {
        for (const Plane& pl : Planes(fr)) {
            const s32 kind = SurfaceOf(fr, pl.id).kind;
            // A negative product means the points lie on opposite sides, so crossings count in
            // both directions. The end point is not moved.
            if (pl.D(p1, fr) * pl.D(p2, fr) < 0 && (kind == 0 || kind == 1 || kind == 14)) {
                sum = sum + pl.normal;
                any = 1;
            }
        }
    }
    Store(GamePtr<f32>(push), sum);
    return any;
}

void func_8004EFFC(u32 viewRecord, u32 racer) {
    ViewRecord& v = *GamePtr<ViewRecord>(viewRecord);
    RacerState& r = *GamePtr<RacerState>(racer);
    v.farDistance = 6000;
    v.w180 = 920;
    v.w184 = 1;
    v.racer = racer;
    r.view = viewRecord;
    Store(v.pos, {-23270, 111, -28186});
    Store(v.lookAt, {-23270, 91, -28286});
    Store(v.up, {0, 1, 0});
    Store(v.camVel, {});
    for (int i = 0; i < 8; ++i) {
        v.labelInView[i] = 0;
        v.labelNear[i] = 0;
        v.labelShown[i] = 0xFFFF;
        v.labelUnseen[i] = 0;
        v.labelAlpha[i] = 0;
    }
    v.w300 = -1;
    v.w304 = 2147483648.0f;
    v.whiteness = 0;
    v.boostBlend = 0.0f;
    v.fov = 60.0f;
    v.guideVisibility = 255;
    if (D_80182EA8.setup.mode == 14) {
        // The setting cycles through nine cases: 15 gives c = 6, so mode 0 with follow factor 0.1.
        const s32 c = D_80093334 % 9;
        v.mode = c == 8 || c == 6 || c == 2 ? 0 : 4;
        v.followFactor = c == 8 ? 1.0f : c == 6 ? 0.1f : 0.5f;
    } else {
        // A player number outside 0 to 7 has no profile and gets follow factor 0.
        const u32 player = r.player >= 0 && r.player < 8 ? D_80182EA8.setup.players[r.player] : 0;
        v.followFactor = player != 0 ? GamePtr<ProfileRecord>(player)->follow : 0.0f;
        v.mode = ((D_80092B88 | zp2_look_bits()) & 0x8) ? 5 : v.followFactor < 0 ? 1 : 0;
    }
    v.eventView = 0;
    v.altSetup = 0;
    f32 down[3];
    // The search has to come first, since func_800F1604 starts from section[0]. The pair is
    // repeated after func_80097F10 so that the tracker matches pos as that call leaves it.
    func_8004EF78(GameWord(v.pos), GameWord(&v.tracker), 1);
    func_800F1604(GameWord(&v.tracker), GameWord(v.pos), GameWord(down));
    func_80097F10(viewRecord, 1);
    func_8004EF78(GameWord(v.pos), GameWord(&v.tracker), 1);
    func_800F1604(GameWord(&v.tracker), GameWord(v.pos), GameWord(down));
    Store(v.lookAheadDir, {});
    v.lookAheadWeight = 0.0f;
    Store(v.forward, {0, 0, 1});
    Store(v.springOffset, {});
    v.changedWhilePaused = 0;
    v.echo = 0;
    v.ceiling = 500.0f;
}

void func_8004E594(u32) {}
void func_800EE224(u32, f32, f32, f32) {}
void func_800F1B64(u32, u32) {}
void func_800F1D3C(u32, u32) {}
void func_800EEC78(u32) {}

void func_8004E5D8(u32 vector) { Store(GamePtr<f32>(vector), {0, -0.7f, 0}); }
void func_8004F2F0(u32 record) {
    const u32 words[4] = {0, 0, u32(-1), u32(-1)};
    std::memcpy(GamePtr<u8>(record), words, sizeof words);
}

void func_800EED20(u32 light) {
    // The old head is linked into the light before the light becomes the head, or the rest of the
    // list would be lost.
    GameStore32(light, D_8017C93C);
    D_8017C93C = light;
}

void func_800EFF00() {
    const int n = std::clamp<int>(D_80091968, 0, 8);
    for (int i = 0; i < n; ++i) {
        // Compared as signed, so a racer who has backed over the line from lap 0 ranks behind the
        // others.
        const s32 mine = s32(D_80170880[i].tracker.lapProgress);
        int place = 1;
        for (int j = 0; j < n; ++j) {
            const s32 other = s32(D_80170880[j].tracker.lapProgress);
            // Ties go to the lower index, so places stay distinct: progress 500, 700, 500 gives
            // places 2, 1, 3.
            if (other > mine || (other == mine && j < i)) ++place;
        }
        D_80170880[i].racePlace = place;
    }
}

void func_800F24FC(u32 racer) {
    RacerState& r = *GamePtr<RacerState>(racer);
    const TrackSection* s = Sections();
    int k = r.tracker.section[r.tracker.side == 1 ? 1 : 0];
    // A tracker without a valid section falls back to the one nearest the racer.
    if (!Valid(k)) k = Nearest(Load(GameWord(r.position)));
    const int u = s != nullptr && k >= 0 ? Successor(s, k) : -1;
    const int w = u >= 0 ? Successor(s, u) : -1;
    // Without two further sections the racer is left where it is.
    if (w < 0) return;
    // On the centre line halfway along the section, facing along it.
    const V at = (Pos(s[k]) + Pos(s[u])) * 0.5f;
    f32 heading[3], position[3];
    Store(heading, Unit(Pos(s[u]) - Pos(s[k])));
    Store(position, at);
    // The track's respawn keeps the racer's view link; the placement clears it.
    const u32 view = r.view;
    func_8005252C(racer, GameWord(heading), GameWord(position), 1);
    r.view = view;
}

s32 func_800F28E8(u32 racer) {
    RacerState& r = *GamePtr<RacerState>(racer);
    if (r.nitroSlots >= 6) return 0;
    // Shifts from the top down so that no entry is overwritten before it is copied: two entries a,
    // b become -1, a, b. The limit of six above keeps the highest write at index 5.
    for (int i = std::max(0, r.nitroSlots); i > 0; --i) r.nitroSlot[i] = r.nitroSlot[i - 1];
    r.nitroSlot[0] = -1;
    ++r.nitroSlots;
    ++r.nitroCount;
    return 1;
}

}  // extern "C"
