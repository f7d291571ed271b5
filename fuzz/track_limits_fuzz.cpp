// The track-block converter and then the load-time limits over a data chunk
// of any shape (input as for fuzz_track_block: header offset, length, then
// the chunk). Every count must stay inside the chunk, the polygon check must
// hold only polygons that fit, and the tree walks must end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "game/track/track_limits.h"
#include "port/assets/assets.h"
#include "port/assets/track_records.h"
#include "port/log/log.h"
#include "fuzz/track_chunk_input.h"

namespace {

void Quiet(const char*, size_t, void*) {}

uint32_t Word(const uint8_t* chunk, uint32_t header, uint32_t field) {
    uint32_t v;
    std::memcpy(&v, chunk + header + field, 4);
    return v;
}

// The table the field names holds count elements of size bytes, all in the chunk.
void Inside(const uint8_t* chunk, uint32_t length, uint32_t header, uint32_t field, uint32_t count, uint32_t size) {
    if (count == 0) return;
    const uint64_t at = Word(chunk, header, field) & 0xFFFFFF;
    if (at == 0 || at + uint64_t(count) * size > length) std::abort();
}

template <typename T>
std::vector<T> Copied(const uint8_t* chunk, uint32_t header, uint32_t field, uint32_t count) {
    std::vector<T> v(count);
    if (count) std::memcpy(v.data(), chunk + (Word(chunk, header, field) & 0xFFFFFF), sizeof(T) * count);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TrackChunkInput in;
    if (!in.Read(data, size)) return 0;
    const uint32_t header = in.header, length = in.length;
    uint8_t* const file = in.file.get();
    const uint8_t* chunk = file;

    Zp2SetLogSink(Quiet, nullptr);
    zp2_convert_track_blk(file, length, header);
    TrackLimits l = TrackMeasureChunk(chunk, length, header);
    if (header <= length && length - header >= sizeof(TrackBlockData)) {
        Inside(chunk, length, header, 0x38, l.sections, 56);
        Inside(chunk, length, header, 0x50, l.polygons, 12);
        Inside(chunk, length, header, 0x160, l.collisionTreeWords, 2);
        Inside(chunk, length, header, 0x164, l.leafEntries, 2);
        Inside(chunk, length, header, 0x168, l.lightTreeWords, 2);
        Inside(chunk, length, header, 0x16C, l.lightIndices, 2);
        Inside(chunk, length, header, 0x170, l.staticLights, 20);
        Inside(chunk, length, header, 0x174, l.neighbourLinks, 4);
        Inside(chunk, length, header, 0x30, l.vertexLights, 8);
        Inside(chunk, length, header, 0x1C, l.gridWords, 4);
        if (l.polygons > Word(chunk, header, 0x58)) std::abort();

        // Aligned copies: the game's tables are, a fuzzed chunk's need not be.
        std::vector<CollisionPolygon> polygons = Copied<CollisionPolygon>(chunk, header, 0x50, l.polygons);
        l.groupVertices = {3, 32, 0, 7};
        TrackDropStrayPolygons(polygons.data(), l);
        for (const CollisionPolygon& p : polygons)
            if ((p.layouts & 0x17) != 0 && !TrackPolygonFits(p, l)) std::abort();
        const std::vector<uint16_t> tree = Copied<uint16_t>(chunk, header, 0x160, l.collisionTreeWords);
        const std::vector<uint16_t> lights = Copied<uint16_t>(chunk, header, 0x168, l.lightTreeWords);
        TrackMarkTree(polygons.data(), l.polygons, tree.data(), l.collisionTreeWords, 0, false);
        TrackMarkTree(polygons.data(), l.polygons, lights.data(), l.lightTreeWords, 0, true);
    } else if (l.sections || l.polygons || l.collisionTreeWords) {
        std::abort();
    }
    DropTyped(0, UINTPTR_MAX);
    Zp2SetLogSink(nullptr, nullptr);
    return 0;
}
