// The audio driver on the synthetic ROM: start-up, the samples each frame
// renders, the frame's order, the sample cache and the command list's bound.
#include <gtest/gtest.h>

#include <cstring>

#include "audiolib/synth.h"
#include "game/core/core.h"
#include "game/sound/driver.h"
#include "game/sound/sound.h"
#include "port/romdata/romdata.h"
#include "port/ultra/retrace.h"
#include "tests/game/sound/audio_fixture.h"
#include "tests/support/call_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/dma_spy.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "tests/support/log_capture.h"
#include "zp2_data.h"

// Drives the game's audio driver through start-up, frames and sample reads, and checks the state
// it leaves in the game's globals. The tests run through InChild, and StartUp installs a ROM and
// runs func_8005C0BC, the start-up under test. After that func_8005C688 builds a frame's samples
// and command list, and func_8005C538 queues the buffer built one frame earlier and advances the
// counters, so the order of these two calls matters. func_8005BDF0 and func_8005C010 are also
// called directly to fill and age the sample cache. The watches below record the arguments of four
// driver calls, which Args reads back in call order.
ZP2_WATCH(u32, func_8004D4A8, (s32 size), (size))
ZP2_WATCH(void, func_8007EA18, (uint32_t player, int32_t channel, int32_t priority), (player, channel, priority))
ZP2_WATCH(int32_t, func_80086848, (uint32_t buffer, uint32_t bytes), (buffer, bytes))
ZP2_WATCH(void, func_8007DAA4, (uint32_t globals, uint32_t config), (globals, config))

