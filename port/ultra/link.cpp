// What the retrace timer, the watchdog and the device calls reach of the
// thread layer.
#include <cstdio>

#include "port/crash/crash.h"
#include "port/romdata/romdata.h"
#include "port/romdata/tables.h"
#include "port/ultra/retrace.h"
#include "port/ultra/sched.h"
#include "port/ultra/ultra_link.h"

namespace {

// Accepts both kinds of address: one in the 8 MiB from 80000000 passes through, and another is
// taken as a host address and translated.
uint32_t N64Of(uint32_t address) {
    if (address >= 0x80000000u && address < 0x80800000u) return address;
    return zp2_pc_to_n64(reinterpret_cast<const void*>(uintptr_t(address)));
}

void ViewsLocked(std::vector<Zp2ThreadView>& out) {
    out.clear();
    for (auto& [key, t] : gThreads) {
        bool onQueue = t->state == kZp2Waiting && t->waitQueue != 0;
        // The low bit tells a blocked send from a blocked receive: queue 80001000 shows as
        // 80001001 for a sender. A thread that waits on no queue gets 0.
        uint32_t queue = onQueue ? (N64Of(t->waitQueue) | (t->waitSend ? 1u : 0u)) : 0;
        out.push_back({t->Id(), t->priority, t->state, onQueue, queue, t->site});
    }
}

// The caller holds gM. The first message goes out only on retraces its interval selects, while
// event 7 is sent on each retrace when a queue is set for it.
void RetraceSendsLocked(Zp2Lock& lock, uint32_t retrace) {
    if (gViEvent.queue && Zp2RetraceMessageDue(retrace, gViEvent.interval))
        SendLocked(lock, gViEvent.queue, gViEvent.message, false);
    if (gEvents[7].queue) SendLocked(lock, gEvents[7].queue, gEvents[7].message, false);
}

// Stops the running thread for a moment, without waiting on another stopper.
bool SampleLocked(uintptr_t* ip) {
    Thread* r = gRunning;
    if (!r || !r->host || r->preempted) return false;
    if (!zp2_host_stop_trylock(r->host)) return false;
    bool stopped = zp2_host_suspend(r->host);
    if (stopped) {
        *ip = zp2_host_ip(r->host);
        // The thread must run again before the stop lock is let go, so another stopper that takes
        // this lock cannot overlap the suspension.
        zp2_host_resume(r->host);
    }
    zp2_host_stop_unlock(r->host);
    return stopped;
}

}  // namespace

void Zp2SendNoBlock(uint32_t queue, uint32_t message) {
    Zp2Lock lock(gM);
    SendLocked(lock, queue, message, false);
}

void Zp2RetraceSends(uint32_t retrace) {
    Zp2Lock lock(gM);
    RetraceSendsLocked(lock, retrace);
    // Comes after the sends, so that the choice sees the queues and threads as the messages left
    // them.
    TryPreempt();
}

// Holds gM from construction on. held_ records an early Unlock, so the destructor does not unlock
// twice; the other methods expect the lock to be held.
Zp2TimerLock::Zp2TimerLock() { Lock(); }
Zp2TimerLock::~Zp2TimerLock() {
    if (held_) Unlock();
}
void Zp2TimerLock::Unlock() {
    held_ = false;
    gM.unlock();
}
void Zp2TimerLock::Lock() {
    gM.lock();
    held_ = true;
}
bool Zp2TimerLock::Running(int* id, int* priority) {
    if (!gRunning) return false;
    if (id) *id = gRunning->Id();
    if (priority) *priority = gRunning->priority;
    return true;
}
// The wait gives gM up and takes it back before returning. The release leaves it held for this
// object; without it the local lock's destructor would unlock it. The return may come early, so
// the caller must check its condition again.
void Zp2TimerLock::WaitQuiet(int64_t ns) {
    Zp2Lock lock(gM, std::adopt_lock);
    gQuietCv.wait_for(lock, std::chrono::nanoseconds(ns));
    lock.release();
}
void Zp2TimerLock::Sends(uint32_t retrace) {
    Zp2Lock lock(gM, std::adopt_lock);
    RetraceSendsLocked(lock, retrace);
    lock.release();
}
void Zp2TimerLock::Preempt() { TryPreempt(); }
bool Zp2TimerLock::Sample(uintptr_t* ip) { return SampleLocked(ip); }

std::string Zp2WatchThreadsLine() {
    std::vector<Zp2ThreadView> views;
    {
        // The lock covers just the copying; the text is built afterwards, so the scheduler is not
        // held up by formatting.
        Zp2Lock lock(gM);
        ViewsLocked(views);
    }
    return Zp2WatchThreads(views);
}

std::string Zp2WatchQueuesLine() {
    std::vector<Zp2QueueView> queues;
    char tail[160];
    {
        Zp2Lock lock(gM);
        for (auto& [queue, list] : gRecvWait) {
            if (list.empty()) continue;
            auto* q = static_cast<const OSMesgQueue*>(Zp2Host(queue));
            queues.push_back({N64Of(queue), q->validCount, q->msgCount});
        }
        // Formatted under the lock because it reads the event table, which the scheduler may
        // change.
        std::snprintf(tail, sizeof tail, "; vi %08X every %d, VI ev %08X, SP ev %08X, DP ev %08X\n",
                      N64Of(gViEvent.queue), int(gViEvent.interval), N64Of(gEvents[7].queue),
                      N64Of(gEvents[4].queue), N64Of(gEvents[9].queue));
    }
    return "[zp2] queues:" + Zp2WatchQueues(queues) + tail;
}

bool Zp2SampleRunning(Zp2RunningSample& out, bool stop) {
    // A lock that is never let go is the very case a freeze report is for:
    // without it the running thread is read as it stands.
    Zp2Lock lock(gM, std::try_to_lock);
    // Loaded atomically because the lock may not have been obtained. Without stop, the id is
    // filled in and ip stays 0.
    Thread* r = __atomic_load_n(&gRunning, __ATOMIC_ACQUIRE);
    if (!r || !r->host || r->preempted) return false;
    out.id = r->Id();
    out.ip = 0;
    return !stop || SampleLocked(&out.ip);
}

// Tries 100 times, 10 ms apart, so it gives up after about a second. On false, out is left
// unchanged.
bool Zp2TryThreadViews(std::vector<Zp2ThreadView>& out) {
    for (int i = 0; i < 100; ++i) {
        if (gM.try_lock()) {
            Zp2Lock lock(gM, std::adopt_lock);
            ViewsLocked(out);
            return true;
        }
        Zp2SleepNs(10000000);
    }
    return false;
}

std::string Zp2PlaceText(uintptr_t ip) {
    char text[160];
    const Zp2DataFunc* best = nullptr;
    // The table gives starts but no ends, so this range check keeps an address outside the game's
    // code from being matched to a game function.
    if (ip >= zp2_game_code_lo() && ip < zp2_game_code_hi())
        for (uint32_t i = 0; i < zp2_data_func_count; ++i) {
            const Zp2DataFunc& f = zp2_data_funcs[i];
            // Keeps the highest start not above ip, so the table needs no order: with starts 1000
            // and 1400, ip 1410 gives the second function + 0x10.
            if (f.host <= ip && (!best || f.host > best->host)) best = &f;
        }
    if (best)
        std::snprintf(text, sizeof text, "func_%08X+0x%X", best->n64, unsigned(ip - best->host));
    else
        std::snprintf(text, sizeof text, "%s (%08X)", zp2_symbol(reinterpret_cast<const void*>(ip)), unsigned(ip));
    return text;
}
