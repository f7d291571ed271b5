// The scene draw pass and its element draws on channels set up by hand: the
// start state, the groups in element order, the camera's projection and fog,
// the lights, the model matrix in both modes, bikes and riders. The sky, the
// skinned rider, the exhaust, the wrapped objects and the text and image
// drawers are recording fakes that leave a marker in the list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "port/ultra/mtx.h"
#include "tests/game/draw/scene_pass_fixture.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "tests/support/scripted_random.h"
#include "zp2_data.h"

namespace {

// A marker: G_NOOP with a tag, so the fakes' place in the list shows.
void Mark(u32 tag) { EmitCommand(0x00000000, tag); }

}  // namespace

// Records the call and then leaves a tagged no-op, so a test can check both the arguments and the
// place in the list. The argument list must come with its own parentheses: CallArgs followed by it
// forms the constructor call.
#define MARKING_FAKE(tag, name, params, args)                    \
    extern "C" void name params {                                \
        ::zp2test::RecordCall(#name, ::zp2test::CallArgs args);  \
        Mark(tag);                                               \
    }

// The tags only need to differ from each other. The wrapped elements use their element number, so
// marker lists read like element lists.
MARKING_FAKE(0xA5, func_800AAEFC,
             (s32 band, s32 alpha, u32 viewport, u32 view, s32 r, s32 g, s32 b, s32 white, s32 flag, f32 fov),
             (band, alpha, viewport, view, r, g, b, white, flag, fov))
MARKING_FAKE(0xA6, func_800AAFD0,
             (s32 layer, s32 alpha, u32 view, s32 r, s32 g, s32 b, s32 white, s32 flag, f32 fov),
             (layer, alpha, view, r, g, b, white, flag, fov))
MARKING_FAKE(0xAE, func_800AE674, (s32 row, s32 animation, s32 frame, s32 player), (row, animation, frame, player))
MARKING_FAKE(42, func_800A5888, (u32 channel), (channel))
MARKING_FAKE(67, func_8009FFEC, (u32 channel), (channel))
MARKING_FAKE(68, func_800A01CC, (u32 channel), (channel))
MARKING_FAKE(69, func_800A0B50, (u32 channel), (channel))
MARKING_FAKE(70, func_800A0E2C, (u32 channel), (channel))
MARKING_FAKE(71, func_800A08C8, (u32 channel), (channel))
MARKING_FAKE(73, func_800A05BC, (u32 channel), (channel))
MARKING_FAKE(0x62, func_800A2764,
             (f32 a, f32 b, f32 c, f32 size, u32 channel, s32 r, s32 g, s32 bl, s32 alpha),
             (a, b, c, size, channel, r, g, bl, alpha))
MARKING_FAKE(0x51, func_80065224, (u32 list), (list))
MARKING_FAKE(0x52, func_80065274, (u32 list), (list))
MARKING_FAKE(0x53, func_80065370, (u32 list, s32 depth), (list, depth))
MARKING_FAKE(0x54, func_80073368, (u32 list), (list))
MARKING_FAKE(0x55, func_800733A8, (u32 list), (list))
MARKING_FAKE(0x56, func_80074E6C, (u32 list, u32 bank, s32 n, s32 x, s32 y, s32 scale), (list, bank, n, x, y, scale))
ZP2_WATCH(void, func_800608C8, (u32 list, u32 image, s32 size, s32 intensity, s32 w, s32 h, s32 palette),
          (list, image, size, intensity, w, h, palette))
ZP2_WATCH(void, func_80060DD8,
          (u32 list, s32 x, s32 y, s32 w, s32 h, s32 z, s32 s0, s32 t0, s32 s1, s32 t1, u32 c0, u32 c1, u32 c2, u32 c3,
           s32 diagonal),
          (list, x, y, w, h, z, s0, t0, s1, t1, c0, c1, c2, c3, diagonal))
ZP2_WATCH(void, func_80060960,
          (u32 list, s32 x, s32 y, s32 w, s32 h, s32 z, s32 se, s32 te, u32 c0, u32 c1, u32 c2, u32 c3),
          (list, x, y, w, h, z, se, te, c0, c1, c2, c3))
ZP2_WATCH(void, func_8006114C, (u32 list), (list))
ZP2_FAKE(s32, func_800A1030, (s32 kind), (kind))
ZP2_WATCH(void, func_8007B4B4, (void* m, f32 roll, f32 pitch, f32 heading), (m, roll, pitch, heading))

// The formatted layout's ten arguments after the format.
extern "C" s32 func_80066574(u32 list, u32 format, ...) {
    std::vector<u64> args{list, format};
    va_list ap;
    va_start(ap, format);
    // Reads ten 32-bit values, so the caller must pass at least that many after the format. They
    // are stored unsigned, unlike the sign-extended ones in the set-up tests.
    for (int i = 0; i < 10; ++i) args.push_back(u64(va_arg(ap, u32)));
    va_end(ap);
    zp2test::RecordCall("func_80066574", args);
    Mark(0x50);
    return 0;
}

using namespace scenetest;
using zp2test::ChildChecks;
using zp2test::DlCommand;

// Runs the pass on one element that draws nothing, so the list holds only the opening state and
// the globals show only the defaults.
TEST(ScenePass, StartsWithItsRenderStateAndLightDefaults) {
    InChild([](ChildChecks& check) {
        Fresh();
        Scene().frame = 77;
        // Filled with junk and flagged as used, so matching defaults afterwards can only come from
        // the pass's own reset.
        std::memset(D_8018D658, 0x33, sizeof D_8018D658);
        D_8018D688 = 1;
        D_8018D644 = 0x1234;
        Add(0);
        const u32 start = D_80173CC0;
        // Called directly because Pass() would cut off the very commands compared here.
        func_800A6064(Inst(), ListWord(), sCount);
        // Sync, texture scale, palette type and two-cycle mode, then geometry mode in two steps:
        // the first word clears the bits missing from its low 24, the second clears none and sets
        // 0x00210405.
        const std::vector<DlCommand> want = {{0xE7000000, 0},          {0xD7000002, 0x80008000},
                                             {0xE3001001, 0x00008000}, {0xE3000A01, 0x00100000},
                                             {0xD9C0F9FA, 0},          {0xD9FFFFFF, 0x00210405}};
        CHILD_CHECK(check, After(start) == want);
        CHILD_CHECK_EQ(check, D_8018D654, Inst() + 2520);
        CHILD_CHECK_EQ(check, D_8018D630, 77);
        CHILD_CHECK_EQ(check, D_8018D688, 0);
        CHILD_CHECK_EQ(check, D_8018D644, 0u);
        // A light takes six bytes here, three of direction and then three of colour. The ambient
        // starts white and the other seven, up to byte 48, start black.
        const u8 ambient[6] = {0, 0, 0, 255, 255, 255};
        CHILD_CHECK(check, std::memcmp(D_8018D658, ambient, 6) == 0);
        for (int i = 6; i < 48; ++i) CHILD_CHECK_EQ(check, D_8018D658[i], 0);
    });
}

// Mixes elements from each group and checks which drawers ran, in what order, and where the pass
// stops.
TEST(ScenePass, DrawsGroupsInElementOrderUntilAnElementOutsideThem) {
    InChild([](ChildChecks& check) {
        Fresh();
        D_801822E0[0] = BikeModel(0x70000, 1);
        // Element 74 lies outside the groups and ends the pass, so the second 42 and 67 must leave
        // no marker.
        for (s32 e : {0, 2, 12, 11, 24, 39, 42, 67, 68, 69, 70, 71, 72, 73, 74, 42, 67}) Add(e);
        Scene().channels[3].params[1] = 200;  // a sky with a band
        Scene().channels[3].params[3] = 255;
        const auto cmds = Pass();
        // Elements 0, 2 and 12 leave no marker, and 72 goes through the same drawer as 68, hence
        // the second 68 before 73.
        const std::vector<u32> order = {0xA5, 0xAE, 42, 67, 68, 69, 70, 71, 68, 73};
        CHILD_CHECK(check, Markers(cmds) == order);
        // The bike of element 39 lies between the rider and the exhaust.
        size_t rider = 0, body = 0, exhaust = 0;
        for (size_t i = 0; i < cmds.size(); ++i) {
            if (cmds[i].w0 == 0 && cmds[i].w1 == 0xAE) rider = i;
            if (cmds[i].w0 == 0xDE000000 && cmds[i].w1 == 0xB0D701) body = i;
            if (cmds[i].w0 == 0 && cmds[i].w1 == 42) exhaust = i;
        }
        // Body and exhaust must have been found for this to hold: an index left at 0 fails one of
        // the two comparisons.
        CHILD_CHECK(check, rider < body && body < exhaust);
        // Channel 6 is the seventh one added, the first with element 42. The drawer must be given
        // the channel's word.
        CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_800A5888")[0].args[0], Word(Scene().channels[6]));
        // An element number below 0 also ends it.
        Fresh();
        Add(-1);
        Add(67);
        CHILD_CHECK(check, Markers(Pass()).empty());
    });
}

// Checks that the clip ratio commands follow a sky only when a camera of this scene came before it
// and more elements come after it.
TEST(ScenePass, SkyFollowedByMoreElementsAfterACameraGetsTheClipRatio) {
    struct Case {
        const char* name;
        std::vector<s32> elements;
        bool world;
        // How many groups of four clip commands are expected, one for each sky that qualifies.
        size_t ratios;
    };
    const std::vector<Case> cases = {
        {"camera, sky, more", {1, 11, 67}, false, 1},
        {"camera, sky last", {1, 11}, false, 0},
        {"no camera", {11, 67}, false, 0},
        {"two skies", {1, 11, 11, 67}, false, 2},
        {"world mode camera", {1, 11, 67}, true, 0},
    };
    InChild([&](ChildChecks& check) {
        for (const Case& c : cases) {
            check.Case(c.name);
            Fresh();
            for (s32 e : c.elements) {
                // 255 in both parameters leaves the sky's two layers undrawn. Its closing
                // projection load is still written, which is the command looked for below.
                SceneChannel& ch = Add(e);
                ch.params[1] = 255;
                ch.params[3] = 255;
            }
            D_800B3328 = c.world ? 1 : 0;
            const auto cmds = Pass();
            CHILD_CHECK_EQ(check, CountOf(cmds, 0xDB040004), c.ratios);
            // With no clip command expected there is nothing further to locate.
            if (c.ratios == 0) continue;
            // The bound keeps the four-command comparison inside the list.
            for (size_t i = 0; i + 3 < cmds.size(); ++i) {
                if (cmds[i].w0 != 0xDB040004) continue;
                // The four clip planes get ratio 1: two words of 1 for the negative sides and two
                // of 0xFFFF, which is -1 in 16 bits, for the positive ones.
                CHILD_CHECK(check, (std::vector<DlCommand>(cmds.begin() + long(i), cmds.begin() + long(i) + 4) ==
                                    std::vector<DlCommand>{{0xDB040004, 1}, {0xDB04000C, 1}, {0xDB040014, 0xFFFF},
                                                           {0xDB04001C, 0xFFFF}}));
                // Straight after the sky's restore of the full projection.
                CHILD_CHECK(check, cmds[i - 1].w0 == kLoadProjection && cmds[i - 1].w1 == D_8018D614);
            }
        }
    });
}

// Checks all that one camera channel leaves behind: the view record, the fog, two matrices and
// four commands.
TEST(ScenePass, CameraSetsFogViewRecordAndProjection) {
    struct Case {
        u8 p3;
        u32 fog;
        s32 fogValue;
    };
    // The near fog value is 996 minus the parameter, and the far one is 1000. For 96 that is 900,
    // so the multiplier is 128000 / 100 = 1280 (0x0500) and the offset is (500 - 900) x 256 / 100
    // = -1024 (0xFC00).
    const std::vector<Case> cases = {{0, 0x7D008400, 996}, {96, 0x0500FC00, 900}, {255, 0x01EEFF12, 741}};
    InChild([&](ChildChecks& check) {
        for (const Case& c : cases) {
            // Matrices are kept twice, one for each frame parity, so both halves of a slot need
            // checking.
            for (s32 parity : {0, 1}) {
                check.Case("p3 " + std::to_string(c.p3) + ", parity " + std::to_string(parity));
                Fresh();
                D_80091E70 = parity;
                SceneChannel& cam = Add(1);
                cam.params[0] = 10, cam.params[1] = 20, cam.params[2] = 30, cam.params[3] = c.p3;
                cam.scale = 1.5f;
                // Positions enter the view record as (-x, -z, -y), so (100, 200, 300) becomes
                // (-100, -300, -200).
                cam.pos[0] = 100.0f, cam.pos[1] = 200.0f, cam.pos[2] = 300.0f;
                // The target is position plus direction, (100, 201, 300) in scene axes, which the
                // same change of axes turns into (-100, -300, -201).
                cam.dir[0] = 0.0f, cam.dir[1] = 1.0f, cam.dir[2] = 0.0f;
                cam.up[0] = 0.0f, cam.up[1] = 0.0f, cam.up[2] = 1.0f;
                // Cleared, and the racer word below dirtied, to prove that the camera sets the one
                // and resets the other.
                D_8018D610 = 0;
                D_8018D3E8.racer = 0x1234;
                const auto cmds = Pass();
                const ViewRecord& v = D_8018D3E8;
                CHILD_CHECK_EQ(check, D_8018D610, GameWord(&D_8018D3E8));
                CHILD_CHECK(check, v.pos[0] == -100.0f && v.pos[1] == -300.0f && v.pos[2] == -200.0f);
                CHILD_CHECK(check, v.lookAt[0] == -100.0f && v.lookAt[1] == -300.0f && v.lookAt[2] == -201.0f);
                CHILD_CHECK(check, v.up[0] == 0.0f && v.up[1] == 1.0f && v.up[2] == 0.0f);
                CHILD_CHECK_EQ(check, v.farDistance, 0x4000);
                CHILD_CHECK_EQ(check, v.racer, 0u);
                CHILD_CHECK_EQ(check, v.w180, c.fogValue);
                CHILD_CHECK_NEAR(check, v.fov, 49.5f, 1e-5f);
                CHILD_CHECK(check, D_8018D61C == 10 && D_8018D620 == 20 && D_8018D624 == 30);
                // Perspective normalisation, projection, fog factors and fog colour, and nothing
                // else. The colour word 0x0A141EFF is 10, 20, 30 with 255 as its last byte.
                CHILD_CHECK_EQ(check, cmds.size(), 4u);
                if (cmds.size() != 4) continue;
                CHILD_CHECK_EQ(check, cmds[0].w0, 0xDB0E0000u);
                CHILD_CHECK(check, cmds[1].w0 == kLoadProjection && cmds[1].w1 == D_8018D614);
                CHILD_CHECK(check, cmds[2].w0 == 0xDB080000 && cmds[2].w1 == c.fog);
                CHILD_CHECK(check, cmds[3].w0 == 0xF8000000 && cmds[3].w1 == 0x0A141EFFu);
                // The camera takes two matrix slots in a row: the full projection first, then the
                // rotation-only one 128 bytes on.
                CHILD_CHECK_EQ(check, D_8018D618, D_8018D614 + 128);
                CHILD_CHECK(check, std::memcmp(v.viewMatrix[parity], GamePtr(D_8018D618), 64) == 0);
                // The matrix lies in the half of the slot that belongs to this parity: 0 or 64
                // bytes in.
                CHILD_CHECK_EQ(check, D_8018D614, D_8017C7F0 + 64 * u32(parity));
            }
        }
    });
}

// Follows a point through the real matrices: an element placed along the camera's direction has to
// land in the middle of the screen.
TEST(ScenePass, CameraTargetSitsAtTheScreenCentreOfAnElementThere) {
    InChild([](ChildChecks& check) {
        Fresh();
        SceneChannel& cam = Add(1);
        cam.pos[0] = 50.0f, cam.pos[1] = -20.0f, cam.pos[2] = 400.0f;
        // A unit vector, 0.36 + 0.64 = 1, so the element below lies exactly 500 units from the
        // camera.
        const f32 d[3] = {0.6f, 0.0f, -0.8f};
        for (int i = 0; i < 3; ++i) cam.dir[i] = d[i];
        SceneChannel& thing = Add(35);
        const f32 far = 500.0f;
        for (int i = 0; i < 3; ++i) thing.pos[i] = cam.pos[i] + far * d[i];
        thing.up[1] = 1.0f;
        const auto cmds = Pass();
        // Read back from the slot the camera filled, so the check covers the stored fixed-point
        // form as well.
        const Float4 proj = Fixed(D_8018D614);
        const Float4 model = Fixed(LastMatrix(cmds, kLoadModel));
        // The element's origin through its model matrix, then the projection.
        const f32* o = model.m[3];
        f32 clip[4];
        // Points are row vectors multiplied from the left, so the translation is row 3 and the
        // products run over the matrix's rows.
        for (int j = 0; j < 4; ++j)
            clip[j] = o[0] * proj.m[0][j] + o[1] * proj.m[1][j] + o[2] * proj.m[2][j] + o[3] * proj.m[3][j];
        // A positive w means the point is in front of the eye. Without this check a point behind
        // it could also project to the centre.
        CHILD_CHECK(check, clip[3] > 0.0f);
        CHILD_CHECK_NEAR(check, clip[0] / clip[3], 0.0f, 1e-3f);
        CHILD_CHECK_NEAR(check, clip[1] / clip[3], 0.0f, 1e-3f);
        // A point above the element along the scene's up: the up vector goes
        // in as (x, -y, z) while positions keep their y, so it shows below.
        const f32 above[4] = {o[0], o[1] + 10.0f, o[2], 1.0f};
        f32 a[4];
        for (int j = 0; j < 4; ++j)
            a[j] = above[0] * proj.m[0][j] + above[1] * proj.m[1][j] + above[2] * proj.m[2][j] + proj.m[3][j];
        CHILD_CHECK(check, a[3] > 0.0f && a[1] / a[3] < -1e-3f);
        // The rotation-only matrix looks from the origin along (-dx, -dz, -dy).
        const Float4 turn = Fixed(D_8018D618);
        // The rotation-only matrix works in the view record's axes, (-x, -z, -y). The element's
        // model matrix above uses (-x, y, -z), so the two cannot share one test point.
        const f32 ahead[3] = {-d[0] * 500.0f, -d[2] * 500.0f, -d[1] * 500.0f};
        f32 b[4];
        for (int j = 0; j < 4; ++j)
            b[j] = ahead[0] * turn.m[0][j] + ahead[1] * turn.m[1][j] + ahead[2] * turn.m[2][j] + turn.m[3][j];
        CHILD_CHECK(check, b[3] > 0.0f);
        CHILD_CHECK_NEAR(check, b[0] / b[3], 0.0f, 1e-3f);
        CHILD_CHECK_NEAR(check, b[1] / b[3], 0.0f, 1e-3f);
    });
}

namespace {

std::vector<s32> sBackground;
// Stands in for the background routine: it keeps the colour it was given and marks its place in
// the list.
void RecordBackground(s32 r, s32 g, s32 b) {
    sBackground = {r, g, b};
    Mark(0xB6);
}

}  // namespace

TEST(ScenePass, CameraCallsTheBackgroundWithTheFogColourThenTwoCycleAgain) {
    InChild([](ChildChecks& check) {
        Fresh();
        sBackground.clear();
        // The camera calls whatever routine this word names. Fresh() leaves it 0, which means no
        // background.
        D_800B3324 = GameWord(reinterpret_cast<void*>(&RecordBackground));
        SceneChannel& cam = Add(1);
        cam.params[0] = 5, cam.params[1] = 6, cam.params[2] = 7;
        const auto cmds = Pass();
        CHILD_CHECK(check, (sBackground == std::vector<s32>{5, 6, 7}));
        // The background is drawn first. A sync and two-cycle mode follow it, since such a routine
        // may leave another cycle type set.
        const std::vector<DlCommand> want = {{0, 0xB6}, {0xE7000000, 0}, {0xE3000A01, 0x00100000}};
        CHILD_CHECK(check, cmds.size() >= 3 && std::vector<DlCommand>(cmds.begin(), cmds.begin() + 3) == want);
        CHILD_CHECK_EQ(check, CountOf(cmds, kLoadProjection), 1u);
    });
}

// Scripts the random rolls and checks that eye and target shift by the same amount, so the viewing
// direction is kept.
TEST(ScenePass, CameraShakeMovesEyeAndTargetAlike) {
    struct Case {
        s32 kind;
        std::vector<s32> rolls;
        f32 moved[3];
    };
    // An offset is (roll - 128) / 192: roll 0 gives -0.667, 255 gives 0.661 and 128 gives none.
    // Only state kind 3 shakes here; kind 2 must not even draw a roll.
    const std::vector<Case> cases = {
        {3, {0, 255, 128}, {-128.0f / 192.0f, 127.0f / 192.0f, 0.0f}},
        {3, {128, 128, 128}, {0.0f, 0.0f, 0.0f}},
        {2, {0, 0, 0}, {0.0f, 0.0f, 0.0f}},
    };
    InChild([&](ChildChecks& check) {
        for (const Case& c : cases) {
            check.Case("kind " + std::to_string(c.kind) + ", first roll " + std::to_string(c.rolls[0]));
            Fresh();
            zp2test::gRolls.assign(c.rolls.begin(), c.rolls.end());
            SceneChannel& cam = Add(1);
            cam.stateKind = c.kind;
            cam.pos[0] = 10.0f, cam.pos[1] = 20.0f, cam.pos[2] = 30.0f;
            Pass();
            // One roll for each axis. A different count would shift the random sequence for
            // whatever draws next.
            CHILD_CHECK_EQ(check, zp2test::gRanges.size(), c.kind == 3 ? 3u : 0u);
            const f32 eye[3] = {D_8018D718, D_8018D71C, D_8018D720};
            const f32 target[3] = {D_8018D730, D_8018D734, D_8018D738};
            for (int i = 0; i < 3; ++i) {
                CHILD_CHECK_NEAR(check, eye[i], cam.pos[i] + c.moved[i], 1e-5f);
                CHILD_CHECK_NEAR(check, target[i], cam.pos[i] + cam.dir[i] + c.moved[i], 1e-5f);
            }
            // The channel itself stays where it was.
            CHILD_CHECK(check, cam.pos[0] == 10.0f && cam.pos[1] == 20.0f && cam.pos[2] == 30.0f);
            // The shaken position must reach the view record too, with the same change of axes:
            // index 0 is -x and index 1 is -z.
            CHILD_CHECK_NEAR(check, D_8018D3E8.pos[0], -(10.0f + c.moved[0]), 1e-5f);
            CHILD_CHECK_NEAR(check, D_8018D3E8.lookAt[1], -(30.0f + 1.0f + c.moved[2]), 1e-5f);
        }
    });
}

// Covers the cases where the projection is replaced twice or must not be touched at all.
TEST(ScenePass, TwoCamerasTheLaterWinsWorldModeAndNoCameraKeepTheProjection) {
    InChild([](ChildChecks& check) {
        check.Case("two cameras");
        Fresh();
        Add(1).params[3] = 0;
        Add(1).params[3] = 96;
        Add(35);
        auto cmds = Pass();
        // Both cameras write their load, so the final state comes from list order and not from
        // skipping the first.
        CHILD_CHECK_EQ(check, CountOf(cmds, kLoadProjection), 2u);
        CHILD_CHECK_EQ(check, LastMatrix(cmds, kLoadProjection), D_8018D614);
        // The first camera used slots 0 and 1, so the second one's projection begins at 2 x 128 =
        // 256.
        CHILD_CHECK_EQ(check, D_8018D614, D_8017C7F0 + 256);
        CHILD_CHECK_EQ(check, D_8018D3E8.w180, 900);
        CHILD_CHECK(check, Has(cmds, 0xDB080000, 0x0500FC00));

        check.Case("world mode");
        Fresh();
        D_800B3328 = 1;
        // A huge radius, so the empty list below cannot be put down to culling.
        D_8018D640 = 1e6f;
        Add(1);
        const u32 view = D_8018D610;
        cmds = Pass();
        CHILD_CHECK(check, cmds.empty());
        CHILD_CHECK_EQ(check, D_8018D610, view);
        // A camera skipped in world mode must not take matrix slots either.
        CHILD_CHECK_EQ(check, D_8017C118, 0);

        check.Case("no camera");
        Fresh();
        Add(35);
        cmds = Pass();
        CHILD_CHECK_EQ(check, CountOf(cmds, kLoadProjection), 0u);
        CHILD_CHECK_EQ(check, D_8018D614, 0x11110u);

        check.Case("no matrix room");
        Fresh();
        // Too few slots remain for the pair a camera needs. It must then keep the old projection
        // rather than load a matrix it could not store.
        D_8017C118 = 8191;
        Add(1);
        cmds = Pass();
        CHILD_CHECK_EQ(check, CountOf(cmds, kLoadProjection), 0u);
        CHILD_CHECK_EQ(check, D_8018D614, 0x11110u);
    });
}

// Checks the light bytes: how scale and roll shape the colour over time, and how directions are
// turned into signed bytes.
TEST(ScenePass, LightColourBlinksPulsesAndDirectionBytesClamp) {
    struct Case {
        const char* name;
        f32 scale, roll;
        s32 frame;
        u8 colour;  // from 200
    };
    // Scales above one blink between off and full, those below one pulse smoothly, and those very
    // close to one stay steady: 1.0005 is steady but 1.005 blinks. For the pulse at frame 4, 200 x
    // (sin 0.5 + 1) / 2 is 147.9, cut to 147.
    const std::vector<Case> cases = {
        {"blink at frame 0 is dark", 1.5f, 0.0f, 0, 0},
        {"blink at frame 8 is lit", 1.5f, 0.0f, 8, 200},
        {"blink phase from the roll", 1.5f, 22.5f, 0, 200},
        {"blink phase of 67.5 degrees is dark", 1.5f, 67.5f, 0, 0},
        {"blink just above one", 1.005f, 0.0f, 0, 0},
        {"pulse just below one", 0.995f, 0.0f, 0, 100},
        {"pulse at frame 0 is half", 0.5f, 0.0f, 0, 100},
        {"pulse at frame 4", 0.5f, 0.0f, 4, u8(200.0f * (std::sin(0.5f) + 1.0f) / 2.0f)},
        {"steady", 1.0f, 0.0f, 37, 200},
        {"steady near one", 1.0005f, 0.0f, 0, 200},
    };
    InChild([&](ChildChecks& check) {
        for (const Case& c : cases) {
            check.Case(c.name);
            Fresh();
            Scene().frame = c.frame;
            SceneChannel& l = Add(5);
            l.scale = c.scale;
            l.roll = c.roll;
            l.params[0] = 200, l.params[1] = 200, l.params[2] = 200;
            Pass();
            // Element 3 fills the first six bytes and each later light the next six, so element 5
            // starts at (5 - 3) x 6 = 12. Its colour follows three direction bytes.
            const u8* slot = D_8018D658 + 12;
            for (int i = 0; i < 3; ++i) CHILD_CHECK_EQ(check, slot[3 + i], c.colour);
        }
        struct Dir {
            f32 d[3];
            s8 want[3];
        };
        // 0.5 becomes 64, and both ends stop at 127 and -127, so -1.0 does not give -128.
        // Components beyond one are held to the same limits rather than wrapping, and very small
        // ones become 0.
        const std::vector<Dir> dirs = {{{-1.0f, 1.0f, 0.5f}, {-127, 127, 64}},
                                       {{-0.999f, 0.999f, -0.5f}, {-127, 127, -64}},
                                       {{2.0f, -3.0f, 0.0039f}, {127, -127, 0}}};
        for (const Dir& d : dirs) {
            check.Case("direction " + std::to_string(d.d[0]));
            Fresh();
            SceneChannel& l = Add(10);
            for (int i = 0; i < 3; ++i) l.dir[i] = d.d[i];
            Pass();
            // Element 10 is the last light, at (10 - 3) x 6 = 42. The bytes are unsigned in
            // memory, hence the cast before comparing negatives.
            for (int i = 0; i < 3; ++i) CHILD_CHECK_EQ(check, s8(D_8018D658[42 + i]), d.want[i]);
        }
        check.Case("the ambient's direction is not used");
        Fresh();
        SceneChannel& a = Add(3);
        // The direction is set on purpose; the first three bytes of the ambient must still be 0.
        a.dir[0] = 1.0f;
        a.params[0] = 7, a.params[1] = 8, a.params[2] = 9;
        Pass();
        const u8 ambient[6] = {0, 0, 0, 7, 8, 9};
        CHILD_CHECK(check, std::memcmp(D_8018D658, ambient, 6) == 0);
    });
}

// Two lit elements follow the lights, and the light commands must appear once, ahead of the first
// model matrix.
TEST(ScenePass, FirstModelMatrixLoadsTheLightsOnceInEachMode) {
    struct Case {
        const char* name;
        bool world, mirrored;
        s8 want[3];  // light 1's direction from (0.5, -0.25, 1.0)
    };
    // The direction (0.5, -0.25, 1.0) has its y negated with the scene's own camera. World mode
    // also swaps y and z, and mirroring negates x on top of that.
    const std::vector<Case> cases = {
        {"own camera", false, false, {64, 32, 127}},
        {"world", true, false, {64, 127, 32}},
        {"world mirrored", true, true, {-64, 127, 32}},
    };
    InChild([&](ChildChecks& check) {
        for (const Case& c : cases) {
            for (s32 parity : {0, 1}) {
                check.Case(std::string(c.name) + ", parity " + std::to_string(parity));
                Fresh();
                D_80091E70 = parity;
                D_800B3328 = c.world ? 1 : 0;
                D_80091FCC = c.mirrored ? 1 : 0;
                D_8018D640 = 1e6f;
                SceneChannel& amb = Add(3);
                amb.params[0] = 40, amb.params[1] = 50, amb.params[2] = 60;
                SceneChannel& l = Add(4);
                l.dir[0] = 0.5f, l.dir[1] = -0.25f, l.dir[2] = 1.0f;
                l.params[0] = 1, l.params[1] = 2, l.params[2] = 3;
                // A second model is added below so that loading the lights with every matrix would
                // raise the count to 2.
                Add(35);
                Add(37);
                const auto cmds = Pass();
                // A record is 120 bytes: 8 for the ambient and 7 x 16 for the lights. The parity
                // picks which of the two is written.
                const u32 record = Inst() + 2520 + 120 * u32(parity);
                CHILD_CHECK_EQ(check, CountOf(cmds, 0xDB020000), 1u);
                // Seven lights at 24 bytes each: 7 x 24 = 168 = 0xA8.
                CHILD_CHECK(check, Has(cmds, 0xDB020000, 0xA8));
                CHILD_CHECK(check, Has(cmds, 0xDC08060A, record + 8));
                // The seventh light lies 6 x 16 = 96 bytes past the first. The ambient sits at the
                // front of the record but is loaded after the last light.
                CHILD_CHECK(check, Has(cmds, 0xDC08180A, record + 8 + 96));
                CHILD_CHECK(check, Has(cmds, 0xDC081B0A, record));
                // Loaded before the first model matrix.
                size_t lights = 0, matrix = 0;
                for (size_t i = 0; i < cmds.size(); ++i) {
                    // Indexes are stored plus one, so 0 can stand for not found.
                    if (cmds[i].w0 == 0xDB020000 && lights == 0) lights = i + 1;
                    if (cmds[i].w0 == kLoadModel && matrix == 0) matrix = i + 1;
                }
                CHILD_CHECK(check, lights != 0 && lights < matrix);
                const LightSet& set = *GamePtr<LightSet>(record);
                CHILD_CHECK(check, set.ambient[0] == 40 && set.ambient[1] == 50 && set.ambient[2] == 60);
                // Each colour is stored twice in the hardware's light layout, so both copies must
                // be filled.
                CHILD_CHECK(check, set.ambientCopy[0] == 40 && set.ambientCopy[2] == 60);
                CHILD_CHECK(check, set.light[0].colour[0] == 1 && set.light[0].colourCopy[2] == 3);
                for (int i = 0; i < 3; ++i) CHILD_CHECK_EQ(check, set.light[0].dir[i], c.want[i]);
                for (int i = 0; i < 3; ++i) CHILD_CHECK_EQ(check, set.light[6].colour[i], 0);
                // The other parity's record is left for the list still drawing.
                const LightSet& other = *GamePtr<LightSet>(Inst() + 2520 + 120 * u32(1 - parity));
                CHILD_CHECK_EQ(check, other.ambient[0], 0);
            }
        }
    });
}

// Calls the matrix routine directly, to check its placement, its axes, its length and the distance
// test.
TEST(ScenePass, ModelMatrixInEachModeAndTheCullKeepsTheSlot) {
    struct Case {
        const char* name;
        bool world, mirrored;
        f32 radius;
        bool drawn;
        // The translation row. In world mode (10, 20, 30) with offsets (1, 2, 3) becomes (-(10 +
        // 1), -(30 + 2), -(20 + 3)): y and z trade places before the offsets are added. Mirroring
        // turns x into 11 - 2 x 100 = -189.
        f32 row3[3];
        f32 row1[3], row2[3];  // up and direction rows from up (0, 1, 0) and direction (0, 0, 1)
    };
    // Scene (10, 20, 30) at scale 2; offsets (1, 2, 3) in world mode; view x 100.
    const std::vector<Case> cases = {
        {"own camera", false, false, 0.0f, true, {-10.0f, 20.0f, -30.0f}, {0, -2, 0}, {0, 0, 2}},
        {"world", true, false, 1000.0f, true, {-11.0f, -32.0f, -23.0f}, {0, 0, 2}, {0, 2, 0}},
        {"world mirrored", true, true, 1000.0f, true, {-189.0f, -32.0f, -23.0f}, {0, 0, 2}, {0, 2, 0}},
        {"world culled", true, false, 40.0f, false, {}, {}, {}},
        {"world just inside", true, false, 41.0f, true, {-11.0f, -32.0f, -23.0f}, {0, 0, 2}, {0, 2, 0}},
    };
    // The culled pair brackets the limit. The placed point (-11, -32, -23) is 40.9 from the
    // origin, so radius 40 drops it and 41 keeps it.
    InChild([&](ChildChecks& check) {
        for (const Case& c : cases) {
            check.Case(c.name);
            Fresh();
            D_800B3328 = c.world ? 1 : 0;
            D_80091FCC = c.mirrored ? 1 : 0;
            D_8018D634 = 1.0f, D_8018D638 = 2.0f, D_8018D63C = 3.0f;
            D_8018D640 = c.radius;
            D_8018D3E8.pos[0] = 100.0f;
            SceneChannel& e = Add(35);
            e.pos[0] = 10.0f, e.pos[1] = 20.0f, e.pos[2] = 30.0f;
            e.scale = 2.0f;
            const u32 start = D_80173CC0;
            const s32 drawn = func_800A194C(Word(e));
            const auto cmds = After(start);
            CHILD_CHECK_EQ(check, drawn, c.drawn ? 1 : 0);
            // The slot is taken before the distance test, so a culled element still uses one up.
            CHILD_CHECK_EQ(check, D_8017C118, 1);
            // A culled element must write no command at all; there is then no matrix to look at.
            if (!c.drawn) {
                CHILD_CHECK(check, cmds.empty());
                continue;
            }
            CHILD_CHECK(check, cmds.back().w0 == kLoadModel && cmds.back().w1 == D_8017C7F0);
            const Float4 m = Fixed(D_8017C7F0);
            for (int i = 0; i < 3; ++i) CHILD_CHECK_NEAR(check, m.m[3][i], c.row3[i], 2e-3f);
            for (int i = 0; i < 3; ++i) CHILD_CHECK_NEAR(check, m.m[1][i], c.row1[i], 2e-3f);
            for (int i = 0; i < 3; ++i) CHILD_CHECK_NEAR(check, m.m[2][i], c.row2[i], 2e-3f);
            // Scaled rows, orthogonal.
            for (int r = 0; r < 3; ++r) {
                // Each axis row must be as long as the element's scale, 2, whatever axes were
                // swapped or negated.
                const f32 len = std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]);
                CHILD_CHECK_NEAR(check, len, 2.0f, 1e-3f);
            }
        }
        check.Case("mirrored: scene x 10 with view x 100 lands at -190");
        Fresh();
        D_800B3328 = 1;
        D_80091FCC = 1;
        // Without offsets the mirror stands alone: 10 - 2 x 100 = -190.
        D_8018D634 = D_8018D638 = D_8018D63C = 0.0f;
        D_8018D640 = 1000.0f;
        D_8018D3E8.pos[0] = 100.0f;
        SceneChannel& e = Add(35);
        e.pos[0] = 10.0f;
        func_800A194C(Word(e));
        CHILD_CHECK_NEAR(check, Fixed(D_8017C7F0).m[3][0], -190.0f, 1e-3f);
    });
}

