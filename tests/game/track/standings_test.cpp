// The standings from lap progress, the respawn on the ring route with the
// real trackers and a floor the ray fake stands in for, the track-10
// override, the arena starts through the real object list, and the nitro
// queue's push.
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
#include "tests/support/game_core.h"
#include "tests/support/log_capture.h"
#include "tests/support/object_list.h"
#include "tests/support/ring_track.h"
#include "zp2_data.h"

// Checks the standings, the track-10 override, the respawn, the arena starts and the nitro push by
// writing racer fields directly, calling one game function and reading the fields back. The
// respawn runs on a built ring of track sections; its ground ray meets the floor at gFloor, and
// gRays keeps each ray. An arena row makes an object at once, but the racer is placed only when
// func_80097430 next runs the objects. Racers, setup and object list are shared globals, so a test
// or its fixture sets what it needs before the call.
ZP2_FAKE(void, func_800FFA10, (), ())
ZP2_FAKE(void, func_8010B944, (), ())
ZP2_FAKE(void, func_8010C1EC, (u32 view, s32 parity), (view, parity))
ZP2_FAKE(void, func_8005252C, (u32 racer, u32 heading, u32 position, s32 search), (racer, heading, position, search))
ZP2_FAKE(u32, func_8012EB58, (u32 racer), (racer))
ZP2_FAKE(u32, func_801262B0, (u32 racer), (racer))
ZP2_FAKE(u32, func_800FE2D8, (u32 racer), (racer))
ZP2_FAKE(u32, func_80137BCC, (u32 racer), (racer))
ZP2_FAKE(void, func_80144840, (s32 index, u32 racer), (index, racer))

// The ring's sections are written in host order, as converted data is.
extern "C" void* __wrap_zp2_stray_view(void* address, uint32_t) { return address; }

namespace {
// The ground the ray meets: a level floor at this height, crossed downwards.
f32 gFloor = 0.0f;
// Six numbers per ray, the start and then the end as it was passed in, before the fake moves the
// end to the floor.
std::vector<std::vector<f32>> gRays;
}  // namespace

// Moves the end point to where the ray meets the floor: from 140 down to -140 with the floor at 0,
// t is 0.5 and the end lands at height 0. On a miss it returns 0 and leaves the end and the normal
// alone.
extern "C" s32 func_800FD030(u32 p1, u32 p2, u32 normalSum) {
    f32* a = GamePtr<f32>(p1);
    f32* b = GamePtr<f32>(p2);
    gRays.push_back({a[0], a[1], a[2], b[0], b[1], b[2]});
    // The start may lie on the floor but the end must be below it, so the height difference
    // divided by below is greater than 0.
    if (!(a[1] >= gFloor && b[1] < gFloor)) return 0;
    const f32 t = (a[1] - gFloor) / (a[1] - b[1]);
    for (int i = 0; i < 3; ++i) b[i] = a[i] + (b[i] - a[i]) * t;
    // Added and not assigned, because the argument is a running sum; a level floor points straight
    // up.
    GamePtr<f32>(normalSum)[1] += 1.0f;
    return 1;
}

namespace {

RacerState& Racer(int i) { return D_80170880[i]; }
u32 Word(const RacerState& r) { return GameWord(&r); }

// Clears all eight records whatever n is, so a test that raises the count later still finds zeros.
void ClearRacers(int n) {
    std::memset(static_cast<void*>(D_80170880), 0, sizeof(RacerState) * 8);
    D_80091968 = n;
}

// Standings ----------------------------------------------------------------

TEST(Standings, PlacesByProgressCircuitOrderByLapDistance) {
    ClearRacers(4);
    // The upper half is the lap and the lower half the distance within it. Racers 0 and 3 are
    // level and take places 2 and 3 in index order, while racer 2 has the greatest progress but is
    // out and drops to last.
    const u32 progress[] = {0x00010800, 0x00020100, 0x00030000, 0x00010800};
    for (int i = 0; i < 4; ++i) {
        Racer(i).tracker.lapProgress = progress[i];
        Racer(i).racePlace = 4;
    }
    Racer(2).state = 5;  // out: its key and lap distance count as 0
    func_800EFF00();
    const s32 places[] = {2, 1, 4, 3};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Racer(i).racePlace, places[i]) << i;
    // Lap distances 0x800, 0x100, 0 (out), 0x800: ascending, equal ones in index order.
    const s32 circuit[] = {2, 1, 0, 3};
    for (int q = 0; q < 4; ++q) EXPECT_EQ(D_80173CC8[q], circuit[q]) << q;
    for (int q = 0; q < 4; ++q) EXPECT_EQ(Racer(circuit[q]).circuitIndex, q);
    // Gains: places 2, 1, 3 from 4; the out racer stays at 4.
    const s32 gains[] = {1, 1, 0, 1};
    // Going from 4 to 1 passes three places and still adds only 1, so this counts updates with a
    // gain and not the places gained.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Racer(i).overtakes, gains[i]) << i;
}

