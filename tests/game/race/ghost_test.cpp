// The time-trial ghost: the sample coding and mirroring, the recorder and
// player on the race kit's ring, and the HUD's queries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/draw/draw.h"
#include "game/race/ghost.h"
#include "port/assets/assets.h"
#include "tests/support/call_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/dl_trace.h"
#include "tests/support/game_thread.h"
#include "tests/support/log_capture.h"
#include "tests/support/race_fakes.h"
#include "tests/support/race_kit.h"

// Each fake takes its calls by name: a test reads the arguments back with WatchedCalls and chooses
// the results with SetAnswers, so the strings used further down must match these function names
// exactly.
ZP2_FAKE(void, func_800F3840, (u32 tracker, u32 point, u32 out, u32 heading), (tracker, point, out, heading))
ZP2_FAKE(u32, func_80063730, (u32 size), (size))
ZP2_FAKE(s32, func_80066FD0, (s32 track, s32 layout), (track, layout))
ZP2_FAKE(u32, func_8004E6C8, (s32 n), (n))
ZP2_FAKE(void, func_800AE674, (s32 row, s32 animation, s32 frame, s32 player), (row, animation, frame, player))
ZP2_FAKE(u16, func_800AE614, (s32 n), (n))

// The heap: blocks one after another in test memory, or none once the
// budget is spent.
namespace {
// Init moves this back to the start of its heap area, so the blocks of one case overlay those of
// the case before. The budget in sHeapBlocks is not reset there and has to be set by the test
// before it calls Init.
u32 sHeapNext = 0;
s32 sHeapBlocks = 0;  // blocks still granted; -1 any number
std::vector<u8> sArchive;  // the built-in ghost's entry, unpacked, in N64 form
}  // namespace
// Blocks are handed out by moving sHeapNext on and are never freed. Sizes are rounded up to a
// multiple of 16, so 5,736 bytes take 5,744. With a budget of 2 the first two calls succeed and
// the third returns 0; a negative budget is not counted down and so never runs out.
extern "C" u32 func_8004D4A8(s32 size) {
    if (sHeapBlocks == 0) return 0;
    if (sHeapBlocks > 0) --sHeapBlocks;
    const u32 at = sHeapNext;
    sHeapNext += u32((size + 15) & ~15);
    return at;
}
extern "C" u32 func_80063A20(u32) { return u32(sArchive.size()); }
// The whole entry is copied whatever room the destination has, so an entry that is too large must
// be turned away by the size from func_80063A20 before this call. The 5,800-byte case in the init
// tests depends on that order.
extern "C" s32 func_80063A3C(u32, u32 destination) {
    std::memcpy(GamePtr<void>(destination), sArchive.data(), sArchive.size());
    return 1;
}
ZP2_FAKE(u32, func_800639B0, (u32 handle), (handle))

namespace {

using zp2test::ChildChecks;

// The value-initialised struct leaves zero in the elements a shorter list does not reach. The
// copies have no bound of their own, so no list may hold more than three values.
GhostFields Fields(std::initializer_list<s32> move, std::initializer_list<s32> dir, std::initializer_list<s32> up) {
    GhostFields f{};
    std::copy(move.begin(), move.end(), f.move);
    std::copy(dir.begin(), dir.end(), f.dir);
    std::copy(up.begin(), up.end(), f.up);
    return f;
}

// A move is stored in steps of 8 units, cut toward zero and held within 511 steps: 100.5 / 8 gives
// 12, -30 / 8 gives -3, and 4100 / 8 would be 512 but is held at 511, which decodes to 4088 and
// falls 12 units short. Directions are stored in fifteenths, so 0.6 becomes 9 and 0.8 becomes 12.
TEST(GhostSample, AFastMoveIsCutAndDecodesShort) {
    const f32 from[3] = {0, 0, 0}, to[3] = {100.5f, -30.0f, 4100.0f};
    const f32 dir[3] = {0.6f, 0.8f, 0.0f}, up[3] = {0.0f, 1.0f, 0.0f};
    const GhostFields f = GhostUnpack(GhostSampleOf(from, to, dir, up));
    EXPECT_EQ(f.move[0], 12);
    EXPECT_EQ(f.move[1], -3);
    EXPECT_EQ(f.move[2], 511);
    EXPECT_EQ(f.move[0] * 8, 96);
    EXPECT_EQ(f.move[1] * 8, -24);
    EXPECT_EQ(f.move[2] * 8, 4088);
    EXPECT_EQ(f.dir[0], 9);
    EXPECT_EQ(f.dir[1], 12);
    EXPECT_EQ(f.dir[2], 0);
    EXPECT_EQ(f.up[0], 0);
    EXPECT_EQ(f.up[1], 15);
    EXPECT_EQ(f.up[2], 0);
    // The lower limit is -511 although a 10-bit field can hold -512. With limits of equal size
    // each encoded move can be negated by the mirroring; 512 would not fit.
    EXPECT_EQ(GhostMoveField(-5000.0f), -511);
    EXPECT_EQ(GhostMoveField(-7.9f), 0);  // truncated toward zero
    // A component outside the unit range is held at -1 before scaling, giving -15 and not -22.
    EXPECT_EQ(GhostUnitField(-1.5f), -15);
}

TEST(GhostSample, EachFieldSitsAtItsBits) {
    struct Case {
        const char* name;
        GhostFields fields;
        u64 bits;
    };
    // Moves take 10 bits each from bit 0, directions 5 bits each from bit 32 and up vectors 5 bits
    // each from bit 48, leaving bits 30, 31, 47 and 63 unused. Negative values are two's
    // complement within their field, so -1 in move y is 0x3FF shifted by 10. A case sets a single
    // field, which makes a wrong shift or a sign spilling into a neighbour show up as a wrong
    // word.
    const std::vector<Case> cases = {
        {"move x", Fields({5, 0, 0}, {0, 0, 0}, {0, 0, 0}), 5},
        {"move y -1", Fields({0, -1, 0}, {0, 0, 0}, {0, 0, 0}), u64(0x3FF) << 10},
        {"move z -512", Fields({0, 0, -512}, {0, 0, 0}, {0, 0, 0}), u64(0x200) << 20},
        {"dir x", Fields({0, 0, 0}, {3, 0, 0}, {0, 0, 0}), u64(3) << 32},
        {"dir y -1", Fields({0, 0, 0}, {0, -1, 0}, {0, 0, 0}), u64(0x1F) << 37},
        {"dir z", Fields({0, 0, 0}, {0, 0, 15}, {0, 0, 0}), u64(15) << 42},
        {"up x", Fields({0, 0, 0}, {0, 0, 0}, {-16, 0, 0}), u64(0x10) << 48},
        {"up y", Fields({0, 0, 0}, {0, 0, 0}, {0, 1, 0}), u64(1) << 53},
        {"up z -1", Fields({0, 0, 0}, {0, 0, 0}, {0, 0, -1}), u64(0x1F) << 58},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GhostPack(c.fields), c.bits);
        const GhostFields back = GhostUnpack(c.bits);
        EXPECT_EQ(std::memcmp(&back, &c.fields, sizeof back), 0);
    }
    // Every field at -1 leaves the unused bits clear.
    const u64 all = GhostPack(Fields({-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}));
    EXPECT_EQ(all & ((u64(3) << 30) | (u64(1) << 47) | (u64(1) << 63)), 0u);
}

