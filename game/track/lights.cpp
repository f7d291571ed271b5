// Object lighting: each lit object's set of the seven strongest lights at its
// point, from the static course's light tree (or grid) and the frame's
// dynamic lights, and its ambient colour from the road under it.
#include <algorithm>
#include <cmath>

#include "game/core/address.h"
#include "game/track/track.h"
#include "game/track/track_limits.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

// Does two jobs: set in a group's vertex word it marks the 6-byte vertex layout, and it is added
// to the word of the other layout to make a usable address.
constexpr u32 kCollisionVertices = 0x80000000u;

// The fill under way: its set and the strengths of the lights taken so far.
struct Fill {
    LightSet* set = nullptr;
    // Left uncleared between fills. Only entries below the running count are meaningful, and Take
    // reads them only once all seven have been written.
    s32 strength[7] = {};
};
Fill sFill;

// Null when no course is loaded; callers then go without static lights.
const TrackBlockData* StaticData() {
    if (D_8017CCB8 == 0) return nullptr;
    const u32 data = GamePtr<TrackBlockHeader>(D_8017CCB8)->data;
    return data != 0 ? GamePtr<TrackBlockData>(data) : nullptr;
}

const TrackLimits* StaticLimits() {
    if (D_8017CCB8 == 0) return nullptr;
    return TrackLimitsFor(GamePtr<TrackBlockHeader>(D_8017CCB8)->data);
}

// A unit component x 128 as a signed byte: +1 would be 128, one past it.
s8 Direction(f32 v, f32 length) {
    // A zero length gives 0 on each axis instead of dividing by zero.
    if (!(length > 0.0f)) return 0;
    return s8(std::clamp(Zp2FloatToS32(v / length * 128.0f), -127, 127));
}

u8 Channel(f32 v) { return u8(std::clamp(Zp2FloatToS32(v), 0, 255)); }

// The seven-strongest rule: a free place first, else the weakest (the
// lowest-numbered of equals) when the new light is stronger.
s32 Take(s32 n, s32 strength, const s32 (&colour)[3], const f32* towards) {
    s32 at = n;
    if (n >= 7) {
        // With strengths 50, 20, 90, 20, 60, 70, 80 the second place is the one at risk: a new
        // light of 20 is refused and one of 21 replaces it.
        at = 0;
        for (s32 i = 1; i < 7; ++i)
            if (sFill.strength[i] < sFill.strength[at]) at = i;
        if (strength <= sFill.strength[at]) return n;
    }
    auto& l = sFill.set->light[at];
    for (int c = 0; c < 3; ++c) l.colour[c] = l.colourCopy[c] = u8(colour[c]);
    const f32 length = std::sqrt(towards[0] * towards[0] + towards[1] * towards[1] + towards[2] * towards[2]);
    for (int c = 0; c < 3; ++c) l.dir[c] = Direction(towards[c], length);
    sFill.strength[at] = strength;
    return n < 7 ? n + 1 : n;
}

// Adds one light if the point is inside its outer radius, and returns the new count. The vector
// runs from the light to the point, and so does the stored direction.
s32 AddStatic(const f32* p, const StaticLight& s, s32 n) {
    const f32 d[3] = {p[0] - f32(s.pos[0]), p[1] - f32(s.pos[1]), p[2] - f32(s.pos[2])};
    const f32 distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const f32 outer = f32(s.outer), inner = f32(s.inner);
    if (!(distance < outer)) return n;
    // Full strength inside the inner radius, then an even fall to zero at the outer one: with
    // radii 100 and 200, a distance of 150 gives 0.5. Testing for equal radii first avoids a
    // division by zero.
    f32 f = s.outer == s.inner || distance < inner ? 1.0f : (outer - distance) / (outer - inner);
    if (D_80174728 < 1.0f) f *= D_80174728;
    const s32 strength = Zp2FloatToS32(f32(s.red + s.green + s.blue) * f);
    // A light too faint to count must not use up one of the seven places.
    if (strength == 0) return n;
    const s32 colour[3] = {Zp2FloatToS32(f32(s.red) * f), Zp2FloatToS32(f32(s.green) * f),
                           Zp2FloatToS32(f32(s.blue) * f)};
    return Take(n, strength, {colour[0] & 0xFF, colour[1] & 0xFF, colour[2] & 0xFF}, d);
}

// Clears the colours a previous fill left past the new count.
void Finish(LightBlock& b, s32 k, s32 n) {
    // Reads the old count, so the new one is stored only afterwards. Going from 5 lights to 2
    // blackens places 2, 3 and 4.
    for (s32 i = n; i < std::min(b.count[k], 7); ++i)
        for (int c = 0; c < 3; ++c) b.set[k].light[i].colour[c] = b.set[k].light[i].colourCopy[c] = 0;
    b.count[k] = n;
}

