// Paces presented frames to a target rate by sleeping to absolute deadlines.
// Deadlines follow a fixed grid (each one the last plus one period), so the
// time a sleep overshoots never adds up into drift; a frame that comes late
// by less than a period keeps the grid, and one later than that starts a new
// grid from now instead of being made up by a burst of unpaced frames.
#pragma once

#include <cstdint>

namespace Ship {

class FrameClock {
public:
    virtual ~FrameClock() = default;
    virtual int64_t NowNs() = 0;                 // monotonic
    virtual void SleepUntilNs(int64_t deadline) = 0;
};

// The monotonic clock and clock_nanosleep to an absolute time.
class SystemFrameClock final : public FrameClock {
public:
    int64_t NowNs() override;
    void SleepUntilNs(int64_t deadline) override;
};

class FrameLimiter {
public:
    explicit FrameLimiter(FrameClock& clock) : clock_(clock) {}

    // 0 or less: no limit.
    void SetTargetFps(int fps);
    int GetTargetFps() const { return fps_; }

    // Waits until the next frame's slot; call right before presenting.
    void Wait();

    // Forgets the grid: the next Wait starts a new one at once.
    void Reset() { anchored_ = false; }

    int64_t PeriodNs() const { return period_; }

private:
    FrameClock& clock_;
    int fps_ = 0;
    int64_t period_ = 0;
    int64_t slot_ = 0;  // the time the last frame was due
    bool anchored_ = false;
};

}  // namespace Ship