// Reads the whole command sequence of one bike, from its model matrix to the last pop.
TEST(ScenePass, BikePartsArePushedAndPoppedAboutTheirPivots) {
    InChild([](ChildChecks& check) {
        Fresh();
        // Element 13 takes its model from the selected slot, so the same number is used for the
        // slot and the tag.
        D_800B3320 = 5;
        D_801822E0[5] = BikeModel(0x70000, 5);
        SceneChannel& b = Add(13);
        b.pos[0] = 7.0f;
        const auto cmds = Pass();
        const u32 parts = D_8017C7F0, look = GameWord(D_8017C1B0);
        // Three part matrices and the model matrix make four slots, and one look-at record is
        // used.
        CHILD_CHECK_EQ(check, D_8017C118, 4);
        CHILD_CHECK_EQ(check, D_8017C114, 1);
        CHILD_CHECK_EQ(check, D_8018D644, Word(b));
        CHILD_CHECK(check, D_8018D648[0] == 7.0f && D_8018D648[1] == 0.0f);
        // From the model matrix on.
        size_t at = 0;
        while (at < cmds.size() && cmds[at].w0 != kLoadModel) ++at;
        // The parts' matrices take slots 0 to 2 and the model matrix slot 3, although it is the
        // first one loaded.
        CHILD_CHECK(check, at < cmds.size() && cmds[at].w1 == parts + 3 * 128);
        const std::vector<DlCommand> tail(cmds.begin() + long(at) + 1, cmds.end());
        CHILD_CHECK_EQ(check, tail.size(), 16u);
        // The fixed indexes below are only valid with all 16 commands present.
        if (tail.size() != 16) return;
        CHILD_CHECK(check, tail[0].w0 == 0xDC08000A && tail[0].w1 == look);
        CHILD_CHECK(check, tail[1].w0 == 0xDC08030A && tail[1].w1 == look + 16);
        const u32 empty = tail[2].w1;
        // Segments 4, 6, 7 and 8 all point to one list whose first command ends it, so a model's
        // calls through them return at once.
        const u32 segs[4] = {0xDB060010, 0xDB060018, 0xDB06001C, 0xDB060020};
        for (int i = 0; i < 4; ++i) CHILD_CHECK(check, tail[2 + i].w0 == segs[i] && tail[2 + i].w1 == empty);
        CHILD_CHECK_EQ(check, GamePtr<u32>(empty)[0], 0xDF000000u);
        const std::vector<DlCommand> rest(tail.begin() + 6, tail.end());
        // The body's matrix is multiplied in without a push, so it stays in force for both parts.
        // Each part then pushes its own, draws and pops 64 bytes, one matrix, so the second does
        // not inherit the first's.
        const std::vector<DlCommand> want = {
            {0xE200001C, 0xC8103078},  {0xFC127FFF, 0xFFFFF238}, {0xDA380001, parts},
            {0xDE000000, 0xB0D705},    {0xDA380000, parts + 128}, {0xDE000000, 0xB1D705},
            {0xD8380002, 64},          {0xDA380000, parts + 256}, {0xDE000000, 0xB2D705},
            {0xD8380002, 64}};
        CHILD_CHECK(check, rest == want);
        const Float4 mid = Fixed(parts), front = Fixed(parts + 128), rear = Fixed(parts + 256);
        // The body is moved by minus the midpoint of the pivots: (2 - 2) / 2, (4 + 8) / 2 and (30
        // - 10) / 2 give (0, -6, -10).
        CHILD_CHECK(check, mid.m[3][0] == 0.0f && mid.m[3][1] == -6.0f && mid.m[3][2] == -10.0f);
        CHILD_CHECK(check, front.m[3][0] == 2.0f && front.m[3][1] == 4.0f && front.m[3][2] == 30.0f);
        CHILD_CHECK(check, rear.m[3][0] == -2.0f && rear.m[3][1] == 8.0f && rear.m[3][2] == -10.0f);
    });
}

