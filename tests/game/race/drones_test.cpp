// Drone mode on the race kit's ring in game mode 2: the set-up, waves and
// their formations, hits and prizes, escapes, the awards, the drones' guns,
// and the drones on the recorded display list.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/draw/frame_parts.h"
#include "game/weapons/weapons.h"
#include "tests/support/child_process.h"
#include "tests/support/game_thread.h"
#include "tests/support/log_capture.h"
#include "tests/support/race_kit.h"

// Each fake stands in for the game function of that name. Tests read the recorded arguments back
// through WatchedCalls under the same string, so renaming a function here means changing those
// strings too.
ZP2_FAKE(u32, func_8004D4A8, (s32 size), (size))
ZP2_FAKE(u32, func_800ABE68, (u32 id), (id))
ZP2_FAKE(u32, func_800EAFE8, (u32 set), (set))
ZP2_FAKE(void, func_80101474, (u32 owner, u32 position, u32 a, u32 b), (owner, position, a, b))
ZP2_FAKE(void, func_80101CC0, (u32 owner, u32 position, u32 a, u32 b), (owner, position, a, b))
ZP2_FAKE(s32, func_8010D09C, (u32 source, u32 position, s32 kind, s32 backwards), (source, position, kind, backwards))
ZP2_FAKE(void, func_801114B0, (u32 racer, s32 code), (racer, code))
ZP2_FAKE(u32, func_8005E004, (u32 racer, s32 sound), (racer, sound))
extern "C" void func_8005CD90(u32, s32, s32, s32, f32) {}
extern "C" void func_8005CE14(u32) {}
extern "C" u32 func_8005CCE0(s32, s32, s32, s32, f32) { return 1; }

// The game's random bits, or zeros when a test asks for them.
static bool sZeroBits = false;
// The __real_ and __wrap_ names are the linker's wrap convention: calls to func_80058940 land in
// the wrapper, which passes them on unless sZeroBits is set. Zero bits make the choice of
// formation depend on the wave number alone, so a test can name the formation it expects.
extern "C" s32 __real_func_80058940(s32 n);
extern "C" s32 __wrap_func_80058940(s32 n) { return sZeroBits ? 0 : __real_func_80058940(n); }

namespace {

using zp2test::ChildChecks;
using zp2test::TestWord;

// These are offsets that TestWord turns into game addresses. The regions must not overlap: the
// drone block has 0x1000 bytes before the bonus model's word begins, and the draw tests write
// their command list, matrix pool and frame data 0x100000 apart.
constexpr u32 kBlock = 0x000000, kBonusModel = 0x001000, kWaveModels = 0x001100, kHolder = 0x002000;
constexpr u32 kMainList = 0x100000, kPool = 0x200000, kData = 0x300000;

void Put(f32* p, Vec3 v) {
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}
Vec3 Get(const f32* p) { return {p[0], p[1], p[2]}; }
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(Vec3 a, f32 k) { return {a.x * k, a.y * k, a.z * k}; }

// The block's address is read again on each call, so B() follows whatever the latest Start loaded.
// After Start(false) that word is 0, and the test without a block therefore stays away from B().
DroneBlock& B() { return *GamePtr<DroneBlock>(D_8016BE48); }
RacerState& Player() { return D_80170880[0]; }
// Drone entry k is mirrored in racer k + 1, because racer 0 is the player. Entry 0 goes with racer
// 1 and entry 6 with racer 7.
RacerState& Slot(int k) { return D_80170880[k + 1]; }

racekit::Ring sRing;

// The player on ring section 3 heading along the route, view 0 on it with
// far 6,000; the game data tables filled; the block loaded and set up.
void Start(bool block = true) {
    // The order matters: the fakes are reset before anything is built, the view is placed from the
    // player's tracker and position and so comes after PlaceRacer, and the tables and answers must
    // be in place before the two drone set-up calls read them.
    racekit::ResetFakes();
    sRing = racekit::BuildRing({});
    racekit::RaceOptions race;
    race.mode = 2;
    race.racers = 1;
    racekit::SetUpRace(race);
    racekit::PlaceRacer(sRing, 0, 3, 0.0f, kRacerHuman);
    ViewRecord& v = racekit::PlaceView(0, 0);
    v.farDistance = 6000;
    // The camera just behind the player, looking along the route.
    const RacerState& p = D_80170880[0];
    // A tracker keeps two candidate sides, and side says which one counts. Any value but 1 is read
    // as side 0, and the tests below repeat this choice wherever they need the route's direction.
    const Vec3 fw = Get(p.tracker.forward[p.tracker.side == 1 ? 1 : 0]), at = Get(p.position);
    Put(v.pos, at + fw * -300.0f + Vec3{0, 100, 0});
    Put(v.lookAt, at);
    // There is no subtraction operator here, so the camera position is scaled by -1 and added. The
    // result runs from a point 300 back and 100 up to the player, and is divided by its length
    // because the drone tests use forward as a unit vector when placing things at a set distance.
    const Vec3 look = at + (at + fw * -300.0f + Vec3{0, 100, 0}) * -1.0f;
    const f32 length = std::sqrt(look.x * look.x + look.y * look.y + look.z * look.z);
    Put(v.forward, look * (1.0f / length));
    Put(v.up, {0, 1, 0});
    D_8017C950 = 1;
    // The wave test finds frame 780 too early for a wave and 781 late enough. At 800 the frame no
    // longer holds a wave back, so a test that wants none must keep the player slow or a drone
    // alive.
    D_80091E74 = 800;
    // This is where idle slots are parked, which the set-up test recognises by its height of
    // -20,000.
    Put(D_801602F0, {0, -20000, 0});
    Put(D_801602FC, {0, 0, 1});
    Put(D_80160308, {0, 1, 0});
    // Three different values, so that a new drone's velocity shows a swapped or repeated
    // component. The full-table case expects vel to be 1, 2, 3.
    Put(D_80160314, {1, 2, 3});
    // Eighteen bytes make six colours of three. Wave count n starts at byte 3n mod 18, so count 5
    // gives 25, 26, 27, and count 7 wraps from byte 21 to byte 3 and gives 13, 14, 15.
    for (int i = 0; i < 18; ++i) D_801602A8[i] = u8(10 + i);
    // Each code names its own cell: the tens digit is the row plus 1 and the units digit is the
    // column. An award of 21 thus came from the second row and second column, and 54 from the last
    // of both.
    s16* rows[5] = {D_801602BC, D_801602C6, D_801602D0, D_801602DA, D_801602E4};
    for (int r = 0; r < 5; ++r)
        for (int i = 0; i < 5; ++i) rows[r][i] = s16(10 * (r + 1) + i);
    u32* bonus = GamePtr<u32>(TestWord(kBonusModel));
    u32* wave = GamePtr<u32>(TestWord(kWaveModels));
    // The model words are small distinct numbers rather than real lists. The draw tests look for
    // them among the recorded calls to tell which model was chosen.
    bonus[0] = 0xB0;
    for (int i = 0; i < 3; ++i) wave[i] = 0xA0 + u32(i);
    // The block's address is the allocation's answer. With block false the answer is 0, which is
    // how the last test gets a race with no room for drones.
    zp2test::SetAnswers("func_8004D4A8", {block ? TestWord(kBlock) : 0u});
    // The answers stand in the order in which the loading code asks: the bonus model first, then
    // the three wave models. Swapping them would put 0xA0 into bonusModel.
    zp2test::SetAnswers("func_800ABE68", {TestWord(kBonusModel), TestWord(kWaveModels)});
    // The flag outlives a single case, so it is put back here. A test that wants zero bits has to
    // set it after Start, not before.
    sZeroBits = false;
    func_8013C2A0();
    func_8013C334();
    // Calls made while setting up are forgotten, so the counts a test checks start from its own
    // first step.
    zp2test::ClearWatchedCalls();
    D_8017C93C = 0;
}

// A wave drone of kind `kind` in the first free entry, already flying.
int Spawn(s32 kind, f32 timer = 10.0f, f32 threshold = 50.0f) {
    // The index has to be asked for before the drone is made, since afterwards that entry is taken
    // and the search would answer with the next one. The new drone gets phase 0 and rate 1, and
    // the timer passes through s32, so a fraction in it would be lost.
    s32 k = -1;
    func_8013C48C(0, GameWord(&k));
    func_8013C504(threshold, 0.0f, 1.0f, kind, s32(timer));
    return k;
}

std::vector<s32> Speech() {
    std::vector<s32> out;
    for (const auto& c : zp2test::WatchedCalls("func_8005CFE0")) out.push_back(s32(c.args[0]));
    return out;
}

// The sound code is the second argument, after the racer. For speech in the helper above it is the
// first.
std::vector<s32> Sounds() {
    std::vector<s32> out;
    for (const auto& c : zp2test::WatchedCalls("func_8005E004")) out.push_back(s32(c.args[1]));
    return out;
}

TEST(Drones, SetUpParksSevenIdleSlotsAndFreesEveryDrone) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Start();
        // The race was set up with one racer. The count of 8 is the player plus the seven slots
        // that drones borrow.
        CHILD_CHECK_EQ(check, D_80091968, 8);
        CHILD_CHECK_EQ(check, D_8016BE48, TestWord(kBlock));
        CHILD_CHECK_EQ(check, B().bonusModel, 0xB0u);
        for (int i = 0; i < 3; ++i) CHILD_CHECK_EQ(check, B().droneModels[i], 0xA0u + u32(i));
        for (int n = 1; n <= 7; ++n) {
            check.Case("slot " + std::to_string(n));
            const RacerState& s = D_80170880[n];
            CHILD_CHECK_EQ(check, s.state, 3);
            CHILD_CHECK_EQ(check, s.wreckCount, 255);
            CHILD_CHECK_EQ(check, s.damageFactor, 1.0f);
            CHILD_CHECK_EQ(check, s.player, n);
            CHILD_CHECK_EQ(check, s.position[1], -20000.0f);  // parked
            const DroneRecord& d = B().drones[n - 1];
            CHILD_CHECK_EQ(check, d.kind, 0);
            // A free entry is marked by kind 0. Its timer also rests at -1, below the 0 a drone
            // must pass before it appears in its slot.
            CHILD_CHECK_EQ(check, d.timer, -1.0f);
        }
        // One sum covers four counters. It shows each of them to be 0 as long as none is negative.
        CHILD_CHECK_EQ(check, B().waveCount + B().cleanWaves + B().liveCount + B().waveActive, 0);
        CHILD_CHECK_EQ(check, D_8016BE54 + D_8016BE4C + D_8016BE50, 0);

