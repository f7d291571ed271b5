// The SP task calls and the frame loop's side on the process's own hand-off,
// with the events reaching the game's queue.
#include <gtest/gtest.h>

#include "port/ultra/gfx_handoff.h"
#include "tests/support/child_process.h"

extern "C" {
void func_8007BCD8(uint32_t queue, uint32_t messages, int32_t capacity);
void func_8007CF98(uint32_t event, uint32_t queue, uint32_t message);
int32_t func_8007CD08(uint32_t queue, uint32_t out, int32_t block);
void func_80086BD4(uint32_t task);
void func_80086D28();
int32_t func_80086D48(uint32_t task);
}

namespace {

uint32_t Addr(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

uint32_t sQueue[6], sMessages[8], sTask[16], sList[4] = {0xDF000000, 0};

std::vector<uint32_t> Drain() {
    std::vector<uint32_t> got;
    uint32_t m;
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
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
