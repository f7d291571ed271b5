// One whole track in ROM form, for the tests and benchmarks of every series
// that need a course to race on: a chain of two block files for
// TrackFilesRom.
//
// The static course (block 0): 24 ring sections round a rounded rectangle,
// ring section i at array entry i + 1, the start line at entry 1 (lap
// distance 0); a fork way of three sections 800 inward beside entries 5 to 7,
// leaving from entry 4 and rejoining at entry 8 through its jump entries;
// entry kRespawnEntry the one respawn point, its search starting at
// kRespawnSearch; branch-choice records for both ways of the fork (track
// data +84). Each stretch from one ring
// section to the next has a floor 512 wide and walls 300 high on both sides,
// one collision vertex group each, with a splitting tree and neighbour links
// over them; the fork's stretches have floors only. A light tree of one node
// (the first floor's plane) holds three static lights, and every section of
// the block has vertex-light entries for its floor's four render vertices.
// The rocking block (block 1, motion kind 2 round the centre of entry 11)
// holds the floors and walls of the stretches from entries 10 and 11, which
// the static course leaves open.
//
//   zp2test::TrackWorld world;
//   zp2test::TrackFilesRom files(world.blocks);
//   D_8004B9C8[track] = files.First();   // then func_800521BC(track)
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/track/track.h"
#include "tests/support/be_bytes.h"
#include "tests/support/collision_tree.h"
#include "tests/support/rounded_rectangle.h"
#include "tests/support/track_block.h"
#include "tests/support/track_files.h"

namespace zp2test {

struct TrackWorldPoint {  // world units
    float x, y, z;
};

class TrackWorld {
public:
    using Point = TrackWorldPoint;
    static constexpr int kRing = 24;                       // ring sections
    static constexpr int kForkFrom = 4, kForkTo = 8;       // entries the fork leaves and rejoins
    static constexpr int kForkBack = kRing + 2;            // jump entry back to kForkFrom
    static constexpr int kForkFirst = kForkBack + 1;       // the fork's three sections
    static constexpr int kForkLast = kForkFirst + 2;
    static constexpr int kForkJump = kForkLast + 1;        // jump entry to kForkTo
    static constexpr int kEntries = kForkJump + 2;         // with the terminator after it
    static constexpr int kRespawnSearch = 13, kRespawnEntry = 18;  // a racer lost after the first returns at the second
    static constexpr int kRockFirst = 10, kRockLast = 11;  // entries whose stretches rock
    static constexpr float kRadius = 2048.0f, kStraight = 4096.0f, kForkOffset = 800.0f;
    static constexpr float kHalfWidth = 256.0f, kWallHeight = 300.0f;
    static constexpr int kStaticLights = 3;
    static constexpr int32_t kChoices[2][4] = {{1, 1, 0, 50}, {2, 1, 0, 30}};  // track data +84

    std::vector<TrackSection> entries;  // host order, as the file holds them
    std::vector<TrackBlockFile> blocks;
    // Polygons of each block and the entry whose stretch each floor or wall
    // belongs to (-1 for none).
    std::vector<int> polygonEntry[2];
    uint32_t floorPolygons[2] = {};
    // Where each block's tables lie in its data chunk (the record at 0).
    TrackDataChunk::Offsets tables[2] = {};

    TrackWorld() {
        BuildEntries();
        blocks.push_back(Block(0));
        blocks.push_back(Block(1));
    }

