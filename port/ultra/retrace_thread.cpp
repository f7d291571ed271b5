// The retrace timer thread, its watch line and the freeze watchdog thread.
#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "port/crash/crash.h"
#include "port/log/log.h"
#include "port/main/frame_loop.h"
#include "port/romdata/romdata.h"
#include "port/romdata/tables.h"
#include "port/testmode/retrace_hooks.h"
#include "port/testmode/testmode.h"
#include "port/ultra/ultra_link.h"
#include "port/ultra/watchdog.h"

namespace {

uintptr_t WatchTranslate(uint32_t n64) { return uintptr_t(zp2_n64_to_pc(n64)); }

bool WatchRead(uintptr_t address, void* out, size_t length) {
    // Tested before the copy, so a bad address in a watch item shows as "?" instead of crashing
    // the timer thread.
    if (!zp2_readable(reinterpret_cast<const void*>(address), length)) return false;
    std::memcpy(out, reinterpret_cast<const void*>(address), length);
    return true;
}

void WatchPrint() {
    static const char* sItems = std::getenv("ZP2_WATCH");
    if (!sItems) return;
    char head[64];
    std::snprintf(head, sizeof head, " frames=%u audio=%u", gGfxTasks.load(), gAudioTasks.load());
    std::string line = head + Zp2WatchItems(sItems, WatchTranslate, WatchRead);
    zp2_log("[zp2] watch:%s\n", line.c_str());
    zp2_log("[zp2] threads:%s\n", Zp2WatchThreadsLine().c_str());
    zp2_log("%s", Zp2WatchQueuesLine().c_str());
    static unsigned sStackLines = 0;
    Zp2RunningSample s;
    // The order of the conditions sets the pace: the counter only moves when a game thread could
    // be sampled, and the second sample is taken on the first such line and every fifth one after
    // it.
    if (std::getenv("ZP2_STACKS") && Zp2SampleRunning(s, false) && sStackLines++ % 5 == 0 &&
        Zp2SampleRunning(s, true))
        zp2_log("[zp2] running thread %d:\n", s.id);
}

}  // namespace

void Zp2FreezeReport(const char* text) {
    RawLog("\n[zp2] FREEZE: %s (frames %u, audio %u, retraces %u)\n", text, gGfxTasks.load(), gAudioTasks.load(),
           gRetraces.load());
    std::vector<Zp2ThreadView> threads;
    // If the lock can't be had, the report says so and still goes on to the running thread below.
    if (Zp2TryThreadViews(threads))
        RawLog("[zp2] game threads (id, priority, Stopped/Ready/running/Waiting/Parked):%s\n",
               Zp2FreezeThreads(threads).c_str());
    else
        RawLog("[zp2] the game's thread lock is held (not let go for 1 s)\n");
    Zp2RunningSample s;
    if (Zp2SampleRunning(s, true)) {
        RawLog("[zp2] running: game thread %d at %p\n", s.id, reinterpret_cast<void*>(s.ip));
        RawLog("[zp2]   which is %s\n", Zp2PlaceText(s.ip).c_str());
    } else {
        RawLog("[zp2] no game thread is running (all wait)\n");
    }
}

