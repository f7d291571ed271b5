// The game-test helper and the kit parts it brings: game code built into the
// game code section beside the neighbours' stand-ins, recording fakes, the
// load-time fill from a synthetic ROM, the settling and sending helpers, the
// stand-in drawer and the display-list reader.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "port/flarez/flarez.h"
#include "port/log/log.h"
#include "port/romdata/romdata.h"
#include "port/romdata/tables.h"
#include "port/ultra/gfx_handoff.h"
#include "port/ultra/ultra64.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "tests/support/gfx_drawer.h"
#include "tests/support/synthetic_rom.h"
#include "zp2_data.h"

extern "C" {
// The game code under test (kit_game_code.cpp).
u32 zp2_kit_game_sounds();
s32 zp2_kit_game_save_size();
s32 zp2_kit_game_local_message(s32 code);
}

ZP2_FAKE(void, func_8005C8EC, (s32 outFrames, s32 inFrames), (outFrames, inFrames))
ZP2_FAKE(void, func_8005C8B8, (), ())
ZP2_FAKE(u32, func_8005CCE0, (s32 sound, s32 volume, s32 pan, s32 mix, f32 pitch), (sound, volume, pan, mix, pitch))

namespace {

// Records hold callbacks as 32-bit words, so a function has to be brought to the same form before
// the two can be compared.
uint32_t Fn(void (*f)()) { return GameWord(reinterpret_cast<const void*>(f)); }
uint32_t Host(uint32_t n64) { return GameWord(zp2_n64_to_pc(n64)); }

// The linker supplies the two bounds of the section, and the end is one past the last byte, hence
// "less than". Both functions are compared by address only and neither is called.
TEST(GameTestHelper, BuildsTheListedSourcesAsGameCode) {
    const char* fn = reinterpret_cast<const char*>(&zp2_kit_game_sounds);
    EXPECT_GE(fn, __start_zp2_game_code);
    EXPECT_LT(fn, __stop_zp2_game_code);
    const char* stub = reinterpret_cast<const char*>(&func_80063114);
    EXPECT_FALSE(stub >= __start_zp2_game_code && stub < __stop_zp2_game_code) << "stand-ins stay outside";
}

// Each call of zp2_kit_game_sounds makes three neighbour calls, so three rounds log 3 * 3 = 9, and
// entries 0 to 2 are the first round. The log and the answers outlive a test, so the log is
// cleared first and the answers are emptied at the end.
TEST(GameTestHelper, RecordingFakesReplaceStandInsAndLogCallsInOrder) {
    zp2test::ClearWatchedCalls();
    zp2test::SetAnswers("func_8005CCE0", {7, 9});
    EXPECT_EQ(zp2_kit_game_sounds(), 7u);
    EXPECT_EQ(zp2_kit_game_sounds(), 9u);
    EXPECT_EQ(zp2_kit_game_sounds(), 9u) << "the last answer repeats";
    auto calls = zp2test::WatchedCalls();
    ASSERT_EQ(calls.size(), 9u);
    EXPECT_EQ(calls[0].name, "func_8005C8EC");
    EXPECT_EQ(calls[0].args, (std::vector<uint64_t>{15, 0}));
    EXPECT_EQ(calls[1].name, "func_8005C8B8");
    EXPECT_TRUE(calls[1].args.empty());
    EXPECT_EQ(calls[2].name, "func_8005CCE0");
    EXPECT_EQ(calls[2].args, (std::vector<uint64_t>{15, 50000, 64, 0, zp2test::FloatArg(0.9f)}));
    EXPECT_EQ(zp2test::WatchedCalls("func_8005CCE0").size(), 3u);

    zp2test::SetAnswers("func_8005CCE0", {});
    EXPECT_EQ(zp2_kit_game_sounds(), 0u) << "no answer set: 0";
}

std::vector<std::string> sLines;
void Capture(const char* text, size_t len, void*) { sLines.emplace_back(text, len); }

TEST(GameTestHelper, AListedFunctionWithoutFakeReportsOnceAndAnswersZero) {
    sLines.clear();
    Zp2SetLogSink(Capture, nullptr);
    // Both calls are made while the sink is in place, so a single captured line shows that the
    // second call was not reported again.
    const s32 first = zp2_kit_game_save_size();
    const s32 second = zp2_kit_game_save_size();
    Zp2SetLogSink(nullptr, nullptr);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    ASSERT_EQ(sLines.size(), 1u);
    EXPECT_EQ(sLines[0], "[zp2] unimplemented N64 library call: func_800DD984 (0x800DD984)\n");
}

// The child's exit code is the value that came back through the queue. A code other than 0 is used
// because a child that merely ended normally would exit with 0.
TEST(GameTestHelper, AStackLocalTravelsAsAWordThroughTheQueueCalls) {
    auto r = zp2test::RunGameThread([] { return zp2_kit_game_local_message(23); });
    EXPECT_EQ(r.exitCode, 23) << r.err;
}

TEST(GameTestHelper, TheFlareImageStartsFarEverywhereBelow4Gb) {
    // Checks the end of the image as well as its start, since an array that began below the limit
    // but ran across it could not be reached by a 32-bit word throughout.
    EXPECT_LT(uintptr_t(zp2_flare_zbuf) + sizeof zp2_flare_zbuf, uint64_t(1) << 32) << "the game passes it as a word";
    int far = 0;
    for (uint16_t w : zp2_flare_zbuf) far += w == 0xFFFC;
    EXPECT_EQ(far, 320 * 240);
}

// ---- the load-time fill from a synthetic ROM

struct ScreenCase {
    const char* name;
    uint32_t n64;
    void (*callbacks[4])();
    uint8_t period;
};
// The callbacks take different arguments, so their types are dropped to fit them in one array. The
// results serve as addresses only; calling through them would be undefined.
template <typename F>
void (*AnyFn(F* f))() {
    return reinterpret_cast<void (*)()>(f);
}
const ScreenCase kScreens[] = {
    // The screens' callbacks are declared in the core's face with their arguments; no game code
    // defines them here, so they are stand-ins.
    {"boot", 0x80092D20, {AnyFn(func_80063114), AnyFn(func_80063144), AnyFn(func_80063158), AnyFn(func_800634DC)}, 3},
    {"fade", 0x80092CE0, {AnyFn(func_80062ACC), AnyFn(func_80062B04), AnyFn(func_80062B0C), AnyFn(func_80062CE8)}, 1},
    {"race start", 0x80092BA0, {AnyFn(func_8005FCB8), AnyFn(func_8005FF2C), AnyFn(func_8005FF34), AnyFn(func_8005FF3C)}, 0},
};

// The reverse of the load-time translation: it searches the function table for the host address
// and gives the N64 address to write in the ROM. A function missing from the table gives 0, and
// the record's callback then fails to match.
uint32_t N64Of(void (*f)()) {
    for (uint32_t i = 0; i < zp2_data_func_count; ++i)
        if (zp2_data_funcs[i].host == uint64_t(Fn(f))) return zp2_data_funcs[i].n64;
    return 0;
}

TEST(GameCoreFill, ScreenRecordsGetNativeCallbacksAndKeepTheirPeriod) {
    auto r = zp2test::RunInChild([] {
        zp2test::SyntheticRom rom;
        for (const ScreenCase& c : kScreens) {
            for (int i = 0; i < 4; ++i) rom.Put32(c.n64 + 4 * uint32_t(i), N64Of(c.callbacks[i]));
            // Four different bytes show that the period and its padding are left in byte order. If
            // they were turned as a word, the boot record's 3 would be replaced by 0xC3.
            rom.PutBytes(c.n64 + 16, {c.period, 0xA1, 0xB2, 0xC3});
        }
        // The fill happens when the core is built, so everything has to be in the ROM before this
        // line.
        zp2test::GameCore core(rom);
        zp2test::ChildChecks check;
        for (const ScreenCase& c : kScreens) {
            check.Case(c.name);
            const auto* s = static_cast<const ScreenRecord*>(zp2_n64_to_pc(c.n64));
            CHILD_CHECK_EQ(check, s->open, Fn(c.callbacks[0]));
            CHILD_CHECK_EQ(check, s->close, Fn(c.callbacks[1]));
            CHILD_CHECK_EQ(check, s->update, Fn(c.callbacks[2]));
            CHILD_CHECK_EQ(check, s->draw, Fn(c.callbacks[3]));
            CHILD_CHECK_EQ(check, s->period, c.period);
            CHILD_CHECK_EQ(check, s->pad17[0], 0xA1);
            CHILD_CHECK_EQ(check, s->pad17[2], 0xC3);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The record mixes 32-bit pointers with 16-bit halves, so each field must be turned at its own
// width: turning the bytes 01 40 FF 10 as one word would swap scaleX and scaleY. 0xFF10 reads as
// -240 and 0x8001 as -32767, which shows that the halves are signed. A pointer of 0 stays 0.
TEST(GameCoreFill, ViewTableHalvesReadInHostOrderAndItsPointersAreTranslated) {
    auto r = zp2test::RunInChild([] {
        zp2test::SyntheticRom rom;
        // The table has 12 records of 32 bytes. Writing to the last one, up to its final half at
        // offset 30, shows that the conversion covers the table to its end.
        const uint32_t first = 0x80090D14, last = first + 11 * 32;
        rom.PutBytes(first, {0x80, 0x09, 0x34, 0x00,  0x00, 0x00, 0x00, 0x00,  0x01, 0x40, 0xFF, 0x10,
                             0x00, 0xA0, 0x80, 0x01,  0x80, 0x09, 0x34, 0xE0,  0x80, 0x09, 0x34, 0xE8,
                             0x00, 0x10, 0x00, 0x20,  0x01, 0x30, 0x00, 0xF0});
        rom.Put32(last + 4, 0x80093410);
        rom.Put16(last + 30, 0x1234);
        rom.Put32(0x80092CDC, 0x3FA00000);  // 1.25f
        zp2test::GameCore core(rom);
        const ViewTableRecord& v = D_80090D14[0];
        CHILD_EXPECT_EQ(v.viewport, Host(0x80093400));
        CHILD_EXPECT_EQ(v.mirroredViewport, 0u);
        CHILD_EXPECT_EQ(v.scaleX, 320);
        CHILD_EXPECT_EQ(v.scaleY, -240);
        CHILD_EXPECT_EQ(v.translateX, 160);
        CHILD_EXPECT_EQ(v.translateY, -32767);
        CHILD_EXPECT_EQ(v.scissor, GameWord(D_800934E0));
        CHILD_EXPECT_EQ(v.scissor2, Host(0x800934E8));
        CHILD_EXPECT_EQ(v.ulx, 16);
        CHILD_EXPECT_EQ(v.uly, 32);
        CHILD_EXPECT_EQ(v.lrx, 304);
        CHILD_EXPECT_EQ(v.lry, 240);
        CHILD_EXPECT_EQ(D_80090D14[11].mirroredViewport, Host(0x80093410));
        CHILD_EXPECT_EQ(D_80090D14[11].lry, 0x1234);
        CHILD_EXPECT(D_80092CDC == 1.25f);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---- settling and sending from the test

constexpr uint32_t kThreadBlock = 0x100, kQueue = 0x200, kSlots = 0x300, kCells = 0x400, kSeen = 0x500;
// The blocks are offsets in the shared test memory and must not overlap. This queue has a single
// slot and no reader, so one message fills it.
constexpr uint32_t kDeafQueue = 0x600, kDeafSlots = 0x700;

// A game thread that adds the code of every message it gets to a sum word.
void Listener(uint32_t) {
    // The message is not the code itself but the address of a cell holding it, so it is followed
    // once more below. The 1 makes the receive block, which is what lets the test see this thread
    // as waiting.
    u32 got = 0;
    for (;;) {
        func_8007CD08(zp2test::TestWord(kQueue), GameWord(&got), 1);
        *GamePtr<s32>(zp2test::TestWord(kSeen)) += *GamePtr<s32>(got);
    }
}

TEST(GameTestKit, SendFromTestReturnsOnceEveryThreadWaitsAgain) {
    auto r = zp2test::RunInChild([] {
        using zp2test::TestWord;
        zp2_test_prestart();
        func_8007BCD8(TestWord(kQueue), TestWord(kSlots), 4);
        func_8007BCD8(TestWord(kDeafQueue), TestWord(kDeafSlots), 1);
        *GamePtr<s32>(TestWord(kSeen)) = 0;
        func_8007BD08(TestWord(kThreadBlock), 30, GameWord(reinterpret_cast<const void*>(&Listener)), 0, 0, 10);
        func_8007D0E8(TestWord(kThreadBlock));
        // The listener has to reach its first receive before anything is sent, so that each send
        // starts from a state where every thread waits.
        CHILD_EXPECT(zp2test::WaitUntilAllWait());
        for (s32 code = 1; code <= 3; ++code) {
            *GamePtr<s32>(TestWord(kCells + 4 * uint32_t(code))) = code * 10;
            // The send returns after the listener has added the code and gone back to waiting, so
            // the sum can be read at once. The codes 10, 20, 30 add up to 10, 30, 60, which is
            // code * (code + 1) * 5.
            CHILD_EXPECT_EQ(zp2test::SendFromTest(TestWord(kQueue), TestWord(kCells + 4 * uint32_t(code))), 0);
            CHILD_EXPECT_EQ(*GamePtr<s32>(TestWord(kSeen)), code * (code + 1) * 5);
        }
        // Nobody reads this one: the second message does not fit.
        CHILD_EXPECT_EQ(zp2test::SendFromTest(TestWord(kDeafQueue), 1), 0);
        // A full queue gives -1 at once instead of blocking; with no reader, a blocking send would
        // hang the test.
        CHILD_EXPECT_EQ(zp2test::SendFromTest(TestWord(kDeafQueue), 2), -1);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---- the stand-in drawer

constexpr uint32_t kTasks = 0x800, kDpQueue = 0x900, kDpSlots = 0x920, kLists = 0x1000;

TEST(GameTestKit, DrawerTakesEachGraphicsTaskAndReportsItDone) {
    auto r = zp2test::RunInChild([] {
        // The drawer is built before the game thread hands over its first task and outlives that
        // thread's work. Without it the receive below would wait for a report that does not come.
        zp2test::GfxDrawer drawer;
        return zp2test::CallOnGameThread([&drawer] {
            using zp2test::TestWord;
            func_8007BCD8(TestWord(kDpQueue), TestWord(kDpSlots), 4);
            // Ties event 9 to the queue, with 0x99 as the message the drawer's report arrives as.
            // It must be set before the first task is sent.
            func_8007CF98(9, TestWord(kDpQueue), 0x99);
            for (uint32_t i = 0; i < 2; ++i) {
                const uint32_t task = TestWord(kTasks + 0x40 * i);
                u32* t = GamePtr<u32>(task);
                t[0] = 1;  // graphics
                // Word 12 holds the display list's address, which is what the drawer records, and
                // word 13 its size in bytes. The tasks lie 0x40 bytes apart, the size of one task,
                // so the second does not overwrite the first.
                t[12] = TestWord(kLists + 0x100 * i);
                t[13] = 16;
                func_80086BD4(task);
                u32 got = 0;
                // Blocks until the drawer reports the task done.
                CHILD_EXPECT_EQ(func_8007CD08(TestWord(kDpQueue), GameWord(&got), 1), 0);
                CHILD_EXPECT_EQ(got, 0x99u);
            }
            CHILD_EXPECT(drawer.WaitFor(2));
            const auto lists = drawer.Lists();
            CHILD_EXPECT_EQ(lists.size(), 2u);
            CHILD_EXPECT_EQ(lists[0], TestWord(kLists));
            CHILD_EXPECT_EQ(lists[1], TestWord(kLists + 0x100));
            return 0;
        });
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---- the display-list reader

TEST(GameTestKit, ReaderGivesTheCommandsUpToTheListPointer) {
    auto r = zp2test::RunInChild([] {
        const uint32_t start = zp2test::TestWord(0x2000);
        u32* w = GamePtr<u32>(start);
        const u32 words[] = {0xE7000000, 0, 0xF7000000, 0x00010001, 0xDF000000, 0};
        for (int i = 0; i < 6; ++i) w[i] = words[i];
        // A command is two words, 8 bytes, so a pointer 16 bytes on leaves two commands, although
        // a third is in memory. The pointer marks the end, not the end command.
        D_80173CC0 = start + 16;  // the third command is not appended
        const auto cmds = zp2test::AppendedCommands(start);
        CHILD_EXPECT_EQ(cmds.size(), 2u);
        CHILD_EXPECT_EQ(cmds[0].Opcode(), 0xE7);
        CHILD_EXPECT(cmds[1] == (zp2test::DlCommand{0xF7000000, 0x00010001}));
        D_80173CC0 = start;
        CHILD_EXPECT(zp2test::AppendedCommands(start).empty());
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The offsets cover a pointer behind the start (-8, whole commands but the wrong way) and ones
// that cut a command in half (4 and 12). Each refusal aborts the process, so every offset needs a
// child of its own.
TEST(GameTestKit, ReaderRefusesAPointerThatIsNotWholeCommandsAhead) {
    for (uint32_t offset : {uint32_t(-8), 4u, 12u}) {
        auto r = zp2test::RunInChild([offset] {
            const uint32_t start = zp2test::TestWord(0x2000);
            D_80173CC0 = start + offset;
            zp2test::AppendedCommands(start);
            return 0;
        });
        EXPECT_EQ(r.signal, SIGABRT) << offset;
        // The signal alone could come from some other abort; the text ties it to the reader's own
        // check.
        EXPECT_NE(r.err.find("is not whole commands after"), std::string::npos) << offset;
    }
}

}  // namespace
