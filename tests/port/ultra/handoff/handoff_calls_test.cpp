// The SP task calls and the frame loop's side on the process's own hand-off,
// with the events reaching the game's queue.
#include <gtest/gtest.h>

#include "port/ultra/gfx_handoff.h"
#include "port/ultra/ultra64.h"
#include "tests/support/child_process.h"

namespace {

uint32_t Addr(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

uint32_t sQueue[6], sMessages[8], sTask[16], sList[4] = {0xDF000000, 0};

std::vector<uint32_t> Drain() {
    std::vector<uint32_t> got;
    static uint32_t m;  // the test's own stack lies above 4 GB
    while (func_8007CD08(Addr(sQueue), Addr(&m), 0) == 0) got.push_back(m);
    return got;
}

TEST(GfxCalls, TaskToTheMainThreadAndBack) {
    auto r = zp2test::RunInChild([] {
        func_8007BCD8(Addr(sQueue), Addr(sMessages), 8);
        func_8007CF98(4, Addr(sQueue), 4);
        func_8007CF98(9, Addr(sQueue), 9);
        sTask[0] = kSpTaskGfx;
        sTask[kSpTaskData / 4] = Addr(sList);
        sTask[kSpTaskSize / 4] = sizeof sList;
        func_80086BD4(Addr(sTask));
        if (zp2_take_gfx(0) != sList) return 2;
        func_80086D28();
        if (!func_80086D48(Addr(sTask))) return 3;
        if (Drain() != std::vector<uint32_t>{4}) return 4;
        zp2_gfx_done();
        if (!Drain().empty()) return 5;  // held until the restart
        func_80086BD4(Addr(sTask));
        if (Drain() != std::vector<uint32_t>{4, 9}) return 6;
        return zp2_take_gfx(0) == nullptr ? 0 : 7;
    });
    EXPECT_EQ(r.exitCode, 0) << r.signal << " " << r.err;
}

}  // namespace
