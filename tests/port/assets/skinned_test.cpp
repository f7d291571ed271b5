// Skinned rider models on buffers of exactly the file's length: display lists
// on segment 5, the header's blocks and the skeleton with its bones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/assets/assets.h"
#include "tests/port/assets/asset_run.h"
#include "tests/support/asset_files.h"
#include "tests/support/display_lists.h"
#include "tests/support/skinned_model.h"

namespace {

using assettest::Convert;
using Bytes = std::vector<uint8_t>;
using zp2test::DisplayList;
using zp2test::FieldFile;

struct SkinnedShape {
    uint32_t bones = 2;          // stored in the skeleton
    uint32_t bonesLaidOut = 2;   // bones actually in the file
    bool blocks = true;          // the blocks are converted
    bool skeleton = true;        // the skeleton is converted
    bool sameO3O4 = false;       // o3 names o4's place (an empty block)
    uint32_t outside = 0;        // header index given an offset past the end (0: none)
};

// Header (big-endian, stays), the list at 32 with two vertices at 56, o1's
// word at 88, the 16-bit blocks o2, o3, o4 and o7, then the skeleton (o6).
FieldFile Skinned(const SkinnedShape& s) {
    FieldFile f;
    f.At(32);
    const Bytes dl = DisplayList().Vtx(0x05000038, 2).Tri1(0, 1, 0).End();
    for (size_t i = 0; i < dl.size(); i += 4) f.U32(zp2test::GetBe32(&dl[i]));
    for (int v = 0; v < 2; ++v) f.U16(10).U16(20).U16(30).U16(0).U16(1).U16(2).Bytes({0xFF, 0x80, 0x40, 0x20});
    auto u16 = [&](uint16_t v) { s.blocks ? f.U16(v) : f.Be16(v); };
    auto u32 = [&](uint32_t v) { s.blocks ? f.U32(v) : f.Be32(v); };
    const uint32_t o1 = f.Pos();
    u32(0x01020304);
    const uint32_t o2 = f.Pos();
    u16(0x1111), u16(0x2222), u16(0x3333);
    const uint32_t o3 = f.Pos();
    if (!s.sameO3O4) u16(0x4444), u16(0x5555);
    const uint32_t o4 = f.Pos();
    u16(0x6666), u16(0x7777);
    const uint32_t o7 = f.Pos();
    u16(0x8888);
    const uint32_t o6 = f.Pos();
    auto k16 = [&](uint16_t v) { s.skeleton ? f.U16(v) : f.Be16(v); };
    auto k32 = [&](uint32_t v) { s.skeleton ? f.U32(v) : f.Be32(v); };
    auto run16 = [&](int n, uint16_t from) {
        for (int i = 0; i < n; ++i) k16(uint16_t(from + i));
    };
    f.Bytes({1, 2, 3, 4});
    k16(uint16_t(s.bones)), k16(0x0A0B);
    f.Bytes({5, 6, 7, 8, 9, 10, 11, 12});
    run16(8, 0x100);
    k16(0x200), k16(0x201), k32(0x80001000), k32(0x3F800000), k32(3);
    f.Bytes(Bytes(32, 0x33));
    for (uint32_t j = 0; j < s.bonesLaidOut; ++j) {
        k16(uint16_t(0x300 + j));
        f.Bytes({0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5});
        run16(8, 0x400);
        k16(0x500), k16(0x501), k32(0x11), k32(0x12), k32(0x13);
        run16(8, 0x600);
        k16(0x700), k16(0x701), k32(0x21), k32(0x22), k32(0x23);
        run16(4, 0x800);
    }
    const uint32_t o[8] = {32, o1, o2, o3, o4, 56, o6, o7};
    const uint32_t size = f.Pos();
    for (uint32_t i = 0; i < 8; ++i) {
        // The first offset outside names the file's end itself.
        const uint32_t at = s.outside && i >= s.outside ? size + 4 * (i - s.outside) : o[i];
        f.At(4 * i).Be32(0x05000000 | at);
    }
    return f;
}

TEST(SkinnedModel, ListsBlocksAndSkeletonBecomeHostOrder) {
    struct Case {
        const char* name;
        SkinnedShape shape;
        std::string log;
    };
    SkinnedShape whole, outside, tooMany, shared;
    outside.blocks = outside.skeleton = false;
    outside.outside = 3;
    tooMany.bones = 3;
    tooMany.skeleton = false;
    shared.sameO3O4 = true;
    const Case cases[] = {
        {"a whole model", whole, ""},
        {"offsets 3 on past the end", outside, "[zp2] skinned model: offset 3 (%X) outside the file (%X)\n"},
        {"three bones in the room of two", tooMany, "[zp2] skeleton: 3 bones do not fit in 240 bytes\n"},
        {"an empty block beside a full one", shared, ""},
    };
    for (const Case& c : cases) {
        const FieldFile f = Skinned(c.shape);
        const Bytes rom = f.Rom();
        std::string want = c.log;
        if (c.shape.outside) {
            char line[128];
            std::snprintf(line, sizeof line, c.log.c_str(), zp2test::GetBe32(&rom[12]) & 0xFFFFFF, unsigned(rom.size()));
            want = line;
        }
        std::string log;
        EXPECT_EQ(Convert(rom, log, zp2_convert_skinned), f.Host()) << c.name;
        EXPECT_EQ(log, want) << c.name;
    }
}

TEST(SkinnedModel, EveryOffsetNamingOnePlaceConvertsItOnce) {
    // Header and one word: o1 takes the word, and the skeleton has no room.
    FieldFile f;
    for (int i = 0; i < 8; ++i) f.Be32(32);
    f.U32(0x01020304);
    std::string log;
    EXPECT_EQ(Convert(f.Rom(), log, zp2_convert_skinned), f.Host());
    EXPECT_EQ(log, "[zp2] skeleton: 0 bones do not fit in 4 bytes\n");
}

TEST(SkinnedModel, AFileShorterThanItsHeaderStopsAfterTheLists) {
    FieldFile f;
    const Bytes dl = DisplayList().PipeSync().Tri1(0, 1, 2).End();
    for (size_t i = 0; i < dl.size(); i += 4) f.U32(zp2test::GetBe32(&dl[i]));
    ASSERT_EQ(f.Rom().size(), 24u);
    std::string log;
    EXPECT_EQ(Convert(f.Rom(), log, zp2_convert_skinned), f.Host());
    EXPECT_EQ(log, "");
}

}  // namespace

// The game-side tests' builder writes what the converter reads: its ROM form
// converts to exactly its host form.
TEST(SkinnedModel, TheTestBuildersModelAndTableConvertToTheirHostForm) {
    const zp2test::BuiltSkin model = zp2test::BuildSkinModel(zp2test::TwoBoneModel());
    std::string log;
    EXPECT_EQ(Convert(model.file.Rom(), log, zp2_convert_skinned), model.file.Host());
    EXPECT_EQ(log, "");
    // Turns only: a translation track of four keys is as long as a turn's
    // track, which the converter cannot tell apart.
    zp2test::SkinClipShape ride;
    ride.tracks = {zp2test::SkinAngles({0, 256, 512, 768}), zp2test::SkinAngles({8, 16, 24, 32})};
    zp2test::SkinClipShape longer = ride;
    longer.frames = 7;
    longer.tracks = {zp2test::SkinMoves({1, -2, 3, -4, 5, -6, 7}), zp2test::SkinAngles({0, 8, 16, 24, 32, 40, 48})};
    const zp2test::BuiltTable table = zp2test::BuildAnimTable({ride, longer});
    EXPECT_EQ(Convert(table.file.Rom(), log, zp2_convert_anim_table), table.file.Host());
}