    static int Entry(int ring) { return ring + 1; }
    // The array entry after e along the ring's way (the fork not taken).
    static int NextOnRing(int e) { return e == kRing ? 1 : e + 1; }
    TrackWorldPoint Centre(int entry) const {
        const TrackSection& s = entries[size_t(entry)];
        return {float(s.position[0]), float(s.position[1]), float(s.position[2])};
    }
    // The point a fraction t (any real; whole numbers are laps) of the way
    // round the ring's centre line, straight between section centres (the
    // floors' shape), moved by lateral toward the inside.
    TrackWorldPoint PointAt(double t, float lateral = 0.0f, float height = 0.0f) const {
        double whole = std::floor(t);
        const double within = (t - whole) * kRing;
        const int i = std::min(kRing - 1, int(within));
        const float f = float(within - i);
        const int a = Entry(i), b = NextOnRing(a);
        const TrackWorldPoint p = Centre(a), q = Centre(b);
        const float dx = q.x - p.x, dz = q.z - p.z, l = std::sqrt(dx * dx + dz * dz);
        return {p.x + dx * f - dz / l * lateral, height, p.z + dz * f + dx / l * lateral};
    }
    // The same along the fork's way from kForkFrom (f 0) to kForkTo (f 1).
    TrackWorldPoint ForkAt(float f, float height = 0.0f) const {
        const int path[5] = {kForkFrom, kForkFirst, kForkFirst + 1, kForkLast, kForkTo};
        const float at = std::clamp(f, 0.0f, 1.0f) * 4.0f;
        const int i = std::min(3, int(at));
        const TrackWorldPoint p = Centre(path[i]), q = Centre(path[i + 1]);
        const float g = at - float(i);
        return {p.x + (q.x - p.x) * g, height, p.z + (q.z - p.z) * g};
    }
    // The rocking block's pivot.
    TrackWorldPoint Pivot() const { return Centre(kRockLast); }
    // The static light's place.
    TrackWorldPoint LightAt(int k) const {
        const TrackWorldPoint c = Centre(Entry(8 * k));
        return {c.x, 400.0f, c.z};
    }

private:
    struct Tri {
        std::array<TrackWorldPoint, 3> v;
        uint16_t abc;
        int group, entry;
    };

    void BuildEntries() {
        entries.assign(kEntries, TrackSection{});
        entries[0].link = 0x8000;
        entries[kRing + 1].link = 0x8000;
        const float perimeter = RoundedRectanglePerimeter(kRadius, kStraight);
        for (int i = 0; i < kRing; ++i) {
            TrackSection& t = entries[size_t(Entry(i))];
            const RoundedRectanglePoint p = RoundedRectangleAt(kRadius, kStraight, perimeter * float(i) / kRing);
            t.position[0] = int32_t(std::lround(p.x));
            t.position[2] = int32_t(std::lround(p.z));
            t.link = uint16_t(Entry(i));
            Common(t, uint16_t(65536 * i / kRing));
        }
        entries[size_t(kRespawnSearch)].flags |= 0x1;
        entries[size_t(kRespawnEntry)].flags |= 0x2;
        // The loop closes through the terminators either side of the run.
        entries[size_t(Entry(kRing - 1))].link = 0;
        entries[1].link = uint16_t(kRing + 1);
        // The fork's way: in through a jump back to where it leaves, its
        // sections inward of the ring's, out through a jump to where it rejoins.
        entries[kForkBack] = entries[kForkFrom];
        entries[kForkBack].link = uint16_t(0x8000 | kForkFrom);
        for (int j = 0; j < 3; ++j) {
            const int beside = kForkFrom + 1 + j;
            TrackSection& t = entries[size_t(kForkFirst + j)];
            t = entries[size_t(beside)];
            const auto s = SideAt(beside);
            t.position[0] += int32_t(std::lround(kForkOffset * s[0]));
            t.position[2] += int32_t(std::lround(kForkOffset * s[1]));
            t.link = uint16_t(kForkFirst + j);
            t.flags = int16_t((t.flags & 0x7FF) | 1 << 11);
        }
        entries[kForkJump] = entries[kForkTo];
        entries[kForkJump].link = uint16_t(0x8000 | kForkTo);
        entries[kForkJump + 1].link = 0x8000;
        entries[kForkFrom].link = uint16_t(kForkFirst);
    }

