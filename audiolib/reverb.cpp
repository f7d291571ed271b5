// The reverb: the wet signal as mono input into a wrapping delay line, and
// sections of taps, feedback, chorus and low-pass that echo it into both aux
// buffers.
#include <cmath>
#include <cstring>

#include "audiolib/filter_commands.h"
#include "port/ultra/mtx.h"

using namespace zp2audio;

namespace {

// The two work buffers lie 320 bytes apart, so a pull may ask for 160 samples at most before they
// overlap.
constexpr int32_t kWorkA = 0;
constexpr int32_t kWorkB = 320;
constexpr int32_t kChorusIn = 640;
constexpr int16_t kLeftToMono = int16_t(0xDA83);  // added to the left itself: 0.7071 in all
constexpr int16_t kRightToMono = 0x5A82;
constexpr double kDepthScale = 173123.4;

// What the effect is built from when no table of the game's is configured.
const int32_t kEmptyTable[2] = {0, 0};

// The first address past the line; length counts 16-bit samples, hence the doubling.
uint32_t End(const Effect* fx) { return fx->delayBase + uint32_t(2 * fx->length); }

// The address is signed and 64 bits wide so that a tap reaching back before the base can be seen
// as such. One length is added, so a tap may lie at most one whole line back.
uint32_t Wrap(const Effect* fx, int64_t address) {
    if (address < int64_t(fx->delayBase)) address += 2 * int64_t(fx->length);
    return uint32_t(address);
}

// A transfer of bytes between the buffer and the delay line at address; one
// that would run past the line's end goes on from its base.
AudioCommand* Transfer(const Effect* fx, AudioCommand* list, bool save, int32_t buffer, uint32_t address,
                       int32_t bytes) {
    auto put = [save](AudioCommand* at, uint32_t memory) { return save ? SaveBuffer(at, memory) : LoadBuffer(at, memory); };
    // With 200 bytes left before the end, a transfer of 320 puts 200 there and the other 120 at
    // the base.
    if (address + uint32_t(bytes) > End(fx)) {
        int32_t first = int32_t(End(fx) - address);
        list = SetBuffer(list, buffer, buffer, first);
        list = put(list, address);
        list = SetBuffer(list, buffer + first, buffer + first, bytes - first);
        list = put(list, fx->delayBase);
        // Puts the full byte count back, because the Mix commands that follow rely on it.
        return SetBuffer(list, buffer, buffer, bytes);
    }
    list = SetBuffer(list, buffer, buffer, bytes);
    return put(list, address);
}

// Phase units per output sample. Rate 1000 gives 2 units a second, and as a whole swing is 4 units
// long it takes two seconds.
float ChorusIncrement(int32_t rate, int32_t outputRate) { return float(rate) / 1000.0f * 2.0f / float(outputRate); }

// Scaled by the distance between the taps, which alFxPull divides out again when it makes the
// pitch ratio.
float ChorusDepth(const DelaySection* s, int32_t depth) {
    return float(int32_t(s->outputTap - s->inputTap)) * (float(depth) / float(kDepthScale));
}

// Builds a one-pole filter in Q14: the second eight coefficients are successive powers of h, and
// the gain is what h leaves of 1. A cutoff of 16384 gives h = 8192, so the powers run 8192, 4096,
// 2048 and on, with gain 8192. Setting first makes the filter restart.
void LowPassCoefficients(LowPass* lp, int16_t cutoff) {
    int16_t h = int16_t(cutoff >> 1);
    lp->cutoff = cutoff;
    lp->gain = int16_t(16384 - h);
    lp->first = 1;
    for (int k = 0; k < 8; ++k) lp->coefficients[k] = 0;
    lp->coefficients[8] = h;
    for (int k = 1; k < 8; ++k)
        lp->coefficients[8 + k] = int16_t(Zp2FloatToS32(std::pow(double(h) / 16384.0, k + 1) * 16384.0));
}

}  // namespace

