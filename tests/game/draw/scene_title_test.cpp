// A title scene end to end: the builder's title script played by the scene
// player for 120 frames inside real frame starts and ends, each frame's list
// traced and run through the interpreter on the recording back end, the
// caption laid out in the test font. The sky and the rider's skinned model
// are recording fakes that draw nothing.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/race/race.h"
#include "tests/game/draw/frame_fixture.h"
#include "tests/game/draw/text_fixture.h"
#include "tests/renderer/frame/frame_fixture.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_trace.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "tests/support/log_capture.h"
#include "tests/support/scene_script.h"
#include "tests/support/title_scene.h"
#include "zp2_data.h"

ZP2_FAKE(void, func_800AAEFC,
         (s32 band, s32 alpha, u32 viewport, u32 view, s32 r, s32 g, s32 b, s32 white, s32 flag, f32 fov),
         (band, alpha, viewport, view, r, g, b, white, flag, fov))
ZP2_FAKE(void, func_800AAFD0, (s32 layer, s32 alpha, u32 view, s32 r, s32 g, s32 b, s32 white, s32 flag, f32 fov),
         (layer, alpha, view, r, g, b, white, flag, fov))
ZP2_FAKE(void, func_800AE674, (s32 row, s32 animation, s32 frame, s32 player), (row, animation, frame, player))
ZP2_WATCH(s32, func_80065008, (u32 glyph, u32 scale, s32 x, s32 y, u32 colour), (glyph, scale, x, y, colour))
ZP2_WATCH(s32, func_8006421C, (u32 list, u32 glyph, u32 scale, s32 x, s32 y, u32 colour), (list, glyph, scale, x, y, colour))

namespace {

// Level objects and heap blocks from a bump allocator in test memory.
u32 sNextObject = 0;

u32 Bump(s32 size) {
    const u32 at = sNextObject;
    sNextObject += (u32(size) + 15) & ~15u;
    std::memset(GamePtr(at), 0, u32(size));
    return at;
}

}  // namespace

extern "C" u32 func_800978BC(s32 size) {
    D_800B2A28 = Bump(size);  // the last one made, as the object list keeps it
    return D_800B2A28;
}

