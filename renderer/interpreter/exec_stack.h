// The stack that walks nested display lists: the command stack (the current
// position on top, the positions calling lists resume at below it, null
// entries as branch markers), the call path the graphics debugger matches
// against its break points, and the G_NOOP marker records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "portkit/fast/gfx_types.h"

namespace Fast {

struct DispMarker {
    const char* file;
    int32_t line;
};

class GfxExecStack {
public:
    // Far deeper than the game's lists nest; a list that calls or branches to
    // itself stops here instead of growing until memory runs out.
    static constexpr size_t kMaxDepth = 1024;

    // Empties everything and makes list the only position.
    void start(F3DGfx* list);
    // Empties the command stack and the call path.
    void stop();
    bool empty() const { return mDepth == 0; }
    // The current position; only while the stack is not empty.
    F3DGfx*& currCmd() { return mCommands[mDepth - 1]; }

    // target runs next; the caller's own entry stays below, and the step
    // advances it past the calling command.
    void call(F3DGfx* caller, F3DGfx* target);
    // After the top entry was overwritten with the target: the list that
    // branched is abandoned, and a marker below the target makes it end
    // together with the target.
    void branch(F3DGfx* caller);
    // Ends the top list and every list that branched into it; returns the
    // position that reached the end.
    F3DGfx* ret();

    void openDisp(const char* file, int32_t line);
    void closeDisp();
    const std::vector<DispMarker>& getDisp() const { return mDisp; }

    // Bottom first.
    std::span<F3DGfx* const> commands() const { return {mCommands.data(), mDepth}; }
    std::span<F3DGfx* const> callPath() const { return {mPath.data(), mPathDepth}; }

private:
    // Whether one more entry fits; says so once in the program's life when not.
    bool Room();

    std::array<F3DGfx*, kMaxDepth> mCommands{};
    size_t mDepth = 0;
    // One entry per open level above the first, plus one the debugger may
    // append while it asks about a break point.
    std::array<F3DGfx*, kMaxDepth + 1> mPath{};
    size_t mPathDepth = 0;
    std::vector<DispMarker> mDisp;
};

extern GfxExecStack g_exec_stack;

}  // namespace Fast
