// Weapon pods through the real object list: the spawner over rows the tests
// write, pickup lists in the game data's list span, the settle with the route
// and the sweep stood in for, the manager's states and the collection, the
// draw into test memory; and the asset sets the pods load.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "game/weapons/weapons.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_core.h"
#include "tests/support/log_capture.h"
#include "tests/support/object_list.h"
#include "zp2_data.h"

// Runs weapon pods from row to pickup with the surroundings under the tests' control. Spawn makes
// a pod from the row, func_800EB410 settles it on the faked route and sweep, and Frames steps the
// manager, which moves pods through their states and hands out pickups reported by func_800ED21C.
// These four fakes replace the two asset loaders, the weapon hand-over and the sound call; the
// tests read their recorded arguments, and SetAnswers chooses what a loader returns. Manager,
// pods, racers and lists are globals that SetUp puts back.
ZP2_FAKE(u32, func_800ABD7C, (u32 id), (id))
ZP2_FAKE(u32, func_800ABE68, (u32 id), (id))
ZP2_FAKE(void, func_801114B0, (u32 racer, s32 code), (racer, code))
ZP2_FAKE(u32, func_8005E004, (u32 racer, s32 sound), (racer, sound))

namespace {
// What the route and the sweep give the settle.
PositionTracker gTracker;
// The block the faked sweep reports below the pod; 0 means the static course.
u32 gHitBlock = 0;
std::vector<std::vector<f32>> gSweeps;
}  // namespace

// Records the searched point and hands back an empty tracker. What the settle sees of the route
// comes from func_800F1604 below, so the two must stay consistent with RouteAt.
extern "C" void func_8004EF78(u32 point, u32 tracker, s32 locate) {
    const f32* p = GamePtr<f32>(point);
    zp2test::RecordCall("func_8004EF78", zp2test::CallArgs(p[0], p[1], p[2], locate));
    *GamePtr<PositionTracker>(tracker) = PositionTracker{};
}
extern "C" s32 func_800F1604(u32 tracker, u32, u32) {
    *GamePtr<PositionTracker>(tracker) = gTracker;
    // The tracker is overwritten with gTracker whatever it held, so the settle finds the route
    // point the test chose.
    return 0;
}
extern "C" void func_800FDA98(u32 p1, u32 p2, s32 radius, u32 hit) {
    const f32 *a = GamePtr<f32>(p1), *b = GamePtr<f32>(p2);
    // Both ends and the radius are kept, so that a test can check how far and in which direction
    // the settle looked.
    gSweeps.push_back({a[0], a[1], a[2], b[0], b[1], b[2], f32(radius)});
    *GamePtr<CollisionHit>(hit) = CollisionHit{};
    GamePtr<CollisionHit>(hit)->block = gHitBlock;
}

// The game's sine table is the ROM's: a stand-in of its shape.
extern "C" int16_t __wrap_func_80079F28(uint16_t a) { return int16_t(std::lround(32767.0 * std::cos(a * M_PI / 32768.0))); }
// A full turn is 65536 steps: 0x4000 gives 32767 and 0x8000 gives 0.
extern "C" int16_t __wrap_func_8007B768(uint16_t a) { return int16_t(std::lround(32767.0 * std::sin(a * M_PI / 32768.0))); }

namespace {

using zp2test::SetAnswers;
using zp2test::TestWord;
using zp2test::WatchedCalls;

// Offsets into the shared test memory, far enough apart that rows, vertices, display lists and
// matrices do not overwrite one another.
constexpr u32 kRow = 0x1000, kHolders = 0x2000, kSets = 0x4000, kBlockData = 0x6000, kView = 0x7000, kData = 0x10000,
              kList = 0x20000, kPool = 0x30000, kMatrices = 0x40000;

// Valid only after SetUp has run func_800EC7E8, which creates the manager.
PickupManager& Manager() { return *GamePtr<PickupManager>(D_801605BC); }
PickupPod& Pod(u32 w) { return *GamePtr<PickupPod>(w); }
GameObject& Object(u32 w) { return *GamePtr<GameObject>(w); }
RacerState& Racer(int n) { return D_80170880[n]; }
WeaponHolder& Holder(int n) { return GamePtr<WeaponHolder>(TestWord(kHolders))[n]; }

// The pickup lists, written into the game data's list span: list n starts
// at entry 16 n.
void SetList(int n, const std::vector<s16>& entries) {
    // Lists are 16 entries apart, so a longer one would run into the next. Entries of 0 and above
    // are weapon codes; -1 restarts the list, -2 ends the pod and -3 jumps to the list named by
    // the entry after it.
    std::memcpy(&D_8014D1B8[16 * n], entries.data(), 2 * entries.size());
    D_8014D138[n] = GameWord(&D_8014D1B8[16 * n]);
}

u8* Row() { return GamePtr<u8>(TestWord(kRow)); }

// Asset-set rows, written at kSets.
struct AssetRow {
    // 1 loads through func_800ABE68 into D_8017CA50, 0 through func_800ABD7C into D_801747D0, and
    // 2 ends the set.
    u16 kind;
    s16 slot;
    u32 id;
};
AssetRow* AssetRows() { return GamePtr<AssetRow>(TestWord(kSets)); }

// A pod row of list `list` at (x, y, z).
void WriteRow(s32 x, s32 y, s32 z, u8 list = 0, s16 lap = 0) {
    // A row is 40 bytes. Clearing it first resets the angle and the arena times, so ArenaTimes
    // must be called after WriteRow.
    std::memset(Row(), 0, 40);
    Row()[1] = 1;
    s32 at[3] = {x, y, z};
    std::memcpy(Row() + 8, at, sizeof at);
    Row()[27] = list;
    std::memcpy(Row() + 28, &lap, 2);
}

// In the order the pod uses them: the delay before it first appears, the time it stays active, the
// time until it returns, and whether it is timed. With 5, 40, 30 it appears after 5 ticks, is
// active for 40 and comes back after 30.
void ArenaTimes(s16 first, s16 back, u16 stay, u16 timed) {
    std::memcpy(Row() + 30, &first, 2);
    std::memcpy(Row() + 32, &back, 2);
    std::memcpy(Row() + 34, &stay, 2);
    std::memcpy(Row() + 36, &timed, 2);
}

// The tracker the settle finds: the route's point under (x, z) at height 0,
// up +y.
void RouteAt(f32 x, f32 z, u32 progress = 0) {
    gTracker = PositionTracker{};
    gTracker.point[0][0] = x;
    gTracker.point[0][2] = z;
    gTracker.forward[0][2] = 1.0f;
    gTracker.sideAxis[0][0] = 1.0f;  // forward x side: +y
    // Bits 11 to 15 of the progress choose the cell a pod is filed under, so 5 << 11 means cell 5.
    gTracker.lapProgress = progress;
}

class Pods : public ::testing::Test {
protected:
    // Table tests also call this directly for each case, so it has to undo everything an earlier
    // case changed and cannot count on fresh globals. Lists set before such a call are lost.
    void SetUp() override {
        zp2test::NewObjectList();
        zp2test::ClearWatchedCalls();
        std::memset(D_8014D138, 0, sizeof D_8014D138);
        std::memset(D_8014D1B8, 0, sizeof D_8014D1B8);
        std::memset(D_8014D53C, 0, sizeof D_8014D53C);
        std::memset(D_8017CA50, 0, sizeof D_8017CA50);
        std::memset(D_801747D0, 0, sizeof D_801747D0);
        std::memset(static_cast<void*>(D_80170880), 0, sizeof(RacerState) * 8);
        // Every second entry is an icon slot. Code c gets slot 100 + c, so a palette address tells
        // which code it belongs to.
        for (int c = 0; c < 31; ++c) D_8014D5B8[2 * c] = s16(100 + c);  // icon slots
        // A different address for each slot, so that a wrong slot shows up in the comparison.
        for (int s = 0; s < 256; ++s) D_801747D0[s] = TestWord(kPool) + 0x100u * u32(s);
        D_80091FD0 = 1;
        D_80091FCC = 0;
        D_8017C958 = 0;
        D_80092B88 = 0;
        // The lap the race has reached; -1 is before the first.
        D_8017CA40 = -1;
        D_8017CC58 = 1;
        D_8017C950 = 1;
        D_80174C14 = 1;
        D_80182EA8.optionWord = 1;
        D_80182EA8.setup.mode = 0;
        gHitBlock = 0;
        gSweeps.clear();
        for (int n = 0; n < 8; ++n) {
            Holder(n) = WeaponHolder{};
            Racer(n).holder = GameWord(&Holder(n));
            Racer(n).player = n;
            // Keeps the racers from touching a pod or listing it as ahead unless Through moves
            // them there.
            Racer(n).position[0] = 1.0e6f;  // far from every pod
        }
        ViewRecord& v = D_80090EA0[0];
        std::memset(&v, 0, sizeof v);
        v.farDistance = 6000;
        v.rangeScale = 1.0f;
        // Creates the manager whose address ends up in D_801605BC; without it Frames has nothing
        // to step.
        func_800EC7E8();
        // The pool slots are the manager's resources now.
        ASSERT_NE(D_801605BC, 0u);
    }

