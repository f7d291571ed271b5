// Sphere sweeps against one block of 10,000 collision polygons (800 boxes on
// a floor of 200 squares, with links inside each box and square) through
// the block's splitting tree, beside the same sweeps testing every polygon
// in turn with the game's plane-distance and inside tests. 64 sweeps are
// eight racers' share of a logic frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/track/track.h"
#include "game/track/track_limits.h"
#include "tests/support/collision_tree.h"
#include "zp2_data.h"

namespace {

constexpr int kBoxColumns = 40, kBoxRows = 20, kBoxes = kBoxColumns * kBoxRows;
constexpr int kFloorColumns = 20, kFloorRows = 10, kFloors = kFloorColumns * kFloorRows;
// The box grid spans 40 * 400 by 20 * 400 and the floor 20 * 800 by 10 * 800, both 16000 by 8000,
// so the floor lies under every box. Changing one pitch means adjusting the other.
constexpr int kPitch = 400, kFloorCell = 800;
// A box has 6 faces of two triangles and a floor square has two triangles: 12 * 800 + 2 * 200 =
// 10000.
constexpr int kPolygons = 12 * kBoxes + 2 * kFloors;
constexpr int kGroups = kBoxes + kFloors;
constexpr int kSweeps = 64;
constexpr s32 kRadius = 32;

// Linked below 4 GB like the game, so these travel as address words.
CollisionPolygon sPolygons[kPolygons];
f32 sPlanes[kPolygons][3];
TrackVertexGroup sGroups[kGroups];
// Room for the 8 corners of a box; a floor square uses the first 4.
s16 sVertices[kGroups][8][3];
u16 sTree[0xFE00];
u16 sLeaves[0x10000];
TrackBlockData sData;
TrackBlockHeader sHeader;
TrackBlock sNode;
f32 sFrom[kSweeps][3], sTo[kSweeps][3], sEnd[kSweeps][3];
CollisionHit sHits[kSweeps];

// A fixed seed gives the same boxes and sweeps in each run, so timings can be compared.
u32 sSeed = 12345;
int Random(int n) {
    sSeed = sSeed * 1103515245u + 12345u;
    // The low bits of this kind of generator repeat after short periods, so they are shifted out.
    // The result lies in 0 to n - 1, and n must be positive.
    return int((sSeed >> 8) % u32(n));
}

// Packs the normal's main axis into the top two bits (2 for x, 1 for z, 0 for y) and its direction
// into bit 5. The direction bit is set for negative x and z but for non-negative y: an upward
// floor gives 0x20, a face towards negative x gives 0xA0.
u8 AxisAligned(const f32* n) {
    if (std::fabs(n[0]) > 0.5f) return u8(2 << 6 | (n[0] < 0.0f) << 5);
    if (std::fabs(n[2]) > 0.5f) return u8(1 << 6 | (n[2] < 0.0f) << 5);
    return u8(0 << 6 | (n[1] >= 0.0f) << 5);
}

struct Builder {
    std::vector<zp2test::TreeTriangle> triangles;
    std::vector<u8> groupVertices;
    std::map<std::tuple<int, int, int>, int> edges;  // group, from, to -> polygon
    // Index of the next polygon, used for both sPolygons and sPlanes, so the two arrays stay in
    // step.
    u32 polygon = 0;