TEST(Standings, APlaceGainedCountsOnceAndALostOneNotAtAll) {
    ClearRacers(4);
    for (int i = 0; i < 4; ++i) Racer(i).tracker.lapProgress = u32(0x40000 - 0x1000 * i);
    func_800EFF00();  // places 1..4, racer i at place i + 1
    // Drops whatever the first update counted, so that only the next change shows.
    for (int i = 0; i < 4; ++i) Racer(i).overtakes = 0;
    // The racers stand at 0x40000, 0x3F000, 0x3E000 and 0x3D000, so 0x3F800 puts the last one just
    // behind the leader.
    Racer(3).tracker.lapProgress = 0x3F800;  // from place 4 to place 2
    func_800EFF00();
    EXPECT_EQ(Racer(3).racePlace, 2);
    EXPECT_EQ(Racer(3).overtakes, 1);
    EXPECT_EQ(Racer(1).racePlace, 3);
    EXPECT_EQ(Racer(1).overtakes, 0);
    func_800EFF00();  // no change: no gain
    EXPECT_EQ(Racer(3).overtakes, 1);
}

// Progress is compared with its sign: as an unsigned number 0xFFFFFF00 would lead the field. The
// racer out sorts as 0 despite its 0x10, behind 0x20 and ahead of -256.
TEST(Standings, NegativeProgressSortsBehindAndARacerOutBehindEveryPositiveOne) {
    ClearRacers(3);
    Racer(0).tracker.lapProgress = 0xFFFFFF00u;  // before the line: -256
    Racer(1).tracker.lapProgress = 0x10;
    Racer(1).state = 5;
    Racer(2).tracker.lapProgress = 0x20;
    func_800EFF00();
    EXPECT_EQ(Racer(2).racePlace, 1);
    EXPECT_EQ(Racer(1).racePlace, 2);
    EXPECT_EQ(Racer(0).racePlace, 3);
}

TEST(Standings, RacerCountOutsideTheTableIsBounded) {
    ClearRacers(0);
    // More racers than the eight records there are. The places must still come out as 1 to 8, with
    // nothing read past the table.
    D_80091968 = 40;
    for (int i = 0; i < 8; ++i) Racer(i).tracker.lapProgress = u32(i);
    func_800EFF00();
    EXPECT_EQ(Racer(7).racePlace, 1);
    EXPECT_EQ(Racer(0).racePlace, 8);
    // Later tests share this count, so it goes back to a number that fits the table.
    D_80091968 = 8;
}

// Track-10 override ---------------------------------------------------------

TEST(Standings, TrackTenOverrideWindowPerLayout) {
    // Inside the window the answer is 774; outside it the value passed in, 9, comes back
    // unchanged. Both ends belong to the window: layout 1 runs from 1100 to 13300, and 1099 and
    // 13301 miss it. Another track, or layout 6 or -1, has no window.
    ClearRacers(1);
    struct Case {
        s32 track, layout;
        u32 distance;
        s32 expected;
    } cases[] = {
        {10, 1, 5000, 774}, {10, 1, 1099, 9}, {10, 1, 1100, 774}, {10, 1, 13300, 774}, {10, 1, 13301, 9},
        {10, 0, 1000, 774}, {10, 0, 999, 9},  {10, 2, 13150, 774}, {10, 2, 13151, 9}, {10, 5, 1050, 774},
        {10, 6, 5000, 9},   {10, -1, 5000, 9}, {9, 1, 5000, 9},
    };
    for (const Case& c : cases) {
        D_80182EA8.setup.track = c.track;
        D_80182EA8.setup.layout = c.layout;
        Racer(0).tracker.lapProgress = 0x30000u | c.distance;  // laps do not count
        EXPECT_EQ(func_800F246C(Word(Racer(0)), 9), c.expected) << c.track << " " << c.layout << " " << c.distance;
    }
    D_80182EA8.setup.track = 0;
    D_80182EA8.setup.layout = 0;
}