    // Spawns a pod from the row; 0 when none was made.
    u32 Spawn() {
        // Cleared first because the spawner leaves the address alone when it makes no pod, and the
        // last pod's would be returned again.
        D_800B2A28 = 0;
        // 40 is the row's size, given back for rejected rows too, so that reading can go on with
        // the next row.
        EXPECT_EQ(func_800EB0E8(TestWord(kRow), 0, -1), 40);
        return D_800B2A28;
    }
    // A pod offering list 0's codes, settled on the static course at the
    // origin and stepped until it is active.
    u32 ActivePod(const std::vector<s16>& list) {
        // The order matters: spawning reads the list and row, and settling reads the route.
        SetList(0, list);
        WriteRow(0, 0, 0);
        RouteAt(0, 0);
        const u32 pod = Spawn();
        func_800EB410(pod, 0);
        // Forty frames of one tick are enough for changing (1) and appearing (2) to end in active
        // (3).
        Frames(40);
        EXPECT_EQ(Pod(pod).state, 3);
        return pod;
    }
    void Frames(int n) {
        // One call is one frame of D_8017CC58 ticks.
        for (int i = 0; i < n; ++i) func_800EC8A4(D_801605BC);
    }
    // Racer n enters the pod's shell along +x this frame, 150 short of its
    // middle (the segment from 250 short of it meets the sphere halfway).
    void Through(int n, u32 pod) {
        RacerState& r = Racer(n);
        r.position[0] = Object(pod).pos[0] - 150.0f;
        r.position[1] = Object(pod).pos[1];
        r.position[2] = Object(pod).pos[2];
        // The movement of this frame leads up to the position, so the pod is met on the way from
        // 250 to 150 short, where the shell of radius 200 lies between.
        r.velocity[0] = 100.0f;
        r.velocity[1] = r.velocity[2] = 0.0f;
        r.forward[0] = 1.0f;
    }
};

// ---- the segment test

TEST(PodSegment, ASegmentAgainstASphere) {
    // The sphere has radius 200 about the origin and the segment runs from start to start + move.
    // From -500 with a move of 1000 it reaches -200 at t = 0.3; with a move of 250 it ends at -250
    // and misses.
    const struct {
        const char* name;
        f32 start[3], move[3];
        s32 hit;
    } kCases[] = {
        {"through the middle, t = 0.3", {-500, 0, 0}, {1000, 0, 0}, 1},
        {"stops short", {-500, 0, 0}, {250, 0, 0}, 0},
        {"starts past it", {300, 0, 0}, {1000, 0, 0}, 0},
        {"a tangent is a miss", {-500, 200, 0}, {1000, 0, 0}, 0},
        {"just inside the edge", {-500, 199, 0}, {1000, 0, 0}, 1},
    };
    f32* w = GamePtr<f32>(TestWord(kView));
    for (const auto& c : kCases) {
        std::memset(w, 0, 48);
        // Start and move lie 16 and 32 bytes into the block, each taking three of four floats.
        std::memcpy(w + 4, c.start, 12);
        std::memcpy(w + 8, c.move, 12);
        EXPECT_EQ(func_800ED2CC(TestWord(kView), TestWord(kView) + 16, TestWord(kView) + 32, 200.0f), c.hit) << c.name;
    }
}

// ---- the spawner

TEST_F(Pods, RowsThatMakeNoPodStillTakeForty) {
    const struct {
        const char* name;
        u8 layouts;
        s32 mode, weapons, arena;
    } kCases[] = {
        {"another layout", 2, 0, 1, 0},
        {"game mode 1", 1, 1, 1, 0},
        {"game mode 2", 1, 2, 1, 0},
        {"weapons off outside an arena", 1, 0, 0, 0},
    };
    // One condition differs from a spawnable row in each case, so a pod that appears names the
    // check that let it through. Spawn also verifies the returned 40.
    for (const auto& c : kCases) {
        SetList(0, {3, -1});
        WriteRow(0, 0, 0);
        Row()[1] = c.layouts;
        D_80182EA8.setup.mode = c.mode;
        D_80182EA8.optionWord = c.weapons;
        D_8017C958 = c.arena;
        EXPECT_EQ(Spawn(), 0u) << c.name;
    }
    // Weapons off, but an arena.
    D_80182EA8.setup.mode = 0;
    D_80182EA8.optionWord = 0;
    // The arena flag outweighs the weapons option: the same setting that rejected the last case
    // now gives a pod.
    D_8017C958 = 1;
    WriteRow(0, 0, 0);
    EXPECT_NE(Spawn(), 0u);
}

TEST_F(Pods, ThePodTakesItsListIconAndStart) {
    SetList(2, {5, 7, -1});
    WriteRow(100, 20, 300, 2);
    const u32 pod = Spawn();
    ASSERT_NE(pod, 0u);
    const PickupPod& p = Pod(pod);
    EXPECT_EQ(Object(pod).flags, 0x11);
    EXPECT_EQ(Object(pod).pos[0], 100.0f);
    EXPECT_EQ(Object(pod).pos[2], 300.0f);
    EXPECT_EQ(p.list, D_8014D138[2]);
    // 255 stands before the first entry, so that advancing by one gives entry 0.
    EXPECT_EQ(p.entry, 255);
    EXPECT_EQ(p.state, 1);
    EXPECT_EQ(p.countdown, 1);
    EXPECT_EQ(p.size, 1.0f);
    EXPECT_EQ(p.palette, D_801747D0[105]);  // code 5's icon slot
    // The picture follows its palette of 16 two-byte colours.
    EXPECT_EQ(p.image, p.palette + 32);
    // Mirrored: x and the angle word negated in the row itself.
    D_80091FCC = 1;
    // Written again because the spawner changes the row in place; mirroring a row twice would undo
    // it.
    WriteRow(100, 20, 300, 2);
    const s16 angle = 90;
    std::memcpy(Row() + 2, &angle, 2);
    const u32 mirrored = Spawn();
    EXPECT_EQ(Object(mirrored).pos[0], -100.0f);
    s16 now;
    std::memcpy(&now, Row() + 2, 2);
    EXPECT_EQ(now, -90);
}

TEST_F(Pods, SamePickupsAndLapGating) {
    SetList(0, {5, -1});
    const s16 same[] = {9, -1};
    std::memcpy(D_8014D634, same, sizeof same);
    // Bit 0x40 makes the pod take the shared list at D_8014D634 instead of the list its row names.
    D_80092B88 = 0x40;
    WriteRow(0, 0, 0, 0, 2);
    RouteAt(0, 0);
    const u32 pod = Spawn();
    EXPECT_EQ(Pod(pod).list, GameWord(D_8014D634));
    EXPECT_EQ(Pod(pod).state, 0);
    // The row's lap 2 is stored as 3, the first lap on which the pod is offered.
    EXPECT_EQ(Pod(pod).fromLap, 3);
    func_800EB410(pod, 0);
    // Still one below fromLap, so the pod keeps waiting however many frames pass.
    D_8017CA40 = 2;
    Frames(5);
    EXPECT_EQ(Pod(pod).state, 0) << "lap 2 reached";
    D_8017CA40 = 3;
    Frames(3);
    EXPECT_EQ(Pod(pod).state, 2) << "offered from lap 3";
}

TEST_F(Pods, ThePreloadLoadsEveryCodesSetFollowingAtMostNineLists) {
    // Set n is one model row of id 0x500 + n, then an end row.
    u32* rows = GamePtr<u32>(TestWord(kSets));
    for (u32 n = 0; n < 31; ++n) {
        // A set is two rows of 8 bytes. The id is the second word of the first row, and r[4] opens
        // the second row, which ends the set.
        u16* r = GamePtr<u16>(TestWord(kSets) + 16 * n);
        r[0] = 1;
        r[1] = u16(n % 20);
        rows[4 * n + 1] = 0x500 + n;
        r[4] = 2;
        D_8014D53C[n] = TestWord(kSets) + 16 * n;
    }
    auto Loaded = [] {
        std::vector<u32> ids;
        for (const auto& c : WatchedCalls("func_800ABE68")) ids.push_back(u32(c.args[0]));
        return ids;
    };
    // The 6 after the -1 must not be loaded: reading stops at the restart mark.
    SetList(0, {3, 4, -1, 6});
    WriteRow(0, 0, 0);
    Spawn();
    EXPECT_EQ(Loaded(), (std::vector<u32>{0x503, 0x504}));
    // Each list jumps to the next: eleven lists, nine jumps followed.
    zp2test::ClearWatchedCalls();
    // List n holds code n and then jumps to list n + 1. The first list and nine jumps cover codes
    // 0 to 9, so list 10's set is not loaded.
    for (int n = 0; n <= 10; ++n) SetList(n, {s16(n), -3, s16(n + 1)});
    WriteRow(0, 0, 0);
    Spawn();
    std::vector<u32> want;
    for (u32 n = 0; n < 10; ++n) want.push_back(0x500 + n);
    EXPECT_EQ(Loaded(), want);
}

// ---- the settle

TEST_F(Pods, SettleDisablesFarPodsAndColoursByWhatLiesBelow) {
    // The route point 200 below (0, 0, 0) is (0, -200, 0).
    const struct {
        const char* name;
        f32 x, y;
        u32 block;
        s16 state;
        u8 red, green;
        s32 cell;
    } kCases[] = {
        {"over the static course", 0, 100, 0, 1, 255, 0, 0},
        {"over a moving block", 0, 100, TestWord(kBlockData), 1, 0, 255, 5},
        {"1,100 from the point below the route", 0, 900, 0, 6, 0, 0, -1},
    };
    for (const auto& c : kCases) {
        // Each case needs empty cells and an empty manager, since it expects a count of exactly 1
        // or 0.
        SetUp();
        SetList(0, {3, -1});
        WriteRow(s32(c.x), s32(c.y), 0);
        // The progress is the same in every case, yet the pod over the static course is filed in
        // cell 0; only the one over a moving block goes by the route's cell 5.
        RouteAt(0, 0, 5u << 11);
        gHitBlock = c.block;
        const u32 pod = Spawn();
        func_800EB410(pod, 0);
        const PickupPod& p = Pod(pod);
        EXPECT_EQ(p.state, c.state) << c.name;
        // Set for the disabled pod as well, so this flag tells that the settle ran and not that
        // the pod is in use.
        EXPECT_TRUE(Object(pod).flags & 0x20) << c.name;
        // A pod 1,100 from the point is switched off: state 6, in no cell and not counted.
        if (c.cell < 0) {
            EXPECT_EQ(Manager().count, 0) << c.name;
            for (u32 head : D_801605D8) EXPECT_EQ(head, 0u) << c.name;
            continue;
        }
        EXPECT_EQ(p.block, c.block) << c.name;
        EXPECT_EQ(p.colour[0], c.red) << c.name;
        EXPECT_EQ(p.colour[1], c.green) << c.name;
        EXPECT_EQ(p.progress >> 11 & 31, c.cell) << c.name;
        EXPECT_EQ(D_801605D8[c.cell], pod) << c.name;
        EXPECT_EQ(Manager().first, pod) << c.name;
        EXPECT_EQ(Manager().count, 1) << c.name;
        // A fresh tracker at the pod's row position, searched for.
        const auto starts = WatchedCalls("func_8004EF78");
        ASSERT_EQ(starts.size(), 1u) << c.name;
        EXPECT_EQ(starts[0].args, zp2test::CallArgs(c.x, c.y, 0.0f, 1)) << c.name;
        // Swept from 400 above the road point down to it, then lifted 120.
        ASSERT_EQ(gSweeps.size(), 1u) << c.name;
        EXPECT_EQ(gSweeps[0], (std::vector<f32>{0, 200, 0, 0, -200, 0, 1})) << c.name;
        // The sweep's lower end is -200, and -200 + 120 = -80.
        EXPECT_EQ(Object(pod).pos[1], -80.0f) << c.name;
    }
}

TEST_F(Pods, TheFortyNinthPodIsLeftOut) {
    SetList(0, {3, -1});
    RouteAt(0, 0);
    std::vector<u32> pods;
    zp2test::LogCapture log;
    // Two more than the manager holds, which shows that the message comes once and not for each
    // pod left out.
    for (int i = 0; i < 50; ++i) {
        WriteRow(0, 0, 0);
        pods.push_back(Spawn());
        func_800EB410(pods.back(), 0);
    }
    EXPECT_EQ(Manager().count, 48);
    EXPECT_EQ(Pod(pods[47]).slot, 47);
    EXPECT_EQ(Pod(pods[48]).state, 6);
    EXPECT_EQ(Pod(pods[49]).state, 6);
    // Every pod has progress 0 and so lands in cell 0. Walking the chain proves that none was lost
    // and that the rejected two were not linked.
    u32 inCell = 0;
    for (u32 w = D_801605D8[0]; w != 0; w = Pod(w).nextInCell) ++inCell;
    EXPECT_EQ(inCell, 48u);
    EXPECT_EQ(log.Text(), "[zp2] pickups: more than 48 pods; the rest left out\n");
}

// ---- touches and the collection

TEST_F(Pods, WhoMayTouchAPod) {
    const struct {
        const char* name;
        s16 podState;
        s32 racerState, over, refusal, holder;
        bool touched;
    } kCases[] = {
        {"an active pod, a human", 3, 0, 0, 0, 0, true},
        {"a computer", 3, 1, 0, 0, 0, true},
        {"a holder in state 6", 3, 0, 0, 0, 6, true},
        {"a pod changing", 1, 0, 0, 0, 0, false},
        {"a wrecked racer", 3, 4, 0, 0, 0, false},
        {"a racer out", 3, 5, 0, 0, 0, false},
        {"the race over", 3, 0, 1, 0, 0, false},
        {"still refused", 3, 0, 0, 5, 0, false},
        {"a weapon held", 3, 0, 0, 0, 2, false},
    };
    for (const auto& c : kCases) {
        SetUp();
        const u32 pod = ActivePod({3, -1});
        // The state is forced after the pod has become active, so the refusal is down to this
        // value alone.
        Pod(pod).state = c.podState;
        Racer(2).state = c.racerState;
        Racer(2).finished = c.over;
        Pod(pod).refusal[2] = s16(c.refusal);
        Holder(2).state = c.holder;
        // This call just notes the touch; nothing is given until the manager's next frame.
        func_800ED21C(pod, GameWord(&Racer(2)));
        EXPECT_EQ(Manager().touched[0], c.touched ? 1 : 0) << c.name;
        // One bit per racer: 1 << 2 is 4 for racer 2.
        EXPECT_EQ(Manager().racers[0], c.touched ? 4u : 0u) << c.name;
        EXPECT_EQ(Manager().touches, c.touched ? 1 : 0) << c.name;
    }
}

TEST_F(Pods, TheLowerRacerTakesThePodAndIsRefusedItForSixtyTicks) {
    const u32 pod = ActivePod({3, 4, -1});
    Through(1, pod);
    Through(3, pod);
    // Reported with the higher racer first, so that the result cannot come from the order of the
    // touches.
    func_800ED21C(pod, GameWord(&Racer(3)));
    func_800ED21C(pod, GameWord(&Racer(1)));
    Frames(1);
    const auto given = WatchedCalls("func_801114B0");
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0].args[0], GameWord(&Racer(1)));
    EXPECT_EQ(given[0].args[1], 3u);
    EXPECT_EQ(Pod(pod).state, 4);
    EXPECT_EQ(Pod(pod).refusal[1], 60);
    // Losing the contest costs nothing: racer 3 may touch the pod again as soon as it is active.
    EXPECT_EQ(Pod(pod).refusal[3], 0);
    EXPECT_TRUE(Racer(1).eventFlags & 0x10);
    // Touches last for one frame. If they were kept, the pod would be given again without a new
    // touch.
    EXPECT_EQ(Manager().touched[0], 0);
    EXPECT_EQ(Manager().racers[0], 0u);
    // Racer 1 has no view (D_8017C950 = 1): no sound.
    EXPECT_TRUE(WatchedCalls("func_8005E004").empty());
    // Taken: flash, ten ticks, the next code.
    Frames(1);
    EXPECT_EQ(Pod(pod).state, 1);
    EXPECT_EQ(Pod(pod).countdown, 10);
    // Ten ticks of countdown and one more frame for the change of state.
    Frames(11);
    EXPECT_EQ(Pod(pod).state, 2);
    EXPECT_EQ(Pod(pod).entry, 1);
    EXPECT_EQ(Pod(pod).palette, D_801747D0[104]);
    // The refusal runs down while the pod is active, by the frame's ticks,
    // and stops at 0.
    Pod(pod).state = 3;
    Pod(pod).refusal[1] = 3;
    D_8017CC58 = 2;
    Frames(1);
    // 3 - 2 leaves 1, and the next 2 ticks must stop at 0 and not go on to -1, since any value but
    // 0 would refuse the racer.
    EXPECT_EQ(Pod(pod).refusal[1], 1);
    Frames(1);
    EXPECT_EQ(Pod(pod).refusal[1], 0);
}

