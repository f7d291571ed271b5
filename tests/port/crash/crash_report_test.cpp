// The crash report as the next start and a reader of the log see it: the
// probe program crashes on request and its standard error is checked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/occurrences.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using zp2test::Occurrences;

// The crash happens in a process of its own, so the test sees only its exit code and standard
// error.
zp2test::ChildResult Probe(const std::string& what) {
    zp2test::ChildOptions o;
    o.timeoutSeconds = 30;  // a report that never ends would hang here
    return zp2test::RunProgram({ZP2_CRASH_PROBE, what}, o);
}

// Backtrace lines, "  #00 ..." onwards.
std::vector<std::string> Frames(const std::string& err) {
    std::vector<std::string> frames;
    size_t at = 0;
    // A match starts at the newline before the frame, which at + 1 skips. The search goes on from
    // the newline that ends the line, since that one also opens the next frame. Without a final
    // newline, end is npos: the rest is taken and the loop stops.
    while ((at = err.find("\n  #", at)) != std::string::npos) {
        size_t end = err.find('\n', at + 1);
        frames.push_back(err.substr(at + 1, end - at - 1));
        at = end;
    }
    return frames;
}

TEST(CrashReport, FaultInGameCodeNamesTheRoutineAndExitsThree) {
    auto r = Probe("game-fault");
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_FALSE(r.timedOut);
    ASSERT_EQ(Occurrences(r.err, "\n[zp2] CRASH: SIGSEGV (bad memory access) at 0x"), 1u) << r.err;
    EXPECT_THAT(r.err, HasSubstr(" (func_807FFFF0+0x"));
    // This is the address the probe's routine writes to, as opposed to the code address in the
    // line before.
    EXPECT_THAT(r.err, HasSubstr(")\n[zp2] address 0x80000010\n"));
    // The probe sets no game data in this case, so each value is still zero.
    EXPECT_THAT(r.err, HasSubstr("\n[zp2] heap: next 00000000  pool 00000000 size 00000000  pool2 00000000 "
                                 "size 00000000  last header 00000000\n[zp2] text handle 0 language 00000000\n"));
    EXPECT_THAT(r.err, Not(HasSubstr("last gfx command"))) << "no command is being executed";
    EXPECT_THAT(r.err, Not(HasSubstr("[zp2] task "))) << "the screen list is empty";
    auto frames = Frames(r.err);
    ASSERT_GE(frames.size(), 3u) << r.err;
    EXPECT_EQ(frames[0].substr(0, 6), "  #00 ");
    // Frames of the handler itself may come first, so the routine is looked for at any depth.
    EXPECT_THAT(frames, Contains(HasSubstr("func_807FFFF0+0x"))) << r.err;
    EXPECT_THAT(frames, Contains(HasSubstr(" main+0x"))) << r.err;
}

TEST(CrashReport, SignalAndExceptionLines) {
    struct Case {
        const char* probe;
        const char* crashLine;
        bool addressLine;
    } cases[] = {
        {"abort", "\n[zp2] CRASH: SIGABRT (abort) at 0x", false},
        {"host-thread-exception", "\n[zp2] CRASH: an exception was not caught: the probe's own message\n", false},
        {"unknown-exception", "\n[zp2] CRASH: the terminate handler ended the program after an uncaught exception\n",
         false},
    };
    for (const Case& c : cases) {
        auto r = Probe(c.probe);
        EXPECT_EQ(r.exitCode, 3) << c.probe << "\n" << r.err;
        EXPECT_EQ(Occurrences(r.err, c.crashLine), 1u) << c.probe << "\n" << r.err;
        // Value turns the match into a bool, so a line that should be absent is checked as well.
        // Only a bad memory access has an address to tell; an abort or an exception has none.
        EXPECT_EQ(::testing::Value(r.err, HasSubstr("[zp2] address ")), c.addressLine) << c.probe << "\n" << r.err;
        EXPECT_FALSE(Frames(r.err).empty()) << c.probe << "\n" << r.err;
    }
}

