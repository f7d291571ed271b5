/*
 * A host thread polls for graphics tasks and appends each list's address to a vector under the
 * mutex, which readers copy or wait on.
 */
#include "tests/support/gfx_drawer.h"

#include <chrono>

#include "game/core/address.h"
#include "port/ultra/gfx_handoff.h"

namespace zp2test {

// thread_ is declared last, so the mutex, vector and stop flag exist before Run touches them.
GfxDrawer::GfxDrawer() : thread_([this] { Run(); }) {}

GfxDrawer::~GfxDrawer() {
    stop_ = true;
    thread_.join();
}

void GfxDrawer::Run() {
    while (!stop_) {
        // The bound only lets the destructor stop the loop.
        const void* list = zp2_take_gfx(20);
        if (!list) continue;
        {
            std::lock_guard<std::mutex> l(m_);
            lists_.push_back(GameWord(list));
        }
        zp2_gfx_done();
        cv_.notify_all();
    }
}

std::vector<uint32_t> GfxDrawer::Lists() const {
    std::lock_guard<std::mutex> l(m_);
    return lists_;
}

bool GfxDrawer::WaitFor(size_t n, int timeoutMs) const {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return lists_.size() >= n; });
}

}  // namespace zp2test