TEST_F(Pods, InvisibilityIsRefusedToAWreckedRacer) {
    const u32 pod = ActivePod({28, -1});
    // Any wreck counts against code 28. The touch is used up, yet the pod stays active on the same
    // entry for the next racer.
    Racer(0).wreckCount = 3;
    Through(0, pod);
    func_800ED21C(pod, GameWord(&Racer(0)));
    Frames(1);
    EXPECT_TRUE(WatchedCalls("func_801114B0").empty());
    EXPECT_EQ(Pod(pod).state, 3);
    EXPECT_EQ(Pod(pod).entry, 0);
    EXPECT_EQ(Manager().touched[0], 0);
    // Same pod and same position, so the wreck count was what held the pickup back.
    Racer(0).wreckCount = 0;
    func_800ED21C(pod, GameWord(&Racer(0)));
    Frames(1);
    ASSERT_EQ(WatchedCalls("func_801114B0").size(), 1u);
    // Racer 0 has a view: sound 8.
    const auto sounds = WatchedCalls("func_8005E004");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].args[1], 8u);
}

TEST_F(Pods, APassingRacerMissesAndListsThePodAhead) {
    const u32 pod = ActivePod({3, -1});
    Through(0, pod);
    // The path passes 500 above the middle, outside the radius of 200, but the pod is still in
    // front and so goes on the racer's list.
    Racer(0).position[1] += 500.0f;  // well above the shell
    func_800ED21C(pod, GameWord(&Racer(0)));
    Frames(1);
    EXPECT_TRUE(WatchedCalls("func_801114B0").empty());
    ASSERT_EQ(Racer(0).podCount, 1);
    EXPECT_EQ(Racer(0).podAddress[0], pod);
    // About 522 units, measured from the racer to the middle of the pod.
    EXPECT_NEAR(Racer(0).podDistance[0], std::sqrt(150.0f * 150.0f + 500.0f * 500.0f), 0.01);
    // Facing away, the pod is not ahead.
    Racer(0).podCount = 0;
    Racer(0).forward[0] = -1.0f;
    // A touch has to be reported again for each frame, as the last one was cleared.
    func_800ED21C(pod, GameWord(&Racer(0)));
    Frames(1);
    EXPECT_EQ(Racer(0).podCount, 0);
    // Four listed: the farthest is replaced by a nearer one.
    Racer(0).forward[0] = 1.0f;
    Racer(0).podCount = 4;
    // The pod is at about 522, so only the 3000 in place 1 is farther and gives way. The list does
    // not grow past four.
    const f32 distances[] = {100, 3000, 200, 300};
    for (int i = 0; i < 4; ++i) Racer(0).podDistance[i] = distances[i];
    func_800ED21C(pod, GameWord(&Racer(0)));
    Frames(1);
    EXPECT_EQ(Racer(0).podAddress[1], pod) << "the farthest of four replaced";
    EXPECT_LT(Racer(0).podDistance[1], 3000.0f);
}

