// A racer's small services: the track-distance buckets, the tracker's side,
// the branch score, the view buttons, contact sounds, the slide hum and the
// ground darkening, on the race kit's ring with the calls out recorded.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "game/weapons/weapons.h"
#include "tests/support/child_process.h"
#include "tests/support/game_thread.h"
#include "tests/support/race_kit.h"

// The chase camera and the positioned sounds, recorded. The looping sound's
// fake hands out handle 77 when the word is empty.
ZP2_FAKE(void, func_80097F10, (u32 view, s32 snap), (view, snap))
ZP2_FAKE(u32, func_8005E04C, (u32 racer, s32 sound, s32 volume, f32 pitch), (racer, sound, volume, pitch))
extern "C" void func_8005E09C(u32 racer, s32 sound, s32 volume, u32 handle, f32 pitch) {
    zp2test::RecordCall("func_8005E09C", zp2test::CallArgs(racer, sound, volume, handle, pitch));
    // handle is the address of the word that holds the handle, not the handle itself. Filling it
    // only when it is 0 lets the hum test see 77 stay in place over repeated calls and later turn
    // up in the stop request.
    if (GameLoad32(handle) == 0) GameStore32(handle, 77);
}

// The port's zoom hook answers what the test sets (0: the game zooms).
extern "C" int __real_zp2_cam_zoom(int player, int direction);
// Under the linker's wrap option, calls to zp2_cam_zoom arrive here. The direction is recorded
// before answering, so a test can check both that the hook was asked and which way.
extern "C" int __wrap_zp2_cam_zoom(int player, int direction) {
    zp2test::RecordCall("zp2_cam_zoom", zp2test::CallArgs(player, direction));
    return int(zp2test::NextAnswer("zp2_cam_zoom"));
}
// Test records are in host order already.
extern "C" void* __wrap_zp2_stray_view(void* address, uint32_t) { return address; }

// The tracker move goes to the kit's ring; a scripted side state may then
// stand in for the two-way tracking the kit's tracker does not do.
struct SideScript {
    // While this is off the wrapper passes the kit's result through untouched.
    bool on = false;
    // A section of -1 stands for a side that has none.
    s16 section[2] = {-1, -1};
    s16 side = 0;
    // One route direction per side, laid out like the tracker's own array because it is copied
    // over it in one block.
    f32 forward[2][3] = {};
};
// Global because the wrapper's signature has no room for it. Race() puts it back to the defaults,
// so a script does not leak into a later scene.
static SideScript sSide;
extern "C" s32 __real_func_800F1604(u32 tracker, u32 point, u32 down);
extern "C" s32 __wrap_func_800F1604(u32 tracker, u32 point, u32 down) {
    // The real move has to come first: it writes the tracker itself, and running it after the
    // script would overwrite the scripted fields.
    const s32 answer = __real_func_800F1604(tracker, point, down);
    if (sSide.on) {
        PositionTracker& t = *GamePtr<PositionTracker>(tracker);
        t.section[0] = sSide.section[0];
        t.section[1] = sSide.section[1];
        t.side = sSide.side;
        // Copies both sides at once, so the two arrays must keep the same shape.
        std::memcpy(t.forward, sSide.forward, sizeof t.forward);
    }
    return answer;
}