// Covers which model each bike element uses, what happens when a model or look-at record is
// lacking, and the shake of element 39.
TEST(ScenePass, BikeModelSlotsShakeAndEmptySlots) {
    struct Case {
        s32 element, selected;
        u32 slot;  // of D_801822E0; 99 none
    };
    // Elements from 14 on count up from slot 0, so 23 uses 9. Element 39 uses slot 0 whatever is
    // selected, and a selection of 30 finds no model.
    const std::vector<Case> cases = {{13, 5, 5}, {13, 30, 99}, {14, 0, 0}, {23, 0, 9}, {39, 3, 0}};
    InChild([&](ChildChecks& check) {
        for (const Case& c : cases) {
            check.Case("element " + std::to_string(c.element) + ", selected " + std::to_string(c.selected));
            Fresh();
            D_800B3320 = c.selected;
            // Every slot is filled with its own tag, so a wrong slot shows as a wrong list word
            // instead of nothing drawn.
            for (u32 i = 0; i < 26; ++i) D_801822E0[i] = BikeModel(0x70000 + 0x100 * i, i);
            Add(c.element);
            const auto cmds = Pass();
            CHILD_CHECK_EQ(check, Has(cmds, 0xDE000000, 0xB0D700 + c.slot), c.slot != 99);
            // A drawn bike calls three lists, the body and its two parts.
            CHILD_CHECK_EQ(check, CountOf(cmds, 0xDE000000), c.slot != 99 ? 3u : 0u);
        }
        check.Case("an empty slot draws nothing after its matrix");
        Fresh();
        SceneChannel& b = Add(14);
        auto cmds = Pass();
        CHILD_CHECK(check, !cmds.empty() && cmds.back().w0 == kLoadModel);
        // The channel is noted as the current bike even though its model slot is empty.
        CHILD_CHECK_EQ(check, D_8018D644, Word(b));

        check.Case("no look-at record left");
        Fresh();
        D_801822E0[0] = BikeModel(0x70000, 0);
        // All look-at records count as used. The bike must still be drawn, only without the
        // look-at commands.
        D_8017C114 = 25;
        Add(14);
        cmds = Pass();
        CHILD_CHECK_EQ(check, CountOf(cmds, 0xDC08000A), 0u);
        CHILD_CHECK_EQ(check, CountOf(cmds, 0xDE000000), 3u);

        struct Shake {
            f32 scale;
            s32 roll;
        };
        // Scale 0 is included because the bike must still be drawn at full size then.
        for (const Shake& k : {Shake{2.0f, 0}, Shake{2.0f, 255}, Shake{0.0f, 0}}) {
            const s32 roll = k.roll;
            check.Case("element 39 at scale " + std::to_string(k.scale) + ", roll " + std::to_string(roll));
            Fresh();
            D_801822E0[0] = BikeModel(0x70000, 0);
            zp2test::gRolls.assign(3, roll);
            SceneChannel& s = Add(39);
            s.scale = k.scale;
            s.pos[0] = 10.0f, s.pos[1] = 20.0f, s.pos[2] = 30.0f;
            cmds = Pass();
            // Each axis moves by (roll - 128) / 100: -1.28 for roll 0 and 1.27 for roll 255.
            const f32 moved = f32(roll - 128) * 0.01f;
            const Float4 m = Fixed(D_8017C7F0 + 3 * 128);
            CHILD_CHECK_NEAR(check, m.m[3][0], -(10.0f + moved), 2e-3f);
            CHILD_CHECK_NEAR(check, m.m[3][1], 20.0f + moved, 2e-3f);
            CHILD_CHECK_NEAR(check, m.m[3][2], -(30.0f + moved), 2e-3f);
            // Drawn at scale 1, then put back.
            CHILD_CHECK_NEAR(check, m.m[0][0] * m.m[0][0] + m.m[0][1] * m.m[0][1] + m.m[0][2] * m.m[0][2], 1.0f, 1e-3f);
            // The shake and the scale of 1 are lent for the draw only. If they stayed in the
            // channel, the offsets would add up from pass to pass.
            CHILD_CHECK(check, s.scale == k.scale && s.pos[0] == 10.0f && s.pos[1] == 20.0f && s.pos[2] == 30.0f);
            // The noted position is the one without the shake, so things placed by it stay steady.
            CHILD_CHECK(check, D_8018D648[0] == 10.0f && D_8018D648[2] == 30.0f);
        }
        check.Case("element 39 culled keeps its saved place");
        Fresh();
        D_801822E0[0] = BikeModel(0x70000, 0);
        D_800B3328 = 1;
        // The bike lies about 10 units out, so a radius of 1 culls it and the draw leaves early.
        // The saved scale and position must be put back on that path too.
        D_8018D640 = 1.0f;
        zp2test::gRolls.assign(3, 0);
        SceneChannel& s = Add(39);
        s.scale = 2.0f;
        s.pos[0] = 10.0f;
        cmds = Pass();
        CHILD_CHECK(check, s.scale == 2.0f && s.pos[0] == 10.0f && s.pos[1] == 0.0f);
        // Unlike a bike with an empty slot, a culled one is not noted as current.
        CHILD_CHECK_EQ(check, D_8018D644, 0u);
    });
}