    static void Common(TrackSection& t, uint16_t lap) {
        t.down[1] = -4096;
        t.lapDistance = lap;
        for (uint16_t& l : t.layoutLapDistance) l = lap;
        t.flags = 0x1C;
        t.extentNeg = t.extentPos = uint8_t(kHalfWidth / 16);
        t.fog[0] = 40, t.fog[1] = 60, t.fog[2] = 90;
        t.ambient[0] = t.ambient[1] = t.ambient[2] = 48;
        t.farDistance = 12000;
        t.fogTenths = 90;
        t.skyLayer = uint8_t(1 | 32 << 2);
        t.band = uint8_t(0 | 63 << 2);
        t.clearance = 500;
    }

    // Unit side vector (x, z) at a ring entry: the mean of the two stretches'
    // inward normals meeting there.
    std::array<float, 2> SideAt(int e) const {
        auto dir = [&](int a, int b) {
            const TrackSection &p = entries[size_t(a)], &q = entries[size_t(b)];
            const float dx = float(q.position[0] - p.position[0]), dz = float(q.position[2] - p.position[2]);
            const float l = std::sqrt(dx * dx + dz * dz);
            return std::array<float, 2>{-dz / l, dx / l};
        };
        const int prev = e == 1 ? kRing : e - 1;
        const auto a = dir(prev, e), b = dir(e, NextOnRing(e));
        const float sx = a[0] + b[0], sz = a[1] + b[1], l = std::sqrt(sx * sx + sz * sz);
        return {sx / l, sz / l};
    }
    // The same along any two points (the fork's stretches).
    static std::array<float, 2> Normal(TrackWorldPoint p, TrackWorldPoint q) {
        const float dx = q.x - p.x, dz = q.z - p.z, l = std::sqrt(dx * dx + dz * dz);
        return {-dz / l, dx / l};
    }

    // The stretches' parts: each block's floors and walls, by entry and
    // fractions of the stretch. The rocking block reaches kSeam short of
    // entries kRockFirst and kRockLast + 1 on either side, so that no section
    // of either block sits on a seam between the two.
    struct Part {
        int entry;
        float from, to;
        int block;
    };
    static constexpr float kSeam = 64.0f;
    std::vector<Part> Parts() const {
        std::vector<Part> parts;
        for (int e = 1; e <= kRing; ++e) {
            const TrackWorldPoint a = Centre(e), b = Centre(NextOnRing(e));
            const float cut = 1.0f - kSeam / std::hypot(b.x - a.x, b.z - a.z);
            if (e == kRockFirst - 1 || e == kRockLast) {
                const int first = e == kRockLast ? 1 : 0;
                parts.push_back({e, 0.0f, cut, first});
                parts.push_back({e, cut, 1.0f, 1 - first});
            } else {
                parts.push_back({e, 0.0f, 1.0f, e == kRockFirst ? 1 : 0});
            }
        }
        return parts;
    }

    // A stretch's floor corners between two fractions of it: outer and inner
    // at the start, then at the end.
    std::array<TrackWorldPoint, 4> RingCorners(int e, float from, float to) const {
        const int n = NextOnRing(e);
        const auto s0 = SideAt(e), s1 = SideAt(n);
        const TrackWorldPoint a = Centre(e), b = Centre(n);
        const TrackWorldPoint full[4] = {{a.x - kHalfWidth * s0[0], 0, a.z - kHalfWidth * s0[1]},
                                         {a.x + kHalfWidth * s0[0], 0, a.z + kHalfWidth * s0[1]},
                                         {b.x - kHalfWidth * s1[0], 0, b.z - kHalfWidth * s1[1]},
                                         {b.x + kHalfWidth * s1[0], 0, b.z + kHalfWidth * s1[1]}};
        auto at = [&](int edge, float f) {
            const TrackWorldPoint &p = full[edge], &q = full[edge + 2];
            return TrackWorldPoint{p.x + (q.x - p.x) * f, 0, p.z + (q.z - p.z) * f};
        };
        return {at(0, from), at(1, from), at(0, to), at(1, to)};
    }
    std::array<TrackWorldPoint, 4> ForkCorners(int k) const {
        const int path[5] = {kForkFrom, kForkFirst, kForkFirst + 1, kForkLast, kForkTo};
        const TrackWorldPoint a = Centre(path[k]), b = Centre(path[k + 1]);
        const auto s = Normal(a, b);
        return {TrackWorldPoint{a.x - kHalfWidth * s[0], 0, a.z - kHalfWidth * s[1]},
                TrackWorldPoint{a.x + kHalfWidth * s[0], 0, a.z + kHalfWidth * s[1]},
                TrackWorldPoint{b.x - kHalfWidth * s[0], 0, b.z - kHalfWidth * s[1]},
                TrackWorldPoint{b.x + kHalfWidth * s[0], 0, b.z + kHalfWidth * s[1]}};
    }

