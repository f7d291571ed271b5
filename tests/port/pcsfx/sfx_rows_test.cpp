// Loading recordings over the effect bank's N64 samples, row by row, into a
// pool of the test's own, with the ROM image the bank's samples lie in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "port/pcsfx/sfx_load.h"
#include "tests/support/child_process.h"
#include "tests/support/effect_bank.h"
#include "tests/support/rom_bytes.h"
#include "tests/support/wav_files.h"

namespace {

// Checks how recordings are laid over a bank's N64 samples: which rows are taken, where a placed
// sound lies in the pool and which samples it holds. A Loader builds a small bank from synthetic
// sounds, copies its ROM image into the shared test ROM and sets up a pool and tables in low
// memory. A test then writes wav files, may alter the bank, calls Load, and reads the outcome from
// the store or through Placed and Offset. Files and alterations must be in place before Load. sRom
// refers to the ROM vector that a new Loader overwrites, so it holds the image of the Loader built
// last.
std::vector<uint8_t>& sRom = zp2test::TestRom();
using Samples = std::vector<int16_t>;
using zp2test::EffectBankShape;
using zp2test::LowArena;
using zp2test::TempDir;

// A sound with some shape, for the encoder; n a multiple of 16.
Samples Wave(size_t n, double scale = 6000) {
    Samples s(n);
    // The jitter term runs from -240 to 240, so even at scale 9000 a value stays within 9240 and
    // fits 16 bits.
    for (size_t k = 0; k < n; ++k) s[k] = int16_t(scale * std::sin(double(k) * 0.05) + double(int(k * 31 % 97) - 48) * 5);
    return s;
}

// A recording with a mean well away from 0.
Samples Recording(size_t n, int level = 700) {
    Samples s(n);
    // The pattern adds 0 to 1890 and takes 900 off: level 700 gives -200 to 1690, level -1500
    // gives -2400 to -510. The loader must take such a mean out, which Levelled repeats for the
    // expected values.
    for (size_t k = 0; k < n; ++k) s[k] = int16_t(level + int(k * 53 % 211) * 9 - 900);
    return s;
}

double Mean(const Samples& s) {
    double sum = 0;
    for (int16_t v : s) sum += v;
    return sum / double(s.size());
}

// The expected value of a placed recording sample: the mean comes off first, then the scale in
// thousandths is applied, then halves round away from zero. Nothing is clamped here, so it suits
// only values that stay within 16 bits.
int16_t Levelled(int16_t v, double mean, int scale = 1000) { return int16_t(std::round((v - mean) * scale / 1000.0)); }

// The bank's sounds up to the last one given: the rest are none.
struct Loader {
    // The bank is sized by the highest id in the map, so the map must not be empty: rbegin() of an
    // empty one is not valid. A map of {1, 3} gives a bank of 4 sounds, ids 0 to 3.
    explicit Loader(const std::map<int, Samples>& n64, uint32_t poolBytes = 1u << 20)
        : arena(16u << 20), bank(arena, n64, n64.rbegin()->first + 1) {
        zp2test::TestRom() = bank.rom;
        store.pool = static_cast<uint8_t*>(arena.Take(poolBytes));
        store.poolBytes = poolBytes;
        // One table for each possible sound id, not just those in the bank, because the store's
        // tables are indexed by id.
        store.tables = arena.New<WaveTable>(kPcSfxSounds);
    }
    void Write(const std::string& name, const Samples& samples) { dir.Write(name, zp2test::MonoWav(samples)); }
    void Load(std::span<const PcSfxMatch> rows = kPcSfxMatches) { Zp2PcSfxLoadRows(dir.path(), bank.sounds, store, rows); }
    // The placed samples of a sound, from its raw table.
    Samples Placed(int id) const {
        // The table's length counts bytes, two to a sample, and the samples are stored high byte
        // first whatever the host's order, so they are put together by hand here.
        const WaveTable& t = store.tables[id];
        Samples out(size_t(t.length / 2));
        const uint8_t* p = AudioPtr<uint8_t>(t.base);
        for (size_t k = 0; k < out.size(); ++k) out[k] = int16_t(p[2 * k] << 8 | p[2 * k + 1]);
        return out;
    }
    // Both addresses are the 32-bit ones of the low arena, so their difference is the sound's
    // distance in bytes from the pool's start.
    uint32_t Offset(int id) const { return store.tables[id].base - LowArena::Addr(store.pool); }

