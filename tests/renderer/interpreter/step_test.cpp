// One step: G_LOAD_UCODE, the lookup order of the tables, the skipped
// string-pointer opcodes, unknown opcodes, and the opcode names.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "portkit/core/resource_manager.h"
#include "renderer/interpreter/interpreter.h"
#include "tests/portkit/core/log_capture.h"
#include "tests/renderer/interpreter/interpreter_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/display_lists.h"
#include "tests/support/occurrences.h"

namespace {

using Fast::F3DGfx;
using Fast::Interpreter;
using Fast::UcodeHandlers;
using zp2test::DisplayList;
using zp2test::kHostOrder;
using zp2test::Placed;
using zp2test::RowSpy;
using zp2test::RunList;

// Runs small display lists through the interpreter and checks how each command is dispatched.
// StepOver places one command and reports how far a single step moves, while longer lists go
// through RunList. RowSpy objects sit in chosen table rows and record the commands that reach them
// in one shared call list, so a test can tell which table answered. The tests about log messages
// run in a child process, which prints its captured log for the parent to search. The selected
// microcode is global state, changed both by G_LOAD_UCODE commands and by gfx_set_target_ucode.
constexpr uint32_t kList = 0x80410000;
// 7 has no microcode table (it logs as an invalid ucode), so loops over this list also show that
// RDP and extension lookups do not depend on one.
const uint32_t kEveryUcode[] = {0, 1, 2, 3, 4, 5, 7};

// Steps once over the single command (w0, w1) and says how far the position moved.
ptrdiff_t StepOver(uint32_t w0, uint32_t w1) {
    // The list has no end command, so it may be stepped once but not run: a second step would read
    // whatever follows it at kList.
    F3DGfx* cmd = DisplayList(kHostOrder).Cmd(w0, w1).Place(kList).Ptr<F3DGfx>();
    Fast::g_exec_stack.start(cmd);
    Fast::gfx_step_one();
    // 1 means the step advanced past the command, 0 that it left the position where it was.
    return Fast::g_exec_stack.currCmd() - cmd;
}

TEST(LoadUcode, SelectsTheFamilyAndClearsFogUpToF3dex2) {
    struct Case {
        uint32_t ucode;
        bool fogCleared;
    };
    // 4 and 5 are the two sides of the boundary: F3DEX2 still clears the fog, the next family
    // keeps it.
    const Case cases[] = {{0, true}, {2, true}, {4, true}, {5, false}, {7, false}};
    for (const Case& c : cases) {
        Interpreter interp;
        interp.mRsp.fog_mul = 0x123;
        interp.mRsp.fog_offset = -0x45;
        // The microcode number travels in the low bits of w0, so ucode 5 gives 0xDD000005.
        EXPECT_EQ(StepOver(0xDD000000u | c.ucode, 0), 1) << c.ucode;
        EXPECT_EQ(Fast::ucode_handler_index, c.ucode);
        EXPECT_EQ(interp.mRsp.fog_mul, c.fogCleared ? 0 : 0x123) << c.ucode;
        EXPECT_EQ(interp.mRsp.fog_offset, c.fogCleared ? 0 : -0x45) << c.ucode;
    }
}

TEST(LoadUcode, F3dexMakesOpcode4ItsVertexLoad) {
    Interpreter interp;
    RowSpy f3dexVtx{Fast::f3dexHandlers, 0x04};
    DisplayList l(kHostOrder);
    // The list goes back to ucode 4 before End, so that the end command is decoded by the F3DEX2
    // tables.
    l.LoadUcode(2).Cmd(0x04300040, 0x80420000).LoadUcode(4).End();
    RunList(l.Place(kList).Host());
    ASSERT_EQ(RowSpy::Calls().size(), 1u);
    EXPECT_EQ(RowSpy::Calls()[0].cmd->w0, 0x04300040u);
    // The list left ucode 4 selected, and the name of 0x04 depends on the current table, so F3DEX
    // is selected again.
    Fast::gfx_set_target_ucode(Fast::ucode_f3dex);
    EXPECT_STREQ(Fast::GfxGetOpcodeName(0x04), "G_VTX");
}

TEST(Step, InvalidUcodeSkipsEveryMicrocodeOpcodeWithItsMessage) {
    const auto r = zp2test::RunInChild([] {
        KitLogCapture log;
        Interpreter interp;
        RowSpy noop{Fast::f3dex2Handlers, 0x00};
        RowSpy dl{Fast::f3dex2Handlers, 0xDE};
        RowSpy sync{Fast::rdpHandlers, 0xE7};
        RowSpy gray{Fast::otrHandlers, 0x39};
        DisplayList l(kHostOrder);
        l.LoadUcode(7).Noop(0, 0, 1).Dl(0x80420000).PipeSync().Cmd(0x39000000, 2).Cmd(0xDF000000, 3);
        // G_LOAD_UCODE has to work while ucode 7 is set. If it were skipped like the others, End
        // would be skipped too and the run would go past the list.
        l.LoadUcode(4).End();
        const size_t steps = RunList(l.Place(kList).Host());
        // One step for each of the eight commands. Had 0xDE made its call, steps of the called
        // list would be added; had 0xDF ended the list, it would have stopped at the sixth.
        CHILD_EXPECT_EQ(steps, 8);
        // Only the RDP and extension rows were reached.
        CHILD_EXPECT_EQ(RowSpy::Calls().size(), 2);
        CHILD_EXPECT_EQ(RowSpy::Calls()[0].cmd->w0, 0xE7000000u);
        CHILD_EXPECT_EQ(RowSpy::Calls()[1].cmd->w1, 2);
        std::fputs(log.Text().c_str(), stdout);
        return 0;
    });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Unhandled OP code: 0x0, invalid ucode: 7"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Unhandled OP code: 0xDE, invalid ucode: 7"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Unhandled OP code: 0xDF, invalid ucode: 7"), std::string::npos) << r.out;
    EXPECT_EQ(zp2test::Occurrences(r.out, "Unhandled"), 3u) << r.out;
}

// A 32-bit w1 always points into game memory or the executable, where no
// resource name lies: the string opcodes are skipped unread whatever the word,
// even when the memory there holds a resource name's text.
TEST(Step, StringPointerOpcodesOfGameWordsAreSkippedUnread) {
    struct Case {
        uint8_t opcode;
        uint32_t w1;
        bool handled;
    };
    const Placed name = zp2test::Place(0x80430000, {'_', '_', 'O', 'T', 'R', '_', '_', 'a', '/', 'b', 0});
    // The words lie on both sides of 0x10000 and include an address with real text behind it, so
    // neither a small value nor readable memory changes the outcome.
    const Case cases[] = {
        {0x27, 0x1234, false}, {0x24, 0xFFFF, false},  {0x25, 0, false},      {0x28, 0xFFFF, false},
        {0x29, 0x10, false},   {0x27, 0x10000, false}, {0x28, 0x80420000, false},
        {0x28, name.Host(), false}, {0x25, name.Host(), false},
        // Extension opcodes without a string take any word.
        {0x26, 0x1234, true},  {0x39, 0, true},
    };
    Interpreter interp;
    // With a manager set, a skip cannot be put down to there being nobody to ask for the resource.
    Fast::GfxSetResourceManager(std::make_shared<Ship::ResourceManager>(nullptr));
    for (const Case& c : cases) {
        RowSpy spy{Fast::otrHandlers, c.opcode};
        EXPECT_EQ(StepOver(uint32_t(c.opcode) << 24, c.w1), 1) << int(c.opcode) << " " << c.w1;
        EXPECT_EQ(RowSpy::Calls().size(), c.handled ? 1u : 0u) << int(c.opcode) << " " << c.w1;
    }
    // The manager is global, so it is taken away again before other tests run.
    Fast::GfxSetResourceManager(nullptr);
}

TEST(Step, UnknownOpcodeIsToldOncePerOpcodeAndMicrocodeAndSkipped) {
    const auto r = zp2test::RunInChild([] {
        KitLogCapture log;
        Interpreter interp;
        RowSpy noop{Fast::f3dex2Handlers, 0x00};
        DisplayList l(kHostOrder);
        // 0x04 is in no table under F3DEX2 nor S2DEX; 0xD3 in none under F3DEX2.
        l.Cmd(0x04000000, 0).Cmd(0x04000000, 0).Cmd(0xD3000000, 0).Noop(0, 0, 1);
        // Five unknown commands make three lines: 0x04 twice and 0xD3 once under ucode 4 give two,
        // and 0x04 under ucode 5 gives a third. Returning to ucode 4 does not make 0x04 new again.
        l.LoadUcode(5).Cmd(0x04000000, 0).LoadUcode(4).Cmd(0x04000000, 0).Noop(0, 0, 2).End();
        RunList(l.Place(kList).Host());
        CHILD_EXPECT(Fast::g_exec_stack.empty());
        // Both no-ops were reached, so each unknown command was passed over by exactly one
        // position.
        CHILD_EXPECT_EQ(RowSpy::Calls().size(), 2);
        std::fputs(log.Text().c_str(), stdout);
        return 0;
    });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(zp2test::Occurrences(r.out, "Unhandled OP code: 0x4, for loaded ucode: 4\n"), 1u) << r.out;
    EXPECT_EQ(zp2test::Occurrences(r.out, "Unhandled OP code: 0xD3, for loaded ucode: 4\n"), 1u) << r.out;
    EXPECT_EQ(zp2test::Occurrences(r.out, "Unhandled OP code: 0x4, for loaded ucode: 5\n"), 1u) << r.out;
    EXPECT_EQ(zp2test::Occurrences(r.out, "Unhandled"), 3u) << r.out;
}

TEST(Step, RdpOpcodeIsFoundUnderEveryMicrocode) {
    Interpreter interp;
    for (uint32_t ucode : kEveryUcode) {
        // A new spy for each microcode starts with an empty call record, which is why the count
        // below is 1 in each round.
        RowSpy spy{Fast::rdpHandlers, 0x45};
        Fast::gfx_set_target_ucode(UcodeHandlers(ucode));
        EXPECT_EQ(StepOver(0x45000000, ucode), 1) << ucode;
        EXPECT_EQ(RowSpy::Calls().size(), 1u) << ucode;
    }
}

TEST(Step, HandlerThatRepositionedExecutionIsNotAdvancedPast) {
    Interpreter interp;
    for (bool repositioned : {false, true}) {
        RowSpy spy{Fast::rdpHandlers, 0xE7, repositioned};
        // The spy does not move the position itself, so 0 shows that the step added nothing.
        // Advancing here would make a called list lose its first command.
        EXPECT_EQ(StepOver(0xE7000000, 0), repositioned ? 0 : 1);
    }
}

TEST(Step, HandlerSeesTheLastCommandPointingAtItself) {
    Interpreter interp;
    RowSpy tags{Fast::f3dex2Handlers, 0x00};
    DisplayList inner(kHostOrder);
    inner.Noop(0, 0, 2).End();
    const Placed b = inner.Place(kList + 0x100);
    DisplayList outer(kHostOrder);
    outer.Noop(0, 0, 1).Dl(b.Host()).Noop(0, 0, 3).End();
    const Placed a = outer.Place(kList);
    RunList(a.Host());
    ASSERT_EQ(RowSpy::Calls().size(), 3u);
    for (const zp2test::SpyCall& c : RowSpy::Calls()) EXPECT_EQ(c.lastCmd, c.cmd) << c.cmd->w1;
    // The outer list is no-op, call, no-op, end, so index 3 is its end command.
    EXPECT_EQ(g_zp2_last_cmd, a.Ptr<F3DGfx>() + 3);  // the final G_ENDDL; never cleared
}

TEST(OpcodeName, NamesComeFromTheExtensionRdpAndCurrentMicrocodeTables) {
    Interpreter interp;
    for (uint32_t ucode : kEveryUcode) {
        Fast::gfx_set_target_ucode(UcodeHandlers(ucode));
        // The opcode is passed as a signed byte: 0xFD arrives as -3 and must be turned back into
        // 0xFD before a table is consulted.
        EXPECT_STREQ(Fast::GfxGetOpcodeName(int8_t(0xFD)), "G_SETTIMG") << ucode;
        EXPECT_STREQ(Fast::GfxGetOpcodeName(0x3B), "G_COPYFB") << ucode;
    }
    struct Case {
        uint32_t ucode;
        uint8_t opcode;
        const char* name;
    };
    // The same opcode can have different names: 0x03 is G_POPMEM under ucodes 0, 2 and 3 but
    // G_CULLDL under 4.
    const Case cases[] = {
        {2, 0x03, "G_POPMEM"}, {3, 0x03, "G_POPMEM"}, {0, 0x03, "G_POPMEM"}, {4, 0x03, "G_CULLDL"},
        {3, 0xB5, "G_QUAD"},   {1, 0xBF, "G_TRI1"},   {4, 0xDF, "G_ENDDL"},  {5, 0xDF, "G_ENDDL"},
        {5, 0x0A, "G_BG_COPY"}, {3, 0xC0, "G_NOOP"},  {4, 0x00, "G_NOOP"},   {0, 0x00, "G_SPNOOP"},
    };
    for (const Case& c : cases) {
        Fast::gfx_set_target_ucode(UcodeHandlers(c.ucode));
        EXPECT_STREQ(Fast::GfxGetOpcodeName(int8_t(c.opcode)), c.name) << c.ucode << " " << int(c.opcode);
    }
}

TEST(OpcodeName, OpcodeInNoTableGivesNullAndTheMessage) {
    const auto r = zp2test::RunInChild([] {
        KitLogCapture log;
        Interpreter interp;
        CHILD_EXPECT(Fast::GfxGetOpcodeName(int8_t(0xF1)) == nullptr);
        CHILD_EXPECT(Fast::GfxGetOpcodeName(0x04) == nullptr);
        Fast::gfx_set_target_ucode(Fast::ucode_f3d);
        // 0xB5 is G_QUAD under ucode 3 but has no row under ucode 1, so a name from another family
        // must not leak in.
        CHILD_EXPECT(Fast::GfxGetOpcodeName(int8_t(0xB5)) == nullptr);
        Fast::gfx_set_target_ucode(Fast::ucode_max);
        CHILD_EXPECT(Fast::GfxGetOpcodeName(0x00) == nullptr);
        // Numbers without a table, here 6 and 9, must give null and the "invalid ucode" wording
        // instead of an access outside the tables.
        Fast::gfx_set_target_ucode(UcodeHandlers(9));
        CHILD_EXPECT(Fast::GfxGetOpcodeName(int8_t(0xDE)) == nullptr);
        std::fputs(log.Text().c_str(), stdout);
        return 0;
    });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The whole output is compared, so the order of the messages and the absence of others are
    // checked as well.
    EXPECT_EQ(r.out,
              "Unhandled OP code: 0xF1, for loaded ucode: 4\n"
              "Unhandled OP code: 0x4, for loaded ucode: 4\n"
              "Unhandled OP code: 0xB5, for loaded ucode: 1\n"
              "Unhandled OP code: 0x0, invalid ucode: 6\n"
              "Unhandled OP code: 0xDE, invalid ucode: 9\n");
}

}  // namespace
