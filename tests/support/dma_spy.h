// The DMA spy: every cartridge transfer (func_8008E518) recorded before it is
// passed on. Link the test with `WRAP func_8008E518`; the transfers are also
// in WatchedCalls("func_8008E518") (call_watch.h).
#pragma once

#include <cstdint>
#include <vector>

namespace zp2test {

struct DmaTransfer {
    uint32_t block;  // the I/O message block's address word
    int32_t priority;
    int32_t direction;  // 0 read
    uint32_t cartAddress;
    uint32_t destination;
    uint32_t length;
    uint32_t queue;
};

std::vector<DmaTransfer> DmaTransfers();

}  // namespace zp2test
