// What the frame run's diagnostics offer tests and the watch.
#pragma once

#include <chrono>

namespace Fast {

// The clock the seconds forms of ZP2_DUMP_DL and ZP2_WATCH read; tests put their own here.
extern std::chrono::steady_clock::time_point (*gZp2DiagClock)();
// Copies a ring file in 32 KiB blocks; nothing when the source cannot be opened.
void zp2_watch_copy(const char* from, const char* to);

}  // namespace Fast
