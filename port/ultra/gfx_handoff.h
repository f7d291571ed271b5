// Hand-off of graphics tasks from the game threads to the main thread's
// frame loop, and the SP task calls around it. Only one graphics task is in
// flight; the game may ask it to yield for an audio task and restart it.
// Everything outside the hand-off goes through GfxHandoffHost, so the state
// machine runs in tests with a fake game side and a fake main thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

class GfxHandoffHost {
public:
    virtual ~GfxHandoffHost() = default;
    virtual void PostEvent(int event) = 0;  // never called with the hand-off lock held
    virtual uint32_t Retraces() = 0;
    virtual void InterpSubmit() = 0;  // called with the hand-off lock held
    virtual int TestMode() = 0;
    virtual void TestSwitched() = 0;  // test mode: the drawn frame counts as a thread switch
    virtual void Scrub() = 0;
    virtual void AudioRun(uint32_t list, uint32_t commands) = 0;
    virtual void Checks(uint32_t list) = 0;  // the optional display-list checks
};

class GfxHandoff {
public:
    explicit GfxHandoff(GfxHandoffHost& host) : host_(host) {}

    // Game side. The SP task start with the fields it reads of the task record.
    void SpStart(uint32_t task, uint32_t type, uint32_t data, uint32_t size);
    void Yield();
    bool Yielded(uint32_t task);

    // Main thread side.
    const void* Take(int ms);
    void Done();
    uint32_t Stamp();

    // For tests: whether a graphics task start waits for the one in flight.
    bool StartWaiting();

private:
    void HandOver(uint32_t task, uint32_t list);

    GfxHandoffHost& host_;
    std::mutex gGfxM;
    std::condition_variable gGfxCv;
    uint32_t gGfxTask = 0;
    const void* gGfxDl = nullptr;
    bool gGfxDone = false;
    bool gGfxYielded = false;
    bool gGfxPendingDone = false;
    uint32_t gGfxStamp = 0;
    int waiting_ = 0;
};

// The SP task record's fields this layer reads.
constexpr uint32_t kSpTaskType = 0, kSpTaskData = 48, kSpTaskSize = 52;
enum : uint32_t { kSpTaskGfx = 1, kSpTaskAudio = 2 };

extern "C" {
// The game's SP task calls: start a task, ask the one in flight to yield,
// whether a task yielded.
void func_80086BD4(uint32_t task);
void func_80086D28();
int32_t func_80086D48(uint32_t task);
// The frame loop's side (main thread).
const void* zp2_take_gfx(int ms);
void zp2_gfx_done();
uint32_t zp2_gfx_stamp();
}
