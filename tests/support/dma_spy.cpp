/*
 * Watches func_8008E518 and turns its recorded raw arguments back into typed transfers.
 */
#include "tests/support/dma_spy.h"

#include "tests/support/call_watch.h"

ZP2_WATCH(int32_t, func_8008E518,
          (uint32_t block, int32_t priority, int32_t direction, uint32_t cartAddress, uint32_t destination,
           uint32_t length, uint32_t queue),
          (block, priority, direction, cartAddress, destination, length, queue))

namespace zp2test {

std::vector<DmaTransfer> DmaTransfers() {
    std::vector<DmaTransfer> out;
    for (const WatchedCall& c : WatchedCalls("func_8008E518")) {
        const std::vector<uint64_t>& a = c.args;
        // The indices follow the parameter order of the watch above, from a[0] the block to a[6]
        // the queue; a changed signature has to be carried over here.
        out.push_back({uint32_t(a[0]), int32_t(a[1]), int32_t(a[2]), uint32_t(a[3]), uint32_t(a[4]), uint32_t(a[5]),
                       uint32_t(a[6])});
    }
    return out;
}

}  // namespace zp2test
