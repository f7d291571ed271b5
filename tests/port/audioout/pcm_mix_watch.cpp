#include "tests/port/audioout/pcm_mix_watch.h"

extern "C" void __real_zp2_pcm_mix(int16_t* samples, int32_t frames, int32_t rate);

namespace zp2test {
std::vector<PcmMixCall> gPcmMixCalls;
int16_t gPcmMixAdds = 0;
}  // namespace zp2test

extern "C" void __wrap_zp2_pcm_mix(int16_t* samples, int32_t frames, int32_t rate) {
    zp2test::gPcmMixCalls.push_back({samples, frames, rate, std::vector<int16_t>(samples, samples + 2 * frames)});
    for (int32_t k = 0; k < 2 * frames; ++k) samples[k] = int16_t(samples[k] + zp2test::gPcmMixAdds);
    __real_zp2_pcm_mix(samples, frames, rate);
}
