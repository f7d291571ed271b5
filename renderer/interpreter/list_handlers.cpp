/*
 * Moves execution from one display list to another and back. GfxDlHandler resolves an address,
 * GfxEnterList makes it a call, branch or jump, and GfxEndDlHandler leaves the list; g_exec_stack
 * is the record they share. A branch or jump rewrites *cmd and returns true, while a call leaves
 * it on the calling command and returns false.
 */
#include "renderer/interpreter/list_handlers.h"

#include "port/romdata/romdata.h"
#include "renderer/interpreter/interpreter.h"

namespace Fast {

bool GfxEnterList(F3DGfx** cmd, void* at, ListEntry how) {
    if (!at) return false;
    auto* target = static_cast<F3DGfx*>(at);
    if (!InKnownMemory(target, sizeof(F3DGfx))) {
        WarnNoMemory(AddrKind::kList, (*cmd)->w1);
        target = const_cast<F3DGfx*>(reinterpret_cast<const F3DGfx*>(ScratchArea()));
    }
    // The scratch area holds no end of list: running it would run off its
    // end, so it is an empty list.
    if (InScratch(target)) {
        // A called empty list is just passed over; a branch or jump to one ends the current list,
        // as the target's own end would.
        if (how == ListEntry::kCall) return false;
        g_exec_stack.ret();
        return true;
    }
    switch (how) {
        case ListEntry::kCall: g_exec_stack.call(*cmd, target); return false;
        case ListEntry::kBranch: {
            // Kept because *cmd is overwritten before the branch is recorded.
            F3DGfx* caller = *cmd;
            *cmd = target;
            g_exec_stack.branch(caller);
            return true;
        }
        case ListEntry::kJump: *cmd = target; return true;
    }
    return false;
}

bool GfxDlHandler(F3DGfx** cmd) {
    const F3DGfx* c = *cmd;
    // Rounds down to eight bytes: 0x1007 becomes 0x1000, and anything below 8 counts as null.
    const uintptr_t at = reinterpret_cast<uintptr_t>(Interpreter::Current()->SegAddr(c->w1)) & ~uintptr_t(7);
    if (at == 0) return false;
    zp2_audit_use(2, reinterpret_cast<const void*>(at), 8, zp2_pc_to_n64(g_zp2_last_cmd));
    return GfxEnterList(cmd, reinterpret_cast<void*>(at), (c->w0 >> 16) & 1 ? ListEntry::kBranch : ListEntry::kCall);
}

bool GfxEndDlHandler(F3DGfx**) {
    Interpreter::Current()->mMarkerOn = false;
    g_exec_stack.ret();
    return true;
}

bool GfxNothingHandler(F3DGfx**) { return false; }

}  // namespace Fast
