// Game threads on host threads: exactly one game thread runs game code at a
// time, the highest-priority ready one, ties to the one ready first.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "port/assets/assets.h"
#include "port/crash/crash.h"
#include "port/log/log.h"
#include "port/lowmem/lowmem.h"
#include "port/romdata/romdata.h"
#include "port/testmode/testmode.h"
#include "port/ultra/retrace.h"
#include "port/ultra/sched.h"
#include "port/ultra/ultra_link.h"

extern "C" void func_8004E0F8(uint32_t argument);

// Guards gThreads, gRunning, gSeq and the state and priority in the thread records. Where gPoolM
// is needed too, gM is taken first.
std::mutex gM;
// Keyed by control block address. The boot thread has no block, so its record's own address is the
// key.
std::map<uintptr_t, Thread*> gThreads;
Thread* gRunning = nullptr;
// Never destroyed: an exit() from inside a library (X11 on a lost display)
// runs static destructors while game threads still wait on these.
std::condition_variable& gQuietCv = *new std::condition_variable;

namespace {

constexpr int kPoolSize = 16;
constexpr uintptr_t kSlotBytes = 0x110000;
// Each slot starts with its guard, which leaves 0x100000 bytes of stack above it.
constexpr uintptr_t kGuardBytes = 0x10000;

// Stamps each thread that becomes ready; among equal priorities the lower stamp has been ready
// longer.
uint64_t gSeq = 0;
thread_local Thread* tSelf = nullptr;
thread_local uint32_t tStackLow = 0, tStackHigh = 0;

std::mutex gPoolM;
std::condition_variable& gPoolCv = *new std::condition_variable;
Thread* gPoolJob[kPoolSize];
int gPoolNext = 0;

unsigned gPreempts = 0, gRefusals = 0;

bool TestMode() {
    static const bool sOn = zp2_test_mode() != 0;
    return sOn;
}

// Block 0 gives the calling thread, which is null on a host thread that runs no game thread. Call
// with gM held.
Thread* Find(uint32_t block) {
    if (block == 0) return tSelf;
    auto it = gThreads.find(uintptr_t(block));
    return it == gThreads.end() ? nullptr : it->second;
}

// A parked thread never runs game code again.
void Park(Thread* t) {
    // Frees the turn but hands it to nobody; that is left to Dispatch.
    t->state = kZp2Parked;
    if (gRunning == t) gRunning = nullptr;
}

// The caller parks itself; its host thread waits for good.
[[noreturn]] void ParkSelf(Zp2Lock& lock, Thread* t) {
    Park(t);
    Dispatch();
    // No condition is tested because no wake-up may let this thread go on. Waiting releases gM for
    // the others.
    for (;;) t->wake.wait(lock);
}

void HostThreadMain(Thread* t) {
    tSelf = t;
    if (TestMode())
        zp2_log("[zp2] test mode: game thread %d on host stack %08X-%08X\n", t->Id(), tStackLow, tStackHigh);
    Zp2HostHandle* h = zp2_host_self();
    Zp2Lock lock(gM);
    // Dispatch may have given this thread the turn before its host got here; until the handle is
    // set, TryPreempt leaves it alone.
    t->host = h;
    WaitTurn(lock, t);
    // Game code runs without gM, since the thread calls it makes take the lock themselves.
    lock.unlock();
    t->entry(uint32_t(t->argument));
    lock.lock();
    Park(t);
    Dispatch();
}

void FixedStackEntry(uintptr_t thread) {
    HostThreadMain(reinterpret_cast<Thread*>(thread));
    for (;;) pause();  // nothing to return to on this stack
}

void PoolMain(int slot) {
    Thread* t;
    {
        std::unique_lock<std::mutex> l(gPoolM);
        // The predicate also catches a job stored before this host began to wait.
        gPoolCv.wait(l, [slot] { return gPoolJob[slot] != nullptr; });
        t = gPoolJob[slot];
    }
    uintptr_t base = uintptr_t(zp2_low_reserve(kZp2LowStacks));
    // Slot 1 covers base + 0x110000 to base + 0x220000; its stack begins above the guard, at base
    // + 0x120000.
    uintptr_t low = base + uintptr_t(slot) * kSlotBytes + kGuardBytes;
    uintptr_t high = base + uintptr_t(slot + 1) * kSlotBytes;
    int err = base == 0 ? ENOMEM : 0;
    if (!err && mprotect(reinterpret_cast<void*>(low), high - low, PROT_READ | PROT_WRITE) != 0) err = errno;
    if (err) {
        zp2_log("[zp2] out of memory for game thread %d's stack (error %d)\n", slot, err);
        abort();
    }
    tStackLow = uint32_t(low);
    tStackHigh = uint32_t(high);
    zp2_crash_stack_for_thread();
    zp2_call_on_stack(reinterpret_cast<uintptr_t>(t), FixedStackEntry, high - 64);
}

void StartHost(Thread* t) {
    std::lock_guard<std::mutex> l(gPoolM);
    if (gPoolNext < kPoolSize) {
        // Slots are handed out in order and not reused. The hosts share one condition variable and
        // test their own slots, so waking just one could wake the wrong host.
        gPoolJob[gPoolNext++] = t;
        gPoolCv.notify_all();
        return;
    }
    zp2_log("[zp2] more than %d game threads: this one runs on a system stack, which may lie above 4 GB\n", kPoolSize);
    std::thread(HostThreadMain, t).detach();
}

void BootEntry(uint32_t) { func_8004E0F8(0); }

void (*EntryOf(uint32_t entry))(uint32_t) { return reinterpret_cast<void (*)(uint32_t)>(Zp2Host(entry)); }

}  // namespace

