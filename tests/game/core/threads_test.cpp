// The game's own threads: the idle thread's and the main thread's set-up,
// the controller relay and the controller initialisation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "port/ultra/retrace.h"
#include "port/ultra/sched.h"
#include "port/ultra/ultra_link.h"
#include "tests/game/core/threads_rig.h"
#include "tests/support/child_process.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

namespace {

using zp2test::CallsFrom;
using zp2test::CodeCell;

uint32_t W(const void* p) { return GameWord(p); }

// Returns the first view with the id, or null when there is none. The pointer leads into views, so
// it is good only as long as that vector lives and stays unchanged.
const Zp2ThreadView* ThreadWithId(const std::vector<Zp2ThreadView>& views, int id) {
    for (const Zp2ThreadView& v : views)
        if (v.id == id) return &v;
    return nullptr;
}

// Filters the whole log down to the wanted names, keeping order and repeats. Comparing the result
// with the wanted list itself therefore checks order and exact call counts at once: a second or a
// missing call makes the lists differ, while calls of other names in between do not matter.
std::vector<std::string> NamesAmong(const std::vector<std::string>& wanted) {
    std::vector<std::string> out;
    for (const zp2test::WatchedCall& c : zp2test::WatchedCalls())
        if (std::find(wanted.begin(), wanted.end(), c.name) != wanted.end()) out.push_back(c.name);
    return out;
}

TEST(GameThreads, SetUpStartsTheThreadsBindsTheEventsAndStartsTheScheduler) {
    auto r = zp2test::RunInChild([] {
        zp2test::ThreadsRig rig;
        zp2test::ChildChecks check;

        check.Case("threads");
        std::vector<Zp2ThreadView> views;
        CHILD_CHECK(check, Zp2TryThreadViews(views));
        struct ThreadCase {
            int id, priority, state;
        };
        // Id, priority and state once the start has settled. The idle thread, id 1, was started at
        // 127 and must have gone down to 0 by then; it is also the only one expected in state 4.
        const ThreadCase kThreads[] = {{1, 0, 4}, {3, 10, 3}, {9, 14, 3}, {4, 7, 3}, {5, 8, 3}};
        for (const ThreadCase& t : kThreads) {
            const Zp2ThreadView* v = ThreadWithId(views, t.id);
            if (!CHILD_CHECK(check, v != nullptr)) continue;
            CHILD_CHECK_EQ(check, v->priority, t.priority);
            CHILD_CHECK_EQ(check, v->state, t.state);
        }
        CHILD_CHECK_EQ(check, D_801706B8.head.id, 3);
        CHILD_CHECK_EQ(check, D_80174558.head.id, 9);
        CHILD_CHECK_EQ(check, D_80174558.head.priority, 14);
        const uint32_t main = W(&D_80174708), relay = W(&D_80173C48);
        CHILD_CHECK_EQ(check, CallsFrom(0, "func_800555D8").at(0).args[0], main);
        CHILD_CHECK_EQ(check, CallsFrom(0, "func_80060834").at(0).args[0], main);
        CHILD_CHECK_EQ(check, CallsFrom(0, "func_80070B24").at(0).args[0], relay);

        check.Case("code cells");
        // A message is the address of a cell and the receiver reads the code out of it, so each
        // cell must hold its own code. The entry at index n belongs to code n + 1: D_80173C40 at
        // index 8 is code 9. Code 21 has no cell here and its null entry is passed over.
        const int32_t* kCells[] = {&D_8017C890, &D_8017CA30, &D_8017CC50, &D_8017CA28, &D_80174C40, &D_8017CA38,
                                   &D_8017C960, &D_801786B0, &D_80173C40, &D_8017C898, &D_801747C8, &D_801786C0,
                                   &D_80173CB8, &D_80178450, &D_8017C800, &D_80173C20, &D_80174BF0, &D_801786A0,
                                   &D_80174C18, &D_8017C948, nullptr,     &D_80174C08, &D_80174C00, &D_80174C30,
                                   &D_8017C120, &D_8017CA48, &D_80173D00, &D_8017C108};
        for (int code = 1; code <= 28; ++code) {
            check.Case("code cell " + std::to_string(code));
            if (kCells[code - 1]) CHILD_CHECK_EQ(check, *kCells[code - 1], code);
        }

        check.Case("queues and events");
        CHILD_CHECK_EQ(check, D_80174708.msgCount, 32);
        CHILD_CHECK_EQ(check, D_80174708.msg, W(D_8017C128));
        CHILD_CHECK_EQ(check, D_80173C48.msgCount, 32);
        CHILD_CHECK_EQ(check, D_80173C48.msg, W(D_80178610));
        CHILD_CHECK_EQ(check, D_8016DF70.msgCount, 32);
        CHILD_CHECK_EQ(check, D_8016DF70.msg, W(D_8016E290));
        {
            Zp2Lock lock(gM);
            struct EventCase {
                int event;
                uint32_t queue;
                int32_t code;
            };
            // In libultra's numbering 4 is the SP, 9 the DP, 6 the audio interface, 14 the pre-NMI
            // and 5 the serial interface. Only the serial event goes to the relay queue, so that a
            // finished controller transfer passes through the relay before main sees it.
            const EventCase kEvents[] = {{4, main, 3}, {9, main, 4}, {6, main, 6}, {14, main, 8}, {5, relay, 1}};
            for (const EventCase& e : kEvents) {
                check.Case("event " + std::to_string(e.event));
                CHILD_CHECK_EQ(check, gEvents[e.event].queue, e.queue);
                CHILD_CHECK_EQ(check, gEvents[e.event].message, CodeCell(e.code));
            }
            check.Case("retrace message");
            CHILD_CHECK_EQ(check, gViEvent.queue, main);
            // The expected cell is the second of kCells, so a retrace reaches main as code 2; an
            // interval of 1 asks for it at every retrace.
            CHILD_CHECK_EQ(check, gViEvent.message, W(&D_8017CA30));
            CHILD_CHECK_EQ(check, gViEvent.interval, 1u);
        }

        check.Case("players to ports");
        // Ten entries wrap round the four ports: entry 3 gives port 3, entry 4 port 0 again and
        // entry 9 port 1.
        for (int i = 0; i < 10; ++i) CHILD_CHECK_EQ(check, D_80173C88[i], i % 4);

        check.Case("idle thread");
        const std::vector<std::string> idle = {"func_80086DD8", "func_8004DC24", "func_80087318", "func_80087388",
                                               "func_80087A88"};
        CHILD_CHECK(check, NamesAmong(idle) == idle);
        const auto mode = CallsFrom(0, "func_8004DC24").at(0).args;
        CHILD_CHECK(check, mode == (std::vector<uint64_t>{W(&D_80170310), 320, 240, 0, 0, 0, 0}));
        CHILD_CHECK_EQ(check, CallsFrom(0, "func_80086DD8").at(0).args[0], 254);
        CHILD_CHECK_EQ(check, CallsFrom(0, "func_80087318").at(0).args[0], W(&D_80170310));
        CHILD_CHECK_EQ(check, CallsFrom(0, "func_80087388").at(0).args[0], 0x42);
        CHILD_CHECK_EQ(check, CallsFrom(0, "func_80087A88").at(0).args[0], 1);
        CHILD_CHECK_EQ(check, D_8017CA44, 320);
        CHILD_CHECK_EQ(check, D_80173C18, 240);

        check.Case("scheduler start");
        const std::vector<std::string> start = {"func_8004D358", "func_80066C44", "func_8004D358",
                                                "func_8005C0BC", "func_80063CD8", "func_8004EC54"};
        CHILD_CHECK(check, NamesAmong(start) == start);
        // func_8004D358 is listed twice above; the argument of its second call is the base from
        // which the following addresses are worked out.
        const uint32_t top = uint32_t(CallsFrom(0, "func_8004D358").at(1).args[0]);
        CHILD_CHECK_EQ(check, D_80170390, top);
        // 256656 is two records of 128328 bytes, the stride used for the second record below;
        // another 64000 bytes follow before the address in D_80090CF8.
        CHILD_CHECK_EQ(check, D_80090CF8, top + 256656 + 64000);
        CHILD_CHECK_EQ(check, D_80090CFC, D_80090CF8);
        const std::vector<std::string> frame = {"func_8006CF98", "func_80052C88", "func_800701C8", "func_800555D8",
                                                "func_80060834", "func_80070B24", "func_8005C538", "func_8005C688"};
        CHILD_CHECK(check, NamesAmong(frame) == frame);
        CHILD_CHECK(check, CallsFrom(0, "func_8006CF98").at(0).args == (std::vector<uint64_t>{D_80170390, 0, 0, 0}));
        CHILD_CHECK(check, CallsFrom(0, "func_80052C88").at(0).args == (std::vector<uint64_t>{0, 0, 0}));
        CHILD_CHECK(check, zp2test::ClientCodes(0, zp2test::kTransition) == std::vector<uint64_t>{19});
        CHILD_CHECK_EQ(check, D_800924B4, 0);
        CHILD_CHECK_EQ(check, D_80173BC0, zp2test::HostWord(0x803DA400));
        // Each record keeps a word at offset 128320, inside its last 8 bytes. The two addresses
        // lie 0x25800 apart, 153600 bytes, which is what 320 x 240 pixels of two bytes take.
        CHILD_CHECK_EQ(check, *GamePtr<u32>(D_80170390 + 128320), zp2test::HostWord(0x80000400));
        CHILD_CHECK_EQ(check, *GamePtr<u32>(D_80170390 + 128328 + 128320), zp2test::HostWord(0x80025C00));
        CHILD_CHECK_EQ(check, D_80174724, 0);
        CHILD_CHECK_EQ(check, D_8017CCCC, 0);
        CHILD_CHECK_EQ(check, D_8017CCD0, 1);
        CHILD_CHECK_EQ(check, D_80174708.validCount, 0);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Not called by the program, which starts the idle thread itself.
TEST(GameThreads, TheGamesOwnBootStartsTheIdleThreadAtPriority10) {
    auto r = zp2test::RunInChild([] {
        zp2test::GameCore core;
        zp2test::SetRigAnswers({});
        zp2_test_prestart();
        // A value other than the 1 expected below, so that the 1 can only come from a write made
        // during the boot.
        D_80000300 = 7;
        const uint32_t boot = zp2test::KitWord(zp2test::kKitThreadBlocks);
        // The unary plus turns the lambda, which captures nothing, into a plain function pointer;
        // its address is the entry of thread 99, the test's own thread for running the boot at
        // priority 10.
        auto entry = [](uint32_t) { func_8004E094(); };
        func_8007BD08(boot, 99, GameWord(reinterpret_cast<const void*>(+entry)), 0, 0, 10);
        func_8007D0E8(boot);
        CHILD_EXPECT(zp2test::WaitUntilAllWait());
        CHILD_EXPECT_EQ(D_80000300, 1);  // the system initialisation: NTSC
        CHILD_EXPECT_EQ(D_8016DC10.head.id, 1);
        CHILD_EXPECT_EQ(D_8016DC10.head.priority, 0);  // parked after its set-up
        CHILD_EXPECT_EQ(D_801706B8.head.id, 3);
        CHILD_EXPECT_EQ(D_80174558.head.id, 9);
        CHILD_EXPECT_EQ(zp2test::WatchedCalls("func_80060834").size(), 1u);  // the scheduler started
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GameThreads, RelayForwardsTheSameWordAndStartsReadsOnCode24) {
    auto r = zp2test::RunInChild([] {
        using zp2test::TestWord;
        zp2test::GameCore core;
        zp2_test_prestart();
        const uint32_t main = W(&D_80174708), relay = W(&D_80173C48);
        // No main thread runs here, so whatever the relay forwards stays on the main queue for the
        // test to take. Both queues, the cells and the event binding have to be ready before the
        // relay thread starts.
        func_8007BCD8(main, W(D_8017C128), 32);
        func_8007BCD8(relay, W(D_80178610), 32);
        D_8017C890 = 1;
        D_80174C30 = 24;
        D_80173C40 = 9;
        func_8007CF98(5, relay, W(&D_8017C890));
        func_8007BD08(W(&D_80174558), 9, GameWord(reinterpret_cast<const void*>(&func_8004E1B8)), 0, 0, 14);
        func_8007D0E8(W(&D_80174558));
        CHILD_EXPECT(zp2test::WaitUntilAllWait());

        const uint32_t got = TestWord(0);
        // The receive does not block, its last argument being 0, and an empty queue gives 0, which
        // cannot be mistaken for a message because messages here are cell addresses.
        auto nextAtMain = [&] { return func_8007CD08(main, got, 0) == 0 ? *GamePtr<u32>(got) : 0u; };
        // A completion, and any other message, reaches main as the very same word.
        CHILD_EXPECT_EQ(zp2test::SendFromTest(relay, W(&D_8017C890)), 0);
        CHILD_EXPECT_EQ(nextAtMain(), W(&D_8017C890));
        CHILD_EXPECT_EQ(zp2test::SendFromTest(relay, W(&D_80173C40)), 0);
        CHILD_EXPECT_EQ(nextAtMain(), W(&D_80173C40));
        CHILD_EXPECT(zp2test::WatchedCalls("func_80087DE8").empty());
        // Code 24 starts a read on the relay queue; its completion follows to main.
        CHILD_EXPECT_EQ(zp2test::SendFromTest(relay, W(&D_80174C30)), 0);
        const auto reads = zp2test::WatchedCalls("func_80087DE8");
        CHILD_EXPECT_EQ(reads.size(), 1u);
        CHILD_EXPECT_EQ(reads[0].args[0], relay);
        // The completion comes back as event 5 to the relay queue and is forwarded like other
        // messages, so main gets the cell of code 1 and then finds its queue empty.
        CHILD_EXPECT_EQ(nextAtMain(), W(&D_8017C890));
        CHILD_EXPECT_EQ(nextAtMain(), 0u);  // the request itself is not forwarded
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GameThreads, ControllerInitialisationFindsTheFirstRespondingPort) {
    struct Case {
        const char* name;
        uint8_t pattern;
        uint8_t errors[4];
        int32_t want;
    };
    // Bit n of the pattern marks port n active; a port is taken when its bit is set and error bit
    // 8 is clear. With pattern 0xF and errors {8, 0, 0, 0}, port 0 is passed over and port 1
    // answers; with pattern 0x2, port 1's error 4 does not count against it. No match gives -1.
    const Case kCases[] = {
        {"no port", 0x0, {8, 8, 8, 8}, -1},
        {"port 0", 0x1, {0, 8, 8, 8}, 0},
        {"port 2 only", 0x4, {8, 8, 0, 8}, 2},
        {"port 0 silent", 0xF, {8, 0, 0, 0}, 1},
        {"all silent", 0xF, {8, 8, 8, 8}, -1},
        {"other error bits answer", 0x2, {0, 0x4, 0, 0}, 1},
        {"answering port not active", 0x8, {0, 0, 0, 0}, 3},
    };
    for (const Case& c : kCases) {
        auto r = zp2test::RunInChild([&c] {
            zp2test::RigSetup setup;
            setup.portPattern = c.pattern;
            std::memcpy(setup.portErrors, c.errors, 4);
            zp2test::GameCore core;
            zp2test::SetRigAnswers(setup);
            zp2test::ChildChecks check;
            check.Case(c.name);
            for (OSContPad& p : D_80192840) p = {0xABCD, 0x12, 0x34, 0x56, 0x78};
            const int32_t port = zp2test::CallOnGameThread([] { return func_8004E4E4(); });
            CHILD_CHECK_EQ(check, port, c.want);
            // Pads before the answering port are cleared and the rest keep their values: port 2
            // means pads 0 and 1 are zero, port 0 means none, and -1 means all four.
            const int cleared = c.want < 0 ? 4 : c.want;
            for (int p = 0; p < 4; ++p) {
                const OSContPad& pad = D_80192840[p];
                const bool zero = pad.button == 0 && pad.stick_x == 0 && pad.stick_y == 0 && pad.errnum == 0;
                CHILD_CHECK_EQ(check, zero, p < cleared);
                CHILD_CHECK_EQ(check, pad.pad, 0x78);  // not part of the clearing
            }
            const auto init = zp2test::WatchedCalls("func_80088048");
            CHILD_CHECK_EQ(check, init.back().args[2], W(D_80192820));
            return check.Failures();
        });
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
    }
}

}  // namespace
