// Test code run as a game thread inside a child process, on a fresh game core
// with the watched calls cleared; the test fails, with the child's output,
// unless the body answers 0.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/call_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"

namespace zp2test {

inline void RunOnGameCore(const std::function<int()>& body) {
    auto r = RunInChild([&] {
        return CallOnGameThread(
            [&] {
                GameCore core;
                ClearWatchedCalls();
                return body();
            },
            1);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace zp2test
