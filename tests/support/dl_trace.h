// Tracing a display list the way the renderer would walk it: host-order
// command pairs from a start address, into the lists its G_DL commands call or
// branch to, with each command's depth and opcode name. Beside dl_reader.h's
// flat read of the main list, this shows what a frame draws through its
// static and placed sub-lists.
//
//   const uint32_t start = D_80173CC0;
//   DrawSomething();
//   zp2test::DlTrace trace = zp2test::TraceList(start);
//   EXPECT_EQ(trace.Text(), zp2test::TraceLine(0, 0xE7000000, 0) + zp2test::TraceLine(0, 0xDE000000, sub) + ...);
//
// A list ends at a G_ENDDL (included) or where D_80173CC0 points (the end of
// what has been written). A G_DL is followed when its target lies in game
// memory (the game's data sections or the enlarged graphics buffers): an N64
// address of direct-mapped RAM, a host address word, or a segmented address
// whose segment an earlier G_MOVEWORD of the trace set. A call returns after
// the called list's end; a branch does not. Lists are followed at most 10
// deep; a G_DL not followed is marked unresolved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zp2test {

struct TracedCommand {
    uint32_t address;  // host address word of the command
    int depth;         // G_DL commands followed to reach it; 0 in the list traced
    uint32_t w0;
    uint32_t w1;
    const char* name;  // the renderer's opcode name; "?" when no table has one
    bool unresolved;   // a G_DL that was not followed
    uint8_t Opcode() const { return uint8_t(w0 >> 24); }
    // "  G_DL DE000000 80400000" (two spaces a level), " unresolved" appended
    // to a G_DL not followed; no line end.
    std::string Text() const;
};

struct DlTrace {
    std::vector<TracedCommand> commands;
    // Every command's Text(), each followed by a line end.
    std::string Text() const;
};

// Traces from start (a host address word, or an N64 address of direct-mapped
// RAM). Aborts the test program when a list runs out of game memory or the
// trace passes a million commands (a list without an end).
DlTrace TraceList(uint32_t start);

// The text form of one command, as TracedCommand::Text() gives it, followed
// by a line end: for building the expected text of a whole list.
std::string TraceLine(int depth, uint32_t w0, uint32_t w1, bool unresolved = false);

}  // namespace zp2test
