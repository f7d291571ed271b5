// Host rumble from the game's per-port rumble counters.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace zp2input {

// The game's four-port arrays the step reads and counts down.
struct RumbleWords {
    const int32_t* status;  // 5: the game's own rumble pak drives the port
    int32_t* remaining;
    const int32_t* period;
    const int32_t* fade;
};

// One step, one per controller read. send is left out in test mode 1.
void RumbleStep(int stop, const RumbleWords& words, bool paused, bool sendOn,
                const std::function<void(unsigned port, float value)>& send);

// Turns strengths into motor speeds and keeps the sends sparse: a change goes
// out at once, a held nonzero strength every 150 ms, a held 0 once.
class RumbleSender {
  public:
    using Clock = std::function<int64_t()>;  // steady nanoseconds
    // Sends to every pad of the port for 250 ms; answers how many pads it had.
    using Out = std::function<size_t(unsigned port, uint16_t low, uint16_t high)>;

    RumbleSender(Clock clock, Out out, std::atomic<int64_t>& testUntil);

    void Send(unsigned port, float value, int percent);
    // Full strength on every port's sends for the next 500 ms.
    void StartTest();

  private:
    Clock mClock;
    Out mOut;
    std::atomic<int64_t>& mTestUntil;
    float mLastAmount[4] = {};
    int64_t mLastSent[4] = {};
    bool mLogged = false;
};

// Motor speeds for a strength 0..1: (low, high), high at 40 %.
void RumbleSpeeds(double strength, uint16_t& low, uint16_t& high);

}  // namespace zp2input
