// bench_audio_frame: one 368-sample audio frame with all 36 physical voices
// busy (16 from a dense song on the sequence player, 20 looping effects on
// the sound player, ADPCM at varied pitches) and the two-section reverb
// (one with chorus and low-pass): alAudioFrame writing the command list,
// then zp2_audio_run_task running it. Reports the mean and 99th percentile
// of the whole and of each part, and each part's share; the aim is at most
// 333 us a frame (2 % of one core at 60 frames a second).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "audiolib/entry_points.h"
#include "audiolib/seq_player.h"
#include "audiolib/sound_player.h"
#include "port/log/log.h"
#include "port/ultra/devices.h"
#include "tests/support/adpcm_encoder.h"
#include "tests/support/audio_bank.h"
#include "tests/support/cseq_writer.h"

namespace {

using namespace zp2test;

constexpr int32_t kFrame = 368;
// Two leading values, then eight for each of the two sections. The last three of a section are its
// chorus and low-pass settings, zero in the first section and set in the second.
const int32_t kFxTable[] = {2,   1600, 0, 960, 9000, -9000, 10000, 0,     0,     0,
                            400, 1280, 3000, 0, 9000,  16000, 10000, 8000};

// The audio library takes addresses as 32-bit words, which is why the objects handed to it are
// allocated in the arena rather than on the stack or in a vector.
uint32_t W(const void* p) { return LowArena::Addr(p); }

// The arena must stay the first member: list, out and count are initialised from it, and members
// are initialised in order of declaration. The constructor sets up synthesizer, music and effects
// in that order, then runs frames until the voices are busy.
struct Heavy {
    LowArena arena{8u << 20};
    AudioCommand* list = arena.New<AudioCommand>(8192);
    int16_t* out = arena.New<int16_t>(2 * kFrame);
    int32_t* count = arena.New<int32_t>();
    Synth* synth = nullptr;