// Respawn -------------------------------------------------------------------

class Respawn : public ::testing::Test {
protected:
    void SetUp() override {
        ClearRacers(1);
        D_80182EA8.setup.track = 0;
        racekit::RingOptions o;
        // Only section 10 is a respawn point, so a search that ends there has really found it.
        o.respawn = {10};
        ring_ = racekit::BuildRing(o);
        gFloor = 0.0f;
        gRays.clear();
        RacerState& r = Racer(0);
        r.bodyLength = 100.0f;
        // A value of -1 means no search, and the racer comes back at its current section.
        r.tracker.respawnSection = -1;
        r.tracker.side = 0;
        r.tracker.section[0] = s16(racekit::Ring::Index(4));
        r.tracker.section[1] = s16(racekit::Ring::Index(5));
        // Speeds other than 0, so that the respawn has something to clear.
        for (f32* v : {r.frontVel, r.rearVel, r.frontVel2, r.rearVel2}) v[0] = v[1] = v[2] = 7.0f;
    }
    racekit::Ring ring_;
};

TEST_F(Respawn, WithoutASearchSectionAtTheCurrentSectionOnTheGround) {
    RacerState& r = Racer(0);
    func_800F24FC(Word(r));
    const int s = racekit::Ring::Index(4);
    EXPECT_EQ(r.tracker.section[0], s);
    // SetUp put side 1 on section 5; after the respawn that side has no section.
    EXPECT_EQ(r.tracker.section[1], -1);
    EXPECT_EQ(r.tracker.side, 0);
    // The tracker stands at the section's own position, lap distance updated.
    const TrackSection& sec = ring_.At(4);
    EXPECT_NEAR(r.tracker.point[0][0], f32(sec.position[0]), 0.5f);
    EXPECT_NEAR(r.tracker.point[0][2], f32(sec.position[2]), 0.5f);
    EXPECT_EQ(r.tracker.lapProgress & 0xFFFF, sec.lapDistance);
    // The ray runs 140 either side of the centre point along the unit down
    // vector (0, -1, 0): from 140 above it to 140 below; it meets the floor.
    ASSERT_EQ(gRays.size(), 1u);
    EXPECT_NEAR(gRays[0][1], 140.0f, 1e-3f);
    EXPECT_NEAR(gRays[0][4], -140.0f, 1e-3f);
    EXPECT_NEAR(gRays[0][0], f32(sec.position[0]), 0.5f);  // through the side-0 centre point
    EXPECT_NEAR(gRays[0][2], f32(sec.position[2]), 0.5f);
    EXPECT_NEAR(gRays[0][3], gRays[0][0], 1e-3f);
    const Vec3 f = ring_.Forward(4);
    EXPECT_NEAR(r.rearPoint[1], 40.0f, 1e-3f);  // 40 against down from the ray's end
    EXPECT_NEAR(r.rearPoint[0], gRays[0][3], 1e-3f);
    EXPECT_NEAR(r.rearPoint[2], gRays[0][5], 1e-3f);
    const f32* fw = r.tracker.forward[0];
    // The product of two unit directions is 1 when they agree, so the racer faces along the ring
    // within a small error.
    EXPECT_NEAR(fw[0] * f.x + fw[2] * f.z, 1.0f, 2e-2f);
    // Front and rear lie one body length apart and the position is halfway between them. The
    // second pair and the sweep points must match them exactly, or the next movement step would
    // begin from the place the racer has left.
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(r.frontPoint[k], r.rearPoint[k] + 100.0f * fw[k], 1e-3f);
        EXPECT_EQ(r.frontPoint2[k], r.frontPoint[k]);
        EXPECT_EQ(r.rearPoint2[k], r.rearPoint[k]);
        EXPECT_EQ(r.frontSweepFrom[k], r.frontPoint[k]);
        EXPECT_EQ(r.rearSweepFrom[k], r.rearPoint[k]);
        EXPECT_EQ(r.frontLastSweep[k], r.frontPoint[k]);
        EXPECT_EQ(r.rearLastSweep[k], r.rearPoint[k]);
        EXPECT_NEAR(r.position[k], (r.frontPoint[k] + r.rearPoint[k]) * 0.5f, 1e-3f);
        EXPECT_EQ(r.frontVel[k], 0.0f);
        EXPECT_EQ(r.rearVel[k], 0.0f);
        EXPECT_EQ(r.frontVel2[k], 0.0f);
        EXPECT_EQ(r.rearVel2[k], 0.0f);
    }
    EXPECT_EQ(r.bumpLock, 1);
}

