// Light and look-at loads, word moves (light count, segments, fog), geometry
// modes and the texture scale.
#include <array>
#include <cstring>
#include <vector>

#include "tests/renderer/geometry/geometry_fixture.h"

namespace {

using namespace zp2test;

using RspCommands = GeometryFixture;

// Sixteen bytes counting up from first and wrapping past 255, so Bytes(255) is 255, 0, 1 and so
// on. A copy that starts at the wrong byte or stops early no longer matches.
std::array<uint8_t, 16> Bytes(uint8_t first) {
    std::array<uint8_t, 16> b{};
    for (int i = 0; i < 16; ++i) b[i] = uint8_t(first + i);
    return b;
}

bool Same(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

// The F3DEX2 word holds 24 bytes for each light, with the ambient light added on top: 24 / 24 + 1
// = 2. The F3D word is 0x80000000 plus 32 for each light, the ambient one included, so 3 * 32
// gives 3. The result is cut to 8 bits first and then held to 1..33: 6120 / 24 + 1 = 256 becomes 0
// and is raised to 1, while 0xFFFFFFFF gives 171 after the cut and is lowered to 33.
TEST_F(RspCommands, LightCountFromTheWordHeldToTheSlots) {
    struct Case {
        bool f3d;
        uint32_t data;
        uint8_t count;
    } cases[] = {
        {false, 24, 2},          {false, 0, 1},           {false, 32 * 24, 33},
        {false, 33 * 24, 33},    {false, 0xFFFFFFFFu, 33}, {false, 6120, 1},  // 256 as 8 bits
        {true, 0x80000000u + 3 * 32, 3}, {true, 0, 1},    {true, 40 * 32, 33},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the check below sees this move raise it, even when the
        // count stays at 33 from one case to the next.
        in.mRsp.lights_changed = false;
        if (c.f3d) in.GfxSpMovewordF3d(2, 0, c.data);
        else in.GfxSpMovewordF3dex2(2, 0, c.data);
        EXPECT_EQ(in.mRsp.current_num_lights, c.count) << c.f3d << " " << c.data;
        EXPECT_TRUE(in.mRsp.lights_changed);
    }
}

TEST_F(RspCommands, SegmentMoves) {
    int block = 0;
    const uintptr_t host = reinterpret_cast<uintptr_t>(&block);
    // The offset counts bytes in a table of 4-byte words, so segment n is at 4 * n. Segment 15
    // must be set first, as the next move is resolved through it.
    in.GfxSpMovewordF3dex2(6, 15 * 4, host);
    EXPECT_EQ(in.mSegmentPointers[15], host);
    in.GfxSpMovewordF3dex2(6, 3 * 4, 0x0F000010u);  // segment 15 plus 16
    EXPECT_EQ(in.mSegmentPointers[3], host + 16);
    in.GfxSpMovewordF3dex2(6, 3 * 4, 0);
    EXPECT_EQ(in.mSegmentPointers[3], 0u) << "0 empties the segment";
    // Offset 64 is index 16, the first past the table, and 0xFFFF is far beyond it. Both forms of
    // the command must drop them.
    for (uint16_t offset : {uint16_t(64), uint16_t(0xFFFF)}) {
        uintptr_t before[16];
        std::memcpy(before, in.mSegmentPointers, sizeof before);
        // The whole state is compared byte for byte, because a write past the table would land
        // there and not in the sixteen entries.
        std::vector<uint8_t> rspBefore(sizeof in.mRsp);  // what lies after the table
        std::memcpy(rspBefore.data(), &in.mRsp, sizeof in.mRsp);
        in.GfxSpMovewordF3dex2(6, offset, host);
        in.GfxSpMovewordF3d(6, offset, host);
        EXPECT_TRUE(Same(before, in.mSegmentPointers, sizeof before)) << offset;
        EXPECT_TRUE(Same(rspBefore.data(), &in.mRsp, sizeof in.mRsp)) << offset;
    }
    in.GfxSpMovewordF3d(6, 2 * 4, 0x0F000010u);  // the F3D form stores the word as it is
    EXPECT_EQ(in.mSegmentPointers[2], 0x0F000010u);
    in.GfxSpMovewordF3d(6, 15 * 4, 0x12345678u);
    EXPECT_EQ(in.mSegmentPointers[15], 0x12345678u);
}

TEST_F(RspCommands, InterpolationSegmentOnlyForTheCurrentIndex) {
    in.mInterpolationIndex = 1;
    // The high four bits of the offset are the interpolation index and the low four the segment,
    // so 0x13 is segment 3 for index 1.
    in.GfxSpMovewordF3dex2(7, 0x13, 0x1234);  // index 1, segment 3
    EXPECT_EQ(in.mSegmentPointers[3], 0x1234u);
    in.GfxSpMovewordF3dex2(7, 0x25, 0x5678);  // index 2: not ours
    EXPECT_EQ(in.mSegmentPointers[5], 0u);
    in.GfxSpMovewordF3d(7, 0x14, 0x9ABC);
    EXPECT_EQ(in.mSegmentPointers[4], 0x9ABCu);
}

TEST_F(RspCommands, FogWordSplitsIntoMultiplierAndOffset) {
    // Both halves are signed 16-bit numbers: 0xFF00 in the low half is -256, and 0xFFFE in the
    // high half further down is -2.
    in.GfxSpMovewordF3dex2(8, 0, 0x1234FF00u);
    EXPECT_EQ(in.mRsp.fog_mul, 0x1234);
    EXPECT_EQ(in.mRsp.fog_offset, -256);
    in.GfxSpMovewordF3d(8, 0, 0xFFFE0005u);
    EXPECT_EQ(in.mRsp.fog_mul, -2);
    EXPECT_EQ(in.mRsp.fog_offset, 5);
    in.GfxSpMovewordF3dex2(3, 0, 0x7777);  // other indices do nothing
    in.GfxSpMovewordF3dex2(9, 0, 0x7777);
    EXPECT_EQ(in.mRsp.fog_mul, -2);
    // Two is the count the fixture starts with, so neither stray index reached the lights.
    EXPECT_EQ(in.mRsp.current_num_lights, 2);
}

TEST_F(RspCommands, F3dex2LightAndLookAtLoads) {
    struct Case {
        // Slots are 24 bytes apart and the first two are the look-at vectors. Offset 72 is 72 / 24
        // - 2 = light 1, and 255 / 24 rounds down to 10, which is light 8.
        uint8_t offset;
        int lookat, slot;  // -1: not that kind
    } cases[] = {{0, 0, -1}, {23, 0, -1}, {24, 1, -1}, {47, 1, -1}, {48, -1, 0}, {72, -1, 1}, {255, -1, 8}};
    for (const Case& c : cases) {
        // Starts each case from a fresh state, so data left by the case before can't satisfy the
        // comparison.
        SetUp();
        const auto data = Bytes(c.offset);
        in.mRsp.lights_changed = false;
        in.GfxSpMovememF3dex2(10, c.offset, data.data());
        if (c.lookat >= 0) {
            EXPECT_TRUE(Same(&in.mRsp.lookat[c.lookat], data.data(), 12)) << int(c.offset);
        } else {
            EXPECT_TRUE(Same(&in.mRsp.current_lights[c.slot], data.data(), 16)) << int(c.offset);
        }
        // A load replaces the data but doesn't mark the lights as changed, unlike a move of the
        // light count.
        EXPECT_FALSE(in.mRsp.lights_changed);
    }
}

TEST_F(RspCommands, F3dLightAndLookAtLoads) {
    const auto data = Bytes(1);
    in.GfxSpMovememF3d(0x82, 0, data.data());
    EXPECT_TRUE(Same(&in.mRsp.lookat[0], data.data(), 12));
    in.GfxSpMovememF3d(0x84, 0, data.data());
    EXPECT_TRUE(Same(&in.mRsp.lookat[1], data.data(), 12));
    // The filler 0xEE doesn't occur in the data, which runs from 1 to 16, so any byte still
    // holding it was not written.
    std::memset(in.mRsp.current_lights, 0xEE, sizeof in.mRsp.current_lights);
    in.GfxSpMovememF3d(0x86, 0, data.data());
    // Lights start at 0x86 and are two apart, so 0x94 is (0x94 - 0x86) / 2 = light 7.
    in.GfxSpMovememF3d(0x94, 0, data.data());
    EXPECT_TRUE(Same(&in.mRsp.current_lights[0], data.data(), 12));
    EXPECT_TRUE(Same(&in.mRsp.current_lights[7], data.data(), 12));
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&in.mRsp.current_lights[0])[12], 0xEE) << "12 bytes only";
    // An odd index between two lights, one step past light 7, and one below the look-at vectors:
    // none of them may write.
    for (uint8_t index : {uint8_t(0x87), uint8_t(0x96), uint8_t(0x81)}) in.GfxSpMovememF3d(index, 0, data.data());
    for (int slot : {1, 2, 3, 4, 5, 6, 8}) EXPECT_EQ(in.mRsp.current_lights[slot].l.col[0], 0xEE) << slot;
}

