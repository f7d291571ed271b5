// Game threads on real host threads, with thread blocks and queues placed in
// high game memory. Each case runs in its own process: threads are for good.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <memory>
#include <vector>

#include "port/romdata/romdata.h"
#include "port/ultra/ultra64.h"
#include "port/ultra/ultra_link.h"
#include "port/ultra/watchdog.h"
#include "tests/support/child_process.h"

extern "C" void zp2_fixture_game_spin(volatile uint32_t* flag);

namespace {

// Test records live here, in the high N64 memory row.
constexpr uint32_t kArea = 0x80700000;
uint32_t At(uint32_t offset) { return uint32_t(reinterpret_cast<uintptr_t>(zp2_n64_to_pc(kArea + offset))); }
uint32_t Block(int i) { return At(0x1000 + uint32_t(i) * 0x40); }
uint32_t Queue(int i) { return At(0x4000 + uint32_t(i) * 0x20); }
uint32_t Slots(int i) { return At(0x8000 + uint32_t(i) * 0x100); }
template <typename T>
T* Ptr(uint32_t a) { return reinterpret_cast<T*>(uintptr_t(a)); }
uint32_t Fn(void (*f)(uint32_t)) { return uint32_t(reinterpret_cast<uintptr_t>(f)); }

// What the threads did, in order, and a bounded wait for it.
std::mutex sM;
std::condition_variable sCv;
std::string sLog;
void Note(const std::string& s) {
    std::lock_guard<std::mutex> l(sM);
    sLog += s + " ";
    sCv.notify_all();
}
bool WaitFor(const std::string& want) {
    std::unique_lock<std::mutex> l(sM);
    return sCv.wait_for(l, std::chrono::seconds(20), [&] { return sLog == want; });
}
std::string LogText() {
    std::lock_guard<std::mutex> l(sM);
    return sLog;
}

// Bounded poll until the thread of block i is in the given state.
bool WaitState(int i, int state) {
    for (int n = 0; n < 2000000; ++n) {
        std::vector<Zp2ThreadView> views;
        if (Zp2TryThreadViews(views))
            for (const Zp2ThreadView& v : views)
                if (v.id == 100 + i && v.state == state) return true;
        std::this_thread::yield();
    }
    return false;
}

void Make(int i, void (*entry)(uint32_t), int priority, uint32_t arg = 0) {
    func_8007BD08(Block(i), 100 + i, Fn(entry), arg, 0, priority);
}

void Quiet(uint32_t a) { Note("q" + std::to_string(a)); }

// ---- order of equal and higher priorities
void HighOnce(uint32_t) { Note("H"); }
void FirstOfThree(uint32_t) {
    Note("A1");
    Make(9, HighOnce, 30);
    func_8007D0E8(Block(9));  // higher: runs before the start returns
    Note("A2");
}
void Named(uint32_t a) { Note(std::string(1, char(a))); }
void Starter(uint32_t) {
    Make(1, FirstOfThree, 10);
    Make(2, Named, 10, 'B');
    Make(3, Named, 10, 'C');
    for (int i = 1; i <= 3; ++i) func_8007D0E8(Block(i));  // equal to each other, below the starter
    Note("S");
}
void EqualStarter(uint32_t) {
    Note("E1");
    Make(2, Named, 10, 'F');
    func_8007D0E8(Block(2));  // equal: no switch
    Note("E2");
}

// ---- starts that change nothing
void Waiter(uint32_t) {
    uint32_t m = 0;
    func_8007CD08(Queue(0), uint32_t(reinterpret_cast<uintptr_t>(&m)), 1);
    Note("W" + std::to_string(m));
}
void StartsAgain(uint32_t) {
    Make(1, Waiter, 30);
    func_8007D0E8(Block(1));  // runs at once and waits on the queue
    func_8007D0E8(Block(1));  // Waiting: nothing
    Make(2, Quiet, 30, 2);
    func_8007D0E8(Block(2));  // runs and parks
    func_8007D0E8(Block(2));  // Parked: nothing
    Make(3, Quiet, 5, 3);
    func_8007D0E8(Block(3));
    func_8007D0E8(Block(3));  // Ready: nothing, it runs once
    Note(std::to_string(Ptr<ThreadBlock>(Block(1))->state));
    func_8007CE48(Queue(0), 7, 1);  // wakes the higher waiter before it returns
    Note("S");
}

// ---- priority 0
void LowersOther(uint32_t) {
    func_8007D008(Block(2), 0);  // another thread: the value is stored only
    Note("p" + std::to_string(Ptr<ThreadBlock>(Block(2))->priority));
    func_8007D008(0, 0);  // itself: parked for good
    Note("never");
}

// ---- its own block made again
void Renewed(uint32_t) { Note("N"); }
void MakesItselfAgain(uint32_t) {
    Note("T1");
    func_8007BD08(Block(1), 42, Fn(Renewed), 0, 0, 10);
    Note("never");
}

// ---- stacks
void StackWhere(uint32_t) {
    int local = 0;
    uint32_t lo, hi;
    zp2_test_stack_range(&lo, &hi);
    uintptr_t at = uintptr_t(&local);
    Note(at < (uint64_t(1) << 32) && at >= lo && at < hi ? "low" : "high");
}

struct Scenario {
    const char* name;
    void (*setup)();
    const char* want;
} kScenarios[] = {
    {"equal priorities first come; a higher one switches at once; a yielder queues behind",
     [] {
         Make(0, Starter, 20);
         func_8007D0E8(Block(0));
     },
     "S A1 H B C A2 "},
    {"an equal priority does not switch",
     [] {
         Make(1, EqualStarter, 10);
         func_8007D0E8(Block(1));
     },
     "E1 E2 F "},
    {"starting a started, waiting or parked thread changes nothing",
     [] {
         func_8007BCD8(Queue(0), Slots(0), 4);
         Make(0, StartsAgain, 20);
         func_8007D0E8(Block(0));
     },
     "q2 2 W7 S q3 "},
    {"an entry that returns parks, the next one runs; stacks lie below 4 GB",
     [] {
         Make(1, StackWhere, 10);
         Make(2, Quiet, 10, 2);
         func_8007D0E8(Block(1));
         func_8007D0E8(Block(2));
     },
     "low q2 "},
};

TEST(GameThreads, Scenarios) {
    for (const Scenario& s : kScenarios) {
        auto r = zp2test::RunInChild([&s] {
            zp2_test_prestart();
            s.setup();
            return WaitFor(s.want) ? 0 : 1;
        });
        EXPECT_EQ(r.exitCode, 0) << s.name << "\n" << r.err;
    }
}

TEST(GameThreads, PriorityZeroOnItselfParksForGood) {
    auto r = zp2test::RunInChild([] {
        zp2_test_prestart();
        Make(2, Quiet, 5, 2);
        Make(1, LowersOther, 10);
        func_8007D0E8(Block(1));  // nothing runs: it runs at once
        if (!WaitFor("p0 ")) return 1;
        func_8007D0E8(Block(2));  // the parked one never comes back
        return WaitFor("p0 q2 ") ? 0 : 2;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GameThreads, MakingItsOwnBlockAgainParksTheCaller) {
    auto r = zp2test::RunInChild([] {
        zp2_test_prestart();
        Make(1, MakesItselfAgain, 10);
        func_8007D0E8(Block(1));
        if (!WaitFor("T1 ")) return 1;
        // The new record waits to be started; the old one never goes on.
        auto* b = Ptr<volatile ThreadBlock>(Block(1));
        for (int n = 0; n < 2000000 && !(b->id == 42 && b->state == 1); ++n) std::this_thread::yield();
        if (b->id != 42 || b->state != 1 || b->priority != 10) return 2;
        func_8007D0E8(Block(1));
        if (b->state != 2) return 3;
        return WaitFor("T1 N ") ? 0 : 4;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("created again on its own block"), std::string::npos) << r.err;
}

TEST(GameThreads, CreationWritesTheBlock) {
    auto r = zp2test::RunInChild([] {
        auto* b = Ptr<ThreadBlock>(Block(5));
        std::memset(b, 0xAB, 32);
        func_8007BD08(Block(5), 77, Fn(Quiet), 0, 0x1234, 33);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(b);
        uint8_t want[24] = {0};
        want[4] = 33;
        want[16] = 1;
        want[20] = 77;
        if (std::memcmp(bytes, want, 24) != 0) return 1;
        if (bytes[24] != 0xAB) return 2;  // nothing past the id
        func_8007D008(Block(5), 40);
        if (b->priority != 40) return 3;
        func_8007D0E8(Block(6));  // no record: ignored
        func_8007D008(Block(6), 3);
        func_8007C848(Block(6));
        return Ptr<ThreadBlock>(Block(6))->priority == 0 ? 0 : 4;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GameThreads, SeventeenthRunsOnASystemStack) {
    auto r = zp2test::RunInChild([] {
        zp2_test_prestart();
        std::string want;
        for (int i = 0; i < 17; ++i) {
            Make(i, Quiet, 10, uint32_t(i));
            func_8007D0E8(Block(i));
            want += "q" + std::to_string(i) + " ";
            if (!WaitFor(want)) return 1;
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("[zp2] more than 16 game threads: this one runs on a system stack, which may lie above 4 GB\n"),
              std::string::npos);
}

// ---- many switches: never two game threads in game code at once
constexpr int kRing = 5;
std::atomic<int> sInside{0}, sMaxInside{0};
std::atomic<int> sTurns{0};
void RingMember(uint32_t i) {
    for (;;) {
        uint32_t m = 0;
        func_8007CD08(Queue(int(i)), uint32_t(reinterpret_cast<uintptr_t>(&m)), 1);
        int now = sInside.fetch_add(1) + 1;
        int seen = sMaxInside.load();
        while (now > seen && !sMaxInside.compare_exchange_weak(seen, now)) {
        }
        for (int k = 0; k < 50; ++k) asm volatile("" ::: "memory");
        sInside.fetch_sub(1);
        if (sTurns.fetch_add(1) + 1 == 20000) Note("done");
        func_8007CE48(Queue(int((i + 1) % kRing)), m, 1);
        // Extra traffic on a queue of its own, without waiting.
        if (func_8007CE48(Queue(kRing + int(i)), m, 0) != 0 || func_8007CD08(Queue(kRing + int(i)), 0, 0) != 0)
            Note("lost");
    }
}

TEST(GameThreads, StressOneAtATime) {
    auto r = zp2test::RunInChild([] {
        zp2_test_prestart();
        const int priorities[kRing] = {10, 12, 10, 8, 12};
        for (int i = 0; i < 2 * kRing; ++i) func_8007BCD8(Queue(i), Slots(i), 4);
        for (int i = 0; i < kRing; ++i) {
            Make(i, RingMember, priorities[i], uint32_t(i));
            func_8007D0E8(Block(i));
        }
        for (int t = 0; t < 3; ++t) func_8007CE48(Queue(t), uint32_t(t), 0);
        if (!WaitFor("done ")) return 1;
        return sMaxInside.load() == 1 ? 0 : 2;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---- preemption by the retrace timer's step
volatile uint32_t sSpinFlag = 0;
volatile uint32_t sHostPhase = 0;
void GameSpinner(uint32_t) {
    Note("L");
    zp2_fixture_game_spin(&sSpinFlag);
    Note("L2");
}
__attribute__((noinline)) void HostSpin() {
    while (sHostPhase == 0) {
        asm volatile("" ::: "memory");
    }
}
void HostThenGameSpinner(uint32_t) {
    Note("L");
    HostSpin();
    zp2_fixture_game_spin(&sSpinFlag);
    Note("L2");
}
void Releaser(uint32_t) {
    func_8007CD08(Queue(0), 0, 1);
    Note("H");
    sSpinFlag = 1;
}

int RunningId() {
    Zp2TimerLock lock;
    int id = -9;
    lock.Running(&id);
    return id;
}

// Host code lies on both sides of the game code section: the program's own
// below it, the shared libraries above it. A stop in either is refused.
pthread_spinlock_t sLibSpin;
void LibraryThenGameSpinner(uint32_t) {
    Note("L");
    pthread_spin_lock(&sLibSpin);  // spins inside the C library until the test lets go
    pthread_spin_unlock(&sLibSpin);
    zp2_fixture_game_spin(&sSpinFlag);
    Note("L2");
}

TEST(GameThreads, PreemptedOnlyInsideGameCode) {
    enum Start { kInGame, kHostBelow, kLibraryAbove };
    for (Start start : {kInGame, kHostBelow, kLibraryAbove}) {
        auto r = zp2test::RunInChild([start] {
            zp2_test_prestart();
            pthread_spin_init(&sLibSpin, PTHREAD_PROCESS_PRIVATE);
            pthread_spin_lock(&sLibSpin);
            if (reinterpret_cast<uintptr_t>(&pthread_spin_lock) < zp2_game_code_hi()) return 9;
            func_8007BCD8(Queue(0), Slots(0), 4);
            Make(1, Releaser, 20);
            func_8007D0E8(Block(1));  // runs and waits
            Make(2, start == kInGame ? GameSpinner : start == kHostBelow ? HostThenGameSpinner : LibraryThenGameSpinner,
                 10);
            func_8007D0E8(Block(2));
            if (!WaitFor("L ")) return 1;
            func_8007CE48(Queue(0), 1, 0);  // readies the releaser; the spinner keeps running
            if (RunningId() != 102) return 2;
            if (start != kInGame) {
                for (int i = 0; i < 20; ++i) {
                    Zp2TimerLock lock;
                    lock.Preempt();  // refused: it spins outside game code
                    int id = 0;
                    if (!lock.Running(&id) || id != 102) return 3;
                }
                if (LogText() != "L ") return 4;
                if (start == kHostBelow) sHostPhase = 1;
                else pthread_spin_unlock(&sLibSpin);
            }
            // Once inside game code it is taken off; the releaser ends its spin.
            for (int i = 0; i < 1000000 && LogText() == "L "; ++i) {
                Zp2TimerLock lock;
                lock.Preempt();
            }
            return WaitFor("L H L2 ") ? 0 : 5;
        });
        EXPECT_EQ(r.exitCode, 0) << "start " << start << "\n" << r.err;
    }
}

// A preempted thread queues behind the threads of its priority that were
// already Ready, even though it became Ready before them.
TEST(GameThreads, PreemptedThreadQueuesBehindEqualPriorities) {
    auto r = zp2test::RunInChild([] {
        zp2_test_prestart();
        func_8007BCD8(Queue(0), Slots(0), 4);
        Make(1, Releaser, 20);
        func_8007D0E8(Block(1));  // runs and waits
        Make(2, GameSpinner, 10);
        func_8007D0E8(Block(2));
        if (!WaitFor("L ")) return 1;
        Make(3, Named, 10, 'X');
        func_8007D0E8(Block(3));        // Ready behind the running spinner
        for (int i = 0; i < 20; ++i) {
            Zp2TimerLock lock;
            lock.Preempt();  // an equal priority takes nothing away
        }
        if (RunningId() != 102 || LogText() != "L ") return 3;
        func_8007CE48(Queue(0), 1, 0);  // readies the releaser
        for (int i = 0; i < 1000000 && LogText() == "L "; ++i) {
            Zp2TimerLock lock;
            lock.Preempt();
        }
        return WaitFor("L H X L2 ") ? 0 : 2;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The freeze report says where the running thread is, whether or not the
// scheduler lock can be had: a lock that is never let go is what a freeze looks like.
TEST(FreezeReport, NamesTheRunningThreadWithOrWithoutTheLock) {
    for (bool lockHeld : {false, true}) {
        auto r = zp2test::RunInChild([lockHeld] {
            zp2_test_prestart();
            Make(2, GameSpinner, 10);
            func_8007D0E8(Block(2));
            if (!WaitFor("L ")) return 1;
            std::unique_ptr<Zp2TimerLock> held;
            if (lockHeld) held = std::make_unique<Zp2TimerLock>();
            std::thread watchdog([] { Zp2FreezeReport("no new frame from the game for 10 s"); });
            watchdog.join();
            return 0;
        });
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string& e = r.err;
        EXPECT_NE(e.find("\n[zp2] FREEZE: no new frame from the game for 10 s (frames 0, audio 0, retraces 0)\n"),
                  std::string::npos)
            << e;
        if (lockHeld) {
            EXPECT_NE(e.find("[zp2] the game's thread lock is held (not let go for 1 s)\n"), std::string::npos) << e;
        } else {
            EXPECT_NE(e.find("[zp2] game threads (id, priority, Stopped/Ready/running/Waiting/Parked): [102 p10 r]\n"),
                      std::string::npos)
                << e;
        }
        EXPECT_NE(e.find("[zp2] running: game thread 102 at 0x"), std::string::npos) << "lock held " << lockHeld << e;
        EXPECT_NE(e.find("[zp2]   which is "), std::string::npos) << e;
        EXPECT_EQ(e.find("no game thread is running"), std::string::npos) << e;
    }
    // Every game thread waits: nothing to sample.
    auto r = zp2test::RunInChild([] {
        zp2_test_prestart();
        Zp2FreezeReport("the window's thread has not gone round its loop for 10 s");
        return 0;
    });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("[zp2] no game thread is running (all wait)\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("[zp2] running:"), std::string::npos) << r.err;
}

// ---- queues from a host thread that is not a game thread
int32_t Send(int q, uint32_t m, int block = 0) { return func_8007CE48(Queue(q), m, block); }
// The host's own stack lies above 4 GB: received words land in game memory.
int32_t Recv(int q, uint32_t* m, int block = 0) {
    int32_t r = func_8007CD08(Queue(q), m ? At(0x7000) : 0, block);
    if (m && r == 0) *m = *Ptr<uint32_t>(At(0x7000));
    return r;
}

TEST(Queues, FromAHostThread) {
    auto r = zp2test::RunInChild([] {
        auto* q = Ptr<OSMesgQueue>(Queue(0));
        std::memset(q, 0xCD, sizeof *q);
        func_8007BCD8(Queue(0), Slots(0), 1);
        if (q->mtqueue || q->fullqueue || q->validCount || q->first || q->msgCount != 1 || q->msg != Slots(0))
            return 1;
        uint32_t m = 0;
        struct Step {
            int send;  // 1 send, 0 receive
            int block;
            uint32_t value;
            int32_t result;
            uint32_t got;
        } steps[] = {
            {0, 0, 0, -1, 0},  // empty
            {0, 1, 0, -1, 0},  // empty, and this thread cannot wait
            {1, 0, 5, 0, 0},   {1, 0, 6, -1, 0},  // capacity 1: the second is refused
            {1, 1, 6, -1, 0},  // full, and this thread cannot wait
            {0, 1, 0, 0, 5},   // the first stayed
            {0, 0, 0, -1, 0},
        };
        int i = 0;
        for (const Step& s : steps) {
            ++i;
            m = 0;
            int32_t got = s.send ? Send(0, s.value, s.block) : Recv(0, &m, s.block);
            if (got != s.result || m != s.got) return 10 + i;
        }
        // Order across the wrap of the ring; a receive into 0 drops the oldest.
        func_8007BCD8(Queue(1), Slots(1), 3);
        std::string order;
        uint32_t next = 1;
        for (int round = 0; round < 5; ++round) {
            while (Send(1, next, 1) == 0) ++next;
            while (Recv(1, &m) == 0) order += std::to_string(m) + " ";
        }
        if (order != "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 ") return 2;
        Send(1, 21);
        Send(1, 22);
        if (Recv(1, nullptr) != 0 || Recv(1, &m) != 0 || m != 22) return 3;
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Queues, EventsAreDroppedWhenTheirQueueIsFull) {
    auto r = zp2test::RunInChild([] {
        func_8007BCD8(Queue(0), Slots(0), 1);
        func_8007CF98(4, Queue(0), 44);
        func_8007CF98(15, Queue(0), 55);  // no such event
        func_8007CF98(0xFFFFFFFFu, Queue(0), 66);
        Zp2PostEvent(15);
        Zp2PostEvent(9);  // not registered
        uint32_t m = 0;
        if (Recv(0, &m) != -1) return 1;
        Zp2PostEvent(4);
        Zp2PostEvent(4);  // full: lost
        if (Recv(0, &m) != 0 || m != 44) return 2;
        if (Recv(0, &m) != -1) return 3;  // not raised again later
        Zp2SendNoBlock(Queue(0), 7);
        Zp2SendNoBlock(Queue(0), 8);
        if (Recv(0, &m) != 0 || m != 7 || Recv(0, &m) != -1) return 4;
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---- queues with game threads
void Receiver(uint32_t tag) {
    uint32_t m = 0;
    func_8007CD08(Queue(0), uint32_t(reinterpret_cast<uintptr_t>(&m)), 1);
    Note(std::string(1, char(tag)) + std::to_string(m));
}
void Taker(uint32_t) {
    func_8007CE48(Queue(0), 1, 1);  // readies the lower receiver: no switch
    uint32_t m = 0;
    func_8007CD08(Queue(0), uint32_t(reinterpret_cast<uintptr_t>(&m)), 0);  // takes it back
    Note("G" + std::to_string(m));
    func_8007CD08(Queue(1), 0, 1);  // waits: the receiver finds nothing and waits again
}
void BlockedSender(uint32_t) {
    func_8007CE48(Queue(0), 2, 1);
    Note("S");
}

TEST(Queues, WithGameThreads) {
    struct Case {
        const char* name;
        void (*run)();
        const char* want;
    } cases[] = {
        {"one send wakes only the longest waiter",
         [] {
             Make(1, Receiver, 10, 'a');
             Make(2, Receiver, 10, 'b');
             func_8007D0E8(Block(1));
             func_8007D0E8(Block(2));
             if (!WaitState(1, 3) || !WaitState(2, 3)) return;
             func_8007CE48(Queue(0), 7, 0);
             if (!WaitFor("a7 ")) return;
             func_8007CE48(Queue(0), 8, 0);
         },
         "a7 b8 "},
        {"a woken thread whose message was taken waits again",
         [] {
             Make(1, Receiver, 10, 'r');
             func_8007D0E8(Block(1));
             Make(2, Taker, 15);
             func_8007D0E8(Block(2));
             if (!WaitFor("G1 ") || !WaitState(2, 3) || !WaitState(1, 3)) return;
             func_8007CE48(Queue(0), 2, 0);
         },
         "G1 r2 "},
        {"a receive that frees a slot wakes the blocked sender",
         [] {
             func_8007CE48(Queue(0), 1, 0);
             func_8007CE48(Queue(0), 1, 0);
             Make(1, BlockedSender, 10);
             func_8007D0E8(Block(1));
             if (!WaitState(1, 3)) return;
             uint32_t m = 0;
             Recv(0, &m);
         },
         "S "},
    };
    for (const Case& c : cases) {
        auto r = zp2test::RunInChild([&c] {
            zp2_test_prestart();
            func_8007BCD8(Queue(0), Slots(0), 2);
            func_8007BCD8(Queue(1), Slots(1), 2);
            c.run();
            if (WaitFor(c.want)) return 0;
            std::fprintf(stderr, "log: %s\n", LogText().c_str());
            return 1;
        });
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
    }
}

}  // namespace

// ---- a waiter stopped for good leaves its queue
namespace stopped {

void ReceiverOnSecond(uint32_t tag) {
    uint32_t m = 0;
    func_8007CD08(Queue(1), uint32_t(reinterpret_cast<uintptr_t>(&m)), 1);
    Note(std::string(1, char(tag)) + std::to_string(m));
}

// Both receivers wait on queue 0, a first.
bool TwoWaiting() {
    Make(1, Receiver, 10, 'a');
    Make(2, Receiver, 10, 'b');
    func_8007D0E8(Block(1));
    if (!WaitState(1, 3)) return false;
    func_8007D0E8(Block(2));
    return WaitState(2, 3);
}

// The watch line lists a queue only while someone waits to receive from it.
bool Listed(int q) {
    char n64[16];
    std::snprintf(n64, sizeof n64, " %08X ", unsigned(kArea + 0x4000 + uint32_t(q) * 0x20));
    return Zp2WatchQueuesLine().find(n64) != std::string::npos;
}

// A message sent to queue 0 while nobody waits stays there.
bool StaysQueued(uint32_t m) {
    uint32_t got = 0;
    return Send(0, m) == 0 && Recv(0, &got) == 0 && got == m;
}

}  // namespace stopped

TEST(GameThreads, AStoppedWaiterLeavesItsQueue) {
    using namespace stopped;
    struct Case {
        const char* name;
        bool (*run)();
        const char* want;
    } cases[] = {
        {"the longest waiter stopped: the send goes to the next one, the one after stays queued",
         [] {
             if (!TwoWaiting()) return false;
             func_8007C848(Block(1));
             if (!Listed(0)) return false;
             if (Send(0, 7) != 0 || !WaitFor("b7 ")) return false;
             return !Listed(0) && StaysQueued(8);
         },
         "b7 "},
        {"the newest waiter stopped: the longest one is served, nobody is left listed",
         [] {
             if (!TwoWaiting()) return false;
             func_8007C848(Block(2));
             if (Send(0, 7) != 0 || !WaitFor("a7 ")) return false;
             return !Listed(0) && StaysQueued(8);
         },
         "a7 "},
        {"made again and waiting elsewhere, it never takes the first queue's wake-up",
         [] {
             if (!TwoWaiting()) return false;
             func_8007C848(Block(1));
             Make(1, ReceiverOnSecond, 10, 'c');
             func_8007D0E8(Block(1));
             if (!WaitState(1, 3) || !Listed(1)) return false;
             if (Send(0, 7) != 0 || !WaitFor("b7 ")) return false;
             if (Listed(0) || !Listed(1)) return false;
             return Send(1, 9) == 0 && WaitFor("b7 c9 ") && !Listed(1);
         },
         "b7 c9 "},
        {"made again while it waits, without a stop: the old record leaves the queue",
         [] {
             if (!TwoWaiting()) return false;
             Make(2, ReceiverOnSecond, 10, 'c');
             func_8007D0E8(Block(2));
             if (!WaitState(2, 3)) return false;
             if (Send(0, 7) != 0 || !WaitFor("a7 ")) return false;
             if (Listed(0) || !StaysQueued(8)) return false;
             return Send(1, 9) == 0 && WaitFor("a7 c9 ");
         },
         "a7 c9 "},
    };
    for (const Case& c : cases) {
        auto r = zp2test::RunInChild([&c] {
            zp2_test_prestart();
            func_8007BCD8(Queue(0), Slots(0), 2);
            func_8007BCD8(Queue(1), Slots(1), 2);
            bool ok = c.run();
            if (ok && LogText() == c.want) return 0;
            std::fprintf(stderr, "log: %s\n%s", LogText().c_str(), Zp2WatchQueuesLine().c_str());
            return 1;
        });
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
    }
}