// Checks which row, animation and frame reach the pose call, and the matrix and render state
// written around it.
TEST(ScenePass, RidersPoseWithoutThePlayerCache) {
    struct Case {
        s32 element, selected, kind;
        u64 animation;  // func_800A1030's answer
        bool posed;
        s32 row, wantAnimation, wantFrame;
    };
    // Selections of 13 and above count from 0 again, so 15 gives row 2. Element 34 gives 34 - 25 =
    // 9. Kind 0 uses animation 5 at frame 0 without asking for one, and an answer of 0 skips the
    // pose.
    const std::vector<Case> cases = {
        {24, 15, 0, 9, true, 2, 5, 0},
        {24, 4, 2, 7, true, 4, 7, 1234},
        {25, 4, 4, 0, false, 0, 0, 0},
        {34, 0, 1, 3, true, 9, 3, 1234},
    };
    InChild([&](ChildChecks& check) {
        for (const Case& c : cases) {
            check.Case("element " + std::to_string(c.element) + ", kind " + std::to_string(c.kind));
            Fresh();
            D_800B3320 = c.selected;
            zp2test::SetAnswers("func_800A1030", {c.animation});
            SceneChannel& r = Add(c.element);
            r.stateKind = c.kind;
            // The clock is passed on as the frame unchanged, except for kind 0, where frame 0 must
            // appear instead.
            r.animClock = 1234;
            const auto cmds = Pass();
            const auto posed = zp2test::WatchedCalls("func_800AE674");
            CHILD_CHECK_EQ(check, posed.size(), c.posed ? 1u : 0u);
            if (c.posed && !posed.empty()) {
                CHILD_CHECK_EQ(check, s64(posed[0].args[0]), c.row);
                CHILD_CHECK_EQ(check, s64(posed[0].args[1]), c.wantAnimation);
                CHILD_CHECK_EQ(check, s64(posed[0].args[2]), c.wantFrame);
                // A player number of -1 keeps these poses out of any player's cached one.
                CHILD_CHECK_EQ(check, s64(posed[0].args[3]), -1);
            }
            CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_800A1030").size(), c.kind != 0 ? 1u : 0u);
            // The model matrix, then the pose turned and shrunk into it.
            CHILD_CHECK_EQ(check, D_8017C118, 2);
            const Float4 turn = Fixed(D_8017C7F0 + 128);
            CHILD_CHECK(check, Has(cmds, 0xDA380001, D_8017C7F0 + 128));
            // Half-turned twice and shrunk: a diagonal of plus or minus 0.2.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    CHILD_CHECK_NEAR(check, std::fabs(turn.m[i][j]), i == j ? 0.2f : 0.0f, 1e-4f);
            // One-cycle mode with lighting switched on, and then the render mode and colour
            // combiner. It must directly follow the matrix, before the pose is drawn.
            const std::vector<DlCommand> state = {{0xE7000000, 0},          {0xE3000A01, 0},
                                                  {0xE3001001, 0x8000},     {0xD9FFFFFF, 0x00020400},
                                                  {0xE200001C, 0x00552078}, {0xFC127E24, 0xFFFFF3F9}};
            size_t at = 0;
            while (at < cmds.size() && !(cmds[at].w0 == 0xDA380001)) ++at;
            // The bounds test comes first, so the range is not formed when fewer than six commands
            // follow the matrix.
            CHILD_CHECK(check, at + 7 <= cmds.size() &&
                                   std::vector<DlCommand>(cmds.begin() + long(at) + 1,
                                                          cmds.begin() + long(at) + 7) == state);
            // Two-cycle mode has to be back at the end, since later elements rely on the pass's
            // opening state. This holds even for the case that draws no pose.
            CHILD_CHECK(check, cmds.size() >= 2 && cmds[cmds.size() - 2].w0 == 0xE7000000 &&
                                   cmds.back().w0 == 0xE3000A01 && cmds.back().w1 == 0x00100000);
        }
    });
}

