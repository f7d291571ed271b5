/*
 * Each wrapped call is logged and its samples copied first; gPcmMixAdds is then added in place and
 * the same buffer passed on, so gPcmMixSeen holds the samples without the addition.
 */
#include "tests/port/audioout/pcm_mix_watch.h"

extern "C" void __real_zp2_pcm_mix(int16_t* samples, int32_t frames, int32_t rate);

namespace zp2test {
std::vector<std::vector<int16_t>> gPcmMixSeen;
int16_t gPcmMixAdds = 0;
}  // namespace zp2test

extern "C" void __wrap_zp2_pcm_mix(int16_t* samples, int32_t frames, int32_t rate) {
    zp2test::RecordCall("zp2_pcm_mix", zp2test::CallArgs(samples, frames, rate));
    zp2test::gPcmMixSeen.emplace_back(samples, samples + 2 * frames);
    for (int32_t k = 0; k < 2 * frames; ++k) samples[k] = int16_t(samples[k] + zp2test::gPcmMixAdds);
    __real_zp2_pcm_mix(samples, frames, rate);
}