    static std::array<float, 3> Cross(const std::array<TrackWorldPoint, 3>& v) {
        const float ux = v[1].x - v[0].x, uy = v[1].y - v[0].y, uz = v[1].z - v[0].z;
        const float wx = v[2].x - v[0].x, wy = v[2].y - v[0].y, wz = v[2].z - v[0].z;
        return {uy * wz - uz * wy, uz * wx - ux * wz, ux * wy - uy * wx};
    }

    // A triangle of group vertices a, b, c turned to face along `facing`.
    static Tri Face(const std::vector<TrackWorldPoint>& g, int a, int b, int c, std::array<float, 3> facing,
                    int group, int entry) {
        std::array<TrackWorldPoint, 3> v = {g[size_t(a)], g[size_t(b)], g[size_t(c)]};
        const auto n = Cross(v);
        if (n[0] * facing[0] + n[1] * facing[1] + n[2] * facing[2] < 0) {
            std::swap(v[1], v[2]);
            std::swap(b, c);
        }
        return {v, uint16_t(a | b << 5 | c << 10), group, entry};
    }

    // A stretch's collision group: four floor corners, then with walls their
    // four tops; its triangles appended.
    static std::vector<TrackWorldPoint> Stretch(const std::array<TrackWorldPoint, 4>& c, bool walls, int group,
                                                int entry, std::vector<Tri>& tris) {
        std::vector<TrackWorldPoint> g(c.begin(), c.end());
        tris.push_back(Face(g, 0, 1, 2, {0, 1, 0}, group, entry));
        tris.push_back(Face(g, 3, 2, 1, {0, 1, 0}, group, entry));
        if (walls) {
            for (int k = 0; k < 4; ++k) g.push_back({c[size_t(k)].x, kWallHeight, c[size_t(k)].z});
            // Each wall faces the road: toward the other edge.
            const std::array<float, 3> in = {c[1].x - c[0].x, 0, c[1].z - c[0].z};
            const std::array<float, 3> out = {-in[0], 0, -in[2]};
            tris.push_back(Face(g, 0, 2, 4, in, group, entry));
            tris.push_back(Face(g, 6, 4, 2, in, group, entry));
            tris.push_back(Face(g, 1, 3, 5, out, group, entry));
            tris.push_back(Face(g, 7, 5, 3, out, group, entry));
        }
        return g;
    }

    static bool Same(TrackWorldPoint p, TrackWorldPoint q) {
        return std::lround(p.x) == std::lround(q.x) && std::lround(p.y) == std::lround(q.y) &&
               std::lround(p.z) == std::lround(q.z);
    }

    static int16_t Round(float v) { return int16_t(std::lround(v)); }

