// What the retrace timer, the graphics hand-off and the device calls need of
// the game-thread and queue layer, in one place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/ultra/retrace.h"

// A system event, sent without blocking (dropped when its queue is full).
void Zp2PostEvent(int event);
// Under the scheduler lock: a message sent without blocking.
void Zp2SendNoBlock(uint32_t queue, uint32_t message);
// Under the scheduler lock: the retrace message when due, event 7, then the
// preemption of a running thread for a strictly higher-priority ready one.
void Zp2RetraceSends(uint32_t retrace);

// The test-mode timer holds the scheduler lock for its whole loop, except
// while it waits and while it writes the watch line.
class Zp2TimerLock {
public:
    Zp2TimerLock();
    ~Zp2TimerLock();
    void Unlock();
    void Lock();
    // With the lock held: whether a game thread is Running, its id and priority.
    bool Running(int* id = nullptr, int* priority = nullptr);
    // Waits at most ns on the condition the dispatcher notifies when nothing runs.
    void WaitQuiet(int64_t ns);
    // The retrace message when due and event 7; a woken thread is dispatched
    // at once when nothing runs.
    void Sends(uint32_t retrace);
    void Preempt();
    // Stops the running thread for a moment and reads where it is.
    bool Sample(uintptr_t* ip);

private:
    bool held_ = false;
};
// The "threads:" and "queues:" texts of the watch line (takes the lock).
std::string Zp2WatchThreadsLine();
std::string Zp2WatchQueuesLine();
// The running game thread's id, when one runs with a host handle and is not
// held by a preemption; with stop, also where it is (stopped for a moment
// without waiting on anyone). False when there is none or it cannot be stopped.
struct Zp2RunningSample {
    int id;
    uintptr_t ip;
};
bool Zp2SampleRunning(Zp2RunningSample& out, bool stop);
// The thread list for the freeze report; false when the lock stayed held.
bool Zp2TryThreadViews(std::vector<Zp2ThreadView>& out);
// "func_%08X+0x%X" inside the game code, else "%s (%08X)" with the symbol.
std::string Zp2PlaceText(uintptr_t ip);
