// Telling, at start, how the previous run ended from the log it left.
#pragma once

#include <cstdio>
#include <string>

// Reads a log in 4 KiB pieces, keeping the whole of it up to 1 MiB and
// otherwise a tail of it (the last 512 KiB whenever it grows past 1 MiB).
std::string ReadLogTail(FILE* f);

// The note for a run that neither crashed nor closed normally: its last six
// lines. Empty when the text shows a normal end, a crash, or is no log of ours.
std::string PreviousRunNote(const std::string& text);
