// The effect pool: takes from the free list, the runner's order and frees,
// the finish operation, and the view mask, with a test effect type whose
// update and draw record their calls and act as each record is told.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/race/race.h"
#include "game/weapons/weapons.h"
#include "tests/support/call_watch.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

// Runs the effect pool with records whose behaviour is chosen by flags, and checks the lists and
// the call log afterwards. Spawn takes a record, installs Update and Draw in it and stores an id
// and the flags in its working area; the pool's runner then calls Update with the record and the
// one before it in the list. Ids and FreeRecords walk the used and the free list, and Runs turns
// the logged updates into a short string, so order, unlinking and reuse can be compared at a
// glance.
ZP2_FAKE(void, func_8009B7FC, (u32 record), (record))
ZP2_FAKE(void, func_8005CE14, (u32 handle), (handle))

namespace {

using zp2test::TestWord;
using zp2test::WatchedCalls;

// Where the drawing test lets the pool write its display list.
constexpr u32 kList = 0x200000;

// What a test record's update does, from its working area.
enum Action : s32 {
    // The values are powers of two, so a record can be told to do several things in one update.
    kFinish = 1,  // finishes itself
    kSpawn = 2,  // takes a record of type 90 (once)
    kInstallFinish = 4,  // makes the finish operation its next update
    kShow = 8,  // computes its view mask
};

// Laid over the start of the record: Work and Slot read the same address as two types.
struct TestWork {
    s32 id;
    s32 action;
};

// Declared ahead because Spawn installs both functions while Update itself calls Spawn.
void Update(u32 record, u32 previous);
void Draw(u32 view, u32 record, s32 parity);

template <typename F>
u32 Word(F* f) {
    return GameWord(reinterpret_cast<const void*>(f));
}

TestWork& Work(u32 record) { return *GamePtr<TestWork>(record); }
EffectSlot& Slot(u32 record) { return *GamePtr<EffectSlot>(record); }

u32 Spawn(s32 id, s32 action = 0, bool second = false) {
    // The type is 40 + id. The plain take puts the record at the head of the list, the second form
    // right behind the head.
    const u32 record = second ? func_800FF9B0(40 + id) : func_800FF954(40 + id);
    // A full pool answers 0, and the writes below must not go through it.
    if (record == 0) return 0;
    Work(record) = {id, action};
    // A take leaves the position of the record's last use in place, so it is set here.
    Slot(record).pos[0] = Slot(record).pos[1] = 0.0f;
    Slot(record).pos[2] = 10.0f;  // in front of every test view
    Slot(record).update = Word(&Update);
    Slot(record).draw = Word(&Draw);
    return record;
}

void Update(u32 record, u32 previous) {
    TestWork& w = Work(record);
    zp2test::RecordCall("update", {u64(w.id), previous});
    if (w.action & kSpawn) {
        // Cleared before the take, so the record does not spawn again in the next frame.
        w.action &= ~kSpawn;
        // Record 2 spawns id 92, which keeps the new record apart from the hand-made ones.
        Spawn(90 + w.id, kShow);
    }
    // The finish operation takes the same two arguments as an update, so the runner can call it in
    // the next frame in place of Update.
    if (w.action & kInstallFinish) Slot(record).update = Word(&func_800FFC78);
    if (w.action & kShow) func_800FFAFC(record);
    // Finishing comes last because it puts the record back on the free list; the steps above still
    // use its fields.
    if (w.action & kFinish) func_800FFC78(record, previous);
}

void Draw(u32 view, u32 record, s32) { zp2test::RecordCall("draw", {u64(Work(record).id), view}); }

// The ids of a list from its head.
std::vector<s32> Ids(u32 head) {
    std::vector<s32> out;
    // The limit of 30 lies above the pool's 25 records, so a list that loops back on itself ends
    // in a failed comparison, not a hang.
    for (u32 at = head; at != 0 && out.size() < 30; at = Slot(at).next) out.push_back(Work(at).id);
    return out;
}

std::vector<u32> FreeRecords() {
    std::vector<u32> out;
    for (u32 at = D_80168EB0; at != 0 && out.size() < 30; at = Slot(at).next) out.push_back(at);
    return out;
}

// The updates of the last run as "id<-previous id" (previous 0 as "-").
std::string Runs() {
    // A head with id 3 followed by 2 gives "3<-- 2<-3". The id of the previous record is read
    // after the run, from its working area.
    std::string out;
    for (const auto& c : WatchedCalls("update")) {
        if (!out.empty()) out += ' ';
        out += std::to_string(c.args[0]) + "<-" + (c.args[1] == 0 ? "-" : std::to_string(Work(u32(c.args[1])).id));
    }
    return out;
}

class EffectPool : public ::testing::Test {
protected:
    void SetUp() override {
        // A recognisable pattern, so a test can tell fields that the set-up clears from fields
        // that it leaves alone.
        std::memset(D_80164920, 0xA5, sizeof D_80164920);
        func_800FF8E0();
        D_80174C14 = 1;
        // Every view starts at the origin, looks along +z and has range scale 1; tests then move
        // or turn single views.
        for (ViewRecord& v : D_80090EA0) {
            std::memset(&v, 0, sizeof v);
            v.farDistance = 6000;
            v.rangeScale = 1.0f;
            v.forward[2] = 1.0f;
        }
        zp2test::ClearWatchedCalls();
    }

