// The music and effects end to end, as the game drives them: 36 voices and
// a two-section reverb, the sequence player on a kit bank playing a song
// from the writer, two sound-player effects, every frame built through the
// game's entry points, run by the executor and handed to the output path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "audiolib/entry_points.h"
#include "audiolib/seq_player.h"
#include "audiolib/sound_player.h"
#include "port/ultra/devices.h"
#include "port/assets/assets.h"
#include "port/romdata/romdata.h"
#include "tests/support/adpcm_encoder.h"
#include "tests/support/audio_bank.h"
#include "tests/support/bank_file.h"
#include "tests/support/child_process.h"
#include "tests/support/cseq_writer.h"
#include "tests/support/disk_audio.h"

namespace {

using Samples = std::vector<int16_t>;
using namespace zp2test;

constexpr int32_t kFrame = 368;
constexpr int kFrames = 300;
constexpr int kStopFrame = 40;
constexpr int32_t kRate = 22050;

uint32_t W(const void* p) { return LowArena::Addr(p); }

// Two sections; the second with a chorus (swaying some 20 samples, well
// inside the delay line) and a low-pass filter.
const int32_t kFxTable[] = {2,   1600, 0, 960, 9000, -9000, 10000, 0,     0,     0,
                            400, 1280, 3000, 0, 9000,  16000, 10000, 8000};

std::vector<SeqTrack> SongTracks(const std::vector<size_t>& only = {}, int onlyTrack = -1) {
    std::vector<SeqTrack> t = {
        {0,
         {SeqNote(0, 0, 60, 100, 48), SeqTempo(48, 400000), SeqLoopStart(48), SeqNote(60, 0, 64, 90, 24),
          SeqNote(84, 0, 67, 110, 12), SeqLoopEnd(96, 1), SeqNote(110, 0, 72, 100, 40)},
         160},
        {1,
         {SeqMidi(0, 0xC1, 1), SeqMidi(0, 0xB1, 91, 60), SeqNote(24, 1, 55, 100, 30), SeqMidi(40, 0xB1, 64, 127),
          SeqNote(50, 1, 58, 120, 10), SeqMidi(90, 0xB1, 64, 0), SeqNote(120, 1, 62, 90, 20)},
         170},
    };
    if (onlyTrack < 0) return t;
    // One note alone: every other note of the song left out.
    for (size_t k = 0; k < t.size(); ++k) {
        std::vector<SeqItem> kept;
        for (size_t i = 0; i < t[k].items.size(); ++i) {
            const SeqItem& it = t[k].items[i];
            const bool note = it.kind == SeqItem::kMidi && (it.status & 0xF0) == 0x90;
            if (!note || (int(k) == onlyTrack && i == only[0])) kept.push_back(it);
        }
        t[k].items = kept;
    }
    return t;
}

struct RenderOptions {
    bool effects = true;
    uint8_t fxType = 6;  // 0: no reverb
    bool output = false;  // hand every frame to the output path
    std::vector<SeqTrack> tracks = SongTracks();
    // The music bank; the kit's by default.
    std::function<SoundBank*(LowArena&, const std::vector<WaveTable*>&)> bank;
};

struct Kit {
    AudioBank bank;
    WaveTable* adpcm;
    WaveTable* raw;
    explicit Kit(LowArena& arena) : bank(arena) {
        Samples a(1024), r(640);
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = int16_t(12000 * std::cos(2 * M_PI * double(i) / 64.0) + 3000 * std::sin(2 * M_PI * double(i) / 9.0));
        for (size_t i = 0; i < r.size(); ++i) r[i] = int16_t(9000 - int(i % 80) * 220);
        adpcm = bank.Adpcm(EncodeAdpcm(a), Loop{256, 1024, -1});
        raw = bank.Raw(r, Loop{160, 640, -1});
    }
};

SoundBank* KitBank(AudioBank& bank, const std::vector<WaveTable*>& waves) {
    Sound* a = bank.NewSound(bank.NewEnvelope(0, 200000, 60000, 127, 100), bank.NewKeyMap(0, 127, 60), waves[0]);
    Sound* b = bank.NewSound(bank.NewEnvelope(0, 100000, 30000, 120, 80), bank.NewKeyMap(0, 127, 60, 0), waves[1],
                             40, 110);
    return bank.NewBank({bank.NewInstrument({a}), bank.NewInstrument({b}, 100, 80)});
}

// The stream of 22,050 Hz stereo frames the game's frames make.
Samples Render(const RenderOptions& o) {
    LowArena arena{8u << 20};
    Kit kit(arena);
    auto* heap = arena.New<SynthHeap>();
    auto* config = arena.New<SynthConfig>();
    auto* globals = arena.New<SynthGlobals>();
    auto* table = arena.New<int32_t>(std::size(kFxTable));
    std::memcpy(table, kFxTable, sizeof kFxTable);
    const int32_t heapBytes = 256 << 10;
    func_8007DAD8(W(heap), W(arena.Take(heapBytes)), heapBytes);
    *config = {44, 36, 256, 0, TestDmaNew(), W(heap), kRate, o.fxType, {}, W(table)};
    alClose();
    func_8007DAA4(W(globals), W(config));

    auto* seqConfig = arena.New<CSeqPlayerConfig>();
    auto* seqp = arena.New<CSeqPlayer>();
    *seqConfig = {16, 256, 16, 0, {}, W(heap), 0, 0, 0, {}};
    func_8007FBD8(W(seqp), W(seqConfig));
    SoundBank* bank = o.bank ? o.bank(arena, {kit.adpcm, kit.raw}) : KitBank(kit.bank, {kit.adpcm, kit.raw});
    func_8007E9D8(W(seqp), W(bank));
    for (int c = 0; c < 16; ++c) func_8007EA18(W(seqp), c, 16 - c);

    auto* sndConfig = arena.New<SndPlayerConfig>();
    auto* sndp = arena.New<SndPlayer>();
    *sndConfig = {4, 64, W(heap)};
    func_800822DC(W(sndp), W(sndConfig));
    Sound* fx1 = kit.bank.NewSound(kit.bank.NewEnvelope(1000, 100000, 20000, 127, 90), kit.bank.NewKeyMap(0, 127, 60),
                                   kit.adpcm, 64, 100);
    Sound* fx2 = kit.bank.NewSound(kit.bank.NewEnvelope(1000, 100000, 20000, 127, 90), kit.bank.NewKeyMap(0, 127, 60),
                                   kit.raw, 64, 90);

    std::vector<uint8_t> bytes = WriteCompressedSeq(o.tracks, 96, {.runningStatus = true, .compress = true});
    auto* song = static_cast<uint8_t*>(arena.Take(bytes.size()));
    std::memcpy(song, bytes.data(), bytes.size());
    auto* seq = arena.New<CSeqState>();
    func_8007E074(W(seq), W(song));
    func_8007EA68(W(seqp), W(seq));
    func_8007EAA8(W(seqp), 24575);
    func_8007E5E8(W(seqp));

    auto* list = arena.New<AudioCommand>(2500);  // the game's 20,000 bytes
    auto* out = arena.New<int16_t>(2 * kFrame);
    auto* countOut = arena.New<int32_t>();
    Samples stream;
    for (int f = 0; f < kFrames; ++f) {
        if (o.effects && (f == 5 || f == 15)) {
            const int32_t slot = func_80082418(W(sndp), W(f == 5 ? fx1 : fx2));
            func_80082508(W(sndp), slot);
            func_80082608(W(sndp), f == 5 ? 1.5f : 0.8f);
            func_800826F8(W(sndp), f == 5 ? 64 : 20);
            func_80082758(W(sndp), 50);
            func_80082528(W(sndp));
        }
        if (f == kStopFrame) func_8007EAE8(W(seqp));
        const uint32_t end = func_80082900(W(list), W(countOut), W(out), kFrame);
        const int32_t count = *countOut;
        EXPECT_EQ(end, W(list + count));
        EXPECT_LE(count, 2500);
        zp2_audio_run_task(list, count);
        if (o.output) func_80086848(W(out), 4 * kFrame);
        stream.insert(stream.end(), out, out + 2 * kFrame);
    }
    alClose();
    return stream;
}

uint32_t Fnv1a(const Samples& s) {
    uint32_t h = 2166136261u;
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    for (size_t i = 0; i < 2 * s.size(); ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

size_t FirstSound(const Samples& s) {
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i]) return i / 2;
    return SIZE_MAX;
}

TEST(MusicEndToEnd, TheStreamIsTheRecordedOne) {
    const Samples s = Render({});
    // Recorded once the library's own tests passed.
    EXPECT_EQ(Fnv1a(s), 0xE3E15F76u) << std::hex << Fnv1a(s);
    // Both channels carry the music and its reverb.
    EXPECT_EQ(FirstSound(s), 3u);
}

// Each note alone: its first sound lies at the handler call its tick and the
// tempo give, rounded down to the 16-sample parameter time, 3 samples late
// (the resampler's delay).
TEST(MusicEndToEnd, EachNoteStartsWhereItsTickPutsIt) {
    const std::vector<SeqTrack> full = SongTracks();
    for (int track = 0; track < 2; ++track) {
        for (size_t i = 0; i < full[size_t(track)].items.size(); ++i) {
            const SeqItem& it = full[size_t(track)].items[size_t(i)];
            if (it.kind != SeqItem::kMidi || (it.status & 0xF0) != 0x90) continue;
            SCOPED_TRACE(testing::Message() << "track " << track << " key " << int(it.data1));
            RenderOptions o;
            o.effects = false;
            o.tracks = SongTracks({i}, track);
            const Samples s = Render(o);

            // The player's calls: every 16 ms and at each of the song's events.
            LowArena arena{1 << 16};
            std::vector<uint8_t> bytes = WriteCompressedSeq(o.tracks, 96);
            auto* data = static_cast<uint8_t*>(arena.Take(bytes.size()));
            std::memcpy(data, bytes.data(), bytes.size());
            CSeqState seq;
            alCSeqNew(&seq, data);
            int32_t uspt = int32_t(seq.qnpt * 500000.0f);
            int64_t at = 0, note = -1;
            std::vector<int64_t> times;
            for (int n = 0; n < 100 && note < 0; ++n) {
                SeqEvent e{};
                alCSeqNextEvent(&seq, &e);
                at += int64_t(e.ticks) * uspt;
                times.push_back(at);
                if (e.type == kSeqTempo) {
                    const uint32_t tempo = uint32_t(e.msg.tempo.bytes[0]) << 16 | e.msg.tempo.bytes[1] << 8 |
                                           e.msg.tempo.bytes[2];
                    uspt = int32_t(float(tempo) * seq.qnpt);
                }
                if (e.type == kSeqMidi && (e.msg.midi.status & 0xF0) == 0x90) note = at;
                if (e.type == kSeqEnd) break;
            }
            ASSERT_GE(note, 0);
            for (int64_t t = 0; t <= note; t += 16000) times.push_back(t);
            std::sort(times.begin(), times.end());
            times.erase(std::unique(times.begin(), times.end()), times.end());
            int32_t samples = 0;
            for (size_t k = 1; k < times.size() && times[k] <= note; ++k)
                samples += int32_t(float(kRate) * float(times[k] - times[k - 1]) / 1000000.0f + 0.5f);
            const size_t start = size_t(samples & ~15);
            if (start >= size_t(kStopFrame * kFrame)) {
                EXPECT_EQ(FirstSound(s), SIZE_MAX);  // the music stopped first
            } else if (std::string(it.data1 == 60 ? "unity" : "") == "unity") {
                EXPECT_EQ(FirstSound(s), start + 3);
            } else {
                // Above unity pitch the resampler's window reaches the first sample sooner.
                EXPECT_GE(FirstSound(s), start + 1);
                EXPECT_LE(FirstSound(s), start + 3);
            }
        }
    }
}

TEST(MusicEndToEnd, AfterTheStopAndTheLongestReleaseThereIsSilence) {
    // Without the reverb, whose tail keeps a sample or two of rounding.
    RenderOptions o;
    o.fxType = 0;
    const Samples s = Render(o);
    size_t last = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i]) last = i / 2;
    // The stop at frame 40 (14,720) is carried out at the handler's next call
    // (at most 16 ms later); the releases fade the voices then, the longest
    // (60 ms) over 1,323 samples.
    EXPECT_GT(last, size_t(kStopFrame * kFrame + 600));
    EXPECT_LT(last, size_t(kStopFrame * kFrame + 1323 + 353 + 160));
}

