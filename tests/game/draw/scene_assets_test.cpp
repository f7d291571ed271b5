// The scene asset sets over recording fakes of the resource, pack, model and
// spawner calls: what each kind reserves, loads at once and leaves empty, and
// what the loading thread's second half fills in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/draw/draw.h"
#include "game/race/race.h"
#include "tests/support/call_watch.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

namespace {

using zp2test::ChildChecks;

// Counts runs of CountUpdate, the update that the func_8009C360 fake below gives its object. It
// lets a test see how often the loader steps that object.
s32 sUpdates = 0;
// Starts at 1 in Fresh, and each spawner fake ands D_800B2A20 into it. It is still 1 at the end
// only if bit 0 of that flag was set during every spawner call; a single call with the flag down
// leaves it at 0 for good.
s32 sSceneFlagInSpawners = 0;
void CountUpdate(u32, u32) { ++sUpdates; }

// The fake addresses carry the number they were made from, so a wrong slot shows up as a wrong
// value.
u32 Buffer(s32 n) { return 0xB0000u + u32(n); }
// Has to agree with two fakes further down: func_80063A20 gives entry n a size of 16 * n and
// func_8004D4A8 returns 0xC0000 plus the size. Entry 11 therefore lands at 0xC00B0. Changing one
// of the three breaks the archive checks.
u32 ArchiveBlock(s32 n) { return 0xC0000u + 16u * u32(n); }
// Keeps the low 16 bits of the id, so 0x10064 becomes 0xE0064.
u32 ListOf(u32 id) { return 0xE0000u + (id & 0xFFFF); }

// Returns the first argument of the recorded calls in call order, so comparing the result checks
// both the set of ids and their sequence. It reads args[0] without a check and must not be used on
// func_8009C360, which is recorded with no arguments.
std::vector<int64_t> Firsts(const char* name) {
    std::vector<int64_t> out;
    for (const auto& c : zp2test::WatchedCalls(name)) out.push_back(int64_t(c.args[0]));
    return out;
}

// A relocated front-end resource: two display-list words.
u32 Resource(s32 n) {
    // Sixteen bytes per resource: number 95 sits at 0x205F0, well short of the 0x30000 words used
    // by func_800ABE68. The two words differ in their base, so a slot's value tells both the
    // resource and which of its words was taken.
    const u32 at = zp2test::TestWord(0x20000 + 16 * u32(n));
    GamePtr<u32>(at)[0] = 0xD1000u + u32(n);
    GamePtr<u32>(at)[1] = 0xD2000u + u32(n);
    return at;
}

}  // namespace

