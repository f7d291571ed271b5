// Collision geometry for the sweep tests: flat squares' triangles written as
// a block's data chunk, prepared by the real preparation through the rig.
// Polygon i uses vertex group i and plane i.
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

// Fills the rig with the shapes, one group and plane each, and the tree and
// leaf list as given; Load() prepares it.
inline void Shapes(PrepareRig& rig, const std::vector<CollisionShape>& shapes, std::vector<uint16_t> tree,
                   std::vector<uint16_t> leaves = {}) {
    rig.groups.clear();
    rig.chunk.polygons.clear();
    for (size_t i = 0; i < shapes.size(); ++i) {
        rig.groups.push_back(shapes[i].points);
        const uint16_t step = i == 0 ? 0 : 1;
        rig.chunk.polygons.push_back({kCollisionAbc, shapes[i].layouts, shapes[i].kind, step, step});
    }
    rig.chunk.collisionTree = std::move(tree);
    rig.chunk.leaves = std::move(leaves);
}

}  // namespace zp2test
