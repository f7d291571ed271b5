// How G_DL and G_ENDDL walk nested lists: calls return, branches end with
// the list they leave, and lists that never end stop at the stack's bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "renderer/interpreter/interpreter.h"
#include "tests/renderer/interpreter/interpreter_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/display_lists.h"
#include "tests/support/log_capture.h"
#include "tests/support/occurrences.h"

namespace {

using Fast::f3dex2Handlers;
using Fast::GfxExecStack;
using Fast::Interpreter;
using zp2test::DisplayList;
using zp2test::kHostOrder;
using zp2test::Placed;
using zp2test::RowSpy;
using zp2test::RunList;
using Tags = std::vector<uint32_t>;

constexpr uint32_t kA = 0x80400000, kB = 0x80401000, kC = 0x80402000, kD = 0x80403000;

DisplayList List() { return DisplayList(kHostOrder); }
// A G_NOOP whose w1 the spy in the G_NOOP row reports.
DisplayList& Tag(DisplayList& l, uint32_t tag) { return l.Noop(0, 0, tag); }

class Nesting : public ::testing::Test {
protected:
    Interpreter interp;
    RowSpy tags{f3dex2Handlers, 0x00};
};

TEST_F(Nesting, CalledListReturnsAfterTheCallWhateverFormItsAddressTakes) {
    DisplayList inner = List();
    const Placed b = Tag(inner, 2).End().Place(kB);
    interp.mSegmentPointers[6] = zp2test::Placed{kA, 0}.Host();
    struct Case {
        const char* name;
        uint32_t target;
    };
    const Case cases[] = {
        {"host address", b.Host()},
        {"direct-mapped", b.n64},
        {"segmented", b.Segmented(6, kA)},
        {"host address 4 past the list's start", b.Host() + 4},
    };
    for (const Case& c : cases) {
        DisplayList outer = List();
        Tag(outer, 1).Dl(c.target);
        const Placed a = Tag(outer, 3).End().Place(kA);
        RowSpy::Calls().clear();
        RunList(a.Host());
        EXPECT_EQ(RowSpy::Tags(), (Tags{1, 2, 3})) << c.name;
        EXPECT_TRUE(Fast::g_exec_stack.empty()) << c.name;
    }
}

TEST_F(Nesting, BranchInsideACalledListResumesAfterTheOuterCall) {
    DisplayList c = List();
    Tag(c, 2).End().Place(kC);
    DisplayList b = List();
    Tag(b, 1).Dl(kC, true);
    Tag(b, 99).End().Place(kB);
    DisplayList a = List();
    a.Dl(kB);
    Tag(a, 4).End();
    RunList(a.Place(kA).Host());
    EXPECT_EQ(RowSpy::Tags(), (Tags{1, 2, 4}));
}

TEST_F(Nesting, ChainOfBranchesEndsTogetherWithTheListThatCalledIt) {
    DisplayList d = List();
    Tag(d, 1).End().Place(kD);
    List().Dl(kD, true).Place(kC);
    List().Dl(kC, true).Place(kB);
    DisplayList a = List();
    a.Dl(kB);
    Tag(a, 5).End();
    RunList(a.Place(kA).Host());
    EXPECT_EQ(RowSpy::Tags(), (Tags{1, 5}));
    EXPECT_TRUE(Fast::g_exec_stack.empty());
    EXPECT_TRUE(Fast::g_exec_stack.callPath().empty());
}

TEST_F(Nesting, CallPathHoldsTheCallingCommandOfEachOpenLevel) {
    // The spy at the innermost list looks at the path while it is open.
    List().Noop(0, 0, 7).End().Place(kC);
    List().Dl(kC, true).Place(kB);
    DisplayList a = List();
    a.Noop().Dl(kB).End();
    const Placed at = a.Place(kA);
    RowSpy::Calls().clear();
    Fast::g_exec_stack.start(at.Ptr<Fast::F3DGfx>());
    std::vector<const Fast::F3DGfx*> pathAtTag;
    while (!Fast::g_exec_stack.empty()) {
        const size_t before = RowSpy::Calls().size();
        Fast::gfx_step_one();
        if (RowSpy::Calls().size() > before && RowSpy::Calls().back().cmd->w1 == 7) {
            for (const Fast::F3DGfx* p : Fast::g_exec_stack.callPath()) pathAtTag.push_back(p);
        }
    }
    const auto* callInA = at.Ptr<Fast::F3DGfx>() + 1;
    const auto* branchInB = zp2test::Placed{kB, 0}.Ptr<Fast::F3DGfx>();
    EXPECT_EQ(pathAtTag, (std::vector<const Fast::F3DGfx*>{callInA, branchInB}));
    EXPECT_TRUE(Fast::g_exec_stack.callPath().empty());
}

TEST_F(Nesting, TargetsThatAreNoListRunNothing) {
    List().Noop(0, 0, 99).End().Place(kB);
    struct Case {
        const char* name;
        uint32_t target;
        bool branch;
        Tags want;
    };
    const Case cases[] = {
        // Below 8 once translated: the command does nothing, the list goes on.
        {"call to 0", 0, false, {1, 2}},
        {"branch to 0", 0, true, {1, 2}},
        {"branch to direct-mapped memory that is not there", 0x8016C1C4, true, {1, 2}},
        // A segment set where its data had no memory: the scratch area holds
        // no end of list, so it is an empty list.
        {"call into the scratch area", 0x0E000100, false, {1, 2}},
        {"branch into the scratch area", 0x0E000100, true, {1}},
    };
    interp.mSegmentPointers[14] = reinterpret_cast<uintptr_t>(Fast::ScratchArea());
    for (const Case& c : cases) {
        DisplayList a = List();
        Tag(a, 1).Dl(c.target, c.branch);
        Tag(a, 2).End();
        RowSpy::Calls().clear();
        const size_t steps = RunList(a.Place(kA).Host());
        EXPECT_EQ(RowSpy::Tags(), c.want) << c.name;
        EXPECT_LT(steps, 10u) << c.name;
    }
}

TEST(NestingBound, ListsThatCallOrBranchToThemselvesEndAtTheBoundWithOneLine) {
    const auto r = zp2test::RunInChild([] {
        zp2test::LogCapture log;
        Interpreter interp;
        RowSpy tags{f3dex2Handlers, 0x00};
        // Every level calls itself once: the deepest call is an empty list, then
        // each level finishes its own list.
        DisplayList self = List();
        Tag(self, 1).Dl(kA);
        Tag(self, 2).End();
        RunList(self.Place(kA).Host(), 10 * GfxExecStack::kMaxDepth);
        CHILD_EXPECT(Fast::g_exec_stack.empty());
        const Tags seen = RowSpy::Tags();
        CHILD_EXPECT_EQ(std::count(seen.begin(), seen.end(), 1u), GfxExecStack::kMaxDepth);
        CHILD_EXPECT_EQ(std::count(seen.begin(), seen.end(), 2u), GfxExecStack::kMaxDepth);
        // Every branch adds a marker: the deepest one is an empty list, which ends them all.
        RowSpy::Calls().clear();
        DisplayList loop = List();
        Tag(loop, 3).Dl(kB, true);
        RunList(loop.Place(kB).Host(), 10 * GfxExecStack::kMaxDepth);
        CHILD_EXPECT(Fast::g_exec_stack.empty());
        CHILD_EXPECT_EQ(RowSpy::Tags().size(), GfxExecStack::kMaxDepth);
        std::fputs(log.Text().c_str(), stdout);
        return 0;
    });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(zp2test::Occurrences(r.out, "[zp2] display lists nested deeper than 1024 levels"), 1u) << r.out;
    EXPECT_EQ(zp2test::Occurrences(r.out, "\n"), 1u) << r.out;
}

TEST(ExecStack, StartEmptiesTheMarkersAndStopEmptiesTheStack) {
    GfxExecStack stack;
    Fast::F3DGfx list[2] = {};
    stack.openDisp("file.c", 12);
    stack.openDisp("file.c", 40);
    stack.closeDisp();
    ASSERT_EQ(stack.getDisp().size(), 1u);
    EXPECT_EQ(stack.getDisp()[0].line, 12);
    stack.start(list);
    EXPECT_TRUE(stack.getDisp().empty());
    stack.call(&list[0], &list[1]);
    EXPECT_EQ(stack.commands().size(), 2u);
    stack.stop();
    EXPECT_TRUE(stack.empty());
    EXPECT_TRUE(stack.callPath().empty());
    // A close without an open (the handler warns) leaves nothing to undo.
    stack.closeDisp();
    EXPECT_TRUE(stack.getDisp().empty());
}

}  // namespace
