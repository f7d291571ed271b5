// The pak thread and its request stack: the posting protocol, the serial
// hand-off with the scheduler's pad reads, nested dialogs served by the
// front end's pages, the stack's bound and the port queries. The handlers are
// the test's recording fakes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/pak/pak.h"
#include "tests/game/pak/pak_fixture.h"
#include "tests/support/call_watch.h"
#include "tests/support/pak_pages.h"
#include "zp2_data.h"

// The log keeps the arguments in call order, so args[0] is the event, args[1] the queue and
// args[2] the message. LastRoute and the serial hand-off test index it that way.
ZP2_WATCH(void, func_8007CF98, (uint32_t event, uint32_t queue, uint32_t message), (event, queue, message))

namespace {

// Clear does not reset this; only the port query test sets it, once for each of its cases.
int sRumbleOn = 0;

// What a fake handler saw when it ran.
struct Served {
    // The request type the handler stands for, 1 to 7, passed as a literal by each fake below.
    u32 type;
    // The inputs word first, then the request's words in order. Signed values are widened to u64,
    // so a negative one would compare as a sign-extended word.
    std::vector<u64> args;
    u32 route;  // the queue event 5 went to
    // A copy of D_80091E80 at entry: 0 while a request is being served, 1 once the thread is idle.
    s32 padReadsAllowed;
};
// In order of entry, not of completion: an outer handler is recorded before its action runs, so it
// stands ahead of the requests it nests.
std::vector<Served> sServed;
// A handler's own steps (may nest); without one it pops with sOutcome.
std::map<u32, std::function<void()>> sActions;
// Differs from the 1 that a post puts in D_80188938, so a callback that reports 7 proves a handler
// ran.
s32 sOutcome = 7;

// Gives the queue of the newest routing call whatever its event number, or 0 when none is logged.
u32 LastRoute() {
    const auto calls = zp2test::WatchedCalls("func_8007CF98");
    return calls.empty() ? 0 : u32(calls.back().args[1]);
}

// Plays the part of a handler: it records what it saw, runs the test's action, then leaves its
// outcome and pops its entry. The outcome is written after the action because nested handlers
// write the same word.
void Serve(u32 type, std::vector<u64> args) {
    sServed.push_back({type, std::move(args), LastRoute(), D_80091E80});
    // The entry is still on the stack here, so a dialog opened by the action lands above it, at
    // index 1 when this request is at 0.
    if (auto a = sActions.find(type); a != sActions.end()) a->second();
    D_80188938 = sOutcome;
    // D_80188930 is the index of the top entry, not a count: one request gives 0, and popping it
    // gives -1.
    D_80188930 -= 1;
}

}  // namespace

extern "C" {
// The linker's wrap option sends calls of zp2_rumble_on here, which lets a case choose the answer.
int __wrap_zp2_rumble_on() { return sRumbleOn; }

void func_80071A28(u32 inputs) { Serve(1, {inputs}); }
void func_80071D04(u32 inputs) { Serve(2, {inputs}); }
void func_80071EA4(u32 inputs, s32 port) { Serve(3, {inputs, u64(port)}); }
// Port, index and confirm arrive in the order of the request's w[0], w[1] and w[2].
void func_800721A8(u32 inputs, s32 port, s32 index, s32 confirm) {
    Serve(4, {inputs, u64(port), u64(index), u64(confirm)});
}
// The size arrives already rounded to a whole note: a post of 9190 reaches this handler as 9216.
void func_80072550(u32 inputs, s32 port, s32 needed) { Serve(5, {inputs, u64(port), u64(needed)}); }
void func_800727EC(u32 inputs, s32 port, u32 reader) { Serve(6, {inputs, u64(port), reader}); }
// Unlike type 5, the size is passed on as posted: 300 stays 300.
void func_80072AD4(u32 inputs, s32 port, s32 size, u32 writer) {
    Serve(7, {inputs, u64(port), u64(size), writer});
}
}

