// The display-list scanner behind the entry points in assets.h: a list is
// recognised by its end command and the valid commands just before it.
#pragma once

#include <cstdint>
#include <cstddef>
#include <set>
#include <vector>

#include "port/assets/assets.h"

// Host addresses of the data blocks one call converted. Open addressing: a
// call over a pack converts thousands of vertices, and node-based sets spent
// most of the scan's time allocating.
class AddressSet {
public:
    // True when the address (not null) was not in the set yet.
    bool Insert(uintptr_t address);

private:
    void Grow();
    std::vector<uintptr_t> slots_;  // 0: free
    size_t count_ = 0;
};

// One entry point's call.
struct DlScan {
    uint8_t* start = nullptr;  // segmented addresses resolve against this frame
    uint32_t size = 0;
    bool module = false;  // an address below the size is an offset from start
    AddressSet converted;  // data blocks converted in this call
    std::set<uint32_t>* offsets = nullptr;     // offsets of the converted command words
    std::vector<Zp2HostRange>* kept = nullptr;  // spans converted or recognised; textures only with it
};

// Finds and converts the lists in `length` bytes at `at`; answers their number.
int ScanRange(DlScan& scan, uint8_t* at, uint32_t length);
// Notes a span in the kept list (when there is one) and tags it for the audit.
void Keep(DlScan& scan, void* address, uint32_t length, uint32_t auditKind);
