// Light glows through the real object list and maths: rows, views, viewports
// and a depth image written by the tests; lists read from test memory with
// the trace; the texture loads, the wide factor and the glare stood in for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "port/romdata/tables.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_trace.h"
#include "tests/support/game_core.h"
#include "tests/support/object_list.h"
#include "zp2_data.h"

namespace {
using zp2test::TestWord;
// Offsets into test memory, which TestWord turns into game addresses. The gaps must hold what the
// tests write there: the depth image takes 320 x 240 x 2 = 0x25800 bytes from kDepth, so it ends
// at 0x65800, below kFlares.
constexpr u32 kRow = 0x1000, kList = 0x10000, kData = 0x20000, kPool = 0x30000, kDepth = 0x40000,
              kFlares = 0x80000, kSun = 0x90000, kPosition = 0x2000;
}  // namespace

// Answers a load with a fixed address for the two ids the glows ask for and 0 for others, and
// records the id so that Loads can check which loads ran and in what order.
extern "C" u32 func_800ABD7C(u32 id) {
    zp2test::RecordCall("func_800ABD7C", zp2test::CallArgs(id));
    return id == 0x10000 ? TestWord(kFlares) : id == 0x10001 ? TestWord(kSun) : 0;
}
ZP2_FAKE(void, func_80067D90, (s32 red, s32 green, s32 blue, s32 strength), (red, green, blue, strength))

float gWide = 1.0f;
// Takes the place of zp2_wide_factor through the linker's wrap naming, so a test changes the
// factor by writing gWide; SetUp puts it back to 1.
extern "C" float __wrap_zp2_wide_factor() { return gWide; }

namespace {

using zp2test::TraceLine;
using zp2test::WatchedCalls;

// The resource ids loaded, in order.
std::vector<u64> Loads() {
    // Ids stay in call order with repeats kept, and they pile up over a test until
    // ClearWatchedCalls.
    std::vector<u64> ids;
    for (const auto& c : WatchedCalls("func_800ABD7C")) ids.push_back(c.args[0]);
    return ids;
}

// One display list command as its two 32-bit words. The defaulted equality lets whole vectors of
// commands be compared in one expectation.
struct Cmd {
    u32 w0, w1;
    bool operator==(const Cmd&) const = default;
};

// Reads from the given start up to the write cursor D_80173CC0, 8 bytes a command. The default
// start is where SetUp puts the cursor, so a test that rewinds the cursor to kList sees just the
// commands written since.
std::vector<Cmd> Listed(u32 from = TestWord(kList)) {
    std::vector<Cmd> out;
    for (u32 at = from; at < D_80173CC0; at += 8) out.push_back({GameLoad32(at), GameLoad32(at + 4)});
    return out;
}

// The float matrix as the N64 fixed matrix a view record holds.
void ToFixed(const f32 (&m)[16], u32* fixed) {
    // The game's converter takes 32-bit addresses, so the matrix is copied into static storage
    // before GameWord makes an address of it; the other matrices the tests pass this way are
    // static too.
    static f32 source[16];
    std::memcpy(source, m, sizeof source);
    func_80057884(GameWord(source), GameWord(fixed));
}

// Camera-relative perspective: x / z, y / z, depth 1 - 10 / z.
void LookDownZ(ViewRecord& v) {
    // Wipes the whole record first, so a racer, eventView or altSetup set by an earlier case does
    // not leak into the next one.
    v = ViewRecord{};
    v.lookAt[2] = 100.0f;
    v.up[1] = 1.0f;
    v.farDistance = 1000;
    v.fov = 60.0f;
    // With row vectors, m[11] copies z into w and m[14] takes 10 from z, so after the divide the
    // depth is (z - 10) / z: 0.99 at z = 1000, and -1 at z = 5.
    f32 m[16] = {};
    m[0] = m[5] = m[10] = 1.0f;
    m[11] = 1.0f;
    m[14] = -10.0f;
    ToFixed(m, v.viewMatrix[0]);
    ToFixed(m, v.viewMatrix[1]);
}

// The index goes straight into the address list with no check, so callers first make sure that
// Make did not answer -1.
LightGlow& Glow(s32 i) { return *GamePtr<LightGlow>(D_8018D750[i]); }
u8* Row() { return GamePtr<u8>(TestWord(kRow)); }

// A row of type 6 or 7 at (x, y, z), direction (dx, dy, dz).
void WriteRow(s32 x, s32 y, s32 z, s16 dx = 0, s16 dy = 0, s16 dz = 0, u8 flare = 0, u8 off = 0) {
    // The row is 32 bytes: type at 0, three s16 of direction from 2, three s32 of position from 8,
    // the flare byte at 21, the colour at 24 to 26 and the off byte at 27. Clearing it first
    // leaves the remaining bytes zero.
    std::memset(Row(), 0, 32);
    Row()[0] = 6;
    const s16 d[3] = {dx, dy, dz};
    const s32 p[3] = {x, y, z};
    std::memcpy(Row() + 2, d, sizeof d);
    std::memcpy(Row() + 8, p, sizeof p);
    Row()[21] = flare;
    // The colour 32, 64, 255 comes back in the sun test as the primitive colour word 0x2040FFFF,
    // so a change here must be made there as well.
    Row()[24] = 32;
    Row()[25] = 64;
    Row()[26] = 255;
    Row()[27] = off;
}

class Glows : public ::testing::Test {
protected:
    // Several tests call this again inside their case loops to start each case from an empty list,
    // so state that a test changes has to be put back here.
    void SetUp() override {
        zp2test::NewObjectList();
        zp2test::ClearWatchedCalls();
        D_80173C28 = 1;
        D_8018D748 = 0;
        D_8018D7D0 = 0;
        // Zero lets the textures load; the reset test sets it to 1 to see the loads held back.
        D_800B2A24 = 0;
        D_80091FCC = 0;
        // The number of views whose fade is stepped: with 2, records 0 and 1 change and record 2
        // stays as it is.
        D_8017C950 = 1;
        D_80174C14 = 1;
        // The three write areas: commands go to kList through this cursor, and a disc's matrix is
        // later read back from kPool.
        D_80173CC0 = TestWord(kList);
        D_80178690 = TestWord(kData);
        D_8017C7F0 = TestWord(kPool);
        D_8017C118 = 0;
        D_80091E70 = 0;
        D_80178694 = D_8017869C = 1.0f;
        gWide = 1.0f;
        for (int v = 0; v < 4; ++v) {
            LookDownZ(D_80090EA0[v]);
            // A 320 x 240 viewport centred on (160, 120): a projected x of 0.5 lands 80 pixels
            // right of the centre, at 240, and a y of 0.2 lands 24 above it, at 96.
            D_8017C968[v] = ViewportRecord{0, 0, 320, 240, 160, 120, 160, 120};
        }
        std::memset(static_cast<void*>(D_80170880), 0, sizeof(RacerState) * 8);
        // Numbers each racer by its index. The number picks the record a view uses in a glow,
        // which the tests rely on when they point a view at another racer.
        for (int r = 0; r < 8; ++r) D_80170880[r].player = r;
    }