// Take overwrites this place when a light reaches the point; otherwise the object gets a black
// first light, whatever the old count was.
void ClearFirst(LightSet& set) {
    for (int c = 0; c < 3; ++c) set.light[0].colour[c] = set.light[0].colourCopy[c] = 0;
}

// Signed distance of p from the plane of the node's polygon, positive on the side its normal
// faces. Any index outside the course's limits gives 0, which TreeLights takes as the front side.
f32 PlaneDistance(const f32* p, s32 node) {
    const TrackBlockData* data = StaticData();
    const TrackLimits* l = StaticLimits();
    if (data == nullptr || l == nullptr || node < 0 || u32(node) >= l->lightTreeWords) return 0.0f;
    const TrackBlockData& d = *data;
    const u32 polygon = GamePtr<u16>(d.lightTree)[node];
    if (polygon >= l->polygons) return 0.0f;
    const CollisionPolygon& q = GamePtr<CollisionPolygon>(d.polygons)[polygon];
    const u32 group = q.group & 0x7FFFu;
    if (group >= l->groupVertices.size() || (q.vertices & 31u) >= l->groupVertices[group] || q.plane >= l->planes)
        return 0.0f;
    const TrackVertexGroup& g = GamePtr<TrackVertexGroup>(d.vertexGroups)[group];
    // The low five bits number the vertex within its group. Vertex 3 lies 18 bytes in for the
    // 6-byte layout and 48 for the 16-byte one.
    const u32 at = g.vertices & kCollisionVertices ? g.vertices + 6 * (q.vertices & 31u)
                                                   : (g.vertices | kCollisionVertices) + 16 * (q.vertices & 31u);
    const s16* v = GamePtr<s16>(at);
    const f32* n = GamePtr<f32>(d.planeNormals + 12 * u32(q.plane));
    f32 dist = 0.0f;
    // Vertices are stored relative to their group's origin, so it is added before the subtraction.
    for (int c = 0; c < 3; ++c) dist += n[c] * (p[c] - f32(s32(v[c]) + g.origin[c]));
    return dist;
}

s32 LeafLights(const f32* p, s32 count, s32 lights, s32 first) {
    const TrackBlockData* data = StaticData();
    const TrackLimits* l = StaticLimits();
    // Subtracting first keeps the range check from overflowing, and a negative number of lights
    // turns into a huge unsigned one and is refused.
    if (data == nullptr || l == nullptr || first < 0 || u32(first) > l->lightIndices || u32(lights) > l->lightIndices - u32(first))
        return count;
    for (s32 i = 0; i < lights; ++i) {
        const s32 number = GamePtr<s16>(data->lightIndices)[first + i];
        if (number < 0 || u32(number) >= l->staticLights) continue;
        count = AddStatic(p, GamePtr<StaticLight>(data->staticLights)[number], count);
    }
    return count;
}

// Walks down to the leaf that holds p. A node is three words: the polygon, the child in front of
// its plane and the child behind.
s32 TreeLights(const f32* p, s32 count) {
    const TrackBlockData* d = StaticData();
    const TrackLimits* l = StaticLimits();
    if (d == nullptr || l == nullptr) return count;
    const u32 words = l->lightTreeWords;
    const u16* tree = GamePtr<u16>(d->lightTree);
    // A tree whose children loop would be descended for ever.
    u32 node = 0;
    for (u32 step = 0; step <= words / 3 && node + 2 < words; ++step) {
        const u32 childWord = node + (PlaneDistance(p, s32(node)) >= 0.0f ? 1 : 2);
        const u16 child = tree[childWord];
        // The high bit marks a leaf: the low 15 bits are its number of lights and the word two
        // further on is the first index. For node 10 on the front side, word 11 = 0x8003 means
        // three lights, starting at the index held in word 13.
        if (child & 0x8000u) {
            if (childWord + 2 >= words) return count;
            return LeafLights(p, count, child & 0x7FFF, s16(tree[childWord + 2]));
        }
        node = child;
    }
    return count;
}

