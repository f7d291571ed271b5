// Inside the game-thread layer: the thread records, the scheduler lock and
// the steps the thread and queue calls share.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>

#include "port/hostthread/hostthread.h"
#include "port/ultra/ultra64.h"

struct Thread {
    uintptr_t block = 0;  // the game's thread block; 0 for the boot thread
    int32_t priority = 0;
    void (*entry)(uint32_t) = nullptr;
    uint64_t argument = 0;
    int32_t state = kZp2Stopped;
    uint64_t seq = 0;
    bool hosted = false;
    std::condition_variable wake;
    Zp2HostHandle* host = nullptr;  // written once by its host thread
    bool preempted = false;
    uint64_t site = 0;     // return address of its last receive
    uint32_t waitQueue = 0;  // the queue it waits on, 0 for none
    bool waitSend = false;

    int32_t Id() const { return block ? reinterpret_cast<const ThreadBlock*>(block)->id : -1; }
};

using Zp2Lock = std::unique_lock<std::mutex>;

extern std::mutex gM;
extern std::map<uintptr_t, Thread*> gThreads;
extern Thread* gRunning;
extern std::condition_variable& gQuietCv;

// Threads waiting to receive from, and to send to, each queue.
extern std::map<uint32_t, std::deque<Thread*>> gRecvWait, gSendWait;
struct Zp2Event {
    uint32_t queue;  // 0: the event is off
    uint32_t message;
};
extern Zp2Event gEvents[kZp2EventCount];
struct Zp2ViEvent {
    uint32_t queue = 0;
    uint32_t message = 0;
    uint32_t interval = 1;
};
extern Zp2ViEvent gViEvent;

// The calling host thread's game thread, null on any other host thread.
Thread* Zp2Self();
// A game address word as a host pointer (N64 addresses are translated).
void* Zp2Host(uint32_t address);

// All with gM held.
Thread* BestReady();
void MakeReady(Thread* t);
void Dispatch();
void MaybeYield(Zp2Lock& lock);
void WaitTurn(Zp2Lock& lock, Thread* t);
void TryPreempt();
int32_t SendLocked(Zp2Lock& lock, uint32_t queue, uint32_t message, bool block);
void RemoveFromWaits(Thread* t);
