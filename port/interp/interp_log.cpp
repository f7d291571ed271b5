/*
 * Opens the log at most once, on first request, and measures the time between lines from one
 * shared last reading.
 */
#include "port/interp/interp_log.h"

#include <time.h>

#include <cstdlib>

namespace {

double MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

bool sAsked;
std::FILE* sFile;
double (*sNow)() = MonotonicMs;
double sLast;

}  // namespace

namespace zp2interp {

std::FILE* LogFile() {
    if (!sAsked) {
        // Set before the attempt, so a failed open is not retried.
        sAsked = true;
        if (std::getenv("ZP2_INTERP_LOG")) sFile = std::fopen("interp_log.txt", "w");
        sLast = sNow();
    }
    return sFile;
}

double LogSinceLastMs() {
    const double now = sNow();
    const double since = now - sLast;
    sLast = now;
    return since;
}

void UseLog(std::FILE* file, double (*nowMs)()) {
    // Keeps a later LogFile call from replacing this file or restarting the timing.
    sAsked = true;
    sFile = file;
    sNow = nowMs;
    sLast = nowMs();
}

}  // namespace zp2interp