namespace {

void FreezeWatchMain() {
    FreezeWatch watch;
    for (;;) {
        Zp2SleepNs(1000000000);
        FreezeWatch::Step step = watch.Sample(gGfxTasks.load(), zp2_main_beats);
        if (step.framesAgain) RawLog("[zp2] the game makes frames again\n");
        if (step.loopAgain) RawLog("[zp2] the window's thread runs again\n");
        if (step.report) Zp2FreezeReport(step.report);
    }
}

void ViTimer() {
    // The freeze watch is started here, so it runs with the wall-clock timer and not in test mode.
    std::thread(FreezeWatchMain).detach();
    RetracePacer pacer(Zp2NowNs());
    // Stored before the first Next, while the deadline is still the start time. Retrace 1 is thus
    // due one period later, which agrees with zp2_retrace_time_ns.
    gViStartNs.store(pacer.Deadline());
    for (;;) {
        // Lateness is made up by skipping sleeps. Waking 20 ms after a deadline, the next one
        // (16.68 ms) has already passed and gives no sleep; the one after it (33.37 ms) leaves
        // about 13.4 ms.
        Zp2SleepNs(pacer.Next(Zp2NowNs()));
        uint32_t n = gRetraces.fetch_add(1) + 1;
        if (Zp2WatchLineDue(n)) WatchPrint();
        Zp2RetraceSends(n);
    }
}

TestRetraceClock::Sample TestSample(void* user) {
    uintptr_t ip = 0;
    // A failed sample counts as being outside the game code, which leaves only the 2 s limit in
    // Check to force the retrace.
    if (!static_cast<Zp2TimerLock*>(user)->Sample(&ip)) return {false, 0};
    bool inGame = ip > zp2_game_code_lo() && ip < zp2_game_code_hi();
    return {inGame, inGame ? zp2_test_ram_hash() : 0};
}

void TakeQueuedAudio() {
    // One retrace of 22,050 Hz audio, in thousandths of a stereo frame.
    int64_t q = gAiQueued.load();
    // A failed exchange reloads q, so the subtraction is redone on the newest value and audio
    // queued meanwhile isn't lost. 500,000 becomes 132,132, and anything up to 367,868 becomes 0.
    while (!gAiQueued.compare_exchange_weak(q, q > 367868 ? q - 367868 : 0)) {
    }
}

// Test runs: time moves with the game's progress, so two runs repeat exactly.
void TestTimer() {
    const int mode = zp2_test_mode();
    TestRetraceClock clock(mode, Zp2SpinLimitNs(std::getenv("ZP2_TEST_SPIN_MS")));
    Zp2TimerLock lock;
    RetracePacer pacer(Zp2NowNs());
    gViStartNs.store(pacer.Deadline());
    unsigned spinLines = 0;
    for (;;) {
        // Only moves the deadline on; the sleep time it returns is ignored, because the inner loop
        // below does the waiting.
        pacer.Next(0);
        TestRetraceClock::Verdict v;
        bool running;
        int id = -1, priority = 0;
        for (;;) {
            running = lock.Running(&id, &priority);
            v = clock.Check(Zp2NowNs(), pacer.Deadline(), running, gTestGfxWait.load(), gLastSwitchNs.load(),
                            TestSample, &lock);
            if (v != TestRetraceClock::kWait) break;
            lock.WaitQuiet(1000000);
        }
        bool forced = v == TestRetraceClock::kForcedSpin || v == TestRetraceClock::kForced2s;
        uint32_t n = gRetraces.load() + 1;
        // Retraces forced after 2 s are logged each time, since they can spoil repeatability. Spin
        // lines stop after 20 for the whole run, and the short-circuit keeps the 2 s ones from
        // using up that count.
        if (forced && running && (v == TestRetraceClock::kForced2s || spinLines++ < 20)) {
            uintptr_t ip = 0;
            std::string place = lock.Sample(&ip) ? Zp2PlaceText(ip) : std::string("?");
            zp2_log("[zp2] test mode: retrace %u forced%s: thread %d (priority %d) in %s\n", n,
                    v == TestRetraceClock::kForced2s ? " after 2 s (this run may not repeat)" : "", id, priority,
                    place.c_str());
        }
        // A load and a store are enough: func_80086DD8 starts just one of the two timers, so no
        // other timer thread counts in between. The new count is in place before the hook and the
        // messages for retrace n.
        gRetraces.store(n);
        TakeQueuedAudio();
        zp2_test_retrace(n, forced ? 1 : 0);
        lock.Sends(n);
        // Uses the answer from the check that fired the retrace, so a thread made ready by the
        // messages just sent doesn't count as running.
        if (running) lock.Preempt();
        // Restarts both limits in Check for the next retrace. The changed time also invalidates
        // the remembered hash, so one spin verdict can't carry over into the next retrace.
        gLastSwitchNs.store(Zp2NowNs());
        if (Zp2WatchLineDue(n)) {
            // The lock is let go while the watch lines are gathered and written, and must be held
            // again before the loop's next check.
            lock.Unlock();
            WatchPrint();
            lock.Lock();
        }
    }
}

}  // namespace

extern "C" {

// The linker defines the __start_ and __stop_ symbols itself, at the two ends of the section named
// after them.
uintptr_t zp2_game_code_lo() { return uintptr_t(__start_zp2_game_code); }
uintptr_t zp2_game_code_hi() { return uintptr_t(__stop_zp2_game_code); }

// Computed from the start time and not measured: n = 60 gives the start plus 1,000,999,980 ns.
// Before the timer has started, the base is 0.
int64_t zp2_retrace_time_ns(uint32_t n) { return gViStartNs.load() + int64_t(n) * kZp2RetraceNs; }

int32_t func_80086DD8(int32_t) {
    // The exchange lets exactly one caller see false, so even simultaneous calls start a single
    // timer. The thread is detached because its loop never ends.
    bool was = gViRunning.exchange(true);
    if (!was) std::thread(zp2_test_mode() != 0 ? TestTimer : ViTimer).detach();
    return was;
}

}  // extern "C"
