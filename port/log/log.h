// The port's log lines. Every "[zp2] " line goes through zp2_log so that tests
// can capture what the port says.
#pragma once

#include <cstddef>

extern "C" {
// Formats a line (the caller gives the "[zp2] " prefix and newline) and writes
// it to standard error with one write call.
void zp2_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Makes standard error the file "zp2.log" in the folder, keeping the run
// before as "zp2-previous.log"; does nothing when standard error already goes
// to a file or a pipe. Failures leave standard error where it was.
void zp2_open_log(const char* folder);
}
// Whether zp2_open_log moved the last log aside to "zp2-previous.log" in this run.
bool Zp2LogRotated();
extern "C" {
// The lines at the top of every log: version, system, processor and memory,
// and the notes of the low-memory reservation.
void zp2_log_system_info();
}

// A test can take the lines instead of standard error; null restores it.
using Zp2LogSink = void (*)(const char* text, size_t length, void* user);
void Zp2SetLogSink(Zp2LogSink sink, void* user);
