// The item refill and pickup mix hooks with no game: the asset-set loader is
// a fake that takes a set size from arena 2 when it has room, the random
// numbers are the test's answers, test mode is the test's switch.
#include "port/menu/cheat_pool.h"
#include "port/menu/menu_hooks.h"
#include "port/menu/menu_shared.h"
#include "tests/support/call_watch.h"
#include "tests/support/log_capture.h"
#include "zp2_data.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace {

int gTestMode = 0;
// Bytes the fake loader takes for a set. A test raises it to make the pool run out partway through
// a load.
uint32_t gLoadSize = 0x100;

struct Load {
    // The set asked for, then the arena's next address and bytes left as they stood before this
    // load took its share.
    uint32_t code, next, left;
};
std::vector<Load> gLoads;

}  // namespace

extern "C" {
// The __wrap_ prefix belongs to the linker's wrap option, which sends calls to zp2_test_mode here.
int __wrap_zp2_test_mode() { return gTestMode; }

u32 func_800EAFE8(u32 set) {
    // Logged before anything is taken, so an entry shows the arena the hook had set up. A set that
    // doesn't fit is logged too, and leaves both arena values alone.
    gLoads.push_back({set, D_80090D00, D_80090D04});
    if (D_80090D04 >= gLoadSize) {
        D_80090D00 += gLoadSize;
        D_80090D04 -= gLoadSize;
    }
    return 1;
}
}

ZP2_FAKE(s32, func_80058940, (s32 n), (n))

namespace {

// Order matters: it is both the load order and the table the modes count in. Place 0 is 11, place
// 8 is 29 and place 19 is 15.
constexpr int kAll[20] = {11, 6, 13, 3, 19, 25, 18, 24, 29, 21, 28, 14, 22, 20, 27, 17, 26, 23, 30, 15};
// Only compared and added to, never dereferenced, so the address need not be mapped.
constexpr uint32_t kArenaNext = 0x80300000, kArenaLeft = 0x1234;

class ItemHooks : public ::testing::Test {
protected:
    // The hooks keep their state in globals that outlive a test, so the arena, settings, answers
    // and pool are all put back to a known start here.
    void SetUp() override {
        gTestMode = 0;
        gLoadSize = 0x100;
        gLoads.clear();
        zp2test::ClearWatchedCalls();
        zp2test::SetAnswers("func_80058940", {});
        D_80092B80 = 0;
        D_80090D00 = kArenaNext;
        D_80090D04 = kArenaLeft;
        zp2menu::sRefillMode = zp2menu::sRefillItem = zp2menu::sPickupMix = zp2menu::sPickupMixLoaded = 0;
        zp2_cheat_pool_reset();
    }
    // The hooks point the arena at their pool while they load. Both values have to come back, or
    // later loads would go on in the pool.
    void ExpectArenaRestored() {
        EXPECT_EQ(D_80090D00, kArenaNext);
        EXPECT_EQ(D_80090D04, kArenaLeft);
    }
};

TEST_F(ItemHooks, RefillCountAndWeaponByMode) {
    struct Case {
        int mode, item, demo, test, index, count, weapon;
    };
    // The index wraps in both directions. Mode 1 has 9 weapons, so 9 becomes 0 (code 11) and -1
    // becomes 8 (code 29); in mode 2, -21 wraps to 19 (code 15). Mode 4 ignores the index and
    // takes the item's place in kAll. An item outside 0 to 19 or an unknown mode gives count 0 and
    // weapon 60.
    const Case cases[] = {
        {1, 0, 0, 0, 9, 9, 11},   {1, 0, 0, 0, -1, 9, 29},  {1, 0, 0, 0, 8, 9, 29},    {2, 0, 0, 0, 19, 20, 15},
        {2, 0, 0, 0, 20, 20, 11}, {2, 0, 0, 0, -21, 20, 15}, {3, 0, 0, 0, 4, 3, 30},   {3, 0, 0, 0, 0, 3, 23},
        {4, 19, 0, 0, 0, 1, 15},  {4, 19, 0, 0, 12345, 1, 15}, {4, 19, 0, 0, -7, 1, 15}, {4, 0, 0, 0, 3, 1, 11},
        {4, 20, 0, 0, 0, 0, 60},  {4, -1, 0, 0, 0, 0, 60},  {7, 0, 0, 0, 0, 0, 60},    {-1, 0, 0, 0, 0, 0, 60},
        {0, 0, 0, 0, 0, 0, 60},
        // The count is what the demo flag and test mode silence; the weapon does not look.
        {1, 0, 1, 0, 9, 0, 11},   {1, 0, 0, 1, 9, 0, 11},   {4, 19, 0, 2, 0, 0, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " item " << c.item << " index " << c.index
                                        << " demo " << c.demo << " test " << c.test);
        zp2menu::sRefillMode = c.mode;
        zp2menu::sRefillItem = c.item;
        D_80092B80 = c.demo;
        gTestMode = c.test;
        EXPECT_EQ(zp2_refill_count(), c.count);
        EXPECT_EQ(zp2_refill_weapon(c.index), c.weapon);
    }
}

TEST_F(ItemHooks, RefillLoadFillsThePoolInItemOrderWhateverTheMode) {
    zp2_refill_load();
    ASSERT_EQ(gLoads.size(), 20u);
    const uint32_t base = gLoads[0].next;
    EXPECT_NE(base, kArenaNext);
    EXPECT_EQ(base % 16, 0u);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(gLoads[i].code, static_cast<uint32_t>(kAll[i]));
        EXPECT_EQ(gLoads[i].next, base + 0x100u * i);
        // The pool starts with 0x80000 bytes. The last of the 20 loads has 19 * 0x100 = 0x1300
        // taken before it and sees 0x7ED00 left.
        EXPECT_EQ(gLoads[i].left, 0x80000u - 0x100u * i);
    }
    ExpectArenaRestored();

