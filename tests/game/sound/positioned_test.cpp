// Sounds at a place heard from the views: the core's volume, pan, mix and
// pitch; the one-shots and the racer's own sounds; the loop keepers' rules
// with many sounds held.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/core/address.h"
#include "game/sound/sound.h"
#include "tests/game/sound/placed_fixture.h"
#include "zp2_data.h"

namespace {

using placed::Post;
using placed::Posts;
using placed::Vec3;
using zp2test::ChildChecks;

// What the core gave, with the caller's values going in.
struct Heard {
    // Volume is full at 0x10000, and pan runs from 0 on the left through 64 in the middle to 127
    // on the right.
    int32_t audible;
    float pitch;
    int32_t volume, pan, mix;
};
// The core reads and writes its values through game addresses, so the arguments go into a local
// struct whose field addresses are passed, and the struct is read back afterwards. A view of 0
// asks for the nearest view. Mix goes in as -1, a value no case expects, so a mix the core left
// unwritten would show.
Heard Core(u32 view, Vec3 at, Vec3 motion = {0, 0, 0}, float pitch = 1.0f, int32_t volume = 0x10000,
           int32_t pan = 64) {
    struct {
        float pitch;
        int32_t volume, pan, mix;
        float at[3], motion[3];
    } io{pitch, volume, pan, -1, {at.x, at.y, at.z}, {motion.x, motion.y, motion.z}};
    const s32 audible = func_8005D9BC(GameWord(&io.pitch), GameWord(&io.volume), GameWord(&io.pan), GameWord(&io.mix),
                                      view, GameWord(io.at), GameWord(io.motion));
    return {audible, io.pitch, io.volume, io.pan, io.mix};
}

// The view at the origin looking along +z, up +y.
ViewRecord& Forward() { return placed::View(0, {0, 0, 0}, {0, 0, 1}); }
u32 Word(const ViewRecord& v) { return GameWord(&v); }

// Volume falls in a straight line to nothing at 28,672 units: 7,168 away leaves three quarters,
// 0x10000 x 0.75 = 49152. Pan moves up to 64 either way with the sideways part of the direction,
// so 45 degrees to the right gives 64 + 45.25, cut to 109. Pitch is multiplied by 1 plus the
// closing speed over 384, with that factor held to at most 1.5 and the result to between 0.1 and
// 2.0.
TEST(PositionedSound, VolumePanPitchAndMixFromOneView) {
    placed::InChild([] {
        ChildChecks check;
        placed::Reset();
        Forward();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // With the view looking along +z and up +y, its right is -x, which is why the source on
        // the right has a negative x. The two pitch limits are reached from the given pitch: 1.5 x
        // 1.5 = 2.25 comes out as 2.0, and 0.15 x 0.5 = 0.075 as 0.1.
        struct Case {
            const char* name;
            Vec3 at, motion;
            float pitch;
            int32_t audible, volume, pan;
            float heardPitch;
        } cases[] = {
            {"7,168 ahead", {0, 0, 7168}, {0, 0, 0}, 1.0f, 1, 49152, 64, 1.0f},
            {"14,336 ahead: half", {0, 0, 14336}, {0, 0, 0}, 1.0f, 1, 32768, 64, 1.0f},
            {"21,504 ahead", {0, 0, 21504}, {0, 0, 0}, 1.0f, 1, 16383, 64, 1.0f},
            {"28,670 ahead", {0, 0, 28670}, {0, 0, 0}, 1.0f, 1, 4, 64, 1.0f},
            {"28,671 ahead: nothing", {0, 0, 28671}, {0, 0, 0}, 1.0f, 0, 0, 64, 1.0f},
            {"behind counts the same", {0, 0, -14336}, {0, 0, 0}, 1.0f, 1, 32768, 64, 1.0f},
            {"on the view's right", {-14336, 0, 0}, {0, 0, 0}, 1.0f, 1, 32768, 127, 1.0f},
            {"on its left", {14336, 0, 0}, {0, 0, 0}, 1.0f, 1, 32768, 0, 1.0f},
            {"half right", {-7168, 0, 7168}, {0, 0, 0}, 1.0f, 1, 42365, 109, 1.0f},
            {"closing at 192", {0, 0, 7168}, {0, 0, -192}, 1.0f, 1, 49152, 64, 1.5f},
            {"opening at 192", {0, 0, 7168}, {0, 0, 192}, 1.0f, 1, 49152, 64, 0.5f},
            {"closing at 384: the factor stays 1.5", {0, 0, 7168}, {0, 0, -384}, 1.0f, 1, 49152, 64, 1.5f},
            {"crossing the line of sight: no shift", {0, 0, 7168}, {300, 0, 0}, 1.0f, 1, 49152, 64, 1.0f},
            {"1.5 closing: at most 2.0", {0, 0, 7168}, {0, 0, -192}, 1.5f, 1, 49152, 64, 2.0f},
            {"0.15 opening: at least 0.1", {0, 0, 7168}, {0, 0, 192}, 0.15f, 1, 49152, 64, 0.1f},
            {"a position not a number", {nan, 0, 0}, {0, 0, 0}, 1.0f, 0, 0, 64, 1.0f},
        };
        // With one view in place, naming it and asking for the nearest must agree, so the whole
        // table runs both ways.
        for (const bool nearest : {false, true}) {
            for (const Case& c : cases) {
                check.Case(std::string(c.name) + (nearest ? ", nearest view" : ", view given"));
                const Heard h = Core(nearest ? 0 : Word(D_80090EA0[0]), c.at, c.motion, c.pitch);
                CHILD_CHECK_EQ(check, h.audible, c.audible);
                CHILD_CHECK_EQ(check, h.volume, c.volume);
                // For an inaudible sound the audible flag and the volume of 0 are the whole
                // promise; pan, mix and pitch are not compared.
                if (!c.audible) continue;
                CHILD_CHECK_EQ(check, h.pan, c.pan);
                CHILD_CHECK_EQ(check, h.mix, 0);
                CHECK_FLOAT(check, h.pitch, c.heardPitch);
            }
        }

        check.Case("the camera's own motion counts: moving toward the source");
        // The shift depends on relative speed. A camera moving at 192 toward a still source gives
        // 1.5, and a source moving away at the same 192 cancels it back to 1.0.
        placed::Put(D_80090EA0[0].motion, {0, 0, 192});
        CHECK_FLOAT(check, Core(0, {0, 0, 7168}).pitch, 1.5f);
        CHECK_FLOAT(check, Core(0, {0, 0, 7168}, {0, 0, 192}).pitch, 1.0f);
        placed::Put(D_80090EA0[0].motion, {0, 0, 0});

        check.Case("at the look-at point of the view given, without a racer: the listener's own");
        // The look-at point is (0, 0, 1) and the source lies 0.005 beyond it, near enough to count
        // as the listener's own. Distance and shift are then left out, so volume stays full and
        // pitch stays 1.25 despite the closing motion.
        const Heard own = Core(Word(D_80090EA0[0]), {0, 0, 1.005f}, {0, 0, -192}, 1.25f);
        CHILD_CHECK_EQ(check, own.volume, 0x10000);
        CHECK_FLOAT(check, own.pitch, 1.25f);
        check.Case("the same from the nearest view: heard from its camera");
        // Measured from the camera the source is 1.005 away, which costs about 2.3 of 65536 and
        // cuts to 65533. The closing speed counts too: 1.25 x 1.5 = 1.875.
        const Heard near = Core(0, {0, 0, 1.005f}, {0, 0, -192}, 1.25f);
        CHILD_CHECK_EQ(check, near.volume, 65533);
        CHECK_FLOAT(check, near.pitch, 1.875f);

        check.Case("the caller's volume and pan are the start");
        // Halfway out, 0x8000 becomes 16384. The shift to the right adds 64 to the given pan of
        // 20, making 84 rather than the 127 a centred start would reach.
        const Heard quiet = Core(0, {-14336, 0, 0}, {0, 0, 0}, 1.0f, 0x8000, 20);
        CHILD_CHECK_EQ(check, quiet.volume, 16384);
        CHILD_CHECK_EQ(check, quiet.pan, 84);

        check.Case("echo 256 gives mix 85, 100 gives 33");
        // Mix is a third of the echo with the fraction dropped: 256 / 3 gives 85 and 100 / 3 gives
        // 33.
        D_80090EA0[0].echo = 256;
        CHILD_CHECK_EQ(check, Core(0, {0, 0, 7168}).mix, 85);
        D_80090EA0[0].echo = 100;
        CHILD_CHECK_EQ(check, Core(0, {0, 0, 7168}).mix, 33);
        D_80090EA0[0].echo = 0;

        check.Case("the pane's pan entry, by layout and view");
        D_80091E5C = 2;
        // The table has four entries to a layout, one for each view, so layout 2 and view 0 use
        // entry 8. The entry is added to the pan: 64 - 30 = 34. Hard left would fall below 0 and
        // is held there, as hard right with +30 is held at 127.
        D_80092A94[2 * 4 + 0] = -30;
        CHILD_CHECK_EQ(check, Core(0, {0, 0, 7168}).pan, 34);
        CHILD_CHECK_EQ(check, Core(0, {14336, 0, 0}).pan, 0);
        D_80092A94[2 * 4 + 0] = 30;
        CHILD_CHECK_EQ(check, Core(0, {-14336, 0, 0}).pan, 127);

        check.Case("hush 0.5 of the view's racer halves the volume");
        placed::Reset();
        ViewRecord& v = Forward();
        // The volume is multiplied by 1 minus this field: 49152 x 0.5 = 24576. The level sound
        // test's 0.25, which leaves three quarters, tells this apart from a plain multiplication
        // by the field.
        D_80170880[0].speedEffect = 0.5f;
        // The racer is moved away from the source so that the sound is not taken as the racer's
        // own, which would skip the distance.
        placed::Put(D_80170880[0].position, {5000, 0, 0});
        v.racer = GameWord(&D_80170880[0]);
        CHILD_CHECK_EQ(check, Core(Word(v), {0, 0, 7168}).volume, 24576);
        CHILD_CHECK_EQ(check, Core(0, {0, 0, 7168}).volume, 24576);
        return check.Failures();
    });
}

TEST(PositionedSound, TheNearestViewHears) {
    placed::InChild([] {
        ChildChecks check;
        placed::Reset();
        D_80091E5C = 3;
        // Every source here lies on the line through the cameras, so direction adds no pan and the
        // table entry alone names the view that heard it. The echoes 0, 3 and 6 say the same again
        // through mixes 0, 1 and 2.
        for (int i = 0; i < 3; ++i) D_80092A94[3 * 4 + i] = s8(10 * (i + 1));  // pans 74, 84, 94 tell the view
        placed::View(0, {0, 0, 0}, {0, 0, 1});
        placed::View(1, {0, 0, 20000}, {0, 0, 20001});
        placed::View(2, {0, 0, 40000}, {0, 0, 40001});
        D_80090EA0[1].echo = 3;
        D_80090EA0[2].echo = 6;
        struct Case {
            const char* name;
            float z;
            int32_t pan, mix;
        } cases[] = {
            {"nearer the first", 7168, 74, 0},
            {"nearer the second", 14000, 84, 1},
            {"equally near the first two: the first", 10000, 74, 0},
            {"out of the first's range, nearer the third", 32000, 94, 2},
        };
        // At 10000 the first two cameras are equally far and the lower index wins. At 32000 the
        // third is 8000 away and the second 12000, both in range, so the answer depends on
        // comparing distances and not on the first audible view.
        for (const Case& c : cases) {
            check.Case(c.name);
            const Heard h = Core(0, {0, 0, c.z});
            CHILD_CHECK_EQ(check, h.audible, 1);
            CHILD_CHECK_EQ(check, h.pan, c.pan);
            CHILD_CHECK_EQ(check, h.mix, c.mix);
        }
        check.Case("a view given is heard from even when another is nearer");
        CHILD_CHECK_EQ(check, Core(GameWord(&D_80090EA0[0]), {0, 0, 14000}).pan, 74);
        // View 2 is 26000 from the source, still within range, while view 1 is 6000 away. A named
        // view is not swapped for a nearer one.
        CHILD_CHECK_EQ(check, Core(GameWord(&D_80090EA0[2]), {0, 0, 14000}).pan, 94);
        check.Case("only the counted views");
        // Views 1 and 2 are still filled in and are each 10000 from the source, so silence here
        // shows that the count, not the contents, decides which views are searched.
        D_8017C950 = 1;
        CHILD_CHECK_EQ(check, Core(0, {0, 0, 30000}).audible, 0);
        check.Case("no views: nothing");
        D_8017C950 = 0;
        const Heard none = Core(0, {0, 0, 0});
        CHILD_CHECK_EQ(check, none.audible, 0);
        // The volume went in as 0x10000, so with no view to hear it the core still writes 0.
        CHILD_CHECK_EQ(check, none.volume, 0);
        CHILD_CHECK_EQ(check, func_8005DED4(3, 0, GameWord(D_80090EA0[0].pos), GameWord(D_80090EA0[0].motion)), 0u);
        CHILD_CHECK_EQ(check, Posts().size(), 0u);
        return check.Failures();
    });
}

// Racer 0 at (0, 0, 7168) moving toward the camera, followed by view 0 at the origin.
RacerState& FollowedRacer() {
    // This clears every table first, so anything a test adds, such as a camera mode or a held
    // count, has to be set after the call.
    placed::Reset();
    ViewRecord& v = Forward();
    RacerState& r = D_80170880[0];
    placed::Put(r.position, {0, 0, 7168});
    placed::Put(r.velocity, {0, 0, -192});
    // The racer and its view point at each other. The first link gives the view a racer's sounds
    // are heard from, and the second lets the core find the racer that view follows.
    r.view = GameWord(&v);
    v.racer = GameWord(&r);
    // Layout 1 with an entry of 7 moves a centred sound to pan 71, so a result of 71 shows that
    // the entry is applied even to a racer's own sound.
    D_80091E5C = 1;
    D_80092A94[1 * 4 + 0] = 7;
    return r;
}

// A sound at the racer that its view follows is given at full volume and without a shift, though
// the racer is 7,168 away and closing. This ends when the camera mode is 4 or the racer has
// finished; the same sound is then heard from the camera at 49152 and 1.875.
TEST(PositionedSound, ARacersOwnSound) {
    placed::InChild([] {
        ChildChecks check;
        RacerState& r = FollowedRacer();
        const u32 racer = GameWord(&r);
        // The nearness limit adds up the offsets along the axes: three of 0.003 make 0.009 and
        // pass, three of 0.004 make 0.012 and fail, though the straight-line distance of the
        // latter is only about 0.007. Just past the limit, the tiny offset also takes volume and
        // pan under a whole number, so they are cut to 49151 and 70.
        struct Case {
            const char* name;
            int32_t mode, raceOver;
            Vec3 offset;  // of the source from the racer
            int32_t volume, pan;
            float pitch;
        } cases[] = {
            {"at its own position", 0, 0, {0, 0, 0}, 0x10000, 71, 1.25f},
            {"within 0.01", 3, 0, {0.003f, -0.003f, 0.003f}, 0x10000, 71, 1.25f},
            {"0.012 away: from the camera", 0, 0, {0.004f, 0.004f, 0.004f}, 49151, 70, 1.875f},  // 70.99996
            {"camera mode 4: from the camera", 4, 0, {0, 0, 0}, 49152, 71, 1.875f},
            {"its race over: from the camera", 0, 1, {0, 0, 0}, 49152, 71, 1.875f},
        };
        for (const Case& c : cases) {
            check.Case(c.name);
            D_80090EA0[0].mode = c.mode;
            r.finished = c.raceOver;
            const Heard h = Core(r.view, {r.position[0] + c.offset.x, r.position[1] + c.offset.y, r.position[2] + c.offset.z},
                                 {r.velocity[0], r.velocity[1], r.velocity[2]}, 1.25f);
            CHILD_CHECK_EQ(check, h.audible, 1);
            CHILD_CHECK_EQ(check, h.volume, c.volume);
            CHILD_CHECK_EQ(check, h.pan, c.pan);
            CHECK_FLOAT(check, h.pitch, c.pitch);
        }

        check.Case("the one-shots at the racer post what the core gave");
        D_80090EA0[0].mode = 0;
        r.finished = 0;
        // An echo of 30 makes the expected mix 10 in all three posts.
        D_80090EA0[0].echo = 30;
        placed::ClearPosts();
        const u32 a = func_8005E004(racer, 12);
        const u32 b = func_8005E04C(racer, 13, 0x8000, 0.5f);
        // The third one-shot comes after the racer has finished, so it is heard from the camera:
        // 0x8000 x 0.75 = 24576 and 0.5 x 1.5 = 0.75. The first two keep the volume and pitch they
        // were given.
        r.finished = 1;
        const u32 c = func_8005E04C(racer, 14, 0x8000, 0.5f);
        auto starts = Posts("start");
        CHILD_CHECK(check, a != 0 && b != 0 && c != 0 && a != b);
        CHILD_CHECK_EQ(check, starts.size(), 3u);
        const struct {
            int64_t sound;
            int32_t volume, pan, mix;
            float pitch;
        } want[] = {{12, 0x10000, 71, 10, 1.0f}, {13, 0x8000, 71, 10, 0.5f}, {14, 24576, 71, 10, 0.75f}};
        // The size was checked above, but the loop is bounded by it as well so that a missing post
        // is not read.
        for (size_t i = 0; i < starts.size() && i < 3; ++i) {
            CHILD_CHECK_EQ(check, starts[i].first, want[i].sound);
            CHILD_CHECK_EQ(check, starts[i].volume, want[i].volume);
            CHILD_CHECK_EQ(check, starts[i].pan, want[i].pan);
            CHILD_CHECK_EQ(check, starts[i].mix, want[i].mix);
            CHECK_FLOAT(check, starts[i].pitch, want[i].pitch);
        }

        check.Case("the io form at the racer");
        struct {
            float pitch;
            int32_t volume, pan, mix;
        } io{1.0f, 0x10000, 64, 0};
        // The racer is still finished here, so this form too gives the camera's values instead of
        // the full volume and the pitch as given.
        CHILD_CHECK_EQ(check, func_8005DFAC(racer, GameWord(&io.pitch), GameWord(&io.volume), GameWord(&io.pan),
                                            GameWord(&io.mix)),
                       1);
        CHILD_CHECK_EQ(check, io.volume, 49152);
        CHECK_FLOAT(check, io.pitch, 1.5f);

        check.Case("a racer without a view: the nearest view, from its camera");
        // Without a view of its own the racer loses the full-volume rule even though it has not
        // finished, and is placed like any other source.
        r.view = 0;
        r.finished = 0;
        placed::ClearPosts();
        func_8005E004(racer, 12);
        starts = Posts("start");
        CHILD_CHECK_EQ(check, starts.size(), 1u);
        if (!starts.empty()) CHILD_CHECK_EQ(check, starts[0].volume, 49152);

        check.Case("an inaudible one-shot posts nothing");
        placed::ClearPosts();
        // At 30000 the racer is beyond the range of 28,672. The returned handle is 0 and nothing
        // reaches the ring.
        placed::Put(r.position, {0, 0, 30000});
        CHILD_CHECK_EQ(check, func_8005E004(racer, 12), 0u);
        CHILD_CHECK_EQ(check, Posts().size(), 0u);
        return check.Failures();
    });
}

// Level sounds choose the view whose look-at point is nearest, not the nearest camera, and
// distance does not lower them. Here view 1 wins with its look-at 99 from the source, although its
// camera is 39,900 away and would hear nothing under the core's rule.
TEST(PositionedSound, LevelSoundsFromTheViewLookingNearest) {
    placed::InChild([] {
        ChildChecks check;
        placed::Reset();
        placed::View(0, {0, 0, 0}, {0, 0, 50000});
        placed::View(1, {0, 0, 40000}, {0, 0, 1});  // its camera is farther, its look-at nearer
        D_80090EA0[0].echo = 30;
        D_80090EA0[1].echo = 60;
        RacerState& r = D_80170880[1];
        // Hushing by 0.25 leaves three quarters: 0x10000 becomes 49152, and the one-shot's 0x8000
        // becomes 24576.
        r.speedEffect = 0.25f;
        D_80090EA0[1].racer = GameWord(&r);
        struct {
            int32_t volume, mix;
            float at[3];
        } io{0x10000, -1, {0, 0, 100}};
        check.Case("the look-at nearest, without distance: hushed by its racer");
        CHILD_CHECK_EQ(check, func_8005E45C(GameWord(&io.volume), GameWord(&io.mix), GameWord(io.at)), 1);
        CHILD_CHECK_EQ(check, io.mix, 20);
        CHILD_CHECK_EQ(check, io.volume, 49152);
        check.Case("equal look-at distances: the first view");
        // Both look-at points now coincide and the first view is taken. It has no racer, so the
        // volume stays full, and its echo of 30 gives mix 10.
        placed::Put(D_80090EA0[0].lookAt, {0, 0, 1});
        io.volume = 0x10000;
        func_8005E45C(GameWord(&io.volume), GameWord(&io.mix), GameWord(io.at));
        CHILD_CHECK_EQ(check, io.mix, 10);
        CHILD_CHECK_EQ(check, io.volume, 0x10000);
        check.Case("the level one-shot: that volume, centred, no mix, pitch 1");
        // View 0's look-at goes back so that view 1 and its hushing racer are chosen again. The
        // post must carry mix 0 even though that view's echo would give 20.
        placed::Put(D_80090EA0[0].lookAt, {0, 0, 50000});
        placed::ClearPosts();
        CHILD_CHECK(check, func_8005E544(40, 0x8000, GameWord(io.at)) != 0);
        const auto starts = Posts("start");
        CHILD_CHECK_EQ(check, starts.size(), 1u);
        if (!starts.empty()) {
            CHILD_CHECK_EQ(check, starts[0].first, 40);
            CHILD_CHECK_EQ(check, starts[0].volume, 24576);
            CHILD_CHECK_EQ(check, starts[0].pan, 64);
            CHILD_CHECK_EQ(check, starts[0].mix, 0);
            CHECK_FLOAT(check, starts[0].pitch, 1.0f);
        }
        check.Case("no views");
        D_8017C950 = 0;
        io.volume = 0x10000;
        io.mix = -1;
        CHILD_CHECK_EQ(check, func_8005E45C(GameWord(&io.volume), GameWord(&io.mix), GameWord(io.at)), 0);
        // Unlike the core, which writes 0 when there is no view, this call leaves the caller's
        // volume alone and reports the failure through its result.
        CHILD_CHECK_EQ(check, io.volume, 0x10000);
        return check.Failures();
    });
}

// One keeper step of each kind on a handle word, with `held` sounds in the slots.
enum Keeper { kRacerLoop, kPointLoop, kSoftLoop };
// The handle is the word a keeper reads and rewrites from step to step: 0 means no sound, anything
// else names the sound it started. It has to live across the Keep calls that belong together.
struct LoopRig {
    float at[3] = {0, 0, 7168};
    float motion[3] = {0, 0, -192};
    u32 handle = 0;
};
// The racer loop takes no position of its own, so the rig's place and motion are written into
// racer 0 first. That way the three keepers hear the same source, always with sound 21 at full
// volume.
void Keep(Keeper k, LoopRig& rig, float pitch = 1.0f) {
    const u32 word = GameWord(&rig.handle);
    if (k == kRacerLoop) {
        RacerState& r = D_80170880[0];
        placed::Put(r.position, {rig.at[0], rig.at[1], rig.at[2]});
        placed::Put(r.velocity, {rig.motion[0], rig.motion[1], rig.motion[2]});
        func_8005E09C(GameWord(&r), 21, 0x10000, word, pitch);
    } else if (k == kPointLoop) {
        func_8005E1B4(GameWord(rig.at), GameWord(rig.motion), 21, 0x10000, word, pitch);
    } else {
        func_8005E2E4(GameWord(rig.at), GameWord(rig.motion), 21, 0x10000, word, pitch);
    }
}

// A keeper is called again and again with the same word. It starts a sound, updates it while it
// plays, and stops it and clears the word once it can no longer be heard. With 26 sounds held, the
// racer loop makes no first start, while the point and soft loops still do; a stopped sound is not
// restarted by any of them at that count.
TEST(PositionedSound, LoopKeepers) {
    placed::InChild([] {
        ChildChecks check;
        const u32 gone = 0x5555;  // a handle whose sound has stopped: in no slot or queued start
        struct Case {
            const char* name;
            Keeper keeper;
            int32_t held;
            bool stopped;  // the word holds a stopped sound's handle, else 0
            bool starts;
        } cases[] = {
            {"racer loop, 26 held: no first start", kRacerLoop, 26, false, false},
            {"racer loop, 25 held: starts", kRacerLoop, 25, false, true},
            {"racer loop, 26 held, stopped: cleared", kRacerLoop, 26, true, false},
            {"racer loop, stopped: restarts", kRacerLoop, 0, true, true},
            {"point loop, 26 held, empty word: starts", kPointLoop, 26, false, true},
            {"point loop, 26 held, stopped: cleared, not restarted", kPointLoop, 26, true, false},
            {"point loop, 25 held, stopped: restarts", kPointLoop, 25, true, true},
            {"soft loop, 26 held, empty word: starts", kSoftLoop, 26, false, true},
            {"soft loop, 26 held, stopped: cleared", kSoftLoop, 26, true, false},
        };
        for (const Case& c : cases) {
            check.Case(c.name);
            placed::Reset();
            FollowedRacer();
            // Without this the racer loop would be heard at full volume as the racer's own sound,
            // and the shared expectation of 49152 would fail for it.
            D_80090EA0[0].mode = 4;  // the racer's loop heard from the camera, as the points are
            // The held count is written directly in place of starting that many sounds. It comes
            // after the set-up, which zeroes it.
            D_80092844 = c.held;
            LoopRig rig;
            rig.handle = c.stopped ? gone : 0;
            Keep(c.keeper, rig);
            const auto posts = Posts();
            CHILD_CHECK_EQ(check, posts.size(), c.starts ? 1u : 0u);
            if (c.starts && !posts.empty()) {
                CHILD_CHECK(check, posts[0].kind == "start");
                CHILD_CHECK_EQ(check, posts[0].first, 21);
                CHILD_CHECK_EQ(check, posts[0].volume, 49152);
                CHILD_CHECK(check, rig.handle != 0 && rig.handle != gone);
            } else {
                // Whether the word was empty or held a stopped sound, a step that starts nothing
                // leaves 0 in it.
                CHILD_CHECK_EQ(check, rig.handle, 0u);
            }
        }

        for (const Keeper k : {kRacerLoop, kPointLoop, kSoftLoop}) {
            check.Case("keeper " + std::to_string(int(k)) + ": a playing sound is updated, then stopped out of range");
            placed::Reset();
            FollowedRacer();
            D_80090EA0[0].mode = 4;
            LoopRig rig;
            // The first step runs with nothing held, so each keeper starts its sound and leaves a
            // live handle for the following steps.
            Keep(k, rig, 1.0f);
            const u32 h = rig.handle;
            D_80092844 = 26;  // the limit is for starts only
            // Twice the distance brings the volume to 32768, a value the start did not have, so
            // the update must carry freshly worked out values. The handle has to stay the same.
            rig.at[2] = 14336;
            placed::ClearPosts();
            Keep(k, rig, 1.0f);
            auto posts = Posts();
            CHILD_CHECK_EQ(check, posts.size(), 1u);
            if (!posts.empty()) {
                CHILD_CHECK(check, posts[0].kind == "update");
                CHILD_CHECK_EQ(check, posts[0].first, h);
                CHILD_CHECK_EQ(check, posts[0].volume, 32768);
                CHILD_CHECK_EQ(check, posts[0].pan, 71);
                // The soft loop takes a quarter of the shift: 0.75 x 1.0 + 0.25 x 1.5 = 1.125.
                CHECK_FLOAT(check, posts[0].pitch, k == kSoftLoop ? 1.125f : 1.5f);
            }
            CHILD_CHECK_EQ(check, rig.handle, h);
            // One unit short of the full range already counts as inaudible, so the keeper posts a
            // stop for the old handle and clears the word.
            rig.at[2] = 28671;
            placed::ClearPosts();
            Keep(k, rig, 1.0f);
            posts = Posts();
            CHILD_CHECK_EQ(check, posts.size(), 1u);
            if (!posts.empty()) {
                CHILD_CHECK(check, posts[0].kind == "stop");
                CHILD_CHECK_EQ(check, posts[0].first, h);
            }
            CHILD_CHECK_EQ(check, rig.handle, 0u);
            check.Case("keeper " + std::to_string(int(k)) + ": inaudible with an empty word posts nothing");
            placed::ClearPosts();
            // The word is now 0, so there is no sound to stop a second time.
            Keep(k, rig, 1.0f);
            CHILD_CHECK_EQ(check, Posts().size(), 0u);
        }

        check.Case("the soft loop: 0.75 of the given pitch and 0.25 of the core's");
        placed::Reset();
        Forward();
        LoopRig rig;
        // This gives 0.75 x 0.8 + 0.25 x 1.2 = 0.9. A given pitch other than 1 shows that the
        // blend is between the two pitches and not a fixed factor.
        Keep(kSoftLoop, rig, 0.8f);  // the core gives 0.8 x 1.5 = 1.2
        const auto posts = Posts("start");
        CHILD_CHECK_EQ(check, posts.size(), 1u);
        if (!posts.empty()) CHECK_FLOAT(check, posts[0].pitch, 0.9f);
        return check.Failures();
    });
}

}  // namespace