namespace {

using zp2test::ChildChecks;

constexpr u32 kEnd[2] = {0xDF000000, 0};

u32 Inst() { return zp2test::TestWord(0x60000); }
SceneInstance& Scene() { return *GamePtr<SceneInstance>(Inst()); }

// A list drawing one lit triangle.
u32 TriangleList(u32 offset) {
    const u32 at = zp2test::TestWord(offset);
    struct Vtx {
        s16 x, y, z;
        u16 flag;
        s16 s, t;
        u8 c[4];
    };
    Vtx* v = GamePtr<Vtx>(at + 64);
    const s16 p[3][3] = {{-40, -40, 0}, {40, -40, 0}, {0, 40, 0}};
    for (int i = 0; i < 3; ++i) v[i] = Vtx{p[i][0], p[i][1], p[i][2], 0, 0, 0, {0, 0, 127, 255}};
    u32* c = GamePtr<u32>(at);
    const u32 list[] = {0x01003006, at + 64, 0x05000204, 0, 0xDF000000, 0};
    std::memcpy(c, list, sizeof list);
    return at;
}

// Game data the ROM would give, and the scene's assets, in test memory.
void PlaceAssets() {
    drawtest::EndStaticLists();
    for (u8* list : {D_80093A98, D_800B4040, D_80093F10, D_800B2D00}) std::memcpy(list, kEnd, 8);
    std::memset(D_800B4DD0, 0x5A, sizeof D_800B4DD0);
    std::memset(D_800B53C0, 0xA5, sizeof D_800B53C0);
    sNextObject = zp2test::TestWord(0x280000);
    D_800B2D68 = 0;
    D_80091E74 = 0;
    D_80091FD0 = 1;
    D_80091FCC = 0;
    D_800B3328 = 0;
    D_800B3324 = 0;
    u8* row = reinterpret_cast<u8*>(&D_80096880);
    std::memset(row, 0, 32);
    row[1] = 7;
    row[20 + 2] = 1;  // 1.0 wide and high (16.16)
    row[24 + 2] = 1;
    D_800B3320 = 2;
    std::memset(D_801822E0, 0, sizeof D_801822E0);
    const u32 model = zp2test::TestWord(0x70000);
    std::memset(GamePtr(model), 0, sizeof(VehicleModel));
    VehicleModel& m = *GamePtr<VehicleModel>(model);
    m.kind = TriangleList(0x71000);
    m.parts[0] = TriangleList(0x71100);
    m.parts[1] = TriangleList(0x71200);
    m.frontPoint[2] = 30.0f;
    m.rearPoint[2] = -30.0f;
    m.pipes[0][2] = -40.0f;
    m.pipes[1][2] = -42.0f;
    D_801822E0[2] = model;
    const u32 table = zp2test::TestWord(0x72000);
    for (u32 i = 0; i < 9; ++i) GamePtr<u32>(table)[i] = TriangleList(0x72100 + 0x100 * i);
    D_8018D6C8 = table;
    D_8018D6CC = TriangleList(0x73000);
    // One 16 x 16 RGBA16 image in one tile.
    const u32 bank = zp2test::TestWord(0x74000);
    std::memset(GamePtr(bank), 0, 24 + 8 + 512);
    ImageRecord& image = *GamePtr<ImageRecord>(bank);
    image.tiles = 1;
    image.texelSize = 16;
    image.firstTile = 24;
    ImageTile& tile = *GamePtr<ImageTile>(bank + 24);
    tile.width = tile.height = 16;
    std::memset(GamePtr(bank + 32), 0x77, 512);
    D_8018D700 = bank;
    D_801821E8 = zp2test::TestWord(0x75000);
    D_80092CAC = 1;
    D_800E6990[0] = 'A';  // the test font has A to D
    D_800E6990[1] = 'B';
    D_800E6990[2] = 0;
    // The caption's format (game data): font, size, colour, gradient, line
    // height, x, y, mode, alpha, then the caption text.
    std::memcpy(D_800968C8 + 356, "tzcghxymls", 11);
    // The shared flame animator, made before the scene as its loader does.
    D_800B2A20 = 1;
    func_8009C360();
    D_800B2A20 = 0;
    D_8018D628 = D_800B2D68;
    D_8018D62C = 0;
}

struct Played {
    std::vector<std::string> calls;  // every frame's back-end calls, in order
    u64 triangles = 0;
    std::vector<std::pair<u32, u32>> uploads;  // sizes
    size_t unnamed = 0, unresolved = 0, billboardCalls = 0, flameQuads = 0;
    u32 billboardBefore = 0, billboardAfter = 0;
    std::string log;
};

Played Play() {
    Played r;
    zp2test::LogCapture log;
    zp2test::FrameRig rig(320, 240);
    PlaceAssets();
    const u32 script = zp2test::PlaceSceneScript(zp2test::TitleSceneScript(600), zp2test::TestWord(0x180000));
    const u32 buffer = zp2test::TestWord(0x10000);
    const u32 pool = zp2test::TestWord(0x300000);
    std::memset(GamePtr(Inst()), 0, sizeof(SceneInstance));
    func_8009DC54(Inst());
    func_8009E098(script, Inst());
    D_80091E74 = 0;
    auto exhaust = [&]() -> u32 {
        for (const SceneChannel& ch : Scene().channels)
            if (ch.active != 0 && ch.element == 42) return ch.object;
        return 0;
    };
    r.billboardBefore = exhaust();
    for (s32 frame = 0; frame < 120; ++frame) {
        if (frame == 60) func_8009E098(script, Inst());
        D_80091E70 = frame & 1;
        D_80091E74 = u32(frame);
        func_8006CF98(buffer, 0);
        D_8017C7F0 = pool;
        D_8017C118 = 0;
        func_8009E3E4(Inst(), 1.0f);
        func_8009EDA8(Inst());
        func_800701C8();
        const zp2test::DlTrace trace = zp2test::TraceList(D_8017C8A8);
        const u32 billboard = exhaust();
        const u32 billboardList = billboard != 0 ? GamePtr<FlameBillboard>(billboard)->displayList : 0;
        int halves = 0;  // a texture rectangle's two following words
        for (const auto& c : trace.commands) {
            if (halves > 0) {
                --halves;
                continue;
            }
            if (c.Opcode() == 0xE4 || c.Opcode() == 0xE5) halves = 2;
            r.flameQuads += c.w0 == 0x01004008 && c.w1 == GameWord(D_800B2D28);
            r.unnamed += c.name[0] == '?';
            r.unresolved += c.unresolved;
            r.billboardCalls += billboardList != 0 && c.w0 == 0xDE000000 && c.w1 == billboardList;
        }
        const size_t uploads = rig.api.uploads.size();
        const u64 before = rig.api.counts.triangles;
        const auto calls = rig.Frame(D_8017C8A8);
        r.calls.insert(r.calls.end(), calls.begin(), calls.end());
        r.triangles += rig.api.counts.triangles - before;
        for (size_t i = uploads; i < rig.api.uploads.size(); ++i)
            r.uploads.push_back({rig.api.uploads[i].width, rig.api.uploads[i].height});
    }
    r.billboardAfter = exhaust();
    r.log = log.Text();
    return r;
}

bool HasUpload(const Played& r, u32 w, u32 h) {
    for (const auto& u : r.uploads)
        if (u.first == w && u.second == h) return true;
    return false;
}

}  // namespace

TEST(SceneTitle, PlaysForTwoSecondsThroughTheInterpreterTheSameEachTime) {
    const restest::Placed world = texttest::PlaceWorld();
    auto result = zp2test::RunGameThread([&world] {
        zp2test::GameCore core(world.rom);
        texttest::Load(world);
        ChildChecks check;
        const Played a = Play();
        check.Case("first run");
        CHILD_CHECK_EQ(check, a.unnamed, 0u);
        CHILD_CHECK_EQ(check, a.unresolved, 0u);
        CHILD_CHECK(check, a.log.find("out of range") == std::string::npos);
        // Bike body and parts, the backdrop's highlight and piece, and the
        // caption's model, every frame.
        CHILD_CHECK(check, a.triangles >= 120u * 6u);
        CHILD_CHECK(check, HasUpload(a, 16, 16));  // the logo
        CHILD_CHECK(check, HasUpload(a, 32, 32));  // the exhaust glows
        CHILD_CHECK(check, a.billboardBefore != 0);
        CHILD_CHECK_EQ(check, a.billboardAfter, a.billboardBefore);
        // Placed at both exhaust points: the last placement's list is the one
        // the billboard still holds, the flame quad is drawn by both.
        CHILD_CHECK_EQ(check, a.billboardCalls, 120u);
        CHILD_CHECK_EQ(check, a.flameQuads, 240u);
        // "AB" queued once a frame.
        CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_80065008").size(), 240u);
        CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_8006421C").size(), 0u);

        check.Case("second run");
        zp2test::ClearWatchedCalls();
        const Played b = Play();
        CHILD_CHECK(check, b.calls == a.calls);
        CHILD_CHECK_EQ(check, b.triangles, a.triangles);
        CHILD_CHECK(check, b.uploads == a.uploads);
        return check.Failures();
    });
    EXPECT_EQ(result.exitCode, 0) << result.err;
}