TEST(GhostSample, MirroringNegatesTheXFieldsOnly) {
    struct Case {
        s32 moveX, dirX, upX;
    };
    // The second case uses the limits the encoder produces, -511 and plus or minus 15, to show
    // that negation stays in range there. The fixed y and z values are nonzero, so an accidental
    // sign change in them would be seen.
    for (const Case& c : {Case{5, 9, 0}, Case{-511, -15, 15}, Case{0, 1, -7}}) {
        const GhostFields m = GhostUnpack(GhostMirror(GhostPack(Fields({c.moveX, -3, 200}, {c.dirX, 12, -2}, {c.upX, 15, 4}))));
        EXPECT_EQ(m.move[0], -c.moveX);
        EXPECT_EQ(m.dir[0], -c.dirX);
        EXPECT_EQ(m.up[0], -c.upX);
        EXPECT_EQ(m.move[1], -3);
        EXPECT_EQ(m.move[2], 200);
        EXPECT_EQ(m.dir[1], 12);
        EXPECT_EQ(m.dir[2], -2);
        EXPECT_EQ(m.up[1], 15);
        EXPECT_EQ(m.up[2], 4);
    }
}

// The record is saved and converted back in a plain byte buffer, so the final comparison covers
// every byte, padding included, and not just the fields set here.
TEST(GhostSample, ARecordSurvivesThePakForm) {
    std::vector<u8> bytes(sizeof(GhostRecord));
    GhostRecord& rec = *reinterpret_cast<GhostRecord*>(bytes.data());
    rec.track = 7;
    rec.layout = 4;
    rec.count = 3;
    rec.lapTime = 1234;
    rec.startPos[0] = -12.5f;
    rec.startTracker.lapProgress = 0x00028000;
    rec.startTracker.side = 1;
    rec.samples[0] = GhostPack(Fields({12, -3, 511}, {9, 12, 0}, {0, 15, 0}));
    rec.samples[1] = GhostPack(Fields({-512, 511, -1}, {-16, 15, -1}, {-1, -16, 7}));
    // This is the last of the 675 slots, well beyond the count of 3. It shows that the conversion
    // runs over the whole sample array and does not stop at the recorded samples.
    rec.samples[674] = GhostPack(Fields({1, 2, 3}, {4, 5, 6}, {7, 8, 9}));
    std::vector<u8> copy = bytes;
    zp2_save_ghost(copy.data(), uint32_t(copy.size()), 1);
    // Without this check a save and a convert that both did nothing would pass the round trip.
    EXPECT_NE(copy, bytes);
    zp2_convert_ghost(copy.data(), uint32_t(copy.size()));
    EXPECT_EQ(copy, bytes);
}

// --- The recorder and player on the kit's ring.

constexpr u32 kRecA = 0x4000, kRecB = 0x6000, kSplits = 0x10000;

// The words a and b name fixed places in memory, not roles. At the start a is the record being
// written and b the ghost, but a faster lap exchanges the two globals, after which a is the ghost.
struct Trial {
    racekit::Ring ring;
    u32 a = 0, b = 0;
};

// The reference goes straight into test memory, so it stays with its slot when the roles are
// exchanged. Use Rec(D_8018D884) for whichever record is the ghost at the moment.
GhostRecord& Rec(u32 word) { return *GamePtr<GhostRecord>(word); }

// Puts the recorder into the state before the first crossing: both records empty, no lap under
// way, no ghost armed. Several tests call it once per case in the same child, so every global a
// case may have changed has to be set again here. It assigns the record words itself and does not
// run func_800AC1E8, so the heap plays no part.
Trial StartTrial() {
    racekit::ResetFakes();
    Trial t;
    t.ring = racekit::BuildRing();
    racekit::RaceOptions ro;
    ro.mode = 1;
    ro.track = 2;
    ro.layout = 1;
    ro.racers = 1;
    ro.humans = 1;
    racekit::SetUpRace(ro);
    t.a = zp2test::TestWord(kRecA);
    t.b = zp2test::TestWord(kRecB);
    std::memset(GamePtr<void>(t.a), 0, sizeof(GhostRecord));
    std::memset(GamePtr<void>(t.b), 0, sizeof(GhostRecord));
    // A lap spans 0x10000 units of progress and the table has one entry per 4 units, which makes
    // 16,384 entries. Each is a pair of s16, 4 bytes, hence 65,536 bytes.
    std::memset(GamePtr<void>(zp2test::TestWord(kSplits)), 0, 65536);
    D_8018D880 = t.a;
    D_8018D884 = t.b;
    D_8018DBB4 = zp2test::TestWord(kSplits);
    D_8018DB2C = D_8018DB30 = D_8018DB34 = D_8018DB38 = D_8018DB44 = D_8018DB7C = D_8018D9E0 = 0;
    D_8018DB3C = 0;
    D_80091E74 = 1000;
    RacerState& r0 = racekit::PlaceRacer(t.ring, 0, 3, 0.0f, kRacerHuman);
    // A nonzero value would make the next line crossing count as the end of a finished lap. Tests
    // that want a lap to be judged set this to 120 together with lastLapTime.
    r0.lapShowTicks = 0;
    return t;
}

// The recorder works from the midpoint of rear and front, here x = 1, and takes its direction from
// rear to front, here +x. That is why a first crossing with the defaults gives a startPos of 1.0.
struct Points {
    f32 rear[3] = {0, 0, 0}, front[3] = {2, 0, 0}, up[3] = {0, 1, 0};
};

// One tick of recording and playback, without the interpolation that func_800AD138 does between
// frames.
void Tick(u32 progress, const Points& p) { func_800AC56C(progress, p.rear, p.front, p.up); }

// Moving both ends alike shifts the midpoint by dx and leaves the direction unchanged.
void Advance(Points& p, f32 dx) {
    p.rear[0] += dx;
    p.front[0] += dx;
}

// The upper 16 bits of a progress value are the lap and the lower 16 the place within it, so lap 2
// starts at 0x00020000.
u32 LapStart(s32 lap) { return u32(lap) << 16; }

