// Start-up's share of the PC effects: 126 recordings (20,000 samples, the
// measured rows at their own lengths) read, checked against the N64 samples
// of a 140-sound bank, levelled and placed. And the PC version's search
// through three Steam libraries. Aim for the loading: under 100 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "port/pcmusic/pcmusic.h"
#include "port/pcsfx/sfx_load.h"
#include "tests/support/audio_bank.h"
#include "tests/support/child_process.h"
#include "tests/support/rom_bytes.h"
#include "tests/support/wav_files.h"

namespace {

using zp2test::LowArena;

// Stands in for the length of a row marked kAsFound, on the N64 side and the recording side alike.
constexpr int kFound = 20000;

// Each sample depends only on its index and the level, so a shorter wave is a prefix of a longer
// one. The second term adds 0 to 210 on top of the sine: at level 7000 the peak stays within 7210,
// well inside int16_t.
std::vector<int16_t> Wave(size_t n, double level) {
    std::vector<int16_t> s(n);
    for (size_t k = 0; k < n; ++k) s[k] = int16_t(level * std::sin(double(k) * 0.021) + double(int(k * 13 % 71)) * 3);
    return s;
}

struct Installation {
    Installation() {
        // One encoding, long enough for every sound: each takes its prefix.
        const zp2test::AdpcmEncoded enc = zp2test::EncodeAdpcm(Wave(106752, 7000));
        // The bank's sample addresses point into this shared ROM buffer, so it is refilled before
        // any wave table is made; the encoding starts after 16 zero bytes.
        std::vector<uint8_t>& rom = zp2test::TestRom();
        rom.assign(16, 0);
        rom.insert(rom.end(), enc.bytes.begin(), enc.bytes.end());
        zp2test::AudioBank bank(arena);
        Envelope* envelope = bank.NewEnvelope(1000, 1000, 1000, 127, 127);
        KeyMap* keyMap = bank.NewKeyMap(0, 127, 60);
        AdpcmBook* book = bank.Book();
        for (const PcSfxMatch& row : kPcSfxMatches) {
            const int n64 = row.n64 == kAsFound ? kFound : row.n64;
            auto* w = arena.New<WaveTable>();
            *w = {};
            // The 16 steps over the zero bytes at the front of the ROM buffer.
            w->base = 0x10000000 + 16;
            // Nine bytes hold 16 samples: 20,000 samples give 1250 * 9 = 11,250 bytes. Dividing
            // first drops a partial group.
            w->length = n64 / 16 * 9;
            w->book = LowArena::Addr(book);
            sounds[row.id] = LowArena::Addr(bank.NewSound(envelope, keyMap, w));
            const int recording = row.recording == kAsFound ? kFound : row.recording;
            // Same wave as the N64 sound but at level 5000 instead of 7000, so the two agree in
            // shape and differ in loudness.
            wavs.Write(row.file, zp2test::MonoWav(Wave(size_t(recording), 5000)));
        }
        // Must be as large as the size BM_PcSfxLoad gives its store.
        pool = static_cast<uint8_t*>(arena.Take(6u << 20));
        tables = arena.New<WaveTable>(kPcSfxSounds);
    }
    // Owns the bank, pool and tables; the address words in sounds point into it, so it has to live
    // as long as they are used.
    LowArena arena{32u << 20};
    zp2test::TempDir wavs;
    uint32_t sounds[kPcSfxSounds] = {};
    uint8_t* pool = nullptr;
    WaveTable* tables = nullptr;
};

void BM_PcSfxLoad(benchmark::State& state) {
    static Installation install;
    int ready = 0;
    for (auto _ : state) {
        // A new store each pass over the same pool and tables, so passes don't add up against the
        // 6 MiB.
        PcSfxStore store{install.pool, 6u << 20, install.tables};
        Zp2PcSfxLoadRows(install.wavs.path(), install.sounds, store);
        ready = store.readyCount;
        benchmark::DoNotOptimize(store.used);
    }
    state.counters["ready"] = ready;
}
BENCHMARK(BM_PcSfxLoad)->Unit(benchmark::kMillisecond);

void BM_PcMusicFindThreeLibraries(benchmark::State& state) {
    static zp2test::TempDir home;
    // Runs once, however often the benchmark function is called. Libraries 1 and 2 hold only
    // another game; the third has the installation.
    static const bool made = [] {
        std::string vdf = "\"libraryfolders\"\n{\n";
        for (int k = 1; k <= 3; ++k) {
            vdf += "\t\"" + std::to_string(k) + "\"\n\t{\n\t\t\"path\"\t\t\"" + home.File("lib" + std::to_string(k)) + "\"\n\t}\n";
            home.Write("lib" + std::to_string(k) + "/steamapps/common/other game/readme.txt", "");
        }
        home.Write(".steam/steam/steamapps/libraryfolders.vdf", vdf + "}\n");
        const std::string install = "lib3/steamapps/common/Zephrane 2/";
        for (int n = 1; n <= 19; ++n) {
            const std::string name = "track" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".ogg";
            home.Write(install + "Soundtracks/ZP2/PC/OGG/" + name, "");
            home.Write(install + "Soundtracks/ZP1/OGG/" + name, "");
            home.Write(install + "Soundtracks/ZP3/OGG/" + name, "");
            home.Write(install + "Soundtracks/ZPRA/OGG/" + name, "");
        }
        return true;
    }();
    (void)made;
    // Set before the timed loop so the search starts from the made-up home; it stays set for the
    // rest of the process.
    setenv("HOME", home.path().c_str(), 1);
    std::string found;
    for (auto _ : state) found = Zp2PcMusicFind("");
    state.counters["found"] = found.empty() ? 0 : 1;
}
BENCHMARK(BM_PcMusicFindThreeLibraries)->Unit(benchmark::kMicrosecond);

}  // namespace
