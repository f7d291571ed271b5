// The boot thread on the stand-in path: linked through the game-test helper
// without game code, so the game's first function stays its generated
// stand-in (which returns at once) whatever the game code holds.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "port/ultra/ultra64.h"
#include "port/ultra/ultra_link.h"
#include "tests/support/child_process.h"

namespace {

TEST(GameThreads, BootThreadRunsTheGameAndShowsIdMinusOne) {
    auto r = zp2test::RunInChild([] {
        zp2_test_prestart();
        zp2_start_game();  // the game's first function is still a stand-in that returns
        for (int n = 0; n < 2000000; ++n) {
            std::vector<Zp2ThreadView> views;
            if (Zp2TryThreadViews(views) && views.size() == 1 && views[0].id == -1 && views[0].priority == 127 &&
                views[0].state == 4)
                return 0;
            std::this_thread::yield();
        }
        return 1;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
