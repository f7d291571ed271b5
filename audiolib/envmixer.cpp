// The last filter of every voice and its control point: it applies the
// voice's timed updates at their exact samples, keeps its volume envelope,
// pan and dry/wet amounts, and mixes it into the main and aux outputs.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>

#include "audiolib/filter_commands.h"
#include "port/pcmusic/pcmusic.h"
#include "port/romdata/romdata.h"
#include "port/ultra/mtx.h"

using namespace zp2audio;

// Index i weighs the left side and index 127 - i the right, so one table serves both ends of the
// pan. In the computed fallback entry 0 is 32767 and entry 127 about 402: pan 0 is nearly all
// left.
int16_t eqpower[128];
// Entry i is the base-2 logarithm of (i + 8.5) / 16, the middle of the i-th sixteenth of a
// mantissa from 0.5 up to 1. Entry 0 is log2(0.53125) = -0.9125.
const double logtab[8] = {-0.912537, -0.752072, -0.607683, -0.476438, -0.356144, -0.245112, -0.142019, -0.045804};
// A half-open range of virtual voice addresses that IsMusic tests against. While both ends are 0
// no voice counts as music.
uint32_t gZp2MusicVoices = 0;
uint32_t gZp2MusicVoicesEnd = 0;

namespace {

constexpr uint32_t kEqpowerImage = 0x80095470;  // the game's own copy of the table

bool sEqpowerFilled = false;

// The image holds big-endian halfwords, so they are put together byte by byte, whatever the host's
// order. Without an image the table is a quarter cosine.
void FillEqpower() {
    if (const uint8_t* image = zp2_image(kEqpowerImage, sizeof eqpower)) {
        for (int i = 0; i < 128; ++i) eqpower[i] = int16_t(image[2 * i] << 8 | image[2 * i + 1]);
        return;
    }
    for (int i = 0; i < 128; ++i) eqpower[i] = int16_t(Zp2FloatToS32(std::cos(i * 3.14159265358979 / 256) * 32767));
}

// Pan and effect amounts reach the mixer as 0..255 (and 128 for an effect
// mix of 0x80); the table has 128 entries.
int32_t Index(int32_t v) { return std::clamp(v, 0, 127); }
int32_t Near(int32_t v) { return eqpower[Index(v)]; }
int32_t Far(int32_t v) { return eqpower[127 - Index(v)]; }

// The weight is a Q15 fraction: volume 16384 at weight 32767 gives 16383.
int16_t Scaled(int32_t volume, int32_t weight) { return int16_t((volume * weight) >> 15); }

// The subtraction is unsigned so that a sample clock that wraps still gives the right small
// difference; a signed one would overflow.
int32_t Since(int32_t later, int32_t earlier) { return int32_t(uint32_t(later) - uint32_t(earlier)); }

// The envelope's level after position samples of the ramp, at a rate per 8 samples.
int16_t VolumeAt(int16_t volume, int32_t position, int16_t rate, uint16_t fraction) {
    // The level moves in whole steps of eight samples, and none has passed yet.
    if (position <= 7) return volume;
    float r = (float(int32_t(rate) * 65536) + float(fraction)) / 65536.0f;
    float a = 1.0f;
    // Raises the rate to the power position / 8 by squaring. Position 40 gives k = 5, binary 101,
    // so a collects r and then r to the 4th.
    for (uint32_t k = uint32_t(position >> 3); k; k >>= 1) {
        if (k & 1) a *= r;
        r *= r;
    }
    const float v = a * float(volume);
    // Written as a negated range test so that NaN fails it too; the conversion below would be
    // undefined for such values. The result is then -1.
    if (!(v >= -2147483648.0f && v < 2147483648.0f)) return int16_t(0xFFFF);
    return int16_t(int32_t(v));
}

// Brings the stored levels up to the present sample before an update changes the volume or pan, so
// the next ramp starts where the last one stood. Within a ramp the level is worked out from the
// rate; past its end it becomes the target itself, which drops the rate's rounding error.
void UpdateEnvelope(EnvMixer* e) {
    if (e->segmentPos < e->segmentLength) {
        e->currentLeft = VolumeAt(e->currentLeft, e->segmentPos, e->leftRate, e->leftRateFraction);
        e->currentRight = VolumeAt(e->currentRight, e->segmentPos, e->rightRate, e->rightRateFraction);
    } else {
        e->leftTarget = Scaled(e->volume, Near(e->pan));
        e->rightTarget = Scaled(e->volume, Far(e->pan));
        e->segmentPos = e->segmentLength;
        e->currentLeft = e->leftTarget;
        e->currentRight = e->rightTarget;
    }
    // From 0 the envelope could never rise.
    if (e->currentLeft == 0) e->currentLeft = 1;
    if (e->currentRight == 0) e->currentRight = 1;
}

// Steps back from the filter to the voice that contains it, so e must be the envmixer member of a
// PhysicalVoice.
int32_t IsMusic(EnvMixer* e) {
    const auto* pv = AudioPtr<PhysicalVoice>(AudioWord(e) - uint32_t(offsetof(PhysicalVoice, envmixer)));
    return pv->vvoice >= gZp2MusicVoices && pv->vvoice < gZp2MusicVoicesEnd;
}

// Squares a Q15 volume: 16384, a half, becomes 8192, a quarter. The product is taken in 64 bits
// because a large input would overflow 32.
int16_t Squared(int32_t volume) { return int16_t((int64_t(volume) * volume) >> 15); }

AudioCommand* SetVolume(AudioCommand* list, uint32_t flags, int32_t value, uint32_t w1) {
    return Zp2AudioPut(list, Op(kAudioSetVolume, flags, uint32_t(value)), w1);
}

// Writes the commands for one run of samples between two updates. outOffset is in bytes, and *in
// is the data-memory address at which the source leaves its samples. A voice that is not in motion
// writes nothing.
AudioCommand* PullSubFrame(EnvMixer* e, int16_t* in, int32_t outOffset, int32_t samples, int32_t sampleOffset,
                           AudioCommand* list) {
    if (samples == 0 || e->motion != 1) return list;
    list = Zp2Pull(e->header.source, in, samples, sampleOffset, list);
    list = SetBuffer(list, *in, kMainLeft + outOffset, 2 * samples);
    list = SetAuxBuffer(list, kMainRight + outOffset, kAuxLeft + outOffset, kAuxRight + outOffset);
    // Levels, targets and rates are sent again just after something changed them; otherwise the
    // mix goes on from what it saved at e->state. The rates run from the current levels, so
    // UpdateEnvelope must have run before a ramp is changed.
    if (e->first) {
        e->first = 0;
        e->leftTarget = Scaled(e->volume, Near(e->pan));
        e->leftRate = _getRate(e->currentLeft, e->leftTarget, e->segmentLength, &e->leftRateFraction);
        e->rightTarget = Scaled(e->volume, Far(e->pan));
        e->rightRate = _getRate(e->currentRight, e->rightTarget, e->segmentLength, &e->rightRateFraction);
        list = SetVolume(list, kAudioLeft | kAudioVolume, e->currentLeft, 0);
        list = SetVolume(list, kAudioVolume, e->currentRight, 0);
        list = SetVolume(list, kAudioLeft, e->leftTarget, Pair(uint16_t(e->leftRate), e->leftRateFraction));
        list = SetVolume(list, 0, e->rightTarget, Pair(uint16_t(e->rightRate), e->rightRateFraction));
        list = SetVolume(list, kAudioAux, e->dry, uint16_t(e->wet));
        list = Zp2AudioPut(list, Op(kAudioEnvelopeMix, kAudioFirst | kAudioAux), e->state);
    } else {
        list = Zp2AudioPut(list, Op(kAudioEnvelopeMix, kAudioAux), e->state);
    }
    *in = int16_t(*in + 2 * samples);
    // This may run past segmentLength within a frame; UpdateEnvelope takes that as a finished
    // ramp, and the end of the pull cuts it back.
    e->segmentPos += samples;
    return list;
}

// The settings go up the chain before the start does. kFilterStart goes through the filter's own
// handler, which sets motion here and then passes the code on to the sources.
void StartVoice(EnvMixer* e, int16_t unityPitch, uint32_t waveTable) {
    if (unityPitch) PassOn(&e->header, kFilterSetUnityPitch, 0);
    PassOn(&e->header, kFilterSetWaveTable, waveTable);
    alEnvmixerParam(e, kFilterStart, 0);
    zp2_pcm_voice(e->state, IsMusic(e));
}

}  // namespace

