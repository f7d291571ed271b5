// A loaded block's data record made ready for the race: its offsets become
// addresses, the collision polygons the race can meet get plane normals and
// a dominant axis, a mirrored layout is applied, and the block's limits are
// kept for every later query; once all blocks are in, the static course's
// sections get their layout's lap distance, free height and the block under
// them.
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
    // A motion record off its words' alignment or reaching past the chunk
    // would be read wherever it points: the block stands still. A swing
    // reads nine words, the rocking kinds all thirteen.
    if (d->motion != 0) {
        const u64 from = d->motion - chunk, length = ChunkLength(chunk, recordOffset);
        bool fits = d->motion % 4 == 0 && from + 4 <= length;
        if (fits) {
            const s32 kind = GamePtr<TrackBlockMotion>(d->motion)->kind;
            const u64 words = kind == 1 ? 9 : kind == 2 || kind == 3 || kind == 99 ? 13 : 1;
            fits = from + 4 * words <= length;
        }
        if (!fits) {
            d->motion = 0;
            ++limits.strayTables;
        }
    }
    if (limits.strayTables != 0)
        zp2_log("[zp2] track blocks: %u tables lie off their alignment, inside the record or past the data and are "
                "left out\n",
                limits.strayTables);
    TrackRegisterLimits(limits);
    func_8004F440(data);
    Planes(d, limits, mirrored);
    if (mirrored) {
        MirrorGrid(d, limits);
        // The static lights are track data too: left as the file has them
        // they would light the mirrored course from the other side.
        if (d->staticLights != 0)
            for (u32 i = 0; i < limits.staticLights; ++i) {
                s32& x = GamePtr<StaticLight>(d->staticLights)[i].pos[0];
                x = s32(0u - u32(x));
            }
    }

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

namespace {

constexpr u16 kEndOfRuns = 0x8000;
constexpr s16 kOpenClearance = 518;

// The pass's state: the static record, its sections and their count, the
// zones whose runs have been walked, and whether a kind-99 block has left
// the chain during this walk.
struct SectionPass {
    u32 data = 0;
    TrackSection* sections = nullptr;
    u32 count = 0;
    bool visited[32] = {};
    std::vector<bool> done;  // sections the pass has been through
    bool removed = false;
};
SectionPass sPass;

// Points and the hit record the segment queries move, in game memory.
f32 sFrom[3], sTo[3], sDir[3], sSide[3], sCross[3];
CollisionHit sHit;

u32 ZoneOf(const TrackSection& s) { return u32(u16(s.flags)) >> 11; }

// The link of an entry; one past the table counts as a terminator.
u16 LinkOf(u32 entry) { return entry < sPass.count ? sPass.sections[entry].link : kEndOfRuns; }

bool StartsRun(u32 entry) { return entry > 0 && entry < sPass.count && LinkOf(entry - 1) == kEndOfRuns; }

s32 MotionKind(u32 data) {
    if (data == 0) return 0;
    const u32 motion = GamePtr<TrackBlockData>(data)->motion;
    return motion == 0 ? 0 : GamePtr<TrackBlockMotion>(motion)->kind;
}

// The section's run off every layout, from its first section to its last.
void DropRun(u32 s) {
    while (s > 0 && !StartsRun(s)) --s;
    for (u32 i = s; i < sPass.count; ++i) {
        TrackSection& t = sPass.sections[i];
        t.clearance = kOpenClearance;
        t.block = 0;
        t.flags = s16(t.flags & ~0x1C);
        if (LinkOf(i + 1) & 0x8000) break;
    }
}

void Clearance(u32 s) {
    TrackSection& t = sPass.sections[s];
    if (D_800B332C != 0) return;
    // The last section has no next entry to take the road's direction from.
    if ((t.flags & (D_80091FD0 << 2)) == 0 || s + 1 >= sPass.count) {
        t.clearance = kOpenClearance;
        t.block = 0;
        return;
    }
    const TrackSection& next = sPass.sections[s + 1];
    for (int c = 0; c < 3; ++c) {
        sDir[c] = f32(next.position[c]) - f32(t.position[c]);
        sSide[c] = f32(t.down[c]);
    }
    func_80057B74(GameWord(sDir), GameWord(sSide), GameWord(sCross));
    func_80057B74(GameWord(sDir), GameWord(sCross), GameWord(sSide));
    func_80056788(GameWord(&sSide[0]), GameWord(&sSide[1]), GameWord(&sSide[2]));
    const f32* u = sSide;
    f32 p[3] = {f32(t.position[0]), f32(t.position[1]), f32(t.position[2])};
    f32 e = 0.0f;
    // Where p + 4u rounds to p the climb would never end.
    for (int step = 0; step < 128; ++step) {
        for (int c = 0; c < 3; ++c) {
            sFrom[c] = p[c];
            sTo[c] = p[c] + 500.0f * u[c];
        }
        func_800FDD50(GameWord(sFrom), GameWord(sTo), 20, GameWord(&sHit));
        e = (sTo[0] - p[0]) * u[0] + (sTo[1] - p[1]) * u[1] + (sTo[2] - p[2]) * u[2];
        if (e > 0.0f) break;
        e = 0.0f;
        for (int c = 0; c < 3; ++c) p[c] += 4.0f * u[c];
    }
    t.clearance = s16(e + 18.0f);
    for (int c = 0; c < 3; ++c) {
        sFrom[c] = sTo[c];
        sTo[c] = p[c] - 50.0f * u[c];
    }
    func_800FDD50(GameWord(sFrom), GameWord(sTo), 20, GameWord(&sHit));
    const u32 under = sHit.block;
    t.block = under == sPass.data ? 0 : under;
    const s32 mode = D_80182EA8.setup.mode;
    if (!sPass.removed && (mode == 1 || mode == 2) && MotionKind(under) == 99) {
        DropRun(s);
        func_8004FC94();
        sPass.removed = true;
    }
}

}  // namespace