// The kit bank's values as a bank file in ROM form, set up by the game's own
// bank set-up in game memory; the wave data stays where the kit put it.
SoundBank* BankFromFile(LowArena&, const std::vector<WaveTable*>& waves) {
    const WaveTable* a = waves[0];
    const WaveTable* b = waves[1];
    const auto* loopA = AudioPtr<AdpcmLoop>(a->loop);
    const auto* loopB = AudioPtr<RawLoop>(b->loop);
    const auto* book = AudioPtr<AdpcmBook>(a->book);
    BankFile f;
    f.At(0x000).U16(0x4231).U16(1).Off(0x010);
    f.At(0x010).U16(2).Bytes({0, 0}).U32(22050).Off(0).Off(0x040).Off(0x080);
    f.At(0x040).Bytes({127, 64, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}).U16(200).U16(1).Off(0x100);
    f.At(0x080).Bytes({100, 80, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}).U16(200).U16(1).Off(0x120);
    f.At(0x100).Off(0x140).Off(0x180).Off(0x1A0).Bytes({64, 127, 0});
    f.At(0x120).Off(0x160).Off(0x190).Off(0x1C0).Bytes({40, 110, 0});
    f.At(0x140).U32(0).U32(200000).U32(60000).Bytes({127, 100});
    f.At(0x160).U32(0).U32(100000).U32(30000).Bytes({120, 80});
    f.At(0x180).Bytes({0, 127, 0, 127, 60, 0});
    f.At(0x190).Bytes({0, 127, 0, 127, 60, 0});
    f.At(0x1A0).SampleOff(a->base).U32(uint32_t(a->length)).Bytes({0, 0, 0, 0}).Off(0x200).Off(0x240);
    f.At(0x1C0).SampleOff(b->base).U32(uint32_t(b->length)).Bytes({1, 0, 0, 0}).Off(0x1E0);
    f.At(0x1E0).U32(loopB->start).U32(loopB->end).U32(uint32_t(loopB->count));
    f.At(0x200).U32(loopA->start).U32(loopA->end).U32(uint32_t(loopA->count));
    for (int16_t v : loopA->state) f.U16(uint16_t(v));
    f.At(0x240).U32(uint32_t(book->order)).U32(uint32_t(book->predictors));
    const auto* coefficients = reinterpret_cast<const int16_t*>(book + 1);
    for (int32_t i = 0; i < book->order * book->predictors * 8; ++i) f.U16(uint16_t(coefficients[i]));
    const uint32_t file = 0x80600000;
    auto* p = static_cast<uint8_t*>(zp2_n64_to_pc(file));
    const std::vector<uint8_t> rom = f.Rom(0x400);
    std::memcpy(p, rom.data(), rom.size());
    func_8007D8CC(W(p), 0);
    uint32_t bank;
    std::memcpy(&bank, p + 4, 4);
    return AudioPtr<SoundBank>(bank);
}

