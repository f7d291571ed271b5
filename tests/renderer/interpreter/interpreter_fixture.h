// Running display lists through the step in a fixed-layout test: spies in
// opcode table rows, and a run loop as the frame run drives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "renderer/interpreter/interpreter.h"

namespace zp2test {

// What a spy saw: the command and the command the crash report would name.
struct SpyCall {
    const Fast::F3DGfx* cmd;
    const void* lastCmd;
};

// Puts a spy in one table row while it lives; every spy's calls go to one record, in order.
class RowSpy {
public:
    // `result` is what the spy's handler answers (true: it repositioned execution).
    RowSpy(Fast::GfxOpcodeTable& table, uint8_t opcode, bool result = false);
    ~RowSpy();
    RowSpy(const RowSpy&) = delete;
    RowSpy& operator=(const RowSpy&) = delete;

    static std::vector<SpyCall>& Calls();
    // The w1 words of the commands the spies saw.
    static std::vector<uint32_t> Tags();

private:
    Fast::GfxOpcodeEntry& row_;
    Fast::GfxOpcodeEntry saved_;
};

// Starts the list and steps, as one frame, until the stack is empty or the
// step limit is reached (a list that does not end); returns the steps taken.
size_t RunList(Fast::F3DGfx* list, size_t maxSteps = 100000);
inline size_t RunList(uint32_t hostWord, size_t maxSteps = 100000) {
    return RunList(reinterpret_cast<Fast::F3DGfx*>(uintptr_t(hostWord)), maxSteps);
}

}  // namespace zp2test