namespace {

using racekit::ButtonOf;
using racekit::Ring;
using zp2test::ChildChecks;

#define CHECK_NEAR CHILD_CHECK_NEAR

// Recorded arguments are 64-bit slots, and a float sits in the low 32 bits as its bit pattern.
// Converting the number instead of the bits would give a meaningless value.
float FloatOf(uint64_t arg) { return std::bit_cast<float>(uint32_t(arg)); }

// What a test needs from Race(). The pointers lead into the game's own records, so a later Race()
// call changes what an earlier Scene points at.
struct Scene {
    Ring ring;
    RacerState* racer = nullptr;
    // Stays null for a computer racer.
    ViewRecord* view = nullptr;
};

// One human on bike `bike` (model kind 0 a rider, 1 a ship) with a view, or
// a computer racer without one.
Scene Race(u32 modelKind = 0, bool human = true, racekit::RaceOptions o = {}) {
    // Clearing comes before building, because everything after it sets up state that the tests
    // rely on.
    racekit::ResetFakes();
    sSide = {};
    Scene s;
    s.ring = racekit::BuildRing();
    // Overrides whatever the caller put in the options, so there are two racers, with the human in
    // slot 0 and the computer in slot 1.
    o.racers = 2;
    o.humans = 1;
    racekit::SetUpRace(o);
    s.racer = &racekit::PlaceRacer(s.ring, human ? 0 : 1, 3, 0.0f, human ? kRacerHuman : kRacerComputer);
    s.racer->model = racekit::Model(modelKind);
    if (human) s.view = &racekit::PlaceView(0, 0);
    // Starts all thirteen bytes at 1, so a test that wants a silent one clears just that entry
    // afterwards.
    for (int i = 0; i < 13; ++i) D_80092B38[i] = 1;
    // The contact sound test subtracts up to 100 from this frame count, and 5000 keeps the result
    // positive.
    D_80091E74 = 5000;
    // Done last, so calls made during the setup are not counted as calls of the code under test.
    zp2test::ClearWatchedCalls();
    return s;
}

// The tested functions take 32-bit game addresses, so the host arrays are handed over as game
// words, here and in Map().
u32 Pad() { return GameWord(&D_8017CA08[0]); }
u32 Map() { return GameWord(&D_80091EA0[0]); }

// The track is cut into 32 buckets of 2048 progress units, taken from the low 16 bits: 0x10800
// becomes 0x0800, bucket 1, and 0xFFFFF000 becomes 0xF000, bucket 30. Neighbours wrap between 31
// and 0. The fourth lookup picks a neighbour only near an edge: the low 11 bits must be below 256
// for the previous bucket or above 1792 for the next.
TEST(RaceBuckets, ProgressPicksItsBucketAndItsNeighbours) {
    struct Case {
        const char* name;
        // All four lookups share this signature, progress in and the bucket's word out, so one
        // table can drive them.
        u32 (*lookup)(u32);
        u32 progress;
        int bucket;  // -1: none
    };
    static const Case kCases[] = {
        {"0x07FF in bucket 0", func_800F7FA8, 0x07FF, 0},
        {"0x0800 in bucket 1", func_800F7FA8, 0x0800, 1},
        {"0xF800 in bucket 31", func_800F7FA8, 0xF800, 31},
        {"0xFFFF in bucket 31", func_800F7FA8, 0xFFFF, 31},
        {"the lap count does not count", func_800F7FA8, 0x10800, 1},
        {"a lap behind the start", func_800F7FA8, 0xFFFFF000u, 30},
        {"next of 31 is 0", func_800F805C, 0xF800, 0},
        {"next of 5", func_800F805C, 0x2C00, 6},
        {"previous of 0 is 31", func_800F8034, 0x0000, 31},
        {"previous of 5", func_800F8034, 0x2FFF, 4},
        {"low bits 255: the previous", func_800F7FC8, 0x28FF, 4},
        {"low bits 0 of bucket 0: bucket 31", func_800F7FC8, 0x0000, 31},
        {"low bits 256: none", func_800F7FC8, 0x2900, -1},
        {"low bits 1,024: none", func_800F7FC8, 0x2C00, -1},
        {"low bits 1,792: none", func_800F7FC8, 0x2F00, -1},
        {"low bits 1,793: the next", func_800F7FC8, 0x2F01, 6},
        {"low bits 2,047 of bucket 31: bucket 0", func_800F7FC8, 0xFFFF, 0},
    };
    // The body runs apart from the test process and hands back its failure count. The parent then
    // asks for exit code 0 and shows the captured error text if it is anything else.
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        // Every bucket holds a different nonzero word, so the result names the bucket it came from
        // and 0 can only mean none.
        for (int b = 0; b < 32; ++b) D_80174748[b] = 0x1000u + u32(b);
        for (const Case& c : kCases) {
            check.Case(c.name);
            CHILD_CHECK_EQ(check, c.lookup(c.progress), c.bucket < 0 ? 0u : 0x1000u + u32(c.bucket));
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The side changes when the current side's direction runs against the heading, the other side's
// runs with it, and the other side has a section. A direction square to the heading counts as
// neither, so a 0 on either side keeps the current one.
TEST(RaceRoute, TheTrackerTakesTheSideThatRunsWithTheHeading) {
    struct Case {
        const char* name;
        // In both rows with a -1 it belongs to the side not in use, and the tracker stays where it
        // is.
        s16 section0, section1, side;
        float along0, along1;  // each side's route direction along the heading
        s16 want;
    };
    static const Case kCases[] = {
        {"current against, other with: switches", 4, 9, 0, -1.0f, 1.0f, 1},
        {"from side 1 back to side 0", 4, 9, 1, 1.0f, -1.0f, 0},
        {"other side without a section", 4, -1, 0, -1.0f, 1.0f, 0},
        {"current side without a section", -1, 9, 1, 1.0f, -1.0f, 1},
        {"both with the heading", 4, 9, 0, 1.0f, 1.0f, 0},
        {"both against it", 4, 9, 0, -1.0f, -1.0f, 0},
        {"current across the heading", 4, 9, 0, 0.0f, 1.0f, 0},
        {"other across the heading", 4, 9, 0, -1.0f, 0.0f, 0},
    };
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Scene s = Race();
        RacerState& racer = *s.racer;
        // The ring's own direction at the racer's place serves as heading, so the factors 1 and -1
        // below mean exactly along it and against it.
        const Vec3 f = s.ring.Forward(3);
        f32* heading = racer.heading;
        heading[0] = f.x, heading[1] = f.y, heading[2] = f.z;
        for (const Case& c : kCases) {
            check.Case(c.name);
            // The script is filled before the call, as the wrapper reads it in the middle of
            // func_800F3840. The side is set again for each row because the row before may have
            // switched it.
            sSide.on = true;
            sSide.section[0] = c.section0;
            sSide.section[1] = c.section1;
            sSide.side = c.side;
            const float along[2] = {c.along0, c.along1};
            for (int k = 0; k < 2; ++k) {
                sSide.forward[k][0] = f.x * along[k];
                // With a factor of 0 the x and z parts vanish, so y becomes 1. That keeps a real
                // direction, square to a level heading, instead of a zero vector.
                sSide.forward[k][1] = along[k] == 0.0f ? 1.0f : 0.0f;
                sSide.forward[k][2] = f.z * along[k];
            }
            f32 down[3];
            func_800F3840(GameWord(&racer.tracker), GameWord(racer.frontPoint), GameWord(down), GameWord(heading));
            CHILD_CHECK_EQ(check, racer.tracker.side, c.want);
        }
        // Without the script the move itself is the kit's: the tracker
        // follows the front point and hands back the route's down vector.
        check.Case("the move");
        // From here the wrapper adds nothing, and the results are those of the kit's tracker.
        sSide.on = false;
        const Vec3 at = s.ring.OnRoad(5, 0.5f);
        racer.frontPoint[0] = at.x, racer.frontPoint[1] = at.y, racer.frontPoint[2] = at.z;
        // Zeroed, so the -1 expected below must have been written by the call.
        f32 down[3] = {};
        func_800F3840(GameWord(&racer.tracker), GameWord(racer.frontPoint), GameWord(down), GameWord(heading));
        CHILD_CHECK_EQ(check, racer.tracker.section[0], Ring::Index(5));
        CHECK_NEAR(check, down[1], -1.0f, 1e-4f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceRoute, TheBodyDirectionIsTheUnitWheelLine) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        RacerState& racer = D_80170880[0];
        // The wheel line is (3, 0, 4) with length 5, which gives (0.6, 0, 0.8). Both heights are
        // 10, so the middle part is exactly 0 and is checked without tolerance.
        const f32 front[3] = {3, 10, 4}, rear[3] = {0, 10, 0};
        std::memcpy(racer.frontPoint, front, sizeof front);
        std::memcpy(racer.rearPoint, rear, sizeof rear);
        f32 out[3];
        func_800F3050(GameWord(&racer), GameWord(out));
        CHECK_NEAR(check, out[0], 0.6f, 1e-6f);
        CHECK_NEAR(check, out[1], 0.0f, 0.0f);
        CHECK_NEAR(check, out[2], 0.8f, 1e-6f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Each term compares the two ways as a difference over their sum. In the first row a gives (3 - 1)
// / 4 = 0.5, b gives 0, and c gives (40 - 20) / 60 = 1/3, which counts against the fork: 0.5 - 1/3
// = 1/6. At energy 29 the c term counts fully, at 59 half: 0.5 - 1/6 = 1/3.
TEST(RaceRoute, TheBranchScoreWeighsBothWaysRecords) {
    struct Case {
        const char* name;
        int32_t a[2], b[2], c[2];  // ring's way (A), fork's way (B)
        float energy;
        float want;
    };
    static const Case kCases[] = {
        {"B scores higher: not taken", {1, 3}, {1, 1}, {20, 40}, 29.0f, 1.0f / 6.0f},
        {"B scores lower: taken", {3, 1}, {1, 1}, {20, 40}, 29.0f, -5.0f / 6.0f},
        {"less energy weighs the c term less", {1, 3}, {1, 1}, {20, 40}, 59.0f, 1.0f / 3.0f},
        {"a summing to 0 weighs nothing", {0, 0}, {1, 1}, {20, 40}, 29.0f, -1.0f / 3.0f},
        {"b summing to 0 weighs nothing", {1, 3}, {2, -2}, {20, 40}, 29.0f, 1.0f / 6.0f},
        {"c summing to 0 weighs nothing", {1, 3}, {1, 1}, {0, 0}, 29.0f, 0.5f},
        {"all records empty", {0, 0}, {0, 0}, {0, 0}, 100.0f, 0.0f},
    };
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            racekit::ResetFakes();
            racekit::RingOptions o;
            o.forkFrom = 4;
            o.forkTo = 10;
            // The rows group the numbers by term, while the ring options want them by way, so
            // index 0 of each pair goes to the ring and index 1 to the fork.
            o.choiceRing[0] = c.a[0], o.choiceRing[1] = c.b[0], o.choiceRing[2] = c.c[0];
            o.choiceFork[0] = c.a[1], o.choiceFork[1] = c.b[1], o.choiceFork[2] = c.c[1];
            // The ring is rebuilt for each row, since the choice records are given to it as build
            // options.
            const Ring ring = racekit::BuildRing(o);
            RacerState& racer = D_80170880[0];
            racer.energy = c.energy;
            // Compares the ring's section just after the fork point with the fork's first section.
            // Both are addressed by stepping whole TrackSection records from the start of the
            // section table.
            const u32 a = ring.sections + u32(Ring::Index(o.forkFrom + 1)) * sizeof(TrackSection);
            const u32 b = ring.sections + u32(ring.ForkIndex(0)) * sizeof(TrackSection);
            const f32 got = func_800F7E9C(a, b, GameWord(&racer));
            // A pair that sums to 0 would divide by zero if it were not left out, and this catches
            // the infinity or NaN that would follow.
            CHILD_CHECK(check, std::isfinite(got));
            CHECK_NEAR(check, got, c.want, 1e-5f);
            // Swapping the two ways flips the sign of every difference and leaves the sums alone,
            // so the score must be the exact opposite.
            CHECK_NEAR(check, func_800F7E9C(b, a, GameWord(&racer)), -c.want, 1e-5f);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---------------------------------------------------------------------------
// View buttons.

TEST(RaceViewButtons, ZoomLookBackAndOverheadChangeTheCamera) {
    // Button bits as constants of the pad's width, so they can be used in the static table below.
    enum : u16 { kOut = ButtonOf(kControlZoomOut), kIn = ButtonOf(kControlZoomIn), kBack = ButtonOf(kControlLookBack) };
    struct Case {
        const char* name;
        // The modes in this table are 0 for the chase camera, 1 for first person, 5 for overhead
        // and 7 for looking back.
        s32 mode;
        float follow;
        // held is what the pad shows now and before is what it showed last time. A button in held
        // but not in before is a new press, which is what entering first person and leaving the 0
        // end of the zoom require.
        u16 held, before;
        u64 hook;  // what zp2_cam_zoom answers
        u32 cheats;
        s32 wantMode;
        float wantFollow;
        // A change of mode brings one snap step; a plain zoom brings none.
        int wantSteps;  // snap camera steps
        int wantZoom;   // the direction asked of the hook, 0 none
        s32 wantChanged;
    };
    // A zoom step is 0.015, stopped at 0 and 1: 0.99 + 0.015 ends at 1. Zooming out asks the hook
    // at every chase position, zooming in only once 1 is reached. A follow factor of -1 marks
    // first person, and that is how releasing look back knows which camera to return to. Look back
    // wins over the 0x08 look bit, and the look bit wins over the other modes.
    static const Case kCases[] = {
        {"zoom out from 0.015 reaches 0", 0, 0.015f, kOut, 0, 0, 0, 0, 0.0f, 0, -1, 1},
        {"zoom out held at 0 keeps 0", 0, 0.0f, kOut, kOut, 0, 0, 0, 0.0f, 0, -1, 1},
        {"zoom out pressed at 0: first person", 0, 0.0f, kOut, 0, 0, 0, 1, -1.0f, 1, -1, 1},
        {"zoom out taken by the hook", 0, 0.5f, kOut, 0, 1, 0, 0, 0.5f, 0, -1, 1},
        {"zoom in from 0.99 reaches 1 and asks the hook", 0, 0.99f, kIn, kIn, 0, 0, 0, 1.0f, 0, 1, 1},
        {"zoom in below 1 leaves the hook alone", 0, 0.5f, kIn, kIn, 0, 0, 0, 0.515f, 0, 0, 1},
        {"zoom in held at 0 does nothing", 0, 0.0f, kIn, kIn, 0, 0, 0, 0.0f, 0, 0, 0},
        {"zoom in pressed at 0", 0, 0.0f, kIn, 0, 0, 0, 0, 0.015f, 0, 0, 1},
        {"zoom in in first person: chase at 0", 1, -1.0f, kIn, kIn, 0, 0, 0, 0.0f, 1, 0, 1},
        {"zoom out in first person does nothing", 1, -1.0f, kOut, 0, 0, 0, 1, -1.0f, 0, 0, 0},
        {"look back", 0, 0.5f, kBack, 0, 0, 0, 7, 0.5f, 1, 0, 1},
        {"look back held", 7, 0.5f, kBack, kBack, 0, 0, 7, 0.5f, 0, 0, 0},
        {"look back released: chase", 7, 0.5f, 0, kBack, 0, 0, 0, 0.5f, 1, 0, 1},
        {"look back released: first person", 7, -1.0f, 0, kBack, 0, 0, 1, -1.0f, 1, 0, 1},
        {"overhead without the look bit: chase", 5, 0.5f, 0, 0, 0, 0, 0, 0.5f, 1, 0, 1},
        {"look bit from chase: overhead", 0, 0.5f, 0, 0, 0, 0x08, 5, 0.5f, 1, 0, 1},
        {"look bit from first person", 1, -1.0f, 0, 0, 0, 0x08, 5, -1.0f, 1, 0, 1},
        {"look bit from look back", 7, 0.5f, 0, kBack, 0, 0x08, 5, 0.5f, 1, 0, 1},
        {"look bit in overhead stays", 5, 0.5f, 0, 0, 0, 0x08, 5, 0.5f, 0, 0, 0},
        {"look back over the look bit", 5, 0.5f, kBack, 0, 0, 0x08, 7, 0.5f, 1, 0, 1},
    };
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            Scene s = Race();
            ViewRecord& v = *s.view;
            ProfileRecord& profile = *ProfileOf(0);
            // A value that none of the rows expects as a follow factor, so a profile that should
            // have been left alone is easy to tell. Rows that start in chase expect the new factor
            // in it, even the -1 of first person.
            profile.follow = 0.25f;
            D_80092B88 = c.cheats;
            v.mode = c.mode;
            v.followFactor = c.follow;
            v.changedWhilePaused = 0;
            zp2test::SetAnswers("zp2_cam_zoom", {c.hook});
            // The held buttons go in through the pad, while the earlier ones are passed straight
            // to the function on the next line.
            racekit::Hold(0, c.held);
            func_800F2958(GameWord(s.racer), Pad(), c.before, Map());
            CHILD_CHECK_EQ(check, v.mode, c.wantMode);
            CHECK_NEAR(check, v.followFactor, c.wantFollow, 1e-6f);
            CHILD_CHECK_EQ(check, v.changedWhilePaused, c.wantChanged);
            const auto steps = zp2test::WatchedCalls("func_80097F10");
            CHILD_CHECK_EQ(check, int(steps.size()), c.wantSteps);
            for (const auto& step : steps) {
                CHILD_CHECK_EQ(check, step.args[0], GameWord(&v));
                // The second argument is the snap flag, so a change of mode jumps to the new view.
                CHILD_CHECK_EQ(check, step.args[1], 1u);
            }
            int asked = 0;
            for (const auto& z : zp2test::WatchedCalls("zp2_cam_zoom")) {
                CHILD_CHECK_EQ(check, z.args[0], 0u);
                // Counts the calls with the wanted direction. The total is checked separately, so
                // a wrong direction and a surplus call both fail. The slot is 64 bits wide, and
                // the signed cast brings back -1.
                if (int(int64_t(z.args[1])) == c.wantZoom) ++asked;
            }
            CHILD_CHECK_EQ(check, asked, c.wantZoom != 0 ? 1 : 0);
            CHILD_CHECK_EQ(check, int(zp2test::WatchedCalls("zp2_cam_zoom").size()), c.wantZoom != 0 ? 1 : 0);
            // The chase camera's factor is the player's setting.
            CHECK_NEAR(check, profile.follow, c.mode == 0 ? c.wantFollow : 0.25f, 1e-6f);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceViewButtons, RearViewTogglesOnNewPressesOnly) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        // Built once, outside the loop, because the steps are a sequence and each starts from the
        // toggle the last one left: 1 on the press, still 1 while held and on release, 0 on the
        // next press, and still 0 when another button joins.
        Scene s = Race();
        const u16 rear = ButtonOf(kControlRearView);
        const struct {
            u16 held, before;
            u32 want;
        } kSteps[] = {{rear, 0, 1}, {rear, rear, 1}, {0, rear, 1}, {rear, 0, 0}, {rear | ButtonOf(kControlFire), rear, 0}};
        for (const auto& st : kSteps) {
            racekit::Hold(0, st.held);
            func_800F2958(GameWord(s.racer), Pad(), st.before, Map());
            CHILD_CHECK_EQ(check, ProfileOf(0)->w88, st.want);
        }
        // The toggle lives in the profile and does not move the camera mode.
        CHILD_CHECK_EQ(check, s.view->mode, 0);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceViewButtons, WithoutAViewOrAProfileNothingIsWritten) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const u16 all = ButtonOf(kControlZoomOut) | ButtonOf(kControlRearView) | ButtonOf(kControlLookBack);
        check.Case("no profile");
        Scene s = Race();
        // Removes the player's profile after the setup. The view is still there and must go on
        // working.
        D_80182EA8.setup.players[0] = 0;
        s.view->followFactor = 0.5f;
        racekit::Hold(0, all);
        func_800F2958(GameWord(s.racer), Pad(), 0, Map());
        CHILD_CHECK_EQ(check, s.view->mode, 7);
        // The view itself still reacts: one zoom-out step takes 0.5 to 0.485, and look back sets
        // mode 7 above.
        CHECK_NEAR(check, s.view->followFactor, 0.485f, 1e-6f);

        check.Case("no view");
        // The computer racer sits in slot 1 and has no view, yet it is handed a pad with all three
        // buttons down.
        Scene c = Race(0, false);
        // Copies of the view and the profile from before the call, compared byte by byte
        // afterwards so that a write to any member shows.
        const ViewRecord before = D_80090EA0[0];
        ProfileRecord& p = *ProfileOf(1);
        const ProfileRecord kept = p;
        racekit::Hold(0, all);
        func_800F2958(GameWord(c.racer), Pad(), 0, Map());
        CHILD_CHECK(check, std::memcmp(&before, &D_80090EA0[0], sizeof before) == 0);
        CHILD_CHECK(check, std::memcmp(&kept, &p, sizeof kept) == 0);
        // Asks for no recorded call at all, neither a camera step nor a question to the zoom hook.
        CHILD_CHECK_EQ(check, int(zp2test::WatchedCalls().size()), 0);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---------------------------------------------------------------------------
// Contact sounds.

TEST(RaceContactSounds, LandingsAndScrapesPlayByPushAndRider) {
    struct Case {
        const char* name;
        u32 model;  // 0 rider, 1 ship
        bool human;
        float push;
        // kind is the contact now and memo the one remembered. In this table -1 is none, 0 the
        // ground, and 1 and 14 are scrapes. A sound starts when the contact is new in its class: 0
        // after -1 is a landing, 1 after 0 a scrape, while 14 after 1 is the same scrape going on.
        s32 kind, memo;
        float rearPush;
        s32 rearKind, rearMemo;
        // At 20 frames the rider's landing and the scrape stay silent, and at 21 the landing
        // sounds again. The rumble does not wait.
        s32 sinceLast;  // frames since soundFrame
        s32 bike;       // the profile's bike; its byte 0 gives the second voice
        std::vector<std::pair<s32, s32>> sounds;  // {id, volume}
        // A landing rumbles with half the push, rounded down and with the push capped at 64: 17
        // gives 8 and 100 gives 32. A scrape rumbles with the push itself, capped at 32. Pushes of
        // 16 and below do not rumble.
        std::vector<s32> rumble;                  // strengths, duration 0
        // A ship's landing leaves the frame as it was. A new scrape sets it even when the push is
        // too weak to be heard.
        bool soundFrameSet;
    };
    const s32 kMute = 7;  // D_80092B38[7] is 0
    // Volumes for a ship grow by 8192 for each unit of push above 8, up to 65536: push 12 gives 4
    // * 8192 = 32768, push 16 reaches the top and push 8 gives nothing. Above 40 a landing changes
    // from sound 13 to sound 12. A rider's landing needs more than 16 and plays at full volume.
    const std::vector<Case> kCases = {
        {"ship landing, push 12", 1, true, 12, 0, -1, 0, -1, -1, 100, 0, {{13, 32768}}, {}, false},
        {"ship landing, push 16", 1, true, 16, 0, -1, 0, -1, -1, 100, 0, {{13, 65536}}, {}, false},
        {"ship landing, push 8", 1, true, 8, 0, -1, 0, -1, -1, 100, 0, {}, {}, false},
        {"ship landing, push 41", 1, true, 41, 0, -1, 0, -1, -1, 100, 0, {{12, 65536}}, {20}, false},
        {"ship landing, push 40", 1, true, 40, 0, -1, 0, -1, -1, 100, 0, {{13, 65536}}, {20}, false},
        {"ship on the ground already", 1, true, 41, 0, 0, 0, -1, -1, 100, 0, {}, {}, false},
        {"rider landing, push 17", 0, true, 17, 0, -1, 0, -1, -1, 100, 0, {{46, 65536}}, {8}, true},
        {"rider landing, silent byte", 0, true, 17, 0, -1, 0, -1, -1, 100, kMute, {{47, 65536}}, {8}, true},
        {"rider landing, saved bike -6 (13 - 6 = 7)", 0, true, 17, 0, -1, 0, -1, -1, 100, -6, {{47, 65536}}, {8}, true},
        {"rider landing, push 16", 0, true, 16, 0, -1, 0, -1, -1, 100, 0, {}, {}, false},
        {"rider landing 20 frames after the last", 0, true, 30, 0, -1, 0, -1, -1, 20, 0, {}, {15}, false},
        {"rider landing 21 frames after the last", 0, true, 30, 0, -1, 0, -1, -1, 21, 0, {{46, 65536}}, {15}, true},
        {"rider landing, push 100 is 64", 0, true, 100, 0, -1, 0, -1, -1, 100, 0, {{46, 65536}}, {32}, true},
        {"computer rider landing: no rumble", 0, false, 17, 0, -1, 0, -1, -1, 100, 0, {{46, 65536}}, {}, true},
        {"rider scrape, push 17", 0, true, 17, 1, 0, 0, -1, -1, 100, 0, {{42, 65536}}, {17}, true},
        {"rider scrape, silent byte", 0, true, 17, 14, -1, 0, -1, -1, 100, kMute, {{43, 65536}}, {17}, true},
        {"rider scrape, push 10: quiet but marked", 0, true, 10, 1, 0, 0, -1, -1, 100, 0, {}, {}, true},
        {"rider scrape, push 64 rumbles 32", 0, true, 80, 14, 0, 0, -1, -1, 100, 0, {{42, 65536}}, {32}, true},
        {"ship scrape, push 41", 1, true, 41, 14, 0, 0, -1, -1, 100, 0, {{29, 65536}}, {32}, true},
        {"ship scrape, push 10", 1, true, 10, 1, -1, 0, -1, -1, 100, 0, {{30, 16384}}, {}, true},
        {"scrape too soon: rumble only", 0, true, 17, 1, 0, 0, -1, -1, 20, 0, {}, {17}, false},
        {"scrape going on", 1, true, 41, 14, 1, 0, -1, -1, 100, 0, {}, {}, false},
        {"ship rear landing, push 45", 1, false, 0, -1, -1, 45, 0, -1, 100, 0, {{12, 65536}}, {}, false},
        {"ship rear landing, push 9", 1, false, 0, -1, -1, 9, 0, -1, 100, 0, {{13, 8192}}, {}, false},
        {"ship rear already down", 1, false, 0, -1, -1, 45, 0, 0, 100, 0, {}, {}, false},
        {"rider rear landing: nothing", 0, false, 0, -1, -1, 45, 0, -1, 100, 0, {}, {}, false},
    };
    // The table holds vectors and is a local, not a static like the other tables, so the lambda
    // has to capture it.
    auto r = zp2test::RunGameThread([&kCases] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            Scene s = Race(c.model, c.human);
            // Must follow Race(), which sets all of these bytes to 1.
            D_80092B38[kMute] = 0;
            ProfileOf(c.human ? 0 : 1)->model = c.bike;
            RacerState& racer = *s.racer;
            // The push lies on a single axis, so its length is the number in the row. The rear
            // push below does the same on y.
            racer.frontHit.push[0] = c.push;
            racer.frontHit.push[1] = racer.frontHit.push[2] = 0.0f;
            racer.frontHit.kind = c.kind;
            racer.frontHitMemo.kind = c.memo;
            racer.rearHit.push[0] = racer.rearHit.push[2] = 0.0f;
            racer.rearHit.push[1] = c.rearPush;
            racer.rearHit.kind = c.rearKind;
            racer.rearHitMemo.kind = c.rearMemo;
            // Set back from the current frame, so 20 frames since the last sound means 4980 here.
            racer.soundFrame = s32(D_80091E74) - c.sinceLast;
            func_800F30A8(GameWord(&racer));
            const auto played = zp2test::WatchedCalls("func_8005E04C");
            CHILD_CHECK_EQ(check, played.size(), c.sounds.size());
            // Bounded by both sizes, so a wrong number of sounds is reported by the check above
            // without reading past the shorter list.
            for (size_t i = 0; i < played.size() && i < c.sounds.size(); ++i) {
                CHILD_CHECK_EQ(check, played[i].args[0], GameWord(&racer));
                CHILD_CHECK_EQ(check, s32(played[i].args[1]), c.sounds[i].first);
                CHILD_CHECK_EQ(check, s32(played[i].args[2]), c.sounds[i].second);
            }
            const auto rumble = racekit::Rumble();
            CHILD_CHECK_EQ(check, rumble.size(), c.rumble.size());
            for (size_t i = 0; i < rumble.size() && i < c.rumble.size(); ++i) {
                CHILD_CHECK_EQ(check, rumble[i].args[0], GameWord(&racer));
                CHILD_CHECK_EQ(check, s32(rumble[i].args[1]), c.rumble[i]);
                CHILD_CHECK_EQ(check, s32(rumble[i].args[2]), 0);
            }
            // When no sound was due the old frame has to survive, or the waiting time would begin
            // again.
            CHILD_CHECK_EQ(check, racer.soundFrame, c.soundFrameSet ? s32(D_80091E74) : s32(D_80091E74) - c.sinceLast);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceContactSounds, PitchesComeFromTheSeededGenerator) {
    // Builds a whole new scene on each run, so the generator must start from the same point both
    // times for the two lists to match.
    auto run = [] {
        std::vector<float> pitches;
        Scene s = Race(1);
        RacerState& racer = *s.racer;
        for (int i = 0; i < 64; ++i) {
            // The contact is set afresh on every pass, remembered kind included, so each of the 64
            // calls counts as a new landing and plays one sound.
            racer.frontHit.push[0] = 30.0f;
            racer.frontHit.kind = 0;
            racer.frontHitMemo.kind = -1;
            func_800F30A8(GameWord(&racer));
        }
        for (const auto& c : zp2test::WatchedCalls("func_8005E04C")) pitches.push_back(FloatOf(c.args[3]));
        return pitches;
    };
    auto r = zp2test::RunGameThread([&run] {
        ChildChecks check;
        const std::vector<float> first = run(), second = run();
        CHILD_CHECK_EQ(check, first.size(), 64u);
        CHILD_CHECK(check, first == second);
        std::set<int> steps;
        for (float p : first) {
            // Undoes pitch = 0.9 + n / 1280 to get n back, with n from 0 to 255. A pitch of 0.95
            // would be step 64. The small tolerance allows for float rounding.
            const float k = (p - 0.9f) * 1280.0f;
            CHILD_CHECK(check, p >= 0.9f && p <= 0.9f + 255.0f / 1280.0f);
            CHILD_CHECK(check, std::fabs(k - std::round(k)) < 1e-2f);
            steps.insert(int(std::lround(k)));
        }
        // Asks for more than 16 different steps in 64 draws, so a constant or barely changing
        // pitch fails.
        CHILD_CHECK(check, steps.size() > 16);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---------------------------------------------------------------------------
// Slide hum.

TEST(RaceSlideHum, TheHumClimbsToItsSlipAndStopsAtRest) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Scene s = Race(1);
        RacerState& racer = *s.racer;
        // Silence and an empty handle word, so the first call has to start the sound and the fake
        // then supplies the handle.
        racer.loopVolume = 0;
        racer.loopSound = 0;
        racer.loopPitch = 0.9f;
        std::vector<s32> volumes;
        for (int i = 0; i < 6; ++i) {
            func_800F36D8(20.0f, GameWord(&racer));
            volumes.push_back(racer.loopVolume);
        }
        for (int i = 0; i < 3; ++i) {
            func_800F36D8(-30.0f, GameWord(&racer));
            volumes.push_back(racer.loopVolume);
        }
        // The volume moves by at most 8192 a call. Slip 20 settles at 40960 on the fifth call and
        // stays there. Slip -30 climbs on to 49152 and then takes the last 2 to settle at 49154.
        CHILD_CHECK(check, (volumes == std::vector<s32>{8192, 16384, 24576, 32768, 40960, 40960, 49152, 49154, 49154}));
        const auto hum = zp2test::WatchedCalls("func_8005E09C");
        // One call for each pass, also when the volume has already settled.
        CHILD_CHECK_EQ(check, hum.size(), 9u);
        for (size_t i = 0; i < hum.size(); ++i) {
            CHILD_CHECK_EQ(check, hum[i].args[0], GameWord(&racer));
            CHILD_CHECK_EQ(check, s32(hum[i].args[1]), 23);
            CHILD_CHECK_EQ(check, s32(hum[i].args[2]), volumes[i]);
            // The address of the handle word is passed, which lets the callee store the handle
            // there.
            CHILD_CHECK_EQ(check, hum[i].args[3], GameWord(&racer.loopSound));
            CHECK_NEAR(check, FloatOf(hum[i].args[4]), 0.9f, 0.0f);
        }
        CHILD_CHECK_EQ(check, racer.loopSound, 77u);

        check.Case("back at rest");
        // Drops the nine calls from above, so the counts below cover the fading part alone.
        zp2test::ClearWatchedCalls();
        volumes.clear();
        for (int i = 0; i < 7; ++i) {
            func_800F36D8(5.0f, GameWord(&racer));
            volumes.push_back(racer.loopVolume);
        }
        // Slip 5 fades to silence by the same step of 8192, from 49154 down to 2, and the last
        // call takes off the rest.
        CHILD_CHECK(check, (volumes == std::vector<s32>{40962, 32770, 24578, 16386, 8194, 2, 0}));
        // Seven calls but six hums, because the one that reaches 0 stops the sound instead of
        // updating it.
        CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_8005E09C").size(), 6u);
        const auto stops = soundwatch::Posts("stop");
        CHILD_CHECK_EQ(check, stops.size(), 1u);
        // The stop request must name the handle that the fake gave out. The handle word is cleared
        // after it, so the next slide starts a new sound.
        if (!stops.empty()) CHILD_CHECK_EQ(check, stops[0].first, 77);
        CHILD_CHECK_EQ(check, racer.loopSound, 0u);
        // Stopping draws a new pitch for the next slide: 0.75 plus n steps of 0.001171875, with n
        // from 0 to 255.
        const float k = (racer.loopPitch - 0.75f) / 0.001171875f;
        CHILD_CHECK(check, racer.loopPitch >= 0.75f && racer.loopPitch <= 0.75f + 255 * 0.001171875f);
        CHILD_CHECK(check, std::fabs(k - std::round(k)) < 1e-2f);
        // The old 0.9 would itself fit the grid as step 128, so the range and step checks alone
        // would not show that the pitch had changed.
        CHILD_CHECK(check, racer.loopPitch != 0.9f);

        check.Case("at rest with nothing playing");
        zp2test::ClearWatchedCalls();
        // Volume and handle are both 0 by now, so nothing may be posted a second time.
        func_800F36D8(0.0f, GameWord(&racer));
        CHILD_CHECK_EQ(check, soundwatch::Posts("stop").size(), 0u);
        CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_8005E09C").size(), 0u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---------------------------------------------------------------------------
// Ground darkening.

struct Face {
    TrackVertexGroup group;
    CollisionPolygon polygon;
    u8 pad[4];
    // Three vertices of 16 bytes. The tests use the first 6 bytes as the position in three s16 and
    // bytes 12 to 14 as the colour.
    u8 vertices[3][16];
    f32 point[3];
};

// Builds the face at a fixed place in test memory, so each call overwrites the previous one and
// earlier references see the new face.
Face& MakeFace(const s16 (&at)[3][3], u8 colour) {
    Face& f = *GamePtr<Face>(zp2test::TestWord(0x2000));
    std::memset(&f, 0, sizeof f);
    for (int i = 0; i < 3; ++i) {
        std::memcpy(f.vertices[i], at[i], 6);
        std::memset(f.vertices[i] + 12, colour, 3);
        // A marker in the byte after the colour, to show that the darkening leaves it alone.
        f.vertices[i][15] = 0x77;
    }
    // Render vertices are named by the address's physical form.
    f.group.vertices = GameWord(f.vertices) & 0x7FFFFFFFu;
    // Vertex positions are relative to this origin, while the point is in world terms. The point
    // (1001, -20, 0) therefore lies at (1, 0, 0) among the vertices.
    f.group.origin[0] = 1000;
    f.group.origin[1] = -20;
    f.group.origin[2] = 0;
    // Three vertex indices of 5 bits each, packed into one word from the low end: 0, 1 and 2.
    f.polygon.vertices = u16(0 | 1 << 5 | 2 << 10);
    f.point[0] = 1001.0f;
    f.point[1] = -20.0f;
    f.point[2] = 0.0f;
    return f;
}

// A vertex loses a fifth of its colour times its share of the summed distances. With distances 1,
// 1 and 2 the shares are 1/4, 1/4 and 1/2, so 200 loses 10, 10 and 20. The result is cut down to a
// whole number: 255 - 12.75 gives 242 and 255 - 25.5 gives 229. If all distances are 0 there is no
// share to form, and the colours stay.
TEST(RaceGroundDarkening, EachVertexLosesColourByItsShareOfTheDistance) {
    struct Case {
        const char* name;
        s16 at[3][3];
        u8 colour;
        bool collisionOnly;
        u8 want[3];
    };
    static const Case kCases[] = {
        {"distances 1, 1 and 2", {{0, 0, 0}, {2, 0, 0}, {1, 2, 0}}, 200, false, {190, 190, 180}},
        {"full colour", {{0, 0, 0}, {2, 0, 0}, {1, 2, 0}}, 255, false, {242, 242, 229}},
        {"black stays black", {{0, 0, 0}, {2, 0, 0}, {1, 2, 0}}, 0, false, {0, 0, 0}},
        {"all three at the point: untouched", {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, 200, false, {200, 200, 200}},
        {"collision-only vertices: untouched", {{0, 0, 0}, {2, 0, 0}, {1, 2, 0}}, 200, true, {200, 200, 200}},
    };
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            Face& f = MakeFace(c.at, c.colour);
            // Puts back the address without the top bit cleared. That form is what marks the
            // vertices as not being render vertices.
            if (c.collisionOnly) f.group.vertices = GameWord(f.vertices);
            func_800F2C30(GameWord(&f.polygon), GameWord(&f.group), GameWord(f.point));
            for (int i = 0; i < 3; ++i) {
                for (int k = 0; k < 3; ++k) CHILD_CHECK_EQ(check, int(f.vertices[i][12 + k]), int(c.want[i]));
                CHILD_CHECK_EQ(check, int(f.vertices[i][15]), 0x77);
                // The position must come through unchanged, as it shares the record with the
                // colour being written.
                CHILD_CHECK_EQ(check, std::memcmp(f.vertices[i], c.at[i], 6), 0);
            }
        }
        check.Case("no face or no group");
        const s16 at[3][3] = {{0, 0, 0}, {2, 0, 0}, {1, 2, 0}};
        Face& f = MakeFace(at, 200);
        // A zero word for the polygon, and next for the group, must make the call return without
        // darkening anything.
        func_800F2C30(0, GameWord(&f.group), GameWord(f.point));
        func_800F2C30(GameWord(&f.polygon), 0, GameWord(f.point));
        CHILD_CHECK_EQ(check, int(f.vertices[0][12]), 200);
        check.Case("the distance to a vertex at the origin");
        // Vertex 2 is (1, 2, 0), which the origin moves to (1001, -18, 0), 2 away from the point.
        // On the next line vertex 1 goes to (1004, -16, 0), so the difference is (3, 4, 0) and the
        // distance 5. Both are whole numbers and are checked without tolerance.
        CHECK_NEAR(check, func_800F2BC8(GameWord(f.vertices[2]), GameWord(f.point), 1000, -20, 0), 2.0f, 0.0f);
        CHECK_NEAR(check, func_800F2BC8(GameWord(f.vertices[1]), GameWord(f.point), 1002, -16, 0), 5.0f, 0.0f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
