/*
 * Lays out one track block in static buffers that serve as game memory and hands it to the code
 * under test. Place copies and converts the chunk, then fills the vertex groups, the stream record
 * and a chain of one block; Load calls Place, sets the two layout globals and prepares the block.
 * The buffers are shared by every rig, so pointers into a block hold only until the next Place.
 */
#include "tests/game/track/prepare_rig.h"

#include <cstdlib>

namespace {

alignas(16) uint8_t sChunk[0x8000];
alignas(16) int16_t sVertices[8][32 * 3];
alignas(16) int16_t sRenderVertices[8][32 * 8];
TrackVertexGroup sGroups[8];
TrackBlock sNode;
TrackBlockHeader sHeader;
TrackStreamMade sMade;
alignas(16) uint8_t sHeap[0x8000];
// Place does not reset this, so all allocations in one process share the 0x8000 bytes.
uint32_t sHeapUsed = 0;

}  // namespace

// The track heap: a bump allocator the tests never free.
extern "C" u32 func_8004D4A8(s32 size) {
    // Rounds up to 16 bytes: with 20 used, the next block starts at 32.
    const uint32_t at = (sHeapUsed + 15) & ~15u;
    if (size < 0 || at + uint32_t(size) > sizeof sHeap) std::abort();
    sHeapUsed = at + uint32_t(size);
    std::memset(sHeap + at, 0xA5, uint32_t(size));  // the heap is not cleared
    return GameWord(sHeap + at);
}

const TrackStreamMade* TrackMadeFor(u32 data) { return sMade.data == data ? &sMade : nullptr; }

namespace zp2test {

uint32_t PrepareRig::Data() const { return GameWord(sChunk) + chunk.recordAt; }

void PrepareRig::Place() {
    const std::vector<uint8_t> bytes = chunk.Bytes();
    if (bytes.size() > sizeof sChunk || groups.size() > 8) std::abort();
    for (const Points& g : groups)
        if (g.size() > 32) std::abort();
    std::memset(sChunk, 0, sizeof sChunk);
    std::memcpy(sChunk, bytes.data(), bytes.size());
    zp2_convert_track_blk(sChunk, uint32_t(bytes.size()), chunk.recordAt);
    // The loop below appends one count per group, so the counts of an earlier Place must go first.
    sMade = {};
    sMade.data = Data();
    for (size_t g = 0; g < groups.size(); ++g) {
        if (g < renderGroups.size() && renderGroups[g]) {
            // The fields after x, y, z hold what a render vertex does: never coordinates.
            for (size_t k = 0; k < groups[g].size(); ++k)
                for (int c = 0; c < 8; ++c) sRenderVertices[g][8 * k + c] = c < 3 ? groups[g][k][c] : int16_t(0x7123);
            // Clearing the top bit puts the address below 2 GB, which tells render vertices from
            // collision ones.
            sGroups[g].vertices = GameWord(sRenderVertices[g]) & 0x7FFFFFFF;
        } else {
            for (size_t k = 0; k < groups[g].size(); ++k)
                for (int c = 0; c < 3; ++c) sVertices[g][3 * k + c] = groups[g][k][c];
            sGroups[g].vertices = GameWord(sVertices[g]);  // above 2 GB: collision vertices
        }
        for (int c = 0; c < 3; ++c) sGroups[g].origin[c] = g < origins.size() ? origins[g][c] : 0;
        sMade.groupVertices.push_back(uint8_t(groups[g].size()));
    }
    Record().vertexGroups = GameWord(sGroups);
    sNode = {};
    sNode.header = GameWord(&sHeader);
    sHeader = {};
    sHeader.data = Data();
    D_80174BF8 = GameWord(&sNode);
}

void PrepareRig::Load(int32_t layoutMask, bool mirrored) {
    Place();
    D_80091FD0 = layoutMask;
    D_80091FCC = mirrored ? 1 : 0;
    func_8004F4AC(Data(), GameWord(sChunk));
}

}  // namespace zp2test