// Checks the two sky layers, the arguments they get and the state put back after them.
TEST(ScenePass, SkyDrawsItsLayersAndRestoresTheState) {
    struct Case {
        u8 p1, p3;
        f32 scale;
        bool band, layer, any;
    };
    // A layer's strength is (255 - parameter) x scale: (255 - 55) x 0.5 = 100 and (255 - 15) x 2 =
    // 480, which is not cut to 255. At 255 a layer is left out, and at a scale of 0.005 the whole
    // sky is.
    const std::vector<Case> cases = {{255, 255, 1.0f, false, false, true},
                                     {55, 255, 0.5f, true, false, true},
                                     {255, 15, 2.0f, false, true, true},
                                     {0, 0, 0.005f, false, false, false}};
    InChild([&](ChildChecks& check) {
        for (const Case& c : cases) {
            check.Case("p1 " + std::to_string(c.p1) + ", p3 " + std::to_string(c.p3));
            Fresh();
            D_8018D3E8.fov = 40.0f;
            // The colour a camera would have left behind. No camera runs here, so the values are
            // set by hand and must reach both layer calls.
            D_8018D61C = 1, D_8018D620 = 2, D_8018D624 = 3;
            SceneChannel& s = Add(11);
            s.params[0] = 2, s.params[1] = c.p1, s.params[2] = 3, s.params[3] = c.p3;
            s.scale = c.scale;
            const auto cmds = Pass();
            const auto band = zp2test::WatchedCalls("func_800AAEFC");
            const auto layer = zp2test::WatchedCalls("func_800AAFD0");
            CHILD_CHECK_EQ(check, band.size(), c.band ? 1u : 0u);
            CHILD_CHECK_EQ(check, layer.size(), c.layer ? 1u : 0u);
            // The skipped sky must not even write its closing state, as it changed nothing.
            if (!c.any) {
                CHILD_CHECK(check, cmds.empty());
                continue;
            }
            if (c.band && !band.empty()) {
                const std::vector<u64> want = {2, 100, GameWord(D_8017C968), D_8018D610, 1, 2, 3, 0, 0,
                                               zp2test::FloatArg(40.0f)};
                CHILD_CHECK(check, band[0].args == want);
            }
            if (c.layer && !layer.empty()) {
                const std::vector<u64> want = {3, 480, D_8018D610, 1, 2, 3, 0, 0, zp2test::FloatArg(40.0f)};
                CHILD_CHECK(check, layer[0].args == want);
            }
            // Undoes what the sky changed, ending with the full projection. Without that last
            // load, the next elements would be drawn with the rotation-only matrix.
            const std::vector<DlCommand> restore = {
                {0xE7000000, 0},          {0xD7000002, 0x80008000}, {0xE3000A01, 0x00100000},
                {0xE3001001, 0x8000},     {0xE200001C, 0xC8103078}, {0xD9FFFFFF, 0x00210405},
                {kLoadProjection, 0x11110}};
            // Seven closing commands and at least the sky's own projection load before them.
            CHILD_CHECK(check, cmds.size() >= 8 &&
                                   std::vector<DlCommand>(cmds.end() - 7, cmds.end()) == restore);
            // The rotation-only projection before the second layer.
            size_t sky = 0;
            while (sky < cmds.size() && cmds[sky].w0 != kLoadProjection) ++sky;
            // The sky uses the projection without the camera's position, so it does not move as
            // the camera travels.
            CHILD_CHECK(check, sky < cmds.size() && cmds[sky].w1 == 0x22220);
            const std::vector<u32> marks = Markers(cmds);
            if (c.layer) CHILD_CHECK(check, !marks.empty() && marks.back() == 0xA6);
        }
    });
}