// ---- the states

TEST_F(Pods, ListsEndRestartAndJump) {
    // A single-use pod: cyan on its last code, gone once taken.
    u32 pod = ActivePod({3, -2});
    // The last code of a list that ends in -2 colours the shell (0, 255, 255).
    EXPECT_EQ(Pod(pod).colour[0], 0);
    EXPECT_EQ(Pod(pod).colour[1], 255);
    EXPECT_EQ(Pod(pod).colour[2], 255);
    // Setting state 4 acts as a pickup without a racer, so a test can walk a list without
    // arranging a touch.
    Pod(pod).state = 4;
    Frames(20);
    EXPECT_EQ(Pod(pod).state, 6);
    EXPECT_EQ(D_801605D8[0], 0u) << "it left its cell";

    SetUp();
    pod = ActivePod({3, 4, -1});
    // The pod starts on 3. Each take moves on by one, and -1 leads back to the start, so 4 and
    // then 3 are expected.
    const std::vector<s16> kAfterRestart = {4, 3};
    for (s16 want : kAfterRestart) {
        Pod(pod).state = 4;
        Frames(50);
        EXPECT_EQ(Pod(pod).state, 3);
        EXPECT_EQ(GamePtr<s16>(Pod(pod).list)[Pod(pod).entry], want);
    }

    SetUp();
    // List 5 must be written after SetUp, which clears the list table.
    SetList(5, {9, -1});
    pod = ActivePod({3, -3, 5});
    Pod(pod).state = 4;
    Frames(20);
    EXPECT_EQ(Pod(pod).list, D_8014D138[5]);
    // The jump starts the new list at its first entry.
    EXPECT_EQ(Pod(pod).entry, 0);
    EXPECT_EQ(Pod(pod).palette, D_801747D0[109]);
}

