// Watches the output path's calls of zp2_pcm_mix: the test binaries are
// linked with --wrap=zp2_pcm_mix, so every call lands in the watcher first,
// is recorded, may have a fixed value added (standing in for loud music), and
// then goes on to the real one.
#pragma once

#include <cstdint>
#include <vector>

namespace zp2test {

struct PcmMixCall {
    const int16_t* samples;
    int32_t frames;
    int32_t rate;
    std::vector<int16_t> seen;  // the samples as the mix got them
};

extern std::vector<PcmMixCall> gPcmMixCalls;
extern int16_t gPcmMixAdds;

}  // namespace zp2test
