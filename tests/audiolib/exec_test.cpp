// The host's execution of audio command lists: blocks in low memory, the data
// memory read back through SaveBuffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <set>

#include "audiolib/host_audio.h"
#include "tests/support/adpcm_encoder.h"
#include "tests/support/audio_list.h"

using zp2test::AudioList;
using zp2test::LowArena;
using zp2test::PeekDmem;
using zp2test::PeekDmemBytes;
using zp2test::PokeDmem;

// The PC music's mute, as the envelope mixer asks it: the states listed here are muted.
static std::set<uint32_t> sMutedStates;
// The states asked about, in order, so a test can tell that a mix asks once and with its own state
// address. Other tests add to it as well, so clear it before relying on its contents.
static std::vector<uint32_t> sMuteAsks;
// Supplies the function the executor calls during an envelope mix. The answer depends on the
// state's address alone, so an address left in the set would silence a later voice whose state
// lands in the same place.
extern "C" int zp2_pcm_voice_muted(uint32_t state) {
    sMuteAsks.push_back(state);
    return sMutedStates.count(state) ? 1 : 0;
}

namespace {

using Samples = std::vector<int16_t>;

// Commands carry 32-bit addresses, so whatever a list refers to has to come from a LowArena; a
// stack or heap pointer might not fit.
uint32_t A32(const void* p) { return LowArena::Addr(p); }

// A codebook of 16 entries in low memory; entry p is set from row a and row b.
struct Codebook {
    // 16 entries of two rows with 8 values each. Tests that never call Entry count on the arena
    // handing out zeroed memory.
    explicit Codebook(LowArena& arena) : book(arena.New<int16_t>(256)) {}
    // Short rows are filled up with zeros, and an empty list clears a row. A call replaces the
    // whole entry, both rows.
    void Entry(int p, const Samples& a, const Samples& b) {
        for (int k = 0; k < 8; ++k) book[16 * p + k] = k < int(a.size()) ? a[k] : 0;
        for (int k = 0; k < 8; ++k) book[16 * p + 8 + k] = k < int(b.size()) ? b[k] : 0;
    }
    // 512 bytes are the full 256 values. The executor keeps its copy from one list to the next, so
    // a test may load once and run several lists.
    AudioList& Load(AudioList& l) const { return l.LoadCodebook(512, A32(book)); }
    int16_t* book;
};

// Bytes of one frame: the header, then 16 nibbles high first.
std::vector<uint8_t> Frame(uint8_t header, const std::vector<int>& nibbles) {
    // Nine bytes hold 16 samples. The header's upper four bits are the scale and its lower four
    // choose the codebook entry.
    std::vector<uint8_t> f(9, 0);
    f[0] = header;
    // Even samples go to the upper half of a byte and odd ones to the lower. The mask keeps the
    // two's-complement form, so -8 is stored as 8 and -1 as 15.
    for (int k = 0; k < 16; ++k) f[1 + k / 2] |= uint8_t((nibbles[k] & 15) << (k % 2 ? 0 : 4));
    return f;
}

// Puts bytes into the data memory through a load.
void PokeBytes(LowArena& arena, uint16_t at, const std::vector<uint8_t>& bytes) {
    uint8_t* m = arena.New<uint8_t>(bytes.size() + 8);
    // A load rounds its count up to 8 bytes. The bytes already there are read first and written
    // back after the new ones: a 9-byte frame loads 16, and the last 7 stay as they were.
    std::vector<uint8_t> keep = PeekDmemBytes(at, uint16_t((bytes.size() + 7) & ~size_t(7)));
    std::memcpy(m, keep.data(), keep.size());
    // Has to follow the copy of the old bytes, which would otherwise overwrite the new ones.
    std::memcpy(m, bytes.data(), bytes.size());
    AudioList().SetBuffer(at, 0, uint16_t(bytes.size())).Load(A32(m)).Run();
}

// Both sides from volume towards target at rate, with the dry and wet amounts.
AudioList& Envelope(AudioList& l, int16_t volume, int16_t target, int32_t rate, int16_t dry, int16_t wet) {
    // Sets both sides alike, so left and right must come out equal unless the mix treats them
    // differently. The rate is a 16.16 factor, 0x10000 being 1.0.
    return l.SetVolume(true, volume)
        .SetTarget(true, target, rate)
        .SetVolume(false, volume)
        .SetTarget(false, target, rate)
        .SetDryWet(dry, wet);
}

Samples Ramp(int n, int first, int step) {
    Samples s(n);
    for (int k = 0; k < n; ++k) s[k] = int16_t(first + step * k);
    return s;
}

// ---------------------------------------------------------------------------

struct EdgeCase {
    // The cases share one arena, and the data memory and command state carry over between them.
    // Each case has to set every input it depends on.
    const char* name;
    std::function<void(LowArena&)> run;
};

TEST(AudioExec, EdgeCases) {
    LowArena arena;
    const EdgeCase cases[] = {
        {"adpcm: zero entry and header 0 give the nibbles themselves; header 0xC5 scales 7 to 28,672",
         [](LowArena& ar) {
             Codebook cb(ar);
             auto* state = ar.New<int16_t>(16);
             std::vector<int> nib = {0, 1, 2, 3, 4, 5, 6, 7, -8, -7, -6, -5, -4, -3, -2, -1};
             std::vector<uint8_t> frames = Frame(0x00, nib);
             std::vector<uint8_t> second = Frame(0xC5, std::vector<int>(16, 7));
             frames.insert(frames.end(), second.begin(), second.end());
             PokeBytes(ar, 0x000, frames);
             AudioList l;
             // 64 bytes are two frames of output, but 32 more are written before them: the 16
             // samples of history come first, so decoded samples begin at 0x160.
             cb.Load(l).SetBuffer(0x000, 0x140, 64).DecodeAdpcm(kAudioFirst, A32(state)).Run();
             Samples out = PeekDmem(0x140 + 32, 32);
             for (int k = 0; k < 16; ++k) EXPECT_EQ(out[k], nib[k]) << k;
             for (int k = 16; k < 32; ++k) EXPECT_EQ(out[k], 28672) << k;
             EXPECT_EQ(PeekDmem(0x140, 16), Samples(16, 0));  // the zero history first
         }},
        {"adpcm: outputs clamp at both ends",
         [](LowArena& ar) {
             Codebook cb(ar);
             // 2,048 stands for 1.0 in a codebook. With the whole second row at that value, each
             // output is the last output before its group plus the sum of the group's inputs so
             // far.
             cb.Entry(1, {}, Samples(8, 2048));
             auto* state = ar.New<int16_t>(16);
             struct {
                 int nibble;
                 int16_t second;
             } ends[] = {{-8, -32768}, {7, 32767}};
             for (auto& end : ends) {
                 std::vector<int> nib(16, 0);
                 // Scale 12 turns -8 into -32,768 and 7 into 28,672. The second output would be
                 // -65,536 or 57,344, and is limited to 16 bits.
                 nib[0] = nib[1] = end.nibble;
                 PokeBytes(ar, 0x000, Frame(0xC1, nib));
                 AudioList l;
                 cb.Load(l).SetBuffer(0x000, 0x140, 32).DecodeAdpcm(kAudioFirst, A32(state)).Run();
                 EXPECT_EQ(PeekDmem(0x160, 2)[1], end.second) << end.nibble;
             }
         }},
        {"adpcm: the loop flag takes the history from the loop address and saves to its own state",
         [](LowArena& ar) {
             Codebook cb(ar);
             cb.Entry(0, {}, Samples(8, 2048));  // each output adds the previous one
             auto* state = ar.New<int16_t>(16);
             auto* loop = ar.New<int16_t>(16);
             // Different values in the two histories, so a decoder that reads the wrong one gives
             // itself away.
             for (int k = 0; k < 16; ++k) state[k] = int16_t(-1000 - k), loop[k] = int16_t(100 + k);
             PokeBytes(ar, 0x000, Frame(0x00, std::vector<int>(16, 1)));
             AudioList l;
             // With the loop flag the history comes from the address given to SetLoop, while the
             // new history still goes to the state. The loop's own samples must survive, or the
             // next pass would start wrong.
             cb.Load(l).SetLoop(A32(loop)).SetBuffer(0x000, 0x140, 32).DecodeAdpcm(kAudioLoop, A32(state)).Run();
             EXPECT_EQ(PeekDmem(0x140, 16), Ramp(16, 100, 1));
             Samples out = PeekDmem(0x160, 16);
             // y1 = 115 for the first group, then the group's own last output.
             EXPECT_EQ(out[0], 115 + 1);
             EXPECT_EQ(out[7], 115 + 8);
             EXPECT_EQ(out[8], 123 + 1);
             EXPECT_EQ(Samples(state, state + 16), out);
             EXPECT_EQ(loop[0], 100);
         }},
        {"resample: ratio 1.0 gives three zeros, then the input delayed by three times 32,767 >> 15",
         [](LowArena& ar) {
             auto* state = ar.New<int16_t>(16);
             Samples in = {32767, -32768, 1000, -1000, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
             PokeDmem(0x100, in);
             // Pitch 0x8000 is a ratio of 1.0. Four zeros of history precede the input, and with
             // no fraction the second of four neighbours is taken, so the first input sample
             // appears at output 3.
             AudioList().SetBuffer(0x100, 0x400, 32).Resample(kAudioFirst, 0x8000, A32(state)).Run();
             Samples out = PeekDmem(0x400, 16);
             EXPECT_EQ(out[0], 0);
             EXPECT_EQ(out[1], 0);
             EXPECT_EQ(out[2], 0);
             for (int k = 3; k < 16; ++k) EXPECT_EQ(out[k], (in[k - 3] * 32767) >> 15) << k;
             EXPECT_EQ(out[3], 32766);
         }},
        {"resample: count 2 still gives 8 outputs",
         [](LowArena& ar) {
             auto* state = ar.New<int16_t>(16);
             PokeDmem(0x100, Samples(16, 1000));
             PokeDmem(0x400, Samples(12, 77));
             // Two bytes are rounded up to 16, which is 8 samples. The 77s placed behind them show
             // that nothing further is written. Output 7 is 1000 * 32767 >> 15 = 999.
             AudioList().SetBuffer(0x100, 0x400, 2).Resample(kAudioFirst, 0x8000, A32(state)).Run();
             Samples out = PeekDmem(0x400, 12);
             EXPECT_EQ(out[7], 999);
             EXPECT_EQ(out[8], 77);
         }},
        {"envelope: rate 1.0 reaches a higher target at once and never moves towards a lower one",
         [](LowArena& ar) {
             auto* state = ar.New<int32_t>(20);
             PokeDmem(0x000, Samples(16, 16384));
             PokeDmem(0x440, Samples(16, 0));
             PokeDmem(0x580, Samples(16, 0));
             // A factor of 1.0 makes a step of 0, and the rule treats that as falling: a level at
             // or below its target is set to it, and one above stays where it is. So the left
             // jumps from 1,000 to 8,000 while the right never leaves 8,000.
             AudioList()
                 .SetBuffer(0x000, 0x440, 32)
                 .SetAuxBuffer(0x580, 0x6C0, 0x800)
                 .SetVolume(true, 1000)
                 .SetTarget(true, 8000, 0x10000)
                 .SetVolume(false, 8000)
                 .SetTarget(false, 1000, 0x10000)
                 .SetDryWet(32767, 0)
                 .EnvelopeMix(kAudioFirst, A32(state))
                 .Run();
             Samples left = PeekDmem(0x440, 16), right = PeekDmem(0x580, 16);
             // gain 8,000 on 16,384 is 4,000 on both sides: the left from its first sample.
             EXPECT_EQ(left, Samples(16, 4000));
             EXPECT_EQ(right, Samples(16, 4000));
             EXPECT_EQ(state[2], 8000 << 16);   // left target
             EXPECT_EQ(state[8], 8000 << 16);   // left volume
             EXPECT_EQ(state[9], 8000 << 16);   // right volume unmoved
         }},
        {"envelope: a muted voice adds nothing but saves its advanced state",
         [](LowArena& ar) {
             auto* state = ar.New<int32_t>(20);
             sMutedStates = {A32(state)};
             // Earlier mixes have asked too; only this one's question should be left to compare.
             sMuteAsks.clear();
             PokeDmem(0x000, Samples(16, 16384));
             PokeDmem(0x440, Samples(16, 5));
             PokeDmem(0x580, Samples(16, 6));
             AudioList l;
             l.SetBuffer(0x000, 0x440, 32).SetAuxBuffer(0x580, 0x6C0, 0x800);
             Envelope(l, 1000, 2000, 0x10000 + 2517, 32767, 0).EnvelopeMix(kAudioFirst, A32(state)).Run();
             // Emptied before the checks, so that no later mix finds its state muted by accident.
             sMutedStates.clear();
             EXPECT_EQ(sMuteAsks, std::vector<uint32_t>{A32(state)});
             EXPECT_EQ(PeekDmem(0x440, 16), Samples(16, 5));
             EXPECT_EQ(PeekDmem(0x580, 16), Samples(16, 6));
             // Two blocks of 8 samples move the level off 1,000 without reaching 2,000. A voice
             // that is unmuted later therefore continues where its envelope should be by then.
             EXPECT_GT(state[8], 1000 << 16);
             EXPECT_LT(state[8], 2000 << 16);
             EXPECT_EQ(state[8], state[9]);
         }},
        {"interleave: count 1,000 interleaves only 320 frames",
         [](LowArena&) {
             PokeDmem(0x000, Ramp(330, 1, 1));
             PokeDmem(0x400, Ramp(330, -1, -1));
             PokeDmem(0xA00, Samples(660, 9));
             // The limit of 320 frames is 640 output values, so index 639 is the last written and
             // index 640 keeps its 9. The longer ramps make a copy of more frames visible.
             AudioList().SetBuffer(0, 0xA00, 1000).Interleave(0x000, 0x400).Run();
             Samples out = PeekDmem(0xA00, 660);
             EXPECT_EQ(out[0], 1);
             EXPECT_EQ(out[1], -1);
             EXPECT_EQ(out[638], 320);
             EXPECT_EQ(out[639], -320);
             EXPECT_EQ(out[640], 9);
         }},
        {"codebook: count 600 copies 512 bytes, its last value included, and nothing after",
         [](LowArena& ar) {
             auto* src = ar.New<int16_t>(300);
             for (int k = 0; k < 300; ++k) src[k] = k < 256 ? 0 : 0x7777;
             // The very last of the 256 values. With inputs of 0, output 7 is that weight times
             // the previous sample, 100 * 2048 >> 11 = 100, so it proves the end of the codebook
             // arrived.
             src[255] = 2048;  // entry 15, b[7]
             auto* loop = ar.New<int16_t>(16);
             for (int k = 0; k < 16; ++k) loop[k] = int16_t(k == 15 ? 100 : 0);
             auto* state = ar.New<int16_t>(16);
             PokeBytes(ar, 0x000, Frame(0xC0 | 15, std::vector<int>(16, 0)));
             // The loop address lies after the codebook in the command state: a longer copy would change it.
             AudioList().SetLoop(A32(loop)).LoadCodebook(600, A32(src)).SetBuffer(0x000, 0x140, 32)
                 .DecodeAdpcm(kAudioLoop, A32(state)).Run();
             Samples out = PeekDmem(0x160, 16);
             EXPECT_EQ(out[6], 0);
             EXPECT_EQ(out[7], 100);
             EXPECT_EQ(PeekDmem(0x140, 16), Samples(loop, loop + 16));
         }},
        {"load swapped: 12 34 56 78 arrives as 34 12 78 56",
         [](LowArena& ar) {
             auto* m = ar.New<uint8_t>(8);
             const uint8_t bytes[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
             std::memcpy(m, bytes, 8);
             // Bytes are exchanged in pairs, which turns big-endian 16-bit samples into the host's
             // order.
             AudioList().SetBuffer(0x300, 0, 8).LoadSwapped16(A32(m)).Run();
             EXPECT_EQ(PeekDmemBytes(0x300, 8), (std::vector<uint8_t>{0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0xF0, 0xDE}));
         }},
        {"segment, opcode 0 and unknown opcodes change nothing",
         [](LowArena&) {
             PokeDmem(0x000, Ramp(64, 3, 3));
             // In and out are the same address, so a command wrongly taken for a transfer or a
             // filter would act on the ramp itself.
             AudioList()
                 .SetBuffer(0x000, 0x000, 128)
                 .Segment()
                 .Raw(0x00000000, 0xFFFFFFFF)
                 .Raw(0x10FF0000, 0)
                 .Raw(0x7F000000, 0)
                 .Raw(0x81000000, 0)
                 .Raw(0xFF000000, 0)
                 .Run();
             EXPECT_EQ(PeekDmem(0x000, 64), Ramp(64, 3, 3));
         }},
        {"zero counts: load, swapped load, save, mix and pole filter do nothing",
         [](LowArena& ar) {
             auto* m = ar.New<int16_t>(16);
             for (int k = 0; k < 16; ++k) m[k] = 5555;
             auto* state = ar.New<int16_t>(4);
             PokeDmem(0x200, Ramp(16, 1, 1));
             PokeDmem(0x300, Ramp(16, 100, 1));
             // Rounding up must not turn 0 into a minimum transfer, unlike the resampler, which
             // gives 8 samples even for a small count.
             AudioList()
                 .SetBuffer(0x200, 0x300, 0)
                 .Load(A32(m))
                 .LoadSwapped16(A32(m))
                 .Save(A32(m))
                 .Mix(0x7FFF, 0x200, 0x300)
                 .PoleFilter(kAudioFirst, 0x4000, A32(state))
                 .Move(0x200, 0x300, 0)
                 .Clear(0x300, 0)
                 .Run();
             EXPECT_EQ(PeekDmem(0x200, 16), Ramp(16, 1, 1));
             EXPECT_EQ(PeekDmem(0x300, 16), Ramp(16, 100, 1));
             EXPECT_EQ(m[0], 5555);
         }},
        {"clear and move round their counts up to 16 bytes; load and save to 8",
         [](LowArena& ar) {
             PokeDmem(0x200, Samples(32, 7));
             // One byte becomes 16, so eight samples are cleared and the ninth is still 7. The
             // move below rounds 3 to 16 in the same way, while the save turns 1 into 8 bytes,
             // four samples.
             AudioList().Clear(0x200, 1).Run();
             EXPECT_EQ(PeekDmem(0x200, 9), (Samples{0, 0, 0, 0, 0, 0, 0, 0, 7}));
             PokeDmem(0x400, Ramp(16, 1, 1));
             AudioList().Move(0x400, 0x500, 3).Run();
             EXPECT_EQ(PeekDmem(0x500, 8), Ramp(8, 1, 1));
             auto* m = ar.New<int16_t>(8);
             AudioList().SetBuffer(0, 0x400, 1).Save(A32(m)).Run();
             EXPECT_EQ(Samples(m, m + 5), (Samples{1, 2, 3, 4, 0}));
         }},
        {"addresses wrap at 8 KiB: a buffer at 0x2100 is the one at 0x100",
         [](LowArena&) {
             PokeDmem(0x100, Ramp(8, 40, 2));
             EXPECT_EQ(PeekDmem(0x2100, 8), Ramp(8, 40, 2));
             // The upper part of the address is dropped too: 0xFF2100 comes down to 0x100.
             AudioList().Clear(0xFF2100, 16).Run();
             EXPECT_EQ(PeekDmem(0x100, 8), Samples(8, 0));
         }},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.run(arena);
    }
}

// ---------------------------------------------------------------------------
// Worked examples.

TEST(AudioExec, DecodeAdpcmWorkedExamples) {
    LowArena arena;
    Codebook cb(arena);
    // Entry 1 repeats the last output and adds up the inputs, which makes the clamping easy to
    // follow. Entry 2 weighs the two history samples by -0.5 and 0.5.
    cb.Entry(1, Samples(8, 0), Samples(8, 2048));
    cb.Entry(2, {-1024}, {1024});
    auto* state = arena.New<int16_t>(16);
    // Header 0xB1: shift 1, predictor 1, zero history; outputs clamp, the sum of x does not.
    PokeBytes(arena, 0x000, Frame(0xB1, {7, 7, 7, -8, -8, -8, 0, 0, 1, 0, 0, 0, 0, 0, 0, -1}));
    AudioList l;
    cb.Load(l).SetBuffer(0x000, 0x140, 32).DecodeAdpcm(kAudioFirst, A32(state)).Run();
    // Scale 11 makes 7 into 14,336 and -8 into -16,384. The third sum is 43,008 and comes out as
    // 32,767, but the fourth is 43,008 - 16,384 = 26,624: only the output is limited, not the
    // running sum.
    const Samples first = {14336, 28672, 32767, 26624, 10240, -6144, -6144, -6144,
                           -4096, -4096, -4096, -4096, -4096, -4096, -4096, -6144};
    EXPECT_EQ(PeekDmem(0x160, 16), first);
    // The state saved is the last 16 outputs, the same samples that open the next command's
    // output.
    EXPECT_EQ(Samples(state, state + 16), first);

    // Header 0x22 with a[0] = -1,024 and b[0] = 1,024, history y1 = -101, y2 = 300.
    for (int k = 0; k < 16; ++k) state[k] = 0;
    // Only the last two of the 16 history samples feed the prediction: index 14 is the older,
    // weighed by the first row, and index 15 the newer, weighed by the second.
    state[14] = 300;
    state[15] = -101;
    PokeBytes(arena, 0x000, Frame(0x22, {1, 2, 3, 4, 5, 6, 7, -8, -1, -2, -3, -4, -5, -6, -7, 0}));
    AudioList().SetBuffer(0x000, 0x140, 32).DecodeAdpcm(0, A32(state)).Run();
    // The first value: (300 * -1024 + -101 * 1024 + 4 * 2048) >> 11 = -402432 >> 11 = -197,
    // rounded down. The second has only its own 8 plus half of the input before it, 8 + 2 = 10, as
    // the remaining weights are 0.
    const Samples second = {-197, 10, 16, 22, 28, 34, 40, -18, -33, -10, -16, -22, -28, -34, -40, -14};
    EXPECT_EQ(PeekDmem(0x160, 16), second);
    Samples hist = PeekDmem(0x140, 16);
    // The old history is copied to the output before the state is replaced.
    EXPECT_EQ(hist[14], 300);
    EXPECT_EQ(hist[15], -101);
}

// The header's scale sets the shift up to 11; from 12 on the nibbles are
// taken whole, never shifted by a negative amount.
TEST(AudioExec, DecodeAdpcmScalesAboveTwelveTakeTheNibblesWhole) {
    LowArena arena;
    Codebook cb(arena);  // every entry zero: the output is x itself
    auto* state = arena.New<int16_t>(16);
    const std::vector<int> nibbles = {7, -8, 1, -1, 0, 3, -3, 5, 2, -2, 4, -4, 6, -6, -7, 0};
    // A nibble shifted left by 12, so 7 gives 28,672. Every scale of 12 or more must give this
    // list.
    const Samples whole = {28672, -32768, 4096,  -4096,  0,     12288,  -12288, 20480,
                           8192,  -8192,  16384, -16384, 24576, -24576, -28672, 0};
    // Scale 11, one bit less: 7 gives 14,336.
    const Samples halved = {14336, -16384, 2048, -2048, 0,     6144,   -6144,  10240,
                            4096,  -4096,  8192, -8192, 12288, -12288, -14336, 0};
    const Samples plain = {7, -8, 1, -1, 0, 3, -3, 5, 2, -2, 4, -4, 6, -6, -7, 0};
    struct Case {
        uint8_t header;
        const Samples& want;
    } cases[] = {
        {0x00, plain}, {0xB0, halved}, {0xBF, halved}, {0xC0, whole},
        {0xD0, whole}, {0xE7, whole},  {0xF0, whole},  {0xFF, whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "header 0x" << std::hex << int(c.header));
        PokeBytes(arena, 0x000, Frame(c.header, nibbles));
        AudioList l;
        cb.Load(l).SetBuffer(0x000, 0x140, 32).DecodeAdpcm(kAudioFirst, A32(state)).Run();
        EXPECT_EQ(PeekDmem(0x160, 16), c.want);
    }
}

TEST(AudioExec, ResampleWorkedExamples) {
    LowArena arena;
    auto* state = arena.New<int16_t>(16);
    // Weights read back one by one: -32,768 times a weight, shifted by 15, is minus the weight.
    struct Row {
        int row;
        Samples weights;
    } rows[] = {{0, {0, 32767, 0, 0}}, {32, {-2048, 18431, 18431, -2048}}};
    for (const Row& r : rows) {
        for (int k = 0; k < 4; ++k) {
            // The state's first four values are the samples before the input, and the first output
            // is weighed from exactly those. One of them is set at a time to isolate one weight.
            for (int j = 0; j < 4; ++j) state[j] = j == k ? -32768 : 0;
            // The fifth value is the position between two samples, and its upper six bits choose
            // the row. Row 32 gives 0x8000, half way.
            state[4] = int16_t(r.row << 10);
            PokeDmem(0x100, Samples(16, 0));
            // The smallest pitch, though only the first output is read, and that one is computed
            // before the position moves.
            AudioList().SetBuffer(0x100, 0x400, 16).Resample(0, 0x0001, A32(state)).Run();
            EXPECT_EQ(PeekDmem(0x400, 1)[0], -r.weights[k]) << "row " << r.row << " weight " << k;
        }
    }
    // Pitch 0x4000 from a first call over 1,000, 2,000, ...
    PokeDmem(0x100, Ramp(16, 1000, 1000));
    AudioList().SetBuffer(0x100, 0x400, 32).Resample(kAudioFirst, 0x4000, A32(state)).Run();
    Samples out = PeekDmem(0x400, 16);
    // Every second output lies between two samples. The fourth sees 0, 0, 0, 1000 and gives 1000 *
    // -2048 >> 15 = -63; the sixth sees 0, 0, 1000, 2000 and gives 437. Those on a sample lose one
    // to the weight 32,767, as in 999 for 1,000.
    EXPECT_EQ(Samples(out.begin(), out.begin() + 9), (Samples{0, 0, 0, -63, 0, 437, 999, 1499, 1999}));
    // 16 outputs at half steps move 8 samples on: the state holds the four from there.
    EXPECT_EQ(Samples(state, state + 4), (Samples{5000, 6000, 7000, 8000}));
    EXPECT_EQ(uint16_t(state[4]), 0);
    // The next call carries on from the state without a seam.
    PokeDmem(0x100 + 32, Ramp(16, 17000, 1000));
    AudioList().SetBuffer(0x100 + 32, 0x400, 16).Resample(0, 0x4000, A32(state)).Run();
    Samples next = PeekDmem(0x400, 8);
    // The first output comes from the saved samples alone: with no fraction it is the second of
    // the four, 6,000.
    EXPECT_EQ(next[0], (6000 * 32767) >> 15);
}

TEST(AudioExec, EnvelopeMixWorkedExample) {
    LowArena arena;
    auto* state = arena.New<int32_t>(20);
    PokeDmem(0x000, Samples(320, 10000));
    PokeDmem(0x1000, Samples(320, 0));
    PokeDmem(0x1400, Samples(320, 0));
    AudioList l;
    l.SetBuffer(0x000, 0x1000, 640).SetAuxBuffer(0x1400, 0x6C0, 0x800);
    // The factor is 1.0384 every 8 samples, up from 1,000 to 2,000 over 320 samples. The target is
    // reached before the end, and the level stays there.
    Envelope(l, 1000, 2000, 0x10000 + 2517, 32767, 0).EnvelopeMix(kAudioFirst, A32(state)).Run();
    Samples left = PeekDmem(0x1000, 320);
    // The ramp starts one factor ahead and is multiplied again for the first block: 1000 * 1.0384
    // * 1.0384 = 1,078. An eighth of the difference, 9.8, is added before each sample is mixed, so
    // the first level is 1,009 and gives 1009 * 10000 >> 15 = 307.
    EXPECT_EQ(Samples(left.begin(), left.begin() + 4), (Samples{307, 310, 314, 317}));
    // 2000 * 10000 >> 15 = 610, the steady amount that the second command adds on top.
    EXPECT_EQ(left.back(), 610);
    for (size_t k = 1; k < left.size(); ++k) EXPECT_GE(left[k], left[k - 1]) << k;
    EXPECT_EQ(PeekDmem(0x1400, 320), left);
    EXPECT_EQ(state[8], 2000 << 16);
    // The saved amounts: wet first, dry after.
    EXPECT_EQ(int16_t(state[0] & 0xFFFF), 0);
    EXPECT_EQ(int16_t(state[1] & 0xFFFF), 32767);

    // Carried on from the state: at the target, it adds 610 a sample.
    AudioList().SetBuffer(0x000, 0x1000, 640).SetAuxBuffer(0x1400, 0x6C0, 0x800).EnvelopeMix(0, A32(state)).Run();
    Samples again = PeekDmem(0x1000, 320);
    for (size_t k = 0; k < again.size(); ++k) EXPECT_EQ(again[k], left[k] + 610) << k;
}

TEST(AudioExec, EnvelopeMixWritesTheWetSidesOnlyWithAux) {
    LowArena arena;
    auto* state = arena.New<int32_t>(20);
    PokeDmem(0x000, Samples(16, 16384));
    for (uint16_t at : {0x440, 0x580, 0x6C0, 0x800}) PokeDmem(at, Samples(16, 0));
    AudioList l;
    l.SetBuffer(0x000, 0x440, 32)
        .SetAuxBuffer(0x580, 0x6C0, 0x800)
        .SetVolume(true, 8000)
        .SetTarget(true, 8000, 0x10000)
        .SetVolume(false, 4000)
        .SetTarget(false, 4000, 0x10000)
        .SetDryWet(16384, 32767)
        .EnvelopeMix(kAudioFirst, A32(state))
        .Run();
    // The effect buffers have addresses and a wet amount is set, yet without the aux flag they
    // stay silent.
    EXPECT_EQ(PeekDmem(0x6C0, 16), Samples(16, 0));
    EXPECT_EQ(PeekDmem(0x440, 16), Samples(16, 2000));  // gain 4,000
    EXPECT_EQ(PeekDmem(0x580, 16), Samples(16, 1000));
    // A new list without any volume commands: the settings of the list before still hold, and the
    // first flag starts the envelope from them again. The main sides are added to a second time,
    // giving 4,000 on the left.
    AudioList().SetBuffer(0x000, 0x440, 32).SetAuxBuffer(0x580, 0x6C0, 0x800).EnvelopeMix(kAudioFirst | kAudioAux, A32(state)).Run();
    EXPECT_EQ(PeekDmem(0x440, 16), Samples(16, 4000));
    EXPECT_EQ(PeekDmem(0x6C0, 16), Samples(16, 4000));  // gain 8,000
    EXPECT_EQ(PeekDmem(0x800, 16), Samples(16, 2000));
    // Sums clamp.
    PokeDmem(0x440, Samples(16, 32000));
    // 32,000 plus another 2,000 would be 34,000, past the 16-bit range.
    AudioList().SetBuffer(0x000, 0x440, 32).SetAuxBuffer(0x580, 0x6C0, 0x800).EnvelopeMix(kAudioFirst, A32(state)).Run();
    EXPECT_EQ(PeekDmem(0x440, 16), Samples(16, 32767));
}

TEST(AudioExec, PoleFilterWorkedExample) {
    LowArena arena;
    Codebook cb(arena);
    cb.Entry(0, Samples(8, 0), {8192, 4096, 2048, 1024, 512, 256, 128, 64});
    auto* state = arena.New<int16_t>(4);
    Samples impulse(16, 0);
    impulse[0] = 16384;
    PokeDmem(0x000, impulse);
    AudioList l;
    // 16,384 stands for 1.0 in the gain, so 8,192 halves the input. The impulse reaches later
    // samples of its block through the second row scaled by that gain: 8192 * 8192 >> 14 = 4,096
    // for the second output.
    cb.Load(l).SetBuffer(0x000, 0x140, 32).PoleFilter(kAudioFirst, 8192, A32(state)).Run();
    EXPECT_EQ(PeekDmem(0x140, 16),
              (Samples{8192, 4096, 2048, 1024, 512, 256, 128, 64, 32, 16, 8, 4, 2, 1, 0, 0}));
    // The last four outputs, oldest first.
    EXPECT_EQ(Samples(state, state + 4), (Samples{2, 1, 0, 0}));
    // Without a new codebook the second row was replaced by its scaled copy: it scales again.
    AudioList().SetBuffer(0x000, 0x200, 32).PoleFilter(kAudioFirst, 8192, A32(state)).Run();
    Samples second = PeekDmem(0x200, 16);
    // The row is halved once more, so the second output is 2,048 where the first command gave
    // 4,096. The first stays 8,192, since it depends on the gain alone.
    EXPECT_EQ(Samples(second.begin(), second.begin() + 4), (Samples{8192, 2048, 1024, 512}));
}

// Both rows at work, worked by hand from the filter's rule: each block starts
// from the previous block's last two outputs, and a second command goes on
// from the four outputs the first one saved.
TEST(AudioExec, PoleFilterCarriesItsStateAcrossBlocksAndCommands) {
    LowArena arena;
    Codebook cb(arena);
    cb.Entry(0, {6000, -3000, 2000, 9000, -7000, 4000, 1500, -2500}, {5000, 3000, -4000, 2000, 1000, -6000, 2500, 3500});
    const Samples x = {-1998, -763, 474,  1711,  -1053, 184, 1421,  -1343, -106, 1131, -1633,
                       -396,  841,  -1923, -686, 551,   1788, -976, 261,   1498, -1266, -29,
                       1208,  -1556, -319, 918,  -1846, -609, 628,  1865,  -899, 338};
    // The first value has no history to add: -1998 * 12288 >> 14 = -1,499, rounded down.
    const Samples y = {-1499, -1030, -94,  1652, -377, -117, 1207, -305, 269,  547,  -759,
                       129,   -436,  -501, -772, -845, 800,  -337, 329,  194,  49,   -41,
                       -261,  -104,  -367, 644,  -1225, -851, -15, 1840, -129, -223};
    // Three quarters, with 16,384 as 1.0. A gain other than 1.0 matters, because the scaled row
    // within a block and the unscaled one across blocks then differ.
    const int16_t gain = 12288;
    PokeDmem(0x000, x);

    auto* state = arena.New<int16_t>(4);
    AudioList whole;
    // 64 bytes are 32 samples, four blocks of 8.
    cb.Load(whole).SetBuffer(0x000, 0x200, 64).PoleFilter(kAudioFirst, gain, A32(state)).Run();
    EXPECT_EQ(PeekDmem(0x200, 32), y);
    EXPECT_EQ(Samples(state, state + 4), Samples(y.begin() + 28, y.end()));

    // Half and half: the first half's saved outputs, oldest first, carry it on.
    auto* halves = arena.New<int16_t>(4);
    AudioList first;
    cb.Load(first).SetBuffer(0x000, 0x300, 32).PoleFilter(kAudioFirst, gain, A32(halves)).Run();
    EXPECT_EQ(Samples(halves, halves + 4), Samples(y.begin() + 12, y.begin() + 16));
    AudioList second;
    // The codebook is loaded again because the first command scaled its second row in place.
    // Without the first flag the filter takes its history from the saved outputs, and the buffers
    // go on 32 bytes later.
    cb.Load(second).SetBuffer(0x020, 0x320, 32).PoleFilter(0, gain, A32(halves)).Run();
    EXPECT_EQ(PeekDmem(0x300, 32), y);
    EXPECT_EQ(Samples(halves, halves + 4), Samples(y.begin() + 28, y.end()));
}

// ---------------------------------------------------------------------------
// ADPCM round trips against the test kit's encoder.

Samples Signal(const char* kind, int n, uint32_t seed) {
    Samples s(n);
    std::mt19937 rng(seed);
    for (int k = 0; k < n; ++k) {
        // Full-range noise can't be predicted and drives the decoder into its limits. The seed
        // makes the samples the same on each run.
        if (std::strcmp(kind, "noise") == 0) s[k] = int16_t(std::uniform_int_distribution<int>(-32768, 32767)(rng));
        if (std::strcmp(kind, "sine") == 0)
            s[k] = int16_t(std::lround(30000 * std::sin(k * 0.05) + 2000 * std::sin(k * 0.9)));
        // Swings between both extremes every 37 samples, which is no multiple of the 16-sample
        // frame, so the edges fall at different places within frames.
        if (std::strcmp(kind, "square") == 0) s[k] = (k / 37) % 2 ? 32767 : -32768;
    }
    return s;
}

// Decodes the encoded stream eight frames a command, the state carrying the history.
Samples Decode(LowArena& arena, const zp2test::AdpcmEncoded& enc, uint16_t in, uint16_t out) {
    // The codebook the encoder used; any other would give a different prediction.
    const std::vector<int16_t>& book = zp2test::AdpcmTestCodebook();
    auto* cbm = arena.New<int16_t>(256);
    std::copy(book.begin(), book.end(), cbm);
    auto* state = arena.New<int16_t>(16);
    size_t frames = enc.bytes.size() / 9;
    auto* pcm = arena.New<int16_t>(16 * frames);
    auto* src = arena.New<uint8_t>(enc.bytes.size() + 8);
    std::copy(enc.bytes.begin(), enc.bytes.end(), src);
    for (size_t f = 0; f < frames; f += 8) {
        size_t n = std::min<size_t>(8, frames - f);
        // Frames put where the decoder reads them, wrapping as it does.
        std::vector<uint8_t> bytes(src + 9 * f, src + 9 * (f + n));
        // The bytes that fit before the end of the 8 KiB. From 0x1FDC that is 36, four frames; the
        // other four frames are put at address 0, where the decoder goes on reading.
        uint16_t room = uint16_t(std::min<size_t>(bytes.size(), 0x2000 - in));
        PokeBytes(arena, in, std::vector<uint8_t>(bytes.begin(), bytes.begin() + room));
        if (room < bytes.size()) PokeBytes(arena, 0, std::vector<uint8_t>(bytes.begin() + room, bytes.end()));
        AudioList l;
        // The first flag clears the history and is given for the first group only. After that the
        // state links the groups, so a wrong history would spoil everything behind it.
        l.LoadCodebook(512, A32(cbm)).SetBuffer(in, out, uint16_t(32 * n)).DecodeAdpcm(f == 0 ? kAudioFirst : 0, A32(state)).Run();
        // Read one sample at a time with the address wrapped, since the output may cross the end
        // of the memory. The 32 bytes skipped are the history.
        for (size_t k = 0; k < 16 * n; ++k) pcm[16 * f + k] = PeekDmem(uint16_t((out + 32 + 2 * k) & 0x1FFF), 1)[0];
    }
    return Samples(pcm, pcm + 16 * frames);
}

TEST(AudioExec, AdpcmRoundTripEqualsTheEncodersReconstruction) {
    struct Place {
        const char* name;
        // The second place splits the input after four of eight frames. The third writes samples
        // from 0x1F60, so they wrap after 80 of 128.
        uint16_t in, out;
    } places[] = {{"plain", 0x000, 0x140}, {"input wraps", 0x1FDC, 0x1000}, {"output wraps", 0x800, 0x1F40}};
    for (const char* kind : {"noise", "sine", "square"}) {
        Samples pcm = Signal(kind, 16 * 40, 7);
        zp2test::AdpcmEncoded enc = zp2test::EncodeAdpcm(pcm);
        for (const Place& p : places) {
            LowArena arena;
            SCOPED_TRACE(std::string(kind) + ", " + p.name);
            // The coding loses detail, so the result is compared with what the encoder expected
            // its decoder to produce, not with the signal.
            EXPECT_EQ(Decode(arena, enc, p.in, p.out), enc.decoded);
        }
        if (std::strcmp(kind, "sine") == 0) {
            // The encoder does its job: the sine comes back close.
            double err = 0;
            for (size_t k = 0; k < pcm.size(); ++k) err = std::max(err, std::fabs(double(pcm[k]) - enc.decoded[k]));
            EXPECT_LT(err, 3000);
        }
    }
}

TEST(AudioExec, AdpcmFrameRuleIsSharedWithPortCode) {
    const std::vector<int16_t>& book = zp2test::AdpcmTestCodebook();
    // The encoder begins from a history of 11 and -7, and the loop has to begin from the same
    // pair.
    zp2test::AdpcmEncoded enc = zp2test::EncodeAdpcm(Signal("noise", 64, 3), 11, -7);
    int16_t y2 = 11, y1 = -7;
    for (size_t f = 0; f < enc.bytes.size() / 9; ++f) {
        int16_t out[16];
        const uint8_t* frame = &enc.bytes[9 * f];
        // The older history sample is passed before the newer. The codebook pointer goes to the
        // entry named by the header's lower four bits, 16 values apiece.
        Zp2AdpcmFrame(frame, &book[16 * (frame[0] & 15)], y2, y1, out);
        EXPECT_EQ(Samples(out, out + 16), Samples(enc.decoded.begin() + 16 * f, enc.decoded.begin() + 16 * (f + 1)));
        // The last two outputs become the history of the next frame, oldest first.
        y2 = out[14];
        y1 = out[15];
    }
}

// ---------------------------------------------------------------------------
// Faster paths against the plain rules, on a copy of the whole data memory.

struct Mirror {
    // The 8 KiB and the slack behind them, into which a transfer starting near the end runs on.
    // Get and Put neither wrap nor check, so the caller keeps addresses in range.
    std::vector<uint8_t> m = std::vector<uint8_t>(kAudioDmemSize + kAudioDmemSlack);
    int16_t Get(uint32_t a) const {
        int16_t v;
        // Copied as bytes because the random addresses may be odd.
        std::memcpy(&v, &m[a], 2);
        return v;
    }
    void Put(uint32_t a, int16_t v) { std::memcpy(&m[a], &v, 2); }
};

void Fill(LowArena& arena, Mirror& mirror, std::mt19937& rng) {
    for (auto& b : mirror.m) b = uint8_t(rng());
    PokeBytes(arena, 0, std::vector<uint8_t>(mirror.m.begin(), mirror.m.begin() + 0x1000));
    PokeBytes(arena, 0x1000, std::vector<uint8_t>(mirror.m.begin() + 0x1000, mirror.m.begin() + 0x1FC0));
    // The last part starts below 0x2000 and runs on into the slack. The slack can't be filled by a
    // load of its own: a start at 0x2000 would wrap to 0.
    PokeBytes(arena, 0x1FC0, std::vector<uint8_t>(mirror.m.begin() + 0x1FC0, mirror.m.end()));
}

std::vector<uint8_t> Whole() {
    // Read in two parts for the same reason: the second begins at 0x1FC0 and reaches the end of
    // the slack at 0x2040.
    std::vector<uint8_t> all = PeekDmemBytes(0, 0x1FC0);
    std::vector<uint8_t> tail = PeekDmemBytes(0x1FC0, 0x80);
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
}

TEST(AudioExec, MixAndMoveEqualTheirPlainRules) {
    LowArena arena;
    Mirror mirror;
    std::mt19937 rng(99);
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(round);
        // Fresh random contents each round, so that a difference can't be hidden by values left
        // from the round before.
        Fill(arena, mirror, rng);
        uint16_t count = uint16_t(rng() % 700);
        if (round % 2 == 0) {
            // Mix, contiguous: sometimes overlapping, sometimes in place.
            int n = (count + 31) & ~31;
            // Chosen so that the rounded length still fits in the 8 KiB, because this rule models
            // no wrapping.
            int in = int(rng() % uint32_t(0x2000 - n + 1));
            int out = int(rng() % uint32_t(0x2000 - n + 1));
            if (round % 6 == 0) out = in;
            // Puts the output within 32 bytes of the input, on either side. A faster path that
            // handles several samples at once must still notice results it has just written.
            if (round % 6 == 2) out = std::clamp(in + int(rng() % 64) - 32, 0, 0x2000 - n);
            int16_t gain = int16_t(rng());
            for (int k = 0; k < n / 2; ++k) {
                // One sample after another, upwards. When the ranges overlap, a later input may be
                // an earlier output, and the executor has to give the same.
                int32_t v = mirror.Get(out + 2 * k) + ((mirror.Get(in + 2 * k) * gain) >> 15);
                mirror.Put(out + 2 * k, int16_t(std::clamp(v, -32768, 32767)));
            }
            AudioList().SetBuffer(0, 0, count).Mix(gain, uint16_t(in), uint16_t(out)).Run();
        } else {
            // Move, both ends wrapping, byte by byte ascending.
            uint16_t from = uint16_t(rng() % 0x2000);
            uint16_t to = rng() % 3 == 0 ? uint16_t((from + rng() % 64) & 0x1FFF) : uint16_t(rng() % 0x2000);
            // A move of 0 bytes does nothing and would waste the round.
            if (count == 0) count = 16;
            uint32_t n = (count + 15u) & ~15u;
            // When the target lies a little after the source, bytes already written are read again
            // and the start repeats: 4 bytes on gives a pattern of 4. A copy that saves
            // overlapping bytes first would differ.
            for (uint32_t b = 0; b < n; ++b) mirror.m[(to + b) & 0x1FFF] = mirror.m[(from + b) & 0x1FFF];
            AudioList().Move(from, to, count).Run();
        }
        // The whole memory is compared, slack included, so a stray write anywhere shows. Fatal,
        // because one difference would be followed by a flood of others.
        ASSERT_EQ(Whole(), mirror.m);
    }
}

// ---------------------------------------------------------------------------
// Transfers that would run past the slack are cut at its end and counted.

TEST(AudioExec, OversizeTransfersStopAtTheSlacksEnd) {
    LowArena arena;
    // A count of 0xFFFF is rounded up to 0x10000, so the block covers that much and has 8 more
    // bytes, the first of which serves as a guard.
    auto* big = arena.New<uint8_t>(0x10008);
    std::memset(big, 0x5A, 0x10008);
    auto* state = arena.New<int32_t>(20);
    auto* pole = arena.New<int16_t>(4);
    auto* cb = arena.New<int16_t>(256);
    for (int k = 0; k < 256; ++k) cb[k] = 0;
    cb[8] = 2048;
    // 0x140 bytes from 0x1F00 reach exactly to the end of the slack at 0x2040. As 16-bit samples
    // they read 0x1111, or 4,369.
    const std::vector<uint8_t> ones(0x140, 0x11);
    struct Case {
        const char* name;
        std::function<void()> list;
        // The upper half of the last sample, which shows that the work went right up to the end.
        // The envelope gives 4369 + 4 * 4368 = 21,841, or 0x5551, hence 0x55; the mix gives 8,737,
        // or 0x2221, hence 0x22.
        uint8_t tail;  // the slack's last byte afterwards
    } cases[] = {
        {"clear", [] { AudioList().Clear(0x1FF0, 0xFFFF).Run(); }, 0x00},
        {"load", [&] { AudioList().SetBuffer(0x1F00, 0, 0xFFFF).Load(A32(big)).Run(); }, 0x5A},
        {"swapped load", [&] { AudioList().SetBuffer(0x1F01, 0, 0xFFFF).LoadSwapped16(A32(big)).Run(); }, 0x5A},
        {"save", [&] { AudioList().SetBuffer(0, 0x1F00, 0xFFFF).Save(A32(big)).Run(); }, 0x11},
        {"envelope (4,369 plus four times 4,368)", [&] {
             AudioList l;
             l.SetBuffer(0x1F00, 0x1F00, 0xFFFF).SetAuxBuffer(0x1F00, 0x1F00, 0x1F00);
             Envelope(l, 32767, 32767, 0x10000, 32767, 32767).EnvelopeMix(kAudioFirst | kAudioAux, A32(state)).Run();
         }, 0x55},
        {"mix (4,369 twice less one)", [] { AudioList().SetBuffer(0, 0, 0xFFFF).Mix(0x7FFF, 0x1F00, 0x1F00).Run(); }, 0x22},
        {"interleave at its own limit", [] { AudioList().SetBuffer(0, 0x1F00, 1280).Interleave(0x1000, 0x1000).Run(); }, 0x33},
        {"pole filter", [&] {
             AudioList().LoadCodebook(512, A32(cb)).SetBuffer(0x100, 0x1F00, 0xFFFF).PoleFilter(kAudioFirst, 0x4000, A32(pole)).Run();
         }, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three areas are laid out anew for each case, since the cases write over them: ones
        // to work on, 0x33 for the interleave to read, and silence for the pole filter.
        PokeBytes(arena, 0x1F00, ones);
        PokeBytes(arena, 0x1000, std::vector<uint8_t>(0x200, 0x33));
        PokeBytes(arena, 0x100, std::vector<uint8_t>(0x200, 0));
        big[0x10000] = 0xEE;
        // The counter runs on through the whole process, so only its increase can be compared.
        uint32_t before = Zp2AudioCutTransfers();
        c.list();
        // One command counts once, even the envelope with its input and four outputs.
        EXPECT_EQ(Zp2AudioCutTransfers(), before + 1);
        EXPECT_EQ(PeekDmemBytes(0x1FC0, 0x80).back(), c.tail);
        // The byte past the rounded count: a save that was not cut would have to stop before it as
        // well.
        EXPECT_EQ(big[0x10000], 0xEE);
    }
    // A save that fits is not counted.
    uint32_t before = Zp2AudioCutTransfers();
    // 0x1FC0 + 0x80 is exactly the end of the slack, the longest transfer from there that needs no
    // cut.
    AudioList().SetBuffer(0, 0x1FC0, 0x80).Save(A32(big)).Run();
    EXPECT_EQ(Zp2AudioCutTransfers(), before);
    // Both saves into this block stopped at 0x140 bytes at most, so the next byte still has its
    // first value.
    EXPECT_EQ(big[0x140], 0x5A);
}

// The envelope rule sample by sample, as written down, against the executor
// on random ramps up and down, with the saved state compared too. The last
// rounds start settled on both sides, then on one.
TEST(AudioExec, EnvelopeMixEqualsTheRuleSampleBySample) {
    LowArena arena;
    std::mt19937 rng(5);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 80; ++round) {
        SCOPED_TRACE(round);
        auto* state = arena.New<int32_t>(20);
        const int16_t vol[2] = {int16_t(pick(0, 32767)), int16_t(pick(0, 32767))};
        int16_t target[2] = {int16_t(pick(0, 32767)), int16_t(pick(0, 32767))};
        // From round 60 the left side starts at its target, where the step is 0 from the outset.
        // Up to round 69 the right does so too; after that only one side moves, which a path
        // handling both at once must allow for.
        if (round >= 60) target[0] = vol[0];
        if (round >= 60 && round < 70) target[1] = vol[1];
        // Up to about 9 percent either way for every 8 samples. The direction is independent of
        // the target's, so some ramps point away from it.
        const int32_t rate[2] = {pick(0x10000 - 6000, 0x10000 + 6000), pick(0x10000 - 6000, 0x10000 + 6000)};
        const int16_t dry = int16_t(pick(0, 32767)), wet = int16_t(pick(0, 32767));
        const uint16_t count = uint16_t(pick(1, 640));
        // The count is rounded up to 16 bytes, 8 samples: 1 byte gives 8 samples and 640 bytes
        // give 320.
        const int samples = (count + 15) / 16 * 8;
        Samples in(samples), outs[4];
        for (auto& x : in) x = int16_t(pick(-32768, 32767));
        const uint16_t at[4] = {0x1000, 0x1400, 0x1800, 0x1C00};
        PokeDmem(0x000, in);
        for (int o = 0; o < 4; ++o) {
            outs[o].resize(samples);
            // The outputs start with sound in them, since the mix adds to them, and some of the
            // sums pass the 16-bit limits.
            for (auto& x : outs[o]) x = int16_t(pick(-20000, 20000));
            PokeDmem(at[o], outs[o]);
        }
        AudioList()
            .SetBuffer(0x000, at[0], count)
            .SetAuxBuffer(at[1], at[2], at[3])
            .SetVolume(true, vol[0]).SetTarget(true, target[0], rate[0])
            .SetVolume(false, vol[1]).SetTarget(false, target[1], rate[1])
            .SetDryWet(dry, wet)
            .EnvelopeMix(kAudioFirst | kAudioAux, A32(state))
            .Run();
        // All in 32 bits, as the rule says: the ramps and sums wrap there.
        auto w = [](int64_t x) { return int32_t(uint32_t(uint64_t(x))); };
        int32_t v[2], t[2], r[2], ramp[2], step[2];
        for (int s = 0; s < 2; ++s) {
            v[s] = vol[s] * 65536, t[s] = target[s] * 65536, r[s] = rate[s];
            // A 16.16 rate times a whole volume is again a 16.16 level, already one factor ahead
            // of the volume. The first block multiplies it once more.
            ramp[s] = w(int64_t(rate[s]) * vol[s]);
            // Holds the distance to the target for now, not a step. It only has to be nonzero for
            // the first block to compute a real one; a settled side has 0 and stays out of the
            // ramp.
            step[s] = w(int64_t(t[s]) - v[s]);
        }
        for (int k = 0; k < samples; ++k) {
            for (int s = 0; s < 2; ++s) {
                if (k % 8 == 0 && step[s] != 0) {
                    // The exponential curve is followed only at block starts. In between, the
                    // level moves in a straight line towards the next point.
                    ramp[s] = w((int64_t(ramp[s]) * r[s]) >> 16);
                    step[s] = w((int64_t(ramp[s]) - v[s]) >> 3);
                }
                v[s] = w(int64_t(v[s]) + step[s]);
                // Reaching or passing the target sets the level to it and ends the ramp, and the
                // ramp value is no longer advanced. A rate that points away from the target ends
                // on the first sample in the same way: a rising step with the level already above
                // the target meets the condition at once.
                if ((step[s] > 0 && v[s] >= t[s]) || (step[s] <= 0 && v[s] <= t[s])) v[s] = t[s], step[s] = 0;
            }
            // Takes the whole part of the level times the amount, rounded to nearest by the 0x4000
            // and limited to 32,767: a level of 8,000 with amount 16,384 gives 4,000.
            auto g = [](int64_t volume, int amount) { return std::min<int64_t>(((volume >> 16) * amount + 0x4000) >> 15, 32767); };
            // In the order of the output addresses: left and right dry, then left and right wet.
            const int64_t gains[4] = {g(v[0], dry), g(v[1], dry), g(v[0], wet), g(v[1], wet)};
            for (int o = 0; o < 4; ++o)
                outs[o][k] = int16_t(std::clamp<int64_t>(outs[o][k] + ((gains[o] * in[k]) >> 15), -32768, 32767));
        }
        for (int o = 0; o < 4; ++o) EXPECT_EQ(PeekDmem(at[o], uint16_t(samples)), outs[o]) << o;
        EXPECT_EQ(state[8], v[0]);
        EXPECT_EQ(state[9], v[1]);
        // The unfinished ramp values are compared too. An error there would not be heard in this
        // command, only in the one that continues from the state.
        EXPECT_EQ(state[6], ramp[0]);
        EXPECT_EQ(state[7], ramp[1]);
    }
}

// The kit's decoder, which later tests read the library's lists with.
TEST(AudioKit, DecodesListsIntoNamedCommands) {
    AudioList l;
    // The list is only decoded and never run, so its addresses need not point at anything. It
    // covers both forms of SetBuffer and the forms of SetVolume, which the flags tell apart.
    l.SetBuffer(0x10, 0x140, 320)
        .SetAuxBuffer(0x580, 0x6C0, 0x800)
        .SetVolume(true, -5)
        .SetTarget(false, 1000, 0x10100)
        .SetDryWet(100, 200)
        .EnvelopeMix(kAudioFirst | kAudioAux, 0x1234)
        .DecodeAdpcm(kAudioLoop, 0x40)
        .Resample(kAudioFirst, 0x8000, 0x80)
        .Mix(-16384, 0x140, 0x440)
        .Move(0x1FF0, 0x20, 48)
        .LoadCodebook(600, 0x900)
        .Clear(0xFF0100, 16)
        .LoadSwapped16(0x7000)
        .Raw(0x42000000, 7);
    std::vector<std::string> texts;
    for (const auto& c : zp2test::DecodeAudioList(l.Commands())) texts.push_back(c.text);
    // The right side has no word of its own: a target or volume without "left" belongs to it.
    // Rates are printed in decimal, 0x10100 as 65792, and negative gains keep their sign.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "SetBuffer in=0x10 out=0x140 bytes=320",
                         "SetBuffer aux dryRight=0x580 wetLeft=0x6C0 wetRight=0x800",
                         "SetVolume left|volume volume=-5",
                         "SetVolume target=1000 rate=65792",
                         "SetVolume aux dry=100 wet=200",
                         "EnvelopeMix first|aux state=0x1234",
                         "DecodeAdpcm loop state=0x40",
                         "Resample first pitch=0x8000 state=0x80",
                         "Mix gain=-16384 in=0x140 out=0x440",
                         "MoveData from=0x1FF0 to=0x20 bytes=48",
                         "LoadCodebook bytes=600 from=0x900",
                         "ClearBuffer at=0xFF0100 bytes=16",
                         "LoadSwapped16 from=0x7000",
                         "Unknown w0=0x42000000 w1=0x7",
                     }));
    auto named = zp2test::DecodeAudioList(l.Commands());
    EXPECT_EQ(named[5].name, "EnvelopeMix");
    EXPECT_EQ(named[5].flags, "first|aux");
    // The arguments are available as signed numbers as well, in the order of the text, so a test
    // can compare them without parsing it.
    EXPECT_EQ(named[8].args, (std::vector<int64_t>{-16384, 0x140, 0x440}));
}

}  // namespace
