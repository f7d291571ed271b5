#include "port/hostthread/hostthread.h"

#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <signal.h>
#include <ucontext.h>

#include <atomic>
#include <cerrno>
#include <mutex>

struct Zp2HostHandle {
    pthread_t thread;
    sem_t stopped;               // posted once the thread has stopped
    std::atomic<uint8_t> go{0};  // set by the one letting it go on
    std::atomic<uintptr_t> ip{0};
    std::mutex stopper;
    Zp2HostHandle* nextAll = nullptr;
};

namespace {

thread_local Zp2HostHandle* tHost = nullptr;
// Every handle, kept reachable: a stopper may still hold one after its thread
// has ended, and leak checks would count it lost.
std::atomic<Zp2HostHandle*> sAll{nullptr};

void StopHandler(int, siginfo_t*, void* context) {
    Zp2HostHandle* h = tHost;
    if (!h) return;
    int saved = errno;
    auto* uc = static_cast<ucontext_t*>(context);
    h->ip.exchange(uintptr_t(uc->uc_mcontext.gregs[REG_RIP]));
    sem_post(&h->stopped);
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    sigdelset(&mask, SIGUSR2);
    // The go is blocked while we run, so one sent before the wait stays
    // pending and ends the wait at once.
    while (!h->go.exchange(0)) sigsuspend(&mask);
    errno = saved;
}

void GoHandler(int) {}

bool Install() {
    struct sigaction stop {};
    stop.sa_sigaction = StopHandler;
    stop.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&stop.sa_mask);
    sigaddset(&stop.sa_mask, SIGUSR2);
    sigaction(SIGUSR1, &stop, nullptr);
    struct sigaction go {};
    go.sa_handler = GoHandler;
    go.sa_flags = SA_RESTART;
    sigemptyset(&go.sa_mask);
    sigaction(SIGUSR2, &go, nullptr);
    return true;
}

}  // namespace

extern "C" {

Zp2HostHandle* zp2_host_self() {
    if (tHost) return tHost;
    // Every thread that gets a handle waits here until the handlers are in
    // place, so none can be stopped before they are.
    static const bool sInstalled = Install();
    (void)sInstalled;
    auto* h = new Zp2HostHandle;  // lives as long as the process
    h->thread = pthread_self();
    sem_init(&h->stopped, 0, 0);
    h->nextAll = sAll.exchange(h);
    tHost = h;
    return h;
}

bool zp2_host_suspend(Zp2HostHandle* h) {
    if (!h || h == tHost) return false;
    while (h->go.load()) sched_yield();  // an earlier go not yet taken
    if (pthread_kill(h->thread, SIGUSR1) != 0) return false;
    while (sem_wait(&h->stopped) != 0 && errno == EINTR) {
    }
    return true;
}

uintptr_t zp2_host_ip(Zp2HostHandle* h) { return h ? h->ip.load() : 0; }

void zp2_host_resume(Zp2HostHandle* h) {
    if (!h) return;
    h->go.exchange(1);
    pthread_kill(h->thread, SIGUSR2);
}

void zp2_host_stop_lock(Zp2HostHandle* h) { h->stopper.lock(); }
bool zp2_host_stop_trylock(Zp2HostHandle* h) { return h->stopper.try_lock(); }
void zp2_host_stop_unlock(Zp2HostHandle* h) { h->stopper.unlock(); }

void zp2_call_on_stack(uintptr_t argument, void (*function)(uintptr_t), uintptr_t stackTop) {
    // A cleared frame pointer ends backtraces here; a return traps. The
    // operands are pinned to registers the sequence leaves alone, since the
    // frame pointer it clears cannot be declared as changed.
    asm volatile(
        "mov %0, %%rsp\n\t"
        "xor %%ebp, %%ebp\n\t"
        "call *%1\n\t"
        "ud2"
        :
        : "c"(stackTop & ~uintptr_t(15)), "a"(function), "D"(argument)
        : "memory");
    __builtin_unreachable();
}

}  // extern "C"
