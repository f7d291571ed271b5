/*
 * Checks stopping another thread, reading where it stands and letting it go, along with the lock
 * that guards stops and the call that moves onto another stack. The stop tests start a worker that
 * publishes its own handle; the test thread waits for that handle and then pairs each successful
 * zp2_host_suspend with a zp2_host_resume. The stack tests run in child processes, because
 * zp2_call_on_stack does not come back to its caller.
 */
#include "port/hostthread/hostthread.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "tests/support/child_process.h"

// Two spinners with known bounds: each loops while the byte at rdi is 0.
extern "C" char zp2t_spin_a[], zp2t_spin_a_end[], zp2t_spin_b[], zp2t_spin_b_end[];
// Same addresses as the zp2t_spin_a and zp2t_spin_b labels. The pointer arrives in rdi, as the
// x86-64 System V convention passes a first argument.
extern "C" void zp2t_spin_a_fn(volatile char*);
extern "C" void zp2t_spin_b_fn(volatile char*);
asm(R"(
    .text
    .globl zp2t_spin_a, zp2t_spin_a_end, zp2t_spin_b, zp2t_spin_b_end, zp2t_spin_a_fn, zp2t_spin_b_fn
zp2t_spin_a_fn:
zp2t_spin_a:
    pause
    cmpb $0, (%rdi)
    je zp2t_spin_a
    ret
zp2t_spin_a_end:
zp2t_spin_b_fn:
zp2t_spin_b:
    pause
    cmpb $0, (%rdi)
    je zp2t_spin_b
    ret
zp2t_spin_b_end:
)");

namespace {

// The stop bytes are volatile because the assembly loops poll them. handle stays null until the
// thread has published itself, and the tests wait for that.
struct Worker {
    volatile char stopA = 0, stopB = 0;
    std::atomic<Zp2HostHandle*> handle{nullptr};
    std::atomic<unsigned> beats{0};
    std::atomic<bool> quit{false};
    std::thread thread;
};

// hi is the end label, one past the last instruction, so it is excluded.
bool Within(uintptr_t ip, const char* lo, const char* hi) { return ip >= uintptr_t(lo) && ip < uintptr_t(hi); }

// Stops and lets go until a stop lands between lo and hi (a stop may land
// before the thread gets there); whether one did.
bool StopsWithin(Zp2HostHandle* h, const char* lo, const char* hi) {
    for (int i = 0; i < 100000; ++i) {
        if (!zp2_host_suspend(h)) return false;
        uintptr_t ip = zp2_host_ip(h);
        // Resumed before the address is judged, so no way out of the loop leaves the thread
        // stopped.
        zp2_host_resume(h);
        if (Within(ip, lo, hi)) return true;
    }
    return false;
}

TEST(HostThread, OwnHandleAndNullAreRefused) {
    Zp2HostHandle* self = zp2_host_self();
    EXPECT_EQ(self, zp2_host_self());
    EXPECT_FALSE(zp2_host_suspend(self));
    EXPECT_FALSE(zp2_host_suspend(nullptr));
    EXPECT_EQ(zp2_host_ip(nullptr), 0u);
    zp2_host_resume(nullptr);
}

TEST(HostThread, EachStopReportsItsOwnPlace) {
    Worker w;
    w.thread = std::thread([&w] {
        w.handle = zp2_host_self();
        zp2t_spin_a_fn(&w.stopA);
        zp2t_spin_b_fn(&w.stopB);
    });
    while (!w.handle.load()) std::this_thread::yield();
    Zp2HostHandle* h = w.handle.load();
    EXPECT_TRUE(StopsWithin(h, zp2t_spin_a, zp2t_spin_a_end));
    // Ends the first loop only; the thread goes on into the second, so a stale address from the
    // first would fail the next check.
    w.stopA = 1;
    EXPECT_TRUE(StopsWithin(h, zp2t_spin_b, zp2t_spin_b_end));
    w.stopB = 1;
    w.thread.join();
}

TEST(HostThread, GoRightAfterStopIsNotLostAndSleepsSurvive) {
    Worker w;
    w.thread = std::thread([&w] {
        w.handle = zp2_host_self();
        while (!w.quit.load()) {
            usleep(50);  // interrupted by the stops
            w.beats.fetch_add(1);
        }
    });
    while (!w.handle.load()) std::this_thread::yield();
    Zp2HostHandle* h = w.handle.load();
    // No pause between stop and go, so a resume that came too early to count would leave the
    // worker stuck.
    for (int i = 0; i < 2000; ++i) {
        ASSERT_TRUE(zp2_host_suspend(h));
        zp2_host_resume(h);
    }
    unsigned now = w.beats.load();
    while (w.beats.load() < now + 3) std::this_thread::yield();  // it still runs
    w.quit = true;
    w.thread.join();
}

TEST(HostThread, StopLockIsOnePerThread) {
    Zp2HostHandle* h = zp2_host_self();
    zp2_host_stop_lock(h);
    bool second = true;
    // Tried from another thread and joined before second is read; it starts as true, so the false
    // must come from the trylock.
    std::thread([&] { second = zp2_host_stop_trylock(h); }).join();
    EXPECT_FALSE(second);
    zp2_host_stop_unlock(h);
    std::thread([&] {
        second = zp2_host_stop_trylock(h);
        if (second) zp2_host_stop_unlock(h);
    }).join();
    EXPECT_TRUE(second);
}

constexpr size_t kStack = 1 << 20;
char* sStack;

void OnStack(uintptr_t argument) {
    int local = 0;
    uintptr_t at = uintptr_t(&local);
    bool inside = at > uintptr_t(sStack) && at < uintptr_t(sStack) + kStack;
    // Each exit code names one failure: 2 a wrong argument, 3 a local outside the new stack, 4 a
    // misaligned frame.
    if (argument != 0x1234) _exit(2);
    if (!inside) _exit(3);
    if (uintptr_t(__builtin_frame_address(0)) % 16 != 0) _exit(4);
    _exit(0);
}

void Returns(uintptr_t) {}

TEST(HostThread, CallOnStack) {
    auto run = [](void (*fn)(uintptr_t)) {
        return zp2test::RunInChild([fn]() -> int {
            sStack = static_cast<char*>(
                mmap(nullptr, kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
            // mmap returns a page-aligned block, so this top is 8 off a multiple of 16 and the
            // callee has to align it.
            zp2_call_on_stack(0x1234, fn, uintptr_t(sStack) + kStack - 8);  // top not aligned
        });
    };
    auto ok = run(OnStack);
    EXPECT_EQ(ok.exitCode, 0);
    auto back = run(Returns);
    // A function that returns has no caller on the new stack to go back to; the child must die by
    // SIGILL.
    EXPECT_EQ(back.signal, SIGILL);
}

}  // namespace