s32 DynamicLights(const f32* p, s32 count) {
    for (u32 at = D_8017C93C; at != 0;) {
        const DynamicLight& light = *GamePtr<DynamicLight>(at);
        // Moved on before the tests, so a skipped light does not stop the walk.
        at = light.next;
        const f32 v[3] = {p[0] - light.pos[0], p[1] - light.pos[1], p[2] - light.pos[2]};
        const f32 d2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        const f32 r2 = light.reach2;
        // A light exactly at the point has no direction, and the division by the distance below
        // would fail.
        if (!(d2 > 0.0f && d2 < r2)) continue;
        f32 f;
        if (light.kind == 1 || light.kind == 2) {
            const f32 c = (v[0] * light.dir[0] + v[1] * light.dir[1] + v[2] * light.dir[2]) / std::sqrt(d2);
            // c compares the light's direction with the ray to the point. Kind 2 uses it directly;
            // kind 1 moves it towards 1 close to the light, which widens the beam there: c = 0.5
            // at a quarter of reach2 gives 0.875.
            const f32 k = light.kind == 1 ? (c - 1.0f) * d2 / r2 + 1.0f : c;
            if (!(k > light.cone)) continue;
            // Falls with the squared distance and again from the beam's axis to its edge: with
            // cone 0.5, k = 0.75 halves the light.
            f = ((r2 - d2) / r2) * ((k - light.cone) / (1.0f - light.cone));
        } else {
            f = (r2 - d2) / r2;
        }
        const s32 colour[3] = {Channel(f32(light.red) * f), Channel(f32(light.green) * f), Channel(f32(light.blue) * f)};
        count = Take(count, colour[0] + colour[1] + colour[2], colour, v);
    }
    return count;
}

// The grid path: the cell of p and the spans that reach p's height.
void GridFill(LightBlock& b, s32 k, const f32* p, const TrackBlockData& d, const TrackLimits* limits) {
    if (b.stamp[k] == D_80091E74) return;
    b.stamp[k] = D_80091E74;
    if (d.grid == 0) return;
    ClearFirst(b.set[k]);
    sFill.set = &b.set[k];
    s32 n = 0;
    // A cell size of 0 or less would divide by zero: no static lights then.
    if (d.gridCell > 0) {
        const s32 cx = Zp2FloatToS32(p[0] - f32(d.gridOrigin[0])) / d.gridCell;
        const s32 cz = Zp2FloatToS32(p[2] - f32(d.gridOrigin[2])) / d.gridCell;
        if (cx < 0 || cx >= d.gridColumns || cz < 0 || cz >= d.gridRows) return;
        // Cells run row by row: with 10 columns, cx 3 and cz 2 give cell 23.
        const u64 cell = u64(cz) * u64(d.gridColumns) + u64(cx);
        const u32 word = limits != nullptr && cell < limits->gridWords ? GamePtr<u32>(d.grid)[cell] : 0;
        if (word != 0 && GamePtr<LightGridSpan>(word)->lights != 0) {
            const s32 cy = Zp2FloatToS32(p[1] - f32(d.gridOrigin[1])) / d.gridCell;
            // A cell's spans end at the one whose lights word is 0. A span counts only if its high
            // bit is set and the height cell lies between lowest and highest, both included.
            for (const LightGridSpan* span = GamePtr<LightGridSpan>(word); span->lights != 0; ++span) {
                const u32 count = span->count & 0x7FFFu;
                if (!(span->count & 0x8000u) || count == 0 || cy < span->lowest || cy > span->highest) continue;
                for (u32 i = 0; i < count; ++i)
                    n = AddStatic(p, *GamePtr<StaticLight>(GamePtr<u32>(span->lights)[i]), n);
            }
        }
    }
    n = DynamicLights(p, n);
    Finish(b, k, n);
}

// The difference is taken signed, so it also runs downwards: 200 to 100 at 0.25 gives 175.
f32 Lerp(u8 a, u8 b, f32 f) { return f32(a) + f32(s32(b) - s32(a)) * f; }

}  // namespace

