// A loaded block's data record made ready for the race: its offsets become
// addresses, the collision polygons the race can meet get plane normals and
// a dominant axis, a mirrored layout is applied, and the block's limits are
// kept for every later query.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/track/track.h"
#include "game/track/track_limits.h"
#include "game/track/track_stream.h"
#include "port/assets/track_records.h"
#include "port/log/log.h"
#include "zp2_data.h"

namespace {

constexpr u32 kPointerFields[] = {0x20, 0x28, 0x30, 0x5C, 0x4C, 0x1C, 0x38, 0x40,
                                  0x50, 0x54, 0x160, 0x164, 0x168, 0x16C, 0x170, 0x174};
constexpr u32 kCollisionVertices = 0x80000000;
constexpr u32 kChainLimit = 4096;

// The chunk's length as its conversion recorded it; a chunk the converter
// refused counts as the record alone, so none of its tables is trusted.
u32 ChunkLength(u32 chunk, u32 recordOffset) {
    const auto* at = GamePtr<uint8_t>(chunk);
    const auto& records = Zp2TrackRecords();
    for (auto r = records.rbegin(); r != records.rend(); ++r)
        if (r->data == at) return r->length;
    return recordOffset + u32(sizeof(TrackBlockData));
}

// The block's place in the chain, for the log; -1 when not linked.
s32 BlockNumber(u32 data) {
    u32 node = D_80174BF8;
    for (s32 n = 0; node != 0 && n < s32(kChainLimit); ++n) {
        const auto* block = GamePtr<TrackBlock>(node);
        if (block->header != 0 && GamePtr<TrackBlockHeader>(block->header)->data == data) return n;
        node = block->next;
    }
    return -1;
}

u32 VertexAddress(const TrackVertexGroup& group, u32 k) {
    if (group.vertices & kCollisionVertices) return group.vertices + 6 * k;
    return (group.vertices | kCollisionVertices) + 16 * k;
}

const s16* Vertex(const TrackVertexGroup& group, u32 k) { return GamePtr<s16>(VertexAddress(group, k)); }

u8 AxisByte(u8 old, const f32* n) {
    const f32 x = std::fabs(n[0]), y = std::fabs(n[1]), z = std::fabs(n[2]);
    u32 axis, sign;
    if (y < z && x <= z) {
        axis = 1;
        sign = n[2] < 0.0f;
    } else if (y < x && z < x) {
        axis = 2;
        sign = n[0] < 0.0f;
    } else {
        axis = 0;
        sign = n[1] >= 0.0f;
    }
    return u8(axis << 6 | sign << 5 | (old & 31u));
}

void Grow(TrackLimits& limits, const s16* v, const s32* origin) {
    for (int k = 0; k < 3; ++k) {
        const s64 c = std::clamp<s64>(s64(v[k]) + origin[k], INT32_MIN, INT32_MAX);
        if (!limits.hasBox || c < limits.boxMin[k]) limits.boxMin[k] = s32(c);
        if (!limits.hasBox || c > limits.boxMax[k]) limits.boxMax[k] = s32(c);
    }
    limits.hasBox = true;
}

// Steps 3 and 4: absolute numbers, the needed planes and their normals, the
// axis bytes, and the box of every polygon that fits.
void Planes(TrackBlockData* d, TrackLimits& limits, bool mirrored) {
    auto* polygons = GamePtr<CollisionPolygon>(d->polygons);
    u16 group = 0, plane = 0;
    for (u32 i = 0; i < limits.polygons; ++i) {
        group = u16(group + polygons[i].group);
        plane = u16(plane + polygons[i].plane);
        polygons[i].group = group;
        polygons[i].plane = plane;
    }
    if (const u32 dropped = TrackDropStrayPolygons(polygons, limits))
        zp2_log("[zp2] track blocks: block %d: %u polygons out of range left out\n", BlockNumber(limits.data), dropped);

    const u32 layouts = u32(D_80091FD0) | 0x10;
    std::vector<bool> needed(0x10000);
    for (u32 i = 0; i < limits.polygons; ++i)
        if (polygons[i].layouts & layouts) needed[polygons[i].plane] = true;
    std::vector<u16> number(0x10000);
    u32 planes = 0;
    for (u32 p = 0; p < 0x10000; ++p)
        if (needed[p]) number[p] = u16(planes++);
    d->planeNormals = func_8004D4A8(s32(12 * planes));
    // A degenerate triangle leaves its normal as written: zero, not heap.
    std::memset(GamePtr(d->planeNormals), 0, 12 * planes);
    limits.planes = planes;

    const auto* groups = GamePtr<TrackVertexGroup>(d->vertexGroups);
    std::vector<bool> computed(planes);
    for (u32 i = 0; i < limits.polygons; ++i) {
        CollisionPolygon& p = polygons[i];
        if (TrackPolygonFits(p, limits)) {
            const TrackVertexGroup& g = groups[p.group];
            for (u32 k = 0; k < 3; ++k) Grow(limits, Vertex(g, p.vertices >> (5 * k) & 31u), g.origin);
        }
        if (!needed[p.plane]) {
            p.plane = 0;
            continue;
        }
        if (mirrored) {
            const u32 a = p.vertices & 31u, b = p.vertices >> 5 & 31u, c = p.vertices >> 10 & 31u;
            p.vertices = u16(a | c << 5 | b << 10);
        }
        p.plane = number[p.plane];
        const u32 normal = d->planeNormals + 12 * p.plane;
        // The console computed a plane only when its new number came next in
        // order, leaving planes named out of order as heap.
        if (!computed[p.plane]) {
            const TrackVertexGroup& g = groups[p.group];
            func_80057C20(VertexAddress(g, p.vertices & 31u), VertexAddress(g, p.vertices >> 5 & 31u),
                          VertexAddress(g, p.vertices >> 10 & 31u), normal);
            computed[p.plane] = true;
        }
        p.axis = AxisByte(p.axis, GamePtr<f32>(normal));
    }
}

void MirrorGrid(TrackBlockData* d, const TrackLimits& limits) {
    d->gridOrigin[0] = s32(0u - u32(d->gridCell) * u32(d->gridColumns) - u32(d->gridOrigin[0]));
    if (d->grid == 0 || limits.gridWords == 0) return;
    auto* cells = GamePtr<u32>(d->grid);
    const u32 columns = u32(d->gridColumns), rows = u32(d->gridRows);
    for (u32 r = 0; r < rows; ++r) std::reverse(cells + r * columns, cells + (r + 1) * columns);
}

}  // namespace


