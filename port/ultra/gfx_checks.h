// The two optional checks at each graphics hand-over: calls into the next
// frame's sub-list area (ZP2_STALE) and the call log of every list
// (ZP2_DL_LOG). Memory is reached only through DlMemory, so they test on
// small hand-made lists.
#pragma once

#include <cstdint>
#include <string>

struct DlMemory {
    // N64 address of a 32-bit word that holds a host address; 0 when none.
    uint32_t (*wordToN64)(uint32_t word);
    // Host address of an N64 address; null when it has no memory.
    const uint32_t* (*n64ToHost)(uint32_t n64);
    // N64 address of a command, for the report (0 when outside the segments).
    uint32_t (*cmdN64)(const uint32_t* command);
    bool (*readable)(const void* address, size_t length);
};

class StaleCheck {
public:
    // Walks the list for calls into the area of the next frame's sub-lists;
    // appends the report lines (at most 30 reports in a run) to out.
    void Run(const uint32_t* list, uint32_t frame, uint32_t areaStart, const DlMemory& memory, std::string& out);

private:
    void Walk(const uint32_t* list, int depth, uint32_t frame, uint32_t areaStart, const DlMemory& memory,
              std::string& out);
    int reported_ = 0;
};

// One line of the call log, without its end: "%u:" and " %08X" per call.
std::string Zp2DlLogLine(const uint32_t* list, uint32_t frame, const DlMemory& memory);

constexpr uint32_t kZp2SubListArea = 59232;