namespace {

using pakfix::Frame;
using pakfix::Frames;
using pakfix::InList;

// Runs before pakfix::Start in the tests that start the thread, so routing calls made from the
// start on remain in the log.
void Clear() {
    sServed.clear();
    sActions.clear();
    sOutcome = 7;
    zp2test::ClearWatchedCalls();
}

// Follows one request through its stages: the post fills entry 0 and moves the focus, the first
// frame serves it, and the second delivers the outcome and gives the focus back.
TEST(PakThread, PostIsServedOnceThenClosesCallsBackAndRefocuses) {
    auto r = pakfix::Run([] {
        Clear();
        pakfix::Start();
        func_80070CD4(0, pakfix::CallbackWord(), 2, 9190);
        CHILD_EXPECT_EQ(D_80188930, 0);
        CHILD_EXPECT_EQ(D_801887D0[0].type, 5);
        CHILD_EXPECT_EQ(D_801887D0[0].w[0], 2);
        // The payload of 9190 plus 4 checksum bytes is 9194, which rounds up to 36 pages of 256
        // bytes.
        CHILD_EXPECT_EQ(D_801887D0[0].w[1], 9216);  // the note size of the payload
        CHILD_EXPECT_EQ(D_80188938, 1);
        // Stays 0 while the request is under way and turns 1 in the frame that calls back.
        CHILD_EXPECT_EQ(D_8018893C, 0);
        CHILD_EXPECT_EQ(func_80062278(), pakfix::PakScreen());
        // A second post while the first runs is dropped, callback and all.
        func_80070C3C(0, GameWord(reinterpret_cast<const void*>(&pakfix::Quiet)));
        // The dropped post would have been type 1, so an unchanged 5 shows that entry 0 was not
        // overwritten.
        CHILD_EXPECT_EQ(D_801887D0[0].type, 5);
        CHILD_EXPECT(sServed.empty());  // posting alone wakes nothing

        Frame();  // the pak screen wakes the thread, which serves
        CHILD_EXPECT_EQ(sServed.size(), 1u);
        CHILD_EXPECT_EQ(sServed[0].type, 5);
        CHILD_EXPECT(sServed[0].args == (std::vector<u64>{pakfix::Inputs(), 2, 9216}));
        // While the handler runs, the serial event goes to the pak queue; the check after the
        // frame finds it back on the relay queue.
        CHILD_EXPECT_EQ(sServed[0].route, GameWord(&D_801887A0));
        CHILD_EXPECT_EQ(sServed[0].padReadsAllowed, 0);
        CHILD_EXPECT_EQ(D_80188930, -1);
        CHILD_EXPECT_EQ(D_80091E80, 1);  // idle again: pad reads allowed
        CHILD_EXPECT_EQ(LastRoute(), pakfix::RelayQueue());
        // Serving and calling back are separate steps: the handler has popped its entry, but the
        // callback only comes in the next frame.
        CHILD_EXPECT(pakfix::sDone.empty());

        Frame();
        CHILD_EXPECT_EQ(pakfix::sDone.size(), 1u);
        CHILD_EXPECT(pakfix::sDone[0] == (pakfix::Done{pakfix::Inputs(), 7}));
        CHILD_EXPECT_EQ(D_8018893C, 1);
        CHILD_EXPECT_EQ(func_80062278(), pakfix::Home());
        // Gives the pak screen time to leave the list, and shows that neither the callback nor the
        // handler runs a second time.
        Frames(6);
        CHILD_EXPECT(!InList(pakfix::PakScreen()));
        CHILD_EXPECT_EQ(pakfix::sDone.size(), 1u);
        CHILD_EXPECT_EQ(sServed.size(), 1u);

        // Once the screen has gone the next post runs.
        func_80070DC4(0, 0, 1, 300, 0x1234);
        CHILD_EXPECT_EQ(D_801887D0[0].type, 7);
        Frames(2);
        CHILD_EXPECT_EQ(sServed.size(), 2u);
        CHILD_EXPECT(sServed[1].args == (std::vector<u64>{pakfix::Inputs(), 1, 300, 0x1234}));
        CHILD_EXPECT_EQ(pakfix::sDone.size(), 1u);  // no callback given
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Start(0) begins the step count at 0, so the wait can be followed frame by frame. The other tests
// call Start without an argument and are served in their first frame.
TEST(PakThread, ServesFromTheNinthMenuStepOnly) {
    auto r = pakfix::Run([] {
        Clear();
        pakfix::Start(0);
        func_80070D50(0, pakfix::CallbackWord(), 3, 0xABCD);
        // Each frame's menu input step on the focused pak screen counts one.
        for (int step = 1; step <= 8; ++step) {
            Frame();
            CHILD_EXPECT_EQ(D_80092CD4, step);
            CHILD_EXPECT(sServed.empty());
        }
        // The count goes from 8 to 9 and the request is served within this same frame.
        Frame();
        CHILD_EXPECT_EQ(D_80092CD4, 9);
        CHILD_EXPECT_EQ(sServed.size(), 1u);
        CHILD_EXPECT(sServed[0].args == (std::vector<u64>{pakfix::Inputs(), 3, 0xABCD}));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(PakThread, TypesEightAndNineAreNeverServed) {
    for (u32 type : {8u, 9u}) {
        // Each type gets its own run, because the request is never popped and would block the next
        // post.
        auto r = pakfix::Run([type] {
            Clear();
            pakfix::Start();
            func_80070BCC(0, type, pakfix::CallbackWord());
            // Six frames are ample: a type that is served needs one frame to run and a second to
            // call back.
            Frames(6);
            CHILD_EXPECT(sServed.empty());
            // The entry stays on top at index 0, and so the pak screen stays in the list and the
            // callback never comes.
            CHILD_EXPECT_EQ(D_80188930, 0);
            CHILD_EXPECT(InList(pakfix::PakScreen()));
            CHILD_EXPECT(!InList(PakMessagePage()) && !InList(PakNoteManagerPage()));
            CHILD_EXPECT(pakfix::sDone.empty());
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << "type " << type << ": " << r.err;
    }
}

TEST(PakThread, WaitsForAPadReadInFlightThenTakesTheSerialEvent) {
    auto r = pakfix::Run([] {
        Clear();
        pakfix::Start();
        // Set before the post, so the thread already finds the read running when it is first
        // woken.
        D_80091E84 = 1;  // the scheduler has a pad read in flight
        func_80070C3C(0, pakfix::CallbackWord());
        Frames(3);
        CHILD_EXPECT(sServed.empty());
        // This word is 1 here and again at the end; only D_80093EDC tells waiting for the read (0)
        // from waiting for work (1).
        CHILD_EXPECT_EQ(D_80093EE0, 1);
        CHILD_EXPECT_EQ(D_80093EDC, 0);
        // Pad reads are barred before the wait begins; otherwise the scheduler could start another
        // read as soon as this one ended.
        CHILD_EXPECT_EQ(D_80091E80, 0);  // no new pad reads
        // The read in flight still needs the serial event, so the route must not move to the pak
        // queue yet.
        CHILD_EXPECT_EQ(LastRoute(), pakfix::RelayQueue());
        const auto routes = zp2test::WatchedCalls("func_8007CF98");
        CHILD_EXPECT_EQ(routes.back().args[0], 5);
        CHILD_EXPECT_EQ(routes.back().args[2], GameWord(&D_8017C890));

        D_80091E84 = 0;  // the read ends; the scheduler wakes the pak thread
        pakfix::SchedulerWake();
        // No frame is run in between: the scheduler's wake alone gets the request served.
        CHILD_EXPECT_EQ(sServed.size(), 1u);
        CHILD_EXPECT_EQ(sServed[0].type, 1);
        CHILD_EXPECT_EQ(sServed[0].route, GameWord(&D_801887A0));
        CHILD_EXPECT_EQ(LastRoute(), pakfix::RelayQueue());
        CHILD_EXPECT_EQ(D_80091E80, 1);
        CHILD_EXPECT_EQ(D_80093EDC, 1);  // waiting for work again
        CHILD_EXPECT_EQ(D_80093EE0, 1);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(PakThread, MessagePostEndsThroughThePageAlone) {
    auto r = pakfix::Run([] {
        Clear();
        pakfix::Start();
        // Queues the one answer the page will give, which ends up in the result of entry 0.
        pakpages::sAnswers = {0};
        func_80070E40(0, pakfix::CallbackWord(), 1, 70, 185, 0, 0);
        Frames(4);
        // No handler takes part in a message request; the page's answer completes it.
        CHILD_EXPECT(sServed.empty());
        CHILD_EXPECT_EQ(pakpages::sMessages.size(), 1u);
        const PakRequest& m = pakpages::sMessages[0];
        CHILD_EXPECT_EQ(m.w[0], 1);
        CHILD_EXPECT_EQ(m.w[1], 70);
        CHILD_EXPECT_EQ(m.w[2], 185);
        CHILD_EXPECT_EQ(m.w[3], 0);
        CHILD_EXPECT_EQ(m.w[6], 0);
        CHILD_EXPECT_EQ(D_801887D0[0].result, 0);
        CHILD_EXPECT_EQ(pakfix::sDone.size(), 1u);
        // Not the fakes' 7, since no handler ran to write it.
        CHILD_EXPECT_EQ(pakfix::sDone[0].outcome, 1);
        CHILD_EXPECT_EQ(func_80062278(), pakfix::Home());
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// No answer is queued, so the page stays up throughout and only the focus changes hands.
TEST(PakThread, DialogPagesOpenOnlyWhileThePakScreensAreFocused) {
    auto r = pakfix::Run([] {
        Clear();
        pakfix::Start();
        func_80070E40(0, pakfix::CallbackWord(), 0, 60, 0, 0, 0);
        Frame();  // the pak screen opens; its update opens the page at once
        CHILD_EXPECT(InList(PakMessagePage()));
        CHILD_EXPECT_EQ(func_80062278(), PakMessagePage());
        CHILD_EXPECT(!InList(PakNoteManagerPage()));
        Frames(3);
        CHILD_EXPECT_EQ(func_800621B0(), 3);  // home, page, pak screen: opened once

        // Another screen took the focus: the page is not brought back.
        func_8006211C(pakfix::Home());
        // Two updates of the pak screen pass while Home has the focus, and neither may take it
        // back.
        Frames(2);
        CHILD_EXPECT_EQ(func_80062278(), pakfix::Home());
        func_8006211C(pakfix::PakScreen());
        Frame();
        CHILD_EXPECT_EQ(func_80062278(), PakMessagePage());
        // Still three screens: the page that was already in the list got the focus back, and no
        // second one was opened.
        CHILD_EXPECT_EQ(func_800621B0(), 3);
        CHILD_EXPECT(pakfix::sDone.empty());
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A type 5 handler opens five dialogs in turn. A chosen answer is returned as it is, while a
// cancel returns the last choice in use: 1 for two choices, 2 for three, and 0 for a single one.
TEST(PakThread, NestedMessagesReturnThePagesAnswer) {
    auto r = pakfix::Run([] {
        Clear();
        pakfix::Start();
        struct Case {
            s32 c1, c2, c3, answer, want;
        };
        static const Case kCases[] = {
            {82, 49, 0, 0, 0},
            {55, 73, 54, 1, 1},
            {82, 49, 0, pakpages::kCancel, 1},
            {55, 73, 54, pakpages::kCancel, 2},
            {82, 0, 0, pakpages::kCancel, 0},
        };
        // Static, like the table, so that the handler's lambda can reach them without captures
        // when it runs later.
        static std::vector<s32> got;
        static std::vector<s32> topAfter;
        for (const Case& c : kCases) pakpages::sAnswers.push_back(c.answer);
        sActions[5] = [] {
            for (const Case& c : kCases) {
                // Returns only once the page has answered, so the loop opens one dialog at a time
                // and the answers are used up in table order.
                got.push_back(func_80070F50(76, 3, c.c1, c.c2, c.c3, 0x11, 0x22));
                topAfter.push_back(D_80188930);
            }
        };
        func_80070CD4(0, pakfix::CallbackWord(), 3, 100);
        Frames(40);
        // Checked first, since the loop below indexes got and topAfter by case.
        CHILD_EXPECT_EQ(got.size(), std::size(kCases));
        zp2test::ChildChecks check;
        for (size_t i = 0; i < std::size(kCases); ++i) {
            check.Case("case " + std::to_string(i));
            CHILD_CHECK_EQ(check, got[i], kCases[i].want);
            // Back at 0: the dialog's entry is gone and the type 5 request that opened it is on
            // top again.
            CHILD_CHECK_EQ(check, topAfter[i], 0);
            const PakRequest& m = pakpages::sMessages.at(i);
            // The second argument goes to w[0] and the first, 76, to w[1].
            CHILD_CHECK_EQ(check, m.w[0], 3);
            CHILD_CHECK_EQ(check, m.w[1], 76);
            CHILD_CHECK_EQ(check, m.w[2], kCases[i].c1);
            CHILD_CHECK_EQ(check, m.w[4], kCases[i].c3);
            CHILD_CHECK_EQ(check, m.w[6], 0x11);
            CHILD_CHECK_EQ(check, m.w[7], 0x22);
            // A request is pushed with the result -1, and the page's record of it dates from
            // before the answer.
            CHILD_CHECK_EQ(check, m.result, -1);
        }
        check.Case("end");
        CHILD_CHECK_EQ(check, pakfix::sDone.size(), 1u);
        // Just the outer type 5; the five messages reach no handler.
        CHILD_CHECK_EQ(check, sServed.size(), 1u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(PakThread, NestedNoteManagerServesTheListAndDeletesItPushes) {
    auto r = pakfix::Run([] {
        Clear();
        pakfix::Start();
        using Step = pakpages::NoteStep;
        // The script for the page: choose note 4, refresh the list, then leave.
        pakpages::sNoteSteps = {{Step::kChoose, 4}, {Step::kRefresh}, {Step::kLeave}};
        static s32 got = 0;
        sActions[5] = [] { got = func_80071108(1, 9216); };
        // 9000 plus 4 is 9004, which also needs 36 pages, hence the 9216 the handler receives.
        func_80070CD4(0, pakfix::CallbackWord(), 1, 9000);
        Frames(40);
        // Leaving the note manager returns -1.
        CHILD_EXPECT_EQ(got, -1);
        CHILD_EXPECT_EQ(pakpages::sNoteRequests.size(), 1u);
        CHILD_EXPECT_EQ(pakpages::sNoteRequests[0].w[0], 1);
        CHILD_EXPECT_EQ(pakpages::sNoteRequests[0].w[1], 9216);
        const u64 in = pakfix::Inputs();
        // The outer request comes first although it finishes last; after it come a list, the
        // delete of note 4 with confirm 1, and a second list.
        CHILD_EXPECT_EQ(sServed.size(), 4u);
        CHILD_EXPECT(sServed[0].args == (std::vector<u64>{in, 1, 9216}));  // the room check
        CHILD_EXPECT(sServed[1].type == 3 && sServed[1].args == (std::vector<u64>{in, 1}));
        CHILD_EXPECT(sServed[2].type == 4 && sServed[2].args == (std::vector<u64>{in, 1, 4, 1}));
        CHILD_EXPECT(sServed[3].type == 3 && sServed[3].args == (std::vector<u64>{in, 1}));
        // Nested requests finish without calling back; only the posted one does.
        CHILD_EXPECT_EQ(pakfix::sDone.size(), 1u);
        CHILD_EXPECT(!InList(PakNoteManagerPage()));
        CHILD_EXPECT_EQ(func_80062278(), pakfix::Home());
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Fills the eight entries, 0 to 7, by hand with no pak thread started, then checks that further
// pushes leave both the stack and its index alone.
TEST(PakThread, TheNinthRequestIsRefusedOnce) {
    auto r = pakfix::Run([] {
        Clear();
        // The pattern makes every field checked below one that the push itself must have written,
        // the -1 results included.
        std::memset(D_801887D0, 0xEE, sizeof(D_801887D0));
        D_801887D0[0].type = 5;
        D_80188930 = 0;
        func_8007128C(0, 2, 6, 1);
        CHILD_EXPECT_EQ(D_80188930, 1);
        CHILD_EXPECT_EQ(D_801887D0[1].type, 4);
        CHILD_EXPECT_EQ(D_801887D0[1].w[0], 2);
        CHILD_EXPECT_EQ(D_801887D0[1].w[1], 6);
        CHILD_EXPECT_EQ(D_801887D0[1].w[2], 1);
        CHILD_EXPECT_EQ(D_801887D0[1].result, -1);
        // Six pushes on top of index 1 reach index 7, the last entry.
        for (s32 port = 2; port <= 7; ++port) func_80071200(0, port);
        CHILD_EXPECT_EQ(D_80188930, 7);
        CHILD_EXPECT_EQ(D_801887D0[7].type, 3);
        CHILD_EXPECT_EQ(D_801887D0[7].w[0], 7);
        CHILD_EXPECT_EQ(D_801887D0[7].result, -1);
        func_80071200(0, 9);
        func_8007128C(0, 9, 2, 1);
        CHILD_EXPECT_EQ(D_80188930, 7);  // entry 8 would lie on the top index
        // Both refused pushes carried port 9, so a 7 here shows that the last entry was not
        // reused.
        CHILD_EXPECT_EQ(D_801887D0[7].w[0], 7);
        // Refused dialogs answer at once: a message as a cancel, the note manager -1.
        CHILD_EXPECT_EQ(func_80070F50(60, 0, 82, 49, 0, 0, 0), 1);
        CHILD_EXPECT_EQ(func_80070F50(76, 0, 55, 73, 54, 0, 0), 2);
        // With no choices at all the cancel answer is 0, not -1.
        CHILD_EXPECT_EQ(func_80070F50(60, 0, 0, 0, 0, 0, 0), 0);
        CHILD_EXPECT_EQ(func_80071108(0, -1), -1);
        CHILD_EXPECT_EQ(D_80188930, 7);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string line = "request stack full";
    size_t n = 0;
    for (size_t at = r.err.find(line); at != std::string::npos; at = r.err.find(line, at + 1)) ++n;
    // Six calls were refused, two pushes and four dialogs, yet the line is logged a single time.
    EXPECT_EQ(n, 1u) << r.err;
}

TEST(PakThread, PortQueriesFindTheFirstMatchingStatus) {
    auto r = zp2test::RunGameThread([] {
        struct Case {
            s32 status[4];
            int rumbleOn;
            s32 pak, rumble;
        };
        // The pak query accepts status 2 or 4: {1,4,2,0} gives port 1, ahead of the 2 on port 2.
        // The rumble query looks for 5, so {1,5,5,0} gives port 1, but with rumble on it gives
        // port 0 whatever the statuses are. Without a match both give -1.
        const Case kCases[] = {
            {{1, 4, 2, 0}, 0, 1, -1}, {{0, 0, 0, 0}, 0, -1, -1}, {{3, 1, 6, 2}, 0, 3, -1},
            {{1, 5, 5, 0}, 0, -1, 1}, {{1, 5, 5, 0}, 1, -1, 0},  {{7, 3, 0, 5}, 0, -1, 3},
            {{2, 0, 0, 0}, 1, 0, 0},
        };
        zp2test::ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(std::to_string(c.status[0]) + std::to_string(c.status[1]) + std::to_string(c.status[2]) +
                       std::to_string(c.status[3]) + " rumble " + std::to_string(c.rumbleOn));
            // All four ports are rewritten, so no status carries over from the previous case.
            for (int p = 0; p < 4; ++p) D_80188AEC[p] = c.status[p];
            sRumbleOn = c.rumbleOn;
            CHILD_CHECK_EQ(check, func_80070ED4(), c.pak);
            CHILD_CHECK_EQ(check, func_80070F18(), c.rumble);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