extern "C" {

void func_8004FC94() {
    u32* at = &D_80174BF8;
    for (u32 n = 0; *at != 0 && n < kChainLimit; ++n) {
        auto* node = GamePtr<TrackBlock>(*at);
        if (node->header != 0 && MotionKind(GamePtr<TrackBlockHeader>(node->header)->data) == 99) {
            *at = node->next;
            return;
        }
        at = &node->next;
    }
}

void func_8004FCF8(u32 sections, u32, s32 first, u32 data) {
    (void)sections;
    (void)data;
    if (first < 0 || u32(first) >= sPass.count) return;
    const u32 start = u32(first);
    u32 s = start;
    // A jump cycle that never comes back to the start would run for ever,
    // negating x again each lap: a walk ends at a section already passed.
    while (!sPass.done[s]) {
        sPass.done[s] = true;
        TrackSection& t = sPass.sections[s];
        const u16 l = t.link;
        if (l != s && l < sPass.count && !sPass.visited[ZoneOf(sPass.sections[l])] && StartsRun(l)) {
            sPass.visited[ZoneOf(sPass.sections[l])] = true;
            func_8004FCF8(sections, 0, l, data);
        }
        const s32 layout = D_80182EA8.setup.layout % 3;
        t.lapDistance = t.layoutLapDistance[layout < 0 ? 0 : layout];
        if (D_80091FCC != 0) {
            t.position[0] = -t.position[0];
            t.down[0] = s16(-t.down[0]);
        }
        Clearance(s);
        const u16 n = LinkOf(s + 1);
        if (n == kEndOfRuns) return;
        const u32 next = (n & 0x8000) ? u32(n & 0x7FFF) : s + 1;
        if (next >= sPass.count) return;
        s = next;
    }
}

void func_80050260(u32 data) {
    const TrackLimits* limits = TrackLimitsFor(data);
    const auto* d = GamePtr<TrackBlockData>(data);
    if (limits == nullptr || d->sections == 0 || limits->sections < 2) return;
    sPass = {};
    sPass.data = data;
    sPass.sections = GamePtr<TrackSection>(d->sections);
    sPass.count = limits->sections;
    sPass.done.assign(sPass.count, false);
    sPass.visited[ZoneOf(sPass.sections[1])] = true;
    func_8004FCF8(d->sections, 0, 1, data);
}

}  // extern "C"