    TrackBlockFile Block(int which) {
        std::vector<Tri> tris;
        std::vector<std::vector<TrackWorldPoint>> groups;
        std::vector<int> floors;  // the render stretches: group of each floor
        std::vector<int> floorEntry;
        for (const Part& part : Parts()) {
            if (part.block != which) continue;
            floors.push_back(int(groups.size()));
            floorEntry.push_back(part.entry);
            groups.push_back(
                Stretch(RingCorners(part.entry, part.from, part.to), true, int(groups.size()), part.entry, tris));
        }
        if (which == 0)
            for (int k = 0; k < 4; ++k)
                groups.push_back(Stretch(ForkCorners(k), false, int(groups.size()),
                                         k == 0 ? kForkFrom : kForkFirst + k - 1, tris));

        TrackDataChunk chunk;
        polygonEntry[which].clear();
        floorPolygons[which] = 0;
        int lastGroup = 0;
        for (size_t i = 0; i < tris.size(); ++i) {
            const Tri& t = tris[i];
            TrackDataPolygon p{t.abc, 0x7, 0, uint16_t(t.group - lastGroup), uint16_t(i == 0 ? 0 : 1)};
            lastGroup = t.group;
            // Edges ab, bc, ca: the polygon across each, as an offset.
            for (int edge = 0; edge < 3; ++edge) {
                const TrackWorldPoint u = t.v[size_t(edge)], w = t.v[size_t((edge + 1) % 3)];
                for (size_t j = 0; j < tris.size(); ++j) {
                    if (j == i) continue;
                    int shared = 0;
                    for (const TrackWorldPoint& x : tris[j].v) shared += Same(x, u) || Same(x, w);
                    const long d = long(j) - long(i);
                    if (shared == 2 && d >= -128 && d <= 127) {
                        p.links[edge] = uint8_t(int8_t(d));
                        break;
                    }
                }
            }
            chunk.polygons.push_back(p);
            polygonEntry[which].push_back(t.entry);
            if (Cross(t.v)[1] > 0) ++floorPolygons[which];
        }
        std::vector<TreeTriangle> tree;
        for (const Tri& t : tris) {
            TreeTriangle q;
            for (int k = 0; k < 3; ++k) q.v[size_t(k)] = {t.v[size_t(k)].x, t.v[size_t(k)].y, t.v[size_t(k)].z};
            const auto n = Cross(t.v);
            const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            q.n = {n[0] / l, n[1] / l, n[2] / l};
            tree.push_back(q);
        }
        const SplittingTree split = SplittingTreeBuilder(tree).Build();
        chunk.collisionTree = split.words;
        chunk.leaves = split.leaves;
        if (which == 0) {
            chunk.sections = kEntries;
            chunk.lightTree = {0, uint16_t(0x8000 | kStaticLights), 0x8000, 0, 0};
            chunk.lightIndices = {0, 1, 2};
            chunk.staticLights = kStaticLights;
            chunk.vertexLights = uint32_t(4 * floors.size());
        } else {
            const TrackWorldPoint p = Pivot();
            const TrackWorldPoint a = Centre(kRockFirst), b = Centre(kRockLast + 1);
            const int32_t along[3] = {int32_t(std::lround(b.x - a.x)), 0, int32_t(std::lround(b.z - a.z))};
            // Its larger swing turns it about the upright, the smaller rolls
            // it about the road: the floor's centre line stays level, so the
            // seams with the static course never become steps.
            chunk.motion = {2, int32_t(std::lround(p.x)), 0, int32_t(std::lround(p.z)),
                            0, 1, 0, along[0], along[1], along[2], 0, 1, 0};
        }
        // The word tables after the halves' ones stay on a multiple of 4.
        if ((chunk.collisionTree.size() + chunk.leaves.size() + chunk.lightTree.size() + chunk.lightIndices.size()) % 2)
            chunk.leaves.push_back(0);
        if (which == 0) chunk.tail = 32;  // the two branch-choice records
        std::vector<uint8_t> bytes = chunk.Bytes();
        tables[which] = chunk.at;
        if (which == 0) {
            // Vertex lights: the four render vertices of the part of its
            // stretch the static course holds.
            for (size_t f = 0; f < floors.size(); ++f) {
                entries[size_t(floorEntry[f])].lightCount = 4;
                entries[size_t(floorEntry[f])].firstLight = uint16_t(4 * f);
            }
            // Branch choices {a, b, unused, c}: record 0 the ring's way (named
            // by the section after the fork's start), record 1 the fork's.
            const uint32_t choices = uint32_t(bytes.size()) - 32;
            for (int r = 0; r < 2; ++r)
                for (int k = 0; k < 4; ++k)
                    PutBe32(&bytes[choices + 16 * uint32_t(r) + 4 * uint32_t(k)], uint32_t(kChoices[r][k]));
            PutBe32(&bytes[0x54], choices);
            entries[size_t(kForkFrom + 1)].choice = 0;
            entries[size_t(kForkFirst)].choice = 1;
            // The sections as the file holds them: the converter's turn undone.
            std::memcpy(&bytes[chunk.at.sections], entries.data(), sizeof(TrackSection) * entries.size());
            SectionsToHost(&bytes[chunk.at.sections], uint32_t(entries.size()));
            for (int k = 0; k < kStaticLights; ++k) {
                uint8_t* l = &bytes[chunk.at.staticLights + 20 * uint32_t(k)];
                const TrackWorldPoint at = LightAt(k);
                PutBe32(l, uint32_t(int32_t(at.x)));
                PutBe32(l + 4, uint32_t(int32_t(at.y)));
                PutBe32(l + 8, uint32_t(int32_t(at.z)));
                PutBe16(l + 12, 3000);
                PutBe16(l + 14, 600);
                for (int c = 0; c < 3; ++c) l[16 + c] = uint8_t(k == c ? 255 : 40);  // red, green, blue
                l[19] = 0;
            }
            // Render groups follow the collision groups in the stream.
            for (size_t f = 0; f < floors.size(); ++f)
                for (int v = 0; v < 4; ++v) {
                    uint8_t* e = &bytes[chunk.at.vertexLights + 8 * uint32_t(4 * f + size_t(v))];
                    e[0] = uint8_t(100 + 5 * f), e[1] = 90, e[2] = uint8_t(60 + 20 * v), e[3] = 255;
                    PutBe16(e + 4, uint16_t(groups.size() + f));
                    // In the block's render vertices, after the piece's eight box corners.
                    PutBe16(e + 6, uint16_t(8 + 4 * f + size_t(v)));
                }
        }

        TrackBlockFile b;
        b.chunk = bytes;
        b.recordOffset = 0;
        TrackOps ops;
        float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        uint32_t collision = 0;
        for (const auto& g : groups) {
            std::vector<std::array<int16_t, 3>> v;
            for (const TrackWorldPoint& p : g) {
                v.push_back({Round(p.x), Round(p.y), Round(p.z)});
                const float c[3] = {p.x, p.y, p.z};
                for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
            }
            collision += uint32_t(v.size());
            ops.Collision(v);
        }
        ops.Prim(120, 120, 128);
        for (size_t f = 0; f < floors.size(); ++f) {
            std::vector<TrackOpVertex> v;
            for (int k = 0; k < 4; ++k) {
                const TrackWorldPoint& p = groups[size_t(floors[f])][size_t(k)];
                v.push_back({Round(p.x), Round(p.y), Round(p.z), 0, 128, 128, 128});
            }
            // Both triangles on every layout, also in split views.
            ops.Vertices(v).Tri2(0xFF, TrackTriangle(0, 1, 2), TrackTriangle(3, 2, 1));
        }
        ops.End();
        b.stream = ops.bytes();
        b.coords = {{0, 0}};
        b.pieces.push_back({{0, 0, 0},
                            {int32_t(lo[0]), int32_t(lo[1]), int32_t(lo[2])},
                            {int32_t(hi[0]) + 1, int32_t(hi[1]) + 1, int32_t(hi[2]) + 1}});
        b.setupPieces = 1;
        b.groups = uint32_t(groups.size() + floors.size());
        b.renderVertices = uint32_t(4 * floors.size());
        b.collisionVertices = collision;
        return b;
    }
};

}  // namespace zp2test
