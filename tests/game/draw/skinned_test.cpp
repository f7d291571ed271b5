// Skinned rider models on a game thread: loading from packed ROM blocks
// through the game's own unpackers and the port's converters, sampling,
// blending, bone matrices and the emitted vertex block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/draw/skinning.h"
#include "tests/game/draw/frame_fixture.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "tests/support/log_capture.h"
#include "tests/support/lz_vectors.h"
#include "tests/support/occurrences.h"
#include "tests/support/pack_files.h"
#include "tests/support/skinned_model.h"
#include "zp2_data.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zp2test::ChildChecks;
using zp2test::GameCore;

// The ROM offsets of the packed headers, whose words the transfer turns.
std::set<uint32_t> sHeaders;

}  // namespace

// The linker's wrap option sends calls of zp2_convert_dma here. The offset decides what happens:
// the words are turned where a transfer touches an offset in sHeaders, so that set has to be
// filled before the game loads anything.
extern "C" void __wrap_zp2_convert_dma(uint32_t offset, void* destination, uint32_t length) {
    zp2test::TurnPackedHeaders(sHeaders, offset, destination, length);
}

// The quarter-wave table's sine in its scale, without a ROM image.
extern "C" int16_t __wrap_func_8007B768(uint16_t angle) {
    // A full turn is 65536, so 0x4000 is a quarter and gives 32767. Rounding to the nearest keeps
    // the values steady, and the exact numbers expected in the matrix and vertex tests rest on
    // them.
    return int16_t(std::lround(32767.0 * std::sin(angle * std::numbers::pi / 32768.0)));
}
// The cosine is the sine a quarter turn further on. The cast lets the sum wrap: 0xC000 + 0x4000
// becomes 0, whose sine is 0.
extern "C" int16_t __wrap_func_80079F28(uint16_t angle) { return __wrap_func_8007B768(uint16_t(angle + 0x4000)); }