TEST_F(Pods, StrayEntriesAndListsEndThePod) {
    const struct {
        const char* name;
        std::vector<s16> list;
        // 1 keeps list 5 as the loop writes it, 0 points it at memory outside the list span, and 2
        // marks the case whose jump comes first, so that the pod never becomes active.
        u32 jumpTo;  // D_8014D138[5]
    } kCases[] = {
        {"a code past 30", {3, 31}, 1},
        {"an entry below -3", {3, -4}, 1},
        {"a jump past the list table", {3, -3, 32}, 1},
        {"a jump to a list outside game data", {3, -3, 5}, 0},
        {"a jump to a list that opens with -1", {-3, 5}, 2},
    };
    for (const auto& c : kCases) {
        SetUp();
        SetList(5, {-1, 3});
        // The address is readable, so the pod has to be stopped by the check on the list's range
        // and not by the data found there.
        if (c.jumpTo == 0) D_8014D138[5] = TestWord(kList);
        SetList(0, c.list);
        WriteRow(0, 0, 0);
        RouteAt(0, 0);
        const u32 pod = Spawn();
        func_800EB410(pod, 0);
        Frames(40);
        // The other cases open with the valid code 3, so the stray entry is reached only after one
        // pickup.
        if (c.jumpTo != 2) {
            EXPECT_EQ(Pod(pod).state, 3) << c.name;
            Pod(pod).state = 4;
            Frames(20);
        }
        EXPECT_EQ(Pod(pod).state, 6) << c.name;
        // Ending the pod must not hand out the stray entry as a weapon on the way.
        EXPECT_TRUE(WatchedCalls("func_801114B0").empty()) << c.name;
    }
}

