// Until the frame's own drawing code exists: the least of the frame start,
// frame end and graphics task start the scheduler needs, so that its frames
// (black ones, for now) reach the screen.
#include "game/core/address.h"
#include "game/draw/draw.h"
#include "port/ultra/devices.h"
#include "port/ultra/gfx_handoff.h"
#include "zp2_data.h"

namespace {

// A task buffer: the 64-byte task record, the display list, then the
// dynamic area of 59,232 bytes before the scheduler's frame-buffer word.
constexpr u32 kTaskRecordBytes = 64;
constexpr u32 kDynamicArea = 128320 - 59232;

}  // namespace

extern "C" {

void func_8006CF98(u32 taskBuffer, s32) {
    D_8017C8A8 = D_80173CC0 = taskBuffer + kTaskRecordBytes;
    D_80173C10 = D_80178690 = taskBuffer + kDynamicArea;
}

void func_800701C8() {
    u32* cmd = GamePtr<u32>(D_80173CC0);
    cmd[0] = 0xE9000000;  // G_RDPFULLSYNC
    cmd[1] = 0;
    cmd[2] = 0xDF000000;  // G_ENDDL
    cmd[3] = 0;
    D_80173CC0 += 16;
    D_80091E70 ^= 1;
}

u32 func_8006CE9C(u32 taskBuffer, u32 listBytes) {
    u32* task = GamePtr<u32>(taskBuffer);
    task[kSpTaskType / 4] = kSpTaskGfx;
    task[kSpTaskData / 4] = taskBuffer + kTaskRecordBytes;
    task[kSpTaskSize / 4] = listBytes;
    func_80086A44(taskBuffer);
    func_80086BD4(taskBuffer);
    return taskBuffer;
}

}  // extern "C"