void alEnvmixerNew(EnvMixer* filter, SynthHeap* heap) {
    if (!sEqpowerFilled) {
        FillEqpower();
        sEqpowerFilled = true;
    }
    alFilterNew(&filter->header, alEnvmixerPull, alEnvmixerParam, kFilterEnvmixer);
    // The envelope mix command keeps its running state here between frames, so each voice needs a
    // block of its own.
    filter->state = AudioWord(alHeapDBAlloc(nullptr, 0, heap, 1, 80));
    filter->pan = 0;
    filter->volume = 1;
    filter->currentLeft = filter->currentRight = 1;
    filter->dry = filter->wet = 0;
    filter->leftRate = filter->rightRate = 1;
    filter->leftRateFraction = filter->rightRateFraction = 0;
    filter->leftTarget = filter->rightTarget = 1;
    filter->segmentPos = filter->segmentLength = 0;
    filter->first = 1;
    filter->updateHead = filter->updateTail = 0;
    filter->motion = 0;
}

// Takes settings that act at once, and queues timed ones for alEnvmixerPull. Codes it does not
// handle go on to the source.
int32_t alEnvmixerParam(void* filter, int32_t code, uint32_t value) {
    auto* e = static_cast<EnvMixer*>(filter);
    switch (code) {
        case kFilterSetSource: e->header.source = value; break;
        case kFilterAddUpdate:
            // The tail tells whether the queue is empty, which is why the pull zeroes it when the
            // last record leaves. Records must be added in time order, as the pull looks no
            // further than the head.
            if (e->updateTail)
                AudioPtr<UpdateRecord>(e->updateTail)->next = value;
            else
                e->updateHead = value;
            e->updateTail = value;
            break;
        case kFilterReset:
            e->first = 1;
            e->motion = 0;
            e->volume = 1;
            PassOn(&e->header, code, value);
            break;
        case kFilterStart:
            e->motion = 1;
            PassOn(&e->header, code, value);
            break;
        default: PassOn(&e->header, code, value); break;
    }
    return 0;
}