extern "C" {
void func_800ABA58(s32 flag) { zp2test::RecordCall("func_800ABA58", zp2test::CallArgs(flag)); }
void func_800A9AE8(s32 flag) { zp2test::RecordCall("func_800A9AE8", zp2test::CallArgs(flag)); }
void func_800A6C30(s32 flag) { zp2test::RecordCall("func_800A6C30", zp2test::CallArgs(flag)); }
// Returns the address of a word that holds the list, not the list itself. The slots are compared
// with ListOf(id), so the code under test has to read through this pointer.
u32 func_800ABE68(u32 id) {
    zp2test::RecordCall("func_800ABE68", zp2test::CallArgs(id));
    const u32 at = zp2test::TestWord(0x30000 + 16 * (id & 0xFF));
    *GamePtr<u32>(at) = ListOf(id);
    return at;
}
// Stands in for the maker of the race object: it clears 64 bytes, installs CountUpdate and
// publishes the object in D_800B2D68, where the loader is expected to pick it up.
void func_8009C360() {
    zp2test::RecordCall("func_8009C360", {});
    const u32 o = zp2test::TestWord(0x40000);
    std::memset(GamePtr(o), 0, 64);
    GamePtr<GameObject>(o)->update = GameWord(reinterpret_cast<void*>(&CountUpdate));
    D_800B2D68 = o;
}
// The spawner fakes sample the scene flag at the moment of the call, because by the time the test
// looks the loader has already cleared it again.
s32 func_8009B928(u32 row) {
    zp2test::RecordCall("func_8009B928", zp2test::CallArgs(row));
    sSceneFlagInSpawners &= D_800B2A20;
    return 32;
}
// Records fields read out of the row (bytes 0 and 1, the halfword at 4, the word at 20) instead of
// its address, so the test compares the contents as they were during the call.
s32 func_8009C9D0(u32 row) {
    const u8* p = GamePtr<const u8>(row);
    s16 up;
    u32 size;
    std::memcpy(&up, p + 4, 2);
    std::memcpy(&size, p + 20, 4);
    zp2test::RecordCall("func_8009C9D0", zp2test::CallArgs(s32(p[0]), s32(p[1]), s32(up), size));
    sSceneFlagInSpawners &= D_800B2A20;
    return 32;
}
s32 func_800A92A8(u32 row) {
    zp2test::RecordCall("func_800A92A8", zp2test::CallArgs(row));
    sSceneFlagInSpawners &= D_800B2A20;
    return 40;
}
u32 func_800DA858(s32 n) {
    zp2test::RecordCall("func_800DA858", zp2test::CallArgs(n));
    return Buffer(n);
}
// The buffer is recorded as well, though the tests compare the resource numbers alone.
u32 func_800DA87C(s32 n, u32 buffer) {
    zp2test::RecordCall("func_800DA87C", zp2test::CallArgs(n, buffer));
    return Resource(n);
}
u32 func_80063A20(u32 n) {
    zp2test::RecordCall("func_80063A20", zp2test::CallArgs(n));
    return 16 * n;
}
// The address depends on the size alone, so two requests of the same size get the same block. The
// tests rely on archive entries with different numbers having different sizes.
u32 func_8004D4A8(s32 size) {
    zp2test::RecordCall("func_8004D4A8", zp2test::CallArgs(size));
    return 0xC0000u + u32(size);
}
s32 func_80063A3C(u32 n, u32 block) {
    zp2test::RecordCall("func_80063A3C", zp2test::CallArgs(n, block));
    return 1;
}
// The two model tables are told apart by base: 0x100 for the first 13 entries of D_801822E0 and
// 0x200 for the 13 after them. These calls are not recorded; their results are checked in the
// table.
u32 func_8004E6C8(s32 n) { return 0x100u + u32(n); }
u32 func_8004E6F4(s32 n) { return 0x200u + u32(n); }
void func_800AE368(s32 n) { zp2test::RecordCall("func_800AE368", zp2test::CallArgs(n)); }
}

namespace {

// Resets the recordings, the model table and its loaded flags, then picks the bike and a single
// view. D_8018D6FC, D_8018D704, D_8018D70C and D_8018D710 are not among the slots filled below, so
// they keep what an earlier load in the same child left there.
void Fresh(s32 bike) {
    zp2test::ClearWatchedCalls();
    sUpdates = 0;
    sSceneFlagInSpawners = 1;
    std::memset(D_801822E0, 0, sizeof D_801822E0);
    std::memset(D_80182280, 0, sizeof D_80182280);
    D_800B3320 = bike;
    D_8017C950 = 1;
    // Every slot starts out holding something, to see what a kind clears.
    for (u32* slot : {&D_8018D6B4, &D_8018D6B8, &D_8018D6BC, &D_8018D6C0, &D_8018D6C4, &D_8018D6C8, &D_8018D6CC,
                      &D_8018D6D0, &D_8018D6D4, &D_8018D6D8, &D_8018D6DC, &D_8018D700, &D_8018D708, &D_8018D714,
                      &D_8018D6E8, &D_8018D6EC, &D_8018D6F0, &D_8018D6F4})
        *slot = 0xDEAD;
}

}  // namespace