Thread* Zp2Self() { return tSelf; }

void* Zp2Host(uint32_t address) {
    // Console addresses 0x80000000 to 0x807FFFFF (8 MB) are translated; other values pass through
    // as host addresses.
    if (address >= 0x80000000u && address < 0x80800000u) return zp2_n64_to_pc(address);
    return reinterpret_cast<void*>(uintptr_t(address));
}

// Call with gM held; null when none is ready. Of two ready threads at priority 10 with stamps 5
// and 3, the one stamped 3 wins, whatever their order in the map.
Thread* BestReady() {
    Thread* best = nullptr;
    for (auto& [key, t] : gThreads)
        if (t->state == kZp2Ready && (!best || t->priority > best->priority ||
                                      (t->priority == best->priority && t->seq < best->seq)))
            best = t;
    return best;
}

void MakeReady(Thread* t) {
    t->state = kZp2Ready;
    // A fresh stamp puts the thread behind those of its priority that are already ready, also
    // after a yield or a preemption.
    t->seq = ++gSeq;
}

// The previous runner's state has to be changed before this call, since nothing here touches it.
// With no thread ready, gRunning becomes null.
void Dispatch() {
    Thread* b = BestReady();
    gRunning = b;
    if (b) {
        b->state = kZp2Running;
        // A preempted thread is suspended in the middle of game code, not waiting on wake, so it
        // is resumed directly and the stop lock kept by TryPreempt is released.
        if (b->preempted) {
            b->preempted = false;
            zp2_host_resume(b->host);
            zp2_host_stop_unlock(b->host);
        } else {
            b->wake.notify_all();
        }
    }
    if (TestMode()) {
        gLastSwitchNs.store(Zp2NowNs());
        if (!b) gQuietCv.notify_all();
    }
}

// Testing gRunning before each wait means that a turn given early is not missed and a stray
// wake-up does no harm. gM is held again on return.
void WaitTurn(Zp2Lock& lock, Thread* t) {
    while (gRunning != t) t->wake.wait(lock);
    zp2_test_scrub();
}

void MaybeYield(Zp2Lock& lock) {
    Thread* t = tSelf;
    if (!t) {
        // A caller that is no game thread has no turn to give up; it only sets one going when
        // nothing runs.
        if (!gRunning) Dispatch();
        return;
    }
    Thread* b = BestReady();
    // Equal priority does not switch: a caller at 10 goes on beside a ready 10 but yields to an
    // 11.
    if (!b || b->priority <= t->priority) return;
    MakeReady(t);
    Dispatch();
    WaitTurn(lock, t);
}