        check.Case("a second set-up clears the counters");
        // Each counter is given a nonzero value first, because memory that merely started out as
        // zeros would pass the checks without being cleared.
        B().waveCount = 9;
        B().cleanWaves = 3;
        B().cleanStreak = 2;
        B().liveCount = 4;
        B().escapedCount = 1;
        B().waveActive = B().bonusSpawned = 1;
        B().bonusLeft = 2;
        B().bonusValue = 800;
        B().bonusThreshold = 5.0f;
        D_8016BE54 = D_8016BE4C = D_8016BE50 = 7;
        func_8013C334();
        const s32 words[9] = {B().waveCount, B().cleanWaves, B().cleanStreak, B().liveCount, B().escapedCount,
                              B().waveActive, B().bonusSpawned, B().bonusLeft, B().bonusValue};
        for (s32 w : words) CHILD_CHECK_EQ(check, w, 0);
        CHILD_CHECK_NEAR(check, B().bonusThreshold, 0.0f, 1e-6f);
        CHILD_CHECK_EQ(check, D_8016BE54 + D_8016BE4C + D_8016BE50, 0);

        check.Case("a full table");
        // Seven spawns use up the table. The next drone is dropped without a trace: the live count
        // stays at 7 and its marker threshold of 77 appears in no entry.
        for (int i = 0; i < 7; ++i) Spawn(1);
        CHILD_CHECK_EQ(check, B().liveCount, 7);
        B().drones[4].threshold = 1.0f;
        func_8013C504(77.0f, 0.0f, 1.0f, 2, -60);
        CHILD_CHECK_EQ(check, B().liveCount, 7);  // nothing
        for (const DroneRecord& d : B().drones) CHILD_CHECK(check, d.threshold != 77.0f);
        check.Case("a prize is overwritten");
        // A prize counts as room when no entry is free. Turning entry 4 into kind 11 lets the same
        // call that did nothing a moment ago succeed, and it must land in exactly that entry.
        B().drones[4].kind = 11;
        func_8013C504(77.0f, 0.0f, 1.0f, 2, -60);
        CHILD_CHECK_EQ(check, B().drones[4].kind, 2);
        CHILD_CHECK_EQ(check, B().drones[4].threshold, 77.0f);
        CHILD_CHECK_EQ(check, B().drones[4].timer, -60.0f);
        CHILD_CHECK_EQ(check, Slot(4).energy, 100.0f);
        // It starts on the player's route point, heading along the route.
        const PositionTracker& t = Player().tracker;
        // The drone's start is compared with the side of the player's tracker that is in use, as
        // the other side may describe a different piece of route.
        const int s = t.side == 1 ? 1 : 0;
        for (int c = 0; c < 3; ++c) {
            CHILD_CHECK_NEAR(check, B().drones[4].pos[c], t.point[s][c], 1e-3f);
            CHILD_CHECK_NEAR(check, B().drones[4].heading[c], t.forward[s][c], 1e-6f);
            CHILD_CHECK_NEAR(check, B().drones[4].vel[c], f32(c + 1), 1e-6f);
        }
        return check.Failures();
    });
    // The body counts its own failures through ChildChecks and returns that number. Here it has
    // become the exit code, which must be 0, and the text in err tells which case went wrong.
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Drones, AWaveStartsItsFormationAndBonusByWaveNumber) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const struct {
            // With m = waves mod 76, the rows fit three formulas: the drone threshold is 98 -
            // clean / 8, the rate 1 + clean / 256, and the bonus threshold 80 - m / 2 - clean / 4,
            // none of the thresholds going below 0. For waves 84 and clean 128, m is 8, which
            // gives 82, 1.5 and 80 - 4 - 32 = 44.
            s32 waves, clean;
            s32 bonusLeft, bonusValue;
            f32 bonusThreshold, threshold, rate;
        } rows[] = {
            {7, 0, 1, 800, 76.5f, 98.0f, 1.0f},
            {35, 0, 1, 1200, 62.5f, 98.0f, 1.0f},
            {63, 0, 1, 2000, 48.5f, 98.0f, 1.0f},
            {71, 0, 1, 3000, 44.5f, 98.0f, 1.0f},
            {74, 0, 1, 5000, 43.0f, 98.0f, 1.0f},
            {75, 200, 3, 10000, 0.0f, 73.0f, 1.78125f},
            {76, 0, 0, 0, 80.0f, 98.0f, 1.0f},  // m = 0
            {76 + 8, 128, 0, 0, 44.0f, 82.0f, 1.5f},
            {3, 784, 0, 0, 0.0f, 0.0f, 4.0625f},
        };
        for (const auto& row : rows) {
            check.Case("waves " + std::to_string(row.waves) + ", clean " + std::to_string(row.clean));
            Start();
            // The counters are written straight into the block, which reaches a late wave without
            // flying the earlier ones. They must be set after Start, since set-up clears them.
            B().waveCount = row.waves;
            B().cleanWaves = row.clean;
            func_8013C8FC();
            CHILD_CHECK_EQ(check, B().bonusLeft, row.bonusLeft);
            CHILD_CHECK_EQ(check, B().bonusValue, row.bonusValue);
            CHILD_CHECK_NEAR(check, B().bonusThreshold, row.bonusThreshold, 1e-6f);
            CHILD_CHECK_EQ(check, B().waveActive, 1);
            CHILD_CHECK_EQ(check, B().liveCount, 5);
            CHILD_CHECK_EQ(check, B().waveCount, row.waves + 1);
            // A fresh table is empty, so the wave's five drones sit in entries 0 to 4 in the order
            // of the formation. The phase and delay checks below rely on that order.
            for (int k = 0; k < 5; ++k) {
                CHILD_CHECK_NEAR(check, B().drones[k].threshold, row.threshold, 1e-6f);
                CHILD_CHECK_NEAR(check, B().drones[k].rate, row.rate, 1e-6f);
            }
        }
        // Wave 0 with six zero bits: formation 0.
        check.Case("formation 0");
        Start();
        sZeroBits = true;
        func_8013C8FC();
        const f32 phase[5] = {-0.75f, 0.75f, -0.45f, 0.45f, 0.0f};
        // Delays are negative timers, so the most negative drone arrives last. Here they are 240
        // ticks apart, from 60 to 1,020.
        const f32 delay[5] = {-60, -300, -540, -780, -1020};
        for (int k = 0; k < 5; ++k) {
            CHILD_CHECK_EQ(check, B().drones[k].kind, 1);
            CHILD_CHECK_NEAR(check, B().drones[k].phase, phase[k], 1e-6f);
            CHILD_CHECK_EQ(check, B().drones[k].timer, delay[k]);
        }
        CHILD_CHECK_EQ(check, B().drones[5].kind, 0);
        // Every wave number's bonus drones, in one cycle.
        for (s32 m = 0; m < 76; ++m) {
            check.Case("bonus of wave " + std::to_string(m));
            // Bonus waves come closer together as the cycle goes on: 8 apart from wave 7, 6 apart
            // from 29, 4 apart from 51, 2 apart from 65, then each wave from 72. Wave 75 ends the
            // cycle with three drones worth 10,000 each. The remaining waves have neither a value
            // nor a drone.
            const s32 value = m == 7 || m == 15 || m == 23                              ? 800
                              : m == 29 || m == 35 || m == 41 || m == 47               ? 1200
                              : m == 51 || m == 55 || m == 59 || m == 63               ? 2000
                              : m == 65 || m == 67 || m == 69 || m == 71               ? 3000
                              : m == 72 || m == 73 || m == 74                          ? 5000
                              : m == 75                                                ? 10000
                                                                                       : 0;
            Start();
            B().waveCount = m;
            func_8013C8FC();
            CHILD_CHECK_EQ(check, B().bonusValue, value);
            CHILD_CHECK_EQ(check, B().bonusLeft, m == 75 ? 3 : value != 0 ? 1 : 0);
        }
        // Each formation, reached with zero bits at the first wave number of its ninth.
        const struct {
            // The 76 waves are divided into ninths, so formation f begins at the first m for which
            // 9m / 76 reaches f. For f = 1, m = 8 gives 72 / 76, still below 1, and m = 9 gives 81
            // / 76. Each formation has its own kind, one more than its number.
            s32 m, kind;
            f32 phase[5];
            f32 delay[5];
        } formations[] = {
            {9, 2, {0, 0.2f, 0.4f, 0.6f, 0.8f}, {-60, -240, -420, -600, -780}},
            {17, 3, {0, 0.4f, 0.8f, 1.2f, 1.6f}, {-60, -180, -300, -420, -540}},
            {26, 4, {-0.75f, 0.75f, 0, -0.75f, 0.75f}, {-60, -60, -240, -420, -420}},
            {34, 5, {0, 0.5f, 1.0f, 1.5f, 2.0f}, {-60, -120, -180, -240, -300}},
            {43, 6, {0.8f, 0.4f, 0, -0.4f, -0.8f}, {-60, -120, -180, -240, -300}},
            {51, 7, {0, 3.14159265f, 3.14159265f / 4, 3.14159265f / 2, 3 * 3.14159265f / 2}, {-60, -60, -180, -300, -300}},
            {60, 8, {0, 0.4f, 0.8f, 1.2f, 1.6f}, {-60, -120, -180, -240, -300}},
            {68, 9, {0, 0.6f, 1.2f, 1.8f, 2.4f}, {-60, -90, -120, -150, -180}},
        };
        for (const auto& f : formations) {
            check.Case("formation of kind " + std::to_string(f.kind));
            Start();
            // Start has just put the random bits back to normal, so the flag is raised again for
            // each formation.
            sZeroBits = true;
            B().waveCount = f.m;
            func_8013C8FC();
            for (int k = 0; k < 5; ++k) {
                CHILD_CHECK_EQ(check, B().drones[k].kind, f.kind);
                CHILD_CHECK_NEAR(check, B().drones[k].phase, f.phase[k], 1e-6f);
                CHILD_CHECK_EQ(check, B().drones[k].timer, f.delay[k]);
            }
        }
        // The last wave of the cycle (m = 75) with zero bits: formation 8, kind 9.
        check.Case("formation 8");
        Start();
        sZeroBits = true;
        B().waveCount = 75;
        func_8013C8FC();
        CHILD_CHECK_EQ(check, B().drones[0].kind, 9);
        CHILD_CHECK_NEAR(check, B().drones[4].phase, 2.4f, 1e-6f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Drones, AHitDroneScoresAndTheLastOfACleanWaveLeavesAPrize) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        struct Row {
            const char* name;
            // live and escaped are the counters as they stand just before the hit. Together they
            // decide whether this is the last drone of a wave from which none got away.
            s32 kind, live, escaped;
            f32 energy, jam;
            bool hit;
            // prize is the kind the entry holds after a hit: 0 for freed, 11 for a clean wave's
            // prize, 12 for a bonus drone's. On rows without a hit it is not used, and the entry
            // must keep its own kind.
            s32 score, prize, speech;
        } rows[] = {
            {"energy above the threshold", 1, 2, 0, 60.0f, 0.0f, false, 0, 1, -1},
            {"energy at the threshold", 1, 2, 0, 50.0f, 0.0f, false, 0, 1, -1},
            {"energy below", 1, 2, 0, 49.0f, 0.0f, true, 100, 0, -1},
            {"jammed at full energy", 4, 2, 0, 100.0f, 3.0f, true, 100, 0, -1},
            {"the last of a clean wave", 1, 1, 0, 10.0f, 0.0f, true, 600, 11, 134},
            {"the last after an escape", 1, 1, 1, 10.0f, 0.0f, true, 100, 0, -1},
            {"a bonus drone", 10, 1, 0, 10.0f, 0.0f, true, 1200, 12, 135},
        };
        for (const Row& row : rows) {
            check.Case(row.name);
            Start();
            const int k = Spawn(row.kind);
            // Spawn has already counted its drone, so the row's value replaces the count instead
            // of adding to it.
            B().liveCount = row.live;
            B().escapedCount = row.escaped;
            B().bonusValue = 1200;
            // One tick at full energy: the drone flies in its slot.
            Put(B().drones[k].pos, Get(Player().position) + Get(D_80090EA0[0].forward) * 1000.0f);
            // A first tick is needed because the drone has to be flying in its slot before the
            // slot's energy means anything. The counters are then written again, so that the
            // second tick starts from the row's values whatever the first one did.
            func_8013D7E0();
            CHILD_CHECK_EQ(check, Slot(k).state, 2);
            B().liveCount = row.live;
            B().escapedCount = row.escaped;
            zp2test::ClearWatchedCalls();
            // A hit is read from the slot, not from the drone record. Energy must be strictly
            // below the threshold of 50 that Spawn gives, so 50 itself survives and 49 does not. A
            // running jam brings the drone down even at 100.
            Slot(k).energy = row.energy;
            Slot(k).jamTicks = row.jam;
            // Out of the player's reach, so a prize is not collected at once.
            const Vec3 ahead = Get(Player().position) + Get(D_80090EA0[0].forward) * 1000.0f;
            Put(B().drones[k].pos, ahead);
            Player().score = 0;
            func_8013D7E0();
            // An ordinary drone is worth 100, and the last of a clean wave brings 500 more, making
            // 600. The bonus drone pays the block's bonusValue instead, 1,200 here.
            CHILD_CHECK_EQ(check, Player().score, row.score);
            CHILD_CHECK_EQ(check, B().liveCount, row.hit ? row.live - 1 : row.live);
            CHILD_CHECK_EQ(check, B().drones[k].kind, row.hit ? row.prize : row.kind);
            CHILD_CHECK(check, Speech() == (row.speech < 0 ? std::vector<s32>{} : std::vector<s32>{row.speech}));
            CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_8005CFE0").empty() ? 0 : s32(zp2test::WatchedCalls("func_8005CFE0")[0].args[1]), 0);
            const auto medium = zp2test::WatchedCalls("func_80101474"), large = zp2test::WatchedCalls("func_80101CC0");
            // Each hit makes one explosion: func_80101474 for the wave's drones and func_80101CC0
            // for kind 10. The player is passed as the owner in both.
            CHILD_CHECK_EQ(check, medium.size(), size_t(row.hit && row.kind != 10));
            CHILD_CHECK_EQ(check, large.size(), size_t(row.hit && row.kind == 10));
            for (const auto* calls : {&medium, &large})
                for (const auto& c : *calls) CHILD_CHECK_EQ(check, u32(c.args[0]), GameWord(&Player()));
            CHILD_CHECK_EQ(check, D_8016BE4C, row.prize == 11 && row.hit ? 253 : 0);  // 255, then lowered once
            CHILD_CHECK_EQ(check, D_8016BE50, row.prize == 12 && row.hit ? 253 : 0);
            if (row.prize != 0 && row.hit) {
                const DroneRecord& d = B().drones[k];
                CHILD_CHECK_EQ(check, d.timer, 3601.0f);  // 3600, then this tick's +1
                // A prize keeps its entry in the table but gives up its racer slot, which goes
                // back to the idle state 3 with a wreck count of 255.
                CHILD_CHECK_EQ(check, Slot(k).state, 3);
                CHILD_CHECK_EQ(check, Slot(k).wreckCount, 255);
                CHILD_CHECK_EQ(check, d.threshold, 0.0f);
            }
            if (row.hit && row.prize == 0) CHILD_CHECK_EQ(check, Slot(k).state, 3);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Drones, ADroneBeyondTwiceTheFarDistanceEscapes) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const struct {
            // The limit compares squares: a drone escapes once its squared distance passes 2 F F,
            // which is about 1.414 F and not 2 F. For F = 6,000 that is 8,485.3, hence the rows at
            // 8,485 and 8,486. For F = 40,000 the product is 3,200,000,000, more than a signed
            // 32-bit word holds, and the limit is about 56,569.
            s32 far;
            f32 distance;
            bool escapes;
        } rows[] = {
            {6000, 8485.0f, false},
            {6000, 8486.0f, true},
            {40000, 56000.0f, false},  // 2 F F passes 32 bits
            {40000, 57000.0f, true},
        };
        for (const auto& row : rows) {
            for (s32 kind : {1, 11}) {
                check.Case("far " + std::to_string(row.far) + " at " + std::to_string(row.distance) + " kind " +
                           std::to_string(kind));
                Start();
                D_80090EA0[0].farDistance = row.far;
                const int k = Spawn(1);
                // The kind is changed after the spawn so that both runs differ in nothing else. A
                // prize out of range is freed as well, but as it is no longer a drone of the wave,
                // neither the live count nor the escape count moves.
                B().drones[k].kind = kind;
                // A count of 3 differs from what Spawn leaves, and it also keeps the wave from
                // looking finished when one drone goes.
                B().liveCount = 3;
                // Off to the side, level: never behind the camera.
                const Vec3 side = Get(Player().tracker.sideAxis[Player().tracker.side == 1 ? 1 : 0]);
                Put(B().drones[k].pos, Get(Player().position) + side * row.distance);
                func_8013D7E0();
                const bool freed = B().drones[k].kind == 0;
                CHILD_CHECK_EQ(check, freed, row.escapes);
                const bool counted = row.escapes && kind == 1;
                CHILD_CHECK_EQ(check, B().liveCount, counted ? 2 : 3);
                CHILD_CHECK_EQ(check, B().escapedCount, counted ? 1 : 0);
            }
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Drones, AWaitingDroneStaysOutOfItsSlotUntilItsTimerRuns) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Start();
        const int k = Spawn(1, -3.0f);
        // Standing still keeps a new wave from starting, since the frame alone would already allow
        // one.
        Put(Player().velocity, {0, 0, 0});
        // The delay runs only while the player heads along the route.
        const Vec3 fw = Get(Player().tracker.forward[Player().tracker.side == 1 ? 1 : 0]);
        Put(Player().heading, {-fw.x, -fw.y, -fw.z});
        func_8013D7E0();
        CHILD_CHECK_EQ(check, B().drones[k].timer, -3.0f);
        Put(Player().heading, fw);
        // Each tick adds 1 to a waiting timer: -3, -2, -1, 0. At 0 the drone still counts as
        // waiting, so even after the third tick it has no slot and no light.
        for (int tick = 0; tick < 3; ++tick) {
            func_8013D7E0();
            CHILD_CHECK_EQ(check, Slot(k).state, 3);
            CHILD_CHECK_EQ(check, racekit::PushedLights().size(), 0u);
        }
        CHILD_CHECK_EQ(check, B().drones[k].timer, 0.0f);
        // From 0 it runs by its rate; above 0 it is mirrored and lit.
        func_8013D7E0();
        CHILD_CHECK_EQ(check, B().drones[k].timer, 1.0f);
        CHILD_CHECK_EQ(check, Slot(k).state, 2);
        CHILD_CHECK_EQ(check, Slot(k).wreckCount, 0);
        for (int c = 0; c < 3; ++c) CHILD_CHECK_NEAR(check, Slot(k).position[c], B().drones[k].pos[c], 1e-3f);
        const std::vector<u32> lights = racekit::PushedLights();
        CHILD_CHECK_EQ(check, lights.size(), 1u);
        const TrackedLight& l = B().drones[k].light;
        CHILD_CHECK_EQ(check, lights.empty() ? 0u : lights[0], GameWord(&l.light));
        // Wave count 1 after set-up's none: colour bytes 3, 4 and 5 of the table.
        CHILD_CHECK_EQ(check, int(l.light.red), 10);
        // Spawn leaves the wave count at 0, so the light takes the first three bytes of the colour
        // table, which Start filled with 10, 11 and 12.
        CHILD_CHECK_EQ(check, int(l.light.green), 11);
        CHILD_CHECK_EQ(check, int(l.light.blue), 12);
        // The reach is stored squared: 250,000 is 500 squared. The bonus drone's 1,000,000 further
        // down is 1,000 squared, twice the reach.
        CHILD_CHECK_EQ(check, l.light.reach2, 250000.0f);
        CHILD_CHECK_EQ(check, l.tracker, GameWord(&B().drones[k].tracker));

        check.Case("bonus light");
        Start();
        // With this wave count an ordinary drone would shine in 25, 26, 27. The bonus drone has to
        // ignore it.
        B().waveCount = 5;
        const int b = Spawn(10, 5.0f);
        func_8013D7E0();
        const DynamicLight& bl = B().drones[b].light.light;
        // The three bytes are packed into one number, so a single check covers red 0, green 96 and
        // blue 255.
        CHILD_CHECK_EQ(check, int(bl.red) * 65536 + int(bl.green) * 256 + int(bl.blue), 96 * 256 + 255);
        CHILD_CHECK_EQ(check, bl.reach2, 1000000.0f);

        check.Case("wave colour wraps");
        Start();
        B().waveCount = 7;  // 21, 22, 23 mod 18
        const int w = Spawn(2, 5.0f);
        func_8013D7E0();
        const DynamicLight& wl = B().drones[w].light.light;
        CHILD_CHECK_EQ(check, int(wl.red), 13);
        CHILD_CHECK_EQ(check, int(wl.blue), 15);

        check.Case("a prize slows");
        Start();
        const int p = Spawn(1);
        // This call turns the flying drone into a prize in place. A prize is not driven toward a
        // target speed: it loses speed each tick, here from 100 to 99, and stays out of its racer
        // slot.
        func_8013C718(11, GameWord(&B().drones[p]), p);
        B().drones[p].speed = 100.0f;
        func_8013D7E0();
        CHILD_CHECK_NEAR(check, B().drones[p].speed, 99.0f, 1e-3f);
        CHILD_CHECK_EQ(check, Slot(p).state, 3);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Drones, ADroneLeftFarBehindReentersHidden) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Start();
        const int k = Spawn(1, 100.0f);
        func_8013D7E0();
        CHILD_CHECK_EQ(check, Slot(k).state, 2);
        // The player rides on fast; the drone is 5,000 behind the camera.
        const ViewRecord& v = D_80090EA0[0];
        const Vec3 fw = Get(Player().tracker.forward[Player().tracker.side == 1 ? 1 : 0]);
        // The drone is brought back because the player is moving away from it along the route, so
        // both velocity and heading have to point that way.
        Put(Player().velocity, {fw.x * 30, fw.y * 30, fw.z * 30});
        Put(Player().heading, fw);
        const Vec3 cf = Get(v.forward);
        // 5,000 behind the camera is well inside the escape limit of about 8,485 for a far
        // distance of 6,000. The drone is therefore brought round again and not counted as
        // escaped.
        Put(B().drones[k].pos, {v.pos[0] - 5000 * cf.x, v.pos[1] - 5000 * cf.y, v.pos[2] - 5000 * cf.z});
        func_8013D7E0();
        // The count already reads 59 at the end of the tick that starts it. Another 58 ticks bring
        // it to 1 and one more to 0, at which the drone takes its slot again in the same tick.
        CHILD_CHECK_EQ(check, B().drones[k].reentry, 59);
        CHILD_CHECK_EQ(check, Slot(k).state, 3);
        CHILD_CHECK_EQ(check, B().drones[k].kind, 1);
        const f32 timer = B().drones[k].timer;
        for (int tick = 0; tick < 58; ++tick) func_8013D7E0();
        CHILD_CHECK_EQ(check, B().drones[k].reentry, 1);
        CHILD_CHECK_NEAR(check, B().drones[k].timer, timer, 1e-6f);  // held meanwhile
        CHILD_CHECK_EQ(check, Slot(k).state, 3);
        func_8013D7E0();
        CHILD_CHECK_EQ(check, B().drones[k].reentry, 0);
        CHILD_CHECK_EQ(check, Slot(k).state, 2);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Drones, TheBonusPhaseCreepsOnAndStartedTimersRunByTheirRate) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        // The bonus drone's phase creeps on by (sin(0.02 frame) + 1) / 48 a tick.
        Start();
        // At frame 0 the sine is 0 and the step is exactly 1/48. Frame 50 gives sin(1), so the two
        // steps add up to (2 + sin(1)) / 48, about 0.0592. The tick does not move the frame on by
        // itself, so the test sets it.
        D_80091E74 = 0;
        const int b = Spawn(10, 5.0f);
        func_8013D7E0();
        CHILD_CHECK_NEAR(check, B().drones[b].phase, 1.0f / 48.0f, 1e-6f);
        D_80091E74 = 50;  // sin(1)
        func_8013D7E0();
        CHILD_CHECK_NEAR(check, B().drones[b].phase, (2.0f + std::sin(1.0f)) / 48.0f, 1e-5f);
        // A started drone's timer runs by its rate.
        check.Case("rate");
        Start();
        const int w = Spawn(3, 2.0f);
        B().drones[w].rate = 1.5f;
        // The timer starts at 2 and the rate is 1.5, so a single tick gives 3.5. A waiting drone
        // would have moved by 1 whatever its rate.
        func_8013D7E0();
        CHILD_CHECK_NEAR(check, B().drones[w].timer, 3.5f, 1e-6f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// One flight tick's speed from rest: 0.01 of the target, which follows the
// lead in the player's zone and is the base speed elsewhere.
TEST(Drones, TheSpeedTargetFollowsTheLeadOnlyInThePlayersZone) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        struct Row {
            const char* name;
            s32 kind;
            // lead is how far the drone flies ahead of the player along the route. The rows fit a
            // target of v = L - lead held between 32 and 128. With L = 1,280, a lead of 1,200
            // leaves 80, so T = 64 + 60 = 124 and the first tick's speed is 1.24. A lead of 1,270
            // leaves 10, which is raised to 32.
            f32 timer, lead;
            s32 frame;
            bool otherZone, bothSections, sideOneMatches, escaped;
            f32 speed;
        } rows[] = {
            // g = 1 - (1800/3600)^2 = 0.75: T = 256 x 0.25 + v x 0.75.
            {"lead 0: v clamped to 128", 1, 1800.0f, 0.0f, 800, false, false, false, false, 1.6f},
            {"lead 1200: v = 80", 1, 1800.0f, 1200.0f, 800, false, false, false, false, 1.24f},
            {"lead 1270: v clamped to 32", 1, 1800.0f, 1270.0f, 800, false, false, false, false, 0.88f},
            {"another zone: the base", 1, 1800.0f, 1200.0f, 800, true, false, false, false, 2.56f},
            {"an escape this wave: the base", 1, 1800.0f, 1200.0f, 800, false, false, false, true, 2.56f},
            {"both sides, side 0 in the zone", 1, 1800.0f, 1200.0f, 800, false, true, false, false, 1.24f},
            {"both sides, side 1 in the zone", 1, 1800.0f, 1200.0f, 800, true, true, true, false, 1.6f},
            {"both sides, neither", 1, 1800.0f, 1200.0f, 800, true, true, false, false, 2.56f},
            // The bonus drone: w = 1 below 1,200, L = 2048 + 512 sin(0.025 frame).
            {"bonus at frame 0", 10, 1000.0f, 2000.0f, 0, false, false, false, false, 0.48f},
            {"bonus at sin 1", 10, 1000.0f, 2500.0f, 63, false, false, false, false, 0.6f},
            {"bonus past 1,200: the base", 10, 1300.0f, 2000.0f, 0, false, false, false, false, 2.56f},
            // Fading in at timer 60: e = 0.5, L = 128, w = 0.5 g + 0.5, B = 256.
            {"entry fade", 1, 60.0f, 0.0f, 800, false, false, false, false, 1.2802f},
        };
        for (const Row& row : rows) {
            check.Case(row.name);
            Start();
            D_80091E74 = u32(row.frame);
            const int k = Spawn(row.kind, row.timer);
            // The record is held by reference across the tick, since the speed is read from it
            // afterwards. Start must not run again while it is in use.
            DroneRecord& d = B().drones[k];
            const int s = d.tracker.side == 1 ? 1 : 0;
            const Vec3 fw = Get(d.tracker.forward[s]);
            Put(d.pos, Get(Player().position) + fw * row.lead);
            B().escapedCount = row.escaped ? 1 : 0;
            PositionTracker& t = d.tracker;
            PositionTracker& p = Player().tracker;
            // Both trackers begin with equal zones on both sides, so a row that sets nothing else
            // has the drone in the player's zone.
            t.zone[0] = t.zone[1] = p.zone[0] = p.zone[1] = 0;
            if (row.bothSections) {
                // Both ways valid: the side in the player's zone is flown, side 0 first.
                t.section[0] = t.section[1] = s16(t.section[s]);
                std::memcpy(t.point[1 - s], t.point[s], 12);
                std::memcpy(t.down[1 - s], t.down[s], 12);
                std::memcpy(t.forward[1 - s], t.forward[s], 12);
                std::memcpy(t.sideAxis[1 - s], t.sideAxis[s], 12);
                // Side 1 runs the other way, so the side flown shows in the lead.
                for (int c = 0; c < 3; ++c) t.forward[1][c] = -t.forward[0][c];
                // The player gets two valid sides as well, as the zones are compared side by side:
                // the drone's side 0 with the player's side 0, and side 1 with side 1.
                p.section[1] = p.section[0];
                t.zone[0] = row.otherZone ? 3 : 0;
                // The player's zones are 0 and 5. The drone's are 0 and 4 when side 0 matches, 3
                // and 5 when side 1 does, and 3 and 4 when neither does. With side 1 flown, the
                // reversed direction turns a lead of 1,200 into -1,200, so v is held at 128 and
                // the speed is 1.6 instead of 1.24.
                t.zone[1] = row.sideOneMatches ? 5 : 4;
                p.zone[1] = 5;
            } else if (row.otherZone) {
                t.zone[s] = 3;
            }
            func_8013D7E0();
            CHILD_CHECK_NEAR(check, d.speed, row.speed, 2e-4f);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Drones, TheTickFiresOnlyForActiveDrones) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (s32 reentry : {0, 5}) {
            check.Case("re-entry " + std::to_string(reentry));
            Start();
            D_80091E74 = 18;  // slot 1's tick at interval 20
            const int k = Spawn(1, 50.0f);
            DroneRecord& d = B().drones[k];
            const Vec3 fw = Get(d.tracker.forward[d.tracker.side == 1 ? 1 : 0]);
            Put(d.pos, Get(Player().position) + fw * 1000.0f);
            // The drone moves along the route as it did when spawned, so the player 1,000 behind
            // it stays within its rear cone. The re-entry count is then the one thing left that
            // can hold the shot back.
            Put(d.vel, fw * 10.0f);
            f32 down[3];
            // Spawn left the tracker at the player's route point. After the drone is moved by
            // hand, its tracker has to be brought to the new position before the tick flies by it.
            func_800F1604(GameWord(&d.tracker), GameWord(d.pos), GameWord(down));  // its route there
            d.reentry = reentry;
            func_8013D7E0();
            CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_8010D09C").size(), size_t(reentry == 0 ? 1 : 0));
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Drones, WavesFollowOneAnotherOnceNoDroneFlies) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Start();
        const Vec3 fw = Get(Player().tracker.forward[Player().tracker.side == 1 ? 1 : 0]);
        Put(Player().heading, fw);
        // Speed is given along the route direction, because the tests look for a wave only when
        // the player is really riding forward. 16 is still too slow and 17 is enough.
        const auto ride = [&](f32 speed) { Put(Player().velocity, {fw.x * speed, fw.y * speed, fw.z * speed}); };
        ride(30.0f);
        D_80091E74 = 780;
        func_8013D7E0();
        CHILD_CHECK_EQ(check, B().waveCount, 0);  // too early
        D_80091E74 = 781;
        ride(16.0f);
        func_8013D7E0();
        CHILD_CHECK_EQ(check, B().waveCount, 0);  // not fast enough
        ride(17.0f);
        func_8013D7E0();
        CHILD_CHECK_EQ(check, B().waveCount, 1);
        CHILD_CHECK_EQ(check, B().liveCount, 5);

        check.Case("a clean wave, scored once, then its bonus drones");
        // The wave is ended by hand, with no live drones and no entries in use, while waveActive
        // stays 1 and escapedCount stays 0. That is what the next tick takes for a clean finish.
        B().liveCount = 0;
        B().bonusLeft = 2;
        B().bonusThreshold = 40.0f;
        for (DroneRecord& d : B().drones) d.kind = 0;
        // The player is stopped so that no new wave can start and mix its five drones into the
        // counts below.
        ride(0.0f);
        func_8013D7E0();
        CHILD_CHECK_EQ(check, B().cleanWaves, 1);
        CHILD_CHECK_EQ(check, B().cleanStreak, 1);
        // Bonus drones are let out one at a time, each taking the threshold stored with the wave.
        // The second comes only after the first has gone, and the wave ends on the tick that finds
        // none left.
        CHILD_CHECK_EQ(check, B().bonusLeft, 1);
        CHILD_CHECK_EQ(check, B().liveCount, 1);
        CHILD_CHECK_EQ(check, B().drones[0].kind, 10);
        CHILD_CHECK_EQ(check, B().drones[0].threshold, 40.0f);
        CHILD_CHECK_EQ(check, B().drones[0].timer, -60.0f + 0.0f);
        // Both the entry and the live count must be cleared to stand for a drone that has gone.
        // Leaving the count at 1 would keep the wave waiting.
        B().drones[0].kind = 0;
        B().liveCount = 0;
        func_8013D7E0();
        CHILD_CHECK_EQ(check, B().cleanWaves, 1);  // not scored again
        CHILD_CHECK_EQ(check, B().bonusLeft, 0);
        B().drones[0].kind = 0;
        B().liveCount = 0;
        func_8013D7E0();
        CHILD_CHECK_EQ(check, B().waveActive, 0);

        check.Case("a wave with an escape breaks the streak");
        Start();
        B().waveActive = 1;
        B().cleanStreak = 4;
        // One escape is enough: the streak drops from 4 to 0, the wave is not added to cleanWaves,
        // and with no bonus drones pending it closes within the same tick.
        B().escapedCount = 1;
        D_80091E74 = 900;
        func_8013D7E0();
        CHILD_CHECK_EQ(check, B().cleanStreak, 0);
        CHILD_CHECK_EQ(check, B().cleanWaves, 0);
        CHILD_CHECK_EQ(check, B().waveActive, 0);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Drones, PrizesDrivenThroughCountTowardTheAward) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const struct {
            // A prize of kind 11 adds 1 and kind 12 adds 2. With nitroSlots already 3, a first
            // kind 11 prize goes straight to 2, past the count that would pay a nitro. The spoken
            // line follows the new count, and from 7 on it stays at 137.
            s32 before, kind, nitroSlots;
            f32 distance;
            s32 after, speech;
        } rows[] = {
            {0, 11, 0, 100.0f, 1, 136},  {0, 11, 3, 100.0f, 2, 115},  {0, 12, 0, 100.0f, 2, 115},
            {1, 11, 3, 100.0f, 2, 115},  {2, 11, 0, 100.0f, 3, 123},  {3, 11, 0, 100.0f, 4, 127},
            {4, 11, 0, 100.0f, 5, 119},  {5, 11, 0, 100.0f, 6, 125},  {6, 11, 0, 100.0f, 7, 137},
            {8, 12, 0, 100.0f, 10, 137}, {0, 11, 0, 256.0f, 0, -1},
        };
        for (const auto& row : rows) {
            check.Case("count " + std::to_string(row.before) + " kind " + std::to_string(row.kind));
            Start();
            const int k = Spawn(1);
            func_8013C718(row.kind, GameWord(&B().drones[k]), k);
            D_8016BE54 = row.before;
            Player().nitroSlots = row.nitroSlots;
            // The distance is measured from the midpoint between the player's front and rear
            // points. Lifting the prize straight up from there makes the separation equal to the
            // row's distance, and 256 is already too far.
            const Vec3 m = (Get(Player().frontPoint) + Get(Player().rearPoint)) * 0.5f;
            Put(B().drones[k].pos, {m.x, m.y + row.distance, m.z});
            zp2test::ClearWatchedCalls();
            func_8013D0CC();
            CHILD_CHECK_EQ(check, D_8016BE54, row.after);
            const bool taken = row.speech >= 0;
            CHILD_CHECK_EQ(check, B().drones[k].kind, taken ? 0 : row.kind);
            CHILD_CHECK(check, Speech() == (taken ? std::vector<s32>{row.speech} : std::vector<s32>{}));
            CHILD_CHECK(check, Sounds() == (taken ? std::vector<s32>{8} : std::vector<s32>{}));
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Drones, TheAwardPaysANitroOrAnItemFromTheScoresRow) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const struct {
            const char* name;
            // The column is the count held at 6, minus 2, so count 3 takes the second cell and 6,
            // 8 and 9 the last. The score picks the row. Each prize above 6 also gives 10 energy:
            // count 8 adds 20 to 50, and count 9 would lift 95 to 125 but stops at 100.
            s32 count, score;
            s32 holderState;
            bool holder;
            s32 code;  // handed, -1 none
            // left is the count after the call. A busy or absent holder leaves all 4 pending, so
            // nothing is lost and the award can be paid on a later call.
            s32 left;
            f32 energy;
        } rows[] = {
            {"nothing pending", 0, 0, HOLDER_IDLE, true, -1, 0, 50.0f},
            {"count 3, second row", 3, 20000, HOLDER_IDLE, true, 21, 0, 50.0f},
            {"count 8 refills 2 x 10", 8, 20000, HOLDER_IDLE, true, 24, 0, 70.0f},
            {"count 2, first row, dropping", 2, 0, HOLDER_DROPPING, true, 10, 0, 50.0f},
            {"count 6, last row", 6, 60000, HOLDER_IDLE, true, 54, 0, 50.0f},
            {"count 9 at most 100", 9, 0, HOLDER_IDLE, true, 14, 0, 95.0f},
            {"holder busy", 4, 0, 2, true, -1, 4, 50.0f},
            {"no holder", 4, 0, HOLDER_IDLE, false, -1, 4, 50.0f},
        };
        for (const auto& row : rows) {
            check.Case(row.name);
            Start();
            WeaponHolder& h = *GamePtr<WeaponHolder>(TestWord(kHolder));
            std::memset(&h, 0, sizeof h);
            // An idle holder and a dropping one both accept an item. State 2 stands for a holder
            // that is still busy.
            h.state = row.holderState;
            Player().holder = row.holder ? TestWord(kHolder) : 0;
            Player().score = row.score;
            // The energy column is the value expected afterwards, except on the count 9 row, where
            // 95 is the starting value and the check below expects 100. The other rows start from
            // 50.
            Player().energy = row.energy == 95.0f ? 95.0f : 50.0f;
            D_8016BE54 = row.count;
            func_8013D2B8();
            const auto gives = zp2test::WatchedCalls("func_801114B0");
            CHILD_CHECK_EQ(check, gives.size(), size_t(row.code >= 0));
            if (!gives.empty()) CHILD_CHECK_EQ(check, s32(gives[0].args[1]), row.code);
            CHILD_CHECK_EQ(check, D_8016BE54, row.left);
            CHILD_CHECK_EQ(check, Player().energy, row.count == 9 ? 100.0f : row.energy);
            CHILD_CHECK(check, Sounds() == (row.code >= 0 ? std::vector<s32>{69} : std::vector<s32>{}));
        }
        check.Case("count 1: a nitro");
        Start();
        // A count of 1 pays a nitro instead of an item, and there must be room for it, so the
        // player starts with 2 slots filled out of 3. This is the one award that also speaks.
        Player().nitroSlots = 2;
        Player().nitroCount = 2;
        D_8016BE54 = 1;
        func_8013D2B8();
        CHILD_CHECK_EQ(check, Player().nitroSlots, 3);
        CHILD_CHECK_EQ(check, Player().nitroCount, 3);
        CHILD_CHECK_EQ(check, int(Player().nitroSlot[0]), -1);
        CHILD_CHECK_EQ(check, D_8016BE54, 0);
        CHILD_CHECK(check, Speech() == std::vector<s32>{136});
        CHILD_CHECK(check, Sounds() == std::vector<s32>{69});
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Drones, DronesFireOnTheirSlotsTicksAtAPlayerInTheirRearCone) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        // The staggered ticks: interval 13 at c = 50 for kinds 1-3.
        Start();
        B().cleanWaves = 50;
        DroneRecord& d = B().drones[0];
        d.kind = 1;
        d.timer = 5.0f;
        // The drone sits at the origin facing +z, with the player 600 behind it. That is inside
        // the rear cone, so whether it fires depends on the frame alone.
        Put(d.heading, {0, 0, 1});
        Put(d.pos, {0, 0, 0});
        Put(Player().position, {0, 0, -600});
        std::vector<s32> fired;
        for (s32 frame = 0; frame < 40; ++frame) {
            D_80091E74 = u32(frame);
            zp2test::ClearWatchedCalls();
            func_8013D554(GameWord(&d), 1);
            if (!zp2test::WatchedCalls("func_8010D09C").empty()) fired.push_back(frame);
        }
        // A slot fires when frame + slot x (interval / 7) divides by the interval, with
        // whole-number division. For slot 1 at interval 13 that adds 1, so frames 12, 25 and 38
        // reach 13, 26 and 39. The offset keeps the seven drones from firing together.
        CHILD_CHECK(check, fired == (std::vector<s32>{12, 25, 38}));
        const auto shot = [&](s32 frame) {
            D_80091E74 = u32(frame);
            zp2test::ClearWatchedCalls();
            func_8013D554(GameWord(&d), 1);
            return zp2test::WatchedCalls("func_8010D09C");
        };
        auto calls = shot(12);
        CHILD_CHECK_EQ(check, calls.size(), 1u);
        if (!calls.empty()) {
            // The shot comes from the drone's racer slot but starts at the position in its record.
            // The last argument is 1 because it is fired backwards.
            CHILD_CHECK_EQ(check, u32(calls[0].args[0]), GameWord(&Slot(0)));
            CHILD_CHECK_EQ(check, u32(calls[0].args[1]), GameWord(d.pos));
            CHILD_CHECK_EQ(check, s32(calls[0].args[2]), 6);
            CHILD_CHECK_EQ(check, s32(calls[0].args[3]), 1);
        }
        // Intervals at the ends of the difficulty.
        const struct {
            // The interval shortens with the clean waves and stops changing at 100: kinds 1 to 3
            // go from 20 to 5, and 300 clean waves still give 5. The shot's kind depends on the
            // drone's kind alone.
            s32 clean, kind, interval, shot;
        } guns[] = {{0, 2, 20, 6}, {100, 3, 5, 6}, {300, 1, 5, 6}, {0, 5, 10, 7}, {0, 8, 30, 8}, {100, 9, 20, 8},
                    {0, 10, 8, 9}, {100, 10, 4, 9}};
        for (const auto& g : guns) {
            check.Case("kind " + std::to_string(g.kind) + " at c " + std::to_string(g.clean));
            B().cleanWaves = g.clean;
            d.kind = g.kind;
            // This is the first frame above 0 on which slot 1 fires. Interval 20 gives 20 - 2 =
            // 18, interval 30 gives 30 - 4 = 26, and interval 5 gives 5 itself, as 5 / 7 is 0.
            const s32 first = g.interval - (g.interval / 7) % g.interval;
            CHILD_CHECK_EQ(check, shot(first).size(), 1u);
            CHILD_CHECK_EQ(check, shot(first + g.interval).size(), 1u);
            CHILD_CHECK_EQ(check, shot(first + 1).size(), 0u);
            const auto c = shot(first);
            if (!c.empty()) CHILD_CHECK_EQ(check, s32(c[0].args[2]), g.shot);
        }
        // The cone: 512 and 30 degrees behind.
        check.Case("cone");
        B().cleanWaves = 0;
        d.kind = 1;
        const struct {
            Vec3 target;
            // 512 is the nearest distance allowed, not the farthest, so a target 400 behind is
            // refused. The angle is taken from straight behind: 300 up at 600 back is about 26.6
            // degrees and passes, 400 up is about 33.7 and fails.
            s32 pass;
        } cone[] = {{{0, 0, -600}, 1}, {{0, 0, 600}, 0}, {{0, 0, -400}, 0}, {{0, 300, -600}, 1}, {{0, 400, -600}, 0}};
        for (const auto& c : cone) {
            f32 at[3];
            Put(at, c.target);
            CHILD_CHECK_EQ(check, func_8013D45C(512.0f, 30.0f, GameWord(&d), GameWord(at)), c.pass);
        }
        // Another active drone in the line of fire holds the shot.
        check.Case("another drone in the way");
        D_80091968 = 8;
        Slot(1).state = 2;
        // The second drone stands halfway between the first and the player. Frame 18 is a firing
        // frame for slot 1 at interval 20, so an empty result can only come from the drone in the
        // way.
        Put(Slot(1).position, {0, 0, -300});
        CHILD_CHECK_EQ(check, shot(18).size(), 0u);
        // A parked slot keeps its last position but must not hold the shot. State 2 is what makes
        // it an obstacle.
        Slot(1).state = 3;
        CHILD_CHECK_EQ(check, shot(18).size(), 1u);
        Slot(1).state = 2;
        Put(Slot(1).position, {0, 0, -50});  // nearer than 64: no hold
        CHILD_CHECK_EQ(check, shot(18).size(), 1u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// --- Drawing ---

struct Frame {
    std::vector<zp2test::DlCommand> commands;
    // This is the number of pool slots taken, read from the game's counter, while matrices16 holds
    // what the list really loads.
    s32 matrices;
    std::vector<u32> colours;
    std::vector<u32> calls;
    std::vector<std::vector<f32>> matrices16;  // each loaded matrix, back in floats
    // Elements 12 to 14 hold a matrix's translation, which in these lists is a position relative
    // to the camera.
    Vec3 At(size_t i) const { return {matrices16[i][12], matrices16[i][13], matrices16[i][14]}; }
};

Frame DrawView() {
    // The write pointers and the pool count are set back for each call, so a test can draw several
    // times and each Frame holds just its own commands.
    D_80173CC0 = TestWord(kMainList);
    D_8017C7F0 = TestWord(kPool);
    D_80178690 = TestWord(kData);
    D_8017C118 = 0;
    EmitFrameStarted(0, TestWord(kData));
    func_8013F3BC(GameWord(&D_80090EA0[0]));
    Frame f;
    f.matrices = D_8017C118;
    const u32* w = GamePtr<u32>(TestWord(kMainList));
    // Drawing moves D_80173CC0 along, so it marks the end of what was written. Each command is two
    // words, 8 bytes, and the byte offset is divided by 4 to index words.
    for (u32 at = 0; TestWord(kMainList) + at < D_80173CC0; at += 8) {
        const u32 w0 = w[at / 4], w1 = w[at / 4 + 1];
        f.commands.push_back({w0, w1});
        if (w0 == 0xFA000000) f.colours.push_back(w1);
        if (w0 == 0xDE000000) f.calls.push_back(w1);
        if (w0 == 0xDA380003) {
            f32 m[16];
            // The list holds the matrix's address in its fixed-point form. Converting it back lets
            // the tests compare positions and axes as plain numbers.
            func_80057A94(w1, GameWord(m));
            f.matrices16.emplace_back(m, m + 16);
        }
    }
    return f;
}

// A drone k of `kind` in front of the camera, active.
void Active(int k, s32 kind, f32 ahead = 1000.0f) {
    // The record is filled in by hand without a tick, so the draw tests need no slot, light or
    // flight. A positive timer and a re-entry count of 0 are what make the drone count as active.
    DroneRecord& d = B().drones[k];
    d.kind = kind;
    d.timer = 5.0f;
    d.reentry = 0;
    const ViewRecord& v = D_80090EA0[0];
    Put(d.pos, Get(v.pos) + Get(v.forward) * ahead);
    Put(d.heading, Get(v.forward));
    Put(d.up, {0, 1, 0});
}

TEST(DroneDraw, ActiveDronesTakeAModelAndAGlowPrizesTheirRings) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Start();
        D_80091E74 = 0;
        // Waiting, re-entering and free entries draw nothing.
        B().drones[0].kind = 1;
        // Each of these entries fails for one reason only: a negative timer, a running re-entry,
        // kind 0 in spite of a positive timer, and a distance of 7,000 against a far distance of
        // 6,000.
        B().drones[0].timer = -5.0f;
        Active(1, 2);
        B().drones[1].reentry = 3;
        B().drones[2].kind = 0;
        B().drones[2].timer = 50.0f;
        Active(3, 8, 7000.0f);  // beyond far
        Frame f = DrawView();
        CHILD_CHECK_EQ(check, f.matrices, 0);
        // The two shared lists are called even when no drone is drawn, as they stand between the
        // model pass and the glow pass.
        CHILD_CHECK(check, f.calls == (std::vector<u32>{GameWord(D_80093A98), GameWord(D_8015BCA8)}));

        check.Case("one drone of each model");
        Start();
        D_80091E74 = 0;
        B().waveCount = 5;  // colour bytes 15, 16, 17
        Active(0, 3);
        Active(1, 4);
        Active(2, 7);
        Active(3, 10);
        // This up vector has length 1 but leans, so a glow lowered along world y instead of the
        // drone's own up would land in the wrong place.
        Put(B().drones[0].up, {0, 0.8f, 0.6f});
        f = DrawView();
        // Four models and four glows take one matrix each. The model pass goes over the drones
        // first and the glow pass follows, so matrix 0 is drone 0's model and matrix 4 its glow.
        CHILD_CHECK_EQ(check, f.matrices, 8);
        const u32 glow = GameWord(D_8015BBB0);
        CHILD_CHECK(check, f.calls == (std::vector<u32>{0xA0, 0xA1, 0xA2, 0xB0, GameWord(D_80093A98), GameWord(D_8015BCA8),
                                                       glow, glow, glow, glow}));  // kinds 3, 4, 7, 10
        // Wave colour of wave count 5: bytes 15, 16, 17; alpha 191 for drone 0 at frame 0.
        CHILD_CHECK_EQ(check, f.colours.size(), 4u);
        if (f.colours.size() == 4) {
            CHILD_CHECK_EQ(check, f.colours[0], 25u << 24 | 26u << 16 | 27u << 8 | 191u);
            CHILD_CHECK_EQ(check, f.colours[0] & 0xFFFFFF00u, f.colours[1] & 0xFFFFFF00u);
            // The glow pulses with a phase that differs by drone. For drone 1 at frame 0, 64 x
            // sin(1) + 191 is about 244.9, cut to 244. The bonus drone has a fixed colour in place
            // of the wave's.
            CHILD_CHECK_EQ(check, f.colours[1] & 0xFFu, u32(s32(64.0f * std::sin(1.0f) + 191.0f)));
            CHILD_CHECK_EQ(check, f.colours[3], 0x0060FFFFu);
        }
        // Placed relative to the camera: the model at the drone turned by its
        // heading and up, its glow 32 below along up.
        CHILD_CHECK_EQ(check, f.matrices16.size(), 8u);
        if (f.matrices16.size() == 8) {
            const DroneRecord& d0 = B().drones[0];
            const Vec3 cam = Get(D_80090EA0[0].pos), rel = Get(d0.pos) + cam * -1.0f;
            f32 expect[16];
            func_80058294(GameWord(expect), d0.heading[0], d0.heading[1], d0.heading[2], d0.up[0], d0.up[1], d0.up[2]);
            // The first twelve elements are the three axis rows. The expected matrix is built at
            // the origin, so the translation is left out here and compared on its own.
            for (int e = 0; e < 12; ++e) CHILD_CHECK_NEAR(check, f.matrices16[0][e], expect[e], 1e-3f);
            const Vec3 a = f.At(0), g = f.At(4), up = Get(d0.up);
            CHILD_CHECK(check, std::fabs(a.x - rel.x) < 0.05f && std::fabs(a.y - rel.y) < 0.05f && std::fabs(a.z - rel.z) < 0.05f);
            // With up at (0, 0.8, 0.6) the glow sits 25.6 lower and 19.2 back along z from the
            // model.
            const Vec3 low = rel + up * -32.0f;
            CHILD_CHECK(check, std::fabs(g.x - low.x) < 0.05f && std::fabs(g.y - low.y) < 0.05f && std::fabs(g.z - low.z) < 0.05f);
        }
        // The lights: seven, then the ambient, from slot 1's block of this parity.
        D_80091E70 = 1;
        f = DrawView();
        // Each slot has two light blocks, one for each parity of the frame, so a block still being
        // read is not overwritten. A block is 120 bytes: 8 for the ambient light and seven lights
        // of 16, so parity 1 starts at 120.
        const u32 half = GameWord(&Slot(0).lights) + 120;
        size_t at = 0;
        while (at < f.commands.size() && f.commands[at].w0 != 0xDB020000) ++at;
        CHILD_CHECK(check, at + 8 < f.commands.size());
        if (at + 8 < f.commands.size()) {
            // 0xA8 is 168, which is 24 for each of the seven lights.
            CHILD_CHECK_EQ(check, f.commands[at].w1, 0xA8u);
            for (u32 i = 0; i < 7; ++i) {
                CHILD_CHECK_EQ(check, f.commands[at + 1 + i].w0, 0xDC08060Au + 0x300u * i);
                CHILD_CHECK_EQ(check, f.commands[at + 1 + i].w1, half + 8 + 16 * i);
            }
            // The ambient light follows on as the eighth: 0xDC08060A + 7 x 0x300 is 0xDC081B0A. It
            // is loaded last although it lies first in the block.
            CHILD_CHECK_EQ(check, f.commands[at + 8].w0, 0xDC081B0Au);
            CHILD_CHECK_EQ(check, f.commands[at + 8].w1, half);
        }

        check.Case("a prize");
        for (s32 kind : {11, 12}) {
            Start();
            D_80091E74 = 0;
            Active(0, kind);
            B().drones[0].timer = 3600.0f;
            Put(B().drones[0].heading, {1, 0, 0});  // square to its up
            f = DrawView();
            // One matrix belongs to the model pass and six to the rings, drawn in two passes of
            // three. Each pass sets its colour once, so there are two colours for six glow calls.
            CHILD_CHECK_EQ(check, f.matrices, 7);
            CHILD_CHECK(check, f.calls == (std::vector<u32>{GameWord(D_80093A98), GameWord(D_8015BCA8), glow, glow, glow,
                                                           glow, glow, glow}));
            const std::vector<u32> colours = kind == 11 ? std::vector<u32>{0xFFFF00FF, 0x00FF00FF}
                                                        : std::vector<u32>{0x00FFFFFF, 0x0000FFFF};
            CHILD_CHECK(check, f.colours == colours);
            // At frame 0 nothing spins: the first pass's rings stand 128 cos(t)
            // along the heading and 64 sin(t) along up, t = 0, 2pi/3, 4pi/3.
            if (f.matrices16.size() != 7) continue;
            const DroneRecord& d0 = B().drones[0];
            const Vec3 rel = Get(d0.pos) + Get(D_80090EA0[0].pos) * -1.0f, h = Get(d0.heading), up = Get(d0.up);
            // Matrix 0 is the model pass's, so the rings start at index 1. For i = 1 the angle is
            // 120 degrees, which puts the ring 64 back along the heading and about 55.4 up.
            for (int i = 0; i < 3; ++i) {
                const f32 t = 2.0943951f * f32(i);
                const Vec3 want = rel + h * (128.0f * std::cos(t)) + up * (64.0f * std::sin(t)), got = f.At(1 + i);
                CHILD_CHECK(check, std::fabs(got.x - want.x) < 0.1f && std::fabs(got.y - want.y) < 0.1f &&
                                       std::fabs(got.z - want.z) < 0.1f);
            }
        }

        // At exactly the far distance a drone is not drawn; a prize's model
        // pass is not either, but its rings are (they end only beyond it).
        check.Case("at the far distance");
        for (s32 kind : {1, 11}) {
            Start();
            Active(0, kind, 6000.0f);
            const ViewRecord& v = D_80090EA0[0];
            // Active placed the drone along a normalised vector, where rounding could tip the
            // distance to either side of the limit. A plain offset along x keeps it at 6,000.
            Put(B().drones[0].pos, {v.pos[0] + 6000.0f, v.pos[1], v.pos[2]});
            if (kind == 11) B().drones[0].timer = 3600.0f;
            CHILD_CHECK_EQ(check, DrawView().matrices, kind == 11 ? 6 : 0);
            Put(B().drones[0].pos, {v.pos[0] + 6001.0f, v.pos[1], v.pos[2]});
            CHILD_CHECK_EQ(check, DrawView().matrices, 0);  // beyond it, nothing
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(DroneDraw, AFullMatrixPoolEndsTheViewsDrones) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        // The three entries would need eleven matrices: three in the model pass, two glows and six
        // rings. Each room here is smaller, so the pool runs out before the first model, between
        // models, after the model pass and after the glows.
        for (s32 room : {0, 1, 3, 5}) {
            check.Case("room " + std::to_string(room));
            Start();
            Active(0, 1);
            Active(1, 2);
            Active(2, 11);
            B().drones[2].timer = 3600.0f;
            // DrawView would set the pool count back to 0, so the frame is prepared by hand with
            // just the chosen room left.
            D_80173CC0 = TestWord(kMainList);
            D_8017C7F0 = TestWord(kPool);
            D_8017C118 = kMatrixPoolSlots - room;
            EmitFrameStarted(0, TestWord(kData));
            func_8013F3BC(GameWord(&D_80090EA0[0]));
            // The count must stop exactly at the pool's size. One step further would mean a matrix
            // written past its end.
            CHILD_CHECK_EQ(check, D_8017C118, kMatrixPoolSlots);
            int loads = 0;
            const u32* w = GamePtr<u32>(TestWord(kMainList));
            u32 last = 0;
            for (u32 at = 0; TestWord(kMainList) + at < D_80173CC0; at += 8) {
                loads += w[at / 4] == 0xDA380003 ? 1 : 0;
                last = w[at / 4];
            }
            CHILD_CHECK_EQ(check, loads, room);
            CHILD_CHECK(check, last != 0xDA380003u);  // a loaded matrix always has its item
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Drones, WithoutABlockTheRaceHasNoDrones) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        // The capture has to exist before Start, because the message is written while the block is
        // being loaded.
        zp2test::LogCapture log;
        Start(false);
        CHILD_CHECK_EQ(check, D_8016BE48, 0u);
        CHILD_CHECK(check, log.Text().find("[zp2] drones: no room for the drone block; no drones this race\n") !=
                               std::string::npos);
        // The racer slots are parked even without a block, so the rest of the race still finds
        // seven idle racers.
        for (int n = 1; n <= 7; ++n) {
            CHILD_CHECK_EQ(check, D_80170880[n].state, 3);
            CHILD_CHECK_EQ(check, D_80170880[n].wreckCount, 255);
        }
        const Vec3 fw = Get(Player().tracker.forward[Player().tracker.side == 1 ? 1 : 0]);
        Put(Player().heading, fw);
        // Frame 800 and a speed of 40 along the route would start a wave in a race with drones.
        // The pending count of 3 likewise gives the award something to pay, so each call has a
        // reason to act and must still leave things alone.
        Put(Player().velocity, fw * 40.0f);
        D_8016BE54 = 3;
        for (int tick = 0; tick < 3; ++tick) func_8013D7E0();
        func_8013C8FC();
        func_8013D0CC();
        func_8013D2B8();
        CHILD_CHECK_EQ(check, D_8016BE54, 3);
        CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_801114B0").size(), 0u);
        const Frame f = DrawView();
        // Without a block not even the two shared lists are called, unlike a race whose drones
        // merely have nothing to show.
        CHILD_CHECK_EQ(check, f.commands.size(), 0u);
        CHILD_CHECK_EQ(check, f.matrices, 0);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