    // A second load adds up; a reset empties the pool.
    gLoads.clear();
    zp2_refill_load();
    ASSERT_EQ(gLoads.size(), 20u);
    EXPECT_EQ(gLoads[0].next, base + 20 * 0x100u);
    ExpectArenaRestored();
    zp2_cheat_pool_reset();
    gLoads.clear();
    zp2_refill_load();
    ASSERT_FALSE(gLoads.empty());
    EXPECT_EQ(gLoads[0].next, base);
    EXPECT_EQ(gLoads[0].left, 0x80000u);
}

TEST_F(ItemHooks, ALoadThatFallsBackLeavesThePoolsUse) {
    // Two loads use 0x60000 of the 0x80000 bytes, so the third finds 0x20000 left, which is less
    // than it needs.
    gLoadSize = 0x30000;  // two fit, the rest go to the other heap
    zp2_refill_load();
    ASSERT_EQ(gLoads.size(), 20u);
    const uint32_t base = gLoads[0].next;
    EXPECT_EQ(gLoads[1].next, base + 0x30000);
    EXPECT_EQ(gLoads[2].next, base + 0x60000);
    EXPECT_EQ(gLoads[2].left, 0x20000u);
    // Loads that don't fit take nothing from the pool, so the twentieth sees the same next address
    // as the third.
    EXPECT_EQ(gLoads[19].next, base + 0x60000);
    ExpectArenaRestored();
}

TEST_F(ItemHooks, NothingLoadsInADemoRaceOrInTestMode) {
    D_80092B80 = 1;
    zp2_refill_load();
    D_80092B80 = 0;
    gTestMode = 1;
    zp2_refill_load();
    EXPECT_TRUE(gLoads.empty());
    ExpectArenaRestored();
}

TEST_F(ItemHooks, MixOnALoopingListCyclesTheMixFromARandomPlace) {
    zp2menu::sPickupMix = 2;
    for (int r : {0, 1, 2}) {
        SCOPED_TRACE(r);
        gLoads.clear();
        zp2test::SetAnswers("func_80058940", {static_cast<uint64_t>(r)});
        int16_t own[] = {3, 6, -1};
        uint8_t position = 255;
        const int16_t* list = zp2_pickup_mix(own, &position);
        ASSERT_NE(list, nullptr);
        EXPECT_NE(list, own);
        EXPECT_EQ(std::vector<int16_t>(list, list + 4), (std::vector<int16_t>{18, 24, 29, -1}));
        // One less than the random place: 1 gives 0 and 2 gives 1, while 0 wraps in the byte to
        // 255, the value the caller started with.
        EXPECT_EQ(position, static_cast<uint8_t>(r - 1));
        EXPECT_EQ(own[0], 3);  // the track's list stays as it was
        EXPECT_EQ(zp2menu::sPickupMixLoaded, 2);
        ASSERT_EQ(gLoads.size(), 3u);
        EXPECT_EQ(gLoads[0].code, 18u);
        EXPECT_EQ(gLoads[2].code, 29u);
        ExpectArenaRestored();
    }
    auto calls = zp2test::WatchedCalls("func_80058940");
    ASSERT_FALSE(calls.empty());
    // The random number is asked for with the mix's length, 3, as its bound.
    EXPECT_EQ(calls[0].args[0], 3u);
}

