// "interp_log.txt": one line for every game frame paired. Private to frame
// interpolation.
#pragma once

#include <cstdio>

namespace zp2interp {

// The open log, or null. With ZP2_INTERP_LOG set the first call creates it.
std::FILE* LogFile();
// Milliseconds since the last call (the first: since the log was opened).
double LogSinceLastMs();
// Tests write the log to file, timed by nowMs.
void UseLog(std::FILE* file, double (*nowMs)());

}  // namespace zp2interp
