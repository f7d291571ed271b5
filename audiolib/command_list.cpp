// The audio microcode's work done on the host: one command list at a time over
// an emulated data memory, kept from task to task as on the console.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audiolib/host_audio.h"
#include "port/log/log.h"
#include "port/pcmusic/pcmusic.h"

int32_t gAudioDbgStarts = 0;
int32_t gAudioDbgPlayers = 0;

namespace {

// Masking with size - 1 wraps an address only because the size is a power of two. The slack beyond
// it takes accesses that start below the wrap and run past it.
constexpr uint32_t kMask = kAudioDmemSize - 1;
constexpr uint32_t kEnd = kAudioDmemSize + kAudioDmemSlack;

alignas(16) uint8_t sDmem[kEnd];

// The registers between commands: the set and load commands fill them and the processing commands
// read them, so a list's order matters. They are not reset between tasks.
struct CommandState {
    // The addresses are masked before they are stored. The count is a raw 16-bit byte count, which
    // the commands round up to their own block size.
    uint16_t in, out, count;
    uint16_t auxDryRight, auxWetLeft, auxWetRight;
    int16_t volL, volR;
    int16_t targetL, targetR;
    int32_t rateL, rateR;
    int16_t dry, wet;
    // Sixteen entries of 16 values. The low four bits of an ADPCM frame's header pick one; the
    // pole filter uses the first entry and rewrites its second half.
    int16_t codebook[256];
    // Host address of the 16 samples that a decode with the loop flag takes as its history.
    uint32_t loop;
};
CommandState A;

// Four weights for each of 64 positions between two input samples, built on the first resample.
int16_t sResampleLut[64][4];
bool sLutBuilt = false;

// Counts commands, not bytes or buffers: a command whose several buffers are cut adds one.
uint32_t sCuts = 0;

struct Stats {
    bool read = false;
    bool on = false;
    uint32_t tasks = 0;
    uint32_t ops[16] = {};
};
Stats sStats;

// An address is a 32-bit word widened to a pointer, so whatever a list refers to must lie in the
// low 4 GiB of the process.
template <typename T>
T* Host(uint32_t address) {
    return reinterpret_cast<T*>(uintptr_t(address));
}

int16_t Clamp16(int32_t v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// Wrapped 16-bit access: the address wraps at 8 KiB, its second byte may sit in the slack.
int16_t Get(uint32_t a) {
    int16_t v;
    std::memcpy(&v, sDmem + (a & kMask), 2);
    return v;
}
void Put(uint32_t a, int16_t v) { std::memcpy(sDmem + (a & kMask), &v, 2); }

// Contiguous 16-bit access from a masked start that Fit has bounded.
int16_t At(uint32_t a) {
    int16_t v;
    std::memcpy(&v, sDmem + a, 2);
    return v;
}
// There is no mask here: the caller must keep both bytes below kEnd.
void Set(uint32_t a, int16_t v) { std::memcpy(sDmem + a, &v, 2); }

// The console's lists never pass the slack, but a 16-bit count from a start
// near 0x1FFF would write past it into our own memory: cut it there instead.
uint32_t Fit(uint32_t start, uint32_t bytes, bool& cut) {
    // The start must not lie beyond kEnd or the subtraction would wrap. Addresses that went
    // through Addr meet this.
    uint32_t room = kEnd - start;
    if (bytes <= room) return bytes;
    cut = true;
    return room;
}
void CountCut(bool cut) {
    if (cut) ++sCuts;
}

// Rounds up to a multiple of m: 33 to a multiple of 32 gives 64, while 0 stays 0.
uint32_t RoundUp(uint32_t n, uint32_t m) { return (n + m - 1) / m * m; }

uint16_t Lo(uint32_t w) { return uint16_t(w & 0xFFFF); }
uint16_t Hi(uint32_t w) { return uint16_t(w >> 16); }
uint16_t Addr(uint32_t v) { return uint16_t(v & kMask); }

// Writes the 16 history samples first, then the decoded frames, each turning 9 bytes into 32. A
// count of 320 reads 90 bytes and writes 352. The history in front of the output gives later steps
// the samples before the new ones.
void DecodeAdpcm(uint8_t flags, uint32_t state) {
    uint32_t n = RoundUp(A.count, 32);
    int16_t hist[16] = {};
    // The first flag starts from silence. Otherwise the history comes from the loop state or from
    // the voice's own state.
    if (!(flags & kAudioFirst)) std::memcpy(hist, Host<int16_t>((flags & kAudioLoop) ? A.loop : state), sizeof hist);
    for (int k = 0; k < 16; ++k) Put(A.out + 2 * k, hist[k]);
    int16_t y2 = hist[14], y1 = hist[15];
    int16_t last[16];
    // With a count of 0 no frame is decoded, and this copy makes the save below store the history
    // unchanged.
    std::memcpy(last, hist, sizeof last);
    uint32_t in = A.in;
    uint32_t out = A.out + 32;
    for (uint32_t done = 0; done < n; done += 32) {
        uint8_t frame[9];
        for (int b = 0; b < 9; ++b) frame[b] = sDmem[(in + b) & kMask];
        in += 9;
        // The header's low four bits reach entry 15 at most, which ends exactly at the codebook's
        // 256 values.
        Zp2AdpcmFrame(frame, &A.codebook[16 * (frame[0] & 15)], y2, y1, last);
        for (int k = 0; k < 16; ++k) Put(out + 2 * k, last[k]);
        out += 32;
        y2 = last[14];
        y1 = last[15];
    }
    // The last frame becomes the next decode's history. It goes to the voice's state even when
    // this one began from the loop state.
    std::memcpy(Host<int16_t>(state), last, sizeof last);
}

// Catmull-Rom weights at twice their usual size, so each row sums to about 32767 and the >> 15 in
// Resample brings the level back. At t = 0 the row is 0, 32767, 0, 0: the second sample alone.
void BuildResampleLut() {
    for (int m = 0; m < 64; ++m) {
        double t = m / 64.0, t2 = t * t, t3 = t2 * t;
        const double w[4] = {2 * t2 - t3 - t, 3 * t3 - 5 * t2 + 2, 4 * t2 - 3 * t3 + t, t3 - t2};
        for (int k = 0; k < 4; ++k) sResampleLut[m][k] = int16_t(std::nearbyint(w[k] * 16383.5));
    }
    sLutBuilt = true;
}

// Steps through the input by 2 * pitch in 16.16 fixed point: 0x8000 moves one input sample per
// output and 0x4000 half of one. The state carries four samples and the fraction, so consecutive
// calls join without a gap.
void Resample(uint8_t flags, uint16_t pitch, uint32_t state) {
    if (!sLutBuilt) BuildResampleLut();
    struct ResampleState {
        int16_t s[4];
        uint16_t fraction;
    };
    ResampleState st;
    uint32_t fraction = 0;
    if (flags & kAudioFirst) {
        // The four samples before the input are part of the filter's window, so a new sound needs
        // silence there. Saved samples go to the same place otherwise.
        for (uint32_t back = 8; back >= 2; back -= 2) Put(A.in - back, 0);
    } else {
        std::memcpy(&st, Host<void>(state), sizeof st);
        for (int k = 0; k < 4; ++k) Put(A.in - 8 + 2 * k, st.s[k]);
        fraction = st.fraction;
    }
    // The mask wraps the byte address and keeps it even, so an index below zero reads from the top
    // of the memory.
    auto sample = [](int32_t k) { return Get(uint32_t(2 * k) & 0x1FFE); };
    // Rounds the byte count up to whole groups of eight samples: 16 bytes give 8 outputs, 18 give
    // 16.
    uint32_t outputs = ((uint32_t(A.count) + 15) >> 1) & ~7u;
    int32_t i = int32_t(A.in / 2) - 4;
    uint32_t out = A.out & ~1u;
    for (uint32_t o = 0; o < outputs; ++o) {
        // The top six of the fraction's 16 bits choose the row of weights.
        const int16_t* w = sResampleLut[fraction >> 10];
        int32_t v = (sample(i) * w[0] + sample(i + 1) * w[1] + sample(i + 2) * w[2] + sample(i + 3) * w[3]) >> 15;
        Put(out, Clamp16(v));
        out += 2;
        fraction += 2u * pitch;
        i += int32_t(fraction >> 16);
        fraction &= 0xFFFF;
    }
    // These are the first four samples of the next window. The next call puts them before its
    // input and carries on from the same fraction.
    for (int k = 0; k < 4; ++k) st.s[k] = sample(i + k);
    st.fraction = uint16_t(fraction);
    std::memcpy(Host<void>(state), &st, sizeof st);
}

// The envelope as it lies in the voice's state memory, so field order and padding must stay. Index
// 0 is left and 1 is right; volume, target and ramp are 16.16 values.
struct EnvelopeState {
    int16_t wet, pad0, dry, pad1;
    int32_t target[2], rate[2], ramp[2], volume[2];
};
static_assert(sizeof(EnvelopeState) == 40);

// Adds the input to the outputs under a volume that moves towards its target. Each block of eight
// samples multiplies the ramp by the rate, and the volume covers an eighth of the way to the ramp
// per sample. A muted voice skips only the mixing: its envelope still advances and is saved, so it
// stays in step with the song.
void EnvelopeMix(uint8_t flags, uint32_t state) {
    const bool muted = zp2_pcm_voice_muted(state) != 0;
    EnvelopeState e;
    std::memcpy(&e, Host<void>(state), sizeof e);
    if (flags & kAudioFirst) {
        const int16_t vol[2] = {A.volL, A.volR}, target[2] = {A.targetL, A.targetR};
        const int32_t rate[2] = {A.rateL, A.rateR};
        for (int s = 0; s < 2; ++s) {
            e.volume[s] = int32_t(uint32_t(vol[s]) << 16);
            e.target[s] = int32_t(uint32_t(target[s]) << 16);
            e.rate[s] = rate[s];
            // The ramp starts one multiplication ahead of the volume, and the first block
            // multiplies again. Volume 1000 with rate 0x18000 (1.5) starts the ramp at 1500; the
            // first block raises it to 2250 and steps by 1250 / 8 = 156.25 per sample.
            e.ramp[s] = int32_t(uint32_t(rate[s]) * uint32_t(int32_t(vol[s])));
        }
        e.dry = A.dry;
        e.wet = A.wet;
    }
    int32_t step[2];
    // The 1 only marks a side that is still moving; the first sample of the first block replaces
    // it with the real step.
    for (int s = 0; s < 2; ++s) step[s] = e.target[s] != e.volume[s] ? 1 : 0;

    const bool aux = flags & kAudioAux;
    uint32_t samples = RoundUp(A.count, 16) / 2;
    bool cut = false;
    // The tightest buffer sets the length for them all. The wet buffers count only when they are
    // in use.
    uint32_t room = Fit(A.in, samples * 2, cut);
    room = Fit(A.out, room, cut);
    room = Fit(A.auxDryRight, room, cut);
    if (aux) room = Fit(A.auxWetRight, Fit(A.auxWetLeft, room, cut), cut);
    CountCut(cut);
    samples = room / 2;

    const uint32_t outs[4] = {A.out, A.auxDryRight, A.auxWetLeft, A.auxWetRight};
    const int nOuts = aux ? 4 : 2;
    // With the input apart from every output and the outputs apart from each
    // other (or the same), one output at a time gives the sample-by-sample result.
    auto apart = [&](uint32_t a, uint32_t b) { return a + 2 * samples <= b || b + 2 * samples <= a; };
    bool byOutput = true;
    for (int o = 0; o < nOuts; ++o) {
        byOutput = byOutput && apart(A.in, outs[o]);
        // Two outputs at the same address are fine: the second pass adds to the first one's sums,
        // in the same order as sample by sample.
        for (int p = 0; p < o; ++p) byOutput = byOutput && (outs[o] == outs[p] || apart(outs[o], outs[p]));
    }
    // Multiplies the volume's upper half by the amount, rounded to 15 bits: 16384 by 32767 gives
    // 16384. The cap matters for -32768 by -32768, which would give 32768.
    auto gain = [](int32_t volume, int16_t amount) {
        int32_t g = ((volume >> 16) * amount + 0x4000) >> 15;
        return int16_t(g < 32767 ? g : 32767);
    };
    constexpr uint32_t kChunk = 128;  // a multiple of the 8-sample block
    for (uint32_t base = 0; base < samples; base += kChunk) {
        const uint32_t n = samples - base < kChunk ? samples - base : kChunk;
        int16_t gains[4][kChunk];
        // A settled envelope (no step: at its target, or past it) stays put,
        // so its gains hold for the whole chunk.
        const bool settled = step[0] == 0 && step[1] == 0;
        if (settled) {
            const int16_t g[4] = {gain(e.volume[0], e.dry), gain(e.volume[1], e.dry), gain(e.volume[0], e.wet),
                                  gain(e.volume[1], e.wet)};
            for (int o = 0; o < 4; ++o) std::fill_n(gains[o], n, g[o]);
        }
        for (uint32_t j = 0; j < n && !settled; ++j) {
            if (j % 8 == 0) {
                for (int s = 0; s < 2; ++s) {
                    if (step[s] == 0) continue;
                    // The ramp must move before the step is taken, since the step is an eighth of
                    // the distance from the volume to the new ramp.
                    e.ramp[s] = int32_t((int64_t(e.ramp[s]) * e.rate[s]) >> 16);
                    step[s] = int32_t((int64_t(e.ramp[s]) - e.volume[s]) >> 3);
                }
            }
            for (int s = 0; s < 2; ++s) {
                e.volume[s] = int32_t(uint32_t(e.volume[s]) + uint32_t(step[s]));
                // Reaching or crossing the target in the direction of the step ends the ramp
                // exactly on it. A zero or falling step with the volume below the target also
                // jumps straight there.
                if ((step[s] > 0 && e.volume[s] >= e.target[s]) || (step[s] <= 0 && e.volume[s] <= e.target[s])) {
                    e.volume[s] = e.target[s];
                    step[s] = 0;
                }
            }
            gains[0][j] = gain(e.volume[0], e.dry);
            gains[1][j] = gain(e.volume[1], e.dry);
            gains[2][j] = gain(e.volume[0], e.wet);
            gains[3][j] = gain(e.volume[1], e.wet);
        }
        if (muted) continue;
        const uint32_t in = A.in + 2 * base;
        if (byOutput) {
            int16_t x[kChunk], y[kChunk];
            std::memcpy(x, sDmem + in, 2 * n);
            for (int o = 0; o < nOuts; ++o) {
                uint8_t* at = sDmem + outs[o] + 2 * base;
                std::memcpy(y, at, 2 * n);
                for (uint32_t j = 0; j < n; ++j) y[j] = Clamp16(y[j] + ((gains[o][j] * x[j]) >> 15));
                std::memcpy(at, y, 2 * n);
            }
            continue;
        }
        // Where buffers overlap, a later sample may read what an earlier one wrote, so the outputs
        // take turns sample by sample.
        for (uint32_t j = 0; j < n; ++j) {
            const int32_t x = At(in + 2 * j);
            for (int o = 0; o < nOuts; ++o) {
                uint32_t a = outs[o] + 2 * (base + j);
                Set(a, Clamp16(At(a) + ((gains[o][j] * x) >> 15)));
            }
        }
    }
    std::memcpy(Host<void>(state), &e, sizeof e);
}

// Copies host bytes to the input address. The count is rounded up to 8, so the source must be
// readable that far.
void Load(uint32_t address, bool swapped) {
    if (A.count == 0) return;
    bool cut = false;
    uint32_t n = Fit(A.in, RoundUp(A.count, 8), cut);
    CountCut(cut);
    const uint8_t* src = Host<uint8_t>(address);
    if (!swapped) {
        std::memcpy(sDmem + A.in, src, n);
        return;
    }
    // Flipping the lowest bit swaps the bytes of each 16-bit value: bytes 0, 1, 2, 3 come from 1,
    // 0, 3, 2.
    for (uint32_t b = 0; b < n; ++b) sDmem[A.in + b] = src[b ^ 1];
}

// The mirror of Load, but it takes its data from the output address, where the processing commands
// leave their results.
void Save(uint32_t address) {
    if (A.count == 0) return;
    bool cut = false;
    uint32_t n = Fit(A.out, RoundUp(A.count, 8), cut);
    CountCut(cut);
    std::memcpy(Host<uint8_t>(address), sDmem + A.out, n);
}

void Clear(uint32_t address, uint32_t count) {
    bool cut = false;
    uint32_t n = Fit(address, RoundUp(count, 16), cut);
    CountCut(cut);
    std::memset(sDmem + address, 0, n);
}

void MoveData(uint32_t from, uint32_t to, uint32_t count) {
    uint32_t n = RoundUp(count, 16);
    // Whole blocks give the byte-by-byte result when neither range wraps and
    // no block reads bytes it has just written.
    if (from + n <= kAudioDmemSize && to + n <= kAudioDmemSize && (to <= from || to >= from + 32)) {
        for (uint32_t b = 0; b < n; b += 32) std::memmove(sDmem + to + b, sDmem + from + b, n - b < 32 ? n - b : 32);
        return;
    }
    // A destination a little ahead of the source repeats the data: moving 64 bytes from 0 to 16
    // fills the range with copies of the first 16.
    for (uint32_t b = 0; b < n; ++b) sDmem[(to + b) & kMask] = sDmem[(from + b) & kMask];
}

// Adds the scaled input to the output and clamps. The addresses come with the command, but the
// length is the last SetBuffer count, rounded up to 32 bytes.
void Mix(int16_t gain, uint32_t in, uint32_t out) {
    uint32_t n = RoundUp(A.count, 32);
    bool cut = false;
    n = Fit(out, Fit(in, n, cut), cut);
    CountCut(cut);
    uint32_t samples = n / 2;
    uint32_t k = 0;
    // Eight at a time when no output lands on an input still to be read.
    if (in + n <= out || out + n <= in) {
        for (; k + 8 <= samples; k += 8) {
            int16_t x[8], y[8];
            std::memcpy(x, sDmem + in + 2 * k, sizeof x);
            std::memcpy(y, sDmem + out + 2 * k, sizeof y);
            for (int j = 0; j < 8; ++j) y[j] = Clamp16(y[j] + ((x[j] * gain) >> 15));
            std::memcpy(sDmem + out + 2 * k, y, sizeof y);
        }
    }
    // Finishes what the blocks left after a cut, or does all the work one sample at a time when
    // the ranges overlap.
    for (; k < samples; ++k) Set(out + 2 * k, Clamp16(At(out + 2 * k) + ((At(in + 2 * k) * gain) >> 15)));
}

void Interleave(uint32_t left, uint32_t right) {
    uint32_t frames = A.count < 2 ? 0 : A.count / 2;
    // Keeps the frames within the 640 values of the local buffer.
    if (frames > 320) frames = 320;
    bool cut = false;
    uint32_t room = Fit(A.out, 4 * frames, cut) / 4;
    room = Fit(left, 2 * room, cut) / 2;
    room = Fit(right, 2 * room, cut) / 2;
    CountCut(cut);
    frames = room;
    // Both sides are read in full before anything is written, because the output may lie over
    // either of them.
    int16_t lr[640];
    for (uint32_t f = 0; f < frames; ++f) {
        lr[2 * f] = At(left + 2 * f);
        lr[2 * f + 1] = At(right + 2 * f);
    }
    std::memcpy(sDmem + A.out, lr, 4 * frames);
}

// A recursive filter in blocks of eight. Each output combines the scaled input, the two outputs
// before the block and the block's earlier inputs, all in 14-bit fixed point, so a gain of 0x4000
// is one.
void PoleFilter(uint8_t flags, int16_t g, uint32_t state) {
    if (A.count == 0) return;
    int16_t st[4];
    std::memcpy(st, Host<void>(state), sizeof st);
    int32_t p1 = st[2], p2 = st[3];
    if (flags & kAudioFirst) p1 = p2 = 0;
    int16_t a[8], b[8], c[8];
    for (int k = 0; k < 8; ++k) {
        a[k] = A.codebook[k];
        b[k] = A.codebook[8 + k];
        c[k] = int16_t((g * b[k]) >> 14);
        // The scaled coefficients replace the loaded ones, so a codebook must be loaded again
        // before the next filter command or the gain applies twice.
        A.codebook[8 + k] = c[k];
    }
    uint32_t samples = RoundUp(A.count, 16) / 2;
    bool cut = false;
    samples = Fit(A.out, 2 * samples, cut) / 2;
    CountCut(cut);
    int16_t y[8] = {};
    for (uint32_t base = 0; base < samples; base += 8) {
        int32_t x[8];
        // The whole block is read before its outputs are stored, so the filter can run in place.
        for (int i = 0; i < 8; ++i) x[i] = Get(A.in + 2 * (base + i));
        for (int i = 0; i < 8; ++i) {
            int64_t acc = int64_t(g) * x[i] + int64_t(p1) * a[i] + int64_t(p2) * b[i];
            for (int j = 0; j < i; ++j) acc += int64_t(c[i - 1 - j]) * x[j];
            y[i] = Clamp16(int32_t(acc >> 14));
        }
        uint32_t left = samples - base < 8 ? samples - base : 8;
        for (uint32_t i = 0; i < left; ++i) Set(A.out + 2 * (base + i), y[i]);
        p1 = y[6];
        p2 = y[7];
        // Four outputs are kept, but the next call reads back just the last two.
        for (int k = 0; k < 4; ++k) st[k] = y[4 + k];
    }
    std::memcpy(Host<void>(state), st, sizeof st);
}

// The aux form sets the three extra outputs, the plain form the main buffers. A w1 of 0x04400140
// gives output address 0x440 and count 0x140, or 320 bytes.
void SetBuffer(uint8_t flags, uint32_t w0, uint32_t w1) {
    if (flags & kAudioAux) {
        A.auxDryRight = Addr(w0);
        A.auxWetLeft = Addr(Hi(w1));
        A.auxWetRight = Addr(Lo(w1));
        return;
    }
    A.in = Addr(w0);
    A.out = Addr(Hi(w1));
    A.count = Lo(w1);
}

// The flags are tested in order: aux sets the dry and wet amounts, volume sets one side's starting
// volume, and anything else sets that side's target and 16.16 rate. EnvelopeMix takes these up
// when its first flag is set.
void SetVolume(uint8_t flags, uint32_t w0, uint32_t w1) {
    int16_t value = int16_t(Lo(w0));
    if (flags & kAudioAux) {
        A.dry = value;
        A.wet = int16_t(Lo(w1));
        return;
    }
    const bool left = flags & kAudioLeft;
    if (flags & kAudioVolume) {
        (left ? A.volL : A.volR) = value;
        return;
    }
    (left ? A.targetL : A.targetR) = value;
    (left ? A.rateL : A.rateR) = int32_t(w1);
}

// The top byte of w0 is the opcode and the next one the flags; the operands fill the rest and w1.
void Run(const AudioCommand& c) {
    const uint8_t op = uint8_t(c.w0 >> 24);
    const uint8_t flags = uint8_t(c.w0 >> 16);
    const uint32_t w0 = c.w0, w1 = c.w1;
    switch (op) {
        case kAudioDecodeAdpcm: DecodeAdpcm(flags, w1); break;
        case kAudioClearBuffer: Clear(Addr(w0), Lo(w1)); break;
        case kAudioEnvelopeMix: EnvelopeMix(flags, w1); break;
        case kAudioLoadBuffer: Load(w1, false); break;
        case kAudioResample: Resample(flags, Lo(w0), w1); break;
        case kAudioSaveBuffer: Save(w1); break;
        case kAudioSetBuffer: SetBuffer(flags, w0, w1); break;
        case kAudioSetVolume: SetVolume(flags, w0, w1); break;
        case kAudioMoveData:
            if (Lo(w1) != 0) MoveData(Addr(w0), Addr(Hi(w1)), Lo(w1));
            break;
        case kAudioLoadCodebook: {
            uint32_t n = w0 & 0xFFFFFF;
            // The 24-bit length is capped at the codebook's 512 bytes, so a longer one cannot run
            // into the fields after it.
            std::memcpy(A.codebook, Host<void>(w1), n < sizeof A.codebook ? n : sizeof A.codebook);
            break;
        }
        case kAudioMix: Mix(int16_t(Lo(w0)), Addr(Hi(w1)), Addr(Lo(w1))); break;
        case kAudioInterleave: Interleave(Addr(Hi(w1)), Addr(Lo(w1))); break;
        case kAudioPoleFilter: PoleFilter(flags, int16_t(Lo(w0)), w1); break;
        case kAudioSetLoop: A.loop = w1; break;
        case kAudioLoadSwapped16: Load(w1, true); break;
        default: break;  // Segment and unknown opcodes
    }
}

}  // namespace

// Runs the commands in order, finishing each before the next. The environment is asked once, on
// the first task.
extern "C" void zp2_audio_run_task(const void* list, int32_t count) {
    if (!sStats.read) {
        sStats.read = true;
        sStats.on = std::getenv("ZP2_AUDIO_STATS") != nullptr;
    }
    const auto* commands = static_cast<const AudioCommand*>(list);
    for (int32_t k = 0; k < count; ++k) {
        // The mask keeps the index within the 16 counters.
        if (sStats.on) ++sStats.ops[(commands[k].w0 >> 24) & 15];
        Run(commands[k]);
    }
    if (!sStats.on) return;
    // The report comes every 300 tasks. Its opcode counts cover those tasks and are then cleared,
    // while the command count is that of the latest task alone.
    if (++sStats.tasks % 300 != 0) return;
    const uint32_t* h = sStats.ops;
    // Cut transfers only show when there were any: the library's lists never have them.
    char cuts[32] = "";
    if (sCuts != 0) std::snprintf(cuts, sizeof cuts, "; cut %u", sCuts);
    zp2_log("[zp2] audio tasks %d: %d cmds; adpcm %d env %d res %d load %d mix %d save %d; voice starts %d, players %d%s\n",
            int(sStats.tasks), int(count), int(h[1]), int(h[3]), int(h[5]), int(h[4]), int(h[12]), int(h[6]),
            int(gAudioDbgStarts), int(gAudioDbgPlayers), cuts);
    std::memset(sStats.ops, 0, sizeof sStats.ops);
}

// The total since the program started, kept whether or not statistics are on.
uint32_t Zp2AudioCutTransfers() { return sCuts; }
