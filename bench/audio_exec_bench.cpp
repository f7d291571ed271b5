// One audio frame of 368 samples as the library builds it: 36 ADPCM voices
// decoded, resampled and mixed with their envelopes into the dry and wet
// buses, the buses' reverb pass, and the interleaved save. Reports the time
// per list, mean and 99th percentile.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "tests/support/adpcm_encoder.h"
#include "tests/support/audio_list.h"

namespace {

using zp2test::AudioList;
using zp2test::LowArena;

constexpr int kVoices = 36;
constexpr int kSamples = 368;

// The commands hold bare addresses into the arena, so the arena has to live as long as the list is
// run.
struct Frame {
    LowArena arena{16u << 20};
    AudioList list;
};

void Build(Frame& f) {
    LowArena& a = f.arena;
    auto addr = [](const void* p) { return LowArena::Addr(p); };
    std::vector<int16_t> pcm(16 * 64);
    // 1024 samples make 64 ADPCM frames of 16. The two amplitudes add up to 15000 at most, well
    // within 16 bits.
    for (size_t k = 0; k < pcm.size(); ++k) pcm[k] = int16_t(12000 * std::sin(k * 0.07) + 3000 * std::sin(k * 0.31));
    zp2test::AdpcmEncoded enc = zp2test::EncodeAdpcm(pcm);
    auto* adpcm = a.New<uint8_t>(enc.bytes.size() + 16);
    std::copy(enc.bytes.begin(), enc.bytes.end(), adpcm);
    auto* book = a.New<int16_t>(256);
    std::copy(zp2test::AdpcmTestCodebook().begin(), zp2test::AdpcmTestCodebook().end(), book);
    auto* delay = a.New<int16_t>(4 * kSamples);
    auto* pole = a.New<int16_t>(4);
    auto* out = a.New<int16_t>(2 * kSamples);
    struct Voice {
        int16_t* adpcmState;
        int16_t* resampleState;
        int32_t* envelope;
    };
    std::vector<Voice> voices(kVoices);
    // Each voice has its own state blocks, because the next sub-frame's commands continue from
    // what the previous ones stored there.
    for (Voice& v : voices) v = {a.New<int16_t>(16), a.New<int16_t>(16), a.New<int32_t>(20)};

    AudioList& l = f.list;
    // Sub-frames of at most 160 samples, as the library splits a frame.
    int done = 0;
    bool first = true;
    while (done < kSamples) {
        // 368 samples split into 160, 160 and 48. The four buses lie 0x140 bytes apart, which is
        // exactly 160 samples of 16 bits, so a longer sub-frame would run into the next bus.
        const uint16_t n = uint16_t(std::min(160, kSamples - done));
        const uint16_t bytes = uint16_t(2 * n);
        for (uint16_t bus : {0x440, 0x580, 0x6C0, 0x800}) l.Clear(bus, bytes);
        for (int k = 0; k < kVoices; ++k) {
            const Voice& v = voices[size_t(k)];
            const uint8_t flags = first ? kAudioFirst : 0;
            // Rounds the source samples up to whole ADPCM frames and adds one. For n = 160, 120
            // samples are needed, giving 135 / 16 + 1 = 9 frames; for n = 48 it gives 4.
            const uint16_t frames = uint16_t((n * 3 / 4 + 15) / 16 + 1);  // pitch 0.75
            l.LoadCodebook(128, addr(book));
            // Voices start at different frames of the one encoded sound. The furthest start is
            // frame 39, and with 9 frames loaded the read ends at frame 48 of 64.
            l.SetBuffer(0x000, 0, uint16_t(9 * frames)).Load(addr(adpcm + 9 * ((k * 3) % 40)));
            l.SetLoop(addr(v.adpcmState));
            l.SetBuffer(0x000, 0x140, uint16_t(32 * frames)).DecodeAdpcm(flags, addr(v.adpcmState));
            // Input starts 32 bytes, one decoded frame, past the start of the decoder's output at
            // 0x140. The result goes to 0x000, over the compressed bytes, which are no longer
            // needed.
            l.SetBuffer(0x160, 0x000, bytes).Resample(flags, 0x6000, addr(v.resampleState));
            l.SetVolume(true, int16_t(8000 + 100 * k)).SetTarget(true, 12000, 0x10000 + 400);
            l.SetVolume(false, int16_t(7000 + 90 * k)).SetTarget(false, 11000, 0x10000 + 400);
            l.SetDryWet(24000, 9000);
            l.SetBuffer(0x000, 0x440, bytes).SetAuxBuffer(0x580, 0x6C0, 0x800).EnvelopeMix(flags | kAudioAux, addr(v.envelope));
        }
        // The buses: a delay line in and out through the chorus buffer, filtered, mixed back.
        l.SetBuffer(0x280, 0, bytes).Load(addr(delay + 2 * done));
        l.SetBuffer(0, 0, bytes).Mix(0x4000, 0x6C0, 0x280).Mix(0x4000, 0x800, 0x280);
        l.LoadCodebook(32, addr(book)).SetBuffer(0x280, 0x140, bytes).PoleFilter(first ? kAudioFirst : 0, 0x3000, addr(pole));
        // Goes back to the address loaded above, so the next run of the list finds this run's
        // filtered signal there.
        l.SetBuffer(0, 0x140, bytes).Save(addr(delay + 2 * done));
        l.SetBuffer(0, 0, bytes).Mix(0x5000, 0x140, 0x440).Mix(0x5000, 0x140, 0x580);
        // The save: interleaved into the frame's output.
        l.SetBuffer(0, 0x940, bytes).Interleave(0x440, 0x580);
        // Left and right together take two samples per step, hence twice the bytes and the offset
        // 2 * done. The last sub-frame fills samples 640 to 735, the end of the buffer.
        l.SetBuffer(0, 0x940, uint16_t(2 * bytes)).Save(addr(out + 2 * done));
        done += n;
        first = false;
    }
}

void BM_AudioExec(benchmark::State& state) {
    Frame f;
    // The list is built once and then run repeatedly. Its first sub-frame carries kAudioFirst in
    // each run, while the delay line keeps what the previous run saved.
    Build(f);
    const auto& c = f.list.Commands();
    std::vector<double> us;
    us.reserve(100000);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        zp2_audio_run_task(c.data(), int32_t(c.size()));
        auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(us.begin(), us.end());
    double mean = 0;
    for (double u : us) mean += u;
    state.counters["commands"] = double(c.size());
    state.counters["mean_us"] = mean / double(us.size());
    // Index into the sorted times: with 1000 runs, 999 * 0.99 gives entry 989.
    state.counters["p99_us"] = us[size_t(double(us.size() - 1) * 0.99)];
}
BENCHMARK(BM_AudioExec)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
