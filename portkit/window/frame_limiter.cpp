/*
 * Paces frames by sleeping until slots one period apart on the monotonic clock; Wait is meant to
 * run once per frame, and its first call with a target set only marks the starting slot.
 */
#include "portkit/window/frame_limiter.h"

#include <cerrno>
#include <ctime>

namespace Ship {

int64_t SystemFrameClock::NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void SystemFrameClock::SleepUntilNs(int64_t deadline) {
    timespec ts;
    ts.tv_sec = static_cast<time_t>(deadline / 1000000000);
    ts.tv_nsec = static_cast<long>(deadline % 1000000000);
    // The deadline is absolute, so a sleep cut short by a signal resumes without drifting.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

void FrameLimiter::SetTargetFps(int fps) {
    fps_ = fps > 0 ? fps : 0;
    // Rounds to the nearest nanosecond: 60 fps gives 16666667.
    period_ = fps_ > 0 ? (1000000000 + fps_ / 2) / fps_ : 0;
}

void FrameLimiter::Wait() {
    const int64_t now = clock_.NowNs();
    if (period_ <= 0) {
        anchored_ = false;
        return;
    }
    if (!anchored_) {
        anchored_ = true;
        slot_ = now;
        return;
    }
    // With a 20 ms period, a call 30 ms after the slot moves the slot on by 20 ms, and a call
    // after 45 ms moves it to now.
    const int64_t due = slot_ + period_;
    if (now < due) {
        clock_.SleepUntilNs(due);
        slot_ = due;
    } else if (now - due < period_) {
        slot_ = due;  // a little late: stay on the grid
    } else {
        slot_ = now;  // a frame or more behind: no catching up
    }
}

}  // namespace Ship