extern "C" {

void func_8004E7D4(u32 set) {
    LightSet& s = *GamePtr<LightSet>(set);
    for (int c = 0; c < 3; ++c) s.ambient[c] = s.ambientCopy[c] = 0;
    for (auto& l : s.light) {
        for (int c = 0; c < 3; ++c) {
            l.colour[c] = l.colourCopy[c] = 0;
            // 73 on each axis is the diagonal direction on the scale Direction uses, 128 / sqrt(3)
            // cut to a whole number.
            l.dir[c] = 73;
        }
    }
}

void func_8004E594(u32 lightState) {
    LightBlock& b = *GamePtr<LightBlock>(lightState);
    func_8004E7D4(GameWord(&b.set[0]));
    func_8004E7D4(GameWord(&b.set[1]));
    b.lit = 1;
    // Claiming seven lights makes the next Finish blacken each place that its fill did not use.
    b.count[0] = b.count[1] = 7;
}

void func_800EEC78(u32 lights) {
    LightBlock& b = *GamePtr<LightBlock>(lights);
    b.lit = 0;
    LightSet& s = b.set[D_80091E70 & 1];
    for (int c = 0; c < 3; ++c) s.ambient[c] = s.ambientCopy[c] = 128;
}

// Puts the light at the head of the list DynamicLights walks. A light must not be added again
// while it is at the head, as it would then link to itself and the walk would not end.
void func_800EED20(u32 light) {
    GamePtr<DynamicLight>(light)->next = D_8017C93C;
    D_8017C93C = light;
}

void func_800EED18() {}

// A point on the plane counts as in front, the same rule the tree uses.
s32 func_800EEB94(u32 point, u32 planePoint, u32 normal) {
    const f32 *p = GamePtr<f32>(point), *n = GamePtr<f32>(normal);
    const s32* q = GamePtr<s32>(planePoint);
    f32 d = 0.0f;
    for (int c = 0; c < 3; ++c) d += n[c] * (p[c] - f32(q[c]));
    return d >= 0.0f ? 1 : 0;
}

// Steps through 1..n and wraps: with n = 5, 5 goes to 1. func_800EEC54 steps the other way.
s32 func_800EEC2C(s32 i) {
    const TrackBlockData* d = StaticData();
    const s32 n = d ? s16(d->count24 >> 16) : 0;
    return i >= n ? 1 : i + 1;
}

s32 func_800EEC54(s32 i) {
    const TrackBlockData* d = StaticData();
    const s32 n = d ? s16(d->count24 >> 16) : 0;
    return i <= 1 ? n : i - 1;
}

f32 func_800ED814(u32 point, s32 node) { return PlaneDistance(GamePtr<f32>(point), node); }
// This and the next two wrappers add to the set sFill points at and do not choose one themselves,
// so a fill must be under way.
s32 func_800ED918(u32 point, s32 count, s32 lights, s32 first) {
    return LeafLights(GamePtr<f32>(point), count, lights, first);
}
s32 func_800EDF74(u32 point, s32 count) { return TreeLights(GamePtr<f32>(point), count); }
s32 func_800ED42C(u32 point, s32 count) { return DynamicLights(GamePtr<f32>(point), count); }

void func_800EE000(u32 lightBlock, f32 x, f32 y, f32 z) {
    LightBlock& b = *GamePtr<LightBlock>(lightBlock);
    const s32 k = D_80091E70 & 1;
    // The stamp limits each of the two sets to one fill per value of D_80091E74, however often the
    // object asks.
    if (b.stamp[k] == D_80091E74) return;
    b.stamp[k] = D_80091E74;
    if (D_8017C940 != 0) {
        // While D_8017C940 is set, the other set is copied whole, ambient included, and no lights
        // are gathered.
        b.set[k] = b.set[k ^ 1];
        return;
    }
    ClearFirst(b.set[k]);
    const f32 p[3] = {x, y, z};
    sFill.set = &b.set[k];
    s32 n = TreeLights(p, 0);
    n = DynamicLights(p, n);
    Finish(b, k, n);
}

// Uses the tree when the course has one, otherwise the grid. Without course data the set stays as
// it was.
void func_800EE224(u32 lightBlock, f32 x, f32 y, f32 z) {
    const TrackBlockData* d = StaticData();
    if (d == nullptr) return;
    if (d->lightTree != 0) {
        func_800EE000(lightBlock, x, y, z);
        return;
    }
    LightBlock& b = *GamePtr<LightBlock>(lightBlock);
    const f32 p[3] = {x, y, z};
    GridFill(b, D_80091E70 & 1, p, *d, StaticLimits());
}

void func_800F1B64(u32 lightBlock, u32 tracker) {
    LightSet& s = GamePtr<LightBlock>(lightBlock)->set[D_80091E70 & 1];
    const u32 sections = TrackStaticSections();
    if (sections == 0) {
        for (int c = 0; c < 3; ++c) s.ambient[c] = s.ambientCopy[c] = 128;
        return;
    }
    const PositionTracker& t = *GamePtr<PositionTracker>(tracker);
    const s32 count = TrackSectionCount();
    const s32 ai = t.section[t.side & 1];
    // A lost tracker leaves the ambient; the last section leans on itself.
    if (ai < 0 || ai >= count) return;
    const s32 bi = ai + 1 < count ? ai + 1 : ai;
    const TrackSection &a = GamePtr<TrackSection>(sections)[ai], &b = GamePtr<TrackSection>(sections)[bi];
    const f32 f = t.fraction[t.side & 1];
    for (int c = 0; c < 3; ++c) {
        s32 v = Zp2FloatToS32(Lerp(a.ambient[c], b.ambient[c], f));
        if (D_80174728 < 1.0f) v = Zp2FloatToS32(f32(v) * D_80174728);
        s.ambient[c] = s.ambientCopy[c] = u8(v);
    }
}

}  // extern "C"
