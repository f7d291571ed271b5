/*
 * Spies are handlers swapped into opcode table rows; they append the commands they receive to one
 * shared static record, which a test reads back through Calls or Tags. RunList steps a list to its
 * end, or to its step limit, inside one frame.
 */
#include "tests/renderer/interpreter/interpreter_fixture.h"

namespace zp2test {

namespace {
template <bool kResult>
bool Spy(Fast::F3DGfx** cmd) {
    RowSpy::Calls().push_back({*cmd, __atomic_load_n(&g_zp2_last_cmd, __ATOMIC_RELAXED)});
    return kResult;
}
}  // namespace

RowSpy::RowSpy(Fast::GfxOpcodeTable& table, uint8_t opcode, bool result) : row_(table[opcode]), saved_(table[opcode]) {
    row_.handler = result ? Spy<true> : Spy<false>;
    if (!row_.name) row_.name = "spy";
}

RowSpy::~RowSpy() {
    row_ = saved_;
    // Empties the record shared by all spies, so a test reads it while its spy still lives.
    Calls().clear();
}

std::vector<SpyCall>& RowSpy::Calls() {
    static std::vector<SpyCall> calls;
    return calls;
}

std::vector<uint32_t> RowSpy::Tags() {
    std::vector<uint32_t> tags;
    for (const SpyCall& c : Calls()) tags.push_back(c.cmd->w1);
    return tags;
}

size_t RunList(Fast::F3DGfx* list, size_t maxSteps) {
    Fast::BeginListFrame();
    Fast::g_exec_stack.start(list);
    size_t steps = 0;
    while (!Fast::g_exec_stack.empty() && steps < maxSteps) {
        Fast::gfx_step_one();
        ++steps;
    }
    Fast::EndListFrame();
    return steps;
}

}  // namespace zp2test