// Reads a table of words: section count and line length, then eight words for each section. The
// count and length are fixed from here on, since the memory is sized by them.
void alFxNew(Effect* fx, SynthConfig* config, SynthHeap* heap) {
    alFilterNew(&fx->header, alFxPull, alFxParam, kFilterEffect);
    fx->paramHandler = AudioRoutineWord(&alFxParamHdl);
    const int32_t* table = config->fxType == 6 && config->params ? AudioPtr<int32_t>(config->params) : kEmptyTable;
    fx->sectionCount = uint8_t(table[0]);
    fx->length = table[1];
    auto* sections = static_cast<DelaySection*>(alHeapDBAlloc(nullptr, 0, heap, fx->sectionCount, sizeof(DelaySection)));
    fx->sections = AudioWord(sections);
    void* line = alHeapDBAlloc(nullptr, 0, heap, fx->length, 2);
    fx->delayBase = AudioWord(line);
    fx->input = fx->delayBase;
    // Silence in the line, so the first echoes do not play whatever the heap held.
    if (line && fx->length > 0) std::memset(line, 0, size_t(2 * fx->length));

    for (int32_t i = 0; i < fx->sectionCount; ++i) {
        const int32_t* w = table + 2 + 8 * i;
        DelaySection* s = &sections[i];
        s->inputTap = uint32_t(w[0]);
        s->outputTap = uint32_t(w[1]);
        s->feedback = int16_t(w[2]);
        s->feedForward = int16_t(w[3]);
        s->gain = int16_t(w[4]);
        s->lowPass = 0;
        s->chorus = 0;
        if (w[5]) {
            s->chorusIncrement = ChorusIncrement(w[5], config->outputRate);
            s->chorusDepth = ChorusDepth(s, w[6]);
            // At phase 1 the triangle wave is 0, so the chorus starts at the unchanged pitch.
            s->chorusPhase = 1.0f;
            s->chorusOffset = 0;
            // Used just to hold the resample state, carry and first flag; it is not linked in as a
            // filter.
            auto* r = static_cast<Resampler*>(alHeapDBAlloc(nullptr, 0, heap, 1, sizeof(Resampler)));
            r->state = AudioWord(alHeapDBAlloc(nullptr, 0, heap, 1, 32));
            r->carry = 0.0f;
            r->first = 1;
            s->chorus = AudioWord(r);
        } else {
            s->chorusIncrement = 0.0f;
            s->chorusDepth = 0.0f;
            s->chorusPhase = 0.0f;
            s->chorusOffset = 0;
        }
        if (w[7]) {
            auto* lp = static_cast<LowPass*>(alHeapDBAlloc(nullptr, 0, heap, 1, sizeof(LowPass)));
            lp->state = AudioWord(alHeapDBAlloc(nullptr, 0, heap, 1, 8));
            LowPassCoefficients(lp, int16_t(w[7]));
            s->lowPass = AudioWord(lp);
        }
    }
}

int32_t alFxParam(void* filter, int32_t code, uint32_t value) {
    if (code == kFilterSetSource) static_cast<Effect*>(filter)->header.source = value;
    return 0;
}

// Numbers follow the words of the table: 15 gives (15 - 2) / 8 = section 1 and word 5, its chorus
// rate. Value is the address of an int32, not the number itself.
int32_t alFxParamHdl(void* effect, int32_t number, uint32_t value) {
    auto* fx = static_cast<Effect*>(effect);
    if (number < 2) return 0;
    int32_t p = (number - 2) % 8;
    DelaySection* s = AudioPtr<DelaySection>(fx->sections) + (number - 2) / 8;
    int32_t v = *AudioPtr<int32_t>(value);
    switch (p) {
        // Taps are cut down to multiples of eight samples, 16 bytes.
        case 0: s->inputTap = uint32_t(v) & ~7u; break;
        case 1: s->outputTap = uint32_t(v) & ~7u; break;
        case 2: s->feedback = int16_t(v); break;
        case 3: s->feedForward = int16_t(v); break;
        case 4: s->gain = int16_t(v); break;
        case 5: s->chorusIncrement = ChorusIncrement(v, AudioPtr<SynthGlobals>(alGlobals)->drvr.outputRate); break;
        case 6: s->chorusDepth = ChorusDepth(s, v); break;
        case 7:
            // A section built without a low-pass has no memory for one, so the value is ignored.
            if (s->lowPass) LowPassCoefficients(AudioPtr<LowPass>(s->lowPass), int16_t(v));
            break;
    }
    return 0;
}

