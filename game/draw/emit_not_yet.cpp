// Until the frame's bounded takes are written: commands and dynamic data are
// taken as the scheduler's placeholder frame lays them out, and the pools the
// placeholder frame does not have are refused.
#include "game/core/address.h"
#include "game/draw/emit.h"
#include "zp2_data.h"

extern "C" {

[[gnu::weak]] bool EmitCommand(u32 w0, u32 w1) {
    u32* cmd = GamePtr<u32>(D_80173CC0);
    cmd[0] = w0;
    cmd[1] = w1;
    D_80173CC0 += 8;
    return true;
}

[[gnu::weak]] u32 EmitData(u32 bytes) {
    u32 at = D_80178690;
    D_80178690 += (bytes + 7) & ~7u;
    return at;
}

[[gnu::weak]] u32 EmitMatrixSlots(s32) { return 0; }

[[gnu::weak]] u32 EmitLookAt() { return 0; }

}  // extern "C"
