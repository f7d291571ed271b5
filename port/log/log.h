// The port's log lines. Every "[zp2] " line goes through zp2_log so that tests
// can capture what the port says.
#pragma once

#include <cstddef>

extern "C" {
// Formats a line (the caller gives the "[zp2] " prefix and newline) and writes
// it to standard error with one write call.
void zp2_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
}

// A test can take the lines instead of standard error; null restores it.
using Zp2LogSink = void (*)(const char* text, size_t length, void* user);
void Zp2SetLogSink(Zp2LogSink sink, void* user);
