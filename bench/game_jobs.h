// Benchmarks of game code run their jobs on one game thread (its stack lies
// below 4 GB) that serves them for the whole run: google-benchmark calls a
// benchmark several times, and a process has only 16 game threads.
//
//   zp2bench::StartGameJobs();                    // in main, once
//   zp2bench::OnGameThread([&] { for (auto _ : state) ...; });
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "tests/support/game_thread.h"

namespace zp2bench {

struct GameJobs {
    std::mutex m;
    std::condition_variable cv;
    const std::function<void()>* job = nullptr;
    bool done = false;
};

inline GameJobs& Jobs() {
    static GameJobs j;
    return j;
}

// Runs fn on the serving game thread and waits for it.
inline void OnGameThread(const std::function<void()>& fn) {
    GameJobs& j = Jobs();
    std::unique_lock<std::mutex> l(j.m);
    j.job = &fn;
    j.done = false;
    j.cv.notify_all();
    j.cv.wait(l, [&] { return j.done; });
}

// Starts the serving game thread; it serves for good, so end the program
// without tearing it down (std::_Exit).
inline void StartGameJobs() {
    std::thread([] {
        zp2test::CallOnGameThread([] {
            GameJobs& j = Jobs();
            for (;;) {
                std::unique_lock<std::mutex> l(j.m);
                j.cv.wait(l, [&] { return j.job != nullptr; });
                (*j.job)();
                j.job = nullptr;
                j.done = true;
                j.cv.notify_all();
            }
            return 0;
        });
    }).detach();
}

}  // namespace zp2bench