    void Triangle(int group, int a, int b, int c, const int centre[3]) {
        const TrackVertexGroup& g = sGroups[group];
        int v[3] = {a, b, c};
        // Static, because its address is passed as a 32-bit word and a stack address may not fit
        // in one.
        static f32 n[3];
        func_80057C20(GameWord(sVertices[group][a]), GameWord(sVertices[group][b]), GameWord(sVertices[group][c]),
                      GameWord(n));
        // Outward: away from the centre given.
        f32 d = 0;
        for (int k = 0; k < 3; ++k) d += n[k] * (f32(sVertices[group][a][k] + g.origin[k]) - f32(centre[k]));
        // A negative product means the normal points towards the centre. Swapping two corners
        // along with negating the normal keeps winding and normal in agreement, which the edge
        // lookup in Links depends on. For a face at x = 0 of a box 100 wide, a normal of +x gives
        // -50 and is flipped.
        if (d < 0.0f) {
            std::swap(v[1], v[2]);
            for (f32& x : n) x = -x;
        }
        CollisionPolygon& p = sPolygons[polygon];
        p = {};
        // Three corner indices of five bits each: corners 1, 3 and 7 give 1 + 96 + 7168 = 7265.
        p.vertices = u16(v[0] | v[1] << 5 | v[2] << 10);
        p.layouts = 1;
        p.axis = AxisAligned(n);
        p.group = u16(group);
        p.plane = u16(polygon);
        std::memcpy(sPlanes[polygon], n, sizeof n);
        // The tree gets corners with the group's origin added, whereas sVertices keeps them
        // relative to that origin.
        zp2test::TreeTriangle t;
        for (int k = 0; k < 3; ++k)
            for (int c2 = 0; c2 < 3; ++c2) t.v[k][c2] = f32(sVertices[group][v[k]][c2] + g.origin[c2]);
        for (int c2 = 0; c2 < 3; ++c2) t.n[c2] = n[c2];
        triangles.push_back(t);
        // Edges are stored with their direction. Two neighbours wound the same way run along their
        // shared edge in opposite directions, so each directed edge belongs to one polygon.
        for (int e = 0; e < 3; ++e) edges[{group, v[e], v[(e + 1) % 3]}] = int(polygon);
        ++polygon;
    }

