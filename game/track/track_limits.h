// What a loaded block's data really holds: the counts every query of its
// tables bounds itself by, measured at load from the data chunk's layout, and
// the box its collision polygons fill. Kept on the host, found by the address
// of the block's TrackBlockData.
#pragma once

#include <vector>

#include "game/core/types.h"
#include "game/track/track.h"

struct TrackLimits {
    u32 data = 0;  // the block's TrackBlockData
    u32 sections = 0;
    u32 polygons = 0;
    std::vector<u8> groupVertices;  // one entry per vertex group
    u32 planes = 0;
    u32 collisionTreeWords = 0;
    u32 leafEntries = 0;
    u32 neighbourLinks = 0;
    u32 lightTreeWords = 0;
    u32 lightIndices = 0;
    u32 staticLights = 0;
    u32 vertexLights = 0;
    u32 renderVertices = 0;
    u32 gridWords = 0;  // the light grid, when the whole of it lies in the chunk
    u32 strayTables = 0;  // tables left out: off their alignment, inside the record, past the data
    // The polygons' vertices, in the block's own frame; none when empty.
    bool hasBox = false;
    s32 boxMin[3] = {};
    s32 boxMax[3] = {};
};

// The table counts of a data chunk of `length` bytes whose record, at
// recordOffset, is in host order with its fields still chunk offsets. A
// table reaches to the next table's start or the chunk's end; the polygon
// count is capped by its table. Groups, planes and render vertices are not
// the chunk's and stay 0. A record that does not fit gives all zero.
TrackLimits TrackMeasureChunk(const u8* chunk, u32 length, u32 recordOffset);

// Whether a polygon's vertex group (absolute) and its three vertex numbers
// lie inside the limits.
bool TrackPolygonFits(const CollisionPolygon& polygon, const TrackLimits& limits);
// Polygons whose vertex group or vertex numbers (absolute) lie outside the
// limits lose their layout bits and tree mark; answers how many.
u32 TrackDropStrayPolygons(CollisionPolygon* polygons, const TrackLimits& limits);

// Marks with 0x10 every polygon named by a node reached from the node at
// word `first`, front child before back child. A child of 0xFE00 or more
// ends the collision tree, one with bit 15 set the light tree. Each node is
// visited once; nodes outside the tree and polygon numbers past the count
// are passed over.
void TrackMarkTree(CollisionPolygon* polygons, u32 polygonCount, const u16* tree, u32 words, u32 first, bool light);

// The record of the block data at that address; null when none.
const TrackLimits* TrackLimitsFor(u32 data);
// Keeps a record (replacing the one of the same data), as the load does; a
// test that writes block data itself registers its counts here.
void TrackRegisterLimits(const TrackLimits& limits);