// Cuts the frame at each due update. With 160 samples to make and an update 40 samples in, it
// mixes 40 with the old settings, applies the update and mixes the other 120. The output goes to
// the fixed main and aux buffers, so the out pointer is unused.
AudioCommand* alEnvmixerPull(void* filter, int16_t*, int32_t count, int32_t sampleOffset, AudioCommand* list) {
    auto* e = static_cast<EnvMixer*>(filter);
    int16_t in = 0;  // the resampler's output
    int32_t outOffset = 0;
    int32_t previous = sampleOffset;
    int32_t remaining = count;
    while (e->updateHead) {
        auto* u = AudioPtr<UpdateRecord>(e->updateHead);
        const int32_t samples = Since(u->time, previous);
        // An update beyond this frame stays queued. One exactly at the frame's end is applied now,
        // which leaves 0 samples for the last pull.
        if (samples > remaining) break;
        remaining -= samples;
        switch (u->type) {
            case kUpdateFreeVoice: {
                auto* pv = AudioPtr<PhysicalVoice>(u->data[0]);
                pv->offset = 0;
                _freePVoice(&AudioPtr<SynthGlobals>(alGlobals)->drvr, pv);
                break;
            }
            case kUpdateVolume:
            case kUpdatePan:
            case kUpdateFxMix: {
                // The order matters: first the sound up to the update with the old settings, then
                // the level it reached, and then the change.
                list = PullSubFrame(e, &in, outOffset, samples, sampleOffset, list);
                UpdateEnvelope(e);
                const int32_t data = int32_t(u->data[0]);
                if (u->type == kUpdatePan) {
                    e->pan = int16_t(data);
                } else if (u->type == kUpdateVolume) {
                    e->segmentPos = 0;
                    e->volume = Squared(data);
                    e->segmentLength = int32_t(u->data[1]);
                } else {
                    // Dry and wet read the table from opposite ends, so raising the effect amount
                    // takes from one what it gives to the other.
                    e->dry = int16_t(Near(data));
                    e->wet = int16_t(Far(data));
                }
                e->first = 1;
                break;
            }
            // Nothing is pulled for the samples before the start; outOffset just steps over them,
            // so the voice enters at its exact sample.
            case kUpdateStartParams: {
                const auto* p = reinterpret_cast<const StartParamsUpdate*>(u);
                StartVoice(e, p->unityPitch, p->waveTable);
                e->first = 1;
                e->segmentPos = 0;
                e->segmentLength = p->rampSamples;
                e->volume = Squared(p->volume);
                e->pan = p->pan;
                e->dry = int16_t(Near(p->fxMix));
                e->wet = int16_t(Far(p->fxMix));
                // A ramp rises from 1, the lowest level that a multiplying rate can lift. Without
                // one the voice begins at its full levels.
                if (p->rampSamples) {
                    e->currentLeft = e->currentRight = 1;
                } else {
                    e->currentLeft = Scaled(e->volume, Near(e->pan));
                    e->currentRight = Scaled(e->volume, Far(e->pan));
                }
                // The float travels as its bit pattern in the parameter word, and alResampleParam
                // turns it back.
                PassOn(&e->header, kFilterSetPitch, std::bit_cast<uint32_t>(p->pitch));
                break;
            }
            case kUpdateStart: StartVoice(e, u->unityPitch, u->data[0]); break;
            case kUpdateStop:
                // The reset clears motion, after which PullSubFrame writes nothing, so the last
                // samples have to be pulled first.
                list = PullSubFrame(e, &in, outOffset, samples, sampleOffset, list);
                alEnvmixerParam(e, kFilterReset, 0);
                break;
            default:
                // Other update types are themselves filter codes and go up the chain unchanged.
                list = PullSubFrame(e, &in, outOffset, samples, sampleOffset, list);
                PassOn(&e->header, u->type, u->data[0]);
                break;
        }
        outOffset += 2 * samples;
        previous = u->time;
        // The link is read before __freeParam gives the record back.
        e->updateHead = u->next;
        if (!e->updateHead) e->updateTail = 0;
        __freeParam(u);
    }
    list = PullSubFrame(e, &in, outOffset, remaining, sampleOffset, list);
    if (e->segmentPos > e->segmentLength) e->segmentPos = e->segmentLength;
    return list;
}