TEST_F(Respawn, NothingCrossedLeavesTheRayEnd) {
    // The floor lies below the ray's end at -140, so the fake reports a miss and the rear point is
    // set from that end, at -100.
    gFloor = -500.0f;
    RacerState& r = Racer(0);
    func_800F24FC(Word(r));
    EXPECT_NEAR(r.rearPoint[1], -140.0f + 40.0f, 1e-3f);
}

TEST_F(Respawn, FromASearchSectionAtTheFirstRespawnPointAfterIt) {
    RacerState& r = Racer(0);
    r.tracker.respawnSection = s16(racekit::Ring::Index(6));
    func_800F24FC(Word(r));
    EXPECT_EQ(r.tracker.section[0], racekit::Ring::Index(10));
    EXPECT_NEAR(r.tracker.point[0][0], f32(ring_.At(10).position[0]), 0.5f);
    // Round the line: the walk goes on past the start to the next point.
    ring_.At(2).flags |= 0x2;
    r.tracker.respawnSection = s16(racekit::Ring::Index(20));
    func_800F24FC(Word(r));
    EXPECT_EQ(r.tracker.section[0], racekit::Ring::Index(2));
}

TEST_F(Respawn, NoRespawnPointOnTheLoopEndsAtTheCurrentSectionSaidOnce) {
    // Takes away the only respawn point, so the walk goes round the whole loop and has to stop by
    // itself.
    ring_.At(10).flags &= ~0x2;
    RacerState& r = Racer(0);
    r.tracker.respawnSection = s16(racekit::Ring::Index(6));
    zp2test::LogCapture log;
    D_80170874 = 100;
    func_800F24FC(Word(r));
    EXPECT_EQ(r.tracker.section[0], racekit::Ring::Index(4));
    r.tracker.section[0] = s16(racekit::Ring::Index(4));
    r.tracker.respawnSection = s16(racekit::Ring::Index(6));
    // The counter has gone on from 100 to 101, so this is the same race and the message must not
    // come again. The fall to 5 further down counts as a new race and allows it once more.
    D_80170874 = 101;
    func_800F24FC(Word(r));
    const std::string line = "[zp2] no respawn section after section 7\n";
    EXPECT_EQ(log.Text(), line);
    D_80170874 = 5;  // the next race
    r.tracker.respawnSection = s16(racekit::Ring::Index(6));
    func_800F24FC(Word(r));
    EXPECT_EQ(log.Text(), line + line);
}

TEST_F(Respawn, NoRespawnPointBeforeADeadEndEndsAtTheCurrentSection) {
    racekit::RingOptions o;
    o.deadEnd = true;
    ring_ = racekit::BuildRing(o);
    RacerState& r = Racer(0);
    // The route ends instead of closing into a loop, and no respawn point lies between section 20
    // and that end.
    r.tracker.respawnSection = s16(racekit::Ring::Index(20));
    func_800F24FC(Word(r));
    EXPECT_EQ(r.tracker.section[0], racekit::Ring::Index(4));
    EXPECT_EQ(r.bumpLock, 1);
}

TEST_F(Respawn, AtARouteEndTheFrameIsBuiltFromTheSectionItself) {
    racekit::RingOptions o;
    o.deadEnd = true;
    ring_ = racekit::BuildRing(o);
    RacerState& r = Racer(0);
    const int last = racekit::Ring::Index(o.sections - 1);
    // The last section has no next one to take a direction from.
    r.tracker.section[0] = s16(last);
    func_800F24FC(Word(r));
    EXPECT_EQ(r.tracker.section[0], last);
    const TrackSection& sec = ring_.At(o.sections - 1);
    EXPECT_NEAR(r.tracker.point[0][0], f32(sec.position[0]), 0.5f);
    EXPECT_NEAR(r.tracker.point[0][2], f32(sec.position[2]), 0.5f);
    EXPECT_NEAR(r.rearPoint[1], 40.0f, 1e-3f);
    f32 d2 = 0.0f;
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(std::isfinite(r.frontPoint[k])) << k;
        d2 += (r.frontPoint[k] - r.rearPoint[k]) * (r.frontPoint[k] - r.rearPoint[k]);
    }
    // A direction of length zero would give infinite or undefined points, so it is enough here
    // that they are finite and one body length apart, whichever way the racer faces.
    EXPECT_NEAR(std::sqrt(d2), 100.0f, 1e-2f);
}