namespace {

// The words that hold each row's ROM offset, indexed by row. Their addresses do not follow the row
// order: row 4 is D_8004B708 and row 5 is D_8004B710, which the tests below set directly.
u32* const kRowWord[13] = {&D_8004B730, &D_8004B758, &D_8004B720, &D_8004B748, &D_8004B708, &D_8004B710, &D_8004B718,
                           &D_8004B700, &D_8004B728, &D_8004B750, &D_8004B760, &D_8004B740, &D_8004B738};

Bytes At(u32 address, size_t n) { return Bytes(GamePtr<u8>(address), GamePtr<u8>(address) + n); }

// A ROM holding each block packed by its tag; answers their offsets.
struct Rom {
    Bytes image;
    std::vector<uint32_t> at;
};
// Packs the blocks into one ROM and replaces sHeaders with their offsets. The set is global and
// belongs to the last ROM placed, so place a ROM right before running on it.
Rom PlaceBlocks(const std::vector<Bytes>& blocks) {
    zp2test::PackedRom rom(1u << 20, 256);
    Rom r;
    for (const Bytes& b : blocks) r.at.push_back(rom.Add(b));
    sHeaders = std::set<uint32_t>(r.at.begin(), r.at.end());
    r.image = rom.Take();
    return r;
}

// Runs body on a game thread over the ROM.
zp2test::ChildResult OnRom(const Bytes& image, const std::function<void(ChildChecks&)>& body) {
    return zp2test::RunGameThread([&] {
        GameCore core(image);
        ChildChecks check;
        body(check);
        return check.Failures();
    });
}

// The loaded form depends on where the model landed, because its header words become addresses.
// The expected bytes can therefore be made only once the base is known.
Bytes WantModel(const zp2test::BuiltSkin& m, u32 base) { return zp2test::LoadedSkinModel(m, base); }

TEST(SkinnedLoad, EachPackingGivesTheSameRelocatedModel) {
    const zp2test::BuiltSkin model = zp2test::BuildSkinModel(zp2test::TwoBoneModel());
    const Bytes data = model.file.Rom();
    const std::vector<std::string> tags = {"LZSS", "LHUF", "COPY"};
    std::vector<Bytes> blocks;
    for (const std::string& t : tags) blocks.push_back(zp2test::PackedBlock(data, t));
    const Rom rom = PlaceBlocks(blocks);
    auto r = OnRom(rom.image, [&](ChildChecks& check) {
        for (size_t i = 0; i < tags.size(); ++i) {
            check.Case(tags[i]);
            D_8004B708 = rom.at[i];  // row 4
            // A stale entry in the vertex cache. Loading a model has to clear it, or a later draw
            // could reuse vertices built from the model before.
            D_8018F2C0[1] = 0x1234;
            func_800AE368(4);
            const u32 base = D_8018F280[4];
            CHILD_CHECK(check, base != 0);
            // A load that failed leaves 0, which must not be read as an address.
            if (base == 0) continue;
            CHILD_CHECK(check, At(base, data.size()) == WantModel(model, base));
            CHILD_CHECK_EQ(check, D_8018F2C0[1], 0);
        }
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(SkinnedLoad, EdgesOfAGoodModelLoad) {
    using zp2test::SkinModelShape;
    struct Case {
        const char* name;
        std::function<void(SkinModelShape&)> shape;
    };
    const Case cases[] = {
        // The block after the sources starts with a value no source may have.
        {"a position past 256 right after the sources", [](SkinModelShape& s) { s.positions[0] = {{300, 0, 0}}; }},
        {"no bone groups", [](SkinModelShape& s) { s.groups.clear(); }},
        {"source 255", [](SkinModelShape& s) {
             // Source 255 is the highest index allowed, so the positions and normals are both
             // grown to 256 entries to make it a real one.
             s.positions.resize(256, {{1, 2, 3}});
             s.normals.resize(256, {{0, 0, 0}});
             s.sources[4] = 255;
         }},
    };
    for (const Case& c : cases) {
        SkinModelShape shape = zp2test::TwoBoneModel();
        c.shape(shape);
        const Rom rom = PlaceBlocks({zp2test::PackedBlock(zp2test::BuildSkinModel(shape).file.Rom(), "COPY")});
        auto r = OnRom(rom.image, [&](ChildChecks& check) {
            D_8004B710 = rom.at[0];
            func_800AE368(5);
            // These shapes sit just inside the limits that ABadModelStaysUnloadedAndIsToldOnce
            // crosses, so loading at all is the whole check.
            CHILD_CHECK(check, D_8018F280[5] != 0);
        });
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
    }
}

TEST(SkinnedLoad, RowsPastTwelveAreIgnored) {
    const Rom rom = PlaceBlocks({zp2test::PackedBlock(zp2test::BuildSkinModel(zp2test::TwoBoneModel()).file.Rom(), "COPY")});
    auto r = OnRom(rom.image, [&](ChildChecks& check) {
        // Every row gets a good block, and so does D_8004B768 beyond them. A row past 12 then has
        // nothing wrong with it but its number, and must be turned away for that.
        for (u32* w : kRowWord) *w = rom.at[0];
        D_8004B768 = rom.at[0];
        // The heap's mark. An ignored row may neither take memory nor write to the log.
        const u32 top = D_80090CF8;
        zp2test::LogCapture log;
        for (s32 row : {13, 14, 100, -1}) func_800AE368(row);
        CHILD_CHECK_EQ(check, D_80090CF8, top);
        CHILD_CHECK(check, log.Text().empty());
        // Row 12 is the last valid one. Its load shows that the ROM and the words were good, so
        // the silence before was not a broken setup.
        func_800AE368(12);
        CHILD_CHECK(check, D_8018F280[12] != 0);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(SkinnedLoad, ABadModelStaysUnloadedAndIsToldOnce) {
    using zp2test::SkinModelShape;
    struct Case {
        const char* name;
        // Changes the good two-bone model before it is packed. An empty function leaves the model
        // good, for the cases where the packing, the heap or the ROM offset is at fault.
        std::function<void(SkinModelShape&)> shape;
        std::string tag;
        std::string log;
        bool noRoom = false;
        bool noBlock = false;
    };
    const Case cases[] = {
        {"an unknown packing", nullptr, "ZZZZ", "unknown packing"},
        {"a full heap", nullptr, "COPY", "no room in the heap", true},
        {"no packed block there", nullptr, "COPY", "the ROM holds no packed block there", false, true},
        {"17 bones", [](SkinModelShape& s) { s.skeleton.bones.resize(17, s.skeleton.bones[0]); }, "LZSS", "more than 16 bones"},
        {"a source vertex of 256", [](SkinModelShape& s) { s.sources[4] = 256; }, "COPY", "a source vertex past 256"},
        {"a negative source vertex", [](SkinModelShape& s) { s.sources[0] = -1; }, "COPY", "a source vertex past 256"},
        {"rigid vertices past 256", [](SkinModelShape& s) { s.groups[0] = {7, 0, 250, {}}; }, "COPY", "a rigid range past 256"},
        {"a blended entry of 256", [](SkinModelShape& s) { s.groups[1].blended[0].first = 256; }, "COPY",
         "a blended entry past 256"},
        {"a group of bone 2 in two bones", [](SkinModelShape& s) { s.groups[1].bone = 2; }, "COPY",
         "a group bone past the skeleton"},
        {"a parent after its bone", [](SkinModelShape& s) { s.skeleton.bones[0].parent = 0; }, "COPY",
         "a parent not before its bone"},
        {"a parent of itself", [](SkinModelShape& s) { s.skeleton.bones[1].parent = 1; }, "COPY",
         "a parent not before its bone"},
        {"an unknown channel", [](SkinModelShape& s) { s.skeleton.bones[1].channels = {6}; }, "COPY", "an unknown channel type"},
        {"more vertices than the blocks hold", [](SkinModelShape& s) { s.vertexCount = 400; }, "COPY",
         "the vertices lie outside the model"},
    };
    for (const Case& c : cases) {
        SkinModelShape shape = zp2test::TwoBoneModel();
        // Calling an empty std::function throws, hence the test.
        if (c.shape) c.shape(shape);
        const Rom rom = PlaceBlocks({zp2test::PackedBlock(zp2test::BuildSkinModel(shape).file.Rom(), c.tag)});
        auto r = OnRom(rom.image, [&](ChildChecks& check) {
            // Moves the offset 0x40000 further into the 1 MiB ROM, where no block was placed.
            D_8004B710 = c.noBlock ? rom.at[0] + 0x40000 : rom.at[0];  // row 5
            // Leaves 64 bytes below D_803DA400, too few for the model.
            if (c.noRoom) D_80090CF8 = GameWord(D_803DA400) - 64;
            // A leftover value that a failed load must replace with 0, since the draw code takes a
            // nonzero word here as a loaded model.
            D_8018F280[5] = 0xDEAD;
            zp2test::LogCapture log;
            func_800AE368(5);
            // The second call fails in the same way but must stay silent. The game may ask for a
            // row again and again, and the log should not fill up with it.
            func_800AE368(5);
            CHILD_CHECK_EQ(check, D_8018F280[5], 0);
            // An exact match, so a second line or any other message fails too. The log is then
            // printed to stderr to show up in the test's failure text.
            CHILD_CHECK(check, log.Text() == "[zp2] skinned model 5: " + c.log + "\n");
            if (log.Text() != "[zp2] skinned model 5: " + c.log + "\n") std::fprintf(stderr, "log: %s", log.Text().c_str());
            return;
        });
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
    }
}

TEST(SkinnedLoad, HeaderWordsNamingNoGoodPlaceAreRefused) {
    struct Case {
        const char* name;
        int word;
        // Works out the bad offset from the packed data's size and the model's own layout, so that
        // the cases hold if the model's size changes.
        std::function<uint32_t(uint32_t size, const zp2test::BuiltSkin&)> offset;
        std::string log;
    };
    const Case cases[] = {
        {"the groups past the end", zp2test::kSkinGroups, [](uint32_t size, const zp2test::BuiltSkin&) { return size; },
         "a block lies outside the model"},
        // The list's segment word would land on the header's third word.
        {"the list on the header", zp2test::kSkinList, [](uint32_t, const zp2test::BuiltSkin&) { return 0u; },
         "a block lies outside the model"},
        {"the sources at an odd byte", zp2test::kSkinSourcesBlock,
         [](uint32_t, const zp2test::BuiltSkin& m) { return m.offsets[zp2test::kSkinSourcesBlock] + 1; },
         "a block out of line"},
    };
    for (const Case& c : cases) {
        const zp2test::BuiltSkin model = zp2test::BuildSkinModel(zp2test::TwoBoneModel());
        Bytes data = model.file.Rom();
        // Header words are big-endian segment addresses: segment 5 in the top byte and the offset
        // into the model below. Only the offset is spoiled, so the refusal has to come from where
        // it points.
        zp2test::PutBe32(&data[4 * c.word], 0x05000000u | c.offset(uint32_t(data.size()), model));
        const Rom rom = PlaceBlocks({zp2test::PackedBlock(data, "COPY")});
        auto r = OnRom(rom.image, [&](ChildChecks& check) {
            D_8004B710 = rom.at[0];
            zp2test::LogCapture log;
            func_800AE368(5);
            CHILD_CHECK_EQ(check, D_8018F280[5], 0);
            // Counts this one line and lets others pass, unlike the exact comparison for bad
            // models.
            CHILD_CHECK_EQ(check, zp2test::Occurrences(log.Text(), "[zp2] skinned model 5: " + c.log + "\n"), 1);
        });
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
    }
}

// Two animations for one table. The first has a key for each of its 4 frames; the second has 3
// keys over 9 frames, with the spacing 2 + 3 + 4 adding up to the frame count.
std::vector<zp2test::SkinClipShape> FourFrameTable() {
    zp2test::SkinClipShape ride;
    ride.frames = 4;
    ride.further = 0x0102;
    ride.tracks = {zp2test::SkinAngles({0, 256, 512, 768}), zp2test::SkinAngles({8, 16, 24, 32})};
    // A copy, so the sparse clip also carries the further value 0x0102 unless it is changed here.
    zp2test::SkinClipShape sparse = ride;
    sparse.name = "SPARSE";
    sparse.frames = 9;
    sparse.spacing = {2, 3, 4};
    sparse.tracks = {zp2test::SkinAngles({0, 256, 512}), zp2test::SkinAngles({8, 16, 24})};
    return {ride, sparse};
}

TEST(SkinnedLoad, TheAnimationTableIsConvertedAndTheBaseBuilt) {
    const zp2test::BuiltTable table = zp2test::BuildAnimTable(FourFrameTable());
    const Rom rom = PlaceBlocks({zp2test::PackedBlock(table.file.Rom(), "LZSS")});
    auto r = OnRom(rom.image, [&](ChildChecks& check) {
        D_8004B6F8 = rom.at[0];
        // A stale cache entry again: a new animation table makes cached vertices out of date just
        // as a new model does.
        D_8018F2C0[3] = 7;
        func_800AE1C8();
        CHILD_CHECK(check, D_8018F270 != 0);
        CHILD_CHECK_EQ(check, func_800AE614(0), 4);
        CHILD_CHECK_EQ(check, func_800AE614(1), 9);
        CHILD_CHECK_EQ(check, func_800AE614(2), 0);  // past the table
        // The function takes either an index or the address of an animation. The address of entry
        // 1 has to give the same 9 frames as the index 1.
        CHILD_CHECK_EQ(check, func_800AE614(s32(D_8018F270 + table.offsets[1])), 9);
        // The converter leaves bytes 20 to 23 as the ROM has them.
        CHILD_CHECK_EQ(check, func_800AE644(0), 0x0201);
        CHILD_CHECK_EQ(check, D_8018F2C0[3], 0);
        const BoneMatrix& b = *GamePtr<BoneMatrix>(GameWord(D_8018F2D0));
        // In 4.12 numbers 120 is about 0.029. The y and z axes are negated together, which is a
        // half turn about x and no mirror image.
        const s16 want[9] = {120, 0, 0, 0, -120, 0, 0, 0, -120};
        for (int i = 0; i < 9; ++i) CHILD_CHECK_EQ(check, b.m[i], want[i]);
        for (int i = 0; i < 3; ++i) CHILD_CHECK_EQ(check, b.t[i], 0);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(SkinnedLoad, ABadTableStaysUnloaded) {
    struct Case {
        const char* name;
        // Damages the packed-to-be bytes of a good table. They are still in ROM form, so the
        // values are written big-endian.
        std::function<void(Bytes&, const zp2test::BuiltTable&)> spoil;
        std::string tag;
        std::string log;
    };
    const Case cases[] = {
        {"an entry past the end", [](Bytes& b, const zp2test::BuiltTable&) { zp2test::PutBe32(&b[12], 0x10000); }, "COPY",
         "an animation lies outside the table"},
        {"a spacing table past the end",
         [](Bytes& b, const zp2test::BuiltTable& t) {
             // Keeps only the first 26 bytes of animation 1, then points its spacing table 200
             // bytes on, past the new end.
             b.resize(t.offsets[1] + 26);
             zp2test::PutBe16(&b[t.offsets[1] + 18], 200);
         },
         "COPY", "a key spacing table lies outside the table"},
        {"an unknown packing", [](Bytes&, const zp2test::BuiltTable&) {}, "XYZW", "unknown packing"},
    };
    for (const Case& c : cases) {
        const zp2test::BuiltTable table = zp2test::BuildAnimTable(FourFrameTable());
        Bytes data = table.file.Rom();
        c.spoil(data, table);
        const Rom rom = PlaceBlocks({zp2test::PackedBlock(data, c.tag)});
        auto r = OnRom(rom.image, [&](ChildChecks& check) {
            D_8004B6F8 = rom.at[0];
            zp2test::LogCapture log;
            func_800AE1C8();
            // A second try must fail as quietly as it does for models, which the two counts below
            // check.
            func_800AE1C8();
            CHILD_CHECK_EQ(check, D_8018F270, 0);
            // Without a table even index 0 has no frames. The answer is 0, and no null address is
            // read.
            CHILD_CHECK_EQ(check, func_800AE614(0), 0);
            // The converter says its own lines; ours comes once, and no other.
            CHILD_CHECK_EQ(check, zp2test::Occurrences(log.Text(), "[zp2] rider animations: " + c.log + "\n"), 1);
            CHILD_CHECK_EQ(check, zp2test::Occurrences(log.Text(), "[zp2] rider animations: "), 1);
            // The base matrix does not depend on the table, so it has to be built although the
            // load failed.
            CHILD_CHECK_EQ(check, GamePtr<BoneMatrix>(GameWord(D_8018F2D0))->m[0], 120);
        });
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
    }
}

// Sampling and skinning on host-form data in test memory, without the loader.
// Clear of the frame's task buffer at 0x10000.
constexpr u32 kModelAt = 0x40000, kTableAt = 0x60000, kBaseAt = 0x70000, kPoseAt = 0x78000;

// Copies bytes that are already in host form to a fixed place in test memory and returns the game
// address, skipping the loader, its unpackers and its conversion.
u32 Place(u32 offset, const Bytes& bytes) {
    const u32 a = zp2test::TestWord(offset);
    std::memcpy(GamePtr(a), bytes.data(), bytes.size());
    return a;
}

// A base transform of scale s (4.12) and no turn.
u32 PlaceBase(s16 scale) {
    // Translation and the off-diagonal entries stay 0. In 4.12 a scale of 0x1000 is 1.0, under
    // which sampled values come through unchanged.
    BoneMatrix b = {};
    b.m[0] = b.m[4] = b.m[8] = scale;
    const u32 a = zp2test::TestWord(kBaseAt);
    *GamePtr<BoneMatrix>(a) = b;
    return a;
}

// Reads the matrices left by the last sampling or posing call. Index 0 is the root and bone n of
// the model is at n + 1; the next call overwrites what the reference shows.
const BoneMatrix& Matrix(int i) { return GamePtr<BoneMatrix>(D_8018F310)[i]; }

// A root that only translates (x, y, z tracks), and no bones.
u32 PlaceTranslatingRoot() {
    // Returns the address of the skeleton inside the model and not of the model, since the sampler
    // takes the skeleton itself.
    zp2test::SkinModelShape s;
    s.skeleton.rootChannels = {7};
    const zp2test::BuiltSkin m = zp2test::BuildSkinModel(s);
    return Place(kModelAt, m.file.Host()) + m.offsets[zp2test::kSkinSkeleton];
}

// A clip for the translating root, with the given keys on x and zeros on y and z. Without a
// spacing there is one key a frame; with one, entry i is the number of frames from key i to the
// next.
zp2test::SkinClipShape Moving(uint16_t frames, std::vector<int16_t> x, std::vector<uint8_t> spacing = {}) {
    zp2test::SkinClipShape c;
    c.frames = frames;
    c.spacing = std::move(spacing);
    std::vector<int16_t> zero(x.size(), 0);
    c.tracks = {zp2test::SkinMoves(x), zp2test::SkinMoves(zero), zp2test::SkinMoves(zero)};
    return c;
}

TEST(SkinnedSample, TimesFindTheirKeysAndSpans) {
    // Translations x 64 land in the root matrix unchanged under a unit base.
    struct Case {
        const char* name;
        int clip;  // 0 per-frame, 1 sparse
        s32 time;
        s32 wantX;
    };
    // Time runs at 256 to a frame. The sparse clip has keys at frames 0, 2 and 6 and ends at 8.
    // Time 3 * 256 is one frame into the four-frame span from 600 to 1200, so 750. Time 7 * 256 +
    // 128 is 1.5 frames into the last two-frame span, three quarters of the way from 1200 to key
    // 0, so 300.
    const Case cases[] = {
        {"time 0 is key 0 alone", 0, 0, 0},
        {"a whole frame is its key", 0, 512, 200 * 64},
        {"128 is keys 0 and 1 half and half", 0, 128, 100 * 64 / 2},
        {"a negative time is 0", 0, -50, 0},
        {"in the last frame's span towards key 0", 0, 3 * 256 + 64, 300 * 64 - 300 * 64 / 4},
        {"the clip's end is key 0", 0, 4 * 256, 0},
        {"past the end is clamped", 0, 99999, 0},
        {"a sparse span from the spacing table", 1, 3 * 256, 600 * 64 + 600 * 64 / 4},
        {"a sparse key's start", 1, 2 * 256, 600 * 64},
        {"the last sparse span towards key 0", 1, 7 * 256 + 128, 1200 * 64 - 1200 * 64 * 3 / 4},
    };
    const zp2test::BuiltTable table =
        zp2test::BuildAnimTable({Moving(4, {0, 100, 200, 300}), Moving(8, {0, 600, 1200}, {2, 4, 2})});
    auto r = zp2test::RunGameThread([&] {
        GameCore core;
        ChildChecks check;
        const u32 skeleton = PlaceTranslatingRoot();
        const u32 t = Place(kTableAt, table.file.Host());
        const u32 base = PlaceBase(0x1000);
        for (const Case& c : cases) {
            check.Case(c.name);
            // A second clip of 0 means no transition: the first clip alone is sampled.
            func_800B0B6C(skeleton, t + table.offsets[size_t(c.clip)], c.time, 0, 0, 0, base);
            CHILD_CHECK_EQ(check, Matrix(0).t[0], c.wantX);
            CHILD_CHECK_EQ(check, Matrix(0).t[1], 0);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(SkinnedSample, ATransitionBlendsTheNewClipInByTimeA) {
    struct Case {
        const char* name;
        s32 timeA;
        s32 wantX;
    };
    // Clip B at frame 1 (key 1: 1000); clip A at its key 2 (40).
    const Case cases[] = {
        {"time A 512 is all clip A", 512, 40 * 64},
        {"time A 0 is all clip B", 0, 1000 * 64},
        {"time A 256 is half way", 256, 1000 * 64 + (40 - 1000) * 64 / 2},
        {"past 512 stays clip A", 700, 40 * 64},
    };
    const zp2test::BuiltTable table = zp2test::BuildAnimTable({Moving(4, {0, 20, 40, 60}), Moving(3, {500, 1000, 1500})});
    auto r = zp2test::RunGameThread([&] {
        GameCore core;
        ChildChecks check;
        const u32 skeleton = PlaceTranslatingRoot();
        const u32 t = Place(kTableAt, table.file.Host());
        const u32 base = PlaceBase(0x1000);
        for (const Case& c : cases) {
            check.Case(c.name);
            // Time 256 for clip B is its frame 1, so B's part stays at 1000 while time A runs
            // through the cases.
            func_800B0B6C(skeleton, t + table.offsets[0], c.timeA, t + table.offsets[1], 256, 0, base);
            CHILD_CHECK_EQ(check, Matrix(0).t[0], c.wantX);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(SkinnedSample, TracksAreReadOnlyInsideTheirTable) {
    // The x track's size is negative, sending the next track before the
    // clip: none of them gives a value.
    zp2test::SkinClipShape c = Moving(2, {7, 9});
    // A value that must not turn up. If the y track were read in spite of the bad size, t[1] would
    // be 5 * 64 and not 0.
    c.tracks[1].values = {5, 5};
    const zp2test::BuiltTable table = zp2test::BuildAnimTable({c, Moving(2, {1, 2})});
    Bytes host = table.file.Host();
    const s16 back = -200;
    // Written in host order because Host() has already converted the table. The size is the x
    // track's first field, right after the clip's 24 header bytes.
    std::memcpy(&host[table.offsets[0] + 24], &back, 2);
    auto r = zp2test::RunGameThread([&] {
        GameCore core;
        ChildChecks check;
        const u32 skeleton = PlaceTranslatingRoot();
        const u32 t = Place(kTableAt, host);
        // Tells the sampler how far the table reaches. The test depends on it: a track can be
        // found to lie outside only when the bounds are known.
        CHILD_CHECK(check, SkinUseTable(t, u32(host.size())));
        // Time 256 is key 1, so x would be 9 * 64 if its track were accepted.
        func_800B0B6C(skeleton, t + table.offsets[0], 256, 0, 0, 0, PlaceBase(0x1000));
        CHILD_CHECK_EQ(check, Matrix(0).t[0], 0);
        CHILD_CHECK_EQ(check, Matrix(0).t[1], 0);
        // The clip after it is read as usual.
        func_800B0B6C(skeleton, t + table.offsets[1], 256, 0, 0, 0, PlaceBase(0x1000));
        CHILD_CHECK_EQ(check, Matrix(0).t[0], 2 * 64);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(SkinnedSample, ATransitionFromAClipOfTheOtherKindFindsItsOwnKey) {
    // Clip A sparse, clip B a key a frame: B's frame 2 is its key 2.
    const zp2test::BuiltTable table =
        zp2test::BuildAnimTable({Moving(8, {0, 600, 1200}, {2, 4, 2}), Moving(3, {500, 1000, 1500})});
    auto r = zp2test::RunGameThread([&] {
        GameCore core;
        ChildChecks check;
        const u32 skeleton = PlaceTranslatingRoot();
        const u32 t = Place(kTableAt, table.file.Host());
        const u32 base = PlaceBase(0x1000);
        // Time A 0 gives clip B the full weight, so this shows B's key alone. Looked up with clip
        // A's spacing, frame 2 would be key 1 and give 1000; with its own it is key 2 and gives
        // 1500.
        func_800B0B6C(skeleton, t + table.offsets[0], 0, t + table.offsets[1], 512, 0, base);
        CHILD_CHECK_EQ(check, Matrix(0).t[0], 1500 * 64);
        // All clip A: the key after frame 2's (key 1).
        func_800B0B6C(skeleton, t + table.offsets[0], 512, t + table.offsets[1], 0, 0, base);
        CHILD_CHECK_EQ(check, Matrix(0).t[0], 1200 * 64);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A pose of two matrices, the root and one bone. The root's rotation is the identity, (0, 0, 0,
// 0x1000) in 4.12, and the bone's is the quaternion given.
Pose OneBone(s16 x, s16 y, s16 z, s16 w, s32 tx = 0) {
    Pose p = {};
    p.matrixCount = 2;
    p.translation[0] = tx;
    for (int i = 0; i < 2; ++i) p.rotation[i][3] = 0x1000;
    p.rotation[1][0] = x, p.rotation[1][1] = y, p.rotation[1][2] = z, p.rotation[1][3] = w;
    return p;
}

TEST(SkinnedBlend, QuaternionsTakeTheShorterWay) {
    struct Case {
        const char* name;
        Pose a, b;
        u32 t;
        s16 want[4];
        s32 wantX;
    };
    // The weight is a fraction of 0x10000, so 0x8000 is half. A quaternion and its negative are
    // the same turn, so b is negated when the two point apart; a plain average in the first case
    // would give 0. The second case is a straight average, (4096 + 2896) / 2 = 3496, and is not
    // scaled back to unit length.
    const Case cases[] = {
        {"opposite signs at half stay a", OneBone(0, 0, 2896, 2896), OneBone(0, 0, -2896, -2896), 0x8000, {0, 0, 2896, 2896}, 0},
        {"the same sign goes half way", OneBone(0, 0, 0, 4096, 0), OneBone(0, 0, 2896, 2896, 1000), 0x8000, {0, 0, 1448, 3496}, 500},
        {"two identities stay the identity", OneBone(0, 0, 0, 4096, 0), OneBone(0, 0, 0, 4096, 64), 0x4000, {0, 0, 0, 4096}, 16},
        {"weight 0 is a", OneBone(1, 2, 3, 4000), OneBone(5, 6, 7, 3000), 0, {1, 2, 3, 4000}, 0},
    };
    for (const Case& c : cases) {
        Pose out = {};
        SkinBlend(c.a, c.b, c.t, out);
        for (int j = 0; j < 4; ++j) EXPECT_EQ(out.rotation[1][j], c.want[j]) << c.name << " component " << j;
        EXPECT_EQ(out.translation[0], c.wantX) << c.name;
        // The root's rotation goes through the blend as well, and two identities must stay one.
        EXPECT_EQ(out.rotation[0][3], 0x1000) << c.name;
    }
}

// A two-bone chain: bone 1 under the root, bone 2 under bone 1, each with a
// pivot; the pose given directly.
u32 PlaceChain(std::array<int32_t, 3> pivot1, std::array<int32_t, 3> pivot2) {
    zp2test::SkinModelShape s;
    s.skeleton.bones = {zp2test::SkinBone{-1, {5}, zp2test::kSkinIdentity, pivot1},
                        zp2test::SkinBone{0, {5}, zp2test::kSkinIdentity, pivot2}};
    const zp2test::BuiltSkin m = zp2test::BuildSkinModel(s);
    return Place(kModelAt, m.file.Host()) + m.offsets[zp2test::kSkinSkeleton];
}

TEST(SkinnedMatrices, AnIdentityBoneCopiesItsParentWhateverItsPivot) {
    auto r = zp2test::RunGameThread([&] {
        GameCore core;
        ChildChecks check;
        const u32 skeleton = PlaceChain({160, 0, 0}, {999, -77, 5000});
        Pose p = OneBone(0, 0, 2896, 2896);
        // OneBone fills two matrices. The third needs its count and an identity of its own, since
        // a rotation of all zeros is no turn at all.
        p.matrixCount = 3;
        p.rotation[2][3] = 0x1000;
        const u32 pose = zp2test::TestWord(kPoseAt);
        *GamePtr<Pose>(pose) = p;
        func_800B08A0(skeleton, pose, PlaceBase(0x1000));
        // A turn about a pivot moves nothing when there is no turn, so bone 2's odd pivot must
        // leave no trace. Comparing the bytes also rules out a rounding step from a needless
        // multiplication.
        CHILD_CHECK(check, std::memcmp(&Matrix(2), &Matrix(1), sizeof(BoneMatrix)) == 0);
        // Bone 1 turned a quarter about z round (10, 0, 0): x goes to y.
        const s16 want[9] = {2, -4094, 0, 4094, 2, 0, 0, 0, 4096};
        for (int i = 0; i < 9; ++i) CHILD_CHECK_EQ(check, Matrix(1).m[i], want[i]);
        // Translations are in sixteenths, so the pivot 160 is 10 units. The translation is the
        // pivot less the turned pivot: x is 160 - 0, and y is 0 - 160 * 4094 / 4096, which gives
        // -159 after the cut.
        CHILD_CHECK_EQ(check, Matrix(1).t[0], 160);
        CHILD_CHECK_EQ(check, Matrix(1).t[1], -159);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A model whose bone 1 turns a quarter about z round (320, 0, 0) in
// animation 0, and whose bone 2 turns almost half round the origin in
// animation 1; every source rigid under bone 1, source 3 also blended under
// bone 2. Base scale 1/32.
struct Emission {
    u32 row = 3;
    zp2test::BuiltSkin model;
    zp2test::BuiltTable table;
};
// Builds the model and table shared by the emission tests. Each test calls Ready with it on its
// own game thread, as nothing here touches game memory.
Emission EmissionFixture() {
    zp2test::SkinModelShape s;
    // The pivot is in sixteenths of the units the positions use: 5120 / 16 = 320.
    s.skeleton.bones = {zp2test::SkinBone{-1, {5}, zp2test::kSkinIdentity, {5120, 0, 0}},
                        zp2test::SkinBone{0, {5}, zp2test::kSkinIdentity, {0, 0, 0}}};
    s.positions = {{{640, 0, 0}}, {{320, 64, -96}}, {{640, 320, 64}}, {{32, 96, 0}}};
    s.normals = {{{126, 0, 0}}, {{0, 126, 0}}, {{0, 0, 126}}, {{0, 0, 0}}};
    // Vertices 1 and 4 share source 1. They must get the same place and normal and differ in their
    // texture coordinates.
    s.sources = {0, 1, 2, 3, 1};
    s.texCoords = {{{1, 2}}, {{3, 4}}, {{5, 6}}, {{7, -8}}, {{100, 200}}};
    // The first group moves sources 0 to 3 rigidly with bone 1. The second has no rigid vertices
    // and blends source 3 towards bone 2 at 0x8000, one half, so it has to come after the first
    // has placed that source.
    s.groups = {zp2test::SkinGroup{4, 0, 0, {}}, zp2test::SkinGroup{0, 1, 0, {{3, 0x8000}}}};
    zp2test::SkinClipShape c;
    c.frames = 1;
    // Animation angles have 4096 to a turn: 1024 is a quarter, and 2040 in the second clip is 8
    // short of a half.
    c.tracks = {zp2test::SkinAngles({1024}), zp2test::SkinAngles({0})};
    Emission e;
    e.model = zp2test::BuildSkinModel(s);
    zp2test::SkinClipShape half = c;
    half.tracks = {zp2test::SkinAngles({0}), zp2test::SkinAngles({2040})};
    e.table = zp2test::BuildAnimTable({c, half});
    return e;
}

// The 16-byte vertex as the RSP reads it, with a normal where the colour would be. The fields fill
// it without padding, so five vertices take 80 bytes.
struct OutVtx {
    s16 x, y, z;
    u16 flag;
    s16 s, t;
    s8 n[3];
    u8 alpha;
};

// Places the fixture as loaded and starts a frame.
u32 Ready(const Emission& e) {
    const u32 model = Place(kModelAt, WantModel(e.model, zp2test::TestWord(kModelAt)));
    D_8018F280[e.row] = model;
    D_8018F270 = Place(kTableAt, e.table.file.Host());
    BoneMatrix b = {};
    // 128 / 4096 is 1/32, so 320 model units become 10 in the vertices.
    b.m[0] = b.m[4] = b.m[8] = 128;
    *GamePtr<BoneMatrix>(GameWord(D_8018F2D0)) = b;
    // Clears the vertex cache, so the first draw has to build its vertices.
    func_800AEDD4();
    drawtest::StartFrame();
    return model;
}

TEST(SkinnedEmit, TheVertexBlockHoldsTheSkinnedMesh) {
    const Emission e = EmissionFixture();
    auto r = zp2test::RunGameThread([&] {
        GameCore core;
        ChildChecks check;
        const u32 model = Ready(e);
        const u32 list = D_80173CC0, data = D_80178690;
        // A pattern under the vertices, so that bytes the skinning leaves alone can be told from
        // bytes it sets to 0.
        std::memset(GamePtr(data), 0xA5, 5 * 16);
        func_800AE674(s32(e.row), 0, 0, 0);
        CHILD_CHECK_EQ(check, D_80178690, data + 5 * 16);
        const auto cmds = zp2test::AppendedCommands(list);
        CHILD_CHECK_EQ(check, cmds.size(), 2);
        if (cmds.size() == 2) {
            // Sets segment 8 to the new vertex block. The model's own list, called next, reaches
            // its vertices through that segment, so the order of the two commands matters.
            CHILD_CHECK(check, cmds[0].w0 == 0xDB060020 && cmds[0].w1 == data);
            CHILD_CHECK(check, cmds[1].w0 == 0xDE000000 && cmds[1].w1 == model + e.model.offsets[zp2test::kSkinList]);
        }
        // The block is remembered for player 0, the last argument, so that another view can use it
        // again.
        CHILD_CHECK_EQ(check, D_8018F2C0[0], data);
        const OutVtx* v = GamePtr<OutVtx>(data);
        // Every source rigid under bone 1, a quarter turn about z round
        // (320, 0, 0) at 1/32: vertex 0 (640, 0, 0) lands on (9, 9, 0), (10,
        // 10, 0) less the 4.12 steps; bone 2 does not turn, so source 3's
        // blend keeps it. Normals turn with the bone and are negated.
        struct Want {
            s16 x, y, z, s, t;
            s8 n[3];
        };
        // Vertex 2 shows the path: (640, 320) is (320, 320) from the pivot, turns to (-320, 320)
        // and lands on (0, 320), which is (0, 10) after the scale and (-1, 9) after rounding down.
        // Texture coordinates are doubled, as with (7, -8) to (14, -16).
        const Want want[5] = {
            {9, 9, 0, 2, 4, {0, -123, 0}},
            {7, -1, -3, 6, 8, {0, 0, -124}},
            {-1, 9, 2, 10, 12, {-124, 0, 0}},
            {6, -10, 0, 14, -16, {0, 0, 0}},
            {7, -1, -3, 200, 400, {0, 0, -124}},
        };
        for (int i = 0; i < 5; ++i) {
            check.Case("vertex " + std::to_string(i));
            CHILD_CHECK_EQ(check, v[i].x, want[i].x);
            CHILD_CHECK_EQ(check, v[i].y, want[i].y);
            CHILD_CHECK_EQ(check, v[i].z, want[i].z);
            CHILD_CHECK_EQ(check, v[i].s, want[i].s);
            CHILD_CHECK_EQ(check, v[i].t, want[i].t);
            for (int j = 0; j < 3; ++j) CHILD_CHECK_EQ(check, v[i].n[j], want[i].n[j]);
            // The flag and the alpha keep the pattern: the skinning does not write them, so
            // nothing may count on their being 0.
            CHILD_CHECK_EQ(check, v[i].flag, 0xA5A5);
            CHILD_CHECK_EQ(check, v[i].alpha, 0xA5);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(SkinnedEmit, ABlendedVertexAtHalfWeightLiesHalfWay) {
    const Emission e = EmissionFixture();
    auto r = zp2test::RunGameThread([&] {
        GameCore core;
        ChildChecks check;
        Ready(e);
        // Taken before the draw, which moves D_80178690 past the vertices it writes.
        const u32 data = D_80178690;
        // Animation 1: bone 1 still, bone 2 a half turn less a step.
        func_800AE674(s32(e.row), 1, 0, -1);
        const OutVtx* v = GamePtr<OutVtx>(data);
        // Source 3 (32, 96, 0) at 1/32 is (1, 3, 0) under bone 1 and (-2, -3,
        // 0) under bone 2's near half turn: half way, rounded down.
        CHILD_CHECK_EQ(check, v[3].x, -1);
        CHILD_CHECK_EQ(check, v[3].y, 0);
        CHILD_CHECK_EQ(check, v[3].z, 0);
        // Vertex 0 belongs to bone 1 alone, which doesn't turn in this animation: 640 / 32 = 20,
        // with no trace of bone 2.
        CHILD_CHECK_EQ(check, v[0].x, 20);
        CHILD_CHECK_EQ(check, v[0].y, 0);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(SkinnedEmit, TheCacheServesAPlayersOtherViews) {
    const Emission e = EmissionFixture();
    auto r = zp2test::RunGameThread([&] {
        GameCore core;
        ChildChecks check;
        const u32 model = Ready(e);
        const u32 dl = model + e.model.offsets[zp2test::kSkinList];
        struct Step {
            const char* name;
            s32 player;
            u32 wantData;  // vertex bytes taken
        };
        // Players 2 and 5 both draw twice, but only player 2's second draw takes no vertex bytes.
        // Player 5 and player -1 have no cache entry and build their vertices on every draw.
        const Step steps[] = {
            {"player 2 first", 2, 80}, {"player 2 again", 2, 0},   {"player 5", 5, 80},
            {"player 5 again", 5, 80}, {"no player", -1, 80},     {"player 3", 3, 80},
        };
        u32 first = 0;
        for (const Step& s : steps) {
            check.Case(s.name);
            const u32 list = D_80173CC0, data = D_80178690;
            func_800AE674(s32(e.row), 0, 0, s.player);
            CHILD_CHECK_EQ(check, D_80178690 - data, s.wantData);
            const auto cmds = zp2test::AppendedCommands(list);
            CHILD_CHECK_EQ(check, cmds.size(), 2);
            // Remembers the block from player 2's first draw; the second takes no bytes, so it
            // does not replace it.
            if (s.player == 2 && s.wantData) first = data;
            if (cmds.size() == 2) {
                // Even a cached draw has to set the segment again, to the old block, because other
                // draws may have changed it in between.
                CHILD_CHECK_EQ(check, cmds[0].w1, s.wantData ? data : first);
                CHILD_CHECK_EQ(check, cmds[1].w1, dl);
            }
        }
        // The draws for the other players must not have disturbed player 2's entry.
        CHILD_CHECK_EQ(check, D_8018F2C0[2], first);
        // Emptying the cache forces the next draw for player 2 to take 80 bytes again. It is
        // needed whenever the old blocks no longer hold, as when a new frame reuses the dynamic
        // data.
        func_800AEDD4();
        for (u32 entry : D_8018F2C0) CHILD_CHECK_EQ(check, entry, 0);
        const u32 data = D_80178690;
        func_800AE674(s32(e.row), 0, 0, 2);
        CHILD_CHECK_EQ(check, D_80178690 - data, 80);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(SkinnedEmit, NoRoomForTheVerticesDrawsNothing) {
    const Emission e = EmissionFixture();
    auto r = zp2test::RunGameThread([&] {
        GameCore core;
        ChildChecks check;
        Ready(e);
        // Fill the dynamic data to within 64 bytes of its end.
        while (EmitData(64) != 0) {
        }
        const u32 list = D_80173CC0;
        func_800AE674(s32(e.row), 0, 0, 1);
        // The vertices must be secured before any command is written, or the list would be called
        // with the segment still at another mesh's block.
        CHILD_CHECK_EQ(check, D_80173CC0, list);
        // A failed draw must not leave an entry, or the player's next view would take it for
        // finished vertices.
        CHILD_CHECK_EQ(check, D_8018F2C0[1], 0);
        // An unloaded row and a missing animation draw nothing either.
        func_800AE674(4, 0, 0, 1);
        func_800AE674(s32(e.row), 9, 0, 1);
        func_800AE674(13, 0, 0, 1);
        CHILD_CHECK_EQ(check, D_80173CC0, list);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
