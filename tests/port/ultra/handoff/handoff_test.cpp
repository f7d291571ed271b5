#include "port/ultra/gfx_handoff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <string>
#include <thread>

#include "port/ultra/retrace.h"
#include "tests/support/child_process.h"

namespace {

class FakeHost : public GfxHandoffHost {
public:
    void PostEvent(int event) override {
        if (onEvent) onEvent();
        std::lock_guard<std::mutex> l(m);
        events.push_back(event);
    }
    uint32_t Retraces() override { return retraces; }
    void InterpSubmit() override {
        ++submits;
        if (onSubmit) onSubmit();
    }
    int TestMode() override { return mode; }
    void TestSwitched() override { ++switched; }
    void Scrub() override { ++scrubs; }
    void AudioRun(uint32_t list, uint32_t commands) override {
        audioList = list;
        audioCommands = commands;
    }
    void Checks(uint32_t list) override { checked = list; }

    // Called from PostEvent: a check that needs the hand-off lock free.
    std::function<void()> onEvent;
    // Called where a task is handed over, with the hand-off lock held.
    std::function<void()> onSubmit;

    std::vector<int> TakeEvents() {
        std::lock_guard<std::mutex> l(m);
        std::vector<int> out;
        out.swap(events);
        return out;
    }

    std::mutex m;
    std::vector<int> events;
    std::atomic<uint32_t> retraces{0};
    int mode = 0;
    int submits = 0, switched = 0, scrubs = 0;
    uint32_t audioList = 0, audioCommands = 0, checked = 0;
};

const void* Ptr(uint32_t a) { return reinterpret_cast<const void*>(uintptr_t(a)); }

// One step of a scenario: the game side starts, yields or asks; the main
// thread takes or reports done. Each step lists the events it must post.
struct Op {
    enum Kind { kStart, kYield, kYielded, kTake, kDone } kind;
    uint32_t task;        // kStart, kYielded
    uint32_t list;        // kStart: the display list; kTake: what must come back (0 none)
    bool yielded;         // kYielded: expected answer
    std::vector<int> events;
};

constexpr uint32_t kT1 = 0x80200000, kL1 = 0x80300000;

void RunScenarioHere(const char* name, const std::vector<Op>& ops) {
    FakeHost host;
    GfxHandoff h(host);
    // Events are posted with the hand-off lock released (posting takes the
    // scheduler lock); asking for the stamp there would wait for good otherwise.
    host.onEvent = [&h] { h.Stamp(); };
    for (size_t i = 0; i < ops.size(); ++i) {
        const Op& op = ops[i];
        switch (op.kind) {
        case Op::kStart: h.SpStart(op.task, kSpTaskGfx, op.list, 64); break;
        case Op::kYield: h.Yield(); break;
        case Op::kYielded: EXPECT_EQ(h.Yielded(op.task), op.yielded) << name << " step " << i; break;
        case Op::kTake: EXPECT_EQ(h.Take(0), op.list ? Ptr(op.list) : nullptr) << name << " step " << i; break;
        case Op::kDone: h.Done(); break;
        }
        EXPECT_EQ(host.TakeEvents(), op.events) << name << " step " << i;
    }
}

// In a child with a bound: a start that waits when it must not fails the
// test instead of hanging it.
void RunScenario(const char* name, const std::vector<Op>& ops) {
    zp2test::ChildOptions options;
    options.timeoutSeconds = 30;
    auto r = zp2test::RunInChild(
        [&] {
            RunScenarioHere(name, ops);
            return ::testing::Test::HasFailure() ? 1 : 0;
        },
        options);
    EXPECT_EQ(r.exitCode, 0) << name << (r.timedOut ? ": a call waited for good" : "") << "\n" << r.out << r.err;
}

TEST(GfxHandoff, Scenarios) {
    using O = Op;
    RunScenario("yield after done does nothing",
                {{O::kStart, kT1, kL1, false, {}},
                 {O::kTake, 0, kL1, false, {}},
                 {O::kDone, 0, 0, false, {4, 9}},
                 {O::kYield, 0, 0, false, {}},
                 {O::kYielded, kT1, 0, false, {}}});
    RunScenario("done while yielded reports at the restart",
                {{O::kStart, kT1, kL1, false, {}},
                 {O::kTake, 0, kL1, false, {}},
                 {O::kYield, 0, 0, false, {4}},
                 {O::kYielded, kT1, 0, true, {}},
                 {O::kYield, 0, 0, false, {}},  // asked twice: once is enough
                 {O::kDone, 0, 0, false, {}},
                 {O::kTake, 0, 0, false, {}},
                 {O::kStart, kT1, kL1, false, {4, 9}},
                 {O::kYielded, kT1, 0, false, {}},
                 {O::kTake, 0, 0, false, {}}});
    RunScenario("restart while still drawing reports nothing at once",
                {{O::kStart, kT1, kL1, false, {}},
                 {O::kTake, 0, kL1, false, {}},
                 {O::kYield, 0, 0, false, {4}},
                 {O::kStart, kT1, kL1, false, {}},
                 {O::kYielded, kT1, 0, false, {}},
                 {O::kTake, 0, kL1, false, {}},
                 {O::kDone, 0, 0, false, {4, 9}}});
    RunScenario("taking twice gives the same list",
                {{O::kTake, 0, 0, false, {}},
                 {O::kStart, kT1, kL1, false, {}},
                 {O::kTake, 0, kL1, false, {}},
                 {O::kTake, 0, kL1, false, {}},
                 {O::kDone, 0, 0, false, {4, 9}},
                 {O::kTake, 0, 0, false, {}}});
    RunScenario("yielded asks about the task in flight only",
                {{O::kStart, kT1, kL1, false, {}},
                 {O::kYield, 0, 0, false, {4}},
                 {O::kYielded, 0, 0, false, {}},
                 {O::kYielded, kT1 + 8, 0, false, {}},
                 {O::kYielded, kT1, 0, true, {}}});
    RunScenario("a done with nothing in flight posts nothing",
                {{O::kDone, 0, 0, false, {}}, {O::kStart, kT1, kL1, false, {}}, {O::kTake, 0, kL1, false, {}}});
}

TEST(GfxHandoff, TaskKindsThatDoNotReachTheMainThread) {
    FakeHost host;
    GfxHandoff h(host);
    uint32_t audio = gAudioTasks.load(), gfx = gGfxTasks.load();
    h.SpStart(0, 0, 0, 0);
    EXPECT_EQ(host.TakeEvents(), (std::vector<int>{4}));
    h.SpStart(kT1, kSpTaskAudio, 0x80400000, 8 * 40);
    EXPECT_EQ(host.TakeEvents(), (std::vector<int>{4}));
    EXPECT_EQ(host.audioList, 0x80400000u);
    EXPECT_EQ(host.audioCommands, 40u);
    host.audioList = 0;
    h.SpStart(kT1, kSpTaskAudio, 0, 64);  // counted, nothing to run
    EXPECT_EQ(host.audioList, 0u);
    EXPECT_EQ(host.TakeEvents(), (std::vector<int>{4}));
    h.SpStart(kT1, kSpTaskGfx, 0, 0);
    EXPECT_EQ(host.TakeEvents(), (std::vector<int>{4, 9}));
    h.SpStart(kT1, 7, kL1, 8);
    EXPECT_EQ(host.TakeEvents(), (std::vector<int>{4}));
    EXPECT_EQ(gAudioTasks.load(), audio + 2);
    EXPECT_EQ(gGfxTasks.load(), gfx);
    EXPECT_EQ(h.Take(0), nullptr);
}

// Polls until done() holds or ten seconds have passed; whether it held.
template <typename F>
bool Within10s(F done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    return done();
}

// Only one task is in flight: a second start waits for the first one's done.
// In a child, with every wait bounded, so a wrong wait fails instead of hanging.
TEST(GfxHandoff, SecondTaskWaitsForTheFirst) {
    zp2test::ChildOptions options;
    options.timeoutSeconds = 30;
    auto r = zp2test::RunInChild(
        [] {
            FakeHost host;
            GfxHandoff h(host);
            host.retraces = 7;
            uint32_t gfx = gGfxTasks.load();
            h.SpStart(kT1, kSpTaskGfx, kL1, 64);
            CHILD_EXPECT_EQ(host.checked, kL1);
            CHILD_EXPECT_EQ(h.Stamp(), 7u);
            std::atomic<bool> started{false};
            host.retraces = 9;
            std::thread([&] {
                h.SpStart(kT1 + 0x100, kSpTaskGfx, kL1 + 0x100, 64);
                started = true;
            }).detach();  // a start that never returns must not hang the test
            Within10s([&] { return h.StartWaiting() || started.load(); });
            CHILD_EXPECT(!started.load());
            CHILD_EXPECT(h.StartWaiting());
            CHILD_EXPECT(h.Take(0) == Ptr(kL1));  // still the first list
            h.Done();
            CHILD_EXPECT(Within10s([&] { return started.load(); }));
            CHILD_EXPECT(!h.StartWaiting());
            CHILD_EXPECT(h.Take(0) == Ptr(kL1 + 0x100));
            CHILD_EXPECT_EQ(h.Stamp(), 9u);
            CHILD_EXPECT_EQ(host.submits, 2);
            CHILD_EXPECT_EQ(gGfxTasks.load(), gfx + 2);
            return 0;
        },
        options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The main thread may hold a frame as long as it likes: the second start
// is handed over only after the first one's done report, never on a timeout.
TEST(GfxHandoff, SecondTaskWaitsHoweverLongTheFirstIsDrawn) {
    zp2test::ChildOptions options;
    options.timeoutSeconds = 30;
    auto r = zp2test::RunInChild(
        [] {
            FakeHost host;
            GfxHandoff h(host);
            std::mutex m;
            std::condition_variable cv;
            std::string order;  // S handed over, D done reported, R second start returned
            auto note = [&](char c) {
                std::lock_guard<std::mutex> l(m);
                order += c;
                cv.notify_all();
            };
            auto waitOrder = [&](size_t n, std::chrono::milliseconds bound) {
                std::unique_lock<std::mutex> l(m);
                return cv.wait_for(l, bound, [&] { return order.size() >= n; });
            };
            host.onSubmit = [&] { note('S'); };
            h.SpStart(kT1, kSpTaskGfx, kL1, 64);
            std::thread([&] {
                h.SpStart(kT1 + 0x100, kSpTaskGfx, kL1 + 0x100, 64);
                note('R');
            }).detach();  // a start that never returns must not hang the test
            CHILD_EXPECT(Within10s([&] { return h.StartWaiting(); }));
            CHILD_EXPECT(h.Take(0) == Ptr(kL1));
            // The frame is held on a latch that only an early hand-over opens.
            CHILD_EXPECT(!waitOrder(2, std::chrono::milliseconds(80)));
            CHILD_EXPECT(h.StartWaiting());
            CHILD_EXPECT(h.Take(0) == Ptr(kL1));
            note('D');
            h.Done();
            CHILD_EXPECT(waitOrder(4, std::chrono::seconds(10)));
            std::lock_guard<std::mutex> l(m);
            if (order != "SDSR") std::fprintf(stderr, "order %s\n", order.c_str());
            CHILD_EXPECT(order == "SDSR");
            CHILD_EXPECT(h.Take(0) == Ptr(kL1 + 0x100));
            return 0;
        },
        options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GfxHandoff, TakeWaitsForAListFromAnotherThread) {
    FakeHost host;
    GfxHandoff h(host);
    std::thread game([&] { h.SpStart(kT1, kSpTaskGfx, kL1, 64); });
    const void* list = nullptr;
    while (!list) list = h.Take(1000);  // the wait is bounded; no speed is asserted
    game.join();
    EXPECT_EQ(list, Ptr(kL1));
}

TEST(GfxHandoff, TestModeKeepsTheGameThreadUntilDrawn) {
    FakeHost host;
    host.mode = 1;
    GfxHandoff h(host);
    std::atomic<bool> returned{false};
    std::thread game([&] {
        h.SpStart(kT1, kSpTaskGfx, kL1, 64);
        returned = true;
    });
    const void* list = nullptr;
    while (!list) list = h.Take(1000);
    EXPECT_EQ(list, Ptr(kL1));
    EXPECT_TRUE(gTestGfxWait.load());
    EXPECT_FALSE(returned.load());
    EXPECT_TRUE(host.TakeEvents().empty());
    h.Done();
    game.join();
    // The game side posts the events itself once the frame is drawn.
    EXPECT_EQ(host.TakeEvents(), (std::vector<int>{4, 9}));
    EXPECT_FALSE(gTestGfxWait.load());
    EXPECT_EQ(host.switched, 1);
    EXPECT_EQ(host.scrubs, 1);
    EXPECT_EQ(h.Take(0), nullptr);
}

}  // namespace
