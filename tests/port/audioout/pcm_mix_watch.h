// Watches the output path's calls of zp2_pcm_mix (link with WRAP zp2_pcm_mix):
// each call is recorded with the call watchers (tests/support/call_watch.h),
// the samples it was given are kept, a fixed value may be added to them
// (standing in for loud music), and the call goes on to the real one.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/call_watch.h"

namespace zp2test {

// The samples each call got, in order.
extern std::vector<std::vector<int16_t>> gPcmMixSeen;
extern int16_t gPcmMixAdds;

}  // namespace zp2test
