// A block's data chunk in game memory for the preparation and motion tests:
// converted as the loader leaves it, with collision vertex groups, a chain
// of one block, and the stream's record the limits take their groups from.
#pragma once

#include <array>
#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/track/track.h"
#include "game/track/track_limits.h"
#include "game/track/track_stream.h"
#include "port/assets/assets.h"
#include "tests/support/track_files.h"
#include "zp2_data.h"

namespace zp2test {

using Points = std::vector<std::array<int16_t, 3>>;

struct PrepareRig {
    TrackDataChunk chunk;
    std::vector<Points> groups;
    std::vector<std::array<int32_t, 3>> origins;  // per group; zero when missing
    std::vector<bool> renderGroups;  // per group: 16-byte N64 vertices; 6-byte ones when missing

    uint32_t Data() const;
    TrackBlockData& Record() const { return *GamePtr<TrackBlockData>(Data()); }
    CollisionPolygon& Polygon(uint32_t i) const { return GamePtr<CollisionPolygon>(Record().polygons)[i]; }
    const float* Plane(uint32_t n) const { return GamePtr<float>(Record().planeNormals) + 3 * n; }
    // Places, converts and prepares the chunk.
    void Load(int32_t layoutMask = 1, bool mirrored = false);
    // Places and converts only.
    void Place();
};

}  // namespace zp2test
