// Collision geometry for the sweep tests, written as a block's data chunk
// field by field and prepared by the real preparation through the rig: flat
// squares' triangles (one vertex group and plane each), a mesh of eight
// triangles on one group with its neighbour links in either encoding, and
// the rig's block made a second, moving block of the chain.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tests/game/track/prepare_rig.h"

namespace zp2test {

constexpr uint16_t kCollisionAbc = 0 | 1 << 5 | 2 << 10;

struct CollisionShape {
    Points points;   // a, b, c; (b - a) x (c - a) is the front
    uint8_t kind = 0;
    uint8_t layouts = 1;
};

// A floor at height y, facing up, reaching 100 either way of the origin.
inline CollisionShape FloorAt(int16_t y, uint8_t kind = 0) {
    return {{{-100, y, -100}, {-100, y, 100}, {100, y, -100}}, kind};
}
// Its mirror at height y, facing down.
inline CollisionShape CeilingAt(int16_t y) { return {{{-100, y, -100}, {100, y, -100}, {-100, y, 100}}}; }
// A wall at z, facing +z.
inline CollisionShape WallAt(int16_t z) { return {{{-100, -100, z}, {100, -100, z}, {-100, 100, z}}}; }
// A floor on z >= 0 meeting a wall on y >= 0 along the x axis, both facing
// into the corner.
inline std::vector<CollisionShape> RightAngledCorner() {
    return {{{{-100, 0, 0}, {-100, 0, 200}, {100, 0, 0}}}, {{{-100, 0, 0}, {100, 0, 0}, {-100, 200, 0}}}};
}

// Fills the rig with the shapes, one group and plane each, and the tree and
// leaf list as given; Load() prepares it.
inline void Shapes(PrepareRig& rig, const std::vector<CollisionShape>& shapes, std::vector<uint16_t> tree,
                   std::vector<uint16_t> leaves = {}) {
    rig.groups.clear();
    rig.renderGroups.clear();
    rig.chunk.polygons.clear();
    rig.chunk.linkTable.clear();
    for (size_t i = 0; i < shapes.size(); ++i) {
        rig.groups.push_back(shapes[i].points);
        const uint16_t step = i == 0 ? 0 : 1;
        rig.chunk.polygons.push_back({kCollisionAbc, shapes[i].layouts, shapes[i].kind, step, step});
    }
    rig.chunk.collisionTree = std::move(tree);
    rig.chunk.leaves = std::move(leaves);
}

// Neighbour links as the file holds them: three signed bytes, or an s16 for
// edge 1 (big-endian) and the entry of the link table that holds edges 2 and
// 3, as byte 11 x 256 + byte 10 - 256.
inline std::array<uint8_t, 4> ByteLinks(int8_t e1, int8_t e2, int8_t e3) {
    return {uint8_t(e1), uint8_t(e2), uint8_t(e3), 0};
}
inline std::array<uint8_t, 4> TableLinks(int16_t e1, uint16_t entry) {
    const uint32_t v = entry + 256u;
    return {uint8_t(uint16_t(e1) >> 8), uint8_t(e1), uint8_t(v), uint8_t(v >> 8)};
}

enum class LinkForm { kNone, kBytes, kTable };

// Eight triangles on a 3 x 3 grid of vertices 100 apart from (-100, -100) in
// x and z, one vertex group, heights by vertex (k = 3 j + i for x = -100 +
// 100 i, z = -100 + 100 j). Quad q = 2 j + i holds polygon 2q, (i, j) (i, j+1)
// (i+1, j), and 2q + 1, (i+1, j+1) (i+1, j) (i, j+1), both facing up on a
// flat grid; each has a plane of its own. Edge 1 of 2q is the quad's low-x
// side, edge 2 the diagonal, edge 3 its low-z side; edge 1 of 2q + 1 the
// high-x side, edge 2 the diagonal, edge 3 the high-z side. The links name
// the polygons across shared edges; the table form puts polygon i's edges 2
// and 3 in entry i of the link table.
inline void EightTriangles(PrepareRig& rig, std::vector<uint16_t> tree, LinkForm form,
                           const std::array<int16_t, 9>& heights = {}, std::vector<uint16_t> leaves = {}) {
    Points grid;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) grid.push_back({int16_t(-100 + 100 * i), heights[3 * j + i], int16_t(-100 + 100 * j)});
    rig.groups = {grid};
    rig.renderGroups.clear();
    rig.chunk.polygons.clear();
    rig.chunk.linkTable.clear();
    auto v = [](int i, int j) { return uint16_t(3 * j + i); };
    auto quad = [](int i, int j) { return (i < 0 || i > 1 || j < 0 || j > 1) ? -1 : 2 * j + i; };
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            const int q = quad(i, j);
            const uint16_t lower = uint16_t(v(i, j) | v(i, j + 1) << 5 | v(i + 1, j) << 10);
            const uint16_t upper = uint16_t(v(i + 1, j + 1) | v(i + 1, j) << 5 | v(i, j + 1) << 10);
            // Across: the lower's sides meet the uppers of the quads to the
            // low x and low z; the upper's the lowers to the high x and z.
            const int across[2][3] = {
                {quad(i - 1, j) < 0 ? -1 : 2 * quad(i - 1, j) + 1, 2 * q + 1, quad(i, j - 1) < 0 ? -1 : 2 * quad(i, j - 1) + 1},
                {quad(i + 1, j) < 0 ? -1 : 2 * quad(i + 1, j), 2 * q, quad(i, j + 1) < 0 ? -1 : 2 * quad(i, j + 1)}};
            for (int half = 0; half < 2; ++half) {
                const int self = 2 * q + half;
                int8_t offset[3];
                for (int e = 0; e < 3; ++e) offset[e] = across[half][e] < 0 ? 0 : int8_t(across[half][e] - self);
                TrackDataPolygon p{half ? upper : lower, 1, 0, 0, uint16_t(self == 0 ? 0 : 1)};
                if (form == LinkForm::kBytes) {
                    const auto l = ByteLinks(offset[0], offset[1], offset[2]);
                    for (int k = 0; k < 4; ++k) p.links[k] = l[k];
                } else if (form == LinkForm::kTable) {
                    const auto l = TableLinks(offset[0], uint16_t(self));
                    for (int k = 0; k < 4; ++k) p.links[k] = l[k];
                    rig.chunk.linkTable.resize(8);
                    rig.chunk.linkTable[size_t(self)] = {offset[1], offset[2]};
                }
                rig.chunk.polygons.push_back(p);
            }
        }
    }
    rig.chunk.collisionTree = std::move(tree);
    rig.chunk.leaves = std::move(leaves);
}

// The rig's block made the second of the chain, behind an empty main block,
// with translations for its previous and current ticks (row vectors).
inline void MakeMoving(PrepareRig& rig, const float previous[3], const float now[3]) {
    static ::TrackBlock main;
    static TrackBlockHeader header;
    static TrackBlockData empty;
    main = {};
    header = {};
    header.data = GameWord(&empty);
    main.header = GameWord(&header);
    main.next = D_80174BF8;
    D_80174BF8 = GameWord(&main);
    TrackBlockData& d = rig.Record();
    for (int c = 0; c < 3; ++c) {
        d.previousWorldToLocal[12 + c] = -previous[c];
        d.worldToLocal[12 + c] = -now[c];
        d.localToWorld[12 + c] = now[c];
    }
}

}  // namespace zp2test