    // Spawns a lamp (sun: its flare byte) and answers its index, -1 none.
    static s32 Make(s32 sun = 0) {
        // The row function answers 32, the bytes consumed, whether or not a glow was made, so
        // success is read from the count. A new glow sits at the end of the list, at count - 1.
        const s32 before = D_8018D748;
        EXPECT_EQ(func_800A6C8C(TestWord(kRow), sun, 0, 0), 32);
        return D_8018D748 > before ? D_8018D748 - 1 : -1;
    }

    static void Draw(s32 i, s32 view = 0, s32 parity = 0) {
        func_800A6F58(GameWord(&D_80090EA0[view]), D_8018D750[i], parity);
    }

    // A visible lamp record for view v at (x, y), alpha and fade given.
    static LightGlow& Seen(f32 x, f32 y, s32 alpha = 255, f32 fade = 1.0f, s32 v = 0) {
        // Writes the record by hand, as a draw would have left it, so the flare and occlusion
        // tests can choose a screen position without going through the projection. Each call adds
        // one more glow to the list.
        WriteRow(0, 0, 500);
        const s32 i = Make();
        LightGlow& g = Glow(i);
        g.views[v].visible = 1;
        g.views[v].x = x;
        g.views[v].y = y;
        g.views[v].alpha = alpha;
        g.views[v].fade = fade;
        return g;
    }
};

TEST_F(Glows, RowsMakeLampsAndSunsWithTheirFields) {
    // The flare and off bytes are both 1 here, so that the lamp is shown to drop the first and
    // keep the second.
    WriteRow(100, 200, 300, 1, 2, 3, 1, 1);
    const s32 lamp = Make(0);
    ASSERT_EQ(lamp, 0);
    const LightGlow& g = Glow(0);
    EXPECT_EQ(g.update, GameWord(reinterpret_cast<const void*>(&func_800A6ECC)));
    EXPECT_EQ(g.draw, GameWord(reinterpret_cast<const void*>(&func_800A6F58)));
    EXPECT_EQ(g.flags & OBJ_ALL_VIEWS, OBJ_ALL_VIEWS);
    EXPECT_EQ(g.pos[0], 100.0f);
    EXPECT_EQ(g.pos[2], 300.0f);
    EXPECT_EQ(g.sunDir[1], 2.0f);
    EXPECT_EQ(g.kind, 0);  // a lamp ignores the flare byte
    EXPECT_EQ(g.colour[2], 255);
    EXPECT_EQ(g.off, 1);
    for (const LightGlow::View& r : g.views) {
        EXPECT_EQ(r.visible, 0);
        EXPECT_EQ(r.alpha, 0);
        EXPECT_EQ(r.discUp[1], 1.0f);
        EXPECT_EQ(r.discScale, 1.0f);
    }
    // Linked into the object list.
    EXPECT_EQ(GamePtr<GameObject>(D_8018D328)->next, D_8018D750[0]);
    EXPECT_EQ(Loads(), (std::vector<u64>{0x10000}));

    // A sun's kind comes out one above its flare byte, 2 giving 3, which leaves kind 0 to lamps.
    WriteRow(0, 0, 0, 0, 0, 0, 2);
    ASSERT_EQ(Make(1), 1);
    EXPECT_EQ(Glow(1).kind, 3);
    // The list still holds the lamp's load; the sun added the flare images and then its own.
    EXPECT_EQ(Loads(), (std::vector<u64>{0x10000, 0x10000, 0x10001}));
    EXPECT_EQ(D_8018D744, TestWord(kSun));
}

TEST_F(Glows, MirroredRowsNegateXAndDirectionXInTheRow) {
    D_80091FCC = 1;
    WriteRow(100, 5, 6, 7, 8, 9);
    ASSERT_EQ(Make(), 0);
    EXPECT_EQ(Glow(0).pos[0], -100.0f);
    EXPECT_EQ(Glow(0).sunDir[0], -7.0f);
    EXPECT_EQ(Glow(0).sunDir[1], 8.0f);
    // The negation is written back into the row itself, so making a glow again from the same row
    // in a mirrored race would start from -100, not 100.
    s32 x;
    s16 dx;
    std::memcpy(&x, Row() + 8, 4);
    std::memcpy(&dx, Row() + 2, 2);
    EXPECT_EQ(x, -100);
    EXPECT_EQ(dx, -7);
}

TEST_F(Glows, NothingIsMadeForTwoHumansAFullListOrNoRoom) {
    WriteRow(0, 0, 0);
    D_80173C28 = 2;
    // Even with no glow made, Make still expects 32, so the reader of the rows moves on to the
    // next one.
    EXPECT_EQ(Make(), -1);
    D_80173C28 = 1;
    for (int i = 0; i < 32; ++i) ASSERT_EQ(Make(), i);
    EXPECT_EQ(Make(), -1);  // the 33rd row is consumed
    EXPECT_EQ(D_8018D748, 32);

    // Empties the count, so that the full list cannot be the reason for the next refusal. The
    // allocation cursor is then put 64 bytes before the end of the object memory, too little for a
    // glow with its four view records.
    D_8018D748 = 0;
    D_80090CF8 = GameWord(D_803DA400) - 64;
    EXPECT_EQ(Make(), -1);
    EXPECT_EQ(D_8018D748, 0);
}

TEST_F(Glows, ResetEmptiesTheListAndLoadsTheTexturesUnlessHeld) {
    D_8018D748 = 5;
    func_800A6C30(0);
    EXPECT_EQ(D_8018D748, 0);
    EXPECT_EQ(Loads(), (std::vector<u64>{0x10000}));
    func_800A6C30(1);
    EXPECT_EQ(Loads(), (std::vector<u64>{0x10000, 0x10000, 0x10001}));
    zp2test::ClearWatchedCalls();
    // While held, the reset still empties the list and a sun is still made, giving a count of 1
    // and not 6, but neither of them loads a texture.
    D_800B2A24 = 1;
    D_8018D748 = 5;
    func_800A6C30(1);
    WriteRow(0, 0, 0);
    Make(1);
    EXPECT_EQ(D_8018D748, 1);
    EXPECT_TRUE(Loads().empty());
}

TEST_F(Glows, TheFadeStepsSixteenTowardsItsTarget) {
    WriteRow(0, 0, 0);
    ASSERT_EQ(Make(), 0);
    LightGlow& g = Glow(0);
    // Alpha rises by 16 for a glow that is visible, not occluded and not off, and falls by 16
    // otherwise, kept within 0 to 255. So 240 stops at 255 where the sum is 256, 239 reaches 255
    // exactly, and 17 falls to 1 before it reaches 0.
    const struct {
        s32 alpha;
        u8 visible, occluded;
        s32 off;
        s32 after;
    } kCases[] = {
        {240, 1, 0, 0, 255}, {239, 1, 0, 0, 255}, {100, 1, 0, 0, 116}, {255, 1, 0, 0, 255},
        {16, 0, 0, 0, 0},    {17, 0, 0, 0, 1},    {100, 1, 1, 0, 84},  {100, 1, 0, 1, 84},
        {0, 0, 0, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "alpha " << c.alpha << " visible " << int(c.visible) << " occluded "
                                        << int(c.occluded) << " off " << c.off);
        g.views[0].alpha = c.alpha;
        g.views[0].visible = c.visible;
        g.views[0].occluded = c.occluded;
        g.off = c.off;
        func_800A6ECC(D_8018D750[0], 0);
        EXPECT_EQ(g.views[0].alpha, c.after);
    }
    // Only the race's views fade.
    g.off = 0;
    for (auto& r : g.views) {
        r.alpha = 100;
        r.visible = 1;
        r.occluded = 0;
    }
    D_8017C950 = 2;
    func_800A6ECC(D_8018D750[0], 0);
    EXPECT_EQ(g.views[1].alpha, 116);
    EXPECT_EQ(g.views[2].alpha, 100);
}

TEST_F(Glows, ALampIsSeenInsideRangeAndInFrontOnly) {
    // A lamp's reach is 1.5 times the far distance, here 1500, and its fade is 1 - distance /
    // 1500: 750 gives 0.5, while 1500 itself is already out. The lamp to the side is sqrt(300² +
    // 1000²) away and projects to 300 / 1000 = 0.3.
    const struct {
        const char* name;
        s32 x, y, z;
        bool visible;
        f32 fade, px, depth;
    } kCases[] = {
        {"at 1.5 far", 0, 0, 1500, false, 0, 0, 0},
        {"at 0.75 far", 0, 0, 750, true, 0.5f, 0, 1.0f - 10.0f / 750.0f},
        {"to the side", 300, 0, 1000, true, 1.0f - std::sqrt(1090000.0f) / 1500.0f, 0.3f, 0.99f},
        {"behind the camera (dot 0)", 100, 0, 0, false, 0, 0, 0},
        {"past the view's edge", 1200, 0, 1000, false, 0, 0, 0},
        {"too near", 0, 0, 5, false, 0, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Starts over so that the case's lamp is index 0 again and the command cursor is back at
        // kList.
        SetUp();
        WriteRow(c.x, c.y, c.z);
        ASSERT_EQ(Make(), 0);
        Glow(0).views[0].visible = 1;  // last frame's
        Draw(0);
        const LightGlow::View& r = Glow(0).views[0];
        EXPECT_EQ(r.visible, c.visible ? 1 : 0);
        if (c.visible) {
            EXPECT_NEAR(r.fade, c.fade, 1e-5);
            EXPECT_NEAR(r.x, c.px, 1e-4);
            EXPECT_NEAR(r.depth, c.depth, 1e-4);
        }
        EXPECT_EQ(D_80173CC0, TestWord(kList));  // a lamp draws nothing here
    }
}

TEST_F(Glows, ALampIsMeasuredFromTheCamera) {
    // Relative to this camera the lamp at (100, 50, 730) is 750 straight ahead, so the fade must
    // be 0.5 and the point the centre. Without subtracting the camera position the results would
    // differ.
    ViewRecord& v = D_80090EA0[0];
    v.pos[0] = 100.0f;
    v.pos[1] = 50.0f;
    v.pos[2] = -20.0f;
    v.lookAt[0] = 100.0f;
    v.lookAt[1] = 50.0f;
    WriteRow(100, 50, 730);
    ASSERT_EQ(Make(), 0);
    Draw(0);
    const LightGlow::View& r = Glow(0).views[0];
    ASSERT_EQ(r.visible, 1);
    EXPECT_NEAR(r.fade, 0.5f, 1e-5);
    EXPECT_NEAR(r.x, 0.0f, 1e-5);
    EXPECT_NEAR(r.y, 0.0f, 1e-5);
    // Beside the camera, level with it: the look-at test hides it.
    WriteRow(300, 50, -20);
    ASSERT_EQ(Make(), 1);
    Draw(1);
    EXPECT_EQ(Glow(1).views[0].visible, 0);
}

TEST_F(Glows, TheRecordIsTheViewRacersAndAnInsetViewIsLeftAlone) {
    WriteRow(0, 0, 750);
    ASSERT_EQ(Make(), 0);
    ViewRecord& v = D_80090EA0[1];
    // View 1 follows racer 2, so the draw must write record 2 and leave record 1, the one with the
    // view's own index, untouched.
    v.racer = GameWord(&D_80170880[2]);
    Draw(0, 1);
    EXPECT_EQ(Glow(0).views[2].visible, 1);
    EXPECT_EQ(Glow(0).views[1].visible, 0);

    Glow(0).views[2].visible = 0;
    v.eventView = 1;
    Draw(0, 1);
    EXPECT_EQ(Glow(0).views[2].visible, 0);
}

TEST_F(Glows, AViewOfARacerNumberedAboveThreeDrawsNoGlow) {
    WriteRow(0, 0, 1000, 0, 0, 1000, 0);
    ASSERT_EQ(Make(1), 0);
    LightGlow& g = Glow(0);
    // The glow is copied whole and compared byte by byte, since a racer number of 5 would index
    // past the four view records. Racer 3, the last that fits, is then drawn as usual.
    const LightGlow before = g;
    D_80090EA0[0].racer = GameWord(&D_80170880[5]);
    Draw(0);
    EXPECT_EQ(std::memcmp(&before, &g, sizeof g), 0);
    EXPECT_EQ(D_80173CC0, TestWord(kList));
    D_80090EA0[0].racer = GameWord(&D_80170880[3]);
    Draw(0);
    EXPECT_EQ(g.views[3].visible, 1);
}

TEST_F(Glows, ASunDrawsItsDiscAtAFixedDepth) {
    WriteRow(0, 0, 0, 0, 0, 1000, 0);
    ASSERT_EQ(Make(1), 0);
    // With this flag and the parity argument both 1, the disc's matrix goes to the second 64-byte
    // slot at kPool. The tests that leave both at 0 read it from kPool itself.
    D_80091E70 = 1;
    Draw(0, 0, 1);
    const LightGlow::View& r = Glow(0).views[0];
    ASSERT_EQ(r.visible, 1);
    // A sun is a direction, not a place, so distance does not dim it and its fade stays at 1.
    EXPECT_EQ(r.fade, 1.0f);
    EXPECT_FLOAT_EQ(r.discScale, 1.0f);
    // The view's up of +1 turns into -1 because the disc is laid out in screen space, where y
    // grows downwards.
    EXPECT_NEAR(r.discUp[1], -1.0f, 1e-4);
    const u32 slot = TestWord(kPool) + 64;
    using zp2test::TraceLine;
    // The expected words are put through the same TraceLine formatting as the recorded list, so a
    // mismatch shows as a readable difference in text.
    std::string want;
    for (const Cmd& c : std::vector<Cmd>{
             {0xE7000000, 0},          {0xE3000A01, 0},          {0xD9E0F9FF, 0},
             {0xD9FFFFFF, 0x00200005}, {0xD7000002, 0x40004000}, {0xE3001001, 0},
             {0xE200001C, 0x00504A50}, {0xFA000000, 0x2040FFFF}, {0xFB000000, 0xFFFFFFFF},
             {0xE2001D00, 4},          {0xEE000000, 0x7FF00000}, {0xFC5096A1, 0x332DFEFF},
             {0xFD900000, TestWord(kSun)}, {0xF5900000, 0x07080200}, {0xE6000000, 0},
             {0xF3000000, 0x073FF200}, {0xE7000000, 0},          {0xF5800800, 0x00080200},
             {0xF2000000, 0x000FC0FC}, {0xDA380007, GameWord(D_80182078)}, {0xDA380003, slot},
             {0x01004008, GameWord(D_800B3450)}, {0x06000204, 0x00000406}, {0xE7000000, 0},
             {0xDA380007, GameWord(D_80090EA0[0].viewMatrix[1])}, {0xE2001D00, 0},
             {0xE3001001, 0x00008000}, {0xD9FFFFFF, 0x00010000}, {0xD7000002, 0x40004000}})
        want += TraceLine(0, c.w0, c.w1);
    EXPECT_EQ(zp2test::TraceList(TestWord(kList)).Text(), want);
    // The disc sits at the sun's screen point.
    static f32 m[16];
    // Turns the fixed matrix back into floats; elements 12 and 13 are its translation, here the
    // centre of the viewport.
    func_80057A94(slot, GameWord(m));
    EXPECT_NEAR(m[12], 160.0f, 0.01);
    EXPECT_NEAR(m[13], 120.0f, 0.01);
    EXPECT_EQ(D_8017C118, 1);
}

TEST_F(Glows, SunKindsPickImageCombinerAndDiscSize) {
    const struct {
        u8 flare;
        u32 image;
        Cmd combiner;
        f32 scale;
    } kCases[] = {
        {0, 0, {0xFC5096A1, 0x332DFEFF}, 1.0f},
        {1, 2048, {0xFCFF97FF, 0xFF2DFEFF}, 1.0f},
        {2, 2048, {0xFCFF97FF, 0xFF2DFEFF}, 0.75f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(int(c.flare));
        SetUp();
        // Half of the usual 60 degree view, which doubles discScale. The size drawn is that times
        // the kind's own scale, so flare byte 2 gives 2 x 0.75 = 1.5.
        D_80090EA0[0].fov = 30.0f;
        WriteRow(0, 0, 0, 0, 0, 1000, c.flare);
        ASSERT_EQ(Make(1), 0);
        Draw(0);
        EXPECT_FLOAT_EQ(Glow(0).views[0].discScale, 2.0f);
        const std::vector<Cmd> list = Listed();
        // The command count is the same for the three kinds, so the combiner stays at place 11 and
        // the image at place 12.
        ASSERT_EQ(list.size(), 29u);
        EXPECT_EQ(list[11], c.combiner);
        EXPECT_EQ(list[12], (Cmd{0xFD900000, TestWord(kSun) + c.image}));
        static f32 m[16];
        func_80057A94(TestWord(kPool), GameWord(m));
        // The length of the matrix's first row gives the scale whatever way the disc is turned.
        EXPECT_NEAR(std::hypot(m[0], m[1], m[2]), 2.0f * c.scale, 1e-3);
        // Kinds 2 and 3 lay no flares.
        Glow(0).views[0].alpha = 255;
        // The disc's commands are already in the list, so the flare pass is judged by whether it
        // moves the cursor beyond this point.
        const u32 end = D_80173CC0;
        func_800A84D4(0);
        EXPECT_EQ(D_80173CC0 == end, c.flare != 0);
    }
}

TEST_F(Glows, ASunBehindTheCameraOrFarOffScreenDrawsNoDisc) {
    WriteRow(0, 0, 0, 0, 0, -1000);
    ASSERT_EQ(Make(1), 0);
    Draw(0);
    EXPECT_EQ(Glow(0).views[0].visible, 0);
    // Seen but its screen point lies more than 32 outside a small viewport.
    SetUp();
    // The direction (1000, 0, 1000) projects to x = 1, which is screen x 160 + 160 = 320. The
    // limit for this viewport is 100 + 32 = 132, so no disc is drawn although the record is marked
    // visible.
    D_8017C968[0] = ViewportRecord{0, 0, 100, 100, 160, 120, 160, 120};
    WriteRow(0, 0, 0, 1000, 0, 1000);
    ASSERT_EQ(Make(1), 0);
    Draw(0);
    EXPECT_EQ(Glow(0).views[0].visible, 1);
    EXPECT_EQ(D_80173CC0, TestWord(kList));
}

TEST_F(Glows, TheFlareChainFadesWithDistanceFromTheCentre) {
    LightGlow& g = Seen(0.5f, 0.2f);
    func_800A84D4(0);
    const std::vector<Cmd> list = Listed();
    // The pass's set-up, six quads of 12 commands, and the mode reset.
    ASSERT_EQ(list.size(), 15u + 6 * 12 + 3);
    // The set-up loads a 16-colour palette from 920 bytes into the flare data. It is laid once for
    // the pass, before the quads that use it.
    const std::vector<Cmd> setup = {{0xE7000000, 0},          {0xE3000A01, 0},          {0xE3001001, 0x00008000},
                                    {0xE3000C00, 0},          {0xFD100000, TestWord(kFlares) + 920},
                                    {0xE8000000, 0},          {0xF5000100, 0x07000000}, {0xE6000000, 0},
                                    {0xF0000000, 0x0703C000}, {0xE7000000, 0},          {0xE200001C, 0x00504340},
                                    {0xFC119623, 0xFF2FFFFF}, {0xD9E0F9FF, 0},          {0xD9FFFFFF, 0x00200005},
                                    {0xD7000002, 0x40004000}};
    EXPECT_EQ(std::vector<Cmd>(list.begin(), list.begin() + 15), setup);
    const std::vector<Cmd> reset = {{0xE7000000, 0}, {0xE3000A01, 0x00100000}, {0xE3000C00, 0x00080000}};
    EXPECT_EQ(std::vector<Cmd>(list.end() - 3, list.end()), reset);
    const struct {
        u32 image;
        s32 alpha;
    } kQuads[] = {{64, 16}, {0, 26}, {384, 43}, {520, 63}, {64, 59}, {0, 46}};
    for (int q = 0; q < 6; ++q) {
        SCOPED_TRACE(q);
        // Each quad has 12 commands, the second its colour and alpha and the third its image. Quad
        // 2 thus starts at 15 + 24 = 39, with its colour at 40 and its image at 41.
        EXPECT_EQ(list[15 + 12 * q + 1], (Cmd{0xFA000000, 0xFFFFFF00u | u32(kQuads[q].alpha)}));
        EXPECT_EQ(list[15 + 12 * q + 2].w1, TestWord(kFlares) + kQuads[q].image);
    }
    // The first quad, 32 x 20 round (280, 84).
    EXPECT_EQ(list[15 + 9], (Cmd{0xE4000000 | 1184 << 12 | 376, 1056 << 12 | 296}));
    // The rectangle above is in quarter pixels: right 296 x 4 = 1184, bottom 94 x 4 = 376. Its
    // centre (280, 84) is 1.5 times as far from the middle as the glow at (240, 96). Nothing is
    // clipped, so the texture starts at 0, 0.
    EXPECT_EQ(list[15 + 10], (Cmd{0xE1000000, 0}));
    // 1024 in the step's ten fraction bits is one texel a pixel.
    EXPECT_EQ(list[15 + 11], (Cmd{0xF1000000, 1024 << 16 | 1024}));
    EXPECT_TRUE(WatchedCalls("func_80067D90").empty());  // a lamp casts no glare
    (void)g;
}

TEST_F(Glows, OnlyAVisibleLitLampOrFirstSunKindLaysFlares) {
    // The reference is kept and one field changed at a time, so that alpha and visible are each
    // shown to stop the flares on their own.
    LightGlow& g = Seen(0.1f, 0.1f);
    g.views[0].alpha = 0;
    func_800A84D4(0);
    EXPECT_EQ(D_80173CC0, TestWord(kList));
    g.views[0].alpha = 255;
    g.views[0].visible = 0;
    func_800A84D4(0);
    EXPECT_EQ(D_80173CC0, TestWord(kList));
    func_800A84D4(4);
    EXPECT_EQ(D_80173CC0, TestWord(kList));

    // The first sun kind adds the glare from its colour.
    g.views[0].visible = 1;
    g.kind = 1;
    func_800A84D4(0);
    ASSERT_EQ(WatchedCalls("func_80067D90").size(), 1u);
    EXPECT_EQ(WatchedCalls("func_80067D90")[0].args, (std::vector<u64>{241, 243, 254, 177}));
    // Two glows share one set-up.
    Seen(0.1f, 0.1f);
    // Rewinds the cursor, so the count covers one pass over both glows: 15 for the set-up, two
    // glows of 6 quads at 12 commands, and 3 for the reset, 162 in all.
    D_80173CC0 = TestWord(kList);
    func_800A84D4(0);
    EXPECT_EQ(Listed().size(), 15u + 12 * 12 + 3);
}

TEST_F(Glows, AFlareQuadIsCulledNearTheViewportAndClippedAtTheScreenEdge) {
    for (ViewportRecord& p : D_8017C968) p = ViewportRecord{0, 0, 256, 256, 128, 128, 128, 128};
    D_8018D740 = TestWord(kFlares);
    // With a half size of 128, 1.1875 is 152 pixels from the centre and so 24 past the edge, which
    // is still drawn; 1.1953125 is 153, or 25 past, and is dropped. The four sides follow the same
    // limit.
    const struct {
        const char* name;
        f32 x, y;
        bool drawn;
    } kCases[] = {
        {"24 right", 1.1875f, 0, true},   {"25 right", 1.1953125f, 0, false},
        {"24 left", -1.1875f, 0, true},   {"25 left", -1.1953125f, 0, false},
        {"24 above", 0, 1.1875f, true},   {"25 above", 0, 1.1953125f, false},
        {"24 below", 0, -1.1875f, true},  {"25 below", 0, -1.1953125f, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        D_80173CC0 = TestWord(kList);
        func_800A78E8(TestWord(kFlares), 255, 32, 20, 0, 0.0f, c.x, c.y);
        EXPECT_EQ(D_80173CC0 != TestWord(kList), c.drawn);
    }
    // The quad covers x -12 to 20 and y -4 to 16, cut to start at 0. Its far corner is 20 x 4 = 80
    // by 16 x 4 = 64 in quarter pixels, doubled at scale 2. The texture start stays at 12 x 32 =
    // 384 and 4 x 32 = 128, while the step halves to 512.
    const struct {
        f32 scale;
        u32 rect0, rect1, steps;
    } kClips[] = {
        {1.0f, 0xE4000000 | 80 << 12 | 64, 0, 1024u << 16 | 1024},
        {2.0f, 0xE4000000 | 160 << 12 | 128, 0, 512u << 16 | 512},
    };
    for (const auto& c : kClips) {
        SCOPED_TRACE(c.scale);
        D_80178694 = D_8017869C = c.scale;
        D_80173CC0 = TestWord(kList);
        // Centre (4, 6): 12 texels cut on the left, 4 at the top.
        func_800A78E8(TestWord(kFlares), 255, 32, 20, 0, 0.0f, -0.96875f, 0.953125f);
        const std::vector<Cmd> list = Listed();
        ASSERT_EQ(list.size(), 12u);
        EXPECT_EQ(list[9], (Cmd{c.rect0, c.rect1}));
        EXPECT_EQ(list[10], (Cmd{0xE1000000, 384u << 16 | 128}));
        EXPECT_EQ(list[11], (Cmd{0xF1000000, c.steps}));
    }
}

TEST_F(Glows, AFlareQuadLoadsItsImageAndFollowsTheMirrorAndWideScreen) {
    for (ViewportRecord& p : D_8017C968) p = ViewportRecord{0, 0, 256, 256, 128, 128, 128, 128};
    func_800A78E8(TestWord(kFlares) + 520, 255, 32, 25, 0, 0.0f, 0.5f, 0.0f);
    std::vector<Cmd> list = Listed();
    ASSERT_EQ(list.size(), 12u);
    // A 32 x 25 image of 4-bit texels is 400 bytes, loaded as 200 16-bit words, hence the last
    // index 0xC7 = 199. The tile size is in quarter texels: 31 x 4 = 0x7C and 24 x 4 = 0x60.
    const std::vector<Cmd> load = {{0xFD500000, TestWord(kFlares) + 520}, {0xF5500000, 0x07080200}, {0xE6000000, 0},
                                   {0xF3000000, 0x070C7400},           {0xE7000000, 0},          {0xF5400400, 0x00080200},
                                   {0xF2000000, 0x0007C060}};
    EXPECT_EQ(std::vector<Cmd>(list.begin() + 2, list.begin() + 9), load);
    // Centre x 192 (16 half): 176 to 208.
    EXPECT_EQ(list[9].w1 >> 12, 176u * 4);
    D_80173CC0 = TestWord(kList);
    // The mirror flips the quad about the viewport's centre: 128 + 64 = 192 becomes 128 - 64 = 64.
    D_80090EA0[0].altSetup = 1;
    func_800A78E8(TestWord(kFlares) + 520, 255, 32, 25, 0, 0.0f, 0.5f, 0.0f);
    EXPECT_EQ(Listed()[9].w1 >> 12, 48u * 4);  // centre 64
    D_80173CC0 = TestWord(kList);
    D_80090EA0[0].altSetup = 0;
    // The wide factor squeezes about x = 160, the middle of the screen, and not about this
    // viewport's centre at 128.
    gWide = 0.75f;
    func_800A78E8(TestWord(kFlares) + 520, 255, 32, 25, 0, 0.0f, 0.5f, 0.0f);
    EXPECT_EQ(Listed()[9].w1 >> 12, 168u * 4);  // centre 160 + 32 x 0.75 = 184
}

// The depth decode: exponent e reads shift from word 2e and add from 2e + 1.
void DepthTable() {
    // Exponents not filled in below keep shift 0 and add 0, so they decode to the bare mantissa.
    std::memset(D_800B3490, 0, sizeof D_800B3490);
    D_800B3490[2 * 1 + 1] = 100000;
    D_800B3490[2 * 2 + 1] = 200000;
    // With a shift of 3 and 1000 added, mantissa 100 decodes to 100 x 8 + 1000 = 1800.
    D_800B3490[2 * 3] = 3;
    D_800B3490[2 * 3 + 1] = 1000;
    D_800B3490[2 * 4 + 1] = 261119;
    D_800B3490[2 * 5 + 1] = 261120;
}
// Packs a depth word: the exponent in the top 3 bits, the 11-bit mantissa under it and the low 2
// bits left 0. Word(3, 100) is 24576 + 400 = 24976.
u16 Word(u32 e, u32 mantissa) { return u16(e << 13 | mantissa << 2); }
u16* Depth() { return GamePtr<u16>(TestWord(kDepth)); }

TEST_F(Glows, TheOcclusionTestComparesTheGlowsDepthWithTheImage) {
    DepthTable();
    // A glow is occluded when the image holds something nearer than it. A lamp's depth is scaled,
    // 0.01 giving 2,595, and held at 1 above that. A sun ignores its stored depth and counts as
    // 261,120, so 261,119 hides it and an equal value does not.
    const struct {
        const char* name;
        u8 kind;
        f32 depth;
        u16 word;
        bool occluded;
    } kCases[] = {
        {"lamp 0.5 behind 100,000", 0, 0.5f, Word(1, 0), true},
        {"lamp 0.5 before 200,000", 0, 0.5f, Word(2, 0), false},
        {"mantissa shifted", 0, 0.01f, Word(3, 100), true},  // 2,595 > 1,800
        {"lamp at 0", 0, 0.0f, Word(0, 0), false},
        {"lamp past 1", 0, 3.0f, Word(4, 0), false},  // 259,521 < 261,119
        {"sun 261,119", 1, 0.0f, Word(4, 0), true},
        {"sun 261,120", 2, 0.0f, Word(5, 0), false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        LightGlow& g = Seen(0.0f, 0.0f);
        g.kind = c.kind;
        g.views[0].depth = c.depth;
        // Starts at 1 so that a clear result has to be written by the test pass and cannot be left
        // over.
        g.views[0].occluded = 1;
        // 0xFFFF decodes to 2047 with this table, nearer than a lamp at 0.5, so a read of the
        // wrong pixel would fail the case that expects no occlusion.
        for (int i = 0; i < 320 * 240; ++i) Depth()[i] = 0xFFFF;
        Depth()[120 * 320 + 160] = c.word;
        func_800A85BC(TestWord(kDepth));
        EXPECT_EQ(g.views[0].occluded, c.occluded ? 1 : 0);
    }
}

TEST_F(Glows, OcclusionClearsHiddenGlowsAndSkipsPixelsOutsideTheImage) {
    DepthTable();
    // Every pixel decodes to 0, nearer than the glow, so a result of 0 below can only mean that
    // the image was not consulted.
    for (int i = 0; i < 320 * 240; ++i) Depth()[i] = Word(0, 0);  // everything near
    LightGlow& g = Seen(0.0f, 0.0f);
    g.views[0].depth = 0.5f;
    g.views[0].visible = 0;
    g.views[0].occluded = 1;
    func_800A85BC(TestWord(kDepth));
    EXPECT_EQ(g.views[0].occluded, 0);

    // A 448-wide screen: columns past 319 have no depth.
    D_80178694 = 1.4f;
    // The viewport pixel is scaled to the screen before the lookup: 240 x 1.4 = 336 is past the
    // last column, 319, and is skipped, while 200 x 1.4 = 280 is looked up.
    g.views[0].visible = 1;
    g.views[0].x = 0.5f;  // pixel 240, column 336
    func_800A85BC(TestWord(kDepth));
    EXPECT_EQ(g.views[0].occluded, 0);
    g.views[0].x = 0.25f;  // pixel 200, column 280
    func_800A85BC(TestWord(kDepth));
    EXPECT_EQ(g.views[0].occluded, 1);
    // A glow outside its viewport is not tested.
    D_8017C968[0].width = 100;
    // Pixel 200 is now outside the 100-wide viewport, so the 1 left by the call before must be
    // cleared, not kept.
    func_800A85BC(TestWord(kDepth));
    EXPECT_EQ(g.views[0].occluded, 0);
}

void* Host(u32 n64) {
    // Looks a function up by its N64 address in the generated table, for functions the test calls
    // by address. An unknown address gives null, so the result should be checked before the call.
    for (u32 i = 0; i < zp2_data_func_count; ++i)
        if (zp2_data_funcs[i].n64 == n64) return reinterpret_cast<void*>(uintptr_t(zp2_data_funcs[i].host));
    return nullptr;
}

TEST_F(Glows, ThePoolLendsItsGlowsByIndex) {
    WriteRow(0, 0, 0);
    // One lamp goes in first, so the pool's 16 glows sit at list places 1 to 16 and pool index i
    // is D_8018D750[1 + i]; the total is then 17.
    Make();
    func_800A87EC();
    ASSERT_NE(D_8018D7D0, 0u);
    const GlowPool& pool = *GamePtr<GlowPool>(D_8018D7D0);
    const GameObject& head = *reinterpret_cast<const GameObject*>(pool.object);
    EXPECT_EQ(head.flags, OBJ_HIDDEN);
    EXPECT_EQ(head.draw, 0u);
    EXPECT_EQ(D_8018D748, 17);
    // The pool and its glows come at the list's end.
    EXPECT_EQ(GamePtr<GameObject>(D_8018D750[0])->next, D_8018D7D0);
    EXPECT_EQ(head.next, D_8018D750[1]);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(pool.glow[i], D_8018D750[1 + i]);
        EXPECT_EQ(pool.present[i], 1);
        EXPECT_EQ(pool.free[i], 1);
        EXPECT_EQ(GamePtr<LightGlow>(pool.glow[i])->kind, 0);
    }

    // Taking copies a position into the lowest free glow and answers its index; moving and freeing
    // work by that index.
    auto take = reinterpret_cast<s32 (*)(u32)>(Host(0x800A88C4));
    auto move = reinterpret_cast<void (*)(u32, s32)>(Host(0x800A8930));
    auto free = reinterpret_cast<void (*)(s32)>(Host(0x800A8984));
    ASSERT_NE(take, nullptr);
    ASSERT_NE(move, nullptr);
    ASSERT_NE(free, nullptr);
    f32* at = GamePtr<f32>(TestWord(kPosition));
    at[0] = 1.0f;
    at[1] = 2.0f;
    at[2] = 3.0f;
    // Turns the glows off by hand, so that the 0 seen after taking one has to come from the take.
    for (int i = 0; i < 16; ++i) GamePtr<LightGlow>(pool.glow[i])->off = 1;
    EXPECT_EQ(take(TestWord(kPosition)), 0);
    EXPECT_EQ(take(TestWord(kPosition)), 1);
    const LightGlow& g0 = *GamePtr<LightGlow>(pool.glow[0]);
    EXPECT_EQ(g0.off, 0);
    EXPECT_EQ(g0.pos[2], 3.0f);
    at[0] = 9.0f;
    move(TestWord(kPosition), 0);
    EXPECT_EQ(g0.pos[0], 9.0f);
    move(TestWord(kPosition), 2);  // not taken
    EXPECT_EQ(GamePtr<LightGlow>(pool.glow[2])->pos[0], 0.0f);
    LightGlow& lent = *GamePtr<LightGlow>(pool.glow[0]);
    lent.views[0].visible = 1;
    lent.views[0].alpha = 100;
    // A taken glow is driven by the ordinary fade: lit it goes from 100 to 116, and once freeing
    // sets off it steps back to 100, so it dims away over several updates.
    func_800A6ECC(pool.glow[0], 0);
    EXPECT_EQ(lent.views[0].alpha, 116);
    free(0);
    EXPECT_EQ(g0.off, 1);
    EXPECT_EQ(pool.free[0], 1);
    func_800A6ECC(pool.glow[0], 0);  // freed, it fades out
    EXPECT_EQ(lent.views[0].alpha, 100);
    // Indices outside the pool are ignored, whatever lies past its arrays.
    for (s32 bad : {-1, 16, 17, 1000}) {
        SCOPED_TRACE(bad);
        // Copies the pool so that a bad index can be shown to change none of its bytes; 16 is the
        // first index past the arrays.
        const GlowPool before = pool;
        move(TestWord(kPosition), bad);
        free(bad);
        EXPECT_EQ(std::memcmp(&before, &pool, sizeof pool), 0);
    }
    EXPECT_EQ(take(TestWord(kPosition)), 0);  // the freed one again
}

TEST_F(Glows, TakingStopsAtTheFirstMissingGlowAndAFullPoolMakesFewer) {
    WriteRow(0, 0, 0);
    // Thirty lamps leave two of the 32 places, so the pool gets glows 0 and 1 and marks the rest
    // as not present.
    for (int i = 0; i < 30; ++i) Make();
    func_800A87EC();
    ASSERT_NE(D_8018D7D0, 0u);
    const GlowPool& pool = *GamePtr<GlowPool>(D_8018D7D0);
    EXPECT_EQ(pool.present[1], 1);
    EXPECT_EQ(pool.present[2], 0);
    auto take = reinterpret_cast<s32 (*)(u32)>(Host(0x800A88C4));
    EXPECT_EQ(take(TestWord(kPosition)), 0);
    EXPECT_EQ(take(TestWord(kPosition)), 1);
    // Both present glows are taken, and the next entry has no glow behind it, so the answer is -1
    // even though its free mark is set.
    EXPECT_EQ(take(TestWord(kPosition)), -1);
    auto free = reinterpret_cast<void (*)(s32)>(Host(0x800A8984));
    free(2);  // never present
    EXPECT_EQ(pool.free[2], 1);
    EXPECT_EQ(pool.glow[2], 0u);
}

TEST_F(Glows, NoPoolWithoutRoom) {
    D_80090CF8 = GameWord(D_803DA400) - 64;
    // With too little object memory the pool address stays 0, and taking must notice that and
    // answer -1.
    func_800A87EC();
    EXPECT_EQ(D_8018D7D0, 0u);
    EXPECT_EQ(reinterpret_cast<s32 (*)(u32)>(Host(0x800A88C4))(TestWord(kPosition)), -1);
}

TEST_F(Glows, TheSunDiscFollowsTheWideFactor) {
    // The disc moves towards the middle of the screen: 160 + 80 x 0.5 = 200. The factor acts on x
    // alone, so y stays at 120.
    WriteRow(0, 0, 0, 1000, 0, 2000);  // projected x 0.5: screen x 240
    ASSERT_EQ(Make(1), 0);
    gWide = 0.5f;
    Draw(0);
    static f32 m[16];
    func_80057A94(TestWord(kPool), GameWord(m));
    EXPECT_NEAR(m[12], 200.0f, 0.01);
    EXPECT_NEAR(m[13], 120.0f, 0.01);
}

}  // namespace
