// Message queues: the ring lives in the game's block, the lists of threads
// waiting on it live here, all under the scheduler lock.
#include "port/ultra/sched.h"
#include "port/ultra/ultra_link.h"

// Both maps are keyed by the queue's game address. Wait receives a reference into one of them and
// may block; adding other queues meanwhile leaves that reference valid, because std::map never
// moves its elements.
std::map<uint32_t, std::deque<Thread*>> gRecvWait, gSendWait;
Zp2Event gEvents[kZp2EventCount];
Zp2ViEvent gViEvent;

namespace {

OSMesgQueue* Queue(uint32_t q) { return static_cast<OSMesgQueue*>(Zp2Host(q)); }
uint32_t* Slots(const OSMesgQueue* q) { return static_cast<uint32_t*>(Zp2Host(q->msg)); }

// Blocks the calling game thread on the queue until it is woken and chosen.
void Wait(Zp2Lock& lock, Thread* self, std::deque<Thread*>& list, uint32_t queue, bool send) {
    // The thread is listed and marked as waiting before Dispatch, all under the lock, so the next
    // sender or receiver to take the lock can find it. Callers must test their queue again
    // afterwards.
    list.push_back(self);
    self->state = kZp2Waiting;
    self->waitQueue = queue;
    self->waitSend = send;
    Dispatch();
    WaitTurn(lock, self);
}

// Wakes the one that has waited longest and still waits.
void WakeOne(std::map<uint32_t, std::deque<Thread*>>& lists, uint32_t queue) {
    auto it = lists.find(queue);
    if (it == lists.end()) return;
    std::deque<Thread*>& list = it->second;
    // An entry whose thread is no longer in the waiting state is thrown away and the search goes
    // on, so a stale entry does not use up the wake.
    while (!list.empty()) {
        Thread* t = list.front();
        list.pop_front();
        if (t->state == kZp2Waiting) {
            t->waitQueue = 0;
            MakeReady(t);
            return;
        }
    }
}

}  // namespace

void RemoveFromWaits(Thread* t) {
    // Searches every queue's list in both directions and drops each entry for t. The thread's
    // state is left as it is.
    for (auto* lists : {&gRecvWait, &gSendWait})
        for (auto& [queue, list] : *lists)
            for (auto it = list.begin(); it != list.end();) it = *it == t ? list.erase(it) : it + 1;
    t->waitQueue = 0;
}

int32_t SendLocked(Zp2Lock& lock, uint32_t queue, uint32_t message, bool block) {
    OSMesgQueue* q = Queue(queue);
    // A loop, since another sender may fill the free slot before the woken thread runs. A host
    // thread without a game thread cannot wait here and gets -1 even when block is set. With
    // capacity 0 the test always holds, so the modulo below never divides by zero.
    while (q->validCount >= q->msgCount) {
        Thread* self = Zp2Self();
        if (!block || !self) return -1;
        Wait(lock, self, gSendWait[queue], queue, true);
    }
    // The free slot lies validCount places after the oldest message, wrapping round: with capacity
    // 4, first 3 and two messages held, (3 + 2) % 4 stores into slot 1.
    Slots(q)[(q->first + q->validCount) % q->msgCount] = message;
    ++q->validCount;
    WakeOne(gRecvWait, queue);
    MaybeYield(lock);
    return 0;
}

void Zp2PostEvent(int event) {
    if (event < 0 || event >= kZp2EventCount) return;
    Zp2Lock lock(gM);
    // Never blocks: if the queue is full, the event's message is dropped and the -1 is ignored.
    if (gEvents[event].queue) SendLocked(lock, gEvents[event].queue, gEvents[event].message, false);
}

extern "C" {

void func_8007BCD8(uint32_t queue, uint32_t messages, int32_t capacity) {
    Zp2Lock lock(gM);
    OSMesgQueue* q = Queue(queue);
    q->mtqueue = q->fullqueue = 0;
    q->validCount = q->first = 0;
    q->msgCount = capacity;
    q->msg = messages;
    gRecvWait[queue].clear();
    gSendWait[queue].clear();
}

int32_t func_8007CE48(uint32_t queue, uint32_t message, int32_t block) {
    Zp2Lock lock(gM);
    return SendLocked(lock, queue, message, block != 0);
}

int32_t func_8007CD08(uint32_t queue, uint32_t out, int32_t block) {
    Thread* self = Zp2Self();
    // Has to be read in this function itself; inside a helper it would give an address in this
    // file instead of the game's call site.
    uint64_t site = uint64_t(uintptr_t(__builtin_return_address(0)));
    Zp2Lock lock(gM);
    if (self) self->site = site;
    OSMesgQueue* q = Queue(queue);
    while (q->validCount <= 0) {
        if (!block || !self) return -1;
        Wait(lock, self, gRecvWait[queue], queue, false);
    }
    // An out of 0 still consumes the message, it just isn't copied. With capacity 4, first then
    // goes from 3 back to 0.
    if (out) *static_cast<uint32_t*>(Zp2Host(out)) = Slots(q)[q->first];
    q->first = (q->first + 1) % q->msgCount;
    --q->validCount;
    WakeOne(gSendWait, queue);
    MaybeYield(lock);
    return 0;
}

void func_8007CF98(uint32_t event, uint32_t queue, uint32_t message) {
    // The unsigned comparison also turns away negative event numbers, which arrive here as very
    // large values.
    if (event >= uint32_t(kZp2EventCount)) return;
    Zp2Lock lock(gM);
    gEvents[event] = {queue, message};
}

void func_800872A8(uint32_t queue, uint32_t message, uint32_t interval) {
    Zp2Lock lock(gM);
    gViEvent = {queue, message, interval};
}

}  // extern "C"