// Bike 15 is entry 2 of the second group of 13: the load call and the loaded flag use 2, while the
// model goes into table entry 15 as 0x202.
TEST(SceneAssets, TheTitleSetReservesItsResourcesAndOnlyTheSelectedBike) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        Fresh(13 + 2);
        func_8009F528(21);
        CHILD_CHECK(check, (Firsts("func_800DA858") == std::vector<int64_t>{88, 95, 94}));
        // The block is reserved now, but D_8018D714 stays 0 until the data has been read into it
        // by the second half.
        CHILD_CHECK_EQ(check, D_8018D710, ArchiveBlock(11));
        CHILD_CHECK_EQ(check, D_8018D714, 0u);
        CHILD_CHECK_EQ(check, Firsts("func_80063A3C").size(), 0u);  // nothing loaded at once
        CHILD_CHECK(check, (Firsts("func_800AE368") == std::vector<int64_t>{2}));
        CHILD_CHECK_EQ(check, D_80182280[2], 1);
        for (int i = 0; i < 26; ++i) CHILD_CHECK_EQ(check, D_801822E0[i], i == 15 ? 0x202u : 0u);
        // These held 0xDEAD before the call, so 0 means the kind cleared them and did not merely
        // skip them.
        for (u32 slot : {D_8018D6B4, D_8018D6B8, D_8018D6BC, D_8018D6C0, D_8018D6C4, D_8018D700, D_8018D708})
            CHILD_CHECK_EQ(check, slot, 0u);
        CHILD_CHECK_EQ(check, Firsts("func_800ABA58").size(), 0u);
        // The loading thread's half.
        zp2test::ClearWatchedCalls();
        // Takes no kind: it works from what func_8009F528 reserved, which is why it has to run
        // after it.
        func_8009FC8C();
        CHILD_CHECK(check, (Firsts("func_800DA87C") == std::vector<int64_t>{88, 95, 94}));
        CHILD_CHECK_EQ(check, D_8018D6CC, 0xD1000u + 88);
        CHILD_CHECK_EQ(check, D_8018D6D8, 0xD1000u + 95);
        CHILD_CHECK_EQ(check, D_8018D6DC, 0xD1000u + 94);
        // The second half reads entry 11 and then publishes the address already held in
        // D_8018D710.
        CHILD_CHECK_EQ(check, D_8018D714, ArchiveBlock(11));
        CHILD_CHECK(check, (Firsts("func_80063A3C") == std::vector<int64_t>{11}));
        CHILD_CHECK_EQ(check, D_8018D6B4 + D_8018D6C0 + D_8018D700, 0u);
        // A second load with the model in place loads nothing again.
        zp2test::ClearWatchedCalls();
        // Fresh is not called in between, so D_80182280[2] is still 1 and the model load is
        // skipped.
        func_8009F528(21);
        CHILD_CHECK_EQ(check, Firsts("func_800AE368").size(), 0u);
        return check.Failures();
    });
    // The checks run in a child whose exit code is the number returned by Failures, so its error
    // text is attached here.
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Kind 20 splits its archive entries: 161, 107 and 96 are read at once, while 166 and 133 are only
// reserved and reach D_8018D700 and D_8018D708 through the second half.
TEST(SceneAssets, TheMenuSetsReserveLoadAndPublishTheirSlots) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        Fresh(4);
        func_8009F528(20);
        CHILD_CHECK(check, (Firsts("func_800DA858") == std::vector<int64_t>{75, 72, 74, 73, 1, 89, 91}));
        CHILD_CHECK(check, (Firsts("func_80063A3C") == std::vector<int64_t>{161, 107, 96}));
        CHILD_CHECK_EQ(check, D_8018D6F8, ArchiveBlock(161));
        CHILD_CHECK_EQ(check, D_8018D6E0, ArchiveBlock(107));
        CHILD_CHECK_EQ(check, D_8018D6E4, ArchiveBlock(96));
        CHILD_CHECK_EQ(check, D_8018D6FC, ArchiveBlock(166));
        CHILD_CHECK_EQ(check, D_8018D704, ArchiveBlock(133));
        CHILD_CHECK_EQ(check, D_8018D710, 0u);
        CHILD_CHECK_EQ(check, D_801822E0[4], 0x104u);
        CHILD_CHECK_EQ(check, D_8018D6B4, 0u);
        zp2test::ClearWatchedCalls();
        func_8009FC8C();
        CHILD_CHECK(check, (Firsts("func_800DA87C") == std::vector<int64_t>{75, 72, 74, 73, 1, 89, 91}));
        CHILD_CHECK_EQ(check, D_8018D6B4, 0xD1000u + 75);
        CHILD_CHECK_EQ(check, D_8018D6B8, 0xD1000u + 72);
        CHILD_CHECK_EQ(check, D_8018D6BC, 0xD1000u + 74);
        CHILD_CHECK_EQ(check, D_8018D6C0, 0xD1000u + 73);
        // Resource 73 fills two slots, one from each of its words.
        CHILD_CHECK_EQ(check, D_8018D6C4, 0xD2000u + 73);
        CHILD_CHECK_EQ(check, D_8018D6C8, zp2test::TestWord(0x20000 + 16));  // the table itself
        CHILD_CHECK_EQ(check, D_8018D6D0, 0xD1000u + 89);
        CHILD_CHECK_EQ(check, D_8018D6D4, 0xD1000u + 91);
        CHILD_CHECK_EQ(check, D_8018D700, ArchiveBlock(166));
        CHILD_CHECK_EQ(check, D_8018D708, ArchiveBlock(133));
        // Nothing was reserved in D_8018D710 for this kind, so its published partner stays empty.
        CHILD_CHECK_EQ(check, D_8018D714, 0u);
        CHILD_CHECK_EQ(check, D_8018D6CC, 0u);

        Fresh(4);
        func_8009F528(22);
        CHILD_CHECK(check, (Firsts("func_800DA858") == std::vector<int64_t>{88}));
        CHILD_CHECK(check, (Firsts("func_80063A3C") == std::vector<int64_t>{76}));
        CHILD_CHECK_EQ(check, D_8018D70C, ArchiveBlock(76));
        // The load of kind 20 above left blocks in D_8018D6FC and D_8018D704 and Fresh does not
        // touch them, so a sum of 0 shows that kind 22 clears them.
        CHILD_CHECK_EQ(check, D_8018D6FC + D_8018D704 + D_8018D710, 0u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Kinds 19 and 23 both build the race world; 23 adds the scenery lists, the front-end resources
// and the bikes, while 19 leaves those slots as they were.
TEST(SceneAssets, EverythingMakesTheRaceWorldExtrasAndEveryBike) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        for (s32 kind : {19, 23}) {
            check.Case("kind " + std::to_string(kind));
            Fresh(0);
            D_80173C28 = 2;
            D_800B39B0 = 5;
            // Marks model 7 as loaded beforehand, so that the load of all the bikes has one to
            // skip.
            D_80182280[7] = 1;
            func_8009F528(kind);
            CHILD_CHECK(check, (Firsts("func_800ABA58") == std::vector<int64_t>{1}));
            CHILD_CHECK(check, (Firsts("func_800A9AE8") == std::vector<int64_t>{1}));
            CHILD_CHECK(check, (Firsts("func_800A6C30") == std::vector<int64_t>{1}));
            CHILD_CHECK_EQ(check, D_80173C28, 0);
            CHILD_CHECK_EQ(check, D_8018D628, D_800B2D68);
            // The new object is stepped 60 times during the load itself.
            CHILD_CHECK_EQ(check, sUpdates, 60);
            const auto billboards = Firsts("func_8009B928");
            CHILD_CHECK_EQ(check, billboards.size(), 4u);
            for (int64_t row : billboards) CHILD_CHECK_EQ(check, u32(row), GameWord(&D_80096880));
            const auto plumes = zp2test::WatchedCalls("func_8009C9D0");
            CHILD_CHECK(check, plumes.size() == 1 && plumes[0].args == (std::vector<uint64_t>{3, 7, 1, 0x10000}));
            CHILD_CHECK(check, (Firsts("func_800A92A8") == std::vector<int64_t>{GameWord(&D_800968A0)}));
            // The flag was up in all the spawner calls and is down again when the load returns.
            CHILD_CHECK_EQ(check, sSceneFlagInSpawners, 1);
            CHILD_CHECK_EQ(check, D_800B2A20, 0);
            CHILD_CHECK_EQ(check, D_800B39B0, 0);
            const bool all = kind == 23;
            CHILD_CHECK_EQ(check, D_8018D6E8, all ? ListOf(0x10064) : 0xDEADu);
            CHILD_CHECK_EQ(check, D_8018D6EC, all ? ListOf(0x10065) : 0xDEADu);
            CHILD_CHECK_EQ(check, D_8018D6F0, all ? ListOf(0x10068) : 0xDEADu);
            CHILD_CHECK_EQ(check, D_8018D6F4, all ? ListOf(0x10067) : 0xDEADu);
            if (!all) {
                CHILD_CHECK_EQ(check, Firsts("func_800DA858").size(), 0u);
                CHILD_CHECK_EQ(check, D_8018D6B4, 0xDEADu);
                continue;
            }
            // The seven resources of kind 20 come first, then 88, 95 and 94 as in kind 21. Kind 22
            // also uses 88, which is reserved just once here.
            CHILD_CHECK(check,
                        (Firsts("func_800DA858") == std::vector<int64_t>{75, 72, 74, 73, 1, 89, 91, 88, 95, 94}));
            CHILD_CHECK_EQ(check, D_8018D710, ArchiveBlock(11));
            CHILD_CHECK_EQ(check, D_8018D70C, ArchiveBlock(76));
            for (int i = 0; i < 13; ++i) {
                CHILD_CHECK_EQ(check, D_801822E0[i], 0x100u + u32(i));
                // Entry 13, the first of the second group, is left at 0, whereas entry 14 holds
                // 0x201.
                CHILD_CHECK_EQ(check, D_801822E0[i + 13], i == 0 ? 0u : 0x200u + u32(i));
                CHILD_CHECK_EQ(check, D_80182280[i], 1);
            }
            std::vector<int64_t> riders = Firsts("func_800AE368");
            std::vector<int64_t> want = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12};  // 7 was loaded
            CHILD_CHECK(check, riders == want);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A null slot in a case means that no list may be requested: track 5 loads its list with one view
// and none with two.
TEST(SceneAssets, TrackKindsLoadTheirSceneryModelInOneViewOnly) {
    struct Case {
        s32 track, views;
        u32* slot;
        u32 id;
    };
    const std::vector<Case> cases = {{5, 1, &D_8018D6E8, 0x10064}, {5, 2, nullptr, 0},
                                     {3, 1, &D_8018D6EC, 0x10065}, {8, 1, &D_8018D6F0, 0x10068},
                                     {1, 1, &D_8018D6F4, 0x10067}, {0, 1, nullptr, 0},
                                     {18, 1, nullptr, 0},          {24, 1, nullptr, 0}};
    auto r = zp2test::RunGameThread([&] {
        zp2test::GameCore core;
        ChildChecks check;
        for (const Case& c : cases) {
            check.Case("track " + std::to_string(c.track) + " views " + std::to_string(c.views));
            Fresh(0);
            // Has to follow Fresh, which sets the view count back to 1.
            D_8017C950 = c.views;
            func_8009F528(c.track);
            const auto ids = Firsts("func_800ABE68");
            CHILD_CHECK_EQ(check, ids.size(), c.slot ? 1u : 0u);
            if (c.slot != nullptr) CHILD_CHECK_EQ(check, *c.slot, ListOf(c.id));
            // The slots that don't belong to the track keep 0xDEAD, so a track load leaves them
            // alone instead of clearing them.
            for (u32* s : {&D_8018D6E8, &D_8018D6EC, &D_8018D6F0, &D_8018D6F4})
                if (s != c.slot) CHILD_CHECK_EQ(check, *s, 0xDEADu);
            CHILD_CHECK_EQ(check, Firsts("func_800DA858").size() + Firsts("func_800ABA58").size(), 0u);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}
