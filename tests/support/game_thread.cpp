/*
 * Lends a host thread's function to a new game thread through one shared job slot and blocks until
 * that thread has stored a result. The slot holds a single job, so calls must follow one another.
 * The settling helpers read the scheduler's own state under its lock instead.
 */
#include "tests/support/game_thread.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "game/core/address.h"
#include "port/romdata/romdata.h"
#include "port/ultra/sched.h"
#include "port/ultra/ultra64.h"
#include "tests/support/game_core.h"

namespace zp2test {
namespace {

std::mutex sM;
std::condition_variable sCv;
const std::function<int()>* sJob = nullptr;
int sResult = 0;
bool sDone = false;
int sThreads = 0;

void Entry(uint32_t) {
    int result = (*sJob)();
    std::lock_guard<std::mutex> l(sM);
    sResult = result;
    sDone = true;
    sCv.notify_all();
}

}  // namespace

int CallOnGameThread(const std::function<int()>& fn, int32_t priority) {
    // The static's initializer starts the hosts once, however many calls follow.
    static const bool started = (zp2_test_prestart(), true);
    (void)started;
    if (sThreads >= kKitThreads) {
        std::fprintf(stderr, "CallOnGameThread: more than %d game threads in one process\n", kKitThreads);
        std::abort();
    }
    // The count never goes down, so no block is used twice; the third call gets the one at offset
    // 0x80.
    const uint32_t block = KitWord(kKitThreadBlocks + uint32_t(sThreads) * 0x40);
    {
        std::lock_guard<std::mutex> l(sM);
        // A pointer is enough because the caller's function outlives the wait below.
        sJob = &fn;
        sDone = false;
    }
    func_8007BD08(block, 900 + sThreads++, GameWord(reinterpret_cast<const void*>(&Entry)), 0, 0, priority);
    func_8007D0E8(block);
    std::unique_lock<std::mutex> l(sM);
    sCv.wait(l, [] { return sDone; });  // a hung thread ends with the child's time-out
    return sResult;
}

bool WaitUntilAllWait(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Zp2Lock lock(gM);
    while (gRunning || BestReady()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // The dispatcher notifies this when nothing runs (in test mode); the
        // short bound covers the other runs.
        gQuietCv.wait_for(lock, std::chrono::milliseconds(1));
    }
    return true;
}

int32_t SendFromTest(uint32_t queue, uint32_t message, int timeoutMs) {
    const int32_t sent = func_8007CE48(queue, message, 0);
    // A failed wait hides the send's own result behind -2.
    return WaitUntilAllWait(timeoutMs) ? sent : -2;
}

ChildResult RunGameThread(const std::function<int()>& fn, const ChildOptions& options) {
    return RunInChild([&fn] { return CallOnGameThread(fn); }, options);
}

}  // namespace zp2test