TEST(GhostTrial, TheGridsCrossingStartsARecordingAndReplacesNothing) {
    // The body runs in a child, so its checks are gathered in ChildChecks and come back as the
    // exit code: 0 means none failed. The text of the failures arrives in r.err, which the
    // EXPECT_EQ after the run prints.
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Trial t = StartTrial();
        Points p;
        // The lap goes from 0 to 1 while lapShowTicks is 0, so a recording starts but there is no
        // completed lap to compare, and the two records keep their roles.
        Tick(LapStart(1), p);
        CHILD_CHECK_EQ(check, D_8018D880, t.a);
        CHILD_CHECK_EQ(check, D_8018D884, t.b);
        CHILD_CHECK_EQ(check, Rec(t.a).active, 1);
        CHILD_CHECK_EQ(check, Rec(t.a).track, 2);
        CHILD_CHECK_EQ(check, Rec(t.a).layout, 1);
        CHILD_CHECK_EQ(check, Rec(t.a).startPos[0], 1.0f);
        CHILD_CHECK_EQ(check, Rec(t.b).active, 0);
        CHILD_CHECK_EQ(check, D_8018DB2C, 1);
        CHILD_CHECK_EQ(check, D_8018DBB8, 1000);
        CHILD_CHECK_EQ(check, D_8018DB38, 0);  // 8 at the start, wrapped by this tick
        CHILD_CHECK_EQ(check, Rec(t.a).count, 1);
        // Seven ticks later the second sample: 8 units of x travel in all.
        for (int k = 0; k < 8; ++k) {
            Advance(p, 1.0f);
            Tick(LapStart(1), p);
        }
        CHILD_CHECK_EQ(check, Rec(t.a).count, 2);
        CHILD_CHECK_EQ(check, GhostUnpack(Rec(t.a).samples[1]).move[0], 1);
        CHILD_CHECK_EQ(check, GhostUnpack(Rec(t.a).samples[1]).dir[0], 15);
        CHILD_CHECK_EQ(check, Rec(t.a).pos[0], 9.0f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GhostTrial, AFasterLapBecomesTheGhostASlowerOneDoesNot) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        struct Case {
            const char* name;
            s32 ghostTime;  // 0: no ghost yet
            s32 lap;
            bool swaps;
        };
        // A lap replaces the ghost when there is none or when its time is strictly lower, so an
        // equal time of 500 keeps the old one. The replacement swaps the two record words and
        // copies no samples; the former ghost's memory becomes the next recording.
        for (const Case& c : {Case{"no ghost", 0, 500, true}, Case{"faster", 600, 500, true},
                              Case{"slower", 400, 500, false}, Case{"equal", 500, 500, false}}) {
            check.Case(c.name);
            const Trial t = StartTrial();
            Points p;
            Tick(LapStart(1), p);
            if (c.ghostTime != 0) {
                Rec(t.b).lapTime = c.ghostTime;
                Rec(t.b).count = 10;
                // Arms the prepared ghost, so that the next rise of the lap number starts it. The
                // flag returns to 0 once the ghost is riding.
                D_8018DB7C = 1;
            }
            RacerState& r0 = *RacerAt(0);
            // Both values must be in place before the crossing, because the tick that sees the lap
            // number rise is the one that judges the finished lap.
            r0.lapShowTicks = 120;
            r0.lastLapTime = c.lap;
            D_80091E74 = 1500;
            Advance(p, 4.0f);
            Tick(LapStart(2), p);
            CHILD_CHECK_EQ(check, D_8018D884, c.swaps ? t.a : t.b);
            CHILD_CHECK_EQ(check, D_8018D880, c.swaps ? t.b : t.a);
            CHILD_CHECK_EQ(check, Rec(D_8018D884).lapTime, c.swaps ? 500 : c.ghostTime);
            // On a swap this takes the number of the lap just recorded, 1. Otherwise it keeps the
            // 0 from StartTrial.
            CHILD_CHECK_EQ(check, D_8018DB30, c.swaps ? 1 : 0);
            // Either way the ghost rides the new lap from its start.
            CHILD_CHECK_EQ(check, Rec(D_8018D884).active, 1);
            CHILD_CHECK_EQ(check, D_8018DB7C, 0);
            // The crossing tick already plays sample 0, yet the position still equals the start,
            // since sample 0 holds no movement in either record: the recorded one was taken at the
            // start point itself, and the prepared one is all zero.
            CHILD_CHECK_EQ(check, Rec(D_8018D884).pos[0], Rec(D_8018D884).startPos[0]);
            CHILD_CHECK_EQ(check, Rec(D_8018D880).active, 1);
            // The new recording starts at the midpoint after the advance, 1 + 4 = 5.
            CHILD_CHECK_EQ(check, Rec(D_8018D880).startPos[0], 5.0f);
            CHILD_CHECK_EQ(check, D_8018DB2C, 2);
            CHILD_CHECK_EQ(check, D_8018DBB8, 1500);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GhostTrial, TheBikeOfTheNewGhostIsPlayerZerosAndAnUndoneCrossingStopsIt) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Trial t = StartTrial();
        ProfileOf(0)->model = 6;
        Points p;
        Tick(LapStart(1), p);
        RacerState& r0 = *RacerAt(0);
        r0.lapShowTicks = 120;
        r0.lastLapTime = 700;
        Tick(LapStart(2), p);
        CHILD_CHECK_EQ(check, D_8018DB3C, 6);
        CHILD_CHECK_EQ(check, Rec(t.a).active, 1);  // now the ghost
        // Clearing this keeps the crossings below from being taken as finished laps, so t.a
        // remains the ghost while the lap number falls and rises.
        r0.lapShowTicks = 0;
        // A falling lap number stops the ghost and arms it again instead of discarding it. The
        // next rise then restarts the same record.
        Tick(LapStart(1), p);  // backwards over the line
        CHILD_CHECK_EQ(check, Rec(t.a).active, 0);
        CHILD_CHECK_EQ(check, D_8018DB7C, 1);
        CHILD_CHECK_EQ(check, D_8018D884, t.a);
        Tick(LapStart(2), p);  // and forwards again: a rise restarts the armed ghost
        CHILD_CHECK_EQ(check, Rec(t.a).active, 1);
        CHILD_CHECK_EQ(check, D_8018DB7C, 0);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GhostTrial, PlaybackFollowsTheSamplesAndStandsAtTheEnd) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Trial t = StartTrial();
        GhostRecord& g = Rec(t.b);
        g.count = 2;
        g.startPos[0] = 10.0f;
        // Playback adds each move times 8 to the position, so x goes from 10 to 18 on the first
        // tick. The direction keeps its stored scale, 15.0 and not 1.0, so code that needs a unit
        // vector must normalise it.
        g.samples[0] = GhostPack(Fields({1, 0, 0}, {15, 0, 0}, {0, 15, 0}));
        g.samples[1] = GhostPack(Fields({0, 0, -2}, {0, 0, -15}, {0, 15, 0}));
        D_8018DB7C = 1;
        Points p;
        Tick(LapStart(1), p);
        CHILD_CHECK_EQ(check, g.active, 1);
        CHILD_CHECK_EQ(check, D_8018D9E0, 1);
        CHILD_CHECK_EQ(check, g.pos[0], 18.0f);
        CHILD_CHECK_EQ(check, g.dir[0], 15.0f);
        // Sample 0 is played on the first tick and sample 1 on the ninth, which takes z to -2 * 8
        // = -16. The seventeenth tick finds no third sample: D_8018D9E0 drops to 0 and the ghost
        // keeps its last position.
        for (int k = 0; k < 8; ++k) Tick(LapStart(1), p);
        CHILD_CHECK_EQ(check, g.pos[2], -16.0f);
        CHILD_CHECK_EQ(check, g.dir[2], -15.0f);
        // The blend copy holds the state before the last sample.
        GhostRecord before;
        // The copy at D_8018D890 leaves out the first 4 bytes of the record and ends at byte 336,
        // where the 5,400 bytes of samples begin. It is therefore put back at offset 4, and the
        // first 4 bytes of this local must not be read.
        std::memcpy(reinterpret_cast<u8*>(&before) + 4, D_8018D890, 332);
        CHILD_CHECK_EQ(check, before.pos[0], 18.0f);
        CHILD_CHECK_EQ(check, before.pos[2], 0.0f);
        for (int k = 0; k < 8; ++k) Tick(LapStart(1), p);
        CHILD_CHECK_EQ(check, D_8018D9E0, 0);
        CHILD_CHECK_EQ(check, g.pos[2], -16.0f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GhostTrial, TheRecordingStopsAt675Samples) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Trial t = StartTrial();
        Points p;
        // Samples fall on ticks 1, 9, 17 and so on, the 675th on tick 5,393. The loop runs to tick
        // 5,440 and passes five more sampling points, at which the full record must not grow.
        for (int k = 0; k < 675 * 8 + 40; ++k) Tick(LapStart(1), p);
        CHILD_CHECK_EQ(check, Rec(t.a).count, 675);
        CHILD_CHECK_EQ(check, D_8018DB34, 675);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GhostTrial, TheRebuildModeKeepsItsDirectionWhileStandingStill) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Trial t = StartTrial();
        GhostRecord& g = Rec(t.b);
        g.count = 2;
        g.startTracker = RacerAt(0)->tracker;
        // The stored direction and up vector are zero, so the expected values can only come from
        // the movement: (24, 0, 32) has length 40, which gives 0.6 and 0.8. The up vector must
        // come out at right angles to that and of unit length.
        g.samples[0] = GhostPack(Fields({3, 0, 4}, {0, 0, 0}, {0, 0, 0}));
        // A move of zero has no direction and normalising it would divide by zero, so the
        // direction found from the previous sample must be kept.
        g.samples[1] = GhostPack(Fields({0, 0, 0}, {0, 0, 0}, {0, 0, 0}));
        D_8018DB7C = 1;
        D_8018DB44 = 1;
        Points p;
        Tick(LapStart(1), p);
        CHILD_CHECK_NEAR(check, g.dir[0], 0.6f, 1e-6f);
        CHILD_CHECK_NEAR(check, g.dir[2], 0.8f, 1e-6f);
        const f32 dot = g.up[0] * g.dir[0] + g.up[1] * g.dir[1] + g.up[2] * g.dir[2];
        CHILD_CHECK_NEAR(check, dot, 0.0f, 1e-5f);
        CHILD_CHECK_NEAR(check, g.up[0] * g.up[0] + g.up[1] * g.up[1] + g.up[2] * g.up[2], 1.0f, 1e-5f);
        for (int k = 0; k < 8; ++k) Tick(LapStart(1), p);
        CHILD_CHECK_EQ(check, D_8018D9E0, 1);
        CHILD_CHECK_NEAR(check, g.dir[0], 0.6f, 1e-6f);
        CHILD_CHECK_NEAR(check, g.dir[2], 0.8f, 1e-6f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GhostTrial, WithoutRecordsNothingIsWritten) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        StartTrial();
        // Only the recording's word is cleared and the ghost's stays valid, so this one word being
        // zero has to be enough to stop both the tick and the query.
        D_8018D880 = 0;
        Points p;
        Tick(LapStart(1), p);
        CHILD_CHECK_EQ(check, D_8018DB2C, 0);
        u32 out = 7;
        CHILD_CHECK_EQ(check, func_800AE018(GameWord(&out)), 0);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// --- The frame step: ticks between frames, the blended pose, the light, splits.

