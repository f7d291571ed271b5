/*
 * Turns the game's per-port counters into motor commands. RumbleStep works out one strength per
 * port and counts down; RumbleSender scales it by the percentage, holds back repeats and passes
 * motor speeds to its output.
 */
#include "port/input/rumble.h"

#include "port/log/log.h"

#include <algorithm>

namespace zp2input {

void RumbleStep(int stop, const RumbleWords& w, bool paused, bool sendOn,
                const std::function<void(unsigned, float)>& send) {
    for (unsigned port = 0; port < 4; port++) {
        if (stop != 0) {
            if (sendOn) send(port, 0.0f);
            continue;
        }
        float strength = 0.0f;
        // While paused the counter stands still, so the rest of the rumble plays afterwards.
        if (w.status[port] != 5 && w.remaining[port] > 0 && !paused) {
            if (w.period[port] > 0) {
                strength = 1.0f / static_cast<float>(w.period[port]);
            } else {
                // With fade 10, remaining 10 and 9 give full strength and remaining 6 gives 1/4:
                // the rumble weakens as it runs out.
                int32_t d = w.fade[port] - w.remaining[port];
                strength = d > 0 ? 1.0f / static_cast<float>(d) : 1.0f;
            }
            w.remaining[port]--;
        }
        if (sendOn) send(port, strength);
    }
}

void RumbleSpeeds(double s, uint16_t& low, uint16_t& high) {
    low = static_cast<uint16_t>(s * 65535);
    high = static_cast<uint16_t>(s * 0.4 * 65535);
}

// testUntil is held by reference and must outlive the sender.
RumbleSender::RumbleSender(Clock clock, Out out, std::atomic<int64_t>& testUntil)
    : mClock(std::move(clock)), mOut(std::move(out)), mTestUntil(testUntil) {}

void RumbleSender::StartTest() { mTestUntil.store(mClock() + 500'000'000); }

void RumbleSender::Send(unsigned port, float value, int percent) {
    if (port > 3) return;
    const int64_t now = mClock();
    // Replaced before scaling, so a percentage of 0 stays silent even during the test.
    if (now < mTestUntil.load()) value = 1.0f;
    const float s = std::clamp(static_cast<float>(percent) / 100.0f * value, 0.0f, 1.0f);
    // Amounts start at 0, so a port's first zero is not sent either.
    if (s == mLastAmount[port] && (s == 0.0f || now - mLastSent[port] < 150'000'000)) return;
    mLastAmount[port] = s;
    mLastSent[port] = now;
    uint16_t low, high;
    RumbleSpeeds(s, low, high);
    size_t pads = mOut(port, low, high);
    if (s > 0.0f && !mLogged) {
        mLogged = true;
        zp2_log("[zp2] first rumble: player %u, %zu pad(s) on its port\n", port + 1, pads);
    }
}

}  // namespace zp2input