// Folds the wet signal to mono, stores it in the delay line, then lets each section read the line
// at its two taps and add its echo to the right aux buffer, which is copied to the left at the
// end.
AudioCommand* alFxPull(void* filter, int16_t* out, int32_t count, int32_t sampleOffset, AudioCommand* list) {
    auto* fx = static_cast<Effect*>(filter);
    const int32_t bytes = 2 * count;
    list = Zp2Pull(fx->header.source, out, count, sampleOffset, list);
    // The addresses do not matter here: this sets the byte count for the two Mix commands.
    list = SetBuffer(list, 0, 0, bytes);
    list = Mix(list, kLeftToMono, kAuxLeft, kAuxLeft);
    list = Mix(list, kRightToMono, kAuxRight, kAuxLeft);
    // An effect without a delay line has nowhere to keep its input: it is silent.
    if (fx->length > 0) list = Transfer(fx, list, true, kAuxLeft, fx->input, bytes);
    // The mono input is already made, so the right buffer is free to gather the echoes from zero.
    list = ClearBuffer(list, kAuxRight, bytes);

    int32_t a = kWorkA, b = kWorkB;
    for (int32_t i = 0; i < fx->sectionCount && fx->length > 0; ++i) {
        DelaySection* s = AudioPtr<DelaySection>(fx->sections) + i;
        const uint32_t in = Wrap(fx, int64_t(fx->input) - 2 * int64_t(s->inputTap));
        const uint32_t o = Wrap(fx, int64_t(fx->input) - 2 * int64_t(s->outputTap));
        list = Transfer(fx, list, false, a, in, bytes);
        if (s->chorus) {
            auto* r = AudioPtr<Resampler>(s->chorus);
            const int32_t span = int32_t(s->outputTap - s->inputTap);
            s->chorusPhase += s->chorusIncrement * float(count);
            // Keeps the phase between -2 and 2; its absolute value less 1 is then a triangle wave
            // from -1 to 1.
            if (s->chorusPhase > 2.0f) s->chorusPhase -= 4.0f;
            const float v = std::fabs(s->chorusPhase) - 1.0f;
            // Cut to steps of 1/32768, the precision the command carries, so that the count of
            // samples read agrees with it.
            const float ratio = 1.0f - std::trunc(v * s->chorusDepth / float(span) * 32768.0f) / 32768.0f;
            const float f = ratio * float(count) + r->carry;
            const int32_t m = Zp2FloatToS32(f);
            r->carry = f - float(m);
            // chorusOffset is how far reading has run ahead of the tap. When 163 samples go in for
            // 160 out, it grows by 3.
            uint32_t read = Wrap(fx, int64_t(fx->input) - 2 * (int64_t(s->outputTap) - s->chorusOffset));
            // Loads start at a multiple of four samples from the base: for sample 5, back is 1,
            // loading starts at sample 4 and the resampler skips the extra one.
            const int32_t back = int32_t((read - fx->delayBase) / 2) & 3;
            read = Wrap(fx, int64_t(read) - 2 * back);
            list = Transfer(fx, list, false, kChorusIn, read, 2 * (m + back));
            list = SetBuffer(list, kChorusIn + 2 * back, b, bytes);
            list = Zp2AudioPut(list, Op(kAudioResample, uint32_t(r->first), uint32_t(Zp2FloatToS32(ratio * 32768.0f))),
                               r->state);
            r->first = 0;
            s->chorusOffset += m - count;
        } else {
            list = Transfer(fx, list, false, b, o, bytes);
        }
        if (s->feedForward) {
            list = Mix(list, s->feedForward, a, b);
            if (!s->chorus && !s->lowPass) list = Transfer(fx, list, true, b, o, bytes);
        }
        if (s->feedback) {
            // Uses b after the feed-forward and before the low-pass, so the sound fed back at the
            // input tap is unfiltered by this pass.
            list = Mix(list, s->feedback, b, a);
            list = Transfer(fx, list, true, a, in, bytes);
        }
        if (s->lowPass) {
            auto* lp = AudioPtr<LowPass>(s->lowPass);
            list = SetBuffer(list, b, b, bytes);
            list = LoadCodebook(list, 32, AudioWord(lp->coefficients));
            list = Zp2AudioPut(list, Op(kAudioPoleFilter, uint32_t(lp->first), uint16_t(lp->gain)), lp->state);
            lp->first = 0;
        }
        // With chorus, b holds resampled sound that no longer lines up with the output tap, so it
        // is not written back.
        if (!s->chorus) list = Transfer(fx, list, true, b, o, bytes);
        if (s->gain) list = Mix(list, s->gain, b, kAuxRight);
        std::swap(a, b);
    }

    if (fx->length > 0) {
        fx->input += uint32_t(bytes);
        if (fx->input > End(fx)) fx->input -= uint32_t(2 * fx->length);
    }
    return MoveData(list, kAuxRight, kAuxLeft, bytes);
}
