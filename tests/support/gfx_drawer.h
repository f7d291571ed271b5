// A stand-in for the main thread's frame loop: a host thread that takes each
// graphics task the game starts and reports it done at once, keeping the
// display list addresses in order. Build it in the child that runs the game.
//
//   zp2test::GfxDrawer drawer;
//   ... the game starts graphics tasks ...
//   ASSERT_TRUE(drawer.WaitFor(2));
//   auto lists = drawer.Lists();
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace zp2test {

class GfxDrawer {
public:
    GfxDrawer();
    ~GfxDrawer();
    GfxDrawer(const GfxDrawer&) = delete;
    GfxDrawer& operator=(const GfxDrawer&) = delete;

    // The display lists of the tasks taken so far (host address words).
    std::vector<uint32_t> Lists() const;
    // Waits until at least n tasks were taken and reported done; false when
    // that took over timeoutMs.
    bool WaitFor(size_t n, int timeoutMs = 10000) const;

private:
    void Run();

    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    std::vector<uint32_t> lists_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace zp2test