    // Byte links to the polygons across shared edges of the same group.
    void Links() {
        // Needs the complete edge map, so it runs after the last Triangle call.
        for (u32 i = 0; i < polygon; ++i) {
            CollisionPolygon& p = sPolygons[i];
            const int v[3] = {p.vertices & 31, p.vertices >> 5 & 31, p.vertices >> 10 & 31};
            for (int e = 0; e < 3; ++e) {
                const auto other = edges.find({p.group, v[(e + 1) % 3], v[e]});
                // The link is a signed distance in polygons: polygon 5 bordering polygon 3 stores
                // -2, the byte 0xFE. A group's polygons are consecutive, at most 12, so the
                // distance fits. Zero can stand for no neighbour because a polygon does not border
                // itself, as on a floor square's outer edges.
                p.links[e] = other == edges.end() ? 0 : u8(s8(other->second - int(i)));
            }
        }
    }
};

void Block() {
    // Both benchmarks call this, and they share the static block; only the first call builds it.
    static bool built = false;
    if (built) return;
    built = true;
    Builder b;
    int group = 0;
    for (int row = 0; row < kBoxRows; ++row) {
        for (int column = 0; column < kBoxColumns; ++column, ++group) {
            const int w = 100 + Random(150), h = 100 + Random(300), d = 100 + Random(150);
            // The random offset stays below the room left in the 400-wide cell, so neighbouring
            // boxes cannot overlap whatever their size.
            sGroups[group].origin[0] = column * kPitch + Random(kPitch - w);
            sGroups[group].origin[1] = 0;
            sGroups[group].origin[2] = row * kPitch + Random(kPitch - d);
            for (int k = 0; k < 8; ++k) {
                // Bits 0, 1 and 2 of the corner number choose x, y and z, so corner 6 is (0, h,
                // d). The face table below relies on this numbering.
                sVertices[group][k][0] = s16(k & 1 ? w : 0);
                sVertices[group][k][1] = s16(k & 2 ? h : 0);
                sVertices[group][k][2] = s16(k & 4 ? d : 0);
            }
            sGroups[group].vertices = GameWord(sVertices[group]);  // above 2 GB: 6-byte vertices
            b.groupVertices.push_back(8);
            const int centre[3] = {sGroups[group].origin[0] + w / 2, h / 2, sGroups[group].origin[2] + d / 2};
            // Each face as two triangles of corners differing in two axes.
            const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
            // Corners go round the face, so both triangles share the diagonal from the first to
            // the third: {0, 2, 6, 4} becomes 0-2-6 and 0-6-4. Either direction round will do, as
            // Triangle corrects the winding.
            for (const auto& f : faces) {
                b.Triangle(group, f[0], f[1], f[2], centre);
                b.Triangle(group, f[0], f[2], f[3], centre);
            }
        }
    }
    for (int row = 0; row < kFloorRows; ++row) {
        for (int column = 0; column < kFloorColumns; ++column, ++group) {
            sGroups[group].origin[0] = column * kFloorCell;
            sGroups[group].origin[1] = 0;
            sGroups[group].origin[2] = row * kFloorCell;
            for (int k = 0; k < 4; ++k) {
                sVertices[group][k][0] = s16(k & 1 ? kFloorCell : 0);
                sVertices[group][k][1] = 0;
                sVertices[group][k][2] = s16(k & 2 ? kFloorCell : 0);
            }
            sGroups[group].vertices = GameWord(sVertices[group]);
            b.groupVertices.push_back(4);
            // A point beneath the square, so that Triangle turns the normals of both halves
            // upwards.
            const int below[3] = {sGroups[group].origin[0] + kFloorCell / 2, -100,
                                  sGroups[group].origin[2] + kFloorCell / 2};
            b.Triangle(group, 0, 2, 1, below);
            b.Triangle(group, 3, 1, 2, below);
        }
    }
    b.Links();
    const zp2test::SplittingTree tree = zp2test::SplittingTreeBuilder(b.triangles).Build();
    // Both arrays hold two-byte entries, so half their size is their capacity. Copying a larger
    // tree would write past their ends, so the program stops instead.
    if (tree.words.size() > sizeof sTree / 2 || tree.leaves.size() > sizeof sLeaves / 2) {
        std::fprintf(stderr, "collision bench: tree of %zu words and %zu entries does not fit\n", tree.words.size(),
                     tree.leaves.size());
        std::abort();
    }
    std::copy(tree.words.begin(), tree.words.end(), sTree);
    std::copy(tree.leaves.begin(), tree.leaves.end(), sLeaves);

    sData = {};
    sData.vertexGroups = GameWord(sGroups);
    sData.planeNormals = GameWord(sPlanes);
    sData.polygons = GameWord(sPolygons);
    sData.polygonCount = kPolygons;
    sData.collisionTree = GameWord(sTree);
    sData.table164 = GameWord(sLeaves);
    for (f32* m : {sData.worldToLocal, sData.localToWorld, sData.rotation, sData.previousWorldToLocal})
        func_80056A90(GameWord(m), 0.0f, 0.0f, 0.0f);
    sHeader = {};
    sHeader.data = GameWord(&sData);
    sNode = {};
    sNode.header = GameWord(&sHeader);
    // The global leads to the block through a chain of address words: node, header, data, then the
    // arrays. They are all static and so outlive this function.
    D_80174BF8 = GameWord(&sNode);
    D_80091FD0 = 1;
    D_8017C958 = 0;
    D_80173C28 = 1;

    TrackLimits l;
    l.data = GameWord(&sData);
    l.polygons = kPolygons;
    // One count per group in the order the groups were made: 800 eights for the boxes, then 200
    // fours for the floor.
    l.groupVertices = b.groupVertices;
    l.planes = kPolygons;
    l.collisionTreeWords = u32(tree.words.size());
    l.leafEntries = u32(tree.leaves.size());
    l.hasBox = true;
    l.boxMin[0] = l.boxMin[1] = l.boxMin[2] = 0;
    l.boxMax[0] = kFloorColumns * kFloorCell;
    // Boxes are at most 399 high, so 400 covers them all.
    l.boxMax[1] = 400;
    l.boxMax[2] = kFloorRows * kFloorCell;
    TrackRegisterLimits(l);

    // Spheres resting on the floor as they move 25 a frame, one in four
    // beside a box and moving into it.
    for (int k = 0; k < kSweeps; ++k) {
        const TrackVertexGroup& g = sGroups[Random(kBoxes)];
        // Every fourth sphere starts with its surface 5 short of the box's low x side and moves 25
        // straight towards it, ending 20 deep. The others start up to 59 further away and move in
        // a random direction.
        const f32 x = f32(g.origin[0] - kRadius - 5 + (k % 4 == 0 ? 0 : -Random(60)));
        const f32 z = f32(g.origin[2] + 40);
        const f32 a = k % 4 == 0 ? 0.0f : f32(Random(628)) / 100.0f;
        sFrom[k][0] = x;
        // The centre sinks from 33 to 29 with a radius of 32, so the sphere starts 1 above the
        // floor and ends 3 into it, which makes the floor a contact as well.
        sFrom[k][1] = f32(kRadius + 1);
        sFrom[k][2] = z;
        sTo[k][0] = x + 25.0f * std::cos(a);
        sTo[k][1] = f32(kRadius - 3);
        sTo[k][2] = z + 25.0f * std::sin(a);
    }
    std::fprintf(stderr, "collision bench: %d polygons, tree of %zu words, %zu leaf entries\n", kPolygons,
                 tree.words.size(), tree.leaves.size());
}

// Testing every polygon in turn: contact, contact point and inside test as
// the walk makes them, with the plain push.
void EveryPolygon(const f32* p1, f32* p2, s32 radius) {
    // Static for the same reason as the normal in Triangle: its address is passed as a 32-bit
    // word.
    static f32 q[3];
    const f32 r = f32(radius);
    for (u32 i = 0; i < kPolygons; ++i) {
        const CollisionPolygon& p = sPolygons[i];
        const u32 group = GameWord(&sGroups[p.group]);
        const u32 v0 = GameWord(sVertices[p.group][p.vertices & 31]);
        const u32 normal = GameWord(sPlanes[p.plane]);
        const f32 dB = func_800FE260(GameWord(p1), v0, normal, group);
        const f32 dA = func_800FE260(GameWord(p2), v0, normal, group);
        // Goes on only if the sphere's centre began in front of the plane and ends closer to it
        // than the radius, or behind it.
        if (!(dA < r && dB > 0.0f)) continue;
        const f32* n = sPlanes[p.plane];
        // If the centre ends in front, the contact point is its projection on the plane. If it
        // crossed, f is how far back towards p1 the crossing lies: dB = 20 and dA = -5 give 0.2.
        // The divisor cannot be zero there, as dA is negative and dB positive.
        const f32 f = dA >= 0.0f ? 0.0f : dA / (dA - dB);
        for (int c = 0; c < 3; ++c) q[c] = dA >= 0.0f ? p2[c] - n[c] * dA : p2[c] - (p2[c] - p1[c]) * f;
        const u32 v1 = GameWord(sVertices[p.group][p.vertices >> 5 & 31]);
        const u32 v2 = GameWord(sVertices[p.group][p.vertices >> 10 & 31]);
        if (func_800FE004(v0, v1, v2, GameWord(q), p.axis, group) != 0) continue;
        // Moves the end along the normal until it is one radius from the plane: radius 32 and dA =
        // 29 push by 3. p2 changes in place, so later polygons see the pushed position and their
        // order can affect the result.
        for (int c = 0; c < 3; ++c) p2[c] += (r - dA) * n[c];
    }
}

// Sweeps move their end points in place, so each round has to start again from sTo.
void Reset() { std::memcpy(sEnd, sTo, sizeof sEnd); }

// How many sweeps end where testing every polygon leaves them.
int Agreeing() {
    static f32 alone[kSweeps][3];
    Reset();
    std::memcpy(alone, sTo, sizeof alone);
    int same = 0;
    for (int k = 0; k < kSweeps; ++k) {
        func_800FDA98(GameWord(sFrom[k]), GameWord(sEnd[k]), kRadius, GameWord(&sHits[k]));
        EveryPolygon(sFrom[k], alone[k], kRadius);
        bool near = true;
        for (int c = 0; c < 3; ++c) near &= std::fabs(sEnd[k][c] - alone[k][c]) < 0.01f;
        same += near;
    }
    return same;
}

void BM_Sweep64(benchmark::State& state) {
    Block();
    // Runs before the timed loop and also fills sHits, from which the hits are counted next.
    const int same = Agreeing();
    int hits = 0;
    for (const CollisionHit& h : sHits) hits += h.polygon >= 0;
    for (auto _ : state) {
        Reset();
        for (int k = 0; k < kSweeps; ++k)
            func_800FDA98(GameWord(sFrom[k]), GameWord(sEnd[k]), kRadius, GameWord(&sHits[k]));
        benchmark::ClobberMemory();
    }
    state.counters["hit"] = hits;
    state.counters["same_as_every_polygon"] = same;
}
BENCHMARK(BM_Sweep64)->Unit(benchmark::kMicrosecond);

void BM_EveryPolygon64(benchmark::State& state) {
    Block();
    for (auto _ : state) {
        Reset();
        for (int k = 0; k < kSweeps; ++k) EveryPolygon(sFrom[k], sEnd[k], kRadius);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EveryPolygon64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
