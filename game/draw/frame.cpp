// The frame's framing: where each frame's list and dynamic data live, the
// commands that open and close every frame, and the graphics task record.
#include "game/core/address.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/draw/frame_parts.h"
#include "port/testmode/big_buffer.h"
#include "port/ultra/devices.h"
#include "port/ultra/gfx_handoff.h"
#include "zp2_data.h"

namespace {

constexpr u32 kAreaBytes = 8u << 20;
constexpr int kParts = 4;

// The two enlarged areas (lists, dynamic data), and each part's task buffer:
// a task buffer keeps its part for good.
u32 sZp2Dl = 0;
u32 sZp2Dl2 = 0;
u32 sZp2Owner[kParts] = {};

GfxTaskBuffer& Buffer(u32 word) { return *GamePtr<GfxTaskBuffer>(word); }

u32 ImageWidthField() { return u32(D_8017CA44 - 1) & 0xFFF; }

// 10.2 fixed point, as the fill rectangle takes it.
u32 Corner(s32 x, s32 y) { return (u32(x) << 2 & 0xFFF) << 12 | (u32(y) << 2 & 0xFFF); }

int PartOf(u32 buffer) {
    for (int p = 0; p < kParts; ++p) {
        if (sZp2Owner[p] == 0 || sZp2Owner[p] == buffer) return p;
    }
    return 0;
}

}  // namespace

extern "C" {

void func_8006CF98(u32 taskBuffer, s32) {
    if (sZp2Dl == 0) {
        sZp2Dl = zp2_big_buffer(0, kAreaBytes);
        sZp2Dl2 = zp2_big_buffer(1, kAreaBytes);
    }
    const int p = PartOf(taskBuffer);
    sZp2Owner[p] = taskBuffer;
    const u32 list = sZp2Dl + u32(p) * kFramePartBytes;
    const u32 data = sZp2Dl2 + u32(p) * kFramePartBytes;

    GfxTaskBuffer& buffer = Buffer(taskBuffer);
    buffer.ownList[0] = 0xDE010000;  // G_DL, branch
    buffer.ownList[1] = list;

    D_8017C8A8 = D_80173CC0 = list;
    D_80173C10 = D_80178690 = data;
    D_8017C114 = 0;
    D_8017C930 = D_80173BC0;
    D_80170870 = buffer.frameBuffer;
    EmitFrameStarted(list, data);

    EmitCommand(0xDB060000, 0);  // segment 0
    EmitCommand(0xDB060004, func_8007D688(D_80091E60));
    EmitCommand(0xDE000000, GameWord(D_80093980));
    EmitCommand(0xDE000000, GameWord(D_800934E0));
    EmitCommand(0xFE000000, func_8007D688(D_80173BC0));  // G_SETZIMG
    if (D_80091E54 != 0) {
        EmitCommand(0xE7000000, 0);
        EmitCommand(0xE3000A01, 0x00300000);  // cycle type fill
        EmitCommand(0xFF100000 | ImageWidthField(), D_80173BC0);
        EmitCommand(0xF7000000, 0xFFFCFFFC);
        EmitCommand(0xF6000000 | Corner(D_8017CA44 - 1, D_80173C18 - 1), Corner(0, 0));
    }
    EmitCommand(0xE7000000, 0);
    EmitCommand(0xFF100000 | ImageWidthField(), buffer.frameBuffer);
}

void func_800701C8() {
    if (D_80173BC4 == 2) EmitClosing(0xDE000000, GameWord(D_80093358));
    EmitClosing(0xE9000000, 0);  // G_RDPFULLSYNC
    EmitClosing(0xDF000000, 0);  // G_ENDDL
    func_8007BCA8();
    D_8017C118 = 0;
    D_80091E70 ^= 1;
}

u32 func_8006CE9C(u32 taskBuffer, u32 listBytes) {
    GfxTaskBuffer& buffer = Buffer(taskBuffer);
    SpTask& t = buffer.task;
    // The cheat that draws the world as lines runs the other microcode.
    const bool lines = (D_80092B88 & 0x4) != 0;
    t.type = kSpTaskGfx;
    t.flags = 0;
    t.bootCode = GameWord(D_800777C8);
    t.bootSize = 208;
    t.code = lines ? GameWord(D_80077898) : GameWord(D_80078A28);
    t.codeSize = 4096;
    t.data = lines ? GameWord(D_80094250) : GameWord(D_80094640);
    t.dataSize = 2048;
    t.stack = GameWord(D_80190810);
    t.stackSize = 1024;
    t.output = GameWord(D_801928A0);
    t.outputEnd = GameWord(D_801A28A0);
    t.list = GameWord(buffer.ownList);
    t.listSize = listBytes;
    t.yield = GameWord(D_8016C5D0);
    t.yieldSize = 3072;
    const u32 task = GameWord(&t);
    func_80086A44(task);
    func_80086BD4(task);
    return task;
}

// The console took the size from the task buffer's own list, which its frame
// list followed; the lists live in the big buffers here, so that difference
// means nothing and the frame's list size is given instead.
u32 func_8006CD8C(u32 taskBuffer) { return func_8006CE9C(taskBuffer, D_80173CC0 - D_8017C8A8); }

}  // extern "C"