namespace {

using zp2test::ChildChecks;
using zp2test::WatchedCalls;

// Picks argument k of each recorded call and widens it to int64_t, so that signed, unsigned and
// address arguments can all be compared with one vector type. The result keeps call order, and
// comparing whole vectors therefore also catches a missing or an extra call.
std::vector<int64_t> Args(const std::string& name, size_t k = 0) {
    std::vector<int64_t> out;
    for (const auto& c : WatchedCalls(name)) out.push_back(int64_t(c.args[k]));
    return out;
}

// The body's return value comes back as the exit code, so a body returns check.Failures() and zero
// means that it passed. On a failure the captured error text is attached to the expectation.
void InChild(const std::function<int()>& body) {
    auto r = zp2test::RunGameThread(body);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The volumes must be in D_80182EA8 before func_8005C0BC runs, because it copies them into the
// driver's own globals. The three values differ, so a mix-up between effects, music and speech
// would show. A test that needs another output rate or ROM must also arrange it before this call.
void StartUp(const zp2test::SyntheticRom& rom = audiotest::AudioRom()) {
    audiotest::Install(rom);
    D_80182EA8.effectsVolume = 0x8000;
    D_80182EA8.musicVolume = 0xC000;
    D_80182EA8.speechVolume = 0x4000;
    func_8005C0BC();
}

TEST(AudioStartUp, AllocatesConfiguresAndTakesTheSavedVolumes) {
    InChild([] {
        ChildChecks check;
        zp2test::ClearWatchedCalls();
        // Fills the sound slots with ones so that the later checks can tell a field that start-up
        // writes from one it leaves alone: handle and state must become 0, while sound must still
        // read 0xFFFF.
        std::memset(D_80180908, 0xFF, sizeof(D_80180908));
        StartUp();
        check.Case("allocations in order");
        // The 20000 is the command list's area, and the three 2048s are the output buffers that
        // frames rotate through. Both order and size count here, since the whole vector is
        // compared.
        std::vector<int64_t> want = {46080, 20000, 64, 64, 2048, 2048, 2048, 0xB0, 0xB0};
        for (int i = 0; i < 95; ++i) want.push_back(768);  // the sample cache, as the synthesizer asks
        want.push_back(14336);
        want.push_back(16);  // one row
        CHILD_CHECK(check, Args("func_8004D4A8") == want);

        check.Case("synthesizer configuration");
        const auto* c = GamePtr<SynthConfig>(GameWord(D_8017F3D8));
        CHILD_CHECK_EQ(check, c->maxVVoices, 44);
        CHILD_CHECK_EQ(check, c->maxPVoices, 36);
        CHILD_CHECK_EQ(check, c->maxUpdates, 256);
        // The configuration holds 32-bit game addresses, so the host function's pointer has to
        // pass through GameWord before it can be compared.
        CHILD_CHECK_EQ(check, c->dmaNew, GameWord(reinterpret_cast<const void*>(&func_8005BF64)));
        CHILD_CHECK_EQ(check, c->heap, GameWord(D_8017F378));
        CHILD_CHECK_EQ(check, c->outputRate, 22050);
        CHILD_CHECK_EQ(check, c->fxType, 6);
        CHILD_CHECK_EQ(check, c->params, GameWord(D_80092AB0));
        CHILD_CHECK(check, Args("func_8007DAA4", 1) == std::vector<int64_t>{GameWord(D_8017F3D8)});
        // At 22050 samples a second, a sixtieth of a second is 367.5 samples. The next multiple of
        // 16 is 368, and the smaller size is 16 below it.
        CHILD_CHECK_EQ(check, D_801808E0, 368);
        CHILD_CHECK_EQ(check, D_801808E4, 352);
        // Everything the start-up made fits the audio heap.
        CHILD_CHECK(check, D_8017F378[1] <= D_8017F378[0] + D_8017F378[2]);

        check.Case("channel priorities 16 - i");
        CHILD_CHECK_EQ(check, WatchedCalls("func_8007EA18").size(), 16);
        for (int i = 0; i < 16; ++i) {
            CHILD_CHECK_EQ(check, WatchedCalls("func_8007EA18")[size_t(i)].args[1], i);
            CHILD_CHECK_EQ(check, WatchedCalls("func_8007EA18")[size_t(i)].args[2], 16 - i);
        }

        check.Case("banks, instrument and players");
        CHILD_CHECK_EQ(check, D_800927EC, GameLoad32(D_801808F0 + 4));
        CHILD_CHECK_EQ(check, D_800927F4, GameLoad32(D_801808F4 + 4));
        // Follows the loaded data one pointer at a time: the bank comes from offset 4 of the file,
        // the instrument from offset 12 of that bank, and the sound count from offset 14 of the
        // instrument.
        CHILD_CHECK_EQ(check, D_801808DC, GameLoad32(D_800927F4 + 12));
        CHILD_CHECK_EQ(check, *GamePtr<s16>(D_801808DC + 14), 1);  // the instrument's one sound
        CHILD_CHECK_EQ(check, gZp2SongRows, 1);

        check.Case("volumes, fades and the sound slots");
        CHILD_CHECK_EQ(check, D_80092804, 0xC000);
        CHILD_CHECK_EQ(check, D_80092830, 0x8000);
        CHILD_CHECK_EQ(check, D_80092834, 0x4000);
        CHILD_CHECK_EQ(check, D_80092838, 1);
        CHILD_CHECK_EQ(check, D_80092818, 546);
        CHILD_CHECK_EQ(check, D_8009281C, 0x10000);
        for (int i = 0; i < 28; ++i) {
            CHILD_CHECK_EQ(check, D_80180908[i].handle, 0u);
            CHILD_CHECK_EQ(check, D_80180908[i].state, 0);
            CHILD_CHECK_EQ(check, D_80180908[i].sound, 0xFFFF);  // only the state half
            CHILD_CHECK_EQ(check, D_80180908[i].index, -1);
        }
        return check.Failures();
    });
}

TEST(AudioStartUp, AnotherOutputRateSetsTheFrameSizes) {
    InChild([] {
        ChildChecks check;
        // Set before StartUp because the frame sizes are worked out there. 32000 / 60 is 533.3,
        // which rounds up to 544, a multiple of 16, and 544 - 16 is 528.
        audiotest::gRate = 32000;
        StartUp();
        CHILD_CHECK_EQ(check, D_801808E0, 544);
        CHILD_CHECK_EQ(check, D_801808E4, 528);
        CHILD_CHECK_EQ(check, GamePtr<SynthConfig>(GameWord(D_8017F3D8))->outputRate, 32000);
        return check.Failures();
    });
}

TEST(AudioStartUp, AMusicTableEndingAtTheRomsEndIsRead) {
    InChild([] {
        ChildChecks check;
        zp2test::SyntheticRom rom = audiotest::AudioRom();
        // The table's 24 bytes finish exactly on the ROM's last byte, so a bounds check that is
        // one byte too strict would refuse it.
        const u32 table = zp2test::kSyntheticRomSize - 24;
        std::vector<uint8_t> t(24, 0);
        // The count is a big-endian word, so a 1 in its fourth byte means one row.
        t[3] = 1;
        rom.PutRom(table, t);
        // Redirects the word the driver takes the table's address from. This is done on the test's
        // own ROM object, before StartUp installs it.
        rom.Put32(0x8004B680, table);
        StartUp(rom);
        CHILD_CHECK_EQ(check, gZp2SongRows, 1);
        return check.Failures();
    });
}

TEST(AudioStartUp, AMusicTablePastTheRomsEndIsNotRead) {
    InChild([] {
        ChildChecks check;
        zp2test::LogCapture log;
        zp2test::ClearWatchedCalls();
        // At 16 bytes a row, 0x10000000 rows come to exactly 2^32 bytes, which wraps to 0 in
        // 32-bit arithmetic. A size check done in 32 bits would let this table through.
        StartUp(audiotest::AudioRom({}, 0x10000000));  // 4 GiB of rows
        CHILD_CHECK_EQ(check, gZp2SongRows, 0);
        // The last allocation is the one that precedes the rows at a normal start-up, so no memory
        // was asked for the refused table.
        CHILD_CHECK_EQ(check, Args("func_8004D4A8").back(), 14336);
        CHILD_CHECK(check, log.Text().find("[zp2] music: the ROM's music table of 268435456 rows does not fit") !=
                               std::string::npos);
        return check.Failures();
    });
}

// Samples a frame renders, by the samples still queued when it began.
TEST(AudioFrame, SamplesFollowWhatIsQueued) {
    InChild([] {
        ChildChecks check;
        StartUp();
        func_8005C688();
        const struct {
            int64_t queued;
            s32 samples;
        } cases[] = {{0, 416}, {24, 400}, {25, 384}, {72, 352}, {73, 352}, {1000, 352}};
        for (const auto& c : cases) {
            check.Case("queued " + std::to_string(c.queued));
            audiotest::gQueuedSamples = c.queued;
            func_8005C538(0);
            // Read after func_8005C538, which advances the counter, and before the build, so that
            // i names the buffer this build fills.
            const s32 i = D_800927E0 % 3;
            func_8005C688();
            CHILD_CHECK_EQ(check, D_800927FC, c.queued);
            CHILD_CHECK_EQ(check, D_800927D0[i], c.samples);
            CHILD_CHECK_EQ(check, D_801808E8, D_8017F438[i]);
        }

        check.Case("an end on an 8,192-byte boundary");
        audiotest::gQueuedSamples = 0;
        func_8005C538(0);
        const s32 i = D_800927E0 % 3;
        const u32 base = zp2test::TestWord(0);
        // An empty queue gives 416 samples, or 1664 bytes at 4 bytes each. The padding moves the
        // buffer so that its end falls on a multiple of 8192; the outer remainder turns a padding
        // of 8192 into 0 when the end is already there. The frame must then render 16 samples
        // more, 432.
        D_8017F438[i] = base + (8192 - (base + 1664) % 8192) % 8192;
        func_8005C688();
        CHILD_CHECK_EQ(check, D_800927D0[i], 432);
        return check.Failures();
    });
}

TEST(AudioFrame, NothingBeforeTheFirstBuildThenTheRotation) {
    InChild([] {
        ChildChecks check;
        StartUp();
        zp2test::ClearWatchedCalls();
        // The task count is compared with this starting value, so the checks don't depend on what
        // ran before.
        const uint32_t tasks = gAudioTasks.load();
        check.Case("no build yet");
        // With no list built, the call must leave everything as it was: no buffer queued, no task
        // run and neither counter moved.
        func_8005C538(0);
        CHILD_CHECK_EQ(check, WatchedCalls("func_80086848").size(), 0);
        CHILD_CHECK_EQ(check, D_801816A8, 0);
        CHILD_CHECK_EQ(check, D_800927E0, 0);
        CHILD_CHECK_EQ(check, gAudioTasks.load(), tasks);

        check.Case("the first frame queues an empty buffer and runs the first list");
        audiotest::gQueuedSamples = 0;
        func_8005C688();
        const u32 task = D_80180884;
        CHILD_CHECK_EQ(check, task, D_8017F370[0]);
        // The header follows libultra's OSTask layout in words: type 2 is an audio task, word 1
        // holds the flags, words 2 to 7 are address and size pairs for the boot code, the
        // microcode and its data, and words 12 and 13 are the command list and its length in
        // bytes.
        CHILD_CHECK_EQ(check, GamePtr<u32>(task)[0], 2);
        CHILD_CHECK_EQ(check, GamePtr<u32>(task)[1], 0);
        const u32 microcode[6] = {GameWord(zp2_n64_to_pc(0x800777C8)), 0xD0, GameWord(zp2_n64_to_pc(0x800769A8)), 4096,
                                  GameWord(zp2_n64_to_pc(0x80093F90)), 0x2C0};
        for (int k = 0; k < 6; ++k) CHILD_CHECK_EQ(check, GamePtr<u32>(task)[2 + k], microcode[k]);
        CHILD_CHECK_EQ(check, GamePtr<u32>(task)[12], D_8017F434);
        CHILD_CHECK_EQ(check, GamePtr<u32>(task)[13], D_80180880 - D_8017F434);
        CHILD_CHECK(check, D_80180880 > D_8017F434);
        func_8005C538(0);
        // With the counter at 0, the buffer before it in the rotation is number 2. Nothing has
        // been rendered into it yet, so it is queued with a length of 0.
        CHILD_CHECK(check, Args("func_80086848") == std::vector<int64_t>{D_8017F438[2]});
        CHILD_CHECK(check, Args("func_80086848", 1) == std::vector<int64_t>{0});
        CHILD_CHECK_EQ(check, gAudioTasks.load(), tasks + 1);
        CHILD_CHECK_EQ(check, D_801816A8, 1);
        CHILD_CHECK_EQ(check, D_800927E0, 1);
        // This index picks the task header for the next build. It alternates between 0 and 1,
        // which is why the next build uses D_8017F370[1] and the index is 1 again two frames
        // later.
        CHILD_CHECK_EQ(check, D_800927DC, 1);

        check.Case("each buffer is queued one frame after it was rendered, with its samples");
        func_8005C688();  // buffer 1, header 1
        CHILD_CHECK_EQ(check, D_80180884, D_8017F370[1]);
        func_8005C538(0);
        CHILD_CHECK_EQ(check, WatchedCalls("func_80086848").back().args[0], D_8017F438[0]);
        // The first build saw an empty queue and rendered 416 samples, at 4 bytes each.
        CHILD_CHECK_EQ(check, WatchedCalls("func_80086848").back().args[1], 4 * 416);
        func_8005C688();
        func_8005C538(0);
        CHILD_CHECK_EQ(check, WatchedCalls("func_80086848").back().args[0], D_8017F438[1]);
        CHILD_CHECK_EQ(check, D_800927DC, 1);
        return check.Failures();
    });
}

// The ROM gives the rotation counter; any value names one of the three buffers.
TEST(AudioFrame, ANegativeRotationCounterStillNamesABuffer) {
    InChild([] {
        ChildChecks check;
        StartUp();
        // C++'s % would give -1 here and -2 for the -5 below, both of which would index before the
        // array, so the driver has to bring the remainder back into 0 to 2.
        D_800927E0 = -4;  // -4 mod 3 is 2
        zp2test::ClearWatchedCalls();
        func_8005C688();
        CHILD_CHECK_EQ(check, D_801808E8, D_8017F438[2]);
        func_8005C538(0);  // queues buffer (-5 mod 3) = 1
        CHILD_CHECK(check, Args("func_80086848") == std::vector<int64_t>{D_8017F438[1]});
        return check.Failures();
    });
}

TEST(SampleCache, HitsMissesOrderAndAgeing) {
    InChild([] {
        ChildChecks check;
        StartUp();
        // This is the frame counter that pieces are stamped with when they are used. The test sets
        // it by hand to control their age.
        D_801816A8 = 10;
        auto dmas = [] { return zp2test::DmaTransfers().size(); };

        check.Case("a miss reads 768 bytes from the even address");
        size_t before = dmas();
        // The address is odd, so the transfer starts one byte earlier at 0x2000 and the returned
        // pointer is one byte into the piece.
        const u32 a = func_8005BDF0(0x2001, 16, 0);
        CHILD_CHECK_EQ(check, dmas(), before + 1);
        const auto d = zp2test::DmaTransfers().back();
        CHILD_CHECK_EQ(check, d.cartAddress, 0x2000);
        CHILD_CHECK_EQ(check, d.length, 768);
        CHILD_CHECK_EQ(check, d.destination + 1, a);
        CHILD_CHECK_EQ(check, d.block, GameWord(&D_8017F448[0]));
        CHILD_CHECK_EQ(check, d.queue, GameWord(&D_8017EFC8));
        CHILD_CHECK_EQ(check, D_800927D8, 1);

        check.Case("a hit starts no DMA");
        before = dmas();
        // A hit needs the whole range inside one piece. 0x2100 + 0x200 is 0x2300, exactly where
        // the 768 bytes from 0x2000 end, and 752 + 16 on the next line reaches the same edge.
        CHILD_CHECK_EQ(check, func_8005BDF0(0x2100, 0x200, 0), a - 1 + 0x100);
        CHILD_CHECK_EQ(check, func_8005BDF0(0x2000 + 752, 16, 0), a - 1 + 752);
        CHILD_CHECK_EQ(check, dmas(), before);

        check.Case("new pieces land in ROM order");
        // These reads cover each place a piece can be linked in: after the last one, before the
        // first one, and twice between two others. The third needs bytes up to 776 of a 768-byte
        // piece, so it misses and gets its own piece at 0x22F8.
        func_8005BDF0(0x5000, 8, 0);
        func_8005BDF0(0x1000, 8, 0);
        func_8005BDF0(0x2000 + 760, 16, 0);  // passes the first piece's end
        func_8005BDF0(0x3000, 8, 0);
        CHILD_CHECK(check, audiotest::UsedRoms() == (std::vector<uint32_t>{0x1000, 0x2000, 0x22F8, 0x3000, 0x5000}));
        CHILD_CHECK_EQ(check, D_800927D8, 5);

        check.Case("used in frame F, kept at F + 2, retired at F + 3 after the first free piece");
        D_801816A8 = 11;
        // A hit also renews the piece's stamp, which is why this piece outlives the other four by
        // one frame.
        func_8005BDF0(0x1000, 8, 0);  // 0x1000 used at 11, the others at 10
        const u32 firstFree = audiotest::FirstFree();
        const u32 secondFree = audiotest::PieceAt(firstFree).next;
        D_801816A8 = 12;
        func_8005C010();
        CHILD_CHECK_EQ(check, audiotest::UsedRoms().size(), 5);
        D_801816A8 = 13;
        func_8005C010();
        CHILD_CHECK(check, audiotest::UsedRoms() == (std::vector<uint32_t>{0x1000}));
        // Retired pieces are linked in behind the head of the free list, so the head stays the
        // same while its successor changes. The prev check makes sure the list is joined in both
        // directions.
        CHILD_CHECK_EQ(check, audiotest::FirstFree(), firstFree);
        const u32 retired = audiotest::PieceAt(firstFree).next;
        CHILD_CHECK(check, retired != secondFree);
        CHILD_CHECK_EQ(check, audiotest::PieceAt(retired).prev, firstFree);
        u32 n = 0;
        for (u32 r = audiotest::FirstFree(); r; r = audiotest::PieceAt(r).next) ++n;
        // Of the 95 pieces only 0x1000 is still in use. The walk ends at a zero link.
        CHILD_CHECK_EQ(check, n, 94);
        D_801816A8 = 14;
        func_8005C010();
        CHILD_CHECK_EQ(check, audiotest::UsedRoms().size(), 0);
        return check.Failures();
    });
}

// The audio frame ages the pieces: one read in frame 0 is gone after the
// frame of counter 3.
TEST(SampleCache, TheAudioFrameRetiresIdlePieces) {
    InChild([] {
        ChildChecks check;
        StartUp();
        // Needed first, because func_8005C538 does nothing until a list has been built, and then
        // no piece would age.
        func_8005C688();  // nothing sounds: no reads
        CHILD_CHECK_EQ(check, audiotest::UsedRoms().size(), 0);
        func_8005BDF0(0x8000, 16, 0);
        for (int f = 0; f < 3; ++f) func_8005C538(0);
        CHILD_CHECK_EQ(check, audiotest::UsedRoms().size(), 1);
        func_8005C538(0);
        CHILD_CHECK_EQ(check, audiotest::UsedRoms().size(), 0);
        return check.Failures();
    });
}

TEST(SampleCache, EveryPieceTakenReusesTheOldestRunOneElseReadsSilence) {
    InChild([] {
        ChildChecks check;
        zp2test::LogCapture log;
        StartUp();
        D_801816A8 = 20;
        func_8005BDF0(0x40000, 8, 0);  // the oldest
        D_801816A8 = 21;
        D_800927D8 = 0;  // a new frame
        // The reads are 0x400 apart and a piece covers 0x300 bytes, so none can hit an earlier
        // piece. With the first read, they take all 95.
        for (u32 k = 1; k < 95; ++k) func_8005BDF0(0x40000 + 0x400 * k, 8, 0);
        CHILD_CHECK_EQ(check, audiotest::FirstFree(), 0);

        check.Case("the oldest piece whose list has run is reused, in ROM order");
        size_t before = zp2test::DmaTransfers().size();
        const u32 got = func_8005BDF0(0x10, 8, 0);
        CHILD_CHECK_EQ(check, zp2test::DmaTransfers().size(), before + 1);
        CHILD_CHECK_EQ(check, audiotest::UsedRoms().front(), 0x10);
        // 0x40000 was the only piece stamped before frame 21, so it was the one given up, and
        // 0x40400 is now second.
        CHILD_CHECK_EQ(check, audiotest::UsedRoms()[1], 0x40400);
        CHILD_CHECK_EQ(check, audiotest::UsedRoms().size(), 95);
        CHILD_CHECK_EQ(check, got, audiotest::PieceAt(audiotest::FirstUsed()).data);

        check.Case("none older than this frame: a zero block, no DMA, told once");
        D_801816A8 = 21;  // the reused one is stamped 21 too now: every piece serves this frame
        before = zp2test::DmaTransfers().size();
        const u32 silent = func_8005BDF0(0x90000, 16, 0);
        const u32 again = func_8005BDF0(0x91000, 16, 0);
        CHILD_CHECK_EQ(check, zp2test::DmaTransfers().size(), before);
        CHILD_CHECK_EQ(check, silent, again);
        // The caller still gets a readable address, and a full piece's length of it must be zero,
        // so a voice that reads on past its 16 bytes finds silence too.
        bool zero = true;
        for (u32 k = 0; k < 768; ++k) zero = zero && GamePtr<u8>(silent)[k] == 0;
        CHILD_CHECK(check, zero);
        const std::string line = "[zp2] audio: every sample buffer is in use; a voice reads silence\n";
        CHILD_CHECK(check, log.Text().find(line) != std::string::npos);
        // The first and last match are at the same place, so two failed reads logged the line
        // once.
        CHILD_CHECK_EQ(check, log.Text().find(line), log.Text().rfind(line));
        // The count restarted at 0 for this frame, then 94 misses and the one reuse brought it to
        // 95. The two silent reads must not add to it.
        CHILD_CHECK(check, D_800927D8 <= 95);
        return check.Failures();
    });
}

TEST(AudioFrame, AListThatWouldPassItsAreaIsCutAndTheFrameSilent) {
    InChild([] {
        ChildChecks check;
        zp2test::LogCapture log;
        StartUp();
        func_8005C688();
        func_8005C538(0);
        const uint32_t tasks = gAudioTasks.load();
        // Shrinks the room for the list to 64 bytes, so that an ordinary frame overruns it. The
        // earlier build and frame ran with the full area.
        audiotest::gListBytes = 64;
        const s32 i = D_800927E0 % 3;
        // Puts a non-zero pattern in the buffer the next build will use, so the check for silence
        // can't pass on bytes that were already zero.
        std::memset(GamePtr(D_8017F438[i]), 0x55, 2048);
        func_8005C688();
        CHILD_CHECK(check, D_80180880 <= D_8017F434 + 64);
        // A zero list address marks a task with nothing to run, so a cut list is not executed in
        // part.
        CHILD_CHECK_EQ(check, GamePtr<u32>(D_80180884)[12], 0);
        bool cleared = true;
        for (s32 k = 0; k < 4 * D_800927D0[i]; ++k) cleared = cleared && GamePtr<u8>(D_8017F438[i])[k] == 0;
        CHILD_CHECK(check, cleared);
        func_8005C538(0);
        CHILD_CHECK_EQ(check, gAudioTasks.load(), tasks + 1);  // reported done, nothing run
        // A second overlong build, so that the check below also proves the message is not repeated
        // every frame.
        func_8005C688();
        const std::string line = "[zp2] audio: the frame's command list passed its 20,000 bytes; the frame is silent\n";
        CHILD_CHECK(check, log.Text().find(line) != std::string::npos);
        CHILD_CHECK_EQ(check, log.Text().find(line), log.Text().rfind(line));

        check.Case("a list that fits runs again");
        // Lifts the test's limit. The next build must point its header at the list again, which
        // shows that one cut frame doesn't leave the driver silent.
        audiotest::gListBytes = -1;
        func_8005C538(0);
        func_8005C688();
        CHILD_CHECK_EQ(check, GamePtr<u32>(D_80180884)[12], D_8017F434);
        return check.Failures();
    });
}

}  // namespace
