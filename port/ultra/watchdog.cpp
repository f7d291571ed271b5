/*
 * Counts how many samples in a row two progress counters stood still and turns the tenth into a
 * single report per stall. A counter that moves again re-arms its report and announces the
 * recovery once. The text helpers keep to fixed buffers and cut what does not fit.
 */
#include "port/ultra/watchdog.h"

#include <unistd.h>

#include <cstdio>

FreezeWatch::Step FreezeWatch::Sample(uint32_t gfxTasks, uint32_t mainBeats) {
    Step step;
    // Zero tasks never count as a stall, so a game that has yet to draw its first frame is not
    // reported.
    frames_ = gfxTasks == lastFrames_ && gfxTasks != 0 ? frames_ + 1 : 0;
    loop_ = mainBeats == lastBeats_ ? loop_ + 1 : 0;
    lastFrames_ = gfxTasks;
    lastBeats_ = mainBeats;
    if (frames_ == 0 && framesReported_) {
        framesReported_ = false;
        step.framesAgain = true;
    }
    if (loop_ == 0 && loopReported_) {
        loopReported_ = false;
        step.loopAgain = true;
    }
    if (frames_ >= 10 && !framesReported_) {
        framesReported_ = true;
        // A stalled game usually stalls the loop too: one report says it.
        if (loop_ >= 10) loopReported_ = true;
        step.report = "no new frame from the game for 10 s";
    } else if (loop_ >= 10 && !loopReported_) {
        loopReported_ = true;
        step.report = "the window's thread has not gone round its loop for 10 s";
    }
    return step;
}

void RawLog(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n <= 0) return;
    // vsnprintf returns the uncut length, say 1500, while text holds 1023 characters and the
    // terminator.
    if (n > 1023) n = 1023;
    ssize_t r = ::write(2, text, size_t(n));
    (void)r;
}

std::string Zp2FreezeThreads(const std::vector<Zp2ThreadView>& threads) {
    std::string out;
    char text[40];
    for (const Zp2ThreadView& t : threads) {
        if (out.size() >= 480) break;
        int n = std::snprintf(text, sizeof text, " [%d p%d %c]", t.id, t.priority, Zp2StateLetter(t.state));
        // A whole entry is left out rather than cut, which keeps the list within 511 bytes.
        if (out.size() + size_t(n) > 511) break;
        out.append(text, size_t(n));
    }
    return out;
}
