// The real timer with real game threads: retrace messages arrive and wake a
// game thread waiting for them. Nothing here measures speed; the waits are
// only bounded.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "port/ultra/retrace.h"
#include "port/ultra/ultra64.h"
#include "port/ultra/ultra_link.h"
#include "tests/support/child_process.h"

namespace {

uint32_t Addr(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

uint32_t sQueue[6], sMessages[8], sBlock[128];
std::mutex sM;
std::condition_variable sCv;
int sWoken = 0;
uint32_t sLast = 0;

void Waiter(uint32_t) {
    for (int i = 0; i < 3; ++i) {
        uint32_t m = 0;
        func_8007CD08(Addr(sQueue), Addr(&m), 1);
        std::lock_guard<std::mutex> l(sM);
        ++sWoken;
        sLast = m;
        sCv.notify_all();
    }
}

TEST(RetraceTimer, MessagesWakeTheGameThread) {
    auto r = zp2test::RunInChild([] {
        zp2_test_prestart();
        func_8007BCD8(Addr(sQueue), Addr(sMessages), 8);
        func_800872A8(Addr(sQueue), 0x1234, 1);
        func_8007BD08(Addr(sBlock), 3, Addr(reinterpret_cast<void*>(&Waiter)), 0, 0, 10);
        func_8007D0E8(Addr(sBlock));
        if (func_80086DD8(254) != 0) return 2;
        if (func_80086DD8(254) != 1) return 3;  // started once only
        std::unique_lock<std::mutex> l(sM);
        if (!sCv.wait_for(l, std::chrono::seconds(30), [] { return sWoken == 3; })) return 4;
        if (sLast != 0x1234) return 5;
        return gRetraces.load() >= 3 ? 0 : 6;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Each retrace sends the registered retrace message when its number is a
// multiple of the interval, and event 7 every time.
uint32_t sViQueue[6], sViSlots[8], sEvQueue[6], sEvSlots[8], sGot;
int Drain(uint32_t* queue, uint32_t want) {
    int n = 0;
    while (func_8007CD08(Addr(queue), Addr(&sGot), 0) == 0) n += sGot == want ? 1 : 100;
    return n;
}

TEST(RetraceTimer, MessageEveryIntervalthRetraceAndEventSevenOnEach) {
    struct Case {
        uint32_t interval;
        int messages;  // over retraces 1 to 6
    } cases[] = {{1, 6}, {2, 3}, {3, 2}, {4, 1}, {0, 0}};
    for (auto c : cases) {
        auto r = zp2test::RunInChild([c] {
            func_8007BCD8(Addr(sViQueue), Addr(sViSlots), 8);
            func_8007BCD8(Addr(sEvQueue), Addr(sEvSlots), 8);
            func_800872A8(Addr(sViQueue), 0x1234, c.interval);
            func_8007CF98(7, Addr(sEvQueue), 0x77);
            for (uint32_t n = 1; n <= 6; ++n) Zp2RetraceSends(n);
            CHILD_EXPECT_EQ(Drain(sViQueue, 0x1234), c.messages);
            CHILD_EXPECT_EQ(Drain(sEvQueue, 0x77), 6);
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << "interval " << c.interval << "\n" << r.err;
    }
}

}  // namespace
