// The game heap over a fresh heap on a game thread: main-heap blocks, the two
// pools, the limit, marks and resets, and what reaches the heap hook.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "port/log/log.h"
#include "port/romdata/fill.h"
#include "port/romdata/romdata.h"
#include "tests/support/call_watch.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

// Drives the heap functions on a game thread in a child process and checks the seven heap words,
// the returned address and the calls that reach this hook. Each table case starts from a reset
// heap, arranges its words, takes a snapshot, acts and takes another, so a change in a word the
// case did not expect fails as well. Two further tests check the memory that pool set-up writes
// and how a pool block retires a loaded overlay.
ZP2_WATCH(void, zp2_heap_alloc, (void* block, uint32_t size), (block, size))

namespace {

using zp2test::GameCore;

uint32_t Base() { return GameCore::HeapBase(); }
uint32_t Limit() { return GameCore::HeapLimit(); }
uint32_t Pool() { return zp2test::TestWord(0x10000); }
uint32_t Pool2() { return zp2test::TestWord(0x20000); }

// Every heap word, and the hook calls as (block, size).
struct HeapState {
    // Now() fills these by position, so the order here must match its braces. The bytes left are
    // raw words: a negative count compares as a large unsigned value.
    uint32_t top, base, pool, poolLeft, pool2, pool2Left, mark;
    std::vector<std::pair<uint32_t, uint32_t>> hook;
};
HeapState Now() {
    HeapState s{D_80090CF8, D_80090CFC, D_80090D00, D_80090D04, D_80090D08, D_80090D0C, D_80090D10, {}};
    for (const zp2test::WatchedCall& c : zp2test::WatchedCalls("zp2_heap_alloc"))
        s.hook.emplace_back(uint32_t(c.args[0]), uint32_t(c.args[1]));
    return s;
}

// One scenario of the table. want receives the snapshot taken after arrange, so it edits just what
// act should change. Where it edits nothing, the case asserts that the call moved no word and told
// the hook nothing.
struct HeapCase {
    const char* name;
    std::function<void()> arrange;         // on the fresh heap
    std::function<uint32_t()> act;         // its result is checked
    std::function<uint32_t()> result;      // expected result
    std::function<void(HeapState&)> want;  // the fresh state, changed as expected
};

void Top(uint32_t v) { D_80090CF8 = v; }
// A pool exists while its address is nonzero, even with 0 bytes left: it still answers a 0-byte
// request, and an empty second pool still supplies the free address.
void SetPool(uint32_t next, int32_t left) { D_80090D00 = next, D_80090D04 = uint32_t(left); }
void SetPool2(uint32_t next, int32_t left) { D_80090D08 = next, D_80090D0C = uint32_t(left); }
using Hook = std::vector<std::pair<uint32_t, uint32_t>>;

// Sizes round up to 16 before the fit is tested: 20 becomes 32, so a pool with 20 left passes the
// request on, while one with 32 left is emptied. func_8004D4A8 tries the first pool, then the
// second, then the main heap; func_8004D434 begins at the second pool. A refusal returns 0.
const std::vector<HeapCase>& Cases() {
    static const std::vector<HeapCase> cases = {
        {"0 bytes: the free address, the hook still told", [] {}, [] { return func_8004D434(0); }, Base,
         [](HeapState& s) { s.hook = Hook{{Base(), 0}}; }},
        {"20 bytes take 32", [] {}, [] { return func_8004D434(20); }, Base,
         [](HeapState& s) { s.top = Base() + 32, s.hook = Hook{{Base(), 32}}; }},
        {"a multiple of 16 stays", [] { Top(Base() + 0x40); }, [] { return func_8004D4A8(48); },
         [] { return Base() + 0x40; }, [](HeapState& s) { s.top = Base() + 0x70, s.hook = Hook{{Base() + 0x40, 48}}; }},
        {"a block ending at the limit is granted", [] { Top(Limit() - 32); }, [] { return func_8004D434(32); },
         [] { return Limit() - 32; }, [](HeapState& s) { s.top = Limit(), s.hook = Hook{{Limit() - 32, 32}}; }},
        {"16 bytes more is refused", [] { Top(Limit() - 32); }, [] { return func_8004D434(48); }, [] { return 0u; },
         [](HeapState&) {}},
        {"nothing left at the limit", [] { Top(Limit()); }, [] { return func_8004D4A8(1); }, [] { return 0u; },
         [](HeapState&) {}},
        // The console's 32-bit sums granted these and moved the top.
        {"a size near 2 GiB is refused", [] {}, [] { return func_8004D434(0x7FFFFFF8); }, [] { return 0u; },
         [](HeapState&) {}},
        {"a negative size is refused", [] {}, [] { return func_8004D434(-16); }, [] { return 0u; }, [](HeapState&) {}},
        {"the most negative size is refused", [] {}, [] { return func_8004D4A8(INT32_MIN); }, [] { return 0u; },
         [](HeapState&) {}},
        {"a negative size is refused by the pool", [] { SetPool(Pool(), 64); }, [] { return func_8004D4A8(-16); },
         [] { return 0u; }, [](HeapState&) {}},
        {"a pool never grants past its bytes", [] { SetPool(Pool(), INT32_MAX); },
         [] { return func_8004D4A8(0x7FFFFFF8); }, [] { return 0u; }, [](HeapState&) {}},
        {"a pool with 32 left serves 20 bytes", [] { SetPool(Pool(), 32); }, [] { return func_8004D4A8(20); }, Pool,
         [](HeapState& s) { s.pool = Pool() + 32, s.poolLeft = 0, s.hook = Hook{{Pool(), 32}}; }},
        {"a pool with 20 left sends 20 bytes to the heap", [] { SetPool(Pool(), 20); },
         [] { return func_8004D4A8(20); }, Base, [](HeapState& s) { s.top = Base() + 32, s.hook = Hook{{Base(), 32}}; }},
        {"0 bytes from a pool", [] { SetPool(Pool(), 0); }, [] { return func_8004D4A8(0); }, Pool,
         [](HeapState& s) { s.hook = Hook{{Pool(), 0}}; }},
        {"the main allocation never takes the pool", [] { SetPool(Pool(), 64); }, [] { return func_8004D434(16); },
         Base, [](HeapState& s) { s.top = Base() + 16, s.hook = Hook{{Base(), 16}}; }},
        {"the second pool serves the main allocation", [] { SetPool2(Pool2(), 32); },
         [] { return func_8004D434(20); }, Pool2,
         [](HeapState& s) { s.pool2 = Pool2() + 32, s.pool2Left = 0, s.hook = Hook{{Pool2(), 32}}; }},
        {"the pool comes before the second pool", [] { SetPool(Pool(), 16), SetPool2(Pool2(), 16); },
         [] { return func_8004D4A8(16); }, Pool,
         [](HeapState& s) { s.pool = Pool() + 16, s.poolLeft = 0, s.hook = Hook{{Pool(), 16}}; }},
        {"an empty pool falls through to the second", [] { SetPool(Pool(), 0), SetPool2(Pool2(), 16); },
         [] { return func_8004D4A8(16); }, Pool2,
         [](HeapState& s) { s.pool2 = Pool2() + 16, s.pool2Left = 0, s.hook = Hook{{Pool2(), 16}}; }},
        {"a second pool with 20 left sends 20 bytes to the heap", [] { SetPool2(Pool2(), 20); },
         [] { return func_8004D434(20); }, Base, [](HeapState& s) { s.top = Base() + 32, s.hook = Hook{{Base(), 32}}; }},
        {"a refused second-pool size is refused by the heap too", [] { SetPool2(Pool2(), INT32_MAX); },
         [] { return func_8004D434(0x7FFFFFF8); }, [] { return 0u; }, [](HeapState&) {}},
        {"the free address is the top", [] { Top(Base() + 0x50); }, [] { return func_8004D380(); },
         [] { return Base() + 0x50; }, [](HeapState&) {}},
        {"the free address is the second pool's", [] { SetPool2(Pool2(), 0); }, [] { return func_8004D380(); }, Pool2,
         [](HeapState&) {}},
        {"back to the mark", [] { Top(Base() + 0x100); },
         [] {
             // Saves the top, Base() + 0x100, as the mark. The two blocks move the top to 0x140
             // and then 0x150, and func_8004D344 takes both back at once.
             func_8004D330();
             func_8004D434(64);
             func_8004D434(16);
             func_8004D344();
             return D_80090CF8;
         },
         [] { return Base() + 0x100; },
         [](HeapState& s) {
             // Going back leaves the mark set, so both words end equal. The hook list still holds
             // the two blocks, because their release is not reported.
             s.top = s.mark = Base() + 0x100;
             s.hook = Hook{{Base() + 0x100, 64}, {Base() + 0x140, 16}};
         }},
        {"a reset goes to the base when it is set", [] { D_80090CFC = Base() + 0x200, Top(Base() + 0x500); },
         [] {
             // The base word decides, not the top: 0x500 drops to 0x200 and the base stays set.
             func_8004D358();
             return D_80090CF8;
         },
         [] { return Base() + 0x200; }, [](HeapState& s) { s.base = s.top = Base() + 0x200; }},
        {"a reset without a base goes to the default base", [] { Top(Base() + 0x500); },
         [] {
             func_8004D358();
             return D_80090CF8;
         },
         Base, [](HeapState& s) { s.top = Base(); }},
        {"removing the pool", [] { SetPool(Pool(), 64); },
         [] {
             // The address and the count must both go: with the count alone cleared, the pool
             // would still answer requests for 0 bytes.
             func_8004D420();
             return D_80090D00;
         },
         [] { return 0u; }, [](HeapState& s) { s.pool = s.poolLeft = 0; }},
    };
    return cases;
}

TEST(GameHeap, Cases) {
    auto r = zp2test::RunGameThread([] {
        zp2test::ChildChecks check;
        for (const HeapCase& c : Cases()) {
            check.Case(c.name);
            // The cases share one child, so tops, pools and marks of the previous case would leak
            // into this one. Clearing the recorded calls leaves the list to what act causes.
            GameCore::ResetHeap();
            zp2test::ClearWatchedCalls();
            c.arrange();
            HeapState want = Now();
            c.want(want);
            CHILD_CHECK_EQ(check, c.act(), c.result());
            HeapState got = Now();
            CHILD_CHECK_EQ(check, got.top, want.top);
            CHILD_CHECK_EQ(check, got.base, want.base);
            CHILD_CHECK_EQ(check, got.pool, want.pool);
            CHILD_CHECK_EQ(check, got.poolLeft, want.poolLeft);
            CHILD_CHECK_EQ(check, got.pool2, want.pool2);
            CHILD_CHECK_EQ(check, got.pool2Left, want.pool2Left);
            CHILD_CHECK_EQ(check, got.mark, want.mark);
            CHILD_CHECK(check, got.hook == want.hook);
        }
        // The failure count becomes the child's exit code, so 0 means that all cases passed.
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GameHeap, PoolSetUpZeroesTheAreaAndAlignsItsStart) {
    struct SetUp {
        uint32_t offset;
        int32_t size;
        uint32_t next;  // offset
        int32_t left;
        uint32_t zeroTo;  // offset of the first byte left alone
    };
    // In the first row 0x1004 rounds up to 0x1010, which costs 12 of the 256 bytes and leaves 244.
    // Zeroing follows the area as given and not the aligned pool, so it covers 0x1004 up to
    // 0x1104.
    static const SetUp kSetUps[] = {
        {0x1004, 256, 0x1010, 244, 0x1104},
        {0x1000, 256, 0x1000, 256, 0x1100},
        {0x100C, 0, 0x1010, -4, 0x100C},  // nothing zeroed; too small to serve
    };
    auto r = zp2test::RunGameThread([] {
        GameCore core;
        zp2test::ChildChecks check;
        uint8_t* area = GamePtr<uint8_t>(zp2test::TestWord(0));
        for (const SetUp& s : kSetUps) {
            check.Case(std::to_string(s.offset).c_str());
            // Fills 0xF00 up to 0x1200, past both ends of each area in the table, so a zero
            // written one byte too early or too late shows.
            std::memset(area + 0xF00, 0xAA, 0x300);
            func_8004D3A8(zp2test::TestWord(s.offset), s.size);
            CHILD_CHECK_EQ(check, D_80090D00, zp2test::TestWord(s.next));
            // Read as signed because alignment can cost more than the area holds: 0 bytes at
            // 0x100C leave -4.
            CHILD_CHECK_EQ(check, int32_t(D_80090D04), s.left);
            CHILD_CHECK_EQ(check, area[s.offset - 1], 0xAA);
            for (uint32_t o = s.offset; o < s.zeroTo; ++o) CHILD_CHECK_EQ(check, area[o], 0);
            CHILD_CHECK_EQ(check, area[s.zeroTo], 0xAA);
        }
        // The aligned pool serves whole blocks within its bytes; then the heap takes over.
        func_8004D3A8(zp2test::TestWord(0x1004), 256);
        // 240 bytes fit in the 244 and leave 4. The next request rounds from 1 up to 16, no longer
        // fits, and gets the start of the main heap.
        CHILD_CHECK_EQ(check, func_8004D4A8(240), zp2test::TestWord(0x1010));
        CHILD_CHECK_EQ(check, func_8004D4A8(1), GameCore::HeapBase());
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

std::vector<std::string> sLines;
void Capture(const char* text, size_t length, void*) { sLines.emplace_back(text, length); }

TEST(GameHeap, TheFirstPoolBlockInTheFrontEndOverlayRetiresIt) {
    auto r = zp2test::RunGameThread([] {
        GameCore core;
        void* area = zp2_n64_to_pc(kOverlays[1].start);
        CHILD_EXPECT_EQ(zp2_overlay_load(area, kOverlays[1].loadSize), 1);
        // Attached after the load, so lines logged by loading are not counted.
        Zp2SetLogSink(Capture, nullptr);
        CHILD_EXPECT(func_8004D434(64) != 0);
        CHILD_EXPECT(sLines.empty());  // a main-heap block is no overlay's
        // Lays the pool over the loaded overlay's memory. The log line is due once for the two
        // blocks that follow, since the second finds the overlay already retired.
        func_8004D3A8(GameWord(area), 202880);
        CHILD_EXPECT_EQ(func_8004D4A8(64), GameWord(area));
        CHILD_EXPECT_EQ(func_8004D4A8(64), GameWord(area) + 64);
        Zp2SetLogSink(nullptr, nullptr);
        CHILD_EXPECT_EQ(sLines.size(), 1u);
        CHILD_EXPECT(sLines[0] == "[zp2] overlay 800B55C0's area is heap now\n");
        CHILD_EXPECT(!Zp2OverlayLive(1));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
