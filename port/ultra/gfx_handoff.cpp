#include "port/ultra/gfx_handoff.h"

#include <chrono>

#include "port/ultra/retrace.h"

void GfxHandoff::SpStart(uint32_t task, uint32_t type, uint32_t data, uint32_t size) {
    if (task == 0) {
        host_.PostEvent(4);
        return;
    }
    if (type == kSpTaskAudio) {
        // Audio runs at once on this game thread and never touches the hand-off.
        gAudioTasks.fetch_add(1);
        if (data != 0) host_.AudioRun(data, size / 8);
        host_.PostEvent(4);
        return;
    }
    if (type != kSpTaskGfx || data == 0) {
        host_.PostEvent(4);
        if (type == kSpTaskGfx) host_.PostEvent(9);
        return;
    }
    gGfxTasks.fetch_add(1);
    host_.Checks(data);
    HandOver(task, data);
}

void GfxHandoff::HandOver(uint32_t task, uint32_t list) {
    bool test = host_.TestMode() != 0;
    std::unique_lock<std::mutex> lock(gGfxM);
    if (!test && gGfxTask == task && gGfxYielded) {
        // The game restarts its task after an audio task.
        gGfxYielded = false;
        if (gGfxPendingDone) {
            gGfxPendingDone = false;
            gGfxTask = 0;
            gGfxCv.notify_all();
            lock.unlock();
            host_.PostEvent(4);
            host_.PostEvent(9);
        }
        // Otherwise the main thread is still drawing it and reports it itself.
        return;
    }
    ++waiting_;
    gGfxCv.wait(lock, [&] { return gGfxTask == 0; });
    --waiting_;
    gGfxTask = task;
    host_.InterpSubmit();
    gGfxStamp = host_.Retraces();
    gGfxPendingDone = false;
    gGfxYielded = false;
    gGfxDl = reinterpret_cast<const void*>(uintptr_t(list));
    gGfxDone = false;
    if (!test) {
        gGfxCv.notify_all();
        return;
    }
    // Test mode: this game thread stays the running one until its frame is
    // drawn, so a run repeats exactly.
    gTestGfxWait.store(true);
    gGfxCv.notify_all();
    gGfxCv.wait(lock, [&] { return gGfxDone; });
    gGfxTask = 0;
    gGfxCv.notify_all();
    lock.unlock();
    host_.TestSwitched();
    gTestGfxWait.store(false);
    host_.PostEvent(4);
    host_.PostEvent(9);
    host_.Scrub();
}

void GfxHandoff::Yield() {
    std::unique_lock<std::mutex> lock(gGfxM);
    if (gGfxTask == 0 || gGfxDone || gGfxYielded) return;
    // The main thread goes on drawing; the game only believes the SP is free.
    gGfxYielded = true;
    lock.unlock();
    host_.PostEvent(4);
}

bool GfxHandoff::Yielded(uint32_t task) {
    std::lock_guard<std::mutex> lock(gGfxM);
    return task != 0 && task == gGfxTask && gGfxYielded;
}

const void* GfxHandoff::Take(int ms) {
    std::unique_lock<std::mutex> lock(gGfxM);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
    gGfxCv.wait_until(lock, until, [&] { return gGfxDl != nullptr && !gGfxDone; });
    return gGfxDl != nullptr && !gGfxDone ? gGfxDl : nullptr;
}

void GfxHandoff::Done() {
    bool test = host_.TestMode() != 0;
    std::unique_lock<std::mutex> lock(gGfxM);
    // Nothing in flight: a stray report must not post completion events.
    if (gGfxTask == 0) return;
    gGfxDone = true;
    gGfxDl = nullptr;
    if (test) {
        gGfxCv.notify_all();
        return;
    }
    if (gGfxYielded) {
        gGfxPendingDone = true;  // reported when the game restarts the task
        return;
    }
    gGfxTask = 0;
    gGfxCv.notify_all();
    lock.unlock();
    host_.PostEvent(4);
    host_.PostEvent(9);
}

uint32_t GfxHandoff::Stamp() {
    std::lock_guard<std::mutex> lock(gGfxM);
    return gGfxStamp;
}

bool GfxHandoff::StartWaiting() {
    std::lock_guard<std::mutex> lock(gGfxM);
    return waiting_ > 0;
}
