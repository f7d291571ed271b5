// The second filter of every voice: the wave table's samples at the voice's
// pitch, as output-rate samples.
#include <bit>

#include "audiolib/filter_commands.h"
#include "port/ultra/mtx.h"

using namespace zp2audio;

namespace {

// Times 32768 this is about 65534.7, which still fits the command's 16-bit pitch field.
constexpr float kMaxRatio = 1.99996f;
constexpr float kUnityPitch = 32768.0f;
// The address offered to the source, which gets a pointer to it and may put another there.
constexpr int16_t kDecoderOut = 320;

}  // namespace

void alResampleNew(Resampler* filter, SynthHeap* heap) {
    alFilterNew(&filter->header, alResamplePull, alResampleParam, kFilterResample);
    filter->state = AudioWord(alHeapDBAlloc(nullptr, 0, heap, 1, 32));
    filter->ratio = 1.0f;
    filter->carry = 0.0f;
    filter->first = 1;
    filter->motion = 0;
    filter->unityPitch = 0;
    filter->updateHead = filter->updateTail = 0;
}

int32_t alResampleParam(void* filter, int32_t code, uint32_t value) {
    auto* r = static_cast<Resampler*>(filter);
    switch (code) {
        case kFilterSetSource: r->header.source = value; break;
        // The ratio outlives a reset, while the unity flag does not: a voice that needs the plain
        // copy has to ask for it again.
        case kFilterReset:
            r->first = 1;
            r->motion = 0;
            r->carry = 0.0f;
            r->unityPitch = 0;
            PassOn(&r->header, code, value);
            break;
        case kFilterSetPitch: r->ratio = std::bit_cast<float>(value); break;
        case kFilterSetUnityPitch: r->unityPitch = 1; break;
        case kFilterStart:
            r->motion = 1;
            PassOn(&r->header, code, value);
            break;
        default: PassOn(&r->header, code, value); break;
    }
    return 0;
}

// Works out how many input samples the output needs, pulls those and writes one resample command
// from them.
AudioCommand* alResamplePull(void* filter, int16_t* out, int32_t count, int32_t sampleOffset, AudioCommand* list) {
    auto* r = static_cast<Resampler*>(filter);
    int16_t in = kDecoderOut;
    if (count == 0) return list;
    // One input sample per output sample, so a copy will do, and ratio, carry and state stay
    // untouched.
    if (r->unityPitch) {
        list = Zp2Pull(r->header.source, &in, count, sampleOffset, list);
        return MoveData(list, in, *out, 2 * count);
    }
    // The pitch the command carries is Q1.15: the ratio is kept to what it can say.
    if (r->ratio > kMaxRatio) r->ratio = kMaxRatio;
    r->ratio = float(Zp2FloatToS32(r->ratio * kUnityPitch)) / kUnityPitch;
    // The fraction of a sample left over is kept for the next pull, so the pitch does not drift: 5
    // outputs at ratio 1.25 need 6.25 inputs, of which 6 are pulled and 0.25 carried.
    const float wanted = float(count) * r->ratio + r->carry;
    const int32_t n = Zp2FloatToS32(wanted);
    r->carry = wanted - float(n);
    list = Zp2Pull(r->header.source, &in, n, sampleOffset, list);
    list = SetBuffer(list, in, *out, 2 * count);
    list = Zp2AudioPut(list, Op(kAudioResample, uint32_t(r->first), uint32_t(Zp2FloatToS32(r->ratio * kUnityPitch))),
                       r->state);
    // From here on the command continues from the saved state, until a reset.
    r->first = 0;
    return list;
}