// Arena starts --------------------------------------------------------------

struct Row {
    // The row as it lies in game memory: type at 0, direction at 2, position at 8 and slot at 20.
    // The assertion on 24 bytes guards against padding, and 24 is also the length the spawner
    // returns.
    s16 type;
    s16 direction[3];
    s32 position[3];
    s32 slot;
};
static_assert(sizeof(Row) == 24);

constexpr u32 kRow = 0x30000;

Row& MakeRow(s32 slot) {
    Row& w = *GamePtr<Row>(zp2test::TestWord(kRow));
    // Writes the whole row, since a mirrored spawn changes it in place.
    w = Row{2, {0, 0, 100}, {300, 20, -400}, slot};
    return w;
}

std::vector<u32> Listed() {
    std::vector<u32> out;
    for (u32 w = GamePtr<GameObject>(D_8018D328)->next; w != 0; w = GamePtr<GameObject>(w)->next) out.push_back(w);
    return out;
}

// Four racers in an arena with the start order reversed. No slot shares its number with its racer,
// so slot 1 must lead to racer 2 and a mix-up of the two shows.
class ArenaStart : public ::testing::Test {
protected:
    void SetUp() override {
        ClearRacers(4);
        zp2test::NewObjectList();
        zp2test::ClearWatchedCalls();
        D_8017C958 = 1;
        D_80091FCC = 0;
        const s32 order[8] = {3, 2, 1, 0, 0, 0, 0, 0};
        std::memcpy(D_80182EA8.setup.startOrder, order, sizeof order);
        zp2test::SetAnswers("func_801262B0", {0x801F0000u});
    }
    void TearDown() override {
        D_8017C958 = 0;
        D_80091FCC = 0;
    }
};

TEST_F(ArenaStart, ARowMakesAStartObjectAndTheRacersAttachments) {
    Row& w = MakeRow(1);
    EXPECT_EQ(func_800EFCC8(zp2test::TestWord(kRow)), 24);
    const auto objects = Listed();
    ASSERT_EQ(objects.size(), 1u);
    const u8* o = GamePtr<u8>(objects[0]);
    const GameObject& h = *GamePtr<GameObject>(objects[0]);
    EXPECT_EQ(h.update, GameWord(reinterpret_cast<const void*>(&func_800EFE48)));
    EXPECT_EQ(h.draw, 0u);
    EXPECT_EQ(h.flags, 4);
    // The object holds position at 36, direction at 48 and slot at 60; the row's whole numbers
    // have become floats.
    f32 f[6];
    std::memcpy(f, o + 36, sizeof f);
    const f32 expected[6] = {300, 20, -400, 0, 0, 100};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(f[k], expected[k]) << k;
    s32 slot;
    std::memcpy(&slot, o + 60, 4);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(w.position[0], 300);  // not mirrored: the row is left alone
    RacerState& r = Racer(2);  // start order: slot 1 is racer 2
    EXPECT_EQ(r.player, 2);
    EXPECT_EQ(r.shadow, 0x801F0000u);
    for (const char* name : {"func_8012EB58", "func_801262B0", "func_800FE2D8", "func_80137BCC"}) {
        const auto calls = zp2test::WatchedCalls(name);
        ASSERT_EQ(calls.size(), 1u) << name;
        EXPECT_EQ(calls[0].args[0], Word(r)) << name;
    }
    EXPECT_TRUE(zp2test::WatchedCalls("func_8005252C").empty());  // not before the first frame

    zp2test::ClearWatchedCalls();
    // Runs the objects once. The start object places its racer, passes on the geometry and takes
    // itself off the list, so the second run below finds nothing to do.
    func_80097430();
    const auto placed = zp2test::WatchedCalls("func_8005252C");
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].args[0], Word(r));
    // Heading and position are handed over as addresses inside the start object, not as copies.
    EXPECT_EQ(placed[0].args[1], objects[0] + 48);
    EXPECT_EQ(placed[0].args[2], objects[0] + 36);
    EXPECT_EQ(placed[0].args[3], 1u);
    const auto geometry = zp2test::WatchedCalls("func_80144840");
    ASSERT_EQ(geometry.size(), 1u);
    EXPECT_EQ(geometry[0].args[0], 2u);
    EXPECT_EQ(geometry[0].args[1], Word(r));
    EXPECT_TRUE(Listed().empty());
    zp2test::ClearWatchedCalls();
    func_80097430();
    EXPECT_TRUE(zp2test::WatchedCalls("func_8005252C").empty());
}

