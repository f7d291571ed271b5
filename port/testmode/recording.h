// The input recording: a 16-byte header, then runs of identical controller
// reads. Raw host-order bytes, integers 32-bit unsigned.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct Zp2RecHeader {
    char magic[4] = {'Z', 'P', '2', 'R'};
    uint32_t version = 1;
    uint32_t ports = 0;   // 0 until the input layer reported it
    uint32_t rumble = 2;  // 2 until the input layer reported it
};
static_assert(sizeof(Zp2RecHeader) == 16);

// One controller read is four 6-byte pad records, in port order.
inline constexpr size_t kZp2PadBytes = 24;

struct Zp2Run {
    uint32_t count = 0;  // consecutive reads with these bytes
    uint8_t pads[kZp2PadBytes] = {};
};
static_assert(sizeof(Zp2Run) == 28);

// Reads a recording whole: false when the file is missing, its header is
// short or is not ours. A trailing partial run is left out.
bool Zp2ReadRecording(const char* path, Zp2RecHeader& header, std::vector<Zp2Run>& runs);

// The header as it goes into the file: an unknown rumble flag is written as off.
Zp2RecHeader Zp2HeaderToWrite(const Zp2RecHeader& header);

// Folds reads into runs; a run is finished when a different read comes.
class Zp2RunBuilder {
public:
    // The run that ended with this read, if one did.
    bool Add(const uint8_t* pads, Zp2Run& finished);
    // The run still being counted; false when it holds no read.
    bool Take(Zp2Run& pending);

private:
    Zp2Run cur_;
};