TEST(GhostStep, TheTicksOfAFrameAreInterpolatedAndThePoseBlends) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Trial t = StartTrial();
        GhostRecord& g = Rec(t.b);
        g.count = 3;
        for (int k = 0; k < 3; ++k) g.samples[k] = GhostPack(Fields({2, 0, 0}, {15, 0, 0}, {0, 15, 0}));
        D_8018DB7C = 1;
        RacerState& r0 = *RacerAt(0);
        // The previous frame just before the line, this one 4 ticks on past it.
        D_8018DB48 = 0x0000FFF0;
        r0.tracker.lapProgress = 0x00010030;
        const f32 rear[3] = {0, 0, 0}, front[3] = {2, 0, 0}, up[3] = {0, 1, 0};
        std::memcpy(D_8018DB4C, rear, sizeof rear);
        std::memcpy(D_8018DB58, front, sizeof front);
        std::memcpy(D_8018DB64, up, sizeof up);
        for (int i = 0; i < 3; ++i) {
            r0.rearPoint[i] = rear[i] + (i == 0 ? 40.0f : 0.0f);
            r0.frontPoint[i] = front[i] + (i == 0 ? 40.0f : 0.0f);
            r0.up[i] = up[i];
        }
        D_8017CC58 = 4;
        D_8017C93C = 0;
        // Drops the calls made during the setup, so the single func_800F3840 call expected below
        // belongs to this step. It is one call and not four because only one of the four ticks
        // plays a sample.
        zp2test::ClearWatchedCalls();
        func_800AD138();
        // The line is crossed at the first tick (0xFFF0 + 0x40 / 4): the
        // midpoint there is 1 + 40 / 4; three ticks follow.
        CHILD_CHECK_EQ(check, D_8018DB2C, 1);
        CHILD_CHECK_EQ(check, Rec(t.a).startPos[0], 11.0f);
        CHILD_CHECK_EQ(check, D_8018DB38, 3);
        CHILD_CHECK_EQ(check, D_8018DB48, 0x00010030u);
        CHILD_CHECK_EQ(check, D_8018DB4C[0], 40.0f);
        CHILD_CHECK_EQ(check, D_8018D9E0, 1);
        // Sample 0 played at phase 0, now at phase 3: 3/8 of the way from 0 to 16.
        CHILD_CHECK_EQ(check, GhostPoseNow().pos[0], 6.0f);
        const std::vector<u32> lights = racekit::PushedLights();
        CHILD_CHECK_EQ(check, lights.size(), 1u);
        if (lights.empty()) return check.Failures();
        const DynamicLight& sPushed = *GamePtr<DynamicLight>(lights[0]);
        CHILD_CHECK_EQ(check, int(sPushed.red), 100);
        CHILD_CHECK_EQ(check, int(sPushed.green), 200);
        CHILD_CHECK_EQ(check, int(sPushed.blue), 255);
        CHILD_CHECK_EQ(check, sPushed.reach2, 1000000.0f);
        CHILD_CHECK_EQ(check, sPushed.pos[0], 6.0f);
        const auto moves = zp2test::WatchedCalls("func_800F3840");
        CHILD_CHECK_EQ(check, moves.size(), 1u);
        if (!moves.empty()) CHILD_CHECK_EQ(check, u32(moves[0].args[0]), GameWord(&g.tracker));
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GhostStep, SplitsAreWrittenUpToTheRacersAndTheGhostsPlace) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Trial t = StartTrial();
        auto* splits = GamePtr<s16>(D_8018DBB4);
        RacerState& r0 = *RacerAt(0);
        GhostRecord& g = Rec(t.b);
        Rec(t.a).active = 1;
        g.active = 1;
        D_8018DB2C = 1;
        D_8018DB30 = 1;
        D_8018DBB8 = 1000;
        // These are the entries each side has reached, and writing goes on from there: the racer
        // fills 2 to 5 and the ghost 0 to 3. Entries in between are filled too, so a fast frame
        // leaves no holes in the table.
        D_8018DBBC = 2;
        D_8018DBC0 = 0;
        D_8017CC58 = 0;  // no ticks: the step only writes splits
        r0.tracker.lapProgress = D_8018DB48 = 0x00010000 + 5 * 4;
        // An entry is the progress within the lap divided by 4 and cut, so an offset of 15 still
        // belongs to entry 3.
        g.tracker.lapProgress = 0x00010000 + 3 * 4 + 3;
        D_80091E74 = 1100;
        func_800AD138();
        CHILD_CHECK_EQ(check, splits[2 * 1], 0);  // before the last written
        // Racer times are in the even halves of the pairs and ghost times in the odd ones. The
        // value is the time since the lap start, 1100 - 1000 = 100.
        for (int e = 2; e <= 5; ++e) CHILD_CHECK_EQ(check, splits[2 * e], 100);
        CHILD_CHECK_EQ(check, splits[2 * 6], 0);
        for (int e = 0; e <= 3; ++e) CHILD_CHECK_EQ(check, splits[2 * e + 1], 100);
        CHILD_CHECK_EQ(check, splits[2 * 4 + 1], 0);
        CHILD_CHECK_EQ(check, D_8018DBBC, 5);
        CHILD_CHECK_EQ(check, D_8018DBC0, 3);
        // Long after the lap start the time is held at 32,767.
        D_80091E74 = 1000 + 40000;
        r0.tracker.lapProgress = 0x00010000 + 7 * 4;
        func_800AD138();
        CHILD_CHECK_EQ(check, splits[2 * 7], 32767);
        // On another lap, and outside time trial, nothing.
        D_8018DB2C = 2;
        r0.tracker.lapProgress = 0x00010000 + 9 * 4;
        func_800AD138();
        CHILD_CHECK_EQ(check, splits[2 * 9], 0);
        D_8018DB2C = 1;
        D_80182EA8.setup.mode = 0;
        func_800AD138();
        CHILD_CHECK_EQ(check, splits[2 * 9], 0);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GhostKeep, AnActiveGhostIsKeptAsA5800ByteBlock) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Trial t = StartTrial();
        GhostRecord& g = Rec(t.b);
        g.active = 1;
        g.lapTime = 777;
        const u32 block = zp2test::TestWord(0x30000);
        // The fill pattern makes untouched bytes visible. The record covers 5,736 of the 5,800
        // bytes, and the zero expected in the last byte shows that the 64 bytes behind it are
        // cleared as well.
        std::memset(GamePtr<void>(block), 0xAB, 5800);
        // Keeping takes two steps: func_80063730 returns a handle, which stays in D_800B3A20, and
        // func_800639B0 turns that handle into the address written to. A handle of 0 means there
        // is no room.
        zp2test::SetAnswers("func_80063730", {0x55});
        zp2test::SetAnswers("func_800639B0", {block});
        D_800B3A20 = 0;
        func_800AE150();
        CHILD_CHECK_EQ(check, D_800B3A20, 0x55u);
        const auto sizes = zp2test::WatchedCalls("func_80063730");
        CHILD_CHECK_EQ(check, sizes.size(), 1u);
        if (!sizes.empty()) CHILD_CHECK_EQ(check, sizes[0].args[0], 5800u);
        CHILD_CHECK_EQ(check, std::memcmp(GamePtr<void>(block), &g, sizeof g), 0);
        CHILD_CHECK_EQ(check, int(GamePtr<u8>(block)[5799]), 0);
        // No room: no block, nothing written.
        std::memset(GamePtr<void>(block), 0xAB, 5800);
        zp2test::SetAnswers("func_80063730", {0});
        func_800AE150();
        CHILD_CHECK_EQ(check, D_800B3A20, 0u);
        CHILD_CHECK_EQ(check, int(GamePtr<u8>(block)[0]), 0xAB);
        // Without a playing ghost, or outside time trial, nothing is kept.
        D_800B3A20 = 9;
        zp2test::SetAnswers("func_80063730", {0x55});
        g.active = 0;
        func_800AE150();
        CHILD_CHECK_EQ(check, D_800B3A20, 9u);
        g.active = 1;
        D_80182EA8.setup.mode = 2;
        func_800AE150();
        CHILD_CHECK_EQ(check, D_800B3A20, 9u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// --- Init: the saved ghost, the built-in one, and what is refused.

struct InitCase {
    s32 track = 2, layout = 1;
    bool builtIn = false, mirrored = false;
};

// Runs func_800AC1E8 on a fresh race. The heap pointer and the two flags are set first because the
// init reads them; sHeapBlocks and the ghost's source, D_8018DBC8 or sArchive, are up to the
// caller.
void Init(const InitCase& c) {
    racekit::RaceOptions ro;
    ro.mode = 1;
    ro.track = c.track;
    ro.layout = c.layout;
    ro.racers = 1;
    racekit::SetUpRace(ro);
    sHeapNext = zp2test::TestWord(0x40000);
    D_8009334C = c.builtIn ? 1 : 0;
    D_80091FCC = c.mirrored ? 1 : 0;
    func_800AC1E8();
}

// The start tracker is given lap 4 so that a test can see the init drop it: 0x00040123 must become
// 0x0123. Only sample 0 has content, and its three x fields are nonzero so that mirroring shows.
GhostRecord SampleGhost(s32 track, s32 layout, s32 count) {
    GhostRecord g{};
    g.track = u8(track);
    g.layout = u8(layout);
    g.count = count;
    g.lapTime = 900;
    g.startPos[0] = 30.0f;
    g.startTracker.lapProgress = 0x00040123;
    g.samples[0] = GhostPack(Fields({5, 1, 2}, {9, 12, 0}, {-3, 15, 0}));
    return g;
}

TEST(GhostInit, TheSavedGhostOfTheSameTrackAndLayoutIsArmed) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        struct Case {
            const char* name;
            s32 track, layout;
            bool used;
        };
        // Track and layout must both match. In the cases that do not match the record stays empty,
        // but the rider number is still taken from the best time entry.
        for (const Case& c : {Case{"same", 2, 1, true}, Case{"other layout", 2, 4, false},
                              Case{"other track", 3, 1, false}, Case{"the defaults", 0xFF, 0xFF, false}}) {
            check.Case(c.name);
            sHeapBlocks = -1;
            const GhostRecord saved = SampleGhost(c.track, c.layout, 40);
            std::memcpy(D_8018DBC8, &saved, sizeof saved);
            BestTimeEntry best{};
            best.bike = 11;
            D_80093350 = GameWord(&best);
            Init({});
            CHILD_CHECK(check, D_8018D880 != 0 && D_8018D884 != 0 && D_8018DBB4 != 0);
            // The check above only notes a failure and carries on, so this guard keeps the record
            // from being read through a zero word.
            if (D_8018D884 == 0) continue;
            const GhostRecord& g = Rec(D_8018D884);
            CHILD_CHECK_EQ(check, D_8018DB7C, c.used ? 1 : 0);
            CHILD_CHECK_EQ(check, g.count, c.used ? 40 : 0);
            CHILD_CHECK_EQ(check, g.active, 0);
            CHILD_CHECK_EQ(check, g.startTracker.lapProgress, c.used ? 0x0123u : 0u);
            CHILD_CHECK_EQ(check, g.startPos[0], c.used ? 30.0f : 0.0f);  // a saved ghost is never mirrored
            CHILD_CHECK_EQ(check, D_8018DB3C, 11);
            CHILD_CHECK_EQ(check, int(Rec(D_8018D880).track), 2);
            CHILD_CHECK_EQ(check, int(Rec(D_8018D880).layout), 1);
            CHILD_CHECK_EQ(check, Rec(D_8018D880).active, 0);
        }
        // The entry pointed to is a local of the loop body and is gone by now, so the global must
        // not keep its address.
        D_80093350 = 0;
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GhostInit, AStoredGhostWithTooManySamplesIsNotUsed) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        zp2test::LogCapture log;
        sHeapBlocks = -1;
        // One more than the record can hold, which tests the limit itself. The count bounds the
        // walk through the samples, so a larger one would lead past the end of the array.
        const GhostRecord saved = SampleGhost(2, 1, 676);
        std::memcpy(D_8018DBC8, &saved, sizeof saved);
        Init({});
        CHILD_CHECK_EQ(check, D_8018DB7C, 0);
        CHILD_CHECK_EQ(check, Rec(D_8018D884).count, 0);
        CHILD_CHECK(check, log.Text().find("[zp2] ghost: the stored ghost has 676 samples (675 at most); it is not used\n") !=
                               std::string::npos);
        // The same from the ROM archive.
        GhostRecord stored = SampleGhost(2, 1, 5000);
        sArchive.assign(reinterpret_cast<u8*>(&stored), reinterpret_cast<u8*>(&stored) + sizeof stored);
        // The entry is put into N64 form first, so its count is only meaningful after conversion.
        // The numbers 676, 5000 and 5800 differ because the log is not cleared between the three
        // inputs and each message must be told from the others.
        zp2_save_ghost(sArchive.data(), uint32_t(sArchive.size()), 1);
        Init({.builtIn = true});
        CHILD_CHECK_EQ(check, D_8018DB7C, 0);
        CHILD_CHECK_EQ(check, Rec(D_8018D884).count, 0);
        CHILD_CHECK(check, log.Text().find("has 5000 samples") != std::string::npos);
        // An entry that unpacks larger than the record.
        sArchive.assign(5800, 0);
        Init({.builtIn = true});
        CHILD_CHECK_EQ(check, D_8018DB7C, 0);
        CHILD_CHECK(check, log.Text().find("[zp2] ghost: the stored ghost unpacks to 5800 bytes (5736 at most); it is not used\n") !=
                               std::string::npos);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GhostInit, TheBuiltInGhostComesFromTheArchiveMirroredOnMirroredLayouts) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        struct Case {
            s32 track, layout;
            bool mirrored, rebuild;
        };
        // Mirroring follows the flag D_80091FCC. The direction rebuild is expected for the first
        // four pairs of track and layout; track 7 appears with layouts 3 and 1 to show that the
        // track alone does not decide it.
        for (const Case& c : {Case{0, 0, false, true}, Case{1, 2, false, true}, Case{4, 4, true, true},
                              Case{7, 3, true, true}, Case{7, 1, false, false}, Case{2, 5, true, false},
                              Case{11, 0, false, false}}) {
            check.Case("track " + std::to_string(c.track) + " layout " + std::to_string(c.layout));
            sHeapBlocks = -1;
            // Track 9 and layout 9 match none of the cases. Unlike a saved ghost, the built-in one
            // is chosen by the func_80066FD0 lookup, so the numbers inside the record must not
            // lead to its refusal.
            GhostRecord stored = SampleGhost(9, 9, 3);
            sArchive.assign(reinterpret_cast<u8*>(&stored), reinterpret_cast<u8*>(&stored) + sizeof stored);
            zp2_save_ghost(sArchive.data(), uint32_t(sArchive.size()), 1);
            // With no model loaded in slot 14 the init has to ask func_8004E6C8 for it, and the
            // answer 0x777 must end up in D_8018DB40.
            D_8017CD30[14] = 0;
            zp2test::SetAnswers("func_8004E6C8", {0x777});
            zp2test::ClearWatchedCalls();
            Init({c.track, c.layout, true, c.mirrored});
            const GhostRecord& g = Rec(D_8018D884);
            const auto entries = zp2test::WatchedCalls("func_80066FD0");
            CHILD_CHECK_EQ(check, entries.size(), 1u);
            if (!entries.empty()) {
                CHILD_CHECK_EQ(check, s32(entries[0].args[0]), c.track);
                CHILD_CHECK_EQ(check, s32(entries[0].args[1]), c.layout);
            }
            CHILD_CHECK_EQ(check, D_8018DB7C, 1);
            CHILD_CHECK_EQ(check, g.active, 0);
            CHILD_CHECK_EQ(check, g.count, 3);
            CHILD_CHECK_EQ(check, g.lapTime, 900);
            CHILD_CHECK_EQ(check, g.startTracker.lapProgress, 0x0123u);
            CHILD_CHECK_EQ(check, g.startPos[0], c.mirrored ? -30.0f : 30.0f);
            const GhostFields f = GhostUnpack(g.samples[0]);
            CHILD_CHECK_EQ(check, f.move[0], c.mirrored ? -5 : 5);
            CHILD_CHECK_EQ(check, f.dir[0], c.mirrored ? -9 : 9);
            CHILD_CHECK_EQ(check, f.up[0], c.mirrored ? 3 : -3);
            CHILD_CHECK_EQ(check, f.move[1], 1);
            CHILD_CHECK_EQ(check, D_8018DB3C, -1);
            CHILD_CHECK_EQ(check, D_8018DB40, 0x777u);
            CHILD_CHECK_EQ(check, D_8018DB44, c.rebuild ? 1 : 0);
        }
        // Past track 11 there is no built-in ghost.
        zp2test::ClearWatchedCalls();
        Init({12, 0, true, false});
        CHILD_CHECK_EQ(check, D_8018DB7C, 0);
        CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_80066FD0").size(), 0u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GhostInit, AFullHeapLeavesTheRaceWithoutAGhost) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        // The init needs three blocks, two records and the split table, so each of these budgets
        // runs out at a different one. Blocks already granted must be given up as well: the later
        // functions are then called with all three words at zero and have to return without
        // touching memory.
        for (s32 granted : {0, 1, 2}) {
            check.Case(std::to_string(granted) + " blocks");
            sHeapBlocks = granted;
            Init({});
            CHILD_CHECK_EQ(check, D_8018D880, 0u);
            CHILD_CHECK_EQ(check, D_8018D884, 0u);
            CHILD_CHECK_EQ(check, D_8018DBB4, 0u);
            const f32 p[3] = {1, 2, 3};
            func_800AC56C(0x00010000, p, p, p);
            D_8017CC58 = 2;
            func_800AD138();
            u32 out = 0;
            CHILD_CHECK_EQ(check, func_800AE05C(GameWord(&out)), 0);
            func_800AE150();
        }
        // Outside time trial nothing is allocated.
        sHeapBlocks = -1;
        // The cases above left zero here as well. It is set again so that this check stands by
        // itself, now with an unlimited heap that would make an allocation visible.
        D_8018D880 = 0;
        racekit::RaceOptions ro;
        racekit::SetUpRace(ro);
        func_800AC1E8();
        CHILD_CHECK_EQ(check, D_8018D880, 0u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// --- The HUD's queries.

TEST(GhostQueries, ProgressAndSplitOfAPlayingGhost) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Trial t = StartTrial();
        GhostRecord& g = Rec(t.b);
        auto* splits = GamePtr<s16>(D_8018DBB4);
        RacerState& r0 = *RacerAt(0);
        u32 out = 0;
        g.active = 0;
        CHILD_CHECK_EQ(check, func_800AE018(GameWord(&out)), 0);
        CHILD_CHECK_EQ(check, func_800AE05C(GameWord(&out)), 0);
        g.active = 1;
        g.tracker.lapProgress = 0x00021000;
        D_8018DB30 = 2;
        D_8018DBB8 = 400;
        D_80091E74 = 1000;
        CHILD_CHECK_EQ(check, func_800AE018(GameWord(&out)), 1);
        CHILD_CHECK_EQ(check, out, 0x00021000u);
        struct Case {
            const char* name;
            u32 racer, ghost;
            s32 split;
        };
        // Ghost entry 0x400, own time there 500: the racer passed it at 900,
        // 100 frames ahead. Racer entry 0x400, ghost time 650: the ghost
        // passes there at 1050.
        splits[2 * 0x400] = 500;
        splits[2 * 0x400 + 1] = 650;
        // Whoever is behind decides which time is used. With the ghost behind at entry 0x1000 / 4
        // = 0x400, the racer's time there gives 1000 - (400 + 500) = 100. With the ghost ahead or
        // level, its own time at the racer's entry gives 400 + 650 - 1000 = 50.
        for (const Case& c : {Case{"ghost behind", 0x00022000, 0x00021000, 100},
                              Case{"ghost ahead", 0x00021000, 0x00022000, 50},
                              Case{"same place", 0x00021000, 0x00021000, 50},
                              Case{"ghost on another lap", 0x00021000, 0x00030000, -600}}) {
            check.Case(c.name);
            r0.tracker.lapProgress = c.racer;
            g.tracker.lapProgress = c.ghost;
            CHILD_CHECK_EQ(check, func_800AE05C(GameWord(&out)), 1);
            // The query writes a signed number through an unsigned word, so it has to be read back
            // as s32 for the negative case.
            CHILD_CHECK_EQ(check, s32(out), c.split);
        }
        D_80182EA8.setup.mode = 0;
        CHILD_CHECK_EQ(check, func_800AE018(GameWord(&out)), 0);
        CHILD_CHECK_EQ(check, func_800AE05C(GameWord(&out)), 0);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// --- The draw of one view.

constexpr u32 kList = 0x100000, kData = 0x140000, kMatrices = 0x200000, kModel = 0x1C0000;
constexpr u32 kModelLists[3] = {0x1D0000, 0x1D0100, 0x1D0200};
constexpr u32 kCallList = 0xDE000000;

struct DrawView {
    // The view is a reference to the game's first view record, so all DrawView objects share it,
    // and each call of PlayedGhostAt resets it for the earlier ones too.
    u32 list = 0;
    ViewRecord& view = D_80090EA0[0];
};

// A ghost played this frame, standing at (x, y, z) facing +z; the camera at
// the origin looking along +z, 1,000 units of sight.
DrawView PlayedGhostAt(f32 x, f32 y, f32 z) {
    const Trial t = StartTrial();
    GhostRecord& g = Rec(t.b);
    g.count = 1;
    g.startPos[0] = x;
    g.startPos[1] = y;
    g.startPos[2] = z;
    g.samples[0] = GhostPack(Fields({0, 0, 0}, {0, 0, 15}, {0, 15, 0}));
    D_8018DB7C = 1;
    Points p;
    // This tick plays the only sample, whose move is zero, so the ghost stays at x, y, z and
    // counts as played. The frame step after it runs with no ticks and so does not play past that
    // sample; it only prepares the pose. Tests that override the mode or the rider must do so
    // after this function returns.
    Tick(LapStart(1), p);
    D_8017CC58 = 0;
    func_800AD138();
    DrawView d;
    d.list = zp2test::TestWord(kList);
    // This is the place the next command is written to. If it still equals d.list after a draw,
    // nothing was emitted.
    D_80173CC0 = d.list;
    D_80178690 = zp2test::TestWord(kData);
    D_8017C7F0 = zp2test::TestWord(kMatrices);
    D_8017C118 = 0;
    D_8017C114 = 0;
    std::memset(&d.view, 0, sizeof d.view);
    d.view.lookAt[2] = 1.0f;
    d.view.up[1] = 1.0f;
    d.view.farDistance = 1000;
    constexpr u32 kEnd[2] = {0xDF000000, 0};
    // The model's lists hold just an end command, so the trace can follow a call into them and
    // come back at once.
    for (u32 l : kModelLists) std::memcpy(GamePtr<void>(zp2test::TestWord(l)), kEnd, 8);
    VehicleModel& m = *GamePtr<VehicleModel>(zp2test::TestWord(kModel));
    std::memset(&m, 0, sizeof m);
    m.kind = zp2test::TestWord(kModelLists[0]);
    m.parts[0] = zp2test::TestWord(kModelLists[1]);
    m.parts[1] = zp2test::TestWord(kModelLists[2]);
    // The wheel points at 30 and -10 give two distances the draw tests rely on: 40 between the
    // wheels, and a midpoint 10 from the model's origin.
    m.frontPoint[2] = 30.0f;
    m.rearPoint[2] = -10.0f;
    D_8018DB40 = zp2test::TestWord(kModel);
    D_8018DB3C = -1;
    zp2test::ClearWatchedCalls();
    return d;
}

void Draw(const DrawView& d) { func_800AD77C(GameWord(&d.view)); }

// Returns the targets of the list calls in the order they were made. Only depth 0 counts, so calls
// made from inside a called list are left out.
std::vector<u32> CalledLists(const DrawView& d) {
    std::vector<u32> out;
    for (const auto& c : zp2test::TraceList(d.list).commands)
        if (c.depth == 0 && c.w0 == kCallList) out.push_back(c.w1);
    return out;
}

// Compares the first command word alone and at any depth, so it tells that a command is there but
// not what address or value it carries.
bool Emitted(const DrawView& d, u32 w0) {
    for (const auto& c : zp2test::TraceList(d.list).commands)
        if (c.w0 == w0) return true;
    return false;
}

// A pool slot's translation, whole units.
struct Whole {
    s32 x, y, z;
};
// An N64 matrix stores the whole parts of its elements first, two 16-bit values to a word, so the
// translation is in words 6 and 7. The low half needs the s16 cast to keep its sign: a y of -20 is
// stored as 0xFFEC and would otherwise read as 65,516. Slots lie 128 bytes apart.
Whole SlotTranslation(s32 slot) {
    const s32* w = GamePtr<const s32>(D_8017C7F0 + 128 * u32(slot));
    return {w[6] >> 16, s16(w[6] & 0xFFFF), w[7] >> 16};
}

f32 Apart(Whole a, Whole b) {
    const f32 dx = f32(a.x - b.x), dy = f32(a.y - b.y), dz = f32(a.z - b.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

TEST(GhostDraw, OnlyAGhostInSightIsDrawn) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        struct Case {
            const char* name;
            f32 x, z;
            s32 mode, played, rider;
            bool drawn;
        };
        // The far distance is inclusive, 1,000 being drawn and 1,001 not. A ghost exactly beside
        // the camera has no depth along the view and is left out like one behind it. Rider -1 is
        // the built-in ghost; lower values mean there is nothing to draw.
        for (const Case& c : {Case{"ahead", 0, 500, 1, 1, -1, true}, Case{"at the far distance", 0, 1000, 1, 1, -1, true},
                              Case{"beyond it", 0, 1001, 1, 1, -1, false}, Case{"behind", 0, -100, 1, 1, -1, false},
                              Case{"beside", 100, 0, 1, 1, -1, false}, Case{"not time trial", 0, 500, 0, 1, -1, false},
                              Case{"no sample played", 0, 500, 1, 0, -1, false},
                              Case{"rider below -1", 0, 500, 1, 1, -2, false}}) {
            check.Case(c.name);
            const DrawView d = PlayedGhostAt(c.x, 0.0f, c.z);
            D_80182EA8.setup.mode = c.mode;
            D_8018D9E0 = c.played;
            D_8018DB3C = c.rider;
            Draw(d);
            CHILD_CHECK_EQ(check, D_80173CC0 != d.list, c.drawn);
            CHILD_CHECK_EQ(check, CalledLists(d).size(), c.drawn ? 3u : 0u);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GhostDraw, TheBuiltInGhostIsModule14AboutItsCentre) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const DrawView d = PlayedGhostAt(0.0f, 20.0f, 500.0f);
        Draw(d);
        // The order matters: the list in kind comes first, then the two parts.
        const std::vector<u32> want = {zp2test::TestWord(kModelLists[0]), zp2test::TestWord(kModelLists[1]),
                                       zp2test::TestWord(kModelLists[2])};
        CHILD_CHECK(check, CalledLists(d) == want);
        CHILD_CHECK_EQ(check, D_8017C118, 1);
        CHILD_CHECK_EQ(check, D_8017C114, 1);  // the reflection look-at
        CHILD_CHECK(check, Emitted(d, 0xDC08060A));  // the directional light
        CHILD_CHECK(check, Emitted(d, 0xDC08090A));  // and the ambient after it
        // Each of these commands sets the base address of segment n, with n * 4 in its low bits;
        // for segment 4 the word is 0xDB060010.
        for (u32 n : {4u, 6u, 7u}) CHILD_CHECK(check, Emitted(d, 0xDB060000 | n << 2));
        // The wheel box's centre is 10 units along the model's axis from its origin.
        CHILD_CHECK_EQ(check, Apart(SlotTranslation(0), Whole{0, 20, 500}), 10.0f);
        CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_800AE674").size(), 0u);
        // The view's later draws get the opaque state back.
        const auto commands = zp2test::TraceList(d.list).commands;
        CHILD_CHECK(check, commands.size() >= 2);
        if (commands.size() < 2) return check.Failures();
        const auto& mode = commands[commands.size() - 2];
        const auto& combine = commands.back();
        CHILD_CHECK_EQ(check, mode.w0, 0xE200001Cu);
        CHILD_CHECK_EQ(check, mode.w1, 0xC8103078u);
        CHILD_CHECK_EQ(check, combine.w0, 0xFC127FFFu);
        CHILD_CHECK_EQ(check, combine.w1, 0xFFFFF238u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GhostDraw, ARiderAbove12IsPosedAndABikeDrawsItsParts) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        struct Case {
            u32 frame;
            u16 length;
            s32 want;
        };
        // The animation advances one step every 4 frames and wraps at its length: 1000 / 4 = 250
        // and 250 % 60 = 10, and frame 1003 gives the same. With a length of 250 it is back at 0.
        // A length of 0 must also give 0, since the remainder cannot be taken.
        for (const Case& c : {Case{1000, 60, 10}, Case{1003, 60, 10}, Case{1000, 250, 0}, Case{1000, 0, 0}}) {
            check.Case(std::to_string(c.frame) + " of " + std::to_string(c.length));
            const DrawView d = PlayedGhostAt(0.0f, 0.0f, 500.0f);
            D_8018DB3C = 20;
            D_80091E74 = c.frame;
            zp2test::SetAnswers("func_800AE614", {c.length});
            Draw(d);
            const auto posed = zp2test::WatchedCalls("func_800AE674");
            CHILD_CHECK_EQ(check, posed.size(), 1u);
            if (posed.empty()) continue;
            // The animation frame is passed on with 8 fractional bits, so frame 10 arrives as
            // 2560. The -1 is widened to u64 with its sign, the form in which the watch keeps
            // signed arguments.
            CHILD_CHECK(check, posed[0].args == (std::vector<u64>{7, 0, u64(c.want * 256), u64(-1)}));
            CHILD_CHECK(check, CalledLists(d).empty());
        }
        check.Case("bike 6");
        const DrawView d = PlayedGhostAt(30.0f, -20.0f, 500.0f);
        D_8018DB3C = 6;
        // The model is moved to the bike's own slot and the built-in word is cleared, so the three
        // lists can only have been found through D_8017CD30[6].
        D_8017CD30[6] = D_8018DB40;
        D_8018DB40 = 0;
        Draw(d);
        CHILD_CHECK_EQ(check, CalledLists(d).size(), 3u);
        CHILD_CHECK_EQ(check, D_8017C118, 2);
        // The front part stands out at the front wheel, 40 units on.
        CHILD_CHECK_EQ(check, Apart(SlotTranslation(0), Whole{30, -20, 500}), 0.0f);
        CHILD_CHECK_EQ(check, Apart(SlotTranslation(1), SlotTranslation(0)), 40.0f);
        check.Case("bike not loaded");
        const DrawView e = PlayedGhostAt(0.0f, 0.0f, 500.0f);
        D_8018DB3C = 5;
        // A zero slot means the bike's model is not in memory. The ghost is in sight and would
        // otherwise be drawn, so the draw must skip the model instead of reading through the zero
        // word.
        D_8017CD30[5] = 0;
        Draw(e);
        CHILD_CHECK(check, CalledLists(e).empty());
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
