// Load-time limits of the track blocks' tables, worked out from the data
// chunk's layout the way its conversion split it into tables.
#include "game/track/track_limits.h"

#include <algorithm>
#include <cstring>


namespace {

constexpr u32 kRecordBytes = sizeof(TrackBlockData);
constexpr u32 kTableFields[] = {0x20, 0x28, 0x30, 0x38, 0x40, 0x54, 0x5C, 0x160, 0x164, 0x168, 0x16C, 0x170, 0x174};
constexpr u32 kPolygonsAt = 0x50, kPolygonCount = 0x58, kGridAt = 0x1C, kColumns = 0x08, kRows = 0x0C;

std::vector<TrackLimits> sLimits;

u32 Word(const u8* record, u32 field) {
    u32 v;
    std::memcpy(&v, record + field, 4);
    return v;
}
u32 Offset(const u8* record, u32 field) { return Word(record, field) & 0xFFFFFF; }

}  // namespace

TrackLimits TrackMeasureChunk(const u8* chunk, u32 length, u32 recordOffset) {
    TrackLimits m;
    if (recordOffset > length || length - recordOffset < kRecordBytes) return m;
    const u8* record = chunk + recordOffset;

    std::vector<u32> bounds{recordOffset, length};
    for (u32 field : kTableFields) {
        const u32 v = Offset(record, field);
        if (v != 0 && v < length) bounds.push_back(v);
    }
    const u32 faces = Offset(record, kPolygonsAt), faceCount = Word(record, kPolygonCount);
    if (faces != 0 && u64(faces) + 12 * u64(faceCount) <= length) bounds.push_back(faces);
    const u32 grid = Offset(record, kGridAt), columns = Word(record, kColumns), rows = Word(record, kRows);
    const bool gridFits =
        grid != 0 && columns <= 0xFFFF && rows <= 0xFFFF && grid <= length && 4 * u64(columns) * rows <= length - grid;
    if (gridFits) bounds.push_back(grid);
    std::sort(bounds.begin(), bounds.end());

    // Elements of `size` bytes from the table the field names to the next
    // boundary. A table off its elements' alignment (the console's loads of
    // it would fault) or starting inside the record (the load's writes to it
    // would overwrite the record's own addresses) is left out.
    auto count = [&](u32 field, u32 size, u32 align) -> u32 {
        const u32 v = Offset(record, field);
        if (v == 0 || v >= length) return 0;
        if (v % align != 0 || (v >= recordOffset && v - recordOffset < kRecordBytes)) {
            ++m.strayTables;
            return 0;
        }
        return (*std::upper_bound(bounds.begin(), bounds.end(), v) - v) / size;
    };
    m.sections = count(0x38, 56, 4);
    m.polygons = std::min(faceCount, count(kPolygonsAt, 12, 2));
    m.collisionTreeWords = count(0x160, 2, 2);
    m.leafEntries = count(0x164, 2, 2);
    m.lightTreeWords = count(0x168, 2, 2);
    m.lightIndices = count(0x16C, 2, 2);
    m.staticLights = count(0x170, 20, 4);
    m.neighbourLinks = count(0x174, 4, 2);
    m.vertexLights = count(0x30, 8, 2);
    const bool gridPlaced = grid % 4 == 0 && !(grid >= recordOffset && grid - recordOffset < kRecordBytes);
    if (gridFits && !gridPlaced) ++m.strayTables;
    m.gridWords = gridFits && gridPlaced ? columns * rows : 0;
    return m;
}

bool TrackPolygonFits(const CollisionPolygon& p, const TrackLimits& limits) {
    if (p.group >= limits.groupVertices.size()) return false;
    const u32 n = limits.groupVertices[p.group];
    return (p.vertices & 31u) < n && (p.vertices >> 5 & 31u) < n && (p.vertices >> 10 & 31u) < n;
}

u32 TrackDropStrayPolygons(CollisionPolygon* polygons, const TrackLimits& limits) {
    u32 dropped = 0;
    for (u32 i = 0; i < limits.polygons; ++i) {
        if (TrackPolygonFits(polygons[i], limits)) continue;
        polygons[i].layouts &= u8(~0x17u);
        ++dropped;
    }
    return dropped;
}

void TrackMarkTree(CollisionPolygon* polygons, u32 polygonCount, const u16* tree, u32 words, u32 first, bool light) {
    // The console recursed on the child words as they stood: a cycle never
    // ended and a wild child read past the tree.
    std::vector<bool> seen(words);
    std::vector<u32> stack{first};
    while (!stack.empty()) {
        const u32 i = stack.back();
        stack.pop_back();
        if (u64(i) + 2 >= words || seen[i]) continue;
        seen[i] = true;
        const u32 polygon = tree[i];
        if (polygon < polygonCount) polygons[polygon].layouts |= 0x10;
        const u32 front = tree[i + 1], back = tree[i + 2];
        const auto ends = [light](u32 child) { return light ? (child & 0x8000) != 0 : child >= 0xFE00; };
        if (!ends(back)) stack.push_back(back);
        if (!ends(front)) stack.push_back(front);
    }
}

const TrackLimits* TrackLimitsFor(u32 data) {
    for (const TrackLimits& l : sLimits)
        if (l.data == data) return &l;
    return nullptr;
}

void TrackRegisterLimits(const TrackLimits& limits) {
    for (TrackLimits& l : sLimits)
        if (l.data == limits.data) {
            l = limits;
            return;
        }
    sLimits.push_back(limits);
}
