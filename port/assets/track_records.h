// Track-block records: which byte ranges of converted data hold which layout
// in host order, so that reads from outside the converted tables can still be
// answered in N64 terms, and so that later heap blocks forget old layouts.
#pragma once

#include <cstdint>
#include <vector>

// Region kinds besides the header fields that name a table.
enum : uint32_t {
    kZp2KindWords = 4096,
    kZp2KindFaces = 4097,
    kZp2KindBytes = 4098,
    kZp2KindVertices = 4099,
    kZp2KindHalves = 4101,
    kZp2KindTexTable = 4100,
};

struct Zp2TrackRegion {
    uint32_t start;
    uint32_t end;
    uint32_t kind;
    bool operator==(const Zp2TrackRegion&) const = default;
};

struct Zp2LiveRange {
    uint32_t start;
    uint32_t end;
    bool operator==(const Zp2LiveRange&) const = default;
};

struct Zp2TrackRecord {
    uint8_t* data;
    uint32_t length;
    std::vector<Zp2TrackRegion> regions;
    std::vector<Zp2LiveRange> live;
};

// The records in the order they were added.
const std::vector<Zp2TrackRecord>& Zp2TrackRecords();
// Trims the records that overlap [lo, hi) and appends this one.
void Zp2AddTrackRecord(Zp2TrackRecord record);
// Trims every record that overlaps [lo, hi): those bytes no longer hold their
// converted layout. A record left with no live bytes goes.
void DropTyped(uintptr_t lo, uintptr_t hi);

// Size in bytes of one element of a region kind.
uint32_t Zp2KindElement(uint32_t kind);
// Turns `count` big-endian elements of the kind to host order in place (route
// sections differ in the table's first).
void Zp2RecordsToHost(uint8_t* at, uint32_t count, uint32_t kind);

// Writes one line to the stray log when ZP2_STRAY_LOG names one (opened on
// first use, each line flushed).
void Zp2StrayLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