    // Must stay declared before bank: members are initialised in declaration order, and bank is
    // built out of this arena.
    LowArena arena;
    EffectBankShape bank;
    PcSfxStore store{};
    TempDir dir;
};

TEST(PcSfxRows, GivenRowsAlignTheRecordingAndKeepTheN64SampleAroundIt) {
    Loader l({{0, Wave(20208)}, {10, Wave(3344, 9000)}});
    // The lengths have to be the ones the match table lists for sounds 0 and 10, or their rows
    // would be skipped.
    const Samples engine = Recording(17395), lock = Recording(3341, -1500);
    l.Write("engine1.wav", engine);
    l.Write("MsLockOn.WAV", lock);  // names compared without case
    l.Load();
    ASSERT_EQ(l.store.readyCount, 2);

    const Samples& n64Lock = l.bank.decoded[10];
    const Samples lockOut = l.Placed(10);
    ASSERT_EQ(lockOut.size(), 3344u);
    // The offset is 0, so the recording covers samples 0 to 3340 and the last three of the 3344
    // remain the N64 sample's.
    for (size_t i = 0; i < 3341; ++i) ASSERT_EQ(lockOut[i], Levelled(lock[i], Mean(lock))) << i;
    for (size_t i = 3341; i < 3344; ++i) EXPECT_EQ(lockOut[i], n64Lock[i]) << i;

    const Samples& n64Engine = l.bank.decoded[0];
    const Samples engineOut = l.Placed(0);
    ASSERT_EQ(engineOut.size(), 20208u);
    // An offset of -2377 starts the recording at N64 sample 2377. It ends before sample 2377 +
    // 17395 = 19772, which leaves 436 N64 samples after it.
    for (size_t i = 0; i < 2377; ++i) ASSERT_EQ(engineOut[i], n64Engine[i]) << i;
    for (size_t i = 2377; i < 2377 + 17395; ++i) ASSERT_EQ(engineOut[i], Levelled(engine[i - 2377], Mean(engine))) << i;
    for (size_t i = 2377 + 17395; i < 20208; ++i) ASSERT_EQ(engineOut[i], n64Engine[i]) << i;

    // Table order: sound 0 first, 16 bytes in; sound 10 16..31 bytes after its end.
    EXPECT_EQ(l.Offset(0), 16u);
    // Sound 0 takes 2 * 20208 = 40416 bytes from byte 16 and so ends at 40432. That is already a
    // multiple of 16, so the gap is the smallest one, 16 bytes.
    EXPECT_EQ(l.Offset(10), 40448u);
    EXPECT_EQ(l.store.used, 40448u + 2 * 3344);
    const WaveTable& t = l.store.tables[10];
    EXPECT_EQ(t.length, 2 * 3344);
    EXPECT_EQ(t.type, kWaveRaw16);
    EXPECT_EQ(t.book, 0u);
}

TEST(PcSfxRows, TheMatchTableCoversTheBankOnceInOrder) {
    // Ids that have no row in the match table; the walk below steps over them.
    const std::set<int> kNoRecording = {5, 7, 17, 20, 23, 62, 67, 68, 72, 83, 89, 93, 97, 101};
    const std::map<int, PcSfxMatch> kMeasured = {
        {0, {0, "engine1.wav", -2377, 17395, 20208, 1000}},   {6, {6, "engine7.wav", -920, 53795, 55584, 1000}},
        {10, {10, "mslockon.wav", 0, 3341, 3344, 1000}},      {18, {18, "buoybell.wav", 0, 12784, 12608, 998}},
        {19, {19, "seagulls.wav", -63, 14670, 14784, 984}},   {71, {71, "invulner.wav", -39, 16178, 16480, 1048}},
        {77, {77, "soundb5.wav", 0, 106740, 106752, 1000}},   {95, {95, "waterun.wav", -1678, 11124, 13024, 998}},
    };
    std::set<std::string> files;
    int id = -1;
    for (const PcSfxMatch& row : kPcSfxMatches) {
        // Moves id on to the next sound that should have a row: after 4 it passes 5 and stops at
        // 6. The bound ends the walk if the table has more rows than expected.
        while (++id < kPcSfxSounds && kNoRecording.count(id)) {}
        EXPECT_EQ(row.id, id);
        EXPECT_TRUE(files.insert(row.file).second) << row.file;
        const std::string name = row.file;
        EXPECT_EQ(name.substr(name.size() - 4), ".wav") << name;
        const auto measured = kMeasured.find(row.id);
        // A sound not in kMeasured must have a row with just an id and a file, its other fields at
        // their defaults.
        const PcSfxMatch want = measured != kMeasured.end() ? measured->second : PcSfxMatch{row.id, row.file};
        EXPECT_EQ(name, want.file) << row.id;
        EXPECT_EQ(row.offset, want.offset) << row.id;
        EXPECT_EQ(row.recording, want.recording) << row.id;
        EXPECT_EQ(row.n64, want.n64) << row.id;
        EXPECT_EQ(row.scale, want.scale) << row.id;
    }
    // The loop checks only rows that exist, so rows missing at the table's end would show up here
    // alone.
    EXPECT_EQ(id, kPcSfxSounds - 1);
}

TEST(PcSfxRows, ARowOfOtherLengthsIsSkipped) {
    struct Case {
        const char* name;
        size_t n64, recording;
        bool ready;
    } cases[] = {
        {"both as listed", 3344, 3341, true},
        {"recording one longer", 3344, 3342, false},
        {"recording one shorter", 3344, 3340, false},
        {"N64 sample a frame longer", 3360, 3341, false},
    };
    for (const Case& c : cases) {
        Loader l({{10, Wave(c.n64)}});
        l.Write("mslockon.wav", Recording(c.recording));
        l.Load();
        EXPECT_EQ(l.store.ready[10], c.ready) << c.name;
        EXPECT_EQ(l.store.readyCount, c.ready ? 1 : 0) << c.name;
        // Holds for the loaded case too: the new table goes into the store, and the bank's sound
        // goes on pointing at its own.
        EXPECT_EQ(l.bank.At(10)->waveTable, LowArena::Addr(l.bank.Own(10))) << c.name;  // the bank is left alone
    }
}

// The overlap is what remains of the recording inside the 400 N64 samples. At offset -144 there is
// room for 400 - 144 = 256, just enough even for a recording of 400; at -145 there is room for
// 255, and the row is refused.
TEST(PcSfxRows, OnlyAnOverlapOfMoreThan255SamplesIsUsed) {
    struct Case {
        int offset;
        size_t recording;
        bool ready;
    } cases[] = {{0, 255, false}, {0, 256, true}, {-144, 255, false}, {-144, 256, true}, {-145, 400, false},
                 {-144, 400, true}};
    for (const Case& c : cases) {
        Loader l({{1, Wave(400)}});
        l.Write("a.wav", Recording(c.recording));
        const PcSfxMatch rows[] = {{1, "a.wav", c.offset}};
        l.Load(rows);
        EXPECT_EQ(l.store.ready[1], c.ready) << c.offset << " " << c.recording;
        if (!c.ready) continue;
        // Outside the overlap, the N64 sample's own.
        const Samples out = l.Placed(1);
        // With offset -144 and 256 samples the recording fills 144 to 399; with offset 0 it fills
        // 0 to 255, and 256 to 399 must be the N64 sample's.
        const size_t from = size_t(-c.offset), to = std::min<size_t>(c.recording + from, 400);
        for (size_t i = 0; i < 400; ++i)
            if (i < from || i >= to) ASSERT_EQ(out[i], l.bank.decoded[1][i]) << c.offset << " " << c.recording << " " << i;
    }
}

// The scale is in thousandths: 3 at 500 is 1.5 and becomes 2, and -1 is -0.5 and becomes -1. At
// 1048, 32767 would be about 34340, so it is held at 32767, and its negative at -32768.
TEST(PcSfxRows, ScaledSamplesRoundHalvesAwayFromZeroAndClamp) {
    struct Case {
        int scale;
        int16_t up, down;  // the recording alternates these (mean 0)
        int16_t wantUp, wantDown;
    } cases[] = {{500, 3, -3, 2, -2}, {500, 1, -1, 1, -1}, {1000, 5, -5, 5, -5},
                 {1048, 32767, -32767, 32767, -32768}, {998, 1000, -1000, 998, -998}};
    for (const Case& c : cases) {
        // 256 samples is the shortest overlap that is still used.
        Loader l({{1, Wave(256)}});
        Samples rec(256);
        // As many samples go up as down, so the mean is exactly 0 and levelling leaves the values
        // to the scale alone.
        for (size_t k = 0; k < rec.size(); ++k) rec[k] = k % 2 ? c.down : c.up;
        l.Write("a.wav", rec);
        const PcSfxMatch rows[] = {{1, "a.wav", 0, kAsFound, kAsFound, c.scale}};
        l.Load(rows);
        const Samples out = l.Placed(1);
        ASSERT_EQ(out.size(), 256u) << c.scale;
        EXPECT_EQ(out[0], c.wantUp) << c.scale << " " << c.up;
        EXPECT_EQ(out[1], c.wantDown) << c.scale << " " << c.down;
    }
}

TEST(PcSfxRows, OnlyAReadableAdpcmSampleIsDecoded) {
    struct Case {
        const char* name;
        // Alters one thing in the sound or its own table before the load. These are plain function
        // pointers, so the lambdas capture nothing; the one that needs the ROM's size reaches sRom
        // at namespace scope. It moves the sample's start to the ROM's last byte, so the rest lies
        // past the end.
        void (*spoil)(WaveTable& own, Sound& sound);
    } cases[] = {
        {"as built", [](WaveTable&, Sound&) {}},
        {"raw table", [](WaveTable& w, Sound&) { w.type = kWaveRaw16; }},
        {"8 bytes", [](WaveTable& w, Sound&) { w.length = 8; }},
        {"no codebook", [](WaveTable& w, Sound&) { w.book = 0; }},
        {"order 3", [](WaveTable& w, Sound&) { AudioPtr<AdpcmBook>(w.book)->order = 3; }},
        {"no predictors", [](WaveTable& w, Sound&) { AudioPtr<AdpcmBook>(w.book)->predictors = 0; }},
        {"17 predictors", [](WaveTable& w, Sound&) { AudioPtr<AdpcmBook>(w.book)->predictors = 17; }},
        {"ends past the ROM", [](WaveTable& w, Sound&) { w.base += uint32_t(sRom.size()) - (w.base & 0x0FFFFFFF) - 1; }},
        {"no own table", [](WaveTable&, Sound& s) { s.waveTable = 0; }},
    };
    for (const Case& c : cases) {
        Loader l({{1, Wave(400)}});
        c.spoil(*l.bank.Own(1), *l.bank.At(1));
        l.Write("a.wav", Recording(300));
        const PcSfxMatch rows[] = {{1, "a.wav"}};
        l.Load(rows);
        // Compared as a std::string, since == on two char pointers would compare addresses.
        EXPECT_EQ(l.store.ready[1], std::string(c.name) == "as built") << c.name;
    }
    // 16 predictors, and the ROM address's top bits, are fine.
    Loader l({{1, Wave(400)}});
    AudioPtr<AdpcmBook>(l.bank.Own(1)->book)->predictors = 16;
    // Only the low 28 bits give the place in the ROM, so setting the top four must still find the
    // same sample.
    l.bank.Own(1)->base |= 0xF0000000;
    l.Write("a.wav", Recording(300));
    const PcSfxMatch rows[] = {{1, "a.wav"}};
    l.Load(rows);
    EXPECT_TRUE(l.store.ready[1]);
}

TEST(PcSfxRows, APredictorBeyondTheCodebookDecodesAsTheFirst) {
    for (uint8_t predictor : {4, 9, 15}) {  // the codebook has 4
        Loader l({{1, Wave(272)}});
        const WaveTable& own = *l.bank.Own(1);
        // 272 samples are 17 frames of 16, each 9 bytes long, so the last frame starts at byte 9 *
        // 16 = 144 of the sample.
        uint8_t* last = sRom.data() + (own.base & 0x0FFFFFFF) + 9 * 16;
        // The low four bits of a frame's first byte choose the predictor; the high four are kept
        // as they were.
        last[0] = uint8_t((last[0] & 0xF0) | predictor);
        // Covers samples 0 to 255 only, so the altered frame, 256 to 271, comes out as decoded
        // from the ROM.
        l.Write("a.wav", Recording(256));
        const PcSfxMatch rows[] = {{1, "a.wav"}};
        l.Load(rows);
        const Samples out = l.Placed(1);
        ASSERT_EQ(out.size(), 272u);
        int16_t want[16];
        const Samples& before = l.bank.decoded[1];
        // A frame carries on from the two samples before it, so 254 and 255 go in. They come from
        // the bank's own decoding, which the change to the last frame does not touch.
        zp2test::DecodeAdpcmFrameForTest(last, zp2test::AdpcmTestCodebook().data(), before[254], before[255], want);
        for (int k = 0; k < 16; ++k) EXPECT_EQ(out[size_t(256 + k)], want[k]) << int(predictor) << " " << k;
    }
}

TEST(PcSfxRows, TheRawTableTakesTheOwnFlagsAndLoopWord) {
    Loader l({{1, Wave(400)}});
    l.bank.Own(1)->flags = 0x5A;
    l.bank.Own(1)->loop = 0x01234560;  // only copied, never followed
    l.Write("a.wav", Recording(300));
    const PcSfxMatch rows[] = {{1, "a.wav"}};
    l.Load(rows);
    const WaveTable& t = l.store.tables[1];
    EXPECT_EQ(t.flags, 0x5A);
    EXPECT_EQ(t.loop, 0x01234560u);
}

// A place needs 32 bytes free behind it: b ends at 1632, so a pool of 1664 takes it and one of
// 1663 does not. In the smaller pool c could go at 832 to 1344, yet it must stay out because b
// failed before it.
TEST(PcSfxRows, APlaceEndingPastThePoolLessSlackStopsTheRowsAfterIt) {
    // a: 16..816; b: 832..1632; c (256 samples) would fit after a, not after b.
    const PcSfxMatch rows[] = {{1, "a.wav"}, {2, "b.wav"}, {3, "c.wav"}};
    struct Case {
        uint32_t poolBytes;
        bool b, c;
    } cases[] = {{1663, false, false}, {1664, true, false}};
    for (const Case& k : cases) {
        // The pool really has 512 bytes more than the store is told of on the next line, so a
        // place put too far would still land in memory of its own.
        Loader l({{1, Wave(400)}, {2, Wave(400)}, {3, Wave(256)}}, k.poolBytes + 512);
        l.store.poolBytes = k.poolBytes;
        l.Write("a.wav", Recording(400));
        l.Write("b.wav", Recording(400));
        l.Write("c.wav", Recording(256));
        l.Load(rows);
        EXPECT_TRUE(l.store.ready[1]) << k.poolBytes;
        EXPECT_EQ(l.store.ready[2], k.b) << k.poolBytes;
        EXPECT_EQ(l.store.ready[3], k.c) << k.poolBytes;
        // A refused place must not move the used mark, which stays at the end of a, 16 + 800 =
        // 816.
        EXPECT_EQ(l.store.used, k.b ? 1632u : 816u) << k.poolBytes;
    }
}

TEST(PcSfxRows, ASoundIsFilledOnceAndOnlyFromAnUsableFile) {
    Loader l({{1, Wave(400)}, {2, Wave(400)}, {3, Wave(400)}});
    const Samples first = Recording(300, 100), second = Recording(300, -100);
    l.Write("a.wav", first);
    l.Write("b.wav", second);
    // A folder bearing a recording's name: it exists but cannot be read as a file.
    std::filesystem::create_directories(l.dir.File("c.wav"));
    std::vector<uint8_t> stereo = zp2test::WavFile({zp2test::FmtChunk(1, 2, 16), zp2test::DataChunk(first)});
    l.dir.Write("d.wav", stereo);
    const PcSfxMatch rows[] = {{1, "a.wav"}, {1, "b.wav"}, {2, "c.wav"}, {3, "d.wav"}, {3, "missing.wav"},
                               {140, "a.wav"}, {-1, "a.wav"}};
    l.Load(rows);
    EXPECT_EQ(l.store.readyCount, 1);
    EXPECT_EQ(l.Placed(1)[0], Levelled(first[0], Mean(first)));
    EXPECT_FALSE(l.store.ready[2]);
    EXPECT_FALSE(l.store.ready[3]);
}

TEST(PcSfxRows, ABankWithoutTheSoundLoadsNothingForIt) {
    Loader l({{1, Wave(400)}});
    // A zero entry stands for a sound the bank does not have.
    l.bank.sounds[1] = 0;
    l.Write("a.wav", Recording(300));
    const PcSfxMatch rows[] = {{1, "a.wav"}};
    l.Load(rows);
    EXPECT_EQ(l.store.readyCount, 0);
}

TEST(PcSfxRows, ARecordingOfMoreThan16MiBIsNotRead) {
    // The limit itself is still accepted. The second size adds two bytes, one whole sample, so the
    // two files differ in nothing but length.
    for (uintmax_t size : {uintmax_t(16u << 20), uintmax_t((16u << 20) + 2)}) {
        Loader l({{1, Wave(400)}});
        zp2test::WavChunk data{"data", {}, 0xFFFFFFF0};  // runs to the end of the file
        l.dir.Write("a.wav", zp2test::WavFile({zp2test::FmtChunk(), data}));
        // Growing a file this way fills it with zeros, so the samples are silence and no buffer of
        // 16 MiB is needed here.
        std::filesystem::resize_file(l.dir.File("a.wav"), size);
        const PcSfxMatch rows[] = {{1, "a.wav"}};
        l.Load(rows);
        EXPECT_EQ(l.store.ready[1], size == (16u << 20)) << size;
    }
}

TEST(PcSfxRows, TheDumpFolderGetsThePlacedBytes) {
    Loader l({{10, Wave(3344)}});
    l.Write("mslockon.wav", Recording(3341));
    TempDir dump;
    setenv("ZP2_PCSFX_DUMP", dump.path().c_str(), 1);
    l.Load();
    // Cleared right after the load and before any assertion can leave the test, so later tests in
    // this process write no dump.
    unsetenv("ZP2_PCSFX_DUMP");
    // The file is named by the sound's id in three digits.
    const std::string bytes = dump.Read("010.raw");
    ASSERT_EQ(bytes.size(), 2u * 3344);
    EXPECT_EQ(0, std::memcmp(bytes.data(), AudioPtr<uint8_t>(l.store.tables[10].base), bytes.size()));
}

// The search starts in the music folder itself and climbs: from a/b/c/d/e, a is four levels up and
// its folder is found; from a/b/c/d/e/f it is five up and is not. The name matches in any case,
// and the path returned keeps the spelling on disk.
TEST(PcSfxRows, TheRecordingsFolderIsAWavsFolderAtMostFourLevelsUp) {
    struct Case {
        const char* wavs;  // below the temporary folder
        const char* music;
        bool found;
    } cases[] = {
        {"a/wavs", "a", true},
        {"a/WAVS", "a/b/c", true},
        {"a/Wavs", "a/b/c/d/e", true},
        {"a/wavs", "a/b/c/d/e/f", false},
        {"a/b/c/wavs", "a/b/c/", true},
        {"x/wavs", "a/b", false},
    };
    for (const Case& c : cases) {
        TempDir top;
        std::filesystem::create_directories(top.File(c.wavs));
        std::filesystem::create_directories(top.File(c.music));
        EXPECT_EQ(Zp2PcSfxFolder(top.File(c.music)), c.found ? top.File(c.wavs) : "") << c.wavs << " " << c.music;
    }
    TempDir top;
    // A plain file called wavs must not be taken for the folder.
    top.Write("a/b/wavs", "not a folder");
    EXPECT_EQ(Zp2PcSfxFolder(top.File("a/b")), "");
    EXPECT_EQ(Zp2PcSfxFolder(""), "");
}

}  // namespace