// X changes sign in the row as well as in the object, so spawning the same row a second time would
// turn it back.
TEST_F(ArenaStart, AMirroredLayoutTurnsTheRowItself) {
    D_80091FCC = 1;
    Row& w = MakeRow(0);
    w.direction[0] = 50;
    EXPECT_EQ(func_800EFCC8(zp2test::TestWord(kRow)), 24);
    EXPECT_EQ(w.position[0], -300);
    EXPECT_EQ(w.direction[0], -50);
    f32 x[4];
    std::memcpy(x, GamePtr<u8>(Listed()[0]) + 36, 16);
    EXPECT_EQ(x[0], -300.0f);
    std::memcpy(x, GamePtr<u8>(Listed()[0]) + 48, 4);
    EXPECT_EQ(x[0], -50.0f);
}

TEST_F(ArenaStart, RowsThatMakeNothingStillTakeTheirLength) {
    struct Case {
        const char* name;
        s32 arena, slot, entry;
    } cases[] = {
        {"not an arena", 0, 0, 3}, {"slot at the count", 1, 4, 0}, {"negative slot", 1, -1, 0},
        {"start order past the racers", 1, 0, 4}, {"negative start order", 1, 0, -2},
    };
    for (const Case& c : cases) {
        zp2test::NewObjectList();
        zp2test::ClearWatchedCalls();
        D_8017C958 = c.arena;
        // Mirroring is on so that a row touched before it was refused would show -300 in place of
        // 300.
        D_80091FCC = 1;
        D_80182EA8.setup.startOrder[0] = c.entry;
        Row& w = MakeRow(c.slot);
        EXPECT_EQ(func_800EFCC8(zp2test::TestWord(kRow)), 24) << c.name;
        EXPECT_TRUE(Listed().empty()) << c.name;
        EXPECT_TRUE(zp2test::WatchedCalls().empty()) << c.name;
        EXPECT_EQ(w.position[0], 300) << c.name;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Racer(i).player, 0) << c.name;
    }
}

TEST_F(ArenaStart, NoRoomForTheObjectMakesNothing) {
    D_80091FCC = 1;
    Row& w = MakeRow(1);
    // Leaves 16 bytes of heap, while the object reaches at least to byte 64. The failure has to
    // come before the row is mirrored or the racer is given its attachments, as the checks below
    // show.
    D_80090CF8 = zp2test::GameCore::HeapLimit() - 16;
    EXPECT_EQ(func_800EFCC8(zp2test::TestWord(kRow)), 24);
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(zp2test::WatchedCalls().empty());
    EXPECT_EQ(w.position[0], 300);
    EXPECT_EQ(Racer(2).player, 0);
}

// The nitro queue -----------------------------------------------------------

TEST(NitroQueue, SixPushesThenFull) {
    ClearRacers(1);
    RacerState& r = Racer(0);
    r.nitroSlots = 1;
    r.nitroCount = 1;
    r.nitroSlot[0] = 200;
    // Marks the unused entries, so that each one a push writes can be told from one it has left
    // alone.
    for (int i = 1; i < 6; ++i) r.nitroSlot[i] = s16(1000 + i);
    // Each push puts 200 in the new last entry and sets the ones before it to -1. After the push
    // to n = 3 the queue reads -1, -1, 200.
    for (int n = 2; n <= 6; ++n) {
        EXPECT_EQ(func_800F28E8(Word(r)), 1) << n;
        EXPECT_EQ(r.nitroSlots, n);
        EXPECT_EQ(r.nitroCount, n);
        for (int i = 0; i < n - 1; ++i) EXPECT_EQ(r.nitroSlot[i], -1) << n << " " << i;
        EXPECT_EQ(r.nitroSlot[n - 1], 200) << n;
    }
    EXPECT_EQ(func_800F28E8(Word(r)), 0);
    EXPECT_EQ(r.nitroSlots, 6);
    EXPECT_EQ(r.nitroCount, 6);
    EXPECT_EQ(r.nitroSlot[5], 200);
    // From empty: six pushes, the seventh refused.
    r.nitroSlots = 0;
    // nitroCount is still 6 from the pushes above, so the limit of six rests on nitroSlots alone.
    for (int n = 0; n < 6; ++n) EXPECT_EQ(func_800F28E8(Word(r)), 1);
    EXPECT_EQ(func_800F28E8(Word(r)), 0);
    EXPECT_EQ(r.nitroSlots, 6);
}

}  // namespace