extern "C" {

void func_8004F4AC(u32 data, u32 chunk) {
    auto* d = GamePtr<TrackBlockData>(data);
    const bool mirrored = D_80091FCC != 0;
    const u32 recordOffset = data - chunk;
    TrackLimits limits = TrackMeasureChunk(GamePtr<u8>(chunk), ChunkLength(chunk, recordOffset), recordOffset);
    limits.data = data;
    if (const TrackStreamMade* made = TrackMadeFor(data)) {
        limits.groupVertices = made->groupVertices;
        limits.renderVertices = made->renderVertices;
    }

    for (u32 field : kPointerFields) {
        u32 v;
        std::memcpy(&v, GamePtr<u8>(data) + field, 4);
        if (v != 0) v = chunk + (v & 0xFFFFFF);
        std::memcpy(GamePtr<u8>(data) + field, &v, 4);
    }
    TrackRegisterLimits(limits);
    func_8004F440(data);
    Planes(d, limits, mirrored);
    if (mirrored) MirrorGrid(d, limits);

    for (f32* m : {d->worldToLocal, d->localToWorld, d->rotation, d->previousWorldToLocal})
        func_80056A90(GameWord(m), 0.0f, 0.0f, 0.0f);
    // A block without a motion record stands still.
    if (mirrored && d->motion != 0) func_8013BDF4(d->motion);
    TrackRegisterLimits(limits);
}

}  // extern "C"

namespace {
// The walkers' bounds: those of the block func_8004F440 walks.
const TrackLimits* sWalked = nullptr;
u32 sFirstNode = 0;
}  // namespace

extern "C" {

void func_8004F31C(u32 polygons, u32 node, u32 tree) {
    if (!sWalked || tree == 0) return;
    TrackMarkTree(GamePtr<CollisionPolygon>(polygons), sWalked->polygons, GamePtr<u16>(tree),
                  sWalked->collisionTreeWords, GameLoad32(node), false);
}

void func_8004F3B8(u32 polygons, u32 node, u32 tree) {
    if (!sWalked || tree == 0) return;
    TrackMarkTree(GamePtr<CollisionPolygon>(polygons), sWalked->polygons, GamePtr<u16>(tree),
                  sWalked->lightTreeWords, GameLoad32(node), true);
}

void func_8004F440(u32 data) {
    auto* d = GamePtr<TrackBlockData>(data);
    const TrackLimits* limits = TrackLimitsFor(data);
    if (!limits || d->polygons == 0) return;
    auto* polygons = GamePtr<CollisionPolygon>(d->polygons);
    for (u32 i = 0; i < limits->polygons; ++i) polygons[i].layouts &= u8(~0x10u);
    sWalked = limits;
    sFirstNode = 0;
    func_8004F31C(d->polygons, GameWord(&sFirstNode), d->collisionTree);
    sFirstNode = 0;
    func_8004F3B8(d->polygons, GameWord(&sFirstNode), d->lightTree);
    sWalked = nullptr;
}

}  // extern "C"
