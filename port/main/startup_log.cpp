/*
 * Times start-up against a monotonic clock read once in an early constructor, so changes to the
 * system time do not disturb the figures.
 */
#include "port/main/startup_log.h"

#include <time.h>

#include <cstdlib>

#include "port/log/log.h"

namespace {

// Has no run-time initialiser of its own that could later overwrite the value MarkStart stores.
timespec sStart;

double Now(const timespec& since) {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    // The nanosecond part may be negative and still adds up: from 1.9 s to 2.1 s is 1000 - 800 =
    // 200 ms.
    return double(t.tv_sec - since.tv_sec) * 1e3 + double(t.tv_nsec - since.tv_nsec) / 1e6;
}

// Right after the low ranges are reserved, before the other initialisers.
__attribute__((constructor(102))) void MarkStart() { clock_gettime(CLOCK_MONOTONIC, &sStart); }

}  // namespace

void Zp2StartupStep(const char* step) {
    static const bool sOn = std::getenv("ZP2_STARTUP_LOG") != nullptr;
    if (sOn) zp2_log("[zp2] startup: %s at %.1f ms\n", step, Now(sStart));
}
