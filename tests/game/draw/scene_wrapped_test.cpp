// The level objects a scene wraps, drawn through their channel: catch-up,
// placement, the fields each element writes, the projections around the
// object's list; the screen tint; the exhaust flames and their glows. The
// objects are test blocks whose update counts and whose draw records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/draw/draw.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "tests/game/draw/frame_fixture.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

namespace {

using zp2test::ChildChecks;
using zp2test::DlCommand;

// The game calls an object's update and draw as plain functions, so the stubs can report only
// through globals: CountUpdate adds to this and RecordDraw appends to sDraws. Fresh resets both,
// so a check sees what has run since the last Fresh.
s32 sUpdates = 0;
// A copy taken at the moment of the draw. It can't be read from the object afterwards: the exhaust
// code draws one object twice at different places, and D_800B2A20 is back at 0 once the wrapped
// draw returns.
struct DrawSeen {
    u32 view, object;
    s32 parity, sceneFlag;
    f32 pos[3];
};
std::vector<DrawSeen> sDraws;

void CountUpdate(u32, u32) { ++sUpdates; }
void RecordDraw(u32 view, u32 object, s32 parity) {
    GameObject& o = *GamePtr<GameObject>(object);
    sDraws.push_back({view, object, parity, D_800B2A20, {o.pos[0], o.pos[1], o.pos[2]}});
    // Numbers the list by draw: the first draw after a clear leaves 0xD15701, the second 0xD15702.
    // A check on the commands can then tell which draw's list was called, and that the word was
    // read after the draw had set it.
    o.displayList = 0xD15700u + u32(sDraws.size());
}

// Builds a zeroed object in test memory whose callbacks are the stubs above, and returns its game
// address. The same offset gives the same address, so a reference taken to an earlier object there
// sees the new one after a second call.
u32 Object(u32 offset, u32 bytes = 320) {
    const u32 o = zp2test::TestWord(offset);
    std::memset(GamePtr(o), 0, bytes);
    GamePtr<GameObject>(o)->update = GameWord(reinterpret_cast<void*>(&CountUpdate));
    GamePtr<GameObject>(o)->draw = GameWord(reinterpret_cast<void*>(&RecordDraw));
    return o;
}

u32 ChannelWord() { return zp2test::TestWord(0x8000); }
SceneChannel& Ch() { return *GamePtr<SceneChannel>(ChannelWord()); }

// Puts the frame, the channel and the globals the draws read into one known state. The channel
// ends with no object and objectFrame 0; a case that wants an object sets it afterwards. The
// emitter word D_8018D644 is not touched here, so the exhaust cases set it themselves.
void Fresh(s32 element) {
    drawtest::StartFrame();
    D_8017C7F0 = zp2test::TestWord(0x340000);
    D_8017C118 = 0;
    std::memset(&Ch(), 0, sizeof(SceneChannel));
    Ch().element = s16(element);
    Ch().scale = 1.0f;
    // Three different values, so that a swapped axis or a lost sign shows: the checks expect (1,
    // 2, 3) to arrive as (-1, -3, -2).
    Ch().pos[0] = 1.0f, Ch().pos[1] = 2.0f, Ch().pos[2] = 3.0f;
    Ch().dir[0] = 0.0f, Ch().dir[1] = 0.6f, Ch().dir[2] = 0.8f;
    Ch().up[0] = 1.0f;
    Ch().params[0] = 100, Ch().params[1] = 0, Ch().params[2] = 200, Ch().params[3] = 64;
    // The current frame. A channel's objectFrame is measured against it, so objectFrame 480 means
    // 20 behind.
    D_80091E74 = 500;
    // Reaches the object's draw as its parity argument, where the first test expects 1.
    D_80091E70 = 1;
    D_800B2A20 = 0;
    D_8018D610 = zp2test::TestWord(0x7000);
    std::memset(GamePtr(D_8018D610), 0, sizeof(ViewRecord));
    // Two made-up matrix addresses, different so that the command checks can tell which projection
    // is loaded before the object's list and which after it.
    D_8018D614 = 0xF0110;
    D_8018D618 = 0xF0220;
    D_8018D628 = 0;
    sUpdates = 0;
    sDraws.clear();
}

// Elements 68 and 72 share one function, which tells them apart by the channel's element; the
// checks on colour and alpha below show the difference.
void (*WrappedDrawOf(s32 element))(u32) {
    switch (element) {
    case 67: return func_8009FFEC;
    case 68:
    case 72: return func_800A01CC;
    case 69: return func_800A0B50;
    case 70: return func_800A0E2C;
    case 71: return func_800A08C8;
    default: return func_800A05BC;
    }
}

}  // namespace