TEST_F(ItemHooks, MixOnAGiveOnceListGivesOneOfItsCodesOnce) {
    zp2menu::sPickupMix = 3;
    // Answer 19 picks the last of the 20 codes, 15, and answer 0 picks the first, 11.
    zp2test::SetAnswers("func_80058940", {19, 0});
    int16_t own[] = {5, -2};
    uint8_t position = 255;
    int16_t* first = zp2_pickup_mix(own, &position);
    EXPECT_EQ(first[0], 15);
    EXPECT_EQ(first[1], -2);
    EXPECT_EQ(position, 255);
    EXPECT_EQ(zp2test::WatchedCalls("func_80058940")[0].args[0], 20u);

    // 256 lists in turn, then the oldest again; each still a valid list.
    std::vector<int16_t*> lists{first};
    // Together with the first call this makes 257 lists, so the last one must come back to the
    // first one's storage.
    for (int i = 1; i < 257; ++i) lists.push_back(zp2_pickup_mix(own, &position));
    EXPECT_EQ(lists[256], lists[0]);
    EXPECT_NE(lists[255], lists[0]);
    EXPECT_EQ(lists[1][0], 11);
    EXPECT_EQ(lists[1][1], -2);
    EXPECT_EQ(lists[0][0], 11);  // reused by pod 257
}

TEST_F(ItemHooks, OffADemoRaceOrTestModeLeaveTheListAsItIs) {
    int16_t own[] = {3, -1};
    uint8_t position = 255;
    EXPECT_EQ(zp2_pickup_mix(own, &position), own);
    EXPECT_EQ(zp2menu::sPickupMixLoaded, 0);
    zp2menu::sPickupMix = 1;
    // The mix is switched on from here, so it is the demo flag, and then test mode, that keeps the
    // list unchanged.
    D_80092B80 = 1;
    EXPECT_EQ(zp2_pickup_mix(own, &position), own);
    EXPECT_EQ(zp2menu::sPickupMixLoaded, 0);
    D_80092B80 = 0;
    gTestMode = 2;
    EXPECT_EQ(zp2_pickup_mix(own, &position), own);
    EXPECT_EQ(zp2menu::sPickupMixLoaded, 0);
    EXPECT_EQ(position, 255);
    EXPECT_TRUE(gLoads.empty());
    gTestMode = 0;
    // The same call with both flags clear does swap the list, which shows that the flags were what
    // held it back.
    EXPECT_NE(zp2_pickup_mix(own, &position), own);
    EXPECT_EQ(zp2menu::sPickupMixLoaded, 1);
}

// 64 entries ending where an unreadable page begins.
class UnendedList {
public:
    UnendedList() {
        page_ = sysconf(_SC_PAGESIZE);
        base_ = static_cast<uint8_t*>(mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        // Reading one entry past the list faults at once, so a scan that runs too far crashes the
        // test instead of passing by luck.
        mprotect(base_ + page_, page_, PROT_NONE);
        list_ = reinterpret_cast<int16_t*>(base_ + page_) - 64;
        // 6 is neither -1 nor -2, the two values that end a list.
        for (int i = 0; i < 64; ++i) list_[i] = 6;
    }
    ~UnendedList() { munmap(base_, 2 * page_); }
    int16_t* list() { return list_; }

private:
    long page_;
    uint8_t* base_;
    int16_t* list_;
};

TEST_F(ItemHooks, AListWithNoEndIsLeftAsItIsAndToldOncePerRaceLoad) {
    zp2menu::sPickupMix = 2;
    UnendedList pod;
    uint8_t position = 255;
    zp2test::LogCapture log;
    const std::string line = "[zp2] pickups: a pod's list has no end; left as it is\n";
    EXPECT_EQ(zp2_pickup_mix(pod.list(), &position), pod.list());
    EXPECT_EQ(zp2_pickup_mix(pod.list(), &position), pod.list());
    // A null list comes straight back and adds no line to the log.
    EXPECT_EQ(zp2_pickup_mix(nullptr, &position), nullptr);
    EXPECT_EQ(position, 255);
    EXPECT_EQ(log.Text(), line);
    // The reset also lets the message be told again, so the next call logs a second line.
    zp2_cheat_pool_reset();
    EXPECT_EQ(zp2_pickup_mix(pod.list(), &position), pod.list());
    EXPECT_EQ(log.Text(), line + line);

    // The last entry the scan reads still ends the list.
    pod.list()[63] = -1;
    int16_t* mixed = zp2_pickup_mix(pod.list(), &position);
    EXPECT_NE(mixed, pod.list());
    // Mix 2 has three codes, so its end mark is at place 3.
    EXPECT_EQ(mixed[3], -1);
    EXPECT_EQ(log.Text(), line + line);
}

}  // namespace
