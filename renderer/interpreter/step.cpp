// One display-list command: G_LOAD_UCODE, then the extension, RDP and
// current microcode tables, in that order.
#include <bitset>

#include <spdlog/spdlog.h>

#include "renderer/interpreter/frame_run.h"
#include "renderer/interpreter/interpreter.h"
#include "renderer/interpreter/list_handlers.h"

extern "C" {
const void* g_zp2_last_cmd = nullptr;
}

namespace Fast {

UcodeHandlers ucode_handler_index = ucode_f3dex2;

namespace {

// Opcodes already reported, per microcode; every invalid microcode shares the last row.
std::bitset<256> sUnhandled[ucode_max + 1];

// The console logs every unknown command it meets; one stray opcode in
// converted data would then flood the log at every frame, so each is told once.
void LogUnhandled(uint8_t opcode) {
    const uint32_t ucode = ucode_handler_index;
    std::bitset<256>& seen = sUnhandled[ucode < ucode_max ? ucode : ucode_max];
    if (seen.test(opcode)) return;
    seen.set(opcode);
    if (ucode >= ucode_max) spdlog::critical("Unhandled OP code: 0x{:X}, invalid ucode: {}", opcode, ucode);
    else spdlog::critical("Unhandled OP code: 0x{:X}, for loaded ucode: {}", opcode, ucode);
}

const GfxOpcodeEntry* Find(uint8_t opcode) {
    if (otrHandlers[opcode].name) return &otrHandlers[opcode];
    if (rdpHandlers[opcode].name) return &rdpHandlers[opcode];
    if (ucode_handler_index >= ucode_max) return nullptr;
    const GfxOpcodeEntry& e = (*ucode_handlers[ucode_handler_index])[opcode];
    return e.name ? &e : nullptr;
}

// The extension opcodes whose w1 names a string. Converted game data can
// hold any word there, and every 32-bit w1 points into game memory or the
// executable, where no name lies: reading on to a zero byte could run off
// mapped memory. So the text is read only when the kit's name check accepts
// the address (it reads nothing below 4 GB).
bool StrayString(uint8_t opcode, uint32_t w1) {
    switch (opcode) {
        case 0x24:
        case 0x25:
        case 0x27:
        case 0x28:
        case 0x29: return !gfx_check_image_signature(reinterpret_cast<const char*>(uintptr_t(w1)));
        default: return false;
    }
}

// The known range the current list position lies in: positions from start up
// to last read a whole command. Empty (start above last) until the first step.
uintptr_t sListStart = 1, sListLast = 0;

// Commands a handler reads, its own included.
size_t CommandsRead(GfxOpcodeHandler h) {
    if (h == GfxTexRectHandler || h == GfxTexRectFlipHandler || h == GfxSetTileSizeInterpHandler ||
        h == GfxTexRectWideHandler || h == GfxImageRectHandler)
        return 3;
    if (h == GfxSetTImgOtrHashHandler || h == GfxVtxOtrFilePathHandler || h == GfxDlOtrHashHandler ||
        h == GfxVtxOtrHashHandler || h == GfxMarkerHandler || h == GfxBranchZOtrHandler || h == GfxMtxOtrHandler ||
        h == GfxFillWideRectHandler || h == GfxReadFbHandler || h == GfxRegBlendedTexHandler ||
        h == GfxMoveMemHashHandler || h == GfxLoadBlockWideHandler)
        return 2;
    return 1;
}

// True when `bytes` from the position lie in its known range; a position
// outside every range, or too near its end, has no list left to run.
bool ListHolds(uintptr_t at, size_t bytes) {
    if (at >= sListStart && at <= sListLast && sListLast + sizeof(F3DGfx) - at >= bytes) return true;
    uintptr_t start = 0, end = 0;
    if (!KnownRange(at, &start, &end) || end - start < sizeof(F3DGfx)) return false;
    sListStart = start;
    sListLast = end - sizeof(F3DGfx);
    return at <= sListLast && end - at >= bytes;
}

// Where a list's memory ends it ends too, as at G_ENDDL.
void EndHere(uintptr_t at) {
    WarnNoMemory(AddrKind::kList, uint32_t(at));
    Interpreter::Current()->mMarkerOn = false;
    g_exec_stack.ret();
}

}  // namespace

void ForgetListRange() {
    sListStart = 1;
    sListLast = 0;
}

void gfx_set_target_ucode(UcodeHandlers ucode) { ucode_handler_index = ucode; }

void gfx_step_one() {
    F3DGfx*& cmd = g_exec_stack.currCmd();
    const uintptr_t at = reinterpret_cast<uintptr_t>(cmd);
    if (!ListHolds(at, sizeof(F3DGfx))) {
        EndHere(at);
        return;
    }
    // The crash report reads it from whichever thread crashed.
    __atomic_store_n(&g_zp2_last_cmd, static_cast<const void*>(cmd), __ATOMIC_RELAXED);
    if (sZp2DlDump) Zp2DumpCommand(cmd, g_exec_stack.commands().size());
    const uint8_t opcode = uint8_t(cmd->w0 >> 24);
    if (opcode == 0xDD) {
        ucode_handler_index = UcodeHandlers(cmd->w0 & 0xFFFFFF);
        if (ucode_handler_index <= ucode_f3dex2) {
            RspState& rsp = Interpreter::Current()->mRsp;
            rsp.fog_mul = 0;
            rsp.fog_offset = 0;
        }
        ++cmd;
        return;
    }
    const GfxOpcodeEntry* entry = Find(opcode);
    if (!entry) {
        LogUnhandled(opcode);
        ++cmd;
        return;
    }
    if (entry == &otrHandlers[opcode] && StrayString(opcode, cmd->w1)) {
        ++cmd;
        return;
    }
    // Only near a range's end can the words a handler reads after its own run out.
    if (sListLast - at < 2 * sizeof(F3DGfx) && !ListHolds(at, CommandsRead(entry->handler) * sizeof(F3DGfx))) {
        EndHere(at);
        return;
    }
    if (entry->keepsTriangleState) {
        if (!entry->handler(&cmd)) ++cmd;
        return;
    }
    // A rectangle changes the state for its own triangles and puts it back.
    Interpreter* in = Interpreter::Current();
    if (in) in->MarkTriangleStateStale();
    if (!entry->handler(&cmd)) ++cmd;
    if (in) in->MarkTriangleStateStale();
}

const char* GfxGetOpcodeName(int8_t opcode) {
    const uint8_t op = uint8_t(opcode);
    if (const GfxOpcodeEntry* entry = Find(op)) return entry->name;
    LogUnhandled(op);
    return nullptr;
}

}  // namespace Fast
