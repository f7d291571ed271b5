#include "renderer/interpreter/list_handlers.h"

#include "renderer/interpreter/interpreter.h"

namespace Fast {

bool GfxDlHandler(F3DGfx** cmd) {
    F3DGfx* caller = *cmd;
    const bool branch = (caller->w0 >> 16) & 1;
    const uintptr_t at = reinterpret_cast<uintptr_t>(Interpreter::Current()->SegAddr(caller->w1)) & ~uintptr_t(7);
    if (at == 0) return false;
    auto* target = reinterpret_cast<F3DGfx*>(at);
    // The scratch area holds no end of list: running it would run off its end.
    if (InScratch(target)) {
        if (!branch) return false;
        g_exec_stack.ret();
        return true;
    }
    if (!branch) {
        g_exec_stack.call(caller, target);
        return false;
    }
    *cmd = target;
    g_exec_stack.branch(caller);
    return true;
}

bool GfxEndDlHandler(F3DGfx**) {
    g_exec_stack.ret();
    return true;
}

bool GfxHandlerNotYet(F3DGfx**) { return false; }

}  // namespace Fast