TEST(SceneWrapped, CatchUpThenPlaceDrawAndSwitchProjections) {
    struct Case {
        s32 behind, updates, frameAfter;
    };
    // Up to 6 frames behind, the object gets one update for each missed frame; from 7 on it gets a
    // single update and jumps to the current frame. An object ahead of the clock, as with -4
    // (objectFrame 504), is neither updated nor set back.
    const std::vector<Case> cases = {{20, 1, 500}, {7, 1, 500}, {6, 6, 500}, {3, 3, 500}, {0, 0, 500}, {-4, 0, 504}};
    auto r = zp2test::RunGameThread([&] {
        zp2test::GameCore core;
        ChildChecks check;
        // Elements 67 and 70 are left to the next test since they follow other rules: 67 updates
        // once a draw whatever the frame, and 70 appends no commands. Element 72 runs the same
        // function as 68.
        for (s32 element : {68, 69, 71}) {
            for (const Case& c : cases) {
                check.Case("element " + std::to_string(element) + ", " + std::to_string(c.behind) + " behind");
                Fresh(element);
                Ch().object = Object(0x10000);
                Ch().objectFrame = 500 - c.behind;
                const u32 start = D_80173CC0;
                WrappedDrawOf(element)(ChannelWord());
                CHILD_CHECK_EQ(check, sUpdates, c.updates);
                CHILD_CHECK_EQ(check, Ch().objectFrame, c.frameAfter);
                CHILD_CHECK_EQ(check, sDraws.size(), 1u);
                // A failed check does not leave the body, so without this the next line would
                // index an empty vector.
                if (sDraws.empty()) continue;
                const DrawSeen& d = sDraws[0];
                CHILD_CHECK(check, d.view == D_8018D610 && d.object == Ch().object && d.parity == 1 && d.sceneFlag == 1);
                CHILD_CHECK(check, d.pos[0] == -1.0f && d.pos[1] == -3.0f && d.pos[2] == -2.0f);
                // The flag was 1 inside the draw and must be 0 again on return, or whatever is
                // drawn next would still see it set.
                CHILD_CHECK_EQ(check, D_800B2A20, 0);
                const auto cmds = zp2test::AppendedCommands(start);
                // 0xDA380007 loads a projection matrix and 0xDE000000 calls a display list. The
                // D_8018D618 matrix holds for the object's list alone, and the D_8018D614 one is
                // put back after it.
                CHILD_CHECK(check, (cmds == std::vector<DlCommand>{{0xDA380007, 0xF0220}, {0xDE000000, 0xD15701},
                                                                   {0xDA380007, 0xF0110}}));
            }
        }
        // A channel whose spawner had no room holds no object: nothing at all.
        for (s32 element : {67, 68, 69, 70, 71, 72}) {
            check.Case("no object, element " + std::to_string(element));
            Fresh(element);
            const u32 start = D_80173CC0;
            WrappedDrawOf(element)(ChannelWord());
            CHILD_CHECK_EQ(check, zp2test::AppendedCommands(start).size(), 0u);
            // One sum covers both: no draw and no update may reach a null object.
            CHILD_CHECK_EQ(check, sDraws.size() + size_t(sUpdates), 0u);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(SceneWrapped, EachElementWritesItsObjectsFields) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        check.Case("68: a plume");
        Fresh(68);
        Ch().scale = 2.0f;
        Ch().object = Object(0x10000);
        func_800A01CC(ChannelWord());
        const SmokePlume& p = *GamePtr<SmokePlume>(Ch().object);
        CHILD_CHECK(check, p.colour1[0] == 255 && p.colour1[1] == 255 && p.colour1[2] == 255 && p.colour1[3] == 255);
        CHILD_CHECK(check, p.colour2[0] == 100 && p.colour2[1] == 0 && p.colour2[2] == 200);
        // The plume is as long as the channel's scale and half as wide: scale 2 gives (1, 2, 1).
        CHILD_CHECK(check, p.scale[0] == 1.0f && p.scale[1] == 2.0f && p.scale[2] == 1.0f);
        // The direction times the scale with y and z exchanged: (0, 0.6, 0.8) at scale 2 becomes
        // (0, 1.6, 1.2). Unlike the position, it is not negated.
        CHILD_CHECK(check, p.facing[0] == 0.0f && p.facing[1] == 1.6f && p.facing[2] == 1.2f);

        check.Case("72 at roll 45: half way to white");
        Fresh(72);
        // The size of the roll counts and not its sign. 45 of 90 degrees is one half, so red goes
        // from 100 to 100 + 155 / 2 = 177, cut down from 177.5, while both alphas fall from 255 to
        // 127.
        Ch().roll = -45.0f;
        Ch().object = Object(0x10000);
        func_800A01CC(ChannelWord());
        const SmokePlume& w = *GamePtr<SmokePlume>(Ch().object);
        CHILD_CHECK(check, w.colour2[0] == 177 && w.colour2[1] == 127 && w.colour2[2] == 227);
        CHILD_CHECK(check, w.colour1[3] == 127 && w.colour2[3] == 127);
        Fresh(72);
        Ch().roll = 200.0f;
        Ch().object = Object(0x10000);
        func_800A01CC(ChannelWord());
        // A roll past 90 is held at the full effect: white, with alpha 0. The reference w still
        // serves because Object built the new plume at the same offset.
        CHILD_CHECK(check, w.colour2[0] == 255 && w.colour2[2] == 255 && w.colour1[3] == 0);

        check.Case("69: a billboard, after the shared animator");
        Fresh(69);
        Ch().scale = 4.0f;
        Ch().object = Object(0x10000);
        D_8018D628 = Object(0x20000);
        // Three frames behind the clock at 500, so the shared animator catches up by three
        // updates. The billboard's objectFrame is 0 after Fresh, which is far enough behind to
        // give it a single one.
        D_8018D62C = 497;
        func_800A0B50(ChannelWord());
        const FlameBillboard& b = *GamePtr<FlameBillboard>(Ch().object);
        CHILD_CHECK(check, b.colour[0] == 100 && b.colour[2] == 200);
        CHILD_CHECK(check, b.size[0] == 2.0f && b.size[1] == 4.0f && b.size[2] == 2.0f);
        CHILD_CHECK(check, b.up[0] == 0.0f && b.up[1] == 0.8f && b.up[2] == 0.6f);
        CHILD_CHECK_EQ(check, sUpdates, 4);  // three for the animator, one for the billboard
        // The animator has to come first, as its state must be current before a billboard is
        // drawn.
        CHILD_CHECK(check, sDraws.size() == 2 && sDraws[0].object == D_8018D628 && sDraws[1].object == Ch().object);
        CHILD_CHECK_EQ(check, D_8018D62C, 500);
        // An animator already current is not drawn again.
        Ch().objectFrame = 499;
        // Drops the two records of the first call, so that the count below is the second call's
        // alone.
        sDraws.clear();
        func_800A0B50(ChannelWord());
        CHILD_CHECK(check, sDraws.size() == 1 && sDraws[0].object == Ch().object);

        check.Case("70: a glow, drawn by the glow list");
        // The limit itself counts as visible: 0.9 marks the glow occluded, and 0.95 exactly does
        // not.
        for (f32 scale : {0.9f, 0.95f}) {
            Fresh(70);
            Ch().scale = scale;
            Ch().object = Object(0x10000);
            const u32 start = D_80173CC0;
            func_800A0E2C(ChannelWord());
            const LightGlow& g = *GamePtr<LightGlow>(Ch().object);
            CHILD_CHECK_EQ(check, g.views[0].occluded, scale < 0.95f ? 1 : 0);
            // Here sunDir takes the channel's position, not its direction: (1, 2, 3) arrives as
            // (-1, -3, -2).
            CHILD_CHECK(check, g.sunDir[0] == -1.0f && g.sunDir[1] == -3.0f && g.sunDir[2] == -2.0f);
            CHILD_CHECK(check, g.colour[0] == 100 && g.colour[2] == 200 && g.kind == 64);
            // The object's draw has run, yet its list must not be called from here, since the glow
            // list takes care of that.
            CHILD_CHECK_EQ(check, zp2test::AppendedCommands(start).size(), 0u);
            CHILD_CHECK_EQ(check, sDraws.size(), 1u);
        }

        check.Case("71: a disc");
        Fresh(71);
        Ch().scale = 0.5f;
        Ch().params[3] = 0xC0;  // -64 as a signed byte
        Ch().object = Object(0x10000);
        func_800A08C8(ChannelWord());
        const PlacedDisc& d = *GamePtr<PlacedDisc>(Ch().object);
        // The direction as whole numbers with y and z exchanged: 0.8 becomes 1600 and 0.6 becomes
        // 1200.
        CHILD_CHECK(check, d.facing[0] == 0 && d.facing[1] == 1600 && d.facing[2] == 1200);
        // The scale is multiplied by 8, so 0.5 gives 4. The fourth parameter is read as signed and
        // divided by 64, so -64 gives -1; read as unsigned, 0xC0 would give 3.
        CHILD_CHECK(check, d.scale == 4.0f && d.spinPerTick == -1.0f);
        CHILD_CHECK(check, d.envColour[0] == 100 && d.primColour[2] == 200);

        check.Case("67: an image, updated once a draw");
        Fresh(67);
        Ch().scale = 1.5f;
        Ch().params[3] = 3;
        Ch().object = Object(0x10000);
        // Ten frames behind. The catch-up rule would give one update on the first draw, none on
        // the second, and move this to 500; element 67 must instead update on both draws and leave
        // it at 490.
        Ch().objectFrame = 490;
        func_8009FFEC(ChannelWord());
        func_8009FFEC(ChannelWord());
        const PlacedImage& im = *GamePtr<PlacedImage>(Ch().object);
        CHILD_CHECK_EQ(check, sUpdates, 2);
        CHILD_CHECK_EQ(check, Ch().objectFrame, 490);
        // The fourth parameter picks the image in steps of 512 bytes: 3 * 512 = 1536.
        CHILD_CHECK_EQ(check, im.image, GameWord(D_800B4DC0) + 1536u);
        CHILD_CHECK(check, im.scale == 1.5f && im.colour[0] == 100 && im.colour[2] == 200);
        CHILD_CHECK(check, im.pos[0] == -1.0f && im.pos[1] == -3.0f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(SceneWrapped, TheTintCoversTheScreenAboveScaleOne) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        for (f32 scale : {1.5f, 1.0f, 0.5f, 2.0f}) {
            check.Case("scale " + std::to_string(scale));
            Fresh(73);
            Ch().scale = scale;
            const u32 start = D_80173CC0;
            func_800A05BC(ChannelWord());
            const auto cmds = zp2test::AppendedCommands(start);
            // Scale 1 is the point of no tint, so at 1 and below nothing at all may be appended,
            // not even a mode change.
            if (scale <= 1.0f) {
                CHILD_CHECK_EQ(check, cmds.size(), 0u);
                continue;
            }
            u32 prim = 0, rect = 0;
            for (const auto& c : cmds) {
                // 0xFA sets the primitive colour. 0xE4 is the textured rectangle, whose first word
                // holds the lower right corner.
                if (c.Opcode() == 0xFA) prim = c.w1;
                if (c.Opcode() == 0xE4) rect = c.w0;
            }
            // Red 100, green 0 and blue 200 come from the parameters. The alpha is the part of the
            // scale above 1 times 255: 1.5 gives 127.5, cut to 127, and 2 gives 255.
            CHILD_CHECK_EQ(check, prim, 0x6400C800u | (scale == 1.5f ? 127u : 255u));
            // Corners are in quarter pixels, hence the shifts by 2: (319, 239) is the last pixel
            // of a 320 by 240 screen.
            CHILD_CHECK_EQ(check, rect, 0xE4000000u | (319u << 2) << 12 | (239u << 2));
            CHILD_CHECK(check, cmds.back().w0 == 0xE3000A01 && cmds.back().w1 == 0x00100000);  // two cycles again
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(SceneExhaust, FlamesAtBothExhaustsAndTheirGlows) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        // Bike slot 0: pivots about (0, 10, 0); exhausts P and Q.
        const u32 model = zp2test::TestWord(0x30000);
        std::memset(GamePtr(model), 0, sizeof(VehicleModel));
        VehicleModel& m = *GamePtr<VehicleModel>(model);
        // The pivot is the middle of the two points, (8 + 12) / 2 = 10 in y, and the pipe offsets
        // are measured from there.
        m.frontPoint[1] = 8.0f, m.rearPoint[1] = 12.0f;
        m.pipes[0][0] = 5.0f, m.pipes[0][1] = 11.0f, m.pipes[0][2] = -20.0f;   // P: side 5, up 1, back 20
        m.pipes[1][0] = -5.0f, m.pipes[1][1] = 13.0f, m.pipes[1][2] = -30.0f;  // Q
        D_801822E0[0] = model;
        const u32 emitter = zp2test::TestWord(0x9000);
        auto setEmitter = [&](s16 element) {
            SceneChannel& e = *GamePtr<SceneChannel>(emitter);
            std::memset(&e, 0, sizeof e);
            e.element = element;
            e.scale = 2.0f;
            // The flames are placed from D_8018D648 and not from this position. The 9 is a marker
            // that has to be found unchanged after the draw.
            e.pos[0] = 9.0f;
            e.dir[2] = 1.0f;  // along z, up y, side (dir x up) = -x
            e.up[1] = 1.0f;
            D_8018D644 = emitter;
            D_8018D648[0] = 100.0f, D_8018D648[1] = 200.0f, D_8018D648[2] = 300.0f;
        };
        // Counts the calls of the glow's display list D_800B4040 appended since start. Each
        // comparison adds 1 or 0.
        auto glows = [](u32 start) {
            s32 n = 0;
            for (const auto& c : zp2test::AppendedCommands(start)) n += c.w0 == 0xDE000000 && c.w1 == GameWord(D_800B4040);
            return n;
        };

        check.Case("no emitter, or scale 1.001");
        Fresh(42);
        Ch().scale = 1.5f;
        Ch().roll = 1.0f;
        Ch().object = Object(0x10000);
        // Scale and roll would both allow flames here, so the missing emitter alone has to stop
        // the draw.
        D_8018D644 = 0;
        u32 start = D_80173CC0;
        func_800A5888(ChannelWord());
        CHILD_CHECK_EQ(check, zp2test::AppendedCommands(start).size(), 0u);
        setEmitter(14);
        // A scale this little above 1 still counts as off. Start needs no refresh, since the call
        // before appended nothing.
        Ch().scale = 1.001f;
        func_800A5888(ChannelWord());
        CHILD_CHECK_EQ(check, zp2test::AppendedCommands(start).size(), 0u);

        check.Case("a flame at Q, then at P, and two glows");
        Fresh(42);
        setEmitter(14);
        Ch().scale = 1.5f;
        Ch().roll = 2.0f;
        Ch().object = Object(0x10000);
        // Already at the current frame, so no update comes in between.
        Ch().objectFrame = 500;
        start = D_80173CC0;
        func_800A5888(ChannelWord());
        CHILD_CHECK_EQ(check, sDraws.size(), 2u);
        if (sDraws.size() == 2) {
            // World (-x, -z, -y) of (100, 200, 300), then the offsets times the
            // emitter's scale 2 along dir (0, 1, 0), up (0, 0, 1), side (-1, 0, 0) in (x, z, y).
            const f32 q[3] = {-100.0f + 10.0f, -300.0f - 60.0f, -200.0f + 6.0f};
            const f32 p[3] = {-100.0f - 10.0f, -300.0f - 40.0f, -200.0f + 2.0f};
            for (int i = 0; i < 3; ++i) {
                CHILD_CHECK_NEAR(check, sDraws[0].pos[i], q[i], 1e-4f);
                CHILD_CHECK_NEAR(check, sDraws[1].pos[i], p[i], 1e-4f);
            }
            CHILD_CHECK_EQ(check, sDraws[0].sceneFlag, 1);
        }
        const FlameBillboard& b = *GamePtr<FlameBillboard>(Ch().object);
        // The flame's size is the emitter's scale divided by 8 on all three axes: 2 / 8 = 0.25.
        // The up vector below is the emitter's direction reversed, so the flame points backwards.
        CHILD_CHECK(check, b.size[0] == 0.25f && b.size[1] == 0.25f && b.size[2] == 0.25f);
        CHILD_CHECK(check, b.up[0] == 0.0f && b.up[1] == -1.0f && b.up[2] == 0.0f);
        CHILD_CHECK_EQ(check, glows(start), 2);
        const SceneChannel& e = *GamePtr<SceneChannel>(emitter);
        // The draw may borrow the emitter's channel for its own values, but must hand it back as
        // it was.
        CHILD_CHECK(check, e.scale == 2.0f && e.pos[0] == 9.0f && e.dir[2] == 1.0f);

        check.Case("no roll: the glows alone");
        Fresh(42);
        setEmitter(14);
        Ch().scale = 1.5f;
        // Fresh leaves the roll at 0, which turns off the flames but not the glows.
        Ch().object = Object(0x10000);
        start = D_80173CC0;
        func_800A5888(ChannelWord());
        CHILD_CHECK_EQ(check, sDraws.size(), 0u);
        CHILD_CHECK_EQ(check, glows(start), 2);

        check.Case("emitter 36: scale 7, turned round for the draw and back");
        Fresh(42);
        setEmitter(36);
        Ch().scale = 3.0f;
        Ch().roll = 1.0f;
        Ch().object = Object(0x10000);
        Ch().objectFrame = 500;
        func_800A5888(ChannelWord());
        // This emitter draws with scale 7 in place of its own 2, so the size is 7 / 8, and its
        // reversed direction makes the up vector +1 where emitter 14 gave -1. Both b and e still
        // refer to the same memory, rebuilt for this case.
        CHILD_CHECK(check, b.size[0] == 7.0f / 8.0f && b.up[1] == 1.0f);
        CHILD_CHECK(check, e.scale == 2.0f && e.dir[2] == 1.0f && e.pos[0] == 9.0f);

        check.Case("an empty model slot draws nothing");
        Fresh(42);
        // Emitter 14 finds its model in slot 0; emitter 15 looks in another slot, where no model
        // was placed. Neither flame nor glow may be drawn then, as the pipe positions come from
        // the model.
        setEmitter(15);
        Ch().scale = 1.5f;
        Ch().roll = 1.0f;
        Ch().object = Object(0x10000);
        start = D_80173CC0;
        func_800A5888(ChannelWord());
        CHILD_CHECK_EQ(check, zp2test::AppendedCommands(start).size(), 0u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}
