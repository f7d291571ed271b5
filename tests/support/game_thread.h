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

// From a host thread: waits until no game thread runs or is ready (each one
// waits, is parked or has not started); false when that took over timeoutMs.
bool WaitUntilAllWait(int timeoutMs = 10000);
// From a host thread: sends message to queue without blocking, as an event
// would, then waits until every game thread waits again. Answers the send's
// result (-1 when the queue was full) or -2 when the threads did not settle.
int32_t SendFromTest(uint32_t queue, uint32_t message, int timeoutMs = 10000);

}  // namespace zp2test
