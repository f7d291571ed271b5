/*
 * Walks nested display lists with a fixed array of positions and a parallel path of calling
 * commands. After start, a call or branch pushes onto both and ret pops both, so the path stays
 * one entry shorter than the positions. When the array is full, a call is skipped and a branch
 * ends its list.
 */
#include "renderer/interpreter/exec_stack.h"

#include "port/log/log.h"

namespace Fast {

GfxExecStack g_exec_stack;

namespace {
bool sDeepWarned = false;
}

void GfxExecStack::start(F3DGfx* list) {
    mDepth = 0;
    mPathDepth = 0;
    mCommands[mDepth++] = list;
    mDisp.clear();
}

void GfxExecStack::stop() {
    mDepth = 0;
    mPathDepth = 0;
}

bool GfxExecStack::Room() {
    if (mDepth < kMaxDepth) return true;
    if (!sDeepWarned) {
        sDeepWarned = true;
        zp2_log("[zp2] display lists nested deeper than %zu levels: deeper calls and branches run as empty lists\n",
                kMaxDepth);
    }
    return false;
}

void GfxExecStack::call(F3DGfx* caller, F3DGfx* target) {
    // The console would overflow its own stack here; an empty list keeps the frame going.
    if (!Room()) return;
    mCommands[mDepth++] = target;
    mPath[mPathDepth++] = caller;
}

void GfxExecStack::branch(F3DGfx* caller) {
    if (!Room()) {
        // An empty target ends at once, and the list that branched with it.
        ret();
        return;
    }
    F3DGfx* target = mCommands[mDepth - 1];
    // With A, B on the stack and B overwritten by T, this leaves A, null, T; ret then pops T and
    // the null, and A resumes.
    mCommands[mDepth - 1] = nullptr;
    mCommands[mDepth++] = target;
    mPath[mPathDepth++] = caller;
}

F3DGfx* GfxExecStack::ret() {
    if (mDepth == 0) return nullptr;
    F3DGfx* ended = mCommands[--mDepth];
    if (mPathDepth > 0) --mPathDepth;
    while (mDepth > 0 && mCommands[mDepth - 1] == nullptr) {
        --mDepth;
        if (mPathDepth > 0) --mPathDepth;
    }
    return ended;
}

void GfxExecStack::openDisp(const char* file, int32_t line) { mDisp.push_back({file, line}); }

void GfxExecStack::closeDisp() {
    if (!mDisp.empty()) mDisp.pop_back();
}

}  // namespace Fast
