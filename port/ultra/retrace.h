// The host's stand-in for the video retrace: a timer thread ticking at the
// console's 59.94 Hz, and the watch line it writes every 60 retraces.
// The pieces below the state are pure, so they test without threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One NTSC retrace.
constexpr int64_t kZp2RetraceNs = 16683333;

// Retraces so far; the first tick makes it 1.
extern std::atomic<uint32_t> gRetraces;
// Steady-clock time (ns) at which the timer started.
extern std::atomic<int64_t> gViStartNs;
extern std::atomic<bool> gViRunning;
// Test mode only: time of the last thread switch.
extern std::atomic<int64_t> gLastSwitchNs;
// Test mode only: a game thread waits for the main thread to draw its task.
extern std::atomic<bool> gTestGfxWait;
// Test mode only: audio queued for output, in thousandths of a stereo frame.
extern std::atomic<int64_t> gAiQueued;
// Graphics tasks handed over and audio tasks started; never reset.
extern std::atomic<uint32_t> gGfxTasks;
extern std::atomic<uint32_t> gAudioTasks;

// Steady-clock now in nanoseconds.
int64_t Zp2NowNs();
// Read when the layer is loaded: the time base of the time call, whether
// ZP2_WATCH is set, and the controller pak image path (ZP2_PAK).
int64_t Zp2StartNs();
bool Zp2PreemptWatch();
const char* Zp2PakPath();

// Deadlines of the timer: retrace n is due at start + n periods. Each step
// adds one period to the last deadline, never to the time of waking, so a
// late tick does not sleep and the count catches up without drift.
class RetracePacer {
public:
    explicit RetracePacer(int64_t startNs) : deadline_(startNs) {}
    // Moves to the next retrace; answers how long to sleep from nowNs (0 when late).
    int64_t Next(int64_t nowNs) {
        deadline_ += kZp2RetraceNs;
        return deadline_ > nowNs ? deadline_ - nowNs : 0;
    }
    int64_t Deadline() const { return deadline_; }

private:
    int64_t deadline_;
};

// Relative sleep, resumed with the time left after a signal interrupts it.
void Zp2SleepNs(int64_t ns);

// Whether retrace n sends the registered retrace message; interval 0 sends none.
inline bool Zp2RetraceMessageDue(uint32_t n, uint32_t interval) { return interval != 0 && n % interval == 0; }
inline bool Zp2WatchLineDue(uint32_t n) { return n != 0 && n % 60 == 0; }

// The watch items of ZP2_WATCH as they appear on the watch line: one
// " %08lX=value" entry per comma-separated item. translate gives the host
// address of an N64 address (0 when it has none); read copies length bytes
// from a host address and answers false when they cannot be read.
using Zp2WatchTranslate = uintptr_t (*)(uint32_t n64);
using Zp2WatchRead = bool (*)(uintptr_t address, void* out, size_t length);
std::string Zp2WatchItems(const std::string& items, Zp2WatchTranslate translate, Zp2WatchRead read);

// What the listings show of one game thread.
struct Zp2ThreadView {
    int id;        // -1 without a thread block
    int priority;
    int state;     // 0 Stopped, 1 Ready, 2 Running, 3 Waiting, 4 Parked
    bool onQueue;  // waiting on a queue
    uint32_t queue;  // its N64 address, bit 0 set when it waits to send
    uint64_t site;   // last receive site
};
// The listings' letter of a thread state, '?' for none of them.
inline char Zp2StateLetter(int state) { return state >= 0 && state <= 4 ? "SRrWP"[state] : '?'; }
struct Zp2QueueView {
    uint32_t n64;
    int held;
    int capacity;
};
// " [%d p%d %c%s%08X @%p]" per thread.
std::string Zp2WatchThreads(const std::vector<Zp2ThreadView>& threads);
// " %08X %d/%d" per queue with receivers waiting.
std::string Zp2WatchQueues(const std::vector<Zp2QueueView>& queues);

// Test-mode retrace timing: decides, at each check, whether the retrace
// happens now. The game's progress moves time on instead of the wall clock.
class TestRetraceClock {
public:
    enum Verdict { kWait, kNow, kForcedSpin, kForced2s };
    struct Sample {
        bool inGameCode;  // the running thread stopped inside the game code
        uint64_t hash;    // memory hash taken then (only when in game code)
    };
    using Sampler = Sample (*)(void* user);

    TestRetraceClock(int mode, int64_t spinLimitNs) : mode_(mode), limit_(spinLimitNs) {}
    // One check. floor is the retrace's deadline in mode 2 and 0 in mode 1;
    // sample stops the running thread for a moment and reads where it is.
    Verdict Check(int64_t now, int64_t deadline, bool running, bool gfxWait, int64_t lastSwitch, Sampler sample,
                  void* user);

private:
    int mode_;
    int64_t limit_;
    bool haveHash_ = false;
    uint64_t hash_ = 0;
    int64_t hashTime_ = 0;
    int64_t hashSwitch_ = 0;
};

// Spin limit of the test-mode timer from ZP2_TEST_SPIN_MS (30 ms by default).
int64_t Zp2SpinLimitNs(const char* env);

extern "C" {
// The game's call that starts the video manager: starts the timer once and
// answers whether it was already running.
int32_t func_80086DD8(int32_t priority);
// Steady-clock time of retrace n.
int64_t zp2_retrace_time_ns(uint32_t n);
// Bounds of the game code section.
uintptr_t zp2_game_code_lo();
uintptr_t zp2_game_code_hi();
}