TEST_F(Pods, ArenaPodsVanishAndReturn) {
    D_8017C958 = 1;
    SetList(0, {3, -1});
    WriteRow(0, 0, 0);
    ArenaTimes(5, 40, 30, 1);
    RouteAt(0, 0);
    const u32 pod = Spawn();
    EXPECT_EQ(Pod(pod).state, 0);
    EXPECT_EQ(Pod(pod).timer, 5);
    // An arena pod that waits has no size; it grows when it appears.
    EXPECT_EQ(Pod(pod).size, 0.0f);
    func_800EB410(pod, 0);
    EXPECT_EQ(Pod(pod).progress, 0);
    Frames(5);
    EXPECT_EQ(Pod(pod).state, 1) << "the first delay over";
    // The stay is loaded when the delay runs out but does not count down until the pod is active,
    // so growing takes nothing from it.
    EXPECT_EQ(Pod(pod).timer, 40);
    int frames = 0;
    // The limit of 100 frames makes a pod that never becomes active fail the test and not hang it.
    while (Pod(pod).state != 3 && frames < 100) {
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(Pod(pod).size, 1.0f);
    EXPECT_EQ(Pod(pod).timer, 40) << "it runs only while active";
    Frames(Pod(pod).timer);
    EXPECT_EQ(Pod(pod).state, 5) << "the stay over";
    EXPECT_EQ(Pod(pod).flash, 255);
    // The time until the return is loaded while the pod still shrinks.
    EXPECT_EQ(Pod(pod).timer, 30);
    frames = 0;
    while (Pod(pod).state == 5 && frames < 100) {
        Frames(1);
        ++frames;
    }
    EXPECT_NEAR(frames, 30, 1) << "a thirtieth a tick";
    EXPECT_EQ(Pod(pod).state, 0);
    EXPECT_EQ(Pod(pod).size, 0.0f);
    // Read after the shrinking, so the test holds whatever part of the wait has already run.
    const s32 wait = Pod(pod).timer;
    Frames(wait);
    EXPECT_EQ(Pod(pod).state, 1) << "back when the timer runs out";
}

TEST_F(Pods, TheAnimationCounters) {
    // Set close to their ends so that one frame of 2 ticks wraps them. 0xFF80 + 2 * 0x100 is
    // 0x10180, kept as 0x0180 in 16 bits; 0x3FFF + 2 * 2 is 0x4003, kept as 3 in 14 bits.
    D_801605C8 = 0xFF80;
    D_801605D0 = 0x3FFF;
    D_801605D4 = 0;
    D_8017CC58 = 2;
    const s32 spin = D_801605B8;
    Frames(1);
    // 200 a tick, twice.
    EXPECT_EQ(D_801605B8, spin + 400);
    EXPECT_EQ(D_801605C8, 0x0180);
    EXPECT_EQ(D_801605D0, 3);
    EXPECT_EQ(D_801605D4, 8);
}

TEST_F(Pods, TheIconIsTheFirstCodes) {
    // A list that opens with a jump has no icon until its first code.
    SetList(1, {7, -1});
    SetList(0, {-3, 1});
    WriteRow(0, 0, 0);
    RouteAt(0, 0);
    const u32 pod = Spawn();
    // 0 means no icon: the jump is not followed when the pod is spawned but when it first changes.
    EXPECT_EQ(Pod(pod).palette, 0u);
    func_800EB410(pod, 0);
    Frames(2);
    EXPECT_EQ(Pod(pod).palette, D_801747D0[107]);
    EXPECT_EQ(Pod(pod).image, D_801747D0[107] + 32);
    // An icon slot outside the resource table: no icon, said once.
    zp2test::LogCapture log;
    D_8014D5B8[2 * 3] = 300;
    D_8014D5B8[2 * 4] = -1;
    // Both slots lie outside the table of 256, but a single line is expected, naming the first
    // code that ran into it.
    for (s16 code : {3, 4}) {
        SetList(0, {code, -1});
        WriteRow(0, 0, 0);
        EXPECT_EQ(Pod(Spawn()).palette, 0u) << code;
    }
    EXPECT_EQ(log.Text(), "[zp2] pickups: icon slot 300 of code 3 outside the table skipped\n");
}

// ---- the draw

TEST_F(Pods, TheDraw) {
    const u32 pod = ActivePod({3, -1});
    // The draw writes vertices and sub-lists at this address and moves it on. It is put back for
    // every case so that the results are found at kData.
    D_80178690 = TestWord(kData);
    D_8017C7F0 = TestWord(kMatrices);
    D_8017C118 = 0;
    D_80173CC0 = TestWord(kList);
    D_801605C8 = 0;
    D_801605B8 = 0;
    ViewRecord& v = D_80090EA0[0];
    v.up[1] = 1.0f;
    const struct {
        // Camera distance, half the icon's side, and the scale of the shell, whose radius is about
        // 200.
        f32 distance, half, scale;
    } kCases[] = {{1040.0f, 86.54f, 0.926f}, {80.0f, 45.0f, 0.5f}};
    for (const auto& c : kCases) {
        D_80178690 = TestWord(kData);
        v.pos[2] = -c.distance;
        v.pos[1] = Object(pod).pos[1];
        func_800EB768(GameWord(&v), pod, 0);
        const s16* vtx = GamePtr<s16>(TestWord(kData));
        // Twelve vertices of 16 bytes come first, four for the icon and eight for the shell; the
        // sub-list starts behind them.
        EXPECT_EQ(Object(pod).displayList, TestWord(kData) + 192);
        // Corner 0 is h (R + U) plus the bob along the view line: R is +x, U +y.
        EXPECT_NEAR(vtx[0], c.half, 1.0) << c.distance;
        EXPECT_NEAR(vtx[1], c.half, 1.0) << c.distance;
        // Front diamond vertex 8: -40 along the view line, a e1 (|e1| about 200).
        EXPECT_NEAR(vtx[8 * 8 + 1], c.scale * 200.0f, 2.0) << c.distance;
        const u8* colour = GamePtr<u8>(TestWord(kData) + 12);
        EXPECT_EQ(colour[0], 255);
        EXPECT_EQ(GamePtr<u8>(TestWord(kData) + 16 + 12)[0], 1) << "k' at bob 0";
        EXPECT_EQ(GamePtr<u8>(TestWord(kData) + 48 + 12)[0], 254) << "k at bob 0";
    }
    // Waiting and used up: a lone end.
    for (s16 state : {0, 6}) {
        Pod(pod).state = state;
        D_80178690 = TestWord(kData);
        func_800EB768(GameWord(&v), pod, 0);
        EXPECT_EQ(Object(pod).displayList, TestWord(kData));
        // The command that ends a display list. Drawing such a pod then costs 8 bytes and shows
        // nothing.
        EXPECT_EQ(GamePtr<u32>(TestWord(kData))[0], 0xDF000000u);
        EXPECT_EQ(D_80178690, TestWord(kData) + 8);
    }
}

TEST_F(Pods, TheIconFacesTheCameraFromAnySide) {
    const u32 pod = ActivePod({3, -1});
    D_8017C7F0 = TestWord(kMatrices);
    D_8017C118 = 0;
    D_80173CC0 = TestWord(kList);
    // A quarter turn, where the cosine is 0.
    D_801605C8 = 0x4000;  // no bob: the icon lies in the pod's plane
    ViewRecord& v = D_80090EA0[0];
    v.up[1] = 1.0f;
    const f32 w[3] = {Object(pod).pos[0], Object(pod).pos[1], Object(pod).pos[2]};
    const struct {
        f32 x, y, z;
    } kFrom[] = {{-600, 0, -800}, {800, 300, 600}, {0, 500, -1000}};
    for (const auto& c : kFrom) {
        D_80178690 = TestWord(kData);
        v.pos[0] = w[0] + c.x;
        v.pos[1] = w[1] + c.y;
        v.pos[2] = w[2] + c.z;
        func_800EB768(GameWord(&v), pod, 0);
        const s16* vtx = GamePtr<s16>(TestWord(kData));
        // From the camera to the pod. The corners are relative to the pod's middle, so a corner's
        // projection on this line is its distance out of the facing plane.
        const f32 d[3] = {-c.x, -c.y, -c.z};
        const f32 length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int corner = 0; corner < 4; ++corner) {
            const s16* p = vtx + 8 * corner;
            const f32 along = (p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / length;
            // Vertices are whole numbers, so rounding in three coordinates can push a corner
            // slightly off the plane.
            EXPECT_NEAR(along, 0.0f, 1.5f) << c.x << " " << c.z << " corner " << corner;
        }
        // Corner 0 is up and right of the middle as the camera sees it.
        const s16* p0 = vtx;
        const f32 upward = p0[0] * v.up[0] + p0[1] * v.up[1] + p0[2] * v.up[2];
        EXPECT_GT(upward, 0.0f) << c.x << " " << c.z;
    }
}

// The commands of a sub-list, up to its end.
std::vector<zp2test::DlCommand> SubList(u32 at) {
    std::vector<zp2test::DlCommand> out;
    // The limit of 64 commands keeps a list without an end from being read on through test memory.
    // The end command itself is included.
    for (const u32* c = GamePtr<u32>(at); out.size() < 64; c += 2) {
        out.push_back({c[0], c[1]});
        if (c[0] == 0xDF000000u) break;
    }
    return out;
}

TEST_F(Pods, TheDrawsListsOfAnActiveAndAnAppearingPod) {
    const u32 pod = ActivePod({3, -1});
    D_8017C7F0 = TestWord(kMatrices);
    D_8017C118 = 0;
    // Scroll offsets that show in the commands: 0x123 goes in whole and 0x2456 keeps its low 12
    // bits, 0x456.
    D_801605D0 = 0x123;
    D_801605D4 = 0x2456;
    ViewRecord& v = D_80090EA0[0];
    v.up[1] = 1.0f;
    v.pos[2] = -1000.0f;
    v.pos[1] = Object(pod).pos[1];
    using C = zp2test::DlCommand;
    const PickupPod& p = Pod(pod);
    const u32 shell = D_801747D0[30], overlay = D_801747D0[31], flash = D_801747D0[32];
    for (s16 state : {3, 2}) {
        Pod(pod).state = state;
        // With size 0.5 the alphas halve: the icon's 255 becomes 127, cut down, and the flash's
        // 100 becomes 50.
        Pod(pod).flash = 100;
        Pod(pod).size = 0.5f;
        D_80178690 = TestWord(kData);
        D_80173CC0 = TestWord(kList);
        D_8017C118 = 0;
        const u32 start = D_80173CC0;
        func_800EB768(GameWord(&v), pod, 0);
        const u32 m = TestWord(kMatrices), data = TestWord(kData);
        std::vector<C> main = {{0xDA380003, m}, {0xDE000000, D_80093B08}, {0xDE000000, GameWord(D_8014CF58)}};
        // Only an active pod has this extra mode command before its icon; the rest of the main
        // list is the same for both states.
        if (state == 3) main.push_back({0xE200001C, 0xC8113078});
        const std::vector<C> icon = {
            {0xFD100000, p.palette}, {0xE8000000, 0}, {0xF5000100, 0x07000000}, {0xE6000000, 0},
            {0xF0000000, 0x0703C000}, {0xE7000000, 0}, {0xFD100000, p.image}, {0xF5100000, 0x07000000},
            {0xE6000000, 0}, {0xF3000000, 0x073FF200}, {0xE7000000, 0}, {0xF5000800, 0},
            {0xF2000000, 0x000FC0FC}, {0xFA000000, 0xFFFFFF00 | 127}, {0xD7000002, 0x80008000},
            {0x01004008, data}, {0x06000204, 0x00000406}, {0xE7000000, 0}};
        main.insert(main.end(), icon.begin(), icon.end());
        EXPECT_EQ(zp2test::AppendedCommands(start), main) << state;
        // The colour fills the upper 24 bits and leaves the low byte for the alpha, which differs
        // between the overlaid parts.
        const u32 rgb = u32(p.colour[0]) << 24 | u32(p.colour[1]) << 16 | u32(p.colour[2]) << 8;
        std::vector<C> sub = {{0xDA380003, m}, {0xDE000000, D_80093B08}, {0xDE000000, GameWord(D_8014CF88)},
                              {0xFD900000, shell}, {0xF5900000, 0x07018060}, {0xE6000000, 0},
                              {0xF3000000, 0x073FF200}, {0xE7000000, 0}, {0xF5800800, 0x00018060},
                              {0xF2000000, 0x000FC0FC}, {0xFD900000, overlay}, {0xF5900100, 0x07018060},
                              {0xE6000000, 0}, {0xF3000000, 0x073FF200}, {0xE7000000, 0},
                              {0xF5800900, 0x01018060}, {0xF2000000, 0x010FC0FC},
                              {0xF2000000 | 0x123 << 12 | 0x456, 0x0107C07C}, {0xD7000002, 0x80008000},
                              {0xE7000000, 0}, {0xFA000000, rgb | 32}, {0x01008010, data + 64},
                              {0x06000204, 0x00000406}, {0xE7000000, 0}, {0xFA000000, rgb | 40},
                              {0x06080A0C, 0x00080C0E}};
        // An appearing pod draws the shell's front once more in white, with the flash resource, at
        // the strength of its flash.
        if (state != 3) {
            const std::vector<C> lit = {{0xE7000000, 0}, {0xFD900000, flash}, {0xF5900000, 0x07018060},
                                        {0xE6000000, 0}, {0xF3000000, 0x073FF200}, {0xE7000000, 0},
                                        {0xF5800800, 0x00018060}, {0xF2000000, 0x000FC0FC},
                                        {0xFCFFB3FF, 0xFFFDFE38}, {0xFA000000, 0xFFFFFF00 | 50},
                                        {0x06080A0C, 0x00080C0E}};
            sub.insert(sub.end(), lit.begin(), lit.end());
        }
        sub.push_back({0xDF000000, 0});
        // The sub-list hangs on the object and is not part of the main list, so the two are
        // compared separately.
        EXPECT_EQ(Object(pod).displayList, data + 192);
        EXPECT_EQ(SubList(data + 192), sub) << state;
    }
}

// ---- asset sets

TEST_F(Pods, AssetSetsFillTheSlotTables) {
    AssetRow* rows = AssetRows();
    rows[0] = {1, 27, 0x1004D};
    rows[1] = {0, 200, 0x10028};
    rows[2] = {2, 5, 0x10099};
    rows[3] = {1, 6, 0x10066};  // past the end row
    D_8014D53C[4] = TestWord(kSets);
    // Different answers for the two loaders show which one filled which table.
    SetAnswers("func_800ABE68", {0x1111});
    SetAnswers("func_800ABD7C", {0x2222});
    EXPECT_EQ(func_800EAFE8(4), 0u);
    EXPECT_EQ(D_8017CA50[27], 0x1111u);
    EXPECT_EQ(D_801747D0[200], 0x2222u);
    EXPECT_EQ(D_8017CA50[6], 0u);
    // Row 3 would be a second call, so a single one proves that reading stopped at the end row.
    EXPECT_EQ(WatchedCalls("func_800ABE68").size(), 1u);
    // Above 30, and -1 as unsigned: nothing.
    zp2test::ClearWatchedCalls();
    // 30 is the last set, and 1 is returned for a number outside the table.
    EXPECT_EQ(func_800EAFE8(31), 1u);
    EXPECT_EQ(func_800EAFE8(u32(-1)), 1u);
    EXPECT_TRUE(zp2test::WatchedCalls().empty());
}

TEST_F(Pods, AssetSlotsOutsideTheirTablesAreSkippedAndSaidOnce) {
    AssetRow* rows = AssetRows();
    // The tables hold 128 and 256 slots: 128, -1 and 256 each miss by one, while 127 is the last
    // that fits and must still load after the skipped rows.
    rows[0] = {1, 128, 0x1004D};
    rows[1] = {0, -1, 0x10028};
    rows[2] = {0, 256, 0x10028};
    rows[3] = {1, 127, 0x1004E};
    rows[4] = {7, 0, 0};
    D_8014D53C[0] = TestWord(kSets);
    // The two ends of the table, where a wrapped or clamped slot number would land.
    const u32 before[2] = {D_801747D0[255], D_801747D0[0]};
    zp2test::LogCapture log;
    SetAnswers("func_800ABE68", {0x1111});
    func_800EAFE8(0);
    // Loading twice meets six bad slots, yet the log must hold the first one alone.
    func_800EAFE8(0);
    EXPECT_EQ(D_8017CA50[127], 0x1111u);
    EXPECT_EQ(D_801747D0[255], before[0]);
    EXPECT_EQ(D_801747D0[0], before[1]);
    EXPECT_EQ(log.Text(), "[zp2] asset set 0: slot 128 outside its table skipped\n");
}

}  // namespace