    Heavy() {
        AudioBank bank(arena);
        std::vector<WaveTable*> waves;
        // Four tones with main periods of 97, 48.5, about 32 and about 24 samples, so voices don't
        // all decode the same data.
        for (int w = 0; w < 4; ++w) {
            std::vector<int16_t> s(2048);
            for (size_t i = 0; i < s.size(); ++i)
                s[i] = int16_t(9000 * std::sin(2 * M_PI * double(i) * (w + 1) / 97.0) +
                               4000 * std::sin(2 * M_PI * double(i) / (13.0 + w)));
            waves.push_back(bank.Adpcm(EncodeAdpcm(s), Loop{128, 2048, -1}));
        }
        auto* heap = arena.New<SynthHeap>();
        auto* config = arena.New<SynthConfig>();
        auto* globals = arena.New<SynthGlobals>();
        auto* table = arena.New<int32_t>(std::size(kFxTable));
        std::memcpy(table, kFxTable, sizeof kFxTable);
        // The heap has to be set up before the synthesizer and both players, since their
        // configurations all name it.
        func_8007DAD8(W(heap), W(arena.Take(512 << 10)), 512 << 10);
        *config = {44, 36, 256, 0, TestDmaNew(), W(heap), 22050, 6, {}, W(table)};
        func_8007DAA4(W(globals), W(config));
        synth = &globals->drvr;

        // The music: 16 channels, each holding a note for most of the loop
        // (so the player's 16 voices stay busy), bent and panned every few ticks.
        std::vector<Instrument*> instruments;
        for (int k = 0; k < 4; ++k)
            instruments.push_back(bank.NewInstrument({bank.NewSound(bank.NewEnvelope(4000, -1, 20000, 127, 110),
                                                                    bank.NewKeyMap(0, 127, 60), waves[size_t(k)])}));
        SoundBank* sbank = bank.NewBank(instruments);
        // The loop start is the first item at tick 0, so the whole pattern repeats.
        SeqTrack t{0, {SeqLoopStart(0)}, 0};
        // Channel c starts its note at tick c and holds it for 176 ticks. Channel 15 therefore
        // ends at 191, just before the loop end at 192, and from tick 15 to 176 all channels sound
        // together.
        for (uint8_t c = 0; c < 16; ++c) {
            t.items.push_back(SeqMidi(c, uint8_t(0xC0 | c), uint8_t(c % 4)));
            t.items.push_back(SeqNote(c, c, uint8_t(40 + 3 * c), 100, 176));
        }
        // One channel is bent and, a tick later, panned every 4 ticks: tick 16 touches channel 4,
        // tick 20 channel 5. The bend's high byte runs from 0x30 to 0x4C, around the centre value
        // 0x40.
        for (uint32_t at = 16; at < 176; at += 4) {
            const uint8_t c = uint8_t(at / 4 % 16);
            t.items.push_back(SeqMidi(at, uint8_t(0xE0 | c), 0, uint8_t(0x30 + at % 32)));
            t.items.push_back(SeqMidi(at + 1, uint8_t(0xB0 | c), 10, uint8_t(at % 128)));
        }
        // The sort must be stable: at equal ticks the loop start has to stay ahead of channel 0's
        // program change, and each program change ahead of its channel's note.
        std::stable_sort(t.items.begin(), t.items.end(),
                         [](const SeqItem& a, const SeqItem& b) { return a.tick < b.tick; });
        t.items.push_back(SeqLoopEnd(192, 0xFF));
        t.endTick = 200;
        std::vector<uint8_t> bytes = WriteCompressedSeq({t}, 96, {.runningStatus = true, .compress = true});
        // The player reads the song by address while it plays, so the bytes are copied out of the
        // local vector into the arena.
        auto* song = static_cast<uint8_t*>(arena.Take(bytes.size()));
        std::memcpy(song, bytes.data(), bytes.size());
        auto* seqConfig = arena.New<CSeqPlayerConfig>();
        auto* seqp = arena.New<CSeqPlayer>();
        auto* seq = arena.New<CSeqState>();
        *seqConfig = {16, 256, 16, 0, {}, W(heap), 0, 0, 0, {}};
        func_8007FBD8(W(seqp), W(seqConfig));
        func_8007E9D8(W(seqp), W(sbank));
        func_8007E074(W(seq), W(song));
        func_8007EA68(W(seqp), W(seq));
        func_8007EAA8(W(seqp), 24575);
        func_8007E5E8(W(seqp));

        // 20 looping effects, held until stopped, at pitches from 0.6 to 1.9.
        auto* sndConfig = arena.New<SndPlayerConfig>();
        auto* sndp = arena.New<SndPlayer>();
        *sndConfig = {20, 256, W(heap)};
        func_800822DC(W(sndp), W(sndConfig));
        for (int k = 0; k < 20; ++k) {
            Sound* s = bank.NewSound(bank.NewEnvelope(2000, -1, 20000, 127, 127), bank.NewKeyMap(0, 127, 60),
                                     waves[size_t(k % 4)], uint8_t(6 * k), 100);
            const int32_t slot = func_80082418(W(sndp), W(s));
            // Selects the slot that the following calls without a slot argument act on, so it has
            // to come before the pitch, the other settings and the start.
            func_80082508(W(sndp), slot);
            func_80082668(W(sndp), slot, 10);  // above the music's 5: its notes never steal an effect's voice
            func_80082608(W(sndp), 0.6f + 0.065f * float(k));
            func_80082758(W(sndp), 60);
            func_80082528(W(sndp));
        }
        // Into the song, so every voice plays.
        for (int f = 0; f < 60; ++f) Frame();
    }
    // The first call writes the list and its length; the second reads that length, so the order is
    // fixed.
    void Frame() {
        func_80082900(W(list), W(count), W(out), kFrame);
        zp2_audio_run_task(list, *count);
    }
};

Heavy* sHeavy = nullptr;

void BM_AudioFrame(benchmark::State& state) {
    Heavy& h = *sHeavy;
    std::vector<double> total, build, run;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        func_80082900(W(h.list), W(h.count), W(h.out), kFrame);
        const auto t1 = std::chrono::steady_clock::now();
        zp2_audio_run_task(h.list, *h.count);
        const auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(h.out[0]);
        const double b = std::chrono::duration<double, std::micro>(t1 - t0).count();
        const double r = std::chrono::duration<double, std::micro>(t2 - t1).count();
        // Only the two measured spans count, so the bookkeeping in this loop stays out of the
        // reported time. The library wants seconds, hence the factor from microseconds.
        state.SetIterationTime((b + r) * 1e-6);
        build.push_back(b);
        run.push_back(r);
        total.push_back(b + r);
    }
    // Without samples the means would divide by zero and the percentile would index an empty
    // vector.
    if (total.empty()) return;
    auto mean = [](const std::vector<double>& v) {
        double s = 0;
        for (double x : v) s += x;
        return s / double(v.size());
    };
    // Takes its vector by value, so sorting leaves the caller's samples in order. 6000 samples
    // give index 5940; the minimum keeps the index within the vector.
    auto p99 = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, v.size() * 99 / 100)];
    };
    const double m = mean(total);
    state.counters["mean_us"] = m;
    state.counters["p99_us"] = p99(total);
    state.counters["frame_mean_us"] = mean(build);
    state.counters["frame_p99_us"] = p99(build);
    state.counters["task_mean_us"] = mean(run);
    state.counters["task_p99_us"] = p99(run);
    // Each total is the sum of its build and run times, so the two shares add up to 100.
    state.counters["frame_share_pct"] = 100.0 * mean(build) / m;
    state.counters["task_share_pct"] = 100.0 * mean(run) / m;
    state.counters["commands"] = double(*h.count);
    int busy = 0;
    // The links are address words, and a zero word ends the list.
    for (uint32_t at = h.synth->allocVoices.next; at; at = AudioPtr<ListLink>(at)->next) ++busy;
    state.counters["busy_voices"] = busy;
}
BENCHMARK(BM_AudioFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(6000);

}  // namespace

int main(int argc, char** argv) {
    // Set before Heavy is constructed, because the constructor already runs 60 frames.
    Zp2SetLogSink([](const char*, size_t, void*) {}, nullptr);
    static Heavy heavy;
    // Must be set before the benchmarks run, since BM_AudioFrame dereferences it unchecked.
    sHeavy = &heavy;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