    static void RunPool() {
        // Cleared first, so Runs describes this run alone.
        zp2test::ClearWatchedCalls();
        func_800FFA10();
    }
};

TEST_F(EffectPool, InitFreesAllTwentyFiveInIndexOrder) {
    // A head and a nonzero value left from before, to show that the set-up resets both.
    D_80164918 = GameWord(EffectAt(3));
    D_80168EAC = 1;
    func_800FF8E0();
    const std::vector<u32> free = FreeRecords();
    ASSERT_EQ(free.size(), 25u);
    for (u32 i = 0; i < 25; ++i) {
        EXPECT_EQ(free[i], GameWord(EffectAt(s32(i))));
        const EffectSlot& e = *EffectAt(s32(i));
        EXPECT_EQ(e.type, -1);
        EXPECT_EQ(e.drawFlags, 0);
        EXPECT_EQ(e.displayList, 0u);
        EXPECT_EQ(e.update, 0u);
        EXPECT_EQ(e.draw, 0u);
        EXPECT_EQ(e.sound, 0xA5A5A5A5u);  // the rest is left as it was
    }
    EXPECT_EQ(D_80164918, 0u);
    EXPECT_EQ(D_80168EA8, 25);
    EXPECT_EQ(D_80168EAC, 0);
}

TEST_F(EffectPool, ATakeResetsTheHeaderFieldsAndGoesToTheHead) {
    EffectSlot& first = *EffectAt(0);
    // Dirties the free record, so the zeros checked below must come from the take and not from the
    // set-up.
    first.sound = 7;
    first.viewMask = 3;
    first.margin = 9.0f;
    first.pos[0] = 12.0f;
    const u32 a = func_800FF954(55);
    ASSERT_EQ(a, GameWord(&first));
    EXPECT_EQ(first.type, 55);
    EXPECT_EQ(first.sound, 0u);
    EXPECT_EQ(first.viewMask, 0u);
    EXPECT_EQ(first.margin, 0.0f);
    EXPECT_EQ(first.pos[0], 12.0f);  // what the spawner must set
    const u32 b = func_800FF954(56);
    EXPECT_EQ(b, GameWord(EffectAt(1)));
    EXPECT_EQ(D_80164918, b);
    EXPECT_EQ(Slot(b).next, a);
    // Two of the 25 records are in use, which leaves 23 free.
    EXPECT_EQ(D_80168EA8, 23);
}

TEST_F(EffectPool, TheTwentySixthTakeAnswersZeroAndChangesNothing) {
    for (s32 i = 0; i < 25; ++i) ASSERT_NE(Spawn(i), 0u) << i;
    const u32 head = D_80164918;
    EXPECT_EQ(D_80168EB0, 0u);
    EXPECT_EQ(func_800FF954(5), 0u);
    EXPECT_EQ(func_800FF9B0(5), 0u);
    EXPECT_EQ(D_80164918, head);
    // The free count stays at 0 after the two failed takes and does not fall below it.
    EXPECT_EQ(D_80168EA8, 0);
    EXPECT_EQ(Ids(D_80164918).size(), 25u);
}

TEST_F(EffectPool, TakeSecondLandsBehindTheHead) {
    Spawn(1);
    Spawn(2);
    Spawn(3, 0, true);
    // The first two takes give 2, 1; the third goes in behind the head and gives 2, 3, 1.
    EXPECT_EQ(Ids(D_80164918), (std::vector<s32>{2, 3, 1}));
    EXPECT_EQ(D_80168EA8, 22);
}

// Mended: the console wrote through the null head.
TEST_F(EffectPool, TakeSecondOnAnEmptyListMakesTheHead) {
    const u32 r = Spawn(4, 0, true);
    ASSERT_NE(r, 0u);
    EXPECT_EQ(D_80164918, r);
    EXPECT_EQ(Slot(r).next, 0u);
    EXPECT_EQ(D_80168EA8, 24);
    EXPECT_EQ(FreeRecords().size(), 24u);
}

TEST_F(EffectPool, TheRunnerGoesFromTheHeadWithEachPreviousRecord) {
    Spawn(1);
    Spawn(2);
    Spawn(3);
    RunPool();
    EXPECT_EQ(Runs(), "3<-- 2<-3 1<-2");
}

// The new record lands in front of the head that is already being run, so this pass does not reach
// it. In the next pass it comes first, and record 2 gets it as its previous record.
TEST_F(EffectPool, ARecordTakenDuringTheRunIsFirstRunNextFrame) {
    Spawn(1);
    Spawn(2, kSpawn);
    RunPool();
    EXPECT_EQ(Runs(), "2<-- 1<-2");
    EXPECT_EQ(Ids(D_80164918), (std::vector<s32>{92, 2, 1}));
    RunPool();
    EXPECT_EQ(Runs(), "92<-- 2<-92 1<-2");
}

TEST_F(EffectPool, AFinishedRecordIsFreeWithTypeMinusOneAndNotDrawn) {
    D_80173CC0 = TestWord(kList);
    // All three records compute their view mask, so the finish is what sets record 2 apart when
    // the pool is drawn.
    Spawn(1, kShow);
    const u32 done = Spawn(2, kShow | kFinish);
    Spawn(3, kShow);
    RunPool();
    // Record 1 is given 3 as its previous record, not the 2 that has just been unlinked. Passing
    // on the freed record would let a later finish unlink from the wrong place.
    EXPECT_EQ(Runs(), "3<-- 2<-3 1<-3");
    EXPECT_EQ(Ids(D_80164918), (std::vector<s32>{3, 1}));
    EXPECT_EQ(Slot(done).type, -1);
    EXPECT_EQ(D_80168EB0, done);
    EXPECT_EQ(D_80168EA8, 23);
    EXPECT_EQ(D_80168EAC, 0);
    ASSERT_EQ(WatchedCalls("func_8009B7FC").size(), 1u);
    EXPECT_EQ(WatchedCalls("func_8009B7FC")[0].args[0], done);

    zp2test::ClearWatchedCalls();
    func_800974CC(0, 0);
    std::vector<s32> drawn;
    for (const auto& c : WatchedCalls("draw")) drawn.push_back(s32(c.args[0]));
    EXPECT_EQ(drawn, (std::vector<s32>{3, 1}));
}

TEST_F(EffectPool, AMineThatExplodesRunsOneMoreFrameAndItsExplosionStays) {
    Spawn(1);
    // The first pass spawns record 92 and only installs the finish, so record 2 stays in the list
    // for one more frame. The second pass then frees it without a logged update.
    const u32 mine = Spawn(2, kSpawn | kInstallFinish);
    RunPool();
    EXPECT_EQ(Ids(D_80164918), (std::vector<s32>{92, 2, 1}));
    RunPool();
    EXPECT_EQ(Runs(), "92<-- 1<-92");  // the finish operation ran in place of its update
    EXPECT_EQ(Ids(D_80164918), (std::vector<s32>{92, 1}));
    EXPECT_EQ(D_80168EB0, mine);
    EXPECT_EQ(D_80168EA8, 23);
}

// Mended: the console made the finished head's successor the head, losing
// the record it had just taken in front of itself.
TEST_F(EffectPool, AHeadThatSpawnsAndFinishesInOneCallKeepsTheNewRecord) {
    Spawn(1);
    // The finish is called with previous 0, because record 2 was the head when its update began,
    // but by then 92 stands in front of it. The finish must unlink 2 from behind 92.
    const u32 head = Spawn(2, kSpawn | kFinish);
    RunPool();
    EXPECT_EQ(Ids(D_80164918), (std::vector<s32>{92, 1}));
    EXPECT_EQ(D_80168EB0, head);
    EXPECT_EQ(D_80168EA8, 23);
    // Free and used records together still make 25, so none has dropped out of both lists.
    EXPECT_EQ(FreeRecords().size() + Ids(D_80164918).size(), 25u);
}

TEST_F(EffectPool, FinishingStopsTheRecordsSoundOnceAndClearsIt) {
    const u32 r = Spawn(1, kFinish);
    Slot(r).sound = 0x4321;
    RunPool();
    ASSERT_EQ(WatchedCalls("func_8005CE14").size(), 1u);
    EXPECT_EQ(WatchedCalls("func_8005CE14")[0].args[0], 0x4321u);
    EXPECT_EQ(Slot(r).sound, 0u);
    // Without a sound nothing is stopped.
    zp2test::ClearWatchedCalls();
    // The freed record is at the head of the free list, so this take gets the same one again, now
    // with no sound.
    Spawn(2, kFinish);
    RunPool();
    EXPECT_TRUE(WatchedCalls("func_8005CE14").empty());
}

TEST_F(EffectPool, TheRunnerClearsEachViewMaskBeforeItsUpdate) {
    const u32 r = Spawn(1);
    // Without kShow the update does not touch the mask, so the 0 afterwards comes from the runner.
    Slot(r).viewMask = 0xF;
    RunPool();
    EXPECT_EQ(Slot(r).viewMask, 0u);
}

// Flag 0x02 tests the box alone, 0x08 passes every view in play, and 0 tests the margin too. Bit n
// of the mask is view n, so three views give 7, and a count of 6 still gives 15 because there are
// four view records.
TEST_F(EffectPool, TheViewMaskAsATable) {
    struct Case {
        const char* name;
        s32 views;
        u16 flags;
        f32 pos[3];
        f32 margin;
        u32 want;
    } kCases[] = {
        {"exactly 6,500 off on x", 1, 0x02, {6500, 0, 0}, 0, 1},
        {"exactly 6,500 off on -y", 1, 0x02, {0, -6500, 0}, 0, 1},
        {"6,501 off on z", 1, 0x02, {0, 0, 6501}, 0, 0},
        {"every view whatever the place", 3, 0x08, {1e9f, 0, 0}, 0, 7},
        {"all four views", 4, 0x08, {0, 0, 0}, 0, 15},
        {"more views than records: four", 6, 0x08, {0, 0, 0}, 0, 15},
        {"box only ignores the margin", 1, 0x02, {0, 0, -10}, 0, 1},
        {"10 behind with margin 0", 1, 0, {0, 0, -10}, 0, 0},
        {"10 behind with margin 20", 1, 0, {0, 0, -10}, 20, 1},
        {"in front", 1, 0, {0, 0, 10}, 0, 1},
        {"no views", 0, 0x08, {0, 0, 0}, 0, 0},
        {"two views, the second far", 2, 0x02, {0, 0, 0}, 0, 1},
    };
    // Moves the second view outside the box of a record at the origin, so the last case sets bit 0
    // only. The rows with flag 0x08 ignore the distance.
    D_80090EA0[1].pos[0] = 10000.0f;
    for (const Case& c : kCases) {
        const u32 r = Spawn(1);
        EffectSlot& e = Slot(r);
        e.drawFlags = c.flags;
        std::memcpy(e.pos, c.pos, sizeof e.pos);
        e.margin = c.margin;
        D_80174C14 = c.views;
        func_800FFAFC(r);
        EXPECT_EQ(e.viewMask, c.want) << c.name;
        // Frees the record, so the next case starts from a new take with a mask of 0.
        func_800FF8E0();
    }
}

TEST_F(EffectPool, TheMarginIsMeasuredAlongTheViewsForwardVector) {
    ViewRecord& v = D_80090EA0[0];
    // With the view turned to +y, the z of 50 no longer counts as in front. At margin 5, a record
    // 10 below is out, 3 below is in, and 20 above is in.
    v.forward[2] = 0.0f;
    v.forward[1] = 1.0f;  // looking up
    struct Case {
        f32 below;
        u32 want;
    } kCases[] = {{10.0f, 0}, {3.0f, 1}, {-20.0f, 1}};
    for (const Case& c : kCases) {
        const u32 r = Spawn(1);
        Slot(r).pos[1] = -c.below;
        Slot(r).pos[2] = 50.0f;
        Slot(r).margin = 5.0f;
        func_800FFAFC(r);
        EXPECT_EQ(Slot(r).viewMask, c.want) << c.below;
        func_800FF8E0();
    }
}

TEST_F(EffectPool, TheViewBoxScalesWithTheViewsRange) {
    D_80090EA0[0].rangeScale = 0.5f;
    const u32 r = Spawn(1);
    Slot(r).drawFlags = 0x02;
    // At scale 1 the box reaches 6,500, so at 0.5 it reaches 3,250: that distance is still inside
    // and 3,251 is outside.
    Slot(r).pos[0] = 3250.0f;
    func_800FFAFC(r);
    EXPECT_EQ(Slot(r).viewMask, 1u);
    // Cleared by hand, as the runner does before an update, so a bit left from the first call
    // cannot affect the second result.
    Slot(r).viewMask = 0;
    Slot(r).pos[0] = 3251.0f;
    func_800FFAFC(r);
    EXPECT_EQ(Slot(r).viewMask, 0u);
}

}  // namespace
