// A frame's lighting on a straight course of 2,000 sections, 200 apart, each
// with 20 lit vertices and its own vertex group, and a static light every
// fourth section found through a light tree of 256 leaves:
// - the vertex pass for four views (far 6,000) with eight dynamic lights, the
//   views spread along the course (each with two lights near it) or packed
//   together (all eight near every view); beside it a plain copy of the base
//   colours of the same vertices;
// - 64 object fills (the seven strongest of the static and dynamic lights at
//   each object) near the four views; beside it 64 plain set copies.
// Aims: the vertex pass under 1 ms a frame, the fills under 0.2 ms.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/static_course.h"
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/track/track.h"
#include "game/track/track_limits.h"
#include "zp2_data.h"

namespace {

constexpr int kSections = 2000, kEntries = kSections + 2, kPerSection = 20, kVertices = kEntries * kPerSection;
constexpr int kDynamic = 8, kObjects = 64, kLeafDepth = 8;
constexpr int kStatic = kSections / 4, kNodes = (1 << kLeafDepth) - 1;
constexpr s32 kSpacing = 200, kFar = 6000;

struct VertexLight {
    u8 colour[4];
    u16 group;
    u16 vertex;
};

// Linked below 4 GB like the game, so these travel as address words.
TrackSection sSections[kEntries];
VertexLight sEntries[kVertices];
alignas(16) u8 sRender[kVertices][16];
TrackVertexGroup sGroups[kEntries];
s16 sCollisionVertex[3];
StaticLight sStatic[kStatic];
u16 sTree[kNodes * 5];
s16 sIndices[4096];
CollisionPolygon sPolygons[kNodes];
f32 sNormal[3] = {0.0f, 0.0f, 1.0f};
DynamicLight sDynamic[kDynamic];
LightBlock sBlocks[kObjects];
f32 sObjects[kObjects][3];
TrackBlockData sData;
TrackBlockHeader sHeader;
TrackBlock sNode;
TrackLimits sLimits;
u32 sTreeWords, sIndexCount, sPolygonCount;
std::vector<s32> sLitSections;

s32 SectionZ(s32 entry) { return (entry - 1) * kSpacing; }

// The node for the sections [a, b) at word sTreeWords: the plane z = the
// start of b's upper half, front the upper half. A leaf lists every light
// whose outer radius reaches its sections.
u16 Build(s32 a, s32 b, s32 depth, u32 word, int side) {
    if (depth == kLeafDepth) {
        const s32 lo = SectionZ(a) - 2000, hi = SectionZ(b) + 2000;
        const u32 first = sIndexCount;
        for (s32 i = 0; i < kStatic; ++i)
            if (sStatic[i].pos[2] >= lo && sStatic[i].pos[2] < hi) sIndices[sIndexCount++] = s16(i);
        sTree[word + 2 + side] = u16(first);  // the leaf's start, two past its child word
        return u16(0x8000 | (sIndexCount - first));
    }
    const u32 node = sTreeWords;
    sTreeWords += 5;
    const s32 m = (a + b) / 2;
    sTree[node] = u16(sPolygonCount);
    sPolygons[sPolygonCount++] = CollisionPolygon{0, 0, 0, u16(m), 0, {}};
    sTree[node + 1] = Build(m, b, depth + 1, node, 1);
    sTree[node + 2] = Build(a, m, depth + 1, node, 2);
    return u16(node);
}

void Course() {
    std::memset(sSections, 0, sizeof sSections);
    std::memset(sRender, 0, sizeof sRender);
    sSections[0].link = sSections[kEntries - 1].link = 0x8000;
    for (s32 e = 0; e < kEntries; ++e) {
        TrackSection& s = sSections[e];
        s.position[2] = SectionZ(e);
        s.down[1] = -4096;
        if (e > 0 && e < kEntries - 1) s.link = u16(e);
        s.flags = 0x1C;
        s.lightCount = kPerSection;
        s.firstLight = u16(e * kPerSection);
        sGroups[e] = TrackVertexGroup{GameWord(sCollisionVertex), {0, 0, s.position[2]}};
        for (s32 j = 0; j < kPerSection; ++j) {
            const s32 v = e * kPerSection + j;
            sEntries[v] = VertexLight{{u8(60 + j), u8(90 + (e & 31)), 120, 0x7F}, u16(e), u16(v)};
            s16* at = reinterpret_cast<s16*>(sRender[v]);
            at[0] = s16(200 * (j % 5) - 400);
            at[2] = s16(50 * (j / 5) - 100);
        }
    }
    for (s32 i = 0; i < kStatic; ++i)
        sStatic[i] = StaticLight{{i & 1 ? 300 : -300, 200, 4 * kSpacing * i}, 2000, 400,
                                 u8(100 + i % 100), 80, u8(200 - i % 100), 0};
    sTreeWords = sIndexCount = sPolygonCount = 0;
    Build(1, kEntries - 1, 0, 0, 0);
    sData = {};
    sData.sections = GameWord(sSections);
    sData.vertexLights = GameWord(sEntries);
    sData.vertexGroups = GameWord(sGroups);
    sData.lightTree = GameWord(sTree);
    sData.lightIndices = GameWord(sIndices);
    sData.staticLights = GameWord(sStatic);
    sData.polygons = GameWord(sPolygons);
    sData.planeNormals = GameWord(sNormal);
    LinkStaticCourse(sData, sHeader, sNode);
    D_80173C80 = GameWord(sRender);
    sLimits = TrackLimits{};
    sLimits.data = GameWord(&sData);
    sLimits.sections = kEntries;
    sLimits.polygons = sPolygonCount;
    sLimits.groupVertices.assign(kEntries, u8(kPerSection));
    sLimits.planes = 1;
    sLimits.lightTreeWords = sTreeWords;
    sLimits.lightIndices = sIndexCount;
    sLimits.staticLights = kStatic;
    sLimits.vertexLights = kVertices;
    sLimits.renderVertices = kVertices;
    TrackRegisterLimits(sLimits);
    D_80174728 = 1.0f;
    D_8017C940 = 0;
    D_8017C110 = 2;
}

// The views at the given sections, each looking along the road, with a
// headlight cone and a point light ahead of it.
void Views(const s32 (&at)[4]) {
    D_80174C14 = 4;
    D_8017C93C = 0;
    for (int v = 0; v < 4; ++v) {
        ViewRecord& r = D_80090EA0[v];
        std::memset(&r, 0, sizeof r);
        r.pos[1] = 150.0f;
        r.pos[2] = f32(SectionZ(at[v]) + 20);
        r.lookAt[1] = 130.0f;
        r.lookAt[2] = r.pos[2] + 100.0f;
        r.farDistance = kFar;
        r.tracker.section[0] = s16(at[v]);
        r.tracker.section[1] = -1;
        DynamicLight& cone = sDynamic[2 * v];
        cone = DynamicLight{};
        cone.red = cone.green = 200;
        cone.blue = 160;
        cone.pos[1] = 60.0f;
        cone.pos[2] = r.pos[2] + 300.0f;
        cone.reach2 = 1500.0f * 1500.0f;
        cone.dir[2] = 1.0f;
        cone.cone = 0.7f;
        cone.kind = 2;
        DynamicLight& point = sDynamic[2 * v + 1];
        point = DynamicLight{};
        point.red = 255;
        point.green = 120;
        point.blue = 40;
        point.pos[0] = 150.0f;
        point.pos[1] = 50.0f;
        point.pos[2] = r.pos[2] + 1000.0f;
        point.reach2 = 800.0f * 800.0f;
        point.kind = 0;
        func_800EED20(GameWord(&cone));
        func_800EED20(GameWord(&point));
    }
}

constexpr s32 kSpread[4] = {250, 750, 1250, 1750};
constexpr s32 kPacked[4] = {1000, 1004, 1008, 1012};

void BM_VertexPass(benchmark::State& state) {
    Course();
    Views(state.range(0) ? kPacked : kSpread);
    for (auto _ : state) {
        func_800EFAB4();
        benchmark::ClobberMemory();
    }
    s32 lit = 0;
    for (s32 e = 0; e < kEntries; ++e) lit += sSections[e].litFrame == u16(D_8017C110 - 1);
    state.counters["sections"] = lit;
    state.counters["vertices"] = lit * kPerSection;
}
BENCHMARK(BM_VertexPass)->Arg(0)->Arg(1)->ArgName("packed")->Unit(benchmark::kMicrosecond);

// The base colours of the sections the spread views' pass recolours, copied
// as the pass copies them without lights.
void BM_PlainColourCopy(benchmark::State& state) {
    Course();
    Views(kSpread);
    func_800EFAB4();
    sLitSections.clear();
    for (s32 e = 0; e < kEntries; ++e)
        if (sSections[e].litFrame == u16(D_8017C110 - 1)) sLitSections.push_back(e);
    for (auto _ : state) {
        for (s32 e : sLitSections) {
            const TrackSection& s = sSections[e];
            for (u32 i = 0; i < s.lightCount; ++i) {
                const VertexLight& l = sEntries[s.firstLight + i];
                std::memcpy(sRender[l.vertex] + 12, l.colour, 4);
            }
        }
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = f64(sLitSections.size() * kPerSection);
}
BENCHMARK(BM_PlainColourCopy)->Unit(benchmark::kMicrosecond);

// Sixteen objects round each spread view, within 1,500 along the road.
void Objects() {
    u32 seed = 11;
    for (int i = 0; i < kObjects; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const ViewRecord& r = D_80090EA0[i % 4];
        sObjects[i][0] = f32(s32(seed >> 8) % 601 - 300);
        sObjects[i][1] = 20.0f;
        sObjects[i][2] = r.pos[2] + f32(s32(seed >> 12) % 3001 - 1500);
        func_8004E594(GameWord(&sBlocks[i]));
    }
}

void BM_ObjectFills(benchmark::State& state) {
    Course();
    Views(kSpread);
    Objects();
    s32 taken = 0;
    for (auto _ : state) {
        D_80091E70 ^= 1;
        D_80091E74 += 1;
        for (int i = 0; i < kObjects; ++i)
            func_800EE224(GameWord(&sBlocks[i]), sObjects[i][0], sObjects[i][1], sObjects[i][2]);
        benchmark::ClobberMemory();
    }
    for (const LightBlock& b : sBlocks) taken += b.count[D_80091E70 & 1];
    state.counters["lights"] = f64(taken) / kObjects;
}
BENCHMARK(BM_ObjectFills)->Unit(benchmark::kMicrosecond);

void BM_PlainSetCopies(benchmark::State& state) {
    Course();
    Views(kSpread);
    Objects();
    for (auto _ : state) {
        D_80091E70 ^= 1;
        const s32 k = D_80091E70 & 1;
        for (LightBlock& b : sBlocks) b.set[k] = b.set[k ^ 1];
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainSetCopies)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