// Call with gM held: this reads and changes the shared state without taking the lock.
void TryPreempt() {
    Thread* b = BestReady();
    Thread* r = gRunning;
    if (!r || !b || b->priority <= r->priority || !r->host) return;
    Zp2HostHandle* h = r->host;
    zp2_host_stop_lock(h);
    if (!zp2_host_suspend(h)) {
        zp2_host_stop_unlock(h);
        return;
    }
    uintptr_t ip = zp2_host_ip(h);
    uintptr_t lo = zp2_game_code_lo(), hi = zp2_game_code_hi();
    // Only a thread caught in game code stays stopped; in library or host code it might hold a
    // lock that the next thread needs.
    if (ip > lo && ip < hi) {
        // Held stopped (and its stop lock kept) until it is chosen again.
        r->preempted = true;
        // Ready again, but b has strictly higher priority, so the Dispatch below cannot pick r.
        MakeReady(r);
        Dispatch();
        if (Zp2PreemptWatch() && gPreempts++ % 60 == 0)
            zp2_log("[zp2] preempted thread %d in %s\n", r->Id(), Zp2PlaceText(ip).c_str());
        return;
    }
    zp2_host_resume(h);
    zp2_host_stop_unlock(h);
    if (Zp2PreemptWatch() && gRefusals++ % 60 == 0)
        zp2_log("[zp2] preempt refused: thread %d at %08X (%s); game code %p-%p\n", r->Id(), unsigned(ip),
                zp2_symbol(reinterpret_cast<const void*>(ip)), reinterpret_cast<void*>(lo),
                reinterpret_cast<void*>(hi));
}

extern "C" {

void func_8007BD08(uint32_t block, int32_t id, uint32_t entry, uint32_t argument, uint32_t, int32_t priority) {
    if (block == 0) return;
    Zp2Lock lock(gM);
    Thread*& slot = gThreads[uintptr_t(block)];
    Thread* old = slot;
    bool ownBlock = false;
    // A record without a host is filled again in place. A hosted one is replaced, because its host
    // thread goes on using the old record.
    if (!slot || slot->hosted) {
        if (slot) {
            Park(slot);
            ownBlock = slot == tSelf;
            RemoveFromWaits(slot);
        }
        slot = new Thread;  // records are never freed
    }
    Thread* t = slot;
    t->block = uintptr_t(block);
    t->entry = EntryOf(entry);
    t->argument = argument;
    t->priority = priority;
    t->state = kZp2Stopped;
    auto* b = reinterpret_cast<ThreadBlock*>(uintptr_t(block));
    *b = {};
    b->priority = priority;
    b->state = 1;
    b->id = id;
    if (ownBlock) {
        // The caller's own live record was replaced: it must not go on
        // running game code beside whoever runs next.
        zp2_log("[zp2] game thread %d created again on its own block: the caller is parked\n", id);
        ParkSelf(lock, old);
    }
}

void func_8007D0E8(uint32_t block) {
    Zp2Lock lock(gM);
    Thread* t = block ? Find(block) : nullptr;
    // Starting a thread a second time, or after it was parked, does nothing.
    if (!t || t->state != kZp2Stopped) return;
    MakeReady(t);
    reinterpret_cast<ThreadBlock*>(t->block)->state = 2;
    if (!t->hosted) {
        t->hosted = true;
        StartHost(t);
    }
    // A started thread of higher priority takes the turn before this call returns to a game
    // thread.
    MaybeYield(lock);
}

void func_8007C848(uint32_t block) {
    Zp2Lock lock(gM);
    Thread* t = Find(block);
    if (!t) return;
    // Taken off its waits first, so that no later message finds a parked thread there.
    RemoveFromWaits(t);
    if (t == tSelf) ParkSelf(lock, t);
    Park(t);
}

void func_8007D008(uint32_t block, int32_t priority) {
    Zp2Lock lock(gM);
    Thread* t = Find(block);
    if (!t) return;
    t->priority = priority;
    if (t->block) reinterpret_cast<ThreadBlock*>(t->block)->priority = priority;
    if (priority == 0 && t == tSelf) ParkSelf(lock, t);
    // The caller can lose its turn either way: by dropping from 10 to 5 while a 7 is ready, or by
    // raising a ready thread above itself.
    MaybeYield(lock);
}

void zp2_test_prestart() {
    for (int i = 0; i < kPoolSize; ++i) std::thread(PoolMain, i).detach();
}

void zp2_start_game() {
    zp2_assets_init();
    Zp2Lock lock(gM);
    auto* t = new Thread;
    t->priority = 127;
    t->entry = BootEntry;
    gThreads[reinterpret_cast<uintptr_t>(t)] = t;
    MakeReady(t);
    t->hosted = true;
    StartHost(t);
    if (!gRunning) Dispatch();
}

void zp2_test_stack_range(uint32_t* low, uint32_t* high) {
    // The range spans all 16 slots, 0x1100000 bytes, guards included.
    uint64_t base = zp2_low_reserve(kZp2LowStacks);
    *low = uint32_t(base);
    *high = uint32_t(base + kPoolSize * kSlotBytes);
}

}  // extern "C"
