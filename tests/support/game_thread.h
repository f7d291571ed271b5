// Running test code as a game thread. Game code passes its stack locals as
// 32-bit address words, so it must run on a game-thread stack (below 4 GB),
// and the queue calls it makes may block only on a game thread.
//
//   auto r = zp2test::RunGameThread([] {
//       zp2test::GameCore core;          // see game_core.h
//       CHILD_EXPECT_EQ(func_8004D434(16), core.HeapBase());
//       return 0;
//   });
//   EXPECT_EQ(r.exitCode, 0) << r.err;
#pragma once

#include <cstdint>
#include <functional>

#include "tests/support/child_process.h"

namespace zp2test {

// Runs fn on a new game thread of this process and waits until it returns;
// answers its result. The first call starts the game-thread hosts, so call it
// in a child process (game threads are for good), from a host thread. A
// process has 16 game threads with stacks below 4 GB: use at most 16 calls.
int CallOnGameThread(const std::function<int()>& fn, int32_t priority = 10);

// Forks; the child runs fn as a game thread and exits with its result. A
// hung game thread ends with the child's time-out.
ChildResult RunGameThread(const std::function<int()>& fn, const ChildOptions& options = {});

}  // namespace zp2test
