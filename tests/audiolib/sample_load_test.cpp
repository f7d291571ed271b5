// Sample loading: ADPCM frames decoded through the executor across loops and
// past the end of the table, and raw 16-bit samples loaded in place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "port/log/log.h"
#include "tests/audiolib/filter_rig.h"

namespace {

using zp2test::FilterRig;
using zp2test::Hex;
using zp2test::Loop;
using zp2test::TestSampleReads;

// The range is half open and empty while both are 0, so no address counts as in the pool. The
// globals outlast a test: one that sets them must put them back to 0.
uint32_t sPoolStart = 0, sPoolEnd = 0;

}  // namespace

// The PC effects pool, as the test places it.
extern "C" bool __wrap_zp2_pcsfx_has(uint32_t address) { return address >= sPoolStart && address < sPoolEnd; }

namespace {

// A sound with some shape to it, for the encoder.
std::vector<int16_t> Wave(size_t n, double scale = 9000) {
    std::vector<int16_t> s(n);
    // The two sines reach at most 1.4 times the scale and the sawtooth-like last term 400 more, so
    // the default scale stays within 13,000 and fits 16 bits. Nothing is random: each run encodes
    // the same samples.
    for (size_t k = 0; k < n; ++k)
        s[k] = int16_t(scale * std::sin(double(k) * 0.07) + 0.4 * scale * std::sin(double(k) * 0.31 + 1.0) +
                       double(int(k * 37 % 101) - 50) * 8);
    return s;
}

// What a voice must hand out: the samples to the loop end, then back to the
// loop start count times (or for ever), the last time running on to the end
// of the table, then silence.
std::vector<int16_t> Unrolled(const std::vector<int16_t>& decoded, std::optional<Loop> loop, size_t total) {
    std::vector<int16_t> out;
    // Stopping at the total is what ends a loop played for ever.
    auto take = [&](size_t from, size_t to) {
        for (size_t k = from; k < to && out.size() < total; ++k) out.push_back(decoded[k]);
    };
    if (loop && loop->count != 0) {
        take(0, loop->end);
        // Counting starts at 1 because the last return to the loop start is the take after this
        // loop. With {205, 650, 2} the result is 0 to 650, 205 to 650, then 205 to the table's
        // end. A negative count needs a loop that is not empty, or nothing would be added and this
        // would not end.
        for (int32_t wraps = 1; out.size() < total && (loop->count < 0 || wraps < loop->count); ++wraps)
            take(loop->start, loop->end);
        take(loop->start, decoded.size());
    } else {
        take(0, decoded.size());
    }
    // The takes never go past the total, so this can only fill up with silence.
    out.resize(total, 0);
    return out;
}

// The samples of pulls pulls of count samples each.
std::vector<int16_t> PullMany(FilterRig& rig, int pulls, int32_t count) {
    std::vector<int16_t> got;
    for (int k = 0; k < pulls; ++k) {
        // The pieces are joined in the order pulled, so samples lost or repeated between two pulls
        // show up when the whole is compared.
        std::vector<int16_t> piece = rig.Loaded(count);
        got.insert(got.end(), piece.begin(), piece.end());
    }
    return got;
}

// The port's log lines while it lives.
struct LogCapture {
    std::string text;
    LogCapture() {
        // The sink keeps the address of this object's string, so the object must stay where it is
        // while it is installed.
        Zp2SetLogSink([](const char* t, size_t n, void* user) { static_cast<std::string*>(user)->append(t, n); }, &text);
    }
    // Takes the sink out before the string dies; a later log line would otherwise be appended to a
    // dead string.
    ~LogCapture() { Zp2SetLogSink(nullptr, nullptr); }
    // A copy's destructor would take out the sink while the first object still counts on it.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
};

struct WaveCase {
    const char* name;
    std::optional<Loop> loop;
};
// A frame holds 16 samples: 37 and 205 lie inside one, 48 and 192 on an edge. The short loops are
// shorter than the larger chunks, so one pull has to wrap several times.
const WaveCase kWaveCases[] = {
    {"no loop", std::nullopt},
    {"short loop for ever, start inside a frame", Loop{37, 93, -1}},
    {"short loop for ever, start on a frame edge", Loop{48, 112, -1}},
    {"loop of one frame for ever", Loop{16, 32, -1}},
    {"long loop twice, start inside a frame", Loop{205, 650, 2}},
    {"long loop twice, start on a frame edge", Loop{192, 640, 2}},
};
// Sizes just below, at and just above the 16-sample frame, a single sample, a whole sub-frame, and
// the 320 samples a voice at the highest pitch pulls.
const int32_t kChunks[] = {1, 15, 16, 17, 160, 320};

TEST(AdpcmPull, HandsOutTheEncodersReconstructionWithTheLoopUnrolled) {
    const zp2test::AdpcmEncoded enc = zp2test::EncodeAdpcm(Wave(1000));
    // The loops with a count of 2 run out below 2,000 samples, so the comparison also covers the
    // silence after the table.
    constexpr size_t kTotal = 2700;
    for (const WaveCase& c : kWaveCases) {
        for (int32_t chunk : kChunks) {
            SCOPED_TRACE(std::string(c.name) + ", chunks of " + std::to_string(chunk));
            FilterRig rig;
            WaveTable* w = rig.bank.Adpcm(enc, c.loop);
            w->length += 4;  // not whole frames: the set-up rounds it down
            alLoadParam(rig.load, kFilterSetWaveTable, AudioWord(w));
            // The set-up writes the rounded length back into the table. The 4 extra bytes are less
            // than a 9-byte frame, so they drop out.
            EXPECT_EQ(w->length, int32_t(enc.bytes.size()));
            std::vector<int16_t> got;
            while (got.size() < kTotal) {
                std::vector<int16_t> piece = rig.Loaded(chunk);
                got.insert(got.end(), piece.begin(), piece.end());
            }
            // The last chunk may run over: with chunks of 17 the 159th pull ends at 2703.
            got.resize(kTotal);
            const std::vector<int16_t> want = Unrolled(enc.decoded, c.loop, kTotal);
            // Finding the first difference gives a failure one useful number instead of two dumps
            // of 2,700 samples.
            size_t first = 0;
            while (first < kTotal && got[first] == want[first]) ++first;
            EXPECT_EQ(first, kTotal) << "first difference at sample " << first;
            // A counted loop uses its count up: each return to the start takes one off until 0
            // lets the voice run on to the table's end.
            if (c.loop && c.loop->count > 0) {
                EXPECT_EQ(rig.load->loopCount, 0);
            }
        }
    }
}

TEST(AdpcmPull, AResetPlaysTheTableFromItsStartWithTheLoopCountReloaded) {
    const zp2test::AdpcmEncoded enc = zp2test::EncodeAdpcm(Wave(700));
    FilterRig rig;
    const Loop loop{205, 450, 2};
    WaveTable* w = rig.bank.Adpcm(enc, loop);
    alLoadParam(rig.load, kFilterSetWaveTable, AudioWord(w));
    // 1,440 samples go past both wraps, at 450 and at 695, and past the end of the table, so the
    // reset starts from a voice that has finished.
    for (int k = 0; k < 9; ++k) rig.Loaded(160);
    EXPECT_EQ(rig.load->loopCount, 0);
    alLoadParam(rig.load, kFilterReset, 0);
    EXPECT_EQ(rig.load->loopCount, 2);
    EXPECT_EQ(rig.load->readAddress, w->base);
    // The pulls after the reset must match a new voice's output, both wraps included; a count left
    // at 0 would skip the loop.
    const std::vector<int16_t> got = PullMany(rig, 10, 160);
    EXPECT_EQ(got, Unrolled(enc.decoded, loop, got.size()));
}

TEST(AdpcmPull, TheFirstPullOfAVoice) {
    const zp2test::AdpcmEncoded enc = zp2test::EncodeAdpcm(Wave(400));
    FilterRig rig(3);  // the sample read answers 3 bytes past an 8-byte boundary
    WaveTable* w = rig.bank.Adpcm(enc);
    alLoadParam(rig.load, kFilterSetWaveTable, AudioWord(w));
    int16_t out = 320;
    rig.Pull(rig.load, out, 160);
    // The decoder writes the 16 samples of its history first, so the new ones begin 32 bytes after
    // 320.
    EXPECT_EQ(out, 352);
    ASSERT_EQ(TestSampleReads().reads.size(), 1u);
    const auto read = TestSampleReads().reads[0];
    EXPECT_EQ(read.address, w->base);
    // 160 samples are 10 frames of 9 bytes.
    EXPECT_EQ(read.length, 90);
    EXPECT_EQ(read.state, zp2test::kTestSampleState);
    // The codebook starts 8 bytes into the book, after its two counts. The load has to begin on an
    // 8-byte boundary, so it takes the 3 bytes before the data as well: 3 + 90 = 93, rounded up to
    // 96. The decoder then starts reading at 3 to step over them.
    const std::vector<std::string> want = {
        "LoadCodebook bytes=128 from=" + Hex(w->book + 8),
        "SetBuffer in=0x0 out=0x0 bytes=96",
        "LoadBuffer from=" + Hex(rig.last[2].w1),
        "SetBuffer in=0x3 out=0x140 bytes=320",
        "DecodeAdpcm first state=" + Hex(rig.load->adpcmState),
    };
    EXPECT_EQ(rig.Texts(), want);
    // The words as the console's list has them, fields nobody reads included.
    ASSERT_EQ(rig.last.size(), 5u);
    const uint32_t words[] = {0x0B000080, 0x08000000, 0x04000000, 0x08000003, 0x01010000};
    for (size_t k = 0; k < 5; ++k) EXPECT_EQ(rig.last[k].w0, words[k]) << k;
    EXPECT_EQ(rig.last[1].w1, 96u);
    // The upper half is the output address and the lower half the byte count; both happen to be
    // 0x140 here, 320 bytes being 160 samples.
    EXPECT_EQ(rig.last[3].w1, 0x01400140u);
    EXPECT_EQ(rig.last[2].w1 % 8, 0u);
    // The load starts 3 bytes before the copy the read answered with.
    EXPECT_EQ(std::memcmp(AudioPtr<uint8_t>(rig.last[2].w1 + 3), enc.bytes.data(), 90), 0);
    EXPECT_EQ(rig.load->first, 0);
    // 160 samples end on a frame edge, so the next pull has nothing left over to hand out.
    EXPECT_EQ(rig.load->usedInFrame, 0);
    EXPECT_EQ(rig.load->readAddress, w->base + 90);
    EXPECT_EQ(rig.load->samplePos, 160);
}

TEST(AdpcmPull, ASoundShorterThanThePullEndsInSilence) {
    const zp2test::AdpcmEncoded enc = zp2test::EncodeAdpcm(Wave(48));
    ASSERT_EQ(enc.bytes.size(), 27u);
    FilterRig rig;
    WaveTable* w = rig.bank.Adpcm(enc);
    alLoadParam(rig.load, kFilterSetWaveTable, AudioWord(w));
    zp2test::PokeDmem(0, std::vector<int16_t>(1024, 0x5555));  // stale samples to be cleared
    int16_t out = 320;
    rig.Pull(rig.load, out, 160);
    // Only the table's 3 frames are decoded, 96 bytes. The clear begins after the 32 bytes of
    // history and these 96, at 320 + 128 = 0x1C0, and covers the remaining 112 samples, 224 bytes.
    const std::vector<std::string> want = {
        "LoadCodebook bytes=128 from=" + Hex(w->book + 8),
        "SetBuffer in=0x0 out=0x0 bytes=32",
        "LoadBuffer from=" + Hex(w->base & ~7u),
        "SetBuffer in=" + Hex(w->base & 7) + " out=0x140 bytes=96",
        "DecodeAdpcm first state=" + Hex(rig.load->adpcmState),
        "ClearBuffer at=0x1C0 bytes=224",
    };
    EXPECT_EQ(rig.Texts(), want);
    // The read is cut to what the table holds; a full pull would have asked for 90 bytes, 63 of
    // them past the end.
    EXPECT_EQ(TestSampleReads().reads.at(0).length, 27);
    std::vector<int16_t> got = zp2test::PeekDmem(uint16_t(out), 160);
    std::vector<int16_t> wantSamples(enc.decoded.begin(), enc.decoded.end());
    wantSamples.resize(160, 0);
    EXPECT_EQ(got, wantSamples);

    // Held past its end the voice stays silent, its read address moving on.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(rig.Loaded(160), std::vector<int16_t>(160, 0)) << k;
    // The first pull also counts for the full 90 bytes, though it read just 27.
    EXPECT_EQ(rig.load->readAddress, w->base + 4 * 90);
}

TEST(AdpcmPull, AHalfUsedFrameGoesOnFromItsHistory) {
    const zp2test::AdpcmEncoded enc = zp2test::EncodeAdpcm(Wave(200));
    FilterRig rig;
    alLoadParam(rig.load, kFilterSetWaveTable, AudioWord(rig.bank.Adpcm(enc)));
    // Takes 10 of the first frame's 16 samples and leaves 6 for the next pull.
    rig.Loaded(10);
    int16_t out = 320;
    rig.Pull(rig.load, out, 10);
    // The 6 samples left are the end of the history the decoder writes at 320, so the output
    // starts 10 samples, 20 bytes, into it.
    EXPECT_EQ(out, 320 + 20) << "past the 10 samples of the frame already handed out";
    EXPECT_EQ(rig.Texts()[1], "SetBuffer in=0x0 out=0x0 bytes=16") << "one more frame (9 bytes)";
    // 6 samples came from the old frame and 4 from the new one.
    EXPECT_EQ(rig.load->usedInFrame, 4);
}

TEST(AdpcmPull, NothingForNoSamples) {
    FilterRig rig;
    alLoadParam(rig.load, kFilterSetWaveTable, AudioWord(rig.bank.Adpcm(zp2test::EncodeAdpcm(Wave(64)))));
    int16_t out = 320;
    rig.Pull(rig.load, out, 0);
    EXPECT_TRUE(rig.last.empty());
    EXPECT_EQ(out, 320);
}

TEST(AdpcmPull, EachLoopPieceIsDecodedFromTheLoopStateAndJoined) {
    const zp2test::AdpcmEncoded enc = zp2test::EncodeAdpcm(Wave(300));
    FilterRig rig;
    WaveTable* w = rig.bank.Adpcm(enc, Loop{40, 100, 2});
    alLoadParam(rig.load, kFilterSetWaveTable, AudioWord(w));
    // The loop start, 40, lies in the frame of samples 32 to 47. The loop state holds that whole
    // decoded frame, 32 bytes, so that a wrap can go on from inside it.
    EXPECT_EQ(std::memcmp(AudioPtr(rig.load->loopState), &enc.decoded[32], 32), 0);
    int16_t out = 320;
    rig.Pull(rig.load, out, 160);  // 100 to the loop end, then 60 of the loop
    int moves = 0, loops = 0;
    const auto commands = zp2test::DecodeAudioList(rig.last);
    for (size_t k = 0; k < commands.size(); ++k) {
        const auto& c = commands[k];
        moves += c.name == "MoveData";
        if (c.name == "SetLoop") {
            EXPECT_EQ(rig.last[k].w0, 0x0F000000u);
            ++loops;
            EXPECT_EQ(uint32_t(c.args[0]), rig.load->loopState);
        }
        // From the first SetLoop on, a decode must take its history from the loop state; with the
        // voice's own state it would go on from the samples at the loop end.
        if (c.name == "DecodeAdpcm" && loops > 0) {
            EXPECT_EQ(c.flags, "loop");
        }
    }
    // The second piece is decoded to a place of its own and moved once to follow the first.
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(loops, 1);
    EXPECT_EQ(rig.load->loopCount, 1) << "2 becomes 1 at the first wrap";
    // 60 samples into the loop, counted from its start at 40.
    EXPECT_EQ(rig.load->samplePos, 100);
    // The piece starts 8 samples into its frame, so it ends 68 samples after that frame's start:
    // four frames and 4 samples.
    EXPECT_EQ(rig.load->usedInFrame, (60 + 8) & 15);
}

// The line about a bad loop comes once per wave table, by its address: tables
// of these tests get addresses no other test's arena can take.
WaveTable* KeptApart(const WaveTable* w) {
    // Being static, the arena lives until the process ends, so its addresses are not given out
    // again to a later rig.
    static zp2test::LowArena kept(1 << 16);
    // Only the table itself is copied. Its loop, book and wave data stay in the rig's arena, so
    // the copy can be played no longer than the rig lives.
    WaveTable* copy = kept.New<WaveTable>();
    *copy = *w;
    return copy;
}

// Loops whose end does not come after their start play as no loop at all.
TEST(AdpcmPull, ALoopThatDoesNotEndAfterItsStartIsNoLoop) {
    const zp2test::AdpcmEncoded enc = zp2test::EncodeAdpcm(Wave(400));
    struct Case {
        const char* name;
        Loop loop;
    };
    const Case cases[] = {{"end at the start", {100, 100, -1}}, {"end before the start", {300, 100, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        FilterRig rig;
        WaveTable* w = KeptApart(rig.bank.Adpcm(enc, c.loop));
        alLoadParam(rig.load, kFilterSetWaveTable, AudioWord(w));
        // 640 samples from a table of 400, so the end of the table and the silence after it are
        // compared too.
        const std::vector<int16_t> got = PullMany(rig, 4, 160);
        alLoadParam(rig.load, kFilterReset, 0);
        EXPECT_EQ(rig.load->loopCount, 0);
        // Setting the same table a second time must not log again; the whole log is compared with
        // one line below.
        alLoadParam(rig.load, kFilterSetWaveTable, AudioWord(w));
        EXPECT_EQ(got, Unrolled(enc.decoded, std::nullopt, got.size()));
        const std::string line = "[zp2] audio: wave table " + Hex(AudioWord(w)) + " loops from sample " +
                                 std::to_string(c.loop.start) + " to " + std::to_string(c.loop.end) +
                                 "; it plays without the loop\n";
        EXPECT_EQ(log.text, line) << "once per table";
    }
}

TEST(Raw16Pull, ALoopThatDoesNotEndAfterItsStartIsNoLoop) {
    LogCapture log;
    FilterRig rig;
    const std::vector<int16_t> samples = Wave(200);
    WaveTable* w = KeptApart(rig.bank.Raw(samples, Loop{50, 50, -1}));
    alLoadParam(rig.load, kFilterSetWaveTable, AudioWord(w));
    const std::vector<int16_t> got = PullMany(rig, 2, 160);
    alLoadParam(rig.load, kFilterReset, 0);
    std::vector<int16_t> want = samples;
    want.resize(320, 0);
    EXPECT_EQ(got, want);
    EXPECT_EQ(rig.load->loopCount, 0);
    EXPECT_NE(log.text.find("loops from sample 50 to 50"), std::string::npos) << log.text;
    // The first line break is also the last character, so there is just one line.
    EXPECT_EQ(log.text.find('\n'), log.text.size() - 1) << "one line";
}

TEST(Raw16Pull, SamplesInThePoolAreReadInPlaceOthersThroughTheSampleRead) {
    const std::vector<int16_t> samples = Wave(300);
    for (bool inPool : {true, false}) {
        SCOPED_TRACE(inPool ? "pool" : "ROM");
        FilterRig rig(inPool ? -1 : 6);
        auto* data = rig.arena.New<uint8_t>(1024);
        // The pool is laid exactly over the block that holds the samples. In the other round it
        // stays empty, so the same kind of address has to go through the sample read.
        if (inPool) {
            sPoolStart = AudioWord(data);
            sPoolEnd = sPoolStart + 1024;
        }
        WaveTable* w = rig.bank.Raw(samples, std::nullopt, data);
        alLoadParam(rig.load, kFilterSetWaveTable, AudioWord(w));
        EXPECT_EQ(rig.load->header.pull, AudioRoutineWord(alRaw16Pull));
        std::vector<int16_t> got = rig.Loaded(160);
        got.resize(160);
        EXPECT_EQ(got, std::vector<int16_t>(samples.begin(), samples.begin() + 160));
        EXPECT_EQ(TestSampleReads().reads.size(), inPool ? 0u : 1u);
        if (!inPool) {
            EXPECT_EQ(TestSampleReads().reads[0].address, w->base);
            EXPECT_EQ(TestSampleReads().reads[0].length, 320);
        }
        // A later rig may get the same addresses, and its tables would then be taken for pool
        // data.
        sPoolStart = sPoolEnd = 0;
    }
}

TEST(Raw16Pull, AnUnalignedReadLoadsFromTheWordBelowAndMovesTheOutput) {
    const std::vector<int16_t> samples = Wave(100);
    FilterRig rig(6);  // the read answers an address ending in binary 110
    WaveTable* w = rig.bank.Raw(samples);
    alLoadParam(rig.load, kFilterSetWaveTable, AudioWord(w));
    int16_t out = 320;
    rig.Pull(rig.load, out, 21);
    // The load starts 6 bytes before the samples, so they land 6 bytes after 320.
    EXPECT_EQ(out, 326);
    const auto texts = rig.Texts();
    ASSERT_EQ(texts.size(), 2u);
    // 2 * 21 + 14 is 56, already a multiple of 8. The 6 bytes skipped and the 42 of the samples
    // need 48, so the load covers them.
    EXPECT_EQ(texts[0], "SetBuffer in=0x140 out=0x0 bytes=56") << "(2n + 14) rounded down to 8";
    EXPECT_EQ(rig.last[1].w1 % 8, 0u);
    EXPECT_EQ(texts[1], "LoadSwapped16 from=" + Hex(rig.last[1].w1));
    EXPECT_EQ(rig.last[1].w0, 0x80000000u);
    EXPECT_EQ(zp2test::PeekDmem(uint16_t(out), 21), std::vector<int16_t>(samples.begin(), samples.begin() + 21));
}

TEST(Raw16Pull, LoopPiecesFollowEachOtherWithoutGapOrOverlap) {
    const std::vector<int16_t> samples = Wave(400);
    for (int misalign : {-1, 0, 2, 6}) {
        for (int32_t chunk : kChunks) {
            // Loops of 17 and 32 samples wrap many times within a large chunk; 17 samples are 34
            // bytes, so those pieces end off the 8-byte boundary. The third loop ends after 996
            // samples in all and the rest must be silence.
            for (Loop loop : {Loop{30, 47, -1}, Loop{64, 96, -1}, Loop{101, 399, 2}}) {
                SCOPED_TRACE("misalign " + std::to_string(misalign) + ", chunk " + std::to_string(chunk) +
                             ", loop from " + std::to_string(loop.start));
                FilterRig rig(misalign);
                alLoadParam(rig.load, kFilterSetWaveTable, AudioWord(rig.bank.Raw(samples, loop)));
                std::vector<int16_t> got;
                while (got.size() < 1600) {
                    std::vector<int16_t> piece = rig.Loaded(chunk);
                    got.insert(got.end(), piece.begin(), piece.end());
                }
                got.resize(1600);
                const std::vector<int16_t> want = Unrolled(samples, loop, 1600);
                size_t first = 0;
                while (first < got.size() && got[first] == want[first]) ++first;
                EXPECT_EQ(first, got.size()) << "first difference at sample " << first;
            }
        }
    }
}

// A voice at the highest pitch pulls 320 samples a sub-frame; its loop pieces
// must stay clear of the main outputs, which hold the voices mixed before it.
TEST(LoadFilter, LoopPiecesStayBelowTheMainOutputs) {
    const zp2test::AdpcmEncoded enc = zp2test::EncodeAdpcm(Wave(400));
    // The guard stands in for the main outputs from 0x440. 320 samples written from 0x140 end at
    // 0x3C0, which leaves 128 bytes for the decoder's history, misaligned loads and the joining of
    // pieces.
    const std::vector<int16_t> guard(160, 0x2929);
    for (bool adpcm : {true, false}) {
        // The one-sample loop is the extreme: nearly every sample of a pull is a piece of its own.
        for (Loop loop : {Loop{15, 17, -1}, Loop{0, 1, -1}, Loop{37, 93, -1}, Loop{10, 390, -1}, Loop{3, 300, -1}}) {
            SCOPED_TRACE(std::string(adpcm ? "ADPCM" : "raw") + ", loop from " + std::to_string(loop.start) + " to " +
                         std::to_string(loop.end));
            FilterRig rig(adpcm ? -1 : 6);
            WaveTable* w = adpcm ? rig.bank.Adpcm(enc, loop) : rig.bank.Raw(Wave(400), loop);
            alLoadParam(rig.load, kFilterSetWaveTable, AudioWord(w));
            for (int k = 0; k < 6; ++k) {
                zp2test::PokeDmem(0x440, guard);
                // 317 is 13 more than a multiple of 16, so the pulls begin at changing places
                // within a frame and a loop.
                rig.Loaded(k % 2 ? 320 : 317);
                ASSERT_EQ(zp2test::PeekDmem(0x440, 160), guard) << "pull " << k;
            }
        }
    }
}

TEST(Raw16Pull, EachReadAsksForTheBytesOfItsPiece) {
    FilterRig rig;
    WaveTable* w = rig.bank.Raw(Wave(400), Loop{30, 47, -1});
    alLoadParam(rig.load, kFilterSetWaveTable, AudioWord(w));
    rig.Loaded(64);  // 47 to the loop end, then 17 of the loop
    const auto& reads = TestSampleReads().reads;
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].address, w->base);
    // Lengths are in bytes, 2 for each sample: 47 samples, then 17. The second read starts at the
    // loop start, 30 samples or 60 bytes into the table.
    EXPECT_EQ(reads[0].length, 94);
    EXPECT_EQ(reads[1].address, w->base + 60);
    EXPECT_EQ(reads[1].length, 34);
    // 30 + 17 puts the voice exactly at the loop end. It stays there: the return to the start
    // belongs to the next pull.
    EXPECT_EQ(rig.load->samplePos, 47);
    EXPECT_EQ(rig.load->readAddress, w->base + 94);
}

TEST(Raw16Pull, PastTheEndOfTheTableIsSilence) {
    const std::vector<int16_t> samples = Wave(50);
    FilterRig rig;
    WaveTable* w = rig.bank.Raw(samples);
    alLoadParam(rig.load, kFilterSetWaveTable, AudioWord(w));
    zp2test::PokeDmem(0, std::vector<int16_t>(1024, 0x5555));
    std::vector<int16_t> got = rig.Loaded(80);
    std::vector<int16_t> want = samples;
    want.resize(80, 0);
    EXPECT_EQ(got, want);
    // The clear starts after the 50 samples, 100 bytes, which themselves start at the misalignment
    // of the wave data. The 30 samples missing from 80 make 60 bytes.
    EXPECT_EQ(rig.Texts().back(), "ClearBuffer at=" + Hex(320 + (w->base & 7) + 100) + " bytes=60");
    EXPECT_EQ(rig.Loaded(80), std::vector<int16_t>(80, 0));
    EXPECT_EQ(rig.Texts().size(), 1u) << "only the clear";
    // Two pulls of 80 samples move the address 160 bytes each, past the end of the table as well.
    EXPECT_EQ(rig.load->readAddress, w->base + 320);
}

// A voice given no wave table, or an ADPCM table without its book (what the
// bank set-up leaves of an offset to nowhere), plays silence and reads
// nothing of the table; the bookless table is told of once.
TEST(LoadFilter, NoTableOrNoBookPlaysSilence) {
    struct Case {
        const char* name;
        bool rawFirst;  // the voice played a raw table before, so has the raw pull
        bool bookless;  // else no table at all
    };
    const Case cases[] = {
        {"no table", false, false},
        {"no table after a raw one", true, false},
        {"ADPCM without a book", false, true},
        {"ADPCM without a book after a raw one", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        FilterRig rig;
        if (c.rawFirst) {
            // The raw table leaves its own pull and a loop with a count of 7 in the filter, both
            // of which must be gone once the next table is set.
            alLoadParam(rig.load, kFilterSetWaveTable, AudioWord(rig.bank.Raw(Wave(64), Loop{3, 40, 7})));
            rig.Loaded(32);
        }
        WaveTable* w = c.bookless ? KeptApart(rig.bank.Adpcm(zp2test::EncodeAdpcm(Wave(400)), Loop{16, 200, -1}))
                                  : nullptr;
        if (w) w->book = 0;
        // The raw table may already have been read, so the check below is against this number and
        // not against 0.
        const size_t reads = TestSampleReads().reads.size();
        // The second round sets the same table again: it must stay silent and add no second line
        // to the log.
        for (int twice = 0; twice < 2; ++twice) {
            alLoadParam(rig.load, kFilterSetWaveTable, AudioWord(w));
            // A table without its book is treated as no table at all, although its address was
            // passed in.
            EXPECT_EQ(rig.load->waveTable, 0u);
            EXPECT_EQ(rig.load->loopCount, 0);
            EXPECT_EQ(rig.load->codebookBytes, 0);
            alLoadParam(rig.load, kFilterReset, 0);
            zp2test::PokeDmem(0, std::vector<int16_t>(1024, 0x5555));  // stale samples to be cleared
            for (int32_t count : {160, 17}) {
                EXPECT_EQ(rig.Loaded(count), std::vector<int16_t>(size_t(count), 0)) << count;
                const std::vector<std::string> clear = {"ClearBuffer at=0x140 bytes=" + std::to_string(2 * count)};
                EXPECT_EQ(rig.Texts(), clear);
            }
            EXPECT_EQ(TestSampleReads().reads.size(), reads) << "nothing read";
        }
        const std::string line =
            w ? "[zp2] audio: wave table " + Hex(AudioWord(w)) + " is ADPCM without a codebook; it plays as silence\n"
              : "";
        EXPECT_EQ(log.text, line);
    }
}

// The book's counts as the bank set-up reads them: a negative one means none.
TEST(LoadFilter, CodebookBytesFromTheBooksCounts) {
    struct Case {
        int32_t order, predictors, bytes;
    };
    // The size is 16 bytes times order times predictors: 2 and 4 give 128. -2 and -3 would
    // multiply to a positive 96, so each count has to be checked by itself. The last pair gives 2
    // to the power 64, too much even for 64 bits, and must end at the largest int32_t instead of
    // wrapping round.
    const Case cases[] = {
        {2, 4, 128}, {2, 1, 32}, {0, 4, 0}, {-2, -3, 0}, {-2, 4, 0}, {0x40000000, 0x40000000, INT32_MAX},
    };
    for (const Case& c : cases) {
        FilterRig rig;
        WaveTable* w = KeptApart(rig.bank.Adpcm(zp2test::EncodeAdpcm(Wave(64))));
        auto* book = AudioPtr<AdpcmBook>(w->book);
        book->order = c.order;
        book->predictors = c.predictors;
        alLoadParam(rig.load, kFilterSetWaveTable, AudioWord(w));
        EXPECT_EQ(rig.load->codebookBytes, c.bytes) << c.order << " x " << c.predictors;
    }
}

TEST(LoadFilter, ANewFilterAndItsWaveTables) {
    FilterRig rig;
    EXPECT_EQ(rig.load->header.kind, kFilterLoad);
    EXPECT_EQ(rig.load->header.pull, AudioRoutineWord(alAdpcmPull));
    EXPECT_EQ(rig.load->header.param, AudioRoutineWord(alLoadParam));
    EXPECT_EQ(rig.load->sampleReadState, zp2test::kTestSampleState);
    EXPECT_EQ(rig.load->first, 1);
    EXPECT_EQ(rig.load->readAddress, 0u);
    EXPECT_EQ(rig.load->adpcmState, rig.heap->base);
    // The ADPCM state before it takes 32 bytes, one decoded frame of 16 samples.
    EXPECT_EQ(rig.load->loopState, rig.heap->base + 32);

    // A raw table, then an ADPCM one: each brings its own pull and loop.
    WaveTable* raw = rig.bank.Raw(Wave(64), Loop{3, 40, 7});
    alLoadParam(rig.load, kFilterSetWaveTable, AudioWord(raw));
    EXPECT_EQ(rig.load->header.pull, AudioRoutineWord(alRaw16Pull));
    EXPECT_EQ(rig.load->loopStart, 3u);
    EXPECT_EQ(rig.load->loopEnd, 40u);
    EXPECT_EQ(rig.load->loopCount, 7);
    WaveTable* adpcm = rig.bank.Adpcm(zp2test::EncodeAdpcm(Wave(64)));
    alLoadParam(rig.load, kFilterSetWaveTable, AudioWord(adpcm));
    EXPECT_EQ(rig.load->header.pull, AudioRoutineWord(alAdpcmPull));
    // The table has no loop, so the raw table's 3, 40 and 7 must be cleared or the voice would
    // wrap at a sample that means nothing here.
    EXPECT_EQ(rig.load->loopStart, 0u);
    EXPECT_EQ(rig.load->loopEnd, 0u);
    EXPECT_EQ(rig.load->loopCount, 0);
    EXPECT_EQ(rig.load->codebookBytes, 16 * 2 * zp2test::kAdpcmTestPredictors);
    EXPECT_EQ(rig.load->readAddress, adpcm->base);

    // Another type keeps the pull and the loop it had.
    WaveTable* other = rig.bank.Raw(Wave(16), Loop{1, 9, 4});
    // The order matters: the table is set once as raw, then an ADPCM table takes over, and only
    // then does it come back with type 2. The pull found afterwards is therefore the ADPCM one,
    // not that of its own first setting, while the table and the read address are still taken
    // over.
    alLoadParam(rig.load, kFilterSetWaveTable, AudioWord(other));
    other->type = 2;
    alLoadParam(rig.load, kFilterSetWaveTable, AudioWord(rig.bank.Adpcm(zp2test::EncodeAdpcm(Wave(64)))));
    alLoadParam(rig.load, kFilterSetWaveTable, AudioWord(other));
    EXPECT_EQ(rig.load->header.pull, AudioRoutineWord(alAdpcmPull));
    EXPECT_EQ(rig.load->waveTable, AudioWord(other));
    EXPECT_EQ(rig.load->readAddress, other->base);

    // Codes other than reset and set wave table change nothing.
    const LoadFilter before = *rig.load;
    // The whole filter is compared byte for byte, so a change to a field not named in this test
    // would be noticed too.
    for (int32_t code : {1, 3, 6, 7, 8, 9, 11}) alLoadParam(rig.load, code, 0x1234);
    EXPECT_EQ(std::memcmp(&before, rig.load, sizeof before), 0);
}

}  // namespace