// Finds the factor per 8 samples that takes volume to target: (target / volume) to the power 8 /
// samples, as a whole part and a 16-bit fraction. The logarithm is coarse: for a ratio of 2 the
// mantissa is 0.5 and the exponent 2, so log2 comes out as 2 - 0.9125 = 1.0875, and over 8 samples
// the rate is about 2.125.
int16_t _getRate(double volume, double target, int32_t samples, uint16_t* fraction) {
    // No time to ramp: the largest rate when rising or level, 0 when falling.
    if (samples == 0) {
        const bool up = target >= volume;
        *fraction = up ? 0xFFFF : 0;
        return up ? 0x7FFF : 0;
    }
    // Both ends are kept above 0, since the logarithm of the ratio is needed.
    const double a = std::max(target, 1.0) / (volume > 0 ? volume : 1.0);
    const int32_t m = Zp2FloatToS32(1073741824.0 / samples);
    double mantissa = a;
    int exponent = 0;
    if (a != 0) {
        while (mantissa >= 1) mantissa /= 2, ++exponent;
        while (mantissa < 0.5) mantissa *= 2, --exponent;
    }
    double y = 1.0;
    // x is 1 + ln(a) / 2^30, and x to the power 2^30 / samples is close to a to the power 1 /
    // samples, the factor for one sample. A negative length leaves y at 1, a steady level.
    if (m > 0) {
        double x = 1.0 + (exponent + logtab[Zp2FloatToS32(mantissa * 16) - 8]) * 0.6931471805599453 *
                             (1.0 / 1073741824.0);
        for (uint32_t k = uint32_t(m); k; k >>= 1) {
            if (k & 1) y *= x;
            x *= x;
        }
    }
    // Three squarings turn the factor per sample into one per 8 samples.
    y *= y;
    y *= y;
    y *= y;
    const int16_t whole = int16_t(Zp2FloatToS32(y));
    *fraction = uint16_t(Zp2FloatToS32((y - whole) * 65535.0));
    return whole;
}