TEST(MusicEndToEnd, ABankFromTheBankSetUpPlaysTheSameNotes) {
    RenderOptions o;
    o.bank = BankFromFile;
    const Samples s = Render(o);
    EXPECT_EQ(Fnv1a(s), Fnv1a(Render({})));
    EXPECT_EQ(FirstSound(s), 3u);
}

int ThroughTheDisk(bool fullRate) {
    CHILD_EXPECT(OpenDiskAudio(fullRate));
    RenderOptions o;
    o.output = true;
    const Samples stream = Render(o);
    Samples expected;
    if (fullRate) {
        int16_t lastL = 0, lastR = 0;
        for (size_t k = 0; k + 1 < stream.size(); k += 2) {
            expected.push_back(int16_t((lastL + stream[k]) / 2));
            expected.push_back(int16_t((lastR + stream[k + 1]) / 2));
            expected.push_back(stream[k]);
            expected.push_back(stream[k + 1]);
            lastL = stream[k], lastR = stream[k + 1];
        }
    } else {
        expected = stream;
    }
    bool drained = false;
    const Samples got = CloseDiskAudio(&drained);
    CHILD_EXPECT(drained);
    const Samples want = WithoutSilentFrames(expected);
    const Samples have = WithoutSilentFrames(got);
    CHILD_EXPECT_EQ(have.size(), want.size());
    CHILD_EXPECT(have == want);
    return 0;
}

TEST(MusicEndToEnd, TheDiskOutputHoldsTheStream) {
    for (bool fullRate : {false, true}) {
        SCOPED_TRACE(fullRate ? "44,100 Hz" : "22,050 Hz");
        TempDir dir;
        ChildOptions options;
        // A short wait between the disk output's buffers: it plays faster than real time.
        options.env = {{"SDL_AUDIODRIVER", "disk"},
                       {"SDL_DISKAUDIOFILE", dir.File("out.raw")},
                       {"SDL_DISKAUDIODELAY", "2"}};
        ChildResult r = RunInChild([fullRate] { return ThroughTheDisk(fullRate); }, options);
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
}

}  // namespace