TEST_F(RspCommands, OtherMemoryLoadsAndNullDataChangeNothing) {
    const auto data = Bytes(1);
    std::memset(in.mRsp.current_lights, 0xEE, sizeof in.mRsp.current_lights);
    std::memset(in.mRsp.lookat, 0xEE, sizeof in.mRsp.lookat);
    in.GfxSpMovememF3dex2(9, 48, data.data());
    // Index 10 at offset 48 would load light 0 if the pointer were not null.
    in.GfxSpMovememF3dex2(10, 48, nullptr);
    in.GfxSpMovememF3d(0x86, 0, nullptr);
    in.GfxSpMovememF3dex2(8, 0, nullptr);
    for (const auto& l : in.mRsp.current_lights) EXPECT_EQ(l.l.col[0], 0xEE);
    EXPECT_EQ(in.mRsp.lookat[0].col[0], 0xEE);
}

TEST_F(RspCommands, GeometryModesClearThenSet) {
    in.mRsp.geometry_mode = 0xF0F0;
    // 0xF0F0 without 0xFF00 leaves 0x00F0, and setting 3 makes 0x00F3.
    in.GfxSpGeometryMode(0xFF00, 0x0003);
    EXPECT_EQ(in.mRsp.geometry_mode, 0x00F3u);
    in.GfxSpGeometryMode(0x00F0, 0x00F0);
    EXPECT_EQ(in.mRsp.geometry_mode, 0x00F3u) << "set wins over clear";
    in.mRsp.extra_geometry_mode = 0x3;
    in.GfxSpExtraGeometryMode(0x1, 0x4);
    // 3 without bit 0 is 2, plus 4 is 6. The extra modes are a word of their own, so the ordinary
    // modes keep their value.
    EXPECT_EQ(in.mRsp.extra_geometry_mode, 0x6u);
    EXPECT_EQ(in.mRsp.geometry_mode, 0x00F3u);
}

TEST_F(RspCommands, TextureScaleAndFirstTile) {
    Fast::RdpState& rdp = in.mRdp.mState;
    // The load below names tile 2 again, so nothing has to be marked as changed.
    rdp.first_tile_index = 2;
    in.GfxSpTexture(0x8000, 0x4000, 3, 2, 1);
    EXPECT_EQ(in.mRsp.texture_scaling_factor.s, 0x8000);
    EXPECT_EQ(in.mRsp.texture_scaling_factor.t, 0x4000);
    EXPECT_FALSE(rdp.textures_changed[0] || rdp.textures_changed[1]) << "same tile";
    in.GfxSpTexture(1, 1, 0, 5, 0);
    // A different first tile marks both texture units. The last argument is 0 here and the tile is
    // taken over all the same.
    EXPECT_TRUE(rdp.textures_changed[0] && rdp.textures_changed[1]);
    EXPECT_EQ(rdp.first_tile_index, 5);
}

}  // namespace