TEST(CrashReport, ThreadsFaultingTogetherGiveOneCompleteReport) {
    // Whether the four faults really overlap depends on timing, so the case is run three times.
    for (int run = 0; run < 3; ++run) {
        auto r = Probe("threads-together");
        EXPECT_EQ(r.exitCode, 3) << r.err;
        EXPECT_EQ(Occurrences(r.err, "[zp2] CRASH"), 1u) << r.err;
        EXPECT_EQ(Occurrences(r.err, "[zp2] heap: "), 1u) << r.err;
        auto frames = Frames(r.err);
        ASSERT_GE(frames.size(), 3u) << r.err;
        EXPECT_THAT(frames, Contains(HasSubstr("func_807FFFF0+0x"))) << r.err;
        // The backtrace is the report's last part: it must have been written whole.
        EXPECT_EQ(r.err.back(), '\n');
    }
}

TEST(CrashReport, FaultInsideTheReportEndsAtOnceWithExitThree) {
    auto r = Probe("fault-while-reporting");
    // Here the exception's what() itself reads unmapped memory, so a second fault comes while the
    // first is being reported. Only the end is checked, not the text, which may stop anywhere.
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 3) << r.err;
}

TEST(CrashReport, GameStateUnreadableRecordsAndCommandsShownByMarks) {
    auto r = Probe("game-state");
    EXPECT_EQ(r.exitCode, 3) << r.err;
    const char* heap =
        "[zp2] heap: next 80200000  pool 80300000 size 00001000  pool2 80400000 size 00002000  last header 1234ABCD\n"
        "[zp2] text handle 7 language 656E554B\n";
    EXPECT_THAT(r.err, HasSubstr(heap));
    std::string gfx = "(N64 00000000):\n";
    // The current command is the third on its page, so two of the 16 before it can be read. The
    // other 14 lie on the page without access and show as marks. The list is outside game memory,
    // hence N64 address 0.
    for (int i = 0; i < 14; ++i) gfx += "    ???????? ????????\n";
    gfx += "    DE000000 06000000\n    DE000001 06000001\n    DE000002 06000002\n";
    EXPECT_THAT(r.err, HasSubstr("[zp2] last gfx command at 0x"));
    EXPECT_THAT(r.err, HasSubstr(gfx));
    // An unreadable record gives "?" for each callback, while no record at all gives (nil).
    // Entries are three words apart in the probe's list, with the record first and the flags
    // second.
    const char* screens =
        "[zp2] task 0: desc N64 00000000 flags 3  callbacks ? ? ? ?\n"
        "[zp2] task 1: desc N64 80500000 flags 1  callbacks 0x91000010 0x91000020 (nil) 0x91000040\n"
        "[zp2] task 2: desc N64 00000000 flags 8  callbacks (nil) (nil) (nil) (nil)\n";
    EXPECT_THAT(r.err, HasSubstr(screens));
    EXPECT_THAT(r.err, Not(HasSubstr("[zp2] task 3"))) << "no more entries than the count";
    EXPECT_FALSE(Frames(r.err).empty()) << "the report goes on to the backtrace";
}

TEST(CrashReport, LastCommandInGameMemoryWithTheSixteenBefore) {
    auto r = Probe("game-list");
    EXPECT_EQ(r.exitCode, 3) << r.err;
    // A command is 8 bytes and the current one has index 16, so it lies 16 * 8 = 0x80 bytes into
    // the list at 80600000.
    std::string gfx = "(N64 80600080):\n";
    char line[32];
    for (unsigned i = 0; i < 17; ++i) {
        std::snprintf(line, sizeof line, "    %08X %08X\n", 0xE7000000u + i, i);
        gfx += line;
    }
    EXPECT_THAT(r.err, HasSubstr(gfx));
}

}  // namespace
