// The freeze watchdog: reports a game that has stopped making frames, or a
// window loop that has stopped turning, for 10 seconds. The decision is a
// step over one-second samples, so it tests without threads or clocks.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "port/ultra/retrace.h"

class FreezeWatch {
public:
    struct Step {
        bool framesAgain = false;  // "the game makes frames again"
        bool loopAgain = false;    // "the window's thread runs again"
        const char* report = nullptr;  // the freeze report's text, or null
    };
    // One sample: graphics tasks so far and turns of the main loop so far.
    Step Sample(uint32_t gfxTasks, uint32_t mainBeats);

private:
    uint32_t lastFrames_ = 0, lastBeats_ = 0;
    int frames_ = 0, loop_ = 0;
    bool framesReported_ = false, loopReported_ = false;
};

// Formats into 1,024 bytes and writes it with one write call straight to the
// standard error descriptor: safe while a stopped thread holds a stream lock.
void RawLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The freeze report: counters, the thread list when the scheduler lock can be
// had within 1 s, and where the running game thread is, lock or no lock.
void Zp2FreezeReport(const char* text);

// The freeze report's thread list: " [%d p%d %c]" per thread, appended while
// the text is shorter than 480 bytes.
std::string Zp2FreezeThreads(const std::vector<Zp2ThreadView>& threads);
